// The situations window without the page: the opening question, the save
// checks (nothing changes on a refusal), the toggles, the final-situation
// box, deleting, the file names and the window's markup.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "fixtures.h"
#include "model/nombres.h"
#include "saving/enregistrement.h"

namespace {

using fx::entree;
using fx::ligne;
using fx::lot;
using fx::situation;
using qv::json::Value;
namespace sit = qv::situations;

// Scripted dialogs: every alert and question is recorded in vus, and confirmations are answered
// from reponses, front first. Once that queue runs out every confirmation is accepted. demander
// always declines with nullopt.
class Boites : public qv::Dialogues {
 public:
  std::deque<bool> reponses;
  // Tests check the size of this list to prove that exactly one dialog was shown, or none.
  std::vector<std::string> vus;
  void alerter(const std::string& m) override { vus.push_back(m); }
  bool confirmer(const std::string& q) override {
    vus.push_back(q);
    const bool r = reponses.empty() ? true : reponses.front();
    if (!reponses.empty()) reponses.pop_front();
    return r;
  }
  std::optional<std::string> demander(const std::string&, const std::string&) override { return std::nullopt; }
};

// One lot of two lines, l1 at 10 × 100 and l2 at 1 × 500 (1 500 in all). It has three saved
// situations dated 31/01, 28/02 and 31/03, whose l1 cumul is 1, 4, then 6. These dates bound the
// checks on a situation's date.
qv::State devisTroisSituations() {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Maçonnerie", {ligne("l1", "Mur", "10", "100"), ligne("l2", "Dalle", "1", "500")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("1")}}));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"l1", entree("4")}}));
  s.situations.push(situation("s3", 3, "2026-03-31", {{"l1", entree("6")}}));
  return s;
}

// Status "envoye" yields an opening question that quotes the status label; status "accepte" asks
// nothing.
TEST(EcranSituations, QuestionDOuvertureSelonLeStatut) {
  qv::State s = fx::devisVide();
  s.statut = "envoye";
  const auto q = sit::questionStatut(s);
  ASSERT_TRUE(q);
  EXPECT_NE(q->find("Ce devis a le statut « Envoyé »."), std::string::npos);
  s.statut = "accepte";
  EXPECT_FALSE(sit::questionStatut(s));
}

TEST(EcranSituations, ControlesDEnregistrement) {
  struct Cas {
    std::string id;
    double numero;
    std::string date, rg;
    const char* message;  // nullptr: accepted
  };
  // Each case runs on a fresh quote. An empty date is refused, and so is a retention above 100,
  // negative or not a number; "100" and an empty retention pass. A new n°4 on the same day as n°3
  // is refused, so a date must be strictly later. n°1 moved after n°2 is refused. n°2 moved to
  // 15/02 still lies between 31/01 and 28/02 and is accepted.
  const Cas cas[] = {
      {"s4", 4, "", "5", "Indiquez la date de la situation."},
      {"s4", 4, "2026-04-30", "100,5", sit::kRetenueInvalide},
      {"s4", 4, "2026-04-30", "-1", sit::kRetenueInvalide},
      {"s4", 4, "2026-04-30", "cinq", sit::kRetenueInvalide},
      {"s4", 4, "2026-04-30", "100", nullptr},
      {"s4", 4, "2026-04-30", "", nullptr},
      {"s4", 4, "2026-03-31",  "5",
       "La date de la situation n°4 doit être postérieure à celle de la situation n°3 (31/03/2026)."},
      {"s1", 1, "2026-03-01", "5",
       "La date de la situation n°1 doit être antérieure à celle de la situation n°2 (28/02/2026)."},
      {"s2", 2, "2026-02-15", "2,5", nullptr},  // a corrected situation between its neighbours
  };
  for (const Cas& c : cas) {
    qv::State s = devisTroisSituations();
    // Snapshot of the saved list, compared after a refusal to show that a refused save changes
    // nothing.
    const std::string avant = qv::json::stringify(s.situations);
    Value x = situation(c.id, c.numero, c.date, {{"l1", entree("7")}}, c.rg);
    Boites b;
    const auto statut = sit::enregistrerSituation(s, x, b);
    if (c.message) {
      EXPECT_FALSE(statut) << c.date << " " << c.rg;
      // A refusal shows exactly one alert, and its text is the case's message.
      ASSERT_EQ(b.vus.size(), 1u);
      EXPECT_EQ(b.vus[0], c.message);
      EXPECT_EQ(qv::json::stringify(s.situations), avant);  // nothing saved half
    } else {
      ASSERT_TRUE(statut) << c.date << " " << c.rg;
      EXPECT_EQ(*statut, "Situation n°" + qv::texteNombre(c.numero) +
                             " enregistrée dans le devis — pensez à « Enregistrer » le fichier.");
      EXPECT_TRUE(b.vus.empty());
      // After success no dialog was shown and the situation on screen counts as saved.
      EXPECT_TRUE(qv::situationEnregistree(s, x));
    }
  }
}

TEST(EcranSituations, EnregistrerRemplaceOuAjouteEtTrie) {
  qv::State s = devisTroisSituations();
  Boites b;
  // A corrected situation 2 replaces the saved one; its copy is deep.
  Value x = qv::normaliserSituation(s.situations[1]);
  // l1 is set to 5 before saving and to 9 after, yet the stored copy keeps 5. The count stays 3
  // because s2 was replaced, not added.
  sit::definirValeur(x, "l1", "5");
  ASSERT_TRUE(sit::enregistrerSituation(s, x, b));
  sit::definirValeur(x, "l1", "9");
  EXPECT_EQ(s.situations.size(), 3u);
  EXPECT_EQ(s.situations[1]["avancement"]["l1"]["valeur"].str(), "5");
  // An out-of-order draft number goes to its place.
  s.situations.items().erase(s.situations.items().begin());
  Value un = situation("s1b", 1, "2026-01-15", {});
  ASSERT_TRUE(sit::enregistrerSituation(s, un, b));
  EXPECT_EQ(s.situations[0]["id"].str(), "s1b");
  EXPECT_EQ(s.situations[2]["id"].str(), "s3");
}

TEST(EcranSituations, BasculesDeModeEtDeBase) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("1")}}));
  Value x = situation("s2", 2, "2026-02-28", {{"l1", entree("4")}});
  // Traced on l1 (10 × 100) with s1 at 1. A quantity of 4 is 4/10 = 40 %, and toggling back gives
  // 4. The month base gives 4 − 1 = 3, which in percent is 30 %. Back to cumul adds s1's 10 %,
  // giving 40 %. The cumul stays 4, hence 400 HT.
  ASSERT_TRUE(sit::basculerModeLigne(s, x, "l1"));
  EXPECT_EQ(qv::json::stringify(x["avancement"]["l1"]), R"({"mode":"pct","base":"cumul","valeur":"40"})");
  ASSERT_TRUE(sit::basculerModeLigne(s, x, "l1"));
  EXPECT_EQ(qv::json::stringify(x["avancement"]["l1"]), R"({"mode":"qte","base":"cumul","valeur":"4"})");
  ASSERT_TRUE(sit::basculerBaseLigne(s, x, "l1"));
  EXPECT_EQ(qv::json::stringify(x["avancement"]["l1"]), R"({"mode":"qte","base":"mois","valeur":"3"})");
  ASSERT_TRUE(sit::basculerModeLigne(s, x, "l1"));
  EXPECT_EQ(qv::json::stringify(x["avancement"]["l1"]), R"({"mode":"pct","base":"mois","valeur":"30"})");
  ASSERT_TRUE(sit::basculerBaseLigne(s, x, "l1"));
  EXPECT_EQ(qv::json::stringify(x["avancement"]["l1"]), R"({"mode":"pct","base":"cumul","valeur":"40"})");
  EXPECT_DOUBLE_EQ(qv::calculerSituation(s, qv::PaysDevis{}, x).totalCumuleHT, 400);
  // Thirds round to cents of a percent, and back to a quantity.
  sit::definirValeur(x, "l1", "33.333");
  ASSERT_TRUE(sit::basculerModeLigne(s, x, "l1"));
  EXPECT_EQ(x["avancement"]["l1"]["valeur"].str(), "3.333");
  // A line id absent from the quote makes the toggle return false.
  EXPECT_FALSE(sit::basculerModeLigne(s, x, "inconnue"));
  // A stored situation without entries gets its map at the first edit.
  Value vieux = *qv::json::parse(R"({"id":"v","numero":2})");
  // vieux has no avancement, so the toggle creates l1 in quantity mode. A cumul of 0 read in the
  // month base gives 0 − 1 = −1 against s1.
  ASSERT_TRUE(sit::basculerBaseLigne(s, vieux, "l1"));
  EXPECT_EQ(qv::json::stringify(vieux["avancement"]), R"({"l1":{"mode":"qte","base":"mois","valeur":"-1"}})");
}

