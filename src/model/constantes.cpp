/*
 * Holds the official lot list, built once on first use and growable at run time, and the lookups
 * over the compiled tables of unit aliases, statuses and stop words. normUnite trims the unit,
 * then tries the alias table on the exact text and again on its upper case. deviserLotDepuisTitre
 * reduces the free title and each official title, without its number prefix, to significant words
 * through normaliserTitre and motsSignificatifs. It then keeps the lot with the most matching
 * words.
 */
#include "model/constantes.h"

#include <algorithm>

#include "model/nombres.h"
#include "model/texte.h"

namespace qv {

namespace {

// The function-local static is initialised on the first call only, so every LOTS_OFFICIELS
// reference and every ajouterLotOfficiel append work on this one list.
std::vector<std::string>& lots() {
  static std::vector<std::string> liste = [] {
    std::vector<std::string> l = {
        "1. INSTALLATION DE CHANTIER",
        "2. DEMOLITION",
        "3. TERRASSEMENT",
        "4. FONDATION",
        "5. SUPERSTRUCTURE",
        "6. MACONNERIE ET CLOISONS",
        "7. PEINTURE ET RAVALEMENT",
        "8. REVETEMENT DES MURS ET DES SOLS",
        "9. ELECTRICITE",
        "10. PLOMBERIE",
        "11. MENUISERIE",
        "12. VRD",
        "13. ETANCHEITE",
        "14. ISOLATION",
        "15. OUVERTURE DE MURS PORTEURS",
        "16. OUVERTURE DE TREMIE",
    };
    // The timber frame and roofing lot of the default additions is in place
    // before anything reads the list.
    l.emplace_back(LOT_CHARPENTE_COUVERTURE);
    return l;
  }();
  return liste;
}

struct Alias {
  std::string_view alias;
  std::string_view unite;
};
// Matched byte for byte; spellings already official, such as "m²" or "U", are absent because
// normUnite returns them unchanged anyway.
constexpr Alias kAlias[] = {
    {"M2", "m²"},  {"M²", "m²"},  {"m2", "m²"},   {"M3", "m³"},     {"M³", "m³"},
    {"m3", "m³"},  {"ML", "ml"},  {"Ml", "ml"},   {"KG", "kg"},     {"Kg", "kg"},
    {"T", "t"},    {"FF", "FORFAIT"}, {"FT", "FORFAIT"}, {"Forfait", "FORFAIT"},
    {"Ens", "ENS"}, {"Ens.", "ENS"}, {"ens.", "ENS"}, {"ens", "ENS"},
    {"u", "U"},    {"PANNEAU", "U"}, {"BARRE", "U"},
};

const Alias* alias(std::string_view u) {
  for (const auto& a : kAlias) {
    if (a.alias == u) return &a;
  }
  return nullptr;
}

// Words shorter than three characters are already dropped by the length test in motsSignificatifs,
// so only entries such as "DES", "LES", "AUX", "SUR" and "SOUS" change its result.
constexpr std::string_view kMotsVides[] = {"DE", "DES", "DU", "LA", "LE", "LES", "ET", "EN",
                                           "AU", "AUX", "D", "L", "A", "SUR", "SOUS", "N"};

// normaliserTitre leaves single blanks and no blank at either end, so splitting on ' ' yields no
// empty words: "Maçonnerie et cloisons" gives "MACONNERIE ET CLOISONS", which gives {"MACONNERIE",
// "CLOISONS"}. An empty text gives no words.
std::vector<std::string> motsSignificatifs(std::string_view texte) {
  std::vector<std::string> mots;
  std::string n = normaliserTitre(texte);
  std::size_t i = 0;
  while (i < n.size()) {
    std::size_t j = n.find(' ', i);
    if (j == std::string::npos) j = n.size();
    std::string mot = n.substr(i, j - i);
    bool vide = std::find(std::begin(kMotsVides), std::end(kMotsVides), mot) != std::end(kMotsVides);
    if (mot.size() >= 3 && !vide) mots.push_back(std::move(mot));
    i = j + 1;
  }
  return mots;
}

// A lot title without its number prefix ("14. ISOLATION" -> "ISOLATION").
std::string_view sansNumero(std::string_view titre) {
  std::size_t i = 0;
  while (i < titre.size() && titre[i] >= '0' && titre[i] <= '9') ++i;
  // A digit run must be followed by '.': "16" comes back whole, while "16." gives an empty title.
  if (i == 0 || i >= titre.size() || titre[i] != '.') return titre;
  ++i;
  while (i < titre.size() && estBlancJs(static_cast<unsigned char>(titre[i]))) ++i;
  return titre.substr(i);
}

}  // namespace

const std::vector<std::string>& LOTS_OFFICIELS() { return lots(); }

// The test is an exact, case-sensitive comparison, so "14. isolation" is appended beside "14.
// ISOLATION".
bool ajouterLotOfficiel(std::string_view titre) {
  auto& l = lots();
  if (std::find(l.begin(), l.end(), titre) != l.end()) return false;
  l.emplace_back(titre);
  return true;
}

// A linear search over the four statuses; an unknown or empty key falls back to the first one.
const Statut& statutDe(std::string_view cle) {
  for (const auto& s : STATUTS) {
    if (s.cle == cle) return s;
  }
  return STATUTS[0];
}

const Statut& statutDe(const json::Value& cle) {
  // A number, null or record key is treated like an unknown key.
  if (!cle.isString()) return STATUTS[0];
  return statutDe(std::string_view(cle.str()));
}

json::Value statutsJson() {
  json::Value liste = json::Value::array();
  for (const auto& s : STATUTS) {
    liste.push(json::Value(json::Value::Object{
        {"cle", s.cle}, {"libelle", s.libelle}, {"couleur", s.couleur}, {"fond", s.fond}}));
  }
  return liste;
}

std::string normUnite(std::string_view u) {
  // Only an empty view gives "U"; a blank-only unit trims to "", matches no alias and comes back
  // empty.
  if (u.empty()) return "U";
  std::string t = trimJs(u);
  // "ft" has no entry, but its upper case "FT" gives "FORFAIT".
  if (const Alias* a = alias(t)) return std::string(a->unite);
  if (const Alias* a = alias(texte::majuscules(t))) return std::string(a->unite);
  return t;
}

std::string normUnite(const json::Value& u) {
  // Falsy values (absent, null, "", 0, false) are no unit.
  if (!u.truthy()) return "U";
  if (u.isString()) return normUnite(std::string_view(u.str()));
  // A truthy non-string, such as a number, goes through its JavaScript text form before
  // normalisation.
  return normUnite(std::string_view(texteJs(u)));
}

std::string normaliserTitre(std::string_view texte) {
  std::string maj = texte::sansAccentsMajuscules(texte);
  std::string sortie;
  // The blank is written only before the next kept character and never while the output is empty,
  // so leading and trailing separators leave nothing. Non-ASCII bytes left after the accent
  // removal count as separators.
  bool blanc = false;
  for (char c : maj) {
    bool garde = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (garde) {
      if (blanc && !sortie.empty()) sortie += ' ';
      blanc = false;
      sortie += c;
    } else {
      blanc = true;
    }
  }
  return sortie;
}

// The score counts the official words found in a title word, or containing one: "TERRASSEMENTS"
// scores for "3. TERRASSEMENT". The strict > keeps the earliest lot on a tie. When every lot
// scores 0, the result is nullopt. The title is returned with its number prefix.
std::optional<std::string> deviserLotDepuisTitre(std::string_view titre) {
  std::vector<std::string> motsTitre = motsSignificatifs(titre);
  if (motsTitre.empty()) return std::nullopt;
  const std::string* meilleur = nullptr;
  int meilleurScore = 0;
  for (const auto& lot : LOTS_OFFICIELS()) {
    int score = 0;
    for (const auto& motLot : motsSignificatifs(sansNumero(lot))) {
      bool trouve = std::any_of(motsTitre.begin(), motsTitre.end(), [&](const std::string& m) {
        return m == motLot || m.find(motLot) != std::string::npos || motLot.find(m) != std::string::npos;
      });
      if (trouve) ++score;
    }
    if (score > meilleurScore) {
      meilleurScore = score;
      meilleur = &lot;
    }
  }
  if (!meilleur) return std::nullopt;
  return *meilleur;
}

}  // namespace qv
