// A long table drawn near the view only: the rows within its scrolling box's
// view and a margin around it are on the page, and two spacer rows (the
// first and last row of the table's body) stand for all the others, so that
// the box scrolls over the whole height. Scrolling and resizing draw the rows
// that come near the view and drop those that leave it; a table of tens of
// thousands of rows then costs what a few screens of it cost, at opening,
// while scrolling and at closing.
//
// The rows come in steps, each a task of its own: those within the view and
// a few around it at once, then the rest of the margin a few rows at a time
// at each end, so that a long jump of the view, or a table just drawn,
// lays out a screen of rows in one task, not the whole margin.
//
// Every row of the table has the same height (its cells on one line, from
// the style sheet), measured on the rows drawn. The row holding the focus is
// blurred before it is dropped (a typed value is committed by its change
// event); the margin keeps the rows next to those in view on the page, so
// that Tab and Shift+Tab reach them, and the focus scrolls them into view.
#pragma once

#include <emscripten/val.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qv::dom {

class LignesVisibles {
 public:
  // The markup of rows [debut, fin): exactly one <tr> each, in order.
  using Lignes = std::function<std::string(std::size_t debut, std::size_t fin)>;

  LignesVisibles() = default;
  // A table whose rows cost more to draw and paint (rows of fields) keeps
  // a narrower margin, `marge` rows at each edge of the view, draws
  // `proches` of them at once and the others `pas` rows at a time.
  LignesVisibles(std::size_t marge, std::size_t proches, std::size_t pas)
      : marge_(marge), proches_(proches), pas_(pas) {}
  LignesVisibles(const LignesVisibles&) = delete;
  LignesVisibles& operator=(const LignesVisibles&) = delete;
  ~LignesVisibles();

  // Follows the scrolling box `boite` and the table body `corps` (holding
  // the two spacer rows and the rows drawn so far, `dessinees` from the
  // first on), over `total` rows. The rows near the view are drawn in a
  // task after this one, once the rows drawn are laid out and measured (or
  // at once by actualiser(), with the height of rows measured before).
  void suivre(const emscripten::val& boite, const emscripten::val& corps, std::size_t total, std::size_t dessinees,
              Lignes lignes);
  // Stops following (the box is gone or about to be).
  void arreter();
  bool suit() const { return suivi_; }
  const emscripten::val& boite() const { return boite_; }

  // Draws the rows near the view, the others dropped; `remesurer`: the
  // height of rows and of what precedes them are measured again.
  void actualiser(bool remesurer = false);
  // actualiser(true) in a task of its own (after a change of size).
  void prevoir();
  // The table lost its row i (the rows after it move up one) or gained one
  // at its end: the rows drawn stay as they are, the lost one is taken out,
  // and the margin is made whole as after a scroll.
  void retirerLigne(std::size_t i);
  void ajouterLigneALaFin();
  // The drawn row of index i (null when it is not drawn).
  emscripten::val rangee(std::size_t i) const;
  std::size_t debut() const { return debut_; }
  std::size_t fin() const { return fin_; }
  std::size_t total() const { return total_; }

  // Rows kept drawn beyond each edge of the view, unless the table says
  // otherwise.
  static constexpr std::size_t MARGE = 60;
  // Rows drawn at once beyond each edge of the view; the rest of the
  // margin follows, PAS rows at each end a task.
  static constexpr std::size_t PROCHES = 12;
  static constexpr std::size_t PAS = 24;
  // Rows worth drawing with the table itself: its first screen, on a tall
  // screen, and a few more.
  static constexpr std::size_t PREMIER_DESSIN = 40;

 private:
  struct Plage {
    std::size_t debut = 0, fin = 0;
  };
  // The rows in view, from the box's scrolling position.
  Plage vue() const;
  // The next step towards the whole margin around the view (rows within
  // the margin kept), in a task of its own.
  void prevoirSuite();
  void completer();

  void mesurer();
  void dessiner(std::size_t debut, std::size_t fin);
  void retirer(std::size_t debut, std::size_t fin);  // drawn rows [debut, fin), at one end
  void espaces();

  bool suivi_ = false;
  emscripten::val boite_ = emscripten::val::null();
  emscripten::val corps_ = emscripten::val::null();
  std::size_t total_ = 0;
  std::size_t debut_ = 0;
  std::size_t fin_ = 0;
  long attente_ = 0;     // the pending prevoir()
  long suite_ = 0;       // the pending completer()
  double hauteur_ = 0;  // of one row
  double decalage_ = 0;  // top of the first row in the box's scrolled content
  Lignes lignes_;
  std::size_t marge_ = MARGE;
  std::size_t proches_ = PROCHES;
  std::size_t pas_ = PAS;
};

}  // namespace qv::dom
