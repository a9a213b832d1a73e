// The totals box of the editor: the totals, the recap by lot and building,
// the tax by rate and its mentions, the payment schedule, the discount
// field and the status selector, each rewritten only where it changed so
// that a keystroke costs the page little and the field typed in keeps its
// focus.
#include "editor/dom/partage_page.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "company/pays.h"
#include "editor/plan_recap.h"
#include "editor/rendu.h"
#include "model/constantes.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "ui/balisage.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

// The figures of the lots and lines, kept between keystrokes.
SuiviTotaux suivi;

namespace {

using d::absent;

// What the totals box and the schedule last showed, so that a keystroke
// rewrites only what changed.
std::string dernierTvaExtra, dernierTvaDetail;
std::vector<RangRecap> recapAffiche;
// The recap is to be drawn by the tasks planned by differerRecap: the rows
// they draw, and how many are drawn.
bool recapEnAttente = false;
long tacheRecap = 0;
std::vector<RangRecap> recapEnCours;
std::size_t recapRangsDessines = 0;
// Rows of a long recap drawn per task (in whole groups): its 2,000 rows at
// a quote's bound took about 90 ms in one task.
constexpr std::size_t kRangsRecapParTache = 8 * kRangsParGroupeRecap;

std::string symbole() { return " " + DEV(); }

// The schedule: rows rewritten only when they changed in number or order
// (the amounts and the message are updated in place otherwise), so that the
// field being typed in keeps its focus and caret.
void renderEcheances(double totalHT) {
  State& s = etat();
  const std::vector<double> montants = montantsEcheances(totalHT, s.echeances);
  val zone = d::el("echeancesContainer");
  if (!d::existe(zone)) return;
  val lignes = zone.call<val>("querySelectorAll", std::string(".echeance-row"));
  const auto& items = s.echeances.items();
  bool memes = lignes["length"].as<int>() == static_cast<int>(items.size());
  for (std::size_t i = 0; memes && i < items.size(); ++i) {
    memes = d::attribut(lignes[i], "data-ech") == champTexte(items[i]["id"]);
  }
  if (memes) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      texteEnPlace(d::premier(lignes[i], ".ech-montant"), money(i < montants.size() ? montants[i] : 0) + symbole());
    }
  } else {
    const d::Focus f = d::focusActuel();
    const std::string role = d::attribut(f.element, "data-role");
    const std::string ech = d::attribut(f.element, "data-ech");
    d::html(zone, echeancesHTML(s, montants));
    if ((role == "echlabel" || role == "echpct") && !ech.empty()) {
      val champ = d::premier(zone, "[data-role=\"" + role + "\"][data-ech=\"" + esc(ech) + "\"]");
      d::restaurerCaret(champ, f.debut, f.fin);
    }
  }
  const MessageEcheancier m = messageTotalEcheancier(s.echeances);
  texteEnPlace(d::el("echeanceTotalMsg"), m.texte);
  d::style("echeanceTotalMsg", "color", m.couleur);
  d::style("echeanceTotalMsg", "fontWeight", "bold");
}

void ecrireSiChange(const char* id, std::string& dernier, const std::string& h) {
  if (h == dernier && d::existe(id)) return;
  dernier = h;
  d::html(id, h);
}

// One row of the recap brought to what it must show.
void ecrireRangRecap(val ligne, const RangRecap& avant, const RangRecap& apres) {
  if (apres.genre == RangRecap::Genre::TeteBloc) {
    if (apres.libelle != avant.libelle) d::html(ligne, apres.libelle);
    return;
  }
  if (apres.libelle != avant.libelle) d::html(ligne["firstElementChild"], apres.libelle);
  if (apres.montant != avant.montant) texteEnPlace(ligne["lastElementChild"], apres.montant);
}

// The tax by rate: its lines' texts changed in place while their number
// stays, the whole rewritten otherwise.
void afficherTvaParTaux(const Totaux& t) {
  const std::string h = tvaParTauxHTML(t);
  val zone = d::el("tvaParTauxDetail");
  if (h == dernierTvaDetail && d::existe(zone)) return;
  const std::vector<std::string> lignes = lignesTvaParTaux(t);
  if (!lignes.empty() && !dernierTvaDetail.empty() && d::existe(zone) &&
      zone["childElementCount"].as<std::size_t>() == lignes.size()) {
    val enfants = zone["children"];
    for (std::size_t i = 0; i < lignes.size(); ++i) texteEnPlace(enfants[i], lignes[i]);
  } else {
    d::html("tvaParTauxDetail", h);
  }
  dernierTvaDetail = h;
}

