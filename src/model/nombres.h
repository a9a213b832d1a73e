// Reading, rounding and French display of the numbers users type, today's
// date and record identifiers. Every screen, printout and office file goes
// through these few tools, so one value always reads and shows the same way.
//
// Typed numeric fields stay as typed text in the records; they are read
// where they are used, leniently (`num`, never fails) or strictly
// (`parseBusinessNumber`, refuses what it cannot read).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// ---- Active currency ------------------------------------------------------
// The symbol shown after amounts and the decimals of money of the active
// country pack. France ("€", 2) until the pack is activated at start-up
// (company/pays.h); fixed afterwards for the life of the page.
const std::string& DEV();
int DEC();
void definirMonnaieActive(std::string symbole, int decimales);

// ---- Readings -------------------------------------------------------------
// Lenient reading: any value gives a finite number, 0 when unreadable.
// Blanks, currency and percent markers are dropped, the first comma is a
// decimal point, the longest leading decimal number is taken.
double num(const json::Value& v);
double num(std::string_view texte);
double num(double v);
double num(const char* texte);
double num(const std::string& texte);

// Options of the strict reading.
struct OptionsNombre {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool emptyAsZero = true;
};

// Strict reading: the whole text must be a plain decimal number (no exponent,
// no thousands separator) within [min, max]; nullopt when refused. A blank
// value gives 0 (or nullopt when emptyAsZero is false) without bound checks.
std::optional<double> parseBusinessNumber(const json::Value& v, const OptionsNombre& o = {});
std::optional<double> parseBusinessNumber(std::string_view texte, const OptionsNombre& o = {});
std::optional<double> parseBusinessNumber(double v, const OptionsNombre& o = {});
std::optional<double> parseBusinessNumber(const char* texte, const OptionsNombre& o = {});
std::optional<double> parseBusinessNumber(const std::string& texte, const OptionsNombre& o = {});

// ---- Rounding -------------------------------------------------------------
// (v + 2^-52) scaled by 10^decimales, rounded with exact halves toward plus
// infinity, scaled back. 0 for a non-finite value.
double arrondirA(double v, int decimales);
double roundMoney(double v);  // DEC() decimals
double roundQty(double v);    // 3 decimals

// ---- Display --------------------------------------------------------------
// The exact binary value of |x| rounded to `decimales` places, halves away
// from zero (what JavaScript's toFixed gives on |x|): digits only, with a
// point; `decimales` from 0 to 20.
std::string chiffresFixes(double x, int decimales);

// French display: groups of three separated by U+202F, decimal comma, "-"
// before a non-zero figure. Between minDec and maxDec decimals (trailing
// zeros beyond minDec dropped). Non-finite values show as 0.
std::string nombreFr(double x, int minDec, int maxDec);

// Text of a line price or any stored amount: exactly `decimales` decimals,
// a point, no grouping ("4500.00").
std::string texteDecimal(double x, int decimales);

std::string money(const json::Value& n);  // DEC() decimals, no symbol
std::string money(double n);
std::string pctFr(const json::Value& v);  // 0 to 3 decimals
std::string pctFr(double v);
std::string qty(const json::Value& n);    // 2 to 3 decimals
std::string qty(double n);

// "2026-08-29" -> "29/08/2026"; any other text comes back trimmed; null -> "".
std::string dateFr(const json::Value& iso);
std::string dateFr(std::string_view iso);
std::string dateFr(const char* iso);
std::string dateFr(const std::string& iso);

// ---- Text -----------------------------------------------------------------
// Escapes &, <, >, " and ' for markup text and quoted attributes; null -> "".
std::string esc(std::string_view s);
std::string esc(const json::Value& v);
std::string esc(const char* s);
std::string esc(const std::string& s);
// Appends s escaped the same way (builders' hot path, ui/balisage.h).
void escAjouter(std::string& sortie, std::string_view s);

// The text JavaScript's String(v) gives for a JSON value (arrays joined by
// commas, objects "[object Object]", null "null").
std::string texteJs(const json::Value& v);

// True for a white-space character of JavaScript's \s and trim().
bool estBlancJs(char32_t c);
// The text without white space at both ends (JavaScript's trim()).
std::string trimJs(std::string_view s);
// Whether s holds nothing but white space (trimJs(s) is empty), read only as
// far as its first other character.
bool blancJs(std::string_view s);

// True for a record (an object that is not a list).
bool isPlainObject(const json::Value& v);

// ---- Dates ----------------------------------------------------------------
// Today's calendar date on the UTC clock, "YYYY-MM-DD".
std::string aujourdhuiIso();

// ---- Identifiers ----------------------------------------------------------
// "id1", "id2", ... from one counter per start-up.
std::string nextId();
// Raises the counter to the largest "id<digits>" string (value or key) of the
// tree; never lowers it. Numbers above 2^53-1 are ignored.
void recalerCompteurIds(const json::Value& donnees);
// Raises the counter to `auMoins` (never lowers it): the largest identifier
// of a document found as it was read (json::parse's plusGrandIdentifiant).
void releverCompteurIds(std::uint64_t auMoins);
// The counter itself; reinitialiserCompteurIds() puts it back to 0 (a fresh
// start-up, used by tests).
std::uint64_t compteurIds();
void reinitialiserCompteurIds();

}  // namespace qv
