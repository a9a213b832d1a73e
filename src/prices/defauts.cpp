/*
 * Builds the default price base and sub-detail catalogue. It inflates and parses the compiled-in
 * JSON texts, appends the scripted lot 17, cladding and tile records through small record
 * builders, then rescales every price for a country pack. The additions run in a fixed order
 * because the laying articles read the tiles and the F191 and F207 supplies that earlier additions
 * put in the base. The page's defaults are prepared ahead into a static holder. On first use of
 * DEFAULT_BASE_PRIX or DEFAULT_SOUS_DETAILS_CATALOG they are moved out, converted for PACK() and
 * frozen, while construireDefautsPrix builds an independent copy at each call.
 */
#include "prices/defauts.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/constantes.h"
#include "model/inflation.h"
#include "model/nombres.h"
#include "prices/donnees_prix.h"

namespace qv {

using json::Value;

namespace {

// The shipped text, held compressed in the program. On the page its bytes
// come with the module's second part, whose instantiation writes them in
// place (tools/donnees-module.mjs): only that part's code reads them; read
// before, they are zeros and do not inflate (the error below).
std::string texteDonnee(const char* octets, std::size_t taille, std::size_t tailleTexte, const char* nom) {
  // decompresser gets the expected text length along with the compressed bytes; an empty optional
  // becomes a runtime_error naming the file, so callers never receive a partial text.
  std::optional<std::string> texte = inflation::decompresser(std::string_view(octets, taille), tailleTexte);
  if (!texte) throw std::runtime_error(std::string("données de prix illisibles : ") + nom);
  return std::move(*texte);
}

// A failed parse throws with the same message as an unreadable payload, so both faults surface the
// file name in one form.
Value lireDonnee(const std::string& texte, const char* nom) {
  auto v = json::parse(texte);
  if (!v) throw std::runtime_error(std::string("données de prix illisibles : ") + nom);
  return std::move(*v);
}


// ---- Records of the additions ----------------------------------------------
struct Fourniture {
  const char* code;
  const char* designation;
  const char* categorie;
  const char* unite;
  // Copied as the record's pu, and also the price of every component built from the record.
  double pu;
};

// Supplier, reference and link are left empty and the source gets a fixed estimate label; code,
// categorie and pu are the keys read later by referenceParCode and adapterPrixAuPays.
Value fournitureSansFournisseur(const Fourniture& f) {
  Value r = Value::object();
  r.set("code", f.code);
  r.set("designation", f.designation);
  r.set("categorie", f.categorie);
  r.set("fournisseur", "");
  r.set("ref", "");
  r.set("unite", f.unite);
  r.set("pu", f.pu);
  r.set("source", "Estimation 2026");
  r.set("lien", "");
  return r;
}

// A labour or equipment record for the base: no category or supplier fields, only code, label,
// unit, price and an empty link.
Value reference(const char* code, const char* designation, const char* unite, double pu) {
  Value r = Value::object();
  r.set("code", code);
  r.set("designation", designation);
  r.set("unite", unite);
  r.set("pu", pu);
  r.set("lien", "");
  return r;
}

// One sub-detail component; supplies and labour use the same six keys, and adapterPrixAuPays later
// looks up its code to replace pu.
Value composant(const Value& designation, const Value& unite, double quantite, const Value& pu,
                const Value& code, const Value& lien) {
  Value c = Value::object();
  c.set("designation", designation);
  c.set("unite", unite);
  c.set("quantite", quantite);
  c.set("pu", pu);
  c.set("code", code);
  c.set("lien", lien);
  return c;
}

// A supply component copied from a reference record.
Value composantDe(const Value& ref, double quantite, bool avecLien) {
  // Values are taken from the base record as they stand, so the component carries whatever price
  // the base holds at that moment; without avecLien the link becomes an empty string.
  return composant(ref["designation"], ref["unite"], quantite, ref["pu"], ref["code"],
                   avecLien ? ref["lien"] : Value(""));
}

Value composantFourniture(const Fourniture& f, double quantite) {
  return composant(f.designation, f.unite, quantite, f.pu, f.code, "");
}

// Labour at the three fixed rates of the additions.
Value heures(const char* code, double h) {
  // The additions only pass P021, P022, P013 and P009; designation and rate come from the code,
  // not from the base.
  std::string_view c = code;
  const char* designation = c == "P021"   ? "Charpentier bois qualifie"
                            : c == "P022" ? "Couvreur-zingueur qualifie"
                            : c == "P013" ? "Carreleur qualifie"
                                          : "Manoeuvre (N1)";
  // P009 at 28, P013 at 38, and P021 and P022 at 42, as the lot 17 addition also puts them in the
  // base.
  double taux = c == "P009" ? 28 : c == "P013" ? 38 : 42;
  return composant(designation, "H", h, taux, code, "");
}

// No equipment, yields of 1 and the default coefficient; fiabilite is always estime, and maj is
// written only when true, so other articles lack the key.
Value article(const char* titre, const char* unite, std::string_view lot, bool maj, Value fournitures,
              Value mainOeuvre, double perte) {
  Value a = Value::object();
  a.set("titre", titre);
  a.set("unite", unite);
  a.set("lot", lot);
  a.set("fiabilite", "estime");
  if (maj) a.set("maj", true);
  a.set("fourniture", std::move(fournitures));
  a.set("materiel", Value::array());
  a.set("mainOeuvre", std::move(mainOeuvre));
  a.set("perte", perte);
  a.set("rendementMateriel", 1);
  a.set("rendementMo", 1);
  a.set("coef", COEF_DEFAUT);
  return a;
}

// Returns the named member as an array to push into; a missing member, or one of any other type,
// is replaced by a new empty array, whose reference is returned.
Value& liste(Value& base, std::string_view nom) {
  Value* l = base.find(nom);
  if (!l || !l->isArray()) return base.set(nom, Value::array());
  return *l;
}

// Linear scan for the first object whose code is a string equal to code; non-objects and
// non-string codes are passed over, and nullptr means absent.
const Value* referenceParCode(const Value& liste, std::string_view code) {
  for (const Value& r : liste.items()) {
    if (r.isObject() && r["code"].isString() && r["code"].str() == code) return &r;
  }
  return nullptr;
}

// True when some object of the catalogue has this lot and this title, both as strings; the
// additions use it to avoid appending an article twice.
bool lotATitre(const Value& catalog, std::string_view lot, std::string_view titre) {
  for (const Value& a : catalog.items()) {
    if (a.isObject() && a["lot"].isString() && a["lot"].str() == lot && a["titre"].isString() &&
        a["titre"].str() == titre)
      return true;
  }
  return false;
}

// ---- Lot 17 -------------------------------------------------------------------
const Fourniture LOT17[] = {
    {"F188", "Bois de charpente sapin/epicea traite classe 2 (section courante)", "CHARPENTE BOIS", "M3", 520},
    {"F189", "Chevron sapin traite classe 2 - 63x75 mm", "CHARPENTE BOIS", "ML", 3.2},
    {"F190", "Panne sapin traite - 75x225 mm", "CHARPENTE BOIS", "ML", 12.5},
    {"F191", "Liteau sapin traite classe 2 - 27x40 mm", "CHARPENTE BOIS", "ML", 0.85},
    {"F192", "Contre-latte sapin traite - 22x40 mm", "CHARPENTE BOIS", "ML", 0.7},
    {"F193", "Volige sapin 18 mm (voligeage)", "CHARPENTE BOIS", "M2", 12},
    {"F194", "Panneau OSB3 18 mm (support de couverture)", "CHARPENTE BOIS", "M2", 11},
    {"F195", "Ecran de sous-toiture HPV (haute permeabilite)", "COUVERTURE", "M2", 2.2},
    {"F196", "Poutre en lamelle-colle GL24h (BLC)", "CHARPENTE BOIS", "M3", 1250},
    {"F197", "Sabot / etrier de charpente galvanise", "CHARPENTE BOIS", "U", 3.5},
    {"F198", "Tire-fond / boulon de charpente", "CHARPENTE BOIS", "U", 0.6},
    {"F199", "Fermette industrielle sapin (ramenee au m2 de surface, portee <= 10 m)", "CHARPENTE BOIS", "M2", 30},
    {"F200", "Lasure / traitement fongicide-insecticide charpente", "CHARPENTE BOIS", "M2", 1.8},
    {"F201", "Tuile terre cuite a emboitement grand moule (~10/m2)", "COUVERTURE", "M2", 16},
    {"F202", "Tuile plate terre cuite (~60/m2)", "COUVERTURE", "M2", 34},
    {"F203", "Tuile beton a emboitement", "COUVERTURE", "M2", 12},
    {"F204", "Ardoise naturelle 32x22 cm", "COUVERTURE", "M2", 55},
    {"F205", "Ardoise fibrociment", "COUVERTURE", "M2", 22},
    {"F206", "Panneau sandwich bac acier double peau isole 40 mm (couverture)", "COUVERTURE", "M2", 34},
    {"F207", "Crochet / clou / fixation de couverture (par m2)", "COUVERTURE", "M2", 2.5},
    {"F208", "Faitiere a emboitement terre cuite", "COUVERTURE", "ML", 9},
    {"F209", "Tuile de rive (droite/gauche)", "COUVERTURE", "ML", 9},
    {"F210", "Chatiere / tuile a douille de ventilation", "COUVERTURE", "U", 12},
    {"F211", "Closoir ventile souple (faitage / aretier)", "COUVERTURE", "ML", 6},
    {"F212", "Zinc en feuille/rouleau (noue, solin, bande) - quartz", "ZINGUERIE", "M2", 38},
    {"F213", "Noue zinc prefabriquee", "ZINGUERIE", "ML", 22},
    {"F214", "Bande de solin zinc + closoir mousse", "ZINGUERIE", "ML", 14},
    {"F215", "Gouttiere zinc demi-ronde pendante (developpe 33)", "ZINGUERIE", "ML", 16},
    {"F216", "Descente EP zinc Diam. 80 mm", "ZINGUERIE", "ML", 15},
    {"F217", "Crochet / accessoires de gouttiere (par ml)", "ZINGUERIE", "ML", 3},
    {"F218", "Fenetre de toit 78x98 cm + raccord d'etancheite", "COUVERTURE", "U", 320},
    {"F219", "Planche de rive sapin/PVC + habillage", "COUVERTURE", "ML", 8},
    {"F220", "Sous-face de debord de toit (lambris PVC/bois)", "COUVERTURE", "M2", 22},
};

// A supply number and its quantity per unit of the article.
struct Quantite {
  int numero;  // F188 + index in LOT17 ... given as the code's number
  double q;
};
// One lot 17 article: its supply quantities and the hours for P021, P022 and P009, where 0 leaves
// that labour line out.
struct ArticleLot17 {
  const char* titre;
  const char* unite;
  std::vector<Quantite> fournitures;
  double p021, p022, p009;
  // Waste rate, passed to article as perte.
  double perte;
};

// A function-local static, built on first call and shared afterwards; every numero in it lies
// between 188 and 220, as the index computation in ajouterLotCharpenteCouverture requires.
const std::vector<ArticleLot17>& articlesLot17() {
  static const std::vector<ArticleLot17> a = {
      {"CHARPENTE TRADITIONNELLE BOIS (fermes, pannes, chevrons) FOURNIE ET POSEE", "M2", {{188, 0.045}, {197, 2}, {198, 4}}, 0.8, 0, 0.4, 0.10},
      {"CHARPENTE INDUSTRIELLE A FERMETTES FOURNIE ET POSEE", "M2", {{199, 1}, {197, 1}, {198, 2}}, 0.25, 0, 0.12, 0.05},
      {"POUTRE EN LAMELLE-COLLE GL24h FOURNIE ET POSEE", "M3", {{196, 1}, {197, 8}, {198, 16}}, 9, 0, 6, 0.05},
      {"CHEVRONNAGE SAPIN 63x75 FOURNI ET POSE", "ML", {{189, 1}, {198, 0.5}}, 0.15, 0, 0.08, 0.10},
      {"PANNES SAPIN FOURNIES ET POSEES", "ML", {{190, 1}, {197, 0.4}, {198, 1}}, 0.25, 0, 0.15, 0.08},
      {"LITELAGE ET CONTRE-LITELAGE POUR TUILES", "M2", {{191, 3.3}, {192, 1.1}, {198, 0.5}}, 0.2, 0, 0.1, 0.10},
      {"VOLIGEAGE SAPIN 18 mm", "M2", {{193, 1.05}, {198, 0.6}}, 0.25, 0, 0.12, 0.08},
      {"SUPPORT OSB3 18 mm POUR COUVERTURE", "M2", {{194, 1.05}, {198, 0.6}}, 0.2, 0, 0.1, 0.08},
      {"ECRAN DE SOUS-TOITURE HPV + CONTRE-LATTAGE", "M2", {{195, 1.1}, {192, 1.1}}, 0, 0.12, 0.06, 0.10},
      {"TRAITEMENT FONGICIDE-INSECTICIDE DE CHARPENTE", "M2", {{200, 1}}, 0.05, 0, 0, 0},
      {"COUVERTURE TUILES TERRE CUITE MECANIQUES GRAND MOULE", "M2", {{201, 1}, {207, 1}}, 0, 0.5, 0.25, 0.08},
      {"COUVERTURE TUILES PLATES TERRE CUITE", "M2", {{202, 1}, {207, 1}}, 0, 0.9, 0.4, 0.10},
      {"COUVERTURE TUILES BETON A EMBOITEMENT", "M2", {{203, 1}, {207, 1}}, 0, 0.45, 0.22, 0.08},
      {"COUVERTURE ARDOISES NATURELLES (pose au crochet)", "M2", {{204, 1}, {207, 1.5}}, 0, 1.1, 0.5, 0.10},
      {"COUVERTURE ARDOISES FIBROCIMENT", "M2", {{205, 1}, {207, 1.2}}, 0, 0.5, 0.25, 0.08},
      {"COUVERTURE PANNEAU SANDWICH BAC ACIER DOUBLE PEAU ISOLE 40 mm", "M2", {{206, 1.05}, {207, 1}}, 0, 0.25, 0.15, 0.05},
      {"FAITAGE A SEC (closoir ventile + faitieres)", "ML", {{208, 1}, {211, 1}}, 0, 0.35, 0.15, 0.05},
      {"RIVES (tuiles de rive + fixation)", "ML", {{209, 1}}, 0, 0.35, 0.15, 0.05},
      {"ARETIER A SEC (closoir + tuiles d'aretier)", "ML", {{208, 1}, {211, 1}}, 0, 0.45, 0.2, 0.05},
      {"NOUE ZINC", "ML", {{213, 1}}, 0, 0.6, 0.25, 0.08},
      {"SOLIN / BANDE DE SOLIN ZINC AU DROIT DES MURS", "ML", {{214, 1}}, 0, 0.5, 0.2, 0.08},
      {"GOUTTIERE ZINC DEMI-RONDE PENDANTE", "ML", {{215, 1}, {217, 1}}, 0, 0.4, 0.2, 0.05},
      {"DESCENTE EP ZINC Diam. 80 mm", "ML", {{216, 1}, {217, 0.5}}, 0, 0.35, 0.15, 0.05},
      {"CHATIERES DE VENTILATION", "U", {{210, 1}}, 0, 0.4, 0.1, 0},
      {"FENETRE DE TOIT 78x98 FOURNIE ET POSEE", "U", {{218, 1}, {214, 3}}, 0, 4, 2, 0.02},
      {"HABILLAGE PLANCHE DE RIVE ET SOUS-FACE DE DEBORD DE TOIT", "ML", {{219, 1}, {220, 0.6}, {198, 2}}, 0, 0.4, 0.2, 0.05},
  };
  return a;
}

// ---- Wall cladding --------------------------------------------------------------
const Fourniture PLAQUETTE[] = {
    {"F221", "Plaquette de parement terre cuite (parement mural)", "REVETEMENT MURAL", "M2", 42},
    {"F222", "Mortier-colle flex pour plaquette de parement (sac 25 kg)", "REVETEMENT MURAL", "SAC", 22},
    {"F223", "Mortier de jointoiement pour plaquette de parement (sac 25 kg)", "REVETEMENT MURAL", "SAC", 18},
};
// The lot that the cladding article is filed under and checked against.
constexpr std::string_view LOT_REVETEMENT = "8. REVETEMENT DES MURS ET DES SOLS";
constexpr const char* TITRE_PLAQUETTE = "PLAQUETTE DE PAREMENT FOURNIE ET POSEE";

// ---- Tiles ------------------------------------------------------------------------
struct Tuile {
  const char* code;
  const char* designation;
  double prixMille;  // per thousand, tax included
  const char* ref;   // the distributor's article number
  const char* page;  // its product page, under the distributor's site
  // Laying article
  const char* titrePose;
  // Pieces per m2: the tile's quantity in its laying article and one factor of the batten length.
  double parM2;
  // Multiplied by parM2 for the F191 quantity per m2; e.g. 59 × 0.17 = 10.03 becomes 10.0 once
  // rounded to one decimal.
  double largeur;  // metres
  // Hours per m2 for P022 and P009 in the laying article.
  double hCouvreur, hManoeuvre;
};
// Each tile gives one base supply in the tile import and one laying article in ajouterPoseTuiles,
// both keyed by its code.
const Tuile TUILES[] = {
    {"F224", "Tuile plate terre cuite Sologne 1P17 17x28 rouge flamme (TERREAL)", 1989.90, "BA718204",
     "tuile-plate-sologne-1p17-17x28-rouge-flamme-ba718204",
     "POSE COUVERTURE TUILE PLATE Sologne 1P17 (TERREAL) - fournie et posee", 59, 0.17, 0.85, 0.40},
    {"F225", "Tuile plate terre cuite Eminence 1EM 17x27 rouge flamme, tenons encastres (TERREAL)", 2015.42, "BA718229",
     "tuile-plate-eminence-1em-17x27-rouge-flamme-ba718229",
     "POSE COUVERTURE TUILE PLATE Eminence 1EM (TERREAL) - fournie et posee", 62, 0.17, 0.85, 0.40},
    {"F226", "Tuile plate terre cuite 301 27x17 ton anthracite (KORAMIC)", 3026.98, "BA722651",
     "tuile-plate-301-27x17-anthracite-ba722651",
     "POSE COUVERTURE TUILE PLATE 301 anthracite (KORAMIC) - fournie et posee", 60, 0.17, 0.85, 0.40},
    {"F227", "Tuile plate terre cuite Plate de Pays 27x17 rouge vieilli (MONIER)", 1612.82, "BA725530",
     "tuile-plate-de-pays-27x17-rouge-vieilli-ba725530",
     "POSE COUVERTURE TUILE PLATE de Pays (MONIER) - fournie et posee", 60, 0.17, 0.85, 0.40},
    {"F228", "Tuile plate terre cuite Rustique Normande 1NO 17x27 vieilli clair (TERREAL)", 1728.10, "BA718297",
     "tuile-plate-rustique-normande-1no-17x27-vieilli-clair-ba718297",
     "POSE COUVERTURE TUILE PLATE Rustique Normande 1NO (TERREAL) - fournie et posee", 62, 0.17, 0.85, 0.40},
    {"F229", "Tuile plate terre cuite Perigord 1PG 18x28 vieille surface (TERREAL)", 2067.55, "BA718310",
     "tuile-plate-perigord-1pg-18x28-vieille-surface-ba718310",
     "POSE COUVERTURE TUILE PLATE Perigord 1PG (TERREAL) - fournie et posee", 55, 0.18, 0.80, 0.38},
    {"F230", "Tuile plate terre cuite Segala 1P20 20x30 vieille terre (TERREAL)", 2492.74, "BA718335",
     "tuile-plate-segala-1p20-20x30-vieille-terre-ba718335",
     "POSE COUVERTURE TUILE PLATE Segala 1P20 (TERREAL) - fournie et posee", 45, 0.20, 0.70, 0.35},
};
// The distributor of the tiles is the shipped supplier FO001.
constexpr std::string_view CODE_DISTRIBUTEUR = "FO001";
// Supplier text used when no base supply already names FO001.
constexpr std::string_view FOURNISSEUR_DISTRIBUTEUR_LIVRE = "FO001 - BATIVAL NEGOCE";
// Prefix joined with each tile's page to form its link.
constexpr std::string_view SITE_DISTRIBUTEUR = "https://batival-negoce.example.com/produit/";

// Rounds halves toward positive infinity: 1.25 to one decimal gives floor(13) / 10 = 1.3, while
// -1.25 gives floor(-12) / 10 = -1.2.
double arrondiMoitieHaut(double v, int decimales) {
  double p = std::pow(10.0, decimales);
  return std::floor(v * p + 0.5) / p;
}

// ---- Conversion ---------------------------------------------------------------
const std::map<std::string_view, std::string_view>& famillesPrix() {
  // Supply category to price family; several categories share a family, and unlisted categories
  // have none.
  static const std::map<std::string_view, std::string_view> m = {
      {"CIMENTS & LIANTS", "ciment"},
      {"GRANULATS", "granulats"},
      {"REMBLAIS / GRAVES", "granulats"},
      {"ACIER & ARMATURES", "acier"},
      {"ACIER / ARMATURES", "acier"},
      {"BETON PRET A L'EMPLOI", "bpe"},
      {"BLOCS & MACONNERIE", "bloc"},
      {"BRIQUES TERRE CUITE", "brique"},
      {"PLANCHER", "hourdis"},
      {"BOIS DE COFFRAGE", "bois"},
      {"ETAIEMENT / RENFORT PROVISOIRE", "bois"},
      {"ISOLATION THERMIQUE", "isolant"},
      {"ISOLANTS SOUS DALLE", "isolant"},
      {"PROFILES METALLIQUES", "profile"},
      {"BOULONNERIE / ASSEMBLAGE METALLIQUE", "profile"},
  };
  return m;
}

// Reference hourly rate per group, the divisor when a pack's rate rescales a French price;
// qualifie is the fallback for any other group.
double tauxReferenceFr(std::string_view groupe) {
  return groupe == "chef" ? 48 : groupe == "manoeuvre" ? 28 : 38;
}
// The pack's hourly rate for the same group, again with qualifie as the fallback.
double tauxPays(const PrixPays& p, std::string_view groupe) {
  return groupe == "chef" ? p.mo.chef : groupe == "manoeuvre" ? p.mo.manoeuvre : p.mo.qualifie;
}

// Space and the control characters from tab to carriage return (9 to 13).
bool estBlanc(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// parseFloat on a text: leading blanks, sign, digits with a point and an
// exponent; NaN when no number starts the text.
double premierNombre(std::string_view t) {
  // e.g. "  -3.5e2 €" scans to "-3.5e2" and gives -350.
  std::size_t i = 0;
  while (i < t.size() && estBlanc(static_cast<unsigned char>(t[i]))) ++i;
  std::size_t debut = i;
  // A sign with no digits after it ends in NaN below.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits on both sides of the point are counted, so ".5" and "5." are numbers, but "." alone is
  // not.
  std::size_t chiffres = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++chiffres;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++chiffres;
  }
  if (chiffres == 0) return NAN;
  // The exponent is kept only when at least one digit follows e and its sign; "2e+" stops at "2".
  std::size_t fin = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    std::size_t k = j;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    if (k > j) fin = k;
  }
  // The scanned text is a plain decimal number: num() reads it exactly.
  return num(t.substr(debut, fin - debut));
}

}  // namespace

