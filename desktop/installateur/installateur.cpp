// The installer of the desktop program for Linux: one executable that
// carries the program, its desktop entry and its icons after its own code,
// and installs them for the user under the XDG folders:
//   $HOME/.local/bin/quilvor
//   $XDG_DATA_HOME/applications/fr.velmark.quilvor.desktop (Exec= this path)
//   $XDG_DATA_HOME/icons/hicolor/<n>x<n>/apps/fr.velmark.quilvor.png
// Every file replaces an older one at once (written beside it, then
// renamed), so a running older version is not disturbed; the user's data
// (under $XDG_DATA_HOME/fr.velmark.quilvor) are never touched.
//
// usage: quilvor-installation [--passive] [--update]
//   --passive  no question, a line on standard error per step
//   --update   started by the program's updater: removes its own copy from
//              the updater's private folder, then, once the old program
//              has ended, starts the new version. When the installation
//              fails, the copy goes all the same and the old program is
//              started again with the reason in QUILVOR_ECHEC_MISE_A_JOUR,
//              which it shows in a box.
//
// The carried files follow the code as records (name length u32, name,
// size u64, bytes), then a trailer: the records' offset (u64), their
// total size (u64) and the mark "QVINST01". tools/installateur.mjs
// appends them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kMarque[] = "QVINST01";
constexpr std::size_t kRemorque = 8 + 8 + 8;
// How long an update waits for the old program to end before starting
// the new version anyway.
constexpr int kAttenteAncienMs = 15000;

struct Fichier {
  std::string nom, octets;
};

// An update: the program that started this installer, and its path.
struct Ancien {
  bool miseAJour = false;
  pid_t pid = 0;
  std::string programme;
};
Ancien g_ancien;

void oterCopieTemporaire();
void attendreAncien();
bool demarrer(const std::string& programme);

// The reason of a failed system call, as the user reads it.
std::string raison(int e) {
  switch (e) {
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota du disque est atteint";
    case EACCES:
    case EPERM: return "écriture refusée";
    case EROFS: return "le disque n'accepte pas d'écriture";
    case EISDIR: return "un dossier porte déjà ce nom";
    case ENOTDIR: return "un fichier occupe la place d'un dossier";
    default: return std::strerror(e);
  }
}

[[noreturn]] void echec(const std::string& m) {
  std::fprintf(stderr, "installation de QUILVOR impossible : %s\n", m.c_str());
  if (g_ancien.miseAJour) {
    // Nothing of the update may stay behind, and the user must not be
    // left without a program: the old one starts again and says why.
    oterCopieTemporaire();
    attendreAncien();
    ::setenv("QUILVOR_ECHEC_MISE_A_JOUR", m.c_str(), 1);
    if (!demarrer(g_ancien.programme)) std::fprintf(stderr, "%s non redémarré\n", g_ancien.programme.c_str());
  }
  std::exit(1);
}

std::uint64_t lire64(const std::string& s, std::size_t i) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[i + k]);
  return v;
}

std::vector<Fichier> fichiersPortes() {
  std::ifstream f("/proc/self/exe", std::ios::binary);
  std::string tout(std::istreambuf_iterator<char>(f), {});
  if (tout.size() < kRemorque || tout.compare(tout.size() - 8, 8, kMarque) != 0) echec("installateur incomplet");
  const std::uint64_t debut = lire64(tout, tout.size() - kRemorque), taille = lire64(tout, tout.size() - 16);
  if (debut + taille + kRemorque != tout.size()) echec("installateur incomplet");
  std::vector<Fichier> l;
  std::size_t i = debut;
  const std::size_t fin = debut + taille;
  while (i < fin) {
    if (i + 4 > fin) echec("installateur altéré");
    std::uint32_t n = 0;
    for (int k = 3; k >= 0; --k) n = n << 8 | static_cast<unsigned char>(tout[i + k]);
    i += 4;
    if (i + n + 8 > fin) echec("installateur altéré");
    Fichier x;
    x.nom = tout.substr(i, n);
    i += n;
    const std::uint64_t t = lire64(tout, i);
    i += 8;
    if (i + t > fin) echec("installateur altéré");
    x.octets = tout.substr(i, t);
    i += t;
    if (x.nom.empty() || x.nom[0] == '/' || x.nom.find("..") != std::string::npos) echec("nom de fichier refusé");
    l.push_back(std::move(x));
  }
  return l;
}

void creerDossiers(const std::string& chemin) {
  for (std::size_t k = 1; (k = chemin.find('/', k)) != std::string::npos; ++k) {
    std::string d = chemin.substr(0, k);
    if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) echec("dossier " + d + " : " + raison(errno));
  }
}

