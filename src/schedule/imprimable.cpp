/*
 * Builds the printable schedule of a record. It computes the schedule, lays it out as a weekly
 * grid (GanttImprimable) and renders one table row per block, lot, wait and task, with bars placed
 * as percentages of the grid. It then packs the column header, the rows, the legend and signature
 * block, and the page headers and footers into a CfgTableauImprimable for the paginated print
 * layer. ganttImprimable must fill debutGrille, span, semaines and pasEtiquette before barre or
 * traits can place anything. The page headers and footer are built once and handed out per page by
 * closures.
 */
#include "schedule/imprimable.h"

#include <algorithm>
#include <cmath>

#include "company/produit.h"
#include "company/societe.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/largeur_texte.h"
#include "print/mise_en_page.h"
#include "ui/balisage.h"

namespace qv::planning {

namespace {

using json::Value;
namespace b = balise;

// A percentage with 3 decimals, as positions and widths are written.
std::string p3(double x) { return (x < 0 ? "-" : "") + chiffresFixes(x, 3) + "%"; }

// The field's text with surrounding blanks removed, so a field holding only spaces counts as empty
// in every test below.
std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }

// Vertical week lines across a box of the chart; in the scale, the dated
// ones only, so that no line runs through a date.
std::string traits(const GanttImprimable& g, bool dateesSeules = false) {
  std::string h;
  for (std::size_t i = 0; i < g.semaines.size(); ++i) {
    const bool fort = static_cast<long long>(i) % g.pasEtiquette == 0;
    if (dateesSeules && !fort) continue;
    // Its place, and its colour: darker where a date is.
    b::element(h, "div", {{"class", "pv-trait"}, {"style", "left:" + p3(g.position(g.semaines[i])) + ";border-left-color:#" + (fort ? "C9D2E0" : "E8ECF2")}},
               "");
  }
  return h;
}

}  // namespace

// Percent of the grid from its first Monday. For example, with span 28 and j seven days after
// debutGrille, the result is 25. Days outside the grid give values below 0 or above 100, which
// callers clamp.
double GanttImprimable::position(Jour j) const { return static_cast<double>(j - debutGrille) / span * 100; }

std::string GanttImprimable::barre(EtendueBarre e, GenreBarre genre) const {
  // The left edge is clamped at 0. The width is capped at what remains of the row but never drops
  // below 1.2 %, so a bar at 99 % still shows at 1.2 % wide.
  const double gauche = std::max(0.0, position(e.debut));
  const double largeur = std::max(1.2, std::min(100 - gauche, position(e.finExclue) - position(e.debut)));
  std::string fond, bord;
  // These three styles match the swatches of the legend in apresTableau: a task takes the full
  // colour, a lot a lighter tint, and a wait a fixed dashed beige.
  if (genre == GenreBarre::Tache) {
    fond = couleur;
    bord = "1px solid #" + teinteFoncee(couleur, 0.27);
  } else if (genre == GenreBarre::Lot) {
    fond = teinteClaire(couleur, 0.61);
    bord = "1px solid #" + teinteFoncee(fond, 0.27);
  } else {
    fond = "FBF3E6";
    bord = "1px dashed #C09050";
  }
  // The bar's place and colours are its own; the rest is the print style sheet's.
  std::string h;
  b::ouvrirClasse(h, "div", genre == GenreBarre::Tache ? "pv-piste pv-piste-tache" : "pv-piste");
  // Each track repeats all the week lines, so the grid runs unbroken down the whole table.
  h += traits(*this);
  b::element(h, "div",
             {{"class", "pv-barre"},
              {"style", "left:" + p3(std::min(gauche, 100.0)) + ";width:" + p3(largeur) + ";background:#" + fond + ";border:" + bord}},
             "");
  b::fermer(h, "div");
  return h;
}

