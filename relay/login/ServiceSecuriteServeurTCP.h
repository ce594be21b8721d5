// The console's way to the security of the relay's TCP server: each operation hands the
// call to the follower of the TCP channels. No right is checked here: the session of the
// calling console is checked by the administration channel before the call.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/login/BlackListageServeurTCP.h"

KV_RESOURCESTRING(ImplServiceApp_SecuriteServeurTCP_RS_SuccesEffacerBlackList, "Déblocage des IP suspendues")
KV_RESOURCESTRING(ImplServiceApp_SecuriteServeurTCP_RS_EchecEffacerBlackList_S,
                  "Echec lors du déblocage des IP suspendues (%s)")

class IServiceSecuriteServeurTCP : public virtual IInterface
{
public:
  KV_INTERFACE("{40F51CBA-5ED6-4DF6-8A5E-F9C779446FA2}")
  virtual bool GetModePasDeBlackListage() = 0;
  virtual bool GetModeBlackListageMachine() = 0;
  virtual std::vector<TypeIPPosteConnecte> GetListePostesConnectes() = 0;
  virtual std::vector<double> GetDatesSaturation() = 0;
  virtual std::int32_t GetNiveauSecurite() = 0;
  virtual void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                             TypeParametreInterdictionApplication& AInterdictionApplication,
                             std::vector<TypeIPBlackListage>& AListeIPBlackListage) = 0;
  virtual void SetModePasDeBlackListage(bool AValeur) = 0;
  virtual void SetModeBlackListageMachine(bool AValeur) = 0;
  virtual void SetNiveauSecurite(std::int32_t ANiveauSecurite) = 0;
  virtual void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) = 0;
  virtual void SetInterdictionApplication(const TypeParametreInterdictionApplication& AInterdictionApplication) = 0;
  virtual void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>& AListeIPBlackListage) = 0;
  virtual void EffacerBlackList() = 0;
};
KV_SERVICE(IServiceSecuriteServeurTCP, IInterface, (GetModePasDeBlackListage), (GetModeBlackListageMachine),
           (GetListePostesConnectes), (GetDatesSaturation), (GetNiveauSecurite),
           (GetParametres, "ANiveauSecurite", "AFiltrageDesApplications", "AGererParInterdiction",
            "AInterdictionApplication", "AListeIPBlackListage"),
           (SetModePasDeBlackListage, "AValeur"), (SetModeBlackListageMachine, "AValeur"),
           (SetNiveauSecurite, "ANiveauSecurite"), (SetOptionsSecurite, "AFiltrageDesApplications", "AGererParInterdiction"),
           (SetInterdictionApplication, "AInterdictionApplication"), (SetListeIPBlackListage, "AListeIPBlackListage"),
           (EffacerBlackList))

// The description both sides use: the listing methods marked 0x1100, the level 0x100.
TRef<IInfoServiceInvocable> DescriptionServiceSecuriteServeurTCP();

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

  bool GetModePasDeBlackListage() override { return FBlackListage->GetModePasDeBlackListage(); }
  bool GetModeBlackListageMachine() override { return FBlackListage->GetModeBlackListageMachine(); }
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override { return FBlackListage->GetListePostesConnectes(); }
  std::vector<double> GetDatesSaturation() override { return FBlackListage->GetDatesSaturation(); }
  std::int32_t GetNiveauSecurite() override { return FBlackListage->GetNiveauSecurite(); }
  void GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications, bool& AGererParInterdiction,
                     TypeParametreInterdictionApplication& AInterdictionApplication,
                     std::vector<TypeIPBlackListage>& AListeIPBlackListage) override
  {
    FBlackListage->GetParametres(ANiveauSecurite, AFiltrageDesApplications, AGererParInterdiction, AInterdictionApplication,
                                 AListeIPBlackListage);
  }
  void SetModePasDeBlackListage(bool AValeur) override { FBlackListage->SetModePasDeBlackListage(AValeur); }
  void SetModeBlackListageMachine(bool AValeur) override { FBlackListage->SetModeBlackListageMachine(AValeur); }
  void SetNiveauSecurite(std::int32_t ANiveauSecurite) override { FBlackListage->SetNiveauSecurite(ANiveauSecurite); }
  void SetOptionsSecurite(bool AFiltrageDesApplications, bool AGererParInterdiction) override
  {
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
  void EffacerBlackList() override;

private:
  TRef<IServeur> FServeur;
  TRef<IBlackListageServeurTCP> FBlackListage;
  TRef<IAdminJournalEvenement> FJournal;
};
