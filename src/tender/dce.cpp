#include "tender/dce.h"

#include <cmath>

#include "model/constantes.h"
#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {

namespace {

bool texteNonVide(const json::Value& v) { return !trimJs(champTexte(v)).empty(); }

std::string texteOuVide(const json::Value& v) { return v.isNull() ? std::string() : champTexte(v); }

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
  const std::optional<double> v = parseBusinessNumber(q);
  return v && *v > 0 ? *v : 0;
}

const json::Value* articleDuCatalogue(const json::Value& catalogue, const std::string& titre) {
  if (!catalogue.isArray()) return nullptr;
  for (const json::Value& a : catalogue.items()) {
    if (a.isObject() && champTexte(a["titre"]) == titre) return &a;
  }
  return nullptr;
}

std::string texteClause(const json::Value& cctp, const char* cle, const std::string& id) {
  const json::Value& table = cctp[cle];
  return table.isObject() ? texteOuVide(table[id]) : std::string();
}

std::string nomPays(const std::vector<PaysDevis>& packs, const std::string& code) {
  for (const PaysDevis& p : packs) {
    if (p.code == code) return p.nom;
  }
  return {};
}

}  // namespace

bool estDocumentDCE(const json::Value& doc) {
  return doc.isObject() && doc["format"].isString() && doc["format"].str() == FORMAT_DCE;
}

bool estOperationConcepteur(const json::Value& doc) {
  return doc.isObject() && doc["produit"].isString() && doc["produit"].str() == PRODUIT_CONCEPTEUR_DCE;
}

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
    const std::string numero = numeroAffiche(s, sec);
    json::Value articles = json::Value::array();
    int rang = 0;
    for (const json::Value& l : sec["lignes"].items()) {
      if (!l.isObject() || !texteNonVide(l["designation"])) continue;
      json::Value a = json::Value::object();
      a.set("ref", numero + "." + std::to_string(++rang));
      a.set("designation", champTexte(l["designation"]));
      a.set("unite", champTexte(l["unite"]));
      a.set("quantite", quantiteDCE(l["quantite"]));
      const std::string designation = champTexte(l["designation"]);
      if (l["sousDetail"].isObject() && articleDuCatalogue(s.catalog, designation)) a.set("titreCatalogue", designation);
      const std::string clause = texteClause(s.cctp, "articles", champTexte(l["id"]));
      if (!clause.empty()) a.set("cctp", clause);
      if (texteNonVide(l["metreId"])) a.set("metreId", l["metreId"]);
      articles.push(std::move(a));
    }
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
  if (!op["dateDevis"].isNull() && op.has("dateDevis")) c.dateDevis = op["dateDevis"];
  // Each lot keeps its own number: no per-building or tender numbering.
  c.numerotationDCE = false;
  c.multiBlocs = false;
  c.blocs = json::Value::array();
  json::Value doc = construireDCE(c, pays, genereLe);
  if (op["pays"].isString() && !op["pays"].str().empty()) doc.set("pays", op["pays"]);
  json::Value concepteur = json::Value::object();
  concepteur.set("nom", "");
  doc.set("concepteur", std::move(concepteur));
  return doc;
}

std::string messageDCEImporte(int articles) {
  return "DCE importé : " + std::to_string(articles) + " article(s) — pensez à « Enregistrer sous... »";
}

json::Value documentDCEDeFichier(const State& s, const json::Value& fichier, const PaysDevis& pays,
                                 const std::string& genereLe) {
  if (estDocumentDCE(fichier)) return fichier;
  if (estOperationConcepteur(fichier)) return dceDepuisOperation(s, fichier, pays, genereLe);
  return fichier;  // refused by the import with its own message
}

