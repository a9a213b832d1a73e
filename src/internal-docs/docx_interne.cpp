/*
 * Builds the two internal landscape Word files of a quote. One holds the price breakdowns of the
 * retained lines that have one. The other is the site needs report: summary cards, cross-lot
 * tables, per-lot tables and the article-by-article price analysis. Each file starts through
 * _docxEnteteInterne, which pushes the logo or company name, an optional warning band, the title
 * and the subtitle into the body list and returns the logo for the final assembly. Tables are
 * strings of rows whose column widths start from fixed bases and widen to the widest figure
 * measured at 8 points. Each builder returns nothing when it has nothing to show.
 */
#include "internal-docs/docx_interne.h"

#include <algorithm>
#include <cmath>

#include "company/produit.h"
#include "company/societe.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "needs/besoins.h"
#include "office/docx.h"
#include "print/docx_commun.h"
#include "print/largeur_texte.h"
#include "print/lignes_internes.h"
#include "print/mise_en_page.h"
#include "saving/enregistrement.h"

namespace qv {

using json::Value;

namespace {

std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }
std::string montant(double v) { return montantInterne(v); }

OptionsRun run(double taille) { return OptionsRun().taille(taille); }

// A cell of a header row: bold white on the main colour.
struct Cellule {
  // By default a cell holds an 8-point plain run with no colour or fill, spans one column and has
  // 20 of spacing after. Designated initialisers override only what each call needs.
  std::string texte{};
  double taille = 8;
  bool gras = false;
  bool italique = false;
  std::string couleur{};
  std::string fond{};
  std::string align{};
  // The number of grid columns the cell spans; a merge is set only for values above 1.
  int fusion = 1;
  int apres = 20;
};

// An empty text gives an empty paragraph instead of an empty run.
std::string cellule(const Cellule& c) {
  OptionsRun r = run(c.taille).gras(c.gras).italique(c.italique);
  if (!c.couleur.empty()) r.couleur(c.couleur);
  OptionsCellule oc;
  if (c.fusion > 1) oc.fusion(c.fusion);
  if (!c.fond.empty()) oc.fond(c.fond);
  return _docxCellule(_docxPara(c.texte.empty() ? "" : _docxRun(c.texte, r), OptionsPara().apres(c.apres).align(c.align)), oc);
}

std::string celluleEntete(const ReglagesDocx& rg, const std::string& texte, int fusion = 1, double taille = 8,
                          const char* align = "center") {
  return cellule({.texte = texte, .taille = taille, .gras = true, .couleur = "FFFFFF", .fond = rg.DOCX_NAVY, .align = align,
                  .fusion = fusion});
}

std::string celluleTexte(const std::string& texte, const char* align = "", bool gras = false, const std::string& couleur = "",
                         const std::string& fond = "") {
  return cellule({.texte = texte, .gras = gras, .couleur = couleur, .fond = fond, .align = align});
}

// Prefixes a bracketed code when there is one: code "A12" with "Béton" gives "[A12] Béton", and an
// empty code leaves the designation alone.
std::string avecCode(std::string_view code, std::string_view designation) {
  return (code.empty() ? std::string() : "[" + texteIsoleSiBesoin(code) + "] ") + std::string(designation);
}

// The tables' figures are drawn at 8 points (in twips).
constexpr double TAILLE_CELLULE_TWIPS = 8 * 20;
// The prefix, the company mark and the file-safe quote number are joined with no separator before
// ".docx".
std::string nomFichierInterne(const char* prefixe, const State& s, const std::string& marque) {
  return prefixe + marque + enregistrement::numeroPourFichier(s.devisNumero) + ".docx";
}

// A section's title, on the page of the table it heads.
std::string titreSection(const ReglagesDocx& rg, const std::string& titre, int avant) {
  return _docxPara(_docxRun(titre, run(11).gras().couleur(rg.DOCX_NAVY)),
                   OptionsPara().avant(avant).apres(60).bordureBas(rg.DOCX_NAVY, 4).avecSuivant());
}

std::string separateur() { return _docxPara("", OptionsPara().apres(160)); }

// ---- Site needs ---------------------------------------------------------------

std::string cartes(const ReglagesDocx& rg, const TotauxBesoins& t, const AnalysePrix& a, int Wl) {
  const int w = static_cast<int>(std::lround(Wl / 5.0));
  std::vector<int> largeurs(5, w);
  largeurs[4] = Wl - 4 * w;
  auto carte = [](const std::string& titre, const std::string& valeur, const std::string& detail, const std::string& couleur) {
    std::string c = _docxPara(_docxRun(titre, run(7).majuscules().couleur("888888")), OptionsPara().apres(20));
    c += _docxPara(_docxRun(valeur, run(12).gras().couleur(couleur)), OptionsPara().apres(20));
    c += _docxPara(_docxRun(detail, run(7).couleur("888888")), OptionsPara().apres(0));
    return c;
  };
  const std::string contenus[5] = {
      carte("Total fournitures", montant(t.totalFourniture), std::to_string(t.fourniture.size()) + " référence(s)", "2E7D32"),
      carte("Total matériel", montant(t.totalMateriel), std::to_string(t.materiel.size()) + " poste(s)", "C55A11"),
      carte("Total main d'œuvre", montant(t.totalMainOeuvre), money(t.heures) + " h", rg.DOCX_NAVY),
      carte("Déboursé sec", montant(t.deboursSec), "hors frais généraux et marge", "666666"),
      carte("Marge prévisionnelle", montant(a.margeGlobale),
            "taux " + money(a.margePctGlobale) + " % sur " + montant(a.venteGlobale) + " vendus",
            a.margeGlobale < 0 ? "C0272D" : "0E7C5A"),
  };
  std::string ligne;
  for (int i = 0; i < 5; ++i) ligne += _docxCellule(contenus[i], OptionsCellule().largeur(largeurs[i]).fond("F7F7F7"));
  return _docxTable(_docxLigne(ligne), largeurs);
}

// Returns nothing when the cross table has no line, so the caller skips both the table and its
// separator.
std::optional<std::string> tableCroisement(const ReglagesDocx& rg, const CroisementBesoins& x, const char* titre, int Wl) {
  if (x.lignes.empty()) return std::nullopt;
  const int n = static_cast<int>(x.lotsTitres.size());
  // The lot columns share what the fixed columns leave (3600 + 600 + 1300 + 1300 + 1970 = 8770),
  // each at least 500. Wl 14000 with 3 lots gives 1743 each; with 20 lots the share of 261 is
  // raised to 500. The n > 0 test avoids dividing by zero.
  const int wLot = std::max(500, n > 0 ? (Wl - 8770) / n : Wl - 8770);
  std::vector<int> largeurs{3600, 600};
  for (int i = 0; i < n; ++i) largeurs.push_back(wLot);
  largeurs.insert(largeurs.end(), {1300, 1300, 1970});
  std::vector<ColonneChiffres> besoins;
  for (int w : largeurs) besoins.push_back(colonneDocx(w));
  for (const LigneCroisement& l : x.lignes) {
    // Quantities beyond the lot count are not measured, which keeps the index inside the lot
    // columns.
    for (std::size_t i = 0; i < l.parLot.size() && static_cast<int>(i) < n; ++i) besoins[2 + i].tenir(qty(l.parLot[i]), TAILLE_CELLULE_TWIPS);
    // Measured with the flag set, matching the bold total cell drawn below.
    besoins[2 + n].tenir(qty(l.total), TAILLE_CELLULE_TWIPS, true);
    besoins[3 + n].tenir(montant(l.pu), TAILLE_CELLULE_TWIPS);
    besoins[4 + n].tenir(montant(l.montantTotal), TAILLE_CELLULE_TWIPS);
  }
  largeurs = elargirColonnesDocx(largeurs, besoins, 0);
  const int nbCol = static_cast<int>(largeurs.size());
  // A title row spanning every column, marked as a header row like the column labels that follow.
  std::string lignes = _docxLigne(cellule({.texte = std::string(titre) + " — QUANTITÉS PAR LOT ET TOTAL CHANTIER",
                                           .taille = 10, .gras = true, .couleur = rg.DOCX_NAVY, .fond = rg.DOCX_LOT,
                                           .fusion = nbCol, .apres = 40}),
                                  OptionsLigne().entete());
  std::string tete = celluleEntete(rg, "Désignation") + celluleEntete(rg, "U");
  for (const std::string& t : x.lotsTitres) tete += celluleEntete(rg, t);
  tete += celluleEntete(rg, "Total") + celluleEntete(rg, "P.U.") + celluleEntete(rg, "Montant");
  lignes += _docxLigne(tete, OptionsLigne().entete());
  for (const LigneCroisement& l : x.lignes) {
    std::string r = celluleTexte(avecCode(l.code, l.designation)) + celluleTexte(l.unite, "center");
    // A zero quantity shows as an em dash, so a lot with no need stands out.
    for (double q : l.parLot) r += celluleTexte(q == 0 ? "—" : qty(q), "right");
    r += celluleTexte(qty(l.total), "right", true) + celluleTexte(montant(l.pu), "right") +
         celluleTexte(montant(l.montantTotal), "right");
    lignes += _docxLigne(r);
  }
  return _docxTable(lignes, largeurs);
}

// A missing entry fills the group's three columns with blanks, which keeps the nine-column grid
// aligned when the groups have different lengths.
std::string celluleBesoin(const LigneBesoin* b) {
  if (!b) return celluleTexte("") + celluleTexte("") + celluleTexte("");
  return celluleTexte(avecCode(b->code, b->designation)) + celluleTexte(qty(b->quantite) + " " + b->unite, "right") +
         celluleTexte(montant(b->montant), "right");
}

std::string tableLot(const ReglagesDocx& rg, const State& s, const LotBesoins& lot,
                     const std::optional<std::string>& blocPrecedent, bool premier, int Wl) {
  const TableLotBesoins table = tableLotBesoins(lot);
  const std::vector<LigneBesoin>* listes[3] = {&lot.fourniture, &lot.materiel, &lot.mainOeuvre};
  // For each group (supplies, equipment, labour), the quantity and amount widths start at 1400 and
  // 1600. They widen to the group's figures, with the group total measured as bold.
  int q[3], m[3], fixe = 0;
  for (int g = 0; g < 3; ++g) {
    ColonneChiffres cq = colonneDocx(1400), cm = colonneDocx(1600);
    double total = 0;
    for (const LigneBesoin& b : *listes[g]) {
      cq.tenir(qty(b.quantite), TAILLE_CELLULE_TWIPS);
      cm.tenir(montant(b.montant), TAILLE_CELLULE_TWIPS);
      total += b.montant;
    }
    cm.tenir(montant(total), TAILLE_CELLULE_TWIPS, true);
    q[g] = static_cast<int>(std::ceil(cq.largeur()));
    m[g] = static_cast<int>(std::ceil(cm.largeur()));
    fixe += q[g] + m[g];
  }
  // The rest of the width is split among the three designation columns, and the first one takes
  // the remainder. Wl 14000 with fixe 9000 gives 1668, 1666 and 1666.
  const int wDes = (Wl - fixe) / 3;
  std::vector<int> largeurs;
  for (int g = 0; g < 3; ++g) largeurs.insert(largeurs.end(), {wDes, q[g], m[g]});
  largeurs[0] = Wl - fixe - 2 * wDes;
  std::string lignes;
  // A red building banner opens the lot on the first lot, or when the lot's building differs from
  // the previous lot's. It appears only while several buildings are active, and an unknown
  // building id adds nothing.
  if (multiBlocsActifs(s) && lot.blocId && (premier || lot.blocId != blocPrecedent)) {
    if (const Value* b = trouverBloc(s, *lot.blocId)) {
      lignes += _docxLigne(cellule({.texte = champTexte((*b)["nom"]), .taille = 10, .gras = true, .couleur = "FFFFFF",
                                    .fond = std::string(DOCX_ROUGE), .fusion = 9}));
    }
  }
  lignes += _docxLigne(cellule({.texte = lot.titre, .taille = 10, .gras = true, .couleur = rg.DOCX_NAVY, .fond = rg.DOCX_LOT,
                                .fusion = 9, .apres = 40}),
                       OptionsLigne().entete());
  lignes += _docxLigne(celluleEntete(rg, "FOURNITURES", 3) + celluleEntete(rg, "MATÉRIEL", 3) +
                           celluleEntete(rg, "MAIN D'ŒUVRE", 3),
                       OptionsLigne().entete());
  std::string tete;
  for (int g = 0; g < 3; ++g) {
    tete += celluleEntete(rg, "Désignation", 1, 8, "left") + celluleEntete(rg, "Qté") + celluleEntete(rg, "Montant");
  }
  lignes += _docxLigne(tete, OptionsLigne().entete());
  // Each row holds up to one entry per group, in the same nine-column order as the widths above.
  for (const auto& l : table.lignes) lignes += _docxLigne(celluleBesoin(l[0]) + celluleBesoin(l[1]) + celluleBesoin(l[2]));
  const auto& totaux = table.totaux;
  const std::string gris(DOCX_GRIS);
  // Each total label spans the designation and quantity columns, so the amount falls in the
  // group's amount column.
  auto total = [&](const std::string& label, double v) {
    return cellule({.texte = label, .gras = true, .fond = gris, .align = "right", .fusion = 2}) +
           celluleTexte(montant(v), "right", true, "", gris);
  };
  // The labour total's label also shows the lot's hours.
  lignes += _docxLigne(total("TOTAL", totaux[0]) + total("TOTAL", totaux[1]) +
                       total("TOTAL (" + money(table.heures) + " h)", totaux[2]));
  return _docxTable(lignes, largeurs);
}

// Thirteen columns are scaled from base widths to the usable width, then widened to fit every
// line's figures and the site totals.
std::string tableAnalyse(const ReglagesDocx& rg, const AnalysePrix& a, int Wl) {
  std::vector<int> largeurs =
      _docxAdapterColonnes({3900, 750, 550, 1000, 1000, 1000, 1100, 600, 1000, 1200, 1100, 700, 670}, Wl);
  {
    std::vector<ColonneChiffres> b;
    for (int w : largeurs) b.push_back(colonneDocx(w));
    for (const LigneAnalyse& l : a.lignes) {
      b[1].tenir(qty(l.quantite), TAILLE_CELLULE_TWIPS);
      const double v[] = {l.fournU, l.matU, l.moU, l.deboursU};
      for (int k = 0; k < 4; ++k) b[3 + k].tenir(montant(v[k]), TAILLE_CELLULE_TWIPS);
      b[8].tenir(montant(l.puVente), TAILLE_CELLULE_TWIPS);
      b[9].tenir(montant(l.venteTotal), TAILLE_CELLULE_TWIPS, true);
      b[10].tenir(montant(l.marge), TAILLE_CELLULE_TWIPS);
      b[11].tenir(money(l.margePct) + "%", TAILLE_CELLULE_TWIPS);
      b[12].tenir(money(l.part) + "%", TAILLE_CELLULE_TWIPS);
    }
    // The total row puts its figures in columns 6, 9, 10 and 11, so they are measured there as
    // bold.
    b[6].tenir(montant(a.deboursGlobal), TAILLE_CELLULE_TWIPS, true);
    b[9].tenir(montant(a.venteGlobale), TAILLE_CELLULE_TWIPS, true);
    b[10].tenir(montant(a.margeGlobale), TAILLE_CELLULE_TWIPS, true);
    b[11].tenir(money(a.margePctGlobale) + "%", TAILLE_CELLULE_TWIPS, true);
    largeurs = elargirColonnesDocx(largeurs, b, 0);
  }
  const std::string titre = "ANALYSE DES PRIX — ARTICLE PAR ARTICLE — " + resumeAnalyse(a);
  std::string lignes = _docxLigne(
      cellule({.texte = titre, .taille = 10, .gras = true, .couleur = rg.DOCX_NAVY, .fond = rg.DOCX_LOT, .fusion = 13}),
      OptionsLigne().entete());
  std::string tete;
  for (const char* t : {"Article", "Qté", "U", "Fourn. /u", "Matér. /u", "M.O. /u", "Déboursé /u", "Coef", "PU vente",
                        "Total vente", "Marge", "%", "Part"})
    tete += celluleEntete(rg, t);
  lignes += _docxLigne(tete, OptionsLigne().entete());
  for (const LigneAnalyse& l : a.lignes) {
    std::string r = celluleTexte(texteIsoleSiBesoin(l.designation) + " — " + l.lot) + celluleTexte(qty(l.quantite), "right") +
                    celluleTexte(l.unite, "center");
    for (double v : {l.fournU, l.matU, l.moU, l.deboursU}) r += celluleTexte(montant(v), "right");
    // The coefficient text is read as a number and printed back in plain numeric form.
    r += celluleTexte(json::numberToText(num(l.coefTexte)), "center");
    r += celluleTexte(montant(l.puVente), "right") + celluleTexte(montant(l.venteTotal), "right", true);
    // A negative margin is red; zero or a positive margin is green.
    r += celluleTexte(montant(l.marge), "right", false, l.marge >= 0 ? "2E7D32" : "C0272D");
    r += celluleTexte(money(l.margePct) + "%", "right") + celluleTexte(money(l.part) + "%", "right");
    lignes += _docxLigne(r);
  }
  const std::string& lot = rg.DOCX_LOT;
  auto valeur = [&](const std::string& t) { return celluleTexte(t, "right", true, "", lot); };
  // TOTAL CHANTIER spans six columns, which puts the overall cost under "Déboursé /u". The Coef
  // and PU vente cells stay blank, and the share column reads 100%.
  lignes += _docxLigne(cellule({.texte = "TOTAL CHANTIER", .gras = true, .fond = lot, .fusion = 6}) +
                       valeur(montant(a.deboursGlobal)) + celluleTexte("", "", false, "", lot) +
                       celluleTexte("", "", false, "", lot) + valeur(montant(a.venteGlobale)) +
                       valeur(montant(a.margeGlobale)) + valeur(money(a.margePctGlobale) + "%") + valeur("100%"));
  return _docxTable(lignes, largeurs);
}

}  // namespace

