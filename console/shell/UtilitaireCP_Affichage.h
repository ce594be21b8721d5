// Sizing a grid panel to the controls it holds: each row as high as its tallest
// single-row control, each column as wide as its widest single-column one, then the
// spans satisfied, and the panel resized to the sum.
#pragma once

#include <cstdint>

#include "console/ui/panels/KVGridPanel.h"

// One control spanning several rows (or columns), from the first to the last index,
// and the size it needs.
struct TypeSpanAjust
{
  std::int32_t FIndexSpanDebut = 0;
  std::int32_t FIndexSpanFin = 0;
  std::int32_t FDimSpan = 0;
};

// Rows (and columns) become absolute. A panel aligned top, bottom or client stretches
// horizontally: its last column keeps its style and its width is left alone.
void AjusterGridPanel(TKVGridPanel* APanel);
