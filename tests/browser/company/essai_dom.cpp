// A small module for the browser test of the page-side layer: the status
// line, downloads, the settings facade and the active country on the page.
#include <emscripten/bind.h>

#include <cstdint>
#include <string>
#include <vector>

#include "company/dom/pays_page.h"
#include "company/pays.h"
#include "ui/reglages.h"
#include "ui/dom/sortie_page.h"
#include "model/liens.h"
#include "model/nombres.h"

namespace {

// Runs the start-up in order (page address, country, interface), then joins with '|' the active
// country, 1234.5 as money with its currency, and cleP's key.
std::string demarrerPays() {
  qv::initialiserAdressePage();
  qv::initialiserPays();
  qv::appliquerPaysInterface();
  return qv::PAYS_ACTIF() + "|" + qv::money(1234.5) + " " + qv::DEV() + "|" + qv::cleP("quilvor_catalogue_v1");
}

void telechargerOctets(const std::string& nom) {
  // Every byte value from 0 to 255, once each and in order.
  std::vector<std::uint8_t> octets(256);
  for (int k = 0; k < 256; ++k) octets[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
  qv::downloadBlob(nom, octets, "application/octet-stream");
}

void telechargerTexte(const std::string& nom, const std::string& texte) {
  qv::downloadBlob(nom, texte, "text/plain;charset=utf-8");
}

// Goes through reglages(), so it reaches the page's facade unless a replacement is set, and
// returns setItem's result.
bool ecrireReglage(const std::string& cle, const std::string& valeur) { return qv::reglages().setItem(cle, valeur); }

// An absent key comes back as the text "(absent)", so a stored empty value stays distinct from a
// missing one.
std::string lireReglage(const std::string& cle) { return qv::reglages().getItem(cle).value_or("(absent)"); }

std::string lien(const std::string& t) { return qv::safeHttpUrl(t); }

}  // namespace

// Exposes these functions to the test page under the names given, qv::setSaveMsg directly.
EMSCRIPTEN_BINDINGS(essai_dom) {
  emscripten::function("setSaveMsg", &qv::setSaveMsg);
  emscripten::function("demarrerPays", &demarrerPays);
  emscripten::function("telechargerOctets", &telechargerOctets);
  emscripten::function("telechargerTexte", &telechargerTexte);
  emscripten::function("ecrireReglage", &ecrireReglage);
  emscripten::function("lireReglage", &lireReglage);
  emscripten::function("lien", &lien);
}
