/*
 * Reads, checks and stores the document layout (colour, margins, logo size, footer) and the
 * per-document orientations. It derives the CSS variables, tints and print page rule from them and
 * builds the markup of the two settings dialogs. Stored or typed values are applied field by field
 * over defaults or over the current object, and a field that fails its check leaves the earlier
 * value in place. The argument-less overloads read the global state and settings store. The dialog
 * fields carry the ids and data attributes by which they are found.
 */
#include "print/mise_en_page.h"

#include <algorithm>
#include <cmath>

#include "model/nombres.h"
#include "model/texte.h"
#include "ui/balisage.h"

namespace qv {

namespace {

// The order is top, bottom, left, right. relireMiseEnPage indexes this array in step with its own
// four fields, so the two orders must match.
constexpr std::string_view MARGES[] = {"margeHaut", "margeBas", "margeGauche", "margeDroite"};

int chiffreHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only ASCII letters change: "1a2b3c" becomes "1A2B3C".
std::string majusculesAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

// parseInt(pair, 16): the leading hexadecimal digits, 0 when there are none.
int lirePaire(std::string_view s, std::size_t debut) {
  int v = 0;
  bool lu = false;
  // Reads at most two characters and stops at the first non-hex one. "7g" gives 7, while "g7" or a
  // pair past the end gives 0.
  for (std::size_t i = debut; i < debut + 2 && i < s.size(); ++i) {
    const int d = chiffreHex(s[i]);
    if (d < 0) break;
    v = v * 16 + d;
    lu = true;
  }
  return lu ? v : 0;
}

// Applies f to each of the three channel pairs, rounds half up and clamps to 0..255, giving six
// upper-case digits without '#'. For teinteClaire("204080", 0.5): 32→143.5→144 (90), 64→159.5→160
// (A0), 128→191.5→192 (C0), so the result is "90A0C0".
std::string teinte(std::string_view hex, double (*f)(double, double), double pct) {
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  static const char* const HEX = "0123456789ABCDEF";
  std::string r;
  for (std::size_t k = 0; k < 3; ++k) {
    double c = std::floor(f(lirePaire(hex, 2 * k), pct) + 0.5);
    // This test also maps NaN to 0.
    if (!(c >= 0)) c = 0;
    if (c > 255) c = 255;
    const int n = static_cast<int>(c);
    r += HEX[n / 16];
    r += HEX[n % 16];
  }
  return r;
}

std::string mm(double v) { return json::numberToText(v) + "mm"; }

// The cut counts UTF-16 code units, not bytes.
std::string texteCoupe(const json::Value& v, std::size_t n) {
  return std::string(texte::couperUtf16(v.str(), n));
}

}  // namespace

const std::vector<PosteImpression>& POSTES_IMPRESSION() {
  // Built once. Its order is the order of the dialog rows, and each entry gives the key, label and
  // default orientation.
  static const std::vector<PosteImpression> postes = {
      {"devis", "Devis client", "portrait"},
      {"planning", "Planning de réalisation", "paysage"},
      {"sousDetails", "Sous-détails de prix", "paysage"},
      {"besoins", "Besoins du chantier", "paysage"},
      {"metre", "Métré", "portrait"},
      {"situations", "Situations de travaux", "paysage"},
      {"commandes", "Consultation fournisseurs (commandes de matériaux)", "portrait"},
  };
  return postes;
}

// ---- Layout ---------------------------------------------------------------------

json::Value miseEnPageParDefaut() {
  json::Value m = json::Value::object();
  m.set("couleur", std::string(COULEUR_DOC_DEFAUT));
  m.set("margeHaut", 14);
  m.set("margeBas", 12);
  m.set("margeGauche", 20);
  m.set("margeDroite", 20);
  m.set("tailleLogo", 15);
  m.set("piedCoordonnees", true);
  m.set("piedMention", "");
  return m;
}

bool couleurHexValide(std::string_view t) {
  // Requires exactly six hex digits, with no '#'.
  if (t.size() != 6) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return chiffreHex(c) >= 0; });
}

