/*
 * Builds an xlsx workbook from the quote's state, in up to three sheets: the quote itself (lots,
 * retained lines, totals), the price sub-details of the lines that have one, and the site's needs
 * with their cross tables by lot. Each sheet builder first measures every figure it will write to
 * size its columns, then creates the sheet with those widths, then appends rows top to bottom;
 * merges use the row number that the append returns. The two optional sheets return nothing when
 * they have nothing to show. The workbook function gathers the three sheets, counts the cells cut
 * to Excel's length limit, and serialises them; small helpers give the file name and the message
 * about cut cells.
 */
#include "exports/classeur_devis.h"

#include <algorithm>
#include <optional>

#include "company/produit.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/totaux.h"
#include "needs/besoins.h"
#include "saving/enregistrement.h"

namespace qv {

namespace {

// "Number" of the titles: the quote number, or "brouillon".
std::string numeroTitre(const State& s) {
  // A number made only of spaces counts as absent, so the title falls back to "brouillon".
  const std::string n = trimJs(champTexte(s.devisNumero));
  return n.empty() ? "brouillon" : texteIsoleSiBesoin(n);
}

// A range on a single row, for example columns 1 to 4 of row 7 give _xlsxCol(1) + "7:" +
// _xlsxCol(4) + "7"; the callers pass 1-based columns.
std::string plage(std::uint64_t colDebut, std::uint64_t colFin, std::uint64_t ligne) {
  const std::string l = std::to_string(ligne);
  return _xlsxCol(colDebut) + l + ":" + _xlsxCol(colFin) + l;
}

// A row holding one text over columns 1..n, merged, on one line: the line
// breaks of a designation become spaces, the band does not wrap.
void bandeau(FeuilleXlsx& f, std::string texte, int style, std::uint64_t n) {
  // `texte` is taken by value, so the caller's string keeps its line breaks.
  for (char& c : texte) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  f.ligneFusionnee({cTexte(texte, style)}, n);
}

// ---- Sheet "Devis" ----------------------------------------------------------------

// Widens a figure column so that the number shows in its format, never as
// "###".
void elargirColonnesChiffres(std::vector<double>& largeurs, std::size_t colonne, double v, int style) {
  // An index past the widths is ignored. A width only grows from its default, so the widest figure
  // of the column decides it.
  if (colonne < largeurs.size()) largeurs[colonne] = std::max(largeurs[colonne], _xlsxLargeurNombre(v, style));
}

// A total row: its label over columns A to E, wrapped where a tax rate's
// legal mention is longer than they are wide, then the amount.
void ligneTotal(FeuilleXlsx& f, const std::string& libelle, double montant) {
  // The four empty cells carry the label style so that the merged area is styled throughout. 5 is
  // the span of the merge; the amount stays alone in the sixth column.
  f.ligneFusionnee({cTexte(libelle, XLSX_S_TOTAL_LABEL_REPLIE), cVide(XLSX_S_TOTAL_LABEL), cVide(XLSX_S_TOTAL_LABEL),
                    cVide(XLSX_S_TOTAL_LABEL), cVide(XLSX_S_TOTAL_LABEL), cNombre(montant, XLSX_S_TOTAL_MONTANT)},
                   5);
}

}  // namespace


// The totals are computed once and serve both to size column F and to write the total rows.
FeuilleXlsx construireFeuilleDevisXlsx(const State& s, const PaysDevis& pays) {
  const Totaux t = computeTotals(s, pays);
  // One default width per column of the header row written below: N°, designation, unit, quantity,
  // unit price, total.
  std::vector<double> largeurs = {5, 46, 9, 9, 13, 14};
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    for (const json::Value* l : lignesRetenues(sec)) {
      elargirColonnesChiffres(largeurs, 3, num((*l)["quantite"]), XLSX_S_QTE);
      elargirColonnesChiffres(largeurs, 4, num((*l)["pu"]), XLSX_S_MONTANT);
      elargirColonnesChiffres(largeurs, 5, totalLigneRetenu(*l), XLSX_S_MONTANT);
    }
  }
  // The discount is measured as the negative amount that its row writes, since the minus sign
  // takes width too.
  for (double v : {t.totalHTBrut, -t.remiseMontant, t.totalHT, t.totalTTC}) elargirColonnesChiffres(largeurs, 5, v, XLSX_S_TOTAL_MONTANT);
  FeuilleXlsx f = _xlsxFeuille("Devis", {largeurs, false});
  bandeau(f, std::string(PRODUIT.DOC) + " N° " + numeroTitre(s), XLSX_S_TITRE, 6);
  const std::string client = champTexte(s.clientNom);
  // The band appears only when the name is not blank, but it shows the name untrimmed.
  if (!trimJs(client).empty()) bandeau(f, "Client : " + texteIsoleSiBesoin(client), XLSX_S_DEFAUT, 6);
  const std::string chantier = champTexte(s.adresseChantier);
  if (!trimJs(chantier).empty()) bandeau(f, "Chantier : " + texteIsoleSiBesoin(chantier), XLSX_S_DEFAUT, 6);
  f.ligne({});
  f.ligne({cTexte("N°", XLSX_S_ENTETE), cTexte("Désignation", XLSX_S_ENTETE), cTexte("Unité", XLSX_S_ENTETE),
           cTexte("Qté", XLSX_S_ENTETE), cTexte("P.U. HT", XLSX_S_ENTETE), cTexte("Total HT", XLSX_S_ENTETE)});