// Read from the embedded text at each call: the page asks for them once, to
// build its defaults, and a parsed copy kept for the page's life would hold
// the catalogue's tree a third time in the module's memory.
std::string texteBasePrixLivree() {
  // Each call inflates a new copy of the text; unreadable bytes throw.
  return texteDonnee(data::base_prix, data::base_prix_size, data::base_prix_taille_texte, "base-prix.json");
}
std::string texteCatalogueLivre() {
  return texteDonnee(data::catalogue_prix, data::catalogue_prix_size, data::catalogue_prix_taille_texte, "catalogue.json");
}
// Fresh parsed copies at each call; a parse failure throws.
Value basePrixLivree() { return lireDonnee(texteBasePrixLivree(), "base-prix.json"); }
Value catalogueLivre() { return lireDonnee(texteCatalogueLivre(), "catalogue.json"); }

// ---- Additions ------------------------------------------------------------------

void ajouterLotCharpenteCouverture(Value& base, Value& catalog) {
  // Everything here is appended without looking for existing codes or titles, unlike the other
  // additions; every caller in this file passes freshly read shipped data.
  ajouterLotOfficiel(LOT_CHARPENTE_COUVERTURE);
  Value& mo = liste(base, "mainOeuvre");
  mo.push(reference("P021", "Charpentier bois qualifie", "H", 42));
  mo.push(reference("P022", "Couvreur-zingueur qualifie", "H", 42));
  Value& mat = liste(base, "materiel");
  mat.push(reference("M029", "Camion-grue / grue mobile (levage charpente)", "J", 650));
  mat.push(reference("M030", "Nacelle elevatrice (PEMP) 12 m", "J", 190));
  Value& fourn = liste(base, "fournitures");
  // All 33 supplies, in table order.
  for (const Fourniture& f : LOT17) fourn.push(fournitureSansFournisseur(f));
  // A catalogue that is not an array is replaced by an empty one before the articles are pushed.
  if (!catalog.isArray()) catalog = Value::array();
  for (const ArticleLot17& a : articlesLot17()) {
    Value f = Value::array();
    // q.numero - 188 maps F188 to index 0, so F199 is LOT17[11].
    for (const Quantite& q : a.fournitures) f.push(composantFourniture(LOT17[q.numero - 188], q.q));
    Value m = Value::array();
    // Zero hours drop the line: e.g. the roofing articles carry only P022 and P009.
    if (a.p021) m.push(heures("P021", a.p021));
    if (a.p022) m.push(heures("P022", a.p022));
    if (a.p009) m.push(heures("P009", a.p009));
    // Lot 17 articles are not marked maj, unlike the cladding and laying articles.
    catalog.push(article(a.titre, a.unite, LOT_CHARPENTE_COUVERTURE, false, std::move(f), std::move(m), a.perte));
  }
}

