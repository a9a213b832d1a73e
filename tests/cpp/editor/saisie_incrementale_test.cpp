// The figures kept between keystrokes (SuiviTotaux) and the recap rows
// updated lot by lot must be exactly those of a full computation after every
// step of random editing sessions: typed quantities, prices and designations,
// discounts, rates and motives, lines and lots added, removed and moved,
// buildings, a line's breakdown window closed. The session follows the
// editor: a line's field goes through ligneChangee and majRecapLot, a closed
// breakdown window through lotChange and majRecapLot, the discount and the
// schedule only combine the kept figures, a title refreshes the labels,
// anything else reads the quote again.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "editor/rendu.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/suivi_totaux.h"
#include "model/totaux.h"
#include "prices/fenetre_sous_detail.h"
#include "support/devis.h"

using namespace qv;
using namespace qv::editeur;
using json::Value;

namespace {

// Texts a user types in a quantity, a price, a rate or a discount: readable
// or not, blank, negative, grouped, with tricky roundings.
const char* const kSaisies[] = {"",     "  ",     "abc",     "-3",       "0",        "1",    "2,5",
                                "12,37", "0,333", "1 234,56", "1e3",      "3.14",     "0,005", "0,015",
                                "1,005", "99999999,99", "33,33", "7",  "15,5 %", "100", "150"};

// Every figure the editor shows from the kept figures and the recap rows it
// keeps, against a full computation (computeTotals, as the print and the
// office files have it), bit for bit.
void verifierChiffres(const State& s, const SuiviTotaux& suivi, const std::vector<RangRecap>& recap) {
  const PaysDevis pays;
  const Totaux attendu = computeTotals(s, pays);
  const Totaux t = suivi.totaux(s, mentionTva0(pays));
  EXPECT_EQ(t.totalHTBrut, attendu.totalHTBrut);
  EXPECT_EQ(t.totalHT, attendu.totalHT);
  EXPECT_EQ(t.montantTVA, attendu.montantTVA);
  EXPECT_EQ(t.totalTTC, attendu.totalTTC);
  EXPECT_EQ(t.remisePct, attendu.remisePct);
  EXPECT_EQ(t.remiseMontant, attendu.remiseMontant);
  ASSERT_EQ(t.parTaux.size(), attendu.parTaux.size());
  for (std::size_t i = 0; i < t.parTaux.size(); ++i) {
    EXPECT_EQ(t.parTaux[i].taux, attendu.parTaux[i].taux);
    EXPECT_EQ(t.parTaux[i].montantHT, attendu.parTaux[i].montantHT);
    EXPECT_EQ(t.parTaux[i].tvaMontant, attendu.parTaux[i].tvaMontant);
    EXPECT_EQ(t.parTaux[i].mention, attendu.parTaux[i].mention);
  }
  EXPECT_EQ(tvaParTauxHTML(t), tvaParTauxHTML(attendu));
  EXPECT_EQ(montantsEcheances(t.totalHT, s.echeances), montantsEcheances(attendu.totalHT, s.echeances));
  // Each lot's total, as its head and the recap show it.
  const auto& secs = s.sections.items();
  ASSERT_EQ(suivi.nombreSections(), secs.size());
  for (std::size_t i = 0; i < secs.size(); ++i) {
    if (secs[i].isObject()) {
      EXPECT_EQ(suivi.totalLot(i), sectionTotal(secs[i])) << "lot " << i;
    }
  }
  SuiviTotaux neuf;
  neuf.recalculer(s);
  const std::vector<RangRecap> complet = rangsRecap(s, neuf);
  ASSERT_EQ(recap.size(), complet.size());
  for (std::size_t k = 0; k < complet.size(); ++k) {
    EXPECT_EQ(recap[k].genre, complet[k].genre) << "rang " << k;
    EXPECT_EQ(recap[k].libelle, complet[k].libelle) << "rang " << k;
    EXPECT_EQ(recap[k].montant, complet[k].montant) << "rang " << k;
    EXPECT_EQ(recap[k].premier, complet[k].premier) << "rang " << k;
    EXPECT_EQ(recap[k].dernier, complet[k].dernier) << "rang " << k;
  }
  EXPECT_EQ(recapHTML(recap), recapHTML(s));
}

class Session {
 public:
  explicit Session(unsigned graine) : alea_(graine) {
    Value lots = Value::array();
    const int n = entre(0, 5);
    for (int i = 0; i < n; ++i) lots.push(nouveauLot());
    // A damaged entry in the list of lots counts nothing.
    if (entre(0, 3) == 0) lots.items().insert(lots.items().begin() + entre(0, n), Value());
    s_ = qvtest::etatAvec(std::move(lots));
    s_.tvaRate = texte();
    relire();
  }