  const bool avecBlocs = multiBlocsActifs(s);
  const auto numeros = numerosLignesDevis(s);
  // Empty at the start, so the first lot drawn always opens a building band, whatever its
  // building.
  std::optional<std::string> dernierBloc;
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    const std::vector<const json::Value*> lignes = lignesRetenues(sec);
    // A lot with no retained line writes nothing and leaves `dernierBloc` as it was, so a building
    // split only by such lots keeps a single band.
    if (lignes.empty()) continue;
    if (avecBlocs) {
      const std::string bloc = champTexte(sec["blocId"]);
      if (!dernierBloc || *dernierBloc != bloc) {
        const json::Value* b = trouverBloc(s, bloc);
        // A building identifier that is not found still gives a band, with empty text.
        bandeau(f, b ? champTexte((*b)["nom"]) : std::string(), XLSX_S_BLOC, 6);
        dernierBloc = bloc;
      }
    }
    bandeau(f, lotLabel(s, sec) + " — TVA " + pctFr(tauxTvaEffectif(sec, s.tvaRate)) + " %", XLSX_S_BANDEAU, 6);
    for (const json::Value* l : lignes) {
      const auto n = numeros.find(champTexte((*l)["id"]));
      // A line missing from the numbering gets an empty text cell.
      const std::string numero = n == numeros.end() ? std::string() : n->second;
      // Continuous numbers are numbers; per-lot numbers (2.1) and tender
      // references stay texts.
      const CelluleXlsx cNum = s.numerotationDCE || numero.empty() ? cTexte(numero) : cNombre(num(numero));
      f.ligne({cNum, cTexte(champTexte((*l)["designation"]), XLSX_S_TEXTE), cTexte(champTexte((*l)["unite"]), XLSX_S_TEXTE),
               cNombre(num((*l)["quantite"]), XLSX_S_QTE), cNombre(num((*l)["pu"]), XLSX_S_MONTANT),
               // The amount exactly as the totals count it (rounded line total).
               cNombre(totalLigneRetenu(*l), XLSX_S_MONTANT)});
    }
  }
  f.ligne({});

  // The discount row appears only when the percentage is not zero. Then comes one tax row per rate
  // group, its legal mention after a dash when it has one.
  ligneTotal(f, "Total HT", t.totalHTBrut);
  if (t.remisePct != 0) ligneTotal(f, "Remise commerciale (" + pctFr(t.remisePct) + " %)", -t.remiseMontant);
  ligneTotal(f, "Total HT après remise", t.totalHT);
  for (const GroupeTaux& g : t.parTaux) {
    ligneTotal(f, "TVA (" + pctFr(g.taux) + " %)" + (g.mention.empty() ? "" : " — " + g.mention), g.tvaMontant);
  }
  ligneTotal(f, "Total TTC", t.totalTTC);
  return f;
}

// ---- Sheet "Sous-détails de prix" ----------------------------------------------------

