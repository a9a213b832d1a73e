// The built page, served on the same loopback origin: the page folder's
// files, index.html for addresses that name none, the security policy of
// csp.txt on HTML answers only.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "contexte.h"

namespace qvs {

namespace {

std::optional<std::string> lireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

std::string typeDe(const std::string& chemin) {
  const auto point = chemin.rfind('.');
  const std::string ext = point == std::string::npos ? "" : chemin.substr(point);
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".json") return "application/json; charset=utf-8";
  if (ext == ".ico") return "image/vnd.microsoft.icon";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".exe") return "application/octet-stream";
  return "application/octet-stream";
}

// The file that a request path names inside the page folder, or nothing.
std::optional<std::string> resoudre(const std::string& racine, const std::string& chemin) {
  if (chemin.empty() || chemin[0] != '/' || chemin.find('\0') != std::string::npos) return std::nullopt;
  std::string relatif = chemin;
  if (relatif.back() == '/') relatif += "index.html";
  // No hidden files, no climbing out of the folder.
  for (size_t i = 0; i < relatif.size(); ++i) {
    if (relatif[i] == '/' && i + 1 < relatif.size() && relatif[i + 1] == '.') return std::nullopt;
  }
  if (relatif == "/csp.txt" || relatif == "/policy-base.json") return std::nullopt;
  char reel[PATH_MAX];
  if (!::realpath((racine + relatif).c_str(), reel)) return std::nullopt;
  const std::string r = reel;
  if (r.rfind(racine + "/", 0) != 0) return std::nullopt;
  if (r == racine + "/csp.txt" || r == racine + "/policy-base.json") return std::nullopt;
  struct stat st{};
  if (::stat(reel, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return r;
}

// The part of a page file that a Range header asks for, when it names one
// satisfiable range ("bytes=a-b", "bytes=a-" or "bytes=-n"); anything else
// (several ranges, unsatisfiable, unreadable) is answered with the whole
// file.
struct Plage {
  size_t debut, fin;  // [debut, fin)
};
std::optional<Plage> plageUnique(const std::string& entete, size_t taille) {
  if (!entete.rfind("bytes=", 0) == 0 || taille == 0) return std::nullopt;
  const std::string spec = entete.substr(6);
  const auto tiret = spec.find('-');
  if (spec.find(',') != std::string::npos || tiret == std::string::npos) return std::nullopt;
  const auto nombre = [](const std::string& t) -> std::optional<size_t> {
    if (t.empty() || t.size() > 18) return std::nullopt;
    size_t v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<size_t>(c - '0');
    }
    return v;
  };
  const std::string gauche = spec.substr(0, tiret), droite = spec.substr(tiret + 1);
  const auto a = nombre(gauche);
  const auto b = nombre(droite);
  if (gauche.empty()) {
    if (!b || *b == 0) return std::nullopt;
    return Plage{taille - std::min(*b, taille), taille};
  }
  if (!a || (!droite.empty() && !b) || *a >= taille || (b && *b < *a)) return std::nullopt;
  return Plage{*a, b ? std::min(*b + 1, taille) : taille};
}

}  // namespace

// The desktop releases (installers and latest.json) under /releases/, from
// the folder given by --publications: the files as they are, no fallback.
bool traiterPublication(Contexte& ctx, const httplib::Request& req, httplib::Response& res) {
  constexpr std::string_view prefixe = "/releases/";
  if (ctx.options.publications.empty() || req.path.rfind(prefixe, 0) != 0) return false;
  const auto fichier = resoudre(ctx.options.publications, req.path.substr(prefixe.size() - 1));
  const auto contenu = fichier ? lireFichier(*fichier) : std::nullopt;
  if (!contenu) {
    repondreErreur(res, ErreurHttp{404, "publication_absente", "Aucune publication à cette adresse."});
    return true;
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.status = 200;
  res.set_content(*contenu, typeDe(*fichier));
  return true;
}

void traiterStatique(Contexte& ctx, const httplib::Request& req, httplib::Response& res) {
  if (traiterPublication(ctx, req, res)) return;
  const std::string& racine = ctx.options.dist;
  auto fichier = racine.empty() ? std::nullopt : resoudre(racine, req.path);
  if (!fichier && !racine.empty()) fichier = resoudre(racine, "/index.html");
  std::optional<std::string> contenu = fichier ? lireFichier(*fichier) : std::nullopt;
  if (!contenu) {
    repondreErreur(res, ErreurHttp{404, "page_absente",
                                   "Page non construite : lancez « bash tools/build.sh » puis redémarrez le service."});
    return;
  }
  const std::string type = typeDe(*fichier);
  if (type.rfind("text/html", 0) == 0) {
    if (auto csp = lireFichier(racine + "/csp.txt")) {
      const std::string politique = rogner(*csp);
      if (!politique.empty()) res.set_header("Content-Security-Policy", politique);
    }
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Accept-Ranges", "bytes");
  if (const auto p = plageUnique(req.get_header_value("Range"), contenu->size())) {
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(p->debut) + "-" + std::to_string(p->fin - 1) + "/" +
                                        std::to_string(contenu->size()));
    res.set_content(contenu->substr(p->debut, p->fin - p->debut), type);
    return;
  }
  res.status = 200;
  res.set_content(std::move(*contenu), type);
}

}  // namespace qvs
