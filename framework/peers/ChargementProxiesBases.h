// The relay's queue of the endpoints whose services it loads: each loader finds the
// endpoint of a function (published, or connected behind a published one), has it load
// its partner's proxies once, and tells the subscribers of the global events. The loading
// asks the partner and completes later: the loaders run one after the other, each from the
// previous one's end. Main thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/I_Interlocuteur.h"

class IGestionGlobaleEvenements;
class IJournalException;

class IAbonneChargementProxies : public virtual IInterface
{
public:
  KV_INTERFACE("{6D93B2F1-0E47-4A85-9C1D-5B3A7E2F8C46}")
  virtual void SurChargementProxies(const TRef<IInterlocuteur>& AInterlocuteur) = 0;
};
KV_SERVICE(IAbonneChargementProxies, IInterface, (SurChargementProxies, "AInterlocuteur"))

using TFinChargementProxies = std::function<void(std::exception_ptr AErreur)>;

class IChargementProxiesBase : public virtual IInterface
{
public:
  KV_INTERFACE("{93F0A6C2-41D8-4E7B-A5C9-0B2E7D1F6A48}")
  // ADeclencheur: the subscribers to tell once loaded; may be null. AFin runs once, later,
  // with the failure to pass on (nullptr otherwise).
  virtual void ChargerProxies(IAbonneChargementProxies* ADeclencheur, TFinChargementProxies AFin) = 0;
};

class TChargementProxiesBase : public TObjetInterfacable, public virtual IChargementProxiesBase
{
  KV_CLASSE(TChargementProxiesBase, TObjetInterfacable)
  KV_INTERFACES(IChargementProxiesBase)
  TChargementProxiesBase(std::int32_t AFonctionServeur, std::int32_t AFonctionPublique, bool AObligatoire)
      : TObjetInterfacable(true), FFonctionServeur(AFonctionServeur), FFonctionPublique(AFonctionPublique), FObligatoire(AObligatoire)
  {
  }
  void ChargerProxies(IAbonneChargementProxies* ADeclencheur, TFinChargementProxies AFin) override;

protected:
  virtual void AvantChargement(IInterlocuteur*) {}
  virtual void ApresChargement(IInterlocuteur*) {}
  // True: the failure goes on to the caller.
  virtual bool ReleverException(const std::exception&) { return true; }

private:
  std::int32_t FFonctionServeur;
  std::int32_t FFonctionPublique;
  bool FObligatoire;
};

class TChargementProxiesBases
{
public:
  // Both may be null.
  TChargementProxiesBases(IGestionGlobaleEvenements* AGestionGlobaleEvenements, IJournalException* AJournalException);
  ~TChargementProxiesBases();
  void AjouterProxiesACharger(IChargementProxiesBase* AChargement);
  // The user base's endpoint (8) behind the relay's server side (4), mandatory.
  void AjouterProxiesBaseUti();
  void AjouterProxiesZororo(bool AObligatoire);
  // Runs every loader in queue order, each once the previous one ended; the queue stays,
  // so a later run loads what is not loaded yet. A failure is journaled and ends the run:
  // AFin gets it (nullptr once all are loaded).
  void ChargerProxiesBasesEx(TFinChargementProxies AFin);

private:
  // The run holds what it needs: the queue's owner may go before its end.
  static void ChargerDepuis(std::size_t AIndice, std::vector<TRef<IChargementProxiesBase>> AFile,
                            TRef<IGestionGlobaleEvenements> AEvenements, TRef<IJournalException> AJournal,
                            TFinChargementProxies AFin);

  std::vector<TRef<IChargementProxiesBase>> FProxiesBasesACharger;
  TRef<IJournalException> FJournalException;
  TRef<IGestionGlobaleEvenements> FGestionGlobaleEvenements;
};
