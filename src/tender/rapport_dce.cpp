#include "tender/rapport_dce.h"

#include <cmath>

#include "model/bidi.h"
#include "model/nombres.h"

namespace qv {

namespace {

// The columns of the report's tables.
constexpr std::string_view COLONNES =
    "<colgroup><col class=\"rd-c-num\"><col><col class=\"rd-c-u\"><col class=\"rd-c-qte\">"
    "<col class=\"rd-c-choix\"><col class=\"rd-c-etat\"><col class=\"rd-c-pu\"></colgroup>";

std::string attr(const char* nom, const std::string& v) { return std::string(" ") + nom + "=\"" + esc(v) + "\""; }

std::string modeDe(const json::Value& l) {
  const json::Value& dce = l["dce"];
  return dce.isObject() && dce["mode"].isString() ? dce["mode"].str() : std::string();
}

struct Badge {
  const char* classe;
  const char* texte;
};
Badge badge(const std::string& mode) {
  if (mode == "auto") return {"rd-auto", "associé"};
  if (mode == "analogie") return {"rd-analogie", "créé par analogie — à vérifier"};
  if (mode == "manuel") return {"rd-manuel", "choisi"};
  if (mode == "ia") return {"rd-ia", "Assistant IA"};
  return {"rd-aucun", "à chiffrer"};
}

std::string badgeHTML(const std::string& mode) {
  const Badge b = badge(mode);
  return std::string("<span class=\"rd-badge ") + b.classe + "\">" + esc(b.texte) + "</span>";
}

std::string choixHTML(const json::Value& l, const std::vector<CandidatSousDetail>& cands, std::size_t lot,
                      std::size_t ligne) {
  const json::Value& dce = l["dce"];
  const std::string courant = dce.isObject() ? champTexte(dce["titre"]) : std::string();
  std::string h = "<select class=\"rd-choix\"" + attr("data-rd-lot", std::to_string(lot)) +
                  attr("data-rd-ligne", std::to_string(ligne)) + " aria-label=\"Sous-détail retenu\">";
  h += "<option value=\"\"" + std::string(courant.empty() ? " selected" : "") + ">— aucun : prix à saisir —</option>";
  bool parmi = false;
  for (const CandidatSousDetail& c : cands) parmi = parmi || champTexte((*c.entree)["titre"]) == courant;
  if (!courant.empty() && !parmi) h += "<option" + attr("value", courant) + " selected>" + esc(texteIsole(courant)) + "</option>";
  for (const CandidatSousDetail& c : cands) {
    const std::string titre = champTexte((*c.entree)["titre"]);
    h += "<option" + attr("value", titre) + (titre == courant && !courant.empty() ? " selected" : "") + ">" +
         // An option holds no markup: the title and unit isolated by marks.
         esc(texteIsole(titre) + " (" + texteIsole(champTexte((*c.entree)["unite"])) + ") — " +
             std::to_string(static_cast<long long>(std::round(c.score * 100))) + " %") +
         "</option>";
  }
  return h + "</select>";
}

}  // namespace

std::vector<PositionLigne> lignesRapportDCE(const State& s) {
  std::vector<PositionLigne> pos;
  if (!s.sections.isArray()) return pos;
  const auto& lots = s.sections.items();
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const json::Value& lignes = lots[i]["lignes"];
    if (!lignes.isArray()) continue;
    for (std::size_t j = 0; j < lignes.size(); ++j) {
      const json::Value& l = lignes[j];
      if (!l.isObject()) continue;
      if (!champTexte(l["refDCE"]).empty() || (l.has("iaMetre") && l["dce"].isObject())) pos.push_back({i, j});
    }
  }
  return pos;
}

