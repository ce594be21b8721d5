// Service descriptions built from the declared type information of a service interface,
// and the choice of a parameter serialiser for each declared type.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/core/InfoServiceInvocable.h"

KV_RESOURCESTRING(InfoServiceInvocableAuto_RS_TypeInterdit, "Type interdit dans une structure de ce genre")

class TInfoServiceInvocableAuto : public TInfoServiceInvocable
{
  KV_CLASSE(TInfoServiceInvocableAuto, TInfoServiceInvocable)
  // AInterface: TypeInfo<I>() of a service interface (kind tkInterface).
  explicit TInfoServiceInvocableAuto(PTypeInfo AInterface);
};

// The serialiser of a declared type, or nullptr for a type that has none. A type of
// AInterdits, at any depth, is refused ("Type interdit dans une structure de ce genre").
TRef<ISerialisateurParametre> CreerSerialisateurParametre(PTypeInfo ATypeInfo, std::span<const PTypeInfo> AInterdits = {});

// Some interface parameters do not travel as copies: their object stays with the caller,
// which the called side calls back during the call. The layer that carries such calls
// registers the serialiser of their interface by its GUID (from a static initialiser);
// ATypeInfo is then the parameter's type (TRef<I>). A second registration replaces the first.
using TCreateurSerialisateurInterface = TRef<ISerialisateurParametre> (*)(PTypeInfo ATypeInfo);
bool EnregistrerSerialisateurInterface(const TGUID& AGuid, TCreateurSerialisateurInterface ACreateur);

struct TypeInfoChampEnregistement
{
  PTypeInfo PtrInfoChamp = nullptr;
  std::int32_t Offset = 0;
  std::string Nom;
};
using TypeInfoChampsEnregistement = std::vector<TypeInfoChampEnregistement>;

struct TypeInfoEnregistrement
{
  std::int32_t TailleTotale = 0;
  TypeInfoChampsEnregistement InfoChamps;
};

// Size and fields (type, C++ offset, name) of a declared record, in declaration order.
TypeInfoEnregistrement LireInfoEnregistrement(PTypeInfo ATypeInfo);
