#include "framework/core/ResourceStrings.h"

#include <atomic>

namespace
{
std::atomic<TypeTraducteurRessources> g_traducteur{nullptr};
}

std::string LoadResString(const TResourceString& ARessource)
{
  if (TypeTraducteurRessources t = g_traducteur.load(std::memory_order_acquire))
  {
    std::string texte;
    if (t(ARessource, texte)) return texte;
  }
  return ARessource.Texte;
}

void DefinirTraducteurRessources(TypeTraducteurRessources ATraducteur)
{
  g_traducteur.store(ATraducteur, std::memory_order_release);
}
