// Word-processor files (.docx) written without a library: the building
// blocks of every document (runs, paragraphs, cells, rows, tables, the
// logo's picture paragraph, the footer part), the document settings as a
// value, the fitting of fixed column widths to the usable width and the one
// package layout that every document shares. It builds on model/ alone:
// what a document says (its rows, its footer's lines, its settings taken
// from the layout) is the document's builder's, next to the document.
//
// Blocks nest by text: a paragraph holds runs, a cell holds paragraphs, a
// row holds cells, a table holds rows; a document body is the list of its
// paragraphs and tables in order. Two tables never follow each other
// directly in a body: put a paragraph between them, otherwise Word and
// LibreOffice take the second for a continuation of the first.
//
// Lengths are in twips (1/20 point), font sizes in points (written in
// half-points), border sizes in eighths of a point, colours six hex digits
// without "#". Every property list is written in the order of the format's
// schema: Word refuses a document whose properties are out of order.
// Texts go through the filter `_xlsxXml` (xml.h).
//
// Usage by a document builder:
//   const ReglagesDocx r = reglagesDocx(s.miseEnPage);   // print/docx_commun.h
//   std::vector<std::string> corps;
//   corps.push_back(_docxPara(_docxRun("TITRE", OptionsRun().gras().couleur(r.DOCX_NAVY))));
//   corps.push_back(_docxTable(lignes, _docxAdapterColonnes(largeurs, r.DOCX_LARGEUR_UTILE)));
//   corps.push_back(_docxPara(""));            // between two tables
//   auto logo = _docxImage(logoSociete(s.societe));
//   auto octets = _docxAssemblerPaquetInterne(corps, logo, r.marges, _docxPiedClientXml(pied, reglagesPied));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/image.h"

