#include <gtest/gtest.h>

#include <regex>

#include "editor/plan_recap.h"
#include "editor/rendu.h"
#include "model/blocs.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "support/texte.h"
#include "ui/balisage.h"

namespace qv::editeur {
namespace {

json::Value ligne(const char* id, const char* des, const char* q, const char* pu) {
  json::Value l = json::Value::object();
  l.set("id", id);
  l.set("designation", des);
  l.set("unite", "m²");
  l.set("quantite", q);
  l.set("pu", pu);
  l.set("sousDetail", nullptr);
  return l;
}

json::Value lot(const char* id, double numero, const char* titre, std::vector<json::Value> lignes) {
  json::Value s = json::Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("titre", titre);
  s.set("tvaRate", nullptr);
  s.set("tvaMotif", "");
  s.set("blocId", nullptr);
  s.set("lignes", json::Value(json::Value::Array(lignes.begin(), lignes.end())));
  return s;
}

using qvtest::compte;

// Pieces of the lots' markup put together as the page puts them: each
// piece's `suite` at the end of the last group (before its closing tag),
// its groups after.
std::string assembler(std::initializer_list<MorceauLots> morceaux) {
  std::string h;
  for (const MorceauLots& m : morceaux) {
    if (!m.suite.empty()) {
      EXPECT_GE(h.size(), fermetureGroupeLots().size());
      h.insert(h.size() - fermetureGroupeLots().size(), m.suite);
    }
    h += m.groupes;
  }
  return h;
}

State devisDeuxLots() {
  State s;
  s.tvaRate = 10;
  s.sections = json::Value::array();
  s.sections.push(lot("s1", 1, "Gros œuvre", {ligne("l1", "Mur <script>", "2,5", "10"), ligne("l2", "", "3", "100")}));
  s.sections.push(lot("s2", 2, "Peinture", {ligne("l3", "Façade", "1", "100"), ligne("l4", "Reprise", "x", "5")}));
  return s;
}

TEST(RenduLots, NumerosIncompletesEtEchappement) {
  const State s = devisDeuxLots();
  const std::string h = sectionsHTML(s);
  // Continuous numbering over retained lines only.
  EXPECT_NE(h.find("<tr data-line=\"l1\"><td class=\"l-num\">1</td>"), std::string::npos);
  EXPECT_NE(h.find("<tr data-line=\"l3\"><td class=\"l-num\">2</td>"), std::string::npos);
  // The priced line without designation: orange, unnumbered, warned about.
  EXPECT_NE(h.find("<tr data-line=\"l2\" class=\"ligne-incomplete\"><td class=\"l-num\"></td>"), std::string::npos);
  EXPECT_NE(h.find("⚠ 1 ligne(s) ont un prix mais pas de désignation"), std::string::npos);
  EXPECT_EQ(compte(h, "alerte-incompletes"), 1u);
  // Text is escaped everywhere, attributes included.
  EXPECT_EQ(h.find("<script>"), std::string::npos);
  EXPECT_NE(h.find("value=\"Mur &lt;script&gt;\""), std::string::npos);
  // Totals: the line product, the lot without the incomplete line, the
  // unreadable quantity marked.
  EXPECT_NE(h.find("data-line=\"l1\" class=\"l-total\">25,00</td>"), std::string::npos);
  EXPECT_NE(h.find("data-sec=\"s1\">25,00 € HT</span>"), std::string::npos);
  EXPECT_NE(h.find("data-field=\"quantite\" data-sec=\"s2\" data-line=\"l4\" value=\"x\" inputmode=\"decimal\" class=\"saisie-invalide\""), std::string::npos);
  // Looks come from the style sheet's classes: the one style a lot carries
  // is its estimated height, a value of its own.
  EXPECT_EQ(compte(h, " style=\""), 2u);
  EXPECT_EQ(compte(h, " style=\"contain-intrinsic-height:auto "), 2u);
  // Inheriting lots show the quote's rate, translucent.
  EXPECT_EQ(compte(h, "class=\"sec-tva herite\""), 2u);
  EXPECT_EQ(h.find("sectionbloc"), std::string::npos);
}

TEST(RenduLots, PlieRenommageEtTauxPropre) {
  State s = devisDeuxLots();
  s.fenetres.collapsed.set("s1", true);
  s.fenetres.renameOpenFor = "s2";
  s.sections.items()[1].set("tvaRate", "0");
  std::string h = sectionsHTML(s);
  EXPECT_NE(h.find("aria-label=\"Déplier/replier\">▼"), std::string::npos);
  EXPECT_NE(h.find("aria-label=\"Déplier/replier\">▲"), std::string::npos);
  EXPECT_EQ(h.find("data-line=\"l1\""), std::string::npos);  // folded: no body
  EXPECT_NE(h.find("Renommer ce lot : <select data-action=\"renameSection\" data-sec=\"s2\" autocomplete=\"off\"><option value=\"\">— choisir un nom type —</option><option value=\"Installation de chantier\">"), std::string::npos);
  EXPECT_NE(h.find("<i>Taux personnalisé pour ce lot. TVA non applicable"), std::string::npos);
  s.sections.items()[1].set("tvaRate", "5,5");
  h = sectionsHTML(s);
  EXPECT_NE(h.find("Motif du taux de TVA de ce lot (optionnel, imprimé sur le devis)"), std::string::npos);
  EXPECT_NE(h.find("class=\"sec-tva propre\" data-role=\"sectiontva\" data-sec=\"s2\" list=\"tvaTauxCourants\" inputmode=\"decimal\" title=\"Taux de TVA de ce lot\" value=\"5,5\""), std::string::npos);
}

// A long recap holds its rows in groups of kRangsParGroupeRecap, each with
// its height estimated from its rows (a building's head taller); a short
// one holds its rows directly, as before.
TEST(RenduLots, RecapLongParGroupes) {
  struct Cas {
    std::size_t rangs;
    std::size_t elements;
    std::vector<std::string> estimees;  // each group's, in order
  };
  const std::vector<Cas> cas = {
      {2, 2, {}},
      {kRangsParGroupeRecap, kRangsParGroupeRecap, {}},
      {kRangsParGroupeRecap + 1, 2, {"1206", "24"}},
      {120, 3, {"1206", "1200", "480"}},
  };
  for (const Cas& c : cas) {
    std::vector<RangRecap> rangs(c.rangs);
    for (std::size_t i = 0; i < c.rangs; ++i) {
      rangs[i].libelle = "Lot " + std::to_string(i + 1);
      rangs[i].montant = std::to_string(i) + ",00 €";
    }
    // A building's head first.
    rangs[0].genre = RangRecap::Genre::TeteBloc;
    EXPECT_EQ(elementsRecap(c.rangs), c.elements) << c.rangs;
    const std::string h = recapHTML(rangs);
    EXPECT_EQ(compte(h, "class=\"recap-groupe\""), c.estimees.size()) << c.rangs;
    std::vector<std::string> estimees;
    const std::regex style("contain-intrinsic-height:auto (\\d+)px");
    for (std::sregex_iterator i(h.begin(), h.end(), style), fin; i != fin; ++i) estimees.push_back((*i)[1]);
    EXPECT_EQ(estimees, c.estimees) << c.rangs;
    // Every row once, in order, the last one last.
    EXPECT_EQ(compte(h, "class=\"recap-row\""), c.rangs - 1) << c.rangs;
    const std::string dernier = "<span>" + std::to_string(c.rangs - 1) + ",00 €</span></div>";
    EXPECT_EQ(h.rfind(dernier) + dernier.size() + (c.estimees.empty() ? 0 : 6), h.size()) << c.rangs;
    // Drawn a few groups at a time (a recap at the quote's bound of lots),
    // the pieces put end to end make the same markup.
    for (std::size_t taille : {kRangsParGroupeRecap, 2 * kRangsParGroupeRecap}) {
      std::string morceaux;
      for (std::size_t debut = 0; debut < c.rangs; debut += taille) morceaux += recapHTML(rangs, debut, debut + taille);
      EXPECT_EQ(morceaux, h) << c.rangs << " / " << taille;
    }
  }
}

TEST(RenduLots, BatimentsEtRecap) {
  State s = devisDeuxLots();
  s.multiBlocs = true;
  nouveauBloc(s);
  assurerBlocsValides(s);
  // One building: lists, but no head and no subtotal.
  std::string h = sectionsHTML(s);
  EXPECT_EQ(compte(h, "data-role=\"sectionbloc\""), 2u);
  EXPECT_EQ(compte(h, "bloc-head"), 0u);
  EXPECT_EQ(compte(recapHTML(s), "Sous-total"), 0u);
  EXPECT_NE(h.find("<option value=\"__nouveau__\">➕ Ajouter un bloc…</option>"), std::string::npos);
  // Two buildings: a head per building and a subtotal per building.
  const std::string b2 = nouveauBloc(s);
  s.sections.items()[1].set("blocId", b2);
  h = sectionsHTML(s);
  EXPECT_EQ(compte(h, "class=\"bloc-head\""), 2u);
  const std::string r = recapHTML(s);
  EXPECT_EQ(compte(r, "recap-bloc-head"), 2u);
  EXPECT_NE(r.find("Sous-total Bâtiment A</span><span>25,00 €"), std::string::npos);
  EXPECT_NE(r.find("Sous-total Bâtiment B</span><span>100,00 €"), std::string::npos);

  // Drawn piece by piece, the lots make the same content, building heads
  // included, wherever the pieces are cut.
  s.sections.push(lot("s3", 3, "Sols", {ligne("l5", "Chape", "2", "30")}));
  s.sections.items()[2].set("blocId", b2);
  const std::string entier = sectionsHTML(s);
  const NumerosArticles numeros = numerosLignesDevis(s);
  for (std::size_t coupe = 0; coupe <= 3; ++coupe) {
    EXPECT_EQ(assembler({sectionsHTML(s, 0, coupe, numeros), sectionsHTML(s, coupe, 3, numeros)}), entier) << coupe;
  }
  EXPECT_EQ(assembler({sectionsHTML(s, 0, 1, numeros), sectionsHTML(s, 1, 2, numeros), sectionsHTML(s, 2, 9, numeros)}), entier);
}

// A lot's key finds its head's numbers where its markup writes them: the
// number field's value (and its light text), then the number it shows in
// its building, in that order and escaped alike (numerosTeteLot).
TEST(RenduLots, NumerosDeLaTete) {
  State s = devisDeuxLots();
  s.multiBlocs = true;
  nouveauBloc(s);
  assurerBlocsValides(s);
  s.sections.items()[1].set("blocId", nouveauBloc(s));
  s.sections.items()[1].set("numero", "2 <b> & \"x\"");
  const NumerosArticles numeros = numerosLignesDevis(s);
  for (const std::string numerotation : {"continue", "parBloc"}) {
    s.blocNumerotation = numerotation;
    const json::Value& sec = s.sections[1];
    for (const FormeChamps forme : {FormeChamps::Champs, FormeChamps::Legers}) {
      const std::string h = lotHTML(s, sec, numeros, forme);
      const std::vector<std::string> t = numerosTeteLot(s, sec, numerosAffiches(s)[1], forme);
      const bool leger = forme == FormeChamps::Legers;
      ASSERT_EQ(t.size(), 1u + (leger ? 1u : 0u) + (numerotation == "parBloc" ? 1u : 0u)) << numerotation;
      EXPECT_EQ(t[0], "2 &lt;b&gt; &amp; &quot;x&quot;");
      std::size_t place = h.find("data-role=\"sectionnumero\"");
      place = h.find(" value=\"" + t[0] + "\"", place);
      ASSERT_NE(place, std::string::npos) << numerotation << leger;
      if (leger) {
        place = h.find(">" + t[1] + "</qv-champ>", place);
        ASSERT_NE(place, std::string::npos);
      }
      if (numerotation == "parBloc") {
        EXPECT_EQ(t.back(), "→ 2.1");
        EXPECT_NE(h.find("class=\"sec-affiche\"", place), std::string::npos);
        EXPECT_NE(h.find(">" + t.back() + "</span>", place), std::string::npos);
      }
    }
  }
}

// Each group's lots and heads ("tête"), in order, read back from the
// lots' markup.
std::vector<std::vector<std::string>> groupesLus(const std::string& h) {
  std::vector<std::vector<std::string>> groupes;
  const std::regex element("<div class=\"(groupe-lots|bloc-head|section)\"(?: data-sec=\"([^\"]*)\")?");
  for (auto it = std::sregex_iterator(h.begin(), h.end(), element); it != std::sregex_iterator(); ++it) {
    if ((*it)[1] == "groupe-lots") groupes.emplace_back();
    else if (!groupes.empty()) groupes.back().push_back((*it)[1] == "bloc-head" ? "tête" : std::string((*it)[2]));
  }
  return groupes;
}

// A quote of a lot of one line for each identifier.
State devisDeLots(const std::vector<std::string>& ids) {
  State s;
  s.sections = json::Value::array();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string l = "l" + ids[i];
    s.sections.push(lot(ids[i].c_str(), static_cast<double>(i + 1), "Lot", {ligne(l.c_str(), "Mur", "1", "1")}));
  }
  return s;
}

// The lots' groups: each ends after a lot its identifier chooses or at
// kLotsParGroupeMax lots (the last one at the last lot), building heads
// in the group of the lot they head; an entry that is not a lot takes no
// place; pieces cut anywhere make the same groups.
TEST(RenduLots, GroupesDeLots) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 300; ++i) ids.push_back("id" + std::to_string(1000 + 11 * i));
  State s = devisDeLots(ids);
  s.sections.items().insert(s.sections.items().begin() + 4, json::Value(7.0));
  s.multiBlocs = true;
  nouveauBloc(s);
  assurerBlocsValides(s);
  const std::string b2 = nouveauBloc(s);
  // Building B from the 61st lot on.
  for (std::size_t i = 61; i < s.sections.size(); ++i) s.sections.items()[i].set("blocId", b2);

  const std::string entier = sectionsHTML(s);
  const auto groupes = groupesLus(entier);
  std::vector<std::string> lus;
  std::size_t tetes = 0;
  for (std::size_t g = 0; g < groupes.size(); ++g) {
    std::size_t lots = 0;
    for (const std::string& x : groupes[g]) {
      if (x == "tête") {
        ++tetes;
      } else {
        lus.push_back(x);
        ++lots;
      }
    }
    ASSERT_GT(lots, 0u) << g;
    EXPECT_LE(lots, kLotsParGroupeMax) << g;
    if (g + 1 < groupes.size()) {
      EXPECT_TRUE(lots == kLotsParGroupeMax || finitGroupeLots(lus.back())) << g;
    }
    // No lot before the last ends a group.
    for (std::size_t k = lus.size() - lots; k + 1 < lus.size(); ++k) EXPECT_FALSE(finitGroupeLots(lus[k])) << lus[k];
  }
  EXPECT_EQ(lus, ids);
  EXPECT_EQ(tetes, 2u);
  // Identifiers that differ in a few digits spread: about kLotsParGroupe
  // lots a group.
  EXPECT_GE(groupes.size(), 300 / (2 * kLotsParGroupe));
  EXPECT_LE(groupes.size(), 300 / (kLotsParGroupe / 2));

  const NumerosArticles numeros = numerosLignesDevis(s);
  const std::size_t n = s.sections.size();
  for (const auto& [a, b] : std::vector<std::pair<std::size_t, std::size_t>>{{37, 90}, {4, 5}, {5, 6}, {61, 62}, {1, 299}}) {
    EXPECT_EQ(assembler({sectionsHTML(s, 0, a, numeros), sectionsHTML(s, a, b, numeros), sectionsHTML(s, b, n, numeros)}),
              entier)
        << a << " " << b;
  }
  // A piece that starts a group has nothing to put in the group before.
  std::size_t apresPremier = 0;
  while (champTexte(s.sections[apresPremier]["id"]) != groupes[1].front()) ++apresPremier;
  EXPECT_EQ(lotsDuGroupeAvant(s, apresPremier), 0u);
  EXPECT_EQ(sectionsHTML(s, apresPremier, n, numeros).suite, "");
  EXPECT_NE(sectionsHTML(s, apresPremier + 1, n, numeros).suite, "");
}

