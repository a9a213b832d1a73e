#include "needs/ecran_fournisseurs.h"

#include "company/pays.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "needs/fournisseurs.h"

namespace qv {

namespace {

struct Colonne {
  const char* champ;
  const char* entete;
  const char* placeholder;
  int largeur;
};
constexpr Colonne kColonnes[] = {
    {"nom", "Nom / Raison sociale", "Nom", 160},    {"categorie", "Activité", "Activité", 150},
    {"adresse", "Adresse", "Adresse", 220},         {"contact", "Contact", "Contact", 120},
    {"email", "Email", "Email", 160},               {"telephone", "Téléphone", "Téléphone", 110},
    {"site", "Site web", "https://…", 170},
};

}  // namespace

std::string questionSuppressionFournisseur(const json::Value& f) {
  std::string nom = trimJs(champTexte(f["nom"]));
  if (nom.empty()) nom = "sans nom";
  return "Supprimer le fournisseur « " + nom + " » ?\n\n"
         "Les consultations de prix déjà enregistrées qui le désignaient garderont son nom tel quel.";
}

std::string fournisseursManagerHTML(const State& s) {
  const PackPays& pack = PACK();
  std::string h = "<div class=\"modal-overlay\" id=\"fourOverlay\"><div class=\"modal-box\" style=\"width:1150px;max-width:96vw\">";
  h += "<div style=\"display:flex;justify-content:space-between;align-items:center;margin-bottom:6px\">"
       "<b style=\"color:var(--navy);font-size:17px\">🏭 Fournisseurs — " + esc(pack.drapeau + " " + pack.nom) + "</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"fourCloseX\" style=\"font-size:20px\">×</button></div>";
  h += "<p class=\"hint\" style=\"font-size:12px\">Répertoire réutilisable, indépendant des devis : sert à désigner le destinataire "
       "d'une consultation de prix (menu « Commandes »).</p>";
  h += "<input type=\"text\" id=\"fourSearch\" style=\"width:100%;margin:6px 0\" placeholder=\"Rechercher un fournisseur (nom, "
       "activité, ville, contact)...\" value=\"" + esc(s.fenetres.fournisseursManagerSearch) + "\">";
  h += "<div id=\"fourTableWrap\" style=\"max-height:420px;overflow:auto;border:1px solid #e3e7ef\"><table style=\"border-collapse:collapse;"
       "font-size:12px\"><thead style=\"position:sticky;top:0\"><tr>";
  for (const Colonne& c : kColonnes) h += std::string("<th>") + c.entete + "</th>";
  h += "<th></th></tr></thead><tbody>";
  const std::vector<std::size_t> listes = fournisseursListes(s, s.fenetres.fournisseursManagerSearch);
  const auto& entrees = s.fournisseurs.items();
  for (std::size_t i : listes) {
    const json::Value& f = entrees[i];
    const std::string id = esc(champTexte(f["id"]));
    h += "<tr data-ligne-fid=\"" + id + "\">";
    for (const Colonne& c : kColonnes) {
      h += std::string("<td style=\"white-space:nowrap\"><input type=\"text\" data-fid=\"") + id + "\" data-champ=\"" + c.champ +
           "\" placeholder=\"" + esc(c.placeholder) + "\" style=\"width:" + std::to_string(c.largeur) + "px\" value=\"" +
           esc(champTexte(f[c.champ])) + "\">";
      if (std::string_view(c.champ) == "site") {
        const std::string lien = safeHttpUrl(f["site"]);
        if (!lien.empty()) {
          h += " <a href=\"" + esc(lien) + "\" target=\"_blank\" rel=\"noopener noreferrer\" title=\"Ouvrir le site\">↗</a>";
        }
      }
      h += "</td>";
    }
    h += "<td><button type=\"button\" class=\"icon-btn\" data-suppr=\"" + id + "\" title=\"Supprimer ce fournisseur\">🗑</button></td></tr>";
  }
  if (listes.empty()) {
    h += "<tr><td colspan=\"8\" style=\"color:#888;padding:10px;text-align:center\">Aucun fournisseur enregistré.</td></tr>";
  }
  h += "</tbody></table></div>";
  const std::vector<std::string> suggestions = fournisseursConnusBasePrix(s);
  h += "<div style=\"display:flex;gap:8px;align-items:center;flex-wrap:wrap;margin-top:10px\"><select id=\"fourChoiceSelect\">"
       "<option value=\"\">— Choisir un fournisseur —</option>";
  for (const std::string& n : suggestions) h += "<option value=\"" + esc(n) + "\">" + esc(n) + "</option>";
  h += "<option value=\"__custom__\">Autre (nouveau fournisseur)…</option></select>"
       "<button type=\"button\" id=\"fourAjouter\">＋ Ajouter</button>";
  if (!suggestions.empty()) {
    h += "<span class=\"hint\">" + std::to_string(suggestions.size()) + " " +
         (pack.fournisseurs ? "fournisseur(s) de la base " + esc(pack.nom) : std::string("fournisseur(s) déjà connu(s) de la base de prix")) +
         ", pas encore dans ce répertoire.</span>";
  }
  return h + "</div></div></div>";
}

}  // namespace qv
