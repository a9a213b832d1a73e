/*
 * Builds the country packs once from the raw data linked in, and keeps the active one in a static
 * record. PAYS_ACTIF and PACK activate France if nothing has done so yet, so they never return a
 * null pack. activerPays also sets the currency symbol and decimals used for amounts.
 * lirePaysActif reads the stored code and falls back to France.
 */
#include "company/pays.h"

#include "company/pays_bruts.h"
#include "company/produit.h"
#include "model/constantes.h"

namespace qv {

namespace data {
std::span<const brut::Pack> packs_pays();
}  // namespace data

// A linear search by family name: the first match wins, otherwise the default coefficient applies.
double PrixPays::coefFamille(std::string_view famille) const {
  for (const auto& [nom, coef] : coefMat) {
    if (nom == famille) return coef;
  }
  return coefMatDef;
}

namespace {

struct Actif {
  bool initialise = false;
  std::string code = "FR";
  const PackPays* pack = nullptr;
};

Actif& actif() {
  static Actif a;
  return a;
}

}  // namespace

// The packs as the build wrote them from data/pays.json.
const std::vector<PackPays>& QUILVOR_PAYS() {
  // Built on first call and never changed afterwards, so the pointers packPays returns stay valid
  // for the rest of the program.
  static const std::vector<PackPays> packs = packsDepuisBruts(data::packs_pays());
  return packs;
}

const PackPays* packPays(std::string_view code) {
  for (const auto& p : QUILVOR_PAYS()) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

PaysDevis paysDevis(const PackPays& p) {
  PaysDevis pd;
  pd.code = p.code;
  pd.nom = p.nom;
  pd.deviseCode = p.devise.code;
  pd.sym = p.devise.sym;
  pd.dec = p.devise.dec;
  pd.tvaDefaut = p.tva.defaut;
  // A pack without its own 0 % mention gives the quote an empty mention.
  pd.mentionTva0 = p.mentionTva0.value_or("");
  return pd;
}

std::string lirePaysActif(Reglages& r) {
  try {
    std::optional<std::string> code = r.getItem(CLE_PAYS);
    // A stored code that names no pack is ignored, as is any exception thrown by the store.
    if (code && packPays(*code)) return *code;
  } catch (...) {
    // An unreadable store is France.
  }
  return "FR";
}

std::string lirePaysActif() { return lirePaysActif(reglages()); }

void activerPays(std::string_view code) {
  Actif& a = actif();
  const PackPays* p = packPays(code);
  // Fallbacks in order: the French pack, then the first pack of the list.
  if (!p) p = packPays("FR");
  if (!p) p = &QUILVOR_PAYS().front();
  a.pack = p;
  a.code = p->code;
  a.initialise = true;
  definirMonnaieActive(p->devise.sym, p->devise.dec);
}

void initialiserPays() { activerPays(lirePaysActif()); }

const std::string& PAYS_ACTIF() {
  if (!actif().initialise) activerPays("FR");
  return actif().code;
}

const PackPays& PACK() {
  if (!actif().initialise) activerPays("FR");
  return *actif().pack;
}

std::string cleP(std::string_view k) {
  const std::string& code = PAYS_ACTIF();
  // For example cleP("k") is "k" in France and "k_BE" in Belgium, so French keys keep their
  // unqualified names.
  if (code == "FR") return std::string(k);
  return std::string(k) + "_" + code;
}

const std::string& MENTION_TVA_AUTOLIQUIDATION() {
  // Kept static so that a reference to it can be returned.
  static const std::string francaise(MENTION_TVA_AUTOLIQUIDATION_FR);
  const PackPays& p = PACK();
  return p.mentionTva0 ? *p.mentionTva0 : francaise;
}

json::Value ficheFournisseurPays(std::string_view nom,
                                 const std::function<std::string(std::string_view)>& siteConnu) {
  const PackPays& p = PACK();
  if (p.fournisseurs) {
    for (const auto& f : *p.fournisseurs) {
      if (f.nom != nom) continue;
      return json::Value(json::Value::Object{
          {"nom", f.nom},
          {"categorie", f.categorie},
          {"adresse", f.adresse},
          {"contact", ""},
          {"email", f.email},
          {"telephone", f.telephone},
          {"site", f.site},
          {"source", f.source},
      });
    }
  }
  // With no pack card of that exact name, only the site can be filled, from siteConnu when it is
  // given; this entry has no source field.
  std::string site = siteConnu ? siteConnu(nom) : std::string();
  return json::Value(json::Value::Object{
      {"nom", std::string(nom)},
      {"categorie", ""},
      {"adresse", ""},
      {"contact", ""},
      {"email", ""},
      {"telephone", ""},
      {"site", site},
  });
}

std::string titreFenetre() {
  std::string t(PRODUIT.nom);
  const PackPays& p = PACK();
  if (p.code != "FR") t += " — " + p.nom + " (" + p.devise.code + ")";
  return t;
}

std::string tauxSuggestion(double taux) {
  // For example 5.5 becomes "5,5".
  std::string s = json::numberToText(taux);
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

}  // namespace qv
