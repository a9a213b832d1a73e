// The quote document: writing, loading every version with its migrations,
// refusals with the open quote left intact, the country question and the
// tender hand-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <set>
#include <sstream>

#include "model/document.h"
#include "model/nombres.h"
#include "support/devis.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

// Fixture directory under the source tree given by QV_SOURCE_DIR; each version N has vN.json to
// load and vN.ecrit.json, the text expected once it has been written back.
const std::string kFixtures = std::string(QV_SOURCE_DIR) + "/tests/cpp/model/fixtures/";

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, so the
// comparison using it fails instead of the test stopping.
std::string lire(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces every occurrence of de by par; the search resumes after the inserted text, so a par
// that contains de is not replaced again.
std::string remplacer(std::string s, const std::string& de, const std::string& par) {
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + par.size()))
    s.replace(p, de.size(), par);
  return s;
}

// Country pack with only the code, name, symbol, currency and default VAT set; every other member
// keeps its default.
PaysDevis pack(const std::string& code, const std::string& nom, const std::string& sym,
               const std::string& devise, Value tva) {
  PaysDevis p;
  p.code = code;
  p.nom = nom;
  p.sym = sym;
  p.deviseCode = devise;
  p.tvaDefaut = tva;
  return p;
}

// Load context set to France, with Belgium and Switzerland as the other known packs; d, when
// given, answers the questions a load asks.
ContexteChargement contexte(qvtest::FauxDialogues* d = nullptr) {
  ContexteChargement c;
  c.pays = pack("FR", "France", "€", "EUR", 10);
  c.packs = {c.pays, pack("BE", "Belgique", "€", "EUR", 21), pack("CH", "Suisse", "CHF", "CHF", 8.1)};
  c.dialogues = d;
  return c;
}

// Writes the state as JSON indented by two spaces for the context's country; the fixtures and
// every before/after comparison use this form.
std::string ecrire(const State& s, const ContexteChargement& c) {
  return json::stringify(serializeState(s, c.pays), 2);
}

// A state holding a quote that is not the default one.
State etatOuvert() {
  // The number, client and nine-hour day differ from the defaults, which lets later checks tell a
  // reset from a value left over from the open quote.
  State s = etatInitial(PaysDevis{});
  s.devisNumero = "99/012026";
  s.clientNom = "Devis ouvert";
  s.planning.set("heuresJour", 9);
  return s;
}

}  // namespace

// Fixes the exact member order of a written document, and shows that a false dceSource is written
// as null and a null metreIA as an empty list.
TEST(Document, TrenteEtUneClesDansLOrdre) {
  State s = etatInitial(PaysDevis{});
  s.dceSource = Value(false);
  s.metreIA = Value();
  // The pack passed to the writer, not the state, decides the pays and devise members.
  Value d = serializeState(s, pack("TN", "Tunisie", "DT", "TND", 19));
  std::vector<std::string> cles;
  for (const auto& [k, v] : d.members()) cles.push_back(k.str());
  EXPECT_EQ(cles, (std::vector<std::string>{
                      "schemaVersion", "appVersion", "pays", "devise", "devisNumero", "dateDevis",
                      "statut", "clientNom", "planning", "planningActualise", "metre",
                      "clientAdresse", "objet", "adresseChantier", "sections", "remise", "tvaRate",
                      "tvaMotif", "rgBase", "echeances", "multiBlocs", "blocs", "blocNumerotation",
                      "situations", "commandes", "produit", "cctp", "ccap", "numerotationDCE",
                      "dceSource", "metreIA"}));
  EXPECT_EQ(d["schemaVersion"], Value(5));
  EXPECT_EQ(d["appVersion"].str(), "1.0");
  EXPECT_EQ(d["pays"].str(), "TN");
  EXPECT_EQ(d["devise"].str(), "TND");
  EXPECT_EQ(d["produit"].str(), "ENTREPRISE");
  EXPECT_TRUE(d["dceSource"].isNull());
  EXPECT_EQ(json::stringify(d["metreIA"]), "[]");
  EXPECT_EQ(json::stringify(d["numerotationDCE"]), "false");
  // The direct text writer must give the same bytes as stringify of the object, unindented.
  EXPECT_EQ(serializeStateTexte(s, pack("TN", "Tunisie", "DT", "TND", 19)), json::stringify(d));
}

