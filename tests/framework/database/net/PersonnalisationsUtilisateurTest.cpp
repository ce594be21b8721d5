// Per-user customisation files beside a base file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"
#include "framework/database/net/GestionnaireFluxPersonnalisationsUtilisateur.h"

namespace
{
// Gives a test its own folder and removes it on leaving the scope, even when an assertion ends the
// test early.
class DossierTemporaire
{
public:
  DossierTemporaire()
  {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char modele[] = "/tmp/kv_perso_XXXXXX";
    FChemin = ::mkdtemp(modele);
  }
  ~DossierTemporaire()
  {
    std::error_code e;
    // Owner rights come back first so that the removal can enter the folder. The error_code forms
    // keep the destructor from throwing.
    std::filesystem::permissions(FChemin, std::filesystem::perms::owner_all, e);
    std::filesystem::remove_all(FChemin, e);
  }
  const std::string& Chemin() const { return FChemin; }

private:
  std::string FChemin;
};

void Ecrire(const std::string& AChemin, const TBytes& AOctets)
{
  // Binary mode keeps the bytes as they are. The stream creates no folders, so the parent must
  // already exist.
  std::ofstream f(AChemin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}

TBytes Octets(std::string_view ATexte) { return TBytes(ATexte.begin(), ATexte.end()); }
}  // namespace

TEST(PersonnalisationsUtilisateur, NomsDesFichiers)
{
  // Kind, identifier and client are written as 2, 8 and 2 upper-case hex digits: 1234 gives
  // 000004D2 and -1 gives FFFFFFFF. Only the last extension of the base is dropped, so Base.v2.ext
  // becomes Base.v2, and spaces around the name are trimmed.
  struct
  {
    const char* Base;
    std::int32_t Genre, Ident;
    std::uint8_t Client;
    const char* Extension;
    const char* Attendu;
  } cas[] = {
      {"B/Ecole.ext", 3, 1234, 1, "util", "B/Ecole/UTILISATEURS/03_000004D2_01.util"},
      {"/srv/bases/ Collège Nord .ext", 0x1A, 0xABCDEF, 0xFE, "imp", "/srv/bases/Collège Nord/UTILISATEURS/1A_00ABCDEF_FE.imp"},
      {"Ecole", 0, -1, 0, "util", "Ecole/UTILISATEURS/00_FFFFFFFF_00.util"},
      {"a.b/Base.v2.ext", 7, 0, 2, "util", "a.b/Base.v2/UTILISATEURS/07_00000000_02.util"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(c.Base, c.Genre, c.Ident, c.Client, c.Extension), c.Attendu)
        << c.Base;
  EXPECT_EQ(DossierBase("B/Ecole.ext"), "B/Ecole");
  EXPECT_EQ(MasqueFichiersUtilisateurs("B/Ecole.ext"), "B/Ecole/UTILISATEURS/*.*");
}

TEST(PersonnalisationsUtilisateur, SauverPuisRecupererEtFluxImp)
{
  DossierTemporaire d;
  const std::string base = d.Chemin() + "/B/Ecole.ext";
  TGestionnaireFluxPersonnalisationsUtilisateur g;
  EXPECT_TRUE(g.RecupererFlux(base, 3, 1234, 1).empty()) << "no file, no stream";

  // The explicit length of 15, 12 letters and spaces plus 3 bytes, keeps the zero byte from ending
  // the text.
  const TBytes util = Octets(std::string("mise en page\0\x01\xFF", 15));
  // Only the temporary folder exists so far, so the save has to create the folders below it.
  g.SauverFlux(util, base, 3, 1234, 1);
  EXPECT_TRUE(std::filesystem::exists(d.Chemin() + "/B/Ecole/UTILISATEURS/03_000004D2_01.util"));
  EXPECT_EQ(g.RecupererFlux(base, 3, 1234, 1), util);
  EXPECT_TRUE(g.RecupererFlux(base, 3, 1234, 2).empty()) << "another client kind";

  // With an "imp" file: the "util" bytes, "FimP", the size and the "imp" bytes.
  const std::string imp = TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(base, 3, 1234, 1, "imp");
  Ecrire(imp, Octets("IMP"));
  TBytes attendu = util;
  for (char c : std::string("FimP")) attendu.push_back(static_cast<std::uint8_t>(c));
  // The size is four bytes, low byte first, so the whole is 15 + 4 + 4 + 3 = 26 bytes.
  AjouterU32LE(attendu, 3);
  for (char c : std::string("IMP")) attendu.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(g.RecupererFlux(base, 3, 1234, 1), attendu);

  // The next save makes the "imp" file obsolete.
  const TBytes nouveau = Octets("v2");
  g.SauverFlux(nouveau, base, 3, 1234, 1);
  EXPECT_FALSE(std::filesystem::exists(imp));
  EXPECT_EQ(g.RecupererFlux(base, 3, 1234, 1), nouveau);

  // An "imp" file alone is ignored.
  const std::string impSeul = TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(base, 4, 1, 1, "imp");
  // The folder is there already, made by the earlier saves.
  Ecrire(impSeul, Octets("seul"));
  EXPECT_TRUE(g.RecupererFlux(base, 4, 1, 1).empty());

  g.EffacerFlux(base, 3, 1234, 1);
  EXPECT_TRUE(g.RecupererFlux(base, 3, 1234, 1).empty());
  g.EffacerFlux(base, 3, 1234, 1);  // nothing left: not an error
}

TEST(PersonnalisationsUtilisateur, EchecsDEcritureSignalesSansRienPerdre)
{
  DossierTemporaire d;
  TGestionnaireFluxPersonnalisationsUtilisateur g;
  // The base's folder is a file: no folder can be made there.
  Ecrire(d.Chemin() + "/Ecole", Octets("fichier"));
  EXPECT_THROW(g.SauverFlux(Octets("x"), d.Chemin() + "/Ecole.ext", 1, 2, 3), EFCreateError);

  // The "util" name is taken by a folder: the write fails and the "imp" stream stays.
  const std::string base = d.Chemin() + "/Lycee.ext";
  const std::string util = TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(base, 1, 2, 3, "util");
  const std::string imp = TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(base, 1, 2, 3, "imp");
  // Makes a folder of the "util" path itself. The child keeps it from being empty, so a plain
  // remove or rename could not clear it away.
  std::filesystem::create_directories(util + "/occupe");
  Ecrire(imp, Octets("IMP"));
  EXPECT_THROW(g.SauverFlux(Octets("nouveau"), base, 1, 2, 3), EFCreateError);
  // The "imp" file may go only once the new "util" file is written; removing it earlier would lose
  // it in this failure.
  EXPECT_TRUE(std::filesystem::exists(imp));
  EXPECT_TRUE(std::filesystem::is_directory(util + "/occupe"));
}
