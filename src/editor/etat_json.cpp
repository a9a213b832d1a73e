/*
 * Builds the editor's State as one JSON object for the bridge, made anew on each call from the
 * live state. The quote's own fields come first, under keys equal to their member names. The
 * members of `fenetres` follow in the same top-level object, not nested under a key of their own:
 * its open/closed flags go through a list of name and value pairs, and its other fields are set
 * one by one.
 */
#include "editor/etat_json.h"

namespace qv::editeur {

// Each quote field is written under a key spelled like its State member, so a reader of the record
// finds `s.objet` under `objet`.
json::Value etatJson(const State& s) {
  json::Value o = json::Value::object();
  o.set("devisNumero", s.devisNumero);
  o.set("dateDevis", s.dateDevis);
  o.set("statut", s.statut);
  o.set("clientNom", s.clientNom);
  o.set("clientAdresse", s.clientAdresse);
  o.set("objet", s.objet);
  o.set("adresseChantier", s.adresseChantier);
  o.set("sections", s.sections);
  o.set("multiBlocs", s.multiBlocs);
  o.set("blocs", s.blocs);
  o.set("blocNumerotation", s.blocNumerotation);
  o.set("remise", s.remise);
  o.set("tvaRate", s.tvaRate);
  o.set("tvaMotif", s.tvaMotif);
  o.set("rgBase", s.rgBase);
  o.set("echeances", s.echeances);
  o.set("situations", s.situations);
  o.set("commandes", s.commandes);
  o.set("metre", s.metre);
  o.set("planning", s.planning);
  o.set("planningActualise", s.planningActualise);
  o.set("cctp", s.cctp);
  o.set("ccap", s.ccap);
  o.set("numerotationDCE", s.numerotationDCE);
  o.set("dceSource", s.dceSource);
  o.set("metreIA", s.metreIA);
  o.set("societe", s.societe);
  o.set("fournisseurs", s.fournisseurs);
  o.set("basePrix", s.basePrix);
  o.set("catalog", s.catalog);
  o.set("catalogName", s.catalogName);
  o.set("impression", s.impression);
  o.set("miseEnPage", s.miseEnPage);
  const FenetresOuvertes& f = s.fenetres;
  // Walks the twelve open/closed flags of the windows as one list of name and boolean pairs. Each
  // is set as a top-level key, so showing another window's flag in the record takes one more pair
  // here.
  for (auto [nom, v] : std::initializer_list<std::pair<const char*, bool>>{
           {"societeOuverte", f.societeOuverte}, {"docInterneChoixOuvert", f.docInterneChoixOuvert},
           {"fournisseursManagerOpen", f.fournisseursManagerOpen}, {"commandesOuvert", f.commandesOuvert},
           {"metreOuvert", f.metreOuvert}, {"planningOuvert", f.planningOuvert},
           {"situationsOuvert", f.situationsOuvert}, {"basePrixManagerOpen", f.basePrixManagerOpen},
           {"catalogManagerOpen", f.catalogManagerOpen}, {"listeOuverte", f.listeOuverte},
           {"orientationOuverte", f.orientationOuverte}, {"miseEnPageOuverte", f.miseEnPageOuverte}}) {
    o.set(nom, v);
  }
  // These window fields keep their own types, unlike the flags above: what a panel is open for,
  // search texts, selections, tabs, filters and folded groups.
  o.set("libraryOpenFor", f.libraryOpenFor);
  o.set("renameOpenFor", f.renameOpenFor);
  o.set("sousDetailOpenFor", f.sousDetailOpenFor);
  o.set("basePrixOpen", f.basePrixOpen);
  o.set("catalogManagerSelected", f.catalogManagerSelected);
  o.set("librarySearch", f.librarySearch);
  o.set("basePrixSearch", f.basePrixSearch);
  o.set("basePrixManagerSearch", f.basePrixManagerSearch);
  o.set("catalogManagerSearch", f.catalogManagerSearch);
  o.set("fournisseursManagerSearch", f.fournisseursManagerSearch);
  o.set("catalogManagerFocusSearch", f.catalogManagerFocusSearch);
  o.set("basePrixManagerOnglet", f.basePrixManagerOnglet);
  o.set("catalogManagerLot", f.catalogManagerLot);
  o.set("fiabFilter", f.fiabFilter);
  o.set("articleLot", f.articleLot);
  o.set("collapsed", f.collapsed);
  return o;
}

}  // namespace qv::editeur
