// Matching a 2,000-line tender (or the count given as argument) against the
// default catalogue (with its scripted additions): the import's matching
// pass and one drawing of the whole report, which scores every listed line
// again; then the same pass in steps of about 60 ms as the page runs it (the
// number of steps, the longest, the end that writes the results) and the
// end of an import of that quote (placeholder number, the check that it
// could be saved). Prints the time of each.
//
// Then the import of the page's own benchmark tender (benchmarks/tender/
// page.mjs builds the same document) as the page does it up to its report,
// each part in one go: the file's text read, the checks and the new quote's
// head, its lines taken from the tender, the matching and its results
// written, the placeholder number and the length of its saved text, the
// report as the page first draws it (head, counters, buttons, the rows of
// its first piece with the candidates the pass kept). What
// it leaves out: the page's drawing (the window, the editor, layout and
// paint) and its steps' tasks. `--page` prints these parts alone, as one
// JSON line, for a first import in the process (the engine's first run of
// the code included, as in the page) and a second: page.mjs's peer in
// WebAssembly under node.
// Built natively and for WebAssembly (run under node) by the build; run.sh
// runs both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "prices/defauts.h"
#include "tender/correspondance.h"
#include "tender/dce.h"
#include "tender/rapport_dce.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLignesParLot = 100;

// Every question answered yes.
class Oui : public Dialogues {
 public:
  void alerter(const std::string&) override {}
  bool confirmer(const std::string&) override { return true; }
  std::optional<std::string> demander(const std::string&, const std::string& p) override { return p; }
};

double ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The tender of benchmarks/tender/page.mjs, member for member.
Value documentDePage(const Value& catalogue, int total) {
  const auto& cat = catalogue.items();
  const char* ajouts[] = {"", " y compris sujétions", " selon plans", " en façade nord", " (variante)"};
  const char* unites[] = {"m²", "ml", "U", "m3", "forfait", ""};
  Value lots = Value::array();
  for (int n = 0, i = 0; n < total; ++i) {
    Value articles = Value::array();
    for (int j = 0; j < kLignesParLot && n < total; ++j, ++n) {
      const Value& a = cat[(n * 7) % cat.size()];
      Value art = Value::object();
      art.set("ref", std::to_string(i + 1) + "." + std::to_string(j + 1));
      art.set("designation", champTexte(a["titre"]) + ajouts[n % 5]);
      art.set("unite", n % 3 ? champTexte(a["unite"]) : std::string(unites[n % 6]));
      art.set("quantite", 1 + n % 40);
      articles.push(std::move(art));
    }
    Value lot = Value::object();
    lot.set("numero", std::to_string(i + 1));
    lot.set("titre", champTexte(cat[(i * 29) % cat.size()]["lot"]));
    lot.set("articles", std::move(articles));
    lots.push(std::move(lot));
  }
  Value doc = Value::object();
  doc.set("format", std::string(FORMAT_DCE));
  doc.set("pays", "FR");
  Value op = Value::object();
  op.set("intitule", "Banc d'essai");
  doc.set("operation", std::move(op));
  Value concepteur = Value::object();
  concepteur.set("nom", "Atelier");
  doc.set("concepteur", std::move(concepteur));
  doc.set("lots", std::move(lots));
  return doc;
}

struct PartiesImport {
  double lecture = 0, debut = 0, reprise = 0, association = 0, fin = 0, rapport = 0;
  std::size_t octetsTexte = 0, octetsDevis = 0, octetsRapport = 0;
  int articles = 0;
  double total() const { return lecture + debut + reprise + association + fin + rapport; }
};

