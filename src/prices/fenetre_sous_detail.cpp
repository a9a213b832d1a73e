/*
 * Builds the markup of a line's breakdown window and carries out its buttons: loading a catalogue
 * article into the line, copying the breakdown's price into the line's PU, detaching the
 * breakdown, and saving it as a new catalogue article. Every function works on a line record and
 * the State's catalogue. Each question goes through Dialogues, and a refused or cancelled question
 * ends the action with false or nullopt and no change. The markup and the loading step both call
 * sousDetailDeLigne first, so the line holds a breakdown record before the table is drawn or
 * replaced. Saving appends to s.catalog and then writes the catalogue through
 * enregistrerCatalogue.
 */
#include "prices/fenetre_sous_detail.h"

#include "model/bidi.h"
#include "model/constantes.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "prices/magasin.h"
#include "prices/tableau_sous_detail.h"
#include "ui/balisage.h"

namespace qv {

using json::Value;
namespace b = qv::balise;

namespace {


// A deep copy of a component list, each copy with a new identifier.
Value copierListe(const Value& liste) {
  // Entries that are not records are skipped, so the copy can be shorter than the source. The copy
  // is made through json::roundTrip, so the new article shares nothing with the line's breakdown,
  // and each copied component gets a new identifier.
  Value r = Value::array();
  for (const Value& c : liste.items()) {
    if (!c.isObject()) continue;
    Value copie = json::roundTrip(c);
    copie.set("id", nextId());
    r.push(std::move(copie));
  }
  return r;
}

// Only the lists of LISTES_SOUS_DETAIL count. A breakdown whose lists are all empty but whose loss
// or coefficient fields are set counts as empty, and it is replaced without asking.
bool aDesComposants(const Value& sd) {
  for (const auto& l : LISTES_SOUS_DETAIL)
    if (sd[l.cle].size() > 0) return true;
  return false;
}

}  // namespace

// A missing key, or a value that is not a record (null after detaching, a number), is overwritten
// with emptySousDetail(). The returned reference points into the line itself.
Value& sousDetailDeLigne(Value& ligne) {
  Value* sd = ligne.find("sousDetail");
  if (!sd || !sd->isObject()) return ligne.set("sousDetail", emptySousDetail());
  return *sd;
}

// Example: number "3.2" and designation "Enduit" give "Sous-détail de prix — N° 3.2 — Enduit". An
// empty number leaves out the "N° … — " part.
std::string titreFenetreSousDetail(const Value& ligne, std::string_view numeroArticle) {
  std::string t = "Sous-détail de prix — ";
  if (!numeroArticle.empty()) t += "N° " + std::string(numeroArticle) + " — ";
  const std::string designation = champTexte(ligne["designation"]);
  t += designation.empty() ? std::string("Article sans désignation") : designation;
  return t;
}

// Because sousDetailDeLigne runs first, merely drawing the window gives a line without a breakdown
// an empty one, even if the window is then closed. The model options carry 0-based positions in
// s.catalog, which chargerModeleDansLigne reads back.
std::string fenetreSousDetailHTML(const State& s, Value& ligne, std::string_view numeroArticle) {
  Value& sd = sousDetailDeLigne(ligne);
  const std::string titre = titreFenetreSousDetail(ligne, numeroArticle);
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "sdOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box"}, {"style", "width:" + std::to_string(LARGEUR_FENETRE_SOUS_DETAIL) + "px"}});
  h += b::teteFenetre(titre, "sd");
  b::texte(h, "div", {{"class", "sd-avis"}}, "⚠ " + std::string(MENTION_SOUS_DETAIL_INDICATIF));
  b::ouvrir(h, "div", {{"class", "sd-modele"}});
  b::texte(h, "label", {{"for", "sdModele"}}, "Charger un modèle prédéfini :");
  h += ' ';
  b::ouvrir(h, "select", {{"id", "sdModele"}});
  // The leading option has an empty value, so "Charger" pressed with nothing chosen reaches the
  // empty-choice alert.
  b::texte(h, "option", {{"value", ""}},
           "— choisir parmi les " + std::to_string(s.catalog.size()) + " sous-détails du modèle —");
  const auto& articles = s.catalog.items();
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const Value& a = articles[i];
    b::texte(h, "option", {{"value", std::to_string(i)}},
             champTexte(a["titre"]) + " (" + champTexte(a["unite"]) + ")");
  }
  b::fermer(h, "select");
  h += ' ';
  b::texte(h, "button", {{"type", "button"}, {"id", "sdCharger"}}, "Charger");
  b::fermer(h, "div");
  b::element(h, "div", {{"id", "sdTableZone"}}, buildSousDetailTable(sd, LIBELLE_PRIX_LIGNE, titre));
  h += boutonsAjoutSousDetail("data-sd-add");
  b::ouvrir(h, "div", {{"class", "fen-actions"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "sdDetacher"}}, "Détacher le sous-détail (PU en saisie libre)");
  b::element(h, "span", {{"class", "fen-espace"}}, "");
  b::texte(h, "button", {{"type", "button"}, {"id", "sdEnregistrerCatalogue"}}, "⧉ Enregistrer dans le catalogue");
  b::texte(h, "button", {{"type", "button"}, {"id", "sdFermer"}}, "Fermer sans appliquer");
  b::texte(h, "button", {{"type", "button"}, {"id", "sdAppliquer"}, {"class", "fen-principal"}},
           "Appliquer au PU de la ligne");
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

