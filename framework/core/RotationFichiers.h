// Text traces that a program appends to without end are cut by size: past the limit the
// file becomes "<file>.1", the older copies moving up to "<file>.<n>" (the oldest dropped),
// and a new file starts. One setting for the whole program, read from its settings at start.
#pragma once

#include <cstdint>
#include <string>

struct TypeRotationFichiers
{
  std::uint64_t TailleMax = 10 * 1024 * 1024;  // bytes; 0: no limit
  std::uint32_t Nombre = 5;  // older copies kept
};

void DefinirRotationFichiers(const TypeRotationFichiers& ARotation);
TypeRotationFichiers RotationFichiers();

// Before ATaille more bytes go to AChemin: rotates it when they would take it past the
// limit. True when it was rotated (the next write starts a new file).
bool TournerSiNecessaire(const std::string& AChemin, std::uint64_t ATaille);
