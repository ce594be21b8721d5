// Wrapping a text at a width, for plain-text mails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/Chaines.h"

// Widths count characters (code points). A text that holds the line break is wrapped
// line by line; otherwise the cut falls after the last space at or before the width,
// or at the width when there is none. A width below 1 counts as 1.
std::string CouperLignes(std::string_view ATexte, std::string_view ASautDeLigne, std::int32_t ALargeur);
std::string CouperLignes(std::string_view ATexte, TypeStyleFinDeLigne AStyle, std::int32_t ALargeur);
// With the platform's line break (line feed).
std::string CouperLignes(std::string_view ATexte, std::int32_t ALargeur);
