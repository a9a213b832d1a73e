/*
 * Holds the logic and markup of the situations window for one quote. Edits change per-line entries
 * in the situation's `avancement` map; each entry holds a mode (qte or pct), a base (cumul or
 * mois) and the raw typed `valeur`. The toggles rewrite the current quantity in the new unit, and
 * marking a solde sets every retained line to 100 %. Saving checks the date against the
 * neighbouring situations by number, builds the new list aside, bounds it, sorts it and only then
 * puts it in place. Drawing computes the situation once, flattens blocks, lots, lines and
 * subtotals into a row list, and draws any slice of it between spacer rows.
 */
#include "billing/ecran_situations.h"

#include <algorithm>

#include "billing/document_situation.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "ui/balisage.h"
#include "ui/libelle_lot.h"
#include "ui/espace_lignes.h"

namespace qv::situations {

using json::Value;

namespace {

std::string numeroTexte(const Value& situation) { return champTexte(situation["numero"]); }

// The entry record of a line, created (with the default mode and base) when
// the situation has none yet; a situation without an `avancement` map
// receives one at its first edit.
Value& entreeModifiable(Value& situation, std::string_view ligneId) {
  // Any non-object value under `avancement`, not only a missing one, is replaced by an empty map,
  // so whatever was there is dropped.
  if (!isPlainObject(situation["avancement"])) situation.set("avancement", Value::object());
  // The dereference holds because the line above guarantees the key exists as an object.
  Value& av = *situation.find("avancement");
  Value* e = av.find(ligneId);
  // An entry that exists but is not an object is overwritten by a fresh default entry, just like a
  // missing one.
  if (!e || !isPlainObject(*e)) {
    Value neuf = Value::object();
    neuf.set("mode", "qte");
    neuf.set("base", "cumul");
    neuf.set("valeur", "");
    // `set` gives back the stored value, so `e` points into the map and the caller's later `set`
    // calls land in the situation itself.
    e = &av.set(ligneId, std::move(neuf));
  }
  return *e;
}

// A quantity written in the entry's unit: a percentage of the quote
// quantity ("0" when it is not above 0) or a quantity.
std::string valeurDansUnite(double quantite, double qteDevis, bool enPct) {
  // Example: a quantity of 3 against a quote quantity of 12 gives 3 / 12 × 100 = 25, rounded by
  // roundMoney, so "25". A quote quantity of 0 or less gives "0" and avoids the division.
  if (enPct) return qteDevis > 0 ? texteNombre(roundMoney(quantite / qteDevis * 100)) : "0";
  return texteNombre(roundQty(quantite));
}

// An amount as formatted by `money`, followed by the quote's currency from DEV().
std::string montant(double v) { return money(v) + " " + DEV(); }

}  // namespace

// Returns nothing for an accepted quote, so the window opens without asking. Any other status
// gives the question text naming that status's label.
std::optional<std::string> questionStatut(const ChampsDevis& devis) {
  if (devis.statut == "accepte") return std::nullopt;
  return "Les situations d'avancement mensuelles concernent normalement les devis marqués « Accepté ».\n\n"
         "Ce devis a le statut « " + std::string(statutDe(devis.statut).libelle) +
         " ».\n\nOuvrir quand même l'écran des situations ?";
}

// ---- Edits ----------------------------------------------------------------------

const Value* trouverLigne(const ChampsDevis& devis, std::string_view ligneId) {
  // Scans every section's lines in order and returns the first object line whose id matches. The
  // pointer aims into `devis.sections`, so it stays usable only while the sections are not
  // changed.
  for (const Value& sec : devis.sections.items()) {
    for (const Value& l : sec["lignes"].items()) {
      if (l.isObject() && champTexte(l["id"]) == ligneId) return &l;
    }
  }
  return nullptr;
}

// The text is stored as typed, without parsing. Mode and base keep their values, or the defaults
// when the entry is new.
void definirValeur(Value& situation, std::string_view ligneId, std::string texte) {
  entreeModifiable(situation, ligneId).set("valeur", std::move(texte));
}

bool basculerModeLigne(const ChampsDevis& devis, Value& situation, std::string_view ligneId,
                       const Anterieur* anterieur) {
  const Value* ligne = trouverLigne(devis, ligneId);
  // An unknown line id returns false and leaves the situation untouched.
  if (!ligne) return false;
  // With an earlier situation given, the line is computed against it; otherwise it is computed
  // from the quote alone.
  const LigneSituation ls = anterieur ? calculerLigneAvancement(*ligne, situation, *anterieur)
                                      : calculerLigneAvancement(devis, *ligne, situation);
  // The quantity carried over is the one the entry currently stands for in its base, so only the
  // unit changes, not the amount of work entered.
  const double quantite = ls.base == "mois" ? ls.qteMois : ls.qteCumulee;
  // Any mode other than "pct" switches to pct. Example: quote quantity 12, cumul 3, mode qte gives
  // mode pct with valeur "25".
  const bool versPct = ls.mode != "pct";
  Value& e = entreeModifiable(situation, ligneId);
  e.set("mode", versPct ? "pct" : "qte");
  // The base is written back unchanged, so a newly created entry still records the line's full
  // state.
  e.set("base", ls.base);
  e.set("valeur", valeurDansUnite(quantite, ls.qteDevis, versPct));
  return true;
}

bool basculerBaseLigne(const ChampsDevis& devis, Value& situation, std::string_view ligneId,
                       const Anterieur* anterieur) {
  const Value* ligne = trouverLigne(devis, ligneId);
  if (!ligne) return false;
  const LigneSituation ls = anterieur ? calculerLigneAvancement(*ligne, situation, *anterieur)
                                      : calculerLigneAvancement(devis, *ligne, situation);
  // Any base other than "mois" switches to mois.
  const bool versMois = ls.base != "mois";
  // The value for the new base comes from the quantities already computed for the line. Example:
  // with qteCumulee 8 and qteMois 3, going to mois writes 3, and going back to cumul writes 8.
  const double quantite = versMois ? ls.qteMois : ls.qteCumulee;
  Value& e = entreeModifiable(situation, ligneId);
  // Any mode other than pct is written as qte, so the entry only ever holds one of the two known
  // modes.
  e.set("mode", ls.mode == "pct" ? "pct" : "qte");
  e.set("base", versMois ? "mois" : "cumul");
  e.set("valeur", valeurDansUnite(quantite, ls.qteDevis, ls.mode == "pct"));
  return true;
}

// The count given is the number of lines cocherSolde will overwrite.
std::string questionSolde(std::size_t nbLignes) {
  return "Marquer cette situation comme SITUATION DE SOLDE (finale) ?\n\nChacune des " + std::to_string(nbLignes) +
         " lignes du devis va être mise à 100 % d'avancement, en remplaçant la saisie actuelle de cette "
         "situation.\n\nContinuer ?";
}

bool cocherSolde(const ChampsDevis& devis, Value& situation, bool coche, Dialogues& d) {
  // Unchecking only clears the flag. The entries already set to 100 % stay as they are.
  if (!coche) {
    situation.set("solde", false);
    return true;
  }
  // The lines kept by `lignesRetenues` are gathered first, so the question can give their count
  // before anything changes. Non-object sections are skipped.
  std::vector<const Value*> lignes;
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    for (const Value* l : lignesRetenues(sec)) lignes.push_back(l);
  }
  // A refusal returns false with the situation unchanged, flag included.
  if (!d.confirmer(questionSolde(lignes.size()))) return false;
  // Each gathered line's entry is replaced by 100 % in pct on the cumul base, whatever was entered
  // before.
  for (const Value* l : lignes) {
    Value& e = entreeModifiable(situation, champTexte((*l)["id"]));
    e.set("mode", "pct");
    e.set("base", "cumul");
    e.set("valeur", "100");
  }
  situation.set("solde", true);
  return true;
}

