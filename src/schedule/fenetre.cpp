/*
 * Builds the schedule window's HTML as strings and applies its edits to schedule records.
 * htmlFenetrePlanning offers three kinds of tab: the editable initial schedule, one progress
 * reading per recorded situation, and the updated schedule or its creation panel. It hands each to
 * htmlEditeurPlanning, htmlPlanningSituation or htmlCreationPlanningActualise, which recompute the
 * schedule from the record before drawing. Bars are placed as percentages of the site's span
 * through Echelle. The editing functions write the user's text into the record's per-task maps,
 * keyed by line id ("durees", "attentes", "chevauchements", "effectifs"), or into its top-level
 * settings; the computation reads them on the next draw.
 */
#include "schedule/fenetre.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "billing/situations.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "ui/balisage.h"

namespace qv::planning {

namespace {

using json::Value;

namespace b = balise;

// The window's looks are the page's pl-* classes; what depends on the dates
// (a bar's place and length) stays a style written through the writer.
std::string pc(double x) { return (x < 0 ? "-" : "") + chiffresFixes(x, 3) + "%"; }

// Positives get a "+"; zero gets no added sign.
std::string signe(double x) { return (x > 0 ? "+" : "") + money(x); }

// A dash stands for a missing date.
std::string jour(const std::optional<Jour>& j) { return j ? formatJour(*j) : "—"; }

std::string numeroTexte(const Value& sit) { return champTexte(sit["numero"]); }

// Only object entries count; the stable sort by numeric "numero" keeps equal numbers in stored
// order. The pointers stay valid only while the state's situations are unchanged.
std::vector<const Value*> situationsTriees(const ChampsDevis& s) {
  std::vector<const Value*> r;
  for (const Value& sit : s.situations.items()) {
    if (sit.isObject()) r.push_back(&sit);
  }
  std::stable_sort(r.begin(), r.end(),
                   [](const Value* a, const Value* b) { return num((*a)["numero"]) < num((*b)["numero"]); });
  return r;
}

// First situation whose id text matches, or null.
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
    // The default branch serves Chevauchement.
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

// Returns the record's map under that key, creating it or replacing any non-object value with an
// empty object.
Value& carte(Value& record, const char* cle) {
  Value* m = record.find(cle);
  if (!m || !m->isObject()) return record.set(cle, Value::object());
  return *m;
}

// "3 durées imposées", "1 délai d'attente"...
std::string compteur(int n, const char* un, const char* plusieurs) {
  // The plural starts at 2, so 1 takes the singular form.
  return std::to_string(n) + " " + (n >= 2 ? plusieurs : un);
}

void carteChiffre(std::string& h, const std::string& titre, const std::string& valeur) {
  b::ouvrir(h, "div", {{"class", "pl-carte"}});
  b::texte(h, "div", {{"class", "pl-carte-titre"}}, titre);
  b::texte(h, "div", {{"class", "pl-carte-valeur"}}, valeur);
  b::fermer(h, "div");
}

// Rows of buildings (red) and lots before the tasks of a group.
template <typename Groupe>
void enTeteGroupe(std::string& h, const State& s, const Groupe& g, bool& premier, std::string& dernierBloc,
                  int colonnes) {
  // Callers share `premier` and `dernierBloc` across all groups of one table. A building row opens
  // at the first group and at each change of building id; an id with no building emits nothing but
  // still becomes the last one seen.
  if (multiBlocsActifs(s)) {
    const std::string bloc = g.blocId.value_or("");
    if (premier || bloc != dernierBloc) {
      if (const Value* bl = trouverBloc(s, bloc)) {
        b::ouvrir(h, "tr");
        b::texte(h, "td", {{"colspan", colonnes}, {"class", "pl-bloc"}}, champTexte((*bl)["nom"]));
        b::fermer(h, "tr");
      }
    }
    // Works for any group type with `blocId`, here the schedule lots and the progress lots.
    dernierBloc = bloc;
  }
  premier = false;
}

// ---- Editor -------------------------------------------------------------------

std::string bandeauActualise(const Value& r) {
  std::string t = "🔄 Planning mis à jour";
  // The sentence is built from "dateMaj" and "baseSituationNumero"; each part is left out or
  // replaced when its field is empty or null.
  if (!estVideOuNul(r["dateMaj"])) t += " — établi le " + dateFr(r["dateMaj"]);
  t += " : ne reprogramme que le reste à faire, à partir de cette date";
  if (!estVideOuNul(r["baseSituationNumero"])) {
    t += ", d'après l'avancement constaté dans la situation n°" + champTexte(r["baseSituationNumero"]) +
         " — les tâches déjà terminées à 100 % à cette date n'y figurent plus.";
  } else {
    t += " (aucune situation enregistrée pour l'instant : reprise de la totalité du planning initial).";
  }
  std::string h;
  b::ouvrir(h, "div", {{"class", "pl-bandeau"}});
  b::texte(h, "div", {}, t);
  b::texte(h, "div", {},
           "Entièrement indépendant du planning initial (onglet « 📋 Planning initial »), qui reste inchangé et "
           "consultable à tout moment.");
  b::ouvrir(h, "div", {{"class", "pl-bandeau-liens"}});
  // Both links are href="#" with ids that clic handles; their default is cancelled by
  // evenementPlanning.
  b::texte(h, "a", {{"href", "#"}, {"id", "plMajReinit"}, {"class", "pl-lien"}}, "↺ Recalculer à partir d'aujourd'hui");
  b::texte(h, "a", {{"href", "#"}, {"id", "plMajSupprimer"}, {"class", "pl-lien-rouge"}},
           "🗑 Supprimer ce planning mis à jour");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::string reglages(const Value& r, bool actualise, const ContexteFenetre& c) {
  auto champ = [](std::string& h, const char* libelle, const std::string& entree) {
    b::ouvrir(h, "label", {{"class", "pl-champ"}});
    b::ajouterTexte(h, libelle);
    h += entree;
    b::fermer(h, "label");
  };
  // Landscape unless the orientation is exactly "portrait".
  const bool paysage = c.orientation != "portrait";
  std::string h;
  b::ouvrir(h, "div", {{"class", "pl-reglages"}});
  // Inputs show the record's raw text, so a date typed by the user is shown back unchanged.
  champ(h, "Démarrage du chantier", b::vide("input", {{"type", "date"}, {"id", "plDate"}, {"value", champTexte(r["dateDebut"])}}));
  champ(h, "Date d'établissement",
        b::vide("input", {{"type", "date"},
                          {"id", "plDateEtab"},
                          {"value", champTexte(r["dateEtablissement"])},
                          {"title", "Date affichée dans le cartouche « Établi par » du planning imprimé/exporté — fixe "
                                    "tant qu'elle n'est pas modifiée ici, elle ne change pas à chaque impression."}}));
  // A value the engine does not take is marked as the editor marks a
  // refused number, the title saying what counts instead.
  const auto nombre = [&](const char* id, const char* cle, std::string_view info) {
    // A refused value keeps its text but gets the invalid class and the explaining title;
    // otherwise neither attribute is written.
    const bool refuse = reglageRefuse(r[cle]);
    return b::vide("input", {{"type", "text"},
                             {"inputmode", "decimal"},
                             {"id", id},
                             b::si(refuse, "class", "saisie-invalide"),
                             b::si(refuse, "title", info),
                             {"value", champTexte(r[cle])}});
  };
  champ(h, "Heures / jour", nombre("plHeures", "heuresJour", kInfoHeuresRefusees));
  champ(h, "Effectif par défaut", nombre("plEffectif", "effectif", kInfoEffectifRefuse));
  std::string orientation;
  b::ouvrir(orientation, "select", {{"id", "plOrientation"},
                                    {"title", "Le planning se lit mieux en paysage : le diagramme y occupe toute la "
                                              "largeur de la page."}});
  b::texte(orientation, "option", {{"value", "paysage"}, b::drapeau("selected", paysage)}, "Paysage");
  b::texte(orientation, "option", {{"value", "portrait"}, b::drapeau("selected", !paysage)}, "Portrait");
  b::fermer(orientation, "select");
  champ(h, "Orientation", orientation);
  b::texte(h, "button", {{"type", "button"}, {"id", "plImprimer"}, {"class", "pl-btn"}},
           actualise ? "🖨 Imprimer le planning mis à jour" : "🖨 Imprimer le planning");
  b::texte(h, "button", {{"type", "button"}, {"id", "plExporterWord"}, {"class", "pl-btn"}}, "📝 Word");
  b::fermer(h, "div");
  return h;
}

// A task's number of days (or crew): `marque` names the class that shows a
// value set by hand.
std::string champTache(const char* attribut, const std::string& id, const std::string& valeur,
                       const std::string& placeholder, const std::string& titre, std::string_view marque) {
  // The attribute carries the task's line id, e.g. data-duree="<id>", which changementChamp reads
  // to know the task and the field.
  return b::vide("input", {{"type", "text"},
                           {"inputmode", "decimal"},
                           {attribut, id},
                           {"value", valeur},
                           b::si(!placeholder.empty(), "placeholder", placeholder),
                           {"title", titre},
                           {"class", marque.empty() ? std::string("pl-tache") : "pl-tache " + std::string(marque)}});
}

// The editor's scale: the site's days, its last day included, so that a
// task on that day is drawn inside the box.
struct Echelle {
  // Without dates the scale starts at day 0 with a span of one day.
  Jour debut = 0;
  double span = 1;
  explicit Echelle(const PlanningCalcule& P)
      : debut(P.debutChantier.value_or(0)),
        span(static_cast<double>(P.finChantier.value_or(debut) - debut + 1)) {}
  // Start 10 and end 19 give a span of 10: day 19 sits at 90 % and its one-day bar ends at 100 %.
  double pos(Jour j) const { return static_cast<double>(j - debut) / span * 100; }
  // Width of a bar over those days.
  double largeur(EtendueBarre e) const { return std::max(1.5, static_cast<double>(e.finExclue - e.debut) / span * 100); }
};

// A bar's place and length on the scale, the one style left in the markup.
std::string placeBarre(double gauche, double largeur) { return "left:" + pc(gauche) + ";width:" + pc(largeur); }

std::string barreEditeur(const TachePlanning& t, const Echelle& e) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "pl-piste"}});
  // The wait bar runs from the wait start to the task start and is never narrower than 1 %.
  if (t.attente > 0 && t.debutAttente) {
    const EtendueBarre a = etendueAttente(*t.debutAttente, t.debut);
    const double g = e.pos(a.debut);
    b::element(h, "div", {{"title", "Attente de " + money(t.attente) + " jour(s) avant « " + t.designation + " »"},
                          {"class", "pl-barre-attente"},
                          {"style", placeBarre(g, std::max(1.0, e.pos(a.finExclue) - g))}},
               "");
  }
  // Zero-day tasks get no bar; imposed durations get the extra class.
  if (t.jours > 0) {
    const double largeur = e.largeur(etendueBarre(t.debut, t.fin));
    std::string titre = t.designation + " : " + formatJour(t.debut) + " → " + formatJour(t.fin);
    if (t.forcee) titre += " (durée imposée)";
    b::element(h, "div", {{"title", titre}, {"class", t.forcee ? "pl-barre pl-forcee" : "pl-barre"},
                          {"style", placeBarre(e.pos(t.debut), largeur)}},
               "");
  }
  b::fermer(h, "div");
  return h;
}

