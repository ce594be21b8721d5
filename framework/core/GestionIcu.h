// Locale-aware string comparison. Every locale comparison of the program goes
// through CompareChaineLocale: when the ICU collation library could be loaded at
// run time (TGestionIcu), an interceptor answers with ICU collators; otherwise the
// plain comparison of the platform serves (case and accent folding, then a
// lowercase-first tie-break). The same library gives the best-fit mapping to US-ASCII
// (its "Latin-ASCII" transliteration).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(GestionIcu_RS_ExceptionIcu_DS, "Erreur dans le composant ICU (%1:s, code %0:d)")

// Flags of the comparison.
inline constexpr std::uint32_t NORM_IGNORECASE = 0x1;
inline constexpr std::uint32_t NORM_IGNORENONSPACE = 0x2;
inline constexpr std::uint32_t LOCALE_INVARIANT = 0x7F;  // LCID of the invariant locale

// ICU strengths.
inline constexpr std::int32_t FORCE_PRIMAIRE = 0;
inline constexpr std::int32_t FORCE_SECONDAIRE = 1;
inline constexpr std::int32_t FORCE_IDENTIQUE = 15;

// The single entry point: -1, 0 or 1. An empty locale name is the invariant locale.
std::int32_t CompareChaineLocale(std::string_view ALocale, std::uint32_t AOptions, std::string_view A,
                                 std::string_view B);

class IComparateurChaines : public virtual IInterface
{
public:
  KV_INTERFACE("{4CBA2F67-38AF-48BC-BA80-7499D9F4C46D}")
  // The generic comparer of strings (UTF-8): negative, 0 or positive.
  virtual std::int32_t Compare(std::string_view A, std::string_view B) = 0;
  // Lengths in UTF-16 code units.
  virtual std::int32_t ComparerTampons(const char16_t* A, std::int32_t ALongueurA, const char16_t* B,
                                       std::int32_t ALongueurB) = 0;
};

class IGestionIcu : public virtual IInterface
{
public:
  KV_INTERFACE("{44B5EEF8-E09E-4EC9-BEFB-D4F22BDC7FA6}")
  virtual bool EstChargee() = 0;
  virtual TRef<IComparateurChaines> CreerComparateur(std::int32_t AForce, std::uint32_t ALcid) = 0;
  virtual TRef<IComparateurChaines> CreerComparateurLocale(std::int32_t AForce, std::string_view ALocale) = 0;
};

// The hook through which the locale comparisons are answered: 1 less, 2 equal,
// 3 greater, as the system's comparison answers. A negative length means a
// zero-terminated text.
class IIntercepteurCompareString : public virtual IInterface
{
public:
  KV_INTERFACE("{236458AE-F0C9-41F0-B0FF-8ABF9ED6B0E2}")
  virtual std::int32_t CompareStringLCID(std::uint32_t ALcid, std::uint32_t AOptions, const char16_t* ATexte1,
                                         std::int32_t ALongueur1, const char16_t* ATexte2,
                                         std::int32_t ALongueur2) = 0;
  virtual std::int32_t CompareStringNom(std::string_view ALocale, std::uint32_t AOptions, const char16_t* ATexte1,
                                        std::int32_t ALongueur1, const char16_t* ATexte2,
                                        std::int32_t ALongueur2) = 0;
};

// Installs (nullptr removes) the interceptor; it must outlive its installation.
void DefinirIntercepteurCompareString(IIntercepteurCompareString* AIntercepteur);
// The platform's comparison, used when no interceptor is installed: 1, 2 or 3.
std::int32_t CompareStringSysteme(std::string_view ALocale, std::uint32_t AOptions, const char16_t* ATexte1,
                                  std::int32_t ALongueur1, const char16_t* ATexte2, std::int32_t ALongueur2);
// The locale name of a Windows locale identifier, as peers still send them; an
// unknown identifier raises EOSError.
std::string LcidEnNomLocale(std::uint32_t ALcid);

// Where to look for the ICU libraries: a folder (empty: the system's library
// path), the two file names, and the suffix of the entry points ("_72"; the
// unsuffixed names are tried next).
struct TEmplacementIcu
{
  std::string Dossier;
  std::string BibliothequeCommune;
  std::string BibliothequeInternationale;
  std::string Suffixe;
};

class TGestionIcu : public TObjetInterfacable, public virtual IGestionIcu
{
  KV_CLASSE(TGestionIcu, TObjetInterfacable)
  KV_INTERFACES(IGestionIcu)
  // Loads ICU only when AComparaisonsParIcu (the dynamic option) is on: first
  // from the system, then from the "icu" folder beside the program.
  explicit TGestionIcu(bool AComparaisonsParIcu);
  TGestionIcu(bool AComparaisonsParIcu, const std::vector<TEmplacementIcu>& AEmplacements);
  ~TGestionIcu() override;

  static std::vector<TEmplacementIcu> EmplacementsParDefaut();

  // IGestionIcu
  bool EstChargee() override { return FBibInternationale != nullptr; }
  TRef<IComparateurChaines> CreerComparateur(std::int32_t AForce, std::uint32_t ALcid) override;
  TRef<IComparateurChaines> CreerComparateurLocale(std::int32_t AForce, std::string_view ALocale) override;

  void* CreerCollationneur(std::int32_t AForce, std::string_view ALocale);
  void LibererCollationneur(void* ACollationneur);
  std::int32_t Collationner(void* ACollationneur, const char16_t* ATexte1, std::int32_t ALongueur1,
                            const char16_t* ATexte2, std::int32_t ALongueur2);
  // The locale's name in its own language ("fr_FR": "français", or with the country
  // "français (France)"); raises the system error naming "GetLocaleInfo" when ICU is
  // not loaded or does not answer.
  std::string NomNatifLocale(std::string_view ALocale, bool AAvecPays);
  // The folder the ICU libraries were loaded from (empty for the system's).
  const std::string& DossierCharge() const { return FDossierCharge; }

private:
  bool Charger(const TEmplacementIcu& AEmplacement);
  void Decharger();

  void* FBibCommune = nullptr;
  void* FBibInternationale = nullptr;
  struct TPointsEntree;
  TPointsEntree* FPoints = nullptr;
  std::string FDossierCharge;
  std::string FSuffixe;
  TRef<IIntercepteurCompareString> FIntercepteur;
};

// ICU transliteration by identifier ("Latin-ASCII", optionally behind a filter set
// "[æœ] Latin-ASCII"). False when ICU cannot give that transliterator (its data
// missing); the caller then falls back on its own mapping.
bool TranslitererIcu(std::string_view AIdentifiant, std::string_view ATexte, std::string& AResultat);
