/*
 * Checks the console's optional extensions, the columns of the connected users' list and the base
 * path proposed by default. The path comes from two sources: the Documents folder under the
 * fixture's Racine, and a list of last opened bases looked up in the extension dictionary.
 * TBasesOuvertes plays that list; it is registered halfway through the last test and must be
 * removed at its end, because the dictionary is shared by the whole process and the first test
 * expects to find it empty of both extensions.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "console/framework/CheminBaseParDefaut.h"
#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/framework/I_MonsieurFiche.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/DossiersXdg.h"
#include "tests/console/framework/DossierPersonnelEssai.h"

namespace
{
class TBasesOuvertes : public TObjetInterfacable, public virtual IGestionDernieresBasesOuvertes
{
  KV_INTERFACES(IGestionDernieresBasesOuvertes)
public:
  using Heritee = TObjetInterfacable;
  TBasesOuvertes() : TObjetInterfacable(true) {}
  std::int32_t NombreBases() override { return static_cast<std::int32_t>(Bases.size()); }
  // A number out of range raises std::out_of_range instead of reading past the list.
  std::string CheminBase(std::int32_t ANumero) override { return Bases.at(static_cast<std::size_t>(ANumero)); }
  // Public, so a test can change the list between two calls without registering the object again.
  std::vector<std::string> Bases;
};
}  // namespace

TEST(ExtensionsConsole, SansEnregistrement)
{
  TRef<IMonsieurFiche> fiche;
  EXPECT_FALSE(TryGetMonsieurFiche(fiche));
  TRef<IGestionDernieresBasesOuvertes> bases;
  EXPECT_FALSE(TryGetGestionDernieresBasesOuvertes(bases));
}

TEST(ColonnesUtilisateursConnectes, IdentifiantsLibellesEtLargeurs)
{
  // Each identifier is the enumerator's own name, and the long label differs from the short one
  // only for TCUC_Appli.
  struct Cas
  {
    TypeColonneUtilisateurConnecte colonne;
    const char* identifiant;
    const char* libelle;
    const char* libelleLong;
    std::int32_t largeur;
  };
  const Cas cas[] = {
      {TCUC_Poste, "TCUC_Poste", "Poste", "Poste", 130},         {TCUC_NomUtil, "TCUC_NomUtil", "Utilisateur", "Utilisateur", 150},
      {TCUC_Base, "TCUC_Base", "Base", "Base", 170},             {TCUC_Mode, "TCUC_Mode", "Mode", "Mode", 70},
      {TCUC_EtatCnx, "TCUC_EtatCnx", "État", "État", 150},       {TCUC_DureeCnx, "TCUC_DureeCnx", "Durée", "Durée", 55},
      {TCUC_Appli, "TCUC_Appli", "Appli.", "Application connectée", 85},
  };
  for (const auto& c : cas)
  {
    EXPECT_EQ(ColonneUtilisateurConnecteEnChaine(c.colonne), c.identifiant);
    EXPECT_EQ(ChaineEnColonneUtilisateurConnecte(c.identifiant), c.colonne);
    EXPECT_EQ(LibelleColonneUtilisateurConnecte(c.colonne), c.libelle);
    EXPECT_EQ(LibelleLongColonneUtilisateurConnecte(c.colonne), c.libelleLong);
    EXPECT_EQ(LargeurColonneUtilisateurConnecte(c.colonne), c.largeur);
  }
  // An unknown text falls back to TCUC_Poste, so the caller cannot tell it from a real
  // "TCUC_Poste".
  EXPECT_EQ(ChaineEnColonneUtilisateurConnecte("inconnue"), TCUC_Poste);
  // A value with no column behind it still gets an answer: an empty label and a width of 80.
  const auto hors = static_cast<TypeColonneUtilisateurConnecte>(7);
  EXPECT_EQ(LibelleColonneUtilisateurConnecte(hors), "");
  EXPECT_EQ(LargeurColonneUtilisateurConnecte(hors), 80);

  auto images = NouveauRef<TGestionColonneApplicationULV>();
  images->InitialiserImages();
  EXPECT_TRUE(images->GereApplications());
  // The image depends on both arguments: the server's is shared by the two products asked for, the
  // client's differs between them, and a pair without an image gives an empty text.
  EXPECT_EQ(images->GetNomImageApplication(PKV_ORB, GAI_ServeurHttp), "IconeMRNet");
  EXPECT_EQ(images->GetNomImageApplication(PKV_MIRELTO, GAI_ServeurHttp), "IconeMRNet");
  EXPECT_EQ(images->GetNomImageApplication(PKV_MIRELTO, GAI_Client), "IconeClientMR");
  EXPECT_EQ(images->GetNomImageApplication(PKV_MIRELTOPRIM, GAI_Client), "IconeClientMRPrim");
  EXPECT_EQ(images->GetNomImageApplication(PKV_MIRELTOPRIM, GAI_Zororo), "");
}

TEST_F(DossierPersonnelIsole, CheminDeBaseProposeParDefaut)
{
  // The expectations below place the documents under Racine, which does not hold in system mode.
  if (DossiersXdg::EstModeSysteme()) GTEST_SKIP() << "documents folder of the system mode";
  std::string chemin;
  // No documents folder yet: only the extension.
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", false);
  EXPECT_EQ(chemin, "*.base");
  std::filesystem::create_directories(Racine + "/Documents/Kovalin");
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", false);
  EXPECT_EQ(chemin, Racine + "/Documents/Kovalin/*.base");
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", true);
  // The last argument asks for a base and not for a "*.base" mask; with no list registered there
  // is none, and the text left by the previous call is cleared.
  EXPECT_EQ(chemin, "");

  // The most recent of the last opened bases, as it is or by its folder.
  auto bases = NouveauRef<TBasesOuvertes>();
  // The cast hands over the address of the very interface the IID names, which with several bases
  // may differ from the object's own.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionDernieresBasesOuvertes::IID,
                                                     static_cast<IGestionDernieresBasesOuvertes*>(bases.get()));
  // The first entry counts as the most recent. Its ".BASE" matches ".base" whatever the case, and
  // the file need not exist: this test never creates it.
  bases->Bases = {Racine + "/Documents/Kovalin/ecole.BASE", Racine + "/autre.base"};
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", true);
  EXPECT_EQ(chemin, Racine + "/Documents/Kovalin/ecole.BASE");
  // With another extension the entry cannot be proposed as a base, but its folder still serves for
  // the mask.
  bases->Bases = {Racine + "/Documents/Kovalin/ecole.sauve"};
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", false);
  EXPECT_EQ(chemin, Racine + "/Documents/Kovalin/*.base");
  CheminBaseParDefaut(chemin, ".base", "Kovalin/", true);
  EXPECT_EQ(chemin, "");
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionDernieresBasesOuvertes::IID);
}
