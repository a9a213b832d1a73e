/*
 * Serves the page's files from tables compiled into the program. An address is cut down to a path,
 * the path is tried with several suffixes against each table, and each try hashes the path with
 * the table's key to one slot through its bucket's displacement pair, then confirms the hit by
 * comparing the stored path. The record found is decompressed to exactly its stated size and
 * answered with a type taken from its extension.
 */
#include "core/actifs.h"

#include <brotli/decode.h>

#include <cstring>

namespace qv::coquille {

namespace {
// Invertible mixer: the addition, the xor-shifts and the multiplies by odd constants keep distinct
// inputs distinct while spreading each input bit over the output.
std::uint64_t melanger(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

bool finitPar(std::string_view s, std::string_view fin) {
  return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}
}  // namespace

std::uint64_t hacheChemin(std::string_view chemin, std::uint64_t cle) {
  // The table key seeds the state, so one path hashes differently under another key; each byte is
  // folded in by xor then multiply, and the length is mixed in last.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ melanger(cle);
  for (unsigned char c : chemin) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return melanger(h ^ chemin.size());
}

Position positionChemin(std::string_view chemin, std::uint64_t cle, std::size_t m, std::size_t r) {
  std::uint64_t h = hacheChemin(chemin, cle);
  std::uint64_t g = melanger(h);
  Position p;
  // The bucket comes from a second mix of h, the two factors from h's low and high 32 bits; with
  // f1 = 3, f2 = 5, pair (2, 1) and m = 16, the slot is (3 + 2·5 + 1) % 16 = 14.
  p.seau = static_cast<std::size_t>(g % r);
  p.f1 = static_cast<std::size_t>((h & 0xffffffffULL) % m);
  p.f2 = static_cast<std::size_t>((h >> 32) % m);
  return p;
}

const Actif* chercherActif(const TableActifs& t, std::string_view chemin) {
  if (t.n == 0 || t.m == 0 || t.r == 0) return nullptr;
  Position p = positionChemin(chemin, t.cle, t.m, t.r);
  std::size_t i = emplacement(p, t.deplacements[2 * p.seau], t.deplacements[2 * p.seau + 1], t.m);
  std::int16_t e = t.emplacements[i];
  if (e < 0) return nullptr;
  const Actif& a = t.entrees[e];
  // Any path, stored or not, lands on some slot, so only this full length-and-bytes comparison
  // tells a real hit.
  if (a.longueurChemin != chemin.size() || std::memcmp(a.chemin, chemin.data(), chemin.size()) != 0)
    return nullptr;
  return &a;
}

std::string cheminDemande(std::string_view adresse) {
  std::size_t coupe = adresse.find_first_of("?#");
  if (coupe != std::string_view::npos) adresse = adresse.substr(0, coupe);
  std::size_t schema = adresse.find("://");
  if (schema != std::string_view::npos) {
    std::size_t debut = adresse.find('/', schema + 3);
    adresse = debut == std::string_view::npos ? std::string_view() : adresse.substr(debut);
  }
  if (!adresse.empty() && adresse.back() == '/') adresse.remove_suffix(1);
  if (!adresse.empty() && adresse.front() == '/') adresse.remove_prefix(1);
  if (adresse.empty()) return "index.html";
  return std::string(adresse);
}

const Actif* resoudreAdresse(std::initializer_list<const TableActifs*> tables,
                             std::string_view adresse) {
  std::string p = cheminDemande(adresse);
  const std::string candidats[] = {"/" + p, "/" + p + ".html", "/" + p + "/index.html",
                                   "/index.html"};
  // Candidates form the outer loop, so a later table's exact path wins over the first table's
  // ".html" form.
  for (const auto& c : candidats) {
    for (const TableActifs* t : tables) {
      if (!t) continue;
      if (const Actif* a = chercherActif(*t, c)) return a;
    }
  }
  return nullptr;
}

std::string typeContenu(std::string_view chemin) {
  if (finitPar(chemin, ".html")) return "text/html";
  if (finitPar(chemin, ".js")) return "text/javascript";
  if (finitPar(chemin, ".css")) return "text/css";
  if (finitPar(chemin, ".ico")) return "image/vnd.microsoft.icon";
  if (finitPar(chemin, ".wasm")) return "application/wasm";
  if (finitPar(chemin, ".json")) return "application/json";
  if (finitPar(chemin, ".png")) return "image/png";
  return "application/octet-stream";
}

bool decompresser(const Actif& a, std::string& sortie) {
  // The output is sized to the stated length first; the decoder writes at most that many bytes and
  // reports how many, so a shorter stream fails the final check.
  sortie.assign(a.tailleClaire, '\0');
  std::size_t taille = a.tailleClaire;
  if (a.tailleClaire == 0) {
    // An empty file still has a (tiny) compressed stream; check it decodes.
    char rien[1];
    taille = sizeof rien;
    return BrotliDecoderDecompress(a.taille, a.donnees, &taille,
                                   reinterpret_cast<std::uint8_t*>(rien)) ==
               BROTLI_DECODER_RESULT_SUCCESS &&
           taille == 0;
  }
  BrotliDecoderResult r = BrotliDecoderDecompress(
      a.taille, a.donnees, &taille, reinterpret_cast<std::uint8_t*>(sortie.data()));
  return r == BROTLI_DECODER_RESULT_SUCCESS && taille == a.tailleClaire;
}

ReponseActif repondreActif(std::initializer_list<const TableActifs*> tables,
                           std::string_view adresse) {
  ReponseActif rep;
  const Actif* a = resoudreAdresse(tables, adresse);
  // An unresolved address and undecodable data both give this same 500 answer, replacing any
  // partly written body.
  if (!a || !decompresser(*a, rep.corps)) {
    rep.statut = 500;
    rep.type = "text/plain; charset=utf-8";
    rep.corps = "ressource intégrée illisible";
    return rep;
  }
  std::string_view chemin(a->chemin, a->longueurChemin);
  rep.type = typeContenu(chemin);
  if (finitPar(chemin, ".html")) {
    const TableActifs* premiere = *tables.begin();
    if (premiere && premiere->entetePolitique) rep.politique = premiere->entetePolitique;
  }
  return rep;
}

}  // namespace qv::coquille
