#include "shell/coquille.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/actifs.h"
#include "core/contexte.h"
#include "core/fichiers.h"
#include "core/pont.h"
#include "core/secret.h"
#include "shell/contexte_web.h"
#include "shell/crochets.h"
#include "shell/impression.h"
#include "shell/nouveau_processus.h"
#include "shell/telechargements.h"

namespace qv::coquille {

extern const TableActifs tableActifsPage;

extern const TableActifs tableIcones;

namespace {

constexpr std::size_t kPileContexte = 8 * 1024 * 1024;  // 8 MiB
constexpr guint kDelaiFermetureMs = 2000;
// A page that stops is reopened at most this many times in this window of
// time; beyond, an error page asks the user (a page that stops while
// loading would otherwise be reopened for ever).
constexpr std::size_t kRechargementsMax = 3;
constexpr gint64 kFenetreRechargementsUs = 60 * G_USEC_PER_SEC;

[[noreturn]] void echecLancement(const std::string& description) {
  std::string ligne = "erreur au lancement de QUILVOR: " + description + "\n";
  ssize_t n = ::write(STDERR_FILENO, ligne.data(), ligne.size());
  (void)n;
  std::_Exit(1);
}

struct Coquille {
  GtkApplication* application = nullptr;
  std::string cle;
  std::unique_ptr<Contexte> contexte;
  std::unique_ptr<Pont> pont;
  GtkWidget* fenetre = nullptr;
  WebKitWebView* vue = nullptr;
  WebKitWebContext* contexteWeb = nullptr;
  bool fermeture = false;
  int codeSortie = 0;
  bool redemarrer = false;
  std::vector<std::string> arguments;
  std::deque<gint64> rechargements;  // times of the automatic reopenings
  std::string pageInitiale;
  std::string echecMiseAJour;  // why the installer that restarted this program failed
};

Coquille* g = nullptr;

void quitter() { g_application_quit(G_APPLICATION(g->application)); }

bool estOrigineLocale(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  std::string_view o(kOrigineLocale);
  return u == o || (u.size() > o.size() && u.substr(0, o.size()) == o &&
                    (u[o.size()] == '/' || u[o.size()] == '?' || u[o.size()] == '#'));
}

// ---- Answers of the custom schemes ---------------------------------------

void terminer(WebKitURISchemeRequest* requete, int statut, const std::string& type, std::string corps,
              const std::vector<std::pair<std::string, std::string>>& entetes) {
  const std::size_t taille = corps.size();
  auto* tas = new std::string(std::move(corps));
  GBytes* octets = g_bytes_new_with_free_func(tas->data(), tas->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, tas);
  GInputStream* flux = g_memory_input_stream_new_from_bytes(octets);
  g_bytes_unref(octets);
  WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, static_cast<gint64>(taille));
  g_object_unref(flux);
  webkit_uri_scheme_response_set_status(reponse, static_cast<guint>(statut), nullptr);
  webkit_uri_scheme_response_set_content_type(reponse, type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", type.c_str());
  for (const auto& [n, v] : entetes) soup_message_headers_append(h, n.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(reponse, h);
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
}

void terminer(WebKitURISchemeRequest* requete, const ReponsePont& r) {
  terminer(requete, r.statut, r.type, r.corps, r.entetes);
}

// The local origin: the page's files from the asset table.
void surPageLocale(WebKitURISchemeRequest* requete, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(requete);
  if (!estOrigineLocale(uri)) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "adresse hors de l'origine locale");
    webkit_uri_scheme_request_finish_error(requete, e);
    g_error_free(e);
    return;
  }
  ReponseActif r = repondreActif({&tableActifsPage, crochets::actifsSupplementaires()}, uri);
  crochets::ajusterReponse(r);
  std::vector<std::pair<std::string, std::string>> entetes;
  if (!r.politique.empty()) entetes.emplace_back("Content-Security-Policy", r.politique);
  terminer(requete, r.statut, r.type, std::move(r.corps), entetes);
}

// The request's body, at most one byte past kTailleMaxFichier (the bridge
// refuses a longer one without it being held in memory). Takes `flux`.
std::string lireCorps(GInputStream* flux) {
  std::string corps;
  if (!flux) return corps;
  char tampon[65536];
  while (corps.size() <= kTailleMaxFichier) {
    gssize n = g_input_stream_read(flux, tampon, sizeof tampon, nullptr, nullptr);
    if (n <= 0) break;
    corps.append(tampon, static_cast<std::size_t>(n));
  }
  g_object_unref(flux);
  return corps;
}

struct Travail {
  WebKitURISchemeRequest* requete;
  Decision decision;
  RequetePont entree;
  GInputStream* corps;  // read on the worker thread
  ReponsePont sortie;
};

void boiteMessage(const std::string& texte, const std::string& genre, bool question,
                  std::function<void(bool)> suite);

// The bridge: key, origin and permission checked here, on the main thread,
// before anything runs; commands then run on GLib's worker threads.
void surPont(WebKitURISchemeRequest* requete, gpointer) {
  RequetePont r;
  const char* methode = webkit_uri_scheme_request_get_http_method(requete);
  r.methode = methode ? methode : "GET";
  r.adresse = webkit_uri_scheme_request_get_uri(requete);
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(requete)) {
    soup_message_headers_foreach(
        h,
        [](const char* nom, const char* valeur, gpointer d) {
          static_cast<RequetePont*>(d)->entetes.emplace_back(nom, valeur);
        },
        &r);
  }
  WebKitWebView* vue = webkit_uri_scheme_request_get_web_view(requete);
  r.fenetre = vue == g->vue ? "main" : "";
  r.pageLocale = vue == g->vue && estOrigineLocale(webkit_web_view_get_uri(vue));

