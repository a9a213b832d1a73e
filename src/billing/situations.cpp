/*
 * Computes progress-billing situations for a quote. Each situation stores, under "avancement", one
 * entry per retained line id: a mode, a base and a raw value. A line's cumulated quantity depends
 * on what the situations of lower number already reached. ParcoursSituations walks such a chain
 * oldest first, carrying every line's quantity and every lot's highest billed cumul.
 * calculerAnterieur and ChaineSituations turn that walk into the Anterieur a situation starts
 * from; the latter does it once for all saved situations, in budgeted slices through avancer.
 * calculerSituation then turns entries plus Anterieur into per-lot amounts, discount, VAT,
 * retention and net to pay, and the remaining functions read the saved list and build the next
 * draft.
 */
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
  // The map's keys view the member names of `situation`, so that record must outlive this object
  // and stay unmodified while it is used.
  explicit Entrees(const Value& situation) {
    const Value& av = situation["avancement"];
    if (!isPlainObject(av)) return;
    // emplace never overwrites, so when a key repeats, the first member wins, matching the walk in
    // ParcoursSituations::etape.
    for (const auto& [cle, v] : av.members()) index_.emplace(cle, &v);  // the first of a repeated key
  }
  EntreeAvancement de(std::string_view ligneId) const {
    const auto it = index_.find(ligneId);
    return lireEntree(it == index_.end() ? nullptr : it->second);
  }
  // A missing or non-object entry yields a default EntreeAvancement; any base other than "mois" is
  // read as "cumul".
  static EntreeAvancement lireEntree(const Value* x) {
    EntreeAvancement e;
    if (!x || !isPlainObject(*x)) return e;
    // The mode is taken only when present, so an entry without "mode" keeps the default mode of
    // EntreeAvancement.
    if (x->has("mode")) e.mode = champTexte((*x)["mode"]);
    e.base = champTexte((*x)["base"]) == "mois" ? "mois" : "cumul";
    e.valeur = champTexte((*x)["valeur"]);
    return e;
  }

 private:
  std::unordered_map<std::string_view, const Value*> index_;
};

// The earlier situations of this one, oldest first (each step goes to a
// strictly lower number, so the walk ends).
std::vector<const Value*> chaineAnterieure(const ChampsDevis& devis, const Value& situation) {
  std::vector<const Value*> chaine;
  for (const Value* p = situationPrecedente(devis, situation); p; p = situationPrecedente(devis, *p)) {
    chaine.push_back(p);
  }
  // situationPrecedente yields newest first; reversing gives the oldest-first order the walk
  // needs.
  std::reverse(chaine.begin(), chaine.end());
  return chaine;
}

// The quantity cumulated by a line at a situation: the entry's number (a
// refused text counts 0) in its unit and base, knowing the quantity
// cumulated before.
double qteApres(double qteDevis, bool pct, bool mois, double valeur, double precedente) {
  // Example: a quote quantity of 40 with 25 in percent mode gives 10; on the "mois" base with 12
  // cumulated before, the result is 22.
  const double saisie = pct ? roundQty(qteDevis * valeur / 100) : valeur;
  return mois ? roundQty(precedente + saisie) : saisie;
}

std::optional<double> lireValeur(std::string_view texte, bool mois) {
  OptionsNombre o;
  // Only the cumul base forbids negatives; a monthly entry may be negative to lower the cumul.
  if (!mois) o.min = 0;
  return parseBusinessNumber(texte, o);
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
  const bool mois = r.base == "mois";
  const std::optional<double> lu = lireValeur(e.valeur, mois);
  // A refused text counts as 0, but the flag lets the screen show the refusal.
  r.saisieRefusee = !lu;
  const double v = lu.value_or(0);
  r.qteCumulee = qteApres(r.qteDevis, e.enPct(), mois, v, precedente);
  r.qteMois = roundQty(r.qteCumulee - precedente);
  // Without a positive quote quantity, the percentage shown is the typed value only for a percent
  // entry on the cumul base; otherwise it is 0.
  if (r.qteDevis > 0) r.pctAffiche = r.qteCumulee / r.qteDevis * 100;
  else r.pctAffiche = e.enPct() && !mois ? v : 0;
  r.montantCumule = roundMoney(r.qteCumulee * r.pu);
  // The 0.01 % tolerance absorbs rounding. For a quote quantity of 10, the cumul must exceed
  // 10.001 to be flagged.
  r.depasse = r.qteDevis > 0 && r.qteCumulee > r.qteDevis * 1.0001;
  return r;
}

