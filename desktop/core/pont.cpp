/*
 * Answers the page's bridge requests in two stages. examiner checks the preflight, invocation key,
 * origin, method, command syntax and grant, then marks whether the command runs on the main path
 * or in the background. executerCommande finds a handler through per-service tables and turns
 * every thrown error into an answer with a status and a plain-text message. Handlers receive an
 * Appel that bundles the context, the request, the command names and the shared update state.
 * Under its mutex, that state carries the offer from updater/check to
 * updater/download_and_install, and the rid sent to the page must come back unchanged.
 */
#include "core/pont.h"

#include <cctype>
#include <mutex>
#include <variant>

#include "core/fichiers.h"
#include "core/https.h"
#include "core/installation.h"
#include "core/mise_a_jour.h"
#include "core/permissions.h"
#include "core/secret.h"
#include "model/json.h"

namespace qv::coquille {

namespace json = qv::json;

namespace {

// Casts to unsigned char before tolower, so bytes above 127 do not cause undefined behaviour.
std::string minuscules(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

void ajouterCors(ReponsePont& r) {
  // Only the local page's origin is ever allowed. "Vary: Origin" keeps caches from reusing the
  // answer for another origin.
  r.entetes.emplace_back("Access-Control-Allow-Origin", kOrigineLocale);
  r.entetes.emplace_back("Vary", "Origin");
}

// The command named by the address: "<service>/<command>".
bool lireCommande(std::string_view adresse, std::string& service, std::string& commande) {
  std::size_t q = adresse.find_first_of("?#");
  if (q != std::string_view::npos) adresse = adresse.substr(0, q);
  std::size_t schema = adresse.find("://");
  if (schema != std::string_view::npos) {
    std::size_t debut = adresse.find('/', schema + 3);
    if (debut == std::string_view::npos) return false;
    adresse = adresse.substr(debut);
  }
  if (!adresse.empty() && adresse.front() == '/') adresse.remove_prefix(1);
  std::size_t k = adresse.find('/');
  if (k == std::string_view::npos) return false;
  service = std::string(adresse.substr(0, k));
  // The command is everything after the first slash, so "fs/a/b" yields "a/b", which the check
  // below rejects.
  commande = std::string(adresse.substr(k + 1));
  auto valide = [](const std::string& s) {
    // Names are 1 to 64 characters of lowercase letters, digits and underscores.
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
      if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
            c == '_'))
        return false;
    return true;
  };
  return valide(service) && valide(commande);
}

struct ErreurPont {
  int statut;
  std::string message;
};

json::Value lireArguments(const RequetePont& r) {
  // An empty body counts as no arguments. Any other body must be a JSON object, or the call fails
  // with 400.
  if (r.corps.empty()) return json::Value::object();
  std::string e;
  auto v = json::parse(r.corps, 16, &e);
  if (!v || !v->isObject()) throw ErreurPont{400, "arguments illisibles : un objet JSON est attendu"};
  return *v;
}

std::string nonPrisEnCharge(const std::string& service, const std::string& commande) {
  return "La commande « " + service + "/" + commande +
         " » n'est pas prise en charge par cette version de QUILVOR.";
}

}  // namespace

const std::string* RequetePont::entete(std::string_view nom) const {
  // Stored names are lowered before comparing, so `nom` must be passed in lower case. The first
  // match wins, and the pointer refers into the request's own headers.
  for (const auto& [n, v] : entetes)
    if (minuscules(n) == nom) return &v;
  return nullptr;
}

bool decoderPourcent(std::string_view texte, std::string& sortie) {
  sortie.clear();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] != '%') {
      sortie += texte[i];
      continue;
    }
    // A '%' needs two more characters after it. "%4" at the end, or "%zz", fails the whole decode.
    // '+' is kept as it is.
    if (i + 2 >= texte.size()) return false;
    int a = hex(texte[i + 1]), b = hex(texte[i + 2]);
    if (a < 0 || b < 0) return false;
    // Two hex digits form one byte: "%2F" gives '/'.
    sortie += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

