/*
 * Maps a unit name to its source path by searching a compilation database as plain text, without
 * parsing the JSON. It climbs from the executable's folder to the nearest database, then scans it
 * line by line; the first line naming the unit decides the result. ATexte carries either the path
 * or the message for the failure.
 */
#include "console/framework/ResolveUnitPathDebug.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace
{
std::string EnMinuscules(std::string A)
{
  std::transform(A.begin(), A.end(), A.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return A;
}

std::string CheminExecutable()
{
  char chemin[4096];
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof(chemin) - 1);
  return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

bool ResoudreCheminUniteDepuis(const std::string& AExecutable, const std::string& AUnite, std::string& ATexte)
{
  namespace fs = std::filesystem;
  const std::string nomProjet = "compile_commands.json";
  // The executable's folders, deepest first, up to the root.
  fs::path projet;
  std::error_code e;
  for (fs::path d = fs::path(AExecutable).parent_path(); !d.empty(); d = d.parent_path())
  {
    // With the error code overload, a folder that cannot be examined counts as having no database
    // instead of throwing.
    if (fs::is_regular_file(d / nomProjet, e))
    {
      projet = d / nomProjet;
      break;
    }
    // The parent of the root is the root itself, so the loop would not end without this.
    if (d == d.root_path()) break;
  }
  if (projet.empty())
  {
    ATexte = LoadResString(ResolveUnitPathDebug_RS_ProjetIntrouvable);
    return false;
  }
  // A path ends a JSON string: "…/Unite.cpp" (an object file "…/Unite.cpp.o" does not match).
  const std::string cherche = EnMinuscules("/" + AUnite + ".cpp\"");
  std::ifstream f(projet);
  for (std::string ligne; std::getline(f, ligne);)
  {
    // Lowering works byte for byte and keeps the length, so p is also valid in the original line.
    const std::size_t p = EnMinuscules(ligne).find(cherche);
    if (p == std::string::npos) continue;
    const std::size_t fin = p + cherche.size() - 1;  // past ".cpp"
    // In "file": "/src/A.cpp" the match starts at the second slash; searching back finds the
    // opening quote, and the text between it and fin is /src/A.cpp.
    const std::size_t debut = ligne.find_last_of("\" ", p);
    const std::string chemin = ligne.substr(debut == std::string::npos ? 0 : debut + 1, fin - (debut == std::string::npos ? 0 : debut + 1));
    // A relative path is refused here, and later lines are not tried.
    if (chemin.empty() || chemin.front() != '/')
    {
      ATexte = LoadResString(ResolveUnitPathDebug_RS_MiseEnFormeIncorrecte);
      return false;
    }
    ATexte = chemin;
    return true;
  }
  ATexte = LoadResString(ResolveUnitPathDebug_RS_UniteNonReferencee);
  return false;
}

bool ResoudreCheminUnite(const std::string& AUnite, std::string& ATexte)
{
  return ResoudreCheminUniteDepuis(CheminExecutable(), AUnite, ATexte);
}

bool ChercherFichierUnite(const std::string& AUnite, std::string& ATexte) { return ResoudreCheminUnite(AUnite, ATexte); }
