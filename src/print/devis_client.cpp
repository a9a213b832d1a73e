#include "print/devis_client.h"

#include <optional>

#include "company/produit.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/lignes_devis.h"
#include "print/mise_en_page.h"

namespace qv {

namespace {

std::string montant(double v) { return montantDevis(v); }

std::string texteSaisi(const json::Value& v) { return trimJs(champTexte(v)); }

// One total row: the label over 5 columns, right aligned, then the amount.
std::string ligneTotal(const std::string& classe, const std::string& libelle, const std::string& valeur) {
  return "<tr class=\"" + classe + "\"><td colspan=\"5\" style=\"text-align:right\">" + libelle +
         "</td><td class=\"pv-n\">" + valeur + "</td></tr>";
}

std::string bandeauHTML(const char* classe, const std::string& html) {
  return std::string("<tr><td colspan=\"6\" class=\"") + classe + "\">" + html + "</td></tr>";
}

std::string bandeau(const char* classe, const std::string& texte) { return bandeauHTML(classe, esc(texte)); }

std::string enTeteColonnes() {
  return "<thead><tr><th style=\"width:34px\">N°</th><th style=\"text-align:left\">Désignation</th>"
         "<th style=\"width:62px\">Qté</th><th style=\"width:68px\">Unité</th>"
         "<th style=\"width:100px\">P.U. HT</th><th style=\"width:110px\">Total HT</th></tr></thead>";
}

std::vector<GroupeLignes> lignesDuDevis(const State& s) {
  std::vector<GroupeLignes> groupes;
  for (const LigneDetailDevis& l : lignesDetailDevis(s)) {
    switch (l.genre) {
      case LigneDetailDevis::Genre::bloc:
        groupes.push_back({bandeau("pv-bloc", l.nomBloc), true});
        break;
      case LigneDetailDevis::Genre::lot:
        groupes.push_back({bandeauHTML("pv-lot", lotLabelAvecTvaHTML(s, *l.lot)), true});
        break;
      case LigneDetailDevis::Genre::ligne: {
        std::string h = "<tr><td class=\"pv-num\">" + esc(l.numero) + "</td>";
        h += "<td class=\"pv-des\">" + esc(l.designation) + "</td>";
        h += "<td class=\"pv-c\">" + esc(l.quantite) + "</td>";
        h += "<td class=\"pv-c pv-u\">" + esc(l.unite) + "</td>";
        h += "<td class=\"pv-n\">" + l.prixUnitaire + "</td>";
        h += "<td class=\"pv-n\">" + l.montant + "</td></tr>";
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
        h += "<tr><td colspan=\"6\" style=\"font-size:8px;color:#555;font-style:italic;padding:3px 6px\">" +
             esc(l.libelle) + "</td></tr>";
        break;
    }
  }
  return h;
}

std::string enTeteDevis(const State& s, const PiedSociete& pied, int numPage) {
  std::string h = "<div class=\"pv-entete\">" + enteteLogoSociete(s.societe) + "</div>";
  const std::string numero = texteSaisi(s.devisNumero);
  h += "<div class=\"pv-titre\">" + esc(std::string(PRODUIT.DOC)) + " N° " + esc(numero.empty() ? "—" : numero) + "</div>";
  const std::string client = texteSaisi(s.clientNom);
  const std::string chantier = texteSaisi(s.adresseChantier);
  if (!client.empty() || !chantier.empty()) {
    std::string ligne = client;
    if (!chantier.empty()) ligne += (ligne.empty() ? "" : " — ") + std::string("Chantier : ") + chantier;
    h += "<div class=\"pv-soustitre\">" + esc(texteEnTete(ligne, BORNES_LIGNE_EN_TETE)) + "</div>";
  }
  if (numPage != 1) return h;
  h += "<table class=\"pv-parties\"><tr><td>";
  h += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libEmetteurMaj)) + "</div>";
  h += "<div class=\"pv-parnom\">" + esc(texteEnTete(champTexte(s.societe["nom"]), BORNES_LIGNE_EN_TETE)) + "</div>";
  h += "<div class=\"pv-partxt\">" + esc(texteEnTete(pied.l1, BORNES_ADRESSE_EN_TETE)) + "<br>" +
       esc(texteEnTete(pied.l2, BORNES_ADRESSE_EN_TETE)) + "</div>";
  h += "</td><td>";
  h += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libClientMaj)) + "</div>";
  h += "<div class=\"pv-parnom\">" + esc(client.empty() ? "—" : texteEnTete(client, BORNES_LIGNE_EN_TETE)) + "</div>";
  h += "<div class=\"pv-partxt pv-parclient\">" + esc(texteEnTete(champTexte(s.clientAdresse), BORNES_ADRESSE_EN_TETE)) + "</div>";
  h += "</td></tr></table>";
  const std::string objet = texteSaisi(s.objet);
  if (!objet.empty()) {
    h += "<div class=\"pv-h2\">" + esc(std::string(PRODUIT.objetTitre)) + "</div>";
    h += "<div class=\"pv-objet\">" + esc(texteEnTete(champTexte(s.objet), BORNES_OBJET_EN_TETE)) + "</div>";
  }
  h += "<div class=\"pv-h2\">" + esc(std::string(PRODUIT.detailTitrePdf)) + "</div>";
  return h;
}

