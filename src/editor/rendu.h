// Markup of the quote on screen, built from the state: the lots with their
// lines grouped under optional buildings, a lot's article library, the recap
// of the totals box, the tax detail and the payment schedule. Pure functions
// (no DOM), so that the same markup is tested natively; every text taken
// from the quote, the company or the catalogue is escaped.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/suivi_totaux.h"
#include "model/totaux.h"

namespace qv::editeur {

using NumerosArticles = std::unordered_map<std::string, std::string>;

// How a lot's text fields and buttons are drawn: as fields and buttons, or
// light, for a lot far from the screen in a large quote: <qv-champ> elements
// with the same attributes and the field's text, <qv-bouton> elements with
// the button's attributes and text, which the page turns into fields and
// buttons as the lot nears the screen (src/editor/glue-lots.js). A lot's two
// forms differ in nothing else: either one tells the other.
enum class FormeChamps { Champs, Legers };

// A line total's own style when its text is long: the count of its
// characters (--chiffres), from which the page's style sheet fits it to its
// column; "" for a text the column holds at full size.
std::string styleTotalLigne(const std::string& texte);

// The lots on the page stand in groups, in the quote's order, each group
// laid out apart from the others (the page's style sheet, .groupe-lots). A
// keystroke in a lot then lays out again its own group's lots and the list
// of groups, where a single list of lots would be walked whole: 2,000 boxes
// at the bound of lots, tens of milliseconds of every keystroke. A group
// ends after a lot chosen by a hash of its identifier, one lot in
// kLotsParGroupe, or at kLotsParGroupeMax lots (a group reaches it without
// such a lot about once in sixty): a lot moved, removed or added changes the
// groups it leaves and joins, and no other, where groups of a fixed count
// shifted a lot from each group to the next after it (the page restyles
// each lot it puts in another group, in time growing with its content:
// some 40 lots at each move near the top of a quote at the bound). About
// 32 lots a group: at that bound, some 65 groups, both lists short.
constexpr std::size_t kLotsParGroupe = 32;
constexpr std::size_t kLotsParGroupeMax = 128;
// Whether the lot of this identifier ends its group (kLotsParGroupeMax
// aside).
bool finitGroupeLots(std::string_view id);
// The lots cut into groups as they come: lot() after each lot, true when it
// ends its group.
class CoupeGroupesLots {
 public:
  // `dansGroupe`: the lots already in the group being filled.
  explicit CoupeGroupesLots(std::size_t dansGroupe = 0) : dansGroupe_(dansGroupe) {}
  bool lot(std::string_view id) {
    if (++dansGroupe_ < kLotsParGroupeMax && !finitGroupeLots(id)) return false;
    dansGroupe_ = 0;
    return true;
  }
  std::size_t dansGroupe() const { return dansGroupe_; }

 private:
  std::size_t dansGroupe_;
};
// The lots of the group still open before the entry at this index of the
// sections (0 when a group starts there).
std::size_t lotsDuGroupeAvant(const State& s, std::size_t index);
// The markup that opens a group, and the one that closes it.
const std::string& ouvertureGroupeLots();
const std::string& fermetureGroupeLots();
// A line's number cell before its number, and after it: each line's number
// is written between them, and a lot's key finds the numbers there.
// Whether a lot's head shows the number it has in its building ("→ 2.3",
// texteNumeroDansBloc of numeroAffiche).
bool montreNumeroDansBloc(const State& s, const json::Value& sec);
std::string texteNumeroDansBloc(const std::string& affiche);
// A lot's number as its number field holds it.
std::string numeroChampLot(const json::Value& sec);
// The texts of a lot's head that its numbers decide, escaped as its markup
// writes them and in its order: its number field's value, again as the
// field's text in the light form, then the number it shows in its building
// (`affiche`) when it shows one. A lot's key finds them there.
std::vector<std::string> numerosTeteLot(const State& s, const json::Value& sec, const std::string& affiche,
                                        FormeChamps forme);
const std::string& ouvertureCelluleNumero();
const std::string& fermetureCelluleNumero();

// A piece of the lots' markup as it follows the lots drawn before it.
struct MorceauLots {
  // The lots that complete the last group drawn (empty when the piece
  // starts a group): they go at that group's end.
  std::string suite;
  // The groups that follow, whole, the last one perhaps begun only (the next
  // piece's `suite` completes it): they go after the groups drawn.
  std::string groupes;
};

// Each lot's markup put in its group as it comes, from the entry at index
// `debut` of the sections on.
class GroupesDeLots {
 public:
  GroupesDeLots(const State& s, std::size_t debut) : coupe_(lotsDuGroupeAvant(s, debut)) {}
  // Where the markup of this lot is written (its building's head before it,
  // when it has one).
  std::string& lotSuivant(const json::Value& lot);
  // The groups written so far (the last one perhaps still open), taken:
  // the next ones follow them.
  std::string prendre();
  MorceauLots fin();

