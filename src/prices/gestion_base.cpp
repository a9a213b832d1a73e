/*
 * Drives the price-base manager: three tabs, each a list in s.basePrix, filtered by the search
 * text and drawn as a table of which only some rows are produced. ongletDe maps any unknown tab
 * key to the first tab, so every function works on one of the three lists. Each drawn row and
 * input carries data-i, the reference's position in the whole list rather than in the filtered
 * list. The edit functions take that position back through referenceA. IndexBase caches each
 * reference's search text for the active tab so that searches can be answered from the cache, and
 * it has to be kept in step with edits through modifier and vider. Every change here is made
 * directly in s.basePrix.
 */
#include "prices/gestion_base.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "model/constantes.h"
#include "model/liens.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "prices/selecteur_prix.h"
#include "ui/balisage.h"
#include "ui/espace_lignes.h"

namespace qv {

using json::Value;
namespace b = qv::balise;

namespace {


// cle is the key of the list in s.basePrix, libelle is the tab label, and lettre is the first
// character of the codes made by codeLibre.
struct Onglet {
  std::string_view cle;
  std::string_view libelle;
  char lettre;
};
constexpr Onglet ONGLETS[] = {
    {"fournitures", "Fournitures", 'F'},
    {"materiel", "Matériel", 'M'},
    {"mainOeuvre", "Main d'œuvre", 'P'},
};

// Any key that matches no tab, including an empty one, gives the fournitures tab.
const Onglet& ongletDe(std::string_view cle) {
  for (const Onglet& o : ONGLETS)
    if (o.cle == cle) return o;
  return ONGLETS[0];
}

// Gives nullptr when the list is missing or not a list, when i is out of range, or when the
// element is not a record. Each edit function treats nullptr as a refusal.
Value* referenceA(Value& base, std::string_view onglet, std::size_t i) {
  Value* liste = base.find(ongletBase(onglet));
  if (!liste || !liste->isArray() || i >= liste->size()) return nullptr;
  Value& r = liste->items()[i];
  return r.isObject() ? &r : nullptr;
}

bool commencePar(std::string_view t, std::string_view prefixe) {
  if (t.size() < prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefixe[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view ongletBase(std::string_view onglet) { return ongletDe(onglet).cle; }

// Runs the search over the whole active list, without the cache.
std::vector<std::size_t> referencesListees(const State& s) {
  return referencesCorrespondantes(s.basePrix[ongletDe(s.fenetres.basePrixManagerOnglet).cle],
                                   s.fenetres.basePrixManagerSearch);
}

// The tab key is normalised through ongletBase, so the cache always names one of the three lists.
void IndexBase::vider(std::string_view onglet) {
  onglet_ = std::string(ongletBase(onglet));
  textes_.clear();
  references_.clear();
}

// Adds at most n entries per call and resumes where the last call stopped, so indexing can be
// spread over several calls; the result is true once every reference has its text. The cache is
// restarted when the active tab changed or the list became shorter than the cache. A list that
// grew is extended instead.
bool IndexBase::completer(const State& s, std::size_t n) {
  const std::string_view actif = ongletDe(s.fenetres.basePrixManagerOnglet).cle;
  const Value& liste = s.basePrix[actif];
  if (onglet_ != actif || textes_.size() > liste.size()) vider(actif);
  for (std::size_t i = textes_.size(); i < liste.size() && n > 0; ++i, --n) {
    const Value& r = liste[i];
    references_.push_back(r.isObject());
    textes_.push_back(r.isObject() ? texteRecherche(r) : std::string());
  }
  return textes_.size() == liste.size();
}

// Refreshes one entry after an edit. Nothing happens when the cache belongs to another tab or
// entry i is not yet indexed.
void IndexBase::modifier(const State& s, std::size_t i) {
  const Value& liste = s.basePrix[ongletDe(s.fenetres.basePrixManagerOnglet).cle];
  if (onglet_ != ongletDe(s.fenetres.basePrixManagerOnglet).cle || i >= textes_.size() || i >= liste.size()) return;
  references_[i] = liste[i].isObject();
  textes_[i] = references_[i] ? texteRecherche(liste[i]) : std::string();
}

// With a non-empty query, references not yet indexed are not listed. When precedents is given and
// the new query contains the previous one, only the previous hits are rescanned, because a longer
// query matches a subset of them. Example: "ciment" after "cim" rescans only the hits for "cim",
// while "cim" after "ciment" scans the whole index.
std::vector<std::size_t> referencesListees(const State& s, IndexBase& index, const std::vector<std::size_t>* precedents,
                                           std::string_view avant) {
  const std::string q = rechercheNormalisee(s.fenetres.basePrixManagerSearch);
  // The separator itself is searched field by field.
  if (q.empty() || q.find(kSeparateurRecherche) != std::string::npos) return referencesListees(s);
  index.completer(s);
  const bool affine = precedents && q.find(rechercheNormalisee(avant)) != std::string::npos;
  std::vector<std::size_t> r;
  auto lire = [&](std::size_t i) {
    if (i < index.textes_.size() && index.references_[i] && index.textes_[i].find(q) != std::string::npos) r.push_back(i);
  };
  if (affine) {
    for (std::size_t i : *precedents) lire(i);
  } else {
    for (std::size_t i = 0; i < index.textes_.size(); ++i) lire(i);
  }
  return r;
}

std::string lignesBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t debut,
                           std::size_t fin) {
  const Onglet& actif = ongletDe(s.fenetres.basePrixManagerOnglet);
  const bool fournitures = actif.cle == "fournitures";
  const Value& liste = s.basePrix[actif.cle];
  // fin is capped by the number of hits and by MAX_LIGNES_BASE, so a window past either bound
  // draws fewer rows or none.
  fin = std::min({fin, trouves.size(), MAX_LIGNES_BASE});
  std::string h;
  for (std::size_t k = debut; k < fin; ++k) {
    const std::size_t i = trouves[k];
    const Value& r = liste[i];
    const std::string pos = std::to_string(i);
    // Each editable input names its field in data-gb and its position in the whole list in data-i,
    // which is what saisirReference receives.
    auto champ = [&](const char* nom, const char* classe, bool decimal) {
      return b::vide("input", {{"type", "text"}, {"data-gb", nom}, {"data-i", pos}, {"value", champTexte(r[nom])},
                               {"class", classe}, b::si(decimal, "inputmode", "decimal")});
    };
    b::ouvrir(h, "tr", {{"data-i", pos}});
    {
      // A code without break point is cut, the whole in its tooltip.
      const std::string code = champTexte(r["code"]);
      b::element(h, "td", {{"class", "gb-code"}}, b::texte("span", {{"class", "texte-coupe"}, {"title", code}}, code));
    }
    b::element(h, "td", {}, champ("designation", "gb-des", false));
    if (fournitures) {
      // On one line like every cell (the rows share one height), the whole
      // text in the tooltip.
      for (const char* nom : {"categorie", "fournisseur"}) {
        const std::string t = champTexte(r[nom]);
        b::element(h, "td", {{"class", "gb-txt"}}, b::texte("span", {{"class", "texte-coupe"}, {"title", t}}, t));
      }
    }
    b::element(h, "td", {}, champ("unite", "gb-u", false));
    b::element(h, "td", {}, champ("pu", "gb-pu", true));
    b::ouvrir(h, "td", {{"class", "gb-fiche"}});
    // The 🔗 is a link only when safeHttpUrl accepts the stored lien, and a plain span otherwise.
    // Either way the ✎ button follows, carrying data-gb "lien".
    const std::string lien = safeHttpUrl(r["lien"]);
    if (!lien.empty()) {
      b::texte(h, "a", {{"href", lien}, {"target", "_blank"}, {"rel", "noopener noreferrer"},
                        {"title", "Ouvrir la fiche produit du fournisseur\n" + lien}},
               "🔗");
    } else {
      b::texte(h, "span", {{"class", "gb-sans-fiche"}, {"title", "Aucune fiche renseignée"}}, "🔗");
    }
    b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn"}, {"data-gb", "lien"}, {"data-i", pos},
                           {"title", "Modifier le lien vers la fiche produit"}},
             "✎");
    b::fermer(h, "td");
    b::element(h, "td", {},
               b::texte("button", {{"type", "button"}, {"class", "icon-btn"}, {"data-gb", "suppr"}, {"data-i", pos},
                                   {"title", "Supprimer"}},
                        "×"));
    b::fermer(h, "tr");
  }
  return h;
}

// 8 columns for fournitures (code, designation, category, supplier, unit, price, link, delete) and
// 6 for the other tabs. This matches the colgroup and the headers and gives the colspan of the
// empty row and the spacer rows.
int colonnesBase(const State& s) { return ongletDe(s.fenetres.basePrixManagerOnglet).cle == "fournitures" ? 8 : 6; }

std::string corpsBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t lignes) {
  if (trouves.empty()) {
    // With no hit, a single full-width row replaces the table body, with no spacer rows.
    return b::element("tr", {}, b::texte("td", {{"colspan", colonnesBase(s)}, {"class", "fen-vide"}}, "Aucune référence."));
  }
  // The rows near the table's view only, between two spacer rows.
  return espaceLignesHTML(colonnesBase(s)) + lignesBaseHTML(s, trouves, 0, lignes) + espaceLignesHTML(colonnesBase(s));
}

std::string piedBase(std::size_t trouves) {
  // The "400 premières" suffix appears once the count exceeds MAX_LIGNES_BASE.
  return std::to_string(trouves) + " référence(s)" + (trouves > MAX_LIGNES_BASE ? " (400 premières affichées)" : "") +
         ". Les modifications sont immédiates ; « Enregistrer cette base sous... » pour les conserver durablement.";
}

// Renders with a full scan of the search and the full row cap.
std::string gestionBaseHTML(const State& s) { return gestionBaseHTML(s, referencesListees(s), MAX_LIGNES_BASE); }

std::string gestionBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t lignes) {
  const Onglet& actif = ongletDe(s.fenetres.basePrixManagerOnglet);
  const bool fournitures = actif.cle == "fournitures";
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "gbOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:" + std::to_string(LARGEUR_GESTION_BASE) + "px"}});
  h += b::teteFenetre("💶 Base de prix — fournitures, matériel et main d'œuvre", "gb");
  b::ouvrir(h, "div", {{"class", "box-actions fen-barre"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "gbNouvelle"}}, "+ Nouvelle référence");
  b::texte(h, "button", {{"type", "button"}, {"id", "gbReinit"}}, "Réinitialiser aux prix par défaut");
  b::texte(h, "button", {{"type", "button"}, {"id", "gbExporter"}}, "Enregistrer cette base sous...");
  b::texte(h, "button", {{"type", "button"}, {"id", "gbImporter"}}, "Charger une base...");
  b::texte(h, "button", {{"type", "button"}, {"id", "gbReviser"},
                         {"title", "Ouvrir les fiches fournisseurs une par une pour contrôler et mettre à jour les prix"}},
           "🔄 Réviser les prix depuis les fiches");
  b::texte(h, "span", {{"class", "fen-note"}}, "Ces prix alimentent les sous-détails via le bouton 🔍 de chaque ligne.");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "lib-tabs"}});
  for (const Onglet& o : ONGLETS) {
    // The count in each tab label is the size of the whole list, not the number of hits for the
    // search.
    b::texte(h, "button", {{"type", "button"}, {"data-gb-onglet", o.cle}, b::si(o.cle == actif.cle, "class", "active")},
             std::string(o.libelle) + " (" + std::to_string(s.basePrix[o.cle].size()) + ")");
  }
  b::fermer(h, "div");
  b::vide(h, "input", {{"type", "text"}, {"id", "gbSearch"}, {"class", "fen-recherche"},
                       {"placeholder", "Rechercher (désignation, catégorie, fournisseur, code)..."},
                       {"value", s.fenetres.basePrixManagerSearch}});
  b::ouvrir(h, "div", {{"class", "gb-liste"}});
  b::ouvrir(h, "table", {{"class", "gb-table"}});
  // Fixed widths: the columns do not move as other rows come into view.
  b::ouvrir(h, "colgroup");
  for (const char* c : {"code", "des", "cat", "fourn", "u", "pu", "fiche", "suppr"}) {
    if (!fournitures && (std::string_view(c) == "cat" || std::string_view(c) == "fourn")) continue;
    b::vide(h, "col", {{"class", std::string("gb-col-") + c}});
  }
  b::fermer(h, "colgroup");
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {}, "Code");
  b::texte(h, "th", {}, "Désignation");
  if (fournitures) {
    b::texte(h, "th", {}, "Catégorie");
    b::texte(h, "th", {}, "Fournisseur");
  }
  b::texte(h, "th", {}, "U");
  b::texte(h, "th", {}, "P.U. (" + DEV() + ")");
  b::texte(h, "th", {}, "Fiche");
  b::texte(h, "th", {}, "");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::element(h, "tbody", {}, corpsBaseHTML(s, trouves, lignes));
  b::fermer(h, "table");
  b::fermer(h, "div");
  b::texte(h, "div", {{"class", "fen-pied"}}, piedBase(trouves.size()));
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

