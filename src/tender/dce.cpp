/*
 * Turns the open quote into a tender document (DCE) and a tender file back into a new quote.
 * construireDCE walks the quote's lots and filled lines into numbered articles without prices, and
 * dceDepuisOperation feeds it a copy of the quote carrying a designer's operation. An import reads
 * the file (lireFichierDCE) and sorts it by format (documentDCEDeFichier). It then runs in steps:
 * questionnerImportDCE checks limits and asks, entamerImportDCE prepares a blank copy of the
 * quote, and construireImportDCE is repeated until it returns true. terminerImportDCE then numbers
 * the copy, measures it and replaces the open quote; importerDCEDepuisDonnees chains all of this
 * with the matching pass.
 */
#include "tender/dce.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "model/bidi.h"
#include "model/constantes.h"
#include "model/document.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {

namespace {

// A field counts as filled when its text, trimmed, is not empty, so a designation of spaces alone
// is skipped by the export.
bool texteNonVide(const json::Value& v) { return !trimJs(champTexte(v)).empty(); }

// Null reads as the empty string; any other value goes through champTexte.
std::string texteOuVide(const json::Value& v) { return v.isNull() ? std::string() : champTexte(v); }

// The document's currency, taken from the country pack: its code, symbol and number of decimals.
json::Value devise(const PaysDevis& p) {
  json::Value d = json::Value::object();
  d.set("code", p.deviseCode);
  d.set("sym", p.sym);
  d.set("dec", p.dec);
  return d;
}

// A quantity as the document writes it: a number, 0 when empty, unreadable
// or negative.
double quantiteDCE(const json::Value& q) {
  // Zero, a negative number and a value that parses to no number all give 0.
  const std::optional<double> v = parseBusinessNumber(q);
  return v && *v > 0 ? *v : 0;
}

// A tender article's quantity as the quote's text: the number rounded to 3
// decimals; empty when it is missing. A quantity the quote could not keep
// (negative, beyond what a number's plain text writes, a text in another
// notation such as "0x10" or "1e2") is cleared and told by `refusee`.
struct QuantiteDCE {
  std::string texte;
  bool refusee = false;
};
// A missing member gives an empty text that is not refused, while null and blank text give "0".
// Number values skip the string check, so a negative number is caught only by the final re-reading
// of its text with a minimum of 0.
QuantiteDCE quantiteArticle(const json::Value& a) {
  const json::Value* q = a.find("quantite");
  if (!q) return {};
  OptionsNombre positif;
  positif.min = 0;
  switch (q->type()) {
    case json::Type::Null: return {"0"};
    case json::Type::String:
      // A blank text reads 0; any other must be a plain decimal number.
      if (trimJs(q->str()).empty()) return {"0"};
      if (!parseBusinessNumber(q->str(), positif)) return {"", true};
      break;
    case json::Type::Number: break;
    // Any other type is refused outright.
    default: return {"", true};
  }
  // A string reaching this point has already been read as a plain number of at least 0.
  const double v = nombreJs(*q);
  if (!std::isfinite(v)) return {"", true};
  // The rounded number is written as text and read once more, so the kept text is always one the
  // quote's strict reading accepts.
  const std::string texte = json::numberToText(roundQty(v));
  // What the quote's strict reading (exports, checks) would refuse.
  if (!parseBusinessNumber(texte, positif)) return {"", true};
  return {texte};
}

// The report's line on a quantity cleared: the lot and line by position,
// the tender's reference, the value as the file gave it.
std::string remarqueQuantite(std::size_t lot, std::size_t ligne, const json::Value& a) {
  // A string is quoted as given and any other value as its JSON text. Reference and value are each
  // shortened to 40 by texteIsoleCourt, e.g. "Lot 2, ligne 3 (réf. 2.3) : quantité « abc »
  // refusée, laissée vide."
  const json::Value& q = a["quantite"];
  const std::string donnee = q.isString() ? q.str() : json::stringify(q);
  const std::string ref = texteOuVide(a["ref"]);
  return "Lot " + std::to_string(lot) + ", ligne " + std::to_string(ligne) +
         (ref.empty() ? std::string() : " (réf. " + texteIsoleCourt(ref, 40) + ")") + " : quantité « " +
         texteIsoleCourt(donnee, 40) + " » refusée, laissée vide.";
}

// The first object of the catalogue whose title text equals `titre`; null when the catalogue is
// not an array or none matches.
const json::Value* articleDuCatalogue(const json::Value& catalogue, const std::string& titre) {
  if (!catalogue.isArray()) return nullptr;
  for (const json::Value& a : catalogue.items()) {
    if (a.isObject() && champTexte(a["titre"]) == titre) return &a;
  }
  return nullptr;
}

// The clause stored under `id` in the table `cle` of the specifications; empty when that table is
// not an object.
std::string texteClause(const json::Value& cctp, const char* cle, const std::string& id) {
  const json::Value& table = cctp[cle];
  return table.isObject() ? texteOuVide(table[id]) : std::string();
}

// The name of the first pack with this country code, empty when no pack has it.
std::string nomPays(const std::vector<PaysDevis>& packs, const std::string& code) {
  for (const PaysDevis& p : packs) {
    if (p.code == code) return p.nom;
  }
  return {};
}

}  // namespace

