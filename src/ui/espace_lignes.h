// The spacer rows of a long table drawn near the view only (first and last
// row of its body, see ui/dom/lignes_visibles_page.h): their height stands for
// the rows that are not drawn.
#pragma once

#include <string>

#include "ui/balisage.h"

namespace qv {

inline std::string espaceLignesHTML(int colonnes) {
  std::string h;
  balise::ouvrir(h, "tr", {{"class", "lv-espace"}, {"aria-hidden", "true"}});
  balise::texte(h, "td", {{"colspan", colonnes}}, "");
  balise::fermer(h, "tr");
  return h;
}

}  // namespace qv
