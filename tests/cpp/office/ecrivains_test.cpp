// The office writers: zip container, text filter, spreadsheet cells, rows,
// sheets, styles and package, word-processor blocks, settings, column
// fitting, logo decoding, footers and package.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "office/docx.h"
#include "office/image.h"
#include "office/xlsx.h"
#include "office/xml.h"
#include "office/zip.h"
#include "print/docx_commun.h"
#include "support/texte.h"

namespace {

using Octets = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit value at offset p. The top byte is widened before the 24-bit shift
// so that a byte of 0x80 or more cannot reach the sign bit of int. For example, the bytes 50 4b 05
// 06 read as 0x06054b50.
std::uint32_t u32(const Octets& o, std::size_t p) {
  return o[p] | (o[p + 1] << 8) | (o[p + 2] << 16) | (std::uint32_t{o[p + 3]} << 24);
}
// Reads a little-endian 16-bit value at offset p; both p and p + 1 must lie inside o.
std::uint16_t u16(const Octets& o, std::size_t p) { return static_cast<std::uint16_t>(o[p] | (o[p + 1] << 8)); }

// Reads an archive back through its central directory: name -> data.
std::map<std::string, std::string> lireZip(const Octets& z, std::vector<std::string>* ordre = nullptr) {
  // The result maps each entry name to its stored bytes; a name seen twice keeps only its last
  // data.
  std::map<std::string, std::string> r;
  // Expects the archive to end with a 22-byte end-of-central-directory record with no comment,
  // which is what the writer produces.
  const std::size_t fin = z.size() - 22;
  // This is the standard ZIP signature of the end-of-central-directory record.
  EXPECT_EQ(u32(z, fin), 0x06054b50u);
  // Offset 10 of the end record holds the total entry count, and offset 16 holds where the central
  // directory starts.
  const std::size_t n = u16(z, fin + 10);
  std::size_t p = u32(z, fin + 16);
  // The directory must begin right at that offset with a central file header signature.
  EXPECT_EQ(u32(z, p), 0x02014b50u);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(u32(z, p), 0x02014b50u);
    // In a central header, offset 16 is the CRC, 20 the compressed size, 28 the name length and 42
    // the local header's offset. The name starts at 46. Entries are stored, so the compressed size
    // is also the data length.
    const std::size_t taille = u32(z, p + 20);
    const std::size_t lnom = u16(z, p + 28);
    const std::size_t local = u32(z, p + 42);
    const std::string nom(z.begin() + p + 46, z.begin() + p + 46 + lnom);
    EXPECT_EQ(u32(z, local), 0x04034b50u) << nom;
    // Data follows the 30-byte local header, its name and its extra field. Only the name length at
    // offset 26 is added, so the reader relies on the writer leaving the extra field empty.
    const std::size_t debut = local + 30 + u16(z, local + 26);
    r[nom] = std::string(z.begin() + debut, z.begin() + debut + taille);
    // Recomputes the CRC of the extracted bytes and compares it with the one the directory
    // recorded.
    EXPECT_EQ(qv::_xlsxCrc32(r[nom]), u32(z, p + 16)) << nom;
    if (ordre) ordre->push_back(nom);
    // Steps to the next central header, again assuming no extra field and no per-entry comment.
    p += 46 + lnom;
  }
  return r;
}

using qvtest::compte;

// ---- Zip ----------------------------------------------------------------------

