// The main server's services that the relay calls over its link: the login dialogue,
// the login gateway's declaration, the disconnection-reason callback's declaration and
// the user base's bytes. The main server is outside this program; these are the
// contracts as the relay relies on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/Guid.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/CallbackFinFabricationFlux.h"
#include "framework/peers/SerialisateurParametreCallback.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/Type_ResultatReponseLogin.h"
#include "relay/login/Type_LoginServeurPrincipal.h"
#include "relay/security/SecretAuthentification.h"

// The base of the login dialogue. InitialiserLogin gives an opaque block that the caller keeps
// without interpreting it and hands back to SeLoguer as ADonneesOpaques; the steps that change the
// block in between belong to IServiceLoginKovalin.
class IServiceLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{82D25531-3368-4C83-93D3-3B3A75FCCCAE}")
  // The opaque login block; empty: refused.
  virtual TBytes InitialiserLogin(TypeGenreApplicationKovalin AGenreClient, TypeProduitKovalin AGenreProduit,
                                  TypeModeDeLogin AModeLogin, TypeMethodeDeLogin AMethodeLogin, const std::string& AGUIDService,
                                  TypeGenreBaseDemandee AGenreBaseDemandee, const std::string& AIdentifiantBase,
                                  std::uint32_t AIdentServeurDonnees) = 0;
  // The answer is the returned result plus four output references, from AStatutObtenu on. The
  // status obtained is separate from the one asked, so a caller must go by AStatutObtenu and
  // ARetrogradeEnConsult rather than assume that AStatutDemande was granted.
  virtual TypeResultatReponseLogin SeLoguer(TypeStatutConnexion AStatutDemande, TypeDemandeJeton ADemanderJeton,
                                            const TGUID& AJetonRelogin,
                                            const TypeMotDePasseChiffre& AIdentifiantSystemeSourceConnexion,
                                            const std::vector<TypeMotDePasseChiffre>& AAnciensIdentifiantsSystemeSourceConnexion,
                                            const TypeMotDePasseChiffre& AJetonReconnexionDoubleAuth, const TBytes& ADonneesOpaques,
                                            TypeStatutConnexion& AStatutObtenu, bool& ARetrogradeEnConsult, TGUID& AJetonObtenu,
                                            TypeInfosIHMSecurisationCompte& AInfosIHMSecurisationCompte) = 0;
  // Takes a session's identifier, not the opaque block: the block serves the dialogue only.
  virtual void SeDeloguer(const TGUID& AIdSession) = 0;
};
// The names follow the order of the C++ parameters, so a parameter added, removed or moved above
// must be changed here as well. KvSortie wraps the four references of SeLoguer that only bring a
// result back.
KV_SERVICE(IServiceLogin, IInterface,
           (InitialiserLogin, "AGenreClient", "AGenreProduit", "AModeLogin", "AMethodeLogin", "AGUIDService", "AGenreBaseDemandee",
            "AIdentifiantBase", "AIdentServeurDonnees"),
           (SeLoguer, "AStatutDemande", "ADemanderJeton", "AJetonRelogin", "AIdentifiantSystemeSourceConnexion",
            "AAnciensIdentifiantsSystemeSourceConnexion", "AJetonReconnexionDoubleAuth", "ADonneesOpaques",
            KvSortie("AStatutObtenu"), KvSortie("ARetrogradeEnConsult"), KvSortie("AJetonObtenu"),
            KvSortie("AInfosIHMSecurisationCompte")),
           (SeDeloguer, "AIdSession"))

