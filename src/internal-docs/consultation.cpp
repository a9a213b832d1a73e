/*
 * Builds the supplier price request in two forms from the same inputs: a portrait .docx assembled
 * paragraph by paragraph, and a configuration for the paginated print view whose header and footer
 * are made per page. Both forms work from the ticked lines given by lignesIncluses. Both size the
 * quantity column from the formatted quantities and leave the two price cells blank. Both add an
 * italic per-building split under a designation when the request is not tied to one building.
 * refusConsultation gives the message that stops either document when the supplier or the lines
 * are missing.
 */
#include "internal-docs/consultation.h"

#include <cmath>

#include "company/produit.h"
#include "model/bidi.h"
#include "model/nombres.h"
#include "needs/besoins.h"
#include "office/docx.h"
#include "print/docx_commun.h"
#include "print/largeur_texte.h"
#include "print/mise_en_page.h"
#include "saving/enregistrement.h"
#include "ui/balisage.h"

namespace qv {

using json::Value;

namespace {

// Entered text is trimmed, so a field holding only spaces counts as empty in every test below.
std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }
OptionsRun run(double taille) { return OptionsRun().taille(taille); }

// A blank number shows as an em dash, giving the title "CONSULTATION DE PRIX N° —".
std::string numeroConsultation(const Value& commande) {
  const std::string n = texteSaisi(commande["numero"]);
  return n.empty() ? std::string("—") : n;
}

std::string titreConsultation(const Value& commande) { return "CONSULTATION DE PRIX N° " + numeroConsultation(commande); }

// A request is tied to one building when its blocId holds non-blank text. That switches on the
// "Bâtiment" subtitle and switches off the per-building split.
bool restreinte(const Value& commande) { return !texteSaisi(commande["blocId"]).empty(); }

// The per-building split of each ticked line, "" when none or restricted.
std::vector<std::string> repartitions(const State& s, const Value& commande, const std::vector<const Value*>& lignes) {
  // Index-aligned with lignes, so callers read r[i] for line i; every entry stays empty on the
  // early returns.
  std::vector<std::string> r(lignes.size());
  if (restreinte(commande)) return r;
  // When the split over buildings is empty, each line keeps an empty string and gets no italic
  // note.
  const RepartitionBlocs rep = repartitionFournituresParBloc(s);
  if (rep.empty()) return r;
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    // Each line is looked up by the key built from its code, designation and unit.
    r[i] = texteRepartitionBloc(s, rep, cleArticle(champTexte(l["code"]), champTexte(l["designation"]), champTexte(l["unite"])));
  }
  return r;
}

// Joins the non-blank contact, telephone and email, in that order, with " — ". A phone and an
// email alone give "phone — email"; none of the three give an empty string, which the callers
// skip.
std::string contactFournisseur(const Value& f) {
  std::string t;
  for (const char* k : {"contact", "telephone", "email"}) {
    const std::string v = texteSaisi(f[k]);
    if (v.empty()) continue;
    if (!t.empty()) t += " — ";
    t += v;
  }
  return t;
}

// Called here only when dateLimite is non-blank; dateFr formats the stored date.
std::string phraseDateLimite(const Value& commande) {
  return "Merci de nous transmettre votre réponse avant le " + dateFr(commande["dateLimite"]) + ".";
}

}  // namespace

// The trimmed number is left-padded with zeros to two characters: "7" gives "07", a blank number
// gives "00", and "123" stays as is. The company mark and the file-safe quote number follow the
// "_" with no separator between them.
std::string nomBaseCommande(const State& s, const Value& commande, const std::string& marque) {
  std::string n = texteSaisi(commande["numero"]);
  while (n.size() < 2) n.insert(n.begin(), '0');
  return "CONSULTATION_N" + n + "_" + marque + enregistrement::numeroPourFichier(s.devisNumero);
}

// Returns pointers into the request's own items, so the request must outlive the vector. Lines
// whose inclus is falsy are dropped.
std::vector<const Value*> lignesIncluses(const Value& commande) {
  std::vector<const Value*> r;
  for (const Value& l : commande["lignes"].items())
    if (l["inclus"].truthy()) r.push_back(&l);
  return r;
}

std::string quantiteConsultation(const Value& quantite) { return quantiteTexteSimple(roundQty(num(quantite))); }

