/*
 * Builds, refreshes, saves and deletes supplier price requests held as JSON records in
 * State::commandes. A draft gets a fresh id and the next number, then regenererLignesCommande
 * fills its lines from the supply crossing of the quote's needs. Any line whose article key is
 * still there keeps its tick and typed quantity. Edits go to a working copy: enregistrerCommande
 * checks it, copies the directory supplier's details into it, then overwrites the saved record of
 * the same id or appends it, and sorts by number. choisirFournisseurCommande may add a directory
 * entry, and supprimerCommande removes by id after asking.
 */
#include "needs/commandes.h"

#include <algorithm>
#include <unordered_map>

#include "model/blocs.h"
#include "model/nombres.h"
#include "needs/besoins.h"
#include "needs/fournisseurs.h"

namespace qv {

using json::Value;

namespace {

// Null fields read as empty text, so lines missing a code, designation or unit still give a stable
// article key, and a missing supplier id counts as empty.
std::string texteChamp(const Value& v) { return v.isNull() ? std::string() : champTexte(v); }

}  // namespace

int prochainNumeroCommande(const State& s) {
  double max = 0;
  // Numbers are read with num, so a number held as text still counts; with no saved request max
  // stays 0 and the first number is 1, and saved numbers 3 and 7 give 8.
  for (const Value& c : s.commandes.items()) max = std::max(max, num(c["numero"]));
  return static_cast<int>(max) + 1;
}

Value creerBrouillonCommande(const State& s, const std::vector<LotBesoins>* besoins) {
  Value c(Value::Object{{"id", nextId()},
                        {"numero", prochainNumeroCommande(s)},
                        {"date", aujourdhuiIso()},
                        {"fournisseurId", ""},
                        {"dateLimite", ""},
                        {"blocId", ""},
                        {"blocNom", ""},
                        {"notes", NOTES_COMMANDE_DEFAUT},
                        {"lignes", Value::array()}});
  // The draft has no lines yet, so every drawn line is new: its quantity is the supply total as
  // text and it starts unticked; the empty building id draws over the whole site.
  regenererLignesCommande(s, c, "", besoins);
  return c;
}

void regenererLignesCommande(const State& s, Value& commande, std::string_view blocId,
                             const std::vector<LotBesoins>* besoins) {
  // calcules and duBloc live at function scope because besoins may point at either of them for the
  // rest of the call.
  std::vector<LotBesoins> calcules;
  if (!besoins) {
    calcules = calculerBesoins(s);
    besoins = &calcules;
  }
  // The lots of that building only (a copy of theirs, the others left out).
  std::vector<LotBesoins> duBloc;
  // The building filter applies only while several buildings are active; otherwise every lot is
  // crossed, yet the id is still stored below. Lots without a building id never match.
  if (!blocId.empty() && multiBlocsActifs(s)) {
    for (const LotBesoins& l : *besoins)
      if (l.blocId && *l.blocId == blocId) duBloc.push_back(l);
    besoins = &duBloc;
  }
  // Only the supply category is crossed, and each of its article lines becomes one request line,
  // in the crossing's order.
  const CroisementBesoins x = croisementBesoinsParLot(s, *besoins, Categorie::fourniture);
  std::unordered_map<std::string, const Value*> actuelles;
  if (commande["lignes"].isArray()) {
    // emplace keeps the first line when two share a key, so a later duplicate's tick and quantity
    // are ignored.
    for (const Value& l : commande["lignes"].items())
      actuelles.emplace(cleArticle(texteChamp(l["code"]), texteChamp(l["designation"]), texteChamp(l["unite"])), &l);
  }
  Value lignes = Value::array();
  for (const LigneCroisement& a : x.lignes) {
    Value l(Value::Object{{"code", a.code}, {"designation", a.designation}, {"unite", a.unite}});
    auto it = actuelles.find(cleArticle(a.code, a.designation, a.unite));
    // An article still supplied keeps the quantity and tick of its earlier line; lines whose
    // article left the crossing are dropped, since only the crossing's lines are rebuilt.
    if (it != actuelles.end()) {
      l.set("quantite", (*it->second)["quantite"]);
      l.set("inclus", (*it->second)["inclus"].truthy());
    } else {
      l.set("quantite", quantiteTexteSimple(a.total));
      l.set("inclus", false);
    }
    lignes.push(std::move(l));
  }
  commande.set("lignes", std::move(lignes));
  commande.set("blocId", std::string(blocId));
  // blocNom is looked up again from the building record; an empty or unknown id leaves it empty.
  const Value* bloc = blocId.empty() ? nullptr : trouverBloc(s, blocId);
  commande.set("blocNom", bloc ? champTexte((*bloc)["nom"]) : std::string());
}

std::optional<Value> fournisseurDeCommande(const State& s, const Value& commande) {
  // The live directory entry wins over the snapshot, so a supplier edited after saving prints with
  // its new details.
  if (const Value* f = fournisseurParId(s, texteChamp(commande["fournisseurId"]))) {
    return Value(Value::Object{{"nom", texteChamp((*f)["nom"])},
                               {"adresse", texteChamp((*f)["adresse"])},
                               {"contact", texteChamp((*f)["contact"])},
                               {"email", texteChamp((*f)["email"])},
                               {"telephone", texteChamp((*f)["telephone"])}});
  }
  // Snapshot fields are written only by a save whose supplier was in the directory; once that
  // entry is gone, the request still prints from them.
  if (commande.has("fournisseurNom")) {
    return Value(Value::Object{{"nom", texteChamp(commande["fournisseurNom"])},
                               {"adresse", texteChamp(commande["fournisseurAdresse"])},
                               {"contact", texteChamp(commande["fournisseurContact"])},
                               {"email", texteChamp(commande["fournisseurEmail"])},
                               {"telephone", texteChamp(commande["fournisseurTelephone"])}});
  }
  return std::nullopt;
}

const Value* commandeEnregistree(const State& s, std::string_view id) {
  for (const Value& c : s.commandes.items())
    if (c["id"].isString() && c["id"].str() == id) return &c;
  return nullptr;
}

ChoixFournisseur choisirFournisseurCommande(State& s, Value& commande, std::string_view valeur, Dialogues& d) {
  // A value shorter than three characters is compared whole against the prefix, so it falls
  // through as an id.
  if (valeur.substr(0, 3) == "bp:") {
    // The bound is checked before anything is created, so a refusal changes neither the directory
    // nor the request.
    if (const std::string refus = refusFournisseurEnPlus(s); !refus.empty()) {
      d.alerter(refus);
      return ChoixFournisseur::Refuse;
    }
    // The new entry's id is read before the entry is moved into the directory, since fiche must
    // not be read after the move.
    Value fiche = nouvelleFicheFournisseur(valeur.substr(3));
    const std::string id = fiche["id"].str();
    s.fournisseurs.push(std::move(fiche));
    commande.set("fournisseurId", id);
    return ChoixFournisseur::AjouteAuRepertoire;
  }
  commande.set("fournisseurId", std::string(valeur));
  return ChoixFournisseur::Choisi;
}

int lignesCocheesCommande(const Value& commande) {
  int n = 0;
  for (const Value& l : commande["lignes"].items())
    if (l["inclus"].truthy()) ++n;
  return n;
}

std::optional<std::string> enregistrerCommande(State& s, Value& commande, Dialogues& d) {
  if (texteChamp(commande["fournisseurId"]).empty()) {
    d.alerter(ALERTE_SANS_FOURNISSEUR);
    return std::nullopt;
  }
  if (lignesCocheesCommande(commande) == 0) {
    d.alerter(ALERTE_SANS_MATERIAU);
    return std::nullopt;
  }
  // When the id is not in the directory, the snapshot fields are left as they were, so an earlier
  // snapshot survives.
  if (const Value* f = fournisseurParId(s, commande["fournisseurId"].str())) {
    commande.set("fournisseurNom", texteChamp((*f)["nom"]));
    commande.set("fournisseurAdresse", texteChamp((*f)["adresse"]));
    commande.set("fournisseurContact", texteChamp((*f)["contact"]));
    commande.set("fournisseurEmail", texteChamp((*f)["email"]));
    commande.set("fournisseurTelephone", texteChamp((*f)["telephone"]));
  }
  const std::string id = texteChamp(commande["id"]);
  bool remplace = false;
  for (Value& c : s.commandes.items()) {
    if (c["id"].isString() && c["id"].str() == id) {
      // Only the first saved record with that id is replaced.
      c = commande;
      remplace = true;
      break;
    }
  }
  if (!remplace) s.commandes.push(commande);
  auto& items = s.commandes.items();
  // stable_sort keeps requests of equal number in their existing order, with a newly appended one
  // after them.
  std::stable_sort(items.begin(), items.end(),
                   [](const Value& a, const Value& b) { return num(a["numero"]) < num(b["numero"]); });
  return "Consultation n°" + champTexte(commande["numero"]) +
         " enregistrée dans le devis — pensez à « Enregistrer » le fichier.";
}

std::optional<std::string> supprimerCommande(State& s, const Value& commande, Dialogues& d) {
  const std::string id = texteChamp(commande["id"]);
  // An unsaved draft has nothing to remove, so no question is asked.
  if (!commandeEnregistree(s, id)) return std::nullopt;
  if (!d.confirmer("Supprimer la consultation n°" + champTexte(commande["numero"]) + " ?")) return std::nullopt;
  auto& items = s.commandes.items();
  // erase_if removes every record with that id, not only the first.
  std::erase_if(items, [&](const Value& c) { return c["id"].isString() && c["id"].str() == id; });
  return std::string("Consultation supprimée — pensez à « Enregistrer » le fichier.");
}

}  // namespace qv
