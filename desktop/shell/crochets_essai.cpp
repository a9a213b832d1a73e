// The test build (quilvor-essai): serves the bridge's test page, answers
// boxes from QUILVOR_ESSAI_BOITES ("ok,annuler,fermer"…, in order), loads
// QUILVOR_ESSAI_PAGE instead of index.html, points the page at another
// local service (QUILVOR_ESSAI_SERVICE="<origin built in> <origin>": the
// configuration script and the policy), runs the script file
// QUILVOR_ESSAI_SCRIPT in the page at document start, takes its updater
// settings from QUILVOR_ESSAI_MAJ_*, prints straight to a
// PDF in the folder QUILVOR_ESSAI_IMPRESSION, and reports on standard output,
// one line per event: CLE, TITRE, BOITE, NAVIGATEUR, FENETRE, IMPRESSION,
// ARRET, PROCESSUS.
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "shell/crochets.h"
#include "shell/script_mesure.h"

namespace qv::coquille {
extern const TableActifs tableActifsEssai;
}

namespace qv::coquille::crochets {

namespace {

std::string echapper(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\n') o += "\\n";
    else if (c == '\t') o += "\\t";
    else if (c == '\\') o += "\\\\";
    else o += c;
  }
  return o;
}

void ligne(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::deque<std::string>& reponses() {
  static std::deque<std::string> file = [] {
    std::deque<std::string> f;
    const char* v = std::getenv("QUILVOR_ESSAI_BOITES");
    std::stringstream ss(v ? v : "");
    std::string x;
    while (std::getline(ss, x, ',')) if (!x.empty()) f.push_back(x);
    return f;
  }();
  return file;
}

}  // namespace

const TableActifs* actifsSupplementaires() { return &tableActifsEssai; }

void ajusterReponse(ReponseActif& reponse) {
  const char* v = std::getenv("QUILVOR_ESSAI_SERVICE");
  if (!v) return;
  std::string s(v);
  std::size_t k = s.find(' ');
  if (k == std::string::npos || k == 0) return;
  const std::string de = s.substr(0, k), vers = s.substr(k + 1);
  auto remplacer = [&](std::string& t) {
    for (std::size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + vers.size())) t.replace(p, de.size(), vers);
  };
  remplacer(reponse.politique);
  if (reponse.type.find("javascript") != std::string::npos) remplacer(reponse.corps);
}

std::string pageInitiale() {
  const char* p = std::getenv("QUILVOR_ESSAI_PAGE");
  return p ? p : "";
}

void cleTiree(const std::string& cle) { ligne("CLE\t" + cle); }

void reglerVue(WebKitSettings* reglages, WebKitUserContentManager* contenu) {
  webkit_settings_set_enable_write_console_messages_to_stdout(reglages, TRUE);
  // QUILVOR_ESSAI_MESURE: the first contentful paint, as a title
  // "FCP <epoch ms>", for the start-up benchmark.
  if (std::getenv("QUILVOR_ESSAI_MESURE")) {
    WebKitUserScript* s = webkit_user_script_new(kScriptMesure, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contenu, s);
    webkit_user_script_unref(s);
  }
  // QUILVOR_ESSAI_SCRIPT: a test's script, run in the page of the local
  // origin before the page's own.
  if (const char* f = std::getenv("QUILVOR_ESSAI_SCRIPT")) {
    gchar* texte = nullptr;
    if (g_file_get_contents(f, &texte, nullptr, nullptr)) {
      const gchar* const origines[] = {"quilvor://localhost/*", nullptr};
      WebKitUserScript* s = webkit_user_script_new(texte, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, origines, nullptr);
      webkit_user_content_manager_add_script(contenu, s);
      webkit_user_script_unref(s);
      g_free(texte);
    }
  }
}

std::optional<int> reponseBoite(const char* genre, GtkWindow* boite, GtkWindow* parent,
                                const std::string& texte) {
  const char* titre = gtk_window_get_title(boite);
  ligne(std::string("BOITE\t") + genre + "\t" + (titre ? titre : "") + "\t" +
        (gtk_window_get_modal(boite) ? "modale" : "non-modale") + "\t" +
        (gtk_window_get_transient_for(boite) == parent ? "liee" : "libre") + "\t" + echapper(texte));
  if (reponses().empty()) return std::nullopt;
  std::string r = reponses().front();
  reponses().pop_front();
  if (r == "ok") return GTK_RESPONSE_OK;
  if (r.rfind("saisie:", 0) == 0) {
    // A prompt's answer typed in before OK.
    GtkWidget* zone = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(boite));
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(zone));
    for (GList* l = enfants; l; l = l->next)
      if (GTK_IS_ENTRY(l->data)) gtk_entry_set_text(GTK_ENTRY(l->data), r.substr(7).c_str());
    g_list_free(enfants);
    return GTK_RESPONSE_OK;
  }
  if (r == "annuler") return GTK_RESPONSE_CANCEL;
  return GTK_RESPONSE_DELETE_EVENT;  // "fermer": the box's close button
}

bool ouvrirExterne(const std::string& adresse) {
  ligne("NAVIGATEUR\t" + adresse);
  return true;
}

void titreChange(const char* titre) { ligne(std::string("TITRE\t") + (titre ? titre : "")); }

std::string dossierImpression() {
  const char* d = std::getenv("QUILVOR_ESSAI_IMPRESSION");
  return d ? d : "";
}

void impressionTerminee(const std::string& nom, bool paysage, const std::string& issue) {
  ligne("IMPRESSION\t" + nom + "\t" + (paysage ? "paysage" : "portrait") + "\t" + echapper(issue));
}

void fenetrePrete(GtkWindow* fenetre) {
  // SIGUSR1 closes the window as its close button does.
  g_unix_signal_add(SIGUSR1, [](gpointer f) -> gboolean {
    gtk_window_close(GTK_WINDOW(f));
    return G_SOURCE_CONTINUE;
  }, fenetre);
  ligne("FENETRE\tprete");
}

void fenetreAuPremierPlan() { ligne("FENETRE\tpremier-plan"); }

void pageArretee(const char* raison, std::size_t reouvertures) {
  ligne(std::string("ARRET\t") + raison + "\t" + std::to_string(reouvertures));
}

void pageRenouvelee(unsigned compte) { ligne("PROCESSUS\trenouvele\t" + std::to_string(compte)); }

// QUILVOR_ESSAI_MAJ_FLUX, QUILVOR_ESSAI_MAJ_CLE: another release feed and
// public key; QUILVOR_ESSAI_MAJ_AUTORITE: a test certificate authority
// trusted for it (verification stays on).
void reglerMiseAJour(ReglagesMiseAJour& r) {
  if (const char* f = std::getenv("QUILVOR_ESSAI_MAJ_FLUX")) r.adresses = {f};
  if (const char* c = std::getenv("QUILVOR_ESSAI_MAJ_CLE")) r.clePublique = c;
  if (const char* a = std::getenv("QUILVOR_ESSAI_MAJ_AUTORITE")) r.autoriteTest = a;
}

void menuContextuel(const std::vector<int>& actions) {
  std::string l = "MENU";
  for (int a : actions) l += "\t" + std::to_string(a);
  ligne(l);
}

}  // namespace qv::coquille::crochets
