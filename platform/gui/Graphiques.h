// Fonts, canvases and bitmaps in the control library's model, painted by QPainter.
// A canvas draws on a bitmap (a 32-bit image) or on a widget during its paint event;
// its font, pen and brush are plain values applied at each drawing call. TCanvas::DrawText
// is the one text routine that measures and paints. A canvas may have no device
// (TSansSupport: it measures at a given PPI and draws nothing). A bitmap carries a device
// pixel ratio: its image is size × ratio, its canvas logical.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Couleurs.h"
#include "platform/gui/Geometrie.h"

class QFont;
class QFontMetrics;
class QImage;
class QPainter;
class QPaintDevice;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

class TFont
{
public:
  const std::string& Name() const { return FNom; }
  void SetName(std::string ANom) { FNom = std::move(ANom); }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AStyle) { FStyle = AStyle; }
  TColor Color() const { return FCouleur; }
  void SetColor(TColor ACouleur) { FCouleur = ACouleur; }
  std::uint8_t Charset() const { return FCharset; }
  void SetCharset(std::uint8_t ACharset) { FCharset = ACharset; }
  std::int32_t PixelsPerInch() const { return FPPI; }
  void SetPixelsPerInch(std::int32_t APPI) { FPPI = APPI; }
  // Tenths of a degree, counter-clockwise: text is written turned about its starting point.
  std::int32_t Orientation() const { return FOrientation; }
  void SetOrientation(std::int32_t AAngle) { FOrientation = AAngle; }

  // Points; setting it forgets a height in pixels, and the other way round.
  std::int32_t Size() const;
  void SetSize(std::int32_t APoints);
  // Negative: the character height in pixels; positive: the cell height.
  std::int32_t Height() const;
  void SetHeight(std::int32_t APixels);

  // The font for a device at the font's pixels per inch.
  QFont EnQFont() const;
  friend bool operator==(const TFont&, const TFont&) = default;

private:
  std::string FNom = "Arial";
  TFontStyles FStyle = 0;
  TColor FCouleur = clWindowText;
  std::uint8_t FCharset = DEFAULT_CHARSET;
  std::int32_t FPPI = 96;
  std::int32_t FTaillePoints = 8;
  std::int32_t FHauteurPixels = 0;  // 0: the size in points holds
  std::int32_t FOrientation = 0;
};

enum TBrushStyle : std::uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };

