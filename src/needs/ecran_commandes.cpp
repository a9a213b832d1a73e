/*
 * Builds the markup of the supplier price-request window from the State and the request being
 * edited, a json::Value read through keys such as id, numero, lignes, blocId and notes.
 * commandesHTML wraps the tabs' box, the new-request button and the panel. panneauCommandeHTML
 * puts together the fields, the materials table and the buttons, calling
 * listeFournisseursCommandeHTML, lignesCommandeHTML and compteCommandeHTML, which can also be
 * called on their own to redraw one part. Rows carry their line's index in data-cmd-* attributes
 * and tabs carry their request's id. The overloads without suggestions compute them once with
 * fournisseursConnusBasePrix and pass them down.
 */
#include "needs/ecran_commandes.h"

#include <algorithm>

#include "model/blocs.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "needs/commandes.h"
#include "needs/ecran_fournisseurs.h"
#include "needs/fournisseurs.h"
#include "ui/balisage.h"
#include "ui/espace_lignes.h"

namespace qv {

namespace {

namespace b = balise;

// A null field gives an empty text; any other value goes through champTexte, so a blank cell or
// value attribute stands for null.
std::string texte(const json::Value& v) { return v.isNull() ? std::string() : champTexte(v); }

// A labelled field: the label's text above the control's markup.
void champ(std::string& h, std::string_view libelle, const std::string& controle) {
  // The label wraps both the text and the control, so a click on the text reaches the control; the
  // column flex puts the text above it.
  b::ouvrir(h, "label", {{"style", "display:flex;flex-direction:column;gap:2px;font-size:11px;font-weight:bold;color:var(--navy)"}});
  b::ajouterTexte(h, libelle);
  h += controle;
  b::fermer(h, "label");
}

}  // namespace

// Clamps fin to the line count. A fin past the end, such as the panel's default of the largest
// size_t, draws every remaining line, and a debut at or beyond fin draws nothing.
std::string lignesCommandeHTML(const json::Value& c, std::size_t debut, std::size_t fin) {
  std::string h;
  const auto& lignes = c["lignes"].items();
  fin = std::min(fin, lignes.size());
  for (std::size_t i = debut; i < fin; ++i) {
    const json::Value& l = lignes[i];
    // The index is the line's position in the whole request, not in this slice, so rows drawn
    // later between the spacer rows carry the index they would have had if drawn at once: debut 40
    // gives a first row with data-cmd-ligne 40.
    const std::string pos = std::to_string(i);
    const std::string designation = texte(l["designation"]);
    b::ouvrir(h, "tr", {{"data-cmd-ligne", pos}});
    // The box is ticked exactly when the line's inclus is truthy, and data-cmd-inclus carries the
    // same index as the row.
    b::element(h, "td", {{"style", "text-align:center"}},
               b::vide("input", {{"type", "checkbox"}, {"data-cmd-inclus", pos}, b::drapeau("checked", l["inclus"].truthy())}));
    // One line of text a row: a longer designation is cut, whole in its tooltip.
    b::texte(h, "td", {{"title", designation}}, designation);
    b::texte(h, "td", {{"style", "text-align:center"}}, texte(l["unite"]));
    // The quantity is a free text box with a decimal keyboard hint; its value is the stored text
    // as it is, not a formatted number.
    b::element(h, "td", {}, b::vide("input", {{"type", "text"}, {"inputmode", "decimal"}, {"data-cmd-qte", pos},
                                             {"style", "width:90px;text-align:right"}, {"value", texte(l["quantite"])}}));
    b::fermer(h, "tr");
  }
  return h;
}

// Counts over all lines of the request, not only the drawn rows: 300 lines with 12 ticked read "12
// matériau(x) sélectionné(s) sur 300.".
std::string compteCommandeHTML(const json::Value& c) {
  return b::texte("div", {{"id", "cmdCompte"}, {"style", "font-size:12px;margin:6px 0"}},
                  std::to_string(lignesCocheesCommande(c)) + " matériau(x) sélectionné(s) sur " +
                      std::to_string(c["lignes"].items().size()) + ".");
}

// The tab names its request through data-cmd-onglet, which holds its id, and it gets the class
// cmd-actif only when actif; the date, formatted by dateFr, follows the number in a span.
std::string ongletCommandeHTML(const json::Value& saved, bool actif) {
  std::string h;
  // Its colours from the style sheet: a thousand tabs parse no style of
  // their own.
  b::ouvrir(h, "button", {{"type", "button"}, {"data-cmd-onglet", texte(saved["id"])}, b::si(actif, "class", "cmd-actif")});
  b::ajouterTexte(h, "Consultation n°" + texte(saved["numero"]));
  b::texte(h, "span", {}, " — " + dateFr(saved["date"]));
  b::fermer(h, "button");
  return h;
}

std::string groupeOngletsHTML(const std::string& onglets) { return b::element("div", {{"class", "cmd-groupe"}}, onglets); }

// Opens a cmd-groupe div at each multiple of kOngletsParGroupe, closing the previous one first,
// and closes the last one after the loop only if a tab was written. So 120 saved requests give
// groups of 50, 50 and 20, and none gives an empty string. A tab is marked when its id text equals
// the edited request's id text.
std::string ongletsCommandesHTML(const State& s, const json::Value& c) {
  const std::string idCourant = texte(c["id"]);
  std::string h;
  const auto& enregistrees = s.commandes.items();
  for (std::size_t i = 0; i < enregistrees.size(); ++i) {
    if (i % kOngletsParGroupe == 0) {
      if (i) b::fermer(h, "div");
      b::ouvrir(h, "div", {{"class", "cmd-groupe"}});
    }
    h += ongletCommandeHTML(enregistrees[i], texte(enregistrees[i]["id"]) == idCourant);
  }
  if (!enregistrees.empty()) b::fermer(h, "div");
  return h;
}

std::string boutonNouvelleCommandeHTML(const State& s) {
  return b::texte("button", {{"type", "button"}, {"id", "cmdNouvelle"}},
                  "＋ Nouvelle consultation n°" + std::to_string(prochainNumeroCommande(s)));
}

// Looks the price-base names up here and hands them to the full overload, which passes them on to
// the panel.
std::string commandesHTML(const State& s, const json::Value& c, std::size_t lignesMax, bool avecOnglets) {
  return commandesHTML(s, c, fournisseursConnusBasePrix(s), lignesMax, avecOnglets);
}

std::string commandesHTML(const State& s, const json::Value& c, const std::vector<std::string>& suggestions,
                          std::size_t lignesMax, bool avecOnglets) {
  std::string h;
  // The overlay and its box are opened here and closed after the panel; the panel closes its own
  // div.
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "cmdOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:920px;max-width:96vw"}});
  h += b::teteFenetre("🛒 Commandes de matériaux — consultation de prix fournisseur", "cmd");
  b::texte(h, "p", {{"class", "hint"}, {"style", "font-size:12px"}},
           "Cochez les matériaux à commander (quantité reprise du total chantier calculé dans « Besoins du chantier », "
           "modifiable), choisissez un fournisseur, puis générez la consultation : le document liste les matériaux avec une "
           "colonne prix laissée vide, à faire compléter par le fournisseur.");

  // Tabs: the saved requests by number, in a box of a few rows that scrolls
  // (a quote may hold a thousand), in groups laid out only when they come
  // into its view; then a new one.
  b::element(h, "div", {{"id", "cmdOnglets"}, {"class", "cmd-onglets"}}, avecOnglets ? ongletsCommandesHTML(s, c) : std::string());
  b::element(h, "div", {{"style", "margin:0 0 8px"}}, boutonNouvelleCommandeHTML(s));
  h += panneauCommandeHTML(s, c, suggestions, lignesMax);
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

