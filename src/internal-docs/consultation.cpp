#include "internal-docs/consultation.h"

#include <cmath>

#include "company/produit.h"
#include "model/bidi.h"
#include "model/nombres.h"
#include "needs/besoins.h"
#include "office/docx.h"
#include "print/docx_commun.h"
#include "print/mise_en_page.h"
#include "saving/enregistrement.h"

namespace qv {

using json::Value;

namespace {

std::string texteSaisi(const Value& v) { return trimJs(champTexte(v)); }
OptionsRun run(double taille) { return OptionsRun().taille(taille); }

std::string numeroConsultation(const Value& commande) {
  const std::string n = texteSaisi(commande["numero"]);
  return n.empty() ? std::string("—") : n;
}

std::string titreConsultation(const Value& commande) { return "CONSULTATION DE PRIX N° " + numeroConsultation(commande); }

bool restreinte(const Value& commande) { return !texteSaisi(commande["blocId"]).empty(); }

// The per-building split of each ticked line, "" when none or restricted.
std::vector<std::string> repartitions(const State& s, const Value& commande, const std::vector<const Value*>& lignes) {
  std::vector<std::string> r(lignes.size());
  if (restreinte(commande)) return r;
  const RepartitionBlocs rep = repartitionFournituresParBloc(s);
  if (rep.empty()) return r;
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    r[i] = texteRepartitionBloc(s, rep, cleArticle(champTexte(l["code"]), champTexte(l["designation"]), champTexte(l["unite"])));
  }
  return r;
}

std::string contactFournisseur(const Value& f) {
  std::string t;
  for (const char* k : {"contact", "telephone", "email"}) {
    const std::string v = texteSaisi(f[k]);
    if (v.empty()) continue;
    if (!t.empty()) t += " — ";
    t += v;
  }
  return t;
}

std::string phraseDateLimite(const Value& commande) {
  return "Merci de nous transmettre votre réponse avant le " + dateFr(commande["dateLimite"]) + ".";
}

}  // namespace

std::string nomBaseCommande(const State& s, const Value& commande, const std::string& marque) {
  std::string n = texteSaisi(commande["numero"]);
  while (n.size() < 2) n.insert(n.begin(), '0');
  return "CONSULTATION_N" + n + "_" + marque + enregistrement::numeroPourFichier(s.devisNumero);
}

std::vector<const Value*> lignesIncluses(const Value& commande) {
  std::vector<const Value*> r;
  for (const Value& l : commande["lignes"].items())
    if (l["inclus"].truthy()) r.push_back(&l);
  return r;
}

std::string quantiteConsultation(const Value& quantite) { return quantiteTexteSimple(roundQty(num(quantite))); }

std::optional<std::string> refusConsultation(const std::optional<Value>& fournisseur, const std::vector<const Value*>& lignes,
                                             bool impression) {
  if (!fournisseur) {
    return std::string(impression ? MSG_CONSULTATION_SANS_FOURNISSEUR_IMPRESSION : MSG_CONSULTATION_SANS_FOURNISSEUR_WORD);
  }
  if (lignes.empty()) return std::string(MSG_CONSULTATION_SANS_LIGNE);
  return std::nullopt;
}

