// The line's breakdown window: its markup, loading a catalogue article into
// the line's breakdown, applying its price to the line, detaching it; and the
// creation of a catalogue article from a breakdown (shared with the
// catalogue manager). Questions go through Dialogues; the catalogue is
// written through the given settings store.
//
// Markup contract: overlay id "sdOverlay" (a click on it closes), close
// button "sdCloseX", model list "sdModele" (values: positions in the
// catalogue), "sdCharger", the "+ ligne" buttons data-sd-add = the list,
// "sdDetacher", "sdEnregistrerCatalogue", "sdFermer", "sdAppliquer"; the
// table inside "sdTableZone".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr int LARGEUR_FENETRE_SOUS_DETAIL = 1180;
inline constexpr std::string_view LIBELLE_PRIX_LIGNE = "TOTAL HT (PU proposé)";

// The breakdown of the line, given an empty one when it has none (or holds
// something else than a record). The line keeps it even if the window is
// closed without applying.
json::Value& sousDetailDeLigne(json::Value& ligne);

// The window's title text: "Sous-détail de prix — " [+ "N° " + number +
// " — "] + designation, or "Article sans désignation".
std::string titreFenetreSousDetail(const json::Value& ligne, std::string_view numeroArticle);

// The whole window for the line (its breakdown given identifiers first).
std::string fenetreSousDetailHTML(const State& s, json::Value& ligne, std::string_view numeroArticle);

// "Charger": `choix` is the value of the model list (a position in the
// catalogue, or empty). Tells "Choisissez d'abord un modèle dans la liste."
// when nothing is chosen, asks before replacing a breakdown that has
// components. True when the line's breakdown was replaced (its price stays).
bool chargerModeleDansLigne(const State& s, json::Value& ligne, std::string_view choix, Dialogues& d);

// "Appliquer au PU de la ligne": the line's price becomes the breakdown's
// price with the currency's decimals and a point. False without breakdown.
bool appliquerSousDetail(json::Value& ligne);

// "Détacher": asks first; on OK the line's breakdown becomes null (its
// price stays). True when detached.
bool detacherSousDetail(json::Value& ligne, Dialogues& d);

// Asks for a title, a lot and a unit and appends a catalogue article copied
// from the breakdown (fresh component identifiers, reliability "estime"),
// then writes the catalogue. The title, or nullopt when nothing was created.
// A catalogue that holds limites::ARTICLES_CATALOGUE articles takes no more:
// the bound is said and nothing asked.
std::optional<std::string> enregistrerSousDetailDansCatalogue(State& s, Reglages& r, const json::Value& sd,
                                                              std::string_view titrePropose,
                                                              std::string_view unitePropose,
                                                              std::string_view lotPropose, Dialogues& d);

// The official lot title without its leading number, point and spaces.
std::string lotSansNumero(std::string_view lot);
// JavaScript's parseInt(texte, 10), nullopt for NaN.
std::optional<long long> entierEnTete(std::string_view texte);

}  // namespace qv
