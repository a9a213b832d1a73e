/*
 * Writes a Word document as WordprocessingML strings and zips them. The callers nest the helpers:
 * runs go into a paragraph, paragraphs into a cell, cells into a row, and rows into a table whose
 * grid comes from a list of column widths. The finished body blocks, the footer XML from
 * `_docxPiedXml` and an optional logo then go to `_docxAssemblerPaquetInterne`. That function
 * writes the content types, relationships, document, styles and footer parts. `reglagesDocx` turns
 * the margins from millimetres to twips and takes the usable width from the A4 sizes.
 */
#include "office/docx.h"

#include <cmath>

#include "model/bidi.h"
#include "office/paquet.h"
#include "office/xml.h"
#include "office/zip.h"

namespace qv {

namespace {

constexpr std::string_view NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view NS_WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view NS_PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
long long arrondiHaut(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

}  // namespace

int _mmVersTwips(double mm) {
  if (!std::isfinite(mm)) return 0;
  // A twip is 1/1440 inch and an inch is 25.4 mm: 20 mm gives 1133.86, rounded to 1134. NaN or an
  // infinity gives 0.
  return static_cast<int>(arrondiHaut(mm * 1440 / 25.4));
}

ReglagesDocx reglagesDocx(std::string principale, std::string teinteLot, const MargesMm& m) {
  ReglagesDocx r;
  r.DOCX_NAVY = std::move(principale);
  r.DOCX_LOT = std::move(teinteLot);
  r.marges = {_mmVersTwips(m.haut), _mmVersTwips(m.bas), _mmVersTwips(m.gauche), _mmVersTwips(m.droite)};
  // The usable width is the page width less the side margins, in portrait and in landscape.
  r.DOCX_LARGEUR_UTILE = DOCX_A4_COURT - r.marges.gauche - r.marges.droite;
  r.DOCX_LARGEUR_UTILE_PAYSAGE = DOCX_A4_LONG - r.marges.gauche - r.marges.droite;
  return r;
}

// Scales the widths in proportion so they add up to `largeurUtile`, each at least 1, and the last
// one takes the rounding difference. Example: {1,1,1} for 100 gives 33, 33, then 100 − 66 = 34. An
// empty list or one that sums to 0 is returned unchanged.
std::vector<int> _docxAdapterColonnes(const std::vector<int>& largeurs, int largeurUtile) {
  long long somme = 0;
  for (int w : largeurs) somme += w;
  if (somme == 0 || somme == largeurUtile) return largeurs;
  std::vector<int> r;
  r.reserve(largeurs.size());
  long long total = 0;
  for (int w : largeurs) {
    const long long v = std::max(1LL, arrondiHaut(static_cast<double>(w) * largeurUtile / static_cast<double>(somme)));
    r.push_back(static_cast<int>(v));
    total += v;
  }
  r.back() = static_cast<int>(largeurUtile - (total - r.back()));
  return r;
}

// ---- Blocks ---------------------------------------------------------------------

std::string _docxRun(std::string_view texte, const OptionsRun& o) {
  std::string s;
  s.reserve(texte.size() + 200);
  xml::ouvrir(s, "w:r");
  xml::ouvrir(s, "w:rPr");
  xml::vide(s, "w:rFonts", {{"w:ascii", "Arial"}, {"w:hAnsi", "Arial"}, {"w:cs", "Arial"}});
  if (o.gras_) xml::vide(s, "w:b");
  if (o.italique_) xml::vide(s, "w:i");
  if (o.majuscules_) xml::vide(s, "w:caps");
  if (!o.couleur_.empty()) xml::vide(s, "w:color", {{"w:val", o.couleur_}});
  // Word sizes are in half-points, so a 10 pt run is written as "20".
  const std::string demiPoints = xml::nombre(o.taille_ * 2);
  xml::vide(s, "w:sz", {{"w:val", demiPoints}});
  xml::vide(s, "w:szCs", {{"w:val", demiPoints}});
  xml::fermer(s, "w:rPr");
  // Each line feed (a carriage return before it included) becomes a break.
  std::size_t debut = 0;
  bool premier = true;
  while (true) {
    const std::size_t lf = texte.find('\n', debut);
    // The last piece runs to the end of the text; a trailing line feed gives an empty final piece
    // after one more break.
    std::string_view morceau = texte.substr(debut, lf == std::string_view::npos ? std::string_view::npos : lf - debut);
    if (lf != std::string_view::npos && !morceau.empty() && morceau.back() == '\r') morceau.remove_suffix(1);
    // A break goes before every piece but the first, so "a\r\nb" gives "a", a break, and "b".
    if (!premier) xml::vide(s, "w:br");
    // A piece that could reorder the runs after it in the paragraph (a
    // right-to-left override in a client's name) is isolated.
    if (texteOrienteDroiteGauche(morceau)) xml::texte(s, "w:t", {{"xml:space", "preserve"}}, blocIsoleSiBesoin(morceau));
    else xml::texte(s, "w:t", {{"xml:space", "preserve"}}, morceau);
    premier = false;
    if (lf == std::string_view::npos) break;
    debut = lf + 1;
  }
  xml::fermer(s, "w:r");
  return s;
}

std::string _docxPara(std::string_view runs, const OptionsPara& o) {
  std::string s;
  s.reserve(runs.size() + 200);
  xml::ouvrir(s, "w:p");
  xml::ouvrir(s, "w:pPr");
  if (o.avecSuivant_) xml::vide(s, "w:keepNext");
  if (o.bordureBas_) {
    xml::element(s, "w:pBdr", {},
                 xml::vide("w:bottom", {{"w:val", "single"}, {"w:sz", o.bordureBas_->epaisseur}, {"w:space", "2"},
                                        {"w:color", o.bordureBas_->couleur}}));
  }
  if (!o.fond_.empty()) xml::vide(s, "w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", o.fond_}});
  xml::vide(s, "w:spacing", {{"w:before", o.avant_}, {"w:after", o.apres_}, {"w:line", "240"}, {"w:lineRule", "auto"}});
  if (!o.align_.empty()) xml::vide(s, "w:jc", {{"w:val", o.align_}});
  xml::fermer(s, "w:pPr");
  s += runs;
  xml::fermer(s, "w:p");
  return s;
}

