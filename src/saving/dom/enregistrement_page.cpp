/*
 * Drives saving on the page: backup in local storage, snapshot comparison, and the steps of a save
 * that the glue calls one after another between its awaits. Platform helpers come in through
 * installer and editor hooks through definirCrochets; both are plain globals that each function
 * reads at call time. The saved state is kept as a JavaScript string in snapshotJs, so every "is
 * this saved?" question is answered by writing the quote's current text to the page and comparing
 * there. A save runs enregistrerDebut, then numeroRecu or numeroEchoue when a number is needed,
 * then preparerEnvoi, then envoiReussi or envoiEchoue, with conflitCopie after a conflict choice.
 */
#include "saving/dom/enregistrement_page.h"

#include <functional>

#include "company/pays.h"
#include "ui/reglages.h"
#include "model/bidi.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/resume.h"
#include "saving/enregistrement.h"
#include "saving/sauvegarde_auto.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"
#include "ui/indicateurs.h"

namespace qv::enregistrement {

namespace d = qv::dom;

namespace {

using d::absent;

// Editor hooks; each is tested before use, so a hook left empty makes loading answer
// kFichierIllisible and renderAll a no-op.
CrochetsEnregistrement crochets;

// Undefined until installer runs; until then every helper call through outil() is skipped and
// reads answer nothing.
val outils = val::undefined();
// Replaced by the country-specific key in installer; every backup key, and the prefix searched in
// sauvegardesHorsListe, is built from it.
std::string cleBase = kCleAutosave;
// The saved state of the open quote: its document's text when it was last
// saved or opened, held as a JavaScript string (null: none), so that the
// module's memory holds no second copy of the quote while it is open.
val snapshotJs = val::null();
// Set to the proposed file name when a JSON copy is downloaded, cleared by oublierNomCopie for a
// new quote.
std::optional<std::string> nomDevisFichier;
void (*exportWord)() = nullptr;

// The save being sent: what was sent, so that the quote is marked saved with
// that document and not with what was typed meanwhile.
struct Envoi {
  // Incremented for each prepared send, so a reply carrying an older token is recognised as stale
  // by envoiReussi.
  int jeton = 0;
  std::string id;
  std::string texte;     // the document sent, without its list summary
  json::Value numero;    // its number
};
Envoi envoi;
// Starts at 0 and is pre-incremented, so the first send carries token 1.
int dernierJeton = 0;

// False when the helpers were never installed or the named member is not a JavaScript function, so
// a missing helper degrades silently.
bool outil(const char* nom) { return !absent(outils) && outils[nom].typeOf().as<std::string>() == "function"; }

// Nothing when the helper is missing or storage answers a non-string such as null for an absent
// key.
std::optional<std::string> lireLocal(const std::string& cle) {
  if (!outil("lireLocal")) return std::nullopt;
  val v = outils.call<val>("lireLocal", cle);
  if (!v.isString()) return std::nullopt;
  return v.as<std::string>();
}
// False both when the helper is missing and when storage refused the write; callers treat either
// as storage full.
bool ecrireLocal(const std::string& cle, const std::string& texte) {
  if (!outil("ecrireLocal")) return false;
  return outils.call<val>("ecrireLocal", cle, texte).as<bool>();
}
void retirerLocal(const std::string& cle) {
  if (outil("retirerLocal")) outils.call<void>("retirerLocal", cle);
}

// The open quote's record under the global QUILVOR object, undefined when that object is absent.
val courant() {
  val q = d::quilvor();
  return absent(q) ? val::undefined() : q["courant"];
}

// Ids may arrive as text or as numbers; a number is turned into its JSON text so that comparisons
// with string ids hold. Anything else, or no open quote, gives "", which every caller reads as "no
// quote open".
std::string idOuvert() {
  val c = courant();
  if (absent(c)) return "";
  val id = c["id"];
  if (id.isString()) return id.as<std::string>();
  if (id.isNumber()) return json::numberToText(id.as<double>());
  return "";
}

// Non-empty only when the service marked the open quote read-only; the text is shown to the user
// as the refusal reason.
std::string raisonLectureSeule() {
  val q = d::quilvor();
  if (absent(q)) return "";
  val r = q["lectureSeuleRaison"];
  return r.isString() ? r.as<std::string>() : std::string();
}

// Same string-or-number rule as idOuvert; "" when there is no session or organisation.
std::string idSocieteSession() {
  val q = d::quilvor();
  if (absent(q) || absent(q["session"]) || absent(q["session"]["org"])) return "";
  val id = q["session"]["org"]["id"];
  if (id.isString()) return id.as<std::string>();
  if (id.isNumber()) return json::numberToText(id.as<double>());
  return "";
}

// A version of the service (opaque text, a number tolerated) as a JSON value
// and back; anything else is null.
json::Value versionJson(const val& v) {
  if (v.isString()) return json::Value(v.as<std::string>());
  if (v.isNumber()) return json::Value(v.as<double>());
  return json::Value();
}
// A number goes back as a number (0 if unreadable), any other kind of value as null, mirroring
// versionJson.
val versionVal(const json::Value& v) {
  if (v.isString()) return val(v.str());
  if (v.isNumber()) return val(v.numberOr(0));
  return val::null();
}
// The version the open quote was last loaded or saved at; null when no quote is open.
json::Value versionOuverte() {
  val c = courant();
  return absent(c) ? json::Value() : versionJson(c["version"]);
}

std::string nomSocieteSession() {
  val q = d::quilvor();
  if (absent(q) || absent(q["session"]) || absent(q["session"]["org"])) return "";
  val nom = q["session"]["org"]["nom"];
  return nom.isString() ? nom.as<std::string>() : std::string();
}

// Serialized fresh on each call from the editor state and active country; nothing is cached.
json::Value documentOuvert() { return serializeState(etat(), paysActif()); }

// Milliseconds since the epoch, used both for the backup's ISO stamp and for the indicator text.
double maintenant() { return val::global("Date").call<double>("now"); }

val record(const char* cle, val v) {
  val o = val::object();
  o.set(cle, v);
  return o;
}
// For example suite("stop") answers {suite: "stop"}, the record the glue reads to choose its next
// await.
val suite(const char* s) { return record("suite", val(std::string(s))); }

// The class of an error of the storage layers, by class (QUILVOR.erreurs),
// or by name when the classes are not published.
ClasseErreur classer(const val& e) {
  // The published constructors are tried first, in the order conflict, lock, network, and only on
  // objects, since instanceof on a primitive is meaningless. When no constructor matches, e.name
  // is compared with the same names, so errors crossing a boundary that loses their prototype are
  // still classed.
  if (absent(e)) return ClasseErreur::Autre;
  const std::pair<const char*, ClasseErreur> classes[] = {
      {"ErreurConflit", ClasseErreur::Conflit},
      {"ErreurVerrou", ClasseErreur::Verrou},
      {"ErreurReseau", ClasseErreur::Reseau},
  };
  val q = d::quilvor();
  val erreurs = absent(q) ? val::undefined() : q["erreurs"];
  for (const auto& [nom, classe] : classes) {
    if (!absent(erreurs) && erreurs[nom].typeOf().as<std::string>() == "function" && e.typeOf().as<std::string>() == "object") {
      if (e.instanceof(erreurs[nom])) return classe;
    }
  }
  val nom = e["name"];
  if (nom.isString()) {
    const std::string n = nom.as<std::string>();
    for (const auto& [cle, classe] : classes)
      if (n == cle) return classe;
  }
  return ClasseErreur::Autre;
}

// A non-empty message is preferred; otherwise JavaScript String() is applied, so a thrown plain
// string "x" gives "x".
std::string messageDe(const val& e) {
  if (absent(e)) return "erreur inconnue";
  if (e.typeOf().as<std::string>() == "object") {
    val m = e["message"];
    if (m.isString() && !m.as<std::string>().empty()) return m.as<std::string>();
  }
  return val::global("String")(e).as<std::string>();
}

// par.nom of a conflict or lock refusal, "" when the service names nobody.
std::string nomPar(const val& e) {
  // The refusing person may be at e.par or e.details.par, and either a bare name or an object with
  // nom.
  if (absent(e) || e.typeOf().as<std::string>() != "object") return "";
  val par = e["par"];
  if (absent(par) && !absent(e["details"])) par = e["details"]["par"];
  if (absent(par)) return "";
  if (par.isString()) return par.as<std::string>();
  val nom = par["nom"];
  return nom.isString() ? nom.as<std::string>() : std::string();
}

// An empty colour clears the inline colour so the indicator falls back to its stylesheet.
void majIndicateur(const std::string& texte, const std::string& couleur) {
  d::texte("autosaveInfo", texte);
  d::style("autosaveInfo", "color", couleur);
}

// Keeps what an older backup carried besides the quote, but never over the
// company's own price base or catalogue.
void adopterAnciennes(const json::Value& rec) {
  // Each part is adopted only when the settings hold no entry under its country key, so a
  // company's stored catalogue or price base is never replaced.
  State& s = etat();
  if (porteCatalogue(rec)) {
    const std::string cle = cleP("quilvor_catalogue_v1");
    if (!reglages().getItem(cle)) {
      s.catalog = rec["catalog"];
      const std::string nom = rec["catalogName"].stringOr("");
      if (!nom.empty()) s.catalogName = nom;
      // The id counter is reset against the adopted catalogue's ids so later new items do not
      // reuse them.
      recalerCompteurIds(s.catalog);
      json::Value stocke = json::Value::object();
      stocke.set("nom", s.catalogName);
      stocke.set("catalog", s.catalog);
      // A refused write leaves the adopted data in memory but warns that storage is full.
      if (!reglages().setItem(cle, json::stringify(stocke))) qv::signalerStockagePlein();
      d::texte("catalogNameBadge", "Modèle actif : " + s.catalogName);
    }
  }
  if (portePrixBase(rec)) {
    const std::string cle = cleP("quilvor_baseprix_v1");
    if (!reglages().getItem(cle)) {
      s.basePrix = rec["basePrix"];
      if (!reglages().setItem(cle, json::stringify(s.basePrix))) qv::signalerStockagePlein();
    }
  }
}

// Marks the open quote saved with that document text.
void marquerAvec(const std::string& texte, const std::string& msg) {
  // The snapshot becomes the text that was sent, not the editor's current text. If the user typed
  // during the send, devisEgalAuSnapshot is false, and the backup survives and the quote still
  // shows unsaved.
  snapshotJs = d::texteJs(texte);
  // A backup is removed only while it holds nothing newer than the save.
  if (devisEgalAuSnapshot()) retirerLocal(cleAutosave());
  majTitreFichier();
  qv::setSaveMsg(msg);
}

// Outcome of a document loaded into the editor; "" when loaded.
// What a load's outcome record (`issue`) means for the caller: the message of
// a refusal ("" otherwise), `charge` when a document was loaded.
std::string lireIssue(const std::string& issue, bool& charge, std::string* avis) {
  // An outcome that is not valid JSON is neither a refusal nor a load: "" with charge false. A
  // dceImporte outcome falls through to charge true.
  charge = false;
  const std::optional<json::Value> r = json::parse(issue);
  if (!r) return "";
  if ((*r)["erreur"].truthy()) return (*r)["message"].stringOr(kFichierIllisible);
  if ((*r)["dceDecline"].truthy()) return "";
  if ((*r).has("changementPays")) {
    // Reloads the whole page, so nothing after this in the caller is relied on to run.
    rechargerApresChangementPays();
    return "";
  }
  charge = true;
  if (avis) *avis = (*r)["avis"].stringOr("");
  return "";
}

std::string charger(const std::string& texte, bool& charge, std::string* avis = nullptr) {
  charge = false;
  // Without the hook every load is refused as unreadable.
  if (!crochets.chargerDocument) return kFichierIllisible;
  return lireIssue(crochets.chargerDocument(texte), charge, avis);
}

}  // namespace

// Replaces all hooks at once; a hook left out of the new set becomes empty.
void definirCrochets(CrochetsEnregistrement c) { crochets = std::move(c); }

void installer(val o) {
  outils = o;
  // The active country is fixed for the life of the page.
  cleBase = cleP(kCleAutosave);
}

// ---- Saved snapshot --------------------------------------------------------

val snapshot() { return snapshotJs; }
// Any non-string, including undefined, clears the snapshot, so the quote reads as unsaved.
void definirSnapshot(val texte) { snapshotJs = texte.isString() ? std::move(texte) : val::null(); }
void definirSnapshot(std::nullopt_t) { snapshotJs = val::null(); }
val texteDevisJs() {
  // The state is streamed into the JavaScript string in parts, so no full C++ copy of the text is
  // built.
  return d::texteJs([](json::Flux& flux) { serializeStateTexte(etat(), paysActif(), flux); });
}
// With no snapshot the answer is always false, so a quote never saved or opened always counts as
// changed.
bool devisEgalAuSnapshot() { return !snapshotJs.isNull() && texteDevisJs().strictlyEquals(snapshotJs); }

// ---- Automatic backup ------------------------------------------------------

std::string cleAutosave() { return enregistrement::cleAutosave(cleBase, idOuvert()); }

// Emptiness is decided by the model's rule on the editor state, not by comparing with the
// snapshot.
bool devisHasContent() { return enregistrement::devisHasContent(etat()); }

void autosave() {
  const std::string id = idOuvert();
  // No backup for an unopened or empty quote.
  if (id.empty() || !devisHasContent()) return;
  const json::Value doc = documentOuvert();
  // Unchanged since the last save or open: writing a backup would only make a later restore
  // question needless.
  if (!snapshotJs.isNull() &&
      d::texteJs([&](json::Flux& flux) { json::stringify(doc, flux); }).strictlyEquals(snapshotJs)) {
    return;
  }
  const double t = maintenant();
  if (ecrireLocal(cleAutosave(),
                  enregistrementSauvegarde(isoUtc(t), id, versionOuverte(), idSocieteSession(), doc))) {
    majIndicateur(indicateurSauvegarde(t), "");
  } else {
    qv::signalerStockagePlein();
  }
}

// Offers the open quote's backup: examinerSauvegarde decides from the stored record, given a test
// of whether the backed-up document equals the saved snapshot. A backup equal to the saved state
// is removed silently.
std::string tryRestoreAutosave() {
  const std::string id = idOuvert();
  if (id.empty()) return "";
  const std::string cle = cleAutosave();
  const Offre o = examinerSauvegarde(lireLocal(cle), id, [](const json::Value& devis) {
    return !snapshotJs.isNull() &&
           d::texteJs([&](json::Flux& flux) { json::stringify(devis, flux); }).strictlyEquals(snapshotJs);
  });
  if (o.type == Offre::Type::Rien) return "";
  if (o.type == Offre::Type::Retirer) {
    retirerLocal(cle);
    return "";
  }
  // When the user declines, the old backup's catalogue and price base may still be adopted before
  // the backup is removed.
  if (!d::confirmer(o.question)) {
    adopterAnciennes(o.enregistrement);
    retirerLocal(cle);
    return "";
  }
  return restaurer(o.enregistrement);
}

// The base version is read before loading, since loading may change the open quote's record.
std::string restaurer(const json::Value& rec) {
  const json::Value base = versionDeBase(rec, versionOuverte());
  bool charge = false;
  const std::string erreur = charger(json::stringify(rec["devis"]), charge);
  if (!erreur.empty()) return erreur;
  // Runs whenever no refusal came back, including outcomes where nothing was loaded, such as a
  // declined tender import.
  adopterAnciennes(rec);
  if (charge) {
    // The restored work is saved against the version it was made from: a
    // quote saved meanwhile by a colleague then meets the conflict choices.
    val c = courant();
    // For example a backup made at version 3 while version 5 is now open is stamped back to 3, so
    // the next save meets the conflict choices.
    if (!absent(c)) c.set("version", versionVal(base));
    qv::setSaveMsg(kDevisRestaure);
  }
  return "";
}

// Empty when there is no session company or no key-listing helper.
val sauvegardesHorsListe(val idsConnus) {
  val resultat = val::array();
  const std::string societe = idSocieteSession();
  if (societe.empty() || !outil("clesLocales")) return resultat;
  std::vector<std::string> connus;
  if (!absent(idsConnus)) {
    const int n = idsConnus["length"].as<int>();
    for (int i = 0; i < n; ++i) {
      val v = idsConnus[i];
      if (v.isString()) connus.push_back(v.as<std::string>());
    }
  }
  const std::string prefixe = cleBase + "_";
  val cles = outils.call<val>("clesLocales", prefixe);
  const int n = absent(cles) ? 0 : cles["length"].as<int>();
  for (int i = 0; i < n; ++i) {
    val v = cles[i];
    if (!v.isString()) continue;
    const std::string cle = v.as<std::string>();
    // Keys must be longer than the prefix, so a key made only of cleBase and "_" is skipped. A key
    // of cleBase, "_" and abc gives the id abc.
    if (cle.size() <= prefixe.size() || cle.compare(0, prefixe.size(), prefixe) != 0) continue;
    const std::string id = cle.substr(prefixe.size());
    bool connu = false;
    // A linear scan of the known ids for each key.
    for (const std::string& c : connus) connu = connu || c == id;
    if (connu) continue;
    // sauvegardeHorsListe decides from the stored record and the session company whether it is
    // this company's orphan backup.
    if (sauvegardeHorsListe(lireLocal(cle), id, societe)) resultat.call<void>("push", id);
  }
  return resultat;
}

std::string proposerSauvegardeHorsListe(const std::string& id) {
  const std::string cle = enregistrement::cleAutosave(cleBase, id);
  const auto rec = sauvegardeHorsListe(lireLocal(cle), id, idSocieteSession());
  if (!rec) return "";
  // On "restaurer" the backup is left in storage for the glue's new quote to restore through
  // restaurerSauvegarde.
  if (d::confirmer(questionRestaurationHorsListe(*rec))) return "restaurer";
  adopterAnciennes(*rec);
  retirerLocal(cle);
  return "retiree";
}

std::string restaurerSauvegarde() {
  const std::string id = idOuvert();
  if (id.empty()) return "";
  // Reads the backup under the open quote's own key with the same orphan test, then loads it with
  // no question asked.
  const auto rec = sauvegardeHorsListe(lireLocal(cleAutosave()), id, idSocieteSession());
  if (!rec) return "";
  return restaurer(*rec);
}

bool avertirDepart() {
  // No warning for an unopened or empty quote; otherwise only when the text differs from the
  // snapshot.
  if (idOuvert().empty() || !devisHasContent()) return false;
  return !devisEgalAuSnapshot();
}

// ---- Marking saved, header line, names ----------------------------------------

void marquerEnregistre(const std::string& msg) {
  // Unlike marquerAvec, the snapshot is the editor's current text and the backup is removed
  // without a check; used when the server state was reloaded into the editor.
  snapshotJs = texteDevisJs();
  retirerLocal(cleAutosave());
  majTitreFichier();
  qv::setSaveMsg(msg);
}

void majTitreFichier() {
  // Pages without the header element skip the update.
  if (!d::existe("fichierCourant")) return;
  const bool ouvert = !idOuvert().empty();
  const State& s = etat();
  d::texte("fichierCourant", titreFichier(nomSocieteSession(), ouvert, s.devisNumero, s.objet));
  val el = d::el("fichierCourant");
  // The tooltip is only meaningful while a quote is open.
  if (ouvert) d::attribut(el, "title", kInfobulleFichier);
  else d::retirerAttribut(el, "title");
}

std::string nomFichierDevis() {
  // Built from the company name in the quote and the quote number, each read from the editor
  // state.
  return enregistrement::nomFichierDevis(etat().societe["nom"].stringOr(""), etat().devisNumero);
}

void oublierNomCopie() { nomDevisFichier.reset(); }

// ---- Steps of a save ------------------------------------------------------------

val enregistrerDebut() {
  // Checks in order: an open quote, not read-only, valid economic data. Only then is a draft
  // number replaced by a definitive one, which makes the glue await the number counter with the
  // year and id returned here.
  const std::string id = idOuvert();
  if (id.empty()) {
    d::notifier(kAucunDevis, "erreur");
    return suite("stop");
  }
  const std::string raison = raisonLectureSeule();
  if (!raison.empty()) {
    d::notifier(messageLectureSeule(raison), "erreur");
    return suite("stop");
  }
  if (!ui::donneesEconomiquesValides(false)) return suite("stop");
  if (numeroEstBrouillon(etat().devisNumero)) {
    val r = suite("numero");
    r.set("annee", preparerNumeroDefinitif(etat()));
    r.set("id", id);
    return r;
  }
  return suite("envoyer");
}

val numeroRecu(const std::string& id, val reponse) {
  // Another quote opened meanwhile: this number is not for it.
  if (idOuvert() != id) return suite("stop");
  val numero = absent(reponse) ? val::undefined() : reponse["numero"];
  val annee = absent(reponse) ? val::undefined() : reponse["annee"];
  if (!numero.isNumber()) {
    d::notifier(messageNumeroIndisponible("réponse du service illisible"), "erreur");
    return suite("stop");
  }
  // When the reply omits the year, the year the editor prepares is used.
  const int an = annee.isNumber() ? static_cast<int>(annee.as<double>()) : preparerNumeroDefinitif(etat());
  terminerNumeroDefinitif(etat(), an, numero.as<double>());
  d::valeur("devisNumero", champTexte(etat().devisNumero));
  return suite("envoyer");
}

val numeroEchoue(const std::string& id, val erreur) {
  if (idOuvert() != id) return suite("stop");
  // Only a network failure lets the save proceed, offline, with a placeholder number; every other
  // failure stops the save with its message.
  if (classer(erreur) == ClasseErreur::Reseau) {
    // Out of reach: the quote keeps its placeholder until an online save.
    qv::attribuerNumeroSiVide(etat());
    d::valeur("devisNumero", champTexte(etat().devisNumero));
    return suite("envoyer");
  }
  d::notifier(messageNumeroIndisponible(messageDe(erreur)), "erreur");
  return suite("stop");
}

val preparerEnvoi() {
  const std::string id = idOuvert();
  if (id.empty()) return val::null();
  json::Value doc = documentOuvert();
  // Token, id and the bare document are kept for envoiReussi; the summary is added only to the
  // copy that is sent.
  envoi.jeton = ++dernierJeton;
  envoi.id = id;
  envoi.texte = json::stringify(doc);
  envoi.numero = doc["devisNumero"];
  doc.set("resume", resumeDevis(doc, paysActif()));
  val c = courant();
  val version = c["version"];
  val r = val::object();
  r.set("jeton", envoi.jeton);
  r.set("id", id);
  // A quote never saved has no version and is sent with null.
  r.set("version", absent(version) ? val::null() : version);
  r.set("texte", json::stringify(doc));
  return r;
}

bool envoiReussi(int jeton, val reponse) {
  // A stale token or another quote now open means the reply is ignored and nothing is marked.
  if (jeton != envoi.jeton || idOuvert() != envoi.id) return false;
  val version = absent(reponse) ? val::null() : reponse["version"];
  courant().set("version", absent(version) ? val::null() : version);
  // Only a literal true counts as offline.
  const bool horsLigne = !absent(reponse) && reponse["horsLigne"].isTrue();
  marquerAvec(envoi.texte, messageEnregistre(horsLigne, envoi.numero));
  return true;
}

val envoiEchoue(val erreur) {
  // A conflict is handed back to the glue for its dialog; lock and other failures only produce a
  // notice.
  const ClasseErreur classe = classer(erreur);
  if (classe == ClasseErreur::Conflit) {
    val r = record("conflit", val(true));
    const std::string par = nomPar(erreur);
    r.set("par", par.empty() ? val::null() : val(par));
    return r;
  }
  // The notice of a save that could not reach the service says that a backup
  // is kept on this computer: it is written now, not at the next tick.
  if (classe == ClasseErreur::Reseau) autosave();
  d::notifier(messageEchecEnvoi(classe, nomPar(erreur), messageDe(erreur)), "erreur");
  return val::object();
}

// Gives the open quote a fresh random id, no version and no lock, a copy title and a draft number.
// The next save then creates a new quote instead of overwriting the colleague's.
val conflitCopie(const std::string& id) {
  val r = val::object();
  if (idOuvert() != id) {
    r.set("suite", std::string("stop"));
    return r;
  }
  val ancien = courant();
  // Read before the record is replaced, since the old quote's lock must be released by the glue.
  const bool verrouPris = ancien["verrouPris"].isTrue();
  val nouveau = val::object();
  nouveau.set("id", val::global("crypto").call<val>("randomUUID"));
  nouveau.set("version", val::null());
  nouveau.set("verrouPris", false);
  d::quilvor().set("courant", nouveau);
  State& s = etat();
  s.objet = objetCopie(s.objet);
  s.devisNumero = NUMERO_BROUILLON;
  if (crochets.renderAll) crochets.renderAll();
  majTitreFichier();
  r.set("suite", std::string("enregistrer"));
  r.set("liberer", verrouPris);
  return r;
}

void copieEnregistree() { d::notifier(messageCopieEnregistree(etat().objet), "succes"); }

// An empty id never counts as open, even when no quote is open.
bool estOuvert(const std::string& id) { return !id.empty() && idOuvert() == id; }

void serveurRecharge(const std::string& id, val version) {
  // A reply for a quote that is no longer open is dropped.
  if (!estOuvert(id)) return;
  courant().set("version", absent(version) ? val::null() : version);
  marquerEnregistre(kServeurRecharge);
}

void rechargementEchoue(val erreur) { d::notifier(messageRechargementImpossible(messageDe(erreur)), "erreur"); }

void conflitAnnule() { qv::setSaveMsg(kConflitNonResolu); }

void saveToComputer() {
  if (outil("enregistrer")) outils.call<val>("enregistrer");
}

// ---- Files ------------------------------------------------------------------

void definirExportWord(void (*exporter)()) { exportWord = exporter; }

void saveAsToComputer() {
  // The prompt proposes "1" as its default answer; a cancelled prompt gives Aucun and does
  // nothing.
  switch (lireChoixFormat(d::demander(kQuestionFormat, "1"))) {
    case FormatCopie::Aucun:
      return;
    case FormatCopie::Invalide:
      d::alerte(kChoixInvalide);
      return;
    case FormatCopie::Word:
      // Without an exporter set through definirExportWord the Word choice does nothing.
      if (exportWord) exportWord();
      return;
    case FormatCopie::Json: {
      nomDevisFichier = nomFichierDevis();
      qv::downloadBlob(*nomDevisFichier, texteCopieJson(documentOuvert()), "application/json",
                       "Copie du devis téléchargée : " + texteIsoleSiBesoin(*nomDevisFichier));
      return;
    }
  }
}

void loadFromComputer(std::optional<json::Value>&& lu, std::uint64_t identifiants) {
  // A tender import reports itself.
  const bool dce = lu && lu->isObject() && (*lu)["format"].stringOr("") == kFormatDce;
  bool charge = false;
  std::string avis;
  const std::string erreur = crochets.chargerDocumentLu
                                 ? lireIssue(crochets.chargerDocumentLu(std::move(lu), identifiants), charge, &avis)
                                 : std::string(kFichierIllisible);
  // Any refusal is shown as the unreadable-file message in the save line.
  if (!erreur.empty()) {
    qv::setSaveMsg(kFichierIllisible);
    return;
  }
  if (!charge) return;
  majTitreFichier();
  // A tender import reports itself, so no load message is written over it.
  if (!dce) qv::setSaveMsg(avis.empty() ? std::string(kDevisCharge) : std::string(kDevisCharge) + " — " + avis);
}

// ---- Checks of the quote list ------------------------------------------------

std::string verifierDevisTexte(const std::string& texte) {
  const std::optional<json::Value> data = json::parse(texte);
  // Text that is not JSON is refused before any of the quote checks run.
  if (!data) return kMessageDevisInvalide;
  return verifierDevis(*data, paysActif());
}

std::string montantTexte(double x) { return money(x); }

// ---- Leaving --------------------------------------------------------------------

bool quitterDebut() {
  // An empty quote needs no save before quitting.
  if (!devisHasContent()) return false;
  if (!raisonLectureSeule().empty()) {
    // A read-only quote cannot be saved: its backup keeps the work.
    autosave();
    return false;
  }
  return true;
}

// False when the save failed or was abandoned, or the quote changed during it.
bool quitterApresEnregistrement() { return devisEgalAuSnapshot(); }

bool travailEnregistre() { return !devisHasContent() || devisEgalAuSnapshot(); }

void fermerApplication(bool enregistre) {
  // The snapshot is set to the current text so that leaving raises no unsaved-work warning,
  // whatever the save's outcome.
  snapshotJs = texteDevisJs();
  val corps = d::document()["body"];
  if (!absent(corps)) d::html(corps, ecranFermetureHTML(enregistre));
  if (outil("fermerFenetre")) outils.call<void>("fermerFenetre");
}

void quitterApplication() {
  if (outil("quitter")) outils.call<val>("quitter");
}

void rechargerApresChangementPays() {
  const std::string id = idOuvert();
  // The open id is stored in session storage for the reloaded page to reopen, and the snapshot is
  // reset so the reload is not held back by the leaving warning.
  if (!id.empty() && outil("ecrireSession")) outils.call<void>("ecrireSession", std::string("quilvor_rouvrir_projet"), id);
  snapshotJs = texteDevisJs();
  if (outil("recharger")) outils.call<void>("recharger");
}

}  // namespace qv::enregistrement
