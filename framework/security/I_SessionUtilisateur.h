// User sessions as the relay's components see them: a session with its identity, rights
// and information, the holder of the current session, identity instantiators and session
// fillers, the sessions manager, and the two session notifiers. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"
#include "framework/errors/DecompteSessions.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// These are used here through pointers, references or TRef only; a unit that calls their methods
// needs their own headers.
class IInterlocuteur;
class IInvocateurMultiple;
class TDictionnaireExtensions;
class TQui;
// Declared ahead because the session list type below names it before its definition.
class ISessionUtilisateur;

KV_RESOURCESTRING(I_SessionUtilisateur_RS_DroitsInsuffisants, "Droits insuffisants")

// A refused call: the caller's session lacks the right.
class EExceptionDroitsInsuffisants : public Exception
{
  KV_EXCEPTION(EExceptionDroitsInsuffisants, Exception)
  EExceptionDroitsInsuffisants() : Exception(I_SessionUtilisateur_RS_DroitsInsuffisants) {}
};

// The login record a session keeps.
struct TypeInfosConnexionSession
{
  // The status asked for and the status held are kept apart; both start at AutoriseModif, so a
  // record left unfilled reads as that status.
  TypeStatutConnexion StatutDemande = AutoriseModif;
  TypeStatutConnexion Statut = AutoriseModif;
  // Genre and Ident go together: the same pair is handed to IInstanciateurQui to build the
  // identity.
  std::uint8_t Genre = 0;
  std::uint32_t Ident = 0;
  TypeProtocoleLogin Protocole = PL_Kovalin;
};

// A saved place to return to: GetContexteSessionCourante gives it and
// RestaurerContexteSessionCourante takes it back, session and level together.
struct TypeContexteSessionCourante
{
  TGUID IdSession;
  // Starts at -1, which keeps a context never filled distinct from one saved at level 0.
  std::int32_t Niveau = -1;
};

// Kept by the caller between entering and leaving an impersonation section.
struct TypeContexteImpersonnalisation
{
  std::int32_t NiveauImpersonnalisation = 0;
};
KV_RECORD(TypeContexteImpersonnalisation, KV_CHAMP(TypeContexteImpersonnalisation, NiveauImpersonnalisation))

using TypeTableauDeGUIDs = std::vector<TGUID>;
using TypeSessionsUtilisateurs = std::vector<TRef<ISessionUtilisateur>>;

class IRemplisseurSessionUtilisateur;
using TypeRemplisseursSession = std::vector<TRef<IRemplisseurSessionUtilisateur>>;

// A session carries two sets of extensions: the lasting ones, which hold its program information,
// and the cache ones, which alone have methods here to remove one or empty the set. Put in the
// cache only what can be rebuilt.
class ISessionUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{435EF63C-5607-4459-8E52-2FA0C25F6C91}")
  virtual void ViderCacheQui() = 0;
  virtual void Invalider() = 0;
  virtual void ExecuterRemplissagesEnAttente() = 0;
  virtual TypeGenreSession GetGenre() = 0;
  virtual TGUID GetIdSession() = 0;
  // The login token transaction compares this with the source of the request and refuses the call
  // when they differ.
  virtual TGUID GetIdInterlocuteur() = 0;
  // Moves the token to another endpoint: once the value changes, requests from the former one no
  // longer pass the check in Debut.
  virtual void SetIdInterlocuteur(const TGUID& AId) = 0;
  virtual TDateTime GetHeureCreation() = 0;
  // Borrowed pointer: the session owns its TQui, so the caller must neither delete it nor keep it
  // beyond the session.
  virtual TQui* GetQui() = 0;
  // AGuid is the lookup key; an object meant for a typed reader must be added under the GUID of
  // the interface that reader asks for.
  virtual void AjouterExtension(const TGUID& AGuid, IInterface* AExtension) = 0;
  virtual void AjouterExtensionCache(const TGUID& AGuid, IInterface* AExtension) = 0;
  virtual void SupprimerExtensionCache(const TGUID& AGuid) = 0;
  // A reference into the session: hold a TRef on the session for as long as it is used.
  virtual TDictionnaireExtensions& GetExtensions() = 0;
  virtual TDictionnaireExtensions& GetExtensionsCache() = 0;
  virtual void ViderExtensionsCache() = 0;
  // Returned by value, so changing the result leaves the session's record as it was.
  virtual TypeInfosConnexionSession GetInfosConnexion() = 0;
  virtual std::vector<TRef<IInterface>> GetInterfaces() = 0;
  virtual TRef<ISessionUtilisateur> Depiler() = 0;
  virtual void Empiler(ISessionUtilisateur* ASession) = 0;
  virtual std::int32_t GetProfondeurPile() = 0;
  virtual bool ConnaitExtension(const TGUID& AGuid) = 0;
  // Absence is told by the result, whereas the typed readers of InformationsSession.h raise. The
  // extension comes back as a plain IInterface, to be converted by the caller.
  virtual bool TryGetExtension(const TGUID& AGuid, TRef<IInterface>& AExtension) = 0;
};

