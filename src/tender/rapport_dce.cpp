/*
 * Builds, as markup strings written through the balise writer, the tender import report, its
 * progress windows and texts, and applies a row's sub-detail choice to the quote. lignesRapportDCE
 * lists the positions of the tender's lines in lot order, then line order. The counters, the rows
 * and the whole report are all drawn from that list. Rows are drawn only for a range of it,
 * between spacer rows, and a row's catalogue candidates can be kept in a CandidatsRapport indexed
 * like the list, so they are searched once and reused. The option values carry raw catalogue
 * titles, which choisirSousDetailDCE looks up again in the catalogue when a choice comes back.
 */
#include "tender/rapport_dce.h"

#include <algorithm>
#include <cmath>

#include "model/bidi.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "ui/balisage.h"
#include "ui/espace_lignes.h"

namespace qv {

namespace {

namespace b = balise;

// The columns of the report's tables.
void colonnes(std::string& h) {
  b::ouvrir(h, "colgroup");
  // Seven columns, one for each header cell below. The designation column gets no class, since
  // b::si is given false for its empty name.
  for (const char* classe : {"rd-c-num", "", "rd-c-u", "rd-c-qte", "rd-c-choix", "rd-c-etat", "rd-c-pu"}) {
    b::vide(h, "col", {b::si(*classe != 0, "class", classe)});
  }
  b::fermer(h, "colgroup");
}

// The line's mode, read in place (the counters read it for every listed
// line of a tender).
std::string_view modeDe(const json::Value& l) {
  // Yields an empty view when the line has no dce object or its mode is not a string. The view
  // points into the line, so it is only good while that line is unchanged.
  const json::Value& dce = l["dce"];
  if (!dce.isObject()) return {};
  const json::Value& mode = dce["mode"];
  return mode.isString() ? std::string_view(mode.str()) : std::string_view();
}

struct Badge {
  const char* classe;
  const char* texte;
};
Badge badge(std::string_view mode) {
  if (mode == "auto") return {"rd-auto", "associé"};
  if (mode == "analogie") return {"rd-analogie", "créé par analogie — à vérifier"};
  if (mode == "manuel") return {"rd-manuel", "choisi"};
  if (mode == "ia") return {"rd-ia", "Assistant IA"};
  // Any other mode, empty included, reads as still to be priced, so a line without a dce object
  // shows "à chiffrer".
  return {"rd-aucun", "à chiffrer"};
}

void badgeHTML(std::string& h, std::string_view mode) {
  const Badge bd = badge(mode);
  b::texte(h, "span", {{"class", std::string("rd-badge ") + bd.classe}}, bd.texte);
}

// The options of a line's list, in order: none, the line's choice when it
// is not among the candidates, then the candidates; `f(valeur, choisie,
// texte)` for each, `choisie` for the line's choice.
template <class F>
void optionsChoix(const json::Value& l, const std::vector<CandidatSousDetail>& cands, F&& f) {
  const json::Value& dce = l["dce"];
  // The line's current choice is the title kept in its dce object. With no title, the "none"
  // option below is the chosen one.
  const std::string courant = dce.isObject() ? champTexte(dce["titre"]) : std::string();
  f(std::string(), courant.empty(), std::string("— aucun : prix à saisir —"));
  bool parmi = false;
  // Marks whether the current title is among the candidates' titles. Only a non-empty title is
  // used, since the next step needs courant non-empty.
  for (const CandidatSousDetail& c : cands) parmi = parmi || champTexte((*c.entree)["titre"]) == courant;
  // A chosen title that the search no longer proposes still gets an option of its own, so the row
  // keeps showing it.
  if (!courant.empty() && !parmi) f(courant, true, texteIsole(courant));
  for (const CandidatSousDetail& c : cands) {
    // The option's value is the raw title, not the isolated text. choisirSousDetailDCE compares it
    // with the catalogue titles as it is.
    const std::string titre = champTexte((*c.entree)["titre"]);
    // An option holds no markup: the title and unit isolated by marks.
    f(titre, titre == courant && !courant.empty(),
      texteIsole(titre) + " (" + texteIsole(champTexte((*c.entree)["unite"])) + ") — " +
          std::to_string(static_cast<long long>(std::round(c.score * 100))) + " %");
  }
}

// The list of a row as it is drawn: the option it shows alone (of several
// marked chosen, the list shows the last); the others come when the user
// comes to it (optionsChoixRapportHTML).
void choixHTML(std::string& h, const json::Value& l, const std::vector<CandidatSousDetail>& cands, std::size_t lot,
               std::size_t ligne, bool inactive) {
  // The select keeps its lot and line positions in data attributes, so a change can be sent back
  // to choisirSousDetailDCE.
  b::ouvrir(h, "select", {{"class", "rd-choix"}, {"data-rd-lot", std::to_string(lot)},
                          {"data-rd-ligne", std::to_string(ligne)}, {"aria-label", "Sous-détail retenu"},
                          b::drapeau(ATTRIBUT_CHOIX_SEUL, true), b::drapeau("disabled", inactive)});
  std::string valeur, texte;
  // Exactly one case marks an option chosen (none, the extra title, or a matching candidate), so
  // valeur and texte are always set before the option is written.
  optionsChoix(l, cands, [&valeur, &texte](const std::string& v, bool choisie, const std::string& t) {
    if (!choisie) return;
    valeur = v;
    texte = t;
  });
  b::texte(h, "option", {{"value", valeur}, b::drapeau("selected", true)}, texte);
  b::fermer(h, "select");
}

}  // namespace

// The full list, in the same order and with the same chosen marks as choixHTML, so the option the
// row showed stays selected when the list is filled.
std::string optionsChoixRapportHTML(const json::Value& ligne, const std::vector<CandidatSousDetail>& cands) {
  std::string h;
  optionsChoix(ligne, cands, [&h](const std::string& v, bool choisie, const std::string& t) {
    b::texte(h, "option", {{"value", v}, b::drapeau("selected", choisie)}, t);
  });
  return h;
}

std::vector<CandidatSousDetail> candidatsLigneRapport(const State& s, const IndexCatalogue& index,
                                                      const PositionLigne& p, int famille) {
  // The position must name an existing line: the lot and line indexes are not checked here.
  // Candidates are searched by designation and unit, within the lot's family.
  const json::Value& l = s.sections[p.lot]["lignes"][p.ligne];
  return candidatsSousDetail(index, champTexte(l["designation"]), champTexte(l["unite"]), famille);
}

std::vector<PositionLigne> lignesRapportDCE(const State& s) {
  std::vector<PositionLigne> pos;
  // A quote without a lots array lists no line.
  if (!s.sections.isArray()) return pos;
  const auto& lots = s.sections.items();
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const json::Value& lignes = lots[i]["lignes"];
    if (!lignes.isArray()) continue;
    for (std::size_t j = 0; j < lignes.size(); ++j) {
      const json::Value& l = lignes[j];
      if (!l.isObject()) continue;
      // A line is listed when it has a non-empty refDCE, or when it has an iaMetre field and a dce
      // object.
      if (!champTexte(l["refDCE"]).empty() || (l.has("iaMetre") && l["dce"].isObject())) pos.push_back({i, j});
    }
  }
  return pos;
}

