/*
 * Proposes a path in three stages: the latest opened base or the documents folder, then a check
 * that the folder exists, then the emptying of a guess if asked.
 */
#include "console/framework/CheminBaseParDefaut.h"

#include <filesystem>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/SurchargeRepertoiresWindows.h"

namespace
{
bool EgauxSansCasse(const std::string& A, const std::string& B)
{
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}
}  // namespace

bool TryGetGestionDernieresBasesOuvertes(TRef<IGestionDernieresBasesOuvertes>& AGestion)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IGestionDernieresBasesOuvertes>(AGestion);
}

void CheminBaseParDefaut(std::string& AChemin, const std::string& AExtension, const std::string& ASousCheminDefaut,
                         bool AVideSiDevine)
{
  namespace fs = std::filesystem;
  bool devine = false;
  TRef<IGestionDernieresBasesOuvertes> bases;
  if (TryGetGestionDernieresBasesOuvertes(bases) && bases && bases->NombreBases() > 0)
  {
    AChemin = bases->CheminBase(0);
    const fs::path p(AChemin);
    // The recent path is given up only if its extension differs and the file is missing.
    // AExtension must carry its dot, as extension() returns one.
    if (!EgauxSansCasse(p.extension().string(), AExtension) && !fs::exists(p))
    {
      AChemin = (p.parent_path() / ("*" + AExtension)).string();
      devine = true;
    }
  }
  else
  {
    std::string documents = DossierDocumentsSysteme();
    if (documents.empty() || documents.back() != '/') documents += '/';
    AChemin = documents + ASousCheminDefaut + "*" + AExtension;
    devine = true;
  }
  const fs::path dossier = fs::path(AChemin).parent_path();
  // Checks the recent path as well as the guesses; without a folder only the bare pattern remains.
  if (dossier.empty() || !fs::is_directory(dossier))
  {
    AChemin = "*" + AExtension;
    devine = true;
  }
  if (devine && AVideSiDevine) AChemin.clear();
}
