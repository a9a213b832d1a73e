// The bridge: key first, then origin and permission, then the services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/fichiers.h"

#include "core/pont.h"
#include "dossier_essai.h"
#include "model/json.h"

using namespace qv::coquille;

namespace {

// The key handed to every Pont in this file and sent by requete unless a caller passes another
// one; case 45 differs from it only in its last letter's case, and case 46 is its first half.
const std::string kCle = "HelloWorldHelloWorld";

// Builds a POST for one command, with the header order Origin, Content-Type, then the key, so
// later code can index entetes[0] for the origin and entetes[3] for the first header a caller
// appends. A null cle leaves the key header out entirely, while "" sends it with an empty value;
// the cases at 44 and 47 rely on that difference.
RequetePont requete(const std::string& commande, const std::string& corps, const char* cle = kCle.c_str()) {
  RequetePont r;
  r.methode = "POST";
  r.adresse = "quilvor-ipc://localhost/" + commande;
  r.entetes = {{"Origin", "quilvor://localhost"}, {"Content-Type", "application/json"}};
  if (cle) r.entetes.emplace_back("X-Quilvor-Cle", cle);
  r.corps = corps;
  return r;
}

// Matches the header name with its exact case and the value against the app origin only, so a
// wildcard or any other origin counts as missing.
bool aCors(const ReponsePont& r) {
  for (const auto& [n, v] : r.entetes)
    if (n == "Access-Control-Allow-Origin" && v == "quilvor://localhost") return true;
  return false;
}

}  // namespace

using Pont_ = DossierEssai;

// Every refusal, whatever its cause, must come back as a direct answer that carries the CORS
// header and never echoes the key in its body.
TEST_F(Pont_, LaCleEstVerifieeAvantTout) {
  Pont pont(kCle, contexte);
  struct Cas { RequetePont r; int statut; };
  // Each of these six requests reaches 401, even with an unreadable or forbidden command, because
  // the key is checked before the command is parsed or its permission is looked up.
  auto sans = requete("fs/exists", "{}", nullptr);
  auto autre = requete("fs/exists", "{}", "HelloWorldHelloWorlD");
  auto courte = requete("fs/exists", "{}", "HelloWorld");
  auto vide = requete("fs/exists", "{}", "");
  auto illisibleSansCle = requete("%%%", "{}", nullptr);
  auto interditeSansCle = requete("window/close", "{}", nullptr);
  // These three requests carry the right key but fail the origin, local-page or window check, so
  // they must get 403 instead of 401.
  auto origine = requete("fs/exists", "{}");
  origine.entetes[0].second = "https://exemple.fr";
  auto autreVue = requete("fs/exists", "{}");
  autreVue.pageLocale = false;
  auto autreFenetre = requete("fs/exists", "{}");
  autreFenetre.fenetre = "autre";
  // A GET with a valid key and origin gets 405, so the method is checked only after the key and
  // origin.
  auto get = requete("fs/exists", "{}");
  get.methode = "GET";
  // The last four cases have a valid key: two window commands and fs/chmod are refused by
  // permission (403), and "fs" with no command part is malformed (400).
  const Cas cas[] = {{sans, 401},       {autre, 401},       {courte, 401},
                     {vide, 401},       {illisibleSansCle, 401}, {interditeSansCle, 401},
                     {origine, 403},    {autreVue, 403},    {autreFenetre, 403},
                     {get, 405},        {requete("window/close", "{}"), 403},
                     {requete("window/set_size", "{}"), 403},
                     {requete("fs/chmod", "{}"), 403},  {requete("fs", "{}"), 400}};
  for (const auto& c : cas) {
    Decision d = pont.examiner(c.r);
    EXPECT_EQ(d.suite, Suite::Repondre) << c.r.adresse;
    EXPECT_EQ(d.reponse.statut, c.statut) << c.r.adresse << " " << d.reponse.corps;
    EXPECT_TRUE(aCors(d.reponse));
    EXPECT_EQ(d.reponse.corps.find(kCle), std::string::npos);
  }
  // The key header's name is case-insensitive, like every HTTP header.
  auto minuscules = requete("fs/exists", "{}", nullptr);
  // The key arrives only under a lower-case header name, since requete was given nullptr at 72.
  minuscules.entetes.emplace_back("x-quilvor-cle", kCle);
  EXPECT_EQ(pont.examiner(minuscules).suite, Suite::ExecuterEnArriere);
}

