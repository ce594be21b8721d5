// Path joining, existence and writability tests, folder listing, and the folder of
// the program's binaries (also when run from a development tree).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(Path_RS_CaracteresInterdits_S, "%0:s contient des caractères interdits.")

inline constexpr char SeparateurChemin = '/';

class TPath : public TClasseNonInstanciable
{
public:
  // AFileName alone when ADirectory is empty or AFileName is absolute; else joined.
  // AExpand makes the result absolute against the current folder.
  static std::string Make(const std::string& ADirectory, const std::string& AFileName, bool AExpand);
  // Joins the non-empty parts; an absolute part restarts the result. Raises
  // EArgumentException for a part holding a double quote, "<", ">" or "|".
  static std::string Combine(std::initializer_list<std::string> AChemins);
  static std::string Combine(const std::vector<std::string>& AChemins);
  static bool Exists(const std::string& APath);
  static bool EstAbsolu(const std::string& APath) { return !APath.empty() && APath[0] == SeparateurChemin; }
  // The deepest folder common to both paths, with a trailing "/"; empty when they share
  // none. Names compare case-sensitively, as the file system does.
  static std::string RepertoireCommun(const std::string& APath1, const std::string& APath2);
  // Every "%NAME%" replaced by the environment variable's value; an unknown name stays as written.
  static std::string SubstituerVariablesDEnvironnement(const std::string& APath);
};

// $TMPDIR, else the system's temporary folder; with a trailing "/".
std::string GetRepertoireTemporaire();

class TFile : public TClasseNonInstanciable
{
public:
  // Local date-time of the last write of the first entry matching APath (wildcards allowed); 0 when none.
  static TDateTime LastWriteTime(const std::string& APath);
  static std::int64_t GetSize(const std::string& APath);
  static std::string ExpandName(const std::string& APath);
  // Creates, closes and deletes a file named by a new GUID in the folder.
  static bool DroitReelDEcrireDansRepertoire(const std::string& APathRep);
  // Opens the existing file for writing and closes it at once.
  static bool PossibiliteReelleDEcrireLeFichier(const std::string& ACheminComplet, std::string& ATexteErreur);
};

class TDirectory : public TClasseNonInstanciable
{
public:
  static bool CreateDirectory(const std::string& APath);
  // Names (without folder) of the entries matching AMasque ("*.*" matches every name).
  static std::unique_ptr<std::vector<std::string>> GetFiles(const std::string& APath, const std::string& AMasque,
                                                            bool AUniquementLesFichiers);
  // Deletes every entry of APath whose name matches AFiltre ("*.*" or empty: all), folders
  // with their content; a read-only folder is made writable first. A symbolic link is
  // deleted itself, never what it points to. Stops at the first failure (false); a
  // folder that lists nothing gives true.
  static bool DeleteContent(const std::string& APath, const std::string& AFiltre);
  // Removes the folder (a link: the link only), first its content with ARecursive; false
  // when the removal fails, else the content's result.
  static bool Delete(const std::string& APath, bool ARecursive);
  // True for a folder, links followed.
  static bool Exists(const std::string& APath);
};

struct TypeNomEtPlateformeDossierBin
{
  std::string Nom;            // with a trailing separator
  std::string Plateforme;     // "win64" in a development tree
  std::string Configuration;  // the build configuration's folder in that case
  // Fills the record from the folder of the given program file.
  void Init(const std::string& ACheminModule);
};

// Module choice 0 (main program) or 1 (this code's module): the same module here.
const TypeNomEtPlateformeDossierBin& InfosDossierBin(int AModule);
std::string DossierBinApplication(int AModule);
std::string SousDossierBinApplication(const std::string& ANom, int AModule);
