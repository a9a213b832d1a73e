/*
 * Builds the HTML of the editable price-breakdown table and applies the edits that its fields and
 * buttons send back to the breakdown record `sd`. buildSousDetailTable first runs
 * assurerIdentifiants, so every component has an identifier of its own. It then lays the three
 * lists side by side, six columns each, with row i holding the i-th component of every list. A
 * footer follows with the raw totals, the parameter inputs, the net totals and the final price.
 * The data-cat, data-id and data-champ values written into the markup are the cat, id and champ
 * that trouverComposant, saisirComposant, saisirParametre and supprimerComposant later receive.
 * For that reason the identifiers shown must be the ones stored in `sd`.
 */
#include "prices/tableau_sous_detail.h"

#include <set>

#include "model/etat.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "ui/balisage.h"

namespace qv {

using json::Value;
namespace b = qv::balise;

namespace {


// Sums quantity times unit price over one list, with each field read through num and no perte,
// rendement or coef applied; the footer's first row shows these raw sums. Example: components 2 ×
// 10 and 3 × 5 give 35.
double totalBrut(const Value& liste) {
  double total = 0;
  for (const Value& c : liste.items()) total += num(c["quantite"]) * num(c["pu"]);
  return total;
}

// The only fields saisirComposant accepts, so no other data-champ can write a key into a
// component.
bool estChampComposant(std::string_view champ) {
  return champ == "designation" || champ == "unite" || champ == "quantite" || champ == "pu";
}

// The breakdown-level fields saisirParametre accepts; they match the inputs that celluleParametre
// writes in the footer.
bool estParametre(std::string_view champ) {
  return champ == "perte" || champ == "rendementMateriel" || champ == "rendementMo" || champ == "coef";
}

// One text input carrying the attributes the handlers read to locate the component and field.
// `decimal` adds inputmode="decimal" through b::si; the quantity and price inputs pass true and
// the unit input passes false.
std::string champComposant(std::string_view cat, const std::string& id, const char* champ, const Value& v,
                           const char* placeholder, bool decimal) {
  return b::vide("input", {{"type", "text"}, {"data-sd", "comp"}, {"data-cat", cat}, {"data-id", id},
                           {"data-champ", champ}, {"placeholder", placeholder}, {"value", champTexte(v)},
                           b::si(decimal, "inputmode", "decimal")});
}

// `role` becomes data-sd ("pick" or "del"), and data-cat plus data-id say which component the
// button acts on.
std::string boutonComposant(const char* role, std::string_view cat, const std::string& id, const char* titre,
                            const char* libelle) {
  return b::texte("button", {{"type", "button"}, {"class", "sd-btn"}, {"data-sd", role}, {"data-cat", cat},
                             {"data-id", id}, {"title", titre}},
                  libelle);
}

// The six cells of one component.
std::string cellulesComposant(std::string_view cat, const Value& c) {
  // The identifier is read once and reused by every field, both buttons and data-ptotal, so the
  // whole row addresses the same component.
  const std::string id = champTexte(c["id"]);
  std::string h;
  b::ouvrir(h, "td", {{"class", "sd-des"}});
  const std::string code = champTexte(c["code"]);
  // The supplier code appears only when non-empty. It becomes a link only when safeHttpUrl returns
  // a non-empty text for `lien`; otherwise it is a plain span.
  if (!code.empty()) {
    const std::string lien = safeHttpUrl(c["lien"]);
    if (!lien.empty()) {
      b::texte(h, "a", {{"class", "sd-code"}, {"href", lien}, {"target", "_blank"}, {"rel", "noopener noreferrer"},
                        {"title", "Fiche produit du fournisseur"}},
               code);
    } else {
      b::texte(h, "span", {{"class", "sd-code"}}, code);
    }
  }
  const std::string designation = champTexte(c["designation"]);
  // The textarea's height follows lignesTexte, so a designation of three lines opens three rows
  // tall.
  b::texte(h, "textarea", {{"data-sd", "comp"}, {"data-cat", cat}, {"data-id", id}, {"data-champ", "designation"},
                           {"rows", lignesTexte(designation)}, {"placeholder", "Désignation"}},
           designation);
  b::fermer(h, "td");
  b::element(h, "td", {{"class", "sd-u"}}, champComposant(cat, id, "unite", c["unite"], "U", false));
  b::element(h, "td", {{"class", "sd-q"}}, champComposant(cat, id, "quantite", c["quantite"], "Qté", true));
  b::element(h, "td", {{"class", "sd-pu"}}, champComposant(cat, id, "pu", c["pu"], "PU", true));
  // P.Total is plain text, not an input. Its data-ptotal carries the component's identifier, the
  // key by which handlers find this cell.
  b::texte(h, "td", {{"class", "sd-pt"}, {"data-ptotal", id}}, totalComposantTexte(c));
  b::element(h, "td", {{"class", "sd-act"}},
             boutonComposant("pick", cat, id, "Choisir un prix dans la base (fournitures / matériel / main d'œuvre)",
                             "🔍") +
                 boutonComposant("del", cat, id, "Supprimer cette ligne", "×"));
  return h;
}

// A label over four columns and a value over two fill one list group's six columns, so three calls
// fill an 18-column footer row. `cle` names the TotauxTableau field shown.
std::string celluleTotal(const char* libelle, const char* cle, const std::string& valeur) {
  return b::texte("td", {{"colspan", 4}}, libelle) +
         b::texte("td", {{"colspan", 2}, {"class", "sd-val"}, {"data-sdt", cle}}, valeur);
}

// Same 4 + 2 layout as celluleTotal, but the value is an input with data-sd="param" whose
// data-champ is the name saisirParametre receives.
std::string celluleParametre(const char* libelle, const char* champ, const Value& v) {
  return b::texte("td", {{"colspan", 4}}, libelle) +
         b::element("td", {{"colspan", 2}},
                    b::vide("input", {{"type", "text"}, {"data-sd", "param"}, {"data-champ", champ},
                                      {"inputmode", "decimal"}, {"value", champTexte(v)}}));
}

}  // namespace

// Linear search over the three keys; any other text, including an empty one, is not a list.
bool estListeSousDetail(std::string_view cat) {
  for (const auto& l : LISTES_SOUS_DETAIL)
    if (l.cle == cat) return true;
  return false;
}

// A single set `vus` spans all three lists, so an identifier repeated across lists is replaced
// too. Lists are handled in LISTES_SOUS_DETAIL order and components in array order, which decides
// who keeps a contested identifier.
bool assurerIdentifiants(Value& sd) {
  bool change = false;
  std::set<std::string, std::less<>> vus;
  for (const auto& l : LISTES_SOUS_DETAIL) {
    Value* liste = sd.find(l.cle);
    // A value that is present but not an array is replaced by an empty array, just as a missing
    // list is.
    if (!liste || !liste->isArray()) {
      sd.set(l.cle, Value::array());
      change = true;
      continue;
    }
    for (Value& c : liste->items()) {
      // Non-object elements are left alone and get no identifier; the table shows them as empty
      // cells.
      if (!c.isObject()) continue;
      const Value& id = c["id"];
      // Only a non-empty string or a number counts as an identifier. Null, a boolean, an object or
      // "" gets a new one.
      const bool valable = (id.isString() && !id.str().empty()) || id.isNumber();
      std::string texte = valable ? champTexte(id) : std::string();
      // The first component met keeps its identifier and later repeats get nextId(). Example:
      // identifiers "a", "a", "" become "a" plus two new ones, and the result is true.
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

// Newlines plus one. "" gives 1, "a\nb" gives 2, and a trailing newline adds a line, so "a\n"
// gives 2.
int lignesTexte(std::string_view texte) {
  int n = 1;
  for (char c : texte)
    if (c == '\n') ++n;
  return n;
}

// Same product as totalBrut, formatted by money, so a row's P.Total and its group's raw total use
// one formula.
std::string totalComposantTexte(const Value& c) { return money(num(c["quantite"]) * num(c["pu"])); }

// One button per list in table order. The attribute's name comes from the caller and its value is
// the list key, which ajouterComposant accepts as `cat`.
std::string boutonsAjoutSousDetail(const char* attribut) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "box-actions"}});
  for (const auto& l : LISTES_SOUS_DETAIL) {
    b::texte(h, "button", {{"type", "button"}, {attribut, l.cle}}, "+ ligne " + std::string(l.libelle));
  }
  b::fermer(h, "div");
  return h;
}

