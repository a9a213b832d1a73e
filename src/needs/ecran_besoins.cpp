#include "needs/ecran_besoins.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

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

double somme(const std::vector<LigneBesoin>& v, bool quantites = false) {
  double t = 0;
  for (const LigneBesoin& b : v) t += quantites ? b.quantite : b.montant;
  return t;
}

// Rows [debut, fin) of a category's table.
void rangsCategorieHTML(std::string& h, const std::vector<LigneBesoin>& v, std::size_t debut, std::size_t fin) {
  fin = std::min(fin, v.size());
  for (std::size_t i = debut; i < fin; ++i) {
    const LigneBesoin& l = v[i];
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
}

// A category's table (none without article); its article rows only with
// `avecRangs` (otherwise they come before its total row later).
void tableCategorie(std::string& h, const char* titre, const std::vector<LigneBesoin>& v, bool heures, bool avecRangs) {
  if (v.empty()) return;
  b::ouvrir(h, "div", {{"class", "bs-colonne"}});
  b::ouvrir(h, "table", {{"class", "bs-table"}});
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"colspan", 3}, {"class", "bs-g"}}, titre);
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  if (avecRangs) rangsCategorieHTML(h, v, 0, v.size());
  b::ouvrir(h, "tr", {{"class", "bs-tot"}});
  b::texte(h, "td", {}, heures ? "TOTAL (" + money(somme(v, true)) + " h)" : std::string("TOTAL"));
  b::element(h, "td", {}, "");
  b::texte(h, "td", {{"class", "bs-m"}}, montant(somme(v)));
  b::fermer(h, "tr");
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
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

// The analysis up to its groups of rows: its band and the opening of its
// scrolling box.
void debutAnalyseHTML(std::string& h, const AnalysePrix& a) {
  const bool remise = a.remisePct > 0;
  b::ouvrir(h, "div", {{"class", "bs-analyse"}});
  b::ouvrir(h, "div", {{"class", "bs-analyse-tete"}});
  b::texte(h, "span", {}, "ANALYSE DES PRIX — ARTICLE PAR ARTICLE");
  std::string resume = "Déboursé " + montant(a.deboursGlobal) + " · Vente " + montant(a.venteGlobale) + " · Marge " +
                       montant(a.margeGlobale) + " (" + money(a.margePctGlobale) + " %)";
  if (remise) resume += " · remise commerciale de " + money(a.remisePct) + " % déjà déduite";
  b::texte(h, "span", {}, resume);
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "bs-defile"}});
}

// The columns of every table of the analysis: their widths come from the
// style sheet (fixed layout), so that the tables of its groups line up.
void colonnesAnalyseHTML(std::string& h) {
  b::ouvrir(h, "colgroup");
  for (int i = 0; i < kColonnesAnalyse; ++i) b::vide(h, "col");
  b::fermer(h, "colgroup");
}

// The height of a group's head and of each of its rows on the page.
constexpr std::size_t kHauteurTeteAnalyse = 38;
constexpr std::size_t kHauteurRangAnalyse = 35;

// A row's share cell, empty in a group's markup without its shares; its
// text goes after the cell's opening tag.
const std::string& partVide() {
  static const std::string cellule = b::texte("td", {{"class", "bs-gris"}}, "");
  return cellule;
}
std::size_t longueurOuverturePart() {
  static const std::size_t n = partVide().find("</");
  return n;
}

// A row of the analysis, its share's cell empty.
void rangAnalyseHTML(std::string& h, const LigneAnalyse& l) {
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
  h += partVide();
  b::fermer(h, "tr");
}

// The row's share of the whole sale as the box shows it.
std::string textePart(const LigneAnalyse& l) { return money(l.part) + " %"; }

// Whether a group that has enough rows ends after the row of this markup:
// one row in 32, chosen by a hash of its markup, so that the same rows end
// their groups wherever they stand in the order (a group reaches
// kRangsAnalyseMax without such a row one time in eight).
bool finDeGroupe(std::string_view rang) {
  std::uint64_t x = 14695981039346656037ull;
  for (unsigned char c : rang) {
    x ^= c;
    x *= 1099511628211ull;
  }
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return x % 32 == 0;
}

// The analysis from its total table (the first element after its groups)
// to its end.
void finAnalyseHTML(std::string& h, const AnalysePrix& a) {
  const bool remise = a.remisePct > 0;
  b::ouvrir(h, "table", {{"class", "bs-an bs-an-total"}});
  colonnesAnalyseHTML(h);
  b::ouvrir(h, "tbody");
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
}

