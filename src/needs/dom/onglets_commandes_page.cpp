#include "needs/dom/onglets_commandes_page.h"

#include <algorithm>
#include <utility>

#include "needs/ecran_commandes.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

// Groups filled in a task after the first: 200 tabs.
constexpr std::size_t kGroupesParTache = 4;

// The box as drawn: each tab's markup in order, the tabs in each group and
// whether the group holds them yet.
val boite = val::null();
std::vector<std::string> onglets;
std::vector<std::size_t> tailles;
std::vector<char> remplis;
// The group the filling goes out from.
std::size_t centre = 0;
long attente = 0;

std::size_t debutGroupe(std::size_t g) {
  std::size_t debut = 0;
  for (std::size_t i = 0; i < g; ++i) debut += tailles[i];
  return debut;
}

// The group of tab i and its place in it (npos when past the end).
std::pair<std::size_t, std::size_t> place(std::size_t i) {
  for (std::size_t g = 0; g < tailles.size(); ++g) {
    if (i < tailles[g]) return {g, i};
    i -= tailles[g];
  }
  return {std::string::npos, 0};
}

std::string tabsDuGroupe(std::size_t g) {
  std::string h;
  const std::size_t debut = debutGroupe(g);
  for (std::size_t i = debut; i < debut + tailles[g]; ++i) h += onglets[i];
  return h;
}

// The box still the one drawn, with one element a group.
bool intacte() {
  return !boite.isNull() && boite["isConnected"].as<bool>() &&
         boite["childElementCount"].as<std::size_t>() == tailles.size();
}

void remplir(std::size_t g) {
  if (g >= tailles.size() || remplis[g]) return;
  remplis[g] = 1;
  d::html(boite["children"][static_cast<unsigned>(g)], tabsDuGroupe(g));
}

void arreterRemplissage() {
  if (attente) minuteur().arreter(attente);
  attente = 0;
}

// The groups still empty, a few a task, nearest the centre first.
void suite() {
  attente = 0;
  if (!intacte()) return;
  std::size_t faits = 0;
  for (std::size_t ecart = 0; faits < kGroupesParTache && ecart < tailles.size(); ++ecart) {
    for (std::size_t g : {centre - ecart, centre + ecart}) {
      if (g < tailles.size() && !remplis[g] && faits < kGroupesParTache) {
        remplir(g);
        ++faits;
      }
    }
  }
  if (std::find(remplis.begin(), remplis.end(), 0) != remplis.end()) attente = minuteur().apresImage(suite);
}

// The groups around tab `vise` (the last when past the end) filled now,
// the others planned.
void remplirAutour(std::size_t vise) {
  if (tailles.empty()) return;
  centre = vise < onglets.size() ? place(vise).first : tailles.size() - 1;
  for (std::size_t g : {centre, centre - 1, centre + 1}) remplir(g);
  arreterRemplissage();
  if (std::find(remplis.begin(), remplis.end(), 0) != remplis.end()) attente = minuteur().apresImage(suite);
}

}  // namespace

void arreterOngletsCommandes() {
  arreterRemplissage();
  boite = val::null();
  onglets.clear();
  tailles.clear();
  remplis.clear();
}

void dessinerOngletsCommandes(val b, std::vector<std::string> voulus, std::size_t vise) {
  arreterOngletsCommandes();
  boite = b;
  onglets = std::move(voulus);
  for (std::size_t i = 0; i < onglets.size(); i += kOngletsParGroupe) {
    tailles.push_back(std::min(kOngletsParGroupe, onglets.size() - i));
  }
  remplis.assign(tailles.size(), 0);
  std::string vides;
  for (std::size_t g = 0; g < tailles.size(); ++g) vides += groupeOngletsHTML("");
  d::html(boite, vides);
  remplirAutour(vise);
}

void majOngletsCommandes(val b, std::vector<std::string> voulus, std::size_t vise) {
  const std::vector<std::string>& avant = onglets;
  // The first difference.
  std::size_t debut = 0;
  while (debut < avant.size() && debut < voulus.size() && avant[debut] == voulus[debut]) ++debut;
  bool fait = false;
  if (!b.strictlyEquals(boite) || !intacte()) {
    // Drawn otherwise than recorded: drawn again below.
  } else if (avant.size() == voulus.size()) {
    for (std::size_t i = debut; i < voulus.size(); ++i) {
      if (avant[i] == voulus[i]) continue;
      const auto [g, k] = place(i);
      if (remplis[g]) boite["children"][static_cast<unsigned>(g)]["children"][static_cast<unsigned>(k)].set("outerHTML", voulus[i]);
    }
    fait = true;
  } else if (voulus.size() == avant.size() + 1 && debut + 1 >= avant.size()) {
    // A tab added at the end (the last drawn may change with it: it loses
    // the mark): into the last group while it has room.
    if (debut < avant.size()) {
      const auto [g, k] = place(debut);
      if (remplis[g]) boite["children"][static_cast<unsigned>(g)]["children"][static_cast<unsigned>(k)].set("outerHTML", voulus[debut]);
    }
    if (tailles.empty() || tailles.back() >= kOngletsParGroupe) {
      boite.call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(groupeOngletsHTML(voulus.back())));
      tailles.push_back(1);
      remplis.push_back(1);
    } else {
      if (remplis.back()) boite["lastElementChild"].call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(voulus.back()));
      ++tailles.back();
    }
    fait = true;
  } else if (voulus.size() + 1 == avant.size()) {
    // A tab removed alone: the lists match once it is left out.
    bool seul = true;
    for (std::size_t i = debut; i < voulus.size() && seul; ++i) seul = avant[i + 1] == voulus[i];
    if (seul) {
      const auto [g, k] = place(debut);
      val groupe = boite["children"][static_cast<unsigned>(g)];
      if (--tailles[g] == 0) {
        groupe.call<void>("remove");
        tailles.erase(tailles.begin() + static_cast<std::ptrdiff_t>(g));
        remplis.erase(remplis.begin() + static_cast<std::ptrdiff_t>(g));
      } else if (remplis[g]) {
        groupe["children"][static_cast<unsigned>(k)].call<void>("remove");
      }
      fait = true;
    }
  }
  if (!fait) {
    const double haut = b["scrollTop"].as<double>();
    dessinerOngletsCommandes(b, std::move(voulus), vise);
    b.set("scrollTop", haut);
    return;
  }
  onglets = std::move(voulus);
  // The tab aimed at and its neighbours hold their tabs now.
  if (vise < onglets.size()) {
    const std::size_t g = place(vise).first;
    for (std::size_t h : {g, g - 1, g + 1}) remplir(h);
  }
}

}  // namespace qv