void texteSiChange(const char* id, const std::string& t) { texteEnPlace(d::el(id), t); }

// Whether the recap's box holds the elements of `rangs` rows as drawn.
bool recapDessine(const val& zone, std::size_t rangs) {
  return zone["childElementCount"].as<std::size_t>() == elementsRecap(rangs);
}

// The row at position k of a recap of `rangs` rows as drawn (in its group
// in a long recap).
val rangDessine(const val& zone, std::size_t k, std::size_t rangs) {
  if (elementsRecap(rangs) == rangs) return zone["children"][k];
  return zone["children"][k / kRangsParGroupeRecap]["children"][k % kRangsParGroupeRecap];
}

// The recap's rows on the page moved to make `rangs` (src/editor/plan_recap.h):
// lots moved or removed move their rows alone, the others keep their
// elements. False, with nothing changed, when it is better written whole.
bool deplacerRecap(const val& zone, const std::vector<RangRecap>& rangs) {
  if (!recapDessine(zone, recapAffiche.size())) return false;
  const std::optional<PlanRecap> plan = planRecap(recapAffiche, rangs);
  if (!plan) return false;
  val glue = val::global("QUILVOR_LOTS_GLUE");
  return !absent(glue) &&
         glue.call<bool>("ordonnerRecap", zone, recapAffiche.size(), d::texteJs(planRecapJSON(*plan)));
}

}  // namespace

// A figure shown by an element, written into the element's only text node
// when it has one: the page then lays that text out again without resolving
// any style. (Replacing the node, as textContent does, makes WebKitGTK
// resolve style, which costs it time in proportion to the number of form
// fields on the page: milliseconds per figure in a quote of thousands of
// lines.)
void texteEnPlace(const val& el, const std::string& t) {
  if (!d::existe(el)) return;
  val n = el["firstChild"];
  if (!absent(n) && n["nodeType"].as<int>() == 3 && absent(n["nextSibling"])) {
    if (n["data"].as<std::string>() != t) n.set("data", t);
  } else if (el["textContent"].as<std::string>() != t) {
    d::texte(el, t);
  }
}

void majSelecteurStatut() {
  val sel = d::el("devisStatut");
  if (!d::existe(sel)) return;
  if (sel["options"]["length"].as<int>() == 0) {
    std::string h;
    for (const Statut& st : STATUTS) {
      balise::texte(h, "option", {{"value", st.cle}}, st.libelle);
    }
    d::html(sel, h);
  }
  const Statut& st = statutDe(etat().statut);
  if (sel["value"].as<std::string>() != st.cle) d::valeur(sel, std::string(st.cle));
  d::style(sel, "fontWeight", "bold");
  d::style(sel, "color", std::string(st.couleur));
  d::style(sel, "borderColor", std::string(st.couleur));
  d::style(sel, "background", std::string(st.fond));
}

void signalerRemise() {
  val champ = d::el("remise");
  const bool refusee = remiseRefusee(etat().remise);
  d::classe(champ, "saisie-invalide", refusee);
  if (refusee) d::attribut(champ, "title", kInfoRemiseInvalide);
  else d::retirerAttribut(champ, "title");
}

