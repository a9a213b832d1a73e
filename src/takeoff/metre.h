// The take-off ("métré"): items measured line by line, each item of a type
// that sets its unit and its formula, and the quantities computed from the
// typed dimensions.
//
// The take-off is `state.metre`, {postes: [...]}, kept exactly as typed:
// every dimension stays the text the user typed and is read leniently
// (`num`) where a quantity is computed. Quantities are never rounded here;
// they are rounded where they leave the take-off (display with `qty`,
// transfer with `roundQty`).
//
// An item (`posteMetre`): {id, nom, type, lignes}. A measurement line
// (`ligneMetre`): {id, designation, L, l, h, nb, deduction}. Loaded
// documents may hold anything in these places: every reader here accepts
// any JSON value and gives a finite, non-negative quantity.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// The five take-off types, in the order of the type choice.
struct TypeMetre {
  std::string_view id;
  std::string_view nom;
  std::string_view unite;
  bool L, l, h, nb;  // the fields the type uses
};
inline constexpr std::array<TypeMetre, 5> METRE_TYPES{{
    {"ml", "Linéaire", "ml", true, false, false, true},
    {"surface", "Surface (L × l)", "m²", true, true, false, true},
    {"murs", "Surface de murs (périmètre × h)", "m²", true, true, true, true},
    {"volume", "Volume (L × l × h)", "m³", true, true, true, true},
    {"unite", "Nombre (unités)", "U", false, false, false, true},
}};

// The type of that id; an id that names no type (or is not a text) gives
// the "surface" type.
const TypeMetre& typeMetre(std::string_view id);
const TypeMetre& typeMetre(const json::Value& id);
// True when the type uses that line field ("L", "l", "h", "nb"); the
// designation and the deduction are used by every type.
bool typeUtiliseChamp(const TypeMetre& t, std::string_view champ);

// A new item: that name ("Nouveau poste" when empty), type "surface", one
// new line. Identifiers come from nextId().
json::Value nouveauPosteMetre(std::string_view nom);
// A new line: nb "1", every other field empty.
json::Value nouvelleLigneMetre();

// A dimension (L, l, h, nb or the deduction) as the calculation reads it:
// the number typed, read as the editor reads a quantity ("12,5", "-2",
// "1 250,5"); an empty or refused text ("abc", "12,5 m2", "1e2") counts 0.
double dimensionMetre(const json::Value& v);
// True when the typed text is neither empty nor a number: the window marks
// the field, as the editor marks a refused quantity.
bool dimensionRefusee(const json::Value& v);
// The title of a refused field, saying what the calculation counts
// instead: 0, or 1 for the count of a type that multiplies by it.
std::string infoDimensionRefusee(const TypeMetre& t, std::string_view champ);

// The line's quantity in the item's unit: max(0, gross − deduction). A
// result that is not a finite number (absurd dimensions) counts 0.
double quantiteLigneMetre(const json::Value& poste, const json::Value& ligne);
// The exact sum of the item's line quantities (0 without lines, 0 when the
// sum is not finite).
double quantitePosteMetre(const json::Value& poste);

// The printed calculation of a line, markup-safe: each operand is the typed
// text escaped, an empty L, l or h written "0", an empty nb "1" ("0" for
// the "unite" type).
std::string calculImprimeMetre(const json::Value& poste, const json::Value& ligne);

// The items of a take-off record (empty when it holds no list).
const json::Value::Array& postesMetre(const json::Value& metre);

}  // namespace qv
