/*
 * Turns a computed situation into the printed page's pagination request. `calculerSituation`
 * supplies every figure. `etapesLotsSituation` orders the lots into building openings, lots and
 * building closings, and `lignesSituation` turns those steps into banner, line and subtotal rows.
 * `lignesTotauxSituation` gives the totals rows, whose labels vary with the support and are shared
 * with the window and the Word file. `tenirChiffresSituation` measures each figure the table
 * prints so the figure columns are wide enough, and the first page's header alone carries the
 * issuer and client table.
 */
#include "billing/document_situation.h"

#include "billing/ecran_situations.h"
#include "company/produit.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/devis_client.h"
#include "print/largeur_texte.h"
#include "print/mise_en_page.h"
#include "ui/balisage.h"
#include "ui/libelle_lot.h"

namespace qv {

using json::Value;

namespace {

namespace b = balise;

// The table's column count: total rows put their label over the first kColonnes − 1 columns and
// the amount in the last, and banners span all of them, so it must match the nine headers of
// enTeteColonnes.
constexpr int kColonnes = 9;

// The amount with its currency, the same text `tenirChiffresSituation` measures, so a column sized
// from it holds what is printed.
std::string montant(double v) { return money(v) + " " + DEV(); }

// A total row: the label (markup) over 8 columns, right aligned, then the amount.
std::string ligneTotal(const char* classe, const std::string& libelleHtml, const std::string& valeur) {
  // libelleHtml goes in as markup, unescaped, so callers escape plain labels before passing them.
  std::string h;
  b::ouvrirClasse(h, "tr", classe);
  b::element(h, "td", {{"colspan", kColonnes - 1}, {"class", "pv-d"}}, libelleHtml);
  b::texteClasse(h, "td", "pv-n", valeur);
  b::fermer(h, "tr");
  return h;
}

std::string bandeauHTML(const char* classe, const std::string& html) {
  return b::element("tr", {}, b::element("td", {{"colspan", kColonnes}, {"class", classe}}, html));
}

// Plain text is escaped here; bandeauHTML takes markup that is already built.
std::string bandeau(const char* classe, const std::string& texte) { return bandeauHTML(classe, b::echapper(texte)); }

// Only the six figure columns get a computed width; the number, designation and unit columns keep
// their classes' widths.
std::string enTeteColonnes(const ColonnesChiffresSituation& c) {
  std::string h;
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "pv-l28", "N°");
  b::texteClasse(h, "th", "pv-g", "Désignation");
  b::texteClasse(h, "th", "pv-l42", "U");
  b::texte(h, "th", {{"style", styleLargeurPx(c.qDevis)}}, "Qté devis");
  b::texte(h, "th", {{"style", styleLargeurPx(c.qPrec)}}, "Qté sit. préc.");
  b::texte(h, "th", {{"style", styleLargeurPx(c.qMois)}}, "Qté du mois");
  b::texte(h, "th", {{"style", styleLargeurPx(c.pu)}}, "P.U. HT");
  b::texte(h, "th", {{"style", styleLargeurPx(c.avancement)}}, "Avancement");
  b::texte(h, "th", {{"style", styleLargeurPx(c.montant)}}, "Montant HT cumulé");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

// The figure columns' usual widths (px), widened where a figure of the
// document needs more, the designation giving up the difference.
ColonnesChiffresSituation colonnesSituation(const SituationCalculee& c) {
  // Minimum widths in the field order qDevis, qPrec, qMois, pu, avancement, montant, each with the
  // table margins added.
  ColonnesChiffresSituation k{{64, MARGES_TABLE_PX}, {80, MARGES_TABLE_PX}, {74, MARGES_TABLE_PX},
                              {70, MARGES_TABLE_PX}, {76, MARGES_TABLE_PX}, {96, MARGES_TABLE_PX}};
  // The net to pay is set larger.
  tenirChiffresSituation(c, {10, 10, 11.5}, k);
  return k;
}

// Each group pairs a row's markup with a flag that is true only for building and lot banners. Line
// numbers run on across lots and buildings rather than restarting at 1.
std::vector<GroupeLignes> lignesSituation(const State& s, const SituationCalculee& c) {
  using Genre = EtapeLotsSituation::Genre;
  std::vector<GroupeLignes> groupes;
  int numero = 0;
  for (const EtapeLotsSituation& e : etapesLotsSituation(s, c)) {
    if (e.genre == Genre::OuvertureBloc) {
      // A building whose record is gone (bloc nullptr) still gets a banner, with an empty name.
      groupes.push_back({bandeau("pv-bloc", e.bloc ? champTexte((*e.bloc)["nom"]) : std::string()), true});
      continue;
    }
    if (e.genre == Genre::FermetureBloc) {
      // The building's name is plain text, so the whole label is escaped before ligneTotal, which
      // takes markup.
      groupes.push_back({ligneTotal("pv-tot", b::echapper("Sous-total " + (e.bloc ? champTexte((*e.bloc)["nom"]) : std::string())),
                                    montant(e.sousTotalBloc)),
                         false});
      continue;
    }
    // Steps of Genre::Lot always carry the lot pointer; the building steps leave it null.
    const LotSituation& lot = *e.lot;
    groupes.push_back({bandeauHTML("pv-lot", lotLabelAvecTvaHTML(s, *lot.sec)), true});
    for (const LigneSituation& ls : lot.lignes) {
      const Value& l = *ls.ligne;
      std::string h;
      b::ouvrir(h, "tr");
      b::texteClasse(h, "td", "pv-num", std::to_string(++numero));
      b::texteClasse(h, "td", "pv-des", champTexte(l["designation"]));
      b::texteClasse(h, "td", "pv-c pv-u", champTexte(l["unite"]));
      b::texteClasse(h, "td", "pv-c", qty(ls.qteDevis));
      b::texteClasse(h, "td", "pv-c", qty(ls.qtePrecedente));
      b::texteClasse(h, "td", "pv-c", qty(ls.qteMois));
      b::texteClasse(h, "td", "pv-n", montant(ls.pu));
      b::texteClasse(h, "td", "pv-n", money(ls.pctAffiche) + " %");
      b::texteClasse(h, "td", "pv-n", montant(ls.montantCumule));
      b::fermer(h, "tr");
      groupes.push_back({h, false});
    }
    // lotLabelHTML already returns markup, so only the fixed "Sous-total " prefix is added
    // unescaped.
    groupes.push_back({ligneTotal("pv-tot", "Sous-total " + lotLabelHTML(s, *lot.sec), montant(lot.sousTotal)), false});
  }
  return groupes;
}

// Deducted amounts get a "− " before the currency figure, so a deduction of 1200 reads "− "
// followed by montant(1200). The net row takes the pv-ttc class, and a VAT row with a mention is
// followed by a full-width row holding that mention.
std::string totauxSituation(const SituationCalculee& c, const Value& situation) {
  using Genre = LigneTotalSituation::Genre;
  std::string h;
  for (const LigneTotalSituation& t : lignesTotauxSituation(c, situation, SupportSituation::Impression)) {
    const std::string valeur = (t.retranche ? "− " : "") + montant(t.montant);
    h += ligneTotal(t.genre == Genre::Net ? "pv-ttc" : "pv-tot", b::echapper(t.libelle), valeur);
    if (t.genre == Genre::Tva && !t.mention.empty()) {
      h += b::element("tr", {}, b::texte("td", {{"colspan", kColonnes}, {"class", "pv-mention"}}, t.mention));
    }
  }
  return h;
}

void div(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "div", classe, texte); }

// Every page gets the logo, the title and the subtitle; only page 1 also gets the parties table.
// An empty quote number shows as "—", and the client name is added only when it is not blank.
std::string enTeteSituation(const State& s, const PiedSociete& pied, const Value& situation, int numPage) {
  std::string h = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(s.societe));
  div(h, "pv-titre", situations::titreCompletSituation(situation));
  const std::string numero = trimJs(champTexte(s.devisNumero));
  const std::string client = trimJs(champTexte(s.clientNom));
  std::string sousTitre = "Devis n° " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)) + " — au " +
                          dateFr(champTexte(situation["date"]));
  if (!client.empty()) sousTitre += " — " + texteIsoleSiBesoin(client);
  div(h, "pv-soustitre", sousTitre);
  // Pages after the first stop here, without the parties table.
  if (numPage != 1) return h;
  b::ouvrirClasse(h, "table", "pv-parties");
  b::ouvrir(h, "tr");
  b::ouvrir(h, "td");
  div(h, "pv-partitre", PRODUIT.libEmetteurMaj);
  div(h, "pv-parnom", champTexte(s.societe["nom"]));
  b::ouvrirClasse(h, "div", "pv-partxt");
  b::ajouterTexte(h, pied.l1);
  b::vide(h, "br");
  b::ajouterTexte(h, pied.l2);
  b::fermer(h, "div");
  b::fermer(h, "td");
  b::ouvrir(h, "td");
  div(h, "pv-partitre", PRODUIT.libClientMaj);
  div(h, "pv-parnom", client.empty() ? "—" : client);
  std::string adresses;
  // The client's address comes first, then the site's; whitespace-only ones are skipped and the
  // rest are joined by newlines, untrimmed. With an empty client address and a site "12 rue X",
  // only "12 rue X" remains.
  for (const Value* v : {&s.clientAdresse, &s.adresseChantier}) {
    const std::string t = champTexte(*v);
    if (trimJs(t).empty()) continue;
    adresses += (adresses.empty() ? "" : "\n") + t;
  }
  div(h, "pv-partxt pv-parclient", adresses);
  b::fermer(h, "td");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  return h;
}

}  // namespace

