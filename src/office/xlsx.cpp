/*
 * Writes .xlsx workbooks without a library. A FeuilleXlsx collects its rows as XML text as they
 * are added, numbering them from 1 and estimating each row's height from how its texts wrap in the
 * column widths; merges and row breaks are kept beside the rows and written after them by
 * feuilleXlsxXml in the schema's order. _xlsxStyles writes one fixed style sheet whose cell styles
 * are indexed by the XLSX_S_* values the cells carry. _xlsxBytes names the tabs, builds the
 * content types, workbook and relationship parts around the sheets, and zips them.
 */
#include "office/xlsx.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/nombres.h"
#include "model/texte.h"
#include "office/paquet.h"
#include "office/xml.h"
#include "office/zip.h"

namespace qv {

namespace {

constexpr std::string_view NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Longest tab name that Excel accepts, in UTF-16 units.
constexpr std::size_t ONGLET_MAX = 31;

// Footer codes: centre, 8 points, the mark; right, 8 points, page / count.
// One line only: Excel rejects a footer holding a line break.
constexpr std::string_view PIED_FEUILLE = "&C&8Édité avec QUILVOR&R&8Page &P / &N";

// Non-finite values are spelled as JavaScript prints them, since they cannot be written as a cell
// number.
std::string texteNombreJs(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return xml::nombre(v);
}

}  // namespace

std::string _xlsxCol(std::uint64_t n) {
  std::string r;
  while (n > 0) {
    // Bijective base 26: 1 is "A", 26 is "Z", and 28 gives m = 1 ("B"), then n = 1 and m = 0
    // ("A"), so "AB"; 0 gives "".
    const std::uint64_t m = (n - 1) % 26;
    r.insert(r.begin(), static_cast<char>('A' + m));
    n = (n - 1) / 26;
  }
  return r;
}

std::string texteCelluleXlsx(std::string_view t, bool* coupe) {
  // The byte count is tested first: UTF-8 never takes fewer bytes than UTF-16 units, so a short
  // string needs no counting.
  const bool trop = t.size() > XLSX_CELLULE_MAX && texte::longueurUtf16(t) > XLSX_CELLULE_MAX;
  if (coupe) *coupe = trop;
  if (!trop) return std::string(t);
  // Cut to one unit under the limit so that the single-unit ellipsis brings it back to exactly the
  // limit.
  return std::string(texte::couperUtf16(t, XLSX_CELLULE_MAX - 1)) + "…";
}

void ecrireLigneXlsx(std::string& s, std::uint64_t r, const std::vector<CelluleXlsx>& cells, std::size_t* coupees,
                  double hauteurPt) {
  const std::string numero = std::to_string(r);
  s += "<row r=\"";
  s += numero;
  // A height of 0 leaves the row at Excel's own height.
  if (hauteurPt > 0) {
    s += "\" ht=\"";
    s += xml::nombre(hauteurPt);
    s += "\" customHeight=\"1";
  }
  s += "\">";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CelluleXlsx& c = cells[i];
    // A gap writes no cell, but i still advances, so the following cells keep their column
    // letters.
    if (c.genre == CelluleXlsx::Genre::Trou) continue;
    s += "<c r=\"";
    s += _xlsxCol(i + 1);
    s += numero;
    s += "\" s=\"";
    s += std::to_string(c.s);
    const bool nombre = c.genre == CelluleXlsx::Genre::Nombre;
    // Empty texts are written as styled cells without a value so that borders and fills still
    // show.
    if (c.genre == CelluleXlsx::Genre::Vide || (c.genre == CelluleXlsx::Genre::Texte && c.texte.empty())) {
      s += "\"/>";
    } else if (nombre && std::isfinite(c.nombre)) {
      s += "\"><v>";
      s += xml::nombre(c.nombre);
      s += "</v></c>";
    } else {
      // Texts go inline rather than through a shared string table; xml:space keeps leading and
      // trailing spaces.
      s += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
      bool coupe = false;
      ajouterTexteXml(s, nombre ? texteNombreJs(c.nombre) : texteCelluleXlsx(c.texte, &coupe));
      if (coupe && coupees) ++*coupees;
      s += "</t></is></c>";
    }
  }
  s += "</row>";
}

