#include "needs/dom/besoins_page.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "needs/dom/blocs_gardes_page.h"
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

// The box's blocks and the analysis's groups of rows, kept from one
// drawing to the next when their markup is the same: "↻ Recalculer" over an
// unchanged quote reads the quote and compares markup, and changes nothing
// on the page; a changed line draws its lot, the cards and the analysis's
// groups whose rows changed (a group is known by its markup without the
// rows' shares, which a changed line changes everywhere: a kept group has
// the cells whose share changed written in place). What the earlier drawing does not keep stays
// until the drawing is written, then goes a part at a time (`aRetirer`),
// from its front, at most about kElementsParTache elements a task (fewer
// when the clock says the page takes them away slowly): taking a
// 5,000-line box off the page at once held the page for some 300 ms.
constexpr int kElementsParTache = 4000;
BlocsGardes blocs;
BlocsGardes groupes;
// The analysis on the page and its markup without its groups of rows.
val analyse = val::null();
std::string coquilleAnalyse;
// This drawing's analysis is placed (its groups follow it).
bool analysePosee = false;
// The last block was placed without all its rows yet.
bool blocIncomplet = false;
std::vector<val> aRetirer;
std::size_t retire = 0;  // aRetirer's elements already taken away

void arreterDessin() {
  if (tacheDessin) minuteur().arreter(tacheDessin);
  tacheDessin = 0;
  dessin.reset();
}

// The box says it is being drawn (aria-busy) from a drawing's start to its
// end, even within one task.
void occupee(val boite, bool oui) {
  if (oui) d::attribut(boite, "aria-busy", "true");
  else d::retirerAttribut(boite, "aria-busy");
}

// While the box is drawn again over several tasks it keeps its height, so
// that the page does not move under a reader looking at it. The page's
// scroll stays where it is: nothing in the box serves as an anchor.
void tenirHauteur(val boite, bool tenir) {
  if (tenir == hauteurTenue) return;
  hauteurTenue = tenir;
  d::style(boite, "minHeight", tenir ? std::to_string(boite["offsetHeight"].as<double>()) + "px" : std::string());
  d::style(boite, "overflowAnchor", tenir ? "none" : "");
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

// Takes away up to `budget` elements of what the drawing did not keep;
// how many it took.
int demolir(int budget) {
  int retires = 0;
  while (retires < budget && retire < aRetirer.size()) {
    val& e = aRetirer[retire];
    const int n = elements(e);
    if (retires + n > budget) return retires + retirerDevant(e, budget - retires);
    e.call<void>("remove");
    e = val::null();
    ++retire;
    retires += n;
  }
  if (retire == aRetirer.size()) {
    aRetirer.clear();
    retire = 0;
  }
  return retires;
}

// The analysis's scrolling box of groups and its total table.
val defile(const val& a) { return d::premier(a, ".bs-defile"); }
val totalAnalyse(const val& a) { return d::premier(a, ".bs-an-total"); }

// A drawing starts: what the box shows becomes the earlier drawing. A block
// left without all its rows by a drawing cut short is not kept; what was
// waiting to go is in the box still, kept by no markup: it goes at this
// drawing's end.
void commencer(val boite) {
  if (blocIncomplet && !blocs.poses.empty()) blocs.poses.pop_back();
  blocIncomplet = false;
  aRetirer.clear();
  retire = 0;
  commencerBlocs(blocs, boite, boite["firstElementChild"], val::null());
  if (!d::absent(analyse) && !analyse["parentNode"].strictlyEquals(boite)) analyse = val::null();
  if (d::absent(analyse)) {
    oublierBlocs(groupes);
  } else {
    const val groupesAnalyse = defile(analyse);
    commencerBlocs(groupes, groupesAnalyse, groupesAnalyse["firstElementChild"], totalAnalyse(analyse));
  }
  analysePosee = false;
}

// The analysis's band, total and note made those of `html` (the analysis
// without its groups).
void coquilleDe(const val& a, const std::string& html) {
  val modele = d::document().call<val>("createElement", std::string("template"));
  d::html(modele, html);
  val neuve = modele["content"]["firstElementChild"];
  for (const char* quoi : {".bs-analyse-tete", ".bs-an-total", ".bs-note"}) {
    val avant = d::premier(a, quoi);
    val apres = d::premier(neuve, quoi);
    if (!d::absent(avant) && !d::absent(apres)) avant.call<void>("replaceWith", apres);
  }
}

void poserAnalyse(const val& boite, std::string html) {
  if (!d::absent(analyse) && analyse["parentNode"].strictlyEquals(boite)) {
    // Its groups are the earlier drawing's since the drawing started.
    garderElement(blocs, analyse, {});
    if (html != coquilleAnalyse) {
      coquilleDe(analyse, html);
      // The groups end before the new total table.
      groupes.fin = totalAnalyse(analyse);
    }
  } else {
    oublierBlocs(groupes);
    analyse = poserBloc(blocs, html);
    blocs.poses.back().html.clear();
    commencerBlocs(groupes, defile(analyse), val::null(), totalAnalyse(analyse));
  }
  coquilleAnalyse = std::move(html);
  analysePosee = true;
}

// A kept group's shares made `parts`: only the cells whose text changed
// are written (a changed line changes every row's share, but most of them
// by less than the figure shows).
void changerParts(BlocPose& g, std::vector<std::string> parts) {
  if (g.textes == parts) return;
  val rangs = val::null();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i < g.textes.size() && g.textes[i] == parts[i]) continue;
    if (d::absent(rangs)) rangs = d::premier(g.element, "tbody")["rows"];
    val rang = rangs[i];
    if (d::absent(rang)) break;
    rang["lastElementChild"].set("textContent", d::texteJs(parts[i]));
  }
  g.textes = std::move(parts);
}

