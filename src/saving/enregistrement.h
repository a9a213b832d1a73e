// Saving the open quote, file copies and the checks before a client
// document: the texts and decisions, free of the page. The page layer
// (saving/dom/) asks the user, calls the service through the glue and draws.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "ui/documents.h"

namespace qv::enregistrement {

// ---- Names of produced files ------------------------------------------------

// The company prefix of produced file names (ui/documents.h).
using ui::marqueEntreprise;

// The quote number as file names carry it: "brouillon" when empty, and each
// of \ / : * ? " < > | replaced by "-".
std::string numeroPourFichier(const json::Value& numero);

// "DEVIS_" + prefix + number + ".json".
std::string nomFichierDevis(std::string_view nomSociete, const json::Value& numero);

// The .json copy: the document indented by two spaces (no `resume`).
std::string texteCopieJson(const json::Value& document);

// ---- Content and checks ------------------------------------------------------

// Whether the open quote holds anything worth keeping: a number other than
// the placeholder, a client name or an object, or a line with a designation,
// quantity or price typed.
bool devisHasContent(const ChampsDevis& s);

// The economic check and the common checks before any client document,
// shared by every screen that produces one (ui/documents.h).
using ui::donneesEconomiquesValides;
using ui::devisPretAEtreRemis;
using ui::messageCorrection;
using ui::questionIncoherences;

// ---- Messages of a save --------------------------------------------------------

inline constexpr const char* kAucunDevis = "Aucun devis ouvert : passez par « Projets ».";
inline constexpr const char* kHorsLigne =
    "Devis enregistré hors ligne — il sera envoyé à la reconnexion";
inline constexpr const char* kConnexionImpossible =
    "Connexion impossible : le devis n'a pas été enregistré. Réessayez dans un instant "
    "(une sauvegarde automatique est conservée sur ce poste).";
inline constexpr const char* kServeurRecharge =
    "Version du serveur rechargée — vos modifications ont été abandonnées";
inline constexpr const char* kConflitNonResolu = "Enregistrement annulé — conflit non résolu";
inline constexpr const char* kInfobulleFichier = "Devis enregistré dans l'espace QUILVOR de votre société";

std::string messageLectureSeule(std::string_view raison);
std::string messageNumeroIndisponible(std::string_view erreur);
// "Devis enregistré (" + number or "BROUILLON" + ")", or the offline text.
std::string messageEnregistre(bool horsLigne, const json::Value& numero);

// Failures of a write, by error class.
enum class ClasseErreur { Conflit, Verrou, Reseau, Autre };
// The notification for a failed write (not for a conflict, which asks).
std::string messageEchecEnvoi(ClasseErreur classe, std::string_view parNom, std::string_view message);
std::string messageRechargementImpossible(std::string_view erreur);

// The object of a conflict copy ("Villa" -> "Villa (copie)").
std::string objetCopie(const json::Value& objet);
std::string messageCopieEnregistree(const json::Value& objet);

// The header line naming the company and the open quote.
std::string titreFichier(std::string_view societe, bool devisOuvert, const json::Value& numero,
                         const json::Value& objet);

// ---- Copies and files ----------------------------------------------------------

inline constexpr const char* kQuestionFormat =
    "Format de la copie à télécharger :\n\n"
    "1 — Devis (.json) : format de travail, importable depuis l'écran Projets\n"
    "2 — Document Word (.docx) : devis client, modifiable avant envoi\n\n"
    "Saisissez 1 ou 2 :";
inline constexpr const char* kChoixInvalide = "Choix invalide : saisissez 1 ou 2.";
inline constexpr const char* kDevisCharge =
    "Devis chargé depuis le fichier — « Enregistrer » l'écrira dans le devis ouvert";
inline constexpr const char* kFichierIllisible = "Fichier illisible : ce n'est pas un devis QUILVOR valide";

enum class FormatCopie { Aucun, Json, Word, Invalide };
// The answer to the format question (nullopt: cancelled).
FormatCopie lireChoixFormat(const std::optional<std::string>& reponse);

// What leaving the application does once its save step is over.
inline constexpr const char* kTravailEnregistre = "Votre travail est enregistré.";
// The closing screen; `enregistre` adds the sentence that the work is saved.
std::string ecranFermetureHTML(bool enregistre);

}  // namespace qv::enregistrement
