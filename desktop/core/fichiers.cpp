/*
 * Runs the fs service's file operations with POSIX calls and std::filesystem, turning each failure
 * into an ErreurFichier whose French message names the path as the page gave it. Reads and appends
 * are capped at kTailleMaxFichier. Whole writes go to a randomly named temporary file in the same
 * folder and are then renamed onto the target, and copierFichier is a read followed by such a
 * write.
 */
#include "core/fichiers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace qv::coquille {

namespace fs = std::filesystem;

namespace {

// Every failure path ends here: known codes get a short French reason, and any other errno falls
// back to strerror's text.
[[noreturn]] void echouer(const std::string& quoi, const std::string& nom, int err) {
  std::string raison;
  switch (err) {
    case ENOENT: raison = "introuvable"; break;
    case EEXIST: raison = "existe déjà"; break;
    case ENOTDIR: raison = "un élément du chemin n'est pas un dossier"; break;
    case EISDIR: raison = "c'est un dossier"; break;
    case ENOTEMPTY: raison = "le dossier n'est pas vide"; break;
    case EACCES:
    case EPERM: raison = "accès refusé par le système"; break;
    case ENOSPC: raison = "disque plein"; break;
    default: raison = std::strerror(err); break;
  }
  throw ErreurFichier(quoi + " « " + nom + " » impossible : " + raison);
}

std::string suffixeAleatoire() {
  // One generator per thread, seeded once; the names only need to be unlikely to collide, since
  // O_EXCL refuses one that already exists.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string s;
  auto v = gen();
  for (int i = 0; i < 12; ++i) s += hex[(v >> (4 * i)) & 15];
  return s;
}

}  // namespace

std::string messageTropVolumineux(const std::string& quoi, unsigned long long octets) {
  const unsigned long long mo = 1024ull * 1024;
  // Megabytes are rounded up, so 70 MiB plus one byte prints as "71 Mo", while the limit prints as
  // 64.
  return quoi + " fait " + std::to_string((octets + mo - 1) / mo) + " Mo : au-delà de la limite de " +
         std::to_string(kTailleMaxFichier / mo) + " Mo de QUILVOR.";
}

bool existeChemin(const std::string& chemin) {
  struct stat st;
  return ::lstat(chemin.c_str(), &st) == 0;
}

void creerDossier(const std::string& chemin, bool recursif, const std::string& nom) {
  if (!recursif) {
    if (::mkdir(chemin.c_str(), 0755) != 0) echouer("création du dossier", nom, errno);
    return;
  }
  std::error_code ec;
  fs::create_directories(chemin, ec);
  if (ec) echouer("création du dossier", nom, ec.value());
  // The result is checked afterwards, so a path that exists but is not a folder is reported as
  // EEXIST.
  if (!fs::is_directory(chemin, ec)) echouer("création du dossier", nom, EEXIST);
}

std::string lireFichier(const std::string& chemin, const std::string& nom) {
  struct stat st;
  if (::stat(chemin.c_str(), &st) != 0) echouer("lecture du fichier", nom, errno);
  if (S_ISDIR(st.st_mode)) echouer("lecture du fichier", nom, EISDIR);
  auto tropGros = [&](unsigned long long taille) {
    throw ErreurFichier("lecture du fichier « " + nom + " » refusée : le fichier " +
                        messageTropVolumineux("", taille).substr(1));
  };
  if (static_cast<unsigned long long>(st.st_size) > kTailleMaxFichier) tropGros(st.st_size);
  std::ifstream f(chemin, std::ios::binary);
  if (!f) echouer("lecture du fichier", nom, errno ? errno : EACCES);
  // At most one byte past the limit, whatever the file has become since.
  std::string octets;
  octets.reserve(static_cast<std::size_t>(st.st_size));
  char tampon[65536];
  while (f.read(tampon, sizeof tampon) || f.gcount() > 0) {
    octets.append(tampon, static_cast<std::size_t>(f.gcount()));
    if (octets.size() > kTailleMaxFichier) tropGros(octets.size());
  }
  return octets;
}

