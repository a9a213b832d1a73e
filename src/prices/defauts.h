// The default price base and catalogue that every company starts from:
// the shipped data (data/prix, compiled in), the scripted additions that
// extend them at each load, and their conversion for the active country.
#pragma once

#include <string>
#include <string_view>

#include "company/pays.h"
#include "model/json.h"

namespace qv {

// The shipped data as they are, before additions and conversion (fresh
// copies, parsed from the compiled-in files), and their JSON text.
json::Value basePrixLivree();
json::Value catalogueLivre();
std::string texteBasePrixLivree();
std::string texteCatalogueLivre();

// ---- Scripted additions, in their order of application ---------------------
// Lot 17 (timber frames and roofing): its title in the official lot list
// unless present, labour P021/P022, equipment M029/M030, supplies F188 to
// F220 and 26 articles, all appended as they are.
void ajouterLotCharpenteCouverture(json::Value& base, json::Value& catalog);
// Wall-cladding supplies F221 to F223 (each unless its code exists) and the
// article "PLAQUETTE DE PAREMENT FOURNIE ET POSEE" of lot 8 (unless lot 8
// has that title), marked `maj`.
void ajouterPlaquetteParement(json::Value& base, json::Value& catalog);
// Seven clay plain tiles F224 to F230 (each unless its code exists), priced
// per piece from the distributor's price per thousand including tax.
void importerTuilesPlatesPointP(json::Value& base);
// One laying article per tile present in the base, lot 17, marked `maj`.
void ajouterPoseTuiles(json::Value& base, json::Value& catalog);
// The four additions in order.
void appliquerAjoutsDefauts(json::Value& base, json::Value& catalog);

// The price of a tile per piece: per thousand including tax / 1.20 / 1000,
// rounded to 3 decimals with halves going up.
double prixTuileParPiece(double prixMilleTTC);

// ---- Conversion for a country ----------------------------------------------
// The price family of a supply category ("ciment", "granulats", …), empty
// when the category has none.
std::string_view famillePrix(std::string_view categorie);
// "chef", "manoeuvre" or "qualifie".
std::string_view groupeMainOeuvre(std::string_view code);
// The pack's coefficient for a supply category: its family's value when the
// pack gives one, else coefMat.def. 1 for a pack without prices.
double coefMatPays(const PackPays& pack, std::string_view categorie);
// A labour rate converted through the pack's hourly rate of the code's group.
double puMoPays(const PackPays& pack, std::string_view code, double puFr);
// A price as the conversion reads it: a number as it is, a text with its
// first comma turned into a point and its leading decimal number taken; 0
// when there is none or it is not finite.
double lirePrixConversion(const json::Value& v);
// Converts the default base and catalogue in place for the pack; nothing
// for France or a pack without prices. Supplier, reference and links are
// cleared; every supply's source says its price is an estimate.
void adapterPrixAuPays(json::Value& base, json::Value& catalog, const PackPays& pack);

// ---- The defaults of this page ---------------------------------------------
struct DefautsPrix {
  json::Value basePrix;
  json::Value catalog;
};
// Shipped data + additions + conversion for that pack.
DefautsPrix construireDefautsPrix(const PackPays& pack);
// The shipped data read and given their additions ahead of the defaults'
// first use, which then only converts them for the active country: the
// page does it while the company's settings (its country) are on the way.
void preparerDefautsPrix();
// The defaults for the active country (PACK()), built once on first use;
// consumers take copies and never change them.
const json::Value& DEFAULT_BASE_PRIX();
const json::Value& DEFAULT_SOUS_DETAILS_CATALOG();

}  // namespace qv