// Has no setter, so code given this interface can see the current session but not replace it. It
// is not a base of IGestionSessionCourante: an object that serves both must implement both.
class IAccesseurLectureSessionCourante : public virtual IInterface
{
public:
  KV_INTERFACE("{7709DBD2-3D9A-46E2-AEDB-C080106D0DA7}")
  virtual TRef<ISessionUtilisateur> GetSessionCourante() = 0;
};

class IGestionSessionCourante : public virtual IInterface
{
public:
  KV_INTERFACE("{212ED293-A281-4E8F-B336-3F102D3BCBAE}")
  virtual TRef<ISessionUtilisateur> GetSessionCourante() = 0;
  // Takes no level; a change that must carry one goes through ChangerSessionCourante of the
  // sessions manager.
  virtual void SetSessionCourante(ISessionUtilisateur* ASession) = 0;
};

// Makes the identity of the sessions it accepts.
class IInstanciateurQui : public virtual IInterface
{
public:
  // Both methods take the same four values, so that the answer of AccepteSession holds for the
  // CreerQui that follows; pass them unchanged.
  KV_INTERFACE("{0727C338-B8C5-47A7-9479-DD38626040C3}")
  virtual bool AccepteSession(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre,
                              std::uint32_t AIdent) = 0;
  // Owned by the session that receives it.
  virtual TQui* CreerQui(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre,
                         std::uint32_t AIdent) = 0;
};

// Adds rights and other extensions to the sessions it concerns.
class IRemplisseurSessionUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{FB978C08-984B-40D0-9800-9D06A2F2F4EE}")
  virtual bool ConcerneSession(ISessionUtilisateur* ASession) = 0;
  // Takes no session: readiness is that of the filler as a whole, while ConcerneSession answers
  // for one session.
  virtual bool EstPret() = 0;
  virtual void RemplirSession(ISessionUtilisateur* ASession) = 0;
};

// A callback handed in a list to FermerSessionsInterlocuteur. The session arrives as a raw
// pointer, so an action that keeps it must take its own TRef.
class IActionSurSession : public virtual IInterface
{
public:
  KV_INTERFACE("{8ECE32AF-22B1-4A69-B3C9-4687745C6645}")
  virtual void ExecuterSurSession(ISessionUtilisateur* ASession) = 0;
};
using TypeActionsSurSession = std::vector<TRef<IActionSurSession>>;

// One row of the connected-sessions display.
struct TypeAffichageSession
{
  // The plain fields have initial values, so a row for a session without program information can
  // still be read in full.
  TGUID IdSession;
  TGUID IdInterlocuteur;
  std::uint32_t IdentUtilisateur = 0;
  bool ConnexionDirecte = false;
  // Read together with ConnexionDirecte, as in the client's information object, where defining a
  // gateway sets both.
  TGUID IdentifiantPasserelle;
  TDateTime HeureCreation;
  std::string NomPoste;
  std::string NomEspace;
  TypeProduitKovalin GenreProduit = PKV_NONASSIGNE;
  TypeGenreApplicationKovalin GenreApplication = GAI_Monoposte;
  std::string StrVersion;
  TypeStatutConnexion Statut = AutoriseModif;
  // A data field in spite of its name: it is read without parentheses.
  std::uint8_t GetGenreIndividuGUC = 0;
  std::string StrIdentite;
};

// Nombre belongs to the combination of the three fields before it, product, space and client kind.
struct TypeDecompteSurveillanceSessions
{
  std::string Produit;
  std::string Espace;
  bool ClientLourd = false;
  std::int32_t Nombre = 0;
};

// Bits of GetAffichageSessions' options.
inline constexpr std::uint8_t AFFICHAGE_SESSIONS_CLIENTS = 0x1;
// Distinct bits: 0x1 | 0x2 = 0x3 asks for both kinds. A further option needs a free bit, 0x4 being
// the next, and must fit the uint8_t parameter.
inline constexpr std::uint8_t AFFICHAGE_SESSIONS_HTTP = 0x2;

