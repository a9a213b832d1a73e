#include "tender/dom/dce_page.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include "company/pays.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "tender/dce.h"
#include "tender/rapport_dce.h"
#include "ui/balisage.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/lignes_visibles_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"
#include "ui/dom/source_js_page.h"
#include "ui/minuteur.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

constexpr const char* HOTE = "produitContainer";

CrochetsDCE crochets;
bool rapportOuvert = false;
// What the last import left out, shown above its report until it closes.
std::vector<std::string> remarquesImport;

void appeler(const std::function<void()>& f) {
  if (f) f();
}

// The module window's host, created at the end of the body on first use.
val hote() {
  val h = d::el(HOTE);
  if (d::existe(h)) return h;
  h = d::document().call<val>("createElement", std::string("div"));
  h.set("id", std::string(HOTE));
  d::document()["body"].call<void>("appendChild", h);
  return h;
}

std::string maintenantIso() {
  return val::global("Date").new_().call<std::string>("toISOString");
}

// Rows drawn with the report: the first screens. The others are drawn as
// they come near the view (ui/dom/lignes_visibles.h), so that a report of
// any length is on screen, scrolls and closes at once.
constexpr std::size_t LIGNES_PREMIER_DESSIN = 2 * dom::LignesVisibles::MARGE;
// Those first rows come in pieces: one with the report's head, counters
// and buttons, the others each in a task of its own once the one before is
// on screen, so that no task (nor the frame after it) lays out them all
// with the editor's first screen.
constexpr std::size_t LIGNES_PAR_MORCEAU = 24;
// The piece drawn with the head (LIGNES_PREMIER_MORCEAU_RAPPORT_DCE): the
// frame that shows the report, with the editor's first screen behind it,
// then styles and lays out no row out of view: the rows were most of that
// frame's style and layout.
constexpr std::size_t LIGNES_PREMIER_MORCEAU = LIGNES_PREMIER_MORCEAU_RAPPORT_DCE;

// What the report's rows are drawn from, computed once per drawing of the
// report rather than for every piece: the listed lines, the catalogue's
// index, the quote's article numbers.
struct RapportEnCours {
  std::vector<PositionLigne> pos;
  IndexCatalogue index;
  std::unordered_map<std::string, std::string> numeros;
  // The catalogue indexed (the index points into it).
  const json::Value* catalogue = nullptr;
  std::size_t articles = 0;
  // Each listed line's candidates, scored once.
  CandidatsRapport candidats;
};

// What the import's pass leaves to its report: its index of the new
// quote's catalogue, and the candidates of the lines it priced.
struct PrepareParLaPasse {
  IndexCatalogue index;
  std::vector<PositionLigne> lignes;
  std::vector<std::vector<CandidatSousDetail>> candidats;
};
RapportEnCours enCours;
dom::LignesVisibles lignesVisibles;
// A drawing of the whole report asked for by a piece that found the
// catalogue or the lines changed.
long redessinPrevu = 0;
// The next piece of the first rows.
long morceauPrevu = 0;

void annulerMorceaux() {
  if (!morceauPrevu) return;
  minuteur().arreter(morceauPrevu);
  morceauPrevu = 0;
}

// `pret`: what the import's pass made of this very catalogue, taken when
// its index still points into it.
void preparerRapport(const State& s, PrepareParLaPasse* pret = nullptr) {
  enCours.pos = lignesRapportDCE(s);
  enCours.catalogue = s.catalog.isArray() && s.catalog.size() ? &s.catalog.items().front() : nullptr;
  enCours.articles = s.catalog.isArray() ? s.catalog.size() : 0;
  if (pret && pret->index.entrees.size() == enCours.articles &&
      (enCours.articles == 0 || pret->index.entrees.front() == enCours.catalogue)) {
    enCours.index = std::move(pret->index);
    // The lines the pass priced among the listed ones keep the candidates
    // it chose from.
    enCours.candidats = candidatsDeLaPasse(enCours.pos, pret->lignes, std::move(pret->candidats));
  } else {
    enCours.index = indexerCatalogue(s.catalog);
    enCours.candidats.assign(enCours.pos.size(), std::nullopt);
  }
  // The quote's article numbers stand for a line's number only where it
  // has no tender reference: a tender's lines never need them.
  enCours.numeros.clear();
  for (const PositionLigne& p : enCours.pos) {
    if (champTexte(s.sections[p.lot]["lignes"][p.ligne]["refDCE"]).empty()) {
      enCours.numeros = numerosLignesDevis(s);
      break;
    }
  }
}

// Whether what was computed still holds: the same catalogue, the same
// listed lines (which nothing changes while the report is open).
bool rapportEnCoursValide(const State& s) {
  const json::Value* premier = s.catalog.isArray() && s.catalog.size() ? &s.catalog.items().front() : nullptr;
  const std::size_t n = s.catalog.isArray() ? s.catalog.size() : 0;
  if (premier != enCours.catalogue || n != enCours.articles) return false;
  if (enCours.pos.empty()) return true;
  const PositionLigne& dernier = enCours.pos.back();
  return s.sections.isArray() && dernier.lot < s.sections.size() && s.sections[dernier.lot]["lignes"].isArray() &&
         dernier.ligne < s.sections[dernier.lot]["lignes"].size();
}

// A matching pass running in steps, of the import or of "↻ Relancer": each
// step prices lines for about DUREE_ETAPE_MS, then the glue (glue-dce.js)
// calls the next one in a task of its own, until the pass ends. The pass
// belongs to the quote it began on: closing the report or changing quote
// drops it, and a step that finds the quote changed drops it too. Until its
// end it writes nothing on the open quote. Each step is followed by a
// frame (the progress told) and by the glue's call of the next: fewer,
// longer steps spend less beside the work, the last look at the clock
// still well under 100 ms.
constexpr double DUREE_ETAPE_MS = 60;
// The import's end (the editor's first screen, the report: tens of
// milliseconds) comes in the step that reached it only when that step
// used no more than this.
constexpr double FIN_DANS_LA_TACHE_MS = 20;
// Lines priced, and lines of the new quote's text measured, between two
// looks at the clock.
constexpr std::size_t LIGNES_ENTRE_MESURES = 4;
constexpr std::size_t LIGNES_MESUREES_ENTRE_MESURES = 64;
// Articles of the tender taken into the new quote between two looks, and
// catalogue articles indexed or lots listed by the pass.
constexpr std::size_t ARTICLES_ENTRE_MESURES = 64;
constexpr std::size_t PREPARES_ENTRE_MESURES = 8;
// A tender of at most this many articles is imported in the call that
// reads it, when a step is enough: its text is read in a few
// milliseconds. A larger one begins in the next task.
constexpr std::size_t ARTICLES_DANS_L_APPEL = 1000;
// A long text is read in the steps too (texteALireEnEtapesDCE), the bytes
// read between two looks at the clock.
constexpr std::size_t OCTETS_LUS_ENTRE_MESURES = 64 * 1024;

