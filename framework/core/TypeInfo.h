// Run-time type information, declared once next to each type.
//
// Formatters write values "by type information" (enumerations by name or ordinal,
// sets by members or bytes, dynamic arrays element by element); comparers and
// generic serialisers dispatch on the same descriptors. A type gets its descriptor
// from an overload of KvTypeInfoDe found by argument-dependent lookup:
//   KV_ENUM(TypeCouleur, std::uint8_t, CO_Rouge, CO_Vert)   // the enum and its names
//   TEnsemble<TypeCouleur>                                  // a set over it
//   KV_RECORD(TypeX, KV_CHAMP(TypeX, A), KV_CHAMP(TypeX, B)) // a record's fields, in order
// and TypeInfo<T>() returns it. Enumerations are numbered from 0 without gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/core/Classe.h"
#include "framework/core/Interfaces.h"
#include "framework/core/KvPreprocesseur.h"
#include "framework/core/TypeDateTime.h"

enum TTypeKind : std::uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
  tkClassRef, tkPointer, tkProcedure, tkMRecord
};
enum TOrdType : std::uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// "tkRecord", "tkEnumeration"...
const char* NomGenreType(TTypeKind AKind);

struct TTypeInfo;
using PTypeInfo = const TTypeInfo*;
using TFonctionTypeInfo = PTypeInfo (*)();

struct TChampInfo
{
  const char* Nom;
  std::size_t Decalage;
  TFonctionTypeInfo Type;
};

// How a dynamic array is reached in memory.
struct TOperationsTableau
{
  std::size_t (*Longueur)(const void* ATableau);
  void (*DefinirLongueur)(void* ATableau, std::size_t ALongueur);  // new elements are zeroed
  void* (*Element)(void* ATableau, std::size_t AIndex);
  std::size_t TailleElement = 0;
};

// How a value that is not a plain block of bytes is made, copied and dropped in memory;
// objects and interfaces also convert to and from the common base.
struct TOperationsValeur
{
  void (*Construire)(void* AValeur);
  void (*Detruire)(void* AValeur);
  void (*Affecter)(void* ADestination, const void* ASource);
  TObject* (*VersObjet)(const void* AValeur) = nullptr;
  bool (*DepuisObjet)(void* AValeur, TObject* AObjet) = nullptr;  // false: not of the declared class
  IInterface* (*VersInterface)(const void* AValeur) = nullptr;
  void (*DepuisInterface)(void* AValeur, IInterface* AInterface) = nullptr;  // nil when unsupported
};

// An open-array parameter (std::span): its start and element count.
struct TOperationsTableauOuvert
{
  void (*Lire)(const void* AValeur, void*& APremier, std::size_t& ANombre);
  void (*Ecrire)(void* AValeur, void* APremier, std::size_t ANombre);
};

struct TAppel;
class TInterfaceConcentree;
class TConcentrateurDInterface;

// Declaration flags of a method parameter.
inline constexpr std::uint8_t pfVar = 1;
inline constexpr std::uint8_t pfConst = 2;
inline constexpr std::uint8_t pfArray = 4;
inline constexpr std::uint8_t pfAddress = 8;
inline constexpr std::uint8_t pfOut = 32;

struct TParametreMethodeInfo
{
  const char* Nom;
  std::uint8_t Drapeaux;
  TFonctionTypeInfo Type;                          // open arrays: the element type
  const TOperationsTableauOuvert* TableauOuvert;   // open arrays only
};

struct TMethodeInfo
{
  const char* Nom;
  const TParametreMethodeInfo* Parametres;
  std::size_t NombreParametres;
  TFonctionTypeInfo Resultat;  // nullptr for a procedure
};

// A service interface: its methods in declaration order, its parent's listed first by the
// parent's own information, the typed proxy and the dispatcher that calls method n of a target.
struct TInterfaceInfo
{
  TGUID Guid;
  TFonctionTypeInfo Parent;  // nullptr under IInterface
  const TMethodeInfo* Methodes;
  std::size_t NombreMethodes;
  void (*Distribuer)(IInterface* ACible, std::int32_t AIndiceMethode, TAppel& AAppel);
  TInterfaceConcentree* (*CreerProxy)(TConcentrateurDInterface* AConcentrateur);
  // Methods of the parents and of the interface, without the three of IInterface.
  std::size_t NombreTotalMethodes() const;
  // The method at a wire position (3 and above), with its declaring interface.
  const TMethodeInfo* Methode(std::size_t APosition) const;
};