// Each optgroup appears only when it has entries; the empty value stands for the "— Choisir —"
// choice.
std::string listeFournisseursCommandeHTML(const State& s, std::string_view fid,
                                          const std::vector<std::string>& suggestions) {
  std::string liste;
  b::ouvrir(liste, "select", {{"id", "cmdFournisseur"}});
  b::texte(liste, "option", {{"value", ""}}, "— Choisir —");
  if (!s.fournisseurs.items().empty()) {
    b::ouvrir(liste, "optgroup", {{"label", "Répertoire"}});
    for (const json::Value& f : s.fournisseurs.items()) {
      const std::string id = texte(f["id"]);
      const std::string nom = texte(f["nom"]);
      // An entry is selected only when fid is non-empty and equal to its id, so a request with no
      // supplier selects none and the first option shows. A name that is blank after trimming
      // shows as (sans nom) but keeps its id as the value.
      b::texte(liste, "option", {{"value", id}, b::drapeau("selected", !fid.empty() && id == fid)},
               trimJs(nom).empty() ? std::string("(sans nom)") : nom);
    }
    b::fermer(liste, "optgroup");
  }
  if (!suggestions.empty()) {
    b::ouvrir(liste, "optgroup", {{"label", "Connus de la base de prix"}});
    // Suggestions' values get a bp: prefix, which tells them apart from directory ids. At most
    // kSuggestionsMax are listed; any names beyond that are counted in one disabled option,
    // formatted by limites::nombreGroupe.
    const std::size_t montres = std::min(suggestions.size(), kSuggestionsMax);
    for (std::size_t i = 0; i < montres; ++i)
      b::texte(liste, "option", {{"value", "bp:" + suggestions[i]}}, suggestions[i]);
    if (suggestions.size() > montres) {
      b::texte(liste, "option", {{"value", ""}, b::drapeau("disabled", true)},
               "… " + limites::nombreGroupe(suggestions.size() - montres) + " " + AUTRES_SUGGESTIONS_COMMANDE);
    }
    b::fermer(liste, "optgroup");
  }
  b::fermer(liste, "select");
  return liste;
}

