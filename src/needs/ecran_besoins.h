// The site-needs box of the editor and its page export: markup built from
// the needs and the price analysis (needs/besoins.h), every text escaped.
// The box exposes purchase prices and margins: an internal view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "needs/besoins.h"

namespace qv {

// The box's content (besoinsContainer).
std::string renderBesoinsHTML(const State& s);

// Where a piece of the box's markup goes. The box is a list of blocks
// (the cards, a building's band, a lot, the note of an empty box, the
// analysis); the analysis holds a list of groups of rows. A block or group
// whose markup is already on the page keeps its element.
enum class PlaceMorceau {
  // A new block, after the blocks drawn so far: `html` its markup, or its
  // markup without its article rows when they follow (`rangs`), its whole
  // markup then in `cle`.
  bloc,
  // A block whose markup `html` the page showed before the drawing: its
  // element stays (or is drawn from `html` when the page has none).
  garder,
  // Rows put before the total row of a table of the last block: `table`
  // counts these total rows from the block's end, 0 for its last table.
  rangs,
  // The price analysis without its groups of rows; an analysis on the page
  // keeps its element and its groups, its band, total and note redrawn.
  analyse,
  // A new group of rows of the analysis, after the groups drawn so far:
  // `html` its whole markup.
  groupe,
  // A group whose markup without its shares `html` the page showed
  // before: its element stays, its shares' cells made those of `parts`.
  garderGroupe,
};

// Rows of the price analysis laid out together: each group is a table of
// its own (the columns' widths fixed by the style sheet, its heads
// repeated), laid out only when it comes near the screen, so that bringing
// a 5,000-row analysis into view lays out a screen of it and not the whole
// (a single table took 5 s). A group holds from kRangsAnalyseMin to
// kRangsAnalyseMax rows (the last fewer), about kRangsAnalyseParGroupe: it
// ends after a row chosen by the row's own markup (groupeAnalyse), so that
// a line changed, added or moved in the order changes the groups it leaves
// and joins, and no other. The largest group, some 85 kB of markup, is the
// most a step of the drawing places at once.
inline constexpr std::size_t kRangsAnalyseParGroupe = 100;
inline constexpr std::size_t kRangsAnalyseMin = 64;
inline constexpr std::size_t kRangsAnalyseMax = 128;
inline constexpr int kColonnesAnalyse = 13;

// A group of the analysis: its markup with the cells of the rows' shares
// ("Part") empty, and the shares' texts in order. A changed line changes
// every row's share (of the whole sale): the markup without them stays
// the same for the groups whose rows did not change.
struct GroupeAnalyse {
  std::string sansParts;
  std::vector<std::string> parts;
  std::size_t fin = 0;  // the row after its last
};
// The group that starts at row `debut` (< the rows' count).
GroupeAnalyse groupeAnalyse(const AnalysePrix& a, std::size_t debut);
// A group's markup, the shares' texts in their cells.
std::string avecParts(const std::string& sansParts, const std::vector<std::string>& parts);

struct MorceauBesoins {
  PlaceMorceau place;
  std::string html;
  std::size_t table = 0;
  std::string cle;
  // A group of the analysis (groupe, garderGroupe): `cle` (groupe) or
  // `html` (garderGroupe) its markup without the shares, these the shares.
  std::vector<std::string> parts;
};

// How much a step of BesoinsParEtapes does at most: lines of the quote
// read, rows of markup written.
struct PasBesoins {
  std::size_t lignes = 200;
  std::size_t rangs = 200;
};

// The box drawn in steps, so that a long quote never holds the page: its
// figures read a few lines at a time (LectureBesoins), then its markup
// written a few lots, or a group of rows of a long table, at a time. Placed
// in order, the pieces make exactly renderBesoinsHTML's markup. The steps
// read the quote afresh each time; a quote changed meanwhile gives a box
// mixing the two, never a fault, and the box is drawn again.
// `surLaPage` says whether the page shows a block or group of this markup:
// such a one comes as a piece to keep (garder, garderGroupe), which costs
// the page no markup to read.
class BesoinsParEtapes {
 public:
  using SurLaPage = std::function<bool(const std::string& html)>;
  explicit BesoinsParEtapes(PasBesoins pas = {}, SurLaPage surLaPage = {});
  // One step; true once the whole box is written.
  bool avancer(const State& s);
  bool finie() const { return phase_ == Phase::finie; }
  // The pieces written since the last call, in order (consecutive rows for
  // the same table joined), and the size of the markup they place.
  std::vector<MorceauBesoins> prendre();
  std::size_t octetsEnAttente() const { return octets_; }
  // Once the quote is read: the lots' needs (shared, unchanged while the box
  // is written) and the fingerprint of what was read (empreinteBesoins);
  // null before.
  std::shared_ptr<const std::vector<LotBesoins>> besoinsLus() const { return lus_; }
  std::uint64_t empreinte() const { return empreinte_; }

 private:
  enum class Phase { lecture, totaux, cartes, lots, analyse, rangsAnalyse, finie };
  void ecrireLots(const State& s);
  void ecrire(PlaceMorceau place, std::string html, std::size_t table = 0);
  // A block, new or kept.
  void ecrireBloc(std::string html);
  // A group of the analysis, new or kept.
  void ecrireGroupe(GroupeAnalyse g);

  SurLaPage surLaPage_;
  PasBesoins pas_;
  Phase phase_ = Phase::lecture;
  LectureBesoins lecture_;
  std::shared_ptr<const std::vector<LotBesoins>> lus_;
  std::uint64_t empreinte_ = 0;
  TotauxBesoins totaux_;
  AnalysePrix analyse_;
  std::size_t lot_ = 0;
  int categorie_ = 3;  // of the long lot whose rows are being written; 3: none
  std::size_t rang_ = 0;
  // The analysis's next group, written but left for the next step.
  std::optional<GroupeAnalyse> groupeSuivant_;
  std::vector<MorceauBesoins> morceaux_;
  std::size_t octets_ = 0;
};

// The price analysis, "" when no line is analysed.
std::string renderAnalysePrixHTML(const AnalysePrix& a);

// "INTERNE_BESOINS_" + company prefix + the quote number (or "brouillon")
// with \ / : * ? " < > | made "-", + ".html".
std::string nomFichierBesoins(std::string_view marqueEntreprise, const json::Value& devisNumero);

// The standalone page of the exported needs: no script; the page's main
// style sheet and orientation rule copied as they are, a screen style that
// lays the A4 boxes on a grey background, and the printed pages.
std::string pageExportBesoins(const State& s, std::string_view styleDeBase, std::string_view regleOrientation,
                              std::string_view pagesImprimees);

}  // namespace qv
