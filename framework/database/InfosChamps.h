// Field descriptors of record types: a flat list of every field of a record, nested
// records and one-dimensional static arrays flattened into dotted and bracketed
// names ("h[Lundi].s"), each with its offset, size, kind and the comparer, serialiser
// and text representation of its type; and the field comparer that orders two
// records on a list of named fields ("!" descending, "^" without case or accents).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/Comparateurs.h"
#include "framework/core/Exceptions.h"
#include "framework/core/TypeInfo.h"

KV_EXCEPTION_SIMPLE(EExceptionErreurCreationIndex, Exception)

enum TypeModeFiltreChamps : std::uint8_t { mfRaw, mfStd };

class TInfoChamp
{
public:
  TInfoChamp(TInfoChamp* AParent, std::string ANom, std::int32_t AOffset, std::int32_t ASize, PTypeInfo ATypeInfo);

  const std::string& NomChamp() const { return FNomChamp; }
  TInfoChamp* Parent() const { return FParent; }
  std::int32_t Offset() const { return FOffset; }
  std::int32_t Size() const { return FSize; }
  PTypeInfo TypeInfo() const { return FTypeInfo; }
  TTypeKind TypeKind() const { return FTypeKind; }
  IComparateurNonType* Comparateur() const { return FComparateur.get(); }
  void SetComparateur(TRef<IComparateurNonType> AComparateur) { FComparateur = std::move(AComparateur); }
  TSerialiseur_ Serialiseur() const { return FSerialiseur; }
  TClassStringReprDecl StringRepr() const { return FStringRepr; }
  const std::vector<std::string>& ValeursEnum() const { return FValeursEnum; }

  bool Parent_Has_Repr() const;
  // Never raises: a value that cannot be shown gives a fixed text.
  std::string StrContenuChamp(const void* ARecord) const;
  // Enumerations (Boolean included): the stored ordinal lies within the type's bounds.
  bool CheckValue(const void* ARecord) const;
  bool Liste(TypeModeFiltreChamps AFiltre) const;
  // Typed access to the field in a content: only when its type is exactly Boolean or
  // Cardinal; otherwise reads give False or 0 and writes do nothing.
  bool GetBoolean(const void* APourContenu) const;
  std::uint32_t GetCardinal(const void* APourContenu) const;
  void SetBoolean(void* APourContenu, bool ADeValeur) const;
  void SetCardinal(void* APourContenu, std::uint32_t ADeValeur) const;
  std::string ToString() const;

private:
  friend class TInfosChamps;
  std::string FNomChamp;
  TInfoChamp* FParent;
  std::int32_t FOffset;
  std::int32_t FSize;
  PTypeInfo FTypeInfo;
  TTypeKind FTypeKind;
  TRef<IComparateurNonType> FComparateur;
  TSerialiseur_ FSerialiseur = nullptr;
  TClassStringReprDecl FStringRepr = nullptr;
  std::vector<std::string> FValeursEnum;
};

class TInfosChamps
{
public:
  // nullptr on a null set, or for an unknown name (compared without regard to case).
  static TInfoChamp* GetInfoChamp(const TInfosChamps* AInfos, const std::string& ANomChamp);
  TInfoChamp* GetInfoChamp(const std::string& ANomChamp) const { return GetInfoChamp(this, ANomChamp); }
  // "a[*].f": the descriptors a[v].f for each index value v of a, in order.
  std::vector<TInfoChamp*> GetChamps(const std::string& ANomChamp) const;
  std::vector<TInfoChamp*> GetListeChamps() const;
  std::vector<std::string> NomsChamps(TypeModeFiltreChamps AFiltre) const;
  std::vector<std::string> StrContenuSimple(const void* ARecord, TypeModeFiltreChamps AFiltre) const;
  std::vector<std::string> ContenuInexistant(TypeModeFiltreChamps AFiltre) const;
  std::string ToString() const;

private:
  friend std::unique_ptr<TInfosChamps> CreerInfosChamps(PTypeInfo, bool);
  TInfoChamp* Ajouter(TInfoChamp* AParent, std::string ANom, std::int32_t AOffset, PTypeInfo AType);
  void AjouterChamps(TInfoChamp* AParent, PTypeInfo ARecord, const std::string& APrefixe, std::int32_t ABase, bool AComplet);

  std::unordered_map<std::string, TInfoChamp*> FChampsParNom;
  std::vector<std::unique_ptr<TInfoChamp>> FChamps;
};

// Full: nested records and array elements get descriptors of their own (tables use it).
std::unique_ptr<TInfosChamps> CreerInfosChamps(PTypeInfo ATypeInfo, bool AComplet);

struct TypeComparateur
{
  TInfoChamp* FField = nullptr;
  std::int32_t FOffset = 0;
  TRef<IComparateurNonType> FComparateur;
  bool FInverse = false;

  std::int32_t AppliquerComparateur(const void* A, const void* B) const
  {
    const std::int32_t c = FComparateur->Comparer(static_cast<const std::byte*>(A) + FOffset,
                                                  static_cast<const std::byte*>(B) + FOffset);
    return FInverse ? -c : c;
  }
  std::string ToString() const;
};

class TComparateurChamps
{
public:
  // Raises EExceptionErreurCreationIndex for an unknown field or one without comparer.
  static std::unique_ptr<TComparateurChamps> CreerDepuisChamps(const std::vector<std::string>& AChamps,
                                                               std::int32_t AHigh, const TInfosChamps* AInfosChamps);
  static std::unique_ptr<TComparateurChamps> CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps,
                                                                    std::int32_t AHigh);
  // On the first ALevel fields, or all of them when ALevel ≤ 0.
  std::int32_t ComparerArticles(const void* ARecord1, const void* ARecord2, std::int32_t ALevel) const
  {
    const std::int32_t n = ALevel > 0 && ALevel < FNbChamps ? ALevel : FNbChamps;
    for (std::int32_t i = 0; i < n; ++i)
      if (const std::int32_t c = FComparateurs[static_cast<std::size_t>(i)].AppliquerComparateur(ARecord1, ARecord2))
        return c;
    return 0;
  }
  std::vector<TInfoChamp*> GetChamps() const;
  std::int32_t NbChamps() const { return FNbChamps; }
  std::string ToString() const;

private:
  std::vector<TypeComparateur> FComparateurs;
  std::int32_t FNbChamps = 0;
};
