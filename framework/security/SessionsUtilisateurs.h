// The user sessions of the relay: a session with its lasting and cache extensions, the
// current-session holder, the two session notifiers (over multicast invokers), the sessions
// manager and the base of session-bound services. The manager keeps the sessions ordered
// by GUID, switches the current one (impersonation sections, deferred closing of the
// current session), closes sessions on a disconnection and on the loss of the main-server
// link, and answers the TCP trace's user names. Its trace "DebugSessions"
// ("SessionsUtilisateurs/Sessions.traces" in the journals' folder, while the option "Traces
// des sessions utilisateurs" is on) names a session by a digest of its identifier, never by
// the token itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/I_BaseAvecSession.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/OrdreGUID.h"
#include "framework/security/QuiDroits.h"

class IInformationApplication;
class TObjInvocateurMultipleInterface;

KV_RESOURCESTRING(SessionUtilisateur_RS_SessionInvalide, "Session invalide")

class TSessionUtilisateur : public TObjetInterfacable, public virtual ISessionUtilisateur
{
  KV_CLASSE(TSessionUtilisateur, TObjetInterfacable)
  KV_INTERFACES(ISessionUtilisateur)
  // AQui becomes the session's. The fillers are taken by Remplir, once the session is built.
  TSessionUtilisateur(TypeGenreSession AGenre, const TGUID& AIdSession, std::vector<TRef<IInterface>> AInterfaces,
                      const TGUID& AIdInterlocuteur, TQui* AQui, const TypeInfosConnexionSession& AInfosConnexion);
  ~TSessionUtilisateur() override;
  // Each filler that concerns the session fills it now when ready, else later.
  void Remplir(const TypeRemplisseursSession& ARemplisseurs);

  void ViderCacheQui() override;
  void Invalider() override { FInvalide = true; }
  void ExecuterRemplissagesEnAttente() override;
  TypeGenreSession GetGenre() override;
  TGUID GetIdSession() override;
  TGUID GetIdInterlocuteur() override;
  void SetIdInterlocuteur(const TGUID& AId) override;
  TDateTime GetHeureCreation() override;
  TQui* GetQui() override { return FQui.get(); }
  void AjouterExtension(const TGUID& AGuid, IInterface* AExtension) override;
  void AjouterExtensionCache(const TGUID& AGuid, IInterface* AExtension) override;
  void SupprimerExtensionCache(const TGUID& AGuid) override;
  TDictionnaireExtensions& GetExtensions() override;
  TDictionnaireExtensions& GetExtensionsCache() override;
  void ViderExtensionsCache() override;
  TypeInfosConnexionSession GetInfosConnexion() override;
  std::vector<TRef<IInterface>> GetInterfaces() override;
  TRef<ISessionUtilisateur> Depiler() override;
  void Empiler(ISessionUtilisateur* ASession) override;
  std::int32_t GetProfondeurPile() override { return static_cast<std::int32_t>(FPile.size()); }
  bool ConnaitExtension(const TGUID& AGuid) override;
  bool TryGetExtension(const TGUID& AGuid, TRef<IInterface>& AExtension) override;

private:
  void VerifierValide() const;

  TypeGenreSession FGenre;
  TGUID FIdSession;
  std::vector<TRef<IInterface>> FInterfaces;
  TGUID FIdInterlocuteur;
  TDateTime FHeureCreation;
  bool FInvalide = false;
  TPossede<TDictionnaireExtensions> FExtensions;
  TPossede<TDictionnaireExtensions> FExtensionsCache;
  TPossede<TQui> FQui;
  TypeInfosConnexionSession FInfosConnexion;
  TypeRemplisseursSession FRemplisseursEnAttente;
  std::vector<TRef<ISessionUtilisateur>> FPile;
};