// Each version read back and written out: the migrated document, then the
// same bytes again after a second load.
TEST(Document, VersionsUnACinqLuesEtReecrites) {
  // Taken once before the loop; the date a load fills in is replaced by AUJOURDHUI so the fixtures
  // do not change from one day to the next.
  const std::string aujourdhui = aujourdhuiIso();
  for (int v = 1; v <= 5; ++v) {
    const std::string nom = "v" + std::to_string(v);
    SCOPED_TRACE(nom);
    State s = etatOuvert();
    ContexteChargement c = contexte();
    ResultatChargement r = loadFromText(s, lire(kFixtures + nom + ".json"), c);
    ASSERT_EQ(r.issue, IssueChargement::Charge) << r.message;
    std::string ecrit = remplacer(ecrire(s, c), aujourdhui, "AUJOURDHUI") + "\n";
    const std::string attendu = kFixtures + nom + ".ecrit.json";
    // With QV_REECRIRE_FIXTURES set, the expected files are rewritten from the current output, so
    // the comparison that follows passes by construction.
    if (std::getenv("QV_REECRIRE_FIXTURES")) std::ofstream(attendu, std::ios::binary) << ecrit;
    EXPECT_EQ(ecrit, lire(attendu));
    // The text written straight from the state is the document's own text.
    EXPECT_EQ(serializeStateTexte(s, c.pays), json::stringify(serializeState(s, c.pays)));

    // Loading the written text again must write the same bytes, which shows that the migrated form
    // is stable.
    const std::string premier = ecrire(s, c);
    State t = etatOuvert();
    ASSERT_EQ(loadFromText(t, premier, c).issue, IssueChargement::Charge);
    EXPECT_EQ(ecrire(t, c), premier) << "loadFromData(serializeState()) change le document";
  }
}

// Before version 4 the discount is an amount turned into a percentage of the lots' total: 50 on
// 1000 gives 5, 2000 is capped at 100, a zero total or a negative amount gives 0, and the version
// 2 text 25,5 is read with a decimal comma as 2.55. From version 4 it is kept as written, and a
// missing one becomes 0.
TEST(Document, MigrationsDeLaRemiseEtDesPrixDeSousDetail) {
  struct Cas {
    const char* nom;
    int version;
    Value remise;
    double montantLot;
    Value attendue;
  } cas[] = {
      {"v3 50 sur 1000", 3, 50, 1000, 5},
      {"v3 2000 sur 1000", 3, 2000, 1000, 100},
      {"v3 lots à 0", 3, 50, 0, 0},
      {"v3 remise négative", 3, -10, 1000, 0},
      {"v2 texte 25,5 sur 1000", 2, "25,5", 1000, 2.55},
      {"v4 gardée telle quelle", 4, "5", 1000, "5"},
      {"v4 absente", 4, Value(), 1000, 0},
  };
  for (auto& c : cas) {
    Value lignes = Value::array();
    lignes.push(qvtest::ligneMontant("l1", c.montantLot));
    Value d = Value::object();
    d.set("schemaVersion", c.version);
    Value lots = Value::array();
    lots.push(qvtest::lot("s1", 1, "Lot", lignes));
    d.set("sections", lots);
    // A null case leaves the member out of the document altogether.
    if (!c.remise.isNull()) d.set("remise", c.remise);
    State s = etatOuvert();
    ASSERT_EQ(loadFromData(s, d, contexte()).issue, IssueChargement::Charge) << c.nom;
    EXPECT_EQ(s.remise, c.attendue) << c.nom;
  }
  // 3,333.33 × 1.35: a version 4 line price of 4499.99 becomes 4500.00; a
  // version 5 one stays.
  for (int v : {4, 5}) {
    // 3333.33 × 1.35 = 4499.9955, which rounds to 4500.00; only the version 4 load recomputes the
    // line price from its breakdown.
    Value d = J(R"({"sections":[{"id":"s","numero":1,"lignes":[{"id":"l","designation":"Charpente",
      "quantite":"1","pu":"4499.99","sousDetail":{"fourniture":[{"quantite":"1","pu":"3333.33"}],"coef":1.35}}]}]})");
    d.set("schemaVersion", v);
    State s = etatOuvert();
    ASSERT_EQ(loadFromData(s, d, contexte()).issue, IssueChargement::Charge);
    EXPECT_EQ(s.sections[0]["lignes"][0]["pu"].str(), v == 4 ? "4500.00" : "4499.99");
  }
}

