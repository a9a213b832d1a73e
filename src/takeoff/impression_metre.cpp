/*
 * Produces the printed take-off as HTML blocks for the block paginator. blocsMetre keeps the items
 * with a positive total and sizes the shared figure columns over all of them with colonnesMetre.
 * It then builds one block per item, measures every block and hands those taller than the page
 * budget to couper, which splits them between rows. paginerMetre measures the fixed header and
 * footer first to derive that budget, then passes blocks, header and footer to
 * paginerBlocsImprimable. Every height comes from the measuring engine active at the time of the
 * call.
 */
#include "takeoff/impression_metre.h"

#include <algorithm>
#include <string_view>

#include "model/bidi.h"
#include "model/nombres.h"
#include "print/largeur_texte.h"
#include "takeoff/metre.h"
#include "ui/balisage.h"

namespace qv {

namespace {

namespace b = balise;

const char* const CLASSE_TABLE = "pv-table";

// The same text fills the quantity cells and sizes their column, so the measured width matches
// what prints.
std::string quantiteUnite(double q, const TypeMetre& t) { return qty(q) + " " + std::string(t.unite); }

std::string texteDeduction(const json::Value& ligne) {
  const std::string deduction = champTexte(ligne["deduction"]);
  // A blank or spaces-only deduction prints "—"; any other text goes through num and then money.
  return trimJs(deduction).empty() ? std::string("—") : money(num(deduction));
}

// A line with no quantity and no designation is left out.
bool ligneImprimee(const json::Value& poste, const json::Value& ligne) {
  return quantiteLigneMetre(poste, ligne) > 0 || !trimJs(champTexte(ligne["designation"])).empty();
}

// The calculation, deduction and quantity columns, the same on every table
// of the document: their usual widths (px), widened where a figure of a
// printed item needs more, the designation giving up the difference. The
// calculation wraps between its factors: it must hold its widest operand.
struct ColonnesMetre {
  // Usual widths of 150, 70 and 86 px, each with the table's cell margins.
  ColonneChiffres calcul{150, MARGES_TABLE_PX}, deduction{70, MARGES_TABLE_PX}, quantite{86, MARGES_TABLE_PX};
};

// Every piece of the text between two spaces, the widest one line of the
// column must hold.
void tenirMots(ColonneChiffres& c, std::string_view texte, double taille) {
  // `debut <= size` keeps the last piece. "2 × 3" yields "2", "×" and "3"; text without a space is
  // one piece, since npos is clamped to the size.
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    const std::size_t fin = std::min(texte.find(' ', debut), texte.size());
    c.tenir(texte.substr(debut, fin - debut), taille);
    debut = fin + 1;
  }
}

ColonnesMetre colonnesMetre(const std::vector<const json::Value*>& postes) {
  constexpr double TAILLE_PX = 10;
  ColonnesMetre c;
  for (const json::Value* p : postes) {
    const TypeMetre& t = typeMetre((*p)["type"]);
    if ((*p)["lignes"].isArray()) {
      for (const json::Value& l : (*p)["lignes"].items()) {
        // The same filter as lignesPoste, so only rows that actually print widen a column.
        if (!ligneImprimee(*p, l)) continue;
        tenirMots(c.calcul, calculImprimeMetre(*p, l), TAILLE_PX);
        c.deduction.tenir(texteDeduction(l), TAILLE_PX);
        c.quantite.tenir(quantiteUnite(quantiteLigneMetre(*p, l), t), TAILLE_PX);
      }
    }
    // The item's total row, printed in the same quantity column, must fit it too.
    c.quantite.tenir(quantiteUnite(quantitePosteMetre(*p), t), TAILLE_PX, true);
  }
  return c;
}

std::string theadMetre(const ColonnesMetre& c) {
  std::string h;
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "pv-g", "Localisation / ouvrage");
  b::texte(h, "th", {{"style", styleLargeurPx(c.calcul)}}, "Calcul");
  b::texte(h, "th", {{"style", styleLargeurPx(c.deduction)}}, "Déduction");
  b::texte(h, "th", {{"style", styleLargeurPx(c.quantite)}}, "Quantité");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

std::string titrePoste(const json::Value& poste, bool suite) {
  const TypeMetre& t = typeMetre(poste["type"]);
  std::string h;
  b::ouvrirClasse(h, "div", "pv-sdtitre");
  // Continued parts carry " (suite)" after the name.
  b::ajouterTexte(h, champTexte(poste["nom"]) + (suite ? " (suite)" : ""));
  b::texteClasse(h, "span", "pv-metype", " — " + std::string(t.nom));
  b::fermer(h, "div");
  return h;
}

std::vector<std::string> lignesPoste(const json::Value& poste) {
  std::vector<std::string> lignes;
  const TypeMetre& t = typeMetre(poste["type"]);
  const json::Value& ls = poste["lignes"];
  if (!ls.isArray()) return lignes;
  for (const json::Value& l : ls.items()) {
    if (!ligneImprimee(poste, l)) continue;
    const double q = quantiteLigneMetre(poste, l);
    const std::string designation = champTexte(l["designation"]);
    std::string h;
    b::ouvrir(h, "tr");
    b::texteClasse(h, "td", "pv-des", designation);
    b::elementClasse(h, "td", "pv-c", calculImprimeMetre(poste, l));
    b::texteClasse(h, "td", "pv-n", texteDeduction(l));
    b::texteClasse(h, "td", "pv-n", quantiteUnite(q, t));
    b::fermer(h, "tr");
    lignes.push_back(std::move(h));
  }
  return lignes;
}

std::string totalPoste(const json::Value& poste) {
  std::string h;
  b::ouvrirClasse(h, "tr", "pv-sdpu");
  b::texteClasse(h, "td", "pv-des", "TOTAL " + champTexte(poste["nom"]));
  b::element(h, "td", {}, "");
  b::element(h, "td", {}, "");
  b::texteClasse(h, "td", "pv-n", quantiteUnite(quantitePosteMetre(poste), typeMetre(poste["type"])));
  b::fermer(h, "tr");
  return h;
}

// Emits rows from debut up to, but not including, fin, then the total. An empty total adds no row,
// and debut equal to fin gives a title, the column headings and the total alone.
std::string bloc(const ColonnesMetre& c, const std::string& titre, const std::vector<std::string>& lignes, std::size_t debut,
                 std::size_t fin, const std::string& total) {
  std::string h;
  b::ouvrirClasse(h, "div", "pv-mebloc");
  h += titre;
  b::ouvrirClasse(h, "table", CLASSE_TABLE);
  h += theadMetre(c);
  b::ouvrir(h, "tbody");
  for (std::size_t i = debut; i < fin; ++i) h += lignes[i];
  h += total;
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  return h;
}

struct Poste {
  const json::Value* poste;
  std::vector<std::string> lignes;
  std::string total;
};

// The parts of a block too tall for a page, rows kept whole, each part
// filling at most `budgetPx`.
void couper(const ColonnesMetre& c, const Poste& p, double budgetPx, std::vector<std::string>& sortie) {
  // The total is measured as the last group, so its height is hauteurs[n].
  std::vector<std::string> groupes = p.lignes;
  groupes.push_back(p.total);
  const MesureTableau mt = _mesurerLignesTableau(CLASSE_TABLE, theadMetre(c), groupes, false);
  const std::string titre = titrePoste(*p.poste, false);
  const std::string titreSuite = titrePoste(*p.poste, true);
  // ht[0] is the first title's height and ht[1] that of the continued title.
  const std::vector<double> ht = _mesurerHauteursBlocs({titre, titreSuite}, false);
  const std::size_t n = p.lignes.size();
  const double hTotal = mt.hauteurs[n];

  std::size_t debut = 0;
  bool premiere = true;
  while (true) {
    const double place =
        budgetPx - (premiere ? ht[0] : ht[1]) - mt.hauteurEnTeteColonnes - PADDING_BLOC_METRE_PX;
    double occupe = 0;
    std::size_t fin = debut;
    // At least one row per part, so that a row taller than a page still
    // moves on.
    while (fin < n && (fin == debut || occupe + mt.hauteurs[fin] <= place)) occupe += mt.hauteurs[fin++];
    const bool derniere = fin == n;
    // The total closes the last part only if it still fits; otherwise a final part holds just the
    // continued title, the headings and the total.
    const bool avecTotal = derniere && occupe + hTotal <= place;
    sortie.push_back(bloc(c, premiere ? titre : titreSuite, p.lignes, debut, fin, avecTotal ? p.total : ""));
    premiere = false;
    if (derniere) {
      if (!avecTotal) sortie.push_back(bloc(c, titreSuite, p.lignes, n, n, p.total));
      return;
    }
    debut = fin;
  }
}

}  // namespace

