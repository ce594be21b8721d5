// Skinnable flow and grid panels. The flow panel places its controls one after the
// other, left to right, wrapping to a new row; the grid panel places each control in a
// cell (spans allowed) of columns and rows sized absolutely, by percentage or by their
// content, and can frame the cells that hold a control.
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/skin/KVSkinnableDelegation.h"
#include "platform/gui/Geometrie.h"

class TKVCustomFlowPanel : public QWidget, public TKVControle, public TDelegationSkinnable
{
  KV_CLASSE(TKVCustomFlowPanel, TKVControle)
  KV_INTERFACES(ISkinnable)
  explicit TKVCustomFlowPanel(QWidget* AParent = nullptr);
  ~TKVCustomFlowPanel() override;

  // Places the visible children in their order, wrapping at the right edge; a child
  // aligned with its margins keeps them around it.
  void Disposer();

protected:
  virtual void DoPostInitSkinData() {}
  bool event(QEvent* AEvenement) override;

private:
  bool FEnDisposition = false;
};

using TKVFlowPanel = TKVCustomFlowPanel;

enum TSizeStyle : std::uint8_t { ssAbsolute, ssPercent, ssAuto };

struct TCellItem
{
  TSizeStyle SizeStyle = ssPercent;
  double Value = 50;
};

struct TControlItem
{
  QWidget* Control = nullptr;
  std::int32_t Column = 0, Row = 0;
  std::int32_t ColumnSpan = 1, RowSpan = 1;
};

class TKVCustomGridPanel : public QWidget, public TKVControle, public TDelegationSkinnable
{
  KV_CLASSE(TKVCustomGridPanel, TKVControle)
  KV_INTERFACES(ISkinnable)
  explicit TKVCustomGridPanel(QWidget* AParent = nullptr);
  ~TKVCustomGridPanel() override;

  std::vector<TCellItem>& ColumnCollection() { return FColonnes; }
  std::vector<TCellItem>& RowCollection() { return FLignes; }
  const std::vector<TControlItem>& ControlCollection() const { return FControles; }
  // The control becomes a child of the panel, in that cell.
  void AjouterControle(QWidget* AControle, std::int32_t AColonne, std::int32_t ALigne, std::int32_t ASpanColonnes = 1,
                       std::int32_t ASpanLignes = 1);
  bool DrawBorders() const { return FDrawBorders; }
  void SetDrawBorders(bool AValeur);
  // Sizes of the columns and rows for the current client size.
  std::vector<std::int32_t> TaillesColonnes() const;
  std::vector<std::int32_t> TaillesLignes() const;
  // The frame of an item's cell (its spans included), empty for a zero-size column or row.
  TRect RectangleCellule(const TControlItem* AItem) const;
  // Places the controls in their cells.
  void Disposer();

protected:
  virtual void DoPostInitSkinData() {}
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  std::vector<std::int32_t> Tailles(const std::vector<TCellItem>& AItems, std::int32_t ATotal, bool AColonnes) const;

  std::vector<TCellItem> FColonnes{{}, {}};
  std::vector<TCellItem> FLignes{{}, {}};
  std::vector<TControlItem> FControles;
  bool FDrawBorders = false;
  bool FEnDisposition = false;
};

using TKVGridPanel = TKVCustomGridPanel;