// For whom a text is read in steps: the loader (its outcome awaited), the
// tender file chooser, or a file chosen with "Ouvrir un devis..." (what it
// gave handed on).
enum class LecturePour { Chargeur, ChoixDCE, Fichier };
using SuiteLecture = std::function<void(std::optional<json::Value>&&, std::uint64_t)>;

struct PasseEnCours {
  long numero = 0;
  unsigned generation = 0;
  // A tender's text read in steps before anything else (its source, for
  // the progress, and for whom); once read, the document goes on to its
  // import under the same number.
  std::optional<json::LectureParEtapes> lecture;
  const dom::SourceTexteJs* sourceLecture = nullptr;
  LecturePour pour = LecturePour::ChoixDCE;
  SuiteLecture suiteFichier;  // LecturePour::Fichier
  // The import's new quote, which its pass reads; none for "↻ Relancer",
  // whose pass reads the open quote. Its questions are answered in the
  // import's call; the open quote's backup, when the import goes on in
  // steps, comes in the first of them, alone; its head, its lines and the
  // catalogue's index come in the steps after it.
  std::optional<ImportDCEPrepare> import;
  ContexteImportDCE contexte;
  bool sauvegardeAFaire = false;
  bool passeCommencee = false;
  PasseAssociation passe;
  std::size_t lignes = 0;  // to price
  // The import's end before the replacement, in steps too: its lines
  // written and numbered, then the length of its saved text measured.
  bool ecrite = false;
  ComptesAssociation comptes;
  MesureTexteDevis mesure;
};
std::unique_ptr<PasseEnCours> passe;
long numeroPasse = 0;

// "↻ Relancer"'s end once its results are written on the open quote (all
// at once, in the step that found every line where the pass found it):
// the report drawn again, the lots whose drawing changed drawn again, what
// the pass held freed, in steps of DUREE_ETAPE_FIN_MS that the glue calls
// under the pass's number. The quote holds the results already: closing
// the report leaves the lots to draw; another quote (drawn whole) leaves
// only the freeing.
constexpr double DUREE_ETAPE_FIN_MS = 40;
// Beyond this many lots to draw again, the editor draws every lot in
// steps of its own (crochets.renderAll) rather than each in place: a lot
// drawn in place holds all its fields, even far from the screen.
constexpr std::size_t LOTS_REDESSINES_EN_PLACE = 16;
// Results freed between two looks at the clock.
constexpr std::size_t RESULTATS_LIBERES_ENTRE_MESURES = 256;

struct SuiteRelance {
  long numero = 0;
  unsigned generation = 0;
  PasseAssociation passe;  // its results hold the lines' former values
  bool rapportDessine = false;
  std::vector<std::string> lots;  // identifiers of the lots to draw again
  std::size_t lotsDessines = 0;
  bool toutDessiner = false;
  std::size_t liberes = 0;
};
std::unique_ptr<SuiteRelance> suiteRelance;

bool passeEnCours() { return passe != nullptr; }

const State& quoteDeLaPasse(const PasseEnCours& p) { return p.import ? *p.import->devis : etat(); }

// Does the pass's work until the step's time is spent (from `debut`): true
// once only its end is left (the replacement of the open quote by the
// import's, or the writing of "↻ Relancer"'s results).
bool avancerPasse(PasseEnCours& p, double debut, double duree = DUREE_ETAPE_MS) {
  const auto resteDuTemps = [debut, duree] { return emscripten_get_now() - debut < duree; };
  if (p.lecture) {
    while (!p.lecture->avancer(OCTETS_LUS_ENTRE_MESURES)) {
      if (!resteDuTemps()) return false;
    }
    return true;
  }
  if (p.import && !p.passeCommencee) {
    // The import's new quote: its head from the open quote, then its
    // lines taken from the tender, then the pass over them, which indexes
    // the new quote's own catalogue.
    if (!p.import->devis) {
      entamerImportDCE(*p.import, etat(), p.contexte);
      if (!resteDuTemps()) return false;
    }
    while (!construireImportDCE(*p.import, ARTICLES_ENTRE_MESURES)) {
      if (!resteDuTemps()) return false;
    }
    if (!resteDuTemps()) return false;
    p.passe = commencerAssociationSurPlace(*p.import->devis, false);
    p.passeCommencee = true;
  }
  if (p.import && !p.passe.listee) {
    // The catalogue indexed and the lines listed a little at a time.
    while (!preparerAssociation(p.passe, *p.import->devis, PREPARES_ENTRE_MESURES)) {
      if (!resteDuTemps()) return false;
    }
    p.lignes = p.passe.lignes.size();
    if (!resteDuTemps()) return false;
  }
  while (!associationFinie(p.passe)) {
    avancerAssociation(p.passe, quoteDeLaPasse(p), LIGNES_ENTRE_MESURES);
    if (!resteDuTemps()) return associationFinie(p.passe) && !p.import;
  }
  if (!p.import) return true;
  State& devis = *p.import->devis;
  if (!p.ecrite) {
    terminerAssociation(devis, std::move(p.passe), p.comptes);
    numeroterImportDCE(*p.import);
    p.ecrite = true;
    if (!resteDuTemps()) return false;
  }
  while (!mesurerTexteDevis(p.mesure, devis, paysActif(), LIGNES_MESUREES_ENTRE_MESURES)) {
    if (!resteDuTemps()) return false;
  }
  return true;
}

// Whether the end, once reached, comes in the same task.
bool terminerDansLaTache(double debut) { return emscripten_get_now() - debut < FIN_DANS_LA_TACHE_MS; }

void dessinerRapport(PrepareParLaPasse* pret = nullptr);
void suivreLignes(const val& corps, const val& tbody, std::size_t dessinees);
void dessinerMorceau(std::size_t dessinees);
void ecouterVenuesSurListes(const val& hoteFenetre);