class TGestionSessionCourante : public TObjetInterfacable,
                                public virtual IAccesseurLectureSessionCourante,
                                public virtual IGestionSessionCourante
{
  KV_CLASSE(TGestionSessionCourante, TObjetInterfacable)
  KV_INTERFACES(IAccesseurLectureSessionCourante, IGestionSessionCourante)
  TGestionSessionCourante() : TObjetInterfacable(true) {}
  TRef<ISessionUtilisateur> GetSessionCourante() override { return FSession; }
  void SetSessionCourante(ISessionUtilisateur* ASession) override { FSession = ASession; }

private:
  TRef<ISessionUtilisateur> FSession;
};

class TNotifieurChangementSession : public TObjetInterfacable, public virtual INotifieurChangementSession
{
  KV_CLASSE(TNotifieurChangementSession, TObjetInterfacable)
  KV_INTERFACES(INotifieurChangementSession)
  TNotifieurChangementSession();
  ~TNotifieurChangementSession() override;
  TRef<IInvocateurMultiple> GetInvocateur() override;
  INotifSession& Declencheur();

private:
  TRef<TObjInvocateurMultipleInterface> FInvocateur;
};

class TNotifieurEventImpactantSession : public TObjetInterfacable,
                                        public virtual INotifieurEventImpactantSession,
                                        public virtual INotifieurChargementBaseAvecSession
{
  KV_CLASSE(TNotifieurEventImpactantSession, TObjetInterfacable)
  KV_INTERFACES(INotifieurEventImpactantSession, INotifieurChargementBaseAvecSession)
  TNotifieurEventImpactantSession();
  ~TNotifieurEventImpactantSession() override;
  TRef<IInvocateurMultiple> GetInvocateur() override;
  // A base with sessions finished loading: EIS_ChargementBase to the subscribers.
  void SurChargementBase() override;
  INotifImpactSessionsUtilisateur& Declencheur();

private:
  TRef<TObjInvocateurMultipleInterface> FInvocateur;
};

class TGestionSessionsUtilisateurs;

class TGestionCachesSessionsUtilisateurs : public TObjetInterfacable, public virtual IGestionCachesSessionsUtilisateurs
{
  KV_CLASSE(TGestionCachesSessionsUtilisateurs, TObjetInterfacable)
  KV_INTERFACES(IGestionCachesSessionsUtilisateurs)
  // Not counted: owned by its sessions manager.
  TGestionCachesSessionsUtilisateurs(TGestionSessionsUtilisateurs* AGestion, TypeAbonnesGestionCachesSessions AAbonnes);
  ~TGestionCachesSessionsUtilisateurs() override;
  void ViderCachesSessions() override;

private:
  TGestionSessionsUtilisateurs* FGestion;
  TypeAbonnesGestionCachesSessions FAbonnes;
};

class TTraceSimple;

// The trace of the user sessions, "DebugSessions": present when the sessions manager was
// given its file, written only while the option "Traces des sessions utilisateurs" is on.
TTraceSimple* TraceSessions();
// How a session is named in a trace: never its identifier, which is the token that opens
// it to whoever presents it, but a short digest of it that tells the sessions apart.
std::string ReferenceSessionTrace(const TGUID& AIdSession);

