/*
 * Builds the texts and small decisions of saving a quote: names of downloaded files, whether an
 * open quote is worth keeping, the status and error messages of a save, the header title, the
 * reading of the copy-format answer and the closing-screen markup. Each function works only on its
 * arguments and the model and markup helpers, and keeps no state of its own, so the page layer may
 * call them in any order.
 */
#include "saving/enregistrement.h"

#include "model/bidi.h"
#include "model/texte.h"
#include "model/validation.h"
#include "ui/balisage.h"

namespace qv::enregistrement {

namespace {

// The white space that String.prototype.trim removes.
bool blancJs(char32_t c) {
  // The listed code points plus the run U+2000 to U+200A count as blank, so a non-breaking space
  // or U+FEFF is blank while U+200B is not.
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trim(std::string_view s) {
  // Trims on code points rather than bytes, so multi-byte blanks such as U+3000 are recognised at
  // either end.
  std::u32string u = texte::versUtf32(s);
  std::size_t a = 0, b = u.size();
  while (a < b && blancJs(u[a])) ++a;
  while (b > a && blancJs(u[b - 1])) --b;
  return texte::versUtf8(std::u32string_view(u).substr(a, b - a));
}

// A field counts as filled only when something other than blanks remains: "  " is empty, " 0 " is
// filled.
bool renseigne(const json::Value& v) { return !trim(champTexte(v)).empty(); }

std::string numeroOuBrouillon(const json::Value& numero) {
  const std::string t = champTexte(numero);
  return t.empty() ? std::string(NUMERO_BROUILLON) : t;
}

}  // namespace

// ---- Names of produced files ------------------------------------------------

std::string numeroPourFichier(const json::Value& numero) {
  std::string t = texteSansControlesDirection(champTexte(numero));
  if (t.empty()) return "brouillon";
  // Every replaced character is ASCII, so bytes inside multi-byte UTF-8 sequences are never
  // touched; "A/12:3" becomes "A-12-3".
  for (char& c : t) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '-';
        break;
      default:
        break;
    }
  }
  return t;
}

std::string nomFichierDevis(std::string_view nomSociete, const json::Value& numero) {
  return "DEVIS_" + marqueEntreprise(nomSociete) + numeroPourFichier(numero) + ".json";
}

std::string texteCopieJson(const json::Value& document) { return json::stringify(document, 2); }

// ---- Content and checks ------------------------------------------------------

bool devisHasContent(const ChampsDevis& s) {
  // Any number other than the placeholder is enough on its own; the other fields count only when
  // their text is non-blank.
  if (!numeroEstBrouillon(s.devisNumero)) return true;
  if (renseigne(s.clientNom) || renseigne(s.objet)) return true;
  // Walks every line of every section and stops at the first filled designation, quantity or unit
  // price.
  for (const json::Value& sec : s.sections.items()) {
    for (const json::Value& l : sec["lignes"].items()) {
      if (renseigne(l["designation"]) || renseigne(l["quantite"]) || renseigne(l["pu"])) return true;
    }
  }
  return false;
}

// ---- Messages of a save --------------------------------------------------------

std::string messageLectureSeule(std::string_view raison) { return "Lecture seule : " + std::string(raison) + "."; }

std::string messageNumeroIndisponible(std::string_view erreur) {
  return "Numéro de devis indisponible : " + std::string(erreur);
}

std::string messageEnregistre(bool horsLigne, const json::Value& numero) {
  if (horsLigne) return kHorsLigne;
  return "Devis enregistré (" + numeroOuBrouillon(numero) + ")";
}

std::string messageEchecEnvoi(ClasseErreur classe, std::string_view parNom, std::string_view message) {
  // Lock errors name the holder, or a generic phrase when parNom is empty; network errors ignore
  // the message; conflict and other errors both fall through to the generic text carrying the
  // service message.
  switch (classe) {
    case ClasseErreur::Verrou:
      return "Enregistrement refusé : ce devis est en cours d'édition par " +
             (parNom.empty() ? std::string("un autre utilisateur") : std::string(parNom)) + ".";
    case ClasseErreur::Reseau:
      return kConnexionImpossible;
    case ClasseErreur::Conflit:
    case ClasseErreur::Autre:
      break;
  }
  return "Enregistrement impossible : " + std::string(message);
}

std::string messageRechargementImpossible(std::string_view erreur) {
  return "Rechargement impossible : " + std::string(erreur);
}

std::string objetCopie(const json::Value& objet) { return champTexte(objet) + " (copie)"; }

std::string messageCopieEnregistree(const json::Value& objet) {
  return "Votre version a été enregistrée comme nouveau devis « " + texteIsoleSiBesoin(champTexte(objet)) +
         " » ; la version du serveur est intacte.";
}

std::string titreFichier(std::string_view societe, bool devisOuvert, const json::Value& numero,
                         const json::Value& objet) {
  const std::string nom(societe);
  // With no quote open the title is the company alone behind the cloud mark, or empty when there
  // is no company name.
  if (!devisOuvert) return nom.empty() ? std::string() : "☁ " + nom;
  std::string t = "☁ ";
  if (!nom.empty()) t += nom + " · ";
  // With company "Société X", number "D-12" and object "Villa", the title is "☁ Société X · DEVIS
  // D-12 — Villa".
  t += "DEVIS " + numeroOuBrouillon(numero);
  const std::string o = champTexte(objet);
  if (!o.empty()) t += " — " + o;
  return t;
}

// ---- Copies and files ----------------------------------------------------------

FormatCopie lireChoixFormat(const std::optional<std::string>& reponse) {
  // A cancelled prompt and an empty answer both mean no copy; otherwise blanks around the answer
  // are ignored, so " 2 " selects Word while "12" is invalid.
  if (!reponse || reponse->empty()) return FormatCopie::Aucun;
  const std::string r = trim(*reponse);
  if (r == "1") return FormatCopie::Json;
  if (r == "2") return FormatCopie::Word;
  return FormatCopie::Invalide;
}

std::string ecranFermetureHTML(bool enregistre) {
  namespace b = balise;
  std::string h;
  // Two nested divs are opened here and both closed at the end; any element added must keep the
  // fermer calls matching the ouvrir calls in number and order.
  b::ouvrir(h, "div", {{"id", "ecranFermeture"}});
  b::ouvrirClasse(h, "div", "fermeture-boite");
  b::texteClasse(h, "div", "fermeture-marque", "QUILVOR");
  b::texteClasse(h, "div", "fermeture-devise", "Métré · Estimation · Devis");
  if (enregistre) b::texteClasse(h, "div", "fermeture-etat", kTravailEnregistre);
  b::texteClasse(h, "div", "fermeture-conseil", "Vous pouvez fermer cette fenêtre.");
  b::texte(h, "button", {{"type", "button"}, {"id", "btnFermerFinal"}}, "Fermer");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

}  // namespace qv::enregistrement
