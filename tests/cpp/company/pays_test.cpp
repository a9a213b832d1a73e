/*
 * Tests the country packs and the process-wide active country: the compiled packs in their fixed
 * order, lookups by code, reading the active code from a settings store, and how the active
 * country changes decimals, money text, storage keys, mentions and the window title. It also tests
 * the supplier card built from a pack and the product constants. activerPays changes shared state,
 * so each test that switches country puts France back, through the PaysActif guard or an explicit
 * call, because MonnaieClesEtMentions begins by expecting FR.
 */
#include "company/pays.h"
#include "company/produit.h"
#include "ui/reglages.h"
#include "model/constantes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Activates a country for one test and puts France back afterwards.
struct PaysActif {
  // The destructor also runs when an ASSERT leaves the test early, so France is restored on every
  // exit path.
  explicit PaysActif(const char* code) { qv::activerPays(code); }
  ~PaysActif() { qv::activerPays("FR"); }
};

TEST(Pays, LesHuitPacks) {
  const auto& packs = qv::QUILVOR_PAYS();
  // ASSERT, not EXPECT, because the loop indexes the packs and the three fixed arrays up to 8.
  ASSERT_EQ(packs.size(), 8u);
  const char* ordre[] = {"FR", "BE", "LU", "CH", "DZ", "MA", "TN", "MR"};
  // These arrays line up with ordre; their first entries are never read, since France has no price
  // or supplier data.
  const int sources[] = {0, 3, 3, 3, 4, 4, 4, 3};
  const int cartes[] = {0, 5, 20, 7, 44, 16, 6, 2};
  for (std::size_t k = 0; k < 8; ++k) {
    const auto& p = packs[k];
    EXPECT_EQ(p.code, ordre[k]);
    // Only France, at index 0, lacks price data, supplier cards and a zero-VAT mention.
    EXPECT_EQ(p.prix.has_value(), k > 0);
    EXPECT_EQ(p.fournisseurs.has_value(), k > 0);
    EXPECT_EQ(p.mentionTva0.has_value(), k > 0);
    if (k == 0) continue;
    EXPECT_EQ(static_cast<int>(p.prix->sources.size()), sources[k]) << p.code;
    EXPECT_EQ(static_cast<int>(p.fournisseurs->size()), cartes[k]) << p.code;
    EXPECT_EQ(p.prix->date, "septembre 2026");
    EXPECT_FALSE(p.prix->note.empty());
  }
  const auto* tn = qv::packPays("TN");
  ASSERT_TRUE(tn);
  EXPECT_EQ(tn->devise.dec, 3);
  EXPECT_EQ(tn->devise.sym, "DT");
  EXPECT_EQ(tn->fx, 3.4);
  EXPECT_EQ(tn->prix->mo.manoeuvre, 3.189);
  EXPECT_EQ(tn->prix->coefFamille("ciment"), 0.198);
  EXPECT_EQ(tn->prix->coefFamille("bpe"), 0.285);  // absent family: def
  const auto* be = qv::packPays("BE");
  EXPECT_EQ(be->prix->coefFamille("acier"), 0.97);
  EXPECT_EQ(be->tva.options.size(), 3u);
  EXPECT_EQ(be->tva.options[1].taux, 6);
  EXPECT_EQ(qv::packPays("CH")->tva.defaut, 8.1);
  EXPECT_EQ(qv::packPays("FR")->tva.options[0].libelle, "Autoliquidation");
  // An unknown code gives nullptr rather than a default pack.
  EXPECT_EQ(qv::packPays("XX"), nullptr);
}

TEST(Pays, PaysActifLuDesReglages) {
  qv::ReglagesMemoire r;
  EXPECT_EQ(qv::lirePaysActif(r), "FR");
  r.setItem("quilvor_pays_v1", "TN");
  EXPECT_EQ(qv::lirePaysActif(r), "TN");
  // An unknown code and a lowercase known code both fall back to FR, so the stored code must match
  // exactly.
  r.setItem("quilvor_pays_v1", "XX");
  EXPECT_EQ(qv::lirePaysActif(r), "FR");
  r.setItem("quilvor_pays_v1", "tn");
  EXPECT_EQ(qv::lirePaysActif(r), "FR");

  // A store whose reads throw; lirePaysActif must absorb the exception and answer FR.
  struct Illisible : qv::Reglages {
    std::optional<std::string> getItem(std::string_view) override { throw std::runtime_error("x"); }
    bool setItem(std::string_view, std::string_view) override { return false; }
    void removeItem(std::string_view) override {}
  } illisible;
  EXPECT_EQ(qv::lirePaysActif(illisible), "FR");

  r.setItem("quilvor_pays_v1", "CH");
  // initialiserPays reads from the installed store, so the store must be set first. The store is
  // detached again and FR restored, because r is destroyed at the end of the test.
  qv::definirReglages(&r);
  qv::initialiserPays();
  EXPECT_EQ(qv::PAYS_ACTIF(), "CH");
  EXPECT_EQ(qv::DEV(), "CHF");
  qv::definirReglages(nullptr);
  qv::activerPays("FR");
}

