#include "needs/dom/besoins_page.h"

#include "model/etat.h"
#include "needs/ecran_besoins.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv {

namespace d = qv::dom;

namespace {

// The box is the costliest view of the editor: redraws of the lots ask for
// it through one timer.
constexpr double DELAI_BESOINS_MS = 300;
long minuteurBesoins = 0;

}  // namespace

void renderBesoins() {
  // Drawn now from the current quote: a planned drawing has nothing left to do.
  if (minuteurBesoins) {
    minuteur().arreter(minuteurBesoins);
    minuteurBesoins = 0;
  }
  if (!d::existe("besoinsContainer")) return;
  d::html("besoinsContainer", renderBesoinsHTML(etat()));
}

void planifierRenderBesoins() {
  if (minuteurBesoins) minuteur().arreter(minuteurBesoins);
  minuteurBesoins = minuteur().demarrer(DELAI_BESOINS_MS, [] {
    minuteurBesoins = 0;
    renderBesoins();
  });
}

}  // namespace qv
