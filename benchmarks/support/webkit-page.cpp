// The WebKitGTK side of benchmarks/support/webkit.mjs (read that file's
// header for the node API): a GTK 3 + WebKitGTK 4.1 program that opens
// pages in windows of its own and obeys commands read on standard input,
// one per line, answering each on standard output.
//
// Command:  <id> <verb> <page> <argument, base64>
//   page     open window <page>; argument "width height"
//   script   add a user script run at document start in <page>'s top frame
//            (before the next load)
//   aller    load the URL; answered when the load finishes (or fails)
//   recharger reload the page as its location.reload() does; answered when
//            the load finishes (with --coquille, once the page has loaded
//            in its new web process)
//   appel    run the body of an async JavaScript function in <page>, awaiting
//            its promise; the body returns a string (the node side sends a
//            body that returns JSON.stringify of its result)
//   capture  write a PNG of the visible part of <page> to the path
//   touche   a key pressed and released in <page>, as the keyboard sends it
//            (GDK key name: "7", "BackSpace"); answered once GTK has handed
//            it to the web view, before the page has handled it
//   chercher find the text in <page> as the view's find bar does (case
//            insensitive, wrapping), the first match selected and shown;
//            answered with the number of matches (0 when none)
//   fermer   close <page>'s window
// Answer:   <id> ok <text>   or   <id> err <message, base64>
// At start: 0 pret <process id>. Ends when standard input closes.
//
// Pages share one ephemeral web context (no data left on disk between runs),
// with WebKit's default settings, or with --coquille the desktop shell's
// (desktop/shell/contexte_web.h: the cache model, no hardware
// acceleration; desktop/shell/
// nouveau_processus.h: a reload runs the page in a new web process).
// With a folder as first argument, the custom scheme quilvor:// serves its
// files the way the desktop shell does (registered secure and CORS-enabled,
// HTML answered with the policy of <folder>/csp.txt, index.html for any path
// that names no file).
// usage: webkit-page [--coquille] [page folder]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "dossier_page.h"
#include "../../desktop/shell/contexte_web.h"
#include "../../desktop/shell/nouveau_processus.h"

namespace {

std::string dossier;
std::string politique;
WebKitWebContext* contexte = nullptr;
bool coquille = false;

struct Page {
  GtkWidget* fenetre = nullptr;
  WebKitWebView* vue = nullptr;
  WebKitUserContentManager* contenu = nullptr;
  long chargement = -1;  // id of the command waiting for the load, or -1
  std::string echec;     // why the pending load failed, if it did
};
std::map<long, Page> pages;

void repondre(long id, bool ok, const std::string& texte) {
  if (ok) {
    std::printf("%ld ok %s\n", id, texte.c_str());
  } else {
    gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(texte.data()), texte.size());
    std::printf("%ld err %s\n", id, b);
    g_free(b);
  }
  std::fflush(stdout);
}

void surRequete(WebKitURISchemeRequest* requete, gpointer) { banc::repondreDepuisDossier(requete, dossier, politique); }

void surChargement(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer donnee) {
  Page& p = pages[GPOINTER_TO_INT(donnee)];
  if (evenement != WEBKIT_LOAD_FINISHED || p.chargement < 0 || p.vue != vue) return;
  if (qv::coquille::enRenouvellement(vue)) return;  // the page left, not yet loaded again
  long id = p.chargement;
  p.chargement = -1;
  if (p.echec.empty()) repondre(id, true, "");
  else repondre(id, false, p.echec);
  p.echec.clear();
}

gboolean surEchec(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* e, gpointer donnee) {
  Page& p = pages[GPOINTER_TO_INT(donnee)];
  if (p.chargement >= 0) p.echec = std::string("chargement de ") + uri + " : " + e->message;
  return FALSE;
}

void surFinProcessus(WebKitWebView* vue, WebKitWebProcessTerminationReason, gpointer donnee) {
  Page& p = pages[GPOINTER_TO_INT(donnee)];
  if (qv::coquille::enRenouvellement(vue)) return;
  if (p.chargement >= 0) {
    repondre(p.chargement, false, "processus web terminé");
    p.chargement = -1;
  }
}

