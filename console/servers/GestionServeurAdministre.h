// An administered server as the console sees it: its state with diode and text, the lock
// of its screens, the login subscribers and user sessions, the server's application
// information and compatibility check, the progress windows the server drives and the
// main action of the concrete server kind. The connection is added by
// TGestionServeurAdministreSignale. A remote server of another application, country or a
// lower version is refused and retried; a newer one is refused, the retries stop and the
// console's update is offered. Locking tells the login subscribers, clears the token,
// closes the user session and forgets the credentials. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>

#include "console/servers/EntiteAdministrable.h"
#include "console/shell/interfaces/ListeActions.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/Version.h"
#include "framework/core/I_Attente.h"
#include "framework/core/Progression.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/transport/Type_LoginChiffre.h"

class IInterlocuteur;
class IMemorisationJetonLogin;
class TEtatServeurAdministre;
class IClientSvcMajSecondaire;
class TGestionSessionsUtilisateurs;
class TGestionOptionsDynamiques;
class TGestionServeurAdministre;

KV_RESOURCESTRING(GestionServeurAdministre_RS_EtatEteint, "Éteint")
KV_RESOURCESTRING(GestionServeurAdministre_RS_EtatInaccessible, "Inaccessible")
KV_RESOURCESTRING(GestionServeurAdministre_RS_EtatArrete, "Arrêté")
KV_RESOURCESTRING(GestionServeurAdministre_RS_EtatEnService, "En service")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ServeurAdministreArrete,
                  "Le service système associé à ce serveur est arrêté, vous devez le redémarrer pour pouvoir piloter "
                  "votre serveur")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ServeurInacessible, "Le serveur est inaccessible.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_PhraseVerification,
                  "Veuillez vérifier :\r\nque le serveur est démarré,\r\nque le serveur est administrable à "
                  "distance,\r\nque votre adresse IP est autorisée sur le serveur,\r\nque cet applicatif est "
                  "compatible avec le serveur,\r\nles paramètres de connexion\r\nVoir la dernière erreur")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ApplicationIncompatible_SS,
                  "%s ne peut pas administrer à distance %s.\r\nLes deux applications sont incompatibles.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ApplicationPaysDifferent_SS,
                  "Les deux applications ne sont pas du même pays de distribution (%s - %s).")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ArreterApplication_S, "Arrêter l'application %s")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ConfirmerArretApplication_S,
                  "Arrêter l'application %s ? Les postes connectés au serveur seront déconnectés et il ne pourra plus "
                  "être administré jusqu'à son redémarrage.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ConfirmerArretService_S,
                  "Arrêter le service système %s ? Les postes connectés au serveur seront déconnectés.")
KV_RESOURCESTRING(GestionServeurAdministre_RS_SaisieLibelles, "Saisie des libellés du serveur")

// States answered by GetEtat.
inline constexpr std::uint8_t ESA_Eteint = 0;
inline constexpr std::uint8_t ESA_ServiceInstalle = 1;
inline constexpr std::uint8_t ESA_Arrete = 2;
inline constexpr std::uint8_t ESA_EnService = 3;

// Action groups of the entity's actions.
inline constexpr std::int32_t GAS_ArretApplication = 40;
inline constexpr std::int32_t GAS_ServiceWindows = 41;
inline constexpr std::int32_t GAS_ActionPrincipale = 42;

// The labels dialog of a server (name and description): true when validated. Without
// one set, the console's labels form.
using TSaisieLibellesServeur = std::function<bool(std::string& ANom, std::string& ADescriptif)>;
void DefinirSaisieLibellesServeur(TSaisieLibellesServeur ASaisie);

class IAbonneGestionServeurAdministre : public virtual IInterface
{
public:
  KV_INTERFACE("{65E0277A-6D48-46FE-B342-B70512BFBB2E}")
  virtual void SurSignalement(TGestionServeurAdministre* AGestion) = 0;
  virtual void SurChangementEtat(TGestionServeurAdministre* AGestion) = 0;
  virtual void SurModificationLibelles(TGestionServeurAdministre* AGestion) = 0;
};