  // One step of the session, as the editor handles it.
  std::string pas() {
    switch (entre(0, 16)) {
      case 0: case 1: case 2: case 3: case 4: case 5: return frappeLigne();
      case 6: {
        s_.remise = texte();
        return "remise";
      }
      case 7: {
        Value* sec = lotAuHasard();
        if (!sec) return "aucun lot";
        setTvaSection(s_, (*sec)["id"].str(), entre(0, 2) ? texte() : "");
        relire();
        return "taux du lot";
      }
      case 8: {
        if (entre(0, 1)) s_.tvaRate = texte();
        else s_.tvaMotif = entre(0, 1) ? "Travaux de rénovation" : "Logement social";
        if (Value* sec = lotAuHasard(); sec && entre(0, 1)) setMotifSection(s_, (*sec)["id"].str(), "Motif propre");
        relire();
        return "taux ou motif du devis";
      }
      case 9: {
        Value* sec = lotAuHasard();
        if (!sec) return "aucun lot";
        if (entre(0, 1)) addLine(s_, (*sec)["id"].str());
        else if (const Value* l = ligneAuHasard(*sec)) removeLine(s_, (*sec)["id"].str(), (*l)["id"].str());
        relire();
        return "ligne ajoutée ou retirée";
      }
      case 10: {
        auto& v = s_.sections.items();
        if (entre(0, 2) || v.empty()) v.insert(v.begin() + entre(0, static_cast<int>(v.size())), nouveauLot());
        else v.erase(v.begin() + entre(0, static_cast<int>(v.size()) - 1));
        relire();
        return "lot ajouté ou retiré";
      }
      case 11: {
        Value* de = lotAuHasard();
        Value* vers = lotAuHasard();
        if (!de || !vers || (*de)["lignes"].items().empty()) return "rien à déplacer";
        auto& source = de->find("lignes")->items();
        const int k = entre(0, static_cast<int>(source.size()) - 1);
        Value l = source[k];
        source.erase(source.begin() + k);
        auto& cible = vers->find("lignes")->items();
        cible.insert(cible.begin() + entre(0, static_cast<int>(cible.size())), std::move(l));
        relire();
        return "ligne déplacée";
      }
      case 12: {
        // Buildings: grouping on or off, a new building, a lot moved to one.
        const int quoi = entre(0, 2);
        if (quoi == 0) activerMultiBlocs(s_, !s_.multiBlocs);
        else if (quoi == 1 && s_.multiBlocs && s_.blocs.items().size() < 4) nouveauBloc(s_);
        if (Value* sec = lotAuHasard(); sec && s_.multiBlocs && !s_.blocs.items().empty()) {
          const auto& blocs = s_.blocs.items();
          const std::string bloc = blocs[entre(0, static_cast<int>(blocs.size()) - 1)]["id"].str();
          if (deplacerLotVersBloc(s_, (*sec)["id"].str(), bloc, dialogues_)) renumeroterParBloc(s_);
        }
        if (s_.multiBlocs) assurerBlocsValides(s_);
        relire();
        return "bâtiments";
      }
      case 13: {
        Value* sec = lotAuHasard();
        if (!sec) return "aucun lot";
        renommerSection(s_, (*sec)["id"].str(), "Lot <" + std::to_string(entre(0, 99)) + ">");
        recap_ = rangsRecap(s_, suivi_);
        return "titre du lot";
      }
      case 16: return fenetreLigne();
      default: {
        // A stored number rather than a typed text.
        Value* sec = lotAuHasard();
        const Value* l = sec ? ligneAuHasard(*sec) : nullptr;
        if (!l) return "aucune ligne";
        const_cast<Value*>(l)->set("pu", entre(0, 1) ? Value(entre(0, 50000) / 100.0) : Value(entre(0, 9)));
        relire();
        return "prix enregistré en nombre";
      }
    }
  }

  // Every figure the editor shows, against a full computation.
  void verifier(const std::string& contexte) {
    SCOPED_TRACE(contexte);
    verifierChiffres(s_, suivi_, recap_);
  }