TEST(Document, RefusLaissentLeDevisOuvertIntact) {
  struct Cas {
    const char* nom;
    std::string texte;
    const char* message;
  } cas[] = {
      {"null", "null", "Le fichier ne contient pas un devis QUILVOR valide."},
      {"nombre", "5", "Le fichier ne contient pas un devis QUILVOR valide."},
      {"liste", "[]", "Le fichier ne contient pas un devis QUILVOR valide."},
      {"texte illisible", "{\"sections\":", "Le fichier ne contient pas un devis QUILVOR valide."},
      {"trop profond", std::string(300, '[') + std::string(300, ']'),
       "Le fichier ne contient pas un devis QUILVOR valide."},
      {"version 6", R"({"schemaVersion":6})", "Version de fichier de devis non prise en charge."},
      {"version abc", R"({"schemaVersion":"abc"})", "Version de fichier de devis non prise en charge."},
      {"version -1", R"({"schemaVersion":-1})", "Version de fichier de devis non prise en charge."},
      {"version blanche", R"({"schemaVersion":" "})", "Version de fichier de devis non prise en charge."},
      {"lots en texte", R"({"schemaVersion":5,"sections":"lots"})",
       "Fichier de devis abime : la liste des lots est illisible."},
      {"lot sans lignes", R"({"schemaVersion":5,"sections":[{"id":"a","numero":1}]})",
       "Fichier de devis abime : les lignes du lot 1 sont illisibles."},
      {"ligne nulle",
       R"({"schemaVersion":5,"sections":[{"id":"a","lignes":[]},{"id":"b","lignes":[{"id":"x"},null]}]})",
       "Fichier de devis abime : la ligne 2 du lot 2 est illisible."},
      {"lot nul", R"({"schemaVersion":4,"sections":[null]})",
       "Fichier de devis abime : le lot 1 est illisible."},
  };
  // Each refusal must leave the written state and the open situations window exactly as they were.
  for (auto& c : cas) {
    State s = etatOuvert();
    s.fenetres.situationsOuvert = true;
    ContexteChargement ctx = contexte();
    const std::string avant = ecrire(s, ctx);
    ResultatChargement r = loadFromText(s, c.texte, ctx);
    EXPECT_EQ(r.issue, IssueChargement::Refuse) << c.nom;
    EXPECT_EQ(r.message, c.message) << c.nom;
    EXPECT_EQ(ecrire(s, ctx), avant) << c.nom;
    EXPECT_TRUE(s.fenetres.situationsOuvert) << c.nom;
    // An import refuses what opening refuses, with the same message.
    if (auto d = json::parse(c.texte)) {
      EXPECT_EQ(verifierDevis(*d, ctx.pays), c.message) << c.nom;
    }
  }
  // A document that opens passes the import's checks.
  EXPECT_EQ(verifierDevis(*json::parse(R"({"schemaVersion":5,"sections":[{"id":"a","lignes":[]}]})"), contexte().pays), "");
}

// The counter must end above the largest idN found anywhere, keys included: 312 from the breakdown
// gives id313 next, while id9999 inside a sentence does not count.
TEST(Document, LeCompteurDIdentifiantsPasseCeuxDuDevisCharge) {
  // Lines, lots, breakdowns and any other member: values and keys alike.
  const std::string accepte =
      R"({"schemaVersion":5,"sections":[{"id":"id40","lignes":[{"id":"id7","sousDetail":{"id312":1}}]}],)"
      R"("metre":{"postes":[{"id":"id88"}]},"notes":"id9999 en texte"})";
  const std::string refuse = R"({"schemaVersion":6,"sections":[{"id":"id500","lignes":[]}]})";
  for (bool texte : {true, false}) {
    SCOPED_TRACE(texte ? "texte" : "données");
    const auto charger = [&](State& s, const std::string& doc) {
      return texte ? loadFromText(s, doc, contexte()) : loadFromData(s, *json::parse(doc), contexte());
    };
    State s = etatOuvert();
    reinitialiserCompteurIds();
    // A refused load must not raise the counter, even from the identifiers it has read.
    ASSERT_EQ(charger(s, refuse).issue, IssueChargement::Refuse);
    EXPECT_EQ(compteurIds(), 0u);
    ASSERT_EQ(charger(s, accepte).issue, IssueChargement::Charge);
    EXPECT_EQ(nextId(), "id313");
    // A later quote with smaller identifiers never lowers it.
    ASSERT_EQ(charger(s, R"({"schemaVersion":5,"sections":[{"id":"id2","lignes":[]}]})").issue,
              IssueChargement::Charge);
    EXPECT_EQ(nextId(), "id314");
  }
  reinitialiserCompteurIds();
}

