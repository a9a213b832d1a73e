// The tender exchange document: its import into the open quote in its
// order, the questions that can decline it, the conversion of a designer's
// saved quote, and the refusals.
#include "tender/dce.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <set>

#include "model/document.h"
#include "model/json.h"
#include "support/devis.h"
#include "model/nombres.h"
#include "model/validation.h"
#include "prices/defauts.h"

namespace qv {
namespace {

// Parses the text. On a parse failure it records a failure that quotes the text and returns a
// default Value, so the test goes on and fails at its own checks rather than crashing.
json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

using DialoguesScript = qvtest::FauxDialogues;

// Four articles in three lots. Lot "2" has a numeric quantity, an empty-string quantity and no
// quantity. Lot "A" has an empty title and no articles. Lot "2.1" has one article. The take-off
// uses the identifiers id900 and id901, which the imported lots and lines must not reuse.
const char* TENDER = R"({"format":"quilvor-dce/1","genereLe":"2026-01-02T03:04:05.000Z","produit":"CONCEPTEUR","version":"1.0",
  "pays":"FR","avecPrix":false,
  "operation":{"numero":"OP-7","intitule":"Maison Dupont","adresse":"2 allée des Pins","phase":"Finalisé","date":"2026-01-02"},
  "maitreOuvrage":{"nom":"M. Dupont","adresse":"Lyon"},"concepteur":{"nom":"Atelier A"},"tvaRate":20,
  "lots":[
    {"numero":"2","titre":"Revêtements de sols","articles":[
      {"ref":"2.1","designation":"Carrelage sol grès cérame","unite":"m²","quantite":12.3456,"cctp":"Grès 30x30"},
      {"ref":"2.2","designation":"Plinthes carrelage","unite":"ml","quantite":""},
      {"ref":"2.3","designation":"Seuil","unite":"U"}],"cctp":"Lot sols"},
    {"numero":"A","titre":"","articles":[]},
    {"numero":"2.1","titre":"Peinture","articles":[{"ref":"3.1","designation":"Peinture murs","unite":"m²","quantite":40}]}],
  "metre":{"postes":[{"id":"id900","nom":"Sols","type":"surface","lignes":[{"id":"id901","L":"3","l":"4","nb":"1"}]}]},
  "cctp":{"generalites":"Clauses générales"},"ccap":{}})";

// Builds the state and import context that each test starts from. The tax rate of 5.5 differs from
// the tender's 20, so a test can see that the open quote keeps its own rate. The context knows two
// country packs, so a Belgian tender finds the name "Belgique" to show. Question answers come from
// the fake dialogues, and backups are counted.
struct Essai {
  State s = etatInitial(PaysDevis{});
  DialoguesScript d;
  int sauvegardes = 0;
  ContexteImportDCE ctx;
  Essai() {
    s.catalog = catalogueLivre();
    s.tvaRate = "5.5";
    ctx.actif = PaysDevis{};
    PaysDevis be;
    be.code = "BE";
    be.nom = "Belgique";
    ctx.packs = {PaysDevis{}, be};
    ctx.dialogues = &d;
    // Captures `this`, so an Essai must stay where it was built. A copy's context would still
    // count backups on the original object.
    ctx.sauvegarder = [this] { ++sauvegardes; };
    ctx.aujourdhui = "2026-03-04";
  }
};

