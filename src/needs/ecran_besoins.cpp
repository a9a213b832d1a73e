#include "needs/ecran_besoins.h"

#include "company/produit.h"
#include "model/blocs.h"
#include "model/liens.h"
#include "model/nombres.h"

namespace qv {

namespace {

std::string montant(double v) { return money(v) + " " + esc(DEV()); }

std::string carte(const char* titre, double valeur, const std::string& detail, const char* couleur) {
  return std::string("<div class=\"bs-carte\" style=\"flex:1;min-width:150px;background:#fff;border:1px solid #e3e7ef;"
                     "border-left:4px solid ") + couleur + ";border-radius:6px;padding:8px 10px\">"
         "<div style=\"font-size:11px;color:#888;text-transform:uppercase\">" + esc(titre) + "</div>"
         "<div style=\"font-size:18px;font-weight:bold;color:var(--navy)\">" + montant(valeur) + "</div>"
         "<div style=\"font-size:11px;color:#888\">" + esc(detail) + "</div></div>";
}

std::string tableCategorie(const char* titre, const std::vector<LigneBesoin>& v, bool heures) {
  if (v.empty()) return "";
  std::string h = "<div style=\"flex:1;min-width:280px\"><table class=\"bs-table\"><thead><tr><th colspan=\"3\" "
                  "style=\"text-align:left\">" + esc(titre) + "</th></tr></thead><tbody>";
  double total = 0, quantites = 0;
  for (const LigneBesoin& b : v) {
    total += b.montant;
    quantites += b.quantite;
    h += "<tr><td>";
    if (!b.code.empty()) {
      const std::string lien = safeHttpUrl(b.lien);
      if (!lien.empty()) {
        h += "<a class=\"bs-code\" href=\"" + esc(lien) + "\" target=\"_blank\" rel=\"noopener noreferrer\">" + esc(b.code) + "</a> ";
      } else {
        h += "<span class=\"bs-code\">" + esc(b.code) + "</span> ";
      }
    }
    h += esc(b.designation) + "</td><td class=\"bs-q\">" + qty(b.quantite) + " " + esc(b.unite) + "</td><td class=\"bs-m\">" +
         montant(b.montant) + "</td></tr>";
  }
  h += "<tr class=\"bs-tot\"><td>TOTAL";
  if (heures) h += " (" + money(quantites) + " h)";
  h += "</td><td></td><td class=\"bs-m\">" + montant(total) + "</td></tr>";
  return h + "</tbody></table></div>";
}

double somme(const std::vector<LigneBesoin>& v, bool quantites = false) {
  double t = 0;
  for (const LigneBesoin& b : v) t += quantites ? b.quantite : b.montant;
  return t;
}

std::string cellule(const std::string& contenu, const char* classe = nullptr) {
  if (!classe) return "<td>" + contenu + "</td>";
  return std::string("<td class=\"") + classe + "\">" + contenu + "</td>";
}

std::string nettoyerNumero(const json::Value& numero) {
  std::string n = trimJs(champTexte(numero));
  if (n.empty()) return "brouillon";
  for (char& c : n) {
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '-';
  }
  return n;
}

}  // namespace

std::string renderAnalysePrixHTML(const AnalysePrix& a) {
  if (a.lignes.empty()) return "";
  const bool remise = a.remisePct > 0;
  std::string h = "<div class=\"bs-analyse\" style=\"margin-top:16px\"><div style=\"display:flex;justify-content:space-between;"
                  "flex-wrap:wrap;gap:8px;background:var(--navy);color:#fff;padding:6px 10px;font-weight:bold;font-size:12px\">"
                  "<span>ANALYSE DES PRIX — ARTICLE PAR ARTICLE</span><span>";
  h += "Déboursé " + montant(a.deboursGlobal) + " · Vente " + montant(a.venteGlobale) + " · Marge " + montant(a.margeGlobale) +
       " (" + money(a.margePctGlobale) + " %)";
  if (remise) h += " · remise commerciale de " + money(a.remisePct) + " % déjà déduite";
  h += "</span></div><div style=\"overflow-x:auto\"><table class=\"bs-an\"><thead><tr>";
  for (const char* t : {"Article", "Qté", "U", "Fourn. /u", "Matér. /u", "M.O. /u", "Déboursé /u", "Coef"})
    h += std::string("<th>") + t + "</th>";
  h += std::string("<th>") + (remise ? "PU vente net" : "PU vente") + "</th>";
  for (const char* t : {"Total vente", "Marge", "%", "Part"}) h += std::string("<th>") + t + "</th>";
  h += "</tr></thead><tbody>";
  for (const LigneAnalyse& l : a.lignes) {
    h += "<tr>";
    h += cellule("<b>" + esc(l.designation) + "</b><br><span class=\"bs-lot\">" + esc(l.lot) + "</span>", "bs-g");
    h += cellule(qty(l.quantite));
    h += cellule(esc(l.unite), "bs-c");
    h += cellule(money(l.fournU));
    h += cellule(money(l.matU));
    h += cellule(money(l.moU));
    h += "<td style=\"font-weight:600\">" + money(l.deboursU) + "</td>";
    h += cellule(esc(json::numberToText(l.coef)), "bs-c");
    h += cellule(money(l.puVente));
    h += "<td style=\"font-weight:bold\">" + money(l.venteTotal) + "</td>";
    h += cellule(money(l.marge), l.marge >= 0 ? "bs-vert" : "bs-rouge");
    h += cellule(money(l.margePct) + " %", l.margePct >= 20 ? "bs-vert" : "bs-orange");
    h += cellule(money(l.part) + " %", "bs-gris");
    h += "</tr>";
  }
  h += "<tr class=\"bs-tot\">" + cellule("TOTAL CHANTIER", "bs-g");
  for (int i = 0; i < 5; ++i) h += cellule("");
  h += cellule(money(a.deboursGlobal)) + cellule("") + cellule("") + cellule(money(a.venteGlobale)) + cellule(money(a.margeGlobale)) +
       cellule(money(a.margePctGlobale) + " %") + cellule("100 %") + "</tr>";
  h += "</tbody></table></div><div style=\"font-size:11px;color:#888;margin-top:6px\">Marge = prix de vente − déboursé sec. "
       "Elle couvre les frais généraux, l'encadrement et le bénéfice. Les articles sont classés par montant décroissant : "
       "les premiers pèsent le plus sur le chantier.";
  if (remise) {
    h += " Le prix de vente retenu ici tient compte de la remise commerciale du devis (" + money(a.remisePct) +
         " %) : la marge affichée est donc la marge réellement encaissée, pas celle du devis brut.";
  }
  return h + "</div></div>";
}

std::string renderBesoinsHTML(const State& s) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) {
    return "<div class=\"bs-vide\" style=\"color:#888;font-size:12px;padding:8px 0\">Aucune ligne du devis ne dispose encore "
           "d'un sous-détail de prix. Ajoutez des articles depuis la liste (🔍) pour voir apparaître les besoins.</div>";
  }
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  std::string h = "<div class=\"bs-cartes\" style=\"display:flex;flex-wrap:wrap;gap:8px;margin:8px 0 12px\">";
  h += carte("Total fournitures", t.totalFourniture, std::to_string(t.fourniture.size()) + " référence(s)", "#2E7D32");
  h += carte("Total matériel", t.totalMateriel, std::to_string(t.materiel.size()) + " poste(s)", "#C55A11");
  h += carte("Total main d'œuvre", t.totalMainOeuvre, money(t.heures) + " h", "#1F3864");
  h += carte("Déboursé sec", t.deboursSec, "hors frais généraux et marge", "#8a8a8a");
  h += std::string("<div class=\"bs-marge\" style=\"flex:1;min-width:170px;color:#fff;border-radius:6px;padding:8px 10px;background:") +
       (a.margeGlobale < 0 ? "#C0272D" : "#0E7C5A") + "\"><div style=\"font-size:11px;text-transform:uppercase\">Marge prévisionnelle</div>"
       "<div style=\"font-size:18px;font-weight:bold\">" + montant(a.margeGlobale) + "</div><div style=\"font-size:11px\">taux " +
       money(a.margePctGlobale) + " % · sur " + money(a.venteGlobale) + " " + esc(DEV()) + " vendus</div></div></div>";
  const bool blocs = multiBlocsActifs(s);
  std::optional<std::string> blocPrecedent;
  bool premier = true;
  for (const LotBesoins& lot : lots) {
    if (blocs && (premier || lot.blocId != blocPrecedent)) {
      const json::Value* bloc = lot.blocId ? trouverBloc(s, *lot.blocId) : nullptr;
      if (bloc) {
        h += "<div class=\"bs-bloc\" style=\"background:var(--red);color:#fff;font-weight:bold;padding:6px 10px;border-radius:6px;"
             "margin:14px 0 6px\">🏢 " + esc(champTexte((*bloc)["nom"])) + "</div>";
      }
    }
    premier = false;
    blocPrecedent = lot.blocId;
    // Each lot's block is laid out only when it comes near the screen.
    h += "<div class=\"bs-lotbloc\"><div class=\"bs-lot\" style=\"display:flex;justify-content:space-between;flex-wrap:wrap;gap:6px;background:var(--navysubsub);"
         "color:var(--navy);font-weight:bold;padding:5px 10px;margin-top:10px;font-size:12px\"><span>" + esc(lot.titre) +
         "</span><span>Fourniture " + montant(somme(lot.fourniture)) + " · Matériel " + montant(somme(lot.materiel)) +
         " · Main d'œuvre " + montant(somme(lot.mainOeuvre)) + " (" + money(somme(lot.mainOeuvre, true)) + " h)</span></div>";
    if (lot.lignesSansSD > 0) {
      h += "<div style=\"color:#C55A11;font-size:12px;margin:4px 0\">⚠ " + std::to_string(lot.lignesSansSD) +
           " ligne(s) de ce lot sans sous-détail ne sont pas comptées dans ces besoins.</div>";
    }
    h += "<div style=\"display:flex;flex-wrap:wrap;gap:10px;margin-top:6px\">" + tableCategorie("FOURNITURES", lot.fourniture, false) +
         tableCategorie("MATÉRIEL", lot.materiel, false) + tableCategorie("MAIN D'ŒUVRE", lot.mainOeuvre, true) + "</div></div>";
  }
  return h + renderAnalysePrixHTML(a);
}

