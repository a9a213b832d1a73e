/*
 * Writes each mail to its own file in a private folder rather than sending it. `preparer` creates
 * the folder once (0700). `envoyer` then names a file from the time and a sequence, under a mutex,
 * and creates it with mode 0600.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "contexte.h"

namespace qvs {

Courrier::Courrier(std::string dossier) : dossier_(std::move(dossier)) {}

void Courrier::preparer() {
  // An existing folder is accepted. The chmod that follows sets 0700 whatever the umask, or the
  // earlier rights of an existing folder, allowed.
  if (::mkdir(dossier_.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("dossier du courrier impossible à créer : " + dossier_ + " (" + std::strerror(errno) + ")");
  }
  ::chmod(dossier_.c_str(), 0700);
}

void Courrier::envoyer(const std::string& destinataire, const std::string& objet,
                       const std::string& corps, int64_t maintenantMs) {
  std::lock_guard<std::mutex> verrou(garde_);
  char nom[96];
  // Example: at 42 ms, as the third message, the name is /0000000000042-000003.txt. The padding
  // keeps names in time order, and the sequence separates messages of the same millisecond.
  std::snprintf(nom, sizeof nom, "/%013lld-%06llu.txt", static_cast<long long>(maintenantMs),
                static_cast<unsigned long long>(++sequence_));
  const std::string chemin = dossier_ + nom;
  const std::string texte = "À : " + destinataire + "\nObjet : " + objet + "\nDate : " +
                            isoDepuisMs(maintenantMs) + "\n\n" + corps;
  // O_EXCL refuses an existing file, so a name clash fails rather than overwriting an earlier
  // message.
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("message impossible à écrire dans le dossier du courrier");
  size_t ecrit = 0;
  // A short write continues from where it stopped; a result of zero or less closes the file and
  // throws.
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("message impossible à écrire dans le dossier du courrier");
    }
    ecrit += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace qvs
