// The matching report of a quote made from a tender: every tender line with
// its state, the article retained and its six best candidates to choose
// from, in a module window that closes by its close button only.
//
// Lines are addressed by their positions (lot, line) in the quote, which
// nothing else changes while the report is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "tender/correspondance.h"

namespace qv {

inline constexpr std::string_view TITRE_RAPPORT_DCE = "🔗 DCE importé — sous-détails de prix";
inline constexpr int LARGEUR_RAPPORT_DCE = 1180;
inline constexpr std::string_view QUESTION_RELANCER_DCE =
    "Relancer l'association automatique ?\n\nVos choix manuels sont conservés.";

// The listed lines, in lot and line order: every line with a tender
// reference, and every line with an `iaMetre` that has a matching result.
std::vector<PositionLigne> lignesRapportDCE(const State& s);

// The module window (overlay pdOverlay, close button pdCloseX, content in
// pdCorps, a footer row of buttons).
std::string fenetreModuleHTML(std::string_view titreHTML, int largeur, const std::string& contenu,
                              const std::string& piedHTML);

// The candidates of each listed line (by its place in lignesRapportDCE),
// kept while the report is open on the same catalogue and lines: a row
// drawn again, or drawn after the matching pass scored its line, offers
// them without scoring the line again. None yet where empty.
using CandidatsRapport = std::vector<std::optional<std::vector<CandidatSousDetail>>>;

// The candidates that a matching pass kept for its lines (`lignes`, in lot
// and line order, with `candidats` of the same size), taken for the listed
// lines `pos` (in the same order) that are among them; none for the others
// (nor for any when the sizes differ).
CandidatsRapport candidatsDeLaPasse(const std::vector<PositionLigne>& pos, const std::vector<PositionLigne>& lignes,
                                    std::vector<std::vector<CandidatSousDetail>>&& candidats);

// The rows drawn with the report's head, counters and buttons, before the
// frame that shows it: the rows its box shows on a 900-pixel screen (about
// 36 pixels a row), the last one cut by its edge. The others come after.
inline constexpr std::size_t LIGNES_PREMIER_MORCEAU_RAPPORT_DCE = 18;

// The report's content and footer, scored against the index given: the
// head, the counters of every listed line, and the table of the listed
// lines in box rd-lignes, drawn near the view only (ui/dom/lignes_visibles_page.h):
// between its two spacer rows, the rows of the first `lignesMax` listed lines
// (all by default).
std::string rapportDCEHTML(const State& s, const IndexCatalogue& index, std::size_t lignesMax = SIZE_MAX);
// The same with the listed lines (lignesRapportDCE) and the quote's article
// numbers (numerosLignesDevis; only lines without a tender reference read
// them) already computed.
std::string rapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                           const std::unordered_map<std::string, std::string>& numeros, std::size_t lignesMax,
                           CandidatsRapport* candidats = nullptr);
// The rows of the listed lines [debut, fin) of `pos` (lignesRapportDCE), one
// <tr> each, with the quote's article numbers already computed
// (numerosLignesDevis): rows drawn piece by piece read as drawn whole.
std::string lignesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                 const std::unordered_map<std::string, std::string>& numeros, std::size_t debut,
                                 std::size_t fin);
// Each row's list (select.rd-choix) is drawn holding the option it shows
// alone, marked with this attribute: a screen of rows is a few options
// instead of some hundred. Its other options (optionsChoixRapportHTML) are
// put in, and the mark taken away, when the user comes to it (focus,
// pointer), before any key or click reaches it.
inline constexpr const char* ATTRIBUT_CHOIX_SEUL = "data-rd-choix-seul";
// The options of a line's list: "— aucun : prix à saisir —", the line's
// choice when it is not among the candidates `cands`, then the candidates
// with their scores; the line's choice selected.
std::string optionsChoixRapportHTML(const json::Value& ligne, const std::vector<CandidatSousDetail>& cands);
// The candidates offered in the list of the line at `p`, its lot's family
// (familleLot of the lot's title) already computed.
std::vector<CandidatSousDetail> candidatsLigneRapport(const State& s, const IndexCatalogue& index,
                                                      const PositionLigne& p, int famille);
// The columns of the report's table.
inline constexpr int COLONNES_RAPPORT_DCE = 7;
// The footer: the progress of a running pass (text of span rd-progression,
// empty otherwise), then the buttons.
std::string piedRapportDCEHTML();

// While the import's matching runs: the window's content (the tender's
// head as the new quote's dceSource gives it, what is being done, what
// closing does) and the progress text of a pass after `faites` of its
// `total` lines.
std::string progressionImportDCEHTML(const json::Value& source);
std::string progressionAssociationTexte(std::size_t faites, std::size_t total);
// Before it, while the tender's articles are taken into the new quote.
std::string progressionRepriseTexte(std::size_t faits, std::size_t total);
// Before that, while the tender's text is read: the window's content, and
// the progress after `lus` of its `total` characters.
std::string progressionLectureDCEHTML();
std::string progressionLectureTexte(std::size_t lus, std::size_t total);
// What the import left out (its remarks, each naming its line), shown above
// the report; empty when there is none.
std::string remarquesImportDCEHTML(const std::vector<std::string>& remarques);

// Pieces of the report redrawn alone after a choice in one line: the
// counters of the listed lines (content of the box rd-compteurs), a line's state badge
// (cell rd-etat) and its price (text of cell rd-pu).
std::string compteursRapportDCEHTML(const State& s, const std::vector<PositionLigne>& pos);
std::string etatLigneRapportHTML(const json::Value& ligne);
std::string puLigneRapportTexte(const json::Value& ligne);

// The report's rows with their lists disabled (while a new pass runs); the
// candidates taken from `candidats` (of pos's size) where it holds them,
// and kept there where it does not.
std::string lignesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                 const std::unordered_map<std::string, std::string>& numeros, std::size_t debut,
                                 std::size_t fin, bool listesInactives, CandidatsRapport* candidats = nullptr);

// A choice in the list of a line: `valeur` empty applies nothing, else the
// first catalogue article of that title in mode "manuel" (false when the
// line or the article is not found).
bool choisirSousDetailDCE(State& s, std::size_t lot, std::size_t ligne, const std::string& valeur);

}  // namespace qv
