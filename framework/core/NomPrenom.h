// The display text of a person's name in one of the numbered modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TypeModeNomEtPrenom = std::int32_t;

// ADernierPrenom: position of the last given name in APrenoms (-1 when none).
std::string FormaterNomPrenom(const std::string& ANom, const std::vector<std::string>& APrenoms,
                              std::int32_t ADernierPrenom, const std::string& APrenomUsuel,
                              const std::string& ACivilite, TypeModeNomEtPrenom AMode);
