/*
 * Builds the markup of the supplier directory window and the question asked before deleting an
 * entry. fournisseursManagerHTML lays out a search field, then a scrolling table whose rows come
 * from lignesFournisseursHTML through corpsFournisseursHTML. Below it comes a footer whose select
 * lists price-base names filtered by the same search text. Table rows follow `listes`, positions
 * into s.fournisseurs, so the caller picks which entries show and in what order; the one-argument
 * overload takes them from fournisseursListes with the window's search. Price-base names are
 * paired with search keys once in suggestionsCherchables, so that redrawing the options only
 * compares keys.
 */
#include "needs/ecran_fournisseurs.h"

#include <algorithm>
#include <cstdint>

#include "company/pays.h"
#include "model/bidi.h"
#include "model/liens.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "needs/fournisseurs.h"
#include "ui/balisage.h"
#include "ui/espace_lignes.h"

namespace qv {

namespace {

// A table column: the entry's field it edits, its header, its input's placeholder and a width used
// only as a weight, which pourcent turns into a percentage of the total.
struct Colonne {
  const char* champ;
  const char* entete;
  const char* placeholder;
  int largeur;
};
// The fields' columns and the delete button's.
constexpr int COLONNES_FOURNISSEURS = 8;
// The delete button's column, beside the fields' widths.
constexpr int LARGEUR_SUPPRESSION = 36;

// a / b as a CSS percentage with three decimals.
std::string pourcent(int a, int b) {
  // Rounds half up to thousandths of a percent using integers only: 160 over 1126 gives (16000000
  // + 563) / 1126 = 14210, written 14.210%. Adding 1000 before dropping the first digit pads the
  // fraction to three digits, so 3050 gives 3.050% and not 3.50%.
  const long milliemes = (static_cast<long>(a) * 100000 + b / 2) / b;
  std::string t = std::to_string(milliemes / 1000) + "." + std::to_string(1000 + milliemes % 1000).substr(1) + "%";
  return t;
}

// Seven field columns; with the delete column they make COLONNES_FOURNISSEURS (8), the span of the
// message row and the spacer rows.
constexpr Colonne kColonnes[] = {
    {"nom", "Nom / Raison sociale", "Nom", 160},    {"categorie", "Activité", "Activité", 150},
    {"adresse", "Adresse", "Adresse", 220},         {"contact", "Contact", "Contact", 120},
    {"email", "Email", "Email", 160},               {"telephone", "Téléphone", "Téléphone", 110},
    {"site", "Site web", "https://…", 170},
};

}  // namespace

std::string questionSuppressionFournisseur(const json::Value& f) {
  // A name that is blank after trimming becomes sans nom, so the question never shows empty
  // quotes.
  std::string nom = trimJs(champTexte(f["nom"]));
  if (nom.empty()) nom = "sans nom";
  return "Supprimer le fournisseur « " + texteIsoleSiBesoin(nom) + " » ?\n\n"
         "Les consultations de prix déjà enregistrées qui le désignaient garderont son nom tel quel.";
}

// listes holds indexes into s.fournisseurs, while debut and fin are positions in listes. fin is
// clamped to its size, so an open fin draws to the end and rows drawn later keep the list's order.
std::string lignesFournisseursHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t debut,
                                  std::size_t fin) {
  namespace b = balise;
  std::string h;
  const auto& entrees = s.fournisseurs.items();
  fin = std::min(fin, listes.size());
  for (std::size_t k = debut; k < fin; ++k) {
    const json::Value& f = entrees[listes[k]];
    const std::string id = champTexte(f["id"]);
    // The row and each input carry the entry's id, and each input also carries its field name in
    // data-champ, so an input names both its entry and its field.
    b::ouvrir(h, "tr", {{"data-ligne-fid", id}});
    for (const Colonne& c : kColonnes) {
      b::ouvrir(h, "td", {{"class", "four-champ"}});
      b::vide(h, "input", {{"type", "text"}, {"data-fid", id}, {"data-champ", c.champ}, {"placeholder", c.placeholder},
                           {"value", champTexte(f[c.champ])}});
      if (std::string_view(c.champ) == "site") {
        // Only an http or https address becomes a link, opened without
        // access to the page.
        const std::string lien = safeHttpUrl(f["site"]);
        // An empty result from safeHttpUrl adds no link, leaving only the text field.
        if (!lien.empty()) {
          h += " ";
          b::texte(h, "a", {{"href", lien}, {"target", "_blank"}, {"rel", "noopener noreferrer"}, {"title", "Ouvrir le site"}},
                   "↗");
        }
      }
      b::fermer(h, "td");
    }
    b::ouvrir(h, "td");
    b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn"}, {"data-suppr", id}, {"title", "Supprimer ce fournisseur"}},
             "🗑");
    b::fermer(h, "td");
    b::fermer(h, "tr");
  }
  return h;
}

