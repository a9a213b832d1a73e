#include "company/pays.h"

#include "company/produit.h"
#include "model/constantes.h"

namespace qv {

namespace data {
extern const char pays_json[];
extern const std::size_t pays_json_size;
}  // namespace data

double PrixPays::coefFamille(std::string_view famille) const {
  for (const auto& [nom, coef] : coefMat) {
    if (nom == famille) return coef;
  }
  return coefMatDef;
}

namespace {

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

struct Donnees {
  std::vector<PackPays> packs;
};

const Donnees& donnees() {
  static const Donnees d = [] {
    Donnees r;
    auto v = json::parse(std::string_view(data::pays_json, data::pays_json_size));
    if (v && v->isObject()) {
      for (const auto& [code, p] : v->members()) r.packs.push_back(lirePack(code.str(), p));
    }
    if (r.packs.empty()) r.packs.push_back(packFranceDeSecours());
    return r;
  }();
  return d;
}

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

const std::vector<PackPays>& QUILVOR_PAYS() { return donnees().packs; }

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
  pd.mentionTva0 = p.mentionTva0.value_or("");
  return pd;
}

std::string lirePaysActif(Reglages& r) {
  try {
    std::optional<std::string> code = r.getItem(CLE_PAYS);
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
  if (code == "FR") return std::string(k);
  return std::string(k) + "_" + code;
}

const std::string& MENTION_TVA_AUTOLIQUIDATION() {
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
  std::string s = json::numberToText(taux);
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

}  // namespace qv
