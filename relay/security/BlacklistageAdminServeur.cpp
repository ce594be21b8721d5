/*
 * Limits repeated failed console logins by keeping one record per machine and one per remote
 * address in a single map. A login goes through two calls in order: AutoriserTentative refuses it
 * or creates and refreshes the records, then SignalerResultat counts its outcome on those same
 * records. Both start with Purger, which is what ends an expired refusal and drops idle records. A
 * refused attempt changes no count or time, so retrying during the delay doesn't prolong it.
 */
#include "relay/security/BlacklistageAdminServeur.h"

#include <algorithm>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/I_JournalEvenementsEtrangers.h"
#include "framework/application/CustomJournal.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/JournalCommun.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/Path.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"

KV_CLASSE_IMPL(TBlacklistageAdminServeur)

namespace
{
// Durations are in milliseconds, so a clock passed to the constructor must count in that unit too.
constexpr std::int64_t DELAI_OUBLI = 1800000;
constexpr std::int64_t DUREE_MAX = 1800000;
constexpr std::int32_t SEUIL_INITIAL = 3;
constexpr std::int64_t DUREE_INITIALE = 180000;
// Address keys cannot meet a GUID's braced text.
constexpr const char* PREFIXE_ADRESSE = "adresse ";

// Time plays no part here: a record refuses until Purger raises its threshold above its failures
// or erases it.
bool Refuse(const TypeInfoDemandeAuthentification& AInfo) { return AInfo.NbEchecs >= AInfo.SeuilBlacklistage; }
}  // namespace

TBlacklistageAdminServeur::TBlacklistageAdminServeur(IAdminJournalEvenement* AJournal, IDossierSpecial* ADossierSpecial)
    : TBlacklistageAdminServeur(AJournal, DossierJournauxApplication(ADossierSpecial))
{
}

TBlacklistageAdminServeur::TBlacklistageAdminServeur(IAdminJournalEvenement* AJournal,
                                                     const std::string& ADossierJournaux, THorloge AHorloge)
    : TObjetInterfacable(true), FJournal(AJournal), FHorloge(std::move(AHorloge))
{
  auto log = NouveauRef<TJournalHttpPeriodiqueSimple>("BlacklistageAdmin",
                                                      TPath::Combine({ADossierJournaux, "BlacklistageAdmin", ".log"}),
                                                      true, true, HJ_Local, true, 5, 0);
  // Journaliser uses FLog without a null test, so it has to be set before any other method runs.
  FLog = TRef<ICustomJournal>(static_cast<ICustomJournal*>(log.get()));
  FLog->SetActif(true);
}

TBlacklistageAdminServeur::~TBlacklistageAdminServeur() = default;

std::int64_t TBlacklistageAdminServeur::Maintenant() const { return FHorloge ? FHorloge() : TickCountActuel(); }

void TBlacklistageAdminServeur::Journaliser(const std::string& ATexte)
{
  // The log writer journals its own failures to the system journal.
  FLog->Ecrire(ATexte);
}

void TBlacklistageAdminServeur::Purger()
{
  // The keys are copied first because the loop erases from the map it would otherwise be walking.
  std::vector<std::string> cles;
  cles.reserve(FDemandes.size());
  for (const auto& [cle, info] : FDemandes) cles.push_back(cle);
  for (const std::string& cle : cles)
  {
    TypeInfoDemandeAuthentification& info = FDemandes.at(cle);
    const std::int64_t maintenant = Maintenant();
    // Forgetting is tested before release. Once the delay has reached its 30 minute maximum both
    // conditions become true at the same instant, so the record is erased and the machine or
    // address starts afresh.
    if (maintenant > info.TickDernierLogin + DELAI_OUBLI)
    {
      // Written before the erase, which destroys the record info refers to.
      Journaliser(Format("On oublie les méfaits du poste %s.", {info.StrIdBlacklistage}));
      FDemandes.erase(cle);
    }
    else if (Refuse(info) && maintenant > info.TickDernierLogin + info.DureeBlacklistage)
    {
      // The failures are kept and only one more is tolerated. After 3 failures against a threshold
      // of 3, the release sets the threshold to 4, and the next failure blacklists again, this
      // time for the doubled delay of 6 minutes, then 12, 24 and 30.
      info.SeuilBlacklistage = info.NbEchecs + 1;
      info.DureeBlacklistage = std::min(info.DureeBlacklistage * 2, DUREE_MAX);
      Journaliser(Format("Sortie de la blackliste (%d/%d) du poste %s.",
                         {info.NbEchecs, info.SeuilBlacklistage, info.StrIdBlacklistage}));
    }
  }
}