std::string videHTML() {
  return b::texte("div", {{"class", "bs-vide"}},
                  "Aucune ligne du devis ne dispose encore d'un sous-détail de prix. Ajoutez des articles depuis la "
                  "liste (🔍) pour voir apparaître les besoins.");
}

// The summary cards and the margin card.
void cartesHTML(std::string& h, const TotauxBesoins& t, const AnalysePrix& a) {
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
}

// The band of the lot's building when the lot opens a building
// (`precedent`: the lot drawn before it, nullptr for the first).
void bandeHTML(std::string& h, const State& s, bool blocs, const LotBesoins& lot, const LotBesoins* precedent) {
  if (blocs && (!precedent || lot.blocId != precedent->blocId)) {
    const json::Value* bloc = lot.blocId ? trouverBloc(s, *lot.blocId) : nullptr;
    if (bloc) b::texte(h, "div", {{"class", "bs-bloc"}}, "🏢 " + champTexte((*bloc)["nom"]));
  }
}

// The height of a lot's block on the page as the style sheet lays it out
// with its three tables side by side: its band (and margin above it), the
// line of lines without breakdown, and its tallest table, a head and a row
// a line (with the total's).
constexpr std::size_t kHauteurBandeLot = 10 + 24;
constexpr std::size_t kHauteurSansSD = 4 + 14;
constexpr std::size_t kHauteurTeteTable = 6 + 23;
constexpr std::size_t kHauteurRangTable = 21;

std::size_t hauteurLot(const LotBesoins& lot) {
  const std::size_t rangs = std::max({lot.fourniture.size(), lot.materiel.size(), lot.mainOeuvre.size()});
  return kHauteurBandeLot + (lot.lignesSansSD > 0 ? kHauteurSansSD : 0) +
         (rangs > 0 ? kHauteurTeteTable + kHauteurRangTable * (rangs + 1) : 0);
}

// A lot's block; without `avecRangs`, its tables without their article
// rows.
void lotHTML(std::string& h, const LotBesoins& lot, bool avecRangs = true) {
  // Each lot's block is laid out only when it comes near the screen, and
  // says its height before: a block near the screen laid out higher than
  // foreseen moves the others, and those that were near with it are laid
  // out all the same (bringing the analysis into view laid out the five
  // lots above it, foreseen at 320 px each, where two lie within the
  // engine's margin).
  b::ouvrir(h, "div", {{"class", "bs-lotbloc"}, {"style", "contain-intrinsic-height:auto " + std::to_string(hauteurLot(lot)) + "px"}});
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
  tableCategorie(h, "FOURNITURES", lot.fourniture, false, avecRangs);
  tableCategorie(h, "MATÉRIEL", lot.materiel, false, avecRangs);
  tableCategorie(h, "MAIN D'ŒUVRE", lot.mainOeuvre, true, avecRangs);
  b::fermer(h, "div");
  b::fermer(h, "div");
}

}  // namespace

std::string renderAnalysePrixHTML(const AnalysePrix& a) {
  if (a.lignes.empty()) return "";
  std::string h;
  debutAnalyseHTML(h, a);
  for (std::size_t r = 0; r < a.lignes.size();) {
    const GroupeAnalyse g = groupeAnalyse(a, r);
    h += avecParts(g.sansParts, g.parts);
    r = g.fin;
  }
  finAnalyseHTML(h, a);
  return h;
}

GroupeAnalyse groupeAnalyse(const AnalysePrix& a, std::size_t debut) {
  GroupeAnalyse g;
  std::string t;
  const bool remise = a.remisePct > 0;
  b::ouvrir(t, "table", {{"class", "bs-an"}});
  colonnesAnalyseHTML(t);
  b::ouvrir(t, "thead");
  b::ouvrir(t, "tr");
  for (const char* th : {"Article", "Qté", "U", "Fourn. /u", "Matér. /u", "M.O. /u", "Déboursé /u", "Coef",
                         remise ? "PU vente net" : "PU vente", "Total vente", "Marge", "%", "Part"}) {
    b::texte(t, "th", {}, th);
  }
  b::fermer(t, "tr");
  b::fermer(t, "thead");
  b::ouvrir(t, "tbody");
  std::size_t i = debut;
  while (i < a.lignes.size()) {
    const std::size_t depuis = t.size();
    rangAnalyseHTML(t, a.lignes[i]);
    g.parts.push_back(textePart(a.lignes[i]));
    const std::size_t n = ++i - debut;
    if (n >= kRangsAnalyseMax || (n >= kRangsAnalyseMin && finDeGroupe(std::string_view(t).substr(depuis)))) break;
  }
  b::fermer(t, "tbody");
  b::fermer(t, "table");
  // Its height before it is laid out, as the style sheet lays its head and
  // rows out: a group near the screen laid out at another height than
  // foreseen moves the next ones, which brings others near it, laid out in
  // turn.
  const std::size_t hauteur = kHauteurTeteAnalyse + kHauteurRangAnalyse * (i - debut);
  b::ouvrir(g.sansParts, "div",
            {{"class", "bs-an-groupe"}, {"style", "contain-intrinsic-height:auto " + std::to_string(hauteur) + "px"}});
  g.sansParts += t;
  b::fermer(g.sansParts, "div");
  g.fin = i;
  return g;
}