class IServiceLoginKovalin : public virtual IServiceLogin
{
public:
  // Adds the two challenge steps to the inherited dialogue. The order is InitialiserLogin,
  // IdentifierUtilisateur, AuthentifierUtilisateur, then SeLoguer, each step receiving the block
  // as the one before left it; passing an earlier copy would lose what the last step wrote. Once
  // deciphered, the bytes AuthentifierUtilisateur returns have the layout
  // LireReponseAuthentificationUtilisateur reads.
  KV_INTERFACE("{0C436F3D-AB07-40AD-BF9D-A761E6765F11}")
  // The block is updated.
  virtual TypeReponseIdentificationUtilisateurLoginKovalin IdentifierUtilisateur(TBytes& ADonneesOpaquesLogin,
                                                                                 const TBytes& AReponseDefiIdentification) = 0;
  // The authentication answer enciphered with the authentication key; empty: refused.
  virtual TBytes AuthentifierUtilisateur(TBytes& ADonneesOpaquesLogin, const TBytes& AReponseDefiAuthentification) = 0;
  // AJetonLogin is a non-const reference, listed below without KvSortie, as the updated login
  // block is and unlike SeLoguer's AJetonObtenu. Give it a definite value before the call, the nil
  // GUID when there is no token yet.
  virtual void GetJetonLogin(TypeGenreSession AGenreSession, TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApplicatif,
                             const TypeVersion& AVersion, TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatut,
                             std::uint8_t AGenreUtilisateur, std::uint32_t AIdent, TypeProtocoleLogin AProtocole,
                             TypeModeDeLogin AModeLogin, bool AAttribuerNouveauJeton, bool ACreerSession,
                             const std::string& ANomEspace, TGUID& AJetonLogin) = 0;
  // Designates the session by its login token, the value GetJetonLogin handles, where SeDeloguer
  // takes the session's identifier.
  virtual void FermerSessionUtilisateurDId(const TGUID& AJetonLogin) = 0;
  virtual void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                          const TypeMotDePasseChiffre& AEmpreinteNumerique) = 0;
};
// IServiceLogin is named as the base, so only the methods added here are listed; InitialiserLogin,
// SeLoguer and SeDeloguer keep their entry in the base's table.
KV_SERVICE(IServiceLoginKovalin, IServiceLogin, (IdentifierUtilisateur, "ADonneesOpaquesLogin", "AReponseDefiIdentification"),
           (AuthentifierUtilisateur, "ADonneesOpaquesLogin", "AReponseDefiAuthentification"),
           (GetJetonLogin, "AGenreSession", "AProduit", "AGenreApplicatif", "AVersion", "AStatutDemande", "AStatut",
            "AGenreUtilisateur", "AIdent", "AProtocole", "AModeLogin", "AAttribuerNouveauJeton", "ACreerSession", "ANomEspace",
            "AJetonLogin"),
           (FermerSessionUtilisateurDId, "AJetonLogin"),
           (MemoriserInfosLoginService, "AIdentService", "ALogin", "AEmpreinteNumerique"))

// The main server reports each stage of the login of a program behind the relay.
// ANomCanal names the program's channel; AIdInterlocuteurLogin is its endpoint on the relay.
class ICallbackPasserelleLogin : public virtual IInterface
{
public:
  // Calls go the other way here: the relay supplies the object and the main server calls it. Every
  // method carries AIdInterlocuteurLogin, which is what ties the stages of one login together;
  // ANomCanal is absent from the last two, so it cannot serve as the key throughout.
  KV_INTERFACE("{D0AEA11F-9FEB-4B7F-B74C-4D2D7385034B}")
  virtual void SignalerInitialiser(const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin) = 0;
  // The only stage that gives the identity as text. An implementation that needs it later must
  // keep it under AIdInterlocuteurLogin, since the following reports do not repeat it.
  virtual void SignalerReponseIdentificationClient(const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin,
                                                   TypeResultatReponseLogin AReponseIdentification,
                                                   const std::string& AStrIdentite) = 0;
  virtual void SignalerReponseAuthentificationClient(const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin,
                                                     TypeResultatReponseLogin AReponseAuthentification) = 0;
  // The PIN stages report a plain success or failure, not a TypeResultatReponseLogin as the
  // identification and authentication stages do.
  virtual void SignalerVerificationCodePIN(const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin, bool ASucces) = 0;
  virtual void SignalerVerificationCodeReinitPIN(const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin,
                                                 bool ASucces) = 0;
  // Gathers what the login ended with: the client, the status asked and obtained, the user and the
  // token. It has no result code, and the user is given by kind and number instead of text.
  virtual void SignalerReponseLoginClient(const TGUID& AIdInterlocuteurLogin, const std::string& ANomPoste,
                                          TypeProduitKovalin AGenreProduit, TypeGenreApplicationKovalin AGenreClient,
                                          const TypeVersion& AVersion, TypeStatutConnexion AStatutDemande,
                                          TypeStatutConnexion AStatutObtenu, bool ARetrogradeEnConsult,
                                          std::uint8_t AGenreUtilisateur, std::uint32_t AIdentUtilisateur,
                                          TypeProtocoleLogin AProtocoleLogin, TypeModeDeLogin AModeDeLogin,
                                          const TGUID& AJetonLogin, bool ARelogin) = 0;
  // A list, because one logout can close several sessions; an implementation must also cope with
  // an empty one.
  virtual void SignalerClientDelogue(const TGUID& AIdInterlocuteurLogin, const std::vector<TGUID>& ASessionsAFermer) = 0;
};
// None of these parameters is a KvSortie: the reports inform the relay and bring no value back to
// the main server. The callback declaration that follows goes with the interface being itself
// passed as an argument, in SignalerNouvellePasserelleLogin.
KV_SERVICE(ICallbackPasserelleLogin, IInterface, (SignalerInitialiser, "ANomCanal", "AIdInterlocuteurLogin"),
           (SignalerReponseIdentificationClient, "ANomCanal", "AIdInterlocuteurLogin", "AReponseIdentification", "AStrIdentite"),
           (SignalerReponseAuthentificationClient, "ANomCanal", "AIdInterlocuteurLogin", "AReponseAuthentification"),
           (SignalerVerificationCodePIN, "ANomCanal", "AIdInterlocuteurLogin", "ASucces"),
           (SignalerVerificationCodeReinitPIN, "ANomCanal", "AIdInterlocuteurLogin", "ASucces"),
           (SignalerReponseLoginClient, "AIdInterlocuteurLogin", "ANomPoste", "AGenreProduit", "AGenreClient", "AVersion",
            "AStatutDemande", "AStatutObtenu", "ARetrogradeEnConsult", "AGenreUtilisateur", "AIdentUtilisateur",
            "AProtocoleLogin", "AModeDeLogin", "AJetonLogin", "ARelogin"),
           (SignalerClientDelogue, "AIdInterlocuteurLogin", "ASessionsAFermer"))
