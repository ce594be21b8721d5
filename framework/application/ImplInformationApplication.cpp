/*
 * Describes the running application: product, kind, version, commercial year, country and
 * deployment environment, with the labels built from them. The constructor works out the names and
 * the year once, then reads the environment from the chosen source. Conversion from a major
 * version number to a year goes through AnneeCommerciale, which the version labels share. Free
 * functions give access to the registered description, and a separate module-wide string keeps the
 * registry root, which stays empty until InitialiserModuleRegistre has run.
 */
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PaysDistribution.h"

#include <cstdlib>

#include "framework/core/Chaines.h"
#include "framework/core/ClasseFinalisable.h"
#include "framework/core/CodeLangueCourante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/Registre.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TInformationApplication)

namespace
{
const char* const CleEnvironnement = "Software\\Kovalin\\EnvironnementDeploiement";
// The position is the environment's numeric value, both when reading and when writing, so the
// order must not change.
const char* const NomsEnvironnements[] = {"production", "staging", "development"};

// Case does not matter: "Staging" gives 1. A text that matches no name gives 0, production.
std::uint8_t EnvironnementDuTexte(const std::string& ATexte)
{
  const std::string t = MinusculesInvariantes(ATexte);
  for (std::uint8_t i = 0; i < 3; ++i)
    if (t == NomsEnvironnements[i]) return i;
  return 0;
}

std::uint8_t LireEnvironnement(std::uint8_t ASource)
{
  try
  {
    if (ASource == SEN_Registre)
    {
      TValeursRegistre valeurs;
      if (!TRegistreXml::LireCle(CleEnvironnement, valeurs)) return 0;
      const std::string module = Fichiers::CheminExecutable();
      // Each value is named after an executable's full path, so several installations can keep
      // different environments under the same key. A program that is not listed falls through to
      // production.
      for (const auto& [n, v] : valeurs)
        if (n == module) return EnvironnementDuTexte(v);
    }
    else if (ASource == SEN_Environnement)
    {
      const char* v = std::getenv("KV_ENVIRONNEMENT");
      if (v) return EnvironnementDuTexte(v);
    }
  }
  catch (...)
  {
    // An unreadable source means production.
    JournaliserExceptionCourante("Lecture de l'environnement d'exécution");
  }
  return 0;
}
}  // namespace

// Indexed by the country's numeric value, like NomPaysDistribution: a new country has to take the
// same position in both tables. A value past the end gives an empty string.
std::string CodePaysDistribution(TypePaysDistribution APays)
{
  static const char* const codes[] = {"FR", "IT", "BE", "CH", "NL", "DE", "GB", "MA", "CA", "US"};
  return APays < std::size(codes) ? codes[APays] : "";
}

std::string NomPaysDistribution(TypePaysDistribution APays)
{
  static const char* const noms[] = {"France",    "Italie",     "Belgique", "Suisse", "Pays-Bas",
                                     "Allemagne", "Angleterre", "Maroc",    "Canada", "USA"};
  return APays < std::size(noms) ? noms[APays] : "";
}

// The table follows the numeric order of the kinds, and a value past its end gives an empty
// string. The codes also serve as folder names in TDossierSpecial, so changing one moves that
// application's folders.
std::string CodeGenreApplication(TypeGenreApplicationKovalin AGenre)
{
  static const char* const codes[] = {"MONOPOSTE",  "CLIENT",          "SERVEUR",       "ZORORO",
                                      "POINTNET",   "CONTROLEUR",      "SERVICEWEB",    "ADMINSERVEUR",
                                      "ADMINZORORO", "ADMINSERVEURHTTP", "ADMINCONTROLEUR", "ADMINSERVICEWEB",
                                      "QUELVO",     "INDEFINI",        "SURVEILLANT",   "ADMINCLIENTECHANGEDATA",
                                      "CLIENTECHANGEDATA"};
  return AGenre < std::size(codes) ? codes[AGenre] : "";
}

