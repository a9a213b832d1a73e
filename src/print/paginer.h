// Measured pagination of the printed documents on A4 page boxes.
//
// A document builder hands over markup fragments drawn with the print
// classes (pv-*) and two functions that draw a page's header and footer;
// the fragments are measured by laying them out at the page's content width
// (the page's layout engine, behind the `Mesureur` interface), then spread
// greedily over the pages. Every page is one block of class "pv-page"
// holding its header, its body and its footer, which carries "Page k / N".
//
// Nothing here computes or changes a business figure, and nothing keeps
// state between calls: every call measures afresh with the margins in force.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/mise_en_page.h"

namespace qv {

// 96 pixels per inch.
inline constexpr double MM_PAR_PX = 25.4 / 96;
// Absorbs the sub-pixel drift between rows measured one by one and rows laid
// out together (one table; blocks).
inline constexpr double MARGE_SECURITE_MM = 8;
// The same for documents of several tables and blocks, whose pages each
// pay for what they really repeat (a continued table's title and header).
inline constexpr double MARGE_SECURITE_MULTI_MM = 12;
// No page ever receives less than this for its body.
inline constexpr double BUDGET_MIN_MM = 40;
// Bottom margin of a .pv-sdbloc block, which measuring does not see.
inline constexpr double MARGE_BLOC_SIMPLE_PX = 14;
// Bottom margin of every table drawn by a multi-table document.
inline constexpr double MARGE_TABLE_PX = 10;

inline double _pxVersMm(double px) { return px * MM_PAR_PX; }
inline double mmVersPx(double mm) { return mm / MM_PAR_PX; }

struct DimensionsPage {
  double largeurMm = 0;      // content width
  double hauteurMm = 0;      // page height
  double paddingVertMm = 0;  // top + bottom margins
};
DimensionsPage _dimensionsPage(bool paysage, const MargesDoc& m);
DimensionsPage _dimensionsPage(bool paysage);  // margins of margesDoc()

// ---- Page filling -----------------------------------------------------------

// Pages, each the indexes of its items in input order.
using PagesIndex = std::vector<std::vector<std::size_t>>;

// Greedy filling: an item goes on the page being filled unless the page
// already holds something and the item does not fit in what is left (an
// exact fit stays). Band items at the end of a closed page move with the
// item that did not fit, unless the page holds nothing but bands. An item
// taller than the budget stands alone. An empty input gives one empty page.
// `hauteurDispo(k)` is the budget in pixels of the page of 0-based index k.
PagesIndex _repartirEnPages(const std::vector<double>& hauteurs,
                            const std::function<double(std::size_t)>& hauteurDispo,
                            const std::function<bool(std::size_t)>& estBandeau = {});
PagesIndex _repartirEnPages(const std::vector<double>& hauteurs, double hauteurDispo,
                            const std::function<bool(std::size_t)>& estBandeau = {});

// ---- Measuring ----------------------------------------------------------------

struct MesureTableau {
  std::vector<double> hauteurs;       // one per group of rows, pixels
  double hauteurEnTeteColonnes = 0;   // the first header row group, pixels
};

// The groups of one table, each to be measured alone in its body.
struct DemandeTableau {
  std::string classeTable;
  std::string theadHTML;
  std::vector<std::string> groupesHTML;
};
// Everything one document measures, handed over at once so that the page
// lays it out once: with one layout per group, a 2,000-line quote took
// 0.5 s to prepare in Chromium and 1.4 s in WebKitGTK.
struct DemandeMesure {
  std::vector<std::string> blocs;
  std::vector<DemandeTableau> tableaux;
};
struct Mesures {
  std::vector<double> blocs;              // one per fragment
  std::vector<MesureTableau> tableaux;    // one per table
};

// The layout engine that measures fragments exactly as they print. Heights
// are border-box heights in fractional pixels; what cannot be measured is 0.
class Mesureur {
 public:
  virtual ~Mesureur() = default;
  // Independent fragments laid out at that width, the footers (pv-pied)
  // in static position.
  virtual std::vector<double> blocs(const std::vector<std::string>& fragments, double largeurMm) = 0;
  // Each group alone in the body of one table of those classes (whose rule
  // spans the page's width), with that column header.
  virtual MesureTableau lignesTableau(const std::string& classeTable, const std::string& theadHTML,
                                      const std::vector<std::string>& groupesHTML, double largeurMm) = 0;
  // All of it, each part as the two calls above measure it. The page's
  // engine writes everything, then lays it out once and reads every height;
  // by default, one call per part.
  virtual Mesures tout(const DemandeMesure& demande, double largeurMm);
};

// The measuring engine the pagination uses (the page's, in the page).
void definirMesureur(Mesureur* m);

std::vector<double> _mesurerHauteursBlocs(const std::vector<std::string>& fragments, bool paysage);
MesureTableau _mesurerLignesTableau(const std::string& classeTable, const std::string& theadHTML,
                                    const std::vector<std::string>& groupesHTML, bool paysage);
// Every list of the answer has the size of its request (0 where not measured).
Mesures mesurerTout(const DemandeMesure& demande, bool paysage);

// ---- Requests -----------------------------------------------------------------

// One unit of a cut table: rows that stay together on one page.
struct GroupeLignes {
  std::string html;
  bool bandeau = false;  // building band, lot band or heading group
};

using ConstruirePartiePage = std::function<std::string(int numPage, int nbPages)>;

struct CfgTableauImprimable {
  std::string classeTable;  // its rule in the print style sheet spans the page's width
  std::string theadHTML;
  std::vector<GroupeLignes> lignes;
  std::string queueHTML;          // total rows, never split
  std::string apresTableauHTML;   // closing content outside the table
  bool paysage = false;
  ConstruirePartiePage construireEnTete;
  ConstruirePartiePage construirePied;
};
struct ResultatTableau {
  std::string html;
  int nbPagesTable = 0;
  int nbPagesTotal = 0;
};
ResultatTableau paginerTableauImprimable(const CfgTableauImprimable& cfg);

// Body budget in pixels of a page of indivisible blocks whose header and
// footer take `fixePx` (what paginerBlocsImprimable fills each page with).
double budgetPageBlocsPx(double fixePx, bool paysage);

// A block made of a title and one table (for example a price breakdown):
// `ouverture` + title + table + `fermeture`, the table of class
// `classeTable` with `theadHTML` (its columns and head), its body `lignes`
// and the rows `queueHTML` that close it and are never separated.
struct BlocDecoupable {
  std::string ouverture, fermeture;
  std::string titreHTML;
  std::string classeTable;
  std::string theadHTML;
  std::vector<std::string> lignes;
  std::string queueHTML;
};
struct CfgBlocsImprimable {
  std::vector<std::string> blocs;  // each one indivisible block
  bool paysage = false;
  ConstruirePartiePage construireEnTete;
  ConstruirePartiePage construirePied;
  // The same block as a title over one table, by block (absent: none). A
  // block taller than a page is then cut between its table's rows: every
  // piece stands on a page of its own, after the first its title carries
  // "(suite)", and each repeats the table's head.
  std::vector<std::optional<BlocDecoupable>> decoupables;
};
struct ResultatPages {
  std::string html;
  int nbPages = 0;
};
ResultatPages paginerBlocsImprimable(const CfgBlocsImprimable& cfg);

// A simple block (html only) or a table that may be cut between groups.
struct SectionImprimable {
  bool estTableau = false;
  std::string html;        // simple block
  std::string titreHTML;   // table: optional title bar
  std::string classeTable;
  std::string theadHTML;
  std::vector<GroupeLignes> groupes;
  std::string queueHTML;   // optional total rows
  std::string piedHTML;    // optional note after the table
};
struct CfgDocumentMultiTable {
  bool paysage = false;
  ConstruirePartiePage construireEnTete;
  ConstruirePartiePage construirePied;
  std::vector<SectionImprimable> sections;
};
ResultatPages paginerDocumentMultiTable(const CfgDocumentMultiTable& cfg);

// The title markup with the continuation mark before its first closing tag.
std::string titreAvecSuite(const std::string& titreHTML);

// ---- Texts of a repeated page header ---------------------------------------------

// A header repeats on every sheet and is laid out before the body: a text
// typed without limit (a 10,000-character object or client name) would make
// it taller than the sheet, and the sheet would no longer hold one page box.
// On paper such a text is cut to these bounds and ends with "…"; the screen
// and the saved quote keep it whole.
struct BornesTexte {
  std::size_t unites;  // UTF-16 code units, as the page counts characters
  std::size_t lignes;  // lines of the typed text
};
// One line of the header (client and site, a name): about two printed lines.
inline constexpr BornesTexte BORNES_LIGNE_EN_TETE{240, 2};
// A block of lines (an address, the company's lines): six short lines.
inline constexpr BornesTexte BORNES_ADRESSE_EN_TETE{400, 6};
// The object of the work: a paragraph of about a dozen printed lines.
inline constexpr BornesTexte BORNES_OBJET_EN_TETE{1200, 12};
std::string texteEnTete(const std::string& texte, BornesTexte bornes);
// The issuer's cell of the parties table that opens a first page (the client
// quote, the supplier price request): the issuer's title, the company's name
// and its two footer lines, each cut to the header's bounds.
void celluleEmetteur(std::string& h, const std::string& nomSociete, const std::string& ligne1,
                     const std::string& ligne2);

// The numbered footer of the documents handed to the client: the company's
// two lines (unless the layout hides them), the footer mention, then
// "Page k / N" in grey.
std::string _piedPagine(const std::string& ligne1, const std::string& ligne2, int numPage, int nbPages,
                        const PiedReglages& reglages);
std::string _piedPagine(const std::string& ligne1, const std::string& ligne2, int numPage, int nbPages);

}  // namespace qv