TEST(ImportDCE, LotsArticlesEtReferences) {
  // Resets the identifier counter, so that the check that new identifiers come after the
  // take-off's is meaningful.
  reinitialiserCompteurIds();
  Essai e;
  const std::string echeances = json::stringify(e.s.echeances);
  const ResultatImportDCE r = importerDCEDepuisDonnees(e.s, J(TENDER), e.ctx);
  ASSERT_TRUE(r.importe);
  // The four articles are three in lot "2" and one in lot "2.1". Lot "A" contributes none.
  EXPECT_EQ(r.articles, 4);
  // Every article falls into exactly one of the three matching outcomes.
  EXPECT_EQ(r.comptes.autoAssocies + r.comptes.analogie + r.comptes.aucun, 4);
  EXPECT_EQ(e.sauvegardes, 1);
  // The tender's country is FR, the same as the active pack, so only the confirmation is asked and
  // no country question.
  ASSERT_EQ(e.d.questions.size(), 1u);
  // The U+2068/U+2069 isolates wrap each name from the file, so bidirectional text inside a name
  // cannot reorder the rest of the sentence.
  EXPECT_EQ(e.d.questions[0],
            "Créer un devis à partir du DCE de \u2068Atelier A\u2069\n« \u2068Maison Dupont\u2069 » — 3 lot(s), 4 article(s).\n\n"
            "Le devis affiché sera remplacé : enregistrez-le d'abord si nécessaire.");
  const State& s = e.s;
  ASSERT_EQ(s.sections.size(), 3u);
  EXPECT_EQ(json::stringify(s.sections[0]["numero"]), "2");
  // A lot number that is not numeric, such as "A", is replaced by the lot's position (second → 2).
  // An empty title becomes "Lot " plus that number.
  EXPECT_EQ(json::stringify(s.sections[1]["numero"]), "2");  // "A": its position
  EXPECT_EQ(champTexte(s.sections[1]["titre"]), "Lot 2");
  EXPECT_EQ(json::stringify(s.sections[2]["numero"]), "2.1");
  const json::Value& l = s.sections[0]["lignes"];
  // 12.3456 is rounded to three decimals, giving 12.346. An empty string becomes "0". An absent
  // quantity gives an empty field.
  EXPECT_EQ(champTexte(l[0]["quantite"]), "12.346");
  EXPECT_EQ(champTexte(l[1]["quantite"]), "0");
  EXPECT_EQ(champTexte(l[2]["quantite"]), "");
  EXPECT_EQ(champTexte(l[0]["refDCE"]), "2.1");
  EXPECT_TRUE(l[0]["dce"].isObject());
  // The empty lot has one empty line.
  ASSERT_EQ(s.sections[1]["lignes"].size(), 1u);
  EXPECT_EQ(champTexte(s.sections[1]["lignes"][0]["designation"]), "");
  // Head, clauses, take-off, origin.
  EXPECT_EQ(champTexte(s.devisNumero), "BROUILLON");
  EXPECT_EQ(champTexte(s.clientNom), "M. Dupont");
  EXPECT_EQ(champTexte(s.objet), "Maison Dupont");
  EXPECT_EQ(champTexte(s.adresseChantier), "2 allée des Pins");
  // The quote date comes from ctx.aujourdhui, not from the tender's own dates.
  EXPECT_EQ(champTexte(s.dateDevis), "2026-03-04");
  EXPECT_TRUE(s.numerotationDCE);
  EXPECT_EQ(json::stringify(s.dceSource),
            R"({"concepteur":"Atelier A","operation":"Maison Dupont","numero":"OP-7","phase":"Finalisé","importeLe":"2026-03-04","articles":4})");
  EXPECT_EQ(champTexte(s.cctp["generalites"]), "Clauses générales");
  // The clauses for lots and for articles are keyed by the identifiers of the new sections and
  // lines.
  EXPECT_EQ(champTexte(s.cctp["lots"][champTexte(s.sections[0]["id"])]), "Lot sols");
  EXPECT_EQ(champTexte(s.cctp["articles"][champTexte(l[0]["id"])]), "Grès 30x30");
  EXPECT_EQ(champTexte(s.metre["postes"][0]["id"]), "id900");
  // The tax rate and the schedule stay.
  EXPECT_EQ(champTexte(s.tvaRate), "5.5");
  // Compared with the text saved before the import: the payment schedule is left as it was.
  EXPECT_EQ(json::stringify(s.echeances), echeances);
  // Identifiers drawn after the take-off's: none collides with it.
  for (const json::Value& lot : s.sections.items()) {
    // substr(2) drops the two-character "id" prefix. Each number must exceed 901, the take-off's
    // highest.
    EXPECT_GT(num(champTexte(lot["id"]).substr(2)), 901) << champTexte(lot["id"]);
    for (const json::Value& li : lot["lignes"].items()) EXPECT_GT(num(champTexte(li["id"]).substr(2)), 901);
  }
  EXPECT_EQ(messageDCEImporte(r.articles), "DCE importé : 4 article(s) — pensez à « Enregistrer sous... »");
}

