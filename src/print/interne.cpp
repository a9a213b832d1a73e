/*
 * Builds the HTML of two internal documents. The price breakdowns have one block per retained
 * quote line that carries a breakdown. The site needs are a recap, cross tables per lot, one table
 * per lot and a price analysis. The builders return configurations whose sections keep thead,
 * separate rows, tail and foot apart, plus header and footer closures called with the page number
 * and page count; both documents are landscape. Figure columns start at a usual width and are
 * widened through ColonneChiffres::tenir for the widest formatted figure at the table's text size.
 * A document with nothing to show yields nullopt.
 */
#include "print/interne.h"

#include <algorithm>

#include "company/produit.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "needs/besoins.h"
#include "print/largeur_texte.h"
#include "print/lignes_internes.h"
#include "ui/balisage.h"

namespace qv {

using json::Value;

namespace {

namespace b = balise;

void div(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "div", classe, texte); }

std::string montant(double v) { return montantInterne(v); }
// Text of an entered field, trimmed by trimJs.
std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }

// Designation with its code in the code style.
std::string designationAvecCode(std::string_view code, std::string_view designation) {
  std::string h;
  // An empty code gives only the designation; otherwise "[CODE] " comes first, in its own span.
  if (!code.empty()) b::texteClasse(h, "span", "pv-code", "[" + std::string(code) + "] ");
  b::ajouterTexte(h, designation);
  return h;
}

std::string titreSection(const std::string& interieurHtml) {
  // interieurHtml is inserted as markup, so callers escape entered text first, as sectionLot does
  // with the lot title.
  return b::element("div", {{"class", "pv-sdtitre pv-sectitre"}}, interieurHtml);
}

// Size of the text of the paginated tables and of the breakdown tables, in
// pixels (their cells' margins: MARGES_TABLE_PX).
constexpr double TAILLE_TABLE_PX = 10;
// Text size of the breakdown tables and of the per-lot needs tables.
constexpr double TAILLE_SD3_PX = 9;
// A column head whose width a figure of the document sets.
void th(std::string& h, const ColonneChiffres& c, std::string_view titre) { b::texte(h, "th", {{"style", styleLargeurPx(c)}}, titre); }
void td(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "td", classe, texte); }
// Empty cells keep a row aligned when one category has fewer lines than the others.
void tdVide(std::string& h, int n) {
  for (int i = 0; i < n; ++i) b::element(h, "td", {}, "");
}

// ---- Breakdowns ----------------------------------------------------------------

std::string celluleComposant(const std::optional<ComposantTable>& c) {
  std::string h;
  if (!c) {
    tdVide(h, 5);
    return h;
  }
  b::elementClasse(h, "td", "pv-des", designationAvecCode(c->code, c->designation));
  td(h, "pv-c", c->unite);
  td(h, "pv-n", c->quantite);
  td(h, "pv-n", c->prixUnitaire);
  td(h, "pv-n", c->total);
  return h;
}

// ---- Site needs ------------------------------------------------------------------

// A figure card; its left border takes the colour of its category, the
// labour card the document's own colour (written on it).
void carte(std::string& h, const char* classe, const char* titre, double valeur, const std::string& detail,
           const std::string& couleurBord = "") {
  // The style attribute is written only when a colour is given; in this file only the labour card
  // passes one.
  b::ouvrir(h, "div", {{"class", classe}, b::si(!couleurBord.empty(), "style", "border-left-color:#" + couleurBord)});
  div(h, "pv-carte-titre", titre);
  div(h, "pv-carte-valeur", montant(valeur));
  div(h, "pv-carte-detail", detail);
  b::fermer(h, "div");
}