ResultatImportDCE importerDCEDepuisDonnees(State& s, const json::Value& doc, const ContexteImportDCE& ctx) {
  ResultatImportDCE r;
  if (!estDocumentDCE(doc) || !doc["lots"].isArray()) {
    throw ErreurDCE("ce fichier n'est pas un DCE QUILVOR (format " + std::string(FORMAT_DCE) + ").");
  }
  const auto& lotsDoc = doc["lots"].items();
  std::size_t articles = 0;
  for (const json::Value& lot : lotsDoc) {
    if (lot["articles"].isArray()) articles += lot["articles"].size();
  }
  if (articles > MAX_ARTICLES_DCE) {
    throw ErreurDCE("ce DCE compte " + std::to_string(articles) + " articles, au-delà des " +
                    std::to_string(MAX_ARTICLES_DCE) + " qu'un devis peut reprendre.");
  }
  r.articles = static_cast<int>(articles);
  if (!ctx.dialogues) return r;
  Dialogues& d = *ctx.dialogues;

  const std::string paysDoc = doc["pays"].isString() ? doc["pays"].str() : std::string();
  const std::string nomPaysDoc = paysDoc.empty() ? std::string() : nomPays(ctx.packs, paysDoc);
  if (!nomPaysDoc.empty() && paysDoc != ctx.actif.code) {
    const std::string q = "Ce DCE a été établi pour : " + nomPaysDoc + ".\nQUILVOR est réglé sur : " + ctx.actif.nom +
                          " (" + ctx.actif.sym + ").\n\nLes quantités seront reprises telles quelles et chiffrées avec VOS prix " +
                          ctx.actif.nom + ".\nPour changer de pays : Réglages ▸ Mon entreprise ▸ Pays d'exercice.\n\nContinuer ?";
    if (!d.confirmer(q)) return r;
  }
  const json::Value& op = doc["operation"];
  const std::string architecte = texteOuVide(doc["concepteur"]["nom"]);
  const std::string intitule = texteOuVide(op["intitule"]);
  const std::string q = "Créer un devis à partir du DCE" + (architecte.empty() ? std::string() : " de " + architecte) +
                        "\n« " + (intitule.empty() ? std::string("sans intitulé") : intitule) + " » — " +
                        std::to_string(lotsDoc.size()) + " lot(s), " + std::to_string(articles) +
                        " article(s).\n\nLe devis affiché sera remplacé : enregistrez-le d'abord si nécessaire.";
  if (!d.confirmer(q)) return r;
  if (ctx.sauvegarder) {
    try {
      ctx.sauvegarder();
    } catch (...) {
    }
  }

  // The tender's take-off keeps its identifiers: the counter goes above
  // them before any new identifier is drawn.
  const json::Value& metreDoc = doc["metre"];
  const bool avecMetre = metreDoc.isObject() && metreDoc["postes"].isArray();
  if (avecMetre) recalerCompteurIds(metreDoc);

  State c = s;
  c.devisNumero = "";
  c.statut = "brouillon";
  c.dateDevis = ctx.aujourdhui;
  c.clientNom = texteOuVide(doc["maitreOuvrage"]["nom"]);
  c.clientAdresse = texteOuVide(doc["maitreOuvrage"]["adresse"]);
  c.objet = intitule;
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

  json::Value lots = json::Value::array();
  for (std::size_t i = 0; i < lotsDoc.size(); ++i) {
    const json::Value& ld = lotsDoc[i];
    const double n = num(ld["numero"]);
    const std::string titre = texteOuVide(ld["titre"]);
    json::Value lot = emptySection(n != 0 ? json::Value(n) : json::Value(static_cast<double>(i + 1)),
                                   titre.empty() ? "Lot " + std::to_string(i + 1) : titre);
    const std::string lotId = champTexte(lot["id"]);
    const std::string clauseLot = texteOuVide(ld["cctp"]);
    if (!clauseLot.empty()) c.cctp.find("lots")->set(lotId, clauseLot);
    const json::Value& arts = ld["articles"];
    if (arts.isArray() && arts.size() > 0) {
      json::Value lignes = json::Value::array();
      for (const json::Value& a : arts.items()) {
        json::Value l = emptyLine();
        l.set("designation", texteOuVide(a["designation"]));
        l.set("unite", texteOuVide(a["unite"]));
        const double q = a.has("quantite") ? nombreJs(a["quantite"]) : std::nan("");
        l.set("quantite", std::isfinite(q) ? json::numberToText(roundQty(q)) : std::string());
        l.set("refDCE", texteOuVide(a["ref"]));
        const std::string clause = texteOuVide(a["cctp"]);
        if (!clause.empty()) c.cctp.find("articles")->set(champTexte(l["id"]), clause);
        lignes.push(std::move(l));
      }
      lot.set("lignes", std::move(lignes));
    }
    lots.push(std::move(lot));
  }
  c.sections = std::move(lots);

  c.numerotationDCE = true;
  json::Value source = json::Value::object();
  source.set("concepteur", architecte);
  source.set("operation", intitule);
  source.set("numero", texteOuVide(op["numero"]));
  source.set("phase", texteOuVide(op["phase"]));
  source.set("importeLe", ctx.aujourdhui);
  source.set("articles", static_cast<double>(articles));
  c.dceSource = std::move(source);
  r.comptes = associerSousDetailsDCE(c);
  attribuerNumeroSiVide(c);
  s = std::move(c);
  r.importe = true;
  return r;
}

}  // namespace qv
