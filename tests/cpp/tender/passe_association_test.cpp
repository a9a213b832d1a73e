// The matching pass in steps: whatever the step size, the quote it leaves
// and the report drawn from it are those of the pass in one go, to the
// byte; until its end it writes nothing; a quote that changed under it is
// left alone; the import in three steps is the import in one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "prices/defauts.h"
#include "model/nombres.h"
#include "support/devis.h"
#include "tender/correspondance.h"
#include "tender/dce.h"
#include "tender/rapport_dce.h"

namespace qv {
namespace {

using json::Value;

// A tender of `n` lines in lots of 40 made from the default catalogue's
// titles (as they are, completed, cut; units kept, changed or left out),
// beside what the pass must leave alone or redo: a manual choice, a line
// typed by the user, an earlier result, an assistant's line, a line that is
// not a record, a lot without lines.
State devisDCE(int n) {
  State s = etatInitial(PaysDevis{});
  Value base = basePrixLivree();
  s.catalog = catalogueLivre();
  appliquerAjoutsDefauts(base, s.catalog);
  const auto& cat = s.catalog.items();
  const char* ajouts[] = {"", " y compris sujétions", " selon plans", " (variante)"};
  const char* unites[] = {"m²", "ml", "U", "m3", "forfait", "", "kg"};
  s.sections = Value::array();
  Value lot;
  for (int k = 0; k < n; ++k) {
    if (k % 40 == 0) {
      if (k) s.sections.push(std::move(lot));
      lot = emptySection(k / 40 + 1, champTexte(cat[(k * 13) % cat.size()]["lot"]));
      lot.set("lignes", Value::array());
    }
    const Value& a = cat[(k * 7) % cat.size()];
    std::string designation = champTexte(a["titre"]) + ajouts[k % 4];
    if (k % 11 == 5) designation = designation.substr(0, designation.size() / 2);
    Value l = emptyLine();
    l.set("designation", designation);
    l.set("unite", k % 3 ? champTexte(a["unite"]) : std::string(unites[k % 7]));
    l.set("quantite", std::to_string(1 + k % 9));
    l.set("refDCE", std::to_string(k / 40 + 1) + "." + std::to_string(k % 40 + 1));
    if (k % 17 == 3) appliquerSousDetail(l, &cat[(k * 3) % cat.size()], "manuel", 1);
    if (k % 19 == 4) appliquerSousDetail(l, &cat[k % cat.size()], "auto", 0.9);
    lot.find("lignes")->push(std::move(l));
    if (k % 23 == 7) {
      Value libre = emptyLine();
      libre.set("designation", "Ligne ajoutée");
      libre.set("pu", "12");
      lot.find("lignes")->push(std::move(libre));
      Value ia = emptyLine();
      ia.set("designation", champTexte(cat[(k * 5) % cat.size()]["titre"]));
      ia.set("iaMetre", Value::object());
      lot.find("lignes")->push(std::move(ia));
      lot.find("lignes")->push(Value("pas une ligne"));
    }
  }
  s.sections.push(std::move(lot));
  s.sections.push(emptySection(99, "Lot vide"));
  return s;
}

std::string texte(const State& s) { return serializeStateTexte(s, PaysDevis{}); }

// Equal texts, or where they part (a few dozen characters of each).
::testing::AssertionResult memes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t debut = i < 40 ? 0 : i - 40;
  return ::testing::AssertionFailure() << "différents à partir de l'octet " << i << " :\n  " << a.substr(debut, 120)
                                       << "\n  " << b.substr(debut, 120);
}

// Every pass draws the identifiers of its breakdowns' components from the
// same point, as a first pass after start-up would.
void memeCompteur(std::uint64_t compteur) {
  reinitialiserCompteurIds();
  releverCompteurIds(compteur);
}

std::string rapport(const State& s) { return rapportDCEHTML(s, indexerCatalogue(s.catalog)); }

TEST(PasseAssociation, EnEtapesDeToutesTaillesCommeEnUneFois) {
  const State depart = devisDCE(130);
  const std::uint64_t compteur = compteurIds();
  State uneFois = depart;
  const ComptesAssociation attendu = associerSousDetailsDCE(uneFois);
  const std::string quoteAttendu = texte(uneFois);
  const std::string rapportAttendu = rapport(uneFois);
  ASSERT_NE(quoteAttendu, texte(depart));
  // Every kind of outcome is there.
  ASSERT_GT(attendu.autoAssocies, 0);
  ASSERT_GT(attendu.analogie, 0);
  ASSERT_GT(attendu.aucun, 0);

  const std::size_t aPasser = static_cast<std::size_t>(attendu.autoAssocies + attendu.analogie + attendu.aucun);
  for (const std::size_t taille : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, aPasser,
                                   aPasser + 1, std::size_t{5000}, SIZE_MAX}) {
    SCOPED_TRACE("étapes de " + std::to_string(taille));
    memeCompteur(compteur);
    State s = depart;
    PasseAssociation p = commencerAssociation(s);
    ASSERT_EQ(p.lignes.size(), aPasser);
    std::size_t etapes = 0;
    while (!avancerAssociation(p, s, taille)) {
      ++etapes;
      ASSERT_LE(etapes, aPasser);
      // Nothing is written on the quote before the end.
      if (etapes == 1) {
        EXPECT_TRUE(memes(texte(s), texte(depart)));
      }
    }
    ++etapes;
    EXPECT_EQ(etapes, (aPasser + std::min(taille, aPasser) - 1) / std::min(taille, aPasser));
    EXPECT_TRUE(associationFinie(p));
    EXPECT_TRUE(memes(texte(s), texte(depart)));
    // A finished pass asked for more stays finished.
    EXPECT_TRUE(avancerAssociation(p, s, taille));
    ComptesAssociation c;
    // The record moved before its end: its results point into its own copy
    // of the catalogue, wherever it is.
    PasseAssociation deplacee = std::move(p);
    ASSERT_TRUE(terminerAssociation(s, std::move(deplacee), c));
    EXPECT_EQ(c.autoAssocies, attendu.autoAssocies);
    EXPECT_EQ(c.analogie, attendu.analogie);
    EXPECT_EQ(c.aucun, attendu.aucun);
    EXPECT_TRUE(memes(texte(s), quoteAttendu));
    EXPECT_TRUE(memes(rapport(s), rapportAttendu));
  }
}