// A retained line as the walk of the chain needs it, read once.
struct LigneFixe {
  std::string id;
  double qteDevis = 0;
  double pu = 0;
  // Links the lines sharing an id into a list, so one entry reaches every one of them.
  int memeId = -1;  // the next line of the same id, or -1
};
struct LotFixe {
  const Value* sec = nullptr;
  std::size_t debut = 0, fin = 0;  // its lines in the flat list
};

bool estTexte(const Value* v, std::string_view t) { return v && v->isString() && v->str() == t; }

// The quantity a line reaches with this entry (nullptr: none), read
// without copying its texts.
double qteApresEntree(const LigneFixe& l, const Value* x, double precedente) {
  // No entry means an empty value in quantity mode on the cumul base, the same result ligneAvec
  // gives for an empty entry.
  if (!x || !isPlainObject(*x)) return qteApres(l.qteDevis, false, false, lireValeur("", false).value_or(0), precedente);
  const bool pct = estTexte(x->find("mode"), "pct");
  const bool mois = estTexte(x->find("base"), "mois");
  const Value& v = (*x)["valeur"];
  // A non-text value is turned into text first, so both paths parse the same way as ligneAvec.
  const double lu = (v.isString() ? lireValeur(v.str(), mois) : lireValeur(champTexte(v), mois)).value_or(0);
  return qteApres(l.qteDevis, pct, mois, lu, precedente);
}


}  // namespace

