// The price windows' logic and markup: the breakdown table, the line
// window's model loading and apply, the creation of an article from a
// breakdown, the price picker, the price-base manager with its revision and
// file, the catalogue manager with its model file.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "company/pays.h"
#include "ui/reglages.h"
#include "model/constantes.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "prices/defauts.h"
#include "prices/fenetre_sous_detail.h"
#include "prices/fichiers_prix.h"
#include "prices/gestion_base.h"
#include "prices/gestion_catalogue.h"
#include "prices/magasin.h"
#include "prices/selecteur_prix.h"
#include "prices/tableau_sous_detail.h"
#include "model/texte.h"
#include "essai_prix.h"

using qv::json::Value;

namespace {

// Parses a JSON literal and unwraps the result with value(), so a malformed literal makes the test
// throw instead of carrying on with a default value.
Value J(const char* texte) { return qv::json::parse(texte).value(); }

// Answers confirmations and text boxes from scripts, records what was asked.
class Script : public qv::Dialogues {
 public:
  // Queued answers to confirmer, consumed front first; once the queue is empty, every later
  // confirmation is answered no, which the tests use as Cancel.
  std::deque<bool> oui;
  // Queued answers to demander, consumed front first; a nullopt entry, or an empty queue, stands
  // for a dismissed text box.
  std::deque<std::optional<std::string>> reponses;
  // Every alert, every question (from confirmer and from demander), and every proposed default
  // text, in the order they arrived, so tests can check both wording and order.
  std::vector<std::string> alertes, questions, propositions;
  void alerter(const std::string& m) override { alertes.push_back(m); }
  bool confirmer(const std::string& q) override {
    questions.push_back(q);
    if (oui.empty()) return false;
    bool r = oui.front();
    oui.pop_front();
    return r;
  }
  // Records both the prompt and the proposed default before answering, so propositions stays
  // aligned with the text-box questions.
  std::optional<std::string> demander(const std::string& q, const std::string& p) override {
    questions.push_back(q);
    propositions.push_back(p);
    if (reponses.empty()) return std::nullopt;
    auto r = reponses.front();
    reponses.pop_front();
    return r;
  }
};

// Counts non-overlapping matches because each search restarts after the end of the previous match,
// so "aaaa" holds "aa" twice, not three times. An empty motif would never advance.
std::size_t compter(const std::string& h, const std::string& motif) {
  std::size_t n = 0;
  for (auto p = h.find(motif); p != std::string::npos; p = h.find(motif, p + motif.size())) ++n;
  return n;
}

// The cells of each body row (<td>…</td> counted, empty ones apart).
std::vector<std::pair<int, int>> lignesCorps(const std::string& h) {
  // Each pair holds the count of cells opened with "<td" (with or without attributes) and the
  // count of cells written exactly as "<td></td>".
  std::vector<std::pair<int, int>> r;
  // Expects the HTML to contain a tbody; without one, find returns npos and substr throws
  // std::out_of_range.
  const auto debut = h.find("<tbody>"), fin = h.find("</tbody>");
  std::string corps = h.substr(debut, fin - debut);
  // Advances past the 4 characters of "<tr>" so the same row is not found again; each row is cut
  // at its own closing tag.
  for (auto p = corps.find("<tr>"); p != std::string::npos; p = corps.find("<tr>", p + 4)) {
    const std::string ligne = corps.substr(p, corps.find("</tr>", p) - p);
    r.emplace_back(static_cast<int>(compter(ligne, "<td")), static_cast<int>(compter(ligne, "<td></td>")));
  }
  return r;
}

// Fixture for these tests; it adds a lookup of a catalogue article by its exact title.
class Prix : public EssaiPrix<Script> {
 protected:
  // Linear scan over the catalogue; it returns the first matching index, or SIZE_MAX when no title
  // matches, which the tests check before using the index.
  std::size_t position(std::string_view titre) {
    for (std::size_t i = 0; i < s.catalog.size(); ++i)
      if (s.catalog[i]["titre"].str() == titre) return i;
    return SIZE_MAX;
  }
};

// ---- Breakdown table ----------------------------------------------------------

TEST_F(Prix, TableauLignesVidesEtIdentifiants) {
  // Supplies 2, equipment 0 and labour 5. The table draws one row per index of the longest list,
  // so 5 rows, and fills the missing columns of a row with empty cells.
  Value sd = J(R"j({"fourniture":[{"designation":"a"},{"designation":"b"}],"materiel":[],
    "mainOeuvre":[{},{},{},{},{}],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1.35})j");
  const std::string h = qv::buildSousDetailTable(sd);
  const auto lignes = lignesCorps(h);
  ASSERT_EQ(lignes.size(), 5u);
  // 18 cells per row. Row 0 has supplies and labour but no equipment, so only the 6 equipment
  // cells are empty.
  EXPECT_EQ(lignes[0], std::make_pair(18, 6));   // no equipment
  // Rows 2 to 4 hold only labour, so 12 of the 18 cells are empty. Row 1 is not checked.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(lignes[i], std::make_pair(18, 12));
  EXPECT_NE(h.find("TOTAL HT DE RÉFÉRENCE"), std::string::npos);
  // Every component was given its own identifier before drawing.
  std::set<std::string> ids;
  // 2 supply and 5 labour components give 7 distinct, non-empty identifiers, written into sd
  // itself by buildSousDetailTable.
  for (const char* l : {"fourniture", "mainOeuvre"})
    for (const Value& c : sd[l].items()) ids.insert(c["id"].str());
  EXPECT_EQ(ids.size(), 7u);
  EXPECT_EQ(ids.count(""), 0u);