void annulerRedessin() {
  annulerMorceaux();
  if (!redessinPrevu) return;
  minuteur().arreter(redessinPrevu);
  redessinPrevu = 0;
}

// The rows of listed lines [debut, fin) coming near the view. When the
// catalogue or the lines changed since the report was drawn, empty rows
// hold their places until the whole report is drawn again, in a task of
// its own.
std::string lignesVenues(std::size_t debut, std::size_t fin) {
  const State& s = etat();
  if (rapportEnCoursValide(s)) {
    return lignesRapportDCEHTML(s, enCours.index, enCours.pos, enCours.numeros, debut, fin, passeEnCours(),
                                &enCours.candidats);
  }
  if (!redessinPrevu) {
    redessinPrevu = minuteur().demarrer(0, [] {
      redessinPrevu = 0;
      if (rapportOuvert) dessinerRapport();
    });
  }
  std::string h;
  for (std::size_t k = debut; k < fin; ++k) balise::texte(h, "tr", {{"class", "rd-ligne"}}, "");
  return h;
}

// While a pass runs, what can change the quote waits for its end: the
// report's lists and buttons are disabled but × and "Fermer" (which drop
// it), its box is marked busy, its footer tells the progress.
// The progress of the running pass in the report's footer.
void montrerProgression() {
  val h = d::el(HOTE);
  if (!passe || !d::existe(h)) return;
  val texte = d::premier(h, ".rd-progression");
  if (d::absent(texte)) return;
  if (passe->lecture) {
    const dom::SourceTexteJs* source = passe->lecture->finie() ? nullptr : passe->sourceLecture;
    d::texte(texte, progressionLectureTexte(source ? source->lus() : 1, source ? source->longueur() : 1));
    return;
  }
  if (passe->import && !passe->passeCommencee) {
    d::texte(texte, progressionRepriseTexte(passe->import->articlesPris,
                                            static_cast<std::size_t>(passe->import->resultat.articles)));
    return;
  }
  d::texte(texte, progressionAssociationTexte(passe->ecrite ? passe->lignes : passe->passe.resultats.size(),
                                              passe->lignes));
}

// `listes`: the report's lists as well (false where every row was just
// drawn with its lists enabled).
void marquerPasse(bool active, bool listes = true) {
  val h = d::el(HOTE);
  if (!d::existe(h)) return;
  val corps = d::premier(h, "#pdCorps");
  if (!d::absent(corps)) {
    if (active) d::attribut(corps, "aria-busy", "true");
    else d::retirerAttribut(corps, "aria-busy");
  }
  for (const char* bouton : {"#rdIA", "#rdRelancer"}) {
    val b = d::premier(h, bouton);
    if (!d::absent(b)) b.set("disabled", active);
  }
  if (listes) d::pourChaque(h, "select.rd-choix", [active](val liste) { liste.set("disabled", active); });
  if (active) {
    montrerProgression();
  } else {
    val texte = d::premier(h, ".rd-progression");
    if (!d::absent(texte)) d::texte(texte, "");
  }
}

// While a tender's text is read: what is being done, what closing does.
void dessinerProgressionLecture() {
  rapportOuvert = true;
  annulerRedessin();
  lignesVisibles.arreter();
  enCours = RapportEnCours();
  d::html(hote(), fenetreModuleHTML(TITRE_RAPPORT_DCE, LARGEUR_RAPPORT_DCE, progressionLectureDCEHTML(),
                                    piedRapportDCEHTML()));
  marquerPasse(true);
}

// The window while the import's matching runs: the tender's head and what
// closing it does; the report takes its place at the end.
void dessinerProgressionImport(const PasseEnCours& p) {
  rapportOuvert = true;
  annulerRedessin();
  lignesVisibles.arreter();
  enCours = RapportEnCours();
  // After the reading of its text, the same window goes on (its footer
  // and the progress text in it stay).
  const std::string contenu = progressionImportDCEHTML(p.import->source);
  val corps = d::premier(hote(), "#pdCorps");
  if (!d::absent(corps)) {
    d::html(corps, contenu);
  } else {
    d::html(hote(), fenetreModuleHTML(TITRE_RAPPORT_DCE, LARGEUR_RAPPORT_DCE, contenu, piedRapportDCEHTML()));
  }
  marquerPasse(true);
}

void dessinerRapport(PrepareParLaPasse* pret) {
  if (passe && passe->lecture) {
    dessinerProgressionLecture();
    return;
  }
  if (passe && passe->import) {
    dessinerProgressionImport(*passe);
    return;
  }
  annulerRedessin();
  lignesVisibles.arreter();
  const State& s = etat();
  preparerRapport(s, pret);
  const IndexCatalogue& index = enCours.index;
  val h = hote();
  // A redraw replaces the content alone: the window's box keeps its scroll,
  // and nothing reads the layout here (which, after the quote's redraw,
  // would lay out the whole page twice): the rows near the view are
  // measured and drawn in a task after this one.
  val corps = d::premier(h, "#pdCorps");
  const std::string contenu = remarquesImportDCEHTML(remarquesImport) +
                              rapportDCEHTML(s, index, enCours.pos, enCours.numeros, LIGNES_PREMIER_MORCEAU,
                                             &enCours.candidats);
  if (!d::absent(corps)) {
    d::html(corps, contenu);
  } else {
    d::html(h, fenetreModuleHTML(TITRE_RAPPORT_DCE, LARGEUR_RAPPORT_DCE, contenu, piedRapportDCEHTML()));
    corps = d::premier(h, "#pdCorps");
  }
  suivreLignes(corps, d::premier(h, ".rd-lignes tbody"), std::min(enCours.pos.size(), LIGNES_PREMIER_MORCEAU));
  ecouterVenuesSurListes(h);
  // The rows just drawn have their lists enabled.
  marquerPasse(passeEnCours(), passeEnCours());
}

// The report's first `dessinees` rows are on the page: the next piece of
// the first screens after the frame that shows them, or once all are, the
// rows followed near the view.
void suivreLignes(const val& corps, const val& tbody, std::size_t dessinees) {
  if (dessinees < std::min(enCours.pos.size(), LIGNES_PREMIER_DESSIN)) {
    morceauPrevu = minuteur().apresImage([dessinees] {
      morceauPrevu = 0;
      dessinerMorceau(dessinees);
    });
    return;
  }
  lignesVisibles.suivre(corps, tbody, enCours.pos.size(), dessinees, &lignesVenues);
}

