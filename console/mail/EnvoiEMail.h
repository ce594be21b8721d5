// The console's side of mail sending, as far as the application object needs it: the
// Internet (SMTP) settings storage, the manager of sending methods with its converter,
// its send guard and its asynchronous SMTP method, the fixed strategy of support mails,
// and the two serialisable results a server sends back. The sending itself and the
// settings editors come with the console's mail screens. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/mail/ParametresInternet.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"
#include "framework/core/TypeInfo.h"

class IAttente;
class IDossierSpecial;
class IExecuteurRequetesHttp;
class IInformationApplication;
class IListePersistanceParametresApplicatif;

// What one sending takes from the settings, until the storage builds the sending's
// components (TypeParametresEmail).
struct TypeParametresEMail
{
  std::string AdresseExpediteur;
  std::string NomExpediteur;
  bool EnvoyerSurLeServeur = false;
  TypeConfigSmtp ConfigSmtp;
};

// Option of a storage's editor: the backup-copy setting is hidden.
inline constexpr std::int32_t OPT_EDITEUR_SMTP_MASQUER_COPIE = 2;
// Option of a storage's creation passed on to its editor (as 1).
inline constexpr std::int32_t OPT_STOCKAGE_INTERNET_EDITEUR_REDUIT = 2;

// Confirms the addresses of a sending before they are used.
class TProtectionEnvoi : public TObject
{
  KV_CLASSE(TProtectionEnvoi, TObject)
  TProtectionEnvoi() = default;
  virtual bool ConfirmerAdresses(const std::vector<std::string>& AAdresses);
};

class TInstanciateurProtectionEnvoi : public TObjetInterfacable
{
  KV_CLASSE(TInstanciateurProtectionEnvoi, TObjetInterfacable)
  TInstanciateurProtectionEnvoi() : TObjetInterfacable(true) {}
  // A guard for one sending, owned by the caller.
  virtual TProtectionEnvoi* Creer();
};

// Turns a mail into what a method sends.
class TInstanciateurConvertisseurStandard : public TObjetInterfacable
{
  KV_CLASSE(TInstanciateurConvertisseurStandard, TObjetInterfacable)
  TInstanciateurConvertisseurStandard() : TObjetInterfacable(true) {}
};

class TConstructeurMethodeEnvoi : public TObjetInterfacable
{
  KV_CLASSE(TConstructeurMethodeEnvoi, TObjetInterfacable)
  TConstructeurMethodeEnvoi() : TObjetInterfacable(true) {}
  virtual std::string Nom() const = 0;
};

class TGestionnaireMethodeEnvoiEMail : public TObjetInterfacable
{
  KV_CLASSE(TGestionnaireMethodeEnvoiEMail, TObjetInterfacable)
  TGestionnaireMethodeEnvoiEMail(TInstanciateurConvertisseurStandard* AConvertisseur,
                                 TInstanciateurProtectionEnvoi* AProtection);
  void AjouterConstructeur(TConstructeurMethodeEnvoi* AConstructeur) { FConstructeurs.emplace_back(AConstructeur); }
  const std::vector<TRef<TConstructeurMethodeEnvoi>>& Constructeurs() const { return FConstructeurs; }
  TInstanciateurProtectionEnvoi* Protection() const { return FProtection.get(); }

private:
  TRef<TInstanciateurConvertisseurStandard> FConvertisseur;
  TRef<TInstanciateurProtectionEnvoi> FProtection;
  std::vector<TRef<TConstructeurMethodeEnvoi>> FConstructeurs;
};

class IStockageParametresInternet : public virtual IInterface
{
public:
  KV_INTERFACE("{0C6E9C3C-3E1B-4B7B-9D0B-6F8A61D2B6E4}")
  virtual TypeParametresSmtp LireParametres() = 0;
  virtual void EcrireParametres(const TypeParametresSmtp& AParametres) = 0;
  // Nil detaches the manager (at the application's stop).
  virtual void SetGestionnaireMethodeEnvoi(TGestionnaireMethodeEnvoiEMail* AGestionnaire) = 0;
  virtual TGestionnaireMethodeEnvoiEMail* GestionnaireMethodeEnvoi() = 0;
  // The SMTP settings editor on AParametres (changed in place); True when the user validates.
  // ATraceur: a tracer, or nil.
  virtual bool EditerParametresSmtp(TypeParametresSmtp& AParametres, IExecuteurRequetesHttp* ASessions,
                                    IAttente* AAttente, IInterface* ATraceur, std::int32_t AOptions) = 0;
  // The two services the editor is given.
  virtual IExecuteurRequetesHttp* Sessions() = 0;
  virtual IAttente* Attente() = 0;
  // The options the storage was created with.
  virtual std::vector<std::int32_t> OptionsCreation() = 0;
  // Brings the OAuth tokens up to date, waiting for a refresh in progress.
  virtual void ActualiserJetonsOAuth() = 0;
  virtual bool EchecActualisationJetonsOAuth() = 0;
  virtual void RemplirParametresEMail(TypeParametresEMail& AParametres) = 0;
};

