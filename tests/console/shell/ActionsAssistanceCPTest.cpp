// The common support actions: which are shown for the product options and the country,
// the addresses their pages open (the whole version for the help pages, four numbers
// for the download), and pictures that stay the image cache's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "console/shell/ActionsAssistanceCP.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/application/UrlRedirection.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace actions_assistance_cp_test
{
// The version reaches the application information as given. Four numbers is the default, and tests
// pass five or two numbers to see how the addresses shorten or fill them.
TypeDonneesActionAssistanceCP Donnees(TypePaysDistribution APays, TypeVersion AVersion = {2025, 3, 1, 7})
{
  TypeDonneesActionAssistanceCP d;
  d.InformationApplication = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo,
                                                                              std::move(AVersion), win64, APays);
  return d;
}

// Replaces two process-wide services for the length of a test: the image cache, and the program
// that opens pages, which becomes a script writing down the address it is given.
class ActionsAssistanceCP : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The registered interface and FCache are the same object, so a test can compare an action's
    // picture with the cache's by pointer.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, TRef<IInterface>(FCache.get()));
    const std::string script = Chemin("ouvreur.sh");
    // The script adds its first argument to the journal as one line. Appending with >> keeps
    // earlier openings, so the order of the lines is the order of the launches.
    Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") + "'\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  // The opener, the product options and the registered extension are globals: left as they are,
  // they would change the outcome of the tests that follow in the same process.
  void TearDown() override
  {
    DefinirProgrammeOuverture({});
    OptionsCommunProduits = OptionsCommunProduitsDefaut;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    EnvironnementIsole::TearDown();
  }
  // The addresses the recording opener received, once it has written ANombre of them.
  std::vector<std::string> Ouvertes(std::size_t ANombre)
  {
    // The opener is another process, so its line can arrive after Execute has returned; hence the
    // polling. The result of the wait is dropped on purpose: after a timeout the caller gets the
    // lines read so far and its own check on the count fails.
    std::vector<std::string> lignes;
    (void)essai::AttendreQue(
        [&] {
          // The whole journal is read again at each try, so lines from an earlier try must go or
          // they would be counted twice.
          lignes.clear();
          std::istringstream flux(Lire(Chemin("journal")));
          for (std::string l; std::getline(flux, l);) lignes.push_back(l);
          return lignes.size() >= ANombre;
        },
        4000);
    return lignes;
  }

  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
};
}  // namespace actions_assistance_cp_test

using namespace actions_assistance_cp_test;

// Two independent rules are crossed here. The forum action follows the option whatever the
// country, and the telephone action follows the country whatever the option: BELGIQUE with the
// option on gives a visible forum and an invisible telephone, FRANCE with it off gives the
// reverse.
TEST_F(ActionsAssistanceCP, VisibiliteSelonOptionEtPays)
{
  struct Cas
  {
    TypePaysDistribution Pays;
    bool Forum;
    TypeGenreVisibiliteActionAssistance AttenduForum, AttenduTelephone;
  };
  const Cas cas[] = {
      {FRANCE, true, GVAA_Visible, GVAA_Visible},       {FRANCE, false, GVAA_Invisible, GVAA_Visible},
      {ITALIE, true, GVAA_Visible, GVAA_Visible},       {SUISSE, false, GVAA_Invisible, GVAA_Visible},
      {BELGIQUE, true, GVAA_Visible, GVAA_Invisible},   {BELGIQUE, false, GVAA_Invisible, GVAA_Invisible},
      {ALLEMAGNE, false, GVAA_Invisible, GVAA_Invisible}, {USA, true, GVAA_Visible, GVAA_Invisible},
  };
  for (const Cas& c : cas)
  {
    // The option is a global read through the action, so it is set before the actions of this row
    // are built; TearDown puts the defaults back.
    OptionsCommunProduits.DemandeAccesForum.actif = c.Forum;
    const TypeDonneesActionAssistanceCP d = Donnees(c.Pays);
    const std::string nom = CodePaysDistribution(c.Pays) + (c.Forum ? " forum" : " sans forum");
    // The forum action stays abstract: its console subclass requests the access.
    struct TForum : TAAS_AccederForumDiscussionCP
    {
      using TAAS_AccederForumDiscussionCP::TAAS_AccederForumDiscussionCP;
      void Execute() override {}
    };
    EXPECT_EQ(TForum(d).Visibilite(), c.AttenduForum) << nom;
    EXPECT_EQ(TAAS_ContacterParTelephoneCP(d).Visibilite(), c.AttenduTelephone) << nom;
    // The download and the FAQ serve as controls: neither the option nor the country may hide
    // them.
    EXPECT_EQ(TAAS_AccesTelechargementMiseAJour(d).Visibilite(), GVAA_Visible) << nom;
    EXPECT_EQ(TAAS_AccederFaq(d).Visibilite(), GVAA_Visible) << nom;
  }
}

