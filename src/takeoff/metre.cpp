/*
 * Computes take-off quantities and their printed formulas from the texts typed in each line.
 * typeMetre maps any type value onto METRE_TYPES, and dimensionMetre turns any JSON value into a
 * finite number, so the quantity functions accept whatever a loaded document holds.
 * calculImprimeMetre reads the same fields through operande, which prints a blank or refused text
 * as the value the calculation counts for it.
 */
#include "takeoff/metre.h"

#include <cmath>

#include "model/etat.h"
#include "model/nombres.h"

namespace qv {

namespace {

// Index into METRE_TYPES of the fallback type; the entry there has id "surface", the type
// nouveauPosteMetre also writes.
constexpr std::size_t TYPE_PAR_DEFAUT = 1;  // "surface"

// A finite, non-negative quantity: what cannot be measured counts nothing.
double quantiteSure(double q) { return std::isfinite(q) && q > 0 ? q : 0; }

std::string texteSaisi(const json::Value& v) { return champTexte(v); }

bool vide(const std::string& t) { return trimJs(t).empty(); }

// Returns the field's text escaped for markup, or siVide when the trimmed text is empty or
// refused; callers pass "0" or "1" to match what quantiteLigneMetre counts for that field.
std::string operande(const json::Value& ligne, const char* champ, const char* siVide) {
  const std::string t = texteSaisi(ligne[champ]);
  // A refused text prints as what it counts, like an empty one.
  return vide(t) || dimensionRefusee(ligne[champ]) ? std::string(siVide) : esc(t);
}

}  // namespace

const TypeMetre& typeMetre(std::string_view id) {
  for (const TypeMetre& t : METRE_TYPES) {
    if (t.id == id) return t;
  }
  // Any unmatched id, including an empty one, gives the surface type rather than an error.
  return METRE_TYPES[TYPE_PAR_DEFAUT];
}

const TypeMetre& typeMetre(const json::Value& id) {
  return id.isString() ? typeMetre(std::string_view(id.str())) : METRE_TYPES[TYPE_PAR_DEFAUT];
}

bool typeUtiliseChamp(const TypeMetre& t, std::string_view champ) {
  if (champ == "L") return t.L;
  if (champ == "l") return t.l;
  if (champ == "h") return t.h;
  if (champ == "nb") return t.nb;
  return champ == "designation" || champ == "deduction";
}

json::Value nouvelleLigneMetre() {
  json::Value l = json::Value::object();
  l.set("id", nextId());
  l.set("designation", "");
  l.set("L", "");
  l.set("l", "");
  l.set("h", "");
  l.set("nb", "1");
  l.set("deduction", "");
  return l;
}

json::Value nouveauPosteMetre(std::string_view nom) {
  json::Value p = json::Value::object();
  p.set("id", nextId());
  p.set("nom", nom.empty() ? std::string("Nouveau poste") : std::string(nom));
  p.set("type", "surface");
  json::Value lignes = json::Value::array();
  lignes.push(nouvelleLigneMetre());
  p.set("lignes", std::move(lignes));
  return p;
}

double quantiteLigneMetre(const json::Value& poste, const json::Value& ligne) {
  const TypeMetre& t = typeMetre(poste["type"]);
  const double L = dimensionMetre(ligne["L"]);
  const double l = dimensionMetre(ligne["l"]);
  const double h = dimensionMetre(ligne["h"]);
  const double nbLu = dimensionMetre(ligne["nb"]);
  // An nb that is empty, refused or typed 0 multiplies as 1; the unite branch reads nbLu itself,
  // so there such an nb counts 0.
  const double n = nbLu == 0 ? 1 : nbLu;
  double brut = 0;
  // Example for murs: L "4", l "3", h "2,5" and an empty nb give 2 × (4 + 3) × 2.5 × 1 = 35; a
  // deduction of "2" leaves 33, and one of "40" gives 0 through quantiteSure. Any other id
  // computes as surface, L × l × n.
  if (t.id == "ml") brut = L * n;
  else if (t.id == "murs") brut = 2 * (L + l) * h * n;
  else if (t.id == "volume") brut = L * l * h * n;
  else if (t.id == "unite") brut = nbLu;
  else brut = L * l * n;
  return quantiteSure(brut - dimensionMetre(ligne["deduction"]));
}

double dimensionMetre(const json::Value& v) {
  const std::optional<double> x = parseBusinessNumber(v);
  return x && std::isfinite(*x) ? *x : 0;
}

bool dimensionRefusee(const json::Value& v) {
  // Null and blank values are not refused: they count as the default quietly.
  if (v.isNull() || vide(texteSaisi(v))) return false;
  return !parseBusinessNumber(v);
}

std::string infoDimensionRefusee(const TypeMetre& t, std::string_view champ) {
  // Mirrors quantiteLigneMetre: only the nb of a type other than unite falls back to 1; every
  // other refused field counts 0.
  const bool compteUn = champ == "nb" && t.id != "unite";
  return std::string("Valeur non reconnue : ce champ compte pour ") + (compteUn ? "1" : "0") +
         " dans le calcul de la ligne.";
}

double quantitePosteMetre(const json::Value& poste) {
  const json::Value& lignes = poste["lignes"];
  if (!lignes.isArray()) return 0;
  double q = 0;
  for (const json::Value& l : lignes.items()) q += quantiteLigneMetre(poste, l);
  // Each line is already non-negative; this last check covers a sum that overflowed to infinity.
  return quantiteSure(q);
}

std::string calculImprimeMetre(const json::Value& poste, const json::Value& ligne) {
  const TypeMetre& t = typeMetre(poste["type"]);
  const std::string X = " × ";
  // Each early return stops at the last field its type uses: unite prints only nb, ml adds L,
  // surface adds l, murs adds h in its perimeter form, and the final return serves volume.
  if (t.id == "unite") return operande(ligne, "nb", "0") + " unité(s)";
  const std::string L = operande(ligne, "L", "0");
  const std::string nb = operande(ligne, "nb", "1");
  if (t.id == "ml") return L + X + nb;
  const std::string l = operande(ligne, "l", "0");
  if (t.id == "surface") return L + X + l + X + nb;
  const std::string h = operande(ligne, "h", "0");
  if (t.id == "murs") return "2 × (" + L + " + " + l + ")" + X + h + X + nb;
  return L + X + l + X + h + X + nb;
}

const json::Value::Array& postesMetre(const json::Value& metre) {
  static const json::Value::Array aucun;
  const json::Value& p = metre["postes"];
  return p.isArray() ? p.items() : aucun;
}

}  // namespace qv