void ajouterPlaquetteParement(Value& base, Value& catalog) {
  Value& fourn = liste(base, "fournitures");
  for (const Fourniture& f : PLAQUETTE) {
    // A supply already present under its code is kept as it is, with its own price.
    if (!referenceParCode(fourn, f.code)) fourn.push(fournitureSansFournisseur(f));
  }
  if (!catalog.isArray()) catalog = Value::array();
  // The article is skipped when lot 8 already has its title, although missing supplies were still
  // added above.
  if (lotATitre(catalog, LOT_REVETEMENT, TITRE_PLAQUETTE)) return;
  Value f = Value::array();
  // Per m2: the cladding itself, 0.25 bag of adhesive and 0.15 bag of joint mortar, with 0.8 h of
  // P013, 0.3 h of P009 and 10 % waste.
  f.push(composantFourniture(PLAQUETTE[0], 1));
  f.push(composantFourniture(PLAQUETTE[1], 0.25));
  f.push(composantFourniture(PLAQUETTE[2], 0.15));
  Value m = Value::array();
  m.push(heures("P013", 0.8));
  m.push(heures("P009", 0.3));
  catalog.push(article(TITRE_PLAQUETTE, "M2", LOT_REVETEMENT, true, std::move(f), std::move(m), 0.10));
}

