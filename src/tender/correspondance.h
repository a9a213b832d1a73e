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
#include <cstddef>
#include <memory>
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
  std::size_t articlesLus = 0;  // of the catalogue, indexed a few at a time
};
IndexCatalogue indexerCatalogue(const json::Value& catalogue);
// The same a few articles at a time: indexes up to `n` more articles of
// `catalogue` (at least one; the same catalogue, unchanged, at each call),
// true once every one is.
bool indexerCatalogue(IndexCatalogue& index, const json::Value& catalogue, std::size_t n);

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

// What applying an article (or nothing) writes on a line, made apart from
// the line: the copy of its breakdown, the price it gives, the result.
struct SousDetailApplique {
  const json::Value* article = nullptr;
  json::Value sousDetail;
  json::Value pu;
  json::Value dce;
};
SousDetailApplique sousDetailApplique(const json::Value* article, std::string_view mode, double score);
// Writes it on the line, as appliquerSousDetail does.
void poserSousDetail(json::Value& ligne, SousDetailApplique&& a);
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

// What the pass decides for a line from its candidates: the best article
// of the same unit at SEUIL_AUTO or above ("auto"), else the first of the
// same unit at SEUIL_ANALOGIE or above ("analogie"), else nothing ("aucun").
struct ChoixAssociation {
  const json::Value* article = nullptr;
  const char* mode = "aucun";
  double score = 0;
};
ChoixAssociation choixAssociation(const std::vector<CandidatSousDetail>& candidats);

// The matching pass over every lot of the quote against its catalogue, in
// one go.
ComptesAssociation associerSousDetailsDCE(State& s);

// A line of the quote by its position (lot, line).
struct PositionLigne {
  std::size_t lot = 0;
  std::size_t ligne = 0;
};

// The same pass in steps, so that a long tender never holds the page: the
// lines to price and the catalogue are taken when it begins, each step
// prices a few more lines apart from the quote (which it only reads), and
// the end writes them all on the quote at once. A pass left unfinished
// changes nothing. Its outcome is that of associerSousDetailsDCE on the
// same quote, to the byte.
struct PasseAssociation {
  // The pass's own copy of the catalogue (the index and the results point
  // into it, wherever the record is moved); none when the pass reads the
  // quote's own (commencerAssociationSurPlace).
  std::unique_ptr<json::Value> catalogue;
  IndexCatalogue index;
  std::vector<PositionLigne> lignes;  // the lines to price, in lot and line order
  std::vector<std::string> ids;       // their identifiers when the pass began
  std::vector<int> familles;          // the family of each one's lot
  std::vector<SousDetailApplique> resultats;  // of lignes[0, resultats.size())
  // The candidates each line was chosen from (the same range): the
  // report's lists offer them, without scoring the line again.
  std::vector<std::vector<CandidatSousDetail>> candidats;
  ComptesAssociation comptes;
  // The catalogue indexed, then the lines listed lot by lot
  // (preparerAssociation), before any line is priced.
  bool indexee = false;
  std::size_t lotsListes = 0;
  bool listee = false;
};
PasseAssociation commencerAssociation(const State& s);
// The same reading the catalogue of `s` where it is, without a copy: for a
// quote that nothing but the pass touches until its end (the import's new
// quote), whose catalogue the index and the results then point into.
// Without `preparer`, its catalogue is not indexed nor its lines listed yet:
// preparerAssociation does it a little at a time (up to `n` articles of the
// catalogue, or up to `n` lots, at least one), true once all is done; the
// pass prices nothing before.
PasseAssociation commencerAssociationSurPlace(const State& s, bool preparer = true);
bool preparerAssociation(PasseAssociation& p, const State& s, std::size_t n);
bool associationFinie(const PasseAssociation& p);
// Prices up to `n` more lines (at least one) of `s`, the quote the pass
// began on, unchanged since; true once every line is priced.
bool avancerAssociation(PasseAssociation& p, const State& s, std::size_t n);
// Writes the results of a finished pass on the lines of `s` (the quote it
// read, unchanged since); its counts. False, and nothing written, when a
// line is no longer where the pass found it.
bool terminerAssociation(State& s, PasseAssociation&& p, ComptesAssociation& comptes);
// The same writing, which frees nothing: each line's former breakdown,
// price and result are left in the pass's results in place of those
// written (a member the line did not have, as null), for the caller to
// free a few at a time (a large quote's are tens of thousands of values,
// and their freeing was most of the writing's time). The quote it leaves
// is the one terminerAssociation leaves, to the byte.
bool ecrireAssociation(State& s, PasseAssociation& p, ComptesAssociation& comptes);

}  // namespace qv
