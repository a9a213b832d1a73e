// Member keys: the shared copies of the application's own keys, and the
// blocks of the others.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>

#include "model/json.h"

namespace qv::json {

namespace {

// Whether two texts of n bytes (at most a key's length) hold the same bytes,
// compared a word at a time: keys are short and compared at every member of
// a document read.
inline bool memesOctets(const char* a, const char* b, std::size_t n) noexcept {
  // The two lambdas read eight or four bytes through memcpy, so the texts need no alignment and
  // any byte position can start a word.
  const auto mot8 = [](const char* p) {
    std::uint64_t m;
    std::memcpy(&m, p, sizeof m);
    return m;
  };
  const auto mot4 = [](const char* p) {
    std::uint32_t m;
    std::memcpy(&m, p, sizeof m);
    return m;
  };
  // From eight bytes up, whole words are compared strictly before the end, then one last word that
  // ends at the last byte and may overlap the previous one: for n = 11 the loop compares bytes 0–7
  // and the final step bytes 3–10.
  if (n >= 8) {
    // Eight bytes at a time, the last word ending at the last byte.
    for (std::size_t k = 0; k + 8 < n; k += 8) {
      if (mot8(a + k) != mot8(b + k)) return false;
    }
    return mot8(a + n - 8) == mot8(b + n - 8);
  }
  // From four to seven bytes, two 32-bit words that overlap in the middle cover every byte: for n
  // = 6 they are bytes 0–3 and 2–5.
  if (n >= 4) return mot4(a) == mot4(b) && mot4(a + n - 4) == mot4(b + n - 4);
  // Below four bytes the comparison goes byte by byte; for n = 0 it finds the texts equal.
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// The sizes are compared first, so memesOctets never reads past the end of either text.
inline bool memeTexte(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && memesOctets(a.data(), b.data(), a.size());
}

// The keys of the application's records and documents (quote, lots, lines,
// breakdowns, company, prices, settings, schedule, billing …). A key missing
// here still works: it only holds its own copy.
constexpr std::string_view kClesConnues[] = {
    "accepte", "acier", "adresse", "adresseChantier", "analogie", "annee", "appVersion", "articleLot",
    "articles", "attentes", "aucun", "auto", "avancePct", "avancement", "avecPrix", "base",
    "basePrix", "basePrixManagerOnglet", "basePrixManagerOpen", "basePrixManagerSearch", "basePrixOpen", "basePrixSearch", "baseSituationNumero", "besoins",
    "bloc", "blocId", "blocNom", "blocNumerotation", "blocs", "bois", "borderId", "bpe",
    "brique", "brouillon", "builtinId", "calcId", "cat", "catalog", "catalogManagerFocusSearch", "catalogManagerLot",
    "catalogManagerOpen", "catalogManagerSearch", "catalogManagerSelected", "catalogName", "catalogue", "categorie", "ccap", "cctp",
    "changementPays", "charge", "charpente", "chef", "chevauchements", "choisirDCE", "ciment", "clausesParticulieres",
    "cle", "clientAdresse", "clientNom", "code", "coef", "coefMat", "coefMateriel", "collapsed",
    "commandes", "commandesOuvert", "compId", "concepteur", "contact", "couleur", "courant", "customWidth",
    "data", "date", "dateDebut", "dateDevis", "dateEtablissement", "dateLimite", "dateMaj", "dateReleve",
    "dce", "dceDecline", "dceSource", "dec", "deduction", "def", "defaut", "delaiMois",
    "delaiPaiementJours", "demolition", "dernierLotArticle", "derogations", "designation", "details", "devis", "devisNumero",
    "devise", "distB", "distL", "distR", "distT", "docInterneChoixOuvert", "drapeau", "durees",
    "echeances", "effectif", "effectifs", "electricite", "email", "enOrdre", "ens", "envoye",
    "erreur", "erreurs", "etancheite", "exporterBesoins", "exporterBesoinsWord", "exporterClasseur", "exporterConsultationWord", "exporterSousDetailsWord",
    "exporterWord", "fiabFilter", "fiabilite", "fichier", "fillId", "finalise", "fitToHeight", "fitToPage",
    "fitToWidth", "fond", "fondation", "fontId", "footer", "format", "formatCode", "formePrix",
    "fournBrut", "fournNet", "fournisseur", "fournisseurAdresse", "fournisseurContact", "fournisseurEmail", "fournisseurId", "fournisseurNom",
    "fournisseurTelephone", "fournisseurs", "fournisseursManagerOpen", "fournisseursManagerSearch", "fourniture", "fournitures", "fullCalcOnLoad", "general",
    "generalites", "genereLe", "gpaMois", "granulats", "gros", "header", "heuresJour", "horizontalDpi",
    "horsLigne", "hourdis", "iaMetre", "id", "importConfig", "importeLe", "impression", "imprimer",
    "imprimerBesoins", "imprimerConsultation", "imprimerDevis", "imprimerSousDetails", "inclus", "indice", "installation", "intitule",
    "isolant", "isolation", "issue", "jeton", "label", "lectureSeuleRaison", "libelle", "liberer",
    "libraryOpenFor", "librarySearch", "lien", "lignes", "lineId", "listeOuverte", "logo", "lot",
    "lots", "maconnerie", "mainOeuvre", "maitreOuvrage", "maitreOuvrageQualite", "maj", "manoeuvre", "manuel",
    "margeBas", "margeDroite", "margeGauche", "margeHaut", "matBrut", "matNet", "materiel", "max",
    "mentionTva0", "mentions", "menuiserie", "message", "metre", "metreIA", "metreId", "metreOuvert",
    "min", "miseEnPage", "miseEnPageOuverte", "moBrut", "moNet", "mode", "montantTVA", "multiBlocs",
    "murs", "nom", "note", "notes", "numFmtId", "numero", "numerotationDCE", "objet",
    "operation", "options", "org", "orientation", "orientationOuverte", "ouvrir", "paperSize", "par",
    "patternType", "pays", "pct", "peinture", "penaliteRetard", "penaliteReunion", "perte", "phase",
    "piedCoordonnees", "piedMention", "planning", "planningActualise", "planningOuvert", "plomberie", "portrait", "postes",
    "prefix", "preparationJours", "prix", "produit", "projetId", "projetsRecents", "pu", "qualifie",
    "quantite", "raisonSociale", "rapportDCE", "ref", "refDCE", "referentiel", "reglages", "remise",
    "renameOpenFor", "rendementMateriel", "rendementMo", "resume", "retenuePct", "revetement", "rgBase", "rgPct",
    "savedAt", "schemaVersion", "score", "secId", "sections", "selecteurPrix", "session", "sheetId",
    "signataireFonction", "signataireNom", "siren", "site", "siteWeb", "situations", "situationsOuvert", "societe",
    "societeId", "societeOuverte", "solde", "sorties", "source", "sources", "sousDetail", "sousDetailOpenFor",
    "sousDetails", "sousTraitance", "statut", "stockage", "suite", "superstructure", "surChangement", "surface",
    "sym", "tachesExclues", "tailleLogo", "telephone", "terrassement", "texte", "titre", "titreCatalogue",
    "totalHT", "totalTTC", "tremie", "tva", "tvaLabel", "tvaMotif", "tvaRate", "type",
    "typeMarche", "unite", "val", "valeur", "variantes", "variationPrix", "verrouPris", "version",
    "verticalDpi", "ville", "volume", "vrd", "xfId",
};

// The shared keys' open-addressing table, built by the compiler: each case
// holds 1 + the key's index in kClesConnues, 0 when empty.
class Connues {
 public:
  // The static_assert in the constructor keeps the table at most half full, so every probe
  // sequence reaches an empty case and ends.
  static constexpr std::size_t kCases = 1024;  // over twice the keys
  // Texts longer than this are refused before hashing; the static_assert in ecrite already holds
  // every listed key to at most 28 bytes.
  static constexpr std::size_t kLongueurMax = 32;

  // Linear probing at compile time: each key goes to the first free case from its hash, stored as
  // index + 1 so that 0 still means empty.
  constexpr Connues() {
    static_assert(std::size(kClesConnues) * 2 <= kCases);
    for (std::size_t k = 0; k < std::size(kClesConnues); ++k) {
      std::size_t c = hachage(kClesConnues[k]);
      while (cases_[c]) c = (c + 1) % kCases;
      cases_[c] = static_cast<std::uint16_t>(k + 1);
    }
  }

  // The pointer returned points into kClesConnues itself, so each listed key has one fixed
  // address; Cle keeps that address, tagged, as its whole word.
  const std::string_view* trouver(std::string_view texte) const noexcept {
    if (texte.size() > kLongueurMax) return nullptr;
    for (std::size_t c = hachage(texte);; c = (c + 1) % kCases) {
      if (!cases_[c]) return nullptr;
      const std::string_view* e = &kClesConnues[cases_[c] - 1];
      if (memeTexte(*e, texte)) return e;
    }
  }

 private:
  // From the length and the first and last four bytes: a key read is looked
  // up at every member of a document.
  static constexpr std::size_t hachage(std::string_view texte) noexcept {
    // The text must not be empty, since b(0) reads its first byte; Cle's constructor returns on an
    // empty text before any lookup.
    const std::size_t n = texte.size();
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(texte[i])); };
    std::uint32_t debut, fin;
    // From four bytes the first and last four bytes each make one 32-bit word, low byte first; the
    // two words may overlap.
    if (n >= 4) {
      debut = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
      fin = b(n - 4) | b(n - 3) << 8 | b(n - 2) << 16 | b(n - 1) << 24;
    } else {
      // Shorter texts use their first, middle and last bytes: for "id" (n = 2) debut is 'i' | 'd'
      // << 8 and fin is 'd'.
      debut = b(0) | b(n / 2) << 8;
      fin = b(n - 1);
    }
    // The length is mixed in so that texts sharing their end bytes but not their length tend to
    // land apart; texts that still collide are told apart by probing and a full comparison.
    std::uint32_t h = (debut * 0x9E3779B1u) ^ (fin * 0x85EBCA77u) ^ static_cast<std::uint32_t>(n);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h % kCases;
  }

