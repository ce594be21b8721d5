// The console's duration tool, one for every screen: formatters of each style made on
// first use with the console's units, the current display style with the sequence and
// place settings, and arithmetic on durations; the console application registers it
// under IOutilDuree (RecenserOutilDuree/RetirerOutilDuree). Main thread only. Also the
// validation of a typed hour or duration against a minimum and a maximum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/framework/Type_FormatDureeEnChaine.h"
#include "console/framework/Type_OptionSaisieDuree.h"

class TDictionnaireExtensions;
class TFormateurDureeEnHeuresEtMinutes;
class TFormateurDureeEnHeuresEtMinutesEtSecondes;
class TFormateurDureeEnHeuresEtCentiemes;
class TFormateurDureeEnHeuresEtCentiemesMinimise;
class TFormateurDureeEnSequences;
class TFormateurDureeEnPlaces;
class TFormateurDureePourDebogage;
class TCustomFormateurDuree;

// Options of NombreDePas (a byte of bits).
inline constexpr std::uint8_t PAS_ARRONDI_INFERIEUR = 1;
inline constexpr std::uint8_t PAS_ARRONDI_SUPERIEUR = 2;
inline constexpr std::uint8_t PAS_AU_MOINS_UN = 8;  // a quotient in ]0, 1[ gives 1

class IOutilDuree : public virtual IOutilDureeCP
{
public:
  KV_INTERFACE("{A4E2F3B8-6D17-4C9A-8B05-91C7E4D26F30}")
  virtual TypeFormatDureeEnChaine FormatDuree() = 0;
  virtual void SetFormatDuree(TypeFormatDureeEnChaine AFormat) = 0;
  virtual std::int32_t DureeSequence() = 0;
  virtual void SetDureeSequence(std::int32_t AMinutes) = 0;
  virtual void SetDureePlace(std::int32_t AMinutes) = 0;
  // At least 1.
  virtual void SetNombrePlace(std::int32_t ANombre) = 0;

  virtual std::string DureeEnHeuresEtMinutes(TypeDuree ADuree) = 0;
  virtual TRef<IErreur> TryChaineEnDureeHeuresEtMinutes(const std::string& AChaine, TypeDuree& ADuree) = 0;
  virtual std::string DureeEnHeuresMinutesSecondes(TypeDuree ADuree) = 0;
  virtual std::string DureeEnHeuresEtCentiemes(TypeDuree ADuree) = 0;
  virtual TRef<IErreur> TryChaineEnDureeHeuresEtCentiemes(const std::string& AChaine, TypeDuree& ADuree) = 0;
  // Hundredths without useless zeros: "1,5", "2", "0,03".
  virtual std::string DureeEnCentiemesMinimise(TypeDuree ADuree) = 0;
  virtual std::string ProduitEnChaine(double A, double B) = 0;
  // ACompte units of which AUnitesParHeure make an hour.
  virtual std::string UnitesEnChaine(double ACompte, std::int32_t AUnitesParHeure) = 0;
  virtual std::string MinutesEnChaine(std::int32_t AMinutes) = 0;
  // The minutes of a text in the current style; 0 when it does not read.
  virtual std::int64_t ChaineEnMinutes(const std::string& AChaine) = 0;
  virtual std::int64_t TryChaineEnMinutes(const std::string& AChaine, bool& AErreur) = 0;
  virtual std::string MinutesEnHeuresEtMinutes(std::int32_t AMinutes) = 0;
  virtual std::string DureePourDebogage(TypeDuree ADuree) = 0;
  virtual std::string DureeEnSequences(TypeDuree ADuree) = 0;
  virtual TRef<IErreur> TryChaineEnDureeSequences(const std::string& AChaine, TypeDuree& ADuree) = 0;
  virtual std::string DureeEnPlaces(TypeDuree ADuree) = 0;
  virtual TRef<IErreur> TryChaineEnDureePlaces(const std::string& AChaine, TypeDuree& ADuree) = 0;
  // Times of day: hours and minutes, or hundredths in that style.
  virtual std::string DureeEnChaineHoraire(TypeDuree ADuree) = 0;
  virtual TRef<IErreur> TryChaineEnDureeHoraire(const std::string& AChaine, TypeDuree& ADuree) = 0;
  virtual std::int32_t NombreDePas(double A, double APas, std::uint8_t AOptions) = 0;
  virtual double ArrondirAuPas(double A, double APas, std::uint8_t AOptions) = 0;
  virtual std::int32_t NombreDePasDuProduit(std::int32_t AN, double B, double APas, std::uint8_t AOptions) = 0;
  virtual double Multiplier(double A, double B) = 0;
  virtual std::int32_t NombreDeFois(TypeDuree ADuree, TypeDuree APas) = 0;
  virtual TypeDuree UnitesEnDuree(double ACompte, std::int32_t AUnitesParHeure) = 0;
  virtual std::int64_t DureeEnUnites(TypeDuree ADuree, std::int32_t AUnitesParHeure) = 0;
  virtual std::int32_t DoubleDuNombreDePas(double AHeures, TypeDuree APas) = 0;
  virtual TypeDuree Somme(const TypeTableauDurees& ADurees) = 0;
  // A sorted copy; durations within 1E-12 of each other count as equal.
  virtual TypeTableauDurees TrierDurees(const TypeTableauDurees& ADurees, bool ACroissant) = 0;
};

class TOutilDuree : public TObjetInterfacable, public virtual IOutilDuree
{
  KV_CLASSE(TOutilDuree, TObjetInterfacable)
  KV_INTERFACES(IOutilDuree, IOutilDureeCP)
  TOutilDuree();
  ~TOutilDuree() override;

