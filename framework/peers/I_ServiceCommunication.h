// A communication service seen from the peers: the subscribers that hear its channel
// events on the main thread, and the connector through which a peer's intermediaries
// send frames, loop parameters back and close channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/I_SequenceurCommunication.h"

class IAbonneServiceCommunication : public virtual IAbonneSequenceurCommunication
{
public:
  KV_INTERFACE("{581B698A-882A-4299-B450-C270CD3C26DA}")
  // The service's channels have ended.
  virtual void TraiterArret() = 0;
};

// Ordered subscribers; one that raises is journalled and the others still hear the event.
// A call walks a copy, so subscribers may come and go meanwhile.
class TAbonnesServiceCommunication
{
public:
  bool Abonner(IAbonneServiceCommunication* AAbonne);
  bool Desabonner(IAbonneServiceCommunication* AAbonne);
  std::size_t Nombre() const { return FAbonnes.size(); }
  template <class F>
  void PourChacun(F&& AAppel) const
  {
    const std::vector<TRef<IAbonneServiceCommunication>> copie = FAbonnes;
    for (const auto& a : copie) Appeler([&] { AAppel(*a); });
  }

private:
  template <class F>
  static void Appeler(F&& AAppel)
  {
    try
    {
      AAppel();
    }
    catch (...)
    {
      Journaliser();
    }
  }
  static void Journaliser() noexcept;
  std::vector<TRef<IAbonneServiceCommunication>> FAbonnes;
};

class IConnecteurServiceCommunication : public virtual IConnecteurInterlocuteur
{
public:
  KV_INTERFACE("{0E55A671-575B-4BA6-82D0-55FEBD9D580E}")
  virtual TRef<IPointDAttacheCanauxCommunication> GetPointDAttache() = 0;
  virtual void SetPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache) = 0;
  // 14, or 3 for the older peers.
  virtual std::int32_t GetVersionTrame() = 0;
  virtual TAbonnesServiceCommunication& GetAbonnes() = 0;
  virtual void DemarrerThread() = 0;
  virtual void EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange) = 0;
  // Handed back to the subscribers as TraiterDiffusionParametre after the sends queued before it.
  virtual void DiffuserParametre(TypeCanal ACanal, IInterface* AParametre) = 0;
  virtual void FermerCanal(TypeCanal ACanal, const std::string& ARaison) = 0;
  // The channel's peer logged in (a channel key was set) or out (the key removed).
  virtual void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie) = 0;
};

// A message looped back through the channel's queue.
class IPrmDiffusionServiceCommunication : public virtual IInterface
{
public:
  KV_INTERFACE("{D0B37AA6-E3C4-42A6-82A2-0B6F8BD3B6AB}")
  virtual TGUID GetIdSource() = 0;
  virtual TGUID GetIdCible() = 0;
  virtual std::int32_t GetIdEchange() = 0;
  virtual std::int32_t GetAutorisations() = 0;
  virtual const TBytes& GetDonnees() = 0;
  virtual void SetDonnees(TBytes ADonnees) = 0;
};

class TPrmDiffusionServiceCommunication : public TObjetInterfacable, public virtual IPrmDiffusionServiceCommunication
{
  KV_CLASSE(TPrmDiffusionServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IPrmDiffusionServiceCommunication)
  TPrmDiffusionServiceCommunication(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AAutorisations, TBytes ADonnees)
      : TObjetInterfacable(true), FIdSource(AIdSource), FIdCible(AIdCible), FIdEchange(AIdEchange),
        FAutorisations(AAutorisations), FDonnees(std::move(ADonnees))
  {
  }
  TGUID GetIdSource() override { return FIdSource; }
  TGUID GetIdCible() override { return FIdCible; }
  std::int32_t GetIdEchange() override { return FIdEchange; }
  std::int32_t GetAutorisations() override { return FAutorisations; }
  const TBytes& GetDonnees() override { return FDonnees; }
  void SetDonnees(TBytes ADonnees) override { FDonnees = std::move(ADonnees); }

private:
  TGUID FIdSource, FIdCible;
  std::int32_t FIdEchange, FAutorisations;
  TBytes FDonnees;
};
