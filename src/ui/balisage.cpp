/*
 * Writes HTML into a std::string. Every tag start goes through one of two private helpers: debut
 * writes a tag with an attribute list, and debutClasse writes a tag with a single class. Element
 * names and contenuHtml are appended as given, while attribute values and texts are escaped
 * through escAjouter. The returning forms build a local string with the appending forms and return
 * it. A null C string is read as an empty text.
 */
#include "ui/balisage.h"

#include <charconv>

#include "model/nombres.h"

namespace qv::balise {

namespace {

// A null pointer becomes an empty view, so every const char* overload writes nothing for it
// instead of reading it.
std::string_view vueDe(const char* texte) { return texte ? std::string_view(texte) : std::string_view(); }

void ajouterValeur(std::string& sortie, const Attr& a) {
  switch (a.genre) {
    case Attr::Genre::litteral:
      escAjouter(sortie, vueDe(a.litteral));
      break;
    case Attr::Genre::vue:
      escAjouter(sortie, a.vue);
      break;
    case Attr::Genre::chaine:
      escAjouter(sortie, *a.chaine);
      break;
    // The value is a long of digits and an optional minus sign, so it needs no escaping. For
    // example, -42 appends "-42", and 24 chars hold the longest long.
    case Attr::Genre::nombre: {
      char chiffres[24];
      const auto fin = std::to_chars(chiffres, chiffres + sizeof chiffres, a.nombre).ptr;
      sortie.append(chiffres, static_cast<std::size_t>(fin - chiffres));
      break;
    }
    // debut has already returned for these two kinds before calling here, so they have no value to
    // write.
    case Attr::Genre::nomSeul:
    case Attr::Genre::absent:
      break;
  }
}

void debut(std::string& sortie, const char* nom, const Attrs& attrs) {
  sortie += '<';
  sortie += nom;
  for (const Attr& a : attrs) {
    // An absent attribute leaves no trace, not even its leading space, so drapeau("checked",
    // false) adds nothing to the tag.
    if (a.genre == Attr::Genre::absent) continue;
    sortie += ' ';
    sortie += a.nom;
    // A name-only attribute is written bare, as in " checked", with no ="" after it.
    if (a.genre == Attr::Genre::nomSeul) continue;
    sortie += "=\"";
    ajouterValeur(sortie, a);
    sortie += '"';
  }
  sortie += '>';
}

// The class is escaped like any attribute value, but the name is written as given.
void debutClasse(std::string& sortie, const char* nom, const char* classe) {
  sortie += '<';
  sortie += nom;
  sortie += " class=\"";
  escAjouter(sortie, vueDe(classe));
  sortie += "\">";
}

}  // namespace

void ajouterTexte(std::string& sortie, std::string_view texte) { escAjouter(sortie, texte); }
void ajouterTexte(std::string& sortie, const std::string& texte) { escAjouter(sortie, texte); }
void ajouterTexte(std::string& sortie, const char* texte) { escAjouter(sortie, vueDe(texte)); }

std::string echapper(std::string_view texte) { return esc(texte); }

void ouvrir(std::string& sortie, const char* nom, const Attrs& attrs) { debut(sortie, nom, attrs); }

// With no attribute list there is no loop, and the result is just <nom>.
void ouvrir(std::string& sortie, const char* nom) {
  sortie += '<';
  sortie += nom;
  sortie += '>';
}

void fermer(std::string& sortie, const char* nom) {
  sortie += "</";
  sortie += nom;
  sortie += '>';
}

void vide(std::string& sortie, const char* nom, const Attrs& attrs) { debut(sortie, nom, attrs); }

// An empty element is only its start tag, so without attributes it is the same as ouvrir.
void vide(std::string& sortie, const char* nom) { ouvrir(sortie, nom); }

void element(std::string& sortie, const char* nom, const Attrs& attrs, std::string_view contenuHtml) {
  debut(sortie, nom, attrs);
  // The content is markup from another builder and is appended unescaped, unlike texte below.
  sortie += contenuHtml;
  fermer(sortie, nom);
}
void element(std::string& sortie, const char* nom, const Attrs& attrs, const std::string& contenuHtml) {
  element(sortie, nom, attrs, std::string_view(contenuHtml));
}
void element(std::string& sortie, const char* nom, const Attrs& attrs, const char* contenuHtml) {
  element(sortie, nom, attrs, vueDe(contenuHtml));
}

void texte(std::string& sortie, const char* nom, const Attrs& attrs, std::string_view t) {
  debut(sortie, nom, attrs);
  escAjouter(sortie, t);
  fermer(sortie, nom);
}
void texte(std::string& sortie, const char* nom, const Attrs& attrs, const std::string& t) {
  texte(sortie, nom, attrs, std::string_view(t));
}
void texte(std::string& sortie, const char* nom, const Attrs& attrs, const char* t) {
  texte(sortie, nom, attrs, vueDe(t));
}

// This returns only the start tag, with no end tag.
std::string vide(const char* nom, const Attrs& attrs) {
  std::string s;
  debut(s, nom, attrs);
  return s;
}

std::string element(const char* nom, const Attrs& attrs, std::string_view contenuHtml) {
  std::string s;
  element(s, nom, attrs, contenuHtml);
  return s;
}
std::string element(const char* nom, const Attrs& attrs, const std::string& contenuHtml) {
  return element(nom, attrs, std::string_view(contenuHtml));
}
std::string element(const char* nom, const Attrs& attrs, const char* contenuHtml) {
  return element(nom, attrs, vueDe(contenuHtml));
}

std::string texte(const char* nom, const Attrs& attrs, std::string_view t) {
  std::string s;
  texte(s, nom, attrs, t);
  return s;
}
std::string texte(const char* nom, const Attrs& attrs, const std::string& t) {
  return texte(nom, attrs, std::string_view(t));
}
std::string texte(const char* nom, const Attrs& attrs, const char* t) { return texte(nom, attrs, vueDe(t)); }

void ouvrirClasse(std::string& sortie, const char* nom, const char* classe) { debutClasse(sortie, nom, classe); }

void texteClasse(std::string& sortie, const char* nom, const char* classe, std::string_view t) {
  debutClasse(sortie, nom, classe);
  escAjouter(sortie, t);
  fermer(sortie, nom);
}
void texteClasse(std::string& sortie, const char* nom, const char* classe, const std::string& t) {
  texteClasse(sortie, nom, classe, std::string_view(t));
}
void texteClasse(std::string& sortie, const char* nom, const char* classe, const char* t) {
  texteClasse(sortie, nom, classe, vueDe(t));
}

void elementClasse(std::string& sortie, const char* nom, const char* classe, std::string_view contenuHtml) {
  debutClasse(sortie, nom, classe);
  sortie += contenuHtml;
  fermer(sortie, nom);
}
void elementClasse(std::string& sortie, const char* nom, const char* classe, const std::string& contenuHtml) {
  elementClasse(sortie, nom, classe, std::string_view(contenuHtml));
}
void elementClasse(std::string& sortie, const char* nom, const char* classe, const char* contenuHtml) {
  elementClasse(sortie, nom, classe, vueDe(contenuHtml));
}

// With prefixe "pd", the button's id is "pdCloseX". The id string lives in this function, so the
// Attr that refers to it stays valid through the texte call.
std::string teteFenetre(std::string_view titre, std::string_view prefixe) {
  std::string h;
  ouvrirClasse(h, "div", "fenetre-tete");
  texteClasse(h, "b", "fenetre-titre", titre);
  const std::string id = std::string(prefixe) + "CloseX";
  texte(h, "button", {{"type", "button"}, {"class", "icon-btn fenetre-fermer"}, {"id", id}}, "×");
  fermer(h, "div");
  return h;
}

}  // namespace qv::balise
