// The blocking wait of the main thread. It keeps the idle services running and
// sleeps either on the main event loop (which then keeps serving its sockets and
// timers) or, without a loop, on an auto-reset event.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/AttenteSurBoucle.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"

class IBoucleEvenements;

KV_RESOURCESTRING(AttenteBloquante_RS_EchecCreateEvent_DS,
                  "Échec de la création d'un événement de synchronisation (CreateEvent, 0x%0:.8x) : %1:s")

class TAttenteBloquante : public TInterfacedObject, public virtual IAttente, public IAttenteSurBoucle
{
  KV_CLASSE(TAttenteBloquante, TInterfacedObject)
  KV_INTERFACES(IAttente, IReveilThread)
  explicit TAttenteBloquante(bool AExecuterServicesKovalin, IBoucleEvenements* ABoucle = nullptr);

  void Reveiller(TObject* ASender) override;
  void Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai) override;
  bool EstEnAttente() override;
  void* DesactiverFenetres() override { return nullptr; }
  void ReactiverFenetres(void*) override {}
  IBoucleEvenements* BoucleAttente() override { return FBoucle; }

protected:
  ~TAttenteBloquante() override;

private:
  void Dormir(std::int64_t ATranche);

  bool FExecuterServicesKovalin;
  std::int32_t FCompteurAttentesEnCours = 0;
  IBoucleEvenements* FBoucle;
  struct TEvenement;
  std::unique_ptr<TEvenement> FEvenement;
};

// The console program's wait: runs the idle services and is the main-thread wake-up handler.
class TAttenteApplicationConsole : public TAttenteBloquante
{
  KV_CLASSE(TAttenteApplicationConsole, TAttenteBloquante)
  explicit TAttenteApplicationConsole(IBoucleEvenements* ABoucle = nullptr);

protected:
  ~TAttenteApplicationConsole() override;
};

class TConditionAttenteDelai : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteDelai, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  explicit TConditionAttenteDelai(std::int64_t ADelai);
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

private:
  std::int64_t FEcheance;
  bool FAtteinte = false;
};

class TConditionAttenteBouclePrincipale : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteBouclePrincipale, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionAttenteBouclePrincipale() : TObjetInterfacable(true) {}
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;
};
