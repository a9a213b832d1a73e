// Markup of the needs box, the directory window and the request window:
// escaping, safe links, colours at their thresholds, file names.
#include <gtest/gtest.h>

#include "model/nombres.h"
#include "needs/commandes.h"
#include "needs/ecran_besoins.h"
#include "needs/ecran_commandes.h"
#include "needs/ecran_fournisseurs.h"
#include "support.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

// True when m occurs anywhere in h.
bool contient(const std::string& h, const std::string& m) { return h.find(m) != std::string::npos; }

// One line priced `pu` whose breakdown costs `cout` per unit.
State ligneMarge(const std::string& pu, const std::string& cout, const std::string& remise = "0") {
  // The breakdown is one supply at cout with no loss and coefficient 1, so the cost per unit is
  // cout and the margin is pu − cout.
  State s = qvtest::etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[{"id":"l1","designation":"Art","unite":"u",)"
                                R"("quantite":"1","pu":")" + pu + R"(","sousDetail":{"fourniture":[{"designation":"X","unite":"u",)"
                                R"("quantite":"1","pu":")" + cout + R"("}],"materiel":[],"mainOeuvre":[],"perte":0,)"
                                R"("rendementMateriel":1,"rendementMo":1,"coef":1}}]}])");
  s.remise = remise;
  return s;
}

}  // namespace

TEST(Ecrans, FournisseurHostileAfficheCommeTexte) {
  State s = qvtest::etatBesoins("[]");
  s.fournisseurs = J(R"J([{"id":"id1","nom":"<img src=x onerror=alert(1)>","site":"javascript:alert(1)"},
                         {"id":"id2","nom":"Bon\" autofocus onfocus=\"x","site":"https://ok.example/a?b=1&c=2"},
                         {"id":"id3","nom":"Sans","site":"  http://plain.example  "}])J");
  // Names are escaped, a javascript scheme gets no link, a quote in a name is escaped, & in a URL
  // becomes &amp;, and a padded http URL is trimmed and given a trailing slash.
  const std::string h = fournisseursManagerHTML(s);
  EXPECT_FALSE(contient(h, "<img src=x")) << "names are text";
  EXPECT_TRUE(contient(h, "&lt;img src=x onerror=alert(1)&gt;"));
  EXPECT_FALSE(contient(h, "href=\"javascript:")) << "no link for another scheme";
  EXPECT_FALSE(contient(h, "\" autofocus")) << "attribute values escaped";
  EXPECT_TRUE(contient(h, "href=\"https://ok.example/a?b=1&amp;c=2\" target=\"_blank\" rel=\"noopener noreferrer\""));
  EXPECT_TRUE(contient(h, "href=\"http://plain.example/\""));
  // A blank name is shown as « sans nom ».
  EXPECT_EQ(questionSuppressionFournisseur(J(R"({"nom":"  "})")),
            "Supprimer le fournisseur « sans nom » ?\n\nLes consultations de prix déjà enregistrées qui le désignaient "
            "garderont son nom tel quel.");
  // A search that matches nothing shows the empty-list message.
  s.fenetres.fournisseursManagerSearch = "introuvable";
  EXPECT_TRUE(contient(fournisseursManagerHTML(s), "Aucun fournisseur enregistré."));
}

TEST(Ecrans, CouleursDeMargeAuxSeuils) {
  struct Cas {
    const char* pu;
    const char* cout;
    const char* couleurMarge;
    const char* couleurTaux;
  } cas[] = {{"100", "100", "bs-vert", "bs-orange"},   // margin 0: green; 0 %: orange
             {"100", "80", "bs-vert", "bs-vert"},       // 20 %: green
             {"10000", "8001", "bs-vert", "bs-orange"}, // 19.99 %: orange
             {"100", "120", "bs-rouge", "bs-orange"}};
  // The margin amount is green at 0 or more and red below; the rate is green from 20 % and orange
  // below, so 0 %, 19.99 % (1999 / 10000) and −20 % are all orange.
  for (const Cas& c : cas) {
    const State s = ligneMarge(c.pu, c.cout);
    const AnalysePrix a = analyseParArticle(s);
    const std::string h = renderAnalysePrixHTML(a);
    EXPECT_TRUE(contient(h, std::string("<td class=\"") + c.couleurMarge + "\">" + money(a.lignes[0].marge)))
        << c.pu << "/" << c.cout;
    EXPECT_TRUE(contient(h, std::string("<td class=\"") + c.couleurTaux + "\">" + money(a.lignes[0].margePct) + " %"))
        << c.pu << "/" << c.cout;
    // The needs box flags a loss only when the global margin is below zero, which happens in the
    // last case alone.
    const bool negatif = a.margeGlobale < 0;
    EXPECT_EQ(contient(renderBesoinsHTML(s), "class=\"bs-marge bs-perte\""), negatif) << c.pu << "/" << c.cout;
  }
}