bool TBlacklistageAdminServeur::AutoriserTentative(const TGUID& AIdBlacklistage, const TypeInfoItineraire& AItineraire)
{
  // Needed before the counts are read, or a refusal whose delay has run out would still hold.
  Purger();
  const std::string cleMachine = AIdBlacklistage.ToString();
  const std::string adresse = CleAdresseItineraire(AItineraire);
  // The prefix keeps both kinds of key apart in the one map. An empty key means no address record,
  // and the loops skip it.
  const std::string cleAdresse = adresse.empty() ? std::string() : PREFIXE_ADRESSE + adresse;

  // Either count over its threshold refuses; a refusal touches no record.
  bool autorise = true;
  // The loop goes on after a first refusal so that the log names both records when both refuse.
  for (const std::string& cle : {cleMachine, cleAdresse})
  {
    if (cle.empty()) continue;
    const auto it = FDemandes.find(cle);
    if (it == FDemandes.end() || !Refuse(it->second)) continue;
    autorise = false;
    const TypeInfoDemandeAuthentification& info = it->second;
    Journaliser(
        Format("Refus (%d/%d) pour le poste %s.", {info.NbEchecs, info.SeuilBlacklistage, info.StrIdBlacklistage}));
  }
  if (!autorise) return false;

  const std::int64_t maintenant = Maintenant();
  std::string texteItineraire;
  bool texteFait = false;
  for (const auto& [cle, id] : {std::pair{cleMachine, cleMachine}, std::pair{cleAdresse, adresse}})
  {
    if (cle.empty()) continue;
    auto it = FDemandes.find(cle);
    if (it != FDemandes.end())
    {
      // An allowed attempt, even before its result is known, postpones the forgetting of the
      // record.
      it->second.TickDernierLogin = maintenant;
      continue;
    }
    // The route text is built only when a record is created, and once for both.
    if (!texteFait)
    {
      texteItineraire = TexteItineraire(AItineraire);
      texteFait = true;
    }
    TypeInfoDemandeAuthentification info;
    info.StrIdBlacklistage = id;
    info.StrInfoItineraire = texteItineraire;
    info.NbEchecs = 0;
    info.SeuilBlacklistage = SEUIL_INITIAL;
    info.TickDernierLogin = maintenant;
    info.DureeBlacklistage = DUREE_INITIALE;
    FDemandes.emplace(cle, info);
    Journaliser("Nouveau poste " + id + "\r\n" + texteItineraire);
  }
  // Replaced at each allowed attempt, so a machine that changes address has its next results
  // counted against the new one. The loop above has found or created this record, so at() finds
  // it.
  FDemandes.at(cleMachine).CleAdresse = cleAdresse;
  return true;
}

