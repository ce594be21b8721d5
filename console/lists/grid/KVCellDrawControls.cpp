/*
 * Defines the cell controls' classes and opens a button's menu.
 */
#include "console/lists/grid/KVCellDrawControls.h"

#include <QMenu>

KV_CLASSE_IMPL(TCellButton)
KV_CLASSE_IMPL(THtmlDebugButton)
KV_CLASSE_IMPL(TCellGroupedButton)
KV_CLASSE_IMPL(TCellComboBox)
KV_CLASSE_IMPL(TCellZoneClick)

void TCellButton::DropDown(std::int32_t X, std::int32_t Y)
{
  // popup returns at once; null or another type opens nothing.
  if (auto* menu = qobject_cast<QMenu*>(DropDownMenu())) menu->popup(QPoint(X, Y));
}
