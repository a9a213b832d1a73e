// A temporary home with the application's folders, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/contexte.h"

namespace qv::coquille {
extern const TableActifs tableActifsPage;
}

// Gives each test a fresh home under /tmp with the context built on it. It adds a stored token
// file in the webview's Local Storage and sets base to the local data folder; TearDown removes the
// whole tree.
class DossierEssai : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X characters in place, so the template must be a writable array.
    char gabarit[] = "/tmp/quilvor-essai-XXXXXX";
    ASSERT_NE(::mkdtemp(gabarit), nullptr);
    racine = gabarit;
    contexte = qv::coquille::contexteCoquille(
        qv::coquille::tableActifsPage, {racine + "/config", racine + "/donnees", racine + "/cache"});
    std::filesystem::create_directories(contexte.dossiers.webview() + "/Local Storage");
    ecrire(contexte.dossiers.webview() + "/Local Storage/jetons", "secret");
    base = contexte.dossiers.donneesLocales;
  }
  void TearDown() override { std::filesystem::remove_all(racine); }
  // The ASSERT inside this void helper only returns from the helper, not from the test.
  static void ecrire(const std::string& chemin, const std::string& texte) {
    FILE* f = std::fopen(chemin.c_str(), "wb");
    ASSERT_NE(f, nullptr) << chemin;
    std::fwrite(texte.data(), 1, texte.size(), f);
    std::fclose(f);
  }
  std::string racine, base;
  qv::coquille::Contexte contexte;
};
