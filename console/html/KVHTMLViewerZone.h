// The viewer's drawing zone: the buffer holds the painted document, the overlay (selection,
// link underline, node effects, zoom label) is painted over it at each paint, and the
// pointer events go to the viewer in the zone's (document) coordinates. Used by the
// viewer's units only.
#pragma once

#include "console/ui/draw/KVDrawingZone.h"

class TKVCustomHTMLViewer;

class TZoneVisionneuseHTML : public TKVDrawingZone
{
public:
  explicit TZoneVisionneuseHTML(TKVCustomHTMLViewer* AVisionneuse);

  // The last pointer position seen lies inside the viewer's client rectangle.
  bool PointeurDansVisionneuse() const;
  void SortiePointeur() { FPointeurConnu = false; }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;

private:
  void NoterPointeur(const QPoint& APosition);
  TKVCustomHTMLViewer* FVisionneuse;
  QPoint FPointeur;  // in the zone
  bool FPointeurConnu = false;
};
