/*
 * Turns a name suggested for a download into a clean base name, then picks an unused path for it
 * in the download folder. That path gets a " (n)" number when needed and is cut to the byte limit
 * without splitting a character. It also builds the failure text shown to the user and the script
 * that dispatches the page's download event.
 */
#include "core/telechargements.h"

#include "model/json.h"

namespace qv::coquille {

std::string nomTelechargement(std::string_view suggere) {
  // Both '/' and '\\' count as folder separators, so only the part after the last one is kept.
  std::size_t k = suggere.find_last_of("/\\");
  if (k != std::string_view::npos) suggere = suggere.substr(k + 1);
  std::string nom;
  for (unsigned char c : suggere) {
    // Drops C0 controls and DEL byte by byte; C1 controls are two UTF-8 bytes and are handled
    // next.
    if (c < 0x20 || c == 0x7f) continue;
    nom += static_cast<char>(c);
  }
  // C1 controls (U+0080 to U+009F, written C2 80 to C2 9F in UTF-8).
  for (std::size_t i = 0; i + 1 < nom.size();) {
    // After an erase, `i` stays put, so a run of several C1 pairs is removed in full.
    if (static_cast<unsigned char>(nom[i]) == 0xc2 && static_cast<unsigned char>(nom[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(nom[i + 1]) <= 0x9f)
      nom.erase(i, 2);
    else
      ++i;
  }
  // Only spaces are trimmed, not other blanks.
  std::size_t debut = nom.find_first_not_of(' ');
  std::size_t fin = nom.find_last_not_of(' ');
  nom = debut == std::string::npos ? std::string() : nom.substr(debut, fin - debut + 1);
  if (nom.empty() || nom == "." || nom == "..") return "téléchargement";
  return nom;
}

namespace {

// At most `max` bytes of `texte`, never cut inside a UTF-8 sequence.
std::string debutUtf8(const std::string& texte, std::size_t max) {
  if (texte.size() <= max) return texte;
  std::size_t k = max;
  while (k > 0 && (static_cast<unsigned char>(texte[k]) & 0xc0) == 0x80) --k;
  return texte.substr(0, k);
}

}  // namespace

std::string cheminTelechargement(const std::string& dossier, const std::string& nom,
                                 const std::function<bool(const std::string&)>& existe) {
  std::string base = nom, ext;
  std::size_t point = nom.rfind('.');
  // `point > 0` keeps a name like ".profile" whole as its base, with no extension.
  if (point != std::string::npos && point > 0) {
    base = nom.substr(0, point);
    ext = nom.substr(point);
  }
  // The name with its number, its base cut so that the whole fits; an
  // extension too long to leave room for the base is cut with it.
  auto nomAvec = [&](const std::string& numero) {
    const std::string fin = numero + ext;
    // Example: with ".txt" and " (2)", `fin` is 8 bytes, so the base is cut to 236 bytes, keeping
    // 244 in all.
    if (fin.size() < kOctetsNomTelechargement) return debutUtf8(base, kOctetsNomTelechargement - fin.size()) + fin;
    // With an extension of 244 bytes or more, base and extension are cut together and the number
    // goes at the very end.
    return debutUtf8(base + ext, kOctetsNomTelechargement - numero.size()) + numero;
  };
  std::string chemin = dossier + "/" + nomAvec("");
  // Numbering starts at 2 and stops at the first name `existe` reports free, or after 99999.
  for (int n = 2; existe(chemin) && n < 100000; ++n) chemin = dossier + "/" + nomAvec(" (" + std::to_string(n) + ")");
  return chemin;
}

std::string messageEchecTelechargement(const std::string& nom, const std::string& raison) {
  return "Téléchargement impossible : « " + nom + " » — " + raison + ".";
}

std::string scriptAvisTelechargement(const std::string& adresse, EtapeTelechargement etape,
                                     const std::string& fichier, const std::string& message) {
  json::ObjectText detail;
  detail.member("adresse", json::Value(adresse));
  detail.member("etat", json::Value(etape == EtapeTelechargement::Debut ? "debut"
                                    : etape == EtapeTelechargement::Fin ? "fin"
                                                                        : "echec"));
  detail.member("fichier", json::Value(fichier));
  detail.member("message", json::Value(message));
  // The object text from take() becomes the event's detail, inside a single script.
  return "window.dispatchEvent(new CustomEvent('quilvor-telechargement',{detail:" + detail.take() + "}));";
}

}  // namespace qv::coquille