TEST(Pays, MonnaieClesEtMentions) {
  EXPECT_EQ(qv::PAYS_ACTIF(), "FR");
  // Under France, keys carry no suffix; under other countries cleP appends "_" and the code.
  EXPECT_EQ(qv::cleP("quilvor_catalogue_v1"), "quilvor_catalogue_v1");
  EXPECT_EQ(qv::MENTION_TVA_AUTOLIQUIDATION(), qv::MENTION_TVA_AUTOLIQUIDATION_FR);
  EXPECT_EQ(qv::titreFenetre(), "QUILVOR ENTREPRISE");
  {
    PaysActif tn("TN");
    EXPECT_EQ(qv::DEC(), 3);
    EXPECT_EQ(qv::DEV(), "DT");
    // Three decimals, a narrow no-break space as the thousands separator and a comma for decimals.
    EXPECT_EQ(qv::money(1234.5), "1\u202F234,500");
    // Rounding follows the active country's decimals: with three, 1.0005 gives 1.001.
    EXPECT_EQ(qv::roundMoney(1.0005), 1.001);
    EXPECT_EQ(qv::titreFenetre(), "QUILVOR ENTREPRISE — Tunisie (TND)");
    EXPECT_EQ(qv::MENTION_TVA_AUTOLIQUIDATION(), "Exonération de TVA — motif à préciser.");
  }
  {
    PaysActif ch("CH");
    EXPECT_EQ(qv::cleP("quilvor_catalogue_v1"), "quilvor_catalogue_v1_CH");
  }
  {
    PaysActif be("BE");
    EXPECT_EQ(qv::cleP("quilvor_baseprix_v1"), "quilvor_baseprix_v1_BE");
    EXPECT_EQ(qv::MENTION_TVA_AUTOLIQUIDATION(),
              "TVA due par le cocontractant — autoliquidation (article 20 de l'AR n° 1).");
  }
  {
    // An unknown code leaves France active, with its two decimals.
    PaysActif inconnu("XX");
    EXPECT_EQ(qv::PAYS_ACTIF(), "FR");
    EXPECT_EQ(qv::DEC(), 2);
  }
  // Whole rates lose their decimals and others use a comma.
  EXPECT_EQ(qv::tauxSuggestion(5.5), "5,5");
  EXPECT_EQ(qv::tauxSuggestion(10), "10");
}

TEST(Pays, FicheFournisseur) {
  PaysActif be("BE");
  // Belgium has supplier cards, so front() has a record to read.
  const auto& carte = qv::PACK().fournisseurs->front();
  qv::json::Value f = qv::ficheFournisseurPays(carte.nom);
  EXPECT_EQ(f["nom"].str(), carte.nom);
  EXPECT_EQ(f["site"].str(), carte.site);
  EXPECT_EQ(f["source"].str(), carte.source);
  // Fields the card does not carry come back as empty strings.
  EXPECT_EQ(f["contact"].str(), "");
  // A name that differs only by case gives a blank card.
  std::string autre = carte.nom;
  // Lowercasing only the first letter gives a name that the lookup does not match, because it
  // compares case-sensitively.
  autre[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(autre[0])));
  // With no card found, the second argument supplies only the site. The resulting card has the
  // name, that site and five empty fields, in the fixed order shown by the expected JSON.
  qv::json::Value vide = qv::ficheFournisseurPays(autre, [](std::string_view n) {
    return std::string(n) == "fournisseur fictif BE-01 (exemple)" ? "https://connu.example/" : "";
  });
  EXPECT_EQ(qv::json::stringify(vide),
            R"J({"nom":"fournisseur fictif BE-01 (exemple)","categorie":"","adresse":"","contact":"","email":"","telephone":"","site":"https://connu.example/"})J");
}

TEST(Produit, LibellesEtMarque) {
  EXPECT_EQ(qv::QUILVOR_PRODUIT, "ENTREPRISE");
  EXPECT_FALSE(qv::EST_CONCEPTEUR);
  EXPECT_EQ(qv::PRODUIT.nom, "QUILVOR ENTREPRISE");
  EXPECT_EQ(qv::PRODUIT.DOC, "DEVIS");
  const std::string& logo = qv::LOGO_QUILVOR();
  // rfind starting at position 0 tests whether the logo begins with the data prefix.
  ASSERT_EQ(logo.rfind("data:image/png;base64,", 0), 0u);
  // The PNG header in base64: 620 x 180, 8 bits with a palette.
  EXPECT_EQ(logo.substr(22, 38), "iVBORw0KGgoAAAANSUhEUgAAAmwAAAC0CAMAAA");
}

}  // namespace
