// The page's start-up and its one event entry point: the composition of the
// screens, which know nothing of each other's page code.
#include "page/demarrage.h"

#include <emscripten/emscripten.h>

#include "company/dom/pays_page.h"
#include "company/pays.h"
#include "company/dom/societe_page.h"
#include "editor/dom/editeur_page.h"
#include "editor/dom/passerelle_page.h"
#include "exports/dom/exports_page.h"
#include "model/document.h"
#include "model/etat.h"
#include "needs/dom/besoins_page.h"
#include "needs/dom/commandes_page.h"
#include "needs/dom/fournisseurs_page.h"
#include "page/fenetres.h"
#include "page/module_complet.h"
#include "prices/crochets_prix.h"
#include "prices/defauts.h"
#include "prices/dom/prix_page.h"
#include "prices/magasin.h"
#include "print/dom/impression_page.h"
#include "print/dom/mise_en_page_page.h"
#include "saving/dom/enregistrement_page.h"
#include "schedule/dom/planning_page.h"
#include "takeoff/dom/metre_page.h"
#include "tender/dom/dce_page.h"
#include "ui/dom/page.h"
#include "ui/dom/source_js_page.h"
#include "ui/indicateurs.h"
#include "ui/minuteur.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qv::page {

using emscripten::val;
namespace d = qv::dom;
namespace g = qv::enregistrement;

