#include "schedule/fenetre.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "billing/situations.h"
#include "model/blocs.h"
#include "model/nombres.h"

namespace qv::planning {

namespace {

using json::Value;

const char* const BOUTON =
    "background:#fff;border:1px solid #c5cde0;border-radius:6px;padding:6px 10px;font-size:13px;color:var(--navy);"
    "cursor:pointer";
const char* const BOUTON_PRINCIPAL =
    "background:var(--navy);border:1px solid var(--navy);border-radius:6px;padding:7px 14px;font-size:13px;"
    "color:#fff;font-weight:bold;cursor:pointer";
const char* const CHAMP_TACHE = "width:54px;padding:2px 4px;font-size:12px;text-align:right";

std::string pc(double x) { return (x < 0 ? "-" : "") + chiffresFixes(x, 3) + "%"; }

std::string signe(double x) { return (x > 0 ? "+" : "") + money(x); }

std::string jour(const std::optional<Jour>& j) { return j ? formatJour(*j) : "—"; }

std::string numeroTexte(const Value& sit) { return champTexte(sit["numero"]); }

std::vector<const Value*> situationsTriees(const ChampsDevis& s) {
  std::vector<const Value*> r;
  for (const Value& sit : s.situations.items()) {
    if (sit.isObject()) r.push_back(&sit);
  }
  std::stable_sort(r.begin(), r.end(),
                   [](const Value* a, const Value* b) { return num((*a)["numero"]) < num((*b)["numero"]); });
  return r;
}

const Value* situationDeId(const ChampsDevis& s, std::string_view id) {
  for (const Value& sit : s.situations.items()) {
    if (sit.isObject() && champTexte(sit["id"]) == id) return &sit;
  }
  return nullptr;
}

const char* cleChamp(ChampJours c) {
  switch (c) {
    case ChampJours::Duree: return "durees";
    case ChampJours::Attente: return "attentes";
    default: return "chevauchements";
  }
}

const char* libelleChamp(ChampJours c) {
  switch (c) {
    case ChampJours::Duree: return "Durée de la tâche";
    case ChampJours::Attente: return "Délai d'attente";
    default: return "Chevauchement";
  }
}

Value& carte(Value& record, const char* cle) {
  Value* m = record.find(cle);
  if (!m || !m->isObject()) return record.set(cle, Value::object());
  return *m;
}

// "3 durées imposées", "1 délai d'attente"...
std::string compteur(int n, const char* un, const char* plusieurs) {
  return std::to_string(n) + " " + (n >= 2 ? plusieurs : un);
}

std::string carteChiffre(const std::string& titre, const std::string& valeur) {
  return "<div style=\"flex:1;min-width:150px;background:#f4f6fb;border:1px solid #dde3ee;border-radius:8px;"
         "padding:8px 12px\"><div style=\"font-size:11px;color:#667;text-transform:uppercase\">" +
         esc(titre) + "</div><div style=\"font-size:16px;font-weight:bold;color:var(--navy)\">" + esc(valeur) +
         "</div></div>";
}

// Rows of buildings (red) and lots before the tasks of a group.
template <typename Groupe>
std::string enTeteGroupe(const State& s, const Groupe& g, bool& premier, std::string& dernierBloc, int colonnes,
                         const std::string& celluleLot) {
  std::string h;
  if (multiBlocsActifs(s)) {
    const std::string bloc = g.blocId.value_or("");
    if (premier || bloc != dernierBloc) {
      if (const Value* b = trouverBloc(s, bloc)) {
        h += "<tr><td colspan=\"" + std::to_string(colonnes) +
             "\" style=\"background:var(--red);color:#fff;font-weight:bold;padding:5px 8px\">" +
             esc(champTexte((*b)["nom"])) + "</td></tr>";
      }
    }
    dernierBloc = bloc;
  }
  premier = false;
  return h + celluleLot;
}

// ---- Editor -------------------------------------------------------------------

std::string bandeauActualise(const Value& r) {
  std::string t = "🔄 Planning mis à jour";
  if (!estVideOuNul(r["dateMaj"])) t += " — établi le " + dateFr(r["dateMaj"]);
  t += " : ne reprogramme que le reste à faire, à partir de cette date";
  if (!estVideOuNul(r["baseSituationNumero"])) {
    t += ", d'après l'avancement constaté dans la situation n°" + champTexte(r["baseSituationNumero"]) +
         " — les tâches déjà terminées à 100 % à cette date n'y figurent plus.";
  } else {
    t += " (aucune situation enregistrée pour l'instant : reprise de la totalité du planning initial).";
  }
  return "<div style=\"background:#FFF3E0;border:1px solid #F0A848;border-radius:8px;padding:8px 12px;margin:8px 0;"
         "font-size:12px;color:#7a4a00\"><div>" +
         esc(t) +
         "</div><div>Entièrement indépendant du planning initial (onglet « 📋 Planning initial »), qui reste inchangé et "
         "consultable à tout moment.</div><div style=\"margin-top:4px;display:flex;gap:16px\">"
         "<a href=\"#\" id=\"plMajReinit\" style=\"color:var(--navy)\">↺ Recalculer à partir d'aujourd'hui</a>"
         "<a href=\"#\" id=\"plMajSupprimer\" style=\"color:#C0272D\">🗑 Supprimer ce planning mis à jour</a></div></div>";
}

std::string reglages(const Value& r, bool actualise, const ContexteFenetre& c) {
  auto champ = [](const char* libelle, const std::string& entree) {
    return "<label style=\"display:flex;flex-direction:column;font-size:11px;font-weight:bold;color:#445\">" +
           std::string(libelle) + entree + "</label>";
  };
  const bool paysage = c.orientation != "portrait";
  std::string h = "<div style=\"display:flex;flex-wrap:wrap;gap:12px;align-items:flex-end;margin:8px 0\">";
  h += champ("Démarrage du chantier",
             "<input type=\"date\" id=\"plDate\" value=\"" + esc(champTexte(r["dateDebut"])) + "\">");
  h += champ("Date d'établissement",
             "<input type=\"date\" id=\"plDateEtab\" value=\"" + esc(champTexte(r["dateEtablissement"])) +
                 "\" title=\"Date affichée dans le cartouche « Établi par » du planning imprimé/exporté — fixe tant "
                 "qu'elle n'est pas modifiée ici, elle ne change pas à chaque impression.\">");
  // A value the engine does not take is marked as the editor marks a
  // refused number, the title saying what counts instead.
  const auto refus = [&](const char* cle, const std::string& info) {
    return reglageRefuse(r[cle]) ? " class=\"saisie-invalide\" title=\"" + esc(info) + "\"" : std::string();
  };
  h += champ("Heures / jour", "<input type=\"text\" inputmode=\"decimal\" id=\"plHeures\" style=\"width:70px\"" +
                                  refus("heuresJour", kInfoHeuresRefusees) + " value=\"" +
                                  esc(champTexte(r["heuresJour"])) + "\">");
  h += champ("Effectif par défaut",
             "<input type=\"text\" inputmode=\"decimal\" id=\"plEffectif\" style=\"width:70px\"" +
                 refus("effectif", kInfoEffectifRefuse) + " value=\"" + esc(champTexte(r["effectif"])) + "\">");
  h += champ("Orientation",
             std::string("<select id=\"plOrientation\" title=\"Le planning se lit mieux en paysage : le diagramme y "
                         "occupe toute la largeur de la page.\"><option value=\"paysage\"") +
                 (paysage ? " selected" : "") + ">Paysage</option><option value=\"portrait\"" +
                 (paysage ? "" : " selected") + ">Portrait</option></select>");
  h += "<button type=\"button\" id=\"plImprimer\" style=\"" + std::string(BOUTON) + "\">" +
       (actualise ? "🖨 Imprimer le planning mis à jour" : "🖨 Imprimer le planning") + "</button>";
  h += "<button type=\"button\" id=\"plExporterWord\" style=\"" + std::string(BOUTON) + "\">📝 Word</button>";
  return h + "</div>";
}

std::string champTache(const char* attribut, const std::string& id, const std::string& valeur,
                       const std::string& placeholder, const std::string& titre, const std::string& style) {
  return "<input type=\"text\" inputmode=\"decimal\" " + std::string(attribut) + "=\"" + esc(id) + "\" value=\"" +
         esc(valeur) + "\"" + (placeholder.empty() ? "" : " placeholder=\"" + esc(placeholder) + "\"") + " title=\"" +
         esc(titre) + "\" style=\"" + CHAMP_TACHE + style + "\">";
}

// The editor's scale: the site's days, its last day included, so that a
// task on that day is drawn inside the box.
struct Echelle {
  Jour debut = 0;
  double span = 1;
  explicit Echelle(const PlanningCalcule& P)
      : debut(P.debutChantier.value_or(0)),
        span(static_cast<double>(P.finChantier.value_or(debut) - debut + 1)) {}
  double pos(Jour j) const { return static_cast<double>(j - debut) / span * 100; }
  // Width of a bar over those days.
  double largeur(EtendueBarre e) const { return std::max(1.5, static_cast<double>(e.finExclue - e.debut) / span * 100); }
};

std::string barreEditeur(const TachePlanning& t, const Echelle& e) {
  std::string h = "<div style=\"position:relative;height:14px;min-width:160px;overflow:hidden\">";
  if (t.attente > 0 && t.debutAttente) {
    const EtendueBarre a = etendueAttente(*t.debutAttente, t.debut);
    const double g = e.pos(a.debut);
    h += "<div title=\"" + esc("Attente de " + money(t.attente) + " jour(s) avant « " + t.designation + " »") +
         "\" style=\"position:absolute;top:2px;height:10px;left:" + pc(g) + ";width:" +
         pc(std::max(1.0, e.pos(a.finExclue) - g)) + ";box-sizing:border-box;border:1px dashed #E08A00;"
         "background:#FFF3E0;border-radius:2px\"></div>";
  }
  if (t.jours > 0) {
    const double largeur = e.largeur(etendueBarre(t.debut, t.fin));
    std::string titre = t.designation + " : " + formatJour(t.debut) + " → " + formatJour(t.fin);
    if (t.forcee) titre += " (durée imposée)";
    h += "<div title=\"" + esc(titre) + "\" style=\"position:absolute;top:2px;height:10px;left:" + pc(e.pos(t.debut)) +
         ";width:" + pc(largeur) + ";box-sizing:border-box;background:var(--navy);border-radius:2px" +
         (t.forcee ? ";outline:1.5px solid #111" : "") + "\"></div>";
  }
  return h + "</div>";
}

std::string tableTaches(const State& s, const PlanningCalcule& P, const Value& r) {
  const Echelle e(P);
  std::string h =
      "<div data-pl-defilement style=\"max-height:48vh;overflow:auto;border:1px solid #dde3ee;border-radius:6px\">"
      "<table id=\"plTable\" style=\"width:100%;border-collapse:collapse;font-size:12px\"><thead><tr>"
      "<th style=\"text-align:left\">Tâche</th><th>Qté</th><th>Heures</th>"
      "<th title=\"Nombre d'ouvriers affectés à la tâche\">Effectif</th>"
      "<th title=\"Jours ouvrés d'attente AVANT la tâche : séchage, livraison, autre corps d'état\">Attente</th>"
      "<th title=\"Durée de la tâche en jours ouvrés. Laissez vide pour la durée calculée.\">Durée</th>"
      "<th title=\"Chevauchement : nombre de jours ouvrés dont la tâche démarre AVANT la fin de la précédente (travail "
      "en co-activité).\">Chevauch.</th><th>Début</th><th>Fin</th><th style=\"min-width:180px\">Déroulement</th>"
      "</tr></thead><tbody>";
  bool premier = true;
  std::string dernierBloc;
  for (const LotPlanning& lot : P.lots) {
    h += enTeteGroupe(s, lot, premier, dernierBloc, 10,
                      "<tr style=\"background:var(--navysubsub);color:var(--navy);font-weight:bold\"><td colspan=\"7\" "
                      "style=\"padding:4px 6px\">" +
                          esc(lot.lot) + "</td><td style=\"text-align:center\">" + formatJour(lot.debut) +
                          "</td><td style=\"text-align:center\">" + formatJour(lot.fin) + "</td><td></td></tr>");
    for (const TachePlanning& t : lot.taches) {
      const bool duree = t.jours > 0;
      const std::string attente = texteChampJours(r, ChampJours::Attente, t.id);
      const std::string dureeSaisie = texteChampJours(r, ChampJours::Duree, t.id);
      const std::string chevau = texteChampJours(r, ChampJours::Chevauchement, t.id);
      h += "<tr style=\"border-bottom:1px solid #eef0f5\"><td style=\"padding:3px 6px\">" + esc(t.designation) + "</td>";
      h += "<td style=\"text-align:right;white-space:nowrap\">" + qty(t.quantite) + " " + esc(t.unite) + "</td>";
      h += "<td style=\"text-align:right;white-space:nowrap\">" + (t.heures > 0 ? money(t.heures) + " h" : "—") + "</td>";
      h += "<td>" +
           champTache("data-eff", t.id, json::numberToText(t.effectif), "",
                      t.forcee ? "Durée imposée : l'effectif n'a plus d'effet sur cette tâche"
                               : "Nombre d'ouvriers sur cette tâche",
                      t.forcee ? ";opacity:0.45" : "") +
           "</td>";
      h += "<td>" +
           champTache("data-att", t.id, attente, "0",
                      "Jours ouvrés d'attente avant cette tâche (séchage, livraison, autre corps d'état). Décale la "
                      "suite du planning.",
                      t.attente > 0 ? ";color:#E08A00;font-weight:bold;border-color:#E08A00" : "") +
           "</td>";
      h += "<td>" +
           champTache("data-duree", t.id, dureeSaisie, t.joursCalcules > 0 ? money(t.joursCalcules) : "à saisir",
                      "Durée imposée en jours ouvrés. Videz la case pour revenir à la durée calculée d'après les "
                      "heures de main d'œuvre.",
                      t.forcee ? ";color:var(--navy);font-weight:bold;border-color:var(--navy)" : "") +
           "</td>";
      h += "<td>" +
           champTache("data-chevau", t.id, chevau, "0",
                      "Chevauchement : nombre de jours ouvrés dont cette tâche démarre avant la fin de la précédente. "
                      "Avance son début sans faire reculer la suite du planning.",
                      t.chevauchement > 0 ? ";color:#1E8E3E;font-weight:bold;border-color:#1E8E3E" : "") +
           "</td>";
      h += "<td style=\"text-align:center;white-space:nowrap\">" + (duree ? formatJour(t.debut) : "—") + "</td>";
      h += "<td style=\"text-align:center;white-space:nowrap\">" + (duree ? formatJour(t.fin) : "—") + "</td>";
      h += "<td>" + barreEditeur(t, e) + "</td></tr>";
    }
  }
  return h + "</tbody></table></div>";
}

std::string noteEditeur(const State& s, const PlanningCalcule& P) {
  std::string h =
      "<p class=\"hint\" style=\"margin-top:8px\">Durée calculée à partir des heures de main d'œuvre des sous-détails, "
      "réparties sur l'effectif indiqué. Samedis, dimanches et jours fériés exclus. Durée : saisissez un nombre de "
      "jours pour imposer la vôtre (la case vide affiche la durée calculée en gris) — c'est aussi ainsi qu'on planifie "
      "une tâche sans sous-détail. Attente : jours d'attente avant la tâche (séchage, livraison, autre corps d'état), "
      "qui décalent la suite. Chevauch. : jours dont la tâche démarre avant la fin de la précédente (co-activité), "
      "sans faire reculer la suite.</p>";
  int imposees = 0, attentes = 0, chevauchements = 0;
  for (const LotPlanning& l : P.lots) {
    for (const TachePlanning& t : l.taches) {
      imposees += t.forcee;
      attentes += t.attente > 0;
      chevauchements += t.chevauchement > 0;
    }
  }
  if (imposees + attentes + chevauchements == 0) return h;
  std::vector<std::string> parts;
  if (imposees) parts.push_back(compteur(imposees, "durée imposée", "durées imposées"));
  if (attentes) parts.push_back(compteur(attentes, "délai d'attente", "délais d'attente"));
  if (chevauchements) parts.push_back(compteur(chevauchements, "chevauchement", "chevauchements"));
  std::string t;
  for (std::size_t i = 0; i < parts.size(); ++i) t += (i ? " · " : "") + parts[i];
  return h + "<p class=\"hint\">" + esc(t) +
         " — <a href=\"#\" id=\"plReset\" style=\"color:var(--navy)\">rétablir le calcul automatique</a></p>";
}

}  // namespace

std::string ongletValide(const ChampsDevis& s, const std::string& onglet) {
  if (onglet == "initial" || onglet == "maj") return onglet;
  if (onglet.rfind("sit:", 0) == 0 && situationDeId(s, std::string_view(onglet).substr(4))) return onglet;
  return "initial";
}

std::string htmlEditeurPlanning(const State& s, const Value& record, bool actualise, const ContexteFenetre& c) {
  const PlanningCalcule P = calculerPlanning(s, record, c.aujourdhui);
  std::string h;
  if (actualise) h += bandeauActualise(record);
  h += reglages(record, actualise, c);
  h += "<div data-pl-cartes style=\"display:flex;gap:10px;flex-wrap:wrap;margin:8px 0\">";
  h += carteChiffre("Début", jour(P.debutChantier));
  h += carteChiffre("Fin prévisionnelle", jour(P.finChantier));
  h += carteChiffre("Durée", std::to_string(P.joursTotal) + " jours ouvrés (" + std::to_string(P.semaines) + " sem.)");
  h += carteChiffre("Main d'œuvre", money(P.heuresTotal) + " h");
  h += "</div>";
  if (P.sansDetail > 0) {
    h += "<div style=\"background:#FFF8E1;border:1px solid #E6C35C;border-radius:6px;padding:6px 10px;margin:6px 0;"
         "font-size:12px;color:#6b5000\">" +
         esc("⚠ " + std::to_string(P.sansDetail) +
             " tâche(s) sans sous-détail : leur durée ne peut pas être calculée. Saisissez-la dans la colonne « Durée » "
             "pour qu'elles figurent au planning.") +
         "</div>";
  }
  h += tableTaches(s, P, record);
  h += noteEditeur(s, P);
  return h;
}

std::string htmlCreationPlanningActualise(const State& s) {
  std::string t =
      "Le chantier prend du retard, une tâche a changé de durée, une intempérie a décalé la suite ? Créez un planning "
      "mis à jour : il repart d'aujourd'hui et ne reprogramme que le reste à faire";
  if (const Value* base = derniereSituationEnregistree(s)) {
    t += " — d'après l'avancement constaté dans la situation n°" + numeroTexte(*base) +
         ", les tâches déjà terminées n'y figureront pas et les tâches en cours reprendront leur durée restante";
  } else {
    t += " (aucune situation n'étant encore enregistrée, il reprendra pour l'instant la totalité du planning initial)";
  }
  t += " — sans jamais modifier le planning initial, qui reste tel quel dans son propre onglet, imprimable à tout "
       "moment.";
  return "<div style=\"padding:18px;text-align:center\"><p style=\"font-size:13px;color:#334;max-width:760px;"
         "margin:0 auto 14px\">" +
         esc(t) + "</p><button type=\"button\" id=\"plMajCreer\" style=\"" + BOUTON_PRINCIPAL +
         "\">🔄 Créer le planning mis à jour</button></div>";
}

std::string htmlPlanningSituation(const State& s, const Value& sit, const ContexteFenetre& c) {
  const AvancementPlanning a = calculerAvancementPlanning(s, sit, s.planning, c.pct, c.aujourdhui);
  const std::string date = dateFr(sit["date"]);
  std::string h = "<p style=\"font-size:12px;color:#445\">" +
                  esc("Avancement réel de la situation n°" + numeroTexte(sit) + " (arrêtée au " + date +
                      "), reporté sur le planning initial — la référence contractuelle, jamais modifiée par cette "
                      "lecture.") +
                  "</p>";
  // The card and the sentence read the gap the same way: late or ahead
  // only beyond the threshold of significance, and then by at least "less
  // than one" working day, never by 0.
  const bool enRetard = a.ecartGlobal < -SEUIL_ECART, enAvance = a.ecartGlobal > SEUIL_ECART;
  const long long n = enRetard ? a.retardJours : enAvance ? a.avanceJours : 0;
  std::string retard = "conforme";
  if (enRetard || enAvance) {
    retard = (n > 0 ? std::to_string(n) : std::string("< 1")) + (enRetard ? " j de retard" : " j d'avance");
  }
  h += "<div data-pl-cartes style=\"display:flex;gap:10px;flex-wrap:wrap;margin:8px 0\">";
  h += carteChiffre("Avancement réel", money(a.avancementReelGlobal) + " %");
  h += carteChiffre("Avancement attendu", money(a.avancementPrevuGlobal) + " %");
  h += carteChiffre("Écart global", signe(a.ecartGlobal) + " pt");
  h += carteChiffre("Retard / avance estimé(e)", retard);
  h += "</div>";
  std::string phrase;
  const std::string jours =
      n > 0 ? std::to_string(n) + (n > 1 ? " jours ouvrés" : " jour ouvré") : std::string("moins d'un jour ouvré");
  if (enRetard) {
    phrase = "Le chantier accuse un retard estimé à " + jours + " par rapport au planning initial.";
  } else if (enAvance) {
    phrase = "Le chantier est en avance estimée de " + jours + " par rapport au planning initial.";
  } else {
    phrase = "Le chantier suit le planning initial, sans écart significatif à cette date.";
  }
  h += "<p style=\"font-size:13px;font-weight:bold;color:var(--navy)\">" + esc(phrase) + "</p>";
  auto liste = [](const char* titre, const std::vector<TacheAvancement>& taches, const char* couleur) {
    if (taches.empty()) return std::string();
    std::string l = "<div style=\"font-size:12px;margin:4px 0\"><b style=\"color:" + std::string(couleur) + "\">" +
                    titre + "</b><ul style=\"margin:2px 0 6px 18px;padding:0\">";
    for (std::size_t i = 0; i < taches.size() && i < 6; ++i) {
      const TacheAvancement& t = taches[i];
      l += "<li>" +
           esc(t.designation + " — réalisé " + money(t.pctReel) + " % contre " + money(t.pctPrevu) + " % attendu (" +
               signe(t.ecart) + " pt)") +
           "</li>";
    }
    return l + "</ul></div>";
  };
  h += liste("⚠ Tâches les plus en retard", a.enRetard, "#C0272D");
  h += liste("✓ Tâches les plus en avance", a.enAvance, "#1E8E3E");
  if (a.enRetard.empty() && a.enAvance.empty()) {
    h += "<p class=\"hint\">Aucun écart notable tâche par tâche à cette date.</p>";
  }
  if (s.planningActualise.isObject()) {
    h += "<p class=\"hint\">Un planning mis à jour existe pour ce chantier — onglet « 🔄 Planning mis à jour ».</p>";
  }
  const Echelle e(a.P);
  h += "<div style=\"max-height:46vh;overflow:auto;border:1px solid #dde3ee;border-radius:6px\">"
       "<table style=\"width:100%;border-collapse:collapse;font-size:12px\"><thead><tr>"
       "<th style=\"text-align:left\">Tâche</th><th>Prévu</th><th>Réel</th><th>Écart</th>"
       "<th style=\"min-width:220px\">Avancement (clair = prévu, coloré = réalisé)</th></tr></thead><tbody>";
  bool premier = true;
  std::string dernierBloc;
  for (const LotAvancement& lot : a.lots) {
    h += enTeteGroupe(s, lot, premier, dernierBloc, 5,
                      "<tr style=\"background:var(--navysubsub);color:var(--navy);font-weight:bold\"><td colspan=\"5\" "
                      "style=\"padding:4px 6px\">" +
                          esc(lot.lot) + "</td></tr>");
    for (const TacheAvancement& t : lot.taches) {
      const char* couleur = t.statut == "retard" ? "#C0272D" : t.statut == "avance" ? "#1E8E3E" : "var(--navy)";
      const bool marque = t.statut != "conforme";
      h += "<tr style=\"border-bottom:1px solid #eef0f5\"><td style=\"padding:3px 6px\">" + esc(t.designation) + "</td>";
      h += "<td style=\"text-align:right\">" + money(t.pctPrevu) + " %</td>";
      h += "<td style=\"text-align:right" + std::string(marque ? ";font-weight:bold;color:" + std::string(couleur) : "") +
           "\">" + money(t.pctReel) + " %</td>";
      h += "<td style=\"text-align:right\">" + signe(t.ecart) + "</td><td>";
      if (t.jours > 0) {
        const double gauche = std::clamp(e.pos(t.debut), 0.0, 100.0);
        const double largeur = e.largeur(etendueBarre(t.debut, t.fin));
        const double reel = largeur * std::clamp(t.pctReel, 0.0, 100.0) / 100;
        h += "<div style=\"position:relative;height:14px;overflow:hidden\">";
        h += "<div title=\"" +
             esc("Prévu : " + formatJour(t.debut) + " → " + formatJour(t.fin) + " (" + money(t.pctPrevu) +
                 " % attendu au " + date + ")") +
             "\" style=\"position:absolute;top:2px;height:10px;left:" + pc(gauche) + ";width:" + pc(largeur) +
             ";background:var(--navysubsub);border-radius:2px\"></div>";
        h += "<div title=\"" + esc("Réalisé : " + money(t.pctReel) + " % (prévu " + money(t.pctPrevu) + " %)") +
             "\" style=\"position:absolute;top:4px;height:6px;left:" + pc(gauche) + ";width:" + pc(reel) +
             ";background:" + couleur + ";border-radius:2px\"></div></div>";
      }
      h += "</td></tr>";
    }
  }
  h += "</tbody></table></div>";
  h += "<p class=\"hint\" style=\"margin-top:8px\">« Prévu » : avancement théorique attendu à la date de la situation, "
       "d'après les dates du planning initial. « Réel » : avancement déclaré dans la situation. Retard/avance en jours "
       "estimé au prorata de la durée totale du chantier — une tendance, pas une mesure contractuelle des délais.</p>";
  return h;
}

std::string htmlFenetrePlanning(const State& s, const std::string& ongletDemande, const ContexteFenetre& c) {
  const PlanningCalcule P = calculerPlanning(s, s.planning, c.aujourdhui);
  if (P.lots.empty()) {
    return "<div class=\"modal-overlay\" id=\"plOverlay\"><div class=\"modal-box\" style=\"width:480px\">"
           "<b style=\"color:var(--navy);font-size:16px\">Planning de réalisation</b><p style=\"font-size:13px\">" +
           esc(std::string(MSG_DEVIS_SANS_LIGNE)) + "</p><div style=\"text-align:right\"><button type=\"button\" "
           "id=\"plClose\" style=\"" + BOUTON + "\">Fermer</button></div></div></div>";
  }
  const std::string onglet = ongletValide(s, ongletDemande);
  std::string h = "<div class=\"modal-overlay\" id=\"plOverlay\"><div class=\"modal-box\" id=\"plFenetre\" "
                  "style=\"width:1240px;max-width:97vw\">";
  h += "<div style=\"display:flex;justify-content:space-between;align-items:center;margin-bottom:6px\">"
       "<b style=\"color:var(--navy);font-size:16px\">📅 Planning de réalisation des travaux</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"plCloseX\" style=\"font-size:20px\">×</button></div>";
  auto bouton = [&onglet](const std::string& valeur, const std::string& libelle) {
    const bool actif = valeur == onglet;
    return "<button type=\"button\" data-pl-onglet=\"" + esc(valeur) + "\" style=\"" +
           (actif ? BOUTON_PRINCIPAL : BOUTON) + "\">" + esc(libelle) + "</button>";
  };
  h += "<div style=\"display:flex;flex-wrap:wrap;gap:6px;margin:6px 0\">";
  h += bouton("initial", "📋 Planning initial");
  for (const Value* sit : situationsTriees(s)) {
    h += bouton("sit:" + champTexte((*sit)["id"]), "Situation n°" + numeroTexte(*sit) + " — avancement");
  }
  h += bouton("maj", s.planningActualise.isObject() ? "🔄 Planning mis à jour" : "🔄 Créer un planning mis à jour");
  h += "</div><div id=\"plCorps\">";
  if (onglet == "initial") {
    h += htmlEditeurPlanning(s, s.planning, false, c);
  } else if (onglet == "maj") {
    h += s.planningActualise.isObject() ? htmlEditeurPlanning(s, s.planningActualise, true, c)
                                        : htmlCreationPlanningActualise(s);
  } else {
    h += htmlPlanningSituation(s, *situationDeId(s, std::string_view(onglet).substr(4)), c);
  }
  return h + "</div></div></div>";
}

PctLigne pctSituations(const ChampsDevis& devis) {
  return [&devis](const Value& ligne, const Value& situation) {
    return calculerLigneAvancement(devis, ligne, situation).pctAffiche;
  };
}

Value creerPlanningActualise(const State& s, Jour aujourdhuiLocal) {
  const Value* base = derniereSituationEnregistree(s);
  return creerPlanningActualise(s, s.planning, base ? *base : Value(), pctSituations(s), isoJour(aujourdhuiUtc()),
                                aujourdhuiLocal);
}

// ---- Changes ------------------------------------------------------------------------

void assurerChevauchements(Value& record) {
  if (record.isObject() && !record.has("chevauchements")) record.set("chevauchements", Value::object());
}

bool appliquerReglage(Value& record, std::string_view champId, const std::string& valeur) {
  const char* cle = champId == "plDate"       ? "dateDebut"
                    : champId == "plDateEtab" ? "dateEtablissement"
                    : champId == "plHeures"   ? "heuresJour"
                    : champId == "plEffectif" ? "effectif"
                                              : nullptr;
  if (!cle) return false;
  record.set(cle, valeur);
  return true;
}

void appliquerEffectif(Value& record, const std::string& ligneId, const std::string& valeur) {
  carte(record, "effectifs").set(ligneId, valeur);
}

ResultatChamp appliquerChampJours(Value& record, ChampJours champ, const std::string& ligneId, const std::string& texte) {
  const std::string t = trimJs(texte);
  Value& m = carte(record, cleChamp(champ));
  if (t.empty()) {
    m.erase(ligneId);
    return {};
  }
  OptionsNombre o;
  o.min = 0;
  o.max = JOURS_SAISIS_MAX;
  o.emptyAsZero = false;
  const std::optional<double> v = parseBusinessNumber(t, o);
  if (!v) return {false, std::string(libelleChamp(champ)) + " : saisissez un nombre de jours (ex. 3 ou 2,5)."};
  if (*v == 0) m.erase(ligneId);
  else m.set(ligneId, t);
  return {};
}

std::string texteChampJours(const Value& record, ChampJours champ, const std::string& ligneId) {
  const Value& m = record[cleChamp(champ)];
  if (!m.isObject()) return "";
  const Value* v = m.find(ligneId);
  return v ? champTexte(*v) : "";
}

void reinitialiserAjustements(Value& record) {
  record.set("durees", Value::object());
  record.set("attentes", Value::object());
  record.set("chevauchements", Value::object());
}

}  // namespace qv::planning