TEST(EcranSituations, CaseDeSolde) {
  qv::State s = devisTroisSituations();
  Value x = situation("s4", 4, "2026-04-30", {{"l1", entree("7")}});
  const std::string avant = qv::json::stringify(x);
  Boites b;
  // One refusal is queued: the first confirmation is declined and x stays as it was. Later
  // confirmations find the queue empty and are accepted.
  b.reponses = {false};
  EXPECT_FALSE(sit::cocherSolde(s, x, true, b));
  EXPECT_EQ(qv::json::stringify(x), avant);
  EXPECT_EQ(b.vus[0], sit::questionSolde(2));
  // The question counts the quote's 2 lines.
  EXPECT_NE(b.vus[0].find("Chacune des 2 lignes du devis va être mise à 100 %"), std::string::npos);
  EXPECT_TRUE(sit::cocherSolde(s, x, true, b));
  EXPECT_TRUE(qv::estSolde(x));
  const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, x);
  // Once checked, every line counts 100 %: 10 × 100 + 1 × 500 = 1 500 HT.
  EXPECT_EQ(c.totalCumuleHT, 1500);
  // Unchecking returns true and clears solde.
  EXPECT_TRUE(sit::cocherSolde(s, x, false, b));
  EXPECT_FALSE(qv::estSolde(x));
  EXPECT_EQ(x["avancement"]["l2"]["valeur"].str(), "100");  // entries stay
}

