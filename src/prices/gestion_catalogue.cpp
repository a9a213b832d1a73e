/*
 * Builds the catalogue manager window's markup and applies its edits to the catalogue's articles.
 * colonneArticles filters the articles by the search and the lot filter, then groups them into
 * EntreeArticles, a head entry followed by its members for each lot. entreesArticlesHTML draws any
 * slice of those entries, so the page can draw only the rows near the list's view. The selection
 * is a position stored in s.fenetres.catalogManagerSelected; articleSelectionne turns it into a
 * pointer that every editing function reads first. The functions that add or remove articles store
 * a new position through selectionnerArticle, and most of the editing functions ask through
 * Dialogues before they change anything.
 */
#include "prices/gestion_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "model/bidi.h"
#include "model/constantes.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/texte.h"
#include "prices/fenetre_sous_detail.h"
#include "prices/magasin.h"
#include "prices/selecteur_prix.h"
#include "prices/tableau_sous_detail.h"
#include "ui/balisage.h"
#include "ui/espace_lignes.h"

namespace qv {

using json::Value;
namespace b = qv::balise;

namespace {


// An article with an empty or missing lot is grouped under "AUTRE", so articles without a lot
// share one group instead of one with an empty name.
std::string lotDe(const Value& a) {
  const std::string lot = champTexte(a["lot"]);
  return lot.empty() ? std::string("AUTRE") : lot;
}

// An empty query matches every title; otherwise the lowercased title must contain q as a
// substring.
bool titreCorrespond(const Value& a, std::string_view q) {
  return q.empty() || texte::minuscules(champTexte(a["titre"])).find(q) != std::string::npos;
}

// Used by both selects of the editor; no option is selected when `choisie` is not among the
// values.
std::string optionsSelect(const std::vector<std::string>& valeurs, std::string_view choisie) {
  std::string h;
  for (const std::string& v : valeurs) b::texte(h, "option", {{"value", v}, b::drapeau("selected", v == choisie)}, v);
  return h;
}

}  // namespace

// Draws entries [debut, fin) as table rows, one row for each entry, so any slice can be drawn on
// its own and the rows between the spacers keep one count.
std::string entreesArticlesHTML(const State& s, const std::vector<EntreeArticles>& entrees, std::size_t debut,
                                std::size_t fin) {
  const auto& articles = s.catalog.items();
  const Value& sel = s.fenetres.catalogManagerSelected;
  // A selection that is not a number reads as -1, which no row position matches, so no row gets
  // "actif".
  const long selection = sel.isNumber() ? static_cast<long>(sel.numberOr(-1)) : -1;
  // Clamping lets callers pass SIZE_MAX or a range beyond the list; debut at or past the end
  // yields no rows.
  fin = std::min(fin, entrees.size());
  std::string h;
  for (std::size_t k = debut; k < fin; ++k) {
    const EntreeArticles& e = entrees[k];
    // One row an entry: an entry no longer in the catalogue keeps an empty one.
    if (e.article == EntreeArticles::TETE || e.article >= articles.size()) {
      b::ouvrir(h, "tr", {{"class", "cm-groupe"}});
      // A head row shows the lot and its member count, e.g. lot "X" with 12 members gives "X
      // (12)".
      b::texte(h, "td", {}, e.article == EntreeArticles::TETE ? e.lot + " (" + std::to_string(e.membres) + ")" : "");
      b::fermer(h, "tr");
      continue;
    }
    const std::size_t i = e.article;
    const Value& a = articles[i];
    // Any other value of "fiabilite", missing included, is shown with the "estimé" badge.
    const bool etudie = a["fiabilite"].stringOr("") == "etudie";
    const std::string titre = champTexte(a["titre"]);
    // One line a row: the title cut, whole in the tooltip.
    b::ouvrir(h, "tr", {{"class", static_cast<long>(i) == selection ? "cm-article actif" : "cm-article"},
                        {"data-cm", std::to_string(i)}, {"tabindex", "0"}, {"role", "button"}, {"title", titre}});
    b::ouvrir(h, "td", {});
    b::texte(h, "span", {{"class", etudie ? "fiab-badge fiab-etudie" : "fiab-badge fiab-estime"}},
             etudie ? "étudié" : "estimé");
    h += ' ';
    b::ajouterTexte(h, titre);
    h += ' ';
    b::texte(h, "span", {{"class", "cm-unite"}}, "(" + champTexte(a["unite"]) + ")");
    b::fermer(h, "td");
    b::fermer(h, "tr");
  }
  return h;
}

// SIZE_MAX as the row count draws every entry, since entreesArticlesHTML clamps it to the list's
// size.
ColonneArticles colonneArticles(const State& s) { return colonneArticles(s, SIZE_MAX); }

ColonneArticles colonneArticles(const State& s, std::size_t lignes) {
  const auto& articles = s.catalog.items();
  // The search is read normalized once here, then matched against every title by titreCorrespond.
  const std::string q = rechercheNormalisee(s.fenetres.catalogManagerSearch);
  const std::string& filtre = s.fenetres.catalogManagerLot;
  std::map<std::string, std::size_t, std::less<>> parLot;
  std::size_t correspondants = 0;
  std::vector<std::size_t> listes;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const Value& a = articles[i];
    // Non-object elements are skipped: they count in no lot, yet the total in the footer
    // (articles.size()) still includes them.
    if (!a.isObject() || !titreCorrespond(a, q)) continue;
    ++correspondants;
    // Counts use the raw lot, so an article without a lot is counted under "" and appears in no
    // official option, only in "Tous les lots".
    ++parLot[champTexte(a["lot"])];
    // The search narrows both the counts and the list; the lot filter narrows only the list.
    if (filtre == "tous" || champTexte(a["lot"]) == filtre) listes.push_back(i);
  }
  // The lot filter: counts of the articles matching the search, whatever
  // lot is filtered.
  std::string h;
  b::ouvrir(h, "select", {{"id", "cmLotFiltre"}, {"class", "cm-lots"}});
  b::texte(h, "option", {{"value", "tous"}, b::drapeau("selected", filtre == "tous")},
           "Tous les lots (" + std::to_string(correspondants) + ")");
  // Only official lots get an option; an official lot with no match shows a count of 0 rather than
  // disappearing.
  for (const std::string& lot : LOTS_OFFICIELS()) {
    auto it = parLot.find(lot);
    b::texte(h, "option", {{"value", lot}, b::drapeau("selected", lot == filtre)},
             lot + " (" + std::to_string(it == parLot.end() ? 0 : it->second) + ")");
  }
  b::fermer(h, "select");
  ColonneArticles c;
  c.lots = std::move(h);
  h.clear();
  // The footer counts the listed articles against the whole catalogue, e.g. "12 / 340 article(s) —
  // « X »" when lot X is filtered.
  b::texte(h, "div", {{"class", "cm-compte"}},
           std::to_string(listes.size()) + " / " + std::to_string(articles.size()) + " article(s)" +
               (filtre != "tous" ? " — « " + filtre + " »" : std::string()));
  b::ouvrir(h, "div", {{"class", "cm-liste"}});
  if (listes.empty()) {
    b::texte(h, "div", {{"class", "fen-vide"}}, "Aucun article ne correspond à la recherche.");
  } else {
    // Groups in the order in which their lots first occur in the catalogue.
    std::vector<std::string> ordre;
    std::map<std::string, std::vector<std::size_t>, std::less<>> groupes;
    for (std::size_t i : listes) {
      const std::string lot = lotDe(articles[i]);
      auto [it, nouveau] = groupes.try_emplace(lot);
      if (nouveau) ordre.push_back(lot);
      it->second.push_back(i);
    }
    // Each lot's first article, in one pass over the catalogue.
    std::map<std::string, std::size_t, std::less<>> premier;
    // Scans the whole catalogue, matching or not, and stops as soon as every listed lot has its
    // first position. For example, if lot A's first article is at index 0 but hidden by the
    // search, and lot B's is at index 3, A still comes before B.
    for (std::size_t i = 0; i < articles.size() && premier.size() < groupes.size(); ++i) {
      if (!articles[i].isObject()) continue;
      std::string lot = lotDe(articles[i]);
      if (groupes.count(lot)) premier.try_emplace(std::move(lot), i);
    }
    std::vector<std::pair<std::size_t, std::string>> premiers;
    for (const std::string& lot : ordre) {
      auto it = premier.find(lot);
      // Every listed lot comes from an object article, so the lookup finds it; articles.size()
      // would only sort a missing lot last.
      premiers.emplace_back(it == premier.end() ? articles.size() : it->second, lot);
    }
    // Sorting the (first position, lot) pairs orders the groups by catalogue position, since two
    // lots cannot share a first position.
    std::sort(premiers.begin(), premiers.end());
    for (const auto& [p, lot] : premiers) {
      const auto& membres = groupes[lot];
      c.entrees.push_back({EntreeArticles::TETE, lot, membres.size()});
      // Member entries carry only the article's position; the lot and the count belong to the head
      // entry.
      for (std::size_t i : membres) c.entrees.push_back({i, std::string(), 0});
    }
    // The rows near the list's view only, between two spacer rows; over
    // them, the lot of the row at the top once its head is scrolled away.
    b::ouvrir(h, "div", {{"class", "cm-lot-courant"}});
    // The current-lot bar starts with a single hidden, empty child.
    b::texte(h, "div", {b::drapeau("hidden", true)}, "");
    b::fermer(h, "div");
    b::ouvrir(h, "table", {{"class", "cm-table"}});
    b::ouvrir(h, "tbody", {});
    // The first `lignes` entries lie between the two spacer rows; other slices come from
    // entreesArticlesHTML with other bounds.
    h += espaceLignesHTML(1);
    h += entreesArticlesHTML(s, c.entrees, 0, lignes);
    h += espaceLignesHTML(1);
    b::fermer(h, "tbody");
    b::fermer(h, "table");
  }
  b::fermer(h, "div");
  c.liste = std::move(h);
  return c;
}