TEST_F(Pont_, ReponsePrealableEtAiguillage) {
  Pont pont(kCle, contexte);
  // The preflight carries no key and no body, yet gets 204 with CORS, so OPTIONS is answered
  // before the key check.
  RequetePont options = requete("fs/exists", "", nullptr);
  options.methode = "OPTIONS";
  Decision d = pont.examiner(options);
  EXPECT_EQ(d.reponse.statut, 204);
  EXPECT_TRUE(aCors(d.reponse));
  EXPECT_EQ(pont.examiner(requete("fs/exists", "{}")).suite, Suite::ExecuterEnArriere);
  // Dialog and process commands are routed to ExecuterPrincipal, while fs and updater commands go
  // to ExecuterEnArriere.
  EXPECT_EQ(pont.examiner(requete("dialog/message", "{}")).suite, Suite::ExecuterPrincipal);
  EXPECT_EQ(pont.examiner(requete("process/restart", "{}")).suite, Suite::ExecuterPrincipal);
  EXPECT_EQ(pont.examiner(requete("updater/check", "{}")).suite, Suite::ExecuterEnArriere);
}

TEST_F(Pont_, ServiceDeFichiers) {
  Pont pont(kCle, contexte);
  // Runs a command the way a caller would: examiner must choose the background path, then
  // executerCommande gets the service and command that examiner split out of the address.
  auto executer = [&](const std::string& commande, const std::string& corps) {
    RequetePont r = requete(commande, corps);
    Decision d = pont.examiner(r);
    EXPECT_EQ(d.suite, Suite::ExecuterEnArriere) << commande << " " << d.reponse.corps;
    return pont.executerCommande(d.service, d.commande, r);
  };
  // B leaves the options object and the outer object open, so each caller appends either "}}" or
  // further fields before closing them.
  const std::string B = R"("options":{"baseDir":"AppLocalData")";
  // Three levels in one call.
  auto r = executer("fs/mkdir", R"({"path":"un/deux/trois",)" + B + R"(,"recursive":true}})");
  EXPECT_EQ(r.statut, 200) << r.corps;
  EXPECT_TRUE(std::filesystem::is_directory(base + "/un/deux/trois"));
  // Repeating a recursive mkdir over folders that already exist still succeeds.
  EXPECT_EQ(executer("fs/mkdir", R"({"path":"un/deux/trois",)" + B + R"(,"recursive":true}})").statut, 200);
  // Without recursive, a missing parent folder ("x" here) makes mkdir fail with 400.
  EXPECT_EQ(executer("fs/mkdir", R"({"path":"x/y",)" + B + "}}").statut, 400);  // parent missing
  // The answer to exists is a JSON boolean body, "true" or "false", not a status code.
  EXPECT_EQ(executer("fs/exists", R"({"path":"un/deux",)" + B + "}}").corps, "true");
  EXPECT_EQ(executer("fs/exists", R"({"path":"rien",)" + B + "}}").corps, "false");

  // Writing: raw UTF-8 bytes, the path URI-encoded in a header.
  const std::string texte = "Électricité — « devis » ✓ 😀\n";
  // For write_text_file the body holds the raw text, not JSON, so the path and options travel in
  // headers instead; %2F decodes to '/' and %C3%A9 to 'é'.
  RequetePont e = requete("fs/write_text_file", texte);
  e.entetes.emplace_back("X-Quilvor-Chemin", "un%2Fdeux%2Ftrois%2Faccentu%C3%A9.json");
  e.entetes.emplace_back("X-Quilvor-Options", R"({"baseDir":"AppLocalData"})");
  ASSERT_EQ(pont.examiner(e).suite, Suite::ExecuterEnArriere);
  // The command is named directly as ("fs", "write_text_file"), the same pair that examiner
  // accepted at 113.
  EXPECT_EQ(pont.executerCommande("fs", "write_text_file", e).statut, 200);
  auto lu = executer("fs/read_text_file", R"({"path":"un/deux/trois/accentué.json",)" + B + "}}");
  EXPECT_EQ(lu.statut, 200);
  EXPECT_EQ(lu.corps, texte);
  EXPECT_EQ(lu.type, "text/plain; charset=utf-8");
  // A second write replaces the whole content and leaves no temporary file.
  e.corps = "court";
  EXPECT_EQ(pont.executerCommande("fs", "write_text_file", e).statut, 200);
  // Only one entry may be listed after two writes, which shows the replacing write left no
  // temporary file behind.
  auto liste = executer("fs/read_dir", R"({"path":"un/deux/trois",)" + B + "}}");
  auto v = qv::json::parse(liste.corps);
  ASSERT_TRUE(v && v->isArray());
  ASSERT_EQ(v->size(), 1u);
  EXPECT_EQ((*v)[0]["name"].str(), "accentué.json");
  EXPECT_TRUE((*v)[0]["isFile"].boolOr(false));
  EXPECT_FALSE((*v)[0]["isDirectory"].boolOr(true));

  // Missing things reject; the message names the path.
  for (const char* c : {"fs/read_text_file", "fs/remove", "fs/read_dir"}) {
    auto x = executer(c, R"({"path":"manquant.json",)" + B + "}}");
    EXPECT_EQ(x.statut, 400) << c;
    EXPECT_NE(x.corps.find("manquant.json"), std::string::npos) << x.corps;
  }
  RequetePont sansDossier = e;
  // Index 3 is the X-Quilvor-Chemin header appended at 111, after Origin, Content-Type and the
  // key; pointing it into a folder that does not exist must fail with 400.
  sansDossier.entetes[3].second = "pas%2Fde%2Fdossier.json";
  EXPECT_EQ(pont.executerCommande("fs", "write_text_file", sansDossier).statut, 400);
  EXPECT_EQ(executer("fs/remove", R"({"path":"un/deux/trois/accentué.json",)" + B + "}}").statut, 200);
  EXPECT_FALSE(std::filesystem::exists(base + "/un/deux/trois/accentué.json"));
}

