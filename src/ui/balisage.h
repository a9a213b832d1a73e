// The one HTML writer of the page's screens: one small function per shape of
// element (empty, with markup inside, with a text), appending to the markup
// being built or returning it. Element and attribute NAMES are written as
// given (they are the builders' own constants); attribute VALUES and TEXTS are
// always escaped (&, <, >, " and '), so a builder can never produce markup
// from a user's text. Markup made by another builder goes in through
// `element` (its content is taken as markup, never a user's text).
//
//   std::string h;
//   balise::ouvrir(h, "div", {{"class", "menu-item"}, {"data-mf", action}});
//   balise::ajouterTexte(h, libelle);
//   balise::fermer(h, "div");
//   h += balise::texte("span", {{"class", "hint"}}, note);
//   balise::vide(h, "input", {{"type", "checkbox"}, balise::drapeau("checked", oui)});
//
// The office files' XML writer (office/xml.h) has the same shape.
//
// Size: about 1,300 calls are written in the module, so what one call costs
// where it is written counts more than the writing itself. Names are C
// strings (a builder's literals: one pointer passed); a text given as a
// std::string is passed by reference to overloads of its own (the call site
// never reads the string's length and data); an attribute holds what it was
// given (a literal, a view, a std::string, a number) and the writer reads
// it. The forms with a single class (ouvrirClasse, texteClasse,
// elementClasse) pass no attribute list at all.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qv::balise {

// One attribute: its name (written as given) and its value (escaped when
// written). An attribute made absent (drapeau off, si false) is left out.
// The value is held as given: a literal or a view by its address, a
// std::string by reference, a number as a number. An Attr is made in a
// call's braces and read by that call, so a value built in the braces
// ("sit:" + id) lives as long as it is read; nothing keeps an Attr beyond
// its call.
struct Attr {
  enum class Genre : unsigned char { litteral, vue, chaine, nombre, nomSeul, absent };
  const char* nom;
  union {
    const char* litteral;  // NUL-terminated; null is an empty value
    std::string_view vue;
    const std::string* chaine;
    long nombre;
  };
  Genre genre;

  Attr(const char* n, const char* v) : nom(n), litteral(v), genre(Genre::litteral) {}
  Attr(const char* n, std::string_view v) : nom(n), vue(v), genre(Genre::vue) {}
  Attr(const char* n, const std::string& v) : nom(n), chaine(&v), genre(Genre::chaine) {}
  Attr(const char* n, int v) : nom(n), nombre(v), genre(Genre::nombre) {}
  Attr(const char* n, long v) : nom(n), nombre(v), genre(Genre::nombre) {}
  // A name alone (nomSeul) or nothing (absent).
  Attr(const char* n, Genre g) : nom(n), litteral(nullptr), genre(g) {}
};
using Attrs = std::initializer_list<Attr>;

// A boolean attribute: its name alone when `oui`, nothing otherwise.
inline Attr drapeau(const char* nom, bool oui) { return Attr(nom, oui ? Attr::Genre::nomSeul : Attr::Genre::absent); }
// An attribute written only when `oui` (a title only when there is one).
template <class Valeur>
Attr si(bool oui, const char* nom, const Valeur& valeur) {
  Attr a(nom, valeur);
  if (!oui) a.genre = Attr::Genre::absent;
  return a;
}

// Appends the text escaped.
void ajouterTexte(std::string& sortie, std::string_view texte);
void ajouterTexte(std::string& sortie, const std::string& texte);
void ajouterTexte(std::string& sortie, const char* texte);
// The text escaped (qv::esc's rule).
std::string echapper(std::string_view texte);

// Appending forms.
void ouvrir(std::string& sortie, const char* nom, const Attrs& attrs);  // <nom a="v">
void ouvrir(std::string& sortie, const char* nom);                      // <nom>
void fermer(std::string& sortie, const char* nom);                      // </nom>
// An element without content or end tag (input, img, br, col): <nom a="v">.
void vide(std::string& sortie, const char* nom, const Attrs& attrs);
void vide(std::string& sortie, const char* nom);
// <nom a="v">contenu</nom>, `contenuHtml` being markup made by a builder.
void element(std::string& sortie, const char* nom, const Attrs& attrs, std::string_view contenuHtml);
void element(std::string& sortie, const char* nom, const Attrs& attrs, const std::string& contenuHtml);
void element(std::string& sortie, const char* nom, const Attrs& attrs, const char* contenuHtml);
// <nom a="v">texte</nom>, the text escaped.
void texte(std::string& sortie, const char* nom, const Attrs& attrs, std::string_view texte);
void texte(std::string& sortie, const char* nom, const Attrs& attrs, const std::string& texte);
void texte(std::string& sortie, const char* nom, const Attrs& attrs, const char* texte);

// Returning forms.
std::string vide(const char* nom, const Attrs& attrs = {});
std::string element(const char* nom, const Attrs& attrs, std::string_view contenuHtml);
std::string element(const char* nom, const Attrs& attrs, const std::string& contenuHtml);
std::string element(const char* nom, const Attrs& attrs, const char* contenuHtml);
std::string texte(const char* nom, const Attrs& attrs, std::string_view texte);
std::string texte(const char* nom, const Attrs& attrs, const std::string& texte);
std::string texte(const char* nom, const Attrs& attrs, const char* texte);

// The shapes with a single class, the commonest in the printed documents:
// their calls pass no attribute list. <nom class="classe">,
// <nom class="classe">texte</nom>, <nom class="classe">contenu</nom>.
void ouvrirClasse(std::string& sortie, const char* nom, const char* classe);
void texteClasse(std::string& sortie, const char* nom, const char* classe, std::string_view texte);
void texteClasse(std::string& sortie, const char* nom, const char* classe, const std::string& texte);
void texteClasse(std::string& sortie, const char* nom, const char* classe, const char* texte);
void elementClasse(std::string& sortie, const char* nom, const char* classe, std::string_view contenuHtml);
void elementClasse(std::string& sortie, const char* nom, const char* classe, const std::string& contenuHtml);
void elementClasse(std::string& sortie, const char* nom, const char* classe, const char* contenuHtml);

// The head of a window: its title (a text, escaped) and its close button
// <prefixe>CloseX (ui/dom/fenetres_page.h), styled by the page's classes
// fenetre-tete, fenetre-titre and fenetre-fermer.
std::string teteFenetre(std::string_view titre, std::string_view prefixe);

}  // namespace qv::balise