TEST(Document, ValeursParDefautALaLecture) {
  ContexteChargement c = contexte();
  State s = etatOuvert();
  ASSERT_EQ(loadFromData(s, J(R"({"schemaVersion":5,"sections":[]})"), c).issue,
            IssueChargement::Charge);
  // An empty lot list is replaced by six default lots.
  EXPECT_EQ(s.sections.size(), 6u) << "six lots par défaut";
  // With no rate in the document, the France pack's 10 is used.
  EXPECT_EQ(s.tvaRate, Value(10)) << "taux du pack";
  EXPECT_EQ(s.planning["heuresJour"], Value(7)) << "planning par défaut, pas celui du devis ouvert";
  EXPECT_EQ(s.statut, "brouillon");
  EXPECT_EQ(s.devisNumero.str(), "");
  // A missing date becomes today's.
  EXPECT_EQ(s.dateDevis.str(), aujourdhuiIso());
  EXPECT_EQ(s.echeances.size(), 0u);
  EXPECT_EQ(json::stringify(s.metre), "{\"postes\":[]}");
  EXPECT_EQ(s.ccap.size(), 18u);

  s.fenetres.situationsOuvert = true;
  s.fenetres.commandesOuvert = true;
  ASSERT_EQ(loadFromData(s, J(R"({"schemaVersion":5,"tvaRate":"5,5","statut":"accepte","rgBase":"ht",
                                   "sections":[{"id":"id40","lignes":[]}]})"), c).issue,
            IssueChargement::Charge);
  EXPECT_EQ(s.tvaRate.str(), "5,5");
  EXPECT_EQ(s.statut, "accepte");
  // The lower-case ht in the document is not kept: the state holds TTC.
  EXPECT_EQ(s.rgBase, "TTC");
  // A successful load closes the situations and orders windows.
  EXPECT_FALSE(s.fenetres.situationsOuvert);
  EXPECT_FALSE(s.fenetres.commandesOuvert);
  // Identifiers drawn after loading lie above those of the document.
  EXPECT_GE(std::stoll(nextId().substr(2)), 41);
}

TEST(Document, QuestionDuPays) {
  const std::string belge = R"({"schemaVersion":5,"pays":"BE","tvaRate":21,"sections":[{"id":"a","lignes":[]}]})";
  const std::string question =
      "Ce devis a été établi pour : Belgique (€).\nQUILVOR est réglé sur : France (€).\n\n"
      "Basculer QUILVOR sur Belgique pour ouvrir ce devis ?\n"
      "(Annuler = l'ouvrir quand même avec les réglages actuels)";
  {
    qvtest::FauxDialogues d;
    State s = etatOuvert();
    ContexteChargement c = contexte(&d);
    const std::string avant = ecrire(s, c);
    ResultatChargement r = loadFromText(s, belge, c);
    // The switch answer returns ChangementPays with the target code and loads nothing, leaving the
    // reload to the caller.
    EXPECT_EQ(r.issue, IssueChargement::ChangementPays);
    EXPECT_EQ(r.pays, "BE");
    EXPECT_EQ(d.questions, std::vector<std::string>{question});
    EXPECT_EQ(ecrire(s, c), avant) << "rien n'est chargé avant le rechargement";
  }
  {
    qvtest::FauxDialogues d;
    // Cancel opens the quote under the current France settings, while the document's own 21 % rate
    // is kept.
    d.confirmations = {false};
    State s = etatOuvert();
    ContexteChargement c = contexte(&d);
    ASSERT_EQ(loadFromText(s, belge, c).issue, IssueChargement::Charge);
    EXPECT_EQ(serializeState(s, c.pays)["pays"].str(), "FR") << "ouvert avec les réglages actuels";
    EXPECT_EQ(s.tvaRate, Value(21));
  }
  // A damaged file of another country is refused before any question.
  for (const char* abime : {R"({"schemaVersion":5,"pays":"BE","sections":[null]})",
                            R"({"schemaVersion":9,"pays":"CH"})"}) {
    qvtest::FauxDialogues d;
    State s = etatOuvert();
    EXPECT_EQ(loadFromText(s, abime, contexte(&d)).issue, IssueChargement::Refuse);
    EXPECT_TRUE(d.questions.empty()) << abime;
  }
  // Unknown or same country: no question.
  for (const char* doc : {R"({"pays":"XX"})", R"({"pays":"FR"})", R"({"pays":5})"}) {
    qvtest::FauxDialogues d;
    State s = etatOuvert();
    EXPECT_EQ(loadFromText(s, doc, contexte(&d)).issue, IssueChargement::Charge);
    EXPECT_TRUE(d.questions.empty()) << doc;
  }
}