GanttImprimable ganttImprimable(const PlanningCalcule& P, const std::string& couleurDoc) {
  GanttImprimable g;
  g.couleur = couleurDoc;
  // A schedule without a start counts from day 0, and one without an end ends on its start, which
  // gives a one-week grid.
  const Jour debut = P.debutChantier.value_or(0);
  const Jour fin = P.finChantier.value_or(debut);
  // The grid runs from the Monday of the start week up to, but excluding, the Monday after the end
  // week. A Wednesday start and a Friday end of the next week give 14 days, or two weeks.
  g.debutGrille = lundiDeLaSemaine(debut);
  g.finGrille = lundiDeLaSemaine(fin) + 7;
  // At least 1, so position never divides by zero.
  g.span = static_cast<double>(std::max<Jour>(1, g.finGrille - g.debutGrille));
  const long long nbSemaines = (g.finGrille - g.debutGrille) / 7;
  // This is a rounded-up division, so at most TRAITS_SEMAINES_MAX lines are drawn. If the maximum
  // were 20, a 50-week grid would step 3 weeks and draw 17 lines.
  g.pasSemaines = nbSemaines > TRAITS_SEMAINES_MAX ? (nbSemaines + TRAITS_SEMAINES_MAX - 1) / TRAITS_SEMAINES_MAX : 1;
  for (Jour l = g.debutGrille; l < g.finGrille; l += 7 * g.pasSemaines) g.semaines.push_back(l);
  const long long nbLignes = static_cast<long long>(g.semaines.size());
  // Also rounded up and at least 1, so at most SEMAINES_ETIQUETEES_MAX lines carry a date.
  g.pasEtiquette = std::max(1LL, (nbLignes + SEMAINES_ETIQUETEES_MAX - 1) / SEMAINES_ETIQUETEES_MAX);
  std::string h;
  b::ouvrirClasse(h, "div", "pv-echelle");
  h += traits(g, true);
  // A date takes about 6.5 % of the scale; one that would fall on the
  // previous one is left out.
  constexpr double LARGEUR_DATE = 6.5;
  // Starts far to the left, so the first date always fits.
  double finPrecedente = -100;
  for (std::size_t i = 0; i < g.semaines.size(); ++i) {
    if (static_cast<long long>(i) % g.pasEtiquette != 0) continue;
    const double x = g.position(g.semaines[i]);
    // No date is written beyond 95 %. Past 88 % the date is anchored on its right end at the line,
    // so it occupies x − 6.5 to x and stays inside the scale.
    if (x > 95) continue;
    const double debutDate = x > 88 ? x - LARGEUR_DATE : x;
    // The overlap test: a date at 10 ends at 16.5, so a date at 15 is dropped and one at 17 is
    // kept.
    if (debutDate < finPrecedente) continue;
    finPrecedente = debutDate + LARGEUR_DATE;
    const std::string place =
        x > 88 ? "right:" + p3(100 - x) + ";padding-right:2px" : "left:" + p3(x) + ";padding-left:2px";
    b::texte(h, "span", {{"class", "pv-echelle-date"}, {"style", place}}, formatJourMois(g.semaines[i]));
  }
  b::fermer(h, "div");
  g.entete = h;
  return g;
}

// Identity lines of the company, with empty ones dropped. The legal name appears only when it
// differs from the trade name, because the trade name is shown apart by the callers.
std::vector<std::string> lignesSocietePlanning(const Value& soc, const PackPays& pack) {
  std::vector<std::string> r;
  auto ajouter = [&r](const std::string& t) {
    if (!t.empty()) r.push_back(t);
  };
  const std::string nom = texteSaisi(soc["nom"]);
  const std::string raison = texteSaisi(soc["raisonSociale"]);
  if (raison != nom) ajouter(raison);
  const std::string siren = texteSaisi(soc["siren"]);
  if (!siren.empty()) ajouter(pack.id.prefix + " " + siren);
  const std::string tva = texteSaisi(soc["tva"]);
  if (!tva.empty()) {
    // The French pack writes "TVA". Any other pack uses its own label with a trailing
    // parenthesised part removed, so "VAT number (EU)" becomes "VAT number".
    if (pack.code == "FR") {
      ajouter("TVA " + tva);
    } else {
      std::string libelle = pack.id.tvaLabel;
      const std::size_t p = libelle.rfind(" (");
      if (p != std::string::npos && !libelle.empty() && libelle.back() == ')') libelle.erase(p);
      ajouter(libelle + " " + tva);
    }
  }
  ajouter(texteSaisi(soc["adresse"]));
  std::string contact;
  // Phone (prefixed "Tél."), e-mail and website go on one line separated by a middle dot, and
  // absent ones are skipped.
  for (std::string t : {std::string(texteSaisi(soc["telephone"]).empty() ? "" : "Tél. " + texteSaisi(soc["telephone"])),
                        texteSaisi(soc["email"]), texteSaisi(soc["siteWeb"])}) {
    if (t.empty()) continue;
    contact += (contact.empty() ? "" : "  ·  ") + t;
  }
  ajouter(contact);
  return r;
}

