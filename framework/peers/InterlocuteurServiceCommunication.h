// The peer endpoint a program publishes on a communication service: every channel
// that opens gets its own intermediary, to which the endpoint declares what it reaches.
// Main thread only.
#pragma once

#include <cstdint>

#include "framework/peers/Interlocuteur.h"
#include "framework/peers/I_ServiceCommunication.h"
#include "framework/peers/ReferenceIndirecte.h"

class TInterlocuteurServiceCommunication : public TInterlocuteur
{
  KV_CLASSE(TInterlocuteurServiceCommunication, TInterlocuteur)
  TInterlocuteurServiceCommunication(std::int32_t AFonctions, IConnecteurServiceCommunication* AConnecteur,
                                     IDOMDocument* AInfoProtection, bool AIsolation, const TGUID& AIdIsolation = TGUID{},
                                     TypeClasseFormatSerialisation AFiltre = nullptr);
  ~TInterlocuteurServiceCommunication() override;

  IConnecteurServiceCommunication* ConnecteurService() const { return FConnecteurService.get(); }

  // Service events (the subscriber passes them on).
  void SurOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal);
  void SurTrace(const std::string& ATrace);
  void SurErreurService(const std::string& AErreur);

private:
  TRef<IConnecteurServiceCommunication> FConnecteurService;
  TRef<IAbonneServiceCommunication> FAbonne;
  TRef<IReferenceIndirecte<TInterlocuteurServiceCommunication>> FReference;
};
