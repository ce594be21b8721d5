// EMF pictures written by other programs: pstoedit (through libemf, in its two forms) from a
// PostScript drawing the test makes, fig2dev from a drawing of its own format, each drawn by the console and
// compared with Ghostscript's rendering of the same drawing by the overlap of their ink; a
// picture past the size bound drawn smaller; an EMF whose drawing bounds are smaller than its
// frame drawn at its place in the frame.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVMetafichier.h"
#include "tests/console/ui/MetafichiersEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace metafichiers_reels_test
{
using namespace metafichiers_essai;

// A folder of the test's own, removed with what it holds.
struct TDossier
{
  std::filesystem::path Chemin;
  TDossier()
  {
    std::string modele = (std::filesystem::temp_directory_path() / "metafichiers-reels-XXXXXX").string();
    if (::mkdtemp(modele.data())) Chemin = modele;
  }
  ~TDossier()
  {
    std::error_code ec;
    if (!Chemin.empty()) std::filesystem::remove_all(Chemin, ec);
  }
  std::string operator/(const char* ANom) const { return (Chemin / ANom).string(); }
};

void Ecrire(const std::string& AChemin, const std::string& ATexte) { std::ofstream(AChemin) << ATexte; }

std::vector<std::uint8_t> Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Runs a command line whose arguments are the test's own paths; true on status 0.
bool Executer(const std::string& ACommande) { return std::system((ACommande + " >/dev/null 2>&1").c_str()) == 0; }

// Ghostscript's picture of an EPS, cropped to its bounding box.
QImage RenduGhostscript(const std::string& AEps, const std::string& APng, int AResolution = 96)
{
  const std::string commande = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -dTextAlphaBits=4 "
                               "-dGraphicsAlphaBits=4 -r" + std::to_string(AResolution) + " -sOutputFile=" + APng + " " + AEps;
  if (!Executer(commande)) return {};
  return QImage(QString::fromStdString(APng)).convertToFormat(QImage::Format_RGB32);
}

QImage Dessiner(TMetafichier& AMetafichier)
{
  TBitmap b(AMetafichier.Width(), AMetafichier.Height());
  b.Canvas().Draw(0, 0, AMetafichier);
  return b.Image().convertToFormat(QImage::Format_RGB32);
}

bool Encre(QRgb APixel) { return qRed(APixel) + qGreen(APixel) + qBlue(APixel) < 3 * 255 - 90; }

QRect BoiteEncre(const QImage& AImage)
{
  QRect r;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (Encre(AImage.pixel(x, y))) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// The ink of two pictures, each cropped to its own ink and brought to one size: the share of
// inked pixels both have (over those either has), and the share of those both have whose
// colours agree.
struct TRecouvrement
{
  double Encre = 0, Couleur = 0;
  double RapportAspect = 0;  // of the two ink boxes
};

TRecouvrement Recouvrement(const QImage& A, const QImage& B)
{
  TRecouvrement r;
  const QRect ba = BoiteEncre(A), bb = BoiteEncre(B);
  if (ba.isEmpty() || bb.isEmpty()) return r;
  r.RapportAspect = (static_cast<double>(ba.width()) / ba.height()) / (static_cast<double>(bb.width()) / bb.height());
  const QSize taille(240, std::max(1, 240 * ba.height() / ba.width()));
  const QImage a = A.copy(ba).scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage b = B.copy(bb).scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  std::int64_t ou = 0, et = 0, accord = 0;
  for (int y = 0; y < taille.height(); ++y)
    for (int x = 0; x < taille.width(); ++x)
    {
      const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
      const bool ea = Encre(pa), eb = Encre(pb);
      ou += ea || eb;
      if (!(ea && eb)) continue;
      ++et;
      accord += std::abs(qRed(pa) - qRed(pb)) < 90 && std::abs(qGreen(pa) - qGreen(pb)) < 90 &&
                std::abs(qBlue(pa) - qBlue(pb)) < 90;
    }
  r.Encre = ou ? static_cast<double>(et) / ou : 0;
  r.Couleur = et ? static_cast<double>(accord) / et : 0;
  return r;
}

// A drawing in PostScript: a red rectangle, a blue disc, a thick green line, a black curve
// and a yellow triangle outlined in magenta.
constexpr const char* DessinPostScript = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 400 200
newpath 20 20 moveto 180 20 lineto 180 120 lineto 20 120 lineto closepath 0.85 0.1 0.1 setrgbcolor fill
newpath 300 100 60 0 360 arc closepath 0.1 0.2 0.85 setrgbcolor fill
6 setlinewidth 0 0.6 0 setrgbcolor newpath 20 185 moveto 380 150 lineto stroke
newpath 200 30 moveto 250 170 280 10 380 60 curveto 0 setgray 4 setlinewidth stroke
newpath 60 130 moveto 140 130 lineto 100 175 lineto closepath gsave 1 0.9 0 setrgbcolor fill grestore
1 0 1 setrgbcolor 3 setlinewidth stroke
showpage
)";

// The same kind of drawing in fig2dev's own format (1200 units to the inch): a red filled
// box, a blue filled circle, a thick green line and a black polyline.
constexpr const char* DessinFig = R"(#FIG 3.2
Landscape
Center
Inches
Letter
100.00
Single
-2
1200 2
2 2 0 1 4 4 50 -1 20 0.000 0 0 -1 0 0 5
	 1200 1200 4800 1200 4800 3000 1200 3000 1200 1200
1 3 0 1 1 1 50 -1 20 0.000 1 0.0000 7200 2400 1200 1200 7200 2400 8400 2400
2 1 0 6 2 7 50 -1 -1 0.000 0 0 -1 0 0 2
	 600 4200 9000 600
2 1 0 3 0 7 50 -1 -1 0.000 0 0 -1 0 0 4
	 1200 3900 3600 3300 6000 4200 8400 3300
)";

