// The identity provider's JSON API (the actions the page calls), with
// Argon2id passwords, codes sent to the mail sink and EdDSA-signed tokens.
#include <sodium.h>

#include <cstdio>
#include <mutex>

#include "contexte.h"
#include "lecture_json.h"

namespace qvs {

namespace {

// The token lifetime is in seconds (exp = iat + 3600), since it is added to maintenantS. The
// durations below are in milliseconds, for maintenantMs.
constexpr int64_t kDureeJetonS = 3600;
constexpr int64_t kDureeRafraichissementMs = 30LL * 24 * 3600 * 1000;
constexpr int64_t kDureeCodeConfirmationMs = 24LL * 3600 * 1000;
constexpr int64_t kDureeCodeReinitialisationMs = 3600LL * 1000;
constexpr int64_t kDureeMdpTemporaireMs = 7LL * 24 * 3600 * 1000;
// A NEW_PASSWORD_REQUIRED session must be answered within three minutes of the sign-in that opened
// it.
constexpr int64_t kDureeDefiMs = 3LL * 60 * 1000;
constexpr int kEssaisCode = 5;
// After kEssaisCode wrong codes, the code is refused this long, then its
// attempts start again.
constexpr int64_t kDureeBlocageCodeMs = 15LL * 60 * 1000;

// A failure answered in the identity API's own shape. The type goes into the x-amzn-ErrorType
// header and the __type field; the status is 400 unless given.
struct ErreurCognito {
  std::string type;
  std::string message;
  int status = 400;
};

// Every answer, success or failure, gets a fresh request id and no-store caching.
void repondreCognito(httplib::Response& res, int status, const Json& corps) {
  res.status = status;
  res.set_header("x-amzn-RequestId", uuid());
  res.set_header("Cache-Control", "no-store");
  res.set_content(corps.dump(), "application/x-amz-json-1.1");
}

// hacherMotDePasse gives no value when it fails for lack of memory. That answers 500 instead of
// storing anything.
std::string hacher(const std::string& mdp) {
  auto h = hacherMotDePasse(mdp);
  if (!h) throw ErreurCognito{"InternalErrorException", "Mémoire insuffisante pour le hachage.", 500};
  return *h;
}

// Spends the time of a real check when the account does not exist, so that
// the answer's delay does not tell which addresses have an account.
void verificationFactice(const std::string& mdp) {
  // The dummy hash is made once, from a random token, on the first sign-in to an unknown address.
  // call_once keeps threads that arrive together from hashing twice or writing factice at the same
  // time.
  static std::once_flag fait;
  static std::string factice;
  std::call_once(fait, [] { factice = hacher(jetonAleatoire()); });
  (void)verifierMotDePasse(factice, mdp);
}

// A key that is absent, not a string or empty is reported as a missing parameter, named in the
// message.
std::string texteRequis(const Json& o, const char* cle) {
  auto it = o.find(cle);
  if (it == o.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    throw ErreurCognito{"InvalidParameterException", std::string("Missing required parameter ") + cle};
  }
  return it->get<std::string>();
}

// Keeps the first character of the local part and of the domain, so ab@cd gives a***@c***. Without
// an @, or with it first or last, the result is only ***.
std::string masquer(const std::string& email) {
  const auto a = email.find('@');
  if (a == std::string::npos || a == 0 || a + 1 >= email.size()) return "***";
  return email.substr(0, 1) + "***@" + email.substr(a + 1, 1) + "***";
}

// Built from the given address alone, so the answer is the same whether an account exists or not.
Json livraison(const std::string& email) {
  return {{"CodeDeliveryDetails",
           {{"Destination", masquer(email)}, {"DeliveryMedium", "EMAIL"}, {"AttributeName", "email"}}}};
}

// statut is compared in this file against UNCONFIRMED, CONFIRMED and FORCE_CHANGE_PASSWORD.
// mdpExpireLe is empty when the column is NULL.
struct Compte {
  std::string id, email, nom, mdp, statut;
  std::optional<int64_t> mdpExpireLe;
};

// Matches the address exactly; every caller here normalises it first.
std::optional<Compte> lireCompte(Contexte& ctx, const std::string& email) {
  Requete r(*ctx.base, "SELECT id, email, nom, mdp, statut, mdp_expire_le FROM utilisateurs WHERE email = ?");
  r.lier(1, email);
  if (!r.ligne()) return std::nullopt;
  Compte c{r.texte(0), r.texte(1), r.texte(2), r.texte(3), r.texte(4), std::nullopt};
  if (!r.nul(5)) c.mdpExpireLe = r.entier(5);
  return c;
}

// Tokens of a signed-in user, with the company and role of their current
// membership; an invitation becomes an active membership here. Runs inside
// a write transaction.
Json emettreJetons(Contexte& ctx, const std::string& userId, bool avecRafraichissement) {
  std::string email, nom;
  {
    Requete r(*ctx.base, "SELECT email, nom FROM utilisateurs WHERE id = ?");
    r.lier(1, userId);
    // A user id without a row is refused with the wrong-password message.
    if (!r.ligne()) throw ErreurCognito{"NotAuthorizedException", "Incorrect username or password."};
    email = r.texte(0);
    nom = r.texte(1);
  }
  std::optional<std::string> orgId, role;
  {
    // Only the first matching membership is read. An invitation found here is made active inside
    // the caller's transaction, so signing in accepts it.
    Requete r(*ctx.base,
              "SELECT org_id, role, statut FROM membres WHERE utilisateur_id = ? AND statut IN ('actif', 'invite')");
    r.lier(1, userId);
    if (r.ligne()) {
      orgId = r.texte(0);
      role = r.texte(1);
      if (r.texte(2) == "invite") {
        Requete(*ctx.base, "UPDATE membres SET statut = 'actif' WHERE org_id = ? AND utilisateur_id = ?")
            .lier(1, *orgId).lier(2, userId).executer();
      }
    }
  }
  // One timestamp serves both tokens: auth_time and iat are equal, and exp is iat + 3600.
  const int64_t maintenant = ctx.horloge->maintenantS();
  Json id = {{"sub", userId},
             {"email_verified", true},
             {"iss", ctx.emetteur},
             {"cognito:username", userId},
             {"aud", ctx.options.clientId},
             {"token_use", "id"},
             {"auth_time", maintenant},
             {"name", nom},
             {"exp", maintenant + kDureeJetonS},
             {"iat", maintenant},
             {"jti", uuid()},
             {"email", email}};
  // The organisation and role claims appear only with a membership; without one the id token lacks
  // them.
  if (orgId) {
    id["custom:orgId"] = *orgId;
    id["custom:role"] = *role;
  }
  Json acces = {{"sub", userId},
                {"iss", ctx.emetteur},
                {"client_id", ctx.options.clientId},
                {"token_use", "access"},
                {"scope", "aws.cognito.signin.user.admin"},
                {"auth_time", maintenant},
                {"exp", maintenant + kDureeJetonS},
                {"iat", maintenant},
                {"jti", uuid()},
                {"username", userId}};
  Json resultat = {{"AccessToken", ctx.cles->signer(acces)},
                   {"ExpiresIn", kDureeJetonS},
                   {"TokenType", "Bearer"}};
  // Only empreinte(jeton) is stored, never the token the client receives. The row expires thirty
  // days after issue.
  if (avecRafraichissement) {
    const std::string jeton = jetonAleatoire();
    Requete(*ctx.base,
            "INSERT INTO jetons_rafraichissement (empreinte, utilisateur_id, expire_le) VALUES (?, ?, ?)")
        .lier(1, empreinte(jeton)).lier(2, userId)
        .lier(3, ctx.horloge->maintenantMs() + kDureeRafraichissementMs)
        .executer();
    resultat["RefreshToken"] = jeton;
  }
  resultat["IdToken"] = ctx.cles->signer(id);
  return resultat;
}

// Draws a new code of the given kind (replacing the previous one) and sends
// it to the mail sink. Runs inside a write transaction.
void envoyerCode(Contexte& ctx, const Compte& c, const std::string& sorte) {
  // A six-digit code. Its stored empreinte is taken over "id:code", so the same code for two users
  // gives different values.
  const std::string code = codeChiffres(6);
  const bool confirmation = sorte == "confirmation";
  const int64_t maintenant = ctx.horloge->maintenantMs();
  // INSERT OR REPLACE keeps one code per user and kind. A new code replaces the previous row, and
  // essais starts at 0 again.
  Requete(*ctx.base,
          "INSERT OR REPLACE INTO codes (utilisateur_id, sorte, empreinte, expire_le, essais) VALUES (?, ?, ?, ?, 0)")
      .lier(1, c.id).lier(2, sorte).lier(3, empreinte(c.id + ":" + code))
      .lier(4, maintenant + (confirmation ? kDureeCodeConfirmationMs : kDureeCodeReinitialisationMs))
      .executer();
  // The lifetime mentioned in each mail matches the one stored just above: 24 hours to confirm, 1
  // hour to reset.
  if (confirmation) {
    ctx.courrier->envoyer(c.email, "Votre code de confirmation QUILVOR",
                          "Bonjour,\n\nVoici le code qui confirme votre adresse e-mail :\n\nCode : " + code +
                              "\n\nIl est valable 24 heures.\n",
                          maintenant);
  } else {
    ctx.courrier->envoyer(c.email, "Réinitialisation de votre mot de passe QUILVOR",
                          "Bonjour,\n\nVoici le code qui permet de choisir un nouveau mot de passe :\n\nCode : " +
                              code + "\n\nIl est valable 1 heure.\n",
                          maintenant);
  }
}

// bon: the code matched. absent: no code row (callers also use it for an unknown or unsuitable
// account). expire: past its time. epuise: attempts spent, lock-out still running. faux: wrong
// code.
enum class Verdict { bon, absent, expire, epuise, faux };

// Checks a code; a wrong code counts one attempt (kept even though the
// caller then refuses). Runs inside a write transaction.
Verdict verifierCode(Contexte& ctx, const std::string& userId, const std::string& sorte,
                     const std::string& code) {
  Requete r(*ctx.base,
            "SELECT empreinte, expire_le, essais, epuise_le FROM codes WHERE utilisateur_id = ? AND sorte = ?");
  r.lier(1, userId).lier(2, sorte);
  if (!r.ligne()) return Verdict::absent;
  const std::string attendu = r.texte(0);
  const int64_t expire = r.entier(1);
  const int64_t essais = r.entier(2);
  // A NULL epuise_le reads as 0; the lock-out test only applies once essais has reached
  // kEssaisCode.
  const int64_t epuiseLe = r.nul(3) ? 0 : r.entier(3);
  const int64_t maintenant = ctx.horloge->maintenantMs();
  // The lock-out is tested before expiry, so a locked code answers epuise even when it has also
  // expired.
  if (essais >= kEssaisCode && maintenant < epuiseLe + kDureeBlocageCodeMs) return Verdict::epuise;
  if (expire <= maintenant) return Verdict::expire;
  // The given code is trimmed and hashed as it was when stored. sodium_memcmp compares over the
  // shorter length in time that does not depend on content, and a length difference also fails.
  const std::string donne = empreinte(userId + ":" + rogner(code));
  if (sodium_memcmp(donne.data(), attendu.data(), std::min(donne.size(), attendu.size())) != 0 ||
      donne.size() != attendu.size()) {
    // The attempts start again once the lock-out is over; the attempt that
    // spends them starts the lock-out.
    const int64_t compte = (essais >= kEssaisCode ? 0 : essais) + 1;
    // Example: essais 4 gives compte 5, and epuise_le is set to now, starting the lock-out. After
    // the lock-out, essais 5 gives compte 1 and epuise_le goes back to NULL.
    Requete(*ctx.base, "UPDATE codes SET essais = ?, epuise_le = ? WHERE utilisateur_id = ? AND sorte = ?")
        .lier(1, compte).lierReel(2, compte >= kEssaisCode ? std::optional<double>(maintenant) : std::nullopt)
        .lier(3, userId).lier(4, sorte).executer();
    return Verdict::faux;
  }
  // A matching code is deleted, so it serves once.
  Requete(*ctx.base, "DELETE FROM codes WHERE utilisateur_id = ? AND sorte = ?").lier(1, userId).lier(2, sorte).executer();
  return Verdict::bon;
}

[[noreturn]] void tropDeTentatives() {
  throw ErreurCognito{"LimitExceededException", "Attempt limit exceeded, please try after some time."};
}

// Refuses at once when the account or the address has spent its attempts.
void exigerPermis(Contexte& ctx, const std::string& compte, const Limite& parCompte, const std::string& adresse,
                  const Limite& parAdresse) {
  // Either key having spent its attempts refuses the request before any hashing or database work.
  const int64_t maintenant = ctx.horloge->maintenantMs();
  if (!ctx.limites.permis(compte, parCompte, maintenant) || !ctx.limites.permis(adresse, parAdresse, maintenant)) {
    tropDeTentatives();
  }
}

// Counts one code asked for, refused beyond the limits.
void demanderCode(Contexte& ctx, const std::string& email, const std::string& adresse) {
  // The prefixes code: and code@ keep these counters apart from the sign-in keys. Counting only
  // after exigerPermis passes means a refused request adds nothing.
  const std::string cleCompte = "code:" + email, cleAdresse = "code@" + adresse;
  exigerPermis(ctx, cleCompte, kCodesParCompte, cleAdresse, kCodesParAdresse);
  const int64_t maintenant = ctx.horloge->maintenantMs();
  ctx.limites.compter(cleCompte, kCodesParCompte, maintenant);
  ctx.limites.compter(cleAdresse, kCodesParAdresse, maintenant);
}

// Refuses once the address has given too many wrong codes; counts a wrong one.
void exigerEssaiCode(Contexte& ctx, const std::string& adresse) {
  // Wrong codes are limited per address only. The count itself is added by compterCodeFaux after
  // the transaction, once the verdict is faux.
  if (!ctx.limites.permis("codefaux@" + adresse, kCodesFauxParAdresse, ctx.horloge->maintenantMs())) {
    tropDeTentatives();
  }
}
void compterCodeFaux(Contexte& ctx, const std::string& adresse) {
  ctx.limites.compter("codefaux@" + adresse, kCodesFauxParAdresse, ctx.horloge->maintenantMs());
}

// epuise answers LimitExceededException through tropDeTentatives. absent and faux both answer
// CodeMismatchException, so an unknown account looks like a wrong code.
[[noreturn]] void refuserCode(Verdict v) {
  switch (v) {
    case Verdict::expire:
      throw ErreurCognito{"ExpiredCodeException", "Invalid code provided, please request a code again."};
    case Verdict::epuise:
      tropDeTentatives();
    default:
      throw ErreurCognito{"CodeMismatchException", "Invalid verification code provided, please try again."};
  }
}

void verifierRegle(const std::string& mdp) {
  if (auto p = problemeMotDePasse(mdp)) {
    throw ErreurCognito{"InvalidPasswordException", "Password did not conform with policy: " + *p};
  }
}

// --- actions -------------------------------------------------------------

Json initiateAuth(Contexte& ctx, const Json& corps, const std::string& adresse) {
  const std::string flux = texteRequis(corps, "AuthFlow");
  const auto itp = corps.find("AuthParameters");
  // A missing or non-object AuthParameters becomes empty, so the errors below name whichever
  // parameter is missing.
  const Json params = itp != corps.end() && itp->is_object() ? *itp : Json::object();
  if (flux == "USER_PASSWORD_AUTH") {
    const std::string email = normaliserEmail(texteRequis(params, "USERNAME"));
    const std::string mdp = texteRequis(params, "PASSWORD");
    // Failed sign-ins are counted both for the account and for the client's address. Both are
    // checked before the password is hashed.
    const std::string cleCompte = "connexion:" + email, cleAdresse = "connexion@" + adresse;
    exigerPermis(ctx, cleCompte, kMotsDePasseFauxParCompte, cleAdresse, kMotsDePasseFauxParAdresse);
    // Counts one failure on both keys, then throws. An unknown account and a wrong password give
    // the same error.
    const auto echec = [&] {
      const int64_t maintenant = ctx.horloge->maintenantMs();
      ctx.limites.compter(cleCompte, kMotsDePasseFauxParCompte, maintenant);
      ctx.limites.compter(cleAdresse, kMotsDePasseFauxParAdresse, maintenant);
      throw ErreurCognito{"NotAuthorizedException", "Incorrect username or password."};
    };
    const auto compte = lireCompte(ctx, email);
    if (!compte) {
      // An unknown account still spends a full verification, so its delay matches a wrong
      // password.
      verificationFactice(mdp);
      echec();
    }
    if (!verifierMotDePasse(compte->mdp, mdp)) echec();
    // A right password clears only the account's counter, not the address's. It does so before the
    // status checks, so this also happens for an unconfirmed account.
    ctx.limites.oublier(cleCompte);
    // The status is checked only after the password, so only a caller who knows the password
    // learns it.
    if (compte->statut == "UNCONFIRMED") {
      throw ErreurCognito{"UserNotConfirmedException", "User is not confirmed."};
    }
    if (compte->statut == "FORCE_CHANGE_PASSWORD") {
      // A temporary password past its expiry is refused. One without an expiry stays usable.
      if (compte->mdpExpireLe && *compte->mdpExpireLe <= ctx.horloge->maintenantMs()) {
        throw ErreurCognito{"NotAuthorizedException",
                            "Temporary password has expired and must be reset by an administrator."};
      }
      // The session is two random tokens joined, and only its empreinte is stored. The same
      // transaction first purges expired challenges.
      const std::string session = jetonAleatoire() + jetonAleatoire();
      ctx.base->ecrire([&] {
        Requete(*ctx.base, "DELETE FROM defis WHERE expire_le <= ?").lier(1, ctx.horloge->maintenantMs()).executer();
        Requete(*ctx.base, "INSERT INTO defis (empreinte, utilisateur_id, expire_le) VALUES (?, ?, ?)")
            .lier(1, empreinte(session)).lier(2, compte->id)
            .lier(3, ctx.horloge->maintenantMs() + kDureeDefiMs)
            .executer();
      });
      const Json attributs = {{"email_verified", "true"}, {"name", compte->nom}, {"email", compte->email}};
      // userAttributes is sent as a JSON text inside the JSON answer.
      return {{"ChallengeName", "NEW_PASSWORD_REQUIRED"},
              {"Session", session},
              {"ChallengeParameters",
               {{"USER_ID_FOR_SRP", compte->id}, {"requiredAttributes", "[]"}, {"userAttributes", attributs.dump()}}}};
    }
    // Issued inside a write transaction because emettreJetons may activate an invitation and
    // stores the refresh token.
    const Json resultat = ctx.base->ecrire([&] { return emettreJetons(ctx, compte->id, true); });
    return {{"AuthenticationResult", resultat}, {"ChallengeParameters", Json::object()}};
  }
  // Both flow names are accepted. The answer carries no new refresh token (false): the client
  // keeps the one it sent.
  if (flux == "REFRESH_TOKEN_AUTH" || flux == "REFRESH_TOKEN") {
    const std::string jeton = texteRequis(params, "REFRESH_TOKEN");
    const Json resultat = ctx.base->ecrire([&] {
      Requete r(*ctx.base,
                "SELECT j.utilisateur_id, j.expire_le, j.revoque, u.statut FROM jetons_rafraichissement j "
                "JOIN utilisateurs u ON u.id = j.utilisateur_id WHERE j.empreinte = ?");
      r.lier(1, empreinte(jeton));
      // An unknown token, an expired one, or one whose account is not CONFIRMED all get the same
      // message. Revocation is tested after these, with its own message.
      if (!r.ligne() || r.entier(1) <= ctx.horloge->maintenantMs() || r.texte(3) != "CONFIRMED") {
        throw ErreurCognito{"NotAuthorizedException", "Invalid Refresh Token"};
      }
      if (r.entier(2) != 0) throw ErreurCognito{"NotAuthorizedException", "Refresh Token has been revoked"};
      const std::string userId = r.texte(0);
      return emettreJetons(ctx, userId, false);
    });
    return {{"AuthenticationResult", resultat}, {"ChallengeParameters", Json::object()}};
  }
  throw ErreurCognito{"InvalidParameterException", "Initiate Auth method not supported."};
}

Json respondToAuthChallenge(Contexte& ctx, const Json& corps) {
  if (texteRequis(corps, "ChallengeName") != "NEW_PASSWORD_REQUIRED") {
    throw ErreurCognito{"InvalidParameterException", "Challenge not supported."};
  }
  const std::string session = texteRequis(corps, "Session");
  const auto itr = corps.find("ChallengeResponses");
  const Json reponses = itr != corps.end() && itr->is_object() ? *itr : Json::object();
  const std::string email = normaliserEmail(texteRequis(reponses, "USERNAME"));
  const std::string mdp = texteRequis(reponses, "NEW_PASSWORD");
  std::optional<std::string> nom;
  // A blank or absent name leaves nom empty; the COALESCE below then keeps the stored name.
  if (auto it = reponses.find("userAttributes.name"); it != reponses.end() && it->is_string()) {
    const std::string n = rogner(it->get<std::string>());
    if (!n.empty()) nom = n;
  }
  // Names are limited to 256 bytes with no control characters, as at sign-up.
  if (nom && (nom->size() > 256 || !texteSansControle(*nom))) {
    throw ErreurCognito{"InvalidParameterException", "Invalid name."};
  }
  verifierRegle(mdp);
  // The password is hashed before ecrire, so the write transaction does not wait on the slow hash.
  const std::string hache = hacher(mdp);
  const Json resultat = ctx.base->ecrire([&] {
    Requete r(*ctx.base,
              "SELECT d.utilisateur_id, d.expire_le, u.email, u.statut FROM defis d "
              "JOIN utilisateurs u ON u.id = d.utilisateur_id WHERE d.empreinte = ?");
    r.lier(1, empreinte(session));
    // The session must exist and be unexpired. It must belong to the given USERNAME, whose account
    // must still be FORCE_CHANGE_PASSWORD.
    if (!r.ligne() || r.entier(1) <= ctx.horloge->maintenantMs() || r.texte(2) != email ||
        r.texte(3) != "FORCE_CHANGE_PASSWORD") {
      throw ErreurCognito{"NotAuthorizedException", "Invalid session for the user, session is expired."};
    }
    const std::string userId = r.texte(0);
    // All of the user's challenge sessions are removed, so none can be answered a second time.
    Requete(*ctx.base, "DELETE FROM defis WHERE utilisateur_id = ?").lier(1, userId).executer();
    Requete maj(*ctx.base,
                "UPDATE utilisateurs SET mdp = ?, statut = 'CONFIRMED', mdp_expire_le = NULL, nom = COALESCE(?, nom) WHERE id = ?");
    maj.lier(1, hache);
    // Binding NULL makes COALESCE keep the current name.
    if (nom) maj.lier(2, *nom);
    else maj.lierNul(2);
    maj.lier(3, userId).executer();
    // Tokens, with a refresh token, are issued in the same transaction as the password change and
    // the confirmation.
    return emettreJetons(ctx, userId, true);
  });
  return {{"AuthenticationResult", resultat}, {"ChallengeParameters", Json::object()}};
}

Json signUp(Contexte& ctx, const Json& corps) {
  const std::string email = normaliserEmail(texteRequis(corps, "Username"));
  const std::string mdp = texteRequis(corps, "Password");
  if (!emailValide(email)) throw ErreurCognito{"InvalidParameterException", "Invalid email address format."};
  std::string nom;
  // When several name attributes are sent, the last one is kept; other attributes are ignored. No
  // name leaves it empty, which is accepted.
  if (auto it = corps.find("UserAttributes"); it != corps.end() && it->is_array()) {
    for (const auto& a : *it) {
      if (a.is_object() && a.value("Name", "") == "name" && a.contains("Value") && a["Value"].is_string()) {
        nom = rogner(a["Value"].get<std::string>());
      }
    }
  }
  if (nom.size() > 256 || !texteSansControle(nom)) throw ErreurCognito{"InvalidParameterException", "Invalid name."};
  verifierRegle(mdp);
  // Hashed before ecrire so the transaction stays short.
  const std::string hache = hacher(mdp);
  const std::string id = uuid();
  // The existence check, the insert and the confirmation code all run in the one ecrire call.
  ctx.base->ecrire([&] {
    if (lireCompte(ctx, email)) {
      throw ErreurCognito{"UsernameExistsException", "An account with the given email already exists."};
    }
    Requete(*ctx.base,
            "INSERT INTO utilisateurs (id, email, nom, mdp, statut, cree_le) VALUES (?, ?, ?, ?, 'UNCONFIRMED', ?)")
        .lier(1, id).lier(2, email).lier(3, nom).lier(4, hache).lier(5, ctx.horloge->maintenantMs())
        .executer();
    envoyerCode(ctx, Compte{id, email, nom, hache, "UNCONFIRMED", std::nullopt}, "confirmation");
  });
  Json r = livraison(email);
  // Only the CodeDeliveryDetails part of livraison is used, beside the new user's id.
  return {{"UserConfirmed", false}, {"CodeDeliveryDetails", r["CodeDeliveryDetails"]}, {"UserSub", id}};
}

Json confirmSignUp(Contexte& ctx, const Json& corps, const std::string& adresse) {
  const std::string email = normaliserEmail(texteRequis(corps, "Username"));
  const std::string code = texteRequis(corps, "ConfirmationCode");
  // Checked before the transaction; the wrong-code count is added after it, from the verdict.
  exigerEssaiCode(ctx, adresse);
  const Verdict v = ctx.base->ecrire([&] {
    const auto c = lireCompte(ctx, email);
    // An unknown account returns absent, answered as a mismatched code.
    if (!c) return Verdict::absent;
    // An account that is no longer unconfirmed is refused, with its current status in the message.
    if (c->statut != "UNCONFIRMED") {
      throw ErreurCognito{"NotAuthorizedException", "User cannot be confirmed. Current status is " + c->statut};
    }
    const Verdict r = verifierCode(ctx, c->id, "confirmation", code);
    if (r == Verdict::bon) {
      Requete(*ctx.base, "UPDATE utilisateurs SET statut = 'CONFIRMED' WHERE id = ?").lier(1, c->id).executer();
    }
    return r;
  });
  // The wrong attempt is already recorded in the codes row by verifierCode. This adds the
  // per-address count once ecrire has returned.
  if (v == Verdict::faux) compterCodeFaux(ctx, adresse);
  if (v != Verdict::bon) refuserCode(v);
  return Json::object();
}

Json resendConfirmationCode(Contexte& ctx, const Json& corps, const std::string& adresse) {
  const std::string email = normaliserEmail(texteRequis(corps, "Username"));
  // Counted before the account is looked up, so requests for unknown addresses use up the same
  // limits.
  demanderCode(ctx, email, adresse);
  ctx.base->ecrire([&] {
    const auto c = lireCompte(ctx, email);
    if (!c) return;  // same answer as for an account: addresses are not disclosed
    if (c->statut != "UNCONFIRMED") throw ErreurCognito{"InvalidParameterException", "User is already confirmed."};
    envoyerCode(ctx, *c, "confirmation");
  });
  return livraison(email);
}

Json forgotPassword(Contexte& ctx, const Json& corps, const std::string& adresse) {
  const std::string email = normaliserEmail(texteRequis(corps, "Username"));
  demanderCode(ctx, email, adresse);
  ctx.base->ecrire([&] {
    const auto c = lireCompte(ctx, email);
    if (!c) return;
    // An unknown address returns with the same delivery answer. Existing accounts that cannot
    // reset get distinct errors: unconfirmed, or in any state other than CONFIRMED.
    if (c->statut == "UNCONFIRMED") {
      throw ErreurCognito{"InvalidParameterException",
                          "Cannot reset password for the user as there is no registered/verified email or phone_number"};
    }
    if (c->statut != "CONFIRMED") {
      throw ErreurCognito{"NotAuthorizedException", "User password cannot be reset in the current state."};
    }
    envoyerCode(ctx, *c, "reinitialisation");
  });
  return livraison(email);
}

Json confirmForgotPassword(Contexte& ctx, const Json& corps, const std::string& adresse) {
  const std::string email = normaliserEmail(texteRequis(corps, "Username"));
  const std::string code = texteRequis(corps, "ConfirmationCode");
  // The wrong-code limit is checked before the password rules and the hash, so a spent address
  // costs no hashing.
  exigerEssaiCode(ctx, adresse);
  const std::string mdp = texteRequis(corps, "Password");
  verifierRegle(mdp);
  const std::string hache = hacher(mdp);
  const Verdict v = ctx.base->ecrire([&] {
    const auto c = lireCompte(ctx, email);
    // An unknown account, or one not CONFIRMED, gives absent, answered as a mismatched code.
    if (!c || c->statut != "CONFIRMED") return Verdict::absent;
    const Verdict r = verifierCode(ctx, c->id, "reinitialisation", code);
    // The new hash is written only when the code matched, in the same transaction that deleted the
    // code.
    if (r == Verdict::bon) {
      Requete(*ctx.base, "UPDATE utilisateurs SET mdp = ? WHERE id = ?").lier(1, hache).lier(2, c->id).executer();
    }
    return r;
  });
  if (v == Verdict::faux) compterCodeFaux(ctx, adresse);
  if (v != Verdict::bon) refuserCode(v);
  return Json::object();
}

Json revokeToken(Contexte& ctx, const Json& corps) {
  const std::string jeton = texteRequis(corps, "Token");
  // Marks the matching refresh token revoked. An unknown token changes nothing and still answers
  // an empty object.
  ctx.base->ecrire([&] {
    Requete(*ctx.base, "UPDATE jetons_rafraichissement SET revoque = 1 WHERE empreinte = ?")
        .lier(1, empreinte(jeton)).executer();
  });
  return Json::object();
}

}  // namespace

void traiterIdentite(Contexte& ctx, const httplib::Request& req, httplib::Response& res) {
  try {
    // Any method other than POST answers 405 and names the allowed methods.
    if (req.method != "POST") {
      res.set_header("Allow", "POST, OPTIONS");
      throw ErreurCognito{"UnknownOperationException", "Use POST.", 405};
    }
    const std::string cible = req.get_header_value("X-Amz-Target");
    const std::string prefixe = "AWSCognitoIdentityProviderService.";
    // rfind with position 0 tests that the target starts with the prefix; the action name is the
    // rest.
    if (cible.rfind(prefixe, 0) != 0) throw ErreurCognito{"UnknownOperationException", "Unknown operation."};
    const std::string action = cible.substr(prefixe.size());
    Json corps;
    try {
      // Any parse failure is answered as SerializationException, whatever lireJson threw.
      corps = lireJson(req.body, 64).valeur;
    } catch (const std::exception&) {
      throw ErreurCognito{"SerializationException", "Request body is not valid JSON."};
    }
    if (!corps.is_object()) throw ErreurCognito{"SerializationException", "Request body is not a JSON object."};
    const auto client = corps.find("ClientId");
    // ClientId must be a string equal to the configured one before any action runs.
    if (client == corps.end() || !client->is_string() || *client != ctx.options.clientId) {
      throw ErreurCognito{"ResourceNotFoundException", "User pool client does not exist."};
    }
    Json reponse;
    // The peer's address is the key for the per-address limits.
    const std::string& adresse = req.remote_addr;
    if (action == "InitiateAuth") reponse = initiateAuth(ctx, corps, adresse);
    else if (action == "RespondToAuthChallenge") reponse = respondToAuthChallenge(ctx, corps);
    else if (action == "SignUp") reponse = signUp(ctx, corps);
    else if (action == "ConfirmSignUp") reponse = confirmSignUp(ctx, corps, adresse);
    else if (action == "ResendConfirmationCode") reponse = resendConfirmationCode(ctx, corps, adresse);
    else if (action == "ForgotPassword") reponse = forgotPassword(ctx, corps, adresse);
    else if (action == "ConfirmForgotPassword") reponse = confirmForgotPassword(ctx, corps, adresse);
    else if (action == "RevokeToken") reponse = revokeToken(ctx, corps);
    else throw ErreurCognito{"UnknownOperationException", "Unknown operation."};
    repondreCognito(res, 200, reponse);
  } catch (const ErreurCognito& e) {
    // The header carries the type followed by a colon; the body repeats it in __type.
    res.set_header("x-amzn-ErrorType", e.type + ":");
    repondreCognito(res, e.status, {{"__type", e.type}, {"message", e.message}});
  } catch (const Json::type_error&) {
    // A Json::type_error comes from a field of the wrong type read by an action, such as a
    // non-string Name given to a.value. It answers 400.
    res.set_header("x-amzn-ErrorType", "InvalidParameterException:");
    repondreCognito(res, 400, {{"__type", "InvalidParameterException"}, {"message", "Invalid parameter type."}});
  } catch (const std::exception& e) {
    // Any other exception is logged to standard error and answered 500, without its detail.
    std::fprintf(stderr, "quilvor-service : erreur interne du fournisseur d'identité : %s\n", e.what());
    res.set_header("x-amzn-ErrorType", "InternalErrorException:");
    repondreCognito(res, 500, {{"__type", "InternalErrorException"}, {"message", "Internal error."}});
  }
}

void traiterJwks(Contexte& ctx, const httplib::Request&, httplib::Response& res) {
  // The public keys are served with no-store caching, built from cles on each request.
  res.set_header("Cache-Control", "no-store");
  res.set_content(ctx.cles->jwks().dump(), "application/json");
}

}  // namespace qvs
