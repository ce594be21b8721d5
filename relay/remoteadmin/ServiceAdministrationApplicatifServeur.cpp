/*
 * Carries out what a console asks of the running program: stopping it, renaming it, switching its
 * error reports and raising a test error. The work is done by the manager behind FGestion, a plain
 * pointer that must outlive the service. The stop, and the test error when there are no deferred
 * treatments, are posted to the main loop, so they run after the remote call instead of inside it.
 */
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"

#include "framework/core/GestionExceptionApplication.h"
#include "framework/errors/GestionRapportErreur.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/QuiDroits.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"

KV_CLASSE_IMPL(TServiceAdministrationApplicatifServeurAS)

TServiceAdministrationApplicatifServeurAS::TServiceAdministrationApplicatifServeurAS(TListeProxiesServicesInvocables* AListe,
                                                                                     IAccesseurLectureSessionCourante* AAccesseur,
                                                                                     TGestionAdministrationADistance* AGestion)
    : TServiceInvocableAvecSession(AListe, AAccesseur), FGestion(AGestion)
{
}

void TServiceAdministrationApplicatifServeurAS::DefinirProxies() { RecenserInterface<IServiceAdministrationApplicatifServeur>(); }

void TServiceAdministrationApplicatifServeurAS::StopperApplication()
{
  // Checked ahead of the journal line and of the stop, so a refusal that raises here leaves
  // neither behind.
  VerifierDroit(GetDroit<IDroitAdministrationServeur>()->PeutArreterApplication());
  // Who asked, in the journal before the stop's own line.
  std::string compte;
  // The login names the caller, or the label when the login is empty. Without a session or an
  // identity the text stays empty and the stop goes on.
  if (TRef<ISessionUtilisateur> session = GetSessionCouranteService())
    if (TQui* qui = session->GetQui())
    {
      compte = qui->GetLogin().Valeur();
      if (compte.empty()) compte = qui->GetLibelle();
    }
  FGestion->JournaliserArretDemande(compte);
  // After the answer has left.
  TGestionAdministrationADistance* gestion = FGestion;
  // The closure holds the manager and not this service, so it does not depend on the service still
  // being there when it runs. Without a main loop the program is stopped on the spot, before the
  // call returns.
  if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Poster([gestion] { gestion->ArreterApplication(); });
  else
    gestion->ArreterApplication();
}

void TServiceAdministrationApplicatifServeurAS::AffecterLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  FGestion->AffecterLibelles(ANom, ADescriptif);
}

namespace
{
// Raises the error reports' test exception when it runs.
class TTraitementDiffereException : public TTraitementDiffere
{
public:
  void Executer() override { throw Exception("Exception de test du rapport d'erreur (MenuKovalin)"); }
};
}  // namespace

bool TServiceAdministrationApplicatifServeurAS::GetConfigRapportErreur()
{
  // No stored policy reads as false.
  IStockagePolitiqueRapportErreur* p = FGestion->PolitiqueRapportErreur();
  return p && p->LireActiveAuto();
}

void TServiceAdministrationApplicatifServeurAS::SetConfigRapportErreur(bool ActiveAuto)
{
  if (IStockagePolitiqueRapportErreur* p = FGestion->PolitiqueRapportErreur())
    p->EcrireActiveAuto(ActiveAuto);
}

void TServiceAdministrationApplicatifServeurAS::GenererException()
{
  // The exception must not leave this method, where it would become the answer to the console; it
  // is raised later, when the treatment is executed.
  if (IGestionTraitementDiffere* d = FGestion->GestionTraitementDiffere())
  {
    TRef<ITraitementDiffere> t(NouveauRef<TTraitementDiffereException>());
    d->AjouterTraitement(t.get(), false);
    return;
  }
  // Without deferred treatments: raised on the main loop, as an error of the relay's own would be.
  if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Poster([] {
      // Caught inside the posted function, so that it reaches the application's handler and does
      // not escape into the loop.
      try
      {
        throw Exception("Exception de test du rapport d'erreur (MenuKovalin)");
      }
      catch (const Exception& e)
      {
        GererExceptionApplication(nullptr, e, "Administration à distance");
      }
    });
}
