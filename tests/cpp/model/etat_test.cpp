// The state, its records, numbering of lots and articles, quote numbers and
// the operations on lots, lines and instalments.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <utility>

#include "model/etat.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "support/devis.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

// Builds one lot per given number, with ids s1, s2, … and titles L1, L2, … in the order given, so
// later tests can name a lot by id and check order by title; a number may be a number or a typed
// text.
Value lotsNumerotes(std::initializer_list<Value> numeros) {
  Value lots = Value::array();
  int i = 0;
  for (const Value& n : numeros) {
    ++i;
    lots.push(qvtest::lot("s" + std::to_string(i), n, "L" + std::to_string(i)));
  }
  return lots;
}

}  // namespace

// A new Swiss page is expected to hold six default lots numbered 1 to 6, each with one empty line,
// four instalments summing to 100 percent, and the country's default rate of 8.1 as the quote VAT
// rate.
TEST(Etat, PageNeuveSixLotsQuatreEcheancesTauxDuPack) {
  PaysDevis suisse;
  suisse.code = "CH";
  suisse.tvaDefaut = 8.1;
  State s = etatInitial(suisse);
  ASSERT_EQ(s.sections.size(), 6u);
  EXPECT_EQ(qvtest::titres(s),
            (std::vector<std::string>{"Travaux généraux (installation de chantier, études)",
                                      "Terrassements / démolitions / évacuations",
                                      "Fondations en béton armé",
                                      "Structure / élévation / maçonnerie", "Dallage / planchers",
                                      "Finitions / réseaux / divers"}));
  // Lot ids and line ids go into one set: six lots plus six lines give 12 entries only if no id
  // repeats across both kinds.
  std::set<std::string> ids;
  for (std::size_t i = 0; i < 6; ++i) {
    const Value& sec = s.sections[i];
    EXPECT_EQ(sec["numero"], Value(static_cast<int>(i + 1)));
    ASSERT_EQ(sec["lignes"].size(), 1u);
    // The serialized line is compared from its first comma on, so the id field before it is left
    // out; everything after must be an empty designation, unit, quantity and price and a null
    // breakdown.
    EXPECT_EQ(json::stringify(sec["lignes"][0]).substr(json::stringify(sec["lignes"][0]).find(",")),
              ",\"designation\":\"\",\"unite\":\"\",\"quantite\":\"\",\"pu\":\"\",\"sousDetail\":null}");
    ids.insert(sec["id"].str());
    ids.insert(sec["lignes"][0]["id"].str());
  }
  EXPECT_EQ(ids.size(), 12u) << "identifiants uniques";
  ASSERT_EQ(s.echeances.size(), 4u);
  EXPECT_EQ(s.echeances[0]["label"].str(), "Acompte à la signature du devis");
  EXPECT_EQ(s.echeances[3]["label"].str(), "Solde à réception des travaux");
  // numberOr(0) counts a missing or unreadable percentage as 0, so the exact comparison with 100
  // holds only if the four default percentages add up on their own.
  double somme = 0;
  for (const Value& e : s.echeances.items()) somme += e["pct"].numberOr(0);
  EXPECT_EQ(somme, 100);
  EXPECT_EQ(s.tvaRate, Value(8.1));
  EXPECT_EQ(s.ccap["typeMarche"].str(), "prive");
  EXPECT_EQ(s.ccap.size(), 18u);
  EXPECT_EQ(s.dateDevis.str(), aujourdhuiIso());
  EXPECT_EQ(s.planning["heuresJour"], Value(7));
  // The quote starts with an empty number; attribuerNumeroSiVide and the final numbering fill it
  // later.
  EXPECT_EQ(s.devisNumero.str(), "");
}