// Without buildings, every lot gives one Lot step. With buildings, lots in blocks A, A, B give:
// open A, lot, lot, close A, open B, lot, close B. Only consecutive lots are grouped, so A, B, A
// opens A twice. Each closing carries the sum of its lots' subtotals.
std::vector<EtapeLotsSituation> etapesLotsSituation(const State& s, const SituationCalculee& c) {
  using Genre = EtapeLotsSituation::Genre;
  std::vector<EtapeLotsSituation> etapes;
  const bool avecBlocs = multiBlocsActifs(s);
  std::optional<std::string> blocOuvert;
  double sousTotalBloc = 0;
  const auto fermerBloc = [&] {
    // Does nothing before the first building opens. trouverBloc may yield nullptr for a building
    // that no longer exists, and callers handle that.
    if (blocOuvert) etapes.push_back({Genre::FermetureBloc, trouverBloc(s, *blocOuvert), nullptr, roundMoney(sousTotalBloc)});
  };
  for (const LotSituation& lot : c.parLot) {
    if (avecBlocs) {
      const std::string bloc = champTexte((*lot.sec)["blocId"]);
      if (!blocOuvert || *blocOuvert != bloc) {
        fermerBloc();
        etapes.push_back({Genre::OuvertureBloc, trouverBloc(s, bloc), nullptr, 0});
        blocOuvert = bloc;
        sousTotalBloc = 0;
      }
      // The running sum is rounded to money after each lot, so the building subtotal adds amounts
      // as they are shown.
      sousTotalBloc = roundMoney(sousTotalBloc + lot.sousTotal);
    }
    etapes.push_back({Genre::Lot, nullptr, &lot, 0});
  }
  // The last building still open is closed after its last lot.
  if (avecBlocs) fermerBloc();
  return etapes;
}

