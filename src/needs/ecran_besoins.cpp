#include "needs/ecran_besoins.h"

#include "company/produit.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "ui/balisage.h"

namespace qv {

namespace {

namespace b = balise;

std::string montant(double v) { return money(v) + " " + DEV(); }

// A figure's card: its title, its amount and a detail; `genre` names the
// colour of its edge.
void carte(std::string& h, const char* titre, double valeur, const std::string& detail, const char* genre) {
  b::ouvrir(h, "div", {{"class", std::string("bs-carte bs-carte-") + genre}});
  b::texte(h, "div", {{"class", "bs-carte-titre"}}, titre);
  b::texte(h, "div", {{"class", "bs-carte-valeur"}}, montant(valeur));
  b::texte(h, "div", {{"class", "bs-carte-detail"}}, detail);
  b::fermer(h, "div");
}

void tableCategorie(std::string& h, const char* titre, const std::vector<LigneBesoin>& v, bool heures) {
  if (v.empty()) return;
  b::ouvrir(h, "div", {{"class", "bs-colonne"}});
  b::ouvrir(h, "table", {{"class", "bs-table"}});
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"colspan", 3}, {"class", "bs-g"}}, titre);
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  double total = 0, quantites = 0;
  for (const LigneBesoin& l : v) {
    total += l.montant;
    quantites += l.quantite;
    b::ouvrir(h, "tr");
    b::ouvrir(h, "td");
    if (!l.code.empty()) {
      const std::string lien = safeHttpUrl(l.lien);
      if (!lien.empty()) {
        b::texte(h, "a", {{"class", "bs-code"}, {"href", lien}, {"target", "_blank"}, {"rel", "noopener noreferrer"}}, l.code);
      } else {
        b::texte(h, "span", {{"class", "bs-code"}}, l.code);
      }
      h += ' ';
    }
    b::ajouterTexte(h, l.designation);
    b::fermer(h, "td");
    b::texte(h, "td", {{"class", "bs-q"}}, qty(l.quantite) + " " + l.unite);
    b::texte(h, "td", {{"class", "bs-m"}}, montant(l.montant));
    b::fermer(h, "tr");
  }
  b::ouvrir(h, "tr", {{"class", "bs-tot"}});
  b::texte(h, "td", {}, heures ? "TOTAL (" + money(quantites) + " h)" : std::string("TOTAL"));
  b::element(h, "td", {}, "");
  b::texte(h, "td", {{"class", "bs-m"}}, montant(total));
  b::fermer(h, "tr");
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
}

double somme(const std::vector<LigneBesoin>& v, bool quantites = false) {
  double t = 0;
  for (const LigneBesoin& b : v) t += quantites ? b.quantite : b.montant;
  return t;
}

// A cell of the analysis: a text, with its class when it has one.
void cellule(std::string& h, const std::string& texte, const char* classe = nullptr) {
  b::texte(h, "td", {b::si(classe != nullptr, "class", classe ? classe : "")}, texte);
}

std::string nettoyerNumero(const json::Value& numero) {
  std::string n = trimJs(texteSansControlesDirection(champTexte(numero)));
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
  std::string h;
  b::ouvrir(h, "div", {{"class", "bs-analyse"}});
  b::ouvrir(h, "div", {{"class", "bs-analyse-tete"}});
  b::texte(h, "span", {}, "ANALYSE DES PRIX — ARTICLE PAR ARTICLE");
  std::string resume = "Déboursé " + montant(a.deboursGlobal) + " · Vente " + montant(a.venteGlobale) + " · Marge " +
                       montant(a.margeGlobale) + " (" + money(a.margePctGlobale) + " %)";
  if (remise) resume += " · remise commerciale de " + money(a.remisePct) + " % déjà déduite";
  b::texte(h, "span", {}, resume);
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "bs-defile"}});
  b::ouvrir(h, "table", {{"class", "bs-an"}});
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  for (const char* t : {"Article", "Qté", "U", "Fourn. /u", "Matér. /u", "M.O. /u", "Déboursé /u", "Coef",
                        remise ? "PU vente net" : "PU vente", "Total vente", "Marge", "%", "Part"}) {
    b::texte(h, "th", {}, t);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  for (const LigneAnalyse& l : a.lignes) {
    b::ouvrir(h, "tr");
    b::ouvrir(h, "td", {{"class", "bs-g"}});
    b::texte(h, "b", {}, l.designation);
    b::vide(h, "br");
    b::texte(h, "span", {{"class", "bs-lot"}}, l.lot);
    b::fermer(h, "td");
    cellule(h, qty(l.quantite));
    cellule(h, l.unite, "bs-c");
    cellule(h, money(l.fournU));
    cellule(h, money(l.matU));
    cellule(h, money(l.moU));
    cellule(h, money(l.deboursU), "bs-mi");
    cellule(h, json::numberToText(l.coef), "bs-c");
    cellule(h, money(l.puVente));
    cellule(h, money(l.venteTotal), "bs-gras");
    cellule(h, money(l.marge), l.marge >= 0 ? "bs-vert" : "bs-rouge");
    cellule(h, money(l.margePct) + " %", l.margePct >= 20 ? "bs-vert" : "bs-orange");
    cellule(h, money(l.part) + " %", "bs-gris");
    b::fermer(h, "tr");
  }
  b::ouvrir(h, "tr", {{"class", "bs-tot"}});
  cellule(h, "TOTAL CHANTIER", "bs-g");
  for (int i = 0; i < 5; ++i) cellule(h, "");
  cellule(h, money(a.deboursGlobal));
  cellule(h, "");
  cellule(h, "");
  cellule(h, money(a.venteGlobale));
  cellule(h, money(a.margeGlobale));
  cellule(h, money(a.margePctGlobale) + " %");
  cellule(h, "100 %");
  b::fermer(h, "tr");
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  std::string note =
      "Marge = prix de vente − déboursé sec. Elle couvre les frais généraux, l'encadrement et le bénéfice. Les articles "
      "sont classés par montant décroissant : les premiers pèsent le plus sur le chantier.";
  if (remise) {
    note += " Le prix de vente retenu ici tient compte de la remise commerciale du devis (" + money(a.remisePct) +
            " %) : la marge affichée est donc la marge réellement encaissée, pas celle du devis brut.";
  }
  b::texte(h, "div", {{"class", "bs-note"}}, note);
  b::fermer(h, "div");
  return h;
}