TEST_F(Pont_, LesDonneesDeLaVueWebRestentHorsDAtteinte) {
  // Every command in this test is aimed at the web view's data folder (EBWebView) under the local
  // data folder, or somewhere else outside the allowed folders.
  Pont pont(kCle, contexte);
  auto executer = [&](const std::string& commande, const std::string& corps) {
    RequetePont r = requete(commande, corps);
    Decision d = pont.examiner(r);
    return pont.executerCommande(d.service, d.commande, r);
  };
  const std::string B = R"("options":{"baseDir":"AppLocalData")";
  // BB sets all four base-folder keys so one suffix serves both rename (old/new) and copy_file
  // (from/to); it also closes both objects.
  const std::string BB = R"("options":{"oldPathBaseDir":"AppLocalData","newPathBaseDir":"AppLocalData",)"
                         R"("fromPathBaseDir":"AppLocalData","toPathBaseDir":"AppLocalData"}})";
  // cache must exist so that the rename of "cache" into EBWebView is refused by the scope and not
  // because the source is missing.
  ASSERT_EQ(executer("fs/mkdir", R"({"path":"cache",)" + B + "}}").statut, 200);
  struct Cas { const char* commande; std::string corps; };
  // The cases reach EBWebView directly, through "..", by removing the whole local data folder ""
  // that holds it, by moving data out of it or into it, and also try an absolute path with no
  // base, ".." above the base, and a Home base.
  const Cas cas[] = {
      {"fs/read_dir", R"({"path":"EBWebView",)" + B + "}}"},
      {"fs/exists", R"({"path":"EBWebView/Local Storage/jetons",)" + B + "}}"},
      {"fs/read_text_file", R"({"path":"cache/../EBWebView/Local Storage/jetons",)" + B + "}}"},
      {"fs/remove", R"({"path":"EBWebView",)" + B + R"(,"recursive":true}})"},
      {"fs/remove", R"({"path":"",)" + B + R"(,"recursive":true}})"},
      {"fs/rename", R"({"oldPath":"EBWebView","newPath":"cache/vole",)" + BB},
      {"fs/rename", R"({"oldPath":"cache","newPath":"EBWebView/cache",)" + BB},
      {"fs/copy_file", R"({"fromPath":"EBWebView/Local Storage/jetons","toPath":"cache/copie",)" + BB},
      {"fs/read_text_file", R"({"path":"/etc/passwd"})"},
      {"fs/exists", R"({"path":"../x",)" + B + "}}"},
      {"fs/exists", R"({"path":"x","options":{"baseDir":"Home"}})"}};
  for (const auto& c : cas) {
    auto r = executer(c.commande, c.corps);
    EXPECT_GE(r.statut, 400) << c.commande << " " << c.corps;
    // No refusal message may contain the word "secret".
    EXPECT_EQ(r.corps.find("secret"), std::string::npos);
  }
  // After every refusal the web view's files must still exist and nothing may have been copied or
  // moved out into cache.
  EXPECT_TRUE(std::filesystem::exists(contexte.dossiers.webview() + "/Local Storage/jetons"));
  EXPECT_FALSE(std::filesystem::exists(base + "/cache/vole"));
  EXPECT_FALSE(std::filesystem::exists(base + "/cache/copie"));
  // Rename and copy inside the scope work.
  DossierEssai::ecrire(base + "/cache/a.json", "{}");
  // A positive check: copy and rename whose paths stay inside cache both succeed with the same BB
  // options.
  EXPECT_EQ(executer("fs/copy_file", R"({"fromPath":"cache/a.json","toPath":"cache/b.json",)" + BB).statut, 200);
  EXPECT_EQ(executer("fs/rename", R"({"oldPath":"cache/b.json","newPath":"cache/c.json",)" + BB).statut, 200);
  EXPECT_TRUE(std::filesystem::exists(base + "/cache/c.json"));
}

