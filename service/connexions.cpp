#include "connexions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace qvs {

namespace {

using Horloge = std::chrono::steady_clock;

// Each wait on the socket is bounded by httplib's read and write timeouts
// (5 s) and by the deadline of the request under way.
constexpr int kAttenteMaxMs = 5000;
constexpr size_t kTampon = 4096;

std::string texteAdresse(const sockaddr_storage& a) {
  char texte[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, texte, sizeof texte);
  } else if (a.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, texte, sizeof texte);
  }
  return texte;
}

int portDe(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  return -1;
}

// A socket stream whose every wait ends at the current deadline.
class FluxBorne : public httplib::Stream {
 public:
  explicit FluxBorne(int sock) : sock_(sock) {}

  Horloge::time_point echeance = Horloge::now();
  // Bytes of the current request's head handed out so far; once the head
  // is read (enteteLue) the count stops.
  size_t tete = 0;
  bool teteLue = false;

  // Whole milliseconds left before the deadline (0: passed).
  long long reste() const {
    return std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(echeance - Horloge::now()).count());
  }

  // Waits until the socket is ready or the deadline passes.
  bool attendre(short evenement, int maxMs) const {
    for (;;) {
      const long long reste = this->reste();
      if (reste <= 0) return false;
      pollfd p{sock_, evenement, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(reste, maxMs)));
      if (r > 0) return true;
      if (r == 0) return false;
      if (errno != EINTR) return false;
    }
  }

  bool is_readable() const override { return debut_ < fin_ || attendre(POLLIN, kAttenteMaxMs); }
  bool is_writable() const override { return attendre(POLLOUT, kAttenteMaxMs); }

  // Once a read has failed (deadline, bound, end or error), the rest of
  // the request is unknown: whatever httplib answers, the connection ends
  // there (else the bytes that follow would be read as a next request).
  bool rompu = false;

  ssize_t read(char* ptr, size_t size) override {
    // The head is read a byte at a time: from the buffer, at once.
    if (size == 1 && debut_ < fin_ && (teteLue || tete < kTeteMax)) {
      *ptr = tampon_[debut_++];
      if (!teteLue) ++tete;
      return 1;
    }
    if (!teteLue) {
      if (tete >= kTeteMax) {
        rompu = true;
        return -1;
      }
      size = std::min(size, kTeteMax - tete);
    }
    const ssize_t n = lire(ptr, size);
    if (n < 0 || (n == 0 && size > 0)) rompu = true;
    else if (!teteLue) tete += static_cast<size_t>(n);
    return n;
  }

  ssize_t lire(char* ptr, size_t size) {
    if (debut_ < fin_) {
      const size_t n = std::min(size, fin_ - debut_);
      std::memcpy(ptr, tampon_ + debut_, n);
      debut_ += n;
      return static_cast<ssize_t>(n);
    }
    const bool grand = size >= kTampon;
    const ssize_t n = recevoir(grand ? ptr : tampon_, grand ? size : kTampon);
    if (n <= 0 || grand) return n;
    debut_ = 0;
    fin_ = static_cast<size_t>(n);
    return lire(ptr, size);
  }

  // The head of a final answer is held back and leaves with the first
  // bytes of its body, in one send (or alone once the request is done, see
  // vider). A 1xx head (100 Continue) leaves at once: the client waits for
  // it before sending its body.
  ssize_t write(const char* ptr, size_t size) override {
    if (tenue_.empty() && teteFinale(std::string_view(ptr, size))) {
      tenue_.assign(ptr, size);
      return static_cast<ssize_t>(size);
    }
    while (!tenue_.empty()) {
      iovec v[2] = {{tenue_.data(), tenue_.size()}, {const_cast<char*>(ptr), size}};
      const ssize_t n = envoyer(v, 2);
      if (n < 0) {
        tenue_.clear();
        return -1;
      }
      const size_t envoye = static_cast<size_t>(n);
      if (envoye >= tenue_.size()) {
        const size_t duCorps = envoye - tenue_.size();
        tenue_.clear();
        if (duCorps > 0 || size == 0) return static_cast<ssize_t>(duCorps);
        break;
      }
      tenue_.erase(0, envoye);
    }
    iovec v{const_cast<char*>(ptr), size};
    return envoyer(&v, 1);
  }

  // Sends a head still held back; false when the connection failed.
  bool vider() {
    while (!tenue_.empty()) {
      iovec v{tenue_.data(), tenue_.size()};
      const ssize_t n = envoyer(&v, 1);
      if (n < 0) {
        tenue_.clear();
        return false;
      }
      tenue_.erase(0, static_cast<size_t>(n));
    }
    return true;
  }

  // Asked at every request; the same for the connection's life.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (!distante_) distante_ = adresse(::getpeername);
    ip = distante_->ip;
    port = distante_->port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!locale_) locale_ = adresse(::getsockname);
    ip = locale_->ip;
    port = locale_->port;
  }
  socket_t socket() const override { return sock_; }

  // Nothing read ahead is waiting.
  bool vide() const { return debut_ >= fin_; }

 private:
  static bool teteFinale(std::string_view t) {
    return t.size() > 12 && t.substr(0, 9) == "HTTP/1.1 " && t[9] != '1' && t.substr(t.size() - 4) == "\r\n\r\n";
  }

  // What the socket takes at once, without a wait; else a wait for room
  // (until the deadline) and a send bounded by the socket's timeout.
  ssize_t envoyer(iovec* v, int n) {
    if (reste() <= 0) return -1;
    msghdr m{};
    m.msg_iov = v;
    m.msg_iovlen = static_cast<size_t>(n);
    ssize_t r;
    do r = ::sendmsg(sock_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (r < 0 && errno == EINTR);
    if (r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return r;
    if (!attendre(POLLOUT, kAttenteMaxMs)) return -1;
    for (;;) {
      r = ::sendmsg(sock_, &m, MSG_NOSIGNAL);
      if (r >= 0 || errno != EINTR) return r;
    }
  }

  // What has arrived, without a wait; else a wait for bytes (until the
  // deadline). The deadline is checked first: bytes that keep coming never
  // extend it.
  ssize_t recevoir(char* ptr, size_t size) {
    if (reste() <= 0) return -1;
    ssize_t n;
    do n = ::recv(sock_, ptr, size, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    if (!attendre(POLLIN, kAttenteMaxMs)) return -1;
    for (;;) {
      n = ::recv(sock_, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  struct Adresse {
    std::string ip;
    int port = 0;
  };
  Adresse adresse(int (*f)(int, sockaddr*, socklen_t*)) const {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (f(sock_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
    return {texteAdresse(a), portDe(a)};
  }

  int sock_;
  std::string tenue_;
  mutable std::optional<Adresse> distante_, locale_;
  char tampon_[kTampon];
  size_t debut_ = 0, fin_ = 0;
};

thread_local FluxBorne* tFlux = nullptr;

}  // namespace

Serveur::Serveur() {
  set_keep_alive_max_count(kRequetesParConnexion);
  set_keep_alive_timeout(kAttenteKeepAliveS);
}

void Serveur::enteteLue() {
  if (tFlux) tFlux->teteLue = true;
}

void Serveur::reponseCommencee() {
  if (tFlux) tFlux->echeance = Horloge::now() + kDelaiReponse;
}

void Serveur::elargirFileAttente() { ::listen(svr_sock_, kFileAttente); }

size_t Serveur::refusees() const {
  std::lock_guard<std::mutex> g(garde_);
  return refusees_;
}

size_t Serveur::ouvertes() const {
  std::lock_guard<std::mutex> g(garde_);
  return ouvertes_;
}

bool Serveur::process_and_close_socket(socket_t sock) {
  sockaddr_storage pair{};
  socklen_t taille = sizeof pair;
  const std::string adresse =
      ::getpeername(sock, reinterpret_cast<sockaddr*>(&pair), &taille) == 0 ? texteAdresse(pair) : "?";
  {
    std::lock_guard<std::mutex> g(garde_);
    size_t& deCetteAdresse = parAdresse_[adresse];
    if (ouvertes_ >= kConnexionsMax || deCetteAdresse >= kConnexionsParAdresse) {
      ++refusees_;
      if (deCetteAdresse == 0) parAdresse_.erase(adresse);
      ::close(sock);
      return false;
    }
    ++deCetteAdresse;
    ++ouvertes_;
  }
  const int un = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);

  FluxBorne flux(sock);
  tFlux = &flux;
  bool ok = false;
  // A new connection waits at most the request deadline for its first
  // byte, a kept-alive one the keep-alive time; each request then has its
  // whole deadline from its first byte. (A browser may keep a connection it
  // opened ahead idle for seconds before sending on it: counting from the
  // connection would leave such a request almost no time to arrive.)
  flux.echeance = Horloge::now() + kDelaiRequete;
  for (size_t reste = keep_alive_max_count_; reste > 0; --reste) {
    // Waits for the request's first byte (the first request within its
    // deadline, the next ones within the keep-alive time), in short steps
    // so that a stopping server does not wait for idle clients.
    if (reste != keep_alive_max_count_) {
      flux.echeance = Horloge::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    }
    bool pret = !flux.vide();
    while (!pret && is_running() && Horloge::now() < flux.echeance) pret = flux.attendre(POLLIN, 100);
    if (!pret || !is_running()) break;
    flux.echeance = Horloge::now() + kDelaiRequete;
    flux.tete = 0;
    flux.teteLue = false;
    bool fermee = false;
    ok = process_request(flux, reste == 1, fermee, nullptr);
    if (!flux.vider()) ok = false;
    if (!ok || fermee || flux.rompu) break;
  }
  tFlux = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  std::lock_guard<std::mutex> g(garde_);
  if (--parAdresse_[adresse] == 0) parAdresse_.erase(adresse);
  --ouvertes_;
  return ok;
}

void FilParConnexion::enqueue(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(garde_);
    ++actifs_;
  }
  std::thread([this, fn = std::move(fn)] {
    fn();
    std::lock_guard<std::mutex> g(garde_);
    if (--actifs_ == 0) vide_.notify_all();
  }).detach();
}

void FilParConnexion::shutdown() {
  std::unique_lock<std::mutex> g(garde_);
  vide_.wait_for(g, std::chrono::seconds(kAttenteKeepAliveS) + kDelaiRequete, [this] { return actifs_ == 0; });
}

}  // namespace qvs
