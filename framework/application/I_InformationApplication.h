// What the running program is (product, kind, version, country), which copy of it
// runs (its execution context) and where its files live (its special folders).
// Components find them in the extension dictionary by interface.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/TypeInfo.h"

KV_ENUM(TypePlateforme, std::uint8_t, win32, win64, osx32, osx64)
KV_ENUM(TypeNiveauDossierSpecial, std::uint8_t, NDS_Societe, NDS_Produit, NDS_Application, NDS_ApplicationCommun,
        NDS_AppliVersionnee)

// Options of the special folders.
inline constexpr std::uint8_t ODS_Creer = 1;
inline constexpr std::uint8_t ODS_Pays = 2;
// Bases of the special folders.
inline constexpr std::uint8_t BDS_DonneesCommunes = 0;
inline constexpr std::uint8_t BDS_Documents = 1;
inline constexpr std::uint8_t BDS_Temporaire = 2;
// Options of the version labels.
inline constexpr std::uint8_t OLV_SansNom = 1;
inline constexpr std::uint8_t OLV_NomApplication = 2;
inline constexpr std::uint8_t OLV_Plateforme = 16;

std::string CodePaysDistribution(TypePaysDistribution APays);

class IInformationApplication : public virtual IInterface
{
public:
  KV_INTERFACE("{BA438C2C-D1FB-4457-82B3-52BF1C57E4E1}")
  virtual TypeVersion Version() = 0;
  virtual std::string NomProduit() = 0;
  virtual std::string NomApplication() = 0;
  virtual std::string NomProduitEtAnnee() = 0;
  virtual std::string CodeProduit() = 0;
  virtual std::string CodeGenreApplication() = 0;
  virtual TypePaysDistribution PaysDistribution() = 0;
  virtual std::string AnneeVersion() = 0;
  virtual TypeProduitKovalin Produit() = 0;
  virtual TypePlateforme Plateforme() = 0;
  virtual TypeGenreApplicationKovalin GenreApplication() = 0;
  virtual bool EchecLecturePaysDistribution() = 0;
  virtual std::uint8_t EnvironnementDeploiement() = 0;
  virtual void SetEnvironnementDeploiement(std::uint8_t AValeur) = 0;
  virtual std::string LibelleVersion(std::int32_t ANbNumeros, std::uint8_t AOptions) = 0;
  virtual std::string LibelleVersionDe(const TypeVersion& AVersion, std::int32_t ANbNumeros, std::uint8_t AOptions) = 0;
  virtual std::string LibelleVersionProduit(const TypeVersion& AVersion, std::int32_t ANbNumeros, std::uint8_t AOptions,
                                            TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre) = 0;
  virtual std::int32_t AnneeVersionProduit(TypeProduitKovalin AProduit, std::int32_t ANumero, std::int32_t ADecalage) = 0;
  virtual std::int32_t AnneeDeVersion(std::int32_t ANumero) = 0;
  virtual std::string AnneeDeVersionEnChaine(std::int32_t ANumero) = 0;
  virtual bool EnvironnementDeploiementModifiable() = 0;
};

class IContexteExecution : public virtual IInterface
{
public:
  KV_INTERFACE("{E6DCE300-4977-43EE-B67C-2FAC5A354AB8}")
  virtual std::string Identifiant() = 0;
  virtual std::string Texte() = 0;
  virtual void SetTexte(const std::string& AValeur) = 0;
  // 0 server, 1 planning, 2 installation, 3 none.
  virtual std::uint8_t Genre() = 0;
};

class IDossierSpecial : public virtual IInterface
{
public:
  KV_INTERFACE("{97D44588-E77B-4674-AF7C-41BC63C241CF}")
  virtual std::string DossierSpecial(std::uint8_t ABase, TypeNiveauDossierSpecial ANiveau, std::uint8_t AOptions,
                                     const std::string& ANomFichier) = 0;
  virtual std::string DossierSpecialApplication(const std::string& ANomApplication, std::uint8_t ABase,
                                                TypeNiveauDossierSpecial ANiveau, std::uint8_t AOptions,
                                                const std::string& ANomFichier) = 0;
  virtual std::string DossierContexte(IContexteExecution* AContexte) = 0;
  virtual std::string DossierDonnees() = 0;
  virtual bool SetDossierDonnees(const std::string& ADossier) = 0;
};

// From the extension dictionary; the first raises when none is registered.
TRef<IInformationApplication> GetInformationApplication();
bool TryGetInformationApplication(TRef<IInformationApplication>& AInformation);
// The running executable's version and platform, computed once per process.
TypeVersion VersionExecutable();
TypePlateforme PlateformeExecutable();
// The registry module: keys of this program under "Software\Kovalin\<code>\<v1>.<v2>\".
void InitialiserModuleRegistre(IInformationApplication* AInformation);
// The root key ("" before InitialiserModuleRegistre and after the program's end).
std::string RacineModuleRegistre();
// The maker's redirect address for a page of its web site; ALangue empty: the current language.
std::string AdresseRedirection(IInformationApplication* AInformation, const std::string& APage,
                               const std::string& ALangue, const std::string& AIndicateur);