// An exact match on the format, where estFormatDCE accepts any format sharing the prefix.
bool estDocumentDCE(const json::Value& doc) {
  return doc.isObject() && doc["format"].isString() && doc["format"].str() == FORMAT_DCE;
}

bool estOperationConcepteur(const json::Value& doc) {
  return doc.isObject() && doc["produit"].isString() && doc["produit"].str() == PRODUIT_CONCEPTEUR_DCE;
}

// The header is fixed: the company product, no prices, the pack's country and currency, and an
// empty designer name.
json::Value construireDCE(const State& s, const PaysDevis& pays, const std::string& genereLe) {
  json::Value d = json::Value::object();
  d.set("format", std::string(FORMAT_DCE));
  d.set("genereLe", genereLe);
  d.set("produit", "ENTREPRISE");
  d.set("version", "1.1");
  d.set("pays", pays.code);
  d.set("devise", devise(pays));
  d.set("avecPrix", false);
  json::Value op = json::Value::object();
  op.set("numero", champTexte(s.devisNumero));
  op.set("intitule", champTexte(s.objet));
  op.set("adresse", champTexte(s.adresseChantier));
  op.set("phase", std::string(statutDe(s.statut).libelle));
  op.set("date", champTexte(s.dateDevis));
  d.set("operation", std::move(op));
  json::Value mo = json::Value::object();
  mo.set("nom", champTexte(s.clientNom));
  mo.set("adresse", champTexte(s.clientAdresse));
  d.set("maitreOuvrage", std::move(mo));
  json::Value concepteur = json::Value::object();
  concepteur.set("nom", "");
  d.set("concepteur", std::move(concepteur));
  d.set("tvaRate", s.tvaRate);

  json::Value lots = json::Value::array();
  for (const json::Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    // The lot's number as the quote displays it, used both as the lot's number and as the root of
    // its articles' references.
    const std::string numero = numeroAffiche(s, sec);
    json::Value articles = json::Value::array();
    int rang = 0;
    for (const json::Value& l : sec["lignes"].items()) {
      if (!l.isObject() || !texteNonVide(l["designation"])) continue;
      json::Value a = json::Value::object();
      // Skipped lines do not use up a rank, so references stay consecutive: lot "3" with lines A,
      // blank, B gives 3.1 and 3.2.
      a.set("ref", numero + "." + std::to_string(++rang));
      a.set("designation", champTexte(l["designation"]));
      a.set("unite", champTexte(l["unite"]));
      // The quantity goes out as a number, with 0 in place of an empty or negative one.
      a.set("quantite", quantiteDCE(l["quantite"]));
      const std::string designation = champTexte(l["designation"]);
      // The catalogue title is named only when the line has a breakdown object and the catalogue
      // holds an article titled like its designation.
      if (l["sousDetail"].isObject() && articleDuCatalogue(s.catalog, designation)) a.set("titreCatalogue", designation);
      const std::string clause = texteClause(s.cctp, "articles", champTexte(l["id"]));
      if (!clause.empty()) a.set("cctp", clause);
      // The take-off identifier is copied as the stored value, not as text.
      if (texteNonVide(l["metreId"])) a.set("metreId", l["metreId"]);
      articles.push(std::move(a));
    }
    // A lot whose lines are all blank is left out of the document.
    if (articles.size() == 0) continue;
    json::Value lot = json::Value::object();
    lot.set("numero", numero);
    lot.set("titre", champTexte(sec["titre"]));
    lot.set("articles", std::move(articles));
    const std::string clause = texteClause(s.cctp, "lots", champTexte(sec["id"]));
    if (!clause.empty()) lot.set("cctp", clause);
    lots.push(std::move(lot));
  }
  d.set("lots", std::move(lots));
  // The take-off goes out only when it has at least one item.
  if (postesMetre(s.metre).size() > 0) d.set("metre", s.metre);
  const std::string generalites = texteOuVide(s.cctp["generalites"]);
  if (!generalites.empty()) {
    json::Value c = json::Value::object();
    c.set("generalites", generalites);
    d.set("cctp", std::move(c));
  }
  d.set("ccap", s.ccap);
  return d;
}