// The head of the tasks' table: its titles and their tips.
void teteTaches(std::string& h) {
  struct Colonne {
    const char* titre;
    const char* info;
    const char* classe;
  };
  // Ten columns, matching the ten cells of each task row, the colspan 10 of building rows and the
  // 7 + 2 + 1 cells of lot rows.
  static constexpr Colonne kColonnes[] = {
      {"Tâche", nullptr, "pl-g"},
      {"Qté", nullptr, nullptr},
      {"Heures", nullptr, nullptr},
      {"Effectif", "Nombre d'ouvriers affectés à la tâche", nullptr},
      {"Attente", "Jours ouvrés d'attente AVANT la tâche : séchage, livraison, autre corps d'état", nullptr},
      {"Durée", "Durée de la tâche en jours ouvrés. Laissez vide pour la durée calculée.", nullptr},
      {"Chevauch.",
       "Chevauchement : nombre de jours ouvrés dont la tâche démarre AVANT la fin de la précédente (travail en "
       "co-activité).",
       nullptr},
      {"Début", nullptr, nullptr},
      {"Fin", nullptr, nullptr},
      {"Déroulement", nullptr, "pl-deroulement"},
  };
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  for (const Colonne& c : kColonnes) {
    // The empty-string fallback avoids building a std::string from a null pointer when the column
    // has no tip or class.
    b::texte(h, "th", {b::si(c.info, "title", c.info ? c.info : ""), b::si(c.classe, "class", c.classe ? c.classe : "")},
             c.titre);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
}

std::string tableTaches(const State& s, const PlanningCalcule& P, const Value& r) {
  const Echelle e(P);
  std::string h;
  // data-pl-defilement marks the box whose scroll the page keeps across redraws.
  b::ouvrir(h, "div", {b::drapeau("data-pl-defilement", true), {"class", "pl-defile"}});
  b::ouvrir(h, "table", {{"id", "plTable"}, {"class", "pl-table"}});
  teteTaches(h);
  b::ouvrir(h, "tbody");
  bool premier = true;
  std::string dernierBloc;
  for (const LotPlanning& lot : P.lots) {
    enTeteGroupe(h, s, lot, premier, dernierBloc, 10);
    b::ouvrir(h, "tr", {{"class", "pl-lot"}});
    b::texte(h, "td", {{"colspan", 7}, {"class", "pl-lot-nom"}}, lot.lot);
    b::texte(h, "td", {{"class", "pl-c"}}, formatJour(lot.debut));
    b::texte(h, "td", {{"class", "pl-c"}}, formatJour(lot.fin));
    b::element(h, "td", {}, "");
    b::fermer(h, "tr");
    for (const TachePlanning& t : lot.taches) {
      const bool duree = t.jours > 0;
      // Fields show the stored text, blank when nothing is set; the duration field's placeholder
      // shows the computed days or "à saisir".
      const std::string attente = texteChampJours(r, ChampJours::Attente, t.id);
      const std::string dureeSaisie = texteChampJours(r, ChampJours::Duree, t.id);
      const std::string chevau = texteChampJours(r, ChampJours::Chevauchement, t.id);
      b::ouvrir(h, "tr", {{"class", "pl-ligne"}});
      b::texte(h, "td", {{"class", "pl-des"}}, t.designation);
      b::texte(h, "td", {{"class", "pl-d pl-nw"}}, qty(t.quantite) + " " + t.unite);
      b::texte(h, "td", {{"class", "pl-d pl-nw"}}, t.heures > 0 ? money(t.heures) + " h" : "—");
      // Crew shows the computed crew and turns pale once a duration is imposed, since it no longer
      // affects the task.
      b::element(h, "td", {},
                 champTache("data-eff", t.id, json::numberToText(t.effectif), "",
                            t.forcee ? "Durée imposée : l'effectif n'a plus d'effet sur cette tâche"
                                     : "Nombre d'ouvriers sur cette tâche",
                            t.forcee ? "pl-pale" : ""));
      b::element(h, "td", {},
                 champTache("data-att", t.id, attente, "0",
                            "Jours ouvrés d'attente avant cette tâche (séchage, livraison, autre corps d'état). Décale "
                            "la suite du planning.",
                            t.attente > 0 ? "pl-attente" : ""));
      b::element(h, "td", {},
                 champTache("data-duree", t.id, dureeSaisie,
                            t.joursCalcules > 0 ? money(t.joursCalcules) : "à saisir",
                            "Durée imposée en jours ouvrés. Videz la case pour revenir à la durée calculée d'après "
                            "les heures de main d'œuvre.",
                            t.forcee ? "pl-imposee" : ""));
      b::element(h, "td", {},
                 champTache("data-chevau", t.id, chevau, "0",
                            "Chevauchement : nombre de jours ouvrés dont cette tâche démarre avant la fin de la "
                            "précédente. Avance son début sans faire reculer la suite du planning.",
                            t.chevauchement > 0 ? "pl-chevauche" : ""));
      b::texte(h, "td", {{"class", "pl-c pl-nw"}}, duree ? formatJour(t.debut) : "—");
      b::texte(h, "td", {{"class", "pl-c pl-nw"}}, duree ? formatJour(t.fin) : "—");
      b::element(h, "td", {}, barreEditeur(t, e));
      b::fermer(h, "tr");
    }
  }
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  return h;
}

std::string noteEditeur(const State& s, const PlanningCalcule& P) {
  std::string h = b::texte(
      "p", {{"class", "hint pl-note"}},
      "Durée calculée à partir des heures de main d'œuvre des sous-détails, réparties sur l'effectif indiqué. Samedis, "
      "dimanches et jours fériés exclus. Durée : saisissez un nombre de jours pour imposer la vôtre (la case vide "
      "affiche la durée calculée en gris) — c'est aussi ainsi qu'on planifie une tâche sans sous-détail. Attente : "
      "jours d'attente avant la tâche (séchage, livraison, autre corps d'état), qui décalent la suite. Chevauch. : "
      "jours dont la tâche démarre avant la fin de la précédente (co-activité), sans faire reculer la suite.");
  // Counts come from the computed tasks, not from the stored maps.
  int imposees = 0, attentes = 0, chevauchements = 0;
  for (const LotPlanning& l : P.lots) {
    for (const TachePlanning& t : l.taches) {
      imposees += t.forcee;
      attentes += t.attente > 0;
      chevauchements += t.chevauchement > 0;
    }
  }
  // The reset link appears only when at least one adjustment is in effect.
  if (imposees + attentes + chevauchements == 0) return h;
  std::vector<std::string> parts;
  if (imposees) parts.push_back(compteur(imposees, "durée imposée", "durées imposées"));
  if (attentes) parts.push_back(compteur(attentes, "délai d'attente", "délais d'attente"));
  if (chevauchements) parts.push_back(compteur(chevauchements, "chevauchement", "chevauchements"));
  std::string t;
  // Parts are joined by middle dots, e.g. "2 durées imposées · 1 chevauchement".
  for (std::size_t i = 0; i < parts.size(); ++i) t += (i ? " · " : "") + parts[i];
  b::ouvrir(h, "p", {{"class", "hint"}});
  b::ajouterTexte(h, t + " — ");
  b::texte(h, "a", {{"href", "#"}, {"id", "plReset"}, {"class", "pl-lien"}}, "rétablir le calcul automatique");
  b::fermer(h, "p");
  return h;
}

}  // namespace

