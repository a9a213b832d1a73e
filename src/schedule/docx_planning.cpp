/*
 * Builds the landscape .docx of one schedule record: a heading (logo or company name, title, quote
 * line, optional update note), a two-cell parties table, a three-cell key-dates table, then one
 * table whose five text columns list lots, waits and tasks and whose remaining columns form a week
 * bar chart, followed by a legend, notes and an "established by" block. colonnesSemaines sizes the
 * chart from the usable landscape width, and ColonnesSemaines::colonne maps each bar's days onto
 * those columns for tableGraphe. All pieces are XML strings collected in order in `corps` and
 * handed to the package assembly with the client footer. construireDocxPlanning yields nothing
 * when the computed schedule has no lot.
 */
#include "schedule/docx_planning.h"

#include <algorithm>
#include <cmath>

#include "company/produit.h"
#include "company/societe.h"
#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "office/image.h"
#include "print/docx_commun.h"
#include "print/mise_en_page.h"
#include "saving/enregistrement.h"
#include "schedule/imprimable.h"

namespace qv::planning {

namespace {

using json::Value;

// Trimmed field text, so a field holding only spaces counts as not entered.
std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }

// Falls back from "nom" to "raisonSociale" to `defaut`; with an empty default the result can still
// be empty.
std::string nomEntreprise(const Value& soc, const char* defaut) {
  std::string n = texteSaisi(soc["nom"]);
  if (n.empty()) n = texteSaisi(soc["raisonSociale"]);
  return n.empty() ? defaut : n;
}

OptionsRun run(double taille) { return OptionsRun().taille(taille); }
// `apres` is the spacing after the paragraph; an empty `align` leaves the paragraph's default
// alignment.
OptionsPara para(int apres, const char* align = "") { return OptionsPara().apres(apres).align(align); }

// A cell of the parties or key-dates tables: its title, then paragraphs.
std::string titreCellule(const ReglagesDocx& rg, const std::string& titre) {
  // Title in 8 pt bold capitals, navy, centred, with spacing 30 after.
  return _docxPara(_docxRun(titre, run(8).gras().majuscules().couleur(rg.DOCX_NAVY)), para(30, "center"));
}

std::string parties(const ReglagesDocx& rg, const State& s, const PackPays& pack, int Wl) {
  const Value& soc = s.societe;
  // Two equal cells of half the width, rounded: Wl = 15000 gives 7500 each.
  const int w = static_cast<int>(std::lround(Wl / 2.0));
  auto cellule = [w, &rg](const std::string& titre, const std::string& nom, const std::vector<std::string>& lignes) {
    std::string c = titreCellule(rg, titre);
    // A missing name still gets a line, an em dash, so both cells keep the same layout.
    c += _docxPara(_docxRun(nom.empty() ? "—" : nom, run(11).gras()), para(30, "center"));
    for (const std::string& l : lignes) {
      // Empty lines are skipped so an absent address part leaves no blank gap.
      if (!l.empty()) c += _docxPara(_docxRun(l, run(8).couleur("555555")), para(20, "center"));
    }
    return _docxCellule(c, OptionsCellule().largeur(w).fond("F7F9FC").vAlign("top"));
  };
  // The signatory line is added only when a name is entered; its function follows after a dash
  // only when entered too.
  std::vector<std::string> gauche = lignesSocietePlanning(soc, pack);
  const std::string signataire = texteSaisi(soc["signataireNom"]);
  if (!signataire.empty()) {
    const std::string fonction = texteSaisi(soc["signataireFonction"]);
    gauche.push_back("Conduite des travaux : " + texteIsoleSiBesoin(signataire) +
                     (fonction.empty() ? "" : " — " + texteIsoleSiBesoin(fonction)));
  }
  std::vector<std::string> droite;
  // Address and object are pushed even when empty; the cell lambda drops them then.
  droite.push_back(champTexte(s.clientAdresse));
  // The site line appears only when the site address holds more than spaces.
  if (!texteSaisi(s.adresseChantier).empty()) droite.push_back("Chantier : " + texteIsoleSiBesoin(champTexte(s.adresseChantier)));
  droite.push_back(champTexte(s.objet));
  const std::string ligne = cellule("Entreprise", nomEntreprise(soc, ""), gauche) +
                            cellule(std::string(PRODUIT.libClientCourt), texteSaisi(s.clientNom), droite);
  return _docxTable(_docxLigne(ligne), {w, w}, OptionsTable().couleurBordure("B9C6D8"));
}

std::string datesCles(const ReglagesDocx& rg, const PlanningCalcule& P, int Wl) {
  const int w1 = static_cast<int>(std::lround(Wl / 3.0));
  // The third cell takes what rounding leaves, so the three widths always sum to Wl: 14000 gives
  // 4667, 4667, 4666.
  const int w3 = Wl - 2 * w1;
  auto cellule = [&rg](int w, const std::string& titre, const std::string& valeur, const std::string& detail) {
    std::string c = titreCellule(rg, titre);
    // The value gets spacing 30 when alone and 20 when a detail paragraph follows it.
    c += _docxPara(_docxRun(valeur, run(12).gras()), para(detail.empty() ? 30 : 20, "center"));
    if (!detail.empty()) c += _docxPara(_docxRun(detail, run(8).couleur("555555")), para(20, "center"));
    return _docxCellule(c, OptionsCellule().largeur(w).fond("EDF2F9").vAlign("top"));
  };
  const std::string ligne =
      cellule(w1, "Démarrage", formatJour(*P.debutChantier), "") +
      cellule(w1, "Fin prévisionnelle", formatJour(*P.finChantier), "") +
      cellule(w3, "Durée", std::to_string(P.joursTotal) + " jours ouvrés", "soit " + std::to_string(P.semaines) + " semaine(s)");
  return _docxTable(_docxLigne(ligne), {w1, w1, w3}, OptionsTable().couleurBordure("B9C6D8"));
}

// The chart cells of a row, those from `de` to `a` shaded.
std::string cellulesGraphe(const ColonnesSemaines& c, std::optional<std::pair<int, int>> plage, const std::string& fond) {
  std::string h;
  for (int k = 0; k < c.nombre; ++k) {
    OptionsCellule o;
    // The range is inclusive at both ends; without a range no cell is shaded. Cells carry no
    // width: the table's grid gives it.
    if (plage && k >= plage->first && k <= plage->second) o.fond(fond);
    h += _docxCellule("", o);
  }
  return h;
}

std::string celluleTexte(const std::string& texte, int largeur, const OptionsRun& r, const char* align) {
  // Every text cell is one paragraph with spacing 20 after and a fixed width.
  return _docxCellule(_docxPara(_docxRun(texte, r), para(20, align)), OptionsCellule().largeur(largeur));
}

// The five text columns' widths: the usual ones, the figure columns
// widened to their widest figure at 8 points, the task's name giving up the
// difference.
std::vector<int> colonnesTexte(const PlanningCalcule& P) {
  const auto& W = DOCX_COLONNES_TEXTE;
  ColonnesChiffresPlanning k{colonneDocx(W[1]), colonneDocx(W[2]), colonneDocx(W[3]), colonneDocx(W[4])};
  // 8 * 20 is 8 points in twips; `k` comes back holding the widths the figures need.
  tenirChiffresPlanning(P, 8 * 20, 8 * 20, k);
  return elargirColonnesDocx(std::vector<int>(std::begin(W), std::end(W)),
                             {colonneDocx(0), k.quantite, k.duree, k.debut, k.fin}, 0);
}

std::string tableGraphe(const ReglagesDocx& rg, const State& s, const PlanningCalcule& P, const ColonnesSemaines& c) {
  const std::vector<int> W = colonnesTexte(P);
  // Count of all columns, used as the span of merged building and lot rows.
  const int total = 5 + c.nombre;
  std::string lignes;
  {
    std::string h;
    const char* titres[] = {"Tâche", "Qté", "Durée", "Début", "Fin"};
    for (int i = 0; i < 5; ++i) {
      h += _docxCellule(_docxPara(_docxRun(titres[i], run(8).gras().couleur("FFFFFF")), para(20, "center")),
                        OptionsCellule().largeur(W[i]).fond(rg.DOCX_NAVY));
    }
    int moisPrecedent = -1;
    // Week headers read formatJour's text by position: characters 3–4 as the month, the first five
    // as the label.
    for (int k = 0; k < c.nombre; ++k) {
      const std::string date = formatJour(c.debutColonne(k));
      const int mois = std::stoi(date.substr(3, 2));
      // A label is shown on the first column and wherever the month changes, so each month is
      // marked once; other headers stay empty.
      const std::string etiquette = (k == 0 || mois != moisPrecedent) ? date.substr(0, 5) : "";
      moisPrecedent = mois;
      h += _docxCellule(_docxPara(etiquette.empty() ? "" : _docxRun(etiquette, run(6).gras().couleur("FFFFFF")),
                                  para(10, "center")),
                        OptionsCellule().fond(rg.DOCX_NAVY));
    }
    // The heading row is built first and flagged as the table's header row.
    lignes += _docxLigne(h, OptionsLigne().entete());
  }
  const bool avecBlocs = multiBlocsActifs(s);
  bool premier = true;
  std::string dernierBloc;
  const OptionsRun brun = run(8).couleur("8a6d3b");
  for (const LotPlanning& lot : P.lots) {
    if (avecBlocs) {
      const std::string bloc = lot.blocId.value_or("");
      // A building row is emitted for the first lot and each time the building id changes; lots
      // without one share the key "".
      if (premier || bloc != dernierBloc) {
        // An id with no matching building emits no row, but `dernierBloc` is still updated so the
        // next lot compares against it.
        if (const Value* b = trouverBloc(s, bloc)) {
          lignes += _docxLigne(_docxCellule(
              _docxPara(_docxRun(champTexte((*b)["nom"]), run(10).gras().couleur("FFFFFF")), para(20)),
              OptionsCellule().fusion(total).fond(rg.DOCX_NAVY)));
        }
      }
      dernierBloc = bloc;
    }
    premier = false;
    // Each lot opens with a merged row across every column on the lot fill.
    lignes += _docxLigne(_docxCellule(_docxPara(_docxRun(lot.lot, run(9).gras().couleur(rg.DOCX_NAVY)), para(20)),
                                      OptionsCellule().fusion(total).fond(rg.DOCX_LOT)));
    for (const TachePlanning& t : lot.taches) {
      // A wait row precedes the task only when it has wait days and a wait start date.
      if (t.attente > 0 && t.debutAttente) {
        const EtendueBarre e = etendueAttente(*t.debutAttente, t.debut);
        const int de = c.colonne(e.debut);
        std::string h = celluleTexte("Attente avant « " + texteIsoleSiBesoin(t.designation) + " »", W[0], run(8).italique().couleur("8a6d3b"), "");
        h += _docxCellule("", OptionsCellule().largeur(W[1]));
        h += celluleTexte(money(t.attente) + " j", W[2], brun, "right");
        h += celluleTexte(formatJour(*t.debutAttente), W[3], brun, "center");
        h += celluleTexte(formatJour(t.debut), W[4], brun, "center");
        // The shading runs from the wait's first column to the column of its last day (finExclue -
        // 1); std::max keeps at least one cell when that end column falls before the start.
        h += cellulesGraphe(c, std::make_pair(de, std::max(de, c.colonne(e.finExclue - 1))), "FDF0E3");
        lignes += _docxLigne(h);
      }
      // Tasks with zero days show dashes in the days and date cells and get no bar.
      const bool duree = t.jours > 0;
      std::string h = celluleTexte(t.designation, W[0], run(8), "");
      h += celluleTexte(qty(t.quantite) + " " + t.unite, W[1], run(8), "right");
      h += celluleTexte(duree ? money(t.jours) + " j" : "—", W[2], run(8), "right");
      h += celluleTexte(duree ? formatJour(t.debut) : "—", W[3], run(8), "center");
      h += celluleTexte(duree ? formatJour(t.fin) : "—", W[4], run(8), "center");
      const EtendueBarre e = etendueBarre(t.debut, t.fin);
      const int de = c.colonne(e.debut);
      // Same inclusive span as the wait bar, shaded navy; zero-day tasks pass no range.
      h += cellulesGraphe(c, duree ? std::optional(std::make_pair(de, std::max(de, c.colonne(e.finExclue - 1)))) : std::nullopt,
                          rg.DOCX_NAVY);
      lignes += _docxLigne(h);
    }
  }
  std::vector<int> largeurs = W;
  // Grid widths: the five text widths, then `nombre` equal week columns.
  for (int k = 0; k < c.nombre; ++k) largeurs.push_back(c.largeur);
  return _docxTable(lignes, largeurs);
}

// Left cell: heading, "town, le date" or the date alone, the signatory's function (or the company
// name), the signatory's name. Right cell: the provisional-schedule notice naming the company or
// "l'entreprise".
std::string etabliPar(const ReglagesDocx& rg, const State& s, const Value& record, int Wl) {
  const Value& soc = s.societe;
  const int w = static_cast<int>(std::lround(Wl / 2.0));
  const std::string ville = texteSaisi(soc["ville"]);
  // The date comes from the record's "dateEtablissement", not from today, so reprints keep the
  // same date.
  const std::string date = dateFr(record["dateEtablissement"]);
  std::string fonction = texteSaisi(soc["signataireFonction"]);
  if (fonction.empty()) fonction = nomEntreprise(soc, "");
  std::string g = _docxPara(_docxRun("ÉTABLI PAR", run(8).gras().couleur(rg.DOCX_NAVY)),
                            para(30).bordureBas("E5E5E5", 4));
  g += _docxPara(_docxRun(ville.empty() ? date : texteIsoleSiBesoin(ville) + ", le " + date, run(9)), para(20));
  g += _docxPara(_docxRun(fonction, run(9).gras()), para(20));
  g += _docxPara(_docxRun(texteSaisi(soc["signataireNom"]), run(9).couleur("555555")), para(20));
  const std::string d = _docxPara(
      _docxRun("Ce planning est prévisionnel : il sera réajusté selon les intempéries, les délais d'approvisionnement "
               "et la co-activité sur le chantier. Toute modification vous sera communiquée par " +
                   texteIsoleSiBesoin(nomEntreprise(soc, "l'entreprise")) + ".",
               run(8).couleur("777777")),
      para(20));
  const std::string ligne = _docxCellule(g, OptionsCellule().largeur(w).vAlign("top")) +
                            _docxCellule(d, OptionsCellule().largeur(w).vAlign("top"));
  // White borders leave the two blocks side by side with no visible grid.
  return _docxTable(_docxLigne(ligne), {w, w}, OptionsTable().couleurBordure("FFFFFF"));
}

}  // namespace

