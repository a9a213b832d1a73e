/*
 * Turns the markup fragments of a printed document into A4 page boxes. Each paginer* entry point
 * first gathers everything it needs into one measuring request: rows, blocks, and the header and
 * footer drawn for sample page numbers. It reads the heights back from the engine set by
 * definirMesureur and turns them into pixel budgets per page through budgetPx. It then spreads the
 * items greedily with _repartirEnPages, or with its multi-table variant, and redraws the header
 * and footer with the real page number and total. The measurer pointer is the only state shared
 * between calls; while it is null, every measured height is 0 and only the fixed margins added
 * here weigh on the filling.
 */
#include "print/paginer.h"

#include <algorithm>

#include "company/produit.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "ui/balisage.h"

namespace qv {

namespace {

// The engine every measurement goes through, set by definirMesureur and never owned or deleted
// here; while it is null, every measured height comes back as 0.
Mesureur* mesureurCourant = nullptr;

namespace b = balise;

std::string pageBox(const std::string& contenu) { return b::element("div", {{"class", "pv-page"}}, contenu); }

// An absent header or footer builder draws nothing, so it is measured and printed as an empty
// string.
std::string appeler(const ConstruirePartiePage& f, int k, int n) { return f ? f(k, n) : std::string(); }

// Every index must be a valid position in h; an empty index list sums to 0.
double somme(const std::vector<double>& h, const std::vector<std::size_t>& idx) {
  double t = 0;
  for (std::size_t i : idx) t += h[i];
  return t;
}

// A negative height counts as 0, and so does NaN, since the comparison is then false.
double auMoins0(double v) { return v > 0 ? v : 0; }

// Bands (headings) at the bottom of a closed page go with what follows them,
// unless the page holds nothing else: they are taken off the page and
// returned, to open the next one.
template <class EstBandeau>
std::vector<std::size_t> detacherBandeauxFinaux(std::vector<std::size_t>& page, const EstBandeau& estBandeau) {
  // garde walks back over the trailing bands: for page [3,4,5] with 4 and 5 bands it stops at 1,
  // so [4,5] moves on and [3] stays; when every item is a band garde reaches 0 and nothing moves,
  // so no page is ever emptied.
  std::size_t garde = page.size();
  while (garde > 0 && estBandeau(page[garde - 1])) --garde;
  std::vector<std::size_t> suivante;
  if (garde > 0 && garde < page.size()) {
    suivante.assign(page.begin() + static_cast<std::ptrdiff_t>(garde), page.end());
    page.resize(garde);
  }
  return suivante;
}

}  // namespace

// Only the width is net of margins: portrait with margins 20 and 20 gives 170 mm, while the height
// stays the full 297 mm and top plus bottom (14 + 12 = 26 by default) are kept apart for budgetPx
// to subtract.
DimensionsPage _dimensionsPage(bool paysage, const MargesDoc& m) {
  DimensionsPage d;
  d.largeurMm = (paysage ? 297.0 : 210.0) - m.gauche - m.droite;
  d.hauteurMm = paysage ? 210.0 : 297.0;
  d.paddingVertMm = m.haut + m.bas;
  return d;
}
// Reads the margins of the current layout at each call, so a margin change applies to the next
// pagination.
DimensionsPage _dimensionsPage(bool paysage) { return _dimensionsPage(paysage, margesDoc()); }

// ---- Page filling -------------------------------------------------------------

PagesIndex _repartirEnPages(const std::vector<double>& hauteurs,
                            const std::function<double(std::size_t)>& hauteurDispo,
                            const std::function<bool(std::size_t)>& estBandeau) {
  PagesIndex pages;
  std::vector<std::size_t> page;
  double hauteur = 0;
  for (std::size_t i = 0; i < hauteurs.size(); ++i) {
    const double h = hauteurs[i];
    // The budget asked for is that of the page being filled, whose index is the number of pages
    // already closed; the carried bands and the item that did not fit start the next page without
    // being checked against its budget.
    const double budget = hauteurDispo(pages.size());
    // Strict comparison, so an exact fit stays, and an empty page takes anything, which is why an
    // oversized item stands alone. Budget 100, heights 30, 50, 40: 30 + 50 = 80 fits, 80 + 40 >
    // 100 closes [0,1], and 40 opens [2].
    if (!page.empty() && hauteur + h > budget) {
      std::vector<std::size_t> suivante =
          estBandeau ? detacherBandeauxFinaux(page, estBandeau) : std::vector<std::size_t>{};
      pages.push_back(std::move(page));
      page = std::move(suivante);
      // The new page starts with the height of the bands carried over, not from zero.
      hauteur = somme(hauteurs, page);
    }
    page.push_back(i);
    hauteur += h;
  }
  // The last page is kept when it holds something; an empty input still yields one empty page, so
  // callers always have a page to draw.
  if (!page.empty() || pages.empty()) pages.push_back(std::move(page));
  return pages;
}

PagesIndex _repartirEnPages(const std::vector<double>& hauteurs, double hauteurDispo,
                            const std::function<bool(std::size_t)>& estBandeau) {
  // The same budget for every page.
  return _repartirEnPages(hauteurs, [hauteurDispo](std::size_t) { return hauteurDispo; }, estBandeau);
}

// ---- Measuring --------------------------------------------------------------------

void definirMesureur(Mesureur* m) { mesureurCourant = m; }

std::vector<double> _mesurerHauteursBlocs(const std::vector<std::string>& fragments, bool paysage) {
  std::vector<double> h;
  // The engine is called only when there is something to measure; its answer is then padded with
  // zeros or truncated to exactly one height per fragment, so callers may index by fragment
  // position.
  if (mesureurCourant && !fragments.empty()) h = mesureurCourant->blocs(fragments, _dimensionsPage(paysage).largeurMm);
  h.resize(fragments.size(), 0);
  for (double& v : h) v = auMoins0(v);
  return h;
}

namespace {

// Leaves one non-negative height per group, whatever the engine returned.
void borner(MesureTableau& m, std::size_t nbGroupes) {
  m.hauteurs.resize(nbGroupes, 0);
  for (double& v : m.hauteurs) v = auMoins0(v);
  m.hauteurEnTeteColonnes = auMoins0(m.hauteurEnTeteColonnes);
}

}  // namespace

MesureTableau _mesurerLignesTableau(const std::string& classeTable, const std::string& theadHTML,
                                    const std::vector<std::string>& groupesHTML, bool paysage) {
  MesureTableau m;
  if (mesureurCourant) {
    m = mesureurCourant->lignesTableau(classeTable, theadHTML, groupesHTML, _dimensionsPage(paysage).largeurMm);
  }
  borner(m, groupesHTML.size());
  return m;
}

// Fallback for engines that cannot batch: one blocs call for all fragments, then one lignesTableau
// call per table in request order, which the result keeps.
Mesures Mesureur::tout(const DemandeMesure& demande, double largeurMm) {
  Mesures m;
  if (!demande.blocs.empty()) m.blocs = blocs(demande.blocs, largeurMm);
  for (const DemandeTableau& t : demande.tableaux) {
    m.tableaux.push_back(lignesTableau(t.classeTable, t.theadHTML, t.groupesHTML, largeurMm));
  }
  return m;
}

Mesures mesurerTout(const DemandeMesure& demande, bool paysage) {
  Mesures m;
  // An empty request skips the engine; every list is then sized to its request, so a short or
  // missing answer reads as zero heights, not as indexes out of range.
  if (mesureurCourant && (!demande.blocs.empty() || !demande.tableaux.empty())) {
    m = mesureurCourant->tout(demande, _dimensionsPage(paysage).largeurMm);
  }
  m.blocs.resize(demande.blocs.size(), 0);
  for (double& v : m.blocs) v = auMoins0(v);
  m.tableaux.resize(demande.tableaux.size());
  for (std::size_t t = 0; t < demande.tableaux.size(); ++t) borner(m.tableaux[t], demande.tableaux[t].groupesHTML.size());
  return m;
}

// ---- One table ------------------------------------------------------------------

namespace {

// Budget in pixels of a page whose fixed parts take `fixePx`.
double budgetPx(const DimensionsPage& d, double fixePx, double margeMm) {
  // Page height less the vertical margins, the fixed parts in mm and the safety margin, never
  // below BUDGET_MIN_MM. Example: margins 14 and 12, 200 px fixed (about 52.9 mm), 8 mm margin:
  // 297 − 26 − 52.9 − 8 ≈ 210.1 mm, about 794 px.
  const double mm = d.hauteurMm - d.paddingVertMm - _pxVersMm(fixePx) - margeMm;
  return mmVersPx(std::max(BUDGET_MIN_MM, mm));
}

// A table of the document's class (whose rule spans the page's width);
// `suivi` when more follows it on the page.
std::string tableau(const std::string& classe, bool suivi, const std::string& thead, const std::string& corps) {
  std::string h;
  // pv-suivi marks a table that more content follows on the same page.
  b::ouvrir(h, "table", {{"class", suivi ? classe + " pv-suivi" : classe}});
  h += thead;
  b::element(h, "tbody", {}, corps);
  b::fermer(h, "table");
  return h;
}

}  // namespace

ResultatTableau paginerTableauImprimable(const CfgTableauImprimable& cfg) {
  const DimensionsPage dims = _dimensionsPage(cfg.paysage);
  const std::size_t n = cfg.lignes.size();
  const bool avecQueue = !cfg.queueHTML.empty();
  const bool avecApres = !cfg.apresTableauHTML.empty();

  DemandeMesure demande;
  DemandeTableau& t = demande.tableaux.emplace_back();
  t.classeTable = cfg.classeTable;
  t.theadHTML = cfg.theadHTML;
  t.groupesHTML.reserve(n + 1);
  for (const GroupeLignes& g : cfg.lignes) t.groupesHTML.push_back(g.html);
  // The totals are measured as one extra group after the n rows, in the same table, with its
  // column header.
  if (avecQueue) t.groupesHTML.push_back(cfg.queueHTML);
  // The total is not known yet, so the header and footer are drawn as page 1 of 1 and page 2 of 2:
  // blocks 0 and 1 size the first page, 2 and 3 every later one, and 4 is the closing content when
  // present.
  demande.blocs = {appeler(cfg.construireEnTete, 1, 1), appeler(cfg.construirePied, 1, 1),
                   appeler(cfg.construireEnTete, 2, 2), appeler(cfg.construirePied, 2, 2)};
  if (avecApres) demande.blocs.push_back(cfg.apresTableauHTML);
  Mesures mesures = mesurerTout(demande, cfg.paysage);

  MesureTableau& mt = mesures.tableaux[0];
  // The totals' height is read at index n, and the list is then cut to the rows, so the filling
  // sees only rows.
  const double hQueue = avecQueue ? mt.hauteurs[n] : 0;
  mt.hauteurs.resize(n);
  const std::vector<double>& hf = mesures.blocs;
  const double hApres = avecApres ? hf[4] : 0;
  // Every page repeats the column header, so each budget pays for it once besides that page's
  // header and footer.
  const double budget1 = budgetPx(dims, hf[0] + hf[1] + mt.hauteurEnTeteColonnes, MARGE_SECURITE_MM);
  const double budgetN = budgetPx(dims, hf[2] + hf[3] + mt.hauteurEnTeteColonnes, MARGE_SECURITE_MM);
  auto budget = [&](std::size_t k) { return k == 0 ? budget1 : budgetN; };

  // Band rows left at the foot of a page move with the rows that follow them.
  PagesIndex pages = _repartirEnPages(mt.hauteurs, budget, [&](std::size_t i) { return cfg.lignes[i].bandeau; });

  // Totals that do not fit under the last rows go alone on a page of their own.
  std::size_t pageQueue = static_cast<std::size_t>(-1);  // none
  if (avecQueue) {
    const std::size_t der = pages.size() - 1;
    // A totals height of 0 never adds a page, and with no rows at all the totals stay on the
    // single empty page.
    if (hQueue > 0 && !pages[der].empty() && somme(mt.hauteurs, pages[der]) + hQueue > budget(der)) {
      pages.emplace_back();
    }
    // Without totals, pageQueue keeps the largest size_t, which no page index reaches.
    pageQueue = pages.size() - 1;
  }
  // Closing content that does not fit under them goes alone on one more page.
  std::size_t pageApres = pages.size();
  // pageApres starts one past the last page, so the loop below adds no closing content unless some
  // was given.
  if (avecApres) {
    const std::size_t der = pages.size() - 1;
    // The totals count toward the last page only when they were placed there; a page added for
    // them alone holds no rows, so its sum is 0.
    const double occupe = somme(mt.hauteurs, pages[der]) + (pageQueue == der ? hQueue : 0);
    if (hApres > 0 && occupe + hApres > budget(der)) pages.emplace_back();
    pageApres = pages.size() - 1;
  }

  ResultatTableau r;
  const int total = static_cast<int>(pages.size());
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const int num = static_cast<int>(k) + 1;
    std::string contenu = appeler(cfg.construireEnTete, num, total);
    // A page added only for the closing content draws no table; every other page draws its rows
    // under a repeated column header, and the totals go only on their page.
    if (!pages[k].empty() || k == pageQueue) {
      std::string corps;
      for (std::size_t i : pages[k]) corps += cfg.lignes[i].html;
      if (k == pageQueue) corps += cfg.queueHTML;
      contenu += tableau(cfg.classeTable, false, cfg.theadHTML, corps);
    }
    if (k == pageApres) contenu += cfg.apresTableauHTML;
    contenu += appeler(cfg.construirePied, num, total);
    r.html += pageBox(contenu);
  }
  // This document has no pages besides the table's, so both counts are equal.
  r.nbPagesTable = total;
  r.nbPagesTotal = total;
  return r;
}

