/*
 * Matches quote lines to catalogue articles by shared title words, unit and lot family, and writes
 * the chosen article's sub-detail, price and dce record onto each line. Titles and units are first
 * normalised (_normTxt, _motsCles, _uniteNorm), then the catalogue becomes an IndexCatalogue of
 * word, prefix and unit numbers, against which candidatsSousDetail scores every article for one
 * line. associerSousDetailsDCE does the whole job in one call. The PasseAssociation functions
 * split it into steps — indexing, listing the lines to price, scoring them n at a time, then
 * writing — and the write is refused when any listed line has moved or changed identifier.
 */
#include "tender/correspondance.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/texte.h"

namespace qv {

namespace {

// Stop words are compared after normalisation and splitting, and before the trailing s is
// stripped, so plural forms such as sujetions need their own entry.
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
// Each list maps onto the first field; lists shorter than eight are padded with empty views.
constexpr Synonyme SYNONYMES[] = {
    {"u", {"u", "un", "unite", "pce", "piece", "nb", "nbre", "no"}},
    {"ft", {"ens", "ensemble", "ft", "forfait", "f", "fft"}},
    {"m2", {"m2", "mc", "metrecarre"}},
    {"m3", {"m3", "mcube"}},
    {"ml", {"ml", "m", "mlin", "metrelineaire"}},
    {"t", {"t", "tonne", "to"}},
};

// Only lower-case ASCII letters and digits count, since _normTxt has already lower-cased the text;
// every other byte, each byte of a non-ASCII character included, separates words.
bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool chiffre(char c) { return c >= '0' && c <= '9'; }
bool motJs(char c) { return alnum(c) || (c >= 'A' && c <= 'Z') || c == '_'; }

bool contient(std::string_view t, std::string_view motif) { return t.find(motif) != std::string_view::npos; }

// "ite" as a whole word (word characters as JavaScript's \b sees them).
bool motEntier(std::string_view t, std::string_view mot) {
  // Every occurrence is tried, so "suite ite" matches at its second "ite", while "suite" alone
  // does not.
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
    // The first test accepts "grosoeuvre"; otherwise one UTF-8 character is read and skipped, so
    // "gros oeuvre" and "gros-oeuvre" match but two spaces or a line break between do not.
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

// Moves i past one JavaScript white-space character and returns true; at the end of t or on any
// other character, i is left unchanged.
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

// Lower-cases, decomposes to NFD and drops the combining marks U+0300–U+036F, so "Élévation"
// becomes "elevation"; œ has no decomposition and is written "oe". Other characters are written
// back as UTF-8 unchanged.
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


// Example: "Fourniture et pose de cloisons" gives {"cloison"}: the first four words are stop
// words, and "cloisons" is longer than three letters, so it loses its s. Single letters are
// dropped but single digits are kept, and a repeated word keeps only its first position, so each
// word counts once in a score.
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
  // Keeps only ASCII letters, digits and the superscripts ² and ³ (as 2 and 3): "M²" gives "m2",
  // "m.l." gives "ml", and "Ens." gives "ens", which the table maps to "ft". A form found in no
  // list is returned as reduced, and an empty result means no unit.
  for (std::size_t i = 0; i < n.size();) {
    const char32_t c = texte::lireUtf8(n, i);
    if (c == U'²') u += '2';
    else if (c == U'³') u += '3';
    else if (c < 0x80 && alnum(static_cast<char>(c))) u += static_cast<char>(c);
  }
  for (const Synonyme& s : SYNONYMES) {
    for (std::string_view f : s.formes) {
      // The emptiness test keeps an empty unit from matching the padding of the shorter lists.
      if (!f.empty() && f == u) return std::string(s.norme);
    }
  }
  return u;
}

// Score 2 × common / (|a| + |b|): a word of a counts 1 when b has it, else 0.7 when some word of b
// of five or more characters shares its first five. Example: a {cloison, placo} and b
// {cloisonnement} give 0.7 through "clois", so 2 × 0.7 / 3 ≈ 0.47.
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

// Tests run in this order and the first match wins, so a title naming two trades takes the earlier
// family: "Démolition gros œuvre" gives 2, not 5. Matching looks for substrings of the normalised
// title, except "ite", which must be a whole word.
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
  // A title without any keyword but numbered like "3 - Divers" gives 3; 0 means no family, and
  // candidatsSousDetail then gives no family bonus.
  return numeroEnTete(t);
}

namespace {

int numeroDe(std::unordered_map<std::string, int>& dico, const std::string& cle) {
  // try_emplace leaves an existing key unchanged, so keys are numbered 0, 1, 2… in the order they
  // first appear.
  auto [it, neuf] = dico.try_emplace(cle, static_cast<int>(dico.size()));
  return it->second;
}

int chercher(const std::unordered_map<std::string, int>& dico, const std::string& cle) {
  auto it = dico.find(cle);
  return it == dico.end() ? -1 : it->second;
}

void ajouterA(std::vector<std::vector<int>>& listes, int numero, int article) {
  // Lists are indexed by word number and grown on demand, because numbers are handed out as words
  // first appear.
  if (static_cast<std::size_t>(numero) >= listes.size()) listes.resize(numero + 1);
  std::vector<int>& l = listes[numero];
  // Articles are indexed in order: a repeat is at the end.
  if (l.empty() || l.back() != article) l.push_back(article);
}

// Stands for an entry or a line without a unit; no unit bonus or malus applies to it.
constexpr int UNITE_ABSENTE = -1;
// A unit that no article of the catalogue has.
constexpr int UNITE_INCONNUE = -2;

}  // namespace

IndexCatalogue indexerCatalogue(const json::Value& catalogue) {
  IndexCatalogue index;
  indexerCatalogue(index, catalogue, SIZE_MAX);
  return index;
}

bool indexerCatalogue(IndexCatalogue& index, const json::Value& catalogue, std::size_t n) {
  if (!catalogue.isArray()) return true;
  const auto& articles = catalogue.items();
  // Reads at most n more elements (0 counts as 1) from where articlesLus stopped, so repeated
  // calls index a large catalogue in slices. Non-object elements are skipped but still counted, so
  // entry numbers differ from catalogue positions, and entrees holds pointers into the catalogue,
  // which must stay in place while the index is used.
  const std::size_t fin = index.articlesLus + std::min(std::max<std::size_t>(n, 1),
                                                       articles.size() - std::min(articles.size(), index.articlesLus));
  for (; index.articlesLus < fin; ++index.articlesLus) {
    const json::Value& a = articles[index.articlesLus];
    if (!a.isObject()) continue;
    const int k = static_cast<int>(index.entrees.size());
    index.entrees.push_back(&a);
    const std::string u = _uniteNorm(champTexte(a["unite"]));
    // An empty unit gets UNITE_ABSENTE instead of a number, so it neither matches nor mismatches
    // any line's unit.
    index.unites.push_back(u.empty() ? UNITE_ABSENTE : numeroDe(index.dictionnaireUnites, u));
    index.familles.push_back(familleLot(champTexte(a["lot"])));
    const std::vector<std::string> mots = _motsCles(champTexte(a["titre"]));
    index.nbMots.push_back(static_cast<int>(mots.size()));
    for (const std::string& m : mots) {
      ajouterA(index.articlesDuMot, numeroDe(index.dictionnaire, m), k);
      // Prefixes are indexed only for words of five characters or more, as _similarite uses them.
      if (m.size() >= 5) ajouterA(index.articlesDuPrefixe, numeroDe(index.dictionnairePrefixes, m.substr(0, 5)), k);
    }
  }
  return index.articlesLus >= articles.size();
}

std::vector<CandidatSousDetail> candidatsSousDetail(const IndexCatalogue& index, std::string_view designation,
                                                    std::string_view unite, int famille) {
  const std::size_t n = index.entrees.size();
  // Words in common, added in the line's word order as _similarite adds
  // them (so that the sums are the same to the last bit): 1 for the same
  // word, else 0.7 for the same 5 leading characters.
  std::vector<double> commun(n, 0.0);
  // vu[a] records the 1-based number of the line word that last fully matched article a, so a
  // prefix match on that same word adds nothing more.
  std::vector<int> vu(n, 0);
  const std::vector<std::string> mots = _motsCles(designation);
  for (std::size_t i = 0; i < mots.size(); ++i) {
    const int tour = static_cast<int>(i) + 1;
    const int mot = chercher(index.dictionnaire, mots[i]);
    if (mot >= 0) {
      for (int a : index.articlesDuMot[mot]) {
        commun[a] += 1;
        vu[a] = tour;
      }
    }
    if (mots[i].size() < 5) continue;
    const int prefixe = chercher(index.dictionnairePrefixes, mots[i].substr(0, 5));
    if (prefixe < 0) continue;
    for (int a : index.articlesDuPrefixe[prefixe]) {
      if (vu[a] != tour) commun[a] += 0.7;
    }
  }
  const std::string uNorm = _uniteNorm(unite);
  // A line unit that no article has becomes UNITE_INCONNUE; it equals no article's unit, so every
  // article that has a unit draws the malus.
  const int u = uNorm.empty() ? UNITE_ABSENTE : [&] {
    const int x = chercher(index.dictionnaireUnites, uNorm);
    return x < 0 ? UNITE_INCONNUE : x;
  }();
  const double tailleLigne = static_cast<double>(mots.size());

  // The six best in one pass: a newcomer goes after every kept article of
  // an equal or higher score, as a stable sort would place it.
  std::vector<CandidatSousDetail> meilleurs;
  meilleurs.reserve(NB_CANDIDATS + 1);
  for (std::size_t a = 0; a < n; ++a) {
    // Example: a line of 2 words and an article of 3 with commun 1.7 score 2 × 1.7 / 5 = 0.68
    // before the unit and family adjustments.
    double score = commun[a] == 0 ? 0.0 : 2 * commun[a] / (tailleLigne + index.nbMots[a]);
    const int ua = index.unites[a];
    if (u != UNITE_ABSENTE && ua != UNITE_ABSENTE) score += u == ua ? BONUS_MEME_UNITE : -MALUS_AUTRE_UNITE;
    if (famille != 0 && famille == index.familles[a]) score += BONUS_MEME_FAMILLE;
    score = std::clamp(score, 0.0, 1.0);
    // When the list is full, an article scoring no more than the last kept one is skipped, so
    // among equal scores the earlier catalogue entry stays.
    if (meilleurs.size() == NB_CANDIDATS && score <= meilleurs.back().score) continue;
    auto place = std::find_if(meilleurs.begin(), meilleurs.end(),
                              [score](const CandidatSousDetail& c) { return c.score < score; });
    // memeUnite is true when either side has no unit or both are equal, so a missing unit never
    // blocks a choice.
    meilleurs.insert(place, {index.entrees[a], score, u == UNITE_ABSENTE || ua == UNITE_ABSENTE || u == ua});
    if (meilleurs.size() > NB_CANDIDATS) meilleurs.pop_back();
  }
  return meilleurs;
}

std::vector<CandidatSousDetail> candidatsSousDetail(const IndexCatalogue& index, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot) {
  return candidatsSousDetail(index, designation, unite, familleLot(titreLot));
}

std::vector<CandidatSousDetail> candidatsSousDetail(const json::Value& catalogue, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot) {
  return candidatsSousDetail(indexerCatalogue(catalogue), designation, unite, titreLot);
}

// Without an article, the result clears the line: null sub-detail, empty price, mode "aucun" and
// score 0. With one, the sub-detail is built by cloneSousDetailFromCatalog, the price is computed
// from it, and the score is stored rounded to two decimals.
SousDetailApplique sousDetailApplique(const json::Value* article, std::string_view mode, double score) {
  SousDetailApplique a;
  a.article = article;
  a.dce = json::Value::object();
  if (!article) {
    a.sousDetail = nullptr;
    a.pu = "";
    a.dce.set("mode", "aucun");
    a.dce.set("score", 0);
    a.dce.set("titre", "");
    return a;
  }
  a.sousDetail = cloneSousDetailFromCatalog(*article);
  a.pu = prixLigneSousDetail(a.sousDetail);
  a.dce.set("mode", std::string(mode));
  a.dce.set("score", arrondi2(score));
  a.dce.set("titre", champTexte((*article)["titre"]));
  return a;
}

namespace {

// Each member that `a` writes on a line, handed to `ecrire` (its name, its
// value) in the order the line gets them: a member the line does not have
// yet comes after the others, in this order.
template <class Ecrire>
void membresSousDetail(SousDetailApplique& a, Ecrire&& ecrire) {
  if (!a.article) {
    ecrire("sousDetail", a.sousDetail);
    ecrire("pu", a.pu);
  } else {
    ecrire("pu", a.pu);
    ecrire("sousDetail", a.sousDetail);
  }
  ecrire("dce", a.dce);
}

}  // namespace

void poserSousDetail(json::Value& ligne, SousDetailApplique&& a) {
  membresSousDetail(a, [&ligne](std::string_view nom, json::Value& v) { ligne.set(nom, std::move(v)); });
}

void appliquerSousDetail(json::Value& ligne, const json::Value* article, std::string_view mode, double score) {
  poserSousDetail(ligne, sousDetailApplique(article, mode, score));
}

bool ligneAEstimer(const json::Value& ligne) {
  if (!ligne.isObject()) return false;
  const json::Value& dce = ligne["dce"];
  // A dce mode of "manuel" excludes the line whatever else it holds; a non-empty refDCE includes
  // it. Beyond that, only lines with an iaMetre member qualify: those with a dce record, or those
  // with no truthy sub-detail and a price reading 0.
  if (dce.isObject() && dce["mode"].isString() && dce["mode"].str() == "manuel") return false;
  if (!champTexte(ligne["refDCE"]).empty()) return true;
  if (!ligne.has("iaMetre")) return false;
  if (dce.isObject()) return true;
  const bool sansSousDetail = ligne["sousDetail"].isNull() || !ligne["sousDetail"].truthy();
  return sansSousDetail && num(ligne["pu"]) == 0;
}

ChoixAssociation choixAssociation(const std::vector<CandidatSousDetail>& cands) {
  // The top candidate becomes "auto" only when its unit agrees and it reaches SEUIL_AUTO.
  // Otherwise only the best candidate whose unit agrees is examined, giving "analogie" if it
  // reaches SEUIL_ANALOGIE; lower candidates are never tried.
  if (!cands.empty() && cands[0].memeUnite && cands[0].score >= SEUIL_AUTO) {
    return {cands[0].entree, "auto", cands[0].score};
  }
  for (const CandidatSousDetail& k : cands) {
    if (!k.memeUnite) continue;
    if (k.score >= SEUIL_ANALOGIE) return {k.entree, "analogie", k.score};
    break;
  }
  return {};
}

namespace {

void compter(ComptesAssociation& c, const ChoixAssociation& choix) {
  if (!choix.article) ++c.aucun;
  else if (std::string_view(choix.mode) == "auto") ++c.autoAssocies;
  else ++c.analogie;
}

}  // namespace

ComptesAssociation associerSousDetailsDCE(State& s) {
  ComptesAssociation c;
  if (!s.sections.isArray()) return c;
  // The index is built once for the call and points into s.catalog, which the loop below does not
  // modify.
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  for (json::Value& lot : s.sections.items()) {
    if (!lot.isObject()) continue;
    json::Value* lignes = lot.find("lignes");
    if (!lignes || !lignes->isArray()) continue;
    // The family comes from the lot's title, so every line of a lot gets the same family bonus.
    const int famille = familleLot(champTexte(lot["titre"]));
    for (json::Value& l : lignes->items()) {
      if (!ligneAEstimer(l)) continue;
      const ChoixAssociation choix = choixAssociation(
          candidatsSousDetail(index, champTexte(l["designation"]), champTexte(l["unite"]), famille));
      appliquerSousDetail(l, choix.article, choix.mode, choix.score);
      compter(c, choix);
    }
  }
  return c;
}

bool preparerAssociation(PasseAssociation& p, const State& s, std::size_t n) {
  // Each call handles one slice of at most n items (0 counts as 1). Catalogue articles come first,
  // and the call that finishes indexing still returns false. Then come lots, recording each line
  // to price with its position, identifier and family. It returns true once every lot is listed,
  // and at once on every later call.
  if (p.listee) return true;
  if (!p.indexee) {
    p.indexee = indexerCatalogue(p.index, s.catalog, n);
    return false;
  }
  const std::size_t nLots = s.sections.isArray() ? s.sections.size() : 0;
  const std::size_t fin = p.lotsListes + std::min(std::max<std::size_t>(n, 1), nLots - std::min(nLots, p.lotsListes));
  for (; p.lotsListes < fin; ++p.lotsListes) {
    const std::size_t i = p.lotsListes;
    const json::Value& lot = s.sections[i];
    if (!lot.isObject()) continue;
    const json::Value* lignes = lot.find("lignes");
    if (!lignes || !lignes->isArray()) continue;
    const int famille = familleLot(champTexte(lot["titre"]));
    const auto& ls = lignes->items();
    for (std::size_t j = 0; j < ls.size(); ++j) {
      if (!ligneAEstimer(ls[j])) continue;
      p.lignes.push_back({i, j});
      p.ids.push_back(champTexte(ls[j]["id"]));
      p.familles.push_back(famille);
    }
  }
  if (p.lotsListes < nLots) return false;
  p.resultats.reserve(p.lignes.size());
  p.candidats.reserve(p.lignes.size());
  p.listee = true;
  return true;
}

PasseAssociation commencerAssociation(const State& s) {
  PasseAssociation p;
  // The pass owns a copy of the catalogue, so its index's pointers stay valid whatever later
  // happens to s.catalog.
  p.catalogue = std::make_unique<json::Value>(s.catalog);
  p.index = indexerCatalogue(*p.catalogue);
  p.indexee = true;
  preparerAssociation(p, s, SIZE_MAX);
  return p;
}

PasseAssociation commencerAssociationSurPlace(const State& s, bool preparer) {
  // This pass indexes s.catalog itself, so the state's catalogue must stay in place while the pass
  // lives; with preparer false, the caller drives preparerAssociation.
  PasseAssociation p;
  if (preparer) {
    while (!preparerAssociation(p, s, SIZE_MAX)) {
    }
  }
  return p;
}

bool associationFinie(const PasseAssociation& p) { return p.listee && p.resultats.size() >= p.lignes.size(); }

namespace {

const json::Value* ligneA(const State& s, const PositionLigne& pos) {
  // Gives null when the position no longer exists, so a pass tolerates lots or lines removed in
  // the meantime.
  if (!s.sections.isArray() || pos.lot >= s.sections.size()) return nullptr;
  const json::Value* lignes = s.sections[pos.lot].find("lignes");
  if (!lignes || !lignes->isArray() || pos.ligne >= lignes->size()) return nullptr;
  return &(*lignes)[pos.ligne];
}

}  // namespace

bool avancerAssociation(PasseAssociation& p, const State& s, std::size_t n) {
  if (!p.listee) return false;
  // Scores at most n more lines (0 counts as 1). A line that is gone gets the empty choice,
  // counted in aucun, and lignesEnPlace makes the write refuse the pass if it is still gone then.
  const std::size_t fin = p.resultats.size() + std::min(std::max<std::size_t>(n, 1), p.lignes.size() - p.resultats.size());
  while (p.resultats.size() < fin) {
    const std::size_t k = p.resultats.size();
    const json::Value* l = ligneA(s, p.lignes[k]);
    ChoixAssociation choix;
    std::vector<CandidatSousDetail> candidats;
    if (l) {
      candidats = candidatsSousDetail(p.index, champTexte((*l)["designation"]), champTexte((*l)["unite"]), p.familles[k]);
      choix = choixAssociation(candidats);
    }
    p.resultats.push_back(sousDetailApplique(choix.article, choix.mode, choix.score));
    p.candidats.push_back(std::move(candidats));
    compter(p.comptes, choix);
  }
  return associationFinie(p);
}

namespace {

// Whether every line the pass priced is still where it found it.
bool lignesEnPlace(const State& s, const PasseAssociation& p) {
  for (std::size_t k = 0; k < p.lignes.size(); ++k) {
    const json::Value* l = ligneA(s, p.lignes[k]);
    // Each position is checked against the identifier recorded at listing, so a line that moved,
    // was replaced or lost its identifier fails the whole write.
    if (!l || !l->isObject()) return false;
    const json::Value* id = l->find("id");
    // A text identifier compared where it lies; any other as champTexte reads it.
    if (id && id->isString() ? id->str() != p.ids[k] : champTexte((*l)["id"]) != p.ids[k]) return false;
  }
  return true;
}

json::Value& ligneEcrite(State& s, const PositionLigne& pos) {
  // No checks here: it is only reached after lignesEnPlace has confirmed every position.
  return s.sections.items()[pos.lot].find("lignes")->items()[pos.ligne];
}

// The member `nom` of the line given `v`, where poserSousDetail would put
// it; `v` then holds what the line held (null when it had no such member).
void echangerMembre(json::Value& ligne, std::string_view nom, json::Value& v) {
  if (json::Value* m = ligne.find(nom)) {
    std::swap(*m, v);
    return;
  }
  ligne.set(nom, std::move(v));
  v = json::Value();
}

}  // namespace

bool terminerAssociation(State& s, PasseAssociation&& p, ComptesAssociation& comptes) {
  if (!associationFinie(p) || !lignesEnPlace(s, p)) return false;
  // Moves each result onto its line, leaving the pass's results moved-from.
  for (std::size_t k = 0; k < p.lignes.size(); ++k) poserSousDetail(ligneEcrite(s, p.lignes[k]), std::move(p.resultats[k]));
  comptes = p.comptes;
  return true;
}

bool ecrireAssociation(State& s, PasseAssociation& p, ComptesAssociation& comptes) {
  if (!associationFinie(p) || !lignesEnPlace(s, p)) return false;
  // Each member is swapped rather than moved, so afterwards the pass's results hold the lines'
  // former sub-detail, price and dce, with null for any member a line lacked.
  for (std::size_t k = 0; k < p.lignes.size(); ++k) {
    json::Value& l = ligneEcrite(s, p.lignes[k]);
    SousDetailApplique& a = p.resultats[k];
    membresSousDetail(a, [&l](std::string_view nom, json::Value& v) { echangerMembre(l, nom, v); });
    a.article = nullptr;
  }
  comptes = p.comptes;
  return true;
}

}  // namespace qv
