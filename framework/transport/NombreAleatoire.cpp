/*
 * Yields the words of a keyed pseudo-random stream, plus 32-bit random values from the system.
 * Amorcer copies the process-wide seeds into the caller's state, mixes in the key and fills the
 * table; Suivant then draws a word at a time and alters that state. A stream is repeated by using
 * the same seeds, key and order of draws, so the seeds have to be set before the first Amorcer.
 */
#include "framework/transport/NombreAleatoire.h"

#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <random>

namespace
{
constexpr TypeGrainesGenerateur GRAINES_PAR_DEFAUT{0x3A5C, 0x7E19, 0x0001, 0x5B27, 0x1D83, 0x2F4B};

std::atomic<std::uint64_t> g_graines{0};
std::atomic<bool> g_grainesDefinies{false};

std::uint64_t Emballer(const TypeGrainesGenerateur& g)
{
  // The four lane words; the two counters travel in g_compteurs.
  return (std::uint64_t(g.X0) << 48) | (std::uint64_t(g.X1) << 32) | (std::uint64_t(g.Y0) << 16) | g.Y1;
}

std::atomic<std::uint32_t> g_compteurs{0};
}  // namespace

TypeGrainesGenerateur GrainesGenerateurParDefaut() { return GRAINES_PAR_DEFAUT; }

TypeGrainesGenerateur GrainesGenerateur()
{
  // The acquire pairs with the release in DefinirGrainesGenerateur: once the flag reads true, both
  // packed words are visible, so relaxed loads are enough.
  if (!g_grainesDefinies.load(std::memory_order_acquire)) return GRAINES_PAR_DEFAUT;
  std::uint64_t v = g_graines.load(std::memory_order_relaxed);
  std::uint32_t c = g_compteurs.load(std::memory_order_relaxed);
  return {std::uint16_t(v >> 48), std::uint16_t(v >> 32), std::uint16_t(c >> 16),
          std::uint16_t(v >> 16), std::uint16_t(v),       std::uint16_t(c)};
}

void DefinirGrainesGenerateur(const TypeGrainesGenerateur& AGraines)
{
  g_graines.store(Emballer(AGraines), std::memory_order_relaxed);
  g_compteurs.store((std::uint32_t(AGraines.CX) << 16) | AGraines.CY, std::memory_order_relaxed);
  g_grainesDefinies.store(true, std::memory_order_release);
}

std::uint16_t Melanger(std::uint16_t& A, std::uint16_t& B, std::uint16_t& C)
{
  // The sum takes the counter before its increment. With A=1, B=2, C=3 it is 0x0006, which leaves
  // A=2, B=0x0600 and C=4.
  const std::uint16_t s = static_cast<std::uint16_t>(A + B + C);
  C = static_cast<std::uint16_t>(C + 1);
  A = B;
  B = static_cast<std::uint16_t>((s >> 8) | (s << 8));
  return B;
}

void Amorcer(TypeGenerateurAleatoire& AEtat, const std::uint8_t* ACle, std::size_t ALongueur)
{
  const TypeGrainesGenerateur g = GrainesGenerateur();
  AEtat.X0 = g.X0;
  AEtat.X1 = g.X1;
  AEtat.CX = g.CX;
  AEtat.Y0 = g.Y0;
  AEtat.Y1 = g.Y1;
  AEtat.CY = g.CY;
  // The four steps per key byte all advance CX and feed one another, so their order fixes the
  // stream. CY keeps its seed until the first Suivant.
  for (std::size_t i = 0; i < ALongueur; ++i)
  {
    const std::uint16_t k = ACle[i];
    std::uint16_t r = Melanger(AEtat.X0, AEtat.X1, AEtat.CX);
    AEtat.X0 = static_cast<std::uint16_t>(k + r);
    r = Melanger(AEtat.X0, AEtat.Y1, AEtat.CX);
    AEtat.Y0 = static_cast<std::uint16_t>(k + r);
    r = Melanger(AEtat.Y0, AEtat.X1, AEtat.CX);
    AEtat.X1 = static_cast<std::uint16_t>(k + r);
    r = Melanger(AEtat.Y0, AEtat.Y1, AEtat.CX);
    AEtat.Y1 = static_cast<std::uint16_t>(k + r);
  }
  for (int i = 0; i < TAILLE_TABLE_GENERATEUR; ++i) AEtat.T[i] = Melanger(AEtat.X0, AEtat.X1, AEtat.CX);
}

std::uint16_t Suivant(TypeGenerateurAleatoire& AEtat)
{
  const int j = Melanger(AEtat.Y0, AEtat.Y1, AEtat.CY) % TAILLE_TABLE_GENERATEUR;
  // Read before the slot is refilled, so that a table entry is given out once.
  const std::uint16_t r = AEtat.T[j];
  AEtat.T[j] = Melanger(AEtat.X0, AEtat.X1, AEtat.CX);
  return r;
}

std::uint32_t AleatoireSysteme()
{
  std::uint32_t v = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) == 1) return v;
  // The prefix is no secret; a clock-seeded generator serves when the system one fails.
  thread_local std::mt19937 s_secours(static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return s_secours();
}