struct TTypeInfo
{
  TTypeKind Kind;
  const char* Nom;
  std::size_t Taille;  // bytes in memory
  TOrdType OrdType = otSLong;
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  TFloatType FloatType = ftDouble;
  const char* const* Noms = nullptr;       // enumerations: MaxValue - MinValue + 1 names
  TFonctionTypeInfo Composant = nullptr;   // sets: the member type; dynamic arrays: the element type
  const TOperationsTableau* Tableau = nullptr;
  const TChampInfo* Champs = nullptr;
  std::size_t NombreChamps = 0;
  const TOperationsValeur* Operations = nullptr;  // nullptr: a plain block of Taille bytes
  std::size_t NombreElements = 0;                 // static arrays
  bool Compacte = false;                          // records declared packed
  TClass (*Classe)() = nullptr;                   // object pointers: the declared class
  const TInterfaceInfo* Interface = nullptr;
  TFonctionTypeInfo Index = nullptr;               // static arrays indexed by an enumeration
  const struct TAttributsType* (*Attributs)() = nullptr;  // records: the attributes the type carries

  // Enumerations: the name of a value, or nullptr outside the bounds.
  const char* NomValeur(std::int64_t AValeur) const;
  // Enumerations: the value of a name, compared without regard to case.
  bool ValeurDuNom(std::string_view ANom, std::int64_t& AValeur) const;
  // Ordinal value stored at AAdresse with the type's size and sign.
  std::int64_t LireOrdinal(const void* AAdresse) const;
  void EcrireOrdinal(void* AAdresse, std::int64_t AValeur) const;
  // Sets: Min rounded down to a multiple of 8, and the number of stored bytes.
  std::int64_t DebutEnsemble() const;
  std::size_t OctetsEnsemble() const;
};

// ---------------------------------------------------------------------------
// Built-in types.

PTypeInfo KvTypeInfoDe(const bool*);
PTypeInfo KvTypeInfoDe(const std::int8_t*);
PTypeInfo KvTypeInfoDe(const std::uint8_t*);
PTypeInfo KvTypeInfoDe(const std::int16_t*);
PTypeInfo KvTypeInfoDe(const std::uint16_t*);
PTypeInfo KvTypeInfoDe(const std::int32_t*);
PTypeInfo KvTypeInfoDe(const std::uint32_t*);
PTypeInfo KvTypeInfoDe(const std::int64_t*);
PTypeInfo KvTypeInfoDe(const std::uint64_t*);
PTypeInfo KvTypeInfoDe(const float*);
PTypeInfo KvTypeInfoDe(const double*);
PTypeInfo KvTypeInfoDe(const char16_t*);
PTypeInfo KvTypeInfoDe(const std::string*);
PTypeInfo KvTypeInfoDe(const TClass*);
PTypeInfo KvTypeInfoDe(const TGUID*);
// A float kind of its own name, so that tables pick the date comparer for it.
PTypeInfo KvTypeInfoDe(const TDateTime*);

// The attributes a type carries: an overload KvAttributsDe(const T*) found by
// argument-dependent lookup declares them; types without one carry none.
struct TAttributsType;
inline const TAttributsType* KvAttributsDe(const void*) { return nullptr; }

template <class T>
concept KvAInfoType = requires { KvTypeInfoDe(static_cast<const T*>(nullptr)); };

template <class E>
PTypeInfo KvTypeInfoDe(const std::vector<E>*);
template <class E, std::size_t N>
PTypeInfo KvTypeInfoDe(const std::array<E, N>*);
template <class T>
  requires std::is_base_of_v<TObject, T>
PTypeInfo KvTypeInfoDe(T* const*);