// e.g. 1612.82 per thousand: / 1.20 = 1344.0167, / 1000 = 1.3440167, rounded to 1.344.
double prixTuileParPiece(double prixMilleTTC) { return arrondiMoitieHaut(prixMilleTTC / 1.20 / 1000, 3); }

void importerTuilesPlatesPointP(Value& base) {
  // Looks for a supplier text starting with FO001, so that the tiles reuse the base's own wording
  // for that supplier.
  Value& fourn = liste(base, "fournitures");
  // The distributor is the shipped supplier FO001, under its own text.
  std::string fournisseur(FOURNISSEUR_DISTRIBUTEUR_LIVRE);
  for (const Value& r : fourn.items()) {
    const std::string& t = r["fournisseur"].str();
    // A prefix match; on a shorter text substr yields the whole text, which then differs.
    if (t.substr(0, CODE_DISTRIBUTEUR.size()) == CODE_DISTRIBUTEUR) {
      fournisseur = t;
      break;
    }
  }
  auto tiret = fournisseur.find(" - ");
  // Distributor name for the source: the part after the first " - ", or the whole supplier text
  // when there is none.
  std::string distributeur = tiret == std::string::npos ? fournisseur : fournisseur.substr(tiret + 3);
  for (const Tuile& t : TUILES) {
    // A tile whose code is already in the base is left untouched, so a repeated import adds
    // nothing.
    if (referenceParCode(fourn, t.code)) continue;
    // The price per thousand as text with a decimal comma, used only in the readable source.
    std::string prix = texteDecimal(t.prixMille, 2);
    for (char& c : prix)
      if (c == '.') c = ',';
    Value r = Value::object();
    r.set("code", t.code);
    r.set("designation", t.designation);
    r.set("categorie", "COUVERTURE");
    r.set("fournisseur", fournisseur);
    r.set("ref", t.ref);
    r.set("unite", "U");
    // Stored per piece without tax, while the source keeps the per-thousand price it came from.
    r.set("pu", prixTuileParPiece(t.prixMille));
    r.set("source", distributeur + " prix catalogue " + prix +
                        " EUR TTC/1000 (dont eco-part 12 EUR), converti HT/piece");
    r.set("lien", std::string(SITE_DISTRIBUTEUR) + t.page);
    fourn.push(std::move(r));
  }
}