  Decision d = g->pont->examiner(r);
  if (d.suite == Suite::Repondre) {
    terminer(requete, d.reponse);
    return;
  }
  GInputStream* corps = webkit_uri_scheme_request_get_http_body(requete);
  if (d.suite == Suite::ExecuterPrincipal) {
    // Boxes and the process service: a few bytes of arguments.
    r.corps = lireCorps(corps);
    if (d.service == "process") {
      terminer(requete, Pont::succesJson("null"));
      if (d.commande == "restart") g->redemarrer = true;
      else g->codeSortie = lireCodeSortie(r.corps);
      quitter();
      return;
    }
    // dialog/message: a native box; the answer is true for OK.
    auto args = lireArgumentsBoite(r.corps);
    if (!args) {
      terminer(requete, Pont::erreur(400, "arguments illisibles : un objet JSON avec « message » est attendu"));
      return;
    }
    g_object_ref(requete);
    boiteMessage(args->message, args->genre, args->question, [requete](bool ok) {
      terminer(requete, Pont::succesJson(ok ? "true" : "false"));
      g_object_unref(requete);
    });
    return;
  }
  auto* t = new Travail{requete, std::move(d), std::move(r), corps, {}};
  g_object_ref(requete);
  GTask* tache = g_task_new(nullptr, nullptr,
                            [](GObject*, GAsyncResult* res, gpointer) {
                              auto* t = static_cast<Travail*>(g_task_get_task_data(G_TASK(res)));
                              if (t->sortie.finProgramme) {
                                // The installer runs: the program ends, the
                                // page's call stays unanswered.
                                g->codeSortie = 0;
                                quitter();
                                return;
                              }
                              terminer(t->requete, t->sortie);
                            },
                            nullptr);
  g_task_set_task_data(tache, t, [](gpointer p) {
    auto* t = static_cast<Travail*>(p);
    if (t->corps) g_object_unref(t->corps);
    g_object_unref(t->requete);
    delete t;
  });
  g_task_run_in_thread(tache, [](GTask* tache, gpointer, gpointer donnees, GCancellable*) {
    auto* t = static_cast<Travail*>(donnees);
    t->entree.corps = lireCorps(std::exchange(t->corps, nullptr));
    t->sortie = g->pont->executerCommande(t->decision.service, t->decision.commande, t->entree);
    g_task_return_boolean(tache, TRUE);
  });
  g_object_unref(tache);
}

// ---- Native message boxes -------------------------------------------------

struct Boite {
  std::function<void(bool)> suite;
};

