// The editable price-breakdown table, shared by the line's breakdown window
// and by the catalogue editor: its markup, the totals it shows, and the
// changes that typing and its buttons make to the breakdown record.
//
// Markup contract (what the page's handlers read):
// - the table: <table class="sdtable" data-sdtable>;
// - a component field: data-sd="comp", data-cat (the list: "fourniture",
//   "materiel" or "mainOeuvre"), data-id (the component's identifier),
//   data-champ ("designation", "unite", "quantite" or "pu");
// - a parameter field: data-sd="param", data-champ ("perte",
//   "rendementMateriel", "rendementMo" or "coef");
// - the buttons 🔍 and ×: data-sd="pick" / "del" with data-cat and data-id;
// - a row's P.Total: data-ptotal = the component's identifier; the totals:
//   data-sdt = one of the keys of TotauxTableau.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// The three component lists, in the table's order, with their group heads
// and the names their add buttons give them.
struct ListeSousDetail {
  std::string_view cle;
  std::string_view titre;
  std::string_view libelle;
};
inline constexpr std::array<ListeSousDetail, 3> LISTES_SOUS_DETAIL = {{
    {"fourniture", "FOURNITURE", "Fourniture"},
    {"materiel", "MATÉRIEL", "Matériel"},
    {"mainOeuvre", "MAIN D'ŒUVRE", "Main d'œuvre"},
}};
inline constexpr std::string_view LIBELLE_PRIX_REFERENCE = "TOTAL HT DE RÉFÉRENCE";
// Columns of the table: three groups of six.
inline constexpr int COLONNES_SOUS_DETAIL = 18;

bool estListeSousDetail(std::string_view cat);

// Gives every component that has no identifier (or repeats one already met
// in the breakdown) a new one, so that each row can be found, edited and
// removed on its own. Missing lists become empty lists. True when anything
// changed.
bool assurerIdentifiants(json::Value& sd);

// Markup of the table. Components are given their identifiers first. An
// empty `libellePrix` shows "TOTAL HT DE RÉFÉRENCE"; a non-empty `titre` is
// shown in a first row across the 18 columns.
std::string buildSousDetailTable(json::Value& sd, std::string_view libellePrix = {},
                                 std::string_view titre = {});

// The row under the table whose buttons ("+ ligne Fourniture"...) append a
// component to each list, the list's key in the attribute `attribut`.
std::string boutonsAjoutSousDetail(const char* attribut);

// The texts of the table's totals, as `money` shows them (the price followed
// by a space and the currency symbol).
struct TotauxTableau {
  std::string fournBrut, matBrut, moBrut;
  std::string fournNet, matNet, moNet;
  std::string general, prix;
};
TotauxTableau totauxTableau(const json::Value& sd);
// The text of one row's P.Total.
std::string totalComposantTexte(const json::Value& composant);

// ---- Changes -----------------------------------------------------------------
// The component of that list with that identifier (the first), or nullptr.
json::Value* trouverComposant(json::Value& sd, std::string_view cat, std::string_view id);
// Stores the typed text in the component's field; false when the list, the
// component or the field is not one of the table's.
bool saisirComposant(json::Value& sd, std::string_view cat, std::string_view id, std::string_view champ,
                     std::string texte);
// Stores the typed text in perte, rendementMateriel, rendementMo or coef.
bool saisirParametre(json::Value& sd, std::string_view champ, std::string texte);
// Removes that one component; false when absent.
bool supprimerComposant(json::Value& sd, std::string_view cat, std::string_view id);
// Appends an empty component to the list; false for an unknown list.
bool ajouterComposant(json::Value& sd, std::string_view cat);

// Number of lines a multi-line field needs for that text (at least one).
int lignesTexte(std::string_view texte);

}  // namespace qv