TEST(ImportDCE, QuestionsRefuseesRienNeChange) {
  // Belgian tender in France: the country question comes first.
  json::Value doc = J(TENDER);
  doc.set("pays", "BE");
  // Pass 0 declines the country question. Pass 1 accepts it and declines the confirmation. So
  // refus + 1 questions are asked, and in both passes nothing is saved or changed.
  for (int refus = 0; refus < 2; ++refus) {
    Essai e;
    const std::string avant = json::stringify(serializeState(e.s, PaysDevis{}));
    if (refus == 1) e.d.confirmations = {true, false};
    else e.d.confirmations = {false};
    const ResultatImportDCE r = importerDCEDepuisDonnees(e.s, doc, e.ctx);
    EXPECT_FALSE(r.importe);
    EXPECT_EQ(e.sauvegardes, 0);
    EXPECT_EQ(json::stringify(serializeState(e.s, PaysDevis{})), avant);
    ASSERT_GE(e.d.questions.size(), 1u);
    // rfind with position 0 only matches at the start, so this is a prefix check.
    EXPECT_EQ(e.d.questions[0].rfind("Ce DCE a été établi pour : Belgique.\nQUILVOR est réglé sur : France (€).", 0), 0u);
    EXPECT_EQ(e.d.questions.size(), static_cast<std::size_t>(refus + 1));
  }
}

TEST(ImportDCE, DocumentsRefuses) {
  // A wrong format, no lots, lots that are not an array, a top-level array and null all give the
  // same message, before any question.
  const char* docs[] = {R"({"format":"quilvor-dce/2","lots":[]})", R"({"format":"quilvor-dce/1"})",
                        R"({"format":"quilvor-dce/1","lots":{}})", "[]", "null"};
  for (const char* t : docs) {
    Essai e;
    try {
      importerDCEDepuisDonnees(e.s, J(t), e.ctx);
      ADD_FAILURE() << t;
    } catch (const ErreurDCE& err) {
      EXPECT_STREQ(err.what(), "ce fichier n'est pas un DCE QUILVOR (format quilvor-dce/1).");
    }
    EXPECT_TRUE(e.d.questions.empty());
  }
  // Too many articles: refused before any question.
  std::string lots = R"({"format":"quilvor-dce/1","lots":[{"numero":1,"titre":"X","articles":[)";
  // The condition i <= MAX_ARTICLES_DCE yields MAX_ARTICLES_DCE + 1 articles, one over the limit.
  for (std::size_t i = 0; i <= MAX_ARTICLES_DCE; ++i) lots += std::string(i ? "," : "") + R"({"designation":"a"})";
  Essai e;
  EXPECT_THROW(importerDCEDepuisDonnees(e.s, J(lots + "]}]}"), e.ctx), ErreurDCE);
  EXPECT_TRUE(e.d.questions.empty());
  // A file nested deeper than the reader's limit does not even parse.
  EXPECT_FALSE(json::parse(std::string(100000, '[') + std::string(100000, ']')).has_value());
}

TEST(ImportDCE, RienAReprendreRefuseSansQuestion) {
  // A tender without lot or article, or a designer's quote whose lines have
  // no designation, would only empty the open quote: refused before any
  // question, the open quote kept.
  struct Cas {
    const char* doc;
    const char* message;
  };
  // The third case is a designer's quote whose only line has a designation of one space. That line
  // is dropped, then its lot, so the message speaks of no lot.
  const Cas cas[] = {
      {R"({"format":"quilvor-dce/1","lots":[]})", "ce DCE ne contient aucun lot : il n'y a rien à reprendre dans un devis."},
      {R"({"format":"quilvor-dce/1","lots":[{"titre":"Vide","articles":[]},{"titre":"Rien"}]})",
       "ce DCE ne contient aucun article : il n'y a rien à reprendre dans un devis."},
      {R"({"produit":"CONCEPTEUR","objet":"X","sections":[{"id":"a","numero":1,"titre":"L","lignes":[{"id":"b","designation":" "}]}]})",
       "ce DCE ne contient aucun lot : il n'y a rien à reprendre dans un devis."},
      {R"({"produit":"CONCEPTEUR","sections":[]})", "ce DCE ne contient aucun lot : il n'y a rien à reprendre dans un devis."},
  };
  for (const Cas& k : cas) {
    Essai e;
    const std::string avant = json::stringify(serializeState(e.s, PaysDevis{}));
    try {
      // Conversion and import both run inside the try. Whichever of them refuses must throw
      // ErreurDCE with the expected message.
      importerDCEDepuisDonnees(e.s, documentDCEDeFichier(e.s, J(k.doc), PaysDevis{}, "2026-03-04T00:00:00.000Z"), e.ctx);
      ADD_FAILURE() << k.doc;
    } catch (const ErreurDCE& err) {
      EXPECT_STREQ(err.what(), k.message) << k.doc;
    }
    EXPECT_TRUE(e.d.questions.empty()) << k.doc;
    EXPECT_EQ(e.sauvegardes, 0);
    EXPECT_EQ(json::stringify(serializeState(e.s, PaysDevis{})), avant);
  }
}

