/*
 * Paints a coloured strip along the top of a main window, lets the user drag the window by it, and
 * colours a toolbar to match.
 */
#include "console/forms/TuningBarreEcranPrincipal.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TBorderPanel)

TBorderPanel::TBorderPanel(QWidget* AFenetrePrincipale)
    : TKVCustomSkinPanel(AFenetrePrincipale),
      FFenetrePrincipale(AFenetrePrincipale),
      FCouleurRemplissage(CouleursNeutres[8])
{
  SetName("BorderPanel");
  SetParentColor(false);
  SetColor(FCouleurRemplissage);
  // Without a main window the panel keeps its own width.
  resize(AFenetrePrincipale ? AFenetrePrincipale->width() : width(), ScaleToDPI(24));
  SetAlign(alTop);
}

void TBorderPanel::SetCouleurRemplissage(TColor ACouleur)
{
  // Kept apart from the panel's colour because paintEvent fills from this field before calling
  // DoPaint.
  FCouleurRemplissage = ACouleur;
  SetColor(ACouleur);
  update();
}

void TBorderPanel::mousePressEvent(QMouseEvent* AEvenement)
{
  TKVCustomSkinPanel::mousePressEvent(AEvenement);
  // The window moves with the mouse as by its caption.
  TKVCustomForm::DeplacerAvecSouris(FFenetrePrincipale ? FFenetrePrincipale : this, AEvenement->button());
}

void TBorderPanel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), EnQColor(FCouleurRemplissage));
  DoPaint();
}

void MettreAJourCouleursBarre(TKVToolBar* ABarre, bool AActif)
{
  if (!ABarre) return;
  // The same neutral a new TBorderPanel starts with, so bar and strip match until
  // SetCouleurRemplissage changes the strip.
  ABarre->SetCouleurFond(CouleursNeutres[8]);
  ABarre->SetCouleurPolice(AActif ? clWhite : CouleursNeutres[5]);
}
