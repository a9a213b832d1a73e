// The company profile: who issues the documents (names, identifiers,
// address, contacts, signatory, logo, legal mentions). It is a company
// setting shared by every user and every quote of the company, read once at
// start-up into the state, and it feeds the header and footer of every
// produced document. This file holds the parts that need no page: loading,
// storing, the header and footer parts, the configuration file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "company/pays.h"
#include "model/etat.h"
#include "model/json.h"
#include "ui/documents.h"
#include "ui/reglages.h"

namespace qv {

// The setting that holds the profile as JSON text (the same in every country).
inline constexpr std::string_view CLE_SOCIETE = "quilvor_societe_v1";

// Largest logo accepted, in bytes of image (400 KB).
inline constexpr std::size_t LOGO_TAILLE_MAX = 400 * 1024;

// The 13 fields of a profile, in their order.
inline constexpr std::string_view CHAMPS_SOCIETE[] = {
    "nom", "raisonSociale", "siren", "adresse", "email", "telephone", "siteWeb",
    "tva", "ville", "signataireFonction", "signataireNom", "logo", "mentions"};

// A blank profile: the 13 fields, all empty.
json::Value societeParDefaut();

// The stored text laid over a blank profile (other keys kept, up to
// limites::CLES_INCONNUES_SOCIETE); absent or unreadable text gives a blank
// profile.
json::Value lireSociete(const std::optional<std::string>& texte);
json::Value chargerSociete(Reglages& r);
json::Value chargerSociete();  // from reglages()

// Stores the profile as JSON text; false when the store refused it.
bool enregistrerSociete(const json::Value& societe, Reglages& r);
bool enregistrerSociete();  // etat().societe into reglages()

// The profile's trade name is non-blank once trimmed (ui/documents.h).
using ui::societeRenseignee;
bool societeRenseignee();
std::string logoSociete(const json::Value& societe);
std::string logoSociete();

// The header mark of documents: the logo (class "pv-logo", alternative text
// the company name), else the company name in full (class "pv-nomsociete").
std::string enteteLogoSociete(const json::Value& societe);
std::string enteteLogoSociete();

// The two footer lines of documents.
struct PiedSociete {
  std::string l1;
  std::string l2;
};
PiedSociete piedSocieteTexte(const json::Value& societe, const PackPays& pack);
PiedSociete piedSocieteTexte();  // etat().societe, active pack

// The reminder of the editor's header: empty when the company is named,
// else a link that opens the company dialog.
std::string rappelSocieteHTML(const json::Value& societe);

// A logo text that the documents may use as an image source: "data:image/"
// + png, jpeg, jpg, gif, webp or svg+xml + ";base64," (any letter case).
bool logoImageAccepte(std::string_view logo);
// The bytes of image that a base64 data address holds (its payload decoded).
std::size_t tailleLogoOctets(std::string_view logo);

// ---- Configuration file ---------------------------------------------------

// "CONFIG_ENTREPRISE_" + the trade name ("societe" when empty) with every
// run of characters other than ASCII letters, digits, "_" and "-" turned
// into one "_", + ".json".
std::string nomFichierConfig(std::string_view nom);
// Every run of characters other than ASCII letters, digits, "_" and "-"
// turned into one "_".
std::string nomFichierSur(std::string_view nom);
// The exported file: the profile as JSON indented by two spaces.
std::string texteConfig(const json::Value& societe);

struct ResultatConfig {
  bool ok = false;
  std::string nom;     // the trade name (ok)
  bool logo = false;   // a logo was kept (ok)
  std::string motif;   // the reason of a refusal
  json::Value societe; // the new profile (ok)
};
// The profile that a configuration file's content gives: a wrapper whose
// `societe` is a record, or the profile itself. Texts are cut, a logo that
// is not an embedded image of at most 400 KB is dropped, and keys other
// than the profile's fields are dropped, so that a hand-made file cannot
// swell the shared settings.
ResultatConfig lireConfigQuilvor(const json::Value& donnees);
// lireConfigQuilvor, then the profile becomes etat().societe and is stored
// (a failed store is reported by `stockageRefuse`).
ResultatConfig appliquerConfigQuilvor(const json::Value& donnees, bool* stockageRefuse = nullptr);

}  // namespace qv

namespace qv {

// ---- The dialog "Mon entreprise" ------------------------------------------

// The dialog's markup for that profile, with the country list and the
// active pack's details.
std::string societeHTML(const json::Value& societe, const PackPays& actif);

// Messages of the dialog and of the imports.
inline constexpr std::string_view MSG_NOM_OBLIGATOIRE =
    "Le nom commercial est obligatoire : il identifie votre entreprise sur les devis.";
inline constexpr std::string_view MSG_IMAGE_TROP_LOURDE = "Image trop lourde (400 Ko maximum).\nRéduisez-la avant de l'importer.";
inline constexpr std::string_view MSG_IMAGE_FORMAT =
    "Format d'image non pris en charge : choisissez une image PNG, JPEG, GIF, WebP ou SVG.";
inline constexpr std::string_view MSG_CONFIG_ILLISIBLE_DIALOGUE =
    "Fichier illisible : ce n'est pas une configuration d'entreprise valide.";
inline constexpr std::string_view MSG_CONFIG_ILLISIBLE_MENU = "Fichier illisible : ce n'est pas une configuration QUILVOR.";
inline constexpr std::string_view MSG_PAYS_IMPOSSIBLE = "Stockage indisponible : impossible de changer de pays.";

// The question before a change of country.
std::string questionChangementPays(const PackPays& nouveau, const PackPays& actif);
// The question of the menu import over a named company.
std::string questionRemplacerConfig(std::string_view nomActuel);
// The message after a menu import that succeeded.
std::string messageConfigImportee(const ResultatConfig& r);

}  // namespace qv