void dessinerMorceau(std::size_t dessinees) {
  val h = d::el(HOTE);
  if (!rapportOuvert || !d::existe(h)) return;
  val corps = d::premier(h, "#pdCorps");
  val tbody = d::premier(h, ".rd-lignes tbody");
  if (d::absent(corps) || d::absent(tbody)) return;
  const std::size_t fin = std::min({enCours.pos.size(), LIGNES_PREMIER_DESSIN, dessinees + LIGNES_PAR_MORCEAU});
  // Before the last spacer row.
  tbody["lastElementChild"].call<void>("insertAdjacentHTML", std::string("beforebegin"),
                                       d::texteJs(lignesVenues(dessinees, fin)));
  suivreLignes(corps, tbody, fin);
}

// A row's list drawn with its shown option alone (ATTRIBUT_CHOIX_SEUL) gets
// its others once the user comes to it: the focus (Tab, a click) and the
// pointer over it or pressed on it each come before any key or click
// reaches the list. Added again with each drawing: the same listener on the
// same host is kept once.
void ecouterVenuesSurListes(const val& hoteFenetre) {
  for (const char* type : {"focusin", "mouseover", "pointerdown"}) {
    hoteFenetre.call<void>("addEventListener", std::string(type), val::module_property("dceVenueSurListe"));
  }
}

// The candidates of the listed line at `p`: those kept for the report's
// rows when it is the one drawn, otherwise scored against `index`.
std::vector<CandidatSousDetail> candidatsDeLaLigne(const State& s, const PositionLigne& p) {
  const int famille = familleLot(champTexte(s.sections[p.lot]["titre"]));
  if (rapportEnCoursValide(s)) {
    const auto it = std::lower_bound(enCours.pos.begin(), enCours.pos.end(), p, [](const PositionLigne& a, const PositionLigne& b) {
      return a.lot < b.lot || (a.lot == b.lot && a.ligne < b.ligne);
    });
    if (it != enCours.pos.end() && it->lot == p.lot && it->ligne == p.ligne) {
      const auto k = static_cast<std::size_t>(it - enCours.pos.begin());
      if (k < enCours.candidats.size()) {
        std::optional<std::vector<CandidatSousDetail>>& garde = enCours.candidats[k];
        if (!garde) garde = candidatsLigneRapport(s, enCours.index, p, famille);
        return *garde;
      }
    }
  }
  return candidatsLigneRapport(s, indexerCatalogue(s.catalog), p, famille);
}

void dceVenueSurListe(val ev) {
  if (!rapportOuvert) return;
  val liste = ev["target"];
  if (d::absent(liste) || !d::aAttribut(liste, ATTRIBUT_CHOIX_SEUL) || !d::aAttribut(liste, "data-rd-lot")) return;
  d::retirerAttribut(liste, ATTRIBUT_CHOIX_SEUL);
  const double lot = num(d::attribut(liste, "data-rd-lot"));
  const double ligne = num(d::attribut(liste, "data-rd-ligne"));
  const State& s = etat();
  if (!(lot >= 0 && ligne >= 0) || !s.sections.isArray() || lot >= static_cast<double>(s.sections.size())) return;
  const PositionLigne p{static_cast<std::size_t>(lot), static_cast<std::size_t>(ligne)};
  const json::Value& lignes = s.sections[p.lot]["lignes"];
  if (!lignes.isArray() || p.ligne >= lignes.size() || !lignes[p.ligne].isObject()) return;
  d::html(liste, optionsChoixRapportHTML(lignes[p.ligne], candidatsDeLaLigne(s, p)));
}

// After a choice in a line's list: that line's list, state and price, and
// the counters; the rest of the report (and the focus in the list) stays.
void majLigneRapport(const val& liste, std::size_t lot, std::size_t ligne) {
  const State& s = etat();
  const json::Value* l = nullptr;
  if (s.sections.isArray() && lot < s.sections.size()) {
    const json::Value& lignes = s.sections[lot]["lignes"];
    if (lignes.isArray() && ligne < lignes.size()) l = &lignes[ligne];
  }
  val rang = d::plusProche(liste, "tr");
  val etatCase = d::absent(rang) ? val::null() : d::premier(rang, ".rd-etat");
  val prixCase = d::absent(rang) ? val::null() : d::premier(rang, ".rd-pu");
  val compteurs = d::premier(hote(), ".rd-compteurs");
  if (!l || !l->isObject() || d::absent(etatCase) || d::absent(prixCase) || d::absent(compteurs)) {
    dessinerRapport();
    return;
  }
  // A choice that could not be applied goes back to what the line holds.
  const json::Value& dce = (*l)["dce"];
  d::valeur(liste, dce.isObject() ? champTexte(dce["titre"]) : std::string());
  d::html(etatCase, etatLigneRapportHTML(*l));
  d::texte(prixCase, puLigneRapportTexte(*l));
  // The listed lines, which a choice does not change: those of the report
  // drawn when it still holds.
  if (rapportEnCoursValide(s)) d::html(compteurs, compteursRapportDCEHTML(s, enCours.pos));
  else d::html(compteurs, compteursRapportDCEHTML(s, lignesRapportDCE(s)));
}

// The import of a chosen tender file's document, read: what went wrong
// told to the user.
void importerFichierLu(std::optional<json::Value> doc) {
  try {
    importerDCEPage(std::move(*doc));
  } catch (const std::bad_alloc&) {
    doc.reset();
    d::alerte(std::string(MSG_DCE_IMPOSSIBLE) + std::string(MSG_DCE_MEMOIRE));
  } catch (const std::exception& e) {
    d::alerte(std::string(MSG_DCE_IMPOSSIBLE) + e.what());
  }
}

void commencerLecture(val texte, LecturePour pour, SuiteLecture suite = nullptr);

void dceFichierLu(val texte, bool lu, double taille) {
  if (lu && texte.isString() && taille <= static_cast<double>(TAILLE_MAX_FICHIER_DCE) &&
      texte["length"].as<double>() >= static_cast<double>(CARACTERES_LECTURE_EN_ETAPES)) {
    commencerLecture(std::move(texte), LecturePour::ChoixDCE);
    return;
  }
  std::optional<json::Value> doc;
  {
    LectureDCE l = lireFichierDCE(lu && texte.isString() ? texte.as<std::string>() : std::string(), lu, taille);
    if (!l.doc) {
      d::alerte(l.message);
      return;
    }
    doc = std::move(l.doc);
  }
  importerFichierLu(std::move(doc));
}

}  // namespace

