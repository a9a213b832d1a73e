// The open quote: the application state `State`, the records of a quote
// (lot, line, instalment), the numbering of lots and articles, quote
// numbers, and every operation that adds, changes or removes them.
//
// What the editor may call
// ------------------------
// - Start-up, once the country pack is active: fill `paysActif()` from it
//   (code, nom, devise.code, devise.sym, devise.dec, tva.defaut,
//   mentionTva0 or "") and set `etat() = etatInitial(paysActif())`.
// - `etat()` is the page's one state. Its quote fields (base `ChampsDevis`)
//   are what a document holds; `State` adds the company data and the window
//   flags, never written into a document.
// - Lots, lines, instalments and buildings are JSON records (`json::Value`
//   objects) kept exactly as typed or loaded: typed numbers stay texts, keys
//   keep their order, fields this model does not know (`refDCE`, `dce`,
//   `iaMetre`, `metreId`, `dernierLotArticle`...) are written back unchanged.
//   Read them with the helpers below (`champTexte`, `ligneRetenue`...).
// - Reading: findSection, findLine, ligneRetenue, lignesRetenues,
//   lignesIncompletes, numeroAffiche, lotLabel, lotLabelAvecTva,
//   lotLabelAvecBloc (blocs.h), numerosLignesDevis, numeroEstBrouillon,
//   numeroDevisSuivant.
// - Changing: addLine, removeLine, setChampLigne, addSection, renumberSection,
//   removeSection, renommerSection, setTvaSection, setMotifSection,
//   insertSousDetailArticle, addEcheance, removeEcheance, setChampEcheance,
//   attribuerNumeroSiVide, preparerNumeroDefinitif + terminerNumeroDefinitif,
//   confirmerNouveauDevis, reinitialiserDevis. None of them draws anything:
//   the editor redraws the lots, totals or schedule after calling them.
// - Questions to the user (confirm, prompt, alert) go through `Dialogues`,
//   which the page implements over the browser's synchronous boxes.
// - The next definitive number comes from the online counter: the editor
//   calls preparerNumeroDefinitif (the year to send), awaits
//   QUILVOR.stockage.numero.suivant in the glue, then calls
//   terminerNumeroDefinitif with the answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/json.h"

