// The console's "Configuration" menu for each kind of current entity: the host items
// only for a local server or the remote-servers list, the HTTP settings and the
// configuration files only for a local server, "Langues ..." only with two languages,
// and the sector the entity's banner fills, with no line of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "console/servers/GestionMenuConfigurationAdminServeur.h"
#include "framework/application/ProcessusExterne.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/Traduction.h"
#include "framework/errors/TraitementDiffere.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace menu_configuration_admin_serveur_test
{
using namespace serveurs_essai;

using V = std::vector<std::string>;

// A server whose kind the test chooses (the remote-servers list among them).
class TEntiteGenre : public TServeurEtatEssai
{
public:
  // The base is told true for GEA_ServeurLocal alone: a remote server and the remote-servers list
  // both pass false there, and differ from each other only by what GenreEntite answers.
  TEntiteGenre(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements,
               IInformationApplication* AConsole, std::uint8_t AGenre)
      : TServeurEtatEssai(AVerrou, ATraitements, AConsole, AGenre == GEA_ServeurLocal), Genre(AGenre)
  {
  }
  // Genre is set after the base constructor has run, so the kind can be asked only once the entity
  // is fully built, as the menu's manager does here.
  std::uint8_t GenreEntite() override { return Genre; }
  std::uint8_t Genre;
};

// Gives what a user would see, top to bottom: hidden items are skipped and each visible line
// becomes "-". A missing, doubled or misplaced separator therefore fails a comparison just as a
// wrong caption does.
V Ouvrir(TKVMenuItem& AMenu)
{
  // Stands for the opening of the menu; visibility is read only after it, never on the menu as
  // SetMenu left it.
  AMenu.PreparerOuverture();
  V vus;
  for (std::int32_t i = 0; i < AMenu.Count(); ++i)
    if (AMenu.Items(i)->isVisible()) vus.push_back(AMenu.Items(i)->IsLine() ? "-" : AMenu.Items(i)->Caption());
  return vus;
}

// Entities built here receive bare pointers to the three members below, so an entity must not
// outlive the fixture. The tests keep theirs in local variables, which end before it.
class MenuConfigurationAdminServeur : public EnvironnementIsole
{
protected:
  // The translations are shared by the whole program. A test that does not release them itself,
  // such as SecteurDuBandeau, relies on this call; after the table-driven test it comes a second
  // time, with nothing left to release.
  void TearDown() override
  {
    TSingletonDictionnaireTraductions::Liberer();
    EnvironnementIsole::TearDown();
  }
  // Describes one module whose languages are ALangues: "1036" gives one language, "1036,1033" two.
  // The module's catalogue exists but is empty, and the tests expect the French captions of the
  // code.
  void Langues(const std::string& ALangues)
  {
    Ecrire(Chemin("essai.lng"), "[Module_A]\nFichier=module.kvl\nLangues=" + ALangues + "\n");
    Ecrire(Chemin("module.kvl"), "");
    ActiverTraduction(Chemin("essai.lng"));
    DefinirTraducteurRessources(nullptr);
  }
  TRef<TEntiteGenre> Entite(std::uint8_t AGenre)
  {
    return NouveauRef<TEntiteGenre>(FVerrou.get(), FTraitements.get(), FConsole.get(), AGenre);
  }

  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<IInformationApplication> FConsole = InformationConsole();
};
TEST_F(MenuConfigurationAdminServeur, ItemsSelonLEntiteEtLesLangues)
{
  const std::string http = "Configuration HTTP...";
  const std::string admin = "Administration des paramètres du système ...";
  const std::string fichiers = "Accéder aux fichiers de configuration de l'application ...";
  const std::string langues = "Langues ...";
  const std::string apropos = "À propos ...";
  // The workstation's e-mail settings, whatever the entity.
  const std::string courriel = "Paramétrer l'envoi d'e-mails pour ce poste...";
  // The console's own delegated-authentication settings, whatever the entity.
  const std::string delegations = "Délégation d'authentification...";
  struct Cas
  {
    const char* Nom;
    std::uint8_t Genre;  // 0: no entity
    const char* Langues;
    // The exact result of Ouvrir, lines included.
    V Attendu;
  };
  // The cases differ by one thing at a time where they can. The two "serveur distant" rows have
  // the same kind, and passing from "1036" to "1036,1033" adds "Langues ..." just before "À propos
  // ...", with no new line.
  const Cas cas[] = {
    {"aucune entite", 0, "1036", {courriel, delegations, "-", apropos}},
    {"serveur distant", GEA_ServeurDistant, "1036", {courriel, delegations, "-", apropos}},
    {"serveur distant, deux langues", GEA_ServeurDistant, "1036,1033", {courriel, delegations, "-", langues, apropos}},
    {"liste des serveurs distants", GEA_ListeServeursDistants, "1036", {courriel, delegations, "-", admin, "-", apropos}},
    {"serveur local", GEA_ServeurLocal, "1036,1033",
     {courriel, http, delegations, "-", admin, fichiers, "-", langues, apropos}},
  };
  for (const Cas& c : cas)
  {
    Langues(c.Langues);
    // Kind 0 leaves the reference null, so the manager is built with a null entity. The entity is
    // declared before the manager that points to it, and is thus destroyed after it.
    TRef<TEntiteGenre> entite = c.Genre ? Entite(c.Genre) : nullptr;
    TGestionMenuConfigurationAdminServeur gestion(nullptr, entite.get(), nullptr, nullptr, true);
    TKVMenuItem menu;
    gestion.SetMenu(&menu);
    EXPECT_EQ(Ouvrir(menu), c.Attendu) << c.Nom;
    // Released at each turn because the next one rewrites essai.lng at the same path and must
    // activate that new content.
    TSingletonDictionnaireTraductions::Liberer();
  }
}

// The banner's sector follows its parent's items with no line of its own.
TEST_F(MenuConfigurationAdminServeur, SecteurDuBandeau)
{
  Langues("1036");
  auto entite = Entite(GEA_ServeurLocal);
  TGestionMenuConfigurationAdminServeur gestion(nullptr, entite.get(), nullptr, nullptr, true);
  TKVMenuItem menu;
  gestion.SetMenu(&menu);
  TAction miseAJour("Rechercher une mise à jour");
  TAction version("Version du relais");
  TAction premier("Premier");
  // Added in another order than the one shown: "Version du relais" comes first here but third in
  // the menu. The sector decides the place, the two others standing together above a line and this
  // one alone between two lines.
  gestion.AjouterAction(SecteurConfigurationKovalin2, &version, aLaFin);
  gestion.AjouterAction(SecteurConfigurationKovalin1, &premier, aLaFin);
  gestion.AjouterAction(SecteurConfigurationComplement, &miseAJour, aLaFin);
  EXPECT_EQ(Ouvrir(menu), (V{"Premier", "Rechercher une mise à jour", "-", "Version du relais", "-",
                             "Paramétrer l'envoi d'e-mails pour ce poste...", "Configuration HTTP...",
                             "Délégation d'authentification...", "-",
                             "Administration des paramètres du système ...",
                             "Accéder aux fichiers de configuration de l'application ...", "-", "À propos ..."}));
}
// "Accéder aux fichiers de configuration ..." chosen in the menu of a local server: when no
// file manager opens the folder, a box says so, naming the folder.
TEST_F(MenuConfigurationAdminServeur, DossierNonOuvertDitPourquoi)
{
  Langues("1036");
  // Only the kind is changed, since it is what makes the configuration files item visible.
  class TServeurLocal : public TServeurEssai
  {
  public:
    using TServeurEssai::TServeurEssai;
    std::uint8_t GenreEntite() override { return GEA_ServeurLocal; }
  };
  auto serveur = NouveauRef<TServeurLocal>(nullptr, "{5D6A775F-AD92-8B22-A6BB-5EB6F147BEA9}", FVerrou.get(),
                                          FTraitements.get(), FConsole.get(), nullptr, "IconeZororo", "IconeZororo64",
                                          GAI_Zororo, nullptr, nullptr);
  // A file manager that takes nothing, as xdg-open without one.
  Ecrire(Chemin("ouvreur"), "#!/bin/sh\nexit 3\n");
  ::chmod(Chemin("ouvreur").c_str(), 0755);
  // This setting and the extension added below belong to the whole program, so both are undone
  // before the results are checked: a failed check there leaves nothing to the next test.
  DefinirProgrammeOuverture(Chemin("ouvreur"));
  auto messages = NouveauRef<essai_saisies::TMessagesVus>();
  auto pile = NouveauRef<TPileGestionMessageSimple>(messages.get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  {
    TGestionMenuConfigurationAdminServeur gestion(nullptr, serveur.get(), nullptr, nullptr, true);
    TKVMenuItem menu;
    gestion.SetMenu(&menu);
    // The list is not needed, but the preparation is: without it the item's visibility, checked
    // below, would not be that of an opened menu.
    Ouvrir(menu);
    TKVMenuItem* fichiers = nullptr;
    for (std::int32_t i = 0; i < menu.Count(); ++i)
      if (menu.Items(i)->Caption() == "Accéder aux fichiers de configuration de l'application ...") fichiers = menu.Items(i);
    ASSERT_NE(fichiers, nullptr);
    ASSERT_TRUE(fichiers->isVisible());
    // Runs the item's action as a click would. The box must have been asked for by the time this
    // returns, as nothing runs an event loop before the check.
    fichiers->trigger();
  }
  DefinirProgrammeOuverture({});
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  ASSERT_EQ(messages->Vus.size(), 1u);
  EXPECT_EQ(messages->Vus[0].Genre, GMS_Erreur);
  // rfind from position 0 tests the beginning of the text; the folder's name follows the quote and
  // is shown if the check fails.
  EXPECT_EQ(messages->Vus[0].Texte.rfind("Le dossier \"", 0), 0u) << messages->Vus[0].Texte;
  EXPECT_NE(messages->Vus[0].Texte.find("aucun gestionnaire de fichiers"), std::string::npos);
}
}  // namespace menu_configuration_admin_serveur_test
