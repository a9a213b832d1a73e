#include "editor/editeur_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "company/pays.h"
#include "company/produit.h"
#include "editor/passerelle_page.h"
#include "editor/etat_json.h"
#include "editor/rendu.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/limites.h"
#include "model/document.h"
#include "model/resume.h"
#include "model/suivi_totaux.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "prices/defauts.h"
#include "prices/gestion_catalogue.h"
#include "prices/magasin.h"
#include "ui/balisage.h"
#include "ui/dom/fenetres.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie.h"
#include "ui/minuteur.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

namespace {

using d::absent;
std::string e(const std::string& s) { return qv::esc(std::string_view(s)); }

// Questions to the user through the page's synchronous boxes.
Dialogues& dialogues = d::dialoguesPage();

CrochetsEditeur crochets;
void crochet(const std::function<void()>& f) {
  if (f) f();
}

bool devisOuvert() {
  val q = d::quilvor();
  return !absent(q) && !absent(q["courant"]) && q["courant"].as<bool>();
}

// What the totals box and the schedule last showed, so that a keystroke
// rewrites only what changed.
std::string dernierTvaExtra, dernierTvaDetail;
std::vector<RangRecap> recapAffiche;
// The figures of the lots and lines, kept between keystrokes.
SuiviTotaux suivi;

std::string symbole() { return " " + DEV(); }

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

// ---- Redraws ------------------------------------------------------------------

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
  d::valeur(sel, std::string(st.cle));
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
      val champ = d::premier(zone, "[data-role=\"" + role + "\"][data-ech=\"" + e(ech) + "\"]");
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

// The lots that follow the quote's rate show it in their rate field.
void majTauxHerites() {
  const State& s = etat();
  d::pourChaque(d::el("sectionsContainer"), "[data-role=\"sectiontva\"].herite", [&](val champ) {
    const json::Value* sec = findSection(s, d::attribut(champ, "data-sec"));
    if (sec) d::valeur(champ, pctFr(tauxTvaEffectif(*sec, s.tvaRate)));
  });
}

// After a keystroke in a line: its total, the marks of its refused values
// and its lot's total, from what the tracker read.
void majTotauxLigne(const val& champ, const std::string& secId, const std::string& lineId,
                    const ChangementLigne& c) {
  if (!c.trouvee) return;
  const json::Value* l = findLine(etat(), secId, lineId);
  // Searches stay inside the lot being typed in.
  val zone = d::plusProche(champ, ".section");
  if (absent(zone)) zone = d::el("sectionsContainer");
  const std::string sel = "[data-sec=\"" + e(secId) + "\"]";
  const std::string selLigne = sel + "[data-line=\"" + e(lineId) + "\"]";
  const std::string total = money(c.ligne.total);
  d::pourChaque(zone, "[data-role=\"lignetotal\"]" + selLigne, [&](val cellule) { texteEnPlace(cellule, total); });
  // The quantity and price fields are marked while they cannot be read.
  for (const char* nom : {"quantite", "pu"}) {
    const bool quantite = std::string(nom) == "quantite";
    const bool invalide = quantite ? c.ligne.quantiteInvalide : c.ligne.puInvalide;
    d::pourChaque(zone, "[data-role=\"ligne\"][data-field=\"" + std::string(nom) + "\"]" + selLigne, [&](val f) {
      d::classe(f, "saisie-invalide", invalide);
      if (invalide) d::attribut(f, "title", kInfoSaisieInvalide);
      else if (quantite || !l || (*l)["sousDetail"].isNull()) d::retirerAttribut(f, "title");
    });
  }
  const std::string totalLot = totalLotTexte(suivi.totalLot(c.lot));
  d::pourChaque(zone, "[data-role=\"sectiontotal\"]" + sel, [&](val cellule) { texteEnPlace(cellule, totalLot); });
}

json::Value* section(const std::string& id) { return findSection(etat(), id); }

// In-place redraw of the open library after a search keystroke.
void redessinerBibliotheque(const val& champ) {
  State& s = etat();
  val hote = d::plusProche(champ, "[data-library]");
  if (absent(hote)) return;
  const json::Value* sec = section(d::attribut(hote, "data-library"));
  if (!sec) return;
  const d::Focus f = d::focusActuel();
  d::html(hote, libraryPanelHTML(s, *sec));
  d::restaurerCaret(d::premier(hote, "#librarySearchInput"), f.debut, f.fin);
}

void remplirPaysDevis() { paysActif() = paysDevis(PACK()); }

}  // namespace

// ---- Start-up pieces ---------------------------------------------------------------

void appliquerProduitInterface() {
  d::texte("produitBadge", std::string(PRODUIT.court));
  d::style("produitBadge", "background", std::string(PRODUIT.couleur));
  d::titrePage(titreFenetre());
  if (d::existe("btnMetre") && !d::existe("btnDCEImport")) {
    val b = d::document().call<val>("createElement", std::string("button"));
    b.set("type", std::string("button"));
    b.set("id", std::string("btnDCEImport"));
    b.set("title", std::string("Ouvrir le dossier de consultation d'un architecte (fichier .quilvor de QUILVOR CONCEPTEUR) et le chiffrer"));
    d::html(b, balise::texte("span", {}, "📥") + " Ouvrir un DCE");
    d::el("btnMetre").call<void>("after", b);
  }
}