// The settings editor of older versions, kept for the storage.
class TAncienEditeurParametresEmails : public TObjetInterfacable
{
  KV_CLASSE(TAncienEditeurParametresEmails, TObjetInterfacable)
  TAncienEditeurParametresEmails(IExecuteurRequetesHttp* ASessions, IInformationApplication* AInformation,
                                 IAttente* AAttente);

private:
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IInformationApplication> FInformation;
  TRef<IAttente> FAttente;
};

// Kind 0: the parameters live in memory until the console's mail screens give them a file.
// The settings editor and the OAuth refresh are given by those screens: without an editor
// nothing can be validated; without OAuth accounts there is nothing to refresh.
class TStockageParametresInternet : public TObjetInterfacable, public virtual IStockageParametresInternet
{
  KV_CLASSE(TStockageParametresInternet, TObjetInterfacable)
  KV_INTERFACES(IStockageParametresInternet)
  TStockageParametresInternet(std::int32_t AGenre, IDossierSpecial* ADossierSpecial, IExecuteurRequetesHttp* ASessions,
                              IAttente* AAttente, IListePersistanceParametresApplicatif* AParametres,
                              TAncienEditeurParametresEmails* AEditeur, std::vector<std::int32_t> AOptions = {});
  ~TStockageParametresInternet() override;

  using TypeEditeurSmtp = std::function<bool(TypeParametresSmtp& AParametres, IExecuteurRequetesHttp* ASessions,
                                             IAttente* AAttente, IInterface* ATraceur, std::int32_t AOptions)>;
  void DefinirEditeurSmtp(TypeEditeurSmtp AEditeur) { FEditeurSmtp = std::move(AEditeur); }
  // Answers False when the refresh failed.
  void DefinirActualisationJetons(std::function<bool()> AActualisation) { FActualisation = std::move(AActualisation); }

  TypeParametresSmtp LireParametres() override { return FParametres; }
  void EcrireParametres(const TypeParametresSmtp& AParametres) override { FParametres = AParametres; }
  void SetGestionnaireMethodeEnvoi(TGestionnaireMethodeEnvoiEMail* AGestionnaire) override;
  TGestionnaireMethodeEnvoiEMail* GestionnaireMethodeEnvoi() override { return FGestionnaire.get(); }
  bool EditerParametresSmtp(TypeParametresSmtp& AParametres, IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                            IInterface* ATraceur, std::int32_t AOptions) override;
  IExecuteurRequetesHttp* Sessions() override { return FSessions.get(); }
  IAttente* Attente() override { return FAttente.get(); }
  std::vector<std::int32_t> OptionsCreation() override { return FOptions; }
  void ActualiserJetonsOAuth() override;
  bool EchecActualisationJetonsOAuth() override { return FEchecActualisation; }
  void RemplirParametresEMail(TypeParametresEMail& AParametres) override;
  std::int32_t Genre() const { return FGenre; }
  TAncienEditeurParametresEmails* Editeur() const { return FEditeur.get(); }

private:
  std::int32_t FGenre;
  TypeParametresSmtp FParametres;
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  std::vector<std::int32_t> FOptions;
  TypeEditeurSmtp FEditeurSmtp;
  std::function<bool()> FActualisation;
  bool FEchecActualisation = false;
  TRef<TAncienEditeurParametresEmails> FEditeur;
  TRef<TGestionnaireMethodeEnvoiEMail> FGestionnaire;
};

// How support mails leave: through the maker's web site, or by the SMTP settings.
KV_ENUM(TypeStrategieMethodeEnvoi, std::uint8_t, SME_Automatique, SME_ForcerEnvoiHttp, SME_ForcerEnvoiSmtp)

class TCalculateurStrategieApplicativeMethodeEnvoiCAStatique : public TObjetInterfacable
{
  KV_CLASSE(TCalculateurStrategieApplicativeMethodeEnvoiCAStatique, TObjetInterfacable)
  explicit TCalculateurStrategieApplicativeMethodeEnvoiCAStatique(TypeStrategieMethodeEnvoi AStrategie)
      : TObjetInterfacable(true), FStrategie(AStrategie)
  {
  }
  TypeStrategieMethodeEnvoi Strategie() const { return FStrategie; }

private:
  TypeStrategieMethodeEnvoi FStrategie;
};

// The process's strategy of support mails, set by the application object (nil: none).
TRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>& CalculateurStrategieMethodeEnvoiCA();

// Results of a sending a server reports.
class TResultatEnvoiMailServeur : public TObjetSerialisable
{
  KV_CLASSE(TResultatEnvoiMailServeur, TObjetSerialisable)
  explicit TResultatEnvoiMailServeur(TArgCompte AArg) : TObjetSerialisable(AArg) {}
};

class TResultatEnvoiCourrier : public TObjetSerialisable
{
  KV_CLASSE(TResultatEnvoiCourrier, TObjetSerialisable)
  explicit TResultatEnvoiCourrier(TArgCompte AArg) : TObjetSerialisable(AArg) {}
};