TEST(Document, DonneesDce) {
  std::vector<std::string> recus;
  ImportDce reponse = ImportDce::Importe;
  bool echec = false;
  ContexteChargement c = contexte();
  // The import hook records each document handed to it, throws when echec is set, and otherwise
  // returns the chosen answer.
  c.importerDCE = [&](const Value& d) {
    recus.push_back(json::stringify(d));
    if (echec) throw std::runtime_error("ce fichier n'est pas un DCE QUILVOR (format quilvor-dce/1).");
    return reponse;
  };
  State s = etatOuvert();
  const std::string avant = ecrire(s, c);
  ResultatChargement r = loadFromText(s, R"({"format":"quilvor-dce/1","lots":[]})", c);
  EXPECT_EQ(r.issue, IssueChargement::DceImporte);
  EXPECT_EQ(r.message, "DCE importé");
  // A quote document marked CONCEPTEUR is also handed to the tender import rather than loaded as a
  // quote.
  r = loadFromText(s, R"({"schemaVersion":5,"produit":"CONCEPTEUR","sections":[]})", c);
  EXPECT_EQ(r.issue, IssueChargement::DceImporte);
  EXPECT_EQ(recus.size(), 2u);
  reponse = ImportDce::Decline;
  EXPECT_EQ(loadFromText(s, R"({"format":"quilvor-dce/1"})", c).issue, IssueChargement::DceDecline);
  // An import that cannot run yet leaves the quote as it was, to be asked again.
  reponse = ImportDce::Attente;
  r = loadFromText(s, R"({"format":"quilvor-dce/1"})", c);
  EXPECT_EQ(r.issue, IssueChargement::DceAttente);
  // The JSON form begins with the issue member, just after the opening brace.
  EXPECT_EQ(json::stringify(resultatVersJson(r))
                .find(R"("issue":"dceAttente")"), 1u);
  echec = true;
  r = loadFromText(s, R"({"format":"quilvor-dce/1"})", c);
  // An exception thrown by the import becomes a refusal that carries its message.
  EXPECT_EQ(r.issue, IssueChargement::Refuse);
  EXPECT_EQ(r.message, "ce fichier n'est pas un DCE QUILVOR (format quilvor-dce/1).");
  EXPECT_EQ(json::stringify(resultatVersJson(r)),
            R"({"issue":"refuse","message":"ce fichier n'est pas un DCE QUILVOR (format quilvor-dce/1).","pays":""})");
  EXPECT_EQ(ecrire(s, c), avant) << "le modèle ne touche pas au devis : l'import s'en charge";
}

// A lone surrogate escape ("\ud800", as JSON.stringify writes one) read from
// an opened file or the service never reaches the model: what is written
// back holds U+FFFD, which every JSON reader accepts.
TEST(Document, SurrogatIsoleRemplaceAuChargement) {
  State s = etatOuvert();
  ContexteChargement ctx = contexte();
  const std::string texte =
      R"({"schemaVersion":5,"clientNom":"Client \udc00","sections":[{"id":"a","titre":"Lot \ud800",)"
      R"("lignes":[{"id":"x","designation":"Mur \ud800 test","quantite":"1","pu":"2"}]}]})";
  ASSERT_EQ(loadFromText(s, texte, ctx).issue, IssueChargement::Charge);
  const std::string ecrit = ecrire(s, ctx);
  EXPECT_EQ(ecrit.find("\\ud"), std::string::npos) << ecrit;
  // EF BF BD is the UTF-8 encoding of U+FFFD.
  EXPECT_NE(ecrit.find("Mur \xEF\xBF\xBD test"), std::string::npos);
  EXPECT_EQ(json::stringify(s.clientNom), "\"Client \xEF\xBF\xBD\"");
}

namespace {

// Every lot and line identifier of the open quote, in order.
std::vector<std::string> identifiants(const State& s) {
  // Read through champTexte, so a missing or numeric identifier shows as whatever text that
  // function gives it.
  std::vector<std::string> ids;
  for (const Value& lot : s.sections.items()) {
    ids.push_back(champTexte(lot["id"]));
    for (const Value& l : lot["lignes"].items()) ids.push_back(champTexte(l["id"]));
  }
  return ids;
}

}  // namespace

TEST(Document, IdentifiantsEnDoubleRenumerotes) {
  // Two lots "id1", three lines "id2", a line "id7" further on, a line
  // without identifier and one whose identifier is a number: the first of
  // each identifier keeps it, the others get new ones that no line holds.
  const std::string doc = R"({"schemaVersion":5,"sections":[
    {"id":"id1","numero":1,"titre":"A","lignes":[{"id":"id2","designation":"Première","quantite":"1","pu":"10"},
                                                 {"id":"id2","designation":"Seconde","quantite":"2","pu":"20"}]},
    {"id":"id1","numero":2,"titre":"B","lignes":[{"id":"id2","designation":"Troisième","quantite":"3","pu":"30"},
                                                 {"designation":"Sans identifiant"},{"id":4,"designation":"Nombre"},
                                                 {"id":"id7","designation":"Quatrième"}]}]})";
  for (int parTexte = 0; parTexte < 2; ++parTexte) {
    reinitialiserCompteurIds();
    ContexteChargement c = contexte();
    State s = etatOuvert();
    const ResultatChargement r = parTexte ? loadFromText(s, doc, c) : loadFromData(s, J(doc), c);
    ASSERT_EQ(r.issue, IssueChargement::Charge) << r.message;
    const std::vector<std::string> ids = identifiants(s);
    // Two lots and six lines give eight identifiers; the second id1, the second and third id2, the
    // missing one and the numeric 4 are renumbered, five in all, which is the count the notice
    // gives.
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids[0], "id1");
    EXPECT_EQ(ids[1], "id2");
    EXPECT_EQ(ids[7], "id7");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << json::stringify(s.sections);
    // The rows keep their content and order; only identifiers change.
    EXPECT_EQ(champTexte(s.sections[0]["lignes"][1]["designation"]), "Seconde");
    EXPECT_EQ(champTexte(s.sections[1]["lignes"][0]["pu"]), "30");
    // Each row is now found by its own identifier.
    EXPECT_EQ(findLine(s, ids[3], ids[4]), &s.sections[1]["lignes"][0]);
    EXPECT_EQ(r.avis, "Identifiants en double : 5 lot(s) ou ligne(s) renuméroté(s), le premier de chaque identifiant garde le sien.");
    EXPECT_NE(json::stringify(resultatVersJson(r)).find(R"("avis":"Identifiants en double : 5 )"), std::string::npos);
    // A document without duplicates loads without notice, identifiers as they were.
    State t = etatOuvert();
    // The written output no longer holds duplicates, so reloading it gives no notice and keeps
    // every identifier.
    const ResultatChargement propre = loadFromText(t, ecrire(s, c), c);
    EXPECT_EQ(propre.issue, IssueChargement::Charge);
    EXPECT_EQ(propre.avis, "");
    EXPECT_EQ(identifiants(t), ids);
  }
}