class IAbonneEvenementLoginServeurAdministre : public virtual IInterface
{
public:
  KV_INTERFACE("{09C52222-472F-46F2-9C2A-C4B98436B408}")
  virtual void SurMemorisationLogin(const TypeLoginChiffre& ALoginChiffre) = 0;
  virtual void SurServeurBaseUtilisateursPret() = 0;
  virtual void SurReussiteLogin(const TypeLoginChiffre& ALoginChiffre, const TGUID& AIdSession,
                                std::uint32_t AIdentUtilisateur) = 0;
  virtual void SurDeLogin(bool ASurVerrouillage) = 0;
};

class IGestionServeurAdministre : public virtual IInterface
{
public:
  KV_INTERFACE("{C3BF25EA-B84B-4C8A-83C9-A40FDB5EC8A8}")
  virtual TListeAbonnesInterface<IAbonneGestionServeurAdministre>& AbonnesGestion() = 0;
  virtual std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() = 0;
};

class TGestionServeurAdministre : public TEntiteAdministrable, public virtual IGestionServeurAdministre
{
  KV_CLASSE(TGestionServeurAdministre, TEntiteAdministrable)
  KV_INTERFACES(IGestionServeurAdministre)
  // AGenreApplicationServeur: what the server is expected to be (the relay: 3).
  TGestionServeurAdministre(IVerrouillageAdministrationAuthentification* AVerrouillage,
                            IGestionTraitementDiffere* ATraitementsDifferes,
                            IInformationApplication* AInformationApplicationConsole,
                            bool ACreationSuperAdministrateurProposee, std::string ANomIcone, std::string ANomIcone64,
                            TypeGenreApplicationKovalin AGenreApplicationServeur, IAttente* AAttente);
  ~TGestionServeurAdministre() override;

  // The base's, then the session instanciators, the display refresh companion and the
  // main action.
  void AfterConstruction() override;

  // IGestionServeurAdministre
  TListeAbonnesInterface<IAbonneGestionServeurAdministre>& AbonnesGestion() override { return FAbonnesGestion; }
  TListeAbonnesInterface<IAbonneEvenementLoginServeurAdministre>& AbonnesLogin() { return FAbonnesLogin; }

  IInformationApplication* InformationApplicationConsole() const { return FInformationApplicationConsole.get(); }
  IInformationApplication* InformationApplicationAttendue() const { return FInformationApplicationAttendue.get(); }
  IAttente* Attente() const { return FAttente.get(); }
  // The calls in flight to the server and who hears of its parts' changes.
  TEtatServeurAdministre& Etat() const { return *FEtatAppels; }
  const std::string& DerniereErreur() const { return FDerniereErreur; }
  void SetDerniereErreur(std::string AErreur) { FDerniereErreur = std::move(AErreur); }
  bool CreationSuperAdministrateurProposee() const { return FCreationSuperAdministrateurProposee; }
  bool EstAdministrateurWindows() const { return FEstAdministrateurWindows; }
  IMemorisationJetonLogin* MemorisationJeton() const { return FMemorisationJeton.get(); }
  TGestionSessionsUtilisateurs& GestionSessions() const { return *FGestionSessions; }
  const TypeLoginChiffre& DernierLogin() const { return FDernierLogin; }
  void SetDernierLogin(const TypeLoginChiffre& ALogin) { FDernierLogin = ALogin; }
  TAction* ActionPrincipale() const { return FActionPrincipale.get(); }
  const std::string& CheminExecutable() const { return FCheminExecutable; }
  void SetCheminExecutable(std::string AChemin) { FCheminExecutable = std::move(AChemin); }

  // The remembered session credentials, kept enciphered for a silent re-login.
  bool MemoriserIdentifiants(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse);
  bool ExtraireIdentifiants(TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AMotDePasse);

  // Server-driven progress windows.
  bool ProgressionVisible() const;
  void MasquerProgressions();
  std::unordered_map<TGUID, TRef<IProgression>, THachageGUID>& Progressions() { return FProgressions; }

