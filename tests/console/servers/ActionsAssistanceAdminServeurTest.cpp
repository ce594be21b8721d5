// The support sources of the administration screens: the relay's actions in their order,
// the ones that need the server connected, the unlocking asked before they run, and the
// remote list's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/servers/ActionsAssistanceAdminServeur.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace actions_assistance_admin_serveur_test
{
// A server whose connection and unlocking the test decides.
class EntiteEssai : public TEntiteAdministrable
{
public:
  EntiteEssai() : TEntiteAdministrable(nullptr, nullptr, "E", "E64")
  {
    // Set in the constructor, so the entity already carries its application information when a
    // test builds a support source on it.
    SetInformationApplicationServeur(
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{2025, 3, 1, 7},
                                                          win64, FRANCE)
            .get());
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  // Goes straight to the internal lock state; asking the user is left to Deverrouiller, which here
  // leaves that state untouched.
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  bool EstConnecte() override { return Connecte; }
  std::uint8_t GenreEntite() override { return GEA_ServeurDistant; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  // Answers at once, before returning, so a test can check the outcome right after Execute without
  // running an event loop. The answer is the Deverrouille flag, and the callback may be empty.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    // Counted before the answer is given, so refused requests count too.
    ++Deverrouillages;
    if (ASuite) ASuite(Deverrouille);
  }
  bool Connecte = false, Deverrouille = false;
  int Deverrouillages = 0;
};

// Keeps the captions in list order, which lets one comparison check both the order and the
// visibility. Any state other than GVAA_Invisible counts as shown. The template lets the same
// helper read lists whose action types differ.
template <class T>
std::vector<std::string> Visibles(const std::vector<std::unique_ptr<T>>& AActions)
{
  std::vector<std::string> r;
  for (const auto& a : AActions)
    if (a->Visibilite() != GVAA_Invisible) r.push_back(a->Caption());
  return r;
}

class ActionsAssistanceAdminServeur : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The image cache is a process-wide extension, so each test registers a fresh one and TearDown
    // removes it.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  }
  void TearDown() override
  {
    // The tests switch the forum option on in a global; restoring the defaults keeps that from
    // reaching the next test.
    OptionsCommunProduits = OptionsCommunProduitsDefaut;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
  // Built before SetUp and released after TearDown, so it exists without the image cache at both
  // ends.
  TRef<EntiteEssai> FEntite = NouveauRef<EntiteEssai>();
};
}  // namespace actions_assistance_admin_serveur_test

using namespace actions_assistance_admin_serveur_test;

TEST_F(ActionsAssistanceAdminServeur, RelaisOrdreEtConnexion)
{
  // With the forum option on, the connection alone decides whether the forum entry shows.
  OptionsCommunProduits.DemandeAccesForum.actif = true;
  struct Cas
  {
    bool Connecte, Footer;
    std::vector<std::string> Reponses, Services, Footers;
  };
  const std::vector<std::string> pages = {"Base de connaissances", "FAQ", "Tutoriels vidéos", "Documentation", "RGPD"};
  std::vector<std::string> avecForum = pages;
  avecForum.insert(avecForum.begin(), "Forum de discussion");
  // Offline, five of the six answers and one of the three services remain. The last two rows
  // differ only in Footer, which must change the footers and nothing else.
  const std::vector<Cas> cas = {
      {false, true, pages, {"Télécharger la mise à jour"}, {"Suivre Mirelto sur Twitter"}},
      {true, true, avecForum,
       {"Contacter l'assistance par Email", "Être contacté par téléphone", "Télécharger la mise à jour"},
       {"Suivre Mirelto sur Twitter"}},
      {true, false, avecForum,
       {"Contacter l'assistance par Email", "Être contacté par téléphone", "Télécharger la mise à jour"},
       {}},
  };
  for (const Cas& c : cas)
  {
    FEntite->Connecte = c.Connecte;
    // A new source for each case, built after the connection state is set.
    auto f = NouveauRef<TFournisseurActionsAssistanceAdminServeurUlv>(FEntite.get(), "AssistanceEnteteRelais", c.Footer);
    EXPECT_EQ(f->GetNomImageEntete(), "AssistanceEnteteRelais");
    EXPECT_TRUE(f->GetQuestions().empty());
    EXPECT_EQ(Visibles(f->GetReponses()), c.Reponses) << c.Connecte;
    EXPECT_EQ(Visibles(f->GetServices()), c.Services) << c.Connecte;
    EXPECT_EQ(Visibles(f->GetFooters()), c.Footers) << c.Footer;
    // Six answers and three services always made, in the panel's order.
    EXPECT_EQ(f->GetReponses().size(), 6u);
    // Hidden actions stay in the lists, so an index means the same action whether connected or
    // not: services[0] is the email, services[1] the telephone call.
    EXPECT_EQ(f->GetServices().size(), 3u);
  }
}