// The recap: only the rows that changed, while the rows keep their number
// and kind and at most a third of them changed. Otherwise (lots moved,
// removed or renumbered: every row after the first change shows another
// lot) its rows are moved with their lots, and only their numbers and
// amounts changed; or, when that cannot be, it is rewritten whole.
// Rewriting a row's label parses its markup on its own: in Chromium, a row
// costs about three times its share of the whole recap read at once.
void afficherRecap(std::vector<RangRecap> rangs) {
  val zone = d::el("recapSections");
  if (!d::existe(zone)) return;
  bool memeForme = rangs.size() == recapAffiche.size() && recapDessine(zone, rangs.size());
  std::vector<std::size_t> changes;
  for (std::size_t i = 0; memeForme && i < rangs.size(); ++i) {
    memeForme = rangs[i].genre == recapAffiche[i].genre;
    if (rangs[i].libelle != recapAffiche[i].libelle || rangs[i].montant != recapAffiche[i].montant) changes.push_back(i);
  }
  if (!memeForme || changes.size() * 3 > rangs.size()) {
    if (!deplacerRecap(zone, rangs)) d::html(zone, recapHTML(rangs));
  } else {
    for (const std::size_t i : changes) ecrireRangRecap(rangDessine(zone, i, rangs.size()), recapAffiche[i], rangs[i]);
  }
  recapAffiche = std::move(rangs);
  // Drawn whole: a recap being drawn piece by piece stops there.
  recapEnAttente = false;
  recapEnCours.clear();
  recapRangsDessines = 0;
  if (tacheRecap) {
    minuteur().arreter(tacheRecap);
    tacheRecap = 0;
  }
}

namespace {

// The next piece of a recap being drawn, after a frame; once every row is
// there, the rows changed meanwhile brought up to date.
void dessinerRecapSuite() {
  tacheRecap = minuteur().apresImage([] {
    tacheRecap = 0;
    if (!recapEnAttente) return;
    val zone = d::el("recapSections");
    if (recapRangsDessines == 0) recapEnCours = rangsRecap(etat(), suivi);
    const std::size_t n = recapEnCours.size();
    if (!d::existe(zone) || elementsRecap(n) == n) {
      afficherRecap(rangsRecap(etat(), suivi));
      return;
    }
    const std::size_t fin = std::min(n, recapRangsDessines + kRangsRecapParTache);
    zone.call<void>("insertAdjacentHTML", std::string("beforeend"), recapHTML(recapEnCours, recapRangsDessines, fin));
    recapRangsDessines = fin;
    if (fin < n) {
      dessinerRecapSuite();
      return;
    }
    recapAffiche = std::move(recapEnCours);
    recapEnCours.clear();
    recapEnAttente = false;
    afficherRecap(rangsRecap(etat(), suivi));
  });
}

}  // namespace

void differerRecap() {
  if (tacheRecap) minuteur().arreter(tacheRecap);
  d::html("recapSections", "");
  recapAffiche.clear();
  recapEnCours.clear();
  recapRangsDessines = 0;
  recapEnAttente = true;
  dessinerRecapSuite();
}

// After a lot's total changed alone: its recap row and its building's.
void afficherRecapLot(std::size_t indexSection) {
  if (recapEnAttente) return;
  val zone = d::el("recapSections");
  if (!d::existe(zone) || !recapDessine(zone, recapAffiche.size())) {
    afficherRecap(rangsRecap(etat(), suivi));
    return;
  }
  // Only amounts change there.
  for (std::size_t k : majRecapLot(recapAffiche, suivi, indexSection))
    texteEnPlace(rangDessine(zone, k, recapAffiche.size())["lastElementChild"], recapAffiche[k].montant);
}

void oublierMentionsTva() { dernierTvaExtra.clear(); }

void afficherTotaux(Recap recap) {
  State& s = etat();
  const Totaux t = suivi.totaux(s, mentionTva0(paysActif()));
  texteSiChange("totalHT", money(t.totalHTBrut) + symbole());
  texteSiChange("montantTVA", money(t.montantTVA) + symbole());
  texteSiChange("totalTTC", money(t.totalTTC) + symbole());
  texteSiChange("remiseMontant", "− " + money(t.remiseMontant) + symbole());
  d::afficher("totalHTApresRemiseRow", t.remisePct > 0);
  texteSiChange("totalHTApresRemise", money(t.totalHT) + symbole());
  if (recap == Recap::Tout) afficherRecap(rangsRecap(s, suivi));
  ecrireSiChange("tvaExtra", dernierTvaExtra, tvaExtraHTML(s, mentionTva0(paysActif())));
  afficherTvaParTaux(t);
  renderEcheances(t.totalHT);
}

void renderTotals() {
  suivi.recalculer(etat());
  afficherTotaux(Recap::Tout);
}
}  // namespace qv::editeur