std::optional<double> valeurBornee(const json::Value& v, double min, double max) {
  // Number(v): numbers as they are, numeric text read, true 1, null 0...
  const double n = nombreJs(v);
  // The bounds are inclusive. A value that is non-finite or out of range returns nullopt, and the
  // caller keeps its earlier value.
  if (!std::isfinite(n) || n < min || n > max) return std::nullopt;
  return n;
}

json::Value lireMiseEnPage(const std::optional<std::string>& texte) {
  json::Value m = miseEnPageParDefaut();
  if (!texte) return m;
  auto lu = json::parse(*texte);
  // Text that does not parse, or is not a plain object, leaves every field at its default.
  if (!lu || !isPlainObject(*lu)) return m;
  const json::Value& s = *lu;
  if (s["couleur"].isString() && couleurHexValide(s["couleur"].str())) {
    m.set("couleur", majusculesAscii(s["couleur"].str()));
  }
  for (auto cle : MARGES) {
    // A missing key keeps the default rather than being converted.
    if (!s.has(cle)) continue;
    if (auto v = valeurBornee(s[cle], MARGE_MIN, MARGE_MAX)) m.set(cle, *v);
  }
  if (s.has("tailleLogo")) {
    if (auto v = valeurBornee(s["tailleLogo"], LOGO_MIN, LOGO_MAX)) m.set("tailleLogo", *v);
  }
  // Only a real boolean replaces the default.
  if (s["piedCoordonnees"].isBool()) m.set("piedCoordonnees", s["piedCoordonnees"].boolOr(true));
  // A stored mention is cut to LONGUEUR_MENTION_PIED UTF-16 units.
  if (s["piedMention"].isString()) m.set("piedMention", texteCoupe(s["piedMention"], LONGUEUR_MENTION_PIED));
  return m;
}

json::Value chargerMiseEnPage(Reglages& r) { return lireMiseEnPage(r.getItem(CLE_MISE_EN_PAGE)); }
json::Value chargerMiseEnPage() { return chargerMiseEnPage(reglages()); }

// Stores the state's current layout and returns whether the settings store accepted it.
bool stockerMiseEnPage(Reglages& r) { return r.setItem(CLE_MISE_EN_PAGE, json::stringify(etat().miseEnPage)); }
bool stockerMiseEnPage() { return stockerMiseEnPage(reglages()); }

MargesDoc margesDoc(const json::Value& m) {
  MargesDoc d;
  // A missing or non-number field falls back to MargesDoc's own initial value.
  d.haut = m["margeHaut"].numberOr(d.haut);
  d.bas = m["margeBas"].numberOr(d.bas);
  d.gauche = m["margeGauche"].numberOr(d.gauche);
  d.droite = m["margeDroite"].numberOr(d.droite);
  return d;
}
MargesDoc margesDoc() { return margesDoc(etat().miseEnPage); }

std::string couleurPrincipaleDoc(const json::Value& m) {
  const json::Value& c = m["couleur"];
  // An invalid colour gives the default; a valid one is returned in upper case.
  if (c.isString() && couleurHexValide(c.str())) return majusculesAscii(c.str());
  return std::string(COULEUR_DOC_DEFAUT);
}
std::string couleurPrincipaleDoc() { return couleurPrincipaleDoc(etat().miseEnPage); }

double tailleLogoDoc(const json::Value& m) { return m["tailleLogo"].numberOr(15); }

PiedReglages piedReglages(const json::Value& m) {
  PiedReglages p;
  const json::Value& c = m["piedCoordonnees"];
  // Coordinates are shown unless the setting is literally false, so a missing or non-boolean value
  // shows them.
  p.avecCoordonnees = !(c.isBool() && !c.boolOr(true));
  // The mention is trimmed; a non-string gives an empty mention.
  p.mention = m["piedMention"].isString() ? trimJs(m["piedMention"].str()) : std::string();
  return p;
}
PiedReglages piedReglages() { return piedReglages(etat().miseEnPage); }

