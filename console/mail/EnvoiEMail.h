// The e-mail sending methods: the manager that builds the components of a sending from
// the SMTP settings (the method by its registered builders, the standard converter, the
// send guard of the maker's own accounts); with them what the application object sets up
// for mail: the settings storage (StockageParametresInternet.h) with its settings editor,
// the fixed strategy of support mails, and the two serialisable results a server sends
// back. The batch sender is EnvoiCourriersHtml.h; the SMTP method, MethodeSmtp.h.
// The converter makes one SMTP mail per HTML mail from the account in use (an imposed
// sender sends as "account via sender", the account as Reply-To). The guard and its
// instanciator judge an address by its domain alone, without case: a display name or
// further labels holding a maker's domain do not count.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/mail/I_ConstructeurMethodeEnvoiEMail.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"
#include "framework/core/TypeInfo.h"
#include "framework/mail/I_EditeurParametresEMails.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/mail/StockageParametresInternet.h"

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

// The maker's own mail domains, each with its leading "@".
const std::vector<std::string>& DomainesMailKovalin();
// The domain of AAdresse (what follows its last "@") is one of ADomaines, compared
// without regard to case. Only the address counts: a display name, or a maker's domain
// followed by more labels, proves nothing.
bool EstAdresseDesDomaines(std::string_view AAdresse, const std::vector<std::string>& ADomaines);

// Checks the recipients of the mails of a sending whose sender is one of the maker's
// own accounts: recipients outside the maker's domains are refused (strict guard) or
// submitted together to ConfirmerEnvoi.
class TProtectionEnvoi : public TObjetInterfacable, public virtual IProtectionEnvoi
{
  KV_CLASSE(TProtectionEnvoi, TObjetInterfacable)
  KV_INTERFACES(IProtectionEnvoi)
  explicit TProtectionEnvoi(bool AStricte, std::vector<std::string> ADomaines = DomainesMailKovalin());

  // IProtectionEnvoi
  bool Autoriser() override;
  void SetCourriers(const TListeCourriersHtml* ACourriers) override { FCourriers = ACourriers; }

  bool Stricte() const { return FStricte; }
  // AAdresses: the text forms of the outside recipients, sorted. True: send.
  virtual bool ConfirmerEnvoi(const std::vector<std::string>& AAdresses);

private:
  const TListeCourriersHtml* FCourriers = nullptr;
  bool FStricte;
  std::vector<std::string> FDomaines;
};

// A guard only for a sender account of the maker's domains; the base builds a strict one.
class TInstanciateurProtectionEnvoi : public TObjetInterfacable, public virtual IInstanciateurProtectionEnvoi
{
  KV_CLASSE(TInstanciateurProtectionEnvoi, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurProtectionEnvoi)
  explicit TInstanciateurProtectionEnvoi(std::vector<std::string> ADomaines = DomainesMailKovalin());

  // IInstanciateurProtectionEnvoi
  TRef<IProtectionEnvoi> Instancier(const TypeParametresSmtp& AParametres) override;

  virtual TRef<TProtectionEnvoi> CreerProtectionEnvoi();
  const std::vector<std::string>& Domaines() const { return FDomaines; }

private:
  std::vector<std::string> FDomaines;
};

// Turns composed HTML mails into SMTP mails, from the sender account in use of a copy of
// the settings: one SMTP mail per HTML mail, all dated alike.
class TConvertisseurEMail : public TObjetInterfacable, public virtual IConvertisseurEMail
{
  KV_CLASSE(TConvertisseurEMail, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurEMail)
  explicit TConvertisseurEMail(TypeParametresSmtp AParametresSmtp);

  // IConvertisseurEMail
  // AExpediteur with an address sends in its name: the account becomes the reply address.
  // The HTML mails are emptied as they are converted. AInhiberCopie: no copy is made here.
  TypeCourriersSmtp Convertir(const TListeCourriersHtml& ACourriers, const TypeNomEtAdresseEMail& AExpediteur,
                              bool AInhiberCopie) override;

private:
  TypeParametresSmtp FParametresSmtp;
};

class TInstanciateurConvertisseurStandard : public TObjetInterfacable, public virtual IInstanciateurConvertisseurEMail
{
  KV_CLASSE(TInstanciateurConvertisseurStandard, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurConvertisseurEMail)
  TInstanciateurConvertisseurStandard() : TObjetInterfacable(true) {}

  // IInstanciateurConvertisseurEMail
  TRef<IConvertisseurEMail> Instancier(const TypeParametresSmtp& AParametres) override;
};

// A builder the manager asks, in registration order, for the method of some settings.
class TConstructeurMethodeEnvoiEMail : public TObjetInterfacable, public virtual IConstructeurMethodeEnvoiEMail
{
  KV_CLASSE(TConstructeurMethodeEnvoiEMail, TObjetInterfacable)
  KV_INTERFACES(IConstructeurMethodeEnvoiEMail)
  TConstructeurMethodeEnvoiEMail() : TObjetInterfacable(true) {}
};

// Builds the components of a sending from the settings: the method by the first builder
// that accepts them (none: left nil, and the sending's parameters are incomplete), the
// converter, and the guard when there is a guard instanciator.
class TGestionnaireMethodeEnvoiEMail : public TObjetInterfacable, public virtual IGestionnaireMethodeEnvoiEMail
{
  KV_CLASSE(TGestionnaireMethodeEnvoiEMail, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireMethodeEnvoiEMail)
  // AInstanciateurProtection may be nil: no guard.
  TGestionnaireMethodeEnvoiEMail(IInstanciateurConvertisseurEMail* AInstanciateurConvertisseur,
                                 IInstanciateurProtectionEnvoi* AInstanciateurProtection);
  ~TGestionnaireMethodeEnvoiEMail() override;

  // IGestionnaireMethodeEnvoiEMail
  void CreerMethode(TRef<IMethodeEnvoiEMail>& AMethode, const TypeParametresSmtp& AParametres) override;
  void CreerConvertisseurEMail(TRef<IConvertisseurEMail>& AConvertisseur, const TypeParametresSmtp& AParametres) override;
  void CreerProtection(TRef<IProtectionEnvoi>& AProtection, const TypeParametresSmtp& AParametres) override;
  void AjouterConstructeur(IConstructeurMethodeEnvoiEMail* AConstructeur) override;

  // The three components of a sending with these settings.
  TypeParametresEmail CreerParametresEmail(const TypeParametresSmtp& AParametres);
  const std::vector<TRef<IConstructeurMethodeEnvoiEMail>>& Constructeurs() const { return FConstructeurs; }
  IInstanciateurConvertisseurEMail* InstanciateurConvertisseur() const { return FInstanciateurConvertisseur.get(); }
  IInstanciateurProtectionEnvoi* InstanciateurProtection() const { return FInstanciateurProtection.get(); }

private:
  std::vector<TRef<IConstructeurMethodeEnvoiEMail>> FConstructeurs;
  TRef<IInstanciateurConvertisseurEMail> FInstanciateurConvertisseur;
  TRef<IInstanciateurProtectionEnvoi> FInstanciateurProtection;
};

