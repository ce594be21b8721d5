// A framework thread that runs one channel sequencer. Reports of the sequencer become
// event objects queued for the service layer (woken through its IReveilThread, once
// per burst); the service layer's requests become request objects queued for the
// thread and signalled through its completion port.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/KVThread.h"
#include "framework/core/ObjetEmpilable.h"
#include "framework/transport/I_SequenceurCommunication.h"

class TSequenceurCommunication;
class TParamDeServiceCommunication;

// One report of the sequencer, waiting for the service layer.
class TParamPourServiceCommunication : public TObjetEmpilable
{
  KV_CLASSE(TParamPourServiceCommunication, TObjetEmpilable)
  TParamPourServiceCommunication() = default;
  virtual void InvoquerAbonne(IAbonneSequenceurCommunication* AAbonne) = 0;
};

class TThreadCommunication : public TKVThread
{
  KV_CLASSE(TThreadCommunication, TKVThread)
  // Created not started. Raises when another sequencer uses the endpoint.
  TThreadCommunication(IReveilThread* AReveilThreadService, IPointDAttacheCanauxCommunication* APointDAttache,
                       bool AEncapsulerMessagesEnModeFlux);
  ~TThreadCommunication() override;

  // From any thread.
  void DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange);
  void DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre);
  void DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison);
  void DemanderArret(bool AForcerFermeture);
  // Queued behind the sends asked before it, so that an answer sent after a login leaves
  // once the channel's bounds are raised.
  void DemanderAuthentificationCanal(TypeCanal ACanal, bool AAuthentifie);
  // Moves every queued event, in order, to the tail of APile.
  void RecupererParamPourService(TPileObjetsEmpilables& APile);
  // Once the thread has ended: cancels and frees the requests it did not take.
  void AnnulerParamDeService(IAbonneSequenceurCommunication* AAbonne);

  TSequenceurCommunication& Sequenceur() { return *FSequenceur; }

  // Used by the thread's own subscriber and command object.
  void EmpilerPourService(TParamPourServiceCommunication* AParam);
  void TraiterPileParamDeService();

protected:
  void Execute() override;

private:
  void EmpilerDeService(TParamDeServiceCommunication* AParam);

  std::mutex FSectionCritique;
  TPileObjetsEmpilables FPileParamPourService;       // guarded by FSectionCritique
  TPileObjetsEmpilables FPileParamDeService;         // guarded by FSectionCritique
  TPileObjetsEmpilables FPileParamDeServiceInterne;  // communication thread only
  TRef<IAbonneSequenceurCommunication> FProxyAbonne;
  std::unique_ptr<TSequenceurCommunication> FSequenceur;
};