void ajouterPoseTuiles(Value& base, Value& catalog) {
  // Reads the tiles and the F191 and F207 supplies from the base, so it must run after the tile
  // import and the lot 17 addition.
  const Value& fourn = liste(base, "fournitures");
  if (!catalog.isArray()) catalog = Value::array();
  for (const Tuile& t : TUILES) {
    const Value* tuile = referenceParCode(fourn, t.code);
    // A tile missing from the base gets no laying article.
    if (!tuile) continue;
    // Batten length per m2, e.g. 45 × 0.20 = 9.0 for F230.
    double liteaux = arrondiMoitieHaut(t.parM2 * t.largeur, 1);
    Value f = Value::array();
    // The components copy the base record's price and link, so the article follows the imported
    // per-piece price.
    f.push(composantDe(*tuile, t.parM2, true));
    // Battens and fixings are added only when their supplies exist; otherwise the article has the
    // tile alone.
    if (const Value* r = referenceParCode(fourn, "F191")) f.push(composantDe(*r, liteaux, true));
    if (const Value* r = referenceParCode(fourn, "F207")) f.push(composantDe(*r, 1, true));
    Value m = Value::array();
    m.push(heures("P022", t.hCouvreur));
    m.push(heures("P009", t.hManoeuvre));
    // When lot 17 already has this title, the existing article is kept and the new one dropped.
    if (lotATitre(catalog, LOT_CHARPENTE_COUVERTURE, t.titrePose)) continue;
    catalog.push(article(t.titrePose, "M2", LOT_CHARPENTE_COUVERTURE, true, std::move(f), std::move(m), 0.05));
  }
}

