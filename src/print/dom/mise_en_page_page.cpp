/*
 * Connects the layout and orientation settings held in etat() to the page. At start-up it loads
 * them and pushes the document colour and logo height into CSS variables on the root element. For
 * each document it writes a single print style rule. Each dialog is shown only while its flag in
 * etat().fenetres is set: its render function redraws the container from state, and closing it
 * empties the container. evenementMiseEnPage is exported to JavaScript and routes events from
 * inside an open dialog to the settings. Edits in the layout dialog go through relire, which
 * stores the record and then reapplies the CSS variables.
 */
#include "print/dom/mise_en_page_page.h"

#include <emscripten/bind.h>

#include "model/etat.h"
#include "model/texte.h"
#include "print/mise_en_page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/indicateurs.h"

using emscripten::val;
namespace d = qv::dom;

namespace qv {

namespace {

using d::absent;


// Finds the field tagged data-mep="champ" inside the layout dialog; gives an empty string when no
// such field is on the page.
std::string valeurChampMep(const char* champ) {
  val e = d::premier(d::el("miseEnPageContainer"), std::string("[data-mep=\"") + champ + "\"]");
  return absent(e) ? std::string() : d::valeur(e);
}

// Takes every acceptable value of the layout dialog and stores the record.
void relire() {
  ChampsMiseEnPage c;
  c.couleurHex = d::valeur("mepCouleurHex");
  c.margeHaut = valeurChampMep("margeHaut");
  c.margeBas = valeurChampMep("margeBas");
  c.margeGauche = valeurChampMep("margeGauche");
  c.margeDroite = valeurChampMep("margeDroite");
  c.tailleLogo = d::valeur("mepLogo");
  c.piedCoordonnees = d::coche("mepPiedCoord");
  c.piedMention = d::valeur("mepPiedMention");
  // relireMiseEnPage receives the stored record and the values just read; its result replaces the
  // stored record before it is saved.
  etat().miseEnPage = relireMiseEnPage(etat().miseEnPage, c);
  enregistrerMiseEnPage();
  // A value refused (out of bounds, unreadable) gives way to the one kept:
  // the dialog shows what is stored.
  const json::Value& m = etat().miseEnPage;
  // Only the four margins and the logo size are written back. A field is rewritten only when its
  // text differs from the stored form, so a value that matches is left exactly as typed.
  for (const char* champ : {"margeHaut", "margeBas", "margeGauche", "margeDroite"}) {
    val e = d::premier(d::el("miseEnPageContainer"), std::string("[data-mep=\"") + champ + "\"]");
    if (!absent(e) && d::valeur(e) != nombreChamp(m[champ])) d::valeur(e, nombreChamp(m[champ]));
  }
  if (d::valeur("mepLogo") != nombreChamp(m["tailleLogo"])) d::valeur("mepLogo", nombreChamp(m["tailleLogo"]));
}

// Only the bytes a–z change, so multi-byte UTF-8 characters pass through untouched: "ab12cd"
// becomes "AB12CD".
std::string majusculesAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// True when cible lies inside the element whose id is hote.
bool dans(const val& cible, const char* hote) { return d::contient(d::el(hote), cible); }

}  // namespace

void demarrerMiseEnPage() {
  // Both records must be loaded before appliquerMiseEnPageCSS, which reads etat().miseEnPage.
  etat().impression = chargerOrientations();
  etat().miseEnPage = chargerMiseEnPage();
  appliquerMiseEnPageCSS();
}

void appliquerMiseEnPageCSS() {
  const VariablesDoc v = variablesDoc(etat().miseEnPage);
  val style = d::document()["documentElement"]["style"];
  style.call<void>("setProperty", std::string("--doc-navy"), v.navy);
  style.call<void>("setProperty", std::string("--doc-navysubsub"), v.navySubSub);
  style.call<void>("setProperty", std::string("--doc-logo-h"), v.logoH);
}

// The style element is created in head on the first call only, and later calls replace its text.
// Only one orientation rule is therefore ever in force: landscape when the document's orientation
// is "paysage", with the margins of margesDoc.
void appliquerOrientation(std::string_view poste) {
  val doc = d::document();
  val regle = d::el("regleOrientation");
  if (absent(regle)) {
    regle = doc.call<val>("createElement", std::string("style"));
    regle.set("id", std::string("regleOrientation"));
    doc["head"].call<void>("appendChild", regle);
  }
  regle.set("textContent", regleOrientationCSS(orientationDe(poste) == "paysage", margesDoc()));
}

void enregistrerMiseEnPage() {
  // The CSS is applied even when storing fails, so the page shows the new layout that could not be
  // saved.
  if (!stockerMiseEnPage()) signalerStockagePlein();
  appliquerMiseEnPageCSS();
}

void enregistrerOrientations() {
  if (!stockerOrientations()) signalerStockagePlein();
}

void ouvrirOrientation() {
  etat().fenetres.orientationOuverte = true;
  renderOrientation();
}

void fermerOrientation() {
  etat().fenetres.orientationOuverte = false;
  d::html("orientationContainer", "");
}

void renderOrientation() {
  d::html("orientationContainer", etat().fenetres.orientationOuverte ? orientationHTML(etat().impression) : std::string());
}

void ouvrirMiseEnPage() {
  etat().fenetres.miseEnPageOuverte = true;
  renderMiseEnPage();
}

void fermerMiseEnPage() {
  etat().fenetres.miseEnPageOuverte = false;
  d::html("miseEnPageContainer", "");
}

void renderMiseEnPage() {
  if (!etat().fenetres.miseEnPageOuverte) {
    d::html("miseEnPageContainer", "");
    return;
  }
  // A record that is not an object, or is empty, is reloaded from the settings before the dialog
  // is drawn.
  if (!etat().miseEnPage.isObject() || etat().miseEnPage.size() == 0) etat().miseEnPage = chargerMiseEnPage();
  d::html("miseEnPageContainer", miseEnPageHTML(etat().miseEnPage));
}

bool evenementMiseEnPage(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (absent(cible)) return false;
  const std::string id = d::attribut(cible, "id");
  // The orientation dialog is tested first. An event inside neither open dialog returns false and
  // is left to other handlers.
  if (etat().fenetres.orientationOuverte && dans(cible, "orientationContainer")) {
    if (type == "click") {
      if (ui::clicFermeture(cible, "or") || id == "orClose") {
        fermerOrientation();
        return true;
      }
      if (id == "orReset") {
        etat().impression = orientationsParDefaut();
        enregistrerOrientations();
        renderOrientation();
        return true;
      }
      return false;
    }
    // The select already shows its new value, so the change is stored without redrawing.
    if (type == "change" && d::aAttribut(cible, "data-or")) {
      etat().impression.set(d::attribut(cible, "data-or"), d::valeur(cible));
      enregistrerOrientations();
      return true;
    }
    return false;
  }
  if (etat().fenetres.miseEnPageOuverte && dans(cible, "miseEnPageContainer")) {
    if (type == "click") {
      if (ui::clicFermeture(cible, "mep") || id == "mepClose") {
        fermerMiseEnPage();
        return true;
      }
      if (id == "mepReset") {
        etat().miseEnPage = miseEnPageParDefaut();
        enregistrerMiseEnPage();
        renderMiseEnPage();
        return true;
      }
      return false;
    }
    // Typing in the colour picker fills the hex field: "#1a2b3c" becomes "1A2B3C".
    if (type == "input" && id == "mepCouleur") {
      std::string v = d::valeur(cible);
      if (!v.empty() && v[0] == '#') v.erase(0, 1);
      d::valeur("mepCouleurHex", majusculesAscii(v));
      relire();
      return true;
    }
    if (type == "input" && id == "mepCouleurHex") {
      const std::string v = d::valeur(cible);
      // The picker follows the hex field only once the text is a valid colour, so a half-typed
      // value leaves the picker unchanged.
      if (couleurHexValide(v)) d::valeur("mepCouleur", "#" + majusculesAscii(v));
      relire();
      return true;
    }
    if (type == "change" && (id == "mepLogo" || id == "mepPiedCoord" || id == "mepPiedMention" ||
                             d::aAttribut(cible, "data-mep"))) {
      relire();
      return true;
    }
    return false;
  }
  return false;
}

}  // namespace qv

namespace {
// Plain wrappers with the parameter forms embind binds.
bool evenementMiseEnPageJs(const std::string& type, val ev) { return qv::evenementMiseEnPage(type, ev); }
void appliquerOrientationJs(const std::string& poste) { qv::appliquerOrientation(poste); }
}  // namespace

EMSCRIPTEN_BINDINGS(qv_mise_en_page) {
  emscripten::function("miseEnPageEvenement", &evenementMiseEnPageJs);
  emscripten::function("ouvrirOrientation", &qv::ouvrirOrientation);
  emscripten::function("ouvrirMiseEnPage", &qv::ouvrirMiseEnPage);
  emscripten::function("appliquerOrientation", &appliquerOrientationJs);
}
