/*
 * Derives the site's needs and the price analysis from the breakdowns ("sousDetail") of the
 * quote's lines. LectureBesoins walks the lots and their lines from stored positions. For each
 * retained line with a breakdown, it adds every component's contribution into one FusionArticles
 * per category. At each lot's end it moves the merged, sorted lists into a LotBesoins, and it can
 * fill the analysis and the fingerprint in the same pass. calculerBesoins and analyseParArticle
 * run that reading in a single call. totauxBesoins, croisementBesoinsParLot and
 * repartitionFournituresParBloc then regroup the lots' lists by article key.
 */
#include "needs/besoins.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "model/bidi.h"
#include "model/blocs.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/totaux.h"

namespace qv {

using json::Value;

namespace {

// The position in this array is the index k of fusions_, of the local fusions and of the totals
// pointers, so every loop over k relies on this order.
constexpr Categorie kCategories[] = {Categorie::fourniture, Categorie::materiel, Categorie::mainOeuvre};

// Any value other than the first two falls to "mainOeuvre".
const char* nomListe(Categorie c) {
  switch (c) {
    case Categorie::fourniture: return "fourniture";
    case Categorie::materiel: return "materiel";
    default: return "mainOeuvre";
  }
}

std::vector<LigneBesoin>& listeMod(LotBesoins& l, Categorie c) {
  switch (c) {
    case Categorie::fourniture: return l.fourniture;
    case Categorie::materiel: return l.materiel;
    default: return l.mainOeuvre;
  }
}
std::vector<LigneBesoin>& listeMod(TotauxBesoins& t, Categorie c) {
  switch (c) {
    case Categorie::fourniture: return t.fourniture;
    case Categorie::materiel: return t.materiel;
    default: return t.mainOeuvre;
  }
}

// Largest first; stable, so ties keep the order first met.
template <class T, class F>
void trierParMontant(std::vector<T>& v, F montant) {
  // Comparing with > sorts in descending order; stable_sort keeps equal amounts in insertion
  // order, which FusionArticles makes the order first met.
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return montant(a) > montant(b); });
}

using Fusion = FusionArticles;

// A zero yield becomes 1, so the division below never divides by zero: with rendementMateriel 0, a
// component contributes qc * q.
double ouUn(double v) { return v == 0 ? 1 : v; }

// A lower bound of 0 and no upper bound.
OptionsNombre minimumZero() {
  OptionsNombre o;
  o.min = 0;
  return o;
}

// Only a text id counts; any other type gives no building.
std::optional<std::string> blocIdDe(const Value& sec) {
  const Value& b = sec["blocId"];
  if (b.isString()) return b.str();
  return std::nullopt;
}

// A word mixed into the hash.
inline std::uint64_t melanger(std::uint64_t h, std::uint64_t x) {
  h ^= x;
  h *= 0x9fb21c651e98df25ULL;
  return h ^ (h >> 29);
}

std::uint64_t hacherTexte(std::uint64_t h, std::string_view t) {
  // The length goes in first, so two texts hashed in a row cannot collide with another split of
  // the same bytes, nor "a" with "a" plus a zero byte.
  h = melanger(h, t.size());
  std::size_t i = 0;
  // Whole 8-byte words are copied with memcpy, which needs no alignment; their value follows the
  // machine's byte order.
  for (; i + 8 <= t.size(); i += 8) {
    std::uint64_t mot;
    std::memcpy(&mot, t.data() + i, 8);
    h = melanger(h, mot);
  }
  // A tail of 1 to 7 bytes is zero-padded into one last word.
  if (i < t.size()) {
    std::uint64_t mot = 0;
    std::memcpy(&mot, t.data() + i, t.size() - i);
    h = melanger(h, mot);
  }
  return h;
}

