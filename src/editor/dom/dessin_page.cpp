// The drawing of the editor: its head fields, the lots (each kept when its
// markup did not change, a large quote drawn progressively and its far lots
// light), one lot redrawn after outside changes, and the whole page.
#include "editor/dom/editeur_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <emscripten.h>

#include "editor/dom/partage_page.h"
#include "editor/rendu.h"
#include "model/blocs.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "ui/balisage.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;
namespace b = qv::balise;

namespace {

using d::absent;

// The drawing of the lots (then of the site-needs box) planned by
// renderAllDiffere, 0 when none is pending.
long dessinDiffere = 0;
// Whether that drawing has lots left to draw (not only the box).
bool lotsDifferes = false;

// The first lot's lines past the first screen, held aside after a drawing
// under a window (renderAllDiffere): they come back a piece at a time, each
// after a frame (see retenirLignesPremierLot).
struct LignesRetenues {
  val lot = val::null();
  val tbody = val::null();
  val reste = val::null();  // a fragment, its rows in order
  val cle = val::undefined();
};
LignesRetenues retenues;
long morceauPremierLot = 0;

// The buildings (identifiers and names) as the lots on the page show them,
// in each lot's building selector and the buildings' heads: set when every
// lot is drawn. Renaming a building draws nothing; the lots are then put in
// a new order only after a full drawing.
std::string blocsDessines;

std::string signatureBlocs(const State& s) {
  if (!s.multiBlocs) return std::string();
  std::string sig = "1";
  for (const json::Value& bl : s.blocs.items()) {
    sig += '\n' + champTexte(bl["id"]);
    sig += '\t' + champTexte(bl["nom"]);
  }
  return sig;
}

void abandonnerLignesRetenues() {
  if (morceauPremierLot) minuteur().arreter(morceauPremierLot);
  morceauPremierLot = 0;
  retenues = LignesRetenues();
}

void annulerDessinDiffere() {
  abandonnerLignesRetenues();
  lotsDifferes = false;
  if (!dessinDiffere) return;
  minuteur().arreter(dessinDiffere);
  dessinDiffere = 0;
}

// The key of a lot's markup, in two parts: its markup but for its numbers'
// texts (those its head shows of its number, numerosTeteLot, and the texts
// of its line numbers, the number cells `<td class="l-num">`, left empty),
// then those texts, each part as its length and a 64-bit hash of its bytes,
// eight at a time. A line numbered or no longer numbered in one lot changes
// the numbers of every lot after it and nothing else of theirs, as a lot
// renumbered with its building does: their keys then differ in their second
// part only, and their numbers alone are written again
// (numeroterLotsDepuis). In a large quote (lotsLegers), the key is
// that of the lot's light markup, the form most of its lots are drawn in,
// and that of its markup with fields otherwise: either form tells the
// other, so that a lot is written once for its key and its place on the
// page alike.
struct Empreinte {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  std::size_t n = 0;
  void ajouter(std::string_view m) {
    n += m.size();
    std::size_t i = 0;
    for (; i + 8 <= m.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, m.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
      h ^= h >> 32;
    }
    for (; i < m.size(); ++i) h = (h ^ static_cast<unsigned char>(m[i])) * 0x100000001B3ULL;
    // A piece's end counts: "ab" + "c" and "a" + "bc" differ.
    h = (h ^ m.size()) * 0xFF51AFD7ED558CCDULL;
  }
  std::string texte() const { return std::to_string(n) + ":" + std::to_string(h ^ (h >> 29)); }
};

// Where the head's numbers lie in a lot's markup (ecrireTeteLot): the
// value of its number field, its text when the field is light, and the
// text of the number it shows in its building. Every quote's text in an
// attribute or a text is escaped, so these markers are the writer's own.
std::vector<std::pair<std::size_t, std::size_t>> numerosDansTete(const std::string& m) {
  std::vector<std::pair<std::size_t, std::size_t>> places;
  // The markers as the writer writes them.
  static const std::string champNumero = "data-role=\"sectionnumero\"", affiche = "class=\"sec-affiche\"";
  static const std::string valeur = [] {
    std::string v;
    b::vide(v, "i", {{"value", "-"}});
    return v.substr(2, v.find('-') - 2);
  }();
  static const std::string leger = [] {
    std::string o;
    b::ouvrir(o, "qv-champ");
    return o.substr(0, o.size() - 1);
  }();
  static const std::string finLeger = [] {
    std::string f;
    b::fermer(f, "qv-champ");
    return f;
  }();
  static const std::string finAffiche = [] {
    std::string f;
    b::fermer(f, "span");
    return f;
  }();
  const std::size_t champ = m.find(champNumero);
  if (champ == std::string::npos) return places;
  const std::size_t debutValeur = m.find(valeur, champ);
  const std::size_t finValeur = debutValeur == std::string::npos ? debutValeur : m.find('"', debutValeur + valeur.size());
  if (finValeur == std::string::npos) return places;
  places.emplace_back(debutValeur + valeur.size(), finValeur);
  std::size_t suite = finValeur;
  const std::size_t balise = m.rfind('<', champ);
  if (balise != std::string::npos && m.compare(balise, leger.size(), leger) == 0) {
    const std::size_t texte = m.find('>', finValeur);
    const std::size_t fin = texte == std::string::npos ? texte : m.find(finLeger, texte);
    if (fin == std::string::npos) return places;
    places.emplace_back(texte + 1, fin);
    suite = fin;
  }
  // The shown number comes before the head's end, the first field of the
  // lot after its number field that is not the title's.
  const std::size_t finTete = m.find("data-role=\"sectiontitle\"", suite);
  const std::size_t span = m.find(affiche, suite);
  if (span != std::string::npos && span < finTete) {
    const std::size_t texte = m.find('>', span);
    const std::size_t fin = texte == std::string::npos ? texte : m.find(finAffiche, texte);
    if (fin != std::string::npos) places.emplace_back(texte + 1, fin);
  }
  return places;
}

std::string cleMarkup(const std::string& m) {
  Empreinte balisage, numeros;
  std::size_t debut = 0;
  for (const auto& [texte, fin] : numerosDansTete(m)) {
    balisage.ajouter(std::string_view(m).substr(debut, texte - debut));
    numeros.ajouter(std::string_view(m).substr(texte, fin - texte));
    debut = fin;
  }
  while (true) {
    const std::size_t cellule = m.find(ouvertureCelluleNumero(), debut);
    if (cellule == std::string::npos) break;
    const std::size_t texte = cellule + ouvertureCelluleNumero().size();
    const std::size_t fin = m.find(fermetureCelluleNumero(), texte);
    if (fin == std::string::npos) break;
    balisage.ajouter(std::string_view(m).substr(debut, texte - debut));
    numeros.ajouter(std::string_view(m).substr(texte, fin - texte));
    debut = fin;
  }
  balisage.ajouter(std::string_view(m).substr(debut));
  return balisage.texte() + "|" + numeros.texte();
}

// The second part of the key of a lot whose head's numbers are these
// (numerosTeteLot, escaped) and whose line numbers are these (as its markup
// escapes them, one per line drawn).
std::string cleNumeros(const std::vector<std::string>& tete, const std::vector<std::string>& textes) {
  Empreinte numeros;
  for (const std::string& t : tete) numeros.ajouter(t);
  for (const std::string& t : textes) numeros.ajouter(b::echapper(t));
  return numeros.texte();
}

// Whether the lots of this quote hold so many text fields that those far
// from the screen are drawn light (src/editor/glue-lots.js turns them into
// fields as they near the screen). Never when the page cannot wake them.
bool lotsLegers(const State& s) {
  val veille = val::global("QUILVOR_VEILLE");
  if (absent(veille) || !veille["seuil"].isNumber()) return false;
  const double seuil = veille["seuil"].as<double>();
  double champs = 0;
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    const json::Value& l = sec["lignes"];
    champs += 3 + 4.0 * (l.isArray() ? l.size() : 0);
  }
  // The page judges by the same count while the lots are still being drawn.
  veille.set("champsDevis", champs);
  return champs > seuil;
}