// The walk of a chain of situations over the quote's retained lines: each
// step reads one situation's entries and leaves every line's quantity
// cumulated at it, every lot's highest cumul so far and, when asked, the
// situation's whole cumul.
class ParcoursSituations {
 public:
  explicit ParcoursSituations(const ChampsDevis& devis) {
    // The retained lines of every lot that has one, in order, and the
    // first line of each id.
    for (const Value& sec : devis.sections.items()) {
      if (!sec.isObject()) continue;
      const auto retenues = lignesRetenues(sec);
      if (retenues.empty()) continue;
      // A lot records the range its lines will occupy before they are appended; lots with no
      // retained line are skipped.
      LotFixe lot{&sec, lignes_.size(), lignes_.size() + retenues.size()};
      for (const Value* l : retenues) lignes_.push_back({champTexte((*l)["id"]), num((*l)["quantite"]), num((*l)["pu"])});
      lots_.push_back(lot);
    }
    // premiere_ is filled only after lignes_ is complete, because its keys view the ids stored
    // there and a later push_back could move them.
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
      const auto [it, neuf] = premiere_.emplace(lignes_[i].id, static_cast<int>(i));
      if (!neuf) {
        // Walks to the end of that id's list and appends line i there, so the list keeps the
        // lines' order.
        int j = it->second;
        while (lignes_[j].memeId >= 0) j = lignes_[j].memeId;
        lignes_[j].memeId = static_cast<int>(i);
      }
    }
    // All quantities start at 0 and the lot maxima at 0, the state before the first situation.
    qtes_.assign(lignes_.size(), 0);
    plusHaut_.assign(lots_.size(), 0);
    entrees_.resize(lignes_.size());
  }

  // One more situation of the chain; its whole cumul (the amounts of its
  // lines, added in order) goes to `cumul` when given.
  void etape(const Value& situation, double* cumul) {
    // This situation's entries by line (the first of a repeated key).
    std::fill(entrees_.begin(), entrees_.end(), nullptr);
    const Value& av = situation["avancement"];
    if (isPlainObject(av)) {
      for (const auto& [cle, v] : av.members()) {
        const auto it = premiere_.find(std::string_view(cle));
        // Unknown ids are ignored, and a repeated key finds its lines already assigned, so the
        // first member wins.
        if (it == premiere_.end() || entrees_[it->second]) continue;
        for (int i = it->second; i >= 0; i = lignes_[i].memeId) entrees_[i] = &v;
      }
    }
    for (std::size_t n = 0; n < lots_.size(); ++n) {
      double cumulLot = 0;
      for (std::size_t i = lots_[n].debut; i < lots_[n].fin; ++i) {
        // Each line goes from the quantity it had after the previous step, so steps must come
        // oldest first.
        qtes_[i] = qteApresEntree(lignes_[i], entrees_[i], qtes_[i]);
        const double montant = roundMoney(qtes_[i] * lignes_[i].pu);
        cumulLot += montant;
        // The whole cumul adds unrounded-sum line amounts, while the lot maximum rounds each lot's
        // sum.
        if (cumul) *cumul += montant;
      }
      // Keeps the highest cumul a lot ever reached, so a lot that goes down is not billed again up
      // to its old height.
      plusHaut_[n] = std::max(plusHaut_[n], roundMoney(cumulLot));
    }
  }

  const std::vector<double>& qtes() const { return qtes_; }
  const std::vector<double>& plusHaut() const { return plusHaut_; }
  std::size_t nombreLignes() const { return lignes_.size(); }
  std::vector<std::string> idsLignes() const {
    std::vector<std::string> v;
    for (const LigneFixe& l : lignes_) v.push_back(l.id);
    return v;
  }
  std::vector<std::string> idsLots() const {
    std::vector<std::string> v;
    for (const LotFixe& l : lots_) v.push_back(champTexte((*l.sec)["id"]));
    return v;
  }

 private:
  std::vector<LigneFixe> lignes_;
  std::vector<LotFixe> lots_;
  std::unordered_map<std::string_view, int> premiere_;
  std::vector<double> qtes_, plusHaut_;
  std::vector<const Value*> entrees_;
};

namespace {

// What a chain walked up to `precedente` leaves to the situation that
// follows it (the first line or lot of a repeated id counts).
Anterieur anterieurApres(const Value* precedente, const std::vector<std::string>& idsLignes,
                         const std::vector<double>& qtes, const std::vector<std::string>& idsLots,
                         const std::vector<double>& plusHaut, double cumul) {
  Anterieur a;
  a.precedente = precedente;
  // No earlier situation gives an empty Anterieur, with no quantities and no cumul.
  if (!precedente) return a;
  a.cumulPrecedent = cumul;
  a.qteParLigne.reserve(idsLignes.size());
  // emplace keeps the first line or lot of a repeated id, as the comment above states.
  for (std::size_t i = 0; i < idsLignes.size(); ++i) a.qteParLigne.emplace(idsLignes[i], qtes[i]);
  for (std::size_t n = 0; n < idsLots.size(); ++n) a.plusHautParLot.emplace(idsLots[n], plusHaut[n]);
  return a;
}

}  // namespace

Anterieur calculerAnterieur(const ChampsDevis& devis, const Value& situation) {
  const Value* precedente = situationPrecedente(devis, situation);
  if (!precedente) return Anterieur{};
  const std::vector<const Value*> chaine = chaineAnterieure(devis, situation);
  ParcoursSituations p(devis);
  double cumul = 0;
  // Only the last step of the chain needs its whole cumul; it is the amount the next situation
  // deducts. Example: for situation 3, steps 1 and 2 run and only step 2 fills `cumul`.
  for (std::size_t k = 0; k < chaine.size(); ++k) p.etape(*chaine[k], k + 1 == chaine.size() ? &cumul : nullptr);
  return anterieurApres(precedente, p.idsLignes(), p.qtes(), p.idsLots(), p.plusHaut(), cumul);
}

