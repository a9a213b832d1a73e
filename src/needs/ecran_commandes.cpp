#include "needs/ecran_commandes.h"

#include "model/blocs.h"
#include "model/nombres.h"
#include "needs/commandes.h"
#include "needs/fournisseurs.h"

namespace qv {

namespace {

std::string texte(const json::Value& v) { return v.isNull() ? std::string() : champTexte(v); }

std::string champ(const char* libelle, const std::string& controle) {
  return std::string("<label style=\"display:flex;flex-direction:column;gap:2px;font-size:11px;font-weight:bold;color:var(--navy)\">") +
         libelle + controle + "</label>";
}

}  // namespace

std::string commandesHTML(const State& s, const json::Value& c) {
  const std::string idCourant = texte(c["id"]);
  const bool enregistree = commandeEnregistree(s, idCourant) != nullptr;
  const std::string numero = esc(texte(c["numero"]));
  std::string h = "<div class=\"modal-overlay\" id=\"cmdOverlay\"><div class=\"modal-box\" style=\"width:920px;max-width:96vw\">";
  h += "<div style=\"display:flex;justify-content:space-between;align-items:center;margin-bottom:6px\">"
       "<b style=\"color:var(--navy);font-size:17px\">🛒 Commandes de matériaux — consultation de prix fournisseur</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"cmdCloseX\" style=\"font-size:20px\">×</button></div>";
  h += "<p class=\"hint\" style=\"font-size:12px\">Cochez les matériaux à commander (quantité reprise du total chantier calculé dans "
       "« Besoins du chantier », modifiable), choisissez un fournisseur, puis générez la consultation : le document liste les "
       "matériaux avec une colonne prix laissée vide, à faire compléter par le fournisseur.</p>";

  // Tabs.
  h += "<div style=\"display:flex;flex-wrap:wrap;gap:6px;margin:8px 0\">";
  for (const json::Value& saved : s.commandes.items()) {
    const bool actif = texte(saved["id"]) == idCourant;
    h += "<button type=\"button\" data-cmd-onglet=\"" + esc(texte(saved["id"])) + "\" style=\"" +
         (actif ? "background:var(--navy);color:#fff;font-weight:bold" : "background:#f0f0f0;color:#555") +
         "\">Consultation n°" + esc(texte(saved["numero"])) + "<span style=\"color:" + (actif ? "#ddd" : "#999") + "\"> — " +
         esc(dateFr(saved["date"])) + "</span></button>";
  }
  h += "<button type=\"button\" id=\"cmdNouvelle\">＋ Nouvelle consultation n°" + std::to_string(prochainNumeroCommande(s)) +
       "</button></div>";

  // Fields.
  const std::string fid = texte(c["fournisseurId"]);
  std::string liste = "<select id=\"cmdFournisseur\"><option value=\"\">— Choisir —</option>";
  if (!s.fournisseurs.items().empty()) {
    liste += "<optgroup label=\"Répertoire\">";
    for (const json::Value& f : s.fournisseurs.items()) {
      const std::string id = texte(f["id"]);
      const std::string nom = trimJs(texte(f["nom"]));
      liste += "<option value=\"" + esc(id) + "\"" + (id == fid && !fid.empty() ? " selected" : "") + ">" +
               esc(nom.empty() ? std::string("(sans nom)") : texte(f["nom"])) + "</option>";
    }
    liste += "</optgroup>";
  }
  const std::vector<std::string> suggestions = fournisseursConnusBasePrix(s);
  if (!suggestions.empty()) {
    liste += "<optgroup label=\"Connus de la base de prix\">";
    for (const std::string& n : suggestions) liste += "<option value=\"" + esc("bp:" + n) + "\">" + esc(n) + "</option>";
    liste += "</optgroup>";
  }
  liste += "</select>";
  h += "<div style=\"display:flex;flex-wrap:wrap;gap:10px;align-items:flex-end;margin-bottom:8px\">";
  h += champ("Fournisseur destinataire", liste);
  h += "<button type=\"button\" id=\"cmdGererFournisseurs\">🏭 Gérer les fournisseurs</button>";
  const std::string blocId = texte(c["blocId"]);
  if (multiBlocsActifs(s)) {
    std::string blocs = "<select id=\"cmdBloc\"><option value=\"\">Tous les bâtiments</option>";
    for (const json::Value& b : s.blocs.items()) {
      const std::string id = texte(b["id"]);
      blocs += "<option value=\"" + esc(id) + "\"" + (id == blocId && !blocId.empty() ? " selected" : "") + ">" +
               esc(texte(b["nom"])) + "</option>";
    }
    h += champ("Bâtiment", blocs + "</select>");
  }
  h += champ("Date", "<input type=\"date\" id=\"cmdDate\" value=\"" + esc(texte(c["date"])) + "\">");
  h += champ("Réponse attendue avant le", "<input type=\"date\" id=\"cmdDateLimite\" value=\"" + esc(texte(c["dateLimite"])) + "\">");
  h += "</div>";
  const std::string blocNom = texte(c["blocNom"]);
  if (!blocId.empty() && !blocNom.empty()) {
    h += "<div style=\"color:var(--red);font-size:12px;font-weight:bold;margin-bottom:6px\">🏢 Consultation limitée au bâtiment « " +
         esc(blocNom) + " » — les matériaux des autres bâtiments n'y figurent pas.</div>";
  }
  h += champ("Message d'accompagnement", "<textarea id=\"cmdNotes\" style=\"height:50px;resize:vertical\">" + esc(texte(c["notes"])) +
                                             "</textarea>");

  // Materials.
  h += "<div id=\"cmdTableWrap\" style=\"max-height:340px;overflow:auto;border:1px solid #e3e7ef;margin-top:8px\">"
       "<table style=\"width:100%;border-collapse:collapse;font-size:12px\"><thead style=\"position:sticky;top:0\"><tr>"
       "<th style=\"width:36px\">☑</th><th style=\"text-align:left\">Désignation</th><th style=\"width:60px\">Unité</th>"
       "<th style=\"width:110px\">Quantité à commander</th></tr></thead><tbody>";
  const auto& lignes = c["lignes"].items();
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const json::Value& l = lignes[i];
    const std::string pos = std::to_string(i);
    h += "<tr><td style=\"text-align:center\"><input type=\"checkbox\" data-cmd-inclus=\"" + pos + "\"" +
         (l["inclus"].truthy() ? " checked" : "") + "></td><td>" + esc(texte(l["designation"])) +
         "</td><td style=\"text-align:center\">" + esc(texte(l["unite"])) + "</td><td><input type=\"text\" inputmode=\"decimal\" "
         "data-cmd-qte=\"" + pos + "\" style=\"width:90px;text-align:right\" value=\"" + esc(texte(l["quantite"])) + "\"></td></tr>";
  }
  if (lignes.empty()) {
    h += "<tr><td colspan=\"4\" style=\"color:#888;padding:10px;text-align:center\">Aucun matériau dans les besoins du chantier — "
         "renseignez d'abord les sous-détails de prix des lignes du devis.</td></tr>";
  }
  h += "</tbody></table></div>";
  h += "<div id=\"cmdCompte\" style=\"font-size:12px;margin:6px 0\">" + std::to_string(lignesCocheesCommande(c)) +
       " matériau(x) sélectionné(s) sur " + std::to_string(lignes.size()) + ".</div>";

  // Buttons.
  h += "<div style=\"display:flex;justify-content:space-between;gap:8px;flex-wrap:wrap\"><div style=\"display:flex;gap:8px\">";
  if (enregistree) h += "<button type=\"button\" id=\"cmdSupprimer\" style=\"color:#B3261E\">Supprimer cette consultation</button>";
  h += "<button type=\"button\" class=\"tb-principal\" id=\"cmdEnregistrer\" style=\"background:var(--navy);color:#fff;font-weight:bold\">" +
       std::string(enregistree ? "Mettre à jour" : "Enregistrer") + " la consultation n°" + numero + "</button></div>";
  h += "<div style=\"display:flex;gap:8px\"><button type=\"button\" id=\"cmdPdf\">📄 PDF</button>"
       "<button type=\"button\" id=\"cmdWord\">📝 Word</button></div></div>";
  return h + "</div></div>";
}

}  // namespace qv
