// The benchmark's reference: a bare GTK 3 + WebKitGTK window of the same
// size loading the same page the same way as the shell — index.html from
// the custom scheme quilvor://localhost (registered secure, like the
// shell's), its files read from the page folder on request, HTML answered
// with the page's policy header — so that the loader runs in both. Reports
// its first contentful paint as a line "FCP <epoch ms>" on standard output.
// Ends on SIGTERM.
// usage: vue-nue <page folder>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "../support/dossier_page.h"
#include "../../desktop/shell/script_mesure.h"

using qv::coquille::kScriptMesure;

namespace {

std::string dossier;
std::string politique;

void surRequete(WebKitURISchemeRequest* requete, gpointer) { banc::repondreDepuisDossier(requete, dossier, politique); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  dossier = argv[1];
  gchar* csp = nullptr;
  if (g_file_get_contents((dossier + "/csp.txt").c_str(), &csp, nullptr, nullptr)) {
    politique = g_strstrip(csp);
    g_free(csp);
  }
  WebKitWebContext* contexte = webkit_web_context_get_default();
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
  webkit_security_manager_register_uri_scheme_as_secure(securite, "quilvor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, "quilvor");
  webkit_web_context_register_uri_scheme(contexte, "quilvor", surRequete, nullptr, nullptr);
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  WebKitUserScript* s = webkit_user_script_new(kScriptMesure, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, s);
  GtkWidget* vue = webkit_web_view_new_with_user_content_manager(contenu);
  g_signal_connect(vue, "notify::title", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
    const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(o));
    if (t && g_str_has_prefix(t, "FCP ")) {
      std::printf("%s\n", t);
      std::fflush(stdout);
    }
  }), nullptr);
  GtkWidget* f = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(f), 1440, 900);
  gtk_container_add(GTK_CONTAINER(f), vue);
  g_signal_connect(f, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), "quilvor://localhost/index.html");
  gtk_widget_show_all(f);
  gtk_main();
  return 0;
}
