// Markup of the editor's three toolbar menus (Fichier, Sorties, Réglages)
// and of the chooser of internal documents. Pure functions of what the menus
// show, so that each opening rebuilds them from the current state.
#pragma once

#include <string>
#include <vector>

namespace qv::editeur {

// Wording of the edition used by the menus.
struct LibellesEdition {
  std::string nouveau = "Nouveau devis";
  std::string doc = "DEVIS";
  std::string mesDocs = "Mes devis";
  std::string ouvrir = "Ouvrir un devis...";
  std::string recents = "Devis récents";
};

// A recent quote offered by the loader.
struct DevisRecent {
  std::string id;
  std::string numero;  // empty: the placeholder number is shown
  std::string client;
  std::string objet;
};

struct EtatMenuFichier {
  LibellesEdition edition;
  bool devisOuvert = false;      // QUILVOR.courant is set
  std::string numero;            // the quote number field, as typed
  bool aSourceDce = false;       // the quote came from a tender document
  std::vector<DevisRecent> recents;
};

struct EtatMenuReglages {
  long articlesCatalogue = 0;
  long fournisseurs = 0;
  long documentsPaysage = 0;
  std::string societeNom;
};

std::string menuFichierHTML(const EtatMenuFichier& e);
std::string menuSortiesHTML();
std::string menuReglagesHTML(const EtatMenuReglages& e);
// The content of docInterneChoixContainer while the chooser is open.
std::string choixDocumentsInternesHTML();

// The text cut to at most `n` UTF-16 code units, never inside a surrogate
// pair or a UTF-8 sequence.
std::string couperUtf16(const std::string& s, std::size_t n);

}  // namespace qv::editeur