// The order matters: the laying articles need the tiles imported and the lot 17 supplies present.
void appliquerAjoutsDefauts(Value& base, Value& catalog) {
  ajouterLotCharpenteCouverture(base, catalog);
  ajouterPlaquetteParement(base, catalog);
  importerTuilesPlatesPointP(base);
  ajouterPoseTuiles(base, catalog);
}

// ---- Conversion -------------------------------------------------------------------

std::string_view famillePrix(std::string_view categorie) {
  const auto& m = famillesPrix();
  auto it = m.find(categorie);
  // An empty view for an unlisted category, on which coefMatPays falls back to the default
  // coefficient.
  return it == m.end() ? std::string_view() : it->second;
}

// Codes are matched exactly; any other code, the empty one included, counts as qualifie.
std::string_view groupeMainOeuvre(std::string_view code) {
  if (code == "P001" || code == "P002" || code == "P003") return "chef";
  if (code == "P009" || code == "P018") return "manoeuvre";
  return "qualifie";
}

double coefMatPays(const PackPays& pack, std::string_view categorie) {
  // Without pack prices the coefficient is neutral.
  if (!pack.prix) return 1;
  std::string_view famille = famillePrix(categorie);
  return famille.empty() ? pack.prix->coefMatDef : pack.prix->coefFamille(famille);
}

