// quilvor-service: the local company service and identity provider on
// 127.0.0.1, with the built page on the same origin.
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "connexions.h"
#include "contexte.h"
#include "lecture_json.h"

namespace qvs {

void repondreTexteJson(httplib::Response& res, int status, std::string corps) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(corps), "application/json; charset=utf-8");
}

void repondreJson(httplib::Response& res, int status, const Json& corps) {
  repondreTexteJson(res, status, corps.dump());
}

void repondreErreur(httplib::Response& res, const ErreurHttp& e) {
  Json corps = {{"code", e.code}};
  if (!e.message.empty()) corps["message"] = e.message;
  for (const auto& [cle, valeur] : e.details.items()) corps[cle] = valeur;
  repondreJson(res, e.status, corps);
}

}  // namespace qvs

namespace {

using namespace qvs;

constexpr const char* kOrigineCoquille = "quilvor://localhost";
// Room reserved beforehand for a body at most: a quote is a few dozen KiB;
// a larger body grows as it arrives.
constexpr size_t kCorpsReserve = 256 * 1024;
constexpr const char* kCodagesAcceptes = "gzip, deflate, br";

void usage(std::ostream& o) {
  o << "usage : quilvor-service [--port N] [--dist DOSSIER] [--donnees DOSSIER]\n"
       "                        [--publications DOSSIER] [--horloge-test] [--horloge-debut SECONDES]\n"
       "  --port N        port d'écoute sur 127.0.0.1 (8741 ; 0 : un port libre)\n"
       "  --dist D        dossier de la page construite à servir\n"
       "  --donnees D     dossier des données (base SQLite, courrier)\n"
       "  --publications D  dossier des versions du programme de bureau, servi sous /releases/\n"
       "  --horloge-test  horloge de test réglable par POST /_test/horloge (tests seulement)\n"
       "  --horloge-debut S  avec l'horloge de test : heure de départ (secondes depuis 1970)\n";
}

bool creerDossiers(const std::string& chemin) {
  std::string partiel;
  for (size_t i = 0; i <= chemin.size(); ++i) {
    if (i == chemin.size() || (chemin[i] == '/' && i > 0)) {
      partiel = chemin.substr(0, i);
      if (::mkdir(partiel.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string dossierDonneesUtilisateur() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share";
}

// The default data folder lies beside the desktop program's folders, never
// inside one: the page may read and write those.
std::string dossierParDefaut() { return dossierDonneesUtilisateur() + "/quilvor-service"; }

// Earlier versions kept their data inside the desktop program's local-data
// folder, where the page could reach them: moved once to the default folder.
void deplacerAncienDossier(const std::string& dossier) {
  const std::string ancien = dossierDonneesUtilisateur() + "/fr.velmark.quilvor/service";
  struct stat st;
  if (::lstat(dossier.c_str(), &st) == 0 || ::lstat(ancien.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (::rename(ancien.c_str(), dossier.c_str()) == 0)
    std::cerr << "quilvor-service : données déplacées de " << ancien << " vers " << dossier << "\n";
  else
    std::cerr << "quilvor-service : données de " << ancien << " non déplacées (" << std::strerror(errno) << ")\n";
}

// The mark of the data folder, which the desktop program's file scope
// refuses wherever it finds it (desktop/core/portee.h, same name).
constexpr const char* kMarqueDonnees = ".quilvor-service";

bool marquerDossier(const std::string& dossier) {
  const std::string chemin = dossier + "/" + kMarqueDonnees;
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static const char texte[] = "Dossier de données du service local de QUILVOR.\n";
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && st.st_size == 0) ok = ::write(fd, texte, sizeof texte - 1) == static_cast<ssize_t>(sizeof texte - 1);
  return ::close(fd) == 0 && ok;
}

void cors(const httplib::Request& req, httplib::Response& res) {
  if (req.get_header_value("Origin") != kOrigineCoquille) return;
  res.set_header("Access-Control-Allow-Origin", kOrigineCoquille);
  res.set_header("Vary", "Origin");
  res.set_header("Access-Control-Expose-Headers", "ETag, x-amzn-ErrorType, Accept-Encoding");
  if (req.method == "OPTIONS") {
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    // The headers the page's requests carry: a compressed body's coding
    // besides the identity and conditional ones.
    res.set_header("Access-Control-Allow-Headers", "Authorization, If-Match, If-None-Match, Content-Type, "
                                                   "Content-Encoding, X-Amz-Target");
    res.set_header("Access-Control-Max-Age", "600");
  }
}

bool commencePar(const std::string& t, const std::string& p) { return t.rfind(p, 0) == 0; }

bool egalSansCasse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Only the loopback names of this service's own port are answered: a page
// of another site whose DNS name is rebound to 127.0.0.1 still sends its
// own name as Host.
bool hoteAccepte(const std::string& hote, int port) {
  const std::string p = ":" + std::to_string(port);
  for (const char* nom : {"127.0.0.1", "localhost"}) {
    if (egalSansCasse(hote, std::string(nom) + p)) return true;
    if (port == 80 && egalSansCasse(hote, nom)) return true;
  }
  return false;
}

enum class Lecture { complete, tropGrande, invalide };

// Reads the body through httplib's content reader, decoded (chunks joined,
// gzip or brotli inflated), and stops as soon as kCorpsMax decoded bytes
// are passed, whatever the Content-Length said. The request object is the
// server's own: the body and the form parts are put where the handlers
// look for them.
Lecture lireCorpsBorne(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lire) {
  auto& r = const_cast<httplib::Request&>(req);
  size_t total = 0;
  bool trop = false;
  const auto compter = [&](size_t n) {
    total += n;
    trop = total > kCorpsMax;
    return !trop;
  };
  bool ok;
  if (req.is_multipart_form_data()) {
    auto courant = r.files.end();
    ok = lire(
        [&](const httplib::MultipartFormData& f) {
          courant = r.files.emplace(f.name, f);
          return true;
        },
        [&](const char* d, size_t n) {
          if (!compter(n) || courant == r.files.end()) return false;
          courant->second.content.append(d, n);
          return true;
        });
  } else {
    // Room for the body it announces (bounded: a length is only a claim),
    // so that it is not copied again as it grows.
    if (!req.has_header("Content-Encoding")) {
      r.body.reserve(std::min<size_t>(req.get_header_value<uint64_t>("Content-Length"), kCorpsReserve));
    }
    ok = lire([&](const char* d, size_t n) {
      if (!compter(n)) return false;
      r.body.append(d, n);
      return true;
    });
  }
  const bool tropGrande = trop || res.status == 413;
  res.status = -1;
  if (tropGrande) return Lecture::tropGrande;
  return ok ? Lecture::complete : Lecture::invalide;
}

ErreurHttp corpsIllisible() { return ErreurHttp{400, "requete_invalide", "Corps de requête illisible."}; }

ErreurHttp corpsTropGrand() {
  return ErreurHttp{413, "corps_trop_grand", "Corps de requête trop grand (16 Mio au plus)."};
}

// A body refused before it was read whole: the connection ends with this
// answer (what follows in the stream is not a next request), and what the
// client still sends is read and dropped before the connection is closed.
void refuserCorps(const httplib::Request& req, httplib::Response& res, const ErreurHttp& e) {
  res.set_header("Connection", "close");
  cors(req, res);
  repondreErreur(res, e);
}


}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto suivant = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "quilvor-service : valeur manquante après " << a << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--port") opt.port = std::stoi(suivant());
      else if (a == "--dist") opt.dist = suivant();
      else if (a == "--publications") opt.publications = suivant();
      else if (a == "--donnees") opt.donnees = suivant();
      else if (a == "--horloge-test") opt.horlogeTest = true;
      else if (a == "--horloge-debut") {
        opt.horlogeTest = true;
        opt.horlogeDebutS = std::stoll(suivant());
      } else if (a == "--aide" || a == "--help") {
        usage(std::cout);
        return 0;
      } else {
        std::cerr << "quilvor-service : option inconnue " << a << "\n";
        usage(std::cerr);
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "quilvor-service : valeur invalide pour " << a << "\n";
      return 2;
    }
  }
  if (opt.port < 0 || opt.port > 65535) {
    std::cerr << "quilvor-service : port invalide\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "quilvor-service : libsodium indisponible\n";
    return 1;
  }
  if (opt.donnees.empty()) {
    opt.donnees = dossierParDefaut();
    deplacerAncienDossier(opt.donnees);
  }
  if (!creerDossiers(opt.donnees) || !marquerDossier(opt.donnees)) {
    std::cerr << "quilvor-service : dossier de données impossible à créer : " << opt.donnees << "\n";
    return 1;
  }
  if (!opt.publications.empty()) {
    char reel[PATH_MAX];
    if (::realpath(opt.publications.c_str(), reel)) opt.publications = reel;
    else {
      std::cerr << "quilvor-service : dossier des publications absent (" << opt.publications << ")\n";
      return 2;
    }
  }
  if (!opt.dist.empty()) {
    char reel[PATH_MAX];
    if (::realpath(opt.dist.c_str(), reel)) opt.dist = reel;
    else std::cerr << "quilvor-service : dossier de la page absent (" << opt.dist << ") : seule l'API est servie\n";
  }

  // SIGINT/SIGTERM are taken by a thread of their own (sigwait) so that the
  // server stops cleanly.
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Horloge horloge;
  if (opt.horlogeDebutS) horloge.regler(*opt.horlogeDebutS * 1000);
  Base base(opt.donnees + "/quilvor.sqlite");
  Cles cles;
  Courrier courrier(opt.donnees + "/courrier");
  try {
    base.ouvrir();
    cles.charger(base);
    courrier.preparer();
  } catch (const std::exception& e) {
    std::cerr << "quilvor-service : " << e.what() << "\n";
    return 1;
  }

  Contexte ctx;
  ctx.options = opt;
  ctx.base = &base;
  ctx.cles = &cles;
  ctx.horloge = &horloge;
  ctx.courrier = &courrier;
  preparerPage(opt.dist);

  Serveur srv;
  srv.new_task_queue = [] { return new FilParConnexion(); };
  srv.set_payload_max_length(kCorpsMax);
  srv.set_tcp_nodelay(true);  // headers and body leave in separate writes
  int port = opt.port;

  // Before anything of the body is read: the Host name, the methods this
  // service knows, and no body on a request that takes none (httplib would
  // read a chunked or compressed one whole). Range is taken off every
  // request here: only the page's files answer it, with one range at most.
  const auto avantRoutes = [&port](const httplib::Request& req, httplib::Response& res) {
    Serveur::enteteLue();
    const_cast<httplib::Request&>(req).ranges.clear();
    const auto refuser = [&](const ErreurHttp& e) {
      cors(req, res);
      repondreErreur(res, e);
      return httplib::Server::HandlerResponse::Handled;
    };
    if (!hoteAccepte(req.get_header_value("Host"), port)) {
      return refuser(ErreurHttp{421, "hote_refuse",
                                "Ce service ne répond qu'à l'adresse 127.0.0.1:" + std::to_string(port) + "."});
    }
    const std::string& m = req.method;
    const bool avecCorps = m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE";
    if (!avecCorps && m != "GET" && m != "HEAD" && m != "OPTIONS") {
      return refuser(ErreurHttp{405, "methode_non_permise", "Méthode " + m + " non permise ici."});
    }
    if (!avecCorps && (req.has_header("Transfer-Encoding") || req.has_header("Content-Encoding") ||
                       req.get_header_value<uint64_t>("Content-Length") > 0)) {
      return refuser(ErreurHttp{400, "corps_inattendu", "Cette requête ne prend pas de corps."});
    }
    return httplib::Server::HandlerResponse::Unhandled;
  };
  srv.set_pre_routing_handler(avantRoutes);

  const auto traiter = [&ctx](const httplib::Request& req, httplib::Response& res) {
    Serveur::reponseCommencee();
    cors(req, res);
    try {
      if (req.method == "OPTIONS") {
        res.status = 204;
        return;
      }
      const std::string& p = req.path;
      if (p == "/cognito" || commencePar(p, "/cognito/")) {
        const std::string jwks = "/cognito/" + ctx.options.userPoolId + "/.well-known/jwks.json";
        if (p == jwks && (req.method == "GET" || req.method == "HEAD")) return traiterJwks(ctx, req, res);
        if (p == "/cognito" || p == "/cognito/") return traiterIdentite(ctx, req, res);
        throw ErreurHttp{404, "route_inconnue", "Route inconnue : " + req.method + " " + p};
      }
      if (p == "/api" || commencePar(p, "/api/")) {
        // The codings a request body may come in (lireCorpsBorne): a page
        // compresses a large body only once an answer has said so.
        res.set_header("Accept-Encoding", kCodagesAcceptes);
        return traiterApi(ctx, req, res, p.substr(4));
      }
      if (p == "/_test/horloge" && ctx.options.horlogeTest) {
        if (req.method != "POST") throw ErreurHttp{405, "methode_non_permise", "POST attendu."};
        Json corps;
        try {
          corps = lireJson(req.body, 8).valeur;
        } catch (const std::exception&) {
        }
        if (!corps.is_object() || !corps.contains("avancer") || !corps["avancer"].is_number()) {
          throw ErreurHttp{400, "corps_invalide", "{\"avancer\": secondes} attendu."};
        }
        ctx.horloge->avancer(static_cast<int64_t>(corps["avancer"].get<double>() * 1000));
        return repondreJson(res, 200, {{"maintenant", isoDepuisMs(ctx.horloge->maintenantMs())}});
      }
      if (req.method == "GET" || req.method == "HEAD") return traiterStatique(ctx, req, res);
      throw ErreurHttp{405, "methode_non_permise", "Méthode " + req.method + " non permise ici."};
    } catch (const ErreurHttp& e) {
      if (e.status == 401) res.set_header("WWW-Authenticate", "Bearer");
      repondreErreur(res, e);
    } catch (const Json::exception&) {
      repondreErreur(res, ErreurHttp{400, "corps_invalide", "Requête invalide : valeur d'un type inattendu."});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quilvor-service : erreur interne sur %s %s : %s\n", req.method.c_str(),
                   cheminPourJournal(req.path).c_str(), e.what());
      repondreErreur(res, ErreurHttp{500, "interne", "Erreur interne du service."});
    }
  };
  const auto traiterAvecCorps = [&traiter](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& lire) {
    const Lecture l = lireCorpsBorne(req, res, lire);
    if (l == Lecture::complete) return traiter(req, res);
    refuserCorps(req, res, l == Lecture::tropGrande ? corpsTropGrand() : corpsIllisible());
  };
  srv.Get(".*", traiter);
  srv.Options(".*", traiter);
  srv.Post(".*", traiterAvecCorps);
  srv.Put(".*", traiterAvecCorps);
  srv.Delete(".*", traiterAvecCorps);
  srv.Patch(".*", traiterAvecCorps);
  const auto erreurSansCorps = [](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    cors(req, res);
    if (res.status == 413) {
      repondreErreur(res, corpsTropGrand());
    } else {
      repondreErreur(res, ErreurHttp{res.status, "requete_invalide", "Requête invalide."});
    }
  };
  srv.set_error_handler(erreurSansCorps);
  const auto journaliser = [&ctx](const httplib::Request& req, const httplib::Response& res) {
    // One line per request: no query string, header, body or token (the
    // method ends at a NUL byte, as printf has it).
    std::string ligne = isoDepuisMs(ctx.horloge->maintenantMs());
    ligne += ' ';
    ligne += req.method.c_str();
    ligne += ' ';
    ligne += cheminPourJournal(req.path);
    ligne += ' ';
    ligne += std::to_string(res.status);
    ligne += '\n';
    ecrireJournal(ligne);
  };
  srv.set_logger(journaliser);
  // A plain save is read and answered by the connection itself, through
  // the same steps as httplib takes them.
  srv.avantDirect = [&](const httplib::Request& req, httplib::Response& res) {
    if (avantRoutes(req, res) == httplib::Server::HandlerResponse::Unhandled) return false;
    if (res.status >= 400) erreurSansCorps(req, res);
    return true;
  };
  srv.direct = [&](const httplib::Request& req, httplib::Response& res, bool corpsLu) {
    if (corpsLu) {
      traiter(req, res);
    } else {
      refuserCorps(req, res, corpsIllisible());
    }
    if (res.status >= 400) erreurSansCorps(req, res);
  };
  srv.journal = journaliser;

  if (port == 0) {
    port = srv.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      std::cerr << "quilvor-service : aucun port libre sur 127.0.0.1\n";
      return 1;
    }
  } else if (!srv.bind_to_port("127.0.0.1", port)) {
    std::cerr << "quilvor-service : port " << port << " indisponible sur 127.0.0.1\n";
    return 1;
  }
  srv.elargirFileAttente();
  ctx.origine = "http://127.0.0.1:" + std::to_string(port);
  ctx.emetteur = ctx.origine + "/cognito/" + opt.userPoolId;

  std::thread arret([&srv, signaux] {
    int sig = 0;
    sigwait(&signaux, &sig);
    srv.stop();
  });
  arret.detach();

  std::printf("quilvor-service : %s/ (données : %s%s)\n", ctx.origine.c_str(), opt.donnees.c_str(),
              opt.horlogeTest ? ", horloge de test" : "");
  std::fflush(stdout);
  const bool ok = srv.listen_after_bind();
  return ok ? 0 : 1;
}
