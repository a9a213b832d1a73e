/*
 * Keeps the company profile as a JSON object of text fields. It builds a blank profile, lays
 * stored text over it and stores it back, and it derives the documents' header mark, their two
 * footer lines and the editor's reminder from it. A configuration file goes through
 * lireConfigQuilvor, which checks the file's shape, keeps only the profile's fields, vets the logo
 * and cuts the texts. appliquerConfigQuilvor then puts the result into the state and stores it.
 * The second half writes the company dialog's markup and the wording of its questions. Forms
 * without arguments read etat().societe, reglages() or the active pack.
 */
#include "company/societe.h"

#include <array>

#include "model/bidi.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "ui/balisage.h"

namespace qv {

namespace {

// The eleven one-line text fields, cut to 200 UTF-16 units by an import.
constexpr std::array<std::string_view, 11> CHAMPS_LIGNE = {
    "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
    "siteWeb", "ville", "signataireFonction", "signataireNom"};
// The length bound for each of the CHAMPS_LIGNE fields, counted in UTF-16 units by
// texte::couperUtf16.
constexpr std::size_t LONGUEUR_CHAMP = 200;
// The text fields of a configuration file: the one-line fields and the
// mentions (a logo that is no embedded image becomes empty).
constexpr std::array<std::string_view, 12> CHAMPS_TEXTE_CONFIG = {
    "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
    "siteWeb", "ville", "signataireFonction", "signataireNom", "mentions"};
// The bound for the free-text mentions, which may span several lines and so get ten times the room
// of a one-line field.
constexpr std::size_t LONGUEUR_MENTIONS = 2000;

// A linear search over the 13 names of CHAMPS_SOCIETE. An exact, case-sensitive match is needed.
bool estChampSociete(std::string_view k) {
  for (auto c : CHAMPS_SOCIETE) {
    if (c == k) return true;
  }
  return false;
}

// Folds only ASCII capitals. Bytes of UTF-8 sequences pass through unchanged.
char minusculeAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `s` is folded, so `prefixe` must already be written in lower case, or it can never match.
bool commenceSansCasse(std::string_view s, std::string_view prefixe) {
  if (s.size() < prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i) {
    if (minusculeAscii(s[i]) != prefixe[i]) return false;
  }
  return true;
}

// Empty parts are skipped, so no doubled separator appears. For example, {"A", "", "B"} gives "A
// B", and all-empty parts give "".
std::string joindre(const std::vector<std::string>& parties) {
  std::string r;
  for (const auto& p : parties) {
    if (p.empty()) continue;
    if (!r.empty()) r += "  ";
    r += p;
  }
  return r;
}

}  // namespace

// Every field is present as "", so readers can rely on each key existing even in a fresh profile.
json::Value societeParDefaut() {
  json::Value s = json::Value::object();
  for (auto c : CHAMPS_SOCIETE) s.set(c, "");
  return s;
}

// Each stored value is laid over the blank profile. A missing key keeps its "", and anything that
// does not parse to an object gives the blank profile unchanged.
json::Value lireSociete(const std::optional<std::string>& texte) {
  json::Value s = societeParDefaut();
  if (!texte) return s;
  auto lu = json::parse(*texte);
  if (!lu || !lu->isObject()) return s;
  // Keys of other versions are kept and written back, up to a bound: a
  // profile swollen by an older import is trimmed at its next save.
  std::size_t inconnues = 0;
  for (const auto& [k, v] : lu->members()) {
    // Known fields are always taken. The counter grows only for unknown keys, because the `&&`
    // stops at a known field. Unknown keys are kept in their stored order until the bound is
    // passed, and the later ones are dropped.
    if (!estChampSociete(k) && ++inconnues > limites::CLES_INCONNUES_SOCIETE.max) continue;
    s.set(k, v);
  }
  return s;
}

json::Value chargerSociete(Reglages& r) { return lireSociete(r.getItem(CLE_SOCIETE)); }
json::Value chargerSociete() { return chargerSociete(reglages()); }

// The whole profile is written as one JSON text under CLE_SOCIETE. The return value is whatever
// the store answers.
bool enregistrerSociete(const json::Value& societe, Reglages& r) {
  return r.setItem(CLE_SOCIETE, json::stringify(societe));
}
bool enregistrerSociete() { return enregistrerSociete(etat().societe, reglages()); }

bool societeRenseignee() { return societeRenseignee(etat().societe); }

// A logo that is absent or is not text reads as "", which callers treat as "no logo".
std::string logoSociete(const json::Value& societe) {
  const json::Value& l = societe["logo"];
  return l.isString() ? l.str() : std::string();
}
std::string logoSociete() { return logoSociete(etat().societe); }

std::string enteteLogoSociete(const json::Value& societe) {
  const std::string logo = logoSociete(societe);
  const std::string nom = champTexte(societe["nom"]);
  // With a logo, an image whose alternative text is the trade name. Without one, the trade name as
  // text in its place.
  if (!logo.empty()) return balise::vide("img", {{"class", "pv-logo"}, {"src", logo}, {"alt", nom}});
  return balise::texte("div", {{"class", "pv-nomsociete"}}, nom);
}
std::string enteteLogoSociete() { return enteteLogoSociete(etat().societe); }

PiedSociete piedSocieteTexte(const json::Value& s, const PackPays& pack) {
  PiedSociete p;
  const std::string raison = champTexte(s["raisonSociale"]);
  const std::string siren = champTexte(s["siren"]);
  // The trade name stands in for an empty legal name. The identifier is shown with the pack's
  // prefix only when it is filled in. For example, the prefix P with "123" gives "P 123", and an
  // empty address is simply left out.
  p.l1 = joindre({raison.empty() ? champTexte(s["nom"]) : raison,
                  siren.empty() ? std::string() : pack.id.prefix + " " + siren,
                  champTexte(s["adresse"])});
  const std::string email = champTexte(s["email"]);
  const std::string tel = champTexte(s["telephone"]);
  // Each contact is labelled only when present. A profile with only a website gives that address
  // alone on the second line.
  p.l2 = joindre({email.empty() ? std::string() : "Email : " + email,
                  tel.empty() ? std::string() : "Tel : " + tel, champTexte(s["siteWeb"])});
  return p;
}
PiedSociete piedSocieteTexte() { return piedSocieteTexte(etat().societe, PACK()); }

std::string rappelSocieteHTML(const json::Value& societe) {
  // Nothing is shown once the profile is filled in. Otherwise a link whose data-action opens the
  // company dialog.
  if (societeRenseignee(societe)) return {};
  return balise::texte("a", {{"data-action", "ouvrirSociete"}, {"role", "button"}, {"tabindex", "0"}, {"class", "rappel-societe"}},
                       "⚠ Renseignez votre entreprise");
}

// 11 is the length of "data:image/". Both the scheme and the type are matched without regard to
// case, so "DATA:IMAGE/PNG;BASE64," is accepted. The "jpg" spelling is listed beside "jpeg".
bool logoImageAccepte(std::string_view logo) {
  if (!commenceSansCasse(logo, "data:image/")) return false;
  std::string_view reste = logo.substr(11);
  for (std::string_view type : {"png", "jpeg", "jpg", "gif", "webp", "svg+xml"}) {
    std::string attendu = std::string(type) + ";base64,";
    if (commenceSansCasse(reste, attendu)) return true;
  }
  return false;
}

// Text without a comma is not taken as base64, and its whole length is returned. After the comma,
// digits of both base64 alphabets are counted, while padding, spaces and other characters are
// ignored.
std::size_t tailleLogoOctets(std::string_view logo) {
  const auto virgule = logo.find(',');
  if (virgule == std::string_view::npos) return logo.size();
  std::size_t chiffres = 0;
  std::size_t bourrage = 0;
  for (char c : logo.substr(virgule + 1)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
        c == '/' || c == '-' || c == '_') {
      ++chiffres;
    } else if (c == '=') {
      ++bourrage;
    }
  }
  (void)bourrage;
  // Four base64 digits carry three bytes; a last group of 2 or 3 digits
  // carries 1 or 2.
  std::size_t octets = chiffres / 4 * 3;
  const std::size_t reste = chiffres % 4;
  // A leftover of one digit carries no whole byte. For example, 10 digits give 2 × 3 + (2 − 1) = 7
  // bytes, and 9 digits give 6.
  if (reste >= 2) octets += reste - 1;
  return octets;
}