// Any choice other than exactly "HT" selects TTC. Only the quote in memory changes, hence the
// reminder to save the file.
std::string definirRgBase(ChampsDevis& devis, std::string_view choix) {
  devis.rgBase = choix == "HT" ? "HT" : "TTC";
  return "Retenue de garantie calculée sur le " + devis.rgBase + " — pensez à « Enregistrer » le fichier.";
}

// ---- Save and delete ------------------------------------------------------------------

std::optional<std::string> verifierSituation(const ChampsDevis& devis, const Value& situation) {
  // Dates are compared as text below. That follows calendar order for the yyyy-mm-dd values a date
  // input gives.
  const std::string date = champTexte(situation["date"]);
  if (trimJs(date).empty()) return std::string(kDateManquante);
  OptionsNombre bornes;
  bornes.min = 0;
  bornes.max = 100;
  // The guarantee percentage must parse as a business number within 0 to 100.
  if (!parseBusinessNumber(situation["rgPct"], bornes)) return std::string(kRetenueInvalide);
  const std::string id = champTexte(situation["id"]);
  const double n = numeroSituation(situation);
  const Value* avant = nullptr;
  const Value* apres = nullptr;
  // Finds the nearest lower-numbered and higher-numbered saved situations. The one sharing this id
  // is skipped, so an update is never compared with its own saved copy. Example: with numbers 1, 2
  // and 4 saved, situation 3 gets 2 before it and 4 after it.
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject() || champTexte(s["id"]) == id) continue;
    const double k = numeroSituation(s);
    if (k < n && (!avant || k > numeroSituation(*avant))) avant = &s;
    if (k > n && (!apres || k < numeroSituation(*apres))) apres = &s;
  }
  // The ordering is strict: a date equal to the previous situation's date is refused, and the same
  // holds for the next situation below.
  if (avant && !(date > champTexte((*avant)["date"]))) {
    return "La date de la situation n°" + numeroTexte(situation) + " doit être postérieure à celle de la situation n°" +
           numeroTexte(*avant) + " (" + dateFr(champTexte((*avant)["date"])) + ").";
  }
  if (apres && !(date < champTexte((*apres)["date"]))) {
    return "La date de la situation n°" + numeroTexte(situation) + " doit être antérieure à celle de la situation n°" +
           numeroTexte(*apres) + " (" + dateFr(champTexte((*apres)["date"])) + ").";
  }
  return std::nullopt;
}

