// What the relay does with the result of its own login to the main server: record it in
// the link memory, show the administrator a message in the relay's words and move the
// link's customisation on.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// Declares a handler interface for login results and two classes behind it. The base class holds
// the login manager and its subscription and gives the handler an empty body. The derived class
// adds the four services it needs to react and overrides that handler. A result arrives as one
// call carrying the account, the status asked for and the status obtained, the outcome and a
// message.
class IManagerGestionnairesLoginClient;
class IInformationsMachineAEtats;
class IGestionMessagesEvenementsReseau;
class IAccesseurLectureSessionCourante;
class IPersonnalisationZororo;

KV_RESOURCESTRING(GestionReponseLoginZororo_RS_ErreurIdentification,
                  "Votre identifiant ou votre mot de passe est incorrect.\r\nPour information, la saisie du mot de passe doit respecter les minuscules et majuscules.")
KV_RESOURCESTRING(GestionReponseLoginZororo_RS_ErreurIdentificationTitre, "Accès à la base impossible !")
KV_RESOURCESTRING(GestionReponseLoginZororo_RS_ConnexionRefusee, "Vous n'avez pas l'autorisation de vous connecter dans ce mode !")
KV_RESOURCESTRING(GestionReponseLoginZororo_RS_UtilisateurDesactive, "Votre compte a été désactivé.")

class IGestionReponseLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{2522D93A-E12C-46FE-935D-43C748058A82}")
  virtual void TraiterReponseLogin(std::uint8_t AGenreUtilisateur, std::uint32_t AIdentUtilisateur, bool ARelogin,
                                   TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu,
                                   bool ARetrogradeEnConsult, TypeResultatReponseLogin AResultat, const std::string& AMessage) = 0;
};

// Subscribed to the login result event of the dispatcher while it lives.
class TGestionReponseLogin : public TObjetInterfacable, public virtual IGestionReponseLogin
{
  KV_CLASSE(TGestionReponseLogin, TObjetInterfacable)
  KV_INTERFACES(IGestionReponseLogin)
  explicit TGestionReponseLogin(IManagerGestionnairesLoginClient* AManager);
  ~TGestionReponseLogin() override;

  // Does nothing here, so a subscriber that has no reaction of its own can still receive the
  // event. The parameters are unnamed because none is read.
  void TraiterReponseLogin(std::uint8_t, std::uint32_t, bool, TypeStatutConnexion, TypeStatutConnexion, bool,
                           TypeResultatReponseLogin, const std::string&) override
  {
  }

protected:
  // Protected, so that derived handlers can reach the manager they were built with.
  TRef<IManagerGestionnairesLoginClient> FManager;

private:
  // Private to the base: a derived class cannot alter the subscription it inherits. It holds 0
  // until a value is stored.
  std::uint64_t FAbonnement = 0;
};

// Inherits the subscription from its base and replaces only the reaction to the result.
class TGestionReponseLoginZororo : public TGestionReponseLogin
{
  KV_CLASSE(TGestionReponseLoginZororo, TGestionReponseLogin)
  TGestionReponseLoginZororo(IManagerGestionnairesLoginClient* AManager, IInformationsMachineAEtats* AInformations,
                             IGestionMessagesEvenementsReseau* AMessages, IAccesseurLectureSessionCourante* ASessionCourante,
                             IPersonnalisationZororo* APersonnalisation);
  ~TGestionReponseLoginZororo() override;

  // The parameters follow the order in which TGestionnaireLoginClientKovalin::Conclure raises
  // TEvenementReponseLoginClient, so the two must change together. That method passes an empty
  // AMessage, which means AResultat is what tells the outcomes apart there.
  void TraiterReponseLogin(std::uint8_t AGenreUtilisateur, std::uint32_t AIdentUtilisateur, bool ARelogin,
                           TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu, bool ARetrogradeEnConsult,
                           TypeResultatReponseLogin AResultat, const std::string& AMessage) override;

private:
  // The text is taken as a resource string, while the title must already be a plain string.
  void Signaler(const TResourceString& AMessage, const std::string& ATitre);

  TRef<IInformationsMachineAEtats> FInformations;
  TRef<IGestionMessagesEvenementsReseau> FMessages;
  TRef<IAccesseurLectureSessionCourante> FSessionCourante;
  TRef<IPersonnalisationZororo> FPersonnalisation;
};
