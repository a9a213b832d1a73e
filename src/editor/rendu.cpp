/*
 * Writes the editor's HTML as strings: each lot (head, optional rename band, body with its lines
 * and the article library), the lots cut into groups with building heads between them, the recap
 * rows, and the VAT and instalment fragments. Every writer appends through the escaping writer to
 * a string owned by the caller. FormeChamps chooses between real form controls and light custom
 * elements that carry the same attributes. sectionsHTML walks the lots in order through
 * GroupesDeLots, which opens and closes the group wrappers. rangsRecap derives the recap rows
 * once, so that majRecapLot and planRecap can update them instead of rewriting the whole recap.
 */
#include "editor/rendu.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "company/pays.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/texte.h"
#include "ui/balisage.h"

namespace qv::editeur {

namespace b = qv::balise;

namespace {

// Heights of a drawn lot in pixels, for the estimate of a lot not laid out
// yet: folded, without lines, and each line.
constexpr std::size_t HAUTEUR_LOT_PLIE = 40;
constexpr std::size_t HAUTEUR_LOT_VIDE = 110;
constexpr std::size_t HAUTEUR_LIGNE = 32;
// A recap's row on one line, a building's head (its top margin included).
constexpr std::size_t HAUTEUR_RANG_RECAP = 24;
constexpr std::size_t HAUTEUR_TETE_RECAP = 30;

// The text a field shows, as a view: a string field read in place (most of
// a quote's fields), any other value written into `tampon`.
std::string_view texteChamp(const json::Value& v, std::string& tampon) {
  // A string is returned as a view into the Value itself, with no copy; any other value is
  // converted into tampon, so the view lives only as long as both v and tampon, which is why each
  // field below gets its own buffer.
  if (v.isString()) return v.str();
  tampon = champTexte(v);
  return tampon;
}

// A lot has its own rate when tvaRate is present and neither empty nor null; otherwise it follows
// the quote's rate, and the rate field's class and the rate note in the body both key on this
// test.
bool aSonTaux(const json::Value& sec) { return !estVideOuNul(sec["tvaRate"]); }

// Every field and list of the editor: the quote's texts are not the user's
// own to be offered again or filled in by the browser, nor kept by the
// engine for the page's history. Without it, Chromium writes the state of
// every field of the page into that history a second after each change
// (100–170 ms of one task among the 3,600 fields of a 900-line quote on a
// loaded machine, 5 ms with it).
const b::Attr kSansMemoire("autocomplete", "off");

// A text field with its attributes (type first, value among them). In the
// light form, a <qv-champ> with the same attributes holding the text the
// field shows as its only child: its value without line breaks, nothing
// when empty (so that the placeholder shows).
void champ(std::string& h, FormeChamps forme, b::Attrs attrs, std::string_view valeur) {
  // A real input is a void element: its text lives only in the value attribute, so valeur is not
  // used here.
  if (forme == FormeChamps::Champs) {
    b::vide(h, "input", attrs);
    return;
  }
  b::ouvrir(h, "qv-champ", attrs);
  // The common case, with no line break, writes straight from the view without a copy; "a\r\nb"
  // would show as "ab".
  if (valeur.find_first_of("\r\n") == std::string_view::npos) {
    b::ajouterTexte(h, valeur);
  } else {
    std::string texte(valeur);
    std::erase_if(texte, [](char c) { return c == '\n' || c == '\r'; });
    b::ajouterTexte(h, texte);
  }
  b::fermer(h, "qv-champ");
}

// A button of a lot with its attributes and text. In the light form, a
// <qv-bouton> with the same attributes and text, drawn with the same box:
// not a form control, which the engine's form handling (Chromium's autofill
// walks every button of the page after each change of its fields) would
// count among tens of thousands in a large quote.
void bouton(std::string& h, FormeChamps forme, b::Attrs attrs, std::string_view texte) {
  b::texte(h, forme == FormeChamps::Champs ? "button" : "qv-bouton", attrs, texte);
}

constexpr const char* kTitreSousDetail = "Prix calculé par le sous-détail — cliquez sur 🧮 pour le modifier";
constexpr const char* kIndicationDesignation = "Désignation de la prestation";
constexpr const char* kIndicationIncomplete = "⚠ Désignation obligatoire — sinon la ligne est exclue du devis";

}  // namespace

// Up to this many characters a line total shows at full size.
constexpr std::size_t kChiffresPleins = 12;

// Counts characters by skipping UTF-8 continuation bytes (top bits 10). Example: "1 234 567,89"
// with two three-byte spaces is 16 bytes but 12 characters, so not above kChiffresPleins and the
// style is empty; a 13-character total gives "--chiffres:13".
std::string styleTotalLigne(const std::string& texte) {
  // Characters, not bytes: the thousands are separated by a three-byte space.
  const auto n = static_cast<std::size_t>(
      std::count_if(texte.begin(), texte.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  return n > kChiffresPleins ? "--chiffres:" + std::to_string(n) : std::string();
}

namespace {

// One line of a lot: number, four fields (their widths from their cell's
// class), total, breakdown and remove buttons. Every field carries its lot
// and line, which the page's events read.
void ecrireLigne(std::string& h, const json::Value& l, std::string_view secId, const NumerosArticles& numeros,
                 FormeChamps forme) {
  std::string tId, tDes, tUnite, tQte, tPu;
  const std::string_view id = texteChamp(l["id"], tId);
  // A line not retained that still has a nonzero quantity or price counts as incomplete: it gets
  // the ligne-incomplete class and the warning placeholder instead of the usual hint.
  const bool retenue = ligneRetenue(l);
  const bool incomplete = !retenue && (num(l["quantite"]) != 0 || num(l["pu"]) != 0);
  // A line with a non-null sousDetail gets a read-only price field with the pu-sd class and an
  // active breakdown button.
  const bool aSd = !l["sousDetail"].isNull() && l.has("sousDetail");
  const std::string_view des = texteChamp(l["designation"], tDes);
  const std::string_view unite = texteChamp(l["unite"], tUnite);
  const std::string_view qte = texteChamp(l["quantite"], tQte);
  const std::string_view pu = texteChamp(l["pu"], tPu);
  const bool qteInvalide = valeurSaisieInvalide(l["quantite"]);
  const bool puInvalide = valeurSaisieInvalide(l["pu"]);

  b::ouvrir(h, "tr", {{"data-line", id}, b::si(incomplete, "class", "ligne-incomplete")});
  // numeros is keyed by line id; a line missing from it still gets its number cell, left empty.
  auto n = numeros.find(std::string(id));
  // The cell's opening and closing tags are cached strings built once (see ecrite below).
  h += ouvertureCelluleNumero();
  if (n != numeros.end()) b::ajouterTexte(h, std::string_view(n->second));
  h += fermetureCelluleNumero();

  b::ouvrir(h, "td");
  champ(h, forme,
        {{"type", "text"}, {"data-role", "ligne"}, {"data-field", "designation"}, {"data-sec", secId}, {"data-line", id},
         {"value", des}, {"class", "full"}, {"title", des},
         {"placeholder", incomplete ? kIndicationIncomplete : kIndicationDesignation}, kSansMemoire},
        des);
  b::fermer(h, "td");

  b::ouvrir(h, "td", {{"class", "ch-unite"}});
  champ(h, forme,
        {{"type", "text"}, {"data-role", "ligne"}, {"data-field", "unite"}, {"data-sec", secId}, {"data-line", id},
         {"value", unite}, {"title", unite}, kSansMemoire},
        unite);
  b::fermer(h, "td");

  b::ouvrir(h, "td", {{"class", "ch-qte"}});
  champ(h, forme,
        {{"type", "text"}, {"data-role", "ligne"}, {"data-field", "quantite"}, {"data-sec", secId}, {"data-line", id},
         {"value", qte}, {"inputmode", "decimal"}, b::si(qteInvalide, "class", "saisie-invalide"),
         b::si(qteInvalide, "title", kInfoSaisieInvalide), kSansMemoire},
        qte);
  b::fermer(h, "td");

  b::ouvrir(h, "td", {{"class", "ch-pu"}});
  if (aSd) {
    champ(h, forme,
          {{"type", "text"}, {"data-role", "ligne"}, {"data-field", "pu"}, {"data-sec", secId}, {"data-line", id},
           {"value", pu}, {"inputmode", "decimal"}, b::drapeau("readonly", true),
           {"class", puInvalide ? "pu-sd saisie-invalide" : "pu-sd"}, {"title", kTitreSousDetail}, kSansMemoire},
          pu);
  } else {
    champ(h, forme,
          {{"type", "text"}, {"data-role", "ligne"}, {"data-field", "pu"}, {"data-sec", secId}, {"data-line", id},
           {"value", pu}, {"inputmode", "decimal"}, b::si(puInvalide, "class", "saisie-invalide"),
           b::si(puInvalide, "title", kInfoSaisieInvalide), kSansMemoire},
          pu);
  }
  b::fermer(h, "td");

  // The total is formatted once and used both as the cell's text and to choose its width style.
  const std::string total = money(totalLigneRetenu(l));
  const std::string styleTotal = styleTotalLigne(total);
  b::texte(h, "td",
           {{"data-role", "lignetotal"}, {"data-sec", secId}, {"data-line", id}, {"class", "l-total"},
            b::si(!styleTotal.empty(), "style", styleTotal)},
           total);
  b::ouvrir(h, "td");
  bouton(h, forme,
           {{"type", "button"}, {"class", aSd ? "sd-btn active" : "sd-btn"}, {"data-action", "openSousDetail"},
            {"data-sec", secId}, {"data-line", id},
            {"title", aSd ? "Sous-détail de prix défini — cliquer pour modifier"
                          : "Définir un sous-détail de prix pour cet article"}},
           "🧮");
  b::fermer(h, "td");
  b::ouvrir(h, "td");
  bouton(h, forme,
           {{"type", "button"}, {"class", "icon-btn suppr"}, {"data-action", "removeLine"}, {"data-sec", secId},
            {"data-line", id}, {"aria-label", "Supprimer la ligne"}},
           "×");
  b::fermer(h, "td");
  b::fermer(h, "tr");
}

void ecrireTeteBloc(std::string& h, const json::Value& bloc) {
  std::string tId, tNom;
  // A building head always uses a real input and button, whatever the form of the lots' fields.
  const std::string_view id = texteChamp(bloc["id"], tId);
  b::ouvrir(h, "div", {{"class", "bloc-head"}});
  b::ajouterTexte(h, "🏢 ");
  b::vide(h, "input", {{"type", "text"}, {"data-role", "blocnom"}, {"data-bloc", id}, {"value", texteChamp(bloc["nom"], tNom)},
                       kSansMemoire});
  b::texte(h, "button",
           {{"type", "button"}, {"class", "icon-btn"}, {"data-action", "removeBloc"}, {"data-bloc", id},
            {"aria-label", "Supprimer ce bâtiment"},
            {"title", "Supprimer ce bâtiment (les lots qu'il contient encore seront déplacés vers le bâtiment précédent)"}},
           "🗑");
  b::fermer(h, "div");
}

std::string minusculesTrim(std::string_view s) { return texte::minuscules(trimJs(s)); }

// The head of a lot: fold button, number, title, rate, building, total.
void ecrireTeteLot(std::string& h, const State& s, const json::Value& sec, std::string_view id, bool plie,
                   double taux, FormeChamps forme) {
  std::string tNum, tTitre;
  b::ouvrir(h, "div", {{"class", "section-head"}});
  bouton(h, forme,
           {{"type", "button"}, {"class", "icon-btn"}, {"data-action", "toggleCollapse"}, {"data-sec", id},
            {"aria-label", "Déplier/replier"}},
           plie ? "▼" : "▲");
  b::ajouterTexte(h, "N° ");
  // The lot's internal number is shown as an editable field; the building-relative number follows
  // as plain text only when montreNumeroDansBloc holds.
  const std::string_view numero = texteChamp(sec["numero"], tNum);
  champ(h, forme,
        {{"type", "text"}, {"class", "sec-numero"}, {"data-role", "sectionnumero"}, {"data-sec", id},
         {"inputmode", "numeric"}, {"value", numero},
         {"title", "Numéro interne du lot -- détermine l'ordre d'affichage, modifiable à tout moment."}, kSansMemoire},
        numero);
  if (montreNumeroDansBloc(s, sec)) {
    b::texte(h, "span", {{"class", "sec-affiche"}, {"title", "Numéro affiché sur les documents, lié au bâtiment."}},
             texteNumeroDansBloc(numeroAffiche(s, sec)));
  }
  const std::string_view titre = texteChamp(sec["titre"], tTitre);
  champ(h, forme, {{"type", "text"}, {"class", "sec-titre"}, {"data-role", "sectiontitle"}, {"data-sec", id}, {"value", titre},
                   kSansMemoire},
        titre);
  bouton(h, forme,
           {{"type", "button"}, {"class", "icon-btn"}, {"data-action", "toggleRename"}, {"data-sec", id},
            {"title", "Choisir un autre nom de lot dans la liste"}},
           "▾");
  b::texte(h, "span",
           {{"title", "Taux de TVA appliqué à ce lot — par défaut, celui du devis (voir Récapitulatif) ; modifiable ici lot par lot."}},
           "TVA");
  // Light too in a far lot, its list of usual rates kept as an attribute:
  // Chromium's form handling lays out again, on each of its passes, a lot
  // skipped by content-visibility that holds a field with a list.
  const std::string tauxAffiche = pctFr(taux);
  champ(h, forme,
        {{"type", "text"}, {"class", aSonTaux(sec) ? "sec-tva propre" : "sec-tva herite"}, {"data-role", "sectiontva"},
         {"data-sec", id}, {"list", "tvaTauxCourants"}, {"inputmode", "decimal"}, {"title", "Taux de TVA de ce lot"},
         {"value", tauxAffiche}, kSansMemoire},
        tauxAffiche);
  b::ajouterTexte(h, " %");
  // The building select exists only with several buildings; the option whose id equals the lot's
  // blocId is selected, and a last option with value __nouveau__ follows the buildings.
  if (s.multiBlocs) {
    const std::string blocId = champTexte(sec["blocId"]);
    b::ouvrir(h, "select", {{"class", "sec-bloc-select"}, {"data-role", "sectionbloc"}, {"data-sec", id},
                            {"title", "Bâtiment auquel appartient ce lot"}, kSansMemoire});
    for (const json::Value& bl : s.blocs.items()) {
      const std::string bid = champTexte(bl["id"]);
      b::texte(h, "option", {{"value", bid}, b::drapeau("selected", bid == blocId)}, champTexte(bl["nom"]));
    }
    b::texte(h, "option", {{"value", "__nouveau__"}}, "➕ Ajouter un bloc…");
    b::fermer(h, "select");
  }
  b::texte(h, "span", {{"class", "sec-total"}, {"data-role", "sectiontotal"}, {"data-sec", id}},
           totalLotTexte(sectionTotal(sec)));
  bouton(h, forme,
           {{"type", "button"}, {"class", "icon-btn"}, {"data-action", "removeSection"}, {"data-sec", id},
            {"aria-label", "Supprimer la section"}},
           "🗑");
  b::fermer(h, "div");
}

// The lot's band with the list of usual lot names, while it is open.
void ecrireBandeRenommage(std::string& h, std::string_view id) {
  b::ouvrir(h, "div", {{"class", "rename-band"}});
  b::ajouterTexte(h, "Renommer ce lot : ");
  // The rename list is always a real select; its first option has an empty value and serves as the
  // prompt.
  b::ouvrir(h, "select", {{"data-action", "renameSection"}, {"data-sec", id}, kSansMemoire});
  b::texte(h, "option", {{"value", ""}}, "— choisir un nom type —");
  for (std::string_view c : LOT_CHOICES) b::texte(h, "option", {{"value", c}}, c);
  b::fermer(h, "select");
  b::fermer(h, "div");
}

// The body of an unfolded lot: its own rate's note, the lines' table, the
// incomplete lines' warning, the actions and the library when open.
void ecrireCorpsLot(std::string& h, const State& s, const json::Value& sec, std::string_view id, double taux,
                    const NumerosArticles& numeros, FormeChamps forme) {
  b::ouvrir(h, "div", {{"class", "section-body"}});
  if (aSonTaux(sec)) {
    b::ouvrir(h, "div", {{"class", "hint sec-note"}});
    // A zero rate shows the fixed mention instead of the reason field, since there is no rate to
    // justify.
    if (taux == 0) {
      b::texte(h, "i", {}, "Taux personnalisé pour ce lot. " + MENTION_TVA_AUTOLIQUIDATION());
    } else {
      std::string tMotif;
      const std::string_view motif = texteChamp(sec["tvaMotif"], tMotif);
      b::ajouterTexte(h, "Motif du taux de TVA de ce lot (optionnel, imprimé sur le devis) ");
      champ(h, forme, {{"type", "text"}, {"class", "full"}, {"data-role", "sectiontvamotif"}, {"data-sec", id}, {"value", motif},
                       kSansMemoire},
            motif);
    }
    b::fermer(h, "div");
  }
  const std::string& sym = DEV();
  b::ouvrir(h, "table");
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"class", "col-num"}}, "N°");
  b::texte(h, "th", {}, "Désignation");
  b::texte(h, "th", {{"class", "col-unite"}}, "Unité");
  b::texte(h, "th", {{"class", "col-qte"}}, "Quantité");
  b::texte(h, "th", {{"class", "col-montant"}}, "PU HT (" + sym + ")");
  b::texte(h, "th", {{"class", "col-total"}}, "Total HT (" + sym + ")");
  b::texte(h, "th", {{"class", "col-bouton"}}, "");
  b::texte(h, "th", {{"class", "col-bouton"}}, "");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  // Each line is written with the lot's id, so every field of the line carries both data-sec and
  // data-line.
  for (const json::Value& l : sec["lignes"].items()) ecrireLigne(h, l, id, numeros, forme);
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  // The warning appears only when at least one line is incomplete, and it states their count.
  const std::size_t incompletes = lignesIncompletes(sec).size();
  if (incompletes > 0) {
    b::ouvrir(h, "div", {{"class", "alerte-incompletes"}});
    b::ajouterTexte(h, "⚠ " + std::to_string(incompletes) + " ligne(s) ont un prix mais pas de désignation : elles ne sont ");
    b::texte(h, "b", {}, "pas comptées");
    b::ajouterTexte(h, " dans le total et n'apparaîtront pas sur le devis. Complétez la désignation ou supprimez la ligne.");
    b::fermer(h, "div");
  }
  b::ouvrir(h, "div", {{"class", "sec-actions"}});
  bouton(h, forme, {{"type", "button"}, {"data-action", "addLine"}, {"data-sec", id}}, "+ Ligne");
  bouton(h, forme, {{"type", "button"}, {"data-action", "toggleLibrary"}, {"data-sec", id}}, "🔍 Liste d'articles");
  b::fermer(h, "div");
  // The null test comes first, so a closed library never matches a lot id; the panel is written
  // only inside the lot it was opened for.
  if (!s.fenetres.libraryOpenFor.isNull() && champTexte(s.fenetres.libraryOpenFor) == id) {
    b::element(h, "div", {{"data-library", id}}, libraryPanelHTML(s, sec));
  }
  b::fermer(h, "div");
}

void ecrireLot(std::string& h, const State& s, const json::Value& sec, const NumerosArticles& numeros, FormeChamps forme) {
  const std::string id = champTexte(sec["id"]);
  // Folding state is looked up by lot id; a missing entry is not truthy, so a lot is unfolded by
  // default.
  const bool plie = s.fenetres.collapsed[id].truthy();
  const double taux = tauxTvaEffectif(sec, s.tvaRate);
  // The page lays out only the lots near the screen; the others take the
  // height they had, or meanwhile this estimate (a value of each lot, so an
  // attribute of its own rather than a class).
  const std::size_t nbLignes = sec["lignes"].isArray() ? sec["lignes"].size() : 0;
  // Example: an unfolded lot of 5 lines gives 110 + 32 × 5 = 270, hence
  // "contain-intrinsic-height:auto 270px"; a folded lot gives 40 whatever its lines; a non-array
  // lignes counts as no lines, giving 110.
  const std::size_t estimee = plie ? HAUTEUR_LOT_PLIE : HAUTEUR_LOT_VIDE + HAUTEUR_LIGNE * nbLignes;
  b::ouvrir(h, "div", {{"class", "section"}, {"data-sec", id},
                       {"style", "contain-intrinsic-height:auto " + std::to_string(estimee) + "px"}});
  ecrireTeteLot(h, s, sec, id, plie, taux, forme);
  // The band is written only for the lot whose id matches renameOpenFor, and never while that
  // value is null.
  if (champTexte(s.fenetres.renameOpenFor) == id && !s.fenetres.renameOpenFor.isNull()) ecrireBandeRenommage(h, id);
  if (!plie) ecrireCorpsLot(h, s, sec, id, taux, numeros, forme);
  b::fermer(h, "div");
}

}  // namespace

