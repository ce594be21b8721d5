// Marks: a Double in which three quiet-NaN patterns (payloads 0x10, 0x11, 0x12) stand
// for marks that are not numbers. Marks are ordered with the total order of Doubles,
// the 0x10 and 0x11 marks placed with zero and the 0x12 mark with +infinity.
#pragma once

#include <cstdint>

// A distinct type, so that lists of marks use the marks' own comparer.
struct TypeNote
{
  double Valeur = 0;
  TypeNote() = default;
  constexpr TypeNote(double AValeur) : Valeur(AValeur) {}
  constexpr operator double() const { return Valeur; }
};

inline constexpr std::uint64_t NOTE_SPECIALE_10 = 0x7FF8000000000010ull;
inline constexpr std::uint64_t NOTE_SPECIALE_11 = 0x7FF8000000000011ull;
inline constexpr std::uint64_t NOTE_SPECIALE_12 = 0x7FF8000000000012ull;

TypeNote NoteDeBits(std::uint64_t ABits);
// The pattern is in the finite class.
bool EstNoteNumerique(TypeNote ANote);
// Identity under the total order: different NaN patterns differ, -0 and +0 do not.
bool NoteIdentique(TypeNote ANote, TypeNote AAutre);
// The value that stands for the mark when marks are ordered.
TypeNote NotePourTri(TypeNote ANote);

// The comparer installed for TypeNote values when the program starts.
class TCompareTypeNote
{
public:
  // -1, 0 or 1.
  std::int32_t Compare(TypeNote A, TypeNote B) const;
};
