// Buildings of a quote: lots grouped by building ("Bâtiment A", "Bâtiment
// B"...). The grouping changes no total, tax or article number; it keeps the
// lots of one building contiguous so that documents find a building band by
// walking the lots in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

// Most buildings a quote may hold (a typed "1e9" would otherwise never end).
inline constexpr int kMaxBlocs = 100;

// Grouping shown: switched on and at least two buildings.
bool multiBlocsActifs(const State& s);
// "Bâtiment " + index in bijective base 26 (0 A, 25 Z, 26 AA, 702 AAA).
std::string nomBlocParDefaut(long long i);
// Appends a building (default name for the current count when nom is empty);
// returns its identifier.
std::string nouveauBloc(State& s, std::string nom = "");
// At least one building, every lot attached to an existing one (the last).
void assurerBlocsValides(State& s);
// Lots regrouped building by building and renumbered 1..n (grouping shown).
void renumeroterParBloc(State& s);
// Deletes a building, asking first when lots still belong to it; their lots
// go to the building before it (after it for the first one). Returns true
// when the building was removed.
bool supprimerBloc(State& s, std::string_view blocId, Dialogues& d);
// The number-of-buildings field: num of the text rounded (halves up), at
// least 1, at most kMaxBlocs.
int nombreBlocsCible(const json::Value& saisie);
void definirNombreBlocs(State& s, const json::Value& saisie, Dialogues& d);
// The number field shows this.
int nombreBlocsAffiche(const State& s);
// Switching grouping on or off.
void activerMultiBlocs(State& s, bool actif);
// The lot's building selector: a building id, or "__nouveau__" which asks
// for the new building's name. Returns false when nothing changed.
bool deplacerLotVersBloc(State& s, std::string_view secId, std::string_view choix, Dialogues& d);
bool renommerBloc(State& s, std::string_view blocId, std::string nom);
// Position of the lot's building in `blocs`, or the number of buildings when
// it names none (such lots come after every building's lots).
std::size_t rangBlocDuLot(const State& s, const json::Value& sec);
// The building of that id, or nullptr.
const json::Value* trouverBloc(const State& s, std::string_view blocId);
// The number each entry of the sections shows (numeroAffiche), in one pass:
// "2.3" for the third lot of the second building when the lots are
// numbered building by building. Lots whose identifiers are shared take
// their own ranks (numeroAffiche gives them the first one's).
std::vector<std::string> numerosAffiches(const State& s);
// "Bâtiment A — Lot 1 — Titre" when grouping is shown, else lotLabel.
std::string lotLabelAvecBloc(const State& s, const json::Value& sec);

}  // namespace qv