std::string renderBesoinsHTML(const State& s) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) {
    return b::texte("div", {{"class", "bs-vide"}},
                    "Aucune ligne du devis ne dispose encore d'un sous-détail de prix. Ajoutez des articles depuis la "
                    "liste (🔍) pour voir apparaître les besoins.");
  }
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  std::string h;
  b::ouvrir(h, "div", {{"class", "bs-cartes"}});
  carte(h, "Total fournitures", t.totalFourniture, std::to_string(t.fourniture.size()) + " référence(s)", "fourniture");
  carte(h, "Total matériel", t.totalMateriel, std::to_string(t.materiel.size()) + " poste(s)", "materiel");
  carte(h, "Total main d'œuvre", t.totalMainOeuvre, money(t.heures) + " h", "main-oeuvre");
  carte(h, "Déboursé sec", t.deboursSec, "hors frais généraux et marge", "debourse");
  b::ouvrir(h, "div", {{"class", a.margeGlobale < 0 ? "bs-marge bs-perte" : "bs-marge"}});
  b::texte(h, "div", {{"class", "bs-marge-titre"}}, "Marge prévisionnelle");
  b::texte(h, "div", {{"class", "bs-marge-valeur"}}, montant(a.margeGlobale));
  b::texte(h, "div", {{"class", "bs-marge-detail"}},
           "taux " + money(a.margePctGlobale) + " % · sur " + money(a.venteGlobale) + " " + DEV() + " vendus");
  b::fermer(h, "div");
  b::fermer(h, "div");
  const bool blocs = multiBlocsActifs(s);
  std::optional<std::string> blocPrecedent;
  bool premier = true;
  for (const LotBesoins& lot : lots) {
    if (blocs && (premier || lot.blocId != blocPrecedent)) {
      const json::Value* bloc = lot.blocId ? trouverBloc(s, *lot.blocId) : nullptr;
      if (bloc) b::texte(h, "div", {{"class", "bs-bloc"}}, "🏢 " + champTexte((*bloc)["nom"]));
    }
    premier = false;
    blocPrecedent = lot.blocId;
    // Each lot's block is laid out only when it comes near the screen.
    b::ouvrir(h, "div", {{"class", "bs-lotbloc"}});
    b::ouvrir(h, "div", {{"class", "bs-lot"}});
    b::texte(h, "span", {}, lot.titre);
    b::texte(h, "span", {},
             "Fourniture " + montant(somme(lot.fourniture)) + " · Matériel " + montant(somme(lot.materiel)) +
                 " · Main d'œuvre " + montant(somme(lot.mainOeuvre)) + " (" + money(somme(lot.mainOeuvre, true)) + " h)");
    b::fermer(h, "div");
    if (lot.lignesSansSD > 0) {
      b::texte(h, "div", {{"class", "bs-sans-sd"}},
               "⚠ " + std::to_string(lot.lignesSansSD) +
                   " ligne(s) de ce lot sans sous-détail ne sont pas comptées dans ces besoins.");
    }
    b::ouvrir(h, "div", {{"class", "bs-tables"}});
    tableCategorie(h, "FOURNITURES", lot.fourniture, false);
    tableCategorie(h, "MATÉRIEL", lot.materiel, false);
    tableCategorie(h, "MAIN D'ŒUVRE", lot.mainOeuvre, true);
    b::fermer(h, "div");
    b::fermer(h, "div");
  }
  return h + renderAnalysePrixHTML(a);
}

std::string nomFichierBesoins(std::string_view marque, const json::Value& devisNumero) {
  return "INTERNE_BESOINS_" + std::string(marque) + nettoyerNumero(devisNumero) + ".html";
}

std::string pageExportBesoins(const State& s, std::string_view styleDeBase, std::string_view regleOrientation,
                              std::string_view pages) {
  const std::string numero = trimJs(champTexte(s.devisNumero));
  std::string h = "<!DOCTYPE html>";
  b::ouvrir(h, "html", {{"lang", "fr"}});
  b::ouvrir(h, "head");
  b::vide(h, "meta", {{"charset", "utf-8"}});
  b::texte(h, "title", {},
           "Besoins du chantier — " + std::string(PRODUIT.docNo) + " " + (numero.empty() ? "brouillon" : numero));
  h += styleDeBase;
  h += regleOrientation;
  // The pages stay in a print container of the same name, which the main
  // sheet's print rules keep visible, so the file prints as it shows.
  b::element(h, "style", {},
             "body{background:#e7e7e7;padding:18px 0;margin:0;max-width:none}#printView{display:block}"
             ".pv-page{max-width:1160px;margin:0 auto 20px;background:#fff;box-shadow:0 1px 10px rgba(0,0,0,0.18)}"
             "@media print{body{background:#fff;padding:0}.pv-page{margin:0;box-shadow:none;max-width:none}}");
  b::fermer(h, "head");
  b::ouvrir(h, "body");
  b::element(h, "div", {{"id", "printView"}}, pages);
  b::fermer(h, "body");
  b::fermer(h, "html");
  return h;
}

}  // namespace qv