// Pushes the header paragraphs into corps in order and returns the converted logo, or nothing, for
// the caller to pass on to the assembly.
std::optional<ImageDocx> _docxEnteteInterne(std::vector<std::string>& corps, const ReglagesDocx& rg, const State& s,
                                            std::string_view titre, bool sansBandeau) {
  const Value& soc = s.societe;
  std::optional<ImageDocx> logo = _docxImage(logoSociete(soc));
  if (logo) {
    // The logo is drawn smaller than on the client request: the size setting divided by ten, then
    // scaled by 1.2/1.4 (about 0.857).
    corps.push_back(_docxParaImage(*logo, tailleLogoDoc(s.miseEnPage) / 10 * 1.2 / 1.4));
  } else {
    std::string nom = texteSaisi(soc["nom"]);
    if (nom.empty()) nom = texteSaisi(soc["raisonSociale"]);
    corps.push_back(_docxPara(_docxRun(nom, run(18).gras().couleur(rg.DOCX_NAVY))));
  }
  // In this file, the breakdown file passes true and skips the warning band, while the needs
  // report keeps it.
  if (!sansBandeau) {
    corps.push_back(_docxPara(_docxRun(BANDEAU_DOCX_INTERNE, run(9).gras().couleur("FFFFFF")),
                              OptionsPara().fond(DOCX_ROUGE).align("center").avant(80).apres(40)));
  }
  corps.push_back(_docxPara(_docxRun(titre, run(16).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().align("center").avant(80).apres(20)));
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero));
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  if (!texteSaisi(s.adresseChantier).empty()) sous += " — Chantier : " + texteIsoleSiBesoin(texteSaisi(s.adresseChantier));
  corps.push_back(_docxPara(_docxRun(sous, run(9).couleur("666666")), OptionsPara().align("center").apres(160)));
  return logo;
}

