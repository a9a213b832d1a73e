/*
 * Lays the quote's retained lines end to end on a working-day calendar, one lot per section, and
 * derives from that layout each task's planned progress, its comparison with a situation's actual
 * progress and a new updated settings record. A single cursor runs through every section in order.
 * Waits push it forward, and each task with a duration moves it past the latest end so far.
 * Overlaps pull a task's start back without moving the cursor. calculerAvancementPlanning and
 * creerPlanningActualise both rerun calculerPlanning on their record.
 */
#include "schedule/planning.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/nombres.h"

namespace qv::planning {

namespace {

using json::Value;

// A product or quotient of finite readings may still overflow: an infinite
// or undefined figure counts as its bound (far future) or as nothing.
double fini(double x) {
  // NaN reads as 0; an infinite value passes through unchanged.
  if (std::isnan(x)) return 0;
  return x;
}

// The labour hours of one unit of the breakdown times the quantity, over
// the labour yield.
double heuresLigne(const Value& ligne, double q) {
  const Value& sd = ligne["sousDetail"];
  // A line without a breakdown has no hours. Example: labour quantities 0.5 and 1.5, quantity 10
  // and yield 2 give 2 × 10 / 2 = 10 hours.
  if (!sd.isObject()) return 0;
  double mo = 0;
  for (const Value& c : sd["mainOeuvre"].items()) {
    if (c.isObject()) mo += num(c["quantite"]);
  }
  double rendement = num(sd["rendementMo"]);
  // A yield reading 0 counts as 1 so the quotient stays defined.
  if (rendement == 0) rendement = 1;
  return fini(mo * q / rendement);
}

double entree(const Value& carte, const std::string& id) {
  // An absent map, a non-object or a missing id gives 0, which every caller treats as no setting.
  if (!carte.isObject()) return 0;
  const Value* v = carte.find(id);
  return v ? num(*v) : 0;
}

std::unordered_set<std::string> exclues(const Value& p) {
  std::unordered_set<std::string> r;
  for (const Value& id : p["tachesExclues"].items()) r.insert(champTexte(id));
  return r;
}

}  // namespace

std::string texteNombre(double x) {
  if (!std::isfinite(x)) return "0";
  std::string t = json::numberToText(x);
  if (t.find('e') == std::string::npos) return t;
  // Exponent form (below 1e-6 or from 1e21): the plain decimal form, which
  // both readings accept.
  if (std::fabs(x) >= 1) return chiffresFixes(x, 0);
  // Small values: 1e-7 gives "0.0000001" once trailing zeros and a bare dot are trimmed; a value
  // trimming to "0" gets no minus sign.
  t = chiffresFixes(x, 20);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return (x < 0 && t != "0" ? "-" : "") + t;
}

bool reglageRefuse(const Value& v) {
  // A null or blank setting is not refused; "-3" or "0" is refused because it does not read above
  // 0.
  if (v.isNull() || trimJs(champTexte(v)).empty()) return false;
  return !(num(v) > 0);
}

PlanningCalcule calculerPlanning(const State& s, const Value& p, Jour aujourdhui) {
  PlanningCalcule r;
  // Hours and crews below 1 man or hour make no schedule: 0, a negative or
  // an unreadable value gives the default (the window marks the field).
  double h = num(p["heuresJour"]);
  if (!(h > 0)) h = HEURES_JOUR_DEFAUT;
  double E = num(p["effectif"]);
  if (!(E > 0)) E = EFFECTIF_DEFAUT;
  const std::optional<Jour> debutSaisi = lireJour(p["dateDebut"]);
  // The cursor is the day the next task may start, taken from the typed start or, when none reads,
  // from today.
  Jour curseur = prochainJourOuvre(debutSaisi ? *debutSaisi : aujourdhui);
  const std::unordered_set<std::string> exclu = exclues(p);
  const Value& effectifs = p["effectifs"];
  const Value& durees = p["durees"];
  const Value& attentes = p["attentes"];
  const Value& chevauchements = p["chevauchements"];

  // Both survive across sections, so an overlap on a lot's first task reaches back to the previous
  // lot's last task.
  std::optional<Jour> debutPrecedent, finPrecedente;
  for (const Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    std::vector<const Value*> lignes;
    for (const Value* l : lignesRetenues(sec)) {
      if (!exclu.count(champTexte((*l)["id"]))) lignes.push_back(l);
    }
    // A section with no retained, non-excluded line makes no lot.
    if (lignes.empty()) continue;
    LotPlanning lot;
    lot.lot = lotLabel(s, sec);
    if (sec["blocId"].isString()) lot.blocId = sec["blocId"].str();
    // The lot's end starts at the cursor on entry, so a lot whose tasks all lack a duration still
    // ends there.
    const Jour curseurLot = curseur;
    for (const Value* l : lignes) {
      TachePlanning t;
      t.id = champTexte((*l)["id"]);
      t.lot = lot.lot;
      t.designation = champTexte((*l)["designation"]);
      t.unite = champTexte((*l)["unite"]);
      t.quantite = num((*l)["quantite"]);
      t.sansDetail = !(*l)["sousDetail"].isObject();
      t.heures = heuresLigne(*l, t.quantite);
      double e = entree(effectifs, t.id);
      if (!(e > 0)) e = E;
      t.effectif = e;
      // Example: 21 hours with a crew of 2 at 7 hours a day give 1.5 days; 3 hours give 0.21,
      // raised to 0.5. A line without hours gets 0.
      t.joursCalcules = t.heures > 0 ? std::max(DUREE_MIN_CALCULEE, fini(t.heures / (e * h))) : 0;
      t.attente = std::max(0.0, entree(attentes, t.id));
      // The wait runs from the cursor and pushes it to the day after its last working day.
      if (t.attente > 0) {
        t.debutAttente = curseur;
        curseur = jourApres(ajouterJoursOuvres(curseur, t.attente));
      }
      const double d = std::max(0.0, entree(durees, t.id));
      t.forcee = d > 0;
      t.jours = t.forcee ? d : t.joursCalcules;
      t.chevauchement = std::max(0.0, entree(chevauchements, t.id));
      t.debut = curseur;
      if (t.chevauchement > 0 && debutPrecedent) {
        // The start moves back that many working days but never before the previous task's start;
        // the first task of the schedule ignores its overlap.
        t.debut = std::max(reculerJoursOuvres(curseur, t.chevauchement), *debutPrecedent);
      }
      t.fin = t.jours > 0 ? ajouterJoursOuvres(t.debut, t.jours) : t.debut;
      if (t.jours > 0) {
        // Taking the later of this end and the previous one keeps a short overlapped task from
        // pulling the cursor back. A task without a duration leaves the cursor, so the next task
        // starts the same day.
        curseur = jourApres(finPrecedente ? std::max(t.fin, *finPrecedente) : t.fin);
        finPrecedente = t.fin;
      }
      debutPrecedent = t.debut;
      lot.taches.push_back(std::move(t));
    }
    lot.debut = lot.taches.front().debut;
    lot.fin = curseurLot;
    for (const TachePlanning& t : lot.taches) {
      lot.debut = std::min(lot.debut, t.debut);
      lot.fin = std::max(lot.fin, t.fin);
      r.debutChantier = r.debutChantier ? std::min(*r.debutChantier, t.debut) : t.debut;
      r.finChantier = r.finChantier ? std::max(*r.finChantier, t.fin) : t.fin;
      r.heuresTotal += t.heures;
      if (t.sansDetail) ++r.sansDetail;
    }
    r.lots.push_back(std::move(lot));
  }
  if (r.debutChantier) {
    // The start day counts when it is worked; weeks round up at five days, so 12 days give 3
    // weeks.
    r.joursTotal = joursOuvresEntre(*r.debutChantier, *r.finChantier) + (estJourOuvre(*r.debutChantier) ? 1 : 0);
    r.semaines = (r.joursTotal + 4) / 5;
  }
  return r;
}

PlanningCalcule calculerPlanning(const State& s, const Value& p) { return calculerPlanning(s, p, aujourdhuiLocal()); }
PlanningCalcule calculerPlanning() { return calculerPlanning(etat(), etat().planning); }

double pctPrevuTache(const TachePlanning& t, Jour date) {
  // A task without a duration jumps from 0 to 100 on its end day, which is its start.
  if (t.jours <= 0) return date >= t.fin ? 100 : 0;
  if (date < t.debut) return 0;
  if (date >= t.fin) return 100;
  // Example: 4 days, with 2 working days from the start to the date, give 50.
  return std::min(100.0, static_cast<double>(joursOuvresEntre(t.debut, date)) / t.jours * 100);
}

namespace {

std::unordered_map<std::string, const Value*> lignesParId(const State& s) {
  std::unordered_map<std::string, const Value*> r;
  for (const Value& sec : s.sections.items()) {
    for (const Value& l : sec["lignes"].items()) {
      // Every line of every section is indexed, retained or not; for a repeated id, emplace keeps
      // the first line.
      if (l.isObject()) r.emplace(champTexte(l["id"]), &l);
    }
  }
  return r;
}

}  // namespace

AvancementPlanning calculerAvancementPlanning(const State& s, const Value& situation, const Value& p,
                                              const PctLigne& pct, Jour aujourdhui) {
  AvancementPlanning a;
  a.P = calculerPlanning(s, p, aujourdhui);
  const std::optional<Jour> date = lireJour(situation["date"]);
  a.dateSit = date ? *date : aujourdhui;
  const auto lignes = lignesParId(s);
  double poidsTotal = 0, sommeReel = 0, sommePrevu = 0;
  std::vector<TacheAvancement> toutes;
  for (const LotPlanning& lot : a.P.lots) {
    LotAvancement la{lot.lot, lot.blocId, lot.debut, lot.fin, {}};
    for (const TachePlanning& t : lot.taches) {
      TacheAvancement ta;
      // Copies the schedule fields into the base part; the progress fields are set below.
      static_cast<TachePlanning&>(ta) = t;
      const auto it = lignes.find(t.id);
      const Value* ligne = it == lignes.end() ? nullptr : it->second;
      // A task whose id matches no line weighs 0 and shows 0 actual progress.
      const double reel = ligne ? std::max(0.0, fini(pct(*ligne, situation))) : 0;
      // The weight is the line's amount (quantity × unit price), so the global figures are
      // averages weighted by money.
      const double poids = ligne ? fini(num((*ligne)["quantite"]) * num((*ligne)["pu"])) : 0;
      const double prevu = pctPrevuTache(t, a.dateSit);
      poidsTotal += poids;
      sommeReel += poids * reel / 100;
      sommePrevu += poids * prevu / 100;
      ta.pctReel = roundMoney(reel);
      ta.pctPrevu = roundMoney(prevu);
      ta.ecart = roundMoney(reel - prevu);
      ta.montantDevis = poids;
      // Beyond SEUIL_ECART (2 points): a gap of 2.5 is "avance", -1.5 "conforme" and -3 "retard".
      ta.statut = ta.ecart > SEUIL_ECART ? "avance" : ta.ecart < -SEUIL_ECART ? "retard" : "conforme";
      la.taches.push_back(ta);
      toutes.push_back(std::move(ta));
    }
    a.lots.push_back(std::move(la));
  }
  // With no weighted line, both global percentages stay 0.
  if (poidsTotal > 0) {
    a.avancementReelGlobal = roundMoney(sommeReel / poidsTotal * 100);
    a.avancementPrevuGlobal = roundMoney(sommePrevu / poidsTotal * 100);
  }
  a.ecartGlobal = roundMoney(a.avancementReelGlobal - a.avancementPrevuGlobal);
  // The gap is turned into days in proportion to the site's length: -10 points over 30 working
  // days give 3 days late.
  const long long joursEcart =
      a.P.joursTotal == 0
          ? 0
          : static_cast<long long>(std::floor(std::fabs(a.ecartGlobal) / 100 * static_cast<double>(a.P.joursTotal) + 0.5));
  a.retardJours = a.ecartGlobal < 0 ? joursEcart : 0;
  a.avanceJours = a.ecartGlobal > 0 ? joursEcart : 0;
  for (const TacheAvancement& t : toutes) {
    // Tasks with neither a duration nor any progress stay out of both lists.
    if (!(t.jours > 0 || t.pctReel > 0)) continue;
    if (t.statut == "retard") a.enRetard.push_back(t);
    else if (t.statut == "avance") a.enAvance.push_back(t);
  }
  // Most late first and most early first; the stable sort keeps schedule order between equal gaps.
  std::stable_sort(a.enRetard.begin(), a.enRetard.end(),
                   [](const TacheAvancement& x, const TacheAvancement& y) { return x.ecart < y.ecart; });
  std::stable_sort(a.enAvance.begin(), a.enAvance.end(),
                   [](const TacheAvancement& x, const TacheAvancement& y) { return x.ecart > y.ecart; });
  return a;
}

json::Value creerPlanningActualise(const State& s, const Value& initial, const Value& base, const PctLigne& pct,
                                   const std::string& aujourdhuiIso, Jour aujourdhui) {
  Value durees = initial["durees"].isObject() ? initial["durees"] : Value::object();
  Value tachesExclues = Value::array();
  if (base.isObject()) {
    const auto lignes = lignesParId(s);
    const PlanningCalcule P = calculerPlanning(s, initial, aujourdhui);
    for (const LotPlanning& lot : P.lots) {
      for (const TachePlanning& t : lot.taches) {
        const auto it = lignes.find(t.id);
        const double reel = it == lignes.end() ? 0 : std::max(0.0, fini(pct(*it->second, base)));
        // From 99.995 the progress rounds to 100, so the task counts as finished and leaves the
        // new schedule.
        if (reel >= 99.995) {
          tachesExclues.push(t.id);
        } else if (reel > 0 && t.jours > 0) {
          // Example: 4 days at 25% give 3 remaining, written "3"; a remainder is never set below
          // half a day.
          durees.set(t.id, texteNombre(std::max(0.5, roundMoney(t.jours * (1 - reel / 100)))));
        }
      }
    }
  }
  auto carte = [&](const char* cle) { return initial[cle].isObject() ? initial[cle] : Value::object(); };
  auto nombre = [&](const char* cle, double defaut) {
    const Value& v = initial[cle];
    // A present value is copied as it stands, typed text included; only a null takes the default.
    return v.isNull() ? Value(defaut) : v;
  };
  Value r = Value::object();
  r.set("dateDebut", aujourdhuiIso);
  r.set("dateEtablissement", aujourdhuiIso);
  r.set("heuresJour", nombre("heuresJour", HEURES_JOUR_DEFAUT));
  r.set("effectif", nombre("effectif", EFFECTIF_DEFAUT));
  r.set("effectifs", carte("effectifs"));
  r.set("durees", std::move(durees));
  r.set("attentes", carte("attentes"));
  r.set("chevauchements", carte("chevauchements"));
  r.set("tachesExclues", std::move(tachesExclues));
  r.set("dateMaj", aujourdhuiIso);
  // Null when no situation served as the base.
  r.set("baseSituationNumero", base.isObject() ? base["numero"] : Value());
  return r;
}

}  // namespace qv::planning
