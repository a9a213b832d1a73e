// Country packs and the active country: currency, tax rates, identifier
// names, price coefficients and local suppliers of each country served.
// One pack is active for the life of the page; a change of country writes the
// setting "quilvor_pays_v1" and reloads the page.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "company/pack_pays.h"
#include "ui/reglages.h"
#include "model/etat.h"  // PaysDevis
#include "model/json.h"
#include "model/nombres.h"  // DEV(), DEC()

namespace qv {

// The setting that holds the active country's code.
inline constexpr std::string_view CLE_PAYS = "quilvor_pays_v1";

// The eight packs in the order of the country list: FR, BE, LU, CH, DZ, MA,
// TN, MR.
const std::vector<PackPays>& QUILVOR_PAYS();
// The pack of that code, nullptr when none.
const PackPays* packPays(std::string_view code);
// What the quote model reads of a pack.
PaysDevis paysDevis(const PackPays& p);

// The stored code when it names a pack, else "FR" (also when the settings
// cannot be read).
std::string lirePaysActif(Reglages& r);
std::string lirePaysActif();  // from reglages()

// Start-up: reads the active country once and makes its pack active (PACK,
// DEV, DEC). Called before anything computes or shows an amount.
void initialiserPays();
// Makes that pack active (France for an unknown code).
void activerPays(std::string_view code);

// The active code and pack (France until initialiserPays() has run).
const std::string& PAYS_ACTIF();
const PackPays& PACK();

// The settings key qualified for the active country: `k` in France, else
// k + "_" + code.
std::string cleP(std::string_view k);

// The 0 % tax mention: the pack's own, else the French reverse-charge one.
const std::string& MENTION_TVA_AUTOLIQUIDATION();

// A supplier directory entry made for that name (without its id): the
// active pack's card of exactly that name, else a blank entry whose site is
// what `siteConnu` gives for the name (the known French supplier sites).
json::Value ficheFournisseurPays(std::string_view nom,
                                 const std::function<std::string(std::string_view)>& siteConnu = nullptr);

// The window title: the edition's name, followed outside France by " — ",
// the country's name and the currency code in brackets.
std::string titreFenetre();

// The rate of a tax option as the suggestion list gives it ("5,5").
std::string tauxSuggestion(double taux);

}  // namespace qv
