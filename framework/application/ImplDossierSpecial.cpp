/*
 * Builds the program's folder paths from a base, a level and options, and keeps the current data
 * folder. The constructor settles the common data and documents bases once, and every later path
 * starts from them or from the temporary folder. DossierSpecialApplication does the assembling;
 * the other methods choose its arguments or add to its result. The data folder comes from the
 * execution context, from SetDossierDonnees, or from a default worked out at the first request.
 */
#include "framework/application/ImplDossierSpecial.h"

#include <cstdlib>

#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TDossierSpecial)

TDossierSpecial::TDossierSpecial(IInformationApplication* AInformation, IContexteExecution* AContexte,
                                 ISurchargeRepertoiresWindows* ASurcharge, bool ACreer)
    : TObjetInterfacable(true), FInformation(AInformation), FCreer(ACreer)
{
  // Overrides passed by the caller replace the ones read from the system entirely; the two sources
  // are not merged. A base that neither fills falls back to the system's folder.
  if (ASurcharge)
  {
    for (const auto& cle : ASurcharge->GetCles())
    {
      if (cle == "CSIDL_COMMON_APPDATA") FDonneesCommunes = ASurcharge->GetValeur(cle);
      if (cle == "CSIDL_MYDOCUMENTS") FDocuments = ASurcharge->GetValeur(cle);
    }
  }
  else
    LireSurchargesRepertoires(FDonneesCommunes, FDocuments);
  if (FDonneesCommunes.empty()) FDonneesCommunes = DossierCommunDonneesSysteme();
  if (FDocuments.empty()) FDocuments = DossierDocumentsSysteme();
  // Must come last: DossierContexte builds on FDonneesCommunes, which has to be settled by then.
  if (AContexte) FDossierDonnees = DossierContexte(AContexte);
}

std::string TDossierSpecial::DossierSpecial(std::uint8_t ABase, TypeNiveauDossierSpecial ANiveau,
                                            std::uint8_t AOptions, const std::string& ANomFichier)
{
  return DossierSpecialApplication(FInformation->CodeGenreApplication(), ABase, ANiveau, AOptions, ANomFichier);
}

std::string TDossierSpecial::DossierSpecialApplication(const std::string& ANomApplication, std::uint8_t ABase,
                                                       TypeNiveauDossierSpecial ANiveau, std::uint8_t AOptions,
                                                       const std::string& ANomFichier)
{
  std::string instance;
  TLigneDeCommande::ValeurParam("instance", instance);
  std::string base;
  if (ABase == BDS_DonneesCommunes)
    base = FDonneesCommunes;
  else if (ABase == BDS_Documents)
    base = FDocuments;
  else if (ABase == BDS_Temporaire)
  {
    // A TMPDIR that is set but empty counts as unset.
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::vector<std::string> parties;
  if (!base.empty())
  {
    parties = {base, "Kovalin"};
    // Each narrower level adds to the wider one: company, then product, then application, then
    // version. NDS_Application stops at the application's name.
    if (ANiveau != NDS_Societe)
    {
      parties.push_back(FInformation->CodeProduit());
      if (ANiveau != NDS_Produit)
      {
        parties.push_back(ANomApplication);
        const TypeVersion v(FInformation->Version(), 2);
        const std::string numeros = v.EnChaine("-");
        const std::string annee = FInformation->AnneeVersion();
        if (ANiveau == NDS_ApplicationCommun)
          parties.push_back("TOUTES VERSIONS");
        else if (ANiveau == NDS_AppliVersionnee)
        {
          // The year is shown only when it differs from the major number. Version 24.0 with the
          // year 2013 gives "VERSION 24-0 (2013)", while a version whose year is just its major
          // number gets no brackets.
          if (!annee.empty() && annee != std::to_string(FInformation->Version().VersionMajeure()))
            parties.push_back("VERSION " + numeros + " (" + annee + ")");
          else
            parties.push_back("VERSION " + numeros);
        }
      }
    }
  }
  else
    parties = {DossierBinApplication(0)};
  if (AOptions & ODS_Pays) parties.push_back(CodePaysDistribution(FInformation->PaysDistribution()));
  // ANomFichier becomes one more folder level: the result ends with a separator and is created as
  // a folder when creation is asked for.
  if (!ANomFichier.empty()) parties.push_back(ANomFichier);
  if (!instance.empty()) parties.push_back(instance);
  std::string r = TPath::Combine(parties);
  if (r.empty() || r.back() != SeparateurChemin) r += SeparateurChemin;
  if ((AOptions & ODS_Creer) && FCreer) Fichiers::CreerDossiers(r);
  return r;
}

// Kinds 0, 1 and 2 pick their folder name by position, kind 3 uses the version's folder without
// country or identifier, and higher kinds go under "Contextes". Only the base folder is created
// here, not the context's own.
std::string TDossierSpecial::DossierContexte(IContexteExecution* AContexte)
{
  const std::uint8_t genre = AContexte->Genre();
  if (genre == 3) return DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, ODS_Creer, {});
  const std::string base = DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, ODS_Creer | ODS_Pays, {});
  static const char* const noms[] = {"Serveurs", "Plannings", "Installations"};
  std::string r = TPath::Combine({base, genre < 3 ? noms[genre] : "Contextes", AContexte->Identifiant()});
  return r + SeparateurChemin;
}

std::string TDossierSpecial::DossierDonnees()
{
  // An empty string means not yet known, so the default is computed, and its folder made, at the
  // first call only.
  if (FDossierDonnees.empty())
  {
    if (FInformation->Produit() == PKV_OUTIL)
      FDossierDonnees = DossierSpecial(BDS_DonneesCommunes, NDS_Application, ODS_Creer, {});
    else
      FDossierDonnees = DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, ODS_Creer | ODS_Pays, {});
  }
  return FDossierDonnees;
}

// Replaces the folder the context or the default gave. An empty ADossier gets no separator, so the
// next DossierDonnees goes back to the default. When creation is disabled the answer is true
// without touching the disk.
bool TDossierSpecial::SetDossierDonnees(const std::string& ADossier)
{
  FDossierDonnees = ADossier;
  if (!FDossierDonnees.empty() && FDossierDonnees.back() != SeparateurChemin) FDossierDonnees += SeparateurChemin;
  return !FCreer || Fichiers::CreerDossiers(FDossierDonnees);
}

std::string DossierJournauxApplication(IDossierSpecial* ADossierSpecial)
{
  // DossierDonnees is called only when the service has no journal folder, so its side effect of
  // creating the data folder does not happen otherwise.
  const std::string service = DossiersXdg::DossierJournauxService();
  return service.empty() ? TPath::Combine({ADossierSpecial->DossierDonnees(), "Journaux"}) : service;
}