TEST(EcranSituations, BaseDeRetenueChangeLeDevis) {
  qv::State s = fx::devisVide();
  EXPECT_EQ(sit::definirRgBase(s, "HT"), "Retenue de garantie calculée sur le HT — pensez à « Enregistrer » le fichier.");
  EXPECT_EQ(s.rgBase, "HT");
  // A value other than "HT", here "autre", sets "TTC".
  sit::definirRgBase(s, "autre");
  EXPECT_EQ(s.rgBase, "TTC");
}

TEST(EcranSituations, Suppression) {
  qv::State s = devisTroisSituations();
  Value x = qv::normaliserSituation(s.situations[1]);
  Boites b;
  // The first deletion is declined: the question names the one newer situation that would be
  // recomputed, and nothing is removed.
  b.reponses = {false};
  EXPECT_FALSE(sit::supprimerSituation(s, x, b));
  EXPECT_EQ(b.vus[0], "Supprimer la situation n°2 ?\n\n1 situation(s) plus récente(s) seront recalculées en conséquence.");
  EXPECT_EQ(s.situations.size(), 3u);
  // Once accepted, the situation leaves the list and the screen moves to the last saved one. The
  // next draft number follows the highest number left: 3 + 1 = 4.
  EXPECT_TRUE(sit::supprimerSituation(s, x, b));
  EXPECT_EQ(s.situations.size(), 2u);
  EXPECT_EQ(x["id"].str(), "s3");  // the last saved one is now on screen
  EXPECT_EQ(qv::creerBrouillonSituation(s)["numero"].numberOr(0), 4);
  // With no newer situation, the question has no second paragraph.
  EXPECT_EQ(sit::questionSuppression(s, x), "Supprimer la situation n°3 ?");
  EXPECT_TRUE(sit::supprimerSituation(s, x, b));
  EXPECT_EQ(x["id"].str(), "s1");
  // Deleting the last saved situation leaves a fresh draft n°1 on screen.
  EXPECT_TRUE(sit::supprimerSituation(s, x, b));
  EXPECT_FALSE(qv::situationEnregistree(s, x));  // a new draft
  EXPECT_EQ(x["numero"].numberOr(0), 1);
  EXPECT_FALSE(sit::supprimerSituation(s, x, b));  // a draft cannot be deleted
}

TEST(EcranSituations, NomsDeFichiers) {
  Value x = situation("s3", 3, "2026-03-31", {});
  x.set("solde", true);
  const std::string prefixe = qv::enregistrement::marqueEntreprise("Bâti Sud");
  // A final situation n°3: the name carries SOLDE, the company prefix from marqueEntreprise, and
  // the date with its slash turned to a dash.
  EXPECT_EQ(sit::nomFichierSituation(x, prefixe, Value("07/092026"), "docx"), "SITUATION_SOLDE_N3_BATI-SUD_07-092026.docx");
  EXPECT_EQ(sit::titreImpressionSituation(x, Value("07/092026")), "SITUATION_SOLDE_N3_07-092026");
  // An empty date gives "brouillon".
  EXPECT_EQ(sit::nomFichierSituation(situation("s1", 1, "", {}), prefixe, Value(""), "docx"),
            "SITUATION_N1_BATI-SUD_brouillon.docx");
  // An empty prefix is left out, and ':' and '*' in the date become dashes.
  EXPECT_EQ(sit::nomFichierSituation(situation("s1", 1, "", {}), "", Value("a:b*c"), "docx"), "SITUATION_N1_a-b-c.docx");
  EXPECT_EQ(sit::titreCompletSituation(x), "SITUATION DE SOLDE N° 3");
}