// Sizes the 15 columns shared by every breakdown table, so that all the tables line up. Each group
// has a designation column and a fixed unit column, then quantity, unit price and total columns
// widened to the widest text found across all the breakdowns.
std::vector<int> largeursSousDetail3col(int Wl, const std::vector<const Value*>& sousDetails) {
  ColonneChiffres col[3][3];
  for (auto& g : col) {
    for (int k = 0; k < 3; ++k) g[k] = colonneDocx(SD3_LARGEURS_FIXES[k + 1]);
  }
  for (const Value* sd : sousDetails) {
    // The unit plays no part in the widths, so it is passed empty.
    const TableSousDetail t = tableSousDetail(*sd, "");
    for (const auto& l : t.lignes) {
      for (std::size_t g = 0; g < 3; ++g) {
        // A group with no component on this row leaves its measures unchanged.
        if (!l[g]) continue;
        col[g][0].tenir(l[g]->quantite, TAILLE_CELLULE_TWIPS);
        col[g][1].tenir(l[g]->prixUnitaire, TAILLE_CELLULE_TWIPS);
        col[g][2].tenir(l[g]->total, TAILLE_CELLULE_TWIPS);
      }
    }
    // The raw, net and general totals under each group's total column (the
    // equipment's has no general total).
    for (std::size_t g = 0; g < 3; ++g) {
      col[g][2].tenir(t.resume[0].valeurs[g], TAILLE_CELLULE_TWIPS, true);
      col[g][2].tenir(t.resume[2].valeurs[g], TAILLE_CELLULE_TWIPS, true);
      col[g][2].tenir(g == 1 ? montant(0) : t.resume[3].valeurs[g], TAILLE_CELLULE_TWIPS, true);
      col[g][2].tenir(montant(0), TAILLE_CELLULE_TWIPS, true);
    }
  }
  int fixe = 0;
  for (const auto& g : col) {
    fixe += SD3_LARGEURS_FIXES[0];
    for (const ColonneChiffres& c : g) fixe += static_cast<int>(std::ceil(c.largeur()));
  }
  // The remaining width is split among the three designation columns, and the first one takes the
  // remainder, as in the needs lot tables.
  const int wDes = (Wl - fixe) / 3;
  std::vector<int> l;
  for (const auto& g : col) {
    l.push_back(wDes);
    l.push_back(SD3_LARGEURS_FIXES[0]);
    for (const ColonneChiffres& c : g) l.push_back(static_cast<int>(std::ceil(c.largeur())));
  }
  l[0] = Wl - fixe - 2 * wDes;
  return l;
}

