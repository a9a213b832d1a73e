/*
 * Keeps the window's suggestions in step with the directory without reading the base again.
 * `nomsSuggeres` builds `tous` once, counts the entries of each name key in `pris`, and copies the
 * names whose key is untaken into `offerts`, with their positions in `tous` in the ascending list
 * `rangs`. `prendreNomSuggere` and `rendreNomSuggere` change that count and remove or reinsert
 * names in place, so every call for an entry that gains a name must be balanced by one when it
 * loses it.
 */
#include "needs/suggestions_fournisseurs.h"

#include <algorithm>

#include "model/nombres.h"
#include "needs/fournisseurs.h"

namespace qv {

namespace {

std::string cleDuNom(std::string_view nom) { return cleRechercheFournisseur(trimJs(nom)); }

}  // namespace

NomsSuggeres nomsSuggeres(const State& s) {
  NomsSuggeres n;
  n.tous = suggestionsCherchables(nomsFournisseursBasePrix(s));
  for (const json::Value& f : s.fournisseurs.items()) ++n.pris[cleNomFournisseur(f)];
  for (std::size_t i = 0; i < n.tous.noms.size(); ++i) {
    if (n.pris.count(n.tous.cles[i])) continue;
    n.offerts.noms.push_back(n.tous.noms[i]);
    n.offerts.cles.push_back(n.tous.cles[i]);
    n.rangs.push_back(i);
  }
  return n;
}

void prendreNomSuggere(NomsSuggeres& n, std::string_view nom) {
  const std::string cle = cleDuNom(nom);
  // Only the first entry that takes a key removes its names; later entries of the same key only
  // raise the count.
  if (n.pris[cle]++ > 0) return;
  std::size_t garde = 0;
  // Compacts the three vectors in place, keeping the order of the names that remain.
  for (std::size_t i = 0; i < n.offerts.noms.size(); ++i) {
    if (n.offerts.cles[i] == cle) continue;
    if (garde != i) {
      n.offerts.noms[garde] = std::move(n.offerts.noms[i]);
      n.offerts.cles[garde] = std::move(n.offerts.cles[i]);
      n.rangs[garde] = n.rangs[i];
    }
    ++garde;
  }
  n.offerts.noms.resize(garde);
  n.offerts.cles.resize(garde);
  n.rangs.resize(garde);
}

void rendreNomSuggere(NomsSuggeres& n, std::string_view nom) {
  const std::string cle = cleDuNom(nom);
  const auto p = n.pris.find(cle);
  if (p == n.pris.end()) return;
  // Other entries still bear this key, so its names stay hidden.
  if (--p->second > 0) return;
  n.pris.erase(p);
  for (std::size_t i = 0; i < n.tous.cles.size(); ++i) {
    if (n.tous.cles[i] != cle) continue;
    // `rangs` stays ascending, so `lower_bound` gives the place that restores the name to its
    // order in `tous`; every name of `tous` with this key comes back.
    const auto k = static_cast<std::ptrdiff_t>(std::lower_bound(n.rangs.begin(), n.rangs.end(), i) - n.rangs.begin());
    n.rangs.insert(n.rangs.begin() + k, i);
    n.offerts.noms.insert(n.offerts.noms.begin() + k, n.tous.noms[i]);
    n.offerts.cles.insert(n.offerts.cles.begin() + k, n.tous.cles[i]);
  }
}

}  // namespace qv
