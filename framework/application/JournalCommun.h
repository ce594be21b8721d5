// Periodic journals: one file per month or per day, named after the period,
// with an optional time stamp on each line.
#pragma once

#include "framework/application/CustomJournal.h"

class IInformationApplication;

// Line prefixes.
inline constexpr std::uint8_t HJ_Aucun = 0;
inline constexpr std::uint8_t HJ_Local = 1;
inline constexpr std::uint8_t HJ_Iso8601 = 2;

class IFournisseurLogStatistiques : public virtual IInterface
{
public:
  KV_INTERFACE("{76411F22-03DC-4CE1-8D39-2141019E10C4}")
  // Yesterday's file.
  virtual std::vector<std::string> FichiersAStatistiquer() = 0;
  virtual std::string NomStatistiques() = 0;
};

class TJournalHttpPeriodiqueSimple : public TCustomJournal
{
  KV_CLASSE(TJournalHttpPeriodiqueSimple, TCustomJournal)
  TJournalHttpPeriodiqueSimple(const std::string& ANom, const std::string& AFichier, bool ACompterReferences,
                               bool AUnFichierParJour, std::uint8_t AGenreHorodatage, bool AAnnoncerBascule,
                               std::int32_t ATailleMaxMo, std::int32_t AParametre,
                               const std::string& ASuffixeAnnonce = {});

  void SetActif(bool AValeur) override;
  std::string TypeContenu() override { return "text/plain"; }
  std::string NomFichierCourant() override { return NomFichierDe(Maintenant()); }
  // The file of the period holding AInstant (seconds since the epoch).
  std::string NomFichierDe(std::int64_t AInstant);

protected:
  void EcrireLigne(const std::string& ATexte) override;

  std::uint8_t FGenreHorodatage;
  bool FAnnoncerBascule;
  bool FUnFichierParJour;
  std::string FSuffixeAnnonce;
};

class TJournalHttpPeriodiqueSimpleStats : public TJournalHttpPeriodiqueSimple, public virtual IFournisseurLogStatistiques
{
  KV_CLASSE(TJournalHttpPeriodiqueSimpleStats, TJournalHttpPeriodiqueSimple)
  KV_INTERFACES(IFournisseurLogStatistiques)
  TJournalHttpPeriodiqueSimpleStats(const std::string& ANom, const std::string& AFichier,
                                    const std::string& ANomStatistiques, bool ACompterReferences,
                                    bool AUnFichierParJour, std::uint8_t AGenreHorodatage, bool AAnnoncerBascule,
                                    std::int32_t ATailleMaxMo, std::int32_t AParametre,
                                    const std::string& ASuffixeAnnonce = {});
  std::vector<std::string> FichiersAStatistiquer() override { return {NomFichierDe(Maintenant() - 86400)}; }
  std::string NomStatistiques() override { return FNomStatistiques; }

private:
  std::string FNomStatistiques;
};

// The TCP-event journal of a folder: daily files, ISO 8601 stamps, announced
// switching with the program's version, header "Format=2", on at creation.
TRef<TJournalHttpPeriodiqueSimpleStats> CreerJournalEvenementsTCP(const std::string& AFichier,
                                                                  IInformationApplication* AInformation);
