/*
 * Shared checks run before a client document leaves the editor, plus the company prefix for
 * produced file names. devisPretAEtreRemis applies its checks in a fixed order: company name,
 * blocking economic check, at least one kept line, then priced lines without designation. It stops
 * at the first refusal. Every message and question goes through the Dialogues passed in, so the
 * page-free logic never touches the page.
 */
#include "ui/documents.h"

#include "model/nombres.h"
#include "model/texte.h"
#include "model/validation.h"

namespace qv::ui {

bool societeRenseignee(const json::Value& societe) { return !trimJs(champTexte(societe["nom"])).empty(); }

std::string marqueEntreprise(std::string_view nomSociete) {
  // Blanks at either end become dashes below and are removed with them, so
  // the trim of the name needs no step of its own.
  std::u32string sansMarques;
  for (char32_t c : texte::nfd(texte::versUtf32(nomSociete))) {
    // Combining diacritical marks (U+0300 to U+036F) split off by the NFD step are dropped, so "É"
    // becomes "E".
    if (c >= 0x300 && c <= 0x36F) continue;
    sansMarques.push_back(c);
  }
  // Capitals are taken only after the accents are gone; anything still outside A-Z and 0-9 joins a
  // dash run below.
  const std::u32string majuscules = texte::versUtf32(texte::majuscules(texte::versUtf8(sansMarques)));
  std::string r;
  // Example: " Café & Fils " gives "-CAFE-FILS-" in this loop, then "CAFE-FILS" after the trims,
  // returned as "CAFE-FILS_".
  bool tiret = false;
  for (char32_t c : majuscules) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
      r.push_back(static_cast<char>(c));
      tiret = false;
    } else if (!tiret) {
      r.push_back('-');
      tiret = true;
    }
  }
  std::size_t debut = r.find_first_not_of('-');
  // A name with no letter or digit, or an empty one, leaves only dashes and gives the empty
  // prefix.
  if (debut == std::string::npos) return "";
  r = r.substr(debut);
  while (!r.empty() && r.back() == '-') r.pop_back();
  // The cut can keep a dash in last place, so the trim runs again after it.
  if (r.size() > 24) r.resize(24);
  while (!r.empty() && r.back() == '-') r.pop_back();
  return r.empty() ? std::string() : r + "_";
}

std::string messageCorrection(const std::vector<std::string>& problemes) {
  return "Veuillez corriger les données suivantes avant de continuer :\n\n" + presenterErreurs(problemes);
}

std::string questionIncoherences(const std::vector<std::string>& problemes) {
  return "Ce devis contient des données incohérentes :\n\n" + presenterErreurs(problemes) +
         "\n\nEnregistrer quand même ?";
}

bool donneesEconomiquesValides(const ChampsDevis& s, bool bloquant, Dialogues& d) {
  // For any problem, `bloquant` picks the outcome: an alert and false, or the user's answer to the
  // saving question.
  const std::vector<std::string> problemes = validateEconomicState(s);
  if (problemes.empty()) return true;
  if (bloquant) {
    d.alerter(messageCorrection(problemes));
    return false;
  }
  // Saving is never forbidden: refusing would lose the work in progress.
  return d.confirmer(questionIncoherences(problemes));
}

bool devisPretAEtreRemis(const State& s, std::string_view action, Dialogues& d,
                         const std::function<void()>& ouvrirSociete) {
  const std::string a(action);
  if (!societeRenseignee(s.societe)) {
    d.alerter("Renseignez d'abord votre entreprise avant de " + a +
              ".\n\nNom, adresse et coordonnées figurent sur chaque devis : sans elles, le document ne "
              "permettrait pas au client de vous identifier.\n\nLa fiche s'ouvre : Réglages ▸ Mon entreprise.");
    // The company dialog opens after the alert, and only when a callback was given.
    if (ouvrirSociete) ouvrirSociete();
    return false;
  }
  // Blocking mode: economic problems refuse the document instead of asking.
  if (!donneesEconomiquesValides(s, true, d)) return false;
  bool retenue = false;
  std::size_t incompletes = 0;
  // A single pass over every section records whether any line is kept and sums the incomplete
  // lines of all sections.
  for (const json::Value& sec : s.sections.items()) {
    if (!lignesRetenues(sec).empty()) retenue = true;
    incompletes += lignesIncompletes(sec).size();
  }
  if (!retenue) {
    d.alerter("Le devis est vide : ajoutez au moins une ligne avant de " + a + ".");
    return false;
  }
  // Incomplete lines only ask for confirmation; an OK lets the document go without them.
  if (incompletes > 0) {
    return d.confirmer(std::to_string(incompletes) +
                       " ligne(s) ont un prix mais pas de désignation.\n\nElles ne figureront pas sur le devis "
                       "et ne sont pas comptées dans le total.\n\nContinuer quand même ?");
  }
  return true;
}

}  // namespace qv::ui