TEST(ImportDCE, VersionsQueCeProgrammeNeLitPas) {
  // Refused with the version named, before any question: the designer's
  // mark does not make another format a designer's quote.
  struct Cas {
    const char* doc;
    const char* message;
  };
  // The format is checked before the designer's mark, so "quilvor-dce/2" with produit CONCEPTEUR
  // is refused as a format. A schemaVersion outside 1 to 5, numeric or text, is refused and quoted
  // as given.
  const Cas cas[] = {
      {R"({"format":"quilvor-dce/2","produit":"CONCEPTEUR","lots":[{"titre":"A","articles":[{"designation":"x"}]}]})",
       "ce DCE est au format « \u2068quilvor-dce/2\u2069 », que cette version de QUILVOR ne lit pas (elle lit le format quilvor-dce/1)."},
      {R"({"format":"quilvor-dce/1.5","lots":[]})",
       "ce DCE est au format « \u2068quilvor-dce/1.5\u2069 », que cette version de QUILVOR ne lit pas (elle lit le format quilvor-dce/1)."},
      {R"({"produit":"CONCEPTEUR","schemaVersion":6,"sections":[{"id":"a","numero":1,"titre":"L","lignes":[{"id":"b","designation":"Mur"}]}]})",
       "ce devis du concepteur est en version \u20686\u2069, que cette version de QUILVOR ne lit pas (versions 1 à 5)."},
      {R"({"produit":"CONCEPTEUR","schemaVersion":"v7","sections":[]})",
       "ce devis du concepteur est en version \u2068v7\u2069, que cette version de QUILVOR ne lit pas (versions 1 à 5)."},
  };
  for (const Cas& k : cas) {
    Essai e;
    try {
      documentDCEDeFichier(e.s, J(k.doc), PaysDevis{}, "2026-03-04T00:00:00.000Z");
      ADD_FAILURE() << k.doc;
    } catch (const ErreurDCE& err) {
      EXPECT_EQ(std::string(err.what()), std::string(k.message));
    }
  }
  // The format this program reads, and a designer's quote of a known
  // version, still pass.
  Essai e;
  EXPECT_NO_THROW(documentDCEDeFichier(e.s, J(TENDER), PaysDevis{}, ""));
  EXPECT_NO_THROW(documentDCEDeFichier(
      e.s, J(R"({"produit":"CONCEPTEUR","schemaVersion":5,"sections":[{"id":"a","numero":1,"titre":"L","lignes":[{"id":"b","designation":"Mur"}]}]})"),
      PaysDevis{}, ""));
}

