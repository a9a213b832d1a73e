#include "print/interne.h"

#include <algorithm>

#include "company/produit.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "needs/besoins.h"

namespace qv {

using json::Value;

namespace {

std::string montant(double v) { return money(v) + " " + DEV(); }
std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }

// Designation with its code in the code style.
std::string designationAvecCode(std::string_view code, std::string_view designation) {
  std::string h;
  if (!code.empty()) h += "<span class=\"pv-code\">[" + esc(code) + "] </span>";
  return h + esc(designation);
}

std::string titreSection(const std::string& interieur) {
  return "<div class=\"pv-sdtitre\" style=\"margin-top:14px\">" + interieur + "</div>";
}

// ---- Breakdowns ----------------------------------------------------------------

const char* kCategories[] = {"fourniture", "materiel", "mainOeuvre"};

std::string celluleComposant(const Value* c) {
  if (!c) return "<td></td><td></td><td></td><td></td><td></td>";
  std::string h = "<td class=\"pv-des\">" + designationAvecCode(champTexte((*c)["code"]), champTexte((*c)["designation"])) + "</td>";
  h += "<td class=\"pv-c\">" + esc(champTexte((*c)["unite"])) + "</td>";
  h += "<td class=\"pv-n\">" + qty(num((*c)["quantite"])) + "</td>";
  h += "<td class=\"pv-n\">" + montant(num((*c)["pu"])) + "</td>";
  h += "<td class=\"pv-n\">" + montant(num((*c)["quantite"]) * num((*c)["pu"])) + "</td>";
  return h;
}

// ---- Site needs ------------------------------------------------------------------

std::string carte(const char* titre, double valeur, const std::string& detail, const std::string& couleur) {
  return "<div style=\"flex:1;border:1px solid #ddd;border-left:4px solid " + couleur +
         ";border-radius:4px;padding:6px 8px\"><div style=\"font-size:8px;color:#888;text-transform:uppercase\">" +
         esc(titre) + "</div><div style=\"font-size:13px;font-weight:bold;color:#1F3864\">" + montant(valeur) +
         "</div><div style=\"font-size:8px;color:#888\">" + esc(detail) + "</div></div>";
}

std::string recapitulatif(const TotauxBesoins& t, const AnalysePrix& a, const std::string& couleurPrincipale) {
  std::string h = "<div class=\"pv-sdbloc\"><div class=\"pv-sdtitre\">RÉCAPITULATIF GÉNÉRAL — TOUS LOTS</div>";
  h += "<div style=\"display:flex;gap:6px;margin-top:6px\">";
  h += carte("Total fournitures", t.totalFourniture, std::to_string(t.fourniture.size()) + " référence(s)", "#2E7D32");
  h += carte("Total matériel", t.totalMateriel, std::to_string(t.materiel.size()) + " poste(s)", "#C55A11");
  h += carte("Total main d'œuvre", t.totalMainOeuvre, money(t.heures) + " h", "#" + couleurPrincipale);
  h += carte("Déboursé sec", t.deboursSec, "hors frais généraux et marge", "#8a8a8a");
  h += std::string("<div style=\"flex:1;color:#fff;background:") + (a.margeGlobale < 0 ? "#C0272D" : "#0E7C5A") +
       ";border-radius:4px;padding:6px 8px\"><div style=\"font-size:8px;text-transform:uppercase\">Marge prévisionnelle</div>"
       "<div style=\"font-size:13px;font-weight:bold\">" + montant(a.margeGlobale) + "</div><div style=\"font-size:8px\">taux " +
       money(a.margePctGlobale) + " % · sur " + money(a.venteGlobale) + " " + esc(DEV()) + " vendus</div></div>";
  return h + "</div></div>";
}

std::optional<SectionImprimable> sectionCroisement(const CroisementBesoins& x, const char* titre) {
  if (x.lignes.empty()) return std::nullopt;
  SectionImprimable sec;
  sec.estTableau = true;
  sec.titreHTML = titreSection(std::string(titre) + " — QUANTITÉS PAR LOT ET TOTAL CHANTIER");
  sec.classeTable = "pv-table";
  const int nbLots = static_cast<int>(x.lotsTitres.size());
  const int largeur = std::max(46, nbLots > 0 ? 340 / nbLots : 340);
  std::string th = "<thead><tr><th style=\"text-align:left\">Désignation</th><th style=\"width:34px\">U</th>";
  for (const std::string& t : x.lotsTitres) th += "<th style=\"width:" + std::to_string(largeur) + "px\">" + esc(t) + "</th>";
  th += "<th style=\"width:64px\">Total</th><th style=\"width:58px\">P.U.</th><th style=\"width:76px\">Montant</th></tr></thead>";
  sec.theadHTML = th;
  for (const LigneCroisement& l : x.lignes) {
    std::string h = "<tr><td class=\"pv-des\">" + designationAvecCode(l.code, l.designation) + "</td><td class=\"pv-c\">" +
                    esc(l.unite) + "</td>";
    for (double q : l.parLot) h += "<td class=\"pv-n\">" + (q == 0 ? std::string("—") : qty(q)) + "</td>";
    h += "<td class=\"pv-n\"><b>" + qty(l.total) + "</b></td><td class=\"pv-n\">" + montant(l.pu) + "</td><td class=\"pv-n\">" +
         montant(l.montantTotal) + "</td></tr>";
    sec.groupes.push_back({h, false});
  }
  return sec;
}

std::string celluleBesoin(const LigneBesoin* b) {
  if (!b) return "<td></td><td></td><td></td>";
  return "<td class=\"pv-des\">" + designationAvecCode(b->code, b->designation) + "</td><td class=\"pv-n\">" + qty(b->quantite) +
         " " + esc(b->unite) + "</td><td class=\"pv-n\">" + montant(b->montant) + "</td>";
}

SectionImprimable sectionLot(const LotBesoins& lot) {
  SectionImprimable sec;
  sec.estTableau = true;
  sec.titreHTML = titreSection(esc(lot.titre));
  sec.classeTable = "pv-sd3";
  std::string th = "<colgroup>";
  for (int i = 0; i < 3; ++i) th += "<col><col style=\"width:66px\"><col style=\"width:66px\">";
  th += "</colgroup><thead><tr class=\"pv-sd3cat\"><th colspan=\"3\">FOURNITURES</th><th colspan=\"3\">MATÉRIEL</th>"
        "<th colspan=\"3\">MAIN D'ŒUVRE</th></tr><tr class=\"pv-sd3col\">";
  for (int i = 0; i < 3; ++i) th += "<th>Désignation</th><th>Qté</th><th>Montant</th>";
  sec.theadHTML = th + "</tr></thead>";
  const std::size_t n = std::max<std::size_t>({1, lot.fourniture.size(), lot.materiel.size(), lot.mainOeuvre.size()});
  auto ieme = [](const std::vector<LigneBesoin>& v, std::size_t i) { return i < v.size() ? &v[i] : nullptr; };
  double totaux[3] = {0, 0, 0};
  double heures = 0;
  for (const LigneBesoin& b : lot.fourniture) totaux[0] += b.montant;
  for (const LigneBesoin& b : lot.materiel) totaux[1] += b.montant;
  for (const LigneBesoin& b : lot.mainOeuvre) {
    totaux[2] += b.montant;
    heures += b.quantite;
  }
  for (std::size_t i = 0; i < n; ++i) {
    sec.groupes.push_back({"<tr>" + celluleBesoin(ieme(lot.fourniture, i)) + celluleBesoin(ieme(lot.materiel, i)) +
                               celluleBesoin(ieme(lot.mainOeuvre, i)) + "</tr>",
                           false});
  }
  sec.queueHTML = "<tr class=\"pv-sd3subtot\"><td colspan=\"2\">TOTAL</td><td>" + montant(totaux[0]) +
                  "</td><td colspan=\"2\">TOTAL</td><td>" + montant(totaux[1]) + "</td><td colspan=\"2\">TOTAL (" +
                  money(heures) + " h)</td><td>" + montant(totaux[2]) + "</td></tr>";
  if (lot.lignesSansSD > 0) {
    sec.piedHTML = "<div style=\"color:#C55A11;font-size:9px;margin-top:3px\">⚠ " + std::to_string(lot.lignesSansSD) +
                   " ligne(s) de ce lot sans sous-détail ne sont pas comptées ci-dessus.</div>";
  }
  return sec;
}

std::optional<SectionImprimable> sectionAnalyse(const AnalysePrix& a) {
  if (a.lignes.empty()) return std::nullopt;
  SectionImprimable sec;
  sec.estTableau = true;
  std::string resume = " — Déboursé " + montant(a.deboursGlobal) + " · Vente " + montant(a.venteGlobale) + " · Marge " +
                       montant(a.margeGlobale) + " (" + money(a.margePctGlobale) + " %)";
  if (a.remisePct > 0) resume += " · remise commerciale de " + money(a.remisePct) + " % déjà déduite";
  sec.titreHTML = titreSection("<span>ANALYSE DES PRIX — ARTICLE PAR ARTICLE</span><span style=\"font-weight:normal;font-size:10px\">" +
                               esc(resume) + "</span>");
  sec.classeTable = "pv-table";
  sec.theadHTML =
      "<thead><tr><th style=\"text-align:left\">Article</th><th style=\"width:38px\">Qté</th><th style=\"width:46px\">U</th>"
      "<th style=\"width:50px\">Fourn. /u</th><th style=\"width:50px\">Matér. /u</th><th style=\"width:50px\">M.O. /u</th>"
      "<th style=\"width:56px\">Déboursé /u</th><th style=\"width:30px\">Coef</th><th style=\"width:52px\">PU vente</th>"
      "<th style=\"width:60px\">Total vente</th><th style=\"width:56px\">Marge</th><th style=\"width:38px\">%</th>"
      "<th style=\"width:36px\">Part</th></tr></thead>";
  for (const LigneAnalyse& l : a.lignes) {
    std::string h = "<tr><td class=\"pv-des\">" + esc(l.designation) + "<br><span class=\"pv-code\">" + esc(l.lot) +
                    "</span></td><td class=\"pv-n\">" + qty(l.quantite) + "</td><td class=\"pv-c\">" + esc(l.unite) + "</td>";
    for (double v : {l.fournU, l.matU, l.moU, l.deboursU}) h += "<td class=\"pv-n\">" + montant(v) + "</td>";
    h += "<td class=\"pv-c\">" + esc(l.coefTexte) + "</td>";
    for (double v : {l.puVente, l.venteTotal, l.marge}) h += "<td class=\"pv-n\">" + montant(v) + "</td>";
    h += "<td class=\"pv-n\">" + money(l.margePct) + "%</td><td class=\"pv-n\">" + money(l.part) + "%</td></tr>";
    sec.groupes.push_back({h, false});
  }
  sec.queueHTML = "<tr class=\"pv-sdpu\"><td>TOTAL CHANTIER</td><td></td><td></td><td></td><td></td><td></td><td class=\"pv-n\">" +
                  montant(a.deboursGlobal) + "</td><td></td><td></td><td class=\"pv-n\">" + montant(a.venteGlobale) +
                  "</td><td class=\"pv-n\">" + montant(a.margeGlobale) + "</td><td class=\"pv-n\">" + money(a.margePctGlobale) +
                  "%</td><td class=\"pv-n\">100%</td></tr>";
  std::string note = "Marge = prix de vente − déboursé sec ; elle couvre les frais généraux, l'encadrement et le bénéfice.";
  if (a.remisePct > 0) {
    note += " Le prix de vente retenu ici tient compte de la remise commerciale du devis (" + money(a.remisePct) +
            " %) : la marge affichée est donc la marge réellement encaissée.";
  }
  sec.piedHTML = "<div style=\"font-size:9px;color:#666;margin-top:4px\">" + esc(note) + "</div>";
  return sec;
}

}  // namespace

