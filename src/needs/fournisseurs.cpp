/*
 * Keeps the company's supplier directory, a JSON list in `State::fournisseurs`, and stores it
 * through `Reglages` under the `cleP` key of `CLE_FOURNISSEURS`. The names it can suggest come
 * from the country pack's suppliers, or in France from the supplier texts of the price base. They
 * are deduplicated, then sorted with a French collation key that `cleTri` builds once per name.
 * Two one-time passes are each guarded by a stored flag: one seeds the directory from those names,
 * the other fills blank web sites from `SITES_FOURNISSEURS`. Searches, the filter of taken names
 * and duplicate checks all compare `cleRechercheFournisseur` keys, and entries are found by their
 * string `id`.
 */
#include "needs/fournisseurs.h"

#include <algorithm>
#include <unordered_set>

#include "company/pays.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "prices/magasin.h"

namespace qv {

using namespace qv::texte;

using json::Value;

namespace {

// France is recognised by the active pack having no supplier list; any other pack's list replaces
// the price base as the source of names.
bool enFrance() { return !PACK().fournisseurs.has_value(); }

// With no byte of 0x80 or above the text holds no multi-byte UTF-8 sequence, so changing A–Z byte
// by byte is all the lowering it needs.
bool toutAscii(std::string_view t) {
  for (char c : t)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Rebuilt from the current entries at each call, so it always reflects pushes made just before.
std::unordered_set<std::string> nomsDuRepertoire(const State& s) {
  std::unordered_set<std::string> noms;
  for (const Value& f : s.fournisseurs.items()) noms.insert(cleNomFournisseur(f));
  return noms;
}

bool asciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "FO001 - NAME" gives "NAME": one or more ASCII letters or digits, optional
// spaces, "-", optional spaces and a non-empty rest.
std::string sansCodeEnTete(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && asciiAlnum(t[i])) ++i;
  // No leading code (the text starts with a space, a dash or a non-ASCII letter): the text is kept
  // whole. "- X" stays "- X".
  if (i == 0) return t;
  std::size_t j = i;
  while (j < t.size() && t[j] == ' ') ++j;
  // Letters followed by anything but spaces and a dash are part of the name: "BOIS ET PANNEAUX" is
  // left unchanged, while "ABC-DEF" gives "DEF".
  if (j >= t.size() || t[j] != '-') return t;
  ++j;
  while (j < t.size() && t[j] == ' ') ++j;
  // A code with nothing after its dash ("FO001 - ") is kept rather than turning the name into an
  // empty text.
  if (j >= t.size()) return t;
  return t.substr(j);
}

// A flag counts as set only when its stored text is exactly "1"; an absent item or any other value
// leaves the one-time pass still to run.
bool drapeauPose(Reglages& r, std::string_view cle) {
  std::optional<std::string> v = r.getItem(cleP(cle));
  return v && *v == "1";
}

// Primary key: base letters in lower case; secondary: the accents; then the
// case. The letters and the case in UTF-8, whose byte order is that of the
// code points, a sequence's too: a short name's key fits in its strings
// without allocating. Two names of the same base letters have as many
// accents and cases, so the accents are kept without their trailing zeros
// (no mark sorts first either way): none at all for most names.
struct CleTri {
  std::string base;
  std::u32string accents;
  std::string casse;
};
// Worked example: "ete" gets base "ete" and no accents. "Été" decomposes to E, U+0301, t, e,
// U+0301, which gives base "ete", accents {1,0,1} and case {1,0,0}. The bases are equal, and the
// empty accents sort first, so "ete" comes before "Été".
CleTri cleTri(std::string_view s) {
  CleTri k;
  if (toutAscii(s)) {
    // No mark to take apart, each letter its own lower case.
    k.base.reserve(s.size());
    k.casse.reserve(s.size());
    for (char c : s) {
      const bool majuscule = c >= 'A' && c <= 'Z';
      k.base.push_back(majuscule ? static_cast<char>(c + ('a' - 'A')) : c);
      k.casse.push_back(majuscule ? 1 : 0);
    }
    return k;
  }
  // Decomposing to NFD puts each accent in its own combining code point, which the loop moves out
  // of the base.
  const std::u32string d = nfd(versUtf32(s));
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char32_t c = d[i];
    if (classeCombinaison(c) != 0) {
      // Acute before grave, then the other marks in code order.
      if (!k.accents.empty()) k.accents.back() = c == 0x301 ? 1 : c == 0x300 ? 2 : c;
      continue;
    }
    // A lower case form may hold several code points; each one gets its own accent slot and case
    // slot, so those two stay one slot per code point of the base.
    const std::u32string bas = minusculesDe(c);
    for (char32_t m : bas) ecrireUtf8(k.base, m);
    for (std::size_t n = 0; n < bas.size(); ++n) {
      k.accents.push_back(0);
      // Lower case sorts before upper case.
      k.casse.push_back(bas.size() == 1 && bas[0] == c ? 0 : 1);
    }
  }
  while (!k.accents.empty() && k.accents.back() == 0) k.accents.pop_back();
  return k;
}

}  // namespace