namespace {

// Builds the right-hand editor for one article: the title, unit and lot fields, the reliability,
// variant and delete buttons, then its sous-détail table and its add buttons.
std::string editeurArticle(Value& a) {
  const std::string titre = champTexte(a["titre"]);
  const std::string unite = champTexte(a["unite"]);
  std::vector<std::string> unites(UNITES_OFFICIELLES.begin(), UNITES_OFFICIELLES.end());
  // A unit outside the official list is appended, so the select can still show it as selected
  // instead of falling back to the first option.
  if (std::find(unites.begin(), unites.end(), unite) == unites.end()) unites.push_back(unite);
  const bool etudie = a["fiabilite"].stringOr("") == "etudie";
  std::string h;
  b::ouvrir(h, "div", {{"class", "cm-champs"}});
  b::ouvrir(h, "label", {{"class", "cm-champ cm-large"}});
  b::ajouterTexte(h, "Désignation de l'article");
  // The textarea is at least two rows high, and taller when lignesTexte counts more lines in the
  // title.
  b::texte(h, "textarea", {{"id", "cmTitre"}, {"rows", std::max(2, lignesTexte(titre))}}, titre);
  b::fermer(h, "label");
  b::ouvrir(h, "label", {{"class", "cm-champ"}});
  b::ajouterTexte(h, "Unité");
  b::element(h, "select", {{"id", "cmUnite"}}, optionsSelect(unites, unite));
  b::fermer(h, "label");
  b::ouvrir(h, "label", {{"class", "cm-champ"}});
  b::ajouterTexte(h, "Lot");
  b::element(h, "select", {{"id", "cmLot"}}, optionsSelect(LOTS_OFFICIELS(), champTexte(a["lot"])));
  b::fermer(h, "label");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "box-actions"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "cmFiab"},
                         {"title", "Basculer entre prix estimé automatiquement et prix vérifié"},
                         {"class", etudie ? "fiab-etudie" : "fiab-estime"}},
           etudie ? "✓ Prix vérifié" : "⚠ Prix estimé — marquer vérifié");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmVariante"},
                         {"title", "Créer un nouvel article à partir de celui-ci (variante, autre épaisseur, autre gamme...)"}},
           "⧉ Enregistrer comme nouvel article");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmSuppr"}}, "Supprimer");
  b::fermer(h, "div");
  // The table is built for this article with LIBELLE_PRIX_REFERENCE as its price label and the
  // title as its heading.
  b::element(h, "div", {{"id", "cmTableZone"}}, buildSousDetailTable(a, LIBELLE_PRIX_REFERENCE, titre));
  h += boutonsAjoutSousDetail("data-cm-add");
  b::texte(h, "div", {{"class", "fen-note"}},
           "Les modifications ici s'appliquent à ce modèle de prix — pensez à « Enregistrer ce modèle sous... » pour "
           "les conserver durablement.");
  return h;
}