namespace {

// Three categories of five cells each.
constexpr std::uint64_t COLONNES_SD = 15;

// Five cells of one component: designation, unit, quantity, price, amount.
void cellulesComposant(std::vector<CelluleXlsx>& row, const json::Value* c) {
  // A category with fewer components than the longest one gets five empty cells, so the categories
  // after it stay in their columns.
  if (!c) {
    for (int k = 0; k < 5; ++k) row.push_back(cVide());
    return;
  }
  const std::string code = champTexte((*c)["code"]);
  const double q = num((*c)["quantite"]);
  const double pu = num((*c)["pu"]);
  row.push_back(cTexte((code.empty() ? "" : "[" + texteIsoleSiBesoin(code) + "] ") + champTexte((*c)["designation"]), XLSX_S_TEXTE));
  row.push_back(cTexte(champTexte((*c)["unite"]), XLSX_S_TEXTE));
  row.push_back(cNombre(q, XLSX_S_QTE));
  row.push_back(cNombre(pu, XLSX_S_MONTANT));
  // Each component's amount is rounded on its own, while sommeBrute adds the unrounded products.
  row.push_back(cNombre(roundMoney(q * pu), XLSX_S_MONTANT));
}

// Raw total of a component list: the sum of quantity × price without rounding; an empty list gives
// 0.
double sommeBrute(const json::Value& liste) {
  double total = 0;
  for (const json::Value& c : liste.items()) total += num(c["quantite"]) * num(c["pu"]);
  return total;
}

struct Groupe {
  std::string libelle;
  double valeur;
  int style;
};

// Each group fills five cells: a label, three empty label-styled cells, then the value. The three
// groups fill the 15 columns, and each label is merged over its four columns (1–4, 6–9, 11–14),
// leaving the value alone in the fifth.
void ligneResume(FeuilleXlsx& f, const Groupe (&g)[3]) {
  std::vector<CelluleXlsx> row;
  for (const Groupe& x : g) {
    row.push_back(cTexte(x.libelle, XLSX_S_TOTAL_LABEL));
    for (int k = 0; k < 3; ++k) row.push_back(cVide(XLSX_S_TOTAL_LABEL));
    row.push_back(cNombre(x.valeur, x.style));
  }
  const std::uint64_t r = f.ligne(row);
  for (std::uint64_t debut : {1, 6, 11}) f.fusion(plage(debut, debut + 3, r));
}

}  // namespace

