/*
 * Builds the quote as .docx content: a list of paragraph and table XML blocks in page order, then
 * packed with the logo, margins and footer. corpsDocxDevis reads the layout settings into `rg` and
 * the totals once. The totals go both to largeursDetail, which sizes the figure columns, and to
 * the tables that print them. The detail, total and recap rows come from the same
 * lignesDetailDevis, lignesTotauxDevis and recapParBlocDevis as the printed HTML quote, so both
 * formats show the same figures. Small helpers wrap _docxRun, _docxPara and _docxCellule with
 * chained option builders.
 */
#include "print/devis_docx.h"

#include <cmath>
#include <optional>

#include "company/produit.h"
#include "model/bidi.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "model/totaux.h"
#include "office/docx.h"
#include "print/docx_commun.h"
#include "print/lignes_devis.h"
#include "print/mise_en_page.h"
#include "saving/enregistrement.h"

namespace qv {

namespace {

// Colours of the quote's own texts and frames.
constexpr std::string_view NOIR_TITRE = "1A1A1A";
constexpr std::string_view GRIS_TEXTE = "555555";
constexpr std::string_view GRIS_MENTION = "666666";
constexpr std::string_view BLANC = "FFFFFF";
constexpr std::string_view BORDURE_PARTIES = "B9C6D8";
constexpr std::string_view FOND_PARTIES = "F7F9FC";
constexpr std::string_view REGLE_ENTETE = "333333";
// Columns of the detail table: N°, designation, quantity, unit (wide
// enough for "FORFAIT" on one line), unit price, amount; sum 9638.
const std::vector<int> LARGEURS_DETAIL = {500, 4030, 870, 1160, 1400, 1678};
// Bands and mentions merge over all COLONNES, while total rows merge COLONNES - 1 for the label
// and leave the last column for the amount.
constexpr int COLONNES = 6;
// The table's texts are drawn at 9 points (in twips).
constexpr double TAILLE_TWIPS = 9 * 20;

std::string montant(double v) { return montantDevis(v); }

std::string texteSaisi(const json::Value& v) { return trimJs(champTexte(v)); }

// One run inside one paragraph. Every text below goes through this; only the empty spacers call
// _docxPara directly.
std::string para(std::string_view texte, const OptionsRun& r, const OptionsPara& p) {
  return _docxPara(_docxRun(texte, r), p);
}

// A section heading stays on the page of what follows it.
std::string titreSection(const ReglagesDocx& rg, std::string_view texte) {
  // 11 pt bold navy with a navy rule under it; avecSuivant ties it to the next block.
  return para(texte, OptionsRun().gras().taille(11).couleur(rg.DOCX_NAVY),
              OptionsPara().avant(220).apres(60).bordureBas(rg.DOCX_NAVY, 4).avecSuivant());
}

// ---- Parties and signature ---------------------------------------------------------

std::string cellulePartie(const ReglagesDocx& rg, int largeur, std::string_view titre, const std::string& nom,
                          const std::vector<std::string>& details) {
  std::string c = para(titre, OptionsRun().gras().taille(8).couleur(rg.DOCX_NAVY).majuscules(),
                       OptionsPara().apres(30).align("center"));
  // An empty name prints as "—" so the cell keeps its line.
  c += para(nom.empty() ? "—" : nom, OptionsRun().gras().taille(11), OptionsPara().apres(30).align("center"));
  for (const std::string& d : details) {
    // Blank lines are dropped, so empty address lines or an empty footer line leave no gap in the
    // cell.
    if (trimJs(d).empty()) continue;
    c += para(d, OptionsRun().taille(8).couleur(GRIS_TEXTE), OptionsPara().apres(20).align("center"));
  }
  return _docxCellule(c, OptionsCellule().largeur(largeur).fond(FOND_PARTIES).vAlign("top"));
}

// Splits on '\n' and keeps empty pieces and the tail. "a\n\nb" gives ["a", "", "b"], "" gives
// [""], and "a\n" gives ["a", ""].
std::vector<std::string> lignesDe(const std::string& texte) {
  std::vector<std::string> r;
  std::size_t debut = 0;
  while (true) {
    const std::size_t lf = texte.find('\n', debut);
    r.push_back(texte.substr(debut, lf == std::string::npos ? std::string::npos : lf - debut));
    if (lf == std::string::npos) break;
    debut = lf + 1;
  }
  return r;
}

std::string tableParties(const ReglagesDocx& rg, const State& s, const PiedSociete& pied, int demi) {
  const std::string cellules =
      cellulePartie(rg, demi, PRODUIT.libEmetteur, champTexte(s.societe["nom"]), {pied.l1, pied.l2}) +
      cellulePartie(rg, demi, PRODUIT.libClientCourt, texteSaisi(s.clientNom), lignesDe(champTexte(s.clientAdresse)));
  // Two cells of `demi` each: the issuer with the two company footer lines, and the client with
  // the address one line per paragraph.
  return _docxTable(_docxLigne(cellules), {demi, demi}, OptionsTable().couleurBordure(BORDURE_PARTIES));
}

// A signature line with its own run style, so place, role and name can differ in weight and
// colour.
struct LigneSignature {
  std::string texte;
  OptionsRun run;
};

std::string celluleSignature(const ReglagesDocx& rg, int largeur, std::string_view titre,
                             const std::vector<LigneSignature>& lignes) {
  std::string c = para(titre, OptionsRun().gras().taille(8).couleur(rg.DOCX_NAVY).majuscules(),
                       OptionsPara().apres(40).bordureBas(BORDURE_PARTIES, 4));
  for (const LigneSignature& l : lignes) c += para(l.texte, l.run, OptionsPara().apres(20));
  c += _docxPara("", OptionsPara().apres(700));  // room for the signature
  return _docxCellule(c, OptionsCellule().largeur(largeur).vAlign("top"));
}

std::string tableSignature(const ReglagesDocx& rg, const State& s, int demi) {
  const std::string ville = texteSaisi(s.societe["ville"]);
  const std::string date = dateFr(s.dateDevis);
  // Example: city "X" gives "X, le " followed by the date; an empty city gives the date alone.
  const std::string lieu = ville.empty() ? date : texteIsoleSiBesoin(ville) + ", le " + date;
  const std::string gauche =
      celluleSignature(rg, demi, "L'entreprise",
                       {{lieu, OptionsRun().taille(9)},
                        {champTexte(s.societe["signataireFonction"]), OptionsRun().taille(9).gras()},
                        {champTexte(s.societe["signataireNom"]), OptionsRun().taille(9).couleur(GRIS_TEXTE)}});
  const std::string droite =
      celluleSignature(rg, demi, "Le client",
                       {{"Date : " + std::string(38, '.'), OptionsRun().taille(9)},
                        {"Mention « Bon pour accord » manuscrite,", OptionsRun().taille(9).gras()},
                        {"précédée de la signature", OptionsRun().taille(9).couleur(GRIS_TEXTE)}});
  // The border colour is white, so the signature table shows no frame.
  return _docxTable(_docxLigne(gauche + droite), {demi, demi}, OptionsTable().couleurBordure(BLANC));
}

// ---- Detail table ------------------------------------------------------------------------

std::string celluleTexte(std::string_view texte, const OptionsRun& r, std::string_view align, OptionsCellule c = {}) {
  // Each cell holds one paragraph with 20 after; the cell options set width, merge and fill.
  return _docxCellule(para(texte, r, OptionsPara().apres(20).align(align)), c);
}

// One cell over the whole width: a building or lot band.
std::string ligneBande(std::string_view texte, const OptionsRun& r, std::string_view fond) {
  return _docxLigne(celluleTexte(texte, r, "", OptionsCellule().fusion(COLONNES).fond(fond)));
}

std::string ligneTotal(std::string_view libelle, const std::string& valeur, std::string_view fond,
                       std::string_view couleur = "") {
  // Label and amount share one bold 9 pt run and one fill; the colour is the caller's, empty by
  // default.
  const OptionsRun r = OptionsRun().gras().taille(9).couleur(couleur);
  return _docxLigne(celluleTexte(libelle, r, "right", OptionsCellule().fusion(COLONNES - 1).fond(fond)) +
                    celluleTexte(valeur, r, "right", OptionsCellule().fond(fond)));
}

std::string tableDetail(const ReglagesDocx& rg, const State& s, const Totaux& t, const std::vector<int>& largeurs) {
  std::string lignes;
  {
    const OptionsRun r = OptionsRun().gras().taille(9).couleur(BLANC);
    // Only the header cells carry explicit widths; the other rows follow the grid `largeurs` given
    // to _docxTable.
    const char* titres[COLONNES] = {"N°", "Désignation", "Qté", "Unité", "P.U. HT", "Total HT"};
    std::string cellules;
    for (int i = 0; i < COLONNES; ++i) {
      // The designation head is left aligned and the others are centred.
      cellules += celluleTexte(titres[i], r, i == 1 ? "left" : "center",
                               OptionsCellule().largeur(largeurs[static_cast<std::size_t>(i)]).fond(rg.DOCX_NAVY));
    }
    lignes += _docxLigne(cellules, OptionsLigne().entete());
  }
  const OptionsRun r9 = OptionsRun().taille(9);
  for (const LigneDetailDevis& l : lignesDetailDevis(s)) {
    switch (l.genre) {
      case LigneDetailDevis::Genre::bloc:
        // A building band is white bold text on red; a lot band below is navy text on the lot
        // colour.
        lignes += ligneBande(l.nomBloc, OptionsRun().gras().taille(10).couleur(BLANC), DOCX_ROUGE);
        break;
      case LigneDetailDevis::Genre::lot:
        lignes += ligneBande(lotLabelAvecTva(s, *l.lot), OptionsRun().gras().taille(9).couleur(rg.DOCX_NAVY), rg.DOCX_LOT);
        break;
      case LigneDetailDevis::Genre::ligne:
        lignes += _docxLigne(celluleTexte(l.numero, r9, "center") + celluleTexte(l.designation, r9, "") +
                             celluleTexte(l.quantite, r9, "center") + celluleTexte(l.unite, r9, "center") +
                             celluleTexte(l.prixUnitaire, r9, "right") + celluleTexte(l.montant, r9, "right"));
        break;
    }
  }
  // Plain totals are on grey, the total with tax in navy on the lot colour, and a mention in
  // italic 7 pt over all six columns.
  for (const LigneTotalDevis& l : lignesTotauxDevis(t)) {
    switch (l.genre) {
      case LigneTotalDevis::Genre::total:
        lignes += ligneTotal(l.libelle, l.valeur, DOCX_GRIS);
        break;
      case LigneTotalDevis::Genre::mention:
        lignes += _docxLigne(celluleTexte(l.libelle, OptionsRun().italique().taille(7).couleur(GRIS_MENTION), "left",
                                          OptionsCellule().fusion(COLONNES)));
        break;
      case LigneTotalDevis::Genre::ttc:
        lignes += ligneTotal(l.libelle, l.valeur, rg.DOCX_LOT, rg.DOCX_NAVY);
        break;
    }
  }
  return _docxTable(lignes, largeurs);
}

std::string tableRecap(const ReglagesDocx& rg, const std::vector<RecapBloc>& recap, const std::vector<int>& largeurs) {
  const OptionsRun r = OptionsRun().gras().taille(9).couleur(BLANC);
  // The label merges the first five columns and the amount sits alone in the sixth. With the
  // detail table's `largeurs`, it lines up with that table's amount column.
  std::string lignes = _docxLigne(celluleTexte("Bâtiment", r, "left", OptionsCellule().fusion(5).fond(rg.DOCX_NAVY)) +
                                      celluleTexte("Total HT", r, "center", OptionsCellule().fusion(1).fond(rg.DOCX_NAVY)),
                                  OptionsLigne().entete());
  for (const RecapBloc& b : recap) {
    lignes += _docxLigne(celluleTexte(b.nom, r, "left", OptionsCellule().fusion(5).fond(DOCX_ROUGE)) +
                         celluleTexte(montant(b.montant), r, "right", OptionsCellule().fusion(1).fond(DOCX_ROUGE)));
  }
  return _docxTable(lignes, largeurs);
}

// The detail table's grid at the usable width, its quantity, unit price
// and amount columns widened to hold the quote's figures (as the printed
// quote's), the designation giving up the difference. The recap by
// building shares the grid: its amounts are in the amount column.
std::vector<int> largeursDetail(const State& s, const Totaux& t, int W) {
  // The base grid is LARGEURS_DETAIL fitted to the usable width W.
  const std::vector<int> base = _docxAdapterColonnes(LARGEURS_DETAIL, W);
  // Starts from base columns 2, 4, 5 and 5 for quantity, unit price, amount and recap; the amount
  // and the recap share column 5.
  ColonnesChiffresDevis c{colonneDocx(base[2]), colonneDocx(base[4]), colonneDocx(base[5]), colonneDocx(base[5])};
  tenirChiffresDevis(s, t, {TAILLE_TWIPS, TAILLE_TWIPS, TAILLE_TWIPS}, c);
  // Columns with no figures ask for width 0 and keep their base width.
  std::vector<ColonneChiffres> besoins(COLONNES, colonneDocx(0));
  besoins[2] = c.quantite;
  besoins[4] = c.prixUnitaire;
  // Column 5 takes the wider of the two needs. Example: amounts needing 1700 and the recap 1900
  // give column 5 the recap's width.
  besoins[5] = c.montant.largeur() >= c.recap.largeur() ? c.montant : c.recap;
  // The 1 is the designation's index, the column that gives up the space the others gain.
  return elargirColonnesDocx(base, besoins, 1);
}

}  // namespace

CorpsDocxDevis corpsDocxDevis(const State& s, const PaysDevis& pays, const PiedSociete& pied) {
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const int W = rg.DOCX_LARGEUR_UTILE;
  // Half the usable width, rounded, for the parties and signature tables; W = 9638 gives 4819
  // each.
  const int demi = static_cast<int>(std::lround(W / 2.0));
  const Totaux t = computeTotals(s, pays);
  CorpsDocxDevis d;
  std::vector<std::string>& c = d.blocs;

  d.logo = _docxImage(champTexte(s.societe["logo"]));
  if (d.logo) {
    // With a logo, the image paragraph is the first block; without one, the company name is.
    c.push_back(_docxParaImage(*d.logo, tailleLogoDoc(s.miseEnPage) / 10));
  } else {
    std::string nom = champTexte(s.societe["nom"]);
    // The legal name is the fallback only when "nom" is empty.
    if (nom.empty()) nom = champTexte(s.societe["raisonSociale"]);
    c.push_back(para(nom, OptionsRun().gras().taille(20).couleur(rg.DOCX_NAVY), OptionsPara()));
  }
  // An empty paragraph whose bottom rule separates the header from the title.
  c.push_back(_docxPara("", OptionsPara().apres(0).bordureBas(REGLE_ENTETE, 8)));

  const std::string numero = texteSaisi(s.devisNumero);
  c.push_back(para(std::string(PRODUIT.DOC) + " N° " + (numero.empty() ? "—" : texteIsoleSiBesoin(numero)),
                   OptionsRun().gras().taille(16).couleur(NOIR_TITRE), OptionsPara().avant(160).apres(40).align("center")));
  const std::string client = texteSaisi(s.clientNom);
  const std::string chantier = texteSaisi(s.adresseChantier);
  // Same subtitle as the printed quote, from client and site; it is pushed only when non-empty.
  std::string sousTitre = texteIsoleSiBesoin(client);
  if (!chantier.empty()) sousTitre += (sousTitre.empty() ? "" : " — ") + std::string("Chantier : ") + texteIsoleSiBesoin(chantier);
  if (!sousTitre.empty()) {
    c.push_back(para(sousTitre, OptionsRun().taille(11).couleur(NOIR_TITRE), OptionsPara().apres(160).align("center")));
  }
  c.push_back(tableParties(rg, s, pied, demi));

  // The object is tested trimmed, then printed as typed and justified ("both").
  if (!texteSaisi(s.objet).empty()) {
    c.push_back(titreSection(rg, PRODUIT.objetTitre));
    c.push_back(para(champTexte(s.objet), OptionsRun(), OptionsPara().apres(80).align("both")));
  }
  c.push_back(titreSection(rg, PRODUIT.detailTitre));
  // Computed once and reused by the recap, so both tables share one grid.
  const std::vector<int> largeurs = largeursDetail(s, t, W);
  c.push_back(tableDetail(rg, s, t, largeurs));

  const std::vector<RecapBloc> recap = recapParBlocDevis(s);
  if (recap.size() > 1) {
    c.push_back(titreSection(rg, "RÉCAPITULATIF PAR BÂTIMENT"));
    c.push_back(tableRecap(rg, recap, largeurs));
  }

  c.push_back(titreSection(rg, "MODALITÉS"));
  const auto& echeances = s.echeances.items();
  if (!echeances.empty()) {
    c.push_back(para("• Échéancier de règlement :", OptionsRun().taille(9), OptionsPara().apres(30)));
    const std::vector<double> montants = montantsEcheances(t.totalHT, s.echeances);
    for (std::size_t i = 0; i < echeances.size(); ++i) {
      // Instalments beyond the amounts returned print 0.
      const double m = i < montants.size() ? montants[i] : 0;
      // The percentage goes through num and numberToText instead of being printed as typed, unlike
      // the printed quote.
      c.push_back(para("– " + texteIsoleSiBesoin(champTexte(echeances[i]["label"])) + " : " + json::numberToText(num(echeances[i]["pct"])) +
                           " % soit " + montant(m) + " HT",
                       OptionsRun().taille(9), OptionsPara().apres(20)));
    }
  } else {
    // With no schedule, a fixed sentence stands under the heading, where the printed quote shows
    // none.
    c.push_back(para("Conditions de règlement à convenir entre les parties.", OptionsRun().taille(9), OptionsPara()));
  }
  const std::string mentions = champTexte(s.societe["mentions"]);
  // The company mentions print only when not blank after trimming, in grey 8 pt.
  if (!trimJs(mentions).empty()) {
    c.push_back(para(mentions, OptionsRun().taille(8).couleur(GRIS_TEXTE), OptionsPara().avant(80)));
  }
  c.push_back(_docxPara("", OptionsPara().apres(160)));
  c.push_back(tableSignature(rg, s, demi));
  return d;
}

std::vector<std::uint8_t> construireDocxDevis(const State& s, const PaysDevis& pays, const PiedSociete& pied) {
  CorpsDocxDevis d = corpsDocxDevis(s, pays, pied);
  // The logo found while building the body goes to the packer with the blocks. Margins come from
  // reglagesDocx, and the footer XML from the company lines and the layout settings.
  return _docxAssemblerPaquetInterne(d.blocs, d.logo, reglagesDocx(s.miseEnPage).marges,
                                     _docxPiedClientXml(pied, piedReglages(s.miseEnPage)));
}

// Same document for the current state, the active country and the company footer text.
std::vector<std::uint8_t> construireDocxDevis() { return construireDocxDevis(etat(), paysActif(), piedSocieteTexte()); }

std::string nomFichierWord(const State& s) {
  // Layout like titreImpressionDevis, but the company part and the number go through the
  // enregistrement helpers and ".docx" is appended.
  return std::string(PRODUIT.DOC) + "_" + enregistrement::marqueEntreprise(champTexte(s.societe["nom"])) +
         enregistrement::numeroPourFichier(s.devisNumero) + ".docx";
}

std::string nomFichierWord() { return nomFichierWord(etat()); }

}  // namespace qv
