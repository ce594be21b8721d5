// The workstation's SMTP settings in the console's own settings file, "Config.xcfg" in
// the folder "Commun" of the maker's level of the data folder (here the user's XDG data
// folder: one file per user). Each strategy owns one node of the file ("ConfigSMTP",
// "InfoExpediteur"); earlier versions wrote both halves in "ParametresSMTP", which is
// still read when a node is missing and never written. The file holds enciphered
// credentials and tokens: it is written for its owner alone (0600). Every operation
// reopens the file. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/I_StrategiesParametresSMTP.h"

class IDossierSpecial;
class IListePersistanceParametresApplicatif;

KV_RESOURCESTRING(StrategiesParametresSMTPXCFG_RS_ErreurEcriture_S,
                  "Erreur lors de l'écriture du fichier stockant les paramètres SMTP.\r\n\r\nVeuillez vérifier que "
                  "vous avez les droits nécessaires sur le répertoire :\r\n%s")

// Directs the strategies, when it answers true, to the settings document of the
// application level instead of "Config.xcfg".
class ISourceStrategiesParametresSMTP : public virtual IInterface
{
public:
  KV_INTERFACE("{0E4F3B61-6C2A-4D7E-9A0B-58C1D2E3F4A5}")
  virtual bool UtiliserParametresApplication() = 0;
};

// The stored form of a token's expiry: the UTC time stamp "yyyy-mm-ddThh:nn:ss.zzzZ"
// (24 characters) of a tick-clock instant, and back. Reading accepts only that shape and
// raises EConvertError otherwise. The offset between the clocks is kept while it stays
// within a second, so that an expiry read twice is the same instant.
std::string ExpirationEnTexteUtc(std::int64_t ATick);
std::int64_t TexteUtcEnExpiration(const std::string& ATexte);

class TStrategieConfigSMTPXCFG : public TObjetInterfacable, public virtual IStrategieConfigSmtp
{
  KV_CLASSE(TStrategieConfigSMTPXCFG, TObjetInterfacable)
  KV_INTERFACES(IStrategieConfigSmtp)
  // ASource may be nil (the console gives none).
  TStrategieConfigSMTPXCFG(IInterface* ASource, IDossierSpecial* ADossierSpecial,
                           IListePersistanceParametresApplicatif* AListe);

  // IStrategieConfigSmtp
  TypeConfigSmtp Lire() override;
  void Ecrire(const TypeConfigSmtp& AConfig) override;

private:
  TRef<IInterface> FSource;
  TRef<IDossierSpecial> FDossierSpecial;
  TRef<IListePersistanceParametresApplicatif> FListe;
};

class TStrategieComptesExpediteurXCFG : public TObjetInterfacable, public virtual IStrategieComptesExpediteur
{
  KV_CLASSE(TStrategieComptesExpediteurXCFG, TObjetInterfacable)
  KV_INTERFACES(IStrategieComptesExpediteur)
  TStrategieComptesExpediteurXCFG(IInterface* ASource, IDossierSpecial* ADossierSpecial,
                                  IListePersistanceParametresApplicatif* AListe);

  // IStrategieComptesExpediteur
  TypeComptesExpediteur Lire() override;
  void Ecrire(const TypeComptesExpediteur& AComptes) override;

private:
  TRef<IInterface> FSource;
  TRef<IDossierSpecial> FDossierSpecial;
  TRef<IListePersistanceParametresApplicatif> FListe;
};

// "Config.xcfg" of the special folders (its folder created when missing).
std::string FichierParametresSMTPXCFG(IDossierSpecial* ADossierSpecial);
