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

[[noreturn]] void echec(const std::string& quoi, int err) {
  throw std::runtime_error(quoi + " : " + std::strerror(err));
}

}  // namespace

std::string ecrireInstallateur(std::string_view octets, const std::string& dossierTemporaire) {
  std::string gabarit = (dossierTemporaire.empty() ? std::string("/tmp") : dossierTemporaire) + "/quilvor-maj-XXXXXX";
  if (!::mkdtemp(gabarit.data())) echec("dossier temporaire de la mise à jour", errno);  // 0700, new
  const std::string chemin = gabarit + "/quilvor-installation";
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) echec("écriture de l'installateur", errno);
  std::size_t ecrit = 0;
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
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(chemin.c_str());
    echec("écriture de l'installateur", e);
  }
  return chemin;
}

void lancerDetache(const std::string& programme, const std::vector<std::string>& arguments) {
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
  // Standard streams to /dev/null, every other descriptor closed.
  for (int f : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, f, "/dev/null", f == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid;
  int r = posix_spawn(&pid, programme.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (r != 0) echec("lancement de l'installateur", r);
}

}  // namespace qv::coquille
