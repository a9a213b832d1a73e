// The page's HTML writer: a user's text never becomes markup, whether it is
// an element's text or an attribute's value; names, boolean and conditional
// attributes, void elements and nested builders' markup are written as a
// browser reads them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/balisage.h"

namespace qv::balise {
namespace {

// Texts a user may type, with the markup each must give.
const std::vector<std::pair<std::string, std::string>> TEXTES = {
    {"", ""},
    {"Maçonnerie — lot 2", "Maçonnerie — lot 2"},
    {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
    {"l'entreprise", "l&#39;entreprise"},
    {"&amp; déjà échappé", "&amp;amp; déjà échappé"},
    {"a > b & c < d", "a &gt; b &amp; c &lt; d"},
    {std::string("nul\0après", 10), std::string("nul\0après", 10)},
};

TEST(Balisage, TexteEtValeurEchappesCommeLeResteDeLaPage) {
  for (const auto& [texte, attendu] : TEXTES) {
    EXPECT_EQ(echapper(texte), attendu) << texte;
    EXPECT_EQ(balise::texte("span", {{"class", "hint"}}, texte), "<span class=\"hint\">" + attendu + "</span>");
    // The same text given as a view, and every appending shape.
    const std::string_view vue(texte);
    EXPECT_EQ(balise::texte("span", {{"class", "hint"}}, vue), "<span class=\"hint\">" + attendu + "</span>");
    std::string h;
    texteClasse(h, "b", "x", texte);
    texteClasse(h, "b", "x", vue);
    balise::texte(h, "i", {}, texte);
    ajouterTexte(h, vue);
    ajouterTexte(h, texte);
    EXPECT_EQ(h, "<b class=\"x\">" + attendu + "</b><b class=\"x\">" + attendu + "</b><i>" + attendu + "</i>" + attendu + attendu);
    EXPECT_EQ(vide("input", {{"value", texte}}), "<input value=\"" + attendu + "\">");
  }
}

TEST(Balisage, AttributsBooleensEtConditionnels) {
  EXPECT_EQ(vide("input", {{"type", "checkbox"}, drapeau("checked", true), drapeau("disabled", false)}),
            "<input type=\"checkbox\" checked>");
  EXPECT_EQ(balise::texte("div", {{"class", "menu-item"}, si(false, "title", "x"), {"data-n", 3}}, "A"),
            "<div class=\"menu-item\" data-n=\"3\">A</div>");
  EXPECT_EQ(balise::texte("div", {si(true, "title", "<b>")}, ""), "<div title=\"&lt;b&gt;\"></div>");
}

TEST(Balisage, MarqueDUnAutreConstructeurGardeeTelleQuelle) {
  std::string h;
  ouvrir(h, "ul", {{"id", "liste"}});
  element(h, "li", {}, balise::texte("b", {}, "1 < 2"));
  fermer(h, "ul");
  EXPECT_EQ(h, "<ul id=\"liste\"><li><b>1 &lt; 2</b></li></ul>");
  EXPECT_EQ(element("td", {}, ""), "<td></td>");
}

// A value is read where it is written: one built in the braces, a number
// (its digits held by the attribute, even once copied), a long text.
TEST(Balisage, ValeursConstruitesDansLAppel) {
  const std::string id = "s<1>";
  const std::string longue(300, 'x');
  EXPECT_EQ(vide("td", {{"colspan", 10}, {"data-n", -2147483647L - 1}, {"data-id", "sit:" + id}, {"title", longue + "&"}}),
            "<td colspan=\"10\" data-n=\"-2147483648\" data-id=\"sit:s&lt;1&gt;\" title=\"" + longue + "&amp;\">");
  // A copied attribute (a list made once, read by several calls) writes
  // what the original does.
  const Attr nombre("data-n", 42);
  const Attr copie(nombre);
  EXPECT_EQ(vide("td", {copie}), "<td data-n=\"42\">");
  EXPECT_EQ(vide("col", {si(true, "span", std::to_string(3))}), "<col span=\"3\">");
  // Every kind of value an attribute holds (a literal, null being empty; a
  // view; a std::string; a number), given directly and through si.
  const char* nul = nullptr;
  const std::string chaine = "a\"b";
  EXPECT_EQ(vide("i", {{"a", nul}, {"b", std::string_view("<>")}, {"c", chaine}, si(true, "d", chaine),
                       si(false, "e", chaine), si(true, "f", 7), si(true, "g", "&"), si(true, "h", std::string_view("'"))}),
            "<i a=\"\" b=\"&lt;&gt;\" c=\"a&quot;b\" d=\"a&quot;b\" f=\"7\" g=\"&amp;\" h=\"&#39;\">");
}

}  // namespace
}  // namespace qv::balise