// ---- Indivisible blocks ------------------------------------------------------------

double budgetPageBlocsPx(double fixePx, bool paysage) {
  return budgetPx(_dimensionsPage(paysage), fixePx, MARGE_SECURITE_MM);
}

namespace {

std::string morceauBloc(const BlocDecoupable& d, bool suite, const std::string& corps) {
  // Pieces after the first take the title with its continuation mark; every piece repeats the
  // table's head.
  std::string h = d.ouverture + (suite ? titreAvecSuite(d.titreHTML) : d.titreHTML);
  b::ouvrir(h, "table", {{"class", d.classeTable}});
  h += d.theadHTML;
  b::element(h, "tbody", {}, corps);
  b::fermer(h, "table");
  return h + d.fermeture;
}

// A block taller than a page, cut between its table's rows into pieces
// that each fit `budget`: their markup and heights.
void decouperBloc(const BlocDecoupable& d, double budget, bool paysage, std::vector<std::string>& morceaux,
                  std::vector<double>& hauteurs) {
  DemandeMesure demande;
  // Blocks 0 and 1 are the plain and continued titles, so the first piece and the later ones pay
  // for their own title height.
  demande.blocs = {d.titreHTML, titreAvecSuite(d.titreHTML)};
  DemandeTableau& t = demande.tableaux.emplace_back();
  t.classeTable = d.classeTable;
  t.theadHTML = d.theadHTML;
  t.groupesHTML = d.lignes;
  const bool avecQueue = !d.queueHTML.empty();
  // The closing rows are measured as the last group; as an ordinary group they may end up alone on
  // the last piece.
  if (avecQueue) t.groupesHTML.push_back(d.queueHTML);
  const Mesures m = mesurerTout(demande, paysage);
  const MesureTableau& mt = m.tableaux[0];
  // What every piece pays besides its rows: its title, the table's head
  // and the block's bottom margin.
  auto fixe = [&](std::size_t k) { return m.blocs[k == 0 ? 0 : 1] + mt.hauteurEnTeteColonnes + MARGE_BLOC_SIMPLE_PX; };
  // Each piece gets the budget less its own fixed part, so title, head, margin and rows together
  // stay within a page unless one row group alone is too tall.
  const PagesIndex pages = _repartirEnPages(mt.hauteurs, [&](std::size_t k) { return budget - fixe(k); });
  for (std::size_t k = 0; k < pages.size(); ++k) {
    std::string corps;
    double h = fixe(k);
    for (std::size_t i : pages[k]) {
      // Index d.lignes.size() is the closing rows' group, since it was appended after the body
      // rows.
      corps += i < d.lignes.size() ? d.lignes[i] : d.queueHTML;
      h += mt.hauteurs[i];
    }
    morceaux.push_back(morceauBloc(d, k > 0, corps));
    // Full piece heights, fixed part included, are appended in step with the markup, so the
    // caller's two vectors stay parallel.
    hauteurs.push_back(h);
  }
}

}  // namespace