// The answer a hook forces on box `b` (a GTK response;
// GTK_RESPONSE_DELETE_EVENT closes the box as its window's close button
// does), given a moment after the box is shown.
void repondreBoite(GtkWidget* b, int reponse) {
  g_object_set_data(G_OBJECT(b), "reponse", GINT_TO_POINTER(reponse));
  g_timeout_add(250, [](gpointer p) -> gboolean {
    GtkWidget* b = GTK_WIDGET(p);
    int reponse = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "reponse"));
    if (reponse == GTK_RESPONSE_DELETE_EVENT) gtk_window_close(GTK_WINDOW(b));
    else gtk_dialog_response(GTK_DIALOG(b), reponse);
    g_object_unref(b);
    return G_SOURCE_REMOVE;
  }, g_object_ref(b));
}

void boiteMessage(const std::string& texte, const std::string& genre, bool question,
                  std::function<void(bool)> suite) {
  GtkMessageType type = question ? GTK_MESSAGE_QUESTION
                        : genre == "warning" ? GTK_MESSAGE_WARNING
                        : genre == "error"   ? GTK_MESSAGE_ERROR
                                             : GTK_MESSAGE_INFO;
  GtkWidget* b = gtk_message_dialog_new(GTK_WINDOW(g->fenetre),
                                        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        type, GTK_BUTTONS_NONE, "%s", texte.c_str());
  gtk_window_set_title(GTK_WINDOW(b), "QUILVOR");
  if (question) gtk_dialog_add_button(GTK_DIALOG(b), "Annuler", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(b), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(b), GTK_RESPONSE_OK);
  auto* boite = new Boite{std::move(suite)};
  g_signal_connect_data(
      b, "response",
      G_CALLBACK(+[](GtkDialog* d, int reponse, gpointer p) {
        auto* boite = static_cast<Boite*>(p);
        auto suite = std::move(boite->suite);
        boite->suite = nullptr;
        gtk_widget_destroy(GTK_WIDGET(d));
        if (suite) suite(reponse == GTK_RESPONSE_OK);
      }),
      boite, [](gpointer p, GClosure*) { delete static_cast<Boite*>(p); }, GConnectFlags(0));
  gtk_widget_show_all(b);
  if (auto forcee = crochets::reponseBoite(question ? "confirm" : "alert", GTK_WINDOW(b),
                                           GTK_WINDOW(g->fenetre), texte)) {
    repondreBoite(b, *forcee);
  }
}

// The page's prompt: the same modal box with a text field holding the
// proposed answer; `suite` receives the text for OK, nothing otherwise.
void boiteSaisie(const std::string& texte, const std::string& defaut,
                 std::function<void(std::optional<std::string>)> suite) {
  GtkWidget* b = gtk_message_dialog_new(GTK_WINDOW(g->fenetre),
                                        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", texte.c_str());
  gtk_window_set_title(GTK_WINDOW(b), "QUILVOR");
  gtk_dialog_add_button(GTK_DIALOG(b), "Annuler", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(b), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(b), GTK_RESPONSE_OK);
  GtkWidget* champ = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(champ), defaut.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(champ), TRUE);
  gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(b))), champ, FALSE, FALSE, 0);
  struct Saisie {
    GtkWidget* champ;
    std::function<void(std::optional<std::string>)> suite;
  };
  auto* saisie = new Saisie{champ, std::move(suite)};
  g_signal_connect_data(
      b, "response",
      G_CALLBACK(+[](GtkDialog* d, int reponse, gpointer p) {
        auto* saisie = static_cast<Saisie*>(p);
        auto suite = std::move(saisie->suite);
        saisie->suite = nullptr;
        std::optional<std::string> texte;
        if (reponse == GTK_RESPONSE_OK) texte = gtk_entry_get_text(GTK_ENTRY(saisie->champ));
        gtk_widget_destroy(GTK_WIDGET(d));
        if (suite) suite(texte);
      }),
      saisie, [](gpointer p, GClosure*) { delete static_cast<Saisie*>(p); }, GConnectFlags(0));
  gtk_widget_show_all(b);
  if (auto forcee = crochets::reponseBoite("prompt", GTK_WINDOW(b), GTK_WINDOW(g->fenetre), texte)) {
    repondreBoite(b, *forcee);
  }
}

