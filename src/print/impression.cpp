/*
 * Turns a notice text into one escaped page box, with a br where each newline was.
 */
#include "print/impression.h"

#include "ui/balisage.h"

namespace qv {

std::string pageAvisImpression(std::string_view texte) {
  std::string h;
  balise::ouvrirClasse(h, "div", "pv-page");
  balise::ouvrirClasse(h, "div", "pv-avis");
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = texte.find('\n', debut);
    // "a\n\nb" gives a, br, an empty piece, br, b; a trailing newline leaves a final empty piece.
    balise::ajouterTexte(h, texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
    if (fin == std::string_view::npos) break;
    balise::vide(h, "br");
    debut = fin + 1;
  }
  balise::fermer(h, "div");
  balise::fermer(h, "div");
  return h;
}

}  // namespace qv