// A lot removed, or moved to the end, changes the groups it leaves and
// joins and no other; a run of lots that no identifier ends is cut every
// kLotsParGroupeMax lots, wherever a piece starts.
TEST(RenduLots, GroupesDeLotsStables) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 400; ++i) ids.push_back("id" + std::to_string(1000 + 11 * i));
  const auto avant = groupesLus(sectionsHTML(devisDeLots(ids)));
  ASSERT_GE(avant.size(), 4u);
  // The second lot of the second group, which does not end it.
  const std::size_t i = avant[0].size() + 1;
  ASSERT_GE(avant[1].size(), 3u);
  for (const bool auBout : {false, true}) {
    std::vector<std::string> autres = ids;
    autres.erase(autres.begin() + static_cast<std::ptrdiff_t>(i));
    if (auBout) autres.push_back(ids[i]);
    auto attendus = avant;
    attendus[1].erase(attendus[1].begin() + 1);
    if (auBout && finitGroupeLots(avant.back().back())) attendus.push_back({ids[i]});
    else if (auBout) attendus.back().push_back(ids[i]);
    EXPECT_EQ(groupesLus(sectionsHTML(devisDeLots(autres))), attendus) << auBout;
  }

  std::vector<std::string> sansFin;
  for (std::size_t k = 0; sansFin.size() < 300; ++k) {
    if (!finitGroupeLots("x" + std::to_string(k))) sansFin.push_back("x" + std::to_string(k));
  }
  const State s = devisDeLots(sansFin);
  const auto groupes = groupesLus(sectionsHTML(s));
  ASSERT_EQ(groupes.size(), 3u);
  EXPECT_EQ(groupes[0].size(), kLotsParGroupeMax);
  EXPECT_EQ(groupes[1].size(), kLotsParGroupeMax);
  EXPECT_EQ(lotsDuGroupeAvant(s, 2 * kLotsParGroupeMax + 5), 5u);
  const NumerosArticles numeros = numerosLignesDevis(s);
  EXPECT_EQ(assembler({sectionsHTML(s, 0, 200, numeros), sectionsHTML(s, 200, 300, numeros)}), sectionsHTML(s));
}