// Every node of the value, its type and its size: two values hash alike
// when they are the same (numbers by their bits).
std::uint64_t hacherValeur(std::uint64_t h, const Value& v) {
  // The type goes in first, so null, false, 0 and "" all hash apart.
  h = melanger(h, static_cast<std::uint64_t>(v.type()));
  switch (v.type()) {
    case json::Type::Null: return h;
    case json::Type::Bool: return melanger(h, v.truthy() ? 1 : 0);
    case json::Type::Number: {
      // The number is hashed by its bits, so 0 and -0 hash differently.
      const double d = v.numberOr(0);
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      return melanger(h, bits);
    }
    case json::Type::String: return hacherTexte(h, v.str());
    case json::Type::Array:
      // Sizes go in before elements, so the nesting shapes [[1],2] and [[1,2]] hash apart.
      h = melanger(h, v.items().size());
      for (const Value& e : v.items()) h = hacherValeur(h, e);
      return h;
    case json::Type::Object:
      h = melanger(h, v.members().size());
      // Each member hashes its key, then its value, in the order members() yields them.
      for (const auto& [cle, e] : v.members()) h = hacherValeur(hacherTexte(h, cle.vue()), e);
      return h;
  }
  return h;
}

}  // namespace

// Tag 1 before each line and tag 2 at each lot's end keep a line's words apart from a lot end's.
void EmpreinteBesoins::ligne(const Value& l) { h_ = hacherValeur(melanger(h_, 1), l); }

void EmpreinteBesoins::finLot(const State& s, const Value& sec, std::size_t lignes) {
  h_ = melanger(melanger(h_, 2), lignes);
  if (sec.isObject()) {
    for (const auto& [cle, e] : sec.members()) {
      // The lines are skipped here because ligne() has already hashed them one by one.
      if (cle.vue() != "lignes") h_ = hacherValeur(hacherTexte(h_, cle.vue()), e);
    }
  } else {
    // A lot that is not an object is hashed whole.
    h_ = hacherValeur(h_, sec);
  }
  // The label's number and building (numeroAffiche, lotLabelAvecBloc).
  h_ = melanger(h_, s.multiBlocs ? 1 : 0);
  h_ = hacherTexte(h_, s.blocNumerotation);
  h_ = hacherValeur(h_, s.blocs);
}

std::uint64_t empreinteBesoins(const State& s) {
  EmpreinteBesoins e;
  for (const Value& sec : s.sections.items()) {
    const Value& ls = sec["lignes"];
    for (const Value& l : ls.items()) e.ligne(l);
    // This is the same sequence of calls that LectureBesoins makes: each line, then finLot with
    // the line count. ligne_ equals that count when the reading ends a lot.
    e.finLot(s, sec, ls.isArray() ? ls.items().size() : 0);
  }
  return e.valeur();
}

LigneBesoin& FusionArticles::article(const std::string& cle, bool& nouveau) {
  // The entry is inserted only when the key is new, with the index it will have in lignes_.
  // nouveau tells the caller to fill the descriptive fields once.
  auto [it, ajoute] = index_.emplace(cle, lignes_.size());
  nouveau = ajoute;
  if (ajoute) lignes_.emplace_back();
  // The reference lasts only until the next call that adds a line, since emplace_back may
  // reallocate lignes_.
  return lignes_[it->second];
}

// Called on an rvalue, this leaves the object empty; the index is cleared along with the lines.
std::vector<LigneBesoin> FusionArticles::liste() && {
  index_.clear();
  return std::move(lignes_);
}

std::string cleArticle(std::string_view code, std::string_view designation, std::string_view unite) {
  std::string cle;
  cle.reserve(code.size() + designation.size() + unite.size() + 2);
  // For example, "C1", "Ciment" and "kg" give "C1|Ciment|kg".
  cle.append(code).append("|").append(designation).append("|").append(unite);
  return cle;
}
std::string cleArticle(const LigneBesoin& l) { return cleArticle(l.code, l.designation, l.unite); }

const std::vector<LigneBesoin>& liste(const LotBesoins& l, Categorie c) {
  return listeMod(const_cast<LotBesoins&>(l), c);
}
const std::vector<LigneBesoin>& liste(const TotauxBesoins& t, Categorie c) {
  return listeMod(const_cast<TotauxBesoins&>(t), c);
}

bool aSousDetail(const Value& ligne) { return ligne["sousDetail"].isObject(); }

double quantiteLigneBesoins(const Value& ligne) {
  const OptionsNombre o = minimumZero();
  std::optional<double> q = parseBusinessNumber(ligne["quantite"], o);
  std::optional<double> pu = parseBusinessNumber(ligne["pu"], o);
  // Both values must pass the strict reading with minimum 0: quantite "3,5" with pu "-2" gives 0.
  if (!q || !pu) return 0;
  return *q;
}