// The page's import of `texte` into `ouvert`, each part in one go.
PartiesImport importCommeLaPage(State& ouvert, const std::string& texte, Dialogues& dialogues) {
  PartiesImport r;
  r.octetsTexte = texte.size();
  auto t = std::chrono::steady_clock::now();
  std::uint64_t identifiants = 0;
  std::optional<Value> lu = json::parse(texte, json::kMaxDepth, nullptr, &identifiants);
  if (!lu) throw std::runtime_error("texte illisible");
  json::sansSurrogatIsole(*lu);
  r.lecture = ms(t);

  t = std::chrono::steady_clock::now();
  ContexteImportDCE ctx;
  ctx.dialogues = &dialogues;
  ctx.aujourdhui = "2026-12-14";
  Value doc = documentDCEDeFichier(ouvert, std::move(*lu), ctx.actif, "2026-12-14T10:00:00.000Z");
  ImportDCEPrepare import = questionnerImportDCE(std::move(doc), ctx);
  sauvegarderAvantImportDCE(ctx);
  entamerImportDCE(import, ouvert, ctx);
  r.debut = ms(t);

  t = std::chrono::steady_clock::now();
  construireImportDCE(import, SIZE_MAX);
  r.reprise = ms(t);

  t = std::chrono::steady_clock::now();
  PasseAssociation passe = commencerAssociationSurPlace(*import.devis);
  avancerAssociation(passe, *import.devis, SIZE_MAX);
  ComptesAssociation comptes;
  terminerAssociation(*import.devis, std::move(passe), comptes);
  r.association = ms(t);

  t = std::chrono::steady_clock::now();
  numeroterImportDCE(import);
  MesureTexteDevis mesure;
  mesurerTexteDevis(mesure, *import.devis, ctx.actif, SIZE_MAX);
  const ResultatImportDCE fait = remplacerParImportDCE(ouvert, std::move(import), comptes, mesure.octets);
  r.fin = ms(t);
  r.octetsDevis = mesure.octets;
  r.articles = fait.articles;

  t = std::chrono::steady_clock::now();
  // What the page computes for its report (the listed lines; the pass's
  // index of the catalogue and the candidates it kept for its lines; no
  // article numbers, every line having its tender reference), then its
  // markup as the page draws it before the report is on screen: the head,
  // the counters, the buttons and the rows of its first piece (the others
  // come after that frame, outside the page's figure).
  const std::vector<PositionLigne> pos = lignesRapportDCE(ouvert);
  IndexCatalogue index = std::move(passe.index);
  CandidatsRapport candidats(pos.size());
  if (index.entrees.empty() || index.entrees.front() != &ouvert.catalog.items().front()) {
    index = indexerCatalogue(ouvert.catalog);
  } else {
    candidats = candidatsDeLaPasse(pos, passe.lignes, std::move(passe.candidats));
  }
  const std::string h = remarquesImportDCEHTML(fait.remarques) +
                        rapportDCEHTML(ouvert, index, pos, {}, LIGNES_PREMIER_MORCEAU_RAPPORT_DCE, &candidats) +
                        piedRapportDCEHTML();
  r.rapport = ms(t);
  r.octetsRapport = h.size();
  return r;
}

void imprimer(const char* nom, const PartiesImport& r) {
  std::printf("\"%s\":{\"lecture\":%.1f,\"debut\":%.1f,\"reprise\":%.1f,\"association\":%.1f,\"fin\":%.1f,"
              "\"rapport\":%.1f,\"total\":%.1f}",
              nom, r.lecture, r.debut, r.reprise, r.association, r.fin, r.rapport, r.total());
}