  // An empty breakdown still draws one row with all 18 cells empty. The title goes into an
  // 18-column header with its markup escaped.
  Value vide = qv::emptySousDetail();
  const auto une = lignesCorps(qv::buildSousDetailTable(vide, "", "Mon titre <b>"));
  ASSERT_EQ(une.size(), 1u);
  EXPECT_EQ(une[0], std::make_pair(18, 18));
  EXPECT_NE(qv::buildSousDetailTable(vide, "", "Mon titre <b>").find("colspan=\"18\">Mon titre &lt;b&gt;</th>"),
            std::string::npos);
}

TEST_F(Prix, SansIdentifiantLaCroixNeRetireQuUneLigne) {
  // Components loaded without identifier, or with a repeated one.
  Value sd = J(R"j({"fourniture":[{"designation":"a"},{"designation":"b"},{"id":"x","designation":"c"},
    {"id":"x","designation":"d"}]})j");
  // Drawing assigns missing identifiers and, as the deletions below show, separates the two
  // components that shared "x", so each delete button removes exactly one row.
  qv::buildSousDetailTable(sd);
  const std::string id1 = sd["fourniture"][1]["id"].str();
  // Removing the identifier given to "b" leaves a, c, d. The second removal targets position 2
  // ("d") and leaves a, c, which shows the two former "x" rows now carry different identifiers.
  ASSERT_TRUE(qv::supprimerComposant(sd, "fourniture", id1));
  ASSERT_EQ(sd["fourniture"].size(), 3u);
  EXPECT_EQ(sd["fourniture"][0]["designation"].str(), "a");
  ASSERT_TRUE(qv::supprimerComposant(sd, "fourniture", sd["fourniture"][2]["id"].str()));
  EXPECT_EQ(sd["fourniture"].size(), 2u);
  EXPECT_EQ(sd["fourniture"][1]["designation"].str(), "c");
  // No component in "materiel" has the identifier "x", so nothing is removed and false comes back.
  EXPECT_FALSE(qv::supprimerComposant(sd, "materiel", "x"));
}

TEST_F(Prix, SaisieEtTotauxEnPlace) {
  Value sd = qv::emptySousDetail();
  ASSERT_TRUE(qv::ajouterComposant(sd, "fourniture"));
  const std::string id = sd["fourniture"][0]["id"].str();
  // The decimal comma is accepted. The field keeps the typed text, and totals parse it when
  // computed.
  EXPECT_TRUE(qv::saisirComposant(sd, "fourniture", id, "quantite", "2,5"));
  EXPECT_TRUE(qv::saisirComposant(sd, "fourniture", id, "pu", "10"));
  EXPECT_FALSE(qv::saisirComposant(sd, "fourniture", id, "code", "F001"));  // not a field of the table
  EXPECT_EQ(sd["fourniture"][0]["quantite"].str(), "2,5");                  // kept as typed
  // 2,5 times 10 gives 25, written with a comma and two decimals.
  EXPECT_EQ(qv::totalComposantTexte(sd["fourniture"][0]), "25,00");
  // A loss of 0,1 is applied to the supply subtotal: 25 × 1,1 = 27,50.
  EXPECT_TRUE(qv::saisirParametre(sd, "perte", "0,1"));
  EXPECT_FALSE(qv::saisirParametre(sd, "titre", "x"));
  const auto t = qv::totauxTableau(sd);
  EXPECT_EQ(t.fournBrut, "25,00");
  EXPECT_EQ(t.fournNet, "27,50");
  // The empty breakdown's coefficient of 1,35 applied to 27,50 gives 37,125, shown rounded as
  // 37,13 €.
  EXPECT_EQ(t.prix, "37,13 €");
}

TEST_F(Prix, CodeEnLienSeulementHttp) {
  // Only a link starting with http or https turns the code into an anchor, with & escaped in the
  // href. Any other scheme leaves the code as a plain span. The designation's markup is escaped.
  Value sd = J(R"j({"fourniture":[{"id":"a","code":"F001","lien":"https://ex.fr/p?a=1&b=2","designation":"<script>x</script>"},
    {"id":"b","code":"F002","lien":"javascript:alert(1)"}]})j");
  const std::string h = qv::buildSousDetailTable(sd);
  EXPECT_NE(h.find("href=\"https://ex.fr/p?a=1&amp;b=2\" target=\"_blank\" rel=\"noopener noreferrer\" title=\"Fiche produit "
                   "du fournisseur\">F001</a>"),
            std::string::npos);
  EXPECT_EQ(h.find("javascript"), std::string::npos);
  EXPECT_NE(h.find("<span class=\"sd-code\">F002</span>"), std::string::npos);
  EXPECT_EQ(h.find("<script>"), std::string::npos);
}

// ---- Line window -----------------------------------------------------------------