// One instance is shared by every call of a Pont. The mutex guards the offer and its rid: the
// check handler writes them and the install handler reads them.
struct EtatMiseAJour {
  std::mutex verrou;
  std::optional<maj::MiseAJour> offerte;
  unsigned long long rid = 0;  // identifies the offer given to the page
};

Pont::Pont(std::string cle, const Contexte& contexte)
    : cle_(std::move(cle)), contexte_(contexte), maj_(std::make_unique<EtatMiseAJour>()) {}

Pont::~Pont() = default;

// Sets only the body and the CORS headers; status and content type keep ReponsePont's defaults.
ReponsePont Pont::succesJson(std::string texte) {
  ReponsePont r;
  r.corps = std::move(texte);
  ajouterCors(r);
  return r;
}

ReponsePont Pont::erreur(int statut, const std::string& message) {
  ReponsePont r;
  r.statut = statut;
  r.type = "text/plain; charset=utf-8";
  r.corps = message;
  ajouterCors(r);
  return r;
}

// The checks run in a fixed order, and each failure returns its refusal immediately: preflight,
// key, origin, method, command syntax, then grant.
Decision Pont::examiner(const RequetePont& r) const {
  Decision d;
  if (r.methode == "OPTIONS") {
    // CORS preflight: it carries no key and runs nothing.
    d.reponse.statut = 204;
    d.reponse.type = "text/plain";
    ajouterCors(d.reponse);
    // The preflight allows only POST, with the content type plus the three bridge headers.
    // Browsers may cache this answer for 600 seconds.
    d.reponse.entetes.emplace_back("Access-Control-Allow-Methods", "POST");
    d.reponse.entetes.emplace_back(
        "Access-Control-Allow-Headers",
        std::string("content-type, ") + kEnteteCle + ", " + kEnteteChemin + ", " + kEnteteOptions);
    d.reponse.entetes.emplace_back("Access-Control-Max-Age", "600");
    return d;
  }
  // The key first: nothing of the request is looked at before it is accepted.
  const std::string* cle = r.entete(kEnteteCle);
  // A missing key header and a wrong key get the same 401.
  if (!cle || !egalEnTempsConstant(*cle, cle_)) {
    d.reponse = erreur(401, "Requête du pont refusée : clé d'invocation absente ou invalide.");
    return d;
  }
  const std::string* origine = r.entete("origin");
  // The request must be flagged as coming from the local page. An Origin header, when present,
  // must equal the local origin; an absent one is accepted.
  if (!r.pageLocale || (origine && *origine != kOrigineLocale)) {
    d.reponse = erreur(403, "Requête du pont refusée : seule la page locale de QUILVOR y a accès.");
    return d;
  }
  if (r.methode != "POST") {
    d.reponse = erreur(405, "Requête du pont refusée : méthode " + r.methode + " non admise.");
    return d;
  }
  if (!lireCommande(r.adresse, d.service, d.commande)) {
    d.reponse = erreur(400, "Requête du pont refusée : commande illisible.");
    return d;
  }
  if (!estAutorise(r.fenetre, d.service, d.commande)) {
    d.reponse = erreur(403, "Commande refusée : « " + d.service + "/" + d.commande +
                                " » n'est pas permise à la fenêtre « " + r.fenetre + " ».");
    return d;
  }
  // dialog/message and every process command are marked to run on the main path. All other granted
  // commands run in the background.
  if ((d.service == "dialog" && d.commande == "message") || d.service == "process")
    d.suite = Suite::ExecuterPrincipal;
  else
    d.suite = Suite::ExecuterEnArriere;
  return d;
}

// ---- Command handlers, one table per service -------------------------------