// A far lot drawn light: each text field, the rate with its list of
// suggestions included, becomes a <qv-champ> with the same attributes, holding the
// text the field shows (no line breaks, nothing when empty), and each button
// a <qv-bouton> with the same attributes and text (no form control the
// engine would count); the rest of the lot is the same markup.
TEST(RenduLots, FormeLegere) {
  State s = devisDeuxLots();
  json::Value& sec = s.sections.items()[0];
  sec.set("tvaRate", "20");
  sec.set("tvaMotif", "motif\nsur deux lignes");
  json::Value& l1 = sec.find("lignes")->items()[0];
  l1.set("designation", "Mur <script> & \"béton\"\r\nsuite");
  json::Value sd = json::Value::object();
  sd.set("mainOeuvre", json::Value::array());
  l1.set("sousDetail", sd);
  const NumerosArticles numeros = numerosLignesDevis(s);
  const std::string champs = lotHTML(s, sec, numeros);
  const std::string legers = lotHTML(s, sec, numeros, FormeChamps::Legers);

  const std::regex champ("<input([^>]*)>");
  const std::regex leger("<qv-champ([^>]*)>([^<]*)</qv-champ>");
  struct Champ {
    std::string attributs, texte;
  };
  std::vector<Champ> attendus, obtenus;
  for (auto it = std::sregex_iterator(champs.begin(), champs.end(), champ); it != std::sregex_iterator(); ++it) {
    const std::string a = (*it)[1];
    // The text shown: the value attribute, line breaks left out.
    std::smatch v;
    ASSERT_TRUE(std::regex_search(a, v, std::regex(" value=\"([^\"]*)\"")));
    std::string texte = v[1];
    std::erase_if(texte, [](char c) { return c == '\n' || c == '\r'; });
    attendus.push_back({a, texte});
  }
  for (auto it = std::sregex_iterator(legers.begin(), legers.end(), leger); it != std::sregex_iterator(); ++it) {
    obtenus.push_back({(*it)[1], (*it)[2]});
  }
  // Number, title, rate (its list of suggestions kept), motive, four per line.
  ASSERT_EQ(attendus.size(), 4u + 4 * 2);
  ASSERT_EQ(obtenus.size(), attendus.size());
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    EXPECT_EQ(obtenus[i].attributs, attendus[i].attributs) << i;
    EXPECT_EQ(obtenus[i].texte, attendus[i].texte) << i;
  }
  EXPECT_NE(legers.find(">Mur &lt;script&gt; &amp; &quot;béton&quot;suite</qv-champ>"), std::string::npos);
  EXPECT_NE(legers.find(">motifsur deux lignes</qv-champ>"), std::string::npos);
  // The empty designation: no text, so that its placeholder shows.
  EXPECT_NE(legers.find("placeholder=\"⚠ Désignation obligatoire — sinon la ligne est exclue du devis\" autocomplete=\"off\"></qv-champ>"), std::string::npos);
  // No field left, the rate's included; apart from the fields, the same markup.
  EXPECT_EQ(compte(legers, "<input"), 0u);
  EXPECT_NE(legers.find("list=\"tvaTauxCourants\" inputmode=\"decimal\" title=\"Taux de TVA de ce lot\" value=\"20\" autocomplete=\"off\">20</qv-champ>"), std::string::npos);
  // Head (fold, rename, remove), two per line, the lot's two actions.
  EXPECT_EQ(compte(legers, "<button"), 0u);
  EXPECT_EQ(compte(champs, "<button"), 3u + 2 * 2 + 2);
  EXPECT_EQ(compte(legers, "<qv-bouton "), compte(champs, "<button "));
  EXPECT_EQ(compte(legers, "</qv-bouton>"), compte(champs, "</button>"));
  const std::string legersEnBoutons = std::regex_replace(std::regex_replace(legers, leger, "#"), std::regex("(</?)qv-bouton"), "$1button");
  EXPECT_EQ(legersEnBoutons, std::regex_replace(champs, std::regex("<input[^>]*>"), "#"));
  // Drawn piece by piece, the light form follows the same cuts.
  EXPECT_EQ(assembler({sectionsHTML(s, 0, 1, numeros, FormeChamps::Legers), sectionsHTML(s, 1, 2, numeros, FormeChamps::Legers)}),
            sectionsHTML(s, 0, 2, numeros, FormeChamps::Legers).groupes);
}