TEST(ImportDCE, QuantitesQueLeDevisNePourraitGarder) {
  // Each article's quantity as given, what the line receives and, for one
  // refused, how the import's remarks show it (the line named).
  struct Cas {
    const char* quantite;  // JSON text; nullptr: absent
    const char* texte;
    const char* refusee;  // as the remark shows it; nullptr: kept
  };
  // Refused: negatives, 1e21 and above, texts in hexadecimal, exponent or comma form, signed
  // texts, Infinity, booleans and arrays. Each leaves the field empty. Kept: decimals rounded to
  // three places, "" and null as "0", and 1e15 written out in full. An absent quantity leaves the
  // field empty without a remark.
  const Cas cas[] = {
      {"-3", "", "-3"},
      {"1e308", "", "1e+308"},
      {"1e21", "", "1e+21"},
      {"\"0x10\"", "", "0x10"},
      {"\"1e2\"", "", "1e2"},
      {"\"-2\"", "", "-2"},
      {"\"Infinity\"", "", "Infinity"},
      {"true", "", "true"},
      {"[5]", "", "[5]"},
      {"\"12,5\"", "", "12,5"},
      {"12.3456", "12.346", nullptr},
      {"\"7.5\"", "7.5", nullptr},
      {"0", "0", nullptr},
      {"\"\"", "0", nullptr},
      {"null", "0", nullptr},
      {"1e15", "1000000000000000", nullptr},
      {nullptr, "", nullptr},
  };
  std::string articles;
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    // Article i + 1 gets the ref "1.(i+1)", so each remark can be matched to its line by index.
    articles += std::string(i ? "," : "") + R"({"ref":"1.)" + std::to_string(i + 1) + R"(","designation":"Article )" +
                std::to_string(i + 1) + "\"" + (cas[i].quantite ? std::string(R"(,"quantite":)") + cas[i].quantite : "") + "}";
  }
  Essai e;
  const ResultatImportDCE r = importerDCEDepuisDonnees(
      e.s, J(R"({"format":"quilvor-dce/1","lots":[{"numero":1,"titre":"Gros œuvre","articles":[)" + articles + "]}]}"), e.ctx);
  ASSERT_TRUE(r.importe);
  const json::Value& lignes = e.s.sections[0]["lignes"];
  std::vector<std::string> attendues;
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    EXPECT_EQ(champTexte(lignes[i]["quantite"]), cas[i].texte) << (cas[i].quantite ? cas[i].quantite : "absente");
    // Only refused quantities produce a remark, in article order. The lot is named by its number
    // 1.
    if (!cas[i].refusee) continue;
    attendues.push_back("Lot 1, ligne " + std::to_string(i + 1) + " (réf. \u20681." + std::to_string(i + 1) +
                        "\u2069) : quantité « \u2068" + cas[i].refusee + "\u2069 » refusée, laissée vide.");
  }
  EXPECT_EQ(r.remarques, attendues);
  // What the import kept passes the quote's checks (the exports' own).
  EXPECT_TRUE(validateEconomicState(e.s).empty()) << presenterErreurs(validateEconomicState(e.s));
}

TEST(ImportDCE, TitresLongsCoupesEtIsolesDansLaQuestion) {
  // A long title is cut in the question; a title with a right-to-left
  // override cannot reorder the words after it.
  json::Value doc = J(TENDER);
  const std::string long_(100000, 'x');
  doc.find("operation")->set("intitule", long_);
  // U+202E is the right-to-left override. Inside the isolate it stops at U+2069, so the words
  // after the name keep their order.
  doc.find("concepteur")->set("nom", "Atelier \u202Eévol");
  Essai e;
  e.d.confirmations = {false};
  importerDCEDepuisDonnees(e.s, doc, e.ctx);
  ASSERT_EQ(e.d.questions.size(), 1u);
  const std::string& q = e.d.questions[0];
  EXPECT_LT(q.size(), 600u);
  // The 100000-character title is cut to 200 characters plus an ellipsis, inside the isolate. The
  // whole question stays under 600 bytes.
  EXPECT_EQ(q, "Créer un devis à partir du DCE de \u2068Atelier \u202Eévol\u2069\n« \u2068" + std::string(200, 'x') +
                   "…\u2069 » — 3 lot(s), 4 article(s).\n\nLe devis affiché sera remplacé : enregistrez-le d'abord si nécessaire.");
}

TEST(ImportDCE, FichiersTropGrosEtDevisInenregistrables) {
  // A file above 16 MB is refused without being read (its size alone).
  const LectureDCE gros = lireFichierDCE("", false, 16.0 * 1024 * 1024 + 1);
  EXPECT_FALSE(gros.doc);
  EXPECT_EQ(gros.message, "Import du DCE impossible : le fichier dépasse 16 Mo : le devis qui en serait tiré ne pourrait pas être enregistré.");
  // A text that does not parse, such as "{", gets the "illisible" message instead.
  EXPECT_EQ(lireFichierDCE("{", true, 1).message, "Fichier illisible : ce n'est pas un fichier DCE QUILVOR.");
  EXPECT_TRUE(lireFichierDCE(TENDER, true, 100).doc);
  // A tender whose quote would be too large for the company service to
  // store: refused once built, the open quote kept.
  json::Value doc = J(TENDER);
  json::Value& articles = *doc.find("lots")->items()[0].find("articles");
  // 9u << 20 is 9 MiB of clauses. Two such articles give 18 MiB = 18432 KB of clauses alone, above
  // the 16 MB limit. The message therefore begins "18 4…", with a narrow no-break space as the
  // thousands separator.
  articles.items()[0].set("cctp", std::string(9u << 20, 'c'));
  articles.items()[1].set("cctp", std::string(9u << 20, 'd'));
  Essai e;
  const std::string avant = json::stringify(serializeState(e.s, PaysDevis{}));
  try {
    importerDCEDepuisDonnees(e.s, doc, e.ctx);
    ADD_FAILURE();
  } catch (const ErreurDCE& err) {
    EXPECT_EQ(std::string(err.what()).rfind("le devis tiré de ce DCE pèserait 18\u202F4", 0), 0u) << err.what();
    EXPECT_NE(std::string(err.what()).find(" Ko, au-delà des 16 Mo qu'un devis peut peser pour être enregistré."), std::string::npos);
  }
  // The refusal comes after the quote is built but before it replaces the open one, which stays
  // byte for byte as before.
  EXPECT_EQ(json::stringify(serializeState(e.s, PaysDevis{})), avant);
}