namespace {

// One call of a granted command, as its handler sees it.
struct Appel {
  // These are references into the caller's data, valid only while one handler call runs.
  const Contexte& contexte;
  const RequetePont& requete;
  const std::string& service;
  const std::string& commande;
  EtatMiseAJour& maj;
};

using Gestionnaire = ReponsePont (*)(const Appel&);

struct Commande {
  std::string_view nom;
  Gestionnaire gestionnaire;
};

// ---- fs ----

// The arguments of a file command: the JSON body, or for a write the path
// and options in request headers (the body is the file's content).
struct ArgumentsFichier {
  json::Value args, options;
  std::string chemin;  // write commands only
};

ArgumentsFichier lireArgumentsFichier(const Appel& a, bool ecriture) {
  ArgumentsFichier f;
  if (!ecriture) {
    f.args = lireArguments(a.requete);
    f.options = f.args["options"];
    return f;
  }
  const std::string* c = a.requete.entete(kEnteteChemin);
  // For writes the path comes percent-decoded from a request header, because the body is the
  // file's content. A missing or badly encoded path is a 400.
  if (!c || !decoderPourcent(*c, f.chemin)) throw ErreurPont{400, "écriture refusée : chemin absent ou mal encodé"};
  if (const std::string* o = a.requete.entete(kEnteteOptions)) {
    auto v = json::parse(*o, 8);
    // The options header may hold a JSON object or null; anything else is refused.
    if (!v || !(v->isObject() || v->isNull())) throw ErreurPont{400, "écriture refusée : options illisibles"};
    f.options = *v;
  }
  return f;
}

// The path checked against the scope, relative to the base folder named
// under `cleBase` in the options.
std::string verifier(const Appel& a, const ArgumentsFichier& f, const std::string& p, const char* cleBase,
                     Usage u, Lien lien = Lien::Suivre) {
  // When no base folder is named under that key, the path is checked without one. A name not found
  // among the context's folders is a 400, and a path outside the scope is a 403.
  const json::Value& b = f.options[cleBase];
  const std::string* base = nullptr;
  if (!b.isNull()) {
    base = dossierDeBase(a.contexte.dossiers, b.stringOr(""));
    if (!base) throw ErreurPont{400, "dossier de base inconnu : " + b.stringOr("?")};
  }
  CheminVerifie v = verifierChemin(a.contexte.portee, p, base, u, lien);
  if (!v.ok) throw ErreurPont{403, v.erreur};
  return v.chemin;
}

std::string texteArg(const ArgumentsFichier& f, const char* nom) {
  const json::Value& v = f.args[nom];
  if (!v.isString()) throw ErreurPont{400, std::string("argument « ") + nom + " » manquant"};
  return v.str();
}

// With {append: true} the bytes go at the end of the file: a large file
// then reaches the disk in several calls, none holding the page long.
ReponsePont fsEcrire(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, true);
  const std::string chemin = verifier(a, f, f.chemin, "baseDir", Usage::Acces);
  if (f.options["append"].boolOr(false)) ajouterAuFichier(chemin, a.requete.corps, f.chemin);
  else ecrireFichier(chemin, a.requete.corps, f.chemin);
  return Pont::succesJson("null");
}

// A symbolic link is answered for itself: true even when its target is gone.
ReponsePont fsExiste(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string p = texteArg(f, "path");
  return Pont::succesJson(existeChemin(verifier(a, f, p, "baseDir", Usage::Acces, Lien::Lui)) ? "true" : "false");
}

ReponsePont fsCreerDossier(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string p = texteArg(f, "path");
  creerDossier(verifier(a, f, p, "baseDir", Usage::Acces), f.options["recursive"].boolOr(false), p);
  return Pont::succesJson("null");
}

ReponsePont fsLire(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string p = texteArg(f, "path");
  ReponsePont rep = Pont::succesJson(lireFichier(verifier(a, f, p, "baseDir", Usage::Acces), p));
  // read_file answers with raw bytes and read_text_file with the same bytes as UTF-8 text; only
  // the content type differs.
  rep.type = a.commande == "read_file" ? "application/octet-stream" : "text/plain; charset=utf-8";
  return rep;
}

// Removing a symbolic link removes the link, never what it points to.
ReponsePont fsSupprimer(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string p = texteArg(f, "path");
  // Removal is checked with the Deplacement usage, the same as a rename's source.
  supprimerChemin(verifier(a, f, p, "baseDir", Usage::Deplacement, Lien::Lui), f.options["recursive"].boolOr(false),
                  p);
  return Pont::succesJson("null");
}