std::string _docxCellule(std::string_view contenu, const OptionsCellule& o) {
  std::string s;
  s.reserve(contenu.size() + 200);
  xml::ouvrir(s, "w:tc");
  xml::ouvrir(s, "w:tcPr");
  // An unset width is written as 0 dxa, that is twentieths of a point.
  xml::vide(s, "w:tcW", {{"w:w", o.largeur_.value_or(0)}, {"w:type", "dxa"}});
  if (o.fusion_) xml::vide(s, "w:gridSpan", {{"w:val", *o.fusion_}});
  if (!o.fond_.empty()) xml::vide(s, "w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", o.fond_}});
  xml::vide(s, "w:vAlign", {{"w:val", o.vAlign_}});
  xml::fermer(s, "w:tcPr");
  // A cell holds at least one paragraph.
  if (contenu.empty()) s += _docxPara("");
  else s += contenu;
  xml::fermer(s, "w:tc");
  return s;
}

std::string _docxLigne(std::string_view cellules, const OptionsLigne& o) {
  std::string s;
  s.reserve(cellules.size() + 60);
  xml::ouvrir(s, "w:tr");
  xml::ouvrir(s, "w:trPr");
  // `cantSplit` keeps each row on one page; a header row is also repeated at the top of each page
  // the table crosses.
  xml::vide(s, "w:cantSplit");
  if (o.entete_) xml::vide(s, "w:tblHeader");
  xml::fermer(s, "w:trPr");
  s += cellules;
  xml::fermer(s, "w:tr");
  return s;
}

std::string _docxTable(std::string_view lignes, const std::vector<int>& largeurs, const OptionsTable& o) {
  long long somme = 0;
  for (int w : largeurs) somme += w;
  std::string s;
  s.reserve(lignes.size() + 800);
  xml::ouvrir(s, "w:tbl");
  xml::ouvrir(s, "w:tblPr");
  // The table width is the sum of the column widths as given; the widths are not scaled here, so
  // callers fit them beforehand with `_docxAdapterColonnes`.
  xml::vide(s, "w:tblW", {{"w:w", somme}, {"w:type", "dxa"}});
  xml::ouvrir(s, "w:tblBorders");
  for (std::string_view cote : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
    // Border sizes are in eighths of a point, so 4 is a half-point line on every outer and inner
    // edge.
    xml::vide(s, cote, {{"w:val", "single"}, {"w:sz", "4"}, {"w:space", "0"}, {"w:color", o.couleurBordure_}});
  }
  xml::fermer(s, "w:tblBorders");
  xml::ouvrir(s, "w:tblCellMar");
  // The cell margins are in twips: 2 pt above and below, 4 pt on each side.
  xml::vide(s, "w:top", {{"w:w", "40"}, {"w:type", "dxa"}});
  xml::vide(s, "w:left", {{"w:w", "80"}, {"w:type", "dxa"}});
  xml::vide(s, "w:bottom", {{"w:w", "40"}, {"w:type", "dxa"}});
  xml::vide(s, "w:right", {{"w:w", "80"}, {"w:type", "dxa"}});
  xml::fermer(s, "w:tblCellMar");
  xml::fermer(s, "w:tblPr");
  xml::ouvrir(s, "w:tblGrid");
  for (int w : largeurs) xml::vide(s, "w:gridCol", {{"w:w", w}});
  xml::fermer(s, "w:tblGrid");
  s += lignes;
  xml::fermer(s, "w:tbl");
  return s;
}

