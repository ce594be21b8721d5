/*
 * Carries a program's settings over from one version to the next through ".mxcfg" template files
 * named after the first two version numbers. Construction moves templates found in the
 * application's own folder to the common "Modeles" folder, where saving and loading then look.
 * Saving writes under the running version's name; loading takes the highest version strictly below
 * the running one, so a version does not reload its own template. Failures to move or to read are
 * journaled and not raised.
 */
#include "framework/application/ImplRecuperateurConfiguration.h"

#include <pugixml.hpp>

#include <filesystem>

#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/Path.h"
#include "framework/core/Unicode.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TRecuperateurConfiguration)

namespace
{
// The size test comes first because the unsigned subtraction would wrap when A is shorter than B.
bool FinitPar(const std::string& A, const std::string& B)
{
  return A.size() >= B.size() && A.compare(A.size() - B.size(), B.size(), B) == 0;
}

// A missing number counts as 0, so a version holding only 12 is treated as 12.0.
std::uint32_t NumeroVersion(const TypeVersion& V, std::size_t I) { return I < V.Numeros.size() ? V.Numeros[I] : 0; }
}  // namespace

TRecuperateurConfiguration::TRecuperateurConfiguration(IInformationApplication* AInformation,
                                                       IDossierSpecial* ADossierSpecial)
    : TObjetInterfacable(true), FInformation(AInformation), FDossierSpecial(ADossierSpecial)
{
  try
  {
    const std::string ancien = FDossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_Application, 0, {});
    std::vector<std::string> noms;
    // Leaving here also avoids creating the destination folder when there is nothing to list.
    if (!Fichiers::Lister(ancien, noms)) return;
    const std::string dossier = DossierModeles();
    for (const auto& n : noms)
    {
      if (!FinitPar(MinusculesInvariantes(n), ".mxcfg") || Fichiers::EstDossier(ancien + n)) continue;
      // With an error code, a failed rename is reported instead of thrown, which lets the copy
      // below be tried and the loop go on to the next file.
      std::error_code ec;
      std::filesystem::rename(ancien + n, TPath::Combine({dossier, n}), ec);
      if (ec)
      {
        // Across volumes: copy, then remove.
        std::filesystem::copy_file(ancien + n, TPath::Combine({dossier, n}),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // The source goes only once its copy has succeeded, so a failed copy loses nothing.
        if (!ec) std::filesystem::remove(ancien + n, ec);
      }
    }
  }
  catch (...)
  {
    // The templates left behind stay where they are; the next start tries again.
    JournaliserExceptionCourante("Déplacement des modèles de configuration");
  }
}

std::string TRecuperateurConfiguration::DossierModeles()
{
  try
  {
    return FDossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_ApplicationCommun, ODS_Creer | ODS_Pays, "Modeles");
  }
  catch (...)
  {
    JournaliserExceptionCourante("Dossier des modèles de configuration");
    return "/";
  }
}

std::string TRecuperateurConfiguration::CheminModele()
{
  if (!FInformation) return DossierModeles();
  const TypeVersion v = FInformation->Version();
  // Numbers after the second are ignored: 21.3.0 and 21.3.5 both give "21_3.mxcfg".
  return TPath::Combine({DossierModeles(), Format("%d_%d%s", {NumeroVersion(v, 0), NumeroVersion(v, 1), ".mxcfg"})});
}

bool TRecuperateurConfiguration::ChercherModele(std::string& AChemin)
{
  const std::string dossier = DossierModeles();
  std::vector<std::string> noms;
  Fichiers::Lister(dossier, noms);
  const TypeVersion v = FInformation ? FInformation->Version() : TypeVersion();
  // Exclusive upper bound. Without information it is 0.0 and no template qualifies.
  const std::pair<std::uint64_t, std::uint64_t> limite{NumeroVersion(v, 0), NumeroVersion(v, 1)};
  std::pair<std::uint64_t, std::uint64_t> meilleure{0, 0};
  bool trouve = false;
  for (const auto& n : noms)
  {
    if (!FinitPar(MinusculesInvariantes(n), ".mxcfg") || Fichiers::EstDossier(TPath::Combine({dossier, n}))) continue;
    const std::string base = n.substr(0, n.size() - 6);
    const auto sep = base.find_first_of("-_");
    // Exactly one separator is accepted: "20_2" and "20-2" pass, "20" and "20_2_1" are skipped.
    if (sep == std::string::npos || base.find_first_of("-_", sep + 1) != std::string::npos) continue;
    std::uint64_t a = 0, b = 0;
    if (!TexteEnNaturel64(base.substr(0, sep), a) || !TexteEnNaturel64(base.substr(sep + 1), b)) continue;
    const std::pair<std::uint64_t, std::uint64_t> version{a, b};
    // Pairs compare as numbers, first then second, so 9_0 ranks below 10_0. Running 21.1 with
    // 19_0, 20_2, 21_1 and 22_0 present, 20_2 is kept.
    if (version > meilleure && version < limite)
    {
      meilleure = version;
      AChemin = TPath::Combine({dossier, n});
      trouve = true;
    }
  }
  return trouve;
}

void TRecuperateurConfiguration::EnregistrerModele(IDOMDocument* ADocument)
{
  const std::string chemin = CheminModele();
  Fichiers::CreerDossiers(chemin.substr(0, chemin.find_last_of('/')));
  TXMLUtils::SauverDocument(ADocument, chemin);
}

TRef<IDOMDocument> TRecuperateurConfiguration::ChargerModele()
{
  std::string chemin;
  // Nil means no older template as well as an unreadable one; after a failed read no older
  // template is tried.
  if (!ChercherModele(chemin)) return nullptr;
  try
  {
    TFichierTexte f(chemin, TFichierTexte::oLecture);
    std::string octets(static_cast<std::size_t>(f.GetSize()), '\0');
    f.ReadBuffer(octets.data(), static_cast<std::int64_t>(octets.size()));
    TRef<IDOMDocument> d = CreerDocumentDom();
    // parse_declaration keeps the XML declaration in the tree, which pugixml's default flags drop.
    if (!d->Document().load_buffer(octets.data(), octets.size(), pugi::parse_default | pugi::parse_declaration))
      throw Exception(ImplRecuperateurConfiguration_RS_ErreurLecture);
    if (std::string(d->DocumentElement().name()) != "ROOT") throw Exception(ImplRecuperateurConfiguration_RS_RootInvalide);
    return d;
  }
  catch (...)
  {
    JournaliserExceptionCourante("Lecture du modèle de configuration");
    return nullptr;
  }
}