// dceDepuisOperation fills each field of the copy from the operation, falling back to an empty or
// default value when the field is missing or of the wrong type.
json::Value dceDepuisOperation(const State& s, const json::Value& op, const PaysDevis& pays,
                               const std::string& genereLe) {
  // Built from a copy: the open quote is never touched.
  State c = s;
  c.sections = op["sections"].isArray() ? op["sections"] : json::Value::array();
  c.cctp = op["cctp"].isObject() ? op["cctp"] : cctpVide();
  c.ccap = op["ccap"].isObject() ? op["ccap"] : ccapDefaut(pays.code == "FR");
  c.metre = op["metre"].isObject() ? op["metre"] : metreVide();
  c.objet = texteOuVide(op["objet"]);
  c.adresseChantier = texteOuVide(op["adresseChantier"]);
  c.clientNom = texteOuVide(op["clientNom"]);
  c.clientAdresse = texteOuVide(op["clientAdresse"]);
  c.devisNumero = texteOuVide(op["devisNumero"]);
  c.statut = std::string(statutDe(op["statut"]).cle);
  // The copy keeps the open quote's date unless the operation carries a non-null one.
  if (!op["dateDevis"].isNull() && op.has("dateDevis")) c.dateDevis = op["dateDevis"];
  // Each lot keeps its own number: no per-building or tender numbering.
  c.numerotationDCE = false;
  c.multiBlocs = false;
  c.blocs = json::Value::array();
  json::Value doc = construireDCE(c, pays, genereLe);
  // The operation's own country, when a non-empty string, replaces the pack's code; the currency
  // stays the pack's.
  if (op["pays"].isString() && !op["pays"].str().empty()) doc.set("pays", op["pays"]);
  json::Value concepteur = json::Value::object();
  concepteur.set("nom", "");
  doc.set("concepteur", std::move(concepteur));
  return doc;
}

// Both the declared size and the text's own length are checked, so either one over the limit
// refuses the file before any parsing.
LectureDCE lireFichierDCE(std::string_view texte, bool lu, double taille) {
  LectureDCE r;
  if (taille > static_cast<double>(TAILLE_MAX_FICHIER_DCE) || texte.size() > TAILLE_MAX_FICHIER_DCE) {
    r.message = std::string(MSG_DCE_IMPOSSIBLE) + "le fichier dépasse " + std::string(limites::TAILLE_MAX_FICHIER_TEXTE) +
                " : le devis qui en serait tiré ne pourrait pas être enregistré.";
    return r;
  }
  if (lu) {
    try {
      // The reader's depth limit refuses a hostile nesting as unreadable.
      r.doc = json::parse(texte);
      // A lone surrogate would make the quote unsaveable.
      if (r.doc) json::sansSurrogatIsole(*r.doc);
    } catch (const std::bad_alloc&) {
      r.doc.reset();
      r.message = std::string(MSG_DCE_IMPOSSIBLE) + std::string(MSG_DCE_MEMOIRE);
      return r;
    }
  }
  // A file not read (`lu` false) or not parsed ends with the unreadable message; a memory failure
  // has its own message above.
  if (!r.doc) r.message = std::string(MSG_DCE_ILLISIBLE);
  return r;
}

std::string messageDCEImporte(int articles) {
  return "DCE importé : " + std::to_string(articles) + " article(s) — pensez à « Enregistrer sous... »";
}

// Any format starting with the tender prefix, the one this code reads included.
bool estFormatDCE(const json::Value& doc) {
  if (!doc.isObject()) return false;
  const json::Value& f = doc["format"];
  return f.isString() && f.str().rfind(PREFIXE_FORMAT_DCE, 0) == 0;
}

