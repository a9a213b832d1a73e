#include "needs/dom/besoins_page.h"

#include <emscripten.h>

#include <algorithm>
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
// it in some 20 ms on a quiet machine), then leaves the page a frame. A
// 5,000-line quote with breakdowns (4.6 MB of markup) drew in one task of
// 1.5 s.
constexpr double kMsParTache = 20;
constexpr std::size_t kOctetsParTache = 200 * 1024;
// The steps' size: a group of the analysis's rows (some 65 kB of markup),
// a hundred rows of a lot's tables.
constexpr PasBesoins kPas{200, 100};
std::optional<BesoinsParEtapes> dessin;

// Pieces sized by the time they took: the page's time to place a byte of
// markup and to take an element of the old content away, measured by the
// clock on the tasks before (a busy machine, where the page reads 200 kB
// in 100-200 ms, gets smaller pieces), bounds what the next task does to
// about kMsPoser and kMsDemolir, within the fixed bounds.
constexpr double kMsPoser = 25;
constexpr double kMsDemolir = 15;
constexpr std::size_t kOctetsMin = 16 * 1024;
constexpr int kElementsMin = 400;
struct Cadence {
  double msParOctet = 0;  // 0: not measured yet
  double msParElement = 0;
};
Cadence cadence;

// The slowest of the recent measures: a slower one is taken at once, a
// faster one lowers the estimate a fifth a task.
void noter(double& estimation, double mesure) { estimation = std::max(mesure, estimation * 0.8); }
long tacheDessin = 0;
bool hauteurTenue = false;
// The needs of the box's last reading and the fingerprint of what it read.
std::shared_ptr<const std::vector<LotBesoins>> besoinsLus;
std::uint64_t empreinteLue = 0;

// The box's old content while it is drawn again: it stays after the new
// content and goes a part at a time, from its front, at most about
// kElementsParTache elements a task (fewer when the clock says the page
// takes them away slowly): taking a 5,000-line box off the page at once
// held the page for some 300 ms. `ancien`: the first element of the
// old content, null once it is all gone.
constexpr int kElementsParTache = 4000;
val ancien = val::null();

void arreterDessin() {
  if (tacheDessin) minuteur().arreter(tacheDessin);
  tacheDessin = 0;
  dessin.reset();
}

// While the box is drawn again over several tasks it keeps its height, so
// that the page does not move under a reader looking at it, and says it is
// being updated (aria-busy). The page's scroll stays where it is: nothing
// in the box serves as an anchor (its content changes whole).
void tenirHauteur(val boite, bool tenir) {
  if (tenir == hauteurTenue) return;
  hauteurTenue = tenir;
  d::style(boite, "minHeight", tenir ? std::to_string(boite["offsetHeight"].as<double>()) + "px" : std::string());
  d::style(boite, "overflowAnchor", tenir ? "none" : "");
  if (tenir) d::attribut(boite, "aria-busy", "true");
  else d::retirerAttribut(boite, "aria-busy");
}

// An element and its descendants.
int elements(const val& e) { return 1 + e.call<val>("getElementsByTagName", std::string("*"))["length"].as<int>(); }

// Removes the first children of `e` within `budget` elements; a child too
// large is taken apart the same way.
int retirerDevant(val e, int budget) {
  int retires = 0;
  while (retires < budget) {
    val c = e["firstElementChild"];
    if (d::absent(c)) break;
    const int n = elements(c);
    if (retires + n > budget) return retires + retirerDevant(c, budget - retires);
    c.call<void>("remove");
    retires += n;
  }
  return retires;
}

// Takes away up to `budget` elements of the old content, from its front;
// how many it took.
int demolir(int budget) {
  int retires = 0;
  while (retires < budget && !d::absent(ancien)) {
    const int n = elements(ancien);
    if (retires + n > budget) return retires + retirerDevant(ancien, budget - retires);
    val suivant = ancien["nextElementSibling"];
    ancien.call<void>("remove");
    ancien = suivant;
    retires += n;
  }
  return retires;
}

// The block the pieces of rows go to: the last of the new content.
val dernierBloc(const val& boite) { return d::absent(ancien) ? boite["lastElementChild"] : ancien["previousElementSibling"]; }

