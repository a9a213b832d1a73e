#include "prices/magasin.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "company/pays.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "prices/defauts.h"
#include "prices/texte_par_etapes.h"

#ifdef __EMSCRIPTEN__
#include "prices/dom/magasin_page.h"
#endif


namespace qv {

using json::Value;

namespace {

// The text last written under each key, so that an unchanged record is not
// sent again.
std::map<std::string, std::string, std::less<>>& derniersEcrits() {
  static std::map<std::string, std::string, std::less<>> m;
  return m;
}

bool ecrire(Reglages& r, const std::string& cle, std::string texte) {
  auto& derniers = derniersEcrits();
  if (auto it = derniers.find(cle); it != derniers.end() && it->second == texte) return true;
  bool ok = false;
  try {
    ok = r.setItemJson(cle, texte);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    derniers.erase(cle);
    signalerStockagePlein();
    return false;
  }
  derniers.insert_or_assign(cle, std::move(texte));
  return true;
}

std::optional<Value> lireEnregistre(Reglages& r, const std::string& cle) {
  std::optional<std::string> texte;
  try {
    texte = r.getItem(cle);
  } catch (...) {
    return std::nullopt;
  }
  if (!texte) return std::nullopt;
  return json::parse(*texte);
}

// The list's records only, the first `max` of them: a store written before
// the bounds (or by hand) never brings more into every member's page.
Value records(const Value& liste, std::size_t max) {
  Value r = Value::array();
  for (const Value& e : liste.items()) {
    if (r.size() >= max) break;
    if (e.isObject()) r.push(e);
  }
  return r;
}

bool listesBase(const Value& v) {
  return v.isObject() && v["fournitures"].isArray() && v["materiel"].isArray() && v["mainOeuvre"].isArray();
}

std::string cleBase() { return cleP(CLE_BASE_PRIX); }
std::string cleCatalogue() { return cleP(CLE_CATALOGUE); }

long g_ecritureCatalogue = 0;  // the pending delayed write, 0 when none
long g_ecritureBase = 0;       // the pending write after the frame, 0 when none
// The text of a write made in steps, with the count of marks it started
// from: a mark made since (a change) starts it over.
struct TexteEnCours {
  TexteParEtapes texte;
  unsigned long marques;
  std::string cle;
};
std::optional<TexteEnCours> g_texteBase, g_texteCatalogue;
unsigned long g_marquesBase = 0, g_marquesCatalogue = 0;

void arreterEcriture(long& id) {
  if (id) minuteur().arreter(id);
  id = 0;
}
// Changed since last written (the managers' marks).
bool g_baseModifiee = false;
bool g_catalogueModifie = false;

std::function<void()>& hookRechargement() {
  static std::function<void()> f;
  return f;
}

}  // namespace

// ---- Writing -----------------------------------------------------------------

bool enregistrerBasePrix(const State& s, Reglages& r) {
  const bool ok = ecrire(r, cleBase(), json::stringify(s.basePrix));
  if (ok) g_baseModifiee = false;
  return ok;
}

bool enregistrerCatalogue(const State& s, Reglages& r) {
  // The record {nom, catalog} written without a copy of the catalogue.
  json::ObjectText enr;
  enr.member("nom", Value(s.catalogName));
  enr.member("catalog", s.catalog);
  const bool ok = ecrire(r, cleCatalogue(), enr.take());
  if (ok) g_catalogueModifie = false;
  return ok;
}

// ---- Reading -----------------------------------------------------------------

bool chargerBasePrix(State& s, Reglages& r) {
  const std::string cle = cleBase();
  auto v = lireEnregistre(r, cle);
  if (!v || !listesBase(*v)) {
    derniersEcrits().erase(cle);
    return false;
  }
  Value base = Value::object();
  for (const Value::Member& m : v->members()) {
    if (m.first == "fournitures" || m.first == "materiel" || m.first == "mainOeuvre")
      base.set(m.first, records(m.second, limites::REFERENCES_BASE_PRIX.max));
    else
      base.set(m.first, m.second);
  }
  s.basePrix = std::move(base);
  // The store holds exactly this record only when nothing was left out.
  if (s.basePrix == *v)
    derniersEcrits().insert_or_assign(cle, json::stringify(s.basePrix));
  else
    derniersEcrits().erase(cle);
  return true;
}

bool chargerCatalogue(State& s, Reglages& r) {
  const std::string cle = cleCatalogue();
  auto v = lireEnregistre(r, cle);
  if (!v || !v->isObject() || !(*v)["catalog"].isArray()) {
    derniersEcrits().erase(cle);
    return false;
  }
  s.catalog = records((*v)["catalog"], limites::ARTICLES_CATALOGUE.max);
  const Value& nom = (*v)["nom"];
  if (nom.isString() && !nom.str().empty()) s.catalogName = nom.str();
  recalerCompteurIds(s.catalog);
  // Forget the text: the next write of the catalogue sends its own form.
  derniersEcrits().erase(cle);
  return true;
}

void initialiserPrixEtat(State& s, const Value& defautBase, const Value& defautCatalogue) {
  s.basePrix = json::roundTrip(defautBase);
  s.catalog = json::roundTrip(defautCatalogue);
  s.catalogName = std::string(NOM_CATALOGUE_DEFAUT);
}

// ---- Merges --------------------------------------------------------------------

int fusionnerNouveauxPrixBase(State& s, Reglages& r, const Value& defautBase) {
  if (!listesBase(s.basePrix)) return 0;
  int ajoutes = 0;
  for (std::string_view nom : {"fournitures", "materiel", "mainOeuvre"}) {
    Value& liste = *s.basePrix.find(nom);
    std::set<std::string, std::less<>> codes;
    for (const Value& e : liste.items())
      if (e.isObject() && e["code"].isString()) codes.insert(e["code"].str());
    for (const Value& d : defautBase[nom].items()) {
      if (!d.isObject() || !d["code"].isString() || d["code"].str().empty()) continue;
      if (codes.count(d["code"].str())) continue;
      liste.push(json::roundTrip(d));
      codes.insert(d["code"].str());
      ++ajoutes;
    }
  }
  if (ajoutes) enregistrerBasePrix(s, r);
  return ajoutes;
}

int fusionnerNouveauxArticlesCatalogue(State& s, Reglages& r, const Value& defautCatalogue) {
  if (!s.catalog.isArray()) s.catalog = Value::array();
  auto lotDe = [](const Value& a) { return a.isObject() && a["lot"].isString() ? a["lot"].str() : std::string(); };
  std::set<std::string, std::less<>> lots;
  for (const Value& a : s.catalog.items())
    if (a.isObject()) lots.insert(lotDe(a));
  int ajoutes = 0;
  // A lot new to the company arrives whole.
  for (const Value& d : defautCatalogue.items()) {
    if (!d.isObject() || lots.count(lotDe(d))) continue;
    s.catalog.push(json::roundTrip(d));
    ++ajoutes;
  }
  // In the company's own lots, only the articles an update marks.
  auto cle = [&](const Value& a) { return lotDe(a) + "||" + (a["titre"].isString() ? a["titre"].str() : std::string()); };
  std::set<std::string, std::less<>> cles;
  for (const Value& a : s.catalog.items())
    if (a.isObject()) cles.insert(cle(a));
  for (const Value& d : defautCatalogue.items()) {
    if (!d.isObject() || d["maj"] != Value(true) || !lots.count(lotDe(d))) continue;
    std::string k = cle(d);
    if (cles.count(k)) continue;
    s.catalog.push(json::roundTrip(d));
    cles.insert(std::move(k));
    ++ajoutes;
  }
  if (ajoutes) enregistrerCatalogue(s, r);
  return ajoutes;
}

// ---- Conflicts -------------------------------------------------------------------

bool rechargerApresConflit(State& s, Reglages& r, std::string_view cle) {
  if (cle == cleBase()) {
    arreterEcriture(g_ecritureBase);
    g_texteBase.reset();
    derniersEcrits().erase(cleBase());
    g_baseModifiee = false;
    return chargerBasePrix(s, r);
  }
  if (cle == cleCatalogue()) {
    arreterEcriture(g_ecritureCatalogue);
    g_texteCatalogue.reset();
    g_catalogueModifie = false;
    derniersEcrits().erase(cleCatalogue());
    return chargerCatalogue(s, r);
  }
  return false;
}

void oublierDerniersEcrits() { derniersEcrits().clear(); }

// ---- The page's forms ------------------------------------------------------------

void enregistrerBasePrix() { enregistrerBasePrix(etat(), reglages()); }
void enregistrerCatalogue() { enregistrerCatalogue(etat(), reglages()); }
void marquerBasePrixModifiee() {
  g_baseModifiee = true;
  ++g_marquesBase;
}
void marquerCatalogueModifie() {
  g_catalogueModifie = true;
  ++g_marquesCatalogue;
}
void enregistrerBasePrixSiModifiee() {
  if (g_baseModifiee) enregistrerBasePrix();
}
void enregistrerCatalogueSiModifie() {
  if (g_catalogueModifie) enregistrerCatalogue();
}
void chargerBasePrix() { chargerBasePrix(etat(), reglages()); }
void chargerCatalogue() { chargerCatalogue(etat(), reglages()); }
int fusionnerNouveauxPrixBase() { return fusionnerNouveauxPrixBase(etat(), reglages(), DEFAULT_BASE_PRIX()); }
int fusionnerNouveauxArticlesCatalogue() {
  return fusionnerNouveauxArticlesCatalogue(etat(), reglages(), DEFAULT_SOUS_DETAILS_CATALOG());
}

namespace {

// The members of the records as they are written.
TexteParEtapes::Membres membresBase() {
  TexteParEtapes::Membres m;
  for (const Value::Member& e : etat().basePrix.members()) m.emplace_back(e.first.str(), &e.second);
  return m;
}
TexteParEtapes::Membres membresCatalogue() {
  static Value nom;
  nom = Value(etat().catalogName);
  return {{"nom", &nom}, {"catalog", &etat().catalog}};
}

// One step of a write in steps: the text goes on from where it was (or
// starts over after a change), and once whole it is written. False while
// steps remain.
bool etapeEcriture(std::optional<TexteEnCours>& enCours, bool modifie, unsigned long marques,
                   TexteParEtapes::Membres (*membres)(), const std::string& cle, bool& marque) {
  if (!modifie) {
    enCours.reset();
    return true;
  }
  if (!enCours || enCours->marques != marques || enCours->cle != cle) {
    const auto& d = derniersEcrits();
    auto dernier = d.find(cle);
    enCours.emplace(
        TexteEnCours{TexteParEtapes(membres, dernier == d.end() ? 0 : dernier->second.size() + 4096), marques, cle});
  }
  if (!enCours->texte.avancer(OCTETS_PAR_ETAPE_ECRITURE)) return false;
  if (ecrire(reglages(), cle, enCours->texte.prendre())) marque = false;
  enCours.reset();
  return true;
}

void etapeBase() {
  g_ecritureBase = 0;
  if (!etapeEcriture(g_texteBase, g_baseModifiee, g_marquesBase, &membresBase, cleBase(), g_baseModifiee))
    g_ecritureBase = minuteur().demarrer(0, etapeBase);
}

void etapeCatalogue() {
  g_ecritureCatalogue = 0;
  if (!etapeEcriture(g_texteCatalogue, g_catalogueModifie, g_marquesCatalogue, &membresCatalogue, cleCatalogue(),
                     g_catalogueModifie))
    g_ecritureCatalogue = minuteur().demarrer(0, etapeCatalogue);
}

}  // namespace

void planifierEnregistrementCatalogue() {
  marquerCatalogueModifie();
  arreterEcriture(g_ecritureCatalogue);
  g_texteCatalogue.reset();
  // Written then whatever was written meanwhile.
  g_ecritureCatalogue = minuteur().demarrer(DELAI_ECRITURE_CATALOGUE_MS, [] {
    marquerCatalogueModifie();
    etapeCatalogue();
  });
}

void enregistrerBasePrixBientot() {
  if (!g_baseModifiee || g_ecritureBase) return;
  g_ecritureBase = minuteur().apresImage(etapeBase);
}

void enregistrerCatalogueBientot() {
  if (!g_catalogueModifie) return;
  // A write in steps under way goes on; a delayed one comes after the frame.
  if (g_ecritureCatalogue && g_texteCatalogue) return;
  arreterEcriture(g_ecritureCatalogue);
  g_ecritureCatalogue = minuteur().apresImage(etapeCatalogue);
}

void enregistrerPrixEnAttente() {
  arreterEcriture(g_ecritureBase);
  arreterEcriture(g_ecritureCatalogue);
  g_texteBase.reset();
  g_texteCatalogue.reset();
  enregistrerBasePrixSiModifiee();
  enregistrerCatalogueSiModifie();
}

void demarrerPrix() {
  State& s = etat();
  initialiserPrixEtat(s, DEFAULT_BASE_PRIX(), DEFAULT_SOUS_DETAILS_CATALOG());
  chargerBasePrix();
  fusionnerNouveauxPrixBase();
  chargerCatalogue();
  fusionnerNouveauxArticlesCatalogue();
#ifdef __EMSCRIPTEN__
  abonnerReglagesPrix();
#endif
}

void surChangementReglages(std::string_view type, std::string_view cle) {
  // A reload of the settings may have replaced any key's value.
  if (type == "charge" || type == "conflit") oublierDerniersEcrits();
  if (type != "conflit") return;
  if (rechargerApresConflit(etat(), reglages(), cle) && hookRechargement()) hookRechargement()();
}

void surRechargementPrix(std::function<void()> apres) { hookRechargement() = std::move(apres); }

}  // namespace qv