// The lots from index `debut` up to `fin` (shortened to end past
// `octetsMax` bytes of markup), each after its building's head when it
// starts one, in `forme`, put in `groupes` (which follow the lots before
// `debut`); each lot's key, that of its markup in the form `formeCle`,
// pushed to `cles`, and the lots' lines counted into `lignes`.
void lotsAvecCles(GroupesDeLots& groupes, const State& s, std::size_t debut, std::size_t& fin,
                  const NumerosArticles& numeros, FormeChamps forme, FormeChamps formeCle, val& cles,
                  std::size_t octetsMax, std::size_t& lignes) {
  std::size_t octets = 0;
  for (std::size_t i = debut; i < fin; ++i) {
    const json::Value& sec = s.sections[i];
    if (!sec.isObject()) continue;
    const std::string m = lotHTML(s, sec, numeros, forme);
    cles.call<void>("push", cleMarkup(forme == formeCle ? m : lotHTML(s, sec, numeros, formeCle)));
    std::string& h = groupes.lotSuivant(sec);
    ecrireTeteBlocSiDebut(h, s, i);
    h += m;
    octets += m.size();
    lignes += 1 + (sec["lignes"].isArray() ? sec["lignes"].size() : 0);
    if (octets >= octetsMax) fin = i + 1;
  }
}

// Every lot written anew, kLotsParGroupe lots at a time into a list joined
// by the page: the module never holds the markup of a whole large quote. In
// a large quote, the lots after the first piece are drawn light. Each lot
// takes the key of its markup, as a progressive drawing gives it.
void ecrireTousLesLots(const State& s, const NumerosArticles& numeros) {
  const std::size_t n = s.sections.size();
  const bool legers = lotsLegers(s);
  const FormeChamps formeCle = legers ? FormeChamps::Legers : FormeChamps::Champs;
  val morceaux = val::array(), cles = val::array();
  std::size_t lignes = 0;
  GroupesDeLots groupes(s, 0);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    for (std::size_t lots = 0; j < n && lots < kLotsParGroupe; ++j) lots += s.sections[j].isObject() ? 1 : 0;
    const FormeChamps forme = legers && i > 0 ? FormeChamps::Legers : FormeChamps::Champs;
    lotsAvecCles(groupes, s, i, j, numeros, forme, formeCle, cles, SIZE_MAX, lignes);
    morceaux.call<void>("push", d::texteJs(groupes.prendre()));
    i = j;
  }
  morceaux.call<void>("push", d::texteJs(groupes.fin().groupes));
  val conteneur = d::el("sectionsContainer");
  d::html("sectionsContainer", morceaux.call<val>("join", std::string()));
  if (!absent(conteneur)) val::module_property("lotsDessines").call<void>("marquer", conteneur, cles);
}

// The last lot on the page (in the last group), or null.
val dernierLotDessine(const val& conteneur) {
  val groupe = conteneur["lastElementChild"];
  return absent(groupe) ? groupe : groupe["lastElementChild"];
}

// Lines of the text given by the page, one per lot element.
std::vector<std::string> lignesTexte(const std::string& texte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = texte.find('\n', debut);
    lignes.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return lignes;
}

// A field of the head given its value when it shows another: setting a
// field's value, even to the same one, moves its caret, and a list's makes
// Chromium's form handling walk every field of the page.
void valeurEntete(const char* id, const std::string& v) {
  val e = d::el(id);
  if (d::existe(e) && e["value"].as<std::string>() != v) d::valeur(e, v);
}

// The quote's own fields and options of the editor's head.
void renderEntete(State& s) {
  // A quote loaded or started anew has closed the situations window.
  if (!s.fenetres.situationsOuvert) d::html("situationsContainer", "");
  valeurEntete("devisNumero", champTexte(s.devisNumero));
  valeurEntete("dateDevis", champTexte(s.dateDevis));
  majSelecteurStatut();
  valeurEntete("clientNom", champTexte(s.clientNom));
  valeurEntete("clientAdresse", champTexte(s.clientAdresse));
  valeurEntete("objet", champTexte(s.objet));
  valeurEntete("adresseChantier", champTexte(s.adresseChantier));
  valeurEntete("remise", champTexte(s.remise));
  valeurEntete("tvaRate", champTexte(s.tvaRate));
  d::coche("multiBlocsCheck", s.multiBlocs);
  d::afficher("nbBlocsZone", s.multiBlocs);
  valeurEntete("nbBlocsInput", std::to_string(nombreBlocsAffiche(s)));
  valeurEntete("blocNumerotationSelect", s.blocNumerotation == "parBloc" ? "parBloc" : "continue");
}