std::string teinteClaire(std::string_view hex, double pct) {
  // Moves each channel toward 255 by the fraction: 1 gives white and 0 keeps the colour.
  return teinte(hex, [](double c, double p) { return c + (255 - c) * p; }, pct);
}
std::string teinteFoncee(std::string_view hex, double pct) {
  // Scales each channel toward 0: 1 gives black.
  return teinte(hex, [](double c, double p) { return c * (1 - p); }, pct);
}

VariablesDoc variablesDoc(const json::Value& m) {
  const std::string c = couleurPrincipaleDoc(m);
  // Gives the colour with '#', a tint 87 % of the way to white, and the logo size in mm. For
  // channel 0x20 (32), the tint is 32 + 223 × 0.87 = 226.01, which rounds to 226 (E2).
  return {"#" + c, "#" + teinteClaire(c, 0.87), mm(tailleLogoDoc(m))};
}

json::Value relireMiseEnPage(const json::Value& actuel, const ChampsMiseEnPage& c) {
  // Works on a copy of the current layout, so keys the form does not carry survive; a non-object
  // starts again from the defaults.
  json::Value m = json::roundTrip(actuel);
  if (!m.isObject()) m = miseEnPageParDefaut();
  if (couleurHexValide(c.couleurHex)) m.set("couleur", majusculesAscii(c.couleurHex));
  const std::string* champs[] = {&c.margeHaut, &c.margeBas, &c.margeGauche, &c.margeDroite};
  for (std::size_t k = 0; k < 4; ++k) {
    // Each margin text is converted as a JS Number would be. An invalid or out-of-range entry
    // keeps the current margin.
    if (auto v = valeurBornee(json::Value(*champs[k]), MARGE_MIN, MARGE_MAX)) m.set(MARGES[k], *v);
  }
  if (auto v = valeurBornee(json::Value(c.tailleLogo), LOGO_MIN, LOGO_MAX)) m.set("tailleLogo", *v);
  // The checkbox and the cut mention always overwrite, unlike the checked fields above.
  m.set("piedCoordonnees", c.piedCoordonnees);
  m.set("piedMention", std::string(texte::couperUtf16(c.piedMention, LONGUEUR_MENTION_PIED)));
  return m;
}

// ---- Orientations -----------------------------------------------------------------

json::Value orientationsParDefaut() {
  json::Value o = json::Value::object();
  for (const auto& p : POSTES_IMPRESSION()) o.set(p.cle, std::string(p.defaut));
  return o;
}

json::Value lireOrientations(const std::optional<std::string>& texte) {
  json::Value o = orientationsParDefaut();
  if (!texte) return o;
  auto lu = json::parse(*texte);
  if (!lu) return o;
  for (const auto& p : POSTES_IMPRESSION()) {
    const json::Value& v = (*lu)[p.cle];
    // Only "portrait" or "paysage" replace a document's default; any other value is ignored.
    if (v.isString() && (v.str() == "portrait" || v.str() == "paysage")) o.set(p.cle, v.str());
  }
  return o;
}

json::Value chargerOrientations(Reglages& r) { return lireOrientations(r.getItem(CLE_IMPRESSION)); }
json::Value chargerOrientations() { return chargerOrientations(reglages()); }

bool stockerOrientations(Reglages& r) { return r.setItem(CLE_IMPRESSION, json::stringify(etat().impression)); }
bool stockerOrientations() { return stockerOrientations(reglages()); }

std::string orientationDe(const json::Value& impression, std::string_view poste) {
  const json::Value& v = impression[poste];
  // Any value other than "paysage", missing included, reads as portrait.
  return v.isString() && v.str() == "paysage" ? "paysage" : "portrait";
}
std::string orientationDe(std::string_view poste) { return orientationDe(etat().impression, poste); }

