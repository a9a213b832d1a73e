#include "billing/ecran_situations.h"

#include <algorithm>

#include "billing/document_situation.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/totaux.h"

namespace qv::situations {

using json::Value;

namespace {

std::string numeroTexte(const Value& situation) { return champTexte(situation["numero"]); }

// The entry record of a line, created (with the default mode and base) when
// the situation has none yet; a situation without an `avancement` map
// receives one at its first edit.
Value& entreeModifiable(Value& situation, std::string_view ligneId) {
  if (!isPlainObject(situation["avancement"])) situation.set("avancement", Value::object());
  Value& av = *situation.find("avancement");
  Value* e = av.find(ligneId);
  if (!e || !isPlainObject(*e)) {
    Value neuf = Value::object();
    neuf.set("mode", "qte");
    neuf.set("base", "cumul");
    neuf.set("valeur", "");
    e = &av.set(ligneId, std::move(neuf));
  }
  return *e;
}

// A quantity written in the entry's unit: a percentage of the quote
// quantity ("0" when it is not above 0) or a quantity.
std::string valeurDansUnite(double quantite, double qteDevis, bool enPct) {
  if (enPct) return qteDevis > 0 ? texteNombre(roundMoney(quantite / qteDevis * 100)) : "0";
  return texteNombre(roundQty(quantite));
}

std::string montant(double v) { return money(v) + " " + DEV(); }

}  // namespace

std::optional<std::string> questionStatut(const ChampsDevis& devis) {
  if (devis.statut == "accepte") return std::nullopt;
  return "Les situations d'avancement mensuelles concernent normalement les devis marqués « Accepté ».\n\n"
         "Ce devis a le statut « " + std::string(statutDe(devis.statut).libelle) +
         " ».\n\nOuvrir quand même l'écran des situations ?";
}

// ---- Edits ----------------------------------------------------------------------

const Value* trouverLigne(const ChampsDevis& devis, std::string_view ligneId) {
  for (const Value& sec : devis.sections.items()) {
    for (const Value& l : sec["lignes"].items()) {
      if (l.isObject() && champTexte(l["id"]) == ligneId) return &l;
    }
  }
  return nullptr;
}

void definirValeur(Value& situation, std::string_view ligneId, std::string texte) {
  entreeModifiable(situation, ligneId).set("valeur", std::move(texte));
}

bool basculerModeLigne(const ChampsDevis& devis, Value& situation, std::string_view ligneId) {
  const Value* ligne = trouverLigne(devis, ligneId);
  if (!ligne) return false;
  const LigneSituation ls = calculerLigneAvancement(devis, *ligne, situation);
  const double quantite = ls.base == "mois" ? ls.qteMois : ls.qteCumulee;
  const bool versPct = ls.mode != "pct";
  Value& e = entreeModifiable(situation, ligneId);
  e.set("mode", versPct ? "pct" : "qte");
  e.set("base", ls.base);
  e.set("valeur", valeurDansUnite(quantite, ls.qteDevis, versPct));
  return true;
}

bool basculerBaseLigne(const ChampsDevis& devis, Value& situation, std::string_view ligneId) {
  const Value* ligne = trouverLigne(devis, ligneId);
  if (!ligne) return false;
  const LigneSituation ls = calculerLigneAvancement(devis, *ligne, situation);
  const bool versMois = ls.base != "mois";
  const double quantite = versMois ? ls.qteMois : ls.qteCumulee;
  Value& e = entreeModifiable(situation, ligneId);
  e.set("mode", ls.mode == "pct" ? "pct" : "qte");
  e.set("base", versMois ? "mois" : "cumul");
  e.set("valeur", valeurDansUnite(quantite, ls.qteDevis, ls.mode == "pct"));
  return true;
}

std::string questionSolde(std::size_t nbLignes) {
  return "Marquer cette situation comme SITUATION DE SOLDE (finale) ?\n\nChacune des " + std::to_string(nbLignes) +
         " lignes du devis va être mise à 100 % d'avancement, en remplaçant la saisie actuelle de cette "
         "situation.\n\nContinuer ?";
}

bool cocherSolde(const ChampsDevis& devis, Value& situation, bool coche, Dialogues& d) {
  if (!coche) {
    situation.set("solde", false);
    return true;
  }
  std::vector<const Value*> lignes;
  for (const Value& sec : devis.sections.items()) {
    if (!sec.isObject()) continue;
    for (const Value* l : lignesRetenues(sec)) lignes.push_back(l);
  }
  if (!d.confirmer(questionSolde(lignes.size()))) return false;
  for (const Value* l : lignes) {
    Value& e = entreeModifiable(situation, champTexte((*l)["id"]));
    e.set("mode", "pct");
    e.set("base", "cumul");
    e.set("valeur", "100");
  }
  situation.set("solde", true);
  return true;
}

std::string definirRgBase(ChampsDevis& devis, std::string_view choix) {
  devis.rgBase = choix == "HT" ? "HT" : "TTC";
  return "Retenue de garantie calculée sur le " + devis.rgBase + " — pensez à « Enregistrer » le fichier.";
}

// ---- Save and delete ------------------------------------------------------------------

std::optional<std::string> verifierSituation(const ChampsDevis& devis, const Value& situation) {
  const std::string date = champTexte(situation["date"]);
  if (trimJs(date).empty()) return std::string(kDateManquante);
  OptionsNombre bornes;
  bornes.min = 0;
  bornes.max = 100;
  if (!parseBusinessNumber(situation["rgPct"], bornes)) return std::string(kRetenueInvalide);
  const std::string id = champTexte(situation["id"]);
  const double n = numeroSituation(situation);
  const Value* avant = nullptr;
  const Value* apres = nullptr;
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject() || champTexte(s["id"]) == id) continue;
    const double k = numeroSituation(s);
    if (k < n && (!avant || k > numeroSituation(*avant))) avant = &s;
    if (k > n && (!apres || k < numeroSituation(*apres))) apres = &s;
  }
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
  Value copie = normaliserSituation(situation);
  const std::string id = champTexte(situation["id"]);
  bool remplacee = false;
  for (Value& s : liste.items()) {
    if (s.isObject() && champTexte(s["id"]) == id) {
      s = copie;
      remplacee = true;
      break;
    }
  }
  if (!remplacee) liste.push(std::move(copie));
  std::stable_sort(liste.items().begin(), liste.items().end(),
                   [](const Value& a, const Value& b) { return numeroSituation(a) < numeroSituation(b); });
  devis.situations = std::move(liste);
  return "Situation n°" + numeroTexte(situation) + " enregistrée dans le devis — pensez à « Enregistrer » le fichier.";
}

