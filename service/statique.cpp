// The built page, served on the same loopback origin: the page folder's
// files, index.html for addresses that name none, the security policy of
// csp.txt on HTML answers only. Text files leave compressed (brotli or
// gzip, as the client accepts) from forms made once per file version.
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

// Compressed forms of the page's text files. Brotli at its best quality
// takes tens of milliseconds for the page's largest script, which httplib
// paid on every request; here each file version (path, size, modification
// time) is compressed once, off the requests' path, and kept for the life of
// the service: the page folder's text files at start, a file rebuilt since
// at its first request. Until its forms are ready a file leaves as it is.
using Texte = std::shared_ptr<const std::string>;
struct Version {
  off_t taille;
  int64_t modifieNs;
  bool operator==(const Version&) const = default;
};
struct Formes {
  Version version;
  bool lancees = false;  // under gardeFormes
  std::atomic<bool> pretes{false};
  Texte brotli, gzip;  // set before pretes; null where compressing does not make the text smaller
};

std::optional<Version> versionDe(const std::string& chemin) {
  struct stat st{};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return Version{st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

Texte enBrotli(const std::string& t) {
  std::string sortie(BrotliEncoderMaxCompressedSize(t.size()), '\0');
  size_t taille = sortie.size();
  if (sortie.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, t.size(),
                             reinterpret_cast<const uint8_t*>(t.data()), &taille,
                             reinterpret_cast<uint8_t*>(sortie.data())) ||
      taille >= t.size())
    return nullptr;
  sortie.resize(taille);
  return std::make_shared<const std::string>(std::move(sortie));
}

Texte enGzip(const std::string& t) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
  std::string sortie(deflateBound(&z, t.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.data()));
  z.avail_in = static_cast<uInt>(t.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  const bool fini = deflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t taille = z.total_out;
  deflateEnd(&z);
  if (!fini || taille >= t.size()) return nullptr;
  sortie.resize(taille);
  return std::make_shared<const std::string>(std::move(sortie));
}

// Never destroyed: a thread compressing may still run when the service ends.
auto& formesParChemin = *new std::unordered_map<std::string, std::shared_ptr<Formes>>;
std::mutex& gardeFormes = *new std::mutex;

void compresser(const std::shared_ptr<Formes>& f, const std::string& chemin) {
  const auto texte = lireFichier(chemin);
  if (!texte || versionDe(chemin) != f->version) return;  // changed meanwhile: its next version is made
  f->brotli = enBrotli(*texte);
  f->gzip = enGzip(*texte);
  f->pretes.store(true, std::memory_order_release);
}

// The compressed forms of a file as it is now when they are ready; otherwise
// nothing, and they are made (once per version) on a thread of their own.
std::shared_ptr<Formes> formesDe(const std::string& chemin) {
  const auto v = versionDe(chemin);
  if (!v) return nullptr;
  std::shared_ptr<Formes> f;
  {
    std::lock_guard verrou(gardeFormes);
    auto& place = formesParChemin[chemin];
    if (!place || !(place->version == *v)) {
      place = std::make_shared<Formes>();
      place->version = *v;
    }
    f = place;
    if (f->pretes.load(std::memory_order_acquire)) return f;
    if (f->lancees) return nullptr;
    f->lancees = true;
  }
  std::thread([f, chemin] { compresser(f, chemin); }).detach();
  return nullptr;
}

// The types httplib would compress on each request.
bool compressible(const std::string& type) {
  return type.rfind("text/", 0) == 0 || type == "image/svg+xml";
}

// Whether an Accept-Encoding header accepts a coding ("br", "gzip"), its
// weight not zero.
bool accepte(const std::string& entete, std::string_view codage) {
  std::string_view reste = entete;
  while (!reste.empty()) {
    const auto virgule = reste.find(',');
    std::string_view element = reste.substr(0, virgule);
    reste = virgule == std::string_view::npos ? std::string_view{} : reste.substr(virgule + 1);
    const auto pointVirgule = element.find(';');
    const std::string nom = rogner(element.substr(0, pointVirgule));
    if (nom.size() != codage.size() ||
        !std::equal(nom.begin(), nom.end(), codage.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      continue;
    if (pointVirgule == std::string_view::npos) return true;
    std::string parametre;
    for (char c : element.substr(pointVirgule + 1))
      if (c != ' ' && c != '\t') parametre += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (parametre.rfind("q=", 0) != 0) return true;
    return parametre.find_first_not_of("0.", 2) != std::string::npos;  // q=0, q=0.0 ... refuse it
  }
  return false;
}

// The answer's body handed to httplib as a provider of known length, which
// it sends as it is (a body set whole would be compressed again).
void envoyer(httplib::Response& res, Texte corps, const std::string& type) {
  if (corps->empty()) {
    res.set_content(std::string{}, type);
    return;
  }
  const size_t taille = corps->size();
  res.set_content_provider(taille, type, [corps = std::move(corps)](size_t debut, size_t longueur,
                                                                   httplib::DataSink& puits) {
    return puits.write(corps->data() + debut, std::min(longueur, corps->size() - debut));
  });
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
    else if (S_ISREG(st.st_mode) && compressible(typeDe(chemin))) fichiers.push_back(chemin);
  }
  ::closedir(d);
  for (const auto& f : fichiers) formesDe(f);
  for (const auto& s : dossiers) parcourir(s, profondeur + 1);
}

}  // namespace

// The compressed forms of the page folder's text files, started at start
// (one thread a file: the largest takes about 90 ms).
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
    envoyer(res, std::make_shared<const std::string>(contenu->substr(p->debut, p->fin - p->debut)), type);
    return;
  }
  res.status = 200;
  if (compressible(type)) {
    res.set_header("Vary", "Accept-Encoding");
    const std::string codages = req.get_header_value("Accept-Encoding");
    const bool br = accepte(codages, "br"), gz = accepte(codages, "gzip");
    if (const auto formes = br || gz ? formesDe(*fichier) : nullptr) {
      if (br && formes->brotli) {
        res.set_header("Content-Encoding", "br");
        return envoyer(res, formes->brotli, type);
      }
      if (gz && formes->gzip) {
        res.set_header("Content-Encoding", "gzip");
        return envoyer(res, formes->gzip, type);
      }
    }
  }
  envoyer(res, std::make_shared<const std::string>(std::move(*contenu)), type);
}

}  // namespace qvs