// The writing that frees nothing ("↻ Relancer"'s, over a quote priced
// before, where most lines get what they held): the quote it leaves is
// terminerAssociation's, to the byte, whatever the lines held (nothing
// yet, the same results, others, some of the members or none of them: a
// member a line lacks comes back in the same place); the pass then holds
// what each line held, a member it lacked as null.
TEST(PasseAssociation, EcritureSansLiberationCommeTerminer) {
  State premiere = devisDCE(130);
  associerSousDetailsDCE(premiere);
  // Some lines changed since: a price typed, a result lost, a breakdown
  // taken away, members removed.
  auto& lignes = premiere.sections.items()[1].find("lignes")->items();
  lignes[0].set("pu", "99.00");
  lignes[1].erase("dce");
  lignes[2].set("sousDetail", Value());
  lignes[3].erase("pu");
  lignes[3].erase("sousDetail");
  // A line that got an article, and one that got none, each without any of
  // the members the pass writes: the order in which they come back shows.
  for (const char* mode : {"auto", "aucun"}) {
    bool trouvee = false;
    for (std::size_t i = 2; i < premiere.sections.size() && !trouvee; ++i) {
      Value* ls = premiere.sections.items()[i].find("lignes");
      if (!ls || !ls->isArray()) continue;
      for (Value& l : ls->items()) {
        if (!l.isObject() || !l["dce"].isObject() || champTexte(l["dce"]["mode"]) != mode) continue;
        for (const char* membre : {"pu", "sousDetail", "dce"}) l.erase(membre);
        trouvee = true;
        break;
      }
    }
    ASSERT_TRUE(trouvee) << mode;
  }
  const State departs[] = {devisDCE(130), premiere};
  for (const State& depart : departs) {
    SCOPED_TRACE(&depart == &departs[0] ? "devis jamais associé" : "devis associé avant");
    const std::uint64_t compteur = compteurIds();
    State attendu = depart;
    PasseAssociation pa = commencerAssociation(attendu);
    while (!avancerAssociation(pa, attendu, 50)) {
    }
    ComptesAssociation ca;
    ASSERT_TRUE(terminerAssociation(attendu, std::move(pa), ca));
    memeCompteur(compteur);
    State s = depart;
    PasseAssociation p = commencerAssociation(s);
    while (!avancerAssociation(p, s, 50)) {
    }
    ComptesAssociation c;
    ASSERT_TRUE(ecrireAssociation(s, p, c));
    EXPECT_TRUE(memes(texte(s), texte(attendu)));
    EXPECT_EQ(c.autoAssocies, ca.autoAssocies);
    EXPECT_EQ(c.analogie, ca.analogie);
    EXPECT_EQ(c.aucun, ca.aucun);
    ASSERT_EQ(p.resultats.size(), p.lignes.size());
    for (std::size_t k = 0; k < p.lignes.size(); ++k) {
      const Value& avant = depart.sections[p.lignes[k].lot]["lignes"][p.lignes[k].ligne];
      const auto ancien = [&avant](const char* nom) { return avant.has(nom) ? avant[nom] : Value(); };
      ASSERT_TRUE(p.resultats[k].pu == ancien("pu")) << k;
      ASSERT_TRUE(p.resultats[k].sousDetail == ancien("sousDetail")) << k;
      ASSERT_TRUE(p.resultats[k].dce == ancien("dce")) << k;
    }
  }
}

