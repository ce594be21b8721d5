// Durations to display texts and typed texts back to durations, one class per style:
// hours and minutes ("1h30"), hours minutes and seconds ("1h 02mn 05s"), decimal hours
// ("1,50"), hours and hundredths (minutes on the centi-hour grid), sequences, places,
// and a verbose style for debugging. Reading never raises: it answers an error with a
// French message (nullptr on success) and leaves the duration NaN.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/Duree.h"
#include "framework/core/Resultat.h"

KV_RESOURCESTRING(FormateurDuree_RS_FormatDureeNegative_S, "- %s")
KV_RESOURCESTRING(FormateurDuree_RS_CaractereInattendu_SS, "Caractère inattendu \"%0:s\" après \"%1:s\".")
KV_RESOURCESTRING(FormateurDuree_RS_NombreDeMinutesIncorrect_D, "Nombre de minutes incorrect \"%d\".")
KV_RESOURCESTRING(FormateurDuree_RS_NombreDeSecondesIncorrect_D, "Nombre de secondes incorrect \"%d\".")
KV_RESOURCESTRING(FormateurDuree_RS_ErreurChaineEnDuree_S, "Impossible de convertir en durée la chaîne \"%s\".")
KV_RESOURCESTRING(FormateurDuree_RS_UniteInconnue_SS, "Séparateur horaire inconnu \"%0:s\" au lieu de \"%1:s\".")
KV_RESOURCESTRING(FormateurDuree_RS_UniteInconnue_SSS,
                  "Unité inconnue \"%0:s\", les unités connues sont \"%1:s\" et \"%2:s\".")
KV_RESOURCESTRING(FormateurDuree_RS_UniteInconnue_SSSS,
                  "Unité inconnue \"%0:s\", les unités connues sont \"%1:s\", \"%2:s\" et \"%3:s\".")
KV_RESOURCESTRING(FormateurDuree_RS_FormatNombreDecimalDHeures, "0.00")

// The parse error: "Impossible de convertir en durée la chaîne "…"." and, when given, a
// space and the detail.
class TErreurChaineEnDuree : public TErreur
{
  KV_CLASSE(TErreurChaineEnDuree, TErreur)
  TErreurChaineEnDuree(const std::string& AChaine, const std::string& ADetail);
  TErreurChaineEnDuree(const std::string& AChaine, std::string_view AFormatDetail, TArgs AArgs);
};

class TCustomFormateurDuree
{
public:
  virtual ~TCustomFormateurDuree() = default;
  virtual std::string DureeEnChaine(TypeDuree ADuree) = 0;
  // nullptr on success; otherwise ADuree is NaN.
  virtual TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) = 0;

  // The separator every three digits of the integral part, which ends at the user's
  // decimal separator; a leading "-" is kept in front and not counted.
  static std::string InsererSeparateurMilliers(const std::string& ATexte, const std::string& ASeparateur);
  static std::string EntierEnChaineAvecSeparateur(std::int64_t ANombre, const std::string& ASeparateur);
  // "05" for 5: a "0" in front of 9 or less.
  static std::string DeuxChiffres(std::int64_t ANombre);
  // Reads from APosition (1-based, in characters) while the character is allowed and
  // APosition <= ALongueur; keeps the read characters that are also in AGardes.
  // APremierAutre: the position of the first read character not kept (0 when none).
  static std::u32string LireCaracteres(const std::u32string& ATexte, const std::u32string& AAutorises,
                                       const std::u32string& AGardes, std::int32_t ALongueur,
                                       std::int32_t& APosition, std::int32_t& APremierAutre);
  static std::u32string LireCaracteres(const std::u32string& ATexte, const std::u32string& AAutorises,
                                       std::int32_t ALongueur, std::int32_t& APosition);
};

class TFormateurDureeEnHeuresEtMinutes : public TCustomFormateurDuree
{
public:
  TFormateurDureeEnHeuresEtMinutes(std::string AUniteHeures, std::string AUniteMinutes, std::string ASeparateurMilliers);
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;

protected:
  std::string FUniteHeures;
  std::string FUniteMinutes;
  std::string FSeparateurMilliers;
  std::u32string FMasqueUnites;
  std::u32string FMasqueSeparateurMilliers;
};

class TFormateurDureeEnHeuresEtMinutesEtSecondes : public TCustomFormateurDuree
{
public:
  TFormateurDureeEnHeuresEtMinutesEtSecondes(std::string AUniteHeures, std::string AUniteMinutes,
                                             std::string AUniteSecondes, std::string ASeparateurMilliers);
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;

protected:
  std::string FUniteHeures;
  std::string FUniteMinutes;
  std::string FUniteSecondes;
  std::string FSeparateurMilliers;
  std::u32string FMasqueUnites;
  std::u32string FMasqueSeparateurMilliers;
};

class TFormateurDureeEnNombreDecimalDHeures : public TCustomFormateurDuree
{
public:
  explicit TFormateurDureeEnNombreDecimalDHeures(std::string ASeparateurMilliers);
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;

protected:
  std::string FSeparateurMilliers;
  std::u32string FMasqueSeparateurMilliers;
};

// Decimal hours of the duration moved onto the centi-hour grid: 2 minutes show "0,03".
class TFormateurDureeEnHeuresEtCentiemes : public TFormateurDureeEnNombreDecimalDHeures
{
public:
  using TFormateurDureeEnNombreDecimalDHeures::TFormateurDureeEnNombreDecimalDHeures;
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;
};

// Hundredths without useless zeros: 1h30 shows "1,5", 2 hours "2", 2 minutes "0,03".
class TFormateurDureeEnHeuresEtCentiemesMinimise : public TFormateurDureeEnHeuresEtCentiemes
{
public:
  using TFormateurDureeEnHeuresEtCentiemes::TFormateurDureeEnHeuresEtCentiemes;
  std::string DureeEnChaine(TypeDuree ADuree) override;
};

// Minutes divided by the minutes of a sequence, two decimals; callers set a positive length.
class TFormateurDureeEnSequences : public TCustomFormateurDuree
{
public:
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;
  std::int32_t DureeSequence() const { return FDureeSequence; }
  void SetDureeSequence(std::int32_t AMinutes) { FDureeSequence = AMinutes; }

private:
  std::int32_t FDureeSequence = 0;
};

// The same with (minutes per place × number of places) as divisor.
class TFormateurDureeEnPlaces : public TCustomFormateurDuree
{
public:
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;
  void SetDureePlace(std::int32_t AMinutes) { FDureePlace = AMinutes; }
  void SetNombrePlace(std::int32_t ANombre) { FNombrePlace = ANombre; }

private:
  std::int32_t FDureePlace = 0;
  std::int32_t FNombrePlace = 0;
};

// "1.5 soit 1 jour 12 heures"; "NAN", "+ infini", "- infini".
class TFormateurDureePourDebogage : public TCustomFormateurDuree
{
public:
  std::string DureeEnChaine(TypeDuree ADuree) override;
  TRef<IErreur> TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree) override;
};