bool chargerModeleDansLigne(const State& s, Value& ligne, std::string_view choix, Dialogues& d) {
  if (choix.empty()) {
    d.alerter("Choisissez d'abord un modèle dans la liste.");
    return false;
  }
  std::size_t pos = 0;
  for (char c : choix) {
    // The check runs before each digit is added, so a long run of digits stops once the running
    // value passes the catalogue size. Example with 12 articles and "1234": the value goes 1, 12,
    // 123, then 123 > 12 returns false. Any character other than a digit also returns false, with
    // no message.
    if (c < '0' || c > '9' || pos > s.catalog.size()) return false;
    pos = pos * 10 + static_cast<std::size_t>(c - '0');
  }
  const Value& article = s.catalog[pos];
  // A position that does not give a record ends the load silently, with false.
  if (!article.isObject()) return false;
  Value& sd = sousDetailDeLigne(ligne);
  if (aDesComposants(sd) &&
      !d.confirmer("Remplacer le sous-détail actuel par le modèle « " + texteIsoleSiBesoin(champTexte(article["titre"])) +
                   " » ? Le contenu actuel sera perdu.")) {
    return false;
  }
  // The whole breakdown is replaced by the clone. The line's pu is left untouched until
  // "Appliquer".
  ligne.set("sousDetail", cloneSousDetailFromCatalog(article));
  return true;
}

// This reads the breakdown without creating one, so a detached (null) breakdown returns false and
// leaves pu as it is.
bool appliquerSousDetail(Value& ligne) {
  const Value& sd = ligne["sousDetail"];
  if (!sd.isObject()) return false;
  ligne.set("pu", prixLigneSousDetail(sd));
  return true;
}

bool detacherSousDetail(Value& ligne, Dialogues& d) {
  if (!d.confirmer("Détacher le sous-détail de cette ligne ? Le PU restera à sa dernière valeur calculée mais "
                   "deviendra modifiable librement.")) {
    return false;
  }
  // The key is kept and set to null rather than erased, and pu is not touched. A later
  // sousDetailDeLigne turns this null back into an empty breakdown.
  ligne.set("sousDetail", Value());
  return true;
}

// Example: "5. SUPERSTRUCTURE" gives "SUPERSTRUCTURE". Text without leading digits, or digits not
// followed by a point such as "12", is returned whole.
std::string lotSansNumero(std::string_view lot) {
  std::size_t i = 0;
  while (i < lot.size() && lot[i] >= '0' && lot[i] <= '9') ++i;
  if (i > 0 && i < lot.size() && lot[i] == '.') {
    ++i;
    while (i < lot.size() && lot[i] == ' ') ++i;
    return std::string(lot.substr(i));
  }
  return std::string(lot);
}

// Leading spaces are trimmed and one sign is read, then leading digits. Examples: " 3 - x" gives
// 3, "+4x" gives 4, and "-" or "abc" give nullopt because no digit follows.
std::optional<long long> entierEnTete(std::string_view texte) {
  const std::string t = trimJs(texte);
  std::size_t i = 0;
  bool negatif = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negatif = t[i++] == '-';
  const std::size_t debut = i;
  long long n = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    // Once n reaches 10^12, later digits are still consumed but no longer added, so the value
    // stays below 10^13 and the multiplication cannot overflow.
    if (n < 1000000000000LL) n = n * 10 + (t[i] - '0');
    ++i;
  }
  if (i == debut) return std::nullopt;
  return negatif ? -n : n;
}