// Only designation, unite and pu can be typed. The first two are stored as typed, without
// normalising the unit, and pu goes through num. Any other field returns false and changes
// nothing.
bool saisirReference(Value& base, std::string_view onglet, std::size_t i, std::string_view champ,
                     const std::string& texte) {
  Value* r = referenceA(base, onglet, i);
  if (!r) return false;
  if (champ == "designation" || champ == "unite") r->set(champ, texte);
  else if (champ == "pu") r->set("pu", num(texte));
  else return false;
  return true;
}

IssueLien modifierLienReference(Value& base, std::string_view onglet, std::size_t i, Dialogues& d) {
  Value* r = referenceA(base, onglet, i);
  if (!r) return IssueLien::Inchange;
  auto reponse = d.demander(
      "Lien vers la fiche produit du fournisseur :\n\nCe lien permet d'aller vérifier le prix affiché sur le site du "
      "fournisseur.\nLaissez vide pour supprimer le lien.",
      champTexte((*r)["lien"]));
  if (!reponse) return IssueLien::Inchange;
  const std::string lien = trimJs(*reponse);
  if (!lien.empty() && !commencePar(lien, "http://") && !commencePar(lien, "https://")) {
    d.alerter("Le lien doit commencer par http:// ou https://");
    return IssueLien::Refuse;
  }
  const std::string sur = lien.empty() ? std::string() : safeHttpUrl(lien);
  r->set("lien", sur);
  if (!lien.empty() && sur.empty()) {
    d.alerter("Ce lien n'a pas été retenu : seules les adresses http:// et https:// sont acceptées.");
    return IssueLien::NonRetenu;
  }
  return IssueLien::Modifie;
}