void definirCrochetsDCE(CrochetsDCE c) { crochets = std::move(c); }

void choisirFichierDCE() {
  val g = val::global("QUILVOR_DCE_GLUE");
  if (d::absent(g)) return;
  g.call<void>("choisir", static_cast<double>(TAILLE_MAX_FICHIER_DCE));
}

namespace {

// The import's end, its lines priced: its new quote replaces the open one,
// the page follows it and the report opens. ErreurDCE (nothing changed)
// when that quote could not be saved.
void terminerImport(std::unique_ptr<PasseEnCours> p) {
  ResultatImportDCE r = remplacerParImportDCE(etat(), std::move(*p->import), p->comptes, p->mesure.octets);
  // The pass's index of the new quote's catalogue, now the open quote's,
  // and the candidates of its lines.
  PrepareParLaPasse pret{std::move(p->passe.index), std::move(p->passe.lignes), std::move(p->passe.candidats)};
  p.reset();
  remarquesImport = std::move(r.remarques);
  try {
    appeler(crochets.devisRemplace);
  } catch (...) {
  }
  appeler(crochets.renderAll);
  appeler(crochets.fenetresSuivent);
  setSaveMsg(messageDCEImporte(r.articles));
  rapportOuvert = true;
  dessinerRapport(&pret);
}

// The identifiers of the lots whose drawing the writing of pass `p`
// changed, in order: the lots show of a priced line its price and whether
// it has a breakdown (a breakdown's components, drawn anew with new
// identifiers, and its result are not drawn there). `p.resultats` hold the
// lines' former values (ecrireAssociation).
std::vector<std::string> lotsARedessiner(const State& s, const PasseAssociation& p) {
  std::vector<std::string> ids;
  std::size_t dernier = SIZE_MAX;
  for (std::size_t k = 0; k < p.lignes.size(); ++k) {
    const PositionLigne& pos = p.lignes[k];
    if (pos.lot == dernier) continue;
    const json::Value& l = s.sections[pos.lot]["lignes"][pos.ligne];
    const SousDetailApplique& avant = p.resultats[k];
    if (l["pu"] == avant.pu && l["sousDetail"].isNull() == avant.sousDetail.isNull()) continue;
    dernier = pos.lot;
    ids.push_back(champTexte(s.sections[pos.lot]["id"]));
  }
  return ids;
}

// Does SuiteRelance's work until the step's time is spent (from `debut`):
// true once all is done.
bool avancerSuiteRelance(SuiteRelance& r, double debut, double duree) {
  const auto resteDuTemps = [debut, duree] { return emscripten_get_now() - debut < duree; };
  if (r.generation != ui::generationDevis()) {
    r.lots.clear();
    r.toutDessiner = false;
    r.rapportDessine = true;
  }
  if (!r.rapportDessine) {
    r.rapportDessine = true;
    if (rapportOuvert) dessinerRapport();
    if (!resteDuTemps()) return false;
  }
  if (r.toutDessiner) {
    r.toutDessiner = false;
    appeler(crochets.renderAll);
    if (!resteDuTemps()) return false;
  }
  while (r.lotsDessines < r.lots.size()) {
    const std::string& id = r.lots[r.lotsDessines++];
    const State& s = etat();
    const std::size_t n = s.sections.isArray() ? s.sections.size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (champTexte(s.sections[i]["id"]) != id) continue;
      if (crochets.redessinerLot) crochets.redessinerLot(i);
      break;
    }
    if (!resteDuTemps()) return false;
  }
  std::vector<SousDetailApplique>& resultats = r.passe.resultats;
  while (r.liberes < resultats.size()) {
    const std::size_t fin = std::min(resultats.size(), r.liberes + RESULTATS_LIBERES_ENTRE_MESURES);
    for (; r.liberes < fin; ++r.liberes) {
      resultats[r.liberes] = SousDetailApplique();
      if (r.liberes < r.passe.candidats.size()) r.passe.candidats[r.liberes] = {};
    }
    if (!resteDuTemps()) return false;
  }
  r.passe = PasseAssociation();
  return true;
}

// The end of "↻ Relancer": its results written on the open quote at once,
// or the interruption told when a line is no longer where the pass found
// it; then SuiteRelance, in the glue's steps (`enEtapes`), or at once.
std::string terminerRelance(std::unique_ptr<PasseEnCours> p, bool enEtapes) {
  auto r = std::make_unique<SuiteRelance>();
  r->numero = p->numero;
  r->generation = ui::generationDevis();
  ComptesAssociation comptes;
  if (ecrireAssociation(etat(), p->passe, comptes)) {
    r->lots = lotsARedessiner(etat(), p->passe);
    if (r->lots.size() > LOTS_REDESSINES_EN_PLACE) {
      r->lots.clear();
      r->toutDessiner = true;
    }
  } else {
    d::notifier("Association automatique interrompue : le devis a changé pendant qu'elle tournait. Relancez-la.",
                "alerte");
  }
  r->passe = std::move(p->passe);
  p.reset();
  // The end of an earlier pass still drawing is done first.
  if (suiteRelance) avancerSuiteRelance(*suiteRelance, emscripten_get_now(), std::numeric_limits<double>::infinity());
  suiteRelance.reset();
  if (!enEtapes) {
    avancerSuiteRelance(*r, emscripten_get_now(), std::numeric_limits<double>::infinity());
    return R"({"fini":true})";
  }
  suiteRelance = std::move(r);
  return R"({"enCours":true})";
}

// Begins a pass, with its first step now unless `etapeMaintenant` is false:
// true when that step finished it (the caller ends it); otherwise its
// progress is shown and the glue calls the next steps.
// The number of the reading whose end goes on to the import (the glue
// already calls its steps), 0 otherwise.
long numeroRepris = 0;

