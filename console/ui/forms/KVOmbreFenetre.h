// The drop shadow of the console's frameless windows (message boxes, wait windows, any
// skinned form without border): the window managers draw none around a window without
// decorations, so the console draws its own, in a translucent window of its own kept just
// under the form, outside the form's own geometry. It shows only where a compositing
// manager runs under X11 (elsewhere a translucent window has no see-through): without one
// there is no shadow and no error. GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class TOmbreFenetre : public QWidget
{
public:
  // Width of the shadow around the form, in device-independent pixels at 96 DPI.
  static constexpr int cMarge = 12;
  // The shadow's picture around a form of ATaille: the form's place left clear.
  static QImage Dessiner(const QSize& ATaille, qreal ARatio = 1.0);
  // Where the shadow goes for a form's frame geometry.
  static QRect GeometriePour(const QRect& ACadreForme);
  // A shadow under AForme while AForme is shown, when shadows can show; nullptr otherwise.
  // The shadow follows the form and dies with it.
  static TOmbreFenetre* Attacher(QWidget* AForme);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  explicit TOmbreFenetre(QWidget* AForme);
  void Suivre();

  QPointer<QWidget> FForme;
};
