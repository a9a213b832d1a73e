#include "billing/situations.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

// The entries of one situation by line id, looked up in constant time (a
// record keeps its members in order and finds them by walking them).
class Entrees {
 public:
  explicit Entrees(const Value& situation) {
    const Value& av = situation["avancement"];
    if (!isPlainObject(av)) return;
    for (const auto& [cle, v] : av.members()) index_.emplace(cle, &v);  // the first of a repeated key
  }
  EntreeAvancement de(std::string_view ligneId) const {
    const auto it = index_.find(ligneId);
    return lireEntree(it == index_.end() ? nullptr : it->second);
  }
  static EntreeAvancement lireEntree(const Value* x) {
    EntreeAvancement e;
    if (!x || !isPlainObject(*x)) return e;
    if (x->has("mode")) e.mode = champTexte((*x)["mode"]);
    e.base = champTexte((*x)["base"]) == "mois" ? "mois" : "cumul";
    e.valeur = champTexte((*x)["valeur"]);
    return e;
  }

 private:
  std::unordered_map<std::string_view, const Value*> index_;
};

// The earlier situations of this one, oldest first (each step goes to a
// strictly lower number, so the walk ends), with their entries.
std::vector<Entrees> chaineAnterieure(const ChampsDevis& devis, const Value& situation,
                                      const Value** precedente = nullptr) {
  std::vector<const Value*> chaine;
  const Value* p = situationPrecedente(devis, situation);
  if (precedente) *precedente = p;
  while (p) {
    chaine.push_back(p);
    p = situationPrecedente(devis, *p);
  }
  std::vector<Entrees> r;
  r.reserve(chaine.size());
  for (auto it = chaine.rbegin(); it != chaine.rend(); ++it) r.emplace_back(**it);
  return r;
}

// One line at one situation, knowing the quantity cumulated before it.
LigneSituation ligneAvec(const Value& ligne, const EntreeAvancement& e, double precedente) {
  LigneSituation r;
  r.ligne = &ligne;
  r.mode = e.mode;
  r.base = e.base == "mois" ? "mois" : "cumul";
  r.valeurBrute = e.valeur;
  r.qteDevis = num(ligne["quantite"]);
  r.pu = num(ligne["pu"]);
  r.qtePrecedente = precedente;
  OptionsNombre o;
  if (r.base == "cumul") o.min = 0;
  const std::optional<double> lu = parseBusinessNumber(e.valeur, o);
  r.saisieRefusee = !lu;
  const double v = lu.value_or(0);
  const double saisie = e.enPct() ? roundQty(r.qteDevis * v / 100) : v;
  r.qteCumulee = r.base == "mois" ? roundQty(precedente + saisie) : saisie;
  r.qteMois = roundQty(r.qteCumulee - precedente);
  if (r.qteDevis > 0) r.pctAffiche = r.qteCumulee / r.qteDevis * 100;
  else r.pctAffiche = e.enPct() && r.base == "cumul" ? v : 0;
  r.montantCumule = roundMoney(r.qteCumulee * r.pu);
  r.depasse = r.qteDevis > 0 && r.qteCumulee > r.qteDevis * 1.0001;
  return r;
}

// The quantity cumulated by a line at the last situation of the chain.
double qteAuBoutDe(const std::vector<Entrees>& chaine, const Value& ligne) {
  const std::string id = champTexte(ligne["id"]);
  double q = 0;
  for (const Entrees& s : chaine) q = ligneAvec(ligne, s.de(id), q).qteCumulee;
  return q;
}

}  // namespace

// ---- Reading records ----------------------------------------------------------

EntreeAvancement entreeAvancement(const Value& situation, std::string_view ligneId) {
  const Value& av = situation["avancement"];
  return Entrees::lireEntree(isPlainObject(av) ? av.find(ligneId) : nullptr);
}

double numeroSituation(const Value& situation) { return num(situation["numero"]); }

const Value* situationPrecedente(const ChampsDevis& devis, const Value& situation) {
  const double n = numeroSituation(situation);
  const Value* meilleure = nullptr;
  double nMeilleur = 0;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const double k = numeroSituation(s);
    if (k < n && (!meilleure || k > nMeilleur)) {
      meilleure = &s;
      nMeilleur = k;
    }
  }
  return meilleure;
}