// The EMF read and drawn at its size fills its picture, and its ink matches Ghostscript's.
void Comparer(const std::string& AEmf, const QImage& AReference, const char* AQui)
{
  SCOPED_TRACE(AQui);
  const std::vector<std::uint8_t> octets = Lire(AEmf);
  ASSERT_FALSE(octets.empty());
  ASSERT_FALSE(AReference.isNull());
  TMetafichier m;
  m.LoadFromBytes(octets);
  ASSERT_TRUE(m.Enhanced());
  ASSERT_GT(m.Width(), 0);
  ASSERT_GT(m.Height(), 0);
  const QImage image = Dessiner(m);
  // The writers' frames hold the drawing: its ink reaches the picture's four sides, or nearly.
  const QRect boite = BoiteEncre(image);
  ASSERT_FALSE(boite.isEmpty()) << "rien n'est dessiné";
  const int marge = std::max(3, image.width() / 20);
  EXPECT_LE(boite.left(), marge);
  EXPECT_LE(boite.top(), marge);
  EXPECT_GE(boite.right(), image.width() - 1 - marge);
  EXPECT_GE(boite.bottom(), image.height() - 1 - marge);
  const TRecouvrement r = Recouvrement(image, AReference);
  EXPECT_NEAR(r.RapportAspect, 1.0, 0.08);
  EXPECT_GT(r.Encre, 0.8);
  EXPECT_GT(r.Couleur, 0.9);
}

class MetafichiersReels : public ::testing::Test
{
protected:
  TDossier D;
  void SetUp() override { ASSERT_FALSE(D.Chemin.empty()); }
};

// pstoedit's two forms: -OO draws in points with the header in them; the default form draws
// in twips mapped to pixels by its window and viewport, its header's bounds and frame counted
// in twips as if they were pixels, so that its drawing lies outside its own frame.
TEST_F(MetafichiersReels, PstoeditCommeGhostscript)
{
  Ecrire(D / "dessin.eps", DessinPostScript);
  const QImage reference = RenduGhostscript(D / "dessin.eps", D / "gs.png");
  for (const char* format : {"emf:-OO", "emf"})
  {
    ASSERT_TRUE(Executer(std::string("pstoedit -f ") + format + " " + D / "dessin.eps" + " " + D / "dessin.emf"))
        << "pstoedit " << format;
    Comparer(D / "dessin.emf", reference, format);
  }
}

