#include "editor/rendu.h"

#include <algorithm>

#include "company/pays.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "model/texte.h"

namespace qv::editeur {

namespace {

// Heights of a drawn lot in pixels, for the estimate of a lot not laid out
// yet: folded, without lines, and each line.
constexpr std::size_t HAUTEUR_LOT_PLIE = 40;
constexpr std::size_t HAUTEUR_LOT_VIDE = 110;
constexpr std::size_t HAUTEUR_LIGNE = 32;

std::string e(const std::string& s) { return qv::esc(std::string_view(s)); }
std::string e(std::string_view s) { return qv::esc(s); }
std::string e(const json::Value& v) { return qv::esc(champTexte(v)); }

// data-* attributes of a lot and a line.
std::string attrSec(const std::string& id) { return " data-sec=\"" + e(id) + "\""; }
std::string attrLigne(const std::string& sec, const std::string& ligne) {
  return attrSec(sec) + " data-line=\"" + e(ligne) + "\"";
}

bool aSonTaux(const json::Value& sec) { return !estVideOuNul(sec["tvaRate"]); }

// A text field from its attributes (type first, value among them). In the
// light form, a <qv-champ> with the same attributes holding the text the
// field shows: its value without line breaks, none when empty (so that the
// placeholder shows).
std::string champHTML(FormeChamps forme, const std::string& attributs, const json::Value& valeur) {
  if (forme == FormeChamps::Champs) return "<input" + attributs + ">";
  std::string texte = champTexte(valeur);
  std::erase_if(texte, [](char c) { return c == '\n' || c == '\r'; });
  std::string h = "<qv-champ" + attributs + ">";
  if (!texte.empty()) h += "<span>" + e(texte) + "</span>";
  return h + "</qv-champ>";
}

std::string champLigne(FormeChamps forme, const std::string& secId, const std::string& id, const char* champ,
                       const json::Value& valeur, const std::string& largeur, const std::string& extra) {
  std::string a = " type=\"text\" data-role=\"ligne\" data-field=\"" + std::string(champ) + "\"" +
                  attrLigne(secId, id) + " value=\"" + e(valeur) + "\"";
  if (!largeur.empty()) a += " style=\"width:" + largeur + "\"";
  a += extra;
  return champHTML(forme, a, valeur);
}

std::string ligneHTML(const json::Value& l, const std::string& secId, const NumerosArticles& numeros,
                      FormeChamps forme) {
  const std::string id = champTexte(l["id"]);
  const bool retenue = ligneRetenue(l);
  const bool incomplete = !retenue && (num(l["quantite"]) != 0 || num(l["pu"]) != 0);
  const bool aSd = !l["sousDetail"].isNull() && l.has("sousDetail");
  std::string h = "<tr data-line=\"" + e(id) + "\"" + (incomplete ? " class=\"ligne-incomplete\"" : "") + ">";
  auto n = numeros.find(id);
  h += "<td style=\"color:#888;font-size:11px;text-align:center\">" + (n == numeros.end() ? "" : e(n->second)) + "</td>";
  // Designation.
  std::string extra = " class=\"full\" title=\"" + e(l["designation"]) + "\"";
  if (incomplete) {
    extra += " placeholder=\"⚠ Désignation obligatoire — sinon la ligne est exclue du devis\""
             " style=\"border-color:#C55A11;background:#fff\"";
  } else {
    extra += " placeholder=\"Désignation de la prestation\"";
  }
  h += "<td>" + champLigne(forme, secId, id, "designation", l["designation"], "", extra) + "</td>";
  h += "<td>" + champLigne(forme, secId, id, "unite", l["unite"], "84px", " title=\"" + e(l["unite"]) + "\"") + "</td>";
  auto marque = [](const json::Value& v) {
    return valeurSaisieInvalide(v) ? std::string(" class=\"saisie-invalide\" title=\"") + kInfoSaisieInvalide + "\""
                                   : std::string();
  };
  h += "<td>" + champLigne(forme, secId, id, "quantite", l["quantite"], "82px", " inputmode=\"decimal\"" + marque(l["quantite"])) + "</td>";
  if (aSd) {
    std::string pu = " inputmode=\"decimal\" readonly";
    pu += valeurSaisieInvalide(l["pu"]) ? " class=\"pu-sd saisie-invalide\"" : " class=\"pu-sd\"";
    pu += " title=\"Prix calculé par le sous-détail — cliquez sur 🧮 pour le modifier\"";
    h += "<td>" + champLigne(forme, secId, id, "pu", l["pu"], "88px", pu) + "</td>";
  } else {
    h += "<td>" + champLigne(forme, secId, id, "pu", l["pu"], "88px", " inputmode=\"decimal\"" + marque(l["pu"])) + "</td>";
  }
  h += "<td data-role=\"lignetotal\"" + attrLigne(secId, id) + " style=\"text-align:right;font-weight:bold\">" +
       e(money(totalLigneRetenu(l))) + "</td>";
  h += "<td><button type=\"button\" class=\"sd-btn" + std::string(aSd ? " active" : "") + "\" data-action=\"openSousDetail\"" +
       attrLigne(secId, id) + " title=\"" +
       (aSd ? "Sous-détail de prix défini — cliquer pour modifier" : "Définir un sous-détail de prix pour cet article") +
       "\">🧮</button></td>";
  h += "<td><button type=\"button\" class=\"icon-btn\" data-action=\"removeLine\"" + attrLigne(secId, id) +
       " aria-label=\"Supprimer la ligne\" style=\"color:#c62828\">×</button></td>";
  h += "</tr>";
  return h;
}

std::string blocHeadHTML(const json::Value& bloc) {
  const std::string id = champTexte(bloc["id"]);
  return "<div class=\"bloc-head\">🏢 <input type=\"text\" data-role=\"blocnom\" data-bloc=\"" + e(id) +
         "\" value=\"" + e(bloc["nom"]) + "\"><button type=\"button\" class=\"icon-btn\" data-action=\"removeBloc\" data-bloc=\"" +
         e(id) + "\" aria-label=\"Supprimer ce bâtiment\" title=\"Supprimer ce bâtiment (les lots qu'il contient encore seront "
         "déplacés vers le bâtiment précédent)\">🗑</button></div>";
}

std::string minusculesTrim(std::string_view s) { return texte::minuscules(trimJs(s)); }

}  // namespace

std::string totalLotTexte(double total) { return money(total) + " " + DEV() + " HT"; }

std::string lotCourantBibliotheque(const State& s, const json::Value& sec) {
  const auto& officiels = LOTS_OFFICIELS();
  auto officiel = [&](const std::string& t) {
    return std::find(officiels.begin(), officiels.end(), t) != officiels.end();
  };
  const std::string dernier = champTexte(sec["dernierLotArticle"]);
  if (officiel(dernier)) return dernier;
  if (auto d = deviserLotDepuisTitre(champTexte(sec["titre"]))) return *d;
  if (officiel(s.fenetres.articleLot)) return s.fenetres.articleLot;
  return officiels.empty() ? std::string() : officiels.front();
}

std::string libraryPanelHTML(const State& s, const json::Value& sec) {
  const std::string q = minusculesTrim(s.fenetres.librarySearch);
  const std::string& filtre = s.fenetres.fiabFilter;
  const auto& articles = s.catalog.items();
  std::vector<const json::Value*> gardes;
  long nTous = 0, nEtudie = 0;
  for (const json::Value& a : articles) {
    ++nTous;
    const bool etudie = a["fiabilite"].stringOr("") == "etudie";
    if (etudie) ++nEtudie;
    if (filtre == "etudie" && !etudie) continue;
    if (filtre == "estime" && etudie) continue;
    if (!q.empty() && texte::minuscules(champTexte(a["titre"])).find(q) == std::string::npos) continue;
    gardes.push_back(&a);
  }
  const std::string courant = lotCourantBibliotheque(s, sec);
  std::unordered_map<std::string, long> parLot;
  for (const json::Value* a : gardes) ++parLot[champTexte((*a)["lot"])];
  std::vector<const json::Value*> montres;
  for (const json::Value* a : gardes) {
    if (!q.empty() || champTexte((*a)["lot"]) == courant) montres.push_back(a);
  }

  std::string h = "<div class=\"lib-panel\"><div class=\"lib-tabs\">";
  auto onglet = [&](const char* valeur, const char* libelle, long n) {
    h += "<button type=\"button\" data-action=\"setFiabFilter\"" + attrSec(champTexte(sec["id"])) + " data-fiab=\"" +
         valeur + "\"" + (filtre == valeur ? " class=\"active\"" : "") + ">" + libelle + " (" + std::to_string(n) + ")</button>";
  };
  onglet("tous", "Tous les articles", nTous);
  onglet("etudie", "✓ Vérifiés", nEtudie);
  onglet("estime", "⚠ Non vérifiés", nTous - nEtudie);
  h += "</div>";
  h += "<input type=\"text\" id=\"librarySearchInput\" class=\"full\" placeholder=\"Rechercher un article dans tous les lots...\" value=\"" +
       e(s.fenetres.librarySearch) + "\">";
  h += "<div class=\"articles-flex\"><div class=\"lot-scroll-col\">";
  const std::string secId = champTexte(sec["id"]);
  for (const std::string& lot : LOTS_OFFICIELS()) {
    const long n = parLot.count(lot) ? parLot[lot] : 0;
    const bool actif = q.empty() && lot == courant;
    h += "<div class=\"lot-row" + std::string(actif ? " active" : "") + "\" tabindex=\"0\" role=\"button\" data-action=\"setLot\"" + attrSec(secId) +
         " data-lot=\"" + e(lot) + "\"" + (n == 0 ? " style=\"opacity:0.4\"" : "") + ">" + e(lot) + " (" +
         std::to_string(n) + ")</div>";
  }
  h += "</div><div class=\"lib-list\">";
  if (montres.empty()) h += "<div class=\"hint\" style=\"padding:8px\">Aucun article ne correspond.</div>";
  for (const json::Value* a : montres) {
    const bool etudie = (*a)["fiabilite"].stringOr("") == "etudie";
    h += "<div class=\"lib-item\" tabindex=\"0\" role=\"button\" data-action=\"insertSousDetailArticle\"" + attrSec(secId) + " data-titre=\"" +
         e((*a)["titre"]) + "\">";
    h += etudie ? "<span class=\"fiab-badge fiab-etudie\" title=\"Sous-détail vérifié : composants et prix contrôlés\">vérifié</span>"
                : "<span class=\"fiab-badge fiab-estime\" title=\"Prix estimé automatiquement — à vérifier avant envoi au client\">non vérifié</span>";
    h += "<span>" + e((*a)["titre"]);
    if (!q.empty()) h += "<span style=\"color:#888\"> — " + e((*a)["lot"]) + "</span>";
    h += "</span><span class=\"lib-prix\">" + e(money(computeSousDetail(*a).totalHT)) + " " + e(DEV()) + " /" +
         e((*a)["unite"]) + "</span></div>";
  }
  h += "</div></div>";
  h += "<div class=\"hint\" style=\"margin-top:6px\">" + std::to_string(montres.size()) + " article(s) affiché(s)";
  h += q.empty() ? " dans « " + e(courant) + " »" : std::string(" — recherche sur tous les lots");
  h += ". Cliquez pour ajouter la ligne au devis (sous-détail et PU repris automatiquement).</div></div>";
  return h;
}

std::string lotHTML(const State& s, const json::Value& sec, const NumerosArticles& numeros, FormeChamps forme) {
  const std::string id = champTexte(sec["id"]);
  const bool plie = s.fenetres.collapsed[id].truthy();
  const double taux = tauxTvaEffectif(sec, s.tvaRate);
  const bool propre = aSonTaux(sec);
  // The page lays out only the lots near the screen; the others take the
  // height they had, or meanwhile this estimate.
  const std::size_t nbLignes = sec["lignes"].isArray() ? sec["lignes"].size() : 0;
  const std::size_t estimee = plie ? HAUTEUR_LOT_PLIE : HAUTEUR_LOT_VIDE + HAUTEUR_LIGNE * nbLignes;
  std::string h = "<div class=\"section\"" + attrSec(id) + " style=\"contain-intrinsic-height:auto " +
                  std::to_string(estimee) + "px\"><div class=\"section-head\">";
  h += "<button type=\"button\" class=\"icon-btn\" data-action=\"toggleCollapse\"" + attrSec(id) +
       " aria-label=\"Déplier/replier\">" + (plie ? "▼" : "▲") + "</button>";
  h += "N° " + champHTML(forme, " type=\"text\" class=\"sec-numero\" data-role=\"sectionnumero\"" + attrSec(id) +
                              " inputmode=\"numeric\" value=\"" + e(sec["numero"]) +
                              "\" title=\"Numéro interne du lot -- détermine l'ordre d'affichage, modifiable à tout moment.\"",
                          sec["numero"]);
  if (s.blocNumerotation == "parBloc" && multiBlocsActifs(s) && !estVideOuNul(sec["blocId"])) {
    h += "<span class=\"sec-affiche\" title=\"Numéro affiché sur les documents, lié au bâtiment.\">→ " +
         e(numeroAffiche(s, sec)) + "</span>";
  }
  h += champHTML(forme, " type=\"text\" class=\"sec-titre\" data-role=\"sectiontitle\"" + attrSec(id) + " value=\"" +
                           e(sec["titre"]) + "\"",
                 sec["titre"]);
  h += "<button type=\"button\" class=\"icon-btn\" data-action=\"toggleRename\"" + attrSec(id) +
       " title=\"Choisir un autre nom de lot dans la liste\">▾</button>";
  h += "<span title=\"Taux de TVA appliqué à ce lot — par défaut, celui du devis (voir Récapitulatif) ; modifiable ici lot par lot.\">TVA</span>";
  h += "<input type=\"text\" class=\"sec-tva " + std::string(propre ? "propre" : "herite") + "\" data-role=\"sectiontva\"" +
       attrSec(id) + " list=\"tvaTauxCourants\" inputmode=\"decimal\" title=\"Taux de TVA de ce lot\" value=\"" + e(pctFr(taux)) + "\"> %";
  if (s.multiBlocs) {
    const std::string blocId = champTexte(sec["blocId"]);
    h += "<select class=\"sec-bloc-select\" data-role=\"sectionbloc\"" + attrSec(id) + " title=\"Bâtiment auquel appartient ce lot\">";
    for (const json::Value& b : s.blocs.items()) {
      const std::string bid = champTexte(b["id"]);
      h += "<option value=\"" + e(bid) + "\"" + (bid == blocId ? " selected" : "") + ">" + e(b["nom"]) + "</option>";
    }
    h += "<option value=\"__nouveau__\">➕ Ajouter un bloc…</option></select>";
  }
  h += "<span class=\"sec-total\" data-role=\"sectiontotal\"" + attrSec(id) + ">" + e(totalLotTexte(sectionTotal(sec))) + "</span>";
  h += "<button type=\"button\" class=\"icon-btn\" data-action=\"removeSection\"" + attrSec(id) +
       " aria-label=\"Supprimer la section\">🗑</button></div>";

  if (champTexte(s.fenetres.renameOpenFor) == id && !s.fenetres.renameOpenFor.isNull()) {
    h += "<div class=\"rename-band\">Renommer ce lot : <select data-action=\"renameSection\"" + attrSec(id) +
         "><option value=\"\">— choisir un nom type —</option>";
    for (std::string_view c : LOT_CHOICES) h += "<option value=\"" + e(c) + "\">" + e(c) + "</option>";
    h += "</select></div>";
  }
  if (plie) return h + "</div>";

  h += "<div class=\"section-body\">";
  if (propre) {
    if (taux == 0) {
      h += "<div class=\"hint\" style=\"margin-bottom:6px\"><i>Taux personnalisé pour ce lot. " +
           e(MENTION_TVA_AUTOLIQUIDATION()) + "</i></div>";
    } else {
      h += "<div class=\"hint\" style=\"margin-bottom:6px\">Motif du taux de TVA de ce lot (optionnel, imprimé sur le devis)"
           " " + champHTML(forme, " type=\"text\" class=\"full\" data-role=\"sectiontvamotif\"" + attrSec(id) +
                                      " value=\"" + e(sec["tvaMotif"]) + "\"",
                           sec["tvaMotif"]) + "</div>";
    }
  }
  const std::string sym = e(DEV());
  h += "<table><thead><tr><th style=\"width:30px\">N°</th><th>Désignation</th><th style=\"width:96px\">Unité</th>"
       "<th style=\"width:94px\">Quantité</th><th style=\"width:100px\">PU HT (" + sym + ")</th>"
       "<th style=\"width:100px\">Total HT (" + sym + ")</th><th style=\"width:30px\"></th><th style=\"width:30px\"></th></tr></thead><tbody>";
  for (const json::Value& l : sec["lignes"].items()) h += ligneHTML(l, id, numeros, forme);
  h += "</tbody></table>";
  const std::size_t incompletes = lignesIncompletes(sec).size();
  if (incompletes > 0) {
    h += "<div class=\"alerte-incompletes\">⚠ " + std::to_string(incompletes) +
         " ligne(s) ont un prix mais pas de désignation : elles ne sont <b>pas comptées</b> dans le total et "
         "n'apparaîtront pas sur le devis. Complétez la désignation ou supprimez la ligne.</div>";
  }
  h += "<div class=\"sec-actions\"><button type=\"button\" data-action=\"addLine\"" + attrSec(id) +
       ">+ Ligne</button><button type=\"button\" data-action=\"toggleLibrary\"" + attrSec(id) +
       ">🔍 Liste d'articles</button></div>";
  if (!s.fenetres.libraryOpenFor.isNull() && champTexte(s.fenetres.libraryOpenFor) == id) {
    h += "<div data-library=\"" + e(id) + "\">" + libraryPanelHTML(s, sec) + "</div>";
  }
  h += "</div></div>";
  return h;
}

std::string sectionsHTML(const State& s) {
  return sectionsHTML(s, 0, s.sections.size(), numerosLignesDevis(s));
}

std::string sectionsHTML(const State& s, std::size_t debut, std::size_t fin, const NumerosArticles& numeros,
                         FormeChamps forme) {
  const bool groupes = multiBlocsActifs(s);
  const auto& lots = s.sections.items();
  fin = std::min(fin, lots.size());
  std::string h;
  // The building heads go where the building changes, as from the first lot.
  bool premier = true;
  std::string blocPrecedent;
  for (std::size_t i = 0; i < std::min(debut, lots.size()); ++i) {
    if (!lots[i].isObject()) continue;
    premier = false;
    blocPrecedent = champTexte(lots[i]["blocId"]);
  }
  for (std::size_t i = debut; i < fin; ++i) {
    const json::Value& sec = lots[i];
    if (!sec.isObject()) continue;
    const std::string bloc = champTexte(sec["blocId"]);
    if (groupes && (premier || bloc != blocPrecedent)) {
      if (const json::Value* b = trouverBloc(s, bloc)) h += blocHeadHTML(*b);
    }
    premier = false;
    blocPrecedent = bloc;
    h += lotHTML(s, sec, numeros, forme);
  }
  return h;
}

namespace {

std::string montantRecap(double v) { return money(v) + " " + DEV(); }

// A building's subtotal: its lots' totals added in order, unrounded (the
// amount shown is rounded).
double cumulBloc(const SuiviTotaux& totaux, std::size_t premier, std::size_t dernier) {
  double cumul = 0;
  for (std::size_t i = premier; i <= dernier; ++i) cumul += totaux.totalLot(i);
  return cumul;
}

}  // namespace

std::vector<RangRecap> rangsRecap(const State& s, const SuiviTotaux& totaux) {
  using G = RangRecap::Genre;
  const bool groupes = multiBlocsActifs(s);
  std::vector<RangRecap> rangs;
  std::size_t teteOuverte = 0;
  bool ouvert = false;
  bool premier = true;
  std::string blocCourant;
  auto fermer = [&](std::size_t dernier) {
    if (!ouvert) return;
    const json::Value* b = trouverBloc(s, blocCourant);
    RangRecap r;
    r.genre = G::TotalBloc;
    r.libelle = "Sous-total " + (b ? e((*b)["nom"]) : std::string());
    r.premier = rangs[teteOuverte].premier;
    r.dernier = dernier;
    r.montant = montantRecap(cumulBloc(totaux, r.premier, r.dernier));
    rangs.push_back(std::move(r));
  };
  const auto& secs = s.sections.items();
  std::size_t dernierLot = 0;
  for (std::size_t i = 0; i < secs.size(); ++i) {
    const json::Value& sec = secs[i];
    if (!sec.isObject()) continue;
    const std::string bloc = champTexte(sec["blocId"]);
    if (groupes && (premier || bloc != blocCourant)) {
      fermer(dernierLot);
      const json::Value* b = trouverBloc(s, bloc);
      RangRecap t;
      t.genre = G::TeteBloc;
      t.libelle = b ? e((*b)["nom"]) : std::string();
      t.premier = i;
      teteOuverte = rangs.size();
      rangs.push_back(std::move(t));
      blocCourant = bloc;
      ouvert = true;
    }
    premier = false;
    dernierLot = i;
    RangRecap r;
    r.genre = G::Lot;
    r.libelle = lotLabelHTML(s, sec) + " <span class=\"tva-faible\">(TVA " + e(pctFr(tauxTvaEffectif(sec, s.tvaRate))) +
                " %)</span>";
    r.montant = montantRecap(totaux.totalLot(i));
    r.premier = r.dernier = i;
    rangs.push_back(std::move(r));
  }
  fermer(dernierLot);
  return rangs;
}

std::vector<std::size_t> majRecapLot(std::vector<RangRecap>& rangs, const SuiviTotaux& totaux, std::size_t indexSection) {
  using G = RangRecap::Genre;
  std::vector<std::size_t> changes;
  auto maj = [&](std::size_t k, std::string montant) {
    if (rangs[k].montant == montant) return;
    rangs[k].montant = std::move(montant);
    changes.push_back(k);
  };
  for (std::size_t k = 0; k < rangs.size(); ++k) {
    const RangRecap& r = rangs[k];
    if (r.genre == G::Lot && r.premier == indexSection) maj(k, montantRecap(totaux.totalLot(indexSection)));
    if (r.genre == G::TotalBloc && r.premier <= indexSection && indexSection <= r.dernier)
      maj(k, montantRecap(cumulBloc(totaux, r.premier, r.dernier)));
  }
  return changes;
}

std::string recapHTML(const std::vector<RangRecap>& rangs) {
  std::string h;
  for (const RangRecap& r : rangs) {
    if (r.genre == RangRecap::Genre::TeteBloc) {
      h += "<div class=\"recap-bloc-head\">" + r.libelle + "</div>";
    } else {
      h += r.genre == RangRecap::Genre::TotalBloc ? "<div class=\"recap-row recap-bloc-total\">" : "<div class=\"recap-row\">";
      h += "<span>" + r.libelle + "</span><span>" + e(r.montant) + "</span></div>";
    }
  }
  return h;
}

std::string recapHTML(const State& s) {
  SuiviTotaux totaux;
  totaux.recalculer(s);
  return recapHTML(rangsRecap(s, totaux));
}

std::vector<std::string> lignesTvaParTaux(const Totaux& t) {
  std::vector<std::string> lignes;
  if (t.parTaux.size() <= 1) return lignes;
  for (const GroupeTaux& g : t.parTaux) {
    std::string l = "• TVA (" + pctFr(g.taux) + " %) : " + money(g.tvaMontant) + " " + DEV();
    if (!g.mention.empty()) l += " — " + g.mention;
    lignes.push_back(std::move(l));
  }
  return lignes;
}

std::string tvaParTauxHTML(const Totaux& t) {
  const std::vector<std::string> lignes = lignesTvaParTaux(t);
  if (lignes.empty()) return "";
  std::string h = "Ce devis comporte des lots à taux de TVA différents :";
  for (const std::string& l : lignes) h += "<div>" + e(l) + "</div>";
  return h;
}

std::string tvaExtraHTML(const State& s, const std::string& mention0) {
  if (num(s.tvaRate) == 0) return "<div class=\"hint\" style=\"margin:4px 0\"><i>" + e(mention0) + "</i></div>";
  return "<div class=\"hint\" style=\"margin:4px 0\">Motif du taux appliqué (optionnel, imprimé sur le devis) "
         "<input type=\"text\" id=\"tvaMotif\" class=\"full\" value=\"" + e(s.tvaMotif) + "\"></div>";
}

std::string echeancesHTML(const State& s, const std::vector<double>& montants) {
  std::string h;
  std::size_t i = 0;
  for (const json::Value& ech : s.echeances.items()) {
    const std::string id = champTexte(ech["id"]);
    const double montant = i < montants.size() ? montants[i] : 0;
    ++i;
    h += "<div class=\"echeance-row\" data-ech=\"" + e(id) + "\"><input type=\"text\" class=\"ech-label\" data-role=\"echlabel\" data-ech=\"" +
         e(id) + "\" value=\"" + e(ech["label"]) + "\"><input type=\"text\" class=\"ech-pct\" data-role=\"echpct\" data-ech=\"" + e(id) +
         "\" inputmode=\"decimal\" value=\"" + e(ech["pct"]) + "\"> %<span class=\"ech-montant\">" + e(money(montant)) + " " +
         e(DEV()) + "</span><button type=\"button\" class=\"icon-btn\" data-action=\"removeEcheance\" data-ech=\"" + e(id) +
         "\" aria-label=\"Supprimer\" style=\"color:#c62828\">×</button></div>";
  }
  return h;
}

}  // namespace qv::editeur
