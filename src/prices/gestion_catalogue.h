// The catalogue manager (the active price model): its markup, the article
// editor's changes, and the model operations. The edited article is
// addressed by its position in the catalogue (state field
// catalogManagerSelected holds that number, or null), never by a title
// that may repeat.
//
// Markup contract: overlay "cmOverlay", close "cmCloseX"; toolbar "cmVierge",
// "cmReinit", "cmExporter", "cmImporter"; "cmNouveau"; lot filter
// "cmLotFiltre"; search "cmSearch"; article rows data-cm = position; editor
// fields "cmTitre", "cmUnite", "cmLot"; buttons "cmFiab", "cmVariante",
// "cmSuppr"; "+ ligne" buttons data-cm-add = the list; the breakdown table
// inside "cmTableZone".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"
#include "prices/fichiers_prix.h"

namespace qv {

// The window's width (at most the screen's 96 %): on a 1920-pixel screen the
// article's breakdown table beside the list gives each designation some
// 180 pixels.
inline constexpr int LARGEUR_GESTION_CATALOGUE = 1700;
inline constexpr std::string_view NOM_MODELE_VIERGE = "Nouveau modèle (vierge)";

// The header badge's text.
std::string texteBadgeCatalogue(const State& s);

// The selected article, or nullptr (no selection or a position outside the
// catalogue).
json::Value* articleSelectionne(State& s);
void selectionnerArticle(State& s, std::optional<std::size_t> position);

// Opening: selects the first article when none is selected and the
// catalogue is not empty.
void ouvrirGestionCatalogue(State& s);

// An entry of the grouped article list: a lot's head (its lot and the
// number of its listed articles) or an article's row (its position).
struct EntreeArticles {
  static constexpr std::size_t TETE = static_cast<std::size_t>(-1);
  std::size_t article = TETE;
  std::string lot;
  std::size_t membres = 0;
};
// The parts of the left column that a search changes: the lot filter with
// its counts (inside "cmLotsZone"), and the count line with the grouped list
// (inside "cmListeZone"): a scrolling box ("cm-liste") holding the band of
// the lot at its top ("cm-lot-courant", empty and hidden) and a table of one
// row an entry, one line each ("cm-groupe" heads, "cm-article" rows, an
// article's title whole in its tooltip), of which the first `lignes` are
// drawn between two spacer rows: the page draws the rows near the view
// (ui/dom/lignes_visibles_page.h), each through entreesArticlesHTML.
struct ColonneArticles {
  std::string lots, liste;
  std::vector<EntreeArticles> entrees;
};
ColonneArticles colonneArticles(const State& s);
ColonneArticles colonneArticles(const State& s, std::size_t lignes);
std::string entreesArticlesHTML(const State& s, const std::vector<EntreeArticles>& entrees, std::size_t debut,
                                std::size_t fin);

// The whole manager (the edited article's components given identifiers),
// with that left column.
std::string gestionCatalogueHTML(State& s);
std::string gestionCatalogueHTML(State& s, const ColonneArticles& colonne);
// The right column ("cm-droite"): the selected article's editor, or the
// invitation to choose one.
std::string droiteCatalogueHTML(State& s);

// Every run of white space turned into one space, trimmed.
std::string titreNormalise(std::string_view texte);

enum class IssueTitre { Inchange, Refuse, Renomme };
// Leaving the title field: an empty title restores the field; a title borne
// by another article is refused with "Un autre article porte déjà ce nom.".
IssueTitre renommerArticle(State& s, std::string_view texte, Dialogues& d);
bool changerUniteArticle(State& s, std::string_view unite);
bool changerLotArticle(State& s, std::string_view lot);
// "etudie" -> "estime" without a question; otherwise asks first.
bool basculerFiabilite(State& s, Dialogues& d);
// "⧉ Enregistrer comme nouvel article": the status-line text when created.
std::optional<std::string> varianteArticle(State& s, Reglages& r, Dialogues& d);
// "Supprimer": asks; the first article (or none) becomes the selected one.
bool supprimerArticle(State& s, Dialogues& d);
// "+ Nouvel article": the status-line text when created.
std::optional<std::string> nouvelArticle(State& s, Reglages& r, Dialogues& d);
// "Nouveau modèle vierge".
bool modeleVierge(State& s, Dialogues& d);
// "Réinitialiser aux valeurs par défaut" (a deep copy of `defaut`).
bool reinitialiserCatalogue(State& s, const json::Value& defaut, Dialogues& d);

// "Enregistrer ce modèle sous...": asks for the name; on an answer the model
// takes that name and the file's name and text are returned.
struct FichierSortant {
  std::string nom;
  std::string texte;
  std::string libelle;  // the name typed
};
std::optional<FichierSortant> exporterModele(State& s, Dialogues& d);
// "Enregistrer cette base sous...".
std::optional<FichierSortant> exporterBase(const State& s, Dialogues& d);

// "Charger un modèle...": the read model replaces the catalogue (identifier
// counter raised, name taken, first article selected). The status-line text.
std::string activerModele(State& s, LectureModele&& lu);

}  // namespace qv