namespace {

// The quantity column (a minimum width and margins), widened to hold the
// request's quantities drawn at `taille`: the print and the Word file
// size it so. The price columns stay empty for the supplier to fill in.
ColonneChiffres colonneQuantites(ColonneChiffres c, const std::vector<const Value*>& lignes, double taille) {
  // Each quantity is measured as displayed, so the column grows to the widest formatted value. An
  // empty line list keeps the starting width of c.
  for (const Value* l : lignes) c.tenir(quantiteConsultation((*l)["quantite"]), taille);
  return c;
}

}  // namespace

// Because the supplier is tested first, a request with neither a supplier nor a ticked line
// reports only the supplier message.
std::optional<std::string> refusConsultation(const std::optional<Value>& fournisseur, const std::vector<const Value*>& lignes,
                                             bool impression) {
  if (!fournisseur) {
    return std::string(impression ? MSG_CONSULTATION_SANS_FOURNISSEUR_IMPRESSION : MSG_CONSULTATION_SANS_FOURNISSEUR_WORD);
  }
  if (lignes.empty()) return std::string(MSG_CONSULTATION_SANS_LIGNE);
  return std::nullopt;
}

std::vector<std::uint8_t> construireDocxConsultation(const State& s, const PackPays& pack, const Value& commande,
                                                     const Value& fournisseur, const std::vector<const Value*>& lignes) {
  // Colours, usable width and margins all follow the quote's page setup.
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const int W = rg.DOCX_LARGEUR_UTILE;
  const Value& soc = s.societe;
  const PiedSociete pied = piedSocieteTexte(soc, pack);
  std::vector<std::string> corps;
  // A logo that converts to a Word image replaces the company name at the top. The same optional
  // is also handed to the final assembly.
  const std::optional<ImageDocx> logo = _docxImage(logoSociete(soc));
  if (logo) {
    corps.push_back(_docxParaImage(*logo, tailleLogoDoc(s.miseEnPage) / 10));
  } else {
    std::string nom = texteSaisi(soc["nom"]);
    // Falls back to the legal name when the trade name is blank.
    if (nom.empty()) nom = texteSaisi(soc["raisonSociale"]);
    corps.push_back(_docxPara(_docxRun(nom, run(20).gras().couleur(rg.DOCX_NAVY))));
  }
  // An empty paragraph with a bottom border draws the rule under the heading.
  corps.push_back(_docxPara("", OptionsPara().apres(0).bordureBas("333333", 8)));
  corps.push_back(_docxPara(_docxRun(titreConsultation(commande), run(16).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(160).apres(40).align("center")));
  const std::string numero = texteSaisi(s.devisNumero);
  // Subtitle: the document label and quote number (an em dash when blank), then the client and the
  // site, each only when entered.
  std::string sous = std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero));
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  if (!texteSaisi(s.adresseChantier).empty()) sous += " — Chantier : " + texteIsoleSiBesoin(texteSaisi(s.adresseChantier));
  const bool bloc = restreinte(commande);
  // The spacing after the subtitle shrinks to 20 when the building line follows, so that the 160
  // gap comes after the building line instead.
  corps.push_back(_docxPara(_docxRun(sous, run(9).couleur("666666")), OptionsPara().apres(bloc ? 20 : 160).align("center")));
  if (bloc) {
    corps.push_back(_docxPara(_docxRun("Bâtiment : " + champTexte(commande["blocNom"]), run(9).gras().couleur(DOCX_ROUGE)),
                              OptionsPara().apres(160).align("center")));
  }
  // Parties.
  const int w = static_cast<int>(std::lround(W / 2.0));
  // An empty name shows as an em dash, and blank detail lines are dropped, so a supplier without
  // an address gets no empty paragraph.
  auto partie = [w, &rg](const std::string& titre, const std::string& nom, const std::vector<std::string>& lignesTexte) {
    std::string c = _docxPara(_docxRun(titre, run(8).gras().majuscules().couleur(rg.DOCX_NAVY)),
                              OptionsPara().apres(30).align("center"));
    c += _docxPara(_docxRun(nom.empty() ? "—" : nom, run(11).gras()), OptionsPara().apres(30).align("center"));
    for (const std::string& l : lignesTexte)
      if (!trimJs(l).empty()) c += _docxPara(_docxRun(l, run(8).couleur("555555")), OptionsPara().apres(20).align("center"));
    return _docxCellule(c, OptionsCellule().largeur(w).fond("F7F9FC").vAlign("top"));
  };
  // The issuer card shows the company name with the two footer lines. The supplier card shows the
  // address and the joined contact line.
  const std::string parties =
      partie(std::string(PRODUIT.libEmetteur), texteSaisi(soc["nom"]), {pied.l1, pied.l2}) +
      partie("Fournisseur consulté", texteSaisi(fournisseur["nom"]),
             {champTexte(fournisseur["adresse"]), contactFournisseur(fournisseur)});
  corps.push_back(_docxTable(_docxLigne(parties), {w, w}, OptionsTable().couleurBordure("B9C6D8")));
  if (!texteSaisi(commande["notes"]).empty()) {
    corps.push_back(_docxPara(_docxRun(champTexte(commande["notes"]), run(10)), OptionsPara().avant(100).apres(100)));
  }
  if (!texteSaisi(commande["dateLimite"]).empty()) {
    corps.push_back(_docxPara(_docxRun(phraseDateLimite(commande), run(9).italique().couleur(DOCX_ROUGE)),
                              OptionsPara().apres(100)));
  }
  corps.push_back(_docxPara(_docxRun("MATÉRIAUX À COMMANDER", run(11).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(220).apres(60).bordureBas(rg.DOCX_NAVY, 4)));
  // The base widths are scaled to the usable width. After that, only the quantity column (index 2)
  // gets a measured need; every other column gets a zero minimum.
  std::vector<int> largeurs =
      _docxAdapterColonnes(std::vector<int>(std::begin(CONSULTATION_COLONNES), std::end(CONSULTATION_COLONNES)), W);
  {
    std::vector<ColonneChiffres> besoins(largeurs.size(), colonneDocx(0));
    // 9 * 20 expresses the 9-point body size in twips.
    besoins[2] = colonneQuantites(colonneDocx(largeurs[2]), lignes, 9 * 20);
    largeurs = elargirColonnesDocx(largeurs, besoins, 0);
  }
  auto entete = [&rg](const std::string& t, const char* align = "center") {
    return _docxCellule(_docxPara(_docxRun(t, run(9).gras().couleur("FFFFFF")), OptionsPara().apres(20).align(align)),
                        OptionsCellule().fond(rg.DOCX_NAVY));
  };
  auto texte = [](const std::string& t, const char* align) {
    return _docxCellule(_docxPara(t.empty() ? "" : _docxRun(t, run(9)), OptionsPara().apres(20).align(align)));
  };
  // The price headers carry the active currency symbol, e.g. "Prix unitaire proposé (€)".
  const std::string& sym = DEV();
  std::string rangees = _docxLigne(entete("Désignation", "left") + entete("Unité") + entete("Quantité") +
                                       entete("Prix unitaire proposé (" + sym + ")") + entete("Montant proposé (" + sym + ")"),
                                   OptionsLigne().entete());
  const std::vector<std::string> rep = repartitions(s, commande, lignes);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    // When a split note follows, the designation paragraph keeps only 10 of spacing, so the note
    // sits close below it.
    std::string des = _docxPara(_docxRun(champTexte(l["designation"]), run(9)), OptionsPara().apres(rep[i].empty() ? 20 : 10));
    if (!rep[i].empty()) des += _docxPara(_docxRun(rep[i], run(7).italique().couleur("777777")), OptionsPara().apres(20));
    rangees += _docxLigne(_docxCellule(des) + texte(champTexte(l["unite"]), "center") +
                          texte(quantiteConsultation(l["quantite"]), "center") + texte("", "right") + texte("", "right"));
  }
  corps.push_back(_docxTable(rangees, largeurs));
  const std::string piedXml = _docxPiedClientXml(pied, piedReglages(s.miseEnPage));
  // The document is finished with the client-style footer built from the company footer lines,
  // using the quote's footer settings.
  return _docxAssemblerPaquetInterne(corps, logo, rg.marges, piedXml);
}

