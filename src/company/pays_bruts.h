// The country packs as the build writes them from data/pays.json
// (tools/generer-pays.cpp): constant records of texts and numbers, held in
// the program's data, so that the page starts without reading any JSON.
// packsDepuisBruts() gives them as PackPays.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "company/pack_pays.h"

namespace qv {

namespace brut {

struct OptionTva {
  double taux;
  std::string_view libelle;
};

struct CoefFamille {
  std::string_view famille;
  double coef;
};

struct Fiche {
  std::string_view nom, categorie, adresse, telephone, email, site, source;
};

struct Prix {
  double coefMatDef;
  std::span<const CoefFamille> coefMat;
  double coefMateriel;
  double manoeuvre, qualifie, chef;
  std::string_view note;
  std::span<const std::string_view> sources;
  std::string_view date;
};

struct Pack {
  std::string_view code, nom, drapeau;
  std::string_view deviseCode, deviseSym;
  int deviseDec;
  std::string_view deviseNom;
  double fx;
  double tvaDefaut;
  std::span<const OptionTva> tvaOptions;
  std::optional<std::string_view> mentionTva0;
  std::string_view idLabel, idPrefix, idTvaLabel;
  const Prix* prix;  // nullptr: none
  std::optional<std::span<const Fiche>> fournisseurs;
};

}  // namespace brut

// The records as packs, in their order.
std::vector<PackPays> packsDepuisBruts(std::span<const brut::Pack> bruts);

}  // namespace qv
