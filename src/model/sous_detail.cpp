/*
 * Prices one unit of a breakdown from its three component lists, and builds empty breakdowns and
 * components or copies them from the catalogue. computeSousDetail sums quantity times unit price
 * for each list and applies the loss to supplies and the yields to equipment and labour. It rounds
 * each net and then applies the coefficient. prixLigneSousDetail formats that price as the line's
 * text.
 */
#include "model/sous_detail.h"

#include "model/constantes.h"
#include "model/nombres.h"

namespace qv {

namespace {

double totalBrut(const json::Value& liste) {
  double total = 0;
  // Anything other than an array counts as an empty list.
  if (!liste.isArray()) return total;
  for (const auto& c : liste.items()) total += num(c["quantite"]) * num(c["pu"]);
  return total;
}

// A yield or coefficient of 0 would divide by zero or wipe out the price, so it counts as 1.
double ouUn(double v) { return v == 0 ? 1 : v; }

json::Value copierComposant(const json::Value& source) {
  json::Value c = json::Value::object();
  // The copy gets a fresh identifier, so it never shares ids with the catalogue article.
  c.set("id", nextId());
  for (const char* champ : {"designation", "unite", "quantite", "pu"}) {
    if (const json::Value* v = source.find(champ)) c.set(champ, *v);
  }
  const json::Value* code = source.find("code");
  const json::Value* lien = source.find("lien");
  // An absent or falsy code or lien becomes empty text, so every copied component carries both
  // fields.
  c.set("code", code && code->truthy() ? *code : json::Value(""));
  c.set("lien", lien && lien->truthy() ? *lien : json::Value(""));
  return c;
}

}  // namespace

PrixSousDetail computeSousDetail(const json::Value& sd) {
  PrixSousDetail r;
  const double fournBrut = totalBrut(sd["fourniture"]);
  const double matBrut = totalBrut(sd["materiel"]);
  const double moBrut = totalBrut(sd["mainOeuvre"]);
  const double perte = num(sd["perte"]);
  const double rendMat = ouUn(num(sd["rendementMateriel"]));
  const double rendMo = ouUn(num(sd["rendementMo"]));
  const double coef = ouUn(num(sd["coef"]));
  // For example, supplies of 100 with perte 0.1 give 110; equipment of 50 at yield 2 gives 25;
  // labour of 40 at yield 1 gives 40. The total is 175, and coef 1.2 gives 210.
  r.totFournNet = roundMoney(fournBrut * (1 + perte));
  r.totMatNet = roundMoney(matBrut / rendMat);
  r.totMoNet = roundMoney(moBrut / rendMo);
  r.totalGeneral = roundMoney(r.totFournNet + r.totMatNet + r.totMoNet);
  r.totalHT = roundMoney(r.totalGeneral * coef);
  // These are the same figures without intermediate rounding, so sums over many units do not pile
  // up per-unit rounding.
  r.totalGeneralBrut = fournBrut * (1 + perte) + matBrut / rendMat + moBrut / rendMo;
  r.totalHTBrut = r.totalGeneralBrut * coef;
  return r;
}

json::Value emptySousDetail() {
  return json::Value(json::Value::Object{
      {"fourniture", json::Value::array()},
      {"materiel", json::Value::array()},
      {"mainOeuvre", json::Value::array()},
      {"perte", 0},
      {"rendementMateriel", 1},
      {"rendementMo", 1},
      {"coef", COEF_DEFAUT},
  });
}

json::Value emptyComponent() {
  return json::Value(json::Value::Object{
      {"id", nextId()}, {"designation", ""}, {"unite", ""}, {"quantite", ""}, {"pu", ""}});
}

json::Value cloneSousDetailFromCatalog(const json::Value& entry) {
  json::Value sd = json::Value::object();
  for (const char* liste : {"fourniture", "materiel", "mainOeuvre"}) {
    json::Value copie = json::Value::array();
    for (const auto& c : entry[liste].items()) copie.push(copierComposant(c));
    sd.set(liste, std::move(copie));
  }
  for (const char* champ : {"perte", "rendementMateriel", "rendementMo", "coef"}) {
    // Only the fields present in the entry are copied. Absent ones stay absent instead of taking
    // emptySousDetail's defaults.
    if (const json::Value* v = entry.find(champ)) sd.set(champ, *v);
  }
  return sd;
}

std::string prixLigneSousDetail(const PrixSousDetail& prix) { return texteDecimal(prix.totalHT, DEC()); }

std::string prixLigneSousDetail(const json::Value& sd) { return prixLigneSousDetail(computeSousDetail(sd)); }

}  // namespace qv
