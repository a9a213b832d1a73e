// The built page, served on the same loopback origin: the page folder's
// files, index.html for addresses that name none, the security policy of
// csp.txt on HTML answers only. Files leave compressed (brotli or gzip, as
// the client accepts), from the forms the build wrote beside them, with an
// entity tag: a reload asks with it and gets 304 for a file unchanged.
#include <brotli/encode.h>
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "compression.h"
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
  const std::string plage = entete.substr(6);
  const auto tiret = plage.find('-');
  if (plage.find(',') != std::string::npos || tiret == std::string::npos) return std::nullopt;
  const auto nombre = [](const std::string& t) -> std::optional<size_t> {
    if (t.empty() || t.size() > 18) return std::nullopt;
    size_t v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<size_t>(c - '0');
    }
    return v;
  };
  const std::string gauche = plage.substr(0, tiret), droite = plage.substr(tiret + 1);
  const auto a = nombre(gauche);
  const auto b = nombre(droite);
  if (gauche.empty()) {
    if (!b || *b == 0) return std::nullopt;
    return Plage{taille - std::min(*b, taille), taille};
  }
  if (!a || (!droite.empty() && !b) || *a >= taille || (b && *b < *a)) return std::nullopt;
  return Plage{*a, b ? std::min(*b + 1, taille) : taille};
}

// The page's files as they are sent: each file version (path, size,
// modification time) read once, with its entity tag (a digest of its
// bytes) and its brotli and gzip forms, kept for the life of the service.
// The forms are those written beside the file at build time (name.br,
// name.gz) once checked to hold the file as it is; a file without them
// (a page folder not assembled by the build, a file rebuilt since) is
// compressed here, off the requests' path. Until its forms are ready a file
// leaves as it is.
struct Version {
  off_t taille;
  int64_t modifieNs;
  bool operator==(const Version&) const = default;
};
struct Fichier {
  Version version;
  Texte clair;
  std::string empreinte;  // of the bytes: the entity tag's base
  bool lancees = false;   // under gardeFichiers
  std::atomic<bool> pretes{false};
  Texte brotli, gzip;  // set before pretes; null where compressing does not make the file smaller
};