TEST(EcranSituations, FenetreMontreLesMontantsDuCalcul) {
  qv::State s = devisTroisSituations();
  s.remise = "10";
  s.multiBlocs = true;
  // There are two buildings, and one name holds markup characters that the window must escape as
  // &lt;A&gt;. Lot A goes to B1 and the new lot to B2.
  s.blocs = *qv::json::parse(R"([{"id":"B1","nom":"Bâtiment <A>"},{"id":"B2","nom":"Bâtiment B"}])");
  s.sections.items()[0].set("blocId", "B1");
  s.sections.push(lot("B", 2, "Peinture", {ligne("p1", "Murs", "50", "20", "m2")}, Value(), "B2"));
  // This is a copy of saved n°3, so the window offers an update instead of a first save and shows
  // no draft banner.
  Value x = qv::normaliserSituation(s.situations[2]);
  x.set("solde", true);
  // The comma value must come back in the field exactly as typed.
  sit::definirValeur(x, "p1", "12,5");
  const std::string h = sit::situationsHTML(s, qv::PaysDevis{}, x);
  const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, x);
  // The net shown is the figure calculerSituation returns, formatted with money().
  EXPECT_NE(h.find("NET À PAYER</td><td class=\"sit-tot sit-nw\">" +
                   qv::money(c.netAPayer) + " €"),
            std::string::npos);
  EXPECT_NE(h.find("Mettre à jour la situation de solde n°3"), std::string::npos);
  EXPECT_NE(h.find("Déduction situation n°2 précédente"), std::string::npos);
  EXPECT_NE(h.find("Remise (10,00 %)"), std::string::npos);
  EXPECT_NE(h.find("🏢 Bâtiment &lt;A&gt;"), std::string::npos);
  EXPECT_NE(h.find("data-sit-onglet=\"s2\""), std::string::npos);
  EXPECT_NE(h.find("＋ Nouvelle situation n°4"), std::string::npos);
  EXPECT_NE(h.find("value=\"12,5\""), std::string::npos);
  EXPECT_EQ(h.find("Brouillon — pas encore enregistrée"), std::string::npos);
  // For an unsaved draft: the banner, a save button for n°4, and no delete control.
  const std::string brouillon = sit::situationsHTML(s, qv::PaysDevis{}, qv::creerBrouillonSituation(s));
  EXPECT_NE(brouillon.find("Brouillon — pas encore enregistrée"), std::string::npos);
  EXPECT_NE(brouillon.find(">Enregistrer la situation n°4<"), std::string::npos);
  EXPECT_EQ(brouillon.find("sitSupprimer"), std::string::npos);
}

// An entry that is no number ("abc", "12,5 m2", "1e2", or a negative total
// to date) counts 0, and its field is marked as the editor marks a refused
// number, the title saying so.
TEST(EcranSituations, SaisieRefuseeMarquee) {
  // Passing cases sit beside the refused ones: a comma decimal, an empty entry, a month-base −2 (a
  // correction, not a negative total) and 40 %.
  const struct {
    Value entree;
    bool refusee;
  } cas[] = {
      {entree("abc"), true},         {entree("12,5 m2"), true},      {entree("1e2"), true},
      {entree("-2"), true},          {entree("abc", "pct"), true},   {entree("1e2", "qte", "mois"), true},
      {entree("12,5"), false},       {entree(""), false},            {entree("-2", "qte", "mois"), false},
      {entree("40", "pct"), false},
  };
  for (const auto& c : cas) {
    qv::State s = devisTroisSituations();
    const Value x = situation("s4", 4, "2026-04-30", {{"l1", c.entree}});
    const qv::LigneSituation ls = qv::calculerLigneAvancement(s, s.sections[0]["lignes"][0], x);
    const std::string quoi = qv::json::stringify(c.entree);
    EXPECT_EQ(ls.saisieRefusee, c.refusee) << quoi;
    if (c.refusee) {
      // Counted 0: the cumul is 0 to date, or unchanged for the period.
      EXPECT_EQ(ls.qteCumulee, ls.base == "mois" ? 6 : 0) << quoi;
    }
    const std::string h = sit::situationsHTML(s, qv::PaysDevis{}, x);
    const auto champ = h.find("data-sit-val=\"l1\"");
    ASSERT_NE(champ, std::string::npos);
    // Only the field's opening tag, up to its first '>', is kept, so the class and title checks
    // cannot match another field.
    const std::string balise = h.substr(champ, h.find('>', champ) - champ);
    EXPECT_EQ(balise.find("class=\"saisie-invalide\"") != std::string::npos, c.refusee) << quoi;
    // The title must hold the refusal text escaped for HTML.
    EXPECT_EQ(balise.find(qv::esc(qv::kInfoSaisieSituationRefusee)) != std::string::npos, c.refusee) << quoi;
  }
}

}  // namespace