// Pairs each retained line that has a sub-detail with its lot, in the quote's order. When there
// are none, the sheet is left out of the workbook.
std::optional<FeuilleXlsx> construireFeuilleSousDetailsXlsx(const State& s) {
  std::vector<std::pair<const json::Value*, const json::Value*>> lignes;  // lot, line
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    for (const json::Value* l : lignesRetenues(sec)) {
      if (aSousDetail(*l)) lignes.emplace_back(&sec, l);
    }
  }
  if (lignes.empty()) return std::nullopt;
  std::vector<double> largeurs;
  for (int k = 0; k < 3; ++k) largeurs.insert(largeurs.end(), {26, 6, 7, 9, 10});
  // The figure columns widened to their figures (and the totals under them).
  const char* categories[3] = {"fourniture", "materiel", "mainOeuvre"};
  for (const auto& [sec, l] : lignes) {
    const json::Value& sd = (*l)["sousDetail"];
    const PrixSousDetail r = computeSousDetail(sd);
    const double nets[3] = {r.totFournNet, r.totMatNet, r.totMoNet};
    // The last summary row puts the general total under supplies and the selling price under
    // labour; the middle column holds the coefficient, a ratio, so only 0 is measured there.
    const double generaux[3] = {r.totalGeneral, 0, r.totalHT};
    for (std::size_t k = 0; k < 3; ++k) {
      // `base` is the 0-based first column of category k (0, 5 or 10): quantity at +2, price at
      // +3, amount at +4. The merges below count the same columns from 1 (1, 6, 11).
      const std::size_t base = 5 * k;
      for (const json::Value& c : sd[categories[k]].items()) {
        const double q = num(c["quantite"]), pu = num(c["pu"]);
        elargirColonnesChiffres(largeurs, base + 2, q, XLSX_S_QTE);
        elargirColonnesChiffres(largeurs, base + 3, pu, XLSX_S_MONTANT);
        elargirColonnesChiffres(largeurs, base + 4, roundMoney(q * pu), XLSX_S_MONTANT);
      }
      // The amount column must also hold the summary rows under it: the raw sum, the net total and
      // the fourth row's figure.
      for (double v : {sommeBrute(sd[categories[k]]), nets[k], generaux[k]}) elargirColonnesChiffres(largeurs, base + 4, v, XLSX_S_TOTAL_MONTANT);
    }
  }
  FeuilleXlsx f = _xlsxFeuille("Sous-détails de prix", {largeurs, true});
  bandeau(f, "SOUS-DÉTAILS DE PRIX — " + std::string(PRODUIT.docNo) + " " + numeroTitre(s), XLSX_S_TITRE, COLONNES_SD);
  f.ligne({});
  const auto numeros = numerosLignesDevis(s);
  for (const auto& [sec, l] : lignes) {
    const json::Value& sd = (*l)["sousDetail"];
    const PrixSousDetail r = computeSousDetail(sd);
    const auto n = numeros.find(champTexte((*l)["id"]));
    // The "N° … — " prefix appears only when the line has a non-empty number.
    std::string titre = n == numeros.end() || n->second.empty() ? std::string() : "N° " + texteIsoleSiBesoin(n->second) + " — ";
    titre += lotLabelAvecBloc(s, *sec) + " — " + texteIsoleSiBesoin(champTexte((*l)["designation"])) + " (" +
             texteIsoleSiBesoin(champTexte((*l)["unite"])) + ")";
    bandeau(f, titre, XLSX_S_BANDEAU, COLONNES_SD);

    // All 15 cells carry the band style. The category names sit at 0, 5 and 10, each merged over
    // its five columns.
    std::vector<CelluleXlsx> cat(COLONNES_SD, cVide(XLSX_S_BANDEAU));
    cat[0] = cTexte("FOURNITURE", XLSX_S_BANDEAU);
    cat[5] = cTexte("MATÉRIEL", XLSX_S_BANDEAU);
    cat[10] = cTexte("MAIN D'ŒUVRE", XLSX_S_BANDEAU);
    const std::uint64_t rc = f.ligne(cat);
    for (std::uint64_t debut : {1, 6, 11}) f.fusion(plage(debut, debut + 4, rc));

    std::vector<CelluleXlsx> entetes;
    for (int k = 0; k < 3; ++k) {
      for (const char* t : {"Désignation", "U", "Q", "P.U.", "P.Total"}) entetes.push_back(cTexte(t, XLSX_S_ENTETE));
    }
    f.ligne(entetes);

    const json::Value* listes[3] = {&sd["fourniture"], &sd["materiel"], &sd["mainOeuvre"]};
    // Starting at 1, a sub-detail whose three lists are empty still gets one row of empty cells.
    // With lists of 2, 0 and 3 components, nb is 3 and the materials cells are empty on every row.
    std::size_t nb = 1;
    for (const json::Value* li : listes) nb = std::max(nb, li->items().size());
    for (std::size_t i = 0; i < nb; ++i) {
      std::vector<CelluleXlsx> row;
      row.reserve(COLONNES_SD);
      for (const json::Value* li : listes) {
        const auto& items = li->items();
        cellulesComposant(row, i < items.size() ? &items[i] : nullptr);
      }
      f.ligne(row);
    }
    const double coef = num(sd["coef"]);
    ligneResume(f, {{"TOTAL FOURNITURE", sommeBrute(sd["fourniture"]), XLSX_S_TOTAL_MONTANT},
                    {"TOTAL MATÉRIEL", sommeBrute(sd["materiel"]), XLSX_S_TOTAL_MONTANT},
                    {"TOTAL MAIN D'ŒUVRE", sommeBrute(sd["mainOeuvre"]), XLSX_S_TOTAL_MONTANT}});
    // These are ratios, so they use the ratio style rather than an amount style.
    ligneResume(f, {{"PERTE (%)", num(sd["perte"]), XLSX_S_TOTAL_RATIO},
                    {"RENDEMENT", num(sd["rendementMateriel"]), XLSX_S_TOTAL_RATIO},
                    {"RENDEMENT", num(sd["rendementMo"]), XLSX_S_TOTAL_RATIO}});
    ligneResume(f, {{"TOTAL FOURNITURE (net)", r.totFournNet, XLSX_S_TOTAL_MONTANT},
                    {"TOTAL MATÉRIEL (net)", r.totMatNet, XLSX_S_TOTAL_MONTANT},
                    {"TOTAL M.O. (net)", r.totMoNet, XLSX_S_TOTAL_MONTANT}});
    // A coefficient that reads 0 counts 1, as in the price computation.
    ligneResume(f, {{"TOTAL GÉNÉRAL", r.totalGeneral, XLSX_S_TOTAL_MONTANT},
                    {"COEFFICIENT", coef == 0 ? 1 : coef, XLSX_S_TOTAL_RATIO},
                    {"PRIX DE VENTE HT / " + texteIsoleSiBesoin(champTexte((*l)["unite"])), r.totalHT, XLSX_S_TOTAL_MONTANT}});
    f.ligne({});
  }
  return f;
}