namespace {

// The folder of `chemin`, which must exist.
std::string parentExistant(const std::string& chemin, const std::string& nom) {
  std::size_t k = chemin.rfind('/');
  // A path directly under the root has its slash at index 0, so its parent is "/" rather than an
  // empty string.
  std::string parent = k == 0 ? "/" : chemin.substr(0, k);
  struct stat st;
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw ErreurFichier("écriture du fichier « " + nom + " » impossible : son dossier n'existe pas");
  return parent;
}

// All of `octets` written to `fd`; errno on failure, 0 once written.
int toutEcrire(int fd, const std::string& octets) {
  std::size_t ecrit = 0;
  while (ecrit < octets.size()) {
    ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
    if (n < 0) {
      // A write interrupted by a signal is retried, and a short write only advances the offset for
      // the next round.
      if (errno == EINTR) continue;
      return errno;
    }
    ecrit += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

void ecrireFichier(const std::string& chemin, const std::string& octets, const std::string& nom) {
  const std::string parent = parentExistant(chemin, nom);
  struct stat st;
  // Only an existing folder at the target is refused here; a missing target or a regular file is
  // accepted, because rename replaces it.
  if (::stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    echouer("écriture du fichier", nom, EISDIR);
  // The temporary name is hidden and sits beside the target, e.g. "/a/devis.json" becomes
  // "/a/.devis.json.tmp-" plus the suffix, so the rename stays on one file system.
  std::string temporaire = parent + "/." + chemin.substr(chemin.rfind('/') + 1) + ".tmp-" + suffixeAleatoire();
  int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) echouer("écriture du fichier", nom, errno);
  if (int e = toutEcrire(fd, octets)) {
    ::close(fd);
    ::unlink(temporaire.c_str());
    echouer("écriture du fichier", nom, e);
  }
  // fsync runs before rename so the new content reaches the disk before it takes the target's
  // name; on every failure the temporary file is removed.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(temporaire.c_str());
    echouer("écriture du fichier", nom, e);
  }
  if (::rename(temporaire.c_str(), chemin.c_str()) != 0) {
    int e = errno;
    ::unlink(temporaire.c_str());
    echouer("écriture du fichier", nom, e);
  }
}

void ajouterAuFichier(const std::string& chemin, const std::string& octets, const std::string& nom) {
  parentExistant(chemin, nom);
  // The path was checked with its links followed: a link put in its place
  // since is refused, and a pipe or device is never waited on.
  int fd = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  // ELOOP, which O_NOFOLLOW gives when the last element is a link, is reported as access refused.
  if (fd < 0) echouer("écriture du fichier", nom, errno == ELOOP ? EACCES : errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    echouer("écriture du fichier", nom, EACCES);
  }
  // The limit counts the existing size plus the new bytes, so appending 5 MiB to a 60 MiB file is
  // refused.
  const unsigned long long total = static_cast<unsigned long long>(st.st_size) + octets.size();
  if (total > kTailleMaxFichier) {
    ::close(fd);
    throw ErreurFichier("écriture du fichier « " + nom + " » refusée : le fichier " +
                        messageTropVolumineux("", total).substr(1));
  }
  int e = toutEcrire(fd, octets);
  // Only the first error is kept: a failed write skips fsync, and a failed close is reported only
  // when nothing failed before it.
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (e) echouer("écriture du fichier", nom, e);
}

void supprimerChemin(const std::string& chemin, bool recursif, const std::string& nom) {
  struct stat st;
  // lstat is used so that a link to a folder is removed as a link and its target is left alone.
  if (::lstat(chemin.c_str(), &st) != 0) echouer("suppression de", nom, errno);
  if (S_ISDIR(st.st_mode)) {
    if (recursif) {
      std::error_code ec;
      fs::remove_all(chemin, ec);
      if (ec) echouer("suppression de", nom, ec.value());
    } else if (::rmdir(chemin.c_str()) != 0) {
      echouer("suppression de", nom, errno);
    }
  } else if (::unlink(chemin.c_str()) != 0) {
    echouer("suppression de", nom, errno);
  }
}

std::vector<EntreeDossier> listerDossier(const std::string& chemin, const std::string& nom) {
  DIR* d = ::opendir(chemin.c_str());
  if (!d) echouer("lecture du dossier", nom, errno);
  std::vector<EntreeDossier> entrees;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    EntreeDossier x;
    x.nom = n;
    struct stat st;
    std::string complet = chemin + "/" + n;
    if (::lstat(complet.c_str(), &st) == 0) {
      x.lien = S_ISLNK(st.st_mode);
      // A link reports its target's type; a dangling link gets mode 0, so it counts as neither
      // folder nor file.
      if (x.lien && ::stat(complet.c_str(), &st) != 0) st.st_mode = 0;
      x.dossier = S_ISDIR(st.st_mode);
      x.fichier = S_ISREG(st.st_mode);
    }
    entrees.push_back(std::move(x));
  }
  ::closedir(d);
  return entrees;
}

void renommerChemin(const std::string& de, const std::string& vers, const std::string& nomDe,
                    const std::string& nomVers) {
  // The source is checked first so that its absence names nomDe; any error from rename itself
  // names nomVers.
  if (!existeChemin(de)) echouer("renommage de", nomDe, ENOENT);
  if (::rename(de.c_str(), vers.c_str()) != 0) echouer("renommage vers", nomVers, errno);
}

void copierFichier(const std::string& de, const std::string& vers, const std::string& nomDe,
                   const std::string& nomVers) {
  std::string octets = lireFichier(de, nomDe);
  ecrireFichier(vers, octets, nomVers);
}

}  // namespace qv::coquille