std::string totalLotTexte(double total) { return money(total) + " " + DEV() + " HT"; }

// Picks the library's current lot in this order: the lot's last article lot if it is an official
// one, then a lot deduced from the title, then the window's articleLot if official, then the first
// official lot, and an empty string when there are none.
std::string lotCourantBibliotheque(const State& s, const json::Value& sec) {
  const auto& officiels = LOTS_OFFICIELS();
  auto officiel = [&](const std::string& t) {
    return std::find(officiels.begin(), officiels.end(), t) != officiels.end();
  };
  const std::string dernier = champTexte(sec["dernierLotArticle"]);
  if (officiel(dernier)) return dernier;
  if (auto d = deviserLotDepuisTitre(champTexte(sec["titre"]))) return *d;
  if (officiel(s.fenetres.articleLot)) return s.fenetres.articleLot;
  return officiels.empty() ? std::string() : officiels.front();
}

std::string libraryPanelHTML(const State& s, const json::Value& sec) {
  const std::string q = minusculesTrim(s.fenetres.librarySearch);
  const std::string& filtre = s.fenetres.fiabFilter;
  const auto& articles = s.catalog.items();
  std::vector<const json::Value*> gardes;
  // nTous and nEtudie are counted before any filter or search is applied, so the tab counts stay
  // the same while the user filters or searches.
  long nTous = 0, nEtudie = 0;
  for (const json::Value& a : articles) {
    ++nTous;
    const bool etudie = a["fiabilite"].stringOr("") == "etudie";
    if (etudie) ++nEtudie;
    // Any filter other than "etudie" or "estime", "tous" included, lets every article through.
    if (filtre == "etudie" && !etudie) continue;
    if (filtre == "estime" && etudie) continue;
    // The search is a substring test on the lowercased title, against a query that was trimmed and
    // lowercased once above.
    if (!q.empty() && texte::minuscules(champTexte(a["titre"])).find(q) == std::string::npos) continue;
    gardes.push_back(&a);
  }
  const std::string courant = lotCourantBibliotheque(s, sec);
  std::unordered_map<std::string, long> parLot;
  for (const json::Value* a : gardes) ++parLot[champTexte((*a)["lot"])];
  std::vector<const json::Value*> montres;
  // Without a search only the current lot's articles are shown; with one, every kept article from
  // any lot is shown.
  for (const json::Value* a : gardes) {
    if (!q.empty() || champTexte((*a)["lot"]) == courant) montres.push_back(a);
  }

  const std::string secId = champTexte(sec["id"]);
  std::string h;
  b::ouvrir(h, "div", {{"class", "lib-panel"}});
  b::ouvrir(h, "div", {{"class", "lib-tabs"}});
  auto onglet = [&](const char* valeur, const char* libelle, long n) {
    b::texte(h, "button",
             {{"type", "button"}, {"data-action", "setFiabFilter"}, {"data-sec", secId}, {"data-fiab", valeur},
              b::si(filtre == valeur, "class", "active")},
             std::string(libelle) + " (" + std::to_string(n) + ")");
  };
  onglet("tous", "Tous les articles", nTous);
  onglet("etudie", "✓ Vérifiés", nEtudie);
  onglet("estime", "⚠ Non vérifiés", nTous - nEtudie);
  b::fermer(h, "div");
  b::vide(h, "input", {{"type", "text"}, {"id", "librarySearchInput"}, {"class", "full"},
                       {"placeholder", "Rechercher un article dans tous les lots..."}, {"value", s.fenetres.librarySearch},
                       kSansMemoire});
  b::ouvrir(h, "div", {{"class", "articles-flex"}});
  b::ouvrir(h, "div", {{"class", "lot-scroll-col"}});
  for (const std::string& lot : LOTS_OFFICIELS()) {
    // The count is read through count() first, so lots with no kept article show 0 and no entry is
    // added to parLot.
    const long n = parLot.count(lot) ? parLot[lot] : 0;
    // A lot row is highlighted as current only when no search is running, matching the list shown
    // at the right.
    const bool actif = q.empty() && lot == courant;
    const char* classe = actif ? (n == 0 ? "lot-row active vide" : "lot-row active") : (n == 0 ? "lot-row vide" : "lot-row");
    b::texte(h, "div",
             {{"class", classe}, {"tabindex", "0"}, {"role", "button"}, {"data-action", "setLot"}, {"data-sec", secId},
              {"data-lot", lot}},
             lot + " (" + std::to_string(n) + ")");
  }
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"class", "lib-list"}});
  // An empty list gets an explicit message instead of an empty column.
  if (montres.empty()) b::texte(h, "div", {{"class", "hint lib-aucun"}}, "Aucun article ne correspond.");
  for (const json::Value* a : montres) {
    const bool etudie = (*a)["fiabilite"].stringOr("") == "etudie";
    const std::string titre = champTexte((*a)["titre"]);
    b::ouvrir(h, "div", {{"class", "lib-item"}, {"tabindex", "0"}, {"role", "button"}, {"data-action", "insertSousDetailArticle"},
                         {"data-sec", secId}, {"data-titre", titre}});
    if (etudie) {
      b::texte(h, "span", {{"class", "fiab-badge fiab-etudie"}, {"title", "Sous-détail vérifié : composants et prix contrôlés"}},
               "vérifié");
    } else {
      b::texte(h, "span",
               {{"class", "fiab-badge fiab-estime"}, {"title", "Prix estimé automatiquement — à vérifier avant envoi au client"}},
               "non vérifié");
    }
    b::ouvrir(h, "span");
    b::ajouterTexte(h, titre);
    // During a search the list mixes lots, so each item names its own lot.
    if (!q.empty()) b::texte(h, "span", {{"class", "lib-lot"}}, " — " + champTexte((*a)["lot"]));
    b::fermer(h, "span");
    b::texte(h, "span", {{"class", "lib-prix"}},
             money(computeSousDetail(*a).totalHT) + " " + DEV() + " /" + champTexte((*a)["unite"]));
    b::fermer(h, "div");
  }
  b::fermer(h, "div");
  b::fermer(h, "div");
  std::string compte = std::to_string(montres.size()) + " article(s) affiché(s)";
  // The count line names the current lot, or says that the search spans all lots.
  compte += q.empty() ? " dans « " + courant + " »" : std::string(" — recherche sur tous les lots");
  compte += ". Cliquez pour ajouter la ligne au devis (sous-détail et PU repris automatiquement).";
  b::texte(h, "div", {{"class", "hint lib-compte"}}, compte);
  b::fermer(h, "div");
  return h;
}

