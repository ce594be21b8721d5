/*
 * Builds an HTML report of the pictures, glyphs and raw texts a control draws.
 * RapportImagesControle empties the trace shared through TDebuggerListeImage, repaints the control
 * tree so that drawing fills it again, then turns each non-empty set into table rows through
 * LigneGlyphes, LignePng or an escaped text cell. The trace is static state, so anything else
 * drawn between the reset and the reading would join the report.
 */
#include "console/lists/TracePngControlEcran.h"

#include <QWidget>

#include <cstdio>

#include "console/html/KVHTMLUtils.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/TracePngEcran.h"
#include "framework/core/Unicode.h"

namespace
{
// Every widget child, depth first in the children's order; Qt paints a widget's children
// with it, so a child repainted again only records what the first pass did.
void Repeindre(QWidget* AControle)
{
  // repaint() paints before it returns; update() would only queue the work, and the trace would be
  // read too early.
  AControle->repaint();
  for (QObject* enfant : AControle->children())
    if (auto* w = qobject_cast<QWidget*>(enfant)) Repeindre(w);
}

std::string LignePng(const std::string& ANom, bool AEnImage)
{
  // A null image still gets its row, with 0 x 0 as the size.
  TGraphic* image = GetImageFromCache(ANom);
  const std::string element =
      AEnImage ? GraphicToHtmlImg(image, 0, TRect{}, "", "") : BaliseHtmlImage(ANom, TRect{}, "", "");
  return "<tr><td>" + ANom + "</td><td>" + element + "</td><td style=\"text-align: right;\">&nbsp;" +
         std::to_string(image ? image->Width() : 0) + "</td><td style=\"text-align: center;\">x</td><td>" +
         std::to_string(image ? image->Height() : 0) + "&nbsp;</td></tr>";
}

std::string LigneGlyphes(const std::string& AGlyphes, bool AEnImage)
{
  const std::u16string codes = Utf8VersUtf16(AGlyphes);
  // front() below needs at least one code unit.
  if (codes.empty()) return {};
  std::string cellules;
  for (char16_t c : codes)
  {
    char code[8];
    // 0xE01A gives "#E01A": a 16-bit unit takes at most four digits, so the text and its final
    // zero fill 6 of the 8 bytes.
    std::snprintf(code, sizeof code, "#%04X", static_cast<unsigned>(c));
    // A glyph without a name keeps an empty cell beside its code.
    const std::string_view nom = TDebuggerListeImage::NomGlyphe(c);
    cellules += "<td>" + std::string(code) + "</td><td>" + (nom.empty() ? std::string() : " " + std::string(nom)) +
                "</td>";
  }
  // Each unit has its code and name listed, but only the first is drawn as the sample.
  const char16_t premier = codes.front();
  const std::string element =
      AEnImage ? PictogrammeEnHtml(20, TypeInfoChar::CreateBasic(premier, clNone, efsNormal, rGrand), clBlack)
               : VantorFontCharToHtml(premier, 0, "", 0, "");
  return "<tr>" + cellules + "<td>" + element + "</td></tr>";
}
}  // namespace

std::string RapportImagesControle(QWidget* AControle, bool APictosEnImages)
{
  TDebuggerListeImage::Reset();
  std::string resultat;
  if (AControle) Repeindre(AControle);
  for (auto type : {TDebuggerListeImage::dtVantorChar, TDebuggerListeImage::dtPng, TDebuggerListeImage::dtTextBrut})
  {
    const auto ensemble = TDebuggerListeImage::Ensemble(type);
    if (ensemble.Count == 0) continue;
    std::string section;
    switch (type)
    {
      case TDebuggerListeImage::dtVantorChar:
        section = "<tr><th>VantorFont</th></tr>";
        for (std::int32_t i = 0; i < ensemble.Count; ++i) section += LigneGlyphes(ensemble.GetValue(i), APictosEnImages);
        break;
      case TDebuggerListeImage::dtPng:
        section = "<tr><th>PngImage</th></tr>";
        for (std::int32_t i = 0; i < ensemble.Count; ++i) section += LignePng(ensemble.GetValue(i), APictosEnImages);
        break;
      case TDebuggerListeImage::dtTextBrut:
        section = "<tr><th>Texte brut</th></tr>";
        // Drawn texts may come from a relay: shown as text, never read as markup.
        for (std::int32_t i = 0; i < ensemble.Count; ++i)
          section += "<tr><td>" + HtmlEscape(ensemble.GetValue(i)) + "</td></tr>";
        break;
    }
    resultat += section;
  }
  // The table is added only around existing rows, so a caller can test the result for emptiness.
  if (!resultat.empty()) resultat = "<table border=\"1\">" + resultat + "</table>";
  return resultat;
}