TEST_F(MetafichiersReels, Fig2devCommeGhostscript)
{
  Ecrire(D / "dessin.fig", DessinFig);
  ASSERT_TRUE(Executer("fig2dev -L emf " + D / "dessin.fig" + " " + D / "dessin.emf")) << "fig2dev";
  ASSERT_TRUE(Executer("fig2dev -L eps " + D / "dessin.fig" + " " + D / "dessin.eps")) << "fig2dev";
  Comparer(D / "dessin.emf", RenduGhostscript(D / "dessin.eps", D / "gs.png"), "fig2dev");
}

// A picture past the bound, 7,677 pixels wide at its frame's size: drawn 4,096 wide at the
// same proportions, its ink as Ghostscript's.
TEST_F(MetafichiersReels, PlusGrandQueLaBorneDessineReduit)
{
  Ecrire(D / "grand.eps", R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 6700 1400
newpath 100 100 moveto 3900 100 lineto 3900 1300 lineto 100 1300 lineto closepath 0.85 0.1 0.1 setrgbcolor fill
newpath 6000 700 600 0 360 arc closepath 0.1 0.2 0.85 setrgbcolor fill
showpage
)");
  ASSERT_TRUE(Executer("pstoedit -f emf:-OO " + D / "grand.eps" + " " + D / "grand.emf")) << "pstoedit";
  TMetafichier m;
  m.LoadFromBytes(Lire(D / "grand.emf"));
  EXPECT_EQ(m.Width(), MetafichierCoteMax);
  EXPECT_NEAR(static_cast<double>(m.Width()) / m.Height(), 6500.0 / 1200.0, 0.1);
  Comparer(D / "grand.emf", RenduGhostscript(D / "grand.eps", D / "gs.png", 24), "réduit");

  // In an HTML text, the picture (and pstoedit's default form of it, whose header declares
  // a frame its drawing lies outside of) is drawn smaller and the text after it is kept.
  ASSERT_TRUE(Executer("pstoedit -f emf " + D / "grand.eps" + " " + D / "defaut.emf")) << "pstoedit";
  for (const char* nom : {"grand.emf", "defaut.emf"})
  {
    SCOPED_TRACE(nom);
    THtmlDocument doc;
    doc.SetHTMLString("<b>avant</b>" + Img("x-emf", Lire(D / nom)) + "<b>suite</b>");
    ASSERT_TRUE(doc.PrepareDocument());
    const std::vector<THtmlContent*>& noeuds = doc.FlatChildNodes();
    ASSERT_EQ(noeuds.size(), 5u);
    auto* image = dynamic_cast<THtmlInLine*>(noeuds[2]);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Image(), nullptr);
    EXPECT_EQ(image->Image()->Width(), MetafichierCoteMax);
    auto* suite = dynamic_cast<THtmlInLine*>(noeuds[4]);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->ClearText(), "suite");
  }
  // That default form's header is clamped to 16 bits of twips besides: its drawing, framed on
  // its own extent, is still Ghostscript's.
  Comparer(D / "defaut.emf", RenduGhostscript(D / "grand.eps", D / "gs.png", 24), "défaut");
}

