// Pieces shared by the minimal durable savers: an HTTP server that does
// nothing but write each request's body into a file and answer only once
// an fdatasync that started after the write has finished. No JSON, no
// database, no compression, no authentication: what is left is the cost of
// the disk's sync and of the server's design.
//
// A saver listens on a free loopback port and prints "port N" on stdout.
// SIGUSR1 prints "compteurs SYNCS MICROSECONDES COUVERTES": the syncs so
// far, their total time and the writes they covered (the mean group is
// COUVERTES / SYNCS). SIGTERM or SIGINT removes the data file and ends the
// process.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sauveur {

// The data file's length. It is filled with real bytes at the start (not
// fallocate: a write into an unwritten extent would make the next fdatasync
// log the extent's conversion too) and never grows, so that an fdatasync
// flushes the written data alone, as a database file of settled size does.
constexpr long kTailleFichier = 64L << 20;
// Bodies start on a 4 KiB boundary, the page and the file system's block:
// no two writes share a block.
constexpr long kBloc = 4096;
// Largest body accepted (a quote's text is a few tens of KiB). Writes run
// round the file; in-flight writes, one per connection, never overlap
// while connections x kCorpsMax stays below kTailleFichier.
constexpr size_t kCorpsMax = 256 << 10;
// Largest request head. A request the saver cannot take (a longer head, a
// body too long or chunked) closes its connection, after the answers
// already due on it.
constexpr size_t kEnteteMax = 16 << 10;
// Pending connections the kernel holds before accept: wrk opens them all
// at once.
constexpr int kFileAccept = 1024;

[[noreturn]] inline void echec(const char* quoi) {
  // A write or sync that fails ends the saver: it must never answer a save
  // it could not make durable.
  std::perror(quoi);
  std::_Exit(1);
}

inline long microsecondesDepuis(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
}

// The preallocated data file and the counters of its syncs.
class Fichier {
 public:
  // octets: how much of each body is written (0: all of it).
  Fichier(const char* chemin, size_t octets) : chemin_(chemin), octets_(octets) {
    fd_ = open(chemin, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) echec(chemin);
    const std::string plein(1 << 20, 'x');
    for (long fait = 0; fait < kTailleFichier; fait += static_cast<long>(plein.size())) {
      if (pwrite(fd_, plein.data(), plein.size(), fait) != static_cast<ssize_t>(plein.size())) echec("pwrite");
    }
    if (fsync(fd_) != 0) echec("fsync");
  }

  // Writes a body (or its first bytes) at the next free place. Safe from
  // any thread; returns once the write is in the page cache.
  void ecrire(const char* corps, size_t taille) {
    const size_t n = octets_ ? std::min(taille, octets_) : taille;
    const long place = (static_cast<long>(n) + kBloc - 1) / kBloc * kBloc;
    const long debut = position_.fetch_add(place) % (kTailleFichier - static_cast<long>(kCorpsMax));
    if (pwrite(fd_, corps, n, debut) != static_cast<ssize_t>(n)) echec("pwrite");
  }

  // fdatasync, counted as covering `couvertes` writes.
  void synchroniser(long couvertes) {
    const auto t0 = std::chrono::steady_clock::now();
    if (fdatasync(fd_) != 0) echec("fdatasync");
    microsecondes_ += microsecondesDepuis(t0);
    syncs_ += 1;
    couvertes_ += couvertes;
  }

  void imprimerCompteurs() const {
    std::printf("compteurs %ld %ld %ld\n", syncs_.load(), microsecondes_.load(), couvertes_.load());
    std::fflush(stdout);
  }

  void supprimer() const { unlink(chemin_); }

 private:
  const char* chemin_;
  size_t octets_;
  int fd_;
  std::atomic<long> position_{0};
  std::atomic<long> syncs_{0}, microsecondes_{0}, couvertes_{0};
};

// Where a buffer's first request stands.
enum class Etat { incomplete, complete, invalide };
struct Requete {
  Etat etat = Etat::incomplete;
  size_t entete = 0;  // length of the head, empty line included
  size_t corps = 0;   // Content-Length (0 without one)
};