// alert, confirm and prompt of the page: modal native boxes titled
// "QUILVOR"; the page's script waits until the box is closed.
gboolean surBoiteScript(WebKitWebView*, WebKitScriptDialog* dialogue, gpointer) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialogue);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    const char* message = webkit_script_dialog_get_message(dialogue);
    const char* defaut = webkit_script_dialog_prompt_get_default_text(dialogue);
    webkit_script_dialog_ref(dialogue);
    boiteSaisie(message ? message : "", defaut ? defaut : "", [dialogue](std::optional<std::string> texte) {
      // Left unset, the answer is null (Annuler or the box's close button).
      if (texte) webkit_script_dialog_prompt_set_text(dialogue, texte->c_str());
      webkit_script_dialog_close(dialogue);
      webkit_script_dialog_unref(dialogue);
    });
    return TRUE;
  }
  const bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  const char* message = webkit_script_dialog_get_message(dialogue);
  std::string texte = message ? message : "";
  // The page's leave warning: the web view gives no text of the page's own.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    texte = "Des modifications ne sont peut-être pas enregistrées.\n\nQuitter QUILVOR quand même ?";
  webkit_script_dialog_ref(dialogue);
  boiteMessage(texte, "info", question, [dialogue, question](bool ok) {
    if (question) webkit_script_dialog_confirm_set_confirmed(dialogue, ok);
    webkit_script_dialog_close(dialogue);
    webkit_script_dialog_unref(dialogue);
  });
  return TRUE;
}

// ---- Navigation and new windows -------------------------------------------

// http and https addresses open in the system's browser, "mailto:" ones in
// its mail program; nothing else leaves the page.
void ouvrirDansNavigateur(const char* uri) {
  if (!uri) return;
  char* schema = g_uri_parse_scheme(uri);
  bool web = schema && (g_ascii_strcasecmp(schema, "http") == 0 || g_ascii_strcasecmp(schema, "https") == 0 ||
                        g_ascii_strcasecmp(schema, "mailto") == 0);
  g_free(schema);
  if (!web) return;
  if (crochets::ouvrirExterne(uri)) return;
  GError* e = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &e)) {
    if (e) g_error_free(e);
  }
}

void rouvrirPage();

gboolean surDecision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Supplier pages and the like: http/https only, in the system browser.
    ouvrirDansNavigateur(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  std::string_view u = uri ? uri : "";
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED &&
      u.rfind(std::string(kOrigineLocale) + "/index.html", 0) == 0 &&
      estOrigineLocale(webkit_web_view_get_uri(g->vue)) &&
      std::string_view(webkit_web_view_get_uri(g->vue)) == std::string(kOrigineLocale) + "/arret") {
    // "Réessayer" of the error page: the user starts afresh.
    g->rechargements.clear();
    webkit_policy_decision_ignore(decision);
    rouvrirPage();
    return TRUE;
  }
  const bool sousCadre = webkit_navigation_action_get_frame_name(action) != nullptr;
  if (estOrigineLocale(uri) || u.rfind("blob:quilvor://localhost/", 0) == 0 ||
      (g->fermeture && u == "about:blank") || (sousCadre && (u == "about:blank" || u == "about:srcdoc"))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The view never leaves the local origin; a followed link opens apart.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    ouvrirDansNavigateur(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* surCreation(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  ouvrirDansNavigateur(webkit_uri_request_get_uri(req));
  return nullptr;
}

// ---- Closing ----------------------------------------------------------------

// The window's close button goes through the web view's own close, so that
// the page may object (beforeunload) and its leaving handlers run.
gboolean surFermetureFenetre(GtkWidget*, GdkEvent*, gpointer) {
  if (!g->fermeture) webkit_web_view_try_close(g->vue);
  return TRUE;
}

void surFermetureVue(WebKitWebView* vue, gpointer) {
  if (g->fermeture) return;
  g->fermeture = true;
  gtk_widget_hide(g->fenetre);
  // Leaving the page runs its pagehide handlers (lock release, settings
  // flush); their keep-alive requests get a bounded moment to go out.
  webkit_web_view_load_uri(vue, "about:blank");
  g_timeout_add(kDelaiFermetureMs, [](gpointer) -> gboolean {
    quitter();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// The right-click menu keeps the editing entries and loses the navigation
// ones, which could leave the open quote.
gboolean surMenuContextuel(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  GList* elements = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = elements; l; l = l->next) {
    auto* e = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(e)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        webkit_context_menu_remove(menu, e);
        break;
      default:
        break;
    }
  }
  g_list_free(elements);
  // Separators left at either end or doubled by the removals.
  bool precedentSeparateur = true;
  elements = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = elements; l; l = l->next) {
    auto* e = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    const bool sep = webkit_context_menu_item_is_separator(e);
    if (sep && (precedentSeparateur || !l->next)) webkit_context_menu_remove(menu, e);
    else precedentSeparateur = sep;
  }
  g_list_free(elements);
  std::vector<int> actions;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next)
    actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(l->data)));
  crochets::menuContextuel(actions);
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu
}

