// A reload of the page starts it in a new web process. The engine keeps
// much of what a large page held once that page is gone (a quote of 5,000
// lines left and another opened grows the web process by about 70 MiB
// every time, most of it the engine's own); a process that ends gives it
// all back. The page reloads itself after leaving a large quote, so a
// reload is where the old process can go.
//
// The reload is turned into: the page left in its own process (an empty
// document loaded, so that its beforeunload, unload and pagehide steps run
// and their keep-alive requests leave), that process ended, then the
// page's address loaded again, in a new process. The view, its window, its
// scripts and the website data (local and session storage, the network
// process) are the same throughout.
//
// Used by the shell and by the memory benchmark's WebKitGTK program
// (benchmarks/support/webkit-page.cpp with --coquille), so that both leave
// a page the same way.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace qv::coquille {

namespace renouvellement {

// Where a view stands in its renewal.
enum class Etape { Aucune, Depart, Arrivee };

struct Etat {
  Etape etape = Etape::Aucune;
  std::string adresse;  // the page loaded again in the new process
  unsigned compte = 0;  // renewals done since the view was made
  bool (*concerne)(const char* uri) = nullptr;
  void (*fait)(WebKitWebView* vue, unsigned compte) = nullptr;
};

inline Etat* etat(WebKitWebView* vue) {
  return static_cast<Etat*>(g_object_get_data(G_OBJECT(vue), "qv-renouvellement"));
}

inline gboolean surDecision(WebKitWebView* vue, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer) {
  Etat* e = etat(vue);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string u = uri ? uri : "";
  if (e->etape == Etape::Depart && u == "about:blank") {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) return FALSE;
  if (webkit_navigation_action_get_frame_name(action) != nullptr) return FALSE;  // a frame's own reload
  if (e->concerne && !e->concerne(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  e->etape = Etape::Depart;
  e->adresse = u;
  webkit_web_view_load_uri(vue, "about:blank");
  return TRUE;
}

inline void surChargement(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer) {
  Etat* e = etat(vue);
  if (evenement != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(vue);
  if (e->etape == Etape::Depart && uri && std::string(uri) == "about:blank") {
    // The page has left: its process goes, the next load starts another.
    e->etape = Etape::Arrivee;
    webkit_web_view_terminate_web_process(vue);
    webkit_web_view_load_uri(vue, e->adresse.c_str());
  } else if (e->etape == Etape::Arrivee) {
    e->etape = Etape::Aucune;
    ++e->compte;
    if (e->fait) e->fait(vue, e->compte);
  }
}

inline gboolean surEchec(WebKitWebView* vue, WebKitLoadEvent, gchar* uri, GError* erreur, gpointer) {
  Etat* e = etat(vue);
  // A load cut short by the next one (the reload set aside, the empty
  // document) is no failure of the renewal.
  if (g_error_matches(erreur, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(erreur, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return FALSE;
  // The new load failed: the renewal ends there (the view shows its error).
  if (e->etape == Etape::Arrivee && uri && e->adresse == uri) e->etape = Etape::Aucune;
  return FALSE;
}

}  // namespace renouvellement

// Installs the renewal on `vue`, before its other "decide-policy"
// handlers: a reload of its top frame (the page's location.reload(), the
// view's reload) whose address `concerne` accepts (nullptr: any) runs the
// page again in a new process. `fait` (may be nullptr) is told once the page
// has loaded in the new process, with the number of renewals so far.
inline void renouvelerAuRechargement(WebKitWebView* vue, bool (*concerne)(const char* uri),
                                     void (*fait)(WebKitWebView* vue, unsigned compte)) {
  auto* e = new renouvellement::Etat;
  e->concerne = concerne;
  e->fait = fait;
  g_object_set_data_full(G_OBJECT(vue), "qv-renouvellement", e,
                         [](gpointer p) { delete static_cast<renouvellement::Etat*>(p); });
  g_signal_connect(vue, "decide-policy", G_CALLBACK(renouvellement::surDecision), nullptr);
  g_signal_connect(vue, "load-changed", G_CALLBACK(renouvellement::surChargement), nullptr);
  g_signal_connect(vue, "load-failed", G_CALLBACK(renouvellement::surEchec), nullptr);
}

// True while `vue` is between a reload and the page's load in its new
// process (its old process ends meanwhile, by the renewal's own doing).
inline bool enRenouvellement(WebKitWebView* vue) {
  const renouvellement::Etat* e = renouvellement::etat(vue);
  return e && e->etape != renouvellement::Etape::Aucune;
}

}  // namespace qv::coquille
