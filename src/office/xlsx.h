// Spreadsheet files (.xlsx) written without a library: cells and rows,
// the sheet builder, the sheet part, one fixed style sheet of ten cell
// styles and the package. Two kinds of cell content only, numbers and
// inline strings: no shared strings, formulas, theme or properties.
//
// Every element list is written in the order of the format's schema, since
// Excel refuses a file whose elements are out of order (and shows its
// repair message), while LibreOffice tolerates it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---- Cell styles (indexes of the style sheet's cellXfs) ---------------------
inline constexpr int XLSX_S_DEFAUT = 0;         // plain cell, thin grey border
inline constexpr int XLSX_S_ENTETE = 1;         // column header, bold white on navy, centred, wrapped
inline constexpr int XLSX_S_BANDEAU = 2;        // band, bold white on navy, left
inline constexpr int XLSX_S_QTE = 3;            // quantity or plain number, up to 3 decimals
inline constexpr int XLSX_S_MONTANT = 4;        // amount with the currency
inline constexpr int XLSX_S_TOTAL_MONTANT = 5;  // total amount, bold on light grey
inline constexpr int XLSX_S_TOTAL_LABEL = 6;    // total label, bold on light grey
inline constexpr int XLSX_S_TITRE = 7;          // sheet title, bold 12 navy, no border
inline constexpr int XLSX_S_TOTAL_RATIO = 8;    // ratio in a total row: plain number format, never currency
inline constexpr int XLSX_S_BLOC = 9;           // building band, bold 11 white on red
inline constexpr int XLSX_S_TEXTE = 10;         // plain text that wraps (designations), top aligned
inline constexpr int XLSX_S_TOTAL_LABEL_REPLIE = 11;  // total label that wraps (a tax rate's legal mention)

// ---- Cells -------------------------------------------------------------------

// One position of a row. A hole writes nothing for its column; an empty
// cell (or a text cell with the empty text) writes a cell that carries its
// style and no content; a finite number writes a number cell in its
// shortest form; a text (or a number that is not finite) writes an inline
// string, filtered.
struct CelluleXlsx {
  enum class Genre { Trou, Vide, Nombre, Texte };
  Genre genre = Genre::Trou;
  double nombre = 0;
  std::string texte;
  int s = XLSX_S_DEFAUT;
};
inline CelluleXlsx cTrou() { return {}; }
inline CelluleXlsx cVide(int s = XLSX_S_DEFAUT) { return {CelluleXlsx::Genre::Vide, 0, {}, s}; }
inline CelluleXlsx cNombre(double v, int s = XLSX_S_DEFAUT) { return {CelluleXlsx::Genre::Nombre, v, {}, s}; }
inline CelluleXlsx cTexte(std::string t, int s = XLSX_S_DEFAUT) {
  return {CelluleXlsx::Genre::Texte, 0, std::move(t), s};
}

// The most characters (UTF-16 units) Excel keeps in a cell; a longer text
// is cut to end with "…" at this length, and Excel would otherwise repair
// the file.
inline constexpr std::size_t XLSX_CELLULE_MAX = 32767;
// The text of a cell as written: within XLSX_CELLULE_MAX units, cut
// (never inside a character) to end with "…" when longer; *coupe tells.
std::string texteCelluleXlsx(std::string_view t, bool* coupe = nullptr);

// The letters of column n (from 1), bijective base 26: 1 "A", 26 "Z",
// 27 "AA", 702 "ZZ", 703 "AAA"; 0 gives "".
std::string _xlsxCol(std::uint64_t n);

// The XML of row r (from 1): `row` with `r` alone (and its height in points,
// custom, when one is given), one `c` per cell present in column order, `s`
// always written. Each text cut to the cell's limit adds one to *coupees.
void ecrireLigneXlsx(std::string& sortie, std::uint64_t r, const std::vector<CelluleXlsx>& cells,
                   std::size_t* coupees = nullptr, double hauteurPt = 0);