  State& etat() { return s_; }
  SuiviTotaux& suivi() { return suivi_; }

 private:
  int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(alea_); }
  std::string texte() {
    if (entre(0, 3) == 0) {
      // A random amount with up to three decimals.
      std::string t = std::to_string(entre(0, 99999));
      const int dec = entre(0, 3);
      if (dec) t += "," + std::to_string(entre(0, 999)).substr(0, dec);
      return t;
    }
    return kSaisies[entre(0, static_cast<int>(std::size(kSaisies)) - 1)];
  }
  Value nouveauLot() {
    const std::string id = "s" + std::to_string(++compteur_);
    Value lignes = Value::array();
    const int n = entre(0, 6);
    for (int i = 0; i < n; ++i) {
      const std::string lid = "l" + std::to_string(++compteur_);
      lignes.push(qvtest::ligne(lid, entre(0, 4) ? "Ouvrage " + lid : "", texte(), texte()));
    }
    Value lot = qvtest::lot(id, entre(1, 30), "Lot " + id, std::move(lignes));
    if (entre(0, 2) == 0) lot.set("tvaRate", texte());
    return lot;
  }
  Value* lotAuHasard() {
    std::vector<Value*> lots;
    for (Value& sec : s_.sections.items())
      if (sec.isObject()) lots.push_back(&sec);
    return lots.empty() ? nullptr : lots[entre(0, static_cast<int>(lots.size()) - 1)];
  }
  const Value* ligneAuHasard(const Value& sec) {
    const auto& v = sec["lignes"].items();
    return v.empty() ? nullptr : &v[entre(0, static_cast<int>(v.size()) - 1)];
  }
  // Anything but one line's field: everything read again.
  void relire() {
    suivi_.recalculer(s_);
    recap_ = rangsRecap(s_, suivi_);
  }
  std::string frappeLigne() {
    Value* sec = lotAuHasard();
    const Value* l = sec ? ligneAuHasard(*sec) : nullptr;
    if (!l) return "aucune ligne";
    static const char* const kChamps[] = {"quantite", "pu", "quantite", "pu", "designation"};
    const std::string champ = kChamps[entre(0, 4)];
    const std::string secId = (*sec)["id"].str(), lineId = (*l)["id"].str();
    setChampLigne(s_, secId, lineId, champ, champ == "designation" ? (entre(0, 2) ? "Ouvrage" : " ") : texte());
    const ChangementLigne c = suivi_.ligneChangee(s_, secId, lineId);
    EXPECT_TRUE(c.trouvee);
    EXPECT_FALSE(c.toutRelu);
    // The row of the line shows its total and marks.
    const Value& ligne = *findLine(s_, secId, lineId);
    EXPECT_EQ(c.ligne.total, totalLigneRetenu(ligne));
    EXPECT_EQ(c.ligne.quantiteInvalide, valeurSaisieInvalide(ligne["quantite"]));
    EXPECT_EQ(c.ligne.puInvalide, valeurSaisieInvalide(ligne["pu"]));
    majRecapLot(recap_, suivi_, c.lot);
    return "frappe " + champ + " de " + lineId;
  }

  // A line's breakdown window closed (or the tender report's choice made):
  // its lot's lines changed, that lot read again.
  std::string fenetreLigne() {
    Value* sec = lotAuHasard();
    Value* l = sec ? const_cast<Value*>(ligneAuHasard(*sec)) : nullptr;
    if (!l) return "aucune ligne";
    std::string quoi;
    switch (entre(0, 3)) {
      case 0: case 1: {
        // A breakdown given a component, its price applied to the line.
        Value& sd = sousDetailDeLigne(*l);
        Value composant = Value::object();
        composant.set("id", "c" + std::to_string(++compteur_));
        composant.set("designation", "Fourniture");
        composant.set("quantite", texte());
        composant.set("pu", texte());
        sd.find("fourniture")->push(std::move(composant));
        appliquerSousDetail(*l);
        quoi = "prix du sous-détail appliqué";
        break;
      }
      case 2: {
        if (detacherSousDetail(*l, dialogues_)) l->set("pu", texte());
        quoi = "sous-détail détaché, prix retapé";
        break;
      }
      default: {
        // The line no longer counts in its lot (its designation blank), or
        // counts again.
        l->set("designation", entre(0, 1) ? " " : "Ouvrage");
        quoi = "ligne sortie ou remise dans le lot";
      }
    }
    const std::string secId = (*sec)["id"].str();
    std::size_t index = 0;
    while (champTexte(s_.sections[index]["id"]) != secId) ++index;
    EXPECT_FALSE(suivi_.lotChange(s_, index));
    majRecapLot(recap_, suivi_, index);
    return "fenêtre de ligne fermée : " + quoi + " dans " + secId;
  }

