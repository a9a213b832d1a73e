#include "billing/dom/situations_page.h"

#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "billing/document_situation.h"
#include "billing/docx_situation.h"
#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "print/paginer.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/lignes_visibles_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"
#include "ui/minuteur.h"

using emscripten::val;
namespace d = qv::dom;

namespace qv {

namespace {

constexpr const char* kHote = "situationsContainer";
// While a button of the window is held down, a pending redraw waits this
// long and looks again, so that the click lands on the button it began on.
constexpr double kAttenteClicMs = 25;

json::Value g_courante = json::Value::object();
ImprimerDocument g_imprimer;
std::function<void()> g_activerMesure;
bool g_redessinPrevu = false;
// The chain of the saved situations, walked once when the window first
// needs it and kept until a save or a delete changes the saved situations
// (the quote's lines cannot change while the window is open); and what the
// earlier situations leave to the situation on screen, found from it when
// the window shows a situation, kept while the user edits it.
std::optional<ChaineSituations> g_chaine;
std::optional<Anterieur> g_anterieur;

bool ouvert() { return etat().fenetres.situationsOuvert; }

void redessinerApresEvenement();
void redessiner();
// The window drawn in a task of its own (after the one that prepared it).
void redessinerEnsuite();

// The chain, walked whole now if it is not yet.
const ChaineSituations& chaine() {
  if (!g_chaine) g_chaine = ChaineSituations::aParcourir(etat());
  while (!g_chaine->avancer(static_cast<std::size_t>(-1))) {
  }
  return *g_chaine;
}
const Anterieur& anterieur() {
  if (!g_anterieur) g_anterieur = chaine().anterieur(g_courante);
  return *g_anterieur;
}
// Another situation on screen.
void situationChangee() { g_anterieur.reset(); }
// The chain walked in steps, each a task of its own of about this many
// entries (lines × situations), then what waits for it.
constexpr std::size_t kSaisiesParEtape = 20000;
long g_etapeChaine = 0;
std::function<void()> g_apresChaine;

// The status line of a save or a delete, said once the window shows it.
std::optional<std::string> g_statutApresDessin;

void direStatut() {
  if (!g_statutApresDessin) return;
  setSaveMsg(*g_statutApresDessin);
  g_statutApresDessin.reset();
}

void arreterChaine() {
  if (g_etapeChaine) minuteur().arreter(g_etapeChaine);
  g_etapeChaine = 0;
  g_apresChaine = nullptr;
  direStatut();
}

// The saved situations changed (or the window opens on another quote).
void situationsEnregistreesChangees() {
  arreterChaine();
  g_chaine.reset();
  g_anterieur.reset();
}

void etapeChaine() {
  g_etapeChaine = 0;
  if (!ouvert() || !g_chaine) return;
  if (!g_chaine->avancer(kSaisiesParEtape)) {
    g_etapeChaine = minuteur().demarrer(0, etapeChaine);
    return;
  }
  std::function<void()> suite = std::move(g_apresChaine);
  g_apresChaine = nullptr;
  if (suite) suite();
}

// The saved situations walked anew in steps (a first step now), then
// `suite` in the task of the last step.
void parcourirPuis(std::function<void()> suite) {
  situationsEnregistreesChangees();
  g_chaine = ChaineSituations::aParcourir(etat());
  g_apresChaine = std::move(suite);
  etapeChaine();
}

// What the window shows, computed when it is drawn and again after each
// entry: the situation on screen, the rows of its table, and where each
// line's row and each lot's subtotal lie among them. The table's rows are
// drawn near the view only.
std::optional<SituationCalculee> g_calcul;
std::vector<situations::RangSituation> g_rangs;
std::unordered_map<std::string, std::size_t> g_rangDeLigne;
std::vector<std::size_t> g_sousTotalDeLot;
dom::LignesVisibles g_lignes;
// Rows drawn with the window: its first screen (the rest of the margin
// around the view follows in tasks of their own).
constexpr std::size_t kRangsPremierDessin = dom::LignesVisibles::PREMIER_DESSIN;

void calculer() {
  g_calcul = calculerSituation(etat(), paysActif(), g_courante, anterieur());
  g_rangs = situations::rangsSituation(etat(), *g_calcul);
  g_rangDeLigne.clear();
  g_sousTotalDeLot.assign(g_calcul->parLot.size(), 0);
  for (std::size_t i = 0; i < g_rangs.size(); ++i) {
    const situations::RangSituation& r = g_rangs[i];
    if (r.genre == situations::RangSituation::Genre::Ligne) {
      g_rangDeLigne[champTexte((*g_calcul->parLot[r.lot].lignes[r.ligne].ligne)["id"])] = i;
    } else if (r.genre == situations::RangSituation::Genre::SousTotal) {
      g_sousTotalDeLot[r.lot] = i;
    }
  }
}

void oublierCalcul() {
  g_lignes.arreter();
  g_calcul.reset();
  g_rangs.clear();
  g_rangDeLigne.clear();
  g_sousTotalDeLot.clear();
}

std::string rangsVenus(std::size_t debut, std::size_t fin) {
  if (!g_calcul) return std::string();
  return situations::rangsSituationHTML(etat(), *g_calcul, g_rangs, debut, fin);
}

void redessiner() {
  if (!ouvert()) {
    oublierCalcul();
    d::html(kHote, "");
    return;
  }
  // The table keeps its scrolling position across redraws.
  val wrap = d::el("sitTableWrap");
  const double haut = d::absent(wrap) ? 0 : wrap["scrollTop"].as<double>();
  g_lignes.arreter();
  calculer();
  d::html(kHote, situations::situationsHTML(etat(), paysActif(), g_courante, *g_calcul, g_rangs, kRangsPremierDessin));
  direStatut();
  wrap = d::el("sitTableWrap");
  if (d::absent(wrap)) return;
  g_lignes.suivre(wrap, d::premier(wrap, "tbody"), g_rangs.size(), std::min(g_rangs.size(), kRangsPremierDessin),
                  &rangsVenus);
  if (haut > 0) {
    wrap.set("scrollTop", haut);
    g_lignes.actualiser();
  }
}

// The cells of a drawn row rewritten from new markup of that row, but for
// the cell of the entry field (only its marks of a refused entry follow)
// and the cell of the buttons (an entry never changes them): the field
// keeps its focus and what is being typed, a click begun on a button ends
// on it.
void reecrireCellules(const val& rang, const std::string& markup) {
  if (d::absent(rang)) return;
  val modele = d::document().call<val>("createElement", std::string("template"));
  d::html(modele, markup);
  val neuf = modele["content"]["firstElementChild"];
  if (d::absent(neuf)) return;
  const unsigned n = rang["cells"]["length"].as<unsigned>();
  if (neuf["cells"]["length"].as<unsigned>() != n) return;
  std::vector<val> anciennes, nouvelles;
  for (unsigned i = 0; i < n; ++i) {
    anciennes.push_back(rang["cells"][i]);
    nouvelles.push_back(neuf["cells"][i]);
  }
  for (unsigned i = 0; i < n; ++i) {
    val champ = d::premier(anciennes[i], "input");
    if (!d::absent(champ)) {
      val modeleChamp = d::premier(nouvelles[i], "input");
      if (d::absent(modeleChamp)) continue;
      for (const char* nom : {"class", "title"}) {
        if (d::aAttribut(modeleChamp, nom)) d::attribut(champ, nom, d::attribut(modeleChamp, nom));
        else d::retirerAttribut(champ, nom);
      }
      continue;
    }
    if (!d::absent(d::premier(anciennes[i], "button"))) continue;
    anciennes[i].call<void>("replaceWith", nouvelles[i]);
  }
}

// After an entry of one line: the situation computed again, that line's
// row, its lot's subtotal, the VAT note and the totals rewritten in place;
// nothing else of the window is drawn again.
void majSaisie(const std::string& ligneId) {
  if (!g_calcul || !g_lignes.suit()) {
    redessinerApresEvenement();
    return;
  }
  g_calcul = calculerSituation(etat(), paysActif(), g_courante, anterieur());
  const auto it = g_rangDeLigne.find(ligneId);
  if (it != g_rangDeLigne.end()) {
    const std::size_t i = it->second;
    reecrireCellules(g_lignes.rangee(i), rangsVenus(i, i + 1));
    const std::size_t st = g_sousTotalDeLot[g_rangs[i].lot];
    reecrireCellules(g_lignes.rangee(st), rangsVenus(st, st + 1));
  }
  val tva = d::el("sitInfoTva");
  if (!d::absent(tva)) tva.set("outerHTML", situations::infoTvaSituationHTML(etat(), paysActif(), *g_calcul));
  val totaux = d::el("sitTotaux");
  if (!d::absent(totaux)) totaux.set("outerHTML", situations::totauxSituationHTML(*g_calcul, g_courante));
}

// A button of the window being pressed right now.
bool boutonPresse() {
  val hote = d::el(kHote);
  if (d::absent(hote)) return false;
  return !d::absent(hote.call<val>("querySelector", std::string(":active")));
}

// Lines whose entry changed, rewritten in place once the event is over.
std::vector<std::string> g_saisiesPrevues;
bool g_majPrevue = false;

void redessinDiffere(double ms);
void apresDelai() {
  if (boutonPresse()) {
    redessinDiffere(kAttenteClicMs);
    return;
  }
  const bool complet = g_redessinPrevu;
  g_redessinPrevu = false;
  g_majPrevue = false;
  std::vector<std::string> lignes;
  lignes.swap(g_saisiesPrevues);
  if (complet) {
    redessiner();
    return;
  }
  for (const std::string& id : lignes) majSaisie(id);
}
void redessinDiffere(double ms) { minuteur().demarrer(ms, apresDelai); }

void redessinerEnsuite() {
  if (g_redessinPrevu) return;
  g_redessinPrevu = true;
  redessinDiffere(0);
}

// A field's change is committed at once; its redraw runs after the event
// that caused it (and after a click that took the focus away from it: the
// window, centred, may change height and move the button under the
// pointer).
void redessinerApresEvenement() {
  if (g_redessinPrevu) return;
  g_redessinPrevu = true;
  if (!g_majPrevue) redessinDiffere(0);
}
void majApresEvenement(const std::string& ligneId) {
  g_saisiesPrevues.push_back(ligneId);
  if (g_redessinPrevu || g_majPrevue) return;
  g_majPrevue = true;
  redessinDiffere(0);
}

const json::Value* situationEnregistreeDId(const std::string& id) {
  for (const json::Value& s : etat().situations.items()) {
    if (s.isObject() && champTexte(s["id"]) == id) return &s;
  }
  return nullptr;
}

void imprimer() {
  if (!g_imprimer) return;
  const json::Value sit = g_courante;
  g_imprimer([sit] { return renderSituationImprimable(sit); },
             situations::titreImpressionSituation(sit, etat().devisNumero), "situations");
}

bool clic(const val& cible) {
  if (ui::clicFermeture(cible, "sit")) {
    fermerSituations();
    return true;
  }
  val onglet = d::plusProche(cible, "[data-sit-onglet]");
  if (!d::absent(onglet)) {
    if (const json::Value* s = situationEnregistreeDId(d::attribut(onglet, "data-sit-onglet"))) {
      g_courante = normaliserSituation(*s);
      situationChangee();
    }
    redessiner();
    return true;
  }
  val mode = d::plusProche(cible, "[data-sit-mode]");
  if (!d::absent(mode)) {
    situations::basculerModeLigne(etat(), g_courante, d::attribut(mode, "data-sit-mode"), &anterieur());
    redessiner();
    return true;
  }
  val base = d::plusProche(cible, "[data-sit-base]");
  if (!d::absent(base)) {
    situations::basculerBaseLigne(etat(), g_courante, d::attribut(base, "data-sit-base"), &anterieur());
    redessiner();
    return true;
  }
  val bouton = d::plusProche(cible, "button[id]");
  if (d::absent(bouton)) return false;
  const std::string id = d::attribut(bouton, "id");
  if (id == "sitNouvelle") {
    g_courante = creerBrouillonSituation(etat(), chaine());
    situationChangee();
    redessiner();
  } else if (id == "sitEnregistrer") {
    if (auto statut = situations::enregistrerSituation(etat(), g_courante, d::dialoguesPage())) {
      parcourirPuis(redessinerEnsuite);
      g_statutApresDessin = *statut;
    }
  } else if (id == "sitSupprimer") {
    if (situations::supprimerSituation(etat(), g_courante, d::dialoguesPage())) {
      parcourirPuis(redessinerEnsuite);
      g_statutApresDessin = situations::kSituationSupprimee;
    }
  } else if (id == "sitImprimer") {
    imprimer();
  } else if (id == "sitWord") {
    exporterSituationWord(g_courante);
  } else {
    return false;
  }
  return true;
}

bool changement(const val& cible) {
  const std::string id = d::attribut(cible, "id");
  if (id == "sitDate") {
    g_courante.set("date", d::valeur(cible));
    return true;
  }
  if (id == "sitRg") {
    g_courante.set("rgPct", d::valeur(cible));
    redessinerApresEvenement();
    return true;
  }
  if (id == "sitRgBase") {
    setSaveMsg(situations::definirRgBase(etat(), d::valeur(cible)));
    redessinerApresEvenement();
    return true;
  }
  if (id == "sitSolde") {
    const bool coche = cible["checked"].as<bool>();
    if (situations::cocherSolde(etat(), g_courante, coche, d::dialoguesPage())) {
      redessiner();
    } else {
      val(cible).set("checked", false);
    }
    return true;
  }
  if (d::aAttribut(cible, "data-sit-val")) {
    const std::string ligneId = d::attribut(cible, "data-sit-val");
    situations::definirValeur(g_courante, ligneId, d::valeur(cible));
    majApresEvenement(ligneId);
    return true;
  }
  return false;
}

}  // namespace

void definirImpression(ImprimerDocument imprimer, std::function<void()> activerMesure) {
  g_imprimer = std::move(imprimer);
  g_activerMesure = std::move(activerMesure);
}

void ouvrirSituations() {
  if (!ui::devisPretAEtreRemis(situations::kActionSituation)) return;
  if (auto question = situations::questionStatut(etat())) {
    if (!d::confirmer(*question)) return;
  }
  etat().fenetres.situationsOuvert = true;
  g_courante = json::Value::object();
  // The window shows the draft that follows the last saved situation: the
  // saved ones walked in steps, the draft made in the last, the window
  // drawn in a task of its own.
  parcourirPuis([] {
    g_courante = creerBrouillonSituation(etat(), chaine());
    redessinerEnsuite();
  });
}

void fermerSituations() {
  etat().fenetres.situationsOuvert = false;
  g_courante = json::Value::object();
  situationsEnregistreesChangees();
  oublierCalcul();
  d::html(kHote, "");
}

bool evenementSituations(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible)) return false;
  // A quote loaded or started since: the window is closed.
  if (!ouvert()) {
    oublierCalcul();
    d::html(kHote, "");
    return false;
  }
  if (type == "click") return clic(cible);
  if (type == "change") return changement(cible);
  return false;
}

bool renderSituationImprimable(const json::Value& situation) {
  if (g_activerMesure) g_activerMesure();
  const auto cfg = cfgSituationImprimable(etat(), paysActif(), piedSocieteTexte(), situation);
  if (!cfg) {
    d::alerte(kSituationVide);
    return false;
  }
  d::html("printView", paginerTableauImprimable(*cfg).html);
  return true;
}

void exporterSituationWord(const json::Value& situation) {
  try {
    const std::vector<std::uint8_t> octets = construireDocxSituation(situation);
    const std::string nom =
        situations::nomFichierSituation(situation, ui::marqueEntreprise(), etat().devisNumero, "docx");
    enregistrerFichierSortie(nom, octets, std::string(MIME_DOCX), "Document Word");
  } catch (const std::exception& e) {
    val::global("console").call<void>("error", std::string("Export Word situation :"), std::string(e.what()));
    d::alerte(std::string("L'export Word a échoué : ") + e.what());
  }
}

}  // namespace qv
