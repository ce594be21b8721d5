/*
 * Draws text, shapes and images with the control library's conventions on top of QPainter. TFont,
 * the pen and the brush hold only settings, which TCanvas turns into Qt objects when it draws or
 * measures. A canvas opens one painter at the first drawing and keeps it, so that each operation
 * sets what it needs on it first; without a device it can still measure text on a tiny image.
 * TBitmap owns an image and a canvas on it, and drops the canvas before it replaces the image or
 * changes its resolution. Sizes and positions are logical, and the bitmap's ratio gives the
 * physical pixels.
 */
#include "platform/gui/Graphiques.h"
#include "platform/gui/CouleursQt.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// The size is passed so that a zero byte inside the text does not cut it.
QString EnQString(const std::string& ATexte) { return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size())); }

QRect EnQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

Qt::BrushStyle StyleBrosse(TBrushStyle AStyle)
{
  switch (AStyle)
  {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

Qt::PenStyle StyleCrayon(TPenStyle AStyle)
{
  switch (AStyle)
  {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

std::int32_t TFont::Size() const
{
  // A pixel height other than 0 has priority over the size in points, in all the methods that read
  // the height.
  if (FHauteurPixels == 0) return FTaillePoints;
  // A height of -16 at 96 pixels per inch gives 12 points; a positive height gives a negative
  // size.
  return static_cast<std::int32_t>(std::lround(-FHauteurPixels * 72.0 / FPPI));
}

void TFont::SetSize(std::int32_t APoints)
{
  FTaillePoints = APoints;
  // Without this reset an earlier pixel height would go on hiding the new size.
  FHauteurPixels = 0;
}

std::int32_t TFont::Height() const
{
  if (FHauteurPixels != 0) return FHauteurPixels;
  // The minus sign marks a character height: 10 points at 96 pixels per inch are 13.33, hence -13.
  return -static_cast<std::int32_t>(std::lround(FTaillePoints * FPPI / 72.0));
}

// A height of 0 brings the size in points back into force.
void TFont::SetHeight(std::int32_t APixels) { FHauteurPixels = APixels; }

QFont TFont::EnQFont() const
{
  QFont f(EnQString(FNom));
  // A character height in pixels; a positive (cell) height is taken as the same.
  if (FHauteurPixels != 0)
    f.setPixelSize(std::abs(FHauteurPixels));
  else
    f.setPointSize(FTaillePoints);
  f.setBold((FStyle & fsBold) != 0);
  f.setItalic((FStyle & fsItalic) != 0);
  f.setUnderline((FStyle & fsUnderline) != 0);
  f.setStrikeOut((FStyle & fsStrikeOut) != 0);
  return f;
}

// ---------------------------------------------------------------------------

TCanvas::TCanvas(QPaintDevice* ASupport) : FSupport(ASupport) {}

TCanvas::TCanvas(TSansSupport ASansSupport)
    : FSupport(nullptr), FImageMesure(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32))
{
  // An image counts its resolution in dots per metre: 96 per inch become 3780. The font then takes
  // the image's value read back, so both agree after rounding.
  const int dpm = static_cast<int>(std::lround(ASansSupport.PPI * 1000.0 / 25.4));
  FImageMesure->setDotsPerMeterX(dpm);
  FImageMesure->setDotsPerMeterY(dpm);
  FFont.SetPixelsPerInch(FImageMesure->logicalDpiX());
}

QPaintDevice* TCanvas::SupportMesure() const { return FSupport ? FSupport : FImageMesure.get(); }

std::int32_t TCanvas::PixelsPerInch() const { return SupportMesure()->logicalDpiY(); }

// Keeps the Qt font and its metrics until a setting that shapes them changes, as building them for
// each measure would be costly. Orientation is not compared because it is applied to the painter
// and not to the font. The reference returned holds only until a call that finds a changed font.
const QFont& TCanvas::PoliceQt()
{
  if (!FPoliceQt || FNomMesure != FFont.Name() || FStyleMesure != FFont.Style() || FHauteurMesure != FFont.Height() ||
      FPPIMesure != FFont.PixelsPerInch())
  {
    FPoliceQt = std::make_unique<QFont>(FFont.EnQFont());
    FMetriques = std::make_unique<QFontMetrics>(*FPoliceQt, SupportMesure());
    FNomMesure = FFont.Name();
    FStyleMesure = FFont.Style();
    FHauteurMesure = FFont.Height();
    FPPIMesure = FFont.PixelsPerInch();
  }
  return *FPoliceQt;
}

const QFontMetrics& TCanvas::Metriques()
{
  // Must come first: it creates or renews the metrics returned below.
  PoliceQt();
  return *FMetriques;
}
TCanvas::~TCanvas() = default;

QPainter& TCanvas::Peintre()
{
  if (!FPeintre)
  {
    // Without a device the painter draws on the measuring image: nothing is seen.
    FPeintre = std::make_unique<QPainter>(SupportMesure());
    FPeintre->setRenderHint(QPainter::Antialiasing);
    FPeintre->setRenderHint(QPainter::TextAntialiasing);
  }
  // The clip is applied again at each call, so DefinirClip acts from the next drawing on even
  // though the painter stays open. An empty rectangle means no clipping, not that everything is
  // hidden.
  if (!FClip.IsEmpty())
    FPeintre->setClipRect(EnQRect(FClip));
  else
    FPeintre->setClipping(false);
  return *FPeintre;
}

void TCanvas::DefinirClip(const TRect& ARect) { FClip = ARect; }

TSize TCanvas::TextExtent(const std::string& ATexte)
{
  const QFontMetrics& m = Metriques();
  // The height is that of one line, whatever the text, even empty.
  return TSize{m.horizontalAdvance(EnQString(ATexte)), m.height()};
}

void TCanvas::TextOut(std::int32_t AX, std::int32_t AY, const std::string& ATexte)
{
  if (!FSupport) return;
  QPainter& p = Peintre();
  const QFont f = FFont.EnQFont();
  p.setFont(f);
  const QFontMetrics m(f, FSupport);
  const QString t = EnQString(ATexte);
  // Orientation is in tenths of a degree, so 3600 is a full turn and needs no rotation.
  const bool tourne = FFont.Orientation() % 3600 != 0;
  if (tourne)
  {
    p.save();
    p.translate(AX, AY);
    // Qt turns clockwise for positive angles, the font counter-clockwise: 900 becomes -90 degrees.
    p.rotate(-FFont.Orientation() / 10.0);
    // The origin has been moved to the text's corner, so adding the position again would shift the
    // text twice.
    AX = 0;
    AY = 0;
  }
  // The background is filled before the text, and turns with it; bsClear leaves what is underneath
  // visible.
  if (FBrush.Style != bsClear) p.fillRect(QRect(AX, AY, m.horizontalAdvance(t), m.height()), EnQColor(FBrush.Color));
  p.setPen(EnQColor(FFont.Color()));
  // AY is the top of the text while Qt places the baseline, hence the ascent.
  p.drawText(AX, AY + m.ascent(), t);
  if (tourne) p.restore();
}

// Translates the DT_ flags to Qt's, shortens the text if asked, then measures and draws with the
// same flags so that both agree. The result is the text's height, also when nothing is drawn.
std::int32_t TCanvas::DrawText(const std::string& ATexte, TRect& ARect, std::uint32_t AFormat)
{
  int drapeaux = 0;
  // Centring wins when both DT_CENTER and DT_RIGHT are given. Below, vertical placement counts
  // only for a single line; other text starts at the top.
  drapeaux |= (AFormat & DT_CENTER) ? Qt::AlignHCenter : (AFormat & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (AFormat & DT_SINGLELINE)
    drapeaux |= (AFormat & DT_VCENTER) ? Qt::AlignVCenter : (AFormat & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else
    drapeaux |= Qt::AlignTop;
  if (AFormat & DT_WORDBREAK) drapeaux |= Qt::TextWordWrap;
  if (AFormat & DT_SINGLELINE) drapeaux |= Qt::TextSingleLine;
  // Unless DT_NOPREFIX is given, "&" is not shown but underlines the character after it.
  if (!(AFormat & DT_NOPREFIX)) drapeaux |= Qt::TextShowMnemonic;
  if (AFormat & DT_NOCLIP) drapeaux |= Qt::TextDontClip;
  const QFont& f = PoliceQt();
  const QFontMetrics& m = Metriques();
  QString t = EnQString(ATexte);
  // Lines that are not wrapped end with an ellipsis when wider than the rectangle.
  if ((AFormat & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && ((AFormat & DT_SINGLELINE) || !(AFormat & DT_WORDBREAK)))
  {
    if (AFormat & DT_SINGLELINE)
      t = m.elidedText(t, Qt::ElideRight, ARect.Width());
    else
    {
      QStringList lignes = t.split(QLatin1Char('\n'));
      // Each line is shortened alone; eliding the whole text at once would treat the line breaks
      // as part of one long line.
      for (QString& l : lignes) l = m.elidedText(l, Qt::ElideRight, ARect.Width());
      t = lignes.join(QLatin1Char('\n'));
    }
  }
  else if ((AFormat & DT_WORD_ELLIPSIS) && (AFormat & DT_WORDBREAK) && ARect.Width() > 0)
  {
    // Wrapping cannot break a word: one wider than the rectangle is shortened instead.
    QStringList mots = t.split(QLatin1Char(' '));
    for (QString& w : mots)
      if (m.horizontalAdvance(w) > ARect.Width()) w = m.elidedText(w, Qt::ElideRight, ARect.Width());
    t = mots.join(QLatin1Char(' '));
  }
  const QRect calcule = m.boundingRect(EnQRect(ARect), drapeaux, t);
  if (AFormat & DT_CALCRECT)
  {
    // The top left corner stays: a 50 by 15 text at (10, 20) gives Right 60 and Bottom 35.
    // DT_CALCRECT draws nothing.
    ARect.Right = ARect.Left + calcule.width();
    ARect.Bottom = ARect.Top + calcule.height();
    return calcule.height();
  }
  if (!FSupport) return calcule.height();
  QPainter& p = Peintre();
  p.setFont(f);
  p.setPen(EnQColor(FFont.Color()));
  p.drawText(EnQRect(ARect), drapeaux, t);
  return calcule.height();
}

void TCanvas::FillRect(const TRect& ARect)
{
  if (FBrush.Style == bsClear || !FSupport) return;
  Peintre().fillRect(EnQRect(ARect), QBrush(EnQColor(FBrush.Color), StyleBrosse(FBrush.Style)));
}

// Prepares the shared painter with the current pen and brush and with sharp edges. The caller must
// turn antialiasing on again after drawing, because the painter stays open and later drawings
// expect it.
QPainter& TCanvas::PeintreSansLissage()
{
  QPainter& p = Peintre();
  p.setRenderHint(QPainter::Antialiasing, false);
  if (FPen.Style == psClear)
    p.setPen(Qt::NoPen);
  else
  {
    QPen crayon(EnQColor(FPen.Color), FPen.Width);
    crayon.setStyle(StyleCrayon(FPen.Style));
    crayon.setJoinStyle(Qt::MiterJoin);
    p.setPen(crayon);
  }
  p.setBrush(QBrush(EnQColor(FBrush.Color), StyleBrosse(FBrush.Style)));
  return p;
}

void TCanvas::FrameRect(const TRect& ARect)
{
  if (ARect.IsEmpty()) return;
  QPainter& p = Peintre();
  const QColor c = EnQColor(FBrush.Color);
  // The frame takes the brush's colour, not the pen's, and lies inside the rectangle: with Left 0
  // and Right 10 the vertical sides fill columns 0 and 9.
  p.fillRect(QRect(ARect.Left, ARect.Top, ARect.Width(), 1), c);
  p.fillRect(QRect(ARect.Left, ARect.Bottom - 1, ARect.Width(), 1), c);
  p.fillRect(QRect(ARect.Left, ARect.Top, 1, ARect.Height()), c);
  p.fillRect(QRect(ARect.Right - 1, ARect.Top, 1, ARect.Height()), c);
}

void TCanvas::Rectangle(const TRect& ARect)
{
  QPainter& p = PeintreSansLissage();
  // Qt's outline with a one-pixel pen covers one pixel more than the size given. Taking 1 off
  // keeps a rectangle from 0 to 10 on pixels 0 to 9; Ellipse does the same.
  p.drawRect(QRect(ARect.Left, ARect.Top, ARect.Width() - 1, ARect.Height() - 1));
  p.setRenderHint(QPainter::Antialiasing);
}

void TCanvas::Ellipse(const TRect& ARect)
{
  QPainter& p = PeintreSansLissage();
  p.drawEllipse(QRect(ARect.Left, ARect.Top, ARect.Width() - 1, ARect.Height() - 1));
  p.setRenderHint(QPainter::Antialiasing);
}

void TCanvas::Polygon(const std::vector<TPoint>& APoints)
{
  QPolygon q;
  for (const TPoint& pt : APoints) q << QPoint(pt.X, pt.Y);
  QPainter& p = PeintreSansLissage();
  // Qt joins the last point to the first and fills the inside with the brush; Polyline leaves the
  // line open and unfilled.
  p.drawPolygon(q);
  p.setRenderHint(QPainter::Antialiasing);
}

void TCanvas::Polyline(const std::vector<TPoint>& APoints)
{
  QPolygon q;
  for (const TPoint& pt : APoints) q << QPoint(pt.X, pt.Y);
  QPainter& p = PeintreSansLissage();
  p.drawPolyline(q);
  p.setRenderHint(QPainter::Antialiasing);
}

void TCanvas::Draw(std::int32_t AX, std::int32_t AY, TGraphic& AGraphique)
{
  if (!FSupport) return;
  AGraphique.Draw(*this, Rect(AX, AY, AX + AGraphique.Width(), AY + AGraphique.Height()));
}

void TCanvas::StretchDraw(const TRect& ARect, TGraphic& AGraphique)
{
  if (FSupport) AGraphique.Draw(*this, ARect);
}

// ---------------------------------------------------------------------------

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}

TBitmap::TBitmap(std::int32_t ALargeur, std::int32_t AHauteur, double ARatio) : TBitmap()
{
  // Must be set before SetSize, which computes the physical size from it. A ratio of 0 or less
  // counts as 1.
  FRatio = ARatio > 0 ? ARatio : 1.0;
  SetSize(ALargeur, AHauteur);
}

TBitmap::~TBitmap() = default;

std::int32_t TBitmap::Width() const { return FLargeur; }
std::int32_t TBitmap::Height() const { return FHauteur; }

// Replaces the image with a white one: the old content is lost, and a reference obtained earlier
// from Canvas() is no longer valid.
void TBitmap::SetSize(std::int32_t ALargeur, std::int32_t AHauteur)
{
  // The canvas may hold an open painter on the image, which must end before the image is replaced.
  FCanvas.reset();
  // The pixels per inch stay logical: fonts in points keep their logical size, and the
  // painter scales everything by the ratio.
  const int dpm = FImage->isNull() ? FDpmSansImage : FImage->dotsPerMeterX();
  // Logical sizes are kept and physical ones rounded up, so no edge is lost: 101 at a ratio of 1.5
  // is 151.5, hence 152 pixels.
  FLargeur = std::max(ALargeur, 0);
  FHauteur = std::max(AHauteur, 0);
  *FImage = QImage(static_cast<int>(std::ceil(FLargeur * FRatio)), static_cast<int>(std::ceil(FHauteur * FRatio)),
                   QImage::Format_ARGB32);
  if (FImage->isNull())
  {
    // A width or height of 0 gives a null image, which cannot hold a resolution; it is kept aside
    // for the next SetSize.
    FDpmSansImage = dpm;
    return;
  }
  FImage->setDevicePixelRatio(FRatio);
  FImage->fill(Qt::white);
  FImage->setDotsPerMeterX(dpm);
  FImage->setDotsPerMeterY(dpm);
}

void TBitmap::SetDevicePixelRatio(double ARatio)
{
  if (ARatio <= 0 || ARatio == FRatio) return;
  FRatio = ARatio;
  // Keeps the logical size but, like any resize, clears the content.
  SetSize(FLargeur, FHauteur);
}

void TBitmap::SetPixelsPerInch(std::int32_t APPI)
{
  // The canvas's font took the old resolution when it was created; the next Canvas() makes one
  // with the new value and default settings.
  FCanvas.reset();
  const int dpm = static_cast<int>(std::lround(APPI * 1000.0 / 25.4));
  FDpmSansImage = dpm;
  if (FImage->isNull()) return;
  FImage->setDotsPerMeterX(dpm);
  FImage->setDotsPerMeterY(dpm);
}

TCanvas& TBitmap::Canvas()
{
  if (!FCanvas)
  {
    // A painter cannot open on a null image, so asking for the canvas of an empty bitmap makes it
    // 1 by 1.
    if (FImage->isNull()) SetSize(1, 1);
    FCanvas = std::make_unique<TCanvas>(FImage.get());
    FCanvas->Font().SetPixelsPerInch(FImage->logicalDpiX());
  }
  return *FCanvas;
}

TColor TBitmap::Pixel(std::int32_t AX, std::int32_t AY) const
{
  // Takes logical coordinates: at a ratio of 1.5, x 10 reads physical column 15. The alpha is
  // dropped.
  const QRgb p = FImage->pixel(static_cast<int>(AX * FRatio), static_cast<int>(AY * FRatio));
  return RGB(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)), static_cast<std::uint8_t>(qBlue(p)));
}

QImage& TBitmap::Image() { return *FImage; }

void TBitmap::Draw(TCanvas& ACanvas, const TRect& ARect)
{
  if (Empty()) return;
  // The copy shares its pixels until scanLine detaches it, so making pixels transparent below does
  // not touch the bitmap itself.
  QImage source = *FImage;
  if (FTransparent && FCouleurTransparente != clNone)
  {
    const TColor t = ColorToRGB(FCouleurTransparente);
    const QRgb cle = qRgb(RougeDe(t), VertDe(t), BleuDe(t));
    for (int y = 0; y < source.height(); ++y)
    {
      auto* ligne = reinterpret_cast<QRgb*>(source.scanLine(y));
      for (int x = 0; x < source.width(); ++x)
        if ((ligne[x] & 0xFFFFFF) == (cle & 0xFFFFFF)) ligne[x] = 0;
    }
  }
  // Qt scales the whole image to the rectangle, so StretchDraw needs no other path than Draw.
  ACanvas.Peintre().drawImage(EnQRect(ARect), source);
}