TEST(PasseAssociation, LeCatalogueEstCeluiDuDebut) {
  // The catalogue replaced while the pass runs (another user's catalogue
  // reloaded): the pass prices from the catalogue it began with.
  const State depart = devisDCE(60);
  const std::uint64_t compteur = compteurIds();
  State uneFois = depart;
  associerSousDetailsDCE(uneFois);
  memeCompteur(compteur);
  State s = depart;
  PasseAssociation p = commencerAssociation(s);
  avancerAssociation(p, s, 10);
  s.catalog = Value::array();
  while (!avancerAssociation(p, s, 10)) {
  }
  ComptesAssociation c;
  ASSERT_TRUE(terminerAssociation(s, std::move(p), c));
  s.catalog = uneFois.catalog;
  EXPECT_TRUE(memes(texte(s), texte(uneFois)));
}

TEST(PasseAssociation, UnDevisChangeSousLaPasseNEstPasTouche) {
  struct Cas {
    const char* quoi;
    void (*changer)(State&);
  };
  const Cas cas[] = {
      {"un lot retiré", [](State& s) { s.sections.items().erase(s.sections.items().begin()); }},
      {"une ligne retirée",
       [](State& s) {
         auto& l = s.sections.items()[1].find("lignes")->items();
         l.erase(l.begin() + 3);
       }},
      {"un autre devis", [](State& s) { s = devisDCE(20); }},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.quoi);
    State s = devisDCE(90);
    PasseAssociation p = commencerAssociation(s);
    avancerAssociation(p, s, 25);
    k.changer(s);
    const std::string change = texte(s);
    while (!avancerAssociation(p, s, 25)) {
    }
    for (const bool sansLiberer : {false, true}) {
      SCOPED_TRACE(sansLiberer ? "ecrireAssociation" : "terminerAssociation");
      ComptesAssociation c;
      c.aucun = -1;
      EXPECT_FALSE(sansLiberer ? ecrireAssociation(s, p, c) : terminerAssociation(s, std::move(p), c));
      EXPECT_TRUE(memes(texte(s), change));
      EXPECT_EQ(c.aucun, -1);
    }
  }
  // An unfinished pass writes nothing.
  State s = devisDCE(90);
  const std::string avant = texte(s);
  PasseAssociation p = commencerAssociation(s);
  avancerAssociation(p, s, 30);
  ComptesAssociation c;
  EXPECT_FALSE(terminerAssociation(s, std::move(p), c));
  EXPECT_TRUE(memes(texte(s), avant));
}