std::string ongletValide(const ChampsDevis& s, const std::string& onglet) {
  // "maj" is accepted even before an updated record exists, so the creation panel can be shown.
  if (onglet == "initial" || onglet == "maj") return onglet;
  // rfind at 0 tests the "sit:" prefix; the rest must name an existing situation.
  if (onglet.rfind("sit:", 0) == 0 && situationDeId(s, std::string_view(onglet).substr(4))) return onglet;
  return "initial";
}

std::string htmlEditeurPlanning(const State& s, const Value& record, bool actualise, const ContexteFenetre& c) {
  // The schedule is recomputed from this record with the context's today.
  const PlanningCalcule P = calculerPlanning(s, record, c.aujourdhui);
  std::string h;
  if (actualise) h += bandeauActualise(record);
  h += reglages(record, actualise, c);
  b::ouvrir(h, "div", {b::drapeau("data-pl-cartes", true), {"class", "pl-cartes"}});
  carteChiffre(h, "Début", jour(P.debutChantier));
  carteChiffre(h, "Fin prévisionnelle", jour(P.finChantier));
  carteChiffre(h, "Durée", std::to_string(P.joursTotal) + " jours ouvrés (" + std::to_string(P.semaines) + " sem.)");
  carteChiffre(h, "Main d'œuvre", money(P.heuresTotal) + " h");
  b::fermer(h, "div");
  // Tasks without detail have no computable duration; the warning gives their count.
  if (P.sansDetail > 0) {
    b::texte(h, "div", {{"class", "pl-avis"}},
             "⚠ " + std::to_string(P.sansDetail) +
                 " tâche(s) sans sous-détail : leur durée ne peut pas être calculée. Saisissez-la dans la colonne « "
                 "Durée » pour qu'elles figurent au planning.");
  }
  h += tableTaches(s, P, record);
  h += noteEditeur(s, P);
  return h;
}