std::string nomFichierBesoins(std::string_view marque, const json::Value& devisNumero) {
  return "INTERNE_BESOINS_" + std::string(marque) + nettoyerNumero(devisNumero) + ".html";
}

std::string pageExportBesoins(const State& s, std::string_view styleDeBase, std::string_view regleOrientation,
                              std::string_view pages) {
  const std::string numero = trimJs(champTexte(s.devisNumero));
  std::string h = "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" +
                  esc("Besoins du chantier — " + std::string(PRODUIT.docNo) + " " + (numero.empty() ? "brouillon" : numero)) +
                  "</title>";
  h += styleDeBase;
  h += regleOrientation;
  // The pages stay in a print container of the same name, which the main
  // sheet's print rules keep visible, so the file prints as it shows.
  h += "<style>body{background:#e7e7e7;padding:18px 0;margin:0;max-width:none}#printView{display:block}"
       ".pv-page{max-width:1160px;margin:0 auto 20px;background:#fff;box-shadow:0 1px 10px rgba(0,0,0,0.18)}"
       "@media print{body{background:#fff;padding:0}.pv-page{margin:0;box-shadow:none;max-width:none}}</style></head><body>"
       "<div id=\"printView\">";
  h += pages;
  return h + "</div></body></html>";
}

}  // namespace qv