TEST(PasseAssociation, ImportEnTroisTempsCommeEnUn) {
  // A tender document of 150 articles from the catalogue's titles.
  const State modele = devisDCE(150);
  Value lots = Value::array();
  for (const Value& sec : modele.sections.items()) {
    Value articles = Value::array();
    for (const Value& l : sec["lignes"].items()) {
      if (!l.isObject() || champTexte(l["refDCE"]).empty()) continue;
      Value a = Value::object();
      a.set("ref", champTexte(l["refDCE"]));
      a.set("designation", champTexte(l["designation"]));
      a.set("unite", champTexte(l["unite"]));
      a.set("quantite", champTexte(l["quantite"]));
      articles.push(std::move(a));
    }
    Value lot = Value::object();
    lot.set("numero", sec["numero"]);
    lot.set("titre", sec["titre"]);
    lot.set("articles", std::move(articles));
    lots.push(std::move(lot));
  }
  Value doc = Value::object();
  doc.set("format", std::string(FORMAT_DCE));
  doc.set("pays", "FR");
  Value op = Value::object();
  op.set("intitule", "Groupe scolaire");
  doc.set("operation", std::move(op));
  doc.set("lots", std::move(lots));

  // In steps as the page runs it (`commeLaPage`): the questions alone, the
  // backup, the head, and a pass that reads the new quote's own catalogue;
  // otherwise the head with the questions and a pass with a copy of the
  // catalogue.
  auto importer = [&](bool enEtapes, std::size_t taille, bool commeLaPage = false) {
    reinitialiserCompteurIds();
    qvtest::FauxDialogues d;
    ContexteImportDCE ctx;
    ctx.dialogues = &d;
    ctx.aujourdhui = "2026-03-04";
    int sauvegardes = 0;
    ctx.sauvegarder = [&sauvegardes] { ++sauvegardes; };
    State s = etatInitial(PaysDevis{});
    s.catalog = modele.catalog;
    ResultatImportDCE r;
    if (!enEtapes) {
      r = importerDCEDepuisDonnees(s, doc, ctx);
    } else {
      const std::string avant = texte(s);
      ImportDCEPrepare import;
      if (commeLaPage) {
        import = questionnerImportDCE(doc, ctx);
        // Asked, answered, nothing else done yet; the head of the window
        // already known.
        EXPECT_TRUE(import.accepte);
        EXPECT_FALSE(import.devis.has_value());
        EXPECT_EQ(sauvegardes, 0);
        EXPECT_EQ(d.questions.size(), 1u);
        EXPECT_EQ(champTexte(import.source["operation"]), "Groupe scolaire");
        sauvegarderAvantImportDCE(ctx);
        // The head made once, without a backup of its own.
        entamerImportDCE(import, s, ctx);
        entamerImportDCE(import, s, ctx);
      } else {
        import = commencerImportDCE(s, doc, ctx);
      }
      // One backup, before any line is taken.
      EXPECT_EQ(sauvegardes, 1);
      EXPECT_TRUE(import.devis.has_value());
      // The new quote's lines taken a few articles at a time too.
      while (!construireImportDCE(import, taille)) {
      }
      PasseAssociation p =
          commeLaPage ? commencerAssociationSurPlace(*import.devis, false) : commencerAssociation(*import.devis);
      if (commeLaPage) {
        // No copy: the index points into the new quote's catalogue.
        EXPECT_TRUE(p.catalogue == nullptr);
        // Nothing priced before its catalogue is indexed and its lines
        // listed, a few articles and lots at a time.
        EXPECT_FALSE(avancerAssociation(p, *import.devis, taille));
        EXPECT_FALSE(associationFinie(p));
        EXPECT_TRUE(p.resultats.empty());
        while (!preparerAssociation(p, *import.devis, taille)) {
        }
        EXPECT_EQ(p.index.entrees.front(), &import.devis->catalog.items().front());
      }
      while (!avancerAssociation(p, *import.devis, taille)) {
      }
      // The open quote is still the one before the import.
      EXPECT_TRUE(memes(texte(s), avant));
      ComptesAssociation c;
      EXPECT_TRUE(terminerAssociation(*import.devis, std::move(p), c));
      // Its end in steps as well.
      numeroterImportDCE(import);
      MesureTexteDevis m;
      while (!mesurerTexteDevis(m, *import.devis, ctx.actif, taille)) {
      }
      r = remplacerParImportDCE(s, std::move(import), c, m.octets);
    }
    EXPECT_TRUE(r.importe);
    return std::make_pair(texte(s) + rapport(s), r.comptes.autoAssocies * 10000 + r.comptes.analogie * 100 + r.comptes.aucun);
  };
  const auto attendu = importer(false, 0);
  for (const bool commeLaPage : {false, true}) {
    for (const std::size_t taille : {std::size_t{1}, std::size_t{33}, std::size_t{1000}}) {
      const auto obtenu = importer(true, taille, commeLaPage);
      EXPECT_TRUE(memes(obtenu.first, attendu.first)) << "étapes de " << taille << (commeLaPage ? ", comme la page" : "");
      EXPECT_EQ(obtenu.second, attendu.second) << "étapes de " << taille;
    }
  }

  // Declined: nothing made, nothing backed up.
  qvtest::FauxDialogues non;
  non.parDefaut = false;
  ContexteImportDCE ctx;
  ctx.dialogues = &non;
  int sauvegardes = 0;
  ctx.sauvegarder = [&sauvegardes] { ++sauvegardes; };
  State s = etatInitial(PaysDevis{});
  ImportDCEPrepare refuse = questionnerImportDCE(doc, ctx);
  EXPECT_FALSE(refuse.accepte);
  entamerImportDCE(refuse, s, ctx);
  EXPECT_FALSE(refuse.devis.has_value());
  EXPECT_EQ(sauvegardes, 0);
}

