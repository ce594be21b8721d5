// A service layer for channel tests: it drives one endpoint's channels on the test's own
// event loop (its reactor) and records what they report. With Echo set it sends every
// message back on its channel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/CanauxSurReacteur.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "platform/core/BoucleEvenements.h"

class TServiceCanalEssai : public TInterfacedObject, public virtual IAbonneSequenceurCommunication
{
public:
  using Heritee = TInterfacedObject;
  KV_INTERFACES(IAbonneSequenceurCommunication)
  explicit TServiceCanalEssai(IBoucleEvenements& ABoucle);
  ~TServiceCanalEssai() override;

  void Demarrer(IPointDAttacheCanauxCommunication* APointDAttache, bool AEncapsuler);
  // Forced stop; returns once the channels ended and the requests left were cancelled.
  bool Arreter();
  TCanauxSurReacteur& Thread() { return *FCanaux; }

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
  IBoucleEvenements& FBoucle;
  std::shared_ptr<TCanauxSurReacteur> FCanaux;
};

// Runs the loop until ACondition holds; false when five seconds passed first.
bool AttendreQue(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition, std::int64_t ADelaiMs = 5000);

std::vector<std::uint8_t> Octets(const std::string& ATexte);
