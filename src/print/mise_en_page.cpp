#include "print/mise_en_page.h"

#include <algorithm>
#include <cmath>

#include "model/nombres.h"
#include "model/texte.h"
#include "ui/balisage.h"

namespace qv {

namespace {

constexpr std::string_view MARGES[] = {"margeHaut", "margeBas", "margeGauche", "margeDroite"};

int chiffreHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
  for (std::size_t i = debut; i < debut + 2 && i < s.size(); ++i) {
    const int d = chiffreHex(s[i]);
    if (d < 0) break;
    v = v * 16 + d;
    lu = true;
  }
  return lu ? v : 0;
}

std::string teinte(std::string_view hex, double (*f)(double, double), double pct) {
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  static const char* const HEX = "0123456789ABCDEF";
  std::string r;
  for (std::size_t k = 0; k < 3; ++k) {
    double c = std::floor(f(lirePaire(hex, 2 * k), pct) + 0.5);
    if (!(c >= 0)) c = 0;
    if (c > 255) c = 255;
    const int n = static_cast<int>(c);
    r += HEX[n / 16];
    r += HEX[n % 16];
  }
  return r;
}

std::string mm(double v) { return json::numberToText(v) + "mm"; }

std::string texteCoupe(const json::Value& v, std::size_t n) {
  return std::string(texte::couperUtf16(v.str(), n));
}

}  // namespace

const std::vector<PosteImpression>& POSTES_IMPRESSION() {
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
  if (t.size() != 6) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return chiffreHex(c) >= 0; });
}

std::optional<double> valeurBornee(const json::Value& v, double min, double max) {
  // Number(v): numbers as they are, numeric text read, true 1, null 0...
  const double n = nombreJs(v);
  if (!std::isfinite(n) || n < min || n > max) return std::nullopt;
  return n;
}

json::Value lireMiseEnPage(const std::optional<std::string>& texte) {
  json::Value m = miseEnPageParDefaut();
  if (!texte) return m;
  auto lu = json::parse(*texte);
  if (!lu || !isPlainObject(*lu)) return m;
  const json::Value& s = *lu;
  if (s["couleur"].isString() && couleurHexValide(s["couleur"].str())) {
    m.set("couleur", majusculesAscii(s["couleur"].str()));
  }
  for (auto cle : MARGES) {
    if (!s.has(cle)) continue;
    if (auto v = valeurBornee(s[cle], MARGE_MIN, MARGE_MAX)) m.set(cle, *v);
  }
  if (s.has("tailleLogo")) {
    if (auto v = valeurBornee(s["tailleLogo"], LOGO_MIN, LOGO_MAX)) m.set("tailleLogo", *v);
  }
  if (s["piedCoordonnees"].isBool()) m.set("piedCoordonnees", s["piedCoordonnees"].boolOr(true));
  if (s["piedMention"].isString()) m.set("piedMention", texteCoupe(s["piedMention"], LONGUEUR_MENTION_PIED));
  return m;
}

json::Value chargerMiseEnPage(Reglages& r) { return lireMiseEnPage(r.getItem(CLE_MISE_EN_PAGE)); }
json::Value chargerMiseEnPage() { return chargerMiseEnPage(reglages()); }

bool stockerMiseEnPage(Reglages& r) { return r.setItem(CLE_MISE_EN_PAGE, json::stringify(etat().miseEnPage)); }
bool stockerMiseEnPage() { return stockerMiseEnPage(reglages()); }

MargesDoc margesDoc(const json::Value& m) {
  MargesDoc d;
  d.haut = m["margeHaut"].numberOr(d.haut);
  d.bas = m["margeBas"].numberOr(d.bas);
  d.gauche = m["margeGauche"].numberOr(d.gauche);
  d.droite = m["margeDroite"].numberOr(d.droite);
  return d;
}
MargesDoc margesDoc() { return margesDoc(etat().miseEnPage); }

std::string couleurPrincipaleDoc(const json::Value& m) {
  const json::Value& c = m["couleur"];
  if (c.isString() && couleurHexValide(c.str())) return majusculesAscii(c.str());
  return std::string(COULEUR_DOC_DEFAUT);
}
std::string couleurPrincipaleDoc() { return couleurPrincipaleDoc(etat().miseEnPage); }

double tailleLogoDoc(const json::Value& m) { return m["tailleLogo"].numberOr(15); }

