// The bridge between the page and the shell: every request carries the
// per-launch invoke key, which is checked (in constant time) before the
// command is even looked at; then the command must be granted to the window
// "main", and every path must lie in the file-system scope.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/contexte.h"

namespace qv::coquille {

struct RequetePont {
  std::string methode;  // "POST", "OPTIONS"…
  std::string adresse;  // "quilvor-ipc://localhost/fs/exists"
  std::vector<std::pair<std::string, std::string>> entetes;  // names in any case
  std::string corps;
  std::string fenetre = "main";     // the calling window
  bool pageLocale = true;           // the calling view shows the local origin
  const std::string* entete(std::string_view nom) const;
};

struct ReponsePont {
  // The updater has started a verified installer: the program ends now
  // with status 0, and the page's call is left unanswered.
  bool finProgramme = false;
  int statut = 200;
  std::string type = "application/json";
  std::string corps;
  std::vector<std::pair<std::string, std::string>> entetes;  // besides Content-Type
};

enum class Suite {
  Repondre,             // `reponse` is the whole answer (refusal, preflight)
  ExecuterEnArriere,    // run executerCommande on a worker thread
  ExecuterPrincipal,    // the shell runs it on the main thread (boxes, process)
};

struct Decision {
  Suite suite = Suite::Repondre;
  std::string service, commande;
  ReponsePont reponse;
};

// The update that the last check offered, which the page may install.
struct EtatMiseAJour;

class Pont {
 public:
  Pont(std::string cle, const Contexte& contexte);
  ~Pont();

  // Key, origin and permission checks; never runs anything.
  Decision examiner(const RequetePont& r) const;

  // A granted command that runs off the main thread. A body longer than
  // kTailleMaxFichier (the caller reads at most one byte more) is refused.
  ReponsePont executerCommande(const std::string& service, const std::string& commande,
                               const RequetePont& r) const;

  // Answers in the bridge's form, with the CORS header of the local origin.
  static ReponsePont succesJson(std::string json);
  static ReponsePont erreur(int statut, const std::string& message);

 private:
  std::string cle_;
  const Contexte& contexte_;
  std::unique_ptr<EtatMiseAJour> maj_;
};

// Decodes "%XX" escapes (UTF-8 bytes). false on a malformed escape.
bool decoderPourcent(std::string_view texte, std::string& sortie);

}  // namespace qv::coquille

namespace qv::coquille {

// Arguments of dialog/message: {"message", "kind", "buttons": "Ok"|"OkCancel"}.
struct ArgumentsBoite {
  std::string message;
  std::string genre;      // "info", "warning", "error"
  bool question = false;  // OK and Cancel
};
std::optional<ArgumentsBoite> lireArgumentsBoite(const std::string& corps);

// The exit status of process/exit: {"code": n}, 0 by default.
int lireCodeSortie(const std::string& corps);

}  // namespace qv::coquille