std::string fenetreModuleHTML(std::string_view titreHTML, int largeur, const std::string& contenu,
                              const std::string& piedHTML) {
  std::string h = "<div class=\"modal-overlay\" id=\"pdOverlay\"><div class=\"modal-box pd-boite\" style=\"width:" +
                  std::to_string(largeur) + "px\">";
  h += "<div class=\"pd-titre\"><b>" + std::string(titreHTML) +
       "</b><button type=\"button\" class=\"icon-btn\" id=\"pdCloseX\" aria-label=\"Fermer\">×</button></div>";
  h += "<div id=\"pdCorps\">" + contenu + "</div>";
  if (!piedHTML.empty()) h += "<div class=\"pd-pied\">" + piedHTML + "</div>";
  return h + "</div></div>";
}

std::string compteursRapportDCEHTML(const State& s, const std::vector<PositionLigne>& pos) {
  int nAuto = 0, nAnalogie = 0, nManuel = 0, nAucun = 0;
  for (const PositionLigne& p : pos) {
    const std::string m = modeDe(s.sections[p.lot]["lignes"][p.ligne]);
    if (m == "auto") ++nAuto;
    else if (m == "analogie") ++nAnalogie;
    else if (m == "manuel") ++nManuel;
    else if (m != "ia") ++nAucun;
  }
  std::string h;
  const std::pair<const char*, int> compteurs[] = {{"auto", nAuto}, {"analogie", nAnalogie}, {"manuel", nManuel}, {"aucun", nAucun}};
  for (const auto& [mode, n] : compteurs) {
    h += "<span class=\"rd-compteur\" data-rd-compte=\"" + std::string(mode) + "\">" + badgeHTML(mode) + " " +
         std::to_string(n) + "</span>";
  }
  return h;
}

std::string etatLigneRapportHTML(const json::Value& l) { return badgeHTML(modeDe(l)); }

std::string puLigneRapportTexte(const json::Value& l) {
  const std::string pu = champTexte(l["pu"]);
  return pu.empty() ? std::string("—") : money(num(pu)) + " " + DEV();
}

std::string tranchesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                   std::size_t debut, std::size_t fin) {
  if (std::min(fin, pos.size()) <= debut) return std::string();
  return tranchesRapportDCEHTML(s, index, pos, numerosLignesDevis(s), debut, fin);
}

std::string tranchesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                   const std::unordered_map<std::string, std::string>& numeros, std::size_t debut,
                                   std::size_t fin) {
  fin = std::min(fin, pos.size());
  std::string h;
  if (debut >= fin) return h;
  // The lot families, once per lot.
  std::vector<int> familles(s.sections.size(), -1);
  for (std::size_t k = debut; k < fin; ++k) {
    if (k == debut || k % LIGNES_PAR_TRANCHE == 0) {
      if (k > debut) h += "</tbody></table></div>";
      h += "<div class=\"rd-tranche\"><table class=\"rd-table\">" + std::string(COLONNES) + "<tbody>";
    }
    const PositionLigne& p = pos[k];
    const json::Value& lot = s.sections[p.lot];
    const json::Value& l = lot["lignes"][p.ligne];
    if (familles[p.lot] < 0) familles[p.lot] = familleLot(champTexte(lot["titre"]));
    std::string numero = champTexte(l["refDCE"]);
    if (numero.empty()) {
      auto it = numeros.find(champTexte(l["id"]));
      if (it != numeros.end()) numero = it->second;
    }
    const std::vector<CandidatSousDetail> cands =
        candidatsSousDetail(index, champTexte(l["designation"]), champTexte(l["unite"]), familles[p.lot]);
    h += "<tr><td>" + esc(numero) + "</td><td class=\"rd-des\">" + esc(champTexte(l["designation"])) + "</td><td>" +
         esc(champTexte(l["unite"])) + "</td><td class=\"rd-n\">" + esc(champTexte(l["quantite"])) + "</td><td>" +
         choixHTML(l, cands, p.lot, p.ligne) + "</td><td class=\"rd-etat\">" + etatLigneRapportHTML(l) +
         "</td><td class=\"rd-n rd-pu\">" + esc(puLigneRapportTexte(l)) + "</td></tr>";
  }
  return h + "</tbody></table></div>";
}

