#include "schedule/imprimable.h"

#include <algorithm>
#include <cmath>

#include "company/produit.h"
#include "company/societe.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "print/largeur_texte.h"
#include "print/mise_en_page.h"

namespace qv::planning {

namespace {

using json::Value;

// A percentage with 3 decimals, as positions and widths are written.
std::string p3(double x) { return (x < 0 ? "-" : "") + chiffresFixes(x, 3) + "%"; }

std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }

// Vertical week lines across a box of the chart; in the scale, the dated
// ones only, so that no line runs through a date.
std::string traits(const GanttImprimable& g, bool dateesSeules = false) {
  std::string h;
  for (std::size_t i = 0; i < g.semaines.size(); ++i) {
    const bool fort = static_cast<long long>(i) % g.pasEtiquette == 0;
    if (dateesSeules && !fort) continue;
    h += "<div style=\"position:absolute;top:0;bottom:0;left:" + p3(g.position(g.semaines[i])) +
         ";border-left:1px solid #" + (fort ? "C9D2E0" : "E8ECF2") + "\"></div>";
  }
  return h;
}

}  // namespace

double GanttImprimable::position(Jour j) const { return static_cast<double>(j - debutGrille) / span * 100; }

std::string GanttImprimable::barre(EtendueBarre e, GenreBarre genre) const {
  const double gauche = std::max(0.0, position(e.debut));
  const double largeur = std::max(1.2, std::min(100 - gauche, position(e.finExclue) - position(e.debut)));
  std::string fond, bord;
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
  const int hauteur = genre == GenreBarre::Tache ? 9 : 7;
  return "<div style=\"position:relative;height:" + std::to_string(hauteur) + "px\">" + traits(*this) +
         "<div style=\"position:absolute;top:0;bottom:0;left:" + p3(std::min(gauche, 100.0)) + ";width:" + p3(largeur) +
         ";box-sizing:border-box;background:#" + fond + ";border:" + bord +
         ";border-radius:2px;-webkit-print-color-adjust:exact;print-color-adjust:exact\"></div></div>";
}

GanttImprimable ganttImprimable(const PlanningCalcule& P, const std::string& couleurDoc) {
  GanttImprimable g;
  g.couleur = couleurDoc;
  const Jour debut = P.debutChantier.value_or(0);
  const Jour fin = P.finChantier.value_or(debut);
  g.debutGrille = lundiDeLaSemaine(debut);
  g.finGrille = lundiDeLaSemaine(fin) + 7;
  g.span = static_cast<double>(std::max<Jour>(1, g.finGrille - g.debutGrille));
  const long long nbSemaines = (g.finGrille - g.debutGrille) / 7;
  g.pasSemaines = nbSemaines > TRAITS_SEMAINES_MAX ? (nbSemaines + TRAITS_SEMAINES_MAX - 1) / TRAITS_SEMAINES_MAX : 1;
  for (Jour l = g.debutGrille; l < g.finGrille; l += 7 * g.pasSemaines) g.semaines.push_back(l);
  const long long nbLignes = static_cast<long long>(g.semaines.size());
  g.pasEtiquette = std::max(1LL, (nbLignes + SEMAINES_ETIQUETEES_MAX - 1) / SEMAINES_ETIQUETEES_MAX);
  std::string h = "<div style=\"position:relative;height:13px;border-bottom:1px solid #B9C6D8\">" + traits(g, true);
  // A date takes about 6.5 % of the scale; one that would fall on the
  // previous one is left out.
  constexpr double LARGEUR_DATE = 6.5;
  double finPrecedente = -100;
  for (std::size_t i = 0; i < g.semaines.size(); ++i) {
    if (static_cast<long long>(i) % g.pasEtiquette != 0) continue;
    const double x = g.position(g.semaines[i]);
    if (x > 95) continue;
    const double debutDate = x > 88 ? x - LARGEUR_DATE : x;
    if (debutDate < finPrecedente) continue;
    finPrecedente = debutDate + LARGEUR_DATE;
    const std::string style = "position:absolute;top:2px;font-size:6.5px;line-height:8px;color:#5A6B85;white-space:nowrap;";
    const std::string place =
        x > 88 ? "right:" + p3(100 - x) + ";padding-right:2px" : "left:" + p3(x) + ";padding-left:2px";
    h += "<span style=\"" + style + place + "\">" + formatJourMois(g.semaines[i]) + "</span>";
  }
  g.entete = h + "</div>";
  return g;
}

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
  for (std::string t : {std::string(texteSaisi(soc["telephone"]).empty() ? "" : "Tél. " + texteSaisi(soc["telephone"])),
                        texteSaisi(soc["email"]), texteSaisi(soc["siteWeb"])}) {
    if (t.empty()) continue;
    contact += (contact.empty() ? "" : "  ·  ") + t;
  }
  ajouter(contact);
  return r;
}