// Compares addresses, so `sauf` (the article being renamed) never conflicts with itself; pass
// nullptr to check every article.
bool titrePris(const State& s, std::string_view titre, const Value* sauf) {
  for (const Value& a : s.catalog.items())
    if (&a != sauf && a["titre"].isString() && a["titre"].str() == titre) return true;
  return false;
}

}  // namespace

std::string texteBadgeCatalogue(const State& s) { return "Modèle actif : " + s.catalogName; }

// The returned pointer points into the catalogue's vector, so any insertion or erase in the
// catalogue can invalidate it.
Value* articleSelectionne(State& s) {
  const Value& sel = s.fenetres.catalogManagerSelected;
  if (!sel.isNumber()) return nullptr;
  const double p = sel.numberOr(-1);
  // `!(p >= 0)` also rejects NaN, which would pass a plain `p < 0` test.
  if (!(p >= 0) || p >= static_cast<double>(s.catalog.size())) return nullptr;
  Value& a = s.catalog.items()[static_cast<std::size_t>(p)];
  // A position that holds a non-object element counts as no selection.
  return a.isObject() ? &a : nullptr;
}

void selectionnerArticle(State& s, std::optional<std::size_t> position) {
  // A missing or out-of-range position stores a null Value, which articleSelectionne reads as no
  // selection.
  s.fenetres.catalogManagerSelected = position && *position < s.catalog.size() ? Value(*position) : Value();
}

