// Minimal durable saver, one event loop: a single thread accepts, reads
// the requests and writes their bodies; a sync thread syncs for every
// write done so far and wakes the loop through an eventfd, and the loop
// sends the answers the sync covered. A write's ticket is its rank among
// completed writes; the loop hands the sync thread the last ticket once
// per round of events, so a sync covers every write of the rounds before
// it started.
//
//   boucle DATA_FILE [BYTES]
#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sauveur.h"

using namespace sauveur;

namespace {

// Events taken per epoll_wait: more than the connections the benchmark
// opens (64 at most), so that one wait takes all that are ready.
constexpr int kEvenements = 256;

Fichier* fichier;
int reveil;  // eventfd: the sync thread tells the loop a sync finished

std::mutex verrou;
std::condition_variable changement;
long ecrits = 0;                 // last ticket handed to the sync thread
std::atomic<long> durables{0};  // highest ticket covered by a finished sync

void filDeSynchro() {
  long fait = 0;
  for (;;) {
    long cible;
    {
      std::unique_lock<std::mutex> l(verrou);
      changement.wait(l, [&] { return ecrits > fait; });
      cible = ecrits;
    }
    fichier->synchroniser(cible - fait);
    fait = cible;
    durables = cible;
    const uint64_t un = 1;
    if (write(reveil, &un, sizeof un) != sizeof un) echec("eventfd");
  }
}

// A connection's state in the loop. A connection whose reading is over
// stays open until its waiting answers are sent: they are still due, and
// its descriptor must not be reused by a new connection meanwhile.
struct Connexion {
  std::string tampon;
  int enAttente = 0;     // answers waiting for their sync
  bool finie = false;    // reading over: end of input, failure or a request not taken
  bool rompue = false;   // an answer could not be sent: the others are dropped
};

class Boucle {
 public:
  Boucle(int ecoute, int ep) : ecoute_(ecoute), ep_(ep) {
    surveiller(ecoute_);
    surveiller(reveil);
  }

  [[noreturn]] void tourner() {
    for (;;) {
      const int n = epoll_wait(ep_, evenements_.data(), kEvenements, -1);
      const long avant = ticket_;
      for (int i = 0; i < n; ++i) {
        const int f = evenements_[i].data.fd;
        if (f == ecoute_) accepter();
        else if (f == reveil) repondre();
        else lire(f);
      }
      if (ticket_ != avant) {
        {
          std::lock_guard<std::mutex> l(verrou);
          ecrits = ticket_;
        }
        changement.notify_one();
      }
    }
  }

 private:
  void surveiller(int f) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = f;
    if (epoll_ctl(ep_, EPOLL_CTL_ADD, f, &e) != 0) echec("epoll_ctl");
  }

  void accepter() {
    for (int c; (c = accept4(ecoute_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
      sansDelai(c);
      connexions_[c];
      surveiller(c);
    }
  }

  // A sync finished: the answers it covered leave.
  void repondre() {
    uint64_t v;
    if (read(reveil, &v, sizeof v) < 0) return;
    const long d = durables;
    while (!attente_.empty() && attente_.front().first <= d) {
      const auto [ticket, s] = attente_.front();
      attente_.pop_front();
      Connexion& c = connexions_[s];
      --c.enAttente;
      if (!c.rompue && !envoyer(s, reponse(ticket))) {
        c.rompue = true;
        shutdown(s, SHUT_RDWR);  // its reading ends too
      }
      fermerSiFinie(s, c);
    }
  }

  // Reads what a connection sent and writes the bodies of its complete
  // requests, each taking the next ticket.
  void lire(int f) {
    const auto trouvee = connexions_.find(f);
    if (trouvee == connexions_.end() || trouvee->second.finie) return;  // over earlier in this round
    Connexion& c = trouvee->second;
    bool fin = false;
    for (;;) {
      const ssize_t lus = recv(f, bloc_.data(), bloc_.size(), 0);
      if (lus <= 0) {
        fin = lus == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
      }
      c.tampon.append(bloc_.data(), static_cast<size_t>(lus));
    }
    for (;;) {
      const Requete r = analyser(c.tampon);
      if (r.etat == Etat::incomplete) break;
      if (r.etat == Etat::invalide) {
        fin = true;
        break;
      }
      fichier->ecrire(c.tampon.data() + r.entete, r.corps);
      c.tampon.erase(0, r.entete + r.corps);
      attente_.emplace_back(++ticket_, f);
      ++c.enAttente;
    }
    if (fin) {
      epoll_ctl(ep_, EPOLL_CTL_DEL, f, nullptr);
      c.finie = true;
      fermerSiFinie(f, c);
    }
  }

  void fermerSiFinie(int f, const Connexion& c) {
    if (c.finie && c.enAttente == 0) {
      close(f);
      connexions_.erase(f);
    }
  }

  int ecoute_, ep_;
  std::unordered_map<int, Connexion> connexions_;
  std::deque<std::pair<long, int>> attente_;  // ticket, socket: answers waiting for their sync
  long ticket_ = 0;                           // writes completed so far
  std::vector<epoll_event> evenements_ = std::vector<epoll_event>(kEvenements);
  std::vector<char> bloc_ = std::vector<char>(64 << 10);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage : boucle FICHIER [OCTETS]\n");
    return 2;
  }
  bloquerSignaux();
  static Fichier donnees(argv[1], octetsDemandes(argc, argv, 2));
  fichier = &donnees;
  const int ecoute = ecouter(SOCK_NONBLOCK);
  reveil = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  if (reveil < 0 || ep < 0) echec("epoll");
  std::thread(filDeSynchro).detach();
  std::thread([ecoute, ep] { Boucle(ecoute, ep).tourner(); }).detach();
  attendreSignaux(donnees);
}
