#include "print/interne.h"

#include <algorithm>

#include "company/produit.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "needs/besoins.h"
#include "print/largeur_texte.h"
#include "print/lignes_internes.h"

namespace qv {

using json::Value;

namespace {

std::string montant(double v) { return montantInterne(v); }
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

// Size of the text of the paginated tables and of the breakdown tables, and
// the side paddings and border of their cells, in pixels.
constexpr double TAILLE_TABLE_PX = 10;
constexpr double MARGES_TABLE_PX = 13;
constexpr double TAILLE_SD3_PX = 9;
std::string px(const ColonneChiffres& c) { return json::numberToText(c.largeur()) + "px"; }

// ---- Breakdowns ----------------------------------------------------------------

std::string celluleComposant(const std::optional<ComposantTable>& c) {
  if (!c) return "<td></td><td></td><td></td><td></td><td></td>";
  std::string h = "<td class=\"pv-des\">" + designationAvecCode(c->code, c->designation) + "</td>";
  h += "<td class=\"pv-c\">" + esc(c->unite) + "</td>";
  h += "<td class=\"pv-n\">" + c->quantite + "</td>";
  h += "<td class=\"pv-n\">" + c->prixUnitaire + "</td>";
  h += "<td class=\"pv-n\">" + c->total + "</td>";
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
  // Figure columns widened where their widest figure needs it.
  std::vector<ColonneChiffres> lotsCol(x.lotsTitres.size(), ColonneChiffres{static_cast<double>(largeur), MARGES_TABLE_PX});
  ColonneChiffres totalCol{64, MARGES_TABLE_PX}, puCol{58, MARGES_TABLE_PX}, montantCol{76, MARGES_TABLE_PX};
  for (const LigneCroisement& l : x.lignes) {
    for (std::size_t i = 0; i < l.parLot.size() && i < lotsCol.size(); ++i) lotsCol[i].tenir(qty(l.parLot[i]), TAILLE_TABLE_PX);
    totalCol.tenir(qty(l.total), TAILLE_TABLE_PX, true);
    puCol.tenir(montant(l.pu), TAILLE_TABLE_PX);
    montantCol.tenir(montant(l.montantTotal), TAILLE_TABLE_PX);
  }
  std::string th = "<thead><tr><th style=\"text-align:left\">Désignation</th><th style=\"width:34px\">U</th>";
  for (std::size_t i = 0; i < x.lotsTitres.size(); ++i) th += "<th style=\"width:" + px(lotsCol[i]) + "\">" + esc(x.lotsTitres[i]) + "</th>";
  th += "<th style=\"width:" + px(totalCol) + "\">Total</th><th style=\"width:" + px(puCol) + "\">P.U.</th><th style=\"width:" +
        px(montantCol) + "\">Montant</th></tr></thead>";
  sec.theadHTML = th;
  for (const LigneCroisement& l : x.lignes) {
    std::string h = "<tr><td class=\"pv-des\">" + designationAvecCode(l.code, l.designation) + "</td><td class=\"pv-c pv-u\">" +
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
  // The quantity never wraps; its unit, which may be long, does.
  return "<td class=\"pv-des\">" + designationAvecCode(b->code, b->designation) + "</td><td style=\"text-align:right\"><span class=\"pv-nw\">" +
         qty(b->quantite) + "</span> " + esc(b->unite) + "</td><td class=\"pv-n\">" + montant(b->montant) + "</td>";
}

SectionImprimable sectionLot(const LotBesoins& lot) {
  SectionImprimable sec;
  sec.estTableau = true;
  sec.titreHTML = titreSection(esc(lot.titre));
  sec.classeTable = "pv-sd3";
  const std::vector<LigneBesoin>* listes[3] = {&lot.fourniture, &lot.materiel, &lot.mainOeuvre};
  std::string th = "<colgroup>";
  for (int i = 0; i < 3; ++i) {
    ColonneChiffres q{66, 7}, m{66, 7};
    double total = 0;
    for (const LigneBesoin& b : *listes[i]) {
      q.tenir(qty(b.quantite), TAILLE_SD3_PX);
      m.tenir(montant(b.montant), TAILLE_SD3_PX);
      total += b.montant;
    }
    m.tenir(montant(total), TAILLE_SD3_PX, true);
    th += "<col><col style=\"width:" + px(q) + "\"><col style=\"width:" + px(m) + "\">";
  }
  th += "</colgroup><thead><tr class=\"pv-sd3cat\"><th colspan=\"3\">FOURNITURES</th><th colspan=\"3\">MATÉRIEL</th>"
        "<th colspan=\"3\">MAIN D'ŒUVRE</th></tr><tr class=\"pv-sd3col\">";
  for (int i = 0; i < 3; ++i) th += "<th>Désignation</th><th>Qté</th><th>Montant</th>";
  sec.theadHTML = th + "</tr></thead>";
  const TableLotBesoins t = tableLotBesoins(lot);
  for (const auto& l : t.lignes) {
    sec.groupes.push_back({"<tr>" + celluleBesoin(l[0]) + celluleBesoin(l[1]) + celluleBesoin(l[2]) + "</tr>", false});
  }
  sec.queueHTML = "<tr class=\"pv-sd3subtot\"><td colspan=\"2\">TOTAL</td><td class=\"pv-nw\">" + montant(t.totaux[0]) +
                  "</td><td colspan=\"2\">TOTAL</td><td class=\"pv-nw\">" + montant(t.totaux[1]) + "</td><td colspan=\"2\">TOTAL (" +
                  money(t.heures) + " h)</td><td class=\"pv-nw\">" + montant(t.totaux[2]) + "</td></tr>";
  if (lot.lignesSansSD > 0) {
    sec.piedHTML = "<div style=\"color:#C55A11;font-size:9px;margin-top:3px\">" +
                   esc(avertissementSansSousDetail(lot.lignesSansSD)) + "</div>";
  }
  return sec;
}

std::optional<SectionImprimable> sectionAnalyse(const AnalysePrix& a) {
  if (a.lignes.empty()) return std::nullopt;
  SectionImprimable sec;
  sec.estTableau = true;
  const std::string resume = " — " + resumeAnalyse(a);
  sec.titreHTML = titreSection("<span>ANALYSE DES PRIX — ARTICLE PAR ARTICLE</span><span style=\"font-weight:normal;font-size:10px\">" +
                               esc(resume) + "</span>");
  // Figure columns: the usual widths, widened where a figure needs more.
  // When they would leave the article less than a fifth of the page, the
  // figures are set smaller (8 px, narrower padding) instead.
  bool serre = false;
  for (;;) {
  const double taille = serre ? 8 : TAILLE_TABLE_PX, m = serre ? 7 : MARGES_TABLE_PX;
  ColonneChiffres qte{38, m}, fourn{50, m}, mat{50, m}, mo{50, m}, debourse{56, m}, pu{52, m}, vente{60, m}, marge{56, m},
      pct{38, m}, part{36, m};
  for (const LigneAnalyse& l : a.lignes) {
    qte.tenir(qty(l.quantite), taille);
    fourn.tenir(montant(l.fournU), taille);
    mat.tenir(montant(l.matU), taille);
    mo.tenir(montant(l.moU), taille);
    debourse.tenir(montant(l.deboursU), taille);
    pu.tenir(montant(l.puVente), taille);
    vente.tenir(montant(l.venteTotal), taille);
    marge.tenir(montant(l.marge), taille);
    pct.tenir(money(l.margePct) + "%", taille);
    part.tenir(money(l.part) + "%", taille);
  }
  debourse.tenir(montant(a.deboursGlobal), taille, true);
  vente.tenir(montant(a.venteGlobale), taille, true);
  marge.tenir(montant(a.margeGlobale), taille, true);
  pct.tenir(money(a.margePctGlobale) + "%", taille, true);
  part.tenir("100%", taille, true);
  auto th = [](const ColonneChiffres& c, const char* titre) {
    return "<th style=\"width:" + px(c) + "\">" + titre + "</th>";
  };
  sec.theadHTML = "<thead><tr><th style=\"text-align:left\">Article</th>" + th(qte, "Qté") + "<th style=\"width:46px\">U</th>" +
                  th(fourn, "Fourn. /u") + th(mat, "Matér. /u") + th(mo, "M.O. /u") + th(debourse, "Déboursé /u") +
                  "<th style=\"width:30px\">Coef</th>" + th(pu, "PU vente") + th(vente, "Total vente") + th(marge, "Marge") +
                  th(pct, "%") + th(part, "Part") + "</tr></thead>";
  double fixe = 46 + 30;
  for (const ColonneChiffres* c : {&qte, &fourn, &mat, &mo, &debourse, &pu, &vente, &marge, &pct, &part}) fixe += c->largeur();
  if (serre || fixe <= mmVersPx(_dimensionsPage(true).largeurMm) * 0.8) break;
  serre = true;
  }
  sec.classeTable = serre ? "pv-table pv-serre" : "pv-table";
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
  sec.piedHTML = "<div style=\"font-size:9px;color:#666;margin-top:4px\">" + esc(noteAnalyse(a)) + "</div>";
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

namespace {

// Widths in pixels of the unit, quantity, unit-price and total columns of
// one category of a breakdown: the usual 30, 28, 38 and 56, widened (from
// the designation) where a figure of the category or of its totals needs
// more, so that no figure is ever cut or drawn over its neighbour.
struct LargeursSd3 {
  ColonneChiffres q{28, 7}, pu{38, 7}, t{56, 7};
};

std::string colonnesSd3(const LargeursSd3 (&l)[3]) {
  auto col = [](const char* classe, const ColonneChiffres& c) {
    std::string h = std::string("<col class=\"") + classe + "\"";
    if (c.largeur() > c.minimum) h += " style=\"width:" + json::numberToText(c.largeur()) + "px\"";
    return h + ">";
  };
  std::string h = "<colgroup>";
  for (const LargeursSd3& g : l) h += "<col><col class=\"pv-sd3u\">" + col("pv-sd3q", g.q) + col("pv-sd3pu", g.pu) + col("pv-sd3t", g.t);
  return h + "</colgroup>";
}

}  // namespace

namespace {

std::string teteSousDetail(const TableSousDetail& t) {
  LargeursSd3 largeurs[3];
  for (const auto& l : t.lignes) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (!l[k]) continue;
      largeurs[k].q.tenir(l[k]->quantite, TAILLE_SD3_PX);
      largeurs[k].pu.tenir(l[k]->prixUnitaire, TAILLE_SD3_PX);
      largeurs[k].t.tenir(l[k]->total, TAILLE_SD3_PX);
    }
  }
  // The raw, net and general totals under each category's total column.
  for (std::size_t k = 0; k < 3; ++k) {
    largeurs[k].t.tenir(t.resume[0].valeurs[k], TAILLE_SD3_PX, true);
    largeurs[k].t.tenir(t.resume[2].valeurs[k], TAILLE_SD3_PX, true);
    largeurs[k].t.tenir(k == 1 ? montant(0) : t.resume[3].valeurs[k], TAILLE_SD3_PX, true);
  }
  std::string h = colonnesSd3(largeurs);
  h += "<thead><tr class=\"pv-sd3cat\"><th colspan=\"5\">FOURNITURE</th><th colspan=\"5\">MATÉRIEL</th>"
       "<th colspan=\"5\">MAIN D'ŒUVRE</th></tr><tr class=\"pv-sd3col\">";
  for (int i = 0; i < 3; ++i) h += "<th>Désignation</th><th>U</th><th>Q</th><th>P.U.</th><th>P.Total</th>";
  return h + "</tr></thead>";
}

std::vector<std::string> lignesSousDetail(const TableSousDetail& t) {
  std::vector<std::string> lignes;
  lignes.reserve(t.lignes.size());
  for (const auto& l : t.lignes) lignes.push_back("<tr>" + celluleComposant(l[0]) + celluleComposant(l[1]) + celluleComposant(l[2]) + "</tr>");
  return lignes;
}

// Amounts never wrap; the ratios, texts as typed, may.
std::string queueSousDetail(const TableSousDetail& t) {
  static const char* const kClasses[] = {"pv-sd3subtot", "pv-sd3params", "pv-sd3subtot", "pv-sd3general"};
  std::string h;
  for (std::size_t r = 0; r < t.resume.size(); ++r) {
    const ResumeSousDetail& l = t.resume[r];
    h += std::string("<tr class=\"") + kClasses[r] + "\">";
    for (std::size_t k = 0; k < 3; ++k) {
      // Texts as typed (the ratios, the coefficient, the unit) are escaped;
      // the program's labels and the amounts need not be.
      const bool saisi = l.saisi || (r == 3 && k == 1);
      const std::string unite = r == 3 && k == 2 ? esc(t.unite) : std::string();
      h += "<td colspan=\"4\" class=\"pv-sd3label\">" + l.libelles[k] + unite + "</td>" + (l.saisi ? "<td>" : "<td class=\"pv-nw\">") +
           (saisi ? esc(l.valeurs[k]) : l.valeurs[k]) + "</td>";
    }
    h += "</tr>";
  }
  return h;
}

std::string tableSousDetailHTML(const std::string& tete, const std::vector<std::string>& lignes, const std::string& queue) {
  std::string h = "<table class=\"pv-sd3\">" + tete + "<tbody>";
  for (const std::string& r : lignes) h += r;
  return h + queue + "</tbody></table>";
}

}  // namespace

std::string buildSousDetailTableImprimable(const Value& sd, std::string_view unite) {
  const TableSousDetail t = tableSousDetail(sd, unite);
  return tableSousDetailHTML(teteSousDetail(t), lignesSousDetail(t), queueSousDetail(t));
}

std::optional<CfgBlocsImprimable> cfgSousDetailsInterne(const State& s, const PiedSociete& pied) {
  CfgBlocsImprimable c;
  const auto numeros = numerosLignesDevis(s);
  for (const Value& sec : s.sections.items()) {
    for (const Value* l : lignesRetenues(sec)) {
      if (!aSousDetail(*l)) continue;
      auto it = numeros.find(champTexte((*l)["id"]));
      const std::string numero = it == numeros.end() ? std::string("?") : it->second;
      const Value& sd = (*l)["sousDetail"];
      const std::string unite = champTexte((*l)["unite"]);
      BlocDecoupable b;
      b.ouverture = "<div class=\"pv-sdbloc\">";
      b.fermeture = "</div>";
      b.titreHTML = "<div class=\"pv-sdtitre\">" +
                    esc("N° " + numero + " — " + lotLabelAvecBloc(s, sec) + " — " + champTexte((*l)["designation"])) +
                    " <span style=\"font-weight:normal\">(" + esc(unite) + ")</span></div>";
      b.classeTable = "pv-sd3";
      const TableSousDetail table = tableSousDetail(sd, unite);
      b.theadHTML = teteSousDetail(table);
      b.lignes = lignesSousDetail(table);
      b.queueHTML = queueSousDetail(table);
      c.blocs.push_back(b.ouverture + b.titreHTML + tableSousDetailHTML(b.theadHTML, b.lignes, b.queueHTML) + b.fermeture);
      c.decoupables.push_back(std::move(b));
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
