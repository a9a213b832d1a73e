// Build-time packer: compresses the page's files with brotli into a
// constant C++ table with a perfect-hash lookup, and computes the script
// digests and the policy header that the shell sends with HTML answers.
//
// usage: quilvor-packer --dossier <dist> --symbole <name> --sortie <out.cpp>
//                       [--politique <policy-base.json>] <file>...
// Files are named relative to the folder; their table path is "/" + name.
// With --politique, every ".js" file of the list is a script whose digest
// goes into script-src.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/actifs.h"
#include "core/empreintes.h"
#include "core/politique.h"

using namespace qv::coquille;

namespace {

[[noreturn]] void echec(const std::string& m) {
  std::cerr << "quilvor-packer : " << m << "\n";
  std::exit(1);
}

std::string lire(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) echec("fichier de la page introuvable : " + chemin +
                " (assemblez d'abord la page : tools/build.sh page)");
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string compresser(const std::string& clair) {
  std::size_t taille = BrotliEncoderMaxCompressedSize(clair.size());
  if (taille == 0) taille = clair.size() + 1024;
  std::string sortie(taille, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             clair.size(), reinterpret_cast<const std::uint8_t*>(clair.data()),
                             &taille, reinterpret_cast<std::uint8_t*>(sortie.data())))
    echec("compression brotli impossible");
  sortie.resize(taille);
  return sortie;
}

// Bytes as a C++ string literal of three-digit octal escapes (unambiguous,
// and much faster to compile than a list of integers).
void ecrireLitteral(std::ostream& o, const std::string& octets) {
  static const char* chiffres = "01234567";
  o << "\n    \"";
  for (std::size_t i = 0; i < octets.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(octets[i]);
    o << '\\' << chiffres[c >> 6] << chiffres[(c >> 3) & 7] << chiffres[c & 7];
    if (i % 40 == 39 && i + 1 < octets.size()) o << "\"\n    \"";
  }
  o << "\"";
}

std::string litteralTexte(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { o += '\\'; o += static_cast<char>(c); }
    else if (c < 0x20 || c >= 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      o += b;
    } else o += static_cast<char>(c);
  }
  return o + "\"";
}

struct Hachage {
  std::uint64_t cle;
  std::size_t m, r;
  std::vector<std::int16_t> emplacements;
  std::vector<std::uint16_t> deplacements;
};