// Returns the confirmation message on success, or nothing after alerting the reason for a refusal.
std::optional<std::string> enregistrerSituation(ChampsDevis& devis, const Value& situation, Dialogues& d) {
  if (auto refus = verifierSituation(devis, situation)) {
    d.alerter(*refus);
    return std::nullopt;
  }
  // A new situation beyond the bound of a quote is refused, the bound said.
  if (devis.situations.isArray() && devis.situations.size() >= limites::SITUATIONS_DEVIS.max) {
    const std::string id = champTexte(situation["id"]);
    const auto& l = devis.situations.items();
    if (std::none_of(l.begin(), l.end(), [&](const Value& s) { return s.isObject() && champTexte(s["id"]) == id; })) {
      d.alerter("Situation non enregistrée : ce devis compte déjà " +
                limites::depassement(limites::SITUATIONS_DEVIS, devis.situations.size()));
      return std::nullopt;
    }
  }
  // The new list is built aside and put in place in one step.
  Value liste = devis.situations.isArray() ? devis.situations : Value::array();
  // What gets stored is a normalised copy, and the caller's situation is not modified.
  Value copie = normaliserSituation(situation);
  const std::string id = champTexte(situation["id"]);
  bool remplacee = false;
  // Only the first situation with the same id is replaced; with no match the copy is appended.
  for (Value& s : liste.items()) {
    if (s.isObject() && champTexte(s["id"]) == id) {
      s = copie;
      remplacee = true;
      break;
    }
  }
  if (!remplacee) liste.push(std::move(copie));
  // Nor one whose entries, with the others', could no longer be saved with
  // the quote.
  const std::size_t saisies = limites::saisiesSituations(liste);
  // Entries are counted on the new list, with the replacement or addition already in it.
  if (saisies > limites::SAISIES_SITUATIONS.max) {
    d.alerter("Situation non enregistrée : ce devis compterait " +
              limites::depassement(limites::SAISIES_SITUATIONS, saisies));
    return std::nullopt;
  }
  // A stable sort by number keeps equal numbers in their current order. The tabs follow this
  // order.
  std::stable_sort(liste.items().begin(), liste.items().end(),
                   [](const Value& a, const Value& b) { return numeroSituation(a) < numeroSituation(b); });
  devis.situations = std::move(liste);
  return "Situation n°" + numeroTexte(situation) + " enregistrée dans le devis — pensez à « Enregistrer » le fichier.";
}

std::string questionSuppression(const ChampsDevis& devis, const Value& situation) {
  // Counts the situations numbered above this one, since the question warns that they will be
  // recomputed.
  const double n = numeroSituation(situation);
  int k = 0;
  for (const Value& s : devis.situations.items()) {
    if (s.isObject() && numeroSituation(s) > n) ++k;
  }
  std::string q = "Supprimer la situation n°" + numeroTexte(situation) + " ?";
  if (k > 0) q += "\n\n" + std::to_string(k) + " situation(s) plus récente(s) seront recalculées en conséquence.";
  return q;
}

bool supprimerSituation(ChampsDevis& devis, Value& situation, Dialogues& d) {
  // A draft that was never saved returns false without asking.
  if (!situationEnregistree(devis, situation)) return false;
  if (!d.confirmer(questionSuppression(devis, situation))) return false;
  const std::string id = champTexte(situation["id"]);
  Value::Array& liste = devis.situations.items();
  // Every saved situation carrying this id is removed.
  liste.erase(std::remove_if(liste.begin(), liste.end(),
                             [&](const Value& s) { return s.isObject() && champTexte(s["id"]) == id; }),
              liste.end());
  const Value* derniere = derniereSituationEnregistree(devis);
  // The window then shows a normalised copy of the last saved situation, or a fresh draft when
  // none is left.
  situation = derniere ? normaliserSituation(*derniere) : creerBrouillonSituation(devis);
  return true;
}