std::string clotureDevis(const State& s, const Totaux& t) {
  std::string h;
  const std::vector<RecapBloc> recap = recapParBlocDevis(s);
  if (recap.size() > 1) {
    h += "<div class=\"pv-h2\">RÉCAPITULATIF PAR BÂTIMENT</div>";
    h += "<table class=\"pv-table\" style=\"margin-bottom:16px\"><thead><tr><th style=\"text-align:left\">Bâtiment</th>"
         "<th style=\"width:140px\">Total HT</th></tr></thead><tbody>";
    for (const RecapBloc& b : recap) {
      h += "<tr><td class=\"pv-des\"><b>" + esc(b.nom) + "</b></td><td class=\"pv-n\">" + montant(b.montant) + "</td></tr>";
    }
    h += "</tbody></table>";
  }
  h += "<div class=\"pv-h2\">MODALITES</div>";
  const auto& echeances = s.echeances.items();
  if (!echeances.empty()) {
    const std::vector<double> montants = montantsEcheances(t.totalHT, s.echeances);
    h += "<div class=\"pv-modal\">• Échéancier de règlement :</div>";
    for (std::size_t i = 0; i < echeances.size(); ++i) {
      const double m = i < montants.size() ? montants[i] : 0;
      h += "<div class=\"pv-modal pv-modal2\">– " + esc(champTexte(echeances[i]["label"])) + " : " +
           esc(champTexte(echeances[i]["pct"])) + "% soit " + montant(m) + " HT</div>";
    }
  }
  const json::Value& soc = s.societe;
  h += "<table class=\"pv-signature\"><tr><td class=\"pv-sigcase\">";
  h += "<div class=\"pv-sigtitre\">L'ENTREPRISE</div>";
  h += "<div class=\"pv-siglieu\">" + esc(champTexte(soc["ville"])) + ", le " + esc(dateFr(s.dateDevis)) + "</div>";
  h += "<div class=\"pv-sigrole\">" + esc(champTexte(soc["signataireFonction"])) + "</div>";
  h += "<div class=\"pv-signom\">" + esc(champTexte(soc["signataireNom"])) + "</div>";
  h += "<div class=\"pv-sigespace\"></div></td><td class=\"pv-sigvide\"></td><td class=\"pv-sigcase\">";
  h += "<div class=\"pv-sigtitre\">LE CLIENT</div>";
  h += "<div class=\"pv-siglieu\">Date : " + std::string(38, '.') + "</div>";
  h += "<div class=\"pv-sigrole\">Mention « Bon pour accord »</div>";
  h += "<div class=\"pv-signom\">manuscrite, précédée de la signature</div>";
  h += "<div class=\"pv-sigespace\"></div></td></tr></table>";
  return h;
}

}  // namespace

std::vector<RecapBloc> recapParBlocDevis(const State& s) {
  std::vector<RecapBloc> recap;
  if (!multiBlocsActifs(s)) return recap;
  std::vector<std::optional<double>> montants(s.blocs.size());
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject() || lignesRetenues(sec).empty()) continue;
    const std::string bloc = champTexte(sec["blocId"]);
    if (bloc.empty()) continue;
    for (std::size_t i = 0; i < s.blocs.size(); ++i) {
      if (champTexte(s.blocs[i]["id"]) != bloc) continue;
      montants[i] = roundMoney(montants[i].value_or(0) + sectionTotal(sec));
      break;
    }
  }
  for (std::size_t i = 0; i < s.blocs.size(); ++i) {
    if (montants[i]) recap.push_back({champTexte(s.blocs[i]["id"]), champTexte(s.blocs[i]["nom"]), *montants[i]});
  }
  return recap;
}
std::vector<RecapBloc> recapParBlocDevis() { return recapParBlocDevis(etat()); }

CfgTableauImprimable cfgDevisClient(const State& s, const PaysDevis& pays, const PiedSociete& pied, bool paysage) {
  const Totaux t = computeTotals(s, pays);
  CfgTableauImprimable c;
  c.classeTable = "pv-table pv-presta";
  c.theadHTML = enTeteColonnes();
  c.lignes = lignesDuDevis(s);
  c.queueHTML = totauxDuDevis(t);
  c.apresTableauHTML = clotureDevis(s, t);
  c.paysage = paysage;
  // The header depends on the page number only; the state is read when the
  // request is built, so later edits do not change a request in flight.
  const std::string entete1 = enTeteDevis(s, pied, 1);
  const std::string enteteN = enTeteDevis(s, pied, 2);
  c.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

ResultatTableau paginerDevisClient() {
  const bool paysage = orientationDe("devis") == "paysage";
  return paginerTableauImprimable(cfgDevisClient(etat(), paysActif(), piedSocieteTexte(), paysage));
}

std::string titreImpressionDevis(const State& s, std::string_view prefixeEntreprise) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    if (c == '/') c = '-';
  }
  return std::string(PRODUIT.DOC) + "_" + std::string(prefixeEntreprise) + numero;
}

}  // namespace qv
