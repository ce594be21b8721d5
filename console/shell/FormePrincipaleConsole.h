// The console's main window. Its closing ends the run. A title band (the application's
// name) over a frame that, until the tabs come, shows the same name in its middle. It has
// the programs' common main-window behaviour (a sister copy's stop request ends the run).
#pragma once

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "platform/gui/Geometrie.h"

class TKVCustomPanelTitre;
class TKVSkinFrame;

class TFormePrincipaleConsole : public TKVFenetrePrincipaleCommune
{
  KV_CLASSE(TFormePrincipaleConsole, TKVFenetrePrincipaleCommune)
  TFormePrincipaleConsole();
  // Where the frame's caption was drawn last, in the window's coordinates.
  TRect RectLibelle() const;
  TKVCustomPanelTitre* Titre() const { return FTitre; }
  TKVSkinFrame* Cadre() const { return FCadre; }

protected:
  void changeEvent(QEvent* AEvenement) override;
  // Larger than its work area, the main window is narrowed to it without scroll bars.
  void AutoriserAscenseurs(bool& AAutoriser) override { AAutoriser = false; }
  // No periodic work yet (the window is not registered as an application service).
  void TraitementPeriodique() override {}

private:
  TKVCustomPanelTitre* FTitre;
  TKVSkinFrame* FCadre;
};