// ---- Names -------------------------------------------------------------------------------

namespace {
// A blank number gives "brouillon". '/' is always replaced by '-', and the other characters in the
// list only when `tousInterdits` is set. Example: "A/B:C" gives "A-B-C" for a file name and
// "A-B:C" for a print title.
std::string numeroDevisFichier(const Value& devisNumero, bool tousInterdits) {
  std::string n = trimJs(champTexte(devisNumero));
  if (n.empty()) return "brouillon";
  for (char& c : n) {
    if (c == '/' || (tousInterdits && (c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                                        c == '>' || c == '|')))
      c = '-';
  }
  return n;
}
std::string debutNom(const Value& situation) {
  // Example: solde situation number 3 starts with "SITUATION_SOLDE_N3_", and a normal situation 3
  // starts with "SITUATION_N3_".
  return std::string("SITUATION_") + (estSolde(situation) ? "SOLDE_" : "") + "N" + numeroTexte(situation) + "_";
}
}  // namespace

std::string nomFichierSituation(const Value& situation, std::string_view prefixeEntreprise, const Value& devisNumero,
                                std::string_view extension) {
  // Example: situation 2, quote "A/B" and extension "docx" give "SITUATION_N2_" + prefix +
  // "A-B.docx".
  return debutNom(situation) + std::string(prefixeEntreprise) + numeroDevisFichier(devisNumero, true) + "." +
         std::string(extension);
}

std::string titreImpressionSituation(const Value& situation, const Value& devisNumero) {
  return debutNom(situation) + numeroDevisFichier(devisNumero, false);
}

std::string titreCompletSituation(const Value& situation) {
  const std::string n = numeroTexte(situation);
  // A situation with no number shows an em dash in place of it.
  return titreSituation(situation) + " N° " + (n.empty() ? "—" : n);
}

// ---- Markup -------------------------------------------------------------------------------
// The window's looks are the page's sit-* classes; every text goes through
// the escaping writer.

namespace {

namespace b = balise;

const char* const INFOBULLE_DEVIS = "Identique au devis — se modifie depuis l'écran principal, pas ici.";

// A row of totals: its label (markup: the lot's label is drawn by the
// model) and its amount, right-aligned under the last column.
void ligneTotal(std::string& h, std::string_view libelleHtml, std::string_view valeur, std::string_view classe = "") {
  b::ouvrir(h, "tr", {b::si(!classe.empty(), "class", classe)});
  b::element(h, "td", {{"colspan", 9}, {"class", "sit-tot"}}, libelleHtml);
  b::texte(h, "td", {{"class", "sit-tot sit-nw"}}, valeur);
  b::fermer(h, "tr");
}

void onglets(std::string& h, const ChampsDevis& devis, const Value& situation) {
  const std::string courant = champTexte(situation["id"]);
  b::ouvrir(h, "div", {{"class", "sit-onglets"}});
  // One tab per saved object situation, in list order, with the tab whose id matches the open
  // situation marked active. The last button offers the next number.
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const std::string id = champTexte(s["id"]);
    const bool actif = id == courant;
    b::ouvrir(h, "button", {{"type", "button"}, {"data-sit-onglet", id}, {"class", actif ? "sit-btn sit-actif" : "sit-btn"}});
    b::ajouterTexte(h, "Situation n°" + numeroTexte(s));
    if (estSolde(s)) {
      h += ' ';
      b::texte(h, "b", {{"class", "sit-orange"}}, "SOLDE");
    }
    b::texte(h, "span", {{"class", "sit-onglet-date"}}, " — " + dateFr(champTexte(s["date"])));
    b::fermer(h, "button");
  }
  b::texte(h, "button", {{"type", "button"}, {"id", "sitNouvelle"}, {"class", "sit-btn"}},
           "＋ Nouvelle situation n°" + texteNombre(prochainNumeroSituation(devis)));
  b::fermer(h, "div");
}

// A label holding a disabled field that shows the quote's own value.
void champDuDevis(std::string& h, std::string_view libelle, std::string_view valeur) {
  b::ouvrir(h, "label", {{"title", INFOBULLE_DEVIS}});
  b::ajouterTexte(h, std::string(libelle) + " ");
  // The field is disabled, so the quote's value can only be read here. The " %" suffix is always
  // written after it.
  b::vide(h, "input", {{"type", "text"}, b::drapeau("disabled", true), {"value", valeur}, {"class", "sit-court"}});
  b::ajouterTexte(h, " %");
  b::fermer(h, "label");
}

