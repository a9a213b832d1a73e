#include "company/societe.h"

#include <array>

#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"

namespace qv {

namespace {

// The eleven one-line text fields, cut to 200 UTF-16 units by an import.
constexpr std::array<std::string_view, 11> CHAMPS_LIGNE = {
    "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
    "siteWeb", "ville", "signataireFonction", "signataireNom"};
constexpr std::size_t LONGUEUR_CHAMP = 200;
// The text fields of a configuration file: the one-line fields and the
// mentions (a logo that is no embedded image becomes empty).
constexpr std::array<std::string_view, 12> CHAMPS_TEXTE_CONFIG = {
    "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
    "siteWeb", "ville", "signataireFonction", "signataireNom", "mentions"};
constexpr std::size_t LONGUEUR_MENTIONS = 2000;

bool estChampSociete(std::string_view k) {
  for (auto c : CHAMPS_SOCIETE) {
    if (c == k) return true;
  }
  return false;
}

char minusculeAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool commenceSansCasse(std::string_view s, std::string_view prefixe) {
  if (s.size() < prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i) {
    if (minusculeAscii(s[i]) != prefixe[i]) return false;
  }
  return true;
}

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

json::Value societeParDefaut() {
  json::Value s = json::Value::object();
  for (auto c : CHAMPS_SOCIETE) s.set(c, "");
  return s;
}

json::Value lireSociete(const std::optional<std::string>& texte) {
  json::Value s = societeParDefaut();
  if (!texte) return s;
  auto lu = json::parse(*texte);
  if (!lu || !lu->isObject()) return s;
  // Keys of other versions are kept and written back, up to a bound: a
  // profile swollen by an older import is trimmed at its next save.
  std::size_t inconnues = 0;
  for (const auto& [k, v] : lu->members()) {
    if (!estChampSociete(k) && ++inconnues > limites::CLES_INCONNUES_SOCIETE.max) continue;
    s.set(k, v);
  }
  return s;
}

json::Value chargerSociete(Reglages& r) { return lireSociete(r.getItem(CLE_SOCIETE)); }
json::Value chargerSociete() { return chargerSociete(reglages()); }

bool enregistrerSociete(const json::Value& societe, Reglages& r) {
  return r.setItem(CLE_SOCIETE, json::stringify(societe));
}
bool enregistrerSociete() { return enregistrerSociete(etat().societe, reglages()); }

bool societeRenseignee() { return societeRenseignee(etat().societe); }

std::string logoSociete(const json::Value& societe) {
  const json::Value& l = societe["logo"];
  return l.isString() ? l.str() : std::string();
}
std::string logoSociete() { return logoSociete(etat().societe); }

std::string enteteLogoSociete(const json::Value& societe) {
  const std::string logo = logoSociete(societe);
  const std::string nom = champTexte(societe["nom"]);
  if (!logo.empty()) {
    return "<img class=\"pv-logo\" src=\"" + esc(logo) + "\" alt=\"" + esc(nom) + "\">";
  }
  return "<div class=\"pv-nomsociete\">" + esc(nom) + "</div>";
}
std::string enteteLogoSociete() { return enteteLogoSociete(etat().societe); }

PiedSociete piedSocieteTexte(const json::Value& s, const PackPays& pack) {
  PiedSociete p;
  const std::string raison = champTexte(s["raisonSociale"]);
  const std::string siren = champTexte(s["siren"]);
  p.l1 = joindre({raison.empty() ? champTexte(s["nom"]) : raison,
                  siren.empty() ? std::string() : pack.id.prefix + " " + siren,
                  champTexte(s["adresse"])});
  const std::string email = champTexte(s["email"]);
  const std::string tel = champTexte(s["telephone"]);
  p.l2 = joindre({email.empty() ? std::string() : "Email : " + email,
                  tel.empty() ? std::string() : "Tel : " + tel, champTexte(s["siteWeb"])});
  return p;
}
PiedSociete piedSocieteTexte() { return piedSocieteTexte(etat().societe, PACK()); }

std::string rappelSocieteHTML(const json::Value& societe) {
  if (societeRenseignee(societe)) return {};
  return "<a data-action=\"ouvrirSociete\" role=\"button\" tabindex=\"0\" "
         "style=\"color:#C0272D;font-weight:bold;cursor:pointer;text-decoration:underline\">"
         "⚠ Renseignez votre entreprise</a>";
}

bool logoImageAccepte(std::string_view logo) {
  if (!commenceSansCasse(logo, "data:image/")) return false;
  std::string_view reste = logo.substr(11);
  for (std::string_view type : {"png", "jpeg", "jpg", "gif", "webp", "svg+xml"}) {
    std::string attendu = std::string(type) + ";base64,";
    if (commenceSansCasse(reste, attendu)) return true;
  }
  return false;
}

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
  if (reste >= 2) octets += reste - 1;
  return octets;
}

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
  return "CONFIG_ENTREPRISE_" + nomFichierSur(nom.empty() ? std::string_view("societe") : nom) + ".json";
}