// The steps run in order: catalogue bound, title, duplicate check, lot, unit, then the article is
// built. A cancel or an empty answer at the title or the lot stops the save with nullopt, while
// the unit falls back to its default.
std::optional<std::string> enregistrerSousDetailDansCatalogue(State& s, Reglages& r, const Value& sd,
                                                              std::string_view titrePropose,
                                                              std::string_view unitePropose,
                                                              std::string_view lotPropose, Dialogues& d) {
  if (s.catalog.size() >= limites::ARTICLES_CATALOGUE.max) {
    d.alerter("Article non enregistré : le catalogue compte déjà " +
              limites::depassement(limites::ARTICLES_CATALOGUE, s.catalog.size()));
    return std::nullopt;
  }
  std::string propose = trimJs(titrePropose);
  // An empty proposed title is shown to the user as "Nouvel article".
  if (propose.empty()) propose = "Nouvel article";
  auto reponse = d.demander(
      "Désignation du nouvel article à enregistrer dans le catalogue :\n\nSon sous-détail (fourniture, matériel, main "
      "d'œuvre, perte, rendements, coefficient) sera repris tel quel et pourra ensuite être réutilisé dans tous vos "
      "devis.",
      propose);
  if (!reponse) return std::nullopt;
  const std::string titre = trimJs(*reponse);
  if (titre.empty()) return std::nullopt;
  // The duplicate test is an exact byte comparison of the trimmed answer against titles that are
  // strings, so case and accents make two titles different.
  for (const Value& a : s.catalog.items()) {
    if (a["titre"].isString() && a["titre"].str() == titre) {
      d.alerter("Un article porte déjà ce nom dans le catalogue.\nChoisissez une désignation différente.");
      return std::nullopt;
    }
  }
  const auto& lots = LOTS_OFFICIELS();
  // The proposed lot number is 1-based: 5 unless lotPropose equals an official lot exactly, in
  // which case its position is proposed; if several lots match, the later one wins.
  std::size_t lotNum = 5;
  for (std::size_t i = 0; i < lots.size(); ++i)
    if (lots[i] == lotPropose) lotNum = i + 1;
  std::string question = "Lot de rattachement — saisissez le numéro :\n";
  for (std::size_t i = 0; i < lots.size(); ++i)
    question += "\n" + std::to_string(i + 1) + " — " + lotSansNumero(lots[i]);
  auto reponseLot = d.demander(question, std::to_string(lotNum));
  if (!reponseLot || reponseLot->empty()) return std::nullopt;
  // Example: answer "3" gives lots[2]. An answer of "0", a number above the lot count, or text
  // with no leading digits gives the invalid-lot alert, and nothing is created.
  const auto n = entierEnTete(*reponseLot);
  if (!n || *n < 1 || *n > static_cast<long long>(lots.size())) {
    d.alerter("Numéro de lot invalide : l'article doit être rattaché à l'un des " + std::to_string(lots.size()) +
              " lots.");
    return std::nullopt;
  }
  const std::string lot = lots[static_cast<std::size_t>(*n - 1)];
  // Without a proposed unit the default is "U". A cancelled or emptied unit answer uses that
  // default, and the chosen unit always goes through normUnite.
  const std::string uniteDefaut = unitePropose.empty() ? std::string("U") : std::string(unitePropose);
  auto reponseUnite = d.demander("Unité (m², m³, ml, U, kg, ENS, FORFAIT) :", uniteDefaut);
  const std::string unite = normUnite(!reponseUnite || reponseUnite->empty() ? uniteDefaut : *reponseUnite);

  Value article = Value::object();
  article.set("titre", titre);
  article.set("unite", unite);
  article.set("lot", lot);
  article.set("fiabilite", "estime");
  // The lists are copied with fresh component identifiers. Each of the four scalar fields is
  // copied only when present in sd; absent ones stay absent instead of getting a default.
  for (const auto& l : LISTES_SOUS_DETAIL) article.set(l.cle, copierListe(sd[l.cle]));
  for (const char* champ : {"perte", "rendementMateriel", "rendementMo", "coef"})
    if (const Value* v = sd.find(champ)) article.set(champ, *v);
  // The article goes at the end of the catalogue, so the positions already used as model-list
  // values stay valid, and the catalogue is written right after the append.
  s.catalog.items().push_back(std::move(article));
  enregistrerCatalogue(s, r);
  return titre;
}

}  // namespace qv