void ouvrir(long id, long n, const std::string& arg) {
  int largeur = 1280, hauteur = 900;
  std::sscanf(arg.c_str(), "%d %d", &largeur, &hauteur);
  Page& p = pages[n];
  p.contenu = webkit_user_content_manager_new();
  WebKitSettings* reglages = webkit_settings_new();
  if (coquille) qv::coquille::reglerMoteur(reglages);
  p.vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte,
                                       "user-content-manager", p.contenu, "settings", reglages, nullptr));
  g_object_unref(reglages);
  if (coquille) qv::coquille::renouvelerAuRechargement(p.vue, nullptr, nullptr);
  g_signal_connect(p.vue, "load-changed", G_CALLBACK(surChargement), GINT_TO_POINTER(n));
  g_signal_connect(p.vue, "load-failed", G_CALLBACK(surEchec), GINT_TO_POINTER(n));
  g_signal_connect(p.vue, "web-process-terminated", G_CALLBACK(surFinProcessus), GINT_TO_POINTER(n));
  p.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(p.fenetre), largeur, hauteur);
  gtk_container_add(GTK_CONTAINER(p.fenetre), GTK_WIDGET(p.vue));
  gtk_widget_show_all(p.fenetre);
  repondre(id, true, "");
}

struct Appel {
  long id;
};

void finAppel(GObject* source, GAsyncResult* resultat, gpointer donnee) {
  Appel* a = static_cast<Appel*>(donnee);
  GError* e = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), resultat, &e);
  if (!v) {
    repondre(a->id, false, e ? e->message : "échec de l'appel");
    if (e) g_error_free(e);
  } else {
    if (jsc_value_is_string(v)) {
      gchar* s = jsc_value_to_string(v);
      repondre(a->id, true, s);
      g_free(s);
    } else {
      repondre(a->id, true, "{}");
    }
    g_object_unref(v);
  }
  delete a;
}

void finCapture(GObject* source, GAsyncResult* resultat, gpointer donnee) {
  auto* a = static_cast<std::pair<long, std::string>*>(donnee);
  GError* e = nullptr;
  cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), resultat, &e);
  if (!s) {
    repondre(a->first, false, e ? e->message : "échec de la capture");
    if (e) g_error_free(e);
  } else {
    cairo_status_t st = cairo_surface_write_to_png(s, a->second.c_str());
    cairo_surface_destroy(s);
    if (st == CAIRO_STATUS_SUCCESS) repondre(a->first, true, "");
    else repondre(a->first, false, cairo_status_to_string(st));
  }
  delete a;
}

// The find controller answers once per search, with what it found.
void surTrouve(WebKitFindController* f, guint nombre, gpointer donnee) {
  const long id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(f), "qv-id"));
  if (id >= 0) repondre(id, true, std::to_string(nombre));
  g_object_set_data(G_OBJECT(f), "qv-id", GINT_TO_POINTER(-1));
}
void surPasTrouve(WebKitFindController* f, gpointer donnee) { surTrouve(f, 0, donnee); }

// A key event built as the keyboard's, given to GTK's main dispatch: the
// window passes it to its focus widget, the web view.
void envoyerTouche(Page& p, guint keyval, GdkEventType type) {
  GdkDisplay* ecran = gtk_widget_get_display(p.fenetre);
  GdkEvent* ev = gdk_event_new(type);
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(p.fenetre)));
  ev->key.send_event = FALSE;
  ev->key.time = GDK_CURRENT_TIME;
  ev->key.keyval = keyval;
  GdkKeymapKey* cles = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(ecran), keyval, &cles, &n) && n > 0) {
    ev->key.hardware_keycode = static_cast<guint16>(cles[0].keycode);
    ev->key.group = static_cast<guint8>(cles[0].group);
  }
  g_free(cles);
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(ecran)));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

