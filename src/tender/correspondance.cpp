#include "tender/correspondance.h"

#include <algorithm>
#include <unordered_set>

#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/texte.h"

namespace qv {

namespace {

const std::unordered_set<std::string_view>& motsVides() {
  static const std::unordered_set<std::string_view> mots = {
      "de",      "du",        "des",         "la",         "le",   "les",    "l",     "d",     "un",
      "une",     "et",        "en",          "a",          "au",   "aux",    "pour",  "par",   "sur",
      "sous",    "avec",      "sans",        "y",          "compris", "ou",  "type",  "toutes", "tous",
      "tout",    "toute",     "sujetion",    "sujetions",  "fourniture", "fournitures", "pose", "mise",
      "oeuvre",  "y.c",       "yc",          "ce",         "cette", "selon", "suivant", "plan", "plans",
      "etc"};
  return mots;
}

struct Synonyme {
  std::string_view norme;
  std::array<std::string_view, 8> formes;
};
constexpr Synonyme SYNONYMES[] = {
    {"u", {"u", "un", "unite", "pce", "piece", "nb", "nbre", "no"}},
    {"ft", {"ens", "ensemble", "ft", "forfait", "f", "fft"}},
    {"m2", {"m2", "mc", "metrecarre"}},
    {"m3", {"m3", "mcube"}},
    {"ml", {"ml", "m", "mlin", "metrelineaire"}},
    {"t", {"t", "tonne", "to"}},
};

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool chiffre(char c) { return c >= '0' && c <= '9'; }
bool motJs(char c) { return alnum(c) || (c >= 'A' && c <= 'Z') || c == '_'; }

bool contient(std::string_view t, std::string_view motif) { return t.find(motif) != std::string_view::npos; }

// "ite" as a whole word (word characters as JavaScript's \b sees them).
bool motEntier(std::string_view t, std::string_view mot) {
  for (std::size_t p = t.find(mot); p != std::string_view::npos; p = t.find(mot, p + 1)) {
    const bool avant = p == 0 || !motJs(t[p - 1]);
    const bool apres = p + mot.size() >= t.size() || !motJs(t[p + mot.size()]);
    if (avant && apres) return true;
  }
  return false;
}

// "a", then later "b".
bool puis(std::string_view t, std::string_view a, std::string_view b) {
  const std::size_t p = t.find(a);
  return p != std::string_view::npos && t.find(b, p + a.size()) != std::string_view::npos;
}

bool finDeLigne(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// "gros" and "oeuvre" with at most one character (not a line end) between.
bool grosOeuvre(std::string_view t) {
  for (std::size_t p = t.find("gros"); p != std::string_view::npos; p = t.find("gros", p + 1)) {
    std::size_t i = p + 4;
    if (t.substr(i, 6) == "oeuvre") return true;
    if (i >= t.size()) continue;
    const char32_t c = texte::lireUtf8(t, i);
    if (!finDeLigne(c) && t.substr(i, 6) == "oeuvre") return true;
  }
  return false;
}

bool unParmi(std::string_view t, std::initializer_list<std::string_view> mots) {
  for (std::string_view m : mots) {
    if (contient(t, m)) return true;
  }
  return false;
}

bool blancJs(std::string_view t, std::size_t& i) {
  if (i >= t.size()) return false;
  std::size_t j = i;
  const char32_t c = texte::lireUtf8(t, j);
  if (!estBlancJs(c)) return false;
  i = j;
  return true;
}

// The number that begins a title: optional spaces, one or two digits,
// optional spaces, then ".", "-" or ")".
int numeroEnTete(std::string_view t) {
  std::size_t i = 0;
  while (blancJs(t, i)) {
  }
  const std::size_t debut = i;
  while (i < t.size() && i - debut < 2 && chiffre(t[i])) ++i;
  if (i == debut) return 0;
  const int n = std::stoi(std::string(t.substr(debut, i - debut)));
  while (blancJs(t, i)) {
  }
  if (i < t.size() && (t[i] == '.' || t[i] == '-' || t[i] == ')')) return n;
  return 0;
}

double arrondi2(double v) { return arrondirA(v, 2); }

}  // namespace

std::string _normTxt(std::string_view t) {
  const std::u32string d = texte::nfd(texte::versUtf32(texte::minuscules(t)));
  std::string sortie;
  sortie.reserve(t.size());
  for (char32_t c : d) {
    if (c >= 0x300 && c <= 0x36F) continue;
    if (c == U'œ') {
      sortie += "oe";
      continue;
    }
    texte::ecrireUtf8(sortie, c);
  }
  return sortie;
}


std::vector<std::string> _motsCles(std::string_view t) {
  const std::string n = _normTxt(t);
  std::vector<std::string> mots;
  std::unordered_set<std::string> vus;
  std::size_t i = 0;
  while (i < n.size()) {
    while (i < n.size() && !alnum(n[i])) ++i;
    const std::size_t debut = i;
    while (i < n.size() && alnum(n[i])) ++i;
    if (i == debut) break;
    std::string mot = n.substr(debut, i - debut);
    if (motsVides().count(mot)) continue;
    if (mot.size() == 1 && !chiffre(mot[0])) continue;
    if (mot.size() > 3 && (mot.back() == 's' || mot.back() == 'x')) mot.pop_back();
    if (vus.insert(mot).second) mots.push_back(std::move(mot));
  }
  return mots;
}

std::string _uniteNorm(std::string_view unite) {
  const std::string n = _normTxt(unite);
  std::string u;
  for (std::size_t i = 0; i < n.size();) {
    const char32_t c = texte::lireUtf8(n, i);
    if (c == U'²') u += '2';
    else if (c == U'³') u += '3';
    else if (c < 0x80 && alnum(static_cast<char>(c))) u += static_cast<char>(c);
  }
  for (const Synonyme& s : SYNONYMES) {
    for (std::string_view f : s.formes) {
      if (!f.empty() && f == u) return std::string(s.norme);
    }
  }
  return u;
}

double _similarite(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return 0;
  std::unordered_set<std::string_view> dansB(b.begin(), b.end());
  std::unordered_set<std::string_view> prefixesB;
  for (const std::string& m : b) {
    if (m.size() >= 5) prefixesB.insert(std::string_view(m).substr(0, 5));
  }
  double commun = 0;
  for (const std::string& m : a) {
    if (dansB.count(m)) commun += 1;
    else if (m.size() >= 5 && prefixesB.count(std::string_view(m).substr(0, 5))) commun += 0.7;
  }
  return 2 * commun / static_cast<double>(a.size() + b.size());
}

int familleLot(std::string_view titre) {
  const std::string t = _normTxt(titre);
  if (unParmi(t, {"installation", "amenee", "repli", "base vie", "preparation"})) return 1;
  if (unParmi(t, {"demolition", "depose", "curage"})) return 2;
  if (unParmi(t, {"terrassement", "fouille", "deblai", "remblai"})) return 3;
  if (unParmi(t, {"fondation", "semelle", "longrine", "pieu", "micropieu"})) return 4;
  if (unParmi(t, {"charpente", "couverture", "toiture", "zinguerie"})) return 17;
  if (unParmi(t, {"etancheite"})) return 13;
  if (unParmi(t, {"isolation", "doublage"}) || motEntier(t, "ite")) return 14;
  if (unParmi(t, {"vrd", "voirie", "assainissement", "reseaux exterieurs", "espaces verts", "cloture"})) return 12;
  if (puis(t, "ouverture", "porteur") || contient(t, "reprise en sous")) return 15;
  if (unParmi(t, {"tremie"})) return 16;
  if (grosOeuvre(t) || unParmi(t, {"superstructure", "structure", "beton arme", "elevation", "plancher", "dalle"})) {
    return 5;
  }
  if (unParmi(t, {"maconnerie", "cloison", "platrerie", "placo"})) return 6;
  if (unParmi(t, {"peinture", "ravalement", "facade"})) return 7;
  if (unParmi(t, {"revetement", "carrelage", "faience", "parquet", "sols", "chape"})) return 8;
  if (unParmi(t, {"electricite", "courant", "eclairage"})) return 9;
  if (unParmi(t, {"plomberie", "sanitaire", "chauffage", "cvc", "ventilation"})) return 10;
  if (unParmi(t, {"menuiserie", "serrurerie", "metallerie", "fenetre", "porte", "vitrerie"})) return 11;
  return numeroEnTete(t);
}

namespace {

int numeroDe(std::unordered_map<std::string, int>& dico, const std::string& cle) {
  auto [it, neuf] = dico.try_emplace(cle, static_cast<int>(dico.size()));
  return it->second;
}

int chercher(const std::unordered_map<std::string, int>& dico, const std::string& cle) {
  auto it = dico.find(cle);
  return it == dico.end() ? -1 : it->second;
}

bool dans(const std::vector<int>& trie, int v) { return v >= 0 && std::binary_search(trie.begin(), trie.end(), v); }

// A line's keywords as the index numbers them (-1: a word no article has).
struct MotsLigne {
  std::vector<int> mots;
  std::vector<int> prefixes;  // -1 for words shorter than five characters
};

// The same value as _similarite on the words themselves.
double similariteIndexee(const MotsLigne& a, const ArticleIndexe& b) {
  if (a.mots.empty() || b.nbMots == 0) return 0;
  double commun = 0;
  for (std::size_t i = 0; i < a.mots.size(); ++i) {
    if (dans(b.mots, a.mots[i])) commun += 1;
    else if (dans(b.prefixes, a.prefixes[i])) commun += 0.7;
  }
  return 2 * commun / static_cast<double>(a.mots.size() + b.nbMots);
}

}  // namespace

IndexCatalogue indexerCatalogue(const json::Value& catalogue) {
  IndexCatalogue index;
  if (!catalogue.isArray()) return index;
  index.articles.reserve(catalogue.size());
  for (const json::Value& a : catalogue.items()) {
    if (!a.isObject()) continue;
    ArticleIndexe x{&a, {}, {}, 0, _uniteNorm(champTexte(a["unite"])), familleLot(champTexte(a["lot"]))};
    const std::vector<std::string> mots = _motsCles(champTexte(a["titre"]));
    x.nbMots = mots.size();
    for (const std::string& m : mots) {
      x.mots.push_back(numeroDe(index.dictionnaire, m));
      if (m.size() >= 5) x.prefixes.push_back(numeroDe(index.dictionnairePrefixes, m.substr(0, 5)));
    }
    std::sort(x.mots.begin(), x.mots.end());
    std::sort(x.prefixes.begin(), x.prefixes.end());
    index.articles.push_back(std::move(x));
  }
  return index;
}

std::vector<CandidatSousDetail> candidatsSousDetail(const IndexCatalogue& index, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot) {
  MotsLigne mots;
  for (const std::string& m : _motsCles(designation)) {
    mots.mots.push_back(chercher(index.dictionnaire, m));
    mots.prefixes.push_back(m.size() >= 5 ? chercher(index.dictionnairePrefixes, m.substr(0, 5)) : -1);
  }
  const std::string u = _uniteNorm(unite);
  const int famille = familleLot(titreLot);
  std::vector<CandidatSousDetail> tous;
  tous.reserve(index.articles.size());
  for (const ArticleIndexe& a : index.articles) {
    double score = similariteIndexee(mots, a);
    if (!u.empty() && !a.unite.empty()) score += u == a.unite ? BONUS_MEME_UNITE : -MALUS_AUTRE_UNITE;
    if (famille != 0 && famille == a.famille) score += BONUS_MEME_FAMILLE;
    score = std::clamp(score, 0.0, 1.0);
    tous.push_back({a.entree, score, u.empty() || a.unite.empty() || u == a.unite});
  }
  const std::size_t n = std::min(NB_CANDIDATS, tous.size());
  // Stable: equal scores keep the catalogue order.
  std::stable_sort(tous.begin(), tous.end(),
                   [](const CandidatSousDetail& x, const CandidatSousDetail& y) { return x.score > y.score; });
  tous.resize(n);
  return tous;
}

std::vector<CandidatSousDetail> candidatsSousDetail(const json::Value& catalogue, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot) {
  return candidatsSousDetail(indexerCatalogue(catalogue), designation, unite, titreLot);
}

void appliquerSousDetail(json::Value& ligne, const json::Value* article, std::string_view mode, double score) {
  json::Value dce = json::Value::object();
  if (!article) {
    ligne.set("sousDetail", nullptr);
    ligne.set("pu", "");
    dce.set("mode", "aucun");
    dce.set("score", 0);
    dce.set("titre", "");
    ligne.set("dce", std::move(dce));
    return;
  }
  json::Value sd = cloneSousDetailFromCatalog(*article);
  ligne.set("pu", prixLigneSousDetail(sd));
  ligne.set("sousDetail", std::move(sd));
  dce.set("mode", std::string(mode));
  dce.set("score", arrondi2(score));
  dce.set("titre", champTexte((*article)["titre"]));
  ligne.set("dce", std::move(dce));
}

bool ligneAEstimer(const json::Value& ligne) {
  if (!ligne.isObject()) return false;
  const json::Value& dce = ligne["dce"];
  if (dce.isObject() && dce["mode"].isString() && dce["mode"].str() == "manuel") return false;
  if (!champTexte(ligne["refDCE"]).empty()) return true;
  if (!ligne.has("iaMetre")) return false;
  if (dce.isObject()) return true;
  const bool sansSousDetail = ligne["sousDetail"].isNull() || !ligne["sousDetail"].truthy();
  return sansSousDetail && num(ligne["pu"]) == 0;
}

ComptesAssociation associerSousDetailsDCE(State& s) {
  ComptesAssociation c;
  if (!s.sections.isArray()) return c;
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  for (json::Value& lot : s.sections.items()) {
    if (!lot.isObject()) continue;
    json::Value* lignes = lot.find("lignes");
    if (!lignes || !lignes->isArray()) continue;
    const std::string titreLot = champTexte(lot["titre"]);
    for (json::Value& l : lignes->items()) {
      if (!ligneAEstimer(l)) continue;
      const std::vector<CandidatSousDetail> cands =
          candidatsSousDetail(index, champTexte(l["designation"]), champTexte(l["unite"]), titreLot);
      if (!cands.empty() && cands[0].memeUnite && cands[0].score >= SEUIL_AUTO) {
        appliquerSousDetail(l, cands[0].entree, "auto", cands[0].score);
        ++c.autoAssocies;
        continue;
      }
      const CandidatSousDetail* analogue = nullptr;
      for (const CandidatSousDetail& k : cands) {
        if (k.memeUnite) {
          analogue = &k;
          break;
        }
      }
      if (analogue && analogue->score >= SEUIL_ANALOGIE) {
        appliquerSousDetail(l, analogue->entree, "analogie", analogue->score);
        ++c.analogie;
      } else {
        appliquerSousDetail(l, nullptr, "aucun", 0);
        ++c.aucun;
      }
    }
  }
  return c;
}

}  // namespace qv
