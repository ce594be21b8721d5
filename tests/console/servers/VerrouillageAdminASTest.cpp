// The lock of the administered entities: which one is active, what a manual lock, an
// automatic lock and the connection layer change, what the watch does, and a removed
// active entity. Real server entities (without an endpoint) in a manager stand-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/errors/TraitementDiffere.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace verrouillage_admin_as_test
{
class ServeurEssai : public TGestionServeurAdministreSignale
{
  KV_CLASSE(ServeurEssai, TGestionServeurAdministreSignale)
public:
  ServeurEssai(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr, "I",
                                         "I64", static_cast<TypeGenreApplicationKovalin>(3), nullptr, nullptr)
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
};
KV_CLASSE_IMPL(ServeurEssai)

// The entity of the remote list.
class ListeEssai : public TEntiteAdministrable
{
  KV_CLASSE(ListeEssai, TEntiteAdministrable)
public:
  ListeEssai(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TEntiteAdministrable(AVerrou, ATraitements, "L", "L64")
  {
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  std::uint8_t GenreEntite() override { return GEA_ListeServeursDistants; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (ASuite) ASuite(true);
  }
};
KV_CLASSE_IMPL(ListeEssai)

class GestionEssai : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_CLASSE(GestionEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionServeursAdministres)
public:
  GestionEssai() : TObjetInterfacable(true)
  {
    FAbonnes = NouveauRef<TObjInvocateurMultipleInterface>(DescriptionService(TypeInfo<IAbonneGestionServeursAdministres>()).get(),
                                                           geiPoursuivre);
  }
  std::vector<TRef<ServeurEssai>> Serveurs;
  TRef<ListeEssai> Liste;
  TRef<IAbonneGestionServeursAdministres> Declencheur()
  {
    return Supports<IAbonneGestionServeursAdministres>(FAbonnes->GetDeclencheur());
  }

  TRef<IInvocateurMultiple> GetAbonnes() override { return FAbonnes.get(); }
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string&) override { return false; }
  TGestionServeurAdministreSignale* GetServeur(const std::string&) override { return nullptr; }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  void SupprimerServeur(TGestionServeurAdministreSignale*, bool) override {}
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return false; }
  std::string GetTitreMenuAjoutServeur() override { return {}; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return 0; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return Liste.get(); }

private:
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
};
KV_CLASSE_IMPL(GestionEssai)

class VerrouillageAdminAS : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Traitements = NouveauRef<TGestionTraitementDiffere>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionTraitementDiffere::IID, TRef<IInterface>(Traitements.get()));
    Gestion = NouveauRef<GestionEssai>();
    Verrou = NouveauRef<TVerrouillageAdminAS>(Gestion.get(), nullptr,
                                              TypeEnvironnementActivite{[this] { return Maintenant; }, [] { return true; }});
    Verrou->GetNotificationsChangement().Abonner([this](bool V) { Notifications.push_back(V); });
  }
  void TearDown() override
  {
    // The entities hold the lock: they go first.
    Gestion->Serveurs.clear();
    Gestion->Liste = nullptr;
    Verrou = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionTraitementDiffere::IID);
  }
  TRef<ServeurEssai> AjouterServeur()
  {
    auto s = NouveauRef<ServeurEssai>(Verrou.get(), Traitements.get());
    Gestion->Serveurs.push_back(s);
    return s;
  }
  void Activer(TEntiteAdministrable* AEntite) { Gestion->Declencheur()->SurChangementServeurActif(nullptr, AEntite, false); }

  TDateTime Maintenant = 46000.0;
  TRef<TGestionTraitementDiffere> Traitements;
  TRef<GestionEssai> Gestion;
  TRef<TVerrouillageAdminAS> Verrou;
  std::vector<bool> Notifications;
};

TEST_F(VerrouillageAdminAS, SansEntiteActive)
{
  EXPECT_FALSE(Verrou->EstVerrouille());
  Verrou->SetVerrouille(true);
  EXPECT_FALSE(Verrou->Controleur()->EstActif()) << "no entity at all: everything is locked";
  EXPECT_EQ(Notifications, std::vector<bool>({true}));
  auto s = AjouterServeur();
  EXPECT_TRUE(s->Verrouille()) << "a server starts locked";
  // Unlocked, not active: a click of the button still changes no flag, and the watch runs.
  s->Verrouiller(false);
  Verrou->SetVerrouille(true);
  EXPECT_FALSE(s->Verrouille());
  EXPECT_TRUE(Verrou->Controleur()->EstActif());
}