// Lines drawn in the first task when the lots follow a window drawn first;
// each next task draws as many lines as fit in DUREE_TACHE_MS at the pace
// the previous one took (the page's parsing of the markup included), so
// that the page answers between tasks on a slow or busy machine as on a
// fast one. The count moves by at most a factor of two from one task to
// the next, within LIGNES_TACHE_MIN and LIGNES_TACHE_MAX.
constexpr std::size_t LIGNES_PAR_TACHE = 250;
constexpr double DUREE_TACHE_MS = 40;
constexpr std::size_t LIGNES_TACHE_MIN = 20;
constexpr std::size_t LIGNES_TACHE_MAX = 2000;
// And at most this much markup per task, whatever the pace: the page's
// parsing of it, and the layout that follows, grow with its size and
// vary with the machine's load more than the module's writing does (about
// 50 ms of parsing for 192 KB in Chromium on a busy machine).
constexpr std::size_t OCTETS_TACHE_MAX = 96 * 1024;
// Lines drawn at once when a quote is loaded: a tall screen's worth, so that
// what the user sees first costs the page little more than reading the
// document.
constexpr std::size_t LIGNES_PREMIER_ECRAN = 30;

// After a drawing under a window that covers the editor (the tender's
// report), the first lot's lines past LIGNES_PREMIER_ECRAN are taken out
// of the page right after their markup is read, and put back this many at
// a time, each piece in a task of its own after the frame that shows the
// one before: the first lot lies on screen behind the window, so the frame
// after its drawing laid out its hundred lines of fields at once (about
// 3,000 boxes: 100 to 250 ms of the page's time on a busy machine). Until
// the last piece the lot has no key: a full drawing meanwhile writes it
// whole again, and a lot drawn again drops what was held aside.
constexpr std::size_t LIGNES_PAR_MORCEAU_PREMIER_LOT = 25;

void rendreLignesRetenues() {
  morceauPremierLot = 0;
  LignesRetenues& r = retenues;
  if (absent(r.reste) || !r.lot["isConnected"].as<bool>() || !d::contient(r.lot, r.tbody)) {
    retenues = LignesRetenues();
    return;
  }
  val morceau = d::document().call<val>("createDocumentFragment");
  for (std::size_t k = 0; k < LIGNES_PAR_MORCEAU_PREMIER_LOT; ++k) {
    val ligne = r.reste["firstChild"];
    if (absent(ligne)) break;
    morceau.call<void>("appendChild", ligne);
  }
  r.tbody.call<void>("appendChild", morceau);
  if (!absent(r.reste["firstChild"])) {
    morceauPremierLot = minuteur().apresImage(&rendreLignesRetenues);
    return;
  }
  // Whole again: the key of its markup back.
  r.lot.set("__qvCle", r.cle);
  retenues = LignesRetenues();
}

void retenirLignesPremierLot(const val& conteneur) {
  abandonnerLignesRetenues();
  val lot = d::premier(conteneur, ".section");
  if (absent(lot)) return;
  val tbody = d::premier(lot, ".section-body > table > tbody");
  if (absent(tbody)) return;
  val lignes = tbody["children"];
  if (lignes["length"].as<std::size_t>() <= LIGNES_PREMIER_ECRAN) return;
  val etendue = d::document().call<val>("createRange");
  etendue.call<void>("setStartBefore", lignes[LIGNES_PREMIER_ECRAN]);
  etendue.call<void>("setEndAfter", tbody["lastChild"]);
  retenues.lot = lot;
  retenues.tbody = tbody;
  retenues.reste = etendue.call<val>("extractContents");
  retenues.cle = lot["__qvCle"];
  lot.set("__qvCle", val::undefined());
  morceauPremierLot = minuteur().apresImage(&rendreLignesRetenues);
}

// The lines the next task draws, after `lignes` lines took `ms`.
std::size_t lignesTacheSuivante(std::size_t lignes, double ms) {
  const double juste = ms > 0 ? static_cast<double>(lignes) * DUREE_TACHE_MS / ms : 2.0 * lignes;
  const double borne = std::clamp(juste, lignes / 2.0, 2.0 * lignes);
  return std::clamp(static_cast<std::size_t>(borne), LIGNES_TACHE_MIN, LIGNES_TACHE_MAX);
}

// The end of the piece of lots from position `debut` holding about
// `lignesParTache` lines (a lot's head counted as one).
std::size_t finPiece(const State& s, std::size_t debut, std::size_t lignesParTache) {
  const std::size_t n = s.sections.isArray() ? s.sections.size() : 0;
  std::size_t fin = debut;
  std::size_t lignes = 0;
  while (fin < n && lignes < lignesParTache) {
    const json::Value& l = s.sections[fin]["lignes"];
    lignes += 1 + (l.isArray() ? l.size() : 0);
    ++fin;
  }
  return fin;
}

// The lots from position `debut` on, about `lignesParTache` lines in this
// task, appended to those drawn before; the next lots after a frame, in a
// task sized by this one's time; then the site-needs box in a task of its own.
// With `premierLotEnMorceaux`, the first lot's lines past the first screen
// come in pieces of their own (retenirLignesPremierLot).
void dessinerLotsDepuis(std::size_t debut, std::size_t lignesParTache = LIGNES_PAR_TACHE,
                        bool premierLotEnMorceaux = false) {
  const double debutTache = emscripten_get_now();
  State& s = etat();
  val conteneur = d::el("sectionsContainer");
  if (!d::existe(conteneur)) return;
  const std::size_t n = s.sections.isArray() ? s.sections.size() : 0;
  // The lots on the page must be the `debut` first ones; if anything else
  // happened to them meanwhile, the whole is drawn now.
  if (debut > 0) {
    val dernier = dernierLotDessine(conteneur);
    if (debut > n || absent(dernier) || d::attribut(dernier, "data-sec") != champTexte(s.sections[debut - 1]["id"])) {
      renderSections();
      return;
    }
  }
  std::size_t fin = finPiece(s, debut, lignesParTache);
  std::size_t lignes = 0;
  // The numbers of these lots' lines only (the whole table costs about as
  // much as drawing a thousand lines).
  const NumerosArticles numeros = numerosLignesDevis(s, debut, fin);
  // After the first piece, the lots of a large quote are drawn light: the
  // page turns those that near the screen into fields.
  const bool grand = lotsLegers(s);
  const FormeChamps forme = debut > 0 && grand ? FormeChamps::Legers : FormeChamps::Champs;
  const FormeChamps formeCle = grand ? FormeChamps::Legers : FormeChamps::Champs;
  // The lots that complete the last group drawn, then the next groups: one
  // element per lot, each given the key of its markup as a full drawing
  // gives it, so that the next full drawing keeps those unchanged; the task
  // ends early past its share of markup.
  val cles = val::array();
  GroupesDeLots groupes(s, debut);
  lotsAvecCles(groupes, s, debut, fin, numeros, forme, formeCle, cles, OCTETS_TACHE_MAX, lignes);
  const MorceauLots m = groupes.fin();
  val::module_property("lotsDessines")
      .call<void>("ajouter", conteneur, d::texteJs(m.suite), d::texteJs(m.groupes), cles);
  if (premierLotEnMorceaux && debut == 0) retenirLignesPremierLot(conteneur);
  if (fin < n) {
    const std::size_t suivantes = lignesTacheSuivante(lignes, emscripten_get_now() - debutTache);
    dessinDiffere = minuteur().apresImage([fin, suivantes] {
      dessinDiffere = 0;
      lotsDifferes = false;
      dessinerLotsDepuis(fin, suivantes);
    });
    lotsDifferes = true;
    return;
  }
  dessinDiffere = minuteur().apresImage([] {
    dessinDiffere = 0;
    crochet(crochets.redessinerBesoins);
  });
}

