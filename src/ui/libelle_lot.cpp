/*
 * Builds a lot's label as markup: lotLabelDebut's escaped words, the title in a bdi, and for the
 * VAT variant lotLabelTva's escaped text after it.
 */
#include "ui/libelle_lot.h"

#include "ui/balisage.h"

namespace qv {

std::string lotLabelHTML(const State& s, const json::Value& sec) {
  std::string h;
  balise::ajouterTexte(h, lotLabelDebut(s, sec));
  balise::texte(h, "bdi", {}, champTexte(sec["titre"]));
  return h;
}

std::string lotLabelAvecTvaHTML(const State& s, const json::Value& sec) {
  std::string h = lotLabelHTML(s, sec);
  balise::ajouterTexte(h, lotLabelTva(s, sec));
  return h;
}

}  // namespace qv
