#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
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
    TKVCustomDrawingZone::Dessiner();
    ++Dessins;
    Contextes.push_back(ContextesDessin());
    TCanvas* c = GetCanvasDessin();
    if (!c) return;
    c->Brush().Color = (ContextesDessin() & dcDrag) ? CouleurHex(0xFF0000) : CouleurHex(0x0000FF);
    c->FillRect(Rect(0, 0, LargeurDessin(), HauteurDessin()));
  }
};

QImage Rendu(QWidget& AW)
{
  QImage image(AW.size(), QImage::Format_ARGB32);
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
  c.Brush().Color = CouleurHex(0x123456);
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
  dehors->setGeometry(300, 300, 20, 20);
  parent.show();
  Rendu(*dedans);
  Rendu(*dehors);
  const int avantDedans = dedans->Dessins, avantDehors = dehors->Dessins;
  dedans->resize(30, 30);
  dehors->resize(30, 30);
  EXPECT_EQ(dedans->Dessins, avantDedans + 1);  // drawn at once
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
  z.Contextes.clear();
  const QPixmap image = z.ImageGlisser();
  ASSERT_EQ(z.Contextes.size(), 2u);
  EXPECT_EQ(z.Contextes[0] & dcDrag, dcDrag);
  EXPECT_EQ(z.Contextes[1] & dcDrag, 0);
  EXPECT_EQ(z.ContextesDessin() & dcDrag, 0);
  EXPECT_EQ(image.size(), QSize(12, 8));
  EXPECT_EQ(image.toImage().pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(z.Tampon().Pixel(3, 3), CouleurHex(0x0000FF));

  int x = -1, y = -1;
  z.setToolTip("base");
  std::string vu;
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
  EXPECT_EQ(appels, 1);
  EXPECT_EQ(vus, dcSelected);
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0u);

  QEnterEvent entree(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&z, &entree);
  EXPECT_EQ(z.ContextesDessin(), dcSelected | dcRollOver);
  QEvent sortie(QEvent::Leave);
  QApplication::sendEvent(&z, &sortie);
  EXPECT_EQ(z.ContextesDessin(), dcSelected);
}
