/*
 * Routes failed assertions to one process-wide handler, held in an atomic pointer that is never
 * null, and supplies the default handler, which prints and aborts.
 */
#include "framework/core/Assertion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<TypeGestionnaireAssertion> g_gestionnaire{&GestionnaireAssertionParDefaut};
}  // namespace

std::uint64_t CleSiteAssertion(const char* AFichier, std::int32_t ALigne)
{
  // FNV-1a over the file name: an address would not identify a site across builds anyway.
  std::uint32_t h = 2166136261u;
  for (const char* p = AFichier ? AFichier : ""; *p; ++p)
  {
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  return (static_cast<std::uint64_t>(h) << 32) | static_cast<std::uint32_t>(ALigne);
}

TypeGestionnaireAssertion GestionnaireAssertion() { return g_gestionnaire.load(); }

TypeGestionnaireAssertion DefinirGestionnaireAssertion(TypeGestionnaireAssertion AGestionnaire)
{
  // The exchange swaps and returns the old handler in one atomic step, so concurrent replacements
  // cannot lose one.
  return g_gestionnaire.exchange(AGestionnaire ? AGestionnaire : &GestionnaireAssertionParDefaut);
}

void GestionnaireAssertionParDefaut(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne,
                                    std::uint64_t)
{
  std::fprintf(stderr, "%s (%s, ligne %d)\n", AMessage.c_str(), AFichier.c_str(), static_cast<int>(ALigne));
  std::fflush(stderr);
  std::abort();
}

void EchecAssertion(const char* AMessage, const char* AFichier, std::int32_t ALigne)
{
  const std::string fichier = AFichier ? AFichier : "";
  // If the handler returns, so does this function, and execution continues past the failed
  // assertion.
  GestionnaireAssertion()(AMessage ? AMessage : "", fichier, ALigne, CleSiteAssertion(AFichier, ALigne));
}