  std::mt19937 alea_;
  State s_;
  SuiviTotaux suivi_;
  std::vector<RangRecap> recap_;
  qvtest::FauxDialogues dialogues_;
  int compteur_ = 0;
};

}  // namespace

TEST(SaisieIncrementale, SessionsAleatoiresMemesChiffresQuUnCalculComplet) {
  for (unsigned graine = 1; graine <= 40; ++graine) {
    Session session(graine);
    for (int i = 0; i < 300; ++i) {
      const std::string quoi = session.pas();
      session.verifier("graine " + std::to_string(graine) + ", pas " + std::to_string(i) + " : " + quoi);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A change of structure nobody announced (a lot added, a line removed) is
// seen at the next keystroke, which then reads the whole quote again.
TEST(SaisieIncrementale, StructureChangeeSansRelectureRelitTout) {
  State s = qvtest::etatAvec(qvtest::tableau(
      {qvtest::lot("a", 1, "A", qvtest::tableau({qvtest::ligne("a1", "Mur", "2", "10"), qvtest::ligne("a2", "Sol", "1", "5")})),
       qvtest::lot("b", 2, "B", qvtest::tableau({qvtest::ligne("b1", "Toit", "3", "7")}))}));
  SuiviTotaux suivi;
  suivi.recalculer(s);
  removeLine(s, "a", "a2");
  s.sections.push(qvtest::lot("c", 3, "C", qvtest::tableau({qvtest::ligne("c1", "Porte", "1", "100")})));
  setChampLigne(s, "b", "b1", "quantite", "4");
  ChangementLigne c = suivi.ligneChangee(s, "b", "b1");
  EXPECT_TRUE(c.toutRelu);
  EXPECT_EQ(c.lot, 1u);
  EXPECT_EQ(suivi.totaux(s, "").totalHTBrut, 148);
  EXPECT_EQ(suivi.totalLot(0), 20);
  // Then a keystroke in a known line is incremental again.
  setChampLigne(s, "a", "a1", "pu", "11");
  c = suivi.ligneChangee(s, "a", "a1");
  EXPECT_FALSE(c.toutRelu);
  EXPECT_EQ(suivi.totaux(s, "").totalHTBrut, 150);
  // An unknown lot or line changes nothing.
  EXPECT_FALSE(suivi.ligneChangee(s, "z", "a1").trouvee);
  EXPECT_FALSE(suivi.ligneChangee(s, "a", "zz").trouvee);
}

namespace {

// A line given a breakdown of one supply and that price applied, as the
// breakdown window's "Appliquer" does.
void appliquerFourniture(Value& ligne, const char* quantite, const char* pu) {
  Value& sd = sousDetailDeLigne(ligne);
  Value composant = Value::object();
  composant.set("id", "c1");
  composant.set("designation", "Parpaing");
  composant.set("quantite", quantite);
  composant.set("pu", pu);
  sd.find("fourniture")->push(std::move(composant));
  ASSERT_TRUE(appliquerSousDetail(ligne));
}

// Three lots (the second with two lines) at the quote's 20 %.
State troisLots() {
  State s = qvtest::etatAvec(qvtest::tableau(
      {qvtest::lot("a", 1, "Terrassement", qvtest::tableau({qvtest::ligne("a1", "Fouilles", "4", "30,00")})),
       qvtest::lot("b", 2, "Maçonnerie",
                   qvtest::tableau({qvtest::ligne("b1", "Mur", "7,5", "41,33"), qvtest::ligne("b2", "Enduit", "3", "11,07")})),
       qvtest::lot("c", 3, "Peinture", qvtest::tableau({qvtest::ligne("c1", "Murs", "12", "9,50")}))}));
  s.tvaRate = "20";
  return s;
}

// The same lots at three rates (the quote's 20 %, a lot's own 5,5 % and 0 %
// with their motives), with a discount that rounds lot by lot.
State tauxMeles() {
  State s = troisLots();
  setTvaSection(s, "b", "5,5");
  setMotifSection(s, "b", "Travaux de rénovation énergétique");
  setTvaSection(s, "c", "0");
  s.remise = "7,5";
  return s;
}

// The lots in two buildings: the recap then holds each building's subtotal.
State batiments() {
  State s = troisLots();
  qvtest::FauxDialogues dialogues;
  activerMultiBlocs(s, true);
  const std::string second = nouveauBloc(s);
  EXPECT_TRUE(deplacerLotVersBloc(s, "b", second, dialogues));
  renumeroterParBloc(s);
  assurerBlocsValides(s);
  return s;
}

Value& ligneDe(State& s, const char* secId, const char* lineId) { return *findLine(s, secId, lineId); }

}  // namespace

// Closing a line's breakdown window reads that line's lot again and keeps
// the others' figures: the totals, the tax by rate, the schedule and the
// recap (the lot's row and its building's subtotal) are then exactly those of
// a full computation. A quote whose lots are no longer those the figures
// were read from is read again whole.
TEST(SaisieIncrementale, FenetreDeLigneFermeeRelitLeLotSeul) {
  struct Cas {
    const char* nom;
    State (*devis)();
    const char* lot;  // the changed lot
    std::function<void(State&)> changer;
    bool toutRelu;
  };
  qvtest::FauxDialogues dialogues;
  const Cas cas[] = {
      {"prix appliqué depuis le sous-détail", troisLots, "b",
       [](State& s) { appliquerFourniture(ligneDe(s, "b", "b1"), "10", "2,537"); }, false},
      {"sous-détail détaché, prix retapé", troisLots, "b",
       [&](State& s) {
         appliquerFourniture(ligneDe(s, "b", "b2"), "3", "4,1");
         ASSERT_TRUE(detacherSousDetail(ligneDe(s, "b", "b2"), dialogues));
         ligneDe(s, "b", "b2").set("pu", "12,345");
       },
       false},
      {"ligne qui ne compte plus dans le lot", troisLots, "b",
       [](State& s) { ligneDe(s, "b", "b1").set("designation", " "); }, false},
      {"ligne retirée du lot", troisLots, "b", [](State& s) { ASSERT_TRUE(removeLine(s, "b", "b2")); }, false},
      {"premier lot, prix appliqué", troisLots, "a",
       [](State& s) { appliquerFourniture(ligneDe(s, "a", "a1"), "1,333", "7"); }, false},
      {"taux de TVA mêlés et remise, lot à 5,5 %", tauxMeles, "b",
       [](State& s) { appliquerFourniture(ligneDe(s, "b", "b1"), "10", "2,537"); }, false},
      {"taux de TVA mêlés et remise, lot à 0 %", tauxMeles, "c",
       [](State& s) { appliquerFourniture(ligneDe(s, "c", "c1"), "2", "0,015"); }, false},
      {"lot d'un bâtiment, sous-totaux du récapitulatif", batiments, "b",
       [](State& s) { appliquerFourniture(ligneDe(s, "b", "b1"), "10", "2,537"); }, false},
      {"un lot ajouté avant sans relecture", troisLots, "b",
       [](State& s) {
         auto& lots = s.sections.items();
         lots.insert(lots.begin(), qvtest::lot("z", 9, "Nouveau", qvtest::tableau({qvtest::ligne("z1", "Porte", "1", "100")})));
         appliquerFourniture(ligneDe(s, "b", "b1"), "10", "2,537");
       },
       true},
      {"lots échangés sans relecture", troisLots, "b",
       [](State& s) {
         auto& lots = s.sections.items();
         std::swap(lots[1], lots[2]);
         appliquerFourniture(ligneDe(s, "c", "c1"), "10", "2,537");
       },
       true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    State s = c.devis();
    SuiviTotaux suivi;
    suivi.recalculer(s);
    std::vector<RangRecap> recap = rangsRecap(s, suivi);
    const Totaux avant = suivi.totaux(s, "");
    c.changer(s);
    // The lot's place in the quote, as the editor finds it when the window
    // closes.
    std::size_t index = 0;
    while (champTexte(s.sections[index]["id"]) != c.lot) ++index;
    EXPECT_EQ(suivi.lotChange(s, index), c.toutRelu);
    if (c.toutRelu) recap = rangsRecap(s, suivi);
    else majRecapLot(recap, suivi, index);
    // The case changes what the quote shows.
    EXPECT_NE(suivi.totaux(s, "").totalTTC, avant.totalTTC);
    verifierChiffres(s, suivi, recap);
  }
}
