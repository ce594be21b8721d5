// The console's login on the administration channel: the four-step challenge dialogue
// against the relay's own users, whose whole state travels in an opaque block that only
// this service can read (valid 10 s after each issue, bound to the caller's endpoint);
// each failed step counts in the console-login blacklisting. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "relay/security/JetonsLogin.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"

class IChiffreur;
class IPersistanceParametresApplicatif;
class IInterlocuteur;
struct TypeUtilisateur;
class TXiUtilisateur;

KV_RESOURCESTRING(ImplServiceASAuthentification_RS_ErreurProtocole,
                  "Vous n'êtes plus autorisé à demander à vous authentifier, veuillez vous déconnecter.")
KV_RESOURCESTRING(ImplServiceASAuthentification_RS_UtilisateurAvecDroitsInsuffisants,
                  "L'utilisateur authentifié n'a pas les droits suffisants.")
KV_RESOURCESTRING(Type_ResultatReponseLogin_RS_UtilisateurDesactiveClient, "Votre compte a été désactivé.")
KV_RESOURCESTRING(ImplServiceASAuthentification_RS_ClientNonHeberge, "Client non hébergé : Renseignement mot de passe obligatoire")

// The login mode that admits super-administrators only (the relay's).
inline constexpr std::uint8_t MODE_LOGIN_SUPER_ADMINISTRATEURS = 3;
// The kinds of clients that get the authentication services' proxies: the consoles'.
inline constexpr std::uint32_t TYPES_CLIENT_AUTHENTIFICATION = 0x2080;

struct TypeCollaborateursAuthentificationConsole
{
  // The endpoints of the channel requests arrive on (the local socket's, TCP's when open).
  std::function<std::vector<TRef<IInterlocuteur>>()> Interlocuteurs;
  TRef<IGestionJetonsLogin> GestionJetons;
  TRef<IBlacklistageAdminServeur> Blacklistage;  // may be absent: every attempt allowed
  TRef<IContexteExecution> ContexteExecution;
  TRef<IInformationApplication> InformationApplication;
  TRef<IGestionSessionsUtilisateurs> GestionSessions;
  TRef<IGestionBaseUtilisateurs> GestionBaseUtilisateurs;
  // In place of the manager's users table (tests); empty: the manager's.
  std::function<TXiUtilisateur*()> TableUtilisateurs;
  std::uint8_t ModeLogin = MODE_LOGIN_SUPER_ADMINISTRATEURS;
  bool CreationPremierSuperAdministrateur = false;
  // The open base (no super-administrator with a password) is offered only to callers
  // that came by an endpoint of these attribute bits; 0 offers it nowhere.
  std::int32_t FonctionsBaseOuverte = 0x100;
  // 16 bytes; empty: the default.
  TBytes CleReponse;
  // In place of the tick count (tests); empty: the tick count.
  std::function<std::int64_t()> Horloge;
};

// What the opaque block carries (72 bytes before encipherment).
struct TypeEtatLoginConsole
{
  std::int64_t Expiration = 0;
  TGUID IdInterlocuteur;
  TGUID IdBlacklistage;
  std::uint32_t NumeroUtilisateur = 0;
};

class TServiceASAuthentification : public TServiceInvocable, public virtual IServiceASAuthentification
{
  KV_CLASSE(TServiceASAuthentification, TServiceInvocable)
  KV_INTERFACES(IServiceASAuthentification)
  TServiceASAuthentification(TListeProxiesServicesInvocables* AListe, TypeCollaborateursAuthentificationConsole ACollaborateurs);
  ~TServiceASAuthentification() override;
  void DefinirProxies() override;

  // IServiceASAuthentification
  TBytes AuthentificationNecessaire(bool ACasHeberge, TBytes& ADonneesOpaques) override;
  TBytes InitialiserLogin() override;
  TypeReponseIdentificationUtilisateur IdentifierUtilisateur(TBytes& ADonneesOpaquesLogin,
                                                             const TBytes& AReponseDefiIdentification) override;
  TBytes AuthentifierUtilisateur(TBytes& ADonneesOpaquesLogin, const TBytes& AReponseDefiAuthentification) override;
  bool SeLoguer(const TBytes& ADonneesOpaquesLogin, TGUID& AJetonObtenu, std::string& AMessageRefus) override;
  TypeModeDeverrouillageSpecialHebergement GetModeDeverrouillageSpecialHebergement() override;
  TypeEtatBaseUtilisateurPrete BaseUtilisateursPrete() override;

private:
  std::int64_t Maintenant() const;
  // The endpoint serving the current request; raises outside one.
  TRef<IInterlocuteur> InterlocuteurServant(TGUID& ASource) const;
  TBytes PreparerDonneesOpaques(std::uint32_t ANumeroUtilisateur);
  TBytes EmettreDonneesOpaques(const TypeEtatLoginConsole& AEtat);
  bool DecoderDonneesOpaques(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat);
  // Valid, unexpired and from the calling endpoint; otherwise that endpoint is blocked.
  bool LireBlocAppelant(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat);
  void BloquerAppelant();
  void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite);
  TBytes SecretCanalAppelant();
  bool OuvrirSessionConsole(std::uint32_t AIdent, TGUID& AJeton);
  TXiUtilisateur* Utilisateurs() const;

  TypeCollaborateursAuthentificationConsole FCollaborateurs;
  TRef<IChiffreur> FChiffreur;
  TRef<IChiffreur> FChiffreurReponse;
};

class TServiceASAuthentificationAsync : public TServiceInvocable, public virtual IServiceASAuthentificationAsync
{
  KV_CLASSE(TServiceASAuthentificationAsync, TServiceInvocable)
  KV_INTERFACES(IServiceASAuthentificationAsync)
  TServiceASAuthentificationAsync(TListeProxiesServicesInvocables* AListe,
                                  std::function<std::vector<TRef<IInterlocuteur>>()> AInterlocuteurs,
                                  IGestionSessionsUtilisateurs* AGestionSessions);
  void DefinirProxies() override;
  void SeDeloguer() override;

private:
  std::function<std::vector<TRef<IInterlocuteur>>()> FInterlocuteurs;
  TRef<IGestionSessionsUtilisateurs> FGestionSessions;
};