// candidats[j] belongs to lignes[j]. Both lists are sorted by lot, then line, so one forward walk
// matches them. Example: pos {(0,1),(0,3),(2,0)} with lignes {(0,3),(2,0)} gives {empty,
// candidats[0], candidats[1]}.
CandidatsRapport candidatsDeLaPasse(const std::vector<PositionLigne>& pos, const std::vector<PositionLigne>& lignes,
                                    std::vector<std::vector<CandidatSousDetail>>&& candidats) {
  CandidatsRapport r(pos.size());
  // When the counts do not match, no candidate is taken and every entry stays empty, to be
  // searched when drawn.
  if (candidats.size() != lignes.size()) return r;
  std::size_t j = 0;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    const PositionLigne& p = pos[i];
    const auto avant = [&p](const PositionLigne& q) { return q.lot < p.lot || (q.lot == p.lot && q.ligne < p.ligne); };
    while (j < lignes.size() && avant(lignes[j])) ++j;
    // Candidates are moved out of the argument. A position not in lignes keeps an empty entry.
    if (j < lignes.size() && lignes[j].lot == p.lot && lignes[j].ligne == p.ligne) r[i] = std::move(candidats[j]);
  }
  return r;
}

std::string fenetreModuleHTML(std::string_view titreHTML, int largeur, const std::string& contenu,
                              const std::string& piedHTML) {
  std::string h;
  // The title and the content are written as markup by b::element, so callers pass them already
  // built. The foot is left out when empty.
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "pdOverlay"}});
  // The width is the caller's: a style written through the writer.
  b::ouvrir(h, "div", {{"class", "modal-box pd-boite"}, {"style", "width:" + std::to_string(largeur) + "px"}});
  b::ouvrir(h, "div", {{"class", "pd-titre"}});
  b::element(h, "b", {}, titreHTML);
  b::texte(h, "button", {{"type", "button"}, {"class", "icon-btn"}, {"id", "pdCloseX"}, {"aria-label", "Fermer"}}, "×");
  b::fermer(h, "div");
  b::element(h, "div", {{"id", "pdCorps"}}, contenu);
  if (!piedHTML.empty()) b::element(h, "div", {{"class", "pd-pied"}}, piedHTML);
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