std::string _docxParaImage(const ImageDocx& image, double hauteurCm, std::string_view relId) {
  // The height is set and the width follows the image's ratio: an image of 300 by 100 pixels gets
  // a width three times its height. A zero pixel height gives zero width.
  const long long cy = arrondiHaut(hauteurCm * static_cast<double>(DOCX_EMU_CM));
  const long long cx = image.hauteur == 0 ? 0
                                          : arrondiHaut(static_cast<double>(cy) * static_cast<double>(image.largeur) /
                                                        static_cast<double>(image.hauteur));
  std::string pic;
  xml::element(pic, "pic:nvPicPr", {},
               xml::vide("pic:cNvPr", {{"id", "1"}, {"name", "Logo"}}) + xml::vide("pic:cNvPicPr"));
  xml::element(pic, "pic:blipFill", {},
               xml::vide("a:blip", {{"r:embed", std::string(relId)}}) +
                   xml::element("a:stretch", {}, xml::vide("a:fillRect")));
  xml::element(pic, "pic:spPr", {},
               xml::element("a:xfrm", {},
                            xml::vide("a:off", {{"x", "0"}, {"y", "0"}}) + xml::vide("a:ext", {{"cx", cx}, {"cy", cy}})) +
                   xml::element("a:prstGeom", {{"prst", "rect"}}, xml::vide("a:avLst")));
  std::string inl;
  xml::vide(inl, "wp:extent", {{"cx", cx}, {"cy", cy}});
  xml::vide(inl, "wp:effectExtent", {{"l", "0"}, {"t", "0"}, {"r", "0"}, {"b", "0"}});
  xml::vide(inl, "wp:docPr", {{"id", "1"}, {"name", "Logo"}});
  xml::vide(inl, "wp:cNvGraphicFramePr");
  xml::element(inl, "a:graphic", {},
               xml::element("a:graphicData", {{"uri", NS_PIC}}, xml::element("pic:pic", {}, pic)));
  std::string s;
  xml::ouvrir(s, "w:p");
  xml::element(s, "w:pPr", {}, xml::vide("w:spacing", {{"w:after", "40"}}));
  xml::element(s, "w:r", {},
               xml::element("w:drawing", {},
                            xml::element("wp:inline", {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}},
                                         inl)));
  xml::fermer(s, "w:p");
  return s;
}

// ---- Footer ----------------------------------------------------------------------

std::string _docxPiedXml(std::string_view contenu) {
  // Declares the `w` and `r` namespaces on the footer root, because the footer is its own part;
  // the package adds the XML declaration in front.
  return xml::element("w:ftr", {{"xmlns:w", NS_W}, {"xmlns:r", paquet::NS_R}}, contenu);
}

// ---- Package -------------------------------------------------------------------------