// The raw totals come from totalBrut, while the net totals, the general total and the HT price
// come from computeSousDetail. The price alone gets a space and DEV() appended.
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
  // `sd` is changed here, not copied, so the identifiers written into the markup are the ones
  // later lookups search for in the caller's record.
  assurerIdentifiants(sd);
  const std::string_view libelle = libellePrix.empty() ? LIBELLE_PRIX_REFERENCE : libellePrix;
  std::string h;
  b::ouvrir(h, "table", {{"class", "sdtable"}, b::drapeau("data-sdtable", true)});
  // Widths of a group's six columns (a third of the table each).
  b::ouvrir(h, "colgroup");
  // The six widths sum to 33.3%, and the loop repeats them once per list, 99.9% in all.
  for (std::size_t i = 0; i < LISTES_SOUS_DETAIL.size(); ++i)
    for (const char* largeur : {"width:8.4%", "width:4.6%", "width:4.5%", "width:6.5%", "width:5.5%", "width:3.8%"})
      b::vide(h, "col", {{"style", largeur}});
  b::fermer(h, "colgroup");
  b::ouvrir(h, "thead");
  if (!titre.empty())
    b::element(h, "tr", {{"class", "sd-titre"}}, b::texte("th", {{"colspan", COLONNES_SOUS_DETAIL}}, titre));
  b::ouvrir(h, "tr", {{"class", "sd-cat"}});
  for (const auto& l : LISTES_SOUS_DETAIL) b::texte(h, "td", {{"colspan", 6}}, l.titre);
  b::fermer(h, "tr");
  b::ouvrir(h, "tr", {{"class", "sd-heads"}});
  for (std::size_t i = 0; i < LISTES_SOUS_DETAIL.size(); ++i)
    for (const char* tete : {"Désignation", "U", "Q", "P.U.", "P.Total", ""}) b::texte(h, "th", {}, tete);
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  // Starting at 1 keeps one blank row when every list is empty; otherwise the longest list sets
  // the count. Example: 3 supplies, 1 material and no labour give 3 rows.
  std::size_t lignes = 1;
  for (const auto& l : LISTES_SOUS_DETAIL) lignes = std::max(lignes, sd[l.cle].size());
  for (std::size_t i = 0; i < lignes; ++i) {
    b::ouvrir(h, "tr");
    for (const auto& l : LISTES_SOUS_DETAIL) {
      const Value& c = sd[l.cle][i];
      // Where this list holds no object at position i, six empty cells keep the next list's cells
      // under their own heads.
      if (c.isObject()) h += cellulesComposant(l.cle, c);
      else for (int k = 0; k < 6; ++k) b::element(h, "td", {}, "");
    }
    b::fermer(h, "tr");
  }
  b::fermer(h, "tbody");
  const TotauxTableau t = totauxTableau(sd);
  b::ouvrir(h, "tfoot");
  b::element(h, "tr", {{"class", "sd-soustotal"}},
             celluleTotal("TOTAL FOURNITURE", "fournBrut", t.fournBrut) +
                 celluleTotal("TOTAL MATÉRIEL", "matBrut", t.matBrut) +
                 celluleTotal("TOTAL MAIN D'ŒUVRE", "moBrut", t.moBrut));
  // Each parameter sits under the list it applies to: perte under supplies, rendementMateriel
  // under equipment, rendementMo under labour.
  b::element(h, "tr", {{"class", "sd-param"}},
             celluleParametre("PERTE (%)", "perte", sd["perte"]) +
                 celluleParametre("RENDEMENT", "rendementMateriel", sd["rendementMateriel"]) +
                 celluleParametre("RENDEMENT", "rendementMo", sd["rendementMo"]));
  b::element(h, "tr", {{"class", "sd-soustotal"}},
             celluleTotal("TOTAL FOURNITURE (net)", "fournNet", t.fournNet) +
                 celluleTotal("TOTAL MATÉRIEL (net)", "matNet", t.matNet) +
                 celluleTotal("TOTAL M.O. (net)", "moNet", t.moNet));
  // Three 4 + 2 pairs again, 18 columns: the general total, the coefficient input, then the price
  // label and the price.
  b::element(h, "tr", {{"class", "sd-total"}},
             celluleTotal("TOTAL GÉNÉRAL", "general", t.general) + celluleParametre("COEFFICIENT", "coef", sd["coef"]) +
                 b::texte("td", {{"colspan", 4}}, libelle) +
                 b::texte("td", {{"colspan", 2}, {"class", "sd-val"}, {"data-sdt", "prix"}}, t.prix));
  b::fermer(h, "tfoot");
  b::fermer(h, "table");
  return h;
}