std::string compteursRapportDCEHTML(const State& s, const std::vector<PositionLigne>& pos) {
  int nAuto = 0, nAnalogie = 0, nManuel = 0, nAucun = 0;
  // The listed lines come lot by lot: each lot's lines looked up once.
  const json::Value* lignes = nullptr;
  // SIZE_MAX stands for no lot yet, so the first position always loads its lot's lines.
  std::size_t lot = SIZE_MAX;
  for (const PositionLigne& p : pos) {
    if (p.lot != lot) {
      lot = p.lot;
      lignes = &s.sections[lot]["lignes"];
    }
    const std::string_view m = modeDe((*lignes)[p.ligne]);
    if (m == "auto") ++nAuto;
    else if (m == "analogie") ++nAnalogie;
    else if (m == "manuel") ++nManuel;
    else if (m != "ia") ++nAucun;
  }
  std::string h;
  const std::pair<const char*, int> compteurs[] = {{"auto", nAuto}, {"analogie", nAnalogie}, {"manuel", nManuel}, {"aucun", nAucun}};
  for (const auto& [mode, n] : compteurs) {
    b::ouvrir(h, "span", {{"class", "rd-compteur"}, {"data-rd-compte", mode}});
    // The "aucun" counter goes through badge's fallback and so shows the same "à chiffrer" badge
    // as the rows.
    badgeHTML(h, mode);
    b::ajouterTexte(h, " " + std::to_string(n));
    b::fermer(h, "span");
  }
  return h;
}

std::string etatLigneRapportHTML(const json::Value& l) {
  std::string h;
  badgeHTML(h, modeDe(l));
  return h;
}

std::string puLigneRapportTexte(const json::Value& l) {
  const std::string pu = champTexte(l["pu"]);
  // An empty price shows a dash. Otherwise it is parsed by num, formatted by money and followed by
  // the currency from DEV().
  return pu.empty() ? std::string("—") : money(num(pu)) + " " + DEV();
}

std::string lignesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                 const std::unordered_map<std::string, std::string>& numeros, std::size_t debut,
                                 std::size_t fin) {
  // Without a candidate store, and with lists enabled.
  return lignesRapportDCEHTML(s, index, pos, numeros, debut, fin, false);
}

std::string lignesRapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                                 const std::unordered_map<std::string, std::string>& numeros, std::size_t debut,
                                 std::size_t fin, bool listesInactives, CandidatsRapport* candidats) {
  // The range is clamped to the list: with 120 positions, debut 100 and fin 150 draw rows 100 to
  // 119, and a debut past the end draws nothing.
  fin = std::min(fin, pos.size());
  std::string h;
  if (debut >= fin) return h;
  // The lot families, once per lot.
  std::unordered_map<std::size_t, int> familles;
  for (std::size_t k = debut; k < fin; ++k) {
    const PositionLigne& p = pos[k];
    const json::Value& lot = s.sections[p.lot];
    const json::Value& l = lot["lignes"][p.ligne];
    auto famille = familles.find(p.lot);
    // A lot's family is computed from its title on its first row in the range, then reused.
    if (famille == familles.end()) famille = familles.emplace(p.lot, familleLot(champTexte(lot["titre"]))).first;
    // The number shown is the tender's own reference. Failing that, it is the quote numbering
    // found by line id, else left empty.
    std::string numero = champTexte(l["refDCE"]);
    if (numero.empty()) {
      auto it = numeros.find(champTexte(l["id"]));
      if (it != numeros.end()) numero = it->second;
    }
    const std::string designation = champTexte(l["designation"]);
    std::vector<CandidatSousDetail> calcules;
    const std::vector<CandidatSousDetail>* gardes = nullptr;
    // The store is indexed by position in pos, so it must have been built for this same list. An
    // empty entry is searched once and kept for later redraws.
    if (candidats && k < candidats->size()) {
      std::optional<std::vector<CandidatSousDetail>>& garde = (*candidats)[k];
      if (!garde) garde = candidatsLigneRapport(s, index, p, famille->second);
      gardes = &*garde;
    } else {
      // Without a store covering k, candidates are searched for this call only.
      calcules = candidatsLigneRapport(s, index, p, famille->second);
    }
    const std::vector<CandidatSousDetail>& cands = gardes ? *gardes : calcules;
    // One line of text a row: a designation longer than its cell is cut,
    // whole in its tooltip.
    b::ouvrir(h, "tr", {{"class", "rd-ligne"}});
    b::texte(h, "td", {}, numero);
    b::texte(h, "td", {{"class", "rd-des"}, {"title", designation}}, designation);
    const std::string unite = champTexte(l["unite"]);
    b::texte(h, "td", {{"title", unite}}, unite);
    b::texte(h, "td", {{"class", "rd-n"}}, champTexte(l["quantite"]));
    b::ouvrir(h, "td");
    choixHTML(h, l, cands, p.lot, p.ligne, listesInactives);
    b::fermer(h, "td");
    b::ouvrir(h, "td", {{"class", "rd-etat"}});
    badgeHTML(h, modeDe(l));
    b::fermer(h, "td");
    b::texte(h, "td", {{"class", "rd-n rd-pu"}}, puLigneRapportTexte(l));
    b::fermer(h, "tr");
  }
  return h;
}

