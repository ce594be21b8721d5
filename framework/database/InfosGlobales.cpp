/*
 * Fills three per-type registries and holds the rules that derive an answer for a type that was
 * not registered. The free functions at the end go through each registry's singleton to GetInfo,
 * which calls CalculerPourType only when it finds nothing for the type. The comparer and
 * serialiser rules look at the type's attributes first, then at its kind and field size; the text
 * rule has the attributes alone to go on. Size matters because comparers receive bare addresses: a
 * function meant for a wider value would read past the field.
 */
#include "framework/database/InfosGlobales.h"

#include <cstring>

#include "framework/core/Guid.h"

namespace
{
// Wraps a plain function in the comparer interface, so that it can share a registry with comparer
// objects such as TComparateurEnsemble.
TRef<IComparateurNonType> Fonction(TFonctionComparaison AFonction)
{
  return TRef<IComparateurNonType>(NouveauRef<TComparateurNonTypeFoncComparaison>(AFonction));
}
}  // namespace

std::int32_t ComparerSingle(const void* A, const void* B)
{
  // Copying the bytes lets the fields lie at addresses that are not aligned for a float.
  float a, b;
  std::memcpy(&a, A, 4);
  std::memcpy(&b, B, 4);
  // For 1.5 against 2.5 this is 0 - 1 = -1. A NaN on either side makes both tests false and gives
  // 0.
  return (a > b) - (a < b);
}

// GetInfo finds these types before any rule is tried, so neither their attributes nor the size
// passed in plays a part.
TInfosGlobalesComparateurs::TInfosGlobalesComparateurs()
{
  // The size rule for tkInteger does not look at the sign: 4 bytes get ComparerInteger. The
  // unsigned type is therefore tied to its own comparer here.
  Enregistrer(TypeInfo<std::uint32_t>(), Fonction(&TBaseComparer::ComparerCardinal));
  Enregistrer(TypeInfo<TDateTime>(), Fonction(&TBaseComparer::ComparerDate));
  Enregistrer(TypeInfo<bool>(), Fonction(&TBaseComparer::ComparerBoolean));
  Enregistrer(TypeInfo<std::int32_t>(), Fonction(&TBaseComparer::ComparerInteger));
  Enregistrer(TypeInfo<double>(), Fonction(&TBaseComparer::ComparerDouble));
  Enregistrer(TypeInfo<std::uint16_t>(), Fonction(&TBaseComparer::ComparerWord));
  Enregistrer(TypeInfo<char16_t>(), Fonction(&TBaseComparer::ComparerChar));
  Enregistrer(TypeInfo<std::int64_t>(), Fonction(&TBaseComparer::ComparerInt64));
  Enregistrer(TypeInfo<TGUID>(), Fonction(&TBaseComparer::ComparerTGUID));
}

TInfosGlobalesComparateurs& TInfosGlobalesComparateurs::Instance()
{
  // Built on the first call, so the registrations are in place before the first lookup, whatever
  // the initialisation order of other globals.
  static TInfosGlobalesComparateurs s_instance;
  return s_instance;
}

TRef<IComparateurNonType> TInfosGlobalesComparateurs::CalculerPourType(PTypeInfo T, std::int32_t ATaille)
{
  if (!T) return {};
  // A comparer named in the attributes wins over the kind. Attributs may be null and so may its
  // result, hence the two tests before FComparateur is read.
  if (T->Attributs)
    if (const TAttributsType* a = T->Attributs(); a && a->Comparer) return a->Comparer->FComparateur;
  switch (T->Kind)
  {
    case tkInteger:
      if (ATaille == 4) return Fonction(&TBaseComparer::ComparerInteger);
      if (ATaille == 2) return Fonction(&TBaseComparer::ComparerWord);
      if (ATaille == 1) return Fonction(&TBaseComparer::ComparerByte);
      // Other sizes get no comparer: an 8-byte integer type has one only by registration, as
      // int64_t does, or by its attributes.
      return {};
    case tkChar:
      // One-byte characters: one byte is compared, nothing beyond the field.
      return Fonction(&TBaseComparer::ComparerByte);
    case tkWChar: return Fonction(&TBaseComparer::ComparerChar);
    case tkEnumeration:
      if (ATaille == 1) return Fonction(&TBaseComparer::ComparerByte);
      if (ATaille == 2) return Fonction(&TBaseComparer::ComparerWord);
      return {};
    case tkFloat:
      if (ATaille == 8) return Fonction(&TBaseComparer::ComparerDouble);
      if (ATaille == 4) return Fonction(&ComparerSingle);
      return {};
    case tkSet:
      switch (ATaille)
      {
        case 1: return Fonction(&TBaseComparer::ComparerByte);
        case 2: return Fonction(&TBaseComparer::ComparerEnsembleDeuxOctets);
        case 4: return Fonction(&TBaseComparer::ComparerEnsembleQuatreOctets);
        case 5: return Fonction(&TBaseComparer::ComparerEnsembleCinqOctets);
        case 6: return Fonction(&TBaseComparer::ComparerEnsembleSixOctets);
        case 7: return Fonction(&TBaseComparer::ComparerEnsembleSeptOctets);
        case 8: return Fonction(&TBaseComparer::ComparerEnsembleHuitOctets);
        case 9: return Fonction(&TBaseComparer::ComparerEnsembleNeufOctets);
        // Sizes without a function of their own, such as 3 or 16, get an object that is told the
        // size. As the answer is remembered by type, the size of the first request stays in force.
        default: return TRef<IComparateurNonType>(NouveauRef<TComparateurEnsemble>(ATaille));
      }
    case tkClass: return Fonction(&TBaseComparer::ComparerTObject);
    case tkUString: return Fonction(&TBaseComparer::ComparerTexte);
    default: return {};
  }
}

