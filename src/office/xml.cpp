#include "office/xml.h"

#include <cmath>

#include "model/etat.h"
#include "model/texte.h"

namespace qv {

namespace {

// Control characters that XML 1.0 forbids, and DEL.
bool controleInterdit(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

void ajouterAttrs(std::string& sortie, xml::Attrs attrs) {
  for (const xml::Attr& a : attrs) {
    sortie += ' ';
    sortie += a.nom;
    sortie += "=\"";
    ajouterTexteXml(sortie, a.valeur);
    sortie += '"';
  }
}

}  // namespace

void ajouterTexteXml(std::string& sortie, std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    // A run of characters that pass as they are, appended at once.
    std::size_t j = i;
    while (j < t.size()) {
      const unsigned char c = static_cast<unsigned char>(t[j]);
      if (c >= 0x80 || c < 0x20 || c == 0x7F || c == '&' || c == '<' || c == '>' || c == '"') break;
      ++j;
    }
    if (j > i) {
      sortie.append(t.data() + i, j - i);
      i = j;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&': sortie += "&amp;"; break;
        case '<': sortie += "&lt;"; break;
        case '>': sortie += "&gt;"; break;
        case '"': sortie += "&quot;"; break;
        default:
          if (!controleInterdit(c)) sortie += static_cast<char>(c);
      }
      continue;
    }
    const std::size_t debut = i;
    const char32_t cp = texte::lireUtf8(t, i);
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) continue;
    if (cp == texte::kRemplacement && i - debut == 1) {
      texte::ecrireUtf8(sortie, cp);
      continue;
    }
    sortie.append(t.substr(debut, i - debut));
  }
}

std::string _xlsxXml(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  ajouterTexteXml(r, t);
  return r;
}

std::string texteXmlChamp(const json::Value& v) { return _xlsxXml(champTexte(v)); }

namespace xml {

std::string nombre(double v) {
  // Fast path for the numbers of documents (amounts, quantities, rates):
  // the fewest decimals p (up to 8) whose integer m = v × 10^p gives back v
  // as m / 10^p. Both that division and the reading of the text are
  // correctly rounded, so the text reads back as v; below 10^15 the digits
  // are the only ones of their length that do (15 digits always survive a
  // round trip), hence the shortest. Other numbers take the general form.
  const double a = std::fabs(v);
  if (v == 0) return "0";
  if (a >= 1e-6 && a < 1e15) {
    double puissance = 1;
    for (int p = 0; p <= 8; ++p, puissance *= 10) {
      const double m = std::nearbyint(v * puissance);
      if (std::fabs(m) >= 1e15) break;
      if (m / puissance != v) continue;
      std::string chiffres = std::to_string(static_cast<long long>(std::fabs(m)));
      if (p > 0) {
        if (chiffres.size() <= static_cast<std::size_t>(p)) chiffres.insert(0, static_cast<std::size_t>(p) + 1 - chiffres.size(), '0');
        chiffres.insert(chiffres.size() - static_cast<std::size_t>(p), 1, '.');
      }
      return v < 0 ? "-" + chiffres : chiffres;
    }
  }
  return json::numberToText(v);
}

void ouvrir(std::string& sortie, std::string_view nom, Attrs attrs) {
  sortie += '<';
  sortie += nom;
  ajouterAttrs(sortie, attrs);
  sortie += '>';
}

void fermer(std::string& sortie, std::string_view nom) {
  sortie += "</";
  sortie += nom;
  sortie += '>';
}

void vide(std::string& sortie, std::string_view nom, Attrs attrs) {
  sortie += '<';
  sortie += nom;
  ajouterAttrs(sortie, attrs);
  sortie += "/>";
}

void element(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view contenuXml) {
  ouvrir(sortie, nom, attrs);
  sortie += contenuXml;
  fermer(sortie, nom);
}

void texte(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view t) {
  ouvrir(sortie, nom, attrs);
  ajouterTexteXml(sortie, t);
  fermer(sortie, nom);
}

std::string vide(std::string_view nom, Attrs attrs) {
  std::string s;
  vide(s, nom, attrs);
  return s;
}

std::string element(std::string_view nom, Attrs attrs, std::string_view contenuXml) {
  std::string s;
  element(s, nom, attrs, contenuXml);
  return s;
}

std::string texte(std::string_view nom, Attrs attrs, std::string_view t) {
  std::string s;
  texte(s, nom, attrs, t);
  return s;
}

}  // namespace xml
}  // namespace qv
