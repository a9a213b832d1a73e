// Country packs and the active country: currency, tax rates, identifier
// names, price coefficients and local suppliers of each country served.
// One pack is active for the life of the page; a change of country writes the
// setting "quilvor_pays_v1" and reloads the page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/reglages.h"
#include "model/etat.h"  // PaysDevis
#include "model/json.h"
#include "model/nombres.h"  // DEV(), DEC()

namespace qv {

struct Devise {
  std::string code;  // ISO 4217
  std::string sym;   // shown after amounts
  int dec = 2;       // decimals of money
  std::string nom;
};

struct OptionTva {
  double taux = 0;  // percent
  std::string libelle;
};

struct TvaPays {
  double defaut = 0;  // rate of a new quote, percent
  std::vector<OptionTva> options;
};

struct IdentifiantsPays {
  std::string label;     // name of the company identifier field
  std::string prefix;    // short name before the identifier in footers
  std::string tvaLabel;  // name of the tax number field
};

struct TauxMainOeuvre {
  double manoeuvre = 0;
  double qualifie = 0;
  double chef = 0;
};

struct PrixPays {
  double coefMatDef = 1;                                // coefMat.def
  std::vector<std::pair<std::string, double>> coefMat;  // by family, without "def"
  double coefMateriel = 1;
  TauxMainOeuvre mo;
  std::string note;
  std::vector<std::string> sources;
  std::string date;
  // The coefficient of a family of supplies, `def` when the pack lists none.
  double coefFamille(std::string_view famille) const;
};

struct FicheFournisseur {
  std::string nom, categorie, adresse, telephone, email, site, source;
};

struct PackPays {
  std::string code;
  std::string nom;
  std::string drapeau;
  Devise devise;
  double fx = 1;  // local currency units for 1 euro
  TvaPays tva;
  std::optional<std::string> mentionTva0;  // null: the French mention
  IdentifiantsPays id;
  std::optional<PrixPays> prix;                            // none for France
  std::optional<std::vector<FicheFournisseur>> fournisseurs;  // none for France
};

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
