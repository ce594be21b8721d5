// The console's main window. Its closing ends the run. A title band (the application's
// name) over a frame that, until the tabs come, shows the same name in its middle.
#pragma once

#include "console/ui/forms/KVSkinForm.h"
#include "platform/gui/Geometrie.h"

class TKVCustomPanelTitre;
class TKVSkinFrame;

class TFormePrincipaleConsole : public TKVSkinForm
{
  KV_CLASSE(TFormePrincipaleConsole, TKVSkinForm)
  TFormePrincipaleConsole();
  // Where the frame's caption was drawn last, in the window's coordinates.
  TRect RectLibelle() const;
  TKVCustomPanelTitre* Titre() const { return FTitre; }
  TKVSkinFrame* Cadre() const { return FCadre; }

protected:
  void changeEvent(QEvent* AEvenement) override;
  // Larger than its work area, the main window is narrowed to it without scroll bars.
  void AutoriserAscenseurs(bool& AAutoriser) override { AAutoriser = false; }

private:
  TKVCustomPanelTitre* FTitre;
  TKVSkinFrame* FCadre;
};
