#include "billing/document_situation.h"

#include "billing/ecran_situations.h"
#include "company/produit.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/devis_client.h"
#include "print/largeur_texte.h"
#include "print/mise_en_page.h"

namespace qv {

using json::Value;

namespace {

constexpr int kColonnes = 9;

std::string montant(double v) { return money(v) + " " + DEV(); }

// A total row: the label over 8 columns, right aligned, then the amount.
std::string ligneTotal(const std::string& classe, const std::string& libelle, const std::string& valeur) {
  return "<tr class=\"" + classe + "\"><td colspan=\"" + std::to_string(kColonnes - 1) +
         "\" style=\"text-align:right\">" + libelle + "</td><td class=\"pv-n\">" + valeur + "</td></tr>";
}

std::string bandeauHTML(const char* classe, const std::string& html) {
  return "<tr><td colspan=\"" + std::to_string(kColonnes) + "\" class=\"" + classe + "\">" + html + "</td></tr>";
}

std::string bandeau(const char* classe, const std::string& texte) { return bandeauHTML(classe, esc(texte)); }

// The figure columns (quote quantity, previous quantity, this month's
// quantity, unit price, progress, cumulated amount): their usual widths,
// widened where a figure of the document needs more, the designation
// giving up the difference.
struct ColonnesSituation {
  ColonneChiffres qDevis{64, 13}, qPrec{80, 13}, qMois{74, 13}, pu{70, 13}, avancement{76, 13}, montant{96, 13};
};

std::string px(const ColonneChiffres& c) { return json::numberToText(c.largeur()) + "px"; }

std::string enTeteColonnes(const ColonnesSituation& c) {
  return "<thead><tr><th style=\"width:28px\">N°</th><th style=\"text-align:left\">Désignation</th>"
         "<th style=\"width:42px\">U</th><th style=\"width:" + px(c.qDevis) + "\">Qté devis</th>"
         "<th style=\"width:" + px(c.qPrec) + "\">Qté sit. préc.</th><th style=\"width:" + px(c.qMois) + "\">Qté du mois</th>"
         "<th style=\"width:" + px(c.pu) + "\">P.U. HT</th><th style=\"width:" + px(c.avancement) + "\">Avancement</th>"
         "<th style=\"width:" + px(c.montant) + "\">Montant HT cumulé</th></tr></thead>";
}

ColonnesSituation colonnesSituation(const SituationCalculee& c) {
  ColonnesSituation k;
  for (const LotSituation& lot : c.parLot) {
    for (const LigneSituation& ls : lot.lignes) {
      k.qDevis.tenir(qty(ls.qteDevis), 10);
      k.qPrec.tenir(qty(ls.qtePrecedente), 10);
      k.qMois.tenir(qty(ls.qteMois), 10);
      k.pu.tenir(montant(ls.pu), 10);
      k.avancement.tenir(money(ls.pctAffiche) + " %", 10);
      k.montant.tenir(montant(ls.montantCumule), 10);
    }
    k.montant.tenir(montant(lot.sousTotal), 10, true);
  }
  for (double v : {c.totalCumuleHT, c.montantHT, c.totalTTC}) k.montant.tenir(montant(v), 10, true);
  for (double v : {c.deductionPrecedente, c.remiseMontant, c.rgMontant}) k.montant.tenir("− " + montant(v), 10, true);
  for (const GroupeTaux& g : c.parTaux) k.montant.tenir(montant(g.tvaMontant), 10, true);
  // The net to pay is set larger.
  k.montant.tenir(montant(c.netAPayer), 11.5, true);
  return k;
}

std::vector<GroupeLignes> lignesSituation(const State& s, const SituationCalculee& c) {
  std::vector<GroupeLignes> groupes;
  const bool avecBlocs = multiBlocsActifs(s);
  std::optional<std::string> blocOuvert;
  double sousTotalBloc = 0;
  auto fermerBloc = [&]() {
    if (!blocOuvert) return;
    const Value* b = trouverBloc(s, *blocOuvert);
    groupes.push_back({ligneTotal("pv-tot", "Sous-total " + esc(b ? champTexte((*b)["nom"]) : std::string()),
                                  montant(roundMoney(sousTotalBloc))),
                       false});
  };
  int numero = 0;
  for (const LotSituation& lot : c.parLot) {
    if (avecBlocs) {
      const std::string bloc = champTexte((*lot.sec)["blocId"]);
      if (!blocOuvert || *blocOuvert != bloc) {
        fermerBloc();
        const Value* b = trouverBloc(s, bloc);
        groupes.push_back({bandeau("pv-bloc", b ? champTexte((*b)["nom"]) : std::string()), true});
        blocOuvert = bloc;
        sousTotalBloc = 0;
      }
      sousTotalBloc = roundMoney(sousTotalBloc + lot.sousTotal);
    }
    groupes.push_back({bandeauHTML("pv-lot", lotLabelAvecTvaHTML(s, *lot.sec)), true});
    for (const LigneSituation& ls : lot.lignes) {
      const Value& l = *ls.ligne;
      std::string h = "<tr><td class=\"pv-num\">" + std::to_string(++numero) + "</td>";
      h += "<td class=\"pv-des\">" + esc(champTexte(l["designation"])) + "</td>";
      h += "<td class=\"pv-c pv-u\">" + esc(champTexte(l["unite"])) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qteDevis)) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qtePrecedente)) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qteMois)) + "</td>";
      h += "<td class=\"pv-n\">" + montant(ls.pu) + "</td>";
      h += "<td class=\"pv-n\">" + money(ls.pctAffiche) + " %</td>";
      h += "<td class=\"pv-n\">" + montant(ls.montantCumule) + "</td></tr>";
      groupes.push_back({h, false});
    }
    groupes.push_back({ligneTotal("pv-tot", "Sous-total " + lotLabelHTML(s, *lot.sec), montant(lot.sousTotal)), false});
  }
  if (avecBlocs) fermerBloc();
  return groupes;
}