void champs(std::string& h, const State& s, const Value& situation, bool enregistree) {
  const bool solde = estSolde(situation);
  b::ouvrir(h, "div", {{"class", "sit-champs"}});
  b::ouvrir(h, "label");
  b::ajouterTexte(h, "N° ");
  b::vide(h, "input", {{"type", "text"}, b::drapeau("disabled", true), {"value", numeroTexte(situation)}, {"class", "sit-court"}});
  b::fermer(h, "label");
  b::ouvrir(h, "label");
  b::ajouterTexte(h, "Date de la situation ");
  b::vide(h, "input", {{"type", "date"}, {"id", "sitDate"}, {"value", champTexte(situation["date"])}});
  b::fermer(h, "label");
  b::ouvrir(h, "label");
  b::ajouterTexte(h, "Retenue de garantie ");
  b::vide(h, "input", {{"type", "text"}, {"id", "sitRg"}, {"inputmode", "decimal"}, {"value", champTexte(situation["rgPct"])},
                       {"class", "sit-pct"}});
  b::ajouterTexte(h, " %");
  b::fermer(h, "label");
  b::ouvrir(h, "label", {{"title", "Base de calcul de la retenue de garantie. TTC : usage privé (NF P03-001). HT : marchés "
                                   "publics (CCAG Travaux). Choix propre au devis — la retenue est toujours déduite du TTC "
                                   "pour le net à payer."}});
  b::ajouterTexte(h, "RG sur ");
  b::ouvrir(h, "select", {{"id", "sitRgBase"}});
  // TTC is selected for any rgBase other than "HT", the same rule definirRgBase applies.
  b::texte(h, "option", {{"value", "TTC"}, b::drapeau("selected", s.rgBase != "HT")}, "TTC (privé)");
  b::texte(h, "option", {{"value", "HT"}, b::drapeau("selected", s.rgBase == "HT")}, "HT (public)");
  b::fermer(h, "select");
  b::fermer(h, "label");
  b::ouvrir(h, "label", {{"title", "Situation finale du chantier : met chaque ligne du devis à 100 % d'avancement et "
                                   "affiche « SITUATION DE SOLDE » sur le PDF et le Word."},
                         b::si(solde, "class", "sit-solde-coche")});
  b::vide(h, "input", {{"type", "checkbox"}, {"id", "sitSolde"}, b::drapeau("checked", solde)});
  b::ajouterTexte(h, " 🏁 Situation de solde (finale)");
  b::fermer(h, "label");
  champDuDevis(h, "TVA", champTexte(s.tvaRate));
  // An empty or zero discount is shown as "0".
  champDuDevis(h, "Remise", estVideOuNul(s.remise) ? std::string("0") : champTexte(s.remise));
  // The draft notice appears only when the situation is not among the saved ones.
  if (!enregistree) b::texte(h, "span", {{"class", "sit-brouillon"}}, "Brouillon — pas encore enregistrée");
  b::fermer(h, "div");
}

void infoTva(std::string& h, const State& s, const PaysDevis& pays, const SituationCalculee& c) {
  // The cases are checked in order: several rates give a per-rate breakdown; otherwise a zero rate
  // gives the country's mention; otherwise a non-blank motif is shown; otherwise nothing is drawn.
  if (c.parTaux.size() > 1) {
    b::ouvrir(h, "div", {{"class", "sit-tva"}});
    b::ajouterTexte(h, "Ce devis comporte des lots à taux de TVA différents — répartition de cette situation :");
    for (const GroupeTaux& g : c.parTaux) {
      std::string t = "• TVA (" + pctFr(g.taux) + " %) : " + montant(g.tvaMontant);
      if (!g.mention.empty()) t += " — " + g.mention;
      b::texte(h, "div", {}, t);
    }
    b::fermer(h, "div");
  } else if (num(s.tvaRate) == 0) {
    b::texte(h, "div", {{"class", "sit-tva sit-mention"}}, mentionTva0(pays));
  } else if (!trimJs(champTexte(s.tvaMotif)).empty()) {
    b::texte(h, "div", {{"class", "sit-tva sit-mention"}}, champTexte(s.tvaMotif));
  }
}

