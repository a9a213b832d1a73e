#include "core/pont.h"

#include <cctype>

#include "core/fichiers.h"
#include "core/permissions.h"
#include "core/secret.h"
#include "model/json.h"

namespace qv::coquille {

namespace json = qv::json;

namespace {

std::string minuscules(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

void ajouterCors(ReponsePont& r) {
  r.entetes.emplace_back("Access-Control-Allow-Origin", kOrigineLocale);
  r.entetes.emplace_back("Vary", "Origin");
}

// The command named by the address: "<service>/<command>".
bool lireCommande(std::string_view adresse, std::string& service, std::string& commande) {
  std::size_t q = adresse.find_first_of("?#");
  if (q != std::string_view::npos) adresse = adresse.substr(0, q);
  std::size_t schema = adresse.find("://");
  if (schema != std::string_view::npos) {
    std::size_t debut = adresse.find('/', schema + 3);
    if (debut == std::string_view::npos) return false;
    adresse = adresse.substr(debut);
  }
  if (!adresse.empty() && adresse.front() == '/') adresse.remove_prefix(1);
  std::size_t k = adresse.find('/');
  if (k == std::string_view::npos) return false;
  service = std::string(adresse.substr(0, k));
  commande = std::string(adresse.substr(k + 1));
  auto valide = [](const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
      if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
            c == '_'))
        return false;
    return true;
  };
  return valide(service) && valide(commande);
}

struct ErreurPont {
  int statut;
  std::string message;
};

json::Value lireArguments(const RequetePont& r) {
  if (r.corps.empty()) return json::Value::object();
  std::string e;
  auto v = json::parse(r.corps, 16, &e);
  if (!v || !v->isObject()) throw ErreurPont{400, "arguments illisibles : un objet JSON est attendu"};
  return *v;
}

std::string nonPrisEnCharge(const std::string& service, const std::string& commande) {
  return "La commande « " + service + "/" + commande +
         " » n'est pas prise en charge par cette version de QUILVOR.";
}

}  // namespace

const std::string* RequetePont::entete(std::string_view nom) const {
  for (const auto& [n, v] : entetes)
    if (minuscules(n) == nom) return &v;
  return nullptr;
}

bool decoderPourcent(std::string_view texte, std::string& sortie) {
  sortie.clear();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] != '%') {
      sortie += texte[i];
      continue;
    }
    if (i + 2 >= texte.size()) return false;
    int a = hex(texte[i + 1]), b = hex(texte[i + 2]);
    if (a < 0 || b < 0) return false;
    sortie += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

Pont::Pont(std::string cle, const Contexte& contexte) : cle_(std::move(cle)), contexte_(contexte) {}

ReponsePont Pont::succesJson(std::string texte) {
  ReponsePont r;
  r.corps = std::move(texte);
  ajouterCors(r);
  return r;
}

ReponsePont Pont::erreur(int statut, const std::string& message) {
  ReponsePont r;
  r.statut = statut;
  r.type = "text/plain; charset=utf-8";
  r.corps = message;
  ajouterCors(r);
  return r;
}