std::string enTeteInterne(const State& s, std::string_view titre, bool sansBandeau) {
  std::string h = "<div class=\"pv-entete\">" + enteteLogoSociete(s.societe) + "</div>";
  if (!sansBandeau) h += "<div class=\"pv-interne\">" + esc(BANDEAU_INTERNE) + "</div>";
  h += "<div class=\"pv-titre\">" + esc(titre) + "</div>";
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = esc(std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : numero));
  const std::string client = texteSaisi(s.clientNom);
  if (!client.empty()) sous += " — " + esc(client);
  const std::string chantier = texteSaisi(s.adresseChantier);
  if (!chantier.empty()) sous += "<br>Chantier : " + esc(chantier);
  return h + "<div class=\"pv-soustitre\">" + sous + "</div>";
}

std::string _piedInterneNumerote(const PiedSociete& pied, const PiedReglages& reglages, int numPage, int nbPages) {
  std::string h = "<div class=\"pv-pied\">";
  if (reglages.avecCoordonnees) {
    h += esc(pied.l1) + "<br>" + esc(pied.l2);
    if (!pied.l2.empty()) h += " — ";
  }
  h += "<i>Document interne, usage strictement professionnel</i><br>";
  if (!trimJs(reglages.mention).empty()) h += esc(reglages.mention) + "<br>";
  h += "<span style=\"font-size:6.5px;color:#888\">Établi avec QUILVOR — Métré · Estimation · Devis</span><br>";
  h += "<span style=\"color:#999\">Page " + std::to_string(numPage) + " / " + std::to_string(nbPages) + "</span>";
  return h + "</div>";
}

