// The working-day calendar of the works schedule. A day is a civil day
// number (days since 1970-01-01, model/dates.h), so that a day is added or
// removed as a calendar day and daylight-saving changes move nothing. Monday
// to Friday are the working days; there is no holiday calendar.
//
// Every helper runs in constant time, whatever the count of days: an absurd
// quantity on a quote line gives a far date at once, never a long loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv::planning {

using Jour = long long;

// Largest count of working days the helpers move by (about 7.7 million
// years): a count computed from absurd figures, or infinite, stops there,
// so that day numbers and years stay within their integer types.
inline constexpr double JOURS_OUVRES_MAX = 2e9;

bool estJourOuvre(Jour j);
// The day itself when it is a working day, else the next working day.
Jour prochainJourOuvre(Jour j);
// The first working day strictly after the day.
Jour jourApres(Jour j);
// The n-th working day counting `depart` as the first, n = nbJours rounded
// up; `depart` itself for nbJours up to 1. From a day off, the count runs
// over the working days after it.
Jour ajouterJoursOuvres(Jour depart, double nbJours);
// The n-th working day strictly before `depart`, n = nbJours rounded up;
// `depart` itself for nbJours up to 0.
Jour reculerJoursOuvres(Jour depart, double nbJours);
// The working days strictly after d1 and up to d2 included; 0 when d2 is
// not after d1.
long long joursOuvresEntre(Jour d1, Jour d2);

// "09/03/2026": day and month on two digits, the year on four.
std::string formatJour(Jour j);
// The day and month only ("09/03").
std::string formatJourMois(Jour j);
// "YYYY-MM-DD".
std::string isoJour(Jour j);

// A stored ISO date naming a real calendar day; nullopt for anything else
// (empty, "2026-02-31", not a text).
std::optional<Jour> lireJour(const json::Value& v);
std::optional<Jour> lireJour(std::string_view iso);
inline std::optional<Jour> lireJour(const char* iso) { return lireJour(std::string_view(iso)); }

// Today's local calendar day (the schedule's start when none is set).
Jour aujourdhuiLocal();
// Today's date on the UTC clock (the dates stored in the records).
Jour aujourdhuiUtc();

// Monday of the day's week (the day itself on a Monday).
Jour lundiDeLaSemaine(Jour j);

}  // namespace qv::planning