Value* trouverComposant(Value& sd, std::string_view cat, std::string_view id) {
  // An unknown list name is refused before any lookup in `sd`.
  if (!estListeSousDetail(cat)) return nullptr;
  Value* liste = sd.find(cat);
  if (!liste || !liste->isArray()) return nullptr;
  for (Value& c : liste->items())
    if (c.isObject() && !c["id"].isNull() && champTexte(c["id"]) == id) return &c;
  return nullptr;
}

bool saisirComposant(Value& sd, std::string_view cat, std::string_view id, std::string_view champ,
                     std::string texte) {
  // The field is checked before the lookup. The text is stored as typed, as a string, even for
  // quantite and pu; the totals read it back through num.
  if (!estChampComposant(champ)) return false;
  Value* c = trouverComposant(sd, cat, id);
  if (!c) return false;
  c->set(champ, std::move(texte));
  return true;
}

bool saisirParametre(Value& sd, std::string_view champ, std::string texte) {
  // Needs no list, only an object record to hold the key.
  if (!estParametre(champ) || !sd.isObject()) return false;
  sd.set(champ, std::move(texte));
  return true;
}

bool supprimerComposant(Value& sd, std::string_view cat, std::string_view id) {
  Value* c = trouverComposant(sd, cat, id);
  if (!c) return false;
  // `c` was found inside this list, so find(cat) is non-null and c - items.data() is its index.
  // The later components shift up and keep their order.
  auto& items = sd.find(cat)->items();
  items.erase(items.begin() + (c - items.data()));
  return true;
}

bool ajouterComposant(Value& sd, std::string_view cat) {
  if (!estListeSousDetail(cat) || !sd.isObject()) return false;
  Value* liste = sd.find(cat);
  // A missing list is created empty before the append.
  if (!liste) liste = &sd.set(cat, Value::array());
  // The new component is whatever emptyComponent returns; the next buildSousDetailTable still runs
  // assurerIdentifiants over it.
  liste->items().push_back(emptyComponent());
  return true;
}

}  // namespace qv