// Shown when the page has stopped too often: the user decides when to try
// again (the form reloads the page; the shell counts that as a fresh start).
constexpr const char* kPageArretee = R"(<!DOCTYPE html>
<html lang="fr"><head><meta charset="UTF-8"><title>QUILVOR — page arrêtée</title>
<style>
body { font-family: system-ui, sans-serif; background: #F4F6FA; color: #1a1a1a; margin: 0; }
main { max-width: 640px; margin: 12vh auto; background: #fff; border-top: 4px solid #C0272D;
  border-radius: 8px; padding: 28px 32px; box-shadow: 0 4px 18px rgba(0,0,0,.12); }
h1 { color: #1F3864; font-size: 22px; margin: 0 0 14px; }
p { line-height: 1.5; }
button { background: #1F3864; color: #fff; border: 0; border-radius: 6px; padding: 10px 22px;
  font-size: 15px; cursor: pointer; }
</style></head><body><main>
<h1>La page de QUILVOR s'est arrêtée plusieurs fois</h1>
<p>Elle s'est arrêtée à plusieurs reprises en moins d'une minute et n'a pas été rouverte cette fois.
Vos devis enregistrés ne sont pas touchés ; à la réouverture, la sauvegarde automatique de votre
travail vous sera proposée.</p>
<p>Si l'arrêt se répète, fermez d'autres programmes pour libérer de la mémoire, puis réessayez.</p>
<form action="quilvor://localhost/index.html" method="get"><button type="submit" autofocus>Réessayer</button></form>
</main></body></html>)";

void rouvrirPage() {
  if (g->fermeture) return;
  webkit_web_view_load_uri(g->vue, (std::string(kOrigineLocale) + "/" + g->pageInitiale).c_str());
}

// The page's process has ended (crash, killed, memory limit): the user is
// told and the page reopened, at most kRechargementsMax times a minute.
void surProcessusTermine(WebKitWebView* vue, WebKitWebProcessTerminationReason raison, gpointer) {
  if (g->fermeture || raison == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 maintenant = g_get_monotonic_time();
  while (!g->rechargements.empty() && maintenant - g->rechargements.front() > kFenetreRechargementsUs)
    g->rechargements.pop_front();
  crochets::pageArretee(raison == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memoire" : "arret",
                        g->rechargements.size());
  if (g->rechargements.size() >= kRechargementsMax) {
    webkit_web_view_load_alternate_html(vue, kPageArretee, (std::string(kOrigineLocale) + "/arret").c_str(),
                                        nullptr);
    return;
  }
  g->rechargements.push_back(maintenant);
  const std::string cause = raison == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                ? "La page de QUILVOR s'est arrêtée : elle a dépassé la mémoire permise."
                                : "La page de QUILVOR s'est arrêtée de manière inattendue.";
  boiteMessage(cause +
                   "\n\nElle va être rouverte. Le travail non enregistré depuis la dernière sauvegarde "
                   "automatique vous sera proposé à la réouverture.",
               "warning", false, [](bool) { rouvrirPage(); });
}

// ---- Building -------------------------------------------------------------

GdkPixbuf* lireIcone(const std::string& chemin) {
  const Actif* a = chercherActif(tableIcones, chemin);
  std::string png;
  if (!a || !decompresser(*a, png)) return nullptr;
  GdkPixbufLoader* l = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!l) return nullptr;
  GdkPixbuf* p = nullptr;
  if (gdk_pixbuf_loader_write(l, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(l, nullptr)) {
    p = gdk_pixbuf_loader_get_pixbuf(l);
    if (p) g_object_ref(p);
  } else {
    gdk_pixbuf_loader_close(l, nullptr);
  }
  g_object_unref(l);
  return p;
}

void construireApplication(Coquille& c) {
  const Contexte& ctx = *c.contexte;
  const ReglagesFenetre& rf = ctx.fenetres.front();

  // The web view's own data, kept across launches.
  std::string donneesVue = ctx.dossiers.webview();
  if (g_mkdir_with_parents(donneesVue.c_str(), 0700) != 0)
    echecLancement("impossible de créer le dossier de données " + donneesVue);
  WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new(
      "base-data-directory", donneesVue.c_str(), "base-cache-directory", (donneesVue + "/cache").c_str(),
      nullptr);
  // Its engine settings bound the memory of the one page (contexte_web.h).
  c.contexteWeb = nouveauContexteWeb(donnees);
  g_object_unref(donnees);
  if (!c.contexteWeb) echecLancement("impossible de créer le contexte de la vue web");
  // The program is French whatever the system's locale (LANG=C included):
  // dates, numbers and the page's language follow.
  const gchar* const langues[] = {"fr-FR", "fr", nullptr};
  webkit_web_context_set_preferred_languages(c.contexteWeb, langues);

  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(c.contexteWeb);
  webkit_security_manager_register_uri_scheme_as_secure(securite, kSchemaLocal);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchemaLocal);
  webkit_security_manager_register_uri_scheme_as_secure(securite, kSchemaPont);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchemaPont);
  webkit_web_context_register_uri_scheme(c.contexteWeb, kSchemaLocal, surPageLocale, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(c.contexteWeb, kSchemaPont, surPont, nullptr, nullptr);

  // The bridge initialisation script, then each service's page script, at
  // document start, in the top frame of the local origin only.
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  const gchar* const origines[] = {"quilvor://localhost/*", nullptr};
  auto ajouterScript = [&](const std::string& source) {
    WebKitUserScript* s = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, origines, nullptr);
    webkit_user_content_manager_add_script(contenu, s);
    webkit_user_script_unref(s);
  };
  ajouterScript(scriptInitialisationPont(c.cle));
  for (const Service& s : servicesEnregistres()) ajouterScript(s.scriptPage);

  WebKitSettings* reglages = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(reglages, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(reglages, FALSE);
  reglerMoteur(reglages);  // drawn without hardware acceleration (contexte_web.h)
  impression::preparerContenu(contenu, reglages);
  crochets::reglerVue(reglages, contenu);

  c.vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", c.contexteWeb,
                                       "user-content-manager", contenu, "settings", reglages, nullptr));
  g_object_unref(contenu);
  g_object_unref(reglages);
  if (!c.vue) echecLancement("impossible de créer la vue web");
  // A reload of the page runs it in a new web process (nouveau_processus.h);
  // decided before the shell's own rules.
  renouvelerAuRechargement(c.vue, estOrigineLocale, [](WebKitWebView*, unsigned n) { crochets::pageRenouvelee(n); });
  g_signal_connect(c.vue, "decide-policy", G_CALLBACK(surDecision), nullptr);
  telechargements::brancher(c.contexteWeb, c.vue, [](const std::string& message) {
    boiteMessage(message, "error", false, [](bool) {});
  });
  g_signal_connect(c.vue, "create", G_CALLBACK(surCreation), nullptr);
  g_signal_connect(c.vue, "script-dialog", G_CALLBACK(surBoiteScript), nullptr);
  g_signal_connect(c.vue, "close", G_CALLBACK(surFermetureVue), nullptr);
  g_signal_connect(c.vue, "web-process-terminated", G_CALLBACK(surProcessusTermine), nullptr);
  g_signal_connect(c.vue, "context-menu", G_CALLBACK(surMenuContextuel), nullptr);
  g_signal_connect(c.vue, "notify::title", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
    crochets::titreChange(webkit_web_view_get_title(WEBKIT_WEB_VIEW(o)));
  }), nullptr);

  c.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!c.fenetre) echecLancement("impossible de créer la fenêtre principale");
  GtkWindow* f = GTK_WINDOW(c.fenetre);
  gtk_widget_set_name(c.fenetre, rf.etiquette.c_str());
  gtk_window_set_role(f, rf.etiquette.c_str());
  gtk_window_set_title(f, rf.titre.c_str());
  gtk_window_set_application(f, c.application);
  // On a screen smaller than the configured size the window fits the
  // monitor's work area (panels excluded), its minimum size too.
  int largeur = rf.largeur, hauteur = rf.hauteur;
  if (GdkDisplay* affichage = gdk_display_get_default()) {
    GdkMonitor* ecran = gdk_display_get_primary_monitor(affichage);
    if (!ecran && gdk_display_get_n_monitors(affichage) > 0) ecran = gdk_display_get_monitor(affichage, 0);
    if (ecran) {
      GdkRectangle zone;
      gdk_monitor_get_workarea(ecran, &zone);
      if (zone.width > 0 && zone.height > 0) {
        largeur = std::min(largeur, zone.width);
        hauteur = std::min(hauteur, zone.height);
      }
    }
  }
  gtk_window_set_default_size(f, largeur, hauteur);
  GdkGeometry geo{};
  geo.min_width = std::min(rf.largeurMin, largeur);
  geo.min_height = std::min(rf.hauteurMin, hauteur);
  gtk_window_set_geometry_hints(f, nullptr, &geo, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(f, rf.redimensionnable);
  if (rf.centree) gtk_window_set_position(f, GTK_WIN_POS_CENTER);
  GList* icones = nullptr;
  for (const char* n : {"16", "32", "48", "64", "256"})
    if (GdkPixbuf* p = lireIcone(std::string("/quilvor-") + n + ".png")) icones = g_list_append(icones, p);
  gtk_window_set_icon_list(f, icones);
  g_list_free_full(icones, g_object_unref);
  gtk_container_add(GTK_CONTAINER(c.fenetre), GTK_WIDGET(c.vue));
  g_signal_connect(c.fenetre, "delete-event", G_CALLBACK(surFermetureFenetre), nullptr);
  impression::brancher(c.vue, f);

  c.pageInitiale = crochets::pageInitiale();
  if (c.pageInitiale.empty()) c.pageInitiale = rf.page;
  webkit_web_view_load_uri(c.vue, (std::string(kOrigineLocale) + "/" + c.pageInitiale).c_str());
  gtk_widget_show_all(c.fenetre);
  gtk_widget_grab_focus(GTK_WIDGET(c.vue));
  crochets::fenetrePrete(f);
}