// ---- Computation ----------------------------------------------------------------

LigneSituation calculerLigneAvancement(const ChampsDevis& devis, const Value& ligne, const Value& situation) {
  const double precedente = qteAuBoutDe(chaineAnterieure(devis, situation), ligne);
  return ligneAvec(ligne, entreeAvancement(situation, champTexte(ligne["id"])), precedente);
}

std::map<std::string, double> cumulHTParLot(const ChampsDevis& devis, const Value* situation) {
  std::map<std::string, double> r;
  if (!situation) return r;
  auto chaine = chaineAnterieure(devis, *situation);
  chaine.emplace_back(*situation);
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    double somme = 0;
    for (const Value* l : lignesRetenues(sec)) somme += roundMoney(qteAuBoutDe(chaine, *l) * num((*l)["pu"]));
    r[champTexte(sec["id"])] = roundMoney(somme);
  }
  return r;
}

SituationCalculee calculerSituation(const ChampsDevis& devis, const PaysDevis& pays, const Value& situation) {
  SituationCalculee r;
  const auto chaine = chaineAnterieure(devis, situation, &r.precedente);
  const Entrees courantes(situation);
  // The discount the quote applies: a percentage between 0 and 100.
  const double remiseLue = num(devis.remise);
  r.remisePct = std::isfinite(remiseLue) ? std::clamp(remiseLue, 0.0, 100.0) : 0.0;
  const auto netApresRemise = [&](double brut) { return roundMoney(brut * (1 - r.remisePct / 100)); };
  std::vector<EntreeTaux> entrees;
  double sommeLots = 0, sommeRemises = 0, sommeNets = 0, sommePrecedente = 0, sommeDeduits = 0;
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    const auto retenues = lignesRetenues(sec);
    if (retenues.empty()) continue;
    LotSituation lot;
    lot.sec = &sec;
    // Walk the chain forward once: each line's quantity at every earlier
    // situation, and the lot's cumul there (each line's amount rounded, the
    // lot's sum rounded).
    std::vector<std::string> ids;
    for (const Value* l : retenues) ids.push_back(champTexte((*l)["id"]));
    std::vector<double> qtes(retenues.size(), 0);
    double plusHautCumul = 0;
    for (std::size_t k = 0; k < chaine.size(); ++k) {
      double cumulLot = 0;
      for (std::size_t i = 0; i < retenues.size(); ++i) {
        const LigneSituation ls = ligneAvec(*retenues[i], chaine[k].de(ids[i]), qtes[i]);
        qtes[i] = ls.qteCumulee;
        cumulLot += ls.montantCumule;
        // The previous situation's amounts of every line, added in order.
        if (k + 1 == chaine.size()) sommePrecedente += ls.montantCumule;
      }
      plusHautCumul = std::max(plusHautCumul, roundMoney(cumulLot));
    }
    double somme = 0;
    for (std::size_t i = 0; i < retenues.size(); ++i) {
      lot.lignes.push_back(ligneAvec(*retenues[i], courantes.de(ids[i]), qtes[i]));
      somme += lot.lignes.back().montantCumule;
    }
    lot.sousTotal = roundMoney(somme);
    lot.dejaFacture = plusHautCumul;
    lot.avantRemise = roundMoney(std::max(0.0, lot.sousTotal - lot.dejaFacture));
    lot.deduit = roundMoney(lot.sousTotal - lot.avantRemise);
    lot.net = roundMoney(std::max(0.0, netApresRemise(std::max(lot.dejaFacture, lot.sousTotal)) -
                                           netApresRemise(lot.dejaFacture)));
    lot.remise = roundMoney(lot.avantRemise - lot.net);
    lot.taux = tauxTvaEffectif(sec, devis.tvaRate);
    lot.motif = motifTvaEffectif(sec, devis.tvaMotif);
    lot.tva = roundMoney(lot.net * lot.taux / 100);
    entrees.push_back({lot.net, lot.tva, lot.taux, lot.motif});
    sommeLots += lot.sousTotal;
    sommeDeduits += lot.deduit;
    sommeRemises += lot.remise;
    sommeNets += lot.net;
    r.parLot.push_back(std::move(lot));
  }
  r.totalCumuleHT = roundMoney(sommeLots);
  r.deductionPrecedente = roundMoney(sommePrecedente);
  r.deduction = roundMoney(sommeDeduits);
  r.remiseMontant = roundMoney(sommeRemises);
  r.montantHT = roundMoney(sommeNets);
  r.parTaux = groupTVAParTaux(entrees, mentionTva0(pays));
  double sommeTva = 0;
  for (const GroupeTaux& g : r.parTaux) sommeTva += g.tvaMontant;
  r.tvaMontant = roundMoney(sommeTva);
  r.totalTTC = roundMoney(r.montantHT + r.tvaMontant);
  r.rgBase = devis.rgBase == "HT" ? "HT" : "TTC";
  r.rgPct = num(situation["rgPct"]);
  r.rgMontant = roundMoney((r.rgBase == "HT" ? r.montantHT : r.totalTTC) * r.rgPct / 100);
  r.netAPayer = roundMoney(r.totalTTC - r.rgMontant);
  return r;
}

