// A lot's label as markup says the same words as its plain text: the title
// escaped in a <bdi> where the text isolates it with marks, whatever the
// user typed.
#include <gtest/gtest.h>

#include <string>

#include "model/bidi.h"
#include "model/etat.h"
#include "model/json.h"
#include "ui/balisage.h"
#include "ui/libelle_lot.h"

namespace {

using qv::json::Value;

TEST(LibelleLot, MarqueEtTexteDisentLesMemesMots) {
  qv::State s;
  s.tvaRate = 20;
  const char* titres[] = {"Gros œuvre", "", "<b>x</b> & l'\"entreprise\"", "שלום Lot", "\u202Eexe.fdp"};
  for (const char* titre : titres) {
    Value sec = Value::object();
    sec.set("id", "a");
    sec.set("numero", 2);
    sec.set("titre", titre);
    sec.set("tvaRate", "5,5");
    s.sections = Value::array();
    s.sections.push(sec);
    const Value& lot = s.sections.items()[0];
    EXPECT_EQ(qv::lotLabelHTML(s, lot), "Lot 2 — <bdi>" + qv::balise::echapper(titre) + "</bdi>") << titre;
    EXPECT_EQ(qv::lotLabelAvecTvaHTML(s, lot), qv::lotLabelHTML(s, lot) + " (TVA 5,5 %)") << titre;
    EXPECT_EQ(qv::lotLabel(s, lot), "Lot 2 — " + qv::texteIsoleSiBesoin(titre)) << titre;
    EXPECT_EQ(qv::lotLabelAvecTva(s, lot), qv::lotLabel(s, lot) + " (TVA 5,5 %)") << titre;
  }
}

}  // namespace
