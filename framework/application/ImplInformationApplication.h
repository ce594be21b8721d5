// The description of the running program: product, kind, version, platform,
// distribution country and deployment environment.
#pragma once

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"

// Keeps the identity of the program in the fields of one object and hands it out through inline
// getters that return those fields as stored. The texts in this block name the kinds of
// application; the three whose identifier ends in _SS hold two %s places, and a translation has to
// keep both. Constructors receive the product, kind and country from the caller, together with a
// source code for the deployment environment that decides whether this environment counts as
// modifiable. The fields are protected, so a derived constructor can correct a value once the base
// part is built, as is done for the distribution country.
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionMonoposte, "Monoposte")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionClient, "Client")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionServeur, "Serveur")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionZororo, "Zororo")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionNet, ".net")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionControleur, "Contrôleur")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionServiceWeb, "Service web")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminServeur, "Administration Serveur")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminZororo, "Administration Zororo")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminServeurHttp_SS, "Administration %s%s")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminControleur, "Administration Contrôleur")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminServiceWeb_SS, "Administration %s %s")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionApplicationNonIdentifiee, "Application")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionSurveillant, "Surveillant")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionAdminClientEchangeData_SS, "Administration %s%s")
KV_RESOURCESTRING(ImplInformationApplication_RS_VersionClientEchangeData, ".data")

// Where the deployment environment is read and written.
inline constexpr std::uint8_t SEN_Aucune = 0;
// SEN_Registre and SEN_Environnement both make EnvironnementDeploiementModifiable answer true;
// SEN_Aucune alone makes it false.
inline constexpr std::uint8_t SEN_Registre = 1;
inline constexpr std::uint8_t SEN_Environnement = 2;

// The upper-case code of a kind of application, and its display name built on X.
std::string CodeGenreApplication(TypeGenreApplicationKovalin AGenre);
std::string NomApplicationGenre(const std::string& X, TypeGenreApplicationKovalin AGenre);
// The commercial year of major number ANumero of a product (the number itself outside the table).
std::int32_t AnneeCommerciale(TypeProduitKovalin AProduit, std::int32_t ANumero);

// Concrete class: a derived class needs only to choose the constructor arguments and, where
// necessary, adjust the protected fields in its own constructor body.
class TInformationApplication : public TObjetInterfacable, public virtual IInformationApplication
{
  KV_CLASSE(TInformationApplication, TObjetInterfacable)
  KV_INTERFACES(IInformationApplication)
  TInformationApplication(const std::string& ACodeProduit, TypeProduitKovalin AProduit,
                          TypeGenreApplicationKovalin AGenre, const TypeVersion& AVersion, TypePlateforme APlateforme,
                          TypePaysDistribution APays, std::uint8_t ASourceEnvironnement);
  // Takes neither version nor platform, unlike the constructor above, where the caller supplies
  // both.
  TInformationApplication(const std::string& ACodeProduit, TypeProduitKovalin AProduit,
                          TypeGenreApplicationKovalin AGenre, TypePaysDistribution APays,
                          std::uint8_t ASourceEnvironnement);

  // IInformationApplication
  TypeVersion Version() override { return FVersion; }
  std::string NomProduit() override { return FNomProduit; }
  std::string NomApplication() override { return FNomApplication; }
  std::string NomProduitEtAnnee() override { return FNomProduitEtAnnee; }
  std::string CodeProduit() override { return FCodeProduit; }
  // Inside this class the member hides the free function of the same name, so code here that wants
  // the code of some other kind must write ::CodeGenreApplication(AGenre).
  std::string CodeGenreApplication() override { return FCodeGenre; }
  TypePaysDistribution PaysDistribution() override { return FPaysDistribution; }
  std::string AnneeVersion() override { return FAnneeVersion; }
  TypeProduitKovalin Produit() override { return FProduit; }
  TypePlateforme Plateforme() override { return FPlateforme; }
  TypeGenreApplicationKovalin GenreApplication() override { return FGenre; }
  // When this is true, PaysDistribution still gives a usable value: the default country passed at
  // construction, not one read from the file.
  bool EchecLecturePaysDistribution() override { return FEchecLecturePays; }
  std::uint8_t EnvironnementDeploiement() override { return FEnvironnementDeploiement; }
  void SetEnvironnementDeploiement(std::uint8_t AValeur) override;
  std::string LibelleVersion(std::int32_t ANbNumeros, std::uint8_t AOptions) override;
  std::string LibelleVersionDe(const TypeVersion& AVersion, std::int32_t ANbNumeros, std::uint8_t AOptions) override;
  std::string LibelleVersionProduit(const TypeVersion& AVersion, std::int32_t ANbNumeros, std::uint8_t AOptions,
                                    TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre) override;
  std::int32_t AnneeVersionProduit(TypeProduitKovalin AProduit, std::int32_t ANumero, std::int32_t ADecalage) override;
  std::int32_t AnneeDeVersion(std::int32_t ANumero) override;
  std::string AnneeDeVersionEnChaine(std::int32_t ANumero) override;
  // Looks at the source chosen at construction and not at the current value, so the answer stays
  // the same whatever environment is in force.
  bool EnvironnementDeploiementModifiable() override { return FSourceEnvironnement != SEN_Aucune; }

protected:
  std::string FCodeProduit;
  // This field and the ones below without an initialiser have no value of their own until a
  // constructor sets them; a new constructor must not leave any of them out.
  TypeProduitKovalin FProduit;
  TypeGenreApplicationKovalin FGenre;
  TypeVersion FVersion;
  TypePlateforme FPlateforme;
  // Holds the caller's country first; a derived constructor may replace it by the one read from
  // the distribution file.
  TypePaysDistribution FPaysDistribution;
  std::uint8_t FEnvironnementDeploiement = 0;
  std::uint8_t FSourceEnvironnement;
  // This text and the ones below are returned as stored. Code that changes FVersion, FProduit or
  // FGenre later must refresh them as well, or the getters will contradict each other.
  std::string FAnneeVersion;
  std::string FNomProduit;
  std::string FNomApplication;
  std::string FNomProduitEtAnnee;
  std::string FCodeGenre;
  // False also covers the case where no reading was asked for, so it does not prove that the
  // country came from a file.
  bool FEchecLecturePays = false;
};