// What a progressive drawing shows at once: the head, no lot of the previous
// quote, the discount notice and the totals; the lots follow. With
// `recapEnsuite`, the recap's rows (one per lot, below the lots) follow too,
// in a task of their own after the next frame.
void preparerDessinProgressif(State& s, bool recapEnsuite = false) {
  renderEntete(s);
  annulerDessinDiffere();
  if (s.multiBlocs) assurerBlocsValides(s);
  blocsDessines = signatureBlocs(s);
  d::html("sectionsContainer", "");
  signalerRemise();
  if (!recapEnsuite) {
    renderTotals();
    return;
  }
  suivi.recalculer(s);
  afficherTotaux(Recap::Aucun);
  differerRecap();
}

// Whether the page shows the lots of this quote, the same ones in the same
// order (the quote loaded again: the service's version after a conflict).
bool memesLotsAffiches(const State& s) {
  val conteneur = d::el("sectionsContainer");
  if (!d::existe(conteneur) || !s.sections.isArray() || multiBlocsActifs(s)) return false;
  std::string ids;
  bool premier = true;
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    if (!premier) ids += '\n';
    premier = false;
    ids += champTexte(sec["id"]);
  }
  return d::texteCpp(val::module_property("lotsDessines").call<val>("ids", conteneur)) == ids;
}

// Whether the lot drawn at `position` as the lot `id` may be made like its
// new markup in place (lotsDessines.accorder, which keeps every node its new
// form leaves as it is and gives a field changed on the page the value its
// markup gives): it is the lot a full drawing puts there (a building's
// head before it is not part of it), and none of its lines is held aside
// (those come back later, into the element they were taken from).
bool lotAccordable(const State& s, const std::vector<std::string>& idsDessines, std::size_t position,
                   const std::string& id) {
  if (position >= idsDessines.size() || idsDessines[position] != id) return false;
  return absent(retenues.lot) || d::attribut(retenues.lot, "data-sec") != id;
}

// The identifiers of the lots on the page, in order.
std::vector<std::string> idsDessines(const val& conteneur) {
  return lignesTexte(d::texteCpp(val::module_property("lotsDessines").call<val>("ids", conteneur)));
}

// The lots to draw again, by their place among the lots on the page: made
// like their new markup in place, or written anew.
struct LotsARedessiner {
  val positions = val::array(), morceaux = val::array(), cles = val::array();
  bool vide = true;
  void ajouter(std::size_t position, const std::string& m, const std::string& cle) {
    positions.call<void>("push", position);
    morceaux.call<void>("push", d::texteJs(m));
    cles.call<void>("push", cle);
    vide = false;
  }
};

// The texts of the number cells of a lot as its markup writes them, one per
// line drawn (none when it is folded).
std::vector<std::string> numerosMontres(const State& s, const json::Value& sec, const NumerosArticles& numeros) {
  std::vector<std::string> textes;
  if (s.fenetres.collapsed[champTexte(sec["id"])].truthy()) return textes;
  for (const json::Value& l : sec["lignes"].items()) {
    auto n = numeros.find(champTexte(l["id"]));
    textes.push_back(n == numeros.end() ? std::string() : n->second);
  }
  return textes;
}