// Same result as `minuscules` for ASCII, without its work on the texts that are most of the names
// the price base brings.
std::string cleRechercheFournisseur(std::string_view t) {
  if (!toutAscii(t)) return minuscules(t);
  std::string o(t);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return o;
}

// The function-local static builds the table once on first call; later calls return the same
// object.
const std::vector<std::pair<std::string, std::string>>& SITES_FOURNISSEURS() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"BATIVAL NEGOCE", "https://www.batival-negoce.example"},
      {"CIMENTERIE D'ORVILLE", "https://www.cimenterie-orville.example"},
      {"SABLIERES DU VAL DE LOING", "https://www.sablieres-val-de-loing.example"},
      {"ARMAFER DISTRIBUTION", "https://www.armafer.example"},
      {"PROFILACIER ILE-DE-FRANCE", "https://www.profilacier-idf.example"},
      {"BETONIA CENTRALE", "https://www.betonia-centrale.example"},
      {"BLOCS ET AGGLOS DE LA BRIE", "https://www.blocs-agglos-brie.example"},
      {"BRIQUETERIE DE MONTFAUCHET", "https://www.briqueterie-montfauchet.example"},
      {"PLANCHERS DESCARTIER", "https://www.planchers-descartier.example"},
      {"BOIS ET PANNEAUX HERMELIN", "https://www.hermelin-bois.example"},
      {"THERMIVAL ISOLATION", "https://www.thermival.example"},
      {"BRICOPOLIS CHANTIER", "https://www.bricopolis.example"},
      {"GRANULATS DU HUREPOIX", "https://www.granulats-hurepoix.example"},
      {"VISSERIE LAMBERTIN", "https://www.visserie-lambertin.example"},
      {"ETAIS ET COFFRAGES ROLLIN", "https://www.etais-rollin.example"},
      {"ISOSOL DALLAGE", "https://www.isosol.example"},
      {"MATERIAUX DU PARISIS", "https://www.materiaux-parisis.example"},
      {"GRAVES ET TERRES DE SEINE-AVAL", "https://www.graves-seine-aval.example"},
      {"FERRAILLAGE DU NORD-EST", "https://www.ferraillage-nord-est.example"},
      {"DEPOT BRICOLAND", "https://www.bricoland.example"},
  };
  return table;
}

// The match is an exact, byte-for-byte, linear search: "Batival Negoce" or a name with extra
// spaces gives "".
std::string siteFournisseurConnu(std::string_view nom) {
  for (const auto& [n, site] : SITES_FOURNISSEURS())
    if (n == nom) return site;
  return "";
}

namespace {

// Decides on the base letters first, then on the accents only when the bases are equal, then on
// the case; the result is folded to -1, 0 or 1.
int comparerCles(const CleTri& ka, const CleTri& kb) {
  if (int c = ka.base.compare(kb.base)) return c < 0 ? -1 : 1;
  if (int c = ka.accents.compare(kb.accents)) return c < 0 ? -1 : 1;
  if (int c = ka.casse.compare(kb.casse)) return c < 0 ? -1 : 1;
  return 0;
}

}  // namespace

int comparerFr(std::string_view a, std::string_view b) { return comparerCles(cleTri(a), cleTri(b)); }