void ligneTableau(std::string& h, const LigneSituation& ls) {
  const Value& l = *ls.ligne;
  const std::string id = champTexte(l["id"]);
  const bool pct = ls.mode == "pct";
  const bool mois = ls.base == "mois";
  // The input is built once and placed either in the cumul column or in the month column,
  // depending on the base, with the computed figure shown in the other. A refused entry keeps its
  // raw text, with the invalid class and its explanatory tooltip added.
  const std::string champ =
      b::vide("input", {{"type", "text"},
                        {"data-sit-val", id},
                        {"inputmode", "decimal"},
                        b::si(ls.saisieRefusee, "class", "saisie-invalide"),
                        b::si(ls.saisieRefusee, "title", kInfoSaisieSituationRefusee),
                        {"value", ls.valeurBrute},
                        {"placeholder", pct ? std::string("%") : champTexte(l["unite"])}});
  // One line of text a row: a longer designation is cut, whole in its tooltip.
  const std::string designation = champTexte(l["designation"]);
  b::ouvrir(h, "tr", {{"data-sit-ligne", id}});
  b::texte(h, "td", {{"title", designation}}, designation);
  b::texte(h, "td", {{"class", "sit-c"}}, champTexte(l["unite"]));
  b::texte(h, "td", {{"class", "sit-d"}}, qty(ls.qteDevis));
  b::texte(h, "td", {{"class", "sit-d sit-nw"}}, montant(ls.pu));
  b::texte(h, "td", {{"class", "sit-d sit-gris"}}, qty(ls.qtePrecedente));
  b::ouvrir(h, "td", {{"class", "sit-c"}});
  b::ouvrir(h, "div", {{"class", "sit-bascules"}});
  b::texte(h, "button", {{"type", "button"}, {"data-sit-mode", id}, {"title", "Basculer entre quantité et pourcentage"},
                         {"class", "sit-bascule"}},
           pct ? "%" : "Qté");
  b::texte(h, "button", {{"type", "button"}, {"data-sit-base", id},
                         {"title", "Basculer entre cumul à ce jour et quantité du mois"},
                         {"class", mois ? "sit-bascule sit-mois" : "sit-bascule sit-cumul"}},
           mois ? "Mois" : "Cumul");
  b::fermer(h, "div");
  b::fermer(h, "td");
  b::element(h, "td", {{"class", "sit-d"}},
             mois ? b::texte("span", {{"class", "sit-gris"}}, qty(ls.qteCumulee)) : champ);
  if (mois) {
    b::element(h, "td", {{"class", "sit-d"}}, champ);
  } else if (ls.qteMois < 0) {
    b::element(h, "td", {{"class", "sit-d"}},
               b::texte("b", {{"class", "sit-rouge"}, {"title", "En retrait par rapport à la situation précédente"}},
                        qty(ls.qteMois)));
  } else {
    b::element(h, "td", {{"class", "sit-d"}},
               b::texte("b", {{"class", "sit-gris"}, {"title", "Réalisé depuis la situation précédente"}}, qty(ls.qteMois)));
  }
  const std::string avancement = money(ls.pctAffiche) + " %";
  // Progress beyond the quote quantity is shown in orange with a tooltip.
  if (ls.depasse) {
    b::element(h, "td", {{"class", "sit-d sit-nw"}},
               b::texte("b", {{"class", "sit-orange"}, {"title", "Dépasse la quantité du devis"}}, avancement));
  } else {
    b::texte(h, "td", {{"class", "sit-d sit-nw"}}, avancement);
  }
  b::texte(h, "td", {{"class", "sit-d sit-nw"}}, montant(ls.montantCumule));
  b::fermer(h, "tr");
}

// The columns of the table, fixed: the rows drawn near the view only do not
// change their widths as they come and go.
void colonnesTableau(std::string& h) {
  b::ouvrir(h, "colgroup");
  // The ten classes match the ten header cells and the row cells, one for one.
  for (const char* classe : {"sit-c-des", "sit-c-u", "sit-c-q", "sit-c-pu", "sit-c-q", "sit-c-bascules", "sit-c-q",
                             "sit-c-q", "sit-c-pct", "sit-c-mt"}) {
    b::vide(h, "col", {{"class", classe}});
  }
  b::fermer(h, "colgroup");
}

