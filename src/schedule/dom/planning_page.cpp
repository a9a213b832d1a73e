/*
 * Runs the schedule window in the browser page: it keeps the active tab, redraws the window's HTML
 * into its host from the current state, and turns clicks and field changes into edits of the
 * initial or updated schedule record, prints or Word exports. Events enter through
 * evenementPlanning, which hands clicks to clic and changes to changementChamp; every accepted
 * edit goes through changement and then renderPlanning. Printing does nothing until
 * definirPiloteImpression has installed a driver. Each redraw rereads and restores the task
 * table's scroll so edits do not jump the view.
 */
#include "schedule/dom/planning_page.h"

#include <exception>

#include "company/pays.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "print/mise_en_page.h"
#include "print/paginer.h"
#include "schedule/docx_planning.h"
#include "schedule/fenetre.h"
#include "schedule/imprimable.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"
#include "ui/indicateurs.h"

namespace qv::planning {

namespace {

using emscripten::val;
using json::Value;
namespace d = qv::dom;

const char* const HOTE = "planningContainer";
const char* const SUFFIXE_MAJ = " — MIS À JOUR";

// Both stay null until definirPiloteImpression; imprimer then returns without effect and printable
// drawing skips the measuring.
PiloteImpression pilote = nullptr;
void (*activerMesure)() = nullptr;

// The active tab: "initial", "maj" or "sit:<id>"; never saved.
std::string vueActive = "initial";

bool actualise() { return vueActive == "maj"; }

// The record the editor on screen works on.
Value* recordActif() {
  State& s = etat();
  // On the update tab there is no record until one has been created; the creation panel is shown
  // instead.
  if (actualise()) return s.planningActualise.isObject() ? &s.planningActualise : nullptr;
  if (vueActive == "initial") return &s.planning;
  // Situation tabs are readings only: without a record, resets and field edits are ignored there.
  return nullptr;
}

ContexteFenetre contexte() {
  return {pctSituations(etat()), aujourdhuiLocal(), orientationDe(etat().impression, "planning")};
}

// A change on the updated schedule dates the update.
void changement(Value& record) {
  // Compared by address, so only the state's own updated record gets "dateMaj", as a UTC ISO day.
  if (&record == &etat().planningActualise) record.set("dateMaj", isoJour(aujourdhuiUtc()));
}

void imprimer(bool maj) {
  if (!pilote) return;
  const std::string suffixe = maj ? SUFFIXE_MAJ : "";
  pilote(
      [maj, suffixe] {
        return renderPlanningImprimable(maj ? etat().planningActualise : etat().planning, suffixe);
      },
      titreImpressionPlanning(etat(), maj), "planning");
}

std::string messageDe(const std::exception& e) { return e.what(); }

void exporterPlanningWord(bool maj) {
  // The export stops at the page's readiness check for handing over the quote.
  if (!ui::devisPretAEtreRemis("exporter")) return;
  try {
    const State& s = etat();
    const auto octets = construireDocxPlanning(s, PACK(), maj ? s.planningActualise : s.planning,
                                               maj ? SUFFIXE_MAJ : "", aujourdhuiLocal());
    if (!octets) {
      d::alerte(MSG_PLANNING_VIDE);
      return;
    }
    enregistrerFichierSortie(nomFichierPlanningWord(s, maj, ui::marqueEntreprise()), *octets, std::string(MIME_DOCX),
                             maj ? "Planning mis à jour" : "Planning");
  } catch (const std::exception& e) {
    val::global("console").call<void>("error", std::string("Export Word (planning) :"), messageDe(e));
    d::alerte("L'export Word a échoué : " + messageDe(e));
  }
}

// Scroll of the task table across a redraw.
double defilementTable() {
  // The box marked data-pl-defilement inside the host; 0 on a first draw, when there is none.
  val boite = d::premier(d::el(HOTE), "[data-pl-defilement]");
  return d::existe(boite) ? boite["scrollTop"].as<double>() : 0;
}
void restaurerDefilement(double haut) {
  val boite = d::premier(d::el(HOTE), "[data-pl-defilement]");
  // Needed because writing the HTML replaces the box with a new element at scroll 0.
  if (d::existe(boite)) boite.set("scrollTop", haut);
}

bool clic(const val& cible) {
  // Closing is tested first, then tabs, then ids; each branch returns true even when a
  // confirmation is declined, so the event counts as handled.
  if (ui::clicFermeture(cible, "pl") || d::existe(d::plusProche(cible, "#plClose"))) {
    fermerPlanning();
    return true;
  }
  val onglet = d::plusProche(cible, "[data-pl-onglet]");
  if (d::existe(onglet)) {
    // The tab is stored raw; renderPlanning then checks it through ongletValide.
    vueActive = d::attribut(onglet, "data-pl-onglet");
    renderPlanning();
    return true;
  }
  // The nearest element with an id, so a click on text inside a button resolves to the button.
  val el = d::plusProche(cible, "[id]");
  const std::string id = d::existe(el) ? d::attribut(el, "id") : "";
  if (id == "plMajCreer") {
    etat().planningActualise = creerPlanningActualise(etat(), aujourdhuiLocal());
    renderPlanning();
    return true;
  }
  if (id == "plImprimer") {
    imprimer(actualise());
    return true;
  }
  if (id == "plExporterWord") {
    exporterPlanningWord(actualise());
    return true;
  }
  Value* record = recordActif();
  if (id == "plReset" && record) {
    if (d::confirmer(QUESTION_RESET)) {
      reinitialiserAjustements(*record);
      changement(*record);
      renderPlanning();
    }
    return true;
  }
  if (id == "plMajReinit" && actualise()) {
    if (d::confirmer(QUESTION_MAJ_REINIT)) {
      etat().planningActualise = creerPlanningActualise(etat(), aujourdhuiLocal());
      renderPlanning();
    }
    return true;
  }
  if (id == "plMajSupprimer" && actualise()) {
    if (d::confirmer(QUESTION_MAJ_SUPPRIMER)) {
      // Dropping the record leaves the "maj" tab on its creation panel.
      etat().planningActualise = nullptr;
      renderPlanning();
    }
    return true;
  }
  return false;
}

bool changementChamp(const val& cible) {
  const std::string id = d::attribut(cible, "id");
  if (id == "plOrientation") {
    // Any value other than "portrait" is stored as landscape; this setting belongs to printing,
    // not to the record, and causes no redraw.
    const std::string o = d::valeur(cible) == "portrait" ? "portrait" : "paysage";
    etat().impression.set("planning", o);
    if (!stockerOrientations()) signalerStockagePlein();
    setSaveMsg("Planning imprimé en " + o);
    return true;
  }
  Value* record = recordActif();
  if (!record) return false;
  // Ensures the overlap map exists before any edit reads or writes it.
  assurerChevauchements(*record);
  // Settings first; appliquerReglage returns false for ids it does not know, letting the other
  // fields be tried.
  if (appliquerReglage(*record, id, d::valeur(cible))) {
    changement(*record);
    renderPlanning();
    return true;
  }
  if (d::aAttribut(cible, "data-eff")) {
    appliquerEffectif(*record, d::attribut(cible, "data-eff"), d::valeur(cible));
    changement(*record);
    renderPlanning();
    return true;
  }
  struct Champ {
    const char* attribut;
    ChampJours champ;
  };
  for (const Champ& c : {Champ{"data-duree", ChampJours::Duree}, Champ{"data-att", ChampJours::Attente},
                         Champ{"data-chevau", ChampJours::Chevauchement}}) {
    if (!d::aAttribut(cible, c.attribut)) continue;
    const std::string ligne = d::attribut(cible, c.attribut);
    const ResultatChamp r = appliquerChampJours(*record, c.champ, ligne, d::valeur(cible));
    // A refused entry shows the message and puts back the stored text, without redraw.
    if (!r.accepte) {
      d::alerte(r.message);
      d::valeur(cible, texteChampJours(*record, c.champ, ligne));
      return true;
    }
    changement(*record);
    renderPlanning();
    return true;
  }
  return false;
}

}  // namespace

void definirPiloteImpression(PiloteImpression p, void (*mesure)()) {
  pilote = p;
  activerMesure = mesure;
}

void ouvrirPlanning() {
  etat().fenetres.planningOuvert = true;
  // Opening always starts on the initial schedule.
  vueActive = "initial";
  renderPlanning();
}

void fermerPlanning() {
  etat().fenetres.planningOuvert = false;
  d::html(HOTE, "");
}

void renderPlanning() {
  // Drawing while closed empties the host instead.
  if (!etat().fenetres.planningOuvert) {
    d::html(HOTE, "");
    return;
  }
  State& s = etat();
  // Both records get their overlap map, so drawing reads a consistent shape.
  assurerChevauchements(s.planning);
  if (s.planningActualise.isObject()) assurerChevauchements(s.planningActualise);
  // Falls back to the initial tab when the stored one no longer exists, e.g. a removed situation.
  vueActive = ongletValide(s, vueActive);
  const double haut = defilementTable();
  d::html(HOTE, htmlFenetrePlanning(s, vueActive, contexte()));
  restaurerDefilement(haut);
}

void devisCharge() {
  vueActive = "initial";
  renderPlanning();
}

bool evenementPlanning(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (type == "click") {
    const bool fait = clic(cible);
    // Only handled clicks on "#" links have their default cancelled, so the page does not jump to
    // its top.
    if (fait && d::existe(d::plusProche(cible, "a[href=\"#\"]"))) ev.call<void>("preventDefault");
    return fait;
  }
  if (type == "change") return changementChamp(cible);
  return false;
}

bool renderPlanningImprimable(const Value& record, const std::string& suffixe) {
  const auto cfg = cfgPlanningImprimable(etat(), PACK(), record, suffixe, aujourdhuiLocal());
  if (!cfg) {
    d::alerte(MSG_AUCUNE_LIGNE);
    return false;
  }
  // Measuring is installed before pagination, which relies on it.
  if (activerMesure) activerMesure();
  d::html("printView", paginerTableauImprimable(*cfg).html);
  return true;
}

bool renderPlanningImprimable() { return renderPlanningImprimable(etat().planning, ""); }

}  // namespace qv::planning
