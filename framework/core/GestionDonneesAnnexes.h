// Annex data carried with a remote call (languages, login token, base data): a provider
// writes its part on the calling side and, on the serving side, reads it back as a
// transaction that applies it around the invocation.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "framework/core/ContexteAppel.h"
#include "framework/core/Formatter.h"
#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"

// Told of each served call and of each failure.
class IJournalInvocationsServices : public virtual IInterface
{
public:
  KV_INTERFACE("{5C8E2B17-4A3D-4F69-B0E1-9D7C3A6F2E58}")
  virtual void SurInvocation(const std::string& ANomService, const std::string& ANomMethode) = 0;
  virtual void SurEchec(const std::exception& AException, const TGUID& AGuidService, std::int32_t AIndiceMethode,
                        std::int32_t AAutorisations) = 0;
};

class ITransactionBackendServices : public virtual IInterface
{
public:
  KV_INTERFACE("{64581BE2-A6FB-4FC4-ADB0-9FC845844877}")
  // The number of parts applied.
  virtual std::int32_t Debut(IJournalInvocationsServices* AJournal) = 0;
  virtual void Fin(bool ASucces) = 0;
};

class IGestionDonneesAnnexes : public virtual IInterface
{
public:
  KV_INTERFACE("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}")
  virtual void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations) = 0;
  // The transaction to apply during the invocation, or none.
  virtual TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel& AAppel) = 0;
};
