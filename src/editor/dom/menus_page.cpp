// The editor's menus: the toolbar's three menus and their actions, the
// chooser of internal documents, the state the menus are drawn from, and
// the file menu's actions (a new quote, the list, a file opened, saving).
#include "editor/dom/editeur_page.h"

#include <array>
#include <new>
#include <optional>

#include "company/produit.h"
#include "editor/dom/partage_page.h"
#include "editor/menus.h"
#include "editor/dom/passerelle_page.h"
#include "model/bidi.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/limites.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

namespace {

using d::absent;

bool devisOuvert() {
  val q = d::quilvor();
  return !absent(q) && !absent(q["courant"]) && q["courant"].as<bool>();
}

// ---- Menus ------------------------------------------------------------------

struct Menu {
  const char* nom;
  const char* bouton;
  const char* deroulant;
  bool ouvert;
};
std::array<Menu, 3> menus{{
    {"fichier", "btnFichier", "menuFichier", false},
    {"sorties", "btnSorties", "menuSorties", false},
    {"reglages", "btnReglages", "menuReglages", false},
}};

void montrerMenu(Menu& m, bool ouvert) {
  m.ouvert = ouvert;
  d::classe(m.deroulant, "ouvert", ouvert);
}

// Recent quotes offered by the loader (at most 3); none when it offers no
// such operation or when it fails.
std::vector<DevisRecent> devisRecents() {
  std::vector<DevisRecent> liste;
  val ui = d::quilvorUi();
  if (absent(ui) || ui["projetsRecents"].typeOf().as<std::string>() != "function") return liste;
  try {
    val r = ui.call<val>("projetsRecents", 3);
    if (absent(r) || !val::global("Array").call<bool>("isArray", r)) return liste;
    const int n = r["length"].as<int>();
    for (int i = 0; i < n && liste.size() < 3; ++i) {
      val p = r[i];
      if (absent(p)) continue;
      auto champ = [&](const char* nom) {
        val v = p[nom];
        return v.isString() ? v.as<std::string>() : std::string();
      };
      liste.push_back({champ("id"), champ("numero"), champ("client"), champ("objet")});
    }
  } catch (...) {
    liste.clear();
  }
  return liste;
}

std::string contenuMenu(const Menu& m) {
  const std::string nom = m.nom;
  if (nom == "fichier") {
    EtatMenuFichier e = etatMenuFichier();
    e.recents = devisRecents();
    return menuFichierHTML(e);
  }
  if (nom == "sorties") return menuSortiesHTML();
  return menuReglagesHTML(etatMenuReglages());
}

void basculerMenu(Menu& m) {
  if (m.ouvert) {
    montrerMenu(m, false);
    return;
  }
  for (Menu& autre : menus) {
    if (&autre != &m && autre.ouvert) montrerMenu(autre, false);
  }
  d::html(m.deroulant, contenuMenu(m));
  montrerMenu(m, true);
}

}  // namespace

void fermerMenus() {
  for (Menu& m : menus) {
    if (m.ouvert) montrerMenu(m, false);
  }
}

bool menuOuvert(const std::string& nom) {
  for (const Menu& m : menus) {
    if (nom == m.nom) return m.ouvert;
  }
  return false;
}

// ---- Chooser of internal documents -------------------------------------------

namespace {

bool choixInterneOuvert = false;

void ouvrirChoixInterne() {
  choixInterneOuvert = true;
  d::html("docInterneChoixContainer", choixDocumentsInternesHTML());
}

}  // namespace

void fermerChoixInterne() {
  choixInterneOuvert = false;
  d::html("docInterneChoixContainer", "");
}

namespace {

void actionSorties(const std::string& action) {
  if (action == "interne") {
    ouvrirChoixInterne();
    return;
  }
  // The client quote printed (or saved as PDF) through the print driver.
  if (action == "print") {
    ui::ouvrir("imprimerDevis");
    return;
  }
  if (action == "word") {
    ui::ouvrir("exporterWord");
    return;
  }
  if (action == "excel") {
    ui::ouvrir("exporterClasseur");
    return;
  }
}

void actionReglages(const std::string& action) {
  if (action == "societe") ui::ouvrir("societe");
  else if (action == "importconfig") ui::ouvrir("importConfig");
  else if (action == "orientation") ui::ouvrir("orientation");
  else if (action == "miseenpage") ui::ouvrir("miseEnPage");
  else if (action == "catalogue") ui::ouvrir("catalogue");
  else if (action == "base") ui::ouvrir("basePrix");
  else if (action == "fournisseurs") ui::ouvrir("fournisseurs");
}
}  // namespace

