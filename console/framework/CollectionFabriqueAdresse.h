// Dotted addresses of display groups ("groupe.sous-groupe.element").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFabriqueurAdresseCollection
{
public:
  TFabriqueurAdresseCollection() = delete;
  // Nothing for an empty address; otherwise every part between dots, empty ones kept.
  static std::unique_ptr<std::vector<std::string>> SplitAdresse(std::string_view AAdresse);
};