// ---- Sheet "Besoins du chantier" --------------------------------------------------------

namespace {

void ligneRecap(FeuilleXlsx& f, const std::string& libelle, int styleLibelle, double valeur, int styleValeur) {
  f.ligne({cTexte(libelle, styleLibelle), cNombre(valeur, styleValeur)});
}

// Writes nothing and returns 0 when the cross table has no line; otherwise returns its lot count.
std::size_t croisement(FeuilleXlsx& f, const CroisementBesoins& x, const std::string& titre) {
  if (x.lignes.empty()) return 0;
  // Each cross table starts a page: its title never ends one.
  f.sautDePage();
  const std::size_t n = x.lotsTitres.size();
  // The band spans designation, unit, one column per lot, then total, unit price and amount.
  bandeau(f, titre + " — QUANTITÉS PAR LOT ET TOTAL CHANTIER", XLSX_S_BANDEAU, 2 + n + 3);
  std::vector<CelluleXlsx> entetes = {cTexte("Désignation", XLSX_S_ENTETE), cTexte("Unité", XLSX_S_ENTETE)};
  for (const std::string& t : x.lotsTitres) entetes.push_back(cTexte(t, XLSX_S_ENTETE));
  for (const char* t : {"Total", "P.U.", "Montant"}) entetes.push_back(cTexte(t, XLSX_S_ENTETE));
  f.ligne(entetes);
  for (const LigneCroisement& l : x.lignes) {
    std::vector<CelluleXlsx> row = {cTexte((l.code.empty() ? "" : "[" + texteIsoleSiBesoin(l.code) + "] ") + l.designation, XLSX_S_TEXTE),
                                    cTexte(l.unite, XLSX_S_TEXTE)};
    for (std::size_t i = 0; i < n; ++i) {
      // A line with fewer per-lot quantities than lot titles counts 0 for the rest, and a zero
      // quantity is shown as an empty cell.
      const double q = i < l.parLot.size() ? l.parLot[i] : 0;
      row.push_back(q == 0 ? cVide(XLSX_S_QTE) : cNombre(q, XLSX_S_QTE));
    }
    row.push_back(cNombre(l.total, XLSX_S_QTE));
    row.push_back(cNombre(l.pu, XLSX_S_MONTANT));
    row.push_back(cNombre(l.montantTotal, XLSX_S_MONTANT));
    f.ligne(row);
  }
  f.ligne({});
  return n;
}

}  // namespace