// The peer of page.mjs: the parts of the page's import, in a process where
// the tender code never ran ("froid", as in the page, the engine's first
// run of that code included), then again ("chaud").
int commeLaPage(int total) {
  Oui oui;
  const State depart = [] {
    State s = etatInitial(PaysDevis{});
    Value base = basePrixLivree();
    s.catalog = catalogueLivre();
    appliquerAjoutsDefauts(base, s.catalog);
    return s;
  }();
  const std::string texte = json::stringify(documentDePage(depart.catalog, total));
  State ouvert = depart;
  const PartiesImport froid = importCommeLaPage(ouvert, texte, oui);
  ouvert = depart;
  const PartiesImport chaud = importCommeLaPage(ouvert, texte, oui);
  std::printf("{\"articles\":%d,\"catalogue\":%zu,\"octetsTexte\":%zu,\"octetsDevis\":%zu,\"octetsRapport\":%zu,",
              froid.articles, depart.catalog.size(), froid.octetsTexte, froid.octetsDevis, froid.octetsRapport);
  imprimer("froid", froid);
  std::printf(",");
  imprimer("chaud", chaud);
  std::printf("}\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[2], "--page") == 0) return commeLaPage(std::max(1, std::atoi(argv[1])));
  const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  State s = etatInitial(PaysDevis{});
  Value base = basePrixLivree();
  s.catalog = catalogueLivre();
  appliquerAjoutsDefauts(base, s.catalog);
  const auto& cat = s.catalog.items();
  const char* ajouts[] = {"", " y compris sujétions", " selon plans", " en façade nord", " (variante)"};
  const char* unites[] = {"m²", "ml", "U", "m3", "forfait", ""};
  s.sections = Value::array();
  int n = 0;
  for (int i = 0; n < total; ++i) {
    Value lot = emptySection(i + 1, "Lot " + std::to_string(i + 1) + " " + champTexte(cat[(i * 29) % cat.size()]["lot"]));
    Value lignes = Value::array();
    for (int j = 0; j < kLignesParLot && n < total; ++j, ++n) {
      Value l = emptyLine();
      const Value& a = cat[(n * 7) % cat.size()];
      l.set("designation", champTexte(a["titre"]) + ajouts[n % 5]);
      l.set("unite", n % 3 ? champTexte(a["unite"]) : std::string(unites[n % 6]));
      l.set("quantite", std::to_string(1 + n % 40));
      l.set("refDCE", std::to_string(i + 1) + "." + std::to_string(j + 1));
      lignes.push(std::move(l));
    }
    lot.set("lignes", std::move(lignes));
    s.sections.push(std::move(lot));
  }
  std::printf("catalogue : %zu articles, DCE : %d lignes\n", cat.size(), n);

  const State avant = s;
  auto t0 = std::chrono::steady_clock::now();
  const ComptesAssociation c = associerSousDetailsDCE(s);
  std::printf("association (import)   : %8.1f ms  (auto %d, analogie %d, aucun %d)\n", ms(t0), c.autoAssocies,
              c.analogie, c.aucun);

  t0 = std::chrono::steady_clock::now();
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::string h = rapportDCEHTML(s, index);
  std::printf("rapport (dessin)       : %8.1f ms  (%zu Ko de balisage)\n", ms(t0), h.size() / 1024);

  // The pass in steps of about 60 ms, four lines between looks at the
  // clock, as the page runs it.
  State e = avant;
  t0 = std::chrono::steady_clock::now();
  PasseAssociation p = commencerAssociation(e);
  double plusLongue = ms(t0);
  int etapes = 0;
  for (bool fini = false; !fini; ++etapes) {
    const auto t = std::chrono::steady_clock::now();
    while (!(fini = avancerAssociation(p, e, 4)) && ms(t) < 60) {
    }
    plusLongue = std::max(plusLongue, ms(t));
  }
  const double passe = ms(t0);
  auto t1 = std::chrono::steady_clock::now();
  ComptesAssociation ce;
  const bool ecrite = terminerAssociation(e, std::move(p), ce);
  const double ecriture = ms(t1);
  std::printf("association en étapes  : %8.1f ms  (%d étapes, la plus longue %.1f ms ; écriture %.1f ms%s)\n", passe,
              etapes, plusLongue, ecriture, ecrite && ce.aucun == c.aucun ? "" : " — RÉSULTAT DIFFÉRENT");

  // The import's first steps (checks, questions, the new quote) on a
  // tender document of these lines.
  Value lotsDoc = Value::array();
  for (const Value& sec : avant.sections.items()) {
    Value articles = Value::array();
    for (const Value& l : sec["lignes"].items()) {
      Value a = Value::object();
      a.set("ref", l["refDCE"]);
      a.set("designation", l["designation"]);
      a.set("unite", l["unite"]);
      a.set("quantite", l["quantite"]);
      articles.push(std::move(a));
    }
    Value lot = Value::object();
    lot.set("numero", sec["numero"]);
    lot.set("titre", sec["titre"]);
    lot.set("articles", std::move(articles));
    lotsDoc.push(std::move(lot));
  }
  Value doc = Value::object();
  doc.set("format", std::string(FORMAT_DCE));
  doc.set("lots", std::move(lotsDoc));
  Oui oui;
  ContexteImportDCE ctx;
  ctx.dialogues = &oui;
  State courant = etatInitial(PaysDevis{});
  courant.catalog = avant.catalog;
  t1 = std::chrono::steady_clock::now();
  ImportDCEPrepare prepare = preparerImportDCE(courant, doc, ctx);
  std::printf("début de l'import      : %8.1f ms  (contrôles, questions, le devis neuf)\n", ms(t1));

  // The end of an import of that quote.
  ImportDCEPrepare import = std::move(prepare);
  import.devis = std::move(e);
  State ouvert = etatInitial(PaysDevis{});
  t1 = std::chrono::steady_clock::now();
  terminerImportDCE(ouvert, std::move(import), ce, PaysDevis{});
  std::printf("fin de l'import        : %8.1f ms  (numéro, taille enregistrable)\n", ms(t1));
  return 0;
}