std::string texteConfig(const json::Value& societe) { return json::stringify(societe, 2); }

ResultatConfig lireConfigQuilvor(const json::Value& donnees) {
  ResultatConfig r;
  if (!isPlainObject(donnees)) {
    r.motif = "Ce fichier n'est pas une configuration QUILVOR.";
    return r;
  }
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
  if (trimJs(champTexte(source["nom"])).empty()) {
    r.motif = "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée.";
    return r;
  }
  json::Value s = societeParDefaut();
  for (const auto& [k, v] : source.members()) {
    // Only the profile's own fields: a key of unknown use, from another
    // version or made by hand, has no place in the settings every member
    // shares.
    if (estChampSociete(k)) s.set(k, v);
  }
  const json::Value& logo = s["logo"];
  std::string logoGarde;
  if (logo.isString() && logoImageAccepte(logo.str()) && tailleLogoOctets(logo.str()) <= LOGO_TAILLE_MAX) {
    logoGarde = logo.str();
  }
  s.set("logo", logoGarde);
  for (auto c : CHAMPS_LIGNE) {
    const json::Value& v = s[c];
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
  r.nom = s["nom"].str();
  r.logo = !logoGarde.empty();
  r.societe = std::move(s);
  return r;
}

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

std::string champHTML(const json::Value& s, const ChampDialogue& c) {
  std::string h = "<div style=\"margin-bottom:8px\"><label for=\"soc_" + std::string(c.champ) +
                  "\" style=\"display:block;font-size:12px;font-weight:bold;color:#444\">" + esc(c.libelle) + "</label>";
  h += "<input type=\"text\" id=\"soc_" + std::string(c.champ) + "\" data-soc=\"" + std::string(c.champ) + "\" value=\"" +
       esc(champTexte(s[c.champ])) + "\" style=\"width:100%\">";
  if (!c.aide.empty()) h += "<div class=\"hint\">" + esc(std::string(c.aide)) + "</div>";
  return h + "</div>";
}

const char* const BOUTON_SOC =
    "background:#fff;border:1px solid #c5cde0;border-radius:6px;padding:6px 12px;font-size:13px;color:var(--navy);cursor:pointer";

}  // namespace

