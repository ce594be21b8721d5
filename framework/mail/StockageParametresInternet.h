// The workstation's settings for sending e-mail (sender accounts and SMTP server), the
// single entry through which the console reads and writes them. The storage keeps them
// through a pair of strategies chosen at creation (kind 0: the settings file
// "Config.xcfg"; kind 1: the user's registry with import from mail clients), counts the
// changes of the server configuration, drives the OAuth2 token refresh and holds what a
// sending needs besides the settings (the send-method manager, the settings editor).
// Registered in the extension dictionary. GUI thread only.
#pragma once

#include <cstdint>

#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/mail/I_StrategiesParametresSMTP.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/mail/ServiceKovalinActualisationJetonsOAuthSmtp.h"

class IDossierSpecial;
class IEditeurParametresEMails;
class IExecuteurRequetesHttp;
class IGestionnaireMethodeEnvoiEMail;
class IListePersistanceParametresApplicatif;

// Kinds and option bits of a storage.
inline constexpr std::uint8_t GENRE_STOCKAGE_INTERNET_FICHIER = 0;
inline constexpr std::uint8_t GENRE_STOCKAGE_INTERNET_REGISTRE = 1;
// The editor hides the choice of the connected identity.
inline constexpr std::uint8_t OPT_STOCKAGE_INTERNET_EDITEUR_REDUIT = 2;
// The sender accounts are always read as sending from the console.
inline constexpr std::uint8_t OPT_STOCKAGE_INTERNET_SANS_ENVOI_SERVEUR = 4;

// Told after the sender accounts are written.
class INotificationEcritureComptesExpediteur : public virtual IInterface
{
public:
  KV_INTERFACE("{2B6D0E3F-7A41-4C58-9E2D-81F4A6B3C907}")
  virtual void SurEcritureComptes() = 0;
};

class IStockageParametresInternet : public virtual IInterface
{
public:
  KV_INTERFACE("{4A80024A-ABBA-407A-A938-2A403943EBA9}")
  // The components of a sending built from the stored settings. Incomplete settings raise
  // a silent EAbort; tokens to refresh first, an Exception; both before anything is built.
  virtual TypeParametresEmail GetParametresEmail() = 0;
  virtual TypeParametresSmtp LireParametresSmtp() = 0;
  // The sender accounts first: when they cannot be written the configuration is not.
  virtual void EcrireParametresSmtp(const TypeParametresSmtp& AParametres) = 0;
  virtual TypeInfoExpediteurSmtp GetInfoExpediteur() = 0;
  virtual TypeComptesExpediteur LireComptesExpediteur() = 0;
  virtual void EcrireComptesExpediteur(const TypeComptesExpediteur& AComptes) = 0;
  virtual TypeConfigSmtp LireConfigSmtp() = 0;
  virtual void EcrireConfigSmtp(const TypeConfigSmtp& AConfig) = 0;
  // Incremented each time the configuration read or written differs from the last one.
  virtual std::int32_t GetNumeroModificationConfig() = 0;
  virtual TypeEtatJetonsOAuthSmtp GetEtatMajJetons() = 0;
  // Nil puts back the storage kind's own strategy.
  virtual void SetStrategieComptesExpediteur(IStrategieComptesExpediteur* AStrategie) = 0;
  virtual void SetStrategieConfigSmtp(IStrategieConfigSmtp* AStrategie) = 0;
  virtual std::uint8_t GetOptions() = 0;
  virtual void SetNotificationEcritureComptes(INotificationEcritureComptesExpediteur* ANotification) = 0;
  virtual TRef<IGestionnaireMethodeEnvoiEMail> GetGestionnaireMethodeEnvoi() = 0;
  virtual void SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire) = 0;
  virtual TRef<IEditeurParametresEMails> GetEditeurParametres() = 0;
  virtual void SetEditeurParametres(IEditeurParametresEMails* AEditeur) = 0;
  virtual TRef<IInterface> GetComplementEditeur() = 0;
  virtual void SetComplementEditeur(IInterface* AComplement) = 0;
  // Asks the refresh service for the tokens' state; with AAttendre, waits while a refresh
  // runs (and so never answers ejoActualisationEnCours).
  virtual TypeEtatJetonsOAuthSmtp MettreAJourJetonsOAuth(bool AAttendre) = 0;
};