std::string recapitulatif(const TotauxBesoins& t, const AnalysePrix& a, const std::string& couleurPrincipale) {
  std::string h;
  b::ouvrirClasse(h, "div", "pv-sdbloc");
  div(h, "pv-sdtitre", "RÉCAPITULATIF GÉNÉRAL — TOUS LOTS");
  b::ouvrirClasse(h, "div", "pv-cartes");
  carte(h, "pv-carte pv-carte-fourniture", "Total fournitures", t.totalFourniture,
        std::to_string(t.fourniture.size()) + " référence(s)");
  carte(h, "pv-carte pv-carte-materiel", "Total matériel", t.totalMateriel, std::to_string(t.materiel.size()) + " poste(s)");
  carte(h, "pv-carte", "Total main d'œuvre", t.totalMainOeuvre, money(t.heures) + " h", couleurPrincipale);
  carte(h, "pv-carte pv-carte-debourse", "Déboursé sec", t.deboursSec, "hors frais généraux et marge");
  // The margin box gets pv-perte when the global margin is negative.
  b::ouvrirClasse(h, "div", a.margeGlobale < 0 ? "pv-marge pv-perte" : "pv-marge");
  div(h, "pv-marge-titre", "Marge prévisionnelle");
  div(h, "pv-marge-valeur", montant(a.margeGlobale));
  div(h, "pv-marge-detail", "taux " + money(a.margePctGlobale) + " % · sur " + money(a.venteGlobale) + " " + DEV() + " vendus");
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::optional<SectionImprimable> sectionCroisement(const CroisementBesoins& x, const char* titre) {
  if (x.lignes.empty()) return std::nullopt;
  SectionImprimable sec;
  sec.estTableau = true;
  sec.titreHTML = titreSection(std::string(titre) + " — QUANTITÉS PAR LOT ET TOTAL CHANTIER");
  sec.classeTable = "pv-table";
  const int nbLots = static_cast<int>(x.lotsTitres.size());
  // The lot columns share 340 px, but never go below 46 px: 4 lots give 85 px each, while 10 lots
  // would give 34 px and take 46 px.
  const int largeur = std::max(46, nbLots > 0 ? 340 / nbLots : 340);
  // Figure columns widened where their widest figure needs it.
  std::vector<ColonneChiffres> lotsCol(x.lotsTitres.size(), ColonneChiffres{static_cast<double>(largeur), MARGES_TABLE_PX});
  ColonneChiffres totalCol{64, MARGES_TABLE_PX}, puCol{58, MARGES_TABLE_PX}, montantCol{76, MARGES_TABLE_PX};
  for (const LigneCroisement& l : x.lignes) {
    // Bounded by both sizes, so a row with more per-lot values than lot titles cannot index past
    // the columns.
    for (std::size_t i = 0; i < l.parLot.size() && i < lotsCol.size(); ++i) lotsCol[i].tenir(qty(l.parLot[i]), TAILLE_TABLE_PX);
    totalCol.tenir(qty(l.total), TAILLE_TABLE_PX, true);
    puCol.tenir(montant(l.pu), TAILLE_TABLE_PX);
    montantCol.tenir(montant(l.montantTotal), TAILLE_TABLE_PX);
  }
  std::string t;
  b::ouvrir(t, "thead");
  b::ouvrir(t, "tr");
  b::texteClasse(t, "th", "pv-g", "Désignation");
  b::texteClasse(t, "th", "pv-l34", "U");
  for (std::size_t i = 0; i < x.lotsTitres.size(); ++i) th(t, lotsCol[i], x.lotsTitres[i]);
  th(t, totalCol, "Total");
  th(t, puCol, "P.U.");
  th(t, montantCol, "Montant");
  b::fermer(t, "tr");
  b::fermer(t, "thead");
  sec.theadHTML = t;
  for (const LigneCroisement& l : x.lignes) {
    std::string h;
    b::ouvrir(h, "tr");
    b::elementClasse(h, "td", "pv-des", designationAvecCode(l.code, l.designation));
    td(h, "pv-c pv-u", l.unite);
    // A lot that needs none of the item shows an em dash instead of 0.
    for (double q : l.parLot) td(h, "pv-n", q == 0 ? std::string("—") : qty(q));
    b::elementClasse(h, "td", "pv-n", b::texte("b", {}, qty(l.total)));
    td(h, "pv-n", montant(l.pu));
    td(h, "pv-n", montant(l.montantTotal));
    b::fermer(h, "tr");
    sec.groupes.push_back({h, false});
  }
  return sec;
}

// Three cells for one category; a null pointer, for a category with fewer lines, gives three empty
// cells.
std::string celluleBesoin(const LigneBesoin* l) {
  std::string h;
  if (!l) {
    tdVide(h, 3);
    return h;
  }
  b::elementClasse(h, "td", "pv-des", designationAvecCode(l->code, l->designation));
  // The quantity never wraps; its unit, which may be long, does.
  b::ouvrirClasse(h, "td", "pv-d");
  b::texteClasse(h, "span", "pv-nw", qty(l->quantite));
  b::ajouterTexte(h, " " + l->unite);
  b::fermer(h, "td");
  td(h, "pv-n", montant(l->montant));
  return h;
}

// The three categories sit side by side, each with designation, quantity and amount. Their figure
// columns start at 66 px with 7 px margins and widen for every line and for the category total.
SectionImprimable sectionLot(const LotBesoins& lot) {
  SectionImprimable sec;
  sec.estTableau = true;
  sec.titreHTML = titreSection(b::echapper(lot.titre));
  sec.classeTable = "pv-sd3";
  // This order fixes the column order, and it must match the headings and the TOTAL labels below.
  const std::vector<LigneBesoin>* listes[3] = {&lot.fourniture, &lot.materiel, &lot.mainOeuvre};
  std::string t;
  b::ouvrir(t, "colgroup");
  for (int i = 0; i < 3; ++i) {
    ColonneChiffres q{66, 7}, m{66, 7};
    double total = 0;
    // Inside this loop b is the line and hides the balise alias, so no b:: call may be placed in
    // its body.
    for (const LigneBesoin& b : *listes[i]) {
      q.tenir(qty(b.quantite), TAILLE_SD3_PX);
      m.tenir(montant(b.montant), TAILLE_SD3_PX);
      total += b.montant;
    }
    m.tenir(montant(total), TAILLE_SD3_PX, true);
    b::vide(t, "col");
    b::vide(t, "col", {{"style", styleLargeurPx(q)}});
    b::vide(t, "col", {{"style", styleLargeurPx(m)}});
  }
  b::fermer(t, "colgroup");
  b::ouvrir(t, "thead");
  b::ouvrirClasse(t, "tr", "pv-sd3cat");
  for (const char* categorie : {"FOURNITURES", "MATÉRIEL", "MAIN D'ŒUVRE"}) b::texte(t, "th", {{"colspan", 3}}, categorie);
  b::fermer(t, "tr");
  b::ouvrirClasse(t, "tr", "pv-sd3col");
  for (int i = 0; i < 3; ++i) {
    for (const char* titre : {"Désignation", "Qté", "Montant"}) b::texte(t, "th", {}, titre);
  }
  b::fermer(t, "tr");
  b::fermer(t, "thead");
  sec.theadHTML = t;
  const TableLotBesoins table = tableLotBesoins(lot);
  // Each row of tableLotBesoins holds one pointer per category, null where that category has run
  // out of lines.
  for (const auto& l : table.lignes) {
    sec.groupes.push_back({b::element("tr", {}, celluleBesoin(l[0]) + celluleBesoin(l[1]) + celluleBesoin(l[2])), false});
  }
  std::string q;
  b::ouvrirClasse(q, "tr", "pv-sd3subtot");
  // Only the labour total carries the hours, for example "TOTAL (12,5 h)" as formatted by money.
  const std::string libelles[3] = {"TOTAL", "TOTAL", "TOTAL (" + money(table.heures) + " h)"};
  for (int i = 0; i < 3; ++i) {
    b::texte(q, "td", {{"colspan", 2}}, libelles[i]);
    td(q, "pv-nw", montant(table.totaux[i]));
  }
  b::fermer(q, "tr");
  sec.queueHTML = q;
  // The foot warning appears only when some of the lot's lines have no breakdown.
  if (lot.lignesSansSD > 0) sec.piedHTML = b::texte("div", {{"class", "pv-sans-sd"}}, avertissementSansSousDetail(lot.lignesSansSD));
  return sec;
}

std::optional<SectionImprimable> sectionAnalyse(const AnalysePrix& a) {
  if (a.lignes.empty()) return std::nullopt;
  SectionImprimable sec;
  sec.estTableau = true;
  const std::string resume = " — " + resumeAnalyse(a);
  sec.titreHTML = titreSection(b::texte("span", {}, "ANALYSE DES PRIX — ARTICLE PAR ARTICLE") +
                               b::texte("span", {{"class", "pv-resume"}}, resume));
  // Figure columns: the usual widths, widened where a figure needs more.
  // When they would leave the article less than a fifth of the page, the
  // figures are set smaller (8 px, narrower padding) instead.
  bool serre = false;
  // Runs at most twice, and each pass rebuilds the columns and the thead. The first pass uses the
  // 10 px size. If the sum of the widths exceeds 80 % of the landscape page width in pixels, a
  // second pass uses 8 px with 7 px margins. The second pass always ends the loop, even if it is
  // still too wide.
  for (;;) {
  const double taille = serre ? 8 : TAILLE_TABLE_PX, m = serre ? 7 : MARGES_TABLE_PX;
  ColonneChiffres qte{38, m}, fourn{50, m}, mat{50, m}, mo{50, m}, debourse{56, m}, pu{52, m}, vente{60, m}, marge{56, m},
      pct{38, m}, part{36, m};
  for (const LigneAnalyse& l : a.lignes) {
    qte.tenir(qty(l.quantite), taille);
    fourn.tenir(montant(l.fournU), taille);
    mat.tenir(montant(l.matU), taille);
    mo.tenir(montant(l.moU), taille);
    debourse.tenir(montant(l.deboursU), taille);
    pu.tenir(montant(l.puVente), taille);
    vente.tenir(montant(l.venteTotal), taille);
    marge.tenir(montant(l.marge), taille);
    pct.tenir(money(l.margePct) + "%", taille);
    part.tenir(money(l.part) + "%", taille);
  }
  debourse.tenir(montant(a.deboursGlobal), taille, true);
  vente.tenir(montant(a.venteGlobale), taille, true);
  marge.tenir(montant(a.margeGlobale), taille, true);
  pct.tenir(money(a.margePctGlobale) + "%", taille, true);
  part.tenir("100%", taille, true);
  std::string t;
  b::ouvrir(t, "thead");
  b::ouvrir(t, "tr");
  b::texteClasse(t, "th", "pv-g", "Article");
  th(t, qte, "Qté");
  b::texteClasse(t, "th", "pv-l46", "U");
  th(t, fourn, "Fourn. /u");
  th(t, mat, "Matér. /u");
  th(t, mo, "M.O. /u");
  th(t, debourse, "Déboursé /u");
  b::texteClasse(t, "th", "pv-l30", "Coef");
  th(t, pu, "PU vente");
  th(t, vente, "Total vente");
  th(t, marge, "Marge");
  th(t, pct, "%");
  th(t, part, "Part");
  b::fermer(t, "tr");
  b::fermer(t, "thead");
  sec.theadHTML = t;
  // Fixed widths of the U and Coef columns (pv-l46, pv-l30), to which the ten figure columns are
  // added.
  double fixe = 46 + 30;
  for (const ColonneChiffres* c : {&qte, &fourn, &mat, &mo, &debourse, &pu, &vente, &marge, &pct, &part}) fixe += c->largeur();
  if (serre || fixe <= mmVersPx(_dimensionsPage(true).largeurMm) * 0.8) break;
  serre = true;
  }
  // The table class reports which pass was kept, so the style can match the smaller size.
  sec.classeTable = serre ? "pv-table pv-serre" : "pv-table";
  for (const LigneAnalyse& l : a.lignes) {
    std::string h;
    b::ouvrir(h, "tr");
    // The article's lot is printed under its designation, in the code style.
    b::ouvrirClasse(h, "td", "pv-des");
    b::ajouterTexte(h, l.designation);
    b::vide(h, "br");
    b::texteClasse(h, "span", "pv-code", l.lot);
    b::fermer(h, "td");
    td(h, "pv-n", qty(l.quantite));
    td(h, "pv-c", l.unite);
    for (double v : {l.fournU, l.matU, l.moU, l.deboursU}) td(h, "pv-n", montant(v));
    td(h, "pv-c", l.coefTexte);
    for (double v : {l.puVente, l.venteTotal, l.marge}) td(h, "pv-n", montant(v));
    td(h, "pv-n", money(l.margePct) + "%");
    td(h, "pv-n", money(l.part) + "%");
    b::fermer(h, "tr");
    sec.groupes.push_back({h, false});
  }
  std::string q;
  b::ouvrirClasse(q, "tr", "pv-sdpu");
  b::texte(q, "td", {}, "TOTAL CHANTIER");
  // The TOTAL CHANTIER row has 13 cells, like the head. Five empty cells fall under Qté, U and the
  // three per-unit costs, and two more fall under Coef and PU vente.
  tdVide(q, 5);
  td(q, "pv-n", montant(a.deboursGlobal));
  tdVide(q, 2);
  td(q, "pv-n", montant(a.venteGlobale));
  td(q, "pv-n", montant(a.margeGlobale));
  td(q, "pv-n", money(a.margePctGlobale) + "%");
  td(q, "pv-n", "100%");
  b::fermer(q, "tr");
  sec.queueHTML = q;
  sec.piedHTML = b::texte("div", {{"class", "pv-note-analyse"}}, noteAnalyse(a));
  return sec;
}

}  // namespace

