// The relay's own login to a main server that answers its identification 5 s late, while
// eight relayed programs, spread over every loop of the relay's server (its own included),
// keep calls of the main server's echo in flight: the login waits for nothing, and the
// programs' calls go on being answered, in their order, meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/TransportRelais.h"
#include "relay/login/GestionnaireLoginClientKovalin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/Attendre.h"
#include "tools/PortLibre.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace login_serveur_principal_lent_test
{
using Horloge = std::chrono::steady_clock;

constexpr int cProgrammes = 8;
constexpr int cBoucles = 4;
// Calls each program keeps in flight.
constexpr int cFenetre = 4;
constexpr int cRetardIdentificationMs = 5000;

// This main server publishes no base: the relay's login keeps the one it has.
class TBaseSansFlux : public TObjetInterfacable, public virtual IBaseUtilisateursLogin
{
public:
  KV_INTERFACES(IBaseUtilisateursLogin)
  using Heritee = TObjetInterfacable;
  TBaseSansFlux() : TObjetInterfacable(true) {}
  void VerrouillerMAJ() override {}
  void DeverrouillerMAJ() override {}
  void ChargerDepuisFlux(const TBytes&, std::function<void(std::exception_ptr)> AFin) override { AFin(nullptr); }
  void ConserverBase() override {}
  bool LireUtilisateurDIdent(std::uint32_t, TypeUtilisateur&) override { return false; }
};

// One relayed program and its calls: numbered by their exchange, answered in that order.
struct TProgramme
{
  explicit TProgramme(int AIndice)
  {
    char id[64];
    std::snprintf(id, sizeof id, "{11111111-2222-3333-4444-%012X}", AIndice + 1);
    Client.FIdInterlocuteur = TGUID::Parse(id);
  }
  TSimulateurClient Client;
  std::int32_t Envoyes = 0;
  std::int32_t Recus = 0;
  std::size_t Lus = 0;  // messages read so far
  bool DansLOrdre = true;
};

class LoginServeurPrincipalLent : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FPort = outils::PortLibre(SOCK_STREAM);
    Ecrire(Chemin("config.xcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
                                      std::to_string(FPort) +
                                      "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp>"
                                      "<EcouterIpV4>false</EcouterIpV4><EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp>"
                                      "</ParametresConnexionServeur>\n</ROOT>\n");
    FCompte = FPrincipal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    FSessions = std::make_unique<essai::TSessions>();
    ASSERT_TRUE(FSimulateur.Demarrer());
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FParametres = NouveauRef<TPersistanceParametresApplicatif>(Chemin("config.xcfg"), nullptr, "1.0", NDS_Application);
    FTransport = std::make_unique<TTransportRelais>(*FBoucle, FSessions->Information.get(), FParametres.get(), Chemin("Journaux"),
                                                    TEcrireJournalEvenement{}, FAttente.get());
    // Every loop carries programs: this one keeps the first two.
    FTransport->Serveur().SetNombreBoucles(cBoucles);
    FTransport->Serveur().SetConnexionsBouclePrincipale(2);
    FInterlocuteurs = NouveauRef<TGestionnaireInterlocuteurs>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                       TRef<IGestionnaireInterlocuteurs>(FInterlocuteurs.get()));
    FInterlocuteurs->Publier(&FTransport->InterlocuteurClients());
    FInterlocuteurs->Publier(&FTransport->InterlocuteurServeur());
    FSessions->Gestion->CreerSessionApplicative();
    FGestionnaire = NouveauRef<TGestionnaireLoginClientKovalin>(FSessions->Information.get(), nullptr, FSessions->Gestion.get(),
                                                                FMemoire.get(), FBase.get(),
                                                                NouveauRef<TFournisseurServeurPrincipalZororo>().get());
    FManager->AjouterGestionnaire(IInfosLoginKovalin::IID, FGestionnaire.get());
    FTransport->ActiverLien("127.0.0.1", FSimulateur.Port());
    ASSERT_TRUE(Attendre([&] { return FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
    FTransport->ActiverServeur();
  }
  void TearDown() override
  {
    FProgrammes.clear();
    FManager->ViderGestionnaires();
    FGestionnaire = nullptr;
    FSessions.reset();
    if (FInterlocuteurs) FInterlocuteurs->RetirerTout();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    if (FTransport) FTransport->Desactiver();
    FTransport.reset();
    FInterlocuteurs = nullptr;
    FParametres = nullptr;
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    FSimulateur.Arreter();
    EnvironnementIsole::TearDown();
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, std::int64_t ADelaiMs = 10000)
  {
    return essai::AttendreQue(*FBoucle, APredicat, ADelaiMs);
  }

  // The programs' turn: the answers read (each the next of its program), new calls sent so
  // that each keeps its window in flight, then a step of the relay's loop.
  void Tour()
  {
    const TGUID serveur = FSimulateur.FIdInterlocuteur;
    for (auto& p : FProgrammes)
    {
      const std::vector<TMessagePair> nouveaux = p->Client.MessagesRecusDepuis(p->Lus);
      p->Lus += nouveaux.size();
      for (const TMessagePair& m : nouveaux)
      {
        if (!(m.Autorisations & AUT_Reponse) || m.Source != serveur) continue;
        // In the order of the calls, each the echo's own answer.
        if (m.Echange != p->Recus + 1 || m.Corps.empty() || m.Corps[0] != 0) p->DansLOrdre = false;
        p->Recus = m.Echange;
      }
      while (p->Envoyes - p->Recus < cFenetre) p->Client.AppelerEcho(serveur, ++p->Envoyes, TBytesPair{'o', 'r', 'd', 'r', 'e'});
    }
    FBoucle->ExecuterUnPas(2);
  }
  // The programs' turns until AFini holds (ADelaiMs at most: whether it came is the caller's
  // to check).
  void Pomper(const std::function<bool()>& AFini, std::int64_t ADelaiMs)
  {
    (void)essai::AttendreQue(AFini, ADelaiMs, [this] { Tour(); });
  }

  std::uint16_t FPort = 0;
  TSimulateurServeurPrincipal FSimulateur;
  TServeurPrincipalSimule FPrincipal{FSimulateur};
  std::uint32_t FCompte = 0;
  std::unique_ptr<essai::TSessions> FSessions;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TPersistanceParametresApplicatif> FParametres;
  std::unique_ptr<TTransportRelais> FTransport;
  TRef<TGestionnaireInterlocuteurs> FInterlocuteurs;
  TRef<TMemorisationJetonLogin> FMemoire = NouveauRef<TMemorisationJetonLogin>(0);
  TRef<TBaseSansFlux> FBase = NouveauRef<TBaseSansFlux>();
  TRef<TManagerGestionnairesLoginClient> FManager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionnaireLoginClientKovalin> FGestionnaire;
  std::vector<std::unique_ptr<TProgramme>> FProgrammes;
};

TEST_F(LoginServeurPrincipalLent, LesAppelsDesProgrammesNAttendentPasLeLogin)
{
  for (int i = 0; i < cProgrammes; ++i)
  {
    FProgrammes.push_back(std::make_unique<TProgramme>(i));
    ASSERT_TRUE(FProgrammes.back()->Client.Connecter("127.0.0.1", FPort));
  }
  // Each program learns the main server's endpoint, then its calls are answered.
  ASSERT_TRUE(Attendre(
      [&] {
        for (const auto& p : FProgrammes)
        {
          const std::vector<TGUID> d = p->Client.Declares();
          if (std::find(d.begin(), d.end(), FSimulateur.FIdInterlocuteur) == d.end()) return false;
        }
        return true;
      },
      20000))
      << "the main server's endpoint was not declared to every program";
  ASSERT_TRUE(essai::AttendreQue(
      [&] {
        for (const auto& p : FProgrammes)
          if (p->Recus == 0) return false;
        return true;
      },
      20000, [this] { Tour(); }))
      << "the programs' calls did not reach the main server's echo";
  ASSERT_EQ(FTransport->Serveur().Serveur().BouclesActives(), static_cast<std::size_t>(cBoucles));

  FPrincipal.RetarderIdentification(cRetardIdentificationMs);
  auto infos = NouveauRef<TInfosLoginKovalin>("{SERVICE}", GBD_BasePubliee, std::string(), TypeLoginChiffre::Create("relais.zororo"),
                                             TInfosLoginKovalin::sdEmpreinte, FPrincipal.Empreinte(FCompte), ML_ModeAdministratif,
                                             ML_Standard, DemandeModif, DJ_Oui, nullptr);
  std::optional<TypeResultatReponseLogin> resultat;
  std::exception_ptr erreur;
  std::vector<std::int64_t> avant;
  for (const auto& p : FProgrammes) avant.push_back(p->Recus);
  const auto debut = Horloge::now();
  FManager->SeLoguer(infos.get(), [&](TypeResultatReponseLogin AResultat, std::exception_ptr AErreur) {
    resultat = AResultat;
    erreur = AErreur;
  });
  EXPECT_FALSE(resultat.has_value()) << "the login completed inside its call";
  Pomper([&] { return resultat.has_value(); }, 30000);
  ASSERT_TRUE(resultat.has_value());
  ASSERT_FALSE(erreur);
  EXPECT_EQ(*resultat, RRL_LoginOk);
  EXPECT_GE(Horloge::now() - debut, std::chrono::milliseconds(cRetardIdentificationMs)) << "the identification was not late";

  for (const auto& p : FProgrammes) EXPECT_TRUE(p->DansLOrdre) << "a program's answers came out of order";
  // A program whose calls waited for the login would get at most the window it had in flight
  // meanwhile; counted in windows, not per second, so that a loaded machine's pace moves
  // nothing (thousands come in the identification's seconds on a quiet one).
  for (std::size_t i = 0; i < FProgrammes.size(); ++i)
    EXPECT_GE(FProgrammes[i]->Recus - avant[i], 10 * cFenetre)
        << "program " << i << " got " << FProgrammes[i]->Recus - avant[i] << " answers during the login";
}
}  // namespace login_serveur_principal_lent_test