std::string avecParts(const std::string& sansParts, const std::vector<std::string>& parts) {
  std::string h;
  h.reserve(sansParts.size() + parts.size() * 12);
  std::size_t p = 0;
  for (const std::string& part : parts) {
    const std::size_t q = sansParts.find(partVide(), p);
    if (q == std::string::npos) break;
    const std::size_t dans = q + longueurOuverturePart();
    h.append(sansParts, p, dans - p);
    b::ajouterTexte(h, part);
    p = dans;
  }
  h.append(sansParts, p, std::string::npos);
  return h;
}

std::string renderBesoinsHTML(const State& s) {
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  if (lots.empty()) return videHTML();
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  std::string h;
  cartesHTML(h, t, a);
  const bool blocs = multiBlocsActifs(s);
  for (std::size_t i = 0; i < lots.size(); ++i) {
    bandeHTML(h, s, blocs, lots[i], i ? &lots[i - 1] : nullptr);
    lotHTML(h, lots[i]);
  }
  return h + renderAnalysePrixHTML(a);
}

BesoinsParEtapes::BesoinsParEtapes(PasBesoins pas, SurLaPage surLaPage)
    : surLaPage_(std::move(surLaPage)), pas_(pas), lecture_(true, true) {
  if (pas_.lignes == 0) pas_.lignes = 1;
  if (pas_.rangs == 0) pas_.rangs = 1;
}

namespace {

std::size_t rangsDuLot(const LotBesoins& l) { return l.fourniture.size() + l.materiel.size() + l.mainOeuvre.size(); }

}  // namespace

bool BesoinsParEtapes::avancer(const State& s) {
  switch (phase_) {
    case Phase::lecture:
      if (!lecture_.lire(s, pas_.lignes)) return false;
      empreinte_ = lecture_.empreinte();
      lus_ = std::make_shared<const std::vector<LotBesoins>>(std::move(lecture_).lots());
      analyse_ = std::move(lecture_).analyse();
      phase_ = Phase::totaux;
      return false;
    case Phase::totaux:
      totaux_ = totauxBesoins(*lus_);
      phase_ = Phase::cartes;
      return false;
    case Phase::cartes: {
      if (lus_->empty()) {
        ecrireBloc(videHTML());
        phase_ = Phase::finie;
        return true;
      }
      std::string h;
      cartesHTML(h, totaux_, analyse_);
      ecrireBloc(std::move(h));
      phase_ = Phase::lots;
      return false;
    }
    case Phase::lots:
      ecrireLots(s);
      if (lot_ < lus_->size()) return false;
      if (analyse_.lignes.empty()) {
        phase_ = Phase::finie;
        return true;
      }
      phase_ = Phase::analyse;
      return false;
    case Phase::analyse: {
      // The analysis without its rows, then its groups of rows, whole
      // groups up to about `rangs` rows a step.
      std::string h;
      debutAnalyseHTML(h, analyse_);
      finAnalyseHTML(h, analyse_);
      ecrire(PlaceMorceau::analyse, std::move(h));
      rang_ = 0;
      groupeSuivant_.reset();
      phase_ = Phase::rangsAnalyse;
      return false;
    }
    case Phase::rangsAnalyse: {
      // Whole groups, up to about `rangs` rows a step (one at least): a
      // group that would go past them waits for the next step.
      std::size_t rangs = 0;
      while (rang_ < analyse_.lignes.size()) {
        GroupeAnalyse g = groupeSuivant_ ? std::move(*groupeSuivant_) : groupeAnalyse(analyse_, rang_);
        groupeSuivant_.reset();
        const std::size_t n = g.fin - rang_;
        if (rangs > 0 && rangs + n > pas_.rangs) {
          groupeSuivant_ = std::move(g);
          return false;
        }
        rangs += n;
        rang_ = g.fin;
        ecrireGroupe(std::move(g));
      }
      phase_ = Phase::finie;
      return true;
    }
    case Phase::finie:
      return true;
  }
  return true;
}