void tableau(std::string& h, const State& s, const SituationCalculee& c, const std::vector<RangSituation>& rangs,
             std::size_t rangsMax) {
  b::ouvrir(h, "div", {{"id", "sitTableWrap"}, {"class", "sit-defile"}});
  b::ouvrir(h, "table", {{"class", "sit-table"}});
  colonnesTableau(h);
  b::ouvrir(h, "thead");
  b::ouvrir(h, "tr");
  b::texte(h, "th", {{"class", "sit-g"}}, "Désignation");
  for (const char* titre : {"Unité", "Qté devis", "PU HT", "Qté sit. précédente", "Saisie", "Cumul à ce jour",
                            "Qté du mois", "Avancement", "Montant HT cumulé"}) {
    b::texte(h, "th", {}, titre);
  }
  b::fermer(h, "tr");
  b::fermer(h, "thead");
  b::ouvrir(h, "tbody");
  // Spacer rows around the drawn rows stand for the rows that are not drawn. Only rows 0 up to
  // `rangsMax` are written here.
  h += espaceLignesHTML(COLONNES_SITUATION);
  h += rangsSituationHTML(s, c, rangs, 0, rangsMax);
  h += espaceLignesHTML(COLONNES_SITUATION);
  b::fermer(h, "tbody");
  b::fermer(h, "table");
  b::fermer(h, "div");
}

void totaux(std::string& h, const SituationCalculee& c, const Value& situation) {
  b::ouvrir(h, "table", {{"class", "sit-totaux"}});
  using Genre = LigneTotalSituation::Genre;
  for (const LigneTotalSituation& t : lignesTotauxSituation(c, situation, SupportSituation::Ecran)) {
    // Amounts that are taken off get a leading minus sign.
    const std::string valeur = (t.retranche ? "− " : "") + montant(t.montant);
    // The net row gets its own id and class, and its label goes in as escaped text. The other
    // labels are escaped before `ligneTotal`, because it takes markup.
    if (t.genre == Genre::Net) {
      b::ouvrir(h, "tr", {{"id", "sitNet"}, {"class", "sit-net"}});
      b::texte(h, "td", {{"colspan", 9}, {"class", "sit-tot"}}, t.libelle);
      b::texte(h, "td", {{"class", "sit-tot sit-nw"}}, valeur);
      b::fermer(h, "tr");
      continue;
    }
    const bool gras = t.genre == Genre::TotalHT || t.genre == Genre::TotalTTC;
    ligneTotal(h, b::echapper(t.libelle), valeur, gras ? "sit-gras" : "");
  }
  b::fermer(h, "table");
}

}  // namespace

// Flattens the computed lots into rows: a block header when multi-blocks are on and the block
// changes, then the lot header, one row per line and a subtotal. Example: two lots of one block
// with 2 and 1 lines give Bloc, Lot, Ligne, Ligne, SousTotal, Lot, Ligne, SousTotal, so 8 rows.
std::vector<RangSituation> rangsSituation(const State& s, const SituationCalculee& c) {
  std::vector<RangSituation> rangs;
  const bool avecBlocs = multiBlocsActifs(s);
  std::optional<std::string> blocPrecedent;
  for (std::size_t k = 0; k < c.parLot.size(); ++k) {
    const LotSituation& lot = c.parLot[k];
    if (avecBlocs) {
      const std::string bloc = champTexte((*lot.sec)["blocId"]);
      if (!blocPrecedent || *blocPrecedent != bloc) {
        if (const Value* bl = trouverBloc(s, bloc)) rangs.push_back({RangSituation::Genre::Bloc, k, 0, bl});
        // The previous block is updated even when the block is not found, so a missing block gets
        // no header and is not looked up again for the next lot of the same block.
        blocPrecedent = bloc;
      }
    }
    rangs.push_back({RangSituation::Genre::Lot, k, 0, nullptr});
    for (std::size_t i = 0; i < lot.lignes.size(); ++i) rangs.push_back({RangSituation::Genre::Ligne, k, i, nullptr});
    rangs.push_back({RangSituation::Genre::SousTotal, k, 0, nullptr});
  }
  return rangs;
}

std::string rangsSituationHTML(const State& s, const SituationCalculee& c, const std::vector<RangSituation>& rangs,
                               std::size_t debut, std::size_t fin) {
  std::string h;
  // Only `fin` is clamped to the row count. When `debut` is at or past `fin`, nothing is drawn.
  // Each row carries its lot and line indices, so any slice draws on its own.
  fin = std::min(fin, rangs.size());
  for (std::size_t i = debut; i < fin; ++i) {
    const RangSituation& r = rangs[i];
    const LotSituation& lot = c.parLot[r.lot];
    switch (r.genre) {
      case RangSituation::Genre::Bloc:
        b::ouvrir(h, "tr");
        b::texte(h, "td", {{"colspan", COLONNES_SITUATION}, {"class", "sit-bloc"}}, "🏢 " + champTexte((*r.bloc)["nom"]));
        b::fermer(h, "tr");
        break;
      case RangSituation::Genre::Lot:
        b::ouvrir(h, "tr");
        b::element(h, "td", {{"colspan", COLONNES_SITUATION}, {"class", "sit-lot"}}, lotLabelAvecTvaHTML(s, *lot.sec));
        b::fermer(h, "tr");
        break;
      case RangSituation::Genre::Ligne:
        ligneTableau(h, lot.lignes[r.ligne]);
        break;
      case RangSituation::Genre::SousTotal:
        ligneTotal(h, b::echapper("Sous-total ") + lotLabelHTML(s, *lot.sec), montant(lot.sousTotal), "sit-soustotal");
        break;
    }
  }
  return h;
}