std::string NomApplicationGenre(const std::string& X, TypeGenreApplicationKovalin AGenre)
{
  // Most labels put the kind before the product name; the cases that do not use it append a suffix
  // or go through a format.
  auto avant = [&](const TResourceString& R) { return LoadResString(R) + " " + X; };
  switch (AGenre)
  {
    case GAI_Monoposte: return X + " " + LoadResString(ImplInformationApplication_RS_VersionMonoposte);
    case GAI_Client: return avant(ImplInformationApplication_RS_VersionClient);
    case GAI_ServeurDonnees: return avant(ImplInformationApplication_RS_VersionServeur);
    case GAI_Zororo: return avant(ImplInformationApplication_RS_VersionZororo);
    case GAI_ServeurHttp: return X + LoadResString(ImplInformationApplication_RS_VersionNet);
    case GAI_Controleur: return avant(ImplInformationApplication_RS_VersionControleur);
    case GAI_ServiceWeb: return avant(ImplInformationApplication_RS_VersionServiceWeb);
    case GAI_AdminServeurDonnees: return avant(ImplInformationApplication_RS_VersionAdminServeur);
    case GAI_AdminZororo: return avant(ImplInformationApplication_RS_VersionAdminZororo);
    case GAI_AdminServeurHttp:
      return Format(LoadResString(ImplInformationApplication_RS_VersionAdminServeurHttp_SS),
                    {X, LoadResString(ImplInformationApplication_RS_VersionNet)});
    case GAI_AdminControleur: return avant(ImplInformationApplication_RS_VersionAdminControleur);
    case GAI_AdminServiceWeb:
      return Format(LoadResString(ImplInformationApplication_RS_VersionAdminServiceWeb_SS),
                    {LoadResString(ImplInformationApplication_RS_VersionServiceWeb), X});
    case GAI_Quelvo:
    case GAI_Indefini: return avant(ImplInformationApplication_RS_VersionApplicationNonIdentifiee);
    case GAI_Surveillant: return avant(ImplInformationApplication_RS_VersionSurveillant);
    case GAI_AdminClientEchangeData:
      return Format(LoadResString(ImplInformationApplication_RS_VersionAdminClientEchangeData_SS),
                    {X, LoadResString(ImplInformationApplication_RS_VersionClientEchangeData)});
    case GAI_ClientEchangeData: return X + LoadResString(ImplInformationApplication_RS_VersionClientEchangeData);
  }
  // Reached only by a value that has no case above; the plain product name is then the label.
  return X;
}

// Maps a major version number to its commercial year, with ranges that differ by product: 24 gives
// 2013 for the three products that have the range 24 to 28, while 12 gives 2010 for PKV_MIRELTO,
// 2006 for PKV_ORB and 2014 for PKV_DL. A number outside the ranges comes back unchanged, and
// callers rely on this to tell that there is no year.
std::int32_t AnneeCommerciale(TypeProduitKovalin P, std::int32_t N)
{
  switch (P)
  {
    case PKV_ULVANE:
      if (N == 20 || N == 21) return 2011;
      if (N == 22 || N == 23) return 2012;
      if (N >= 24 && N <= 28) return N + 1989;
      break;
    case PKV_ORB:
      if (N >= 11 && N <= 16) return N + 1994;
      if (N == 20) return 2011;
      if (N == 22) return 2012;
      if (N >= 24 && N <= 28) return N + 1989;
      break;
    case PKV_MIRELTO:
      if (N >= 0 && N <= 12) return N + 1998;
      if (N == 21) return 2011;
      if (N == 23) return 2012;
      if (N >= 24 && N <= 28) return N + 1989;
      break;
    case PKV_DL:
      if (N >= 4 && N <= 15) return N + 2002;
      break;
    default: break;
  }
  return N;
}

TInformationApplication::TInformationApplication(const std::string& ACodeProduit, TypeProduitKovalin AProduit,
                                                 TypeGenreApplicationKovalin AGenre, const TypeVersion& AVersion,
                                                 TypePlateforme APlateforme, TypePaysDistribution APays,
                                                 std::uint8_t ASourceEnvironnement)
    : TObjetInterfacable(true), FCodeProduit(ACodeProduit), FProduit(AProduit), FGenre(AGenre), FVersion(AVersion),
      FPlateforme(APlateforme), FPaysDistribution(APays), FSourceEnvironnement(ASourceEnvironnement)
{
  // An undefined kind has no product label to look up, so the code given by the caller serves as
  // both names.
  if (FGenre == GAI_Indefini)
  {
    FNomProduit = FNomApplication = FCodeProduit;
  }
  else
  {
    FNomProduit = LibelleProduitKovalin(FProduit);
    FNomApplication = NomApplicationGenre(FNomProduit, FGenre);
    // The leading :: is needed: the class has a method of the same name, which would hide the free
    // function.
    FCodeGenre = ::CodeGenreApplication(FGenre);
  }
  FNomProduitEtAnnee = FNomProduit;
  // A version without numbers has no year, and the name then stays without one. The conversion
  // reads FProduit, already set by the initialiser list.
  if (!FVersion.Numeros.empty())
  {
    FAnneeVersion = AnneeDeVersionEnChaine(static_cast<std::int32_t>(FVersion.Numeros[0]));
    FNomProduitEtAnnee = FNomProduit + " " + FAnneeVersion;
  }
  FEnvironnementDeploiement = LireEnvironnement(FSourceEnvironnement);
}