SituationCalculee calculerSituation(const Value& situation) {
  return calculerSituation(etat(), paysActif(), situation);
}

// ---- The list of situations -----------------------------------------------------

std::string titreSituation(const Value& situation) {
  return estSolde(situation) ? "SITUATION DE SOLDE" : "SITUATION DE TRAVAUX";
}

bool estSolde(const Value& situation) {
  return situation["solde"].truthy();
}

double prochainNumeroSituation(const ChampsDevis& devis) {
  std::optional<double> plusHaut;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const double n = numeroSituation(s);
    if (!plusHaut || n > *plusHaut) plusHaut = n;
  }
  return plusHaut ? *plusHaut + 1 : 1;
}

const Value* derniereSituationEnregistree(const ChampsDevis& devis) {
  const Value* meilleure = nullptr;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    if (!meilleure || numeroSituation(s) > numeroSituation(*meilleure)) meilleure = &s;
  }
  return meilleure;
}

bool situationEnregistree(const ChampsDevis& devis, const Value& situation) {
  const std::string id = champTexte(situation["id"]);
  if (id.empty()) return false;
  for (const Value& s : devis.situations.items()) {
    if (s.isObject() && champTexte(s["id"]) == id) return true;
  }
  return false;
}

Value normaliserSituation(const Value& situation) {
  auto copie = json::parse(json::stringify(situation));
  return copie ? *copie : Value::object();
}

std::string texteNombre(double x) { return json::numberToText(x); }

Value creerBrouillonSituation(const ChampsDevis& devis) {
  const Value* base = derniereSituationEnregistree(devis);
  std::vector<Entrees> chaine;
  std::optional<Entrees> entreesBase;
  if (base) {
    chaine = chaineAnterieure(devis, *base);
    chaine.emplace_back(*base);
    entreesBase.emplace(*base);
  }
  Value avancement = Value::object();
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    for (const Value* l : lignesRetenues(sec)) {
      const std::string id = champTexte((*l)["id"]);
      const double q = num((*l)["quantite"]);
      Value e = Value::object();
      if (base) {
        const bool pct = entreesBase->de(id).enPct();
        const double cumul = qteAuBoutDe(chaine, *l);
        e.set("mode", pct ? "pct" : "qte");
        e.set("base", "cumul");
        if (pct) e.set("valeur", q > 0 ? texteNombre(roundMoney(cumul / q * 100)) : std::string("0"));
        else e.set("valeur", texteNombre(roundQty(cumul)));
      } else {
        e.set("mode", q > 1 ? "qte" : "pct");
        e.set("base", "cumul");
        e.set("valeur", "");
      }
      avancement.set(id, std::move(e));
    }
  }
  Value d = Value::object();
  d.set("id", nextId());
  d.set("numero", prochainNumeroSituation(devis));
  d.set("date", aujourdhuiIso());
  d.set("rgPct", base ? (*base)["rgPct"] : Value("5"));
  d.set("solde", false);
  d.set("avancement", std::move(avancement));
  return d;
}

}  // namespace qv
