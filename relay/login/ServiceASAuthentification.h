// The console's login on the administration channel: the four-step challenge dialogue
// against the relay's own users, whose whole state travels in an opaque 72-byte block that
// only this service can read (enciphered under a key drawn per instance, behind 16 bytes
// fixed for the relay and derived from its secret; valid 10 s after each issue, bound to the
// caller's endpoint, good for one step). Each endpoint holds one live block, at most 1024
// endpoints at once; a block used again, replaced, expired or of another endpoint blocks
// that endpoint for good. The caller is the first remote endpoint of its route, and on the
// local socket the user the kernel names (SO_PEERCRED). Each attempt passes the console-login
// blacklisting and each checked password its account's count (a suspended account's
// password is not checked; the attempt still counts). An unknown login is answered a salt
// derived from the relay's secret, like a real one and the same at each asking. The session
// and token open only for a checked password, and only super-administrators are admitted;
// the password-less entry of a base without super-administrator is offered to the local
// socket's callers only, never a hosted unlock; while the relay awaits its base from the
// main server every login is refused. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <functional>
#include <unordered_map>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "relay/security/EchecsComptesAdmin.h"
#include "relay/security/JetonsLogin.h"
#include "relay/security/SecretRelais.h"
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
KV_RESOURCESTRING(ImplServiceASAuthentification_RS_BaseEnChargement,
                  "Base en cours de chargement depuis le serveur principal : veuillez réessayer dans quelques instants.")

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
  // The relay's secret: the blocks' fixed start, the salts of unknown logins and the
  // identities of local callers derive from it. By default one for this instance only.
  TSecretRelais Secret;
  // Gets the suspensions of accounts; may be absent.
  TRef<IAdminJournalEvenement> Journal;
  // True while the base the relay awaits from the main server is not read yet: logins are
  // then refused rather than let through an empty base. Empty: never.
  std::function<bool()> BaseEnChargement;
};

// What the opaque block carries (72 bytes before encipherment).
struct TypeEtatLoginConsole
{
  std::int64_t Expiration = 0;
  TGUID IdInterlocuteur;
  TGUID IdBlacklistage;
  std::uint32_t NumeroUtilisateur = 0;
  // The password was checked (or the base is open): only such a block opens a session.
  bool Authentifie = false;
};