// The values are bare function pointers, so null can stand for "none" among the remembered
// answers.
TInfosGlobalesSerialiseurs::TInfosGlobalesSerialiseurs()
{
  Enregistrer(TypeInfo<std::uint32_t>(), &TBaseSerialiseur::SerialiserCardinal);
  Enregistrer(TypeInfo<TDateTime>(), &TBaseSerialiseur::SerialiserTDateTime);
  Enregistrer(TypeInfo<bool>(), &TBaseSerialiseur::SerialiserBool);
  Enregistrer(TypeInfo<std::int32_t>(), &TBaseSerialiseur::SerialiserInteger);
  Enregistrer(TypeInfo<double>(), &TBaseSerialiseur::SerialiserDouble);
  Enregistrer(TypeInfo<std::uint16_t>(), &TBaseSerialiseur::SerialiserWord);
  Enregistrer(TypeInfo<char16_t>(), &TBaseSerialiseur::SerialiserChar);
  Enregistrer(TypeInfo<std::string>(), &TBaseSerialiseur::SerialiserString);
}

TInfosGlobalesSerialiseurs& TInfosGlobalesSerialiseurs::Instance()
{
  static TInfosGlobalesSerialiseurs s_instance;
  return s_instance;
}

TSerialiseur_ TInfosGlobalesSerialiseurs::CalculerPourType(PTypeInfo T, std::int32_t ATaille)
{
  if (!T) return nullptr;
  if (T->Attributs)
    if (const TAttributsType* a = T->Attributs(); a && a->Serializer) return a->Serializer->FSerialiseur;
  switch (T->Kind)
  {
    // Only the sizes the functions read: a serialiser never reads past the field.
    case tkInteger: return ATaille == 4 ? &TBaseSerialiseur::SerialiserInteger : nullptr;
    case tkWChar: return &TBaseSerialiseur::SerialiserChar;
    case tkFloat: return ATaille == 8 ? &TBaseSerialiseur::SerialiserDouble : nullptr;
    case tkUString: return &TBaseSerialiseur::SerialiserString;
    default: return nullptr;
  }
}

TInfosGlobalesStringRepr& TInfosGlobalesStringRepr::Instance()
{
  static TInfosGlobalesStringRepr s_instance;
  return s_instance;
}

TClassStringReprDecl TInfosGlobalesStringRepr::CalculerPourType(PTypeInfo T, std::int32_t)
{
  // Attributs is tested before it is called. Nothing is registered in advance for text, so a type
  // without attributes ends with null.
  if (!T || !T->Attributs) return nullptr;
  const TAttributsType* a = T->Attributs();
  return a && a->StringRepr ? a->StringRepr->FStringRepr : nullptr;
}

TRef<IComparateurNonType> ComparateurDeType(PTypeInfo ATypeInfo, std::int32_t ATaille)
{
  // ATaille counts only while the type has no remembered answer; later calls return the same
  // comparer whatever size they pass.
  return TInfosGlobalesComparateurs::Instance().GetInfo(ATypeInfo, ATaille);
}

TSerialiseur_ SerialiseurDeType(PTypeInfo ATypeInfo, std::int32_t ATaille)
{
  return TInfosGlobalesSerialiseurs::Instance().GetInfo(ATypeInfo, ATaille);
}

TClassStringReprDecl StringReprDeType(PTypeInfo ATypeInfo, std::int32_t ATaille)
{
  return TInfosGlobalesStringRepr::Instance().GetInfo(ATypeInfo, ATaille);
}