TEST(ImportDCE, IdentifiantsPropresDansLesConversions) {
  // A designer's quote whose lots and lines share identifiers gives a quote
  // whose every lot and line has its own.
  Essai e;
  const json::Value op = J(R"({"produit":"CONCEPTEUR","sections":[
    {"id":"id1","numero":1,"titre":"A","lignes":[{"id":"id2","designation":"Première"},{"id":"id2","designation":"Seconde"}]},
    {"id":"id1","numero":2,"titre":"B","lignes":[{"id":"id2","designation":"Troisième"}]}]})");
  ASSERT_TRUE(importerDCEDepuisDonnees(e.s, documentDCEDeFichier(e.s, op, PaysDevis{}, ""), e.ctx).importe);
  std::set<std::string> ids;
  std::size_t n = 0;
  for (const json::Value& lot : e.s.sections.items()) {
    ids.insert(champTexte(lot["id"]));
    ++n;
    for (const json::Value& l : lot["lignes"].items()) {
      ids.insert(champTexte(l["id"]));
      ++n;
    }
  }
  // Two lots and three lines give five identifiers. The set has five elements only if all of them
  // are distinct.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(ids.size(), n);
}

TEST(ImportDCE, DevisDuConcepteurConverti) {
  Essai e;
  // A status is set on the open quote, so the unchanged serialization at the later check shows
  // that the conversion does not touch the state.
  e.s.statut = "accepte";
  const json::Value op = J(R"({"produit":"CONCEPTEUR","statut":"finalise","objet":"Extension","pays":"FR",
    "sections":[{"id":"a","numero":4,"titre":"Fondations","lignes":[
      {"id":"x","designation":"","quantite":"1"},{"id":"y","designation":"Semelles filantes","unite":"m3","quantite":"-2"},
      {"id":"z","designation":"Longrines","unite":"ml","quantite":"7,5"}]},
      {"id":"b","numero":5,"titre":"Vide","lignes":[{"id":"w","designation":" "}]}]})");
  const std::string avant = json::stringify(serializeState(e.s, PaysDevis{}));
  const json::Value doc = documentDCEDeFichier(e.s, op, PaysDevis{}, "2026-03-04T00:00:00.000Z");
  EXPECT_EQ(json::stringify(serializeState(e.s, PaysDevis{})), avant);
  ASSERT_TRUE(estDocumentDCE(doc));
  // The line with an empty designation and lot 5, whose only line is blank, are dropped. The refs
  // are renumbered from the lot number (4.1, 4.2). Unlike the import, the conversion turns "-2"
  // into 0 and reads "7,5" as 7.5.
  EXPECT_EQ(json::stringify(doc["lots"]),
            R"([{"numero":"4","titre":"Fondations","articles":[{"ref":"4.1","designation":"Semelles filantes","unite":"m3","quantite":0},{"ref":"4.2","designation":"Longrines","unite":"ml","quantite":7.5}]}])");
  // The designer's status "finalise" becomes the operation phase "Finalisé", which the import then
  // copies into dceSource.
  EXPECT_EQ(champTexte(doc["operation"]["phase"]), "Finalisé");
  // Without a designer name in the quote, the converted document carries an empty one.
  EXPECT_EQ(json::stringify(doc["concepteur"]), R"({"nom":""})");
  ASSERT_TRUE(importerDCEDepuisDonnees(e.s, doc, e.ctx).importe);
  EXPECT_EQ(champTexte(e.s.dceSource["phase"]), "Finalisé");
  EXPECT_EQ(champTexte(e.s.sections[0]["lignes"][1]["refDCE"]), "4.2");
}

}  // namespace
}  // namespace qv