json::Value documentDCEDeFichier(const State& s, json::Value fichier, const PaysDevis& pays,
                                 const std::string& genereLe) {
  // The checks go in order: the format read as is, another tender format refused, a designer's
  // operation converted, anything else passed on.
  if (estDocumentDCE(fichier)) return fichier;
  // Another version of the tender format, even from the designer's edition:
  // what it holds cannot be known.
  if (estFormatDCE(fichier)) {
    throw ErreurDCE("ce DCE est au format « " + texteIsoleCourt(fichier["format"].str(), 40) +
                    " », que cette version de QUILVOR ne lit pas (elle lit le format " + std::string(FORMAT_DCE) +
                    ").");
  }
  if (estOperationConcepteur(fichier)) {
    const double version = versionDocument(fichier);
    // A version that is not a finite number, or lies outside 1 to QUILVOR_SCHEMA_VERSION, is
    // refused before any conversion.
    if (!std::isfinite(version) || version < 1 || version > QUILVOR_SCHEMA_VERSION) {
      const json::Value& v = fichier["schemaVersion"];
      throw ErreurDCE("ce devis du concepteur est en version " +
                      texteIsoleCourt(v.isString() ? v.str() : json::stringify(v), 40) +
                      ", que cette version de QUILVOR ne lit pas (versions 1 à " +
                      std::to_string(QUILVOR_SCHEMA_VERSION) + ").");
    }
    return dceDepuisOperation(s, fichier, pays, genereLe);
  }
  return fichier;  // refused by the import with its own message
}

// SIZE_MAX as the step size builds every lot in a single call.
ImportDCEPrepare preparerImportDCE(const State& s, const json::Value& doc, const ContexteImportDCE& ctx) {
  ImportDCEPrepare prepare = commencerImportDCE(s, doc, ctx);
  if (prepare.devis) construireImportDCE(prepare, SIZE_MAX);
  return prepare;
}

// The quote is saved only once the import is accepted, and before the new quote is prepared.
ImportDCEPrepare commencerImportDCE(const State& s, json::Value document, const ContexteImportDCE& ctx) {
  ImportDCEPrepare prepare = questionnerImportDCE(std::move(document), ctx);
  if (!prepare.accepte) return prepare;
  sauvegarderAvantImportDCE(ctx);
  entamerImportDCE(prepare, s, ctx);
  return prepare;
}

// A failing save is ignored, so the import goes on.
void sauvegarderAvantImportDCE(const ContexteImportDCE& ctx) {
  if (!ctx.sauvegarder) return;
  try {
    ctx.sauvegarder();
  } catch (...) {
  }
}

