/*
 * Builds the take-off window's markup as one string and performs the edits made from it on the
 * take-off JSON. metreHTML walks the items and draws each one as a header, a table of measurement
 * lines and a footer. Every input and button carries the item id, line id and field name that the
 * page's handlers read back. Items and lines are found by the text of their "id"; each change
 * locates its target that way, edits it in place and returns false when it is absent, leaving the
 * redraw to the caller. Adding repairs a missing or non-array list with an empty one first, while
 * deleting never creates structure.
 */
#include "takeoff/fenetre_metre.h"

#include "model/bidi.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "takeoff/metre.h"
#include "ui/balisage.h"

namespace qv {

namespace {

namespace b = balise;

// A line's field key and the title shown when its text is accepted.
struct ChampLigne {
  const char* ch;
  const char* titre;
};
// The order matches the "Long.", "Larg.", "Haut.", "Nb" header columns drawn by boitePoste;
// reordering would put values under the wrong headings.
constexpr ChampLigne DIMENSIONS[] = {{"L", "Longueur"}, {"l", "Largeur"}, {"h", "Hauteur"}, {"nb", "Nombre"}};

void enTetePoste(std::string& h, const json::Value& p, const TypeMetre& t) {
  const std::string id = champTexte(p["id"]);
  b::ouvrir(h, "div", {{"class", "me-tete"}});
  b::vide(h, "input", {{"type", "text"}, {"class", "me-nom"}, {"data-mp", id}, {"data-ch", "nom"},
                       {"value", champTexte(p["nom"])}, {"aria-label", "Nom du poste"}});
  b::ouvrir(h, "select", {{"data-mp", id}, {"data-ch", "type"}, {"aria-label", "Type de poste"}});
  // Lists every type, with the item's own selected by id; each option reads "name — unit".
  for (const TypeMetre& o : METRE_TYPES) {
    b::texte(h, "option", {{"value", o.id}, b::drapeau("selected", o.id == t.id)},
             std::string(o.nom) + " — " + std::string(o.unite));
  }
  b::fermer(h, "select");
  b::element(h, "span", {{"class", "me-total"}, {"data-me-qte", id}}, quantiteMetreAffichee(quantitePosteMetre(p), p));
  b::texte(h, "button", {{"type", "button"}, {"class", "me-reporter"}, {"data-action", "meReporter"}, {"data-mp", id},
                         {"title", "Créer une ligne de devis avec cette quantité"}},
           "→ Reporter au devis");
  b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn me-sup"}, {"data-action", "meSupPoste"}, {"data-mp", id},
                         {"title", "Supprimer ce poste"}, {"aria-label", "Supprimer ce poste"}},
           "×");
  b::fermer(h, "div");
}

void champDimension(std::string& h, const TypeMetre& t, const json::Value& l, const char* ch, const std::string& pid,
                    const std::string& lid) {
  // A refused text is still shown as typed, with the invalid class and a title explaining what the
  // calculation counts instead.
  const bool refuse = dimensionRefusee(l[ch]);
  b::ouvrir(h, "td");
  b::vide(h, "input", {{"type", "text"}, {"inputmode", "decimal"}, {"class", refuse ? "me-dim saisie-invalide" : "me-dim"},
                       {"data-me", pid}, {"data-li", lid}, {"data-ch", ch}, {"value", champTexte(l[ch])},
                       {"title", titreChampMetre(t, l, ch)}});
  b::fermer(h, "td");
}

void lignePoste(std::string& h, const json::Value& p, const TypeMetre& t, const json::Value& l) {
  const std::string pid = champTexte(p["id"]);
  const std::string lid = champTexte(l["id"]);
  b::ouvrir(h, "tr");
  b::ouvrir(h, "td");
  b::vide(h, "input", {{"type", "text"}, {"data-me", pid}, {"data-li", lid}, {"data-ch", "designation"},
                       {"value", champTexte(l["designation"])}, {"placeholder", "Ex. : salon, façade nord, semelle S1"}});
  b::fermer(h, "td");
  for (const ChampLigne& c : DIMENSIONS) {
    // A field the type does not use still gets an empty cell, keeping the row aligned with the
    // eight header cells.
    if (!typeUtiliseChamp(t, c.ch)) {
      b::element(h, "td", {{"class", "me-inutile"}}, "");
      continue;
    }
    champDimension(h, t, l, c.ch, pid, lid);
  }
  // The deduction is editable for every type.
  champDimension(h, t, l, "deduction", pid, lid);
  b::element(h, "td", {{"class", "me-qte"}, {"data-me-qte", pid}, {"data-li", lid}},
             b::element("b", {}, quantiteMetreAffichee(quantiteLigneMetre(p, l), p)));
  b::element(h, "td", {},
             b::texte("button", {{"type", "button"}, {"class", "icon-btn me-sup"}, {"data-action", "meSupLigne"},
                                 {"data-mp", pid}, {"data-li", lid}, {"aria-label", "Supprimer la ligne"}},
                      "×"));
  b::fermer(h, "tr");
}

