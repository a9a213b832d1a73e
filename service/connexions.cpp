#include "connexions.h"

#include <cctype>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace httplib::detail {
// httplib's reason phrases (in its library): answers written here use the
// same.
const char* status_message(int status);
}  // namespace httplib::detail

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

}  // namespace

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
  // The answer written said it is the connection's last.
  bool derniere = false;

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
      if (annonceFermeture(tenue_)) derniere = true;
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

  // What was read ahead, after what has arrived without waiting was added.
  std::string_view enAvance() {
    if (debut_ >= fin_) {
      debut_ = fin_ = 0;
    } else if (debut_ > 0) {
      std::memmove(tampon_, tampon_ + debut_, fin_ - debut_);
      fin_ -= debut_;
      debut_ = 0;
    }
    if (fin_ < kTampon) {
      ssize_t n;
      do n = ::recv(sock_, tampon_ + fin_, kTampon - fin_, MSG_DONTWAIT);
      while (n < 0 && errno == EINTR);
      if (n > 0) fin_ += static_cast<size_t>(n);
    }
    return std::string_view(tampon_ + debut_, fin_ - debut_);
  }
  void consommer(size_t n) { debut_ += std::min(n, fin_ - debut_); }

  // Sends [ptr, ptr+size) whole, waiting within the deadline.
  bool envoyerTout(const char* ptr, size_t size) {
    while (size > 0) {
      iovec v{const_cast<char*>(ptr), size};
      const ssize_t n = envoyer(&v, 1);
      if (n <= 0) return false;
      ptr += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // An answer that says "Connection: close" is the connection's last (a
  // body refused part read: what follows in the stream is not a request).
  static bool annonceFermeture(std::string_view tete) {
    static constexpr std::string_view kEntete = "\r\nconnection: close\r\n";
    for (size_t i = 0; i + kEntete.size() <= tete.size(); ++i) {
      size_t k = 0;
      while (k < kEntete.size() && std::tolower(static_cast<unsigned char>(tete[i + k])) == kEntete[k]) ++k;
      if (k == kEntete.size()) return true;
    }
    return false;
  }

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

namespace {

thread_local FluxBorne* tFlux = nullptr;

bool caractereDeNom(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool egalSansCasse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A request head that the connection answers itself (see Serveur::direct):
// "PUT /api/projets/<id> HTTP/1.1", header lines "Name: value" (a name of
// letters, digits, '-' and '_'; one space; a value of printable ASCII with
// no '%', which httplib would decode, and no space at either end), a
// length of 1 byte to kCorpsMaxDirect, and none of the headers whose
// handling is httplib's (body codings, Expect, Connection other than
// keep-alive, Range, form parts, the names httplib gives the addresses). Fills
// req's method, target, path, version, headers; gives the body's length,
// or 0 when the head is not such a request.
size_t teteSimple(std::string_view tete, httplib::Request& req) {
  constexpr std::string_view kDebut = "PUT /api/projets/", kFin = " HTTP/1.1\r\n";
  if (tete.substr(0, kDebut.size()) != kDebut) return 0;
  const size_t finLigne = tete.find("\r\n");
  if (finLigne == std::string_view::npos || finLigne + 2 < kFin.size()) return 0;
  const size_t finCible = finLigne + 2 - kFin.size();
  if (tete.substr(finCible, kFin.size()) != kFin || finCible <= kDebut.size() || finCible - kDebut.size() > 64) {
    return 0;
  }
  for (size_t i = kDebut.size(); i < finCible; ++i) {
    if (!caractereDeNom(tete[i])) return 0;
  }
  req.method = "PUT";
  req.target = std::string(tete.substr(4, finCible - 4));
  req.path = req.target;
  req.version = "HTTP/1.1";
  size_t longueur = 0;
  bool avecLongueur = false;
  for (size_t p = finLigne + 2; p < tete.size();) {
    const size_t fin = tete.find("\r\n", p);
    if (fin == std::string_view::npos) return 0;
    const std::string_view ligne = tete.substr(p, fin - p);
    p = fin + 2;
    const size_t deux = ligne.find(':');
    if (deux == 0 || deux == std::string_view::npos || deux + 2 >= ligne.size() || ligne[deux + 1] != ' ') return 0;
    const std::string_view nom = ligne.substr(0, deux), valeur = ligne.substr(deux + 2);
    for (const char c : nom) {
      if (!caractereDeNom(c)) return 0;
    }
    if (valeur.front() == ' ' || valeur.back() == ' ') return 0;
    for (const char c : valeur) {
      if (c < 0x20 || c > 0x7E || c == '%') return 0;
    }
    // Keep-alive is what HTTP/1.1 does anyway; any other Connection header
    // (close) is httplib's.
    if (egalSansCasse(nom, "Connection") && !egalSansCasse(valeur, "keep-alive")) return 0;
    for (const char* exclu : {"Transfer-Encoding", "Content-Encoding", "Expect", "Range",
                              "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
      if (egalSansCasse(nom, exclu)) return 0;
    }
    if (egalSansCasse(nom, "Content-Type") && valeur.find("multipart") != std::string_view::npos) return 0;
    if (egalSansCasse(nom, "Content-Length")) {
      if (avecLongueur || valeur.size() > 8) return 0;
      for (const char c : valeur) {
        if (c < '0' || c > '9') return 0;
        longueur = longueur * 10 + static_cast<size_t>(c - '0');
      }
      avecLongueur = true;
    }
    req.headers.emplace(std::string(nom), std::string(valeur));
  }
  if (!avecLongueur || longueur == 0 || longueur > kCorpsMaxDirect) return 0;
  return longueur;
}

}  // namespace

void ecrireJournal(const std::string& ligne) {
  for (size_t ecrit = 0; ecrit < ligne.size();) {
    const ssize_t n = ::write(STDERR_FILENO, ligne.data() + ecrit, ligne.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ecrit += static_cast<size_t>(n);
  }
}

std::string Serveur::texteReponse(const httplib::Response& res, const std::string& nomConnexion,
                                  const std::string& valeurConnexion) {
  httplib::Headers entetes = res.headers;
  entetes.emplace("Content-Length", std::to_string(res.body.size()));
  entetes.emplace(nomConnexion, valeurConnexion);
  std::string t = "HTTP/1.1 ";
  t.reserve(256 + res.body.size());
  t += std::to_string(res.status);
  t += ' ';
  t += httplib::detail::status_message(res.status);
  t += "\r\n";
  for (const auto& [nom, valeur] : entetes) {
    t += nom;
    t += ": ";
    t += valeur;
    t += "\r\n";
  }
  t += "\r\n";
  t += res.body;
  return t;
}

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

namespace {

// Stops writing, then drops what the client still sends until it closes its
// side (at most kAttenteFermeture and kOctetsFermetureMax; not at all when
// `attendre` is false, and no longer once `enMarche` says the service is
// stopping), and only then closes: the client reads the whole answer.
template <typename EnMarche>
void fermerEnDouceur(socket_t sock, bool attendre, EnMarche enMarche) {
  ::shutdown(sock, SHUT_WR);
  const auto fin = std::chrono::steady_clock::now() + kAttenteFermeture;
  size_t lus = 0;
  char tampon[64 * 1024];
  while (attendre && lus < kOctetsFermetureMax) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
    if (reste <= 0 || !enMarche()) break;
    pollfd p{sock, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(reste, 100)));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    const ssize_t n = ::recv(sock, tampon, sizeof tampon, 0);
    if (n <= 0) break;
    lus += static_cast<size_t>(n);
  }
  ::close(sock);
}

}  // namespace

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
    if (const auto direct = requeteDirecte(flux, reste == 1)) {
      ok = *direct;
      if (!ok || reste == 1 || flux.rompu) break;
      continue;
    }
    ok = process_request(flux, reste == 1, fermee, nullptr);
    if (!flux.vider()) ok = false;
    if (!ok || fermee || flux.rompu || flux.derniere) break;
  }
  tFlux = nullptr;
  // A request cut short (endless head, deadline, broken read) is not
  // waited for: its client is closed on at once.
  fermerEnDouceur(sock, is_running() && !flux.rompu, [this] { return is_running(); });
  std::lock_guard<std::mutex> g(garde_);
  if (--parAdresse_[adresse] == 0) parAdresse_.erase(adresse);
  --ouvertes_;
  return ok;
}

std::optional<bool> Serveur::requeteDirecte(FluxBorne& flux, bool derniere) {
  if (!direct || !avantDirect) return std::nullopt;
  const std::string_view avance = flux.enAvance();
  const size_t finTete = avance.find("\r\n\r\n");
  if (finTete == std::string_view::npos) return std::nullopt;
  httplib::Request req;
  const size_t longueur = teteSimple(avance.substr(0, finTete + 2), req);
  if (longueur == 0) return std::nullopt;
  flux.consommer(finTete + 4);
  flux.teteLue = true;
  flux.get_remote_ip_and_port(req.remote_addr, req.remote_port);
  req.set_header("REMOTE_ADDR", req.remote_addr);
  req.set_header("REMOTE_PORT", std::to_string(req.remote_port));
  flux.get_local_ip_and_port(req.local_addr, req.local_port);
  req.set_header("LOCAL_ADDR", req.local_addr);
  req.set_header("LOCAL_PORT", std::to_string(req.local_port));
  httplib::Response res;
  // As httplib: the checks before the routes come before the body is read
  // (a refused request's body is left where it is).
  if (!avantDirect(req, res)) {
    // Room for what has come and a bounded share of the rest: a length is
    // only a claim, and every connection could make it.
    req.body.reserve(std::min(longueur, kCorpsReserveDirect));
    bool lu = true;
    while (lu && req.body.size() < longueur) {
      const size_t avant = req.body.size();
      req.body.resize(std::min(longueur, avant + std::max<size_t>(req.body.capacity() - avant, 16384)));
      const ssize_t n = flux.lire(req.body.data() + avant, req.body.size() - avant);
      lu = n > 0;
      req.body.resize(avant + (lu ? static_cast<size_t>(n) : 0));
    }
    if (!lu) flux.rompu = true;
    direct(req, res, lu);
  }
  if (res.status == -1) res.status = 200;
  const std::string texte =
      derniere ? texteReponse(res, "Connection", "close")
               : texteReponse(res, "Keep-Alive",
                              "timeout=" + std::to_string(keep_alive_timeout_sec_) +
                                  ", max=" + std::to_string(keep_alive_max_count_));
  const bool envoye = flux.envoyerTout(texte.data(), texte.size());
  if (journal) journal(req, res);
  return envoye;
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