class TGestionSessionsUtilisateurs : public TObjetInterfacable,
                                     public virtual IGestionSessionsUtilisateurs,
                                     public IUtilisateursSessions
{
  KV_CLASSE(TGestionSessionsUtilisateurs, TObjetInterfacable)
  KV_INTERFACES(IGestionSessionsUtilisateurs)
  TGestionSessionsUtilisateurs(IInformationApplication* AInformationApplication, IGestionSessionCourante* AGestionSessionCourante,
                               INotifieurChangementSession* ANotifieurChangementSession,
                               INotifieurEventImpactantSession* ANotifieurEventImpactantSession,
                               const TypeAbonnesGestionCachesSessions& AAbonnesCaches, IGestionDeconnexions* AGestionDeconnexions,
                               const std::string& AFichierTrace = {});
  ~TGestionSessionsUtilisateurs() override;

  TRef<IGestionSessionCourante> GetGestionSessionCourante() override { return FSessionCourante; }
  TRef<ISessionUtilisateur> GetSession(const TGUID& AIdSession) override;
  void AjouterInstanciateurQui(IInstanciateurQui* AInstanciateur) override;
  void AjouterRemplisseurSession(IRemplisseurSessionUtilisateur* ARemplisseur) override;
  void Vider() override;
  void CreerSessionApplicative() override;
  TRef<ISessionUtilisateur> CreerSessionClientExecutable(
      TypeProduitKovalin AGenreProduit, TypeGenreApplicationKovalin AGenreApplication, const TypeVersion& AVersion,
      const std::string& ANomPoste, bool AConnexionDirecte, const TGUID& AIdentifiantPasserelle, bool AEstClientLocal,
      const TGUID& AIdSession, const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
      TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent,
      TypeProtocoleLogin AProtocole, TypeModeDeLogin AModeDeLogin, bool ARendreCourante) override;
  TRef<ISessionUtilisateur> CreerSessionClientHttp(const TGUID& AIdSession, const TGUID& AIdInterlocuteur,
                                                   IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
                                                   TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent,
                                                   TypeProtocoleLogin AProtocole, bool ARendreCourante,
                                                   const std::string& ANomEspace) override;
  TRef<ISessionUtilisateur> CreerSessionApi(const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent,
                                            const std::vector<std::string>& ADroitsApi) override;
  TRef<ISessionUtilisateur> CreerSessionDapres(ISessionUtilisateur* ASession) override;
  TRef<ISessionUtilisateur> CreerSessionDapresSessionCourante() override;
  void FermerSessionCouranteDeClient() override;
  TypeTableauDeGUIDs FermerSessionsInterlocuteur(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                                                 const TypeActionsSurSession& AActions) override;
  void FermerSessionClient(const TGUID& AIdSession, IInterlocuteur* AInterlocuteur) override;
  void FermerSessionsApi(const TGUID& AIdSession) override;
  TRef<ISessionUtilisateur> ActiverSession(const TGUID& AIdSession, bool ALeverException) override;
  void ChangerSessionCourante(ISessionUtilisateur* ASession, std::int32_t ANiveau) override;
  void PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                     const TGUID& AIdSession) override;
  TypeContexteSessionCourante GetContexteSessionCourante() override;
  void RestaurerContexteSessionCourante(const TypeContexteSessionCourante& AContexte) override;
  void ExecuterRemplissagesEnAttente() override;
  void Terminer() override;
  bool ExisteSession(TypeGenreSession AGenreSession, TypeProduitKovalin AGenreProduit,
                     TypeGenreApplicationKovalin AGenreApplication, std::uint8_t AGenreIndividu, std::uint32_t AIdent) override;
  TypeDecompteSessions GetDecompteSessions() override;
  TypeSessionsUtilisateurs GetSessions(TypeGenresSession AGenres) override;
  std::vector<TypeAffichageSession> GetAffichageSessions(std::uint8_t AOptions) override;
  std::vector<TypeDecompteSurveillanceSessions> GetDecompteSurveillanceSessions() override;
  void SurPerteLienServeur() override;

  // The trace's lookup: the label and number of a registered session's identity.
  bool UtilisateurDeSession(const TGUID& AIdSession, std::string& ANom, std::int32_t& AIdent) const override;

  // The machine's own name, as client programs on it report theirs.
  const std::string& NomMachine() const { return FNomMachine; }
  IGestionCachesSessionsUtilisateurs& GestionCaches() { return *FGestionCaches; }
  // The impersonation sections and base events (what the impact notifier delivers).
  void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement);
  void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte);
  void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte);
  void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte);
  void BasculerSurLaSessionApplicative();
  // What the disconnection watch delivers.
  void SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur);
  void SurSuppressionIdentifiantImageServeur(const TGUID& AIdInterlocuteur);

