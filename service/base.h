// SQLite storage of the local service: one connection per server thread
// (WAL), prepared statements bound by position, and one writer at a time.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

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

  // Runs f inside one write transaction (BEGIN IMMEDIATE ... COMMIT);
  // rolls back and rethrows when f throws.
  template <class F>
  auto ecrire(F&& f) {
    std::lock_guard<std::mutex> garde(ecriture_);
    executer("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        executer("COMMIT");
      } else {
        auto r = f();
        executer("COMMIT");
        return r;
      }
    } catch (...) {
      executer("ROLLBACK");
      throw;
    }
  }

  void executer(const char* sql);
  sqlite3_stmt* preparer(const char* sql);

 private:
  // The write-ahead log is copied back into the database by a thread of
  // its own, when it passes this many pages and at least this often.
  static constexpr int kPagesAvantPointDeControle = 1000;
  static constexpr std::chrono::seconds kIntervallePointDeControle{5};
  static int signalerWal(void* base, sqlite3*, const char*, int pages);
  void pointsDeControle();

  std::string chemin_;
  std::mutex ecriture_;
  std::thread point_;
  std::mutex pointGarde_;
  std::condition_variable pointReveil_;
  bool pointDemande_ = false;
  bool arret_ = false;
};

}  // namespace qvs