ResultatPages paginerBlocsImprimable(const CfgBlocsImprimable& cfg) {
  std::vector<std::string> fragments = cfg.blocs;
  // The header and footer are measured with the blocks, as page 1 of 1, at indexes n and n + 1;
  // every page then gets the same budget.
  fragments.push_back(appeler(cfg.construireEnTete, 1, 1));
  fragments.push_back(appeler(cfg.construirePied, 1, 1));
  std::vector<double> h = _mesurerHauteursBlocs(fragments, cfg.paysage);
  const std::size_t n = cfg.blocs.size();
  const double budget = budgetPageBlocsPx(h[n] + h[n + 1], cfg.paysage);

  // The blocks with their bottom margins, which measuring does not see; a
  // block taller than a page that has a table form, in pieces.
  std::vector<std::string> items;
  std::vector<double> hauteurs;
  for (std::size_t i = 0; i < n; ++i) {
    const double hi = h[i] + MARGE_BLOC_SIMPLE_PX;
    // Only a block taller than the budget that has a table form is cut; any other oversized block
    // stays whole and stands alone on its page.
    if (hi > budget && i < cfg.decoupables.size() && cfg.decoupables[i]) {
      decouperBloc(*cfg.decoupables[i], budget, cfg.paysage, items, hauteurs);
      continue;
    }
    items.push_back(cfg.blocs[i]);
    hauteurs.push_back(hi);
  }
  // Page indexes refer to items, which no longer match cfg.blocs once a block has been cut.
  const PagesIndex pages = _repartirEnPages(hauteurs, budget);

  ResultatPages r;
  const int total = static_cast<int>(pages.size());
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const int num = static_cast<int>(k) + 1;
    std::string contenu = appeler(cfg.construireEnTete, num, total);
    for (std::size_t i : pages[k]) contenu += items[i];
    contenu += appeler(cfg.construirePied, num, total);
    r.html += pageBox(contenu);
  }
  r.nbPages = total;
  return r;
}