// A red rectangle at 10..90 × 10..40 in a frame of 100 × 50 pixels of a device of 96 per
// inch, the header's bounds as given.
std::vector<std::uint8_t> EmfRectangle(std::initializer_list<std::int32_t> ABornes)
{
  Octets r;
  for (std::uint32_t v : {37u, 12u, 0x80000008u}) r.U32(v);           // SELECTOBJECT NULL_PEN
  for (std::uint32_t v : {39u, 24u, 1u, 0u, Rouge, 0u}) r.U32(v);     // CREATEBRUSHINDIRECT red
  for (std::uint32_t v : {37u, 12u, 1u}) r.U32(v);                    // SELECTOBJECT
  for (std::uint32_t v : {43u, 24u, 10u, 10u, 90u, 40u}) r.U32(v);    // RECTANGLE
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) r.U32(v);          // EOF
  Octets o;
  for (std::int32_t v : {1, 88}) o.I32(v);
  for (std::int32_t v : ABornes) o.I32(v);
  // The frame in hundredths of a millimetre.
  for (std::int32_t v : {0, 0, 2646, 1323}) o.I32(v);
  o.U32(0x464D4520);
  o.U32(0x10000);
  o.U32(static_cast<std::uint32_t>(88 + r.V.size()));
  o.U32(6);
  o.U16(2);
  o.U16(0);
  for (int i = 0; i < 3; ++i) o.U32(0);
  for (std::int32_t v : {1024, 768, 271, 203}) o.I32(v);
  o.V.insert(o.V.end(), r.V.begin(), r.V.end());
  return o.V;
}

// Bounds (10..90 × 10..40) smaller than the frame (100 × 50): the drawing stays at its place
// in the frame, never stretched over it.
TEST(MetafichiersCadre, BornesPlusPetitesQueLeCadre)
{
  const std::vector<std::uint8_t> o = EmfRectangle({10, 10, 89, 39});
  TMetafichier m;
  m.LoadFromBytes(o);
  ASSERT_EQ(m.Width(), 100);
  ASSERT_EQ(m.Height(), 50);
  const QImage image = Dessiner(m);
  const QRect encre = BoiteEncre(image);
  EXPECT_NEAR(encre.left(), 10, 1);
  EXPECT_NEAR(encre.top(), 10, 1);
  EXPECT_NEAR(encre.right(), 89, 1);
  EXPECT_NEAR(encre.bottom(), 39, 1);
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(95, 45) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(50, 25) & 0xFFFFFF, 0xFF0000u);
  // Stretched over twice its size, the same place twice as far.
  TBitmap b(200, 100);
  b.Canvas().StretchDraw(Rect(0, 0, 200, 100), m);
  const QRect grande = BoiteEncre(b.Image().convertToFormat(QImage::Format_RGB32));
  EXPECT_NEAR(grande.left(), 20, 2);
  EXPECT_NEAR(grande.right(), 179, 2);
}

// The frame is the picture while the header's bounds hold the drawing (empty or degenerate
// ones say nothing, a pixel past them is rounding); a header whose bounds do not hold it, as
// libemf writes, gives way to the drawing's own extent.
TEST(MetafichiersCadre, CadreDuDessinQuandLEnTeteNeLeTientPas)
{
  struct TCas
  {
    std::initializer_list<std::int32_t> Bornes;
    int Largeur, Hauteur;
    QRect Encre;
  };
  const TCas cas[] = {
      {{0, 0, -1, -1}, 100, 50, QRect(QPoint(10, 10), QPoint(89, 39))},
      {{0, 0, 0, 0}, 100, 50, QRect(QPoint(10, 10), QPoint(89, 39))},
      {{10, 10, 88, 38}, 100, 50, QRect(QPoint(10, 10), QPoint(89, 39))},
      {{0, 0, 99, 49}, 100, 50, QRect(QPoint(10, 10), QPoint(89, 39))},
      {{150, 150, 300, 200}, 80, 30, QRect(0, 0, 80, 30)},
      {{20, 10, 89, 39}, 80, 30, QRect(0, 0, 80, 30)},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(std::to_string(*c.Bornes.begin()) + ", " + std::to_string(*(c.Bornes.begin() + 2)));
    TMetafichier m;
    m.LoadFromBytes(EmfRectangle(c.Bornes));
    ASSERT_EQ(m.Width(), c.Largeur);
    ASSERT_EQ(m.Height(), c.Hauteur);
    const QRect encre = BoiteEncre(Dessiner(m));
    EXPECT_NEAR(encre.left(), c.Encre.left(), 1);
    EXPECT_NEAR(encre.top(), c.Encre.top(), 1);
    EXPECT_NEAR(encre.right(), c.Encre.right(), 1);
    EXPECT_NEAR(encre.bottom(), c.Encre.bottom(), 1);
  }
}
}  // namespace metafichiers_reels_test
