// The company service's HTTP interface under /api: session, companies,
// quotes with versions and edit locks, settings, the yearly counter, files
// and the team. Company and role come from the verified ID token and the
// database; every write is one transaction.
#include <sodium.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "compression.h"
#include "contexte.h"
#include "documents.h"
#include "lecture_json.h"

namespace qvs {

namespace {

// A lock lasts two minutes from when it is taken: prendreVerrou sets expire_le to now plus this,
// and every read of a lock ignores rows whose expire_le is not later than now.
constexpr int64_t kDureeVerrouMs = 120 * 1000;
// Versions kept per quote: once revision 51 is saved, revisions 2 to 51 remain, revision 1 having
// been recycled or deleted.
constexpr int64_t kVersionsGardees = 50;
// A file is uploaded as a form in one request, whose body is capped: the
// form's other field (the upload token) and its framing keep 64 KiB of it,
// so that any size the declaration accepts can be uploaded.
constexpr int64_t kTailleFichierMax = static_cast<int64_t>(kCorpsMax) - 64 * 1024;
// Seven days in milliseconds: how long an invitation's temporary password stays valid
// (mdp_expire_le), as the invitation mail says.
constexpr int64_t kDureeMdpTemporaireMs = 7LL * 24 * 3600 * 1000;

// The caller as the database gives it: id is the token's subject; orgId and role stay empty when
// the user has no 'actif' or 'invite' membership; nomAffiche falls back to the e-mail when no name
// is set.
struct Appelant {
  std::string id, email, nom;
  std::optional<std::string> orgId;
  std::string role;
  std::string nomAffiche() const { return nom.empty() ? email : nom; }
};

ErreurHttp nonAuthentifie(const std::string& message) {
  return {401, "non_authentifie", message};
}

// Given both for a quote that does not exist and for another company's quote, so the two answers
// cannot be told apart.
ErreurHttp introuvable() { return {404, "introuvable", "Devis introuvable."}; }

// The confirmed account of a user and its company, read at every request:
// kept between requests while no account or member changes (see
// Base::generationComptes), so that a removed member is still cut off at
// the next request.
class ComptesLus {
 public:
  // The cache is keyed by user id and also keeps a nullopt result (an unknown or unconfirmed
  // account). The generation is read before the lock: a newer one empties the cache; an older one
  // than the cache's (another thread saw a newer one first) skips the lookup and the store, so the
  // database is read.
  std::optional<Appelant> lire(Contexte& ctx, const std::string& id) {
    const uint64_t generation = ctx.base->generationComptes();
    {
      std::lock_guard<std::mutex> g(garde_);
      if (generation > generation_) {
        lus_.clear();
        generation_ = generation;
      }
      if (generation == generation_) {
        if (auto it = lus_.find(id); it != lus_.end()) return it->second;
      }
    }
    // Read outside the lock so that callers do not wait on each other's database reads; two
    // callers may read the same id, and emplace keeps the first entry.
    std::optional<Appelant> a = lireBase(ctx, id);
    std::lock_guard<std::mutex> g(garde_);
    // Kept only if nothing changed since the generation was taken.
    if (generation == generation_) {
      // A full cache is emptied rather than trimmed: the 4097th distinct account starts it afresh.
      if (lus_.size() >= kRetenus) lus_.clear();
      lus_.emplace(id, a);
    }
    return a;
  }

 private:
  // Accounts kept at most (a few hundred bytes each).
  static constexpr size_t kRetenus = 4096;

  // A missing account or one whose statut is not CONFIRMED gives nullopt; a confirmed one with no
  // 'actif' or 'invite' membership gives an Appelant without orgId, which the routes needing a
  // company refuse with 403.
  static std::optional<Appelant> lireBase(Contexte& ctx, const std::string& id) {
    Appelant a;
    a.id = id;
    {
      Requete r(*ctx.base, "SELECT email, nom, statut FROM utilisateurs WHERE id = ?");
      r.lier(1, a.id);
      if (!r.ligne() || r.texte(2) != "CONFIRMED") return std::nullopt;
      a.email = r.texte(0);
      a.nom = r.texte(1);
    }
    Requete r(*ctx.base, "SELECT org_id, role FROM membres WHERE utilisateur_id = ? AND statut IN ('actif', 'invite')");
    r.lier(1, a.id);
    // Only the first matching membership is taken; creerOrganisation and inviter both refuse to
    // give a user a second active or invited membership in another company.
    if (r.ligne()) {
      a.orgId = r.texte(0);
      a.role = r.texte(1);
    }
    return a;
  }

