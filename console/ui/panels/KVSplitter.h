// Two thin layout controls: the splitter, 8 pixels thick whatever was set, whose line
// lights up under the mouse and which resizes the control aligned before it; and the
// 2-pixel line separator.
#pragma once

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"

enum TResizeStyle : std::uint8_t { rsNone, rsLine, rsUpdate, rsPattern };

class TKVSplitter : public QWidget, public TKVControle
{
  KV_CLASSE(TKVSplitter, TKVControle)
  explicit TKVSplitter(QWidget* AParent = nullptr);
  ~TKVSplitter() override;

  // Left or right: a vertical bar (horizontal split); top or bottom: a horizontal one.
  void SetAlign(TAlign AAlign);
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle AStyle) { FResizeStyle = AStyle; }
  // The neighbour never gets smaller than this.
  std::int32_t MinSize() const { return FMinSize; }
  void SetMinSize(std::int32_t ATaille) { FMinSize = ATaille; }
  // The mouse is over it.
  bool EstChaud() const;
  // The control it resizes: the one aligned on the same side right before it.
  QWidget* ControleVoisin() const;

  void SetOnMoved(TNotifyEvent AEvenement) { FOnMoved = std::move(AEvenement); }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }
  void ImposerEpaisseur();

  TNotifyEvent FOnMoved;
  TResizeStyle FResizeStyle = rsUpdate;
  std::int32_t FMinSize = 30;
  QWidget* FVoisin = nullptr;
  std::int32_t FOrigine = 0;
  std::int32_t FTailleOrigine = 0;
};

class TKVLineSep : public QWidget, public TKVControle
{
  KV_CLASSE(TKVLineSep, TKVControle)
  explicit TKVLineSep(QWidget* AParent = nullptr);
  ~TKVLineSep() override;

  bool Vertical() const { return FVertical; }
  // True: a left line 2 pixels wide; false: a top line 2 pixels high.
  void SetVertical(bool AValeur);

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  bool FVertical = false;
};