// Any check that fails throws ErreurDCE; `accepte` is set true only at the very end, so a missing
// dialogue service or a refused question returns an unaccepted preparation.
ImportDCEPrepare questionnerImportDCE(json::Value document, const ContexteImportDCE& ctx) {
  ImportDCEPrepare prepare;
  prepare.document = std::move(document);
  const json::Value& doc = prepare.document;
  ResultatImportDCE& r = prepare.resultat;
  if (!estDocumentDCE(doc) || !doc["lots"].isArray()) {
    throw ErreurDCE("ce fichier n'est pas un DCE QUILVOR (format " + std::string(FORMAT_DCE) + ").");
  }
  const auto& lotsDoc = doc["lots"].items();
  std::size_t articles = 0;
  for (const json::Value& lot : lotsDoc) {
    if (lot["articles"].isArray()) articles += lot["articles"].size();
  }
  // The article limit is checked before emptiness and before the lot limit.
  if (articles > MAX_ARTICLES_DCE) throw ErreurDCE("ce DCE compte " + limites::depassement(limites::ARTICLES_DCE, articles));
  // A tender without an article would only empty the open quote.
  if (articles == 0) {
    throw ErreurDCE(lotsDoc.empty() ? "ce DCE ne contient aucun lot : il n'y a rien à reprendre dans un devis."
                                    : "ce DCE ne contient aucun article : il n'y a rien à reprendre dans un devis.");
  }
  if (lotsDoc.size() > limites::LOTS_DEVIS.max) {
    throw ErreurDCE("ce DCE compte " + limites::depassement(limites::LOTS_DEVIS, lotsDoc.size()));
  }
  // A lot without articles receives one empty line.
  std::size_t lignes = articles;
  for (const json::Value& lot : lotsDoc) {
    if (!lot["articles"].isArray() || lot["articles"].size() == 0) ++lignes;
  }
  if (lignes > limites::LIGNES_DEVIS.max) {
    throw ErreurDCE("le devis tiré de ce DCE compterait " + limites::depassement(limites::LIGNES_DEVIS, lignes));
  }
  r.articles = static_cast<int>(articles);
  if (!ctx.dialogues) return prepare;
  Dialogues& d = *ctx.dialogues;

  const std::string paysDoc = doc["pays"].isString() ? doc["pays"].str() : std::string();
  const std::string nomPaysDoc = paysDoc.empty() ? std::string() : nomPays(ctx.packs, paysDoc);
  // The question is asked only when the document's country is a known pack that differs from the
  // active one; an unknown code is passed over silently.
  if (!nomPaysDoc.empty() && paysDoc != ctx.actif.code) {
    const std::string q = "Ce DCE a été établi pour : " + nomPaysDoc + ".\nQUILVOR est réglé sur : " + ctx.actif.nom +
                          " (" + ctx.actif.sym + ").\n\nLes quantités seront reprises telles quelles et chiffrées avec VOS prix " +
                          ctx.actif.nom + ".\nPour changer de pays : Réglages ▸ Mon entreprise ▸ Pays d'exercice.\n\nContinuer ?";
    if (!d.confirmer(q)) return prepare;
  }
  const json::Value& op = doc["operation"];
  const std::string architecte = texteOuVide(doc["concepteur"]["nom"]);
  const std::string intitule = texteOuVide(op["intitule"]);
  const std::string q = "Créer un devis à partir du DCE" +
                        (architecte.empty() ? std::string()
                                            : " de " + texteIsoleCourt(architecte, limites::LONGUEUR_TEXTE_QUESTION)) +
                        "\n« " +
                        (intitule.empty() ? std::string("sans intitulé")
                                          : texteIsoleCourt(intitule, limites::LONGUEUR_TEXTE_QUESTION)) +
                        " » — " +
                        std::to_string(lotsDoc.size()) + " lot(s), " + std::to_string(articles) +
                        " article(s).\n\nLe devis affiché sera remplacé : enregistrez-le d'abord si nécessaire.";
  if (!d.confirmer(q)) return prepare;
  // The record of where the quote came from, set on the new quote while it is built and kept on it
  // at the end.
  json::Value source = json::Value::object();
  source.set("concepteur", architecte);
  source.set("operation", intitule);
  source.set("numero", texteOuVide(op["numero"]));
  source.set("phase", texteOuVide(op["phase"]));
  source.set("importeLe", ctx.aujourdhui);
  source.set("articles", static_cast<double>(articles));
  prepare.source = std::move(source);
  prepare.accepte = true;
  return prepare;
}

// Runs once per accepted preparation; a second call, or one on an unaccepted preparation, changes
// nothing.
void entamerImportDCE(ImportDCEPrepare& prepare, const State& s, const ContexteImportDCE& ctx) {
  if (!prepare.accepte || prepare.devis) return;
  const json::Value& doc = prepare.document;
  // The tender's take-off keeps its identifiers: the counter goes above
  // them before any new identifier is drawn.
  const json::Value& metreDoc = doc["metre"];
  const bool avecMetre = metreDoc.isObject() && metreDoc["postes"].isArray();
  // recalerCompteurIds must come before emptySection and emptyLine draw new identifiers, or these
  // could clash with the take-off's own.
  if (avecMetre) recalerCompteurIds(metreDoc);

  const json::Value& op = doc["operation"];
  // The new quote starts from a copy of the open one, with its client, dates, discounts,
  // situations, orders and specifications reset.
  State c = s;
  c.devisNumero = "";
  c.statut = "brouillon";
  c.dateDevis = ctx.aujourdhui;
  c.clientNom = texteOuVide(doc["maitreOuvrage"]["nom"]);
  c.clientAdresse = texteOuVide(doc["maitreOuvrage"]["adresse"]);
  c.objet = texteOuVide(op["intitule"]);
  c.adresseChantier = texteOuVide(op["adresse"]);
  c.multiBlocs = false;
  c.blocs = json::Value::array();
  c.remise = 0;
  c.situations = json::Value::array();
  c.commandes = json::Value::array();
  c.planningActualise = nullptr;
  c.metre = avecMetre ? json::Value(metreDoc) : metreVide();
  c.cctp = cctpVide();
  c.ccap = ccapDefaut(ctx.actif.code == "FR");
  c.numerotationDCE = false;
  c.dceSource = nullptr;
  c.metreIA = json::Value::array();
  const std::string generalites = texteOuVide(doc["cctp"]["generalites"]);
  if (!generalites.empty()) c.cctp.set("generalites", generalites);

  c.sections = json::Value::array();
  // Already there for what is shown while the lots are taken.
  c.dceSource = prepare.source;
  prepare.lots = json::Value::array();
  prepare.devis = std::move(c);
}