TEST(Zip, Crc32DesValeursConnues) {
  // 0xCBF43926 is the standard check value of CRC-32 over "123456789". An empty input gives 0
  // because the initial and final inversions cancel.
  EXPECT_EQ(qv::_xlsxCrc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(qv::_xlsxCrc32(std::string_view("")), 0u);
  EXPECT_EQ(qv::_xlsxCrc32(std::string_view("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Zip, ArchiveVideEstLEnregistrementDeFinSeul) {
  const Octets z = qv::_xlsxZip({});
  // With no entries the archive is only the end record: its signature followed by 18 zero bytes,
  // since the disk numbers, counts, directory size, directory offset and comment length are all 0.
  const Octets attendu = {0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(z, attendu);
}

TEST(Zip, EntreesStockeesOctetPourOctetSansDate) {
  Octets png = {0x89, 'P', 'N', 'G', 0, 0xFF, 0x00, 0x7F};
  // The data mixes UTF-8 text, an empty entry and binary bytes including 0x00 and 0xFF. This
  // checks that data is copied without any text handling.
  const std::vector<qv::EntreeZip> e = {{"a.txt", "Édité"}, {"vide", ""}, {"media/logo.png", png}};
  const Octets z = qv::_xlsxZip(e);
  // With no timestamps, two calls on the same input must give the same bytes.
  EXPECT_EQ(z, qv::_xlsxZip(e));  // byte-identical
  std::vector<std::string> ordre;
  const auto lu = lireZip(z, &ordre);
  EXPECT_EQ(ordre, (std::vector<std::string>{"a.txt", "vide", "media/logo.png"}));
  EXPECT_EQ(lu.at("a.txt"), "Édité");
  // Offset 18 of the first local header is its size: "Édité" is 7 bytes in UTF-8, because É and é
  // take two bytes each.
  EXPECT_EQ(u32(z, 18), 7u);  // bytes, not characters
  EXPECT_EQ(lu.at("media/logo.png"), std::string(png.begin(), png.end()));
  // Second entry: empty data, CRC 0, sizes 0.
  const std::size_t second = 30 + 5 + 7;
  // The second local header starts after the first: a 30-byte header, the 5-byte name "a.txt" and
  // 7 data bytes give offset 42.
  EXPECT_EQ(u32(z, second), 0x04034b50u);
  // Offset 14 is the CRC and 18 the compressed size; both are 0 for empty data.
  EXPECT_EQ(u32(z, second + 14), 0u);
  EXPECT_EQ(u32(z, second + 18), 0u);
  // Time and date are 0 everywhere; version 20, method 0, flags 0.
  EXPECT_EQ(u16(z, 4), 20);
  // Offset 6 holds the flags, 8 the method (0 means stored), and 10 the time and date read
  // together as one 32-bit zero.
  EXPECT_EQ(u16(z, 6), 0);
  EXPECT_EQ(u16(z, 8), 0);
  EXPECT_EQ(u32(z, 10), 0u);
  // The end record gives the entry count twice and the directory's place.
  const std::size_t fin = z.size() - 22;
  // Offset 8 counts the entries on this disk and offset 10 counts all entries; a single-disk
  // archive gives 3 in both.
  EXPECT_EQ(u16(z, fin + 8), 3);
  EXPECT_EQ(u16(z, fin + 10), 3);
  // The directory's start (offset 16) plus its size (offset 12) must land exactly on the end
  // record, so nothing lies between them.
  EXPECT_EQ(u32(z, fin + 16) + u32(z, fin + 12), fin);
}

TEST(Zip, RefuseAuDelaDesLimitesDuFormat) {
  // One entry more than ZIP_ENTREES_MAX must be refused rather than written with a wrapped count.
  std::vector<qv::EntreeZip> e(qv::ZIP_ENTREES_MAX + 1, qv::EntreeZip("x", ""));
  EXPECT_THROW(qv::_xlsxZip(e), std::length_error);
  // A 70000-byte name does not fit the 16-bit name-length field, whose maximum is 65535.
  EXPECT_THROW(qv::_xlsxZip({qv::EntreeZip(std::string(70000, 'n'), "")}), std::length_error);
}

// ---- Text filter ------------------------------------------------------------------

TEST(FiltreXml, EchappeEtRetireCeQueXmlInterdit) {
  struct Cas {
    std::string entree, attendu;
  };
  // Covers several rules. &, <, > and " are escaped, but the apostrophe is kept. C0 controls other
  // than tab, LF and CR are dropped, as is DEL. NUL is kept in the input by the explicit string
  // length and is also dropped. Noncharacters U+FFFE and U+FFFF and encoded lone surrogates are
  // removed. A stray lead byte becomes U+FFFD, while a real U+FFFD passes through unchanged.
  const std::vector<Cas> cas = {
      {"R&D <sol>", "R&amp;D &lt;sol&gt;"},
      {"l'\"abri\"", "l'&quot;abri&quot;"},
      {std::string("a\x01" "b\x1f" "c\x7f" "d\x0b\x0c", 9), "abcd"},
      {std::string("\0x", 2), "x"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"é€😀", "é€😀"},
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "abc"},          // U+FFFE, U+FFFF
      {"a\xED\xA0\xBD" "b\xED\xB8\x80" "c", "abc"},          // lone surrogates
      {"a\xC3" "b", "a\xEF\xBF\xBD" "b"},                    // not UTF-8
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  // Each failure prints the input, so the failing case can be identified.
  for (const Cas& c : cas) EXPECT_EQ(qv::_xlsxXml(c.entree), c.attendu) << c.entree;
  // A null JSON value becomes an empty text, and a number uses its numeric text.
  EXPECT_EQ(qv::texteXmlChamp(qv::json::Value()), "");
  EXPECT_EQ(qv::texteXmlChamp(qv::json::Value(12.5)), "12.5");
}

TEST(FiltreXml, NombresSousLeurFormeLaPlusCourteCommeJavaScript) {
  // The fixed cases sit where JavaScript's number-to-text changes form. These include -0, 0.1 +
  // 0.2, values near 1e-6 and 1e-7 where exponent notation starts, values near 1e15 and 1e21, and
  // values such as 1.005 whose binary form is not exact.
  std::vector<double> cas = {0.0, -0.0, 1, -1, 0.1, 0.2 + 0.1, 12.5, 1234, 1e-6, 9.99e-7, 1.5e-5, 999999999999999.0,
                             1e15, 123456789012345.6, 1e21, 2.5e-8, 4.35, 1.005, 100.662, -955, 1.0 / 3};
  // A fixed seed makes the pseudo-random cases the same on every run.
  std::uint64_t x = 88172645463325252ull;
  auto suivant = [&] {
    // This is a 64-bit xorshift step with shifts 13, 7 and 17.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  // Each round adds amounts with two decimals, signed quantities with three decimals, products
  // carrying long fractions, and one random bit pattern.
  for (int i = 0; i < 20000; ++i) {
    cas.push_back(static_cast<double>(suivant() % 100000000) / 100);                  // amounts
    cas.push_back(static_cast<double>(suivant() % 1000000) / 1000 * (i % 2 ? 1 : -1));  // quantities
    cas.push_back((suivant() % 1000) * 3.333 + 1.005);                                   // products
    double d;
    const std::uint64_t bits = suivant();
    // memcpy reinterprets the 64 random bits as a double without breaking aliasing rules. The
    // isfinite filter below drops NaN and infinities.
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) cas.push_back(d);
  }
  // ASSERT stops at the first mismatch instead of reporting tens of thousands of failures.
  for (double v : cas) ASSERT_EQ(qv::xml::nombre(v), qv::json::numberToText(v)) << v;
}

TEST(FiltreXml, AttributsEchappes) {
  // Attribute values are escaped like text, and a numeric attribute value is written as its
  // number.
  EXPECT_EQ(qv::xml::vide("x", {{"a", "\"<&>"}, {"n", 3}}), "<x a=\"&quot;&lt;&amp;&gt;\" n=\"3\"/>");
  EXPECT_EQ(qv::xml::texte("t", {}, "a<b"), "<t>a&lt;b</t>");
}

// ---- Spreadsheet ----------------------------------------------------------------------

TEST(Xlsx, LettresDeColonne) {
  // Columns are numbered in bijective base 26, so 0 has no letters. 27 = 1×26 + 1 gives "AA", 28
  // gives "AB", 702 = 26×26 + 26 gives "ZZ", and 703 starts the three-letter range. 16384 is the
  // spreadsheet format's last column, "XFD".
  const std::vector<std::pair<std::uint64_t, std::string>> cas = {
      {0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [n, l] : cas) EXPECT_EQ(qv::_xlsxCol(n), l) << n;
}

TEST(Xlsx, CellulesSelonLeurValeur) {
  std::string s;
  // Each cell's column comes from its position: index 0 is A, 4 is E, 5 is F and 9 is J. A cTrou
  // cell writes nothing. An empty text and a cVide cell write a style-only element, and number 0
  // still writes its value.
  qv::ecrireLigneXlsx(s, 3,
                    {qv::cNombre(0), qv::cTrou(), qv::cTrou(), qv::cTrou(), qv::cTexte("", 4), qv::cVide(2), qv::cTrou(),
                     qv::cTrou(), qv::cTrou(), qv::cNombre(12.5, 4)});
  EXPECT_EQ(s, "<row r=\"3\"><c r=\"A3\" s=\"0\"><v>0</v></c><c r=\"E3\" s=\"4\"/><c r=\"F3\" s=\"2\"/>"
               "<c r=\"J3\" s=\"4\"><v>12.5</v></c></row>");
  s.clear();
  // NaN cannot be a numeric value, so it is written as the inline text "NaN". A text cell drops
  // the control byte \x01 and escapes the ampersand. Texts are inline strings with preserved
  // spaces.
  qv::ecrireLigneXlsx(s, 1, {qv::cNombre(0.1), qv::cNombre(1234), qv::cNombre(std::nan("")), qv::cTexte("a&b\x01")});
  EXPECT_EQ(s, "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>0.1</v></c><c r=\"B1\" s=\"0\"><v>1234</v></c>"
               "<c r=\"C1\" s=\"0\" t=\"inlineStr\"><is><t xml:space=\"preserve\">NaN</t></is></c>"
               "<c r=\"D1\" s=\"0\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a&amp;b</t></is></c></row>");
}

TEST(Xlsx, PartieDeFeuilleDansLOrdreDuSchema) {
  qv::FeuilleXlsx p = qv::_xlsxFeuille("P");
  // ligne returns the 1-based number of the row it added. An empty row still takes a number and is
  // written as an empty row element.
  EXPECT_EQ(p.ligne({qv::cTexte("x")}), 1u);
  EXPECT_EQ(p.ligne({}), 2u);
  const std::string xp = qv::feuilleXlsxXml(p);
  // Without widths or merges, the sheet has no cols or mergeCells element at all.
  EXPECT_EQ(xp.find("<cols"), std::string::npos);
  EXPECT_EQ(xp.find("<mergeCells"), std::string::npos);
  // A portrait sheet is printed one page wide too, as many pages high as needed.
  EXPECT_NE(xp.find("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"), std::string::npos);
  EXPECT_NE(xp.find("<pageSetup paperSize=\"9\" orientation=\"portrait\" fitToWidth=\"1\" fitToHeight=\"0\" horizontalDpi=\"300\" "
                    "verticalDpi=\"300\"/>"),
            std::string::npos);
  EXPECT_NE(xp.find("<row r=\"2\"></row>"), std::string::npos);

  // The second argument gives the initial widths and the landscape flag. Assigning colWidths
  // afterwards replaces the widths, so the cols element shows 5 and 46.
  qv::FeuilleXlsx l = qv::_xlsxFeuille("L", {{5, 46.5}, true});
  l.ligne({qv::cTexte("t", qv::XLSX_S_TITRE)});
  l.fusion("A1:F1");
  l.colWidths = {5, 46};
  const std::string xl = qv::feuilleXlsxXml(l);
  // These fragments must appear in this order. The loop checks each is found strictly after the
  // previous one, which follows the element order the worksheet schema requires. The ampersands of
  // the footer codes are escaped.
  const std::vector<std::string> ordre = {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>",
                                          "<cols><col min=\"1\" max=\"1\" width=\"5\" customWidth=\"1\"/>"
                                          "<col min=\"2\" max=\"2\" width=\"46\" customWidth=\"1\"/></cols>",
                                          "<sheetData>",
                                          "<mergeCells count=\"1\"><mergeCell ref=\"A1:F1\"/></mergeCells>",
                                          "<pageMargins left=\"0.3\" right=\"0.3\" top=\"0.4\" bottom=\"0.4\" header=\"0.2\" footer=\"0.2\"/>",
                                          "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"",
                                          "<headerFooter><oddFooter>&amp;C&amp;8Édité avec QUILVOR&amp;R&amp;8Page &amp;P / &amp;N</oddFooter></headerFooter>"};
  std::size_t pos = 0;
  for (const std::string& m : ordre) {
    const std::size_t p = xl.find(m);
    ASSERT_NE(p, std::string::npos) << m;
    EXPECT_GT(p, pos) << m;
    pos = p;
  }
}

TEST(Xlsx, StylesSuiventLaDevise) {
  // The money format takes the currency symbol and the number of decimals: 2 gives "0.00" and 3
  // gives "0.000". The quotes around the symbol are written as &quot;.
  const std::string eur = qv::_xlsxStyles("€", 2);
  EXPECT_NE(eur.find("formatCode=\"#,##0.00&quot; €&quot;\""), std::string::npos);
  // Quantities show up to three decimals, with optional trailing digits.
  EXPECT_NE(eur.find("formatCode=\"#,##0.###\""), std::string::npos);
  const std::string dt = qv::_xlsxStyles("DT", 3);
  EXPECT_NE(dt.find("formatCode=\"#,##0.000&quot; DT&quot;\""), std::string::npos);
  // Apply flags exactly where the property is set.
  EXPECT_NE(eur.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"), std::string::npos);
  EXPECT_NE(eur.find("<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" "
                     "applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\"/></xf>"),
            std::string::npos);
  EXPECT_NE(eur.find("<xf numFmtId=\"0\" fontId=\"3\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"), std::string::npos);
  // Designations wrap, top aligned.
  EXPECT_NE(eur.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\" applyAlignment=\"1\">"
                     "<alignment vertical=\"top\" wrapText=\"1\"/></xf>"),
            std::string::npos);
  // There are 12 cell formats. The document holds 13 "<xf " elements, so exactly one xf lies
  // outside cellXfs.
  EXPECT_NE(eur.find("<cellXfs count=\"12\">"), std::string::npos);
  EXPECT_EQ(compte(eur, "<xf "), 13u);
}

// A row is as high as its wrapped texts need in the widths in force: a
// multi-line designation, a long one, a lot title in a narrow header; one
// line keeps the default height.
TEST(Xlsx, HauteurDesLignesAuxTextesRepliés) {
  const std::vector<double> largeurs = {5, 46, 11};
  // colonne is the 0-based column the tested cell lands in, with its width read from largeurs.
  // lignesMin is the least number of lines its text needs.
  struct Cas {
    qv::CelluleXlsx cellule;
    std::size_t colonne;
    std::size_t lignesMin;
  } cas[] = {
      {qv::cTexte("Mur", qv::XLSX_S_TEXTE), 1, 1},
      {qv::cTexte("Ouvrage\nsur deux lignes\net une troisième", qv::XLSX_S_TEXTE), 1, 3},
      {qv::cTexte(std::string(200, 'a') , qv::XLSX_S_TEXTE), 1, 5},
      {qv::cTexte("Charpente, ossature et habillages extérieurs", qv::XLSX_S_ENTETE), 2, 5},
      // A plain cell never wraps: its height stays.
      {qv::cTexte("Ouvrage\nsur deux lignes"), 1, 1},
  };
  for (const Cas& c : cas) {
    // Empty cells fill the columns in front, so the tested cell sits at index c.colonne.
    std::vector<qv::CelluleXlsx> ligne(c.colonne, qv::cVide());
    ligne.push_back(c.cellule);
    const double h = qv::_xlsxHauteurLigne(ligne, largeurs);
    // A height of 0 means the row keeps the default height and gets no custom height; otherwise
    // each needed line adds at least 12.75.
    if (c.lignesMin == 1) {
      EXPECT_EQ(h, 0) << c.cellule.texte;
    } else {
      EXPECT_GE(h, 12.75 * static_cast<double>(c.lignesMin)) << c.cellule.texte;
    }
  }
  qv::FeuilleXlsx f = qv::_xlsxFeuille("F", {largeurs, false});
  f.ligne({qv::cVide(), qv::cTexte("a\nb\nc", qv::XLSX_S_TEXTE)});
  // A computed height is written as the row's ht attribute with customHeight="1"; three lines in
  // column B give 41.
  EXPECT_NE(f.lignesXml().find("<row r=\"1\" ht=\"41\" customHeight=\"1\">"), std::string::npos) << f.lignesXml();
}

TEST(Xlsx, NomsDOngletsValidesEtDistincts) {
  const std::string quarante(40, 'n');
  // Tab names need several rules. "/", "[" and "]" become "-". Names are cut to 31 UTF-16 units.
  // Names that match ignoring case ("Devis", "DEVIS") get " (2)", and the name is cut to 27 units
  // so the 4-unit suffix still fits in 31. The emoji counts as two units, which leaves room for 29
  // x's.
  const auto r = qv::nomsOngletsXlsx({"a/b[1]", quarante, quarante, "Devis", "DEVIS", "😀" + std::string(30, 'x')});
  EXPECT_EQ(r[0], "a-b-1-");
  EXPECT_EQ(r[1], std::string(31, 'n'));
  EXPECT_EQ(r[2], std::string(27, 'n') + " (2)");
  EXPECT_EQ(r[3], "Devis");
  EXPECT_EQ(r[4], "DEVIS (2)");
  EXPECT_EQ(r[5], "😀" + std::string(29, 'x'));  // 31 UTF-16 units
}

TEST(Xlsx, PaquetDansLOrdreAvecLesFeuillesPresentes) {
  qv::FeuilleXlsx a = qv::_xlsxFeuille("Devis");
  a.ligne({qv::cNombre(1)});
  qv::FeuilleXlsx b = qv::_xlsxFeuille("Besoins");
  // The empty slot is skipped. The two sheets become sheet1 and sheet2 consecutively, whatever
  // their slot, and building twice gives the same bytes.
  const Octets z = qv::_xlsxBytes({a, std::nullopt, b}, qv::_xlsxStyles("€", 2));
  EXPECT_EQ(z, qv::_xlsxBytes({a, std::nullopt, b}, qv::_xlsxStyles("€", 2)));
  std::vector<std::string> ordre;
  const auto p = lireZip(z, &ordre);
  EXPECT_EQ(ordre, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml",
                                             "xl/worksheets/sheet2.xml"}));
  const std::string& wb = p.at("xl/workbook.xml");
  // Sheets take ids 1 and 2 in order. The styles relation follows them as rId3.
  EXPECT_NE(wb.find("<sheets><sheet name=\"Devis\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Besoins\" sheetId=\"2\" "
                    "r:id=\"rId2\"/></sheets><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"),
            std::string::npos);
  EXPECT_NE(p.at("xl/_rels/workbook.xml.rels").find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""),
            std::string::npos);
  EXPECT_EQ(compte(p.at("[Content_Types].xml"), "worksheet+xml"), 2u);
  // rfind(..., 0) == 0 tests a prefix: every part must start with the XML declaration.
  for (const auto& [nom, data] : p) EXPECT_EQ(data.rfind(std::string(qv::xml::DECLARATION), 0), 0u) << nom;
}

// ---- Word processor ----------------------------------------------------------------------

class Docx : public ::testing::Test {};

TEST_F(Docx, ReglagesParDefautEtMarges) {
  // The settings of the default layout are the record's defaults.
  for (const qv::ReglagesDocx& r : {qv::ReglagesDocx{}, qv::reglagesDocx(qv::json::Value::object())}) {
    EXPECT_EQ(r.DOCX_NAVY, "1F3864");
    EXPECT_EQ(r.DOCX_LOT, "E2E5EB");
    // The usable widths are page width minus the left and right margins, in twips. 11906 − 2×1134
    // = 9638 in portrait and 16838 − 2×1134 = 14570 in landscape.
    EXPECT_EQ(r.DOCX_LARGEUR_UTILE, 9638);
    EXPECT_EQ(r.DOCX_LARGEUR_UTILE_PAYSAGE, 14570);
    EXPECT_EQ(std::vector<int>({r.marges.haut, r.marges.bas, r.marges.gauche, r.marges.droite}),
              std::vector<int>({794, 680, 1134, 1134}));
  }
  // Two layouts give two values: taking one leaves the other as it was.
  const qv::ReglagesDocx rouge = qv::reglagesDocx(*qv::json::parse(R"({"couleur":"C0272D","margeGauche":25,"margeDroite":25})"));
  const qv::ReglagesDocx defaut = qv::reglagesDocx(qv::json::Value::object());
  EXPECT_EQ(rouge.DOCX_NAVY, "C0272D");
  // Margins of 25 give 1417 twips each, so 11906 − 2834 = 9072 and 16838 − 2834 = 14004.
  EXPECT_EQ(rouge.DOCX_LARGEUR_UTILE, 9072);
  EXPECT_EQ(rouge.DOCX_LARGEUR_UTILE_PAYSAGE, 14004);
  // The default value read afterwards is unaffected by the earlier custom read.
  EXPECT_EQ(defaut.DOCX_NAVY, "1F3864");
}

TEST_F(Docx, AdaptationDesColonnes) {
  // These widths add up to 9638, so fitting them to 9638 leaves them unchanged.
  const std::vector<int> devis = {500, 4030, 870, 1160, 1400, 1678};
  EXPECT_EQ(qv::_docxAdapterColonnes(devis, 9638), devis);
  // Each width is scaled by 9000/9638 and rounded: 500 becomes 467 and 1400 becomes 1307. The last
  // column takes what remains so the total is exactly 9000: 9000 − 7432 = 1568, where rounding
  // alone would give 1567.
  EXPECT_EQ(qv::_docxAdapterColonnes(devis, 9000), (std::vector<int>{467, 3763, 812, 1083, 1307, 1568}));
  EXPECT_EQ(qv::_docxAdapterColonnes(devis, 9072), (std::vector<int>{471, 3793, 819, 1092, 1318, 1579}));
  // All-zero widths stay zero instead of dividing by a zero total.
  EXPECT_EQ(qv::_docxAdapterColonnes({0, 0}, 500), (std::vector<int>{0, 0}));
  // 1 × 10/1001 would round to 0, but the first column keeps 1 and the last takes the remaining 9.
  EXPECT_EQ(qv::_docxAdapterColonnes({1, 1000}, 10), (std::vector<int>{1, 9}));
}

TEST_F(Docx, RunsEtParagraphes) {
  // The size is given in points and written in half-points, so 7 gives 14, for both sz and szCs.
  // Arial is set for all three font slots.
  EXPECT_EQ(qv::_docxRun("a<b", qv::OptionsRun().gras().couleur("FF0000").taille(7)),
            "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/><w:b/><w:color w:val=\"FF0000\"/>"
            "<w:sz w:val=\"14\"/><w:szCs w:val=\"14\"/></w:rPr><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r>");
  // A newline splits the text into two w:t elements joined by one w:br.
  const std::string deux = qv::_docxRun("ligne 1\nligne 2");
  EXPECT_EQ(compte(deux, "<w:t "), 2u);
  EXPECT_EQ(compte(deux, "<w:br/>"), 1u);
  EXPECT_NE(deux.find("ligne 1</w:t><w:br/><w:t xml:space=\"preserve\">ligne 2"), std::string::npos);
  // An empty text still writes an empty w:t.
  EXPECT_NE(qv::_docxRun("").find("<w:t xml:space=\"preserve\"></w:t>"), std::string::npos);
  EXPECT_EQ(qv::_docxPara("", qv::OptionsPara().bordureBas("1F3864").fond("EEEEEE").avant(10).apres(0).align("both")),
            "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"2\" w:color=\"1F3864\"/></w:pBdr>"
            "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEEEEE\"/>"
            "<w:spacing w:before=\"10\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr></w:p>");
}

TEST_F(Docx, CellulesLignesEtTables) {
  const std::string c = qv::_docxCellule("");
  // A default cell has width 0 in twips and is centered vertically. It still holds a paragraph,
  // which every table cell needs.
  EXPECT_NE(c.find("<w:tcW w:w=\"0\" w:type=\"dxa\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p>"), std::string::npos);
  EXPECT_NE(qv::_docxCellule("<w:p/>", qv::OptionsCellule().largeur(500).fusion(1).fond("F7F9FC").vAlign("top"))
                .find("<w:tcW w:w=\"500\" w:type=\"dxa\"/><w:gridSpan w:val=\"1\"/>"
                      "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F7F9FC\"/><w:vAlign w:val=\"top\"/>"),
            std::string::npos);
  // A header row cannot split across pages, and tblHeader makes it repeat at the top of each page.
  EXPECT_EQ(qv::_docxLigne("", qv::OptionsLigne().entete()), "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr></w:tr>");
  const std::string t = qv::_docxTable("", {100, 200});
  // The table width is the sum of the grid columns, 100 + 200 = 300.
  EXPECT_NE(t.find("<w:tblW w:w=\"300\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
                   "w:color=\"D9D9D9\"/>"),
            std::string::npos);
  EXPECT_NE(t.find("<w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"200\"/></w:tblGrid>"), std::string::npos);
  // Exactly six border edges use the single style.
  EXPECT_EQ(compte(t, "w:val=\"single\""), 6u);
}

}  // namespace

namespace {

// A standard base64 encoder with padding, used to build data URIs for the tests.
std::string base64(const Octets& o) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  std::size_t i = 0;
  // Each full 3-byte group gives four characters. The loop stops with 0, 1 or 2 bytes left over.
  for (; i + 2 < o.size(); i += 3) {
    const std::uint32_t v = (o[i] << 16) | (o[i + 1] << 8) | o[i + 2];
    r += t[v >> 18], r += t[(v >> 12) & 63], r += t[(v >> 6) & 63], r += t[v & 63];
  }
  // One leftover byte gives two characters plus "==", and two leftover bytes give three plus "=".
  if (i + 1 == o.size()) {
    const std::uint32_t v = o[i] << 16;
    r += t[v >> 18], r += t[(v >> 12) & 63], r += "==";
  } else if (i + 2 == o.size()) {
    const std::uint32_t v = (o[i] << 16) | (o[i + 1] << 8);
    r += t[v >> 18], r += t[(v >> 12) & 63], r += t[(v >> 6) & 63], r += '=';
  }
  return r;
}

// A PNG header of the given size (signature, IHDR length, kind, sizes...).
Octets png(std::uint32_t l, std::uint32_t h) {
  // The PNG signature, then the IHDR chunk length 13 and its type.
  Octets o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {l, h}) {
    // Width, then height, written big-endian as PNG stores them.
    for (int k = 3; k >= 0; --k) o.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  // Nine zero bytes fill the rest of IHDR (depth, colour, compression, filter, interlace) and its
  // CRC, which is not computed.
  for (int k = 0; k < 9; ++k) o.push_back(0);
  return o;
}

// A JPEG: SOI, a Huffman table segment (C4, skipped), then a frame header.
Octets jpeg(std::uint8_t sof, std::uint16_t l, std::uint16_t h, bool avecFrame = true) {
  // SOI, then a DHT segment (FFC4) of length 6. The length counts its own two bytes plus the four
  // payload bytes, so a reader must skip it to reach the frame.
  Octets o = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x06, 1, 2, 3, 4};
  if (avecFrame) {
    // The frame segment declares length 17 and precision 8. Height comes before width, as the JPEG
    // frame header orders them, followed by 3 components. The zeros below fill the segment's
    // remaining component bytes.
    o.insert(o.end(), {0xFF, sof, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
                       static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l), 3});
  }
  for (int k = 0; k < 12; ++k) o.push_back(0);
  // EOI ends the stream.
  o.insert(o.end(), {0xFF, 0xD9});
  return o;
}

}  // namespace