// Entered texts go through texteIsoleSiBesoin before being appended. A missing quote number shows
// an em dash. The client is added after " — " and the site address on its own line, each only when
// not blank. The breakdowns pass sansBandeau true and so carry no internal banner.
std::string enTeteInterne(const State& s, std::string_view titre, bool sansBandeau) {
  std::string h = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(s.societe));
  if (!sansBandeau) div(h, "pv-interne", BANDEAU_INTERNE);
  div(h, "pv-titre", titre);
  const std::string numero = texteSaisi(s.devisNumero);
  b::ouvrirClasse(h, "div", "pv-soustitre");
  b::ajouterTexte(h, std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)));
  const std::string client = texteSaisi(s.clientNom);
  if (!client.empty()) b::ajouterTexte(h, " — " + texteIsoleSiBesoin(client));
  const std::string chantier = texteSaisi(s.adresseChantier);
  if (!chantier.empty()) {
    b::vide(h, "br");
    b::ajouterTexte(h, "Chantier : " + texteIsoleSiBesoin(chantier));
  }
  b::fermer(h, "div");
  return h;
}

// The company lines appear only when avecCoordonnees is set, and the " — " follows them only when
// the second line is not empty. A mention made of blanks alone is skipped. The page counter reads
// "Page k / n".
std::string _piedInterneNumerote(const PiedSociete& pied, const PiedReglages& reglages, int numPage, int nbPages) {
  std::string h;
  b::ouvrirClasse(h, "div", "pv-pied");
  if (reglages.avecCoordonnees) {
    b::ajouterTexte(h, pied.l1);
    b::vide(h, "br");
    b::ajouterTexte(h, pied.l2);
    if (!pied.l2.empty()) b::ajouterTexte(h, " — ");
  }
  b::texte(h, "i", {}, "Document interne, usage strictement professionnel");
  b::vide(h, "br");
  if (!trimJs(reglages.mention).empty()) {
    b::ajouterTexte(h, reglages.mention);
    b::vide(h, "br");
  }
  b::texteClasse(h, "span", "pv-marque", "Établi avec QUILVOR — Métré · Estimation · Devis");
  b::vide(h, "br");
  b::texte(h, "span", {{"style", "color:#999"}}, "Page " + std::to_string(numPage) + " / " + std::to_string(nbPages));
  b::fermer(h, "div");
  return h;
}