LectureBesoins::LectureBesoins(bool besoins, bool analyse) : besoins_(besoins), analyse_(analyse) {}

void LectureBesoins::lireLigne(const State& s, const Value& sec, const Value& l) {
  // The fingerprint takes every line before the ligneRetenue filter, so lines left out of the
  // needs still change it.
  if (besoins_) empreinte_.ligne(l);
  if (!ligneRetenue(l)) return;
  if (!aSousDetail(l)) {
    ++sansSD_;
    return;
  }
  const Value& sd = l["sousDetail"];
  const double q = quantiteLigneBesoins(l);
  // The analysis label is worked out once per lot, at its first line with a breakdown.
  if (!avecSD_) {
    avecSD_ = true;
    if (analyse_) lotAnalyse_ = lotLabelAvecBloc(s, sec);
  }
  // A line of quantity 0 adds nothing to the needs but still reaches the analysis.
  if (besoins_ && q != 0) {
    const double perte = num(sd["perte"]);
    const double rendMat = ouUn(num(sd["rendementMateriel"]));
    const double rendMo = ouUn(num(sd["rendementMo"]));
    for (int k = 0; k < 3; ++k) {
      const Categorie c = kCategories[k];
      const Value& composants = sd[nomListe(c)];
      if (!composants.isArray()) continue;
      for (const Value& comp : composants.items()) {
        const double qc = num(comp["quantite"]);
        double contribution = 0;
        // For example, qc 2, q 10 and perte 0.05 give 21 for a supply. For equipment with rendMat
        // 4, the same quantities give 5.
        if (c == Categorie::fourniture) contribution = qc * q * (1 + perte);
        else if (c == Categorie::materiel) contribution = qc * q / rendMat;
        else contribution = qc * q / rendMo;
        // A zero contribution creates no article.
        if (contribution == 0) continue;
        const std::string code = champTexte(comp["code"]);
        const std::string designation = champTexte(comp["designation"]);
        const std::string unite = champTexte(comp["unite"]);
        const double pu = num(comp["pu"]);
        bool nouveau = false;
        LigneBesoin& a = fusions_[k].article(cleArticle(code, designation, unite), nouveau);
        // The first component met fixes pu and lien. Later ones with the same key add their amount
        // at their own pu, so montant may differ from quantite * pu.
        if (nouveau) {
          a.code = code;
          a.lien = champTexte(comp["lien"]);
          a.designation = designation;
          a.unite = unite;
          a.pu = pu;
        }
        a.quantite += contribution;
        a.montant += contribution * pu;
      }
    }
  }
  if (analyse_) {
    const PrixSousDetail p = computeSousDetail(sd);
    // The discount is in percent: a remise of 10 gives a factor of 0.9.
    const double facteur = 1 - analyseEnCours_.remisePct / 100;
    LigneAnalyse x;
    x.lot = lotAnalyse_;
    x.designation = champTexte(l["designation"]);
    x.unite = champTexte(l["unite"]);
    x.quantite = q;
    const double puLigne = num(l["pu"]);
    // The line's own price wins unless it is 0, in which case the breakdown's totalHTBrut is used.
    x.puVenteBrut = puLigne != 0 ? puLigne : p.totalHTBrut;
    const double puNet = x.puVenteBrut * facteur;
    x.puVente = roundMoney(puNet);
    // venteTotal is worked out from the unrounded puNet, not from the displayed puVente.
    x.venteTotal = roundMoney(q * puNet);
    x.deboursTotal = roundMoney(q * p.totalGeneralBrut);
    // The margin is taken between the two rounded totals.
    x.marge = x.venteTotal - x.deboursTotal;
    x.margePct = x.venteTotal != 0 ? x.marge / x.venteTotal * 100 : 0;
    x.fournU = p.totFournNet;
    x.matU = p.totMatNet;
    x.moU = p.totMoNet;
    x.deboursU = p.totalGeneral;
    x.coef = num(sd["coef"]);
    x.coefTexte = champTexte(sd["coef"]);
    analyseEnCours_.venteGlobale += x.venteTotal;
    analyseEnCours_.deboursGlobal += x.deboursTotal;
    analyseEnCours_.lignes.push_back(std::move(x));
  }
}

