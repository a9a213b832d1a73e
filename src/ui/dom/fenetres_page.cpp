#include "ui/dom/fenetres_page.h"

#include <emscripten/bind.h>

#include "ui/dom/page.h"

namespace qv::ui {

using emscripten::val;
namespace d = qv::dom;

namespace {

std::span<const Fenetre> g_table;
unsigned g_generation = 1;

// The attribute of a host that names the quote generation it was opened in.
constexpr const char* MARQUE = "data-devis";
// The attribute that marks a window's host, with its row's name: the print
// style hides every element that carries it (index.html).
constexpr const char* kHoteFenetre = "data-fenetre";
// The printed document's element: the hosts go before it, in the table's
// order, so that a later row's window stacks above an earlier row's.
constexpr const char* kVueImpression = "printView";

bool ouverte(const val& hote) { return d::existe(hote) && hote["firstElementChild"].isNull() == false; }

void fermerLigne(const Fenetre& f, const val& hote) {
  if (f.fermer) f.fermer();
  // A close that left something behind (or a row without close) is emptied.
  if (ouverte(hote)) d::html(hote, "");
  d::retirerAttribut(hote, MARQUE);
}

// Each row's empty host, made once; one already in the page is kept.
void creerHotes() {
  val corps = d::document()["body"];
  val avant = d::el(kVueImpression);
  for (const Fenetre& f : g_table) {
    if (!f.hote) continue;
    val hote = d::el(f.hote);
    if (!d::existe(hote)) {
      hote = d::document().call<val>("createElement", std::string("div"));
      hote.set("id", std::string(f.hote));
      if (d::existe(avant)) {
        avant["parentNode"].call<void>("insertBefore", hote, avant);
      } else {
        corps.call<void>("appendChild", hote);
      }
    }
    d::attribut(hote, kHoteFenetre, f.nom);
  }
}

val hotesJs() {
  val liste = val::array();
  for (const Fenetre& f : g_table) {
    if (f.hote) liste.call<void>("push", std::string(f.hote));
  }
  return liste;
}

}  // namespace

void definirFenetres(std::span<const Fenetre> table) {
  g_table = table;
  creerHotes();
}

bool ouvrir(std::string_view nom) {
  for (const Fenetre& f : g_table) {
    if (nom == f.nom) {
      if (!f.ouvrir) return false;
      f.ouvrir();
      return true;
    }
  }
  return false;
}

void fermerFenetres() {
  ++g_generation;
  // The last rows are the windows opened over others (the price picker over
  // the breakdown window): they close first.
  for (auto it = g_table.rbegin(); it != g_table.rend(); ++it) {
    if (!it->hote) continue;
    val hote = d::el(it->hote);
    if (!d::existe(hote)) continue;
    if (ouverte(hote)) fermerLigne(*it, hote);
    d::retirerAttribut(hote, MARQUE);
  }
}

unsigned generationDevis() { return g_generation; }

bool router(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible) || cible["closest"].isUndefined()) return false;
  for (const Fenetre& f : g_table) {
    if (!f.hote) continue;
    val hote = cible.call<val>("closest", "#" + std::string(f.hote));
    if (d::absent(hote)) continue;
    // The first event of a window takes the generation it is open in; a
    // window of another quote (never left open by fermerFenetres, but
    // whatever drew it) closes without acting.
    const std::string actuelle = std::to_string(g_generation);
    const std::string marque = d::attribut(hote, MARQUE);
    if (marque.empty()) {
      d::attribut(hote, MARQUE, actuelle);
    } else if (marque != actuelle) {
      fermerLigne(f, hote);
      return true;
    }
    if (f.evenement) f.evenement(type, ev);
    return true;
  }
  return false;
}

bool clicFermeture(const val& cible, std::string_view prefixe) {
  const std::string p(prefixe);
  return d::attribut(cible, "id") == p + "Overlay" || !d::absent(d::plusProche(cible, ("#" + p + "CloseX").c_str()));
}

}  // namespace qv::ui

EMSCRIPTEN_BINDINGS(quilvor_fenetres) {
  // The window hosts, for the glue that keeps the keyboard in the open one.
  emscripten::function("hotesFenetres", &qv::ui::hotesJs);
  emscripten::function("generationDevis", &qv::ui::generationDevis);
}