// Lots written whole up to about `rangs` rows a step; a lot of more rows
// than that is written without its rows, which follow a group a step,
// table after table.
void BesoinsParEtapes::ecrireLots(const State& s) {
  const bool blocs = multiBlocsActifs(s);
  const Categorie categories[] = {Categorie::fourniture, Categorie::materiel, Categorie::mainOeuvre};
  if (categorie_ < 3) {
    const LotBesoins& lot = (*lus_)[lot_];
    // Its tables' total rows counted from the block's end: one for each
    // table that follows.
    std::size_t apres = 0;
    for (int k = categorie_ + 1; k < 3; ++k) apres += liste(lot, categories[k]).empty() ? 0 : 1;
    const std::vector<LigneBesoin>& v = liste(lot, categories[categorie_]);
    const std::size_t fin = std::min(v.size(), rang_ + pas_.rangs);
    std::string h;
    rangsCategorieHTML(h, v, rang_, fin);
    rang_ = fin;
    if (!h.empty()) ecrire(PlaceMorceau::rangs, std::move(h), apres);
    if (rang_ < v.size()) return;
    rang_ = 0;
    while (++categorie_ < 3 && liste(lot, categories[categorie_]).empty()) {
    }
    if (categorie_ < 3) return;
    ++lot_;
    return;
  }
  std::size_t rangs = 0;
  const std::vector<LotBesoins>& lots = *lus_;
  while (lot_ < lots.size()) {
    const LotBesoins& lot = lots[lot_];
    const std::size_t n = rangsDuLot(lot);
    if (rangs > 0 && (n > pas_.rangs || rangs + n > pas_.rangs)) break;
    std::string bande;
    bandeHTML(bande, s, blocs, lot, lot_ ? &lots[lot_ - 1] : nullptr);
    if (!bande.empty()) ecrireBloc(std::move(bande));
    std::string h;
    lotHTML(h, lot);
    if (n > pas_.rangs && !(surLaPage_ && surLaPage_(h))) {
      // Its shell now, its rows in the steps after.
      std::string coquille;
      lotHTML(coquille, lot, false);
      octets_ += coquille.size();
      morceaux_.push_back({PlaceMorceau::bloc, std::move(coquille), 0, std::move(h), {}});
      categorie_ = 0;
      while (liste(lot, categories[categorie_]).empty()) ++categorie_;
      rang_ = 0;
      return;
    }
    ecrireBloc(std::move(h));
    rangs += n + 1;
    ++lot_;
  }
}

void BesoinsParEtapes::ecrireBloc(std::string html) {
  if (surLaPage_ && surLaPage_(html)) {
    morceaux_.push_back({PlaceMorceau::garder, std::move(html), 0, {}, {}});
  } else {
    octets_ += html.size();
    morceaux_.push_back({PlaceMorceau::bloc, std::move(html), 0, {}, {}});
  }
}

// A group is known on the page by its markup without its shares.
void BesoinsParEtapes::ecrireGroupe(GroupeAnalyse g) {
  if (surLaPage_ && surLaPage_(g.sansParts)) {
    morceaux_.push_back({PlaceMorceau::garderGroupe, std::move(g.sansParts), 0, {}, std::move(g.parts)});
  } else {
    std::string h = avecParts(g.sansParts, g.parts);
    octets_ += h.size();
    morceaux_.push_back({PlaceMorceau::groupe, std::move(h), 0, std::move(g.sansParts), std::move(g.parts)});
  }
}

void BesoinsParEtapes::ecrire(PlaceMorceau place, std::string html, std::size_t table) {
  octets_ += html.size();
  // Rows join the previous rows of the same table.
  if (place == PlaceMorceau::rangs && !morceaux_.empty() && morceaux_.back().place == place &&
      morceaux_.back().table == table) {
    morceaux_.back().html += html;
    return;
  }
  morceaux_.push_back({place, std::move(html), table, {}, {}});
}

std::vector<MorceauBesoins> BesoinsParEtapes::prendre() {
  octets_ = 0;
  return std::exchange(morceaux_, {});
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