std::string remarquesImportDCEHTML(const std::vector<std::string>& remarques) {
  if (remarques.empty()) return {};
  std::string h = "<div class=\"rd-remarques\" role=\"status\"><b>À vérifier : " + std::to_string(remarques.size()) +
                  " quantité(s) du DCE refusée(s) à l'import</b><ul>";
  for (const std::string& r : remarques) h += "<li>" + esc(r) + "</li>";
  return h + "</ul></div>";
}

std::string rapportDCEHTML(const State& s, const IndexCatalogue& index, std::size_t lignesMax) {
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  const json::Value& src = s.dceSource;
  const std::string operation = src.isObject() ? champTexte(src["operation"]) : std::string();
  const std::string architecte = src.isObject() ? champTexte(src["concepteur"]) : std::string();
  const std::string phase = src.isObject() ? champTexte(src["phase"]) : std::string();
  // The tender's own texts isolated: none can reorder the sentence.
  std::string h = "<p class=\"rd-tete\"><b>" +
                  (operation.empty() ? std::string("Opération") : "<bdi>" + esc(operation) + "</bdi>") + "</b>";
  if (!architecte.empty()) h += " — maître d'œuvre : <bdi>" + esc(architecte) + "</bdi>";
  if (!phase.empty()) h += " — phase <bdi>" + esc(phase) + "</bdi>";
  h += ". Numérotation, désignations, unités et quantités de l'architecte conservées.</p>";

  h += "<div class=\"rd-compteurs\">" + compteursRapportDCEHTML(s, pos) + "</div>";

  // The header in a table of its own, then the rows in slices of
  // LIGNES_PAR_TRANCHE, each its own table with the same fixed columns in a
  // box that the page lays out only near the screen: a report of thousands
  // of lines is then on screen as fast as one of a few dozen.
  h += "<table class=\"rd-table\">" + std::string(COLONNES) +
       "<thead><tr><th>N°</th><th>Désignation (DCE)</th><th>U</th><th>Qté</th>"
       "<th>Sous-détail retenu (catalogue)</th><th>État</th><th>P.U. HT</th></tr></thead></table>";
  h += "<div class=\"rd-lignes\">" + tranchesRapportDCEHTML(s, index, pos, 0, lignesMax) + "</div>";
  h += "<p class=\"hint\">Les sous-détails « créés par analogie » reprennent la composition de l'article de même unité "
       "le plus proche : contrôlez-les (bouton sous-détail de chaque ligne). Les prix restent ceux de VOTRE base de "
       "prix.</p>";
  return h;
}

std::string piedRapportDCEHTML() {
  return "<button type=\"button\" id=\"rdIA\" title=\"Assistant IA : proposer un sous-détail pour les lignes à chiffrer\">"
         "🤖 Compléter avec l'Assistant IA</button>"
         "<button type=\"button\" id=\"rdRelancer\">↻ Relancer l'association automatique</button>"
         "<button type=\"button\" id=\"rdFermer\">Fermer</button>";
}

bool choisirSousDetailDCE(State& s, std::size_t lot, std::size_t ligne, const std::string& valeur) {
  if (!s.sections.isArray() || lot >= s.sections.size()) return false;
  json::Value* lignes = s.sections.items()[lot].find("lignes");
  if (!lignes || !lignes->isArray() || ligne >= lignes->size()) return false;
  json::Value& l = lignes->items()[ligne];
  if (!l.isObject()) return false;
  if (valeur.empty()) {
    appliquerSousDetail(l, nullptr, "aucun", 0);
    return true;
  }
  if (!s.catalog.isArray()) return false;
  for (const json::Value& a : s.catalog.items()) {
    if (a.isObject() && champTexte(a["titre"]) == valeur) {
      appliquerSousDetail(l, &a, "manuel", 1);
      return true;
    }
  }
  return false;
}

}  // namespace qv