void LectureBesoins::finirLot(const State& s, const Value& sec) {
  if (besoins_) empreinte_.finLot(s, sec, ligne_);
  // A lot is kept only when one of its retained lines has a breakdown, so indexes into lots_ need
  // not match those of the sections.
  if (besoins_ && avecSD_) {
    LotBesoins lot;
    lot.titre = lotLabel(s, sec);
    lot.blocId = blocIdDe(sec);
    lot.lignesSansSD = sansSD_;
    for (int k = 0; k < 3; ++k) {
      std::vector<LigneBesoin> v = std::move(fusions_[k]).liste();
      trierParMontant(v, [](const LigneBesoin& a) { return a.montant; });
      listeMod(lot, kCategories[k]) = std::move(v);
    }
    lots_.push_back(std::move(lot));
  }
  // The per-lot state is reset whether or not the lot was kept, then the position moves to the
  // next lot's first line.
  for (Fusion& f : fusions_) f = Fusion();
  avecSD_ = false;
  sansSD_ = 0;
  lotAnalyse_.clear();
  ++lot_;
  ligne_ = 0;
}

bool LectureBesoins::lire(const State& s, std::size_t lignes) {
  if (!commencee_) {
    commencee_ = true;
    // The discount is read only on the first call, so a later change to it does not reach an
    // analysis already under way.
    analyseEnCours_.remisePct = num(s.remise);
  }
  const auto& sections = s.sections.items();
  while (lot_ < sections.size()) {
    // An exhausted budget stops before the next lot, including before the end of an empty one.
    if (lignes == 0) return false;
    const Value& sec = sections[lot_];
    const Value& ls = sec["lignes"];
    const std::size_t n = ls.isArray() ? ls.items().size() : 0;
    while (ligne_ < n && lignes > 0) {
      lireLigne(s, sec, ls.items()[ligne_]);
      ++ligne_;
      --lignes;
    }
    // Stopped in the middle of a lot; the next call resumes at ligne_.
    if (ligne_ < n) return false;
    // A lot's end counts as a line, so that a quote of empty lots is read
    // in steps too.
    finirLot(s, sec);
    // For example, lots of 2 and 0 lines with a budget of 3: the two lines, then the first lot's
    // end, leave 0. The call returns false with the empty lot still pending.
    if (lignes > 0) --lignes;
  }
  return true;
}

bool LectureBesoins::finie(const State& s) const { return lot_ >= s.sections.items().size(); }

std::vector<LotBesoins> LectureBesoins::lots() && { return std::move(lots_); }

AnalysePrix LectureBesoins::analyse() && {
  AnalysePrix a = std::move(analyseEnCours_);
  // Each line's share is taken of the total sale: 250 out of 1000 gives 25.
  for (LigneAnalyse& x : a.lignes) x.part = a.venteGlobale != 0 ? x.venteTotal / a.venteGlobale * 100 : 0;
  trierParMontant(a.lignes, [](const LigneAnalyse& x) { return x.venteTotal; });
  a.margeGlobale = a.venteGlobale - a.deboursGlobal;
  a.margePctGlobale = a.venteGlobale != 0 ? a.margeGlobale / a.venteGlobale * 100 : 0;
  return a;
}

std::vector<LotBesoins> calculerBesoins(const State& s) {
  LectureBesoins l(true, false);
  // The largest size_t value as the budget reads the whole quote in one call.
  l.lire(s, static_cast<std::size_t>(-1));
  return std::move(l).lots();
}

TotauxBesoins totauxBesoins(const std::vector<LotBesoins>& lots) {
  TotauxBesoins t;
  // One merge per category across all lots; lien is not copied into the totals.
  Fusion fusions[3];
  for (const LotBesoins& lot : lots) {
    for (int k = 0; k < 3; ++k) {
      for (const LigneBesoin& l : liste(lot, kCategories[k])) {
        bool nouveau = false;
        LigneBesoin& a = fusions[k].article(cleArticle(l), nouveau);
        if (nouveau) {
          a.code = l.code;
          a.designation = l.designation;
          a.unite = l.unite;
          a.pu = l.pu;
        }
        a.quantite += l.quantite;
        a.montant += l.montant;
      }
    }
  }
  double* totaux[3] = {&t.totalFourniture, &t.totalMateriel, &t.totalMainOeuvre};
  for (int k = 0; k < 3; ++k) {
    std::vector<LigneBesoin> v = std::move(fusions[k]).liste();
    trierParMontant(v, [](const LigneBesoin& a) { return a.montant; });
    for (const LigneBesoin& a : v) *totaux[k] += a.montant;
    listeMod(t, kCategories[k]) = std::move(v);
  }
  t.deboursSec = t.totalFourniture + t.totalMateriel + t.totalMainOeuvre;
  // Every labour quantity is added, whatever its unit.
  for (const LigneBesoin& a : t.mainOeuvre) t.heures += a.quantite;
  return t;
}

