#include "prices/selecteur_prix.h"

#include "model/etat.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "prices/tableau_sous_detail.h"

namespace qv {

using json::Value;

namespace {

[[maybe_unused]] std::string e(std::string_view s) { return esc(s); }
[[maybe_unused]] std::string e(const std::string& s) { return esc(std::string_view(s)); }
[[maybe_unused]] std::string e(const char* s) { return esc(std::string_view(s)); }
[[maybe_unused]] std::string e(const Value& v) { return esc(champTexte(v)); }

// A field as the search reads it: a missing field is the empty text.
std::string champRecherche(const Value& ref, const char* champ) {
  const Value& v = ref[champ];
  return v.isNull() ? std::string() : texte::minuscules(texteJs(v));
}

}  // namespace

std::string_view listeBasePourCategorie(std::string_view cat) {
  if (cat == "fourniture") return "fournitures";
  if (cat == "materiel") return "materiel";
  return "mainOeuvre";
}

std::string_view libelleBasePourCategorie(std::string_view cat) {
  if (cat == "fourniture") return "FOURNITURES";
  if (cat == "materiel") return "MATÉRIEL";
  return "MAIN D'ŒUVRE";
}

std::string rechercheNormalisee(std::string_view recherche) { return texte::minuscules(trimJs(recherche)); }

bool referenceCorrespond(const Value& ref, std::string_view q) {
  if (q.empty()) return true;
  for (const char* champ : {"designation", "categorie", "fournisseur", "code"})
    if (champRecherche(ref, champ).find(q) != std::string::npos) return true;
  return false;
}

std::vector<std::size_t> referencesCorrespondantes(const Value& liste, std::string_view recherche) {
  const std::string q = rechercheNormalisee(recherche);
  std::vector<std::size_t> r;
  const auto& items = liste.items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].isObject() && referenceCorrespond(items[i], q)) r.push_back(i);
  return r;
}

std::string selecteurPrixHTML(const Value& basePrix, std::string_view cat, std::string_view recherche) {
  const Value& liste = basePrix[listeBasePourCategorie(cat)];
  const std::vector<std::size_t> trouves = referencesCorrespondantes(liste, recherche);
  std::string h =
      "<div class=\"modal-overlay pp-overlay\" id=\"ppOverlay\"><div class=\"modal-box\" style=\"width:820px\">"
      "<div class=\"fen-tete\"><b>Choisir un prix — base " +
      std::string(libelleBasePourCategorie(cat)) +
      "</b><button type=\"button\" class=\"fen-fermer\" id=\"ppCloseX\" title=\"Fermer\">×</button></div>"
      "<input type=\"text\" id=\"ppSearch\" class=\"fen-recherche\" placeholder=\"Rechercher (désignation, catégorie, "
      "fournisseur, code)...\" value=\"" + e(recherche) + "\"><div class=\"pp-liste\">";
  if (trouves.empty()) {
    h += "<div class=\"fen-vide\">Aucun prix ne correspond à cette recherche.</div>";
  } else {
    const std::size_t n = std::min(trouves.size(), MAX_LIGNES_SELECTEUR);
    for (std::size_t k = 0; k < n; ++k) {
      const Value& r = liste[trouves[k]];
      h += "<div class=\"pp-ligne\" data-pp=\"" + std::to_string(trouves[k]) + "\"><span class=\"pp-code\">" +
           e(r["code"]) + "</span><span class=\"pp-des\">" + e(r["designation"]);
      const std::string fournisseur = champTexte(r["fournisseur"]);
      if (!fournisseur.empty()) h += " — <span class=\"pp-fourn\">" + e(fournisseur) + "</span>";
      h += "</span>";
      const std::string lien = safeHttpUrl(r["lien"]);
      if (!lien.empty()) {
        h += "<a class=\"pp-lien\" data-pp-lien href=\"" + e(lien) +
             "\" target=\"_blank\" rel=\"noopener noreferrer\" title=\"Ouvrir la fiche produit du fournisseur\">🔗</a>";
      }
      h += "<span class=\"pp-prix\">" + e(money(r["pu"]) + " " + DEV() + " /" + champTexte(r["unite"])) +
           "</span></div>";
    }
  }
  h += "</div><div class=\"fen-pied\">" + std::to_string(trouves.size()) + " référence(s)" +
       (trouves.size() > MAX_LIGNES_SELECTEUR ? " (300 premières affichées — affinez la recherche)" : "") +
       ". Cliquez pour reprendre la désignation, l'unité et le prix dans la ligne du sous-détail.</div></div></div>";
  return h;
}

bool prendrePrix(Value& sd, std::string_view cat, std::string_view compId, const Value& ref) {
  Value* c = trouverComposant(sd, cat, compId);
  if (!c || !ref.isObject()) return false;
  c->set("designation", ref["designation"].isNull() ? Value("") : ref["designation"]);
  c->set("unite", ref["unite"].isNull() ? Value("") : ref["unite"]);
  c->set("pu", num(ref["pu"]));
  c->set("code", ref["code"].isNull() ? Value("") : ref["code"]);
  const Value& lien = ref["lien"];
  c->set("lien", lien.truthy() ? lien : Value(""));
  if (estVideOuNul((*c)["quantite"]) || num((*c)["quantite"]) == 0) c->set("quantite", 1);
  return true;
}

}  // namespace qv
