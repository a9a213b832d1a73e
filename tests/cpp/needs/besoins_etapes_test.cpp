// The needs box drawn in steps: whatever the size of the steps, its pieces
// placed as the page places them make exactly the markup drawn in one go,
// no step writes more rows than asked, and a quote changed between two
// steps ends the drawing without fault. The needs' fingerprint: changed by
// whatever the needs read, and worked out by a reading in steps over what
// it read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "needs/besoins.h"
#include "needs/ecran_besoins.h"
#include "support.h"

using namespace qv;

namespace {

// A line with a breakdown of `n` supplies (articles k, k+1…), one piece of
// equipment when `materiel`, and labour.
std::string ligne(int id, int k, int n, bool materiel, const std::string& quantite = "3,5") {
  std::string f;
  for (int i = 0; i < n; ++i) {
    if (i) f += ",";
    f += R"({"code":"F)" + std::to_string(k + i) + R"(","designation":"Fourniture <)" + std::to_string(k + i) +
         R"(>","unite":"u","quantite":")" + std::to_string(1 + (k + i) % 4) + R"(","pu":")" + std::to_string(2 + (k + i) % 9) +
         R"(","lien":"https://exemple.fr/)" + std::to_string(k + i) + R"("})";
  }
  const std::string m = materiel ? R"([{"designation":"Grue","unite":"j","quantite":"0.2","pu":"300"}])" : "[]";
  return R"({"id":"l)" + std::to_string(id) + R"(","designation":"Ouvrage )" + std::to_string(id) +
         R"(","unite":"m2","quantite":")" + quantite + R"(","pu":"90","sousDetail":{"fourniture":[)" + f +
         R"(],"materiel":)" + m + R"(,"mainOeuvre":[{"designation":"Compagnon","unite":"h","quantite":"0.5","pu":"40"}],)"
         R"("perte":"0.05","rendementMateriel":"2","rendementMo":"1.5","coef":"1.3"}})";
}

// Lots in two buildings (the band comes back when the building changes),
// a lot without breakdown, an empty lot, a long lot without equipment (its
// rows come in steps, table after table) and a line of zero quantity.
State devisVarie() {
  std::string lots = "[";
  int id = 0;
  auto lot = [&](int numero, const char* bloc, const std::vector<std::string>& lignes) {
    if (numero > 1) lots += ",";
    lots += R"({"id":"s)" + std::to_string(numero) + R"(","numero":)" + std::to_string(numero) + R"(,"titre":"Lot )" +
            std::to_string(numero) + R"(","blocId":")" + bloc + R"(","lignes":[)";
    for (std::size_t i = 0; i < lignes.size(); ++i) lots += (i ? "," : "") + lignes[i];
    lots += "]}";
  };
  lot(1, "bA", {ligne(++id, 1, 2, true), ligne(++id, 2, 3, true),
                R"({"id":"x1","designation":"Forfait","unite":"u","quantite":"1","pu":"100"})"});
  lot(2, "bA", {ligne(++id, 7, 1, false)});
  lot(3, "bB", {});
  lot(4, "bB", {R"({"id":"x2","designation":"Sans détail","unite":"u","quantite":"2","pu":"10"})"});
  std::vector<std::string> longues;
  for (int i = 0; i < 12; ++i) longues.push_back(ligne(++id, 20 + 3 * i, 3, false, i == 5 ? "0" : "2"));
  lot(5, "bB", longues);
  lot(6, "bA", {ligne(++id, 3, 2, true)});
  lot(7, "bA", {ligne(++id, 90, 1, true)});
  lots += "]";
  State s = qvtest::etatBesoins(lots, qvtest::kBatimentsAB);
  s.remise = "2,5";
  return s;
}

// The pieces placed as the page places them: blocks (new or kept) and the
// analysis added at the box's end, rows put before a total row counted from
// the end (the last block is the box's end), groups of the analysis (new,
// or kept with their shares written in) put before its total table.
void poser(std::string& boite, const MorceauBesoins& m) {
  switch (m.place) {
    case PlaceMorceau::bloc:
    case PlaceMorceau::garder:
    case PlaceMorceau::analyse:
      boite += m.html;
      return;
    case PlaceMorceau::groupe:
    case PlaceMorceau::garderGroupe: {
      const std::size_t p = boite.rfind("<table class=\"bs-an bs-an-total\">");
      ASSERT_NE(p, std::string::npos) << "no total table of the analysis";
      boite.insert(p, m.place == PlaceMorceau::groupe ? m.html : avecParts(m.html, m.parts));
      return;
    }
    case PlaceMorceau::rangs: {
      const std::string total = "<tr class=\"bs-tot\">";
      std::size_t p = boite.size();
      for (std::size_t k = 0; k <= m.table; ++k) {
        ASSERT_GT(p, 0u);
        p = boite.rfind(total, p - 1);
        ASSERT_NE(p, std::string::npos) << "no total row " << m.table << " from the end";
      }
      boite.insert(p, m.html);
      return;
    }
  }
}

