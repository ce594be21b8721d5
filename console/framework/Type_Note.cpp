/*
 * Orders marks by first replacing the special patterns with ordinary sort values, then handing the
 * doubles to the shared double comparer. A static initialiser registers this order for TypeNote
 * lists. Identity skips the replacement and works on the raw bits.
 */
#include "console/framework/Type_Note.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/core/Comparateurs.h"
#include "framework/core/KVDouble.h"
#include "framework/database/TypeListe.h"

TypeNote NoteDeBits(std::uint64_t ABits)
{
  double d;
  std::memcpy(&d, &ABits, 8);
  return d;
}

bool EstNoteNumerique(TypeNote ANote) { return std::isfinite(ANote.Valeur); }

bool NoteIdentique(TypeNote ANote, TypeNote AAutre)
{
  return DoublesIdentiques(BitsDeDouble(ANote.Valeur), BitsDeDouble(AAutre.Valeur));
}

TypeNote NotePourTri(TypeNote ANote)
{
  // The bits are compared because a NaN is not equal even to itself, so comparing doubles could
  // not recognise the patterns.
  const auto bits = static_cast<std::uint64_t>(BitsDeDouble(ANote.Valeur));
  if (bits == NOTE_SPECIALE_10 || bits == NOTE_SPECIALE_11) return -0.0;
  if (bits == NOTE_SPECIALE_12) return std::numeric_limits<double>::infinity();
  return ANote;
}

std::int32_t TCompareTypeNote::Compare(TypeNote A, TypeNote B) const
{
  const double a = NotePourTri(A).Valeur, b = NotePourTri(B).Valeur;
  return TBaseComparer::ComparerDouble(&a, &b);
}

namespace
{
// Installed once, when the program starts.
const bool GComparateurInstalle = [] {
  TComparerObjetsParRefs<TypeNote>::Installer(
      [](const TypeNote& A, const TypeNote& B) { return TCompareTypeNote().Compare(A, B); });
  return true;
}();
}  // namespace
