/*
 * Computes a stored document's totals and a four-field summary straight from its JSON.
 * verifierDocument refuses damage first; totauxDeDonnees then turns the stored discount into a
 * percentage and hands the lots to totauxDesLots. resumeDevis adds a count of retained lines, and
 * resumeDevisTexte wraps the whole for JSON text in and out. Every failure on the way ends in the
 * same all-null summary.
 */
#include "model/resume.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/document.h"
#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

// Used in place of the sections when they are not an array, so totauxDesLots is always given a
// list.
const Value kAucuneListe = Value::array();

// The lots of a stored document as the list reads them: a missing lot or
// line (null) is damage; a lot without a list of lines is an empty lot.
void verifierDocument(const Value& d) {
  if (!d.isObject()) throw std::runtime_error("document illisible");
  for (const Value& sec : d["sections"].items()) {
    if (sec.isNull()) throw std::runtime_error("lot illisible");
    for (const Value& l : sec["lignes"].items())
      if (l.isNull()) throw std::runtime_error("ligne illisible");
  }
}

}  // namespace

Totaux totauxDeDonnees(const Value& d, const PaysDevis& pays) {
  verifierDocument(d);
  const Value& sections = d["sections"].isArray() ? d["sections"] : kAucuneListe;
  double pct;
  // A document whose version reads below 4 stores the discount as an amount, which is turned into
  // a percentage of the lots' gross, capped at 100 and rounded. For example, 150 on a gross of
  // 1000 gives 15.
  if (versionDocument(d) < 4) {
    double brut = 0;
    for (const Value& sec : sections.items()) brut += sectionTotal(sec);
    const double montant = num(d["remise"]);
    // A discount that is not positive, or a zero gross, gives 0, which also keeps the division
    // away from a zero gross.
    pct = montant > 0 && brut > 0 ? roundMoney(std::min(100.0, montant / brut * 100)) : 0;
  } else {
    pct = num(d["remise"]);
  }
  return totauxDesLots(sections, pct, d["tvaRate"], d["tvaMotif"], mentionTva0(pays));
}

Value resumeDevis(const Value& d, const PaysDevis& pays) {
  Value r = Value::object();
  try {
    Totaux t = totauxDeDonnees(d, pays);
    double lignes = 0;
    // These loops run only after totauxDeDonnees returned, so a damaged document has already
    // thrown. Only lines that ligneRetenue accepts are counted.
    for (const Value& sec : d["sections"].items())
      for (const Value& l : sec["lignes"].items())
        if (ligneRetenue(l)) ++lignes;
    r.set("totalHT", t.totalHT);
    r.set("montantTVA", t.montantTVA);
    r.set("totalTTC", t.totalTTC);
    r.set("lignes", lignes);
  } catch (const std::exception&) {
    // The object is rebuilt so that a failure midway never leaves real figures beside nulls.
    r = Value::object();
    for (const char* cle : {"totalHT", "montantTVA", "totalTTC", "lignes"}) r.set(cle, nullptr);
  }
  return r;
}

std::string resumeDevisTexte(std::string_view texte, const PaysDevis& pays) {
  try {
    std::optional<Value> d = json::parse(texte);
    // Text that does not parse gives an empty Value, which verifierDocument refuses as not an
    // object, so the answer is the all-null summary.
    return json::stringify(resumeDevis(d ? *d : Value(), pays));
  } catch (...) {
    // This is literal text, so even a failure inside stringify answers the same four nulls.
    return "{\"totalHT\":null,\"montantTVA\":null,\"totalTTC\":null,\"lignes\":null}";
  }
}

}  // namespace qv
