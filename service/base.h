// SQLite storage of the local service: one connection per server thread
// (WAL), prepared statements bound by position, and one writer at a time.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvs {

struct ErreurBase : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Base;
struct Connexion;

// A prepared statement of the thread's connection; reset when it goes.
class Requete {
 public:
  Requete(Base& base, const char* sql);
  ~Requete();
  Requete(const Requete&) = delete;
  Requete& operator=(const Requete&) = delete;

  Requete& lier(int i, std::string_view texte);
  Requete& lier(int i, int64_t entier);
  Requete& lier(int i, int entier) { return lier(i, static_cast<int64_t>(entier)); }
  Requete& lierReel(int i, std::optional<double> reel);
  Requete& lierBlob(int i, std::string_view octets);
  Requete& lierNul(int i);

  bool ligne();     // steps; true when a row is there
  void executer();  // steps to the end

  std::string texte(int col) const;
  int64_t entier(int col) const;
  std::optional<double> reel(int col) const;
  bool nul(int col) const;
  bool blob(int col) const;
  int changements() const;

 private:
  Requete& verifierLien(int resultat);

  sqlite3* cnx_;
  sqlite3_stmt* st_;
};

class Base {
 public:
  explicit Base(std::string chemin);
  ~Base();
  // Creates or migrates the schema and starts the checkpoint thread.
  void ouvrir();

  sqlite3* connexion();