namespace {

// Widths in pixels of the unit, quantity, unit-price and total columns of
// one category of a breakdown: the usual 30, 28, 38 and 56, widened (from
// the designation) where a figure of the category or of its totals needs
// more, so that no figure is ever cut or drawn over its neighbour.
struct LargeursSd3 {
  // Only the quantity, unit-price and total columns are held here; the unit column has its width
  // from the class pv-sd3u.
  ColonneChiffres q{28, 7}, pu{38, 7}, t{56, 7};
};

std::string colonnesSd3(const LargeursSd3 (&l)[3]) {
  std::string h;
  auto col = [&h](const char* classe, const ColonneChiffres& c) {
    // A style attribute is written only for a column widened beyond its minimum; otherwise the
    // col's class sets the width.
    b::vide(h, "col", {{"class", classe}, b::si(c.largeur() > c.minimum, "style", styleLargeurPx(c))});
  };
  b::ouvrir(h, "colgroup");
  // Five col elements per category: the designation (no width), then unit, quantity, unit price
  // and total.
  for (const LargeursSd3& g : l) {
    b::vide(h, "col");
    b::vide(h, "col", {{"class", "pv-sd3u"}});
    col("pv-sd3q", g.q);
    col("pv-sd3pu", g.pu);
    col("pv-sd3t", g.t);
  }
  b::fermer(h, "colgroup");
  return h;
}

}  // namespace