TEST_F(Pont_, AutresServices) {
  Pont pont(kCle, contexte);
  // The body defaults to "{}", for commands that take no arguments.
  auto executer = [&](const std::string& commande, const std::string& corps = "{}") {
    RequetePont r = requete(commande, corps);
    Decision d = pont.examiner(r);
    return pont.executerCommande(d.service, d.commande, r);
  };
  // The local profile's feed is plain http: refused before any request.
  EXPECT_EQ(executer("updater/check").corps,
            "The configured updater endpoint must use a secure protocol like `https`.");
  // The refusal happens before any network request, and its status is 502.
  EXPECT_EQ(executer("updater/check").statut, 502);
  // Nothing was offered: nothing to install.
  auto installer = executer("updater/download_and_install", R"({"rid":1})");
  EXPECT_EQ(installer.statut, 409);
  EXPECT_EQ(installer.corps, "Aucune mise à jour de QUILVOR n'est disponible.");
  // store, the open and save dialogs, and menu/new are answered with 501 rather than run.
  auto store = executer("store/load", R"({"path":"x.json"})");
  EXPECT_EQ(store.statut, 501);
  EXPECT_NE(store.corps.find("pas pris en charge"), std::string::npos);
  EXPECT_EQ(executer("dialog/open").statut, 501);
  EXPECT_EQ(executer("dialog/save").statut, 501);
  // app/version and app/name return JSON strings, which is why the quotes are part of the expected
  // body.
  EXPECT_EQ(executer("app/version").corps, "\"1.1.9\"");
  EXPECT_EQ(executer("app/name").corps, "\"QUILVOR\"");
  EXPECT_EQ(executer("menu/new").statut, 501);
  // resolve_directory for AppLocalData returns the base folder as a JSON string.
  EXPECT_EQ(executer("path/resolve_directory", R"({"directory":"AppLocalData"})").corps,
            qv::json::stringify(qv::json::Value(base)));
  // A body that is a JSON array, or JSON that does not parse, is rejected with 400 before the
  // command runs.
  EXPECT_EQ(executer("fs/exists", "[1]").statut, 400);
  EXPECT_EQ(executer("fs/exists", "{").statut, 400);

  // "kind" is read into genre, and "OkCancel" buttons set question, which marks a box that asks
  // for a choice.
  auto b = lireArgumentsBoite(R"({"message":"Ligne 1\nLigne 2","kind":"warning","buttons":"OkCancel"})");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->message, "Ligne 1\nLigne 2");
  EXPECT_EQ(b->genre, "warning");
  EXPECT_TRUE(b->question);
  // Without a message there is no box, so the optional result is empty.
  EXPECT_FALSE(lireArgumentsBoite(R"({"kind":"info"})"));
  EXPECT_EQ(lireCodeSortie(R"({"code":3})"), 3);
  // A missing code gives 0, and a code far too large to be an exit code, such as 1e20, gives 1.
  EXPECT_EQ(lireCodeSortie("{}"), 0);
  EXPECT_EQ(lireCodeSortie(R"({"code":1e20})"), 1);
}

