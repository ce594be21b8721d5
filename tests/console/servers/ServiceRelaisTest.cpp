// The relay's system service as the console installs it: the relay's own naming for the
// relay's GUID (so the console finds the unit the relay reports), its program, the default
// account; the host configuration's install request carrying them, and the unit the
// service control writes from that request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/servers/GestionServeurAdministrePonteral.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/core/MethodesMathematique.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

using namespace serveurs_essai;

namespace service_relais_test
{
const char* const GUID_RELAIS = "{11111111-2222-3333-4444-555555555555}";
const char* const PROGRAMME = "/opt/kovalin/Zororo 2024/ponteral";

class PointLocal : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_INTERFACES(IInstanciateurPointDAttache)
public:
  using Heritee = TObjetInterfacable;
  PointLocal() : TObjetInterfacable(true) {}
  TRef<IPointDAttacheCanauxCommunication> Creer() override { return nullptr; }
  bool EstLocal() override { return true; }
};

std::string Crc(const char* AFormat, const std::string& ATexte)
{
  char t[16];
  std::snprintf(t, sizeof t, AFormat, static_cast<unsigned>(TMethodesMathematique::Crc32_Old(ATexte)));
  return t;
}

class ServiceRelais : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FBoucle = CreerBoucleQt();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
  }
  void TearDown() override
  {
    // Queued treatments hold a timer of the loop: gone before it.
    FTraitements->Vider();
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
  }
  TRef<TGestionServeurAdministrePonteral> Relais(const std::string& AGuid)
  {
    return NouveauRef<TGestionServeurAdministrePonteral>(NouveauRef<PointLocal>().get(), AGuid, FVerrou.get(),
                                                         FTraitements.get(), FConsole.get(), nullptr, FAttente.get(),
                                                         nullptr, nullptr);
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<IInformationApplication> FConsole = InformationConsole();
};
}  // namespace service_relais_test

using namespace service_relais_test;

// The unit's name must be the one the relay reports for itself (its administration list's
// service identifier), else the console would offer to install a relay already installed.
TEST_F(ServiceRelais, ParametresDuRelaisSelonSonGuidEtSaVersion)
{
  auto relais = Relais(GUID_RELAIS);
  relais->SetCheminExecutable(PROGRAMME);
  relais->AffecterVersionServeur(TypeVersion{2024, 0, 3, 1}, false, false);
  TRef<IParametresServicesNT> p = relais->CreerParametresServiceWindows();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->NomService(), "Ponteral20240Service" + Crc("%X", GUID_RELAIS));
  EXPECT_EQ(p->NomAffiche(), "Zororo Mirelto 20240  (" + Crc("%x", GUID_RELAIS) + ")");
  EXPECT_EQ(p->Description(), "Service du Zororo MIRELTO");
  EXPECT_EQ(p->Executable(), PROGRAMME);
  EXPECT_EQ(p->ParametresLigneDeCommande(), std::string(" -Serveur \"") + GUID_RELAIS + "\"");
  EXPECT_TRUE(p->Dependances().empty());
  EXPECT_EQ(p->Login(), "");
  EXPECT_EQ(p->MotDePasse(), "");

  // The relay names its own service with the same routine, from its own program path.
  auto contexte = NouveauRef<TContexteExecution>(static_cast<std::uint8_t>(0), std::string(GUID_RELAIS));
  TRef<IParametresServicesNT> soi = InstancierParametresServicesNTPonteral(
      relais->InformationApplicationServeur(), nullptr, contexte.get(), PROGRAMME, std::string(), std::string());
  EXPECT_EQ(soi->NomService(), p->NomService());
}

TEST_F(ServiceRelais, SansVersionLuePuisSansGuid)
{
  // A relay not reached yet (the one the console is about to start): the console's own version.
  auto relais = Relais(GUID_RELAIS);
  TRef<IParametresServicesNT> p = relais->CreerParametresServiceWindows();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->NomService().rfind("Ponteral51Service", 0), 0u) << p->NomService();

  // Without a GUID there is no context to name the service after: no request at all.
  auto anonyme = Relais("");
  EXPECT_FALSE(anonyme->CreerParametresServiceWindows());
  anonyme->InstallerServiceWindows(true, 0, true);
}

