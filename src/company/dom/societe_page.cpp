/*
 * Drives the company dialog on the page. Events forwarded by the glue reach evenementSociete,
 * which routes clicks and changes to handlers; those handlers read the form into etat().societe,
 * store it and redraw. Reading files and reloading are handed to the glue object
 * QUILVOR_SOCIETE_GLUE, which calls back logoLu, configDialogueLue or configMenuLue once done. The
 * hooks set by definirCrochetsSociete live in one static value. ouvrirSociete keeps a copy of the
 * company so that fermerSociete redraws the whole editor only when it changed.
 */
#include "company/dom/societe_page.h"

#include <emscripten/bind.h>

#include <array>

#include "company/pays.h"
#include "company/societe.h"
#include "ui/dom/page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/sortie_page.h"
#include "ui/indicateurs.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"

using emscripten::val;
namespace d = qv::dom;

namespace qv {

namespace {

// A function-local static, so the hooks exist before definirCrochetsSociete is called; an unset
// hook is an empty std::function, and each user tests it first.
CrochetsSociete& crochets() {
  static CrochetsSociete c;
  return c;
}

// Looked up again on each call; callers test it with absent() before calling through it.
val glue() { return val::global("QUILVOR_SOCIETE_GLUE"); }
using d::absent;


void toutRedessiner() {
  if (crochets().renderAll) crochets().renderAll();
}

// A failed write is reported as a full store, and the edits stay in etat().societe.
void stocker() {
  if (!enregistrerSociete()) signalerStockagePlein();
}

// The eleven one-line fields, trimmed, and the mentions as typed.
void lireChamps() {
  static constexpr std::array<std::string_view, 11> champs = {
      "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
      "siteWeb", "ville", "signataireFonction", "signataireNom"};
  json::Value& s = etat().societe;
  for (auto c : champs) {
    const std::string id = "soc_" + std::string(c);
    // A field missing from the page leaves its stored value untouched rather than clearing it.
    if (d::existe(id)) s.set(c, trimJs(d::valeur(id)));
  }
  if (d::existe("soc_mentions")) s.set("mentions", d::valeur("soc_mentions"));
}

void changerPays(const std::string& code) {
  const PackPays* nouveau = packPays(code);
  // An unknown code, or the code already active, does nothing: no confirmation, no write, no
  // reload.
  if (!nouveau || code == PAYS_ACTIF()) return;
  if (!d::confirmer(questionChangementPays(*nouveau, PACK()))) {
    // On refusal the select is put back on the active country, which stays the only active pack
    // until a reload.
    d::valeur("soc_pays", PAYS_ACTIF());
    return;
  }
  // The typed fields and the quote's backup are written before the country setting. With no
  // autosave hook the backup counts as written.
  lireChamps();
  stocker();
  const bool sauvegarde = crochets().autosave ? crochets().autosave() : true;
  // If either the backup or the setting write fails, an alert is shown and the select goes back to
  // the active country.
  if (!sauvegarde || !reglages().setItem(CLE_PAYS, code)) {
    d::alerte(std::string(MSG_PAYS_IMPOSSIBLE));
    d::valeur("soc_pays", PAYS_ACTIF());
    return;
  }
  // The hook takes precedence over the glue's reload; with neither, the setting is written but
  // nothing reloads.
  if (crochets().rechargerApresChangementPays) {
    crochets().rechargerApresChangementPays();
  } else if (!absent(glue())) {
    glue().call<void>("recharger");
  }
}

void enregistrerDialogue() {
  lireChamps();
  // The fields just read stay in etat().societe even when the save is refused for a missing name.
  if (!societeRenseignee()) {
    d::alerte(std::string(MSG_NOM_OBLIGATOIRE));
    return;
  }
  stocker();
  setSaveMsg("Informations de l'entreprise enregistrées");
  fermerSociete();
}

void exporterConfig() {
  lireChamps();
  // The exported file's name is derived from the company name just read from the form.
  const std::string nom = champTexte(etat().societe["nom"]);
  downloadBlob(nomFichierConfig(nom), texteConfig(etat().societe), "application/json", "Configuration exportée");
}

void reinitialiser() {
  if (!d::confirmer("Réinitialiser les informations de l'entreprise ?\n\nLe logo et les coordonnées saisies seront perdus.")) {
    return;
  }
  // Replaces the whole company, logo included, with the defaults and stores it at once.
  etat().societe = societeParDefaut();
  stocker();
  renderSociete();
}

void retirerLogo() {
  lireChamps();
  etat().societe.set("logo", "");
  stocker();
  renderSociete();
}

// Hands the chosen file to the glue method named by methode. Without a file or without the glue,
// the chooser is only emptied.
void lireFichier(val input, const char* methode) {
  val fichiers = input["files"];
  val fichier = absent(fichiers) ? val::undefined() : fichiers[0];
  if (absent(fichier) || absent(glue())) {
    input.set("value", std::string());
    return;
  }
  glue().call<void>(methode, fichier);
  // The chooser is emptied, so that the same file can be chosen again.
  input.set("value", std::string());
}

void logoChoisi(val input) {
  val fichiers = input["files"];
  val fichier = absent(fichiers) ? val::undefined() : fichiers[0];
  if (absent(fichier)) return;
  // The size is checked before the file is read, so a file that is too large is never passed to
  // the glue; logoLu checks the decoded data again.
  const double taille = fichier["size"].as<double>();
  if (taille > static_cast<double>(LOGO_TAILLE_MAX)) {
    input.set("value", std::string());
    d::alerte(std::string(MSG_IMAGE_TROP_LOURDE));
    return;
  }
  lireFichier(input, "lireLogo");
}

}  // namespace

// Replaces all three hooks at once; a hook left empty falls back to its default.
void definirCrochetsSociete(CrochetsSociete c) { crochets() = std::move(c); }

void demarrerSociete() {
  etat().societe = chargerSociete();
  prechargerLogoSociete();
  majEnteteSociete();
}

void majEnteteSociete() {
  d::html("societeRappel", rappelSocieteHTML(etat().societe));
}

void prechargerLogoSociete() {
  // With no logo or no glue there is nothing to preload.
  const std::string logo = logoSociete();
  if (logo.empty() || absent(glue())) return;
  glue().call<void>("precharger", logo);
}

namespace {
// The company as the window found it: a close that leaves it so has nothing
// to redraw in the quote (a whole drawing of a large quote is long).
json::Value& societeALOuverture() {
  // Null while the dialog is closed; fermerSociete resets it so that the copy is not kept.
  static json::Value v;
  return v;
}
}  // namespace

void ouvrirSociete() {
  etat().fenetres.societeOuverte = true;
  societeALOuverture() = etat().societe;
  renderSociete();
}

void fermerSociete() {
  etat().fenetres.societeOuverte = false;
  d::html("societeContainer", "");
  majEnteteSociete();
  // Only a company that differs from the copy taken at opening triggers the full redraw; the
  // header reminder is refreshed either way.
  const bool changee = !(etat().societe == societeALOuverture());
  societeALOuverture() = json::Value();
  if (changee) toutRedessiner();
}

void renderSociete() {
  // Drawing a closed dialog empties the container, so a render call made after a close shows
  // nothing.
  if (!etat().fenetres.societeOuverte) {
    d::html("societeContainer", "");
    return;
  }
  d::html("societeContainer", societeHTML(etat().societe, PACK()));
}

void demanderImportConfig() {
  if (absent(glue())) return;
  glue().call<void>("choisirConfig");
}

bool evenementSociete(const std::string& type, const val& ev) {
  // Events are ignored unless the dialog is open and the target lies inside its container, so
  // other handlers can take them.
  if (!etat().fenetres.societeOuverte) return false;
  val cible = ev["target"];
  if (absent(cible) || !d::contient(d::el("societeContainer"), cible)) return false;
  const std::string id = d::attribut(cible, "id");
  if (type == "click") {
    // Buttons are matched on the nearest ancestor with their id, so a click on an element inside a
    // button still counts.
    if (ui::clicFermeture(cible, "soc")) {
      fermerSociete();
    } else if (!absent(d::plusProche(cible, "#socSave"))) {
      enregistrerDialogue();
    } else if (!absent(d::plusProche(cible, "#socExport"))) {
      exporterConfig();
    } else if (!absent(d::plusProche(cible, "#socReset"))) {
      reinitialiser();
    } else if (!absent(d::plusProche(cible, "#socLogoReset"))) {
      retirerLogo();
    } else {
      return false;
    }
    return true;
  }
  // Forwarded "input" events fall through to false here.
  if (type == "change") {
    if (id == "soc_pays") {
      changerPays(d::valeur(cible));
    } else if (id == "soc_logoFichier") {
      logoChoisi(cible);
    } else if (id == "soc_configFichier") {
      lireFichier(cible, "lireConfigDialogue");
    } else {
      return false;
    }
    return true;
  }
  return false;
}

void logoLu(const std::string& dataUrl, bool lu) {
  // A failed read ends silently here.
  if (!lu) return;
  // The chooser's filter is only a hint: the same checks as an imported logo.
  if (!logoImageAccepte(dataUrl)) {
    d::alerte(std::string(MSG_IMAGE_FORMAT));
    return;
  }
  // The size is checked again on the data that was actually read.
  if (tailleLogoOctets(dataUrl) > LOGO_TAILLE_MAX) {
    d::alerte(std::string(MSG_IMAGE_TROP_LOURDE));
    return;
  }
  lireChamps();
  etat().societe.set("logo", dataUrl);
  stocker();
  renderSociete();
  prechargerLogoSociete();
}

void configDialogueLue(const std::string& texte, bool lu) {
  // A failed read and unparsable JSON both end in the same alert.
  auto donnees = lu ? json::parse(texte) : std::nullopt;
  if (!donnees) {
    d::alerte(std::string(MSG_CONFIG_ILLISIBLE_DIALOGUE));
    return;
  }
  bool refuse = false;
  // When refuse comes back true, the full-store warning is shown, but the import is still reported
  // as done.
  const ResultatConfig r = appliquerConfigQuilvor(*donnees, &refuse);
  if (!r.ok) {
    d::alerte(std::string(MSG_CONFIG_ILLISIBLE_DIALOGUE));
    return;
  }
  if (refuse) signalerStockagePlein();
  prechargerLogoSociete();
  renderSociete();
  setSaveMsg("Configuration importée");
}

void configMenuLue(const std::string& texte, bool lu) {
  auto donnees = lu ? json::parse(texte) : std::nullopt;
  if (!donnees) {
    d::alerte(std::string(MSG_CONFIG_ILLISIBLE_MENU));
    return;
  }
  // Replacing a filled-in company needs confirmation; an empty one is replaced without asking.
  if (societeRenseignee() && !d::confirmer(questionRemplacerConfig(champTexte(etat().societe["nom"])))) return;
  bool refuse = false;
  const ResultatConfig r = appliquerConfigQuilvor(*donnees, &refuse);
  if (!r.ok) {
    // Unlike the dialog's import, the menu's import shows the reason it was refused.
    d::alerte("Import refusé.\n\n" + r.motif);
    return;
  }
  if (refuse) signalerStockagePlein();
  prechargerLogoSociete();
  majEnteteSociete();
  // The menu's import redraws the whole editor, while the dialog's import redraws only the dialog.
  toutRedessiner();
  d::alerte(messageConfigImportee(r));
  setSaveMsg("Configuration de l'entreprise importée");
}

}  // namespace qv

namespace {
// Wraps evenementSociete, taking the event by value, for the export below.
bool evenementSocieteJs(const std::string& type, val ev) { return qv::evenementSociete(type, ev); }
}  // namespace

// The names under which the glue calls into the module.
EMSCRIPTEN_BINDINGS(qv_societe) {
  emscripten::function("societeEvenement", &evenementSocieteJs);
  emscripten::function("societeLogoLu", &qv::logoLu);
  emscripten::function("societeConfigDialogueLue", &qv::configDialogueLue);
  emscripten::function("societeConfigMenuLue", &qv::configMenuLue);
  emscripten::function("ouvrirFicheSociete", &qv::ouvrirSociete);
  emscripten::function("demanderImportConfig", &qv::demanderImportConfig);
}
