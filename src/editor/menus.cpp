/*
 * Builds the markup of the editor's menus as strings, rebuilt from the values passed in each time.
 * Most entries go through `item`, which emits a focusable div carrying one data attribute that the
 * page uses to tell the entries apart. The notes of recent quotes are shortened by `couperUtf16`,
 * which counts UTF-16 code units while walking UTF-8 bytes.
 */
#include "editor/menus.h"

#include "model/nombres.h"
#include "ui/balisage.h"

namespace qv::editeur {

namespace {

// UTF-8 text of a no-break space, so the icon and the label never part at a line break.
const char* const NBSP = "\u00a0";
// Shown instead of the number when the number is blank after trimming.
const char* const NUMERO_BROUILLON_TEXTE = "BROUILLON";

// One item: an icon, a no-break space, the label, an optional grey note.
std::string item(const char* attribut, std::string_view valeur, std::string_view icone,
                 std::string_view libelle, std::string_view note = {}, std::string_view titre = {}) {
  std::string h;
  balise::ouvrir(h, "div", {{"class", "menu-item"}, {"tabindex", "0"}, {"role", "button"}, {attribut, valeur},
                            balise::si(!titre.empty(), "title", titre)});
  h += icone;
  h += NBSP;
  balise::ajouterTexte(h, libelle);
  if (!note.empty()) balise::texte(h, "span", {{"class", "hint"}}, note);
  balise::fermer(h, "div");
  return h;
}
std::string sep() { return balise::element("div", {{"class", "menu-sep"}}, ""); }
std::string titreMenu(std::string_view t) { return balise::texte("div", {{"class", "menu-titre"}}, t); }

// Length of a UTF-8 sequence from its lead byte. For example, 0xE2 shifted right by 4 gives 0xE,
// so 3 bytes. A continuation byte or an invalid lead byte counts as 1, so the walk always moves
// forward.
std::size_t longueurSequence(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

}  // namespace

// A 4-byte sequence needs a surrogate pair, so it counts 2 units; any shorter sequence counts 1.
// The walk stops before the first sequence that would pass `n`. For example, with n = 3 and "a😀b",
// 'a' gives 1 unit and the emoji brings it to 3; 'b' would make 4, so "a😀" is returned.
std::string couperUtf16(const std::string& s, std::size_t n) {
  std::size_t unites = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t l = longueurSequence(static_cast<unsigned char>(s[i]));
    // A sequence cut short at the end of the string is clamped to the bytes that remain, so
    // `substr` never reads past the end.
    if (i + l > s.size()) l = s.size() - i;
    const std::size_t u = l == 4 ? 2 : 1;
    if (unites + u > n) break;
    unites += u;
    i += l;
  }
  return s.substr(0, i);
}

// The Save entry names the open quote, as the document word followed by its number or the
// placeholder. Without an open quote it reads only "Enregistrer".
std::string menuFichierHTML(const EtatMenuFichier& e) {
  const LibellesEdition& ed = e.edition;
  std::string h;
  h += item("data-mf", "new", "📄", ed.nouveau);
  h += sep();
  std::string enregistrer = "Enregistrer";
  if (e.devisOuvert) {
    const std::string numero = trimJs(e.numero).empty() ? NUMERO_BROUILLON_TEXTE : e.numero;
    enregistrer += " — " + ed.doc + " " + numero;
  }
  h += item("data-mf", "save", "💾", enregistrer);
  h += item("data-mf", "saveas", "💾", "Enregistrer sous...", " — copie .json ou Word");
  h += sep();
  h += item("data-mf", "dceimport", "📥", "Ouvrir un DCE d'architecte (.quilvor)...");
  if (e.aSourceDce) h += item("data-mf", "dcerapport", "🔗", "Correspondances du DCE — sous-détails");
  h += sep();
  h += item("data-mf", "liste", "📋", ed.mesDocs + " (liste de la société)");
  h += item("data-mf", "open", "📂", ed.ouvrir, " — fichier .json");
  h += sep();
  h += item("data-mf", "quit", "🚪", "Enregistrer et quitter");
  h += sep();
  h += titreMenu(ed.recents);
  // With no recent quotes, a disabled entry stands in, so the section under its title is never
  // empty.
  if (e.recents.empty()) {
    h += balise::texte("div", {{"class", "menu-item disabled"}, {"aria-disabled", "true"}}, "Aucun autre devis récent");
  }
  // Recent entries are numbered from 1 in the order they were given.
  int rang = 0;
  for (const DevisRecent& r : e.recents) {
    ++rang;
    const std::string numero = trimJs(r.numero).empty() ? NUMERO_BROUILLON_TEXTE : r.numero;
    std::string note;
    if (!r.client.empty()) note = r.client;
    if (!r.objet.empty()) note += (note.empty() ? "" : " · ") + r.objet;
    // The note joins client and subject with a middle dot when both are set, and is cut to 60
    // UTF-16 units. The tooltip prefers the full subject and falls back to the client.
    note = note.empty() ? "sans objet" : couperUtf16(note, 60);
    const std::string titre = !r.objet.empty() ? r.objet : r.client;
    balise::ouvrir(h, "div", {{"class", "menu-item"}, {"tabindex", "0"}, {"role", "button"}, {"data-mf", "recent"}, {"data-id", r.id},
                              balise::si(!titre.empty(), "title", titre)});
    h += std::to_string(rang) + ". " + NBSP;
    balise::ajouterTexte(h, ed.doc + " " + numero);
    balise::texte(h, "span", {{"class", "hint"}}, " — " + note);
    balise::fermer(h, "div");
  }
  return h;
}

std::string menuSortiesHTML() {
  std::string h = titreMenu("Devis client — choisir le format");
  h += item("data-ms", "print", "🖨", "PDF (aperçu / impression)", {},
            "Aperçu et impression / enregistrement PDF — sans les sous-détails de prix");
  h += item("data-ms", "word", "📝", "Word (.docx)", {}, "Devis client au format Word, modifiable avant envoi");
  h += item("data-ms", "excel", "📊", "Excel (.xlsx) — devis, sous-détails, besoins", {},
            "Classeur Excel : devis, sous-détails de prix et besoins du chantier (matériaux/matériel) sur 3 feuilles");
  h += sep();
  h += item("data-ms", "interne", "🔒", "Documents internes", {},
            "Sous-détails, besoins du chantier ou analyse des prix — usage interne");
  return h;
}

// The counts are shown as given; a company name that is blank after trimming reads as "à
// renseigner".
std::string menuReglagesHTML(const EtatMenuReglages& e) {
  std::string h = titreMenu("Prix et articles");
  h += item("data-rg", "catalogue", "⚙️", "Catalogue de prix", " — " + std::to_string(e.articlesCatalogue) + " articles");
  h += item("data-rg", "base", "💵", "Base de prix", " — fournitures, matériel, main d'œuvre");
  h += item("data-rg", "fournisseurs", "🏭", "Fournisseurs", " — " + std::to_string(e.fournisseurs) + " enregistré(s)");
  h += sep() + titreMenu("Impression");
  h += item("data-rg", "orientation", "🖨", "Orientation des documents", " — " + std::to_string(e.documentsPaysage) + " en paysage");
  h += item("data-rg", "miseenpage", "🎨", "Mise en page des documents", " — couleur, marges, logo, pied de page");
  h += sep() + titreMenu("Application");
  h += item("data-rg", "societe", "🏢", "Mon entreprise", " — " + (trimJs(e.societeNom).empty() ? std::string("à renseigner") : e.societeNom));
  h += item("data-rg", "importconfig", "📥", "Importer une configuration...", " — fichier remis par VELMARK INTERNATIONAL");
  return h;
}

// The chooser is a modal overlay with two groups, price breakdowns and site needs, each offering
// PDF and Word. The `groupe` lambda appends a title followed directly by its grey note, which is
// why each title is passed with a trailing space.
std::string choixDocumentsInternesHTML() {
  // A group's title with its grey note.
  auto groupe = [](std::string& h, std::string_view titre, std::string_view note) {
    balise::ouvrir(h, "div", {{"class", "menu-titre"}});
    balise::ajouterTexte(h, titre);
    balise::texte(h, "span", {{"class", "hint"}}, note);
    balise::fermer(h, "div");
  };
  std::string h;
  balise::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "diOverlay"}});
  balise::ouvrir(h, "div", {{"class", "modal-box di-boite"}});
  h += balise::teteFenetre("🔒 Documents internes", "di");
  balise::texte(h, "p", {{"class", "hint"}},
                "Ces documents contiennent vos prix d'achat, vos rendements et votre coefficient : ils ne doivent jamais "
                "être transmis au client.");
  groupe(h, "Sous-détails de prix ", "— composition et marge de chaque prix");
  h += item("data-di", "sd-pdf", "🖨", "PDF (aperçu / impression)");
  h += item("data-di", "sd-word", "📝", "Word (.docx)");
  h += sep();
  groupe(h, "Besoins du chantier ", "— fournitures, matériel, heures par lot, et analyse des prix");
  h += item("data-di", "bs-pdf", "🖨", "PDF (aperçu / impression)");
  h += item("data-di", "bs-word", "📝", "Word (.docx)");
  balise::fermer(h, "div");
  balise::fermer(h, "div");
  return h;
}

}  // namespace qv::editeur