bool lancerPasse(std::unique_ptr<PasseEnCours> p, double debut, bool etapeMaintenant = true) {
  const bool reprise = numeroRepris != 0;
  p->numero = reprise ? numeroRepris : ++numeroPasse;
  numeroRepris = 0;
  p->generation = ui::generationDevis();
  p->lignes = p->import && !p->passeCommencee ? static_cast<std::size_t>(p->import->resultat.articles)
                                              : p->passe.lignes.size();
  passe = std::move(p);
  if (etapeMaintenant && !reprise && avancerPasse(*passe, debut) && terminerDansLaTache(debut)) return true;
  if (passe->lecture) {
    dessinerProgressionLecture();
  } else if (passe->import) {
    // The open quote's backup, in the next step, closes the quote's
    // windows and draws this one: drawn now as well, a new window would be
    // drawn twice. One whose text was read in steps is on screen already,
    // and tells at once that the reading is done.
    if (reprise || !passe->sauvegardeAFaire) dessinerProgressionImport(*passe);
  } else {
    marquerPasse(true);
  }
  if (reprise) return false;
  val g = val::global("QUILVOR_DCE_GLUE");
  if (!d::absent(g)) g.call<void>("poursuivre", static_cast<double>(passe->numero));
  return false;
}

void commencerLecture(val texte, LecturePour pour, SuiteLecture suite) {
  auto source = std::make_unique<dom::SourceTexteJs>(std::move(texte));
  auto p = std::make_unique<PasseEnCours>();
  p->sourceLecture = source.get();
  p->lecture.emplace(std::move(source));
  p->pour = pour;
  p->suiteFichier = std::move(suite);
  passe.reset();
  lancerPasse(std::move(p), emscripten_get_now(), false);
}

std::string issueJson(const char* cle, const std::string& message) {
  json::Value o = json::Value::object();
  o.set(cle, true);
  o.set("message", message);
  return json::stringify(o);
}

// A step of a tender's text read in steps, then, once it is read, in the
// next task (the last reading step may have used its time, and the load's
// checks and questions then take tens of milliseconds more), the document
// loaded: for the loader as its text would be, or imported for the file
// chooser, under the same number when its import goes on in steps, in the
// same window. The window closes when nothing goes on (refused, declined,
// or not a tender).
std::string suiteLecture(long numero, bool attendu, double debut) {
  const bool lu = passe->lecture->finie();
  try {
    if (!lu) avancerPasse(*passe, debut);
  } catch (const std::bad_alloc&) {
    const LecturePour pour = passe->pour;
    fermerRapportDCE();
    if (pour == LecturePour::Chargeur) return issueJson("erreur", kMessageMemoire);
    // As when the chosen file is read at once.
    if (pour == LecturePour::Fichier) {
      d::alerte(kMessageMemoire);
      return issueJson("erreur", kMessageMemoire);
    }
    if (!attendu) d::alerte(std::string(MSG_DCE_IMPOSSIBLE) + std::string(MSG_DCE_MEMOIRE));
    return issueJson("erreur", std::string(MSG_DCE_MEMOIRE));
  }
  if (!lu) {
    montrerProgression();
    return R"({"enCours":true})";
  }
  std::unique_ptr<PasseEnCours> p = std::move(passe);
  std::optional<json::Value> doc = p->lecture->prendre();
  const std::uint64_t identifiants = p->lecture->plusGrandIdentifiant();
  const LecturePour pour = p->pour;
  SuiteLecture suite = std::move(p->suiteFichier);
  p.reset();
  numeroRepris = numero;
  std::string issue;
  if (pour == LecturePour::Fichier) {
    // Nobody awaits this outcome: the file goes on as it would have.
    if (suite) suite(std::move(doc), identifiants);
    issue = R"({"fini":true})";
  } else if (pour == LecturePour::Chargeur) {
    issue = crochets.chargerLu ? crochets.chargerLu(std::move(doc), identifiants)
                               : issueJson("erreur", "Import du DCE impossible dans cette version.");
  } else if (!doc) {
    d::alerte(std::string(MSG_DCE_ILLISIBLE));
    issue = issueJson("erreur", std::string(MSG_DCE_ILLISIBLE));
  } else {
    // A lone surrogate would make the quote unsaveable.
    json::sansSurrogatIsole(*doc);
    importerFichierLu(std::move(doc));
    issue = issueJson("dceImporte", kMessageDceImporte);
  }
  numeroRepris = 0;
  if (passe && passe->numero == numero) return R"({"enCours":true})";
  fermerRapportDCE();
  return issue;
}

// The open quote's backup before an import that goes on in steps, in a
// step of its own (the backup of a large quote takes tens of
// milliseconds). It closes the quote's windows, the import's own among
// them: the pass is held aside meanwhile, then its window drawn again.
void sauvegarderPendantLImport() {
  std::unique_ptr<PasseEnCours> p = std::move(passe);
  p->sauvegardeAFaire = false;
  sauvegarderAvantImportDCE(p->contexte);
  p->generation = ui::generationDevis();
  passe = std::move(p);
  dessinerProgressionImport(*passe);
}

// The next step of pass `numero`, called by the glue in a task of its own:
// {enCours} while it runs; at its end {fini} ("↻ Relancer"), {dceImporte},
// or {erreur, message} when the import could not end (told to the user
// here, unless the loader awaits the outcome: `attendu`); {dceDecline} when
// the pass was dropped meanwhile.
std::string dcePasseSuite(double numero, bool attendu) {
  if (suiteRelance && suiteRelance->numero == static_cast<long>(numero)) {
    if (!avancerSuiteRelance(*suiteRelance, emscripten_get_now(), DUREE_ETAPE_FIN_MS)) return R"({"enCours":true})";
    suiteRelance.reset();
    return R"({"fini":true})";
  }
  if (!passe || passe->numero != static_cast<long>(numero)) return issueJson("dceDecline", "Import du DCE abandonné");
  if (passe->generation != ui::generationDevis()) {
    // The quote changed without the report closing: the pass is dropped.
    passe.reset();
    return issueJson("dceDecline", "Import du DCE abandonné");
  }
  const double debut = emscripten_get_now();
  if (passe->lecture) return suiteLecture(static_cast<long>(numero), attendu, debut);
  if (passe->sauvegardeAFaire) {
    sauvegarderPendantLImport();
    return R"({"enCours":true})";
  }
  const bool resteLaFin = avancerPasse(*passe, debut);
  if (!resteLaFin || !terminerDansLaTache(debut)) {
    // The text alone changes: nothing else of the page to lay out again.
    // Once only the end is left it comes in the next task, which replaces
    // the window's content: told now, the last count would cost a frame of
    // its own before that task, and be gone with it.
    if (!resteLaFin) montrerProgression();
    return R"({"enCours":true})";
  }
  std::unique_ptr<PasseEnCours> p = std::move(passe);
  if (!p->import) return terminerRelance(std::move(p), true);
  std::string message;
  try {
    terminerImport(std::move(p));
    return issueJson("dceImporte", kMessageDceImporte);
  } catch (const std::bad_alloc&) {
    message = std::string(MSG_DCE_MEMOIRE);
  } catch (const std::exception& e) {
    message = e.what();
  }
  fermerRapportDCE();
  if (!attendu) d::alerte(std::string(MSG_DCE_IMPOSSIBLE) + message);
  return issueJson("erreur", message);
}

