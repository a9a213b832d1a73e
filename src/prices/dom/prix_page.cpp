/*
 * Drives four price windows: the line breakdown window, the price picker, the price-base manager
 * and the catalogue manager. Each window's open state lives in etat().fenetres. Draw functions
 * rebuild HTML inside a fixed host element. The evenement* handlers take a DOM event type and the
 * event, change the state, redraw, and return true when the event was theirs. wireSousDetailTable
 * serves both the line window and the catalogue editor; each passes an accessor for the breakdown
 * it edits and a change callback. Long lists are drawn lazily through LignesVisibles, and the
 * base's search index is filled in chunks by zero-delay timer tasks. Chosen files come back
 * through prixBaseFichierLu and prixModeleFichierLu.
 */
#include "prices/dom/prix_page.h"

#include <emscripten/bind.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "model/bidi.h"
#include "model/etat.h"
#include "model/liens.h"
#include "model/nombres.h"
#include "prices/crochets_prix.h"
#include "prices/defauts.h"
#include "prices/fenetre_sous_detail.h"
#include "prices/fichiers_prix.h"
#include "prices/gestion_base.h"
#include "prices/gestion_catalogue.h"
#include "prices/magasin.h"
#include "prices/selecteur_prix.h"
#include "prices/tableau_sous_detail.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/lignes_visibles_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"
#include "ui/reglages.h"

