// The company's price base and catalogue kept in the company settings (one
// setting per country), read back at start-up and completed by the update
// merges that bring in what newer defaults add.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/indicateurs.h"
#include "ui/minuteur.h"

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr std::string_view CLE_BASE_PRIX = "quilvor_baseprix_v1";
inline constexpr std::string_view CLE_CATALOGUE = "quilvor_catalogue_v1";
inline constexpr std::string_view NOM_CATALOGUE_DEFAUT = "Modèle par défaut";
// Typing in the catalogue editor writes the catalogue once the typing has
// paused this long, so that a burst of keystrokes sends one write.
inline constexpr double DELAI_ECRITURE_CATALOGUE_MS = 500;
inline constexpr std::size_t OCTETS_PAR_ETAPE_ECRITURE = 256 * 1024;

// ---- Explicit forms (the state, the settings and the defaults given) ------
// Writes the record as its JSON text under the country's key. A text equal
// to the last one written under that key is not sent again (the catalogue
// weighs several hundred kilobytes). A refused write shows the storage
// warning; the state is untouched. True when the store holds the text.
bool enregistrerBasePrix(const State& s, Reglages& r);
bool enregistrerCatalogue(const State& s, Reglages& r);
// Replace the state's record by the stored one when it parses and has the
// required shape (three lists for the base, a `catalog` list for the
// catalogue); elements that are not records are left out, and so are those
// beyond the bounds of limites.h (REFERENCES_BASE_PRIX a list,
// ARTICLES_CATALOGUE). Otherwise the
// state keeps what it has, without a message. True when replaced.
bool chargerBasePrix(State& s, Reglages& r);
bool chargerCatalogue(State& s, Reglages& r);
// The update merges; each returns the number of entries added and writes
// the record when it added any.
int fusionnerNouveauxPrixBase(State& s, Reglages& r, const json::Value& defautBase);
int fusionnerNouveauxArticlesCatalogue(State& s, Reglages& r, const json::Value& defautCatalogue);
// Deep copies of the defaults into the state, with the default model name.
void initialiserPrixEtat(State& s, const json::Value& defautBase, const json::Value& defautCatalogue);

// After the settings store reported that another user's change of `cle` won
// (the store then holds the server's value): when `cle` is one of the price
// keys of the active country, the state takes the stored value again and a
// pending catalogue write is cancelled, so that the stale copy is never
// written back. True when the state was reloaded.
bool rechargerApresConflit(State& s, Reglages& r, std::string_view cle);
// The store's memory may have changed under us (a reload of the settings):
// the next write of each key is sent whatever its text.
void oublierDerniersEcrits();

// ---- The page's forms (etat(), reglages(), the page's defaults) -----------
void enregistrerBasePrix();
void enregistrerCatalogue();
// The managers mark each change they make; a write "si modifié" writes a
// marked record only, so that a window drawn again over an unchanged base
// or catalogue (a record at its bound is a text of several megabytes)
// neither makes its text nor compares it. A write of the record clears its
// mark (a refused one keeps it), and so does its reload after a conflict.
void marquerBasePrixModifiee();
void marquerCatalogueModifie();
void enregistrerBasePrixSiModifiee();
void enregistrerCatalogueSiModifie();
void chargerBasePrix();
void chargerCatalogue();
int fusionnerNouveauxPrixBase();
int fusionnerNouveauxArticlesCatalogue();
// Cancels a pending catalogue write and schedules one DELAI_ECRITURE_CATALOGUE_MS later (typing
// in the catalogue editor), made in steps as below, the catalogue marked
// changed meanwhile; one pending write at most. An immediate write made
// meanwhile does not cancel it.
void planifierEnregistrementCatalogue();
// A manager's change (an edit, a deletion, an addition) shown on screen: the
// marked record is written after the next frame, so that the screen answers
// first, its text made in steps of about OCTETS_PAR_ETAPE_ECRITURE bytes,
// each a task of its own (the record at its bound is a text of several
// megabytes), then handed to the store at the last step. A change made
// meanwhile starts the text over, so that one write carries it; nothing is
// scheduled for an unmarked record. A pending delayed catalogue write is
// brought forward to it.
void enregistrerBasePrixBientot();
void enregistrerCatalogueBientot();
// Writes at once every marked record whose write is still pending (before
// the page is left: nothing waits for a frame or a timer that may not
// come).
void enregistrerPrixEnAttente();
// Start-up: the defaults into the state, then chargerBasePrix,
// fusionnerNouveauxPrixBase, chargerCatalogue,
// fusionnerNouveauxArticlesCatalogue; on the page, also listens to the
// settings store's conflicts.
void demarrerPrix();
// Called on the page with every change event of the settings store
// (`type`, and `cle` for a conflict); reloads after a conflict on a price key
// and then calls the hook given by surRechargementPrix (redraws).
void surChangementReglages(std::string_view type, std::string_view cle);
void surRechargementPrix(std::function<void()> apres);


}  // namespace qv