TEST_F(Prix, ChargerAppliquerDetacher) {
  // A line whose breakdown is null; opening the window must first create an empty breakdown in the
  // line.
  Value ligne = J(R"j({"id":"l1","designation":"","unite":"m³","quantite":"","pu":"","sousDetail":null})j");
  // The model option values are catalogue indexes, so the test looks up the index of a known
  // article and compares against the option the window draws.
  const std::size_t fouille = position("FOUILLE EN PLEINE MASSE");
  ASSERT_NE(fouille, SIZE_MAX);
  // Opening gives the line an empty breakdown.
  const std::string h = qv::fenetreSousDetailHTML(s, ligne, "");
  EXPECT_TRUE(ligne["sousDetail"].isObject());
  EXPECT_NE(h.find("Sous-détail de prix — Article sans désignation"), std::string::npos);
  EXPECT_NE(h.find("— choisir parmi les 572 sous-détails du modèle —"), std::string::npos);
  EXPECT_NE(h.find("<option value=\"" + std::to_string(fouille) + "\">FOUILLE EN PLEINE MASSE (m³)</option>"),
            std::string::npos);

  // An empty selection is refused with an alert before anything changes.
  EXPECT_FALSE(qv::chargerModeleDansLigne(s, ligne, "", d));
  EXPECT_EQ(d.alertes.back(), "Choisissez d'abord un modèle dans la liste.");
  // Into an empty breakdown: no question.
  ASSERT_TRUE(qv::chargerModeleDansLigne(s, ligne, std::to_string(fouille), d));
  EXPECT_TRUE(d.questions.empty());
  EXPECT_EQ(ligne["pu"].str(), "");  // loading leaves the price alone
  EXPECT_EQ(qv::totauxTableau(ligne["sousDetail"]).prix, "28,62 €");
  // Into a breakdown with components: asked, and Cancel keeps it.
  EXPECT_FALSE(qv::chargerModeleDansLigne(s, ligne, "0", d));
  EXPECT_EQ(d.questions.back(), "Remplacer le sous-détail actuel par le modèle « " + s.catalog[0]["titre"].str() +
                                    " » ? Le contenu actuel sera perdu.");
  EXPECT_EQ(qv::totauxTableau(ligne["sousDetail"]).prix, "28,62 €");

  // Applying copies the breakdown's price into pu as a plain number text with a dot and two
  // decimals, 28.62.
  ASSERT_TRUE(qv::appliquerSousDetail(ligne));
  EXPECT_EQ(ligne["pu"].str(), "28.62");
  // Detaching asks for confirmation first; one yes is queued. It clears the breakdown but leaves
  // the price already applied.
  d.oui = {true};
  ASSERT_TRUE(qv::detacherSousDetail(ligne, d));
  EXPECT_TRUE(ligne["sousDetail"].isNull());
  EXPECT_EQ(ligne["pu"].str(), "28.62");
}

TEST_F(Prix, AppliquerSelonLesDecimalesDeLaMonnaie) {
  // One supply at quantity 1 and unit price 1234.5 with coefficient 1 gives 1234.5, which is then
  // written with the currency's decimals.
  Value ligne = J(R"j({"sousDetail":{"fourniture":[{"quantite":1,"pu":1234.5}],"coef":1}})j");
  qv::appliquerSousDetail(ligne);
  EXPECT_EQ(ligne["pu"].str(), "1234.50");
  // After switching to a currency with 3 decimals, the same breakdown is written with three
  // decimals.
  qv::definirMonnaieActive("DT", 3);
  qv::appliquerSousDetail(ligne);
  EXPECT_EQ(ligne["pu"].str(), "1234.500");
}

TEST_F(Prix, TitreDeLaFenetreAvecNumero) {
  // The line number given as the second argument goes between the fixed heading and the
  // designation.
  EXPECT_EQ(qv::titreFenetreSousDetail(J(R"j({"designation":"Dalle"})j"), "2.3"), "Sous-détail de prix — N° 2.3 — Dalle");
}

TEST_F(Prix, CreerUnArticleDepuisUnSousDetail) {
  // Size before the attempts, so the test can show that refused attempts add nothing and the
  // accepted one appends at this index.
  const std::size_t avant = s.catalog.size();
  Value sd = J(R"j({"fourniture":[{"id":"id5","designation":"x","quantite":"2","pu":"3"}],"materiel":[],
    "mainOeuvre":[],"perte":"0,05","rendementMateriel":1,"rendementMo":1,"coef":"1,4"})j");
  const std::string existant = s.catalog[0]["titre"].str();
  // Same title with surrounding spaces: refused.
  d.reponses = {"  " + existant + " "};
  EXPECT_FALSE(qv::enregistrerSousDetailDansCatalogue(s, r, sd, "", "", "", d));
  EXPECT_EQ(d.alertes.back(), "Un article porte déjà ce nom dans le catalogue.\nChoisissez une désignation différente.");
  EXPECT_EQ(d.propositions.back(), "Nouvel article");
  // Lot answers.
  for (const char* refuse : {"0", "18", "x", " "}) {
    d.reponses = {"Dalle spéciale", refuse};
    EXPECT_FALSE(qv::enregistrerSousDetailDansCatalogue(s, r, sd, "Dalle", "m2", "", d)) << refuse;
    EXPECT_EQ(d.alertes.back(), "Numéro de lot invalide : l'article doit être rattaché à l'un des 17 lots.");
  }
  // The given lot "Dalle" is not one of the official lots, so 5 is proposed. The question lists
  // the lots one per line.
  EXPECT_EQ(d.propositions.back(), "5");  // not an official lot: lot 5 proposed
  EXPECT_NE(d.questions.back().find("\n3 — TERRASSEMENT\n"), std::string::npos);
  EXPECT_EQ(s.catalog.size(), avant);
  // Differs only by case: accepted; "3b" takes lot 3; an empty unit takes the proposed one.
  std::string minuscule = existant;
  for (char& c : minuscule) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Answers are title, lot, unit. "3b" is read from its leading number as lot 3. The empty unit
  // falls back to the proposed "m2", which is stored as "m²".
  d.reponses = {minuscule, "3b", ""};
  auto titre = qv::enregistrerSousDetailDansCatalogue(s, r, sd, "", "m2", "", d);
  ASSERT_TRUE(titre);
  EXPECT_EQ(*titre, minuscule);
  const Value& a = s.catalog[avant];
  EXPECT_EQ(a["lot"].str(), "3. TERRASSEMENT");
  EXPECT_EQ(a["unite"].str(), "m²");
  EXPECT_EQ(a["fiabilite"].str(), "estime");
  EXPECT_EQ(a["perte"].str(), "0,05");  // typed text stays text
  // The copied components get fresh identifiers instead of keeping the breakdown's own.
  EXPECT_NE(a["fourniture"][0]["id"].str(), "id5");
  EXPECT_EQ(a["fourniture"][0]["designation"].str(), "x");
  // Written at once.
  auto stocke = qv::json::parse(*r.getItem("quilvor_catalogue_v1"));
  EXPECT_EQ((*stocke)["catalog"].size(), avant + 1);
}

