/*
 * Resets the spy's options to their opening state, with three debug kinds on and the other two
 * off.
 */
#include "console/diagnostics/ParametresF11.h"

void TypeParametresF11::Reset()
{
  CheckBoxDebugState = {};
  CheckBoxDebugState[dgErreur] = true;
  CheckBoxDebugState[dgRecommande] = true;
  CheckBoxDebugState[dgInfos] = true;
  ShowEfficiency = true;
  ShowPictures = true;
  ShowInvisibles = true;
  DrawingType = TWCtrlFrameRect::dtControls;
}