namespace qv {

// ---- Country pack, as the quote model reads it ---------------------------
// Filled at start-up from the active country pack (and the list of packs for
// the question asked when a document of another country is opened).
struct PaysDevis {
  std::string code = "FR";        // pack code
  std::string nom = "France";     // country name
  std::string deviseCode = "EUR"; // ISO 4217 code
  std::string sym = "€";          // currency symbol
  int dec = 2;                    // decimals of money
  json::Value tvaDefaut = 10;     // rate of a new quote, percent
  // Legal mention of the 0 % rate; empty: the French reverse-charge mention.
  std::string mentionTva0;
};

// ---- Questions to the user -----------------------------------------------
// Synchronous modal boxes: the answer is known before the next step runs.
class Dialogues {
 public:
  virtual ~Dialogues() = default;
  virtual void alerter(const std::string& message) = 0;
  virtual bool confirmer(const std::string& question) = 0;
  // nullopt when cancelled.
  virtual std::optional<std::string> demander(const std::string& question,
                                              const std::string& proposition) = 0;
};

// ---- The state ------------------------------------------------------------
inline constexpr const char* NUMERO_BROUILLON = "BROUILLON";

// The quote fields: exactly what a quote document holds. Values loaded from
// a document are kept as they are (a typed number stays a text).
struct ChampsDevis {
  json::Value devisNumero = "";
  json::Value dateDevis = "";        // YYYY-MM-DD
  std::string statut = "brouillon";  // status key
  json::Value clientNom = "";
  json::Value clientAdresse = "";
  json::Value objet = "";
  json::Value adresseChantier = "";
  json::Value sections = json::Value::array();  // lots, in display order
  bool multiBlocs = false;
  json::Value blocs = json::Value::array();     // buildings {id, nom}
  std::string blocNumerotation = "continue";    // or "parBloc"
  json::Value remise = 0;                       // percent, number or text
  json::Value tvaRate = 10;                     // percent, number or text
  json::Value tvaMotif = "";
  std::string rgBase = "TTC";                   // or "HT"
  json::Value echeances = json::Value::array(); // {id, label, pct}
  json::Value situations = json::Value::array();
  json::Value commandes = json::Value::array();
  json::Value metre = json::Value::object();    // {postes: [...]}
  json::Value planning = json::Value::object();
  json::Value planningActualise;                // null or a record
  json::Value cctp = json::Value::object();
  json::Value ccap = json::Value::object();
  bool numerotationDCE = false;
  json::Value dceSource;                        // null or a record
  json::Value metreIA = json::Value::array();
};

// Which window is open and what it works on; never saved.
struct FenetresOuvertes {
  bool societeOuverte = false, docInterneChoixOuvert = false,
       fournisseursManagerOpen = false, commandesOuvert = false,
       metreOuvert = false, planningOuvert = false, situationsOuvert = false,
       basePrixManagerOpen = false, catalogManagerOpen = false,
       listeOuverte = false, orientationOuverte = false,
       miseEnPageOuverte = false;
  json::Value libraryOpenFor, renameOpenFor, sousDetailOpenFor, basePrixOpen,
      catalogManagerSelected;
  std::string librarySearch, basePrixSearch, basePrixManagerSearch,
      catalogManagerSearch, fournisseursManagerSearch;
  bool catalogManagerFocusSearch = false;
  std::string basePrixManagerOnglet = "fournitures";
  std::string catalogManagerLot = "tous";
  std::string fiabFilter = "tous";
  std::string articleLot;  // first official lot, set at start-up
  json::Value collapsed = json::Value::object();  // lot id -> true
};

struct State : ChampsDevis {
  // Company data, replaced only by their own operations.
  json::Value societe = json::Value::object();
  json::Value fournisseurs = json::Value::array();
  json::Value basePrix = json::Value::object();
  json::Value catalog = json::Value::array();
  std::string catalogName = "Modèle par défaut";
  json::Value impression = json::Value::object();
  json::Value miseEnPage = json::Value::object();
  FenetresOuvertes fenetres;
};

// The page's one state and the active pack (set once at start-up).
State& etat();
PaysDevis& paysActif();

// ---- Builders -------------------------------------------------------------
json::Value emptyLine();
json::Value emptySection(json::Value numero, std::string titre);
json::Value initialSections();   // the six default lots
json::Value echeancesParDefaut();  // the four default instalments
json::Value planningParDefaut();   // today, 7 h, crew of 2, empty records
json::Value metreVide();           // {postes: []}
json::Value cctpVide();            // {generalites: "", lots: {}, articles: {}}
json::Value ccapDefaut(bool france);
// A new page's state: blank quote with the pack's default rate.
State etatInitial(const PaysDevis& pays);

// ---- Reading records ------------------------------------------------------
// The text a field shows: strings as they are, numbers as String(x),
// null or absent as "".
std::string champTexte(const json::Value& v);
// Null, absent, or the empty text.
bool estVideOuNul(const json::Value& v);
// JavaScript's Number(v) (NaN when unreadable).
double nombreJs(const json::Value& v);

json::Value* findSection(State& s, std::string_view secId);
const json::Value* findSection(const State& s, std::string_view secId);
json::Value* findLine(State& s, std::string_view secId, std::string_view lineId);

bool ligneRetenue(const json::Value& l);
std::vector<const json::Value*> lignesRetenues(const json::Value& sec);
std::vector<const json::Value*> lignesIncompletes(const json::Value& sec);

std::string numeroAffiche(const State& s, const json::Value& sec);
// "Lot 2 — Titre", the title isolated when it could reorder the words
// around it (texteIsoleSiBesoin).
std::string lotLabel(const State& s, const json::Value& sec);
std::string lotLabelAvecTva(const State& s, const json::Value& sec);
// The label's parts around the title (as typed, champTexte of "titre"):
// "Lot 2 — " before it, " (TVA 20 %)" after it in lotLabelAvecTva. The
// markup forms (ui/libelle_lot.h) set the title in its own element.
std::string lotLabelDebut(const State& s, const json::Value& sec);
std::string lotLabelTva(const State& s, const json::Value& sec);
// Line identifier -> article number, as every document shows it.
std::unordered_map<std::string, std::string> numerosLignesDevis(const State& s);
// The same numbers for the lines of the lots at positions [debut, fin) only
// (a screen drawing a few lots of a large quote): what the whole table holds
// for their identifiers.
std::unordered_map<std::string, std::string> numerosLignesDevis(const State& s, std::size_t debut, std::size_t fin);

// ---- Quote numbers --------------------------------------------------------
bool numeroEstBrouillon(const json::Value& devisNumero);
struct NumeroDevis {
  std::string texte;  // "07/092026"
  int annee = 0;
  double numero = 0;
};
// The quote date read as a local calendar day (the current local date when
// empty or invalid); anneeServeur replaces its year when given.
NumeroDevis numeroDevisSuivant(const json::Value& dateISO, double numero,
                               std::optional<int> anneeServeur = std::nullopt);
// The year to send to the number service for this quote's date.
int preparerNumeroDefinitif(const State& s);
// Sets the number the service answered; returns its text.
std::string terminerNumeroDefinitif(State& s, int annee, double numero);
// An empty number becomes "BROUILLON".
void attribuerNumeroSiVide(State& s);

// ---- Changing lots and lines ----------------------------------------------
// False when the lot is not found or the quote already holds as many lines
// as a quote may (limites::LIGNES_DEVIS; refusLigneEnPlus says it).
bool addLine(State& s, std::string_view secId);
std::size_t nombreLignesDevis(const ChampsDevis& s);
std::string refusLigneEnPlus();
bool removeLine(State& s, std::string_view secId, std::string_view lineId);
// champ: "designation", "unite", "quantite" or "pu"; stored as typed.
bool setChampLigne(State& s, std::string_view secId, std::string_view lineId,
                   std::string_view champ, std::string texte);

double nextAvailableNumero(const State& s);
void sortSectionsByNumero(State& s);
// choix: the value of the add-lot list ("" or "__custom__" included). Returns
// the new lot's identifier, or nullopt when nothing was added.
std::optional<std::string> addSection(State& s, std::string_view choix, Dialogues& d);
bool renumberSection(State& s, std::string_view secId, json::Value numero);
bool removeSection(State& s, std::string_view secId);
bool renommerSection(State& s, std::string_view secId, std::string titre);
// A blank text (once trimmed) makes the lot follow the quote's rate again.
bool setTvaSection(State& s, std::string_view secId, std::string texte);
bool setMotifSection(State& s, std::string_view secId, std::string texte);

// Inserts the catalogue article of exactly that title into the lot; false
// when the lot or the article does not exist.
bool insertSousDetailArticle(State& s, std::string_view secId, std::string_view titre);

// ---- Payment schedule -----------------------------------------------------
std::string addEcheance(State& s);
bool removeEcheance(State& s, std::string_view id);
// champ: "label" or "pct"; stored as typed.
bool setChampEcheance(State& s, std::string_view id, std::string_view champ, std::string texte);

// ---- New blank quote ------------------------------------------------------
// The question before a new blank quote; true: hand over to the loader
// (QUILVOR.ui.nouveauDevis), which then calls reinitialiserDevis.
bool confirmerNouveauDevis(Dialogues& d);
// Blank quote numbered "BROUILLON"; keeps the date, the rate and its motive,
// the retention base, the schedule, planning, take-off and building
// numbering. Closes the situations and supplier-request windows.
void reinitialiserDevis(State& s, const PaysDevis& pays);

}  // namespace qv