KV_INTERFACE_CALLBACK(ICallbackPasserelleLogin)

class IServiceSignalementCallbackPasserelle : public virtual IInterface
{
public:
  // The callback serves after this call has returned, at each later login stage, so the object
  // behind it must remain usable beyond the call.
  KV_INTERFACE("{925AF087-42EB-4B92-91B0-DF43E91A7E08}")
  virtual void SignalerNouvellePasserelleLogin(const TGUID& AIdentifiantPasserelle,
                                               const TRef<ICallbackPasserelleLogin>& ACallbackLogin) = 0;
};
KV_SERVICE(IServiceSignalementCallbackPasserelle, IInterface,
           (SignalerNouvellePasserelleLogin, "AIdentifiantPasserelle", "ACallbackLogin"))

class IServiceSignalementCallbackRaisonDeconnexion : public virtual IInterface
{
public:
  // Same pattern as the gateway's declaration, but without an identifier: the callback is all that
  // is passed.
  KV_INTERFACE("{C2E85A19-4B7D-4F06-9A31-6D8F0E2B7C54}")
  virtual void FournirCallback(const TRef<ICallbackRaisonDeconnexion>& ACallback) = 0;
};
// ICallbackRaisonDeconnexion itself comes from an included header; only its declaration as a
// callback is made here.
KV_SERVICE(IServiceSignalementCallbackRaisonDeconnexion, IInterface, (FournirCallback, "ACallback"))
KV_INTERFACE_CALLBACK(ICallbackRaisonDeconnexion)

// The stream of the user base the main server publishes, as the relay loads it: the
// builder calls AFin back with it (and the stream of the user's parameters) before the
// call returns.
class IServiceRecupBaseUtilisateurs : public virtual IInterface
{
public:
  // Nothing is returned: the stream comes through AFin alone. As AFin runs before this call
  // returns, whatever it touches must be ready beforehand, and the caller must not hold a
  // non-recursive lock that AFin takes too.
  KV_INTERFACE("{8B31F6D2-0E47-4C9A-B5D8-27A4E1F39C60}")
  virtual void FabriquerFluxBaseUtilisateurs(const TRef<ICallbackFinFabricationFlux>& AFin) = 0;
};
KV_SERVICE(IServiceRecupBaseUtilisateurs, IInterface, (FabriquerFluxBaseUtilisateurs, "AFin"))