// The lots from the one at index `debut` on given the numbers of their lines,
// in their number cells alone (lotsDessines.numeroter; a light lot far from
// the screen takes them when it wakes), the rest of each lot left as it is:
// what a line numbered or no longer numbered before them, or a lot with
// numbered lines removed, added or moved before them, changes in them.
// False, with nothing done, when the lots on the page are not the quote's
// from there on (those not drawn yet aside: they are drawn with their
// numbers) or one of them was drawn without a key.
// `dessines`: the identifiers of the lots on the page, when the caller has
// just read them.
bool numeroterLotsDepuis(const State& s, std::size_t debut, const std::vector<std::string>* dessines = nullptr) {
  val conteneur = d::el("sectionsContainer");
  if (absent(conteneur)) return false;
  const std::size_t n = s.sections.size();
  if (debut >= n) return true;
  val lots = val::module_property("lotsDessines");
  const std::vector<std::string> lus = dessines ? std::vector<std::string>() : idsDessines(conteneur);
  const std::vector<std::string>& ids = dessines ? *dessines : lus;
  const std::vector<std::string> cles = lignesTexte(d::texteCpp(lots.call<val>("cles", conteneur)));
  const NumerosArticles numeros = numerosLignesDevis(s, debut, n);
  const std::vector<std::string> affiches = numerosAffiches(s);
  const FormeChamps formeCle = lotsLegers(s) ? FormeChamps::Legers : FormeChamps::Champs;
  // One text for the page (JSON), read at once: for each lot, its place,
  // its line numbers, its key's second part, its number and the number it
  // shows (null when none). Several hundred lots passed value by value made
  // thousands of calls into the page.
  json::Value aNumeroter = json::Value::array();
  std::vector<std::size_t> positions;
  std::vector<std::size_t> indexes;
  std::unordered_set<std::string> vus;
  std::size_t position = rangLot(s, debut);
  for (std::size_t i = debut; i < n && position < ids.size(); ++i) {
    const json::Value& sec = s.sections[i];
    if (!sec.isObject()) continue;
    const std::size_t p = position++;
    // A shared identifier shows its first lot's number in its building
    // (numeroAffiche), which numerosAffiches does not give.
    if (ids[p] != champTexte(sec["id"]) || p >= cles.size() || !vus.insert(ids[p]).second) return false;
    const std::size_t barre = cles[p].find('|');
    if (barre == std::string::npos) return false;
    const std::vector<std::string> numerosLot = numerosMontres(s, sec, numeros);
    std::string suffixe = cleNumeros(numerosTeteLot(s, sec, affiches[i], formeCle), numerosLot);
    if (cles[p].compare(barre + 1, std::string::npos, suffixe) == 0) continue;
    std::string texte;
    for (std::size_t k = 0; k < numerosLot.size(); ++k) {
      if (numerosLot[k].find('\n') != std::string::npos) return false;
      if (k > 0) texte += '\n';
      texte += numerosLot[k];
    }
    // The number as its field holds it (a light field's text leaves out line
    // feeds, which a number does not hold).
    const std::string numero = numeroChampLot(sec);
    if (numero.find_first_of("\r\n") != std::string::npos) return false;
    json::Value lot = json::Value::array();
    lot.push(p);
    lot.push(std::move(texte));
    lot.push(std::move(suffixe));
    lot.push(numero);
    lot.push(montreNumeroDansBloc(s, sec) ? json::Value(texteNumeroDansBloc(affiches[i])) : json::Value());
    aNumeroter.push(std::move(lot));
    positions.push_back(p);
    indexes.push_back(i);
  }
  if (indexes.empty()) return true;
  // A lot whose rows are not its lines, or whose head does not show its
  // numbers where they were (not expected), is made like its markup in place.
  const val rates = lots.call<val>("numeroter", conteneur, d::texteJs(json::stringify(aNumeroter)));
  const std::size_t nRates = rates["length"].as<std::size_t>();
  if (nRates == 0) return true;
  LotsARedessiner aRefaire;
  for (std::size_t k = 0; k < nRates; ++k) {
    const std::size_t r = rates[k].as<std::size_t>();
    const json::Value& sec = s.sections[indexes[r]];
    const std::string m = lotHTML(s, sec, numeros);
    const std::size_t p = positions[r];
    aRefaire.ajouter(p, m, cleMarkup(formeCle == FormeChamps::Champs ? m : lotHTML(s, sec, numeros, formeCle)));
  }
  lots.call<void>("accorder", conteneur, aRefaire.positions, aRefaire.morceaux, aRefaire.cles);
  return true;
}

// The lots on the page made the quote's lots in its order, matched by their
// identifiers (src/editor/glue-ordre-lots.js): a lot removed from the quote
// leaves the page, a lot not on the page is drawn alone and put at its
// place, a lot whose place changed is moved with its element, each
// building's head goes before its first lot (kept when it stays as it
// was), and the groups are filled again as a full drawing fills them. What
// each lot shows is left as it is: the caller draws again what changed in
// them. False, with nothing done, when a lot cannot be told by its
// identifier (one shared, empty or with a line feed, on the page or in the
// quote) or names no building while they are on, the buildings changed
// since the lots were drawn, a drawing of the lots is pending or the first
// lot's lines are held aside. `dessines`: the identifiers of the lots on
// the page; once done, those of the lots now there (over the hundreds of
// lots of a large quote, each reading walks them all).
bool ordonnerLots(const State& s, std::vector<std::string>& dessines) {
  val conteneur = d::el("sectionsContainer");
  if (absent(conteneur) || !s.sections.isArray() || dessinDiffere || !absent(retenues.lot) ||
      conteneur["childElementCount"].as<std::size_t>() == 0 || signatureBlocs(s) != blocsDessines) {
    return false;
  }
  const std::unordered_set<std::string> surLaPage(dessines.begin(), dessines.end());
  if (surLaPage.size() != dessines.size()) return false;
  std::unordered_set<std::string> vus;
  std::string cible;
  LotsARedessiner neufs;
  val positionsTetes = val::array(), tetes = val::array(), tailles = val::array();
  const bool legers = lotsLegers(s);
  CoupeGroupesLots coupe;
  std::size_t rang = 0, dansGroupe = 0;
  for (std::size_t i = 0; i < s.sections.size(); ++i) {
    const json::Value& sec = s.sections[i];
    if (!sec.isObject()) continue;
    const std::string id = champTexte(sec["id"]);
    if (id.empty() || id.find('\n') != std::string::npos || !vus.insert(id).second) return false;
    if (s.multiBlocs && !trouverBloc(s, champTexte(sec["blocId"]))) return false;
    if (rang > 0) cible += '\n';
    cible += id;
    std::string tete;
    ecrireTeteBlocSiDebut(tete, s, i);
    if (!tete.empty()) {
      positionsTetes.call<void>("push", rang);
      tetes.call<void>("push", d::texteJs(tete));
    }
    if (!surLaPage.count(id)) {
      // A new lot is drawn with its fields, as a full drawing draws it.
      const NumerosArticles numeros = numerosLignesDevis(s, i, i + 1);
      const std::string m = lotHTML(s, sec, numeros);
      neufs.ajouter(rang, m, cleMarkup(legers ? lotHTML(s, sec, numeros, FormeChamps::Legers) : m));
    }
    ++rang;
    ++dansGroupe;
    if (coupe.lot(id)) {
      tailles.call<void>("push", dansGroupe);
      dansGroupe = 0;
    }
  }
  if (dansGroupe > 0) tailles.call<void>("push", dansGroupe);
  if (!val::global("QUILVOR_LOTS_GLUE")
           .call<bool>("ordonner", conteneur, d::texteJs(cible), neufs.positions, neufs.morceaux, neufs.cles,
                       positionsTetes, tetes, d::texteJs(ouvertureGroupeLots() + fermetureGroupeLots()), tailles)) {
    return false;
  }
  // The lots now on the page, checked: a full drawing follows otherwise.
  dessines = idsDessines(conteneur);
  return dessines == lignesTexte(cible);
}