std::string infoTvaSituationHTML(const State& s, const PaysDevis& pays, const SituationCalculee& c) {
  std::string h;
  // Wrapped in a div with a fixed id; the full window includes the same markup.
  b::ouvrir(h, "div", {{"id", "sitInfoTva"}});
  infoTva(h, s, pays, c);
  b::fermer(h, "div");
  return h;
}

std::string totauxSituationHTML(const SituationCalculee& c, const Value& situation) {
  std::string h;
  b::ouvrir(h, "div", {{"id", "sitTotaux"}});
  totaux(h, c, situation);
  b::fermer(h, "div");
  return h;
}

std::string situationsHTML(const State& s, const PaysDevis& pays, const Value& situation,
                           const Anterieur* anterieur) {
  // The situation is computed once, with the earlier situation when given. Every row is then
  // drawn, since `rangsMax` is the full row count.
  const SituationCalculee c =
      anterieur ? calculerSituation(s, pays, situation, *anterieur) : calculerSituation(s, pays, situation);
  const std::vector<RangSituation> rangs = rangsSituation(s, c);
  return situationsHTML(s, pays, situation, c, rangs, rangs.size());
}

std::string situationsHTML(const State& s, const PaysDevis& pays, const Value& situation, const SituationCalculee& c,
                           const std::vector<RangSituation>& rangs, std::size_t rangsMax) {
  // The saved state decides the draft notice, whether the delete button appears and the label of
  // the save button.
  const bool enregistree = situationEnregistree(s, situation);
  const bool solde = estSolde(situation);
  const std::string n = numeroTexte(situation);
  std::string h;
  b::ouvrir(h, "div", {{"class", "modal-overlay"}, {"id", "sitOverlay"}});
  b::ouvrir(h, "div", {{"class", "modal-box sit-boite"}});
  h += b::teteFenetre("🧾 Situations de travaux — avancement mensuel", "sit");
  b::texte(h, "p", {{"class", "hint sit-aide"}},
           "Pour chaque ligne, choisissez l'unité — quantité réalisée ou pourcentage d'avancement (utile pour un lot au "
           "forfait) — avec le bouton « Qté / % », et ce que représente la saisie — le cumul à ce jour ou juste la "
           "quantité de ce mois — avec le bouton « Cumul / Mois ». Le montant de la situation est le cumul à ce jour, "
           "moins ce qui a déjà été facturé dans la situation précédente.");
  onglets(h, s, situation);
  champs(h, s, situation, enregistree);
  b::ouvrir(h, "div", {{"class", "sit-actions"}});
  if (enregistree) {
    b::texte(h, "button", {{"type", "button"}, {"id", "sitSupprimer"}, {"class", "sit-btn sit-supprimer"}},
             "Supprimer cette situation");
  }
  b::texte(h, "button", {{"type", "button"}, {"id", "sitEnregistrer"}, {"class", "sit-btn sit-actif"}},
           std::string(enregistree ? "Mettre à jour" : "Enregistrer") + " la situation" + (solde ? " de solde" : "") +
               " n°" + n);
  b::fermer(h, "div");
  b::texte(h, "p", {{"class", "hint sit-note"}},
           "La remise est celle du devis — pour la changer, revenez à l'écran principal. Le taux de TVA est celui du "
           "devis, sauf pour un lot dont le taux a été personnalisé (voir l'écran principal).");
  h += infoTvaSituationHTML(s, pays, c);
  tableau(h, s, c, rangs, rangsMax);
  h += totauxSituationHTML(c, situation);
  b::ouvrir(h, "div", {{"class", "sit-pied"}});
  b::texte(h, "button", {{"type", "button"}, {"id", "sitImprimer"}, {"class", "sit-btn"}}, "🖨 Imprimer / PDF");
  b::texte(h, "button", {{"type", "button"}, {"id", "sitWord"}, {"class", "sit-btn"}}, "⇩ Word");
  b::fermer(h, "div");
  b::fermer(h, "div");
  b::fermer(h, "div");
  return h;
}

}  // namespace qv::situations