std::vector<std::uint8_t> construireDocxConsultation(const State& s, const PackPays& pack, const Value& commande,
                                                     const Value& fournisseur, const std::vector<const Value*>& lignes) {
  const ReglagesDocx rg = reglagesDocx(s.miseEnPage);
  const int W = rg.DOCX_LARGEUR_UTILE;
  const Value& soc = s.societe;
  const PiedSociete pied = piedSocieteTexte(soc, pack);
  std::vector<std::string> corps;
  const std::optional<ImageDocx> logo = _docxImage(logoSociete(soc));
  if (logo) {
    corps.push_back(_docxParaImage(*logo, tailleLogoDoc(s.miseEnPage) / 10));
  } else {
    std::string nom = texteSaisi(soc["nom"]);
    if (nom.empty()) nom = texteSaisi(soc["raisonSociale"]);
    corps.push_back(_docxPara(_docxRun(nom, run(20).gras().couleur(rg.DOCX_NAVY))));
  }
  corps.push_back(_docxPara("", OptionsPara().apres(0).bordureBas("333333", 8)));
  corps.push_back(_docxPara(_docxRun(titreConsultation(commande), run(16).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(160).apres(40).align("center")));
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero));
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  if (!texteSaisi(s.adresseChantier).empty()) sous += " — Chantier : " + texteIsoleSiBesoin(texteSaisi(s.adresseChantier));
  const bool bloc = restreinte(commande);
  corps.push_back(_docxPara(_docxRun(sous, run(9).couleur("666666")), OptionsPara().apres(bloc ? 20 : 160).align("center")));
  if (bloc) {
    corps.push_back(_docxPara(_docxRun("Bâtiment : " + champTexte(commande["blocNom"]), run(9).gras().couleur(DOCX_ROUGE)),
                              OptionsPara().apres(160).align("center")));
  }
  // Parties.
  const int w = static_cast<int>(std::lround(W / 2.0));
  auto partie = [w, &rg](const std::string& titre, const std::string& nom, const std::vector<std::string>& lignesTexte) {
    std::string c = _docxPara(_docxRun(titre, run(8).gras().majuscules().couleur(rg.DOCX_NAVY)),
                              OptionsPara().apres(30).align("center"));
    c += _docxPara(_docxRun(nom.empty() ? "—" : nom, run(11).gras()), OptionsPara().apres(30).align("center"));
    for (const std::string& l : lignesTexte)
      if (!trimJs(l).empty()) c += _docxPara(_docxRun(l, run(8).couleur("555555")), OptionsPara().apres(20).align("center"));
    return _docxCellule(c, OptionsCellule().largeur(w).fond("F7F9FC").vAlign("top"));
  };
  const std::string parties =
      partie(std::string(PRODUIT.libEmetteur), texteSaisi(soc["nom"]), {pied.l1, pied.l2}) +
      partie("Fournisseur consulté", texteSaisi(fournisseur["nom"]),
             {champTexte(fournisseur["adresse"]), contactFournisseur(fournisseur)});
  corps.push_back(_docxTable(_docxLigne(parties), {w, w}, OptionsTable().couleurBordure("B9C6D8")));
  if (!texteSaisi(commande["notes"]).empty()) {
    corps.push_back(_docxPara(_docxRun(champTexte(commande["notes"]), run(10)), OptionsPara().avant(100).apres(100)));
  }
  if (!texteSaisi(commande["dateLimite"]).empty()) {
    corps.push_back(_docxPara(_docxRun(phraseDateLimite(commande), run(9).italique().couleur(DOCX_ROUGE)),
                              OptionsPara().apres(100)));
  }
  corps.push_back(_docxPara(_docxRun("MATÉRIAUX À COMMANDER", run(11).gras().couleur(rg.DOCX_NAVY)),
                            OptionsPara().avant(220).apres(60).bordureBas(rg.DOCX_NAVY, 4)));
  const std::vector<int> largeurs =
      _docxAdapterColonnes(std::vector<int>(std::begin(CONSULTATION_COLONNES), std::end(CONSULTATION_COLONNES)), W);
  auto entete = [&rg](const std::string& t, const char* align = "center") {
    return _docxCellule(_docxPara(_docxRun(t, run(9).gras().couleur("FFFFFF")), OptionsPara().apres(20).align(align)),
                        OptionsCellule().fond(rg.DOCX_NAVY));
  };
  auto texte = [](const std::string& t, const char* align) {
    return _docxCellule(_docxPara(t.empty() ? "" : _docxRun(t, run(9)), OptionsPara().apres(20).align(align)));
  };
  const std::string& sym = DEV();
  std::string rangees = _docxLigne(entete("Désignation", "left") + entete("Unité") + entete("Quantité") +
                                       entete("Prix unitaire proposé (" + sym + ")") + entete("Montant proposé (" + sym + ")"),
                                   OptionsLigne().entete());
  const std::vector<std::string> rep = repartitions(s, commande, lignes);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    std::string des = _docxPara(_docxRun(champTexte(l["designation"]), run(9)), OptionsPara().apres(rep[i].empty() ? 20 : 10));
    if (!rep[i].empty()) des += _docxPara(_docxRun(rep[i], run(7).italique().couleur("777777")), OptionsPara().apres(20));
    rangees += _docxLigne(_docxCellule(des) + texte(champTexte(l["unite"]), "center") +
                          texte(quantiteConsultation(l["quantite"]), "center") + texte("", "right") + texte("", "right"));
  }
  corps.push_back(_docxTable(rangees, largeurs));
  const std::string piedXml = _docxPiedClientXml(pied, piedReglages(s.miseEnPage));
  return _docxAssemblerPaquetInterne(corps, logo, rg.marges, piedXml);
}

