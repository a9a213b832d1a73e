#include "takeoff/fenetre_metre.h"

#include "model/etat.h"
#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {

namespace {

std::string attr(const char* nom, const std::string& v) { return std::string(" ") + nom + "=\"" + esc(v) + "\""; }

struct ChampLigne {
  const char* ch;
  const char* titre;
};
constexpr ChampLigne DIMENSIONS[] = {{"L", "Longueur"}, {"l", "Largeur"}, {"h", "Hauteur"}, {"nb", "Nombre"}};

std::string enTetePoste(const json::Value& p, const TypeMetre& t) {
  const std::string id = champTexte(p["id"]);
  std::string h = "<div class=\"me-tete\">";
  h += "<input type=\"text\" class=\"me-nom\"" + attr("data-mp", id) + " data-ch=\"nom\"" +
       attr("value", champTexte(p["nom"])) + " aria-label=\"Nom du poste\">";
  h += "<select" + attr("data-mp", id) + " data-ch=\"type\" aria-label=\"Type de poste\">";
  for (const TypeMetre& o : METRE_TYPES) {
    h += "<option" + attr("value", std::string(o.id)) + (o.id == t.id ? " selected" : "") + ">" +
         esc(std::string(o.nom) + " — " + std::string(o.unite)) + "</option>";
  }
  h += "</select>";
  h += "<span class=\"me-total\"" + attr("data-me-qte", id) + ">" + quantiteMetreAffichee(quantitePosteMetre(p), p) +
       "</span>";
  h += "<button type=\"button\" class=\"me-reporter\" data-action=\"meReporter\"" + attr("data-mp", id) +
       " title=\"Créer une ligne de devis avec cette quantité\">→ Reporter au devis</button>";
  h += "<button type=\"button\" class=\"icon-btn me-sup\" data-action=\"meSupPoste\"" + attr("data-mp", id) +
       " title=\"Supprimer ce poste\" aria-label=\"Supprimer ce poste\">×</button>";
  return h + "</div>";
}

std::string champDimension(const TypeMetre& t, const json::Value& l, const char* ch, const std::string& cible) {
  const bool refuse = dimensionRefusee(l[ch]);
  return "<td><input type=\"text\" inputmode=\"decimal\" class=\"me-dim" + std::string(refuse ? " saisie-invalide" : "") +
         "\"" + cible + attr("data-ch", ch) + attr("value", champTexte(l[ch])) + attr("title", titreChampMetre(t, l, ch)) +
         "></td>";
}

std::string lignePoste(const json::Value& p, const TypeMetre& t, const json::Value& l) {
  const std::string pid = champTexte(p["id"]);
  const std::string lid = champTexte(l["id"]);
  const std::string cible = attr("data-me", pid) + attr("data-li", lid);
  std::string h = "<tr>";
  h += "<td><input type=\"text\"" + cible + " data-ch=\"designation\"" + attr("value", champTexte(l["designation"])) +
       " placeholder=\"Ex. : salon, façade nord, semelle S1\"></td>";
  for (const ChampLigne& c : DIMENSIONS) {
    if (!typeUtiliseChamp(t, c.ch)) {
      h += "<td class=\"me-inutile\"></td>";
      continue;
    }
    h += champDimension(t, l, c.ch, cible);
  }
  h += champDimension(t, l, "deduction", cible);
  h += "<td class=\"me-qte\"" + attr("data-me-qte", pid) + attr("data-li", lid) + "><b>" +
       quantiteMetreAffichee(quantiteLigneMetre(p, l), p) + "</b></td>";
  h += "<td><button type=\"button\" class=\"icon-btn me-sup\" data-action=\"meSupLigne\"" + attr("data-mp", pid) +
       attr("data-li", lid) + " aria-label=\"Supprimer la ligne\">×</button></td>";
  return h + "</tr>";
}

std::string boitePoste(const json::Value& p) {
  const TypeMetre& t = typeMetre(p["type"]);
  std::string h = "<div class=\"me-poste\">" + enTetePoste(p, t);
  h += "<table class=\"me-table\"><thead><tr><th>Localisation / ouvrage</th><th>Long. (m)</th><th>Larg. (m)</th>"
       "<th>Haut. (m)</th><th>Nb</th><th>Déduction</th><th>Quantité</th><th></th></tr></thead><tbody>";
  const json::Value& lignes = p["lignes"];
  if (lignes.isArray()) {
    for (const json::Value& l : lignes.items()) h += lignePoste(p, t, l);
  }
  h += "</tbody></table>";
  h += "<div class=\"me-pied\"><button type=\"button\" data-action=\"meAjoutLigne\"" + attr("data-mp", champTexte(p["id"])) +
       ">＋ Ligne de relevé</button><span class=\"hint\">" +
       esc(std::string(t.nom) + " — déduction en " + std::string(t.unite)) + "</span></div>";
  return h + "</div>";
}

}  // namespace

std::string titreChampMetre(const TypeMetre& t, const json::Value& ligne, std::string_view champ) {
  if (dimensionRefusee(ligne[champ])) return infoDimensionRefusee(t, champ);
  for (const ChampLigne& c : DIMENSIONS) {
    if (c.ch == champ) return c.titre;
  }
  return "Ouvertures, trémies, parties non traitées";
}

