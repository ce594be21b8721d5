#pragma once
// A stand-in `systemctl` for the host configuration's tests: a shell script that records
// its calls, lists the unit files of a folder as the user's services and keeps their states
// in files ("active", "inactive", or "failed:<status>" once a start failed). A unit given
// an exit status (ExitAuDemarrage) fails at each start with it.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TSystemctlSimule
{
public:
  // ARacine: the folder of the script, its journal and the states; AUnites: the folder of
  // the unit files (the service manager's folder of the process under test).
  TSystemctlSimule(const std::string& ARacine, const std::string& AUnites) : FRacine(ARacine), FUnites(AUnites)
  {
    namespace fs = std::filesystem;
    fs::create_directories(FRacine + "/bin");
    fs::create_directories(FRacine + "/etats");
    fs::create_directories(FUnites);
    // The user's service manager looks reachable: its socket is there.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
    {
      fs::create_directories(std::string(runtime) + "/systemd");
      std::ofstream(std::string(runtime) + "/systemd/private");
    }
    const std::string e = FRacine + "/etats", u = FUnites;
    std::ofstream(FRacine + "/bin/systemctl")
        << "#!/bin/sh\n"
           "echo \"$*\" >> '" + Journal() + "'\n"
           "[ \"$1\" = --user ] && shift\n"
           "c=\"$1\"; shift\n"
           "u=''; for a in \"$@\"; do u=\"$a\"; done\n"
           "case \"$c\" in\n"
           "  list-unit-files) for f in '" + u + "'/*.service; do [ -f \"$f\" ] && echo \"${f##*/} enabled enabled\"; done;;\n"
           "  show) shift 2; [ \"$1\" = -- ] && shift; p=1\n"
           "    for n in \"$@\"; do [ $p = 1 ] || echo; p=0; f='" + u + "'/\"$n\"; echo \"Id=$n\"\n"
           "      if [ -f \"$f\" ]; then echo LoadState=loaded; echo \"FragmentPath=$f\"\n"
           "        echo \"Description=$(sed -n 's/^Description=//p' \"$f\")\"\n"
           "        echo \"ExecStart={ path=/bin/true ; argv[]=$(sed -n 's/^ExecStart=//p' \"$f\") ; }\"\n"
           "        s=$(cat '" + e + "'/\"$n\" 2>/dev/null || echo inactive); echo \"ActiveState=${s%%:*}\"\n"
           "        case \"$s\" in *:*) echo \"ExecMainStatus=${s#*:}\";; *) echo ExecMainStatus=0;; esac\n"
           "        echo UnitFileState=enabled\n"
           "      else echo LoadState=not-found; echo ActiveState=inactive; fi\n"
           "    done;;\n"
           "  start) if [ -f '" + e + "'/\"$u.echec\" ]; then echo \"failed:$(cat '" + e + "'/\"$u.echec\")\" > '" + e + "'/\"$u\";\n"
           "         else echo active > '" + e + "'/\"$u\"; fi;;\n"
           "  stop) echo inactive > '" + e + "'/\"$u\";;\n"
           "esac\n"
           "exit 0\n";
    ::chmod((FRacine + "/bin/systemctl").c_str(), 0755);
  }

  std::string DossierBin() const { return FRacine + "/bin"; }
  std::string Journal() const { return FRacine + "/systemctl.log"; }
  std::string LireJournal() const
  {
    std::ifstream f(Journal());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void ViderJournal() const { std::filesystem::remove(Journal()); }

  // A service of the maker: "Kovalin - <ATitre>", in AEtat ("active", "inactive"…).
  void AjouterService(const std::string& AIdent, const std::string& ATitre, const std::string& AEtat,
                      const std::string& ADescription = {}) const
  {
    std::ofstream(FUnites + "/" + AIdent + ".service")
        << "[Unit]\nDescription=Kovalin - " << ATitre << "\nX-Kovalin-Description=" << ADescription
        << "\n\n[Service]\nExecStart=/opt/kovalin/" << AIdent << " -svc\n";
    std::ofstream(FRacine + "/etats/" + AIdent + ".service") << AEtat << "\n";
  }
  // Every start of the service ends with AStatut.
  void ExitAuDemarrage(const std::string& AIdent, int AStatut) const
  {
    std::ofstream(FRacine + "/etats/" + AIdent + ".service.echec") << AStatut << "\n";
  }
  std::string Etat(const std::string& AIdent) const
  {
    std::ifstream f(FRacine + "/etats/" + AIdent + ".service");
    std::string s;
    std::getline(f, s);
    return s;
  }
  bool UniteExiste(const std::string& AIdent) const { return std::filesystem::exists(FUnites + "/" + AIdent + ".service"); }

private:
  std::string FRacine, FUnites;
};