void boitePoste(std::string& h, const json::Value& p) {
  const TypeMetre& t = typeMetre(p["type"]);
  b::ouvrir(h, "div", {{"class", "me-poste"}});
  enTetePoste(h, p, t);
  b::ouvrir(h, "table", {{"class", "me-table"}});
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  for (const char* titre :
       {"Localisation / ouvrage", "Long. (m)", "Larg. (m)", "Haut. (m)", "Nb", "Déduction", "Quantité", ""}) {
    b::texte(h, "th", {}, titre);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  const json::Value& lignes = p["lignes"];
  // Without a lines array the table body stays empty, but the add-line button is still drawn below
  // it.
  if (lignes.isArray()) {
    for (const json::Value& l : lignes.items()) lignePoste(h, p, t, l);
  }
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::ouvrir(h, "div", {{"class", "me-pied"}});
  b::texte(h, "button", {{"type", "button"}, {"data-action", "meAjoutLigne"}, {"data-mp", champTexte(p["id"])}},
           "＋ Ligne de relevé");
  b::texte(h, "span", {{"class", "hint"}}, std::string(t.nom) + " — déduction en " + std::string(t.unite));
  b::fermer(h, "div");
  b::fermer(h, "div");
}

}  // namespace

// A refused entry wins. Otherwise the matching DIMENSIONS title is used, and any other field, in
// practice the deduction, gets the openings text.
std::string titreChampMetre(const TypeMetre& t, const json::Value& ligne, std::string_view champ) {
  if (dimensionRefusee(ligne[champ])) return infoDimensionRefusee(t, champ);
  for (const ChampLigne& c : DIMENSIONS) {
    if (c.ch == champ) return c.titre;
  }
  return "Ouvertures, trémies, parties non traitées";
}

std::string quantiteMetreAffichee(double quantite, const json::Value& poste) {
  // Only the unit is escaped here; the output of qty is inserted as it is returned.
  return qty(quantite) + " " + esc(std::string(typeMetre(poste["type"]).unite));
}

std::string metreHTML(const json::Value& metre) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "meOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box me-boite"}});
  b::ouvrir(h, "div", {{"class", "me-titre"}});
  b::texte(h, "b", {}, "📐 Métré — relevé et calcul des quantités");
  b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn"}, {"id", "meCloseX"}, {"aria-label", "Fermer"}}, "×");
  b::fermer(h, "div");
  b::texte(h, "p", {{"class", "hint"}}, METRE_AIDE);
  b::ouvrir(h, "div", {{"class", "me-actions"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "meAjoutPoste"}}, "＋ Nouveau poste");
  b::texte(h, "button", {{"type", "button"}, {"id", "meImprimer"}}, "🖨 Imprimer le métré");
  b::texte(h, "button",
           {{"type", "button"}, {"id", "meIA"}, {"title", "Métré détaillé de tous les lots à partir des plans PDF"}},
           "🤖 Assistant IA — métré depuis les plans");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "me-postes"}});
  const auto& postes = postesMetre(metre);
  bool aucun = true;
  // Non-object entries are skipped; when no entry is an object the empty-state message replaces
  // the list.
  for (const json::Value& p : postes) {
    if (!p.isObject()) continue;
    aucun = false;
    boitePoste(h, p);
  }
  if (aucun) b::texte(h, "p", {{"class", "me-vide"}}, METRE_AUCUN_POSTE);
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::string questionSupprimerPosteMetre(const json::Value& poste) {
  // texteIsoleSiBesoin is applied to the name before it is placed between the quotation marks.
  return "Supprimer le poste « " + texteIsoleSiBesoin(champTexte(poste["nom"])) + " » et ses lignes de relevé ?";
}

// Returns the first matching object, so with duplicate ids the later ones are never reached. A
// non-object take-off or a missing or non-array "postes" gives nullptr.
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

// A non-object take-off becomes an empty object and a missing or non-array "postes" becomes an
// empty array, replacing what was there.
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
  // The number counts the entries after repair, non-objects included: with 2 entries the new item
  // is "Poste 3". After deleting one of two and adding again, "Poste 2" can appear twice.
  postes.push(nouveauPosteMetre("Poste " + std::to_string(postes.size() + 1)));
}

bool changerChampPosteMetre(json::Value& metre, std::string_view posteId, std::string_view champ,
                            const std::string& valeur) {
  // Any other field is refused without touching the take-off; the value is stored as the raw text.
  if (champ != "nom" && champ != "type") return false;
  json::Value* p = posteMetreParId(metre, posteId);
  if (!p) return false;
  p->set(champ, valeur);
  return true;
}

bool changerChampLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId,
                            std::string_view champ, const std::string& valeur) {
  // Only these six fields are accepted; anything else returns false before any lookup.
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
  // lignesDe gives the item an empty lines array when it has none, so the first line can be
  // appended.
  lignesDe(*p).push(nouvelleLigneMetre());
  return true;
}

bool supprimerLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId) {
  json::Value* p = posteMetreParId(metre, posteId);
  if (!p) return false;
  // On an item without a lines array, lignesDe creates an empty one, and the search below then
  // returns false.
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
  // Unlike adding, deletion builds no missing structure, and only the first item with that id is
  // removed.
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