std::string htmlCreationPlanningActualise(const State& s) {
  std::string t =
      "Le chantier prend du retard, une tâche a changé de durée, une intempérie a décalé la suite ? Créez un planning "
      "mis à jour : il repart d'aujourd'hui et ne reprogramme que le reste à faire";
  // The wording depends on whether a situation has already been recorded.
  if (const Value* base = derniereSituationEnregistree(s)) {
    t += " — d'après l'avancement constaté dans la situation n°" + numeroTexte(*base) +
         ", les tâches déjà terminées n'y figureront pas et les tâches en cours reprendront leur durée restante";
  } else {
    t += " (aucune situation n'étant encore enregistrée, il reprendra pour l'instant la totalité du planning initial)";
  }
  t += " — sans jamais modifier le planning initial, qui reste tel quel dans son propre onglet, imprimable à tout "
       "moment.";
  std::string h;
  b::ouvrir(h, "div", {{"class", "pl-creation"}});
  b::texte(h, "p", {{"class", "pl-creation-texte"}}, t);
  b::texte(h, "button", {{"type", "button"}, {"id", "plMajCreer"}, {"class", "pl-principal"}},
           "🔄 Créer le planning mis à jour");
  b::fermer(h, "div");
  return h;
}

std::string htmlPlanningSituation(const State& s, const Value& sit, const ContexteFenetre& c) {
  // Progress is always measured against the initial schedule, never against the updated one.
  const AvancementPlanning a = calculerAvancementPlanning(s, sit, s.planning, c.pct, c.aujourdhui);
  const std::string date = dateFr(sit["date"]);
  std::string h = b::texte("p", {{"class", "pl-lecture"}},
                           "Avancement réel de la situation n°" + numeroTexte(sit) + " (arrêtée au " + date +
                               "), reporté sur le planning initial — la référence contractuelle, jamais modifiée par "
                               "cette lecture.");
  // The card and the sentence read the gap the same way: late or ahead
  // only beyond the threshold of significance, and then by at least "less
  // than one" working day, never by 0.
  const bool enRetard = a.ecartGlobal < -SEUIL_ECART, enAvance = a.ecartGlobal > SEUIL_ECART;
  // Beyond the threshold the gap is given in days; when those days round to 0 the card says "< 1"
  // rather than 0.
  const long long n = enRetard ? a.retardJours : enAvance ? a.avanceJours : 0;
  std::string retard = "conforme";
  if (enRetard || enAvance) {
    retard = (n > 0 ? std::to_string(n) : std::string("< 1")) + (enRetard ? " j de retard" : " j d'avance");
  }
  b::ouvrir(h, "div", {b::drapeau("data-pl-cartes", true), {"class", "pl-cartes"}});
  carteChiffre(h, "Avancement réel", money(a.avancementReelGlobal) + " %");
  carteChiffre(h, "Avancement attendu", money(a.avancementPrevuGlobal) + " %");
  carteChiffre(h, "Écart global", signe(a.ecartGlobal) + " pt");
  carteChiffre(h, "Retard / avance estimé(e)", retard);
  b::fermer(h, "div");
  std::string phrase;
  // Only 1 takes the singular; 0 reads "less than one working day".
  const std::string jours =
      n > 0 ? std::to_string(n) + (n > 1 ? " jours ouvrés" : " jour ouvré") : std::string("moins d'un jour ouvré");
  if (enRetard) {
    phrase = "Le chantier accuse un retard estimé à " + jours + " par rapport au planning initial.";
  } else if (enAvance) {
    phrase = "Le chantier est en avance estimée de " + jours + " par rapport au planning initial.";
  } else {
    phrase = "Le chantier suit le planning initial, sans écart significatif à cette date.";
  }
  b::texte(h, "p", {{"class", "pl-phrase"}}, phrase);
  // The late tasks in red, those ahead in green (six of each at most).
  auto liste = [&h](const char* titre, const std::vector<TacheAvancement>& taches, const char* classe) {
    // An empty list draws nothing; otherwise at most its first six tasks, in the order given.
    if (taches.empty()) return;
    b::ouvrir(h, "div", {{"class", "pl-liste"}});
    b::texte(h, "b", {{"class", classe}}, titre);
    b::ouvrir(h, "ul", {{"class", "pl-liste-taches"}});
    for (std::size_t i = 0; i < taches.size() && i < 6; ++i) {
      const TacheAvancement& t = taches[i];
      b::texte(h, "li", {},
               t.designation + " — réalisé " + money(t.pctReel) + " % contre " + money(t.pctPrevu) + " % attendu (" +
                   signe(t.ecart) + " pt)");
    }
    b::fermer(h, "ul");
    b::fermer(h, "div");
  };
  liste("⚠ Tâches les plus en retard", a.enRetard, "pl-retard");
  liste("✓ Tâches les plus en avance", a.enAvance, "pl-avance");
  if (a.enRetard.empty() && a.enAvance.empty()) {
    b::texte(h, "p", {{"class", "hint"}}, "Aucun écart notable tâche par tâche à cette date.");
  }
  if (s.planningActualise.isObject()) {
    b::texte(h, "p", {{"class", "hint"}},
             "Un planning mis à jour existe pour ce chantier — onglet « 🔄 Planning mis à jour ».");
  }
  const Echelle e(a.P);
  b::ouvrir(h, "div", {{"class", "pl-defile pl-defile-sit"}});
  b::ouvrir(h, "table", {{"class", "pl-table"}});
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"class", "pl-g"}}, "Tâche");
  b::texte(h, "th", {}, "Prévu");
  b::texte(h, "th", {}, "Réel");
  b::texte(h, "th", {}, "Écart");
  b::texte(h, "th", {{"class", "pl-avancement"}}, "Avancement (clair = prévu, coloré = réalisé)");
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  bool premier = true;
  std::string dernierBloc;
  for (const LotAvancement& lot : a.lots) {
    enTeteGroupe(h, s, lot, premier, dernierBloc, 5);
    b::ouvrir(h, "tr", {{"class", "pl-lot"}});
    b::texte(h, "td", {{"colspan", 5}, {"class", "pl-lot-nom"}}, lot.lot);
    b::fermer(h, "tr");
    for (const TacheAvancement& t : lot.taches) {
      // The task's state names its colour: late red, ahead green, navy otherwise.
      const char* etat = t.statut == "retard" ? "retard" : t.statut == "avance" ? "avance" : "conforme";
      const bool marque = t.statut != "conforme";
      b::ouvrir(h, "tr", {{"class", "pl-ligne"}});
      b::texte(h, "td", {{"class", "pl-des"}}, t.designation);
      b::texte(h, "td", {{"class", "pl-d"}}, money(t.pctPrevu) + " %");
      b::texte(h, "td", {{"class", marque ? "pl-d pl-marque pl-" + std::string(etat) : std::string("pl-d")}},
               money(t.pctReel) + " %");
      b::texte(h, "td", {{"class", "pl-d"}}, signe(t.ecart));
      b::ouvrir(h, "td");
      if (t.jours > 0) {
        // Only the left edge is clamped to the box; the width keeps its minimum of 1.5 %.
        const double gauche = std::clamp(e.pos(t.debut), 0.0, 100.0);
        const double largeur = e.largeur(etendueBarre(t.debut, t.fin));
        // The filled part is the share done of the bar: a 20 % bar at 45 % done fills 9 %.
        const double reel = largeur * std::clamp(t.pctReel, 0.0, 100.0) / 100;
        b::ouvrir(h, "div", {{"class", "pl-piste-sit"}});
        b::element(h, "div",
                   {{"title", "Prévu : " + formatJour(t.debut) + " → " + formatJour(t.fin) + " (" + money(t.pctPrevu) +
                                  " % attendu au " + date + ")"},
                    {"class", "pl-prevu"},
                    {"style", placeBarre(gauche, largeur)}},
                   "");
        b::element(h, "div",
                   {{"title", "Réalisé : " + money(t.pctReel) + " % (prévu " + money(t.pctPrevu) + " %)"},
                    {"class", "pl-reel pl-fond-" + std::string(etat)},
                    {"style", placeBarre(gauche, reel)}},
                   "");
        b::fermer(h, "div");
      }
      b::fermer(h, "td");
      b::fermer(h, "tr");
    }
  }
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  b::texte(h, "p", {{"class", "hint pl-note"}},
           "« Prévu » : avancement théorique attendu à la date de la situation, d'après les dates du planning initial. "
           "« Réel » : avancement déclaré dans la situation. Retard/avance en jours estimé au prorata de la durée "
           "totale du chantier — une tendance, pas une mesure contractuelle des délais.");
  return h;
}