TEST(Image, DataUriEtTailleDePngEtDeJpeg) {
  const auto p = qv::_docxImage("data:image/png;base64," + base64(png(620, 180)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ext, "png");
  EXPECT_EQ(p->largeur, 620u);
  EXPECT_EQ(p->hauteur, 180u);
  // Letter case and white space are accepted.
  std::string b = base64(jpeg(0xC2, 300, 100));
  // Puts a newline and a space into the base64 body; decoding must skip them.
  b.insert(8, "\n ");
  // The upper-case scheme and the "jpg" subtype are accepted, and the extension comes out as
  // "jpeg".
  const auto j = qv::_docxImage("DATA:IMAGE/JPG;BASE64," + b);
  ASSERT_TRUE(j);  // progressive frame, Huffman segment skipped
  EXPECT_EQ(j->ext, "jpeg");
  EXPECT_EQ(j->largeur, 300u);
  EXPECT_EQ(j->hauteur, 100u);
  // A baseline frame (C0) is read like the progressive one (C2).
  EXPECT_TRUE(qv::_docxImage("data:image/jpeg;base64," + base64(jpeg(0xC0, 1, 1))));
  // A PNG of the largest size a header can give: 64-bit arithmetic.
  const auto g = qv::_docxImage("data:image/png;base64," + base64(png(0xFFFFFFFF, 1)));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->largeur, 0xFFFFFFFFull);
}