void poser(const val& boite, std::vector<MorceauBesoins>& morceaux) {
  for (MorceauBesoins& m : morceaux) {
    if (m.place != PlaceMorceau::rangs) blocIncomplet = false;
    switch (m.place) {
      case PlaceMorceau::bloc:
        blocIncomplet = !m.cle.empty();
        poserBloc(blocs, std::move(m.html), std::move(m.cle));
        break;
      case PlaceMorceau::garder:
        if (!garderBloc(blocs, m.html)) poserBloc(blocs, std::move(m.html));
        break;
      case PlaceMorceau::rangs: {
        if (blocs.poses.empty()) break;
        val totaux = blocs.poses.back().element.call<val>("querySelectorAll", std::string("tr.bs-tot"));
        const std::size_t n = totaux["length"].as<std::size_t>();
        if (m.table >= n) break;
        totaux[n - 1 - m.table].call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(m.html));
        break;
      }
      case PlaceMorceau::analyse:
        poserAnalyse(boite, std::move(m.html));
        break;
      case PlaceMorceau::groupe:
        if (analysePosee) poserBloc(groupes, std::move(m.html), std::move(m.cle), std::move(m.parts));
        break;
      case PlaceMorceau::garderGroupe:
        if (!analysePosee) break;
        if (BlocPose* g = garderBloc(groupes, m.html)) {
          changerParts(*g, std::move(m.parts));
        } else {
          poserBloc(groupes, avecParts(m.html, m.parts), std::move(m.html), std::move(m.parts));
        }
        break;
    }
  }
}

// Whether the page shows a block or group of this markup.
bool surLaPage(const std::string& html) { return blocs.anciens.count(html) > 0 || groupes.anciens.count(html) > 0; }

// The steps of this task, their pieces placed; once the drawing is written,
// a part of what it did not keep taken away; the next task planned after a
// frame while some remain.
void etapes() {
  val boite = d::el(BOITE);
  if (!d::existe(boite) || !dessin) {
    arreterDessin();
    oublierBlocs(blocs);
    oublierBlocs(groupes);
    analyse = val::null();
    aRetirer.clear();
    retire = 0;
    return;
  }
  const double limite = emscripten_get_now() + kMsParTache;
  const std::size_t octetsMax = cadence.msParOctet > 0
      ? std::clamp(static_cast<std::size_t>(kMsPoser / cadence.msParOctet), kOctetsMin, kOctetsParTache)
      : kOctetsParTache;
  const int elementsMax = cadence.msParElement > 0
      ? std::clamp(static_cast<int>(kMsDemolir / cadence.msParElement), kElementsMin, kElementsParTache)
      : kElementsParTache;
  const bool dejaFinie = dessin->finie();
  bool fini = dejaFinie;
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
  if (!fini) tenirHauteur(boite, true);
  const double t0 = emscripten_get_now();
  poser(boite, morceaux);
  const double t1 = emscripten_get_now();
  // Small pieces say little of the rate.
  if (octets >= kOctetsMin / 2) noter(cadence.msParOctet, (t1 - t0) / static_cast<double>(octets));
  if (fini && !dejaFinie) {
    // Written: what the earlier drawing left is all to go.
    blocIncomplet = false;
    aRetirer = restesBlocs(blocs);
    if (analysePosee) {
      std::vector<val> g = restesBlocs(groupes);
      aRetirer.insert(aRetirer.end(), g.begin(), g.end());
    } else {
      oublierBlocs(groupes);
      analyse = val::null();
    }
    retire = 0;
    if (!aRetirer.empty()) tenirHauteur(boite, true);
  }
  if (fini) {
    const int retires = demolir(elementsMax);
    if (retires >= kElementsMin / 2) noter(cadence.msParElement, (emscripten_get_now() - t1) / retires);
    if (aRetirer.empty()) {
      dessin.reset();
      tenirHauteur(boite, false);
      occupee(boite, false);
      return;
    }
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
  val boite = d::el(BOITE);
  if (!d::existe(boite)) return;
  commencer(boite);
  occupee(boite, true);
  dessin.emplace(kPas, &surLaPage);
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
