// The country packs the page holds are written at build time from
// data/pays.json: they must be, field by field, what reading that file
// gives, so that the file and the compiled packs cannot drift apart.
#include "company/pays.h"
#include "company/pays_bruts.h"
#include "company/pays_lecture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace qv::data {
// The raw packs that TextesEtNombresDifficilesGardesAlOctetPres turns into records with
// packsDepuisBruts, then compares with the same fixture file read at run time.
std::span<const brut::Pack> packs_epreuve();
}  // namespace qv::data

namespace {

using namespace std::literals;

// Binary mode keeps the bytes as they are, with no newline translation. A missing file is only a
// non-fatal failure and yields empty text, which lirePacksPays answers with its French fallback.
// The caller's EXPECT_FALSE(secours) then fails as well.
std::string lireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  EXPECT_TRUE(f) << chemin;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every field of every pack, each part named when it differs.
void comparerPacks(const std::vector<qv::PackPays>& compiles, const std::vector<qv::PackPays>& lus) {
  // Both vectors are indexed by the same k below, so a size mismatch must stop the comparison here
  // rather than read past the shorter one.
  ASSERT_EQ(compiles.size(), lus.size());
  for (std::size_t k = 0; k < lus.size(); ++k) {
    const qv::PackPays& c = compiles[k];
    const qv::PackPays& l = lus[k];
    // Each failure below reports the pack's index and code, so a drifting pack can be found
    // without counting.
    SCOPED_TRACE("pack " + std::to_string(k) + " " + l.code);
    EXPECT_EQ(c.code, l.code);
    EXPECT_EQ(c.nom, l.nom);
    EXPECT_EQ(c.drapeau, l.drapeau);
    EXPECT_EQ(c.devise.code, l.devise.code);
    EXPECT_EQ(c.devise.sym, l.devise.sym);
    EXPECT_EQ(c.devise.dec, l.devise.dec);
    EXPECT_EQ(c.devise.nom, l.devise.nom);
    EXPECT_EQ(c.fx, l.fx);
    EXPECT_EQ(c.tva.defaut, l.tva.defaut);
    EXPECT_TRUE(c.tva.options == l.tva.options);
    EXPECT_EQ(c.mentionTva0, l.mentionTva0);
    EXPECT_TRUE(c.id == l.id);
    // Presence must agree before c.prix is dereferenced for the field comparisons.
    ASSERT_EQ(c.prix.has_value(), l.prix.has_value());
    if (l.prix) {
      EXPECT_EQ(c.prix->coefMatDef, l.prix->coefMatDef);
      EXPECT_EQ(c.prix->coefMat, l.prix->coefMat);
      EXPECT_EQ(c.prix->coefMateriel, l.prix->coefMateriel);
      EXPECT_TRUE(c.prix->mo == l.prix->mo);
      EXPECT_EQ(c.prix->note, l.prix->note);
      EXPECT_EQ(c.prix->sources, l.prix->sources);
      EXPECT_EQ(c.prix->date, l.prix->date);
    }
    ASSERT_EQ(c.fournisseurs.has_value(), l.fournisseurs.has_value());
    if (l.fournisseurs) {
      ASSERT_EQ(c.fournisseurs->size(), l.fournisseurs->size());
      for (std::size_t i = 0; i < l.fournisseurs->size(); ++i) {
        // Suppliers are compared one record at a time so that a failure names the record's index
        // and name.
        EXPECT_TRUE((*c.fournisseurs)[i] == (*l.fournisseurs)[i]) << "fiche " << i << " " << (*l.fournisseurs)[i].nom;
      }
    }
    // Whatever field the records gain is compared here as well.
    EXPECT_TRUE(c == l);
  }
}

TEST(PacksCompiles, CeuxDuFichierDesPays) {
  // secours starts true, so the test shows that lirePacksPays clears it on a good read rather than
  // leaving it alone.
  bool secours = true;
  const auto lus = qv::lirePacksPays(lireFichier(QV_SOURCE_DIR "/data/pays.json"), &secours);
  EXPECT_FALSE(secours);
  comparerPacks(qv::QUILVOR_PAYS(), lus);
}

TEST(PacksCompiles, TextesEtNombresDifficilesGardesAlOctetPres) {
  bool secours = true;
  const auto lus = qv::lirePacksPays(lireFichier(QV_SOURCE_DIR "/tests/cpp/company/fixtures/packs-epreuve.json"), &secours);
  EXPECT_FALSE(secours);
  const auto compiles = qv::packsDepuisBruts(qv::data::packs_epreuve());
  comparerPacks(compiles, lus);
  // What the comparison alone would not show: the fixture is read as meant,
  // and a negative zero keeps its sign.
  ASSERT_EQ(compiles.size(), 3u);
  const qv::PackPays& zz = compiles[0];
  // The s suffix keeps the embedded NUL and the text after it; a plain literal would end the
  // string at \0.
  EXPECT_EQ(zz.nom, "guillemet \" barre \\ nul \0 fin"s);
  EXPECT_EQ(zz.devise.sym, "\u00e97Fa");
  EXPECT_EQ(zz.devise.dec, 2);
  // -0.0 == 0.0 holds, so an equality check could not tell whether the sign survived; signbit can.
  EXPECT_TRUE(std::signbit(zz.fx));
  ASSERT_EQ(zz.tva.options.size(), 3u);
  // The smallest positive subnormal double must survive the round trip exactly rather than
  // becoming 0.
  EXPECT_EQ(zz.tva.options[1].taux, std::numeric_limits<double>::denorm_min());
  // An optional holding an empty string differs from an absent mention; compiles[1] checks the
  // absent case.
  EXPECT_EQ(zz.mentionTva0, std::optional<std::string>(""));
  ASSERT_TRUE(zz.prix);
  EXPECT_EQ(zz.prix->coefMatDef, 1);
  EXPECT_EQ(zz.prix->coefMat.size(), 2u);
  // The literal is above 2^53, so it is not exact as a double; both sides must round to the same
  // nearest double.
  EXPECT_EQ(zz.prix->coefMat[1].second, 123456789012345678.0);
  ASSERT_TRUE(zz.fournisseurs);
  EXPECT_TRUE(zz.fournisseurs->empty());
  EXPECT_FALSE(compiles[1].prix);
  EXPECT_FALSE(compiles[1].fournisseurs);
  EXPECT_FALSE(compiles[1].mentionTva0);
  EXPECT_EQ(compiles[2].fournisseurs->size(), 1u);
}

TEST(PacksCompiles, UnTexteSansPacksDonneLaFranceSeule) {
  // Each text either fails to parse, parses to something that is not a list of packs, or holds a
  // pack with only a code. All of them must give the one-pack French fallback.
  const char* textes[] = {"", "{", "null", "[]", "[{\"code\":\"BE\"}]", "{}", "\"FR\""};
  for (const char* texte : textes) {
    // secours starts false so that the expectation proves lirePacksPays sets it.
    bool secours = false;
    const auto packs = qv::lirePacksPays(texte, &secours);
    EXPECT_TRUE(secours) << texte;
    ASSERT_EQ(packs.size(), 1u) << texte;
    EXPECT_EQ(packs[0].code, "FR");
    EXPECT_EQ(packs[0].nom, "France");
    EXPECT_TRUE(packs[0].devise == (qv::Devise{"EUR", "€", 2, "euro"}));
    EXPECT_FALSE(packs[0].prix);
    EXPECT_FALSE(packs[0].fournisseurs);
  }
}

}  // namespace