std::string corpsFournisseursHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t lignes) {
  namespace b = balise;
  std::string h;
  // With an empty list, one message row spans all eight columns instead of spacers; otherwise the
  // first `lignes` rows sit between two spacer rows.
  if (!listes.empty()) {
    // The rows near the table's view only, between two spacer rows.
    h += espaceLignesHTML(COLONNES_FOURNISSEURS);
    h += lignesFournisseursHTML(s, listes, 0, lignes);
    h += espaceLignesHTML(COLONNES_FOURNISSEURS);
    return h;
  }
  b::ouvrir(h, "tr");
  b::texte(h, "td", {{"colspan", COLONNES_FOURNISSEURS}, {"style", "color:#888;padding:10px;text-align:center"}},
           "Aucun fournisseur enregistré.");
  b::fermer(h, "tr");
  return h;
}

// cles[i] is the search key of noms[i]: one key is built per name, in the same order, before the
// names are moved in.
SuggestionsFournisseurs suggestionsCherchables(std::vector<std::string> noms) {
  SuggestionsFournisseurs s;
  s.cles.reserve(noms.size());
  for (const std::string& n : noms) s.cles.push_back(cleRechercheFournisseur(n));
  s.noms = std::move(noms);
  return s;
}

std::string optionsSuggestionsHTML(const SuggestionsFournisseurs& suggestions, std::string_view recherche) {
  namespace b = balise;
  // The search is trimmed and made a key in the same way as the names. An empty key lets every
  // name through; otherwise a name shows when its key contains this one.
  const std::string q = cleRechercheFournisseur(trimJs(recherche));
  std::string h;
  b::texte(h, "option", {{"value", ""}}, "— Choisir un fournisseur —");
  std::size_t montres = 0, autres = 0;
  for (std::size_t i = 0; i < suggestions.noms.size(); ++i) {
    if (!q.empty() && suggestions.cles[i].find(q) == std::string::npos) continue;
    // The first kSuggestionsMax matches become options; later matches are only counted, for the
    // disabled option that asks for a narrower search.
    if (montres < kSuggestionsMax) {
      const std::string& n = suggestions.noms[i];
      b::texte(h, "option", {{"value", n}}, n);
      ++montres;
    } else {
      ++autres;
    }
  }
  if (autres > 0) {
    b::texte(h, "option", {{"value", ""}, b::drapeau("disabled", true)},
             "… " + limites::nombreGroupe(autres) + " autre(s) : précisez la recherche ci-dessus");
  }
  // The option with value __custom__ always comes last, after the matches and the count.
  b::texte(h, "option", {{"value", "__custom__"}}, "Autre (nouveau fournisseur)…");
  return h;
}

