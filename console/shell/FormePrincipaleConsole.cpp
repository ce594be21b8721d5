/*
 * Lays out the main window as a title band docked on top and a skin frame that fills the rest,
 * then copies the window title into both whenever Qt reports that it changed.
 */
#include "console/shell/FormePrincipaleConsole.h"

#include <QEvent>

#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVPanelTitre.h"

KV_CLASSE_IMPL(TFormePrincipaleConsole)

namespace
{
// The designed size, at 96 DPI.
constexpr int LARGEUR = 1024;
constexpr int HAUTEUR = 700;
}  // namespace

TFormePrincipaleConsole::TFormePrincipaleConsole()
    : FTitre(new TKVPanelTitre(this)), FCadre(new TKVSkinFrame(this))
{
  SetName("FormePrincipale");
  resize(LARGEUR, HAUTEUR);
  FTitre->SetName("PanelTitre");
  FTitre->SetNiveauTitre(TT_Principal);
  FTitre->SetAlign(alTop);
  FCadre->SetName("Cadre");
  FCadre->SetAlign(alClient);
}

TRect TFormePrincipaleConsole::RectLibelle() const
{
  const TRect r = FCadre->CaptionRect();
  // An empty rectangle is returned without the shift; otherwise a caption top of 10 in a frame
  // placed at y 40 gives 50.
  if (r.IsEmpty()) return r;
  return Rect(r.Left + FCadre->x(), r.Top + FCadre->y(), r.Right + FCadre->x(), r.Bottom + FCadre->y());
}

void TFormePrincipaleConsole::changeEvent(QEvent* AEvenement)
{
  TKVFenetrePrincipaleCommune::changeEvent(AEvenement);
  // The window's title is the application's name: the band and the frame show it.
  if (AEvenement->type() == QEvent::WindowTitleChange)
  {
    FTitre->SetCaption(Caption());
    FCadre->SetShowCaption(Caption());
  }
}