  // Raises the proxy list's "service not published" error naming the GUID.
  TRef<IInterface> GetService(const TGUID& AGuid);
  template <class I>
  TRef<I> GetService()
  {
    return Supports<I>(GetService(I::IID));
  }
  template <class I>
  bool TryGetService(TRef<I>& AService)
  {
    TRef<IInterface> s;
    if (!TryGetService(I::IID, s)) return false;
    AService = Supports<I>(s);
    return AService != nullptr;
  }

  // Notifies SurModificationLibelles only when one of them changed.
  void SetLibelles(const std::string& ANom, const std::string& ADescriptif);
  void SaisirLibelles();
  bool EstInaccessible();
  void AffecterInformationApplication(IInformationApplication* AInformation);
  void AffecterVersionServeur(const TypeVersion& AVersion, bool AOption1, bool AOption2);
  bool VerifierCompatibilite(IInformationApplication* AInformationServeur);
  void ArreterApplication();

  // TEntiteAdministrable
  void Verrouiller(bool AVerrouiller) override;
  bool EstAccessible() override { return !EstInaccessible(); }
  std::string GetMessageInaccessibilite() override;

  virtual void EnregistrerInstanciateursSessions() = 0;
  virtual void ActionPrincipaleUpdate(TAction* AAction) = 0;
  virtual void ActionPrincipaleExecute(TAction* AAction) = 0;
  virtual std::uint8_t GetEtatConnecte() { return ESA_Arrete; }
  virtual std::uint8_t GetEtat() = 0;
  virtual void GetTexteEtat(std::string& ADiode, std::string& ATexte);
  virtual bool ServiceDisponible(const TGUID& AGuid) = 0;
  virtual bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) = 0;
  virtual TRef<IInterlocuteur> GetInterlocuteurServeur(std::int32_t AAttributs) = 0;
  // The user interrupted the pending calls ("Interrompre"): the periodic refresh calls the
  // server no more, and its screens say so, until the user asks again (Actualiser, F5)
  // or the server is seen to answer (a call answered, a new connection).
  void SuspendreActualisation();
  void ReprendreActualisation();
  // A forced refresh, which ends a suspension first.
  void Actualiser() override;
  // The entity leaves the console (removed, or the console stops): its pending calls are
  // cancelled, their completions dropped with what they hold, before anything of it goes.
  virtual void AnnulerAppels() { OublierAppels(); }

protected:
  // Updates the cached state and tells AbonnesGestion when it changed.
  std::uint8_t MemoriserEtat(std::uint8_t AEtat);
  // The entity goes: the completions of the calls still in flight are dropped.
  void OublierAppels();
  // The update client asked for the console's update (remote servers only; nil otherwise).
  virtual IClientSvcMajSecondaire* ClientMiseAJour() { return nullptr; }
  // Stops retrying the connection (a server newer than the console).
  virtual void DesactiverReconnexion() {}
  // After AffecterInformationApplication (the stop action's caption).
  virtual void ApresAffectationInformationApplication() {}
  std::string TexteIncompatibilite(IInformationApplication* AInformationServeur);

private:
  std::unique_ptr<TEtatServeurAdministre> FEtatAppels;
  TRef<IInformationApplication> FInformationApplicationConsole;
  TRef<IInformationApplication> FInformationApplicationAttendue;
  TypeVersion FVersionConsole;  // cut to its first two numbers
  TypePaysDistribution FPaysConsole{};
  TRef<IAttente> FAttente;
  std::string FDerniereErreur;
  bool FCreationSuperAdministrateurProposee;
  TypeLoginChiffre FDernierLogin;
  TypeLoginChiffre FLoginSession;
  TypeMotDePasseChiffre FMotDePasseSession;
  bool FIdentifiantsMemorises = false;
  bool FEstAdministrateurWindows = false;
  TRef<IMemorisationJetonLogin> FMemorisationJeton;
  TRef<TGestionSessionsUtilisateurs> FGestionSessions;
  std::uint8_t FEtat = ESA_Eteint;
  TListeAbonnesInterface<IAbonneGestionServeurAdministre> FAbonnesGestion;
  TListeAbonnesInterface<IAbonneEvenementLoginServeurAdministre> FAbonnesLogin;
  std::unordered_map<TGUID, TRef<IProgression>, THachageGUID> FProgressions;
  std::unique_ptr<TAction> FActionPrincipale;
  std::string FCheminExecutable;
  TypeGenreApplicationKovalin FGenreApplicationServeur;
};

