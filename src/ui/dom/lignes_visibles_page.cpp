#include "ui/dom/lignes_visibles_page.h"

#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv::dom {

namespace {

// The tables followed now: a scroll or a resize of their box finds them here.
std::vector<LignesVisibles*>& suivies() {
  static std::vector<LignesVisibles*> v;
  return v;
}

// One observer of the boxes' sizes for every table.
val observateurTaille() {
  static val o = val::null();
  if (absent(o)) {
    val ResizeObserver = val::global("ResizeObserver");
    if (absent(ResizeObserver)) return val::null();
    o = ResizeObserver.new_(val::module_property("lignesVisiblesTaille"));
  }
  return o;
}

void surDefilement(val ev) {
  val boite = ev["currentTarget"];
  // A copy: drawing may blur a field whose change event stops a table.
  const std::vector<LignesVisibles*> v = suivies();
  for (LignesVisibles* l : v) {
    if (std::find(suivies().begin(), suivies().end(), l) == suivies().end()) continue;
    if (l->suit() && l->boite().strictlyEquals(boite)) l->actualiser();
  }
}

// Measured and drawn again in a task of their own: drawing inside the
// observer's callback could change the box's size within the same frame.
void surTaille(val, val) {
  for (LignesVisibles* l : suivies()) l->prevoir();
}

double rectangle(const val& e, const char* bord) { return e.call<val>("getBoundingClientRect")[bord].as<double>(); }

}  // namespace

LignesVisibles::~LignesVisibles() { arreter(); }

void LignesVisibles::suivre(const val& boite, const val& corps, std::size_t total, std::size_t dessinees,
                            Lignes lignes) {
  arreter();
  if (absent(boite) || absent(corps)) return;
  boite_ = boite;
  corps_ = corps;
  total_ = total;
  debut_ = 0;
  fin_ = std::min(dessinees, total);
  lignes_ = std::move(lignes);
  suivi_ = true;
  suivies().push_back(this);
  val options = val::object();
  options.set("passive", true);
  boite_.call<void>("addEventListener", std::string("scroll"), val::module_property("lignesVisiblesDefilement"),
                    options);
  val o = observateurTaille();
  if (!absent(o)) o.call<void>("observe", boite_);
  // The height of a row measured before stands until measured again: the
  // box has its whole height at once (it keeps its scrolling position) and
  // the rows in view are drawn now.
  if (hauteur_ > 0) {
    espaces();
    actualiser();
  }
  prevoir();
}

void LignesVisibles::prevoir() {
  if (!suivi_ || attente_) return;
  attente_ = minuteur().demarrer(0, [this] {
    attente_ = 0;
    actualiser(true);
  });
}

void LignesVisibles::arreter() {
  auto& v = suivies();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (attente_) minuteur().arreter(attente_);
  attente_ = 0;
  if (suite_) minuteur().arreter(suite_);
  suite_ = 0;
  if (!suivi_) return;
  suivi_ = false;
  boite_.call<void>("removeEventListener", std::string("scroll"), val::module_property("lignesVisiblesDefilement"));
  val o = observateurTaille();
  if (!absent(o)) o.call<void>("unobserve", boite_);
  boite_ = val::null();
  corps_ = val::null();
  lignes_ = nullptr;
  total_ = debut_ = fin_ = 0;
}

void LignesVisibles::mesurer() {
  val haut = corps_["firstElementChild"];
  val bas = corps_["lastElementChild"];
  if (absent(haut) || absent(bas)) return;
  // Some rows to measure: the first screen when none is drawn yet.
  if (fin_ <= debut_ && total_ > 0) dessiner(0, std::min(total_, PREMIER_DESSIN));
  if (fin_ > debut_) {
    const double h = (rectangle(bas, "top") - rectangle(haut, "bottom")) / static_cast<double>(fin_ - debut_);
    if (h > 0) hauteur_ = h;
  }
  decalage_ = rectangle(haut, "top") - rectangle(boite_, "top") - boite_["clientTop"].as<double>() +
              boite_["scrollTop"].as<double>();
  espaces();
}

LignesVisibles::Plage LignesVisibles::vue() const {
  const double haut = std::max(0.0, boite_["scrollTop"].as<double>() - decalage_);
  const double hauteurVue = boite_["clientHeight"].as<double>();
  const auto borne = [&](double x) {
    return std::min(total_, static_cast<std::size_t>(std::max(0.0, std::floor(x / hauteur_))));
  };
  return {borne(haut), std::min(total_, borne(haut + hauteurVue) + 1)};
}

namespace {

// [d, f) widened by n rows at each end, within [0, total).
std::pair<std::size_t, std::size_t> elargie(std::size_t d, std::size_t f, std::size_t n, std::size_t total) {
  return {d > n ? d - n : 0, std::min(total, f + n)};
}

}  // namespace

