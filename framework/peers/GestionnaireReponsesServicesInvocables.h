// The response manager of an endpoint: it numbers the pending exchanges and hands
// each answer, exception or callback to the object waiting for it; and the waiter of
// one call, which hands the call's outcome on once. Exchanges are numbered 1 …
// 2147483647 then 1 again, each kept with the endpoint it went to. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"
#include "framework/peers/IssueEchange.h"

KV_RESOURCESTRING(GestionnaireReponses_RS_EchangeEnCours_D, "L'échange %d est encore en attente.")

class IAbonneReponseServiceInvocable : public virtual IInterface
{
public:
  KV_INTERFACE("{8A3F61D2-5C07-4E9B-A41E-6D2B9F3C7E15}")
  // AAppel: the endpoint that answers or calls back, with the message's bits.
  virtual void TraiterReponse(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                              std::span<const std::uint8_t> ADonnees, const TContexteAppel& AAppel) = 0;
  // The exception now belongs to the waiter.
  virtual void TraiterException(std::unique_ptr<Exception> AException) = 0;
  virtual void Terminer(bool AInterrompu, const std::string& AMessage) = 0;
};

class IGestionnaireReponsesServicesInvocables : public virtual IInterface
{
public:
  KV_INTERFACE("{B7E40C93-1F5A-4D28-9E63-2A8C5D1F0B74}")
  // AIdCible: the endpoint the request goes to, the only one whose answers count.
  virtual std::int32_t EnregistrerAbonne(IAbonneReponseServiceInvocable* AAbonne, const TGUID& AIdCible) = 0;
  virtual void TransmettreReponse(std::int32_t AIdEchange, std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                  std::span<const std::uint8_t> ADonnees, const TContexteAppel& AAppel) = 0;
  virtual void TransmettreException(std::int32_t AIdEchange, std::unique_ptr<Exception> AException) = 0;
  // AIdEchange 0: every waiter.
  virtual void Terminer(std::int32_t AIdEchange, bool AInterrompu, const std::string& AMessage) = 0;
  virtual bool EstVide() = 0;
  // True when AIdEchange is pending and its request went to AIdSource.
  virtual bool AttendDe(std::int32_t AIdEchange, const TGUID& AIdSource) = 0;
};

class TGestionnaireReponsesServicesInvocables : public TObjetInterfacable,
                                                public virtual IGestionnaireReponsesServicesInvocables
{
  KV_CLASSE(TGestionnaireReponsesServicesInvocables, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireReponsesServicesInvocables)
  TGestionnaireReponsesServicesInvocables() : TObjetInterfacable(true) {}

  std::int32_t EnregistrerAbonne(IAbonneReponseServiceInvocable* AAbonne, const TGUID& AIdCible) override;
  void TransmettreReponse(std::int32_t AIdEchange, std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                          std::span<const std::uint8_t> ADonnees, const TContexteAppel& AAppel) override;
  void TransmettreException(std::int32_t AIdEchange, std::unique_ptr<Exception> AException) override;
  void Terminer(std::int32_t AIdEchange, bool AInterrompu, const std::string& AMessage) override;
  bool EstVide() override { return FAbonnes.empty(); }
  bool AttendDe(std::int32_t AIdEchange, const TGUID& AIdSource) override;

  // For tests: the last identifier given.
  void SetDernierIdentifiant(std::int32_t A) { FDernier = A; }

private:
  struct TAttente
  {
    TRef<IAbonneReponseServiceInvocable> Abonne;
    TGUID IdCible;
  };
  std::unordered_map<std::int32_t, TAttente> FAbonnes;
  std::int32_t FDernier = 0;
};

// The waiter of one call: the final answer or the exception, then the end, make the call's
// outcome, handed once to ALivrer (an end without either, interrupted, is the exception of
// its message). Callbacks of the exchange are not its business.
class TAbonneReponseServiceInvocable : public TObjetInterfacable, public virtual IAbonneReponseServiceInvocable
{
  KV_CLASSE(TAbonneReponseServiceInvocable, TObjetInterfacable)
  KV_INTERFACES(IAbonneReponseServiceInvocable)
  explicit TAbonneReponseServiceInvocable(std::function<void(TIssueEchange)> ALivrer)
      : TObjetInterfacable(true), FLivrer(std::move(ALivrer))
  {
  }

  void TraiterReponse(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte, std::span<const std::uint8_t> ADonnees,
                      const TContexteAppel& AAppel) override;
  void TraiterException(std::unique_ptr<Exception> AException) override;
  void Terminer(bool AInterrompu, const std::string& AMessage) override;

  bool Termine() const { return FTermine; }
  // Nothing more will be handed on (the caller gave up the call).
  void Oublier() { FLivrer = nullptr; }

private:
  std::function<void(TIssueEchange)> FLivrer;
  TIssueEchange FIssue;
  bool FTermine = false;
};