std::string questionSuppression(const ChampsDevis& devis, const Value& situation) {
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
  if (!situationEnregistree(devis, situation)) return false;
  if (!d.confirmer(questionSuppression(devis, situation))) return false;
  const std::string id = champTexte(situation["id"]);
  Value::Array& liste = devis.situations.items();
  liste.erase(std::remove_if(liste.begin(), liste.end(),
                             [&](const Value& s) { return s.isObject() && champTexte(s["id"]) == id; }),
              liste.end());
  const Value* derniere = derniereSituationEnregistree(devis);
  situation = derniere ? normaliserSituation(*derniere) : creerBrouillonSituation(devis);
  return true;
}

// ---- Names -------------------------------------------------------------------------------

namespace {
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
  return std::string("SITUATION_") + (estSolde(situation) ? "SOLDE_" : "") + "N" + numeroTexte(situation) + "_";
}
}  // namespace

std::string nomFichierSituation(const Value& situation, std::string_view prefixeEntreprise, const Value& devisNumero,
                                std::string_view extension) {
  return debutNom(situation) + std::string(prefixeEntreprise) + numeroDevisFichier(devisNumero, true) + "." +
         std::string(extension);
}

std::string titreImpressionSituation(const Value& situation, const Value& devisNumero) {
  return debutNom(situation) + numeroDevisFichier(devisNumero, false);
}

