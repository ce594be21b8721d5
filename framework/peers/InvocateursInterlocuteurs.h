// Invokers: what a calling-side proxy hands its encoded call to. The service invoker
// sends a request to one endpoint: its exchange, registered with the endpoint's response
// manager and announced to the maximum-wait manager, ends with the answer, an exception,
// an interruption or the channel's loss, and its outcome is posted to the loop for the
// caller's completion; nothing waits for it. The callback invoker sends calls back to the
// caller of a pending exchange; the notification invoker sends a one-way call to every
// connected endpoint. The factory picks one for an endpoint. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/I_Attente.h"
#include "framework/peers/I_Interlocuteur.h"

KV_RESOURCESTRING(InvocateursInterlocuteurs_RS_SansAttente,
                  "Cet interlocuteur n'attend pas de réponse : l'appel doit être fait sans attendre.")

// What a test sees of each exchange of the invokers it watches: the event loop's nesting
// when it left and when it ended.
struct TTraceEchange
{
  bool Fin = false;  // false: sent; true: its outcome handed on
  std::int32_t ProfondeurBoucle = 0;
};
using TSondeEchanges = std::function<void(const TTraceEchange&)>;

// Announces and withdraws the exchanges of calls that may time out.
class IGestionAttenteMaxInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{4F2B8D17-A6C3-4E59-9B0D-7E1A3C5F2D68}")
  virtual void DebutEchange(IInterlocuteur* AInterlocuteur, const TGUID& AIdSource, const TGUID& AIdCible,
                            std::int32_t AIdEchange, std::int32_t AAutorisations) = 0;
  virtual void FinEchange(IInterlocuteur* AInterlocuteur, std::int32_t AIdEchange) = 0;
};

// In the serialisation context of a call being written, under "CibleEchange": the one
// endpoint the call goes to, the only one whose callbacks its parameters accept.
class ICibleEchange : public virtual IInterface
{
public:
  KV_INTERFACE("{E81C2F47-3B95-4A60-8D2E-96F0B4C17A3D}")
  virtual TGUID GetIdCible() = 0;
  // A callback's exchange registered for the call: it ends unless the call leaves.
  virtual void NoterEchangeRappel(std::int32_t AIdEchange) = 0;
};
inline constexpr const char* NOM_CONTEXTE_CIBLE_ECHANGE = "CibleEchange";

class TInvocateurInterlocuteur : public TObjetInterfacable, public virtual IInvocateurService
{
  KV_CLASSE(TInvocateurInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IInvocateurService)
  TInvocateurInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient, bool ASansReponse);

  std::uint32_t GetTypeDeClient() override { return FTypeDeClient; }
  bool GetSansReponse() override { return FSansReponse; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override;

protected:
  TRef<IInterlocuteur> FInterlocuteur;
  std::uint32_t FTypeDeClient;
  bool FSansReponse;
};

class TInvocateurServiceInterlocuteur : public TInvocateurInterlocuteur
{
  KV_CLASSE(TInvocateurServiceInterlocuteur, TInvocateurInterlocuteur)
  // AAttente: the program's wait, the loop the outcomes are posted to; empty: the main
  // loop, and no synchronous call. AAttenteMax may be empty: no maximum wait.
  TInvocateurServiceInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient, const TGUID& AIdCible,
                                  IAttente* AAttente, IGestionAttenteMaxInterlocuteur* AAttenteMax,
                                  TSondeEchanges ASonde = nullptr);
  ~TInvocateurServiceInterlocuteur() override;
  // The endpoint's context, with the call's target: this invoker's endpoint.
  TRef<IContexteSerialisation> GetContexteSerialisation() override;
  TGUID GetIdCible() const { return FIdCible; }
  // Only AAsynchrone, a call sent without an answer; one with an answer completes later.
  TBytes Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                  std::int32_t AAutorisations, bool AAsynchrone) override;
  void InvoquerSansAttendre(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                            std::int32_t AAutorisations, TCompletionEchange ACompletion) override;