std::size_t compter(const std::string& h, const std::string& quoi) {
  std::size_t n = 0;
  for (std::size_t p = h.find(quoi); p != std::string::npos; p = h.find(quoi, p + 1)) ++n;
  return n;
}

struct Dessin {
  std::string boite;
  int etapes = 0;
};

// Draws the box in steps of `pas`, taking the pieces every `prise` steps;
// each step's rows (article rows of the lots, rows of the analysis) are
// counted against the step's size.
Dessin dessiner(const State& s, PasBesoins pas, int prise) {
  Dessin d;
  BesoinsParEtapes e(pas);
  bool fini = false;
  while (!fini) {
    fini = e.avancer(s);
    ++d.etapes;
    EXPECT_LT(d.etapes, 100000) << "the steps never end";
    if (d.etapes >= 100000) break;
    if (fini || d.etapes % prise == 0) {
      std::size_t rangs = 0, rangsAnalyse = 0;
      const std::vector<MorceauBesoins> morceaux = e.prendre();
      for (const MorceauBesoins& m : morceaux) {
        rangs += compter(m.html, "<td class=\"bs-q\">");
        rangsAnalyse += compter(m.html, "<td class=\"bs-g\"><b>");
        poser(d.boite, m);
      }
      if (prise == 1) {
        // The analysis comes in whole groups: one at least.
        EXPECT_LE(rangs + rangsAnalyse, std::max(pas.rangs, kRangsAnalyseMax)) << "step " << d.etapes;
        EXPECT_LE(rangs, std::max<std::size_t>(pas.rangs, 1)) << "step " << d.etapes;
      }
    }
  }
  EXPECT_EQ(e.octetsEnAttente(), 0u);
  return d;
}

// One lot of `n` lines, each analysed.
State devisLong(int n) {
  std::string lot = R"([{"id":"s1","numero":1,"titre":"Lot long","lignes":[)";
  for (int i = 0; i < n; ++i) lot += (i ? "," : "") + ligne(i + 1, i + 1, 1, false);
  return qvtest::etatBesoins(lot + "]}]");
}

}  // namespace

TEST(BesoinsParEtapes, MemeBalisageQuEnUneFoisQuelsQueSoientLesPas) {
  const std::vector<State> devis = {devisVarie(), qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB),
                                    qvtest::etatBesoins(R"([{"id":"s1","numero":1,"titre":"Vide","lignes":[]}])"),
                                    qvtest::etatBesoins("[]"), devisLong(2 * kRangsAnalyseParGroupe + 30)};
  struct Cas {
    PasBesoins pas;
    int prise;
  };
  const Cas cas[] = {{{1, 1}, 1}, {{2, 3}, 1}, {{5, 4}, 3}, {{7, 6}, 1}, {{200, 200}, 1}, {{1, 1}, 1000}, {{0, 0}, 2}};
  for (std::size_t d = 0; d < devis.size(); ++d) {
    const std::string entier = renderBesoinsHTML(devis[d]);
    for (const Cas& c : cas) {
      SCOPED_TRACE("devis " + std::to_string(d) + ", pas " + std::to_string(c.pas.lignes) + "/" +
                   std::to_string(c.pas.rangs) + ", pièces toutes les " + std::to_string(c.prise) + " étapes");
      EXPECT_EQ(dessiner(devis[d], c.pas, c.prise).boite, entier);
    }
  }
  // The varied quote shows what the steps have to carry over: both
  // buildings' bands twice, a long lot, a lot without breakdown noted.
  const std::string h = renderBesoinsHTML(devis[0]);
  EXPECT_EQ(compter(h, "class=\"bs-bloc\""), 3u);
  EXPECT_EQ(compter(h, "sans sous-détail ne sont pas comptées"), 1u);
  EXPECT_GT(compter(h, "<td class=\"bs-q\">"), 40u);
  // Small steps make many of them; one large step does it all in a few.
  EXPECT_GT(dessiner(devis[0], {1, 1}, 1).etapes, 60);
  EXPECT_LE(dessiner(devis[0], {100000, 100000}, 1).etapes, 6);
}