// The length of a quote's saved text measured a few lines at a time is
// that of the text written at once, whatever the step and the shape of
// the lots (none, empty, without lines, lines that are not records, texts
// with escapes and characters of several bytes), and the quote is left as
// it was.
TEST(PasseAssociation, TexteMesureParMorceaux) {
  struct Cas {
    const char* quoi;
    void (*faire)(State&);
  };
  const Cas cas[] = {
      {"devis d'un DCE", [](State&) {}},
      {"sans lot", [](State& s) { s.sections = Value::array(); }},
      {"lots pas en liste", [](State& s) { s.sections = Value("rien"); }},
      {"lot sans lignes, lignes illisibles, textes à échapper",
       [](State& s) {
         auto& lots = s.sections.items();
         lots[0].set("lignes", Value::array());
         lots[1].set("lignes", Value(3));
         Value ligne = emptyLine();
         ligne.set("designation", "« Guillemets \" », \\ barre, \u2028 fin, \u00e9t\u00e9 \U0001F600");
         lots[2].find("lignes")->push(std::move(ligne));
         lots.push_back(Value(nullptr));
         Value lot = emptySection(7, "Lot \"7\"");
         lot.find("lignes")->push(Value::array());
         lots.push_back(std::move(lot));
       }},
  };
  for (const Cas& k : cas) {
    State s = devisDCE(95);
    associerSousDetailsDCE(s);
    k.faire(s);
    const std::string attendu = texte(s);
    for (const std::size_t taille : {std::size_t{1}, std::size_t{3}, std::size_t{40}, std::size_t{1000}}) {
      MesureTexteDevis m;
      std::size_t etapes = 0;
      while (!mesurerTexteDevis(m, s, PaysDevis{}, taille)) ASSERT_LT(++etapes, 1000u) << k.quoi;
      EXPECT_EQ(m.octets, attendu.size()) << k.quoi << ", étapes de " << taille;
      EXPECT_TRUE(memes(texte(s), attendu)) << k.quoi;
    }
  }
}

TEST(PasseAssociation, Progression) {
  EXPECT_EQ(progressionAssociationTexte(1200, 19999), "Association au catalogue… 1\u202F200 / 19\u202F999 ligne(s)");
  EXPECT_EQ(progressionAssociationTexte(0, 3), "Association au catalogue… 0 / 3 ligne(s)");
  EXPECT_EQ(progressionRepriseTexte(2500, 3000), "Reprise des articles du DCE… 2\u202F500 / 3\u202F000 article(s)");
}

}  // namespace
}  // namespace qv
