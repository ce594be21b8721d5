// A result (success, error, with its sub-results) shown to the user as a simple message.
#pragma once

#include <cstdint>
#include <string>

class IResultat;

// The result's text, its sub-results' one per line after it, in an information box when it
// is a success and an error box otherwise; answers the box's result (1 without result).
std::int32_t AfficherResultat(IResultat* AResultat, const std::string& ATitre, std::uint8_t AOptions = 0);
// The text shown: the result's message, then each descendant's, one per line.
std::string TexteResultat(IResultat* AResultat);