namespace {

std::string teteSousDetail(const TableSousDetail& t) {
  LargeursSd3 largeurs[3];
  // Widths come from every present component of each category; null cells are skipped.
  for (const auto& l : t.lignes) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (!l[k]) continue;
      largeurs[k].q.tenir(l[k]->quantite, TAILLE_SD3_PX);
      largeurs[k].pu.tenir(l[k]->prixUnitaire, TAILLE_SD3_PX);
      largeurs[k].t.tenir(l[k]->total, TAILLE_SD3_PX);
    }
  }
  // The raw, net and general totals under each category's total column.
  for (std::size_t k = 0; k < 3; ++k) {
    // Resume row 1 (the ratios) is not measured.
    largeurs[k].t.tenir(t.resume[0].valeurs[k], TAILLE_SD3_PX, true);
    largeurs[k].t.tenir(t.resume[2].valeurs[k], TAILLE_SD3_PX, true);
    // In the general row, the middle value is the coefficient as typed rather than an amount, so a
    // zero amount is measured in its place.
    largeurs[k].t.tenir(k == 1 ? montant(0) : t.resume[3].valeurs[k], TAILLE_SD3_PX, true);
  }
  std::string h = colonnesSd3(largeurs);
  b::ouvrir(h, "thead");
  b::ouvrirClasse(h, "tr", "pv-sd3cat");
  for (const char* categorie : {"FOURNITURE", "MATÉRIEL", "MAIN D'ŒUVRE"}) b::texte(h, "th", {{"colspan", 5}}, categorie);
  b::fermer(h, "tr");
  b::ouvrirClasse(h, "tr", "pv-sd3col");
  for (int i = 0; i < 3; ++i) {
    for (const char* titre : {"Désignation", "U", "Q", "P.U.", "P.Total"}) b::texte(h, "th", {}, titre);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

// One row string per line, so that the paginator can split the table between any two lines.
std::vector<std::string> lignesSousDetail(const TableSousDetail& t) {
  std::vector<std::string> lignes;
  lignes.reserve(t.lignes.size());
  for (const auto& l : t.lignes) {
    lignes.push_back(b::element("tr", {}, celluleComposant(l[0]) + celluleComposant(l[1]) + celluleComposant(l[2])));
  }
  return lignes;
}

// Amounts never wrap; the ratios, texts as typed, may.
std::string queueSousDetail(const TableSousDetail& t) {
  // One class per resume row by index, so at most four resume rows can be written.
  static const char* const kClasses[] = {"pv-sd3subtot", "pv-sd3params", "pv-sd3subtot", "pv-sd3general"};
  std::string h;
  for (std::size_t r = 0; r < t.resume.size(); ++r) {
    const ResumeSousDetail& l = t.resume[r];
    b::ouvrirClasse(h, "tr", kClasses[r]);
    for (std::size_t k = 0; k < 3; ++k) {
      // Texts as typed (the ratios, the coefficient, the unit) are escaped;
      // the program's labels and the amounts are written as they are.
      const bool saisi = l.saisi || (r == 3 && k == 1);
      // The quote line's unit, escaped, follows the labour label of the general row.
      const std::string unite = r == 3 && k == 2 ? b::echapper(t.unite) : std::string();
      b::element(h, "td", {{"colspan", 4}, {"class", "pv-sd3label"}}, l.libelles[k] + unite);
      // Only the program's rows get pv-nw, so amounts stay on one line while typed ratios may
      // wrap.
      b::element(h, "td", {b::si(!l.saisi, "class", "pv-nw")}, saisi ? b::echapper(l.valeurs[k]) : l.valeurs[k]);
    }
    b::fermer(h, "tr");
  }
  return h;
}

// Assembles one whole table, with no pagination.
std::string tableSousDetailHTML(const std::string& tete, const std::vector<std::string>& lignes, const std::string& queue) {
  std::string h;
  b::ouvrirClasse(h, "table", "pv-sd3");
  h += tete;
  b::ouvrir(h, "tbody");
  for (const std::string& r : lignes) h += r;
  h += queue;
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  return h;
}

}  // namespace