namespace qv {

using emscripten::val;
using json::Value;
namespace d = qv::dom;

namespace {

constexpr const char* HOTE_LIGNE = "modalContainer";
constexpr const char* HOTE_SELECTEUR = "prixPickerContainer";
constexpr const char* HOTE_BASE = "basePrixManagerContainer";
constexpr const char* HOTE_CATALOGUE = "catalogManagerContainer";

// A position written by the builders into data-* attributes.
std::optional<std::size_t> position(const std::string& t) {
  // At most nine digits are accepted, so the value stays below 10^9 and cannot overflow. "12"
  // gives 12, while "", "-1" or "1e3" give nullopt.
  if (t.empty() || t.size() > 9) return std::nullopt;
  std::size_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

val plusProche(const val& cible, const char* selecteur) { return d::plusProche(cible, selecteur); }

// The field keeps the focus with the caret at the end after a redraw.
void focusFin(const std::string& id) {
  val e = d::el(id);
  if (!d::existe(e)) return;
  e.call<void>("focus");
  // Putting both caret ends at the text length leaves an empty selection after the last character.
  const int n = e["value"]["length"].as<int>();
  d::restaurerCaret(e, n, n);
}

void ajusterHauteur(const val& zone) {
  // The height is reset to auto first so that scrollHeight measures the content, not the old
  // height. The field can then shrink as well as grow; the extra 2 px is added on top.
  d::style(zone, "height", "auto");
  d::style(zone, "height", std::to_string(zone["scrollHeight"].as<int>() + 2) + "px");
}

void ajusterHauteurs(const val& racine) {
  d::pourChaque(racine, "textarea[data-sd=\"comp\"], #cmTitre", [](val z) { ajusterHauteur(z); });
}

// Opens an outside page without access to the page (http/https only).
void ouvrirPageExterne(const std::string& adresse) {
  // safeHttpUrl yields an empty string for any address it rejects, and then nothing is opened.
  const std::string sur = safeHttpUrl(adresse);
  if (sur.empty()) return;
  try {
    d::fenetre().call<val>("open", sur, std::string("_blank"), std::string("noopener,noreferrer"));
  } catch (...) {
  }
}

// The files' glue (glue-prix.js): a chooser of .json files whose text comes
// back to the named function of the module.
void choisirFichier(const char* rappel) {
  val glue = val::global("QUILVOR_PRIX_GLUE");
  if (d::absent(glue)) return;
  // If the glue is absent, nothing happens. The size limit is passed along, but the callbacks
  // check the reported size against the same limit themselves.
  glue.call<void>("choisirFichier", std::string(rappel), static_cast<double>(TAILLE_MAX_FICHIER_PRIX));
}

// ---- Line window state --------------------------------------------------------------

Value* ligneOuverte() {
  // sousDetailOpenFor holds secId and lineId. Any non-object means no line window is open.
  // findLine gives null when the line no longer exists.
  const Value& o = etat().fenetres.sousDetailOpenFor;
  if (!o.isObject()) return nullptr;
  return findLine(etat(), champTexte(o["secId"]), champTexte(o["lineId"]));
}

Value* sousDetailOuvert() {
  Value* l = ligneOuverte();
  if (!l) return nullptr;
  // Only an object-valued sousDetail counts as a breakdown.
  Value* sd = l->find("sousDetail");
  return sd && sd->isObject() ? sd : nullptr;
}

// ---- Picker state -------------------------------------------------------------------------

AccesSousDetail g_sdSelecteur;
// The picker's accessor and completion live from its opening to its closing. fermerSelecteurPrix
// clears both.
std::function<void()> g_completionSelecteur;

void renderSelecteur() {
  const Value& o = etat().fenetres.basePrixOpen;
  if (!o.isObject()) return;
  // The picker is drawn only while basePrixOpen is an object. Its cat chooses the list, and the
  // stored search filters it.
  d::html(HOTE_SELECTEUR, selecteurPrixHTML(etat().basePrix, champTexte(o["cat"]), etat().fenetres.basePrixSearch));
}

// ---- Catalogue state --------------------------------------------------------------------

void statut(const std::string& m) { setSaveMsg(m); }

}  // namespace

// ---- Breakdown table ---------------------------------------------------------------------

PrixSousDetail refreshSousDetailTotals(const val& conteneur, const Value& sd) {
  // Only the text of the eight total cells, found by data-sdt inside the container, is replaced,
  // so an input being typed into keeps its focus. Missing cells are skipped.
  const TotauxTableau t = totauxTableau(sd);
  const std::pair<const char*, const std::string*> cellules[] = {
      {"fournBrut", &t.fournBrut}, {"matBrut", &t.matBrut}, {"moBrut", &t.moBrut},   {"fournNet", &t.fournNet},
      {"matNet", &t.matNet},       {"moNet", &t.moNet},     {"general", &t.general}, {"prix", &t.prix},
  };
  for (const auto& [cle, texte] : cellules) {
    val c = d::premier(conteneur, std::string("[data-sdt=\"") + cle + "\"]");
    if (d::existe(c)) d::texte(c, *texte);
  }
  return computeSousDetail(sd);
}

bool wireSousDetailTable(const std::string& type, const val& cible, const val& conteneur, const AccesSousDetail& acces,
                         const std::function<void(bool)>& changement) {
  // Events outside the container return false so the caller can try its other handlers.
  if (!d::contient(conteneur, cible)) return false;
  if (type == "input") {
    const std::string role = d::attribut(cible, "data-sd");
    if (role != "comp" && role != "param") return false;
    Value* sd = acces();
    // The event belongs to the table even when there is no breakdown to edit, so it is still
    // consumed.
    if (!sd) return true;
    const std::string champ = d::attribut(cible, "data-champ");
    const std::string texte = d::valeur(cible);
    if (role == "param") {
      saisirParametre(*sd, champ, texte);
    } else {
      const std::string cat = d::attribut(cible, "data-cat"), id = d::attribut(cible, "data-id");
      // When saisirComposant reports false, the row, the totals and the change callback are all
      // left alone.
      if (!saisirComposant(*sd, cat, id, champ, texte)) return true;
      if (champ == "designation") ajusterHauteur(cible);
      if (champ == "quantite" || champ == "pu") {
        // The row's P.Total cell of that component (identifiers are compared,
        // never put into a selector).
        const std::string total = totalComposantTexte(*trouverComposant(*sd, cat, id));
        d::pourChaque(plusProche(cible, "tr"), "[data-ptotal]", [&](val pt) {
          if (d::attribut(pt, "data-ptotal") == id) d::texte(pt, total);
        });
      }
    }
    // Typing updates the totals in place and reports changement(false), a non-structural change.
    // Callers redraw only on true, so the field keeps its focus.
    refreshSousDetailTotals(conteneur, *sd);
    changement(false);
    return true;
  }
  if (type != "click") return false;
  val bouton = plusProche(cible, "button[data-sd]");
  if (d::absent(bouton) || !d::contient(conteneur, bouton)) return false;
  const std::string role = d::attribut(bouton, "data-sd");
  const std::string cat = d::attribut(bouton, "data-cat"), id = d::attribut(bouton, "data-id");
  // Deleting a component changes the table's rows, so it reports a structural change. It does so
  // only if supprimerComposant succeeded.
  if (role == "del") {
    Value* sd = acces();
    if (sd && supprimerComposant(*sd, cat, id)) changement(true);
    return true;
  }
  if (role == "pick") {
    // The picker runs the completion later, after this call has returned, so changement is
    // captured by copy.
    ouvrirSelecteurPrix(cat, id, acces, [changement] { changement(true); });
    return true;
  }
  return false;
}

// ---- Line breakdown window ----------------------------------------------------------------

void renderModal() {
  // A line deleted while its window was open closes the window instead of drawing it.
  Value* ligne = ligneOuverte();
  if (!ligne) {
    closeModal();
    return;
  }
  // The displayed number is looked up by line id. It is empty when the line has no number.
  const auto numeros = numerosLignesDevis(etat());
  auto n = numeros.find(champTexte((*ligne)["id"]));
  d::html(HOTE_LIGNE, fenetreSousDetailHTML(etat(), *ligne, n == numeros.end() ? std::string() : n->second));
  ajusterHauteurs(d::el(HOTE_LIGNE));
}

void openSousDetail() {
  Value* ligne = ligneOuverte();
  // An open-for entry that names no existing line is cleared, and nothing is drawn.
  if (!ligne) {
    etat().fenetres.sousDetailOpenFor = Value();
    return;
  }
  // The line receives its breakdown at once, and keeps it.
  sousDetailDeLigne(*ligne);
  renderModal();
}

void closeModal() {
  // The quote is redrawn only when a window was really open. Calling this with none open just
  // empties the host.
  const bool ouverte = !etat().fenetres.sousDetailOpenFor.isNull();
  etat().fenetres.sousDetailOpenFor = Value();
  d::html(HOTE_LIGNE, "");
  // A line that received a breakdown now shows its price read-only.
  if (ouverte) redessinerDevis();
}

bool evenementSousDetail(const std::string& type, const val& ev) {
  val cible = ev["target"];
  val hote = d::el(HOTE_LIGNE);
  if (d::absent(cible) || etat().fenetres.sousDetailOpenFor.isNull()) return false;
  Dialogues& dlg = d::dialoguesPage();
  // The line window edits the open line's breakdown through sousDetailOuvert. It redraws the whole
  // window only on structural changes.
  if (wireSousDetailTable(type, cible, d::el("sdTableZone"), sousDetailOuvert, [hote](bool structurel) {
        if (structurel) renderModal();
      })) {
    return true;
  }
  if (type != "click") return false;
  // Either the shared close click for the "sd" window or the #sdFermer button closes it.
  if (ui::clicFermeture(cible, "sd") || !d::absent(plusProche(cible, "#sdFermer"))) {
    closeModal();
    return true;
  }
  // The line is looked up again because it may have vanished. In that case the click just closes
  // the window.
  Value* ligne = ligneOuverte();
  if (!ligne) {
    closeModal();
    return true;
  }
  val ajout = plusProche(cible, "[data-sd-add]");
  if (!d::absent(ajout)) {
    // sousDetailDeLigne gives the line's breakdown, creating it when needed. The data-sd-add value
    // names the category of the new component.
    ajouterComposant(sousDetailDeLigne(*ligne), d::attribut(ajout, "data-sd-add"));
    renderModal();
    return true;
  }
  if (!d::absent(plusProche(cible, "#sdCharger"))) {
    // The window is redrawn only when chargerModeleDansLigne reports that a model was loaded.
    if (chargerModeleDansLigne(etat(), *ligne, d::valeur("sdModele"), dlg)) renderModal();
    return true;
  }
  if (!d::absent(plusProche(cible, "#sdAppliquer"))) {
    appliquerSousDetail(*ligne);
    closeModal();
    return true;
  }
  if (!d::absent(plusProche(cible, "#sdDetacher"))) {
    if (detacherSousDetail(*ligne, dlg)) closeModal();
    return true;
  }
  if (!d::absent(plusProche(cible, "#sdEnregistrerCatalogue"))) {
    // A copy of the breakdown is handed to the catalogue, leaving the line's own breakdown
    // unchanged.
    const Value sd = sousDetailDeLigne(*ligne);
    auto titre = enregistrerSousDetailDansCatalogue(etat(), reglages(), sd, champTexte((*ligne)["designation"]),
                                                    champTexte((*ligne)["unite"]), "", dlg);
    // An empty result means nothing was saved, so there is no status and no redraw.
    if (titre) {
      statut("Article « " + texteIsoleSiBesoin(*titre) + " » ajouté au catalogue");
      renderModal();
    }
    return true;
  }
  return false;
}

// ---- Price picker --------------------------------------------------------------------------

void ouvrirSelecteurPrix(const std::string& cat, const std::string& compId, AccesSousDetail sd,
                         std::function<void()> completion) {
  // The picker remembers which category and component it fills. The search starts empty on each
  // opening.
  Value o = Value::object();
  o.set("cat", cat);
  o.set("compId", compId);
  etat().fenetres.basePrixOpen = std::move(o);
  etat().fenetres.basePrixSearch.clear();
  g_sdSelecteur = std::move(sd);
  g_completionSelecteur = std::move(completion);
  renderSelecteur();
  focusFin("ppSearch");
}

void fermerSelecteurPrix() {
  etat().fenetres.basePrixOpen = Value();
  g_sdSelecteur = nullptr;
  g_completionSelecteur = nullptr;
  d::html(HOTE_SELECTEUR, "");
}

bool evenementSelecteurPrix(const std::string& type, const val& ev) {
  val cible = ev["target"];
  // A copy is kept because fermerSelecteurPrix resets basePrixOpen while cat and compId are still
  // being read.
  const Value o = etat().fenetres.basePrixOpen;
  if (d::absent(cible) || !o.isObject()) return false;
  if (type == "input" && d::attribut(cible, "id") == "ppSearch") {
    etat().fenetres.basePrixSearch = d::valeur(cible);
    renderSelecteur();
    focusFin("ppSearch");
    return true;
  }
  if (type != "click") return false;
  if (ui::clicFermeture(cible, "pp")) {
    fermerSelecteurPrix();
    return true;
  }
  // The 🔗 link only opens the product page (new window, no opener).
  if (!d::absent(plusProche(cible, "[data-pp-lien]"))) return false;
  val ligne = plusProche(cible, "[data-pp]");
  if (d::absent(ligne)) return false;
  // data-pp is an index into the category's list. A bad or out-of-range index consumes the click
  // but picks nothing and leaves the picker open.
  const auto i = position(d::attribut(ligne, "data-pp"));
  const std::string cat = champTexte(o["cat"]);
  const Value& liste = etat().basePrix[listeBasePourCategorie(cat)];
  if (!i || *i >= liste.size()) return true;
  const Value reference = liste[*i];
  // The accessor and completion are read before fermerSelecteurPrix clears them. The completion
  // runs after closing, so a redraw it triggers, such as renderModal from the line window, already
  // sees the picker closed.
  Value* sd = g_sdSelecteur ? g_sdSelecteur() : nullptr;
  auto completion = g_completionSelecteur;
  if (sd) prendrePrix(*sd, cat, champTexte(o["compId"]), reference);
  fermerSelecteurPrix();
  if (completion) completion();
  return true;
}

// ---- Price-base manager ------------------------------------------------------------------

namespace {

// The listed references (the first MAX_LIGNES_BASE of them shown), drawn
// near the table's view only.
std::vector<std::size_t> g_trouvesBase;
dom::LignesVisibles g_lignesBase;
// The search for which g_trouvesBase was listed (the tab's list unchanged
// since), or nullopt.
std::optional<std::string> g_rechercheBase;
// The active tab's searched texts, indexed a piece a task after each full
// drawing, so that the first letter typed does not read the whole tab.
IndexBase g_indexBase;
// 0 means no indexing task is pending.
long g_attenteIndexBase = 0;
// Upper bound of references indexed by one timer task.
constexpr std::size_t REFERENCES_INDEXEES_PAR_TACHE = 1000;

void arreterIndexBase() {
  if (g_attenteIndexBase) minuteur().arreter(g_attenteIndexBase);
  g_attenteIndexBase = 0;
}

// Each zero-delay task indexes one chunk. It schedules the next one only while the manager is open
// and completer has not returned true.
void suivreIndexBase() {
  arreterIndexBase();
  g_attenteIndexBase = minuteur().demarrer(0, [] {
    // The id is cleared first because the task has already fired, so a later arreterIndexBase will
    // not stop a used id.
    g_attenteIndexBase = 0;
    if (etat().fenetres.basePrixManagerOpen && !g_indexBase.completer(etat(), REFERENCES_INDEXEES_PAR_TACHE))
      suivreIndexBase();
  });
}

std::string lignesBaseVenues(std::size_t debut, std::size_t fin) {
  return lignesBaseHTML(etat(), g_trouvesBase, debut, fin);
}

// The listed rows followed by the table's view (its body just drawn).
void suivreLignesBase() {
  val boite = d::premier(d::el("gbOverlay"), ".gb-liste");
  // At most MAX_LIGNES_BASE found references are shown. The first PREMIER_DESSIN rows are already
  // in the HTML, and LignesVisibles fetches the rest through lignesBaseVenues as they near the
  // view.
  const std::size_t n = std::min(g_trouvesBase.size(), MAX_LIGNES_BASE);
  if (d::absent(boite) || n == 0) return;
  g_lignesBase.suivre(boite, d::premier(boite, "tbody"), n, std::min(n, dom::LignesVisibles::PREMIER_DESSIN),
                      &lignesBaseVenues);
}

// The whole window; the index starts over (the list may have changed in
// any way since). `garderDefilement`: the table keeps its scrolling (a
// change of the base, not another tab).
void dessinerBase(bool garderDefilement = false) {
  val liste = d::premier(d::el("gbOverlay"), ".gb-liste");
  // The scroll offset is read before the HTML is replaced, because the new list starts at the top.
  const double haut = garderDefilement && !d::absent(liste) ? liste["scrollTop"].as<double>() : 0;
  g_lignesBase.arreter();
  g_trouvesBase = referencesListees(etat());
  g_rechercheBase = etat().fenetres.basePrixManagerSearch;
  d::html(HOTE_BASE, gestionBaseHTML(etat(), g_trouvesBase, dom::LignesVisibles::PREMIER_DESSIN));
  suivreLignesBase();
  liste = d::premier(d::el("gbOverlay"), ".gb-liste");
  // The offset is restored after the rows are followed. actualiser then draws the rows that the
  // restored position brings into view.
  if (haut > 0 && !d::absent(liste)) {
    liste.set("scrollTop", haut);
    g_lignesBase.actualiser();
  }
  // The index is emptied for the current tab and refilled from the start.
  g_indexBase.vider(etat().fenetres.basePrixManagerOnglet);
  suivreIndexBase();
}

// A search changes the table's body and the footer only: the field keeps
// its focus and caret. A row typed in is written after the frame.
void dessinerRechercheBase() {
  val overlay = d::el("gbOverlay");
  if (d::absent(overlay)) return;
  g_lignesBase.arreter();
  // When the previous search is known, its results and text go to referencesListees with the
  // index. Without it, the listing starts with no earlier results.
  g_trouvesBase = g_rechercheBase ? referencesListees(etat(), g_indexBase, &g_trouvesBase, *g_rechercheBase)
                                  : referencesListees(etat(), g_indexBase, nullptr, "");
  // Records the search these results belong to, for the next keystroke.
  g_rechercheBase = etat().fenetres.basePrixManagerSearch;
  val liste = d::premier(overlay, ".gb-liste");
  // The result set changed, so the table scrolls back to the top.
  if (!d::absent(liste)) liste.set("scrollTop", 0);
  d::html(d::premier(overlay, "tbody"), corpsBaseHTML(etat(), g_trouvesBase, dom::LignesVisibles::PREMIER_DESSIN));
  d::texte(d::premier(overlay, ".fen-pied"), piedBase(g_trouvesBase.size()));
  suivreLignesBase();
  enregistrerBasePrixBientot();
}

// After a change of the base: the window drawn again where it was, the
// base written once the screen shows it.
void baseModifiee() {
  // The base is marked modified before the redraw. The redraw keeps the scroll position, and the
  // write is scheduled last.
  marquerBasePrixModifiee();
  dessinerBase(true);
  enregistrerBasePrixBientot();
}

}  // namespace

void renderBasePrixManager() {
  dessinerBase();
  enregistrerBasePrixBientot();
}

// Every opening starts with an empty search.
void ouvrirBasePrix() {
  etat().fenetres.basePrixManagerOpen = true;
  etat().fenetres.basePrixManagerSearch.clear();
  renderBasePrixManager();
}

void fermerBasePrix() {
  // Closing stops the lazy drawing and indexing and drops the lists and the index. It still
  // schedules a write, so cell edits, which only mark the base, are saved.
  g_lignesBase.arreter();
  arreterIndexBase();
  g_indexBase.vider("");
  g_trouvesBase.clear();
  g_rechercheBase.reset();
  etat().fenetres.basePrixManagerOpen = false;
  d::html(HOTE_BASE, "");
  enregistrerBasePrixBientot();
}

namespace {

// A file that arrives after the manager has closed is ignored. The size is checked before anything
// else, so a too-large file is rejected whether or not it was read.
void baseFichierLu(const std::string& nom, const std::string& texte, bool lu, double taille) {
  if (!etat().fenetres.basePrixManagerOpen) return;
  LectureBase r = taille > static_cast<double>(TAILLE_MAX_FICHIER_PRIX)
                      ? LectureBase{std::nullopt, std::string(MSG_BASE_ILLISIBLE) + "\n\n" + std::string(MSG_FICHIER_TROP_GROS)}
                      : (lu ? lireFichierBase(texte) : LectureBase{std::nullopt, std::string(MSG_BASE_ILLISIBLE)});
  if (!r.base) {
    d::alerte(r.message);
    return;
  }
  // A good file replaces the whole base, then the window is redrawn in place.
  etat().basePrix = std::move(*r.base);
  baseModifiee();
  statut("Base de prix chargée");
}

}  // namespace

bool evenementBasePrix(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible) || !etat().fenetres.basePrixManagerOpen) return false;
  State& s = etat();
  Dialogues& dlg = d::dialoguesPage();
  // ongletBase normalises the stored tab name used by every reference edit below.
  const std::string onglet(ongletBase(s.fenetres.basePrixManagerOnglet));
  const std::string id = d::attribut(cible, "id");
  if (type == "input") {
    if (id == "gbSearch") {
      s.fenetres.basePrixManagerSearch = d::valeur(cible);
      dessinerRechercheBase();
      return true;
    }
    // A cell input carries the reference's index in data-i and its field in data-gb.
    const auto i = position(d::attribut(cible, "data-i"));
    if (i && d::aAttribut(cible, "data-gb")) {
      if (saisirReference(s.basePrix, onglet, *i, d::attribut(cible, "data-gb"), d::valeur(cible))) {
        // Typing does not write: the next search, drawing or closing does.
        marquerBasePrixModifiee();
        // Only this reference's index entry is refreshed. The reset that follows makes the next
        // search list from scratch rather than from the old results.
        g_indexBase.modifier(s, *i);
        g_rechercheBase.reset();  // the typed text may match another search
      }
      return true;
    }
    return false;
  }
  if (type != "click") return false;
  if (ui::clicFermeture(cible, "gb")) {
    fermerBasePrix();
    return true;
  }
  val tab = plusProche(cible, "[data-gb-onglet]");
  if (!d::absent(tab)) {
    // Changing tabs normalises the name, clears the search and redraws fully, so scrolling resets
    // and indexing restarts.
    s.fenetres.basePrixManagerOnglet = std::string(ongletBase(d::attribut(tab, "data-gb-onglet")));
    s.fenetres.basePrixManagerSearch.clear();
    renderBasePrixManager();
    return true;
  }
  val bouton = plusProche(cible, "button");
  if (d::absent(bouton)) return false;
  const std::string bid = d::attribut(bouton, "id");
  const std::string action = d::attribut(bouton, "data-gb");
  const auto i = position(d::attribut(bouton, "data-i"));
  if (action == "lien" && i) {
    // A link that was not kept is still a change (the old one is gone).
    const IssueLien issue = modifierLienReference(s.basePrix, onglet, *i, dlg);
    // Modifie redraws the window. NonRetenu only marks the base modified, because the old link is
    // gone.
    if (issue == IssueLien::Modifie) baseModifiee();
    else if (issue == IssueLien::NonRetenu) marquerBasePrixModifiee();
  } else if (action == "suppr" && i) {
    if (supprimerReference(s.basePrix, onglet, *i, dlg)) baseModifiee();
  } else if (bid == "gbNouvelle") {
    if (nouvelleReference(s.basePrix, onglet, dlg)) baseModifiee();
  } else if (bid == "gbReinit") {
    // Resetting uses a fresh default base. Any other outcome changes nothing.
    if (reinitialiserBase(s, DEFAULT_BASE_PRIX(), dlg)) baseModifiee();
  } else if (bid == "gbExporter") {
    // Only an export that returns a file is downloaded, together with its status text.
    if (auto f = exporterBase(s, dlg)) {
      downloadBlob(f->nom, f->texte, "application/json",
                   "Base de prix « " + texteIsoleSiBesoin(f->libelle) + " » enregistrée sur votre ordinateur");
    }
  } else if (bid == "gbImporter") {
    // The chosen file's text arrives in baseFichierLu through the bound prixBaseFichierLu.
    choisirFichier("prixBaseFichierLu");
  } else if (bid == "gbReviser") {
    // The revision gets a way to open outside pages and today's date. A returned message means the
    // base changed.
    if (auto msg = revisionPrix(s, dlg, ouvrirPageExterne, aujourdhuiIso())) {
      baseModifiee();
      statut(*msg);
    }
  } else {
    // Buttons not listed here stay unhandled.
    return false;
  }
  return true;
}

