#include "print/impression.h"

#include "model/nombres.h"

namespace qv {

std::string pageAvisImpression(std::string_view texte) {
  std::string h = "<div class=\"pv-page\"><div style=\"text-align:center;color:#C0272D;font-size:14px;"
                  "font-family:Arial,Helvetica,sans-serif;padding-top:40mm\">";
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = texte.find('\n', debut);
    h += esc(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
    if (fin == std::string_view::npos) break;
    h += "<br>";
    debut = fin + 1;
  }
  return h + "</div></div>";
}

}  // namespace qv
