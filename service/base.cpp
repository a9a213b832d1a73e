#include "base.h"

#include "journal_groupe.h"

#include <fcntl.h>
#include <pthread.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace qv::data {
extern const char schema_sql[];
}

namespace qvs {

struct Connexion {
  sqlite3* cnx = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> requetes;
  ~Connexion() {
    for (auto& [sql, st] : requetes) sqlite3_finalize(st);
    if (cnx) sqlite3_close(cnx);
  }
};

namespace {

thread_local std::unique_ptr<Connexion> tConnexion;
// The write connection while this thread applies writes (else null).
thread_local Connexion* tEcriture = nullptr;
// The thread's connection wrote accounts or members since its last commit.
thread_local bool tComptesEcrits = false;

[[noreturn]] void echec(sqlite3* cnx, const std::string& quoi) {
  throw ErreurBase(quoi + " : " + (cnx ? sqlite3_errmsg(cnx) : "?"));
}

}  // namespace

Base::Base(std::string chemin) : chemin_(std::move(chemin)) {
  // SQLite's memory statistics take one global lock at every allocation of
  // every connection; the service reads none of them. Only possible before
  // SQLite's first use (else refused, and left as it is).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  // Generations start at kCreneaux: each word reads its first one unsettled.
  for (uint32_t i = 0; i < kCreneaux; ++i) creneaux_[i].fait.store(i, std::memory_order_relaxed);
}

std::unique_ptr<Connexion> Base::ouvrirConnexion(const char* vfs) {
  auto c = std::make_unique<Connexion>();
  if (sqlite3_open_v2(chemin_.c_str(), &c->cnx, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      vfs) != SQLITE_OK) {
    echec(c->cnx, "ouverture de la base");
  }
  sqlite3_busy_timeout(c->cnx, 10000);
  // FULL: a commit is on disk before it returns, so that an acknowledged
  // save survives a power loss. Checkpoints are left to the service's own
  // thread (see Base::ouvrir), never run inside a user's commit.
  sqlite3_exec(c->cnx, "PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  sqlite3_wal_hook(c->cnx, &Base::signalerWal, this);
  sqlite3_update_hook(c->cnx, &Base::signalerLigne, this);
  return c;
}

Connexion& Base::connexionCourante() {
  if (tEcriture) return *tEcriture;
  if (!tConnexion) tConnexion = ouvrirConnexion();
  return *tConnexion;
}

sqlite3* Base::connexion() { return connexionCourante().cnx; }

sqlite3_stmt* Base::preparer(const char* sql) {
  Connexion& c = connexionCourante();
  auto it = c.requetes.find(sql);
  if (it != c.requetes.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(c.cnx, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    echec(c.cnx, std::string("préparation de « ") + sql + " »");
  }
  c.requetes.emplace(sql, st);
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

namespace {

// Migrations from each earlier version to the next one.
// 1 -> 2: the current document is no longer copied into `projets`; the row
// of its version in `versions` holds it.
// 2 -> 3: a code's lock-out after its spent attempts ends.
// 3 -> 4: versions are found by their revision only (the index on their
// tag is dropped; a save wrote one more page for it).
constexpr int64_t kVersionSchema = 4;
constexpr const char* kMigrations[] = {
    nullptr,
    "INSERT OR IGNORE INTO versions (projet_id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom) "
    "SELECT id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom FROM projets;"
    "ALTER TABLE projets DROP COLUMN donnees;",
    "ALTER TABLE codes ADD COLUMN epuise_le INTEGER;",
    "CREATE TABLE versions_4 (projet_id TEXT NOT NULL, version TEXT NOT NULL, revision INTEGER NOT NULL, "
    "donnees TEXT NOT NULL, maj_le INTEGER NOT NULL, maj_par_id TEXT NOT NULL, maj_par_nom TEXT NOT NULL);"
    "INSERT INTO versions_4 (projet_id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom) "
    "SELECT projet_id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom FROM versions ORDER BY rowid;"
    "DROP TABLE versions;"
    "ALTER TABLE versions_4 RENAME TO versions;"
    "CREATE INDEX versions_par_revision ON versions(projet_id, revision);",
};

}  // namespace

void Base::ouvrir() {
  const bool nouvelle = ::access(chemin_.c_str(), F_OK) != 0;
  sqlite3* cnx = connexion();
  if (nouvelle) ::chmod(chemin_.c_str(), 0600);
  executer("PRAGMA journal_mode=WAL");
  Requete version(*this, "PRAGMA user_version");
  version.ligne();
  const int64_t v = version.entier(0);
  version.executer();
  if (v > kVersionSchema) throw ErreurBase("base créée par une version plus récente du service");
  if (v < kVersionSchema) {
    std::lock_guard<std::mutex> garde(ecriture_);
    executer("BEGIN IMMEDIATE");
    for (int64_t depuis = v; depuis < kVersionSchema; depuis = depuis == 0 ? kVersionSchema : depuis + 1) {
      char* erreur = nullptr;
      const char* sql = depuis == 0 ? qv::data::schema_sql : kMigrations[depuis];
      if (sqlite3_exec(cnx, sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        std::string texte = erreur ? erreur : "?";
        sqlite3_free(erreur);
        executer("ROLLBACK");
        throw ErreurBase((depuis == 0 ? "création du schéma : " : "migration du schéma : ") + texte);
      }
    }
    executer(("PRAGMA user_version=" + std::to_string(kVersionSchema)).c_str());
    executer("COMMIT");
  }
  // The write-ahead log exists from here on (the reads above opened it) and
  // lasts as long as a connection is open: the writer syncs it through a
  // descriptor of its own. Its folder entry is synced once.
  fdWal_ = ::open((chemin_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
  if (fdWal_ < 0) throw ErreurBase("ouverture du journal d'écriture anticipée");
  const size_t barre = chemin_.rfind('/');
  const std::string dossier = barre == std::string::npos ? "." : barre == 0 ? "/" : chemin_.substr(0, barre);
  const int fdDossier = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDossier < 0 || ::fsync(fdDossier) != 0) {
    if (fdDossier >= 0) ::close(fdDossier);
    throw ErreurBase("synchronisation du dossier de la base");
  }
  ::close(fdDossier);
  // The write connection's commits write the log without syncing it: the
  // log is synced once for every group committed meanwhile, and only then
  // are their writers answered. Checkpoints still sync the log before
  // copying it into the database.
  connexionEcriture_ = ouvrirConnexion(vfsJournalGroupe());
  const std::string reglages =
      "PRAGMA cache_size=-" + std::to_string(kCacheEcrivainKio) + "; PRAGMA synchronous=NORMAL;";
  if (sqlite3_exec(connexionEcriture_->cnx, reglages.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    echec(connexionEcriture_->cnx, "réglage de la connexion d'écriture");
  }
  ecrivain_ = std::thread([this] { ecrivain(); });
  for (auto& t : synchro_) t = std::thread([this] { synchroniseur(); });
  point_ = std::thread([this] { pointsDeControle(); });
}

void Base::executerPrepare(const char* sql) {
  sqlite3_stmt* st = preparer(sql);
  const int r = sqlite3_step(st);
  sqlite3_reset(st);
  if (r != SQLITE_DONE && r != SQLITE_ROW) echec(connexion(), sql);
}

void Base::executerGroupe(Ecriture& e) {
  std::unique_lock<std::mutex> l(ecriture_);
  if (arretEcrivain_) throw ErreurBase("écriture refusée : le service s'arrête");
  if (occupe_ || !enAttente_.empty()) {
    e.generation = generationOuverte_;
    enAttente_.push_back(&e);
    if (enAttente_.size() == 1) ecrivainReveil_.notify_one();
    l.unlock();
    attendreGeneration(e.generation);
    if (e.erreur) std::rethrow_exception(e.erreur);
    return;
  }
  // Nobody writing and nobody waiting: applied here, with no thread to
  // wake on the way in or out.
  occupe_ = true;
  l.unlock();
  Ecriture* const seule = &e;
  redemarrerJournal();
  const bool commise = appliquer(&seule, 1);
  l.lock();
  occupe_ = false;
  if (!enAttente_.empty() || arretEcrivain_) ecrivainReveil_.notify_one();
  if (commise) ++synchrosDirectes_;
  l.unlock();
  if (commise) {
    synchroniser();
    l.lock();
    if (--synchrosDirectes_ == 0) synchrosFinies_.notify_all();
    l.unlock();
  }
  if (e.erreur) std::rethrow_exception(e.erreur);
}

void Base::redemarrerJournal() {
  if (!redemarrer_.load(std::memory_order_relaxed) ||
      pagesWal_.load(std::memory_order_relaxed) - pagesCopiees_.load(std::memory_order_relaxed) > kResteMaxEcrivain) {
    return;
  }
  redemarrer_.store(false, std::memory_order_relaxed);
  int pages = 0, copiees = 0;
  if (sqlite3_wal_checkpoint_v2(connexionEcriture_->cnx, nullptr, SQLITE_CHECKPOINT_PASSIVE, &pages, &copiees) ==
      SQLITE_OK) {
    pagesCopiees_.store(copiees, std::memory_order_relaxed);
  } else {
    redemarrer_.store(true, std::memory_order_relaxed);  // the thread's copy is under way: a later write
  }
}

bool Base::appliquer(Ecriture* const* groupe, size_t n) {
  tEcriture = connexionEcriture_.get();
  std::exception_ptr echecGroupe;
  try {
    executerPrepare("BEGIN IMMEDIATE");
    for (size_t i = 0; i < n; ++i) {
      Ecriture* x = groupe[i];
      executerPrepare("SAVEPOINT ecriture");
      try {
        x->f();
        executerPrepare("RELEASE ecriture");
      } catch (...) {
        x->erreur = std::current_exception();
        executerPrepare("ROLLBACK TO ecriture");
        executerPrepare("RELEASE ecriture");
      }
    }
    executerPrepare("COMMIT");
  } catch (...) {
    echecGroupe = std::current_exception();
    sqlite3_exec(connexion(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  tEcriture = nullptr;
  if (!echecGroupe) return true;
  for (size_t i = 0; i < n; ++i) {
    if (!groupe[i]->erreur) groupe[i]->erreur = echecGroupe;
  }
  return false;
}

void Base::synchroniser() {
  // A failed sync leaves committed writes whose place on disk is unknown
  // (the kernel may have dropped the pages): none of them may be
  // acknowledged, and carrying on would build on them. The service stops;
  // at the next start the database is what the disk holds.
  if (::fdatasync(fdWal_) != 0) {
    std::fprintf(stderr, "quilvor-service : échec de la synchronisation du journal (%s) : arrêt\n",
                 std::strerror(errno));
    std::abort();
  }
}

namespace {

bool atteinte(uint32_t faite, uint32_t generation) { return static_cast<int32_t>(faite - generation) >= 0; }

}  // namespace

void Base::attendreGeneration(uint32_t generation) {
  std::atomic<uint32_t>& mot = creneaux_[generation % kCreneaux].fait;
  for (;;) {
    const uint32_t vu = mot.load(std::memory_order_acquire);
    if (atteinte(vu, generation)) return;
    // Returns at once when the word no longer holds what was read.
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mot), FUTEX_WAIT_PRIVATE, vu, nullptr, nullptr, 0);
  }
}

void Base::marquerFaites(uint32_t generation) {
  std::lock_guard<std::mutex> g(marque_);
  while (!atteinte(generationFaite_, generation)) {
    const uint32_t suivante = ++generationFaite_;
    std::atomic<uint32_t>& mot = creneaux_[suivante % kCreneaux].fait;
    mot.store(suivante, std::memory_order_release);
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mot), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
}

void Base::ecrivain() {
  pthread_setname_np(pthread_self(), "qv-ecrivain");
  std::vector<Ecriture*> groupe;
  std::unique_lock<std::mutex> l(ecriture_);
  for (;;) {
    ecrivainReveil_.wait(l, [this] { return !occupe_ && (arretEcrivain_ || !enAttente_.empty()); });
    if (enAttente_.empty()) break;
    groupe.clear();
    groupe.swap(enAttente_);
    const uint32_t generation = generationOuverte_++;
    occupe_ = true;
    l.unlock();
    redemarrerJournal();
    // A group that failed goes the same way as one committed: settling it
    // settles the groups before it, which only a sync may do (a rare
    // extra sync).
    appliquer(groupe.data(), groupe.size());
    l.lock();
    occupe_ = false;
    // Nobody waiting: this thread syncs the group itself (a write that
    // arrives meanwhile is applied by its own thread).
    const bool seul = enAttente_.empty();
    l.unlock();
    if (seul) {
      synchroniser();
      marquerFaites(generation);
    } else {
      {
        std::lock_guard<std::mutex> g(synchroGarde_);
        generationCommise_ = generation;
      }
      synchroReveil_.notify_one();
    }
    l.lock();
  }
}

void Base::synchroniseur() {
  pthread_setname_np(pthread_self(), "qv-synchro");
  std::unique_lock<std::mutex> g(synchroGarde_);
  for (;;) {
    synchroReveil_.wait(g, [this] { return arretSynchro_ || generationCommise_ != generationDemandee_; });
    if (generationCommise_ == generationDemandee_) break;
    const uint32_t generation = generationCommise_;
    generationDemandee_ = generation;
    g.unlock();
    synchroniser();
    marquerFaites(generation);
    g.lock();
  }
}

Base::~Base() {
  {
    std::lock_guard<std::mutex> g(ecriture_);
    arretEcrivain_ = true;
  }
  ecrivainReveil_.notify_all();
  if (ecrivain_.joinable()) ecrivain_.join();
  {
    // The writer only ends once no write is applied; syncs of writes'
    // own threads may still run.
    std::unique_lock<std::mutex> l(ecriture_);
    synchrosFinies_.wait(l, [this] { return synchrosDirectes_ == 0; });
  }
  connexionEcriture_.reset();
  {
    std::lock_guard<std::mutex> g(synchroGarde_);
    arretSynchro_ = true;
  }
  synchroReveil_.notify_all();
  for (auto& t : synchro_) {
    if (t.joinable()) t.join();
  }
  if (fdWal_ >= 0) ::close(fdWal_);
  {
    std::lock_guard<std::mutex> g(pointGarde_);
    arret_ = true;
  }
  pointReveil_.notify_all();
  if (point_.joinable()) point_.join();
}

// Called for every row written to a rowid table (all of the schema's):
// deletes by the truncate optimisation (a DELETE without WHERE) are not
// reported, and the service makes none on these tables.
void Base::signalerLigne(void* base, int, const char*, const char* table, sqlite3_int64) {
  if (std::strcmp(table, "utilisateurs") != 0 && std::strcmp(table, "membres") != 0) return;
  tComptesEcrits = true;
  static_cast<Base*>(base)->generationComptes_.fetch_add(1);
}

// Called after each commit, on the committing connection's thread.
int Base::signalerWal(void* base, sqlite3*, const char*, int pages) {
  auto* b = static_cast<Base*>(base);
  if (tComptesEcrits) {
    tComptesEcrits = false;
    b->generationComptes_.fetch_add(1);
  }
  b->pagesWal_.store(pages, std::memory_order_relaxed);
  // A log shorter than the pages last copied has started again.
  int copiees = b->pagesCopiees_.load(std::memory_order_relaxed);
  if (pages < copiees) {
    b->pagesCopiees_.compare_exchange_strong(copiees, 0, std::memory_order_relaxed);
    copiees = 0;
  }
  if (pages - copiees >= kPagesParPointDeControle) {
    {
      std::lock_guard<std::mutex> g(b->pointGarde_);
      b->pointDemande_ = true;
    }
    b->pointReveil_.notify_one();
  }
  return SQLITE_OK;
}

void Base::pointsDeControle() {
  pthread_setname_np(pthread_self(), "qv-point");
  std::unique_lock<std::mutex> g(pointGarde_);
  while (!arret_) {
    pointReveil_.wait_for(g, kIntervallePointDeControle, [this] { return arret_ || pointDemande_; });
    pointDemande_ = false;
    g.unlock();
    // PASSIVE: copies what no reader still needs, without waiting for or
    // blocking anybody; the write-ahead log restarts once it is all copied.
    // The commits made during the copy ask for the next one only once
    // they have written enough pages beyond it.
    pagesCopiees_.store(pagesWal_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    int pages = 0, copiees = 0;
    if (sqlite3_wal_checkpoint_v2(connexion(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &pages, &copiees) == SQLITE_OK) {
      pagesCopiees_.store(copiees, std::memory_order_relaxed);
      if (pages >= kPagesAvantRedemarrage) redemarrer_.store(true, std::memory_order_relaxed);
    }
    g.lock();
  }
  tConnexion.reset();
}

Requete::Requete(Base& base, const char* sql) : cnx_(base.connexion()), st_(base.preparer(sql)) {}

Requete::~Requete() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

// Every bind checks its result: a value SQLite refuses (too big, wrong
// index) is an error, never a NULL stored in its place.
Requete& Requete::verifierLien(int resultat) {
  if (resultat != SQLITE_OK) echec(cnx_, "liaison d'un paramètre");
  return *this;
}

Requete& Requete::lier(int i, std::string_view texte) {
  if (texte.size() > static_cast<size_t>(INT_MAX)) throw ErreurBase("liaison d'un paramètre : texte trop long");
  return verifierLien(
      sqlite3_bind_text(st_, i, texte.data(), static_cast<int>(texte.size()), SQLITE_TRANSIENT));
}
Requete& Requete::lier(int i, int64_t entier) { return verifierLien(sqlite3_bind_int64(st_, i, entier)); }
Requete& Requete::lierReel(int i, std::optional<double> reel) {
  return verifierLien(reel ? sqlite3_bind_double(st_, i, *reel) : sqlite3_bind_null(st_, i));
}
Requete& Requete::lierBlob(int i, std::string_view octets) {
  if (octets.size() > static_cast<size_t>(INT_MAX)) throw ErreurBase("liaison d'un paramètre : contenu trop long");
  return verifierLien(
      sqlite3_bind_blob(st_, i, octets.data(), static_cast<int>(octets.size()), SQLITE_TRANSIENT));
}
Requete& Requete::lierNul(int i) { return verifierLien(sqlite3_bind_null(st_, i)); }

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
bool Requete::blob(int col) const { return sqlite3_column_type(st_, col) == SQLITE_BLOB; }
int Requete::changements() const { return sqlite3_changes(cnx_); }

}  // namespace qvs
