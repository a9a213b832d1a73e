/*
 * Connects the take-off window on the page to the state's take-off object. Events from the host
 * reach evenementMetre, which routes clicks, typing and changes to handlers that edit etat().metre
 * through the fenetre_metre functions. Afterwards a handler either redraws the whole window or
 * rewrites only the quantity cells around the field being typed in. Hooks given once through
 * definirCrochetsMetre supply printing, measuring and the quote's refresh, and each hook is tested
 * before it is called, so an unset one is skipped. Printing hands renderMetreImprimable to the
 * print hook, which calls it back to fill printView.
 */
#include "takeoff/dom/metre_page.h"

#include "company/societe.h"
#include "model/etat.h"
#include "print/mise_en_page.h"
#include "takeoff/fenetre_metre.h"
#include "takeoff/impression_metre.h"
#include "takeoff/metre.h"
#include "takeoff/report.h"
#include "ui/balisage.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

constexpr const char* HOTE = "metreContainer";

// Holds empty std::function members until definirCrochetsMetre fills them; every caller below
// checks the member first.
CrochetsMetre crochets;

// Reads etat() on each call, so the handlers always edit the take-off of the state currently open.
json::Value& metre() { return etat().metre; }

// Rewrites the line's quantity and the item's total in place: the field
// being typed in keeps its focus and caret.
void majQuantites(const val& champ, const json::Value& poste, const json::Value& ligne) {
  // The row quantity comes from the line alone and the total from the whole item; a field outside
  // a row or an item box leaves that part untouched.
  val tr = d::plusProche(champ, "tr");
  if (!d::absent(tr)) {
    val cellule = d::premier(tr, ".me-qte");
    if (!d::absent(cellule)) d::html(cellule, balise::element("b", {}, quantiteMetreAffichee(quantiteLigneMetre(poste, ligne), poste)));
  }
  val boite = d::plusProche(champ, ".me-poste");
  if (!d::absent(boite)) {
    val total = d::premier(boite, ".me-total");
    if (!d::absent(total)) d::html(total, quantiteMetreAffichee(quantitePosteMetre(poste), poste));
  }
}

void saisieLigne(const val& champ) {
  const std::string pid = d::attribut(champ, "data-me");
  const std::string lid = d::attribut(champ, "data-li");
  const std::string ch = d::attribut(champ, "data-ch");
  // False for a field name outside the accepted list or for an unknown item or line; nothing on
  // screen changes then.
  if (!changerChampLigneMetre(metre(), pid, lid, ch, d::valeur(champ))) return;
  // The change reports only a bool, so the item and line are looked up again to recompute the
  // quantities.
  json::Value* p = posteMetreParId(metre(), pid);
  json::Value* l = p ? ligneMetreParId(*p, lid) : nullptr;
  if (!l) return;
  majQuantites(champ, *p, *l);
  // A designation is free text with nothing to refuse, so only dimension fields get the invalid
  // class and a fresh title.
  if (ch != "designation") {
    // A refused number is marked as the editor marks one, in place.
    d::classe(champ, "saisie-invalide", dimensionRefusee((*l)[ch]));
    d::attribut(champ, "title", titreChampMetre(typeMetre((*p)["type"]), *l, ch));
  }
}

void reporter(const std::string& pid) {
  const json::Value* p = posteMetreParId(metre(), pid);
  if (!p) return;
  // A copy goes to the transfer, not the pointer into etat().metre, because the transfer is also
  // handed the whole state.
  const json::Value poste = *p;
  const ResultatReportMetre r = reporterMetreVersDevis(etat(), poste, d::dialoguesPage());
  // Without a transfer the quote is not redrawn and no save message is shown.
  if (!r.reporte) return;
  if (crochets.devisModifie) crochets.devisModifie();
  setSaveMsg(r.statut);
}

void imprimer() {
  if (!crochets.imprimer) return;
  // The "metre" argument selects this document's orientation setting for the print driver.
  crochets.imprimer(&renderMetreImprimable, titreImpressionMetre(etat()), "metre");
}