// ---- Simple blocks and cut tables ----------------------------------------------------

std::string titreAvecSuite(const std::string& titreHTML) {
  // Example: '<h3>Lot 2</h3>' becomes '<h3>Lot 2 <span …>(suite)</span></h3>'; markup without a
  // closing tag gets the mark at its end.
  const std::string marque = " " + b::texte("span", {{"style", "font-weight:normal;font-style:italic"}}, "(suite)");
  const std::size_t pos = titreHTML.find("</");
  if (pos == std::string::npos) return titreHTML + marque;
  return titreHTML.substr(0, pos) + marque + titreHTML.substr(pos);
}

namespace {

// The roles are a simple block, a table's title, one group of rows, the table's total rows, and
// the note after the table.
enum class Role { Simple, Titre, Ligne, Queue, Pied };

// One item of the multi-table filling, in document order; groupe is read only for Ligne units.
struct Unite {
  Role role;
  std::size_t section;
  std::size_t groupe = 0;  // Ligne: index of the group in its section
  double hauteur = 0;
  bool bandeau = false;
};

}  // namespace

ResultatPages paginerDocumentMultiTable(const CfgDocumentMultiTable& cfg) {
  const DimensionsPage dims = _dimensionsPage(cfg.paysage);

  // Everything measured at once: where each section's parts are in the request.
  struct Places {
    // Positions of a section's fragments in the request; a field stays 0 when its part is absent
    // and is then never read.
    std::size_t bloc = 0, titre = 0, suite = 0, pied = 0, tableau = 0;
  };
  std::vector<Places> places(cfg.sections.size());
  DemandeMesure demande;
  for (std::size_t s = 0; s < cfg.sections.size(); ++s) {
    const SectionImprimable& sec = cfg.sections[s];
    Places& p = places[s];
    if (!sec.estTableau) {
      p.bloc = demande.blocs.size();
      demande.blocs.push_back(sec.html);
      continue;
    }
    p.tableau = demande.tableaux.size();
    DemandeTableau& t = demande.tableaux.emplace_back();
    t.classeTable = sec.classeTable;
    t.theadHTML = sec.theadHTML;
    for (const GroupeLignes& g : sec.groupes) t.groupesHTML.push_back(g.html);
    if (!sec.queueHTML.empty()) t.groupesHTML.push_back(sec.queueHTML);
    if (!sec.titreHTML.empty()) {
      p.titre = demande.blocs.size();
      demande.blocs.push_back(sec.titreHTML);
      p.suite = demande.blocs.size();
      // The continued title is measured too, for the pages that carry a section over.
      demande.blocs.push_back(titreAvecSuite(sec.titreHTML));
    }
    if (!sec.piedHTML.empty()) {
      p.pied = demande.blocs.size();
      demande.blocs.push_back(sec.piedHTML);
    }
  }
  // The document's header and footer come last, as page 1 of 1, after every section's fragments.
  const std::size_t placeEnTete = demande.blocs.size();
  demande.blocs.push_back(appeler(cfg.construireEnTete, 1, 1));
  demande.blocs.push_back(appeler(cfg.construirePied, 1, 1));
  const Mesures mesures = mesurerTout(demande, cfg.paysage);

  std::vector<Unite> unites;
  // What a page that continues a section pays before its first unit there:
  // the title with its continuation mark and the column header.
  std::vector<double> suitePx(cfg.sections.size(), 0);

  for (std::size_t s = 0; s < cfg.sections.size(); ++s) {
    const SectionImprimable& sec = cfg.sections[s];
    if (!sec.estTableau) {
      const double h = mesures.blocs[places[s].bloc];
      // A simple block carries its bottom margin, which measuring does not see.
      unites.push_back({Role::Simple, s, 0, h + MARGE_BLOC_SIMPLE_PX, false});
      continue;
    }
    const bool avecQueue = !sec.queueHTML.empty();
    const MesureTableau& mt = mesures.tableaux[places[s].tableau];
    suitePx[s] = mt.hauteurEnTeteColonnes + (sec.titreHTML.empty() ? 0 : mesures.blocs[places[s].suite]);
    const std::size_t premiere = unites.size();
    if (!sec.titreHTML.empty()) {
      // The title is flagged as a band, so that when it is left at the foot of a page it moves on
      // with the table's first rows.
      const double ht = mesures.blocs[places[s].titre];
      // A table that starts on a page pays for its own header there.
      unites.push_back({Role::Titre, s, 0, ht + mt.hauteurEnTeteColonnes, true});
    }
    for (std::size_t g = 0; g < sec.groupes.size(); ++g) {
      unites.push_back({Role::Ligne, s, g, mt.hauteurs[g], sec.groupes[g].bandeau});
    }
    // The totals are the group measured after the last row group.
    if (avecQueue) unites.push_back({Role::Queue, s, 0, mt.hauteurs[sec.groupes.size()], false});
    // Without a title, the table's first rows pay for its header.
    if (sec.titreHTML.empty() && unites.size() > premiere) unites[premiere].hauteur += mt.hauteurEnTeteColonnes;
    // The table's bottom margin goes on its last unit before any note: the totals, else the last
    // group, else the title.
    if (unites.size() > premiere) unites.back().hauteur += MARGE_TABLE_PX;
    if (!sec.piedHTML.empty()) unites.push_back({Role::Pied, s, 0, mesures.blocs[places[s].pied], false});
  }

  // The budget of every page; a page whose first unit continues a section
  // also pays that section's repeated title and header, and a table cut at
  // the bottom of a page keeps its bottom margin there.
  const double hEnTete = mesures.blocs[placeEnTete], hPied = mesures.blocs[placeEnTete + 1];
  // One budget for every page: header, footer and one table margin, with the larger safety margin
  // used for multi-table documents.
  const double budget = budgetPx(dims, hEnTete + hPied + MARGE_TABLE_PX, MARGE_SECURITE_MULTI_MM);
  // The entry cost of a page that opens with unit i is nothing for a simple block or a title. For
  // a note it is the continued title alone, since no table is drawn above it. For rows or totals
  // it is the continued title plus the column header, as held in suitePx.
  auto entree = [&](std::size_t i) {
    const Unite& u = unites[i];
    if (u.role == Role::Simple || u.role == Role::Titre) return 0.0;
    if (u.role == Role::Pied) return cfg.sections[u.section].titreHTML.empty() ? 0.0 : suitePx[u.section] - mesures.tableaux[places[u.section].tableau].hauteurEnTeteColonnes;
    return suitePx[u.section];
  };

  // Greedy filling as _repartirEnPages does it, with that entry cost.
  PagesIndex pages;
  {
    std::vector<std::size_t> page;
    double hauteur = 0;
    for (std::size_t i = 0; i < unites.size(); ++i) {
      const double h = unites[i].hauteur;
      if (!page.empty() && hauteur + h > budget) {
        std::vector<std::size_t> suivante =
            detacherBandeauxFinaux(page, [&](std::size_t j) { return unites[j].bandeau; });
        pages.push_back(std::move(page));
        page = std::move(suivante);
        // A page opened by carried-over bands pays the entry cost of the first of them plus their
        // heights.
        hauteur = page.empty() ? 0 : entree(page[0]);
        for (std::size_t j : page) hauteur += unites[j].hauteur;
      }
      // A page opened by this unit starts at its entry cost, so the next unit's fit test includes
      // it.
      if (page.empty()) hauteur = entree(i);
      page.push_back(i);
      hauteur += h;
    }
    if (!page.empty() || pages.empty()) pages.push_back(std::move(page));
  }

  ResultatPages r;
  const int total = static_cast<int>(pages.size());
  // titreMontre records that a section's title has appeared on this or an earlier page.
  // titreSurPage records that its title or continued title is already on this page, so that title
  // is drawn at most once per page.
  std::vector<bool> titreMontre(cfg.sections.size(), false);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const int num = static_cast<int>(k) + 1;
    std::vector<bool> titreSurPage(cfg.sections.size(), false);
    std::string contenu = appeler(cfg.construireEnTete, num, total);
    const std::vector<std::size_t>& p = pages[k];
    std::size_t i = 0;
    while (i < p.size()) {
      const Unite& u = unites[p[i]];
      const SectionImprimable& sec = cfg.sections[u.section];
      if (u.role == Role::Simple) {
        contenu += sec.html;
        ++i;
        continue;
      }
      if (u.role == Role::Titre) {
        contenu += sec.titreHTML;
        titreMontre[u.section] = titreSurPage[u.section] = true;
        ++i;
        continue;
      }
      // Rows, totals or a note that carry a titled section over to a new page get the title with
      // its continuation mark first.
      if (!sec.titreHTML.empty() && titreMontre[u.section] && !titreSurPage[u.section]) {
        contenu += titreAvecSuite(sec.titreHTML);
        titreSurPage[u.section] = true;
      }
      std::string corps;
      std::size_t j = i;
      // Gathers this section's run of rows and totals on the page into one table body; the run
      // stops at another section or at the note.
      for (; j < p.size(); ++j) {
        const Unite& v = unites[p[j]];
        if (v.section != u.section) break;
        if (v.role == Role::Ligne) corps += sec.groupes[v.groupe].html;
        else if (v.role == Role::Queue) corps += sec.queueHTML;
        else break;
      }
      // j equals i only when the page resumes on the section's note, which then prints with no
      // table above it.
      if (j > i) contenu += tableau(sec.classeTable, true, sec.theadHTML, corps);
      // The note follows its table directly, and consuming it here makes sure i always advances.
      if (j < p.size() && unites[p[j]].section == u.section && unites[p[j]].role == Role::Pied) {
        contenu += sec.piedHTML;
        ++j;
      }
      i = j;
    }
    contenu += appeler(cfg.construirePied, num, total);
    r.html += pageBox(contenu);
  }
  r.nbPages = total;
  return r;
}