  // IOutilDureeCP
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;
  std::string DureeEnChaineAuFormat(TypeDuree ADuree, TypeFormatDureeEnChaine AFormat) override;

  // IOutilDuree
  TypeFormatDureeEnChaine FormatDuree() override { return FFormat; }
  void SetFormatDuree(TypeFormatDureeEnChaine AFormat) override { FFormat = AFormat; }
  std::int32_t DureeSequence() override;
  void SetDureeSequence(std::int32_t AMinutes) override;
  void SetDureePlace(std::int32_t AMinutes) override;
  void SetNombrePlace(std::int32_t ANombre) override;
  std::string DureeEnHeuresEtMinutes(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDureeHeuresEtMinutes(const std::string& AChaine, TypeDuree& ADuree) override;
  std::string DureeEnHeuresMinutesSecondes(TypeDuree ADuree) override;
  std::string DureeEnHeuresEtCentiemes(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDureeHeuresEtCentiemes(const std::string& AChaine, TypeDuree& ADuree) override;
  std::string DureeEnCentiemesMinimise(TypeDuree ADuree) override;
  std::string ProduitEnChaine(double A, double B) override;
  std::string UnitesEnChaine(double ACompte, std::int32_t AUnitesParHeure) override;
  std::string MinutesEnChaine(std::int32_t AMinutes) override;
  std::int64_t ChaineEnMinutes(const std::string& AChaine) override;
  std::int64_t TryChaineEnMinutes(const std::string& AChaine, bool& AErreur) override;
  std::string MinutesEnHeuresEtMinutes(std::int32_t AMinutes) override;
  std::string DureePourDebogage(TypeDuree ADuree) override;
  std::string DureeEnSequences(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDureeSequences(const std::string& AChaine, TypeDuree& ADuree) override;
  std::string DureeEnPlaces(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDureePlaces(const std::string& AChaine, TypeDuree& ADuree) override;
  std::string DureeEnChaineHoraire(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDureeHoraire(const std::string& AChaine, TypeDuree& ADuree) override;
  std::int32_t NombreDePas(double A, double APas, std::uint8_t AOptions) override;
  double ArrondirAuPas(double A, double APas, std::uint8_t AOptions) override;
  std::int32_t NombreDePasDuProduit(std::int32_t AN, double B, double APas, std::uint8_t AOptions) override;
  double Multiplier(double A, double B) override { return A * B; }
  std::int32_t NombreDeFois(TypeDuree ADuree, TypeDuree APas) override { return ADuree.NombreDeFois(APas); }
  TypeDuree UnitesEnDuree(double ACompte, std::int32_t AUnitesParHeure) override;
  std::int64_t DureeEnUnites(TypeDuree ADuree, std::int32_t AUnitesParHeure) override;
  std::int32_t DoubleDuNombreDePas(double AHeures, TypeDuree APas) override;
  TypeDuree Somme(const TypeTableauDurees& ADurees) override;
  TypeTableauDurees TrierDurees(const TypeTableauDurees& ADurees, bool ACroissant) override;

private:
  TFormateurDureeEnHeuresEtMinutes& HeuresMinutes();
  TFormateurDureeEnHeuresEtCentiemes& HeuresCentiemes();
  TFormateurDureePourDebogage& Debogage();
  TFormateurDureeEnHeuresEtCentiemesMinimise& CentiemesMinimise();
  TFormateurDureeEnHeuresEtMinutesEtSecondes& HeuresMinutesSecondes();
  TFormateurDureeEnSequences& Sequences();
  TFormateurDureeEnPlaces& Places();
  // The formatter of a style; nullptr outside the four styles.
  TCustomFormateurDuree* FormateurDuStyle(TypeFormatDureeEnChaine AFormat);

  TypeFormatDureeEnChaine FFormat = fdcHeuresMinutes;
  std::unique_ptr<TFormateurDureeEnHeuresEtMinutes> FHeuresMinutes;
  std::unique_ptr<TFormateurDureeEnHeuresEtCentiemes> FHeuresCentiemes;
  std::unique_ptr<TFormateurDureePourDebogage> FDebogage;
  std::unique_ptr<TFormateurDureeEnHeuresEtCentiemesMinimise> FCentiemesMinimise;
  std::unique_ptr<TFormateurDureeEnHeuresEtMinutesEtSecondes> FHeuresMinutesSecondes;
  std::unique_ptr<TFormateurDureeEnSequences> FSequences;
  std::unique_ptr<TFormateurDureeEnPlaces> FPlaces;
};

// The console application's build registers one tool under IOutilDuree, its finish
// removes it.
void RecenserOutilDuree(TDictionnaireExtensions& ADictionnaire);
void RetirerOutilDuree(TDictionnaireExtensions& ADictionnaire);

class TSaisieHoraire
{
public:
  enum TypeErreurSaisieHoraire : std::uint8_t { esAucune, esFormatInvalide, esDureeHorsLimite };

  // A typed hour or duration: "8" (hours when below 100 or below the maximum in whole
  // hours), "830" or "0830" (hhmm), "8h30", "8:30", "8 30"; decimal hours with
  // SD_EnCentieme, a count of sequences with SD_EnSequence. The minimum is included,
  // the maximum excluded. Never raises; ADureeSaisie is meaningful with esAucune only.
  static TypeErreurSaisieHoraire ValiderSaisie(const std::string& AChaine, TypeOptionsSaisieDuree AOptions,
                                               TypeDuree ADureeMin, TypeDuree ADureeMax, TypeDuree ADureeSequence,
                                               TypeDuree& ADureeSaisie);
};