TInformationApplication::TInformationApplication(const std::string& ACodeProduit, TypeProduitKovalin AProduit,
                                                 TypeGenreApplicationKovalin AGenre, TypePaysDistribution APays,
                                                 std::uint8_t ASourceEnvironnement)
    : TInformationApplication(ACodeProduit, AProduit, AGenre, VersionExecutable(), PlateformeExecutable(), APays,
                              ASourceEnvironnement)
{
}

// The new value takes effect in memory whatever the source, but is stored only when it came from
// the registry and has a name; 3 or more would index past the table.
void TInformationApplication::SetEnvironnementDeploiement(std::uint8_t AValeur)
{
  FEnvironnementDeploiement = AValeur;
  if (FSourceEnvironnement == SEN_Registre && AValeur < 3)
    TRegistreXml::EcrireValeurs(CleEnvironnement, {{Fichiers::CheminExecutable(), NomsEnvironnements[AValeur]}});
}

std::string TInformationApplication::LibelleVersion(std::int32_t ANbNumeros, std::uint8_t AOptions)
{
  return LibelleVersionProduit(FVersion, ANbNumeros, AOptions, FProduit, FGenre);
}

std::string TInformationApplication::LibelleVersionDe(const TypeVersion& AVersion, std::int32_t ANbNumeros,
                                                      std::uint8_t AOptions)
{
  return LibelleVersionProduit(AVersion, ANbNumeros, AOptions, FProduit, FGenre);
}

// Builds a label in up to three parts: name, version and platform. The product may first be
// replaced by another, and that replacement then governs both the name and the year rule.
std::string TInformationApplication::LibelleVersionProduit(const TypeVersion& AVersion, std::int32_t ANbNumeros,
                                                           std::uint8_t AOptions, TypeProduitKovalin AProduit,
                                                           TypeGenreApplicationKovalin AGenre)
{
  TypeProduitKovalin produit = AProduit;
  if (AProduit == PKV_ULVANE)
  {
    // PKV_ULVANE versions 22.0 and 23.0 are labelled as PKV_ORB and PKV_MIRELTO. For its other
    // versions the running application's own product is used if it is one of the three listed.
    const auto& n = AVersion.Numeros;
    if (n.size() >= 2 && n[0] == 22 && n[1] == 0)
      produit = PKV_ORB;
    else if (n.size() >= 2 && n[0] == 23 && n[1] == 0)
      produit = PKV_MIRELTO;
    else if (FProduit == PKV_ORB || FProduit == PKV_MIRELTO || FProduit == PKV_MIRELTOPRIM)
      produit = FProduit;
  }
  std::string r;
  if (!(AOptions & OLV_SansNom))
  {
    if (AOptions & OLV_NomApplication)
    {
      // The stored names belong to the running product and kind, so they are reused only when
      // these match; otherwise the label is rebuilt.
      if (produit != FProduit)
        r = NomApplicationGenre(LibelleProduitKovalin(produit), AGenre);
      else if (AGenre == FGenre)
        r = FNomApplication;
      else
        r = NomApplicationGenre(FNomProduit, AGenre);
    }
    else
      r = produit == FProduit ? FNomProduit : LibelleProduitKovalin(produit);
  }
  // Zero asks for a label without any version.
  if (ANbNumeros != 0)
  {
    const std::int32_t y = AnneeCommerciale(produit, static_cast<std::int32_t>(AVersion.VersionMajeure()));
    // A result of 2000 or less is shown as plain numbers. That covers unmapped majors, such as 5
    // for PKV_ORB, and also PKV_MIRELTO 0 to 2, which map to 1998 to 2000.
    if (y <= 2000)
    {
      TypeVersion v(AVersion, ANbNumeros);
      r += " - " + v.EnChaine(".");
    }
    else
    {
      r.append(" ").append(std::to_string(y));
      // The year stands in for the major number, so only the numbers after it are appended, and
      // none when a single number was asked for.
      if (ANbNumeros > 1 && AVersion.Numeros.size() > 1) r.append(".").append(AVersion.EnChaine(".", 1));
    }
  }
  if (AOptions & OLV_Plateforme)
  {
    static const char* const mots[] = {"32bit", "64bit", "32bit", "64bit"};
    // A platform value outside the table is shown as "64bit".
    r += std::string(" (") + mots[FPlateforme < 4 ? FPlateforme : 1] + ")";
  }
  return r;
}

