// Calendar arithmetic on civil day numbers (days since 1970-01-01 in the
// proleptic Gregorian calendar), never on milliseconds, so that daylight
// saving changes shift nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::dates {

struct Date {
  int annee = 1970;
  int mois = 1;  // 1..12
  int jour = 1;  // 1..31
  friend bool operator==(const Date&, const Date&) = default;
};

long long joursDepuisDate(const Date& d);      // 1970-01-01 is 0
Date dateDepuisJours(long long jours);
int joursDansMois(int annee, int mois);
bool bissextile(int annee);
// Day of the week: 0 Monday ... 6 Sunday.
int jourSemaine(long long jours);
Date ajouterJours(const Date& d, long long n);

// "YYYY-MM-DD" (exactly: four digits, two, two) naming a real calendar day;
// nullopt otherwise.
std::optional<Date> lireIso(std::string_view texte);
// "YYYY-MM-DD" (years below 0 or above 9999 written with a sign and six
// digits, as JavaScript's toISOString does).
std::string versIso(const Date& d);

}  // namespace qv::dates