std::string panneauCommandeHTML(const State& s, const json::Value& c, std::size_t lignesMax) {
  return panneauCommandeHTML(s, c, fournisseursConnusBasePrix(s), lignesMax);
}

std::string panneauCommandeHTML(const State& s, const json::Value& c, const std::vector<std::string>& suggestions,
                                std::size_t lignesMax) {
  // enregistree holds only when a saved request has this id. It decides whether the delete button
  // exists and whether the main button reads Mettre à jour or Enregistrer.
  const std::string idCourant = texte(c["id"]);
  const bool enregistree = commandeEnregistree(s, idCourant) != nullptr;
  const std::string numero = texte(c["numero"]);
  std::string h;
  b::ouvrir(h, "div", {{"id", "cmdPanneau"}});
  // Fields.
  b::ouvrir(h, "div", {{"style", "display:flex;flex-wrap:wrap;gap:10px;align-items:flex-end;margin-bottom:8px"}});
  champ(h, "Fournisseur destinataire", listeFournisseursCommandeHTML(s, texte(c["fournisseurId"]), suggestions));
  b::texte(h, "button", {{"type", "button"}, {"id", "cmdGererFournisseurs"}}, "🏭 Gérer les fournisseurs");
  const std::string blocId = texte(c["blocId"]);
  // The building choice appears only under multiBlocsActifs. Its empty value means all buildings,
  // and an option is selected only when blocId is non-empty and equal to its id.
  if (multiBlocsActifs(s)) {
    std::string blocs;
    b::ouvrir(blocs, "select", {{"id", "cmdBloc"}});
    b::texte(blocs, "option", {{"value", ""}}, "Tous les bâtiments");
    for (const json::Value& bloc : s.blocs.items()) {
      const std::string id = texte(bloc["id"]);
      b::texte(blocs, "option", {{"value", id}, b::drapeau("selected", !blocId.empty() && id == blocId)}, texte(bloc["nom"]));
    }
    b::fermer(blocs, "select");
    champ(h, "Bâtiment", blocs);
  }
  champ(h, "Date", b::vide("input", {{"type", "date"}, {"id", "cmdDate"}, {"value", texte(c["date"])}}));
  champ(h, "Réponse attendue avant le", b::vide("input", {{"type", "date"}, {"id", "cmdDateLimite"}, {"value", texte(c["dateLimite"])}}));
  b::fermer(h, "div");
  const std::string blocNom = texte(c["blocNom"]);
  // The warning needs both a blocId and a blocNom stored on the request, and it shows that stored
  // name rather than a name looked up in s.blocs.
  if (!blocId.empty() && !blocNom.empty()) {
    b::texte(h, "div", {{"style", "color:var(--red);font-size:12px;font-weight:bold;margin-bottom:6px"}},
             "🏢 Consultation limitée au bâtiment « " + blocNom + " » — les matériaux des autres bâtiments n'y figurent pas.");
  }
  champ(h, "Message d'accompagnement",
        b::texte("textarea", {{"id", "cmdNotes"}, {"style", "height:50px;resize:vertical"}}, texte(c["notes"])));

  // Materials.
  b::ouvrir(h, "div", {{"id", "cmdTableWrap"},
                       {"style", "max-height:" + std::to_string(kHauteurTableCommande) +
                                     "px;overflow:auto;border:1px solid #e3e7ef;margin-top:8px"}});
  const auto& lignes = c["lignes"].items();
  b::ouvrir(h, "table", {{"class", "cmd-table"}});
  // The head stays at the top while the box, at most kHauteurTableCommande (340 px) high, scrolls.
  b::ouvrir(h, "thead", {{"style", "position:sticky;top:0"}});
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"style", "width:36px"}}, "☑");
  b::texte(h, "th", {{"style", "text-align:left"}}, "Désignation");
  b::texte(h, "th", {{"style", "width:60px"}}, "Unité");
  b::texte(h, "th", {{"style", "width:110px"}}, "Quantité à commander");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  // With no lines, one message row spanning COLONNES_COMMANDE (4) columns replaces the spacer
  // rows; otherwise the first lignesMax rows sit between the two spacers.
  if (lignes.empty()) {
    b::ouvrir(h, "tr");
    b::texte(h, "td", {{"colspan", COLONNES_COMMANDE}, {"style", "color:#888;padding:10px;text-align:center"}},
             "Aucun matériau dans les besoins du chantier — renseignez d'abord les sous-détails de prix des lignes du devis.");
    b::fermer(h, "tr");
  } else {
    // The lines near the table's view only, between two spacer rows.
    h += espaceLignesHTML(COLONNES_COMMANDE);
    h += lignesCommandeHTML(c, 0, lignesMax);
    h += espaceLignesHTML(COLONNES_COMMANDE);
  }
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  // The count sits outside the scrolling box, as the whole cmdCompte div that compteCommandeHTML
  // returns on its own.
  h += compteCommandeHTML(c);

  // Buttons.
  b::ouvrir(h, "div", {{"style", "display:flex;justify-content:space-between;gap:8px;flex-wrap:wrap"}});
  b::ouvrir(h, "div", {{"style", "display:flex;gap:8px"}});
  if (enregistree) {
    b::texte(h, "button", {{"type", "button"}, {"id", "cmdSupprimer"}, {"style", "color:#B3261E"}}, "Supprimer cette consultation");
  }
  b::texte(h, "button", {{"type", "button"}, {"class", "tb-principal"}, {"id", "cmdEnregistrer"},
                         {"style", "background:var(--navy);color:#fff;font-weight:bold"}},
           std::string(enregistree ? "Mettre à jour" : "Enregistrer") + " la consultation n°" + numero);
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"style", "display:flex;gap:8px"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "cmdPdf"}}, "📄 PDF");
  b::texte(h, "button", {{"type", "button"}, {"id", "cmdWord"}}, "📝 Word");
  b::fermer(h, "div");
  b::fermer(h, "div");
  // Closes cmdPanneau; commandesHTML closes the window's two outer divs.
  b::fermer(h, "div");
  return h;
}

}  // namespace qv
