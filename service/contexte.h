// What every part of the local service shares: its options, storage, keys,
// clock and mail sink, and the error that a handler throws to answer.
#pragma once

#include <httplib.h>

#include <string>

#include "base.h"
#include "jetons.h"
#include "limites.h"
#include "outils.h"

namespace qvs {

struct Options {
  int port = 8741;
  std::string dist;
  std::string publications;  // the desktop releases served under /releases/ (empty: none)
  std::string donnees;
  bool horlogeTest = false;
  std::optional<int64_t> horlogeDebutS;
  std::string region = "eu-west-3";
  std::string userPoolId = "eu-west-3_LOCAL0001";
  std::string clientId = "quilvorlocalclient00000001";
};

class Courrier {
 public:
  explicit Courrier(std::string dossier);
  void preparer();
  // Writes one message (mode 0600); the body may hold a code or a password.
  void envoyer(const std::string& destinataire, const std::string& objet,
               const std::string& corps, int64_t maintenantMs);

 private:
  std::string dossier_;
  std::mutex garde_;
  uint64_t sequence_ = 0;
};

struct Contexte {
  Options options;
  Base* base = nullptr;
  Cles* cles = nullptr;
  Horloge* horloge = nullptr;
  Courrier* courrier = nullptr;
  Limites limites;
  std::string origine;   // http://127.0.0.1:<port>
  std::string emetteur;  // the tokens' iss
};

// A request body at most, in decoded bytes (larger ones answer 413).
inline constexpr size_t kCorpsMax = 16 * 1024 * 1024;

// A failed answer of the company API: {code, message, ...details}.
struct ErreurHttp {
  int status;
  std::string code;
  std::string message;
  Json details = Json::object();
};

void repondreJson(httplib::Response& res, int status, const Json& corps);
void repondreTexteJson(httplib::Response& res, int status, std::string corps);
void repondreErreur(httplib::Response& res, const ErreurHttp& e);

// The API and identity handlers; `chemin` is the path after the prefix.
void traiterApi(Contexte& ctx, const httplib::Request& req, httplib::Response& res,
                const std::string& chemin);
void traiterIdentite(Contexte& ctx, const httplib::Request& req, httplib::Response& res);
void traiterJwks(Contexte& ctx, const httplib::Request& req, httplib::Response& res);
void traiterStatique(Contexte& ctx, const httplib::Request& req, httplib::Response& res);
// Reads the page folder's files and prepares their compressed forms.
void preparerPage(const std::string& dist);

}  // namespace qvs
