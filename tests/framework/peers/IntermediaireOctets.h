// Test helpers of the peers: a channel between two endpoints of the test process: each message leaves as bytes
// (envelope and body) and is read back on the far side, as between two processes.
#pragma once

#include <string>
#include <vector>

#include "framework/core/I_Attente.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/transport/EnveloppeOrdreReseau.h"

class TIntermediaireOctets : public TObjetInterfacable, public virtual IIntermediaireCommunication
{
public:
  KV_INTERFACES(IIntermediaire, IIntermediaireCommunication)
  using Heritee = TObjetInterfacable;
  explicit TIntermediaireOctets(std::string ANom) : TObjetInterfacable(true), FNom(std::move(ANom)) {}
  std::string GetDescription() override { return FNom; }
  void Transmettre(IIntermediaire*, const TGUID& S, const TGUID& C, std::int32_t E, std::int32_t F, const TBytes& D) override
  {
    ++Messages;
    Flags.push_back(F);
    Corps.push_back(D);
    if (Coupe || !FLoin) return;
    const TBytes octets = EcrireEnveloppeOrdreReseau(S, C, E, F, D);
    const TEnveloppeOrdreReseau lu = LireEnveloppeOrdreReseau(octets);
    TRef<IInterlocuteur> loin = FLoin;
    loin->Transmettre(FEnFace, lu.IdSource, lu.IdCible, lu.IdEchange, lu.Autorisations, lu.Donnees);
  }
  void SetCleCanal(const TBytes& ACle) override { Cles.push_back(ACle); }
  void Deconnecter() override {}
  // AEnFace: the far side's intermediary, the one the far endpoint sees messages come by.
  void Relier(IInterlocuteur* ALoin, IIntermediaire* AEnFace)
  {
    FLoin = ALoin;
    FEnFace = AEnFace;
  }
  void Delier() { FLoin = nullptr; }
  int Messages = 0;
  std::vector<std::int32_t> Flags;
  std::vector<TBytes> Cles;  // the keys this side was given
  std::vector<TBytes> Corps;
  bool Coupe = false;

private:
  std::string FNom;
  TRef<IInterlocuteur> FLoin;
  IIntermediaire* FEnFace = nullptr;
};


// A connector whose invoker factory sends calls and waits on AAttente.
class TConnecteurEssai : public TObjetInterfacable, public virtual IConnecteurInterlocuteur
{
public:
  KV_INTERFACES(IConnecteurInterlocuteur)
  using Heritee = TObjetInterfacable;
  explicit TConnecteurEssai(IAttente* AAttente, std::uint32_t ATypeDeClient = 0x87) : TObjetInterfacable(true)
  {
    FFabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(ATypeDeClient, AAttente, nullptr);
  }
  bool GetConnecte() override { return true; }
  void Connecter(bool) override {}
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return FFabrique; }

private:
  TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
};

// Two endpoints joined by a pair of such channels, each declared what the other reaches.
inline void RelierParOctets(IInterlocuteur* A, IInterlocuteur* B, TRef<TIntermediaireOctets>& AVersB,
                            TRef<TIntermediaireOctets>& BVersA, const std::string& ANom)
{
  AVersB = NouveauRef<TIntermediaireOctets>(ANom + " (aller)");
  BVersA = NouveauRef<TIntermediaireOctets>(ANom + " (retour)");
  AVersB->Relier(B, BVersA.get());
  BVersA->Relier(A, AVersB.get());
}