bool supprimerReference(Value& base, std::string_view onglet, std::size_t i, Dialogues& d) {
  if (!referenceA(base, onglet, i)) return false;
  if (!d.confirmer("Supprimer cette référence de la base de prix ?")) return false;
  auto& items = base.find(ongletBase(onglet))->items();
  // Positions after i move down by one, so rows drawn with data-i and cached IndexBase entries
  // past i no longer match until they are rebuilt.
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

std::string refusReferenceEnPlus(std::size_t compte) {
  return "Référence non ajoutée : cet onglet compte déjà " + limites::depassement(limites::REFERENCES_BASE_PRIX, compte);
}

// Returns the first code, counting from 1, that is not already used in the list. Example: F001,
// F002 and F004 taken gives F003. Past 999 the number widens ("F1000"), and since the set of codes
// is finite the loop always ends.
std::string codeLibre(const Value& liste, std::string_view onglet) {
  const char lettre = ongletDe(onglet).lettre;
  std::set<std::string, std::less<>> pris;
  for (const Value& r : liste.items())
    if (r["code"].isString()) pris.insert(r["code"].str());
  for (std::size_t n = 1;; ++n) {
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%c%03zu", lettre, n);
    if (!pris.count(tampon)) return tampon;
  }
}

// The bound is checked before any question. A cancelled or blank designation stops the creation,
// and the designation is stored untrimmed. The new reference is appended at the end of the list.
bool nouvelleReference(Value& base, std::string_view onglet, Dialogues& d) {
  const std::string_view cle = ongletBase(onglet);
  Value* liste = base.find(cle);
  if (!liste || !liste->isArray()) return false;
  if (liste->size() >= limites::REFERENCES_BASE_PRIX.max) {
    d.alerter(refusReferenceEnPlus(liste->size()));
    return false;
  }
  auto designation = d.demander("Désignation de la nouvelle référence :", "");
  if (!designation || trimJs(*designation).empty()) return false;
  const std::string uniteProposee = cle == "mainOeuvre" ? "H" : "U";
  auto unite = d.demander("Unité :", uniteProposee);
  // A cancelled or emptied unit answer falls back to "U", even on the labour tab where "H" was
  // proposed.
  const std::string u = normUnite(!unite || unite->empty() ? std::string("U") : *unite);
  auto prix = d.demander("Prix unitaire HT (" + DEV() + ") :", "0");
  // A cancelled price gives 0.
  const double pu = prix ? num(*prix) : 0;
  Value r = Value::object();
  r.set("code", codeLibre(*liste, cle));
  r.set("designation", *designation);
  if (cle == "fournitures") {
    auto categorie = d.demander("Catégorie :", "");
    auto fournisseur = d.demander("Fournisseur :", "");
    // Category and supplier are asked only on the fournitures tab, and a cancel stores an empty
    // string.
    r.set("categorie", categorie ? *categorie : std::string());
    r.set("fournisseur", fournisseur ? *fournisseur : std::string());
  }
  r.set("unite", u);
  r.set("pu", pu);
  liste->items().push_back(std::move(r));
  return true;
}

bool reinitialiserBase(State& s, const Value& defaut, Dialogues& d) {
  if (!d.confirmer("Réinitialiser la base de prix aux valeurs par défaut ?\n\nLes modifications non enregistrées seront "
                   "perdues.")) {
    return false;
  }
  // A deep copy, so later edits of the base never touch `defaut`.
  s.basePrix = json::roundTrip(defaut);
  return true;
}

// Reviews, in list order, the active tab's references that match the current search and have a
// link accepted by safeHttpUrl. For each one the link goes to `ouvrir` and the price is asked for.
// A cancel stops the loop, and each answered question counts as verified. nullopt when nothing
// qualifies or the start is declined.
std::optional<std::string> revisionPrix(State& s, Dialogues& d, const std::function<void(const std::string&)>& ouvrir,
                                        const std::string& aujourdhui) {
  const std::string_view cle = ongletBase(s.fenetres.basePrixManagerOnglet);
  Value* liste = s.basePrix.find(cle);
  std::vector<std::size_t> aReviser;
  if (liste && liste->isArray()) {
    for (std::size_t i : referencesCorrespondantes(*liste, s.fenetres.basePrixManagerSearch))
      if (!safeHttpUrl((*liste)[i]["lien"]).empty()) aReviser.push_back(i);
  }
  if (aReviser.empty()) {
    d.alerter("Aucune référence avec une fiche produit dans cette sélection.\n\nAstuce : filtrez d'abord par catégorie "
              "ou fournisseur pour réviser un groupe de prix à la fois.");
    return std::nullopt;
  }
  const std::string total = std::to_string(aReviser.size());
  if (!d.confirmer("Révision de " + total +
                   " prix.\n\nPour chaque référence, la fiche du fournisseur s'ouvre dans un nouvel onglet et le prix "
                   "actuel vous est proposé : relevez le prix affiché sur le site, puis validez.\n\nLaissez le champ "
                   "inchangé pour conserver le prix, ou annulez pour arrêter la révision.\n\n(Autorisez les fenêtres "
                   "pop-up si votre navigateur les bloque.)")) {
    return std::nullopt;
  }
  int verifies = 0, changes = 0;
  for (std::size_t k = 0; k < aReviser.size(); ++k) {
    Value& r = liste->items()[aReviser[k]];
    ouvrir(safeHttpUrl(r["lien"]));
    std::string question = "[" + std::to_string(k + 1) + "/" + total + "] " + champTexte(r["designation"]) + "\n";
    const std::string fournisseur = champTexte(r["fournisseur"]);
    if (!fournisseur.empty()) question += fournisseur + "\n";
    question += "\nPrix relevé sur la fiche (" + DEV() + " HT / " + champTexte(r["unite"]) + ") :";
    auto reponse = d.demander(question, champTexte(r["pu"]));
    if (!reponse) break;
    ++verifies;
    const double nouveau = num(*reponse);
    // A price is replaced only when the answer is above 0 and differs from the old one by more
    // than 0.001, and then dateReleve is set as well. Example: old 12.5, answer "12.5004" keeps
    // it, "13" updates it, and "0" never replaces.
    if (nouveau > 0 && std::fabs(nouveau - num(r["pu"])) > 0.001) {
      r.set("pu", nouveau);
      r.set("dateReleve", aujourdhui);
      ++changes;
    }
  }
  std::string msg = std::to_string(changes) + " prix mis à jour sur " + std::to_string(verifies) + " vérifié(s)";
  if (changes) msg += " — pensez à « Enregistrer cette base sous... »";
  return msg;
}

}  // namespace qv
