// Interface concentrators: an object that gives a real reference of a described service
// interface and receives every call made through it in one virtual operation,
// TraiterAppel, with the method's position and a call record. Positions 0 to 2 are
// QueryInterface, _AddRef and _Release and reach the concentrator's own.
//
// The reference handed out is a small proxy object: the typed proxy of the interface
// when this program declares it (KV_SERVICE), else a proxy that only takes call records.
// The proxy outlives its concentrator when references to it remain; its link is then
// cleared and every call raises instead of reaching freed memory.
#pragma once

#include <cstdint>

#include "framework/core/InfoServiceInvocable.h"

KV_RESOURCESTRING(ConcentrateurDInterface_RS_AccesVTableLiberee, "Tentative d'accès à du code dynamique libéré.")
KV_RESOURCESTRING(ConcentrateurDInterface_RS_DescriptionIncompatible_SS,
                  "La description du service %s ne correspond pas à l'interface déclarée (méthode %s).")
KV_RESOURCESTRING(ConcentrateurDInterface_RS_CibleNonAppelable_S, "L'interface %s n'a pas de table de méthodes déclarée.")

class TConcentrateurDInterface;

class TInterfaceConcentree : public virtual IInterface
{
public:
  explicit TInterfaceConcentree(TConcentrateurDInterface* AConcentrateur) : FConcentrateur(AConcentrateur) {}
  TInterfaceConcentree(const TInterfaceConcentree&) = delete;
  TInterfaceConcentree& operator=(const TInterfaceConcentree&) = delete;

  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  // Hands a call to the concentrator; raises once the concentrator is gone.
  void Appeler(std::int32_t AIndiceMethode, TAppel& AAppel);
  bool EstLiee() const { return FConcentrateur != nullptr; }
  // The concentrator the calls reach; nullptr once it is gone.
  TConcentrateurDInterface* ConcentrateurLie() const { return FConcentrateur; }
  // The pointer given for the description's GUID.
  virtual void* PointeurInterface() = 0;

protected:
  virtual ~TInterfaceConcentree() = default;

private:
  friend class TConcentrateurDInterface;
  TConcentrateurDInterface& Concentrateur();
  // The concentrator is going: the references still held, after which the proxy is freed.
  std::int32_t Detacher();

  TConcentrateurDInterface* FConcentrateur;  // cleared when it is destroyed
  std::int32_t FReferences = 0;              // references taken through this proxy
  bool FEnLiberation = false;
};

// The proxy of an interface this program does not declare: calls arrive as call records.
class TInterfaceConcentreeGenerique final : public TInterfaceConcentree
{
public:
  using TInterfaceConcentree::TInterfaceConcentree;
  void* PointeurInterface() override { return static_cast<IInterface*>(this); }
};

class TConcentrateurDInterface : public TObjetInterfacable
{
  KV_CLASSE(TConcentrateurDInterface, TObjetInterfacable)
  // A description whose GUID is declared in this program must match the declared method
  // table (methods, parameters, modes, serialiser kinds and sizes); it is refused otherwise.
  explicit TConcentrateurDInterface(IInfoServiceInvocable* ADescription, bool ACompteReferences = true);

  TRef<IInterface> GetInterfaceConcentree();
  template <class I>
  TRef<I> GetInterfaceConcentree()
  {
    return Supports<I>(GetInterfaceConcentree());
  }
  IInfoServiceInvocable* Description() const { return FDescription.get(); }
  // The description whose serialisers handle the values of call records: the declared
  // table's own when the interface is declared, else the description given.
  IInfoServiceInvocable* DescriptionLocale() const { return FDescriptionLocale.get(); }
  PTypeInfo TypeInterface() const { return FTypeInterface; }

  // Base: 0 QueryInterface (record: status, IID, out pointer), 1 _AddRef and 2 _Release
  // (record: new count); other positions do nothing. The result is not used by callers.
  virtual std::int32_t TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel);
  // Calls method AIndiceMethode of ACible with the record's values: through its proxy's
  // concentrator when ACible is a concentrated interface, else through the declared table.
  void TransmettreAppel(IInterface* ACible, std::int32_t AIndiceMethode, TAppel& AAppel);

  bool TryGetInterface(const TGUID& AIID, void** AObj) override;

protected:
  ~TConcentrateurDInterface() override;

private:
  TRef<IInfoServiceInvocable> FDescription;
  TRef<IInfoServiceInvocable> FDescriptionLocale;
  PTypeInfo FTypeInterface = nullptr;
  TInterfaceConcentree* FProxy = nullptr;
};

// Service interfaces declared in this program, by GUID (KV_SERVICE registers them).
bool EnregistrerInterfaceDeclaree(PTypeInfo AInterface);
PTypeInfo TrouverInterfaceDeclaree(const TGUID& AGuid);
// Raises when ARecue does not match ALocale method by method (counts, modes, serialisers).
void VerifierDescriptionConcordante(IInfoServiceInvocable* ARecue, IInfoServiceInvocable* ALocale);
