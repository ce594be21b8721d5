// The relay's own login handler over the relay's real transport, logged in to the
// simulated main server, logging out once that main server has stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/TransportRelais.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/GestionnaireLoginClientKovalin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"
#include "tests/support/LoginEnEssai.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

using namespace essai;

namespace
{
// This main server publishes no base: the relay's login keeps the one it has.
class TBaseSansFlux : public TObjetInterfacable, public virtual IBaseUtilisateursLogin
{
public:
  KV_INTERFACES(IBaseUtilisateursLogin)
  using Heritee = TObjetInterfacable;
  TBaseSansFlux() : TObjetInterfacable(true) {}
  void VerrouillerMAJ() override {}
  void DeverrouillerMAJ() override {}
  // Ignores the bytes and calls the completion at once, on the caller's stack, with a null
  // exception pointer, which means success. A stub that dropped the call would leave whoever waits
  // for the end of the load without an answer.
  void ChargerDepuisFlux(const TBytes&, std::function<void(std::exception_ptr)> AFin) override { AFin(nullptr); }
  void ConserverBase() override {}
  bool LireUtilisateurDIdent(std::uint32_t, TypeUtilisateur&) override { return false; }
};

class DelogueServeurPrincipal : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the six X in place, so this has to be a writable array and not a pointer
    // to a literal.
    char modele[] = "/tmp/kv-delogue-XXXXXX";
    // A failed ASSERT leaves SetUp early, yet GoogleTest still runs TearDown. Members created
    // further down are then null, and FDossier is empty if this very line fails, hence the checks
    // in TearDown.
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    FCompte = FPrincipal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    FSessions = std::make_unique<TSessions>();
    ASSERT_TRUE(FSimulateur.Demarrer());
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FParametres = NouveauRef<TPersistanceParametresApplicatif>(FDossier + "/config.xcfg", nullptr, "1.0", NDS_Application);
    FTransport = std::make_unique<TTransportRelais>(*FBoucle, FSessions->Information.get(), FParametres.get(), FDossier + "/Journaux",
                                                    TEcrireJournalEvenement{}, FAttente.get());
    essai::AppliquerBouclesEssai(FTransport->Serveur());
    // Where the login finds the main server: behind the published server-facing peer.
    FInterlocuteurs = NouveauRef<TGestionnaireInterlocuteurs>();
    // This registration is process-wide and outlives the fixture unless TearDown removes it under
    // the same IID.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                       TRef<IGestionnaireInterlocuteurs>(FInterlocuteurs.get()));
    FInterlocuteurs->Publier(&FTransport->InterlocuteurClients());
    FInterlocuteurs->Publier(&FTransport->InterlocuteurServeur());
    FSessions->Gestion->CreerSessionApplicative();
    // The handler is given raw pointers into FSessions, so it must be released before FSessions is
    // reset.
    FGestionnaire = NouveauRef<TGestionnaireLoginClientKovalin>(FSessions->Information.get(), nullptr, FSessions->Gestion.get(),
                                                                FMemoire.get(), FBase.get(),
                                                                NouveauRef<TFournisseurServeurPrincipalZororo>().get());
    FManager->AjouterGestionnaire(IInfosLoginKovalin::IID, FGestionnaire.get());
    FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementAnnulationLoginClient>().Abonner([this] { ++FAnnulations; });
    FTransport->ActiverLien("127.0.0.1", FSimulateur.Port());
    // Activating the link is not enough to log in: the test goes on once a route to the main
    // server's identifier exists.
    ASSERT_TRUE(Attendre([&] { return FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
  }
  void TearDown() override
  {
    FManager->ViderGestionnaires();
    FGestionnaire = nullptr;
    // FSessions is declared above the loop and the transport, so automatic destruction, which runs
    // in reverse order, would free it after them. This explicit reset puts it first.
    FSessions.reset();
    if (FInterlocuteurs) FInterlocuteurs->RetirerTout();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    if (FTransport) FTransport->Desactiver();
    FTransport.reset();
    FInterlocuteurs = nullptr;
    FParametres = nullptr;
    FAttente = nullptr;
    // The transport and the wait object were both built on this loop, so it is freed after them.
    FBoucle.reset();
    // The test body has normally stopped the simulator already; this call covers a test that ended
    // early on a failed assertion.
    FSimulateur.Arreter();
    if (!FDossier.empty()) (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  TypeResultatReponseLogin Loguer()
  {
    // The login name must match the account added in SetUp, and the secret is passed as the
    // fingerprint computed for that account, as sdEmpreinte announces.
    FInfos = NouveauRef<TInfosLoginKovalin>("{SERVICE}", GBD_BasePubliee, std::string(), TypeLoginChiffre::Create("relais.zororo"),
                                            TInfosLoginKovalin::sdEmpreinte, FPrincipal.Empreinte(FCompte), ML_ModeAdministratif,
                                            ML_Standard, DemandeModif, DJ_Oui, nullptr);
    return essai::Loguer(*FManager, FInfos.get(), FBoucle.get());
  }
  std::size_t SessionsLocales() { return FSessions->Gestion->GetSessions(GenresSession({gsClientExecutable})).size(); }

  // Read when the transport makes its maximum-wait manager.
  struct TGardeDelai
  {
    // This initializer runs before the constructor body, so it saves the old value before 1000
    // replaces it. The option is global, and the destructor puts it back for the tests that
    // follow.
    std::int32_t Avant = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
    TGardeDelai() { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = 1000; }
    ~TGardeDelai() { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = Avant; }
  } FDelai;
  std::string FDossier;
  TSimulateurServeurPrincipal FSimulateur;
  // Initialised from FSimulateur, so it must stay declared after it.
  TServeurPrincipalSimule FPrincipal{FSimulateur};
  std::uint32_t FCompte = 0;
  // Its watch holds the link's peer: it goes before the transport and the loop.
  std::unique_ptr<TSessions> FSessions;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TPersistanceParametresApplicatif> FParametres;
  std::unique_ptr<TTransportRelais> FTransport;
  TRef<TGestionnaireInterlocuteurs> FInterlocuteurs;
  TRef<TMemorisationJetonLogin> FMemoire = NouveauRef<TMemorisationJetonLogin>(0);
  TRef<TBaseSansFlux> FBase = NouveauRef<TBaseSansFlux>();
  TRef<TManagerGestionnairesLoginClient> FManager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionnaireLoginClientKovalin> FGestionnaire;
  TRef<TInfosLoginKovalin> FInfos;
  int FAnnulations = 0;
};
}  // namespace

// The main server stopped: logging out still forgets the remembered token, closes the
// relay's local session and tells the subscribers, whether the relay has already seen its
// link go or calls a main server that no longer answers.
TEST_F(DelogueServeurPrincipal, ServeurArreteLeDelogueSeFaitQuandMeme)
{
  // Both passes share one fixture. The first uses the server started by SetUp; the second has to
  // start it again, because the first stopped it.
  for (const bool lienVuFerme : {true, false})
  {
    SCOPED_TRACE(lienVuFerme ? "link seen closed" : "link not yet seen closed");
    if (!lienVuFerme)
    {
      ASSERT_TRUE(FSimulateur.Demarrer());
      FTransport->ActiverLien("127.0.0.1", FSimulateur.Port());
      ASSERT_TRUE(Attendre([&] { return FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
    }
    // The counter runs on across passes, so each compares with its own starting value: if the
    // first starts at 0 and ends at 1, the second expects 2.
    const int annulations = FAnnulations;
    ASSERT_EQ(Loguer(), RRL_LoginOk);
    // Token and session must exist here, otherwise the checks after the logout would pass without
    // it having cleared anything.
    ASSERT_FALSE(FMemoire->GetJeton().EstNul());
    ASSERT_EQ(SessionsLocales(), 1u);
    FSimulateur.Arreter();
    if (lienVuFerme)
    {
      // Waits until the route is gone, so the logout starts with the loss already known. The other
      // pass skips this wait and logs out straight after the stop.
      ASSERT_TRUE(Attendre([&] { return !FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
    }
    const auto debut = std::chrono::steady_clock::now();
    FManager->SeDeloguer();
    // EXPECT rather than ASSERT, so a slow logout still lets the token, session and event checks
    // report.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3)) << "logging out waited on the stopped server";
    EXPECT_TRUE(FMemoire->GetJeton().EstNul());
    EXPECT_EQ(SessionsLocales(), 0u);
    EXPECT_EQ(FAnnulations, annulations + 1);
    // Takes the link down at the end of each pass, so the second one activates it afresh, with the
    // port read again after the restart.
    FTransport->Lien().DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
  }
}