// Finds, creates, activates and closes sessions. A caller that switches session for a while must
// call GetContexteSessionCourante, then ActiverSession, then RestaurerContexteSessionCourante with
// the saved value, as the login token transaction does.
class IGestionSessionsUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{59D87A08-083F-4770-AC2B-2CB3ED9982C1}")
  virtual TRef<IGestionSessionCourante> GetGestionSessionCourante() = 0;
  // The null GUID raises: the applicative session is never handed out by identifier.
  virtual TRef<ISessionUtilisateur> GetSession(const TGUID& AIdSession) = 0;
  // No method here withdraws a single instantiator, nor a single filler.
  virtual void AjouterInstanciateurQui(IInstanciateurQui* AInstanciateur) = 0;
  virtual void AjouterRemplisseurSession(IRemplisseurSessionUtilisateur* ARemplisseur) = 0;
  virtual void Vider() = 0;
  // Returns nothing, unlike the other creators, in keeping with GetSession, which does not hand
  // this session out by identifier.
  virtual void CreerSessionApplicative() = 0;
  // AIdSession is chosen by the caller and is the GUID that later travels as login token;
  // AIdInterlocuteur is the endpoint allowed to use it. Those two are neighbours of one type, as
  // are AStatutDemande and AStatut, so a swap would compile unnoticed.
  virtual TRef<ISessionUtilisateur> CreerSessionClientExecutable(
      TypeProduitKovalin AGenreProduit, TypeGenreApplicationKovalin AGenreApplication, const TypeVersion& AVersion,
      const std::string& ANomPoste, bool AConnexionDirecte, const TGUID& AIdentifiantPasserelle, bool AEstClientLocal,
      const TGUID& AIdSession, const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
      TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent,
      TypeProtocoleLogin AProtocole, TypeModeDeLogin AModeDeLogin, bool ARendreCourante) = 0;
  virtual TRef<ISessionUtilisateur> CreerSessionClientHttp(const TGUID& AIdSession, const TGUID& AIdInterlocuteur,
                                                           IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
                                                           TypeStatutConnexion AStatut, std::uint8_t AGenre,
                                                           std::uint32_t AIdent, TypeProtocoleLogin AProtocole,
                                                           bool ARendreCourante, const std::string& ANomEspace) = 0;
  // Takes no endpoint and no login status: the rights are given directly, as text.
  virtual TRef<ISessionUtilisateur> CreerSessionApi(const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent,
                                                    const std::vector<std::string>& ADroitsApi) = 0;
  virtual TRef<ISessionUtilisateur> CreerSessionDapres(ISessionUtilisateur* ASession) = 0;
  virtual TRef<ISessionUtilisateur> CreerSessionDapresSessionCourante() = 0;
  virtual void FermerSessionCouranteDeClient() = 0;
  // Only GUIDs come back, so work that needs the session object itself belongs in AActions.
  virtual TypeTableauDeGUIDs FermerSessionsInterlocuteur(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                                                         const TypeActionsSurSession& AActions) = 0;
  virtual void FermerSessionClient(const TGUID& AIdSession, IInterlocuteur* AInterlocuteur) = 0;
  virtual void FermerSessionsApi(const TGUID& AIdSession) = 0;
  // Debut passes true and ignores the result: it counts on the exception to stop a call whose
  // token has no session.
  virtual TRef<ISessionUtilisateur> ActiverSession(const TGUID& AIdSession, bool ALeverException) = 0;
  virtual void ChangerSessionCourante(ISessionUtilisateur* ASession, std::int32_t ANiveau) = 0;
  // Three of the arguments are GUIDs, in the order present endpoint, new endpoint, session; the
  // compiler cannot catch a mix-up.
  virtual void PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur,
                             IInterlocuteur* AInterlocuteur, const TGUID& AIdSession) = 0;
  virtual TypeContexteSessionCourante GetContexteSessionCourante() = 0;
  // Expects a context obtained from GetContexteSessionCourante; one never filled still has level
  // -1.
  virtual void RestaurerContexteSessionCourante(const TypeContexteSessionCourante& AContexte) = 0;
  virtual void ExecuterRemplissagesEnAttente() = 0;
  virtual void Terminer() = 0;
  virtual bool ExisteSession(TypeGenreSession AGenreSession, TypeProduitKovalin AGenreProduit,
                             TypeGenreApplicationKovalin AGenreApplication, std::uint8_t AGenreIndividu,
                             std::uint32_t AIdent) = 0;
  virtual TypeDecompteSessions GetDecompteSessions() = 0;
  // AGenres is the plural type, TypeGenresSession, where ExisteSession takes a single kind. The
  // list is the caller's own and its references keep the sessions alive while it is walked.
  virtual TypeSessionsUtilisateurs GetSessions(TypeGenresSession AGenres) = 0;
  virtual std::vector<TypeAffichageSession> GetAffichageSessions(std::uint8_t AOptions) = 0;
  virtual std::vector<TypeDecompteSurveillanceSessions> GetDecompteSurveillanceSessions() = 0;
  // The link to the main server is lost: the sessions of the programs it relayed (those
  // the main server logged in, through the gateway) end with it.
  virtual void SurPerteLienServeur() = 0;
};