TEST_F(VerrouillageAdminAS, VerrouManuelEtAutomatique)
{
  auto a = AjouterServeur();
  auto b = AjouterServeur();
  Gestion->Liste = NouveauRef<ListeEssai>(Verrou.get(), Traitements.get());
  // Authentication on b: the lock unlocks the active entity and starts the watch.
  Activer(b.get());
  EXPECT_TRUE(Verrou->EstVerrouille());
  Verrou->SetVerrouille(false);
  EXPECT_FALSE(b->Verrouille());
  EXPECT_TRUE(a->Verrouille());
  EXPECT_TRUE(Verrou->Controleur()->EstActif());
  // Switching shows the other's state without changing a flag.
  Activer(a.get());
  EXPECT_TRUE(Verrou->EstVerrouille());
  Activer(b.get());
  EXPECT_FALSE(Verrou->EstVerrouille());

  // The manual lock: b locked; a and the list are, so everything is: the watch stops.
  Gestion->Liste->Verrouiller(true);
  Verrou->SetVerrouille(true);
  EXPECT_TRUE(b->Verrouille());
  EXPECT_FALSE(Verrou->Controleur()->EstActif());

  // Automatic lock while the list's screen is active and unlocked: every entity locks.
  Verrou->SetVerrouille(false);
  Activer(Gestion->Liste.get());
  Verrou->SetVerrouille(false);
  EXPECT_FALSE(Gestion->Liste->Verrouille());
  Notifications.clear();
  Verrou->VerrouillerTout();
  EXPECT_TRUE(a->Verrouille());
  EXPECT_TRUE(b->Verrouille());
  EXPECT_TRUE(Gestion->Liste->Verrouille());
  EXPECT_FALSE(Verrou->Controleur()->EstActif());
  EXPECT_EQ(Notifications, std::vector<bool>({true}));
}

TEST_F(VerrouillageAdminAS, InactiviteParLaSaisie)
{
  auto s = AjouterServeur();
  Activer(s.get());
  Verrou->SetVerrouille(false);
  ASSERT_TRUE(Verrou->Controleur()->EstActif());
  QLineEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  Maintenant += 0.01;
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_NEAR(Verrou->GetEcheanceVerrouillage(), Maintenant + 180.0 / 86400.0, 1e-9);
  // The countdown runs out: the lock of everything is posted and waits for the loop.
  dynamic_cast<TControleurActiviteUtilisateur*>(Verrou->Controleur())->TEST_Expirer();
  EXPECT_FALSE(s->Verrouille());
  // Typing now does not save it.
  QTest::keyClick(&edit, Qt::Key_B);
  EXPECT_FALSE(Verrou->Controleur()->EstActif());
  // Not a wait: at most five rounds of the queued work, which brings the lock, time or no
  // time. The open window is closed first (the lock waits for that), then the lock runs.
  for (int i = 0; i < 5 && !s->Verrouille(); ++i)
  {
    Traitements->Traiter(false);
    QApplication::processEvents();
  }
  EXPECT_FALSE(edit.isVisible());
  EXPECT_TRUE(s->Verrouille());
  EXPECT_EQ(Notifications.back(), true);
}

TEST_F(VerrouillageAdminAS, ConnexionEtDeconnexion)
{
  auto s = AjouterServeur();
  Activer(s.get());
  s->Verrouiller(false);
  // The entities find the lock's own hook through its interfaces.
  EXPECT_EQ(s->VerrouillageAS(), static_cast<IVerrouillageAdminAS*>(Verrou.get()));
  // The connection layer: lock on connection, clear on closing; the watch is left alone.
  const bool actif = Verrou->Controleur()->EstActif();
  Verrou->VerrouillerGestion(s.get(), true);
  EXPECT_TRUE(s->Verrouille());
  Verrou->VerrouillerGestion(s.get(), false);
  EXPECT_FALSE(s->Verrouille());
  Verrou->VerrouillerGestion(nullptr, true);
  EXPECT_EQ(Notifications, std::vector<bool>({true, false, true}));
  EXPECT_EQ(Verrou->Controleur()->EstActif(), actif);
}

TEST_F(VerrouillageAdminAS, EntiteActiveSupprimee)
{
  auto s = AjouterServeur();
  Activer(s.get());
  Gestion->Declencheur()->SurSuppressionServeur(s.get());
  Gestion->Serveurs.clear();
  s = nullptr;
  // The lock no longer reads the freed entity.
  EXPECT_EQ(Verrou->EntiteActive(), nullptr);
  EXPECT_FALSE(Verrou->EstVerrouille());
  Verrou->SetVerrouille(true);
}
}  // namespace verrouillage_admin_as_test