CroisementBesoins croisementBesoinsParLot(const State& s, const std::vector<LotBesoins>& lots, Categorie c) {
  CroisementBesoins x;
  const bool blocs = multiBlocsActifs(s);
  for (const LotBesoins& lot : lots) {
    // A lot's title gets its building's name only when buildings are active and its id is found.
    const Value* bloc = (blocs && lot.blocId) ? trouverBloc(s, *lot.blocId) : nullptr;
    x.lotsTitres.push_back(bloc ? texteIsoleSiBesoin(champTexte((*bloc)["nom"])) + " — " + lot.titre : lot.titre);
  }
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    for (const LigneBesoin& l : liste(lots[i], c)) {
      auto [it, nouveau] = index.emplace(cleArticle(l), x.lignes.size());
      if (nouveau) {
        LigneCroisement n;
        n.code = l.code;
        n.designation = l.designation;
        n.unite = l.unite;
        n.pu = l.pu;
        // Each new row gets one zero per lot, aligned with lotsTitres.
        n.parLot.assign(lots.size(), 0);
        x.lignes.push_back(std::move(n));
      }
      LigneCroisement& a = x.lignes[it->second];
      a.parLot[i] += l.quantite;
      a.total += l.quantite;
      a.montantTotal += l.montant;
    }
  }
  trierParMontant(x.lignes, [](const LigneCroisement& a) { return a.montantTotal; });
  return x;
}

RepartitionBlocs repartitionFournituresParBloc(const State& s) {
  RepartitionBlocs r;
  if (!multiBlocsActifs(s)) return r;
  const std::vector<LotBesoins> lots = calculerBesoins(s);
  const CroisementBesoins x = croisementBesoinsParLot(s, lots, Categorie::fourniture);
  for (const LigneCroisement& l : x.lignes) {
    std::map<std::string, double> parBloc;
    for (std::size_t i = 0; i < lots.size(); ++i) {
      // Lots with no quantity of the article or no building are skipped.
      if (l.parLot[i] == 0 || !lots[i].blocId) continue;
      parBloc[*lots[i].blocId] += l.parLot[i];
    }
    // Only articles spread over at least two buildings are kept.
    if (parBloc.size() > 1) r[cleArticle(l.code, l.designation, l.unite)] = std::move(parBloc);
  }
  return r;
}

std::string quantiteTexteSimple(double q) { return json::numberToText(roundQty(q)); }

std::string texteRepartitionBloc(const State& s, const RepartitionBlocs& r, std::string_view cle) {
  auto it = r.find(std::string(cle));
  if (it == r.end()) return "";
  std::vector<std::string> parties;
  // The parts follow the order of s.blocs, not the map's key order.
  for (const Value& bloc : s.blocs.items()) {
    const Value& id = bloc["id"];
    if (!id.isString()) continue;
    auto q = it->second.find(id.str());
    if (q == it->second.end()) continue;
    parties.push_back(champTexte(bloc["nom"]) + " : " + quantiteTexteSimple(q->second));
  }
  // Fewer than two matched buildings give "".
  if (parties.size() < 2) return "";
  std::string texte = "dont ";
  for (std::size_t i = 0; i < parties.size(); ++i) {
    if (i) texte += ", ";
    texte += parties[i];
  }
  return texte;
}

AnalysePrix analyseParArticle(const State& s) {
  // Only the analysis is built: no needs and no fingerprint.
  LectureBesoins l(false, true);
  l.lire(s, static_cast<std::size_t>(-1));
  return std::move(l).analyse();
}

}  // namespace qv