// At most max(n, 1) articles are taken per call, and a lot without articles costs one unit of that
// budget. The position (lot, article) is kept on `import` so the next call resumes there; the call
// returns true once every lot is taken.
bool construireImportDCE(ImportDCEPrepare& import, std::size_t n) {
  if (import.construit || !import.devis) return true;
  State& c = *import.devis;
  const auto& lotsDoc = import.document["lots"].items();
  std::size_t faits = 0;
  const std::size_t max = std::max<std::size_t>(n, 1);
  while (import.lot < lotsDoc.size() && faits < max) {
    const std::size_t i = import.lot;
    const json::Value& ld = lotsDoc[i];
    const json::Value& arts = ld["articles"];
    if (import.article == 0) {
      const double numero = num(ld["numero"]);
      const std::string titre = texteOuVide(ld["titre"]);
      import.lotEnCours = emptySection(numero != 0 ? json::Value(numero) : json::Value(static_cast<double>(i + 1)),
                                       titre.empty() ? "Lot " + std::to_string(i + 1) : titre);
      const std::string clauseLot = texteOuVide(ld["cctp"]);
      if (!clauseLot.empty()) c.cctp.find("lots")->set(champTexte(import.lotEnCours["id"]), clauseLot);
      // Only a lot with articles has its lines replaced; a lot without them keeps the lines
      // emptySection gave it.
      if (arts.isArray() && arts.size() > 0) import.lotEnCours.set("lignes", json::Value::array());
    }
    if (arts.isArray() && arts.size() > 0) {
      json::Value& lignes = *import.lotEnCours.find("lignes");
      for (; import.article < arts.size() && faits < max; ++import.article, ++faits) {
        const json::Value& a = arts[import.article];
        const std::size_t rang = import.article + 1;
        json::Value l = emptyLine();
        l.set("designation", texteOuVide(a["designation"]));
        l.set("unite", texteOuVide(a["unite"]));
        QuantiteDCE q = quantiteArticle(a);
        // Lot and line are reported from 1, matching what the user sees.
        if (q.refusee) import.resultat.remarques.push_back(remarqueQuantite(i + 1, rang, a));
        l.set("quantite", std::move(q.texte));
        l.set("refDCE", texteOuVide(a["ref"]));
        const std::string clause = texteOuVide(a["cctp"]);
        if (!clause.empty()) c.cctp.find("articles")->set(champTexte(l["id"]), clause);
        lignes.push(std::move(l));
        ++import.articlesPris;
      }
      // The budget ran out mid-lot: the lot stays pending in lotEnCours, so n = 2 over a lot of 5
      // articles takes them 2, 2, then 1.
      if (import.article < arts.size()) break;
    } else {
      // Counting the empty lot keeps the loop bounded by the budget.
      ++faits;
    }
    import.lots.push(std::move(import.lotEnCours));
    import.lotEnCours = json::Value();
    ++import.lot;
    import.article = 0;
  }
  // Only when every lot is taken are the sections and the source moved onto the quote, with DCE
  // numbering turned on.
  if (import.lot < lotsDoc.size()) return false;
  c.sections = std::move(import.lots);
  c.numerotationDCE = true;
  c.dceSource = std::move(import.source);
  import.construit = true;
  return true;
}

// Gives the built quote its number, before terminerImportDCE measures its size.
void numeroterImportDCE(ImportDCEPrepare& import) {
  if (import.devis) attribuerNumeroSiVide(*import.devis);
}

