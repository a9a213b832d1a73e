#include "saving/enregistrement.h"

#include "company/societe.h"
#include "model/texte.h"
#include "model/validation.h"

namespace qv::enregistrement {

namespace {

// The white space that String.prototype.trim removes.
bool blancJs(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trim(std::string_view s) {
  std::u32string u = texte::versUtf32(s);
  std::size_t a = 0, b = u.size();
  while (a < b && blancJs(u[a])) ++a;
  while (b > a && blancJs(u[b - 1])) --b;
  return texte::versUtf8(std::u32string_view(u).substr(a, b - a));
}

bool renseigne(const json::Value& v) { return !trim(champTexte(v)).empty(); }

std::string numeroOuBrouillon(const json::Value& numero) {
  const std::string t = champTexte(numero);
  return t.empty() ? std::string(NUMERO_BROUILLON) : t;
}

}  // namespace

// ---- Names of produced files ------------------------------------------------

std::string marqueEntreprise(std::string_view nomSociete) {
  // Blanks at either end become dashes below and are removed with them, so
  // the trim of the name needs no step of its own.
  std::u32string sansMarques;
  for (char32_t c : texte::nfd(texte::versUtf32(nomSociete))) {
    if (c >= 0x300 && c <= 0x36F) continue;
    sansMarques.push_back(c);
  }
  const std::u32string majuscules = texte::versUtf32(texte::majuscules(texte::versUtf8(sansMarques)));
  std::string r;
  bool tiret = false;
  for (char32_t c : majuscules) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
      r.push_back(static_cast<char>(c));
      tiret = false;
    } else if (!tiret) {
      r.push_back('-');
      tiret = true;
    }
  }
  std::size_t debut = r.find_first_not_of('-');
  if (debut == std::string::npos) return "";
  r = r.substr(debut);
  while (!r.empty() && r.back() == '-') r.pop_back();
  if (r.size() > 24) r.resize(24);
  while (!r.empty() && r.back() == '-') r.pop_back();
  return r.empty() ? std::string() : r + "_";
}

std::string numeroPourFichier(const json::Value& numero) {
  std::string t = champTexte(numero);
  if (t.empty()) return "brouillon";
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
  if (!numeroEstBrouillon(s.devisNumero)) return true;
  if (renseigne(s.clientNom) || renseigne(s.objet)) return true;
  for (const json::Value& sec : s.sections.items()) {
    for (const json::Value& l : sec["lignes"].items()) {
      if (renseigne(l["designation"]) || renseigne(l["quantite"]) || renseigne(l["pu"])) return true;
    }
  }
  return false;
}

std::string messageCorrection(const std::vector<std::string>& problemes) {
  return "Veuillez corriger les données suivantes avant de continuer :\n\n" + presenterErreurs(problemes);
}

std::string questionIncoherences(const std::vector<std::string>& problemes) {
  return "Ce devis contient des données incohérentes :\n\n" + presenterErreurs(problemes) +
         "\n\nEnregistrer quand même ?";
}

bool donneesEconomiquesValides(const ChampsDevis& s, bool bloquant, Dialogues& d) {
  const std::vector<std::string> problemes = validateEconomicState(s);
  if (problemes.empty()) return true;
  if (bloquant) {
    d.alerter(messageCorrection(problemes));
    return false;
  }
  // Saving is never forbidden: refusing would lose the work in progress.
  return d.confirmer(questionIncoherences(problemes));
}

bool devisPretAEtreRemis(const State& s, std::string_view action, Dialogues& d,
                         const std::function<void()>& ouvrirSociete) {
  const std::string a(action);
  if (!societeRenseignee(s.societe)) {
    d.alerter("Renseignez d'abord votre entreprise avant de " + a +
              ".\n\nNom, adresse et coordonnées figurent sur chaque devis : sans elles, le document ne "
              "permettrait pas au client de vous identifier.\n\nLa fiche s'ouvre : Réglages ▸ Mon entreprise.");
    if (ouvrirSociete) ouvrirSociete();
    return false;
  }
  if (!donneesEconomiquesValides(s, true, d)) return false;
  bool retenue = false;
  std::size_t incompletes = 0;
  for (const json::Value& sec : s.sections.items()) {
    if (!lignesRetenues(sec).empty()) retenue = true;
    incompletes += lignesIncompletes(sec).size();
  }
  if (!retenue) {
    d.alerter("Le devis est vide : ajoutez au moins une ligne avant de " + a + ".");
    return false;
  }
  if (incompletes > 0) {
    return d.confirmer(std::to_string(incompletes) +
                       " ligne(s) ont un prix mais pas de désignation.\n\nElles ne figureront pas sur le devis "
                       "et ne sont pas comptées dans le total.\n\nContinuer quand même ?");
  }
  return true;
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
  return "Votre version a été enregistrée comme nouveau devis « " + champTexte(objet) +
         " » ; la version du serveur est intacte.";
}

std::string titreFichier(std::string_view societe, bool devisOuvert, const json::Value& numero,
                         const json::Value& objet) {
  const std::string nom(societe);
  if (!devisOuvert) return nom.empty() ? std::string() : "☁ " + nom;
  std::string t = "☁ ";
  if (!nom.empty()) t += nom + " · ";
  t += "DEVIS " + numeroOuBrouillon(numero);
  const std::string o = champTexte(objet);
  if (!o.empty()) t += " — " + o;
  return t;
}

// ---- Copies and files ----------------------------------------------------------

FormatCopie lireChoixFormat(const std::optional<std::string>& reponse) {
  if (!reponse || reponse->empty()) return FormatCopie::Aucun;
  const std::string r = trim(*reponse);
  if (r == "1") return FormatCopie::Json;
  if (r == "2") return FormatCopie::Word;
  return FormatCopie::Invalide;
}

std::string ecranFermetureHTML(bool enregistre) {
  std::string h =
      "<div id=\"ecranFermeture\" style=\"position:fixed;inset:0;min-height:100vh;display:flex;"
      "align-items:center;justify-content:center;background:#1F3864;color:#fff;font-size:15px;"
      "line-height:1.6;font-family:'Segoe UI',Arial,sans-serif;text-align:center;\">"
      "<div style=\"max-width:460px;padding:30px;\">"
      "<div style=\"font-size:30px;font-weight:800;letter-spacing:0.5px;\">QUILVOR</div>"
      "<div style=\"font-size:10px;text-transform:uppercase;letter-spacing:2.5px;opacity:0.7;"
      "margin-bottom:18px;\">Métré · Estimation · Devis</div>";
  if (enregistre) h += "<div style=\"font-size:16px;\">" + std::string(kTravailEnregistre) + "</div>";
  h += "<div style=\"opacity:0.85;margin-bottom:18px;\">Vous pouvez fermer cette fenêtre.</div>"
       "<button type=\"button\" id=\"btnFermerFinal\" style=\"background:#fff;color:#1F3864;"
       "font-weight:bold;padding:10px 22px;border-radius:4px;border:none;cursor:pointer;\">Fermer</button>"
       "</div></div>";
  return h;
}

}  // namespace qv::enregistrement