// Every field and list the editor writes, drawn or light, says
// autocomplete="off": neither the browser's form filling nor the engine's
// saved state of the page's fields is for the quote's texts.
TEST(RenduLots, ChampsSansMemoireDuNavigateur) {
  State s = devisDeuxLots();
  s.multiBlocs = true;
  nouveauBloc(s);
  s.sections.items()[0].find("lignes")->items()[0].set("sousDetail", json::Value::object());
  s.sections.items()[1].set("tvaRate", "5,5");
  s.fenetres.renameOpenFor = "s2";
  s.tvaRate = 10;
  s.echeances = echeancesParDefaut();
  const json::Value& sec = s.sections.items()[1];
  const NumerosArticles numeros = numerosLignesDevis(s);
  const struct {
    const char* nom;
    std::string balisage;
    std::size_t controles;  // fields and lists it holds
  } cas[] = {
      // Head: number, title, rate, building; motive; four a line; the band's list.
      {"lot", lotHTML(s, sec, numeros), 5u + 4 * 2 + 1},
      {"lot léger", lotHTML(s, sec, numeros, FormeChamps::Legers), 5u + 4 * 2 + 1},
      {"lots et bâtiments", sectionsHTML(s), 2 * 4u + 1 + 4 * 4 + 1},
      {"bibliothèque", libraryPanelHTML(s, sec), 1},
      {"motif du taux", tvaExtraHTML(s, "Mention"), 1},
      {"échéancier", echeancesHTML(s, montantsEcheances(1000, s.echeances)), 2 * 4u},
  };
  const std::regex controle("<(input|select|textarea|qv-champ)\\b[^>]*>");
  for (const auto& c : cas) {
    std::size_t n = 0;
    for (auto it = std::sregex_iterator(c.balisage.begin(), c.balisage.end(), controle); it != std::sregex_iterator(); ++it, ++n) {
      EXPECT_NE(it->str().find(" autocomplete=\"off\""), std::string::npos) << c.nom << " : " << it->str();
    }
    EXPECT_EQ(n, c.controles) << c.nom;
  }
}

