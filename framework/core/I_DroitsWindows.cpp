/*
 * Turns a security descriptor text into a Unix mode and group, which can then be applied to a
 * path. CreerDroitsWindows looks at no more than the first two characters of the text before it
 * builds the object. The constructor works out the attributes once, and Appliquer uses them on an
 * existing file or folder.
 */
#include "framework/core/I_DroitsWindows.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/SystemeHote.h"

namespace
{
bool SddlValide(const std::string& ASddl)
{
  // Sections "O:", "G:", "D:" or "S:", at least one, the text opening with one of them.
  if (ASddl.size() < 2 || ASddl[1] != ':') return false;
  const char c = ASddl[0];
  return c == 'O' || c == 'G' || c == 'D' || c == 'S';
}

class TDroitsWindows : public TObjetInterfacable, public virtual IDroitsWindows
{
  KV_CLASSE(TDroitsWindows, TObjetInterfacable)
  KV_INTERFACES(IDroitsWindows)
  TDroitsWindows(const std::string& ASddl, bool AHeritable) : TObjetInterfacable(true), FSddl(ASddl)
  {
    FAttributs.Heritable = AHeritable;
    // The match is exact: a text that differs in case or has anything after it gets the restricted
    // modes.
    FAttributs.AccesOuvert = ASddl == "D:NO_ACCESS_CONTROL";
    FAttributs.Proprietaire = ::geteuid();
    FAttributs.Groupe = ::getegid();
    if (FAttributs.AccesOuvert)
    {
      FAttributs.ModeFichier = 0666;
      FAttributs.ModeDossier = 0777;
    }
    else
    {
      FAttributs.ModeFichier = 0660;
      FAttributs.ModeDossier = 0770;
      // The strings of gr live in tampon, so just the numeric group is kept. With no group name,
      // or one that is not found, the effective group set above stays.
      group gr;
      group* res = nullptr;
      char tampon[4096];
      const std::string g = GroupeAdministration();
      if (!g.empty() && getgrnam_r(g.c_str(), &gr, tampon, sizeof tampon, &res) == 0 && res) FAttributs.Groupe = res->gr_gid;
    }
  }
  const TAttributsSecurite* GetAttributsSecurite() override { return &FAttributs; }
  const std::string& GetDescripteurSecurite() override { return FSddl; }
  std::uint32_t GetTailleDescripteur() override { return static_cast<std::uint32_t>(FSddl.size()); }
  bool Appliquer(const std::string& AChemin) override
  {
    struct stat s;
    if (::stat(AChemin.c_str(), &s) != 0) return false;
    if (!FAttributs.AccesOuvert && s.st_gid != FAttributs.Groupe)
      // Only a member of the group (or root) may give it; the mode still closes the object.
      (void)::chown(AChemin.c_str(), static_cast<uid_t>(-1), FAttributs.Groupe);
    // Folders take their own mode because they need the execute bits to be entered.
    return ::chmod(AChemin.c_str(), S_ISDIR(s.st_mode) ? FAttributs.ModeDossier : FAttributs.ModeFichier) == 0;
  }

private:
  std::string FSddl;
  TAttributsSecurite FAttributs{};
};
KV_CLASSE_IMPL(TDroitsWindows)
}  // namespace

TRef<IDroitsWindows> CreerDroitsWindows(const std::string& ASddl, bool AHeritable)
{
  if (!SddlValide(ASddl)) throw CreerExceptionErreurSysteme(I_DroitsWindows_RS_SddlInvalide_DS, EINVAL, "");
  return NouveauRef<TDroitsWindows>(ASddl, AHeritable);
}
