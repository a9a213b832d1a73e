#include "print/dom/impression_page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>

#include "company/societe.h"
#include "ui/dom/page.h"
#include "model/json.h"
#include "print/devis_client.h"
#include "print/dom/mise_en_page_page.h"
#include "print/impression.h"
#include "print/mise_en_page.h"
#include "print/paginer.h"
#include "ui/balisage.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/fenetres_page.h"

using emscripten::val;
namespace d = qv::dom;

namespace qv {

namespace {

using d::absent;

std::string mm(double v) { return json::numberToText(v) + "mm"; }

double hauteur(const val& e) {
  if (absent(e)) return 0;
  val h = e.call<val>("getBoundingClientRect")["height"];
  return h.isNumber() ? h.as<double>() : 0;
}

// ---- Measuring in the page ---------------------------------------------------

// An off-screen box with the page boxes' own font settings, at the content
// width; removed before the measuring call returns.
class BoiteMesure {
 public:
  explicit BoiteMesure(double largeurMm) : boite_(d::document().call<val>("createElement", std::string("div"))) {
    boite_.set("className", std::string("pv-page"));
    boite_["style"].set("cssText", "position:absolute;left:-99999px;top:0;width:" + mm(largeurMm) +
                                       ";min-height:0;padding:0;margin:0;visibility:hidden;break-after:auto;");
  }
  ~BoiteMesure() {
    val parent = boite_["parentNode"];
    if (!absent(parent)) parent.call<void>("removeChild", boite_);
  }
  void attacher() { d::document()["body"].call<void>("appendChild", boite_); }
  val element() const { return boite_; }

 private:
  val boite_;
};

// The markup of a copy of a table around the content of its body.
struct Copie {
  std::string avant, apres;
};

// A table of fixed layout takes its column widths from its first row's
// cells and not from what they hold: the copies in which groups are
// measured have column header cells emptied, which the page lays out faster
// and which leaves every width as it is. Other tables are copied whole.
// `table` is the attached table with an empty body, `tete` its markup up to
// the body.
Copie modeleCopie(const val& table, const std::string& tete) {
  std::string ouvreCorps, fermeTable;
  balise::ouvrir(ouvreCorps, "tbody");
  balise::fermer(fermeTable, "tbody");
  balise::fermer(fermeTable, "table");
  Copie entiere{tete + ouvreCorps, fermeTable};
  val style = d::fenetre().call<val>("getComputedStyle", table);
  if (style.call<std::string>("getPropertyValue", std::string("table-layout")) != "fixed") return entiere;
  val vide = table.call<val>("cloneNode", true);
  d::pourChaque(vide, "thead th, thead td", [](val c) { c.set("textContent", std::string()); });
  const std::string html = vide["outerHTML"].as<std::string>();
  const std::string corps = balise::element("tbody", {}, "");
  const std::size_t p = html.find(corps);
  if (p == std::string::npos || html.find(corps, p + 1) != std::string::npos) return entiere;
  std::string apres;
  balise::fermer(apres, "tbody");
  return {html.substr(0, p) + ouvreCorps, apres + html.substr(p + corps.size())};
}

// Everything is written into one box before the first height is read, so
// that the page lays it out once: each fragment in an envelope of its own,
// each group in a copy of its table (so that it is laid out alone, with the
// column header), plus the table with an empty body for the column header's
// height. Reading the table layout of a table only resolves styles.
class MesureurPage : public Mesureur {
 public:
  std::vector<double> blocs(const std::vector<std::string>& fragments, double largeurMm) override {
    DemandeMesure demande;
    demande.blocs = fragments;
    return tout(demande, largeurMm).blocs;
  }

  MesureTableau lignesTableau(const std::string& classeTable, const std::string& theadHTML,
                              const std::vector<std::string>& groupesHTML, double largeurMm) override {
    DemandeMesure demande;
    demande.tableaux.push_back({classeTable, theadHTML, groupesHTML});
    return tout(demande, largeurMm).tableaux[0];
  }

