// The main window's dark top bar: it carries the main tool bar on its left and the
// panel of round buttons on its right, and the borderless window is dragged by it; the
// tool bar's colours follow the window's activation. The strips the original painted in
// the window frame beside the bar have no counterpart: the frame is the window manager's.
// Main thread only.
#pragma once

#include "console/ui/panels/KVSkinPanel.h"

class TKVToolBar;

class TBorderPanel : public TKVCustomSkinPanel
{
  KV_CLASSE(TBorderPanel, TKVCustomSkinPanel)
  // Made in the main window, 24 pixels high, aligned at its top.
  explicit TBorderPanel(QWidget* AFenetrePrincipale);

  QWidget* FenetrePrincipale() const { return FFenetrePrincipale; }
  TColor CouleurRemplissage() const { return FCouleurRemplissage; }
  void SetCouleurRemplissage(TColor ACouleur);

protected:
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  QWidget* FFenetrePrincipale;
  TColor FCouleurRemplissage;
};

// The tool bar on the darkest neutral grey; its texts white while the window is active,
// light grey otherwise.
void MettreAJourCouleursBarre(TKVToolBar* ABarre, bool AActif);
