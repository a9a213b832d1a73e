// The company's supplier directory: one list per country kept in the
// company settings, seeded once from the suppliers that the price base
// names (France) or that the country pack lists (elsewhere), its web sites
// filled in once from the known supplier sites, and edited entry by entry.
// Every change is stored (by the window, after the frame that shows it); a
// refused write shows the storage warning and the directory stays in
// memory.
//
// Entries are JSON records {id, nom, categorie?, adresse, contact, email,
// telephone, site, source?} in `State::fournisseurs`, in the order of
// addition; an entry's `id` ("id" + number) is unique in the directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr std::string_view CLE_FOURNISSEURS = "quilvor_fournisseurs_v1";
inline constexpr std::string_view CLE_FOURNISSEURS_SEED = "quilvor_fournisseurs_seed_v1";
inline constexpr std::string_view CLE_FOURNISSEURS_SITES = "quilvor_fournisseurs_sites_v1";

// The known web site of a supplier named exactly so ("" when unknown): one
// row for each supplier that the default French price base names.
std::string siteFournisseurConnu(std::string_view nom);
// The whole table, in its order (tests).
const std::vector<std::pair<std::string, std::string>>& SITES_FOURNISSEURS();

// Reads the directory of the active country; an absent or unreadable
// setting, or one that is not a list, leaves the directory unchanged; its
// first limites::FOURNISSEURS records are kept, the rest left out. After
// a load the identifier counter is raised above every "idN" of the list.
// True when a list was loaded.
bool chargerFournisseurs(State& s, Reglages& r);
// Writes the whole directory; false (after the storage warning) when the
// store refused it.
bool enregistrerFournisseurs(const State& s, Reglages& r);

// The supplier names known beside the directory, sorted in the French
// collation: the pack's suppliers outside France; in France the
// `fournisseur` texts of the price base's supplies, trimmed, without a
// leading code ("FO001 - X" gives "X"), each once.
std::vector<std::string> nomsFournisseursBasePrix(const State& s);
// Those of them not yet in the directory: no entry's name
// (cleNomFournisseur) has the same key.
std::vector<std::string> fournisseursConnusBasePrix(const State& s);
// The key an entry's name takes in the directory: trimmed, in lower case.
std::string cleNomFournisseur(const json::Value& entree);

// The one-time seeding (flag CLE_FOURNISSEURS_SEED), up to the directory's
// bound; the number added.
int amorcerFournisseursDepuisBasePrix(State& s, Reglages& r);
// The one-time filling of blank sites (flag CLE_FOURNISSEURS_SITES); the
// number of entries completed. A typed site is never replaced.
int completerSitesFournisseurs(State& s, Reglages& r);

// Why one more entry cannot be added (the directory holds
// limites::FOURNISSEURS entries, said with the bound), "" when it can.
std::string refusFournisseurEnPlus(const State& s);

// A new entry for that name with a fresh id: the pack's card of that name
// when there is one, else a blank entry with the known site.
json::Value nouvelleFicheFournisseur(std::string_view nom);

// A text as the directory's searches and checks compare it: in lower case
// (texte::minuscules), an ASCII text (most names) lowered byte by byte, for
// the price base may name ten thousand suppliers.
std::string cleRechercheFournisseur(std::string_view t);

// Positions of the entries that the search lists: the search, trimmed and
// in lower case, empty or contained in the lower-case name, contact,
// address, site or activity (e-mail and telephone are not searched).
std::vector<std::size_t> fournisseursListes(const State& s, std::string_view recherche);

// The entry of that id, nullptr when none.
const json::Value* fournisseurParId(const State& s, std::string_view id);
json::Value* fournisseurParId(State& s, std::string_view id);

// French collation (base letters, then accents, then case, lower case
// first), as the platform's locale-aware comparison orders names.
int comparerFr(std::string_view a, std::string_view b);
void trierFr(std::vector<std::string>& noms);

}  // namespace qv
