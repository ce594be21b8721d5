/*
 * Reacts to the result of the relay's own login to the main server. The base class subscribes to
 * the login response event for its whole life and hands each response to TraiterReponseLogin. The
 * derived class turns the result into a wanted-connection flag, a message for the administrator,
 * and a state change or closing of the link.
 */
#include "relay/login/GestionReponseLogin.h"

#include "framework/security/I_SessionUtilisateur.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/login/I_InformationsMachineAEtats.h"
#include "relay/login/I_MessagesServeur.h"

KV_CLASSE_IMPL(TGestionReponseLogin)
KV_CLASSE_IMPL(TGestionReponseLoginZororo)

TGestionReponseLogin::TGestionReponseLogin(IManagerGestionnairesLoginClient* AManager)
    : TObjetInterfacable(true), FManager(AManager)
{
  // Without a manager nothing is subscribed, and TraiterReponseLogin is never called from here.
  if (FManager)
    FAbonnement = FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Abonner(
        [this](std::uint8_t AGenre, std::uint32_t AIdent, bool ARelogin, TypeStatutConnexion AStatutDemande,
               TypeStatutConnexion AStatutObtenu, bool ARetrograde, TypeResultatReponseLogin AResultat, const std::string& AMessage) {
          // The handler captures this object without owning it, which is why the destructor has to
          // unsubscribe.
          TraiterReponseLogin(AGenre, AIdent, ARelogin, AStatutDemande, AStatutObtenu, ARetrograde, AResultat, AMessage);
        });
}

TGestionReponseLogin::~TGestionReponseLogin()
{
  // Both tests mirror the constructor: with no manager there is no subscription to withdraw.
  if (FManager && FAbonnement)
    FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Desabonner(FAbonnement);
}

// The four collaborators are only stored here; those used below are tested for null at each use,
// so a missing one just skips its step.
TGestionReponseLoginZororo::TGestionReponseLoginZororo(IManagerGestionnairesLoginClient* AManager,
                                                       IInformationsMachineAEtats* AInformations,
                                                       IGestionMessagesEvenementsReseau* AMessages,
                                                       IAccesseurLectureSessionCourante* ASessionCourante,
                                                       IPersonnalisationZororo* APersonnalisation)
    : TGestionReponseLogin(AManager),
      FInformations(AInformations),
      FMessages(AMessages),
      FSessionCourante(ASessionCourante),
      FPersonnalisation(APersonnalisation)
{
}

TGestionReponseLoginZororo::~TGestionReponseLoginZororo() = default;

void TGestionReponseLoginZororo::Signaler(const TResourceString& AMessage, const std::string& ATitre)
{
  // Without a message service the text is dropped silently.
  if (FMessages) FMessages->SignalerMessage(1, 0, 0, LoadResString(AMessage), ATitre, 0);
}

// Only the result decides: the user, the statuses, the re-login mark and the server's own message
// are ignored.
void TGestionReponseLoginZororo::TraiterReponseLogin(std::uint8_t, std::uint32_t, bool, TypeStatutConnexion, TypeStatutConnexion,
                                                     bool, TypeResultatReponseLogin AResultat, const std::string&)
{
  switch (AResultat)
  {
    case RRL_LoginOk:
      if (FInformations) FInformations->SetConnexionVoulue(true);
      if (FPersonnalisation) FPersonnalisation->SetEtat(EPZ_Logue);
      break;
    case RRL_LoginInconnu:
    case RRL_MotDePasseIncorrect:
    case RRL_DroitsInsuffisants:
      // The flag is cleared before the link is closed, so code that reads it during the closing
      // already finds the connection unwanted.
      if (FInformations) FInformations->SetConnexionVoulue(false);
      Signaler(GestionReponseLoginZororo_RS_ErreurIdentification, LoadResString(GestionReponseLoginZororo_RS_ErreurIdentificationTitre));
      if (FPersonnalisation) FPersonnalisation->FermerLien();
      break;
    case RRL_ConnexionRefusee:
      // The next login waits, longer after each refusal in a row: the administrator hears
      // of the first one only.
      if (!FPersonnalisation || FPersonnalisation->ReporterLoginRefuse())
        Signaler(GestionReponseLoginZororo_RS_ConnexionRefusee, std::string());
      // The wanted flag is left as it was, unlike for wrong credentials, and the state returns to
      // ready whether or not the refusal was told.
      if (FPersonnalisation) FPersonnalisation->SetEtat(EPZ_ConnexionPrete);
      break;
    case RRL_UtilisateurDesactive:
      Signaler(GestionReponseLoginZororo_RS_UtilisateurDesactive, std::string());
      // Handled like wrong credentials, with its own message: the connection is no longer wanted
      // and the link closes.
      if (FInformations) FInformations->SetConnexionVoulue(false);
      if (FPersonnalisation) FPersonnalisation->FermerLien();
      break;
    default:
      // Other results give no message and leave the wanted flag alone; the state just returns to
      // ready.
      if (FPersonnalisation) FPersonnalisation->SetEtat(EPZ_ConnexionPrete);
      break;
  }
}
