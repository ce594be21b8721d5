// Interface parameters that are called back while their call runs (a completion
// callback, a progress display). The object stays with the caller: it travels as the
// number of an exchange under which the caller registers a receiver for it; the serving
// side gets a generic proxy whose callback invoker sends its calls back within that
// exchange. Releasing that proxy ends the exchange; so does the channel closing.
//
// An interface is carried this way once declared with KV_INTERFACE_CALLBACK (after its
// KV_SERVICE); the progress factory (IFabriqueProgression) is, and travels in its
// one-way form (IFabriqueProgressionAsync). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/SerialisateurParametre.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/I_Interlocuteur.h"

KV_RESOURCESTRING(SerialisateurParametreCallback_RS_SansInterlocuteur,
                  "Un paramètre de rappel ne peut être transmis que par un interlocuteur.")
KV_RESOURCESTRING(SerialisateurParametreCallback_RS_SansCible,
                  "Un paramètre de rappel ne peut accompagner qu'un appel adressé à un seul interlocuteur.")

// Converts an interface that cannot be called across processes to and from the one-way
// form that travels.
class IConvertisseurInterfaceAsync : public virtual IInterface
{
public:
  KV_INTERFACE("{C3A7E5B2-1F49-4D86-9E0B-5A2D7C41F8E3}")
  virtual TGUID GetGuidInterface() = 0;
  // The caller's local object → the object that the serving side will call back.
  virtual TRef<IInterface> ConvertirSortant(IInterface* ALocal) = 0;
  // The serving side's proxy → what the served method is given.
  virtual TRef<IInterface> ConvertirEntrant(IInterface* AProxy) = 0;
};

class TProxyGeneriqueServiceInvocable;

class TSerialisateurParametreCallback : public TSerialisateurParametreInterface
{
  KV_CLASSE(TSerialisateurParametreCallback, TSerialisateurParametreInterface)
  // Read from data.
  explicit TSerialisateurParametreCallback(TArgCompte AArg);
  // AParametre: the parameter's type (TRef<I>); AInterfaceCallback: the service interface
  // the serving side calls (its description is made when first needed, so that an
  // interface may take itself as a callback).
  TSerialisateurParametreCallback(PTypeInfo AParametre, PTypeInfo AInterfaceCallback);

  TRef<IInfoServiceInvocable> Description();

  // Nothing is written or read in place: callbacks travel as in parameters only.
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;

  // The interface's GUID, then the callback interface's description.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  // None here: the callback object is called as it is.
  virtual TRef<IConvertisseurInterfaceAsync> CreerConvertisseur() { return nullptr; }

private:
  IConvertisseurInterfaceAsync* Convertisseur();
  TRef<TProxyGeneriqueServiceInvocable> CreerProxy();

  PTypeInfo FInterfaceCallback = nullptr;
  TRef<IInfoServiceInvocable> FDescription;
  // Of the endpoint that read this serialiser (none when built here: the endpoint's own).
  TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
  TRef<IConvertisseurInterfaceAsync> FConvertisseur;
  bool FConvertisseurCree = false;
};

// The progress factory travels as its one-way form.
class TSerialisateurFabriqueProgression : public TSerialisateurParametreCallback
{
  KV_CLASSE(TSerialisateurFabriqueProgression, TSerialisateurParametreCallback)
  explicit TSerialisateurFabriqueProgression(TArgCompte AArg) : TSerialisateurParametreCallback(AArg) {}
  // AParametre: TRef<IFabriqueProgression>.
  explicit TSerialisateurFabriqueProgression(PTypeInfo AParametre);

protected:
  TRef<IConvertisseurInterfaceAsync> CreerConvertisseur() override;
};

class TConvertisseurFabriqueProgression : public TObjetInterfacable, public virtual IConvertisseurInterfaceAsync
{
  KV_CLASSE(TConvertisseurFabriqueProgression, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurInterfaceAsync)
  TConvertisseurFabriqueProgression() : TObjetInterfacable(true) {}
  TGUID GetGuidInterface() override;
  TRef<IInterface> ConvertirSortant(IInterface* ALocal) override;
  TRef<IInterface> ConvertirEntrant(IInterface* AProxy) override;
};

// The caller's receiver of one callback parameter, in its endpoint's response manager:
// each callback calls the local object; the end tells it (ICallbackServiceAsynchrone)
// and lets it go.
class TAbonneReponseCallback : public TObjetInterfacable, public virtual IAbonneReponseServiceInvocable
{
  KV_CLASSE(TAbonneReponseCallback, TObjetInterfacable)
  KV_INTERFACES(IAbonneReponseServiceInvocable)
  explicit TAbonneReponseCallback(TProxyGeneriqueServiceInvocable* AProxy);

  void TraiterReponse(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte, std::span<const std::uint8_t> ADonnees,
                      const TContexteAppel& AAppel) override;
  void TraiterException(std::unique_ptr<Exception>) override {}
  void Terminer(bool AInterrompu, const std::string& AMessage) override;

private:
  TRef<TProxyGeneriqueServiceInvocable> FProxy;
};

// Declares service interface I (already declared with KV_SERVICE) as called back.
template <class I>
bool EnregistrerInterfaceCallback()
{
  return EnregistrerSerialisateurInterface(I::IID, [](PTypeInfo AParametre) -> TRef<ISerialisateurParametre> {
    return NouveauRef<TSerialisateurParametreCallback>(AParametre, TypeInfo<I>());
  });
}
#define KV_INTERFACE_CALLBACK(I) \
  [[maybe_unused]] inline const bool KvCallbackEnregistre_##I = ::EnregistrerInterfaceCallback<I>();
