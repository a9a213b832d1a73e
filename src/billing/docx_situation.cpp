/*
 * Writes the situation as Word body blocks: the logo or the company's name, the title, the quote
 * subtitle, a two-cell parties table and the detail table. The detail table's column widths come
 * from the same figure measurement the printed page uses. Its rows follow `etapesLotsSituation`
 * and `lignesTotauxSituation` with the Word support, so order, labels and amounts match the print
 * apart from the deduction's separator and the title on the net row. `construireDocxSituation`
 * packs the body with the logo, the margins and the client footer in landscape; its one-argument
 * form takes the current state.
 */
#include "billing/docx_situation.h"

#include <cmath>
#include <optional>

#include "billing/document_situation.h"
#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "company/produit.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "office/image.h"
#include "print/docx_commun.h"
#include "print/mise_en_page.h"

namespace qv {

using json::Value;

namespace {

// Base widths of the nine columns, scaled to the usable landscape width.
const std::vector<int> kLargeursBase = {480, 4800, 600, 1100, 1500, 1400, 1400, 1400, 2457};
// Colour of a negative quantity of the month in the detail table.
constexpr const char* kRougeNegatif = "B3261E";

// Same format as the print's, so the text measured for column widths is the text written.
std::string montant(double v) { return money(v) + " " + DEV(); }

// Holds the detail table's nine widths in twips; every cell's width is computed from them.
struct Tableau {
  std::vector<int> largeurs;
  int somme(std::size_t de, std::size_t n) const {
    int t = 0;
    // Sums the widths of n columns starting at de, stopping at the last column: with widths 480
    // and 4800 first, somme(0, 2) is 5280.
    for (std::size_t i = de; i < de + n && i < largeurs.size(); ++i) t += largeurs[i];
    return t;
  }
  // A cell of one paragraph holding one run.
  std::string cellule(std::size_t col, std::size_t span, std::string_view texte, const OptionsRun& run,
                      const std::string& align, const std::string& fond = "") const {
    OptionsCellule oc = OptionsCellule().largeur(somme(col, span)).fond(fond);
    // A cell spanning several columns takes their summed width and is merged over that span.
    if (span > 1) oc.fusion(static_cast<int>(span));
    return _docxCellule(_docxPara(_docxRun(texte, run), OptionsPara().apres(0).align(align)), oc);
  }
  // A total row: the label over 8 columns and the amount.
  std::string total(std::string_view libelle, std::string_view valeur, const std::string& couleur = "",
                    const std::string& fond = std::string(DOCX_GRIS)) const {
    // Bold at 9 pt, right aligned, grey unless told otherwise: the label over columns 0 to 7, the
    // amount in column 8.
    const OptionsRun r = OptionsRun().gras().couleur(couleur).taille(9);
    return _docxLigne(cellule(0, 8, libelle, r, "right", fond) + cellule(8, 1, valeur, r, "right", fond));
  }
  std::string bande(std::string_view texte, const OptionsRun& r, const std::string& fond) const {
    // A single left-aligned cell merged over all nine columns.
    return _docxLigne(cellule(0, 9, texte, r, "left", fond));
  }
};

// A centred cell: the title in bold capitals, the name or "—" when empty, then each line that is
// not blank once trimmed.
std::string partie(const ReglagesDocx& rg, const std::string& titre, const std::string& nom,
                   const std::vector<std::string>& lignes, int largeur) {
  const OptionsPara centre = OptionsPara().align("center").apres(30);
  std::string c = _docxPara(_docxRun(titre, OptionsRun().gras().majuscules().couleur(rg.DOCX_NAVY).taille(8)), centre);
  c += _docxPara(_docxRun(nom.empty() ? "—" : nom, OptionsRun().gras().taille(11)), centre);
  for (const std::string& l : lignes) {
    if (trimJs(l).empty()) continue;
    c += _docxPara(_docxRun(l, OptionsRun().couleur("555555").taille(8)), OptionsPara().align("center").apres(20));
  }
  return _docxCellule(c, OptionsCellule().largeur(largeur).fond("F7F9FC").vAlign("top"));
}

// The nine columns at the usable width, the figure columns widened to hold
// the situation's figures (as the printed situation's), the designation
// giving up the difference.
std::vector<int> largeursDetail(const SituationCalculee& c, int W) {
  // The base widths are scaled to W, then columns 3 to 8 become the figure columns' minimum
  // widths. Columns 0 to 2 need nothing, and column 1, the designation, gives up whatever the
  // figure columns gain.
  const std::vector<int> base = _docxAdapterColonnes(kLargeursBase, W);
  ColonnesChiffresSituation k{colonneDocx(base[3]), colonneDocx(base[4]), colonneDocx(base[5]),
                              colonneDocx(base[6]), colonneDocx(base[7]), colonneDocx(base[8])};
  // 9 pt at 20 twips per point is 180. All three sizes are the same here, because the Word table
  // writes lines, totals and the net to pay at 9 pt alike.
  constexpr double TAILLE_TWIPS = 9 * 20;
  tenirChiffresSituation(c, {TAILLE_TWIPS, TAILLE_TWIPS, TAILLE_TWIPS}, k);
  std::vector<ColonneChiffres> besoins(base.size(), colonneDocx(0));
  besoins[3] = k.qDevis;
  besoins[4] = k.qPrec;
  besoins[5] = k.qMois;
  besoins[6] = k.pu;
  besoins[7] = k.avancement;
  besoins[8] = k.montant;
  return elargirColonnesDocx(base, besoins, 1);
}

}  // namespace

std::vector<std::string> corpsDocxSituation(const State& s, const PaysDevis& pays, const PiedSociete& pied,
                                            const Value& situation) {
  // The same computation as the printed situation, so both documents show the same amounts.
  const SituationCalculee c = calculerSituation(s, pays, situation);
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const int W = rg.DOCX_LARGEUR_UTILE_PAYSAGE;
  std::vector<std::string> corps;

  // Logo, or the company's name.
  const std::optional<ImageDocx> logo = _docxImage(logoSociete(s.societe));
  if (logo) {
    corps.push_back(_docxParaImage(*logo, tailleLogoDoc(s.miseEnPage) / 10));
  } else {
    std::string nom = champTexte(s.societe["nom"]);
    // Without a logo, the heading falls back to the legal name when the trade name is empty.
    if (nom.empty()) nom = champTexte(s.societe["raisonSociale"]);
    corps.push_back(_docxPara(_docxRun(nom, OptionsRun().gras().couleur(rg.DOCX_NAVY).taille(20))));
  }
  // An empty paragraph whose bottom border draws the rule under the heading.
  corps.push_back(_docxPara("", OptionsPara().bordureBas("333333", 8).apres(0)));
  corps.push_back(_docxPara(_docxRun(situations::titreCompletSituation(situation),
                                     OptionsRun().gras().couleur(rg.DOCX_NAVY).taille(16)),
                            OptionsPara().avant(160).apres(40).align("center")));
  const std::string numero = trimJs(champTexte(s.devisNumero));
  corps.push_back(_docxPara(_docxRun("Devis n° " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)) + " — au " +
                                         dateFr(champTexte(situation["date"])),
                                     OptionsRun().couleur("666666").taille(9)),
                            OptionsPara().apres(160).align("center")));

  // Parties.
  const int demi = static_cast<int>(std::lround(W / 2.0));
  // The parties table uses only "nom", with no fallback; partie shows "—" when it is empty.
  std::string nomSociete = champTexte(s.societe["nom"]);
  const std::string parties =
      _docxLigne(partie(rg, std::string(PRODUIT.libEmetteur), nomSociete, {pied.l1, pied.l2}, demi) +
                 partie(rg, std::string(PRODUIT.libClientCourt), trimJs(champTexte(s.clientNom)),
                        {champTexte(s.clientAdresse), champTexte(s.adresseChantier)}, demi));
  // Two equal halves of the usable width, rounded: W = 15000 gives 7500 each.
  corps.push_back(_docxTable(parties, {demi, demi}, OptionsTable().couleurBordure("B9C6D8")));

  corps.push_back(_docxPara(_docxRun("DÉTAIL DE L'AVANCEMENT", OptionsRun().gras().couleur(rg.DOCX_NAVY).taille(11)),
                            OptionsPara().bordureBas(rg.DOCX_NAVY, 4).avant(220).apres(60)));

  // Detail table.
  Tableau t{largeursDetail(c, W)};
  std::string lignes;
  {
    const char* tetes[] = {"N°", "Désignation", "U", "Qté devis", "Qté sit. préc.", "Qté du mois", "P.U. HT",
                           "Avancement", "Montant HT cumulé"};
    std::string cells;
    for (std::size_t i = 0; i < 9; ++i) {
      cells += t.cellule(i, 1, tetes[i], OptionsRun().gras().couleur("FFFFFF").taille(9), i == 1 ? "left" : "center",
                         rg.DOCX_NAVY);
    }
    // The first row holds the nine headings, white on navy, marked as the table's header row.
    lignes += _docxLigne(cells, OptionsLigne().entete());
  }
  using Etape = EtapeLotsSituation::Genre;
  // Line numbers run on across lots, as in the print.
  int n = 0;
  const OptionsRun normal = OptionsRun().taille(9);
  for (const EtapeLotsSituation& e : etapesLotsSituation(s, c)) {
    if (e.genre == Etape::OuvertureBloc) {
      // A building whose record is gone gets no banner, but its closing subtotal still appears,
      // labelled "Sous-total " alone.
      if (e.bloc) {
        lignes += t.bande(champTexte((*e.bloc)["nom"]), OptionsRun().gras().couleur("FFFFFF").taille(10),
                          std::string(DOCX_ROUGE));
      }
      continue;
    }
    if (e.genre == Etape::FermetureBloc) {
      lignes += t.total("Sous-total " + (e.bloc ? texteIsoleSiBesoin(champTexte((*e.bloc)["nom"])) : std::string()),
                        montant(e.sousTotalBloc), std::string(DOCX_ROUGE));
      continue;
    }
    const LotSituation& lot = *e.lot;
    lignes += t.bande(lotLabelAvecTva(s, *lot.sec), OptionsRun().gras().couleur(rg.DOCX_NAVY).taille(9), rg.DOCX_LOT);
    for (const LigneSituation& ls : lot.lignes) {
      const Value& l = *ls.ligne;
      OptionsRun mois = normal;
      // A negative quantity of the month is written in red.
      if (ls.qteMois < 0) mois.couleur(kRougeNegatif);
      lignes += _docxLigne(t.cellule(0, 1, std::to_string(++n), normal, "center") +
                           t.cellule(1, 1, champTexte(l["designation"]), normal, "left") +
                           t.cellule(2, 1, champTexte(l["unite"]), normal, "center") +
                           t.cellule(3, 1, qty(ls.qteDevis), normal, "center") +
                           t.cellule(4, 1, qty(ls.qtePrecedente), normal, "center") +
                           t.cellule(5, 1, qty(ls.qteMois), mois, "center") +
                           t.cellule(6, 1, montant(ls.pu), normal, "right") +
                           t.cellule(7, 1, money(ls.pctAffiche) + " %", normal, "right") +
                           t.cellule(8, 1, montant(ls.montantCumule), normal, "right"));
    }
    // Lot subtotals keep the default grey fill; building subtotals are red.
    lignes += t.total("Sous-total " + lotLabel(s, *lot.sec), montant(lot.sousTotal));
  }

  // Totals.
  using Genre = LigneTotalSituation::Genre;
  for (const LigneTotalSituation& r : lignesTotauxSituation(c, situation, SupportSituation::Word)) {
    const std::string valeur = (r.retranche ? "− " : "") + montant(r.montant);
    // The net to pay is navy text on the lot fill, the other totals bold on grey.
    if (r.genre == Genre::Net) {
      lignes += t.total(r.libelle, valeur, rg.DOCX_NAVY, rg.DOCX_LOT);
      continue;
    }
    lignes += t.total(r.libelle, valeur);
    if (r.genre == Genre::Tva && !r.mention.empty()) {
      // The VAT mention gets its own unfilled row in small italics, under the rate it belongs to.
      lignes += t.bande(r.mention, OptionsRun().italique().couleur("666666").taille(7), "");
    }
  }
  // The table takes the widened widths the cells were sized from, so the column grid and the
  // merged cells agree.
  corps.push_back(_docxTable(lignes, t.largeurs));
  return corps;
}

std::vector<std::uint8_t> construireDocxSituation(const State& s, const PaysDevis& pays, const PiedSociete& pied,
                                                  const Value& situation) {
  const std::vector<std::string> corps = corpsDocxSituation(s, pays, pied, situation);
  // The logo is read again here for the package, which embeds it alongside the body that refers to
  // it.
  return _docxAssemblerPaquetInterne(corps, _docxImage(logoSociete(s.societe)), reglagesDocx(s.miseEnPage).marges,
                                     _docxPiedClientXml(pied, piedReglages(s.miseEnPage)), OptionsPaquet().paysage());
}

std::vector<std::uint8_t> construireDocxSituation(const Value& situation) {
  // Uses the open quote's state, the active country and the company footer text.
  return construireDocxSituation(etat(), paysActif(), piedSocieteTexte(), situation);
}

}  // namespace qv
