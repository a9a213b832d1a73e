// The quote editor on the page, as the page's start-up and bindings see it
// (src/page): start-up pieces, redraws, delegated events, menus, and the
// callbacks it needs from the saving layer. Implemented in editor/dom/,
// compiled for WebAssembly only.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "editor/menus.h"
#include "model/document.h"
#include "model/json.h"
#include "ui/dom/fenetres_page.h"

namespace qv::editeur {

// What the editor needs from the saving layer, given by the page at start-up.
struct CrochetsEditeur {
  std::function<void()> autosave;          // the automatic backup now
  std::function<void()> enregistrer;       // "Enregistrer"
  std::function<void()> enregistrerSous;   // "Enregistrer une copie..."
  std::function<void()> quitter;           // "Enregistrer et quitter"
  // A tender or designer document read into the open quote: what its text
  // gave, with the largest identifier counter its reading noted.
  std::function<void(std::optional<json::Value>&&, std::uint64_t)> chargerFichier;
  // A chosen file's long text that may be a tender's, read in steps of its
  // own by the tender import, in its window with its progress; `lu` gets
  // what it gave (nullopt when it did not parse) once it is read. False
  // when the text is to be read at once (short, or naming neither the
  // tender format nor the designer's edition).
  std::function<bool(emscripten::val texte, std::function<void(std::optional<json::Value>&&, std::uint64_t)> lu)>
      lireFichierEnEtapes;
  // A new blank quote: no saved snapshot, no copy name, header line redrawn.
  std::function<void()> devisReinitialise;
  // The site-needs box: redrawn now (renderAll, "↻ Recalculer"), or after
  // its delay (each redraw of the lots).
  std::function<void()> redessinerBesoins;
  std::function<void()> planifierBesoins;
  // A quote document loaded into the state (before the editor redraws).
  std::function<void()> devisCharge;
  // The tender import of a tender or designer document handed to
  // loadFromData (it throws when the document cannot be imported), handed
  // the document read, which it may keep.
  std::function<ImportDce(json::Value&&)> importerDCE;
};
void definirCrochets(CrochetsEditeur c);

// A delegated event of the document: "click", "input", "change", "keydown".
void surEvenement(const std::string& type, emscripten::val ev);

// The open quote is left (another replaces it, or the list is shown): its
// windows close and the lots' panels fold.
void quitterDevisOuvert();

// The chooser of internal documents (a window of the page's table).
void fermerChoixInterne();
bool evenementChoixInterne(const std::string& type, const emscripten::val& ev);

// Menus of the toolbar.
void fermerMenus();
bool menuOuvert(const std::string& menu);  // "fichier", "sorties", "reglages"

// A file chosen with "Ouvrir un devis..." (its text already read by the glue,
// a JavaScript string; lu false when it could not be read).
void ouvrirFichierDevis(const std::string& nom, emscripten::val texte, bool lu, emscripten::val fichier);

EtatMenuFichier etatMenuFichier();
EtatMenuReglages etatMenuReglages();

// Start-up, driven by the page (src/page/demarrage.cpp): the state of a new
// page (country, default prices, blank quote), then the editor's static
// parts, then the first drawing.
void preparerEtat();
void remplirChoixLots();          // the lot choices and the product's logo
void appliquerProduitInterface();  // badge, page title, tender button
void majBadgeCatalogue();

// Redraws.
void renderAll();
// renderAll whose lots (a few hundred lines per task), then the site-needs
// box, are drawn in following tasks, each after a frame, so that what is
// drawn next in this task (a window over the editor) is on screen first
// and the page answers meanwhile; the state is complete at once and the
// lots' container is emptied. The recap's rows (one a lot) wait for the
// next frame too: the window's first frame then lays out the editor's head
// and totals alone behind it. The first lot, on screen behind that window,
// shows its first screen of lines at once and the others in pieces, each
// after a frame. Any drawing of the lots before then replaces the planned
// one.
void renderAllDiffere();
// renderAll whose first lots (a few hundred lines: the first screen) are
// drawn now and the others, then the site-needs box, in following tasks as
// renderAllDiffere draws them: what a loaded quote shows. The lots of the
// quote on the page (the same identifiers in the same order) are drawn as
// renderAll draws them, keeping those that did not change.
void renderAllPremierEcran();
// The lots drawn again from the state: a lot whose markup did not change
// keeps its element; one that changed at the same place is made like its
// new markup in place, unless its lines are held aside or the lots are in
// blocks; the others are written anew.
void renderSections();
// One lot redrawn after its lines changed from outside the editor (the
// tender report's choices), then the totals; the lots around it stay.
// EnPlace: made like its new markup in place as renderSections makes a
// changed lot (its element stays, and only what changed in it, a line's
// price, the lot's subtotal, is written anew; a field changed on the page
// shows its markup's value again), unless its lines are held aside or the
// lots are in blocks; Entier: written anew.
enum class DessinLot { EnPlace, Entier };
void redessinerLot(std::size_t index, DessinLot dessin = DessinLot::EnPlace);
// An action that changes one lot (its lines, its fold, its band, its rate,
// its title, a line's breakdown window), told before it changes the lot
// (avantActionLot) and after (apresActionLot): that lot alone is drawn
// again, in place, with the totals (and every recap row with `libelle`,
// its title or rate being shown there); when the lots after it show other
// numbers (its count of numbered lines changed), their number cells alone
// are written again. Every lot is drawn when that lot is unknown, or when
// what the lots show besides their lines may differ (an article library
// open on another lot, or opened or closed meanwhile; the lots drawn in
// blocks).
struct AvantActionLot {
  std::string secId;
  std::size_t numerotees = 0;
  std::string bibliotheque;  // the lot whose library is open, "" if none
};
AvantActionLot avantActionLot(const std::string& secId);
void apresActionLot(const AvantActionLot& avant, bool libelle = false);
// An article library opened, closed, moved to another lot, or its tab or
// lot changed, the library having been open on `ouverteAvant` ("" if none):
// the lots that showed it or show it now are drawn again, in place.
void apresBibliotheque(const std::string& ouverteAvant);
// Lots removed, added or moved (a lot's number or building changed): the
// lots on the page put in the quote's order, each kept with its element
// and each building's head that stays with its own (src/editor/
// glue-ordre-lots.js), a new lot drawn alone at its place, the lots after
// the first place that changed given their new line numbers in their
// number cells alone, the lot `redessine` and those whose head shows
// another number than before (`avant`, taken before the change: lots
// renumbered with their buildings, or numbered building by building)
// drawn again in place; then the totals. Every lot is drawn when the lots
// cannot be matched by their identifiers.
struct AvantOrdreLots {
  std::unordered_map<std::string, std::string> tetes;  // by lot identifier
};
AvantOrdreLots avantOrdreLots();
void apresOrdreLots(const AvantOrdreLots& avant, const std::string& redessine = std::string());
// A lot just added: put at its place, the others kept (apresOrdreLots).
void apresLotAjoute(const AvantOrdreLots& avant);
// The line's breakdown window opened on a line of the lot `secId`, then
// closed: an action on that lot.
void noterLotFenetreLigne(const std::string& secId);
void redessinerApresFenetreLigne();
void renderTotals();

// Events of the static fields and of the drawn zones. Each returns true when
// it handled the event.
bool clicDessine(const emscripten::val& cible);
bool saisie(const emscripten::val& cible);
bool changement(const emscripten::val& cible);
bool boutonPage(const std::string& id);
void actionFichier(const std::string& action, const emscripten::val& item);

}  // namespace qv::editeur
