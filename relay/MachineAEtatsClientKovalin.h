// The connection state machine of a program that connects to a server as a client: nine
// states, and operations that move between them only when the current state permits; the
// transitions are held during a blocking wait. The update-client mode derives from it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/security/GestionDeconnexions.h"
#include "relay/login/MachineAEtatsClient.h"

class IInfosLoginKovalin;
class TMachineAEtatsClientKovalin;

// Two kinds of operation sit side by side. Those ending in SiPermis ask the current state and do
// nothing when it refuses; those beginning with Passer go to their state without asking, so their
// caller answers for the order.
class IMachineAEtatsClientKovalin : public virtual IInterface
{
public:
  KV_INTERFACE("{5A2E7C90-31D4-4B8F-A6E2-D70F19B3C4E8}")
  virtual void Demarrer(IGestionClient* AClient) = 0;
  virtual void Suspendre() = 0;
  virtual void Reprendre() = 0;
  virtual void Arreter() = 0;
  virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
  virtual void EvenementExterne(void* A, void* B, void* C) = 0;
  virtual void DeconnecterSiPermis(void* X, void* A, void* B) = 0;
  virtual void PasserDeconnecte() = 0;
  virtual void ConnecterSiPermis() = 0;
  virtual void PasserConnecte() = 0;
  virtual void FermerSiPermis(void* X, void* A, void* B) = 0;
  virtual void PasserEnCoursDeDeconnexion() = 0;
  virtual void LoguerSiPermis(std::int32_t AValeur, std::int32_t AIndicateur) = 0;
  virtual void LoguerDepuisInformations() = 0;
  virtual void PasserLogue() = 0;
  // The three pointers of the Suite operations are handed unchanged to the matching Sur hook,
  // which alone gives them a meaning.
  virtual void SuiteLogueSiPermis(void* X, void* A, void* B) = 0;
  virtual void PasserDelogue() = 0;
  virtual void PasserBaseChargee() = 0;
  virtual bool EstBaseChargee() = 0;
  virtual bool EstDeconnecte() = 0;
  virtual bool CrochetNeutre() = 0;
  virtual void SuiteBaseChargeeSiPermis(void* X, void* A, void* B) = 0;
  virtual void PasserActive() = 0;
  virtual void SuiteActiveSiPermis(void* X, void* A, void* B) = 0;
  virtual void PasserDesactive() = 0;
  virtual std::string Description() = 0;
  // The mode read at the last connection since Demarrer, or -1 before one.
  virtual std::int32_t GetModeConnexion() = 0;
};

// Each state answers which operations it permits; none by default.
class TEtatConnexionClientKovalin : public TEtatConnexionClient
{
  KV_CLASSE(TEtatConnexionClientKovalin, TEtatConnexionClient)
  explicit TEtatConnexionClientKovalin(TMachineAEtatsClientKovalin* AMachine) : FMachine(AMachine) {}

  virtual bool PeutDeconnecter() { return false; }
  virtual bool PeutConnecter() { return false; }
  virtual bool PeutFermer() { return false; }
  // The indicator lets a state accept some logins and refuse others; TEtatConnecte, the one state
  // here that permits logins, accepts whatever it is.
  virtual bool PeutLoguer(std::int32_t /*AIndicateur*/) { return false; }
  virtual bool PeutSuiteLogue() { return false; }
  virtual bool PeutSuiteBaseChargee() { return false; }
  virtual bool PeutSuiteActive() { return false; }

protected:
  TMachineAEtatsClientKovalin* Machine() const { return FMachine; }

private:
  // A bare pointer fixed at construction: the machine must outlive any use a state makes of it.
  TMachineAEtatsClientKovalin* FMachine;
};

// The state Demarrer starts from. Connecting is the one operation it permits, so a close or a
// login requested here is dropped.
class TEtatDeconnecte : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatDeconnecte, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
  // Answered true by this state and TEtatEnCoursDeDeconnexion, the same two that permit
  // connecting.
  bool EstEtatRacine() override { return true; }
  bool PeutConnecter() override { return true; }
};

// Permits nothing, so a second connect request made while one is under way is dropped. A Passer
// operation such as PasserConnecte is what moves the machine on.
class TEtatEnCoursDeConnexion : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatEnCoursDeConnexion, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
};

// The one state that permits closing and logging in. Once PasserLogue has left it, FermerSiPermis
// and LoguerSiPermis have no effect until the machine comes back here.
class TEtatConnecte : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatConnecte, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
  bool PeutFermer() override { return true; }
  bool PeutLoguer(std::int32_t) override { return true; }
  // Journalled, then the connection is closed when permitted.
  void ErreurEnEntrant(const Exception& AException) override;
};

// Reached from Fermer when the link is absent or inactive, or through PasserEnCoursDeDeconnexion.
// It alone permits DeconnecterSiPermis, and it also permits connecting again directly, without
// passing through TEtatDeconnecte.
class TEtatEnCoursDeDeconnexion : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatEnCoursDeDeconnexion, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
  bool EstEtatRacine() override { return true; }
  bool PeutDeconnecter() override { return true; }
  bool PeutConnecter() override { return true; }
};