// Offers every figure the rows will print to its column through tenir, at the text size or the
// date size. That includes the lot dates and, for a wait row, its days and dates, matching what
// lignesPlanning writes.
void tenirChiffresPlanning(const PlanningCalcule& P, double taille, double tailleDate, ColonnesChiffresPlanning& c) {
  for (const LotPlanning& lot : P.lots) {
    c.debut.tenir(formatJour(lot.debut), tailleDate);
    c.fin.tenir(formatJour(lot.fin), tailleDate);
    for (const TachePlanning& t : lot.taches) {
      c.quantite.tenir(qty(t.quantite), taille);
      c.duree.tenir(money(t.jours) + " j", taille);
      c.debut.tenir(formatJour(t.debut), tailleDate);
      c.fin.tenir(formatJour(t.fin), tailleDate);
      if (t.attente > 0 && t.debutAttente) {
        c.duree.tenir(money(t.attente) + " j", taille);
        c.debut.tenir(formatJour(*t.debutAttente), tailleDate);
        c.fin.tenir(formatJour(t.debut), tailleDate);
      }
    }
  }
}

namespace {

// The figure columns hold their widest figure on one line (the task's name
// gives up the difference); units wrap under the quantity.
std::string enTeteColonnes(const GanttImprimable& g, const PlanningCalcule& P) {
  // Starting widths of the four figure columns. The call below then measures the printed figures
  // at size 10, and at size 9 for dates.
  ColonnesChiffresPlanning c{{58, MARGES_TABLE_PX}, {44, MARGES_TABLE_PX}, {62, MARGES_TABLE_PX}, {62, MARGES_TABLE_PX}};
  tenirChiffresPlanning(P, 10, 9, c);
  std::string h;
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texteClasse(h, "th", "pv-g", "Tâche");
  b::texte(h, "th", {{"style", styleLargeurPx(c.quantite)}}, "Quantité");
  b::texte(h, "th", {{"style", styleLargeurPx(c.duree)}}, "Durée");
  b::texte(h, "th", {{"style", styleLargeurPx(c.debut)}}, "Début");
  b::texte(h, "th", {{"style", styleLargeurPx(c.fin)}}, "Fin");
  b::texteClasse(h, "th", "pv-l38pc", "Calendrier prévisionnel");
  b::fermer(h, "tr");
  b::ouvrir(h, "tr");
  // Second header row: five empty cells under the text columns, and the date scale in the calendar
  // column.
  for (int i = 0; i < 5; ++i) b::element(h, "th", {}, "");
  b::elementClasse(h, "th", "pv-echelle-case", g.entete);
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  return h;
}

// A date cell and the calendar cell of a row.
void celluleDate(std::string& h, const std::string& date) { b::texteClasse(h, "td", "pv-c pv-date", date); }
void celluleCalendrier(std::string& h, const std::string& barre) { b::elementClasse(h, "td", "pv-cal", barre); }

// One group per printed unit. A block title row appears when several blocks are active and the
// block changes, with the first lot always checked. Then comes the lot band, then each task. A
// wait row is written into its task's string, so both stay in one group.
std::vector<GroupeLignes> lignesPlanning(const State& s, const PlanningCalcule& P, const GanttImprimable& g) {
  std::vector<GroupeLignes> groupes;
  const bool avecBlocs = multiBlocsActifs(s);
  bool premier = true;
  std::optional<std::string> dernierBloc;
  for (const LotPlanning& lot : P.lots) {
    if (avecBlocs) {
      const std::string bloc = lot.blocId.value_or("");
      if (premier || bloc != dernierBloc.value_or("")) {
        // A block id that matches no block writes no title, yet it still becomes dernierBloc.
        if (const Value* trouve = trouverBloc(s, bloc)) {
          groupes.push_back({b::element("tr", {}, b::texte("td", {{"colspan", 6}, {"class", "pv-bloc"}}, champTexte((*trouve)["nom"]))),
                             true});
        }
      }
      dernierBloc = bloc;
    }
    premier = false;
    std::string bande;
    b::ouvrir(bande, "tr");
    b::texte(bande, "td", {{"colspan", 3}, {"class", "pv-lot"}}, lot.lot);
    celluleDate(bande, formatJour(lot.debut));
    celluleDate(bande, formatJour(lot.fin));
    celluleCalendrier(bande, g.barre(etendueBarre(lot.debut, lot.fin), GenreBarre::Lot));
    b::fermer(bande, "tr");
    groupes.push_back({bande, true});
    for (const TachePlanning& t : lot.taches) {
      std::string h;
      // A wait row is written only when the wait is positive and its start date is known.
      if (t.attente > 0 && t.debutAttente) {
        b::ouvrir(h, "tr");
        b::texteClasse(h, "td", "pv-des pv-attente", "Attente avant « " + t.designation + " »");
        b::element(h, "td", {}, "");
        b::texteClasse(h, "td", "pv-n pv-attente-j", money(t.attente) + " j");
        celluleDate(h, formatJour(*t.debutAttente));
        celluleDate(h, formatJour(t.debut));
        celluleCalendrier(h, g.barre(etendueAttente(*t.debutAttente, t.debut), GenreBarre::Attente));
        b::fermer(h, "tr");
      }
      // A task of zero days shows dashes and an empty calendar cell instead of dates and a bar.
      const bool duree = t.jours > 0;
      b::ouvrir(h, "tr");
      b::texteClasse(h, "td", "pv-des", t.designation);
      b::ouvrirClasse(h, "td", "pv-u pv-d");
      b::texteClasse(h, "span", "pv-nw", qty(t.quantite));
      b::ajouterTexte(h, " " + t.unite);
      b::fermer(h, "td");
      b::texteClasse(h, "td", "pv-n", duree ? money(t.jours) + " j" : "—");
      celluleDate(h, duree ? formatJour(t.debut) : "—");
      celluleDate(h, duree ? formatJour(t.fin) : "—");
      celluleCalendrier(h, duree ? g.barre(etendueBarre(t.debut, t.fin), GenreBarre::Tache) : "");
      b::fermer(h, "tr");
      groupes.push_back({h, false});
    }
  }
  return groupes;
}

std::string pastille(const std::string& fond, const std::string& bord) {
  return b::element("span", {{"class", "pv-pastille"}, {"style", "background:#" + fond + ";border:" + bord}}, "");
}

// Trade name, else legal name, else the given default.
std::string nomEntreprise(const Value& soc, const char* defaut) {
  std::string n = texteSaisi(soc["nom"]);
  if (n.empty()) n = texteSaisi(soc["raisonSociale"]);
  return n.empty() ? defaut : n;
}

void div(std::string& h, const char* classe, std::string_view texte) { b::texteClasse(h, "div", classe, texte); }

// Lines of text separated by line breaks.
void lignesTexte(std::string& h, const std::vector<std::string>& lignes) {
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    if (i) b::vide(h, "br");
    b::ajouterTexte(h, lignes[i]);
  }
}