// The installer of an update failed and started this program again: the
// reason, told in a box once the window is there.
constexpr const char* kVariableEchecMiseAJour = "QUILVOR_ECHEC_MISE_A_JOUR";
constexpr std::size_t kLongueurMaxRaison = 600;

std::string lireEchecMiseAJour() {
  const char* v = std::getenv(kVariableEchecMiseAJour);
  std::string r = v ? v : "";
  // Never passed on: neither to the web view's processes nor to a restart.
  ::unsetenv(kVariableEchecMiseAJour);
  if (r.size() > kLongueurMaxRaison) r.resize(kLongueurMaxRaison);
  gchar* valide = g_utf8_make_valid(r.c_str(), static_cast<gssize>(r.size()));
  std::string propre;
  for (const char* p = valide; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 || *p == '\n') propre += *p;
  g_free(valide);
  return propre;
}

void direEchecMiseAJour(const std::string& raison) {
  if (raison.empty()) return;
  boiteMessage("La mise à jour de QUILVOR n'a pas pu être installée : " + raison +
                   ".\n\nLa version déjà installée a été rouverte ; vos données n'ont pas été touchées.",
               "error", false, [](bool) {});
}

struct DonneesContexte {
  const TableActifs* actifs;
  RepertoiresSysteme systeme;
  std::unique_ptr<Contexte> contexte;
};

}  // namespace