// The size check is done before the open quote is touched, so an oversized quote throws and leaves
// `s` as it was.
ResultatImportDCE remplacerParImportDCE(State& s, ImportDCEPrepare&& import, const ComptesAssociation& comptes,
                                        std::size_t taille) {
  ResultatImportDCE r = std::move(import.resultat);
  if (!import.devis) return r;
  r.comptes = comptes;
  // A quote the company service could never store is not opened.
  if (taille > limites::TAILLE_MAX_DOCUMENT) {
    // The size in kilobytes rounds up: 1025 bytes show as 2 Ko.
    throw ErreurDCE("le devis tiré de ce DCE pèserait " + limites::nombreGroupe((taille + 1023) / 1024) +
                    " Ko, au-delà des " + std::string(limites::TAILLE_MAX_FICHIER_TEXTE) +
                    " qu'un devis peut peser pour être enregistré.");
  }
  s = std::move(*import.devis);
  r.importe = true;
  return r;
}

ResultatImportDCE terminerImportDCE(State& s, ImportDCEPrepare&& import, const ComptesAssociation& comptes,
                                    const PaysDevis& actif) {
  numeroterImportDCE(import);
  // The size measured is that of the new quote's saved text; it is 0 when there is no quote.
  const std::size_t taille = import.devis ? serializeStateTexte(*import.devis, actif).size() : 0;
  return remplacerParImportDCE(s, std::move(import), comptes, taille);
}

// The first call measures the quote with an empty list of lots and adds one comma between each
// pair of lots: 3 lots add 2. Each later step adds the text of whole lots or of lines, up to
// max(n, 1) of them. SIZE_MAX marks a quote whose lots are not a list, already measured whole.
bool mesurerTexteDevis(MesureTexteDevis& m, State& s, const PaysDevis& pays, std::size_t n) {
  if (!m.commencee) {
    m.commencee = true;
    if (!s.sections.isArray()) {
      m.octets = serializeStateTexte(s, pays).size();
      m.lot = SIZE_MAX;
      return true;
    }
    // The text with an empty list of lots, whose "[]" the lots' own text
    // replaces: "[" lot "," lot … "]".
    json::Value lots = json::Value::array();
    // The lots are swapped out rather than copied, and swapped back even when serialization
    // throws, so `s` always ends with its own lots.
    std::swap(lots, s.sections);
    try {
      m.octets = serializeStateTexte(s, pays).size();
    } catch (...) {
      std::swap(lots, s.sections);
      throw;
    }
    std::swap(lots, s.sections);
    const std::size_t nLots = s.sections.size();
    if (nLots > 1) m.octets += nLots - 1;
  }
  if (m.lot == SIZE_MAX) return true;
  const auto& lots = s.sections.items();
  std::size_t faites = 0;
  const std::size_t n1 = std::max<std::size_t>(n, 1);
  while (m.lot < lots.size() && faites < n1) {
    const json::Value& lot = lots[m.lot];
    const json::Value* lignes = lot.isObject() ? lot.find("lignes") : nullptr;
    // A lot that is not an object, or has no list of lines, is measured whole and counts as one
    // step.
    if (!lignes || !lignes->isArray()) {
      m.octets += json::stringify(lot).size();
      ++m.lot;
      ++faites;
      continue;
    }
    const auto& ls = lignes->items();
    if (m.ligne == 0) {
      // The lot with an empty list of lines, then its lines joined by ",".
      json::Value sansLignes = json::Value::object();
      sansLignes.members().reserve(lot.members().size());
      for (const auto& [cle, v] : lot.members()) {
        sansLignes.members().emplace_back(cle, cle.vue() == "lignes" ? json::Value::array() : v);
      }
      m.octets += json::stringify(sansLignes).size();
      // Commas between the lines: 4 lines add 3.
      if (ls.size() > 1) m.octets += ls.size() - 1;
    }
    for (; m.ligne < ls.size() && faites < n1; ++m.ligne, ++faites) m.octets += json::stringify(ls[m.ligne]).size();
    // The line position is reset only once a lot is finished, so a lot cut off by the budget
    // resumes at its next line.
    if (m.ligne >= ls.size()) {
      ++m.lot;
      m.ligne = 0;
    }
  }
  return m.lot >= lots.size();
}

// Runs the whole import in one call: preparing, the matching pass on the new quote, and the
// replacement. Without an accepted quote, it returns the result without importing anything.
ResultatImportDCE importerDCEDepuisDonnees(State& s, const json::Value& doc, const ContexteImportDCE& ctx) {
  ImportDCEPrepare import = preparerImportDCE(s, doc, ctx);
  if (!import.devis) return std::move(import.resultat);
  const ComptesAssociation comptes = associerSousDetailsDCE(*import.devis);
  return terminerImportDCE(s, std::move(import), comptes, ctx.actif);
}

}  // namespace qv
