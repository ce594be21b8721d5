#include "console/shell/FormePrincipaleConsole.h"

#include <QPaintEvent>

#include "console/ui/panels/KVShowCaption.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TFormePrincipaleConsole)

namespace
{
// The designed size, at 96 DPI.
constexpr int LARGEUR = 1024;
constexpr int HAUTEUR = 700;
}  // namespace

TFormePrincipaleConsole::TFormePrincipaleConsole()
{
  SetName("FormePrincipale");
  resize(LARGEUR, HAUTEUR);
}

void TFormePrincipaleConsole::paintEvent(QPaintEvent* AEvenement)
{
  TKVSkinForm::paintEvent(AEvenement);
  TCanvas canvas(this);
  canvas.Font().SetPixelsPerInch(logicalDpiY());
  const QColor fond = palette().color(QPalette::Window);
  DessinerLibelle(canvas, RGB(static_cast<std::uint8_t>(fond.red()), static_cast<std::uint8_t>(fond.green()),
                              static_cast<std::uint8_t>(fond.blue())),
                  Rect(0, 0, width(), height()), Caption(), 2, 2, pcfDefault, FRectLibelle);
}
