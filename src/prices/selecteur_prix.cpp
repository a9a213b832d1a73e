/*
 * Lists the references of one price-base list that match a search, draws them as the picker
 * window, and copies a chosen reference into a breakdown component. selecteurPrixHTML picks the
 * list through listeBasePourCategorie, gathers matching positions with referencesCorrespondantes
 * (which tests each record through referenceCorrespond and champRecherche), and draws up to
 * MAX_LIGNES_SELECTEUR of them. The page sends a clicked row's data-pp position back, and
 * prendrePrix then copies that record of the same list into the component.
 */
#include "prices/selecteur_prix.h"

#include "model/etat.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "prices/tableau_sous_detail.h"
#include "ui/balisage.h"

namespace qv {

using json::Value;
namespace b = qv::balise;

namespace {


// A field as the search reads it: a missing field is the empty text.
std::string champRecherche(const Value& ref, const char* champ) {
  // A null field reads as the empty text. Any other field is turned into its text form and
  // lower-cased, so a numeric code can still be searched.
  const Value& v = ref[champ];
  return v.isNull() ? std::string() : texte::minuscules(texteJs(v));
}

}  // namespace

// Any category other than "fourniture" or "materiel", including an empty one, falls to the labour
// list.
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

// Both referenceCorrespond and texteRecherche read these fields, so the two always test the same
// four texts.
constexpr const char* kChampsRecherche[] = {"designation", "categorie", "fournisseur", "code"};

bool referenceCorrespond(const Value& ref, std::string_view q) {
  // An empty normalized search, such as one made only of spaces, matches every record.
  if (q.empty()) return true;
  for (const char* champ : kChampsRecherche)
    if (champRecherche(ref, champ).find(q) != std::string::npos) return true;
  return false;
}

std::string texteRecherche(const Value& ref) {
  std::string t;
  for (const char* champ : kChampsRecherche) {
    // A separator goes before each field but the first. A reference with only designation "Tube"
    // and code "T1" gives "tube", a separator, two empty fields and "t1", joined by three
    // separators.
    if (champ != kChampsRecherche[0]) t += kSeparateurRecherche;
    t += champRecherche(ref, champ);
  }
  return t;
}

std::vector<std::size_t> referencesCorrespondantes(const Value& liste, std::string_view recherche) {
  const std::string q = rechercheNormalisee(recherche);
  std::vector<std::size_t> r;
  const auto& items = liste.items();
  // Entries that are not records are skipped, but the positions kept are those of the whole list,
  // so data-pp indexes the same list that prendrePrix later reads.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].isObject() && referenceCorrespond(items[i], q)) r.push_back(i);
  return r;
}

std::string selecteurPrixHTML(const Value& basePrix, std::string_view cat, std::string_view recherche) {
  const Value& liste = basePrix[listeBasePourCategorie(cat)];
  const std::vector<std::size_t> trouves = referencesCorrespondantes(liste, recherche);
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay pp-overlay"}, {"id", "ppOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:820px"}});
  h += b::teteFenetre("Choisir un prix — base " + std::string(libelleBasePourCategorie(cat)), "pp");
  b::vide(h, "input", {{"type", "text"}, {"id", "ppSearch"}, {"class", "fen-recherche"},
                       {"placeholder", "Rechercher (désignation, catégorie, fournisseur, code)..."}, {"value", recherche}});
  b::ouvrir(h, "div", {{"class", "pp-liste"}});
  if (trouves.empty()) {
    b::texte(h, "div", {{"class", "fen-vide"}}, "Aucun prix ne correspond à cette recherche.");
  } else {
    // Only the first matches are drawn. The footer still counts every match.
    const std::size_t n = std::min(trouves.size(), MAX_LIGNES_SELECTEUR);
    for (std::size_t k = 0; k < n; ++k) {
      const Value& r = liste[trouves[k]];
      b::ouvrir(h, "div", {{"class", "pp-ligne"}, {"tabindex", "0"}, {"role", "button"}, {"data-pp", std::to_string(trouves[k])}});
      b::texte(h, "span", {{"class", "pp-code"}}, champTexte(r["code"]));
      b::ouvrir(h, "span", {{"class", "pp-des"}});
      b::ajouterTexte(h, champTexte(r["designation"]));
      const std::string fournisseur = champTexte(r["fournisseur"]);
      if (!fournisseur.empty()) {
        h += " — ";
        b::texte(h, "span", {{"class", "pp-fourn"}}, fournisseur);
      }
      b::fermer(h, "span");
      // The link is drawn only when safeHttpUrl gives back a non-empty text.
      const std::string lien = safeHttpUrl(r["lien"]);
      if (!lien.empty()) {
        b::texte(h, "a", {{"class", "pp-lien"}, b::drapeau("data-pp-lien", true), {"href", lien}, {"target", "_blank"},
                          {"rel", "noopener noreferrer"}, {"title", "Ouvrir la fiche produit du fournisseur"}},
                 "🔗");
      }
      b::texte(h, "span", {{"class", "pp-prix"}}, money(r["pu"]) + " " + DEV() + " /" + champTexte(r["unite"]));
      b::fermer(h, "div");
    }
  }
  b::fermer(h, "div");
  b::texte(h, "div", {{"class", "fen-pied"}},
           std::to_string(trouves.size()) + " référence(s)" +
               (trouves.size() > MAX_LIGNES_SELECTEUR ? " (300 premières affichées — affinez la recherche)" : "") +
               ". Cliquez pour reprendre la désignation, l'unité et le prix dans la ligne du sous-détail.");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

// The component is found again by its list and identifier, so a component removed since the picker
// opened gives false and nothing changes.
bool prendrePrix(Value& sd, std::string_view cat, std::string_view compId, const Value& ref) {
  Value* c = trouverComposant(sd, cat, compId);
  if (!c || !ref.isObject()) return false;
  c->set("designation", ref["designation"].isNull() ? Value("") : ref["designation"]);
  c->set("unite", ref["unite"].isNull() ? Value("") : ref["unite"]);
  c->set("pu", num(ref["pu"]));
  c->set("code", ref["code"].isNull() ? Value("") : ref["code"]);
  const Value& lien = ref["lien"];
  c->set("lien", lien.truthy() ? lien : Value(""));
  // A missing, empty or zero quantity becomes 1, so the taken price counts in the line. A quantity
  // of 2.5 is kept.
  if (estVideOuNul((*c)["quantite"]) || num((*c)["quantite"]) == 0) c->set("quantite", 1);
  return true;
}

}  // namespace qv
