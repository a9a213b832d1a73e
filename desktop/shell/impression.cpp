#include "shell/impression.h"

#include <cstdio>
#include <set>
#include <string>

#include "core/impression.h"
#include "shell/crochets.h"

namespace qv::coquille::impression {

namespace {

// The shell's own script world: the page cannot see or change what runs there.
constexpr const char* kMonde = "quilvor-impression";

// Runs the page's before-print steps when the shell starts a print itself
// (Ctrl+P), then tells the document's orientation and title. WebKit raises
// before-print again when it draws the sheets: that second one is held back,
// since the page's steps already ran. After the print, after-print is raised
// when WebKit did not (a cancelled dialog, a failure).
constexpr const char* kScript = R"JS((function () {
  'use strict';
  let avantFait = false;
  let apresVu = true;
  let tour = 0;
  window.addEventListener('beforeprint', function (e) {
    if (avantFait) {
      avantFait = false;
      e.stopImmediatePropagation();
    }
  }, true);
  window.addEventListener('afterprint', function () { apresVu = true; }, true);
  globalThis.__quilvorImpression = {
    preparer: function (avant) {
      tour += 1;
      apresVu = false;
      avantFait = false;
      if (avant) {
        window.dispatchEvent(new Event('beforeprint'));
        avantFait = true;
      }
      const o = document.documentElement.getAttribute('data-impression-orientation') || '';
      return o + '\n' + document.title;
    },
    // WebKit raises its after-print once the sheets are sent, which may
    // come after the shell learns that the print is over: wait for it.
    terminer: function (delai) {
      avantFait = false;
      const ce = tour;
      setTimeout(function () {
        if (ce !== tour || apresVu) return;
        apresVu = true;
        window.dispatchEvent(new Event('afterprint'));
      }, delai);
    },
  };
})();)JS";

struct Etat {
  WebKitWebView* vue = nullptr;
  GtkWindow* fenetre = nullptr;
  bool enCours = false;
  std::string nom;
  bool paysage = false;
};
Etat etat;

void evaluer(const char* script, GAsyncReadyCallback suite) {
  webkit_web_view_evaluate_javascript(etat.vue, script, -1, kMonde, nullptr, nullptr, suite, nullptr);
}

// Operations not yet ended, each ended once whatever WebKit reports
// (failed then finished, a cancelled dialog), and released once.
std::set<WebKitPrintOperation*> operations;

void terminer(WebKitPrintOperation* op, const std::string& issue) {
  if (operations.erase(op) == 0) return;
  crochets::impressionTerminee(etat.nom, etat.paysage, issue);
  // After a print WebKit raises after-print itself, a moment later; after a
  // cancelled dialog nothing was printed and it raises nothing.
  evaluer(issue == "fin" ? "__quilvorImpression.terminer(1500); true" : "__quilvorImpression.terminer(0); true",
          nullptr);
  etat.enCours = false;
  g_idle_add([](gpointer o) -> gboolean {
    g_object_unref(o);
    return G_SOURCE_REMOVE;
  }, op);
}

std::string dossierDocuments() {
  const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!d) d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return d ? d : g_get_home_dir();
}

// The file printer of GTK, whose name is translated.
const char* imprimanteFichier() { return g_dgettext("gtk30", "Print to File"); }

