#include "journal_groupe.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace qvs {

namespace {

// What is gathered is written before anything else touches the log: a
// read, a size, a sync, a close, and above all before the commit is made
// visible to readers, which SQLite does behind a memory barrier of the
// shared index (xShmBarrier, called on the database's file), so that no
// reader ever looks for a frame still held here.
constexpr size_t kTamponMax = 4 << 20;

struct Fichier {
  sqlite3_file base;
  sqlite3_file* reel;  // the system layer's file, right after this record
  bool journal;
  std::string tampon;
  sqlite3_int64 debut;
};

sqlite3_vfs* gReel = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethodes;
// The write connection's log (one write connection at a time).
Fichier* gJournal = nullptr;

// The system layer writes less than 128 KiB per call.
constexpr size_t kMorceau = 124 << 10;

int vider(Fichier* f) {
  int r = SQLITE_OK;
  for (size_t fait = 0; fait < f->tampon.size() && r == SQLITE_OK; fait += kMorceau) {
    const size_t n = std::min(kMorceau, f->tampon.size() - fait);
    r = f->reel->pMethods->xWrite(f->reel, f->tampon.data() + fait, static_cast<int>(n),
                                  f->debut + static_cast<sqlite3_int64>(fait));
  }
  f->tampon.clear();
  return r;
}

Fichier* F(sqlite3_file* p) { return reinterpret_cast<Fichier*>(p); }

int viderSiJournal(sqlite3_file* p) { return F(p)->journal ? vider(F(p)) : SQLITE_OK; }

int fermer(sqlite3_file* p) {
  Fichier* f = F(p);
  int r = viderSiJournal(p);
  if (gJournal == f) gJournal = nullptr;
  const int r2 = f->reel->pMethods->xClose(f->reel);
  f->tampon.~basic_string();
  return r != SQLITE_OK ? r : r2;
}
int lire(sqlite3_file* p, void* d, int n, sqlite3_int64 o) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xRead(F(p)->reel, d, n, o);
}
int ecrire(sqlite3_file* p, const void* d, int n, sqlite3_int64 o) {
  Fichier* f = F(p);
  if (!f->journal) return f->reel->pMethods->xWrite(f->reel, d, n, o);
  if (!f->tampon.empty() && o != f->debut + static_cast<sqlite3_int64>(f->tampon.size())) {
    if (int r = vider(f); r != SQLITE_OK) return r;
  }
  if (f->tampon.empty()) f->debut = o;
  f->tampon.append(static_cast<const char*>(d), static_cast<size_t>(n));
  return f->tampon.size() >= kTamponMax ? vider(f) : SQLITE_OK;
}
int tronquer(sqlite3_file* p, sqlite3_int64 t) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xTruncate(F(p)->reel, t);
}
int synchroniser(sqlite3_file* p, int drapeaux) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xSync(F(p)->reel, drapeaux);
}
int taille(sqlite3_file* p, sqlite3_int64* t) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xFileSize(F(p)->reel, t);
}
int verrouiller(sqlite3_file* p, int n) { return F(p)->reel->pMethods->xLock(F(p)->reel, n); }
int deverrouiller(sqlite3_file* p, int n) { return F(p)->reel->pMethods->xUnlock(F(p)->reel, n); }
int reserve(sqlite3_file* p, int* r) { return F(p)->reel->pMethods->xCheckReservedLock(F(p)->reel, r); }
int controle(sqlite3_file* p, int op, void* arg) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xFileControl(F(p)->reel, op, arg);
}
int secteur(sqlite3_file* p) { return F(p)->reel->pMethods->xSectorSize(F(p)->reel); }
int capacites(sqlite3_file* p) { return F(p)->reel->pMethods->xDeviceCharacteristics(F(p)->reel); }
int shmMap(sqlite3_file* p, int i, int t, int e, void volatile** m) {
  return F(p)->reel->pMethods->xShmMap(F(p)->reel, i, t, e, m);
}
int shmLock(sqlite3_file* p, int o, int n, int d) { return F(p)->reel->pMethods->xShmLock(F(p)->reel, o, n, d); }
void shmBarrier(sqlite3_file* p) {
  // The commit becomes visible right after: its frames go to the file now.
  // A write that fails here cannot be reported to SQLite, which takes the
  // commit as made: the service stops, as for a failed sync, before the
  // commit is acknowledged to anybody.
  if (gJournal && vider(gJournal) != SQLITE_OK) {
    std::fprintf(stderr, "quilvor-service : échec de l'écriture du journal : arrêt\n");
    std::abort();
  }
  F(p)->reel->pMethods->xShmBarrier(F(p)->reel);
}
int shmUnmap(sqlite3_file* p, int e) { return F(p)->reel->pMethods->xShmUnmap(F(p)->reel, e); }
int fetch(sqlite3_file* p, sqlite3_int64 o, int n, void** pp) {
  if (int r = viderSiJournal(p); r != SQLITE_OK) return r;
  return F(p)->reel->pMethods->xFetch(F(p)->reel, o, n, pp);
}
int unfetch(sqlite3_file* p, sqlite3_int64 o, void* pp) { return F(p)->reel->pMethods->xUnfetch(F(p)->reel, o, pp); }

int ouvrir(sqlite3_vfs*, sqlite3_filename nom, sqlite3_file* p, int drapeaux, int* sortie) {
  Fichier* f = F(p);
  f->reel = reinterpret_cast<sqlite3_file*>(f + 1);
  const int r = gReel->xOpen(gReel, nom, f->reel, drapeaux, sortie);
  if (r != SQLITE_OK) {
    p->pMethods = nullptr;  // nothing to close
    return r;
  }
  new (&f->tampon) std::string();
  f->journal = (drapeaux & SQLITE_OPEN_WAL) != 0;
  f->debut = 0;
  if (f->journal) gJournal = f;
  p->pMethods = &gMethodes;
  return SQLITE_OK;
}

}  // namespace

const char* vfsJournalGroupe() {
  static std::once_flag fait;
  std::call_once(fait, [] {
    gReel = sqlite3_vfs_find(nullptr);
    gVfs = *gReel;
    gVfs.szOsFile = static_cast<int>(sizeof(Fichier)) + gReel->szOsFile;
    gVfs.zName = "qv-journal-groupe";
    gVfs.pNext = nullptr;
    gVfs.xOpen = ouvrir;
    gMethodes = sqlite3_io_methods{3,        fermer,  lire,     ecrire,     tronquer, synchroniser, taille,
                                   verrouiller, deverrouiller, reserve, controle, secteur, capacites, shmMap,
                                   shmLock,  shmBarrier, shmUnmap, fetch, unfetch};
    if (sqlite3_vfs_register(&gVfs, 0) != SQLITE_OK) std::abort();
  });
  return "qv-journal-groupe";
}

}  // namespace qvs
