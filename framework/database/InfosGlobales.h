// Process-wide answers, per type, to three questions the field descriptors ask:
// which comparer orders its values, which serialiser writes them, which class shows
// them as text. A few types are registered at start-up; any other type's answer is
// computed once from its attributes and kind and remembered, "none" included.
// Filled and read on the main thread, without a lock.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "framework/core/Comparateurs.h"
#include "framework/core/TypeInfo.h"

template <class T>
class TSingletonInfosGlobales
{
public:
  virtual ~TSingletonInfosGlobales() = default;
  // The remembered answer, else Calculer's, remembered. Keyed by the type alone.
  T GetInfo(PTypeInfo ATypeInfo, std::int32_t ATaille)
  {
    auto it = FInfos.find(ATypeInfo);
    if (it != FInfos.end()) return it->second;
    T r = Calculer(ATypeInfo, ATaille);
    FInfos.emplace(ATypeInfo, r);
    return r;
  }
  std::size_t NombreCalcules() const { return FNbCalculs; }

protected:
  void Enregistrer(PTypeInfo ATypeInfo, T AValeur) { FInfos[ATypeInfo] = std::move(AValeur); }
  T Calculer(PTypeInfo ATypeInfo, std::int32_t ATaille)
  {
    ++FNbCalculs;
    return CalculerPourType(ATypeInfo, ATaille);
  }
  virtual T CalculerPourType(PTypeInfo ATypeInfo, std::int32_t ATaille) = 0;

private:
  std::unordered_map<PTypeInfo, T> FInfos;
  std::size_t FNbCalculs = 0;
};

class TInfosGlobalesComparateurs : public TSingletonInfosGlobales<TRef<IComparateurNonType>>
{
public:
  TInfosGlobalesComparateurs();
  static TInfosGlobalesComparateurs& Instance();

protected:
  TRef<IComparateurNonType> CalculerPourType(PTypeInfo ATypeInfo, std::int32_t ATaille) override;
};

class TInfosGlobalesSerialiseurs : public TSingletonInfosGlobales<TSerialiseur_>
{
public:
  TInfosGlobalesSerialiseurs();
  static TInfosGlobalesSerialiseurs& Instance();

protected:
  TSerialiseur_ CalculerPourType(PTypeInfo ATypeInfo, std::int32_t ATaille) override;
};

class TInfosGlobalesStringRepr : public TSingletonInfosGlobales<TClassStringReprDecl>
{
public:
  static TInfosGlobalesStringRepr& Instance();

protected:
  TClassStringReprDecl CalculerPourType(PTypeInfo ATypeInfo, std::int32_t ATaille) override;
};

TRef<IComparateurNonType> ComparateurDeType(PTypeInfo ATypeInfo, std::int32_t ATaille);
TSerialiseur_ SerialiseurDeType(PTypeInfo ATypeInfo, std::int32_t ATaille);
TClassStringReprDecl StringReprDeType(PTypeInfo ATypeInfo, std::int32_t ATaille);

// Exactly 4 bytes of float (the double comparer would read past the field).
std::int32_t ComparerSingle(const void* A, const void* B);