// The saved situations as the chains take them: for each number, the first
// situation of the list that bears it (the one situationPrecedente picks).
ChaineSituations ChaineSituations::aParcourir(const ChampsDevis& devis) {
  ChaineSituations c;
  std::vector<std::pair<double, const Value*>> parNumero;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const double n = numeroSituation(s);
    // Situations without a usable number can never be a precedent and are left out.
    if (std::isnan(n)) continue;
    parNumero.emplace_back(n, &s);
  }
  std::stable_sort(parNumero.begin(), parNumero.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < parNumero.size(); ++k) {
    // stable_sort keeps list order among equal numbers, so the first one kept is the same one
    // situationPrecedente picks.
    if (k > 0 && parNumero[k].first == parNumero[k - 1].first) continue;
    c.aParcourir_.push_back(parNumero[k]);
  }
  c.parcours_ = std::make_shared<ParcoursSituations>(devis);
  c.idsLignes_ = c.parcours_->idsLignes();
  c.idsLots_ = c.parcours_->idsLots();
  return c;
}

ChaineSituations::ChaineSituations(const ChampsDevis& devis) : ChaineSituations(aParcourir(devis)) {
  // An unlimited budget walks the whole chain in one call; avancer then returns true.
  while (!avancer(static_cast<std::size_t>(-1))) {
  }
}

// Walks at most about `saisies` units of work and returns false if situations remain. Each call
// does at least one step. Example: budget 100 with 60 lines: two steps run (60, then 120), and the
// third is left for the next call.
bool ChaineSituations::avancer(std::size_t saisies) {
  std::size_t lues = 0;
  while (parcours_ && etats_.size() < aParcourir_.size()) {
    if (lues > 0 && lues >= saisies) return false;
    const auto [numero, situation] = aParcourir_[etats_.size()];
    Etat e;
    e.numero = numero;
    e.situation = situation;
    parcours_->etape(*situation, &e.cumul);
    e.qtes = parcours_->qtes();
    e.plusHaut = parcours_->plusHaut();
    etats_.push_back(std::move(e));
    // Every line is walked at each step, with or without an entry.
    const Value& av = (*situation)["avancement"];
    lues += std::max(parcours_->nombreLignes(), isPlainObject(av) ? av.members().size() : std::size_t{0});
  }
  // Once every situation is walked, the walk state is released; later calls return true at once.
  parcours_.reset();
  return true;
}

Anterieur ChaineSituations::anterieur(const Value& situation) const {
  const double n = numeroSituation(situation);
  // The last situation of a lower number.
  const auto it = std::lower_bound(etats_.begin(), etats_.end(), n,
                                   [](const Etat& e, double x) { return e.numero < x; });
  if (it == etats_.begin()) return Anterieur{};
  const Etat& e = *(it - 1);
  return anterieurApres(e.situation, idsLignes_, e.qtes, idsLots_, e.plusHaut, e.cumul);
}

// ---- Reading records ----------------------------------------------------------

EntreeAvancement entreeAvancement(const Value& situation, std::string_view ligneId) {
  const Value& av = situation["avancement"];
  return Entrees::lireEntree(isPlainObject(av) ? av.find(ligneId) : nullptr);
}

// Not a number when the field cannot be read as one, which the callers test or let fail every
// comparison.
double numeroSituation(const Value& situation) { return num(situation["numero"]); }

const Value* situationPrecedente(const ChampsDevis& devis, const Value& situation) {
  const double n = numeroSituation(situation);
  const Value* meilleure = nullptr;
  double nMeilleur = 0;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const double k = numeroSituation(s);
    // Strictly lower numbers only; with equal numbers the first in the list is kept, because the
    // test is strictly greater.
    if (k < n && (!meilleure || k > nMeilleur)) {
      meilleure = &s;
      nMeilleur = k;
    }
  }
  return meilleure;
}

// ---- Computation ----------------------------------------------------------------