namespace {

std::string typesContenu(const std::optional<ImageDocx>& image) {
  std::string c;
  xml::vide(c, "Default", {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
  xml::vide(c, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
  // The image extension doubles as the MIME subtype, so "png" is served as "image/png".
  if (image) xml::vide(c, "Default", {{"Extension", image->ext}, {"ContentType", "image/" + image->ext}});
  xml::vide(c, "Override",
            {{"PartName", "/word/document.xml"},
             {"ContentType", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"}});
  xml::vide(c, "Override",
            {{"PartName", "/word/styles.xml"},
             {"ContentType", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"}});
  xml::vide(c, "Override",
            {{"PartName", "/word/footer1.xml"},
             {"ContentType", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"}});
  return paquet::partie("Types", {{"xmlns", paquet::NS_TYPES}}, c);
}

std::string proprietesSection(const MargesTwips& m, bool paysage) {
  std::string s;
  // rId2 is the footer relationship written in document.xml.rels.
  xml::vide(s, "w:footerReference", {{"w:type", "default"}, {"r:id", "rId2"}});
  // Landscape swaps the A4 sides and marks the orientation.
  if (paysage) xml::vide(s, "w:pgSz", {{"w:w", DOCX_A4_LONG}, {"w:h", DOCX_A4_COURT}, {"w:orient", "landscape"}});
  else xml::vide(s, "w:pgSz", {{"w:w", DOCX_A4_COURT}, {"w:h", DOCX_A4_LONG}});
  xml::vide(s, "w:pgMar",
            {{"w:top", m.haut}, {"w:right", m.droite}, {"w:bottom", m.bas}, {"w:left", m.gauche}, {"w:header", "0"},
             {"w:footer", DOCX_DISTANCE_PIED}, {"w:gutter", "0"}});
  return xml::element("w:sectPr", {}, s);
}

std::string document(const std::vector<std::string>& corps, const MargesTwips& marges, bool paysage) {
  std::size_t taille = 0;
  for (const std::string& b : corps) taille += b.size();
  std::string body;
  body.reserve(taille + 400);
  for (const std::string& b : corps) body += b;
  // The section properties come after every block, as the last child of the body.
  body += proprietesSection(marges, paysage);
  std::string s(xml::DECLARATION);
  s.reserve(taille + 800);
  xml::element(s, "w:document",
               {{"xmlns:w", NS_W}, {"xmlns:r", paquet::NS_R}, {"xmlns:wp", NS_WP}, {"xmlns:a", NS_A}, {"xmlns:pic", NS_PIC}},
               xml::element("w:body", {}, body));
  return s;
}

std::string styles() {
  // The document defaults are Arial at 20 half-points (10 pt), so runs without a size of their own
  // use that size.
  const std::string rPr = xml::element(
      "w:rPr", {},
      xml::vide("w:rFonts", {{"w:ascii", "Arial"}, {"w:hAnsi", "Arial"}, {"w:cs", "Arial"}}) +
          xml::vide("w:sz", {{"w:val", "20"}}) + xml::vide("w:szCs", {{"w:val", "20"}}));
  const std::string defauts = xml::element("w:docDefaults", {}, xml::element("w:rPrDefault", {}, rPr));
  const std::string normal = xml::element("w:style", {{"w:type", "paragraph"}, {"w:default", "1"}, {"w:styleId", "Normal"}},
                                          xml::vide("w:name", {{"w:val", "Normal"}}));
  return paquet::partie("w:styles", {{"xmlns:w", NS_W}}, defauts + normal);
}

}  // namespace

std::vector<std::uint8_t> _docxAssemblerPaquetInterne(const std::vector<std::string>& corps,
                                                      const std::optional<ImageDocx>& image, const MargesTwips& marges,
                                                      std::string_view piedXml, const OptionsPaquet& o) {
  std::vector<EntreeZip> parts;
  // Six parts, plus the logo when there is one.
  parts.reserve(7);
  parts.emplace_back("[Content_Types].xml", typesContenu(image));
  parts.emplace_back("_rels/.rels",
                     paquet::partie("Relationships", {{"xmlns", paquet::NS_RELS}},
                                    paquet::relation("rId1", paquet::typeRelation("officeDocument"), "word/document.xml")));
  parts.emplace_back("word/document.xml", document(corps, marges, o.paysage_));
  parts.emplace_back("word/styles.xml", styles());
  // `piedXml` is written as given, so it should be the whole `w:ftr` element from `_docxPiedXml`.
  parts.emplace_back("word/footer1.xml", std::string(xml::DECLARATION) + std::string(piedXml));
  std::string rels = paquet::relation("rId1", paquet::typeRelation("styles"), "styles.xml") +
                     paquet::relation("rId2", paquet::typeRelation("footer"), "footer1.xml");
  // The logo's relationship id is fixed at rId5, and the file name is fixed as well, so a document
  // holds at most one image.
  if (image) rels += paquet::relation("rId5", paquet::typeRelation("image"), "media/logo." + image->ext);
  parts.emplace_back("word/_rels/document.xml.rels", paquet::partie("Relationships", {{"xmlns", paquet::NS_RELS}}, rels));
  if (image) parts.emplace_back("word/media/logo." + image->ext, image->octets);
  // The parts are zipped in the order they were added, with the content types first.
  return _xlsxZip(parts);
}

}  // namespace qv