std::string remarquesImportDCEHTML(const std::vector<std::string>& remarques) {
  // No remarks means no block at all.
  if (remarques.empty()) return {};
  std::string h;
  b::ouvrir(h, "div", {{"class", "rd-remarques"}, {"role", "status"}});
  b::texte(h, "b", {}, "À vérifier : " + std::to_string(remarques.size()) + " quantité(s) du DCE refusée(s) à l'import");
  b::ouvrir(h, "ul");
  for (const std::string& r : remarques) b::texte(h, "li", {}, r);
  b::fermer(h, "ul");
  b::fermer(h, "div");
  return h;
}

namespace {

// The tender's operation, designer and phase, its own texts isolated: none
// can reorder the sentence. Left open for what follows.
void teteRapport(std::string& h, const json::Value& src) {
  // A source that is not an object leaves all three texts empty, and the head reads just
  // "Opération".
  const std::string operation = src.isObject() ? champTexte(src["operation"]) : std::string();
  const std::string architecte = src.isObject() ? champTexte(src["concepteur"]) : std::string();
  const std::string phase = src.isObject() ? champTexte(src["phase"]) : std::string();
  b::ouvrir(h, "p", {{"class", "rd-tete"}});
  b::element(h, "b", {}, operation.empty() ? std::string("Opération") : b::texte("bdi", {}, operation));
  if (!architecte.empty()) {
    b::ajouterTexte(h, " — maître d'œuvre : ");
    b::texte(h, "bdi", {}, architecte);
  }
  if (!phase.empty()) {
    b::ajouterTexte(h, " — phase ");
    b::texte(h, "bdi", {}, phase);
  }
}

}  // namespace

std::string rapportDCEHTML(const State& s, const IndexCatalogue& index, std::size_t lignesMax) {
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  // The quote numbering is only computed when rows will be drawn.
  return rapportDCEHTML(s, index, pos, lignesMax > 0 && !pos.empty() ? numerosLignesDevis(s)
                                                                    : std::unordered_map<std::string, std::string>(),
                        lignesMax);
}