void TBlacklistageAdminServeur::SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite, const std::string& ACompte)
{
  Purger();
  const auto machine = FDemandes.find(AIdBlacklistage.ToString());
  // A result with no machine record, because no attempt was allowed or it has since been
  // forgotten, is ignored for the address as well.
  if (machine == FDemandes.end()) return;
  const std::string cleAdresse = machine->second.CleAdresse;
  if (!AReussite) machine->second.DernierCompte = ACompte;

  // One journal event per blacklisting of the caller, even when its machine and its
  // address cross their thresholds on the same result.
  bool evenementEcrit = false;
  for (const std::string& cle : {AIdBlacklistage.ToString(), cleAdresse})
  {
    if (cle.empty()) continue;
    const auto it = FDemandes.find(cle);
    if (it == FDemandes.end()) continue;
    TypeInfoDemandeAuthentification& info = it->second;
    // A success leaves the failures in place and raises the threshold by one, up to three above
    // them. With 2 failures and a threshold of 3, two successes bring it to 5 and a third changes
    // nothing.
    if (!AReussite) ++info.NbEchecs;
    else if (info.SeuilBlacklistage < info.NbEchecs + 3) ++info.SeuilBlacklistage;
    // The refusal delay runs from this moment, the last counted result.
    info.TickDernierLogin = Maintenant();
    Journaliser(Format(AReussite ? "Réussite login (%d/%d) sur le poste %s." : "Échec login (%d/%d) sur le poste %s.",
                       {info.NbEchecs, info.SeuilBlacklistage, info.StrIdBlacklistage}));
    if (Refuse(info) && !evenementEcrit && FJournal)
    {
      // A caller before its login: a flood of them is folded, counted under its address.
      const TypeInfoDemandeAuthentification& poste = FDemandes.at(AIdBlacklistage.ToString());
      const std::string source =
          poste.CleAdresse.empty() ? poste.StrIdBlacklistage : poste.CleAdresse.substr(std::string(PREFIXE_ADRESSE).size());
      JournaliserEvenementEtranger(FJournal.get(), "SECURITE", 1, source, "poste blacklisté", TexteEvenement(info, poste));
      evenementEcrit = true;
    }
  }
}

std::string TBlacklistageAdminServeur::TexteEvenement(const TypeInfoDemandeAuthentification& ABlackliste,
                                                      const TypeInfoDemandeAuthentification& AMachine)
{
  // Account and address come from the machine's record because an address record never has them
  // filled; the delay and failure count come from whichever record crossed its threshold.
  const std::string adresse = AMachine.CleAdresse.empty() ? LoadResString(BlacklistageAdminServeur_RS_PosteLocal)
                                                          : AMachine.CleAdresse.substr(std::string(PREFIXE_ADRESSE).size());
  const std::string compte = AMachine.DernierCompte.empty() ? LoadResString(BlacklistageAdminServeur_RS_CompteInconnu)
                                                            : "« " + AMachine.DernierCompte + " »";
  return Format(LoadResString(BlacklistageAdminServeur_RS_PosteBlackliste), {ABlackliste.DureeBlacklistage / 60000, adresse}) +
         " " + Format(LoadResString(BlacklistageAdminServeur_RS_Echecs_DS), {ABlackliste.NbEchecs, compte}) + "\r\n" +
         Format(LoadResString(BlacklistageAdminServeur_RS_IdentifiantPoste_S), {AMachine.StrIdBlacklistage}) + "\r\n" +
         AMachine.StrInfoItineraire;
}

std::string TBlacklistageAdminServeur::TexteItineraire(const TypeInfoItineraire& AItineraire)
{
  std::string texte;
  for (std::size_t i = 0; i < AItineraire.size(); ++i)
  {
    const TypeInfoEtapeItineraire& etape = AItineraire[i];
    std::string etapeTexte = etape.Nom;
    if (etape.EstInterlocuteur && etape.Interlocuteur)
    {
      // A step whose object is not a TInterlocuteur gives null here and is shown by its name
      // alone.
      const auto* reel = dynamic_cast<TInterlocuteur*>(etape.Interlocuteur.get());
      if (reel && reel->Isolation())
        if (TRef<IDOMDocument> document = etape.Interlocuteur->GetInfoProtection())
          etapeTexte += "\r\n" + TXMLUtils::DocumentEnChaine(document.get(), true);
    }
    texte += std::to_string(i) + " - " + etapeTexte + "\r\n";
  }
  return texte;
}

std::string TBlacklistageAdminServeur::CleAdresseItineraire(const TypeInfoItineraire& AItineraire)
{
  std::string nom, adresse;
  // Both the channel name and an address within it must be found; otherwise only the machine is
  // counted.
  if (!NomCanalDistant(AItineraire, nom) || !AdresseDistanteDeNomCanal(nom, adresse)) return {};
  return adresse;
}