// Only ASCII letters, digits, "_" and "-" are kept. For example, "Dupont & Fils" gives
// "Dupont_Fils", and "É" (two bytes) gives a single "_". An empty name stays empty.
std::string nomFichierSur(std::string_view nom) {
  std::string r;
  bool dansSuite = false;
  for (char c : nom) {
    const bool garde = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (garde) {
      r += c;
      dansSuite = false;
    } else {
      // A UTF-8 sequence is one character: its bytes fall in the same run.
      if (!dansSuite) r += '_';
      dansSuite = true;
    }
  }
  return r;
}

std::string nomFichierConfig(std::string_view nom) {
  // Only an empty name falls back to "societe". A name made of spaces alone gives
  // "CONFIG_ENTREPRISE__.json".
  return "CONFIG_ENTREPRISE_" + nomFichierSur(nom.empty() ? std::string_view("societe") : nom) + ".json";
}

// Indented by two spaces so the exported file can be read and edited by hand.
std::string texteConfig(const json::Value& societe) { return json::stringify(societe, 2); }

ResultatConfig lireConfigQuilvor(const json::Value& donnees) {
  ResultatConfig r;
  if (!isPlainObject(donnees)) {
    r.motif = "Ce fichier n'est pas une configuration QUILVOR.";
    return r;
  }
  // A wrapper that holds the profile under `societe` is opened. Any other object is read as the
  // profile itself.
  const json::Value& source = isPlainObject(donnees["societe"]) ? donnees["societe"] : donnees;
  // A text field holding a record or a list would be stored as
  // "[object Object]" or a run of its items: such a file is refused.
  for (std::string_view c : CHAMPS_TEXTE_CONFIG) {
    const json::Value& v = source[c];
    if (v.isArray() || v.isObject()) {
      r.motif = "Champ « " + std::string(c) + " » illisible : un texte est attendu.";
      return r;
    }
  }
  // A name made only of spaces counts as missing, because it is trimmed first.
  if (trimJs(champTexte(source["nom"])).empty()) {
    r.motif = "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée.";
    return r;
  }
  // Starting from the blank profile means a field missing from the file ends up as "", not as the
  // value the profile had before.
  json::Value s = societeParDefaut();
  for (const auto& [k, v] : source.members()) {
    // Only the profile's own fields: a key of unknown use, from another
    // version or made by hand, has no place in the settings every member
    // shares.
    if (estChampSociete(k)) s.set(k, v);
  }
  const json::Value& logo = s["logo"];
  std::string logoGarde;
  // The logo must be text, of an accepted image type, and hold at most LOGO_TAILLE_MAX bytes once
  // decoded. Otherwise it is replaced by "", which also covers a number or a missing key.
  if (logo.isString() && logoImageAccepte(logo.str()) && tailleLogoOctets(logo.str()) <= LOGO_TAILLE_MAX) {
    logoGarde = logo.str();
  }
  s.set("logo", logoGarde);
  for (auto c : CHAMPS_LIGNE) {
    const json::Value& v = s[c];
    // Null becomes empty, and other scalars go through texteJs. A number stored in a field
    // therefore comes back as text before being cut.
    const std::string t = v.isNull() ? std::string() : texteJs(v);
    s.set(c, std::string(texte::couperUtf16(t, LONGUEUR_CHAMP)));
  }
  {
    const json::Value& v = s["mentions"];
    const std::string t = v.isNull() ? std::string() : texteJs(v);
    s.set("mentions", std::string(texte::couperUtf16(t, LONGUEUR_MENTIONS)));
  }
  json::sansSurrogatIsole(s);
  r.ok = true;
  // str() reads a string here, because the loop above has just stored `nom` as one.
  r.nom = s["nom"].str();
  r.logo = !logoGarde.empty();
  r.societe = std::move(s);
  return r;
}

