// The spy's options, kept by the console's application object for the whole run so
// that one opening's choices carry over to the next (never stored on disk).
#pragma once

#include <array>

#include "console/diagnostics/WCtrlFrameRect.h"
#include "console/ui/panels/InfoDebug.h"

struct TypeParametresF11
{
  std::array<bool, 5> CheckBoxDebugState{};  // indexed by TypeDebugGenerique
  bool ShowEfficiency = false;
  bool ShowPictures = false;
  bool ShowInvisibles = false;
  TWCtrlFrameRect::TDrawingType DrawingType = TWCtrlFrameRect::dtControls;

  // Errors, recommendations and infos shown; the three sections on; outline with children.
  void Reset();
};