std::uint64_t FeuilleXlsx::ligne(const std::vector<CelluleXlsx>& cells) {
  // The counter is raised before writing, so the first row is row 1 and the number returned is the
  // one just written.
  ++lignes_;
  ecrireLigneXlsx(rows_, lignes_, cells, &coupees_, _xlsxHauteurLigne(cells, colWidths));
  return lignes_;
}

std::uint64_t FeuilleXlsx::ligneFusionnee(const std::vector<CelluleXlsx>& cells, std::size_t n) {
  // The first column takes the merged columns' widths; the others it
  // covers hold nothing.
  std::vector<double> largeurs = colWidths;
  // Widths are pooled only when all n columns exist; otherwise the height is measured on the plain
  // widths, though the merge below is still recorded.
  if (n > 1 && n <= largeurs.size()) {
    for (std::size_t i = 1; i < n; ++i) {
      largeurs[0] += largeurs[i];
      largeurs[i] = 0;
    }
  }
  ++lignes_;
  ecrireLigneXlsx(rows_, lignes_, cells, &coupees_, _xlsxHauteurLigne(cells, largeurs));
  if (n > 1) {
    const std::string r = std::to_string(lignes_);
    // For n = 3 on row 5 the merged range is "A5:C5".
    fusion("A" + r + ":" + _xlsxCol(n) + r);
  }
  return lignes_;
}

namespace {

// Characters of a line in a column of that width. The style sheet asks for
// Calibri; where it is missing the reader draws a wider face, so a column
// unit holds less than one character: 0.8 of one, capitals of a bold header
// 0.62, a bold total label 0.7.
double caracteresParUnite(int style) {
  if (style == XLSX_S_ENTETE) return 0.62;
  if (style == XLSX_S_TOTAL_LABEL_REPLIE) return 0.7;
  return 0.8;
}

std::size_t lignesTexte(std::string_view t, double largeur, int style) {
  // One character is taken off for the cell's margins. For a width of 10 at 0.8, floor(9 × 0.8) =
  // 7 characters a line; the floor of 1 keeps narrow columns from dividing by 0.
  const double parLigne = std::max(1.0, std::floor((largeur - 1) * caracteresParUnite(style)));
  std::size_t lignes = 0;
  std::size_t debut = 0;
  while (true) {
    const std::size_t lf = t.find('\n', debut);
    const std::string_view morceau = t.substr(debut, lf == std::string_view::npos ? std::string_view::npos : lf - debut);
    // Words laid greedily; a word longer than a line is cut.
    double ligne = 0;
    std::size_t n = 1;
    std::size_t i = 0;
    while (i < morceau.size()) {
      std::size_t j = morceau.find(' ', i);
      if (j == std::string_view::npos) j = morceau.size();
      const double mot = static_cast<double>(texte::longueurUtf16(morceau.substr(i, j - i)));
      // A word after another needs one space before it.
      const double avecEspace = ligne == 0 ? mot : ligne + 1 + mot;
      if (avecEspace <= parLigne) {
        ligne = avecEspace;
      } else if (ligne == 0 || mot > parLigne) {
        const double total = ligne == 0 ? mot : ligne + 1 + mot;
        n += static_cast<std::size_t>(std::ceil(total / parLigne)) - 1;
        ligne = std::fmod(total, parLigne);
      } else {
        // A word that fits on a line of its own starts a new one: with 7 a line, "abc defg hi"
        // takes 2 lines.
        ++n;
        ligne = mot;
      }
      i = j + 1;
    }
    lignes += n;
    if (lf == std::string_view::npos) break;
    debut = lf + 1;
  }
  return lignes;
}

}  // namespace