// ---- The import's code run before the first import ------------------------
// The engine compiles each of the module's functions the first time it
// runs, quickly and plain, and again, optimized, those that ran long
// enough. The user's first import waited for the compiling of the import's
// code (some 60 ms of the page's time on a busy machine, in its call and
// first steps), and its matching ran mostly plain (about twice the time).
// Once the module is whole, the glue runs that code here in the page's idle
// periods, a slice of each: the import's call on an empty record (refused
// at once: it is no tender) and a step of no pass; then a tender of about
// a thousand lines spread over the catalogue (two for each article of a
// catalogue of up to ARTICLES_ECHAUFFEMENT: a few hundred lines left the
// code that takes each article plain for the import, which the engine
// optimizes only once a function ran long enough), into a quote of its
// own, taken and matched in steps as an import is, and its report's
// markup. Nothing of the page, the open quote, the settings or the dialogs
// is touched; once a report is open or a pass runs (whose import runs that
// code anyway), the rest is dropped.
constexpr std::size_t ARTICLES_ECHAUFFEMENT = 600;
// That tender is taken and matched this many times, each in a quote of its
// own: once left the code run for each line (the sub-detail applied, its
// empty line, the lines' listing) short of the engine's optimizing, which
// then came during the user's import, its matching run plain meanwhile
// (some fifteen functions optimized between the call and the report in
// Chromium; four after this many rounds).
constexpr std::size_t TOURS_ECHAUFFEMENT = 4;

// Every question answered yes, none shown.
class SansQuestion : public Dialogues {
 public:
  void alerter(const std::string&) override {}
  bool confirmer(const std::string&) override { return true; }
  std::optional<std::string> demander(const std::string&, const std::string& p) override { return p; }
};

// A tender of ARTICLES_ECHAUFFEMENT articles spread over `catalogue` (each
// as it is, and with a word more) and one line no article matches.
json::Value dceDEchauffement(const json::Value& catalogue) {
  json::Value articles = json::Value::array();
  const auto article = [&articles](const std::string& designation, const std::string& unite) {
    json::Value a = json::Value::object();
    a.set("ref", "1." + std::to_string(articles.size() + 1));
    a.set("designation", designation);
    a.set("unite", unite);
    a.set("quantite", 2);
    articles.push(std::move(a));
  };
  std::string titreLot = "Lot";
  if (catalogue.isArray()) {
    const std::size_t n = std::min(ARTICLES_ECHAUFFEMENT, catalogue.size());
    for (std::size_t k = 0; k < n; ++k) {
      const json::Value& a = catalogue[k * catalogue.size() / n];
      if (k == 0 && !champTexte(a["lot"]).empty()) titreLot = champTexte(a["lot"]);
      article(champTexte(a["titre"]), champTexte(a["unite"]));
      article(champTexte(a["titre"]) + " selon plans", std::string());
    }
  }
  article("Ouvrage sans équivalent", "U");
  json::Value lot = json::Value::object();
  lot.set("numero", "1");
  lot.set("titre", titreLot);
  lot.set("articles", std::move(articles));
  json::Value lots = json::Value::array();
  lots.push(std::move(lot));
  json::Value doc = json::Value::object();
  doc.set("format", std::string(FORMAT_DCE));
  json::Value operation = json::Value::object();
  operation.set("intitule", "Essai");
  doc.set("operation", std::move(operation));
  doc.set("lots", std::move(lots));
  return doc;
}

// The warm-up under way: its quote, and the pass over its tender.
struct Echauffement {
  SansQuestion oui;
  State devis;
  PasseEnCours passe;
};
std::unique_ptr<Echauffement> echauffement;
bool appelEchauffe = false;
std::size_t toursEchauffement = 0;  // of the tender, ended

void echaufferAppel() {
  try {
    importerDCEPage(json::Value::object());
  } catch (const std::exception&) {
  }
  // No pass runs: a step asked for answers that it was dropped.
  dcePasseSuite(0, false);
  montrerProgression();
}

// The tender's questions, answered, and the head of its quote.
std::unique_ptr<Echauffement> commencerEchauffement() {
  auto e = std::make_unique<Echauffement>();
  e->devis = etatInitial(paysActif());
  e->devis.catalog = etat().catalog.isArray() ? etat().catalog : json::Value::array();
  ContexteImportDCE ctx;
  ctx.actif = paysActif();
  ctx.dialogues = &e->oui;
  ctx.aujourdhui = aujourdhuiIso();
  ImportDCEPrepare import = questionnerImportDCE(
      documentDCEDeFichier(e->devis, dceDEchauffement(e->devis.catalog), paysActif(), maintenantIso()), ctx);
  if (!import.accepte) return nullptr;
  entamerImportDCE(import, e->devis, ctx);
  e->passe.import = std::move(import);
  e->passe.contexte = std::move(ctx);
  return e;
}

// Its end: the quote replaced, the report's markup (thrown away).
void finirEchauffement(Echauffement& e) {
  PasseEnCours& p = e.passe;
  std::string h = fenetreModuleHTML(TITRE_RAPPORT_DCE, LARGEUR_RAPPORT_DCE, progressionImportDCEHTML(p.import->source),
                                    piedRapportDCEHTML()) +
                  progressionRepriseTexte(1, 2) + progressionAssociationTexte(1, 2);
  ResultatImportDCE r = remplacerParImportDCE(e.devis, std::move(*p.import), p.comptes, p.mesure.octets);
  const std::vector<PositionLigne> pos = lignesRapportDCE(e.devis);
  const IndexCatalogue index = indexerCatalogue(e.devis.catalog);
  CandidatsRapport candidats(pos.size());
  h += remarquesImportDCEHTML(r.remarques) +
       rapportDCEHTML(e.devis, index, pos, numerosLignesDevis(e.devis), 1, &candidats) +
       lignesRapportDCEHTML(e.devis, index, pos, {}, 1, std::min(pos.size(), LIGNES_PAR_MORCEAU), false, &candidats);
}