LigneSituation calculerLigneAvancement(const ChampsDevis& devis, const Value& ligne, const Value& situation) {
  // Recomputes the whole earlier chain on each call; the overload taking an Anterieur avoids that
  // when it is already known.
  return calculerLigneAvancement(ligne, situation, calculerAnterieur(devis, situation));
}

LigneSituation calculerLigneAvancement(const Value& ligne, const Value& situation, const Anterieur& anterieur) {
  const std::string id = champTexte(ligne["id"]);
  return ligneAvec(ligne, entreeAvancement(situation, id), anterieur.qte(id));
}

// Unlike calculerSituation, every object section gets an entry here, 0 when it has no retained
// line.
std::map<std::string, double> cumulHTParLot(const ChampsDevis& devis, const Value* situation) {
  std::map<std::string, double> r;
  if (!situation) return r;
  const Anterieur a = calculerAnterieur(devis, *situation);
  const Entrees entrees(*situation);
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    double somme = 0;
    for (const Value* l : lignesRetenues(sec)) {
      const std::string id = champTexte((*l)["id"]);
      somme += ligneAvec(*l, entrees.de(id), a.qte(id)).montantCumule;
    }
    r[champTexte(sec["id"])] = roundMoney(somme);
  }
  return r;
}

SituationCalculee calculerSituation(const ChampsDevis& devis, const PaysDevis& pays, const Value& situation) {
  return calculerSituation(devis, pays, situation, calculerAnterieur(devis, situation));
}

SituationCalculee calculerSituation(const ChampsDevis& devis, const PaysDevis& pays, const Value& situation,
                                    const Anterieur& anterieur) {
  SituationCalculee r;
  r.precedente = anterieur.precedente;
  const Entrees courantes(situation);
  // The discount the quote applies: a percentage between 0 and 100.
  const double remiseLue = num(devis.remise);
  // A non-finite discount counts as none, and one out of range is clamped. For example, 120
  // becomes 100.
  r.remisePct = std::isfinite(remiseLue) ? std::clamp(remiseLue, 0.0, 100.0) : 0.0;
  const auto netApresRemise = [&](double brut) { return roundMoney(brut * (1 - r.remisePct / 100)); };
  std::vector<EntreeTaux> entrees;
  double sommeLots = 0, sommeRemises = 0, sommeNets = 0, sommeDeduits = 0;
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    const auto retenues = lignesRetenues(sec);
    if (retenues.empty()) continue;
    LotSituation lot;
    lot.sec = &sec;
    double somme = 0;
    lot.lignes.reserve(retenues.size());
    for (const Value* l : retenues) {
      const std::string id = champTexte((*l)["id"]);
      lot.lignes.push_back(ligneAvec(*l, courantes.de(id), anterieur.qte(id)));
      somme += lot.lignes.back().montantCumule;
    }
    lot.sousTotal = roundMoney(somme);
    const auto haut = anterieur.plusHautParLot.find(champTexte(sec["id"]));
    lot.dejaFacture = haut == anterieur.plusHautParLot.end() ? 0 : haut->second;
    // A lot whose cumul fell below what was billed bills nothing; its whole cumul counts as
    // deducted.
    lot.avantRemise = roundMoney(std::max(0.0, lot.sousTotal - lot.dejaFacture));
    lot.deduit = roundMoney(lot.sousTotal - lot.avantRemise);
    // The discount is applied to both cumuls before taking their difference. Example: 1000 billed,
    // a cumul of 1500 and 10 % off give 1350 − 900 = 450 net and 50 of discount.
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
  // Informational: the previous situation's whole cumul. The amount billed comes from the per-lot
  // nets.
  r.deductionPrecedente = roundMoney(anterieur.cumulPrecedent);
  r.deduction = roundMoney(sommeDeduits);
  r.remiseMontant = roundMoney(sommeRemises);
  r.montantHT = roundMoney(sommeNets);
  r.parTaux = groupTVAParTaux(entrees, mentionTva0(pays));
  double sommeTva = 0;
  for (const GroupeTaux& g : r.parTaux) sommeTva += g.tvaMontant;
  r.tvaMontant = roundMoney(sommeTva);
  r.totalTTC = roundMoney(r.montantHT + r.tvaMontant);
  // Any basis other than "HT" is read as TTC.
  r.rgBase = devis.rgBase == "HT" ? "HT" : "TTC";
  r.rgPct = num(situation["rgPct"]);
  r.rgMontant = roundMoney((r.rgBase == "HT" ? r.montantHT : r.totalTTC) * r.rgPct / 100);
  r.netAPayer = roundMoney(r.totalTTC - r.rgMontant);
  return r;
}

