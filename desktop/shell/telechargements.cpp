#include "shell/telechargements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/telechargements.h"

namespace qv::coquille::telechargements {

namespace {

WebKitWebView* vuePage = nullptr;
std::function<void(const std::string&)> alerterUtilisateur;

// What each download keeps on its object.
constexpr const char* kNom = "quilvor-nom";          // the cleaned suggested name
constexpr const char* kChemin = "quilvor-chemin";    // the reserved file
constexpr const char* kRaison = "quilvor-raison";    // why it was cancelled
constexpr const char* kAdresse = "quilvor-adresse";  // what the page asked for
constexpr const char* kEchec = "quilvor-echec";      // set once it has failed

const char* donnee(WebKitDownload* t, const char* cle) {
  return static_cast<const char*>(g_object_get_data(G_OBJECT(t), cle));
}

void retenir(WebKitDownload* t, const char* cle, const std::string& valeur) {
  g_object_set_data_full(G_OBJECT(t), cle, g_strdup(valeur.c_str()), g_free);
}

// The page that asked for the download hears where it stands.
void aviserPage(WebKitDownload* t, EtapeTelechargement etape, const std::string& message) {
  const char* adresse = donnee(t, kAdresse);
  if (!adresse || !vuePage || webkit_download_get_web_view(t) != vuePage) return;
  const char* chemin = donnee(t, kChemin);
  gchar* fichier = chemin ? g_path_get_basename(chemin) : g_strdup("");
  const std::string script = scriptAvisTelechargement(adresse, etape, fichier, message);
  g_free(fichier);
  webkit_web_view_evaluate_javascript(vuePage, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The user's download folder; empty when it cannot be made.
std::string dossierTelechargements(int& erreur) {
  const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string dossier = d ? d : std::string(g_get_home_dir()) + "/Téléchargements";
  if (g_mkdir_with_parents(dossier.c_str(), 0755) != 0) {
    erreur = errno;
    return {};
  }
  return dossier;
}

std::string raisonSysteme(int erreur) {
  switch (erreur) {
    case ENOSPC:
    case EDQUOT: return "le disque est plein";
    case EACCES:
    case EPERM:
    case EROFS: return "le dossier des téléchargements n'accepte pas d'écriture";
    case ENOTDIR:
    case ENOENT: return "le dossier des téléchargements n'existe pas et ne peut pas être créé";
    case ENAMETOOLONG: return "le chemin du dossier des téléchargements est trop long";
    default: return std::strerror(erreur);
  }
}

gboolean surDestination(WebKitDownload* telechargement, gchar* suggere, gpointer) {
  const std::string nom = nomTelechargement(suggere ? suggere : "");
  retenir(telechargement, kNom, nom);
  int erreur = 0;
  std::string dossier = dossierTelechargements(erreur);
  // The name is reserved by creating the file, so that two downloads of the
  // same name never share it and no earlier file is ever replaced.
  std::string chemin;
  for (int essai = 0; !dossier.empty() && essai < 50; ++essai) {
    chemin = cheminTelechargement(dossier, nom, [](const std::string& p) {
      struct stat st;
      return ::lstat(p.c_str(), &st) == 0;
    });
    int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    erreur = errno;
    chemin.clear();
    if (erreur != EEXIST) break;  // another name would fail the same way
  }
  if (chemin.empty()) {
    retenir(telechargement, kRaison,
            erreur == EEXIST || erreur == 0 ? "aucun nom libre dans le dossier des téléchargements"
                                            : raisonSysteme(erreur));
    webkit_download_cancel(telechargement);
    return TRUE;
  }
  retenir(telechargement, kChemin, chemin);
  gchar* uri = g_filename_to_uri(chemin.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(telechargement, TRUE);  // only over the reserved, empty file
  webkit_download_set_destination(telechargement, uri);
  g_free(uri);
  return TRUE;
}

void surDestinationCreee(WebKitDownload* t, gchar*, gpointer) {
  aviserPage(t, EtapeTelechargement::Debut, {});
}

// A download that did not end in its file: the partial file goes, the page
// hears why (its status line says it) and the user is told in a box.
void surEchec(WebKitDownload* t, GError* e, gpointer) {
  g_object_set_data(G_OBJECT(t), kEchec, GINT_TO_POINTER(1));
  // The reserved file is ours: whatever it holds is partial.
  if (const char* p = donnee(t, kChemin)) {
    ::unlink(p);
    ::unlink((std::string(p) + ".wkdownload").c_str());
  }
  const char* nom = donnee(t, kNom);
  const char* raison = donnee(t, kRaison);
  std::string pourquoi = raison ? raison : "";
  if (pourquoi.empty()) {
    if (e && g_error_matches(e, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
      pourquoi = "le fichier n'a pas pu être écrit (disque plein ou dossier inaccessible)";
    else
      pourquoi = e && e->message ? e->message : "erreur inconnue";
  }
  const std::string message = messageEchecTelechargement(nom ? nom : "", pourquoi);
  aviserPage(t, EtapeTelechargement::Echec, message);
  if (alerterUtilisateur) alerterUtilisateur(message);
}

// Also raised after a failure, which has said everything already.
void surFin(WebKitDownload* t, gpointer) {
  if (g_object_get_data(G_OBJECT(t), kEchec)) return;
  aviserPage(t, EtapeTelechargement::Fin, {});
}

void surTelechargement(WebKitWebContext*, WebKitDownload* telechargement, gpointer) {
  if (WebKitURIRequest* r = webkit_download_get_request(telechargement))
    if (const char* adresse = webkit_uri_request_get_uri(r)) retenir(telechargement, kAdresse, adresse);
  g_signal_connect(telechargement, "decide-destination", G_CALLBACK(surDestination), nullptr);
  g_signal_connect(telechargement, "created-destination", G_CALLBACK(surDestinationCreee), nullptr);
  g_signal_connect(telechargement, "failed", G_CALLBACK(surEchec), nullptr);
  g_signal_connect(telechargement, "finished", G_CALLBACK(surFin), nullptr);
}

}  // namespace

void brancher(WebKitWebContext* contexte, WebKitWebView* vue, std::function<void(const std::string&)> alerter) {
  vuePage = vue;
  alerterUtilisateur = std::move(alerter);
  g_signal_connect(contexte, "download-started", G_CALLBACK(surTelechargement), nullptr);
}

}  // namespace qv::coquille::telechargements
