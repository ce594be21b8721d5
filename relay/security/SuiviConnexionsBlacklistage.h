// The readable trace of the relay's TCP clients: every 30 minutes (10 at the highest
// security level, never at level 1) a timer on the event loop appends the table of the
// blacklisting's entities to the daily HTML file "connexions_zororo/yyyy-mm-dd.log", under
// an exclusive flock, the clients' texts escaped. The relay removes those files itself, by
// the day their name carries, past JOURS_SUIVI_CONSERVES: a rotation by the files' age
// (logrotate -f ignores it) would take the day it writes and the day it reads back. Beside it, the presence-request
// settings of the security level, the admission of presence requests by their count in
// the current second (with the limitation's delay), and the moments at which the server
// was saturated.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/JournalCommun.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeDateTime.h"

class IBoucleEvenements;
class TBlackListageClientServeur;

// Days of follow-up kept before today's.
inline constexpr int JOURS_SUIVI_CONSERVES = 31;
class TXiEvenementLimitationDemandeDePresence;

struct TypeEvenementLimitationDemandeDePresence
{
  TDateTime HeureEvenement;
};

class TLimitationDemandeDePresence : public TObject
{
  KV_CLASSE(TLimitationDemandeDePresence, TObject)
  TLimitationDemandeDePresence();
  ~TLimitationDemandeDePresence() override;

  std::uint32_t NombreSignalerPresenceParSecondeMaximum() const { return FNombreSignalerPresenceParSecondeMaximum; }
  void SetNombreSignalerPresenceParSecondeMaximum(std::uint32_t A) { FNombreSignalerPresenceParSecondeMaximum = A; }
  std::uint32_t DelaiLimitationPourLesDemandesDePresenceEnSecondes() const
  {
    return FDelaiLimitationPourLesDemandesDePresenceEnSecondes;
  }
  void SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(std::uint32_t A)
  {
    FDelaiLimitationPourLesDemandesDePresenceEnSecondes = A;
  }
  // The settings of a security level (1 to 4; any other leaves them).
  void AppliquerNiveauSecurite(std::int32_t ANiveau);

  // Admission of one presence request at AMaintenantUtcMs (milliseconds since 1601, UTC):
  // beyond the maximum of one second the server is saturated, which is recorded once, and
  // the requests are refused for the delay of the level (the rest of the second when 0).
  bool AutoriserSignalerPresence(std::int64_t AMaintenantUtcMs);
  bool AutoriserSignalerPresence();
  bool SignalerPresenceEnLimitation() const { return FSignalerPresenceEnLimitation; }
  TDateTime DateSortieLimitationSignalerPresence() const { return FDateSortieLimitationSignalerPresence; }

  // Most recent first.
  std::vector<double> ListeEvenementsLimitationDemandeDePresence() const;
  void AjouterEvenementLimitation(TDateTime AHeure);
  // Empty when the server was never saturated.
  std::string ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence() const;

private:
  std::uint32_t FNombreSignalerPresenceParSecondeMaximum = 5;
  std::uint32_t FDelaiLimitationPourLesDemandesDePresenceEnSecondes = 10;
  std::uint32_t FNombreSignalerPresenceDansSecondeCourante = 0;
  std::uint16_t FSecondeCourantePourSignalerPresence = 0;
  bool FSignalerPresenceEnLimitation = false;
  TDateTime FDateSortieLimitationSignalerPresence;
  std::unique_ptr<TXiEvenementLimitationDemandeDePresence> FTableEvenementLimitationDemandeDePresence;
};

// Owned by the follower of the channels, not reference-counted.
class TGestionLogBlackListage : public TObjetInterfacable, public virtual IFournisseurLogStatistiques
{
  KV_CLASSE(TGestionLogBlackListage, TObjetInterfacable)
  KV_INTERFACES(IFournisseurLogStatistiques)
  using THorlogeDate = std::function<std::time_t()>;

  // ANiveau reads the follower's security level. The timer runs on ABoucle (the main
  // loop when null); AHorloge stands for the wall clock (tests).
  TGestionLogBlackListage(std::function<std::int32_t()> ANiveau, TBlackListageClientServeur* AMoteur,
                          TLimitationDemandeDePresence* ALimitation, const std::string& ARepertoire,
                          const std::string& ASousDossier, IBoucleEvenements* ABoucle = nullptr, THorlogeDate AHorloge = {});
  ~TGestionLogBlackListage() override;

  // Sets the timer from the security level.
  void ReglerMinuterie();
  bool MinuterieActive() const { return FMinuterieActive; }
  std::int64_t IntervalleMinuterie() const { return FIntervalle; }
  std::string NomFichierDuJour(std::time_t ADate) const;
  // One block appended to today's file (the timer's work); the first of a day removes the
  // days past those kept.
  void EcrireSuiviConnexions();
  // Removes the files "yyyy-mm-dd.log" of the folder whose day is more than
  // JOURS_SUIVI_CONSERVES days before today; any other file stays. Also at construction.
  void PurgerSuivi();

  std::vector<std::string> FichiersAStatistiquer() override;
  std::string NomStatistiques() override { return "ConnexionsTCP"; }

private:
  void Programmer();
  void Annuler();
  std::time_t Maintenant() const { return FHorloge ? FHorloge() : std::time(nullptr); }

  std::function<std::int32_t()> FNiveau;
  TBlackListageClientServeur* FMoteur;
  TLimitationDemandeDePresence* FLimitation;
  std::string FRepertoire;
  std::string FSousDossier;
  IBoucleEvenements* FBoucle;
  THorlogeDate FHorloge;
  std::int64_t FIntervalle = 1800000;
  bool FMinuterieActive = false;
  std::uint64_t FMinuterie = 0;
};

// Texts of times and dates as the follow-up writes them: "hh:nn:ss", "dd/mm/yyyy".
std::string HeureLocaleSuivi(std::time_t AInstant);
std::string DateCourteSuivi(std::time_t AInstant);
