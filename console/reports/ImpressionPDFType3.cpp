/*
 * Redraws the embedded TrueType CID fonts of chosen families as Type 3 fonts inside an open QPDF
 * document. The font objects are converted first: outlines, widths and texts are read from the
 * font and cut into slices of 256 glyphs. Page and form contents are then passed through a token
 * filter that turns the two-byte codes of the old font into one-byte codes, switching fonts where
 * a string crosses slices. Last, the first slice replaces the old font object under its number.
 * Slicing and re-encoding must divide codes the same way, and a content stream must be filtered
 * once only.
 */
#include "console/reports/ImpressionPDFType3.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>

// The shared-pointer forms of qpdf 11, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace
{
// A simple font has one-byte codes, hence 256. Convertir cuts its slices by this number and Suites
// divides codes by it: CID 300 is code 44 of the second font (300 = 256 + 44).
constexpr int GlyphesParPolice = 256;
// Glyph space: a thousand units to the em, as the CID font's widths are given.
constexpr double UnitesParEm = 1000.0;

using TJeton = QPDFTokenizer::Token;

// A number as content streams write it: at most two decimals, no trailing zeros.
std::string Nombre(double AValeur)
{
  // A number too long for this buffer makes to_chars fail; the text is then empty and the function
  // returns "0".
  char tampon[48];
  const double arrondi = std::round(AValeur * 100.0) / 100.0;
  // A tiny negative value rounds to minus zero; the test replaces it with plain zero so that "-0"
  // is not written.
  const auto [fin, erreur] = std::to_chars(tampon, tampon + sizeof tampon, arrondi == 0 ? 0.0 : arrondi,
                                           std::chars_format::fixed, 2);
  // The two decimals are present at this point, so stripping zeros stops at the point at the
  // latest: "100.00" becomes "100." and then "100", not "1".
  std::string r(tampon, erreur == std::errc() ? fin : tampon);
  while (!r.empty() && r.back() == '0') r.pop_back();
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r.empty() ? "0" : r;
}

// Writes bytes as a PDF hexadecimal string, brackets included: the byte 2C gives "<2C>". The loop
// reads unsigned values, since a negative char would index outside the digit table.
std::string Hexa(const std::string& AOctets)
{
  static constexpr char chiffres[] = "0123456789ABCDEF";
  std::string r = "<";
  for (unsigned char c : AOctets)
  {
    r += chiffres[c >> 4];
    r += chiffres[c & 15];
  }
  return r + ">";
}

// The stream's bytes with general-purpose filters such as Flate undone. qpdf throws when the
// stream cannot be decoded that way, and nothing here catches it.
std::string Donnees(QPDFObjectHandle AFlux)
{
  const std::shared_ptr<Buffer> b = AFlux.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

std::string Compresser(const std::string& AOctets)
{
  Pl_Buffer tampon("type3");
  Pl_Flate flate("type3", &tampon, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(AOctets.data()), AOctets.size());
  // finish() pushes out what the compressor still holds and completes the buffer behind it; the
  // buffer can be taken only after that.
  flate.finish();
  const std::shared_ptr<Buffer> b = tampon.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// Sets a stream's data, Flate-compressed when asked.
void RemplacerDonnees(QPDFObjectHandle AFlux, const std::string& AOctets, bool ACompresser)
{
  // The filter entry must describe the bytes just given. The null values of the uncompressed case
  // remove a /Filter and /DecodeParms left from the previous data, which would otherwise be
  // applied to plain bytes.
  if (ACompresser)
    AFlux.replaceStreamData(Compresser(AOctets), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  else
    AFlux.replaceStreamData(AOctets, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

QPDFObjectHandle NouveauFlux(QPDF& APdf, const std::string& AOctets, bool ACompresser)
{
  QPDFObjectHandle flux = QPDFObjectHandle::newStream(&APdf);
  RemplacerDonnees(flux, AOctets, ACompresser);
  return flux;
}

// Reads two bytes, high byte first. The caller makes sure that APosition + 1 is inside the string.
// The casts keep bytes above 127 from being sign-extended into the result.
std::uint32_t LireU16BE(const std::string& A, std::size_t APosition)
{
  return static_cast<std::uint32_t>(static_cast<unsigned char>(A[APosition]) << 8 |
                                    static_cast<unsigned char>(A[APosition + 1]));
}

// The widths of a CID font (/W and /DW), in thousandths of an em, for the CIDs below ANombre.
std::vector<double> LargeursCid(QPDFObjectHandle ACid, std::size_t ANombre)
{
  QPDFObjectHandle dw = ACid.getKey("/DW");
  // CIDs that /W does not mention keep the default width, which is 1000 in the PDF format when /DW
  // is absent.
  std::vector<double> r(ANombre, dw.isNumber() ? dw.getNumericValue() : 1000.0);
  QPDFObjectHandle w = ACid.getKey("/W");
  if (!w.isArray()) return r;
  const int n = w.getArrayNItems();
  // /W mixes two forms: a first CID with a list of widths, or a first and last CID with one width.
  // [3 [500 600] 10 12 250] gives 500 to CID 3, 600 to CID 4 and 250 to CIDs 10 to 12. An entry of
  // neither form ends the reading, and the widths found so far are kept.
  for (int i = 0; i + 1 < n;)
  {
    QPDFObjectHandle premier = w.getArrayItem(i), suite = w.getArrayItem(i + 1);
    if (!premier.isInteger()) break;
    const long long c = premier.getIntValue();
    if (suite.isArray())
    {
      for (int k = 0; k < suite.getArrayNItems(); ++k)
        if (c + k >= 0 && static_cast<std::size_t>(c + k) < ANombre && suite.getArrayItem(k).isNumber())
          r[static_cast<std::size_t>(c + k)] = suite.getArrayItem(k).getNumericValue();
      i += 2;
    }
    else if (suite.isInteger() && i + 2 < n && w.getArrayItem(i + 2).isNumber())
    {
      const double largeur = w.getArrayItem(i + 2).getNumericValue();
      // Both ends are clamped to the table, so a range reaching far past the last glyph costs no
      // extra turns.
      for (long long k = std::max(c, 0LL); k <= suite.getIntValue() && static_cast<std::size_t>(k) < ANombre; ++k)
        r[static_cast<std::size_t>(k)] = largeur;
      i += 3;
    }
    else
      break;
  }
  return r;
}

// The text of each CID (UTF-16BE bytes) from a ToUnicode map with two-byte codes, for the
// CIDs below ANombre: bfchar pairs and bfrange triples (a first text incremented, or a list).
std::vector<std::string> TextesCid(const std::string& ACMap, std::size_t ANombre)
{
  // Works in two passes: the map is first cut into words and decoded strings, then the words
  // select how the strings that follow are read. CIDs the map does not name keep an empty text.
  std::vector<std::string> r(ANombre);
  // Tokens: hexadecimal strings (decoded), "[", "]" and words.
  struct TMot
  {
    bool Hexa;
    std::string Valeur;
  };
  std::vector<TMot> mots;
  for (std::size_t i = 0; i < ACMap.size();)
  {
    const char c = ACMap[i];
    if (c == '<' && i + 1 < ACMap.size() && ACMap[i + 1] != '<')
    {
      const std::size_t fin = ACMap.find('>', i);
      // An unclosed string ends the cutting; the words already collected are still used.
      if (fin == std::string::npos) break;
      std::string chiffres;
      for (std::size_t k = i + 1; k < fin; ++k)
        if (std::isxdigit(static_cast<unsigned char>(ACMap[k]))) chiffres += ACMap[k];
      // A missing last digit counts as zero, as in PDF strings: <ABC> is the bytes AB C0.
      if (chiffres.size() % 2) chiffres += '0';
      std::string octets;
      for (std::size_t k = 0; k < chiffres.size(); k += 2)
        octets += static_cast<char>(std::stoi(chiffres.substr(k, 2), nullptr, 16));
      mots.push_back({true, octets});
      i = fin + 1;
    }
    else if (c == '[' || c == ']')
    {
      mots.push_back({false, std::string(1, c)});
      ++i;
    }
    else if (std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>')
      ++i;
    else
    {
      std::size_t fin = i;
      while (fin < ACMap.size() && !std::isspace(static_cast<unsigned char>(ACMap[fin])) && ACMap[fin] != '<' &&
             ACMap[fin] != '[' && ACMap[fin] != ']')
        ++fin;
      mots.push_back({false, ACMap.substr(i, fin - i)});
      i = fin;
    }
  }
  // Codes of other than two bytes become -1, which poser refuses along with codes past the table
  // and empty texts.
  const auto code = [](const std::string& A) -> long long
  { return A.size() == 2 ? static_cast<long long>(LireU16BE(A, 0)) : -1; };
  const auto poser = [&](long long ACode, const std::string& ATexte)
  {
    if (ACode >= 0 && static_cast<std::size_t>(ACode) < ANombre && !ATexte.empty())
      r[static_cast<std::size_t>(ACode)] = ATexte;
  };
  // The same strings mean pairs in one block and ranges in another, so the last "begin" word
  // decides. Strings outside both, such as those of the code space range, are skipped.
  enum { Hors, Caracteres, Plages } section = Hors;
  for (std::size_t i = 0; i < mots.size();)
  {
    const TMot& m = mots[i];
    if (!m.Hexa)
    {
      if (m.Valeur == "beginbfchar") section = Caracteres;
      else if (m.Valeur == "beginbfrange") section = Plages;
      else if (m.Valeur == "endbfchar" || m.Valeur == "endbfrange") section = Hors;
      ++i;
      continue;
    }
    if (section == Caracteres && i + 1 < mots.size() && mots[i + 1].Hexa)
    {
      poser(code(m.Valeur), mots[i + 1].Valeur);
      i += 2;
    }
    else if (section == Plages && i + 2 < mots.size() && mots[i + 1].Hexa)
    {
      const long long debut = code(m.Valeur), fin = code(mots[i + 1].Valeur);
      if (mots[i + 2].Hexa)
      {
        // The text's last byte counts up along the range.
        std::string texte = mots[i + 2].Valeur;
        // With <0010> <0012> <0041>, CIDs 16, 17 and 18 receive 0041, 0042 and 0043, that is A, B
        // and C. The test on ANombre keeps a long range from running past the table.
        for (long long c = debut; c >= 0 && c <= fin && static_cast<std::size_t>(c) < ANombre; ++c)
        {
          poser(c, texte);
          if (!texte.empty()) texte.back() = static_cast<char>(texte.back() + 1);
        }
        i += 3;
      }
      else if (mots[i + 2].Valeur == "[")
      {
        std::size_t k = i + 3;
        // Texts beyond the end of the range are still stepped over, though not stored, so that k
        // reaches the closing bracket and reading resumes after it.
        for (long long c = debut; k < mots.size() && mots[k].Hexa; ++c, ++k)
          if (c <= fin) poser(c, mots[k].Valeur);
        i = k + 1;
      }
      else
        i += 3;
    }
    else
      ++i;
  }
  return r;
}

// Builds the ToUnicode map of one Type 3 font from (code, UTF-16BE text) pairs. Its code space is
// a single byte, <00> to <FF>, because the re-encoded text uses one byte a glyph.
std::string CMapUnicode(const std::vector<std::pair<int, std::string>>& ATextes)
{
  std::string r = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                  "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                  "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // At most a hundred entries a block.
  for (std::size_t i = 0; i < ATextes.size(); i += 100)
  {
    // A full font of 256 texts is written as blocks of 100, 100 and 56; the count in front of a
    // block must equal its number of lines.
    const std::size_t n = std::min<std::size_t>(100, ATextes.size() - i);
    r += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k)
      r += Hexa(std::string(1, static_cast<char>(ATextes[k].first))) + " " + Hexa(ATextes[k].second) + "\n";
    r += "endbfchar\n";
  }
  return r + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The procedure of one glyph: its width and box, then its outline filled (nonzero winding,
// as TrueType outlines are drawn) in the colour of the text.
std::string ProcedureGlyphe(const QPainterPath& AContour, double ALargeur, QRectF& ABoite)
{
  // A glyph without outline, such as a space, still needs its width. It draws nothing and leaves
  // ABoite alone.
  if (AContour.isEmpty()) return Nombre(ALargeur) + " 0 0 0 0 0 d1\n";
  // Qt's y axis points down from the baseline; glyph space's points up.
  const QRectF b = AContour.boundingRect();
  // ABoite gathers the box of the whole font over successive calls. Flipping y swaps the edges: a
  // Qt box from -700 to 10 becomes -10 to 700, so top() of the result holds the lowest y.
  ABoite = ABoite.isNull() ? QRectF(b.left(), -b.bottom(), b.width(), b.height())
                           : ABoite.united(QRectF(b.left(), -b.bottom(), b.width(), b.height()));
  // The d1 operator declares width and box and leaves the colour to the text being shown. Rounding
  // outwards keeps the outline inside the declared box; marks outside it may be drawn wrongly by
  // readers.
  std::string r = Nombre(ALargeur) + " 0 " + Nombre(std::floor(b.left())) + " " + Nombre(std::floor(-b.bottom())) + " " +
                  Nombre(std::ceil(b.right())) + " " + Nombre(std::ceil(-b.top())) + " d1\n";
  const auto point = [](const QPainterPath::Element& E) { return Nombre(E.x) + " " + Nombre(-E.y); };
  bool ouvert = false;
  for (int i = 0; i < AContour.elementCount(); ++i)
  {
    const QPainterPath::Element e = AContour.elementAt(i);
    if (e.isMoveTo())
    {
      // A Qt path has no closing element, so a contour is closed when the next one starts, and the
      // last one after the loop.
      if (ouvert) r += "h\n";
      r += point(e) + " m\n";
      ouvert = true;
    }
    else if (e.isLineTo())
      r += point(e) + " l\n";
    else if (e.isCurveTo() && i + 2 < AContour.elementCount())
    {
      // Qt stores a cubic curve as three consecutive elements, two control points and the end
      // point. All three are written here, hence the jump over the following two.
      r += point(e) + " " + point(AContour.elementAt(i + 1)) + " " + point(AContour.elementAt(i + 2)) + " c\n";
      i += 2;
    }
  }
  if (ouvert) r += "h\n";
  return r + "f\n";
}

// A CID TrueType font of one of the families, with what its Type 3 form is made of; an
// invalid conversion for any other font.
struct TConversion
{
  // The font converted, kept for its object number: the first of Polices is later stored under it.
  // It is set only when the conversion succeeds.
  QPDFObjectHandle Type0;
  std::vector<QPDFObjectHandle> Polices;  // the Type 3 fonts, 256 glyphs each
};

// Tells whether a font can be converted, and fills the three results, which are of use only when
// it returns true. Identity-H is required because the text filter takes the two-byte codes as CIDs
// directly. The family is compared exactly, with the name held in the font program and not with
// /BaseFont.
bool PoliceCidDe(QPDFObjectHandle AFont, const std::set<std::string>& AFamilles, QRawFont& ARaw,
                 QPDFObjectHandle& ACid, QPDFObjectHandle& ADescripteur)
{
  if (!AFont.isDictionary() || !AFont.getKey("/Subtype").isNameAndEquals("/Type0") ||
      !AFont.getKey("/Encoding").isNameAndEquals("/Identity-H"))
    return false;
  QPDFObjectHandle descendantes = AFont.getKey("/DescendantFonts");
  if (!descendantes.isArray() || descendantes.getArrayNItems() != 1) return false;
  ACid = descendantes.getArrayItem(0);
  if (!ACid.isDictionary() || !ACid.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) return false;
  ADescripteur = ACid.getKey("/FontDescriptor");
  if (!ADescripteur.isDictionary() || !ADescripteur.getKey("/FontFile2").isStream()) return false;
  const std::string programme = Donnees(ADescripteur.getKey("/FontFile2"));
  // Loaded at 1000 pixels to the em, the font gives outlines already in glyph space. Hinting is
  // off so that they are not fitted to a pixel grid.
  ARaw = QRawFont(QByteArray(programme.data(), static_cast<qsizetype>(programme.size())), UnitesParEm,
                  QFont::PreferNoHinting);
  return ARaw.isValid() && AFamilles.count(ARaw.familyName().toStdString()) != 0;
}

TConversion Convertir(QPDF& APdf, QPDFObjectHandle AFont, const std::set<std::string>& AFamilles, bool ACompresser)
{
  TConversion r;
  QRawFont raw;
  QPDFObjectHandle cid, descripteur;
  if (!PoliceCidDe(AFont, AFamilles, raw, cid, descripteur)) return r;
  // The glyphs of the embedded program (a subset: those the document shows).
  const QByteArray maxp = raw.fontTable("maxp");
  // The glyph count is the 16-bit number at offset 4 of the maxp table, so six bytes are needed.
  // Bytes 01 2C mean 300 glyphs.
  if (maxp.size() < 6) return r;
  const std::size_t glyphes = static_cast<std::size_t>(static_cast<unsigned char>(maxp[4]) << 8 |
                                                       static_cast<unsigned char>(maxp[5]));
  if (glyphes == 0) return r;
  // A CID is its glyph, unless a map says otherwise.
  std::vector<std::uint32_t> gid(glyphes);
  for (std::size_t i = 0; i < glyphes; ++i) gid[i] = static_cast<std::uint32_t>(i);
  if (QPDFObjectHandle carte = cid.getKey("/CIDToGIDMap"); carte.isStream())
  {
    const std::string octets = Donnees(carte);
    // The map holds two bytes per CID. One shorter than the glyph count leaves the remaining CIDs
    // on their own number.
    for (std::size_t i = 0; i < glyphes && 2 * i + 1 < octets.size(); ++i) gid[i] = LireU16BE(octets, 2 * i);
  }
  const std::vector<double> largeurs = LargeursCid(cid, glyphes);
  QPDFObjectHandle toUnicode = AFont.getKey("/ToUnicode");
  const std::vector<std::string> textes =
      toUnicode.isStream() ? TextesCid(Donnees(toUnicode), glyphes) : std::vector<std::string>(glyphes);
  const std::string nom = AFont.getKey("/BaseFont").isName() ? AFont.getKey("/BaseFont").getName() : "/Type3";

  // One Type 3 font per slice: 600 glyphs give fonts of 256, 256 and 88. The order in Polices is
  // the slice number, which the text filter uses as an index.
  for (std::size_t premier = 0; premier < glyphes; premier += GlyphesParPolice)
  {
    const std::size_t n = std::min<std::size_t>(GlyphesParPolice, glyphes - premier);
    QPDFObjectHandle procedures = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    std::vector<std::pair<int, std::string>> unicode;
    QRectF boite;
    // This leading number says which code the first name stands for; the names appended after it
    // take the following codes.
    differences.appendItem(QPDFObjectHandle::newInteger(0));
    for (std::size_t c = 0; c < n; ++c)
    {
      const std::size_t g = premier + c;
      const std::string glyphe = "/g" + std::to_string(c);
      procedures.replaceKey(glyphe, NouveauFlux(APdf, ProcedureGlyphe(raw.pathForGlyph(gid[g]), largeurs[g], boite),
                                                ACompresser));
      differences.appendItem(QPDFObjectHandle::newName(glyphe));
      // The same width goes into the glyph's procedure and here; the two must agree in a Type 3
      // font.
      widths.appendItem(QPDFObjectHandle::newReal(largeurs[g], 2, true));
      if (!textes[g].empty()) unicode.emplace_back(static_cast<int>(c), textes[g]);
    }
    QPDFObjectHandle encodage = QPDFObjectHandle::newDictionary();
    encodage.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
    encodage.replaceKey("/Differences", differences);
    // The descriptor stays, without the program the glyphs no longer come from.
    QPDFObjectHandle desc = descripteur.shallowCopy();
    for (const char* cle : {"/FontFile", "/FontFile2", "/FontFile3", "/CIDSet"}) desc.removeKey(cle);
    desc.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));  // symbolic

    QPDFObjectHandle police = QPDFObjectHandle::newDictionary();
    police.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    police.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type3"));
    // Not part of a Type 3 font, which readers then name after it.
    police.replaceKey("/BaseFont", QPDFObjectHandle::newName(nom));
    police.replaceKey("/Name", QPDFObjectHandle::newName(nom));
    // In this flipped box top() is the lower edge and bottom() the upper one, which gives the
    // order lower left, upper right that the rectangle wants.
    police.replaceKey("/FontBBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                       std::floor(boite.left()), std::floor(boite.top()), std::ceil(boite.right()),
                                       std::ceil(boite.bottom()))));
    // The inverse of UnitesParEm: a thousand glyph units make one unit of text space. Changing one
    // requires changing the other.
    police.replaceKey("/FontMatrix", QPDFObjectHandle::parse("[0.001 0 0 0.001 0 0]"));
    police.replaceKey("/CharProcs", procedures);
    police.replaceKey("/Encoding", encodage);
    police.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(0));
    police.replaceKey("/LastChar", QPDFObjectHandle::newInteger(static_cast<long long>(n) - 1));
    police.replaceKey("/Widths", widths);
    police.replaceKey("/FontDescriptor", APdf.makeIndirectObject(desc));
    police.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    if (!unicode.empty()) police.replaceKey("/ToUnicode", NouveauFlux(APdf, CMapUnicode(unicode), ACompresser));
    r.Polices.push_back(police);
  }
  r.Type0 = AFont;
  return r;
}

// The content of a page or form, with the text of the converted fonts re-encoded. The
// font in use is followed through Tf, q and Q; its size comes from its Tf.
class TFiltreTexte : public QPDFObjectHandle::TokenFilter
{
public:
  // Resource name of a converted font -> the resource names of its Type 3 fonts.
  explicit TFiltreTexte(const std::map<std::string, std::vector<std::string>>& ANoms) : FNoms(ANoms) {}

  // In a content stream operands come before their operator. They are therefore held back until
  // the operator arrives and shows whether they can pass unchanged or must be rewritten.
  void handleToken(const TJeton& AJeton) override
  {
    if (AJeton.getType() == QPDFTokenizer::tt_word)
      Operateur(AJeton);
    else if (AJeton.getType() == QPDFTokenizer::tt_eof)
      Vider();
    else
      FEnAttente.push_back(AJeton);
  }
  void handleEOF() override { Vider(); }

private:
  // The part of the graphics state followed here. The size is kept as written in the stream, so
  // that a font selection added later repeats it without rounding.
  struct TEtat
  {
    std::string Police, Taille;
  };

  void Vider()
  {
    for (const TJeton& j : FEnAttente) writeToken(j);
    FEnAttente.clear();
  }

  // Updates the followed state, then writes operands and operator unchanged, except for text shown
  // in a converted font. Tf also passes unchanged, since its resource name will lead to the first
  // Type 3 font.
  void Operateur(const TJeton& AOperateur)
  {
    const std::string& op = AOperateur.getValue();
    if (op == "q")
      FPile.push_back(FEtat);
    else if (op == "Q" && !FPile.empty())
    {
      FEtat = FPile.back();
      FPile.pop_back();
    }
    else if (op == "Tf")
    {
      // Cleared first, so that nothing of the previous font survives. "/F1 12 Tf" gives the font
      // /F1 and the size 12.
      FEtat = {};
      for (const TJeton& j : FEnAttente)
        if (j.getType() == QPDFTokenizer::tt_name)
          FEtat.Police = j.getValue();
        else if (j.getType() == QPDFTokenizer::tt_integer || j.getType() == QPDFTokenizer::tt_real)
          FEtat.Taille = j.getRawValue();
    }
    else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"")
    {
      auto police = FNoms.find(FEtat.Police);
      if (police != FNoms.end() && !FEtat.Taille.empty())
      {
        Montrer(police->second, op);
        // Montrer has already written the replacement and emptied the waiting operands; going on
        // would write the old operator as well.
        return;
      }
    }
    Vider();
    writeToken(AOperateur);
  }

  // The codes of a string: (font, one byte a glyph) runs.
  static std::vector<std::pair<std::size_t, std::string>> Suites(const std::string& AOctets)
  {
    std::vector<std::pair<std::size_t, std::string>> r;
    // Takes two bytes at a time; a lone last byte is not a code and is left out. The bytes 00 41
    // 01 2C are the codes 65 and 300, so the runs are byte 41 in font 0 and byte 2C in font 1.
    for (std::size_t i = 0; i + 1 < AOctets.size(); i += 2)
    {
      const std::uint32_t code = LireU16BE(AOctets, i);
      const std::size_t police = code / GlyphesParPolice;
      if (r.empty() || r.back().first != police) r.emplace_back(police, std::string());
      r.back().second += static_cast<char>(code % GlyphesParPolice);
    }
    return r;
  }

  // "/Name size Tf" of one of the Type 3 fonts.
  std::string Selection(const std::vector<std::string>& ANoms, std::size_t APolice) const
  {
    const std::string& nom = APolice < ANoms.size() ? ANoms[APolice] : ANoms.front();
    // Goes through a name object so that special characters in the resource name are escaped
    // again.
    return QPDFObjectHandle::newName(nom).unparse() + " " + FEtat.Taille + " Tf";
  }

  // The text-showing operator re-encoded; the first Type 3 font, the one the resource name
  // now gives, is selected again after another was needed.
  void Montrer(const std::vector<std::string>& ANoms, const std::string& AOperateur)
  {
    std::string avant;
    std::vector<std::string> nombres;
    std::vector<TJeton> elements;  // strings, and the numbers of a TJ array
    bool dansTableau = false;
    for (const TJeton& j : FEnAttente)
    {
      switch (j.getType())
      {
        case QPDFTokenizer::tt_space:
        case QPDFTokenizer::tt_comment:
          // The white space and comments before the operands are kept, which also separates the
          // new text from the operator written before it.
          if (!dansTableau && elements.empty() && nombres.empty()) avant += j.getRawValue();
          break;
        case QPDFTokenizer::tt_array_open: dansTableau = true; break;
        case QPDFTokenizer::tt_array_close: dansTableau = false; break;
        case QPDFTokenizer::tt_integer:
        case QPDFTokenizer::tt_real:
          // Inside an array a number is a spacing and its place among the strings matters;
          // outside, it is an operand of the " operator.
          if (dansTableau) elements.push_back(j);
          else nombres.push_back(j.getRawValue());
          break;
        case QPDFTokenizer::tt_string: elements.push_back(j); break;
        default: break;
      }
    }
    FEnAttente.clear();
    std::vector<std::string> sortie;
    // ' and " are a move to the next line (with the spacings of ") and a Tj.
    if (AOperateur == "\"" && nombres.size() >= 2)
      sortie.insert(sortie.end(), {nombres[0] + " Tw", nombres[1] + " Tc"});
    if (AOperateur == "'" || AOperateur == "\"") sortie.push_back("T*");
    // Font 0 is the one in force on entry, because Tf selected it and this method selects it again
    // before leaving. A font change is thus written only when a run needs another one.
    std::size_t courante = 0;
    const auto choisir = [&](std::size_t APolice)
    {
      if (APolice == courante) return;
      sortie.push_back(Selection(ANoms, APolice));
      courante = APolice;
    };
    if (AOperateur == "TJ")
    {
      // One array per run of one font, the spacings kept in their places.
      std::string tableau;
      for (const TJeton& j : elements)
      {
        if (j.getType() != QPDFTokenizer::tt_string)
        {
          tableau += (tableau.empty() ? "" : " ") + j.getRawValue();
          continue;
        }
        // With /F1 at size 12, [<0041> -20 <012C>] TJ becomes [<41> -20] TJ /F1T3_1 12 Tf [<2C>]
        // TJ /F1 12 Tf. The open array must be closed before the font changes, since a TJ array
        // cannot contain a font selection.
        for (const auto& [police, codes] : Suites(j.getValue()))
        {
          if (police != courante && !tableau.empty())
          {
            sortie.push_back("[" + tableau + "] TJ");
            tableau.clear();
          }
          choisir(police);
          tableau += Hexa(codes);
        }
      }
      sortie.push_back("[" + tableau + "] TJ");
    }
    else
    {
      const auto suites = Suites(elements.empty() ? std::string() : elements.back().getValue());
      for (const auto& [police, codes] : suites)
      {
        choisir(police);
        sortie.push_back(Hexa(codes) + " Tj");
      }
      // An empty string has no runs; an empty Tj is written so that the operator keeps a
      // counterpart.
      if (suites.empty()) sortie.push_back("<> Tj");
    }
    if (courante != 0) sortie.push_back(Selection(ANoms, 0));
    std::string texte = avant;
    for (std::size_t i = 0; i < sortie.size(); ++i) texte += (i ? " " : "") + sortie[i];
    write(texte);
  }

  // A reference: the map must outlive the filter, as it does in Filtrer.
  const std::map<std::string, std::vector<std::string>>& FNoms;
  std::vector<TJeton> FEnAttente;
  TEtat FEtat;
  std::vector<TEtat> FPile;
};

// In a resource dictionary: the names of the converted fonts and of their Type 3 fonts,
// those past the first added beside them.
std::map<std::string, std::vector<std::string>> NomsDansRessources(
    QPDFObjectHandle ARessources, const std::map<QPDFObjGen, const TConversion*>& AConversions)
{
  std::map<std::string, std::vector<std::string>> r;
  if (!ARessources.isDictionary()) return r;
  QPDFObjectHandle polices = ARessources.getKey("/Font");
  if (!polices.isDictionary()) return r;
  // getKeys returns a copy of the names, so fonts can be added to the dictionary during the loop.
  for (const std::string& cle : polices.getKeys())
  {
    const QPDFObjectHandle p = polices.getKey(cle);
    const auto c = AConversions.find(p.getObjGen());
    if (!p.isIndirect() || c == AConversions.end()) continue;
    std::vector<std::string> noms{cle};
    for (std::size_t k = 1; k < c->second->Polices.size(); ++k)
    {
      // The second font of /F1 is named /F1T3_1. A name held by a different font gets underscores
      // until it is free; one that already leads to this very font is reused, which happens when
      // pages share a resource dictionary.
      std::string nom = cle + "T3_" + std::to_string(k);
      while (polices.hasKey(nom) && polices.getKey(nom).getObjGen() != c->second->Polices[k].getObjGen()) nom += "_";
      polices.replaceKey(nom, c->second->Polices[k]);
      noms.push_back(nom);
    }
    r[cle] = noms;
  }
  return r;
}

// Runs a content through the text filter and returns the result. Pages and forms are filtered by
// different qpdf calls, so the caller supplies the call and this function the filter and the
// buffer.
std::string Filtrer(const std::map<std::string, std::vector<std::string>>& ANoms,
                    const std::function<void(QPDFObjectHandle::TokenFilter*, Pipeline*)>& AFiltre)
{
  TFiltreTexte filtre(ANoms);
  Pl_Buffer tampon("contenu");
  AFiltre(&filtre, &tampon);
  tampon.finish();
  const std::shared_ptr<Buffer> b = tampon.getBufferSharedPointer();
  return b ? std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize()) : std::string();
}
}  // namespace

