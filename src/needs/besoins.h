// The site's needs derived from the price breakdowns of the quote's lines:
// per lot and for the whole site, supplies, equipment and labour merged by
// article; the cross table of one category, article by lot; the split of
// supplies between buildings; and the economic analysis of every line that
// carries a breakdown (cost, sale, margin, share).
//
// These records are the one source of the needs screen, the printed needs
// document, its page export and the supplier price requests, so every one
// of them shows the same figures. Every function reads the state afresh and
// changes nothing; nothing is rounded but where said (each document rounds
// when it writes).
//
// Articles are the same when their keys are equal: code (or ""), "|",
// designation, "|", unit (case and spaces count). Every list is sorted by
// amount, largest first, ties in the order first met.
//
// A line's quantity is read strictly (a plain decimal, comma accepted, not
// negative), as the quote's totals read it: a quantity or a price that the
// totals refuse counts as quantity 0 here too, so a refused value never
// feeds the needs while it stays out of the totals.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

struct LigneBesoin {
  std::string code;  // "" when none
  std::string lien;  // "" when none (not kept by the site totals)
  std::string designation;
  std::string unite;
  double quantite = 0;  // unrounded
  double pu = 0;        // unit price of the first component met
  double montant = 0;   // each contribution at its own component's price
};

struct LotBesoins {
  std::string titre;                 // lotLabel
  std::optional<std::string> blocId; // the lot's building
  std::vector<LigneBesoin> fourniture, materiel, mainOeuvre;
  int lignesSansSD = 0;              // retained lines without breakdown
};

struct TotauxBesoins {
  std::vector<LigneBesoin> fourniture, materiel, mainOeuvre;
  double totalFourniture = 0, totalMateriel = 0, totalMainOeuvre = 0;
  double deboursSec = 0;  // the three totals added
  double heures = 0;      // labour quantities added, whatever their unit
};

struct LigneCroisement {
  std::string code, designation, unite;
  std::vector<double> parLot;  // in the order of lotsTitres, 0 when unused
  double total = 0;
  double pu = 0;
  double montantTotal = 0;
};

struct CroisementBesoins {
  std::vector<std::string> lotsTitres;
  std::vector<LigneCroisement> lignes;
};

struct LigneAnalyse {
  std::string lot;  // lotLabelAvecBloc
  std::string designation, unite;
  double quantite = 0;
  double fournU = 0, matU = 0, moU = 0, deboursU = 0;  // rounded
  double coef = 0;
  std::string coefTexte;  // the coefficient as stored
  double puVenteBrut = 0;
  double puVente = 0;  // net of discount, rounded (display)
  double deboursTotal = 0, venteTotal = 0, marge = 0, margePct = 0, part = 0;
};

struct AnalysePrix {
  std::vector<LigneAnalyse> lignes;
  double venteGlobale = 0, deboursGlobal = 0, remisePct = 0, margeGlobale = 0, margePctGlobale = 0;
};

enum class Categorie { fourniture, materiel, mainOeuvre };

std::string cleArticle(std::string_view code, std::string_view designation, std::string_view unite);
std::string cleArticle(const LigneBesoin& l);

// The line's quantity as the needs count it: the strict reading of the
// totals (comma accepted, not negative); 0 when the quantity or the price
// is refused.
double quantiteLigneBesoins(const json::Value& ligne);
// The line carries a breakdown record.
bool aSousDetail(const json::Value& ligne);

std::vector<LotBesoins> calculerBesoins(const State& s);

// Articles of one list merged by key, in the order first met.
class FusionArticles {
 public:
  LigneBesoin& article(const std::string& cle, bool& nouveau);
  std::vector<LigneBesoin> liste() &&;

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<LigneBesoin> lignes_;
};

// A fingerprint of what the needs read of the quote: each lot's lines and
// fields as they are, and the buildings and their numbering (the lots'
// labels). Equal fingerprints give the same needs; any change to a line or
// a lot changes it (but for a collision of 64-bit hashes). Worked out over
// the quote by empreinteBesoins, and by LectureBesoins over what it read,
// each line as it read it.
class EmpreinteBesoins {
 public:
  void ligne(const json::Value& ligne);
  // A lot's end: its fields but its lines, its line count, and the
  // quote's fields its label reads.
  void finLot(const State& s, const json::Value& sec, std::size_t lignes);
  std::uint64_t valeur() const { return h_; }

 private:
  std::uint64_t h_ = 0x9e3779b97f4a7c15ULL;
};
std::uint64_t empreinteBesoins(const State& s);

// The needs (calculerBesoins) and the price analysis (analyseParArticle)
// read a few lines at a time, so that a long quote is read over several
// tasks. The reading keeps positions, never references into the quote:
// each call reads the quote afresh from where the last one stopped (a quote
// changed in between gives figures mixing the two, never a fault; the
// caller reads it again). Read in one call, it gives exactly what the two
// functions give.
class LectureBesoins {
 public:
  LectureBesoins(bool besoins, bool analyse);
  // Reads up to `lignes` more lines (a lot's end counts as one); true once
  // the quote is read to its end.
  bool lire(const State& s, std::size_t lignes);
  bool finie(const State& s) const;
  // Once read: the lots' needs, the analysis (sorted, with each line's share).
  std::vector<LotBesoins> lots() &&;
  AnalysePrix analyse() &&;
  // The fingerprint of what the needs read (with `besoins`): equal to
  // empreinteBesoins of a quote that holds every line as it was read.
  std::uint64_t empreinte() const { return empreinte_.valeur(); }

 private:
  void lireLigne(const State& s, const json::Value& sec, const json::Value& ligne);
  void finirLot(const State& s, const json::Value& sec);

  bool besoins_, analyse_;
  bool commencee_ = false;
  std::size_t lot_ = 0, ligne_ = 0;
  // The lot being read.
  bool avecSD_ = false;
  int sansSD_ = 0;
  FusionArticles fusions_[3];
  std::string lotAnalyse_;
  std::vector<LotBesoins> lots_;
  AnalysePrix analyseEnCours_;
  EmpreinteBesoins empreinte_;
};
TotauxBesoins totauxBesoins(const std::vector<LotBesoins>& lots);
CroisementBesoins croisementBesoinsParLot(const State& s, const std::vector<LotBesoins>& lots, Categorie c);

// Article key -> (building id -> quantity), only articles spread over more
// than one building; empty without buildings shown.
using RepartitionBlocs = std::map<std::string, std::map<std::string, double>>;
RepartitionBlocs repartitionFournituresParBloc(const State& s);
// "dont Bâtiment A : 12.5, Bâtiment B : 10", or "".
std::string texteRepartitionBloc(const State& s, const RepartitionBlocs& r, std::string_view cle);

AnalysePrix analyseParArticle(const State& s);

// A quantity rounded to three decimals in its plain form with a point and
// no trailing zero ("12.5", "10").
std::string quantiteTexteSimple(double q);

// The list of a category.
const std::vector<LigneBesoin>& liste(const LotBesoins& l, Categorie c);
const std::vector<LigneBesoin>& liste(const TotauxBesoins& t, Categorie c);

}  // namespace qv