// What a lot's head shows that the other lots decide, for each lot: its
// number (renumbered with the buildings) and the number it shows (by its
// rank in its building when the lots are numbered building by building).
std::unordered_map<std::string, std::string> tetesDesLots(const State& s) {
  std::unordered_map<std::string, std::string> tetes;
  if (!s.sections.isArray()) return tetes;
  const std::vector<std::string> affiches = numerosAffiches(s);
  for (std::size_t i = 0; i < s.sections.size(); ++i) {
    const json::Value& sec = s.sections[i];
    if (sec.isObject()) tetes[champTexte(sec["id"])] = champTexte(sec["numero"]) + '\n' + affiches[i];
  }
  return tetes;
}

// The lots at these indexes of the sections drawn again in place
// (lotsDessines.accorder), each in the form it has on the page (light far
// from the screen in a large quote), with the key a full drawing gives it.
void accorderLots(const State& s, const std::vector<std::size_t>& indexes) {
  if (indexes.empty()) return;
  val conteneur = d::el("sectionsContainer");
  val lots = val::module_property("lotsDessines");
  const bool legers = lotsLegers(s);
  // Only these lots are searched for a light field.
  val positions = val::array();
  for (const std::size_t i : indexes) positions.call<void>("push", rangLot(s, i));
  const std::string marques = legers ? d::texteCpp(lots.call<val>("legers", conteneur, positions)) : std::string();
  LotsARedessiner aRefaire;
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    const std::size_t i = indexes[k];
    const json::Value& sec = s.sections[i];
    const std::size_t position = rangLot(s, i);
    const NumerosArticles numeros = numerosLignesDevis(s, i, i + 1);
    const bool leger = legers && k < marques.size() && marques[k] == '1';
    const std::string m = lotHTML(s, sec, numeros, leger ? FormeChamps::Legers : FormeChamps::Champs);
    aRefaire.ajouter(position, m, cleMarkup(legers == leger ? m : lotHTML(s, sec, numeros, legers ? FormeChamps::Legers : FormeChamps::Champs)));
  }
  lots.call<void>("accorder", conteneur, aRefaire.positions, aRefaire.morceaux, aRefaire.cles);
}

}  // namespace

void renderSections() {
  State& s = etat();
  // Drawn now: a pending drawing of the lots has nothing left to do.
  const bool dessinEnCours = dessinDiffere != 0 && lotsDifferes;
  annulerDessinDiffere();
  if (s.multiBlocs) assurerBlocsValides(s);
  blocsDessines = signatureBlocs(s);
  const NumerosArticles numeros = numerosLignesDevis(s);
  val conteneur = d::el("sectionsContainer");
  if (absent(conteneur) || multiBlocsActifs(s)) {
    ecrireTousLesLots(s, numeros);
    crochet(crochets.planifierBesoins);
    return;
  }
  // One element per lot: a lot whose markup is the one its element was drawn
  // from, and whose fields are untouched, is kept as it is; one that changed
  // is made like its new markup in place where it may be (lotAccordable),
  // written anew otherwise. The page then builds only what changed, instead
  // of every lot of the quote.
  val lots = val::module_property("lotsDessines");
  std::vector<std::string> avant, ids;
  // In a large quote, a lot drawn anew whose element was light (far from
  // the screen) is drawn light again; the others, and new lots, as fields.
  std::unordered_map<std::string, bool> legerAvant;
  const bool legers = lotsLegers(s);
  if (conteneur["childElementCount"].as<std::size_t>() > 0) {
    avant = lignesTexte(d::texteCpp(lots.call<val>("cles", conteneur)));
    ids = idsDessines(conteneur);
    if (legers) {
      const std::string marques = d::texteCpp(lots.call<val>("legers", conteneur));
      for (std::size_t i = 0; i < ids.size() && i < marques.size(); ++i) legerAvant[ids[i]] = marques[i] == '1';
    }
  } else if (dessinEnCours && legers) {
    // Nothing on the page yet, a drawing of the lots pending: the lots as
    // an opening draws them, those of the first screen with fields and the
    // others light (drawn as fields, each far one would be put to sleep
    // field by field by the page, reading every attribute of the lots).
    const std::size_t finPremiere = finPiece(s, 0, LIGNES_PREMIER_ECRAN);
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
      const json::Value& sec = s.sections[i];
      if (sec.isObject()) legerAvant.emplace(champTexte(sec["id"]), i >= finPremiere);
    }
  }
  auto forme = [&](const json::Value& sec) {
    if (!legers) return FormeChamps::Champs;
    auto t = legerAvant.find(champTexte(sec["id"]));
    return t != legerAvant.end() && t->second ? FormeChamps::Legers : FormeChamps::Champs;
  };
  // The markup put on the page for a lot whose markup in the key's form is
  // `m`.
  const FormeChamps formeCle = legers ? FormeChamps::Legers : FormeChamps::Champs;
  auto aPoser = [&](const json::Value& sec, const std::string& m) {
    return forme(sec) == formeCle ? m : lotHTML(s, sec, numeros, forme(sec));
  };
  std::size_t nLots = 0;
  for (const json::Value& sec : s.sections.items()) nLots += sec.isObject() ? 1 : 0;
  // Lots added after those on the page (a new lot takes the next number):
  // those on the page are drawn at their places, the new ones appended, in
  // their groups as a full drawing puts them. While a drawing of the lots
  // was pending, those appended are the ones it had yet to draw: light in
  // a large quote, as it would have drawn them (drawn as fields, each far
  // one would be put to sleep field by field by the page, which then reads
  // every attribute of the lots: a million strings and a hundred thousand
  // elements made at a quote's bound of lots, left for the collector).
  const bool ajoutesLegers = dessinEnCours && legers;
  bool ajoutesEnFin = !avant.empty() && avant.size() < nLots && ids.size() == avant.size();
  for (std::size_t i = 0, k = 0; ajoutesEnFin && k < ids.size(); ++i) {
    if (!s.sections[i].isObject()) continue;
    ajoutesEnFin = champTexte(s.sections[i]["id"]) == ids[k++];
  }
  const bool memesPlaces = avant.size() == nLots || ajoutesEnFin;
  std::vector<const json::Value*> parPlace;
  std::vector<std::string> nouvelles;
  LotsARedessiner enPlace, aNeuf;
  val toutes = val::array(), candidats = val::array(), clesAjoutes = val::array();
  std::optional<GroupesDeLots> ajoutes;
  std::size_t gardes = 0, index = 0;
  for (const json::Value& sec : s.sections.items()) {
    const std::size_t indexSection = index++;
    if (!sec.isObject()) continue;
    const std::size_t i = parPlace.size();
    parPlace.push_back(&sec);
    const std::string m = lotHTML(s, sec, numeros, formeCle);
    nouvelles.push_back(cleMarkup(m));
    toutes.call<void>("push", nouvelles.back());
    if (ajoutesEnFin && i >= avant.size()) {
      if (!ajoutes) ajoutes.emplace(s, indexSection);
      ajoutes->lotSuivant(sec) += ajoutesLegers ? m : aPoser(sec, m);
      clesAjoutes.call<void>("push", nouvelles.back());
    } else if (memesPlaces && avant[i] == nouvelles.back()) {
      candidats.call<void>("push", i);
      ++gardes;
    } else if (memesPlaces && lotAccordable(s, ids, i, champTexte(sec["id"]))) {
      enPlace.ajouter(i, aPoser(sec, m), nouvelles.back());
    } else {
      aNeuf.ajouter(i, aPoser(sec, m), nouvelles.back());
    }
  }
  if (gardes > 0) {
    // A kept lot with a field changed on the page is drawn again after all.
    const val touches = lots.call<val>("touches", conteneur, candidats);
    const std::size_t n = touches["length"].as<std::size_t>();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = touches[k].as<std::size_t>();
      const json::Value& sec = *parPlace[i];
      const std::string m = lotHTML(s, sec, numeros, forme(sec));
      if (lotAccordable(s, ids, i, champTexte(sec["id"]))) enPlace.ajouter(i, m, nouvelles[i]);
      else aNeuf.ajouter(i, m, nouvelles[i]);
      --gardes;
    }
  }
  if (gardes == 0 && enPlace.vide) {
    // Nothing to keep: the whole content at once, in the quote's order, the
    // lots in their groups.
    const bool enOrdre = !ajoutes && aNeuf.positions.call<val>("every", lots["enOrdre"]).as<bool>();
    val tout = val::array();
    const val ouverture = d::texteJs(ouvertureGroupeLots()), fermeture = d::texteJs(fermetureGroupeLots());
    CoupeGroupesLots coupe;
    for (std::size_t k = 0; k < parPlace.size(); ++k) {
      if (coupe.dansGroupe() == 0) {
        if (k > 0) tout.call<void>("push", fermeture);
        tout.call<void>("push", ouverture);
      }
      coupe.lot(champTexte((*parPlace[k])["id"]));
      tout.call<void>("push",
                      enOrdre ? aNeuf.morceaux[k] : d::texteJs(lotHTML(s, *parPlace[k], numeros, forme(*parPlace[k]))));
    }
    if (!parPlace.empty()) tout.call<void>("push", fermeture);
    d::html("sectionsContainer", tout.call<val>("join", std::string()));
    lots.call<void>("marquer", conteneur, toutes);
  } else {
    if (!enPlace.vide) lots.call<void>("accorder", conteneur, enPlace.positions, enPlace.morceaux, enPlace.cles);
    if (!aNeuf.vide) lots.call<void>("remplacer", conteneur, aNeuf.positions, aNeuf.morceaux, aNeuf.cles);
    if (ajoutes) {
      const MorceauLots m = ajoutes->fin();
      lots.call<void>("ajouter", conteneur, d::texteJs(m.suite), d::texteJs(m.groupes), clesAjoutes);
    }
  }
  crochet(crochets.planifierBesoins);
}