TEST(RenduTotaux, DetailParTauxEtEcheancier) {
  State s = devisDeuxLots();
  PaysDevis pays;
  Totaux t = computeTotals(s, pays);
  EXPECT_EQ(tvaParTauxHTML(t), "");
  s.sections.items()[1].set("tvaRate", "20");
  t = computeTotals(s, pays);
  EXPECT_EQ(tvaParTauxHTML(t),
            "Ce devis comporte des lots à taux de TVA différents :<div>• TVA (10 %) : 2,50 €</div>"
            "<div>• TVA (20 %) : 20,00 €</div>");
  s.tvaRate = "0";
  EXPECT_NE(tvaExtraHTML(s, "Mention").find("<i>Mention</i>"), std::string::npos);
  s.tvaRate = 10;
  s.tvaMotif = "Travaux \"rénovation\"";
  EXPECT_NE(tvaExtraHTML(s, "Mention").find("id=\"tvaMotif\" class=\"full\" value=\"Travaux &quot;rénovation&quot;\""), std::string::npos);

  s.echeances = echeancesParDefaut();
  const std::string h = echeancesHTML(s, montantsEcheances(1000.01, s.echeances));
  EXPECT_EQ(compte(h, "class=\"echeance-row\""), 4u);
  EXPECT_NE(h.find("300,00 €"), std::string::npos);
  EXPECT_NE(h.find("200,01 €"), std::string::npos);  // the last takes the rounding gap
  EXPECT_EQ(h.find(" style="), std::string::npos);
}