  // Zero-initialised, so every case starts empty.
  std::array<std::uint16_t, kCases> cases_{};
};

// Being constexpr, the table is built by the compiler and no work is done at start-up.
constexpr Connues kConnues;

// The writer copies a shared key as it is and never takes it for an array
// index: each is a name of ASCII letters and digits starting with a letter.
constexpr bool nomsSimples() {
  for (std::string_view k : kClesConnues) {
    if (k.empty()) return false;
    for (std::size_t i = 0; i < k.size(); ++i) {
      const char c = k[i];
      const bool lettre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!lettre && (i == 0 || c < '0' || c > '9')) return false;
    }
  }
  return true;
}
static_assert(nomsSimples());
// A shared key's word is the address of its string_view with the low bit set; an alignment of at
// least 2 keeps that bit free, and an own block from operator new is aligned too, so its low bit
// is 0.
static_assert(alignof(std::string_view) >= 2, "the low bit of a shared key's address is its tag");

// An own key's block: its length (32 bits), then its bytes.
std::uintptr_t bloc(std::string_view texte) {
  // The length is copied in with memcpy, not stored through a cast, so the block needs no
  // alignment for it; the bytes follow with no terminator, and liberer gives the block back.
  const auto n = static_cast<std::uint32_t>(texte.size());
  char* p = static_cast<char*>(::operator new(sizeof n + texte.size()));
  std::memcpy(p, &n, sizeof n);
  std::memcpy(p + sizeof n, texte.data(), texte.size());
  return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

// An empty text leaves the word 0; a listed text takes its table entry's address with the tag bit;
// any other text gets its own block.
Cle::Cle(std::string_view texte) {
  if (texte.empty()) return;
  if (const std::string_view* c = kConnues.trouver(texte)) {
    mot_ = reinterpret_cast<std::uintptr_t>(c) | 1;
  } else {
    mot_ = bloc(texte);
  }
}

// Reuse is taken only from a shared model, whose word may be duplicated freely; an own-copy model
// is never reused, since each own key must hold its own block.
Cle::Cle(std::string_view texte, const Cle& modele) {
  if (modele.partagee() && memeTexte(modele.vue(), texte)) {
    mot_ = modele.mot_;
  } else {
    *this = Cle(texte);
  }
}

// An own block is duplicated so that each key frees only its own; an empty or shared word is
// copied as it is.
Cle::Cle(const Cle& autre) : mot_(autre.propre() ? bloc(autre.vue()) : autre.mot_) {}

// Built as a temporary and then moved in, so the old block is freed only after the copy has been
// made.
Cle& Cle::operator=(const Cle& autre) {
  if (this != &autre) *this = Cle(autre);
  return *this;
}

// An own block held before is freed first; the source is left empty so that its destructor frees
// nothing.
Cle& Cle::operator=(Cle&& autre) noexcept {
  if (this != &autre) {
    if (propre()) liberer();
    mot_ = autre.mot_;
    autre.mot_ = 0;
  }
  return *this;
}

// Called only for an own key (by the destructor and by move assignment after propre()), so the
// word is a block's address.
void Cle::liberer() noexcept {
  ::operator delete(reinterpret_cast<char*>(mot_));
  mot_ = 0;
}

// Three forms: 0 gives an empty view; a tagged word, once untagged, is the table's string_view; an
// own block gives the bytes after its 32-bit length.
std::string_view Cle::vue() const noexcept {
  if (mot_ == 0) return {};
  if (mot_ & 1) return *reinterpret_cast<const std::string_view*>(mot_ & ~std::uintptr_t{1});
  const char* p = reinterpret_cast<const char*>(mot_);
  std::uint32_t n;
  std::memcpy(&n, p, sizeof n);
  return {p + sizeof n, n};
}

// Valid only for a shared key: the untagged word must point into kClesConnues. The static_assert
// leaves room for both quotes, the colon and the length byte in each kCleEcrite-byte entry.
const char* Cle::ecrite() const noexcept {
  static_assert(std::all_of(std::begin(kClesConnues), std::end(kClesConnues),
                            [](std::string_view c) { return c.size() + 3 < kCleEcrite; }));
  // Filled at the first use: kept out of the module's data.
  static char (*const textes)[kCleEcrite] = [] {
    // Each entry holds the quoted key and colon from its start and the written length in its last
    // byte: "id" gives `"id":` with 5 in byte 31.
    static char t[std::size(kClesConnues)][kCleEcrite];
    for (std::size_t k = 0; k < std::size(kClesConnues); ++k) {
      const std::string_view c = kClesConnues[k];
      t[k][0] = '"';
      std::memcpy(t[k] + 1, c.data(), c.size());
      t[k][c.size() + 1] = '"';
      t[k][c.size() + 2] = ':';
      t[k][kCleEcrite - 1] = static_cast<char>(c.size() + 3);
    }
    return t;
  }();
  const auto* c = reinterpret_cast<const std::string_view*>(mot_ & ~std::uintptr_t{1});
  // The entry's index is the key's position in kClesConnues, found by subtracting the list's start
  // from the key's address.
  return textes[c - kClesConnues];
}

// Writes the key's text, whatever its form.
std::ostream& operator<<(std::ostream& os, const Cle& c) { return os << c.vue(); }

}  // namespace qv::json