TEST_F(ServiceRelais, DemandeDInstallationEtUniteEcrite)
{
  auto relais = Relais(GUID_RELAIS);
  relais->SetCheminExecutable(PROGRAMME);
  relais->AffecterVersionServeur(TypeVersion{2024, 0, 3, 1}, false, false);
  TRef<IParametresServicesNT> p = relais->CreerParametresServiceWindows();
  ASSERT_TRUE(p);
  const TypeParamConfigAdminWindows demande =
      TGestionServeurAdministreSignale::ParametresInstallationServiceWindows(*p, "PONTERAL");
  EXPECT_TRUE(demande.ModeSilencieux);
  EXPECT_TRUE(demande.Affichages.EstVide()) << "a silent request shows no page";

  // The request crosses to the elevated configuration as text: the program path's space and
  // the GUID's braces and quotes come back whole.
  const TypeParamConfigAdminWindows lue = TypeParamConfigAdminWindows::DepuisTexte(demande.EnTexte());
  const TypeParamGestionServiceWindows& s = lue.ServiceWindows;
  EXPECT_EQ(s.Action, GASW_Creation);
  EXPECT_EQ(s.NomApplication, "PONTERAL");
  EXPECT_EQ(s.Identifiant, p->NomService());
  EXPECT_EQ(s.Titre, p->NomAffiche());
  EXPECT_EQ(s.Description, "Service du Zororo MIRELTO");
  EXPECT_EQ(s.Executable, PROGRAMME);
  EXPECT_EQ(s.LigneDeCommande, p->ParametresLigneDeCommande());
  EXPECT_TRUE(s.Dependances.empty());

  // The unit the service control writes from it starts this relay's copy as a service,
  // under the system's default account.
  const std::string unite = TServiceControlManager::TexteUnite(s.Identifiant, s.Titre, s.Description, s.Executable,
                                                               s.LigneDeCommande, std::string(), s.Dependances, true, false);
  const auto execStart = unite.find("ExecStart=");
  ASSERT_NE(execStart, std::string::npos) << unite;
  const std::string ligne = unite.substr(execStart, unite.find('\n', execStart) - execStart);
  EXPECT_NE(ligne.find("Zororo 2024/ponteral"), std::string::npos) << ligne;
  EXPECT_NE(ligne.find("-Serveur"), std::string::npos) << ligne;
  EXPECT_NE(ligne.find(GUID_RELAIS), std::string::npos) << ligne;
  EXPECT_EQ(ligne.substr(ligne.size() - 5), " -svc") << ligne;
  EXPECT_EQ(unite.find("User="), std::string::npos) << unite;

  // Handing the request over shows nothing modal and returns.
  relais->InstallerServiceWindows(true, 0, true);
}

// A local relay whose system service is stopped: its page says so and offers "Démarrer",
// and the service action asks the start through the host configuration (the install's
// road), which starts the unit; the install asked from the same page starts it too.
TEST_F(ServiceRelais, DemarrerSurLaPageDUnRelaisArrete)
{
  // Not root, the host configuration runs through pkexec, which a test does not answer.
  if (::geteuid() != 0) GTEST_SKIP() << "the host configuration runs in this process only as root";
  std::vector<std::string> appels;
  std::string actif = "inactive";
  TServiceControlManager::DefinirExecuteurCommande([&](const std::vector<std::string>& A, std::string& ASortie) {
    std::string ligne;
    for (std::size_t i = 1; i < A.size(); ++i) ligne += (i > 1 ? " " : "") + A[i];
    appels.push_back(ligne);
    if (std::find(A.begin(), A.end(), "show") != A.end())
      ASortie = "Id=relais.service\nLoadState=loaded\nActiveState=" + actif + "\nExecMainStatus=0\nUnitFileState=enabled\n";
    if (std::find(A.begin(), A.end(), "start") != A.end()) actif = "active";
    return 0;
  });
  struct TRetrait
  {
    ~TRetrait() { TServiceControlManager::DefinirExecuteurCommande(nullptr); }
  } retrait;
  auto relais = Relais(GUID_RELAIS);
  relais->SetIdentifiant("relais");
  relais->SetNomServiceWindows("relais");
  // The service's state is read in the background: asked until it is known.
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return relais->ServiceWindowsInstalle(); }, 5000));
  ASSERT_FALSE(relais->ServiceWindowsDemarre());
  const std::string page = relais->GetMessageInaccessibilite();
  EXPECT_NE(page.find("Le service système associé à ce serveur est arrêté"), std::string::npos) << page;
  EXPECT_NE(page.find(std::string("<a href=\"") + PREFIXE_LIEN_DEMARRAGE_SERVEUR + "relais\">Démarrer</a>"), std::string::npos)
      << page;
  TAction* action = relais->ActionServiceWindows();
  action->Update();
  EXPECT_EQ(action->Caption(), "Démarrer le service système du relais");
  ASSERT_TRUE(action->Enabled());
  appels.clear();
  action->Execute();
  EXPECT_NE(std::find(appels.begin(), appels.end(), "--user start --no-block -- relais.service"), appels.end())
      << ::testing::PrintToString(appels);
}
