// Probes of grabbed pixels the console's look tests share: how much fine detail a picture
// holds, the contrast of two colours as WCAG 2 defines it, and the dark mode for a test.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Theme.h"

namespace sondes_image
{
// Grey levels composed over white, so that transparent pixels count as the background.
inline int Gris(const QImage& AImage, int AX, int AY)
{
  const QRgb p = AImage.pixel(AX, AY);
  const int a = qAlpha(p);
  return (qGray(p) * a + 255 * (255 - a)) / 255;
}

// The detail a picture holds beyond what a picture of half its pixels can: the grey-level
// gap, summed over its pixels, between it and its copy halved then enlarged again. A 1x
// picture enlarged comes back nearly whole (little detail); one drawn at the density
// does not.
inline std::int64_t DetailFin(const QImage& AImage)
{
  const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
  const QImage aller = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage retour = aller.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  std::int64_t somme = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) somme += std::abs(Gris(image, x, y) - Gris(retour, x, y));
  return somme;
}

// The mean grey-level gap between two pictures of one size (-1 when the sizes differ).
inline double EcartMoyen(const QImage& A, const QImage& B)
{
  if (A.size() != B.size() || A.isNull()) return -1;
  const QImage a = A.convertToFormat(QImage::Format_ARGB32), b = B.convertToFormat(QImage::Format_ARGB32);
  std::int64_t somme = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) somme += std::abs(Gris(a, x, y) - Gris(b, x, y));
  return static_cast<double>(somme) / (a.width() * a.height());
}

// The relative luminance of WCAG 2.
inline double Luminance(const QColor& ACouleur)
{
  auto canal = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * canal(ACouleur.redF()) + 0.7152 * canal(ACouleur.greenF()) + 0.0722 * canal(ACouleur.blueF());
}

// 1 to 21; text needs 4.5 (level AA).
inline double Contraste(const QColor& A, const QColor& B)
{
  const double la = Luminance(A), lb = Luminance(B);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the image farthest in luminance from AFond: the ink of a text drawn on it.
inline QColor Encre(const QImage& AImage, const QColor& AFond)
{
  const double lf = Luminance(AFond);
  QColor encre = AFond;
  double ecart = -1;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      if (const double e = std::abs(Luminance(c) - lf); e > ecart)
      {
        ecart = e;
        encre = c;
      }
    }
  return encre;
}
// The library's dark mode on for the object's life (the colours are read at each drawing).
class ModeSombre
{
public:
  ModeSombre() { OptionsLibrairies.GestionThemesVCL.ModeSombre = true; }
  ~ModeSombre() { OptionsLibrairies.GestionThemesVCL.ModeSombre = false; }
  ModeSombre(const ModeSombre&) = delete;
  ModeSombre& operator=(const ModeSombre&) = delete;
};

// The application's palette put back when the object goes: a test that installs a theme
// leaves its palette to none after it.
class PaletteGardee
{
public:
  PaletteGardee() : FAvant(QApplication::palette()) {}
  ~PaletteGardee() { QApplication::setPalette(FAvant); }
  PaletteGardee(const PaletteGardee&) = delete;
  PaletteGardee& operator=(const PaletteGardee&) = delete;

private:
  QPalette FAvant;
};

// The light or the dark mode with the palette its theme installs, whatever an earlier test
// left (the system colours a control draws with come from that palette), for the object's life.
class ModeEtPalette
{
public:
  explicit ModeEtPalette(bool ASombre) : FAvant(OptionsLibrairies.GestionThemesVCL.ModeSombre)
  {
    OptionsLibrairies.GestionThemesVCL.ModeSombre = ASombre;
    QApplication::setPalette(Theme::PaletteMode(ASombre));
  }
  ~ModeEtPalette() { OptionsLibrairies.GestionThemesVCL.ModeSombre = FAvant; }
  ModeEtPalette(const ModeEtPalette&) = delete;
  ModeEtPalette& operator=(const ModeEtPalette&) = delete;

private:
  PaletteGardee FPalette;
  bool FAvant;
};
}  // namespace sondes_image
