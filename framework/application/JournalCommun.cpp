#include "framework/application/JournalCommun.h"

#include <cstring>
#include <ctime>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ExceptionCourante.h"

KV_CLASSE_IMPL(TJournalHttpPeriodiqueSimple)
KV_CLASSE_IMPL(TJournalHttpPeriodiqueSimpleStats)

TJournalHttpPeriodiqueSimple::TJournalHttpPeriodiqueSimple(const std::string& ANom, const std::string& AFichier,
                                                           bool ACompterReferences, bool AUnFichierParJour,
                                                           std::uint8_t AGenreHorodatage, bool AAnnoncerBascule,
                                                           std::int32_t ATailleMaxMo, std::int32_t AParametre,
                                                           const std::string& ASuffixeAnnonce)
    : TCustomJournal(ANom, AFichier, 0, ACompterReferences, false, ATailleMaxMo, AParametre),
      FGenreHorodatage(AGenreHorodatage), FAnnoncerBascule(AAnnoncerBascule), FUnFichierParJour(AUnFichierParJour),
      FSuffixeAnnonce(ASuffixeAnnonce)
{
}

std::string TJournalHttpPeriodiqueSimple::NomFichierDe(std::int64_t AInstant)
{
  const std::time_t t = static_cast<std::time_t>(AInstant);
  std::tm l{};
  localtime_r(&t, &l);
  char tampon[16];
  std::strftime(tampon, sizeof tampon, FUnFichierParJour ? "%Y-%m-%d" : "%Y-%m", &l);
  return CheminFichier(tampon);
}

void TJournalHttpPeriodiqueSimple::EcrireLigne(const std::string& ATexte)
{
  try
  {
    const std::string indentation(static_cast<std::size_t>(FIndentation), ' ');
    std::string ligne;
    if (FGenreHorodatage == HJ_Aucun)
      ligne = indentation + ATexte;
    else
    {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      const std::time_t t = FHorloge ? static_cast<std::time_t>(Maintenant()) : ts.tv_sec;
      std::tm l{};
      localtime_r(&t, &l);
      char tampon[64];
      const int ms = static_cast<int>(ts.tv_nsec / 1000000);
      if (FGenreHorodatage == HJ_Local)
      {
        std::strftime(tampon, sizeof tampon, "%d/%m/%Y %H:%M:%S", &l);
        ligne.append(tampon).append(":").append(ms < 10 ? "00" : ms < 100 ? "0" : "").append(std::to_string(ms));
      }
      else
      {
        std::strftime(tampon, sizeof tampon, "%Y-%m-%dT%H:%M:%S", &l);
        char decalage[8];
        std::strftime(decalage, sizeof decalage, "%z", &l);
        char milli[8];
        std::snprintf(milli, sizeof milli, ".%03d", ms);
        ligne.append(tampon).append(milli);
        // "+0100" written "+01:00".
        if (std::strlen(decalage) == 5) ligne.append(decalage, 3).append(":").append(decalage + 3);
        else ligne.append(decalage);
      }
      ligne += " : " + indentation + ATexte;
    }
    EcrireDansFichier(ligne);
  }
  catch (...)
  {
    // Never into this journal again: its writer is what failed.
    SignalerExceptionCouranteJournalSysteme("Ligne de journal perdue", Nom());
  }
}

void TJournalHttpPeriodiqueSimple::SetActif(bool AValeur)
{
  const bool change = AValeur != FActif;
  FActif = AValeur;
  if (FAnnoncerBascule && change) EcrireLigne((AValeur ? "Trace activée" : "Trace désactivée") + FSuffixeAnnonce);
}

TJournalHttpPeriodiqueSimpleStats::TJournalHttpPeriodiqueSimpleStats(
    const std::string& ANom, const std::string& AFichier, const std::string& ANomStatistiques, bool ACompterReferences,
    bool AUnFichierParJour, std::uint8_t AGenreHorodatage, bool AAnnoncerBascule, std::int32_t ATailleMaxMo,
    std::int32_t AParametre, const std::string& ASuffixeAnnonce)
    : TJournalHttpPeriodiqueSimple(ANom, AFichier, ACompterReferences, AUnFichierParJour, AGenreHorodatage,
                                   AAnnoncerBascule, ATailleMaxMo, AParametre, ASuffixeAnnonce),
      FNomStatistiques(ANomStatistiques)
{
}

TRef<TJournalHttpPeriodiqueSimpleStats> CreerJournalEvenementsTCP(const std::string& AFichier,
                                                                  IInformationApplication* AInformation)
{
  const std::string suffixe = " --- " + AInformation->LibelleVersion(4, OLV_NomApplication);
  auto j = NouveauRef<TJournalHttpPeriodiqueSimpleStats>("EvenementsTCP", AFichier, "EvenementsTCP", true, true,
                                                         HJ_Iso8601, true, 100, 0, suffixe);
  j->SetEntete("Format=2");
  j->SetActif(true);
  return j;
}