PiedReglages piedReglages(const json::Value& m) {
  PiedReglages p;
  const json::Value& c = m["piedCoordonnees"];
  p.avecCoordonnees = !(c.isBool() && !c.boolOr(true));
  p.mention = m["piedMention"].isString() ? trimJs(m["piedMention"].str()) : std::string();
  return p;
}
PiedReglages piedReglages() { return piedReglages(etat().miseEnPage); }

std::string teinteClaire(std::string_view hex, double pct) {
  return teinte(hex, [](double c, double p) { return c + (255 - c) * p; }, pct);
}
std::string teinteFoncee(std::string_view hex, double pct) {
  return teinte(hex, [](double c, double p) { return c * (1 - p); }, pct);
}

VariablesDoc variablesDoc(const json::Value& m) {
  const std::string c = couleurPrincipaleDoc(m);
  return {"#" + c, "#" + teinteClaire(c, 0.87), mm(tailleLogoDoc(m))};
}

json::Value relireMiseEnPage(const json::Value& actuel, const ChampsMiseEnPage& c) {
  json::Value m = json::roundTrip(actuel);
  if (!m.isObject()) m = miseEnPageParDefaut();
  if (couleurHexValide(c.couleurHex)) m.set("couleur", majusculesAscii(c.couleurHex));
  const std::string* champs[] = {&c.margeHaut, &c.margeBas, &c.margeGauche, &c.margeDroite};
  for (std::size_t k = 0; k < 4; ++k) {
    if (auto v = valeurBornee(json::Value(*champs[k]), MARGE_MIN, MARGE_MAX)) m.set(MARGES[k], *v);
  }
  if (auto v = valeurBornee(json::Value(c.tailleLogo), LOGO_MIN, LOGO_MAX)) m.set("tailleLogo", *v);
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
  return v.isString() && v.str() == "paysage" ? "paysage" : "portrait";
}
std::string orientationDe(std::string_view poste) { return orientationDe(etat().impression, poste); }

std::string regleOrientationCSS(bool paysage, const MargesDoc& m) {
  std::string r = "@media print {\n";
  r += std::string("  @page { size: A4 ") + (paysage ? "landscape" : "portrait") + "; margin: 0; }\n";
  r += "  body { max-width: none !important; }\n";
  r += std::string("  .pv-page { min-height: ") + (paysage ? "210mm" : "297mm") + "; padding: " + mm(m.haut) + " " +
       mm(m.droite) + " " + mm(m.bas) + " " + mm(m.gauche) + "; }\n";
  r += "  .pv-pied { left: " + mm(m.gauche) + "; right: " + mm(m.droite) + "; bottom: " + mm(std::max(2.0, m.bas - 6)) +
       "; }\n";
  r += std::string("  .pv-sigespace { height: ") + (paysage ? "11mm" : "26mm") + "; }\n";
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

const char* const BOUTON =
    "style=\"background:#fff;border:1px solid #c5cde0;border-radius:6px;padding:6px 12px;font-size:13px;color:var(--navy)\"";


}  // namespace

std::string nombreChamp(const json::Value& v) { return v.isNumber() ? json::numberToText(v.numberOr(0)) : champTexte(v); }

std::string orientationHTML(const json::Value& impression) {
  std::string h = "<div class=\"modal-overlay\" id=\"orOverlay\"><div class=\"modal-box\" style=\"width:520px\">";
  h += balise::teteFenetre("🖨 Orientation des documents", "or");
  h += "<p class=\"hint\" style=\"font-size:12px\">Le format du papier est choisi par le logiciel au moment d'imprimer : "
       "inutile de le régler dans la fenêtre d'impression du navigateur. Le planning et les sous-détails de prix sont "
       "larges, ils se lisent mieux en paysage.</p>";
  h += "<table style=\"width:100%;border-collapse:collapse;font-size:13px\"><thead><tr>"
       "<th style=\"text-align:left;padding:4px\">Document</th><th style=\"padding:4px\">Portrait</th>"
       "<th style=\"padding:4px\">Paysage</th></tr></thead><tbody>";
  for (const auto& p : POSTES_IMPRESSION()) {
    const std::string actuelle = orientationDe(impression, p.cle);
    const std::string cle(p.cle);
    h += "<tr style=\"border-top:1px solid #eee\"><td style=\"padding:4px\">" + esc(std::string(p.libelle)) +
         "<div class=\"hint\" style=\"color:#888\">par défaut : " + std::string(p.defaut) + "</div></td>";
    for (std::string_view mot : {"portrait", "paysage"}) {
      h += "<td style=\"text-align:center;padding:4px\"><label><input type=\"radio\" name=\"or-" + cle +
           "\" value=\"" + std::string(mot) + "\" data-or=\"" + cle + "\"" + (actuelle == mot ? " checked" : "") + "> " +
           std::string(mot) + "</label></td>";
    }
    h += "</tr>";
  }
  h += "</tbody></table>";
  h += "<div style=\"display:flex;justify-content:space-between;margin-top:12px\">"
       "<button type=\"button\" id=\"orReset\" " + std::string(BOUTON) + ">Rétablir les valeurs par défaut</button>"
       "<button type=\"button\" id=\"orClose\" " + std::string(BOUTON) + ">Fermer</button></div>";
  h += "</div></div>";
  return h;
}