void executer(const std::string& ligne) {
  std::istringstream in(ligne);
  long id = 0, n = 0;
  std::string verbe, b64;
  in >> id >> verbe >> n >> b64;
  gsize taille = 0;
  guchar* octets = b64.empty() ? nullptr : g_base64_decode(b64.c_str(), &taille);
  std::string arg(reinterpret_cast<const char*>(octets ? octets : reinterpret_cast<const guchar*>("")), taille);
  g_free(octets);
  if (verbe == "page") return ouvrir(id, n, arg);
  auto it = pages.find(n);
  if (it == pages.end() || !it->second.vue) return repondre(id, false, "page inconnue");
  Page& p = it->second;
  if (verbe == "script") {
    WebKitUserScript* s = webkit_user_script_new(arg.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(p.contenu, s);
    webkit_user_script_unref(s);
    repondre(id, true, "");
  } else if (verbe == "aller") {
    if (p.chargement >= 0) repondre(p.chargement, false, "chargement remplacé");
    p.chargement = id;
    p.echec.clear();
    webkit_web_view_load_uri(p.vue, arg.c_str());
  } else if (verbe == "recharger") {
    if (p.chargement >= 0) repondre(p.chargement, false, "chargement remplacé");
    p.chargement = id;
    p.echec.clear();
    webkit_web_view_reload(p.vue);
  } else if (verbe == "appel") {
    webkit_web_view_call_async_javascript_function(p.vue, arg.c_str(), static_cast<gssize>(arg.size()), nullptr,
                                                   nullptr, nullptr, nullptr, finAppel, new Appel{id});
  } else if (verbe == "capture") {
    webkit_web_view_get_snapshot(p.vue, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 finCapture, new std::pair<long, std::string>(id, arg));
  } else if (verbe == "touche") {
    const guint keyval = gdk_keyval_from_name(arg.c_str());
    if (keyval == GDK_KEY_VoidSymbol) return repondre(id, false, "touche inconnue : " + arg);
    gtk_window_present(GTK_WINDOW(p.fenetre));
    if (!gtk_widget_has_focus(GTK_WIDGET(p.vue))) gtk_widget_grab_focus(GTK_WIDGET(p.vue));
    envoyerTouche(p, keyval, GDK_KEY_PRESS);
    envoyerTouche(p, keyval, GDK_KEY_RELEASE);
    repondre(id, true, "");
  } else if (verbe == "chercher") {
    WebKitFindController* f = webkit_web_view_get_find_controller(p.vue);
    if (!g_object_get_data(G_OBJECT(f), "qv-branche")) {
      g_signal_connect(f, "found-text", G_CALLBACK(surTrouve), nullptr);
      g_signal_connect(f, "failed-to-find-text", G_CALLBACK(surPasTrouve), nullptr);
      g_object_set_data(G_OBJECT(f), "qv-branche", GINT_TO_POINTER(1));
    }
    g_object_set_data(G_OBJECT(f), "qv-id", GINT_TO_POINTER(id));
    webkit_find_controller_search(f, arg.c_str(),
                                  WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, 1000);
  } else if (verbe == "fermer") {
    if (p.chargement >= 0) repondre(p.chargement, false, "page fermée");
    gtk_widget_destroy(p.fenetre);
    g_object_unref(p.contenu);
    pages.erase(it);
    repondre(id, true, "");
  } else {
    repondre(id, false, "commande inconnue : " + verbe);
  }
}

std::string tampon;

gboolean surEntree(GIOChannel* canal, GIOCondition condition, gpointer) {
  if (condition & G_IO_IN) {
    char bloc[65536];
    gsize lus = 0;
    GIOStatus st = g_io_channel_read_chars(canal, bloc, sizeof bloc, &lus, nullptr);
    tampon.append(bloc, lus);
    for (std::size_t fin; (fin = tampon.find('\n')) != std::string::npos;) {
      std::string ligne = tampon.substr(0, fin);
      tampon.erase(0, fin + 1);
      if (!ligne.empty()) executer(ligne);
    }
    if (st == G_IO_STATUS_EOF) {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int a = 1;
  if (argc > a && std::string(argv[a]) == "--coquille") {
    WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new_ephemeral();
    contexte = qv::coquille::nouveauContexteWeb(donnees);
    g_object_unref(donnees);
    coquille = true;
    ++a;
  } else {
    contexte = webkit_web_context_new_ephemeral();
  }
  if (argc > a) {
    dossier = argv[a];
    gchar* csp = nullptr;
    if (g_file_get_contents((dossier + "/csp.txt").c_str(), &csp, nullptr, nullptr)) {
      politique = g_strstrip(csp);
      g_free(csp);
    }
    WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
    webkit_security_manager_register_uri_scheme_as_secure(securite, "quilvor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, "quilvor");
    webkit_web_context_register_uri_scheme(contexte, "quilvor", surRequete, nullptr, nullptr);
  }
  GIOChannel* canal = g_io_channel_unix_new(0);
  g_io_channel_set_encoding(canal, nullptr, nullptr);
  g_io_channel_set_buffered(canal, FALSE);
  g_io_add_watch(canal, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), surEntree, nullptr);
  std::printf("0 pret %ld\n", static_cast<long>(getpid()));
  std::fflush(stdout);
  gtk_main();
  return 0;
}