std::string htmlFenetrePlanning(const State& s, const std::string& ongletDemande, const ContexteFenetre& c) {
  const PlanningCalcule P = calculerPlanning(s, s.planning, c.aujourdhui);
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "plOverlay"}});
  // An empty initial schedule shows only a message and Close, whatever tab was asked for.
  if (P.lots.empty()) {
    b::ouvrir(h, "div", {{"class", "modal-box pl-petite"}});
    b::texte(h, "b", {{"class", "fenetre-titre"}}, "Planning de réalisation");
    b::texte(h, "p", {{"class", "pl-texte"}}, MSG_DEVIS_SANS_LIGNE);
    b::element(h, "div", {{"class", "pl-droite"}},
               b::texte("button", {{"type", "button"}, {"id", "plClose"}, {"class", "pl-btn"}}, "Fermer"));
    b::fermer(h, "div");
    b::fermer(h, "div");
    return h;
  }
  const std::string onglet = ongletValide(s, ongletDemande);
  b::ouvrir(h, "div", {{"class", "modal-box pl-boite"}, {"id", "plFenetre"}});
  h += b::teteFenetre("📅 Planning de réalisation des travaux", "pl");
  auto bouton = [&](const std::string& valeur, const std::string& libelle) {
    b::texte(h, "button", {{"type", "button"}, {"data-pl-onglet", valeur}, {"class", valeur == onglet ? "pl-principal" : "pl-btn"}},
             libelle);
  };
  b::ouvrir(h, "div", {{"class", "pl-onglets"}});
  bouton("initial", "📋 Planning initial");
  for (const Value* sit : situationsTriees(s)) {
    bouton("sit:" + champTexte((*sit)["id"]), "Situation n°" + numeroTexte(*sit) + " — avancement");
  }
  bouton("maj", s.planningActualise.isObject() ? "🔄 Planning mis à jour" : "🔄 Créer un planning mis à jour");
  b::fermer(h, "div");
  b::ouvrir(h, "div", {{"id", "plCorps"}});
  if (onglet == "initial") {
    h += htmlEditeurPlanning(s, s.planning, false, c);
  } else if (onglet == "maj") {
    h += s.planningActualise.isObject() ? htmlEditeurPlanning(s, s.planningActualise, true, c)
                                        : htmlCreationPlanningActualise(s);
  } else {
    // ongletValide has already checked the id, so the lookup finds the situation.
    h += htmlPlanningSituation(s, *situationDeId(s, std::string_view(onglet).substr(4)), c);
  }
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