TEST(Bibliotheque, FiltresRechercheEtLotCourant) {
  State s = devisDeuxLots();
  auto article = [](const char* titre, const char* lot, const char* fiab) {
    json::Value a = json::Value::object();
    a.set("titre", titre);
    a.set("unite", "m²");
    a.set("lot", lot);
    a.set("fiabilite", fiab);
    json::Value mo = json::Value::array();
    json::Value c = json::Value::object();
    c.set("designation", "Peintre");
    c.set("quantite", 1);
    c.set("pu", 20);
    mo.push(c);
    a.set("fourniture", json::Value::array());
    a.set("materiel", json::Value::array());
    a.set("mainOeuvre", mo);
    a.set("perte", 0);
    a.set("rendementMateriel", 1);
    a.set("rendementMo", 1);
    a.set("coef", 1.35);
    return a;
  };
  s.catalog = json::Value::array();
  s.catalog.push(article("Peinture acrylique", "1. INSTALLATION DE CHANTIER", "etudie"));
  s.catalog.push(article("Enduit <fin>", "1. INSTALLATION DE CHANTIER", "estime"));
  s.fenetres.articleLot = "1. INSTALLATION DE CHANTIER";
  const json::Value& sec = s.sections.items()[0];
  std::string h = libraryPanelHTML(s, sec);
  EXPECT_NE(h.find(">Tous les articles (2)</button>"), std::string::npos);
  EXPECT_NE(h.find(">✓ Vérifiés (1)</button>"), std::string::npos);
  EXPECT_NE(h.find(">⚠ Non vérifiés (1)</button>"), std::string::npos);
  EXPECT_NE(h.find("27,00 € /m²"), std::string::npos);
  EXPECT_NE(h.find("data-titre=\"Enduit &lt;fin&gt;\""), std::string::npos);
  EXPECT_NE(h.find("2 article(s) affiché(s) dans « 1. INSTALLATION DE CHANTIER »."), std::string::npos);
  s.fenetres.fiabFilter = "etudie";
  s.fenetres.librarySearch = "  PEINT ";
  h = libraryPanelHTML(s, sec);
  EXPECT_NE(h.find("1 article(s) affiché(s) — recherche sur tous les lots."), std::string::npos);
  EXPECT_NE(h.find("<span class=\"lib-lot\"> — 1. INSTALLATION DE CHANTIER</span>"), std::string::npos);
  EXPECT_EQ(h.find("lot-row active"), std::string::npos);  // no current lot during a search
  EXPECT_EQ(h.find(" style="), std::string::npos);
  s.fenetres.librarySearch = "introuvable";
  EXPECT_NE(libraryPanelHTML(s, sec).find("Aucun article ne correspond."), std::string::npos);
}