TEST(Ecrans, RemiseDansLAnalyse) {
  // A 5 % discount adds the net price column and two notes with the rate written "5,00".
  const std::string avec = renderAnalysePrixHTML(analyseParArticle(ligneMarge("100", "70", "5")));
  EXPECT_TRUE(contient(avec, ">PU vente net<"));
  EXPECT_TRUE(contient(avec, "remise commerciale de 5,00 % déjà déduite"));
  EXPECT_TRUE(contient(avec, "remise commerciale du devis (5,00 %)"));
  const std::string sans = renderAnalysePrixHTML(analyseParArticle(ligneMarge("100", "70")));
  EXPECT_FALSE(contient(sans, "PU vente net"));
  // Without a discount the word is absent from the whole table.
  EXPECT_FALSE(contient(sans, "remise"));
}

TEST(Ecrans, BesoinsVideEtBandesDeBatiment) {
  const State vide = qvtest::etatBesoins("[]");
  // The apostrophe is escaped as &#39;.
  EXPECT_TRUE(contient(renderBesoinsHTML(vide), "Aucune ligne du devis ne dispose encore d&#39;un sous-détail de prix."));
  // An empty analysis draws nothing at all.
  EXPECT_EQ(renderAnalysePrixHTML(analyseParArticle(vide)), "");
  const State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  const std::string h = renderBesoinsHTML(s);
  // Lots 1 (A), 2 (B), 4 (B): each building's band once.
  std::size_t bandes = 0;
  // Counts band openings; lots 2 and 4 follow each other in building B and share one band.
  for (std::size_t p = h.find("class=\"bs-bloc\""); p != std::string::npos; p = h.find("class=\"bs-bloc\"", p + 1)) ++bandes;
  EXPECT_EQ(bandes, 2u);
  // The code links to the article's page, opened in a new tab without an opener.
  EXPECT_TRUE(contient(h, "href=\"https://exemple.fr/ciment\" target=\"_blank\" rel=\"noopener noreferrer\">F1</a>"));
  // Lot 1's line without a breakdown is reported.
  EXPECT_TRUE(contient(h, "⚠ 1 ligne(s) de ce lot sans sous-détail ne sont pas comptées dans ces besoins."));
  // 20 hours, as in the totals, written with two decimals and a comma.
  EXPECT_TRUE(contient(h, "TOTAL (20,00 h)"));
}

TEST(Ecrans, NomDuFichierExporte) {
  // '/' becomes '-', and the prefix is joined before the number as given.
  EXPECT_EQ(nomFichierBesoins("BATI-SUD_", Value("25/092026")), "INTERNE_BESOINS_BATI-SUD_25-092026.html");
  // A blank number gives brouillon.
  EXPECT_EQ(nomFichierBesoins("", Value("  ")), "INTERNE_BESOINS_brouillon.html");
  // Each reserved file-name character becomes '-'.
  EXPECT_EQ(nomFichierBesoins("", Value("a\\b:c*d?e\"f<g>h|i")), "INTERNE_BESOINS_a-b-c-d-e-f-g-h-i.html");
  const State s = qvtest::etatBesoins("[]");
  const std::string page = pageExportBesoins(s, "<style>x{}</style>", "", "<div class=\"pv-page\">P</div>");
  // The page must start with the doctype and a title naming the quote number, brouillon when there
  // is none.
  EXPECT_EQ(page.rfind("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Besoins du chantier — Devis n° brouillon</title>", 0), 0u);
  // The exported page holds no script.
  EXPECT_FALSE(contient(page, "<script"));
}

TEST(Ecrans, FenetreDesCommandes) {
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  s.fournisseurs = J(R"([{"id":"id5","nom":"<b>Négoce</b>"},{"id":"id6","nom":" "}])");
  Value c = creerBrouillonCommande(s);
  c.set("fournisseurId", "id5");
  // Names are escaped, a blank name shows "(sans nom)", the whole site has an empty value, and a
  // draft shows number 1 and no delete button.
  const std::string h = commandesHTML(s, c);
  EXPECT_TRUE(contient(h, "<option value=\"id5\" selected>&lt;b&gt;Négoce&lt;/b&gt;</option>"));
  EXPECT_TRUE(contient(h, "<option value=\"id6\">(sans nom)</option>"));
  EXPECT_TRUE(contient(h, "<option value=\"\">Tous les bâtiments</option>"));
  EXPECT_TRUE(contient(h, "0 matériau(x) sélectionné(s) sur 3."));
  EXPECT_TRUE(contient(h, "＋ Nouvelle consultation n°1"));
  EXPECT_TRUE(contient(h, ">Enregistrer la consultation n°1<"));
  EXPECT_FALSE(contient(h, "cmdSupprimer"));
}

