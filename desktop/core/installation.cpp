/*
 * Writes a downloaded installer into a new private temporary folder and starts a program detached
 * from this process, with its output sent to a journal file. ecrireInstallateur returns the path
 * that lancerDetache is then given. Both report failure by throwing std::runtime_error, which
 * echec builds from the operation's description and the text for the error number.
 */
#include "core/installation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qv::coquille {

namespace {

// Never returns. Callers copy errno into a local before any cleanup call, because close or unlink
// could change it.
[[noreturn]] void echec(const std::string& quoi, int err) {
  throw std::runtime_error(quoi + " : " + std::strerror(err));
}

}  // namespace

std::string ecrireInstallateur(std::string_view octets, const std::string& dossierTemporaire) {
  // An empty folder falls back to /tmp. mkdtemp replaces the six X characters in place, which is
  // why the template is a mutable std::string.
  std::string gabarit = (dossierTemporaire.empty() ? std::string("/tmp") : dossierTemporaire) + "/quilvor-maj-XXXXXX";
  if (!::mkdtemp(gabarit.data())) echec("dossier temporaire de la mise à jour", errno);  // 0700, new
  const std::string chemin = gabarit + "/quilvor-installation";
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) echec("écriture de l'installateur", errno);
  std::size_t ecrit = 0;
  // write may take fewer bytes than asked, so the loop resumes at the offset reached so far. EINTR
  // retries without advancing.
  while (ecrit < octets.size()) {
    ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(chemin.c_str());
      echec("écriture de l'installateur", e);
    }
    ecrit += static_cast<std::size_t>(n);
  }
  // fsync pushes the bytes to the disk before the path is returned. If fsync or close fails, the
  // partial file is removed.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(chemin.c_str());
    echec("écriture de l'installateur", e);
  }
  return chemin;
}

namespace {

// The journal's descriptor (close-on-exec), -1 when it cannot be opened.
int ouvrirJournal(const std::string& journal) {
  if (journal.empty()) return -1;
  // Creates each parent folder in turn: for "/a/b/log" it creates "/a" and then "/a/b". The search
  // starts at index 1, so the leading slash gives no empty prefix. mkdir errors such as EEXIST are
  // ignored.
  for (std::size_t k = 1; (k = journal.find('/', k)) != std::string::npos; ++k)
    ::mkdir(journal.substr(0, k).c_str(), 0700);
  return ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

void lancerDetache(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& journal) {
  std::vector<std::string> a{programme};
  a.insert(a.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& x : a) argv.push_back(x.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  // Standard input from /dev/null, output and errors to the journal (or
  // /dev/null), every other descriptor closed.
  const int fdJournal = ouvrirJournal(journal);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (int f : {1, 2}) {
    // dup2 onto 1 and 2 gives copies without close-on-exec, so the journal survives the exec.
    // Every descriptor from 3 up is closed in the child, including the original journal
    // descriptor.
    if (fdJournal >= 0) posix_spawn_file_actions_adddup2(&actions, fdJournal, f);
    else posix_spawn_file_actions_addopen(&actions, f, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid;
  int r = posix_spawn(&pid, programme.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (fdJournal >= 0) ::close(fdJournal);
  // posix_spawn returns the error number itself instead of setting errno, hence r goes to echec.
  // The parent closes its journal descriptor whether or not the spawn succeeded.
  if (r != 0) echec("lancement de l'installateur", r);
}

}  // namespace qv::coquille
