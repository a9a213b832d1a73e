/*
 * Converts the raw pack records into PackPays values, copying each string view into an owned
 * string and each list into a vector reserved to its size. The optional parts (0 % mention,
 * prices, suppliers) are set only when the raw record has them, so a pack lacking them leaves them
 * empty.
 */
#include "company/pays_bruts.h"

#include <string>

namespace qv {

namespace {

std::string s(std::string_view v) { return std::string(v); }

PrixPays prixDepuisBrut(const brut::Prix& b) {
  PrixPays p;
  p.coefMatDef = b.coefMatDef;
  p.coefMat.reserve(b.coefMat.size());
  // Families keep their raw order, and coefFamille returns the first match.
  for (const auto& c : b.coefMat) p.coefMat.emplace_back(s(c.famille), c.coef);
  p.coefMateriel = b.coefMateriel;
  p.mo = TauxMainOeuvre{b.manoeuvre, b.qualifie, b.chef};
  p.note = s(b.note);
  p.sources.reserve(b.sources.size());
  for (std::string_view source : b.sources) p.sources.push_back(s(source));
  p.date = s(b.date);
  return p;
}

PackPays packDepuisBrut(const brut::Pack& b) {
  PackPays p;
  p.code = s(b.code);
  p.nom = s(b.nom);
  p.drapeau = s(b.drapeau);
  // The arguments follow Devise's field order: code, symbol, decimals, name.
  p.devise = Devise{s(b.deviseCode), s(b.deviseSym), b.deviseDec, s(b.deviseNom)};
  p.fx = b.fx;
  p.tva.defaut = b.tvaDefaut;
  p.tva.options.reserve(b.tvaOptions.size());
  for (const auto& o : b.tvaOptions) p.tva.options.push_back(OptionTva{o.taux, s(o.libelle)});
  if (b.mentionTva0) p.mentionTva0 = s(*b.mentionTva0);
  p.id = IdentifiantsPays{s(b.idLabel), s(b.idPrefix), s(b.idTvaLabel)};
  if (b.prix) p.prix = prixDepuisBrut(*b.prix);
  if (b.fournisseurs) {
    std::vector<FicheFournisseur> fiches;
    fiches.reserve(b.fournisseurs->size());
    for (const auto& f : *b.fournisseurs) {
      fiches.push_back(FicheFournisseur{s(f.nom), s(f.categorie), s(f.adresse), s(f.telephone), s(f.email),
                                        s(f.site), s(f.source)});
    }
    // Built aside, then moved in, so fournisseurs is engaged even when the raw list is empty.
    p.fournisseurs = std::move(fiches);
  }
  return p;
}

}  // namespace

std::vector<PackPays> packsDepuisBruts(std::span<const brut::Pack> bruts) {
  std::vector<PackPays> packs;
  packs.reserve(bruts.size());
  for (const auto& b : bruts) packs.push_back(packDepuisBrut(b));
  return packs;
}

}  // namespace qv