// Returns how many CID fonts were converted, not how many Type 3 fonts came of them: a font of 600
// glyphs counts once. Families that match no font give 0, and no content is rewritten.
int ConvertirPolicesType3(QPDF& APdf, const std::vector<std::string>& AFamilles, bool ACompresser)
{
  const std::set<std::string> familles(AFamilles.begin(), AFamilles.end());
  if (familles.empty()) return 0;
  std::vector<TConversion> conversions;
  for (QPDFObjectHandle objet : APdf.getAllObjects())
    if (objet.isIndirect() && objet.isDictionary() && objet.getKey("/Type").isNameAndEquals("/Font"))
      if (TConversion c = Convertir(APdf, objet, familles, ACompresser); !c.Polices.empty())
        conversions.push_back(std::move(c));
  if (conversions.empty()) return 0;
  // The fonts past the first are objects of their own, named beside the first one.
  for (TConversion& c : conversions)
    for (std::size_t k = 1; k < c.Polices.size(); ++k) c.Polices[k] = APdf.makeIndirectObject(c.Polices[k]);
  // Holds pointers into conversions, which must not grow or move from here on.
  std::map<QPDFObjGen, const TConversion*> parObjet;
  for (const TConversion& c : conversions) parObjet[c.Type0.getObjGen()] = &c;

  // A form may be drawn by several pages. Filtering it twice would read its new one-byte codes as
  // two-byte ones and garble the text, so the object numbers already handled are remembered.
  std::set<QPDFObjGen> formesVues;
  for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(APdf).getAllPages())
  {
    // Finds inherited resources too, and does not copy shared ones: the added font names then land
    // in the dictionary the pages have in common.
    const auto noms = NomsDansRessources(page.getAttribute("/Resources", false), parObjet);
    if (!noms.empty())
    {
      const std::string contenu =
          Filtrer(noms, [&](QPDFObjectHandle::TokenFilter* F, Pipeline* P) { page.filterContents(F, P); });
      // The filtered content is one stream, even where the page had an array of them.
      page.getObjectHandle().replaceKey("/Contents", NouveauFlux(APdf, contenu, ACompresser));
    }
    page.forEachFormXObject(true, [&](QPDFObjectHandle& AForme, QPDFObjectHandle&, const std::string&) {
      if (!formesVues.insert(AForme.getObjGen()).second) return;
      const auto nomsForme = NomsDansRessources(AForme.getDict().getKey("/Resources"), parObjet);
      if (nomsForme.empty()) return;
      RemplacerDonnees(AForme,
                       Filtrer(nomsForme, [&](QPDFObjectHandle::TokenFilter* F, Pipeline* P)
                               { AForme.filterAsContents(F, P); }),
                       ACompresser);
    });
  }
  // The first Type 3 font takes the CID font's place, so every reference now names it.
  for (const TConversion& c : conversions) APdf.replaceObject(c.Type0.getObjGen(), c.Polices.front());
  return static_cast<int>(conversions.size());
}