PctLigne pctSituations(const ChampsDevis& devis) {
  // The function keeps a reference to `devis`, which must outlive it.
  return [&devis](const Value& ligne, const Value& situation) {
    return calculerLigneAvancement(devis, ligne, situation).pctAffiche;
  };
}

Value creerPlanningActualise(const State& s, Jour aujourdhuiLocal) {
  const Value* base = derniereSituationEnregistree(s);
  // Based on the last recorded situation, or on an empty value when there is none; "dateMaj" is a
  // UTC day while scheduling uses the local day.
  return creerPlanningActualise(s, s.planning, base ? *base : Value(), pctSituations(s), isoJour(aujourdhuiUtc()),
                                aujourdhuiLocal);
}

// ---- Changes ------------------------------------------------------------------------

void assurerChevauchements(Value& record) {
  // An existing map is left as is; a non-object record is not touched.
  if (record.isObject() && !record.has("chevauchements")) record.set("chevauchements", Value::object());
}

bool appliquerReglage(Value& record, std::string_view champId, const std::string& valeur) {
  const char* cle = champId == "plDate"       ? "dateDebut"
                    : champId == "plDateEtab" ? "dateEtablissement"
                    : champId == "plHeures"   ? "heuresJour"
                    : champId == "plEffectif" ? "effectif"
                                              : nullptr;
  if (!cle) return false;
  // Stored as typed, with no check; refused values are flagged on the next draw.
  record.set(cle, valeur);
  return true;
}