// The breakdown of one line as a single table, built from the same pieces as the paginated blocks.
std::string buildSousDetailTableImprimable(const Value& sd, std::string_view unite) {
  const TableSousDetail t = tableSousDetail(sd, unite);
  return tableSousDetailHTML(teteSousDetail(t), lignesSousDetail(t), queueSousDetail(t));
}

std::optional<CfgBlocsImprimable> cfgSousDetailsInterne(const State& s, const PiedSociete& pied) {
  CfgBlocsImprimable c;
  // Lines are numbered by id; a line missing from the map is titled "N° ?".
  const auto numeros = numerosLignesDevis(s);
  for (const Value& sec : s.sections.items()) {
    for (const Value* l : lignesRetenues(sec)) {
      if (!aSousDetail(*l)) continue;
      auto it = numeros.find(champTexte((*l)["id"]));
      const std::string numero = it == numeros.end() ? std::string("?") : it->second;
      const Value& sd = (*l)["sousDetail"];
      const std::string unite = champTexte((*l)["unite"]);
      BlocDecoupable bloc;
      b::ouvrirClasse(bloc.ouverture, "div", "pv-sdbloc");
      b::fermer(bloc.fermeture, "div");
      b::ouvrirClasse(bloc.titreHTML, "div", "pv-sdtitre");
      // Gives, for example, "N° 3 — lot label — designation (m²)", with the unit in normal weight.
      b::ajouterTexte(bloc.titreHTML, "N° " + numero + " — " + lotLabelAvecBloc(s, sec) + " — " + champTexte((*l)["designation"]) + " ");
      b::texteClasse(bloc.titreHTML, "span", "pv-normal", "(" + unite + ")");
      b::fermer(bloc.titreHTML, "div");
      bloc.classeTable = "pv-sd3";
      const TableSousDetail table = tableSousDetail(sd, unite);
      bloc.theadHTML = teteSousDetail(table);
      bloc.lignes = lignesSousDetail(table);
      bloc.queueHTML = queueSousDetail(table);
      // Each block is stored twice, in the same order: whole in blocs, and in parts in decoupables
      // so that it can be split across pages.
      c.blocs.push_back(bloc.ouverture + bloc.titreHTML + tableSousDetailHTML(bloc.theadHTML, bloc.lignes, bloc.queueHTML) +
                        bloc.fermeture);
      c.decoupables.push_back(std::move(bloc));
    }
  }
  if (c.blocs.empty()) return std::nullopt;
  c.paysage = true;
  const std::string entete = enTeteInterne(s, "SOUS-DÉTAILS DE PRIX", true);
  // The header is built once and is the same on every page; the page numbers are ignored.
  c.construireEnTete = [entete](int, int) { return entete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  // pied and reglages are captured by value, so the closure stays usable after this call returns.
  c.construirePied = [pied, reglages](int k, int n) { return _piedInterneNumerote(pied, reglages, k, n); };
  return c;
}

std::optional<CfgDocumentMultiTable> cfgBesoinsInterne(const State& s, const PiedSociete& pied) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  // No lot means no document; otherwise the sections follow in order: recap, materials, equipment,
  // one per lot, then the analysis. The two cross tables and the analysis are omitted when they
  // have no lines.
  if (lots.empty()) return std::nullopt;
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  CfgDocumentMultiTable c;
  c.paysage = true;
  SectionImprimable recap;
  recap.html = recapitulatif(t, a, couleurPrincipaleDoc(s.miseEnPage));
  c.sections.push_back(std::move(recap));
  if (auto x = sectionCroisement(croisementBesoinsParLot(s, lots, Categorie::fourniture), "MATÉRIAUX")) c.sections.push_back(*x);
  if (auto x = sectionCroisement(croisementBesoinsParLot(s, lots, Categorie::materiel), "MATÉRIEL")) c.sections.push_back(*x);
  for (const LotBesoins& lot : lots) c.sections.push_back(sectionLot(lot));
  if (auto x = sectionAnalyse(a)) c.sections.push_back(*x);
  const std::string entete = enTeteInterne(s, "BESOINS DU CHANTIER");
  c.construireEnTete = [entete](int, int) { return entete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedInterneNumerote(pied, reglages, k, n); };
  return c;
}

// A blank number gives "brouillon", and '/' becomes '-': prefix "INTERNE_BESOINS_" with number
// "D/7" gives "INTERNE_BESOINS_D-7".
std::string titreImpressionInterne(const State& s, std::string_view prefixe) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  std::replace(numero.begin(), numero.end(), '/', '-');
  return std::string(prefixe) + numero;
}

}  // namespace qv