TEST(Image, RienPourCeQuiNEstPasUnPngOuUnJpegLisible) {
  // GIF is refused for the logo, although dimensionsImage reads GIF sizes further down.
  const Octets gif = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 20, 0, 0, 0, 0};
  const Octets petit = png(5, 5);
  // The refused inputs are: empty, unsupported types, a JPEG without a frame, a zero width, and a
  // PNG cut inside its width field. Also refused are bad base64 characters, one lone base64
  // character, no ";base64" marker, no "data:" prefix, and decoded bytes that are no image.
  const std::vector<std::string> refuses = {
      "",
      "data:image/gif;base64," + base64(gif),
      "data:image/svg+xml;base64," + base64({'<', 's', 'v', 'g', '>'}),
      "data:image/jpeg;base64," + base64(jpeg(0xC0, 5, 5, false)),  // no frame header
      "data:image/jpeg;base64," + base64(jpeg(0xC0, 0, 5)),         // width 0
      "data:image/png;base64," + base64(Octets(petit.begin(), petit.begin() + 20)),  // cut
      "data:image/png;base64,@@@@",
      "data:image/png;base64,A",
      "data:image/png," + base64(png(5, 5)),
      "image/png;base64," + base64(png(5, 5)),
      "data:image/png;base64," + base64({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
  };
  for (const std::string& r : refuses) EXPECT_FALSE(qv::_docxImage(r)) << r;
  // A segment length that points past the end stops the scan.
  Octets coupe = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(qv::_docxImage("data:image/jpeg;base64," + base64(coupe)));
  // The reason is empty both when there is no logo and when the logo is accepted. Otherwise it
  // names the GIF format or says the data is not an image.
  EXPECT_EQ(qv::raisonLogoNonRepris(""), "");
  EXPECT_EQ(qv::raisonLogoNonRepris("data:image/png;base64," + base64(png(5, 5))), "");
  EXPECT_NE(qv::raisonLogoNonRepris("data:image/gif;base64," + base64(gif)).find("GIF"), std::string::npos);
  EXPECT_NE(qv::raisonLogoNonRepris("data:text/plain;base64,AAAA").find("n'est pas une image"), std::string::npos);
}

TEST(Image, DimensionsDesQuatreFormatsSansLirePasseLaFin) {
  // GIF stores width and height as 16-bit little-endian after its 6-byte signature: 0x012C = 300
  // and 0x0064 = 100.
  const Octets gif = {'G', 'I', 'F', '8', '7', 'a', 0x2C, 0x01, 0x64, 0x00};
  EXPECT_EQ(qv::dimensionsImage(gif).largeur, 300u);
  EXPECT_EQ(qv::dimensionsImage(gif).hauteur, 100u);
  // A VP8X chunk stores width − 1 and height − 1 as 24-bit little-endian values after 4 flag
  // bytes. 0x00012B = 299 gives 300, and 0x000063 = 99 gives 100.
  Octets webpX = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0,
                  0x2B, 0x01, 0x00, 0x63, 0x00, 0x00};
  EXPECT_EQ(qv::dimensionsImage(webpX).largeur, 300u);
  EXPECT_EQ(qv::dimensionsImage(webpX).hauteur, 100u);
  // Every prefix of every header is read without going past its end.
  for (const Octets& o : {png(7, 9), jpeg(0xC1, 7, 9), gif, webpX}) {
    // Every strictly shorter prefix, down to empty, must give both sizes or neither, never only
    // one.
    for (std::size_t n = 0; n < o.size(); ++n) {
      const Octets prefixe(o.begin(), o.begin() + static_cast<long>(n));
      const qv::DimensionsImage d = qv::dimensionsImage(prefixe);
      EXPECT_TRUE((d.largeur == 0) == (d.hauteur == 0));
    }
  }
}