std::string libelleDeduction(const SituationCalculee& c, const std::string& sep) {
  // If the deduction differs from the previous situation's cumul after rounding, the generic label
  // applies. Otherwise the previous situation's number is named: a deduction and a previous cumul
  // both of 5000, with the previous numero "2", give "Déduction situation n°2 précédente" (or "n°
  // 2" with sep " ").
  if (roundMoney(c.deduction - c.deductionPrecedente) != 0) return kDeductionDejaFacture;
  if (!c.precedente) return "Déduction situation précédente";
  return "Déduction situation n°" + sep + champTexte((*c.precedente)["numero"]) + " précédente";
}

std::vector<LigneTotalSituation> lignesTotauxSituation(const SituationCalculee& c, const Value& situation,
                                                       SupportSituation support) {
  using Genre = LigneTotalSituation::Genre;
  // Ecran changes only the cumul and TOTAL H.T. labels, Word only the separator in the deduction
  // label, and Impression appends the full title to the net row.
  const bool ecran = support == SupportSituation::Ecran;
  std::vector<LigneTotalSituation> r;
  const auto ajouter = [&](Genre g, std::string libelle, double v, bool retranche = false, std::string mention = "") {
    r.push_back({g, std::move(libelle), v, retranche, std::move(mention)});
  };
  ajouter(Genre::Cumul, ecran ? "Sous-total cumulé HT (à ce jour)" : "Sous-total cumulé HT", c.totalCumuleHT);
  ajouter(Genre::Deduction, libelleDeduction(c, support == SupportSituation::Word ? " " : ""), c.deduction, true);
  // The discount row appears only for a positive rate; the other rows are always added, even at
  // zero.
  if (c.remisePct > 0) ajouter(Genre::Remise, "Remise (" + money(c.remisePct) + " %)", c.remiseMontant, true);
  ajouter(Genre::TotalHT, ecran ? "TOTAL H.T. (situation n°" + champTexte(situation["numero"]) + ")" : "TOTAL H.T.",
          c.montantHT);
  // One VAT row per rate group, in the order of c.parTaux, each carrying its mention.
  for (const GroupeTaux& g : c.parTaux) ajouter(Genre::Tva, "TVA (" + pctFr(g.taux) + " %)", g.tvaMontant, false, g.mention);
  ajouter(Genre::TotalTTC, "TOTAL TTC", c.totalTTC);
  ajouter(Genre::Retenue, libelleRetenue(c), c.rgMontant, true);
  std::string net = "NET À PAYER";
  if (support == SupportSituation::Impression) net += " — " + situations::titreCompletSituation(situation);
  ajouter(Genre::Net, net, c.netAPayer);
  return r;
}