// Returns nothing, and so leaves the sheet out, when the quote yields no lot of needs.
std::optional<FeuilleXlsx> construireFeuilleBesoinsXlsx(const State& s) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) return std::nullopt;
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  // Columns: designation, unit, one per lot, total, unit price, amount;
  // the figure columns widened to their figures. They are known before the
  // first row so that rows with wrapped texts get their height.
  const CroisementBesoins materiaux = croisementBesoinsParLot(s, lots, Categorie::fourniture);
  const CroisementBesoins materiel = croisementBesoinsParLot(s, lots, Categorie::materiel);
  // The lot columns are as many as the larger of the two tables, counting only a table that has
  // lines. Materials over 4 lots with an empty equipment table give n = 4.
  const std::size_t n = std::max(materiaux.lignes.empty() ? 0 : materiaux.lotsTitres.size(),
                                 materiel.lignes.empty() ? 0 : materiel.lotsTitres.size());
  std::vector<double> largeurs = {30, 13};
  // One width of 11 per lot column, between designation/unit and total/price/amount.
  largeurs.insert(largeurs.end(), n, 11);
  largeurs.insert(largeurs.end(), {10, 10, 13});
  for (const CroisementBesoins* x : {&materiaux, &materiel}) {
    for (const LigneCroisement& l : x->lignes) {
      // `i < n` keeps a line's quantities inside the lot columns that the widths were built for.
      for (std::size_t i = 0; i < l.parLot.size() && i < n; ++i) elargirColonnesChiffres(largeurs, 2 + i, l.parLot[i], XLSX_S_QTE);
      elargirColonnesChiffres(largeurs, 2 + n, l.total, XLSX_S_QTE);
      elargirColonnesChiffres(largeurs, 3 + n, l.pu, XLSX_S_MONTANT);
      elargirColonnesChiffres(largeurs, 4 + n, l.montantTotal, XLSX_S_MONTANT);
    }
  }
  // B holds the summary's amounts.
  for (double v : {t.totalFourniture, t.totalMateriel, t.totalMainOeuvre, t.deboursSec, a.margeGlobale}) {
    elargirColonnesChiffres(largeurs, 1, v, XLSX_S_TOTAL_MONTANT);
  }
  FeuilleXlsx f = _xlsxFeuille("Besoins du chantier", {largeurs, true});
  // The title spans 8 columns whatever the number of lots.
  bandeau(f, "BESOINS DU CHANTIER — " + std::string(PRODUIT.docNo) + " " + numeroTitre(s), XLSX_S_TITRE, 8);
  f.ligne({});
  // The summary uses only columns A and B: a label and its value per row.
  bandeau(f, "RÉCAPITULATIF GÉNÉRAL — TOUS LOTS", XLSX_S_BANDEAU, 2);
  ligneRecap(f, "Total fournitures", XLSX_S_DEFAUT, t.totalFourniture, XLSX_S_MONTANT);
  ligneRecap(f, "Total matériel", XLSX_S_DEFAUT, t.totalMateriel, XLSX_S_MONTANT);
  ligneRecap(f, "Total main d'œuvre", XLSX_S_DEFAUT, t.totalMainOeuvre, XLSX_S_MONTANT);
  ligneRecap(f, "Débours sec", XLSX_S_TOTAL_LABEL, t.deboursSec, XLSX_S_TOTAL_MONTANT);
  ligneRecap(f, "Marge prévisionnelle", XLSX_S_TOTAL_LABEL, a.margeGlobale, XLSX_S_TOTAL_MONTANT);
  // A rate, not an amount: the plain number style.
  ligneRecap(f, "Taux de marge (%)", XLSX_S_DEFAUT, roundMoney(a.margePctGlobale), XLSX_S_QTE);
  f.ligne({});
  // Materials first, then equipment; each table that has lines begins on a new page.
  croisement(f, materiaux, "MATÉRIAUX");
  croisement(f, materiel, "MATÉRIEL");
  return f;
}

// ---- Workbook ------------------------------------------------------------------------------

std::vector<std::uint8_t> construireClasseurXlsx(const State& s, const PaysDevis& pays, std::size_t* cellulesCoupees) {
  // The quote sheet is always present; the other two may be empty optionals.
  const std::vector<std::optional<FeuilleXlsx>> feuilles = {
      construireFeuilleDevisXlsx(s, pays), construireFeuilleSousDetailsXlsx(s), construireFeuilleBesoinsXlsx(s)};
  // The count is optional: a null pointer skips it, and a missing sheet adds 0.
  if (cellulesCoupees) {
    *cellulesCoupees = 0;
    for (const auto& f : feuilles) *cellulesCoupees += f ? f->cellulesCoupees() : 0;
  }
  return _xlsxBytes(feuilles);
}

std::vector<std::uint8_t> construireClasseurXlsx(std::size_t* cellulesCoupees) {
  // Builds the workbook from the current state and the active country.
  return construireClasseurXlsx(etat(), paysActif(), cellulesCoupees);
}

// Empty for 0. For 1 it reads "— 1 cellule coupée … terminée par « … »"; for 3, "cellules coupées"
// and "terminées".
std::string messageCellulesCoupees(std::size_t n) {
  if (n == 0) return "";
  return " — " + std::to_string(n) + (n > 1 ? " cellules coupées" : " cellule coupée") +
         " à 32 767 caractères (limite d'Excel), terminée" + (n > 1 ? "s" : "") + " par « … »";
}

std::string nomFichierClasseurXlsx(const State& s) {
  // The company mark and the quote number are joined with no separator added here.
  return "QUILVOR_" + enregistrement::marqueEntreprise(champTexte(s.societe["nom"])) +
         enregistrement::numeroPourFichier(s.devisNumero) + ".xlsx";
}

// The file name for the current state.
std::string nomFichierClasseurXlsx() { return nomFichierClasseurXlsx(etat()); }

}  // namespace qv