std::string lotHTML(const State& s, const json::Value& sec, const NumerosArticles& numeros, FormeChamps forme) {
  std::string h;
  ecrireLot(h, s, sec, numeros, forme);
  return h;
}

namespace {
// What a writing of the escaping writer gives, made once and kept.
std::string ecrite(void (*ecrire)(std::string&)) {
  std::string h;
  ecrire(h);
  return h;
}
}  // namespace

const std::string& ouvertureGroupeLots() {
  static const std::string h = ecrite([](std::string& o) { b::ouvrir(o, "div", {{"class", "groupe-lots"}}); });
  return h;
}

const std::string& fermetureGroupeLots() {
  static const std::string h = ecrite([](std::string& f) { b::fermer(f, "div"); });
  return h;
}

bool montreNumeroDansBloc(const State& s, const json::Value& sec) {
  // The building-relative number shows only when numbering is "parBloc", several buildings are
  // active, and the lot has a non-empty blocId.
  return s.blocNumerotation == "parBloc" && multiBlocsActifs(s) && !estVideOuNul(sec["blocId"]);
}

std::string numeroChampLot(const json::Value& sec) {
  std::string tNum;
  return std::string(texteChamp(sec["numero"], tNum));
}

std::string texteNumeroDansBloc(const std::string& affiche) { return "→ " + affiche; }