// Returns the rows of one breakdown table without the table wrapper. They are: a header row where
// each group spans five columns, the column labels, one row per component line, then one row per
// summary entry.
std::string construireDocxLignesSousDetail3col(const ReglagesDocx& rg, const Value& sd, std::string_view unite) {
  const TableSousDetail t = tableSousDetail(sd, unite);
  std::string lignes;
  lignes += _docxLigne(celluleEntete(rg, "FOURNITURE", 5, 9) + celluleEntete(rg, "MATÉRIEL", 5, 9) +
                           celluleEntete(rg, "MAIN D'ŒUVRE", 5, 9),
                       OptionsLigne().entete());
  std::string tete;
  for (int g = 0; g < 3; ++g)
    tete += celluleEntete(rg, "Désignation", 1, 8, "left") + celluleEntete(rg, "U") + celluleEntete(rg, "Q") +
            celluleEntete(rg, "P.U.") + celluleEntete(rg, "Total");
  lignes += _docxLigne(tete, OptionsLigne().entete());
  for (const auto& l : t.lignes) {
    std::string r;
    for (const std::optional<ComposantTable>& c : l) {
      if (!c) {
        // A missing component still emits five blank cells, so the other groups keep their
        // columns.
        for (int k = 0; k < 5; ++k) r += celluleTexte("");
        continue;
      }
      r += celluleTexte(avecCode(c->code, c->designation)) + celluleTexte(c->unite, "center") +
           celluleTexte(c->quantite, "right") + celluleTexte(c->prixUnitaire, "right") + celluleTexte(c->total, "right");
    }
    lignes += _docxLigne(r);
  }
  // The closing rows: raw totals and net totals on grey, the loss and
  // yields plain, the general total and sale price on the lot tint.
  const std::string gris(DOCX_GRIS);
  const std::string fonds[4] = {gris, "", gris, rg.DOCX_LOT};
  for (std::size_t i = 0; i < t.resume.size(); ++i) {
    const ResumeSousDetail& l = t.resume[i];
    // The fourth summary row is drawn in the main colour, and its labour label gets the line's
    // unit appended.
    const std::string couleur = i == 3 ? rg.DOCX_NAVY : std::string();
    std::string r;
    for (std::size_t g = 0; g < 3; ++g) {
      const std::string libelle = i == 3 && g == 2 ? l.libelles[g] + texteIsoleSiBesoin(t.unite) : l.libelles[g];
      // Each label spans four columns, designation through unit price, so its value sits under
      // Total.
      r += cellule({.texte = libelle, .taille = 9, .fond = fonds[i], .align = "right", .fusion = 4});
      r += celluleTexte(l.valeurs[g], "right", true, couleur, fonds[i]);
    }
    lignes += _docxLigne(r);
  }
  return lignes;
}

