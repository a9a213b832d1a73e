/*
 * Moves a quote between its fields (ChampsDevis) and its JSON document. Saving walks one ordered
 * member list into a Value or into streamed text. Loading parses text when given text and refuses
 * anything that is not a record. It hands DCE documents to the importer callback, then checks
 * version, lot shapes and size bounds. It may ask whether to switch country. It then fills a fresh
 * ChampsDevis with defaults and version upgrades before swapping it into the State. The replaced
 * quote waits in a static slot until libererDevisRemplace, which each load entry calls first.
 */
#include "model/document.h"

#include <cmath>
#include <exception>
#include <new>

#include "model/constantes.h"
#include "model/identifiants.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/totaux.h"

namespace qv {

using json::Value;

namespace {

// data.key || fallback
Value ouDefaut(const Value& data, std::string_view cle, Value defaut) {
  // Every falsy value takes the default: "" becomes today for dateDebut, while siPresent keeps a
  // heuresJour of 0.
  const Value& v = data[cle];
  return v.truthy() ? v : defaut;
}

// data.key ?? fallback
Value siPresent(const Value& data, std::string_view cle, Value defaut) {
  // Only null or absent members are replaced, so 0, "" and false are kept.
  const Value& v = data[cle];
  return v.isNull() ? defaut : v;
}

// A list or scalar where a record is expected becomes an empty record.
Value recordOuVide(const Value& v) { return isPlainObject(v) ? v : Value::object(); }

// `base` with the members of `dessus` laid over it (one level).
Value fusionner(Value base, const Value& dessus) {
  // One level only: a nested record in dessus replaces the base's whole member, while base members
  // that dessus lacks keep their default values.
  if (dessus.isObject())
    for (const auto& [cle, v] : dessus.members()) base.set(cle, v);
  return base;
}

Value lirePlanning(const Value& p) {
  const std::string aujourdhui = aujourdhuiIso();
  // A non-record planning gives the whole default planning; otherwise missing dates become today,
  // the day length 7 hours and the workforce 2.
  if (!isPlainObject(p)) return planningParDefaut();
  Value r = Value::object();
  r.set("dateDebut", ouDefaut(p, "dateDebut", aujourdhui));
  r.set("dateEtablissement", ouDefaut(p, "dateEtablissement", aujourdhui));
  r.set("heuresJour", siPresent(p, "heuresJour", 7));
  r.set("effectif", siPresent(p, "effectif", 2));
  for (const char* cle : {"effectifs", "durees", "attentes", "chevauchements"})
    r.set(cle, recordOuVide(p[cle]));
  return r;
}

Value lirePlanningActualise(const Value& p, const Value& planning) {
  // No record gives null, meaning no updated planning. Missing values are inherited from the
  // planning just read, so lirePlanning must run first.
  if (!isPlainObject(p)) return nullptr;
  Value r = Value::object();
  r.set("dateDebut", ouDefaut(p, "dateDebut", planning["dateDebut"]));
  r.set("dateEtablissement", ouDefaut(p, "dateEtablissement", planning["dateEtablissement"]));
  r.set("heuresJour", siPresent(p, "heuresJour", planning["heuresJour"]));
  r.set("effectif", siPresent(p, "effectif", planning["effectif"]));
  for (const char* cle : {"effectifs", "durees", "attentes", "chevauchements"})
    r.set(cle, recordOuVide(p[cle]));
  r.set("tachesExclues", p["tachesExclues"].isArray() ? p["tachesExclues"] : Value::array());
  r.set("dateMaj", ouDefaut(p, "dateMaj", nullptr));
  // A present baseSituationNumero is copied as it is, 0 included, while dateMaj turns any falsy
  // value into null.
  const Value* base = p.find("baseSituationNumero");
  r.set("baseSituationNumero", base ? *base : Value(nullptr));
  return r;
}

std::string abime(const std::string& quoi) { return "Fichier de devis abime : " + quoi; }

// The bounds of limites.h: a document beyond one is refused with the bound
// and its reason.
std::string verifierLimites(const Value& data) {
  // Non-lists count 0, so a missing situations member never exceeds its bound.
  const auto taille = [](const Value& v) { return v.isArray() ? v.size() : 0; };
  const Value& sections = data["sections"];
  std::size_t lignes = 0;
  // Lines are summed over all lots, so the line bound holds for the whole quote, not per lot.
  for (const Value& sec : sections.items()) lignes += taille(sec["lignes"]);
  const std::pair<const limites::Limite*, std::size_t> comptes[] = {
      {&limites::LOTS_DEVIS, taille(sections)},
      {&limites::LIGNES_DEVIS, lignes},
      {&limites::SITUATIONS_DEVIS, taille(data["situations"])},
      {&limites::SAISIES_SITUATIONS, limites::saisiesSituations(data["situations"])},
      {&limites::COMMANDES_DEVIS, taille(data["commandes"])},
  };
  for (const auto& [limite, compte] : comptes) {
    // The bounds are tried in table order and the first one exceeded is reported. A count equal to
    // the maximum is accepted.
    if (compte > limite->max) return "Ce devis compte " + limites::depassement(*limite, compte);
  }
  return {};
}

// Lots must be records holding a list of lines, and lines records: anything
// else would leave the editor with a quote it cannot draw.
std::string verifierLots(const Value& sections) {
  // Lots and lines are numbered from 1 in the messages, and the first damaged one stops the check.
  std::size_t n = 0;
  for (const Value& sec : sections.items()) {
    ++n;
    const std::string lot = std::to_string(n);
    if (!sec.isObject()) return abime("le lot " + lot + " est illisible.");
    const Value& lignes = sec["lignes"];
    if (!lignes.isArray()) return abime("les lignes du lot " + lot + " sont illisibles.");
    std::size_t l = 0;
    for (const Value& ligne : lignes.items()) {
      ++l;
      if (!ligne.isObject())
        return abime("la ligne " + std::to_string(l) + " du lot " + lot + " est illisible.");
    }
  }
  return {};
}

ResultatChargement refus(std::string message) {
  ResultatChargement r;
  r.issue = IssueChargement::Refuse;
  r.message = std::move(message);
  return r;
}

}  // namespace

bool estDonneeDce(const Value& data) {
  const Value& format = data["format"];
  const Value& produit = data["produit"];
  // rfind with position 0 is a starts-with test on the format.
  return (format.isString() && format.str().rfind(kPrefixeFormatDce, 0) == 0) ||
         (produit.isString() && produit.str() == "CONCEPTEUR");
}

double versionDocument(const Value& data) {
  const Value& v = data["schemaVersion"];
  // An absent, zero or empty schemaVersion means version 1. A value that nombreJs turns into NaN
  // is refused later by the isfinite test.
  return v.truthy() ? nombreJs(v) : 1;
}

namespace {

// The members of a quote document, in their order, given one by one to
// `membre(key, value)`: the one list behind the document and its text.
template <class Membre>
void membresDocument(const ChampsDevis& s, const PaysDevis& pays, Membre&& membre) {
  // serializeState reserves 31 members, one for each call below, so a member added here should
  // raise that reservation too.
  membre("schemaVersion", Value(QUILVOR_SCHEMA_VERSION));
  membre("appVersion", Value(QUILVOR_APP_VERSION));
  membre("pays", Value(pays.code));
  membre("devise", Value(pays.deviseCode));
  membre("devisNumero", s.devisNumero);
  membre("dateDevis", s.dateDevis);
  membre("statut", s.statut);
  membre("clientNom", s.clientNom);
  membre("planning", s.planning);
  membre("planningActualise", s.planningActualise);
  membre("metre", s.metre);
  membre("clientAdresse", s.clientAdresse);
  membre("objet", s.objet);
  membre("adresseChantier", s.adresseChantier);
  membre("sections", s.sections);
  membre("remise", s.remise);
  membre("tvaRate", s.tvaRate);
  membre("tvaMotif", s.tvaMotif);
  membre("rgBase", s.rgBase);
  membre("echeances", s.echeances);
  membre("multiBlocs", Value(s.multiBlocs));
  membre("blocs", s.blocs);
  membre("blocNumerotation", s.blocNumerotation);
  membre("situations", s.situations);
  membre("commandes", s.commandes);
  membre("produit", Value(kProduitDocument));
  membre("cctp", s.cctp);
  membre("ccap", s.ccap);
  membre("numerotationDCE", Value(s.numerotationDCE));
  // A falsy dceSource is written as null and a falsy metreIA as an empty list.
  membre("dceSource", s.dceSource.truthy() ? s.dceSource : Value(nullptr));
  membre("metreIA", s.metreIA.truthy() ? s.metreIA : Value::array());
}

}  // namespace

Value serializeState(const ChampsDevis& s, const PaysDevis& pays) {
  Value d = Value::object();
  d.members().reserve(31);
  // Members are appended in list order, so the document keeps the order of membresDocument.
  membresDocument(s, pays, [&](std::string_view cle, const Value& v) { d.members().emplace_back(std::string(cle), v); });
  return d;
}

std::string serializeStateTexte(const ChampsDevis& s, const PaysDevis& pays) {
  json::ObjectText t;
  membresDocument(s, pays, [&](std::string_view cle, const Value& v) { t.member(cle, v); });
  return t.take();
}

void serializeStateTexte(const ChampsDevis& s, const PaysDevis& pays, json::Flux& flux) {
  json::ObjectText t(flux);
  membresDocument(s, pays, [&](std::string_view cle, const Value& v) { t.member(cle, v); });
  t.take();
}

// Checks in order: record, version, sections either absent or a list, lot shapes, then size
// bounds. The first failure fills erreur and leaves copie empty.
DocumentVerifie normalizeLoadedState(Value data) {
  DocumentVerifie r;
  if (!isPlainObject(data)) {
    r.erreur = kMessageDevisInvalide;
    return r;
  }
  r.version = versionDocument(data);
  // The version is only range-checked, so a fraction such as 4.5 passes and later counts as below
  // 5.
  if (!std::isfinite(r.version) || r.version < 1 || r.version > 5) {
    r.erreur = kMessageVersion;
    return r;
  }
  const Value& sections = data["sections"];
  if (!sections.isNull() && !sections.isArray()) {
    r.erreur = kMessageLots;
    return r;
  }
  r.erreur = verifierLots(sections);
  if (!r.erreur.empty()) return r;
  r.erreur = verifierLimites(data);
  if (!r.erreur.empty()) return r;
  r.copie = std::move(data);
  // The numeric version replaces the stored value, whatever form the document gave it.
  r.copie.set("schemaVersion", r.version);
  return r;
}

std::size_t appliquerDonneesChargees(ChampsDevis& devis, DocumentVerifie verifie, const PaysDevis& pays,
                                     const std::uint64_t* identifiantsReleves) {
  // A refused document never reaches the fields.
  if (!verifie.erreur.empty()) throw std::runtime_error(verifie.erreur);
  Value& data = verifie.copie;
  // The large members are taken from the document, which is read once.
  auto prendre = [&data](std::string_view cle) -> Value {
    Value* v = data.find(cle);
    return v ? std::move(*v) : Value();
  };
  if (!isPlainObject(data)) throw std::runtime_error(kMessageDevisInvalide);
  const double version = verifie.version;
  const std::string aujourdhui = aujourdhuiIso();

  // The identifier counter is raised above the document's identifiers, either from those noted by
  // the parser or by walking data. This happens before rendreIdentifiantsUniques draws new ones.
  if (identifiantsReleves) {
    releverCompteurIds(*identifiantsReleves);
  } else {
    recalerCompteurIds(data);
  }

  devis.devisNumero = ouDefaut(data, "devisNumero", "");
  const Value& statut = data["statut"];
  devis.statut = std::string(statutDe(statut).cle);
  devis.dateDevis = ouDefaut(data, "dateDevis", aujourdhui);
  devis.clientNom = ouDefaut(data, "clientNom", "");
  devis.clientAdresse = ouDefaut(data, "clientAdresse", "");
  devis.objet = ouDefaut(data, "objet", "");
  devis.adresseChantier = ouDefaut(data, "adresseChantier", "");

  devis.cctp = fusionner(cctpVide(), data["cctp"]);
  // The CCAP defaults depend on whether the country is France; the document's members are laid
  // over them.
  devis.ccap = fusionner(ccapDefaut(pays.code == "FR"), data["ccap"]);
  devis.numerotationDCE = data["numerotationDCE"].truthy();
  devis.dceSource = data["dceSource"].truthy() ? prendre("dceSource") : Value(nullptr);
  devis.metreIA = data["metreIA"].isArray() ? prendre("metreIA") : Value::array();

  const Value& sections = data["sections"];
  // Missing, non-list or empty sections give the initial sections.
  devis.sections = sections.isArray() && !sections.items().empty() ? prendre("sections") : initialSections();
  // Drawn above every identifier of the document (the counter was raised).
  const std::size_t renumerotes = rendreIdentifiantsUniques(devis.sections);

  devis.multiBlocs = data["multiBlocs"].truthy();
  devis.blocs = data["blocs"].isArray() ? prendre("blocs") : Value::array();
  const Value& numerotation = data["blocNumerotation"];
  // Only the exact text "parBloc" is kept; anything else is "continue".
  devis.blocNumerotation =
      numerotation.isString() && numerotation.str() == "parBloc" ? "parBloc" : "continue";

  // This runs before the version 4 step, so the gross used to convert the discount is summed with
  // the re-priced lines.
  if (version < 5) {
    // Breakdown prices were once computed from unrounded subtotals: the line
    // takes its breakdown's price as printed now.
    for (Value& sec : devis.sections.items()) {
      Value* lignes = sec.find("lignes");
      if (!lignes) continue;
      for (Value& l : lignes->items()) {
        const Value& sd = l["sousDetail"];
        if (sd.isObject()) l.set("pu", prixLigneSousDetail(sd));
      }
    }
  }
  if (version < 4) {
    // The discount was an amount: it becomes the percentage of the gross.
    double brut = 0;
    for (const Value& sec : devis.sections.items()) brut += sectionTotal(sec);
    // The amount becomes a share of the gross, capped at 100: 150 on a gross of 1000 gives 15,
    // 2000 gives 100, and a zero gross gives 0.
    const double montant = num(data["remise"]);
    devis.remise =
        montant > 0 && brut > 0 ? roundMoney(std::min(100.0, montant / brut * 100)) : 0.0;
  } else {
    devis.remise = siPresent(data, "remise", 0);
  }

  // A null rate takes the country default, while 0 is kept.
  devis.tvaRate = siPresent(data, "tvaRate", pays.tvaDefaut);
  devis.tvaMotif = ouDefaut(data, "tvaMotif", "");
  const Value& rg = data["rgBase"];
  // Anything other than the exact text "HT" becomes "TTC".
  devis.rgBase = rg.isString() && rg.str() == "HT" ? "HT" : "TTC";

  devis.echeances = data["echeances"].isArray() ? prendre("echeances") : Value::array();
  devis.situations = data["situations"].isArray() ? prendre("situations") : Value::array();
  devis.commandes = data["commandes"].isArray() ? prendre("commandes") : Value::array();

  const Value& metre = data["metre"];
  // A métré is kept only as a record holding a postes list; otherwise the empty one is used.
  devis.metre = isPlainObject(metre) && metre["postes"].isArray() ? prendre("metre") : metreVide();

  devis.planning = lirePlanning(data["planning"]);
  devis.planningActualise = lirePlanningActualise(data["planningActualise"], devis.planning);
  // The count of lines given new identifiers, which becomes the load's notice.
  return renumerotes;
}

namespace {

// The quote a load replaced, until libererDevisRemplace. A load frees it
// first if still held (loads in quick succession), so that no more than two
// quotes are ever in memory at once: the open one and the one being read.
ChampsDevis& devisRemplace() {
  static ChampsDevis remplace;
  return remplace;
}

ResultatChargement charger(State& s, Value data, const ContexteChargement& ctx,
                           const std::uint64_t* identifiantsReleves = nullptr) {
  // A file that is not a record (null, a number, a list) is no quote.
  if (!isPlainObject(data)) return refus(kMessageDevisInvalide);
  // Whatever enters the model can be saved again: no lone surrogate.
  json::sansSurrogatIsole(data);

  if (estDonneeDce(data)) {
    if (!ctx.importerDCE) return refus("Import du DCE impossible dans cette version.");
    try {
      ResultatChargement r;
      // The document goes to the importer; this path leaves the open quote untouched, and the
      // importer's exceptions become refusals.
      const ImportDce import = ctx.importerDCE(std::move(data));
      if (import == ImportDce::Attente) {
        r.issue = IssueChargement::DceAttente;
        r.message = kMessageDceAttente;
      } else if (import == ImportDce::Decline) {
        r.issue = IssueChargement::DceDecline;
        r.message = "Import du DCE annulé.";
      } else {
        r.issue = IssueChargement::DceImporte;
        r.message = kMessageDceImporte;
      }
      return r;
    } catch (const std::bad_alloc&) {
      return refus(kMessageMemoire);
    } catch (const std::exception& e) {
      return refus(e.what());
    }
  }

  // The checks come before the country question, so that a damaged file
  // of another country never switches the company's country.
  DocumentVerifie verifie = normalizeLoadedState(std::move(data));
  if (!verifie.erreur.empty()) return refus(verifie.erreur);

  const Value& paysDoc = verifie.copie["pays"];
  // The question is asked only when a pack exists for the document's country. Confirming returns
  // ChangementPays without loading. Cancelling, or having no dialogues, opens the quote with the
  // current settings, as does a country that has no pack.
  if (paysDoc.isString() && paysDoc.str() != ctx.pays.code) {
    for (const PaysDevis& p : ctx.packs) {
      if (p.code != paysDoc.str()) continue;
      const std::string question =
          "Ce devis a été établi pour : " + p.nom + " (" + p.sym + ").\n" +
          "QUILVOR est réglé sur : " + ctx.pays.nom + " (" + ctx.pays.sym + ").\n\n" +
          "Basculer QUILVOR sur " + p.nom + " pour ouvrir ce devis ?\n" +
          "(Annuler = l'ouvrir quand même avec les réglages actuels)";
      if (ctx.dialogues && ctx.dialogues->confirmer(question)) {
        ResultatChargement r;
        r.issue = IssueChargement::ChangementPays;
        r.pays = p.code;
        return r;
      }
      break;
    }
  }

  // Applied to a copy: a document that fails half-way leaves the open quote
  // exactly as it was.
  ChampsDevis nouveau;
  std::size_t renumerotes = 0;
  try {
    renumerotes = appliquerDonneesChargees(nouveau, std::move(verifie), ctx.pays, identifiantsReleves);
  } catch (const std::bad_alloc&) {
    return refus(kMessageMemoire);
  } catch (const std::exception& e) {
    return refus(e.what());
  }
  // The hook runs only once the new quote is fully built, just before the swap.
  if (ctx.avantRemplacement) ctx.avantRemplacement();
  // The quote replaced is kept aside, to be freed once the new one is shown.
  devisRemplace() = std::move(static_cast<ChampsDevis&>(s));
  static_cast<ChampsDevis&>(s) = std::move(nouveau);
  s.fenetres.situationsOuvert = false;
  s.fenetres.commandesOuvert = false;
  ResultatChargement r;
  if (renumerotes) r.avis = avisIdentifiantsRenumerotes(renumerotes);
  return r;
}

}  // namespace

ResultatChargement loadFromData(State& s, const Value& data, const ContexteChargement& ctx) {
  // Freeing the held quote first keeps at most two quotes in memory.
  libererDevisRemplace();
  return charger(s, data, ctx);
}

// A dry run: the same checks and the full apply into a throwaway quote. The apply still realigns
// the shared identifier counter on the document. DCE documents are not checked.
std::string verifierDevis(const Value& data, const PaysDevis& pays) {
  if (!isPlainObject(data)) return kMessageDevisInvalide;
  if (estDonneeDce(data)) return "";
  DocumentVerifie verifie = normalizeLoadedState(data);
  if (!verifie.erreur.empty()) return verifie.erreur;
  ChampsDevis essai;
  try {
    appliquerDonneesChargees(essai, std::move(verifie), pays);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Assigning an empty ChampsDevis releases what the replaced quote held.
void libererDevisRemplace() { devisRemplace() = ChampsDevis(); }

namespace {

// The identifiers are noted as the text is read, instead of walking the
// document afterwards.
// A reading that exhausts the module's memory is refused with its reason;
// what it had read is freed as the failure unwinds.
ResultatChargement chargerLu(State& s, std::optional<Value>&& lu, std::uint64_t identifiants,
                             const ContexteChargement& ctx) {
  // A parse that produced nothing counts as an invalid quote.
  if (!lu) return refus(kMessageDevisInvalide);
  return charger(s, std::move(*lu), ctx, &identifiants);
}

template <class Texte>
ResultatChargement chargerTexte(State& s, Texte& texte, const ContexteChargement& ctx) {
  libererDevisRemplace();
  std::uint64_t identifiants = 0;
  std::optional<Value> data;
  try {
    // Only an allocation failure becomes a refusal here; the parser notes the identifiers as it
    // reads.
    data = json::parse(texte, json::kMaxDepth, nullptr, &identifiants);
  } catch (const std::bad_alloc&) {
    return refus(kMessageMemoire);
  }
  return chargerLu(s, std::move(data), identifiants, ctx);
}

}  // namespace

ResultatChargement loadFromText(State& s, std::string_view texte, const ContexteChargement& ctx) {
  return chargerTexte(s, texte, ctx);
}

ResultatChargement loadFromText(State& s, json::Source& texte, const ContexteChargement& ctx) {
  return chargerTexte(s, texte, ctx);
}

ResultatChargement loadFromText(State& s, std::optional<Value>&& lu, std::uint64_t identifiants,
                                const ContexteChargement& ctx) {
  libererDevisRemplace();
  return chargerLu(s, std::move(lu), identifiants, ctx);
}

Value resultatVersJson(const ResultatChargement& r) {
  // Indexed by the enumerator's value, so these names must stay in IssueChargement's order.
  static const char* const kIssues[] = {"charge", "refuse", "dceImporte", "dceDecline",
                                        "changementPays", "dceAttente"};
  Value v = Value::object();
  v.set("issue", kIssues[static_cast<int>(r.issue)]);
  v.set("message", r.message);
  v.set("pays", r.pays);
  // The notice is written only when there is one.
  if (!r.avis.empty()) v.set("avis", r.avis);
  return v;
}

}  // namespace qv