// ---- Price picker -------------------------------------------------------------------

TEST_F(Prix, SelecteurRechercheEtLimite) {
  // The search text is trimmed before matching. Results are positions into the list, and the first
  // nine matches are F001 to F009 in list order.
  const auto f00 = qv::referencesCorrespondantes(s.basePrix["fournitures"], "  F00 ");
  ASSERT_GE(f00.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(s.basePrix["fournitures"][f00[i]]["code"].str(), "F00" + std::to_string(i + 1));
  Value base = Value::object();
  Value liste = Value::array();
  // 301 identical references exceed the picker's limit of 300 drawn rows. The count line reports
  // all 301, and the lowercase search "pelle" still matches "Pelle".
  for (int i = 0; i < 301; ++i)
    liste.push(J(R"j({"code":"M1","designation":"Pelle","unite":"J","pu":12.5,"lien":"javascript:x"})j"));
  base.set("materiel", liste);
  const std::string h = qv::selecteurPrixHTML(base, "materiel", "pelle");
  EXPECT_EQ(compter(h, "class=\"pp-ligne\""), 300u);
  EXPECT_NE(h.find("301 référence(s) (300 premières affichées — affinez la recherche)."), std::string::npos);
  EXPECT_NE(h.find("Choisir un prix — base MATÉRIEL"), std::string::npos);
  // A price of 12.5 is shown with a comma, two decimals, the currency sign and the unit. The
  // non-http link is not drawn.
  EXPECT_NE(h.find("12,50 € /J"), std::string::npos);
  EXPECT_EQ(h.find("javascript"), std::string::npos);
  EXPECT_NE(qv::selecteurPrixHTML(base, "materiel", "zzz").find("Aucun prix ne correspond à cette recherche."),
            std::string::npos);
}

TEST_F(Prix, PrendreUnPrix) {
  // Component "a" has a zero quantity and "b" a typed quantity. Taking a price leaves a nonzero
  // quantity as typed.
  Value sd = J(R"j({"fourniture":[{"id":"a","quantite":"0"},{"id":"b","quantite":"2,5"}]})j");
  const Value ref = J(R"j({"code":"F010","designation":"Sable","categorie":"GRANULATS","unite":"m³","pu":40})j");
  ASSERT_TRUE(qv::prendrePrix(sd, "fourniture", "a", ref));
  ASSERT_TRUE(qv::prendrePrix(sd, "fourniture", "b", ref));
  // An identifier that no component has makes prendrePrix return false.
  EXPECT_FALSE(qv::prendrePrix(sd, "fourniture", "zz", ref));
  const Value& a = sd["fourniture"][0];
  // A zero quantity becomes the number 1, so the line gets a nonzero total at once.
  EXPECT_EQ(a["quantite"], Value(1));
  EXPECT_EQ(sd["fourniture"][1]["quantite"].str(), "2,5");
  EXPECT_EQ(a["designation"].str(), "Sable");
  EXPECT_EQ(a["pu"], Value(40));
  // The reference has no link, so the component's link becomes empty. The reference's category is
  // not copied into the component.
  EXPECT_EQ(a["lien"].str(), "");
  EXPECT_FALSE(a.has("categorie"));
}

// ---- Price-base manager ---------------------------------------------------------------

TEST_F(Prix, NouveauxCodesEtSuppressionParPosition) {
  // The fixture base starts with 230 supplies, so the first free code is F231.
  Value& f = *s.basePrix.find("fournitures");
  EXPECT_EQ(qv::codeLibre(f, "fournitures"), "F231");
  // Answers are the designation, unit, price and category, then a dismissed supplier prompt that
  // stores an empty supplier. "m2" becomes "m²" and "12,5" the number 12.5.
  d.reponses = {"Sable 0/4", "m2", "12,5", "GRANULATS", std::nullopt};
  ASSERT_TRUE(qv::nouvelleReference(s.basePrix, "fournitures", d));
  EXPECT_EQ(qv::json::stringify(f[230]),
            R"j({"code":"F231","designation":"Sable 0/4","categorie":"GRANULATS","fournisseur":"","unite":"m²","pu":12.5})j");
  EXPECT_EQ(d.questions[2], "Prix unitaire HT (€) :");
  d.oui = {true};
  // Deleting position 1, after a confirmation, frees its number. codeLibre then returns the lowest
  // unused number, F002, not the next after the highest.
  ASSERT_TRUE(qv::supprimerReference(s.basePrix, "fournitures", 1, d));
  EXPECT_EQ(qv::codeLibre(f, "fournitures"), "F002");
  // Labour asks for the designation, unit and price only. A dismissed unit prompt, whose
  // proposition was "H", stores "U", and the new code follows the 22 existing rows.
  d.reponses = {"Compagnon", std::nullopt, std::nullopt};
  ASSERT_TRUE(qv::nouvelleReference(s.basePrix, "mainOeuvre", d));
  EXPECT_EQ(d.propositions[d.propositions.size() - 2], "H");
  EXPECT_EQ(s.basePrix["mainOeuvre"][22]["code"].str(), "P023");
  EXPECT_EQ(s.basePrix["mainOeuvre"][22]["unite"].str(), "U");
  // Two rows with the same code: only the one at that position goes.
  Value base = J(R"j({"fournitures":[{"code":"F001","designation":"a"},{"code":"F001","designation":"b"}]})j");
  d.oui = {true};
  ASSERT_TRUE(qv::supprimerReference(base, "fournitures", 1, d));
  ASSERT_EQ(base["fournitures"].size(), 1u);
  EXPECT_EQ(base["fournitures"][0]["designation"].str(), "a");
  // Typed prices are converted to numbers. Position 3 does not exist in a one-row list, so the
  // edit is refused.
  EXPECT_TRUE(qv::saisirReference(base, "fournitures", 0, "pu", "12,5"));
  EXPECT_EQ(base["fournitures"][0]["pu"], Value(12.5));
  EXPECT_FALSE(qv::saisirReference(base, "fournitures", 3, "pu", "1"));
}

TEST_F(Prix, GestionnaireQuatreCentsLignes) {
  Value liste = Value::array();
  // 450 labour rows exceed the manager's limit of 400 drawn rows. The count line and the tab label
  // still give 450.
  for (int i = 0; i < 450; ++i) liste.push(J(R"j({"code":"P","designation":"x","unite":"H","pu":1})j"));
  s.basePrix.set("mainOeuvre", liste);
  s.fenetres.basePrixManagerOnglet = "mainOeuvre";
  const std::string h = qv::gestionBaseHTML(s);
  EXPECT_EQ(compter(h, "data-gb=\"suppr\""), 400u);
  EXPECT_NE(h.find("450 référence(s) (400 premières affichées)."), std::string::npos);
  EXPECT_NE(h.find(qv::esc("Main d'œuvre (450)") + "</button>"), std::string::npos);
  // The labour tab has no category column.
  EXPECT_EQ(h.find("<th>Catégorie</th>"), std::string::npos);
}

TEST_F(Prix, LienDeFiche) {
  // Each case below starts from the link the previous case left, and alerts are cleared first so
  // only the current case's message is compared.
  Value base = J(R"j({"fournitures":[{"code":"F1","lien":"https://a.fr/"}]})j");
  struct Cas {
    std::optional<std::string> reponse;
    qv::IssueLien issue;
    std::string lien;
    std::string message;
  } cas[] = {
      {std::nullopt, qv::IssueLien::Inchange, "https://a.fr/", ""},
      {"ftp://x", qv::IssueLien::Refuse, "https://a.fr/", "Le lien doit commencer par http:// ou https://"},
      {" HTTPS://b.fr/p ", qv::IssueLien::Modifie, "https://b.fr/p", ""},
      {"http://", qv::IssueLien::NonRetenu, "",
       "Ce lien n'a pas été retenu : seules les adresses http:// et https:// sont acceptées."},
      {"", qv::IssueLien::Modifie, "", ""},
  };
  for (const Cas& c : cas) {
    d.alertes.clear();
    d.reponses = {c.reponse};
    EXPECT_EQ(qv::modifierLienReference(base, "fournitures", 0, d), c.issue);
    EXPECT_EQ(base["fournitures"][0]["lien"].str(), c.lien);
    EXPECT_EQ(d.alertes.empty() ? "" : d.alertes.back(), c.message);
  }
}

TEST_F(Prix, RevisionDesPrix) {
  // Of these seven rows, F2's link is not http and F7 has none, so only five prices take part in
  // the revision.
  s.basePrix = J(R"j({"fournitures":[
    {"code":"F1","designation":"A","fournisseur":"FO001 - X","unite":"SAC","pu":10,"lien":"https://a.fr/1"},
    {"code":"F2","designation":"B","unite":"U","pu":10,"lien":"javascript:alert(1)"},
    {"code":"F3","designation":"C","unite":"U","pu":10,"lien":"https://a.fr/3"},
    {"code":"F4","designation":"D","unite":"U","pu":10,"lien":"https://a.fr/4"},
    {"code":"F5","designation":"E","unite":"U","pu":10,"lien":"https://a.fr/5"},
    {"code":"F6","designation":"F","unite":"U","pu":10,"lien":"https://a.fr/6"},
    {"code":"F7","designation":"G","unite":"U","pu":10,"lien":""}],"materiel":[],"mainOeuvre":[]})j");
  std::vector<std::string> ouverts;
  // Collects each link the revision opens, one per checked row and in list order, so the test can
  // compare them afterwards.
  auto ouvrir = [&](const std::string& l) { ouverts.push_back(l); };
  // One yes answers the opening confirmation. Then each of the five rows gets one price answer, in
  // order.
  d.oui = {true};
  // Equal, within 0.001, zero, unreadable, a real change; then Cancel.
  d.reponses = {"10", "10,0005", "0", "abc", "12,5"};
  auto msg = qv::revisionPrix(s, d, ouvrir, "2026-12-12");
  ASSERT_TRUE(msg);
  EXPECT_EQ(*msg, "1 prix mis à jour sur 5 vérifié(s) — pensez à « Enregistrer cette base sous... »");
  EXPECT_EQ(ouverts, (std::vector<std::string>{"https://a.fr/1", "https://a.fr/3", "https://a.fr/4", "https://a.fr/5",
                                               "https://a.fr/6"}));
  EXPECT_NE(d.questions[0].find("Révision de 5 prix."), std::string::npos);
  // Each price prompt shows its position, the designation, the supplier when there is one, and the
  // row's unit.
  EXPECT_EQ(d.questions[1], "[1/5] A\nFO001 - X\n\nPrix relevé sur la fiche (€ HT / SAC) :");
  const Value& f = s.basePrix["fournitures"];
  // Only the changed row is stamped with the date passed in; rows left alone get no dateReleve.
  for (int i : {0, 2, 3, 4}) EXPECT_FALSE(f[i].has("dateReleve")) << i;
  EXPECT_EQ(f[5]["pu"], Value(12.5));
  EXPECT_EQ(f[5]["dateReleve"].str(), "2026-12-12");
  // Nothing in the selection.
  s.fenetres.basePrixManagerSearch = "G";
  EXPECT_FALSE(qv::revisionPrix(s, d, ouvrir, "2026-12-12"));
  EXPECT_EQ(d.alertes.back().rfind("Aucune référence avec une fiche produit dans cette sélection.\n\nAstuce", 0), 0u);
}