namespace {
// The lot at index `index` drawn again on the page (its totals aside).
void dessinerLot(const State& s, std::size_t index, DessinLot dessin) {
  const json::Value& sec = s.sections[index];
  // A lot not drawn (its drawing pending) shows the state when it is.
  const std::string id = champTexte(sec["id"]);
  const std::string selecteur = ".section[data-sec=\"" + esc(id) + "\"]";
  val conteneur = d::el("sectionsContainer");
  val ancien = d::premier(conteneur, selecteur);
  if (!absent(ancien)) {
    const NumerosArticles numeros = numerosLignesDevis(s, index, index + 1);
    const std::string m = lotHTML(s, sec, numeros);
    // The key of its markup, as a full drawing gives it.
    const std::string cle = cleMarkup(lotsLegers(s) ? lotHTML(s, sec, numeros, FormeChamps::Legers) : m);
    std::size_t position = 0;
    for (std::size_t k = 0; k < index; ++k) position += s.sections[k].isObject() ? 1 : 0;
    if (dessin == DessinLot::EnPlace && lotAccordable(s, idsDessines(conteneur), position, id)) {
      LotsARedessiner lot;
      lot.ajouter(position, m, cle);
      val::module_property("lotsDessines").call<void>("accorder", conteneur, lot.positions, lot.morceaux, lot.cles);
    } else {
      ancien.set("outerHTML", m);
      val nouveau = d::premier(conteneur, selecteur);
      if (!absent(nouveau)) nouveau.set("__qvCle", val(cle));
    }
  }
}
}  // namespace

void redessinerLot(std::size_t index, DessinLot dessin) {
  State& s = etat();
  if (!s.sections.isArray() || index >= s.sections.size()) return;
  dessinerLot(s, index, dessin);
  // Only that lot read again and its recap rows rewritten; the totals
  // combined from the lots' kept figures.
  const bool toutRelu = suivi.lotChange(s, index);
  afficherTotaux(Recap::Aucun);
  if (toutRelu) afficherRecap(rangsRecap(s, suivi));
  else afficherRecapLot(index);
  crochet(crochets.planifierBesoins);
}

namespace {
// The lot whose article library is open, "" when none is.
std::string bibliothequeOuverte(const State& s) {
  return s.fenetres.libraryOpenFor.isNull() ? std::string() : champTexte(s.fenetres.libraryOpenFor);
}
}  // namespace

AvantActionLot avantActionLot(const std::string& secId) {
  const State& s = etat();
  const json::Value* sec = findSection(s, secId);
  return {secId, sec ? lignesRetenues(*sec).size() : 0, bibliothequeOuverte(s)};
}