double _xlsxHauteurLigne(const std::vector<CelluleXlsx>& cells, const std::vector<double>& largeurs) {
  std::size_t lignes = 1;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CelluleXlsx& c = cells[i];
    // Only wrapping text styles can grow a row; numbers and other styles stay on one line.
    if (c.genre != CelluleXlsx::Genre::Texte ||
        (c.s != XLSX_S_ENTETE && c.s != XLSX_S_TEXTE && c.s != XLSX_S_TOTAL_LABEL_REPLIE))
      continue;
    // A column without a given width is measured at 8.43, Excel's default width.
    const double largeur = i < largeurs.size() ? largeurs[i] : 8.43;
    lignes = std::max(lignes, lignesTexte(c.texte, largeur, c.s));
  }
  // 10-point text: 13 points a line and a little room.
  return lignes > 1 ? static_cast<double>(lignes) * 13 + 2 : 0;
}

double _xlsxLargeurNombre(double v, int style) {
  const bool montant = style == XLSX_S_MONTANT || style == XLSX_S_TOTAL_MONTANT;
  const int decimales = montant ? DEC() : 3;
  // Rounded to the nearest integer; the count below is capped at 400 so that an infinite value
  // still ends the loop.
  double entier = std::floor(std::fabs(v) + 0.5);
  int chiffres = 1;
  while (entier >= 10 && chiffres < 400) {
    entier /= 10;
    ++chiffres;
  }
  // Digits, group separators, the decimal part, the sign, the currency; a
  // digit of the wider face takes about 1.1 unit, and the cell its margins.
  const double caracteres = chiffres + (chiffres - 1) / 3 + (decimales > 0 ? decimales + 1 : 0) + (v < 0 ? 1 : 0) +
                            (montant ? 2 : 0);
  return std::ceil(caracteres * 1.1 + 1.5);
}

void FeuilleXlsx::fusion(std::string ref) { merges.push_back(std::move(ref)); }

FeuilleXlsx _xlsxFeuille(std::string nom, OptionsFeuille opts) {
  FeuilleXlsx f;
  f.nom = std::move(nom);
  f.colWidths = std::move(opts.colWidths);
  f.paysage = opts.paysage;
  return f;
}

std::string feuilleXlsxXml(const FeuilleXlsx& f) {
  std::string s(xml::DECLARATION);
  s.reserve(f.lignesXml().size() + 2000);
  // The children follow the worksheet schema's sequence, which Excel requires.
  xml::ouvrir(s, "worksheet", {{"xmlns", NS_MAIN}});
  // Every sheet is printed one page wide.
  xml::element(s, "sheetPr", {}, xml::vide("pageSetUpPr", {{"fitToPage", "1"}}));
  if (!f.colWidths.empty()) {
    xml::ouvrir(s, "cols");
    for (std::size_t i = 0; i < f.colWidths.size(); ++i) {
      // Excel numbers columns from 1; each col element covers exactly one column.
      xml::vide(s, "col", {{"min", i + 1}, {"max", i + 1}, {"width", xml::nombre(f.colWidths[i])}, {"customWidth", "1"}});
    }
    xml::fermer(s, "cols");
  }
  xml::element(s, "sheetData", {}, f.lignesXml());
  if (!f.merges.empty()) {
    // The count must match the number of mergeCell elements written.
    xml::ouvrir(s, "mergeCells", {{"count", f.merges.size()}});
    for (const std::string& m : f.merges) xml::vide(s, "mergeCell", {{"ref", m}});
    xml::fermer(s, "mergeCells");
  }
  xml::vide(s, "pageMargins",
            {{"left", "0.3"}, {"right", "0.3"}, {"top", "0.4"}, {"bottom", "0.4"}, {"header", "0.2"}, {"footer", "0.2"}});
  if (f.paysage) {
    // fitToWidth 1 with fitToHeight 0 fits the width to one page and lets the height run over as
    // many pages as needed; only the orientation differs between the two branches.
    xml::vide(s, "pageSetup",
              {{"paperSize", "9"}, {"orientation", "landscape"}, {"fitToWidth", "1"}, {"fitToHeight", "0"},
               {"horizontalDpi", "300"}, {"verticalDpi", "300"}});
  } else {
    xml::vide(s, "pageSetup", {{"paperSize", "9"}, {"orientation", "portrait"}, {"fitToWidth", "1"}, {"fitToHeight", "0"},
                               {"horizontalDpi", "300"}, {"verticalDpi", "300"}});
  }
  xml::element(s, "headerFooter", {}, xml::texte("oddFooter", {}, PIED_FEUILLE));
  if (!f.sauts.empty()) {
    // Each break is written as a manual one at the row number stored in sauts.
    xml::ouvrir(s, "rowBreaks", {{"count", f.sauts.size()}, {"manualBreakCount", f.sauts.size()}});
    for (std::uint64_t r : f.sauts) xml::vide(s, "brk", {{"id", r}, {"max", "16383"}, {"man", "1"}});
    xml::fermer(s, "rowBreaks");
  }
  xml::fermer(s, "worksheet");
  return s;
}