TEST(EcranSituations, PasDeSituationAuDelaDeLaLimite) {
  // At the bound a new situation is refused with the bound and its reason;
  // a saved one can still be corrected.
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100")}));
  // Monthly dates on the 15th from January 2000. k = 1 gives 2000-01-15, k = 13 gives 2001-01-15,
  // and k = 200 gives 2016-08-15. Months below 10 get a leading zero.
  for (int k = 1; k <= 200; ++k) {
    const std::string date = std::to_string(2000 + (k - 1) / 12) + "-" + (((k - 1) % 12) < 9 ? "0" : "") +
                             std::to_string((k - 1) % 12 + 1) + "-15";
    s.situations.push(situation("s" + std::to_string(k), k, date, {}));
  }
  Boites b;
  // It is dated well after n°200, so only the count can refuse it.
  Value nouvelle = situation("s201", 201, "2030-01-15", {});
  EXPECT_FALSE(sit::enregistrerSituation(s, nouvelle, b));
  ASSERT_EQ(b.vus.size(), 1u);
  EXPECT_EQ(b.vus[0], "Situation non enregistrée : ce devis compte déjà 200 situations : 200 au plus (soit une par mois "
                      "pendant plus de seize ans ; au-delà, la fenêtre des situations ne répondrait plus).");
  EXPECT_EQ(s.situations.size(), 200u);
  // Correcting the 200th, which is already saved, does not raise the count and is accepted.
  Value corrigee = qv::normaliserSituation(s.situations[199]);
  sit::definirValeur(corrigee, "l1", "2");
  EXPECT_TRUE(sit::enregistrerSituation(s, corrigee, b));
}

TEST(EcranSituations, PasDeSituationQuiNePourraitEtreEnregistreeAvecLeDevis) {
  // 2,000 lines and 60 situations of an entry each: 120,000 entries, the
  // bound. A 61st would bring the quote beyond what a save carries: refused,
  // the bound said; a saved one can still be corrected.
  qv::State s = fx::devisVide();
  std::vector<Value> lignes;
  std::vector<std::pair<std::string, Value>> entrees;
  // Every line has an entry in every situation, so each situation adds 2 000 entries.
  for (int i = 0; i < 2000; ++i) {
    lignes.push_back(ligne("l" + std::to_string(i), "Ouvrage", "100", "10"));
    entrees.emplace_back("l" + std::to_string(i), fx::entree("1"));
  }
  s.sections.push(lot("A", 1, "Lot", std::move(lignes)));
  for (int k = 1; k <= 60; ++k) {
    const std::string date = std::to_string(2000 + (k - 1) / 12) + "-" + (((k - 1) % 12) < 9 ? "0" : "") +
                             std::to_string((k - 1) % 12 + 1) + "-15";
    s.situations.push(situation("s" + std::to_string(k), k, date, entrees));
  }
  Boites b;
  // The draft carries an entry for each of the 2 000 lines: 61 × 2 000 = 122 000, above 120 000.
  Value nouvelle = qv::creerBrouillonSituation(s);
  EXPECT_FALSE(sit::enregistrerSituation(s, nouvelle, b));
  ASSERT_EQ(b.vus.size(), 1u);
  EXPECT_EQ(b.vus[0], "Situation non enregistrée : ce devis compterait 122\u202F000 saisies d'avancement (lignes × "
                      "situations) : 120\u202F000 au plus (les situations sont enregistrées avec le devis, et un "
                      "enregistrement ne peut dépasser 16 Mo).");
  EXPECT_EQ(s.situations.size(), 60u);
  Value corrigee = qv::normaliserSituation(s.situations[59]);
  sit::definirValeur(corrigee, "l1", "2");
  EXPECT_TRUE(sit::enregistrerSituation(s, corrigee, b));
  // The correction passes without a second alert.
  EXPECT_EQ(b.vus.size(), 1u);
}
