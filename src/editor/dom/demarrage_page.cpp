// The editor's start-up, driven by the page (src/page/demarrage.cpp): the
// state of a new page, the static parts of the editor (product badge and
// title, lot choices, catalogue badge), and the callbacks the page gives.
#include "editor/dom/editeur_page.h"

#include "company/pays.h"
#include "company/produit.h"
#include "editor/dom/partage_page.h"
#include "editor/rendu.h"
#include "model/constantes.h"
#include "model/etat.h"
#include "prices/defauts.h"
#include "prices/gestion_catalogue.h"
#include "prices/magasin.h"
#include "ui/balisage.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

// Questions to the user through the page's synchronous boxes.
Dialogues& dialogues = d::dialoguesPage();

CrochetsEditeur crochets;
void crochet(const std::function<void()>& f) {
  if (f) f();
}

namespace {

void remplirPaysDevis() { paysActif() = paysDevis(PACK()); }

}  // namespace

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

void preparerEtat() {
  // Relative links resolve against the page's own address.
  initialiserAdressePage();
  // Country: read once from the company settings, fixed for the page's life.
  initialiserPays();
  remplirPaysDevis();
  // The blank quote of a new page; its prices are the company's, set by
  // demarrerPrix (the defaults converted for the active country, or the
  // base and catalogue the company stored).
  etat() = etatInitial(paysActif());
  if (!LOTS_OFFICIELS().empty()) etat().fenetres.articleLot = LOTS_OFFICIELS().front();
}

void definirCrochets(CrochetsEditeur c) { crochets = std::move(c); }
}  // namespace qv::editeur
