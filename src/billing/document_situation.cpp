#include "billing/document_situation.h"

#include "billing/ecran_situations.h"
#include "company/produit.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/devis_client.h"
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

std::string bandeau(const char* classe, const std::string& texte) {
  return "<tr><td colspan=\"" + std::to_string(kColonnes) + "\" class=\"" + classe + "\">" + esc(texte) + "</td></tr>";
}

std::string enTeteColonnes() {
  return "<thead><tr><th style=\"width:28px\">N°</th><th style=\"text-align:left\">Désignation</th>"
         "<th style=\"width:42px\">U</th><th style=\"width:64px\">Qté devis</th>"
         "<th style=\"width:80px\">Qté sit. préc.</th><th style=\"width:74px\">Qté du mois</th>"
         "<th style=\"width:70px\">P.U. HT</th><th style=\"width:76px\">Avancement</th>"
         "<th style=\"width:96px\">Montant HT cumulé</th></tr></thead>";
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
    groupes.push_back({bandeau("pv-lot", lotLabelAvecTva(s, *lot.sec)), true});
    for (const LigneSituation& ls : lot.lignes) {
      const Value& l = *ls.ligne;
      std::string h = "<tr><td class=\"pv-num\">" + std::to_string(++numero) + "</td>";
      h += "<td class=\"pv-des\">" + esc(champTexte(l["designation"])) + "</td>";
      h += "<td class=\"pv-c\">" + esc(champTexte(l["unite"])) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qteDevis)) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qtePrecedente)) + "</td>";
      h += "<td class=\"pv-c\">" + esc(qty(ls.qteMois)) + "</td>";
      h += "<td class=\"pv-n\">" + montant(ls.pu) + "</td>";
      h += "<td class=\"pv-n\">" + money(ls.pctAffiche) + " %</td>";
      h += "<td class=\"pv-n\">" + montant(ls.montantCumule) + "</td></tr>";
      groupes.push_back({h, false});
    }
    groupes.push_back({ligneTotal("pv-tot", "Sous-total " + esc(lotLabel(s, *lot.sec)), montant(lot.sousTotal)), false});
  }
  if (avecBlocs) fermerBloc();
  return groupes;
}

std::string totauxSituation(const SituationCalculee& c, const Value& situation) {
  std::string h = ligneTotal("pv-tot", "Sous-total cumulé HT", montant(c.totalCumuleHT));
  h += ligneTotal("pv-tot", esc(libelleDeduction(c, "")), "− " + montant(c.deductionPrecedente));
  if (c.remisePct > 0) {
    h += ligneTotal("pv-tot", "Remise (" + money(c.remisePct) + " %)", "− " + montant(c.remiseMontant));
  }
  h += ligneTotal("pv-tot", "TOTAL H.T.", montant(c.montantHT));
  h += lignesTvaImprimees(c.parTaux, kColonnes - 1);
  h += ligneTotal("pv-tot", "TOTAL TTC", montant(c.totalTTC));
  h += ligneTotal("pv-tot", esc(libelleRetenue(c)), "− " + montant(c.rgMontant));
  h += ligneTotal("pv-ttc", "NET À PAYER — " + esc(situations::titreCompletSituation(situation)), montant(c.netAPayer));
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
  if (!c.precedente) return "Déduction situation précédente";
  return "Déduction situation n°" + sep + champTexte((*c.precedente)["numero"]) + " précédente";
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
  cfg.theadHTML = enTeteColonnes();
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