// ---- Style sheet ------------------------------------------------------------------

namespace {

struct Police {
  bool gras;
  int taille;
  std::string_view couleur;
};

struct StyleCellule {
  int numFmt, font, fill, border;
  std::string_view horizontal, vertical;
  bool wrap;
};

// The cell styles, in the order of their indexes.
constexpr StyleCellule STYLES[] = {
    {0, 0, 0, 1, "", "", false},             // XLSX_S_DEFAUT
    {0, 1, 2, 1, "center", "center", true},  // XLSX_S_ENTETE
    {0, 1, 2, 1, "left", "center", false},   // XLSX_S_BANDEAU
    {165, 0, 0, 1, "right", "", false},      // XLSX_S_QTE
    {164, 0, 0, 1, "right", "", false},      // XLSX_S_MONTANT
    {164, 2, 3, 1, "right", "", false},      // XLSX_S_TOTAL_MONTANT
    {0, 2, 3, 1, "left", "", false},         // XLSX_S_TOTAL_LABEL
    {0, 3, 0, 0, "", "", false},             // XLSX_S_TITRE
    {165, 2, 3, 1, "right", "", false},      // XLSX_S_TOTAL_RATIO
    {0, 4, 4, 1, "left", "center", false},   // XLSX_S_BLOC
    {0, 0, 0, 1, "", "top", true},           // XLSX_S_TEXTE
    {0, 2, 3, 1, "left", "", true},          // XLSX_S_TOTAL_LABEL_REPLIE
};

// Each apply flag is written only when its index differs from 0, the sheet's default entry.
void xf(std::string& s, const StyleCellule& st) {
  const bool alignement = !st.horizontal.empty() || !st.vertical.empty() || st.wrap;
  s += "<xf numFmtId=\"" + std::to_string(st.numFmt) + "\" fontId=\"" + std::to_string(st.font) + "\" fillId=\"" +
       std::to_string(st.fill) + "\" borderId=\"" + std::to_string(st.border) + "\" xfId=\"0\"";
  if (st.numFmt) s += " applyNumberFormat=\"1\"";
  if (st.font) s += " applyFont=\"1\"";
  if (st.fill) s += " applyFill=\"1\"";
  if (st.border) s += " applyBorder=\"1\"";
  if (alignement) s += " applyAlignment=\"1\"";
  if (!alignement) {
    s += "/>";
    return;
  }
  // An alignment child is written only when some alignment or wrapping is set.
  s += "><alignment";
  if (!st.horizontal.empty()) s += " horizontal=\"" + std::string(st.horizontal) + "\"";
  if (!st.vertical.empty()) s += " vertical=\"" + std::string(st.vertical) + "\"";
  if (st.wrap) s += " wrapText=\"1\"";
  s += "/></xf>";
}

}  // namespace