private:
  class TAbonneEventImpactantSession;
  class TAbonneDeconnexions;

  TRef<TSessionUtilisateur> CreerSession(TypeGenreSession AGenre, const TGUID& AIdSession, const TGUID& AIdInterlocuteur,
                                         const TypeInfosConnexionSession& AInfos, std::vector<TRef<IInterface>> AInterfaces);
  void AjouterSession(ISessionUtilisateur* ASession);
  TRef<ISessionUtilisateur> CreerSessionAvecSurveillance(TypeGenreSession AGenre, bool AEstClientLocal, const TGUID& AIdSession,
                                                         const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                                                         const TypeInfosConnexionSession& AInfos, bool ARendreCourante);
  void FermerSession(ISessionUtilisateur* ASession);
  void FermerSessionEtArreterSurveillance(ISessionUtilisateur* ASession, const TGUID& AIdInterlocuteur,
                                          IInterlocuteur* AInterlocuteur);
  void ArreterSurveillance(const TGUID& AIdSession, const TGUID& AIdInterlocuteur, const TGUID& AIdPair);
  TRef<ISessionUtilisateur> SessionApplicative() const;
  // Relayed client programs: not the relay's own login, with a caller.
  bool EstSessionRelayee(ISessionUtilisateur* ASession) const;
  bool EstSessionHttpAffichee(ISessionUtilisateur* ASession) const;
  TypeSessionsUtilisateurs SessionsEnregistrees() const;

  TRef<IInformationApplication> FInformationApplication;
  TRef<INotifieurChangementSession> FNotifieurChangementSession;
  TRef<INotifieurEventImpactantSession> FNotifieurEventImpactantSession;
  std::vector<TRef<IInstanciateurQui>> FInstanciateurs;
  TypeRemplisseursSession FRemplisseurs;
  std::map<TGUID, TRef<ISessionUtilisateur>, TOrdreGUID> FSessions;
  // The peer each watched session is watched on, for closings that come without it.
  std::map<const ISessionUtilisateur*, TGUID> FPairsSurveillance;
  TRef<TAbonneEventImpactantSession> FAbonneEventImpactantSession;
  TRef<TAbonneDeconnexions> FAbonneDeconnexions;
  TRef<IGestionDeconnexions> FGestionDeconnexions;
  TRef<IGestionSessionCourante> FSessionCourante;
  TGUID FIdSessionClientLocal;
  TPossede<TGestionCachesSessionsUtilisateurs> FGestionCaches;
  TRef<ISessionUtilisateur> FSessionFermetureDifferee;
  std::string FNomMachine;
  std::unique_ptr<TTraceSimple> FTrace;
};

// Base of the relay's session-bound services: they read the caller's session, which the
// login-token backend made current for the call.
class TServiceInvocableAvecSession : public TServiceInvocable
{
  KV_CLASSE(TServiceInvocableAvecSession, TServiceInvocable)
  TServiceInvocableAvecSession(TListeProxiesServicesInvocables* AListeProxies,
                               IAccesseurLectureSessionCourante* AAccesseurSessionCourante)
      : TServiceInvocable(AListeProxies), FAccesseurSessionCourante(AAccesseurSessionCourante)
  {
  }
  TRef<ISessionUtilisateur> GetSessionCouranteService();
  bool TryGetDroit(const TGUID& AGuid, TRef<IInterface>& ADroit);
  // Raises EExceptionDroitsInsuffisants without it.
  TRef<IInterface> GetDroit(const TGUID& AGuid);
  template <class I>
  TRef<I> GetDroit()
  {
    return Supports<I>(GetDroit(I::IID));
  }
  static void VerifierDroit(bool ABooleen);

protected:
  TRef<IAccesseurLectureSessionCourante> FAccesseurSessionCourante;
};