void installer(const std::string& chemin, const std::string& octets, mode_t mode) {
  creerDossiers(chemin);
  const std::string tmp = chemin + ".installation-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) echec(chemin + " : " + raison(errno));
  std::size_t e = 0;
  while (e < octets.size()) {
    ssize_t n = ::write(fd, octets.data() + e, octets.size() - e);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      echec(chemin + " : " + raison(e));
    }
    e += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    echec(chemin + " : " + raison(e));
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), chemin.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    echec(chemin + " : " + raison(e));
  }
}

// Started by the updater, this installer is the only file of a private
// folder the updater made for it ($TMPDIR/quilvor-maj-XXXXXX/
// quilvor-installation): once its files are in place it removes itself and
// that folder, so that no update leaves a copy of the program behind. A
// running executable may be unlinked; anything else is left alone.
void oterCopieTemporaire() {
  char lien[4096];
  const ssize_t n = ::readlink("/proc/self/exe", lien, sizeof lien - 1);
  if (n <= 0) return;
  const std::string soi(lien, static_cast<std::size_t>(n));
  const std::size_t k = soi.rfind('/');
  if (k == std::string::npos || soi.compare(k + 1, std::string::npos, "quilvor-installation") != 0) return;
  const std::string dossier = soi.substr(0, k);
  if (dossier.compare(dossier.rfind('/') + 1, 12, "quilvor-maj-") != 0) return;
  if (::unlink(soi.c_str()) == 0) ::rmdir(dossier.c_str());
}

// The old program ends right after starting this installer: wait for it
// (one instance per user).
void attendreAncien() {
  for (int t = 0; t < kAttenteAncienMs && ::getppid() == g_ancien.pid && g_ancien.pid != 1; t += 50) ::usleep(50000);
  if (::getppid() == g_ancien.pid && g_ancien.pid != 1) ::usleep(1000000);
}

// Starts `programme` detached, with this process's environment.
bool demarrer(const std::string& programme) {
  if (programme.empty()) return false;
  char* args[] = {const_cast<char*>(programme.c_str()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid;
  int r = posix_spawn(&pid, programme.c_str(), nullptr, &attr, args, environ);
  posix_spawnattr_destroy(&attr);
  errno = r;
  return r == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool miseAJour = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--update") miseAJour = true;
    else if (a != "--passive") echec("option inconnue : " + a);
  }
  const char* home = std::getenv("HOME");
  const std::string programme = std::string(home && *home ? home : "") + "/.local/bin/quilvor";
  if (miseAJour) {
    // The program to start again should the installation fail: the one
    // that started this installer, read before anything is replaced.
    g_ancien.miseAJour = true;
    g_ancien.pid = ::getppid();
    char lien[4096];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(g_ancien.pid) + "/exe").c_str(), lien, sizeof lien - 1);
    g_ancien.programme = n > 0 ? std::string(lien, static_cast<std::size_t>(n)) : programme;
  }
  ::unsetenv("QUILVOR_ECHEC_MISE_A_JOUR");
  if (!home || !*home) echec("HOME n'est pas défini");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string donnees = xdg && *xdg == '/' ? xdg : std::string(home) + "/.local/share";

  for (Fichier& f : fichiersPortes()) {
    if (f.nom == "bin/quilvor") {
      installer(programme, f.octets, 0755);
    } else if (f.nom.rfind("applications/", 0) == 0) {
      // The entry starts the program where it was installed.
      std::string texte = f.octets;
      std::size_t k = texte.find("\nExec=");
      if (k != std::string::npos) {
        std::size_t fin = texte.find('\n', k + 1);
        texte.replace(k + 6, fin - (k + 6), "\"" + programme + "\"");
      }
      installer(donnees + "/" + f.nom, texte, 0644);
    } else if (f.nom.rfind("icons/", 0) == 0) {
      installer(donnees + "/" + f.nom, f.octets, 0644);
    } else {
      echec("fichier inattendu : " + f.nom);
    }
    std::fprintf(stderr, "installé : %s\n", f.nom.c_str());
  }
  if (!miseAJour) return 0;
  oterCopieTemporaire();

  // Once the old program has ended, the new version starts, detached.
  attendreAncien();
  if (!demarrer(programme)) {
    const int e = errno;
    g_ancien.programme.clear();  // nothing else to start
    echec("lancement de la nouvelle version : " + std::string(std::strerror(e)));
  }
  return 0;
}