void ouvrirGestionCatalogue(State& s) {
  s.fenetres.catalogManagerOpen = true;
  // Keeps a valid selection; otherwise it selects the first article, or nothing when the catalogue
  // is empty.
  if (!articleSelectionne(s)) selectionnerArticle(s, s.catalog.size() ? std::optional<std::size_t>(0) : std::nullopt);
}


std::string droiteCatalogueHTML(State& s) {
  if (Value* a = articleSelectionne(s)) return editeurArticle(*a);
  return b::texte("div", {{"class", "fen-vide"}}, "Sélectionnez un article à gauche, ou créez-en un nouveau.");
}

std::string gestionCatalogueHTML(State& s) { return gestionCatalogueHTML(s, colonneArticles(s)); }

std::string gestionCatalogueHTML(State& s, const ColonneArticles& colonne) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "cmOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:" + std::to_string(LARGEUR_GESTION_CATALOGUE) + "px"}});
  h += b::teteFenetre("⚙️ Gestion du catalogue de prix — Modèle actif : " + s.catalogName, "cm");
  b::ouvrir(h, "div", {{"class", "box-actions fen-barre"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "cmVierge"}}, "Nouveau modèle vierge");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmReinit"}}, "Réinitialiser aux valeurs par défaut");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmExporter"}}, "Enregistrer ce modèle sous...");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmImporter"}}, "Charger un modèle...");
  b::texte(h, "span", {{"class", "fen-note"}},
           "Un modèle regroupe tous les articles/sous-détails avec leurs prix — utile pour activer un jeu de prix "
           "propre à une zone ou un type de chantier.");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "cm-corps"}});
  b::ouvrir(h, "div", {{"class", "cm-gauche"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "cmNouveau"}}, "+ Nouvel article");
  b::element(h, "div", {{"id", "cmLotsZone"}}, colonne.lots);
  b::vide(h, "input", {{"type", "text"}, {"id", "cmSearch"}, {"class", "fen-recherche"},
                       {"placeholder", "🔍 Rechercher un article..."}, {"value", s.fenetres.catalogManagerSearch}});
  b::element(h, "div", {{"id", "cmListeZone"}}, colonne.liste);
  b::fermer(h, "div");
  b::element(h, "div", {{"class", "cm-droite"}}, droiteCatalogueHTML(s));
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