private:
  class TCibleAppel;
  // The one road of an exchange: registered, announced, sent; ALivrer gets its outcome
  // once (at once when it could not leave). Returns the exchange's identifier.
  std::int32_t Echanger(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                        std::int32_t AAutorisations, std::function<void(TIssueEchange)> ALivrer);
  void Tracer(bool AFin) const;

  TGUID FIdCible;
  TRef<IAttente> FAttente;
  TRef<IGestionAttenteMaxInterlocuteur> FAttenteMax;
  TSondeEchanges FSonde;
  // The call being written: its context's target, until it is sent.
  TCibleAppel* FAppelEnEcriture = nullptr;
};

class TInvocateurCallbackInterlocuteur;

// Tells its invoker when the callback's target leaves.
class TAbonneInterlocuteurPourCallback : public TAbonneInterlocuteurBase
{
  KV_CLASSE(TAbonneInterlocuteurPourCallback, TAbonneInterlocuteurBase)
  explicit TAbonneInterlocuteurPourCallback(TInvocateurCallbackInterlocuteur* AInvocateur) : FInvocateur(AInvocateur) {}
  void SurSuppressionIdentifiantImage(const TGUID& AIdentifiant) override;
  void Detacher() { FInvocateur = nullptr; }

private:
  TInvocateurCallbackInterlocuteur* FInvocateur;  // cleared when the invoker goes
};

class TInvocateurCallbackInterlocuteur : public TInvocateurInterlocuteur
{
  KV_CLASSE(TInvocateurCallbackInterlocuteur, TInvocateurInterlocuteur)
  TInvocateurCallbackInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient, const TGUID& AIdCible,
                                   std::int32_t AIdEchange, std::int32_t AAutorisations);
  // Ends the caller's exchange unless its target is gone.
  ~TInvocateurCallbackInterlocuteur() override;
  TBytes Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                  std::int32_t AAutorisations, bool AAsynchrone) override;

private:
  friend class TAbonneInterlocuteurPourCallback;
  TGUID FIdCible;
  std::int32_t FIdEchange;
  std::int32_t FAutorisations;
  TRef<TAbonneInterlocuteurPourCallback> FAbonne;
  bool FCibleDisparue = false;
};

class TInvocateurNotificationInterlocuteur : public TInvocateurInterlocuteur
{
  KV_CLASSE(TInvocateurNotificationInterlocuteur, TInvocateurInterlocuteur)
  TInvocateurNotificationInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient)
      : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, true)
  {
  }
  TBytes Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                  std::int32_t AAutorisations, bool AAsynchrone) override;
};

TRef<IInvocateurService> CreerInvocateurNotificationInterlocuteur(IInterlocuteur* AInterlocuteur, std::uint32_t ATypeDeClient);

class TFabriqueInvocateursInterlocuteurs : public TObjetInterfacable, public virtual IFabriqueInvocateursInterlocuteurs
{
  KV_CLASSE(TFabriqueInvocateursInterlocuteurs, TObjetInterfacable)
  KV_INTERFACES(IFabriqueInvocateursInterlocuteurs)
  // AAttente empty: the service invokers only call without waiting.
  TFabriqueInvocateursInterlocuteurs(std::uint32_t ATypeDeClient, IAttente* AAttente, IGestionAttenteMaxInterlocuteur* AAttenteMax)
      : TObjetInterfacable(true), FTypeDeClient(ATypeDeClient), FAttente(AAttente), FAttenteMax(AAttenteMax)
  {
  }
  TRef<IInvocateurService> CreerInvocateur(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible, std::int32_t AIdEchange,
                                           std::int32_t AAutorisations) override;
  // Tests: the service invokers made from now on tell ASonde of their exchanges.
  void DefinirSonde(TSondeEchanges ASonde) { FSonde = std::move(ASonde); }

private:
  std::uint32_t FTypeDeClient;
  TRef<IAttente> FAttente;
  TRef<IGestionAttenteMaxInterlocuteur> FAttenteMax;
  TSondeEchanges FSonde;
};
