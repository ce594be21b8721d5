// Test stand-in of a base's cipher holder, shared by the net-database tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/I_ChiffreurBase.h"
#include "framework/transport/Chiffrement.h"

namespace tcs
{
// A cipher holder that gives the same cipher for every index and records which one was
// asked for (the class is registered by XiCSTest.cpp).
class TChiffreurBaseFixe : public TInterfacedObject, public virtual IChiffreurBase
{
  KV_CLASSE(TChiffreurBaseFixe, TInterfacedObject)
  KV_INTERFACES(IChiffreurBase)
  explicit TChiffreurBaseFixe(TRef<IChiffreur> AChiffreur) : FChiffreur(std::move(AChiffreur)) {}
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
  bool NecessiteRechiffrement() override { return false; }
  TRef<IChiffreur> GetChiffreur(std::int32_t AGenre, std::int32_t AIndex) override
  {
    Demandes.emplace_back(AGenre, AIndex);
    return FChiffreur;
  }
  void OublierChiffreursLecture() override {}
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t) override
  {
    AResultat = FChiffreur->Dechiffrer(ADonnees);
  }
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t) override { AResultat = FChiffreur->Chiffrer(ADonnees); }
  std::vector<std::pair<std::int32_t, std::int32_t>> Demandes;

private:
  TRef<IChiffreur> FChiffreur;
};
}  // namespace tcs
