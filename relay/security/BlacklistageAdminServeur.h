// The console-login blacklisting: a console machine (known by the identifier its
// identity document carries) and the network address it calls from each get a count of
// failed logins; over its threshold either one refuses the attempt for a delay that
// doubles at each new blacklisting, from 3 up to 30 minutes, and a record idle for 30
// minutes is forgotten. Kept in memory only. Each blacklisting is one "SECURITE" event;
// the detail goes to "Journaux/BlacklistageAdmin/". Consulted at every console login.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/I_Interlocuteur.h"

class IAdminJournalEvenement;
class ICustomJournal;
class IDossierSpecial;

KV_RESOURCESTRING(BlacklistageAdminServeur_RS_PosteBlackliste,
                  "Poste blacklisté %0:d minutes (%1:s). Informations sur le poste :")

class IBlacklistageAdminServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{7122E85B-FE0A-43C5-8689-1EA2469CF432}")
  virtual bool AutoriserTentative(const TGUID& AIdBlacklistage, const TypeInfoItineraire& AItineraire) = 0;
  virtual void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite) = 0;
};

struct TypeInfoDemandeAuthentification
{
  std::string StrIdBlacklistage;
  std::string StrInfoItineraire;
  std::int32_t NbEchecs = 0;
  std::int32_t SeuilBlacklistage = 3;
  std::int64_t TickDernierLogin = 0;
  std::int64_t DureeBlacklistage = 180000;
  // The key of the address record the machine's last allowed attempt came from (empty
  // for a local channel): its results count there too.
  std::string CleAdresse;
};

class TBlacklistageAdminServeur : public TObjetInterfacable, public virtual IBlacklistageAdminServeur
{
  KV_CLASSE(TBlacklistageAdminServeur, TObjetInterfacable)
  KV_INTERFACES(IBlacklistageAdminServeur)
  using THorloge = std::function<std::int64_t()>;

  // The log goes to "Journaux/BlacklistageAdmin.log" under the data folder of the
  // registered special folder.
  TBlacklistageAdminServeur(IAdminJournalEvenement* AJournal, IDossierSpecial* ADossierSpecial);
  // The log in ADossierJournaux; AHorloge in place of the tick count (tests).
  TBlacklistageAdminServeur(IAdminJournalEvenement* AJournal, const std::string& ADossierJournaux,
                            THorloge AHorloge = {});
  ~TBlacklistageAdminServeur() override;

  bool AutoriserTentative(const TGUID& AIdBlacklistage, const TypeInfoItineraire& AItineraire) override;
  void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite) override;

  // The route as the log and the journal show it.
  static std::string TexteItineraire(const TypeInfoItineraire& AItineraire);
  // The key under which the route's remote TCP address is counted; empty when the
  // caller came by a channel without address.
  static std::string CleAdresseItineraire(const TypeInfoItineraire& AItineraire);

private:
  std::int64_t Maintenant() const;
  void Purger();
  void Journaliser(const std::string& ATexte);

  std::map<std::string, TypeInfoDemandeAuthentification> FDemandes;
  TRef<IAdminJournalEvenement> FJournal;
  TRef<ICustomJournal> FLog;
  THorloge FHorloge;
};
