#include "documents.h"

#include <zlib.h>

#include <climits>

namespace qvs {

namespace {

// Level 1: about 25 µs for a 20 KB quote, a tenth of its size or less; the
// higher levels cost several times more for a few percent.
constexpr int kNiveau = 1;

// One compressor per thread, reset between documents: setting one up
// clears and frees a few hundred KiB, which costs more than compressing
// the quote.
struct Compresseur {
  z_stream z{};
  bool pret = false;
  ~Compresseur() {
    if (pret) deflateEnd(&z);
  }
};

}  // namespace

std::string documentStocke(std::string_view texte) {
  if (texte.size() > kDocumentMax) throw ErreurBase("document trop grand");
  thread_local Compresseur c;
  if (!c.pret) {
    if (deflateInit(&c.z, kNiveau) != Z_OK) throw ErreurBase("compression du document : zlib");
    c.pret = true;
  } else if (deflateReset(&c.z) != Z_OK) {
    throw ErreurBase("compression du document : zlib");
  }
  std::string sortie(deflateBound(&c.z, static_cast<uLong>(texte.size())), '\0');
  c.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
  c.z.avail_in = static_cast<uInt>(texte.size());
  c.z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  c.z.avail_out = static_cast<uInt>(sortie.size());
  if (deflate(&c.z, Z_FINISH) != Z_STREAM_END) throw ErreurBase("compression du document");
  sortie.resize(c.z.total_out);
  return sortie;
}

std::string documentLu(const Requete& r, int col) {
  if (!r.blob(col)) return r.texte(col);
  const std::string comprime = r.texte(col);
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

}  // namespace qvs
