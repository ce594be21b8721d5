// The low-level client of the update service: it opens the service's local channel as a
// peer, tells the service who the running program is, answers its questions, receives
// its notifications, keeps the program's update parameters in the settings file, plans
// the daily scheduled update and reconnects on its own. Its calls to the service complete
// later; nothing waits for the service, its connection included. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/administration/I_ClientSvcMaj.h"

class IServiceKovalin;
class IGestionAttenteMaxInterlocuteur;
class TGestionnaireInvocateursMultiples;
class TInterlocuteurServiceCommunication;
class TPointDAttacheClientSvcMaj;
class TNotificateurMajProgrammee;
class TObjInvocateurMultipleInterface;

KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_SvcMajNonConnecte,
                  "La connexion avec le service de mise à jour n'est pas établie.")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_SvcMajSansCapaciteMiseAJourMajeure,
                  "Le service de mise à jour est obsolète et ne permet pas des mises à jour majeures.")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_DossierInaccessible_S,
                  "Le service de mise à jour ne parvient pas à écrire dans le dossier %s.")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMajNonGraphiqueAvecBase_RS_ModeExclusif, "Le serveur est en mode usage exclusif.")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_VersionRefusee_SS,
                  "La version %s n'est pas une mise à jour de la version %s en cours : rien n'est demandé au service de mise à jour.")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_DemandeTelechargement_S, "Téléchargement de la version %s demandé au service de mise à jour")
KV_RESOURCESTRING(ImplClientBasNiveauSvcMaj_RS_DemandeInstallation_S, "Installation de la version %s demandée au service de mise à jour")

// Codes of the info record, by enumeration value.
std::string CodeProduitSvcMaj(TypeProduitKovalin AProduit);
std::string SuffixePlateformeSvcMaj(TypePlateforme APlateforme);
std::string NomComposantSvcMaj(TypeGenreApplicationKovalin AGenre);

// What the client works with besides its parameters.
struct TypeCollaborateursClientSvcMaj
{
  TRef<IInformationApplication> InformationApplication;
  TRef<IAttente> Attente;
  // The settings file in which the parameters live.
  TRef<IPersistanceParametresApplicatif> Persistance;
  // May be nil: then no service name is sent.
  TRef<IParametresServicesNT> ParametresServicesNT;
  // The process-wide multicast manager that carries the subscribers' events.
  TGestionnaireInvocateursMultiples* Evenements = nullptr;
  // Asks the application to end (the service installs an update).
  std::function<void()> TerminerApplication;
  // The service's name ("\\.\pipe\…"); tests give another.
  std::string NomTube;
  // Writes a line in the program's journal (download and install requests).
  std::function<void(const std::string&)> Journaliser;
};

class TClientBasNiveauSvcMaj : public TObjetInterfacable, public virtual IClientBasNiveauSvcMaj
{
  KV_CLASSE(TClientBasNiveauSvcMaj, TObjetInterfacable)
  KV_INTERFACES(IClientBasNiveauSvcMaj)
  TClientBasNiveauSvcMaj(TypeCollaborateursClientSvcMaj ACollaborateurs, const TypeParamClientSvcMaj& AParamDefaut,
                         IGestionAttenteMaxInterlocuteur* ATimeout, bool ADemarrer);
  ~TClientBasNiveauSvcMaj() override;

  // IClientBasNiveauSvcMaj
  TRef<IInformationApplication> GetInformationApplication() override;
  TypeParamClientSvcMaj GetParam() override { return FParam; }
  void SetParam(const TypeParamClientSvcMaj& AParam) override;
  bool GetConnecte() override { return FPret; }
  bool GetModeMaj() override { return FModeMaj; }
  TypeVersion GetMeilleureVersion() override { return FMeilleureVersion; }
  void SetMeilleureVersion(const TypeVersion& AVersion) override;
  bool GetMajEnAttente() override { return FMajEnAttente; }
  void SetMajEnAttente(bool AValeur) override;
  bool GetArretPourMajDemande() override { return FArretDemande; }
  void ChercherDerniereVersion(bool AForcerInterrogation, TFinSvcMaj<TypeVersion> AFin) override;
  void VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin) override;
  void TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override;
  void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin) override;
  void InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override;
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) override;
  void DroitDEcrireDans(const std::string& ACheminUnc, TFinSvcMaj<bool> AFin) override;
  void GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal, TFinSvcMaj<std::string> AFin) override;
  void InstallerVersionAEchoue(const TypeVersion& AVersion, std::int32_t AIntervalle, TFinSvcMaj<bool> AFin) override;
  void LaVersionEstInstallee(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin) override;
  void InstallerVersionMajeure(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin) override;
  bool ArretPossible(std::string& ARaisonRefus) override { return ArretPossible(false, ARaisonRefus); }
  void Demarrer() override;
  // The service's readiness awaited at most 3 s from the call.
  void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) override;
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
  void AjouterAbonne(IAbonneClientSvcMaj* AAbonne) override;
  void RetirerAbonne(IAbonneClientSvcMaj* AAbonne) override;

  // The HTTP client settings changed: a ready service re-reads them.
  void SurChangementConfigClientsHttp();
  // What GetInfoMaj answers.
  TypeInfoMajSvcMaj InfoMaj();
  IInterlocuteur* Interlocuteur() const;

  // Called by the companion objects.
  void SurConnexionService(IInterlocuteur* AInterlocuteur);
  void SurDeconnexionService();
  void SurPretAServir();
  void SurNouvelleVersionOctets(const TypeOctetsVersion& AVersion);
  void SurProgressionOctets(std::int32_t ATelecharge, std::int32_t ATailleTotale) { SurProgression(ATelecharge, ATailleTotale); }
  bool SurArretPossiblePourMaj(std::string& ARaisonRefus);
  void SurArretPourMaj(bool& ARelancer);
  void ConnecterConnecteur();

