// The connections of the local service. Each connection has a thread of its
// own, so that a slow client never holds the thread another one needs; a
// request that is not fully read by its deadline is dropped, whatever
// trickle of bytes the client keeps sending (every wait on the socket ends
// at the deadline); and one client address cannot hold more than its share
// of connections.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qvs {

// Time to send a whole request, head and body: 16 MiB over loopback takes
// milliseconds; a client that needs more is trickling.
constexpr auto kDelaiRequete = std::chrono::seconds(10);
// Time to compute and write an answer (a write waits at most 10 s for the
// database lock; password hashing takes about a second).
constexpr auto kDelaiReponse = std::chrono::seconds(60);
// An idle kept-alive connection is closed after this long, and serves at
// most this many requests.
constexpr time_t kAttenteKeepAliveS = 5;
constexpr size_t kRequetesParConnexion = 100;
// A connection closed while its client may still be sending (a body
// refused before it was all read) first stops writing, then reads and drops
// what still comes for at most this long and this much: closing a socket
// with unread bytes resets the connection, and the client, still writing,
// loses the answer it was sent (a 413 becomes a broken pipe). The client
// is given as long as it had to send the whole request: on a loaded machine
// a 16 MiB body still being written can take more than a second or two.
// The wait ends at once when the service stops.
constexpr auto kAttenteFermeture = kDelaiRequete;
constexpr size_t kOctetsFermetureMax = 32 * 1024 * 1024;
// A request head (request line and headers) is at most this long; httplib
// itself bounds each line but not their number. Browsers send a few KiB.
constexpr size_t kTeteMax = 64 * 1024;
// Connections at once, in all and from one client address. A browser opens
// at most six per origin; the rest is room for the desktop shell, tests and
// benchmarks.
constexpr size_t kConnexionsMax = 2048;
constexpr size_t kConnexionsParAdresse = 512;
constexpr int kFileAttente = 1024;

// Writes a log line to standard error in one call, without the standard
// error stream's lock and formatting.
void ecrireJournal(const std::string& ligne);

// A request body the connection reads itself is at most this long (a
// quote is a few dozen KiB; larger ones, and the 16 MiB cap, are left to
// httplib's reading).
constexpr size_t kCorpsMaxDirect = 4 * 1024 * 1024;
// Room reserved beforehand for such a body at most; a larger one grows as
// it arrives.
constexpr size_t kCorpsReserveDirect = 256 * 1024;

class FluxBorne;

class Serveur : public httplib::Server {
 public:
  Serveur();

  // Called once the request's head has been read (before any route): the
  // body that follows is not counted in the head's bound.
  static void enteteLue();
  // Called by the handler once the request's body has been read: from then
  // on the connection has the answer's deadline.
  static void reponseCommencee();

  // Once bound: a listening queue long enough for a burst of connections
  // (httplib asks for 5; beyond, new clients wait a second for a retry).
  void elargirFileAttente();

  // Connections refused since the start (limits reached), and held now.
  size_t refusees() const;
  size_t ouvertes() const;

  // A save of a quote (PUT /api/projets/<id>) with a plain head and a body
  // of the length it announces is read and answered by the connection's
  // own code instead of httplib's request processing (which reads the head
  // a byte at a time and formats the answer through streams), byte for
  // byte as httplib does, through the same steps: `avantDirect` makes the
  // checks before the routes (true: they answered, and the body is left
  // unread), then the body is read and `direct` answers (`corpsLu` false:
  // the body did not come whole, as httplib's content reader tells its
  // handler; the connection ends after the answer), and `journal` logs
  // the request. Anything that is not plainly such a request goes to
  // httplib. Unset: everything goes to httplib.
  std::function<bool(const httplib::Request&, httplib::Response&)> avantDirect;
  std::function<void(const httplib::Request&, httplib::Response&, bool corpsLu)> direct;
  std::function<void(const httplib::Request&, const httplib::Response&)> journal;

  // The answer's bytes as httplib writes them: status line, the
  // response's headers, its length and the connection's header, in
  // httplib's order.
  static std::string texteReponse(const httplib::Response& res, const std::string& nomConnexion,
                                  const std::string& valeurConnexion);

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Reads and answers the request itself when it is a plain save (see
  // direct): the answer was sent (true) or the connection failed (false);
  // nothing when the request is left to httplib.
  std::optional<bool> requeteDirecte(FluxBorne& flux, bool derniere);

  mutable std::mutex garde_;
  std::map<std::string, size_t> parAdresse_;
  size_t ouvertes_ = 0;
  size_t refusees_ = 0;
};

// One thread per connection: the listening thread hands each accepted
// socket to a new thread (the connection limits are applied there).
class FilParConnexion : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  std::mutex garde_;
  std::condition_variable vide_;
  size_t actifs_ = 0;
};

}  // namespace qvs