// Refused unlocking: nothing runs (the call-back would need the sessions it lacks).
TEST_F(ActionsAssistanceAdminServeur, DeverrouillageDemandeAvantDAgir)
{
  FEntite->Connecte = true;
  FEntite->Deverrouille = false;
  auto f = NouveauRef<TFournisseurActionsAssistanceAdminServeurUlv>(FEntite.get(), "AssistanceEnteteRelais", true);
  // The list owns its actions, so it is kept in a local while they are executed.
  auto services = f->GetServices();
  auto reponses = f->GetReponses();
  services[0]->Execute();
  services[1]->Execute();
  reponses[0]->Execute();
  // One request for each of the three actions executed.
  EXPECT_EQ(FEntite->Deverrouillages, 3);
}

TEST_F(ActionsAssistanceAdminServeur, ListeDesServeursDistants)
{
  OptionsCommunProduits.DemandeAccesForum.actif = true;
  // The forum must stay out of this list even when connected with its option on.
  for (bool connecte : {false, true})
  {
    FEntite->Connecte = connecte;
    auto f = NouveauRef<TFournisseurActionsAssistanceListeServeursADistance>(FEntite.get(), "AssistanceEnteteRelais");
    EXPECT_EQ(Visibles(f->GetReponses()),
              (std::vector<std::string>{"Base de connaissances", "FAQ", "Tutoriels vidéos", "Documentation", "RGPD"}));
    std::vector<std::string> services = {"Télécharger la mise à jour"};
    // Connecting adds only the email here, ahead of the download; the telephone call offered by
    // the relay's source is absent.
    if (connecte) services.insert(services.begin(), "Contacter l'assistance par Email");
    EXPECT_EQ(Visibles(f->GetServices()), services);
    EXPECT_TRUE(f->GetFooters().empty());
    EXPECT_TRUE(f->GetQuestions().empty());
  }
}

// Without an administered entity the server-bound actions are hidden and do nothing.
TEST_F(ActionsAssistanceAdminServeur, SansEntite)
{
  // The option is on, so the missing entity is what hides the forum.
  OptionsCommunProduits.DemandeAccesForum.actif = true;
  auto relais = NouveauRef<TFournisseurActionsAssistanceAdminServeurUlv>(nullptr, "AssistanceEnteteRelais", true);
  EXPECT_EQ(Visibles(relais->GetReponses()),
            (std::vector<std::string>{"Base de connaissances", "FAQ", "Tutoriels vidéos", "Documentation", "RGPD"}));
  EXPECT_EQ(Visibles(relais->GetServices()), std::vector<std::string>{"Télécharger la mise à jour"});
  EXPECT_EQ(Visibles(relais->GetFooters()), std::vector<std::string>{"Suivre Mirelto sur Twitter"});
  auto services = relais->GetServices();
  // Hidden actions can still be executed through their index. No expectation follows these calls:
  // the test passes if they return normally with a null entity.
  services[0]->Execute();
  services[1]->Execute();
  // The temporary list lives until the end of the statement, so the action outlasts its Execute.
  relais->GetReponses()[0]->Execute();
  auto liste = NouveauRef<TFournisseurActionsAssistanceListeServeursADistance>(nullptr, "AssistanceEnteteRelais");
  EXPECT_EQ(Visibles(liste->GetServices()), std::vector<std::string>{"Télécharger la mise à jour"});
}
