#include "takeoff/impression_metre.h"

#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {

namespace {

const char* const CLASSE_TABLE = "pv-table";

std::string theadMetre() {
  return "<thead><tr><th style=\"text-align:left\">Localisation / ouvrage</th><th style=\"width:150px\">Calcul</th>"
         "<th style=\"width:70px\">Déduction</th><th style=\"width:86px\">Quantité</th></tr></thead>";
}

std::string titrePoste(const json::Value& poste, bool suite) {
  const TypeMetre& t = typeMetre(poste["type"]);
  return "<div class=\"pv-sdtitre\">" + esc(champTexte(poste["nom"])) + (suite ? " (suite)" : "") +
         "<span class=\"pv-metype\"> — " + esc(std::string(t.nom)) + "</span></div>";
}

std::string quantiteUnite(double q, const TypeMetre& t) { return qty(q) + " " + esc(std::string(t.unite)); }

std::vector<std::string> lignesPoste(const json::Value& poste) {
  std::vector<std::string> lignes;
  const TypeMetre& t = typeMetre(poste["type"]);
  const json::Value& ls = poste["lignes"];
  if (!ls.isArray()) return lignes;
  for (const json::Value& l : ls.items()) {
    const double q = quantiteLigneMetre(poste, l);
    const std::string designation = champTexte(l["designation"]);
    if (!(q > 0) && trimJs(designation).empty()) continue;
    const std::string deduction = champTexte(l["deduction"]);
    lignes.push_back("<tr><td class=\"pv-des\">" + esc(designation) + "</td><td class=\"pv-c\">" +
                     calculImprimeMetre(poste, l) + "</td><td class=\"pv-n\">" +
                     (trimJs(deduction).empty() ? std::string("—") : money(num(deduction))) +
                     "</td><td class=\"pv-n\">" + quantiteUnite(q, t) + "</td></tr>");
  }
  return lignes;
}

std::string totalPoste(const json::Value& poste) {
  return "<tr class=\"pv-sdpu\"><td class=\"pv-des\">TOTAL " + esc(champTexte(poste["nom"])) +
         "</td><td></td><td></td><td class=\"pv-n\">" +
         quantiteUnite(quantitePosteMetre(poste), typeMetre(poste["type"])) + "</td></tr>";
}

std::string bloc(const std::string& titre, const std::vector<std::string>& lignes, std::size_t debut,
                 std::size_t fin, const std::string& total) {
  std::string h = "<div class=\"pv-mebloc\">" + titre + "<table class=\"" + std::string(CLASSE_TABLE) + "\">" +
                  theadMetre() + "<tbody>";
  for (std::size_t i = debut; i < fin; ++i) h += lignes[i];
  return h + total + "</tbody></table></div>";
}

struct Poste {
  const json::Value* poste;
  std::vector<std::string> lignes;
  std::string total;
};

// The parts of a block too tall for a page, rows kept whole, each part
// filling at most `budgetPx`.
void couper(const Poste& p, double budgetPx, std::vector<std::string>& sortie) {
  std::vector<std::string> groupes = p.lignes;
  groupes.push_back(p.total);
  const MesureTableau mt = _mesurerLignesTableau(CLASSE_TABLE, theadMetre(), groupes, false);
  const std::string titre = titrePoste(*p.poste, false);
  const std::string titreSuite = titrePoste(*p.poste, true);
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
    const bool avecTotal = derniere && occupe + hTotal <= place;
    sortie.push_back(bloc(premiere ? titre : titreSuite, p.lignes, debut, fin, avecTotal ? p.total : ""));
    premiere = false;
    if (derniere) {
      if (!avecTotal) sortie.push_back(bloc(titreSuite, p.lignes, n, n, p.total));
      return;
    }
    debut = fin;
  }
}

}  // namespace

std::string titreImpressionMetre(const State& s) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    if (c == '/') c = '-';
  }
  return "METRE_" + numero;
}

std::string enTeteMetre(const State& s) {
  std::string h = "<div class=\"pv-entete\">" + enteteLogoSociete(s.societe) + "</div>";
  h += "<div class=\"pv-titre\">MÉTRÉ</div>";
  const std::string numero = trimJs(champTexte(s.devisNumero));
  const std::string client = trimJs(champTexte(s.clientNom));
  const std::string chantier = trimJs(champTexte(s.adresseChantier));
  std::string sous = "Devis n° " + esc(numero.empty() ? "—" : numero);
  if (!client.empty()) sous += " — " + esc(client);
  if (!chantier.empty()) sous += "<br>Chantier : " + esc(chantier);
  return h + "<div class=\"pv-soustitre\">" + sous + "</div>";
}

bool metreImprimable(const json::Value& metre) {
  for (const json::Value& p : postesMetre(metre)) {
    if (quantitePosteMetre(p) > 0) return true;
  }
  return false;
}

std::vector<std::string> blocsMetre(const State& s, double budgetPx) {
  std::vector<Poste> postes;
  std::vector<std::string> blocs;
  for (const json::Value& p : postesMetre(s.metre)) {
    if (!(quantitePosteMetre(p) > 0)) continue;
    Poste q{&p, lignesPoste(p), totalPoste(p)};
    blocs.push_back(bloc(titrePoste(p, false), q.lignes, 0, q.lignes.size(), q.total));
    postes.push_back(std::move(q));
  }
  const std::vector<double> h = _mesurerHauteursBlocs(blocs, false);
  std::vector<std::string> sortie;
  for (std::size_t i = 0; i < postes.size(); ++i) {
    if (h[i] <= budgetPx || postes[i].lignes.size() < 2) sortie.push_back(std::move(blocs[i]));
    else couper(postes[i], budgetPx, sortie);
  }
  return sortie;
}

ResultatPages paginerMetre(const State& s, const PiedSociete& pied, const PiedReglages& reglages) {
  if (!metreImprimable(s.metre)) return {};
  CfgBlocsImprimable cfg;
  cfg.paysage = false;
  const std::string entete = enTeteMetre(s);
  cfg.construireEnTete = [entete](int, int) { return entete; };
  cfg.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  const std::vector<double> fixes = _mesurerHauteursBlocs({entete, cfg.construirePied(1, 1)}, false);
  cfg.blocs = blocsMetre(s, budgetPageBlocsPx(fixes[0] + fixes[1], false));
  return paginerBlocsImprimable(cfg);
}

}  // namespace qv