std::string libelleRetenue(const SituationCalculee& c) {
  return "Retenue de garantie (" + money(c.rgPct) + " % sur " + c.rgBase + ")";
}

std::optional<CfgTableauImprimable> cfgSituationImprimable(const State& s, const PaysDevis& pays,
                                                           const PiedSociete& pied, const Value& situation) {
  // With no lot, the caller gets nullopt and shows kSituationVide rather than printing an empty
  // table.
  const SituationCalculee c = calculerSituation(s, pays, situation);
  if (c.parLot.empty()) return std::nullopt;
  CfgTableauImprimable cfg;
  cfg.classeTable = "pv-table pv-presta";
  cfg.theadHTML = enTeteColonnes(colonnesSituation(c));
  cfg.lignes = lignesSituation(s, c);
  cfg.queueHTML = totauxSituation(c, situation);
  cfg.paysage = true;
  const std::string entete1 = enTeteSituation(s, pied, situation, 1);
  const std::string enteteN = enTeteSituation(s, pied, situation, 2);
  // Both headers are built once, before paging, and captured by value; page k = 1 gets the parties
  // table and every other page the shorter header. The page count is not used.
  cfg.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  // The footer receives page k of n, with the settings read once from the state's layout.
  cfg.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return cfg;
}

// Each figure is measured as the exact text the table prints. Line figures use the line size; lot
// subtotals and the totals use the bold total size, deductions including their "− ". Only the net
// to pay uses the final size, and only the amount column takes the subtotals and totals.
void tenirChiffresSituation(const SituationCalculee& c, const TaillesChiffres& tailles, ColonnesChiffresSituation& k) {
  for (const LotSituation& lot : c.parLot) {
    for (const LigneSituation& ls : lot.lignes) {
      k.qDevis.tenir(qty(ls.qteDevis), tailles.ligne);
      k.qPrec.tenir(qty(ls.qtePrecedente), tailles.ligne);
      k.qMois.tenir(qty(ls.qteMois), tailles.ligne);
      k.pu.tenir(montant(ls.pu), tailles.ligne);
      k.avancement.tenir(money(ls.pctAffiche) + " %", tailles.ligne);
      k.montant.tenir(montant(ls.montantCumule), tailles.ligne);
    }
    k.montant.tenir(montant(lot.sousTotal), tailles.total, true);
  }
  for (double v : {c.totalCumuleHT, c.montantHT, c.totalTTC}) k.montant.tenir(montant(v), tailles.total, true);
  for (double v : {c.deductionPrecedente, c.remiseMontant, c.rgMontant}) k.montant.tenir("− " + montant(v), tailles.total, true);
  for (const GroupeTaux& g : c.parTaux) k.montant.tenir(montant(g.tvaMontant), tailles.total, true);
  k.montant.tenir(montant(c.netAPayer), tailles.final, true);
}

}  // namespace qv
