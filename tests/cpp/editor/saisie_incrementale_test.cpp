// The figures kept between keystrokes (SuiviTotaux) and the recap rows
// updated lot by lot must be exactly those of a full computation after every
// step of random editing sessions: typed quantities, prices and designations,
// discounts, rates and motives, lines and lots added, removed and moved,
// buildings. The session follows the editor: a line's field goes through
// ligneChangee and majRecapLot, the discount and the schedule only combine
// the kept figures, a title refreshes the labels, anything else reads the
// quote again.
#include <gtest/gtest.h>

#include <random>

#include "editor/rendu.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/suivi_totaux.h"
#include "model/totaux.h"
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
    switch (entre(0, 15)) {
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
    const PaysDevis pays;
    const Totaux attendu = computeTotals(s_, pays);
    const Totaux t = suivi_.totaux(s_, mentionTva0(pays));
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
    EXPECT_EQ(montantsEcheances(t.totalHT, s_.echeances), montantsEcheances(attendu.totalHT, s_.echeances));
    // Each lot's total, as its head and the recap show it.
    const auto& secs = s_.sections.items();
    ASSERT_EQ(suivi_.nombreSections(), secs.size());
    for (std::size_t i = 0; i < secs.size(); ++i) {
      if (secs[i].isObject()) {
        EXPECT_EQ(suivi_.totalLot(i), sectionTotal(secs[i])) << "lot " << i;
      }
    }
    SuiviTotaux neuf;
    neuf.recalculer(s_);
    const std::vector<RangRecap> recap = rangsRecap(s_, neuf);
    ASSERT_EQ(recap_.size(), recap.size());
    for (std::size_t k = 0; k < recap.size(); ++k) {
      EXPECT_EQ(recap_[k].genre, recap[k].genre) << "rang " << k;
      EXPECT_EQ(recap_[k].libelle, recap[k].libelle) << "rang " << k;
      EXPECT_EQ(recap_[k].montant, recap[k].montant) << "rang " << k;
      EXPECT_EQ(recap_[k].premier, recap[k].premier) << "rang " << k;
      EXPECT_EQ(recap_[k].dernier, recap[k].dernier) << "rang " << k;
    }
    EXPECT_EQ(recapHTML(recap_), recapHTML(s_));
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
