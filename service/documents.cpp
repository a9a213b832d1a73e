#include "documents.h"

#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <mutex>
#include <vector>

namespace qvs {

namespace {

// Level 1: about 16 µs for a 20 KB quote, under a twentieth of its size;
// zlib's fastest level took twice as long for a larger result.
constexpr int kNiveau = 1;
// A match-finding table of 2^12 entries (16 KiB) instead of level 1's 2^13
// for a quote's size: it stays in the processor's cache from one quote to
// the next, and quotes come out the same size (or a little smaller).
constexpr int kBitsTable = 12;

// Compression contexts, shared by the requests' threads: the one put back
// last is taken first, so that the few in use stay warm in the caches
// (one per thread would be as many cold contexts as connections). There
// are never more than the compressions run at once.
class Compresseurs {
 public:
  ZSTD_CCtx* prendre() {
    {
      std::lock_guard<std::mutex> g(garde_);
      if (!libres_.empty()) {
        ZSTD_CCtx* c = libres_.back();
        libres_.pop_back();
        return c;
      }
    }
    ZSTD_CCtx* c = ZSTD_createCCtx();
    if (!c || ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, kNiveau)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_hashLog, kBitsTable))) {
      ZSTD_freeCCtx(c);
      throw ErreurBase("compression du document : mémoire");
    }
    return c;
  }
  void rendre(ZSTD_CCtx* c) {
    std::lock_guard<std::mutex> g(garde_);
    libres_.push_back(c);
  }

 private:
  std::mutex garde_;
  std::vector<ZSTD_CCtx*> libres_;
};

// Never destroyed: a request may still compress while the service ends.
Compresseurs& compresseurs() {
  static Compresseurs* c = new Compresseurs;
  return *c;
}

// One decompression context per thread, kept from one document to the
// next: setting one up costs more than decompressing a quote.
ZSTD_DCtx* decompresseur() {
  struct Contexte {
    ZSTD_DCtx* d = ZSTD_createDCtx();
    ~Contexte() { ZSTD_freeDCtx(d); }
  };
  thread_local Contexte c;
  if (!c.d) throw ErreurBase("lecture du document : mémoire");
  return c.d;
}

// A zstd frame begins with these four bytes; a zlib stream (rows written
// by earlier versions) never does (its first byte is 0x?8).
bool cadreZstd(std::string_view octets) {
  return octets.size() >= 4 && static_cast<unsigned char>(octets[0]) == 0x28 &&
         static_cast<unsigned char>(octets[1]) == 0xB5 && static_cast<unsigned char>(octets[2]) == 0x2F &&
         static_cast<unsigned char>(octets[3]) == 0xFD;
}

std::string zstdLu(std::string_view comprime) {
  const unsigned long long taille = ZSTD_getFrameContentSize(comprime.data(), comprime.size());
  if (taille == ZSTD_CONTENTSIZE_UNKNOWN || taille == ZSTD_CONTENTSIZE_ERROR || taille > kDocumentMax) {
    throw ErreurBase("lecture du document : données compressées invalides");
  }
  std::string texte(static_cast<size_t>(taille), '\0');
  const size_t n =
      ZSTD_decompressDCtx(decompresseur(), texte.data(), texte.size(), comprime.data(), comprime.size());
  if (ZSTD_isError(n) || n != texte.size()) throw ErreurBase("lecture du document : données compressées invalides");
  return texte;
}

std::string zlibLu(std::string_view comprime) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw ErreurBase("lecture du document : zlib");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprime.data()));
  z.avail_in = static_cast<uInt>(comprime.size());
  std::string texte;
  texte.resize(std::min(kDocumentMax, comprime.size() * 8 + 1024));
  int etat = Z_OK;
  size_t produit = 0;
  while (etat == Z_OK) {
    if (produit == texte.size()) {
      if (texte.size() >= kDocumentMax) break;
      texte.resize(std::min(kDocumentMax, texte.size() * 2));
    }
    z.next_out = reinterpret_cast<Bytef*>(texte.data() + produit);
    z.avail_out = static_cast<uInt>(texte.size() - produit);
    etat = inflate(&z, Z_NO_FLUSH);
    produit = texte.size() - z.avail_out;
  }
  inflateEnd(&z);
  if (etat != Z_STREAM_END || z.avail_in != 0) throw ErreurBase("lecture du document : données compressées invalides");
  texte.resize(produit);
  return texte;
}

}  // namespace

std::string documentStocke(std::string_view texte) {
  if (texte.size() > kDocumentMax) throw ErreurBase("document trop grand");
  std::string sortie(ZSTD_compressBound(texte.size()), '\0');
  ZSTD_CCtx* c = compresseurs().prendre();
  const size_t n = ZSTD_compress2(c, sortie.data(), sortie.size(), texte.data(), texte.size());
  compresseurs().rendre(c);
  if (ZSTD_isError(n)) throw ErreurBase("compression du document");
  sortie.resize(n);
  return sortie;
}

std::string documentLu(const Requete& r, int col) {
  if (!r.blob(col)) return r.texte(col);
  const std::string comprime = r.texte(col);
  return cadreZstd(comprime) ? zstdLu(comprime) : zlibLu(comprime);
}

}  // namespace qvs
