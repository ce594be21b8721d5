// The console's main window. Its closing ends the run. Until the tabs come, it shows
// its caption, the application's name, in its middle.
#pragma once

#include "console/ui/forms/KVSkinForm.h"
#include "platform/gui/Geometrie.h"

class TFormePrincipaleConsole : public TKVSkinForm
{
  KV_CLASSE(TFormePrincipaleConsole, TKVSkinForm)
  TFormePrincipaleConsole();
  // Where the caption was drawn last.
  TRect RectLibelle() const { return FRectLibelle; }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  // Larger than its work area, the main window is narrowed to it without scroll bars.
  void AutoriserAscenseurs(bool& AAutoriser) override { AAutoriser = false; }

private:
  TRect FRectLibelle;
};