std::vector<std::string> numerosTeteLot(const State& s, const json::Value& sec, const std::string& affiche,
                                        FormeChamps forme) {
  // The number is listed once for each place it appears in the head's markup, escaped as it
  // appears there: once for a real field, twice in the light form (the value attribute and the
  // qv-champ's text), plus the building-relative text when it is shown.
  const std::string numero = b::echapper(numeroChampLot(sec));
  std::vector<std::string> textes{numero};
  if (forme == FormeChamps::Legers) textes.push_back(numero);
  if (montreNumeroDansBloc(s, sec)) textes.push_back(b::echapper(texteNumeroDansBloc(affiche)));
  return textes;
}

const std::string& ouvertureCelluleNumero() {
  static const std::string h = ecrite([](std::string& o) { b::ouvrir(o, "td", {{"class", "l-num"}}); });
  return h;
}

const std::string& fermetureCelluleNumero() {
  static const std::string h = ecrite([](std::string& f) { b::fermer(f, "td"); });
  return h;
}

// Whether a lot closes a group depends only on its own id, so group boundaries stay where they are
// when other lots are added, removed or moved.
bool finitGroupeLots(std::string_view id) {
  // FNV-1a, then mixed so that identifiers that differ in a digit alone
  // ("id1001", "id1012") fall apart.
  std::uint64_t x = 14695981039346656037ull;
  for (const unsigned char c : id) {
    x ^= c;
    x *= 1099511628211ull;
  }
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return x % kLotsParGroupe == 0;
}

