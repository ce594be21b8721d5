/*
 * Cuts a growing file by size, working on a copy of the program-wide setting so that its mutex is
 * not held during the file operations.
 */
#include "framework/core/RotationFichiers.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_verrou;
TypeRotationFichiers g_rotation;  // guarded by g_verrou
}  // namespace

void DefinirRotationFichiers(const TypeRotationFichiers& ARotation)
{
  std::lock_guard<std::mutex> v(g_verrou);
  g_rotation = ARotation;
}

TypeRotationFichiers RotationFichiers()
{
  std::lock_guard<std::mutex> v(g_verrou);
  return g_rotation;
}

bool TournerSiNecessaire(const std::string& AChemin, std::uint64_t ATaille)
{
  const TypeRotationFichiers r = RotationFichiers();
  if (r.TailleMax == 0) return false;
  struct stat etat{};
  if (::stat(AChemin.c_str(), &etat) != 0 || etat.st_size == 0) return false;
  // The limit itself is allowed: with TailleMax 100, a file of 60 bytes takes 40 more without
  // rotating, but 41 rotate it.
  if (static_cast<std::uint64_t>(etat.st_size) + ATaille <= r.TailleMax) return false;
  // The oldest goes, each other one moves up; a copy that cannot move is overwritten.
  const auto copie = [&](std::uint32_t AIndice) { return AChemin + "." + std::to_string(AIndice); };
  if (r.Nombre == 0) return std::remove(AChemin.c_str()) == 0;
  std::remove(copie(r.Nombre).c_str());
  // Counting down keeps a copy from landing on one that has yet to move: with Nombre 3, ".3" is
  // removed, ".2" becomes ".3", then ".1" becomes ".2".
  for (std::uint32_t i = r.Nombre; i > 1; --i) std::rename(copie(i - 1).c_str(), copie(i).c_str());
  return std::rename(AChemin.c_str(), copie(1).c_str()) == 0;
}