// ---- Numbered footer ------------------------------------------------------------------

std::string _piedPagine(const std::string& ligne1, const std::string& ligne2, int numPage, int nbPages,
                        const PiedReglages& reglages) {
  std::string h;
  b::ouvrirClasse(h, "div", "pv-pied");
  auto ligne = [&h](const std::string& t) {
    b::ajouterTexte(h, t);
    b::vide(h, "br");
  };
  // The company's two lines print only when the layout keeps them, and the mention only when it is
  // not empty; each line is followed by a break.
  if (reglages.avecCoordonnees) {
    ligne(ligne1);
    ligne(ligne2);
  }
  if (!reglages.mention.empty()) ligne(reglages.mention);
  // Page numbers are 1-based, as the pagination loops pass them.
  b::texte(h, "span", {{"style", "color:#999"}}, "Page " + std::to_string(numPage) + " / " + std::to_string(nbPages));
  b::fermer(h, "div");
  return h;
}

std::string _piedPagine(const std::string& ligne1, const std::string& ligne2, int numPage, int nbPages) {
  // Reads the footer options from the current layout at each call.
  return _piedPagine(ligne1, ligne2, numPage, nbPages, piedReglages());
}

std::string texteEnTete(const std::string& saisi, BornesTexte bornes) {
  std::string_view t = saisi;
  bool coupe = false;
  std::size_t lignes = 1;
  // Counts lines as newlines plus one and cuts just before the newline that would open one line
  // too many: with 2 lines allowed, 'a\nb\nc' keeps 'a\nb'.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\n') continue;
    if (++lignes > bornes.lignes) {
      t = t.substr(0, i);
      coupe = true;
      break;
    }
  }
  // The text is then cut to the UTF-16 bound, which counts characters as the page does.
  if (texte::longueurUtf16(t) > bornes.unites) {
    t = texte::couperUtf16(t, bornes.unites);
    coupe = true;
  }
  // A text within both bounds comes back untouched, trailing spaces included.
  if (!coupe) return saisi;
  // A cut text loses its trailing spaces, tabs and line breaks before the ellipsis, which adds one
  // unit beyond the bound.
  std::string r(t);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\n' || r.back() == '\r' || r.back() == '\t')) r.pop_back();
  return r + "…";
}

void celluleEmetteur(std::string& h, const std::string& nomSociete, const std::string& ligne1,
                     const std::string& ligne2) {
  // Appends one td cell to h, so the caller supplies the surrounding row. The name and each of the
  // two lines are cut separately, and each may end with its own ellipsis.
  b::ouvrir(h, "td");
  b::texteClasse(h, "div", "pv-partitre", PRODUIT.libEmetteurMaj);
  b::texteClasse(h, "div", "pv-parnom", texteEnTete(nomSociete, BORNES_LIGNE_EN_TETE));
  b::ouvrirClasse(h, "div", "pv-partxt");
  b::ajouterTexte(h, texteEnTete(ligne1, BORNES_ADRESSE_EN_TETE));
  b::vide(h, "br");
  b::ajouterTexte(h, texteEnTete(ligne2, BORNES_ADRESSE_EN_TETE));
  b::fermer(h, "div");
  b::fermer(h, "td");
}

}  // namespace qv
