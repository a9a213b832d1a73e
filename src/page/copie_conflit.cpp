/*
 * Moves the open quote onto the copy: the state and the objet and devisNumero fields take the new
 * values, then the saved snapshot gets the same two keys.
 */
#include "page/copie_conflit.h"

#include <emscripten/val.h>

#include <optional>

#include "model/etat.h"
#include "model/json.h"
#include "saving/dom/enregistrement_page.h"
#include "ui/dom/page.h"

namespace qv::page {

namespace d = qv::dom;
namespace g = qv::enregistrement;

void devenirCopie(const std::string& objet, const std::string& numero) {
  State& s = etat();
  s.objet = objet;
  s.devisNumero = numero;
  d::valeur("objet", objet);
  d::valeur("devisNumero", numero);
  const emscripten::val ancien = g::snapshot();
  // Without a string snapshot, or one that does not parse to an object, only the state and the
  // fields change.
  if (!ancien.isString()) return;
  std::optional<json::Value> doc = json::parse(ancien.as<std::string>());
  if (!doc || !doc->isObject()) return;
  doc->set("objet", objet);
  doc->set("devisNumero", numero);
  g::definirSnapshot(emscripten::val(json::stringify(*doc)));
}

}  // namespace qv::page
