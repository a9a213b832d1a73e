// The printed documents' head lines set the quote number, the client and the
// site among the program's own words ("Devis n° … — établi le … — …"). A
// direction override typed in one of them must turn that text around and
// nothing else: each is isolated where it stands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "billing/document_situation.h"
#include "billing/fixtures.h"
#include "company/pays.h"
#include "print/devis_client.h"
#include "print/interne.h"
#include "schedule/fixture.h"
#include "schedule/imprimable.h"
#include "takeoff/impression_metre.h"

namespace {

const std::string RLO = "\u202E";
const std::string FSI = "\u2068";
const std::string PDI = "\u2069";

std::string isole(const std::string& t) { return FSI + t + PDI; }

qv::State devisInverse() {
  qv::State s = essai::quoteAD();
  s.devisNumero = "12/" + RLO + "0920";
  s.clientNom = RLO + "Client Durand";
  s.adresseChantier = RLO + "Rue Haute";
  s.situations = qv::json::Value::array();
  s.situations.push(fx::situation("x1", 1, "2026-01-31", {{"A", fx::entree("1")}}));
  return s;
}

struct EnTete {
  const char* document;
  std::function<std::string(const qv::State&)> ecrire;
  bool chantier;  // the head line names the site too
};

TEST(SousTitresImprimes, TextesSaisisIsolesDansLesPhrasesDuProgramme) {
  const std::vector<EnTete> cas = {
      {"devis", [](const qv::State& s) { return qv::cfgDevisClient(s, qv::PaysDevis{}, {}, false).construireEnTete(1, 1); },
       true},
      {"planning",
       [](const qv::State& s) {
         return qv::planning::cfgPlanningImprimable(s, *qv::packPays("FR"), s.planning, "", 0)->construireEnTete(1, 1);
       },
       false},
      {"situation",
       [](const qv::State& s) {
         return qv::cfgSituationImprimable(s, qv::PaysDevis{}, {}, s.situations.items()[0])->construireEnTete(1, 1);
       },
       false},
      {"métré", [](const qv::State& s) { return qv::enTeteMetre(s); }, true},
      {"document interne", [](const qv::State& s) { return qv::enTeteInterne(s, "BESOINS DU CHANTIER"); }, true},
  };
  const qv::State s = devisInverse();
  for (const auto& c : cas) {
    const std::string h = c.ecrire(s);
    EXPECT_NE(h.find(isole(RLO + "Client Durand")), std::string::npos) << c.document << "\n" << h;
    if (c.document != std::string("devis")) {
      EXPECT_NE(h.find(isole("12/" + RLO + "0920")), std::string::npos) << c.document << "\n" << h;
    }
    if (c.chantier) {
      EXPECT_NE(h.find(isole(RLO + "Rue Haute")), std::string::npos) << c.document << "\n" << h;
    }
  }
  // Ordinary texts are written as they are.
  qv::State simple = devisInverse();
  simple.devisNumero = "12/0920";
  simple.clientNom = "Client Durand";
  simple.adresseChantier = "Rue Haute";
  for (const auto& c : cas) {
    const std::string h = c.ecrire(simple);
    EXPECT_EQ(h.find(FSI), std::string::npos) << c.document << "\n" << h;
    EXPECT_NE(h.find("Client Durand"), std::string::npos) << c.document;
  }
}

}  // namespace
