// The communication service and its connector over a loopback TCP endpoint: start and
// stop with their waits, events brought to the main thread, broadcasts, identifiers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/transport/EncapsulationMessage.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace service_communication_test
{

namespace
{
// Subscriber that writes down what it is told, so that a test can compare a whole sequence at
// once. Journal takes the lifecycle events in arrival order (init, ouverture, fermeture, arret);
// data, broadcasts and errors go to lists of their own and never change the size of Journal, which
// the tests wait on.
class TAbonneJournal : public TObjetInterfacable, public virtual IAbonneServiceCommunication
{
public:
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication)
  using Heritee = TObjetInterfacable;
  TAbonneJournal() : TObjetInterfacable(true) {}
  void TraiterFinInitialisation() override { Journal.push_back("init"); }
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string&) override
  {
    Canal = ACanal;
    Journal.push_back("ouverture");
  }
  void TraiterFermetureCanal(TypeCanal) override { Journal.push_back("fermeture"); }
  // Appends the block to Recus, then empties the vector it was lent by reference. Blocks received
  // in several pieces therefore add up in Recus, and the caller finds its buffer empty afterwards.
  void TraiterReceptionDonnees(TypeCanal, std::vector<std::uint8_t>& ADonnees) override
  {
    Recus.insert(Recus.end(), ADonnees.begin(), ADonnees.end());
    ADonnees.clear();
  }
  void TraiterEnvoiDonnees(TypeCanal, std::int32_t) override {}
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface*) override { Diffusions.push_back(ACanal); }
  void TraiterTrace(const std::string&) override {}
  void TraiterErreur(TypeCanal, const std::string& AErreur) override { Erreurs.push_back(AErreur); }
  void TraiterArret() override { Journal.push_back("arret"); }
  std::vector<std::string> Journal, Erreurs;
  std::vector<std::uint8_t> Recus;
  std::vector<TypeCanal> Diffusions;
  // Leaves CanalAucun when a channel opens, which is what the tests wait for before they use it. A
  // closure does not reset it.
  TypeCanal Canal = CanalAucun;
};

// An endpoint whose start fails.
class TPointDAttacheEnEchec : public TObjetInterfacable, public virtual IPointDAttacheCanauxCommunication
{
public:
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  using Heritee = TObjetInterfacable;
  TPointDAttacheEnEchec() : TObjetInterfacable(true) {}
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool A) override { FVerrouille = A; }
  std::uint32_t Finaliser() override { return 0; }
  // Fails with a system error code and hands back -1 as the listening socket, so a start can be
  // seen to fail without a real port conflict.
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override
  {
    AEcoute = -1;
    return EADDRINUSE;
  }
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal&, bool&) override { return EINVAL; }
  bool ValiderOuvertureCanal(TypeCanal, std::string&) override { return false; }
  std::uint32_t FermerCanal(TypeCanal) override { return 0; }
  bool EstEnModeMessage() override { return false; }

private:
  bool FVerrouille = false;
};

// Opens a blocking client connection to the loopback address. APort is in host order and is
// converted here. The caller owns the returned descriptor and must close it; on a failed
// connection it is closed here and -1 is returned, hence the ASSERT_GE(s, 0) in the tests.
int ConnecterTcp(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
  {
    ::close(s);
    return -1;
  }
  return s;
}

class ServiceCommunication : public ::testing::Test
{
protected:
  // Each object is built from the ones before it: the wait receives the loop, and the connector
  // receives the endpoint and the wait. The subscriber is attached before any start, so that it
  // also sees the first "init".
  ServiceCommunication()
  {
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FPoint = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(FPoint.get(), FAttente.get(), nullptr, 14);
    FAbonne = NouveauRef<TAbonneJournal>();
    FConnecteur->GetAbonnes().Abonner(FAbonne.get());
  }
  // Lets go in the reverse order of use: the connector first, then the wait it was given, then the
  // loop, which the wait received as a plain pointer. FAbonne and FPoint are members and outlive
  // this body, so they still exist while the connector goes.
  ~ServiceCommunication() override
  {
    FConnecteur = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
  }
  // The address given to the endpoint names no port, so the port is read back from the address it
  // listens on. Call it after Connecter(true). The field is in network order, hence ntohs.
  std::uint16_t Port() const { return ntohs(CommeIPv4(FPoint->AdresseEcoute()).sin_port); }
  // Runs the waits (and so the idle services) until APredicat holds or 5 s pass.
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TPointDAttacheServeurSockets> FPoint;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TAbonneJournal> FAbonne;
};
}  // namespace

