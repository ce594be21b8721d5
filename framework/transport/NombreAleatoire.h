// Shuffle-table pseudo-random generator behind the own stream cipher.
// The state is a plain value built on the stack for one cipher run; all
// arithmetic is modulo 2^16. The seed words fix the stored forms of every
// enciphered value, so writers and readers must share them.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int TAILLE_TABLE_GENERATEUR = 146;

struct TypeGenerateurAleatoire
{
  std::uint16_t X0, X1, CX;  // value lane and its counter
  std::uint16_t Y0, Y1, CY;  // selector lane and its counter
  std::uint16_t T[TAILLE_TABLE_GENERATEUR];
};

// The six initial words, before any key byte is mixed in.
struct TypeGrainesGenerateur
{
  std::uint16_t X0, X1, CX, Y0, Y1, CY;
};

// The seeds in force (the built-in ones unless replaced at start-up).
TypeGrainesGenerateur GrainesGenerateur();
// Replaces the seeds; to be called once at start-up, before any enciphering.
// Values written with other seeds no longer decipher.
void DefinirGrainesGenerateur(const TypeGrainesGenerateur& AGraines);
TypeGrainesGenerateur GrainesGenerateurParDefaut();

// One mixing step on a lane (A, B) with counter C; returns the new B.
std::uint16_t Melanger(std::uint16_t& A, std::uint16_t& B, std::uint16_t& C);
// Seeds the state from a key of 1 to 65,535 bytes.
void Amorcer(TypeGenerateurAleatoire& AEtat, const std::uint8_t* ACle, std::size_t ALongueur);
// The next 16-bit keystream word.
std::uint16_t Suivant(TypeGenerateurAleatoire& AEtat);
// A 32-bit random value (the prefixes of enciphered buffers).
std::uint32_t AleatoireSysteme();
