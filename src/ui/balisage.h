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
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qv::balise {

// One attribute: its name (written as given) and its value (escaped when
// written). An attribute made absent (drapeau off, si false) is left out.
// The value is a view: an Attr is made in a call's braces and read by that
// call, so a value built in the braces ("sit:" + id) lives as long as it is
// read; nothing keeps an Attr beyond its call. A number is written into the
// attribute itself.
struct Attr {
  std::string_view nom;
  std::string_view valeur;
  bool present = true;
  bool sansValeur = false;  // written as its name alone (checked, disabled...)
  Attr(std::string_view n, std::string_view v) : nom(n), valeur(v) {}
  Attr(std::string_view n, const char* v) : nom(n), valeur(v ? v : "") {}
  Attr(std::string_view n, const std::string& v) : nom(n), valeur(v) {}
  Attr(std::string_view n, int v) : Attr(n, static_cast<long>(v)) {}
  Attr(std::string_view n, long v);
  Attr(const Attr& a);
  Attr& operator=(const Attr&) = delete;

 private:
  // Written only for a number (and read only then): left uninitialised, so
  // that an attribute made at a call site costs no clearing there.
  char chiffres_[24];
};
using Attrs = std::initializer_list<Attr>;

// A boolean attribute: its name alone when `oui`, nothing otherwise.
Attr drapeau(std::string_view nom, bool oui);
// An attribute written only when `oui` (a title only when there is one).
Attr si(bool oui, std::string_view nom, std::string_view valeur);

// Appends the text escaped.
void ajouterTexte(std::string& sortie, std::string_view texte);
// The text escaped (qv::esc's rule).
std::string echapper(std::string_view texte);

// Appending forms.
void ouvrir(std::string& sortie, std::string_view nom, Attrs attrs = {});  // <nom a="v">
void fermer(std::string& sortie, std::string_view nom);                    // </nom>
// An element without content or end tag (input, img, br, col): <nom a="v">.
void vide(std::string& sortie, std::string_view nom, Attrs attrs = {});
// <nom a="v">contenu</nom>, `contenuHtml` being markup made by a builder.
void element(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view contenuHtml);
// <nom a="v">texte</nom>, the text escaped.
void texte(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view texte);

// Returning forms.
std::string vide(std::string_view nom, Attrs attrs = {});
std::string element(std::string_view nom, Attrs attrs, std::string_view contenuHtml);
std::string texte(std::string_view nom, Attrs attrs, std::string_view texte);

// The shapes with a single class, the commonest in the printed documents:
// their calls pass no attribute list, which keeps each one small in the
// module. <nom class="classe">, <nom class="classe">texte</nom>,
// <nom class="classe">contenu</nom>.
void ouvrirClasse(std::string& sortie, const char* nom, const char* classe);
// A literal name without attributes, <nom>, </nom> and an empty <nom>: the
// same writing, with a call that passes the name alone.
void ouvrir(std::string& sortie, const char* nom);
void fermer(std::string& sortie, const char* nom);
void vide(std::string& sortie, const char* nom);
void texteClasse(std::string& sortie, const char* nom, const char* classe, std::string_view texte);
void elementClasse(std::string& sortie, const char* nom, const char* classe, std::string_view contenuHtml);

// The head of a window: its title (a text, escaped) and its close button
// <prefixe>CloseX (ui/dom/fenetres_page.h), styled by the page's classes
// fenetre-tete, fenetre-titre and fenetre-fermer.
std::string teteFenetre(std::string_view titre, std::string_view prefixe);

}  // namespace qv::balise
