// The console-login blacklisting: a console machine (known by the identifier its
// identity document carries) and the network address it calls from each get a count of
// failed logins; over its threshold either one refuses the attempt for a delay that
// doubles at each new blacklisting, from 3 up to 30 minutes, and a record idle for 30
// minutes is forgotten. Kept in memory only. Each blacklisting is one "SECURITE" event
// whose first line says the address, the account, the failures and the delay, the machine's
// identifier and route following as detail; the log goes to "Journaux/BlacklistageAdmin/".
// Consulted at every console login.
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
// The event's first line, for people: the pattern above with the caller's address, then
// these; the machine's identifier and its route follow on the next lines, as detail.
KV_RESOURCESTRING(BlacklistageAdminServeur_RS_Echecs_DS, "%0:d échecs de connexion, compte %1:s.")
KV_RESOURCESTRING(BlacklistageAdminServeur_RS_CompteInconnu, "inconnu")
KV_RESOURCESTRING(BlacklistageAdminServeur_RS_PosteLocal, "poste local")
KV_RESOURCESTRING(BlacklistageAdminServeur_RS_IdentifiantPoste_S, "Identifiant du poste : %s")

class IBlacklistageAdminServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{7122E85B-FE0A-43C5-8689-1EA2469CF432}")
  virtual bool AutoriserTentative(const TGUID& AIdBlacklistage, const TypeInfoItineraire& AItineraire) = 0;
  // ACompte: the account the attempt named when the relay knows it (empty otherwise).
  virtual void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite, const std::string& ACompte = {}) = 0;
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
  // The last account a failed attempt of the machine named.
  std::string DernierCompte;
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
  void SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite, const std::string& ACompte = {}) override;

  // The route as the log and the journal show it.
  static std::string TexteItineraire(const TypeInfoItineraire& AItineraire);
  // The key under which the route's remote TCP address is counted; empty when the
  // caller came by a channel without address.
  static std::string CleAdresseItineraire(const TypeInfoItineraire& AItineraire);

private:
  std::int64_t Maintenant() const;
  void Purger();
  // The journal's event for ABlackliste (the machine's record or its address's) crossing its
  // threshold; AMachine is the machine's own record.
  static std::string TexteEvenement(const TypeInfoDemandeAuthentification& ABlackliste,
                                    const TypeInfoDemandeAuthentification& AMachine);
  void Journaliser(const std::string& ATexte);

  std::map<std::string, TypeInfoDemandeAuthentification> FDemandes;
  TRef<IAdminJournalEvenement> FJournal;
  TRef<ICustomJournal> FLog;
  THorloge FHorloge;
};