// Example: the lot at index 3 ends a group and index is 8, with every entry an object. Lots 7, 6,
// 5 and 4 are counted, the search stops at 3, and the result is 4 % kLotsParGroupeMax. Non-object
// entries are skipped, and an index past the end is clamped.
std::size_t lotsDuGroupeAvant(const State& s, std::size_t index) {
  // Back to the lot that ended a group by its identifier: the lots since
  // then stand in groups of kLotsParGroupeMax, the last one open.
  const auto& lots = s.sections.items();
  std::size_t depuis = 0;
  for (std::size_t k = std::min(index, lots.size()); k-- > 0;) {
    if (!lots[k].isObject()) continue;
    if (finitGroupeLots(champTexte(lots[k]["id"]))) break;
    ++depuis;
  }
  return depuis % kLotsParGroupeMax;
}

std::string& GroupesDeLots::lotSuivant(const json::Value& lot) {
  // When coupe_ reports no lot yet in the current group, the previous wrapper (if any) is closed
  // and a new one is opened before this lot is written.
  if (coupe_.dansGroupe() == 0) {
    if (ouvert_) m_.groupes += fermetureGroupeLots();
    m_.groupes += ouvertureGroupeLots();
    ouvert_ = true;
  }
  coupe_.lot(champTexte(lot["id"]));
  // The caller writes the lot into the returned string: groupes while a group is open, suite
  // otherwise.
  return ouvert_ ? m_.groupes : m_.suite;
}

