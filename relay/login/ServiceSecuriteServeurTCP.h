// The console's way to the security of the relay's TCP server: each operation hands the
// call to the follower of the TCP channels. No right is checked here: the session of the
// calling console is checked by the administration channel before the call.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/login/BlackListageServeurTCP.h"

// The first text goes to the journal, the second to the caller as an exception. Keep exactly one
// %s in the second: it is raised with a single argument, the cause's text.
KV_RESOURCESTRING(ImplServiceApp_SecuriteServeurTCP_RS_SuccesEffacerBlackList, "Déblocage des IP suspendues")
KV_RESOURCESTRING(ImplServiceApp_SecuriteServeurTCP_RS_EchecEffacerBlackList_S,
                  "Échec lors du déblocage des IP suspendues (%s)")

// The description both sides use: the listing methods marked 0x1100, the level 0x100.
TRef<IInfoServiceInvocable> DescriptionServiceSecuriteServeurTCP();

// Keeps no copy of any setting: a getter asks the follower at each call and a setter passes the
// value straight on, so the follower remains the one holder of the state. Exceptions of the
// follower reach the caller as they are, except in EffacerBlackList, which rewords them.
class TServiceSecuriteServeurTCP : public TServiceInvocableAvecSession, public virtual IServiceSecuriteServeurTCP
{
public:
  KV_CLASSE(TServiceSecuriteServeurTCP, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceSecuriteServeurTCP)
  TServiceSecuriteServeurTCP(TListeProxiesServicesInvocables* AListeProxies,
                             IAccesseurLectureSessionCourante* AAccesseurSessionCourante, IServeur* AServeur,
                             IBlackListageServeurTCP* ABlackListage, IAdminJournalEvenement* AJournal);
  ~TServiceSecuriteServeurTCP() override;
  void DefinirProxies() override;

  // This forwarder and those below use FBlackListage without testing it, so a service that must
  // answer them has to be constructed with a follower.
  bool GetModePasDeBlackListage() override { return FBlackListage->GetModePasDeBlackListage(); }
  bool GetModeBlackListageMachine() override { return FBlackListage->GetModeBlackListageMachine(); }
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override { return FBlackListage->GetListePostesConnectes(); }
  std::vector<double> GetDatesSaturation() override { return FBlackListage->GetDatesSaturation(); }
  std::int32_t GetNiveauSecurite() override { return FBlackListage->GetNiveauSecurite(); }
  void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                     TypeParametreInterdictionApplication& AInterdictionApplication,
                     std::vector<TypeIPBlackListage>& AListeIPBlackListage) override
  {
    // The five results come back through the references, in the follower's own parameter order.
    // The two bools stand side by side, so exchanging them would still compile.
    FBlackListage->GetParametres(ANiveauSecurite, AFiltrageDesApplications, AGererParInterdiction, AInterdictionApplication,
                                 AListeIPBlackListage);
  }
  void SetModePasDeBlackListage(bool AValeur) override { FBlackListage->SetModePasDeBlackListage(AValeur); }
  void SetModeBlackListageMachine(bool AValeur) override { FBlackListage->SetModeBlackListageMachine(AValeur); }
  void SetNiveauSecurite(std::int32_t ANiveauSecurite) override { FBlackListage->SetNiveauSecurite(ANiveauSecurite); }
  void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) override
  {
    // Same order as the two bools of GetParametres; keep both in step, or a console would read
    // back the options exchanged.
    FBlackListage->SetOptionsSecurite(AFiltrageDesApplications, AGererParInterdiction);
  }
  void SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication) override
  {
    FBlackListage->SetInterdictionApplication(AInterdictionApplication);
  }
  void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>& AListeIPBlackListage) override
  {
    FBlackListage->SetListeIPBlackListage(AListeIPBlackListage);
  }
  // The one operation with steps of its own: it writes to the journal on success and rewords a
  // failure.
  void EffacerBlackList() override;

private:
  TRef<IServeur> FServeur;
  TRef<IBlackListageServeurTCP> FBlackListage;
  // May be null: it is tested before use, and the clearing then goes unrecorded.
  TRef<IAdminJournalEvenement> FJournal;
};