// ---- Catalogue manager --------------------------------------------------------------------

void updateCatalogBadge() { d::texte("catalogNameBadge", texteBadgeCatalogue(etat())); }

namespace {

// The grouped article list, drawn near its view only; over it, the band of
// the lot of the row at its top once that lot's head is scrolled away.
std::vector<EntreeArticles> g_entreesCatalogue;
// Index of the nearest head entry at or before each entry. Entries before any head get 0.
std::vector<std::size_t> g_tetesCatalogue;  // each entry's lot head
dom::LignesVisibles g_lignesCatalogue;
// The band text last written, compared first to avoid needless DOM writes.
std::string g_bandeCatalogue;

std::string entreesCatalogueVenues(std::size_t debut, std::size_t fin) {
  return entreesArticlesHTML(etat(), g_entreesCatalogue, debut, fin);
}

// Only runs while the list is being followed. The first drawn row must exist, as must the band
// element.
void bandeCatalogue() {
  if (!g_lignesCatalogue.suit()) return;
  const val& boite = g_lignesCatalogue.boite();
  val bande = d::premier(boite, ".cm-lot-courant > div");
  val premiere = g_lignesCatalogue.rangee(g_lignesCatalogue.debut());
  if (d::absent(bande) || d::absent(premiere)) return;
  // The entry at the box's upper edge, from the first row drawn.
  const val r = premiere.call<val>("getBoundingClientRect");
  const double h = r["height"].as<double>();
  // y is how far the first drawn row's top lies above the box's inner top edge. Dividing by one
  // row's height gives the rows scrolled past, assuming equal heights. For example, debut 40, y 90
  // and h 30 give k = 43.
  const double y = boite.call<val>("getBoundingClientRect")["top"].as<double>() + boite["clientTop"].as<double>() -
                   r["top"].as<double>();
  std::string texte;
  // When y ≤ 0 the first drawn row is still below the edge. That case, or a head at the edge,
  // leaves the text empty, which hides the band.
  if (h > 0 && y > 0) {
    const std::size_t k = g_lignesCatalogue.debut() + static_cast<std::size_t>(y / h);
    if (k < g_entreesCatalogue.size() && g_entreesCatalogue[k].article != EntreeArticles::TETE) {
      const EntreeArticles& t = g_entreesCatalogue[g_tetesCatalogue[k]];
      texte = t.lot + " (" + std::to_string(t.membres) + ")";
    }
  }
  if (texte == g_bandeCatalogue) return;
  g_bandeCatalogue = texte;
  d::texte(bande, texte);
  bande.set("hidden", texte.empty());
}

void defilementCatalogue(val) { bandeCatalogue(); }

void suivreListeCatalogue(ColonneArticles&& colonne) {
  g_entreesCatalogue = std::move(colonne.entrees);
  g_tetesCatalogue.assign(g_entreesCatalogue.size(), 0);
  // For entries [head, a, b, head, c] the heads are [0, 0, 0, 3, 3].
  for (std::size_t k = 0, tete = 0; k < g_entreesCatalogue.size(); ++k) {
    if (g_entreesCatalogue[k].article == EntreeArticles::TETE) tete = k;
    g_tetesCatalogue[k] = tete;
  }
  g_bandeCatalogue.clear();
  val boite = d::premier(d::el("cmListeZone"), ".cm-liste");
  const std::size_t n = g_entreesCatalogue.size();
  if (d::absent(boite) || n == 0) return;
  g_lignesCatalogue.suivre(boite, d::premier(boite, "tbody"), n, std::min(n, dom::LignesVisibles::PREMIER_DESSIN),
                           &entreesCatalogueVenues);
  // The passive listener calls prixCatalogueDefilement on every scroll of this box to update the
  // band.
  val options = val::object();
  options.set("passive", true);
  boite.call<void>("addEventListener", std::string("scroll"), val::module_property("prixCatalogueDefilement"), options);
}

void dessinerCatalogue() {
  State& s = etat();
  g_lignesCatalogue.arreter();
  // The column holds the HTML of the first PREMIER_DESSIN entries and all the entries. They move
  // into the globals only after the HTML is in the page, since following needs the DOM.
  ColonneArticles colonne = colonneArticles(s, dom::LignesVisibles::PREMIER_DESSIN);
  d::html(HOTE_CATALOGUE, gestionCatalogueHTML(s, colonne));
  suivreListeCatalogue(std::move(colonne));
  ajusterHauteurs(d::el(HOTE_CATALOGUE));
  // The search field takes back the focus only when the flag asks for it.
  if (s.fenetres.catalogManagerFocusSearch) focusFin("cmSearch");
}

// The left column after a search: the lot counts and the list.
void dessinerColonneCatalogue() {
  g_lignesCatalogue.arreter();
  ColonneArticles colonne = colonneArticles(etat(), dom::LignesVisibles::PREMIER_DESSIN);
  d::html("cmLotsZone", colonne.lots);
  d::html("cmListeZone", colonne.liste);
  suivreListeCatalogue(std::move(colonne));
}

// Another article chosen: its row highlighted and the editor drawn, the
// list left as it is (its scrolling kept).
void choisirArticle(std::optional<std::size_t> position) {
  // Typed into the article left: written after the frame.
  enregistrerCatalogueBientot();
  State& s = etat();
  selectionnerArticle(s, position);
  s.fenetres.catalogManagerFocusSearch = false;
  val hote = d::el(HOTE_CATALOGUE);
  // Only the highlight class moves, so the list is not rebuilt and keeps its scrolling. data-cm
  // holds the selection number as an integer.
  d::pourChaque(hote, ".cm-article.actif", [](val e) { e["classList"].call<void>("remove", std::string("actif")); });
  const Value& sel = s.fenetres.catalogManagerSelected;
  if (sel.isNumber()) {
    const std::string cle = std::to_string(static_cast<long>(sel.numberOr(-1)));
    val rangee = d::premier(hote, ".cm-article[data-cm=\"" + cle + "\"]");
    if (!d::absent(rangee)) rangee["classList"].call<void>("add", std::string("actif"));
  }
  val droite = d::premier(hote, ".cm-droite");
  // Without a right column there is nothing to update in place, so the whole window is drawn.
  if (d::absent(droite)) {
    dessinerCatalogue();
    return;
  }
  d::html(droite, droiteCatalogueHTML(s));
  ajusterHauteurs(droite);
}

}  // namespace