// ---- Files ------------------------------------------------------------------------------

TEST_F(Prix, NomsEtTexteDesFichiers) {
  // A run of characters that are neither letters nor digits becomes one "_", so " / " and "." each
  // give a single underscore, after a fixed prefix and before ".json".
  EXPECT_EQ(qv::nomFichierBase("Île-de-France 2026"), "BASE_PRIX__le-de-France_2026.json");
  EXPECT_EQ(qv::nomFichierModele("Chantier Montreuil"), "MODELE_PRIX_Chantier_Montreuil.json");
  EXPECT_EQ(qv::nomFichierModele("a / b.c"), "MODELE_PRIX_a_b_c.json");
  // JSON.stringify({name, basePrix}, null, 2).
  EXPECT_EQ(qv::texteFichierBase("IDF", J(R"j({"fournitures":[{"code":"F1","pu":0.1}],"materiel":[],"mainOeuvre":[]})j")),
            "{\n  \"name\": \"IDF\",\n  \"basePrix\": {\n    \"fournitures\": [\n      {\n        \"code\": \"F1\",\n"
            "        \"pu\": 0.1\n      }\n    ],\n    \"materiel\": [],\n    \"mainOeuvre\": []\n  }\n}");
}

TEST_F(Prix, LireUneBase) {
  // Reading normalises on the way in: "M2" becomes "m²", the "12,5" price becomes a number, a
  // non-http link is emptied, and an https link is kept.
  auto lu = qv::lireFichierBase(R"j({"fournitures":[{"code":"F1","unite":"M2","pu":"12,5","lien":"javascript:alert(1)"}],
    "materiel":[],"mainOeuvre":[{"code":"P1","unite":"h","pu":30,"lien":"https://x.fr/a"}]})j");
  ASSERT_TRUE(lu.base) << lu.message;
  const Value& f = (*lu.base)["fournitures"][0];
  EXPECT_EQ(f["unite"].str(), "m²");
  EXPECT_EQ(f["pu"], Value(12.5));
  EXPECT_EQ(f["lien"].str(), "");
  EXPECT_EQ((*lu.base)["mainOeuvre"][0]["lien"].str(), "https://x.fr/a");
  // The wrapper of an exported file reads back to the same base.
  EXPECT_EQ(*qv::lireFichierBase(qv::texteFichierBase("x", *lu.base)).base, *lu.base);

  // Deep nesting, 100000 open brackets, must be refused with the usual message.
  std::string profond(100000, '[');
  // One byte over the size limit is enough to be refused.
  const std::string gros(qv::TAILLE_MAX_FICHIER_PRIX + 1, ' ');
  // Refused: a missing "mainOeuvre" list, text that is not JSON, null, a "basePrix" key that is
  // not an object, deep nesting, a non-object element (counted from 1), and an oversized file.
  const std::pair<std::string, std::string> refus[] = {
      {R"j({"fournitures":[],"materiel":[]})j", std::string(qv::MSG_BASE_ILLISIBLE)},
      {"pas du json", std::string(qv::MSG_BASE_ILLISIBLE)},
      {"null", std::string(qv::MSG_BASE_ILLISIBLE)},
      {R"j({"basePrix":12,"fournitures":[],"materiel":[],"mainOeuvre":[]})j", std::string(qv::MSG_BASE_ILLISIBLE)},
      {profond, std::string(qv::MSG_BASE_ILLISIBLE)},
      {R"j({"fournitures":[],"materiel":[{},null],"mainOeuvre":[]})j",
       std::string(qv::MSG_BASE_ILLISIBLE) + "\n\nL'élément n° 2 de la liste « materiel » n'est pas un enregistrement."},
      {gros, std::string(qv::MSG_BASE_ILLISIBLE) + "\n\nLe fichier dépasse 16 Mo."},
  };
  for (const auto& [texte, message] : refus) {
    auto r2 = qv::lireFichierBase(texte);
    EXPECT_FALSE(r2.base) << texte.substr(0, 60);
    EXPECT_EQ(r2.message, message) << texte.substr(0, 60);
  }
}