namespace {

namespace b = balise;

void div(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "div", classe, texte); }

// In this print header row, the quantity column gets an inline pixel width from the measured
// column, while the other columns use fixed width classes.
std::string enTeteConsultation(const ColonneChiffres& quantite) {
  const std::string sym = " (" + DEV() + ")";
  std::string h;
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "pv-g", "Désignation");
  b::texteClasse(h, "th", "pv-l70", "Unité");
  b::texte(h, "th", {{"style", styleLargeurPx(quantite)}}, "Quantité");
  b::texteClasse(h, "th", "pv-l140", "Prix unitaire proposé" + sym);
  b::texteClasse(h, "th", "pv-l140", "Montant proposé" + sym);
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

// The parties, notes, reply date and heading of the first page.
std::string premierePage(const State& s, const PiedSociete& pied, const Value& commande, const Value& fournisseur) {
  std::string h;
  b::ouvrirClasse(h, "table", "pv-parties");
  b::ouvrir(h, "tr");
  celluleEmetteur(h, champTexte(s.societe["nom"]), pied.l1, pied.l2);
  b::ouvrir(h, "td");
  div(h, "pv-partitre", "FOURNISSEUR CONSULTÉ");
  const std::string nomF = texteSaisi(fournisseur["nom"]);
  // Supplier texts are bounded by texteEnTete, with a limit for each kind: a single line, an
  // address or an object text.
  div(h, "pv-parnom", nomF.empty() ? "—" : texteEnTete(nomF, BORNES_LIGNE_EN_TETE));
  b::ouvrirClasse(h, "div", "pv-partxt");
  b::ajouterTexte(h, texteEnTete(champTexte(fournisseur["adresse"]), BORNES_ADRESSE_EN_TETE));
  const std::string contact = contactFournisseur(fournisseur);
  // The line break is added only when there is a contact line, so an address alone ends the block.
  if (!contact.empty()) {
    b::vide(h, "br");
    b::ajouterTexte(h, texteEnTete(contact, BORNES_LIGNE_EN_TETE));
  }
  b::fermer(h, "div");
  b::fermer(h, "td");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  if (!texteSaisi(commande["notes"]).empty()) div(h, "pv-objet", texteEnTete(champTexte(commande["notes"]), BORNES_OBJET_EN_TETE));
  if (!texteSaisi(commande["dateLimite"]).empty()) div(h, "pv-echeance", phraseDateLimite(commande));
  div(h, "pv-h2", "MATÉRIAUX À COMMANDER");
  return h;
}

}  // namespace

