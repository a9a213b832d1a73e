// Writes the country packs of a JSON file (data/pays.json) as a C++ source
// of constant records (src/company/pays_bruts.h), so that the page holds
// them ready-made instead of reading the JSON at every start. The packs are
// read by the page's own rule (src/company/pays_lecture.cpp), France alone
// when the file is not readable as packs.
//   usage: generer-pays <packs.json> <sortie.cpp> <symbole>
// The source defines `std::span<const qv::brut::Pack> qv::data::<symbole>()`;
// it is written only when its content changes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "company/pays_lecture.h"
#include "model/json.h"

namespace {

using qv::PackPays;

// A C++ string literal of exactly these bytes: what is not printable ASCII
// is written in three octal digits, which no following character extends;
// '?' is escaped, so that no "??x" reads as an old trigraph.
std::string litteral(std::string_view v) {
  std::string r = "\"";
  for (unsigned char c : v) {
    if (c == '"' || c == '\\' || c == '?') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      const char chiffres[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                               static_cast<char>('0' + (c & 7))};
      r.append(chiffres, sizeof chiffres);
    }
  }
  return r + "\"sv";
}

// A double literal that reads back as the same value (its sign too): the
// shortest digits that do, as the JSON writer gives them.
std::string nombre(double x) {
  if (std::isnan(x)) return "std::numeric_limits<double>::quiet_NaN()";
  if (std::isinf(x)) return x < 0 ? "-std::numeric_limits<double>::infinity()" : "std::numeric_limits<double>::infinity()";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  std::string r = qv::json::numberToText(x);
  if (r.find_first_of(".e") == std::string::npos) r += ".0";
  return r;
}

struct Ecriture {
  std::ostringstream tables;  // the arrays a pack points to
  std::ostringstream packs;   // the packs' own records

  // `type nom[] = {...}` of these elements, or an empty span when none.
  template <typename T, typename F>
  std::string tableau(const char* type, const std::string& nom, const std::vector<T>& elements, F ecrire) {
    if (elements.empty()) return std::string("std::span<const brut::") + type + ">()";
    tables << "constexpr brut::" << type << " " << nom << "[] = {\n";
    for (const auto& e : elements) tables << "    " << ecrire(e) << ",\n";
    tables << "};\n";
    return nom;
  }

