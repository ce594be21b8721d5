// The update screen over the console's own update client while the update service answers
// 5 s late: the screen shows what it knows at once, the other windows stay usable (every key
// typed in one is kept, no modal wait, nothing disabled), and the state line comes once the
// service answered; a server's newer version found before the service is ready.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

#include "console/servers/FrameConfigMaj.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tests/support/ConsoleContreRelais.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace mise_a_jour_service_lent_test
{
class MiseAJourServiceLent : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleQt();
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), true);
    TypeCollaborateursClientSvcMaj c;
    c.InformationApplication =
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{5, 1, 0, 0}, win64, FRANCE);
    c.Attente = FAttente;
    c.Persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("consoral.xcfg"), nullptr, "1.0");
    c.Evenements = &FEvenements;
    c.TerminerApplication = [] {};
    FBas = NouveauRef<TClientBasNiveauSvcMajGraphique>(std::move(c), TypeParamClientSvcMaj{}, true);
    FClient = NouveauRef<TClientSvcMajGraphique>(FBas.get());
  }
  void TearDown() override
  {
    FClient = nullptr;
    FBas = nullptr;
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    DefinirBouclePrincipale(FBouclePrecedente);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  bool Demande(const std::string& A) const
  {
    for (const std::string& d : FService->Demandes())
      if (d == A) return true;
    return false;
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
  TRef<IAttente> FAttente;
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  TRef<TClientBasNiveauSvcMajGraphique> FBas;
  TRef<TClientSvcMajGraphique> FClient;
};

TEST_F(MiseAJourServiceLent, ToutesLesTouchesGardeesPendantQueLeServiceTarde)
{
  FService->Script().RetardAccesInternetMs = 5000;
  FService->Script().TelechargementAccessible = false;
  QWidget autre;
  autre.setWindowTitle("Autre fenêtre");
  auto* champ = new QLineEdit(&autre);
  autre.show();
  TFrameConfigMaj ecran(nullptr);
  ecran.DefinirServiceMaj({[] { return false; }, [](std::function<void()> AApres) { AApres(); }});
  ecran.show();

  ecran.Initialiser(FClient.get());
  // Shown at once from what the client holds; the state line waits for the service.
  EXPECT_FALSE(ecran.LabelConnecte()->isVisibleTo(&ecran));
  EXPECT_TRUE(ecran.BtnJournal()->isVisibleTo(&ecran));
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return Demande("ServiceTelechargementAccessible"); }, 10000))
      << "the screen asked the service whether it reaches internet";

  // While the answer is late, a key typed in the other window at every turn of the loop.
  std::string tapees;
  int modales = 0, desactivees = 0;
  const auto taper = [&] {
    if (QApplication::activeModalWidget()) ++modales;
    if (!champ->isEnabled() || !autre.isEnabled()) ++desactivees;
    const char touche = static_cast<char>('a' + tapees.size() % 26);
    QTest::keyClick(champ, touche);
    tapees += touche;
  };
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return ecran.LabelConnecte()->isVisibleTo(&ecran); }, 20000, 10, taper))
      << "the state line shows once the service answered";
  EXPECT_GE(tapees.size(), 2u) << "keys were typed while the service was late";
  EXPECT_EQ(champ->text().toStdString(), tapees) << "every key typed meanwhile is kept, in order";
  EXPECT_EQ(modales, 0) << "no modal wait while the service is late";
  EXPECT_EQ(desactivees, 0) << "no window disabled while the service is late";
  EXPECT_EQ(ecran.LabelConnecte()->Caption(),
            "Administration Zororo MIRELTO est connecté au service de mise à jour, mais ce dernier ne parvient pas à accéder à "
            "internet.");
  EXPECT_TRUE(ecran.BtnJournal()->isEnabled());
}
// A server newer than the console seen while the update service, started with the console,
// has not yet said it is ready: the offer waits for it, rather than failing with "not
// connected" and never coming again (the version is noted as the best one already).
TEST_F(MiseAJourServiceLent, OffreDUnServeurAttendLeServicePret)
{
  FService->Script().RetenirPret = true;
  ASSERT_FALSE(FBas->GetConnecte());
  auto messages = NouveauRef<essai::MessagesNotes>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                     TRef<IInterface>(NouveauRef<TPileGestionMessageSimple>(messages.get()).get()));
  TRef<IClientSvcMajSecondaire> client(NouveauRef<TClientSvcMajGraphiqueSecondaire>(FBas.get()).get());
  TSingletonDictionnaireExtensions::AjouterExtension(IClientSvcMajSecondaire::IID, TRef<IInterface>(client.get()));
  const TypeVersion serveur{5, 1, 0, 3};
  client->SetMeilleureVersion(serveur);
  NouveauRef<TTraitementDiffereMiseAJour>(serveur, client.get(), true)->Executer();
  FService->Script().RetenirPret = false;
  const std::string demande = "VersionDisponible " + serveur.EnChaine();
  EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return Demande(demande) || !messages->Messages.empty(); }, 10000));
  EXPECT_TRUE(Demande(demande)) << testing::PrintToString(FService->Demandes());
  AttendreAvecDelai(FAttente.get(), 20);
  EXPECT_TRUE(messages->Messages.empty()) << testing::PrintToString(messages->Messages);
  TSingletonDictionnaireExtensions::SupprimerExtension(IClientSvcMajSecondaire::IID);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}
}  // namespace mise_a_jour_service_lent_test