// A one-dimensional static array indexed by the enumeration E (values 0 .. N - 1).
template <class E, class T>
struct TTableauIndexe
{
  static constexpr std::size_t N = static_cast<std::size_t>(KvNombreValeurs(static_cast<const E*>(nullptr)));
  T Valeurs[N] = {};
  T& operator[](E AIndex) { return Valeurs[static_cast<std::size_t>(AIndex)]; }
  const T& operator[](E AIndex) const { return Valeurs[static_cast<std::size_t>(AIndex)]; }
  friend bool operator==(const TTableauIndexe&, const TTableauIndexe&) = default;
};
template <class E, class T>
PTypeInfo KvTypeInfoDe(const TTableauIndexe<E, T>*);
template <class I>
PTypeInfo KvTypeInfoDe(const TRef<I>*);

template <class T>
PTypeInfo TypeInfo()
{
  return KvTypeInfoDe(static_cast<const T*>(nullptr));
}

template <class T>
PTypeInfo KvTypeInfoFonction()
{
  return TypeInfo<T>();
}

// Construction, copy and destruction of a C++ value of type T at an address.
template <class T>
inline constexpr TOperationsValeur KvOperationsValeur{
    [](void* v) { new (v) T(); }, [](void* v) { static_cast<T*>(v)->~T(); },
    [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); }};

template <class E>
PTypeInfo KvTypeInfoDe(const std::vector<E>*)
{
  static constexpr TOperationsTableau s_ops{
      [](const void* t) { return static_cast<const std::vector<E>*>(t)->size(); },
      [](void* t, std::size_t n) { static_cast<std::vector<E>*>(t)->resize(n); },
      [](void* t, std::size_t i) -> void* { return &(*static_cast<std::vector<E>*>(t))[i]; }, sizeof(E)};
  static constexpr TFonctionTypeInfo s_element = [] {
    if constexpr (KvAInfoType<E>)
      return &KvTypeInfoFonction<E>;
    else
      return static_cast<TFonctionTypeInfo>(nullptr);
  }();
  static const TTypeInfo s_info{.Kind = tkDynArray, .Nom = "TArray", .Taille = sizeof(std::vector<E>),
                                .Composant = s_element, .Tableau = &s_ops,
                                .Operations = &KvOperationsValeur<std::vector<E>>};
  return &s_info;
}

template <class E, std::size_t N>
PTypeInfo KvTypeInfoDe(const std::array<E, N>*)
{
  static constexpr TFonctionTypeInfo s_element = [] {
    if constexpr (KvAInfoType<E>)
      return &KvTypeInfoFonction<E>;
    else
      return static_cast<TFonctionTypeInfo>(nullptr);
  }();
  static const TTypeInfo s_info{.Kind = tkArray, .Nom = "array", .Taille = sizeof(std::array<E, N>),
                                .Composant = s_element, .NombreElements = N};
  return &s_info;
}

template <class T>
  requires std::is_base_of_v<TObject, T>
PTypeInfo KvTypeInfoDe(T* const*)
{
  static constexpr TOperationsValeur s_ops{
      [](void* v) { *static_cast<T**>(v) = nullptr; }, [](void*) {},
      [](void* d, const void* s) { *static_cast<T**>(d) = *static_cast<T* const*>(s); },
      [](const void* v) -> TObject* { return *static_cast<T* const*>(v); },
      [](void* v, TObject* o) {
        T* t = o ? dynamic_cast<T*>(o) : nullptr;
        if (o && !t) return false;
        *static_cast<T**>(v) = t;
        return true;
      }};
  static const TTypeInfo s_info{.Kind = tkClass, .Nom = T::ClasseStatique()->Nom, .Taille = sizeof(T*),
                                .Operations = &s_ops, .Classe = &T::ClasseStatique};
  return &s_info;
}

// The type information of a declared service interface, else a bare one with its GUID.
template <class I>
PTypeInfo KvTypeInfoInterface();

template <class I>
PTypeInfo KvTypeInfoDe(const TRef<I>*)
{
  static constexpr TOperationsValeur s_ops{
      [](void* v) { new (v) TRef<I>(); }, [](void* v) { static_cast<TRef<I>*>(v)->~TRef<I>(); },
      [](void* d, const void* s) { *static_cast<TRef<I>*>(d) = *static_cast<const TRef<I>*>(s); }, nullptr, nullptr,
      [](const void* v) -> IInterface* { return static_cast<const TRef<I>*>(v)->get(); },
      [](void* v, IInterface* i) { *static_cast<TRef<I>*>(v) = Supports<I>(i); }};
  static const TTypeInfo s_info = [] {
    TTypeInfo r = *KvTypeInfoInterface<I>();
    r.Taille = sizeof(TRef<I>);
    r.Operations = &s_ops;
    return r;
  }();
  return &s_info;
}

