// SQLite storage of the local service: one connection per server thread
// (WAL), prepared statements bound by position, and one writer at a time.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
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

  // Runs f inside a write transaction and returns once it is committed
  // (durably: synchronous=FULL); rethrows what f throws, after undoing
  // what f wrote. Writes that arrive together are committed together
  // (group commit): one thread runs the waiting writes, each inside a
  // savepoint of one transaction, on its own connection, then commits
  // once; every writer is answered after that commit.
  template <class F>
  auto ecrire(F&& f) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
      Ecriture e{[&] { f(); }, nullptr, false};
      executerGroupe(e);
    } else {
      std::optional<R> r;
      Ecriture e{[&] { r.emplace(f()); }, nullptr, false};
      executerGroupe(e);
      return std::move(*r);
    }
  }

  void executer(const char* sql);
  sqlite3_stmt* preparer(const char* sql);

 private:
  struct Ecriture {
    std::function<void()> f;
    std::exception_ptr erreur;
    bool faite = false;
  };
  void executerGroupe(Ecriture& e);

  // The write-ahead log is copied back into the database by a thread of
  // its own, when it passes this many pages and at least this often.
  static constexpr int kPagesAvantPointDeControle = 1000;
  static constexpr std::chrono::seconds kIntervallePointDeControle{5};
  static int signalerWal(void* base, sqlite3*, const char*, int pages);
  void pointsDeControle();

  std::string chemin_;
  std::mutex ecriture_;
  std::condition_variable ecritureFaite_;
  std::vector<Ecriture*> enAttente_;
  bool groupeEnCours_ = false;
  std::thread point_;
  std::mutex pointGarde_;
  std::condition_variable pointReveil_;
  bool pointDemande_ = false;
  bool arret_ = false;
};

}  // namespace qvs