TEST(Document, LimitesDitesDansLeRefus) {
  // Beyond each bound a document is refused, the bound and its reason said,
  // the open quote left as it was; at the bound it opens.
  auto devis = [](std::size_t lots, std::size_t lignes, std::size_t situations, std::size_t commandes) {
    std::string t = R"({"schemaVersion":5,"sections":[)";
    for (std::size_t i = 0; i < lots; ++i) {
      // Every lot gets number 1 and only the first lot gets lines, so the lot count and the line
      // count vary on their own.
      t += std::string(i ? "," : "") + R"({"id":"a)" + std::to_string(i) + R"(","numero":1,"titre":"L","lignes":[)";
      const std::size_t n = i == 0 ? lignes : 0;
      for (std::size_t k = 0; k < n; ++k) t += std::string(k ? "," : "") + R"({"id":"b)" + std::to_string(k) + R"("})";
      t += "]}";
    }
    t += R"(],"situations":[)";
    for (std::size_t k = 0; k < situations; ++k) t += std::string(k ? "," : "") + R"({"numero":)" + std::to_string(k + 1) + "}";
    t += R"(],"commandes":[)";
    for (std::size_t k = 0; k < commandes; ++k) t += std::string(k ? "," : "") + "{}";
    return t + "]}";
  };
  struct Cas {
    std::string doc;
    std::string message;  // empty: opens
  };
  const Cas cas[] = {
      {devis(1, 20000, 200, 1000), ""},
      {devis(2000, 1, 0, 0), ""},
      {devis(1, 20001, 0, 0), "Ce devis compte 20\u202F001 lignes : 20\u202F000 au plus (au-delà, la page ne répondrait plus en l'affichant)."},
      {devis(2001, 1, 0, 0), "Ce devis compte 2\u202F001 lots : 2\u202F000 au plus (au-delà, la page ne répondrait plus en l'affichant)."},
      {devis(1, 1, 201, 0), "Ce devis compte 201 situations : 200 au plus (soit une par mois pendant plus de seize ans ; au-delà, la fenêtre des situations ne répondrait plus)."},
      {devis(1, 1, 0, 1001), "Ce devis compte 1\u202F001 demandes de prix fournisseur : 1\u202F000 au plus (au-delà, la fenêtre des demandes ne répondrait plus)."},
  };
  // Situations with an entry for each of their lines: 2,000 lines over 60
  // situations open, one more situation does not (its save would weigh more
  // than a save may carry).
  auto saisies = [](std::size_t lignes, std::size_t situations) {
    // Each situation holds one progress entry per line, so the entries number lines × situations:
    // 2,000 × 60 = 120,000 opens, 2,000 × 61 = 122,000 is refused.
    std::string t = R"({"schemaVersion":5,"sections":[{"id":"a","numero":1,"titre":"L","lignes":[)";
    std::string av;
    for (std::size_t k = 0; k < lignes; ++k) {
      t += std::string(k ? "," : "") + R"({"id":"b)" + std::to_string(k) + R"("})";
      av += std::string(k ? "," : "") + R"("b)" + std::to_string(k) + R"(":{"mode":"qte","base":"cumul","valeur":"1"})";
    }
    t += R"(]}],"situations":[)";
    for (std::size_t k = 0; k < situations; ++k) {
      t += std::string(k ? "," : "") + R"({"numero":)" + std::to_string(k + 1) + R"(,"avancement":{)" + av + "}}";
    }
    return t + "]}";
  };
  const Cas parSaisies[] = {
      {saisies(2000, 60), ""},
      {saisies(2000, 61), "Ce devis compte 122\u202F000 saisies d'avancement (lignes × situations) : 120\u202F000 au plus "
                          "(les situations sont enregistrées avec le devis, et un enregistrement ne peut dépasser 16 Mo)."},
  };
  // Only the issue and the message are checked here, not that the open quote is kept.
  for (const Cas& k : parSaisies) {
    ContexteChargement c = contexte();
    State s = etatOuvert();
    const ResultatChargement r = loadFromText(s, k.doc, c);
    EXPECT_EQ(r.issue, k.message.empty() ? IssueChargement::Charge : IssueChargement::Refuse) << r.message;
    if (!k.message.empty()) {
      EXPECT_EQ(r.message, k.message);
    }
  }
  for (const Cas& k : cas) {
    ContexteChargement c = contexte();
    State s = etatOuvert();
    const std::string avant = ecrire(s, c);
    const ResultatChargement r = loadFromText(s, k.doc, c);
    if (k.message.empty()) {
      EXPECT_EQ(r.issue, IssueChargement::Charge) << r.message;
      continue;
    }
    EXPECT_EQ(r.issue, IssueChargement::Refuse);
    EXPECT_EQ(r.message, k.message);
    EXPECT_EQ(ecrire(s, c), avant);
    // The check of the quote list's import says the same.
    EXPECT_EQ(verifierDevis(J(k.doc), c.pays), k.message);
  }
}

