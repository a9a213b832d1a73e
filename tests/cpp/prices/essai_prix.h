// The price tests' fixture: France and the euro active, the price stores
// writing to a settings store in memory, the defaults built from the French
// pack and copied into the state; `d` answers the message boxes as the
// test's own script says.
#pragma once

#include <gtest/gtest.h>

#include "company/pays.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "prices/defauts.h"
#include "prices/magasin.h"
#include "ui/reglages.h"

template <class Script>
class EssaiPrix : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::activerPays("FR");
    qv::definirMonnaieActive("€", 2);
    qv::oublierDerniersEcrits();
    qv::definirReglages(&r);
    defauts = qv::construireDefautsPrix(*qv::packPays("FR"));
    qv::initialiserPrixEtat(s, defauts.basePrix, defauts.catalog);
  }
  void TearDown() override {
    qv::definirReglages(nullptr);
    qv::definirMonnaieActive("€", 2);
  }
  qv::ReglagesMemoire r;
  qv::State s;
  qv::DefautsPrix defauts;
  Script d;
};
