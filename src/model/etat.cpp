/*
 * Implements the open quote's state: the page's one State and active pack, builders of default
 * records, readers that interpret JSON fields the way JavaScript's Number and String would,
 * article and quote numbering, and the operations that change lots, lines and instalments. Lots,
 * lines and instalments are json::Value objects found by their text "id" through memeId. The
 * mutators return false, or nullopt, when nothing matched, and leave all redrawing to the caller.
 * Builders take identifiers from nextId. numerosLignesDevis reads numerotationDCE to choose
 * between per-lot numbers and one continuous count.
 */
#include "model/etat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "model/bidi.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/dates.h"
#include "model/limites.h"
#include "model/nombre_texte.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "model/totaux.h"

namespace qv {

using json::Value;

// A function-local static, built on the first call; every later call returns that same object, so
// writes through it persist.
State& etat() {
  static State instance;
  return instance;
}

PaysDevis& paysActif() {
  static PaysDevis pays;
  return pays;
}

// ---- Builders -------------------------------------------------------------

Value emptyLine() {
  // Every field starts as empty text except sousDetail, so quantite and pu look the same as values
  // typed by the user.
  Value l = Value::object();
  l.set("id", nextId());
  l.set("designation", "");
  l.set("unite", "");
  l.set("quantite", "");
  l.set("pu", "");
  l.set("sousDetail", nullptr);
  return l;
}

// A new lot follows the quote's rate (tvaRate null), belongs to no building (blocId null) and
// starts with one empty line.
Value emptySection(Value numero, std::string titre) {
  Value s = Value::object();
  s.set("id", nextId());
  s.set("numero", std::move(numero));
  s.set("titre", std::move(titre));
  s.set("tvaRate", nullptr);
  s.set("tvaMotif", "");
  s.set("blocId", nullptr);
  Value lignes = Value::array();
  lignes.push(emptyLine());
  s.set("lignes", std::move(lignes));
  return s;
}

Value initialSections() {
  static const char* const kTitres[] = {
      "Travaux généraux (installation de chantier, études)",
      "Terrassements / démolitions / évacuations",
      "Fondations en béton armé",
      "Structure / élévation / maçonnerie",
      "Dallage / planchers",
      "Finitions / réseaux / divers",
  };
  Value lots = Value::array();
  // The lots are numbered 1 to 6 in the order of the titles above.
  int n = 1;
  for (const char* t : kTitres) lots.push(emptySection(n++, t));
  return lots;
}

Value echeancesParDefaut() {
  // The four percentages sum to 100 (30 + 30 + 20 + 20).
  static const std::pair<const char*, int> kEcheances[] = {
      {"Acompte à la signature du devis", 30},
      {"Situation n°1 — Terrassements / Fondations", 30},
      {"Situation n°2 — Structure / Élévation", 20},
      {"Solde à réception des travaux", 20},
  };
  Value liste = Value::array();
  for (const auto& [label, pct] : kEcheances) {
    Value e = Value::object();
    e.set("id", nextId());
    e.set("label", label);
    e.set("pct", pct);
    liste.push(std::move(e));
  }
  return liste;
}

Value planningParDefaut() {
  // Today's date is read once, so both dates are the same day even when the call runs across
  // midnight.
  const std::string aujourdhui = aujourdhuiIso();
  Value p = Value::object();
  p.set("dateDebut", aujourdhui);
  p.set("dateEtablissement", aujourdhui);
  p.set("heuresJour", 7);
  p.set("effectif", 2);
  p.set("effectifs", Value::object());
  p.set("durees", Value::object());
  p.set("attentes", Value::object());
  p.set("chevauchements", Value::object());
  return p;
}

Value metreVide() {
  Value m = Value::object();
  m.set("postes", Value::array());
  return m;
}

Value cctpVide() {
  Value c = Value::object();
  c.set("generalites", "");
  c.set("lots", Value::object());
  c.set("articles", Value::object());
  return c;
}

Value ccapDefaut(bool france) {
  Value c = Value::object();
  // A French pack gets a public market and the BT01 index; any other pack gets a private market
  // and an empty index.
  c.set("typeMarche", france ? "public" : "prive");
  c.set("referentiel", "");
  c.set("maitreOuvrageQualite", "");
  c.set("delaiMois", 12);
  c.set("preparationJours", 30);
  c.set("formePrix", "global et forfaitaire");
  c.set("variationPrix", "ferme actualisable");
  c.set("indice", france ? "BT01" : "");
  c.set("avancePct", 5);
  c.set("retenuePct", 5);
  c.set("delaiPaiementJours", 30);
  c.set("penaliteRetard", "1/3000 du montant HT du marché par jour calendaire de retard");
  c.set("penaliteReunion", 100);
  c.set("gpaMois", 12);
  c.set("sousTraitance", true);
  c.set("variantes", false);
  c.set("derogations", "");
  c.set("clausesParticulieres", "");
  return c;
}

State etatInitial(const PaysDevis& pays) {
  State s;
  s.devisNumero = "";
  s.dateDevis = aujourdhuiIso();
  s.sections = initialSections();
  s.tvaRate = pays.tvaDefaut;
  s.echeances = echeancesParDefaut();
  s.metre = metreVide();
  s.planning = planningParDefaut();
  s.cctp = cctpVide();
  s.ccap = ccapDefaut(pays.code == "FR");
  // The empty() check keeps front() from being called on an empty list; articleLot is then "".
  s.fenetres.articleLot = LOTS_OFFICIELS().empty() ? std::string() : LOTS_OFFICIELS().front();
  s.impression = Value::object();
  for (const char* doc : {"devis", "besoins", "metre"}) s.impression.set(doc, "portrait");
  for (const char* doc : {"planning", "sousDetails", "situations"}) s.impression.set(doc, "paysage");
  return s;
}

// ---- Reading records ------------------------------------------------------

std::string champTexte(const Value& v) {
  // Numbers, booleans, arrays and objects take their text from texteJs.
  switch (v.type()) {
    case json::Type::Null: return "";
    case json::Type::String: return v.str();
    default: return texteJs(v);
  }
}

bool estVideOuNul(const Value& v) { return v.isNull() || (v.isString() && v.str().empty()); }

namespace {

// For bases 2 and 8 only '0' up to base-1 pass; base 16 also accepts a to f in either case.
bool chiffreDans(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < static_cast<char>('0' + base);
}

// StringToNumber of ECMAScript.
double texteVersNombre(const std::string& brut) {
  // Hex, octal and binary prefixes take no sign. For example, "  0x1F " is trimmed to "0x1F" and
  // read as 1*16 + 15 = 31, while "-0x10" goes down the decimal path and gives NaN at the 'x'.
  const std::string t = trimJs(brut);
  if (t.empty()) return 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The size check sends "0x" alone to the decimal path, where the 'x' is left unread and the
  // result is NaN.
  if (t.size() > 2 && t[0] == '0') {
    int base = 0;
    char x = t[1];
    if (x == 'x' || x == 'X') base = 16;
    if (x == 'o' || x == 'O') base = 8;
    if (x == 'b' || x == 'B') base = 2;
    if (base) {
      double v = 0;
      for (std::size_t i = 2; i < t.size(); ++i) {
        if (!chiffreDans(t[i], base)) return nan;
        // OR-ing with 0x20 lowercases a letter digit, so 'F' and 'f' both give 15.
        int c = t[i] <= '9' ? t[i] - '0' : (t[i] | 0x20) - 'a' + 10;
        v = v * base + c;
      }
      return v;
    }
  }
  std::size_t i = 0;
  bool negatif = false;
  if (t[i] == '+' || t[i] == '-') negatif = t[i++] == '-';
  // compare() returns 0 only when the rest of the text is exactly "Infinity", so "+Infinity" gives
  // +inf and "Infinityx" gives NaN.
  if (t.compare(i, std::string::npos, "Infinity") == 0)
    return negatif ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
  std::size_t debut = i;
  bool chiffres = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, chiffres = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, chiffres = true;
  }
  // At least one digit must appear before or after the point: ".5" and "5." pass, while "." or
  // "e3" alone give NaN.
  if (!chiffres) return nan;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exp = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, exp = true;
    if (!exp) return nan;
  }
  // Any character left unread, such as "12abc", makes the whole text NaN.
  if (i != t.size()) return nan;
  // Only the unsigned part from debut is parsed; the sign read earlier is applied afterwards.
  double v = lireNombreDecimal(std::string_view(t).substr(debut));
  return negatif ? -v : v;
}

}  // namespace

