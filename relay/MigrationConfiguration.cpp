/*
 * Folds the settings of an older configuration file into the current one, node by node, then moves
 * the old file out of the way so that the next start finds nothing to merge.
 */
#include "relay/MigrationConfiguration.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <pugixml.hpp>

#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/JournalException.h"
#include "framework/core/Path.h"

std::string FichierConfigurationVersionnee(IDossierSpecial* ADossierSpecial)
{
  return TPath::Combine({ADossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, ODS_Pays, std::string()),
                         "config.xcfg"});
}

bool MigrerConfigurationVersionnee(const std::string& AAncienFichier, IPersistanceParametresApplicatif* AParametres)
{
  namespace fs = std::filesystem;
  std::error_code erreur;
  // With the error code overload, a missing or unreachable path gives false instead of throwing,
  // and a directory of that name is refused too.
  if (!fs::is_regular_file(AAncienFichier, erreur)) return false;
  try
  {
    std::ifstream flux(AAncienFichier, std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    TRef<IDOMDocument> ancien = ChargerDocumentDom(texte);
    IDOMElement racine = AParametres->GetNodeRoot();
    bool ajoute = false;
    for (pugi::xml_node noeud : ancien->DocumentElement().children())
    {
      // Text and comment nodes are skipped. The test also sees nodes just copied: of two old nodes
      // with the same name, the first is taken and the second dropped.
      if (noeud.type() != pugi::node_element || racine.child(noeud.name())) continue;
      racine.append_copy(noeud);
      ajoute = true;
    }
    if (ajoute) AParametres->EcrireFichier();
  }
  catch (const std::exception&)
  {
    // A damaged old file: its settings are lost either way; reading it again would not help.
    JournaliserExceptionCourante("Reprise des paramètres de " + AAncienFichier);
  }
  // A file already bearing the new name is replaced. A failure lands in erreur and is journalled,
  // and the old file then stays in place for the next call.
  fs::rename(AAncienFichier, fs::path(AAncienFichier).parent_path() / NomConfigurationMigree, erreur);
  if (erreur)
    JournaliserException(std::runtime_error(MessageErreurSysteme(static_cast<std::uint32_t>(erreur.value()))), "Renommage de " + AAncienFichier);
  return true;
}