// A slice of the warm-up of about `ms` milliseconds (the first: the call
// alone; the second: the tender's questions and its quote's head): whether
// some is left.
bool dceEchauffer(double ms) {
  if (rapportOuvert || passe) {
    echauffement.reset();
    return false;
  }
  const double debut = emscripten_get_now();
  try {
    if (!appelEchauffe) {
      echaufferAppel();
      appelEchauffe = true;
      return true;
    }
    if (!echauffement) {
      echauffement = commencerEchauffement();
      return echauffement != nullptr;
    }
    if (!avancerPasse(echauffement->passe, debut, ms)) return true;
    finirEchauffement(*echauffement);
    if (++toursEchauffement < TOURS_ECHAUFFEMENT) {
      echauffement.reset();
      return true;
    }
  } catch (const std::exception&) {
  }
  echauffement.reset();
  return false;
}

}  // namespace

ImportDce importerDCEPage(json::Value&& donnees) {
  json::Value doc = documentDCEDeFichier(etat(), std::move(donnees), paysActif(), maintenantIso());
  ContexteImportDCE ctx;
  ctx.actif = paysActif();
  for (const PackPays& p : QUILVOR_PAYS()) ctx.packs.push_back(paysDevis(p));
  ctx.dialogues = &d::dialoguesPage();
  if (crochets.sauvegardeAvantImport) ctx.sauvegarder = crochets.sauvegardeAvantImport();
  ctx.aujourdhui = aujourdhuiIso();
  // The checks and the questions now; then the backup (which closes the
  // quote's windows), the new quote and its matching in steps, the open
  // quote replaced at their end. A small tender read in this call is done
  // in it; a larger one, whose reading already took this task's time, or
  // one read in steps, goes on in the next task with the backup alone.
  ImportDCEPrepare import = questionnerImportDCE(std::move(doc), ctx);
  if (!import.accepte) return ImportDce::Decline;
  const double debut = emscripten_get_now();
  const bool petit = static_cast<std::size_t>(import.resultat.articles) <= ARTICLES_DANS_L_APPEL && !numeroRepris;
  if (petit) sauvegarderAvantImportDCE(ctx);
  passe.reset();
  auto p = std::make_unique<PasseEnCours>();
  p->import = std::move(import);
  p->contexte = std::move(ctx);
  p->sauvegardeAFaire = !petit;
  if (lancerPasse(std::move(p), debut, petit)) {
    std::unique_ptr<PasseEnCours> fini = std::move(passe);
    terminerImport(std::move(fini));
  }
  return ImportDce::Importe;
}

std::optional<std::string> lireDocumentEnEtapesDCE(val texte) {
  if (!texteALireEnEtapesDCE(texte)) return std::nullopt;
  commencerLecture(std::move(texte), LecturePour::Chargeur);
  return issueJson("dceImporte", kMessageDceImporte);
}

void lireFichierEnEtapesDCE(val texte, SuiteLecture lu) {
  commencerLecture(std::move(texte), LecturePour::Fichier, std::move(lu));
}

void ouvrirRapportDCE() {
  rapportOuvert = true;
  dessinerRapport();
}

void redessinerRapportDCE() {
  if (rapportOuvert) dessinerRapport();
}

void fermerRapportDCE() {
  // A pass running drops with its window.
  passe.reset();
  rapportOuvert = false;
  remarquesImport.clear();
  annulerRedessin();
  lignesVisibles.arreter();
  enCours = RapportEnCours();
  val h = d::el(HOTE);
  if (d::existe(h)) d::html(h, "");
}

bool evenementRapportDCE(const std::string& type, const val& ev) {
  if (!rapportOuvert) return false;
  val cible = ev["target"];
  if (d::absent(cible)) return false;
  if (type == "click") {
    // Closed by its buttons only: a click on the backdrop does nothing.
    if (!d::absent(d::plusProche(cible, "#pdCloseX")) || !d::absent(d::plusProche(cible, "#rdFermer"))) {
      if (passe) {
        setSaveMsg(passe->import || passe->lecture ? "Import du DCE abandonné : le devis affiché est inchangé."
                                 : "Association automatique interrompue : le devis est inchangé.");
      }
      fermerRapportDCE();
      return true;
    }
    // The other buttons wait for the end of a running pass.
    if (passe) return true;
    if (!d::absent(d::plusProche(cible, "#rdIA"))) {
      d::notifier("Assistant IA indisponible dans cette version", "alerte");
      return true;
    }
    if (!d::absent(d::plusProche(cible, "#rdRelancer"))) {
      if (!d::confirmer(std::string(QUESTION_RELANCER_DCE))) return true;
      const double debut = emscripten_get_now();
      auto p = std::make_unique<PasseEnCours>();
      p->passe = commencerAssociation(etat());
      p->passeCommencee = true;
      if (lancerPasse(std::move(p), debut)) {
        std::unique_ptr<PasseEnCours> fini = std::move(passe);
        terminerRelance(std::move(fini), false);
      }
      return true;
    }
    return false;
  }
  if (type == "change" && d::aAttribut(cible, "data-rd-lot")) {
    const double lot = num(d::attribut(cible, "data-rd-lot"));
    const double ligne = num(d::attribut(cible, "data-rd-ligne"));
    if (lot < 0 || ligne < 0) return true;
    const auto i = static_cast<std::size_t>(lot);
    const auto j = static_cast<std::size_t>(ligne);
    // While a pass runs the list goes back to what the line holds.
    if (!passe && choisirSousDetailDCE(etat(), i, j, d::valeur(cible))) {
      if (crochets.redessinerLot) crochets.redessinerLot(i);
    }
    majLigneRapport(cible, i, j);
    return true;
  }
  return false;
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(qv_dce) {
  emscripten::function("dceFichierLu", &qv::dceFichierLu);
  emscripten::function("dcePasseSuite", &qv::dcePasseSuite);
  emscripten::function("dceEchauffer", &qv::dceEchauffer);
  emscripten::function("dceVenueSurListe", &qv::dceVenueSurListe);
}