int lancerCoquille(int argc, char** argv) {
  Coquille c;
  g = &c;
  for (int i = 0; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  c.echecMiseAJour = lireEchecMiseAJour();

  // 1. The per-launch invoke key (kept in memory only).
  c.cle = tirerCleInvocation();
  crochets::cleTiree(c.cle);
  // 2-3. The bridge script and the services (fs, dialog, store, updater,
  // process) are registered with the web view's content when it is built.

  // 4. The application context, built on a thread of its own with 8 MiB of
  // stack; the main thread waits for it.
  DonneesContexte donnees{&tableActifsPage,
                          {g_get_user_config_dir(), g_get_user_data_dir(), g_get_user_cache_dir()},
                          nullptr};
  pthread_attr_t attributs;
  pthread_t fil;
  if (pthread_attr_init(&attributs) != 0 || pthread_attr_setstacksize(&attributs, kPileContexte) != 0 ||
      pthread_create(&fil, &attributs,
                     [](void* p) -> void* {
                       auto* d = static_cast<DonneesContexte*>(p);
                       d->contexte = std::make_unique<Contexte>(contexteCoquille(*d->actifs, d->systeme));
                       return nullptr;
                     },
                     &donnees) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::_Exit(1);
  }
  pthread_join(fil, nullptr);
  pthread_attr_destroy(&attributs);
  c.contexte = std::move(donnees.contexte);
  c.contexte->miseAJour.dossierTemporaire = g_get_tmp_dir();
  crochets::reglerMiseAJour(c.contexte->miseAJour);
  c.pont = std::make_unique<Pont>(c.cle, *c.contexte);

  // 5. The application: window "main" with its web view and the bridge,
  // built when the application is activated. One instance runs per user:
  // a second launch activates the first one (its window comes forward)
  // and ends, so two processes never share the web view's data.
  GError* e = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &e)) {
    std::string d = e && e->message ? e->message : "impossible d'initialiser l'interface graphique";
    if (e) g_error_free(e);
    echecLancement(d);
  }
  c.application = gtk_application_new(c.contexte->identite.identifiant.c_str(), GApplicationFlags(0));
  if (!c.application) echecLancement("identifiant d'application invalide");
  g_signal_connect(c.application, "activate", G_CALLBACK(+[](GApplication*, gpointer) {
    if (!g->fenetre) {
      construireApplication(*g);
      direEchecMiseAJour(std::exchange(g->echecMiseAJour, std::string()));
      return;
    }
    if (g->fermeture) return;
    gtk_window_present(GTK_WINDOW(g->fenetre));
    crochets::fenetreAuPremierPlan();
  }), nullptr);
  // The session's end (SIGTERM) closes the window as its close button does,
  // so that the page's leaving steps run.
  g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean {
    if (g->fenetre) gtk_window_close(GTK_WINDOW(g->fenetre));
    else quitter();
    return G_SOURCE_CONTINUE;
  }, nullptr);

  // 6. The event loop, until the window has closed. The program takes no
  // option of its own: only its name goes to the application.
  char* seul[] = {argv[0], nullptr};
  g_application_run(G_APPLICATION(c.application), 1, seul);

  if (c.fenetre) gtk_widget_destroy(c.fenetre);
  if (c.contexteWeb) g_object_unref(c.contexteWeb);
  g_object_unref(c.application);
  // The web view's processes end with their connection; wait for them
  // (at most a second) so that none outlives the program.
  for (int i = 0; i < 100; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    int statut;
    pid_t p = ::waitpid(-1, &statut, WNOHANG);
    if (p < 0 && errno == ECHILD) break;
    if (p == 0) g_usleep(10000);
  }
  int code = c.codeSortie;
  if (c.redemarrer) {
    std::vector<char*> args;
    for (auto& a : c.arguments) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv("/proc/self/exe", args.data());
  }
  g = nullptr;
  return code;
}

}  // namespace qv::coquille