// e.g. P021 at 42 with a pack qualified rate of 19: 42 × 19 / 38 = 21, rounded to the currency's
// decimals; no exchange rate applies, and without pack prices puFr comes back unchanged.
double puMoPays(const PackPays& pack, std::string_view code, double puFr) {
  if (!pack.prix) return puFr;
  std::string_view g = groupeMainOeuvre(code);
  return arrondirA(puFr * tauxPays(*pack.prix, g) / tauxReferenceFr(g), pack.devise.dec);
}

// e.g. "12,5 EUR" becomes "12.5 EUR" and reads 12.5; only the first comma changes, so "1,234,5"
// reads 1.234.
double lirePrixConversion(const Value& v) {
  double x;
  if (v.isNumber()) {
    x = v.numberOr(0);
  } else if (v.isString()) {
    std::string t = v.str();
    auto virgule = t.find(',');
    if (virgule != std::string::npos) t[virgule] = '.';
    x = premierNombre(t);
  } else {
    x = NAN;
  }
  // NaN and infinities, including those from values that are neither numbers nor strings, end as
  // 0.
  return std::isfinite(x) ? x : 0;
}

// The base lists are converted first, so that the catalogue can reuse their converted prices by
// code.
void adapterPrixAuPays(Value& base, Value& catalog, const PackPays& pack) {
  // French packs and packs without prices keep the shipped prices and suppliers.
  if (pack.code == "FR" || !pack.prix) return;
  const PrixPays& p = *pack.prix;
  const int dec = pack.devise.dec;
  auto R = [dec](double v) { return arrondirA(v, dec); };
  const std::string source = "Estimation " + pack.nom + " (" + p.date + ") — à vérifier et valider";
  // Code to converted price, filled from all three base lists; a code found in several lists keeps
  // the last one written: labour over equipment over supplies.
  std::map<std::string, double, std::less<>> nouveaux;

  for (Value& r : liste(base, "fournitures").items()) {
    if (!r.isObject()) continue;
    // e.g. pu 10 with fx 0.5 and a family coefficient of 1.2 gives 6, rounded to dec.
    double pu = R(lirePrixConversion(r["pu"]) * pack.fx * coefMatPays(pack, r["categorie"].str()));
    r.set("pu", pu);
    // Supplier data no longer match the converted price, so they are cleared and the source marks
    // the estimate.
    r.set("fournisseur", "");
    r.set("ref", "");
    r.set("lien", "");
    r.set("source", source);
    if (r["code"].isString()) nouveaux.insert_or_assign(r["code"].str(), pu);
  }
  for (Value& r : liste(base, "materiel").items()) {
    if (!r.isObject()) continue;
    // Equipment uses one coefficient for every record.
    double pu = R(lirePrixConversion(r["pu"]) * pack.fx * p.coefMateriel);
    r.set("pu", pu);
    r.set("lien", "");
    if (r["code"].isString()) nouveaux.insert_or_assign(r["code"].str(), pu);
  }
  for (Value& r : liste(base, "mainOeuvre").items()) {
    if (!r.isObject()) continue;
    // Labour is rescaled through the group rates only, not through fx.
    double pu = puMoPays(pack, r["code"].str(), lirePrixConversion(r["pu"]));
    r.set("pu", pu);
    r.set("lien", "");
    if (r["code"].isString()) nouveaux.insert_or_assign(r["code"].str(), pu);
  }

  // A catalogue that is not an array is left as it is; the base is already converted.
  if (!catalog.isArray()) return;
  for (Value& a : catalog.items()) {
    if (!a.isObject()) continue;
    for (std::string_view nom : {"fourniture", "materiel", "mainOeuvre"}) {
      Value* l = a.find(nom);
      if (!l || !l->isArray()) continue;
      for (Value& c : l->items()) {
        if (!c.isObject()) continue;
        const Value& code = c["code"];
        // A component whose code the base holds takes exactly the base's converted price, so
        // articles stay in line with the base.
        auto it = code.isString() ? nouveaux.find(code.str()) : nouveaux.end();
        double pu;
        if (it != nouveaux.end()) {
          pu = it->second;
        } else {
          // Otherwise the component's own price is converted: supplies with the default material
          // coefficient, equipment as in the base, labour at the pack's qualified rate over 38,
          // with no fx.
          double prix = lirePrixConversion(c["pu"]);
          pu = nom == "fourniture" ? R(prix * pack.fx * p.coefMatDef)
               : nom == "materiel" ? R(prix * pack.fx * p.coefMateriel)
                                   : R(prix * p.mo.qualifie / 38);
        }
        c.set("pu", pu);
        // Links are cleared only when set, so a component without one gains no lien key.
        if (const Value* lien = c.find("lien"); lien && lien->truthy()) c.set("lien", "");
      }
    }
  }
}