inline bool commencePar(std::string_view ligne, std::string_view nom) {
  return ligne.size() >= nom.size() && std::equal(nom.begin(), nom.end(), ligne.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

inline Requete analyser(std::string_view tampon) {
  Requete r;
  const size_t fin = tampon.find("\r\n\r\n");
  if (fin == std::string_view::npos) {
    r.etat = tampon.size() > kEnteteMax ? Etat::invalide : Etat::incomplete;
    return r;
  }
  r.entete = fin + 4;
  std::string_view reste = tampon.substr(0, fin + 2);
  reste.remove_prefix(reste.find("\r\n") + 2);  // the request line
  while (!reste.empty()) {
    const size_t eol = reste.find("\r\n");
    const std::string_view ligne = reste.substr(0, eol);
    reste.remove_prefix(eol + 2);
    if (commencePar(ligne, "transfer-encoding:")) return {Etat::invalide, 0, 0};  // chunked bodies: not handled
    if (!commencePar(ligne, "content-length:")) continue;
    std::string_view valeur = ligne.substr(15);
    while (!valeur.empty() && valeur.front() == ' ') valeur.remove_prefix(1);
    const auto lu = std::from_chars(valeur.data(), valeur.data() + valeur.size(), r.corps);
    if (lu.ec != std::errc() || r.corps > kCorpsMax) return {Etat::invalide, 0, 0};
  }
  r.etat = tampon.size() >= r.entete + r.corps ? Etat::complete : Etat::incomplete;
  return r;
}

// The answer to a save: what wrk's save script needs, status 200 and an
// ETag (the write's ticket).
inline std::string reponse(long ticket) {
  return "HTTP/1.1 200 OK\r\nETag: \"" + std::to_string(ticket) + "\"\r\nContent-Length: 0\r\n\r\n";
}

// Sends all of `texte`; false if the connection failed (or, on a
// non-blocking socket, could not take it at once: a client waits for its
// answer before its next request, so the socket's buffer is empty).
inline bool envoyer(int s, std::string_view texte) {
  while (!texte.empty()) {
    const ssize_t n = send(s, texte.data(), texte.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    texte.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// An answer leaves as soon as it is written, never held back for the ACK
// of the previous one.
inline void sansDelai(int s) {
  const int un = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}

// A listening socket on a free loopback port, announced on stdout.
inline int ecouter(int drapeaux) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | drapeaux, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t longueur = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, kFileAccept) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &longueur) != 0) {
    echec("socket");
  }
  std::printf("port %d\n", ntohs(a.sin_port));
  std::fflush(stdout);
  return s;
}

// The signals the saver answers, blocked in every thread (call before
// starting any) and taken by attendreSignaux.
inline sigset_t signaux() {
  sigset_t ensemble;
  sigemptyset(&ensemble);
  for (const int s : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&ensemble, s);
  return ensemble;
}
inline void bloquerSignaux() {
  const sigset_t ensemble = signaux();
  pthread_sigmask(SIG_BLOCK, &ensemble, nullptr);
}

// The main thread's work once the others run: counters on SIGUSR1; on
// SIGTERM or SIGINT, the file removed and the process ended. Nothing else
// needs saving: every answered request is already on disk, and the file is
// the benchmark's scratch.
[[noreturn]] inline void attendreSignaux(const Fichier& fichier) {
  const sigset_t ensemble = signaux();
  for (;;) {
    int signal = 0;
    if (sigwait(&ensemble, &signal) != 0) continue;
    if (signal == SIGUSR1) {
      fichier.imprimerCompteurs();
      continue;
    }
    fichier.supprimer();
    std::fflush(stdout);
    std::_Exit(0);
  }
}

// Arguments: DATA_FILE [BYTES] (bytes of each body written, default all).
inline size_t octetsDemandes(int argc, char** argv, int indice) {
  return argc > indice ? std::strtoul(argv[indice], nullptr, 10) : 0;
}

}  // namespace sauveur
