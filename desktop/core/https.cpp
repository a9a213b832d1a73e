/*
 * Fetches one https resource into memory with a fresh libcurl handle on each call, after a single
 * global initialisation. The write callback appends to the body and stops the transfer before the
 * caller's cap is passed. Failures become a French reason for the user and leave the body empty.
 */
#include "core/https.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace qv::coquille {

namespace {

struct Reception {
  std::string* corps;
  std::size_t max;
  bool tropGros = false;
};

std::size_t recevoir(char* p, std::size_t taille, std::size_t n, void* d) {
  auto* r = static_cast<Reception*>(d);
  const std::size_t octets = taille * n;
  // The running total is compared, so with tailleMax 100 and 80 bytes kept, a 30-byte chunk is
  // refused whole and none of it is appended.
  if (r->corps->size() + octets > r->max) {
    r->tropGros = true;
    return 0;  // stops the transfer
  }
  r->corps->append(p, octets);
  return octets;
}

// Why a request did not go through, as the user reads it.
std::string raison(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "serveur introuvable (vérifiez votre accès à internet)";
    case CURLE_COULDNT_CONNECT: return "serveur injoignable (vérifiez votre accès à internet)";
    case CURLE_OPERATION_TIMEDOUT: return "le serveur ne répond pas";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return "connexion interrompue avant la fin";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return "connexion sécurisée impossible : le certificat du serveur n'est pas reconnu";
    case CURLE_UNSUPPORTED_PROTOCOL: return "adresse refusée : seules les adresses https sont suivies";
    case CURLE_TOO_MANY_REDIRECTS: return "trop de redirections";
    default: return "erreur réseau (code " + std::to_string(static_cast<int>(code)) + ")";
  }
}

}  // namespace

ReponseHttps obtenirHttps(const std::string& adresse, const char* accept, std::size_t tailleMax,
                          const std::string& autoriteTest) {
  static std::once_flag init;
  // call_once runs curl_global_init a single time, even when several threads make their first
  // request at once.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  ReponseHttps rep;
  CURL* c = curl_easy_init();
  if (!c) {
    rep.erreur = "client HTTP indisponible";
    return rep;
  }
  Reception r{&rep.corps, tailleMax};
  curl_slist* entetes = curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str());
  curl_easy_setopt(c, CURLOPT_URL, adresse.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, entetes);
  // Both the first request and every redirect are limited to https, so an http Location ends the
  // transfer with an error.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!autoriteTest.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, autoriteTest.c_str());
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(tailleMax));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recevoir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  // With NOSIGNAL, libcurl's timeouts do not rely on signals, so calls can come from any thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "QUILVOR");
  CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) {
    // ok means the transfer finished; an HTTP error status such as 404 still sets ok and is left
    // to the caller in statut.
    rep.ok = true;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &rep.statut);
  } else {
    // A stop from the callback surfaces as a write error, so tropGros is checked first to give the
    // size message instead.
    rep.erreur = r.tropGros || code == CURLE_FILESIZE_EXCEEDED ? "réponse trop volumineuse" : raison(code);
    rep.corps.clear();
  }
  curl_slist_free_all(entetes);
  curl_easy_cleanup(c);
  return rep;
}

}  // namespace qv::coquille
