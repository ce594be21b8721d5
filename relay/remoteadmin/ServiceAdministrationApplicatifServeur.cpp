#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"

#include "framework/core/JournalException.h"
#include "framework/peers/ServiceInvocable.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"
#include "relay/security/QuiDroits.h"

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
  VerifierDroit(GetDroit<IDroitAdministrationServeur>()->PeutArreterApplication());
  // After the answer has left.
  TGestionAdministrationADistance* gestion = FGestion;
  if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Poster([gestion] { gestion->ArreterApplication(); });
  else
    gestion->ArreterApplication();
}

void TServiceAdministrationApplicatifServeurAS::AffecterLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  FGestion->AffecterLibelles(ANom, ADescriptif);
}

bool TServiceAdministrationApplicatifServeurAS::GetConfigRapportErreur() { return false; }

void TServiceAdministrationApplicatifServeurAS::SetConfigRapportErreur(bool) {}

void TServiceAdministrationApplicatifServeurAS::GenererException()
{
  // Raised on the main loop and handed to the program's exception journal, as an error
  // of the relay's own would be: it must not end the relay.
  if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Poster([] {
      try
      {
        throw Exception("Exception de test du rapport d'erreur (MenuKovalin)");
      }
      catch (const Exception&)
      {
        JournaliserExceptionCourante("Administration à distance");
      }
    });
}