TEST(Pont, DecodagePourcent) {
  std::string s;
  // %C3%A9 decodes to the two UTF-8 bytes of 'é', and %2F to '/'.
  EXPECT_TRUE(decoderPourcent("accentu%C3%A9%2Fx", s));
  EXPECT_EQ(s, "accentué/x");
  // A '%' with only one hex digit after it, or with two non-hex characters, makes decoding fail.
  EXPECT_FALSE(decoderPourcent("%4", s));
  EXPECT_FALSE(decoderPourcent("%zz", s));
  // %00 decodes to a NUL byte and is accepted here; the result must keep all three bytes.
  EXPECT_TRUE(decoderPourcent("a%00b", s));
  EXPECT_EQ(s, std::string("a\0b", 3));  // refused later by the scope
}

// Symbolic links named by remove, rename and exists stand for themselves:
// removing a link never deletes what it points to, a dangling link exists,
// and a link whose target leaves the allowed folders is still refused.
TEST_F(Pont_, LesLiensSymboliquesSontTraitesPourEuxMemes) {
  namespace fs = std::filesystem;
  Pont pont(kCle, contexte);
  auto executer = [&](const std::string& commande, const std::string& corps) {
    RequetePont r = requete(commande, corps);
    Decision d = pont.examiner(r);
    return pont.executerCommande(d.service, d.commande, r);
  };
  // Unlike the earlier B, this one closes both objects, so the case bodies end with it.
  const std::string B = R"("options":{"baseDir":"AppLocalData"}})";
  const std::string BB = R"("options":{"oldPathBaseDir":"AppLocalData","newPathBaseDir":"AppLocalData"}})";
  // lien.json points at a real file inside cache, pendant.json at a file that does not exist,
  // fuite.txt at a file under racine (outside base), and vue at the web view folder.
  fs::create_directories(base + "/cache");
  ecrire(base + "/cache/devis.json", "devis");
  ecrire(racine + "/dehors.txt", "dehors");
  fs::create_symlink(base + "/cache/devis.json", base + "/cache/lien.json");
  fs::create_symlink(base + "/cache/disparu.json", base + "/cache/pendant.json");
  fs::create_symlink(racine + "/dehors.txt", base + "/cache/fuite.txt");
  fs::create_symlink(contexte.dossiers.webview(), base + "/cache/vue");

  struct Cas {
    const char* quoi;
    std::string commande, corps;
    int statut;
    const char* reponse;  // nullptr: not checked
  };
  // Each case gives the expected status; for a successful remove or rename the body is the JSON
  // literal null.
  const Cas cas[] = {
      {"lien pendant : existe", "fs/exists", R"({"path":"cache/pendant.json",)" + B, 200, "true"},
      {"lien vers un fichier : existe", "fs/exists", R"({"path":"cache/lien.json",)" + B, 200, "true"},
      {"lien vers l'extérieur : refusé", "fs/exists", R"({"path":"cache/fuite.txt",)" + B, 403, nullptr},
      {"lien vers la vue web : refusé", "fs/remove", R"({"path":"cache/vue",)" + B, 403, nullptr},
      {"lien vers l'extérieur : pas supprimé", "fs/remove", R"({"path":"cache/fuite.txt",)" + B, 403, nullptr},
      {"lien vers un fichier : supprimé", "fs/remove", R"({"path":"cache/lien.json",)" + B, 200, "null"},
      {"lien pendant : renommé", "fs/rename", R"({"oldPath":"cache/pendant.json","newPath":"cache/p2.json",)" + BB,
       200, "null"},
  };
  for (const Cas& c : cas) {
    ReponsePont r = executer(c.commande, c.corps);
    EXPECT_EQ(r.statut, c.statut) << c.quoi << " : " << r.corps;
    if (c.reponse) {
      EXPECT_EQ(r.corps, c.reponse) << c.quoi;
    }
  }
  // Removing lien.json deleted the link only: its target devis.json is still there, and lien.json
  // is no longer a symlink.
  EXPECT_TRUE(fs::exists(base + "/cache/devis.json")) << "la cible du lien supprimé est intacte";
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(base + "/cache/lien.json")));
  // p2.json is still a symlink whose stored target is unchanged, so rename moved the dangling link
  // itself without following it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(base + "/cache/p2.json")));
  EXPECT_EQ(fs::read_symlink(base + "/cache/p2.json"), base + "/cache/disparu.json") << "le lien lui-même a bougé";
  EXPECT_TRUE(fs::exists(racine + "/dehors.txt"));
  EXPECT_TRUE(fs::exists(contexte.dossiers.webview() + "/Local Storage/jetons"));
  // A rename onto a link replaces the link, not the file it points to.
  fs::create_symlink(base + "/cache/devis.json", base + "/cache/cible.json");
  ecrire(base + "/cache/nouveau.json", "nouveau");
  EXPECT_EQ(executer("fs/rename", R"({"oldPath":"cache/nouveau.json","newPath":"cache/cible.json",)" + BB).statut, 200);
  std::ifstream f(base + "/cache/devis.json");
  // devis.json still reads "devis", so the rename did not write through the link, and 287 shows
  // cible.json is now a regular file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "devis");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(base + "/cache/cible.json")));
}