ReponsePont fsLister(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string p = texteArg(f, "path");
  json::Value liste = json::Value::array();
  for (const auto& e : listerDossier(verifier(a, f, p, "baseDir", Usage::Acces), p)) {
    json::Value o = json::Value::object();
    o.set("name", e.nom);
    o.set("isDirectory", e.dossier);
    o.set("isFile", e.fichier);
    o.set("isSymlink", e.lien);
    liste.push(std::move(o));
  }
  return Pont::succesJson(json::stringify(liste));
}

// Both ends are checked; a symbolic link at either end is moved or
// replaced itself.
ReponsePont fsRenommer(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string de = texteArg(f, "oldPath"), vers = texteArg(f, "newPath");
  std::string absDe = verifier(a, f, de, "oldPathBaseDir", Usage::Deplacement, Lien::Lui);
  // The source is checked for moving and the destination for access, each against its own
  // base-folder key.
  std::string absVers = verifier(a, f, vers, "newPathBaseDir", Usage::Acces, Lien::Lui);
  renommerChemin(absDe, absVers, de, vers);
  return Pont::succesJson("null");
}

ReponsePont fsCopier(const Appel& a) {
  ArgumentsFichier f = lireArgumentsFichier(a, false);
  std::string de = texteArg(f, "fromPath"), vers = texteArg(f, "toPath");
  std::string absDe = verifier(a, f, de, "fromPathBaseDir", Usage::Acces);
  std::string absVers = verifier(a, f, vers, "toPathBaseDir", Usage::Acces);
  copierFichier(absDe, absVers, de, vers);
  return Pont::succesJson("null");
}

// write_text_file and write_file share one handler. Granted fs commands that are absent here, such
// as stat or watch, fall to nonPrisEnChargeCommande and get 501.
constexpr Commande kFs[] = {
    {"write_text_file", fsEcrire}, {"write_file", fsEcrire},   {"exists", fsExiste},
    {"mkdir", fsCreerDossier},     {"read_text_file", fsLire}, {"read_file", fsLire},
    {"remove", fsSupprimer},       {"read_dir", fsLister},     {"rename", fsRenommer},
    {"copy_file", fsCopier},
};

// ---- app, path ----

ReponsePont appNom(const Appel& a) { return Pont::succesJson(json::stringify(json::Value(a.contexte.identite.nomProduit))); }
ReponsePont appVersion(const Appel& a) { return Pont::succesJson(json::stringify(json::Value(a.contexte.identite.version))); }
ReponsePont appIdentifiant(const Appel& a) {
  return Pont::succesJson(json::stringify(json::Value(a.contexte.identite.identifiant)));
}

constexpr Commande kApp[] = {{"name", appNom}, {"version", appVersion}, {"identifier", appIdentifiant}};

ReponsePont cheminDossier(const Appel& a) {
  json::Value args = lireArguments(a.requete);
  const std::string* d = dossierDeBase(a.contexte.dossiers, args["directory"].stringOr(""));
  if (!d) throw ErreurPont{400, "dossier de base inconnu : " + args["directory"].stringOr("?")};
  return Pont::succesJson(json::stringify(json::Value(*d)));
}

constexpr Commande kPath[] = {{"resolve_directory", cheminDossier}};

// ---- updater ----

// Largest release feed and installer taken into memory.
constexpr std::size_t kTailleMaxFlux = 1u << 20;
// 512 << 20 bytes is 512 MiB, and the feed limit of 1 << 20 bytes is 1 MiB.
constexpr std::size_t kTailleMaxInstallateur = 512u << 20;

