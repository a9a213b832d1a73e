/*
 * Builds the paged HTML request for the printed client quote: the column heads, one group per band
 * or priced line, the total rows, then a closing block with the building recap, payment terms and
 * signatures. cfgDevisClient computes the totals once and hands them to the column measurement and
 * to the closing. It also fixes the first-page and later-page headers as strings.
 * paginerDevisClient feeds it the current state and passes the request to
 * paginerTableauImprimable. Lines, totals and recap come from lignesDetailDevis, lignesTotauxDevis
 * and recapParBlocDevis, which the .docx builder below also reads.
 */
#include "print/devis_client.h"

#include "company/produit.h"
#include "model/bidi.h"
#include "model/nombres.h"
#include "print/largeur_texte.h"
#include "print/lignes_devis.h"
#include "print/mise_en_page.h"
#include "ui/balisage.h"
#include "ui/libelle_lot.h"

namespace qv {

namespace {

namespace b = balise;

std::string montant(double v) { return montantDevis(v); }

// Trimmed, so a field of only spaces counts as empty in the tests below.
std::string texteSaisi(const json::Value& v) { return trimJs(champTexte(v)); }

// One total row: the label over 5 columns, right aligned, then the amount.
std::string ligneTotal(const char* classe, const std::string& libelle, const std::string& valeur) {
  std::string h;
  b::ouvrirClasse(h, "tr", classe);
  b::texte(h, "td", {{"colspan", 5}, {"class", "pv-d"}}, libelle);
  b::texteClasse(h, "td", "pv-n", valeur);
  b::fermer(h, "tr");
  return h;
}

// The lot label comes from lotLabelAvecTvaHTML as markup and is inserted as such here. bandeau
// below inserts its text as text, as for a building name.
std::string bandeauHTML(const char* classe, const std::string& html) {
  return b::element("tr", {}, b::element("td", {{"colspan", 6}, {"class", classe}}, html));
}

std::string bandeau(const char* classe, const std::string& texte) {
  return b::element("tr", {}, b::texte("td", {{"colspan", 6}, {"class", classe}}, texte));
}

// The figure columns' usual widths (px), widened where a figure of the
// quote needs more, the designation giving up the difference; sizes of
// the lines, of the total rows and of the total with tax.
ColonnesChiffresDevis colonnesChiffres(const State& s, const Totaux& t) {
  // The four entries are, in order, quantity, unit price, amount and recap; tenirChiffresDevis may
  // widen each from these starting widths.
  ColonnesChiffresDevis c{{62, MARGES_TABLE_PX}, {100, MARGES_TABLE_PX}, {110, MARGES_TABLE_PX}, {140, MARGES_TABLE_PX}};
  tenirChiffresDevis(s, t, {10, 10, 11.5}, c);
  return c;
}

void th(std::string& h, const ColonneChiffres& c, std::string_view titre) {
  // The measured width goes inline, so a widened figure column is honoured by the printed table.
  b::texte(h, "th", {{"style", styleLargeurPx(c)}}, titre);
}

// Only the three figure columns get a measured width; N°, Désignation and Unité keep their class
// styles.
std::string enTeteColonnes(const ColonnesChiffresDevis& c) {
  std::string h;
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "pv-l34", "N°");
  b::texteClasse(h, "th", "pv-g", "Désignation");
  th(h, c.quantite, "Qté");
  b::texteClasse(h, "th", "pv-l68", "Unité");
  th(h, c.prixUnitaire, "P.U. HT");
  th(h, c.montant, "Total HT");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

std::vector<GroupeLignes> lignesDuDevis(const State& s) {
  std::vector<GroupeLignes> groupes;
  // One group per detail entry, in lignesDetailDevis order. Building and lot bands are flagged
  // true and priced lines false.
  for (const LigneDetailDevis& l : lignesDetailDevis(s)) {
    switch (l.genre) {
      case LigneDetailDevis::Genre::bloc:
        groupes.push_back({bandeau("pv-bloc", l.nomBloc), true});
        break;
      case LigneDetailDevis::Genre::lot:
        groupes.push_back({bandeauHTML("pv-lot", lotLabelAvecTvaHTML(s, *l.lot)), true});
        break;
      case LigneDetailDevis::Genre::ligne: {
        std::string h;
        b::ouvrir(h, "tr");
        // Every figure arrives already as text from lignesDetailDevis, so this file formats none
        // of the line figures itself.
        b::texteClasse(h, "td", "pv-num", l.numero);
        b::texteClasse(h, "td", "pv-des", l.designation);
        b::texteClasse(h, "td", "pv-c", l.quantite);
        b::texteClasse(h, "td", "pv-c pv-u", l.unite);
        b::texteClasse(h, "td", "pv-n", l.prixUnitaire);
        b::texteClasse(h, "td", "pv-n", l.montant);
        b::fermer(h, "tr");
        groupes.push_back({h, false});
        break;
      }
    }
  }
  return groupes;
}

// The total rows, the labels over 5 columns; a tax mention spans the six.
std::string totauxDuDevis(const Totaux& t) {
  std::string h;
  for (const LigneTotalDevis& l : lignesTotauxDevis(t)) {
    switch (l.genre) {
      case LigneTotalDevis::Genre::total: h += ligneTotal("pv-tot", l.libelle, l.valeur); break;
      case LigneTotalDevis::Genre::ttc: h += ligneTotal("pv-ttc", l.libelle, l.valeur); break;
      case LigneTotalDevis::Genre::mention:
        // A tax mention has no amount, so it takes a single cell over all six columns instead of
        // the 5 + 1 split.
        h += b::element("tr", {}, b::texte("td", {{"colspan", 6}, {"style", "font-size:8px;color:#555;font-style:italic;padding:3px 6px"}},
                                           l.libelle));
        break;
    }
  }
  return h;
}

// A div of that class holding a text.
void div(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "div", classe, texte); }

std::string enTeteDevis(const State& s, const PiedSociete& pied, int numPage) {
  // The logo header, the title and the subtitle are on every page; numPage decides only what
  // follows them.
  std::string h = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(s.societe));
  const std::string numero = texteSaisi(s.devisNumero);
  div(h, "pv-titre", std::string(PRODUIT.DOC) + " N° " + (numero.empty() ? "—" : numero));
  const std::string client = texteSaisi(s.clientNom);
  const std::string chantier = texteSaisi(s.adresseChantier);
  if (!client.empty() || !chantier.empty()) {
    std::string ligne = texteIsoleSiBesoin(client);
    // Client "A" with site "B" give "A — Chantier : B"; a site alone gives "Chantier : B". If both
    // are blank, no subtitle is written.
    if (!chantier.empty()) ligne += (ligne.empty() ? "" : " — ") + std::string("Chantier : ") + texteIsoleSiBesoin(chantier);
    div(h, "pv-soustitre", texteEnTete(ligne, BORNES_LIGNE_EN_TETE));
  }
  // The parties table, the object and the detail heading appear only on the first page.
  if (numPage != 1) return h;
  b::ouvrirClasse(h, "table", "pv-parties");
  b::ouvrir(h, "tr");
  celluleEmetteur(h, champTexte(s.societe["nom"]), pied.l1, pied.l2);
  b::ouvrir(h, "td");
  div(h, "pv-partitre", PRODUIT.libClientMaj);
  div(h, "pv-parnom", client.empty() ? "—" : texteEnTete(client, BORNES_LIGNE_EN_TETE));
  div(h, "pv-partxt pv-parclient", texteEnTete(champTexte(s.clientAdresse), BORNES_ADRESSE_EN_TETE));
  b::fermer(h, "td");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  const std::string objet = texteSaisi(s.objet);
  // The object is tested trimmed but printed from the untrimmed field.
  if (!objet.empty()) {
    div(h, "pv-h2", PRODUIT.objetTitre);
    div(h, "pv-objet", texteEnTete(champTexte(s.objet), BORNES_OBJET_EN_TETE));
  }
  div(h, "pv-h2", PRODUIT.detailTitrePdf);
  return h;
}