void remplirChoixLots() {
  val sel = d::el("lotChoiceSelect");
  if (d::existe(sel)) {
    val autre = d::premier(sel, "option[value=\"__custom__\"]");
    for (std::string_view t : LOT_CHOICES) {
      val o = d::document().call<val>("createElement", std::string("option"));
      o.set("value", std::string(t));
      o.set("textContent", std::string(t));
      sel.call<void>("insertBefore", o, autre);
    }
  }
  d::attribut("logoQuilvor", "src", LOGO_QUILVOR());
}

void majBadgeCatalogue() { d::texte("catalogNameBadge", texteBadgeCatalogue(etat())); }

// ---- Drawing --------------------------------------------------------------------

// The drawing of the lots (then of the site-needs box) planned by
// renderAllDiffere, 0 when none is pending.
long dessinDiffere = 0;

void annulerDessinDiffere() {
  if (!dessinDiffere) return;
  minuteur().arreter(dessinDiffere);
  dessinDiffere = 0;
}

// Lots drawn per piece of a full drawing: small enough that a piece's markup
// weighs little in the module's memory, large enough that the pieces are few.
constexpr std::size_t kLotsParMorceau = 32;

// The key of a lot's markup: its length and a 64-bit hash of its bytes,
// eight at a time.
std::string cleMarkup(const std::string& m) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ m.size();
  std::size_t i = 0;
  for (; i + 8 <= m.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, m.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  for (; i < m.size(); ++i) h = (h ^ static_cast<unsigned char>(m[i])) * 0x100000001B3ULL;
  h ^= h >> 29;
  return std::to_string(m.size()) + ":" + std::to_string(h);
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

// Every lot written anew, a few lots at a time into a list joined by the
// page: the module never holds the markup of a whole large quote. In a
// large quote, the lots after the first piece are drawn light.
void ecrireTousLesLots(const State& s, const NumerosArticles& numeros) {
  const std::size_t n = s.sections.size();
  const bool legers = lotsLegers(s);
  val morceaux = val::array();
  for (std::size_t i = 0; i < n; i += kLotsParMorceau) {
    const FormeChamps forme = legers && i > 0 ? FormeChamps::Legers : FormeChamps::Champs;
    morceaux.call<void>("push", d::texteJs(sectionsHTML(s, i, std::min(n, i + kLotsParMorceau), numeros, forme)));
  }
  d::html("sectionsContainer", morceaux.call<val>("join", std::string()));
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

void renderSections() {
  State& s = etat();
  // Drawn now: a pending drawing of the lots has nothing left to do.
  annulerDessinDiffere();
  if (s.multiBlocs) assurerBlocsValides(s);
  const NumerosArticles numeros = numerosLignesDevis(s);
  val conteneur = d::el("sectionsContainer");
  if (absent(conteneur) || multiBlocsActifs(s)) {
    ecrireTousLesLots(s, numeros);
    crochet(crochets.planifierBesoins);
    return;
  }
  // One element per lot: a lot whose markup is the one its element was drawn
  // from, and whose fields are untouched, is kept as it is; the page then
  // builds only the lots that changed, instead of every lot of the quote.
  val lots = val::module_property("lotsDessines");
  std::vector<std::string> avant;
  // In a large quote, a lot drawn anew whose element was light (far from
  // the screen) is drawn light again; the others, and new lots, as fields.
  std::unordered_map<std::string, bool> legerAvant;
  const bool legers = lotsLegers(s);
  if (conteneur["childElementCount"].as<std::size_t>() > 0) {
    avant = lignesTexte(d::texteCpp(lots.call<val>("cles", conteneur)));
    if (legers) {
      const std::vector<std::string> ids = lignesTexte(d::texteCpp(lots.call<val>("ids", conteneur)));
      const std::string marques = d::texteCpp(lots.call<val>("legers", conteneur));
      for (std::size_t i = 0; i < ids.size() && i < marques.size(); ++i) legerAvant[ids[i]] = marques[i] == '1';
    }
  }
  auto forme = [&](const json::Value& sec) {
    if (!legers) return FormeChamps::Champs;
    auto t = legerAvant.find(champTexte(sec["id"]));
    return t != legerAvant.end() && t->second ? FormeChamps::Legers : FormeChamps::Champs;
  };
  // The markup put on the page for a lot whose canonical markup is `m`.
  auto aPoser = [&](const json::Value& sec, const std::string& m) {
    return forme(sec) == FormeChamps::Legers ? lotHTML(s, sec, numeros, FormeChamps::Legers) : m;
  };
  std::size_t nLots = 0;
  for (const json::Value& sec : s.sections.items()) nLots += sec.isObject() ? 1 : 0;
  const bool memesPlaces = avant.size() == nLots;
  std::vector<const json::Value*> parPlace;
  std::vector<std::string> nouvelles;
  val positions = val::array(), morceaux = val::array(), cles = val::array(), toutes = val::array();
  val candidats = val::array();
  std::size_t gardes = 0;
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    const std::size_t i = parPlace.size();
    parPlace.push_back(&sec);
    const std::string m = lotHTML(s, sec, numeros);
    nouvelles.push_back(cleMarkup(m));
    toutes.call<void>("push", nouvelles.back());
    if (memesPlaces && avant[i] == nouvelles.back()) {
      candidats.call<void>("push", i);
      ++gardes;
    } else {
      positions.call<void>("push", i);
      morceaux.call<void>("push", d::texteJs(aPoser(sec, m)));
      cles.call<void>("push", nouvelles.back());
    }
  }
  if (gardes > 0) {
    // A kept lot with a field changed on the page is rebuilt after all.
    const val touches = lots.call<val>("touches", conteneur, candidats);
    const std::size_t n = touches["length"].as<std::size_t>();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = touches[k].as<std::size_t>();
      positions.call<void>("push", i);
      morceaux.call<void>("push", d::texteJs(lotHTML(s, *parPlace[i], numeros, forme(*parPlace[i]))));
      cles.call<void>("push", nouvelles[i]);
      --gardes;
    }
  }
  if (gardes == 0) {
    // Nothing to keep: the whole content at once, in the quote's order.
    if (!positions.call<val>("every", lots["enOrdre"]).as<bool>()) {
      morceaux = val::array();
      for (const json::Value* sec : parPlace) morceaux.call<void>("push", d::texteJs(lotHTML(s, *sec, numeros, forme(*sec))));
    }
    d::html("sectionsContainer", morceaux.call<val>("join", std::string()));
    lots.call<void>("marquer", conteneur, toutes);
  } else if (gardes < nLots) {
    lots.call<void>("remplacer", conteneur, positions, morceaux, cles);
  }
  crochet(crochets.planifierBesoins);
}

