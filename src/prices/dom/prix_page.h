// The price windows on the page: the line's breakdown window (host
// modalContainer), the price picker (prixPickerContainer), the price-base
// manager (basePrixManagerContainer) and the catalogue manager
// (catalogManagerContainer). Each is one row of the page's window table;
// its events arrive through evenement*(type, ev).
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

#include "model/json.h"
#include "model/sous_detail.h"

namespace qv {

// ---- The breakdown table, wherever it is drawn --------------------------------
// Handles an event of a table drawn by buildSousDetailTable inside
// `conteneur`: typing stores the text (the row's P.Total and the totals
// rewritten in place, focus and caret kept), 🔍 opens the price picker, ×
// removes the component. `changement(structurel)` follows every change.
// `sd` gives the breakdown at the time of the event (nullptr: gone).
using AccesSousDetail = std::function<json::Value*()>;
bool wireSousDetailTable(const std::string& type, const emscripten::val& cible, const emscripten::val& conteneur,
                         const AccesSousDetail& sd, const std::function<void(bool)>& changement);
// Rewrites the totals of the table in `conteneur`; the breakdown's price.
PrixSousDetail refreshSousDetailTotals(const emscripten::val& conteneur, const json::Value& sd);

// ---- Line breakdown window --------------------------------------------------------
// Opens the window of the line named by the state's sousDetailOpenFor
// {secId, lineId}; nothing when the line does not exist.
void openSousDetail();
void closeModal();
void renderModal();
bool evenementSousDetail(const std::string& type, const emscripten::val& ev);

// ---- Price picker --------------------------------------------------------------------
void ouvrirSelecteurPrix(const std::string& cat, const std::string& compId, AccesSousDetail sd,
                         std::function<void()> completion);
void fermerSelecteurPrix();
bool evenementSelecteurPrix(const std::string& type, const emscripten::val& ev);

// ---- Price-base manager ------------------------------------------------------------------
void ouvrirBasePrix();
void fermerBasePrix();
void renderBasePrixManager();
bool evenementBasePrix(const std::string& type, const emscripten::val& ev);

// ---- Catalogue manager -------------------------------------------------------------------
void updateCatalogBadge();
void openCatalogManager();
void closeCatalogManager();
void renderCatalogManager();
bool evenementCatalogue(const std::string& type, const emscripten::val& ev);

// After another user's change of the base or catalogue won: the open
// managers and the badge show the stored records.
void redessinerFenetresPrix();

}  // namespace qv
