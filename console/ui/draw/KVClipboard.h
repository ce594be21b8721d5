// A picture pasted from the clipboard (a screen capture attached by the user). The
// picture comes from another program: it is decoded within Qt's image allocation limit,
// and a larger one is refused with a clear error rather than exhausting the process.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/Exceptions.h"
#include "platform/gui/Graphiques.h"

KV_RESOURCESTRING(KVClipboard_RS_ImageTropGrande, "L'image du presse-papiers est trop grande pour être collée.")

KV_EXCEPTION_SIMPLE(EImagePressePapiers, Exception)

class TKVClipboard
{
public:
  // Makes an empty graphic of the wanted kind (a bitmap, a PNG image...).
  using TFabriqueGraphic = std::function<std::unique_ptr<TGraphic>()>;

  TKVClipboard() = delete;
  // nil when the clipboard holds no picture; else a new graphic from the factory holding
  // it (the caller owns it). Raises EImagePressePapiers for a picture over the limit.
  static std::unique_ptr<TGraphic> CreateGraphicFromClipboard(const TFabriqueGraphic& AFabrique);
};