protected:
  virtual void SurNouvelleVersion(const TypeVersion& AVersion);
  virtual void SurProgression(std::int32_t, std::int32_t) {}
  virtual bool ArretPossible(bool ADemandeParServiceMaj, std::string& ARaisonRefus);

private:
  class TAbonneSvcMaj;
  class TAttenteConnexion;
  class TNotifClientSvcMaj;
  class TServiceClientSvcMaj;
  class TServiceReconnexion;

  // A guarded call of the service S (IServiceSvcMaj, or IServiceSvcMajMajeure when AMajeur):
  // refused at once, later, while the service is not ready; AFin gets the answer while this
  // client lives.
  template <class S, class R, class C, class... A, class... W>
  void Appeler(bool AMajeur, R (C::*AMethode)(A...), std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)> AFin,
               W&&... AValeurs);
  // A call whose answer only the journal hears.
  template <class R, class C, class... A, class... W>
  void Signaler(const char* AContexte, R (C::*AMethode)(A...), W&&... AValeurs);
  // The error a guarded call ends with now, or none.
  std::exception_ptr RefusService(bool AMajeur) const;
  // The readiness awaited: the waiters end (ready, gone, or their delay over).
  void TerminerAttentesConnexion();

  void ChargerParametres(const TypeParamClientSvcMaj& AParamDefaut);
  void RemplirInfoMaj();
  // True when the effective options or hour changed.
  bool AppliquerOptionsEffectives();
  void Replanifier();
  // Refuses a version that is not above the running one or not of its series.
  void VerifierVersionDemandee(const TypeVersion& AVersion);
  void Journaliser(const std::string& ATexte);
  std::string NomCommercial(const TypeVersion& AVersion);

  TypeCollaborateursClientSvcMaj FCollaborateurs;
  TypeParamClientSvcMaj FParam;
  std::uint32_t FIdProcessus = 0;
  bool FModeMaj = false;
  TypeInfoMajSvcMaj FInfoMaj;
  std::vector<std::string> FIDsProduit;
  std::string FMeilleurIDProduit;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteur;
  // The channel's end, which knows who answers on it.
  TRef<TPointDAttacheClientSvcMaj> FPoint;
  TRef<TAbonneSvcMaj> FAbonne;
  TRef<TNotifClientSvcMaj> FNotif;
  TRef<TServiceClientSvcMaj> FServiceClient;
  TRef<IServiceSvcMaj> FService;
  TRef<IServiceSvcMajMajeure> FServiceMajeur;
  // The service's image on the peer, from its connection to its disconnection.
  TRef<IInterlocuteur> FImageService;
  bool FPret = false;
  bool FArretDemande = false;
  TypeVersion FMeilleureVersion;
  bool FMeilleureVersionDisponible = false;
  TObjInvocateurMultipleInterface* FAbonnes = nullptr;
  TRef<TServiceReconnexion> FReconnexion;
  std::unique_ptr<TNotificateurMajProgrammee> FNotificateur;
  bool FMajEnAttente = false;
  std::vector<TRef<TAttenteConnexion>> FAttentesConnexion;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

class TClientBasNiveauSvcMajNonGraphique : public TClientBasNiveauSvcMaj
{
  KV_CLASSE(TClientBasNiveauSvcMajNonGraphique, TClientBasNiveauSvcMaj)
  TClientBasNiveauSvcMajNonGraphique(TypeCollaborateursClientSvcMaj ACollaborateurs, const TypeParamClientSvcMaj& AParamDefaut,
                                     bool ADemarrer);
};

// Refuses a stop for update while the server is in exclusive use.
class TClientBasNiveauSvcMajNonGraphiqueAvecBase : public TClientBasNiveauSvcMajNonGraphique
{
  KV_CLASSE(TClientBasNiveauSvcMajNonGraphiqueAvecBase, TClientBasNiveauSvcMajNonGraphique)
  using TClientBasNiveauSvcMajNonGraphique::TClientBasNiveauSvcMajNonGraphique;
  using TClientBasNiveauSvcMaj::ArretPossible;

protected:
  bool ArretPossible(bool ADemandeParServiceMaj, std::string& ARaisonRefus) override;
};

// The relay's defaults: automatic, at a fixed hour, 01:00, and at start-up.
TypeParamClientSvcMaj ParamClientSvcMajParDefaut();
