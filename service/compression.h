// Content codings of the service's answers: what a request's
// Accept-Encoding accepts, the brotli and gzip forms of a body, and a body
// handed to httplib as it is (httplib would compress some of them again).
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>

namespace qvs {

using Texte = std::shared_ptr<const std::string>;

// Whether an Accept-Encoding header accepts a coding ("br", "gzip"), its
// weight not zero.
bool accepte(const std::string& entete, std::string_view codage);

// The compressed form of a text, or null where compressing does not make
// it smaller. `qualite`: brotli 0 to 11; `niveau`: zlib 1 to 9.
Texte enBrotli(std::string_view t, int qualite);
Texte enGzip(std::string_view t, int niveau);

// Whether `forme` is the brotli (gzip) form of `clair`: a file compressed
// at build time is sent only once it is known to hold the file as it is.
bool brotliDe(std::string_view forme, std::string_view clair);
bool gzipDe(std::string_view forme, std::string_view clair);

// The answer's body as a provider of known length, sent as it is.
void envoyer(httplib::Response& res, Texte corps, const std::string& type);

// A JSON answer (Cache-Control: no-store) compressed when the client
// accepts it and the body is worth it: brotli at a quality that keeps a
// multi-megabyte quote to tens of milliseconds, else gzip.
void repondreTexteJsonCompresse(const httplib::Request& req, httplib::Response& res, int status, std::string corps);

}  // namespace qvs
