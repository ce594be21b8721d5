// What the PDF font tests share: pictograms laid out in a grid of cells in red, the fonts
// of a PDF file as pdffonts lists them, a page rendered by pdftoppm, and the red ink of
// each cell of that rendering.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/ui/draw/KVVantorFont.h"
#include "tests/console/reports/CibleEssai.h"

namespace polices_pdf_essai
{
// Cells of 200 device pixels, twenty a row, from (200, 600); the glyph is 150 pixels high.
constexpr int Cellule = 200, ParLigne = 20, GaucheGrille = 200, HautGrille = 600;

// The code points of ANombre different glyphs of the pictogram font (several codes may
// share a glyph, and blank glyphs are left out), in code-point order from U+E900; fewer
// when the font has fewer.
inline std::vector<char16_t> Pictogrammes(std::size_t ANombre)
{
  QFont police(QString::fromLatin1(NOM_POLICE_VANTOR));
  police.setPixelSize(100);
  const QRawFont raw = QRawFont::fromFont(police);
  std::vector<char16_t> r;
  std::set<quint32> vus;
  for (char32_t c = 0xE900; c < 0xF8FF && r.size() < ANombre; ++c)
  {
    const QList<quint32> index = raw.glyphIndexesForString(QString(QChar(static_cast<char16_t>(c))));
    if (index.size() == 1 && index[0] != 0 && !raw.pathForGlyph(index[0]).isEmpty() && vus.insert(index[0]).second)
      r.push_back(static_cast<char16_t>(c));
  }
  return r;
}

// On APeintre: a title in Liberation Sans, then the pictograms in red, one a cell.
inline void DessinerPictogrammes(QPainter& APeintre, const std::vector<char16_t>& AGlyphes)
{
  APeintre.save();
  QFont texte("Liberation Sans");
  texte.setPixelSize(100);
  APeintre.setFont(texte);
  APeintre.setPen(Qt::black);
  APeintre.drawText(QRect(GaucheGrille, 300, 4000, 200), Qt::AlignLeft, QStringLiteral("Pictogrammes"));
  QFont pictos(QString::fromLatin1(NOM_POLICE_VANTOR));
  pictos.setPixelSize(150);
  APeintre.setFont(pictos);
  APeintre.setPen(Qt::red);
  for (std::size_t i = 0; i < AGlyphes.size(); ++i)
  {
    const int x = GaucheGrille + static_cast<int>(i % ParLigne) * Cellule;
    const int y = HautGrille + static_cast<int>(i / ParLigne) * Cellule;
    APeintre.drawText(QRect(x, y, Cellule, Cellule), Qt::AlignCenter, QString(QChar(AGlyphes[i])));
  }
  APeintre.restore();
}

struct TPolicePdf
{
  std::string Nom, Type;
};

// The fonts of a PDF file, pdffonts run with AOptions (a password), subset tags kept.
inline std::vector<TPolicePdf> Polices(const std::string& AChemin, const std::string& AOptions = "")
{
  const std::string sortie = cible_essai::Sortie("pdffonts " + AOptions + " '" + AChemin + "'");
  std::vector<TPolicePdf> r;
  const std::size_t entete = sortie.find("name ");
  const std::size_t colonneType = sortie.find("type", entete) - entete;
  const std::size_t colonneEncodage = sortie.find("encoding", entete) - entete;
  std::size_t ligne = sortie.find('\n', sortie.find("----", entete));
  while (ligne != std::string::npos && ligne + 1 < sortie.size())
  {
    const std::size_t fin = sortie.find('\n', ligne + 1);
    const std::string l = sortie.substr(ligne + 1, fin - ligne - 1);
    ligne = fin;
    if (l.size() < colonneEncodage) continue;
    const auto rogner = [](std::string A)
    {
      A.erase(A.find_last_not_of(' ') + 1);
      return A;
    };
    r.push_back({rogner(l.substr(0, colonneType)), rogner(l.substr(colonneType, colonneEncodage - colonneType))});
  }
  return r;
}

inline int Compter(const std::vector<TPolicePdf>& APolices, const std::string& ANom, const std::string& AType)
{
  return static_cast<int>(std::count_if(APolices.begin(), APolices.end(), [&](const TPolicePdf& P)
                                        { return P.Nom.ends_with(ANom) && P.Type == AType; }));
}

// Page APage rendered at ADpi (pdftoppm, AOptions a password); a null image when it fails.
inline QImage Rendre(const std::string& AChemin, const std::string& AOptions = "", int ADpi = 100, int APage = 1)
{
  const std::string prefixe = AChemin + ".rendu" + std::to_string(APage);
  cible_essai::Sortie("pdftoppm -r " + std::to_string(ADpi) + " -f " + std::to_string(APage) + " -l " +
                      std::to_string(APage) + " -png -singlefile " + AOptions + " '" + AChemin + "' '" + prefixe + "'");
  return QImage(QString::fromStdString(prefixe + ".png"));
}

// The red ink of one cell: its area in pixels (a pixel counts by how far it is from white
// to red, so hinting and anti-aliasing move it little) and its centre.
struct TEncre
{
  double Surface = 0, X = 0, Y = 0;
};

// The ink of each of the first ANombre cells, on a rendering of a page whose width was
// ALargeurSource device pixels.
inline std::vector<TEncre> EncreParCellule(const QImage& ARendu, int ALargeurSource, std::size_t ANombre)
{
  std::vector<TEncre> r(ANombre);
  const double k = static_cast<double>(ARendu.width()) / ALargeurSource;
  for (std::size_t i = 0; i < ANombre; ++i)
  {
    const int x = GaucheGrille + static_cast<int>(i % ParLigne) * Cellule;
    const int y = HautGrille + static_cast<int>(i / ParLigne) * Cellule;
    TEncre& e = r[i];
    for (int py = static_cast<int>(y * k); py < static_cast<int>((y + Cellule) * k) && py < ARendu.height(); ++py)
      for (int px = static_cast<int>(x * k); px < static_cast<int>((x + Cellule) * k) && px < ARendu.width(); ++px)
      {
        const QRgb p = ARendu.pixel(px, py);
        if (qRed(p) < 200) continue;  // not red over white
        const double c = (255.0 - (qGreen(p) + qBlue(p)) / 2.0) / 255.0;
        e.Surface += c;
        e.X += c * px;
        e.Y += c * py;
      }
    if (e.Surface > 0)
    {
      e.X /= e.Surface;
      e.Y /= e.Surface;
    }
  }
  return r;
}

// Each cell inked, with about the same area and at the same place as in the reference (at
// 300 per inch, where the rasteriser's snapping of glyphs to whole pixels weighs little).
inline void ComparerEncres(const std::vector<TEncre>& AEncre, const std::vector<TEncre>& AReference)
{
  ASSERT_EQ(AEncre.size(), AReference.size());
  for (std::size_t i = 0; i < AEncre.size(); ++i)
  {
    EXPECT_GT(AEncre[i].Surface, 0) << i;
    EXPECT_NEAR(AEncre[i].Surface, AReference[i].Surface, std::max(4.0, AReference[i].Surface * 0.05)) << i;
    EXPECT_NEAR(AEncre[i].X, AReference[i].X, 1.0) << i;
    EXPECT_NEAR(AEncre[i].Y, AReference[i].Y, 1.0) << i;
  }
}
}  // namespace polices_pdf_essai