// Collects each retained line that has a breakdown, section by section, keeping its section for
// the lot label. Returns nothing when no line qualifies.
std::optional<std::vector<std::uint8_t>> construireDocxSousDetails(const State& s, const PackPays& pack) {
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  struct Entree {
    const Value* sec;
    const Value* ligne;
  };
  std::vector<Entree> entrees;
  for (const Value& sec : s.sections.items())
    for (const Value* l : lignesRetenues(sec))
      if (aSousDetail(*l)) entrees.push_back({&sec, l});
  if (entrees.empty()) return std::nullopt;
  const int Wl = rg.DOCX_LARGEUR_UTILE_PAYSAGE;
  std::vector<std::string> corps;
  const std::optional<ImageDocx> logo = _docxEnteteInterne(corps, rg, s, "SOUS-DÉTAILS DE PRIX", true);
  std::vector<const Value*> sousDetails;
  for (const Entree& e : entrees) sousDetails.push_back(&(*e.ligne)["sousDetail"]);
  // The widths are computed once over all the breakdowns and reused for every table.
  const std::vector<int> largeurs = largeursSousDetail3col(Wl, sousDetails);
  const auto numeros = numerosLignesDevis(s);
  bool premier = true;
  for (const Entree& e : entrees) {
    const Value& l = *e.ligne;
    const std::string unite = champTexte(l["unite"]);
    std::string titre;
    auto it = numeros.find(champTexte(l["id"]));
    // The quote's line number prefixes the title only when the line has a non-empty one.
    if (it != numeros.end() && !it->second.empty()) titre = "N° " + texteIsoleSiBesoin(it->second) + " — ";
    titre += lotLabelAvecBloc(s, *e.sec) + " — " + texteIsoleSiBesoin(champTexte(l["designation"])) + " (" +
             texteIsoleSiBesoin(unite) + ")";
    // The first title gets no space before it; later ones get 220 to separate them from the
    // previous table.
    corps.push_back(titreSection(rg, titre, premier ? 0 : 220));
    corps.push_back(_docxTable(construireDocxLignesSousDetail3col(rg, l["sousDetail"], unite), largeurs));
    premier = false;
  }
  const std::string pied = _docxPiedInterneXml(piedSocieteTexte(s.societe, pack), piedReglages(s.miseEnPage));
  return _docxAssemblerPaquetInterne(corps, logo, rg.marges, pied, OptionsPaquet().paysage());
}

