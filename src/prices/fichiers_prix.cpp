/*
 * Writes and reads the price-base and price-model files. Writing wraps the value with its name and
 * stringifies it with two-space indentation. Reading goes through lireJson (size bound, parse,
 * lone surrogates removed) and then rebuilds a new value element by element. On the first problem
 * it returns with only a message, so a caller receives a base or a catalogue only when the whole
 * file has passed.
 */
#include "prices/fichiers_prix.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "model/constantes.h"
#include "model/liens.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "prices/tableau_sous_detail.h"

namespace qv {

using json::Value;

namespace {

// Only single ASCII bytes qualify, so every byte of a multi-byte UTF-8 character is a separator.
bool caractereNom(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The size is refused before any parsing. A parse failure sets only the `illisible` message, and a
// parsed value has its lone surrogates removed before the callers check it.
std::optional<Value> lireJson(std::string_view texte, std::string& message, std::string_view illisible) {
  if (texte.size() > TAILLE_MAX_FICHIER_PRIX) {
    message = std::string(illisible) + "\n\n" + std::string(MSG_FICHIER_TROP_GROS);
    return std::nullopt;
  }
  auto v = json::parse(texte);
  if (!v) message = std::string(illisible);
  else json::sansSurrogatIsole(*v);
  return v;
}

// Positions are shown 1-based: i = 0 reads "n° 1".
std::string elementRefuse(std::string_view illisible, std::string_view liste, std::size_t i) {
  return std::string(illisible) + "\n\nL'élément n° " + std::to_string(i + 1) + " de la liste « " + std::string(liste) +
         " » n'est pas un enregistrement.";
}

// The test ignores case, so "prix.JSON" matches, and a name shorter than five characters never
// does.
bool finitParJson(std::string_view nom) {
  if (nom.size() < 5) return false;
  std::string fin(nom.substr(nom.size() - 5));
  std::transform(fin.begin(), fin.end(), fin.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return fin == ".json";
}

}  // namespace

// Example: "Ma base / Île" gives "Ma_base_le": the run " / " and the bytes of "Î" each collapse to
// a single "_". An empty name gives "", which makes "BASE_PRIX_.json".
std::string nomPourFichier(std::string_view nom) {
  std::string r;
  bool dansSuite = false;
  for (unsigned char c : nom) {
    if (caractereNom(c)) {
      r += static_cast<char>(c);
      dansSuite = false;
    } else if (!dansSuite) {
      r += '_';
      dansSuite = true;
    }
  }
  return r;
}

std::string nomFichierBase(std::string_view nom) { return "BASE_PRIX_" + nomPourFichier(nom) + ".json"; }
std::string nomFichierModele(std::string_view nom) { return "MODELE_PRIX_" + nomPourFichier(nom) + ".json"; }

std::string texteFichierBase(std::string_view nom, const Value& base) {
  Value f = Value::object();
  f.set("name", std::string(nom));
  f.set("basePrix", base);
  return json::stringify(f, 2);
}

std::string texteFichierModele(std::string_view nom, const Value& catalog) {
  Value f = Value::object();
  f.set("name", std::string(nom));
  f.set("catalog", catalog);
  return json::stringify(f, 2);
}

// Both {basePrix: {…}} and a bare base are accepted. When the top object has a basePrix key, that
// key is used even if its value is not a record, and the file is then refused. Keys other than the
// three lists are not carried over.
LectureBase lireFichierBase(std::string_view texte) {
  LectureBase r;
  auto v = lireJson(texte, r.message, MSG_BASE_ILLISIBLE);
  if (!v) return r;
  const Value* source = &*v;
  if (v->isObject() && v->has("basePrix")) source = v->find("basePrix");
  if (!source->isObject()) {
    r.message = std::string(MSG_BASE_ILLISIBLE);
    return r;
  }
  Value base = Value::object();
  for (auto [cle, libelle] : {std::pair<std::string_view, std::string_view>{"fournitures", "Fournitures"},
                              {"materiel", "Matériel"},
                              {"mainOeuvre", "Main d'œuvre"}}) {
    const Value& liste = (*source)[cle];
    if (!liste.isArray()) {
      r.message = std::string(MSG_BASE_ILLISIBLE);
      return r;
    }
    // The bound is checked on the raw list before any element is copied.
    if (liste.size() > limites::REFERENCES_BASE_PRIX.max) {
      r.message = "Base de prix non chargée : l'onglet « " + std::string(libelle) + " » de ce fichier compte " +
                  limites::depassement(limites::REFERENCES_BASE_PRIX, liste.size());
      return r;
    }
    Value copie = Value::array();
    const auto& items = liste.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].isObject()) {
        r.message = elementRefuse(MSG_BASE_ILLISIBLE, cle, i);
        return r;
      }
      // Each reference is copied whole, then its unite is normalised, its pu is read as a number,
      // and its lien is replaced by safeHttpUrl's result.
      Value ref = items[i];
      ref.set("unite", normUnite(ref["unite"]));
      ref.set("pu", num(ref["pu"]));
      ref.set("lien", safeHttpUrl(ref["lien"]));
      copie.push(std::move(ref));
    }
    base.set(cle, std::move(copie));
  }
  r.base = std::move(base);
  return r;
}