std::string regleOrientationCSS(bool paysage, const MargesDoc& m) {
  std::string r = "@media print {\n";
  // The page margin is zero; the chosen margins become the .pv-page padding, whose minimum height
  // is the A4 height in that orientation.
  r += std::string("  @page { size: A4 ") + (paysage ? "landscape" : "portrait") + "; margin: 0; }\n";
  r += "  body { max-width: none !important; }\n";
  r += std::string("  .pv-page { min-height: ") + (paysage ? "210mm" : "297mm") + "; padding: " + mm(m.haut) + " " +
       mm(m.droite) + " " + mm(m.bas) + " " + mm(m.gauche) + "; }\n";
  // The footer sits 6 mm above the bottom margin's edge, but at least 2 mm from the paper. A
  // bottom margin of 12 gives 6mm, and one of 5 gives 2mm.
  r += "  .pv-pied { left: " + mm(m.gauche) + "; right: " + mm(m.droite) + "; bottom: " + mm(std::max(2.0, m.bas - 6)) +
       "; }\n";
  r += std::string("  .pv-sigespace { height: ") + (paysage ? "11mm" : "26mm") + "; }\n";
  // Landscape pages are only 210 mm high, so their vertical spacing is tightened.
  if (paysage) {
    r += "  .pv-entete { padding-bottom: 5px; margin-bottom: 10px; }\n"
         "  .pv-titre { margin: 6px 0 2px; }\n"
         "  .pv-soustitre { margin-bottom: 8px; }\n"
         "  .pv-parties { margin-bottom: 9px; }\n"
         "  .pv-parties td, .pv-parties th { padding: 5px 10px; }\n"
         "  .pv-h2 { margin: 9px 0 5px; }\n"
         "  .pv-modal { margin: 3px 0; }\n"
         "  .pv-signature { margin-top: 12px; }\n"
         "  .pv-sigcase { padding: 6px 10px 0; }\n";
  }
  r += "}\n";
  return r;
}

// ---- Dialog markup ------------------------------------------------------------------

namespace {

namespace b = balise;

// The dialog's two buttons at its foot: back to the defaults, close.
void boutonsPied(std::string& h, const std::string& prefixe, const char* classe) {
  // The button ids are the prefix followed by "Reset" and "Close", e.g. "mepReset" and "orClose".
  b::ouvrirClasse(h, "div", classe);
  b::texte(h, "button", {{"type", "button"}, {"id", prefixe + "Reset"}, {"class", "imp-bouton"}}, "Rétablir les valeurs par défaut");
  b::texte(h, "button", {{"type", "button"}, {"id", prefixe + "Close"}, {"class", "imp-bouton"}}, "Fermer");
  b::fermer(h, "div");
}

}  // namespace

// A number is written in numberToText form; any other value is written as its text.
std::string nombreChamp(const json::Value& v) { return v.isNumber() ? json::numberToText(v.numberOr(0)) : champTexte(v); }

