/*
 * Orders, prints and serialises cycle sets through their single 64-bit value. The comparer,
 * serialiser and text adapters receive untyped pointers, each of which must address a TypeDomaine.
 */
#include "framework/core/Domaine.h"

std::int32_t TypeDomaine::Comparer(const TypeDomaine& A, const TypeDomaine& B)
{
  // The raw integers are compared, so the highest cycle that differs decides: [3] holds 8 and
  // sorts after [1..2], which holds 6.
  return A.Valeur < B.Valeur ? -1 : A.Valeur > B.Valeur ? 1 : 0;
}

std::string TypeDomaine::ToString() const
{
  std::string r = "[";
  bool premier = true;
  for (int c = CycleMin; c <= CycleMax; ++c)
  {
    if (!Contient(c)) continue;
    int fin = c;
    while (fin + 1 <= CycleMax && Contient(fin + 1)) ++fin;
    if (!premier) r += ',';
    premier = false;
    r += std::to_string(c);
    if (fin > c) r += ".." + std::to_string(fin);
    // Resuming from the end of the run keeps its members from being printed twice. A run of two is
    // still written as a range, such as 4..5.
    c = fin;
  }
  return r + "]";
}

std::int32_t TComparerDomaine::ComparerDomaines(const void* A, const void* B)
{
  return TypeDomaine::Comparer(*static_cast<const TypeDomaine*>(A), *static_cast<const TypeDomaine*>(B));
}

TRef<IComparateurNonType> TComparerDomaine::GetComparateur()
{
  return NouveauRef<TComparateurNonTypeFoncComparaison>(&ComparerDomaines);
}

void TSerializerDomaine::SerialiserDomaine(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur)
{
  auto* d = static_cast<TypeDomaine*>(AContenu);
  if (AMode == mSerialise)
    AFormateur->WriteUInt64(d->Valeur);
  else
    d->Valeur = AFormateur->ReadUInt64();
}

std::string TStringReprDomaine::ToStringRepr(const void* AContenu) const
{
  return static_cast<const TypeDomaine*>(AContenu)->ToString();
}

const TStringReprDomaine* TStringReprDomaine::Instance()
{
  static const TStringReprDomaine s;
  return &s;
}
