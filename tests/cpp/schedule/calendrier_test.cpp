// The working-day helpers: hand-checked cases, 10,000 random cases against
// numpy's business-day functions (an outside oracle, Debian's python3-numpy),
// the bound on absurd counts, and the date texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "fixture.h"
#include "schedule/calendrier.h"

namespace {

using essai::jour;
using namespace qv::planning;

// In March 2026 the 7th is a Saturday, the 9th a Monday and the 13th a Friday, so the cases below
// cross exactly one weekend.
TEST(Calendrier, CasALaMain) {
  const Jour sam = jour(2026, 3, 7), dim = jour(2026, 3, 8), lun = jour(2026, 3, 9), ven = jour(2026, 3, 13);
  EXPECT_FALSE(estJourOuvre(sam));
  EXPECT_FALSE(estJourOuvre(dim));
  EXPECT_TRUE(estJourOuvre(lun));
  // prochainJourOuvre returns a working day unchanged and moves a weekend day to the following
  // Monday, while jourApres always moves strictly forward.
  EXPECT_EQ(prochainJourOuvre(sam), lun);
  EXPECT_EQ(prochainJourOuvre(lun), lun);
  EXPECT_EQ(jourApres(ven), jour(2026, 3, 16));
  EXPECT_EQ(jourApres(sam), lun);
  // Counting the start as the first day; up to 1 day: the start itself.
  EXPECT_EQ(ajouterJoursOuvres(lun, 0), lun);
  EXPECT_EQ(ajouterJoursOuvres(lun, 0.5), lun);
  EXPECT_EQ(ajouterJoursOuvres(lun, 1), lun);
  // Any fraction above a whole day counts as one more day: 1.01 ends on Tuesday 10.
  EXPECT_EQ(ajouterJoursOuvres(lun, 1.01), jour(2026, 3, 10));
  EXPECT_EQ(ajouterJoursOuvres(lun, 5), ven);
  // Monday 9 to Friday 13 covers five days, so the sixth skips the weekend to Monday 16.
  EXPECT_EQ(ajouterJoursOuvres(lun, 6), jour(2026, 3, 16));
  EXPECT_EQ(ajouterJoursOuvres(ven, 2), jour(2026, 3, 16));
  // Going back does not count the start, and any positive fraction counts as one whole day: both 1
  // and 0.2 land on Friday 6.
  EXPECT_EQ(reculerJoursOuvres(lun, 1), jour(2026, 3, 6));
  EXPECT_EQ(reculerJoursOuvres(lun, 0.2), jour(2026, 3, 6));
  EXPECT_EQ(reculerJoursOuvres(ven, 4), lun);
  EXPECT_EQ(reculerJoursOuvres(lun, 0), lun);
  // The count covers days after the start up to and including the end: Saturday 7 to Monday 9
  // counts only Monday.
  EXPECT_EQ(joursOuvresEntre(sam, lun), 1);
  EXPECT_EQ(joursOuvresEntre(lun, ven), 4);
  // An end before the start gives 0, never a negative count.
  EXPECT_EQ(joursOuvresEntre(ven, lun), 0);
  EXPECT_EQ(joursOuvresEntre(lun, lun), 0);
  // Across the change to summer time (29 March) and back (25 October).
  EXPECT_EQ(ajouterJoursOuvres(jour(2026, 3, 27), 2), jour(2026, 3, 30));
  EXPECT_EQ(joursOuvresEntre(jour(2026, 3, 27), jour(2026, 3, 30)), 1);
  EXPECT_EQ(reculerJoursOuvres(jour(2026, 10, 26), 1), jour(2026, 10, 23));
}

TEST(Calendrier, TextesDesDates) {
  EXPECT_EQ(formatJour(jour(2026, 3, 9)), "09/03/2026");
  EXPECT_EQ(formatJourMois(jour(2026, 3, 9)), "09/03");
  // Years are padded to four digits.
  EXPECT_EQ(formatJour(jour(12, 1, 2)), "02/01/0012");
  EXPECT_EQ(isoJour(jour(2026, 12, 31)), "2026-12-31");
  EXPECT_EQ(lireJour("2026-03-29"), jour(2026, 3, 29));
  EXPECT_EQ(lireJour("2028-02-29"), jour(2028, 2, 29));
  // Impossible days are refused, including 29 February in 2026, which is not a leap year; so are
  // the day-first order and unpadded fields.
  for (const char* t : {"2026-02-31", "2026-02-29", "2026-13-01", "", "09/03/2026", "2026-3-9"}) {
    EXPECT_FALSE(lireJour(t).has_value()) << t;
  }
  // A JSON number is refused; only a text can be read as a date.
  EXPECT_FALSE(lireJour(qv::json::Value(20260309)).has_value());
  // A Sunday maps back to the Monday of its own week.
  EXPECT_EQ(lundiDeLaSemaine(jour(2026, 3, 15)), jour(2026, 3, 9));
  EXPECT_EQ(lundiDeLaSemaine(jour(2026, 3, 9)), jour(2026, 3, 9));
}

// Absurd counts stop at the bound instead of overflowing or looping.
TEST(Calendrier, ComptesAbsurdes) {
  const Jour lun = jour(2026, 3, 9);
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity and 1e300 land on the same day, so the count is clamped to JOURS_OUVRES_MAX.
  const Jour loin = ajouterJoursOuvres(lun, inf);
  EXPECT_EQ(loin, ajouterJoursOuvres(lun, 1e300));
  // Because the start counts as day one, the clamped end lies JOURS_OUVRES_MAX − 1 working days
  // after it.
  EXPECT_EQ(joursOuvresEntre(lun, loin), static_cast<long long>(JOURS_OUVRES_MAX) - 1);
  EXPECT_EQ(ajouterJoursOuvres(lun, std::numeric_limits<double>::quiet_NaN()), lun);
  // Going back does not count the start, so the full bound separates the two days.
  EXPECT_EQ(joursOuvresEntre(reculerJoursOuvres(lun, inf), lun), static_cast<long long>(JOURS_OUVRES_MAX));
  EXPECT_FALSE(formatJour(loin).empty());
}

TEST(Calendrier, OracleNumpy) {
  const std::string commande = "/usr/bin/python3 " QV_SOURCE_DIR "/tests/cpp/schedule/oracle_jours_ouvres.py 10000";
  // pclose as deleter closes the pipe if an ASSERT returns early.
  std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
  ASSERT_TRUE(flux) << commande;
  std::string sortie;
  char tampon[4096];
  while (std::size_t n = std::fread(tampon, 1, sizeof tampon, flux.get())) sortie.append(tampon, n);
  // release() hands the stream to this explicit pclose so its exit status can be checked, and the
  // deleter does not close it a second time.
  ASSERT_EQ(pclose(flux.release()), 0) << "the oracle failed (python3-numpy installed?)";
  std::istringstream lignes(sortie);
  long long j, j2, prochain, apres, ajoute, recule, entre;
  double x;
  int cas = 0, fautes = 0;
  // Each line holds a day, a count, a second day, then the five expected results, with days as
  // integers.
  while (lignes >> j >> x >> j2 >> prochain >> apres >> ajoute >> recule >> entre) {
    ++cas;
    const bool ok = prochainJourOuvre(j) == prochain && jourApres(j) == apres &&
                    ajouterJoursOuvres(j, x) == ajoute && reculerJoursOuvres(j, x) == recule &&
                    joursOuvresEntre(j, j2) == entre;
    // Mismatches beyond the fifth are still counted but not printed.
    if (!ok && ++fautes <= 5) {
      ADD_FAILURE() << "day " << j << " count " << x << " second day " << j2 << ": " << prochainJourOuvre(j) << " "
                    << jourApres(j) << " " << ajouterJoursOuvres(j, x) << " " << reculerJoursOuvres(j, x) << " "
                    << joursOuvresEntre(j, j2) << " expected " << prochain << " " << apres << " " << ajoute << " "
                    << recule << " " << entre;
    }
  }
  // Requiring exactly 10,000 parsed cases makes truncated or malformed oracle output fail even
  // when no case mismatched.
  EXPECT_EQ(cas, 10000);
  EXPECT_EQ(fautes, 0);
}

}  // namespace
