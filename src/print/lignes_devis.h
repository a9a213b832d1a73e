// The rows of the client quote's detail table, worked out once for the
// printed quote (print/devis_client.cpp) and the Word quote
// (print/devis_docx.cpp): which bands and lines it shows in which order,
// each line's number and figures, and the total rows under them. Each
// format only writes the rows in its own markup.
#pragma once

#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"
#include "print/largeur_texte.h"

namespace qv {

struct LigneDetailDevis {
  enum class Genre { bloc, lot, ligne };
  Genre genre = Genre::ligne;
  // A building band: the building's name.
  std::string nomBloc;
  // A lot band: the lot, whose label (with its tax rate) each format writes.
  const json::Value* lot = nullptr;
  // A priced line: its number, texts as typed, and its figures as shown
  // (the amount exactly as the totals count it: the rounded line total).
  std::string numero, designation, quantite, unite, prixUnitaire, montant;
};
// Only lots with a retained line; a building band where the building
// changes (buildings shown), a lot band before each lot (more than one lot).
std::vector<LigneDetailDevis> lignesDetailDevis(const State& s);

struct LigneTotalDevis {
  enum class Genre { total, mention, ttc };
  Genre genre = Genre::total;
  std::string libelle;  // a mention row: the mention
  std::string valeur;
};
// Total before discount, the discount and the total after it (when there
// is a discount), one tax row per rate followed by its mention, the total
// with tax.
std::vector<LigneTotalDevis> lignesTotauxDevis(const Totaux& t);

struct RecapBloc {
  std::string id;
  std::string nom;
  double montant = 0;  // net before discount of its lots
};
// The buildings with their amount, in the order of `blocs`: empty unless
// grouping by building is shown; lots without a retained line or without a
// building count nothing.
std::vector<RecapBloc> recapParBlocDevis(const State& s);

// The figure columns of the quote's detail table and of its recap by
// building, each with its minimum width: the print and the Word quote give
// them the widths that hold every figure the quote shows in them.
struct ColonnesChiffresDevis {
  ColonneChiffres quantite, prixUnitaire, montant, recap;
};
// Widens the columns to the quote's figures: the lines' quantity, unit
// price and amount, the total rows' amounts, the total with tax and the
// buildings' totals (at the lines' size), drawn at the format's sizes.
void tenirChiffresDevis(const State& s, const Totaux& t, const TaillesChiffres& tailles, ColonnesChiffresDevis& c);

// An amount as the quote's documents show it: the money figure and the
// currency's symbol.
std::string montantDevis(double v);

}  // namespace qv