std::string titreImpressionMetre(const State& s) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  // A blank number becomes "brouillon".
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    // A number such as "D/7" gives "METRE_D-7".
    if (c == '/') c = '-';
  }
  return "METRE_" + numero;
}

std::string enTeteMetre(const State& s) {
  std::string h = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(s.societe));
  b::texteClasse(h, "div", "pv-titre", "MÉTRÉ");
  const std::string numero = trimJs(champTexte(s.devisNumero));
  const std::string client = trimJs(champTexte(s.clientNom));
  const std::string chantier = trimJs(champTexte(s.adresseChantier));
  b::ouvrirClasse(h, "div", "pv-soustitre");
  // A missing quote number prints "—".
  b::ajouterTexte(h, "Devis n° " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)));
  if (!client.empty()) b::ajouterTexte(h, " — " + texteIsoleSiBesoin(client));
  if (!chantier.empty()) {
    b::vide(h, "br");
    b::ajouterTexte(h, "Chantier : " + texteIsoleSiBesoin(chantier));
  }
  b::fermer(h, "div");
  return h;
}

bool metreImprimable(const json::Value& metre) {
  for (const json::Value& p : postesMetre(metre)) {
    if (quantitePosteMetre(p) > 0) return true;
  }
  return false;
}

std::vector<std::string> blocsMetre(const State& s, double budgetPx) {
  std::vector<const json::Value*> imprimes;
  for (const json::Value& p : postesMetre(s.metre)) {
    // The same test as metreImprimable: items with no positive quantity are left out of the
    // printout.
    if (quantitePosteMetre(p) > 0) imprimes.push_back(&p);
  }
  const ColonnesMetre c = colonnesMetre(imprimes);
  std::vector<Poste> postes;
  std::vector<std::string> blocs;
  for (const json::Value* pp : imprimes) {
    const json::Value& p = *pp;
    Poste q{&p, lignesPoste(p), totalPoste(p)};
    // Each item is first built whole so that its full height can be measured.
    blocs.push_back(bloc(c, titrePoste(p, false), q.lignes, 0, q.lignes.size(), q.total));
    postes.push_back(std::move(q));
  }
  const std::vector<double> h = _mesurerHauteursBlocs(blocs, false);
  std::vector<std::string> sortie;
  for (std::size_t i = 0; i < postes.size(); ++i) {
    // A block is kept whole when it fits or has fewer than two rows, since there is nothing to cut
    // between; such a block can exceed the page.
    if (h[i] <= budgetPx || postes[i].lignes.size() < 2) sortie.push_back(std::move(blocs[i]));
    else couper(c, postes[i], budgetPx, sortie);
  }
  return sortie;
}

ResultatPages paginerMetre(const State& s, const PiedSociete& pied, const PiedReglages& reglages) {
  // The empty result carries nbPages 0 and no html.
  if (!metreImprimable(s.metre)) return {};
  CfgBlocsImprimable cfg;
  cfg.paysage = false;
  const std::string entete = enTeteMetre(s);
  // The page number and count are ignored: every page gets the same header.
  cfg.construireEnTete = [entete](int, int) { return entete; };
  cfg.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  // The footer is measured as page 1 of 1; the header and footer heights are subtracted from the
  // page to give the blocks' budget.
  const std::vector<double> fixes = _mesurerHauteursBlocs({entete, cfg.construirePied(1, 1)}, false);
  cfg.blocs = blocsMetre(s, budgetPageBlocsPx(fixes[0] + fixes[1], false));
  return paginerBlocsImprimable(cfg);
}

}  // namespace qv