std::string societeHTML(const json::Value& s, const PackPays& actif) {
  std::string h = "<div class=\"modal-overlay\" id=\"socOverlay\"><div class=\"modal-box\" style=\"width:760px\">";
  h += "<div style=\"display:flex;justify-content:space-between;align-items:center;margin-bottom:8px\">"
       "<b style=\"color:var(--navy);font-size:17px\">🏢 Mon entreprise</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"socCloseX\" style=\"font-size:20px\">×</button></div>";
  h += "<p class=\"hint\" style=\"font-size:12px\">Ces informations apparaissent sur les devis, les documents internes et "
       "le planning. Elles sont conservées sur ce poste et s'appliquent à tous vos devis.</p>";

  // The country.
  h += "<div style=\"display:flex;gap:10px;align-items:center;flex-wrap:wrap;margin:8px 0\">"
       "<label for=\"soc_pays\" style=\"font-weight:bold;color:var(--navy)\">🌍 Pays d'exercice</label>"
       "<select id=\"soc_pays\">";
  for (const auto& p : QUILVOR_PAYS()) {
    h += "<option value=\"" + esc(p.code) + "\"" + (p.code == actif.code ? " selected" : "") + ">" +
         esc(p.drapeau + " " + p.nom + " — " + p.devise.nom + " (" + p.devise.sym + ")") + "</option>";
  }
  h += "</select><span class=\"hint\" id=\"soc_paysInfo\">TVA par défaut " + esc(pctFr(actif.tva.defaut)) + " % · " +
       (actif.fournisseurs ? std::to_string(actif.fournisseurs->size()) : std::string("base")) +
       " fournisseurs du pays</span></div>";
  if (actif.prix) {
    const PrixPays& px = *actif.prix;
    h += "<div id=\"soc_paysNote\" style=\"background:#FFF8E1;border:1px solid #F0D48A;border-radius:6px;padding:8px 10px;"
         "font-size:12px;margin-bottom:10px\"><b>Prix de base " + esc(actif.nom) +
         " : estimation à vérifier et valider</b> selon la taille de votre entreprise et le contexte local (relevés de " +
         esc(px.date) + "). " + esc(px.note) + " Sources : ";
    int n = 0;
    for (const auto& src : px.sources) {
      ++n;
      const std::string lien = safeHttpUrl(src);
      if (lien.empty()) {
        h += "[" + std::to_string(n) + "] ";
        continue;
      }
      h += "<a href=\"" + esc(lien) + "\" target=\"_blank\" rel=\"noopener noreferrer\">[" + std::to_string(n) + "]</a> ";
    }
    h += "</div>";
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
  h += "<div style=\"display:grid;grid-template-columns:1fr 1fr;gap:0 16px\"><div>";
  for (const auto& c : gauche) h += champHTML(s, c);
  h += "</div><div>";
  for (const auto& c : droite) h += champHTML(s, c);
  h += "</div></div>";

  // The logo.
  const std::string logo = logoSociete(s);
  h += "<div style=\"margin:8px 0\"><div style=\"font-size:12px;font-weight:bold;color:#444;margin-bottom:4px\">Logo de "
       "l'entreprise</div><div style=\"display:flex;gap:10px;align-items:center;flex-wrap:wrap\">";
  if (!logo.empty()) {
    h += "<img id=\"soc_logoApercu\" src=\"" + esc(logo) + "\" alt=\"" + esc(champTexte(s["nom"])) +
         "\" style=\"height:56px;max-width:260px;object-fit:contain;border:1px solid #eee\">";
  } else {
    h += "<div id=\"soc_logoVide\" style=\"border:1px dashed #bbb;border-radius:6px;padding:16px 12px;color:#888;"
         "font-size:12px\">Aucun logo — le nom de l'entreprise sera imprimé</div>";
  }
  h += "<label style=\"" + std::string(BOUTON_SOC) + "\">Choisir une image..."
       "<input type=\"file\" id=\"soc_logoFichier\" accept=\"image/*\" style=\"display:none\"></label>";
  if (!logo.empty()) {
    h += "<button type=\"button\" id=\"socLogoReset\" style=\"" + std::string(BOUTON_SOC) +
         "\">Rétablir le logo par défaut</button>";
  }
  h += "<span class=\"hint\">PNG ou JPEG, hauteur idéale 120 px.</span></div></div>";

  // The mentions.
  h += "<div style=\"margin:8px 0\"><label for=\"soc_mentions\" style=\"display:block;font-size:12px;font-weight:bold;"
       "color:#444\">Mentions légales (bas du devis)</label><textarea id=\"soc_mentions\" rows=\"2\" "
       "placeholder=\"Ex. : Assurance décennale n°… — Garantie…\" style=\"width:100%\">" +
       esc(champTexte(s["mentions"])) + "</textarea></div>";

  // The buttons.
  h += "<div style=\"display:flex;gap:8px;flex-wrap:wrap;justify-content:flex-end;margin-top:10px\">"
       "<button type=\"button\" id=\"socExport\" style=\"" + std::string(BOUTON_SOC) + "\">⇩ Exporter la configuration</button>"
       "<label style=\"" + std::string(BOUTON_SOC) + "\">Importer une configuration..."
       "<input type=\"file\" id=\"soc_configFichier\" accept=\".json,application/json\" style=\"display:none\"></label>"
       "<button type=\"button\" id=\"socReset\" style=\"" + std::string(BOUTON_SOC) + ";color:#C0272D;border-color:#C0272D\">"
       "Réinitialiser</button>"
       "<button type=\"button\" id=\"socSave\" style=\"" + std::string(BOUTON_SOC) +
       ";background:var(--navy);color:#fff;font-weight:bold\">Enregistrer</button></div>";
  h += "</div></div>";
  return h;
}

std::string questionChangementPays(const PackPays& nouveau, const PackPays& actif) {
  return "Passer QUILVOR sur : " + nouveau.nom + " ?\n\nLa devise (" + nouveau.devise.sym +
         "), les taux de TVA, la base de prix, le catalogue de sous-détails et le répertoire de fournisseurs de ce pays "
         "seront chargés.\nLe devis en cours reste enregistré sous " + actif.nom +
         " et vous le retrouverez en revenant sur ce pays.";
}

std::string questionRemplacerConfig(std::string_view nomActuel) {
  return "Remplacer la configuration actuelle « " + std::string(nomActuel) + " »\npar celle contenue dans ce fichier ?";
}

std::string messageConfigImportee(const ResultatConfig& r) {
  return "Configuration importée.\n\nEntreprise : " + r.nom + "\n" +
         (r.logo ? "Logo repris depuis le fichier." : "Aucun logo dans le fichier : le nom sera imprimé.");
}

}  // namespace qv