TEST(Document, FormatsDeDceInconnusPassentParLImport) {
  // A tender document of another version, even without the designer's
  // mark, goes to the tender import, which names the version it refuses:
  // never loaded as a quote (six empty default lots over the open quote).
  std::vector<std::string> recus;
  ContexteChargement c = contexte();
  // Every hand-over throws, so the loop expects a refusal with the import's message each time.
  c.importerDCE = [&](const Value& d) -> ImportDce {
    recus.push_back(champTexte(d["format"]));
    throw std::runtime_error("ce DCE est au format « quilvor-dce/2 »…");
  };
  State s = etatOuvert();
  const std::string avant = ecrire(s, c);
  for (const char* doc : {R"({"format":"quilvor-dce/2","lots":[{"titre":"X","articles":[{"designation":"a"}]}]})",
                          R"({"format":"quilvor-dce/2","produit":"CONCEPTEUR","lots":[]})"}) {
    const ResultatChargement r = loadFromText(s, doc, c);
    EXPECT_EQ(r.issue, IssueChargement::Refuse) << doc;
    EXPECT_EQ(r.message, "ce DCE est au format « quilvor-dce/2 »…");
  }
  EXPECT_EQ(recus, (std::vector<std::string>{"quilvor-dce/2", "quilvor-dce/2"}));
  // A quilvor-dce format of any version counts as tender data; a quilvor-devis format with a
  // schema version does not.
  EXPECT_TRUE(estDonneeDce(J(R"({"format":"quilvor-dce/9"})")));
  EXPECT_FALSE(estDonneeDce(J(R"({"format":"quilvor-devis/1","schemaVersion":5})")));
  EXPECT_EQ(ecrire(s, c), avant);
}

