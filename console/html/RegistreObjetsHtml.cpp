/*
 * Maps objects to 64-bit keys and back, so that a text turns into a pointer only through a lookup.
 * Registering stores the pair and answers the key in hexadecimal, parsing goes the other way, and
 * removal drops both directions. The single table is created at its first use.
 */
#include "console/html/RegistreObjetsHtml.h"

#include <cstdio>
#include <map>
#include <random>

namespace
{
struct Registre
{
  // Mirror images: an entry goes into and out of both maps together.
  std::map<std::uint64_t, TObject*> ParCle;
  std::map<TObject*, std::uint64_t> ParObjet;
  // Keys start at a random value: a text cannot name an object by guessing a small number.
  std::uint64_t Suivante = (std::uint64_t{std::random_device{}()} << 32 | std::random_device{}()) | 1;
};

Registre& LeRegistre()
{
  static Registre r;
  return r;
}

std::string EnHexa(std::uint64_t A)
{
  // Sixteen digits and the terminating zero.
  char t[17];
  std::snprintf(t, sizeof t, "%016llX", static_cast<unsigned long long>(A));
  return t;
}
}  // namespace

std::string EnregistrerObjetHtml(TObject* AObjet)
{
  Registre& r = LeRegistre();
  if (auto it = r.ParObjet.find(AObjet); it != r.ParObjet.end()) return EnHexa(it->second);
  std::uint64_t cle = r.Suivante;
  r.Suivante += 0x9E3779B97F4A7C15ull;  // odd step: every key differs for 2^64 registrations
  r.ParCle[cle] = AObjet;
  r.ParObjet[AObjet] = cle;
  return EnHexa(cle);
}

void RetirerObjetHtml(TObject* AObjet)
{
  Registre& r = LeRegistre();
  auto it = r.ParObjet.find(AObjet);
  if (it == r.ParObjet.end()) return;
  r.ParCle.erase(it->second);
  r.ParObjet.erase(it);
}

TObject* ObjetHtmlEnregistre(std::string_view AText)
{
  // Seventeen digits would shift the first one out of 64 bits.
  if (AText.empty() || AText.size() > 16) return nullptr;
  std::uint64_t v = 0;
  for (char c : AText)
  {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return nullptr;
    // "1F" gives 1, then 1 * 16 + 15 = 31; leading zeros are optional.
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  Registre& r = LeRegistre();
  auto it = r.ParCle.find(v);
  return it == r.ParCle.end() ? nullptr : it->second;
}