void apresActionLot(const AvantActionLot& avant, bool libelle) {
  State& s = etat();
  std::size_t index = 0;
  bool trouve = false, numeros = false;
  // What the lots show besides their own lines may differ when an article
  // library is open on another lot or opened or closed meanwhile (the
  // library is drawn in its lot). A building's head shows its name alone:
  // a lot's lines leave it as it is.
  const std::string bibliotheque = bibliothequeOuverte(s);
  const bool bibliothequeDuLot = bibliotheque == avant.bibliotheque && (bibliotheque.empty() || bibliotheque == avant.secId);
  if (s.sections.isArray() && !avant.secId.empty() && bibliothequeDuLot) {
    for (const json::Value& sec : s.sections.items()) {
      if (sec.isObject() && champTexte(sec["id"]) == avant.secId) {
        trouve = true;
        // Continuous numbering counts the numbered lines of the lots
        // before: the lots after it show other numbers when its count
        // changed.
        numeros = lignesRetenues(sec).size() != avant.numerotees;
        break;
      }
      ++index;
    }
  }
  // The later lots' numbers first: drawn in place, the lot takes the
  // numbers its markup gives.
  if (!trouve || (numeros && !numeroterLotsDepuis(s, index + 1))) {
    renderSections();
    renderTotals();
    return;
  }
  // In place: in Chromium, over the hundreds of lots of a large quote,
  // taking the lot's element out of the page (laid out with
  // content-visibility: auto) or its rate field (a field with a list)
  // costs the next frame some 50 ms each.
  redessinerLot(index, DessinLot::EnPlace);
  if (libelle) afficherRecap(rangsRecap(s, suivi));
}

AvantOrdreLots avantOrdreLots() { return {tetesDesLots(etat())}; }

void apresOrdreLots(const AvantOrdreLots& avantOrdre, const std::string& redessine) {
  State& s = etat();
  // The lot `redessine` is drawn again in place (a lot new to the page is
  // drawn as it is); those whose head shows another number are given their
  // numbers in place (numeroterLotsDepuis), from the first of them or of the
  // places whose lot changed on.
  const auto tetes = tetesDesLots(s);
  std::vector<std::size_t> aRedessiner;
  std::size_t premierRenumerote = s.sections.isArray() ? s.sections.size() : 0;
  for (std::size_t i = 0; s.sections.isArray() && i < s.sections.size(); ++i) {
    const json::Value& sec = s.sections[i];
    if (!sec.isObject()) continue;
    const std::string id = champTexte(sec["id"]);
    const auto t = avantOrdre.tetes.find(id);
    if (id == redessine) aRedessiner.push_back(i);
    else if (t != avantOrdre.tetes.end() && t->second != tetes.at(id)) premierRenumerote = std::min(premierRenumerote, i);
  }
  val conteneur = d::el("sectionsContainer");
  const std::vector<std::string> avant = absent(conteneur) ? std::vector<std::string>() : idsDessines(conteneur);
  std::vector<std::string> dessines = avant;
  if (!ordonnerLots(s, dessines)) {
    renderSections();
    renderTotals();
    return;
  }
  // The lots before the first place whose lot changed show what they
  // showed; from there on, their line numbers may differ (continuous
  // numbering counts the numbered lines of the lots before).
  std::size_t debut = 0;
  for (std::size_t rang = 0; debut < s.sections.size(); ++debut) {
    const json::Value& sec = s.sections[debut];
    if (sec.isObject() && (rang >= avant.size() || avant[rang++] != champTexte(sec["id"]))) break;
  }
  if (!numeroterLotsDepuis(s, std::min(debut, premierRenumerote), &dessines)) {
    renderSections();
    renderTotals();
    return;
  }
  accorderLots(s, aRedessiner);
  crochet(crochets.planifierBesoins);
  renderTotals();
}

void apresLotAjoute(const AvantOrdreLots& avant) { apresOrdreLots(avant); }

void apresBibliotheque(const std::string& ouverteAvant) {
  State& s = etat();
  // The library is drawn in its lot alone: the lot it was open on and the
  // lot it is open on now are drawn again, in place (the buildings' heads
  // stay as they are); every lot when one of them is not found.
  const std::string ouverte = bibliothequeOuverte(s);
  std::vector<std::size_t> indexes;
  bool connus = s.sections.isArray();
  for (const std::string& id : {ouverteAvant, ouverte}) {
    if (!connus || id.empty() || (id == ouverte && id == ouverteAvant && !indexes.empty())) continue;
    connus = false;
    std::size_t index = 0;
    for (const json::Value& sec : s.sections.items()) {
      if (sec.isObject() && champTexte(sec["id"]) == id) {
        indexes.push_back(index);
        connus = true;
        break;
      }
      ++index;
    }
  }
  if (!connus) {
    renderSections();
    return;
  }
  for (const std::size_t index : indexes) redessinerLot(index, DessinLot::EnPlace);
}

namespace {
AvantActionLot& lotFenetreLigne() {
  static AvantActionLot avant;
  return avant;
}
}  // namespace

void noterLotFenetreLigne(const std::string& secId) { lotFenetreLigne() = avantActionLot(secId); }

void redessinerApresFenetreLigne() { apresActionLot(std::exchange(lotFenetreLigne(), AvantActionLot())); }

void renderAll() {
  State& s = etat();
  renderEntete(s);
  renderSections();
  signalerRemise();
  renderTotals();
  crochet(crochets.redessinerBesoins);
}

void renderAllDiffere() {
  preparerDessinProgressif(etat(), true);
  dessinDiffere = minuteur().apresImage([] {
    dessinDiffere = 0;
    lotsDifferes = false;
    dessinerLotsDepuis(0, LIGNES_PAR_TACHE, true);
  });
  lotsDifferes = true;
}

void renderAllPremierEcran() {
  State& s = etat();
  // The same quote again is drawn whole, which keeps the lots that did not
  // change, with their focus and scroll.
  if (memesLotsAffiches(s)) {
    renderAll();
    return;
  }
  // The first screen shows the first lots: when others follow, the recap
  // lies below the screen and waits for the next frame as they do.
  const std::size_t n = s.sections.isArray() ? s.sections.size() : 0;
  preparerDessinProgressif(s, finPiece(s, 0, LIGNES_PREMIER_ECRAN) < n);
  dessinerLotsDepuis(0, LIGNES_PREMIER_ECRAN);
}
}  // namespace qv::editeur
