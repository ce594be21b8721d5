/*
 * Alters a font inside a scope that an exception leaves, then compares it with a copy taken
 * beforehand: stack unwinding destroys the saver before the handler runs, so the font is already
 * restored when it is compared.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/reports/FontSauvegarde.h"
#include "platform/gui/Graphiques.h"

namespace font_sauvegarde_test
{
TFont FontSauvegardeTest_Police()
{
  TFont f;
  f.SetName("Liberation Serif");
  f.SetPixelsPerInch(600);
  f.SetHeight(-67);
  f.SetStyle(fsItalic);
  f.SetColor(RGB(10, 20, 30));
  return f;
}

TEST(FontSauvegarde, RendLaPoliceMemeSurException)
{
  TFont police = FontSauvegardeTest_Police();
  const TFont avant = police;
  try
  {
    const TFontSauvegarde sauvegarde(police);
    police.SetName("DejaVu Sans");
    police.SetPixelsPerInch(96);
    police.SetSize(60);
    police.SetStyle(fsBold);
    police.SetColor(RGB(255, 0, 0));
    police.SetOrientation(900);
    // Read before the throw, because the saver no longer exists once the block is left.
    EXPECT_EQ(sauvegarde.FontSauvegardee(), avant);
    throw std::runtime_error("dessin interrompu");
  }
  catch (const std::runtime_error&)
  {
  }
  EXPECT_EQ(police, avant);
  EXPECT_EQ(police.Height(), -67);  // a height in pixels stays one
}
}  // namespace font_sauvegarde_test