// The state is replaced before the store is tried. A refused store still leaves the new profile in
// effect and `ok` true, so `stockageRefuse` is the only sign of the refusal.
ResultatConfig appliquerConfigQuilvor(const json::Value& donnees, bool* stockageRefuse) {
  ResultatConfig r = lireConfigQuilvor(donnees);
  if (!r.ok) return r;
  etat().societe = r.societe;
  const bool ok = enregistrerSociete();
  if (stockageRefuse) *stockageRefuse = !ok;
  return r;
}

}  // namespace qv

#include "model/liens.h"

namespace qv {

namespace {

struct ChampDialogue {
  std::string_view champ;
  std::string libelle;
  std::string_view aide;
};

namespace b = balise;

void champHTML(std::string& h, const json::Value& s, const ChampDialogue& c) {
  // "soc_" + field name ties the label to its input. `data-soc` names the profile field that the
  // input edits.
  const std::string id = "soc_" + std::string(c.champ);
  b::ouvrir(h, "div", {{"class", "soc-champ"}});
  b::texte(h, "label", {{"for", id}, {"class", "soc-libelle"}}, c.libelle);
  b::vide(h, "input", {{"type", "text"}, {"id", id}, {"data-soc", c.champ}, {"value", champTexte(s[c.champ])}, {"class", "soc-large"}});
  if (!c.aide.empty()) b::texte(h, "div", {{"class", "hint"}}, c.aide);
  b::fermer(h, "div");
}

// A file chooser shown as a button: the label opens its hidden input.
void choixFichier(std::string& h, std::string_view libelle, std::string_view id, std::string_view types) {
  b::ouvrir(h, "label", {{"class", "soc-btn"}});
  b::ajouterTexte(h, libelle);
  b::vide(h, "input", {{"type", "file"}, {"id", id}, {"accept", types}, {"class", "soc-cache"}});
  b::fermer(h, "label");
}

}  // namespace

std::string societeHTML(const json::Value& s, const PackPays& actif) {
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "socOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box soc-boite"}});
  b::ouvrir(h, "div", {{"class", "fenetre-tete"}});
  b::texte(h, "b", {{"class", "fenetre-titre soc-titre"}}, "🏢 Mon entreprise");
  b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn fenetre-fermer"}, {"id", "socCloseX"}}, "×");
  b::fermer(h, "div");
  b::texte(h, "p", {{"class", "hint soc-aide"}},
           "Ces informations apparaissent sur les devis, les documents internes et le planning. Elles sont conservées "
           "sur ce poste et s'appliquent à tous vos devis.");

  // The country.
  b::ouvrir(h, "div", {{"class", "soc-pays"}});
  b::texte(h, "label", {{"for", "soc_pays"}, {"class", "soc-pays-libelle"}}, "🌍 Pays d'exercice");
  b::ouvrir(h, "select", {{"id", "soc_pays"}});
  // One option per pack of QUILVOR_PAYS(). The one whose code matches the active pack is marked
  // selected.
  for (const auto& p : QUILVOR_PAYS()) {
    b::texte(h, "option", {{"value", p.code}, b::drapeau("selected", p.code == actif.code)},
             p.drapeau + " " + p.nom + " — " + p.devise.nom + " (" + p.devise.sym + ")");
  }
  b::fermer(h, "select");
  b::texte(h, "span", {{"class", "hint"}, {"id", "soc_paysInfo"}},
           "TVA par défaut " + pctFr(actif.tva.defaut) + " % · " +
               (actif.fournisseurs ? std::to_string(actif.fournisseurs->size()) : std::string("base")) +
               " fournisseurs du pays");
  b::fermer(h, "div");
  // The price note appears only for a pack that carries prices.
  if (actif.prix) {
    const PrixPays& px = *actif.prix;
    b::ouvrir(h, "div", {{"id", "soc_paysNote"}, {"class", "soc-note-pays"}});
    b::texte(h, "b", {}, "Prix de base " + actif.nom + " : estimation à vérifier et valider");
    b::ajouterTexte(h, " selon la taille de votre entreprise et le contexte local (relevés de " + px.date + "). " + px.note +
                           " Sources : ");
    // References are numbered from 1 in the order of the sources. When safeHttpUrl gives an empty
    // string, the "[n]" stays plain text, so the numbering never skips.
    int n = 0;
    for (const auto& src : px.sources) {
      ++n;
      const std::string renvoi = "[" + std::to_string(n) + "]";
      const std::string lien = safeHttpUrl(src);
      if (lien.empty()) {
        b::ajouterTexte(h, renvoi + " ");
        continue;
      }
      b::texte(h, "a", {{"href", lien}, {"target", "_blank"}, {"rel", "noopener noreferrer"}}, renvoi);
      h += ' ';
    }
    b::fermer(h, "div");
  }

  // The fields, in two columns.
  const ChampDialogue gauche[] = {
      {"nom", "Nom commercial", "Affiché en gros sur le devis"},
      {"raisonSociale", "Raison sociale", "Ex. : DUPONT BTP SARL"},
      {"siren", actif.id.label, ""},
      {"adresse", "Adresse du siège", ""},
      {"tva", actif.id.tvaLabel, "Facultatif"},
  };
  const ChampDialogue droite[] = {
      {"email", "Email", ""},
      {"telephone", "Téléphone", ""},
      {"siteWeb", "Site internet", "Facultatif"},
      {"ville", "Ville de signature", "Ex. : « Paris le 29/08/2026 »"},
      {"signataireFonction", "Fonction du signataire", "Ex. : PRÉSIDENT, GÉRANT"},
      {"signataireNom", "Nom du signataire", ""},
  };
  b::ouvrir(h, "div", {{"class", "soc-colonnes"}});
  b::ouvrir(h, "div");
  for (const auto& c : gauche) champHTML(h, s, c);
  b::fermer(h, "div");
  b::ouvrir(h, "div");
  for (const auto& c : droite) champHTML(h, s, c);
  b::fermer(h, "div");
  b::fermer(h, "div");

  // The logo.
  const std::string logo = logoSociete(s);
  b::ouvrir(h, "div", {{"class", "soc-bloc"}});
  b::texte(h, "div", {{"class", "soc-libelle soc-libelle-logo"}}, "Logo de l'entreprise");
  b::ouvrir(h, "div", {{"class", "soc-logo"}});
  // Either a preview of the logo or the notice that the name will be printed. The reset button is
  // offered only when a logo exists.
  if (!logo.empty()) {
    b::vide(h, "img", {{"id", "soc_logoApercu"}, {"src", logo}, {"alt", champTexte(s["nom"])}, {"class", "soc-apercu"}});
  } else {
    b::texte(h, "div", {{"id", "soc_logoVide"}, {"class", "soc-sans-logo"}},
             "Aucun logo — le nom de l'entreprise sera imprimé");
  }
  choixFichier(h, "Choisir une image...", "soc_logoFichier", "image/*");
  if (!logo.empty()) {
    b::texte(h, "button", {{"type", "button"}, {"id", "socLogoReset"}, {"class", "soc-btn"}}, "Rétablir le logo par défaut");
  }
  b::texte(h, "span", {{"class", "hint"}}, "PNG ou JPEG, hauteur idéale 120 px.");
  b::fermer(h, "div");
  b::fermer(h, "div");

  // The mentions.
  b::ouvrir(h, "div", {{"class", "soc-bloc"}});
  b::texte(h, "label", {{"for", "soc_mentions"}, {"class", "soc-libelle"}}, "Mentions légales (bas du devis)");
  // The current mentions go inside the textarea as its text content, not as a value attribute.
  b::texte(h, "textarea", {{"id", "soc_mentions"}, {"rows", "2"}, {"placeholder", "Ex. : Assurance décennale n°… — Garantie…"},
                           {"class", "soc-large"}},
           champTexte(s["mentions"]));
  b::fermer(h, "div");

  // The buttons.
  b::ouvrir(h, "div", {{"class", "soc-actions"}});
  // The export button, the import chooser, reset and save, in the order they appear in the
  // dialog's action row.
  b::texte(h, "button", {{"type", "button"}, {"id", "socExport"}, {"class", "soc-btn"}}, "⇩ Exporter la configuration");
  choixFichier(h, "Importer une configuration...", "soc_configFichier", ".json,application/json");
  b::texte(h, "button", {{"type", "button"}, {"id", "socReset"}, {"class", "soc-btn soc-danger"}}, "Réinitialiser");
  b::texte(h, "button", {{"type", "button"}, {"id", "socSave"}, {"class", "soc-btn soc-principal"}}, "Enregistrer");
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::string questionChangementPays(const PackPays& nouveau, const PackPays& actif) {
  // The currency symbol and the country names are taken from the two packs.
  return "Passer QUILVOR sur : " + nouveau.nom + " ?\n\nLa devise (" + nouveau.devise.sym +
         "), les taux de TVA, la base de prix, le catalogue de sous-détails et le répertoire de fournisseurs de ce pays "
         "seront chargés.\nLe devis en cours reste enregistré sous " + actif.nom +
         " et vous le retrouverez en revenant sur ce pays.";
}

std::string questionRemplacerConfig(std::string_view nomActuel) {
  // The current name goes through texteIsoleSiBesoin before being placed between the quotation
  // marks.
  return "Remplacer la configuration actuelle « " + texteIsoleSiBesoin(nomActuel) + " »\npar celle contenue dans ce fichier ?";
}

std::string messageConfigImportee(const ResultatConfig& r) {
  // The second line depends on whether lireConfigQuilvor kept a logo.
  return "Configuration importée.\n\nEntreprise : " + r.nom + "\n" +
         (r.logo ? "Logo repris depuis le fichier." : "Aucun logo dans le fichier : le nom sera imprimé.");
}

}  // namespace qv