TEST_F(ActionsAssistanceCP, LibellesImagesEtCouleurs)
{
  const TypeDonneesActionAssistanceCP d = Donnees(FRANCE);
  // The local subclasses give bodies to Visibilite and Execute so that the actions can be built;
  // the label, colour and picture checked below still come from the base classes.
  struct TMail : TAAS_ContacterParMailCP
  {
    using TAAS_ContacterParMailCP::TAAS_ContacterParMailCP;
    TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
    void Execute() override {}
  };
  struct TTwitter : TAAS_AccederATwitterCP
  {
    using TAAS_AccederATwitterCP::TAAS_AccederATwitterCP;
    TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
    void Execute() override {}
  };
  struct Cas
  {
    std::unique_ptr<TActionAssistance> Action;
    const char* Caption;
    const char* Image;
    TColor Couleur;
  };
  // A row owns its action through a unique_ptr and so cannot be copied. An initializer list would
  // need copies, which is why the rows are pushed one at a time.
  std::vector<Cas> cas;
  cas.push_back({std::make_unique<TAAS_AccederAideEnLigne>(d), "Base de connaissances", "AssistanceAide", clNone});
  cas.push_back({std::make_unique<TAAS_AccederTutoriels>(d), "Tutoriels vidéos", "AssistanceTuto", clNone});
  cas.push_back({std::make_unique<TMail>(d), "Contacter l'assistance par Email", "AssistanceEmail", 0x1A70C6});
  cas.push_back({std::make_unique<TAAS_ContacterParTelephoneCP>(d), "Être contacté par téléphone", "AssistanceTel", 0x2D7C6D});
  cas.push_back({std::make_unique<TAAS_AccesTelechargementMiseAJour>(d), "Télécharger la mise à jour",
                 "AssistanceTelechargement", 0x158CBC});
  cas.push_back({std::make_unique<TTwitter>(d), "Suivre Mirelto sur Twitter", "AssistanceLogoTwitter", clNone});
  for (const Cas& c : cas)
  {
    EXPECT_EQ(c.Action->Caption(), c.Caption);
    EXPECT_EQ(c.Action->CaptionClr(), c.Couleur) << c.Caption;
    // Pointer equality shows that the action hands out the cache's own picture rather than a copy;
    // the next check says that it does not claim ownership of it.
    EXPECT_EQ(c.Action->ImgAssistance(), FCache->GetImage(c.Image)) << c.Caption;
    EXPECT_FALSE(c.Action->ProprietaireImage()) << c.Caption;
  }
  EXPECT_EQ(TTwitter(d).CtrlFooter(), cfFlat);
}

// Destroying actions leaves the cache's pictures whole: they are drawn again after.
TEST_F(ActionsAssistanceCP, ImagesJamaisLiberees)
{
  const TypeDonneesActionAssistanceCP d = Donnees(FRANCE);
  // The pointer and the width are taken before any action exists, as the reference for the checks
  // after the destructions.
  TGraphic* image = FCache->GetImage("AssistanceFAQ");
  const std::int32_t largeur = image->Width();
  // Each action dies at the end of its round, so rounds two and three already work with a picture
  // that a destroyed action has used.
  for (int i = 0; i < 3; ++i)
  {
    auto a = std::make_unique<TAAS_AccederFaq>(d);
    ASSERT_EQ(a->ImgAssistance(), image);
  }
  EXPECT_EQ(FCache->GetImage("AssistanceFAQ"), image);
  // An equal pointer alone would not show that the object is still alive; asking for the width
  // reads through it.
  EXPECT_EQ(image->Width(), largeur);
}