// The expected value is the highest lot number plus one: 1, 2 and 7 give 8; no lot gives 1; the
// typed "2,5" reads with a decimal comma as 2.5, giving 3.5; a text that reads nothing counts as
// 0, giving 1.
TEST(Etat, NumeroDuLotAjoute) {
  struct Cas {
    const char* nom;
    Value lots;
    double attendu;
  } cas[] = {
      {"1, 2 et 7", lotsNumerotes({1, 2, 7}), 8},
      {"aucun lot", Value::array(), 1},
      {"numéro typé 2,5", lotsNumerotes({1, "2,5"}), 3.5},
      {"numéro illisible compte 0", lotsNumerotes({"abc"}), 1},
  };
  for (auto& c : cas) {
    State s = qvtest::etatAvec(c.lots);
    EXPECT_EQ(nextAvailableNumero(s), c.attendu) << c.nom;
  }
}

// An empty choice is refused with an alert; "__custom__" asks for a name; a chosen or named lot is
// numbered after the highest existing one (7, so 8, then 9) and starts with one line.
TEST(Etat, AjoutDeLotSelonLeChoix) {
  State s = qvtest::etatAvec(lotsNumerotes({1, 2, 7}));
  qvtest::FauxDialogues d;
  EXPECT_FALSE(addSection(s, "", d));
  EXPECT_EQ(d.alertes, std::vector<std::string>{"Choisissez d'abord un lot dans la liste."});

  // The two queued answers are used one per call: first the prompt is cancelled (nullopt), then
  // only spaces are typed; both calls fail and the three lots stay.
  d.reponses = {std::nullopt, std::string("   ")};
  EXPECT_FALSE(addSection(s, "__custom__", d));
  EXPECT_FALSE(addSection(s, "__custom__", d));
  // The prompt carries its default answer in brackets.
  EXPECT_EQ(d.questions[0], "Nom du lot personnalisé : [Nouveau lot]");
  EXPECT_EQ(s.sections.size(), 3u);

  d.reponses = {std::string("Piscine")};
  auto id = addSection(s, "__custom__", d);
  ASSERT_TRUE(id);
  EXPECT_EQ(s.sections[3]["titre"].str(), "Piscine");
  EXPECT_EQ(s.sections[3]["numero"], Value(8));
  EXPECT_EQ(s.sections[3]["lignes"].size(), 1u);

  ASSERT_TRUE(addSection(s, "Peinture", d));
  EXPECT_EQ(s.sections[4]["titre"].str(), "Peinture");
  EXPECT_EQ(s.sections[4]["numero"], Value(9));
}

// With buildings enabled and none defined yet, adding a lot creates "Bâtiment A" and every lot,
// the earlier one included, ends up attached to it.
TEST(Etat, AjoutDeLotAvecBatimentsVaAuDernier) {
  State s = qvtest::etatAvec(lotsNumerotes({1}));
  s.multiBlocs = true;
  qvtest::FauxDialogues d;
  auto id = addSection(s, "Peinture", d);
  ASSERT_TRUE(id);
  ASSERT_EQ(s.blocs.size(), 1u) << "Bâtiment A créé";
  EXPECT_EQ(s.blocs[0]["nom"].str(), "Bâtiment A");
  for (const Value& sec : s.sections.items()) EXPECT_EQ(sec["blocId"], s.blocs[0]["id"]);
}