Decision Pont::examiner(const RequetePont& r) const {
  Decision d;
  if (r.methode == "OPTIONS") {
    // CORS preflight: it carries no key and runs nothing.
    d.reponse.statut = 204;
    d.reponse.type = "text/plain";
    ajouterCors(d.reponse);
    d.reponse.entetes.emplace_back("Access-Control-Allow-Methods", "POST");
    d.reponse.entetes.emplace_back(
        "Access-Control-Allow-Headers",
        std::string("content-type, ") + kEnteteCle + ", " + kEnteteChemin + ", " + kEnteteOptions);
    d.reponse.entetes.emplace_back("Access-Control-Max-Age", "600");
    return d;
  }
  // The key first: nothing of the request is looked at before it is accepted.
  const std::string* cle = r.entete(kEnteteCle);
  if (!cle || !egalEnTempsConstant(*cle, cle_)) {
    d.reponse = erreur(401, "Requête du pont refusée : clé d'invocation absente ou invalide.");
    return d;
  }
  const std::string* origine = r.entete("origin");
  if (!r.pageLocale || (origine && *origine != kOrigineLocale)) {
    d.reponse = erreur(403, "Requête du pont refusée : seule la page locale de QUILVOR y a accès.");
    return d;
  }
  if (r.methode != "POST") {
    d.reponse = erreur(405, "Requête du pont refusée : méthode " + r.methode + " non admise.");
    return d;
  }
  if (!lireCommande(r.adresse, d.service, d.commande)) {
    d.reponse = erreur(400, "Requête du pont refusée : commande illisible.");
    return d;
  }
  if (!estAutorise(r.fenetre, d.service, d.commande)) {
    d.reponse = erreur(403, "Commande refusée : « " + d.service + "/" + d.commande +
                                " » n'est pas permise à la fenêtre « " + r.fenetre + " ».");
    return d;
  }
  if ((d.service == "dialog" && d.commande == "message") || d.service == "process")
    d.suite = Suite::ExecuterPrincipal;
  else
    d.suite = Suite::ExecuterEnArriere;
  return d;
}

