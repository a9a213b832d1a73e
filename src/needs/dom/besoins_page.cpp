#include "needs/dom/besoins_page.h"

#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "needs/ecran_besoins.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

constexpr const char* BOITE = "besoinsContainer";
// The box is the costliest view of the editor: redraws of the lots ask for
// it through one timer.
constexpr double DELAI_BESOINS_MS = 300;
long minuteurBesoins = 0;

// A drawing of the box in steps: each task works for about kMsParTache and
// writes at most about kOctetsParTache of markup (the page reads 200 kB of
// it in some 20 ms), then leaves the page a frame. A 5,000-line quote with
// breakdowns (4.6 MB of markup) drew in one task of 1.5 s.
constexpr double kMsParTache = 20;
constexpr std::size_t kOctetsParTache = 200 * 1024;
std::optional<BesoinsParEtapes> dessin;
long tacheDessin = 0;
bool hauteurTenue = false;

void arreterDessin() {
  if (tacheDessin) minuteur().arreter(tacheDessin);
  tacheDessin = 0;
  dessin.reset();
}

// While the box is drawn again over several tasks it keeps its height, so
// that the page does not move under a reader looking at it, and says it is
// being updated (aria-busy).
void tenirHauteur(val boite, bool tenir) {
  if (tenir == hauteurTenue) return;
  hauteurTenue = tenir;
  d::style(boite, "minHeight", tenir ? std::to_string(boite["offsetHeight"].as<double>()) + "px" : std::string());
  if (tenir) d::attribut(boite, "aria-busy", "true");
  else d::retirerAttribut(boite, "aria-busy");
}

void poser(val boite, const std::vector<MorceauBesoins>& morceaux) {
  for (const MorceauBesoins& m : morceaux) {
    if (m.place == PlaceMorceau::remplacer) {
      d::html(boite, m.html);
    } else if (m.place == PlaceMorceau::ajouter) {
      boite.call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(m.html));
    } else {
      val bloc = boite["lastElementChild"];
      if (d::absent(bloc)) continue;
      val totaux = bloc.call<val>("querySelectorAll", std::string("tr.bs-tot"));
      const std::size_t n = totaux["length"].as<std::size_t>();
      if (m.table >= n) continue;
      totaux[n - 1 - m.table].call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(m.html));
    }
  }
}

// The steps of this task, their pieces placed; the next task planned after
// a frame while some remain.
void etapes() {
  val boite = d::el(BOITE);
  if (!d::existe(boite) || !dessin) {
    arreterDessin();
    return;
  }
  const double limite = emscripten_get_now() + kMsParTache;
  bool fini = false;
  do {
    fini = dessin->avancer(etat());
  } while (!fini && dessin->octetsEnAttente() < kOctetsParTache && emscripten_get_now() < limite);
  std::vector<MorceauBesoins> morceaux = dessin->prendre();
  if (!fini && !morceaux.empty() && morceaux.front().place == PlaceMorceau::remplacer) tenirHauteur(boite, true);
  poser(boite, morceaux);
  if (fini) {
    dessin.reset();
    tenirHauteur(boite, false);
    return;
  }
  tacheDessin = minuteur().apresImage([] {
    tacheDessin = 0;
    etapes();
  });
}

}  // namespace

void renderBesoins() {
  // Drawn now from the current quote: a planned drawing has nothing left to
  // do, one under way starts again.
  if (minuteurBesoins) {
    minuteur().arreter(minuteurBesoins);
    minuteurBesoins = 0;
  }
  arreterDessin();
  if (!d::existe(BOITE)) return;
  dessin.emplace();
  etapes();
}

void planifierRenderBesoins() {
  if (minuteurBesoins) minuteur().arreter(minuteurBesoins);
  minuteurBesoins = minuteur().demarrer(DELAI_BESOINS_MS, [] {
    minuteurBesoins = 0;
    renderBesoins();
  });
}

}  // namespace qv