void renderCatalogManager() {
  dessinerCatalogue();
  enregistrerCatalogueBientot();
}

void openCatalogManager() {
  ouvrirGestionCatalogue(etat());
  renderCatalogManager();
}

// Closing stops the lazy list and still schedules the catalogue's write.
void closeCatalogManager() {
  g_lignesCatalogue.arreter();
  g_entreesCatalogue.clear();
  g_tetesCatalogue.clear();
  etat().fenetres.catalogManagerOpen = false;
  d::html(HOTE_CATALOGUE, "");
  enregistrerCatalogueBientot();
}

namespace {

// After a change of the catalogue: the window drawn again, the catalogue
// written once the screen shows it.
void catalogueModifie() {
  marquerCatalogueModifie();
  renderCatalogManager();
}

// Follows the same checks as baseFichierLu: ignored once closed, too-large or unread files
// refused. A read file is parsed with its name.
void modeleFichierLu(const std::string& nom, const std::string& texte, bool lu, double taille) {
  if (!etat().fenetres.catalogManagerOpen) return;
  LectureModele r;
  if (taille > static_cast<double>(TAILLE_MAX_FICHIER_PRIX)) {
    r.message = std::string(MSG_MODELE_ILLISIBLE) + "\n\n" + std::string(MSG_FICHIER_TROP_GROS);
  } else if (!lu) {
    r.message = std::string(MSG_MODELE_ILLISIBLE);
  } else {
    r = lireFichierModele(texte, nom);
  }
  if (!r.catalog) {
    d::alerte(r.message);
    return;
  }
  if (r.corrections > 0) {
    val::global("console").call<void>(
        "info", std::to_string(r.corrections) + " rattachement(s)/unité(s) corrigé(s) à l'import du modèle.");
  }
  // activerModele takes the result and returns the status text. The window, the badge and the
  // status follow it.
  const std::string msg = activerModele(etat(), std::move(r));
  catalogueModifie();
  updateCatalogBadge();
  statut(msg);
}

Value* articleEdite() { return articleSelectionne(etat()); }

}  // namespace