// Reads and request bodies above the stated limit are refused with a message
// that says so, without the content being taken into memory.
TEST_F(Pont_, TaillesLimitees) {
  Pont pont(kCle, contexte);
  const std::string B = R"("options":{"baseDir":"AppLocalData"}})";
  const std::string gros = base + "/gros.bin";
  {
    std::ofstream f(gros, std::ios::binary);
    // Putting one byte at offset kTailleMaxFichier makes the file kTailleMaxFichier + 1 bytes long
    // without writing the zeros before it.
    f.seekp(static_cast<std::streamoff>(kTailleMaxFichier));  // one byte past the limit, sparse
    f.put('x');
  }
  RequetePont r = requete("fs/read_file", R"({"path":"gros.bin",)" + B);
  Decision d = pont.examiner(r);
  ReponsePont rep = pont.executerCommande(d.service, d.commande, r);
  EXPECT_EQ(rep.statut, 400);
  // The whole message is compared, including the quoted relative path and both sizes in Mo.
  EXPECT_EQ(rep.corps, "lecture du fichier « gros.bin » refusée : le fichier fait 65 Mo : au-delà de la limite de 64 Mo "
                       "de QUILVOR.");
  // The same request and decision are reused; at exactly kTailleMaxFichier bytes the read succeeds
  // and returns every byte.
  std::filesystem::resize_file(gros, kTailleMaxFichier);  // exactly the limit: read
  rep = pont.executerCommande(d.service, d.commande, r);
  EXPECT_EQ(rep.statut, 200);
  EXPECT_EQ(rep.corps.size(), kTailleMaxFichier);

  // A body one byte over the limit gets 413 for the request itself, and no file is created.
  RequetePont w = requete("fs/write_file", std::string(kTailleMaxFichier + 1, 'a'));
  w.entetes.emplace_back("X-Quilvor-Chemin", "ecrit.bin");
  w.entetes.emplace_back("X-Quilvor-Options", R"({"baseDir":"AppLocalData"})");
  d = pont.examiner(w);
  rep = pont.executerCommande(d.service, d.commande, w);
  EXPECT_EQ(rep.statut, 413);
  EXPECT_EQ(rep.corps, "Requête refusée : le contenu envoyé dépasse la limite de 64 Mo de QUILVOR.");
  EXPECT_FALSE(std::filesystem::exists(base + "/ecrit.bin"));
}

