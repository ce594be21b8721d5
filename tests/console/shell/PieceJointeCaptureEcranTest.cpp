// The screen capture a support mail offers: the clipboard's picture, as PNG.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "console/shell/PieceJointeCaptureEcran.h"
#include "framework/core/Flux.h"

namespace capture_ecran_test
{
// Checks that an attachment object takes the clipboard's picture when it is built and writes it
// out as PNG. The clipboard is shared by the whole process, so the order counts: text first, for
// the case with nothing to offer, then an image, which is cleared before the second object is
// queried.
TEST(PieceJointeCaptureEcran, PressePapiersVideOuImage)
{
  ASSERT_NE(QGuiApplication::clipboard(), nullptr);
  QGuiApplication::clipboard()->setText("pas une image");
  {
    TRef<TPieceJointeCaptureEcran> sans = NouveauRef<TPieceJointeCaptureEcran>();
    EXPECT_FALSE(sans->EstDisponible());
    EXPECT_FALSE(sans->GetSelectionnee());
    TMemoryStream flux;
    EXPECT_FALSE(sans->Ecrire(flux));
    EXPECT_EQ(flux.GetSize(), 0);
  }
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  // One odd pixel in a plain fill: reading (5, 7) and (20, 20) back proves both position and
  // colour, exactly, since PNG is lossless.
  image.setPixelColor(5, 7, QColor(250, 0, 0));
  QGuiApplication::clipboard()->setImage(image);
  TRef<TPieceJointeCaptureEcran> avec = NouveauRef<TPieceJointeCaptureEcran>();
  QGuiApplication::clipboard()->clear();  // taken at construction, kept afterwards
  EXPECT_TRUE(avec->EstDisponible());
  EXPECT_TRUE(avec->EstProposee());
  EXPECT_EQ(avec->GetDescription(), "la capture d'écran");
  EXPECT_EQ(avec->GetNomFichier(), "CaptureEcran.png");
  TMemoryStream flux;
  ASSERT_TRUE(avec->Ecrire(flux));
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(flux.Memory(), static_cast<int>(flux.GetSize()), "PNG"));
  EXPECT_EQ(relue.size(), QSize(40, 30));
  EXPECT_EQ(relue.pixelColor(5, 7), QColor(250, 0, 0));
  EXPECT_EQ(relue.pixelColor(20, 20), QColor(10, 200, 30));
}
}  // namespace capture_ecran_test