// Hands over the markup gathered so far and leaves groupes empty; an open wrapper stays open and
// later lots keep appending.
std::string GroupesDeLots::prendre() { return std::exchange(m_.groupes, std::string()); }

MorceauLots GroupesDeLots::fin() {
  // Closes the last open wrapper before the piece is moved out, so that every opened group div is
  // balanced.
  if (ouvert_) m_.groupes += fermetureGroupeLots();
  ouvert_ = false;
  return std::move(m_);
}

std::size_t rangLot(const State& s, std::size_t index) {
  const auto& lots = s.sections.items();
  std::size_t rang = 0;
  // Counts only object entries before index, giving the lot's rank among real lots.
  for (std::size_t i = 0; i < std::min(index, lots.size()); ++i) rang += lots[i].isObject() ? 1 : 0;
  return rang;
}

std::string sectionsHTML(const State& s) {
  // Writes every lot, with the line numbers of the whole quote, and keeps only the groupes part of
  // the result.
  return sectionsHTML(s, 0, s.sections.size(), numerosLignesDevis(s)).groupes;
}

// Expects index to be a valid position in sections. The head is written only when the nearest
// earlier object lot lies in another building or there is none; an unknown building writes
// nothing.
void ecrireTeteBlocSiDebut(std::string& h, const State& s, std::size_t index) {
  if (!multiBlocsActifs(s)) return;
  const auto& lots = s.sections.items();
  const std::string bloc = champTexte(lots[index]["blocId"]);
  for (std::size_t k = index; k-- > 0;) {
    if (!lots[k].isObject()) continue;
    if (champTexte(lots[k]["blocId"]) == bloc) return;
    break;
  }
  if (const json::Value* bl = trouverBloc(s, bloc)) ecrireTeteBloc(h, *bl);
}

MorceauLots sectionsHTML(const State& s, std::size_t debut, std::size_t fin, const NumerosArticles& numeros,
                         FormeChamps forme) {
  const auto& lots = s.sections.items();
  // fin is clamped to the list; a debut at or past fin writes no lot but still finishes the
  // groups.
  fin = std::min(fin, lots.size());
  GroupesDeLots g(s, debut);
  for (std::size_t i = debut; i < fin; ++i) {
    const json::Value& sec = lots[i];
    if (!sec.isObject()) continue;
    std::string& h = g.lotSuivant(sec);
    // The building head goes into the same string as its first lot, so both land in the same
    // group.
    ecrireTeteBlocSiDebut(h, s, i);
    ecrireLot(h, s, sec, numeros, forme);
  }
  return g.fin();
}

