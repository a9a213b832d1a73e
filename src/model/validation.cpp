/*
 * Checks a quote's economic fields and collects one message per refused value, in a fixed order.
 * The discount and the VAT rate come first. Each lot then has its VAT rate checked, followed by
 * each line's quantity and unit price. For a line whose breakdown is an object come the components
 * of its three lists, then its loss, yields and coefficient. refuse passes the bounds to
 * parseBusinessNumber and fails a value when that gives nothing. presenterErreurs turns the list
 * into the text shown to the user.
 */
#include "model/validation.h"

#include "model/bidi.h"
#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

// The default upper bound is infinity, so a call with one bound checks only the minimum.
bool refuse(const Value& v, double min, double max = std::numeric_limits<double>::infinity()) {
  OptionsNombre o;
  o.min = min;
  o.max = max;
  return !parseBusinessNumber(v, o);
}

// Not blank: neither null, absent, nor a text of blanks.
bool saisi(const Value& v) {
  if (v.isNull()) return false;
  // A text of only blanks counts as not entered, after trimJs.
  if (v.isString()) return !trimJs(v.str()).empty();
  return true;
}

}  // namespace

std::vector<std::string> validateEconomicState(const ChampsDevis& s) {
  std::vector<std::string> erreurs;
  if (refuse(s.remise, 0, 100))
    erreurs.push_back("La remise doit être un pourcentage compris entre 0 et 100.");
  if (refuse(s.tvaRate, 0, 100))
    erreurs.push_back("Le taux de TVA doit être compris entre 0 et 100 %.");
  // Lots and lines are counted from 1 for the messages: "Lot 1, ligne 2".
  std::size_t n = 0;
  for (const Value& sec : s.sections.items()) {
    ++n;
    const std::string lot = "Lot " + std::to_string(n);
    const Value& tauxLot = sec["tvaRate"];
    if (saisi(tauxLot) && refuse(tauxLot, 0, 100))
      erreurs.push_back(lot + " : taux de TVA du lot invalide (doit être compris entre 0 et 100 %).");
    std::size_t l = 0;
    for (const Value& ligne : sec["lignes"].items()) {
      ++l;
      const std::string place = lot + ", ligne " + std::to_string(l);
      if (saisi(ligne["quantite"]) && refuse(ligne["quantite"], 0))
        erreurs.push_back(place + " : quantité invalide.");
      if (saisi(ligne["pu"]) && refuse(ligne["pu"], 0))
        erreurs.push_back(place + " : prix unitaire invalide.");
      const Value& sd = ligne["sousDetail"];
      // Only an object breakdown is checked further; the line's remaining checks stop here.
      if (!sd.isObject()) continue;
      std::string nom = trimJs(champTexte(ligne["designation"]));
      // An empty designation falls back to "ligne N" in the message.
      if (nom.empty()) nom = "ligne " + std::to_string(l);
      const std::string cible = place + " « " + texteIsoleSiBesoin(nom) + " »";
      // Each pair holds the breakdown key and the label for the messages; their order fixes the
      // order of the messages.
      static const std::pair<const char*, const char*> kListes[] = {
          {"fourniture", "Fourniture"}, {"materiel", "Matériel"}, {"mainOeuvre", "Main d'œuvre"}};
      for (const auto& [cle, libelle] : kListes) {
        std::size_t c = 0;
        for (const Value& comp : sd[cle].items()) {
          ++c;
          const std::string ou =
              cible + " — sous-détail " + libelle + ", ligne " + std::to_string(c);
          if (saisi(comp["quantite"]) && refuse(comp["quantite"], 0))
            erreurs.push_back(ou + " : quantité invalide.");
          if (saisi(comp["pu"]) && refuse(comp["pu"], 0)) erreurs.push_back(ou + " : prix invalide.");
        }
      }
      // Unlike the fields above, these have no saisi guard, so a blank value is not skipped.
      if (refuse(sd["perte"], 0, 1))
        erreurs.push_back(cible + " : perte invalide (attendu entre 0 et 1, ex. 0,05 pour 5 %).");
      // A minimum of 0.0001 is how "greater than 0" is checked.
      if (refuse(sd["rendementMateriel"], 0.0001))
        erreurs.push_back(cible + " : rendement matériel invalide (doit être supérieur à 0).");
      if (refuse(sd["rendementMo"], 0.0001))
        erreurs.push_back(cible + " : rendement main d'œuvre invalide (doit être supérieur à 0).");
      if (refuse(sd["coef"], 0.0001))
        erreurs.push_back(cible + " : coefficient invalide (doit être supérieur à 0).");
    }
  }
  return erreurs;
}

std::string presenterErreurs(const std::vector<std::string>& erreurs) {
  std::string texte;
  // At most 12 messages are shown. With 15 errors, 12 lines are followed by "• … et 3 autre(s)
  // erreur(s).".
  const std::size_t montres = erreurs.size() < 12 ? erreurs.size() : 12;
  for (std::size_t i = 0; i < montres; ++i) {
    // Messages are separated by a newline, with none before the first or after the last.
    if (i) texte += "\n";
    texte += "• " + erreurs[i];
  }
  if (erreurs.size() > 12)
    texte += "\n• … et " + std::to_string(erreurs.size() - 12) + " autre(s) erreur(s).";
  return texte;
}

}  // namespace qv
