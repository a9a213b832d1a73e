#include "ui/balisage.h"

#include <charconv>
#include <cstring>

#include "model/nombres.h"

namespace qv::balise {

Attr::Attr(std::string_view n, long v) : nom(n) {
  const auto fin = std::to_chars(chiffres_, chiffres_ + sizeof chiffres_, v).ptr;
  valeur = std::string_view(chiffres_, static_cast<std::size_t>(fin - chiffres_));
}

Attr::Attr(const Attr& a) : nom(a.nom), valeur(a.valeur), present(a.present), sansValeur(a.sansValeur) {
  // A number written into `a` is copied here with its view.
  if (a.valeur.data() == a.chiffres_) {
    std::memcpy(chiffres_, a.chiffres_, sizeof chiffres_);
    valeur = std::string_view(chiffres_, a.valeur.size());
  }
}

Attr drapeau(std::string_view nom, bool oui) {
  Attr a(nom, std::string_view());
  a.present = oui;
  a.sansValeur = true;
  return a;
}

Attr si(bool oui, std::string_view nom, std::string_view valeur) {
  Attr a(nom, oui ? valeur : std::string_view());
  a.present = oui;
  return a;
}

void ajouterTexte(std::string& sortie, std::string_view texte) { escAjouter(sortie, texte); }

std::string echapper(std::string_view texte) { return esc(texte); }

namespace {

void debut(std::string& sortie, std::string_view nom, Attrs attrs) {
  sortie += '<';
  sortie += nom;
  for (const Attr& a : attrs) {
    if (!a.present) continue;
    sortie += ' ';
    sortie += a.nom;
    if (a.sansValeur) continue;
    sortie += "=\"";
    ajouterTexte(sortie, a.valeur);
    sortie += '"';
  }
  sortie += '>';
}

}  // namespace

void ouvrir(std::string& sortie, std::string_view nom, Attrs attrs) { debut(sortie, nom, attrs); }

void fermer(std::string& sortie, std::string_view nom) {
  sortie += "</";
  sortie += nom;
  sortie += '>';
}

void vide(std::string& sortie, std::string_view nom, Attrs attrs) { debut(sortie, nom, attrs); }

void element(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view contenuHtml) {
  debut(sortie, nom, attrs);
  sortie += contenuHtml;
  fermer(sortie, nom);
}

void texte(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view t) {
  debut(sortie, nom, attrs);
  ajouterTexte(sortie, t);
  fermer(sortie, nom);
}

void ouvrirClasse(std::string& sortie, const char* nom, const char* classe) { debut(sortie, nom, {{"class", classe}}); }

void ouvrir(std::string& sortie, const char* nom) { debut(sortie, nom, {}); }

void fermer(std::string& sortie, const char* nom) { fermer(sortie, std::string_view(nom)); }

void vide(std::string& sortie, const char* nom) { debut(sortie, nom, {}); }

void texteClasse(std::string& sortie, const char* nom, const char* classe, std::string_view t) {
  ouvrirClasse(sortie, nom, classe);
  ajouterTexte(sortie, t);
  fermer(sortie, nom);
}

void elementClasse(std::string& sortie, const char* nom, const char* classe, std::string_view contenuHtml) {
  ouvrirClasse(sortie, nom, classe);
  sortie += contenuHtml;
  fermer(sortie, nom);
}

std::string vide(std::string_view nom, Attrs attrs) {
  std::string s;
  vide(s, nom, attrs);
  return s;
}

std::string element(std::string_view nom, Attrs attrs, std::string_view contenuHtml) {
  std::string s;
  element(s, nom, attrs, contenuHtml);
  return s;
}

std::string texte(std::string_view nom, Attrs attrs, std::string_view t) {
  std::string s;
  texte(s, nom, attrs, t);
  return s;
}

std::string teteFenetre(std::string_view titre, std::string_view prefixe) {
  std::string h;
  ouvrir(h, "div", {{"class", "fenetre-tete"}});
  texte(h, "b", {{"class", "fenetre-titre"}}, titre);
  texte(h, "button", {{"type", "button"}, {"class", "icon-btn fenetre-fermer"}, {"id", std::string(prefixe) + "CloseX"}},
        "×");
  fermer(h, "div");
  return h;
}

}  // namespace qv::balise
