// The relay's handling of its link to the main server: the link's events become the
// link cycle's states and the administrator's messages, and the main server's
// disconnection notices are acted on, for the link itself or for a relayed program.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_ProprietaireClientServeur.h"

class IGestionMessagesEvenementsReseau;
class IInfosBasePublieeServeur;
class INotifieurMessagesServeur;
class TGestionDeconnexionApplicatifClientZororo;
class TGestionnaireInvocateursMultiples;
class TKvClient;

KV_RESOURCESTRING(Module_ClientZororo_RS_ConnexionEnCours, "Connexion en cours ...")
KV_RESOURCESTRING(Module_ClientZororo_RS_LiaisonImpossible_SS, "Liaison impossible avec le serveur principal %s : %s")
KV_RESOURCESTRING(Module_ClientZororo_RS_AdresseInconnue_D, "adresse introuvable (erreur n° %d)")
KV_RESOURCESTRING(Module_ClientZororo_RS_MauvaisFormatDonnees_S, "Le serveur choisi n'est pas compatible avec %s.")
KV_RESOURCESTRING(Module_ClientZororo_RS_MauvaisFormatDonneesAvecRaison_SS,
                  "Le serveur choisi n'est pas compatible avec %s. (raison : \"%s\")")
KV_RESOURCESTRING(Module_ClientZororo_RS_ConnexionImpossible, "Connexion impossible")
KV_RESOURCESTRING(Module_ClientZororo_RS_ErreurReseauNonGeree,
                  "Le serveur n'est plus accessible (erreur n° %d).\r\nVeuillez vérifier :\r\n- le fonctionnement du "
                  "réseau,\r\n- le fonctionnement du serveur.")
KV_RESOURCESTRING(Module_ClientZororo_RS_ErreurReseau,
                  "Le serveur n'est plus accessible (erreur n° %d).\r\nVeuillez vérifier :\r\n- le fonctionnement du "
                  "réseau,\r\n- le fonctionnement du serveur.")
KV_RESOURCESTRING(Module_ClientZororo_RS_ErreurReseauTitre, "Erreur réseau")
KV_RESOURCESTRING(Module_ClientZororo_RS_ConnexionInterrompueTitre, "Connexion interrompue")
KV_RESOURCESTRING(Module_ClientZororo_RS_ErreurConnexion,
                  "Le serveur est introuvable (erreur n° %d).\r\nVeuillez vérifier :\r\n- les paramètres de connexion,\r\n- "
                  "l'état du serveur,\r\n- la configuration du  réseau.")
KV_RESOURCESTRING(Module_ClientZororo_RS_ErreurDNSFormat,
                  "Adresse de connexion inconnue (erreur n° %d).\r\nVeuillez vérifier :\r\n- les paramètres saisis,\r\n- la "
                  "configuration du réseau.")
KV_RESOURCESTRING(Module_ClientZororo_RS_ConnexionInterrompu,
                  "Votre connexion a été interrompue par l'administrateur système")
KV_RESOURCESTRING(Module_ClientZororo_RS_AdresseIpNonAutoriseeFormat,
                  "Vous n'êtes pas autorisé à lancer %s %s depuis cette machine.")
KV_RESOURCESTRING(Module_ClientZororo_RS_AdresseIpNonAutoriseeLeZororo, "Zororo")
KV_RESOURCESTRING(Module_ClientZororo_RS_Blacklistage,
                  "Vous avez dépassé le nombre de mauvaises identifications autorisées.\r\nVotre accès à la base est "
                  "momentanément suspendu.\r\nVeuillez patienter avant de vous reconnecter.")
KV_RESOURCESTRING(Module_ClientZororo_RS_BlacklistageTitre, "Accès à la base suspendu !")
KV_RESOURCESTRING(Module_ClientZororo_RS_ClientConnectionInterrompueAvantRedemarrage,
                  "Votre connexion a été interrompue par l'administrateur système avant remise en service.")
KV_RESOURCESTRING(UtilitairesCompatibiliteClientServeur_RS_VerifierParametres,
                  "Veuillez vérifier vos paramètres de connexion.")
KV_RESOURCESTRING(UtilitairesCompatibiliteClientServeur_RS_ProduitsIncompatibles_S, "Vous ne pouvez pas vous connecter à %s")
KV_RESOURCESTRING(UtilitairesCompatibiliteClientServeur_RS_ApplicationsIncompatibles_S,
                  "Vous ne pouvez pas vous connecter à %s")
KV_RESOURCESTRING(UtilitairesCompatibiliteClientServeur_RS_VersionsIncompatibles, "Télécharger la version compatible")
KV_RESOURCESTRING(UtilitairesCompatibiliteClientServeur_RS_VersionsIncompatiblesTitre, "Versions incompatibles")

// A wait message shown while the link is being made.
class IMessageAttente : public virtual IInterface
{
public:
  KV_INTERFACE("{95DCED34-9F6B-42A0-AD14-B613A8FCDBDA}")
  virtual void Afficher() = 0;
  virtual void Fermer() = 0;
};

