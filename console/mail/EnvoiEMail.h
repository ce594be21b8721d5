// The console's side of mail sending, as far as the application object needs it: the
// Internet (SMTP) settings storage (StockageParametresInternet.h) with its settings editor,
// the manager of sending methods with its converter,
// its send guard and its asynchronous SMTP method, the fixed strategy of support mails,
// and the two serialisable results a server sends back. The sending itself and the
// settings editors come with the console's mail screens. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/mail/I_EditeurParametresEMails.h"
#include "console/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "console/mail/ParametresInternet.h"
#include "console/mail/StockageParametresInternet.h"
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

// Builds the components of a sending from the settings. The builders registered here do
// not build methods yet: until the sending methods come, CreerMethode leaves its result
// nil (and the sending's parameters are incomplete).
class TGestionnaireMethodeEnvoiEMail : public TObjetInterfacable, public virtual IGestionnaireMethodeEnvoiEMail
{
  KV_CLASSE(TGestionnaireMethodeEnvoiEMail, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireMethodeEnvoiEMail)
  TGestionnaireMethodeEnvoiEMail(TInstanciateurConvertisseurStandard* AConvertisseur,
                                 TInstanciateurProtectionEnvoi* AProtection);
  void AjouterConstructeur(TConstructeurMethodeEnvoi* AConstructeur) { FConstructeurs.emplace_back(AConstructeur); }
  const std::vector<TRef<TConstructeurMethodeEnvoi>>& Constructeurs() const { return FConstructeurs; }
  TInstanciateurProtectionEnvoi* Protection() const { return FProtection.get(); }

  // IGestionnaireMethodeEnvoiEMail
  void CreerMethode(TRef<IMethodeEnvoiEMail>&, const TypeParametresSmtp&) override {}
  void CreerConvertisseurEMail(TRef<IConvertisseurEMail>&, const TypeParametresSmtp&) override {}
  void CreerProtection(TRef<IProtectionEnvoi>&, const TypeParametresSmtp&) override {}
  void AjouterConstructeur(IConstructeurMethodeEnvoiEMail*) override {}

private:
  TRef<TInstanciateurConvertisseurStandard> FConvertisseur;
  TRef<TInstanciateurProtectionEnvoi> FProtection;
  std::vector<TRef<TConstructeurMethodeEnvoi>> FConstructeurs;
};

// The settings editor of older versions, registered in the storage. Its dialog comes with
// the console's mail screens, which give it here; without one nothing is validated.
class TAncienEditeurParametresEmails : public TObjetInterfacable, public virtual IEditeurParametresEMails
{
  KV_CLASSE(TAncienEditeurParametresEmails, TObjetInterfacable)
  KV_INTERFACES(IEditeurParametresEMails)
  TAncienEditeurParametresEmails(IExecuteurRequetesHttp* ASessions, IInformationApplication* AInformation,
                                 IAttente* AAttente);

  using TypeDialogue = std::function<bool(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire,
                                          std::uint8_t AOptions, TCustomTraceur* ATraceur)>;
  void DefinirDialogue(TypeDialogue ADialogue) { FDialogue = std::move(ADialogue); }

  // IEditeurParametresEMails
  bool Editer(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire, std::uint8_t AOptions,
              TCustomTraceur* ATraceur, IInterface* AComplement) override;
  bool Disponible() override { return true; }

private:
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IInformationApplication> FInformation;
  TRef<IAttente> FAttente;
  TypeDialogue FDialogue;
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