// Tested from the most specific targets to the generic data-action buttons; false means the click
// was not the window's, so the caller can offer it elsewhere.
bool clic(const val& cible) {
  if (ui::clicFermeture(cible, "me")) {
    fermerMetre();
    return true;
  }
  if (!d::absent(d::plusProche(cible, "#meIA"))) {
    d::notifier("Assistant IA indisponible dans cette version", "alerte");
    return true;
  }
  if (!d::absent(d::plusProche(cible, "#meAjoutPoste"))) {
    ajouterPosteMetre(metre());
    renderMetre();
    return true;
  }
  if (!d::absent(d::plusProche(cible, "#meImprimer"))) {
    imprimer();
    return true;
  }
  val bouton = d::plusProche(cible, "button[data-action]");
  if (d::absent(bouton)) return false;
  const std::string action = d::attribut(bouton, "data-action");
  const std::string pid = d::attribut(bouton, "data-mp");
  if (action == "meReporter") {
    reporter(pid);
  } else if (action == "meAjoutLigne") {
    if (ajouterLigneMetre(metre(), pid)) renderMetre();
  } else if (action == "meSupLigne") {
    if (supprimerLigneMetre(metre(), pid, d::attribut(bouton, "data-li"))) renderMetre();
  } else if (action == "meSupPoste") {
    const json::Value* p = posteMetreParId(metre(), pid);
    // A declined confirmation or a vanished item still counts as handled, so the click goes no
    // further.
    if (!p || !d::confirmer(questionSupprimerPosteMetre(*p))) return true;
    if (supprimerPosteMetre(metre(), pid)) renderMetre();
  } else {
    return false;
  }
  return true;
}

}  // namespace

void definirCrochetsMetre(CrochetsMetre c) { crochets = std::move(c); }

void ouvrirMetre() {
  // Set before drawing, since renderMetre draws nothing while the flag is false.
  etat().fenetres.metreOuvert = true;
  renderMetre();
}

void fermerMetre() {
  etat().fenetres.metreOuvert = false;
  // Emptying the host removes the window but leaves state.metre as it is.
  d::html(HOTE, "");
}

void renderMetre() {
  if (!etat().fenetres.metreOuvert) return;
  // The scroll of the items' box survives the redraw.
  val boite = d::premier(d::el(HOTE), ".me-postes");
  // The scroll position is read before the old box is replaced; with no box it is 0.
  const val defilement = d::absent(boite) ? val(0) : boite["scrollTop"];
  d::html(HOTE, metreHTML(metre()));
  val nouvelle = d::premier(d::el(HOTE), ".me-postes");
  if (!d::absent(nouvelle)) nouvelle.set("scrollTop", defilement);
}

bool evenementMetre(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible)) return false;
  if (type == "click") return clic(cible);
  if (type == "input") {
    // Only line fields carry both data-me and data-li; the item's name and type fields carry
    // data-mp and are handled on "change".
    if (!d::aAttribut(cible, "data-me") || !d::aAttribut(cible, "data-li")) return false;
    saisieLigne(cible);
    return true;
  }
  if (type == "change") {
    // Buttons also carry data-mp, so data-action excludes them. A successful change redraws
    // everything, since a new type changes the unused cells and the unit.
    if (!d::aAttribut(cible, "data-mp") || d::aAttribut(cible, "data-action")) return false;
    if (changerChampPosteMetre(metre(), d::attribut(cible, "data-mp"), d::attribut(cible, "data-ch"), d::valeur(cible))) {
      renderMetre();
    }
    return true;
  }
  return false;
}

bool renderMetreImprimable() {
  // Installs the layout engine before paginerMetre measures any block.
  if (crochets.activerMesure) crochets.activerMesure();
  const ResultatPages r = paginerMetre(etat(), piedSocieteTexte(), piedReglages());
  // Zero pages means no item has a positive quantity: the user is alerted and false tells the
  // print driver not to print.
  if (r.nbPages == 0) {
    d::alerte(std::string(MSG_METRE_RIEN_A_IMPRIMER));
    return false;
  }
  d::html("printView", r.html);
  return true;
}

}  // namespace qv