// The checks run in order: shape, article count, then each article. corrections counts replaced
// lots and changed units only; reliabilities reset to "estime" and dropped `source` fields are not
// counted.
LectureModele lireFichierModele(std::string_view texte, std::string_view nomFichier) {
  LectureModele r;
  auto v = lireJson(texte, r.message, MSG_MODELE_ILLISIBLE);
  if (!v) return r;
  if (!v->isObject() || !(*v)["catalog"].isArray()) {
    r.message = std::string(MSG_MODELE_ILLISIBLE);
    return r;
  }
  const auto& lots = LOTS_OFFICIELS();
  Value catalog = Value::array();
  const auto& articles = (*v)["catalog"].items();
  if (articles.size() > limites::ARTICLES_CATALOGUE.max) {
    r.message = "Modèle non chargé : ce fichier compte " + limites::depassement(limites::ARTICLES_CATALOGUE, articles.size());
    return r;
  }
  for (std::size_t i = 0; i < articles.size(); ++i) {
    if (!articles[i].isObject()) {
      r.message = elementRefuse(MSG_MODELE_ILLISIBLE, "catalog", i);
      return r;
    }
    Value a = articles[i];
    const Value& lot = a["lot"];
    if (!lot.isString() || std::find(lots.begin(), lots.end(), lot.str()) == lots.end()) {
      a.set("lot", std::string(LOT_PAR_DEFAUT_IMPORT));
      ++r.corrections;
    }
    const std::string unite = normUnite(a["unite"]);
    // A unit counts as corrected when it is not a string or normUnite changes it, so an article
    // with no unit always adds one.
    if (!a["unite"].isString() || a["unite"].str() != unite) ++r.corrections;
    a.set("unite", unite);
    const std::string fiab = a["fiabilite"].stringOr("");
    if (fiab != "etudie" && fiab != "estime") a.set("fiabilite", "estime");
    a.erase("source");
    for (const auto& l : LISTES_SOUS_DETAIL) {
      Value* liste = a.find(l.cle);
      // A missing component list is allowed and stays absent. A present value that is not a list,
      // or a component that is not a record, refuses the whole file.
      if (!liste) continue;
      if (!liste->isArray()) {
        r.message = std::string(MSG_MODELE_ILLISIBLE) + "\n\nL'article n° " + std::to_string(i + 1) +
                    " a une liste « " + std::string(l.cle) + " » qui n'est pas une liste.";
        return r;
      }
      auto& comps = liste->items();
      for (std::size_t k = 0; k < comps.size(); ++k) {
        if (!comps[k].isObject()) {
          r.message = std::string(MSG_MODELE_ILLISIBLE) + "\n\nL'article n° " + std::to_string(i + 1) +
                      " a dans sa liste « " + std::string(l.cle) + " » un élément qui n'est pas un enregistrement.";
          return r;
        }
        // Only links already present are rewritten; components without a lien get none.
        if (comps[k].has("lien")) comps[k].set("lien", safeHttpUrl(comps[k]["lien"]));
      }
    }
    catalog.push(std::move(a));
  }
  const Value& nom = (*v)["name"];
  if (nom.isString() && !nom.str().empty()) {
    r.nom = nom.str();
  } else {
    // Example: without a usable name, "chantier.Json" gives "chantier", while "notes.txt" is kept
    // whole.
    r.nom = std::string(finitParJson(nomFichier) ? nomFichier.substr(0, nomFichier.size() - 5) : nomFichier);
  }
  r.catalog = std::move(catalog);
  return r;
}

}  // namespace qv