TEST_F(Docx, ParagrapheImageALaHauteurDemandee) {
  qv::ImageDocx img;
  img.ext = "png";
  img.largeur = 620;
  img.hauteur = 180;
  // An image height of 1.5 becomes 540000 EMU at 360000 EMU per centimetre. The width keeps the
  // 620:180 ratio: 540000 × 620 / 180 = 1860000.
  const std::string p = qv::_docxParaImage(img, 1.5);
  EXPECT_NE(p.find("<wp:extent cx=\"1860000\" cy=\"540000\"/>"), std::string::npos);
  // The image is referenced as rId5, the id the package's document relations give the logo.
  EXPECT_NE(p.find("<a:blip r:embed=\"rId5\"/>"), std::string::npos);
  EXPECT_NE(p.find("<w:pPr><w:spacing w:after=\"40\"/></w:pPr>"), std::string::npos);
}

TEST_F(Docx, PiedsDePage) {
  const qv::PiedSociete pied{"Bâti Sud — 1 rue A", "SIRET 123"};
  // Company lines and the client mention are joined by line breaks in one run, with the ampersand
  // escaped. The rule above them is light grey.
  const std::string client = qv::_docxPiedClientXml(pied, {true, "Confidentiel & privé"});
  EXPECT_NE(client.find("Bâti Sud — 1 rue A</w:t><w:br/><w:t xml:space=\"preserve\">SIRET 123</w:t><w:br/>"
                        "<w:t xml:space=\"preserve\">Confidentiel &amp; privé"),
            std::string::npos);
  EXPECT_NE(client.find("w:color=\"CCCCCC\""), std::string::npos);
  const std::string seul = qv::_docxPiedClientXml(pied, {false, ""});
  // With coordinates off and no mention, only the rule's paragraph remains.
  EXPECT_EQ(compte(seul, "<w:p>"), 1u);  // the rule alone
  const std::string interne = qv::_docxPiedInterneXml(pied, {true, ""});
  // The internal footer puts its own notice after the company's last line, separated by a dash.
  EXPECT_NE(interne.find("SIRET 123 — Document interne, usage strictement professionnel"), std::string::npos);
  const std::string sansCoord = qv::_docxPiedInterneXml(pied, {false, "M"});
  // Without coordinates the company lines are left out, but the mention still gives three
  // paragraphs.
  EXPECT_EQ(sansCoord.find("SIRET"), std::string::npos);
  EXPECT_NE(sansCoord.find("<w:spacing w:before=\"60\" w:after=\"60\""), std::string::npos);
  EXPECT_EQ(compte(sansCoord, "<w:p>"), 3u);
}