CfgTableauImprimable cfgConsultationImprimable(const State& s, const PiedSociete& pied, const Value& commande,
                                               const Value& fournisseur, const std::vector<const Value*>& lignes) {
  CfgTableauImprimable c;
  c.classeTable = "pv-table pv-presta";
  // The print column starts at a 90 px minimum plus the table margins, and is measured at size 10
  // instead of the 180 twips the Word file uses.
  c.theadHTML = enTeteConsultation(colonneQuantites({90, MARGES_TABLE_PX}, lignes, 10));
  const std::vector<std::string> rep = repartitions(s, commande, lignes);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    std::string h;
    b::ouvrir(h, "tr");
    b::ouvrirClasse(h, "td", "pv-des");
    b::ajouterTexte(h, champTexte(l["designation"]));
    if (!rep[i].empty()) {
      b::vide(h, "br");
      b::texteClasse(h, "i", "pv-repartition", rep[i]);
    }
    b::fermer(h, "td");
    b::texteClasse(h, "td", "pv-c", champTexte(l["unite"]));
    b::texteClasse(h, "td", "pv-c", quantiteConsultation(l["quantite"]));
    b::elementClasse(h, "td", "pv-n", "");
    b::elementClasse(h, "td", "pv-n", "");
    b::fermer(h, "tr");
    c.lignes.push_back({h, false});
  }
  c.paysage = false;
  // Page header: the mark, title and subtitles on every page; the parties,
  // notes, reply date and heading on the first.
  std::string tete = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(s.societe));
  div(tete, "pv-titre", titreConsultation(commande));
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero));
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  if (!texteSaisi(s.adresseChantier).empty()) sous += " — Chantier : " + texteIsoleSiBesoin(texteSaisi(s.adresseChantier));
  div(tete, "pv-soustitre", texteEnTete(sous, BORNES_LIGNE_EN_TETE));
  // The building line shows only for a request tied to one building, as in the Word file.
  if (restreinte(commande)) div(tete, "pv-soustitre pv-batiment", "Bâtiment : " + champTexte(commande["blocNom"]));
  const std::string premiere = premierePage(s, pied, commande, fournisseur);
  // Page 1 gets the shared header followed by the first-page block, and every later page repeats
  // only the header. Both strings are captured by value, so the configuration keeps its own copies
  // after this function returns.
  c.construireEnTete = [tete, premiere](int k, int) { return k == 1 ? tete + premiere : tete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  // The footer receives the page number and page count for its pagination; the footer lines and
  // settings are captured by value.
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

}  // namespace qv