// Text under the table: the legend, the fixed reservation, the company's notices when present, and
// the signature table.
std::string apresTableau(const State& s, const Value& record, const std::string& couleur) {
  const Value& soc = s.societe;
  const std::string clair = teinteClaire(couleur, 0.61);
  std::string h;
  b::ouvrirClasse(h, "div", "pv-legende");
  h += pastille(clair, "1px solid #" + teinteFoncee(clair, 0.27));
  b::ajouterTexte(h, "durée d'un lot · ");
  h += pastille(couleur, "1px solid #" + teinteFoncee(couleur, 0.27));
  b::ajouterTexte(h, "durée d'une tâche · ");
  h += pastille("FBF3E6", "1px dashed #C09050");
  b::ajouterTexte(h, "attente (séchage, livraison, autre corps d'état) · un trait vertical par semaine.");
  b::fermer(h, "div");
  div(h, "pv-reserve",
      "Planning prévisionnel établi sur la base des quantités du devis, hors intempéries, aléas de chantier et délais "
      "d'approvisionnement. Samedis, dimanches et jours fériés non travaillés.");
  const std::string mentions = texteSaisi(soc["mentions"]);
  if (!mentions.empty()) div(h, "pv-mentions", mentions);
  const std::string ville = texteSaisi(soc["ville"]);
  const std::string date = dateFr(record["dateEtablissement"]);
  std::string fonction = texteSaisi(soc["signataireFonction"]);
  // Without a stated role, the company name stands in, and it may be empty.
  if (fonction.empty()) fonction = nomEntreprise(soc, "");
  b::ouvrirClasse(h, "table", "pv-signature");
  b::ouvrir(h, "tr");
  b::ouvrirClasse(h, "td", "pv-sigcase");
  div(h, "pv-sigtitre", "ÉTABLI PAR");
  div(h, "pv-siglieu", ville.empty() ? date : ville + ", le " + date);
  div(h, "pv-sigrole", fonction);
  div(h, "pv-signom", texteSaisi(soc["signataireNom"]));
  b::elementClasse(h, "div", "pv-sigespace", "");
  b::fermer(h, "td");
  b::elementClasse(h, "td", "pv-sigvide", "");
  b::texte(h, "td", {{"class", "pv-sigtexte"}},
           "Ce planning est prévisionnel : il sera réajusté selon les intempéries, les délais d'approvisionnement et la "
           "co-activité sur le chantier. Toute modification vous sera communiquée par " +
               nomEntreprise(soc, "l'entreprise") + ".");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  return h;
}