// Returns nothing when the needs computation yields no lot. Otherwise the body is: the summary
// cards, the materials and equipment cross tables when they have lines, each lot's table with its
// warning, and finally the analysis and its note.
std::optional<std::vector<std::uint8_t>> construireDocxBesoinsAnalyse(const State& s, const PackPays& pack) {
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) return std::nullopt;
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  const int Wl = rg.DOCX_LARGEUR_UTILE_PAYSAGE;
  std::vector<std::string> corps;
  const std::optional<ImageDocx> logo = _docxEnteteInterne(corps, rg, s, "BESOINS DU CHANTIER");
  corps.push_back(titreSection(rg, "RÉCAPITULATIF GÉNÉRAL — TOUS LOTS", 200));
  corps.push_back(cartes(rg, t, a, Wl));
  corps.push_back(separateur());
  if (auto x = tableCroisement(rg, croisementBesoinsParLot(s, lots, Categorie::fourniture), "MATÉRIAUX", Wl)) {
    corps.push_back(*x);
    corps.push_back(separateur());
  }
  if (auto x = tableCroisement(rg, croisementBesoinsParLot(s, lots, Categorie::materiel), "MATÉRIEL", Wl)) {
    corps.push_back(*x);
    corps.push_back(separateur());
  }
  // Carries the previous lot's building, so that tableLot draws a banner only where the building
  // changes.
  std::optional<std::string> blocPrecedent;
  bool premier = true;
  for (const LotBesoins& lot : lots) {
    corps.push_back(tableLot(rg, s, lot, blocPrecedent, premier, Wl));
    blocPrecedent = lot.blocId;
    premier = false;
    // A lot with lines that have no breakdown gets an orange italic warning under its table.
    if (lot.lignesSansSD > 0) {
      corps.push_back(_docxPara(_docxRun(avertissementSansSousDetail(lot.lignesSansSD), run(8).italique().couleur("C55A11")),
                                OptionsPara().apres(100)));
    }
    corps.push_back(separateur());
  }
  corps.push_back(tableAnalyse(rg, a, Wl));
  corps.push_back(_docxPara(_docxRun(noteAnalyse(a), run(8).italique().couleur("666666")), OptionsPara().avant(60)));
  const std::string pied = _docxPiedInterneXml(piedSocieteTexte(s.societe, pack), piedReglages(s.miseEnPage));
  return _docxAssemblerPaquetInterne(corps, logo, rg.marges, pied, OptionsPaquet().paysage());
}

std::string nomFichierSousDetailsWord(const State& s, const std::string& marque) {
  return nomFichierInterne("INTERNE_SOUS-DETAILS_", s, marque);
}
std::string nomFichierBesoinsWord(const State& s, const std::string& marque) {
  return nomFichierInterne("INTERNE_BESOINS_", s, marque);
}

}  // namespace qv