TEST(BesoinsParEtapes, DevisChangeEntreDeuxEtapes) {
  // Lots removed, or a line added, while the box is being read or written:
  // the steps end, and a new drawing shows the quote as it now is.
  for (int apres : {1, 3, 8, 20, 40}) {
    for (int changement = 0; changement < 3; ++changement) {
      SCOPED_TRACE("après " + std::to_string(apres) + " étapes, changement " + std::to_string(changement));
      State s = devisVarie();
      BesoinsParEtapes e({2, 2});
      std::string boite;
      int n = 0;
      bool fini = false;
      while (!fini && n < 10000) {
        fini = e.avancer(s);
        for (const MorceauBesoins& m : e.prendre()) poser(boite, m);
        if (++n == apres) {
          if (changement == 0) s.sections = qvtest::J("[]");
          else if (changement == 1) s.sections.items().resize(2);
          else s.sections.items()[4].find("lignes")->push(qvtest::J(ligne(500, 300, 2, true)));
        }
      }
      EXPECT_TRUE(fini);
      EXPECT_EQ(dessiner(s, {3, 3}, 1).boite, renderBesoinsHTML(s));
    }
  }
}

TEST(BesoinsParEtapes, AnalyseEnGroupesDeRangs) {
  // Every group a table with the columns' heads and from kRangsAnalyseMin
  // (but the last) to kRangsAnalyseMax rows, in order, about
  // kRangsAnalyseParGroupe on average; the total row in a table of its own
  // after them, with the same columns.
  for (int n : {1, static_cast<int>(kRangsAnalyseParGroupe), static_cast<int>(2 * kRangsAnalyseParGroupe + 30), 3000}) {
    SCOPED_TRACE(std::to_string(n) + " lignes");
    const std::string h = renderAnalysePrixHTML(analyseParArticle(devisLong(n)));
    const std::string groupe = "<div class=\"bs-an-groupe\"";
    const std::size_t groupes = compter(h, groupe);
    EXPECT_EQ(compter(h, "<th>Article</th>"), groupes);
    EXPECT_EQ(compter(h, "\"><table class=\"bs-an\"><colgroup>"), groupes);
    EXPECT_EQ(compter(h, "<col>"), (groupes + 1) * kColonnesAnalyse);
    std::size_t debut = h.find(groupe), rangs = 0;
    while (debut != std::string::npos) {
      const std::size_t fin = h.find("</table></div>", debut);
      const std::size_t r = compter(h.substr(debut, fin - debut), "<td class=\"bs-g\"><b>");
      EXPECT_GE(r, 1u);
      EXPECT_LE(r, kRangsAnalyseMax);
      rangs += r;
      debut = h.find(groupe, fin);
      if (debut != std::string::npos) {
        EXPECT_GE(r, kRangsAnalyseMin);
      }
    }
    EXPECT_EQ(rangs, static_cast<std::size_t>(n));
    if (n == 3000) {
      // About kRangsAnalyseParGroupe rows a group.
      EXPECT_GE(groupes, 3000u / 115);
      EXPECT_LE(groupes, 3000u / 75);
    }
    const std::size_t total = h.find("<table class=\"bs-an bs-an-total\"><colgroup>");
    ASSERT_NE(total, std::string::npos);
    EXPECT_GT(total, h.rfind(groupe));
    EXPECT_NE(h.find("TOTAL CHANTIER", total), std::string::npos);
  }
}

namespace {

void attendreMemesBesoins(const std::vector<LotBesoins>& a, const std::vector<LotBesoins>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].titre, b[i].titre);
    EXPECT_EQ(a[i].blocId, b[i].blocId);
    EXPECT_EQ(a[i].lignesSansSD, b[i].lignesSansSD);
    for (Categorie c : {Categorie::fourniture, Categorie::materiel, Categorie::mainOeuvre}) {
      const auto& x = liste(a[i], c);
      const auto& y = liste(b[i], c);
      ASSERT_EQ(x.size(), y.size());
      for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_EQ(cleArticle(x[k]), cleArticle(y[k]));
        EXPECT_EQ(x[k].quantite, y[k].quantite);
        EXPECT_EQ(x[k].montant, y[k].montant);
      }
    }
  }
}

