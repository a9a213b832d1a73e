// Minimal durable saver, one thread per connection. Three ways of making
// the writes durable, named by the first argument:
//   chacun   each connection's thread syncs after its own write (the
//            kernel's journal may still merge syncs that overlap);
//   groupe   group commit: a thread waiting for its write to be durable
//            syncs for every write done so far, if no sync is running;
//            the others wait for the sync that covers them;
//   synchro  one sync thread syncs for every write done so far and sends
//            the answers; connection threads go back to reading at once.
// A write's ticket is its rank among completed writes, taken after the
// write; a sync covers the tickets handed out before it started.
//
//   fils chacun|groupe|synchro DATA_FILE [BYTES]
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sauveur.h"

using namespace sauveur;

namespace {

enum class Mode { chacun, groupe, synchro };

Fichier* fichier;
Mode mode;

// A connection's socket, closed when the last holder lets it go: the
// reading thread, or the sync thread with an answer still to send.
struct Connexion {
  int s;
  explicit Connexion(int socket) : s(socket) {}
  ~Connexion() { close(s); }
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;
};

// chacun: tickets only name the answers.
std::atomic<long> ticketsChacun{0};

// groupe and synchro: tickets and syncs.
std::mutex verrou;
std::condition_variable changement;
long ecrits = 0;     // tickets handed out: writes completed
long durables = 0;   // highest ticket covered by a finished sync
bool enCours = false;  // groupe: a thread is syncing

// chacun: the thread's own sync.
long synchroniserSeul() {
  const long ticket = ++ticketsChacun;
  fichier->synchroniser(1);
  return ticket;
}

// groupe: returns once a sync that started after the write has finished.
long rendreDurable() {
  std::unique_lock<std::mutex> l(verrou);
  const long ticket = ++ecrits;
  while (durables < ticket) {
    if (enCours) {
      changement.wait(l);
      continue;
    }
    enCours = true;
    const long cible = ecrits;
    const long avant = durables;
    l.unlock();
    fichier->synchroniser(cible - avant);
    l.lock();
    durables = cible;
    enCours = false;
    changement.notify_all();
  }
  return ticket;
}

// synchro: answers waiting for their sync, in ticket order.
struct EnAttente {
  long ticket;
  std::shared_ptr<Connexion> connexion;
};
std::vector<EnAttente> attente;

void filDeSynchro() {
  std::vector<EnAttente> prets;
  for (;;) {
    long cible;
    {
      std::unique_lock<std::mutex> l(verrou);
      changement.wait(l, [] { return ecrits > durables; });
      cible = ecrits;
    }
    fichier->synchroniser(cible - durables);
    durables = cible;  // only this thread reads or writes it in this mode
    {
      std::lock_guard<std::mutex> l(verrou);
      // Tickets are taken and queued under one lock: those covered come first.
      const auto fin = std::find_if(attente.begin(), attente.end(), [&](const EnAttente& e) { return e.ticket > cible; });
      prets.assign(std::make_move_iterator(attente.begin()), std::make_move_iterator(fin));
      attente.erase(attente.begin(), fin);
    }
    for (const EnAttente& e : prets) {
      // A failed send ends the connection's reading too.
      if (!envoyer(e.connexion->s, reponse(e.ticket))) shutdown(e.connexion->s, SHUT_RDWR);
    }
    prets.clear();
  }
}

void servir(std::shared_ptr<Connexion> connexion) {
  const int s = connexion->s;
  sansDelai(s);
  std::string tampon;
  std::vector<char> bloc(64 << 10);
  for (;;) {
    const Requete r = analyser(tampon);
    if (r.etat == Etat::invalide) return;
    if (r.etat == Etat::incomplete) {
      const ssize_t n = recv(s, bloc.data(), bloc.size(), 0);
      if (n <= 0) return;
      tampon.append(bloc.data(), static_cast<size_t>(n));
      continue;
    }
    fichier->ecrire(tampon.data() + r.entete, r.corps);
    tampon.erase(0, r.entete + r.corps);
    if (mode == Mode::synchro) {
      {
        std::lock_guard<std::mutex> l(verrou);
        attente.push_back({++ecrits, connexion});
      }
      changement.notify_one();
      continue;
    }
    const long ticket = mode == Mode::groupe ? rendreDurable() : synchroniserSeul();
    if (!envoyer(s, reponse(ticket))) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "chacun") && std::strcmp(argv[1], "groupe") && std::strcmp(argv[1], "synchro"))) {
    std::fprintf(stderr, "usage : fils chacun|groupe|synchro FICHIER [OCTETS]\n");
    return 2;
  }
  mode = !std::strcmp(argv[1], "chacun") ? Mode::chacun : !std::strcmp(argv[1], "groupe") ? Mode::groupe : Mode::synchro;
  bloquerSignaux();
  static Fichier donnees(argv[2], octetsDemandes(argc, argv, 3));
  fichier = &donnees;
  const int ecoute = ecouter(0);
  if (mode == Mode::synchro) std::thread(filDeSynchro).detach();
  std::thread([ecoute] {
    for (;;) {
      const int c = accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) std::thread(servir, std::make_shared<Connexion>(c)).detach();
    }
  }).detach();
  attendreSignaux(donnees);
}