// Reads the feed; the offer is kept for the page's install.
ReponsePont majVerifier(const Appel& a) {
  const ReglagesMiseAJour& r = a.contexte.miseAJour;
  // Only the first configured address is used. With none, the empty string fails verifierAdresse
  // and the check answers 502.
  const std::string adresse = r.adresses.empty() ? std::string() : r.adresses.front();
  if (auto e = maj::verifierAdresse(adresse)) throw ErreurPont{502, e->message};
  ReponseHttps rep = obtenirHttps(adresse, "application/json", kTailleMaxFlux, r.autoriteTest);
  if (!rep.ok || rep.statut < 200 || rep.statut > 299) throw ErreurPont{502, maj::kErreurFlux};
  auto lu = maj::lireFlux(rep.corps, a.contexte.identite.version, r.plateforme);
  if (auto* e = std::get_if<maj::Erreur>(&lu)) throw ErreurPont{502, e->message};
  // The lock is taken only after the download, so a slow feed does not block an install that is
  // reading the offer.
  std::lock_guard<std::mutex> garde(a.maj.verrou);
  if (std::holds_alternative<std::nullopt_t>(lu)) {
    // When nothing newer is found, any earlier offer is cleared, so a following install gets 409.
    a.maj.offerte.reset();
    return Pont::succesJson("null");
  }
  a.maj.offerte = std::get<maj::MiseAJour>(lu);
  // Each new offer gets a new rid, so an install must quote the rid from the latest check.
  ++a.maj.rid;
  return Pont::succesJson(maj::enregistrementPage(*a.maj.offerte, a.contexte.identite.version, a.maj.rid));
}

// Downloads the offered installer, verifies its signature before anything
// is written, then starts it detached and ends the program.
ReponsePont majInstaller(const Appel& a) {
  maj::MiseAJour m;
  {
    std::lock_guard<std::mutex> garde(a.maj.verrou);
    // A missing rid reads as -1, which never equals the unsigned counter. The comparison is done
    // in double, matching how the rid was sent.
    const double rid = lireArguments(a.requete)["rid"].numberOr(-1);
    if (!a.maj.offerte || rid != static_cast<double>(a.maj.rid))
      throw ErreurPont{409, "Aucune mise à jour de QUILVOR n'est disponible."};
    // The offer is copied under the lock, so a concurrent check that replaces it cannot change
    // this install halfway through.
    m = *a.maj.offerte;
  }
  const ReglagesMiseAJour& r = a.contexte.miseAJour;
  if (auto e = maj::verifierAdresse(m.url)) throw ErreurPont{502, e->message};
  ReponseHttps rep = obtenirHttps(m.url, "application/octet-stream", kTailleMaxInstallateur, r.autoriteTest);
  if (!rep.ok) throw ErreurPont{502, "l'installateur n'a pas pu être téléchargé (" + rep.erreur + ")"};
  if (rep.statut < 200 || rep.statut > 299)
    throw ErreurPont{502, "Download request failed with status: " + std::to_string(rep.statut)};
  // The signature over the downloaded bytes is checked before the trusted comment and the ELF
  // test. Nothing is written to disk until all three pass.
  if (auto e = maj::verifierSignature(rep.corps, m.signature, r.clePublique)) throw ErreurPont{502, e->message};
  if (auto e = maj::verifierCommentaireFiable(m.signature, m.version, r.plateforme))
    throw ErreurPont{502, e->message};
  if (!maj::estExecutableElf(rep.corps)) throw ErreurPont{502, maj::kErreurFormat};
  try {
    // The installer receives the configured mode as "--<mode>", followed by "--update". A failure
    // to write or start it becomes a 500.
    const std::string installateur = ecrireInstallateur(rep.corps, r.dossierTemporaire);
    // What the installer says (and the program it starts) goes to the
    // updates' journal of the logs folder.
    lancerDetache(installateur, {"--" + r.modeInstallation, "--update"},
                  a.contexte.dossiers.journaux + "/mise-a-jour.log");
  } catch (const std::runtime_error& e) {
    throw ErreurPont{500, e.what()};
  }
  ReponsePont fin = Pont::succesJson("null");
  // finProgramme asks the caller to end the program after this answer.
  fin.finProgramme = true;
  return fin;
}

// Granted updater commands other than check and download_and_install, such as download or install,
// get 409.
ReponsePont majAucune(const Appel&) { return Pont::erreur(409, "Aucune mise à jour de QUILVOR n'est disponible."); }

constexpr Commande kUpdater[] = {{"check", majVerifier}, {"download_and_install", majInstaller}};

// ---- services without commands of their own ----

ReponsePont nonPrisEnChargeCommande(const Appel& a) {
  return Pont::erreur(501, nonPrisEnCharge(a.service, a.commande));
}