json::Value& ligneDuLot(State& s, std::size_t lot, std::size_t ligne) { return s.sections.items()[lot].find("lignes")->items()[ligne]; }

}  // namespace

TEST(EmpreinteBesoins, ChaqueChangementDeCeQueLesBesoinsLisent) {
  const State base = devisVarie();
  const std::uint64_t avant = empreinteBesoins(base);
  EXPECT_EQ(empreinteBesoins(State(base)), avant);
  struct Cas {
    const char* quoi;
    std::function<void(State&)> changer;
    bool change;
  };
  const Cas cas[] = {
      {"quantité d'une ligne", [](State& s) { ligneDuLot(s, 0, 0).set("quantite", "3,6"); }, true},
      {"prix d'une fourniture",
       [](State& s) { ligneDuLot(s, 0, 0).find("sousDetail")->find("fourniture")->items()[0].set("pu", "4"); }, true},
      {"code d'une fourniture",
       [](State& s) { ligneDuLot(s, 0, 0).find("sousDetail")->find("fourniture")->items()[0].set("code", "G1"); }, true},
      {"quantité en nombre", [](State& s) { ligneDuLot(s, 1, 0).set("quantite", 3.5); }, true},
      {"désignation vidée", [](State& s) { ligneDuLot(s, 1, 0).set("designation", " "); }, true},
      {"titre d'un lot", [](State& s) { s.sections.items()[1].set("titre", "Lot 2 bis"); }, true},
      {"bâtiment d'un lot", [](State& s) { s.sections.items()[1].set("blocId", "bB"); }, true},
      {"ligne ajoutée", [](State& s) { s.sections.items()[2].find("lignes")->push(qvtest::J(ligne(900, 5, 1, true))); }, true},
      {"ligne retirée", [](State& s) { s.sections.items()[0].find("lignes")->items().pop_back(); }, true},
      {"ligne passée au lot suivant",
       [](State& s) {
         json::Value l = ligneDuLot(s, 0, 2);
         s.sections.items()[0].find("lignes")->items().pop_back();
         auto& suivant = s.sections.items()[1].find("lignes")->items();
         suivant.insert(suivant.begin(), l);
       },
       true},
      {"lignes permutées", [](State& s) { std::swap(ligneDuLot(s, 0, 0), ligneDuLot(s, 0, 1)); }, true},
      {"lot vide ajouté", [](State& s) { s.sections.push(qvtest::J(R"({"id":"s9","numero":9,"titre":"","lignes":[]})")); }, true},
      {"bâtiment renommé", [](State& s) { s.blocs.items()[0].set("nom", "Bâtiment C"); }, true},
      {"numérotation par bâtiment", [](State& s) { s.blocNumerotation = "parBloc"; }, true},
      {"bâtiments éteints", [](State& s) { s.multiBlocs = false; }, true},
      {"client", [](State& s) { s.clientNom = "Autre client"; }, false},
      {"consultations", [](State& s) { s.commandes.push(qvtest::J(R"({"id":"c1","numero":1})")); }, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    State s = base;
    c.changer(s);
    EXPECT_EQ(empreinteBesoins(s) != avant, c.change);
  }
}

TEST(EmpreinteBesoins, LectureEnEtapesEmpreinteDeCeQuElleALu) {
  const State base = devisVarie();
  const std::vector<LotBesoins> attendus = calculerBesoins(base);
  for (std::size_t pas : {1u, 3u, 1000u}) {
    SCOPED_TRACE("pas de " + std::to_string(pas));
    LectureBesoins l(true, true);
    while (!l.lire(base, pas)) {
    }
    EXPECT_EQ(l.empreinte(), empreinteBesoins(base));
    attendreMemesBesoins(std::move(l).lots(), attendus);
  }
  // A line changed once read: what was read is no longer the quote. A line
  // changed before it is read: what was read is the quote as it is.
  for (bool dejaLue : {true, false}) {
    SCOPED_TRACE(dejaLue ? "ligne déjà lue" : "ligne pas encore lue");
    State s = base;
    LectureBesoins l(true, false);
    EXPECT_FALSE(l.lire(s, 2));
    ligneDuLot(s, dejaLue ? 0 : 4, 0).set("quantite", "7");
    while (!l.lire(s, 2)) {
    }
    EXPECT_EQ(l.empreinte() == empreinteBesoins(s), !dejaLue);
    if (!dejaLue) attendreMemesBesoins(std::move(l).lots(), calculerBesoins(s));
  }
  // The box drawn in steps gives the lots it read once the quote is read.
  BesoinsParEtapes e({2, 2});
  EXPECT_EQ(e.besoinsLus(), nullptr);
  while (!e.besoinsLus()) ASSERT_FALSE(e.avancer(base));
  EXPECT_EQ(e.empreinte(), empreinteBesoins(base));
  attendreMemesBesoins(*e.besoinsLus(), attendus);
}

namespace {

// A drawing in steps of `pas` with the page showing the blocks and groups
// of `surLaPage`: the box's markup, the markup of each block and group it
// leaves on the page (a block whose rows follow under its whole markup),
// the new blocks' markup, the kept pieces and the size placed.
struct Redessin {
  std::string boite;
  std::vector<std::string> poses;
  std::vector<std::string> nouveaux;
  std::size_t gardes = 0;
  std::size_t rangs = 0;
  std::size_t octets = 0;
};

Redessin redessiner(const State& s, const std::vector<std::string>& surLaPage, PasBesoins pas = {2, 2}) {
  Redessin r;
  BesoinsParEtapes e(pas, [&](const std::string& h) {
    return std::find(surLaPage.begin(), surLaPage.end(), h) != surLaPage.end();
  });
  bool fini = false;
  for (int n = 0; !fini && n < 100000; ++n) {
    fini = e.avancer(s);
    r.octets += e.octetsEnAttente();
    for (const MorceauBesoins& m : e.prendre()) {
      poser(r.boite, m);
      if (m.place == PlaceMorceau::bloc || m.place == PlaceMorceau::groupe) {
        r.poses.push_back(m.cle.empty() ? m.html : m.cle);
        r.nouveaux.push_back(m.html);
      } else if (m.place == PlaceMorceau::garder || m.place == PlaceMorceau::garderGroupe) {
        r.poses.push_back(m.html);
        ++r.gardes;
      } else if (m.place == PlaceMorceau::rangs) {
        ++r.rangs;
      }
    }
  }
  EXPECT_TRUE(fini);
  return r;
}

}  // namespace

TEST(BesoinsParEtapes, BlocsDejaSurLaPageGardes) {
  const State base = devisVarie();
  const Redessin premier = redessiner(base, {});
  ASSERT_EQ(premier.boite, renderBesoinsHTML(base));
  EXPECT_EQ(premier.gardes, 0u);
  EXPECT_GT(premier.rangs, 0u) << "the long lot's rows come in steps";

  // Unchanged: every block and group kept, the long lot's rows too; only
  // the analysis's band and total (without its groups) written.
  const Redessin meme = redessiner(base, premier.poses);
  EXPECT_EQ(meme.boite, renderBesoinsHTML(base));
  EXPECT_TRUE(meme.nouveaux.empty());
  EXPECT_EQ(meme.rangs, 0u);
  EXPECT_EQ(meme.gardes, premier.poses.size());
  EXPECT_LT(meme.octets, premier.octets / 4);

  // A quantity changed in the last lot: the cards, that lot and the
  // analysis's group are new, the other lots and bands kept. Lines added
  // and lots removed: the result is the quote's box, whatever is kept.
  struct Cas {
    const char* quoi;
    std::function<void(State&)> changer;
    std::vector<std::string> nouveaux;  // a text of each new block, in order; empty: not checked
  };
  const Cas cas[] = {
      {"quantité d'une ligne du dernier lot", [](State& s) { ligneDuLot(s, 6, 0).set("quantite", "9"); },
       {"bs-cartes", "Lot 7", "bs-an-groupe"}},
      {"ligne ajoutée au lot long",
       [](State& s) { s.sections.items()[4].find("lignes")->push(qvtest::J(ligne(800, 400, 2, true))); }, {}},
      {"lots retirés", [](State& s) { s.sections.items().erase(s.sections.items().begin() + 1, s.sections.items().begin() + 3); }, {}},
      {"plus aucune ligne", [](State& s) { s.sections = qvtest::J("[]"); }, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    State s = base;
    c.changer(s);
    for (PasBesoins pas : {PasBesoins{2, 2}, PasBesoins{200, 200}}) {
      const Redessin r = redessiner(s, premier.poses, pas);
      EXPECT_EQ(r.boite, renderBesoinsHTML(s));
      if (c.nouveaux.empty()) continue;
      ASSERT_EQ(r.nouveaux.size(), c.nouveaux.size());
      for (std::size_t i = 0; i < r.nouveaux.size(); ++i) EXPECT_NE(r.nouveaux[i].find(c.nouveaux[i]), std::string::npos) << i;
      EXPECT_GT(r.gardes, 5u);
    }
  }
}

TEST(BesoinsParEtapes, GroupesDeLAnalyseGardesQuandUneLigneChange) {
  // A line changed, added or removed changes every row's share and moves
  // rows in the order: only the groups the changed rows leave or join are
  // new; the others are kept, their shares written in their cells, and the
  // box is the quote's.
  const State base = devisLong(1000);
  // Each group's markup without its shares, and its shares.
  struct Groupes {
    std::vector<std::string> nouveaux, gardes;
    std::vector<std::vector<std::string>> partsNouveaux, partsGardes;
    std::string boite;
  };
  auto dessinerGroupes = [](const State& s, const std::vector<std::string>& surLaPage) {
    Groupes g;
    BesoinsParEtapes e({200, 100}, [&](const std::string& h) {
      return std::find(surLaPage.begin(), surLaPage.end(), h) != surLaPage.end();
    });
    bool fini = false;
    for (int n = 0; !fini && n < 100000; ++n) {
      fini = e.avancer(s);
      for (const MorceauBesoins& m : e.prendre()) {
        poser(g.boite, m);
        if (m.place == PlaceMorceau::groupe) {
          g.nouveaux.push_back(m.cle);
          g.partsNouveaux.push_back(m.parts);
        }
        if (m.place == PlaceMorceau::garderGroupe) {
          g.gardes.push_back(m.html);
          g.partsGardes.push_back(m.parts);
        }
        if (m.place == PlaceMorceau::groupe || m.place == PlaceMorceau::garderGroupe) {
          EXPECT_EQ(compter(m.place == PlaceMorceau::groupe ? m.cle : m.html, "<td class=\"bs-g\"><b>"), m.parts.size());
        }
      }
    }
    EXPECT_TRUE(fini);
    return g;
  };
  const Groupes premier = dessinerGroupes(base, {});
  ASSERT_EQ(premier.boite, renderBesoinsHTML(base));
  ASSERT_GE(premier.nouveaux.size(), 5u);
  const Groupes meme = dessinerGroupes(base, premier.nouveaux);
  EXPECT_TRUE(meme.nouveaux.empty());

  struct Cas {
    const char* quoi;
    std::function<void(State&)> changer;
    bool partsChangees;  // some kept group shows other shares
  };
  const Cas cas[] = {
      {"quantité montée en tête", [](State& s) { ligneDuLot(s, 0, 700).set("quantite", "400"); }, true},
      {"quantité descendue", [](State& s) { ligneDuLot(s, 0, 3).set("quantite", "0,1"); }, false},
      {"quantité à peine changée", [](State& s) { ligneDuLot(s, 0, 500).set("quantite", "3,51"); }, false},
      {"ligne ajoutée", [](State& s) { s.sections.items()[0].find("lignes")->push(qvtest::J(ligne(2000, 2000, 1, false, "9"))); }, false},
      {"ligne retirée",
       [](State& s) {
         auto& l = s.sections.items()[0].find("lignes")->items();
         l.erase(l.begin() + 400);
       },
       false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    State s = base;
    c.changer(s);
    const Groupes r = dessinerGroupes(s, premier.nouveaux);
    EXPECT_EQ(r.boite, renderBesoinsHTML(s));
    // The group the row leaves and the one it joins, either split or merged
    // with the next when the row ended it.
    EXPECT_GE(r.nouveaux.size(), 1u);
    EXPECT_LE(r.nouveaux.size(), 4u);
    EXPECT_GE(r.gardes.size() + 4, premier.nouveaux.size());
    std::size_t changees = 0;
    for (std::size_t i = 0; i < r.gardes.size(); ++i) {
      const auto avant = std::find(premier.nouveaux.begin(), premier.nouveaux.end(), r.gardes[i]);
      ASSERT_NE(avant, premier.nouveaux.end());
      if (premier.partsNouveaux[static_cast<std::size_t>(avant - premier.nouveaux.begin())] != r.partsGardes[i]) ++changees;
    }
    if (c.partsChangees) {
      EXPECT_GT(changees, r.gardes.size() / 2);
    }
  }
}