TEST_F(ServiceCommunication, DeuxActivationsUnThreadPuisArret)
{
  FConnecteur->Connecter(true);
  EXPECT_TRUE(FConnecteur->GetConnecte());
  // A second thread on the same endpoint would raise: none is made.
  FConnecteur->Connecter(true);
  // Asking again for the thread, directly this time, must also leave the running one alone: a
  // second start would show as a second "init" in the journal.
  FConnecteur->DemarrerThread();
  EXPECT_EQ(FAbonne->Journal, (std::vector<std::string>{"init"}));
  // Events reach the subscribers on this thread, in order.
  const int s = ConnecterTcp(Port());
  ASSERT_GE(s, 0);
  // The subscriber's fields are read here without a lock; that holds because its callbacks run on
  // this thread, inside the wait.
  ASSERT_TRUE(Attendre([&] { return FAbonne->Canal != CanalAucun; }));
  std::vector<std::uint8_t> message{'a', 'b', 'c'};
  // Adds the message framing in place, so the vector written to the socket is no longer the bare
  // three bytes. The subscriber must get back exactly 3 bytes, the payload without its framing.
  EncapsulerMessage(message);
  ASSERT_EQ(::write(s, message.data(), message.size()), static_cast<ssize_t>(message.size()));
  ASSERT_TRUE(Attendre([&] { return FAbonne->Recus.size() == 3; }));
  ::close(s);
  // Three entries means init, ouverture and fermeture: closing the client socket is enough for the
  // closure to be reported, before any stop is asked for.
  ASSERT_TRUE(Attendre([&] { return FAbonne->Journal.size() == 3; }));
  FConnecteur->Connecter(false);
  EXPECT_FALSE(FConnecteur->GetConnecte());
  // The last entry, "arret", comes from Connecter(false) and is already there when that call
  // returns.
  EXPECT_EQ(FAbonne->Journal, (std::vector<std::string>{"init", "ouverture", "fermeture", "arret"}));
  // And it starts again.
  FConnecteur->Connecter(true);
  EXPECT_TRUE(FConnecteur->GetConnecte());
}

TEST_F(ServiceCommunication, ArretForceApresTroisSecondes)
{
  FConnecteur->Connecter(true);
  // A send the client never reads holds the graceful stop.
  const int s = ConnecterTcp(Port());
  ASSERT_GE(s, 0);
  ASSERT_TRUE(Attendre([&] { return FAbonne->Canal != CanalAucun; }));
  // 32 << 20 is 33,554,432 bytes, far more than the socket buffers are expected to hold, so part
  // of the send stays pending while the client does not read.
  FConnecteur->EnvoyerDonnees(FAbonne->Canal, TBytes(32 << 20, 1), 1);
  AttendreAvecDelai(FAttente.get(), 100);
  // A steady clock, since a change of the system time during the stop would otherwise distort the
  // measured length.
  const auto debut = std::chrono::steady_clock::now();
  FConnecteur->Connecter(false);
  const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
  EXPECT_FALSE(FConnecteur->GetConnecte());
  // The stop must really wait for the pending send before forcing its way out. 2900 leaves 100 ms
  // of tolerance under the three seconds of the test's name.
  EXPECT_GE(duree, 2900);
  // Bounded, not timed: the forced stop ends it, however loaded the machine.
  EXPECT_LT(duree, 30000);
  ::close(s);
}

TEST_F(ServiceCommunication, EchecDuDemarrage)
{
  auto point = NouveauRef<TPointDAttacheEnEchec>();
  // Replaces the fixture's working endpoint while the connector is still stopped, so the start
  // that follows meets the EADDRINUSE of the failing one.
  FConnecteur->SetPointDAttache(point.get());
  FConnecteur->GetAbonnes().Abonner(FAbonne.get());
  try
  {
    FConnecteur->Connecter(true);
    // Reached if the start returns normally. It records a failure and does not throw, so the catch
    // below cannot hide it.
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_FALSE(e.Message().empty());
  }
  // A failed start must leave the connector disconnected, not half started.
  EXPECT_FALSE(FConnecteur->GetConnecte());
}