std::string rapportDCEHTML(const State& s, const IndexCatalogue& index, const std::vector<PositionLigne>& pos,
                           const std::unordered_map<std::string, std::string>& numeros, std::size_t lignesMax,
                           CandidatsRapport* candidats) {
  std::string h;
  // teteRapport leaves its paragraph open, so the sentence below joins it before it is closed.
  teteRapport(h, s.dceSource);
  b::ajouterTexte(h, ". Numérotation, désignations, unités et quantités de l'architecte conservées.");
  b::fermer(h, "p");

  b::element(h, "div", {{"class", "rd-compteurs"}}, compteursRapportDCEHTML(s, pos));

  // The header in a table of its own, then the rows in a box of their own
  // with the same fixed columns, drawn near the view only: a report of
  // thousands of lines is on screen, scrolls and closes as fast as one of
  // a few dozen.
  b::ouvrir(h, "table", {{"class", "rd-table"}});
  colonnes(h);
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  for (const char* titre :
       {"N°", "Désignation (DCE)", "U", "Qté", "Sous-détail retenu (catalogue)", "État", "P.U. HT"}) {
    b::texte(h, "th", {}, titre);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::fermer(h, "table");
  b::ouvrir(h, "div", {{"class", "rd-lignes"}});
  b::ouvrir(h, "table", {{"class", "rd-table"}});
  colonnes(h);
  b::ouvrir(h, "tbody");
  // A spacer row with the report's column count sits on each side of the drawn rows.
  h += espaceLignesHTML(COLONNES_RAPPORT_DCE);
  // With lignesMax 0 only the head, counters and empty tables are drawn. Otherwise rows 0 to
  // lignesMax go out, clamped to the list.
  if (lignesMax > 0 && !pos.empty()) h += lignesRapportDCEHTML(s, index, pos, numeros, 0, lignesMax, false, candidats);
  h += espaceLignesHTML(COLONNES_RAPPORT_DCE);
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
  b::texte(h, "p", {{"class", "hint"}},
           "Les sous-détails « créés par analogie » reprennent la composition de l'article de même unité le plus "
           "proche : contrôlez-les (bouton sous-détail de chaque ligne). Les prix restent ceux de VOTRE base de prix.");
  return h;
}

std::string piedRapportDCEHTML() {
  std::string h;
  // The status span is written empty here.
  b::texte(h, "span", {{"class", "rd-progression"}, {"role", "status"}}, "");
  b::texte(h, "button", {{"type", "button"}, {"id", "rdIA"},
                         {"title", "Assistant IA : proposer un sous-détail pour les lignes à chiffrer"}},
           "🤖 Compléter avec l'Assistant IA");
  b::texte(h, "button", {{"type", "button"}, {"id", "rdRelancer"}}, "↻ Relancer l'association automatique");
  b::texte(h, "button", {{"type", "button"}, {"id", "rdFermer"}}, "Fermer");
  return h;
}

std::string progressionImportDCEHTML(const json::Value& source) {
  std::string h;
  teteRapport(h, source);
  b::ajouterTexte(h, ".");
  b::fermer(h, "p");
  b::texte(h, "p", {}, "Les lignes du DCE sont associées aux articles de votre catalogue ; le rapport s'affiche ici "
                       "dès qu'elles le sont toutes.");
  b::texte(h, "p", {{"class", "hint"}}, "Fermer cette fenêtre abandonne l'import : le devis affiché reste inchangé.");
  return h;
}

std::string progressionLectureDCEHTML() {
  std::string h;
  b::texte(h, "p", {}, "Lecture du fichier DCE. Ses lignes seront ensuite associées aux articles de votre catalogue ; "
                       "le rapport s'affiche ici dès qu'elles le sont toutes.");
  b::texte(h, "p", {{"class", "hint"}}, "Fermer cette fenêtre abandonne l'import : le devis affiché reste inchangé.");
  return h;
}

std::string progressionLectureTexte(std::size_t lus, std::size_t total) {
  // A zero total reads as 100 %, and the value is capped at 100: 3 of 8 read gives 37 %.
  const std::size_t pourcent = total ? std::min<std::size_t>(100, lus * 100 / total) : 100;
  return "Lecture du fichier DCE… " + std::to_string(pourcent) + " %";
}

std::string progressionAssociationTexte(std::size_t faites, std::size_t total) {
  return "Association au catalogue… " + limites::nombreGroupe(faites) + " / " + limites::nombreGroupe(total) +
         " ligne(s)";
}

std::string progressionRepriseTexte(std::size_t faits, std::size_t total) {
  return "Reprise des articles du DCE… " + limites::nombreGroupe(faits) + " / " + limites::nombreGroupe(total) +
         " article(s)";
}

bool choisirSousDetailDCE(State& s, std::size_t lot, std::size_t ligne, const std::string& valeur) {
  // Returns false and leaves the quote untouched when the lot or line does not exist, or when the
  // line is not an object.
  if (!s.sections.isArray() || lot >= s.sections.size()) return false;
  json::Value* lignes = s.sections.items()[lot].find("lignes");
  if (!lignes || !lignes->isArray() || ligne >= lignes->size()) return false;
  json::Value& l = lignes->items()[ligne];
  if (!l.isObject()) return false;
  // An empty value is the "none" option: the line's sub-detail is cleared with mode "aucun".
  if (valeur.empty()) {
    appliquerSousDetail(l, nullptr, "aucun", 0);
    return true;
  }
  if (!s.catalog.isArray()) return false;
  // The first catalogue article whose title equals the option's raw value is applied in "manuel"
  // mode. With no match, nothing changes and false is returned.
  for (const json::Value& a : s.catalog.items()) {
    if (a.isObject() && champTexte(a["titre"]) == valeur) {
      appliquerSousDetail(l, &a, "manuel", 1);
      return true;
    }
  }
  return false;
}

}  // namespace qv
