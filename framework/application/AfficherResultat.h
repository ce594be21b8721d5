// A result (success, error, with its sub-results) shown to the user: by the result itself
// when asked and able to, else as a simple message.
#pragma once

#include <cstdint>
#include <string>

class IResultat;

// With AEssayerAffichagePropre, a result that shows itself does so and the answer is 1.
// Otherwise its text and its details (the framework's multi-line form) go in an
// information box when it is a success and an error box otherwise, and the answer is the
// box's result. 1 without result. AAide is handed to the result's own display.
std::int32_t AfficherResultat(IResultat* AResultat, const std::string& ATitre, bool AEssayerAffichagePropre = false,
                              std::uint8_t AOptions = 0, const std::string& AAide = {});