// One signature box: its title, then the place, role and name lines and
// the room to sign.
void caseSignature(std::string& h, std::string_view titre, std::string_view lieu, std::string_view role, std::string_view nom) {
  b::ouvrirClasse(h, "td", "pv-sigcase");
  div(h, "pv-sigtitre", titre);
  div(h, "pv-siglieu", lieu);
  div(h, "pv-sigrole", role);
  div(h, "pv-signom", nom);
  b::elementClasse(h, "div", "pv-sigespace", "");
  b::fermer(h, "td");
}

std::string clotureDevis(const State& s, const Totaux& t, const ColonneChiffres& recapMontant) {
  std::string h;
  const std::vector<RecapBloc> recap = recapParBlocDevis(s);
  // The recap by building appears only when there are at least two buildings.
  if (recap.size() > 1) {
    div(h, "pv-h2", "RÉCAPITULATIF PAR BÂTIMENT");
    b::ouvrirClasse(h, "table", "pv-table pv-recap");
    b::ouvrir(h, "thead");
    b::ouvrir(h, "tr");
    b::texteClasse(h, "th", "pv-g", "Bâtiment");
    th(h, recapMontant, "Total HT");
    b::fermer(h, "tr");
    b::fermer(h, "thead");
    b::ouvrir(h, "tbody");
    for (const RecapBloc& r : recap) {
      b::ouvrir(h, "tr");
      b::elementClasse(h, "td", "pv-des", b::texte("b", {}, r.nom));
      b::texteClasse(h, "td", "pv-n", montant(r.montant));
      b::fermer(h, "tr");
    }
    b::fermer(h, "tbody");
    b::fermer(h, "table");
  }
  div(h, "pv-h2", "MODALITES");
  const auto& echeances = s.echeances.items();
  // With no schedule, only the MODALITES heading is printed.
  if (!echeances.empty()) {
    const std::vector<double> montants = montantsEcheances(t.totalHT, s.echeances);
    div(h, "pv-modal", "• Échéancier de règlement :");
    for (std::size_t i = 0; i < echeances.size(); ++i) {
      // montantsEcheances may return fewer amounts than there are instalments; a missing one
      // prints as 0. Example: three instalments and two amounts give 0 for the third.
      const double m = i < montants.size() ? montants[i] : 0;
      // The percentage is printed as the typed text of "pct".
      div(h, "pv-modal pv-modal2", "– " + champTexte(echeances[i]["label"]) + " : " + champTexte(echeances[i]["pct"]) +
                                      "% soit " + montant(m) + " HT");
    }
  }
  const json::Value& soc = s.societe;
  b::ouvrirClasse(h, "table", "pv-signature");
  b::ouvrir(h, "tr");
  caseSignature(h, "L'ENTREPRISE", champTexte(soc["ville"]) + ", le " + dateFr(s.dateDevis), champTexte(soc["signataireFonction"]),
                champTexte(soc["signataireNom"]));
  b::elementClasse(h, "td", "pv-sigvide", "");
  // 38 dots leave a blank for the client to write the date.
  caseSignature(h, "LE CLIENT", "Date : " + std::string(38, '.'), "Mention « Bon pour accord »",
                "manuscrite, précédée de la signature");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  return h;
}

}  // namespace