void poser(val boite, const std::vector<MorceauBesoins>& morceaux) {
  if (!d::absent(ancien) && !ancien["parentNode"].strictlyEquals(boite)) ancien = val::null();
  for (const MorceauBesoins& m : morceaux) {
    if (m.place == PlaceMorceau::remplacer) {
      // The new content goes in front of what the box holds, all of which
      // is now old.
      ancien = boite["firstElementChild"];
      if (d::absent(ancien)) ancien = val::null();
      if (!d::absent(boite["firstChild"]) && d::absent(ancien)) d::html(boite, "");
      boite.call<void>("insertAdjacentHTML", std::string("afterbegin"), d::texteJs(m.html));
    } else if (m.place == PlaceMorceau::ajouter) {
      if (d::absent(ancien)) boite.call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(m.html));
      else ancien.call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(m.html));
    } else {
      val bloc = dernierBloc(boite);
      if (d::absent(bloc)) continue;
      if (m.place == PlaceMorceau::groupes) {
        val total = d::premier(bloc, ".bs-an-total");
        if (!d::absent(total)) total.call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(m.html));
        continue;
      }
      val totaux = bloc.call<val>("querySelectorAll", std::string("tr.bs-tot"));
      const std::size_t n = totaux["length"].as<std::size_t>();
      if (m.table >= n) continue;
      totaux[n - 1 - m.table].call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(m.html));
    }
  }
}

// The steps of this task, their pieces placed and a part of the old
// content taken away; the next task planned after a frame while some
// remain.
void etapes() {
  val boite = d::el(BOITE);
  if (!d::existe(boite) || !dessin) {
    arreterDessin();
    ancien = val::null();
    return;
  }
  const double limite = emscripten_get_now() + kMsParTache;
  const std::size_t octetsMax = cadence.msParOctet > 0
      ? std::clamp(static_cast<std::size_t>(kMsPoser / cadence.msParOctet), kOctetsMin, kOctetsParTache)
      : kOctetsParTache;
  const int elementsMax = cadence.msParElement > 0
      ? std::clamp(static_cast<int>(kMsDemolir / cadence.msParElement), kElementsMin, kElementsParTache)
      : kElementsParTache;
  bool fini = dessin->finie();
  while (!fini) {
    fini = dessin->avancer(etat());
    if (dessin->octetsEnAttente() >= octetsMax || emscripten_get_now() >= limite) break;
  }
  if (auto lus = dessin->besoinsLus(); lus && lus != besoinsLus) {
    besoinsLus = std::move(lus);
    empreinteLue = dessin->empreinte();
  }
  const std::size_t octets = dessin->octetsEnAttente();
  std::vector<MorceauBesoins> morceaux = dessin->prendre();
  // The box keeps its height from the start of a drawing that takes more
  // than this task.
  if (!morceaux.empty() && morceaux.front().place == PlaceMorceau::remplacer &&
      (!fini || (boite["childElementCount"].as<int>() > 0 && elements(boite) > kElementsParTache))) {
    tenirHauteur(boite, true);
  }
  const double t0 = emscripten_get_now();
  poser(boite, morceaux);
  const double t1 = emscripten_get_now();
  // Small pieces say little of the rate.
  if (octets >= kOctetsMin / 2) noter(cadence.msParOctet, (t1 - t0) / static_cast<double>(octets));
  const int retires = demolir(elementsMax);
  if (retires >= kElementsMin / 2) noter(cadence.msParElement, (emscripten_get_now() - t1) / retires);
  if (fini && d::absent(ancien)) {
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
  dessin.emplace(kPas);
  etapes();
}

std::shared_ptr<const std::vector<LotBesoins>> besoinsAJour() {
  if (!besoinsLus || empreinteBesoins(etat()) != empreinteLue) return nullptr;
  return besoinsLus;
}

void planifierRenderBesoins() {
  if (minuteurBesoins) minuteur().arreter(minuteurBesoins);
  minuteurBesoins = minuteur().demarrer(DELAI_BESOINS_MS, [] {
    minuteurBesoins = 0;
    renderBesoins();
  });
}

}  // namespace qv