// Makes wait messages (AGenre 2: a connection under way).
class IFournisseurMessageAttente : public virtual IInterface
{
public:
  KV_INTERFACE("{38437BA1-47A8-43B4-B095-9EA64226C9D8}")
  virtual TRef<IMessageAttente> CreerMessageAttente(std::int32_t AGenre, const std::string& ATexte) = 0;
};

// The client module of a program linked to a data server.
class IGestionClientDonnees : public virtual IGestionClient
{
public:
  KV_INTERFACE("{2F8D5B61-A07C-4E39-8B14-6C3E9D2A7F05}")
};

// Also the link's owner's rules (IProprietaireClientServeur): the relay's transport,
// which owns the link, passes the link's reports and questions on to it.
class TModuleClientZororo : public TObjetInterfacable,
                            public virtual IGestionClientDonnees,
                            public IProprietaireClientServeur
{
  KV_CLASSE(TModuleClientZororo, TObjetInterfacable)
  KV_INTERFACES(IGestionClient, IGestionClientDonnees)
  // Borrowed, outliving the module: AGestionnaireInvocateurs (the application's events)
  // and AClient (the link, whose events the module hears until it goes).
  // AFournisseurAttente: the relay gives none.
  TModuleClientZororo(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs, IFournisseurMessageAttente* AFournisseurAttente,
                      IGestionMessagesEvenementsReseau* AGestionMessages, INotifieurMessagesServeur* ANotifieurMessages,
                      TKvClient* AClient);
  ~TModuleClientZororo() override;

  void SetPortParDefaut(std::uint16_t APort);
  IInfosBasePublieeServeur* InfosBasePubliee() const;
  // The main server's notices, for the subscription that hears them.
  TGestionDeconnexionApplicatifClientZororo& GestionDeconnexion() const { return *FGestionDeconnexion; }

  // IGestionClient
  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) override;
  TKvClient* GetClient() override { return FClient; }
  std::uint64_t GetFinBlacklistage() override { return FFinBlacklistage; }
  TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override;
  void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs, bool AFermer) override;

  // IProprietaireClientServeur
  void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) override;
  std::optional<TypeCompatibiliteApplications> RappelCompatibilite(const TEnvoiHost& AHost,
                                                                  TypeCauseIncompatibiliteApplication& ACause) override
  {
    return SurVerificationHostServeur(AHost, ACause);
  }
  bool RappelHostServeurAccepte(const TEnvoiHostServeur& AHost) override { return SurReceptionHostServeur(AHost); }

  // The link's handlers, reachable for tests.
  void SurActivationLien();
  void SurDesactivationLien();
  void SurConnexionLien();
  // The wait message on show; nil when none.
  IMessageAttente* MessageAttente() const { return FMessageAttente.get(); }
  TypeCompatibiliteApplications SurVerificationHostServeur(const TEnvoiHost& AHost, TypeCauseIncompatibiliteApplication& ACause);
  bool SurReceptionHostServeur(const TEnvoiHostServeur& AHost);
  // An update for the server's record starts, and the record waits for its end.
  void SurMettreAJour(const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite, TDemandeMiseAJour& ADemande);
  void SurMauvaisFormatEchangeDonnees(const std::string& ANomCanal, const std::string& ARaison);
  void SurVersionServeurIncompatible(const TEnvoiHostServeur& AHost, TypeCauseIncompatibiliteApplication ACause);
  void SurErreurSocketTCP(TErrorEvent AErrorEvent, std::int32_t AErrorCode);
  void SurDeconnexionApplicatif(std::int32_t AIdentConnexion, TypeModeDeconnexionApplicatif AMode,
                                std::int64_t ADelaiAvantReconnexionMs);
  void SurDeconnexionLien();
  // Why the link last failed to reach the main server ("Connection refused"), empty once
  // it connects.
  const std::string& ErreurLien() const { return FErreurLien; }

private:
  void NoterErreurLien(const std::string& ACause);
  void SetEtatPersonnalisation(std::int32_t AEtat);
  void SignalerReseau(const std::string& AMessage, const std::string& ATitre);
  void SignalerServeur(const std::string& AMessage, const std::string& ATitre, bool AHTML);

  TRef<TGestionDeconnexionApplicatifClientZororo> FGestionDeconnexion;
  TKvClient* FClient;
  TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
  bool FMiseAJourEnCours = false;
  TRef<IGestionMessagesEvenementsReseau> FGestionMessages;
  TRef<INotifieurMessagesServeur> FNotifieurMessages;
  TRef<IFournisseurMessageAttente> FFournisseurAttente;
  TRef<IMessageAttente> FMessageAttente;
  std::uint64_t FFinBlacklistage = 0;
  TRef<IInfosBasePublieeServeur> FInfosBasePubliee;
  std::uint64_t FAbonnements[4] = {};
  std::string FErreurLien;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};
