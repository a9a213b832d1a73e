// The price breakdown of one unit of a line or catalogue article: supplies,
// equipment and labour, a loss ratio on supplies, two yields and a markup
// coefficient; and the one computation of its price.
#pragma once

#include <string>

#include "model/json.h"

namespace qv {

// The price of one unit. The nets are rounded to the currency's decimals
// before they are added and before the coefficient applies, so that the
// printed figures add up to the printed price; the raw twins serve only
// aggregations over large quantities.
struct PrixSousDetail {
  double totFournNet = 0;
  double totMatNet = 0;
  double totMoNet = 0;
  double totalGeneral = 0;  // dry cost per unit ("déboursé sec")
  double totalHT = 0;       // sale price per unit, exclusive of tax
  double totalGeneralBrut = 0;
  double totalHTBrut = 0;
};

// Never fails: unreadable quantities, prices and loss count 0; a yield or
// coefficient that reads 0 counts 1; absent lists are empty.
PrixSousDetail computeSousDetail(const json::Value& sd);

// {fourniture: [], materiel: [], mainOeuvre: [], perte: 0,
//  rendementMateriel: 1, rendementMo: 1, coef: 1.35}
json::Value emptySousDetail();
// {id: nextId(), designation: "", unite: "", quantite: "", pu: ""}
json::Value emptyComponent();
// A copy of a catalogue article's breakdown for a quote line: fresh
// component identifiers, `code` and `lien` always present, the loss, yields
// and coefficient copied as they are.
json::Value cloneSousDetailFromCatalog(const json::Value& entry);

// The line price set from a breakdown: totalHT with exactly DEC() decimals,
// a point and no grouping ("4500.00").
std::string prixLigneSousDetail(const PrixSousDetail& prix);
std::string prixLigneSousDetail(const json::Value& sd);

}  // namespace qv