void trierFr(std::vector<std::string>& noms) {
  // Each name's key made once, not at each comparison: the price base may
  // name thousands of suppliers.
  std::vector<std::pair<CleTri, std::size_t>> cles;
  cles.reserve(noms.size());
  for (std::size_t i = 0; i < noms.size(); ++i) cles.emplace_back(cleTri(noms[i]), i);
  // Being stable, the sort keeps names with identical keys (the same text) in their input order.
  std::stable_sort(cles.begin(), cles.end(),
                   [](const auto& a, const auto& b) { return comparerCles(a.first, b.first) < 0; });
  std::vector<std::string> tries;
  tries.reserve(noms.size());
  // Each index appears once in `cles`, so every string is moved out exactly once.
  for (const auto& [cle, i] : cles) tries.push_back(std::move(noms[i]));
  noms = std::move(tries);
}

bool chargerFournisseurs(State& s, Reglages& r) {
  std::optional<std::string> texte = r.getItem(cleP(CLE_FOURNISSEURS));
  if (!texte) return false;
  std::optional<Value> v = json::parse(*texte);
  // An unreadable or non-list value returns before `s` is touched, so the directory in memory
  // stays as it was.
  if (!v || !v->isArray()) return false;
  // The first entries up to the bound: a store written before it (or by
  // hand) never brings more into every member's page.
  Value liste = Value::array();
  for (Value& f : v->items()) {
    if (liste.size() >= limites::FOURNISSEURS.max) break;
    // Items that are not objects are skipped and do not count toward the bound.
    if (f.isObject()) liste.push(std::move(f));
  }
  s.fournisseurs = std::move(liste);
  // Run after the replacement, so that ids from `nextId` do not repeat an "idN" read from the
  // store.
  recalerCompteurIds(s.fournisseurs);
  return true;
}

bool enregistrerFournisseurs(const State& s, Reglages& r) {
  // On refusal `s` is left as is, so the edits stay in memory and can be written again later.
  if (r.setItem(cleP(CLE_FOURNISSEURS), json::stringify(s.fournisseurs))) return true;
  signalerStockagePlein();
  return false;
}

std::string cleNomFournisseur(const json::Value& entree) {
  // For example "  Batival " gives "batival"; a missing or non-text `nom` goes through
  // `champTexte` like any other field.
  return cleRechercheFournisseur(trimJs(champTexte(entree["nom"])));
}

std::vector<std::string> nomsFournisseursBasePrix(const State& s) {
  std::vector<std::string> noms;
  std::unordered_set<std::string> vus;
  // Removes exact duplicate texts before the sort; texts that differ only in case are both kept
  // here.
  auto proposer = [&](const std::string& nom) {
    if (vus.insert(nom).second) noms.push_back(nom);
  };
  if (!enFrance()) {
    for (const FicheFournisseur& f : *PACK().fournisseurs) proposer(f.nom);
  } else {
    for (const Value& fo : s.basePrix["fournitures"].items()) {
      // Trimmed twice: first to skip blank supplier fields, then again after the code is removed,
      // so "FO001 -  X " gives "X".
      std::string t = trimJs(champTexte(fo["fournisseur"]));
      if (t.empty()) continue;
      t = trimJs(sansCodeEnTete(t));
      if (!t.empty()) proposer(t);
    }
  }
  trierFr(noms);
  return noms;
}

std::vector<std::string> fournisseursConnusBasePrix(const State& s) {
  const std::unordered_set<std::string> deja = nomsDuRepertoire(s);
  std::vector<std::string> noms = nomsFournisseursBasePrix(s);
  // The sort is stable: the names kept stay in the order of a sort of
  // themselves alone.
  std::erase_if(noms, [&](const std::string& n) { return deja.count(cleRechercheFournisseur(n)) > 0; });
  return noms;
}

std::string refusFournisseurEnPlus(const State& s) {
  // An empty text means the entry may be added; at or above the bound the message ends with
  // `limites::depassement`.
  if (s.fournisseurs.size() < limites::FOURNISSEURS.max) return "";
  return "Fournisseur non ajouté : le répertoire compte déjà " +
         limites::depassement(limites::FOURNISSEURS, s.fournisseurs.size());
}