std::string buildSousDetailTableImprimable(const Value& sd, std::string_view unite) {
  std::string h = "<table class=\"pv-sd3\"><colgroup>";
  for (int i = 0; i < 3; ++i)
    h += "<col><col class=\"pv-sd3u\"><col class=\"pv-sd3q\"><col class=\"pv-sd3pu\"><col class=\"pv-sd3t\">";
  h += "</colgroup><thead><tr class=\"pv-sd3cat\"><th colspan=\"5\">FOURNITURE</th><th colspan=\"5\">MATÉRIEL</th>"
       "<th colspan=\"5\">MAIN D'ŒUVRE</th></tr><tr class=\"pv-sd3col\">";
  for (int i = 0; i < 3; ++i) h += "<th>Désignation</th><th>U</th><th>Q</th><th>P.U.</th><th>P.Total</th>";
  h += "</tr></thead><tbody>";
  std::size_t n = 1;
  for (const char* c : kCategories) n = std::max(n, sd[c].items().size());
  for (std::size_t i = 0; i < n; ++i) {
    h += "<tr>";
    for (const char* c : kCategories) {
      const auto& liste = sd[c].items();
      h += celluleComposant(i < liste.size() ? &liste[i] : nullptr);
    }
    h += "</tr>";
  }
  double bruts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k)
    for (const Value& c : sd[kCategories[k]].items()) bruts[k] += num(c["quantite"]) * num(c["pu"]);
  const PrixSousDetail p = computeSousDetail(sd);
  auto ligne = [](const char* classe, const std::string& a, const std::string& va, const std::string& b,
                  const std::string& vb, const std::string& c, const std::string& vc) {
    return std::string("<tr class=\"") + classe + "\"><td colspan=\"4\" class=\"pv-sd3label\">" + a + "</td><td>" + va +
           "</td><td colspan=\"4\" class=\"pv-sd3label\">" + b + "</td><td>" + vb +
           "</td><td colspan=\"4\" class=\"pv-sd3label\">" + c + "</td><td>" + vc + "</td></tr>";
  };
  h += ligne("pv-sd3subtot", "TOTAL FOURNITURE", montant(bruts[0]), "TOTAL MATÉRIEL", montant(bruts[1]),
             "TOTAL MAIN D'ŒUVRE", montant(bruts[2]));
  h += ligne("pv-sd3params", "PERTE (%)", esc(champTexte(sd["perte"])), "RENDEMENT", esc(champTexte(sd["rendementMateriel"])),
             "RENDEMENT", esc(champTexte(sd["rendementMo"])));
  h += ligne("pv-sd3subtot", "TOTAL FOURNITURE (net)", montant(p.totFournNet), "TOTAL MATÉRIEL (net)", montant(p.totMatNet),
             "TOTAL M.O. (net)", montant(p.totMoNet));
  h += ligne("pv-sd3general", "TOTAL GÉNÉRAL", montant(p.totalGeneral), "COEFFICIENT", esc(champTexte(sd["coef"])),
             "PRIX DE VENTE HT / " + esc(unite), montant(p.totalHT));
  return h + "</tbody></table>";
}

