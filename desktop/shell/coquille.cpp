#include "shell/coquille.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/actifs.h"
#include "core/contexte.h"
#include "core/pont.h"
#include "core/secret.h"
#include "core/telechargements.h"
#include "shell/crochets.h"
#include "shell/impression.h"

namespace qv::coquille {

extern const TableActifs tableActifsPage;

extern const TableActifs tableIcones;

namespace {

constexpr std::size_t kPileContexte = 8 * 1024 * 1024;  // 8 MiB
constexpr guint kDelaiFermetureMs = 2000;

[[noreturn]] void echecLancement(const std::string& description) {
  std::string ligne = "erreur au lancement de QUILVOR: " + description + "\n";
  ssize_t n = ::write(STDERR_FILENO, ligne.data(), ligne.size());
  (void)n;
  std::_Exit(1);
}

struct Coquille {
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
};

Coquille* g = nullptr;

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

std::string lireCorps(WebKitURISchemeRequest* requete) {
  std::string corps;
  GInputStream* flux = webkit_uri_scheme_request_get_http_body(requete);
  if (!flux) return corps;
  char tampon[65536];
  for (;;) {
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
  r.corps = lireCorps(requete);
  if (d.suite == Suite::ExecuterPrincipal) {
    if (d.service == "process") {
      terminer(requete, Pont::succesJson("null"));
      if (d.commande == "restart") g->redemarrer = true;
      else g->codeSortie = lireCodeSortie(r.corps);
      gtk_main_quit();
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
  auto* t = new Travail{requete, std::move(d), std::move(r), {}};
  g_object_ref(requete);
  GTask* tache = g_task_new(nullptr, nullptr,
                            [](GObject*, GAsyncResult* res, gpointer) {
                              auto* t = static_cast<Travail*>(g_task_get_task_data(G_TASK(res)));
                              terminer(t->requete, t->sortie);
                            },
                            nullptr);
  g_task_set_task_data(tache, t, [](gpointer p) {
    auto* t = static_cast<Travail*>(p);
    g_object_unref(t->requete);
    delete t;
  });
  g_task_run_in_thread(tache, [](GTask* tache, gpointer, gpointer donnees, GCancellable*) {
    auto* t = static_cast<Travail*>(donnees);
    t->sortie = g->pont->executerCommande(t->decision.service, t->decision.commande, t->entree);
    g_task_return_boolean(tache, TRUE);
  });
  g_object_unref(tache);
}

// ---- Native message boxes -------------------------------------------------

struct Boite {
  std::function<void(bool)> suite;
};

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
    int reponse = *forcee;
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
}

// alert and confirm of the page: a modal native box; the page's script waits
// until it is closed. prompt stays the web view's own.
gboolean surBoiteScript(WebKitWebView*, WebKitScriptDialog* dialogue, gpointer) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialogue);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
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

// ---- Navigation, new windows, downloads -----------------------------------

void ouvrirDansNavigateur(const char* uri) {
  if (!uri) return;
  char* schema = g_uri_parse_scheme(uri);
  bool web = schema && (g_ascii_strcasecmp(schema, "http") == 0 || g_ascii_strcasecmp(schema, "https") == 0);
  g_free(schema);
  if (!web) return;
  if (crochets::ouvrirExterne(uri)) return;
  GError* e = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &e)) {
    if (e) g_error_free(e);
  }
}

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

std::string dossierTelechargements() {
  const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string dossier = d ? d : std::string(g_get_home_dir()) + "/Téléchargements";
  g_mkdir_with_parents(dossier.c_str(), 0755);
  return dossier;
}

gboolean surDestination(WebKitDownload* telechargement, gchar* suggere, gpointer) {
  std::string dossier = dossierTelechargements();
  std::string nom = nomTelechargement(suggere ? suggere : "");
  // The name is reserved by creating the file, so that two downloads of the
  // same name never share it and no earlier file is ever replaced.
  std::string chemin;
  for (int essai = 0; essai < 50; ++essai) {
    chemin = cheminTelechargement(dossier, nom, [](const std::string& p) {
      struct stat st;
      return ::lstat(p.c_str(), &st) == 0;
    });
    int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    chemin.clear();
  }
  if (chemin.empty()) {
    webkit_download_cancel(telechargement);
    return TRUE;
  }
  g_object_set_data_full(G_OBJECT(telechargement), "quilvor-chemin", g_strdup(chemin.c_str()), g_free);
  g_signal_connect(telechargement, "failed", G_CALLBACK(+[](WebKitDownload* t, GError*, gpointer) {
    // Nothing was received: free the reserved name.
    auto* p = static_cast<const char*>(g_object_get_data(G_OBJECT(t), "quilvor-chemin"));
    struct stat st;
    if (p && ::stat(p, &st) == 0 && st.st_size == 0) ::unlink(p);
  }), nullptr);
  gchar* uri = g_filename_to_uri(chemin.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(telechargement, TRUE);  // only over the reserved, empty file
  webkit_download_set_destination(telechargement, uri);
  g_free(uri);
  return TRUE;
}

void surTelechargement(WebKitWebContext*, WebKitDownload* telechargement, gpointer) {
  g_signal_connect(telechargement, "decide-destination", G_CALLBACK(surDestination), nullptr);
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
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void surProcessusTermine(WebKitWebView* vue, WebKitWebProcessTerminationReason raison, gpointer) {
  if (!g->fermeture && raison == WEBKIT_WEB_PROCESS_CRASHED) webkit_web_view_reload(vue);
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

void construireApplication(Coquille& c, int* argc, char*** argv) {
  GError* e = nullptr;
  if (!gtk_init_with_args(argc, argv, nullptr, nullptr, nullptr, &e)) {
    std::string d = e && e->message ? e->message : "impossible d'initialiser l'interface graphique";
    if (e) g_error_free(e);
    echecLancement(d);
  }
  const Contexte& ctx = *c.contexte;
  const ReglagesFenetre& rf = ctx.fenetres.front();

  // The web view's own data, kept across launches.
  std::string donneesVue = ctx.dossiers.webview();
  if (g_mkdir_with_parents(donneesVue.c_str(), 0700) != 0)
    echecLancement("impossible de créer le dossier de données " + donneesVue);
  WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new(
      "base-data-directory", donneesVue.c_str(), "base-cache-directory", (donneesVue + "/cache").c_str(),
      nullptr);
  c.contexteWeb = webkit_web_context_new_with_website_data_manager(donnees);
  g_object_unref(donnees);
  if (!c.contexteWeb) echecLancement("impossible de créer le contexte de la vue web");

  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(c.contexteWeb);
  webkit_security_manager_register_uri_scheme_as_secure(securite, kSchemaLocal);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchemaLocal);
  webkit_security_manager_register_uri_scheme_as_secure(securite, kSchemaPont);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchemaPont);
  webkit_web_context_register_uri_scheme(c.contexteWeb, kSchemaLocal, surPageLocale, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(c.contexteWeb, kSchemaPont, surPont, nullptr, nullptr);
  g_signal_connect(c.contexteWeb, "download-started", G_CALLBACK(surTelechargement), nullptr);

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
  impression::preparerContenu(contenu, reglages);
  crochets::reglerVue(reglages, contenu);

  c.vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", c.contexteWeb,
                                       "user-content-manager", contenu, "settings", reglages, nullptr));
  g_object_unref(contenu);
  g_object_unref(reglages);
  if (!c.vue) echecLancement("impossible de créer la vue web");
  g_signal_connect(c.vue, "decide-policy", G_CALLBACK(surDecision), nullptr);
  g_signal_connect(c.vue, "create", G_CALLBACK(surCreation), nullptr);
  g_signal_connect(c.vue, "script-dialog", G_CALLBACK(surBoiteScript), nullptr);
  g_signal_connect(c.vue, "close", G_CALLBACK(surFermetureVue), nullptr);
  g_signal_connect(c.vue, "web-process-terminated", G_CALLBACK(surProcessusTermine), nullptr);
  g_signal_connect(c.vue, "notify::title", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
    crochets::titreChange(webkit_web_view_get_title(WEBKIT_WEB_VIEW(o)));
  }), nullptr);

  c.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!c.fenetre) echecLancement("impossible de créer la fenêtre principale");
  GtkWindow* f = GTK_WINDOW(c.fenetre);
  gtk_widget_set_name(c.fenetre, rf.etiquette.c_str());
  gtk_window_set_role(f, rf.etiquette.c_str());
  gtk_window_set_title(f, rf.titre.c_str());
  gtk_window_set_default_size(f, rf.largeur, rf.hauteur);
  GdkGeometry geo{};
  geo.min_width = rf.largeurMin;
  geo.min_height = rf.hauteurMin;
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

  std::string page = crochets::pageInitiale();
  if (page.empty()) page = rf.page;
  webkit_web_view_load_uri(c.vue, (std::string(kOrigineLocale) + "/" + page).c_str());
  gtk_widget_show_all(c.fenetre);
  gtk_widget_grab_focus(GTK_WIDGET(c.vue));
  crochets::fenetrePrete(f);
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
  c.pont = std::make_unique<Pont>(c.cle, *c.contexte);

  // 5. The application: window "main" with its web view and the bridge.
  construireApplication(c, &argc, &argv);

  // 6. The event loop, until the window has closed.
  gtk_main();

  if (c.fenetre) gtk_widget_destroy(c.fenetre);
  if (c.contexteWeb) g_object_unref(c.contexteWeb);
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