namespace {

// The automatic backup written before a change of country; false when it
// could not be written (the backup indicator then shows the storage warning).
bool sauvegardeAvantChangementPays() {
  const std::string avant = d::texteDe("autosaveInfo");
  const bool avertissement = avant == MESSAGE_STOCKAGE_PLEIN;
  // An earlier warning must not pass for this write's failure.
  if (avertissement) d::texte("autosaveInfo", "");
  g::autosave();
  const std::string apres = d::texteDe("autosaveInfo");
  if (apres == MESSAGE_STOCKAGE_PLEIN) return false;
  // Nothing needed writing: the earlier warning stays.
  if (avertissement && apres.empty()) d::texte("autosaveInfo", avant);
  return true;
}

// True while QUILVOR_APP.loadFromData runs.
bool chargementParPasserelle = false;
// The blank quote of the start is not drawn yet (premierDessin), and no
// quote loaded or begun since has drawn the editor.
bool dessinAttendu = false;
// When that load began, and how long it took to have the model ready.
double debutChargement = 0;
double dureeModele = -1;

// Held during a load asked through the bridge.
struct DrapeauPasserelle {
  DrapeauPasserelle() {
    chargementParPasserelle = true;
    debutChargement = emscripten_get_now();
    dureeModele = -1;
  }
  ~DrapeauPasserelle() { chargementParPasserelle = false; }
};

// The schedule window, which a loaded or new quote leaves open, follows it,
// and so do the take-off window and the tender report. They lie in the
// module's second part, and none is open before it is in.
void suivreDevisFenetres(bool charge) {
  executerQuandComplet(charge ? &planning::devisCharge : &planning::renderPlanning);
  if (charge) executerQuandComplet(&renderMetre);
  executerQuandComplet(&redessinerRapportDCE);
}

// A tender or designer file chosen on the computer before the module's
// second part was in: what its text gave.
std::optional<json::Value> fichierEnAttente;
std::uint64_t identifiantsEnAttente = 0;
void chargerFichierEnAttente() {
  std::optional<json::Value> lu = std::move(fichierEnAttente);
  fichierEnAttente.reset();
  g::loadFromComputer(std::move(lu), identifiantsEnAttente);
}

// A chosen file's long text to be read in steps, chosen before the
// module's second part was in (where that reading lies): read once it is.
using SuiteLecture = std::function<void(std::optional<json::Value>&&, std::uint64_t)>;
// Held by its address, as the import is.
std::function<void(val, SuiteLecture)> lireFichierEnEtapes = &lireFichierEnEtapesDCE;
val texteALire = val::undefined();
SuiteLecture suiteALire;
void lireFichierEnAttente() {
  val texte = std::move(texteALire);
  texteALire = val::undefined();
  SuiteLecture suite = std::move(suiteALire);
  suiteALire = nullptr;
  lireFichierEnEtapes(std::move(texte), std::move(suite));
}

// What each screen needs from the others, as callbacks.
void relierEcrans() {
  CrochetsSociete societe;
  societe.renderAll = [] { editeur::renderAll(); };
  societe.autosave = [] { return sauvegardeAvantChangementPays(); };
  societe.rechargerApresChangementPays = [] { g::rechargerApresChangementPays(); };
  definirCrochetsSociete(std::move(societe));

  g::CrochetsEnregistrement enregistrement;
  enregistrement.chargerDocument = [](const std::string& texte) { return editeur::chargerDocument(texte); };
  enregistrement.chargerDocumentLu = [](std::optional<json::Value>&& lu, std::uint64_t identifiants) {
    return editeur::chargerDocumentLu(std::move(lu), identifiants);
  };
  enregistrement.renderAll = [] { editeur::renderAll(); };
  g::definirCrochets(std::move(enregistrement));
  // The copy prompt's choice 2 is the Word client quote.
  g::definirExportWord(&exporterWord);

  editeur::CrochetsEditeur editeur;
  editeur.autosave = [] { g::autosave(); };
  editeur.enregistrer = [] { g::saveToComputer(); };
  editeur.enregistrerSous = [] { g::saveAsToComputer(); };
  editeur.quitter = [] { g::quitterApplication(); };
  // Only tender and designer documents come this way: their import lies in
  // the module's second part, so a file chosen before it is in opens when
  // it is.
  editeur.chargerFichier = [](std::optional<json::Value>&& lu, std::uint64_t identifiants) {
    fichierEnAttente = std::move(lu);
    identifiantsEnAttente = identifiants;
    executerQuandComplet(&chargerFichierEnAttente);
  };
  // The reading in steps lies there too (held by its address).
  editeur.lireFichierEnEtapes = [](val texte, SuiteLecture suite) {
    if (!texteALireEnEtapesDCE(texte)) return false;
    if (moduleEstComplet()) {
      lireFichierEnEtapes(std::move(texte), std::move(suite));
    } else {
      texteALire = std::move(texte);
      suiteALire = std::move(suite);
      executerQuandComplet(&lireFichierEnAttente);
    }
    return true;
  };
  // The site-needs box and the supplier consultation lie in the module's
  // second part: the box is drawn once it is in (the quote's figures do not
  // wait for it).
  editeur.redessinerBesoins = [] {
    executerQuandComplet(&renderBesoins);
    executerQuandComplet(&suivreFermetureCommandes);
  };
  // Before the part is in, a planned drawing joins the one kept for it.
  editeur.planifierBesoins = [] { executerQuandComplet(moduleEstComplet() ? &planifierRenderBesoins : &renderBesoins); };
  editeur.devisReinitialise = [] {
    dessinAttendu = false;
    g::definirSnapshot(std::nullopt);
    g::oublierNomCopie();
    g::majTitreFichier();
    suivreDevisFenetres(false);
  };
  editeur.devisCharge = [] {
    dessinAttendu = false;
    if (chargementParPasserelle) dureeModele = emscripten_get_now() - debutChargement;
    // The quote replaced is freed once the new one is on screen.
    minuteur().apresImage(&libererDevisRemplace);
    suivreDevisFenetres(true);
  };
  // The tender import lies in the module's second part, called through a
  // function held by its address. Before the part is in, the load is
  // refused as one to ask again once it is (the bridge's glue waits).
  editeur.importerDCE = [importer = std::function<ImportDce(json::Value&&)>(&importerDCEPage)](
                            json::Value&& doc) {
    if (!moduleEstComplet()) return ImportDce::Attente;
    return importer(std::move(doc));
  };
  editeur::definirCrochets(std::move(editeur));

  // After another user's change of the price base or catalogue won, the
  // badge, the open price windows and an open library show the stored
  // records.
  surRechargementPrix([] {
    // The price windows lie in the module's second part: none is open
    // before it is in.
    executerQuandComplet(&redessinerFenetresPrix);
    if (!etat().fenetres.libraryOpenFor.isNull()) editeur::renderSections();
  });
  // A line's price or breakdown changed in the price windows.
  definirRedessinDevis([] { editeur::redessinerApresFenetreLigne(); });

  CrochetsMetre metre;
  // Held by its address: only the take-off window prints through it.
  metre.imprimer = &imprimerDocument;
  metre.activerMesure = [] { activerMesurePage(); };
  metre.devisModifie = [] {
    editeur::renderSections();
    editeur::renderTotals();
  };
  definirCrochetsMetre(std::move(metre));

  CrochetsDCE dce;
  // Run once the import is confirmed, before the tender replaces the open
  // quote: its backup (none for a load by the bridge, told while that load
  // runs), then its windows close.
  dce.sauvegardeAvantImport = [] {
    const bool sauvegarder = !chargementParPasserelle;
    return std::function<void()>([sauvegarder] {
      if (sauvegarder) g::autosave();
      editeur::quitterDevisOuvert();
    });
  };
  dce.devisRemplace = [] {
    g::oublierNomCopie();
    g::definirSnapshot(std::nullopt);
    g::majTitreFichier();
  };
  // A text read in steps for the bridge, loaded once read.
  dce.chargerLu = [](std::optional<json::Value>&& lu, std::uint64_t identifiants) {
    DrapeauPasserelle drapeau;
    return editeur::chargerDocumentLu(std::move(lu), identifiants);
  };
  dce.renderAll = [] { editeur::renderAllDiffere(); };
  dce.redessinerLot = [](std::size_t lot) { editeur::redessinerLot(lot); };
  dce.fenetresSuivent = [] {
    executerQuandComplet(&planning::devisCharge);
    executerQuandComplet(&renderMetre);
  };
  definirCrochetsDCE(std::move(dce));
}

}  // namespace

