// Matching tender lines against the company's catalogue: keywords of the
// designations, normalised units and lot families give each catalogue
// article a score; the best article of the same unit prices the line with a
// copy of its breakdown ("auto" when sure, "analogie" to be verified), or
// nothing is applied ("aucun": a price to type). A choice made by the user
// ("manuel") survives every later pass.
//
// A line's result is its member `dce`: {mode, score, titre} (plus the
// members that documents made elsewhere may carry, kept as they are).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr double SEUIL_AUTO = 0.7;
inline constexpr double SEUIL_ANALOGIE = 0.25;
// Bonus and penalty of the units, bonus of the lot family.
inline constexpr double BONUS_MEME_UNITE = 0.08;
inline constexpr double MALUS_AUTRE_UNITE = 0.25;
inline constexpr double BONUS_MEME_FAMILLE = 0.06;
inline constexpr std::size_t NB_CANDIDATS = 6;

// Lower case, canonical decomposition without the marks U+0300..U+036F,
// "œ" written "oe".
std::string _normTxt(std::string_view texte);
// The keywords of a text, once each, in order.
std::vector<std::string> _motsCles(std::string_view texte);
// The unit normalised and mapped through its synonyms ("m²" -> "m2").
std::string _uniteNorm(std::string_view unite);
// 2 × common / (|A| + |B|), a near-match of 5 leading characters counting
// 0.7; 0 when either list is empty.
double _similarite(const std::vector<std::string>& a, const std::vector<std::string>& b);
// The family of a lot title (1 to 17, or the number that begins it), 0
// when none.
int familleLot(std::string_view titre);

// What the matching reads of the catalogue, computed once for the whole
// catalogue as it is at that moment, then shared by every line: each
// article's unit and lot family (as numbers), its keyword count, and for
// each keyword and each 5-character prefix of a keyword of five or more
// characters, the articles that have it (in catalogue order). A line's
// score then only visits the articles that share a word or a prefix with
// it; every other article scores by its unit and family alone.
struct IndexCatalogue {
  std::vector<const json::Value*> entrees;
  std::vector<int> unites;     // -1: no unit
  std::vector<int> familles;   // 0: none
  std::vector<int> nbMots;
  std::unordered_map<std::string, int> dictionnaireUnites;
  std::unordered_map<std::string, int> dictionnaire;
  std::unordered_map<std::string, int> dictionnairePrefixes;
  std::vector<std::vector<int>> articlesDuMot;      // by word number
  std::vector<std::vector<int>> articlesDuPrefixe;  // by prefix number, each article once
};
IndexCatalogue indexerCatalogue(const json::Value& catalogue);

struct CandidatSousDetail {
  const json::Value* entree;
  double score = 0;
  bool memeUnite = false;
};
// The six highest-scored articles, highest first (ties in catalogue order).
std::vector<CandidatSousDetail> candidatsSousDetail(const IndexCatalogue& index, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot);
// The same with the lot's family already computed (familleLot of its title).
std::vector<CandidatSousDetail> candidatsSousDetail(const IndexCatalogue& index, std::string_view designation,
                                                    std::string_view unite, int familleDuLot);
std::vector<CandidatSousDetail> candidatsSousDetail(const json::Value& catalogue, std::string_view designation,
                                                    std::string_view unite, std::string_view titreLot);

// Applies an article (a copy of its breakdown, the price it gives, the
// result) or nothing (`article` null: no breakdown, empty price, "aucun").
void appliquerSousDetail(json::Value& ligne, const json::Value* article, std::string_view mode, double score);

// Whether the matching pass may price the line.
bool ligneAEstimer(const json::Value& ligne);

struct ComptesAssociation {
  int autoAssocies = 0;  // "auto"
  int analogie = 0;
  int aucun = 0;
};
// The matching pass over every lot of the quote against its catalogue.
ComptesAssociation associerSousDetailsDCE(State& s);

}  // namespace qv