std::string _xlsxStyles(std::string_view devise, int decimales) {
  std::string s(xml::DECLARATION);
  xml::ouvrir(s, "styleSheet", {{"xmlns", NS_MAIN}});
  // For 3 decimals and a currency "€" the amount format reads #,##0.000" €", the currency quoted
  // as literal text.
  const std::string montant = std::string(decimales == 3 ? "#,##0.000" : "#,##0.00") + "\" " + std::string(devise) + "\"";
  xml::element(s, "numFmts", {{"count", "2"}},
               xml::vide("numFmt", {{"numFmtId", "164"}, {"formatCode", montant}}) +
                   xml::vide("numFmt", {{"numFmtId", "165"}, {"formatCode", "#,##0.###"}}));
  // The font indexes used by STYLES: 0 plain, 1 bold white, 2 bold, 3 larger bold in the main
  // colour, 4 bold white at 11 points.
  constexpr Police polices[] = {
      {false, 10, ""}, {true, 10, "FFFFFFFF"}, {true, 10, ""}, {true, 12, "FF1F3864"}, {true, 11, "FFFFFFFF"}};
  // The counts written here must stay in step with the lists that follow.
  xml::ouvrir(s, "fonts", {{"count", "5"}});
  for (const Police& p : polices) {
    std::string f;
    if (p.gras) xml::vide(f, "b");
    xml::vide(f, "sz", {{"val", p.taille}});
    if (!p.couleur.empty()) xml::vide(f, "color", {{"rgb", p.couleur}});
    xml::vide(f, "name", {{"val", "Calibri"}});
    xml::element(s, "font", {}, f);
  }
  xml::fermer(s, "fonts");
  xml::ouvrir(s, "fills", {{"count", "5"}});
  // The first two fills are the ones Excel reserves, so the solid colours start at index 2.
  xml::element(s, "fill", {}, xml::vide("patternFill", {{"patternType", "none"}}));
  xml::element(s, "fill", {}, xml::vide("patternFill", {{"patternType", "gray125"}}));
  for (std::string_view c : {"FF1F3864", "FFF2F2F2", "FFC0272D"}) {
    xml::element(s, "fill", {},
                 xml::element("patternFill", {{"patternType", "solid"}},
                              xml::vide("fgColor", {{"rgb", c}}) + xml::vide("bgColor", {{"indexed", "64"}})));
  }
  xml::fermer(s, "fills");
  xml::ouvrir(s, "borders", {{"count", "2"}});
  // Border 0 draws nothing; border 1 draws thin lines on all four sides.
  xml::element(s, "border", {},
               xml::vide("left") + xml::vide("right") + xml::vide("top") + xml::vide("bottom") + xml::vide("diagonal"));
  std::string fin;
  for (std::string_view cote : {"left", "right", "top", "bottom"}) {
    xml::element(fin, cote, {{"style", "thin"}}, xml::vide("color", {{"rgb", "FFCCCCCC"}}));
  }
  xml::vide(fin, "diagonal");
  xml::element(s, "border", {}, fin);
  xml::fermer(s, "borders");
  xml::element(s, "cellStyleXfs", {{"count", "1"}},
               xml::vide("xf", {{"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}}));
  // The styles are written in the array's order, so each XLSX_S_* index selects its entry.
  xml::ouvrir(s, "cellXfs", {{"count", std::size(STYLES)}});
  for (const StyleCellule& st : STYLES) xf(s, st);
  xml::fermer(s, "cellXfs");
  xml::element(s, "cellStyles", {{"count", "1"}},
               xml::vide("cellStyle", {{"name", "Normal"}, {"xfId", "0"}, {"builtinId", "0"}}));
  xml::fermer(s, "styleSheet");
  return s;
}

std::string _xlsxStyles() { return _xlsxStyles(DEV(), DEC()); }

// ---- Package ----------------------------------------------------------------------

std::vector<std::string> nomsOngletsXlsx(const std::vector<std::string>& noms) {
  std::vector<std::string> r;
  std::set<std::string> pris;  // lower-cased: Excel compares tab names without case
  for (const std::string& brut : noms) {
    std::string nom = brut;
    for (char& c : nom) {
      // Characters Excel refuses in a tab name become "-".
      if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']') c = '-';
    }
    std::string base(texte::couperUtf16(nom, ONGLET_MAX));
    std::string choisi = base;
    // Duplicates are compared without case and get " (2)", " (3)" and so on; the base is cut first
    // so that name plus suffix still fits in 31 units, so a second "LOT" becomes "LOT (2)".
    for (int k = 2; pris.count(texte::minuscules(choisi)); ++k) {
      const std::string suffixe = " (" + std::to_string(k) + ")";
      choisi = std::string(texte::couperUtf16(base, ONGLET_MAX - suffixe.size())) + suffixe;
    }
    pris.insert(texte::minuscules(choisi));
    r.push_back(choisi);
  }
  return r;
}

std::vector<std::uint8_t> _xlsxBytes(const std::vector<std::optional<FeuilleXlsx>>& feuilles) {
  return _xlsxBytes(feuilles, _xlsxStyles());
}

std::vector<std::uint8_t> _xlsxBytes(const std::vector<std::optional<FeuilleXlsx>>& entree, const std::string& styles) {
  std::vector<const FeuilleXlsx*> feuilles;
  std::vector<std::string> noms;
  for (const auto& f : entree) {
    // Absent sheets are dropped, and the rest are numbered 1 to n without gaps.
    if (!f) continue;
    feuilles.push_back(&*f);
    noms.push_back(f->nom);
  }
  noms = nomsOngletsXlsx(noms);
  const std::size_t n = feuilles.size();

  std::string types;
  xml::vide(types, "Default", {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
  xml::vide(types, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
  xml::vide(types, "Override",
            {{"PartName", "/xl/workbook.xml"},
             {"ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"}});
  xml::vide(types, "Override",
            {{"PartName", "/xl/styles.xml"},
             {"ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}});
  for (std::size_t i = 1; i <= n; ++i) {
    xml::vide(types, "Override",
              {{"PartName", "/xl/worksheets/sheet" + std::to_string(i) + ".xml"},
               {"ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"}});
  }
  std::string sheets;
  std::string rels;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string id = "rId" + std::to_string(i);
    xml::vide(sheets, "sheet", {{"name", noms[i - 1]}, {"sheetId", i}, {"r:id", id}});
    rels += paquet::relation(id, paquet::typeRelation("worksheet"), "worksheets/sheet" + std::to_string(i) + ".xml");
  }
  // The sheets take rId1 to rIdn, so the style sheet takes the next id.
  rels += paquet::relation("rId" + std::to_string(n + 1), paquet::typeRelation("styles"), "styles.xml");
  std::vector<EntreeZip> parts;
  parts.reserve(5 + n);
  parts.emplace_back("[Content_Types].xml", paquet::partie("Types", {{"xmlns", paquet::NS_TYPES}}, types));
  parts.emplace_back("_rels/.rels",
                     paquet::partie("Relationships", {{"xmlns", paquet::NS_RELS}},
                            paquet::relation("rId1", paquet::typeRelation("officeDocument"), "xl/workbook.xml")));
  parts.emplace_back("xl/workbook.xml",
                     paquet::partie("workbook", {{"xmlns", NS_MAIN}, {"xmlns:r", paquet::NS_R}},
                            xml::element("sheets", {}, sheets) +
                                xml::vide("calcPr", {{"calcId", "191029"}, {"fullCalcOnLoad", "1"}})));
  parts.emplace_back("xl/_rels/workbook.xml.rels", paquet::partie("Relationships", {{"xmlns", paquet::NS_RELS}}, rels));
  parts.emplace_back("xl/styles.xml", styles);
  // Sheet files are numbered in the same order as their names and relationship ids.
  for (std::size_t i = 0; i < n; ++i) {
    parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", feuilleXlsxXml(*feuilles[i]));
  }
  return _xlsxZip(parts);
}

}  // namespace qv