  // Runs f inside a write transaction and returns once it is committed and
  // on disk; rethrows what f throws, after undoing what f wrote. Writes
  // share one connection of their own and are grouped (group commit): a
  // writer thread takes every write waiting, runs each inside a savepoint
  // of one transaction in the order they arrived (so each sees the one
  // before), and commits once. A synchroniser thread (one of
  // kSynchroniseurs) then syncs the write-ahead log once for every group
  // committed meanwhile, and only after that sync, begun after their
  // commit, are their writers answered; the writer goes on with the next
  // group during the sync. When nothing else waits, no thread is woken:
  // a write that finds the writer idle is applied and synced by its own
  // thread, and a writer that finds nobody waiting syncs its group itself.
  // f runs on the thread that applies it: it does its checks and writes
  // and nothing slow (the caller prepares what can be prepared).
  template <class F>
  auto ecrire(F&& f) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
      Ecriture e([&] { f(); });
      executerGroupe(e);
    } else {
      std::optional<R> r;
      Ecriture e([&] { r.emplace(f()); });
      executerGroupe(e);
      return std::move(*r);
    }
  }

  void executer(const char* sql);
  sqlite3_stmt* preparer(const char* sql);

  // Changes whenever a row of the accounts (`utilisateurs`) or of the
  // members (`membres`) is written, by any connection of the service: once
  // as the row is written and once more after its commit. What was read
  // of those tables after taking the generation still holds while the
  // generation is the same (the second change closes the gap of a read
  // that took the first one and still saw the data from before the
  // commit). Only the service's own writes count: nothing else writes to
  // its database while it runs.
  uint64_t generationComptes() const { return generationComptes_.load(std::memory_order_acquire); }

 private:
  // A write waiting for its group. Its writer sleeps on the word of its
  // group's generation (see Creneau), woken with the whole group by one
  // call once the group is on disk (or has failed). Nothing touches the
  // write once its group is applied: the writer may return at once.
  struct Ecriture {
    explicit Ecriture(std::function<void()> fn) : f(std::move(fn)) {}
    Ecriture(const Ecriture&) = delete;
    Ecriture& operator=(const Ecriture&) = delete;
    std::function<void()> f;
    std::exception_ptr erreur;
    uint32_t generation = 0;
  };
  // Groups are numbered (generations) in the order they are applied, and
  // each sync covers every group committed before it started: a group is
  // settled once a sync begun after its commit has ended. Each generation
  // has a word among kCreneaux, which holds the last generation of that
  // word settled; the writers of a group wait on it (futex) and are woken
  // together by one call, so that the thread settling a group is not held
  // up (nor preempted) between one writer's wake-up and the next. The
  // words only grow, so a word reused by a later generation still reads
  // settled for the earlier one.
  struct alignas(64) Creneau {
    std::atomic<uint32_t> fait;
  };
  static constexpr uint32_t kCreneaux = 128;
  Creneau creneaux_[kCreneaux];
  // Under `ecriture_`: the generation of the group being formed.
  uint32_t generationOuverte_ = kCreneaux;
  // Under `marque_`: the last generation settled.
  std::mutex marque_;
  uint32_t generationFaite_ = kCreneaux - 1;
  void attendreGeneration(uint32_t generation);
  // Settles every group up to `generation` (after a sync begun after its
  // commit) and wakes their writers.
  void marquerFaites(uint32_t generation);
  // vfs: SQLite's file layer by name (null: the default).
  std::unique_ptr<Connexion> ouvrirConnexion(const char* vfs = nullptr);
  Connexion& connexionCourante();
  void executerGroupe(Ecriture& e);
  // Applies the group on the write connection; on a failure of the whole
  // group, gives each write without an error of its own that failure.
  // Gives false when the group was not committed.
  bool appliquer(Ecriture* const* groupe, size_t n);
  // Copies back into the database what the checkpoint thread's last copy
  // left of a long log, so that the next transaction starts the log again
  // (see kPagesAvantRedemarrage). Called by the thread holding the write
  // connection (the writer, or a write applied by its own thread), before
  // it applies.
  void redemarrerJournal();
  // Syncs the write-ahead log; stops the service when that fails.
  void synchroniser();
  void ecrivain();
  void synchroniseur();
  void executerPrepare(const char* sql);

  // The writer's page cache, in KiB: it stays warm from one group to the
  // next (the writer is the only connection that changes the database).
  static constexpr int kCacheEcrivainKio = 64 * 1024;

  // The write-ahead log is copied back into the database by a thread of
  // its own, once this many pages were written to it since its last copy
  // (a page written again meanwhile is copied once), and at least this
  // often. A copy syncs the database file: copying after every commit
  // would sync it hundreds of times a second under a stream of saves.
  static constexpr int kPagesParPointDeControle = 1000;
  static constexpr std::chrono::seconds kIntervallePointDeControle{5};
  // The log only starts again from its beginning (and stops growing) at a
  // write that finds it copied whole, which the thread's copies, made
  // while writes go on, rarely leave. Once the log is this long, the
  // thread holding the write connection copies what the last copy left (a
  // few groups' pages) itself before its next transaction, which then
  // restarts the log, whichever way writes come (one connection saving in
  // a loop has each write applied by its own thread, never by the
  // writer). A log that only grows also costs every sync a write of the
  // file's own record.
  static constexpr int kPagesAvantRedemarrage = 4000;
  // That thread copies no more than this many pages itself; beyond, it
  // leaves them to the checkpoint thread's next copy and a later write
  // tries after it.
  static constexpr int kResteMaxEcrivain = 250;
  // The log's length at the last commit; what the last copy covered (or
  // is covering).
  std::atomic<int> pagesWal_{0};
  std::atomic<int> pagesCopiees_{0};
  std::atomic<bool> redemarrer_{false};
  static int signalerWal(void* base, sqlite3*, const char*, int pages);
  static void signalerLigne(void* base, int operation, const char* schema, const char* table, sqlite3_int64);
  std::atomic<uint64_t> generationComptes_{0};
  void pointsDeControle();

  std::string chemin_;
  // The connection that writes: used by the writer thread, or by a
  // write's own thread while it holds `occupe_`.
  std::unique_ptr<Connexion> connexionEcriture_;
  std::mutex ecriture_;
  bool occupe_ = false;
  // Syncs run by writes' own threads, waited for when the service stops.
  int synchrosDirectes_ = 0;
  std::condition_variable synchrosFinies_;
  std::condition_variable ecrivainReveil_;
  std::vector<Ecriture*> enAttente_;
  bool arretEcrivain_ = false;
  std::thread ecrivain_;
  // Groups committed by the writer, waiting for the log's sync: the last
  // generation committed, and the last one a sync was begun for.
  std::mutex synchroGarde_;
  std::condition_variable synchroReveil_;
  uint32_t generationCommise_ = kCreneaux - 1;
  uint32_t generationDemandee_ = kCreneaux - 1;
  bool arretSynchro_ = false;
  // Syncs may run side by side: one that starts while another is under way
  // covers what was committed since, without waiting for the first to end
  // (each sync covers everything written before it started).
  static constexpr int kSynchroniseurs = 2;
  std::thread synchro_[kSynchroniseurs];
  int fdWal_ = -1;
  std::thread point_;
  std::mutex pointGarde_;
  std::condition_variable pointReveil_;
  bool pointDemande_ = false;
  bool arret_ = false;
};

}  // namespace qvs