// Permits the login's follow-up and nothing else; leaving for a disconnection takes a Passer
// operation, since closing is refused here.
class TEtatLogue : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatLogue, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
  bool PeutSuiteLogue() override { return true; }
};

// Refuses every SiPermis operation, so a Passer operation is needed to leave it while the machine
// runs.
class TEtatDelogue : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatDelogue, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
};

class TEtatBaseChargee : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatBaseChargee, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
  // The login's follow-up stays permitted here, so it is still delivered if it arrives after the
  // move from TEtatLogue.
  bool PeutSuiteLogue() override { return true; }
  bool PeutSuiteBaseChargee() override { return true; }
};

class TEtatActive : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatActive, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
};

class TEtatDesactive : public TEtatConnexionClientKovalin
{
  KV_CLASSE(TEtatDesactive, TEtatConnexionClientKovalin)
  using TEtatConnexionClientKovalin::TEtatConnexionClientKovalin;
};

// The public SiPermis methods hold the permission test and the protected virtual methods do the
// work. A subclass overrides the latter and so keeps the test, while a new rule about when
// something is permitted belongs in a state.
class TMachineAEtatsClientKovalin : public TMachineAEtatsClient, public virtual IMachineAEtatsClientKovalin
{
  KV_CLASSE(TMachineAEtatsClientKovalin, TMachineAEtatsClient)
  KV_INTERFACES(IMachineAEtatsClientKovalin)
  // ALogin receives the login information when the machine logs in; may be empty.
  // ASecond: kept, nil in the update-client mode.
  explicit TMachineAEtatsClientKovalin(std::function<void(IInfosLoginKovalin*)> ALogin = {},
                                       IInterface* ASecond = nullptr);

  // The nine states, in the order of their declaration.
  void DeclarerEtats() override;
  // False inside a blocking wait: transitions wait until it ends.
  bool PeutAvancer(void* A1, void* A2, void* A3) override;

  // Hides the base class's Demarrer, which takes the first state; the implementation therefore
  // calls that one by its qualified name.
  void Demarrer(IGestionClient* AClient) override;
  // The forwarding is needed: a method inherited from one base class does not implement the pure
  // virtual of the same name in another.
  void Suspendre() override { TMachineAEtatsClient::Suspendre(); }
  void Reprendre() override { TMachineAEtatsClient::Reprendre(); }
  void Arreter() override;
  // The address of an object the machine holds on to, so the caller must not delete it.
  TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return &GestionnaireEvenements(); }
  void EvenementExterne(void* A, void* B, void* C) override;
  void DeconnecterSiPermis(void* X, void* A, void* B) override;
  void PasserDeconnecte() override;
  void ConnecterSiPermis() override;
  void PasserConnecte() override;
  void FermerSiPermis(void* X, void* A, void* B) override;
  void PasserEnCoursDeDeconnexion() override;
  void LoguerSiPermis(std::int32_t AValeur, std::int32_t AIndicateur) override;
  void LoguerDepuisInformations() override;
  void PasserLogue() override;
  void SuiteLogueSiPermis(void* X, void* A, void* B) override;
  void PasserDelogue() override;
  void PasserBaseChargee() override;
  bool EstBaseChargee() override;
  bool EstDeconnecte() override;
  bool CrochetNeutre() override { return false; }
  void SuiteBaseChargeeSiPermis(void* X, void* A, void* B) override;
  void PasserActive() override;
  void SuiteActiveSiPermis(void* X, void* A, void* B) override;
  void PasserDesactive() override;
  std::string Description() override;
  std::int32_t GetModeConnexion() override { return FModeConnexion; }

  // Null before Demarrer and again after Arreter.
  IGestionClient* Client() const { return FClient.get(); }

protected:
  // The subclasses' hooks.
  virtual bool SurEvenementExterne(void*, void*, void*) { return false; }
  // Empty here, so a permitted follow-up has no effect until a subclass overrides its hook.
  virtual void SurSuiteLogue(void*, void*, void*) {}
  virtual void SurSuiteBaseChargee(void*, void*, void*) {}
  virtual void SurSuiteActive(void*, void*, void*) {}
  // Called once the state has permitted it. An override also replaces the move to
  // TEtatEnCoursDeConnexion and the recording of the mode, so it must do both itself or call this
  // version.
  virtual void Connecter();
  // An override must likewise see that the machine leaves TEtatConnecte when no link event will do
  // it.
  virtual void Fermer();
  virtual void Loguer(std::int32_t AValeur, std::int32_t AIndicateur);

  // The registered state of class T (or derived); nothing happens when none is.
  template <class T>
  void Passer()
  {
    // No permission is asked here; callers that need it test the state first.
    if (T* e = TrouverEtat<T>()) AffecterEtat(e);
  }
  TEtatConnexionClientKovalin* EtatKovalin() const;

private:
  // Tested before each call, because calling an empty std::function throws.
  std::function<void(IInfosLoginKovalin*)> FLogin;
  TRef<IInterface> FSecond;
  std::int32_t FModeConnexion = -1;
  // While it is null, Connecter activates no link and Fermer only changes the state.
  TRef<IGestionClient> FClient;
};
