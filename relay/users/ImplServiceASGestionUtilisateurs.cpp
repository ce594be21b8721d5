#include "relay/users/ImplServiceASGestionUtilisateurs.h"

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Format.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TServiceASGestionUtilisateurs)

namespace
{
TBaseXiUTI& Base(IGestionBaseUtilisateurs* AGestion)
{
  TBaseXiUTI* b = AGestion ? AGestion->GetBaseXiUTI() : nullptr;
  if (!b) throw Exception(LoadResString(BaseUtilisateurs_RS_ServiceAbsent));
  return *b;
}
}  // namespace

TServiceASGestionUtilisateurs::TServiceASGestionUtilisateurs(TListeProxiesServicesInvocables* AListeProxies,
                                                             IAccesseurLectureSessionCourante* ASessions,
                                                             IGestionBaseUtilisateurs* AGestionBaseUtilisateurs,
                                                             IAdminJournalEvenement* AJournal)
    : TServiceInvocableAvecSession(AListeProxies, ASessions), FGestionBaseUtilisateurs(AGestionBaseUtilisateurs), FJournal(AJournal)
{
}

TServiceASGestionUtilisateurs::~TServiceASGestionUtilisateurs() = default;

void TServiceASGestionUtilisateurs::DefinirProxies() { RecenserInterface<IServiceASGestionUtilisateurs>(); }

void TServiceASGestionUtilisateurs::RecupererOptionsGenerationMotDePasse(std::int32_t& ATailleMin,
                                                                         TypeOptionsGenerationMotDePasse& AOptions)
{
  TParametresSaisieMotsDePasse* p = Base(FGestionBaseUtilisateurs.get()).ParametresSaisieMotsDePasse();
  ATailleMin = p->GetTailleMinMotDePasse();
  AOptions = p->GetOptionsGenerationMotDePasse();
}

void TServiceASGestionUtilisateurs::CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom,
                                                                    const TypeLoginChiffre& ALogin,
                                                                    const TypeMotDePasseChiffre& AMotDePasse)
{
  try
  {
    TBaseXiUTI& base = Base(FGestionBaseUtilisateurs.get());
    if (base.Utilisateurs()->ExisteSuperAdministrateur(true))
      throw Exception(LoadResString(ImplServiceASGestionUtilisateurs_RS_SuperAdministrateurExistant));
    base.ServiceDistant<IServiceUtilisateur>()->CreerPremierSuperAdministrateur(ANom, APrenom, ALogin, AMotDePasse);
  }
  catch (const std::exception& e)
  {
    Journaliser(2, Format(LoadResString(ImplServiceASGestionUtilisateurs_RS_EchecCreationPremierSupeAdministrateur_S),
                          {std::string(e.what())}));
    throw;
  }
  Journaliser(0, Format(LoadResString(ImplServiceASGestionUtilisateurs_RS_SuccesCreationPremierSuperAdministrateur_SS),
                        {ANom, APrenom}));
}

void TServiceASGestionUtilisateurs::Journaliser(std::int32_t AStatut, const std::string& ATexte)
{
  if (FJournal) FJournal->AjouterEvenement({"HIST"}, AStatut, ATexte);
}