template <class E, class T>
PTypeInfo KvTypeInfoDe(const TTableauIndexe<E, T>*)
{
  static const TTypeInfo s_info{.Kind = tkArray, .Nom = "array", .Taille = sizeof(TTableauIndexe<E, T>),
                                .Composant = &KvTypeInfoFonction<T>, .NombreElements = TTableauIndexe<E, T>::N,
                                .Index = &KvTypeInfoFonction<E>};
  return &s_info;
}

// ---------------------------------------------------------------------------
// Enumerations.

template <class E>
constexpr TOrdType KvOrdTypeDe()
{
  using S = std::underlying_type_t<E>;
  static_assert(sizeof(S) <= 4, "ordinal on more than 4 bytes");
  if constexpr (sizeof(S) == 1) return std::is_signed_v<S> ? otSByte : otUByte;
  else if constexpr (sizeof(S) == 2) return std::is_signed_v<S> ? otSWord : otUWord;
  else return std::is_signed_v<S> ? otSLong : otULong;
}

#define KV_PP_TEXTE_VIRGULE(x) #x,

// Declares, at namespace scope, the enumeration NOM on the integer type SOUS with its
// value names in order, and its type information.
#define KV_ENUM(NOM, SOUS, ...)                                                                  \
  enum NOM : SOUS { __VA_ARGS__ };                                                               \
  inline constexpr const char* KvNoms_##NOM[] = {KV_PP_FOR_EACH(KV_PP_TEXTE_VIRGULE, __VA_ARGS__)}; \
  constexpr int KvNombreValeurs(const NOM*) { return static_cast<int>(std::size(KvNoms_##NOM)); } \
  inline PTypeInfo KvTypeInfoDe(const NOM*)                                                      \
  {                                                                                              \
    static const ::TTypeInfo s_info{.Kind = ::tkEnumeration, .Nom = #NOM, .Taille = sizeof(NOM), \
                                    .OrdType = ::KvOrdTypeDe<NOM>(), .MinValue = 0,             \
                                    .MaxValue = static_cast<std::int64_t>(std::size(KvNoms_##NOM)) - 1, \
                                    .Noms = KvNoms_##NOM};                                      \
    return &s_info;                                                                              \
  }

// The name of an enumeration value ("" outside the bounds).
template <class E>
std::string NomValeurEnum(E AValeur)
{
  const char* n = TypeInfo<E>()->NomValeur(static_cast<std::int64_t>(AValeur));
  return n ? n : "";
}

// ---------------------------------------------------------------------------
// Sets over an enumeration, laid out as bytes from the member 0: bit i of byte i/8.

template <class E>
class TEnsemble
{
public:
  static constexpr int N = KvNombreValeurs(static_cast<const E*>(nullptr));
  static constexpr std::size_t OctetsStockes = static_cast<std::size_t>((N - 1) / 8 + 1);
  static constexpr std::size_t TailleMemoire = OctetsStockes >= 8   ? OctetsStockes
                                               : OctetsStockes <= 1 ? 1
                                               : OctetsStockes <= 2 ? 2
                                               : OctetsStockes <= 4 ? 4
                                                                    : 8;

  constexpr TEnsemble() = default;
  constexpr TEnsemble(std::initializer_list<E> AMembres)
  {
    for (E e : AMembres) Inclure(e);
  }

  constexpr bool Contient(E e) const
  {
    auto i = static_cast<std::size_t>(e);
    return i < static_cast<std::size_t>(N) && (FOctets[i / 8] >> (i % 8)) & 1;
  }
  constexpr void Inclure(E e)
  {
    auto i = static_cast<std::size_t>(e);
    if (i < static_cast<std::size_t>(N)) FOctets[i / 8] = static_cast<std::uint8_t>(FOctets[i / 8] | (1u << (i % 8)));
  }
  constexpr void Exclure(E e)
  {
    auto i = static_cast<std::size_t>(e);
    if (i < static_cast<std::size_t>(N)) FOctets[i / 8] = static_cast<std::uint8_t>(FOctets[i / 8] & ~(1u << (i % 8)));
  }
  constexpr bool EstVide() const
  {
    for (std::uint8_t o : FOctets)
      if (o) return false;
    return true;
  }
  constexpr TEnsemble operator+(const TEnsemble& B) const
  {
    TEnsemble r;
    for (std::size_t i = 0; i < TailleMemoire; ++i) r.FOctets[i] = static_cast<std::uint8_t>(FOctets[i] | B.FOctets[i]);
    return r;
  }
  constexpr TEnsemble operator-(const TEnsemble& B) const
  {
    TEnsemble r;
    for (std::size_t i = 0; i < TailleMemoire; ++i) r.FOctets[i] = static_cast<std::uint8_t>(FOctets[i] & ~B.FOctets[i]);
    return r;
  }
  constexpr TEnsemble operator*(const TEnsemble& B) const
  {
    TEnsemble r;
    for (std::size_t i = 0; i < TailleMemoire; ++i) r.FOctets[i] = static_cast<std::uint8_t>(FOctets[i] & B.FOctets[i]);
    return r;
  }
  friend constexpr bool operator==(const TEnsemble& A, const TEnsemble& B)
  {
    for (std::size_t i = 0; i < TailleMemoire; ++i)
      if (A.FOctets[i] != B.FOctets[i]) return false;
    return true;
  }

  const std::uint8_t* Octets() const { return FOctets; }
  std::uint8_t* Octets() { return FOctets; }

private:
  std::uint8_t FOctets[TailleMemoire] = {};
};

template <class E>
PTypeInfo KvTypeInfoDe(const TEnsemble<E>*)
{
  static const TTypeInfo s_info{.Kind = tkSet, .Nom = "TEnsemble", .Taille = TEnsemble<E>::TailleMemoire,
                                .Composant = &KvTypeInfoFonction<E>};
  return &s_info;
}

// ---------------------------------------------------------------------------
// Records: the fields in their declared order.

#define KV_CHAMP(R, CHAMP) ::TChampInfo{#CHAMP, offsetof(R, CHAMP), &::KvTypeInfoFonction<decltype(R::CHAMP)>}

#define KV_RECORD_(R, COMPACTE, ...)                                                              \
  inline PTypeInfo KvTypeInfoDe(const R*)                                                         \
  {                                                                                               \
    static const ::TChampInfo s_champs[] = {__VA_ARGS__};                                         \
    static const ::TTypeInfo s_info{.Kind = ::tkRecord, .Nom = #R, .Taille = sizeof(R),           \
                                    .Champs = s_champs, .NombreChamps = std::size(s_champs),      \
                                    .Compacte = COMPACTE,                                         \
                                    .Attributs = [] { return KvAttributsDe(static_cast<const R*>(nullptr)); }}; \
    return &s_info;                                                                               \
  }
#define KV_RECORD(R, ...) KV_RECORD_(R, false, __VA_ARGS__)
// A record declared packed (no padding between its fields in the forms that travel).
#define KV_RECORD_COMPACT(R, ...) KV_RECORD_(R, true, __VA_ARGS__)

// ---------------------------------------------------------------------------
// Service interfaces (the method table is declared with KV_SERVICE, ServiceDeclare.h).

template <class I>
concept KvServiceDeclare = requires { KvDeclServiceDe(static_cast<const I*>(nullptr)); };

template <class I>
PTypeInfo KvTypeInfoInterface()
{
  if constexpr (KvServiceDeclare<I>)
    return decltype(KvDeclServiceDe(static_cast<const I*>(nullptr)))::Info();
  else
  {
    static const TInterfaceInfo s_interface{I::IID, nullptr, nullptr, 0, nullptr, nullptr};
    static const TTypeInfo s_info{.Kind = tkInterface, .Nom = "IInterface", .Taille = 8, .Interface = &s_interface};
    return &s_info;
  }
}
