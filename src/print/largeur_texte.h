// How wide a text is drawn in the documents' sans-serif face (Arial, or its
// metric twin Liberation Sans), from the face's advance widths: what a
// figure column needs to hold its widest figure on one line. Figures are
// exact (digits, separators, signs and the currency have fixed widths);
// letters are estimated from their family (capitals, lower case) and
// rather over than under.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Width in ems (multiply by the font size) of the text on one line.
double largeurTexteEm(std::string_view utf8, bool gras = false);

// A column that must hold texts drawn at a size: its width is the largest
// of its minimum and of its texts' widths plus the cell's side paddings and
// borders. Sizes and widths in the same unit (pixels, points or twips).
struct ColonneChiffres {
  ColonneChiffres(double min = 0, double m = 0) : minimum(min), marges(m) {}
  double minimum;
  double marges;  // left + right padding and the border
  double largeur() const { return plusLarge_ > minimum ? plusLarge_ : minimum; }
  // Takes a text drawn at that size into account.
  void tenir(std::string_view texte, double taille, bool gras = false);

 private:
  double plusLarge_ = 0;
};

// The CSS width of a printed column head: "width:<largeur>px".
std::string styleLargeurPx(const ColonneChiffres& c);

// The printed tables' cells (.pv-table td): 6 px of padding on each side
// and a 1 px border.
constexpr double MARGES_TABLE_PX = 13;

// The font sizes a table's figures are drawn at in one format (pixels for
// the print, twips for a Word file): its lines, its bold total rows and its
// bold final total.
struct TaillesChiffres {
  double ligne = 0, total = 0, final = 0;
};

}  // namespace qv
