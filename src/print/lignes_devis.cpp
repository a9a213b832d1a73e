/*
 * Builds the client quote's detail rows, total rows and per-building recap from the state, then
 * sizes the figure columns to fit them. lignesDetailDevis walks the sections in order, keeps only
 * those with a retained line, and puts building and lot bands ahead of their lines.
 * lignesTotauxDevis turns a Totaux into labelled rows, and recapParBlocDevis adds the section
 * totals per building. tenirChiffresDevis calls all three, so column widths are measured on the
 * same strings the formats print.
 */
#include "print/lignes_devis.h"

#include <optional>

#include "model/blocs.h"
#include "model/nombres.h"

namespace qv {

std::string montantDevis(double v) { return money(v) + " " + DEV(); }

std::vector<LigneDetailDevis> lignesDetailDevis(const State& s) {
  std::vector<LigneDetailDevis> r;
  std::vector<const json::Value*> lots;
  for (const json::Value& sec : s.sections.items()) {
    // The kept lots are gathered first because their count decides whether any lot band is shown.
    if (sec.isObject() && !lignesRetenues(sec).empty()) lots.push_back(&sec);
  }
  // A single lot gets no band; with two or more, each lot gets one.
  const bool avecLots = lots.size() > 1;
  const bool avecBlocs = multiBlocsActifs(s);
  const auto numeros = numerosLignesDevis(s);
  std::optional<std::string> dernierBloc;
  for (const json::Value* sec : lots) {
    if (avecBlocs) {
      const std::string bloc = champTexte((*sec)["blocId"]);
      // A band is emitted only when the building differs from the previous lot's. Lots in
      // buildings A, A, B, A give bands A, B, A.
      if (!dernierBloc || *dernierBloc != bloc) {
        const json::Value* b = trouverBloc(s, bloc);
        LigneDetailDevis bande;
        bande.genre = LigneDetailDevis::Genre::bloc;
        // A building id not found in the state still gets a band, with an empty name.
        bande.nomBloc = b ? champTexte((*b)["nom"]) : std::string();
        r.push_back(std::move(bande));
        dernierBloc = bloc;
      }
    }
    if (avecLots) {
      LigneDetailDevis bande;
      bande.genre = LigneDetailDevis::Genre::lot;
      bande.lot = sec;
      r.push_back(std::move(bande));
    }
    for (const json::Value* l : lignesRetenues(*sec)) {
      const auto n = numeros.find(champTexte((*l)["id"]));
      LigneDetailDevis x;
      // A line that numerosLignesDevis did not number shows an empty number.
      x.numero = n == numeros.end() ? std::string() : n->second;
      x.designation = champTexte((*l)["designation"]);
      x.quantite = champTexte((*l)["quantite"]);
      x.unite = champTexte((*l)["unite"]);
      x.prixUnitaire = montantDevis(num((*l)["pu"]));
      x.montant = montantDevis(totalLigneRetenu(*l));
      r.push_back(std::move(x));
    }
  }
  return r;
}

std::vector<LigneTotalDevis> lignesTotauxDevis(const Totaux& t) {
  using G = LigneTotalDevis::Genre;
  std::vector<LigneTotalDevis> r;
  r.push_back({G::total, "Total HT", montantDevis(t.totalHTBrut)});
  // The discount and after-discount rows appear only for a positive discount rate.
  if (t.remisePct > 0) {
    r.push_back({G::total, "Remise commerciale (" + money(t.remisePct) + " %)", "- " + montantDevis(t.remiseMontant)});
    r.push_back({G::total, "Total HT après remise", montantDevis(t.totalHT)});
  }
  for (const GroupeTaux& g : t.parTaux) {
    r.push_back({G::total, "TVA (" + pctFr(g.taux) + " %)", montantDevis(g.tvaMontant)});
    // A mention row follows its own rate's tax row and has an empty value.
    if (!g.mention.empty()) r.push_back({G::mention, g.mention, ""});
  }
  r.push_back({G::ttc, "Total TTC", montantDevis(t.totalTTC)});
  return r;
}

std::vector<RecapBloc> recapParBlocDevis(const State& s) {
  std::vector<RecapBloc> recap;
  if (!multiBlocsActifs(s)) return recap;
  // One optional per building, so a building with no kept lot stays unset and is left out of the
  // recap. A building whose lots total zero still appears.
  std::vector<std::optional<double>> montants(s.blocs.size());
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject() || lignesRetenues(sec).empty()) continue;
    const std::string bloc = champTexte(sec["blocId"]);
    // Lots without a building are skipped. So is a lot whose building id matches no entry in
    // blocs.
    if (bloc.empty()) continue;
    for (std::size_t i = 0; i < s.blocs.size(); ++i) {
      if (champTexte(s.blocs[i]["id"]) != bloc) continue;
      // The running sum is rounded after each addition.
      montants[i] = roundMoney(montants[i].value_or(0) + sectionTotal(sec));
      break;
    }
  }
  for (std::size_t i = 0; i < s.blocs.size(); ++i) {
    if (montants[i]) recap.push_back({champTexte(s.blocs[i]["id"]), champTexte(s.blocs[i]["nom"]), *montants[i]});
  }
  return recap;
}

void tenirChiffresDevis(const State& s, const Totaux& t, const TaillesChiffres& tailles, ColonnesChiffresDevis& c) {
  for (const LigneDetailDevis& l : lignesDetailDevis(s)) {
    // Bands carry no figures and are not measured.
    if (l.genre != LigneDetailDevis::Genre::ligne) continue;
    c.quantite.tenir(l.quantite, tailles.ligne);
    c.prixUnitaire.tenir(l.prixUnitaire, tailles.ligne);
    c.montant.tenir(l.montant, tailles.ligne);
  }
  for (const LigneTotalDevis& l : lignesTotauxDevis(t)) {
    // Mention rows are not measured. Total rows use the bold total size, and the with-tax row uses
    // the bold final size.
    if (l.genre == LigneTotalDevis::Genre::total) c.montant.tenir(l.valeur, tailles.total, true);
    if (l.genre == LigneTotalDevis::Genre::ttc) c.montant.tenir(l.valeur, tailles.final, true);
  }
  for (const RecapBloc& r : recapParBlocDevis(s)) c.recap.tenir(montantDevis(r.montant), tailles.ligne);
}

}  // namespace qv