std::string titreCompletSituation(const Value& situation) {
  const std::string n = numeroTexte(situation);
  return titreSituation(situation) + " N° " + (n.empty() ? "—" : n);
}

// ---- Markup -------------------------------------------------------------------------------

namespace {

const char* const BOUTON =
    "background:#fff;border:1px solid #c5cde0;border-radius:6px;padding:6px 12px;font-size:13px;color:var(--navy)";
const char* const INFOBULLE_DEVIS = "Identique au devis — se modifie depuis l'écran principal, pas ici.";

std::string ligneTotal(const std::string& libelle, const std::string& valeur, const std::string& style = "") {
  return "<tr" + (style.empty() ? std::string() : " style=\"" + style + "\"") +
         "><td colspan=\"9\" style=\"text-align:right;padding:4px 8px\">" + libelle +
         "</td><td style=\"text-align:right;padding:4px 8px;white-space:nowrap\">" + valeur + "</td></tr>";
}

std::string onglets(const ChampsDevis& devis, const Value& situation) {
  const std::string courant = champTexte(situation["id"]);
  std::string h = "<div class=\"sit-onglets\" style=\"display:flex;flex-wrap:wrap;gap:6px;margin:8px 0\">";
  for (const Value& s : devis.situations.items()) {
    if (!s.isObject()) continue;
    const std::string id = champTexte(s["id"]);
    const bool actif = id == courant;
    h += "<button type=\"button\" data-sit-onglet=\"" + esc(id) + "\" style=\"" + BOUTON +
         (actif ? ";background:var(--navy);color:#fff;font-weight:bold" : "") + "\">Situation n°" +
         esc(numeroTexte(s));
    if (estSolde(s)) h += " <b style=\"color:#E8590C\">SOLDE</b>";
    h += "<span style=\"color:" + std::string(actif ? "#dde" : "#888") + "\"> — " + esc(dateFr(champTexte(s["date"]))) +
         "</span></button>";
  }
  h += "<button type=\"button\" id=\"sitNouvelle\" style=\"" + std::string(BOUTON) + "\">＋ Nouvelle situation n°" +
       esc(texteNombre(prochainNumeroSituation(devis))) + "</button></div>";
  return h;
}

std::string champs(const State& s, const Value& situation, bool enregistree) {
  const bool solde = estSolde(situation);
  std::string h = "<div class=\"sit-champs\" style=\"display:flex;flex-wrap:wrap;gap:12px;align-items:center;"
                  "font-size:13px;margin:6px 0\">";
  h += "<label>N° <input type=\"text\" disabled value=\"" + esc(numeroTexte(situation)) + "\" style=\"width:40px\"></label>";
  h += "<label>Date de la situation <input type=\"date\" id=\"sitDate\" value=\"" + esc(champTexte(situation["date"])) +
       "\"></label>";
  h += "<label>Retenue de garantie <input type=\"text\" id=\"sitRg\" inputmode=\"decimal\" value=\"" +
       esc(champTexte(situation["rgPct"])) + "\" style=\"width:50px;text-align:right\"> %</label>";
  h += "<label title=\"Base de calcul de la retenue de garantie. TTC : usage privé (NF P03-001). HT : marchés publics "
       "(CCAG Travaux). Choix propre au devis — la retenue est toujours déduite du TTC pour le net à payer.\">RG sur "
       "<select id=\"sitRgBase\"><option value=\"TTC\"" + std::string(s.rgBase == "HT" ? "" : " selected") +
       ">TTC (privé)</option><option value=\"HT\"" + std::string(s.rgBase == "HT" ? " selected" : "") +
       ">HT (public)</option></select></label>";
  h += "<label title=\"Situation finale du chantier : met chaque ligne du devis à 100 % d'avancement et affiche « "
       "SITUATION DE SOLDE » sur le PDF et le Word.\"" +
       std::string(solde ? " style=\"font-weight:bold;color:#E8590C\"" : "") +
       "><input type=\"checkbox\" id=\"sitSolde\"" + (solde ? " checked" : "") + "> 🏁 Situation de solde (finale)</label>";
  h += "<label title=\"" + std::string(INFOBULLE_DEVIS) + "\">TVA <input type=\"text\" disabled value=\"" +
       esc(champTexte(s.tvaRate)) + "\" style=\"width:40px\"> %</label>";
  h += "<label title=\"" + std::string(INFOBULLE_DEVIS) + "\">Remise <input type=\"text\" disabled value=\"" +
       esc(estVideOuNul(s.remise) ? std::string("0") : champTexte(s.remise)) + "\" style=\"width:40px\"> %</label>";
  if (!enregistree) h += "<span style=\"color:#E8590C;font-weight:bold\">Brouillon — pas encore enregistrée</span>";
  h += "</div>";
  return h;
}

std::string infoTva(const State& s, const PaysDevis& pays, const SituationCalculee& c) {
  if (c.parTaux.size() > 1) {
    std::string h = "<div class=\"sit-tva\" style=\"font-size:12px;color:#444;margin:6px 0\">Ce devis comporte des lots "
                    "à taux de TVA différents — répartition de cette situation :";
    for (const GroupeTaux& g : c.parTaux) {
      h += "<div>• TVA (" + esc(pctFr(g.taux)) + " %) : " + esc(montant(g.tvaMontant));
      if (!g.mention.empty()) h += " — " + esc(g.mention);
      h += "</div>";
    }
    return h + "</div>";
  }
  if (num(s.tvaRate) == 0) {
    return "<div class=\"sit-tva\" style=\"font-size:12px;color:#444;font-style:italic;margin:6px 0\">" +
           esc(mentionTva0(pays)) + "</div>";
  }
  if (!trimJs(champTexte(s.tvaMotif)).empty()) {
    return "<div class=\"sit-tva\" style=\"font-size:12px;color:#444;font-style:italic;margin:6px 0\">" +
           esc(champTexte(s.tvaMotif)) + "</div>";
  }
  return "";
}

std::string ligneTableau(const LigneSituation& ls) {
  const Value& l = *ls.ligne;
  const std::string id = champTexte(l["id"]);
  const bool pct = ls.mode == "pct";
  const bool mois = ls.base == "mois";
  const std::string refus = ls.saisieRefusee ? std::string(" class=\"saisie-invalide\" title=\"") +
                                                  esc(kInfoSaisieSituationRefusee) + "\""
                                            : std::string();
  const std::string champ = "<input type=\"text\" data-sit-val=\"" + esc(id) + "\" inputmode=\"decimal\"" + refus +
                            " value=\"" + esc(ls.valeurBrute) + "\" placeholder=\"" +
                            esc(pct ? std::string("%") : champTexte(l["unite"])) +
                            "\" style=\"width:70px;text-align:right\">";
  std::string h = "<tr data-sit-ligne=\"" + esc(id) + "\">";
  h += "<td>" + esc(champTexte(l["designation"])) + "</td>";
  h += "<td style=\"text-align:center\">" + esc(champTexte(l["unite"])) + "</td>";
  h += "<td style=\"text-align:right\">" + esc(qty(ls.qteDevis)) + "</td>";
  h += "<td style=\"text-align:right;white-space:nowrap\">" + esc(montant(ls.pu)) + "</td>";
  h += "<td style=\"text-align:right;color:#888\">" + esc(qty(ls.qtePrecedente)) + "</td>";
  h += "<td style=\"text-align:center\"><div style=\"display:flex;flex-direction:column;gap:2px\">"
       "<button type=\"button\" data-sit-mode=\"" + esc(id) + "\" title=\"Basculer entre quantité et pourcentage\" "
       "style=\"font-size:11px;padding:1px 6px\">" + std::string(pct ? "%" : "Qté") + "</button>"
       "<button type=\"button\" data-sit-base=\"" + esc(id) + "\" title=\"Basculer entre cumul à ce jour et quantité du "
       "mois\" style=\"font-size:11px;padding:1px 6px;background:" + std::string(mois ? "#FDF0E3" : "#E3EEFB") + "\">" +
       std::string(mois ? "Mois" : "Cumul") + "</button></div></td>";
  h += "<td style=\"text-align:right\">" +
       (mois ? "<span style=\"color:#888\">" + esc(qty(ls.qteCumulee)) + "</span>" : champ) + "</td>";
  if (mois) {
    h += "<td style=\"text-align:right\">" + champ + "</td>";
  } else if (ls.qteMois < 0) {
    h += "<td style=\"text-align:right\"><b style=\"color:#C0272D\" title=\"En retrait par rapport à la situation "
         "précédente\">" + esc(qty(ls.qteMois)) + "</b></td>";
  } else {
    h += "<td style=\"text-align:right\"><b style=\"color:#888\" title=\"Réalisé depuis la situation précédente\">" +
         esc(qty(ls.qteMois)) + "</b></td>";
  }
  h += "<td style=\"text-align:right;white-space:nowrap\">";
  if (ls.depasse) {
    h += "<b style=\"color:#E8590C\" title=\"Dépasse la quantité du devis\">" + esc(money(ls.pctAffiche)) + " %</b>";
  } else {
    h += esc(money(ls.pctAffiche)) + " %";
  }
  h += "</td><td style=\"text-align:right;white-space:nowrap\">" + esc(montant(ls.montantCumule)) + "</td></tr>";
  return h;
}

}  // namespace

