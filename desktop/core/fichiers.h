// File operations of the fs service, on paths that the scope has already
// accepted (absolute and canonical). Failures throw ErreurFichier with a
// French message that names the path as the page gave it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::coquille {

// Largest file the page may read and largest request body it may send
// (a file to write): the page's files are quotes, settings and the offline
// cache, a few megabytes at most; a larger one is refused with a message
// rather than taken whole into memory.
constexpr std::size_t kTailleMaxFichier = 64u * 1024 * 1024;

// "<quoi> fait 70 Mo : au-delà de la limite de 64 Mo de QUILVOR."
std::string messageTropVolumineux(const std::string& quoi, unsigned long long octets);

struct ErreurFichier : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct EntreeDossier {
  std::string nom;
  bool dossier = false, fichier = false, lien = false;
};

bool existeChemin(const std::string& chemin);
// recursif: every missing parent is made and an existing folder is no error.
void creerDossier(const std::string& chemin, bool recursif, const std::string& nom);
// Refused above kTailleMaxFichier.
std::string lireFichier(const std::string& chemin, const std::string& nom);
// The whole content is replaced through a temporary file of the same folder,
// so a failed write never leaves half a file. The parent folder must exist.
void ecrireFichier(const std::string& chemin, const std::string& octets, const std::string& nom);
// The bytes added at the end of the file (made when missing), so that a
// large file can reach the disk in several calls; refused when the file
// would pass kTailleMaxFichier, or is not a regular file. The parent folder
// must exist.
void ajouterAuFichier(const std::string& chemin, const std::string& octets, const std::string& nom);
// A file, or an empty folder; with recursif, a folder and its content.
void supprimerChemin(const std::string& chemin, bool recursif, const std::string& nom);
std::vector<EntreeDossier> listerDossier(const std::string& chemin, const std::string& nom);
void renommerChemin(const std::string& de, const std::string& vers, const std::string& nomDe,
                    const std::string& nomVers);
void copierFichier(const std::string& de, const std::string& vers, const std::string& nomDe,
                   const std::string& nomVers);

}  // namespace qv::coquille