// Companions every administered server creates, each with a plain back-reference.

// Rebuilds the tab strip when the display collection reports a change.
class TGestionActualisationMoteurAffichage : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TGestionActualisationMoteurAffichage, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  explicit TGestionActualisationMoteurAffichage(TEntiteAdministrable* AEntite);
  void Actualiser() override;

private:
  TEntiteAdministrable* FEntite;
};

// The progress windows the server opens in the console: only while an administrator is
// logged in (the entity unlocked); locking closes them.
class TAbonneNotificationsProgression : public TObjetInterfacable, public virtual IFabriqueProgressionAsync
{
  KV_CLASSE(TAbonneNotificationsProgression, TObjetInterfacable)
  KV_INTERFACES(IFabriqueProgressionAsync)
  explicit TAbonneNotificationsProgression(TGestionServeurAdministre* AGestion);

  void Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption) override;
  void Liberer(const TGUID& AIdentifiant) override;
  void Afficher(const TGUID& AIdentifiant) override;
  void Masquer(const TGUID& AIdentifiant) override;
  void SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte) override;
  void SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte) override;
  void SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur) override;
  void SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin) override;
  void SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax) override;
  void SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions) override;

  // Hides and forgets the windows (the entity goes).
  void Detacher() { FGestion = nullptr; }

private:
  IProgression* Trouver(const TGUID& AIdentifiant) const;
  TGestionServeurAdministre* FGestion;
};

class TAbonneAdministrationApplicatifServeur : public TObjetInterfacable,
                                               public virtual INotifieurCSAdministrationApplicatifServeur
{
  KV_CLASSE(TAbonneAdministrationApplicatifServeur, TObjetInterfacable)
  KV_INTERFACES(INotifieurCSAdministrationApplicatifServeur)
  explicit TAbonneAdministrationApplicatifServeur(TGestionServeurAdministre* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) override;
  void Detacher() { FGestion = nullptr; }

private:
  TGestionServeurAdministre* FGestion;
};

// Deferred treatments bound to an administered server.

class TTraitementDiffereDeverrouillerGestionServeurAdministre : public TTraitementDiffereAbonneEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereDeverrouillerGestionServeurAdministre, TTraitementDiffereAbonneEntiteAdministrable)
  // AFenetreMinimisee: whether the main window is minimised (asked at run time).
  TTraitementDiffereDeverrouillerGestionServeurAdministre(TGestionServeurAdministre* AGestion,
                                                          std::function<bool()> AFenetreMinimisee = {});

protected:
  void ExecuterSurEntite() override;

private:
  std::function<bool()> FFenetreMinimisee;
};

// Offers the console's update to the server's version.
class TTraitementDiffereMiseAJour : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereMiseAJour, TTraitementDiffere)
  TTraitementDiffereMiseAJour(const TypeVersion& AVersion, IClientSvcMajSecondaire* AClient, bool AFacultative);
  void Executer() override;

private:
  TypeVersion FVersion;
  TRef<IClientSvcMajSecondaire> FClient;
  bool FFacultative;
};

// Ends as soon as nothing is pending in the deferred-treatment manager, or after the
// delay since its creation.
class TConditionAttenteTraitementDiffere : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteTraitementDiffere, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionAttenteTraitementDiffere(IGestionTraitementDiffere* ATraitements, std::int64_t ADelai,
                                     THorlogeEntite AHorloge = {});
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

private:
  TRef<IGestionTraitementDiffere> FTraitements;
  std::int64_t FFin;
  THorlogeEntite FHorloge;
};