std::string miseEnPageHTML(const json::Value& m) {
  const std::string couleur = couleurPrincipaleDoc(m);
  std::string h = "<div class=\"modal-overlay\" id=\"mepOverlay\"><div class=\"modal-box\" style=\"width:480px\">";
  h += balise::teteFenetre("🎨 Mise en page des documents", "mep");
  h += "<p class=\"hint\" style=\"font-size:12px\">S'applique uniformément aux devis, planning, sous-détails de prix, "
       "besoins du chantier, métré, situations et consultations de prix -- au format impression/PDF et Word.</p>";
  const char* const titre = "style=\"font-weight:bold;color:var(--navy);margin:10px 0 4px\"";
  h += "<div " + std::string(titre) + ">Couleur principale</div><div style=\"display:flex;gap:8px;align-items:center\">"
       "<input type=\"color\" id=\"mepCouleur\" value=\"#" + esc(couleur) + "\">"
       "<input type=\"text\" id=\"mepCouleurHex\" maxlength=\"6\" value=\"" + esc(couleur) +
       "\" style=\"width:90px;text-transform:uppercase\"><span class=\"hint\">code hexadécimal, sans le #</span></div>";
  h += "<div " + std::string(titre) + ">Marges de page (mm)</div><div style=\"display:flex;gap:10px\">";
  const std::pair<std::string_view, std::string_view> marges[] = {
      {"margeHaut", "Haut"}, {"margeBas", "Bas"}, {"margeGauche", "Gauche"}, {"margeDroite", "Droite"}};
  for (const auto& [champ, libelle] : marges) {
    h += "<label style=\"font-size:12px\">" + std::string(libelle) +
         "<br><input type=\"number\" min=\"5\" max=\"50\" step=\"1\" data-mep=\"" + std::string(champ) + "\" value=\"" +
         esc(nombreChamp(m[champ])) + "\" style=\"width:70px\"></label>";
  }
  h += "</div>";
  h += "<div " + std::string(titre) + ">Taille du logo (mm)</div><div>"
       "<input type=\"number\" id=\"mepLogo\" min=\"5\" max=\"40\" step=\"1\" value=\"" + esc(nombreChamp(m["tailleLogo"])) +
       "\" style=\"width:70px\"><span class=\"hint\"> — hauteur du logo en en-tête (PDF et Word)</span></div>";
  h += "<div " + std::string(titre) + ">Pied de page</div>"
       "<label style=\"font-size:13px\"><input type=\"checkbox\" id=\"mepPiedCoord\"" +
       std::string(piedReglages(m).avecCoordonnees ? " checked" : "") +
       "> Afficher les coordonnées de l'entreprise</label>"
       "<input type=\"text\" id=\"mepPiedMention\" maxlength=\"200\" value=\"" + esc(m["piedMention"].stringOr("")) +
       "\" placeholder=\"Mention additionnelle (facultatif) — ex. « Document confidentiel »\" "
       "style=\"width:100%;margin-top:6px\">";
  h += "<div style=\"display:flex;justify-content:space-between;margin-top:14px\">"
       "<button type=\"button\" id=\"mepReset\" " + std::string(BOUTON) + ">Rétablir les valeurs par défaut</button>"
       "<button type=\"button\" id=\"mepClose\" " + std::string(BOUTON) + ">Fermer</button></div>";
  h += "</div></div>";
  return h;
}

}  // namespace qv