bool clicMenus(const val& cible) {
  for (Menu& m : menus) {
    if (d::contient(d::el(m.bouton), cible)) {
      basculerMenu(m);
      return true;
    }
  }
  for (Menu& m : menus) {
    if (!m.ouvert) continue;
    val deroulant = d::el(m.deroulant);
    if (!d::contient(deroulant, cible)) continue;
    val item = d::plusProche(cible, ".menu-item");
    if (absent(item) || !d::contient(deroulant, item) || d::aAttribut(item, "aria-disabled")) return true;
    const std::string nom = m.nom;
    const std::string mf = d::attribut(item, "data-mf");
    const std::string ms = d::attribut(item, "data-ms");
    const std::string rg = d::attribut(item, "data-rg");
    if (mf.empty() && ms.empty() && rg.empty()) return true;
    // Choosing an item closes its menu first, then acts.
    fermerMenus();
    if (nom == "fichier") actionFichier(mf, item);
    else if (nom == "sorties") actionSorties(ms);
    else actionReglages(rg);
    return true;
  }
  // A click anywhere else closes the open menu.
  fermerMenus();
  return false;
}

bool evenementChoixInterne(const std::string& type, const val& ev) {
  if (type != "click" || !choixInterneOuvert) return false;
  val cible = ev["target"];
  if (absent(cible)) return false;
  if (ui::clicFermeture(cible, "di")) {
    fermerChoixInterne();
    return true;
  }
  val item = d::plusProche(cible, "[data-di]");
  if (!absent(item)) {
    fermerChoixInterne();
    // The printed internal documents; their Word versions by name too.
    const std::string di = d::attribut(item, "data-di");
    if (di == "sd-pdf") ui::ouvrir("imprimerSousDetails");
    else if (di == "bs-pdf") ui::ouvrir("imprimerBesoins");
    else ui::ouvrir(di == "sd-word" ? "exporterSousDetailsWord" : "exporterBesoinsWord");
  }
  return true;
}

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

namespace {

// A chosen file's document once read (nullopt when its text did not
// parse): a tender or designer document goes to the tender import, a quote
// to the list's import (stored in the company, then opened); a file that is
// not a record (null, a number, a list) is refused like an unreadable one.
void ouvrirDocumentLu(const std::string& illisible, std::optional<json::Value>&& doc, std::uint64_t identifiants,
                      const val& fichier) {
  if (!doc || !doc->isObject()) {
    d::alerte(illisible);
    return;
  }
  if (estDonneeDce(*doc)) {
    // Tender and designer documents are read into the open quote.
    if (crochets.chargerFichier) crochets.chargerFichier(std::move(doc), identifiants);
    return;
  }
  val liste = val::array();
  liste.call<void>("push", fichier);
  val options = val::object();
  options.set("ouvrir", true);
  d::appelerUi("importerFichiers", liste, options);
}

}  // namespace

void ouvrirFichierDevis(const std::string& nom, val texte, bool lu, val fichier) {
  const std::string nomCourt = texteIsoleCourt(nom, limites::LONGUEUR_TEXTE_QUESTION);
  const std::string illisible = "« " + nomCourt + " » n'est pas un fichier de devis QUILVOR lisible.";
  // A quote or a tender that the company service could never store (its
  // text holds at least as many bytes as UTF-16 units).
  const auto tropGrand = [&nomCourt] {
    d::alerte("« " + nomCourt + " » dépasse " + std::string(limites::TAILLE_MAX_FICHIER_TEXTE) +
              " : un devis de cette taille ne pourrait pas être enregistré.");
  };
  constexpr auto max = static_cast<double>(limites::TAILLE_MAX_FICHIER);
  const val taille = fichier.isUndefined() || fichier.isNull() ? val::undefined() : fichier["size"];
  lu = lu && texte.isString();
  if ((lu && texte["length"].as<double>() > max) || (taille.isNumber() && taille.as<double>() > max)) {
    tropGrand();
    return;
  }
  // A long text that may be a tender's is read in steps (read at once, it
  // would hold the page), then goes on as it would have.
  if (lu && crochets.lireFichierEnEtapes &&
      crochets.lireFichierEnEtapes(texte, [illisible, fichier](std::optional<json::Value>&& doc, std::uint64_t ids) {
        ouvrirDocumentLu(illisible, std::move(doc), ids, fichier);
      })) {
    return;
  }
  std::optional<json::Value> doc;
  std::uint64_t identifiants = 0;
  if (lu) {
    const std::string t = texte.as<std::string>();
    if (t.size() > limites::TAILLE_MAX_FICHIER) {
      tropGrand();
      return;
    }
    try {
      doc = json::parse(t, json::kMaxDepth, nullptr, &identifiants);
    } catch (const std::bad_alloc&) {
      d::alerte(kMessageMemoire);
      return;
    }
  }
  ouvrirDocumentLu(illisible, std::move(doc), identifiants, fichier);
}
}  // namespace qv::editeur