TEST_F(Prix, LireUnModele) {
  // The article has an unknown lot, an uppercase unit, an unknown reliability, an extra "source"
  // key, and one non-http link. Each gets corrected or dropped on reading.
  auto lu = qv::lireFichierModele(R"j({"catalog":[{"titre":"Mur <img src=x>","unite":"M2","lot":"99. PISCINES",
    "fiabilite":"douteuse","source":"ailleurs","fourniture":[{"id":"id900","designation":"x","lien":"javascript:alert(1)"},
    {"designation":"y","lien":"https://ok.fr/"}]}]})j", "zone-nord.json");
  ASSERT_TRUE(lu.catalog) << lu.message;
  const Value& a = (*lu.catalog)[0];
  EXPECT_EQ(a["lot"].str(), "5. SUPERSTRUCTURE");
  EXPECT_EQ(a["unite"].str(), "m²");
  EXPECT_EQ(a["fiabilite"].str(), "estime");
  EXPECT_FALSE(a.has("source"));
  EXPECT_EQ(a["fourniture"][0]["lien"].str(), "");
  EXPECT_EQ(a["fourniture"][1]["lien"].str(), "https://ok.fr/");
  // Two corrections are reported for this file.
  EXPECT_EQ(lu.corrections, 2);
  // With no "name" field, the model is named after the file name without ".json"; a "name" field,
  // when present, wins.
  EXPECT_EQ(lu.nom, "zone-nord");
  EXPECT_EQ(qv::lireFichierModele(R"j({"name":"Zone","catalog":[]})j", "a.json").nom, "Zone");

  // The identifier counter restarts here, so the next identifier below depends only on activating
  // this model.
  qv::reinitialiserCompteurIds();
  EXPECT_EQ(qv::activerModele(s, std::move(lu)), "Modèle « zone-nord » chargé et activé");
  EXPECT_EQ(s.catalogName, "zone-nord");
  // Activation moves the identifier counter past the highest identifier in the model (id900), so
  // new components cannot collide with loaded ones.
  EXPECT_EQ(qv::nextId(), "id901");
  // Activation also selects the first article in the catalogue manager.
  EXPECT_EQ(s.fenetres.catalogManagerSelected, Value(0));

  // Refused: a "catalog" that is not an array, a bare array, a non-object article (counted from
  // 1), and a non-object component in an article's list.
  const std::pair<const char*, std::string> refus[] = {
      {R"j({"catalog":{}})j", std::string(qv::MSG_MODELE_ILLISIBLE)},
      {R"j([])j", std::string(qv::MSG_MODELE_ILLISIBLE)},
      {R"j({"catalog":[{"titre":"a"},3]})j",
       std::string(qv::MSG_MODELE_ILLISIBLE) + "\n\nL'élément n° 2 de la liste « catalog » n'est pas un enregistrement."},
      {R"j({"catalog":[{"titre":"a","materiel":[null]}]})j",
       std::string(qv::MSG_MODELE_ILLISIBLE) +
           "\n\nL'article n° 1 a dans sa liste « materiel » un élément qui n'est pas un enregistrement."},
  };
  for (const auto& [texte, message] : refus) {
    auto r2 = qv::lireFichierModele(texte, "m.json");
    EXPECT_FALSE(r2.catalog) << texte;
    EXPECT_EQ(r2.message, message);
  }
}