// A write with {append: true} adds its bytes at the end of the file, under
// the same checks as any write, and never lets the file pass the limit.
TEST_F(Pont_, EcritureAjouteeEnFin) {
  namespace fs = std::filesystem;
  Pont pont(kCle, contexte);
  // By default the options ask for append in AppLocalData; a caller can pass other options, as at
  // 353, to test a plain write.
  auto ajouter = [&](const std::string& chemin, const std::string& octets, const char* options =
                                                                               R"({"baseDir":"AppLocalData","append":true})") {
    RequetePont w = requete("fs/write_file", octets);
    w.entetes.emplace_back("X-Quilvor-Chemin", chemin);
    w.entetes.emplace_back("X-Quilvor-Options", options);
    Decision d = pont.examiner(w);
    EXPECT_EQ(d.suite, Suite::ExecuterEnArriere) << d.reponse.corps;
    return pont.executerCommande(d.service, d.commande, w);
  };
  // Reads the whole file in binary mode, so the bytes of 'é' are compared exactly.
  auto contenu = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  fs::create_directories(base + "/cache");
  ecrire(racine + "/dehors.txt", "dehors");
  fs::create_symlink(racine + "/dehors.txt", base + "/cache/fuite.txt");
  {
    std::ofstream f(base + "/cache/presque.bin", std::ios::binary);
    // One byte at offset kTailleMaxFichier - 3 makes the file kTailleMaxFichier - 2 bytes long.
    f.seekp(static_cast<std::streamoff>(kTailleMaxFichier - 3));  // two bytes under the limit, sparse
    f.put('x');
  }

  // In turn: made, added to, then replaced whole by a write without append.
  EXPECT_EQ(ajouter("cache%2Fmorceaux.json", "{\"a\":").statut, 200);
  EXPECT_EQ(ajouter("cache%2Fmorceaux.json", "\"é\"}").statut, 200);
  EXPECT_EQ(contenu(base + "/cache/morceaux.json"), "{\"a\":\"é\"}");
  // Without append the write replaces the whole content, leaving only "{}".
  EXPECT_EQ(ajouter("cache%2Fmorceaux.json", "{}", R"({"baseDir":"AppLocalData"})").statut, 200);
  EXPECT_EQ(contenu(base + "/cache/morceaux.json"), "{}");

  struct Cas {
    const char* quoi;
    std::string chemin, octets;
    int statut;
    const char* message;  // part of the answer
  };
  // Appending "abc" to a file of kTailleMaxFichier - 2 bytes would bring it to kTailleMaxFichier +
  // 1, so it is refused with 400. An empty message always matches find, so the two 403 cases check
  // only the status.
  const Cas cas[] = {
      {"au-delà de la limite", "cache%2Fpresque.bin", "abc", 400,
       "écriture du fichier « cache/presque.bin » refusée : le fichier fait 65 Mo : au-delà de la limite de 64 Mo"},
      {"hors des dossiers permis", "..%2F..%2Fdehors.txt", "x", 403, ""},
      {"par un lien vers l'extérieur", "cache%2Ffuite.txt", "x", 403, ""},
      {"sur un dossier", "cache", "x", 400, "c'est un dossier"},
      {"sans son dossier", "pas%2Fla.json", "x", 400, "son dossier n'existe pas"},
  };
  for (const Cas& c : cas) {
    ReponsePont r = ajouter(c.chemin, c.octets);
    EXPECT_EQ(r.statut, c.statut) << c.quoi << " : " << r.corps;
    EXPECT_NE(r.corps.find(c.message), std::string::npos) << c.quoi << " : " << r.corps;
  }
  // The refused append left presque.bin at its old size, and the file behind fuite.txt is
  // unchanged.
  EXPECT_EQ(fs::file_size(base + "/cache/presque.bin"), kTailleMaxFichier - 2) << "rien d'ajouté au-delà";
  EXPECT_EQ(contenu(racine + "/dehors.txt"), "dehors");
  // Appending "ab" brings the file to exactly kTailleMaxFichier bytes, which is still allowed.
  EXPECT_EQ(ajouter("cache%2Fpresque.bin", "ab").statut, 200) << "jusqu'à la limite exactement";
  EXPECT_EQ(fs::file_size(base + "/cache/presque.bin"), kTailleMaxFichier);
}