SituationCalculee calculerSituation(const Value& situation) {
  // Uses the application's current state and active country.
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
  // With no saved situation the first number is 1.
  return plusHaut ? *plusHaut + 1 : 1;
}

const Value* derniereSituationEnregistree(const ChampsDevis& devis) {
  const Value* meilleure = nullptr;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    // Equal numbers keep the first in the list.
    if (!meilleure || numeroSituation(s) > numeroSituation(*meilleure)) meilleure = &s;
  }
  return meilleure;
}

bool situationEnregistree(const ChampsDevis& devis, const Value& situation) {
  const std::string id = champTexte(situation["id"]);
  // A situation without an id counts as never saved.
  if (id.empty()) return false;
  for (const Value& s : devis.situations.items()) {
    if (s.isObject() && champTexte(s["id"]) == id) return true;
  }
  return false;
}

Value normaliserSituation(const Value& situation) {
  // The text round trip gives a deep copy sharing nothing with the original; a failed parse gives
  // an empty object.
  auto copie = json::parse(json::stringify(situation));
  return copie ? *copie : Value::object();
}

std::string texteNombre(double x) { return json::numberToText(x); }

namespace {

// The draft that follows `base` (the last saved situation, or none), knowing
// what the earlier situations leave to it.
Value brouillonApres(const ChampsDevis& devis, const Value* base, const Anterieur& avantBase) {
  std::optional<Entrees> entreesBase;
  if (base) entreesBase.emplace(*base);
  Value avancement = Value::object();
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    for (const Value* l : lignesRetenues(sec)) {
      const std::string id = champTexte((*l)["id"]);
      const double q = num((*l)["quantite"]);
      Value e = Value::object();
      if (base) {
        const EntreeAvancement eb = entreesBase->de(id);
        const bool pct = eb.enPct();
        // The draft starts where `base` ended: each line keeps its unit but moves to the cumul
        // base, valued at the cumul reached. Example: 10 of 40 in percent mode gives "25".
        const double cumul = ligneAvec(*l, eb, avantBase.qte(id)).qteCumulee;
        e.set("mode", pct ? "pct" : "qte");
        e.set("base", "cumul");
        if (pct) e.set("valeur", q > 0 ? texteNombre(roundMoney(cumul / q * 100)) : std::string("0"));
        else e.set("valeur", texteNombre(roundQty(cumul)));
      } else {
        // Without a base, lines of quantity above 1 are entered in quantity, others in percent,
        // and every value starts empty.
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
  // The retention rate carries over from the base; a first draft starts at "5".
  d.set("rgPct", base ? (*base)["rgPct"] : Value("5"));
  d.set("solde", false);
  d.set("avancement", std::move(avancement));
  return d;
}

}  // namespace

Value creerBrouillonSituation(const ChampsDevis& devis) {
  const Value* base = derniereSituationEnregistree(devis);
  return brouillonApres(devis, base, base ? calculerAnterieur(devis, *base) : Anterieur{});
}

Value creerBrouillonSituation(const ChampsDevis& devis, const ChaineSituations& chaine) {
  const Value* base = derniereSituationEnregistree(devis);
  // Same draft, using the earlier situations already walked by `chaine` instead of walking them
  // again.
  return brouillonApres(devis, base, base ? chaine.anterieur(*base) : Anterieur{});
}

}  // namespace qv