  void pack(const PackPays& p, std::size_t k) {
    const std::string n = std::to_string(k);
    const std::string options = tableau("OptionTva", "options_" + n, p.tva.options, [](const qv::OptionTva& o) {
      return "{" + nombre(o.taux) + ", " + litteral(o.libelle) + "}";
    });
    std::string prix = "nullptr";
    if (p.prix) {
      const qv::PrixPays& x = *p.prix;
      const std::string coefs = tableau("CoefFamille", "coefs_" + n, x.coefMat, [](const auto& c) {
        return "{" + litteral(c.first) + ", " + nombre(c.second) + "}";
      });
      std::string sources = "std::span<const std::string_view>()";
      if (!x.sources.empty()) {
        tables << "constexpr std::string_view sources_" << n << "[] = {\n";
        for (const auto& s : x.sources) tables << "    " << litteral(s) << ",\n";
        tables << "};\n";
        sources = "sources_" + n;
      }
      tables << "constexpr brut::Prix prix_" << n << " = {\n"
             << "    .coefMatDef = " << nombre(x.coefMatDef) << ",\n"
             << "    .coefMat = " << coefs << ",\n"
             << "    .coefMateriel = " << nombre(x.coefMateriel) << ",\n"
             << "    .manoeuvre = " << nombre(x.mo.manoeuvre) << ",\n"
             << "    .qualifie = " << nombre(x.mo.qualifie) << ",\n"
             << "    .chef = " << nombre(x.mo.chef) << ",\n"
             << "    .note = " << litteral(x.note) << ",\n"
             << "    .sources = " << sources << ",\n"
             << "    .date = " << litteral(x.date) << ",\n"
             << "};\n";
      prix = "&prix_" + n;
    }
    std::string fournisseurs = "std::nullopt";
    if (p.fournisseurs) {
      fournisseurs = "std::span<const brut::Fiche>(" +
                     tableau("Fiche", "fiches_" + n, *p.fournisseurs, [](const qv::FicheFournisseur& f) {
                       return "{" + litteral(f.nom) + ", " + litteral(f.categorie) + ", " + litteral(f.adresse) + ", " +
                              litteral(f.telephone) + ", " + litteral(f.email) + ", " + litteral(f.site) + ", " +
                              litteral(f.source) + "}";
                     }) +
                     ")";
    }
    packs << "    {\n"
          << "        .code = " << litteral(p.code) << ",\n"
          << "        .nom = " << litteral(p.nom) << ",\n"
          << "        .drapeau = " << litteral(p.drapeau) << ",\n"
          << "        .deviseCode = " << litteral(p.devise.code) << ",\n"
          << "        .deviseSym = " << litteral(p.devise.sym) << ",\n"
          << "        .deviseDec = " << p.devise.dec << ",\n"
          << "        .deviseNom = " << litteral(p.devise.nom) << ",\n"
          << "        .fx = " << nombre(p.fx) << ",\n"
          << "        .tvaDefaut = " << nombre(p.tva.defaut) << ",\n"
          << "        .tvaOptions = " << options << ",\n"
          << "        .mentionTva0 = " << (p.mentionTva0 ? litteral(*p.mentionTva0) : "std::nullopt") << ",\n"
          << "        .idLabel = " << litteral(p.id.label) << ",\n"
          << "        .idPrefix = " << litteral(p.id.prefix) << ",\n"
          << "        .idTvaLabel = " << litteral(p.id.tvaLabel) << ",\n"
          << "        .prix = " << prix << ",\n"
          << "        .fournisseurs = " << fournisseurs << ",\n"
          << "    },\n";
  }
};

std::string source(const std::vector<PackPays>& packs, std::string_view origine, const std::string& symbole) {
  Ecriture e;
  for (std::size_t k = 0; k < packs.size(); ++k) e.pack(packs[k], k);
  std::ostringstream s;
  s << "// Generated from " << origine << " by tools/generer-pays.cpp — do not edit.\n"
    << "#include <limits>\n\n"
    << "#include \"company/pays_bruts.h\"\n\n"
    << "namespace qv::data {\n\n"
    << "std::span<const brut::Pack> " << symbole << "();\n\n"
    << "namespace {\n\n"
    << "using namespace std::literals;\n\n"
    << e.tables.str() << "\n"
    << "constexpr brut::Pack packs[] = {\n"
    << e.packs.str() << "};\n\n"
    << "}  // namespace\n\n"
    << "std::span<const brut::Pack> " << symbole << "() { return packs; }\n\n"
    << "}  // namespace qv::data\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: generer-pays <packs.json> <sortie.cpp> <symbole>\n");
    return 2;
  }
  const std::string entree = argv[1], sortie = argv[2], symbole = argv[3];
  std::ifstream f(entree, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "generer-pays : %s illisible\n", entree.c_str());
    return 1;
  }
  const std::string texte{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  bool secours = false;
  const std::vector<PackPays> packs = qv::lirePacksPays(texte, &secours);
  if (secours) std::fprintf(stderr, "generer-pays : %s ne contient aucun pack ; la France seule est écrite\n", entree.c_str());
  // The origin as two path components, the same in every build folder.
  const auto barre = entree.rfind('/', entree.rfind('/') - 1);
  const std::string texteSource = source(packs, barre == std::string::npos ? entree : entree.substr(barre + 1), symbole);

  std::ifstream ancien(sortie, std::ios::binary);
  if (ancien && std::string{std::istreambuf_iterator<char>(ancien), std::istreambuf_iterator<char>()} == texteSource) return 0;
  std::ofstream o(sortie, std::ios::binary | std::ios::trunc);
  o << texteSource;
  o.close();
  if (!o) {
    std::fprintf(stderr, "generer-pays : écriture impossible de %s\n", sortie.c_str());
    return 1;
  }
  return 0;
}