// The wait condition on its own: what a start collects.
TEST(ConditionActivationServiceCommunication, Cas)
{
  // Activation tells a start (true) from a stop (false): the same events are judged differently
  // for each.
  struct TCas
  {
    const char* Nom;
    bool Activation;
    std::vector<std::string> Erreurs;
    std::string Attendu;  // empty: no error
  };
  // For a start, the thread stopping is itself a failure: with no error collected a general
  // message is used, and with "un" then "deux" the message is both in order, joined by CR LF. For
  // a stop the thread's end is the wanted result, so the collected error is not raised.
  const TCas cas[] = {
      {"arrêt sans erreur", true, {}, "Échec de l'ouverture du canal de communication."},
      {"erreurs du thread", true, {"un", "deux"}, "un\r\ndeux"},
      {"arrêt attendu", false, {"ignorée"}, ""},
  };
  for (const auto& c : cas)
  {
    auto condition = NouveauRef<TConditionAttenteActivationServiceCommunication>(c.Activation);
    for (const auto& e : c.Erreurs) condition->TraiterErreur(CanalAucun, e);
    // Collected errors do not end the wait by themselves; it goes on until TraiterArret, which
    // leaves time for further errors to be gathered.
    EXPECT_FALSE(condition->FinDAttente(false, false)) << c.Nom;
    condition->TraiterArret();
    EXPECT_TRUE(condition->FinDAttente(false, false)) << c.Nom;
    if (c.Attendu.empty())
      EXPECT_NO_THROW(condition->LeverErreur()) << c.Nom;
    else
    {
      try
      {
        condition->LeverErreur();
        ADD_FAILURE() << c.Nom;
      }
      catch (const Exception& e)
      {
        EXPECT_EQ(e.Message(), c.Attendu) << c.Nom;
      }
    }
  }
  // The application stopping ends a start with its message; a limit passed, with its own.
  auto demarrage = NouveauRef<TConditionAttenteActivationServiceCommunication>(true);
  // The first argument stands for the application stopping. It ends the wait although TraiterArret
  // was never called.
  EXPECT_TRUE(demarrage->FinDAttente(true, false));
  EXPECT_THROW(demarrage->LeverErreur(), Exception);
  auto arret = NouveauRef<TConditionAttenteActivationServiceCommunication>(false);
  arret->DefinirDelai(1);
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  // The limit is noticed by polling FinDAttente. The 50 ms bound keeps the test from hanging if it
  // never is; the loop can leave for either reason, so Fini() is checked afterwards.
  while (!arret->FinDAttente(false, false) && std::chrono::steady_clock::now() < fin) {}
  EXPECT_TRUE(arret->Fini());
}

TEST(ServiceCommunicationArrete, DiffusionImmediateEtIdentifiants)
{
  auto boucle = CreerBoucleAsio();
  auto attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  auto point = NouveauRef<TPointDAttacheEnEchec>();
  auto service = NouveauRef<TServiceCommunication>(point.get(), attente.get(), true);
  auto abonne = NouveauRef<TAbonneJournal>();
  service->GetAbonnes().Abonner(abonne.get());
  // No thread is started and no loop is run, so the broadcast has to reach the subscriber before
  // this call returns.
  service->DiffuserParametre(7, nullptr);
  EXPECT_EQ(abonne->Diffusions, std::vector<TypeCanal>{7});
  // Sends and closes without thread go nowhere, silently.
  service->EnvoyerDonnees(7, TBytes{1}, 1);
  service->FermerCanal(7, "x");
  EXPECT_EQ(service->NouvelIdentifiant(), 1);
  EXPECT_EQ(service->NouvelIdentifiant(), 2);
  // Sets the last identifier given out, not the next one. From INT32_MAX - 1 the next is
  // INT32_MAX, and the one after goes back to 1, so neither 0 nor a negative value comes out at
  // the wrap.
  service->DefinirIdentifiant(INT32_MAX - 1);
  EXPECT_EQ(service->NouvelIdentifiant(), INT32_MAX);
  EXPECT_EQ(service->NouvelIdentifiant(), 1);
}
}  // namespace service_communication_test
