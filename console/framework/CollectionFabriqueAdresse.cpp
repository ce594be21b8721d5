/*
 * Cuts a dotted address into a list the caller owns; test the result for null before use.
 */
#include "console/framework/CollectionFabriqueAdresse.h"

#include "framework/core/Chaines.h"

std::unique_ptr<std::vector<std::string>> TFabriqueurAdresseCollection::SplitAdresse(std::string_view AAdresse)
{
  if (AAdresse.empty()) return nullptr;
  return std::make_unique<std::vector<std::string>>(Decouper(AAdresse, ".", -1, false));
}
