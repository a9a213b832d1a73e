/*
 * Builds the word-processor pieces that every document shares. It derives settings from a layout
 * record and assembles the client and internal footers from a ruled empty paragraph and 7-point
 * grey runs. It also widens a table grid so that figure columns fit on one line while the flexible
 * column absorbs the difference.
 */
#include "print/docx_commun.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// Light tint of the main colour used for lot bands.
constexpr double TEINTE_LOT = 0.87;
// Grey of the footers' rule and text.
constexpr std::string_view GRIS_REGLE_PIED = "CCCCCC";
constexpr std::string_view GRIS_TEXTE_PIED = "777777";
constexpr double TAILLE_PIED = 7;
constexpr std::string_view MENTION_INTERNE = "Document interne, usage strictement professionnel";

// An empty paragraph with only a bottom border and zero spacing draws the grey rule that opens
// both footers.
std::string reglePied() {
  return _docxPara("", OptionsPara().bordureBas(GRIS_REGLE_PIED, 4).avant(0).apres(0));
}

std::string runPied(std::string_view texte) {
  return _docxRun(texte, OptionsRun().couleur(GRIS_TEXTE_PIED).taille(TAILLE_PIED));
}

}  // namespace

ReglagesDocx reglagesDocx(const json::Value& miseEnPage) {
  const std::string principale = couleurPrincipaleDoc(miseEnPage);
  const MargesDoc m = margesDoc(miseEnPage);
  return reglagesDocx(principale, teinteClaire(principale, TEINTE_LOT), {m.haut, m.bas, m.gauche, m.droite});
}

std::string _docxPiedClientXml(const PiedSociete& pied, const PiedReglages& r) {
  std::vector<std::string> parts;
  if (r.avecCoordonnees) parts.push_back(pied.l1 + "\n" + pied.l2);
  if (!r.mention.empty()) parts.push_back(r.mention);
  std::string texte;
  // Parts are separated by line breaks with no leading break. With no coordinates and no mention,
  // only the rule is emitted below.
  for (std::size_t i = 0; i < parts.size(); ++i) texte += (i ? "\n" : "") + parts[i];
  std::string c = reglePied();
  if (!texte.empty()) c += _docxPara(runPied(texte), OptionsPara().avant(60).apres(60).align("center"));
  return _docxPiedXml(c);
}

std::string _docxPiedInterneXml(const PiedSociete& pied, const PiedReglages& r) {
  std::string c = reglePied();
  if (r.avecCoordonnees) {
    // Spacing after drops to 20 when l2 follows, keeping the two company lines close together.
    c += _docxPara(runPied(pied.l1), OptionsPara().avant(60).apres(pied.l2.empty() ? 60 : 20).align("center"));
  }
  std::string texte = r.avecCoordonnees && !pied.l2.empty() ? pied.l2 + " — " : std::string();
  texte += MENTION_INTERNE;
  // Spacing before is 60 only when no l1 paragraph precedes this one, so the gap under the rule
  // stays the same.
  c += _docxPara(runPied(texte), OptionsPara().avant(r.avecCoordonnees ? 0 : 60).apres(60).align("center"));
  if (!r.mention.empty()) c += _docxPara(runPied(r.mention), OptionsPara().align("center"));
  return _docxPiedXml(c);
}

// 180 twips is the cells' fixed extra width: 2×80 margins plus 2×10 borders.
ColonneChiffres colonneDocx(int minimum) { return {static_cast<double>(minimum), 180}; }

std::vector<int> elargirColonnesDocx(std::vector<int> largeurs, const std::vector<ColonneChiffres>& besoins, std::size_t souple) {
  int total = 0, autres = 0;
  for (int w : largeurs) total += w;
  for (std::size_t i = 0; i < largeurs.size(); ++i) {
    if (i == souple) continue;
    if (i < besoins.size()) largeurs[i] = std::max(largeurs[i], static_cast<int>(std::ceil(besoins[i].largeur())));
    autres += largeurs[i];
  }
  // Example: widths {5000,1000,1500}, souple 0, needs 1200 and 1500 give 4800 for the designation,
  // keeping the total at 7500. The 600 floor can raise the total.
  largeurs[souple] = std::max(600, total - autres);
  return largeurs;
}

}  // namespace qv