// The recap's rows as the page holds them once a plan is carried out on
// the rows shown before: each row kept with its label's number, its label
// or its amount changed, each new row written from its markup.
std::string recapApresPlan(const std::vector<RangRecap>& avant, const PlanRecap& plan) {
  std::vector<std::string> rangs;
  for (const RangDeplace& d : plan.rangs) {
    if (!d.source) {
      rangs.push_back(*d.html);
      continue;
    }
    RangRecap r = avant.at(*d.source);
    if (d.html) r.libelle = *d.html;
    if (d.prefixe) r.libelle = balise::echapper(*d.prefixe) + r.libelle.substr(balise::echapper(r.prefixe).size());
    if (d.montant) r.montant = *d.montant;
    std::string h;
    ecrireRangRecap(h, r);
    rangs.push_back(h);
  }
  std::string h;
  for (std::size_t i = 0; i < rangs.size(); ++i) {
    if (plan.parGroupe && i % plan.parGroupe == 0) {
      if (i > 0) h += "</div>";
      h += "<div class=\"recap-groupe\" style=\"" + plan.styles.at(i / plan.parGroupe) + "\">";
    }
    h += rangs[i];
  }
  if (plan.parGroupe && !rangs.empty()) h += "</div>";
  return h;
}

std::vector<RangRecap> rangsDe(const State& s) {
  SuiviTotaux totaux;
  totaux.recalculer(s);
  return rangsRecap(s, totaux);
}