void preparer() {
  static bool prepare = false;
  if (prepare) return;
  prepare = true;
  enregistrerFenetres();
  relierEcrans();
  // The shipped data that do not depend on the company: the country packs,
  // the default prices and catalogue before their conversion.
  QUILVOR_PAYS();
  preparerDefautsPrix();
}

void preparerPays() { QUILVOR_PAYS(); }

void demarrerPays() {
  preparerPays();
  initialiserPays();
}

void demarrer(val brancherEvenements) {
  preparer();
  // Country and the blank quote of a new page.
  editeur::preparerEtat();
  // The page-wide delegated listeners.
  if (brancherEvenements.typeOf().as<std::string>() == "function") brancherEvenements();
  editeur::remplirChoixLots();
  appliquerPaysInterface();
  editeur::appliquerProduitInterface();
  // The company profile, then the print orientations and the layout.
  demarrerSociete();
  demarrerMiseEnPage();
  // The company's price base and catalogue, completed by the update merges.
  demarrerPrix();
  // The supplier directory reads the company's base as merged. Its one-time
  // completions from that base wait for the module's second part.
  demarrerFournisseurs();
  executerQuandComplet(&completerFournisseurs);
  majEnteteSociete();
  editeur::majBadgeCatalogue();
  g::majTitreFichier();
  dessinAttendu = true;
}

void premierDessin() {
  if (!dessinAttendu) return;
  dessinAttendu = false;
  editeur::renderAll();
}

void surEvenement(const std::string& type, val ev) {
  if (ui::router(type, ev)) return;
  editeur::surEvenement(type, ev);
}

namespace {

template <class Texte>
std::string chargerParPasserelle(Texte& texte) {
  DrapeauPasserelle drapeau;
  return editeur::chargerDocument(texte);
}

// A long text that may be a tender's, read in steps by the tender import
// (its reading alone would hold the page); held by its address, as the
// import is (the module's second part).
std::function<std::optional<std::string>(val)> lireEnEtapes = &lireDocumentEnEtapesDCE;

}  // namespace

std::string chargerDocumentPasserelle(const std::string& texte) { return chargerParPasserelle(texte); }
std::string chargerDocumentPasserelle(json::Source& texte) { return chargerParPasserelle(texte); }
std::string chargerDocumentPasserelle(val texte) {
  if (moduleEstComplet()) {
    if (std::optional<std::string> issue = lireEnEtapes(texte)) return std::move(*issue);
  }
  d::SourceTexteJs source(std::move(texte));
  return chargerParPasserelle(source);
}

double dureeModeleChargement() { return dureeModele; }

}  // namespace qv::page
