/*
 * Writes the automatic backup record of the open quote, reads a found backup back and turns its
 * timestamps into text. enregistrementSauvegarde produces the record as JSON text;
 * examinerSauvegarde and sauvegardeHorsListe parse it again and decide whether it is ignored,
 * removed or offered, with questionRestauration building the prompt from the record's number and
 * savedAt time. Times are milliseconds since the epoch: isoUtc writes them as UTC ISO text,
 * lireIsoDateHeure reads such text back, and the local formatters go through localtime_r.
 */
#include "saving/sauvegarde_auto.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "model/dates.h"
#include "model/etat.h"

namespace qv::enregistrement {

namespace {

constexpr double kMsParJour = 86400000.0;

std::string deuxChiffres(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Reads n decimal digits from position a into v, failing when the text is too short or a character
// is not a digit; "2026-03" at a = 0, n = 4 gives 2026.
bool chiffres(std::string_view t, std::size_t a, std::size_t n, int& v) {
  if (a + n > t.size()) return false;
  v = 0;
  for (std::size_t i = a; i < a + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  return true;
}

std::optional<std::tm> tempsLocal(double ms) {
  if (!std::isfinite(ms)) return std::nullopt;
  // Floors rather than truncates, so −1 ms falls in second −1, before the epoch, not in second 0.
  const std::time_t secondes = static_cast<std::time_t>(std::floor(ms / 1000.0));
  std::tm tm{};
  if (!localtime_r(&secondes, &tm)) return std::nullopt;
  return tm;
}

}  // namespace

std::string cleAutosave(std::string_view base, std::string_view id) {
  // An empty id gives the base key alone, so all quotes without an id share one key.
  if (id.empty()) return std::string(base);
  return std::string(base) + "_" + std::string(id);
}

std::string enregistrementSauvegarde(std::string_view savedAt, std::string_view projetId,
                                     const json::Value& version, std::string_view societeId,
                                     const json::Value& devis) {
  json::Value r = json::Value::object();
  r.set("savedAt", std::string(savedAt));
  r.set("projetId", std::string(projetId));
  r.set("version", version);
  // societeId is left out when empty, while savedAt and projetId are always written, even empty.
  if (!societeId.empty()) r.set("societeId", std::string(societeId));
  r.set("devis", devis);
  return json::stringify(r);
}

json::Value versionDeBase(const json::Value& e, const json::Value& versionOuverte) {
  if (const json::Value* v = e.find("version")) return *v;
  return versionOuverte;
}

std::string isoUtc(double ms) {
  // Floored whole days, so the remainder always lies in [0, 86400000): 90061001 ms gives day 1 and
  // 3661001 ms, written "T01:01:01.001Z".
  const double jours = std::floor(ms / kMsParJour);
  long long reste = static_cast<long long>(ms - jours * kMsParJour);
  const dates::Date d = dates::dateDepuisJours(static_cast<long long>(jours));
  const int milli = static_cast<int>(reste % 1000);
  reste /= 1000;
  char b[48];
  std::snprintf(b, sizeof b, "T%02lld:%02lld:%02lld.%03dZ", reste / 3600, (reste / 60) % 60, reste % 60, milli);
  return dates::versIso(d) + b;
}

std::optional<double> lireIsoDateHeure(std::string_view t) {
  int an, mois, jour;
  // The size check must come before t[4] and t[7] are read, since the first digit test only
  // guarantees four characters.
  if (!chiffres(t, 0, 4, an) || t.size() < 10 || t[4] != '-' || !chiffres(t, 5, 2, mois) || t[7] != '-' ||
      !chiffres(t, 8, 2, jour))
    return std::nullopt;
  const auto date = dates::lireIso(t.substr(0, 10));
  if (!date) return std::nullopt;
  const double jours = static_cast<double>(dates::joursDepuisDate(*date));
  if (t.size() == 10) return jours * kMsParJour;  // a date alone is UTC
  int h, mi, s = 0, milli = 0;
  // Hours and minutes are required after the T; seconds and fraction are optional, so
  // "2026-03-09T14:05" reads with s = 0 and milli = 0.
  if (t[10] != 'T' || !chiffres(t, 11, 2, h) || t.size() < 16 || t[13] != ':' || !chiffres(t, 14, 2, mi))
    return std::nullopt;
  std::size_t i = 16;
  if (i < t.size() && t[i] == ':') {
    if (!chiffres(t, i + 1, 2, s)) return std::nullopt;
    i += 3;
    if (i < t.size() && t[i] == '.') {
      std::size_t n = 0;
      int frac = 0;
      ++i;
      // Keeps the first three fraction digits without rounding and scales shorter ones up: ".5"
      // gives 500 ms and ".1239" gives 123.
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        if (n < 3) frac = frac * 10 + (t[i] - '0');
        ++n;
        ++i;
      }
      if (n == 0) return std::nullopt;
      for (std::size_t k = n; k < 3; ++k) frac *= 10;
      milli = frac;
    }
  }
  // 24:00 is accepted only as exactly midnight, with minutes, seconds and milliseconds zero;
  // horaire is then one whole day.
  if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s || milli))) return std::nullopt;
  const double horaire = ((h * 60.0 + mi) * 60.0 + s) * 1000.0 + milli;
  if (i == t.size()) {
    // Without an offset, a date and time is local time.
    std::tm tm{};
    tm.tm_year = date->annee - 1900;
    tm.tm_mon = date->mois - 1;
    tm.tm_mday = date->jour;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // tm_isdst = -1 lets mktime decide whether daylight saving applies; milliseconds are added
    // afterwards because struct tm holds whole seconds.
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    if (local == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(local) * 1000.0 + milli;
  }
  double decalage = 0;
  // Only "Z" or a "±HH:MM" offset that ends the text is accepted; "+0100" or trailing characters
  // give nullopt.
  if (t[i] == 'Z' && i + 1 == t.size()) {
    decalage = 0;
  } else if ((t[i] == '+' || t[i] == '-') && i + 6 == t.size() && t[i + 3] == ':') {
    int oh, om;
    if (!chiffres(t, i + 1, 2, oh) || !chiffres(t, i + 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
    // The offset is subtracted to reach UTC: "T10:00+02:00" gives decalage 7200000 and so 08:00
    // UTC.
    decalage = (oh * 60.0 + om) * 60000.0 * (t[i] == '+' ? 1 : -1);
  } else {
    return std::nullopt;
  }
  return jours * kMsParJour + horaire - decalage;
}

std::string heureLocaleFr(double ms) {
  const auto tm = tempsLocal(ms);
  if (!tm) return "";
  return deuxChiffres(tm->tm_hour) + ":" + deuxChiffres(tm->tm_min) + ":" + deuxChiffres(tm->tm_sec);
}

std::string dateHeureLocaleFr(double ms) {
  const auto tm = tempsLocal(ms);
  if (!tm) return "";
  // tm_mon counts from 0 and tm_year from 1900; 9 March 2026 at 14:05:07 gives "09/03/2026
  // 14:05:07".
  return deuxChiffres(tm->tm_mday) + "/" + deuxChiffres(tm->tm_mon + 1) + "/" + std::to_string(tm->tm_year + 1900) +
         " " + heureLocaleFr(ms);
}

std::string indicateurSauvegarde(double ms) { return "⟳ sauvegarde auto " + heureLocaleFr(ms); }

std::string questionRestauration(const json::Value& e) {
  // The date falls back to "date inconnue" when savedAt is absent, not text, unreadable or not
  // convertible to local time.
  const std::string numero = champTexte(e["devis"]["devisNumero"]);
  std::string quand = "date inconnue";
  if (const json::Value* s = e.find("savedAt"); s && s->isString()) {
    if (const auto ms = lireIsoDateHeure(s->str())) {
      const std::string t = dateHeureLocaleFr(*ms);
      if (!t.empty()) quand = t;
    }
  }
  return "Une version non enregistrée de ce devis a été retrouvée (n° " + (numero.empty() ? std::string("sans numéro") : numero) +
         ", sauvegarde du " + quand + ").\n\nVoulez-vous la restaurer ?\n\n(Annuler = garder la version enregistrée sur le serveur.)";
}

std::string questionRestaurationHorsListe(const json::Value& e) {
  const std::string q = questionRestauration(e);
  const std::string fin = "(Annuler = garder la version enregistrée sur le serveur.)";
  // Cuts the general question's last sentence off by its length, so this text and the one in
  // questionRestauration must stay identical.
  return q.substr(0, q.size() - fin.size()) +
         "(Ce devis n'a jamais été enregistré dans la société : Annuler supprime cette sauvegarde.)";
}

std::optional<json::Value> sauvegardeHorsListe(const std::optional<std::string>& texte, std::string_view id,
                                               std::string_view societeId) {
  // A record naming another quote or another company, or no company, gives nullopt, since the ids
  // must match exactly.
  if (!texte || id.empty() || societeId.empty()) return std::nullopt;
  auto lu = json::parse(*texte);
  if (!lu || !lu->isObject()) return std::nullopt;
  const json::Value* devis = lu->find("devis");
  if (!devis || !devis->isObject()) return std::nullopt;
  if (champTexte((*lu)["projetId"]) != id) return std::nullopt;
  if (champTexte((*lu)["societeId"]) != societeId) return std::nullopt;
  return std::move(*lu);
}

Offre examinerSauvegarde(const std::optional<std::string>& texte, std::string_view idOuvert,
                         const std::optional<std::string>& snapshot) {
  // Without a snapshot an empty function is passed, so a found backup can only be offered, never
  // removed silently; with one, equality is that of the stringified texts.
  if (!snapshot) return examinerSauvegarde(texte, idOuvert, std::function<bool(const json::Value&)>{});
  return examinerSauvegarde(texte, idOuvert,
                            [&](const json::Value& devis) { return json::stringify(devis) == *snapshot; });
}

Offre examinerSauvegarde(const std::optional<std::string>& texte, std::string_view idOuvert,
                         const std::function<bool(const json::Value& devis)>& identiqueAuSnapshot) {
  Offre o;
  if (!texte) return o;
  auto lu = json::parse(*texte);
  if (!lu || !lu->isObject()) return o;
  const json::Value* devis = lu->find("devis");
  // Only a missing or null devis is refused here; any other value, even a non-object, goes on.
  if (!devis || devis->isNull()) return o;
  // Another quote's backup is never restored into this one, nor removed.
  const json::Value& projet = (*lu)["projetId"];
  // A record with no projetId, or one that is not truthy, is taken as belonging to the open quote.
  if (projet.truthy() && champTexte(projet) != idOuvert) return o;
  o.enregistrement = std::move(*lu);
  if (identiqueAuSnapshot && identiqueAuSnapshot(o.enregistrement["devis"])) {
    o.type = Offre::Type::Retirer;
    return o;
  }
  o.type = Offre::Type::Proposer;
  o.question = questionRestauration(o.enregistrement);
  return o;
}

bool porteCatalogue(const json::Value& e) {
  const json::Value& c = e["catalog"];
  // An empty catalogue array counts as not carried, while an empty fournitures array still makes
  // the price base count.
  return c.isArray() && c.size() > 0;
}

bool portePrixBase(const json::Value& e) {
  const json::Value& b = e["basePrix"];
  return b.isObject() && b["fournitures"].isArray();
}

}  // namespace qv::enregistrement