struct TPen
{
  TColor Color = clBlack;
  std::int32_t Width = 1;
  TPenStyle Style = psSolid;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush
{
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// DrawText flags.
inline constexpr std::uint32_t DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                               DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
                               DT_WORD_ELLIPSIS = 0x40000;

class TGraphic;

// A canvas without a device: it measures text as a bitmap canvas at that density would,
// and draws nothing.
struct TSansSupport
{
  std::int32_t PPI = 96;
};

class TCanvas
{
public:
  // ASupport is borrowed; it must outlive the canvas.
  explicit TCanvas(QPaintDevice* ASupport);
  explicit TCanvas(TSansSupport ASansSupport);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  // False for a canvas without a device (it has no handle).
  bool AvecSupport() const { return FSupport != nullptr; }
  // The density text is measured at.
  std::int32_t PixelsPerInch() const;

  // The text and picture operations are virtual so that a recording canvas can take them.
  virtual TSize TextExtent(const std::string& ATexte);
  std::int32_t TextWidth(const std::string& ATexte) { return TextExtent(ATexte).cx; }
  std::int32_t TextHeight(const std::string& ATexte) { return TextExtent(ATexte).cy; }
  virtual void TextOut(std::int32_t AX, std::int32_t AY, const std::string& ATexte);
  // With DT_CALCRECT the rectangle receives the text's extent and nothing is drawn. The text
  // is clipped to the rectangle unless DT_NOCLIP; with DT_WORDBREAK and DT_WORD_ELLIPSIS a
  // word wider than the rectangle ends with an ellipsis.
  virtual std::int32_t DrawText(const std::string& ATexte, TRect& ARect, std::uint32_t AFormat);
  void FillRect(const TRect& ARect);
  // The brush colour around the rectangle, one pixel wide.
  void FrameRect(const TRect& ARect);
  // The plain shapes below are drawn without anti-aliasing, on the pixels the
  // rectangle covers (right and bottom excluded), with the pen and the brush.
  void Rectangle(const TRect& ARect);
  void Ellipse(const TRect& ARect);
  void Polygon(const std::vector<TPoint>& APoints);
  void Polyline(const std::vector<TPoint>& APoints);
  virtual void Draw(std::int32_t AX, std::int32_t AY, TGraphic& AGraphique);
  virtual void StretchDraw(const TRect& ARect, TGraphic& AGraphique);
  // Empty: no clip.
  void DefinirClip(const TRect& ARect);
  TRect ClipRect() const { return FClip; }
  // The painter, set up with anti-aliasing and the clip.
  QPainter& Peintre();

private:
  // The painter with the pen and the brush, anti-aliasing off (the caller puts it back).
  QPainter& PeintreSansLissage();
  // The font and its metrics, made again only when name, style, size or DPI change: text
  // is measured word by word.
  const QFont& PoliceQt();
  const QFontMetrics& Metriques();
  std::unique_ptr<QFont> FPoliceQt;
  std::unique_ptr<QFontMetrics> FMetriques;
  std::string FNomMesure;
  TFontStyles FStyleMesure = 0;
  std::int32_t FHauteurMesure = 0, FPPIMesure = 0;
  // The device text is measured on: the support, else the canvas's own 1 × 1 image.
  QPaintDevice* SupportMesure() const;
  QPaintDevice* FSupport;
  std::unique_ptr<QImage> FImageMesure;
  std::unique_ptr<QPainter> FPeintre;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  TRect FClip;
};

class TGraphic
{
public:
  virtual ~TGraphic() = default;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  virtual void Draw(TCanvas& ACanvas, const TRect& ARect) = 0;
};

// A 32-bit image; with Transparent, pixels of TransparentColor are not drawn.
// Sizes and the canvas are in logical pixels; the image itself holds size × device pixel
// ratio pixels, so that a picture made for a widget at its devicePixelRatioF() is copied
// to the screen pixel for pixel, sharp at any scale.
class TBitmap : public TGraphic
{
public:
  TBitmap();
  TBitmap(std::int32_t ALargeur, std::int32_t AHauteur, double ARatio = 1.0);
  ~TBitmap() override;

  std::int32_t Width() const override;
  std::int32_t Height() const override;
  void SetSize(std::int32_t ALargeur, std::int32_t AHauteur);
  double DevicePixelRatio() const { return FRatio; }
  // The image is made again at the same logical size, white (a change of screen redraws).
  void SetDevicePixelRatio(double ARatio);
  void Draw(TCanvas& ACanvas, const TRect& ARect) override;
  // The canvas drawing on the bitmap; it lives as long as the bitmap's size holds.
  TCanvas& Canvas();
  // Pixels per inch of the bitmap's canvas (text is measured at it).
  void SetPixelsPerInch(std::int32_t APPI);
  // At logical coordinates (the first device pixel of the logical one).
  TColor Pixel(std::int32_t AX, std::int32_t AY) const;

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValeur) { FTransparent = AValeur; }
  TColor TransparentColor() const { return FCouleurTransparente; }
  void SetTransparentColor(TColor ACouleur) { FCouleurTransparente = ACouleur; }

  QImage& Image();

private:
  bool FTransparent = false;
  TColor FCouleurTransparente = clNone;
  std::int32_t FLargeur = 0, FHauteur = 0;
  double FRatio = 1.0;
  // The pixels per inch kept while the image has no pixels (a null QImage keeps none).
  int FDpmSansImage = 3779;  // 96 per inch
  std::unique_ptr<QImage> FImage;
  std::unique_ptr<TCanvas> FCanvas;
};
