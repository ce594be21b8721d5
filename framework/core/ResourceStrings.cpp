/*
 * Lists the declared texts under a mutex and finds the text to show, which comes from an
 * atomically held hook when that hook accepts and from the built-in text otherwise.
 */
#include "framework/core/ResourceStrings.h"

#include <atomic>
#include <mutex>

namespace
{
std::atomic<TypeTraducteurRessources> g_traducteur{nullptr};

struct TRecensement
{
  std::mutex Verrou;
  std::vector<const TResourceString*> Liste;
};
// A function-local static is built on first use: strings are listed by initialisers of other
// translation units, which may run before this one's.
TRecensement& Recensement()
{
  static TRecensement s_r;
  return s_r;
}
}  // namespace

bool RecenserResourceString(const TResourceString& ARessource)
{
  TRecensement& r = Recensement();
  std::lock_guard v(r.Verrou);
  r.Liste.push_back(&ARessource);
  return true;
}

std::vector<const TResourceString*> ResourceStringsRecensees()
{
  TRecensement& r = Recensement();
  std::lock_guard v(r.Verrou);
  return r.Liste;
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