CfgTableauImprimable cfgDevisClient(const State& s, const PaysDevis& pays, const PiedSociete& pied, bool paysage) {
  // Totals are computed once here and shared by the measurement and the closing, so the recap
  // amounts are the ones its column was sized for.
  const Totaux t = computeTotals(s, pays);
  CfgTableauImprimable c;
  c.classeTable = "pv-table pv-presta";
  const ColonnesChiffresDevis colonnes = colonnesChiffres(s, t);
  c.theadHTML = enTeteColonnes(colonnes);
  c.lignes = lignesDuDevis(s);
  c.queueHTML = totauxDuDevis(t);
  c.apresTableauHTML = clotureDevis(s, t, colonnes.recap);
  c.paysage = paysage;
  // The header depends on the page number only; the state is read when the
  // request is built, so later edits do not change a request in flight.
  const std::string entete1 = enTeteDevis(s, pied, 1);
  const std::string enteteN = enTeteDevis(s, pied, 2);
  // Page k = 1 gets the full header and every other page the short one; the second argument, the
  // page count, is ignored.
  c.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  // The footer captures copies of the company lines and the layout settings, and is built per page
  // from k of n.
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

ResultatTableau paginerDevisClient() {
  // The orientation is the one stored for the document "devis".
  const bool paysage = orientationDe("devis") == "paysage";
  return paginerTableauImprimable(cfgDevisClient(etat(), paysActif(), piedSocieteTexte(), paysage));
}

std::string titreImpressionDevis(const State& s, std::string_view prefixeEntreprise) {
  // Trimmed before the empty test, so a number made only of spaces prints as "brouillon".
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    if (c == '/') c = '-';
  }
  return std::string(PRODUIT.DOC) + "_" + std::string(prefixeEntreprise) + numero;
}

}  // namespace qv