// The height in points that a row needs for its wrapped texts (column
// headers, designations and wrapped total labels) in columns of those widths, estimated on the
// wide side so that no line is hidden; 0 when one line holds them all.
double _xlsxHauteurLigne(const std::vector<CelluleXlsx>& cells, const std::vector<double>& largeurs);
// A column width (Excel's character units) that shows the number in the
// style's format without "###".
double _xlsxLargeurNombre(double v, int style);

// ---- Sheets ------------------------------------------------------------------

struct OptionsFeuille {
  std::vector<double> colWidths;  // columns A, B, ... in Excel's character units
  bool paysage = false;           // landscape, fitted to the page width
};

// A sheet laid out row by row. Rows are frozen as XML when added; the column
// widths may be replaced until the package is written.
class FeuilleXlsx {
 public:
  std::string nom;                // tab name as given (made valid by the package)
  std::vector<double> colWidths;
  bool paysage = false;
  std::vector<std::string> merges;  // "A1:F1", in the order recorded

  // Appends the next row and returns its number (from 1). A row whose
  // wrapped texts need more than one line in the column widths in force
  // is made that high.
  std::uint64_t ligne(const std::vector<CelluleXlsx>& cells);
  // Appends a row whose first cell is merged over columns 1..n (recorded
  // here): its wrapped text is measured in the merged width.
  std::uint64_t ligneFusionnee(const std::vector<CelluleXlsx>& cells, std::size_t n);
  // Records a merged range.
  void fusion(std::string ref);
  // Starts a new printed page after the rows written so far (a table's
  // title never ends a page).
  void sautDePage() {
    if (lignes_ > 0) sauts.push_back(lignes_);
  }
  std::vector<std::uint64_t> sauts;  // rows after which a page breaks

  // Cells whose text was cut to XLSX_CELLULE_MAX.
  std::size_t cellulesCoupees() const { return coupees_; }
  const std::string& lignesXml() const { return rows_; }

 private:
  std::string rows_;
  std::uint64_t lignes_ = 0;
  std::size_t coupees_ = 0;
};

FeuilleXlsx _xlsxFeuille(std::string nom, OptionsFeuille opts = {});

// The sheet part: sheetPr (landscape only), cols (when widths are given),
// sheetData, mergeCells (when any), pageMargins, pageSetup, headerFooter
// with the one-line footer "Édité avec QUILVOR" (centre) and
// "Page &P / &N" (right), then the manual page breaks (when any).
std::string feuilleXlsxXml(const FeuilleXlsx& f);

// The style sheet part, for a currency symbol and its decimals (amount
// format "#,##0.00" or "#,##0.000" + a space and the symbol).
std::string _xlsxStyles(std::string_view devise, int decimales);
// ...for the active currency (DEV(), DEC()), read at each call.
std::string _xlsxStyles();

// Valid and distinct tab names, in order: ":", "\", "/", "?", "*", "[" and
// "]" become "-", names are cut to 31 characters (UTF-16 units, never inside
// a character), a repeated name gets " (2)", " (3)"... within 31 characters.
std::vector<std::string> nomsOngletsXlsx(const std::vector<std::string>& noms);

// The workbook bytes of the sheets in tab order; absent sheets are skipped.
// Parts: [Content_Types].xml, _rels/.rels, xl/workbook.xml,
// xl/_rels/workbook.xml.rels, xl/styles.xml, xl/worksheets/sheetN.xml.
std::vector<std::uint8_t> _xlsxBytes(const std::vector<std::optional<FeuilleXlsx>>& feuilles);
// The same with an explicit style sheet part (tests, benchmarks).
std::vector<std::uint8_t> _xlsxBytes(const std::vector<std::optional<FeuilleXlsx>>& feuilles,
                                     const std::string& styles);

// Media type of a workbook.
inline constexpr std::string_view MIME_XLSX = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

}  // namespace qv
