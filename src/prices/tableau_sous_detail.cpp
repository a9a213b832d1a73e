#include "prices/tableau_sous_detail.h"

#include <set>

#include "model/etat.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "model/sous_detail.h"

namespace qv {

using json::Value;

namespace {

[[maybe_unused]] std::string e(std::string_view s) { return esc(s); }
[[maybe_unused]] std::string e(const std::string& s) { return esc(std::string_view(s)); }
[[maybe_unused]] std::string e(const char* s) { return esc(std::string_view(s)); }
[[maybe_unused]] std::string e(const Value& v) { return esc(champTexte(v)); }

double totalBrut(const Value& liste) {
  double total = 0;
  for (const Value& c : liste.items()) total += num(c["quantite"]) * num(c["pu"]);
  return total;
}

bool estChampComposant(std::string_view champ) {
  return champ == "designation" || champ == "unite" || champ == "quantite" || champ == "pu";
}

bool estParametre(std::string_view champ) {
  return champ == "perte" || champ == "rendementMateriel" || champ == "rendementMo" || champ == "coef";
}

std::string attrComposant(std::string_view cat, const std::string& id) {
  return " data-cat=\"" + std::string(cat) + "\" data-id=\"" + e(id) + "\"";
}

std::string champComposant(std::string_view cat, const std::string& id, const char* champ, const Value& v,
                           const char* placeholder, bool decimal) {
  return "<input type=\"text\" data-sd=\"comp\"" + attrComposant(cat, id) + " data-champ=\"" + champ +
         "\" placeholder=\"" + placeholder + "\" value=\"" + e(v) + "\"" +
         (decimal ? " inputmode=\"decimal\"" : "") + ">";
}

// The six cells of one component.
std::string cellulesComposant(std::string_view cat, const Value& c) {
  const std::string id = champTexte(c["id"]);
  std::string h = "<td class=\"sd-des\">";
  const std::string code = champTexte(c["code"]);
  if (!code.empty()) {
    const std::string lien = safeHttpUrl(c["lien"]);
    if (!lien.empty()) {
      h += "<a class=\"sd-code\" href=\"" + e(lien) +
           "\" target=\"_blank\" rel=\"noopener noreferrer\" title=\"Fiche produit du fournisseur\">" + e(code) + "</a>";
    } else {
      h += "<span class=\"sd-code\">" + e(code) + "</span>";
    }
  }
  const std::string designation = champTexte(c["designation"]);
  h += "<textarea data-sd=\"comp\"" + attrComposant(cat, id) + " data-champ=\"designation\" rows=\"" +
       std::to_string(lignesTexte(designation)) + "\" placeholder=\"Désignation\">" + e(designation) + "</textarea></td>";
  h += "<td class=\"sd-u\">" + champComposant(cat, id, "unite", c["unite"], "U", false) + "</td>";
  h += "<td class=\"sd-q\">" + champComposant(cat, id, "quantite", c["quantite"], "Qté", true) + "</td>";
  h += "<td class=\"sd-pu\">" + champComposant(cat, id, "pu", c["pu"], "PU", true) + "</td>";
  h += "<td class=\"sd-pt\" data-ptotal=\"" + e(id) + "\">" + totalComposantTexte(c) + "</td>";
  h += "<td class=\"sd-act\"><button type=\"button\" class=\"sd-btn\" data-sd=\"pick\"" + attrComposant(cat, id) +
       " title=\"Choisir un prix dans la base (fournitures / matériel / main d'œuvre)\">🔍</button>"
       "<button type=\"button\" class=\"sd-btn\" data-sd=\"del\"" + attrComposant(cat, id) +
       " title=\"Supprimer cette ligne\">×</button></td>";
  return h;
}

std::string celluleTotal(const char* libelle, const char* cle, const std::string& valeur) {
  return "<td colspan=\"4\">" + std::string(libelle) + "</td><td colspan=\"2\" class=\"sd-val\" data-sdt=\"" + cle +
         "\">" + valeur + "</td>";
}

std::string celluleParametre(const char* libelle, const char* champ, const Value& v) {
  return "<td colspan=\"4\">" + std::string(libelle) + "</td><td colspan=\"2\"><input type=\"text\" data-sd=\"param\" "
         "data-champ=\"" + champ + "\" inputmode=\"decimal\" value=\"" + e(v) + "\"></td>";
}

}  // namespace

bool estListeSousDetail(std::string_view cat) {
  for (const auto& l : LISTES_SOUS_DETAIL)
    if (l.cle == cat) return true;
  return false;
}

bool assurerIdentifiants(Value& sd) {
  bool change = false;
  std::set<std::string, std::less<>> vus;
  for (const auto& l : LISTES_SOUS_DETAIL) {
    Value* liste = sd.find(l.cle);
    if (!liste || !liste->isArray()) {
      sd.set(l.cle, Value::array());
      change = true;
      continue;
    }
    for (Value& c : liste->items()) {
      if (!c.isObject()) continue;
      const Value& id = c["id"];
      const bool valable = (id.isString() && !id.str().empty()) || id.isNumber();
      std::string texte = valable ? champTexte(id) : std::string();
      if (!valable || vus.count(texte)) {
        texte = nextId();
        c.set("id", texte);
        change = true;
      }
      vus.insert(std::move(texte));
    }
  }
  return change;
}

int lignesTexte(std::string_view texte) {
  int n = 1;
  for (char c : texte)
    if (c == '\n') ++n;
  return n;
}

std::string totalComposantTexte(const Value& c) { return money(num(c["quantite"]) * num(c["pu"])); }

TotauxTableau totauxTableau(const Value& sd) {
  const PrixSousDetail p = computeSousDetail(sd);
  TotauxTableau t;
  t.fournBrut = money(totalBrut(sd["fourniture"]));
  t.matBrut = money(totalBrut(sd["materiel"]));
  t.moBrut = money(totalBrut(sd["mainOeuvre"]));
  t.fournNet = money(p.totFournNet);
  t.matNet = money(p.totMatNet);
  t.moNet = money(p.totMoNet);
  t.general = money(p.totalGeneral);
  t.prix = money(p.totalHT) + " " + DEV();
  return t;
}

std::string buildSousDetailTable(Value& sd, std::string_view libellePrix, std::string_view titre) {
  assurerIdentifiants(sd);
  const std::string libelle(libellePrix.empty() ? LIBELLE_PRIX_REFERENCE : libellePrix);
  // Widths of a group's six columns (a third of the table each).
  std::string h = "<table class=\"sdtable\" data-sdtable><colgroup>";
  for (std::size_t i = 0; i < LISTES_SOUS_DETAIL.size(); ++i)
    h += "<col style=\"width:11%\"><col style=\"width:3.5%\"><col style=\"width:4.5%\"><col style=\"width:5%\">"
         "<col style=\"width:5.5%\"><col style=\"width:3.8%\">";
  h += "</colgroup><thead>";
  if (!titre.empty())
    h += "<tr class=\"sd-titre\"><th colspan=\"" + std::to_string(COLONNES_SOUS_DETAIL) + "\">" + e(titre) + "</th></tr>";
  h += "<tr class=\"sd-cat\">";
  for (const auto& l : LISTES_SOUS_DETAIL) h += "<td colspan=\"6\">" + std::string(l.titre) + "</td>";
  h += "</tr><tr class=\"sd-heads\">";
  for (std::size_t i = 0; i < LISTES_SOUS_DETAIL.size(); ++i)
    h += "<th>Désignation</th><th>U</th><th>Q</th><th>P.U.</th><th>P.Total</th><th></th>";
  h += "</tr></thead><tbody>";
  std::size_t lignes = 1;
  for (const auto& l : LISTES_SOUS_DETAIL) lignes = std::max(lignes, sd[l.cle].size());
  for (std::size_t i = 0; i < lignes; ++i) {
    h += "<tr>";
    for (const auto& l : LISTES_SOUS_DETAIL) {
      const Value& c = sd[l.cle][i];
      if (c.isObject()) h += cellulesComposant(l.cle, c);
      else h += "<td></td><td></td><td></td><td></td><td></td><td></td>";
    }
    h += "</tr>";
  }
  const TotauxTableau t = totauxTableau(sd);
  h += "</tbody><tfoot><tr class=\"sd-soustotal\">" + celluleTotal("TOTAL FOURNITURE", "fournBrut", t.fournBrut) +
       celluleTotal("TOTAL MATÉRIEL", "matBrut", t.matBrut) + celluleTotal("TOTAL MAIN D'ŒUVRE", "moBrut", t.moBrut) +
       "</tr><tr class=\"sd-param\">" + celluleParametre("PERTE (%)", "perte", sd["perte"]) +
       celluleParametre("RENDEMENT", "rendementMateriel", sd["rendementMateriel"]) +
       celluleParametre("RENDEMENT", "rendementMo", sd["rendementMo"]) + "</tr><tr class=\"sd-soustotal\">" +
       celluleTotal("TOTAL FOURNITURE (net)", "fournNet", t.fournNet) +
       celluleTotal("TOTAL MATÉRIEL (net)", "matNet", t.matNet) + celluleTotal("TOTAL M.O. (net)", "moNet", t.moNet) +
       "</tr><tr class=\"sd-total\">" + celluleTotal("TOTAL GÉNÉRAL", "general", t.general) +
       celluleParametre("COEFFICIENT", "coef", sd["coef"]) + "<td colspan=\"4\">" + e(libelle) +
       "</td><td colspan=\"2\" class=\"sd-val\" data-sdt=\"prix\">" + e(t.prix) + "</td></tr></tfoot></table>";
  return h;
}

Value* trouverComposant(Value& sd, std::string_view cat, std::string_view id) {
  if (!estListeSousDetail(cat)) return nullptr;
  Value* liste = sd.find(cat);
  if (!liste || !liste->isArray()) return nullptr;
  for (Value& c : liste->items())
    if (c.isObject() && !c["id"].isNull() && champTexte(c["id"]) == id) return &c;
  return nullptr;
}

bool saisirComposant(Value& sd, std::string_view cat, std::string_view id, std::string_view champ,
                     std::string texte) {
  if (!estChampComposant(champ)) return false;
  Value* c = trouverComposant(sd, cat, id);
  if (!c) return false;
  c->set(champ, std::move(texte));
  return true;
}

bool saisirParametre(Value& sd, std::string_view champ, std::string texte) {
  if (!estParametre(champ) || !sd.isObject()) return false;
  sd.set(champ, std::move(texte));
  return true;
}

bool supprimerComposant(Value& sd, std::string_view cat, std::string_view id) {
  Value* c = trouverComposant(sd, cat, id);
  if (!c) return false;
  auto& items = sd.find(cat)->items();
  items.erase(items.begin() + (c - items.data()));
  return true;
}

bool ajouterComposant(Value& sd, std::string_view cat) {
  if (!estListeSousDetail(cat) || !sd.isObject()) return false;
  Value* liste = sd.find(cat);
  if (!liste) liste = &sd.set(cat, Value::array());
  liste->items().push_back(emptyComponent());
  return true;
}

}  // namespace qv
