/*
 * Reuses the elements of a container's earlier drawing when a new drawing produces the same
 * markup, so unchanged blocks stay on the page. commencerBlocs turns the blocks placed so far into
 * the pool anciens and sets the cursor ancien on the earlier drawing's first element. poserBloc
 * inserts new markup before that cursor; garderBloc takes a pooled element and moves the cursor
 * past it, or moves the element into place when it is out of order. restesBlocs hands over the
 * skipped elements and those after the cursor for removal.
 */
#include "needs/dom/blocs_gardes_page.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ui/dom/page.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

bool dans(const val& e, const val& conteneur) { return !d::absent(e) && e["parentNode"].strictlyEquals(conteneur); }

// The element after `e` in the container's order of blocks; null at the end.
val suivant(const BlocsGardes& l, const val& e) {
  val n = e["nextElementSibling"];
  // fin closes the run of blocks, so a walk stops before it.
  if (d::absent(n) || (!d::absent(l.fin) && n.strictlyEquals(l.fin))) return val::null();
  return n;
}

// Where new blocks go: before this element, or at the container's end
// (null).
val devant(const BlocsGardes& l) { return d::absent(l.ancien) ? l.fin : l.ancien; }

}  // namespace

void commencerBlocs(BlocsGardes& l, val conteneur, val premier, val fin) {
  // A different container makes every recorded element meaningless, so the state is reset first.
  if (!d::absent(l.conteneur) && !l.conteneur.strictlyEquals(conteneur)) oublierBlocs(l);
  l.conteneur = conteneur;
  for (auto it = l.anciens.begin(); it != l.anciens.end();) {
    auto& v = it->second;
    // Pool entries whose element left the container are pruned, and keys left with no element are
    // erased.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const BlocPose& p) { return !dans(p.element, conteneur); }), v.end());
    it = v.empty() ? l.anciens.erase(it) : std::next(it);
  }
  for (BlocPose& p : l.poses) {
    if (!p.html.empty() && dans(p.element, conteneur)) {
      // Poses of equal markup queue under one key in placing order; a pose with empty markup is
      // never offered for reuse.
      l.anciens[std::move(p.html)].push_back({p.element, {}, std::move(p.textes)});
    }
  }
  l.poses.clear();
  l.passes.clear();
  l.fin = d::absent(fin) ? val::null() : fin;
  // A first element equal to fin means there are no earlier blocks, so the cursor stays null.
  l.ancien = d::absent(premier) || (!d::absent(l.fin) && premier.strictlyEquals(l.fin)) ? val::null() : premier;
}

val poserBloc(BlocsGardes& l, std::string html, std::string cle, std::vector<std::string> textes) {
  const val avant = devant(l);
  val e = val::null();
  if (d::absent(avant)) {
    l.conteneur.call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(html));
    e = l.conteneur["lastElementChild"];
  } else {
    avant.call<void>("insertAdjacentHTML", std::string("beforebegin"), d::texteJs(html));
    e = avant["previousElementSibling"];
  }
  // The pool key is cle when given, else the markup itself.
  l.poses.push_back({e, cle.empty() ? std::move(html) : std::move(cle), std::move(textes)});
  return e;
}

void garderElement(BlocsGardes& l, val e, std::string html) {
  // The element under the cursor stays in place and the cursor advances, which is the usual case
  // for an unchanged drawing.
  if (!d::absent(l.ancien) && e.strictlyEquals(l.ancien)) {
    l.ancien = suivant(l, e);
  } else {
    auto passe = std::find_if(l.passes.begin(), l.passes.end(), [&](const val& x) { return x.strictlyEquals(e); });
    bool place = false;
    if (passe == l.passes.end() && !d::absent(l.ancien)) {
      // Further on in the earlier drawing: those before it are passed over.
      const std::size_t n = l.passes.size();
      // With earlier A B C and the cursor on A, keeping C puts A and B in passes and moves the
      // cursor past C; keeping A next finds it in passes, removes it from there and moves it after
      // C.
      for (val x = l.ancien; !d::absent(x); x = suivant(l, x)) {
        if (x.strictlyEquals(e)) {
          l.ancien = suivant(l, e);
          place = true;
          break;
        }
        l.passes.push_back(x);
      }
      // When e is not ahead of the cursor, the elements just walked are taken out of passes again.
      if (!place) l.passes.erase(l.passes.begin() + static_cast<std::ptrdiff_t>(n), l.passes.end());
    } else if (passe != l.passes.end()) {
      l.passes.erase(passe);
    }
    if (!place) {
      // Out of order: moved after the blocks drawn so far.
      const val avant = devant(l);
      // devant gives the cursor, else fin, else null for the container's end.
      if (d::absent(avant)) l.conteneur.call<void>("appendChild", e);
      else l.conteneur.call<void>("insertBefore", e, avant);
    }
  }
  l.poses.push_back({e, std::move(html), {}});
}

BlocPose* garderBloc(BlocsGardes& l, const std::string& html) {
  auto it = l.anciens.find(html);
  if (it == l.anciens.end()) return nullptr;
  BlocPose ancien = std::move(it->second.front());
  it->second.erase(it->second.begin());
  // The key string is moved out of the map when its last element is taken, else copied.
  std::string cle = it->second.empty() ? std::move(l.anciens.extract(it).key()) : html;
  garderElement(l, ancien.element, std::move(cle));
  l.poses.back().textes = std::move(ancien.textes);
  // The pointer is into poses and is invalidated by the next block placed.
  return &l.poses.back();
}

std::vector<val> restesBlocs(BlocsGardes& l) {
  // Passed-over elements come first, then those from the cursor up to fin; the pool is emptied, so
  // none of them can be kept afterwards.
  std::vector<val> r = std::move(l.passes);
  for (val x = l.ancien; !d::absent(x); x = suivant(l, x)) r.push_back(x);
  l.passes.clear();
  l.anciens.clear();
  l.ancien = val::null();
  return r;
}

void oublierBlocs(BlocsGardes& l) {
  l = BlocsGardes{};
}

}  // namespace qv