std::string nombreSuggestionsHTML(const SuggestionsFournisseurs& suggestions) {
  // With no suggestions there is no text at all. The wording names the country pack's base when
  // pack.fournisseurs is set, and the price base otherwise.
  if (suggestions.noms.empty()) return "";
  const PackPays& pack = PACK();
  std::string h;
  balise::texte(h, "span", {{"class", "hint"}, {"id", "fourConnus"}},
                std::to_string(suggestions.noms.size()) + " " +
                    (pack.fournisseurs ? "fournisseur(s) de la base " + pack.nom
                                       : std::string("fournisseur(s) déjà connu(s) de la base de prix")) +
                    ", pas encore dans ce répertoire.");
  return h;
}

std::string fournisseursManagerHTML(const State& s) {
  // SIZE_MAX as the row count draws every listed entry at once, since lignesFournisseursHTML
  // clamps it.
  return fournisseursManagerHTML(s, fournisseursListes(s, s.fenetres.fournisseursManagerSearch), SIZE_MAX,
                                 suggestionsCherchables(fournisseursConnusBasePrix(s)));
}

std::string fournisseursManagerHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t lignes,
                                    const SuggestionsFournisseurs& suggestions) {
  namespace b = balise;
  const PackPays& pack = PACK();
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "fourOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:1150px;max-width:96vw"}});
  h += b::teteFenetre("🏭 Fournisseurs — " + pack.drapeau + " " + pack.nom, "four");
  b::texte(h, "p", {{"class", "hint"}, {"style", "font-size:12px"}},
           "Répertoire réutilisable, indépendant des devis : sert à désigner le destinataire d'une consultation de prix "
           "(menu « Commandes »).");
  b::vide(h, "input", {{"type", "text"}, {"id", "fourSearch"}, {"style", "width:100%;margin:6px 0"},
                       {"placeholder", "Rechercher un fournisseur (nom, activité, ville, contact)..."},
                       {"value", s.fenetres.fournisseursManagerSearch}});
  b::ouvrir(h, "div", {{"id", "fourTableWrap"},
                       {"style", "max-height:" + std::to_string(kHauteurTableFournisseurs) +
                                     "px;overflow:auto;border:1px solid #e3e7ef"}});
  // The fields keep their widths' proportions and the table the box's
  // width, so that the delete column stays in view however narrow the box.
  b::ouvrir(h, "table", {{"class", "four-table"}});
  // Widths become percentages of their sum including the delete column: 1090 for the fields plus
  // 36 gives 1126, so the name column gets 14.210% and the delete column 3.197%.
  int somme = LARGEUR_SUPPRESSION;
  for (const Colonne& c : kColonnes) somme += c.largeur;
  b::ouvrir(h, "colgroup");
  for (const Colonne& c : kColonnes) b::vide(h, "col", {{"style", "width:" + pourcent(c.largeur, somme)}});
  b::vide(h, "col", {{"style", "width:" + pourcent(LARGEUR_SUPPRESSION, somme)}});
  b::fermer(h, "colgroup");
  b::ouvrir(h, "thead", {{"style", "position:sticky;top:0"}});
  b::ouvrir(h, "tr");
  for (const Colonne& c : kColonnes) b::texte(h, "th", {}, c.entete);
  // An empty header over the delete column keeps the head at eight cells, like the rows.
  b::element(h, "th", {}, "");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::element(h, "tbody", {}, corpsFournisseursHTML(s, listes, lignes));
  b::fermer(h, "table");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"id", "fourPied"}, {"style", "display:flex;gap:8px;align-items:center;flex-wrap:wrap;margin-top:10px"}});
  // The footer select is filtered by the same search text as the table,
  // s.fenetres.fournisseursManagerSearch.
  b::element(h, "select", {{"id", "fourChoiceSelect"}},
             optionsSuggestionsHTML(suggestions, s.fenetres.fournisseursManagerSearch));
  b::texte(h, "button", {{"type", "button"}, {"id", "fourAjouter"}}, "＋ Ajouter");
  h += nombreSuggestionsHTML(suggestions);
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

}  // namespace qv