void appliquerEffectif(Value& record, const std::string& ligneId, const std::string& valeur) {
  // The crew text is stored as typed under the task's line id.
  carte(record, "effectifs").set(ligneId, valeur);
}

ResultatChamp appliquerChampJours(Value& record, ChampJours champ, const std::string& ligneId, const std::string& texte) {
  const std::string t = trimJs(texte);
  Value& m = carte(record, cleChamp(champ));
  // Clearing the field removes the entry, bringing back the computed value.
  if (t.empty()) {
    m.erase(ligneId);
    return {};
  }
  OptionsNombre o;
  o.min = 0;
  o.max = JOURS_SAISIS_MAX;
  o.emptyAsZero = false;
  const std::optional<double> v = parseBusinessNumber(t, o);
  // Numbers outside 0 to JOURS_SAISIS_MAX or unreadable are refused with a message naming the
  // field.
  if (!v) return {false, std::string(libelleChamp(champ)) + " : saisissez un nombre de jours (ex. 3 ou 2,5)."};
  // Zero removes the entry like a blank; other values keep the trimmed text, e.g. "2,5", so the
  // field shows what was typed.
  if (*v == 0) m.erase(ligneId);
  else m.set(ligneId, t);
  // The default result counts as accepted.
  return {};
}

std::string texteChampJours(const Value& record, ChampJours champ, const std::string& ligneId) {
  const Value& m = record[cleChamp(champ)];
  // Missing map or entry both give an empty text.
  if (!m.isObject()) return "";
  const Value* v = m.find(ligneId);
  return v ? champTexte(*v) : "";
}

void reinitialiserAjustements(Value& record) {
  // Clears imposed durations, waits and overlaps, leaving crews and settings unchanged.
  record.set("durees", Value::object());
  record.set("attentes", Value::object());
  record.set("chevauchements", Value::object());
}

}  // namespace qv::planning
