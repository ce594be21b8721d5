// Three-way comparers over untyped values, the base comparison and serialisation
// functions that the in-memory tables pick per field type, and the attributes
// through which a type names its own comparer, serialiser or text representation.
// Every comparer answers exactly -1, 0 or 1.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/core/Formatter.h"
#include "framework/core/ObjetInterfacable.h"

class IComparateurNonType : public virtual IInterface
{
public:
  KV_INTERFACE("{1EB112D2-0307-4DA0-83A4-08D86B787C8E}")
  // A and B are the addresses of two values of the same type.
  virtual std::int32_t Comparer(const void* A, const void* B) = 0;
};

using TFonctionComparaison = std::int32_t (*)(const void* A, const void* B);

class TComparateurNonTypeFoncComparaison : public TInterfacedObject, public virtual IComparateurNonType
{
  KV_CLASSE(TComparateurNonTypeFoncComparaison, TInterfacedObject)
  KV_INTERFACES(IComparateurNonType)
  explicit TComparateurNonTypeFoncComparaison(TFonctionComparaison AFonction) : FFonction(AFonction) {}
  std::int32_t Comparer(const void* A, const void* B) override { return FFonction(A, B); }

private:
  TFonctionComparaison FFonction;
};

// Byte-wise comparison of values of FSize bytes (sets).
class TComparateurEnsemble : public TInterfacedObject, public virtual IComparateurNonType
{
  KV_CLASSE(TComparateurEnsemble, TInterfacedObject)
  KV_INTERFACES(IComparateurNonType)
  explicit TComparateurEnsemble(std::int32_t ASize) : FSize(ASize) {}
  std::int32_t Comparer(const void* A, const void* B) override;

private:
  std::int32_t FSize;
};

// Comparison functions; each takes the addresses of two values of its type.
class TBaseComparer
{
public:
  static std::int32_t ComparerAnsiChar(const void* A, const void* B);
  static std::int32_t ComparerBoolean(const void* A, const void* B);
  static std::int32_t ComparerByte(const void* A, const void* B);
  static std::int32_t ComparerChar(const void* A, const void* B);  // char16_t
  static std::int32_t ComparerWord(const void* A, const void* B);
  static std::int32_t ComparerCardinal(const void* A, const void* B);
  static std::int32_t ComparerInteger(const void* A, const void* B);
  static std::int32_t ComparerInt64(const void* A, const void* B);
  static std::int32_t ComparerDate(const void* A, const void* B);    // TDateTime, numeric order
  static std::int32_t ComparerDouble(const void* A, const void* B);  // total order on the bit patterns
  static std::int32_t ComparerTexte(const void* A, const void* B);   // std::string, case-insensitive, locale order
  static std::int32_t ComparerTObject(const void* A, const void* B); // TObject*, by address
  static std::int32_t ComparerTGUID(const void* A, const void* B);
  static std::int32_t ComparerBlob(const void* A, const void* B);    // TBytes: shorter first
  static std::int32_t ComparerEnsembleDeuxOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleQuatreOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleCinqOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleSixOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleSeptOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleHuitOctets(const void* A, const void* B);
  static std::int32_t ComparerEnsembleNeufOctets(const void* A, const void* B);
  // Byte-wise, first differing byte decides.
  static std::int32_t ComparerOctets(const void* A, const void* B, std::size_t ACount);
};

enum TypeModeSerialisation { mSerialise, mDeserialise };
using TSerialiseur_ = void (*)(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);

class TBaseSerialiseur
{
public:
  static void SerialiserBool(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserChar(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserInteger(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserWord(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserCardinal(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserDouble(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserTDateTime(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
  static void SerialiserString(TypeModeSerialisation AMode, void* AContenu, IFormatter* AFormateur);
};

// A comparer declaration is a class whose GetComparateur gives the comparer;
// it is handed over as that operation.
using TClassComparerDecl = TRef<IComparateurNonType> (*)();
using TClassSerializerDecl = TSerialiseur_ (*)();

// A text representation of a type's values.
class TStringReprDecl
{
public:
  virtual ~TStringReprDecl() = default;
  virtual std::string ToStringRepr(const void* AContenu) const = 0;
  virtual bool FromStrinRepr(void* AContenu, const std::string& ARepr) const;
};
using TClassStringReprDecl = const TStringReprDecl*;

struct DefaultComparer
{
  explicit DefaultComparer(TClassComparerDecl ADeclComparateur) : FComparateur(ADeclComparateur()) {}
  TRef<IComparateurNonType> FComparateur;
};

struct DefaultSerializer
{
  explicit DefaultSerializer(TClassSerializerDecl ADeclSerializer) : FSerialiseur(ADeclSerializer()) {}
  TSerialiseur_ FSerialiseur;
};

struct DefaultStringRepr
{
  explicit DefaultStringRepr(TClassStringReprDecl ADeclStringRepr) : FStringRepr(ADeclStringRepr) {}
  TClassStringReprDecl FStringRepr;
};

// The attributes a type carries (KvAttributsDe, TypeInfo.h).
struct TAttributsType
{
  const DefaultComparer* Comparer = nullptr;
  const DefaultSerializer* Serializer = nullptr;
  const DefaultStringRepr* StringRepr = nullptr;
};

template <class T>
const TAttributsType* AttributsType()
{
  return KvAttributsDe(static_cast<const T*>(nullptr));
}

class TDynArray
{
public:
  static std::vector<std::uint32_t> ConvertirTableauOuvert(std::initializer_list<std::uint32_t> AValeurs)
  {
    return std::vector<std::uint32_t>(AValeurs);
  }
  // Private copies: no storage shared with the source.
  static std::vector<std::string> CopierTableauChaines(const std::vector<std::string>& ATableau);
  // Appends to an array kept with a separate count: grows to 8, then doubles.
  template <class T>
  static void Ajouter(const T& AElement, std::vector<T>& ATableau, std::int32_t& ACompte)
  {
    if (ACompte >= static_cast<std::int32_t>(ATableau.size()))
      ATableau.resize(ACompte <= 0 ? 8 : static_cast<std::size_t>(ACompte) * 2);
    ATableau[static_cast<std::size_t>(ACompte)] = AElement;
    ++ACompte;
  }
};
