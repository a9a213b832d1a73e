/*
 * Turns the JSON text of the country packs into PackPays values. lirePacksPays parses the text and
 * hands each member of the top object, keyed by its code, to lirePack. lirePack reads every field
 * with a default when it is absent or of another kind. The price block and the supplier list are
 * set only when the JSON holds an object or an array there. When nothing could be read, a France
 * pack stands in, and the caller can learn this through `secours`.
 */
#include "company/pays_lecture.h"

#include "model/json.h"

namespace qv {

namespace {

// Absent or non-text values read as an empty string, so every text field of a pack is set.
std::string texte(const json::Value& v) { return v.stringOr(""); }

PackPays lirePack(const std::string& code, const json::Value& p) {
  PackPays pack;
  pack.code = code;
  pack.nom = texte(p["nom"]);
  pack.drapeau = texte(p["drapeau"]);
  const json::Value& d = p["devise"];
  pack.devise = Devise{texte(d["code"]), texte(d["sym"]), static_cast<int>(d["dec"].numberOr(2)), texte(d["nom"])};
  pack.fx = p["fx"].numberOr(1);
  pack.tva.defaut = p["tva"]["defaut"].numberOr(0);
  for (const auto& o : p["tva"]["options"].items()) {
    pack.tva.options.push_back(OptionTva{o[0].numberOr(0), texte(o[1])});
  }
  if (p["mentionTva0"].isString()) pack.mentionTva0 = p["mentionTva0"].str();
  pack.id = IdentifiantsPays{texte(p["id"]["label"]), texte(p["id"]["prefix"]), texte(p["id"]["tvaLabel"])};
  const json::Value& prix = p["prix"];
  if (prix.isObject()) {
    PrixPays pp;
    for (const auto& [famille, coef] : prix["coefMat"].members()) {
      // The key "def" holds the default coefficient, not a family. A family whose value is not a
      // number is skipped rather than given 1.
      if (famille == "def") {
        pp.coefMatDef = coef.numberOr(1);
      } else if (coef.isNumber()) {
        pp.coefMat.emplace_back(famille, coef.numberOr(1));
      }
    }
    pp.coefMateriel = prix["coefMateriel"].numberOr(1);
    pp.mo = TauxMainOeuvre{prix["mo"]["manoeuvre"].numberOr(0), prix["mo"]["qualifie"].numberOr(0),
                           prix["mo"]["chef"].numberOr(0)};
    pp.note = texte(prix["note"]);
    for (const auto& s : prix["sources"].items()) pp.sources.push_back(texte(s));
    pp.date = texte(prix["date"]);
    pack.prix = std::move(pp);
  }
  if (p["fournisseurs"].isArray()) {
    std::vector<FicheFournisseur> fiches;
    for (const auto& f : p["fournisseurs"].items()) {
      fiches.push_back(FicheFournisseur{texte(f["nom"]), texte(f["categorie"]), texte(f["adresse"]),
                                        texte(f["telephone"]), texte(f["email"]), texte(f["site"]),
                                        texte(f["source"])});
    }
    pack.fournisseurs = std::move(fiches);
  }
  return pack;
}

PackPays packFranceDeSecours() {
  PackPays fr;
  fr.code = "FR";
  fr.nom = "France";
  fr.devise = Devise{"EUR", "€", 2, "euro"};
  return fr;
}

}  // namespace

std::vector<PackPays> lirePacksPays(std::string_view texte, bool* secours) {
  std::vector<PackPays> packs;
  auto v = json::parse(texte);
  if (v && v->isObject()) {
    for (const auto& [code, p] : v->members()) packs.push_back(lirePack(code.str(), p));
  }
  // This is set before the France pack is added, so it tells whether the text itself gave no pack.
  if (secours) *secours = packs.empty();
  if (packs.empty()) packs.push_back(packFranceDeSecours());
  return packs;
}

}  // namespace qv
