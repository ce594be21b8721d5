/*
 * A control that shows one pictogram in a square aligned inside its drawing area. The setters
 * store a value and request a repaint; Dessiner then derives the square from the current size and
 * leaves the painting to DrawVantorFontChar.
 */
#include "console/ui/draw/KVVantorFontImage.h"

#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TKVVantorFontImage)

TKVVantorFontImage::TKVVantorFontImage(QWidget* AParent)
    : TKVCustomDrawingZone(AParent), FInfoChar(TypeInfoChar::CreateBasic(C_icon_bug, clNone, efsNormal, rNormal))
{
}

void TKVVantorFontImage::SetEncadre(bool AValeur)
{
  FEncadre = AValeur;
  Invalidate();
}

void TKVVantorFontImage::SetGlyphSize(std::uint16_t AValeur)
{
  FGlyphSize = AValeur;
  Invalidate();
}

void TKVVantorFontImage::SetVerticalAlignment(std::int32_t AValeur)
{
  FVerticalAlignment = AValeur;
  Invalidate();
}

void TKVVantorFontImage::SetInfoChar(const TypeInfoChar& AInfo)
{
  FInfoChar = AInfo;
  Invalidate();
}

void TKVVantorFontImage::SetCodeChar(TypeCodeChar ACode, TColor ACouleur)
{
  // Replaces the whole descriptor, so any earlier overlay, background or string is dropped.
  SetInfoChar(TypeInfoChar::CreateBasic(ACode, ACouleur, efsNormal, rNormal));
}

void TKVVantorFontImage::ChangeScale(std::int32_t AM, std::int32_t AD)
{
  // Size 0 means fit to the control and needs no scaling. The product is computed in 64 bits and
  // truncated: 15 scaled by 120/96 gives 18.
  if (FGlyphSize != 0 && AD != 0)
    FGlyphSize = static_cast<std::uint16_t>(static_cast<std::int64_t>(FGlyphSize) * AM / AD);
}

void TKVVantorFontImage::Dessiner()
{
  TKVCustomDrawingZone::Dessiner();
  TCanvas* canvas = GetCanvasDessin();
  if (!canvas) return;
  const TRect client = Rect(0, 0, LargeurDessin(), HauteurDessin());
  if (FEncadre)
  {
    const TPen crayon = canvas->Pen();
    const TBrush pinceau = canvas->Brush();
    canvas->Brush().Color = CouleurFondNeutre();
    canvas->Brush().Style = bsSolid;
    canvas->Pen().Color = CouleurTrait();
    canvas->Rectangle(client);
    canvas->Pen() = crayon;
    canvas->Brush() = pinceau;
  }
  // Without a fixed size the smaller dimension decides: a 40 by 24 area gives a square of 24.
  const std::int32_t cote = FGlyphSize != 0 ? FGlyphSize : std::min(client.Width(), client.Height());
  const TRect carre = AlignRect(cote, cote, client, 2, FVerticalAlignment);
  // The disabled state goes into a copy, so the stored state returns once the control is enabled
  // again.
  TypeInfoChar info = FInfoChar;
  if (!isEnabled()) info.PictoState = efsDisabled;
  DrawVantorFontChar(*canvas, carre, info, 2, 2, clNone);
}