// renumberSection keeps the number exactly as typed but orders lots by the value it reads, and the
// ordering is stable.
TEST(Etat, OrdreDesLotsParNumero) {
  State s = qvtest::etatAvec(lotsNumerotes({1, 2, 3}));
  // 0 moves the lot before lot 1.
  ASSERT_TRUE(renumberSection(s, "s3", "0"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L3", "L1", "L2"}));
  EXPECT_EQ(s.sections[0]["numero"], Value("0")) << "le numéro reste tel que saisi";
  // Equal numbers keep their relative order.
  ASSERT_TRUE(renumberSection(s, "s3", "2"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L1", "L3", "L2"}));
  // All three now read 2, so the current order is kept unchanged.
  ASSERT_TRUE(renumberSection(s, "s1", "2"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L1", "L3", "L2"}));
  // 2,5 places a lot between 2 and 3; a text that reads nothing goes first.
  State t = qvtest::etatAvec(lotsNumerotes({1, 2, 3}));
  // "2,5" reads 2.5, which sorts between L2 (2) and L3 (3); then "abc" reads 0 and sends L3 first.
  renumberSection(t, "s1", "2,5");
  EXPECT_EQ(qvtest::titres(t), (std::vector<std::string>{"L2", "L1", "L3"}));
  renumberSection(t, "s3", "abc");
  EXPECT_EQ(qvtest::titres(t), (std::vector<std::string>{"L3", "L2", "L1"}));
  // An unknown lot id changes nothing and returns false.
  EXPECT_FALSE(renumberSection(t, "inconnu", "4"));
}

// Line a (2 × 10) is retained; b has a price but a blank designation, so it is incomplete; c is
// empty and d reads quantity 0 at price 0, so neither counts as retained or incomplete.
TEST(Etat, LignesRetenuesEtIncompletes) {
  Value lignes = Value::array();
  lignes.push(qvtest::ligne("a", "Béton", "2", "10"));
  lignes.push(qvtest::ligne("b", "   ", "3", "5"));   // priced, no designation
  lignes.push(qvtest::ligne("c", "", "", ""));        // empty
  lignes.push(qvtest::ligne("d", "", "abc", "0"));    // reads 0
  State s = qvtest::etatAvec(J("[]"));
  s.sections.push(qvtest::lot("s1", 1, "Lot", lignes));
  const Value& sec = s.sections[0];
  auto retenues = lignesRetenues(sec);
  ASSERT_EQ(retenues.size(), 1u);
  EXPECT_EQ((*retenues[0])["id"].str(), "a");
  auto incompletes = lignesIncompletes(sec);
  ASSERT_EQ(incompletes.size(), 1u);
  EXPECT_EQ((*incompletes[0])["id"].str(), "b");
  // The total is 2 × 10 = 20; b's 3 × 5 = 15 is left out.
  EXPECT_EQ(sectionTotal(sec), 20) << "la ligne sans désignation ne compte pas";
  // Only retained lines get a number, so a alone is numbered 1.
  auto numeros = numerosLignesDevis(s);
  EXPECT_EQ(numeros.size(), 1u);
  EXPECT_EQ(numeros["a"], "1");
}

TEST(Etat, NumerotationContinueEtParLotDuDce) {
  State s = qvtest::etatAvec(J("[]"));
  // Each filled line is followed by an empty one while i < vides, so lot A is Ar0, Av0, Ar1 and
  // lot C is Cr0, Cv0, Cr1, Cv1, Cr2.
  auto lotDe = [](const std::string& id, Value numero, int retenues, int vides) {
    Value lignes = Value::array();
    for (int i = 0; i < retenues; ++i) {
      lignes.push(qvtest::ligne(id + "r" + std::to_string(i), "Art", "1", "1"));
      if (i < vides) lignes.push(qvtest::ligne(id + "v" + std::to_string(i), "", "", ""));
    }
    return qvtest::lot(id, numero, "T", lignes);
  };
  s.sections.push(lotDe("A", 1, 2, 1));
  s.sections.push(lotDe("B", 2, 0, 0));
  s.sections.push(lotDe("C", 3, 3, 2));
  // The continuous numbering skips empty lines and the lineless lot B: Ar0 1, Ar1 2, Cr0 3, Cr1 4,
  // Cr2 5.
  auto n = numerosLignesDevis(s);
  EXPECT_EQ(n.size(), 5u);
  EXPECT_EQ(n["Ar0"], "1");
  EXPECT_EQ(n["Ar1"], "2");
  EXPECT_EQ(n["Cr0"], "3");
  EXPECT_EQ(n["Cr2"], "5");
  EXPECT_EQ(n.count("Av0"), 0u);

  s.numerotationDCE = true;
  // Index 2 of lot C's lines is Cr1 (after Cr0 and Cv0); its explicit DCE reference replaces the
  // computed one.
  s.sections.items()[2].find("lignes")->items()[2].set("refDCE", "2.1.3");  // Cr1
  // In DCE mode a line is numbered lot number, dot, rank among the lot's retained lines; Cr1 still
  // takes rank 2, so Cr2 stays 3.3.
  n = numerosLignesDevis(s);
  EXPECT_EQ(n["Ar0"], "1.1");
  EXPECT_EQ(n["Ar1"], "1.2");
  EXPECT_EQ(n["Cr0"], "3.1");
  EXPECT_EQ(n["Cr1"], "2.1.3");
  EXPECT_EQ(n["Cr2"], "3.3");
}

// The numbers of a few lots (a screen drawing them) are those the whole
// table gives their lines, in both numberings, with an identifier shared
// by lines of two lots (the later line's number is kept).
TEST(Etat, NumerosDeQuelquesLots) {
  State s = qvtest::etatAvec(J("[]"));
  auto lotDe = [](const std::string& id, Value numero, std::vector<std::string> ids) {
    Value lignes = Value::array();
    // Ids that are empty or start with 'v' get an empty designation and are not retained; the
    // others are filled lines.
    for (const std::string& l : ids) lignes.push(qvtest::ligne(l, l.empty() || l[0] == 'v' ? "" : "Art", "1", "1"));
    return qvtest::lot(id, numero, "T", lignes);
  };
  s.sections.push(lotDe("A", 1, {"a1", "v1", "a2"}));
  s.sections.push(lotDe("B", 2, {"b1", "double"}));
  s.sections.push(lotDe("C", 3, {}));
  s.sections.push(lotDe("D", 4, {"d1", "double", "d2"}));
  for (bool dce : {false, true}) {
    s.numerotationDCE = dce;
    const auto tout = numerosLignesDevis(s);
    // Every range [debut, fin) of lots is tried, with fin up to 5, one past the four lots, to
    // check that a range running past the end is accepted.
    for (std::size_t debut = 0; debut <= 4; ++debut) {
      for (std::size_t fin = debut; fin <= 5; ++fin) {
        const auto partie = numerosLignesDevis(s, debut, fin);
        std::size_t attendues = 0;
        for (std::size_t i = debut; i < std::min<std::size_t>(fin, 4); ++i) {
          for (const Value& l : s.sections[i]["lignes"].items()) {
            const std::string id = l["id"].str();
            if (!tout.count(id)) continue;
            ++attendues;
            ASSERT_TRUE(partie.count(id)) << dce << " " << debut << "-" << fin << " " << id;
            EXPECT_EQ(partie.at(id), tout.at(id)) << dce << " " << debut << "-" << fin << " " << id;
          }
        }
        // "double" counted once when both its lots are in the range.
        const bool lesDeux = debut <= 1 && fin > 3;
        EXPECT_EQ(partie.size(), attendues - (lesDeux ? 1 : 0)) << dce << " " << debut << "-" << fin;
      }
    }
  }
  // The shared identifier takes the later line's number, even drawn with
  // the first lot alone.
  s.numerotationDCE = false;
  // Continuous numbers are a1 1, a2 2, b1 3, double 4, d1 5, double 6, d2 7; the later 6 wins, and
  // lot B drawn alone still shows it, so the range keeps the whole table's numbering.
  EXPECT_EQ(numerosLignesDevis(s, 1, 2).at("double"), "6");
}

// A label is "Lot <number> — <title>", with "?" when the lot has no number; the VAT shown is the
// lot's own rate when set, else the quote's, written as typed ("5,5").
TEST(Etat, LibellesDeLot) {
  State s = qvtest::etatAvec(J("[]"));
  s.tvaRate = "20";
  s.sections.push(qvtest::lot("a", 1, "Gros œuvre"));
  Value b = qvtest::lot("b", "2.5", "Peinture");
  b.set("tvaRate", "5,5");
  s.sections.push(b);
  Value c = qvtest::lot("c", nullptr, "Sans numéro");
  s.sections.push(c);
  EXPECT_EQ(lotLabel(s, s.sections[0]), "Lot 1 — Gros œuvre");
  EXPECT_EQ(lotLabelAvecTva(s, s.sections[0]), "Lot 1 — Gros œuvre (TVA 20 %)");
  EXPECT_EQ(lotLabelAvecTva(s, s.sections[1]), "Lot 2.5 — Peinture (TVA 5,5 %)");
  EXPECT_EQ(lotLabel(s, s.sections[2]), "Lot ? — Sans numéro");
}

// The text is the counter padded to two digits, a slash, the two-digit month and the four-digit
// year (123 is not cut); a given year replaces the date's, so 2026-01-31 with 2027 gives
// 01/012027; 2026-02-30 becomes 2 March, so the month is 03.
TEST(Etat, NumeroDeDevisSuivant) {
  struct Cas {
    Value date;
    double numero;
    std::optional<int> annee;
    const char* attendu;
  } cas[] = {
      {"2026-09-15", 7, std::nullopt, "07/092026"},
      {"2026-09-15", 123, std::nullopt, "123/092026"},
      {"2026-01-31", 1, 2027, "01/012027"},
      {"2026-02-30", 4, std::nullopt, "04/032026"},  // the day rolls over, as a Date does
      {"2026-12-31", 12, std::nullopt, "12/122026"},
  };
  for (auto& c : cas) {
    NumeroDevis n = numeroDevisSuivant(c.date, c.numero, c.annee);
    EXPECT_EQ(n.texte, c.attendu) << json::stringify(c.date);
  }
  // An empty or invalid date uses the current local month and year: the
  // clock is read before and after, as a month may end in between.
  const auto numeroDuMois = [] {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char texte[32];
    std::snprintf(texte, sizeof texte, "07/%02d%d", local.tm_mon + 1, local.tm_year + 1900);
    return std::make_pair(std::string(texte), local.tm_year + 1900);
  };
  // An empty text, a month 13, an unreadable text and a null all fall back to the current month
  // and year.
  for (Value date : {Value(""), Value("2026-13-01"), Value("abc"), Value()}) {
    const auto avant = numeroDuMois();
    NumeroDevis n = numeroDevisSuivant(date, 7);
    const auto apres = numeroDuMois();
    EXPECT_TRUE(std::make_pair(n.texte, n.annee) == avant || std::make_pair(n.texte, n.annee) == apres)
        << json::stringify(date) << " : " << n.texte << " " << n.annee << ", attendu " << avant.first << " ou " << apres.first;
  }
}

// Empty, null, and "brouillon" in any case with surrounding spaces count as draft; "BROUILLON 2"
// does not.
TEST(Etat, NumeroBrouillonEtDefinitif) {
  for (Value v : {Value(""), Value("brouillon"), Value("  BROUILLON  "), Value()})
    EXPECT_TRUE(numeroEstBrouillon(v)) << json::stringify(v);
  for (Value v : {Value("07/092026"), Value("BROUILLON 2")})
    EXPECT_FALSE(numeroEstBrouillon(v)) << json::stringify(v);

  State s = qvtest::etatAvec(J("[]"));
  s.devisNumero = "";
  // Fills "BROUILLON" only into an empty number; an existing "A-12" is left alone.
  attribuerNumeroSiVide(s);
  EXPECT_EQ(s.devisNumero.str(), "BROUILLON");
  s.devisNumero = "A-12";
  attribuerNumeroSiVide(s);
  EXPECT_EQ(s.devisNumero.str(), "A-12");

  // The final number is made in two steps: the first returns the year of the quote date, the
  // second takes that year and a counter from the caller, builds the text and stores it in the
  // quote.
  s.dateDevis = "2026-09-15";
  EXPECT_EQ(preparerNumeroDefinitif(s), 2026);
  EXPECT_EQ(terminerNumeroDefinitif(s, 2026, 7), "07/092026");
  EXPECT_EQ(s.devisNumero.str(), "07/092026");
}

// Line fields are stored as typed ("2,5"); the breakdown field cannot be set this way; a removed
// line is no longer found; an unknown lot gets no line.
TEST(Etat, LignesEtEcheances) {
  State s = qvtest::etatAvec(J("[]"));
  s.sections.push(qvtest::lot("s1", 1, "Lot"));
  ASSERT_TRUE(addLine(s, "s1"));
  ASSERT_TRUE(addLine(s, "s1"));
  const std::string id = s.sections[0]["lignes"][1]["id"].str();
  ASSERT_TRUE(setChampLigne(s, "s1", id, "quantite", "2,5"));
  ASSERT_TRUE(setChampLigne(s, "s1", id, "designation", "Enduit"));
  EXPECT_FALSE(setChampLigne(s, "s1", id, "sousDetail", "x"));
  EXPECT_EQ(findLine(s, "s1", id)->operator[]("quantite").str(), "2,5");
  ASSERT_TRUE(removeLine(s, "s1", id));
  EXPECT_EQ(s.sections[0]["lignes"].size(), 1u);
  EXPECT_EQ(findLine(s, "s1", id), nullptr);
  EXPECT_FALSE(addLine(s, "inconnu"));

  ASSERT_TRUE(setTvaSection(s, "s1", "5,5"));
  EXPECT_EQ(s.sections[0]["tvaRate"].str(), "5,5");
  // A blank rate clears the lot's own VAT rate to null.
  ASSERT_TRUE(setTvaSection(s, "s1", "  "));
  EXPECT_TRUE(s.sections[0]["tvaRate"].isNull());

  const std::size_t avant = s.echeances.size();
  // The new instalment is appended with a fresh id, a default label and 0 percent, and its id is
  // returned for the later edits.
  std::string e = addEcheance(s);
  ASSERT_EQ(s.echeances.size(), avant + 1);
  EXPECT_EQ(json::stringify(s.echeances.items().back()),
            "{\"id\":\"" + e + "\",\"label\":\"Nouvelle échéance\",\"pct\":0}");
  ASSERT_TRUE(setChampEcheance(s, e, "pct", "12,5"));
  EXPECT_EQ(s.echeances.items().back()["pct"].str(), "12,5");
  ASSERT_TRUE(removeEcheance(s, e));
  EXPECT_EQ(s.echeances.size(), avant);
  ASSERT_TRUE(removeSection(s, "s1"));
  EXPECT_EQ(s.sections.size(), 0u);
}

// Declining the confirmation returns false; the reset that follows restores the country's initial
// content while keeping the date, VAT rate and motif, retention base and instalments.
TEST(Etat, NouveauDevisVierge) {
  PaysDevis france;
  State s = etatInitial(france);
  s.dateDevis = "2025-03-01";
  s.tvaRate = "5,5";
  s.tvaMotif = "Rénovation";
  s.rgBase = "HT";
  // A single 100 percent instalment, so keeping it shows as one instalment instead of the four
  // defaults.
  s.echeances = J(R"([{"id":"e1","label":"Tout","pct":100}])");
  s.devisNumero = "07/092026";
  s.clientNom = "Dupont";
  s.remise = "5";
  s.sections = J("[]");
  s.multiBlocs = true;
  s.blocs = J(R"([{"id":"b1","nom":"A"}])");
  s.numerotationDCE = true;
  s.dceSource = J(R"({"concepteur":"X"})");
  s.fenetres.situationsOuvert = true;
  qvtest::FauxDialogues d;
  d.confirmations = {false};
  EXPECT_FALSE(confirmerNouveauDevis(d));
  EXPECT_EQ(d.questions[0], "Fermer le devis en cours et repartir d'un devis vierge ?");

  reinitialiserDevis(s, france);
  EXPECT_EQ(s.devisNumero.str(), "BROUILLON");
  EXPECT_EQ(s.sections.size(), 6u);
  EXPECT_EQ(s.remise, Value(0));
  EXPECT_EQ(s.clientNom.str(), "");
  EXPECT_FALSE(s.multiBlocs);
  EXPECT_EQ(s.blocs.size(), 0u);
  EXPECT_FALSE(s.numerotationDCE);
  EXPECT_TRUE(s.dceSource.isNull());
  EXPECT_FALSE(s.fenetres.situationsOuvert);
  // Kept from the quote that was open.
  EXPECT_EQ(s.dateDevis.str(), "2025-03-01");
  EXPECT_EQ(s.tvaRate.str(), "5,5");
  EXPECT_EQ(s.tvaMotif.str(), "Rénovation");
  EXPECT_EQ(s.rgBase, "HT");
  EXPECT_EQ(s.echeances.size(), 1u);
}

// An unknown article title or lot id inserts nothing; an empty line is replaced by the article, so
// lot "saisi" keeps t1 and its trailing empty line t2 becomes the article.
TEST(Etat, InsertionDArticleDuCatalogue) {
  State s = qvtest::etatAvec(qvtest::J(R"([
    {"id":"vide","numero":1,"lignes":[{"id":"v1","designation":"","quantite":"","pu":"","sousDetail":null}]},
    {"id":"saisi","numero":2,"lignes":[{"id":"t1","designation":"Déjà là","quantite":"1","pu":"5"},
                                        {"id":"t2","designation":"","quantite":"","pu":"","sousDetail":null}]}])"));
  // Catalogue articles as shipped: the breakdown's fields beside the title.
  s.catalog = qvtest::J(R"([{"titre":"Charpente","unite":"m²","lot":"17. CHARPENTE","fiabilite":"etudie",
      "fourniture":[{"designation":"Bois","unite":"m³","quantite":"1","pu":"3333.33"}],
      "materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1.35}])");
  EXPECT_FALSE(insertSousDetailArticle(s, "vide", "Inconnu"));
  EXPECT_FALSE(insertSousDetailArticle(s, "absent", "Charpente"));
  ASSERT_TRUE(insertSousDetailArticle(s, "vide", "Charpente"));
  const Value& lignes = s.sections[0]["lignes"];
  ASSERT_EQ(lignes.size(), 1u) << "la ligne vide initiale est remplacée";
  EXPECT_EQ(lignes[0]["designation"].str(), "Charpente");
  EXPECT_EQ(lignes[0]["unite"].str(), "m²");
  EXPECT_EQ(lignes[0]["quantite"].str(), "");
  // 1 × 3333.33 × coef 1.35 = 4499.9955, written with two decimals as 4500.00; quantity is left
  // empty.
  EXPECT_EQ(lignes[0]["pu"].str(), "4500.00");
  // Each breakdown entry gets a fresh id in the copy while the catalogue entry stays without one,
  // so the inserted breakdown is a separate copy.
  EXPECT_TRUE(lignes[0]["sousDetail"]["fourniture"][0]["id"].isString());
  EXPECT_TRUE(s.catalog[0]["fourniture"][0]["id"].isNull()) << "le catalogue est intact";
  EXPECT_EQ(lignes[0]["sousDetail"]["coef"], Value(1.35));
  EXPECT_FALSE(lignes[0]["sousDetail"].has("titre")) << "seul le sous-détail est copié";
  ASSERT_TRUE(insertSousDetailArticle(s, "saisi", "Charpente"));
  const Value& autres = s.sections[1]["lignes"];
  ASSERT_EQ(autres.size(), 2u);
  EXPECT_EQ(autres[0]["id"].str(), "t1");
  EXPECT_EQ(autres[1]["designation"].str(), "Charpente");
}