 private:
  CoupeGroupesLots coupe_;
  bool ouvert_ = false;
  MorceauLots m_;
};

// The rank among the quote's lots of the one at this index of the sections
// (an entry that is not a lot is not drawn).
std::size_t rangLot(const State& s, std::size_t index);

// The head of the lot's building, before the lot at this index of the
// sections when it starts one (the first lot, or one whose building is not
// the lot before's) and the buildings are on; nothing otherwise.
void ecrireTeteBlocSiDebut(std::string& h, const State& s, std::size_t index);

// The whole content of sectionsContainer. Does not change the state: the
// caller makes the buildings valid first when they are on.
std::string sectionsHTML(const State& s);
// The lots at positions [debut, fin) as they follow those before them in
// that content (drawn piece by piece, each piece's `suite` put at the end of
// the last group and its groups after them make it).
MorceauLots sectionsHTML(const State& s, std::size_t debut, std::size_t fin, const NumerosArticles& numeros,
                         FormeChamps forme = FormeChamps::Champs);
// One lot (head, rename band, body) with the article numbers of the quote.
std::string lotHTML(const State& s, const json::Value& sec, const NumerosArticles& numeros,
                    FormeChamps forme = FormeChamps::Champs);
// The article library of a lot.
std::string libraryPanelHTML(const State& s, const json::Value& sec);
// The official lot a library opens on.
std::string lotCourantBibliotheque(const State& s, const json::Value& sec);

// Totals box. The recap lists a row per lot (label, total) and, when the
// lots are grouped by building, a head and a subtotal row per building.
struct RangRecap {
  enum class Genre { TeteBloc, Lot, TotalBloc };
  Genre genre = Genre::Lot;
  std::string libelle;     // markup: the building's name, the lot's label
  std::string montant;     // text, symbol included (none for a head)
  // Lot: its index in the sections; subtotal: its building's lots, first
  // and last index in the sections.
  std::size_t premier = 0, dernier = 0;
  // What the row stands for, the same wherever it goes: a lot's identifier,
  // or its building's ('#' before it for the head, '=' for the subtotal).
  std::string cle;
  // The text a lot's label begins with ("Lot <number> — "), written
  // escaped in its markup; the rest of the label does not hold the number.
  std::string prefixe;
};
std::vector<RangRecap> rangsRecap(const State& s, const SuiviTotaux& totaux);
// After the total of the lot at this index changed: its row's amount and its
// building's subtotal; the indexes of the rows that changed.
std::vector<std::size_t> majRecapLot(std::vector<RangRecap>& rangs, const SuiviTotaux& totaux,
                                     std::size_t indexSection);
// Markup of the rows, and of one row's two parts as placed in it. A long
// recap (more than kRangsParGroupeRecap rows) holds its rows in groups of
// that many, each laid out by the page only near the screen
// (content-visibility), its height estimated meanwhile.
constexpr std::size_t kRangsParGroupeRecap = 50;
std::string recapHTML(const std::vector<RangRecap>& rangs);
// One row's markup, added to `h`.
void ecrireRangRecap(std::string& h, const RangRecap& r);
// The rows [debut, fin) of that markup, `debut` the first row of a group
// (drawn piece by piece, the pieces put end to end make the whole).
std::string recapHTML(const std::vector<RangRecap>& rangs, std::size_t debut, std::size_t fin);
// The elements the recap's markup puts in its box for that many rows: the
// rows, or their groups.
std::size_t elementsRecap(std::size_t rangs);
// The style of the group of a long recap that begins at row `debut`: its
// height until the page lays it out.
std::string styleGroupeRecap(const std::vector<RangRecap>& rangs, std::size_t debut);
std::string recapHTML(const State& s);
// The detail of the tax by rate when the lots have several rates: one line
// of text per rate (none with a single rate), and their markup under a title.
std::vector<std::string> lignesTvaParTaux(const Totaux& t);
std::string tvaParTauxHTML(const Totaux& t);
std::string tvaExtraHTML(const State& s, const std::string& mention0);

// Payment schedule rows, with the amounts of montantsEcheances.
std::string echeancesHTML(const State& s, const std::vector<double>& montants);

// Text of a lot total as its head shows it: money + " " + symbol + " HT".
std::string totalLotTexte(double total);

}  // namespace qv::editeur
