// The bounds of what a quote, a tender, a file or a company setting may
// hold, in one place with their reasons. Each lies well beyond what a real
// office reaches, and each is said in the refusal that enforces it: a
// colleague's stored quote, a hand-made file or an import can then never
// freeze every member's page or fill the shared settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::json {
class Value;
}

namespace qv::limites {

// The company service takes no request body above 16 MiB: a quote, a price
// base or a tender larger than that could never be stored, so its file is
// refused before it is read.
inline constexpr std::size_t TAILLE_MAX_FICHIER = 16u * 1024u * 1024u;
inline constexpr std::string_view TAILLE_MAX_FICHIER_TEXTE = "16 Mo";

// A quote's document must leave room in that body for the request's other
// members (its summary, the envelope of the save).
inline constexpr std::size_t TAILLE_MAX_DOCUMENT = TAILLE_MAX_FICHIER - 64u * 1024u;

struct Limite {
  std::size_t max;
  std::string_view quoi;    // "lignes", plural, as counted
  std::string_view raison;  // why the bound is there, for the refusal
};

// Lines of a quote, all lots together: the largest real quotes hold a few
// thousand; beyond this the editor no longer answers while it draws them.
inline constexpr Limite LIGNES_DEVIS{20000, "lignes", "au-delà, la page ne répondrait plus en l'affichant"};
// Lots of a quote.
inline constexpr Limite LOTS_DEVIS{2000, "lots", "au-delà, la page ne répondrait plus en l'affichant"};
// Situations of a quote: one a month for more than sixteen years.
inline constexpr Limite SITUATIONS_DEVIS{200, "situations",
                                         "soit une par mois pendant plus de seize ans ; au-delà, la fenêtre des "
                                         "situations ne répondrait plus"};
// Progress entries of all the situations of a quote together: a situation
// keeps one entry for every line of the quote (about 60 bytes when saved),
// and the situations are saved with the quote, in the body of one save. 200
// situations of 2,000 lines would weigh 22 MB: no save could carry them.
// 120,000 entries are 2,000 lines over 60 situations (five years of monthly
// situations) or 600 lines over 200, about 7 MB, the rest of a save left to
// the quote itself.
inline constexpr Limite SAISIES_SITUATIONS{120000, "saisies d'avancement (lignes × situations)",
                                           "les situations sont enregistrées avec le devis, et un enregistrement "
                                           "ne peut dépasser 16 Mo"};
// The progress entries of a list of situations (each one's `avancement`).
std::size_t saisiesSituations(const json::Value& situations);
// Supplier requests of a quote.
inline constexpr Limite COMMANDES_DEVIS{1000, "demandes de prix fournisseur",
                                        "au-delà, la fenêtre des demandes ne répondrait plus"};
// Articles of a tender: matching each one against the whole catalogue
// would hold the page for minutes beyond this.
inline constexpr Limite ARTICLES_DCE{20000, "articles",
                                     "au-delà, l'association au catalogue bloquerait la page plusieurs minutes"};
// Keys of a stored company profile other than its own fields (kept from
// other versions): a profile is shared with every member and read at each
// start.
inline constexpr Limite CLES_INCONNUES_SOCIETE{50, "réglages inconnus",
                                               "le profil est partagé par tous les membres et lu à chaque démarrage"};

// References of each list of the company's price base (supplies, equipment,
// labour). The shipped base holds under 200 supplies and a base kept by an
// office a few hundred; the base is read by every member at each start,
// and its window searches the whole list at each keystroke.
inline constexpr Limite REFERENCES_BASE_PRIX{10000, "références",
                                             "par onglet de la base de prix ; au-delà, la base de prix ne répondrait "
                                             "plus à chaque frappe"};
// Articles of the company's catalogue: the shipped catalogue holds a little
// over 500; each tender article is matched against all of them, and the
// catalogue's window lists them all.
inline constexpr Limite ARTICLES_CATALOGUE{5000, "articles",
                                           "le catalogue livré en compte un peu plus de 500 ; au-delà, sa fenêtre et "
                                           "l'association des DCE ne répondraient plus"};
// Entries of the supplier directory: an office works with a few dozen
// suppliers; the directory is shared by every member and its window shows
// each entry as a row of fields.
inline constexpr Limite FOURNISSEURS{1000, "fournisseurs",
                                     "un bureau travaille avec quelques dizaines de fournisseurs ; au-delà, le "
                                     "répertoire ne répondrait plus"};

// The part of a refusal that states a bound: "20 000 lignes au plus (au-delà,
// …)" with the count given, as "ce devis compte 25 000 lignes : 20 000 au
// plus (…)."
std::string depassement(const Limite& l, std::size_t compte);
// A number with its groups of three digits (narrow no-break space).
std::string nombreGroupe(std::size_t n);

// The longest part of a user's text shown inside a question or a message:
// a longer title is cut there with "…".
inline constexpr std::size_t LONGUEUR_TEXTE_QUESTION = 200;

}  // namespace qv::limites
