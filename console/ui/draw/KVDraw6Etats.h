// The six drawing states of a button, in the order of its state strip.
#pragma once

#include <cstdint>

enum EnumFBITypeImage : std::uint8_t {
  FBITI_Normal,
  FBITI_Disabled,
  FBITI_Click,
  FBITI_Down,
  FBITI_MouseOn,
  FBITI_DownMouseOn
};
inline constexpr std::int32_t NOMBRE_ETATS_FBI = 6;
