// A service layer for channel tests: it owns one communication thread, is woken on the
// test's own event loop, drains the thread's events there and records them. With
// Echo set it sends every message back on its channel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ReveilThread.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "platform/core/BoucleEvenements.h"

class TThreadCommunication;

class TServiceCanalEssai : public TInterfacedObject, public virtual IReveilThread, public virtual IAbonneSequenceurCommunication
{
public:
  using Heritee = TInterfacedObject;
  KV_INTERFACES(IReveilThread, IAbonneSequenceurCommunication)
  explicit TServiceCanalEssai(IBoucleEvenements& ABoucle);
  ~TServiceCanalEssai() override;

  void Demarrer(IPointDAttacheCanauxCommunication* APointDAttache, bool AEncapsuler);
  // Forced stop; returns once the thread ended and its leftovers were cancelled.
  bool Arreter();
  TThreadCommunication& Thread() { return *FThread; }

  // IReveilThread
  void Reveiller(TObject* ASender) override;
  // IAbonneSequenceurCommunication
  void TraiterFinInitialisation() override;
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) override;
  void TraiterFermetureCanal(TypeCanal ACanal) override;
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override;
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override;
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override;
  void TraiterTrace(const std::string& ATrace) override;
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override;

  bool Echo = false;
  bool Initialise = false;
  bool Fini = false;
  std::vector<TypeCanal> Ouverts;
  std::vector<TypeCanal> Fermes;
  std::vector<std::string> Noms;
  std::vector<std::string> Erreurs;
  std::vector<std::int32_t> Envois;
  std::vector<TypeCanal> Diffusions;
  std::map<TypeCanal, std::vector<std::vector<std::uint8_t>>> Recus;

private:
  void Drainer();

  IBoucleEvenements& FBoucle;
  // What a wake-up posted to the loop drains: emptied when this object goes, so that a
  // wake-up from the thread never counts a reference on an object being destroyed.
  std::shared_ptr<TServiceCanalEssai*> FPoignee = std::make_shared<TServiceCanalEssai*>(this);
  std::unique_ptr<TThreadCommunication> FThread;
};

// Runs the loop until ACondition holds; false when five seconds passed first.
bool AttendreQue(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition, std::int64_t ADelaiMs = 5000);

std::vector<std::uint8_t> Octets(const std::string& ATexte);