// Pages other than the first get only the logo, title, subtitle and update note. Page 1 adds the
// parties table and the start, end and duration figures.
std::string enTetePlanning(const State& s, const PackPays& pack, const Value& record, const PlanningCalcule& P,
                           const std::string& suffixe, int numPage) {
  const Value& soc = s.societe;
  std::string h = b::element("div", {{"class", "pv-entete"}}, enteteLogoSociete(soc));
  div(h, "pv-titre", "PLANNING DE RÉALISATION" + suffixe);
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = "Devis n° " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)) + " — établi le " +
                     dateFr(s.dateDevis);
  const std::string client = texteSaisi(s.clientNom);
  if (!client.empty()) sous += " — " + texteIsoleSiBesoin(client);
  div(h, "pv-soustitre pv-court", sous);
  if (const std::string maj = noteMiseAJourPlanning(record); !maj.empty()) div(h, "pv-maj", maj);
  if (numPage != 1) return h;
  b::ouvrirClasse(h, "table", "pv-parties");
  b::ouvrir(h, "tr");
  b::ouvrir(h, "td");
  div(h, "pv-partitre", "ENTREPRISE");
  div(h, "pv-parnom", nomEntreprise(soc, "—"));
  std::vector<std::string> lignes = lignesSocietePlanning(soc, pack);
  const std::string signataire = texteSaisi(soc["signataireNom"]);
  if (!signataire.empty()) {
    const std::string fonction = texteSaisi(soc["signataireFonction"]);
    lignes.push_back("Conduite des travaux : " + signataire + (fonction.empty() ? "" : " — " + fonction));
  }
  b::ouvrirClasse(h, "div", "pv-partxt");
  lignesTexte(h, lignes);
  b::fermer(h, "div");
  b::fermer(h, "td");
  b::ouvrir(h, "td");
  div(h, "pv-partitre", PRODUIT.libClientMaj);
  div(h, "pv-parnom", client.empty() ? "—" : client);
  std::vector<std::string> cote;
  if (!texteSaisi(s.clientAdresse).empty()) cote.push_back(champTexte(s.clientAdresse));
  if (!texteSaisi(s.adresseChantier).empty()) cote.push_back("Chantier : " + texteSaisi(s.adresseChantier));
  if (!texteSaisi(s.objet).empty()) cote.push_back(texteSaisi(s.objet));
  b::ouvrirClasse(h, "div", "pv-partxt pv-parclient");
  lignesTexte(h, cote);
  b::fermer(h, "div");
  b::fermer(h, "td");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  auto cellule = [&h](const char* titre, const std::string& valeur, const std::string& detail) {
    b::ouvrirClasse(h, "td", "pv-cle");
    div(h, "pv-partitre", titre);
    div(h, "pv-cle-valeur", valeur);
    if (!detail.empty()) div(h, "pv-partxt", detail);
    b::fermer(h, "td");
  };
  b::ouvrirClasse(h, "table", "pv-cles");
  b::ouvrir(h, "tr");
  cellule("DÉMARRAGE", P.debutChantier ? formatJour(*P.debutChantier) : "—", "");
  cellule("FIN PRÉVISIONNELLE", P.finChantier ? formatJour(*P.finChantier) : "—", "");
  cellule("DURÉE", std::to_string(P.joursTotal) + " jours ouvrés", "soit " + std::to_string(P.semaines) + " semaine(s)");
  b::fermer(h, "tr");
  b::fermer(h, "table");
  div(h, "pv-h2", "DÉROULEMENT DES TRAVAUX");
  return h;
}

}  // namespace

