/*
 * Checks when a drawing zone redraws, how its buffer is sized, and what its drag image, tooltip
 * and mouse tracking give. A counting subclass records its drawings and their context flags, and
 * Rendu forces a paint into an image, so a test can tell a fresh drawing from a copy of the
 * buffer. The last tests compare the buffered and direct paths pixel by pixel, running this
 * program again as a child process for each screen scale.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/ui/draw/KVDrawingZone.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Counts its drawings and the contexts each one saw; draws red when dragged, else blue.
class TZoneComptee : public TKVCustomDrawingZone
{
public:
  using TKVCustomDrawingZone::TKVCustomDrawingZone;
  int Dessins = 0;
  std::vector<TDrawContexts> Contextes;

protected:
  void Dessiner() override
  {
    // The base class goes first; the plain fill below then covers the whole drawing area.
    TKVCustomDrawingZone::Dessiner();
    ++Dessins;
    Contextes.push_back(ContextesDessin());
    TCanvas* c = GetCanvasDessin();
    // Without a canvas nothing is painted, but the drawing has already been counted above.
    if (!c) return;
    c->Brush().Color = (ContextesDessin() & dcDrag) ? CouleurHex(0xFF0000) : CouleurHex(0x0000FF);
    c->FillRect(Rect(0, 0, LargeurDessin(), HauteurDessin()));
  }
};

QImage Rendu(QWidget& AW)
{
  QImage image(AW.size(), QImage::Format_ARGB32);
  // White is neither of the two colours TZoneComptee paints, so an area it left unpainted would
  // show.
  image.fill(Qt::white);
  AW.render(&image);
  return image;
}
}  // namespace

TEST(DrawingZone, TailleDuTamponBornee)
{
  TZoneComptee z;
  EXPECT_EQ(z.width(), 65);
  EXPECT_EQ(z.height(), 17);
  EXPECT_FALSE(z.Dessine());
  // Buffer sizes are clamped to 0..65535: 70000 becomes 65535 and -5 becomes 0.
  z.SetTailleTampon(70000, -5);
  EXPECT_EQ(z.LargeurDessin(), 65535);
  EXPECT_EQ(z.HauteurDessin(), 0);
  z.SetTailleTampon(30, 20);
  EXPECT_EQ(z.LargeurDessin(), 30);
  EXPECT_EQ(z.HauteurDessin(), 20);

  // Enlarging keeps the pixels and fills the new strips with a solid brush.
  TCanvas& c = z.Tampon().Canvas();
  c.Brush() = TBrush{CouleurHex(0x00FF00), bsSolid};
  c.FillRect(Rect(0, 0, 30, 20));
  // The brush changes after the fill, so old pixels stay green and only the added strips take this
  // colour: x 30 to 39 on the right and y 20 to 24 at the bottom.
  c.Brush().Color = CouleurHex(0x123456);
  // The arguments are amounts to add, not a new size: 30 x 20 becomes 40 x 25.
  z.AgrandirTampon(10, 5);
  EXPECT_EQ(z.LargeurDessin(), 40);
  EXPECT_EQ(z.HauteurDessin(), 25);
  EXPECT_EQ(z.Tampon().Pixel(5, 5), CouleurHex(0x00FF00));
  EXPECT_EQ(z.Tampon().Pixel(35, 5), CouleurHex(0x123456));
  EXPECT_EQ(z.Tampon().Pixel(5, 22), CouleurHex(0x123456));
  EXPECT_EQ(z.Tampon().Canvas().Brush().Color, CouleurHex(0x123456));  // pen and brush kept
  z.AgrandirTampon(0, -3);  // nothing
  EXPECT_EQ(z.HauteurDessin(), 25);

  // Without buffer the control takes the size.
  z.SetAvecTampon(false);
  // The same upper limit holds when the size goes to the control itself.
  z.SetTailleTampon(70000, 12);
  EXPECT_EQ(z.width(), 65535);
  EXPECT_EQ(z.height(), 12);
}

TEST(DrawingZone, TamponCourantEtChangementDePolice)
{
  TZoneComptee z;
  z.resize(20, 10);
  const QImage a = Rendu(z);
  EXPECT_EQ(z.Dessins, 1);
  EXPECT_EQ(a.pixel(10, 5) & 0xFFFFFF, 0x0000FFu);
  Rendu(z);
  EXPECT_EQ(z.Dessins, 1);  // the picture was current: copied only
  // A new font makes the buffered picture stale, so the next paint draws once and the one after
  // only copies.
  z.setFont(QFont("Arial", 14));
  Rendu(z);
  EXPECT_EQ(z.Dessins, 2);
  Rendu(z);
  EXPECT_EQ(z.Dessins, 2);

  // Without buffer every paint draws.
  z.SetAvecTampon(false);
  Rendu(z);
  Rendu(z);
  EXPECT_EQ(z.Dessins, 4);
}

TEST(DrawingZone, HorsDuParentPasInvalidee)
{
  QWidget parent;
  parent.resize(100, 100);
  auto* dedans = new TZoneComptee(&parent);
  auto* dehors = new TZoneComptee(&parent);
  dedans->setGeometry(10, 10, 20, 20);
  // The parent is 100 x 100, so a zone placed at (300, 300) lies wholly outside it.
  dehors->setGeometry(300, 300, 20, 20);
  parent.show();
  Rendu(*dedans);
  Rendu(*dehors);
  // The counts are taken after a first paint, so the checks below see only what the resizes cause.
  const int avantDedans = dedans->Dessins, avantDehors = dehors->Dessins;
  dedans->resize(30, 30);
  dehors->resize(30, 30);
  EXPECT_EQ(dedans->Dessins, avantDedans + 1);  // drawn at once
  // Outside the parent the resize only marks the picture as stale; the drawing and the new buffer
  // width wait for the next paint.
  EXPECT_EQ(dehors->Dessins, avantDehors);
  EXPECT_FALSE(dehors->Dessine());
  Rendu(*dehors);
  EXPECT_EQ(dehors->Dessins, avantDehors + 1);
  EXPECT_EQ(dehors->LargeurDessin(), 30);
}

TEST(DrawingZone, ImageDeGlisserEtBulle)
{
  TZoneComptee z;
  z.resize(12, 8);
  // Earlier drawings are forgotten, so the two entries expected below both come from ImageGlisser.
  z.Contextes.clear();
  const QPixmap image = z.ImageGlisser();
  // The zone is drawn twice: once with dcDrag for the image, then without it, so that the buffer
  // holds the normal picture again. Hence the red image and the blue buffer.
  ASSERT_EQ(z.Contextes.size(), 2u);
  EXPECT_EQ(z.Contextes[0] & dcDrag, dcDrag);
  EXPECT_EQ(z.Contextes[1] & dcDrag, 0);
  EXPECT_EQ(z.ContextesDessin() & dcDrag, 0);
  EXPECT_EQ(image.deviceIndependentSize(), QSizeF(12, 8));
  EXPECT_EQ(image.devicePixelRatio(), z.devicePixelRatioF());
  EXPECT_EQ(image.toImage().pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(z.Tampon().Pixel(3, 3), CouleurHex(0x0000FF));

  int x = -1, y = -1;
  z.setToolTip("base");
  std::string vu;
  // The handler receives the position within the zone, (4, 5), not the global (104, 105). The text
  // arrives by reference, already holding the tooltip, and may be changed in place.
  z.SetOnTexteBulle([&](TKVCustomDrawingZone*, std::int32_t AX, std::int32_t AY, std::string& ATexte) {
    x = AX;
    y = AY;
    vu = ATexte;
    ATexte.clear();  // nothing to show here
  });
  QHelpEvent aide(QEvent::ToolTip, QPoint(4, 5), QPoint(104, 105));
  QApplication::sendEvent(&z, &aide);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(vu, "base");
}

TEST(DrawingZone, ZonePublieeEtSuiviSouris)
{
  TKVDrawingZone z;
  z.resize(10, 10);
  z.SetColor(CouleurHex(0x336699));
  int appels = 0;
  TDrawContexts vus = 0;
  z.SetOnCustomDraw([&](TKVDrawingZone* AZone, TCanvas& ACanvas, TDrawContexts AContextes) {
    ++appels;
    vus = AContextes;
    EXPECT_EQ(&ACanvas, AZone->GetCanvasDessin());
    ACanvas.Brush().Color = clBlack;
    ACanvas.FillRect(Rect(0, 0, 2, 2));
  });
  z.SetSuiviSouris(true);
  z.SetContextesDessin(dcSelected);
  const QImage image = Rendu(z);
  // Colour, tracking and contexts were all set before the first paint, and together they cost a
  // single drawing.
  EXPECT_EQ(appels, 1);
  EXPECT_EQ(vus, dcSelected);
  // The zone's colour is laid down before the handler runs, so it remains wherever the handler did
  // not paint.
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0u);

  QEnterEvent entree(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&z, &entree);
  // Entering adds the dcRollOver bit and leaving takes away only that bit; dcSelected is untouched
  // by both.
  EXPECT_EQ(z.ContextesDessin(), dcSelected | dcRollOver);
  QEvent sortie(QEvent::Leave);
  QApplication::sendEvent(&z, &sortie);
  EXPECT_EQ(z.ContextesDessin(), dcSelected);
}

namespace
{
// Text, lines and curves: what goes blurry when a picture is stretched.
void DessinDeReference(TCanvas& ACanvas, std::int32_t ALargeur, std::int32_t AHauteur)
{
  // Pen, brush and font are set here in full, so that the result does not depend on the state in
  // which either zone hands over its canvas.
  ACanvas.Brush() = TBrush{CouleurHex(0xF8F8F8), bsSolid};
  ACanvas.FillRect(Rect(0, 0, ALargeur, AHauteur));
  ACanvas.Pen() = TPen{CouleurHex(0x339970), 1, psSolid};
  ACanvas.Brush() = TBrush{CouleurHex(0xC2E3D6), bsSolid};
  ACanvas.Rectangle(Rect(4, 4, 60, 36));
  ACanvas.Ellipse(Rect(70, 6, 110, 34));
  ACanvas.Polyline({{2, 38}, {50, 20}, {118, 38}});
  ACanvas.Font().SetName("Arial");
  ACanvas.Font().SetHeight(-11);
  ACanvas.Font().SetColor(clBlack);
  // With a clear brush the text is drawn without a filled background behind it.
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(8, 12, "Zone à l'échelle");
}

// The same drawing through the buffered zone and the direct one, shown, grabbed at the
// screen's ratio: the number of pixels that differ.
int PixelsDifferents(double& ARatio)
{
  QWidget fenetre;
  fenetre.resize(260, 60);
  // The zones are locals declared after their parent, so they are destroyed first and detach from
  // it; in the other order the parent would try to delete them.
  TKVDrawingZone tampon(&fenetre), direct(&fenetre);
  direct.SetAvecTampon(false);
  for (TKVDrawingZone* z : {&tampon, &direct})
  {
    z->resize(120, 40);
    z->SetOnCustomDraw([](TKVDrawingZone* AZone, TCanvas& ACanvas, TDrawContexts) {
      DessinDeReference(ACanvas, AZone->LargeurDessin(), AZone->HauteurDessin());
    });
  }
  // The zones are 120 wide, so an offset of 130 keeps them apart and within the 260 of the window.
  direct.move(130, 0);
  fenetre.show();
  const QImage a = tampon.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage b = direct.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ARatio = tampon.devicePixelRatioF();
  // Sizes that differ give -1, which fails the caller's comparison with 0 just as a count would.
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// This test program again, one case, with the environment's variables and AVariable.
int LancerSousEnvironnement(const std::string& AFiltre, const std::string& AEchelle)
{
  std::vector<std::string> env;
  // An inherited scale is left out, otherwise the child would find the variable twice.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QT_SCALE_FACTOR=", 0) != 0) env.emplace_back(*e);
  env.push_back("QT_SCALE_FACTOR=" + AEchelle);
  env.push_back("KV_ENFANT_ECHELLE=1");
  std::vector<char*> envp;
  // The pointers are taken only once env is complete, since a later push_back could move the
  // strings. The list must end with a null pointer.
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string programme = "/proc/self/exe", filtre = "--gtest_filter=" + AFiltre;
  char* argv[] = {programme.data(), filtre.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number, with 0 for success. The path names the running executable
  // itself.
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  // A child killed by a signal gives 128 plus the signal number, as a shell does, so a crash is
  // never taken for success.
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}
}  // namespace

// At the screen's scale (run again below at 1, 1.5 and 2) the buffer is made at the
// widget's device pixel ratio: the buffered zone's grab is the direct zone's, pixel for pixel.
TEST(DrawingZone, TamponALEchelleDeLEcran)
{
  double ratio = 0;
  // The call fills in ratio before the failure message reads it.
  EXPECT_EQ(PixelsDifferents(ratio), 0) << "ratio " << ratio;
}

TEST(DrawingZone, TamponEtDirectIdentiquesAChaqueEchelle)
{
  // The variable is set only for children, and keeps this test from starting processes of its own
  // inside one.
  if (std::getenv("KV_ENFANT_ECHELLE")) GTEST_SKIP() << "déjà dans un processus à l'échelle";
  // Qt reads the scale once, at its start: one process per scale.
  for (const char* echelle : {"1", "1.5", "2"})
    EXPECT_EQ(LancerSousEnvironnement("DrawingZone.TamponALEchelleDeLEcran", echelle), 0) << "échelle " << echelle;
}
