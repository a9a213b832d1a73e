/*
 * Tests the HTML of the file and settings menus, and the cutting of text to a count of UTF-16
 * units. Each check looks for an exact fragment of the returned markup.
 */
#include <gtest/gtest.h>

#include "editor/menus.h"

namespace qv::editeur {
namespace {

TEST(MenuFichier, EnregistrerSelonLeDevisOuvert) {
  struct Cas {
    bool ouvert;
    std::string numero;
    std::string attendu;
  };
  // A closed quote gives the plain label. An open quote with an empty or blank number is a draft.
  // Otherwise the label shows the number.
  for (const Cas& c : std::vector<Cas>{
           {false, "07/092026", ">💾\u00a0Enregistrer</div>"},
           {true, "", ">💾\u00a0Enregistrer — DEVIS BROUILLON</div>"},
           {true, "  ", ">💾\u00a0Enregistrer — DEVIS BROUILLON</div>"},
           {true, "07/092026", ">💾\u00a0Enregistrer — DEVIS 07/092026</div>"},
       }) {
    EtatMenuFichier e;
    e.devisOuvert = c.ouvert;
    e.numero = c.numero;
    // The label must follow the save entry's attribute directly, so a match elsewhere in the menu
    // does not count.
    EXPECT_NE(menuFichierHTML(e).find("data-mf=\"save\"" + c.attendu), std::string::npos) << c.numero;
  }
}

TEST(MenuFichier, RecentsEtSourceDce) {
  EtatMenuFichier e;
  EXPECT_NE(menuFichierHTML(e).find("Aucun autre devis récent"), std::string::npos);
  EXPECT_EQ(menuFichierHTML(e).find("dcerapport"), std::string::npos);
  e.aSourceDce = true;
  const std::string longObjet(70, 'x');
  // For p2, "Client <A> · " takes 13 characters, which leaves 47 of the 70-character object within
  // the 60-character cut.
  e.recents = {{"p1", "", "", ""}, {"p2", "03/092026", "Client <A>", longObjet}, {"p3", "1", "", "Toit"}};
  const std::string h = menuFichierHTML(e);
  EXPECT_NE(h.find("dcerapport"), std::string::npos);
  EXPECT_EQ(h.find("Aucun autre devis récent"), std::string::npos);
  EXPECT_NE(h.find(">1. \u00a0DEVIS BROUILLON<span class=\"hint\"> — sans objet</span>"), std::string::npos);
  // Client and object joined by " · ", cut to 60 characters, escaped.
  EXPECT_NE(h.find("<span class=\"hint\"> — Client &lt;A&gt; · " + std::string(47, 'x') + "</span>"), std::string::npos);
  EXPECT_NE(h.find("data-id=\"p3\" title=\"Toit\""), std::string::npos);
}

TEST(MenuReglages, NotesDesEntrees) {
  // The catalogue count is 412 and the company name is empty, which gives the "à renseigner" hint.
  EtatMenuReglages e{412, 3, 3, ""};
  std::string h = menuReglagesHTML(e);
  EXPECT_NE(h.find("Catalogue de prix<span class=\"hint\"> — 412 articles</span>"), std::string::npos);
  EXPECT_NE(h.find(" — 3 enregistré(s)"), std::string::npos);
  EXPECT_NE(h.find(" — 3 en paysage"), std::string::npos);
  EXPECT_NE(h.find("Mon entreprise<span class=\"hint\"> — à renseigner</span>"), std::string::npos);
  e.societeNom = "Bâti & Fils";
  EXPECT_NE(menuReglagesHTML(e).find(" — Bâti &amp; Fils"), std::string::npos);
}

TEST(CouperUtf16, NeCoupeNiUnePaireNiUneSequence) {
  EXPECT_EQ(couperUtf16("abc", 2), "ab");
  // The limit counts UTF-16 units rather than bytes, so the two-byte é fits in one unit.
  EXPECT_EQ(couperUtf16("é€", 1), "é");
  EXPECT_EQ(couperUtf16("a😀b", 2), "a");   // the emoji takes two units
  EXPECT_EQ(couperUtf16("a😀b", 3), "a😀");
}

}  // namespace
}  // namespace qv::editeur