TEST_F(Docx, PaquetAvecEtSansLogo) {
  qv::ImageDocx img;
  // These bytes are stored in the package as the media part.
  img.octets = png(4, 2);
  img.ext = "png";
  img.largeur = 4;
  img.hauteur = 2;
  const std::vector<std::string> corps = {qv::_docxPara(qv::_docxRun("Bonjour"))};
  std::vector<std::string> ordre;
  // The logo goes last, under word/media. The footer part is the declaration followed by the given
  // XML unchanged.
  const auto avec = lireZip(qv::_docxAssemblerPaquetInterne(corps, img, qv::MargesTwips{}, "<w:ftr/>"), &ordre);
  EXPECT_EQ(ordre, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                                             "word/footer1.xml", "word/_rels/document.xml.rels", "word/media/logo.png"}));
  EXPECT_NE(avec.at("[Content_Types].xml").find("<Default Extension=\"png\" ContentType=\"image/png\"/>"), std::string::npos);
  EXPECT_NE(avec.at("word/_rels/document.xml.rels").find("Id=\"rId5\""), std::string::npos);
  EXPECT_EQ(avec.at("word/footer1.xml"), std::string(qv::xml::DECLARATION) + "<w:ftr/>");
  // The section points at the footer as rId2 and uses A4 portrait in twips. The default margins
  // are 794 top, 1134 sides and 680 bottom, with the footer 454 from the page edge.
  EXPECT_NE(avec.at("word/document.xml")
                .find("<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId2\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                      "<w:pgMar w:top=\"794\" w:right=\"1134\" w:bottom=\"680\" w:left=\"1134\" w:header=\"0\" "
                      "w:footer=\"454\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>"),
            std::string::npos);
  ordre.clear();
  // Without a logo there are six parts and no image content type. Landscape swaps the page sizes
  // and adds the orientation.
  const auto sans = lireZip(qv::_docxAssemblerPaquetInterne(corps, std::nullopt, qv::MargesTwips{},
                                                            qv::_docxPiedInterneXml({"L1", "L2"}, {}), qv::OptionsPaquet().paysage()),
                            &ordre);
  EXPECT_EQ(ordre.size(), 6u);
  EXPECT_EQ(sans.at("[Content_Types].xml").find("image/"), std::string::npos);
  EXPECT_NE(sans.at("word/document.xml").find("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"), std::string::npos);
  EXPECT_NE(sans.at("word/footer1.xml").find("Document interne, usage strictement professionnel"), std::string::npos);
}
