// A country pack: currency, tax rates, identifier names, price
// coefficients and local suppliers of one country served. Plain records,
// equal when every field is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

struct Devise {
  std::string code;  // ISO 4217
  std::string sym;   // shown after amounts
  int dec = 2;       // decimals of money
  std::string nom;
  bool operator==(const Devise&) const = default;
};

struct OptionTva {
  double taux = 0;  // percent
  std::string libelle;
  bool operator==(const OptionTva&) const = default;
};

struct TvaPays {
  double defaut = 0;  // rate of a new quote, percent
  std::vector<OptionTva> options;
  bool operator==(const TvaPays&) const = default;
};

struct IdentifiantsPays {
  std::string label;     // name of the company identifier field
  std::string prefix;    // short name before the identifier in footers
  std::string tvaLabel;  // name of the tax number field
  bool operator==(const IdentifiantsPays&) const = default;
};

struct TauxMainOeuvre {
  double manoeuvre = 0;
  double qualifie = 0;
  double chef = 0;
  bool operator==(const TauxMainOeuvre&) const = default;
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
  bool operator==(const PrixPays&) const = default;
};

struct FicheFournisseur {
  std::string nom, categorie, adresse, telephone, email, site, source;
  bool operator==(const FicheFournisseur&) const = default;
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
  bool operator==(const PackPays&) const = default;
};

}  // namespace qv
