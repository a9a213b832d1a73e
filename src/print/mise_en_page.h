// Layout and orientation of the output documents: one layout record (main
// colour, page margins, logo height, footer options) for every document in
// every format, and one orientation per document. Both are company
// settings, read once at start-up into the state and stored at each change.
// This file holds the parts that need no page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr std::string_view CLE_MISE_EN_PAGE = "quilvor_mise_en_page_v1";
inline constexpr std::string_view CLE_IMPRESSION = "quilvor_impression_v1";

inline constexpr std::string_view COULEUR_DOC_DEFAUT = "1F3864";
inline constexpr double MARGE_MIN = 5, MARGE_MAX = 50;
inline constexpr double LOGO_MIN = 5, LOGO_MAX = 40;
inline constexpr std::size_t LONGUEUR_MENTION_PIED = 200;

// A document that has its own print orientation.
struct PosteImpression {
  std::string_view cle;
  std::string_view libelle;
  std::string_view defaut;  // "portrait" or "paysage"
};
// The seven documents, in the order of the orientation dialog.
const std::vector<PosteImpression>& POSTES_IMPRESSION();

// ---- Layout ---------------------------------------------------------------

json::Value miseEnPageParDefaut();
// The stored text read field by field over the defaults: a field that is
// missing, of the wrong kind or out of bounds keeps its default.
json::Value lireMiseEnPage(const std::optional<std::string>& texte);
json::Value chargerMiseEnPage(Reglages& r);
json::Value chargerMiseEnPage();
// Stores etat().miseEnPage; false when the store refused it.
bool stockerMiseEnPage(Reglages& r);
bool stockerMiseEnPage();

// Six hexadecimal digits in either case.
bool couleurHexValide(std::string_view t);
// A margin or logo height as the layout takes it: Number(v) when finite and
// within [min, max].
std::optional<double> valeurBornee(const json::Value& v, double min, double max);

struct MargesDoc {
  double haut = 14, bas = 12, gauche = 20, droite = 20;
};
MargesDoc margesDoc(const json::Value& miseEnPage);
MargesDoc margesDoc();
std::string couleurPrincipaleDoc(const json::Value& miseEnPage);
std::string couleurPrincipaleDoc();
double tailleLogoDoc(const json::Value& miseEnPage);

struct PiedReglages {
  bool avecCoordonnees = true;
  std::string mention;
};
PiedReglages piedReglages(const json::Value& miseEnPage);
PiedReglages piedReglages();

// A lighter (towards white) or darker (towards black) tint, six upper-case
// hexadecimal digits without "#".
std::string teinteClaire(std::string_view hex, double pct);
std::string teinteFoncee(std::string_view hex, double pct);

// The three document variables of the page's root element.
struct VariablesDoc {
  std::string navy;        // --doc-navy
  std::string navySubSub;  // --doc-navysubsub
  std::string logoH;       // --doc-logo-h
};
VariablesDoc variablesDoc(const json::Value& miseEnPage);

// What the layout dialog's fields hold when one of them changes.
struct ChampsMiseEnPage {
  std::string couleurHex;
  std::string margeHaut, margeBas, margeGauche, margeDroite;
  std::string tailleLogo;
  bool piedCoordonnees = true;
  std::string piedMention;
};
// The current record with every acceptable field value taken; a value out
// of bounds or unreadable keeps the previous one.
json::Value relireMiseEnPage(const json::Value& actuel, const ChampsMiseEnPage& c);
// A number of the layout record as its dialog field shows it.
std::string nombreChamp(const json::Value& v);

// ---- Orientations ---------------------------------------------------------

json::Value orientationsParDefaut();
json::Value lireOrientations(const std::optional<std::string>& texte);
json::Value chargerOrientations(Reglages& r);
json::Value chargerOrientations();
bool stockerOrientations(Reglages& r);
bool stockerOrientations();
// "paysage" when the map holds exactly "paysage" for that document, else
// "portrait".
std::string orientationDe(const json::Value& impression, std::string_view poste);
std::string orientationDe(std::string_view poste);

// The print style rule of a document in that orientation with those margins.
std::string regleOrientationCSS(bool paysage, const MargesDoc& m);

// ---- Dialog markup --------------------------------------------------------

std::string orientationHTML(const json::Value& impression);
std::string miseEnPageHTML(const json::Value& miseEnPage);

}  // namespace qv