namespace qv {

// ---- Units -------------------------------------------------------------------
inline constexpr int DOCX_CM = 567;             // twips per centimetre
inline constexpr long long DOCX_EMU_CM = 360000;  // EMU per centimetre (pictures)
inline constexpr int DOCX_A4_COURT = 11906;     // A4 short side, twips
inline constexpr int DOCX_A4_LONG = 16838;      // A4 long side, twips
// Distance of the footer from the page's bottom edge: round(0.8 cm).
inline constexpr int DOCX_DISTANCE_PIED = 454;

// round(mm × 1440 / 25.4), halves up.
int _mmVersTwips(double mm);

// ---- Document settings ---------------------------------------------------------
inline constexpr std::string_view DOCX_ROUGE = "C0272D";  // building bands, internal band
inline constexpr std::string_view DOCX_GRIS = "F2F2F2";   // total rows

struct MargesTwips {
  int haut = 794, bas = 680, gauche = 1134, droite = 1134;
};

// The settings of one document, which its builder takes from the layout
// settings before its first block and passes to what reads them. The
// defaults are those of the default layout.
struct ReglagesDocx {
  // The main colour.
  std::string DOCX_NAVY = "1F3864";
  // The main colour mixed 0.87 toward white: lot bands and the
  // total-with-tax rows.
  std::string DOCX_LOT = "E2E5EB";
  // The page margins (the same for both orientations).
  MargesTwips marges;
  // Usable widths of portrait and landscape A4 pages.
  int DOCX_LARGEUR_UTILE = DOCX_A4_COURT - 1134 - 1134;
  int DOCX_LARGEUR_UTILE_PAYSAGE = DOCX_A4_LONG - 1134 - 1134;
};
// Page margins in millimetres.
struct MargesMm {
  double haut = 0, bas = 0, gauche = 0, droite = 0;
};
// The settings of a main colour, its light tint and page margins.
ReglagesDocx reglagesDocx(std::string principale, std::string teinteLot, const MargesMm& marges);

// Fixed widths scaled to a usable width so that their sum equals it
// exactly: unchanged when their sum is 0 or already equals it; otherwise
// each becomes max(1, round(w × utile / somme)) (halves up) and the last
// takes the remainder.
std::vector<int> _docxAdapterColonnes(const std::vector<int>& largeurs, int largeurUtile);

// ---- Blocks -------------------------------------------------------------------------

// Options of the blocks are set by chained calls, for example
// OptionsRun().gras().taille(9).couleur("FFFFFF") or
// OptionsPara().apres(20).align("center").

struct OptionsRun {
  bool gras_ = false;
  bool italique_ = false;
  bool majuscules_ = false;  // shown in capitals
  std::string couleur_;      // "" = none
  double taille_ = 10;       // points
  OptionsRun& gras(bool v = true) { gras_ = v; return *this; }
  OptionsRun& italique(bool v = true) { italique_ = v; return *this; }
  OptionsRun& majuscules(bool v = true) { majuscules_ = v; return *this; }
  OptionsRun& couleur(std::string_view v) { couleur_ = std::string(v); return *this; }
  OptionsRun& taille(double points) { taille_ = points; return *this; }
};
// A run; line feeds of the text become line breaks.
std::string _docxRun(std::string_view texte, const OptionsRun& o = {});

struct BordureBas {
  std::string couleur;
  int epaisseur = 6;  // eighths of a point
};
struct OptionsPara {
  std::optional<BordureBas> bordureBas_;  // a rule under the paragraph
  std::string fond_;                      // shading colour, "" = none
  int avant_ = 0;                         // space before, twips
  int apres_ = 60;                        // space after, twips
  std::string align_;                     // "left", "center", "right", "both"; "" = none
  bool avecSuivant_ = false;              // kept on the page of what follows (a heading and its table)
  OptionsPara& avecSuivant(bool v = true) { avecSuivant_ = v; return *this; }
  OptionsPara& bordureBas(std::string_view couleur, int epaisseur = 6) {
    bordureBas_ = BordureBas{std::string(couleur), epaisseur};
    return *this;
  }
  OptionsPara& fond(std::string_view v) { fond_ = std::string(v); return *this; }
  OptionsPara& avant(int twips) { avant_ = twips; return *this; }
  OptionsPara& apres(int twips) { apres_ = twips; return *this; }
  OptionsPara& align(std::string_view v) { align_ = std::string(v); return *this; }
};
// A paragraph holding the runs given one after the other ("" = no run).
std::string _docxPara(std::string_view runs, const OptionsPara& o = {});

struct OptionsCellule {
  std::optional<int> largeur_;  // twips; absent writes 0
  std::optional<int> fusion_;   // grid columns spanned (1 is written when asked)
  std::string fond_;            // shading, "" = none
  std::string vAlign_ = "center";  // or "top"
  OptionsCellule& largeur(int twips) { largeur_ = twips; return *this; }
  OptionsCellule& fusion(int colonnes) { fusion_ = colonnes; return *this; }
  OptionsCellule& fond(std::string_view v) { fond_ = std::string(v); return *this; }
  OptionsCellule& vAlign(std::string_view v) { vAlign_ = std::string(v); return *this; }
};
// A cell holding paragraphs; an empty content holds one empty paragraph.
std::string _docxCellule(std::string_view contenu, const OptionsCellule& o = {});

struct OptionsLigne {
  bool entete_ = false;  // repeated at the top of every page the table continues on
  OptionsLigne& entete(bool v = true) { entete_ = v; return *this; }
};
// A row, never split across pages.
std::string _docxLigne(std::string_view cellules, const OptionsLigne& o = {});

struct OptionsTable {
  std::string couleurBordure_ = "D9D9D9";
  OptionsTable& couleurBordure(std::string_view v) { couleurBordure_ = std::string(v); return *this; }
};
// A table of the given grid widths (its width is their sum).
std::string _docxTable(std::string_view lignes, const std::vector<int>& largeurs, const OptionsTable& o = {});

// The logo's paragraph: drawn `hauteurCm` high, its width following the
// picture's proportions, under the relationship id (always "rId5").
std::string _docxParaImage(const ImageDocx& image, double hauteurCm, std::string_view relId = "rId5");

// ---- Footer ------------------------------------------------------------------------------

// The footer part (`w:ftr`) holding the blocks given.
std::string _docxPiedXml(std::string_view contenu);

// ---- Package ----------------------------------------------------------------------------

struct OptionsPaquet {
  bool paysage_ = false;
  OptionsPaquet& paysage(bool v = true) { paysage_ = v; return *this; }
};
// The .docx bytes of a body (its blocks in order) with the logo (or none),
// A4 in the orientation asked, at the margins given, with the footer part
// given (_docxPiedXml) 454 twips from the edge. Parts: [Content_Types].xml,
// _rels/.rels, word/document.xml, word/styles.xml, word/footer1.xml,
// word/_rels/document.xml.rels, and word/media/logo.<ext> with a logo.
std::vector<std::uint8_t> _docxAssemblerPaquetInterne(const std::vector<std::string>& corps,
                                                      const std::optional<ImageDocx>& image, const MargesTwips& marges,
                                                      std::string_view piedXml, const OptionsPaquet& o = {});

// Media type of a word-processor document.
inline constexpr std::string_view MIME_DOCX =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

}  // namespace qv