namespace {

std::string montantRecap(double v) { return money(v) + " " + DEV(); }

// A building's subtotal: its lots' totals added in order, unrounded (the
// amount shown is rounded).
double cumulBloc(const SuiviTotaux& totaux, std::size_t premier, std::size_t dernier) {
  double cumul = 0;
  // The range is inclusive of both section indexes.
  for (std::size_t i = premier; i <= dernier; ++i) cumul += totaux.totalLot(i);
  return cumul;
}

// The text a lot's label in the recap begins with.
std::string prefixeLotRecap(const State& s, const json::Value& sec) { return "Lot " + numeroAffiche(s, sec) + " — "; }

// A lot's label in the recap: "Lot <number> — <title>" (the title isolated),
// then its rate.
std::string libelleLotRecap(const json::Value& sec, const std::string& prefixe, const State& s) {
  std::string l;
  b::ajouterTexte(l, prefixe);
  // The title is set inside bdi so that its writing direction cannot run into the prefix or the
  // rate that follows.
  b::texte(l, "bdi", {}, champTexte(sec["titre"]));
  b::ajouterTexte(l, " ");
  b::texte(l, "span", {{"class", "tva-faible"}}, "(TVA " + pctFr(tauxTvaEffectif(sec, s.tvaRate)) + " %)");
  return l;
}

}  // namespace

// Walks the object lots in order. With several buildings, a head row keyed "#" + blocId opens at
// the first lot and at each change of blocId. The run before it is closed by a subtotal row keyed
// "=" + blocId that spans from its first lot to its last lot. Example: A(b1) at 0, B(b1) at 1,
// C(b2) at 3 gives #b1, A, B, =b1 [0..1], #b2, C, =b2 [3..3]. A building whose lots are split by
// another building yields two rows with the same key, which planRecap's indexer rejects, so the
// recap is then written whole.
std::vector<RangRecap> rangsRecap(const State& s, const SuiviTotaux& totaux) {
  using G = RangRecap::Genre;
  const bool groupes = multiBlocsActifs(s);
  std::vector<RangRecap> rangs;
  std::size_t teteOuverte = 0;
  bool ouvert = false;
  bool premier = true;
  std::string blocCourant;
  auto fermer = [&](std::size_t dernier) {
    if (!ouvert) return;
    const json::Value* bl = trouverBloc(s, blocCourant);
    RangRecap r;
    r.genre = G::TotalBloc;
    r.libelle = b::echapper("Sous-total " + (bl ? champTexte((*bl)["nom"]) : std::string()));
    r.cle = "=" + blocCourant;
    // The subtotal starts at the section index stored in the head it closes, which is the
    // building's first lot.
    r.premier = rangs[teteOuverte].premier;
    r.dernier = dernier;
    r.montant = montantRecap(cumulBloc(totaux, r.premier, r.dernier));
    rangs.push_back(std::move(r));
  };
  const auto& secs = s.sections.items();
  std::size_t dernierLot = 0;
  for (std::size_t i = 0; i < secs.size(); ++i) {
    const json::Value& sec = secs[i];
    if (!sec.isObject()) continue;
    const std::string bloc = champTexte(sec["blocId"]);
    if (groupes && (premier || bloc != blocCourant)) {
      fermer(dernierLot);
      const json::Value* bl = trouverBloc(s, bloc);
      RangRecap t;
      t.genre = G::TeteBloc;
      // An unknown building gets a head row with an empty label.
      t.libelle = bl ? b::echapper(champTexte((*bl)["nom"])) : std::string();
      t.cle = "#" + bloc;
      t.premier = i;
      teteOuverte = rangs.size();
      rangs.push_back(std::move(t));
      blocCourant = bloc;
      ouvert = true;
    }
    premier = false;
    dernierLot = i;
    RangRecap r;
    r.genre = G::Lot;
    r.prefixe = prefixeLotRecap(s, sec);
    r.libelle = libelleLotRecap(sec, r.prefixe, s);
    r.cle = champTexte(sec["id"]);
    r.montant = montantRecap(totaux.totalLot(i));
    r.premier = r.dernier = i;
    rangs.push_back(std::move(r));
  }
  fermer(dernierLot);
  return rangs;
}

// After one lot's total changes, refreshes that lot's row and every subtotal whose range holds it.
// Amounts are compared as formatted text, so a change that rounds to the same text is not
// reported. The function returns the indexes of the rows whose text changed.
std::vector<std::size_t> majRecapLot(std::vector<RangRecap>& rangs, const SuiviTotaux& totaux, std::size_t indexSection) {
  using G = RangRecap::Genre;
  std::vector<std::size_t> changes;
  auto maj = [&](std::size_t k, std::string montant) {
    if (rangs[k].montant == montant) return;
    rangs[k].montant = std::move(montant);
    changes.push_back(k);
  };
  for (std::size_t k = 0; k < rangs.size(); ++k) {
    const RangRecap& r = rangs[k];
    if (r.genre == G::Lot && r.premier == indexSection) maj(k, montantRecap(totaux.totalLot(indexSection)));
    if (r.genre == G::TotalBloc && r.premier <= indexSection && indexSection <= r.dernier)
      maj(k, montantRecap(cumulBloc(totaux, r.premier, r.dernier)));
  }
  return changes;
}

// The number of top-level elements: the rows themselves up to kRangsParGroupeRecap, otherwise the
// number of groups rounded up. Callers detect grouping by comparing this with the row count.
std::size_t elementsRecap(std::size_t rangs) {
  return rangs > kRangsParGroupeRecap ? (rangs + kRangsParGroupeRecap - 1) / kRangsParGroupeRecap : rangs;
}