int ColonnesSemaines::colonne(Jour j) const {
  // Days from the grid's Monday; semaines is floored, since C++ division truncates toward zero: d
  // = -1 gives 0 with remainder -1, hence -1.
  const long long d = j - lundi;
  long long semaines = d / 7;
  if (d % 7 < 0) --semaines;
  long long k = semaines / semainesParColonne;
  // Same flooring for weeks into columns; then days before the grid clamp to column 0 and days
  // after it to the last. With lundi L, 2 weeks per column and j = L + 17: 2 weeks, column 1.
  if (semaines < 0 && semaines % semainesParColonne != 0) --k;
  // With no column, max(0, -1) makes the range [0, 0], so 0 is returned.
  return static_cast<int>(std::clamp<long long>(k, 0, std::max(0, nombre - 1)));
}

ColonnesSemaines colonnesSemaines(const PlanningCalcule& P, int largeurUtile) {
  ColonnesSemaines c;
  // Without dates the grid starts at day 0 and ends on its start.
  const Jour debut = P.debutChantier.value_or(0);
  const Jour fin = P.finChantier.value_or(debut);
  c.lundi = lundiDeLaSemaine(debut);
  // Weeks from the start's Monday through the end's Monday, both counted: start and end in the
  // same week give 1.
  c.semainesBrutes = (lundiDeLaSemaine(fin) + 7 - c.lundi) / 7;
  // Width left for the chart after the text columns, never negative.
  const int G = std::max(0, largeurUtile - DOCX_LARGEUR_TEXTE);
  // Most columns that fit at the minimum width, at least 1: G = 6900 gives 15.
  const long long M = std::max(1, G / DOCX_COLONNE_SEMAINE_MIN);
  // Weeks are grouped only when they outnumber the columns that fit: 40 weeks and M = 15 give
  // ceil(40/15) = 3 weeks per column.
  c.semainesParColonne = c.semainesBrutes > M ? (c.semainesBrutes + M - 1) / M : 1;
  // Columns needed at that grouping: ceil(40/3) = 14.
  c.nombre = static_cast<int>((c.semainesBrutes + c.semainesParColonne - 1) / c.semainesParColonne);
  // Shared width, never under the minimum: 6900 / 14 = 492. When G is small the chart can exceed
  // the usable width.
  c.largeur = std::max(DOCX_COLONNE_SEMAINE_MIN, c.nombre > 0 ? G / c.nombre : G);
  return c;
}

