/*
 * Appends a long list to its container in pieces, each piece in its own task after the next
 * animation frame. suivre() keeps the container, counts and builder and schedules the first piece.
 * suivant() appends one piece and schedules the next. terminer() appends the remainder at once.
 * arreter() cancels the pending task and drops the container and builder.
 */
#include "ui/dom/morceaux_page.h"

#include <algorithm>
#include <utility>

#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv::dom {

using emscripten::val;

Morceaux::~Morceaux() { arreter(); }

void Morceaux::suivre(const val& conteneur, std::size_t total, std::size_t dessines, std::size_t pas,
                      Elements elements) {
  arreter();
  // With nothing left to draw or no container, nothing is scheduled and enCours() stays false.
  if (dessines >= total || conteneur.isNull() || conteneur.isUndefined()) return;
  conteneur_ = conteneur;
  total_ = total;
  dessines_ = dessines;
  // A pas of zero becomes one, so each piece moves dessines_ forward.
  pas_ = std::max<std::size_t>(pas, 1);
  elements_ = std::move(elements);
  attente_ = minuteur().apresImage([this] {
    attente_ = 0;
    suivant();
  });
}

void Morceaux::arreter() {
  if (attente_) minuteur().arreter(attente_);
  attente_ = 0;
  conteneur_ = val::null();
  elements_ = nullptr;
}

void Morceaux::suivant() {
  // A container taken off the page (the window closed or drawn again)
  // receives nothing more.
  if (conteneur_.isNull() || !conteneur_["isConnected"].as<bool>()) {
    arreter();
    return;
  }
  // With total 100, dessines_ 90 and pas 24, fin is 100: the last piece is appended and arreter()
  // ends the run.
  const std::size_t fin = std::min(total_, dessines_ + pas_);
  conteneur_.call<void>("insertAdjacentHTML", std::string("beforeend"), texteJs(elements_(dessines_, fin)));
  dessines_ = fin;
  if (dessines_ >= total_) {
    arreter();
    return;
  }
  attente_ = minuteur().apresImage([this] {
    attente_ = 0;
    suivant();
  });
}

void Morceaux::terminer() {
  // Without a pending task there is nothing left to finish.
  if (!attente_) return;
  minuteur().arreter(attente_);
  attente_ = 0;
  if (!conteneur_.isNull() && conteneur_["isConnected"].as<bool>() && dessines_ < total_) {
    conteneur_.call<void>("insertAdjacentHTML", std::string("beforeend"), texteJs(elements_(dessines_, total_)));
  }
  arreter();
}

}  // namespace qv::dom
