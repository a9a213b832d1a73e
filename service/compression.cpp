/*
 * Compresses the service's JSON answers and checks files compressed at build time. `accepte` reads
 * an Accept-Encoding header, `enBrotli` and `enGzip` give a shared compressed body or null when it
 * would not be smaller, and `brotliDe` and `gzipDe` confirm that a stored form expands to exactly
 * a given text. `envoyer` hands a shared body to httplib as a provider of known length, and
 * `repondreTexteJsonCompresse` ties these together: brotli when accepted, else gzip, else plain
 * JSON.
 */
#include "compression.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "contexte.h"
#include "outils.h"

namespace qvs {

namespace {

// Below this a JSON answer leaves as it is: a packet either way.
constexpr size_t kJsonMinCompresse = 1024;
// Brotli quality and gzip level of JSON answers, compressed on each request:
// a 2.5 MB quote takes about 20 ms at brotli 5 (quality 11 takes seconds).
constexpr int kQualiteJson = 5;
constexpr int kNiveauJson = 6;

}  // namespace

// Splits the header at commas and compares each name, trimmed and lowered, with `codage`, which
// must therefore be lower case. The first element with that name decides: it is accepted with no
// parameter, or with one not starting with "q=", or when "q=" has a digit other than 0 after it.
// "gzip;q=0.5" is accepted, "br; q=0.0" is refused.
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

Texte enBrotli(std::string_view t, int qualite) {
  // The buffer is Brotli's bound for this length, so one call suffices; a zero bound or an output
  // no shorter than the input gives null.
  std::string sortie(BrotliEncoderMaxCompressedSize(t.size()), '\0');
  size_t taille = sortie.size();
  if (sortie.empty() ||
      !BrotliEncoderCompress(qualite, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, t.size(),
                             reinterpret_cast<const uint8_t*>(t.data()), &taille,
                             reinterpret_cast<uint8_t*>(sortie.data())) ||
      taille >= t.size())
    return nullptr;
  sortie.resize(taille);
  return std::make_shared<const std::string>(std::move(sortie));
}

Texte enGzip(std::string_view t, int niveau) {
  z_stream z{};
  // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
  if (deflateInit2(&z, niveau, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
  std::string sortie(deflateBound(&z, t.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.data()));
  z.avail_in = static_cast<uInt>(t.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  // The output buffer has deflateBound's size, so one Z_FINISH call must reach the stream's end.
  const bool fini = deflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t taille = z.total_out;
  deflateEnd(&z);
  if (!fini || taille >= t.size()) return nullptr;
  sortie.resize(taille);
  return std::make_shared<const std::string>(std::move(sortie));
}

bool brotliDe(std::string_view forme, std::string_view clair) {
  std::string sortie(clair.size(), '\0');
  size_t taille = sortie.size();
  // One byte more than the file's length would fail here as well: the
  // output buffer is exactly the file's length.
  return BrotliDecoderDecompress(forme.size(), reinterpret_cast<const uint8_t*>(forme.data()), &taille,
                                 reinterpret_cast<uint8_t*>(sortie.data())) == BROTLI_DECODER_RESULT_SUCCESS &&
         taille == clair.size() && sortie == clair;
}

bool gzipDe(std::string_view forme, std::string_view clair) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
  // One byte of room beyond the text, so an expansion that is too long shows up as taille >
  // clair.size().
  std::string sortie(clair.size() + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(forme.data()));
  z.avail_in = static_cast<uInt>(forme.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  // avail_in == 0 refuses a form with bytes after its gzip stream.
  const bool fini = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
  const size_t taille = z.total_out;
  inflateEnd(&z);
  return fini && taille == clair.size() && std::string_view(sortie).substr(0, taille) == clair;
}

void envoyer(httplib::Response& res, Texte corps, const std::string& type) {
  if (corps->empty()) {
    res.set_content(std::string{}, type);
    return;
  }
  const size_t taille = corps->size();
  res.set_content_provider(taille, type, [corps = std::move(corps)](size_t debut, size_t longueur,
                                                                   httplib::DataSink& puits) {
    // The lambda owns the shared body, which therefore lives as long as httplib reads from it; min
    // trims the last chunk to the body's end.
    return puits.write(corps->data() + debut, std::min(longueur, corps->size() - debut));
  });
}

void repondreTexteJsonCompresse(const httplib::Request& req, httplib::Response& res, int status, std::string corps) {
  // Set on every answer, compressed or not, since the body depends on Accept-Encoding.
  res.set_header("Vary", "Accept-Encoding");
  if (corps.size() >= kJsonMinCompresse) {
    const std::string codages = req.get_header_value("Accept-Encoding");
    const bool br = accepte(codages, "br");
    // When brotli is accepted, gzip is not tried, even where brotli gives null.
    const Texte forme = br ? enBrotli(corps, kQualiteJson) : accepte(codages, "gzip") ? enGzip(corps, kNiveauJson) : nullptr;
    if (forme) {
      res.status = status;
      res.set_header("Cache-Control", "no-store");
      res.set_header("Content-Encoding", br ? "br" : "gzip");
      return envoyer(res, forme, "application/json; charset=utf-8");
    }
  }
  // Reached by bodies under kJsonMinCompresse, by clients accepting neither coding, and when
  // compressing gave null.
  repondreTexteJson(res, status, std::move(corps));
}

}  // namespace qvs
