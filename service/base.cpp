#include "base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <unordered_map>

namespace qv::data {
extern const char schema_sql[];
}

namespace qvs {

namespace {

struct Connexion {
  sqlite3* cnx = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> requetes;
  ~Connexion() {
    for (auto& [sql, st] : requetes) sqlite3_finalize(st);
    if (cnx) sqlite3_close(cnx);
  }
};

thread_local std::unique_ptr<Connexion> tConnexion;

[[noreturn]] void echec(sqlite3* cnx, const std::string& quoi) {
  throw ErreurBase(quoi + " : " + (cnx ? sqlite3_errmsg(cnx) : "?"));
}

}  // namespace

Base::Base(std::string chemin) : chemin_(std::move(chemin)) {}

sqlite3* Base::connexion() {
  if (!tConnexion) {
    auto c = std::make_unique<Connexion>();
    if (sqlite3_open_v2(chemin_.c_str(), &c->cnx,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      echec(c->cnx, "ouverture de la base");
    }
    sqlite3_busy_timeout(c->cnx, 10000);
    sqlite3_exec(c->cnx, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    tConnexion = std::move(c);
  }
  return tConnexion->cnx;
}

sqlite3_stmt* Base::preparer(const char* sql) {
  sqlite3* cnx = connexion();
  auto& cache = tConnexion->requetes;
  auto it = cache.find(sql);
  if (it != cache.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(cnx, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    echec(cnx, std::string("préparation de « ") + sql + " »");
  }
  cache.emplace(sql, st);
  return st;
}

void Base::executer(const char* sql) {
  char* erreur = nullptr;
  if (sqlite3_exec(connexion(), sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
    std::string texte = erreur ? erreur : "?";
    sqlite3_free(erreur);
    throw ErreurBase(std::string(sql) + " : " + texte);
  }
}

void Base::ouvrir() {
  const bool nouvelle = ::access(chemin_.c_str(), F_OK) != 0;
  sqlite3* cnx = connexion();
  if (nouvelle) ::chmod(chemin_.c_str(), 0600);
  executer("PRAGMA journal_mode=WAL");
  Requete version(*this, "PRAGMA user_version");
  version.ligne();
  const int64_t v = version.entier(0);
  version.executer();
  if (v > 1) throw ErreurBase("base créée par une version plus récente du service");
  if (v < 1) {
    std::lock_guard<std::mutex> garde(ecriture_);
    executer("BEGIN IMMEDIATE");
    char* erreur = nullptr;
    if (sqlite3_exec(cnx, qv::data::schema_sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
      std::string texte = erreur ? erreur : "?";
      sqlite3_free(erreur);
      executer("ROLLBACK");
      throw ErreurBase("création du schéma : " + texte);
    }
    executer("PRAGMA user_version=1");
    executer("COMMIT");
  }
}

Requete::Requete(Base& base, const char* sql) : cnx_(base.connexion()), st_(base.preparer(sql)) {}

Requete::~Requete() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

Requete& Requete::lier(int i, std::string_view texte) {
  sqlite3_bind_text(st_, i, texte.data(), static_cast<int>(texte.size()), SQLITE_TRANSIENT);
  return *this;
}
Requete& Requete::lier(int i, int64_t entier) {
  sqlite3_bind_int64(st_, i, entier);
  return *this;
}
Requete& Requete::lierReel(int i, std::optional<double> reel) {
  if (reel) sqlite3_bind_double(st_, i, *reel);
  else sqlite3_bind_null(st_, i);
  return *this;
}
Requete& Requete::lierBlob(int i, std::string_view octets) {
  sqlite3_bind_blob(st_, i, octets.data(), static_cast<int>(octets.size()), SQLITE_TRANSIENT);
  return *this;
}
Requete& Requete::lierNul(int i) {
  sqlite3_bind_null(st_, i);
  return *this;
}

bool Requete::ligne() {
  const int r = sqlite3_step(st_);
  if (r == SQLITE_ROW) return true;
  if (r == SQLITE_DONE) return false;
  echec(cnx_, "requête");
}

void Requete::executer() {
  while (ligne()) {
  }
}

std::string Requete::texte(int col) const {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_blob(st_, col));
  const int n = sqlite3_column_bytes(st_, col);
  return t ? std::string(t, static_cast<size_t>(n)) : std::string();
}
int64_t Requete::entier(int col) const { return sqlite3_column_int64(st_, col); }
std::optional<double> Requete::reel(int col) const {
  if (sqlite3_column_type(st_, col) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(st_, col);
}
bool Requete::nul(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
int Requete::changements() const { return sqlite3_changes(cnx_); }

}  // namespace qvs