std::optional<std::vector<std::uint8_t>> construireDocxPlanning(const State& s, const PackPays& pack,
                                                                 const Value& record, const std::string& suffixe,
                                                                 Jour aujourdhui) {
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const PlanningCalcule P = calculerPlanning(s, record, aujourdhui);
  // No lot means nothing to export; the caller shows its empty-schedule message.
  if (P.lots.empty()) return std::nullopt;
  const int Wl = rg.DOCX_LARGEUR_UTILE_PAYSAGE;
  const Value& soc = s.societe;
  std::vector<std::string> corps;
  const std::optional<ImageDocx> logo = _docxImage(logoSociete(soc));
  if (logo) {
    corps.push_back(_docxParaImage(*logo, tailleLogoDoc(s.miseEnPage) / 10));
  } else {
    corps.push_back(_docxPara(_docxRun(nomEntreprise(soc, ""), run(20).gras().couleur(rg.DOCX_NAVY))));
  }
  // An empty paragraph whose bottom border draws the rule under the heading.
  corps.push_back(_docxPara("", OptionsPara().apres(0).bordureBas("333333", 8)));
  // `suffixe` is appended to the title as given, e.g. the page's update suffix.
  corps.push_back(_docxPara(_docxRun("PLANNING DE RÉALISATION" + suffixe, run(16).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(160).apres(40).align("center")));
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = "Devis n° " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero)) + " — établi le " +
                     dateFr(s.dateDevis);
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  const std::string maj = noteMiseAJourPlanning(record);
  // With an update note the quote line takes only 20 after and the note takes the 160, keeping the
  // same gap before the parties table.
  corps.push_back(_docxPara(_docxRun(sous, run(9).couleur("666666")), para(maj.empty() ? 160 : 20, "center")));
  if (!maj.empty()) corps.push_back(_docxPara(_docxRun(maj, run(8).italique().couleur("666666")), para(160, "center")));
  corps.push_back(parties(rg, s, pack, Wl));
  corps.push_back(_docxPara(""));
  corps.push_back(datesCles(rg, P, Wl));
  corps.push_back(_docxPara(_docxRun("DÉROULEMENT DES TRAVAUX", run(11).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(220).apres(60).bordureBas(rg.DOCX_NAVY, 4)));
  const ColonnesSemaines c = colonnesSemaines(P, Wl);
  // The grouping is stated only when a chart column covers more than one week.
  if (c.semainesParColonne > 1) {
    corps.push_back(_docxPara(_docxRun("Chaque colonne du diagramme représente " + std::to_string(c.semainesParColonne) +
                                           " semaines (chantier de longue durée).",
                                       run(7).italique().couleur("8a93a3")),
                              para(40)));
  }
  corps.push_back(tableGraphe(rg, s, P, c));
  corps.push_back(_docxPara(_docxRun("■ ", run(10).gras().couleur(rg.DOCX_NAVY)) +
                                _docxRun("durée d'une tâche    ", run(8).couleur("666666")) +
                                _docxRun("■ ", run(10).gras().couleur("C09050")) +
                                _docxRun("attente (séchage, livraison, autre corps d'état)", run(8).couleur("666666")),
                            OptionsPara().avant(100).apres(20)));
  corps.push_back(_docxPara(_docxRun("Planning prévisionnel établi sur la base des quantités du devis, hors intempéries, "
                                     "aléas de chantier et délais d'approvisionnement. Samedis, dimanches et jours "
                                     "fériés non travaillés.",
                                     run(8).couleur("666666")),
                            para(100)));
  const std::string mentions = texteSaisi(soc["mentions"]);
  // Mentions are tested trimmed but printed as stored.
  if (!mentions.empty()) corps.push_back(_docxPara(_docxRun(champTexte(soc["mentions"]), run(8).couleur("555555")), para(100)));
  corps.push_back(etabliPar(rg, s, record, Wl));
  const std::string pied = _docxPiedClientXml(piedSocieteTexte(soc, pack), piedReglages(s.miseEnPage));
  return _docxAssemblerPaquetInterne(corps, logo, rg.marges, pied, OptionsPaquet().paysage());
}

std::string nomFichierPlanningWord(const State& s, bool actualise, const std::string& marque) {
  // The brand prefix sits directly before the number, with no separator added.
  return std::string("PLANNING_") + (actualise ? "MAJ_" : "") + marque + enregistrement::numeroPourFichier(s.devisNumero) +
         ".docx";
}

}  // namespace qv::planning
