/*
 * Holds the two factories that make the HTML debugging tools, each in a slot reached by reference,
 * and places a debugging window, either in a given rectangle or in the centre of the main form.
 */
#include "console/html/I_HTMLDebug.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "console/ui/draw/KVDPI.h"
#include "platform/gui/Ecran.h"

TRef<IInstanciateurTVDebugger>& InstanciateurDebogueurArbre()
{
  // Built on the first call, so registration also works while other static objects are being set
  // up.
  static TRef<IInstanciateurTVDebugger> slot;
  return slot;
}

TRef<IInstanciateurMemoDebugger>& InstanciateurDebogueurMemo()
{
  static TRef<IInstanciateurMemoDebugger> slot;
  return slot;
}

void PlacerFenetreDebug(const TRect& ARect, QWidget* AForme)
{
  if (ARect.Width() > 0 || ARect.Height() > 0)
  {
    // The rectangle's corner is the window's (frame included), its size the client's.
    AForme->resize(ARect.Width(), ARect.Height());
    AForme->move(ARect.Left, ARect.Top);
    return;
  }
  const int l = ScaleToDPI(800), h = ScaleToDPI(600);
  AForme->resize(l, h);
  QRect centre;
  if (QWidget* principale = Ecran::FormePrincipale()) centre = principale->frameGeometry();
  else if (QScreen* ecran = QGuiApplication::primaryScreen()) centre = ecran->availableGeometry();
  AForme->move(centre.center().x() - l / 2, centre.center().y() - h / 2);
}