// ---- Catalogue manager --------------------------------------------------------------

TEST_F(Prix, ComptesParLotSelonLaRecherche) {
  // Per-lot counts follow the search but not the chosen lot, so each lot option shows how many
  // titles, lower-cased, contain "beton".
  s.fenetres.catalogManagerSearch = "beton";
  s.fenetres.catalogManagerLot = "3. TERRASSEMENT";
  // Opening the manager comes before drawing its HTML.
  qv::ouvrirGestionCatalogue(s);
  const std::string h = qv::gestionCatalogueHTML(s);
  std::size_t total = 0;
  for (const std::string& lot : qv::LOTS_OFFICIELS()) {
    std::size_t n = 0;
    for (const Value& a : s.catalog.items())
      if (a["lot"].str() == lot && qv::texte::minuscules(a["titre"].str()).find("beton") != std::string::npos) ++n;
    total += n;
    EXPECT_NE(h.find(qv::esc(lot) + " (" + std::to_string(n) + ")</option>"), std::string::npos) << lot;
  }
  EXPECT_NE(h.find("Tous les lots (" + std::to_string(total) + ")"), std::string::npos);
  // The article count line shows the full catalogue of 572 and names the chosen lot.
  EXPECT_NE(h.find(" / 572 article(s) — « 3. TERRASSEMENT »"), std::string::npos);
  EXPECT_NE(h.find("⚙️ Gestion du catalogue de prix — Modèle actif : Modèle par défaut"), std::string::npos);
}

TEST_F(Prix, RenommerUnArticle) {
  // Renaming applies to the article selected here, position 1.
  qv::selectionnerArticle(s, 1);
  const std::string autre = s.catalog[300]["titre"].str();
  // A title held by another article is refused with an alert.
  EXPECT_EQ(qv::renommerArticle(s, autre, d), qv::IssueTitre::Refuse);
  EXPECT_EQ(d.alertes.back(), "Un autre article porte déjà ce nom.");
  // A title of only whitespace leaves the article unchanged.
  EXPECT_EQ(qv::renommerArticle(s, " \n ", d), qv::IssueTitre::Inchange);
  // Whitespace inside is collapsed to single spaces and the ends trimmed before storing.
  EXPECT_EQ(qv::renommerArticle(s, "  Mur   en\tblocs  ", d), qv::IssueTitre::Renomme);
  EXPECT_EQ(s.catalog[1]["titre"].str(), "Mur en blocs");
}