std::string situationsHTML(const State& s, const PaysDevis& pays, const Value& situation) {
  const SituationCalculee c = calculerSituation(s, pays, situation);
  const bool enregistree = situationEnregistree(s, situation);
  const bool solde = estSolde(situation);
  const std::string n = numeroTexte(situation);
  std::string h = "<div class=\"modal-overlay\" id=\"sitOverlay\"><div class=\"modal-box\" style=\"width:1180px\">";
  h += "<div style=\"display:flex;justify-content:space-between;align-items:center;margin-bottom:8px\">"
       "<b style=\"color:var(--navy);font-size:16px\">🧾 Situations de travaux — avancement mensuel</b>"
       "<button type=\"button\" class=\"icon-btn\" id=\"sitCloseX\" style=\"font-size:20px\">×</button></div>";
  h += "<p class=\"hint\" style=\"font-size:12px\">Pour chaque ligne, choisissez l'unité — quantité réalisée ou "
       "pourcentage d'avancement (utile pour un lot au forfait) — avec le bouton « Qté / % », et ce que représente la "
       "saisie — le cumul à ce jour ou juste la quantité de ce mois — avec le bouton « Cumul / Mois ». Le montant de la "
       "situation est le cumul à ce jour, moins ce qui a déjà été facturé dans la situation précédente.</p>";
  h += onglets(s, situation);
  h += champs(s, situation, enregistree);
  h += "<div style=\"display:flex;gap:8px;margin:8px 0\">";
  if (enregistree) {
    h += "<button type=\"button\" id=\"sitSupprimer\" style=\"" + std::string(BOUTON) +
         ";color:#C0272D;border-color:#C0272D\">Supprimer cette situation</button>";
  }
  h += "<button type=\"button\" id=\"sitEnregistrer\" style=\"" + std::string(BOUTON) +
       ";background:var(--navy);color:#fff;font-weight:bold\">" + (enregistree ? "Mettre à jour" : "Enregistrer") +
       " la situation" + (solde ? " de solde" : "") + " n°" + esc(n) + "</button></div>";
  h += "<p class=\"hint\" style=\"font-size:11px;color:#666\">La remise est celle du devis — pour la changer, revenez à "
       "l'écran principal. Le taux de TVA est celui du devis, sauf pour un lot dont le taux a été personnalisé (voir "
       "l'écran principal).</p>";
  h += infoTva(s, pays, c);
  h += "<div id=\"sitTableWrap\" style=\"max-height:48vh;overflow:auto;border:1px solid #dde;border-radius:6px\">"
       "<table class=\"sit-table\" style=\"width:100%;border-collapse:collapse;font-size:12px\"><thead><tr>"
       "<th style=\"text-align:left\">Désignation</th><th>Unité</th><th>Qté devis</th><th>PU HT</th>"
       "<th>Qté sit. précédente</th><th>Saisie</th><th>Cumul à ce jour</th><th>Qté du mois</th><th>Avancement</th>"
       "<th>Montant HT cumulé</th></tr></thead><tbody>";
  const bool avecBlocs = multiBlocsActifs(s);
  std::optional<std::string> blocPrecedent;
  for (const LotSituation& lot : c.parLot) {
    if (avecBlocs) {
      const std::string bloc = champTexte((*lot.sec)["blocId"]);
      if (!blocPrecedent || *blocPrecedent != bloc) {
        if (const Value* b = trouverBloc(s, bloc)) {
          h += "<tr><td colspan=\"10\" style=\"background:#C0272D;color:#fff;font-weight:bold;padding:4px 8px\">🏢 " +
               esc(champTexte((*b)["nom"])) + "</td></tr>";
        }
        blocPrecedent = bloc;
      }
    }
    h += "<tr><td colspan=\"10\" style=\"background:#E8EEF7;color:var(--navy);font-weight:bold;padding:4px 8px\">" +
         lotLabelAvecTvaHTML(s, *lot.sec) + "</td></tr>";
    for (const LigneSituation& ls : lot.lignes) h += ligneTableau(ls);
    h += ligneTotal("Sous-total " + lotLabelHTML(s, *lot.sec), esc(montant(lot.sousTotal)),
                    "font-weight:bold;background:#F2F2F2");
  }
  h += "</tbody></table></div>";
  // Totals.
  h += "<table class=\"sit-totaux\" style=\"width:100%;border-collapse:collapse;font-size:13px;margin-top:8px\">";
  using Genre = LigneTotalSituation::Genre;
  for (const LigneTotalSituation& t : lignesTotauxSituation(c, situation, SupportSituation::Ecran)) {
    const std::string valeur = esc((t.retranche ? "− " : "") + montant(t.montant));
    if (t.genre == Genre::Net) {
      h += "<tr id=\"sitNet\" style=\"background:var(--navy);color:#fff;font-weight:900;font-size:15px\">"
           "<td colspan=\"9\" style=\"text-align:right;padding:6px 8px\">" + esc(t.libelle) + "</td>"
           "<td style=\"text-align:right;padding:6px 8px;white-space:nowrap\">" + valeur + "</td></tr>";
      continue;
    }
    const bool gras = t.genre == Genre::TotalHT || t.genre == Genre::TotalTTC;
    h += ligneTotal(esc(t.libelle), valeur, gras ? "font-weight:bold" : "");
  }
  h += "</table>";
  h += "<div style=\"display:flex;gap:8px;justify-content:flex-end;margin-top:10px\">"
       "<button type=\"button\" id=\"sitImprimer\" style=\"" + std::string(BOUTON) + "\">🖨 Imprimer / PDF</button>"
       "<button type=\"button\" id=\"sitWord\" style=\"" + std::string(BOUTON) + "\">⇩ Word</button></div>";
  h += "</div></div>";
  return h;
}

}  // namespace qv::situations