// Empty when the record has no dateMaj, so a record without one prints no note. Otherwise the note
// names the situation it was based on, or says the initial schedule was taken over whole.
std::string noteMiseAJourPlanning(const Value& record) {
  if (estVideOuNul(record["dateMaj"])) return "";
  std::string t = "Planning mis à jour établi le " + dateFr(record["dateMaj"]);
  if (!estVideOuNul(record["baseSituationNumero"])) {
    t += ", d'après l'avancement constaté dans la situation n° " + champTexte(record["baseSituationNumero"]);
  } else {
    t += " (aucune situation enregistrée à cette date : reprise intégrale du planning initial)";
  }
  t += " — ne représente que le reste à faire à cette date.";
  return t;
}

// Returns nothing when the computed schedule has no lot, so there is nothing to print. The page is
// always landscape here.
std::optional<CfgTableauImprimable> cfgPlanningImprimable(const State& s, const PackPays& pack, const Value& record,
                                                          const std::string& suffixe, Jour aujourdhui) {
  const PlanningCalcule P = calculerPlanning(s, record, aujourdhui);
  if (P.lots.empty()) return std::nullopt;
  const std::string couleur = couleurPrincipaleDoc(s.miseEnPage);
  const GanttImprimable g = ganttImprimable(P, couleur);
  CfgTableauImprimable c;
  c.classeTable = "pv-table";
  c.theadHTML = enTeteColonnes(g, P);
  c.lignes = lignesPlanning(s, P, g);
  c.apresTableauHTML = apresTableau(s, record, couleur);
  c.paysage = true;
  // Both headers are built once and captured by value. The layout's call for page k then returns
  // the first for page 1 and the second for every other page.
  const std::string entete1 = enTetePlanning(s, pack, record, P, suffixe, 1);
  const std::string enteteN = enTetePlanning(s, pack, record, P, suffixe, 2);
  c.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedSociete pied = piedSocieteTexte(s.societe, pack);
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

// File title: "brouillon" when there is no number, slashes turned into dashes, and "MAJ_" for the
// updated schedule. For example, the number "D/17" gives "PLANNING_MAJ_D-17".
std::string titreImpressionPlanning(const State& s, bool actualise) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    if (c == '/') c = '-';
  }
  return std::string("PLANNING_") + (actualise ? "MAJ_" : "") + numero;
}

}  // namespace qv::planning