std::string totauxSituation(const SituationCalculee& c, const Value& situation) {
  using Genre = LigneTotalSituation::Genre;
  std::string h;
  for (const LigneTotalSituation& t : lignesTotauxSituation(c, situation, SupportSituation::Impression)) {
    const std::string valeur = (t.retranche ? "− " : "") + montant(t.montant);
    h += ligneTotal(t.genre == Genre::Net ? "pv-ttc" : "pv-tot", esc(t.libelle), esc(valeur));
    if (t.genre == Genre::Tva && !t.mention.empty()) {
      h += "<tr><td colspan=\"" + std::to_string(kColonnes) +
           "\" style=\"font-size:8px;color:#555;font-style:italic;padding:3px 6px\">" + esc(t.mention) + "</td></tr>";
    }
  }
  return h;
}

std::string enTeteSituation(const State& s, const PiedSociete& pied, const Value& situation, int numPage) {
  std::string h = "<div class=\"pv-entete\">" + enteteLogoSociete(s.societe) + "</div>";
  h += "<div class=\"pv-titre\">" + esc(situations::titreCompletSituation(situation)) + "</div>";
  const std::string numero = trimJs(champTexte(s.devisNumero));
  const std::string client = trimJs(champTexte(s.clientNom));
  std::string sousTitre = "Devis n° " + (numero.empty() ? std::string("—") : numero) + " — au " +
                          dateFr(champTexte(situation["date"]));
  if (!client.empty()) sousTitre += " — " + client;
  h += "<div class=\"pv-soustitre\">" + esc(sousTitre) + "</div>";
  if (numPage != 1) return h;
  h += "<table class=\"pv-parties\"><tr><td>";
  h += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libEmetteurMaj)) + "</div>";
  h += "<div class=\"pv-parnom\">" + esc(champTexte(s.societe["nom"])) + "</div>";
  h += "<div class=\"pv-partxt\">" + esc(pied.l1) + "<br>" + esc(pied.l2) + "</div>";
  h += "</td><td>";
  h += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libClientMaj)) + "</div>";
  h += "<div class=\"pv-parnom\">" + esc(client.empty() ? "—" : client) + "</div>";
  std::string adresses;
  for (const Value* v : {&s.clientAdresse, &s.adresseChantier}) {
    const std::string t = champTexte(*v);
    if (trimJs(t).empty()) continue;
    adresses += (adresses.empty() ? "" : "\n") + t;
  }
  h += "<div class=\"pv-partxt pv-parclient\">" + esc(adresses) + "</div>";
  h += "</td></tr></table>";
  return h;
}

}  // namespace

std::string libelleDeduction(const SituationCalculee& c, const std::string& sep) {
  if (roundMoney(c.deduction - c.deductionPrecedente) != 0) return kDeductionDejaFacture;
  if (!c.precedente) return "Déduction situation précédente";
  return "Déduction situation n°" + sep + champTexte((*c.precedente)["numero"]) + " précédente";
}

std::vector<LigneTotalSituation> lignesTotauxSituation(const SituationCalculee& c, const Value& situation,
                                                       SupportSituation support) {
  using Genre = LigneTotalSituation::Genre;
  const bool ecran = support == SupportSituation::Ecran;
  std::vector<LigneTotalSituation> r;
  const auto ajouter = [&](Genre g, std::string libelle, double v, bool retranche = false, std::string mention = "") {
    r.push_back({g, std::move(libelle), v, retranche, std::move(mention)});
  };
  ajouter(Genre::Cumul, ecran ? "Sous-total cumulé HT (à ce jour)" : "Sous-total cumulé HT", c.totalCumuleHT);
  ajouter(Genre::Deduction, libelleDeduction(c, support == SupportSituation::Word ? " " : ""), c.deduction, true);
  if (c.remisePct > 0) ajouter(Genre::Remise, "Remise (" + money(c.remisePct) + " %)", c.remiseMontant, true);
  ajouter(Genre::TotalHT, ecran ? "TOTAL H.T. (situation n°" + champTexte(situation["numero"]) + ")" : "TOTAL H.T.",
          c.montantHT);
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
  cfg.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  cfg.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return cfg;
}

}  // namespace qv