std::string orientationHTML(const json::Value& impression) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "orOverlay"}});
  b::ouvrirClasse(h, "div", "modal-box imp-orientation");
  h += balise::teteFenetre("🖨 Orientation des documents", "or");
  b::texte(h, "p", {{"class", "hint imp-aide"}},
           "Le format du papier est choisi par le logiciel au moment d'imprimer : inutile de le régler dans la fenêtre "
           "d'impression du navigateur. Le planning et les sous-détails de prix sont larges, ils se lisent mieux en paysage.");
  b::ouvrirClasse(h, "table", "imp-table");
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "imp-g", "Document");
  b::texte(h, "th", {}, "Portrait");
  b::texte(h, "th", {}, "Paysage");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  for (const auto& p : POSTES_IMPRESSION()) {
    // The orientation is normalised first, so exactly one radio is checked in each row.
    const std::string actuelle = orientationDe(impression, p.cle);
    b::ouvrir(h, "tr");
    b::ouvrir(h, "td");
    b::ajouterTexte(h, p.libelle);
    b::texteClasse(h, "div", "hint imp-defaut", "par défaut : " + std::string(p.defaut));
    b::fermer(h, "td");
    for (std::string_view mot : {"portrait", "paysage"}) {
      b::ouvrirClasse(h, "td", "imp-c");
      b::ouvrir(h, "label");
      // The name groups each document's two radios, and data-or carries its key.
      b::vide(h, "input", {{"type", "radio"}, {"name", "or-" + std::string(p.cle)}, {"value", mot}, {"data-or", p.cle},
                           b::drapeau("checked", actuelle == mot)});
      b::ajouterTexte(h, " " + std::string(mot));
      b::fermer(h, "label");
      b::fermer(h, "td");
    }
    b::fermer(h, "tr");
  }
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  boutonsPied(h, "or", "imp-pied");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::string miseEnPageHTML(const json::Value& m) {
  const std::string couleur = couleurPrincipaleDoc(m);
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "mepOverlay"}});
  b::ouvrirClasse(h, "div", "modal-box imp-mise-en-page");
  h += balise::teteFenetre("🎨 Mise en page des documents", "mep");
  b::texte(h, "p", {{"class", "hint imp-aide"}},
           "S'applique uniformément aux devis, planning, sous-détails de prix, besoins du chantier, métré, situations et "
           "consultations de prix -- au format impression/PDF et Word.");
  const auto titre = [&h](std::string_view t) { b::texteClasse(h, "div", "imp-titre", t); };
  titre("Couleur principale");
  b::ouvrirClasse(h, "div", "imp-ligne");
  b::vide(h, "input", {{"type", "color"}, {"id", "mepCouleur"}, {"value", "#" + couleur}});
  b::vide(h, "input", {{"type", "text"}, {"id", "mepCouleurHex"}, {"maxlength", 6}, {"value", couleur}, {"class", "imp-hex"}});
  b::texteClasse(h, "span", "hint", "code hexadécimal, sans le #");
  b::fermer(h, "div");
  titre("Marges de page (mm)");
  b::ouvrirClasse(h, "div", "imp-marges");
  const std::pair<std::string_view, std::string_view> marges[] = {
      {"margeHaut", "Haut"}, {"margeBas", "Bas"}, {"margeGauche", "Gauche"}, {"margeDroite", "Droite"}};
  for (const auto& [champ, libelle] : marges) {
    b::ouvrirClasse(h, "label", "imp-marge");
    b::ajouterTexte(h, libelle);
    b::vide(h, "br");
    // The min and max here only guide the browser; values are checked again when they are read
    // back.
    b::vide(h, "input", {{"type", "number"}, {"min", 5}, {"max", 50}, {"step", 1}, {"data-mep", champ},
                         {"value", nombreChamp(m[champ])}, {"class", "imp-nombre"}});
    b::fermer(h, "label");
  }
  b::fermer(h, "div");
  titre("Taille du logo (mm)");
  b::ouvrir(h, "div");
  b::vide(h, "input", {{"type", "number"}, {"id", "mepLogo"}, {"min", 5}, {"max", 40}, {"step", 1},
                       {"value", nombreChamp(m["tailleLogo"])}, {"class", "imp-nombre"}});
  b::texteClasse(h, "span", "hint", " — hauteur du logo en en-tête (PDF et Word)");
  b::fermer(h, "div");
  titre("Pied de page");
  b::ouvrirClasse(h, "label", "imp-case");
  // The box reflects piedReglages, so a missing setting shows as checked.
  b::vide(h, "input", {{"type", "checkbox"}, {"id", "mepPiedCoord"}, b::drapeau("checked", piedReglages(m).avecCoordonnees)});
  b::ajouterTexte(h, " Afficher les coordonnées de l'entreprise");
  b::fermer(h, "label");
  // The browser limit is 200 characters; the value kept is still cut to LONGUEUR_MENTION_PIED when
  // read back.
  b::vide(h, "input", {{"type", "text"}, {"id", "mepPiedMention"}, {"maxlength", 200}, {"value", m["piedMention"].stringOr("")},
                       {"placeholder", "Mention additionnelle (facultatif) — ex. « Document confidentiel »"},
                       {"class", "imp-mention"}});
  boutonsPied(h, "mep", "imp-pied imp-pied-large");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

}  // namespace qv