// The session-change notifications the sessions manager publishes.
class INotifSession : public virtual IInterface
{
public:
  KV_INTERFACE("{B735F2A3-1154-4141-B0E6-FF63AF2F78BD}")
  virtual void NouvelleSession(const TRef<ISessionUtilisateur>& ASession) = 0;
  // The session may be none.
  virtual void ChangementSessionCourante(const TRef<ISessionUtilisateur>& ASession, std::int32_t ANiveauImpersonnalisation) = 0;
  // The session object is passed, not its GUID, so a subscriber can still read it here.
  virtual void FermetureSession(const TRef<ISessionUtilisateur>& ASession) = 0;
};
// Repeats the methods above with a name for each argument; a method added to the interface needs
// its entry here too.
KV_SERVICE(INotifSession, IInterface, (NouvelleSession, "ASession"),
           (ChangementSessionCourante, "ASession", "ANiveauImpersonnalisation"), (FermetureSession, "ASession"))

KV_ENUM(TypeEventImpactantSession, std::uint8_t, EIS_ChargementBase)

// What other components tell the sessions manager: a base with sessions finished
// loading; impersonation sections.
class INotifImpactSessionsUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{37417EDD-CA17-4BDB-8828-6AA4A11216F2}")
  virtual void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement) = 0;
  // AContexte is written to by the callee: keep the record and give it back to
  // SortirSectionImpersonnalisation. Nested sections need a record each, left in reverse order.
  virtual void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte) = 0;
  virtual void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte) = 0;
  virtual void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte) = 0;
  // Takes no record, so there is nothing to leave the section with afterwards.
  virtual void BasculerSurLaSessionApplicative() = 0;
};
KV_SERVICE(INotifImpactSessionsUtilisateur, IInterface, (SurEvenementImpactantSessions, "AEvenement"),
           (EntrerSectionImpersonnalisationEnTantQueApp, "AContexte"),
           (EntrerSectionImpersonnalisationEnTantQueClientLocale, "AContexte"),
           (SortirSectionImpersonnalisation, "AContexte"), (BasculerSurLaSessionApplicative))

class INotifieurChangementSession : public virtual IInterface
{
public:
  KV_INTERFACE("{7F00CF3C-C63D-4367-BB73-D198B3503666}")
  virtual TRef<IInvocateurMultiple> GetInvocateur() = 0;
};

// Same shape as INotifieurChangementSession; only the type and its GUID tell the two invokers
// apart.
class INotifieurEventImpactantSession : public virtual IInterface
{
public:
  KV_INTERFACE("{BD42DB71-76A4-49D6-A729-2EAE90E3CF8D}")
  virtual TRef<IInvocateurMultiple> GetInvocateur() = 0;
};

class IGestionCachesSessionsUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{A4C0A22E-08DB-41C1-8B75-6CDE9170C5A6}")
  virtual void ViderCachesSessions() = 0;
};

class IAbonneGestionCachesSessions : public virtual IInterface
{
public:
  KV_INTERFACE("{BFE4CEA3-B599-4142-B8A9-41E76CB24CC2}")
  virtual void SetActif(bool AActif) = 0;
  // Gives the subscriber the object through which it can call ViderCachesSessions.
  virtual void SetGestionCaches(IGestionCachesSessionsUtilisateurs* AGestion) = 0;
};
using TypeAbonnesGestionCachesSessions = std::vector<TRef<IAbonneGestionCachesSessions>>;
