// Supplier price requests kept in the quote under `commandes`: drafts drawn
// from the site's supplies (one line per supply article, ticks and typed
// quantities kept by article key when the lines are drawn again), their
// numbering, saving with a snapshot of the supplier's details, deletion.
//
// A request is a JSON record {id, numero, date, fournisseurId, dateLimite,
// blocId, blocNom, notes, lignes, fournisseurNom?...}; a line is {code,
// designation, unite, quantite (text as typed), inclus}. `State::commandes`
// stays sorted by number. Edits go to a working copy; saving copies it in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/etat.h"
#include "model/json.h"
#include "needs/besoins.h"

namespace qv {

inline constexpr const char* NOTES_COMMANDE_DEFAUT =
    "Dans le cadre de notre chantier, nous vous remercions de bien vouloir nous transmettre "
    "votre meilleur prix pour les fournitures suivantes.";
inline constexpr const char* ALERTE_SANS_FOURNISSEUR = "Choisissez un fournisseur destinataire avant d'enregistrer.";
inline constexpr const char* ALERTE_SANS_MATERIAU = "Cochez au moins un matériau à inclure dans la consultation.";

// The largest number of the saved requests (each read leniently) + 1.
int prochainNumeroCommande(const State& s);
// A new unsaved request over the whole site. `besoins`: the lots' needs of
// this very quote (calculerBesoins) when they are already worked out, else
// null (worked out here).
json::Value creerBrouillonCommande(const State& s, const std::vector<LotBesoins>* besoins = nullptr);
// Lines drawn again from the current supplies of that building ("" or no
// building: the whole site); ticks and quantities kept by article key.
// `besoins` as above.
void regenererLignesCommande(const State& s, json::Value& commande, std::string_view blocId,
                             const std::vector<LotBesoins>* besoins = nullptr);

// The addressee to print: the directory entry of the request, else the
// snapshot saved with it; nullopt when neither.
std::optional<json::Value> fournisseurDeCommande(const State& s, const json::Value& commande);

// The request of that id among the saved ones, nullptr when unsaved.
const json::Value* commandeEnregistree(const State& s, std::string_view id);

// What choosing in the supplier list did.
enum class ChoixFournisseur {
  Choisi,                // an entry of the directory, by its id
  AjouteAuRepertoire,    // a name of the price base, now a directory entry:
                         // the window has it stored as the directory window
                         // stores its changes
  Refuse,                // the directory is full: alerted, nothing changed,
                         // the list to be shown again on its former choice
};

// A value of the supplier list: "bp:" + a name makes a directory entry for
// that name, then chooses it, unless the directory is at its bound (the
// directory window's refusal, alerted); any other value is the id.
ChoixFournisseur choisirFournisseurCommande(State& s, json::Value& commande, std::string_view valeur,
                                            Dialogues& d);

// Saves the working copy: the two checks (alerts), the supplier snapshot,
// insertion or replacement by id, sort by number. The status text on
// success, nullopt when refused.
std::optional<std::string> enregistrerCommande(State& s, json::Value& commande, Dialogues& d);
// Asks, then removes the saved request; the status text, nullopt when
// cancelled or not saved.
std::optional<std::string> supprimerCommande(State& s, const json::Value& commande, Dialogues& d);

// Number of ticked lines.
int lignesCocheesCommande(const json::Value& commande);

}  // namespace qv