std::optional<Version> versionDe(const std::string& chemin) {
  struct stat st{};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return Version{st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// Types that leave as they are: their bytes are compressed already.
bool compressible(const std::string& type) {
  return type != "image/png";
}

// Never destroyed: a thread compressing may still run when the service ends.
auto& fichiersParChemin = *new std::unordered_map<std::string, std::shared_ptr<Fichier>>;
std::mutex& gardeFichiers = *new std::mutex;

// The form written at build time beside the file when it holds the file,
// else the form made here.
Texte forme(const std::string& chemin, const std::string& clair, bool (*de)(std::string_view, std::string_view),
            Texte (*faire)(std::string_view)) {
  if (const auto ecrite = lireFichier(chemin)) {
    if (ecrite->size() < clair.size() && de(*ecrite, clair)) return std::make_shared<const std::string>(std::move(*ecrite));
  }
  return faire(clair);
}

void compresser(const std::shared_ptr<Fichier>& f, const std::string& chemin) {
  const std::string& clair = *f->clair;
  f->brotli = forme(chemin + ".br", clair, brotliDe, [](std::string_view t) { return enBrotli(t, BROTLI_MAX_QUALITY); });
  f->gzip = forme(chemin + ".gz", clair, gzipDe, [](std::string_view t) { return enGzip(t, Z_BEST_COMPRESSION); });
  f->pretes.store(true, std::memory_order_release);
}

// The file as it is now (nothing when it cannot be read); its forms are
// made once per version on a thread of their own.
std::shared_ptr<Fichier> fichierDe(const std::string& chemin) {
  const auto v = versionDe(chemin);
  if (!v) return nullptr;
  {
    std::lock_guard verrou(gardeFichiers);
    const auto it = fichiersParChemin.find(chemin);
    if (it != fichiersParChemin.end() && it->second->version == *v) return it->second;
  }
  auto contenu = lireFichier(chemin);
  if (!contenu || versionDe(chemin) != v) return nullptr;  // changed meanwhile: asked again at its next request
  auto nouveau = std::make_shared<Fichier>();
  nouveau->version = *v;
  nouveau->empreinte = empreinte(*contenu).substr(0, 32);
  nouveau->clair = std::make_shared<const std::string>(std::move(*contenu));
  std::shared_ptr<Fichier> f;
  {
    std::lock_guard verrou(gardeFichiers);
    auto& place = fichiersParChemin[chemin];
    if (!place || !(place->version == *v)) place = nouveau;
    f = place;
    if (f->lancees) return f;
    f->lancees = true;
  }
  if (compressible(typeDe(chemin))) std::thread([f, chemin] { compresser(f, chemin); }).detach();
  return f;
}

// Whether an If-None-Match header names the file's tag, in any of its
// codings' forms ("tag", "tag-br", "tag-gz"), or is "*".
bool nommeLaVersion(const std::string& entete, const std::string& base) {
  return enteteNommeUneVersion(entete, [&](const std::string& tag) {
    return tag == base || tag == base + "-br" || tag == base + "-gz";
  });
}

// A compressed form written at build time beside its file.
bool formeEcrite(const std::string& nom) {
  const auto finit = [&](std::string_view fin) {
    return nom.size() > fin.size() && nom.compare(nom.size() - fin.size(), fin.size(), fin) == 0;
  };
  return finit(".br") || finit(".gz");
}

void parcourir(const std::string& dossier, int profondeur) {
  if (profondeur > 8) return;
  DIR* d = ::opendir(dossier.c_str());
  if (!d) return;
  std::vector<std::string> fichiers, dossiers;
  while (const dirent* e = ::readdir(d)) {
    const std::string nom = e->d_name;
    if (nom.empty() || nom[0] == '.') continue;
    const std::string chemin = dossier + "/" + nom;
    struct stat st{};
    if (::lstat(chemin.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) dossiers.push_back(chemin);
    else if (S_ISREG(st.st_mode) && !formeEcrite(nom) && nom != "csp.txt" && nom != "policy-base.json")
      fichiers.push_back(chemin);
  }
  ::closedir(d);
  for (const auto& f : fichiers) fichierDe(f);
  for (const auto& s : dossiers) parcourir(s, profondeur + 1);
}

}  // namespace

// The page folder's files read at start, and their compressed forms taken
// from the build's (or made, one thread a file) meanwhile.
void preparerPage(const std::string& dist) {
  if (dist.empty()) return;
  parcourir(dist, 0);
}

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
  auto chemin = racine.empty() ? std::nullopt : resoudre(racine, req.path);
  if (!chemin && !racine.empty()) chemin = resoudre(racine, "/index.html");
  const auto fichier = chemin ? fichierDe(*chemin) : nullptr;
  if (!fichier) {
    repondreErreur(res, ErreurHttp{404, "page_absente",
                                   "Page non construite : lancez « bash tools/build.sh » puis redémarrez le service."});
    return;
  }
  const std::string type = typeDe(*chemin);
  // The tag of an HTML answer covers its policy header too: a policy
  // rebuilt alone is a new version of the page.
  std::string tag = fichier->empreinte;
  if (type.rfind("text/html", 0) == 0) {
    if (auto csp = lireFichier(racine + "/csp.txt")) {
      const std::string politique = rogner(*csp);
      if (!politique.empty()) {
        res.set_header("Content-Security-Policy", politique);
        tag += "." + empreinte(politique).substr(0, 16);
      }
    }
  }
  // Kept by the browser, asked again on each use with the tag it holds: a
  // reload costs one 304 per file.
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Accept-Ranges", "bytes");
  const bool compresse = compressible(type);
  if (compresse) res.set_header("Vary", "Accept-Encoding");
  const Texte& clair = fichier->clair;
  const std::string inm = req.get_header_value("If-None-Match");
  if (!inm.empty() && nommeLaVersion(inm, tag)) {
    res.status = 304;
    res.set_header("ETag", "\"" + tag + "\"");
    return;
  }
  if (const auto p = plageUnique(req.get_header_value("Range"), clair->size())) {
    res.status = 206;
    res.set_header("ETag", "\"" + tag + "\"");
    res.set_header("Content-Range", "bytes " + std::to_string(p->debut) + "-" + std::to_string(p->fin - 1) + "/" +
                                        std::to_string(clair->size()));
    envoyer(res, std::make_shared<const std::string>(clair->substr(p->debut, p->fin - p->debut)), type);
    return;
  }
  res.status = 200;
  if (compresse && fichier->pretes.load(std::memory_order_acquire)) {
    const std::string codages = req.get_header_value("Accept-Encoding");
    if (fichier->brotli && accepte(codages, "br")) {
      res.set_header("Content-Encoding", "br");
      res.set_header("ETag", "\"" + tag + "-br\"");
      return envoyer(res, fichier->brotli, type);
    }
    if (fichier->gzip && accepte(codages, "gzip")) {
      res.set_header("Content-Encoding", "gzip");
      res.set_header("ETag", "\"" + tag + "-gz\"");
      return envoyer(res, fichier->gzip, type);
    }
  }
  res.set_header("ETag", "\"" + tag + "\"");
  envoyer(res, clair, type);
}

}  // namespace qvs
