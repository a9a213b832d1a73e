// The edition of this build and its wording: the words that screens,
// documents and file names use for the edition's document and its parties.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The edition written as `produit` into every quote document.
inline constexpr std::string_view QUILVOR_PRODUIT = "ENTREPRISE";
// The architect's edition, whose documents open through the tender import.
inline constexpr std::string_view PRODUIT_CONCEPTEUR = "CONCEPTEUR";
// True only in the architect's edition.
inline constexpr bool EST_CONCEPTEUR = false;

struct ProfilProduit {
  std::string_view nom;
  std::string_view court;
  std::string_view couleur;
  std::string_view version;
  std::string_view DOC;
  std::string_view doc;
  std::string_view docNo;
  std::string_view libEmetteur;
  std::string_view libEmetteurMaj;
  std::string_view libClientCourt;
  std::string_view libClientMaj;
  std::string_view objetTitre;
  std::string_view detailTitre;
  std::string_view detailTitrePdf;
  std::string_view nouveau;
  std::string_view mesDocs;
  std::string_view ouvrir;
  std::string_view recents;
  std::string_view libClient;
  std::string_view fond;
};

inline constexpr ProfilProduit PRODUIT = {
    .nom = "QUILVOR ENTREPRISE",
    .court = "ENTREPRISE",
    .couleur = "#C0272D",
    .version = "1.1",
    .DOC = "DEVIS",
    .doc = "devis",
    .docNo = "Devis n°",
    .libEmetteur = "Émetteur",
    .libEmetteurMaj = "ÉMETTEUR",
    .libClientCourt = "Client / Chantier",
    .libClientMaj = "CLIENT / CHANTIER",
    .objetTitre = "OBJET DU DEVIS",
    .detailTitre = "DÉTAIL DES PRESTATIONS ET HONORAIRES",
    .detailTitrePdf = "DETAIL DES PRESTATIONS ET HONORAIRES",
    .nouveau = "Nouveau devis",
    .mesDocs = "Mes devis",
    .ouvrir = "Ouvrir un devis...",
    .recents = "Devis récents",
    .libClient = "Client",
    .fond = "#FBE9EA",
};

// The product's mark: a 620 × 180 RGBA PNG wordmark made at build time, as a
// data address ("data:image/png;base64,..."). Shown in the editor's header
// only, never on a document.
const std::string& LOGO_QUILVOR();

}  // namespace qv
