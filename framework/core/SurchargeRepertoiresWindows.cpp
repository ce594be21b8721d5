/*
 * Keeps folder overrides as name and value pairs and works out which folders the application uses.
 * An ISurchargeRepertoiresWindows is filled in memory, then written under a single registry key.
 * The readers load that key back, and LireSurcharges picks the values that apply to this
 * installation. An empty result means no override, and DossierInterneApplication then falls back
 * on the system folder.
 */
#include "framework/core/SurchargeRepertoiresWindows.h"

#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/core/Path.h"
#include "framework/core/Registre.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TSurchargeRepertoireWindows)

bool TSurchargeRepertoireWindows::Ajouter(const std::string& ANom, const std::string& AValeur)
{
  // An existing name keeps its first value and the call returns false.
  return FValeurs.emplace(ANom, AValeur).second;
}

std::vector<std::string> TSurchargeRepertoireWindows::GetCles()
{
  FConsultee = true;
  std::vector<std::string> r;
  for (const auto& [n, v] : FValeurs) r.push_back(n);
  return r;
}

std::string TSurchargeRepertoireWindows::GetValeur(const std::string& ANom)
{
  // Raised before the search, so even a lookup that throws counts as a consultation.
  FConsultee = true;
  auto it = FValeurs.find(ANom);
  if (it == FValeurs.end()) throw EListError(RTLConsts_RS_SGenericItemNotFound);
  return it->second;
}

void EnregistrerSurchargesRepertoires(ISurchargeRepertoiresWindows* ASurcharges)
{
  if (!ASurcharges) return;
  TValeursRegistre valeurs;
  for (const auto& n : ASurcharges->GetCles()) valeurs.emplace_back(n, ASurcharges->GetValeur(n));
  TRegistreXml::EcrireValeurs(CleSurchargeRepertoires, valeurs);
}

namespace
{
void LireSurcharges(const TValeursRegistre& AValeurs, std::string& ACommonAppData, std::string& AMesDocuments)
{
  // The first match wins. An absent name gives an empty string, just like a name stored with an
  // empty value.
  auto valeur = [&](const std::string& ANom) {
    for (const auto& [n, v] : AValeurs)
      if (n == ANom) return v;
    return std::string();
  };
  const std::string exe = Fichiers::CheminExecutable();
  const auto p = exe.find_last_of('/');
  // An override named after the executable's folder comes before the machine-wide one:
  // /opt/app/prog looks up "/opt/app" first, then CSIDL_COMMON_APPDATA.
  if (p != std::string::npos) ACommonAppData = valeur(exe.substr(0, p));
  if (ACommonAppData.empty()) ACommonAppData = valeur("CSIDL_COMMON_APPDATA");
  AMesDocuments = valeur("CSIDL_MYDOCUMENTS");
}
}  // namespace

void LireSurchargesRepertoires(std::string& ACommonAppData, std::string& AMesDocuments)
{
  ACommonAppData.clear();
  AMesDocuments.clear();
  try
  {
    TValeursRegistre valeurs;
    if (TRegistreXml::LireCle(CleSurchargeRepertoires, valeurs)) LireSurcharges(valeurs, ACommonAppData, AMesDocuments);
  }
  catch (...)
  {
    // The usual folders stay.
    JournaliserExceptionCourante("Lecture des surcharges de répertoires");
  }
}

void LireSurchargesRepertoiresDepuisTexte(std::string_view ARegistre, std::string& ACommonAppData, std::string& AMesDocuments)
{
  // Nothing is caught here, unlike in LireSurchargesRepertoires: a failure reaches the caller. The
  // installation looked up is still that of the running executable.
  ACommonAppData.clear();
  AMesDocuments.clear();
  TValeursRegistre valeurs;
  if (TRegistreXml::LireCleDepuisTexte(ARegistre, CleSurchargeRepertoires, valeurs))
    LireSurcharges(valeurs, ACommonAppData, AMesDocuments);
}

std::string DossierCommunDonneesSysteme() { return DossiersXdg::DossierDonnees(); }

std::string DossierDocumentsSysteme()
{
  return DossiersXdg::EstModeSysteme() || DossiersXdg::EstServiceAvecDossierEtat() ? DossiersXdg::DossierDonnees()
                                                                              : DossiersXdg::DossierPersonnel() + "/Documents";
}

std::string DossierInterneApplication(const std::string& ACheminExecutable)
{
  std::string base, documents;
  LireSurchargesRepertoires(base, documents);
  if (base.empty()) base = DossierCommunDonneesSysteme();
  std::string nom = ACheminExecutable.empty() ? Fichiers::CheminExecutable() : ACheminExecutable;
  const auto barre = nom.find_last_of('/');
  const auto point = nom.find_last_of('.');
  // Only a dot after the last slash starts an extension: /opt/app.d/prog stays whole,
  // /opt/app/prog.bin loses ".bin".
  if (point != std::string::npos && (barre == std::string::npos || point > barre)) nom.erase(point);
  std::string n;
  // Flattens the path into a single folder name: /opt/app/prog becomes #opt#app#prog.
  for (char c : nom)
    if (c == '/')
      n += '#';
    else if (c != ':')
      n += c;
  std::string r = TPath::Combine({base, "Kovalin", "_Interne", "Applications", n});
  return r + SeparateurChemin;
}