std::optional<CfgBlocsImprimable> cfgSousDetailsInterne(const State& s, const PiedSociete& pied) {
  CfgBlocsImprimable c;
  const auto numeros = numerosLignesDevis(s);
  for (const Value& sec : s.sections.items()) {
    for (const Value* l : lignesRetenues(sec)) {
      if (!aSousDetail(*l)) continue;
      auto it = numeros.find(champTexte((*l)["id"]));
      const std::string numero = it == numeros.end() ? std::string("?") : it->second;
      std::string h = "<div class=\"pv-sdbloc\"><div class=\"pv-sdtitre\">" + esc("N° " + numero + " — " + lotLabelAvecBloc(s, sec) +
                                                                                  " — " + champTexte((*l)["designation"])) +
                      " <span style=\"font-weight:normal\">(" + esc(champTexte((*l)["unite"])) + ")</span></div>";
      h += buildSousDetailTableImprimable((*l)["sousDetail"], champTexte((*l)["unite"])) + "</div>";
      c.blocs.push_back(std::move(h));
    }
  }
  if (c.blocs.empty()) return std::nullopt;
  c.paysage = true;
  const std::string entete = enTeteInterne(s, "SOUS-DÉTAILS DE PRIX", true);
  c.construireEnTete = [entete](int, int) { return entete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedInterneNumerote(pied, reglages, k, n); };
  return c;
}

