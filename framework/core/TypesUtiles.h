// Dynamic arrays built from a list of values written in place.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

inline std::vector<std::string> TableauDeChaines(std::initializer_list<std::string> AChaines) { return AChaines; }