// ---- Defaults of the page -----------------------------------------------------------

DefautsPrix construireDefautsPrix(const PackPays& pack) {
  // A fresh build for any pack, independent of the cached page defaults.
  DefautsPrix d{basePrixLivree(), catalogueLivre()};
  appliquerAjoutsDefauts(d.basePrix, d.catalog);
  adapterPrixAuPays(d.basePrix, d.catalog, pack);
  return d;
}

namespace {
// The shipped data with their additions, read ahead (preparerDefautsPrix)
// and handed over whole to the page's defaults, once.
struct Livres {
  // The prepared data until handover; empty before preparation and after.
  std::optional<DefautsPrix> donnees;
  // Set once the data have been handed over, so preparation never runs again.
  bool remis = false;
};
Livres& livres() {
  static Livres l;
  return l;
}

// Built on the first call only: it prepares the data if that did not happen ahead, moves them out
// and converts them for the pack active at that moment, so later changes of PACK() never reach it.
// If building throws, the next call tries again.
const DefautsPrix& defautsDeLaPage() {
  static const DefautsPrix d = [] {
    // Does nothing when the data are already prepared.
    preparerDefautsPrix();
    DefautsPrix r = std::move(*livres().donnees);
    // Resetting after the move empties the holder, so only one copy of the tree remains.
    livres().donnees.reset();
    livres().remis = true;
    adapterPrixAuPays(r.basePrix, r.catalog, PACK());
    return r;
  }();
  return d;
}
}  // namespace

void preparerDefautsPrix() {
  Livres& l = livres();
  // Does nothing while prepared data wait or after the handover.
  if (l.donnees || l.remis) return;
  // The additions are applied here but not the conversion, which needs the country.
  DefautsPrix d{basePrixLivree(), catalogueLivre()};
  appliquerAjoutsDefauts(d.basePrix, d.catalog);
  l.donnees = std::move(d);
}

// References into the page's static, valid for the rest of the program.
const Value& DEFAULT_BASE_PRIX() { return defautsDeLaPage().basePrix; }
const Value& DEFAULT_SOUS_DETAILS_CATALOG() { return defautsDeLaPage().catalog; }

}  // namespace qv
