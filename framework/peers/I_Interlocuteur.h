// Peers and their intermediaries: a peer routes messages between the endpoints it
// reaches, each through the intermediary (a channel) that leads to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(I_Interlocuteur_RS_CanalFerme, "Le canal de communication a été fermé.")

class IIntermediaire : public virtual IInterface
{
public:
  KV_INTERFACE("{F524DF84-1632-4EFC-8012-9BCBD5F45606}")
  virtual std::string Nom() = 0;
  // AIdSource, AIdCible: the sending and the target endpoints.
  virtual void Transmettre(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible,
                           std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets) = 0;
};

class IIntermediaireCommunication : public virtual IIntermediaire
{
public:
  KV_INTERFACE("{95F924F4-C372-4D35-AAC9-49350272DC39}")
  // An empty key removes it.
  virtual void SetCleCanal(const TBytes& ACle) = 0;
  virtual void Deconnecter() = 0;
};

class IInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{C9C09F2B-DEB1-4224-B008-D7852952F4A4}")
  virtual TGUID Identifiant() = 0;
  virtual void AjouterIntermediaire(IIntermediaire* AIntermediaire) = 0;
  // The endpoints reached through AIntermediaire.
  virtual std::vector<TGUID> ExtremitesAtteintesPar(IIntermediaire* AIntermediaire) = 0;
  virtual void SupprimerIntermediaire(IIntermediaire* AIntermediaire, const std::vector<TGUID>& AExtremites) = 0;
};

// Raised by a peer's reception: routing information it cannot read, or a target it cannot reach.
KV_EXCEPTION_SIMPLE(EExceptionMauvaisFormatInfoRoutage, Exception)
KV_EXCEPTION_SIMPLE(ERoutageImpossible, Exception)
