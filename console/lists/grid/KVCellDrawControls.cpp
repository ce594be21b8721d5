#include "console/lists/grid/KVCellDrawControls.h"

KV_CLASSE_IMPL(TCellButton)
KV_CLASSE_IMPL(THtmlDebugButton)
KV_CLASSE_IMPL(TCellGroupedButton)
KV_CLASSE_IMPL(TCellComboBox)
KV_CLASSE_IMPL(TCellZoneClick)
