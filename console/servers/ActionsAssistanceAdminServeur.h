// The support actions of the administration screens: the relay's (forum, help pages,
// support mail, call-back, download, social link) and the remote servers list's. The
// actions that reach the maker for an administered server need it connected, and most
// ask for its unlocking (a new login when it is locked) before they run.
// Main thread only.
#pragma once

#include <memory>

#include <string>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "console/servers/EntiteAdministrable.h"
#include "console/shell/ActionsAssistanceCP.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"

inline constexpr const char* ADRESSE_RESEAU_SOCIAL_KOVALIN = "https://twitter.com/kovalin";

// What the administered server's actions keep: the entity they act for (may be nil:
// the server-bound actions are then hidden and do nothing).
struct TypeDonneesActionAssistanceAdminServeur
{
  TRef<TEntiteAdministrable> EntiteAdministrable;
  // Expires with the last action that holds these data: an unlock that ends later finds
  // its action gone.
  std::shared_ptr<void> Vivant = std::make_shared<int>(0);
};

class TAAS_AccederForumDiscussionAdminServeur : public TAAS_AccederForumDiscussionCP
{
public:
  TAAS_AccederForumDiscussionAdminServeur(const TypeDonneesActionAssistanceCP& ADonnees,
                                          TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur);
  TypeGenreVisibiliteActionAssistance Visibilite() const override;
  void Execute() override;

protected:
  TypeDonneesActionAssistanceAdminServeur FDonneesAdminServeur;
};
// The relay's: the same.
class TAAS_AccederForumDiscussionAdminServeurUlv : public TAAS_AccederForumDiscussionAdminServeur
{
public:
  using TAAS_AccederForumDiscussionAdminServeur::TAAS_AccederForumDiscussionAdminServeur;
};

class TAAS_ContacterParMailAdminServeur : public TAAS_ContacterParMailCP
{
public:
  TAAS_ContacterParMailAdminServeur(const TypeDonneesActionAssistanceCP& ADonnees, TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur);
  TypeGenreVisibiliteActionAssistance Visibilite() const override;
  void Execute() override;

protected:
  void OuvrirCourrier(IPieceJointeCourrierAssistance* ACapture);
  TypeDonneesActionAssistanceAdminServeur FDonneesAdminServeur;
};
// Opens the mail only once the entity is unlocked.
class TAAS_ContacterParMailAdminServeurUlv : public TAAS_ContacterParMailAdminServeur
{
public:
  using TAAS_ContacterParMailAdminServeur::TAAS_ContacterParMailAdminServeur;
  void Execute() override;
};

class TAAS_ContacterParTelephoneAdminServeur : public TAAS_ContacterParTelephoneCP
{
public:
  TAAS_ContacterParTelephoneAdminServeur(const TypeDonneesActionAssistanceCP& ADonnees,
                                         TypeDonneesActionAssistanceAdminServeur ADonneesAdminServeur);
  TypeGenreVisibiliteActionAssistance Visibilite() const override;
  void Execute() override;

protected:
  TypeDonneesActionAssistanceAdminServeur FDonneesAdminServeur;
};

class TAAS_AccederATwitterAdminServeurUlv : public TAAS_AccederATwitterCP
{
public:
  using TAAS_AccederATwitterCP::TAAS_AccederATwitterCP;
  TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
  void Execute() override;
};

// The support source of a relay's screens.
class TFournisseurActionsAssistanceAdminServeurUlv : public TObjetInterfacable,
                                                     public virtual IFournisseurActionsAssistance
{
  KV_CLASSE(TFournisseurActionsAssistanceAdminServeurUlv, TObjetInterfacable)
  KV_INTERFACES(IFournisseurActionsAssistance)
  TFournisseurActionsAssistanceAdminServeurUlv(TEntiteAdministrable* AEntite, std::string ANomImageEntete,
                                               bool AAvecFooter);
  std::string GetNomImageEntete() override { return FNomImageEntete; }
  std::vector<std::unique_ptr<TActionQuestion>> GetQuestions() override { return {}; }
  std::vector<std::unique_ptr<TActionReponse>> GetReponses() override;
  std::vector<std::unique_ptr<TActionService>> GetServices() override;
  std::vector<std::unique_ptr<TActionFooter>> GetFooters() override;

protected:
  TypeDonneesActionAssistanceCP FDonnees;
  TypeDonneesActionAssistanceAdminServeur FDonneesAdminServeur;

private:
  std::string FNomImageEntete;
  bool FAvecFooter;
};

// The support source of the remote servers list screen.
class TFournisseurActionsAssistanceListeServeursADistance : public TObjetInterfacable,
                                                            public virtual IFournisseurActionsAssistance
{
  KV_CLASSE(TFournisseurActionsAssistanceListeServeursADistance, TObjetInterfacable)
  KV_INTERFACES(IFournisseurActionsAssistance)
  TFournisseurActionsAssistanceListeServeursADistance(TEntiteAdministrable* AEntite, std::string ANomImageEntete);
  std::string GetNomImageEntete() override { return FNomImageEntete; }
  std::vector<std::unique_ptr<TActionQuestion>> GetQuestions() override { return {}; }
  std::vector<std::unique_ptr<TActionReponse>> GetReponses() override;
  std::vector<std::unique_ptr<TActionService>> GetServices() override;
  std::vector<std::unique_ptr<TActionFooter>> GetFooters() override { return {}; }

private:
  TypeDonneesActionAssistanceCP FDonnees;
  TypeDonneesActionAssistanceAdminServeur FDonneesAdminServeur;
  std::string FNomImageEntete;
};

// The context a provider of an administered screen fills: the entity's application
// information and the registered services.
TypeDonneesActionAssistanceCP DonneesActionAssistanceAdminServeur(TEntiteAdministrable* AEntite);