TEST(Ecrans, ListeDesFournisseursDeLaDemande) {
  // Every directory entry (up to its bound), the request's own selected;
  // the price base's names up to kSuggestionsMax, then how many more and
  // where to find them.
  State s = qvtest::etatBesoins("[]");
  // A thousand directory entries, every one of which must be listed.
  for (int i = 0; i < 1000; ++i) s.fournisseurs.push(Value(Value::Object{{"id", "id" + std::to_string(i)}, {"nom", "Négoce " + std::to_string(i)}}));
  // Counts occurrences of m, restarting one character after each hit.
  const auto compter = [](const std::string& h, const std::string& m) {
    std::size_t n = 0;
    for (std::size_t p = h.find(m); p != std::string::npos; p = h.find(m, p + 1)) ++n;
    return n;
  };
  struct Cas {
    std::size_t noms;       // names the base knows beyond the directory
    std::size_t offerts;    // names offered
    const char* reste;      // the disabled option, "" when none
  };
  const Cas cas[] = {
      {0, 0, ""},
      {1, 1, ""},
      {kSuggestionsMax, kSuggestionsMax, ""},
      {kSuggestionsMax + 1, kSuggestionsMax, "… 1 autre(s) : recherchez-les dans « 🏭 Gérer les fournisseurs »"},
      {10000, kSuggestionsMax, "… 9\u202F900 autre(s) : recherchez-les dans « 🏭 Gérer les fournisseurs »"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.noms);
    std::vector<std::string> noms;
    for (std::size_t i = 0; i < c.noms; ++i) noms.push_back("Dépôt " + std::to_string(i));
    // id999, the request's own supplier, must be the option selected.
    const std::string h = listeFournisseursCommandeHTML(s, "id999", noms);
    EXPECT_EQ(compter(h, "<option value=\"id"), 1000u);
    EXPECT_TRUE(contient(h, "<option value=\"id999\" selected>Négoce 999</option>"));
    // Price-base names are offered with the "bp:" prefix, from the first, up to kSuggestionsMax.
    EXPECT_EQ(compter(h, "<option value=\"bp:"), c.offerts);
    EXPECT_EQ(contient(h, "<optgroup label=\"Connus de la base de prix\">"), c.noms > 0);
    if (c.offerts) {
      EXPECT_TRUE(contient(h, "<option value=\"bp:Dépôt 0\">Dépôt 0</option>"));
      EXPECT_TRUE(contient(h, "<option value=\"bp:Dépôt " + std::to_string(c.offerts - 1) + "\">"));
    }
    // Past the cap, a disabled option gives the number left and where to search, with thousands
    // grouped by a narrow no-break space.
    if (*c.reste) {
      EXPECT_TRUE(contient(h, std::string("<option value=\"\" disabled>") + c.reste + "</option></optgroup></select>"));
    } else {
      EXPECT_FALSE(contient(h, " disabled>"));
    }
    // The window draws that very list.
    Value demande = creerBrouillonCommande(s);
    demande.set("fournisseurId", "id999");
    // Given the same names, the window embeds exactly this list; the other two arguments are not
    // checked here.
    EXPECT_TRUE(contient(commandesHTML(s, demande, noms, 14, true), h));
  }
}

TEST(Ecrans, OngletsDeMilleDemandesParGroupes) {
  // Each saved request keeps its tab, in order, in groups laid out apart
  // inside the tabs' box; « ＋ Nouvelle » comes after the box.
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  // Request counts from none up to a thousand.
  for (int n : {0, 1, 50, 51, 1000}) {
    SCOPED_TRACE(std::to_string(n) + " demandes");
    s.commandes = Value::array();
    for (int i = 1; i <= n; ++i) {
      s.commandes.push(Value(Value::Object{{"id", "c" + std::to_string(i)}, {"numero", i}, {"date", "2026-03-02"},
                                           {"lignes", Value::array()}}));
    }
    // With requests, the middle one is opened; with none, a draft.
    Value c = n ? s.commandes.items()[n / 2] : creerBrouillonCommande(s);
    const std::string h = commandesHTML(s, c);
    const std::size_t boite = h.find("<div id=\"cmdOnglets\" class=\"cmd-onglets\">");
    ASSERT_NE(boite, std::string::npos);
    const std::size_t nouvelle = h.find("id=\"cmdNouvelle\"");
    ASSERT_GT(nouvelle, boite);
    // Only the text between the tab box and the new-request button is searched.
    const std::string onglets = h.substr(boite, nouvelle - boite);
    std::size_t groupes = 0, vus = 0, p = 0;
    for (std::size_t q = onglets.find("class=\"cmd-groupe\""); q != std::string::npos; q = onglets.find("class=\"cmd-groupe\"", q + 1))
      ++groupes;
    // n / kOngletsParGroupe groups, rounded up.
    EXPECT_EQ(groupes, (static_cast<std::size_t>(n) + kOngletsParGroupe - 1) / kOngletsParGroupe);
    for (int i = 1; i <= n; ++i) {
      // Each search starts where the previous tab was found, so tabs must appear in order.
      const std::size_t q = onglets.find("data-cmd-onglet=\"c" + std::to_string(i) + "\"", p);
      ASSERT_NE(q, std::string::npos) << "tab " << i << " in order";
      p = q;
      ++vus;
    }
    EXPECT_EQ(vus, static_cast<std::size_t>(n));
    // The new request takes number n + 1.
    EXPECT_TRUE(contient(h, "＋ Nouvelle consultation n°" + std::to_string(n + 1)));
    if (n) {
      // Index n/2 holds number n/2 + 1, so for n = 1000 the button updates request 501.
      EXPECT_TRUE(contient(h, ">Mettre à jour la consultation n°" + std::to_string(n / 2 + 1) + "<"));
    }
  }
}
