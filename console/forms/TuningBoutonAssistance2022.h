// The round text buttons of the main window's top bar, and among them the "Assistance"
// button that opens the support window of the server the main window shows. A button
// is a white rounded face on its own colour with its caption in one of two colours:
// the active one under the mouse or pressed, the normal one otherwise. Main thread only.
#pragma once

#include <string>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IFournisseurActionsAssistance;
class IGestionSkin;
class TKVCustomPanelTitre;

KV_RESOURCESTRING(TuningBoutonAssistance2022_RS_Assistance, "Assistance")

class TBoutonSansImageEcranPrincipaux : public TKVFlatBoutonImage
{
  KV_CLASSE(TBoutonSansImageEcranPrincipaux, TKVFlatBoutonImage)
  // Owned by the panel; placed by its owner (TKVPanelTitre::AjouterControle), it takes
  // its look then, once in the panel.
  TBoutonSansImageEcranPrincipaux(TKVCustomPanelTitre* APanel, const std::string& ACaption, TColor AFond,
                                  TColor ATexteActif, TColor ATexteNormal);

  TColor TexteActif() const { return FTexteActif; }
  TColor TexteNormal() const { return FTexteNormal; }
  // The caption's colour in the button's present state.
  TColor CouleurTexte() const;
  // Its rounded face shows the focus (a ring inside it) whenever Tab can reach it.
  bool CanShowFocus() const override { return TabStop(); }

protected:
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  // In a parent: bold 9-point "Tahoma", sized to the caption, 4 pixels lower than the parent.
  virtual void AppliquerParent();

private:
  std::string FCaptionGardee;
  TColor FTexteActif;
  TColor FTexteNormal;
};

class TBoutonAssistance : public TBoutonSansImageEcranPrincipaux
{
  KV_CLASSE(TBoutonAssistance, TBoutonSansImageEcranPrincipaux)
  // Coloured by the skin's current colour set and added to zone 1 of the panel. ASkin
  // and ASource are kept (ASource may be nil: a click then opens nothing).
  TBoutonAssistance(TKVCustomPanelTitre* APanel, IGestionSkin* ASkin, IFournisseurActionsAssistance* ASource);
  ~TBoutonAssistance() override;

  IFournisseurActionsAssistance* Source() const;
  // The main window gives the source of the server it shows; the button is visible
  // exactly when there is one.
  void SetSource(IFournisseurActionsAssistance* ASource);
  // Opens the support window, modal, owned by the application's main form.
  void Click() override;

private:
  TRef<IGestionSkin> FSkin;
  TRef<IFournisseurActionsAssistance> FSource;
};