std::optional<CfgDocumentMultiTable> cfgBesoinsInterne(const State& s, const PiedSociete& pied) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) return std::nullopt;
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  CfgDocumentMultiTable c;
  c.paysage = true;
  SectionImprimable recap;
  recap.html = recapitulatif(t, a, couleurPrincipaleDoc(s.miseEnPage));
  c.sections.push_back(std::move(recap));
  if (auto x = sectionCroisement(croisementBesoinsParLot(s, lots, Categorie::fourniture), "MATÉRIAUX")) c.sections.push_back(*x);
  if (auto x = sectionCroisement(croisementBesoinsParLot(s, lots, Categorie::materiel), "MATÉRIEL")) c.sections.push_back(*x);
  for (const LotBesoins& lot : lots) c.sections.push_back(sectionLot(lot));
  if (auto x = sectionAnalyse(a)) c.sections.push_back(*x);
  const std::string entete = enTeteInterne(s, "BESOINS DU CHANTIER");
  c.construireEnTete = [entete](int, int) { return entete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedInterneNumerote(pied, reglages, k, n); };
  return c;
}

std::string titreImpressionInterne(const State& s, std::string_view prefixe) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  std::replace(numero.begin(), numero.end(), '/', '-');
  return std::string(prefixe) + numero;
}

}  // namespace qv