// Collapses each run of estBlancJs characters into one space and drops leading and trailing ones,
// e.g. "  a \t b  " gives "a b". The space is added only before the next non-blank character, and
// only once r holds something.
std::string titreNormalise(std::string_view t) {
  std::string r;
  bool blanc = false;
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t debut = i;
    const char32_t c = texte::lireUtf8(t, i);
    if (estBlancJs(c)) {
      blanc = true;
      continue;
    }
    if (blanc && !r.empty()) r += ' ';
    blanc = false;
    // Copies the bytes of each character as read, so non-ASCII characters are kept unchanged.
    r.append(t.substr(debut, i - debut));
  }
  return r;
}

IssueTitre renommerArticle(State& s, std::string_view texte, Dialogues& d) {
  Value* a = articleSelectionne(s);
  if (!a) return IssueTitre::Inchange;
  const std::string titre = titreNormalise(texte);
  // The current title is compared after normalizing the text, so retyping the same title with
  // extra spaces changes nothing.
  if (titre.empty() || titre == champTexte((*a)["titre"])) return IssueTitre::Inchange;
  // A duplicate title is refused with an alert, and the article keeps its current title.
  if (titrePris(s, titre, a)) {
    d.alerter("Un autre article porte déjà ce nom.");
    return IssueTitre::Refuse;
  }
  a->set("titre", titre);
  return IssueTitre::Renomme;
}

bool changerUniteArticle(State& s, std::string_view unite) {
  Value* a = articleSelectionne(s);
  if (!a) return false;
  // The unit is stored through normUnite, not as typed, and there is no check against the official
  // units.
  a->set("unite", normUnite(unite));
  return true;
}

bool changerLotArticle(State& s, std::string_view lot) {
  Value* a = articleSelectionne(s);
  const auto& lots = LOTS_OFFICIELS();
  // Lots outside LOTS_OFFICIELS are rejected, so the lot select can never store a free text.
  if (!a || std::find(lots.begin(), lots.end(), lot) == lots.end()) return false;
  a->set("lot", std::string(lot));
  return true;
}

bool basculerFiabilite(State& s, Dialogues& d) {
  Value* a = articleSelectionne(s);
  if (!a) return false;
  // Going back to "estime" needs no confirmation; only marking a price as checked asks first.
  if ((*a)["fiabilite"].stringOr("") == "etudie") {
    a->set("fiabilite", "estime");
    return true;
  }
  if (!d.confirmer("Marquer « " + texteIsoleSiBesoin(champTexte((*a)["titre"])) +
                   " » comme prix vérifié ?\n\nÀ ne faire qu'après avoir contrôlé les quantités, les prix fournisseurs "
                   "et les rendements de ce sous-détail.")) {
    return false;
  }
  a->set("fiabilite", "etudie");
  return true;
}

std::optional<std::string> varianteArticle(State& s, Reglages& r, Dialogues& d) {
  Value* a = articleSelectionne(s);
  if (!a) return std::nullopt;
  // The copy is needed because the call below appends to the catalogue, which can invalidate `a`
  // while the call still reads the article.
  const Value article = *a;  // the catalogue grows: keep a copy
  const std::string ancien = champTexte(article["titre"]);
  // The proposed title is the old one followed by " (variante)"; the unit and lot are copied. A
  // cancel or refusal returns nullopt.
  auto titre = enregistrerSousDetailDansCatalogue(s, r, article, ancien + " (variante)", champTexte(article["unite"]),
                                                  champTexte(article["lot"]), d);
  if (!titre) return std::nullopt;
  // Selects the last article, and clears the search so the list is not narrowed by the earlier
  // query.
  selectionnerArticle(s, s.catalog.size() - 1);
  s.fenetres.catalogManagerSearch.clear();
  return "Nouvel article « " + texteIsoleSiBesoin(*titre) + " » créé à partir de « " + texteIsoleSiBesoin(ancien) + " »";
}