  std::mutex garde_;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, std::optional<Appelant>> lus_;
};

std::optional<Appelant> compteDe(Contexte& ctx, const std::string& id) {
  static ComptesLus lus;
  return lus.lire(ctx, id);
}

// Checks run cheapest first: the header's shape, the signature, the claims (token_use id, this
// client as audience, this issuer), the expiry, and only then the database, so a bad token costs
// no read.
Appelant authentifier(Contexte& ctx, const httplib::Request& req) {
  const std::string entete = req.get_header_value("Authorization");
  // rfind at position 0 is a prefix test: the header must start with "Bearer " exactly, and
  // substr(7) drops those seven characters before trimming.
  if (entete.rfind("Bearer ", 0) != 0) throw nonAuthentifie("Authentification requise.");
  const auto charge = ctx.cles->verifier(rogner(entete.substr(7)));
  if (!charge) throw nonAuthentifie("Jeton invalide.");
  const Json& c = *charge;
  const auto texte = [&](const char* cle) -> std::string {
    auto it = c.find(cle);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto exp = c.find("exp");
  if (texte("token_use") != "id" || texte("aud") != ctx.options.clientId || texte("iss") != ctx.emetteur ||
      exp == c.end() || !exp->is_number()) {
    throw nonAuthentifie("Jeton invalide.");
  }
  // exp is in seconds; a token whose exp equals the current second is already refused as expired.
  if (exp->get<double>() <= static_cast<double>(ctx.horloge->maintenantS())) {
    throw nonAuthentifie("Jeton expiré.");
  }
  // The subject claim names the account; an empty or unknown subject gives 401 Compte inconnu.
  const std::optional<Appelant> lu = compteDe(ctx, texte("sub"));
  if (!lu) throw nonAuthentifie("Compte inconnu.");
  const Appelant& a = *lu;
  // A token issued for a company the user no longer belongs to is refused:
  // a removed member is cut off at once.
  const std::string orgJeton = texte("custom:orgId");
  // A token with no custom:orgId passes; one that names a company passes only while the database
  // still gives the caller that same company.
  if (!orgJeton.empty() && (!a.orgId || *a.orgId != orgJeton)) {
    throw ErreurHttp{401, "acces_retire", "Votre accès à cette société a été retiré."};
  }
  return a;
}

// Returns a reference into the Appelant, so it stays valid only while that caller does; handlers
// keep it for the request.
const std::string& exigerOrg(const Appelant& a) {
  if (!a.orgId) throw ErreurHttp{403, "org_manquante", "Créez d'abord votre société."};
  return *a.orgId;
}

// The company is checked first, so a caller without one gets 403 org_manquante rather than
// interdit.
void exigerAdmin(const Appelant& a) {
  exigerOrg(a);
  if (a.role != "admin") {
    throw ErreurHttp{403, "interdit", "Seul un administrateur de la société peut faire cette action."};
  }
}

// The request's body: one JSON object, and the text that was read (what a
// save stores).
TexteJson lireCorpsTexte(const httplib::Request& req) {
  // Any parse failure, whatever its exception, becomes 400 json_invalide with a message built from
  // the same body and limit.
  TexteJson lu;
  try {
    lu = lireJson(req.body, 512);
  } catch (const std::exception&) {
    throw ErreurHttp{400, "json_invalide", messageJsonInvalide(req.body, 512)};
  }
  // A body that parses but is an array, a string or a number is refused as well.
  if (!lu.valeur.is_object()) throw ErreurHttp{400, "corps_invalide", "Le corps de la requête doit être un objet JSON."};
  return lu;
}

// Only the value is kept; the text read with it is dropped.
Json lireCorps(const httplib::Request& req) { return std::move(lireCorpsTexte(req).valeur); }

std::string texteDe(const Json& o, const char* cle) {
  auto it = o.find(cle);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing key, a non-number or a value that is not finite gives nullopt, so callers only get
// usable numbers.
std::optional<double> nombreDe(const Json& o, const char* cle) {
  auto it = o.find(cle);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "If-Match" / "If-None-Match": "*" or a list of entity tags.
bool correspond(const std::string& entete, const std::string& version) {
  // Each entity tag the header names is compared with the version character for character.
  return enteteNommeUneVersion(entete, [&](const std::string& tag) { return tag == version; });
}

// Entity tags are quoted: version 3-0123456789abcdef gives the header value "3-0123456789abcdef"
// with its quotes.
std::string etag(const std::string& version) { return "\"" + version + "\""; }

// Sets the answer's ETag; when the request's "If-None-Match" names that
// version, answers 304 and gives true (nothing more is to be sent).
bool pasModifie(const httplib::Request& req, httplib::Response& res, const std::string& version) {
  // The ETag is set before the condition is tested, so a full 200 answer carries it too.
  res.set_header("ETag", etag(version));
  const std::string inm = req.get_header_value("If-None-Match");
  if (inm.empty() || !correspond(inm, version)) return false;
  res.status = 304;
  res.set_header("Cache-Control", "no-store");
  return true;
}

// A version: the revision and 8 random bytes (drawn before the write, off
// the writer's thread).
std::string nouvelleVersion(int64_t revision, const std::string& aleatoire) {
  // With revision 7 and aleatoire 0123456789abcdef the version is 7-0123456789abcdef;
  // versionValide accepts exactly this shape.
  return std::to_string(revision) + "-" + aleatoire;
}

// A settings key: 1 to 200 characters, each an ASCII letter, a digit, '_', '-' or '.'.
bool cleValide(const std::string& cle) {
  if (cle.empty() || cle.size() > 200) return false;
  for (char c : cle) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.')) {
      return false;
    }
  }
  return true;
}

// The revision a valid version starts with (at most 18 digits).
int64_t revisionDe(const std::string& v) { return std::stoll(v.substr(0, v.find('-'))); }

// At most 18 digits before the dash keeps stoll in revisionDe within int64_t; after it exactly 16
// lowercase hex digits. '12-00000000000000ff' passes; '12-FF', '-abc' and 'abc' fail.
bool versionValide(const std::string& v) {
  const auto tiret = v.find('-');
  if (tiret == std::string::npos || tiret == 0 || v.size() - tiret - 1 != 16 || tiret > 18) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    // Before the dash only digits; the dash itself (i == tiret) fails neither test; after it only
    // 0-9 and a-f.
    if (i < tiret ? !(c >= '0' && c <= '9') : i > tiret && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// --- locks ---------------------------------------------------------------

struct Verrou {
  // userId and nom are the holder's id and display name when the lock was taken; expireLe is in
  // milliseconds, compared with maintenantMs.
  std::string userId, nom;
  int64_t expireLe;
};

// A row past its expiry counts as no lock: it is ignored here, not deleted, and goes when it is
// replaced by a new lock or removed by libererVerrou.
std::optional<Verrou> verrouActif(Contexte& ctx, const std::string& projetId) {
  Requete r(*ctx.base, "SELECT utilisateur_id, nom, expire_le FROM verrous WHERE projet_id = ? AND expire_le > ?");
  r.lier(1, projetId).lier(2, ctx.horloge->maintenantMs());
  if (!r.ligne()) return std::nullopt;
  return Verrou{r.texte(0), r.texte(1), r.entier(2)};
}

// No lock serialises as JSON null; ajouterEntree writes the same null so that both forms of an
// entry agree.
Json verrouJson(const std::optional<Verrou>& v) {
  if (!v) return nullptr;
  return {{"par", {{"userId", v->userId}, {"nom", v->nom}}}, {"expireLe", isoDepuisMs(v->expireLe)}};
}

// 423 with an empty message; the holder and the expiry go in details, in the form of verrouJson.
ErreurHttp verrouille(const Verrou& v) {
  ErreurHttp e{423, "verrouille", ""};
  e.details = verrouJson(v);
  return e;
}

// The quote's company, or nothing when it does not exist.
std::optional<std::string> orgDuProjet(Contexte& ctx, const std::string& id) {
  Requete r(*ctx.base, "SELECT org_id FROM projets WHERE id = ?");
  r.lier(1, id);
  if (!r.ligne()) return std::nullopt;
  return r.texte(0);
}

// Another company's quote answers as if it did not exist.
void exigerProjetDeLaSociete(Contexte& ctx, const std::string& id, const std::string& org) {
  const auto o = orgDuProjet(ctx, id);
  if (!o || *o != org) throw introuvable();
}

// --- list entries ----------------------------------------------------------

const char* const kSelectEntrees =
    "SELECT p.id, p.numero, p.objet, p.client, p.statut, p.date_devis, p.maj_le, p.maj_par_id, p.maj_par_nom, "
    "p.version, p.total_ht, p.montant_tva, p.total_ttc, v.utilisateur_id, v.nom, v.expire_le "
    "FROM projets p LEFT JOIN verrous v ON v.projet_id = p.id AND v.expire_le > ?1 ";

// A quote's list entry: the row of `projets` and its active lock.
struct Entree {
  // The totals are optional: a save whose resume lacks one binds it as a real that may be absent,
  // and the entry then leaves its key out.
  std::string id, numero, objet, client, statut, dateDevis;
  int64_t majLe = 0;
  std::string majParId, majParNom, version;
  std::optional<double> totalHT, montantTVA, totalTTC;
  std::optional<Verrou> verrou;
};

Json entreeJson(const Entree& x) {
  Json e = {{"id", x.id},
            {"numero", x.numero},
            {"objet", x.objet},
            {"client", x.client},
            {"statut", x.statut},
            {"dateDevis", x.dateDevis},
            {"majLe", isoDepuisMs(x.majLe)},
            {"majPar", {{"userId", x.majParId}, {"nom", x.majParNom}}},
            {"version", x.version}};
  // verrou is always present, null or an object; the totals are added only when set, in this
  // order, which ajouterEntree writes by hand and must keep in step.
  e["verrou"] = verrouJson(x.verrou);
  if (x.totalHT) e["totalHT"] = *x.totalHT;
  if (x.montantTVA) e["montantTVA"] = *x.montantTVA;
  if (x.totalTTC) e["totalTTC"] = *x.totalTTC;
  return e;
}

// Appends v as the JSON writer writes it (entreeJson(...).dump()): plain
// ASCII as it is, anything else through the writer itself.
void ajouterTexteJson(std::string& o, const std::string& v) {
  // Strings without control characters, bytes of 0x7F and above, quotes or backslashes are copied
  // between quotes; any such byte sends the whole value through the library's dump, so 'Devis 12'
  // is copied as is and 'é' goes through dump.
  for (const char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
      o += Json(v).dump();
      return;
    }
  }
  o += '"';
  o += v;
  o += '"';
}

// entreeJson(x).dump(), byte for byte, without building the value (a save
// answers with its entry).
void ajouterEntree(std::string& o, const Entree& x) {
  // Each key literal carries its own punctuation: the leading comma (or the opening brace for the
  // first), the quoted key and the colon.
  const auto champ = [&](const char* cle, const std::string& v) {
    o += cle;
    ajouterTexteJson(o, v);
  };
  champ("{\"id\":", x.id);
  champ(",\"numero\":", x.numero);
  champ(",\"objet\":", x.objet);
  champ(",\"client\":", x.client);
  champ(",\"statut\":", x.statut);
  champ(",\"dateDevis\":", x.dateDevis);
  champ(",\"majLe\":", isoDepuisMs(x.majLe));
  champ(",\"majPar\":{\"userId\":", x.majParId);
  champ(",\"nom\":", x.majParNom);
  // The '}' here closes majPar before version; the sequence of keys must stay that of entreeJson
  // for the bytes to match.
  champ("},\"version\":", x.version);
  o += ",\"verrou\":";
  if (x.verrou) {
    champ("{\"par\":{\"userId\":", x.verrou->userId);
    champ(",\"nom\":", x.verrou->nom);
    champ("},\"expireLe\":", isoDepuisMs(x.verrou->expireLe));
    o += '}';
  } else {
    o += "null";
  }
  // Numbers go through the library's dump so their text is the one the built value would give; a
  // missing total leaves its key out.
  const auto nombre = [&](const char* cle, const std::optional<double>& v) {
    if (!v) return;
    o += cle;
    o += Json(*v).dump();
  };
  nombre(",\"totalHT\":", x.totalHT);
  nombre(",\"montantTVA\":", x.montantTVA);
  nombre(",\"totalTTC\":", x.totalTTC);
  o += '}';
}

// Columns follow kSelectEntrees: 0 to 12 from projets, 13 to 15 from the joined lock, NULL in 13
// when the quote has no unexpired lock.
Json entreeDepuis(const Requete& r) {
  Entree x{r.texte(0), r.texte(1), r.texte(2), r.texte(3), r.texte(4), r.texte(5), r.entier(6),
           r.texte(7), r.texte(8), r.texte(9), r.reel(10), r.reel(11), r.reel(12), std::nullopt};
  if (!r.nul(13)) x.verrou = Verrou{r.texte(13), r.texte(14), r.entier(15)};
  return entreeJson(x);
}

// A number as a REAL column gives it back: SQLite keeps a whole REAL as an
// integer, which turns -0 into 0.
std::optional<double> commeReel(std::optional<double> v) {
  // -0.0 compares equal to 0 and becomes 0.0, so the entry a save answers with shows what a later
  // read of the list shows.
  if (v && *v == 0) return 0.0;
  return v;
}

// --- routes ----------------------------------------------------------------

void sante(Contexte& ctx, httplib::Response& res) {
  // Needs no token and no table: only the clock and the build's version.
  repondreJson(res, 200,
               {{"statut", "ok"}, {"service", "quilvor-service"}, {"version", QVS_VERSION},
                {"heure", isoDepuisMs(ctx.horloge->maintenantMs())}});
}

// With a company, its name and country come from organisations and the role is given; without one,
// org is null, admin is false and orgManquante is true.
void session(Contexte& ctx, const Appelant& a, httplib::Response& res) {
  Json s = {{"user", {{"id", a.id}, {"email", a.email}, {"nom", a.nom}}}};
  if (a.orgId) {
    Requete r(*ctx.base, "SELECT nom, pays FROM organisations WHERE id = ?");
    r.lier(1, *a.orgId);
    r.ligne();
    s["org"] = {{"id", *a.orgId}, {"nom", r.texte(0)}, {"pays", r.texte(1)}};
    s["droits"] = {{"admin", a.role == "admin"}};
    s["role"] = a.role;
    s["orgManquante"] = false;
  } else {
    s["org"] = nullptr;
    s["droits"] = {{"admin", false}};
    s["orgManquante"] = true;
  }
  repondreJson(res, 200, s);
}

// Checked before any write: the name trimmed, 1 to 200 bytes, no control characters; the country
// two uppercase ASCII letters; the terms recorded only when cguAcceptees is true, with a version
// of 1 to 20 bytes.
void creerOrganisation(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  const Json corps = lireCorps(req);
  const std::string nom = rogner(texteDe(corps, "nom"));
  const std::string pays = texteDe(corps, "pays");
  if (nom.empty()) throw ErreurHttp{400, "nom_manquant", "Indiquez le nom de votre société."};
  if (nom.size() > 200 || !texteSansControle(nom)) {
    throw ErreurHttp{400, "nom_invalide", "Nom de société invalide (200 caractères au plus)."};
  }
  if (pays.size() != 2 || !(pays[0] >= 'A' && pays[0] <= 'Z') || !(pays[1] >= 'A' && pays[1] <= 'Z')) {
    throw ErreurHttp{400, "pays_invalide", "Pays invalide : un code de deux lettres majuscules est attendu."};
  }
  std::optional<std::string> cgu;
  if (auto it = corps.find("cguAcceptees"); it != corps.end() && it->is_boolean() && it->get<bool>()) {
    const std::string v = texteDe(corps, "cguVersion");
    if (v.empty() || v.size() > 20 || !texteSansControle(v)) {
      throw ErreurHttp{400, "cgu_invalides", "Version des conditions générales invalide."};
    }
    cgu = v;
  }
  // The id is drawn before the write so the transaction only checks and inserts.
  const std::string id = uuid();
  ctx.base->ecrire([&] {
    // Checked inside the transaction, so two concurrent creations by the same user cannot both
    // pass.
    Requete deja(*ctx.base, "SELECT 1 FROM membres WHERE utilisateur_id = ? AND statut IN ('actif', 'invite')");
    deja.lier(1, a.id);
    if (deja.ligne()) throw ErreurHttp{409, "org_existante", "Vous appartenez déjà à une société."};
    const int64_t maintenant = ctx.horloge->maintenantMs();
    Requete ins(*ctx.base,
                "INSERT INTO organisations (id, nom, pays, cgu_version, cgu_acceptees_le, cgu_acceptees_par, cree_le) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)");
    ins.lier(1, id).lier(2, nom).lier(3, pays);
    // Without accepted terms the three terms columns are NULL.
    if (cgu) ins.lier(4, *cgu).lier(5, maintenant).lier(6, a.id);
    else ins.lierNul(4).lierNul(5).lierNul(6);
    ins.lier(7, maintenant).executer();
    // The creator becomes the new company's active admin, first in its ordre.
    Requete(*ctx.base,
            "INSERT INTO membres (org_id, utilisateur_id, role, statut, ordre) VALUES (?, ?, 'admin', 'actif', 1) "
            "ON CONFLICT (org_id, utilisateur_id) DO UPDATE SET role = 'admin', statut = 'actif'")
        .lier(1, id).lier(2, a.id).executer();
  });
  repondreJson(res, 201, {{"id", id}, {"nom", nom}, {"pays", pays}});
}

// Most recently saved first, equal times ordered by id; ?1 is the clock for the lock join and ?2
// the company.
void listerProjets(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  static const std::string sql = std::string(kSelectEntrees) + "WHERE p.org_id = ?2 ORDER BY p.maj_le DESC, p.id";
  Json items = Json::array();
  {
    Requete r(*ctx.base, sql.c_str());
    r.lier(1, ctx.horloge->maintenantMs()).lier(2, org);
    while (r.ligne()) items.push_back(entreeDepuis(r));
  }
  // The list's version is a digest of what it shows, locks included.
  const std::string texte = items.dump();
  // 'l-' plus the first 16 characters of the digest of the items' text: any changed row, new lock
  // or expired lock changes the text and so the version.
  const std::string version = "l-" + empreinte(texte).substr(0, 16);
  if (pasModifie(req, res, version)) return;
  // The body is assembled as text, reusing the items already dumped for the digest.
  repondreTexteJsonCompresse(req, res, 200, "{\"items\":" + texte + ",\"version\":" + Json(version).dump() + "}");
}

void lireProjet(Contexte& ctx, const Appelant& a, const std::string& id, const httplib::Request& req,
                httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  // The company is compared after the read, so a missing quote and another company's quote both
  // give introuvable.
  Requete p(*ctx.base, "SELECT org_id, version, revision FROM projets WHERE id = ?");
  p.lier(1, id);
  if (!p.ligne() || p.texte(0) != org) throw introuvable();
  const std::string version = p.texte(1);
  // A conditional read that matches answers without the document. Else the
  // document is read while `p` still holds its row, in the same snapshot.
  if (pasModifie(req, res, version)) return;
  Requete r(*ctx.base, "SELECT donnees FROM versions WHERE projet_id = ? AND revision = ? AND version = ?");
  // The document is the version row matching the quote's current revision and its version string
  // both.
  r.lier(1, id).lier(2, p.entier(2)).lier(3, version);
  if (!r.ligne()) throw introuvable();
  std::string corps = "{\"data\":" + documentLu(r, 0) + ",\"version\":" + Json(version).dump() +
                      ",\"verrou\":" + verrouJson(verrouActif(ctx, id)).dump() + "}";
  repondreTexteJsonCompresse(req, res, 200, std::move(corps));
}

void ecrireProjet(Contexte& ctx, const Appelant& a, const std::string& id, const httplib::Request& req,
                  httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  // A save must be conditional: If-Match with the base version for an update, or If-None-Match: *
  // for a creation; with neither it gets 428.
  const std::string ifMatch = req.get_header_value("If-Match");
  const std::string ifNoneMatch = req.get_header_value("If-None-Match");
  if (ifMatch.empty() && ifNoneMatch.empty()) {
    throw ErreurHttp{428, "condition_requise",
                     "Enregistrement refusé : la version de base (If-Match) ou If-None-Match: * est requise."};
  }
  // If-None-Match naming anything but * gives 400, even when If-Match is also present.
  if (!ifNoneMatch.empty() && versionDepuisEntete(ifNoneMatch) != "*") {
    throw ErreurHttp{400, "condition_invalide", "If-None-Match n'accepte que * pour une création."};
  }
  // Only the list entry's fields are taken from the document; the rest is
  // checked and stored as it was read, compressed here rather than by the
  // writer.
  ObjetPartiel lu;
  try {
    // The listed top-level fields are kept as values; the body itself is kept as text for storing.
    lu = lireObjetPartiel(req.body, 512, {"devisNumero", "objet", "clientNom", "statut", "dateDevis", "resume"});
  } catch (const std::exception&) {
    throw ErreurHttp{400, "json_invalide", messageJsonInvalide(req.body, 512)};
  }
  // A body that parses but is not an object is refused with the same 400 as in lireCorpsTexte.
  if (!lu.objet) throw ErreurHttp{400, "corps_invalide", "Le corps de la requête doit être un objet JSON."};
  const Json& doc = lu.valeur;
  const std::string stocke = documentStocke(lu.texte);
  const auto itResume = doc.find("resume");
  static const Json kSansResume = Json::object();
  // A resume that is missing or not an object reads as an empty object, so every total becomes
  // nullopt.
  const Json& resume = itResume != doc.end() && itResume->is_object() ? *itResume : kSansResume;
  // The list entry is made here from what the save writes, so that the
  // writer only checks and writes; it gives the entry back as the table
  // holds it once written.
  Entree entree;
  entree.id = id;
  entree.numero = texteDe(doc, "devisNumero");
  entree.objet = texteDe(doc, "objet");
  entree.client = texteDe(doc, "clientNom");
  entree.statut = texteDe(doc, "statut");
  entree.dateDevis = texteDe(doc, "dateDevis");
  entree.majParId = a.id;
  entree.majParNom = a.nomAffiche();
  entree.totalHT = commeReel(nombreDe(resume, "totalHT"));
  entree.montantTVA = commeReel(nombreDe(resume, "montantTVA"));
  entree.totalTTC = commeReel(nombreDe(resume, "totalTTC"));
  // Drawn before ecrire, as nouvelleVersion's comment asks, so no random draw runs inside the
  // write.
  const std::string aleatoireVersion = hexAleatoire(8);

  // Set inside the transaction and read after it to choose between 201 and 200.
  bool cree = false;
  ctx.base->ecrire([&] {
    std::optional<std::string> actuelle;
    int64_t revision = 0;
    std::string parId, parNom;
    int64_t majLe = 0;
    {
      // The quote and its active lock in one read (a lock is only taken on
      // a quote that exists, and goes with it).
      Requete r(*ctx.base,
                "SELECT p.org_id, p.version, p.revision, p.maj_par_id, p.maj_par_nom, p.maj_le, "
                "v.utilisateur_id, v.nom, v.expire_le FROM projets p "
                "LEFT JOIN verrous v ON v.projet_id = p.id AND v.expire_le > ?2 WHERE p.id = ?1");
      // ?2 is now, so only an unexpired lock is joined.
      r.lier(1, id).lier(2, ctx.horloge->maintenantMs());
      if (r.ligne()) {
        // Another company's quote answers as not found before any lock or version is looked at.
        if (r.texte(0) != org) throw introuvable();
        actuelle = r.texte(1);
        revision = r.entier(2);
        parId = r.texte(3);
        parNom = r.texte(4);
        majLe = r.entier(5);
        if (!r.nul(6)) entree.verrou = Verrou{r.texte(6), r.texte(7), r.entier(8)};
      }
    }
    // The caller's own lock does not block; another user's unexpired lock gives 423 even when the
    // versions match.
    if (entree.verrou && entree.verrou->userId != a.id) throw verrouille(*entree.verrou);
    const bool creation = !ifNoneMatch.empty();
    // 412 when a creation meets an existing quote, an update meets none, or If-Match does not name
    // the current version; details give the current version or null and, when the quote exists,
    // who saved it last and when.
    if ((creation && actuelle) || (!creation && (!actuelle || !correspond(ifMatch, *actuelle)))) {
      ErreurHttp e{412, "conflit", "Ce devis a été modifié par un autre utilisateur entre-temps."};
      e.details["version"] = actuelle ? Json(*actuelle) : Json(nullptr);
      if (actuelle) {
        e.details["par"] = {{"userId", parId}, {"nom", parNom}};
        e.details["majLe"] = isoDepuisMs(majLe);
      }
      throw e;
    }
    // True only when no row existed before this save.
    cree = !actuelle;
    // A new quote starts at revision 1; one at revision 7 becomes 8.
    const int64_t rev = revision + 1;
    entree.version = nouvelleVersion(rev, aleatoireVersion);
    entree.majLe = ctx.horloge->maintenantMs();
    // The row was read above: an update when it is there (cheaper than an
    // insert that meets its conflict), an insert when it is not.
    Requete ecrireEntree(*ctx.base,
                         actuelle ? "UPDATE projets SET version = ?3, revision = ?4, numero = ?6, objet = ?7, "
                                    "client = ?8, statut = ?9, date_devis = ?10, total_ht = ?11, montant_tva = ?12, "
                                    "total_ttc = ?13, maj_le = ?14, maj_par_id = ?15, maj_par_nom = ?16 "
                                    "WHERE id = ?1 AND org_id = ?2"
                                  : "INSERT INTO projets (id, org_id, version, revision, numero, objet, client, "
                                    "statut, date_devis, total_ht, montant_tva, total_ttc, maj_le, maj_par_id, "
                                    "maj_par_nom) VALUES (?1, ?2, ?3, ?4, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                                    "?15, ?16)");
    // Placeholder 5 appears in neither statement, which number their placeholders explicitly, so
    // it is left unbound.
    ecrireEntree.lier(1, id).lier(2, org).lier(3, entree.version).lier(4, rev)
        .lier(6, entree.numero).lier(7, entree.objet).lier(8, entree.client)
        .lier(9, entree.statut).lier(10, entree.dateDevis)
        .lierReel(11, entree.totalHT).lierReel(12, entree.montantTVA).lierReel(13, entree.totalTTC)
        .lier(14, entree.majLe).lier(15, entree.majParId).lier(16, entree.majParNom)
        .executer();
    // Anything but one changed row throws ErreurBase before any version row is written.
    if (ecrireEntree.changements() != 1) throw ErreurBase("enregistrement du devis : entrée introuvable");
    // Past the versions kept, the oldest one's row takes the new version
    // in place: the table keeps its size and its pages, where an insert at
    // its end and a delete elsewhere would write both and move free pages.
    // A quote whose oldest kept version is not the one expected (rows
    // from before, or gaps) goes the long way.
    bool recyclee = false;
    // Saving revision 53 overwrites the row of revision 3, leaving revisions 4 to 53, fifty in
    // all.
    if (rev > kVersionsGardees) {
      Requete recycler(*ctx.base,
                       "UPDATE versions SET version = ?3, revision = ?4, donnees = ?5, maj_le = ?6, maj_par_id = ?7, "
                       "maj_par_nom = ?8 WHERE projet_id = ?1 AND revision = ?2");
      recycler.lier(1, id).lier(2, rev - kVersionsGardees).lier(3, entree.version).lier(4, rev)
          .lierBlob(5, stocke).lier(6, entree.majLe).lier(7, entree.majParId).lier(8, entree.majParNom)
          .executer();
      // No changed row means revision rev - 50 is not there; the insert below and its delete then
      // keep the bound.
      recyclee = recycler.changements() == 1;
    }
    if (!recyclee) {
      Requete(*ctx.base,
              "INSERT INTO versions (projet_id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)")
          .lier(1, id).lier(2, entree.version).lier(3, rev).lierBlob(4, stocke).lier(5, entree.majLe)
          .lier(6, entree.majParId).lier(7, entree.majParNom)
          .executer();
      // Revisions start at 1: before the limit there is nothing to drop.
      if (rev > kVersionsGardees) {
        // Removes every row at or below rev - 50, however many there are, so at most the 50 newest
        // revisions stay.
        Requete(*ctx.base, "DELETE FROM versions WHERE projet_id = ? AND revision <= ?")
            .lier(1, id).lier(2, rev - kVersionsGardees).executer();
      }
    }
  });
  // The answer is written by hand: the version as a JSON string, then the entry as entreeJson
  // would serialise it.
  res.set_header("ETag", etag(entree.version));
  std::string corps = "{\"version\":";
  corps.reserve(512);
  ajouterTexteJson(corps, entree.version);
  corps += ",\"entree\":";
  ajouterEntree(corps, entree);
  corps += '}';
  // 201 when this save created the quote, 200 when it added a version to an existing one.
  repondreTexteJson(res, cree ? 201 : 200, std::move(corps));
}

void supprimerProjet(Contexte& ctx, const Appelant& a, const std::string& id, const httplib::Request& req,
                     httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  const std::string ifMatch = req.get_header_value("If-Match");
  ctx.base->ecrire([&] {
    Requete r(*ctx.base, "SELECT org_id, version FROM projets WHERE id = ?");
    r.lier(1, id);
    if (!r.ligne() || r.texte(0) != org) throw introuvable();
    const std::string actuelle = r.texte(1);
    // Deleting is refused while another user holds an unexpired lock, before the version is
    // compared.
    if (auto v = verrouActif(ctx, id); v && v->userId != a.id) throw verrouille(*v);
    // If-Match is optional here: without it the quote goes whatever its version; with a mismatch
    // it gets 412 with the current version.
    if (!ifMatch.empty() && !correspond(ifMatch, actuelle)) {
      ErreurHttp e{412, "conflit", "Ce devis a été modifié par un autre utilisateur entre-temps."};
      e.details["version"] = actuelle;
      throw e;
    }
    // Versions and locks go first, then the quote, in the same transaction.
    Requete(*ctx.base, "DELETE FROM versions WHERE projet_id = ?").lier(1, id).executer();
    Requete(*ctx.base, "DELETE FROM verrous WHERE projet_id = ?").lier(1, id).executer();
    Requete(*ctx.base, "DELETE FROM projets WHERE id = ?").lier(1, id).executer();
  });
  res.status = 204;
}

void listerVersions(Contexte& ctx, const Appelant& a, const std::string& id, httplib::Response& res) {
  exigerProjetDeLaSociete(ctx, id, exigerOrg(a));
  Json versions = Json::array();
  // Newest revision first; id and version carry the same text.
  Requete r(*ctx.base,
            "SELECT version, revision, maj_le, maj_par_id, maj_par_nom FROM versions WHERE projet_id = ? "
            "ORDER BY revision DESC");
  r.lier(1, id);
  while (r.ligne()) {
    versions.push_back({{"id", r.texte(0)},
                        {"version", r.texte(0)},
                        {"revision", r.entier(1)},
                        {"majLe", isoDepuisMs(r.entier(2))},
                        {"majPar", {{"userId", r.texte(3)}, {"nom", r.texte(4)}}}});
  }
  repondreJson(res, 200, {{"versions", versions}});
}

void lireVersion(Contexte& ctx, const Appelant& a, const std::string& id, const std::string& vid,
                 const httplib::Request& req, httplib::Response& res) {
  exigerProjetDeLaSociete(ctx, id, exigerOrg(a));
  // Checked before revisionDe, so stoll only ever sees the 1 to 18 digits versionValide allows.
  if (!versionValide(vid)) throw ErreurHttp{404, "introuvable", "Version introuvable."};
  Requete r(*ctx.base,
            "SELECT revision, maj_le, maj_par_id, maj_par_nom, donnees FROM versions "
            "WHERE projet_id = ? AND revision = ? AND version = ?");
  // Revision and version must both match, so a row recycled for a newer revision no longer answers
  // under its old id.
  r.lier(1, id).lier(2, revisionDe(vid)).lier(3, vid);
  if (!r.ligne()) throw ErreurHttp{404, "introuvable", "Version introuvable."};
  const Json tete = {{"id", vid},
                     {"version", vid},
                     {"revision", r.entier(0)},
                     {"majLe", isoDepuisMs(r.entier(1))},
                     {"majPar", {{"userId", r.texte(2)}, {"nom", r.texte(3)}}}};
  // The header is dumped and its closing brace dropped, so the stored document's text can follow
  // as data without being parsed.
  std::string corps = tete.dump();
  corps.pop_back();
  corps += ",\"data\":" + documentLu(r, 4) + "}";
  repondreTexteJsonCompresse(req, res, 200, std::move(corps));
}

void prendreVerrou(Contexte& ctx, const Appelant& a, const std::string& id, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  // The company check and the lock check run inside the write, so no other save or lock can come
  // between them and the insert.
  const Verrou pris = ctx.base->ecrire([&] {
    exigerProjetDeLaSociete(ctx, id, org);
    if (auto v = verrouActif(ctx, id); v && v->userId != a.id) throw verrouille(*v);
    // Taken at 1,000,000 ms, the lock expires at 1,120,000 ms; taking it again renews it from the
    // new now.
    Verrou nouveau{a.id, a.nomAffiche(), ctx.horloge->maintenantMs() + kDureeVerrouMs};
    Requete(*ctx.base, "INSERT OR REPLACE INTO verrous (projet_id, utilisateur_id, nom, expire_le) VALUES (?, ?, ?, ?)")
        .lier(1, id).lier(2, nouveau.userId).lier(3, nouveau.nom).lier(4, nouveau.expireLe).executer();
    return nouveau;
  });
  repondreJson(res, 200, verrouJson(pris));
}

void libererVerrou(Contexte& ctx, const Appelant& a, const std::string& id, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  ctx.base->ecrire([&] {
    const auto o = orgDuProjet(ctx, id);
    // A quote that does not exist passes this check; the delete below then finds nothing of the
    // caller's.
    if (o && *o != org) throw introuvable();
    if (auto v = verrouActif(ctx, id); v && v->userId != a.id) throw verrouille(*v);
    // Removes the caller's lock and any expired one; another user's unexpired lock has already
    // given 423.
    Requete(*ctx.base, "DELETE FROM verrous WHERE projet_id = ? AND (utilisateur_id = ? OR expire_le <= ?)")
        .lier(1, id).lier(2, a.id).lier(3, ctx.horloge->maintenantMs()).executer();
  });
  res.status = 204;
}

void lireReglages(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  std::string items = "{", versions = "{";
  // Values are stored as JSON text and pasted in unparsed, keys are escaped by the library; rows
  // come in rowid order. No rows give {"items":{},"versions":{}}.
  Requete r(*ctx.base, "SELECT cle, valeur, version FROM reglages WHERE org_id = ? ORDER BY rowid");
  r.lier(1, org);
  bool premier = true;
  while (r.ligne()) {
    const std::string cle = Json(r.texte(0)).dump();
    if (!premier) {
      items += ",";
      versions += ",";
    }
    premier = false;
    items += cle + ":" + r.texte(1);
    versions += cle + ":" + Json(r.texte(2)).dump();
  }
  repondreTexteJsonCompresse(req, res, 200, "{\"items\":" + items + "},\"versions\":" + versions + "}}");
}

void ecrireReglage(Contexte& ctx, const Appelant& a, const std::string& cle, const httplib::Request& req,
                   httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  if (!cleValide(cle)) {
    throw ErreurHttp{400, "cle_invalide", "Clé de réglage invalide (lettres, chiffres, « _ », « - » et « . »)."};
  }
  const Json corps = lireCorps(req);
  if (!corps.contains("valeur")) throw ErreurHttp{400, "valeur_manquante", "Le corps doit contenir « valeur »."};
  // Any JSON value is accepted, null included, and stored as its dumped text, which lireReglages
  // pastes back.
  const std::string valeur = corps["valeur"].dump();
  const std::string ifMatch = req.get_header_value("If-Match");
  const std::string version = ctx.base->ecrire([&] {
    std::optional<std::string> actuelle;
    {
      Requete r(*ctx.base, "SELECT version FROM reglages WHERE org_id = ? AND cle = ?");
      r.lier(1, org).lier(2, cle);
      if (r.ligne()) actuelle = r.texte(0);
    }
    // Without a known version the key must be new: a value another user
    // wrote meanwhile is never replaced silently.
    const bool accepte = ifMatch.empty() ? !actuelle : (actuelle && correspond(ifMatch, *actuelle));
    if (!accepte) {
      ErreurHttp e{412, "conflit", "Ce réglage a été modifié par un autre utilisateur entre-temps."};
      e.details["version"] = actuelle ? Json(*actuelle) : Json(nullptr);
      throw e;
    }
    // A fresh random version at each write, 'r-' followed by the output of hexAleatoire(8).
    const std::string nouvelle = "r-" + hexAleatoire(8);
    Requete(*ctx.base,
            "INSERT INTO reglages (org_id, cle, valeur, version) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (org_id, cle) DO UPDATE SET valeur = ?3, version = ?4")
        .lier(1, org).lier(2, cle).lier(3, valeur).lier(4, nouvelle).executer();
    return nouvelle;
  });
  res.set_header("ETag", etag(version));
  repondreJson(res, 200, {{"version", version}});
}

void numeroSuivant(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  const Json corps = lireCorps(req);
  const auto it = corps.find("annee");
  // The year must be a whole number from 1000 to 9999: 3000.0 passes, 3000.5 and 999 do not.
  if (it == corps.end() || !it->is_number() || std::floor(it->get<double>()) != it->get<double>() ||
      it->get<double>() < 1000 || it->get<double>() > 9999) {
    throw ErreurHttp{400, "annee_invalide", "Année invalide : un entier de quatre chiffres est attendu."};
  }
  const int64_t annee = static_cast<int64_t>(it->get<double>());
  // The upsert counts per company and year: the first call for a year gives 1, each later one the
  // previous value plus 1, read through RETURNING in the same write.
  const int64_t numero = ctx.base->ecrire([&] {
    Requete r(*ctx.base,
              "INSERT INTO compteurs (org_id, annee, dernier) VALUES (?, ?, 1) "
              "ON CONFLICT (org_id, annee) DO UPDATE SET dernier = dernier + 1 RETURNING dernier");
    r.lier(1, org).lier(2, annee);
    r.ligne();
    const int64_t n = r.entier(0);
    r.executer();
    return n;
  });
  repondreJson(res, 200, {{"annee", annee}, {"numero", numero}});
}

// --- files -----------------------------------------------------------------

void declarerFichier(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  const Json corps = lireCorps(req);
  const std::string nom = texteDe(corps, "nom");
  const std::string type = texteDe(corps, "type");
  const auto taille = nombreDe(corps, "taille");
  if (nom.empty() || nom.size() > 255 || !texteSansControle(nom)) {
    throw ErreurHttp{400, "nom_invalide", "Nom de fichier invalide."};
  }
  if (type.size() > 255 || !texteSansControle(type)) throw ErreurHttp{400, "type_invalide", "Type de fichier invalide."};
  // The size must be a whole number of bytes from 0 to kTailleFichierMax, so the upload form fits
  // the body cap.
  if (!taille || *taille < 0 || *taille > static_cast<double>(kTailleFichierMax) || std::floor(*taille) != *taille) {
    throw ErreurHttp{400, "taille_invalide", "Taille de fichier invalide (16 320 Kio au plus)."};
  }
  const std::string id = uuid();
  // Only the token's digest is stored; the token itself appears once, in this answer, as the
  // upload form's field.
  const std::string jeton = jetonAleatoire();
  ctx.base->ecrire([&] {
    Requete(*ctx.base,
            "INSERT INTO fichiers (id, org_id, nom, type, taille, jeton_depot, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .lier(1, id).lier(2, org).lier(3, nom).lier(4, type).lier(5, static_cast<int64_t>(*taille))
        .lier(6, empreinte(jeton)).lier(7, ctx.horloge->maintenantMs())
        .executer();
  });
  // The answer gives the upload address and the form fields to send with the file.
  repondreJson(res, 201,
               {{"id", id},
                {"upload", {{"url", ctx.origine + "/api/fichiers/" + id + "/contenu"}, {"fields", {{"jeton", jeton}}}}}});
}

void deposerFichier(Contexte& ctx, const std::string& id, const httplib::Request& req, httplib::Response& res) {
  // Needs no ID token: the form must carry the upload token and the file, both as form parts.
  if (!req.is_multipart_form_data() || !req.has_file("jeton") || !req.has_file("file")) {
    throw ErreurHttp{400, "formulaire_invalide", "Formulaire attendu : les champs reçus puis « file »."};
  }
  const std::string jeton = req.get_file_value("jeton").content;
  const std::string& contenu = req.get_file_value("file").content;
  ctx.base->ecrire([&] {
    Requete r(*ctx.base, "SELECT jeton_depot, taille FROM fichiers WHERE id = ?");
    r.lier(1, id);
    // A missing file, a token already used (set to NULL) and a wrong token all answer the same
    // 403.
    if (!r.ligne() || r.nul(0) || r.texte(0) != empreinte(jeton)) {
      throw ErreurHttp{403, "depot_refuse", "Dépôt refusé : jeton invalide ou déjà utilisé."};
    }
    // The content must have exactly the size declared; on success the content is stored and the
    // token cleared, so it works once.
    if (static_cast<int64_t>(contenu.size()) != r.entier(1)) {
      throw ErreurHttp{400, "taille_invalide", "La taille du fichier ne correspond pas à celle annoncée."};
    }
    Requete(*ctx.base, "UPDATE fichiers SET contenu = ?, jeton_depot = NULL WHERE id = ?")
        .lierBlob(1, contenu).lier(2, id).executer();
  });
  res.status = 204;
}

void adresseFichier(Contexte& ctx, const Appelant& a, const std::string& id, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  Requete r(*ctx.base, "SELECT org_id FROM fichiers WHERE id = ? AND contenu IS NOT NULL");
  r.lier(1, id);
  if (!r.ligne() || r.texte(0) != org) throw ErreurHttp{404, "introuvable", "Fichier introuvable."};
  // A signed link for this file only, valid 300 seconds, usable without an ID token.
  const Json charge = {{"token_use", "fichier"}, {"fichier", id}, {"exp", ctx.horloge->maintenantS() + 300}};
  repondreJson(res, 200, {{"url", ctx.origine + "/api/fichiers/" + id + "/contenu?jeton=" + ctx.cles->signer(charge)}});
}

void telechargerFichier(Contexte& ctx, const std::string& id, const httplib::Request& req, httplib::Response& res) {
  std::optional<Json> charge;
  if (const auto lue = ctx.cles->verifier(req.get_param_value("jeton"))) charge = *lue;
  // The token must carry the service's signature, be meant for files, name this very file and have
  // an exp later than now, in seconds.
  if (!charge || charge->value("token_use", "") != "fichier" || charge->value("fichier", "") != id ||
      !(*charge)["exp"].is_number() || (*charge)["exp"].get<int64_t>() <= ctx.horloge->maintenantS()) {
    throw ErreurHttp{403, "lien_invalide", "Lien de téléchargement invalide ou expiré."};
  }
  Requete r(*ctx.base, "SELECT nom, contenu FROM fichiers WHERE id = ? AND contenu IS NOT NULL");
  r.lier(1, id);
  if (!r.ligne()) throw ErreurHttp{404, "introuvable", "Fichier introuvable."};
  std::string nom;
  // Bytes that could break the quoted name become '_': control characters, quote, backslash, slash
  // and every byte of 0x80 and above, so 'Devis é.pdf' gives 'Devis __.pdf'.
  for (char c : r.texte(0)) {
    const unsigned char u = static_cast<unsigned char>(c);
    nom += (u < 0x20 || c == '"' || c == '\\' || c == '/' || u >= 0x80) ? '_' : c;
  }
  // Served as a download, never rendered on the page's origin.
  res.set_header("Content-Disposition", "attachment; filename=\"" + nom + "\"");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
  res.set_content(r.texte(1), "application/octet-stream");
}

// --- team ------------------------------------------------------------------

void listerEquipe(Contexte& ctx, const Appelant& a, httplib::Response& res) {
  const std::string& org = exigerOrg(a);
  Json membres = Json::array();
  // Every membership of the company, whatever its statut, in ordre, with the account's name and
  // e-mail.
  Requete r(*ctx.base,
            "SELECT m.utilisateur_id, u.nom, u.email, m.role, m.statut FROM membres m "
            "JOIN utilisateurs u ON u.id = m.utilisateur_id WHERE m.org_id = ? ORDER BY m.ordre");
  r.lier(1, org);
  while (r.ligne()) {
    membres.push_back(
        {{"userId", r.texte(0)}, {"nom", r.texte(1)}, {"email", r.texte(2)}, {"role", r.texte(3)}, {"statut", r.texte(4)}});
  }
  repondreJson(res, 200, {{"membres", membres}});
}

void inviter(Contexte& ctx, const Appelant& a, const httplib::Request& req, httplib::Response& res) {
  // Reached only through the admin route, whose exigerAdmin has already required orgId.
  const std::string& org = *a.orgId;
  const Json corps = lireCorps(req);
  const std::string email = normaliserEmail(texteDe(corps, "email"));
  const std::string nom = rogner(texteDe(corps, "nom"));
  // Without the key the role is membre; a present but non-string role reads as empty and gives
  // 400.
  const std::string role = corps.contains("role") ? texteDe(corps, "role") : "membre";
  if (!emailValide(email)) throw ErreurHttp{400, "email_invalide", "Saisissez une adresse e-mail valide."};
  if (nom.empty()) throw ErreurHttp{400, "nom_manquant", "Saisissez le nom de votre collègue."};
  if (nom.size() > 256 || !texteSansControle(nom)) throw ErreurHttp{400, "nom_invalide", "Nom invalide."};
  if (role != "admin" && role != "membre") throw ErreurHttp{400, "role_invalide", "Rôle inconnu : « admin » ou « membre »."};

  // The temporary password is drawn and hashed before the transaction, whether or not it is then
  // sent.
  const std::string temporaire = motDePasseTemporaire();
  const auto hacheOpt = hacherMotDePasse(temporaire);
  if (!hacheOpt) throw ErreurHttp{500, "interne", "Mémoire insuffisante."};
  const std::string& hache = *hacheOpt;
  std::string nomSociete;
  {
    Requete r(*ctx.base, "SELECT nom FROM organisations WHERE id = ?");
    r.lier(1, org);
    if (r.ligne()) nomSociete = r.texte(0);
  }
  const Json membre = ctx.base->ecrire([&] {
    const int64_t maintenant = ctx.horloge->maintenantMs();
    std::string userId, statutCompte, nomCompte = nom;
    {
      Requete r(*ctx.base, "SELECT id, statut, nom FROM utilisateurs WHERE email = ?");
      r.lier(1, email);
      if (r.ligne()) {
        userId = r.texte(0);
        statutCompte = r.texte(1);
        if (!r.texte(2).empty()) nomCompte = r.texte(2);
      }
    }
    // A membership in another company gives the same vague 409; an active one here gives
    // deja_membre; an invited one here is invited again.
    if (!userId.empty()) {
      Requete m(*ctx.base,
                "SELECT org_id, statut FROM membres WHERE utilisateur_id = ? AND statut IN ('actif', 'invite')");
      m.lier(1, userId);
      if (m.ligne()) {
        // Whether an address belongs to another company is not this
        // company's to learn: the answer does not say why.
        if (m.texte(0) != org) {
          throw ErreurHttp{409, "invitation_impossible", "Impossible d'inviter cette adresse e-mail."};
        }
        if (m.texte(1) == "actif") {
          throw ErreurHttp{409, "deja_membre", "Cette personne fait déjà partie de la société."};
        }
      }
    }
    // A new account, or one still waiting for its first password change, gets a fresh temporary
    // password; an account that already chose its own keeps it and the mail says so.
    const bool temporaireEnvoye = userId.empty() || statutCompte == "FORCE_CHANGE_PASSWORD";
    if (userId.empty()) {
      userId = uuid();
      Requete(*ctx.base,
              "INSERT INTO utilisateurs (id, email, nom, mdp, statut, mdp_expire_le, cree_le) "
              "VALUES (?, ?, ?, ?, 'FORCE_CHANGE_PASSWORD', ?, ?)")
          .lier(1, userId).lier(2, email).lier(3, nom).lier(4, hache)
          .lier(5, maintenant + kDureeMdpTemporaireMs).lier(6, maintenant)
          .executer();
    } else if (temporaireEnvoye) {
      // The stored hash is replaced, so a re-invited user's earlier temporary password stops
      // working and the new one lasts seven days.
      Requete(*ctx.base, "UPDATE utilisateurs SET mdp = ?, mdp_expire_le = ? WHERE id = ?")
          .lier(1, hache).lier(2, maintenant + kDureeMdpTemporaireMs).lier(3, userId).executer();
    }
    // A new member goes after the last (highest ordre plus 1, 1 for the first); an existing row
    // keeps its place and takes the new role and statut 'invite'.
    Requete(*ctx.base,
            "INSERT INTO membres (org_id, utilisateur_id, role, statut, ordre) "
            "VALUES (?1, ?2, ?3, 'invite', (SELECT COALESCE(MAX(ordre), 0) + 1 FROM membres WHERE org_id = ?1)) "
            "ON CONFLICT (org_id, utilisateur_id) DO UPDATE SET role = ?3, statut = 'invite'")
        .lier(1, org).lier(2, userId).lier(3, role).executer();
    const std::string invitant = a.nomAffiche();
    if (temporaireEnvoye) {
      ctx.courrier->envoyer(email, "Invitation à rejoindre " + nomSociete + " sur QUILVOR",
                            "Bonjour " + nom + ",\n\n" + invitant + " vous invite à rejoindre la société « " +
                                nomSociete + " » sur QUILVOR.\nConnectez-vous avec votre adresse e-mail et ce mot "
                                "de passe temporaire, puis choisissez le vôtre :\n\nMot de passe temporaire : " +
                                temporaire + "\n\nIl est valable 7 jours.\n",
                            maintenant);
    } else {
      ctx.courrier->envoyer(email, "Invitation à rejoindre " + nomSociete + " sur QUILVOR",
                            "Bonjour " + nomCompte + ",\n\n" + invitant + " vous invite à rejoindre la société « " +
                                nomSociete + " » sur QUILVOR.\nConnectez-vous avec votre mot de passe habituel.\n",
                            maintenant);
    }
    // nomCompte is the account's own name when it has one, else the name given in the invitation.
    return Json{{"userId", userId}, {"nom", nomCompte}, {"email", email}, {"role", role}, {"statut", "invite"}};
  });
  repondreJson(res, 201, membre);
}

void retirerMembre(Contexte& ctx, const Appelant& a, const std::string& userId, httplib::Response& res) {
  const std::string& org = *a.orgId;
  // A malformed id answers as an unknown member before any read.
  if (!estUuid(userId)) throw ErreurHttp{404, "membre_introuvable", "Membre introuvable."};
  ctx.base->ecrire([&] {
    Requete r(*ctx.base,
              "SELECT role FROM membres WHERE org_id = ? AND utilisateur_id = ? AND statut IN ('actif', 'invite')");
    r.lier(1, org).lier(2, userId);
    if (!r.ligne()) throw ErreurHttp{404, "membre_introuvable", "Membre introuvable."};
    // An admin can be removed only while another active admin remains; invited admins do not
    // count.
    if (r.texte(0) == "admin") {
      Requete autres(*ctx.base,
                     "SELECT COUNT(*) FROM membres WHERE org_id = ? AND utilisateur_id <> ? AND role = 'admin' "
                     "AND statut = 'actif'");
      autres.lier(1, org).lier(2, userId);
      autres.ligne();
      if (autres.entier(0) == 0) {
        throw ErreurHttp{409, "dernier_admin", "Impossible de retirer le dernier administrateur de la société."};
      }
    }
    // The membership is marked 'retire' rather than deleted; then the user's refresh tokens are
    // revoked, their rows in defis deleted and their locks on this company's quotes released.
    Requete(*ctx.base, "UPDATE membres SET statut = 'retire' WHERE org_id = ? AND utilisateur_id = ?")
        .lier(1, org).lier(2, userId).executer();
    Requete(*ctx.base, "UPDATE jetons_rafraichissement SET revoque = 1 WHERE utilisateur_id = ?").lier(1, userId).executer();
    Requete(*ctx.base, "DELETE FROM defis WHERE utilisateur_id = ?").lier(1, userId).executer();
    Requete(*ctx.base,
            "DELETE FROM verrous WHERE utilisateur_id = ? AND projet_id IN (SELECT id FROM projets WHERE org_id = ?)")
        .lier(1, userId).lier(2, org).executer();
  });
  res.status = 204;
}

// --- routing ---------------------------------------------------------------

// Who may call a route.
enum class Acces {
  libre,      // anybody (health)
  lienSigne,  // the request carries its own one-time or signed token
  compte,     // a signed-in user, with or without a company
  membre,     // a member of a company
  admin,      // an administrator of the company
};

// One call on its way to its handler: the path's {…} segments in order,
// and the caller once the token has been verified.
struct Appel {
  // One call's context, built by traiterApi and passed to the route's handler.
  Contexte& ctx;
  const httplib::Request& req;
  httplib::Response& res;
  std::vector<std::string> params;
  std::optional<Appelant> appelant;
  // Valid only when appelant is set, which traiterApi does for every pattern that has a route
  // needing an ID token.
  const Appelant& a() const { return *appelant; }
  // The i-th {…} segment of the pattern, counted in path order.
  const std::string& p(size_t i) const { return params[i]; }
};

using Gestionnaire = void (*)(Appel&);

// A route: method (GET also answers HEAD), pattern under /api whose {…}
// segments are parameters, who may call it, and its handler. A parameter
// named {projet}, {fichier} or {membre} must be an identifier (UUID), else
// the route answers as for an unknown one of its kind.
struct Route {
  const char* methode;
  const char* motif;
  Acces acces;
  Gestionnaire gestionnaire;
};

// The first pattern that fits decides; routes with the same pattern text are gathered wherever
// they stand, so GET and POST on a file's content share one Allow list.
const Route kRoutes[] = {
    {"GET", "/sante", Acces::libre, [](Appel& x) { sante(x.ctx, x.res); }},
    {"GET", "/fichiers/{fichier}/contenu", Acces::lienSigne,
     [](Appel& x) { telechargerFichier(x.ctx, x.p(0), x.req, x.res); }},
    {"POST", "/fichiers/{fichier}/contenu", Acces::lienSigne,
     [](Appel& x) { deposerFichier(x.ctx, x.p(0), x.req, x.res); }},
    {"GET", "/session", Acces::compte, [](Appel& x) { session(x.ctx, x.a(), x.res); }},
    {"POST", "/organisations", Acces::compte, [](Appel& x) { creerOrganisation(x.ctx, x.a(), x.req, x.res); }},
    {"GET", "/projets", Acces::membre, [](Appel& x) { listerProjets(x.ctx, x.a(), x.req, x.res); }},
    {"GET", "/projets/{projet}", Acces::membre, [](Appel& x) { lireProjet(x.ctx, x.a(), x.p(0), x.req, x.res); }},
    {"PUT", "/projets/{projet}", Acces::membre, [](Appel& x) { ecrireProjet(x.ctx, x.a(), x.p(0), x.req, x.res); }},
    {"DELETE", "/projets/{projet}", Acces::membre,
     [](Appel& x) { supprimerProjet(x.ctx, x.a(), x.p(0), x.req, x.res); }},
    {"GET", "/projets/{projet}/versions", Acces::membre, [](Appel& x) { listerVersions(x.ctx, x.a(), x.p(0), x.res); }},
    {"GET", "/projets/{projet}/versions/{version}", Acces::membre,
     [](Appel& x) { lireVersion(x.ctx, x.a(), x.p(0), x.p(1), x.req, x.res); }},
    {"POST", "/projets/{projet}/verrou", Acces::membre, [](Appel& x) { prendreVerrou(x.ctx, x.a(), x.p(0), x.res); }},
    {"DELETE", "/projets/{projet}/verrou", Acces::membre, [](Appel& x) { libererVerrou(x.ctx, x.a(), x.p(0), x.res); }},
    {"GET", "/reglages", Acces::membre, [](Appel& x) { lireReglages(x.ctx, x.a(), x.req, x.res); }},
    {"PUT", "/reglages/{cle}", Acces::membre, [](Appel& x) { ecrireReglage(x.ctx, x.a(), x.p(0), x.req, x.res); }},
    {"POST", "/numero", Acces::membre, [](Appel& x) { numeroSuivant(x.ctx, x.a(), x.req, x.res); }},
    {"POST", "/fichiers", Acces::membre, [](Appel& x) { declarerFichier(x.ctx, x.a(), x.req, x.res); }},
    {"GET", "/fichiers/{fichier}", Acces::membre, [](Appel& x) { adresseFichier(x.ctx, x.a(), x.p(0), x.res); }},
    {"GET", "/equipe", Acces::membre, [](Appel& x) { listerEquipe(x.ctx, x.a(), x.res); }},
    {"POST", "/equipe/invitations", Acces::admin, [](Appel& x) { inviter(x.ctx, x.a(), x.req, x.res); }},
    {"DELETE", "/equipe/{membre}", Acces::admin, [](Appel& x) { retirerMembre(x.ctx, x.a(), x.p(0), x.res); }},
};

// Empty segments are dropped: '/projets//abc/' gives projets and abc, the same as '/projets/abc'.
std::vector<std::string> segments(std::string_view chemin) {
  std::vector<std::string> s;
  size_t debut = 0;
  while (debut < chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string::npos) fin = chemin.size();
    if (fin > debut) s.emplace_back(chemin.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return s;
}

// The parameters when the path fits the pattern.
std::optional<std::vector<std::string>> correspondMotif(const std::vector<std::string>& motif,
                                                        const std::vector<std::string>& chemin) {
  // The counts must be equal; a literal segment must match exactly, case included, and a {…}
  // segment takes any text: /projets/{projet}/versions with /projets/42/versions gives [42].
  if (motif.size() != chemin.size()) return std::nullopt;
  std::vector<std::string> params;
  for (size_t i = 0; i < motif.size(); ++i) {
    // segments never yields an empty segment, so front() always reads a character.
    if (motif[i].front() == '{') params.push_back(chemin[i]);
    else if (motif[i] != chemin[i]) return std::nullopt;
  }
  return params;
}

// A parameter that names an identifier and is not one answers 404.
void verifierParametres(const std::vector<std::string>& motif, const std::vector<std::string>& params) {
  // k walks params in step with the pattern's {…} segments; {version} and {cle} pass here and are
  // checked by their handlers.
  size_t k = 0;
  for (const auto& m : motif) {
    if (m.front() != '{') continue;
    const std::string& v = params[k++];
    if (estUuid(v)) continue;
    if (m == "{projet}") throw introuvable();
    if (m == "{fichier}") throw ErreurHttp{404, "introuvable", "Fichier introuvable."};
    if (m == "{membre}") throw ErreurHttp{404, "membre_introuvable", "Membre introuvable."};
  }
}

}  // namespace

void traiterApi(Contexte& ctx, const httplib::Request& req, httplib::Response& res, const std::string& chemin) {
  const auto chemins = segments(chemin);
  const std::string& m = req.method;
  // The first pattern that fits the path decides; the routes sharing it
  // give the methods allowed there. Unknown routes answer 404 to everybody,
  // before any token is looked at.
  // Each route's pattern cut into segments once.
  static const std::vector<std::vector<std::string>> kSegments = [] {
    // Built once, in kRoutes order, so kSegments[i] is always the pattern of kRoutes[i].
    std::vector<std::vector<std::string>> v;
    for (const Route& r : kRoutes) v.push_back(segments(r.motif));
    return v;
  }();
  const char* motifRetenu = nullptr;
  static const std::vector<std::string> kAucun;
  const std::vector<std::string>* motifSegments = &kAucun;
  std::vector<std::string> params;
  // Stops at the first fit; the method plays no part here, so /projets/abc fits /projets/{projet}
  // for any method.
  for (size_t i = 0; i < std::size(kRoutes) && !motifRetenu; ++i) {
    auto p = correspondMotif(kSegments[i], chemins);
    if (!p) continue;
    motifRetenu = kRoutes[i].motif;
    motifSegments = &kSegments[i];
    params = std::move(*p);
  }
  const std::vector<std::string>& motif = *motifSegments;
  // A path that fits no pattern gets 404 for any method, before authentication.
  if (!motifRetenu) throw ErreurHttp{404, "route_inconnue", "Route inconnue : " + m + " /api" + chemin};
  const Route* route = nullptr;
  bool sansJeton = true;
  std::string permises;
  for (const Route& r : kRoutes) {
    // Pattern texts are compared as strings, so routes that write the same pattern separately are
    // grouped.
    if (std::string_view(r.motif) != motifRetenu) continue;
    permises += (permises.empty() ? "" : ", ") + std::string(r.methode);
    // Stays true only when every route of this pattern needs no ID token.
    sansJeton = sansJeton && (r.acces == Acces::libre || r.acces == Acces::lienSigne);
    if (m == r.methode || (m == "HEAD" && std::string_view(r.methode) == "GET")) route = &r;
  }
  // Addresses that need no ID token check their identifiers at once.
  if (sansJeton) verifierParametres(motif, params);
  // A known pattern with another method gets 405 and an Allow list: PATCH on /projets/{projet}
  // gives Allow: GET, PUT, DELETE.
  if (!route) {
    res.set_header("Allow", permises);
    throw ErreurHttp{405, "methode_non_permise", "Méthode " + m + " non permise ici (" + permises + ")."};
  }
  Appel appel{ctx, req, res, std::move(params), std::nullopt};
  // For routes needing a token, authentication comes before the identifier check, so a caller with
  // no valid token gets 401 even for a malformed id; company and admin rights are checked last.
  if (!sansJeton) {
    appel.appelant = authentifier(ctx, req);
    verifierParametres(motif, appel.params);
    // exigerAdmin also calls exigerOrg, so admin routes check the company as well.
    if (route->acces == Acces::membre) exigerOrg(appel.a());
    if (route->acces == Acces::admin) exigerAdmin(appel.a());
  }
  route->gestionnaire(appel);
}

}  // namespace qvs