void redessinerLot(std::size_t index) {
  State& s = etat();
  if (!s.sections.isArray() || index >= s.sections.size()) return;
  const json::Value& sec = s.sections[index];
  // A lot not drawn (its drawing pending) shows the state when it is.
  const std::string selecteur = ".section[data-sec=\"" + e(champTexte(sec["id"])) + "\"]";
  val ancien = d::premier(d::el("sectionsContainer"), selecteur);
  if (!absent(ancien)) {
    const std::string m = lotHTML(s, sec, numerosLignesDevis(s));
    ancien.set("outerHTML", m);
    // The key of its markup, as a full drawing gives it.
    val nouveau = d::premier(d::el("sectionsContainer"), selecteur);
    if (!absent(nouveau) && !multiBlocsActifs(s)) nouveau.set("__qvCle", cleMarkup(m));
  }
  renderTotals();
  crochet(crochets.planifierBesoins);
}

namespace {

// One row of the recap brought to what it must show.
void ecrireRangRecap(val ligne, const RangRecap& avant, const RangRecap& apres) {
  if (apres.genre == RangRecap::Genre::TeteBloc) {
    if (apres.libelle != avant.libelle) d::html(ligne, apres.libelle);
    return;
  }
  if (apres.libelle != avant.libelle) d::html(ligne["firstElementChild"], apres.libelle);
  if (apres.montant != avant.montant) texteEnPlace(ligne["lastElementChild"], apres.montant);
}

// The recap: rewritten whole when its rows differ in number or kind, else
// only the rows that changed.
void afficherRecap(std::vector<RangRecap> rangs) {
  val zone = d::el("recapSections");
  if (!d::existe(zone)) return;
  bool memeForme = rangs.size() == recapAffiche.size() &&
                   zone["childElementCount"].as<std::size_t>() == rangs.size();
  for (std::size_t i = 0; memeForme && i < rangs.size(); ++i) {
    memeForme = rangs[i].genre == recapAffiche[i].genre;
  }
  if (!memeForme) {
    d::html(zone, recapHTML(rangs));
  } else {
    val enfants = zone["children"];
    for (std::size_t i = 0; i < rangs.size(); ++i) {
      const RangRecap& avant = recapAffiche[i];
      if (rangs[i].libelle != avant.libelle || rangs[i].montant != avant.montant)
        ecrireRangRecap(enfants[i], avant, rangs[i]);
    }
  }
  recapAffiche = std::move(rangs);
}

// After a lot's total changed alone: its recap row and its building's.
void afficherRecapLot(std::size_t indexSection) {
  val zone = d::el("recapSections");
  if (!d::existe(zone) || zone["childElementCount"].as<std::size_t>() != recapAffiche.size()) {
    afficherRecap(rangsRecap(etat(), suivi));
    return;
  }
  // Only amounts change there.
  val enfants = zone["children"];
  for (std::size_t k : majRecapLot(recapAffiche, suivi, indexSection))
    texteEnPlace(enfants[k]["lastElementChild"], recapAffiche[k].montant);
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

// The totals box and the schedule from the kept figures, with the recap's
// rows (Tout) or without them (the caller updates them, or they cannot
// have changed).
enum class Recap { Tout, Aucun };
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

}  // namespace

void renderTotals() {
  suivi.recalculer(etat());
  afficherTotaux(Recap::Tout);
}

namespace {

// The quote's own fields and options of the editor's head.
void renderEntete(State& s) {
  // A quote loaded or started anew has closed the situations window.
  if (!s.fenetres.situationsOuvert) d::html("situationsContainer", "");
  d::valeur("devisNumero", champTexte(s.devisNumero));
  d::valeur("dateDevis", champTexte(s.dateDevis));
  majSelecteurStatut();
  d::valeur("clientNom", champTexte(s.clientNom));
  d::valeur("clientAdresse", champTexte(s.clientAdresse));
  d::valeur("objet", champTexte(s.objet));
  d::valeur("adresseChantier", champTexte(s.adresseChantier));
  d::valeur("remise", champTexte(s.remise));
  d::valeur("tvaRate", champTexte(s.tvaRate));
  d::coche("multiBlocsCheck", s.multiBlocs);
  d::afficher("nbBlocsZone", s.multiBlocs);
  d::valeur("nbBlocsInput", std::to_string(nombreBlocsAffiche(s)));
  d::valeur("blocNumerotationSelect", s.blocNumerotation == "parBloc" ? "parBloc" : "continue");
}

}  // namespace

void renderAll() {
  State& s = etat();
  renderEntete(s);
  renderSections();
  signalerRemise();
  renderTotals();
  crochet(crochets.redessinerBesoins);
}

namespace {

// Lines drawn per task when the lots follow a window drawn first: a task
// of a few tens of milliseconds, so that the page answers between them.
constexpr std::size_t LIGNES_PAR_TACHE = 250;
// Lines drawn at once when a quote is loaded: a tall screen's worth, so that
// what the user sees first costs the page little more than reading the
// document.
constexpr std::size_t LIGNES_PREMIER_ECRAN = 30;

// The lots from position `debut` on, about LIGNES_PAR_TACHE lines per task
// (each after a frame), appended to those drawn before; then the site-needs
// box in a task of its own.
void dessinerLotsDepuis(std::size_t debut, std::size_t lignesParTache = LIGNES_PAR_TACHE) {
  State& s = etat();
  val conteneur = d::el("sectionsContainer");
  if (!d::existe(conteneur)) return;
  const std::size_t n = s.sections.isArray() ? s.sections.size() : 0;
  // The lots on the page must be the `debut` first ones; if anything else
  // happened to them meanwhile, the whole is drawn now.
  if (debut > 0) {
    val dernier = conteneur["lastElementChild"];
    if (debut > n || absent(dernier) || d::attribut(dernier, "data-sec") != champTexte(s.sections[debut - 1]["id"])) {
      renderSections();
      return;
    }
  }
  std::size_t fin = debut;
  std::size_t lignes = 0;
  while (fin < n && lignes < lignesParTache) {
    const json::Value& l = s.sections[fin]["lignes"];
    lignes += 1 + (l.isArray() ? l.size() : 0);
    ++fin;
  }
  const NumerosArticles numeros = numerosLignesDevis(s);
  // After the first piece, the lots of a large quote are drawn light: the
  // page turns those that near the screen into fields.
  const FormeChamps forme = debut > 0 && lotsLegers(s) ? FormeChamps::Legers : FormeChamps::Champs;
  if (multiBlocsActifs(s)) {
    conteneur.call<void>("insertAdjacentHTML", std::string("beforeend"), sectionsHTML(s, debut, fin, numeros, forme));
  } else {
    // One element per lot, each given the key of its markup as a full
    // drawing gives it (its fields' form aside), so that the next full
    // drawing keeps those unchanged.
    std::string h;
    std::vector<std::string> cles;
    for (std::size_t i = debut; i < fin; ++i) {
      if (!s.sections[i].isObject()) continue;
      const std::string m = lotHTML(s, s.sections[i], numeros);
      cles.push_back(cleMarkup(m));
      h += forme == FormeChamps::Legers ? lotHTML(s, s.sections[i], numeros, forme) : m;
    }
    conteneur.call<void>("insertAdjacentHTML", std::string("beforeend"), h);
    val enfants = conteneur["children"];
    const std::size_t total = enfants["length"].as<std::size_t>();
    for (std::size_t k = 0; k < cles.size() && k < total; ++k) enfants[total - cles.size() + k].set("__qvCle", cles[k]);
  }
  if (fin < n) {
    dessinDiffere = minuteur().apresImage([fin] {
      dessinDiffere = 0;
      dessinerLotsDepuis(fin);
    });
    return;
  }
  dessinDiffere = minuteur().apresImage([] {
    dessinDiffere = 0;
    crochet(crochets.redessinerBesoins);
  });
}

}  // namespace

namespace {

// What a progressive drawing shows at once: the head, no lot of the previous
// quote, the discount notice and the totals; the lots follow.
void preparerDessinProgressif(State& s) {
  renderEntete(s);
  annulerDessinDiffere();
  if (s.multiBlocs) assurerBlocsValides(s);
  d::html("sectionsContainer", "");
  signalerRemise();
  renderTotals();
}

}  // namespace

void renderAllDiffere() {
  preparerDessinProgressif(etat());
  dessinDiffere = minuteur().apresImage([] {
    dessinDiffere = 0;
    dessinerLotsDepuis(0);
  });
}

namespace {

// Whether the page shows the lots of this quote, the same ones in the same
// order (the quote loaded again: the service's version after a conflict).
bool memesLotsAffiches(const State& s) {
  val conteneur = d::el("sectionsContainer");
  if (!d::existe(conteneur) || !s.sections.isArray() || multiBlocsActifs(s)) return false;
  if (conteneur["childElementCount"].as<std::size_t>() != s.sections.size()) return false;
  std::string ids;
  for (std::size_t i = 0; i < s.sections.size(); ++i) {
    if (i) ids += '\n';
    ids += champTexte(s.sections[i]["id"]);
  }
  return d::texteCpp(val::module_property("lotsDessines").call<val>("ids", conteneur)) == ids;
}

}  // namespace

void renderAllPremierEcran() {
  State& s = etat();
  // The same quote again is drawn whole, which keeps the lots that did not
  // change, with their focus and scroll.
  if (memesLotsAffiches(s)) {
    renderAll();
    return;
  }
  preparerDessinProgressif(s);
  dessinerLotsDepuis(0, LIGNES_PREMIER_ECRAN);
}

void renderLotsDiffere() {
  annulerDessinDiffere();
  renderTotals();
  dessinDiffere = minuteur().apresImage([] {
    dessinDiffere = 0;
    renderSections();
  });
}

// ---- Start-up ---------------------------------------------------------------------

void preparerEtat() {
  // Relative links resolve against the page's own address.
  initialiserAdressePage();
  // Country: read once from the company settings, fixed for the page's life.
  initialiserPays();
  remplirPaysDevis();
  // The default price base and catalogue, with their additions, converted
  // for the active country.
  const json::Value& baseDefaut = DEFAULT_BASE_PRIX();
  const json::Value& catalogueDefaut = DEFAULT_SOUS_DETAILS_CATALOG();
  // The blank quote of a new page, with copies of the default prices.
  etat() = etatInitial(paysActif());
  initialiserPrixEtat(etat(), baseDefaut, catalogueDefaut);
  if (!LOTS_OFFICIELS().empty()) etat().fenetres.articleLot = LOTS_OFFICIELS().front();
}

void definirCrochets(CrochetsEditeur c) { crochets = std::move(c); }

// ---- Menus ------------------------------------------------------------------------

EtatMenuFichier etatMenuFichier() {
  EtatMenuFichier m;
  m.edition.nouveau = PRODUIT.nouveau;
  m.edition.doc = PRODUIT.DOC;
  m.edition.mesDocs = PRODUIT.mesDocs;
  m.edition.ouvrir = PRODUIT.ouvrir;
  m.edition.recents = PRODUIT.recents;
  m.devisOuvert = devisOuvert();
  m.numero = champTexte(etat().devisNumero);
  m.aSourceDce = !etat().dceSource.isNull();
  return m;
}

EtatMenuReglages etatMenuReglages() {
  const State& s = etat();
  EtatMenuReglages m;
  m.articlesCatalogue = static_cast<long>(s.catalog.size());
  m.fournisseurs = static_cast<long>(s.fournisseurs.size());
  for (const auto& [doc, orientation] : s.impression.members()) {
    if (orientation.stringOr("") == "paysage") ++m.documentsPaysage;
  }
  m.societeNom = champTexte(s.societe["nom"]);
  return m;
}

// ---- Events -----------------------------------------------------------------------

bool boutonPage(const std::string& id) {
  State& s = etat();
  if (id == "btnListe") {
    d::appelerUi("ouvrirProjets");
    return true;
  }
  if (id == "btnAddSection") {
    const std::string choix = d::valeur("lotChoiceSelect");
    if (addSection(s, choix, dialogues)) {
      d::valeur("lotChoiceSelect", "");
      renderSections();
      renderTotals();
    }
    return true;
  }
  if (id == "btnAddEcheance") {
    addEcheance(s);
    renderTotals();
    return true;
  }
  if (id == "btnSituations") {
    ui::ouvrir("situations");
    return true;
  }
  if (id == "btnPlanning") {
    ui::ouvrir("planning");
    return true;
  }
  if (id == "btnCommandes") {
    ui::ouvrir("commandes");
    return true;
  }
  if (id == "btnBesoinsExport") {
    ui::ouvrir("exporterBesoins");
    return true;
  }
  if (id == "btnBesoinsRefresh") {
    crochet(crochets.redessinerBesoins);
    return true;
  }
  if (id == "btnMetre") {
    ui::ouvrir("metre");
    return true;
  }
  if (id == "btnDCEImport") {
    ui::ouvrir("choisirDCE");
    return true;
  }
  return false;
}

bool clicDessine(const val& cible) {
  val el = d::plusProche(cible, "[data-action]");
  if (absent(el)) return false;
  if (d::attribut(el, "data-action") == "ouvrirSociete") {
    // The header's reminder and the country badge open the company dialog.
    ui::ouvrir("societe");
    return true;
  }
  if (!d::contient(d::el("sectionsContainer"), el) && !d::contient(d::el("echeancesContainer"), el)) return false;
  State& s = etat();
  const std::string action = d::attribut(el, "data-action");
  const std::string secId = d::attribut(el, "data-sec");
  const std::string lineId = d::attribut(el, "data-line");
  auto lotsEtTotaux = [] {
    renderSections();
    renderTotals();
  };
  if (action == "toggleCollapse") {
    const bool plie = s.fenetres.collapsed[secId].truthy();
    if (plie) s.fenetres.collapsed.erase(secId);
    else s.fenetres.collapsed.set(secId, true);
    renderSections();
  } else if (action == "removeSection") {
    removeSection(s, secId);
    lotsEtTotaux();
  } else if (action == "addLine") {
    if (!addLine(s, secId)) {
      if (findSection(s, secId)) d::alerte(refusLigneEnPlus());
      return true;
    }
    lotsEtTotaux();
  } else if (action == "removeLine") {
    removeLine(s, secId, lineId);
    lotsEtTotaux();
  } else if (action == "toggleLibrary") {
    const bool ouverte = !s.fenetres.libraryOpenFor.isNull() && champTexte(s.fenetres.libraryOpenFor) == secId;
    s.fenetres.libraryOpenFor = ouverte ? json::Value() : json::Value(secId);
    s.fenetres.librarySearch.clear();
    renderSections();
  } else if (action == "toggleRename") {
    const bool ouvert = !s.fenetres.renameOpenFor.isNull() && champTexte(s.fenetres.renameOpenFor) == secId;
    s.fenetres.renameOpenFor = ouvert ? json::Value() : json::Value(secId);
    renderSections();
  } else if (action == "setFiabFilter") {
    s.fenetres.fiabFilter = d::attribut(el, "data-fiab");
    renderSections();
  } else if (action == "setLot") {
    const std::string lot = d::attribut(el, "data-lot");
    s.fenetres.articleLot = lot;
    if (json::Value* sec = section(secId)) sec->set("dernierLotArticle", lot);
    s.fenetres.librarySearch.clear();
    renderSections();
  } else if (action == "openSousDetail") {
    json::Value ouverte = json::Value::object();
    ouverte.set("secId", secId);
    ouverte.set("lineId", lineId);
    s.fenetres.sousDetailOpenFor = std::move(ouverte);
    ui::ouvrir("sousDetail");
  } else if (action == "insertSousDetailArticle") {
    if (insertSousDetailArticle(s, secId, d::attribut(el, "data-titre"))) lotsEtTotaux();
  } else if (action == "removeBloc") {
    if (supprimerBloc(s, d::attribut(el, "data-bloc"), dialogues)) renderAll();
  } else if (action == "removeEcheance") {
    removeEcheance(s, d::attribut(el, "data-ech"));
    renderTotals();
  } else {
    return false;
  }
  return true;
}

bool saisie(const val& cible) {
  State& s = etat();
  const std::string id = d::attribut(cible, "id");
  const std::string texte = d::valeur(cible);
  if (id == "devisNumero") s.devisNumero = texte;
  else if (id == "dateDevis") s.dateDevis = texte;
  else if (id == "clientNom") s.clientNom = texte;
  else if (id == "clientAdresse") s.clientAdresse = texte;
  else if (id == "objet") s.objet = texte;
  else if (id == "adresseChantier") s.adresseChantier = texte;
  else if (id == "remise") {
    s.remise = texte;
    signalerRemise();
    afficherTotaux(Recap::Aucun);
  } else if (id == "librarySearchInput") {
    s.fenetres.librarySearch = texte;
    redessinerBibliotheque(cible);
  } else {
    const std::string role = d::attribut(cible, "data-role");
    const std::string secId = d::attribut(cible, "data-sec");
    if (role == "ligne") {
      const std::string lineId = d::attribut(cible, "data-line");
      if (setChampLigne(s, secId, lineId, d::attribut(cible, "data-field"), texte)) {
        // The line read again, its lot summed again, the totals combined
        // from the lots' kept figures.
        const ChangementLigne c = suivi.ligneChangee(s, secId, lineId);
        majTotauxLigne(cible, secId, lineId, c);
        afficherTotaux(Recap::Aucun);
        if (c.toutRelu) afficherRecap(rangsRecap(s, suivi));
        else if (c.trouvee) afficherRecapLot(c.lot);
      }
    } else if (role == "sectiontitle") {
      // Only the labels change.
      renommerSection(s, secId, texte);
      afficherRecap(rangsRecap(s, suivi));
    } else if (role == "blocnom") {
      renommerBloc(s, d::attribut(cible, "data-bloc"), texte);
    } else if (role == "echlabel" || role == "echpct") {
      setChampEcheance(s, d::attribut(cible, "data-ech"), role == "echlabel" ? "label" : "pct", texte);
      afficherTotaux(Recap::Aucun);
    } else {
      return false;
    }
  }
  return true;
}

bool changement(const val& cible) {
  State& s = etat();
  const std::string id = d::attribut(cible, "id");
  const std::string texte = d::valeur(cible);
  if (id == "devisStatut") {
    const Statut& st = statutDe(texte);
    s.statut = std::string(st.cle);
    majSelecteurStatut();
    crochet(crochets.autosave);
    setSaveMsg("Statut du devis : " + std::string(st.libelle));
  } else if (id == "remise") {
    if (remiseRefusee(s.remise)) {
      s.remise = remiseQuittee(s.remise);
      d::valeur(cible, champTexte(s.remise));
    }
    signalerRemise();
    renderTotals();
  } else if (id == "tvaRate") {
    s.tvaRate = texte;
    majTauxHerites();
    renderTotals();
  } else if (id == "tvaMotif") {
    s.tvaMotif = texte;
    // The lots that follow the quote take its motive.
    suivi.recalculer(s);
    dernierTvaExtra.clear();
  } else if (id == "multiBlocsCheck") {
    activerMultiBlocs(s, d::coche("multiBlocsCheck"));
    renderAll();
  } else if (id == "nbBlocsInput") {
    definirNombreBlocs(s, json::Value(texte), dialogues);
    renderAll();
  } else if (id == "blocNumerotationSelect") {
    s.blocNumerotation = texte == "parBloc" ? "parBloc" : "continue";
    renderAll();
  } else {
    const std::string role = d::attribut(cible, "data-role");
    const std::string action = d::attribut(cible, "data-action");
    const std::string secId = d::attribut(cible, "data-sec");
    if (role == "sectionnumero") {
      renumberSection(s, secId, json::Value(texte));
      renderSections();
      renderTotals();
    } else if (action == "renameSection") {
      if (texte.empty()) return true;
      renommerSection(s, secId, texte);
      s.fenetres.renameOpenFor = json::Value();
      renderSections();
      renderTotals();
    } else if (role == "sectiontva") {
      setTvaSection(s, secId, texte);
      renderSections();
      renderTotals();
    } else if (role == "sectiontvamotif") {
      setMotifSection(s, secId, texte);
      suivi.recalculer(s);
    } else if (role == "sectionbloc") {
      if (deplacerLotVersBloc(s, secId, texte, dialogues)) renumeroterParBloc(s);
      // The lot's selector may have created a building: the count follows.
      d::valeur("nbBlocsInput", std::to_string(nombreBlocsAffiche(s)));
      renderSections();
      renderTotals();
    } else {
      return false;
    }
  }
  return true;
}

void actionFichier(const std::string& action, const val& item) {
  if (action == "new") {
    if (!confirmerNouveauDevis(dialogues)) return;
    if (!d::appelerUi("nouveauDevis")) reinitialiserDevis();
    return;
  }
  if (action == "liste") {
    d::appelerUi("ouvrirProjets");
    return;
  }
  if (action == "open") {
    val input = d::el("fileInput");
    if (d::existe(input)) input.call<void>("click");
    return;
  }
  if (action == "recent") {
    d::appelerUi("ouvrirProjet", val(d::attribut(item, "data-id")));
    return;
  }
  if (action == "save") {
    crochet(crochets.enregistrer);
    return;
  }
  if (action == "saveas") {
    crochet(crochets.enregistrerSous);
    return;
  }
  if (action == "quit") {
    crochet(crochets.quitter);
    return;
  }
  if (action == "dceimport") {
    ui::ouvrir("choisirDCE");
    return;
  }
  if (action == "dcerapport") {
    ui::ouvrir("rapportDCE");
    return;
  }
}

void ouvrirFichierDevis(const std::string& nom, const std::string& texte, bool lu, val fichier) {
  const std::string illisible = "« " + texteIsoleCourt(nom, limites::LONGUEUR_TEXTE_QUESTION) +
                                " » n'est pas un fichier de devis QUILVOR lisible.";
  // A quote or a tender that the company service could never store.
  const val taille = fichier.isUndefined() || fichier.isNull() ? val::undefined() : fichier["size"];
  if (texte.size() > limites::TAILLE_MAX_FICHIER ||
      (taille.isNumber() && taille.as<double>() > static_cast<double>(limites::TAILLE_MAX_FICHIER))) {
    d::alerte("« " + texteIsoleCourt(nom, limites::LONGUEUR_TEXTE_QUESTION) + " » dépasse " +
              std::string(limites::TAILLE_MAX_FICHIER_TEXTE) + " : un devis de cette taille ne pourrait pas être enregistré.");
    return;
  }
  std::optional<json::Value> doc;
  if (lu) {
    try {
      doc = json::parse(texte);
    } catch (const std::bad_alloc&) {
      d::alerte(kMessageMemoire);
      return;
    }
  }
  // A file that is not a record (null, a number, a list) is refused like an
  // unreadable one.
  if (!doc || !doc->isObject()) {
    d::alerte(illisible);
    return;
  }
  if (estDonneeDce(*doc)) {
    // Tender and designer documents are read into the open quote.
    if (crochets.chargerFichier) crochets.chargerFichier(texte);
    return;
  }
  val liste = val::array();
  liste.call<void>("push", fichier);
  val options = val::object();
  options.set("ouvrir", true);
  d::appelerUi("importerFichiers", liste, options);
}

// ---- Bridge -----------------------------------------------------------------------

void quitterDevisOuvert() {
  // The windows and the lots' panels belong to the quote they were opened
  // on: none survives it, even for another quote with the same identifiers.
  ui::fermerFenetres();
  etat().fenetres.libraryOpenFor = json::Value();
  etat().fenetres.renameOpenFor = json::Value();
}

std::string etatTexte() { return json::stringify(etatJson(etat())); }

void reinitialiserDevis() {
  State& s = etat();
  quitterDevisOuvert();
  qv::reinitialiserDevis(s, paysActif());
  crochet(crochets.devisReinitialise);
  qv::attribuerNumeroSiVide(s);
  d::texte("autosaveInfo", "");
  renderAll();
}


void attribuerNumeroSiVide() {
  qv::attribuerNumeroSiVide(etat());
  d::valeur("devisNumero", champTexte(etat().devisNumero));
}


std::string statutsTexte() { return json::stringify(statutsJson()); }
std::string deviseSymbole() { return DEV(); }
int deviseDecimales() { return DEC(); }


namespace {

std::string issue(const char* cle, const std::string& message) {
  json::Value o = json::Value::object();
  o.set(cle, true);
  o.set("message", message);
  return json::stringify(o);
}

}  // namespace

namespace {

ContexteChargement contexteChargement() {
  ContexteChargement ctx;
  ctx.pays = paysActif();
  for (const PackPays& p : QUILVOR_PAYS()) ctx.packs.push_back(paysDevis(p));
  ctx.dialogues = &dialogues;
  // Tender documents open through the tender import.
  ctx.importerDCE = [](const json::Value& doc) {
    if (!crochets.importerDCE) return ImportDce::Decline;
    return crochets.importerDCE(doc);
  };
  ctx.avantRemplacement = &quitterDevisOuvert;
  return ctx;
}

std::string issueChargement(const ResultatChargement& r) {
  switch (r.issue) {
    case IssueChargement::Charge:
      crochet(crochets.devisCharge);
      // A large quote opens at once: its first lots now, the others in the
      // following tasks.
      renderAllPremierEcran();
      if (!r.avis.empty()) {
        // What the loading mended, for the opener's status line.
        json::Value o = json::Value::object();
        o.set("avis", r.avis);
        return json::stringify(o);
      }
      return "{}";
    case IssueChargement::Refuse:
      return issue("erreur", r.message);
    case IssueChargement::DceImporte:
      // The import has drawn the page itself (its report first).
      return issue("dceImporte", r.message.empty() ? kMessageDceImporte : r.message);
    case IssueChargement::DceDecline:
      return issue("dceDecline", "Import du DCE abandonné");
    case IssueChargement::DceAttente: {
      // Nothing changed; the bridge's glue asks again once the import can
      // run. Any other caller sees a refusal, never a load.
      json::Value o = json::Value::object();
      o.set("attente", true);
      o.set("erreur", true);
      o.set("message", r.message);
      return json::stringify(o);
    }
    case IssueChargement::ChangementPays: {
      // The company switches to the document's country: the page reloads and
      // the loader reopens the quote.
      reglages().setItem(CLE_PAYS, r.pays);
      json::Value o = json::Value::object();
      o.set("changementPays", r.pays);
      return json::stringify(o);
    }
  }
  return "{}";
}

}  // namespace

std::string chargerDocument(const std::string& texte) {
  return issueChargement(loadFromText(etat(), texte, contexteChargement()));
}

std::string chargerDocument(json::Source& texte) {
  return issueChargement(loadFromText(etat(), texte, contexteChargement()));
}

std::string serializeStateTexte() { return qv::serializeStateTexte(etat(), paysActif()); }
void serializeStateTexte(json::Flux& flux) { qv::serializeStateTexte(etat(), paysActif(), flux); }

std::string resumeDevisTexte(const std::string& texte) { return qv::resumeDevisTexte(texte, paysActif()); }

}  // namespace qv::editeur
