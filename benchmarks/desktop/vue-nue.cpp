// The benchmark's reference: a bare GTK 3 + WebKitGTK window of the same
// size loading a page from a file, reporting its first contentful paint as
// a line "FCP <epoch ms>" on standard output. Ends on SIGTERM.
// usage: vue-nue <file.html>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "../../desktop/shell/script_mesure.h"

using qv::coquille::kScriptMesure;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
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
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), uri);
  g_free(uri);
  gtk_widget_show_all(f);
  gtk_main();
  return 0;
}