bool evenementCatalogue(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible) || !etat().fenetres.catalogManagerOpen) return false;
  State& s = etat();
  Dialogues& dlg = d::dialoguesPage();
  const std::string id = d::attribut(cible, "id");
  // The catalogue editor edits the selected article. Structural changes redraw the window, while
  // typing only schedules a write without a redraw, so the field keeps its focus.
  if (wireSousDetailTable(type, cible, d::el("cmTableZone"), articleEdite, [](bool structurel) {
        if (structurel) catalogueModifie();
        else planifierEnregistrementCatalogue();
      })) {
    return true;
  }
  if (type == "input") {
    if (id == "cmSearch") {
      s.fenetres.catalogManagerSearch = d::valeur(cible);
      s.fenetres.catalogManagerFocusSearch = true;
      // Only the lot counts and the list change: the field keeps its focus.
      dessinerColonneCatalogue();
      return true;
    }
    if (id == "cmTitre") {
      // Enter ends the editing without a line break.
      std::string t = d::valeur(cible);
      // A line break is taken as Enter. It is removed and the field blurred, and the committed
      // value then arrives as a change event under cmTitre below.
      if (t.find('\n') != std::string::npos) {
        std::erase(t, '\n');
        d::valeur(cible, t);
        cible.call<void>("blur");
      } else {
        ajusterHauteur(cible);
      }
      return true;
    }
    return false;
  }
  if (type == "change") {
    if (id == "cmLotFiltre") {
      s.fenetres.catalogManagerLot = d::valeur(cible);
      renderCatalogManager();
    } else if (id == "cmUnite") {
      if (changerUniteArticle(s, d::valeur(cible))) catalogueModifie();
    } else if (id == "cmLot") {
      if (changerLotArticle(s, d::valeur(cible))) catalogueModifie();
    } else if (id == "cmTitre") {
      // A rename that does not succeed puts the article's current title back into the field.
      if (renommerArticle(s, d::valeur(cible), dlg) == IssueTitre::Renomme) {
        s.fenetres.catalogManagerFocusSearch = false;
        catalogueModifie();
      } else if (Value* a = articleEdite()) {
        d::valeur(cible, champTexte((*a)["titre"]));
      }
    } else {
      return false;
    }
    return true;
  }
  if (type != "click") return false;
  if (ui::clicFermeture(cible, "cm")) {
    closeCatalogManager();
    return true;
  }
  // A click on an article row selects it, with the position read from data-cm.
  val rangee = plusProche(cible, "[data-cm]");
  if (!d::absent(rangee)) {
    choisirArticle(position(d::attribut(rangee, "data-cm")));
    return true;
  }
  val ajout = plusProche(cible, "[data-cm-add]");
  if (!d::absent(ajout)) {
    if (Value* a = articleEdite()) {
      ajouterComposant(*a, d::attribut(ajout, "data-cm-add"));
      catalogueModifie();
    }
    return true;
  }
  val bouton = plusProche(cible, "button[id]");
  if (d::absent(bouton)) return false;
  const std::string bid = d::attribut(bouton, "id");
  // Any button clears the focus flag, so the redraws that follow do not pull the focus into the
  // search field.
  s.fenetres.catalogManagerFocusSearch = false;
  if (bid == "cmFiab") {
    if (basculerFiabilite(s, dlg)) catalogueModifie();
  } else if (bid == "cmVariante") {
    if (auto msg = varianteArticle(s, reglages(), dlg)) {
      // A variant only redraws and shows its message. The catalogue is not marked modified here.
      renderCatalogManager();
      statut(*msg);
    }
  } else if (bid == "cmSuppr") {
    if (supprimerArticle(s, dlg)) catalogueModifie();
  } else if (bid == "cmNouveau") {
    if (auto msg = nouvelArticle(s, reglages(), dlg)) {
      renderCatalogManager();
      statut(*msg);
    }
  } else if (bid == "cmVierge") {
    if (modeleVierge(s, dlg)) {
      catalogueModifie();
      updateCatalogBadge();
    }
  } else if (bid == "cmReinit") {
    if (reinitialiserCatalogue(s, DEFAULT_SOUS_DETAILS_CATALOG(), dlg)) {
      catalogueModifie();
      updateCatalogBadge();
    }
  } else if (bid == "cmExporter") {
    if (auto f = exporterModele(s, dlg)) {
      // The model takes the name given.
      marquerCatalogueModifie();
      enregistrerCatalogueBientot();
      updateCatalogBadge();
      downloadBlob(f->nom, f->texte, "application/json",
                   "Modèle « " + texteIsoleSiBesoin(f->libelle) + " » enregistré sur votre ordinateur");
    }
  } else if (bid == "cmImporter") {
    choisirFichier("prixModeleFichierLu");
  } else {
    return false;
  }
  return true;
}

// Redraws whichever price windows are open, for example after the state was replaced.
void redessinerFenetresPrix() {
  updateCatalogBadge();
  const State& s = etat();
  if (s.fenetres.basePrixManagerOpen) dessinerBase();
  if (s.fenetres.catalogManagerOpen) {
    // The focus flag is switched off only for this redraw, so it does not move the focus into the
    // search field. It is then put back for later redraws.
    const bool focus = etat().fenetres.catalogManagerFocusSearch;
    etat().fenetres.catalogManagerFocusSearch = false;
    dessinerCatalogue();
    etat().fenetres.catalogManagerFocusSearch = focus;
  }
  if (s.fenetres.basePrixOpen.isObject()) renderSelecteur();
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(quilvor_fenetres_prix) {
  // These names must match the strings given to choisirFichier and to the scroll listener.
  emscripten::function("prixBaseFichierLu", &qv::baseFichierLu);
  emscripten::function("prixModeleFichierLu", &qv::modeleFichierLu);
  emscripten::function("prixCatalogueDefilement", &qv::defilementCatalogue);
}
