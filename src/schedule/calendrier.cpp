#include "schedule/calendrier.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "model/dates.h"

namespace qv::planning {

namespace {

// Monday 0 ... Sunday 6.
int jourSemaine(Jour j) { return dates::jourSemaine(j); }

// ceil(x) as a count of working days, within [−max, max] (NaN counts 0).
long long compte(double x) {
  if (std::isnan(x)) return 0;
  const double c = std::ceil(x);
  if (c > JOURS_OUVRES_MAX) return static_cast<long long>(JOURS_OUVRES_MAX);
  if (c < -JOURS_OUVRES_MAX) return -static_cast<long long>(JOURS_OUVRES_MAX);
  return static_cast<long long>(c);
}

// The k-th working day strictly after j (k >= 1). The working days after a
// Saturday or a Sunday are those after the Friday before it.
Jour ouvresApres(Jour j, long long k) {
  int w = jourSemaine(j);
  if (w > 4) {
    j -= w - 4;
    w = 4;
  }
  const long long t = w + k;
  return j - w + (t / 5) * 7 + t % 5;
}

// The k-th working day strictly before j (k >= 1). The working days before
// a Saturday or a Sunday are those before the Monday after it.
Jour ouvresAvant(Jour j, long long k) {
  int w = jourSemaine(j);
  if (w > 4) {
    j += 7 - w;
    w = 0;
  }
  const long long m = 4 - w;  // the week read backwards: Friday 0 ... Monday 4
  const long long t = m + k;
  return j + m - (t / 5) * 7 - t % 5;
}

// Working days up to j included, counted from a Monday far back: the
// difference of two of them counts the working days between two days.
long long ouvresJusqua(Jour j) {
  const long long t = j + 3;  // 1970-01-01 was a Thursday: Monday-based index
  long long semaines = t / 7;
  long long r = t % 7;
  if (r < 0) {
    r += 7;
    --semaines;
  }
  return semaines * 5 + (r + 1 < 5 ? r + 1 : 5);
}

std::string deuxChiffres(int v) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d", v);
  return t;
}

}  // namespace

bool estJourOuvre(Jour j) { return jourSemaine(j) < 5; }

Jour prochainJourOuvre(Jour j) {
  const int w = jourSemaine(j);
  return w > 4 ? j + (7 - w) : j;
}

Jour jourApres(Jour j) { return prochainJourOuvre(j + 1); }

Jour ajouterJoursOuvres(Jour depart, double nbJours) {
  const long long n = compte(nbJours);
  if (n <= 1) return depart;
  return ouvresApres(depart, n - 1);
}

Jour reculerJoursOuvres(Jour depart, double nbJours) {
  const long long n = compte(nbJours);
  if (n <= 0) return depart;
  return ouvresAvant(depart, n);
}

long long joursOuvresEntre(Jour d1, Jour d2) {
  if (d2 <= d1) return 0;
  return ouvresJusqua(d2) - ouvresJusqua(d1);
}

std::string formatJour(Jour j) {
  const dates::Date d = dates::dateDepuisJours(j);
  char annee[24];
  std::snprintf(annee, sizeof annee, "%04d", d.annee);
  return deuxChiffres(d.jour) + "/" + deuxChiffres(d.mois) + "/" + annee;
}

std::string formatJourMois(Jour j) { return formatJour(j).substr(0, 5); }

std::string isoJour(Jour j) { return dates::versIso(dates::dateDepuisJours(j)); }

std::optional<Jour> lireJour(std::string_view iso) {
  const auto d = dates::lireIso(iso);
  if (!d) return std::nullopt;
  return dates::joursDepuisDate(*d);
}

std::optional<Jour> lireJour(const json::Value& v) {
  if (!v.isString()) return std::nullopt;
  return lireJour(std::string_view(v.str()));
}

Jour aujourdhuiLocal() {
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  localtime_r(&maintenant, &local);
  return dates::joursDepuisDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

Jour aujourdhuiUtc() {
  const long long s = static_cast<long long>(std::time(nullptr));
  long long j = s / 86400;
  if (s % 86400 < 0) --j;
  return j;
}

Jour lundiDeLaSemaine(Jour j) { return j - jourSemaine(j); }

}  // namespace qv::planning