CfgTableauImprimable cfgConsultationImprimable(const State& s, const PiedSociete& pied, const Value& commande,
                                               const Value& fournisseur, const std::vector<const Value*>& lignes) {
  CfgTableauImprimable c;
  c.classeTable = "pv-table pv-presta";
  const std::string sym = esc(DEV());
  c.theadHTML = "<thead><tr><th style=\"text-align:left\">Désignation</th><th style=\"width:70px\">Unité</th>"
                "<th style=\"width:90px\">Quantité</th><th style=\"width:140px\">Prix unitaire proposé (" + sym +
                ")</th><th style=\"width:140px\">Montant proposé (" + sym + ")</th></tr></thead>";
  const std::vector<std::string> rep = repartitions(s, commande, lignes);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const Value& l = *lignes[i];
    std::string h = "<tr><td class=\"pv-des\">" + esc(champTexte(l["designation"]));
    if (!rep[i].empty()) h += "<br><i style=\"font-size:8px;color:#777\">" + esc(rep[i]) + "</i>";
    h += "</td><td class=\"pv-c\">" + esc(champTexte(l["unite"])) + "</td><td class=\"pv-c\">" +
         esc(quantiteConsultation(l["quantite"])) + "</td><td class=\"pv-n\"></td><td class=\"pv-n\"></td></tr>";
    c.lignes.push_back({h, false});
  }
  c.paysage = false;
  // Page header: the mark, title and subtitles on every page; the parties,
  // notes, reply date and heading on the first.
  std::string tete = "<div class=\"pv-entete\">" + enteteLogoSociete(s.societe) + "</div>";
  tete += "<div class=\"pv-titre\">" + esc(titreConsultation(commande)) + "</div>";
  const std::string numero = texteSaisi(s.devisNumero);
  std::string sous = std::string(PRODUIT.docNo) + " " + (numero.empty() ? std::string("—") : texteIsoleSiBesoin(numero));
  if (!texteSaisi(s.clientNom).empty()) sous += " — " + texteIsoleSiBesoin(texteSaisi(s.clientNom));
  if (!texteSaisi(s.adresseChantier).empty()) sous += " — Chantier : " + texteIsoleSiBesoin(texteSaisi(s.adresseChantier));
  tete += "<div class=\"pv-soustitre\">" + esc(texteEnTete(sous, BORNES_LIGNE_EN_TETE)) + "</div>";
  if (restreinte(commande)) {
    tete += "<div class=\"pv-soustitre\" style=\"color:#C0272D;font-weight:bold\">" +
            esc("Bâtiment : " + champTexte(commande["blocNom"])) + "</div>";
  }
  std::string premiere = "<table class=\"pv-parties\"><tr><td>";
  premiere += "<div class=\"pv-partitre\">" + esc(std::string(PRODUIT.libEmetteurMaj)) + "</div>";
  premiere += "<div class=\"pv-parnom\">" + esc(texteEnTete(champTexte(s.societe["nom"]), BORNES_LIGNE_EN_TETE)) + "</div>";
  premiere += "<div class=\"pv-partxt\">" + esc(texteEnTete(pied.l1, BORNES_ADRESSE_EN_TETE)) + "<br>" +
              esc(texteEnTete(pied.l2, BORNES_ADRESSE_EN_TETE)) + "</div></td><td>";
  premiere += "<div class=\"pv-partitre\">FOURNISSEUR CONSULTÉ</div>";
  const std::string nomF = texteSaisi(fournisseur["nom"]);
  premiere += "<div class=\"pv-parnom\">" + esc(nomF.empty() ? "—" : texteEnTete(nomF, BORNES_LIGNE_EN_TETE)) + "</div>";
  premiere += "<div class=\"pv-partxt\">" + esc(texteEnTete(champTexte(fournisseur["adresse"]), BORNES_ADRESSE_EN_TETE));
  const std::string contact = contactFournisseur(fournisseur);
  if (!contact.empty()) premiere += "<br>" + esc(texteEnTete(contact, BORNES_LIGNE_EN_TETE));
  premiere += "</div></td></tr></table>";
  if (!texteSaisi(commande["notes"]).empty()) {
    premiere += "<div class=\"pv-objet\">" + esc(texteEnTete(champTexte(commande["notes"]), BORNES_OBJET_EN_TETE)) + "</div>";
  }
  if (!texteSaisi(commande["dateLimite"]).empty()) {
    premiere += "<div style=\"color:#C0272D;font-style:italic;margin:4px 0\">" + esc(phraseDateLimite(commande)) + "</div>";
  }
  premiere += "<div class=\"pv-h2\">MATÉRIAUX À COMMANDER</div>";
  c.construireEnTete = [tete, premiere](int k, int) { return k == 1 ? tete + premiere : tete; };
  const PiedReglages reglages = piedReglages(s.miseEnPage);
  c.construirePied = [pied, reglages](int k, int n) { return _piedPagine(pied.l1, pied.l2, k, n, reglages); };
  return c;
}

}  // namespace qv