json::Value nouvelleFicheFournisseur(std::string_view nom) {
  Value fiche = ficheFournisseurPays(nom, siteFournisseurConnu);
  Value entree = Value::object();
  // The id is set first, then each member of the country card is copied into the entry.
  entree.set("id", nextId());
  for (auto& [cle, valeur] : fiche.members()) entree.set(cle, valeur);
  return entree;
}

int amorcerFournisseursDepuisBasePrix(State& s, Reglages& r) {
  // Once the flag is stored the pass returns 0 without reading the base, even if the directory was
  // emptied since.
  if (drapeauPose(r, CLE_FOURNISSEURS_SEED)) return 0;
  int ajoutes = 0;
  if (!enFrance()) {
    for (const FicheFournisseur& f : *PACK().fournisseurs) {
      if (s.fournisseurs.size() >= limites::FOURNISSEURS.max) break;
      // The name set is rebuilt for each pack supplier, so a supplier pushed earlier in this loop
      // is already counted and a name of the same key is skipped.
      if (nomsDuRepertoire(s).count(cleRechercheFournisseur(f.nom))) continue;
      s.fournisseurs.push(nouvelleFicheFournisseur(f.nom));
      ++ajoutes;
    }
  } else {
    for (const std::string& nom : fournisseursConnusBasePrix(s)) {
      if (s.fournisseurs.size() >= limites::FOURNISSEURS.max) break;
      s.fournisseurs.push(Value(Value::Object{{"id", nextId()},
                                              {"nom", nom},
                                              {"adresse", ""},
                                              {"contact", ""},
                                              {"email", ""},
                                              {"telephone", ""},
                                              {"site", siteFournisseurConnu(nom)}}));
      ++ajoutes;
    }
  }
  // The flag is stored even when nothing was added, so the seeding runs at most once per stored
  // flag; the list itself is written only when it changed.
  r.setItem(cleP(CLE_FOURNISSEURS_SEED), "1");
  if (ajoutes > 0) enregistrerFournisseurs(s, r);
  return ajoutes;
}

int completerSitesFournisseurs(State& s, Reglages& r) {
  if (drapeauPose(r, CLE_FOURNISSEURS_SITES)) return 0;
  int completes = 0;
  for (Value& f : s.fournisseurs.items()) {
    const std::string nom = trimJs(champTexte(f["nom"]));
    // Entries with no name, or whose trimmed site is non-empty, are left alone, so a typed site is
    // never replaced.
    if (nom.empty() || !trimJs(champTexte(f["site"])).empty()) continue;
    const std::string site = siteFournisseurConnu(nom);
    if (site.empty()) continue;
    f.set("site", site);
    ++completes;
  }
  r.setItem(cleP(CLE_FOURNISSEURS_SITES), "1");
  if (completes > 0) enregistrerFournisseurs(s, r);
  return completes;
}

std::vector<std::size_t> fournisseursListes(const State& s, std::string_view recherche) {
  // Example: a search of "  BETON " becomes "beton" and keeps an entry named "Betonia Centrale".
  const std::string q = cleRechercheFournisseur(trimJs(recherche));
  std::vector<std::size_t> r;
  const auto& liste = s.fournisseurs.items();
  for (std::size_t i = 0; i < liste.size(); ++i) {
    bool garde = q.empty();
    // The fields are tried in order and the loop stops at the first that contains the search; an
    // empty search keeps every entry without testing them.
    for (const char* champ : {"nom", "contact", "adresse", "site", "categorie"}) {
      if (garde) break;
      garde = cleRechercheFournisseur(champTexte(liste[i][champ])).find(q) != std::string::npos;
    }
    if (garde) r.push_back(i);
  }
  return r;
}

const json::Value* fournisseurParId(const State& s, std::string_view id) {
  // An empty id matches nothing, even an entry whose `id` is an empty text; an `id` that is not a
  // string never matches.
  if (id.empty()) return nullptr;
  for (const Value& f : s.fournisseurs.items())
    if (f["id"].isString() && f["id"].str() == id) return &f;
  return nullptr;
}
json::Value* fournisseurParId(State& s, std::string_view id) {
  // Reuses the const search; the entry it points to belongs to the non-const `s` passed in.
  return const_cast<Value*>(fournisseurParId(static_cast<const State&>(s), id));
}

}  // namespace qv