class TServiceASAuthentification : public TServiceInvocable,
                                   public virtual IServiceASAuthentification,
                                   public KV_AVEC_CONTEXTE(IServiceASAuthentification, AuthentificationNecessaire),
                                   public KV_AVEC_CONTEXTE(IServiceASAuthentification, InitialiserLogin),
                                   public KV_AVEC_CONTEXTE(IServiceASAuthentification, IdentifierUtilisateur),
                                   public KV_AVEC_CONTEXTE(IServiceASAuthentification, AuthentifierUtilisateur),
                                   public KV_REPONSE_DIFFEREE(IServiceASAuthentification, SeLoguer)
{
  KV_CLASSE(TServiceASAuthentification, TServiceInvocable)
  KV_INTERFACES(IServiceASAuthentification)
  TServiceASAuthentification(TListeProxiesServicesInvocables* AListe, TypeCollaborateursAuthentificationConsole ACollaborateurs);
  ~TServiceASAuthentification() override;
  void DefinirProxies() override;

  // IServiceASAuthentification; each step answers the endpoint that calls it.
  TBytes AuthentificationNecessaire(const TContexteAppel& AAppel, bool ACasHeberge, TBytes& ADonneesOpaques) override;
  TBytes InitialiserLogin(const TContexteAppel& AAppel) override;
  TypeReponseIdentificationUtilisateur IdentifierUtilisateur(const TContexteAppel& AAppel, TBytes& ADonneesOpaquesLogin,
                                                             const TBytes& AReponseDefiIdentification) override;
  TBytes AuthentifierUtilisateur(const TContexteAppel& AAppel, TBytes& ADonneesOpaquesLogin,
                                 const TBytes& AReponseDefiAuthentification) override;
  // Answers once the main server gave the session's token (or could not).
  using TRepondeurSeLoguer = TRepondeurAppel<bool, TBytes, TGUID, std::string>;
  void SeLoguer(TRepondeurSeLoguer R) override;
  TypeModeDeverrouillageSpecialHebergement GetModeDeverrouillageSpecialHebergement() override;
  TypeEtatBaseUtilisateurPrete BaseUtilisateursPrete() override;

  // At most this many endpoints hold a live block at once; beyond, no new dialogue starts
  // until some expire.
  static constexpr std::size_t BLOCS_VIVANTS_MAX = 1024;

private:
  using TypeAlea = std::array<std::uint8_t, 24>;
  struct TypeBlocVivant
  {
    TypeAlea Alea{};
    std::int64_t Expiration = 0;
  };

  std::int64_t Maintenant() const;
  // The endpoint serving AAppel; raises for a call made in this process.
  TRef<IInterlocuteur> InterlocuteurServant(const TContexteAppel& AAppel, TGUID& ASource) const;
  // Raises while the base is awaited from the main server.
  void VerifierBaseChargee() const;
  TBytes PreparerDonneesOpaques(const TContexteAppel& AAppel, std::uint32_t ANumeroUtilisateur, bool AAuthentifie);
  // The block of AEtat, which becomes its endpoint's live one.
  TBytes EmettreDonneesOpaques(const TypeEtatLoginConsole& AEtat);
  bool DecoderDonneesOpaques(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat, TypeAlea& AAlea);
  // Valid, unexpired, from the calling endpoint and its live block, which it uses up;
  // otherwise that endpoint is blocked.
  bool LireBlocAppelant(const TContexteAppel& AAppel, const TBytes& ADonnees, TypeEtatLoginConsole& AEtat);
  void BloquerAppelant(const TContexteAppel& AAppel);
  // ACompte: the account's login when the attempt named a known one.
  void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite, const std::string& ACompte = {});
  // Whether the current request came by the local socket (its process as the kernel names it).
  bool AppelantLocal(const TypeInfoItineraire& AItineraire, std::uint32_t& AUid) const;
  // AAppel's source as the accounts' failures count it: empty for the local
  // socket, else its remote address (TEchecsComptesAdmin::SourceDAdresse).
  std::string SourceEchecsAppelant(const TContexteAppel& AAppel);
  TBytes SecretCanalAppelant(const TContexteAppel& AAppel);
  void OuvrirSessionConsole(const TContexteAppel& AAppel, std::uint32_t AIdent, TRepondeurSeLoguer R);
  TXiUtilisateur* Utilisateurs() const;

  TypeCollaborateursAuthentificationConsole FCollaborateurs;
  TRef<IChiffreur> FChiffreur;
  TRef<IChiffreur> FChiffreurReponse;
  // Every block starts with these bytes, the same from one start to the next: the first
  // block of a console's identification answer then depends on its login alone.
  TBytes FDebutBloc;
  std::unordered_map<TGUID, TypeBlocVivant, THachageGUID> FBlocsVivants;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
  TEchecsComptesAdmin FEchecsComptes;
};

class TServiceASAuthentificationAsync : public TServiceInvocable,
                                        public virtual IServiceASAuthentificationAsync,
                                        public KV_AVEC_CONTEXTE(IServiceASAuthentificationAsync, SeDeloguer)
{
  KV_CLASSE(TServiceASAuthentificationAsync, TServiceInvocable)
  KV_INTERFACES(IServiceASAuthentificationAsync)
  TServiceASAuthentificationAsync(TListeProxiesServicesInvocables* AListe,
                                  std::function<std::vector<TRef<IInterlocuteur>>()> AInterlocuteurs,
                                  IGestionSessionsUtilisateurs* AGestionSessions);
  void DefinirProxies() override;
  void SeDeloguer(const TContexteAppel& AAppel) override;

private:
  std::function<std::vector<TRef<IInterlocuteur>>()> FInterlocuteurs;
  TRef<IGestionSessionsUtilisateurs> FGestionSessions;
};