// Lots moved, removed, added or renumbered: the recap's rows on the page
// moved with their lots make the recap a full drawing writes, each row
// kept but the new lot's, only the changed labels written again (a number
// changed alone: the text before the title); a recap whose rows cannot be
// told apart, or passing from rows to groups, is written whole.
TEST(RenduLots, RecapDeplaceAvecSesLots) {
  const auto devis = [](std::size_t n) {
    State s;
    s.tvaRate = 20;
    s.sections = json::Value::array();
    for (std::size_t i = 1; i <= n; ++i) {
      const std::string id = "s" + std::to_string(i);
      s.sections.push(lot(id.c_str(), static_cast<double>(i), ("Lot " + std::to_string(i)).c_str(),
                          {ligne(("l" + std::to_string(i)).c_str(), "Ouvrage", "1", std::to_string(i).c_str())}));
    }
    return s;
  };
  // The lot at `de` put at `a`.
  const auto deplacer = [](State s, std::size_t de, std::size_t a) {
    auto& l = s.sections.items();
    json::Value x = l[de];
    l.erase(l.begin() + static_cast<long>(de));
    l.insert(l.begin() + static_cast<long>(a), std::move(x));
    return s;
  };
  const auto retirer = [](State s, std::size_t i) {
    s.sections.items().erase(s.sections.items().begin() + static_cast<long>(i));
    return s;
  };
  const auto numeroter = [](State s, std::size_t i, double n) {
    s.sections.items()[i].set("numero", n);
    return s;
  };
  const auto renommer = [](State s, std::size_t i, const char* titre) {
    s.sections.items()[i].set("titre", titre);
    return s;
  };
  // Two buildings: the first half of the lots in A, the rest in B.
  const auto batiments = [](State s, const char* numerotation) {
    s.multiBlocs = true;
    s.blocNumerotation = numerotation;
    const std::string a = nouveauBloc(s), b = nouveauBloc(s);
    const std::size_t n = s.sections.size();
    for (std::size_t i = 0; i < n; ++i) s.sections.items()[i].set("blocId", i < n / 2 ? a : b);
    return s;
  };
  struct Cas {
    const char* nom;
    State avant, apres;
    bool plan;
    std::size_t nouveaux, html, prefixes, montants;
  };
  const State cinq = devis(5), cent = devis(120);
  const State bat = batiments(devis(6), "continue"), batParBloc = batiments(devis(6), "parBloc");
  // The lot at `i` passed to the last lot's building, at its end.
  const auto versLeDernier = [](State s, std::size_t i) {
    auto& l = s.sections.items();
    l[i].set("blocId", champTexte(l.back()["blocId"]));
    json::Value x = l[i];
    l.erase(l.begin() + static_cast<long>(i));
    l.push_back(std::move(x));
    return s;
  };
  State doubles = devis(5);
  doubles.sections.items()[3].set("id", "s1");
  State ajout = devis(6);
  const std::vector<Cas> cas = {
      {"lot descendu au bout par son numéro", cinq, deplacer(numeroter(cinq, 1, 9), 1, 4), true, 0, 0, 1, 0},
      {"lot remonté", numeroter(deplacer(cinq, 1, 4), 4, 9), cinq, true, 0, 0, 1, 0},
      {"premier lot supprimé", cinq, retirer(cinq, 0), true, 0, 0, 0, 0},
      {"lots renumérotés après une suppression", cinq,
       numeroter(numeroter(numeroter(retirer(cinq, 1), 1, 2), 2, 3), 3, 4), true, 0, 0, 3, 0},
      {"lot ajouté", cinq, ajout, true, 1, 0, 0, 0},
      {"lot renommé et déplacé", cinq, deplacer(renommer(cinq, 2, "Façade <b>"), 2, 0), true, 0, 1, 0, 0},
      {"en groupes : lot descendu au bout", cent, deplacer(numeroter(cent, 2, 900), 2, 119), true, 0, 0, 1, 0},
      {"en groupes : lot supprimé", cent, retirer(cent, 2), true, 0, 0, 0, 0},
      // The subtotals of both buildings change; numbered building by
      // building, the ranks after the lot's old place in its building too.
      {"bâtiments : lot passé au second", bat, versLeDernier(bat, 0), true, 0, 0, 0, 2},
      {"bâtiments numérotés chacun : lot supprimé", batParBloc, retirer(batParBloc, 0), true, 0, 0, 2, 1},
      {"identifiants partagés", cinq, doubles, false, 0, 0, 0, 0},
      {"de lignes en groupes", devis(kRangsParGroupeRecap), devis(kRangsParGroupeRecap + 1), false, 0, 0, 0, 0},
      {"moins de la moitié des lignes gardées", devis(2), devis(5), false, 0, 0, 0, 0},
  };
  for (const Cas& c : cas) {
    const std::vector<RangRecap> avant = rangsDe(c.avant), apres = rangsDe(c.apres);
    const std::optional<PlanRecap> plan = planRecap(avant, apres);
    ASSERT_EQ(plan.has_value(), c.plan) << c.nom;
    if (!plan) continue;
    EXPECT_EQ(recapApresPlan(avant, *plan), recapHTML(apres)) << c.nom;
    std::size_t nouveaux = 0, html = 0, prefixes = 0, montants = 0;
    for (const RangDeplace& d : plan->rangs) {
      nouveaux += !d.source;
      html += d.source && d.html;
      prefixes += d.prefixe.has_value();
      montants += d.montant.has_value();
    }
    EXPECT_EQ(std::vector<std::size_t>({nouveaux, html, prefixes, montants}),
              std::vector<std::size_t>({c.nouveaux, c.html, c.prefixes, c.montants}))
        << c.nom;
    // What the page reads: one entry per row, null where nothing changes.
    const json::Value lu = *json::parse(planRecapJSON(*plan));
    EXPECT_EQ(lu["r"].size(), apres.size()) << c.nom;
    EXPECT_EQ(lu["s"].size(), plan->styles.size()) << c.nom;
  }
}

}  // namespace
}  // namespace qv::editeur
