// The colours of the coloured rectangles that lists and forms show beside a value.
#pragma once

#include <cstdint>

enum TypeRectangleCouleur : std::uint8_t
{
  trcGris, trcBleu, trcBleuClair, trcVertFonce, trcVert, trcVertClair, trcOrange, trcOrangeClair, trcRouge, trcRougeClair
};