// Hash and displace: buckets, largest first, each receives the first pair
// (d0, d1) that puts all of its paths on free slots.
Hachage construireHachage(const std::vector<std::string>& chemins) {
  const std::size_t n = chemins.size();
  Hachage h;
  h.m = std::max<std::size_t>(n, 1);
  h.r = std::max<std::size_t>((n + 3) / 4, 1);
  for (std::uint64_t essai = 0; essai < 100000; ++essai) {
    h.cle = 0x51554c564f520000ULL + essai;
    std::vector<std::vector<std::size_t>> seaux(h.r);
    std::vector<Position> pos(n);
    for (std::size_t i = 0; i < n; ++i) {
      pos[i] = positionChemin(chemins[i], h.cle, h.m, h.r);
      seaux[pos[i].seau].push_back(i);
    }
    std::vector<std::size_t> ordre(h.r);
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](std::size_t a, std::size_t b) { return seaux[a].size() > seaux[b].size(); });
    h.emplacements.assign(h.m, -1);
    h.deplacements.assign(2 * h.r, 0);
    bool reussi = true;
    for (std::size_t b : ordre) {
      if (seaux[b].empty()) continue;
      bool place = false;
      for (std::size_t d0 = 0; d0 < h.m && !place; ++d0) {
        for (std::size_t d1 = 0; d1 < h.m && !place; ++d1) {
          std::vector<std::size_t> pris;
          bool libre = true;
          for (std::size_t i : seaux[b]) {
            std::size_t s = emplacement(pos[i], std::uint16_t(d0), std::uint16_t(d1), h.m);
            if (h.emplacements[s] >= 0 || std::find(pris.begin(), pris.end(), s) != pris.end()) {
              libre = false;
              break;
            }
            pris.push_back(s);
          }
          if (!libre) continue;
          for (std::size_t k = 0; k < pris.size(); ++k)
            h.emplacements[pris[k]] = static_cast<std::int16_t>(seaux[b][k]);
          h.deplacements[2 * b] = std::uint16_t(d0);
          h.deplacements[2 * b + 1] = std::uint16_t(d1);
          place = true;
        }
      }
      if (!place) { reussi = false; break; }
    }
    if (reussi) return h;
  }
  echec("aucune table de hachage parfaite trouvée");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dossier, symbole, sortie, fichierPolitique;
  std::vector<std::string> fichiers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto suivant = [&]() -> std::string {
      if (i + 1 >= argc) echec("valeur manquante après " + a);
      return argv[++i];
    };
    if (a == "--dossier") dossier = suivant();
    else if (a == "--symbole") symbole = suivant();
    else if (a == "--sortie") sortie = suivant();
    else if (a == "--politique") fichierPolitique = suivant();
    else fichiers.push_back(a);
  }
  if (dossier.empty() || symbole.empty() || sortie.empty() || fichiers.empty())
    echec("usage : quilvor-packer --dossier <dist> --symbole <nom> --sortie <fichier.cpp> "
          "[--politique <policy-base.json>] <fichier>...");
  if (fichiers.size() > 32000) echec("trop de fichiers");

  std::vector<std::string> chemins, clairs, compresses;
  std::vector<std::string> empreintes;
  for (const auto& f : fichiers) {
    chemins.push_back("/" + f);
    clairs.push_back(lire(dossier + "/" + f));
    compresses.push_back(compresser(clairs.back()));
    if (!fichierPolitique.empty() && f.size() > 3 && f.substr(f.size() - 3) == ".js")
      empreintes.push_back(empreinteScript(clairs.back()));
  }
  std::sort(empreintes.begin(), empreintes.end());
  std::string entete;
  if (!fichierPolitique.empty()) {
    std::string erreur;
    auto p = lirePolitique(lire(fichierPolitique), &erreur);
    if (!p) echec(fichierPolitique + " : " + erreur);
    entete = entetePolitique(*p, empreintes);
  }
  Hachage h = construireHachage(chemins);

  std::ostringstream o;
  o << "// Generated by quilvor-packer from " << dossier << " — do not edit.\n"
    << "#include \"core/actifs.h\"\n\nnamespace qv::coquille {\n\nnamespace {\n";
  for (std::size_t i = 0; i < fichiers.size(); ++i) {
    o << "const char d" << i << "[] =";
    ecrireLitteral(o, compresses[i]);
    o << ";\n";
  }
  o << "const Actif entrees[] = {\n";
  for (std::size_t i = 0; i < fichiers.size(); ++i)
    o << "    {" << litteralTexte(chemins[i]) << ", " << chemins[i].size()
      << ", reinterpret_cast<const unsigned char*>(d" << i << "), " << compresses[i].size()
      << ", " << clairs[i].size() << "},\n";
  o << "};\nconst std::int16_t emplacements[] = {";
  for (auto e : h.emplacements) o << e << ", ";
  o << "};\nconst std::uint16_t deplacements[] = {";
  for (auto d : h.deplacements) o << d << ", ";
  o << "};\nconst char* const empreintes[] = {";
  for (const auto& e : empreintes) o << litteralTexte(e) << ", ";
  o << "nullptr};\n}  // namespace\n\n"
    << "extern const TableActifs " << symbole << ";\n"
    << "const TableActifs " << symbole << " = {entrees, " << fichiers.size()
    << ", emplacements, " << h.m << ", deplacements, " << h.r << ", 0x" << std::hex << h.cle
    << std::dec << "ULL, " << (entete.empty() ? "nullptr" : litteralTexte(entete))
    << ", empreintes, " << empreintes.size() << "};\n\n}  // namespace qv::coquille\n";

  std::string texte = o.str();
  {
    std::ifstream ancien(sortie, std::ios::binary);
    if (ancien && std::string(std::istreambuf_iterator<char>(ancien), {}) == texte) return 0;
  }
  std::ofstream f(sortie, std::ios::binary | std::ios::trunc);
  if (!f || !(f << texte)) echec("écriture impossible : " + sortie);
  std::size_t total = 0, totalClair = 0;
  for (std::size_t i = 0; i < fichiers.size(); ++i) {
    total += compresses[i].size();
    totalClair += clairs[i].size();
  }
  std::cout << "quilvor-packer : " << fichiers.size() << " fichiers, " << totalClair
            << " octets, " << total << " octets compressés\n";
  return 0;
}
