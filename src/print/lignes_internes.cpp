/*
 * Turns a breakdown's JSON and a lot's computed needs into rows of display strings shared by the
 * print and Word formats. For a breakdown, each category's components fill one column. The raw
 * totals are added here from quantity × unit price, and computeSousDetail supplies the net totals,
 * general total and sale price. A lot's needs table holds pointers into the LotBesoins it was
 * built from, along with per-category amounts and summed labour quantities.
 */
#include "print/lignes_internes.h"

#include <algorithm>

#include "model/nombres.h"
#include "model/sous_detail.h"

namespace qv {

using json::Value;

std::string montantInterne(double v) { return money(v) + " " + DEV(); }

namespace {

// The column order (supplies, equipment, labour) is also the order of the three values in each
// closing row.
const char* const kCategories[] = {"fourniture", "materiel", "mainOeuvre"};

ComposantTable composant(const Value& c) {
  const double q = num(c["quantite"]), pu = num(c["pu"]);
  // The shown total is quantity × unit price, formatted without any earlier rounding.
  return {champTexte(c["code"]), champTexte(c["designation"]), champTexte(c["unite"]),
          qty(q),                montantInterne(pu),           montantInterne(q * pu)};
}

}  // namespace

TableSousDetail tableSousDetail(const Value& sd, std::string_view unite) {
  TableSousDetail t;
  // The table starts at one row so an empty breakdown still prints a row of empty cells.
  std::size_t n = 1;
  // The row count is the longest category. With 3 supplies, 1 equipment item and no labour, there
  // are 3 rows, and equipment rows 2–3 and every labour cell stay empty.
  for (const char* c : kCategories) n = std::max(n, sd[c].items().size());
  t.lignes.resize(n);
  double bruts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const auto& liste = sd[kCategories[k]].items();
    for (std::size_t i = 0; i < liste.size(); ++i) {
      t.lignes[i][static_cast<std::size_t>(k)] = composant(liste[i]);
      // Raw totals add the unrounded products; the net figures come from computeSousDetail
      // instead.
      bruts[k] += num(liste[i]["quantite"]) * num(liste[i]["pu"]);
    }
  }
  const PrixSousDetail p = computeSousDetail(sd);
  t.resume[0] = {{"TOTAL FOURNITURE", "TOTAL MATÉRIEL", "TOTAL MAIN D'ŒUVRE"},
                 {montantInterne(bruts[0]), montantInterne(bruts[1]), montantInterne(bruts[2])}};
  // This row shows the loss and yield fields as typed, without number formatting; saisi marks
  // that.
  t.resume[1] = {{"PERTE (%)", "RENDEMENT", "RENDEMENT"},
                 {champTexte(sd["perte"]), champTexte(sd["rendementMateriel"]), champTexte(sd["rendementMo"])},
                 true};
  t.resume[2] = {{"TOTAL FOURNITURE (net)", "TOTAL MATÉRIEL (net)", "TOTAL M.O. (net)"},
                 {montantInterne(p.totFournNet), montantInterne(p.totMatNet), montantInterne(p.totMoNet)}};
  // The label ends in "/ " so that the format can append the line's unit.
  t.resume[3] = {{"TOTAL GÉNÉRAL", "COEFFICIENT", "PRIX DE VENTE HT / "},
                 {montantInterne(p.totalGeneral), champTexte(sd["coef"]), montantInterne(p.totalHT)}};
  t.unite = std::string(unite);
  return t;
}

TableLotBesoins tableLotBesoins(const LotBesoins& lot) {
  TableLotBesoins t;
  const std::vector<LigneBesoin>* listes[3] = {&lot.fourniture, &lot.materiel, &lot.mainOeuvre};
  // The same at-least-one-row rule applies to the needs table.
  const std::size_t n = std::max<std::size_t>({1, lot.fourniture.size(), lot.materiel.size(), lot.mainOeuvre.size()});
  t.lignes.assign(n, {nullptr, nullptr, nullptr});
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < listes[k]->size(); ++i) {
      const LigneBesoin& b = (*listes[k])[i];
      // The cells point into the lot's own vectors, so the table must not outlive the lot or
      // outlast a change to it.
      t.lignes[i][k] = &b;
      t.totaux[k] += b.montant;
    }
  }
  // Hours are the sum of the labour quantities whatever their units, apart from the amounts in
  // totaux.
  for (const LigneBesoin& b : lot.mainOeuvre) t.heures += b.quantite;
  return t;
}

std::string avertissementSansSousDetail(int lignesSansSD) {
  return "⚠ " + std::to_string(lignesSansSD) + " ligne(s) de ce lot sans sous-détail ne sont pas comptées ci-dessus.";
}

std::string resumeAnalyse(const AnalysePrix& a) {
  std::string r = "Déboursé " + montantInterne(a.deboursGlobal) + " · Vente " + montantInterne(a.venteGlobale) + " · Marge " +
                  montantInterne(a.margeGlobale) + " (" + money(a.margePctGlobale) + " %)";
  // The discount clause is added only when the quote has a positive discount rate.
  if (a.remisePct > 0) r += " · remise commerciale de " + money(a.remisePct) + " % déjà déduite";
  return r;
}

std::string noteAnalyse(const AnalysePrix& a) {
  std::string note = "Marge = prix de vente − déboursé sec ; elle couvre les frais généraux, l'encadrement et le bénéfice.";
  if (a.remisePct > 0) {
    note += " Le prix de vente retenu ici tient compte de la remise commerciale du devis (" + money(a.remisePct) +
            " %) : la marge affichée est donc la marge réellement encaissée.";
  }
  return note;
}

}  // namespace qv