ReponsePont Pont::executerCommande(const std::string& service, const std::string& commande,
                                   const RequetePont& r) const {
  try {
    const DossiersApplication& dossiers = contexte_.dossiers;
    if (service == "fs") {
      const bool ecriture = commande == "write_text_file" || commande == "write_file";
      json::Value args, options;
      std::string chemin;
      if (ecriture) {
        const std::string* c = r.entete(kEnteteChemin);
        if (!c || !decoderPourcent(*c, chemin))
          throw ErreurPont{400, "écriture refusée : chemin absent ou mal encodé"};
        if (const std::string* o = r.entete(kEnteteOptions)) {
          auto v = json::parse(*o, 8);
          if (!v || !(v->isObject() || v->isNull()))
            throw ErreurPont{400, "écriture refusée : options illisibles"};
          options = *v;
        }
      } else {
        args = lireArguments(r);
        options = args["options"];
      }
      // The base folder named by the call, for a relative path.
      auto base = [&](const char* cleBase) -> const std::string* {
        const json::Value& b = options[cleBase];
        if (b.isNull()) return nullptr;
        const std::string* d = dossierDeBase(dossiers, b.stringOr(""));
        if (!d) throw ErreurPont{400, "dossier de base inconnu : " + b.stringOr("?")};
        return d;
      };
      auto verifier = [&](const std::string& p, const char* cleBase, Usage u) {
        CheminVerifie v = verifierChemin(contexte_.portee, p, base(cleBase), u);
        if (!v.ok) throw ErreurPont{403, v.erreur};
        return v.chemin;
      };
      auto texteArg = [&](const char* nom) -> std::string {
        const json::Value& v = args[nom];
        if (!v.isString()) throw ErreurPont{400, std::string("argument « ") + nom + " » manquant"};
        return v.str();
      };
      if (ecriture) {
        std::string abs = verifier(chemin, "baseDir", Usage::Acces);
        ecrireFichier(abs, r.corps, chemin);
        return succesJson("null");
      }
      if (commande == "exists") {
        std::string p = texteArg("path");
        return succesJson(existeChemin(verifier(p, "baseDir", Usage::Acces)) ? "true" : "false");
      }
      if (commande == "mkdir") {
        std::string p = texteArg("path");
        creerDossier(verifier(p, "baseDir", Usage::Acces), options["recursive"].boolOr(false), p);
        return succesJson("null");
      }
      if (commande == "read_text_file" || commande == "read_file") {
        std::string p = texteArg("path");
        ReponsePont rep = succesJson(lireFichier(verifier(p, "baseDir", Usage::Acces), p));
        rep.type = commande == "read_file" ? "application/octet-stream" : "text/plain; charset=utf-8";
        return rep;
      }
      if (commande == "remove") {
        std::string p = texteArg("path");
        supprimerChemin(verifier(p, "baseDir", Usage::Deplacement), options["recursive"].boolOr(false), p);
        return succesJson("null");
      }
      if (commande == "read_dir") {
        std::string p = texteArg("path");
        json::Value liste = json::Value::array();
        for (const auto& e : listerDossier(verifier(p, "baseDir", Usage::Acces), p)) {
          json::Value o = json::Value::object();
          o.set("name", e.nom);
          o.set("isDirectory", e.dossier);
          o.set("isFile", e.fichier);
          o.set("isSymlink", e.lien);
          liste.push(std::move(o));
        }
        return succesJson(json::stringify(liste));
      }
      if (commande == "rename" || commande == "copy_file") {
        const bool renommer = commande == "rename";
        std::string de = texteArg(renommer ? "oldPath" : "fromPath");
        std::string vers = texteArg(renommer ? "newPath" : "toPath");
        std::string absDe = verifier(de, renommer ? "oldPathBaseDir" : "fromPathBaseDir",
                                     renommer ? Usage::Deplacement : Usage::Acces);
        std::string absVers = verifier(vers, renommer ? "newPathBaseDir" : "toPathBaseDir", Usage::Acces);
        if (renommer) renommerChemin(absDe, absVers, de, vers);
        else copierFichier(absDe, absVers, de, vers);
        return succesJson("null");
      }
      return erreur(501, nonPrisEnCharge(service, commande));
    }
    if (service == "app") {
      const Identite& id = contexte_.identite;
      if (commande == "name") return succesJson(json::stringify(json::Value(id.nomProduit)));
      if (commande == "version") return succesJson(json::stringify(json::Value(id.version)));
      if (commande == "identifier") return succesJson(json::stringify(json::Value(id.identifiant)));
      return erreur(501, nonPrisEnCharge(service, commande));
    }
    if (service == "path" && commande == "resolve_directory") {
      json::Value args = lireArguments(r);
      const std::string* d = dossierDeBase(dossiers, args["directory"].stringOr(""));
      if (!d) throw ErreurPont{400, "dossier de base inconnu : " + args["directory"].stringOr("?")};
      return succesJson(json::stringify(json::Value(*d)));
    }
    if (service == "updater") {
      // The release feed is read by a later version of the updater; until
      // then there is never an update to offer.
      if (commande == "check") return succesJson("null");
      return erreur(409, "Aucune mise à jour de QUILVOR n'est disponible.");
    }
    if (service == "store")
      return erreur(501, "Le stockage clé-valeur n'est pas pris en charge par cette version de QUILVOR.");
    if (service == "dialog")
      return erreur(501, "Les boîtes de choix de fichier ne sont pas prises en charge par cette version de "
                         "QUILVOR : utilisez le choix de fichier de la page.");
    return erreur(501, nonPrisEnCharge(service, commande));
  } catch (const ErreurPont& e) {
    return erreur(e.statut, e.message);
  } catch (const ErreurFichier& e) {
    return erreur(400, e.what());
  } catch (const std::exception& e) {
    return erreur(500, std::string("erreur interne du pont : ") + e.what());
  }
}

}  // namespace qv::coquille

namespace qv::coquille {

std::optional<ArgumentsBoite> lireArgumentsBoite(const std::string& corps) {
  auto v = json::parse(corps, 16);
  if (!v || !v->isObject() || !(*v)["message"].isString()) return std::nullopt;
  ArgumentsBoite a;
  a.message = (*v)["message"].str();
  a.genre = (*v)["kind"].stringOr("info");
  a.question = (*v)["buttons"].stringOr("Ok") == "OkCancel";
  return a;
}

int lireCodeSortie(const std::string& corps) {
  auto v = json::parse(corps, 16);
  if (!v) return 0;
  double c = (*v)["code"].numberOr(0);
  if (!(c >= -2147483648.0 && c <= 2147483647.0)) return 1;
  return static_cast<int>(c);
}

}  // namespace qv::coquille
