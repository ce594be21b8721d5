// The spy's outline window: a frameless, half-transparent tool window laid over the
// inspected control that shows its extent, its margins and padding, its children or its
// look-alikes. It never takes the mouse or the focus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "platform/gui/Geometrie.h"

class IArbreControlesF11;

class TWCtrlFrameRect : public QWidget
{
public:
  enum TDrawingType : std::uint8_t { dtControls, dtMargins, dtControl, dtFindFormControls, dtFindTVControls, dtNone };

  // No owner: the spy frees the overlay itself.
  explicit TWCtrlFrameRect(QWidget* AOwner = nullptr);
  ~TWCtrlFrameRect() override;

  // The spy's tree of controls, walked by the two find modes (borrowed; may be null).
  void SetArbre(const IArbreControlesF11* AArbre) { FArbre = AArbre; }

  // Places the overlay over AControle and redraws its picture for AKind (never dtNone:
  // the spy hides the overlay instead).
  void Dessiner(QWidget* AControle, TDrawingType AKind);

  // What the last Dessiner drew, in the overlay's coordinates.
  const QImage& Bitmap() const { return FBitmap; }
  // The overlay's rectangle on the screen after the last Dessiner.
  TRect RectangleEcran() const { return FRect; }
  // The rectangles framed by the last find-mode drawing, relative to the overlay.
  const std::vector<TRect>& RectanglesTrouves() const { return FTrouves; }
  // The text written by the last find-mode drawing.
  const std::string& TexteTrouves() const { return FTexteTrouves; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QImage FBitmap;
  TRect FRect;
  std::vector<TRect> FTrouves;
  std::string FTexteTrouves;
  const IArbreControlesF11* FArbre = nullptr;
};

// The texts offered for each drawing type, in the enumeration's order.
const std::vector<std::string>& TextesDrawingType();