// The offset is added after the conversion, so it also applies to a number that has no year:
// PKV_ORB 24 with an offset of 1 gives 2014, and 5 gives 6.
std::int32_t TInformationApplication::AnneeVersionProduit(TypeProduitKovalin AProduit, std::int32_t ANumero,
                                                          std::int32_t ADecalage)
{
  return AnneeCommerciale(AProduit, ANumero) + ADecalage;
}

std::int32_t TInformationApplication::AnneeDeVersion(std::int32_t ANumero)
{
  return AnneeCommerciale(FProduit, ANumero);
}

std::string TInformationApplication::AnneeDeVersionEnChaine(std::int32_t ANumero)
{
  return std::to_string(AnneeDeVersion(ANumero));
}

TRef<IInformationApplication> GetInformationApplication()
{
  return TSingletonDictionnaireExtensions::GetExtension<IInformationApplication>();
}

bool TryGetInformationApplication(TRef<IInformationApplication>& AInformation)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IInformationApplication>(AInformation);
}

TypeVersion VersionExecutable()
{
  // Read once, at the first call; later calls return copies of the same value.
  static const TypeVersion v = VersionModule();
  return v;
}

TypePlateforme PlateformeExecutable() { return win64; }

// Only PKV_MIRELTO has its own product code here. An empty ALangue falls back to the current
// language's code, and the flag parameter is left out altogether when AIndicateur is empty.
std::string AdresseRedirection(IInformationApplication* AInformation, const std::string& APage,
                               const std::string& ALangue, const std::string& AIndicateur)
{
  const std::string code = AInformation->Produit() == PKV_MIRELTO ? "mr" : "inconnu";
  std::string r = "https://www.kovalin.example/redirect.php?produit=" + code + "&page=" + APage +
                  "&version=" + TypeVersion(AInformation->Version(), 4).EnChaine(".") +
                  "&distrib=" + CodePaysDistribution(AInformation->PaysDistribution()) + "&lg=" +
                  (ALangue.empty() ? LoadResString(CodeLangueCourante_RS_SP_CodeLangueIso639_1) : ALangue);
  if (!AIndicateur.empty()) r += "&flag=" + AIndicateur;
  return r;
}

namespace
{
std::string* g_racineRegistre = nullptr;  // plain: finalised after static destructors

void FinaliserModuleRegistre()
{
  delete g_racineRegistre;
  // Back to null, so that a late RacineModuleRegistre answers an empty string instead of reading
  // freed memory.
  g_racineRegistre = nullptr;
}
}  // namespace

// May be called again: the root is then rewritten in place, and the finaliser is registered only
// when the string was newly allocated. The root ends with a backslash so that a subkey can be
// appended directly.
void InitialiserModuleRegistre(IInformationApplication* AInformation)
{
  const bool nouveau = g_racineRegistre == nullptr;
  if (nouveau) g_racineRegistre = new std::string();
  *g_racineRegistre = "Software\\Kovalin\\" + AInformation->CodeProduit() + "\\" +
                      TypeVersion(AInformation->Version(), 2).EnChaine(".") + "\\";
  if (nouveau) TClasseFinalisable::RecenserClasseFinalisable(&FinaliserModuleRegistre, cfFinalisationTardive);
}

std::string RacineModuleRegistre() { return g_racineRegistre ? *g_racineRegistre : std::string(); }