// Ends a wait once the refresh service has no request running; asked to stop the
// application, it stops the service once (when cancellable).
class TConditionFinDAttenteMajJetonsOAuthSmtp : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionFinDAttenteMajJetonsOAuthSmtp, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionFinDAttenteMajJetonsOAuthSmtp(IServiceKovalinActualisationJetonsOAuthSmtp* AService, bool AAnnulable);

  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

private:
  TRef<IServiceKovalinActualisationJetonsOAuthSmtp> FService;
  bool FAnnulable;
};

class TStockageParametresInternet : public TObjetInterfacable, public virtual IStockageParametresInternet
{
  KV_CLASSE(TStockageParametresInternet, TObjetInterfacable)
  KV_INTERFACES(IStockageParametresInternet)
  // ASessions: the program's HTTP sessions; AAttente: the blocking wait; ASource: nil or
  // the settings files' source (ISourceStrategiesParametresSMTP). AHorloge: the refresh
  // service's tick clock (empty: the machine's).
  TStockageParametresInternet(std::uint8_t AGenre, std::uint8_t AOptions, IDossierSpecial* ADossierSpecial,
                              IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                              IListePersistanceParametresApplicatif* AListe, IInterface* ASource = nullptr,
                              TypeHorlogeJetonsOAuth AHorloge = {});
  ~TStockageParametresInternet() override;

  // IStockageParametresInternet
  TypeParametresEmail GetParametresEmail() override;
  TypeParametresSmtp LireParametresSmtp() override;
  void EcrireParametresSmtp(const TypeParametresSmtp& AParametres) override;
  TypeInfoExpediteurSmtp GetInfoExpediteur() override;
  TypeComptesExpediteur LireComptesExpediteur() override;
  void EcrireComptesExpediteur(const TypeComptesExpediteur& AComptes) override;
  TypeConfigSmtp LireConfigSmtp() override;
  void EcrireConfigSmtp(const TypeConfigSmtp& AConfig) override;
  std::int32_t GetNumeroModificationConfig() override { return FNumeroModification; }
  TypeEtatJetonsOAuthSmtp GetEtatMajJetons() override { return FEtatMajJetons; }
  void SetStrategieComptesExpediteur(IStrategieComptesExpediteur* AStrategie) override;
  void SetStrategieConfigSmtp(IStrategieConfigSmtp* AStrategie) override;
  std::uint8_t GetOptions() override { return FOptions; }
  void SetNotificationEcritureComptes(INotificationEcritureComptesExpediteur* ANotification) override;
  TRef<IGestionnaireMethodeEnvoiEMail> GetGestionnaireMethodeEnvoi() override;
  void SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire) override;
  TRef<IEditeurParametresEMails> GetEditeurParametres() override;
  void SetEditeurParametres(IEditeurParametresEMails* AEditeur) override;
  TRef<IInterface> GetComplementEditeur() override { return FComplementEditeur; }
  void SetComplementEditeur(IInterface* AComplement) override { FComplementEditeur = AComplement; }
  TypeEtatJetonsOAuthSmtp MettreAJourJetonsOAuth(bool AAttendre) override;

  std::uint8_t Genre() const { return FGenre; }
  IServiceKovalinActualisationJetonsOAuthSmtp* ServiceActualisation() const { return FServiceActualisation.get(); }

private:
  void MettreAJourCache(const TypeConfigSmtp& AConfig);
  TRef<IStrategieComptesExpediteur> StrategieComptesParDefaut();
  TRef<IStrategieConfigSmtp> StrategieConfigParDefaut();

  std::int32_t FNumeroModification = 0;
  TypeConfigSmtp FCacheConfig;
  TypeEtatJetonsOAuthSmtp FEtatMajJetons = ejoEnvoiParServeur;
  TRef<IStrategieComptesExpediteur> FStrategieComptes;
  TRef<IStrategieConfigSmtp> FStrategieConfig;
  std::uint8_t FGenre;
  std::uint8_t FOptions;
  TRef<IInterface> FSource;
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  TRef<IServiceKovalinActualisationJetonsOAuthSmtp> FServiceActualisation;
  TRef<INotificationEcritureComptesExpediteur> FNotificationEcriture;
  TRef<IGestionnaireMethodeEnvoiEMail> FGestionnaire;
  TRef<IEditeurParametresEMails> FEditeur;
  TRef<IInterface> FComplementEditeur;
  TRef<IDossierSpecial> FDossierSpecial;
  TRef<IListePersistanceParametresApplicatif> FListe;
};