bool supprimerArticle(State& s, Dialogues& d) {
  Value* a = articleSelectionne(s);
  if (!a) return false;
  if (!d.confirmer("Supprimer l'article « " + texteIsoleSiBesoin(champTexte((*a)["titre"])) + " » du modèle actif ?")) return false;
  auto& items = s.catalog.items();
  // The position is taken from the pointer's offset in items, which must be computed before erase
  // invalidates `a`.
  items.erase(items.begin() + (a - items.data()));
  selectionnerArticle(s, items.empty() ? std::nullopt : std::optional<std::size_t>(0));
  return true;
}

std::optional<std::string> nouvelArticle(State& s, Reglages& r, Dialogues& d) {
  // A new article starts from an empty sous-détail, with unit "U" and lot "5. SUPERSTRUCTURE", and
  // its title is left to the dialog.
  auto titre = enregistrerSousDetailDansCatalogue(s, r, emptySousDetail(), "", "U", "5. SUPERSTRUCTURE", d);
  if (!titre) return std::nullopt;
  selectionnerArticle(s, s.catalog.size() - 1);
  s.fenetres.catalogManagerSearch.clear();
  return "Article « " + texteIsoleSiBesoin(*titre) + " » créé — complétez son sous-détail";
}

bool modeleVierge(State& s, Dialogues& d) {
  if (!d.confirmer("Repartir d'un modèle totalement vierge (tous les articles supprimés) ?")) return false;
  // The lot filter is reset to "tous" below, so the empty catalogue's list is not shown under a
  // stale lot.
  s.catalog = Value::array();
  s.catalogName = std::string(NOM_MODELE_VIERGE);
  selectionnerArticle(s, std::nullopt);
  s.fenetres.catalogManagerLot = "tous";
  return true;
}

bool reinitialiserCatalogue(State& s, const Value& defaut, Dialogues& d) {
  if (!d.confirmer("Réinitialiser le catalogue aux " + std::to_string(defaut.size()) +
                   " sous-détails par défaut ?\n\nLes modifications non enregistrées seront perdues.")) {
    return false;
  }
  // roundTrip makes a deep copy, so later edits to the catalogue leave `defaut` untouched for the
  // next reset.
  s.catalog = json::roundTrip(defaut);
  s.catalogName = std::string(NOM_CATALOGUE_DEFAUT);
  selectionnerArticle(s, s.catalog.size() ? std::optional<std::size_t>(0) : std::nullopt);
  return true;
}

std::optional<FichierSortant> exporterModele(State& s, Dialogues& d) {
  auto nom = d.demander(
      "Nom de ce modèle de prix (ex : \"Île-de-France 2026\", \"Chantier Montreuil\", \"Province - hors IDF\") :",
      s.catalogName);
  // A cancel and an empty name both export nothing and leave catalogName unchanged.
  if (!nom || nom->empty()) return std::nullopt;
  // The catalogue is renamed before the file is built, so the badge and the file carry the same
  // name.
  s.catalogName = *nom;
  return FichierSortant{nomFichierModele(*nom), texteFichierModele(*nom, s.catalog), *nom};
}

std::optional<FichierSortant> exporterBase(const State& s, Dialogues& d) {
  auto nom = d.demander("Nom de cette base de prix (ex : \"IDF 2026\", \"Province\") :", "Ma base de prix");
  if (!nom || nom->empty()) return std::nullopt;
  // Unlike exporterModele, this export does not store the name in the state.
  return FichierSortant{nomFichierBase(*nom), texteFichierBase(*nom, s.basePrix), *nom};
}

std::string activerModele(State& s, LectureModele&& lu) {
  // `lu.catalog` must hold a catalogue; it is moved out, leaving `lu` without one.
  s.catalog = std::move(*lu.catalog);
  // The new catalogue goes through recalerCompteurIds before it is named and its first article
  // selected.
  recalerCompteurIds(s.catalog);
  s.catalogName = lu.nom;
  selectionnerArticle(s, s.catalog.size() ? std::optional<std::size_t>(0) : std::nullopt);
  return "Modèle « " + texteIsoleSiBesoin(lu.nom) + " » chargé et activé";
}

}  // namespace qv