std::string quantiteMetreAffichee(double quantite, const json::Value& poste) {
  return qty(quantite) + " " + esc(std::string(typeMetre(poste["type"]).unite));
}

std::string metreHTML(const json::Value& metre) {
  std::string h = "<div class=\"modal-overlay\" id=\"meOverlay\"><div class=\"modal-box me-boite\">";
  h += "<div class=\"me-titre\"><b>📐 Métré — relevé et calcul des quantités</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"meCloseX\" aria-label=\"Fermer\">×</button></div>";
  h += "<p class=\"hint\">" + esc(std::string(METRE_AIDE)) + "</p>";
  h += "<div class=\"me-actions\"><button type=\"button\" id=\"meAjoutPoste\">＋ Nouveau poste</button>"
       "<button type=\"button\" id=\"meImprimer\">🖨 Imprimer le métré</button>"
       "<button type=\"button\" id=\"meIA\" title=\"Métré détaillé de tous les lots à partir des plans PDF\">"
       "🤖 Assistant IA — métré depuis les plans</button></div>";
  h += "<div class=\"me-postes\">";
  const auto& postes = postesMetre(metre);
  bool aucun = true;
  for (const json::Value& p : postes) {
    if (!p.isObject()) continue;
    aucun = false;
    h += boitePoste(p);
  }
  if (aucun) h += "<p class=\"me-vide\">" + esc(std::string(METRE_AUCUN_POSTE)) + "</p>";
  return h + "</div></div></div>";
}

std::string questionSupprimerPosteMetre(const json::Value& poste) {
  return "Supprimer le poste « " + champTexte(poste["nom"]) + " » et ses lignes de relevé ?";
}

json::Value* posteMetreParId(json::Value& metre, std::string_view id) {
  json::Value* postes = metre.isObject() ? metre.find("postes") : nullptr;
  if (!postes || !postes->isArray()) return nullptr;
  for (json::Value& p : postes->items()) {
    if (p.isObject() && champTexte(p["id"]) == id) return &p;
  }
  return nullptr;
}

json::Value* ligneMetreParId(json::Value& poste, std::string_view id) {
  json::Value* lignes = poste.isObject() ? poste.find("lignes") : nullptr;
  if (!lignes || !lignes->isArray()) return nullptr;
  for (json::Value& l : lignes->items()) {
    if (l.isObject() && champTexte(l["id"]) == id) return &l;
  }
  return nullptr;
}

namespace {

json::Value& listePostes(json::Value& metre) {
  if (!metre.isObject()) metre = json::Value::object();
  json::Value* postes = metre.find("postes");
  if (!postes || !postes->isArray()) postes = &metre.set("postes", json::Value::array());
  return *postes;
}

json::Value& lignesDe(json::Value& poste) {
  json::Value* lignes = poste.find("lignes");
  if (!lignes || !lignes->isArray()) lignes = &poste.set("lignes", json::Value::array());
  return *lignes;
}

}  // namespace

void ajouterPosteMetre(json::Value& metre) {
  json::Value& postes = listePostes(metre);
  postes.push(nouveauPosteMetre("Poste " + std::to_string(postes.size() + 1)));
}

bool changerChampPosteMetre(json::Value& metre, std::string_view posteId, std::string_view champ,
                            const std::string& valeur) {
  if (champ != "nom" && champ != "type") return false;
  json::Value* p = posteMetreParId(metre, posteId);
  if (!p) return false;
  p->set(champ, valeur);
  return true;
}

bool changerChampLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId,
                            std::string_view champ, const std::string& valeur) {
  if (champ != "designation" && champ != "L" && champ != "l" && champ != "h" && champ != "nb" &&
      champ != "deduction") {
    return false;
  }
  json::Value* p = posteMetreParId(metre, posteId);
  json::Value* l = p ? ligneMetreParId(*p, ligneId) : nullptr;
  if (!l) return false;
  l->set(champ, valeur);
  return true;
}

bool ajouterLigneMetre(json::Value& metre, std::string_view posteId) {
  json::Value* p = posteMetreParId(metre, posteId);
  if (!p) return false;
  lignesDe(*p).push(nouvelleLigneMetre());
  return true;
}

bool supprimerLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId) {
  json::Value* p = posteMetreParId(metre, posteId);
  if (!p) return false;
  auto& lignes = lignesDe(*p).items();
  for (auto it = lignes.begin(); it != lignes.end(); ++it) {
    if (it->isObject() && champTexte((*it)["id"]) == ligneId) {
      lignes.erase(it);
      return true;
    }
  }
  return false;
}

bool supprimerPosteMetre(json::Value& metre, std::string_view posteId) {
  if (!metre.isObject()) return false;
  json::Value* postes = metre.find("postes");
  if (!postes || !postes->isArray()) return false;
  auto& liste = postes->items();
  for (auto it = liste.begin(); it != liste.end(); ++it) {
    if (it->isObject() && champTexte((*it)["id"]) == posteId) {
      liste.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace qv
