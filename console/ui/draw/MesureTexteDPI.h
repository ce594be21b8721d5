// Texts measured at a given DPI, on a picture of their own: what the DPI scaling of the
// drawing layer and the captions above it both need, without a widget to ask.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Graphiques.h"

TSize TextExtentDPI(const TFont& APolice, const std::string& ATexte, std::int32_t APPI);
// The extent DrawText gives the text in ARect with AFormat (DT_CALCRECT added).
TSize MesurerTexteDPI(const TFont& APolice, const std::string& ATexte, const TRect& ARect, std::uint32_t AFormat,
                      std::int32_t APPI);