TEST_F(Prix, SelectionParPositionAvecTitresRepetes) {
  // Two articles share the title "A", so selection and drawing must go by position, not by title.
  s.catalog = J(R"j([{"titre":"A","unite":"ML","lot":"17. CHARPENTE ET COUVERTURE","fiabilite":"etudie"},
    {"titre":"A","unite":"U","lot":"5. SUPERSTRUCTURE","fiabilite":"estime","fourniture":[{"designation":"z"}]}])j");
  qv::selectionnerArticle(s, 1);
  const std::string h = qv::gestionCatalogueHTML(s);
  EXPECT_NE(h.find("class=\"cm-article actif\" data-cm=\"1\""), std::string::npos);
  // Drawing gives identifiers only to the selected article's components.
  EXPECT_TRUE(s.catalog[1]["fourniture"][0]["id"].isString());  // given before drawing
  EXPECT_FALSE(s.catalog[0].has("fourniture"));                 // the other article untouched
  // Marking verified asks; the reverse does not.
  d.oui = {true};
  ASSERT_TRUE(qv::basculerFiabilite(s, d));
  EXPECT_EQ(s.catalog[1]["fiabilite"].str(), "etudie");
  EXPECT_EQ(d.questions.size(), 1u);
  ASSERT_TRUE(qv::basculerFiabilite(s, d));
  EXPECT_EQ(s.catalog[1]["fiabilite"].str(), "estime");
  EXPECT_EQ(d.questions.size(), 1u);
  // A unit outside the official list is offered as an extra entry.
  qv::selectionnerArticle(s, 0);
  // "ML" is not among the offered units, yet it is kept as a selected extra option so the
  // article's unit is shown as it is.
  EXPECT_NE(qv::gestionCatalogueHTML(s).find("<option value=\"ML\" selected>ML</option>"), std::string::npos);
  d.oui = {true};
  // Deletion removes the selected position 0, which leaves the "U" article.
  ASSERT_TRUE(qv::supprimerArticle(s, d));
  EXPECT_EQ(s.catalog.size(), 1u);
  EXPECT_EQ(s.catalog[0]["unite"].str(), "U");
}

TEST_F(Prix, ViergeReinitialiserNouvelArticle) {
  // Emptying the model needs a yes. Afterwards the badge shows the blank model's name and the
  // editor shows its placeholder.
  d.oui = {true};
  ASSERT_TRUE(qv::modeleVierge(s, d));
  EXPECT_EQ(s.catalog.size(), 0u);
  EXPECT_EQ(qv::texteBadgeCatalogue(s), "Modèle actif : Nouveau modèle (vierge)");
  EXPECT_NE(qv::gestionCatalogueHTML(s).find("Sélectionnez un article à gauche, ou créez-en un nouveau."), std::string::npos);
  // Dismissing the title prompt creates nothing; the prompt proposed "Nouvel article".
  d.reponses = {std::nullopt};
  EXPECT_FALSE(qv::nouvelArticle(s, r, d));
  EXPECT_EQ(d.propositions.back(), "Nouvel article");
  // Answers are title and lot; the third prompt is dismissed. The article still gets lot 5 and the
  // default coefficient of 1,35.
  d.reponses = {"Enduit", "5", std::nullopt};
  auto msg = qv::nouvelArticle(s, r, d);
  ASSERT_TRUE(msg);
  EXPECT_EQ(*msg, "Article « Enduit » créé — complétez son sous-détail");
  EXPECT_EQ(s.catalog[0]["lot"].str(), "5. SUPERSTRUCTURE");
  EXPECT_EQ(s.catalog[0]["coef"], Value(1.35));
  d.oui = {true};
  // Resetting asks with the default article count and restores the default catalogue and its name.
  ASSERT_TRUE(qv::reinitialiserCatalogue(s, defauts.catalog, d));
  EXPECT_EQ(d.questions.back(), "Réinitialiser le catalogue aux 572 sous-détails par défaut ?\n\nLes modifications non "
                                "enregistrées seront perdues.");
  EXPECT_EQ(s.catalog, defauts.catalog);
  EXPECT_EQ(s.catalogName, "Modèle par défaut");
  // The export prompt's answer becomes both the file name, through nomFichierModele, and the
  // catalogue's new name.
  d.reponses = {"Chantier Montreuil"};
  auto f = qv::exporterModele(s, d);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->nom, "MODELE_PRIX_Chantier_Montreuil.json");
  EXPECT_EQ(s.catalogName, "Chantier Montreuil");
  // Read back: the same articles, but for the units the additions wrote in capitals ("M2").
  auto relu = qv::lireFichierModele(f->texte, "x.json");
  ASSERT_TRUE(relu.catalog);
  EXPECT_EQ(relu.nom, "Chantier Montreuil");
  EXPECT_EQ(relu.catalog->size(), 572u);
  EXPECT_EQ((*relu.catalog)[0], s.catalog[0]);
}

}  // namespace

// An imported price base or price model keeps no lone surrogate: the
// service would refuse to store it and the import would be lost.
TEST_F(Prix, ImportSansSurrogatIsole) {
  // One lone low surrogate in a supply designation and one lone high surrogate in an equipment
  // code; the read must still succeed.
  auto base = qv::lireFichierBase(R"j({"fournitures":[{"code":"F1","designation":"Sable \udc00","pu":1}],
    "materiel":[{"code":"M\ud800","designation":"Pelle","pu":2}],"mainOeuvre":[]})j");
  ASSERT_TRUE(base.base) << base.message;
  // The lone surrogate is replaced by the bytes expected here.
  EXPECT_EQ((*base.base)["fournitures"][0]["designation"].str(), "Sable \xEF\xBF\xBD");
  EXPECT_EQ(qv::json::stringify(*base.base).find("\\ud"), std::string::npos);
  // A lone high surrogate followed by a valid surrogate pair: only the lone one is replaced, and
  // the pair survives as one four-byte character.
  auto modele = qv::lireFichierModele(R"j({"catalog":[{"titre":"Mur \ud800\ud83d\ude00","unite":"m2",
    "fourniture":[{"designation":"Bloc \udc00"}]}]})j", "m.json");
  ASSERT_TRUE(modele.catalog) << modele.message;
  EXPECT_EQ((*modele.catalog)[0]["titre"].str(), "Mur \xEF\xBF\xBD\xF0\x9F\x98\x80");
  EXPECT_EQ(qv::json::stringify(*modele.catalog).find("\\ud"), std::string::npos);
}