// The help page keeps the version as it stands, while the download page needs exactly four
// numbers: 2025.3.1.7.12 loses its 12, 2025.3.1.7 is unchanged and 2025.3 is filled up to
// 2025.3.0.0.
TEST_F(ActionsAssistanceCP, AdressesDeRedirection)
{
  struct Cas
  {
    TypeVersion Version;
    const char* VersionAide;
    const char* VersionTelechargement;
  };
  const Cas cas[] = {
      {{2025, 3, 1, 7, 12}, "2025.3.1.7.12", "2025.3.1.7"},
      {{2025, 3, 1, 7}, "2025.3.1.7", "2025.3.1.7"},
      {{2025, 3}, "2025.3", "2025.3.0.0"},
  };
  for (const Cas& c : cas)
  {
    // SUISSE is what puts distrib=CH in the addresses below. They are compared whole, so the order
    // of the parameters counts as well.
    const TypeDonneesActionAssistanceCP d = Donnees(SUISSE, c.Version);
    const std::string produit = d.InformationApplication->CodeProduit();
    const std::string debut = HoteRedirection() + "?produit=" + produit;
    EXPECT_EQ(TAAS_AccederAideEnLigne(d).Url(), debut + "&page=AssistanceAideEnLigne&version=" + c.VersionAide +
                                                    "&distrib=CH&lg=fr&flag=ServiceAssistance");
    EXPECT_EQ(TAAS_AccesTelechargementMiseAJour(d).Url(),
              debut + "&page=TelechMAJ&version=" + c.VersionTelechargement + "&distrib=CH&lg=fr&flag=ServiceAssistance");
  }
  const TypeDonneesActionAssistanceCP d = Donnees(FRANCE);
  const std::pair<std::unique_ptr<TAAS_AccederSiteKovalinCP>, const char*> pages[] = {
      {std::make_unique<TAAS_AccederAideEnLigne>(d), "AssistanceAideEnLigne"},
      {std::make_unique<TAAS_AccederFaq>(d), "AssistanceFaq"},
      {std::make_unique<TAAS_AccederTutoriels>(d), "AssistanceTutoriels"},
      {std::make_unique<TAAS_AccederDocumentation>(d), "AssistanceDocumentation"},
      {std::make_unique<TAAS_AccederRGPD>(d), "AssistanceRGPD"},
  };
  // The closing "&" makes the page name match to its end: a longer name that merely begins with
  // "AssistanceFaq" would not pass.
  for (const auto& [action, page] : pages)
    EXPECT_NE(action->Url().find(std::string("&page=") + page + "&"), std::string::npos) << action->Url();
}

// A click opens the page with the desktop's opener; the download page too.
TEST_F(ActionsAssistanceCP, ExecuteOuvreLaPage)
{
  // With five numbers the download address has to drop the last one, so its journal line also
  // shows that Execute opens the shortened address.
  const TypeDonneesActionAssistanceCP d = Donnees(FRANCE, {2025, 3, 1, 7, 12});
  TAAS_AccederDocumentation documentation(d);
  TAAS_AccesTelechargementMiseAJour telechargement(d);
  TActionQuestion question("Nouveauté", nullptr, false, clNone, "https://exemple.invalid/actualite");
  documentation.Execute();
  // Waiting for each line before the next launch fixes the order of the journal, since two openers
  // running together could write in either order. The assertion ends the test at once if nothing
  // was opened.
  ASSERT_EQ(Ouvertes(1).size(), 1u);
  telechargement.Execute();
  ASSERT_EQ(Ouvertes(2).size(), 2u);
  question.Execute();
  EXPECT_EQ(Ouvertes(3), (std::vector<std::string>{documentation.Url(), telechargement.Url(),
                                                    "https://exemple.invalid/actualite"}));
  // An opener that fails: the launcher's error reaches the panel's click.
  DefinirProgrammeOuverture("/bin/false");
  try
  {
    // /bin/false exits with a failure status, and Execute must turn that into an exception; the
    // line after it is reached when nothing was thrown.
    documentation.Execute();
    ADD_FAILURE() << "no error";
  }
  catch (const Exception& e)
  {
    // rfind from position 0 tests the start of the message. What follows the parenthesis is the
    // launcher's detail and is left out of the comparison.
    EXPECT_EQ(e.Message().rfind("Impossible de lancer " + documentation.Url() + " (", 0), 0u) << e.Message();
  }
}