namespace {

// A text whose reading runs out of memory half-way.
class SourceEpuisee : public json::Source {
 public:
  // Yields debut in pieces of at most place bytes, then throws std::bad_alloc on the next read
  // instead of signalling the end.
  explicit SourceEpuisee(std::string debut) : debut_(std::move(debut)) {}
  std::size_t lire(char* dest, std::size_t place) override {
    if (lu_ >= debut_.size()) throw std::bad_alloc();
    const std::size_t n = std::min(place, debut_.size() - lu_);
    debut_.copy(dest, n, lu_);
    lu_ += n;
    return n;
  }

 private:
  std::string debut_;
  std::size_t lu_ = 0;
};

}  // namespace

TEST(Document, MemoireEpuiseeEnLisantDitPourquoi) {
  // The text stops inside the lots list with a trailing comma, so the reader always asks for more
  // and gets bad_alloc before the document is complete.
  std::string debut = R"({"format":"quilvor-dce/1","lots":[)";
  for (int i = 0; i < 2000; ++i) debut += R"({"titre":"Lot de texte assez long pour être alloué","articles":[]},)";
  bool importe = false;
  ContexteChargement c = contexte();
  c.importerDCE = [&](const Value&) {
    importe = true;
    return ImportDce::Importe;
  };
  State s = etatOuvert();
  const std::string avant = ecrire(s, c);
  SourceEpuisee source(debut);
  const ResultatChargement r = loadFromText(s, source, c);
  EXPECT_EQ(r.issue, IssueChargement::Refuse);
  EXPECT_EQ(r.message, "Mémoire insuffisante pour lire ce fichier : il est trop grand pour cette page.");
  // The exception comes during reading, so the import hook is never reached.
  EXPECT_FALSE(importe);
  EXPECT_EQ(ecrire(s, c), avant);
  // The import itself running out of memory says the same.
  c.importerDCE = [](const Value&) -> ImportDce { throw std::bad_alloc(); };
  EXPECT_EQ(loadFromText(s, R"({"format":"quilvor-dce/1","lots":[]})", c).message, r.message);
}
