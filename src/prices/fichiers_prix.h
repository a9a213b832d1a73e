// The price-base file ("BASE_PRIX_" + name + ".json") and the price-model
// file ("MODELE_PRIX_" + name + ".json"): their names, their text (two-space
// JSON, byte-identical to JSON.stringify(…, null, 2)) and their reading,
// which checks the whole file before anything of the company's is replaced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// Files above this size are refused before they are read: the company
// service takes no request body above 16 MiB, so a larger base or model
// could never be stored for the company anyway.
inline constexpr std::size_t TAILLE_MAX_FICHIER_PRIX = 16u * 1024u * 1024u;

inline constexpr std::string_view MSG_BASE_ILLISIBLE =
    "Fichier illisible : ce n'est pas une base de prix QUILVOR valide.";
inline constexpr std::string_view MSG_MODELE_ILLISIBLE =
    "Fichier illisible : ce n'est pas un modèle de prix QUILVOR valide.";
inline constexpr std::string_view MSG_FICHIER_TROP_GROS = "Le fichier dépasse 16 Mo.";

// Every run of characters other than the ASCII letters, digits, "_" and "-"
// becomes one "_".
std::string nomPourFichier(std::string_view nom);
std::string nomFichierBase(std::string_view nom);    // "BASE_PRIX_" + … + ".json"
std::string nomFichierModele(std::string_view nom);  // "MODELE_PRIX_" + … + ".json"

// {name, basePrix} and {name, catalog}, indented by two spaces.
std::string texteFichierBase(std::string_view nom, const json::Value& base);
std::string texteFichierModele(std::string_view nom, const json::Value& catalog);

// What a reading gives: the value, or the message to show (nothing changed).
struct LectureBase {
  std::optional<json::Value> base;  // {fournitures, materiel, mainOeuvre}
  std::string message;
};
// The file's {basePrix} or the bare base; three lists of records, none
// longer than limites::REFERENCES_BASE_PRIX (refused with the bound said);
// units normalised, prices read as numbers, links kept only when http or
// https.
LectureBase lireFichierBase(std::string_view texte);

struct LectureModele {
  std::optional<json::Value> catalog;
  std::string nom;       // the file's `name`, else the file name without ".json"
  int corrections = 0;   // lots and units corrected
  std::string message;
};
// A `catalog` list of records, limites::ARTICLES_CATALOGUE at most (refused
// with the bound said): lots outside the official list become
// "5. SUPERSTRUCTURE", units are normalised, reliabilities other than
// "etudie" and "estime" become "estime", `source` is dropped, component
// links are kept only when http or https.
LectureModele lireFichierModele(std::string_view texte, std::string_view nomFichier);

inline constexpr std::string_view LOT_PAR_DEFAUT_IMPORT = "5. SUPERSTRUCTURE";

}  // namespace qv