double nombreJs(const Value& v) {
  switch (v.type()) {
    case json::Type::Null: return 0;
    // An array is read through its texteJs text, and an object falls to NaN.
    case json::Type::Bool: return v.boolOr(false) ? 1 : 0;
    case json::Type::Number: return v.numberOr(0);
    case json::Type::String: return texteVersNombre(v.str());
    case json::Type::Array: return texteVersNombre(texteJs(v));
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

namespace {

// Only a text id matches: a record whose id is the number 5 never matches "5".
bool memeId(const Value& rec, std::string_view id) {
  const Value* v = rec.find("id");
  return v && v->isString() && v->str() == id;
}

Value* trouverDans(Value& liste, std::string_view id) {
  for (Value& e : liste.items())
    if (memeId(e, id)) return &e;
  return nullptr;
}

}  // namespace

Value* findSection(State& s, std::string_view secId) { return trouverDans(s.sections, secId); }

const Value* findSection(const State& s, std::string_view secId) {
  for (const Value& e : s.sections.items())
    if (memeId(e, secId)) return &e;
  return nullptr;
}

// Returns null when the lot is missing, has no "lignes" array, or holds no line with that id.
Value* findLine(State& s, std::string_view secId, std::string_view lineId) {
  Value* sec = findSection(s, secId);
  if (!sec) return nullptr;
  Value* lignes = sec->find("lignes");
  if (!lignes || !lignes->isArray()) return nullptr;
  return trouverDans(*lignes, lineId);
}

// A line counts only when its designation is a text that blancJs does not find blank; a numeric
// designation never counts.
bool ligneRetenue(const Value& l) {
  if (!l.isObject()) return false;
  const Value& d = l["designation"];
  return d.isString() && !blancJs(d.str());
}

std::vector<const Value*> lignesRetenues(const Value& sec) {
  std::vector<const Value*> r;
  for (const Value& l : sec["lignes"].items())
    if (ligneRetenue(l)) r.push_back(&l);
  return r;
}

// These are the lines left out of the quote that still carry a nonzero quantity or price.
std::vector<const Value*> lignesIncompletes(const Value& sec) {
  std::vector<const Value*> r;
  for (const Value& l : sec["lignes"].items())
    if (l.isObject() && !ligneRetenue(l) && (num(l["quantite"]) != 0 || num(l["pu"]) != 0))
      r.push_back(&l);
  return r;
}

std::string lotLabelDebut(const State& s, const Value& sec) { return "Lot " + numeroAffiche(s, sec) + " — "; }

std::string lotLabelTva(const State& s, const Value& sec) {
  return " (TVA " + pctFr(tauxTvaEffectif(sec, s.tvaRate)) + " %)";
}

std::string lotLabel(const State& s, const Value& sec) {
  return lotLabelDebut(s, sec) + texteIsoleSiBesoin(champTexte(sec["titre"]));
}

std::string lotLabelAvecTva(const State& s, const Value& sec) { return lotLabel(s, sec) + lotLabelTva(s, sec); }

std::unordered_map<std::string, std::string> numerosLignesDevis(const State& s) {
  return numerosLignesDevis(s, 0, s.sections.size());
}

// Bounds are clamped: fin goes no further than the lot count and debut no further than fin, so a
// range that lies outside the list yields an empty table.
std::unordered_map<std::string, std::string> numerosLignesDevis(const State& s, std::size_t debut, std::size_t fin) {
  const auto& lots = s.sections.items();
  fin = std::min(fin, lots.size());
  debut = std::min(debut, fin);
  std::unordered_map<std::string, std::string> numeros;
  // Room for every line at once: no table grown again and again.
  std::size_t lignes = 0;
  for (std::size_t i = debut; i < fin; ++i) lignes += lots[i]["lignes"].size();
  numeros.reserve(lignes);
  // Continuous numbering counts the retained lines of the lots before.
  long long continu = 0;
  // With DCE numbering the continuous count is not used, so the lots before the range are not
  // walked.
  if (!s.numerotationDCE) {
    for (std::size_t i = 0; i < debut; ++i) {
      for (const Value& l : lots[i]["lignes"].items()) continu += ligneRetenue(l) ? 1 : 0;
    }
  }
  // After the range, only a line sharing an identifier with one inside
  // matters (the later line's number is the one the table keeps): the
  // range's identifiers, read in place, tell them apart without copies.
  std::unordered_set<std::string_view> dansLaPlage;
  bool autresIdentifiants = false;  // some not a text: the table is asked
  // When the whole list is asked for, no line lies after the range, so the identifier set is never
  // filled.
  const bool toutes = debut == 0 && fin == lots.size();
  for (std::size_t i = debut; i < lots.size(); ++i) {
    const Value& sec = lots[i];
    const bool dedans = i < fin;
    // Past the range, an empty table means no later line can overwrite an entry, so the walk
    // stops.
    if (!dedans && numeros.empty()) break;
    long long rang = 0;
    std::string lot;
    if (s.numerotationDCE) lot = numeroAffiche(s, sec);
    for (const Value& l : sec["lignes"].items()) {
      if (!ligneRetenue(l)) continue;
      ++rang;
      ++continu;
      const Value& idBrut = l["id"];
      // Past the range, a text id absent from the range's ids is skipped without building a
      // string, unless some id inside the range was not a text.
      if (!dedans && idBrut.isString() && !autresIdentifiants && !dansLaPlage.count(idBrut.str())) continue;
      std::string id = champTexte(idBrut);
      // A later line only ever overwrites an entry for an id already in the table; it never adds
      // one.
      if (!dedans && numeros.find(id) == numeros.end()) continue;
      if (dedans && !toutes) {
        if (idBrut.isString()) dansLaPlage.insert(idBrut.str());
        else autresIdentifiants = true;
      }
      if (s.numerotationDCE) {
        const Value& ref = l["refDCE"];
        // rang and continu count retained lines only. In DCE mode a truthy refDCE wins; otherwise
        // lot "3" and its second retained line give "3.2". In continuous mode, four retained lines
        // in earlier lots make this lot's third retained line "7".
        numeros.insert_or_assign(std::move(id), ref.truthy() ? champTexte(ref) : lot + "." + std::to_string(rang));
      } else {
        numeros.insert_or_assign(std::move(id), std::to_string(continu));
      }
    }
  }
  return numeros;
}

// ---- Quote numbers --------------------------------------------------------

bool numeroEstBrouillon(const Value& devisNumero) {
  // A falsy number is a draft; otherwise the number is trimmed, uppercased and compared, so "
  // brouillon " is a draft too.
  if (!devisNumero.truthy()) return true;
  return texte::majuscules(trimJs(champTexte(devisNumero))) == NUMERO_BROUILLON;
}

namespace {

// The quote date as JavaScript's new Date(date + "T00:00:00") reads it
// (days beyond the month's end roll over); today's local date otherwise.
dates::Date dateDeReference(const Value& dateISO) {
  std::string t = dateISO.isString() ? dateISO.str() : champTexte(dateISO);
  auto chiffres = [&](std::size_t a, std::size_t n) {
    int v = 0;
    for (std::size_t i = a; i < a + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return -1;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  // Days past the month's end roll over: 2026-02-30 is Feb 1 plus 29 days, which gives March 2.
  // Month 13 or day 0 fall back to today's local date.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    int a = chiffres(0, 4), m = chiffres(5, 2), j = chiffres(8, 2);
    if (a >= 0 && m >= 1 && m <= 12 && j >= 1 && j <= 31)
      return dates::dateDepuisJours(dates::joursDepuisDate({a, m, 1}) + j - 1);
  }
  std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  localtime_r(&maintenant, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Pads on the left up to two characters; longer text is kept as it is.
std::string deuxChiffres(std::string s) {
  while (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

NumeroDevis numeroDevisSuivant(const Value& dateISO, double numero, std::optional<int> anneeServeur) {
  dates::Date ref = dateDeReference(dateISO);
  NumeroDevis r;
  // The server year replaces only the year; the month still comes from the quote date.
  r.annee = anneeServeur ? *anneeServeur : ref.annee;
  r.numero = numero;
  // For example, number 7, month 9 and year 2026 give "07/09" followed by "2026", that is
  // "07/092026".
  r.texte = deuxChiffres(json::numberToText(numero)) + "/" + deuxChiffres(std::to_string(ref.mois)) +
            std::to_string(r.annee);
  return r;
}

int preparerNumeroDefinitif(const State& s) { return dateDeReference(s.dateDevis).annee; }

std::string terminerNumeroDefinitif(State& s, int annee, double numero) {
  NumeroDevis n = numeroDevisSuivant(s.dateDevis, numero, annee);
  s.devisNumero = n.texte;
  return n.texte;
}

void attribuerNumeroSiVide(State& s) {
  // A number made only of whitespace also becomes the draft marker.
  if (trimJs(champTexte(s.devisNumero)).empty()) s.devisNumero = NUMERO_BROUILLON;
}

// ---- Changing lots and lines ----------------------------------------------

std::size_t nombreLignesDevis(const ChampsDevis& s) {
  // Counts every line, retained or not; a lot whose "lignes" is not an array adds nothing.
  std::size_t n = 0;
  for (const Value& sec : s.sections.items()) {
    const Value& lignes = sec["lignes"];
    if (lignes.isArray()) n += lignes.size();
  }
  return n;
}

std::string refusLigneEnPlus() {
  return "Ligne non ajoutée : ce devis compte déjà " + limites::depassement(limites::LIGNES_DEVIS, limites::LIGNES_DEVIS.max);
}

bool addLine(State& s, std::string_view secId) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  // The limit applies to the whole quote, not to each lot.
  if (nombreLignesDevis(s) >= limites::LIGNES_DEVIS.max) return false;
  Value* lignes = sec->find("lignes");
  if (!lignes) lignes = &sec->set("lignes", Value::array());
  lignes->items().push_back(emptyLine());
  return true;
}

bool removeLine(State& s, std::string_view secId, std::string_view lineId) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  Value* lignes = sec->find("lignes");
  if (!lignes || !lignes->isArray()) return false;
  auto& v = lignes->items();
  auto it = std::find_if(v.begin(), v.end(), [&](const Value& l) { return memeId(l, lineId); });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

bool setChampLigne(State& s, std::string_view secId, std::string_view lineId,
                   std::string_view champ, std::string texte) {
  // Any field outside these four is refused, and nothing changes.
  if (champ != "designation" && champ != "unite" && champ != "quantite" && champ != "pu")
    return false;
  Value* l = findLine(s, secId, lineId);
  if (!l) return false;
  // The value is stored as text even for quantite and pu, as a typed value would be.
  l->set(champ, std::move(texte));
  return true;
}

double nextAvailableNumero(const State& s) {
  // With no lots the first number is 1; otherwise it is the largest num plus one, so numbers 1, 2
  // and 5 give 6.
  if (s.sections.items().empty()) return 1;
  double max = -std::numeric_limits<double>::infinity();
  for (const Value& sec : s.sections.items()) max = std::max(max, num(sec["numero"]));
  return max + 1;
}

void sortSectionsByNumero(State& s) {
  auto& v = s.sections.items();
  if (!multiBlocsActifs(s)) {
    // A stable sort keeps lots with equal numbers in their current order.
    std::stable_sort(v.begin(), v.end(), [](const Value& a, const Value& b) {
      return num(a["numero"]) < num(b["numero"]);
    });
    return;
  }
  // With buildings shown, the lots of one building stay together: buildings
  // in their order, lots by number within each.
  std::stable_sort(v.begin(), v.end(), [&s](const Value& a, const Value& b) {
    // The building's rank is compared first; lot numbers decide only within the same building.
    const std::size_t ba = rangBlocDuLot(s, a), bb = rangBlocDuLot(s, b);
    if (ba != bb) return ba < bb;
    return num(a["numero"]) < num(b["numero"]);
  });
}

std::optional<std::string> addSection(State& s, std::string_view choix, Dialogues& d) {
  std::string titre;
  // An empty choice only shows the alert, and no lot is added.
  if (choix.empty()) {
    d.alerter("Choisissez d'abord un lot dans la liste.");
    return std::nullopt;
  }
  if (choix == "__custom__") {
    std::optional<std::string> nom = d.demander("Nom du lot personnalisé :", "Nouveau lot");
    if (!nom) return std::nullopt;
    titre = trimJs(*nom);
    // Cancelling the prompt, or giving a name that is blank once trimmed, adds nothing.
    if (titre.empty()) return std::nullopt;
  } else {
    titre = std::string(choix);
  }
  Value lot = emptySection(nextAvailableNumero(s), titre);
  // When buildings are on, the blocks are made valid first and the new lot joins the last
  // building.
  if (s.multiBlocs) {
    assurerBlocsValides(s);
    const auto& blocs = s.blocs.items();
    if (!blocs.empty()) lot.set("blocId", blocs.back()["id"]);
  }
  // The id is read before the record is moved into the list.
  std::string id = lot["id"].str();
  s.sections.items().push_back(std::move(lot));
  // Sorting may move the new lot, so its id is returned rather than its position.
  sortSectionsByNumero(s);
  return id;
}

bool renumberSection(State& s, std::string_view secId, Value numero) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  // The number is stored as given, whether text or number; the sort then reads it through num.
  sec->set("numero", std::move(numero));
  sortSectionsByNumero(s);
  return true;
}

bool removeSection(State& s, std::string_view secId) {
  auto& v = s.sections.items();
  auto it = std::find_if(v.begin(), v.end(), [&](const Value& l) { return memeId(l, secId); });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

bool renommerSection(State& s, std::string_view secId, std::string titre) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  sec->set("titre", std::move(titre));
  return true;
}

bool setTvaSection(State& s, std::string_view secId, std::string texte) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  // A rate that is blank once trimmed becomes null, and the lot follows the quote's rate again.
  if (trimJs(texte).empty())
    sec->set("tvaRate", nullptr);
  else
    sec->set("tvaRate", std::move(texte));
  return true;
}

bool setMotifSection(State& s, std::string_view secId, std::string texte) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  sec->set("tvaMotif", std::move(texte));
  return true;
}

// ---- Payment schedule -----------------------------------------------------

std::string addEcheance(State& s) {
  Value e = Value::object();
  // The new instalment starts at 0 % under a placeholder label; its id lets the caller find it
  // again.
  std::string id = nextId();
  e.set("id", id);
  e.set("label", "Nouvelle échéance");
  e.set("pct", 0);
  s.echeances.items().push_back(std::move(e));
  return id;
}

bool removeEcheance(State& s, std::string_view id) {
  auto& v = s.echeances.items();
  auto it = std::find_if(v.begin(), v.end(), [&](const Value& e) { return memeId(e, id); });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

bool setChampEcheance(State& s, std::string_view id, std::string_view champ, std::string texte) {
  // Only the label and the percentage can be set; any other field returns false.
  if (champ != "label" && champ != "pct") return false;
  Value* e = trouverDans(s.echeances, id);
  if (!e) return false;
  e->set(champ, std::move(texte));
  return true;
}

// ---- New blank quote ------------------------------------------------------

bool confirmerNouveauDevis(Dialogues& d) {
  return d.confirmer("Fermer le devis en cours et repartir d'un devis vierge ?");
}

void reinitialiserDevis(State& s, const PaysDevis& pays) {
  // Fields not reset here (date, rate, motive, schedule, planning, take-off, company data) keep
  // their values. Because the number is emptied first, the closing attribuerNumeroSiVide always
  // sets it to "BROUILLON".
  s.devisNumero = "";
  s.statut = "brouillon";
  s.clientNom = "";
  s.clientAdresse = "";
  s.objet = "";
  s.adresseChantier = "";
  s.sections = initialSections();
  s.multiBlocs = false;
  s.blocs = Value::array();
  s.remise = 0;
  s.situations = Value::array();
  s.commandes = Value::array();
  s.planningActualise = nullptr;
  s.cctp = cctpVide();
  s.ccap = ccapDefaut(pays.code == "FR");
  s.numerotationDCE = false;
  s.dceSource = nullptr;
  s.metreIA = Value::array();
  s.fenetres.situationsOuvert = false;
  s.fenetres.commandesOuvert = false;
  attribuerNumeroSiVide(s);
}

}  // namespace qv