void LignesVisibles::actualiser(bool remesurer) {
  if (!suivi_) return;
  if (!corps_["isConnected"].as<bool>()) {
    arreter();
    return;
  }
  if (remesurer || hauteur_ <= 0) mesurer();
  if (!suivi_ || hauteur_ <= 0) return;
  const Plage v = vue();
  const auto [cibleDebut, cibleFin] = elargie(v.debut, v.fin, marge_, total_);
  // Drawn again only when the view comes within a third of the margin of
  // an edge of what is drawn (a scroll of a few rows changes nothing).
  const auto [besoinDebut, besoinFin] = elargie(v.debut, v.fin, marge_ / 3, total_);
  if (!(debut_ <= besoinDebut && fin_ >= besoinFin && (fin_ > debut_ || total_ == 0))) {
    // The rows near the view now; the drawn rows that reach them and lie
    // within the margin stay.
    auto [d, f] = elargie(v.debut, v.fin, proches_, total_);
    if (fin_ > debut_ && debut_ <= f && fin_ >= d) {
      d = std::max(cibleDebut, std::min(debut_, d));
      f = std::min(cibleFin, std::max(fin_, f));
    }
    if (d != debut_ || f != fin_) dessiner(d, f);
    if (!suivi_) return;
  }
  if (debut_ > cibleDebut || fin_ < cibleFin) prevoirSuite();
}

void LignesVisibles::prevoirSuite() {
  if (!suivi_ || suite_) return;
  suite_ = minuteur().demarrer(0, [this] {
    suite_ = 0;
    completer();
  });
}

void LignesVisibles::completer() {
  if (!suivi_ || hauteur_ <= 0) return;
  if (!corps_["isConnected"].as<bool>()) {
    arreter();
    return;
  }
  const Plage v = vue();
  // The view moved away from the rows drawn meanwhile: drawn anew near it.
  if (fin_ <= debut_ || v.debut < debut_ || v.fin > fin_) {
    actualiser();
    return;
  }
  const auto [cibleDebut, cibleFin] = elargie(v.debut, v.fin, marge_, total_);
  const std::size_t d = debut_ < cibleDebut ? cibleDebut : std::max(cibleDebut, debut_ > pas_ ? debut_ - pas_ : 0);
  const std::size_t f = fin_ > cibleFin ? cibleFin : std::min(cibleFin, fin_ + pas_);
  if (d != debut_ || f != fin_) dessiner(d, f);
  if (suivi_ && (debut_ > cibleDebut || fin_ < cibleFin)) prevoirSuite();
}

void LignesVisibles::retirerLigne(std::size_t i) {
  if (!suivi_ || i >= total_) return;
  if (i >= debut_ && i < fin_) {
    corps_["children"][static_cast<unsigned>(1 + i - debut_)].call<void>("remove");
    --fin_;
  } else if (i < debut_) {
    --debut_;
    --fin_;
  }
  --total_;
  espaces();
  actualiser();
}

void LignesVisibles::ajouterLigneALaFin() {
  if (!suivi_) return;
  ++total_;
  espaces();
  actualiser();
}

val LignesVisibles::rangee(std::size_t i) const {
  if (!suivi_ || i < debut_ || i >= fin_) return val::null();
  return corps_["children"][static_cast<unsigned>(1 + i - debut_)];
}

void LignesVisibles::retirer(std::size_t debut, std::size_t fin) {
  if (fin <= debut) return;
  val enfants = corps_["children"];
  val plage = document().call<val>("createRange");
  plage.call<void>("setStartBefore", enfants[static_cast<unsigned>(1 + debut - debut_)]);
  plage.call<void>("setEndAfter", enfants[static_cast<unsigned>(fin - debut_)]);
  plage.call<void>("deleteContents");
}

void LignesVisibles::dessiner(std::size_t debut, std::size_t fin) {
  // A field about to be dropped is left first: its change event commits
  // what was typed in it.
  val actif = document()["activeElement"];
  if (contient(corps_, actif)) {
    val rang = plusProche(actif, "tr");
    if (!absent(rang)) {
      const std::size_t i = debut_ + static_cast<std::size_t>(rang["sectionRowIndex"].as<double>()) - 1;
      if (i < debut || i >= fin) {
        actif.call<void>("blur");
        if (!suivi_ || !corps_["isConnected"].as<bool>()) return;
      }
    }
  }
  val haut = corps_["firstElementChild"];
  val bas = corps_["lastElementChild"];
  if (fin <= debut || debut >= fin_ || fin <= debut_ || fin_ <= debut_) {
    retirer(debut_, fin_);
    debut_ = fin_ = debut;
    if (fin > debut) haut.call<void>("insertAdjacentHTML", std::string("afterend"), texteJs(lignes_(debut, fin)));
  } else {
    if (fin < fin_) retirer(fin, fin_);
    fin_ = std::min(fin_, fin);
    if (debut > debut_) {
      retirer(debut_, debut);
    } else if (debut < debut_) {
      haut.call<void>("insertAdjacentHTML", std::string("afterend"), texteJs(lignes_(debut, debut_)));
    }
    if (fin > fin_) bas.call<void>("insertAdjacentHTML", std::string("beforebegin"), texteJs(lignes_(fin_, fin)));
  }
  debut_ = debut;
  fin_ = fin;
  espaces();
}

void LignesVisibles::espaces() {
  val haut = corps_["firstElementChild"];
  val bas = corps_["lastElementChild"];
  if (absent(haut) || absent(bas)) return;
  const auto px = [&](std::size_t n) {
    return std::to_string(static_cast<long long>(std::llround(static_cast<double>(n) * hauteur_))) + "px";
  };
  haut["style"].set("height", px(debut_));
  bas["style"].set("height", px(total_ - fin_));
}

}  // namespace qv::dom

EMSCRIPTEN_BINDINGS(qv_lignes_visibles) {
  emscripten::function("lignesVisiblesDefilement", &qv::dom::surDefilement);
  emscripten::function("lignesVisiblesTaille", &qv::dom::surTaille);
}