// The last group may be short, because the loop stops at the end of the rows. Example: a head and
// 3 rows give 30 + 3 × 24 = 102, hence "contain-intrinsic-height:auto 102px".
std::string styleGroupeRecap(const std::vector<RangRecap>& rangs, std::size_t debut) {
  // A line per row.
  std::size_t estimee = 0;
  for (std::size_t k = debut; k < rangs.size() && k < debut + kRangsParGroupeRecap; ++k)
    estimee += rangs[k].genre == RangRecap::Genre::TeteBloc ? HAUTEUR_TETE_RECAP : HAUTEUR_RANG_RECAP;
  return "contain-intrinsic-height:auto " + std::to_string(estimee) + "px";
}

void ecrireRangRecap(std::string& h, const RangRecap& r) {
  if (r.genre == RangRecap::Genre::TeteBloc) {
    // The label is inserted as markup, not escaped again: rangsRecap builds every label already
    // escaped or through the writer.
    b::element(h, "div", {{"class", "recap-bloc-head"}}, r.libelle);
    return;
  }
  b::ouvrir(h, "div", {{"class", r.genre == RangRecap::Genre::TotalBloc ? "recap-row recap-bloc-total" : "recap-row"}});
  b::element(h, "span", {}, r.libelle);
  b::texte(h, "span", {}, r.montant);
  b::fermer(h, "div");
}

std::string recapHTML(const std::vector<RangRecap>& rangs) { return recapHTML(rangs, 0, rangs.size()); }

// Group wrappers open at absolute indexes that are multiples of kRangsParGroupeRecap. Each new
// wrapper after the first written row first closes the previous one, and one closing div ends the
// range.
std::string recapHTML(const std::vector<RangRecap>& rangs, std::size_t debut, std::size_t fin) {
  std::string h;
  const bool groupes = elementsRecap(rangs.size()) != rangs.size();
  fin = std::min(fin, rangs.size());
  for (std::size_t i = debut; i < fin; ++i) {
    const RangRecap& r = rangs[i];
    if (groupes && i % kRangsParGroupeRecap == 0) {
      if (i > debut) b::fermer(h, "div");
      b::ouvrir(h, "div", {{"class", "recap-groupe"}, {"style", styleGroupeRecap(rangs, i)}});
    }
    ecrireRangRecap(h, r);
  }
  if (groupes && fin > debut) b::fermer(h, "div");
  return h;
}

std::string recapHTML(const State& s) {
  // The totals are recomputed from the state, then the whole recap is written.
  SuiviTotaux totaux;
  totaux.recalculer(s);
  return recapHTML(rangsRecap(s, totaux));
}

std::vector<std::string> lignesTvaParTaux(const Totaux& t) {
  std::vector<std::string> lignes;
  // With at most one rate there is no breakdown, so the per-rate lines show only when lots use
  // different rates.
  if (t.parTaux.size() <= 1) return lignes;
  for (const GroupeTaux& g : t.parTaux) {
    std::string l = "• TVA (" + pctFr(g.taux) + " %) : " + money(g.tvaMontant) + " " + DEV();
    if (!g.mention.empty()) l += " — " + g.mention;
    lignes.push_back(std::move(l));
  }
  return lignes;
}

std::string tvaParTauxHTML(const Totaux& t) {
  const std::vector<std::string> lignes = lignesTvaParTaux(t);
  // No lines means no introductory sentence either.
  if (lignes.empty()) return "";
  std::string h;
  b::ajouterTexte(h, "Ce devis comporte des lots à taux de TVA différents :");
  for (const std::string& l : lignes) b::texte(h, "div", {}, l);
  return h;
}

std::string tvaExtraHTML(const State& s, const std::string& mention0) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "hint tva-extra"}});
  // A zero quote rate shows the given mention; any other rate shows the optional reason field.
  if (num(s.tvaRate) == 0) {
    b::texte(h, "i", {}, mention0);
  } else {
    b::ajouterTexte(h, "Motif du taux appliqué (optionnel, imprimé sur le devis) ");
    b::vide(h, "input", {{"type", "text"}, {"id", "tvaMotif"}, {"class", "full"}, {"value", champTexte(s.tvaMotif)}, kSansMemoire});
  }
  b::fermer(h, "div");
  return h;
}

std::string echeancesHTML(const State& s, const std::vector<double>& montants) {
  std::string h;
  std::size_t i = 0;
  for (const json::Value& ech : s.echeances.items()) {
    const std::string id = champTexte(ech["id"]);
    // Amounts are paired with instalments by position; an instalment with no amount shows 0.
    const double montant = i < montants.size() ? montants[i] : 0;
    ++i;
    b::ouvrir(h, "div", {{"class", "echeance-row"}, {"data-ech", id}});
    b::vide(h, "input", {{"type", "text"}, {"class", "ech-label"}, {"data-role", "echlabel"}, {"data-ech", id},
                         {"value", champTexte(ech["label"])}, kSansMemoire});
    b::vide(h, "input", {{"type", "text"}, {"class", "ech-pct"}, {"data-role", "echpct"}, {"data-ech", id},
                         {"inputmode", "decimal"}, {"value", champTexte(ech["pct"])}, kSansMemoire});
    b::ajouterTexte(h, " %");
    b::texte(h, "span", {{"class", "ech-montant"}}, money(montant) + " " + DEV());
    b::texte(h, "button",
             {{"type", "button"}, {"class", "icon-btn suppr"}, {"data-action", "removeEcheance"}, {"data-ech", id},
              {"aria-label", "Supprimer"}},
             "×");
    b::fermer(h, "div");
  }
  return h;
}

}  // namespace qv::editeur