  Mesures tout(const DemandeMesure& demande, double largeurMm) override {
    BoiteMesure boite(largeurMm);
    val b = boite.element();
    val doc = d::document();

    // Writing.
    std::vector<val> enveloppes;
    enveloppes.reserve(demande.blocs.size());
    for (const std::string& f : demande.blocs) {
      val env = doc.call<val>("createElement", std::string("div"));
      env.set("innerHTML", f);
      // At print the footer sits absolutely at the bottom of its page box and
      // would measure 0 here.
      d::pourChaque(env, ".pv-pied", [](val p) { d::style(p, "position", "static"); });
      b.call<void>("appendChild", env);
      enveloppes.push_back(env);
    }
    struct Tableau {
      val thead = val::null();
      std::vector<val> corps;
    };
    std::vector<Tableau> tableaux(demande.tableaux.size());
    // Each table with an empty body, for the column header's height.
    std::vector<val> modeles(demande.tableaux.size(), val::null());
    std::vector<std::string> tetes(demande.tableaux.size());
    for (std::size_t t = 0; t < demande.tableaux.size(); ++t) {
      const DemandeTableau& dt = demande.tableaux[t];
      balise::ouvrir(tetes[t], "table", {{"class", dt.classeTable}});
      tetes[t] += dt.theadHTML;
      val env = doc.call<val>("createElement", std::string("div"));
      std::string modele = tetes[t] + balise::element("tbody", {}, "");
      balise::fermer(modele, "table");
      env.set("innerHTML", modele);
      b.call<void>("appendChild", env);
      modeles[t] = d::premier(env, "table");
      // Only the first header group counts when there are two.
      if (!absent(modeles[t])) tableaux[t].thead = d::premier(modeles[t], "thead");
    }
    boite.attacher();
    for (std::size_t t = 0; t < demande.tableaux.size(); ++t) {
      const DemandeTableau& dt = demande.tableaux[t];
      const val& table = modeles[t];
      if (absent(table)) continue;
      // The copies, in one text.
      const Copie copie = modeleCopie(table, tetes[t]);
      std::string html;
      for (const std::string& g : dt.groupesHTML) html += copie.avant + g + copie.apres;
      val env = doc.call<val>("createElement", std::string("div"));
      env.set("innerHTML", html);
      b.call<void>("appendChild", env);
      val copies = env.call<val>("querySelectorAll", std::string(":scope > table"));
      const std::size_t n = dt.groupesHTML.size();
      tableaux[t].corps.reserve(n);
      if (copies["length"].as<std::size_t>() == n && env["childElementCount"].as<std::size_t>() == n) {
        for (std::size_t i = 0; i < n; ++i) tableaux[t].corps.push_back(d::premier(copies[i], "tbody"));
        continue;
      }
      // A group whose markup does not stay inside its body: each one is
      // written into the body of a whole copy, as a body's content.
      env.set("innerHTML", std::string());
      for (const std::string& g : dt.groupesHTML) {
        val c = table.call<val>("cloneNode", true);
        val corps = d::premier(c, "tbody");
        if (!absent(corps)) {
          corps.set("innerHTML", g);
          env.call<void>("appendChild", c);
        }
        tableaux[t].corps.push_back(corps);
      }
    }

    // Reading: the first height lays the box out, the others find it done.
    Mesures m;
    m.blocs.reserve(enveloppes.size());
    for (const val& env : enveloppes) m.blocs.push_back(hauteur(env));
    m.tableaux.resize(tableaux.size());
    for (std::size_t t = 0; t < tableaux.size(); ++t) {
      MesureTableau& mt = m.tableaux[t];
      if (absent(modeles[t])) {
        mt.hauteurs.assign(demande.tableaux[t].groupesHTML.size(), 0);
        continue;
      }
      mt.hauteurEnTeteColonnes = hauteur(tableaux[t].thead);
      mt.hauteurs.reserve(tableaux[t].corps.size());
      for (const val& corps : tableaux[t].corps) mt.hauteurs.push_back(hauteur(corps));
    }
    return m;
  }
};

MesureurPage mesureurPage;

// The title of the document being printed by imprimerDocument, and the page
// title in force before a print changed it.
std::optional<std::string> impressionDocumentInterne;
std::optional<std::string> titreAvantImpression;

val glue() { return val::global("QUILVOR_IMPRESSION_GLUE"); }

void restaurerTitre() {
  if (!titreAvantImpression) return;
  d::titrePage(*titreAvantImpression);
  titreAvantImpression.reset();
}

// Restoring after a print started by imprimerDocument: the first of the
// after-print event, the next pointer press, the next key press or a failed
// start; later ones find nothing to do.
void restaurerApresImpression() {
  if (!impressionDocumentInterne) return;
  impressionDocumentInterne.reset();
  restaurerTitre();
  try {
    renderPrintView();
  } catch (...) {
  }
}

void surActionUtilisateur(val) { restaurerApresImpression(); }

void armerRestauration() {
  val options = val::object();
  options.set("once", true);
  options.set("capture", true);
  val rappel = val::module_property("impressionActionUtilisateur");
  d::fenetre().call<void>("addEventListener", std::string("pointerdown"), rappel, options);
  d::fenetre().call<void>("addEventListener", std::string("keydown"), rappel, options);
}

void lancerImpression() {
  val g = glue();
  if (absent(g)) {
    // Without the glue there is no guarded start: the web view's own.
    d::fenetre().call<void>("print");
    return;
  }
  // Once the images are decoded (500 ms at most), so that the logo prints.
  val attente = d::attendreImagesPretes(d::el("printView"));
  attente.call<val>("then", g["imprimer"]);
}

std::string messageErreur(const std::exception& e) { return e.what(); }

// The print style rule of that document, and its orientation on the root
// element (data-impression-orientation), where the desktop shell reads it to
// set its own page setup: its web view does not take it from the style rule.
void orienter(const std::string& poste) {
  appliquerOrientation(poste);
  d::attribut(d::document()["documentElement"], "data-impression-orientation", orientationDe(poste));
}

}  // namespace

void activerMesurePage() { definirMesureur(&mesureurPage); }

void renderPrintView() {
  activerMesurePage();
  d::html("printView", paginerDevisClient().html);
}

void imprimerDocument(std::function<bool()> preparer, const std::string& titreFichier, const std::string& poste) {
  if (!societeRenseignee()) {
    d::alerte(std::string(MSG_IMPRESSION_SANS_SOCIETE));
    ui::ouvrir("societe");
    return;
  }
  if (!preparer || !preparer()) return;
  orienter(poste.empty() ? std::string("devis") : poste);
  impressionDocumentInterne = titreFichier;
  titreAvantImpression = d::titrePage();
  d::titrePage(titreFichier);
  armerRestauration();
  lancerImpression();
}

void imprimerDevisClient() {
  if (!ui::devisPretAEtreRemis("imprimer")) return;
  imprimerDocument(
      [] {
        renderPrintView();
        val pv = d::el("printView");
        const std::string contenu = absent(pv) ? std::string() : pv["innerHTML"].as<std::string>();
        if (contenu.size() < APERCU_DEVIS_MIN) {
          d::alerte(std::string(MSG_APERCU_DEVIS_VIDE));
          return false;
        }
        return true;
      },
      titreImpressionDevis(etat(), ui::marqueEntreprise()), "devis");
}

void impressionAvant() {
  // A document printed by its button is already in place with its title.
  if (impressionDocumentInterne) return;
  // Started from the web view itself: the client quote, with the checks that
  // can be told on paper.
  if (!societeRenseignee()) {
    d::html("printView", pageAvisImpression(AVIS_SANS_SOCIETE));
    return;
  }
  if (!ui::donneesEconomiquesValides(true)) {
    d::html("printView", pageAvisImpression(AVIS_DEVIS_INCOMPLET));
    return;
  }
  try {
    orienter("devis");
    renderPrintView();
  } catch (const std::exception& e) {
    val::global("console").call<void>("error", std::string("Aperçu d'impression : ") + messageErreur(e));
  }
  try {
    titreAvantImpression = d::titrePage();
    d::titrePage(titreImpressionDevis(etat(), ui::marqueEntreprise()));
  } catch (...) {
  }
}

void impressionApres() {
  restaurerTitre();
  if (impressionDocumentInterne) {
    impressionDocumentInterne.reset();
    try {
      renderPrintView();
    } catch (...) {
    }
  }
}

namespace {
// A start that failed: the page is restored at once and the user told.
void impressionEchec(const std::string& message) {
  restaurerApresImpression();
  d::alerte(std::string(MSG_IMPRESSION_ECHEC) + message + std::string(MSG_IMPRESSION_ECHEC_CONSEIL));
}
std::string titreImpressionDevisJs() { return titreImpressionDevis(etat(), ui::marqueEntreprise()); }
}  // namespace

}  // namespace qv

EMSCRIPTEN_BINDINGS(qv_impression) {
  emscripten::function("impressionAvant", &qv::impressionAvant);
  emscripten::function("impressionApres", &qv::impressionApres);
  emscripten::function("impressionEchec", &qv::impressionEchec);
  emscripten::function("impressionActionUtilisateur", &qv::surActionUtilisateur);
  emscripten::function("imprimerDevisClient", &qv::imprimerDevisClient);
  emscripten::function("renderPrintView", &qv::renderPrintView);
  emscripten::function("titreImpressionDevis", &qv::titreImpressionDevisJs);
}
