#include "company/societe.h"

#include <array>

#include "model/nombres.h"
#include "model/texte.h"

namespace qv {

namespace {

// The eleven one-line text fields, cut to 200 UTF-16 units by an import.
constexpr std::array<std::string_view, 11> CHAMPS_LIGNE = {
    "nom", "raisonSociale", "siren", "adresse", "tva", "email", "telephone",
    "siteWeb", "ville", "signataireFonction", "signataireNom"};
constexpr std::size_t LONGUEUR_CHAMP = 200;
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
  for (const auto& [k, v] : lu->members()) s.set(k, v);
  return s;
}

json::Value chargerSociete(Reglages& r) { return lireSociete(r.getItem(CLE_SOCIETE)); }
json::Value chargerSociete() { return chargerSociete(reglages()); }

bool enregistrerSociete(const json::Value& societe, Reglages& r) {
  return r.setItem(CLE_SOCIETE, json::stringify(societe));
}
bool enregistrerSociete() { return enregistrerSociete(etat().societe, reglages()); }

bool societeRenseignee(const json::Value& societe) {
  return !trimJs(champTexte(societe["nom"])).empty();
}
bool societeRenseignee() { return societeRenseignee(etat().societe); }

std::string logoSociete(const json::Value& societe) {
  const json::Value& l = societe["logo"];
  return l.isString() ? l.str() : std::string();
}
std::string logoSociete() { return logoSociete(etat().societe); }
bool aLogoSociete() { return !logoSociete().empty(); }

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
  if (trimJs(champTexte(source["nom"])).empty()) {
    r.motif = "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée.";
    return r;
  }
  json::Value s = societeParDefaut();
  for (const auto& [k, v] : source.members()) {
    // Keys of other versions are kept, but only as plain values: a list or a
    // record of unknown use has no place in the shared settings.
    if (!estChampSociete(k) && (v.isArray() || v.isObject())) continue;
    s.set(k, v);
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