namespace {

// The quantity and duration columns hold their widest figure on one line
// (the task's name gives up the difference); units wrap under it.
std::string enTeteColonnes(const GanttImprimable& g, const PlanningCalcule& P) {
  ColonneChiffres quantite{58, 13}, duree{44, 13};
  for (const LotPlanning& lot : P.lots) {
    for (const TachePlanning& t : lot.taches) {
      quantite.tenir(qty(t.quantite), 10);
      duree.tenir(money(t.jours) + " j", 10);
      if (t.attente > 0) duree.tenir(money(t.attente) + " j", 10);
    }
  }
  return "<thead><tr><th style=\"text-align:left\">Tâche</th><th style=\"width:" + json::numberToText(quantite.largeur()) +
         "px\">Quantité</th><th style=\"width:" + json::numberToText(duree.largeur()) + "px\">Durée</th>"
         "<th style=\"width:62px\">Début</th><th style=\"width:62px\">Fin</th>"
         "<th style=\"width:38%\">Calendrier prévisionnel</th></tr>"
         "<tr><th></th><th></th><th></th><th></th><th></th><th style=\"padding:2px 0;background:#fff\">" +
         g.entete + "</th></tr></thead>";
}

const char* kCellCal = "<td style=\"padding:3px 0\">";
const char* kCellDate = "<td class=\"pv-c\" style=\"font-size:9px;white-space:nowrap\">";

std::vector<GroupeLignes> lignesPlanning(const State& s, const PlanningCalcule& P, const GanttImprimable& g) {
  std::vector<GroupeLignes> groupes;
  const bool avecBlocs = multiBlocsActifs(s);
  bool premier = true;
  std::optional<std::string> dernierBloc;
  for (const LotPlanning& lot : P.lots) {
    if (avecBlocs) {
      const std::string bloc = lot.blocId.value_or("");
      if (premier || bloc != dernierBloc.value_or("")) {
        if (const Value* b = trouverBloc(s, bloc)) {
          groupes.push_back({"<tr><td colspan=\"6\" class=\"pv-bloc\">" + esc(champTexte((*b)["nom"])) + "</td></tr>", true});
        }
      }
      dernierBloc = bloc;
    }
    premier = false;
    groupes.push_back({"<tr><td colspan=\"3\" class=\"pv-lot\">" + esc(lot.lot) + "</td>" + kCellDate +
                           formatJour(lot.debut) + "</td>" + kCellDate + formatJour(lot.fin) + "</td>" + kCellCal +
                           g.barre(etendueBarre(lot.debut, lot.fin), GenreBarre::Lot) + "</td></tr>",
                       true});
    for (const TachePlanning& t : lot.taches) {
      std::string h;
      if (t.attente > 0 && t.debutAttente) {
        h += "<tr><td class=\"pv-des\" style=\"font-style:italic;color:#8A6D3B;padding-left:16px\">Attente avant « " +
             esc(t.designation) + " »</td><td></td><td class=\"pv-n\" style=\"color:#8A6D3B\">" + money(t.attente) +
             " j</td>" + kCellDate + formatJour(*t.debutAttente) + "</td>" + kCellDate + formatJour(t.debut) + "</td>" +
             kCellCal + g.barre(etendueAttente(*t.debutAttente, t.debut), GenreBarre::Attente) + "</td></tr>";
      }
      const bool duree = t.jours > 0;
      h += "<tr><td class=\"pv-des\">" + esc(t.designation) + "</td><td class=\"pv-u\" style=\"text-align:right\"><span class=\"pv-nw\">" +
           qty(t.quantite) + "</span> " + esc(t.unite) + "</td><td class=\"pv-n\">" + (duree ? money(t.jours) + " j" : "—") + "</td>" + kCellDate +
           (duree ? formatJour(t.debut) : "—") + "</td>" + kCellDate + (duree ? formatJour(t.fin) : "—") + "</td>" +
           kCellCal + (duree ? g.barre(etendueBarre(t.debut, t.fin), GenreBarre::Tache) : "") + "</td></tr>";
      groupes.push_back({h, false});
    }
  }
  return groupes;
}

std::string pastille(const std::string& fond, const std::string& bord) {
  return "<span style=\"display:inline-block;width:18px;height:7px;vertical-align:middle;margin-right:4px;"
         "box-sizing:border-box;border-radius:2px;background:#" +
         fond + ";border:" + bord + ";-webkit-print-color-adjust:exact;print-color-adjust:exact\"></span>";
}

std::string nomEntreprise(const Value& soc, const char* defaut) {
  std::string n = texteSaisi(soc["nom"]);
  if (n.empty()) n = texteSaisi(soc["raisonSociale"]);
  return n.empty() ? defaut : n;
}

std::string apresTableau(const State& s, const Value& record, const std::string& couleur) {
  const Value& soc = s.societe;
  const std::string clair = teinteClaire(couleur, 0.61);
  std::string h = "<div style=\"font-size:8.5px;color:#444;margin-top:8px\">" +
                  pastille(clair, "1px solid #" + teinteFoncee(clair, 0.27)) + "durée d'un lot · " +
                  pastille(couleur, "1px solid #" + teinteFoncee(couleur, 0.27)) + "durée d'une tâche · " +
                  pastille("FBF3E6", "1px dashed #C09050") +
                  "attente (séchage, livraison, autre corps d'état) · un trait vertical par semaine.</div>";
  h += "<div style=\"font-size:8.5px;color:#444;margin-top:4px\">Planning prévisionnel établi sur la base des quantités "
       "du devis, hors intempéries, aléas de chantier et délais d'approvisionnement. Samedis, dimanches et jours "
       "fériés non travaillés.</div>";
  const std::string mentions = texteSaisi(soc["mentions"]);
  if (!mentions.empty()) {
    h += "<div style=\"font-size:8px;color:#777;margin-top:6px;white-space:pre-line\">" + esc(mentions) + "</div>";
  }
  const std::string ville = texteSaisi(soc["ville"]);
  const std::string date = dateFr(record["dateEtablissement"]);
  std::string fonction = texteSaisi(soc["signataireFonction"]);
  if (fonction.empty()) fonction = nomEntreprise(soc, "");
  h += "<table class=\"pv-signature\"><tr><td class=\"pv-sigcase\">";
  h += "<div class=\"pv-sigtitre\">ÉTABLI PAR</div>";
  h += "<div class=\"pv-siglieu\">" + esc(ville.empty() ? date : ville + ", le " + date) + "</div>";
  h += "<div class=\"pv-sigrole\">" + esc(fonction) + "</div>";
  h += "<div class=\"pv-signom\">" + esc(texteSaisi(soc["signataireNom"])) + "</div>";
  h += "<div class=\"pv-sigespace\"></div></td><td class=\"pv-sigvide\"></td>";
  h += "<td style=\"width:44%;vertical-align:top;font-size:9px;color:#555;line-height:1.4\">Ce planning est "
       "prévisionnel : il sera réajusté selon les intempéries, les délais d'approvisionnement et la co-activité sur "
       "le chantier. Toute modification vous sera communiquée par " +
       esc(nomEntreprise(soc, "l'entreprise")) + ".</td></tr></table>";
  return h;
}

std::string enTetePlanning(const State& s, const PackPays& pack, const Value& record, const PlanningCalcule& P,
                           const std::string& suffixe, int numPage) {
  const Value& soc = s.societe;
  std::string h = "<div class=\"pv-entete\">" + enteteLogoSociete(soc) + "</div>";
  h += "<div class=\"pv-titre\">PLANNING DE RÉALISATION" + esc(suffixe) + "</div>";
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = "Devis n° " + (numero.empty() ? std::string("—") : numero) + " — établi le " + dateFr(s.dateDevis);
  const std::string client = texteSaisi(s.clientNom);
  if (!client.empty()) sous += " — " + client;
  h += "<div class=\"pv-soustitre\" style=\"margin-bottom:6px\">" + esc(sous) + "</div>";
  if (!estVideOuNul(record["dateMaj"])) {
    std::string maj = "Planning mis à jour établi le " + dateFr(record["dateMaj"]);
    if (!estVideOuNul(record["baseSituationNumero"])) {
      maj += ", d'après l'avancement constaté dans la situation n° " + champTexte(record["baseSituationNumero"]);
    } else {
      maj += " (aucune situation enregistrée à cette date : reprise intégrale du planning initial)";
    }
    maj += " — ne représente que le reste à faire à cette date.";
    h += "<div style=\"text-align:center;font-size:10px;font-style:italic;color:#555;margin-bottom:8px\">" + esc(maj) +
         "</div>";
  }
  if (numPage != 1) return h;
  h += "<table class=\"pv-parties\"><tr><td>";
  h += "<div class=\"pv-partitre\">ENTREPRISE</div>";
  h += "<div class=\"pv-parnom\">" + esc(nomEntreprise(soc, "—")) + "</div>";
  std::vector<std::string> lignes = lignesSocietePlanning(soc, pack);
  const std::string signataire = texteSaisi(soc["signataireNom"]);
  if (!signataire.empty()) {
    const std::string fonction = texteSaisi(soc["signataireFonction"]);
    lignes.push_back("Conduite des travaux : " + signataire + (fonction.empty() ? "" : " — " + fonction));
  }
  h += "<div class=\"pv-partxt\">";
  for (std::size_t i = 0; i < lignes.size(); ++i) h += (i ? "<br>" : "") + esc(lignes[i]);
  h += "</div></td><td>";
  h += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libClientMaj)) + "</div>";
  h += "<div class=\"pv-parnom\">" + esc(client.empty() ? "—" : client) + "</div>";
  std::vector<std::string> cote;
  if (!texteSaisi(s.clientAdresse).empty()) cote.push_back(champTexte(s.clientAdresse));
  if (!texteSaisi(s.adresseChantier).empty()) cote.push_back("Chantier : " + texteSaisi(s.adresseChantier));
  if (!texteSaisi(s.objet).empty()) cote.push_back(texteSaisi(s.objet));
  h += "<div class=\"pv-partxt pv-parclient\">";
  for (std::size_t i = 0; i < cote.size(); ++i) h += (i ? "<br>" : "") + esc(cote[i]);
  h += "</div></td></tr></table>";
  auto cellule = [](const char* titre, const std::string& valeur, const std::string& detail) {
    return "<td style=\"width:33.33%;text-align:center;padding:6px;border:1px solid #b9c6d8;background:#EDF2F9\">"
           "<div class=\"pv-partitre\">" +
           std::string(titre) + "</div><div style=\"font-size:13px;font-weight:bold\">" + esc(valeur) + "</div>" +
           (detail.empty() ? "" : "<div class=\"pv-partxt\">" + esc(detail) + "</div>") + "</td>";
  };
  h += "<table style=\"width:100%;border-collapse:collapse;margin-bottom:12px\"><tr>";
  h += cellule("DÉMARRAGE", P.debutChantier ? formatJour(*P.debutChantier) : "—", "");
  h += cellule("FIN PRÉVISIONNELLE", P.finChantier ? formatJour(*P.finChantier) : "—", "");
  h += cellule("DURÉE", std::to_string(P.joursTotal) + " jours ouvrés",
               "soit " + std::to_string(P.semaines) + " semaine(s)");
  h += "</tr></table>";
  h += "<div class=\"pv-h2\">DÉROULEMENT DES TRAVAUX</div>";
  return h;
}

}  // namespace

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
  const std::string entete1 = enTetePlanning(s, pack, record, P, suffixe, 1);
  const std::string enteteN = enTetePlanning(s, pack, record, P, suffixe, 2);
  c.construireEnTete = [entete1, enteteN](int k, int) { return k == 1 ? entete1 : enteteN; };
  const PiedSociete pied = piedSocieteTexte(s.societe, pack);
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

std::string titreImpressionPlanning(const State& s, bool actualise) {
  std::string numero = trimJs(champTexte(s.devisNumero));
  if (numero.empty()) numero = "brouillon";
  for (char& c : numero) {
    if (c == '/') c = '-';
  }
  return std::string("PLANNING_") + (actualise ? "MAJ_" : "") + numero;
}

}  // namespace qv::planning