void montrerEchec(const std::string& message) {
  GtkWidget* b = gtk_message_dialog_new(etat.fenetre, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "L'impression a échoué : %s",
                                        message.c_str());
  gtk_window_set_title(GTK_WINDOW(b), "QUILVOR");
  g_signal_connect(b, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(b);
}

// One A4 sheet per page box: the document's orientation, no margins, full
// scale; the PDF proposed under the document's title.
void imprimer(const EtatImpression& e) {
  etat.nom = nomImpression(e.titre);
  etat.paysage = e.paysage;
  const GtkPageOrientation orientation = e.paysage ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  GtkPageSetup* mise = gtk_page_setup_new();
  gtk_page_setup_set_paper_size(mise, a4);
  gtk_page_setup_set_orientation(mise, orientation);
  gtk_page_setup_set_top_margin(mise, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(mise, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(mise, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(mise, 0, GTK_UNIT_MM);
  GtkPrintSettings* reglages = gtk_print_settings_new();
  gtk_print_settings_set_paper_size(reglages, a4);
  gtk_print_settings_set_orientation(reglages, orientation);
  gtk_print_settings_set_scale(reglages, 100);
  gtk_print_settings_set(reglages, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(reglages, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, etat.nom.c_str());
  const std::string essai = crochets::dossierImpression();
  const std::string dossier = essai.empty() ? dossierDocuments() : essai;
  gtk_print_settings_set(reglages, GTK_PRINT_SETTINGS_OUTPUT_DIR, dossier.c_str());
  gtk_paper_size_free(a4);

  WebKitPrintOperation* op = webkit_print_operation_new(etat.vue);
  webkit_print_operation_set_page_setup(op, mise);
  webkit_print_operation_set_print_settings(op, reglages);
  g_object_unref(mise);
  g_object_unref(reglages);
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation* o, GError* err, gpointer) {
    const std::string message = err && err->message ? err->message : "erreur inconnue";
    if (operations.count(o)) montrerEchec(message);
    terminer(o, "echec\t" + message);
  }), nullptr);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer) { terminer(o, "fin"); }),
                   nullptr);
  operations.insert(op);

  if (!essai.empty()) {
    // The test build prints straight to a PDF in that folder.
    GtkPrintSettings* s = webkit_print_operation_get_print_settings(op);
    gtk_print_settings_set_printer(s, imprimanteFichier());
    webkit_print_operation_print(op);
    return;
  }
  if (webkit_print_operation_run_dialog(op, etat.fenetre) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
    terminer(op, "annulee");
}

void surPreparation(GObject* source, GAsyncResult* resultat, gpointer) {
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), resultat, &err);
  EtatImpression e;
  if (v && jsc_value_is_string(v)) {
    gchar* s = jsc_value_to_string(v);
    e = lireEtatImpression(s);
    g_free(s);
  } else {
    // Without the page's answer the print still goes ahead, as the web
    // view shows it, under the window's title.
    std::fprintf(stderr, "QUILVOR : préparation de l'impression : %s\n", err && err->message ? err->message : "?");
    const char* t = webkit_web_view_get_title(etat.vue);
    e.titre = t ? t : "";
  }
  if (err) g_error_free(err);
  if (v) g_object_unref(v);
  imprimer(e);
}

void demarrer(bool avant) {
  if (etat.enCours) return;
  etat.enCours = true;
  evaluer(avant ? "__quilvorImpression.preparer(true)" : "__quilvorImpression.preparer(false)", surPreparation);
}

// window.print() of the page: its print driver has already drawn the
// document and set its title and orientation. The web view's own print is
// replaced by the shell's, started once the page's call has returned.
gboolean surImpressionPage(WebKitWebView*, WebKitPrintOperation*, gpointer) {
  g_idle_add([](gpointer) -> gboolean {
    demarrer(false);
    return G_SOURCE_REMOVE;
  }, nullptr);
  return TRUE;
}

// Ctrl+P: the page's before-print steps first (the client quote, its title
// and orientation), then the print.
gboolean surTouche(GtkWidget*, GdkEventKey* ev, gpointer) {
  const guint mods = ev->state & gtk_accelerator_get_default_mod_mask();
  if (mods == GDK_CONTROL_MASK && (ev->keyval == GDK_KEY_p || ev->keyval == GDK_KEY_P)) {
    demarrer(true);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void preparerContenu(WebKitUserContentManager* contenu, WebKitSettings* reglages) {
  webkit_settings_set_print_backgrounds(reglages, TRUE);
  const gchar* const origines[] = {"quilvor://localhost/*", nullptr};
  WebKitUserStyleSheet* style =
      webkit_user_style_sheet_new(kFeuilleStyleImpression, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, origines, nullptr);
  webkit_user_content_manager_add_style_sheet(contenu, style);
  webkit_user_style_sheet_unref(style);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kMonde, origines,
      nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
}

void brancher(WebKitWebView* vue, GtkWindow* fenetre) {
  etat.vue = vue;
  etat.fenetre = fenetre;
  g_signal_connect(vue, "print", G_CALLBACK(surImpressionPage), nullptr);
  g_signal_connect(fenetre, "key-press-event", G_CALLBACK(surTouche), nullptr);
}

}  // namespace qv::coquille::impression