ReponsePont storeAbsent(const Appel&) {
  return Pont::erreur(501, "Le stockage clé-valeur n'est pas pris en charge par cette version de QUILVOR.");
}

ReponsePont dialogueFichierAbsent(const Appel&) {
  return Pont::erreur(501,
                      "Les boîtes de choix de fichier ne sont pas prises en charge par cette version de "
                      "QUILVOR : utilisez le choix de fichier de la page.");
}

// The services' tables; `autre` answers a granted command that the table
// does not hold.
struct TableService {
  std::string_view service;
  const Commande* debut;
  const Commande* fin;
  Gestionnaire autre;
};

template <std::size_t N>
constexpr TableService table(std::string_view s, const Commande (&c)[N], Gestionnaire autre) {
  // The end pointer is computed from the array's size, so a table cannot be given a wrong length.
  return {s, c, c + N, autre};
}

// gestionnaireDe searches these in order. store and dialog have null begin and end pointers, so no
// command is ever found in them and `autre` answers every command of those services.
constexpr TableService kServices[] = {
    table("fs", kFs, nonPrisEnChargeCommande),
    table("app", kApp, nonPrisEnChargeCommande),
    table("path", kPath, nonPrisEnChargeCommande),
    table("updater", kUpdater, majAucune),
    {"store", nullptr, nullptr, storeAbsent},
    {"dialog", nullptr, nullptr, dialogueFichierAbsent},
};

Gestionnaire gestionnaireDe(const std::string& service, const std::string& commande) {
  for (const TableService& t : kServices) {
    if (t.service != service) continue;
    for (const Commande* c = t.debut; c != t.fin; ++c)
      if (c->nom == commande) return c->gestionnaire;
    // When the service matches but the command does not, the search stops here with that service's
    // own fallback.
    return t.autre;
  }
  // Services with no table, such as window, menu, event or tray, are answered with 501.
  return nonPrisEnChargeCommande;
}

}  // namespace

ReponsePont Pont::executerCommande(const std::string& service, const std::string& commande,
                                   const RequetePont& r) const {
  try {
    // The body size is checked before any handler runs. The message states the limit in whole
    // megabytes, using integer division.
    if (r.corps.size() > kTailleMaxFichier)
      throw ErreurPont{413, "Requête refusée : le contenu envoyé dépasse la limite de " +
                                std::to_string(kTailleMaxFichier / (1024 * 1024)) + " Mo de QUILVOR."};
    return gestionnaireDe(service, commande)(Appel{contexte_, r, service, commande, *maj_});
  } catch (const ErreurPont& e) {
    return erreur(e.statut, e.message);
  } catch (const ErreurFichier& e) {
    // ErreurFichier is caught ahead of std::exception, so file errors answer 400 rather than 500.
    return erreur(400, e.what());
  } catch (const std::exception& e) {
    return erreur(500, std::string("erreur interne du pont : ") + e.what());
  }
}

}  // namespace qv::coquille

namespace qv::coquille {

std::optional<ArgumentsBoite> lireArgumentsBoite(const std::string& corps) {
  auto v = json::parse(corps, 16);
  // The message is required. kind defaults to "info", and only buttons exactly equal to "OkCancel"
  // make a question.
  if (!v || !v->isObject() || !(*v)["message"].isString()) return std::nullopt;
  ArgumentsBoite a;
  a.message = (*v)["message"].str();
  a.genre = (*v)["kind"].stringOr("info");
  a.question = (*v)["buttons"].stringOr("Ok") == "OkCancel";
  return a;
}

int lireCodeSortie(const std::string& corps) {
  auto v = json::parse(corps, 16);
  // An unreadable body and a missing code both give exit code 0.
  if (!v) return 0;
  double c = (*v)["code"].numberOr(0);
  // Values outside the int range, and NaN (which fails both comparisons), become 1. Other
  // fractions truncate toward zero, so 2.7 gives 2.
  if (!(c >= -2147483648.0 && c <= 2147483647.0)) return 1;
  return static_cast<int>(c);
}

}  // namespace qv::coquille
