// Peer endpoints in one process: A linked to B, and B to C through a pair of
// intermediaries that carry each message as bytes, as two processes would.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/HorlogeBlocagesSources.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tools/AppelAttendu.h"

namespace
{

// A waiter that keeps the outcome it is handed.
struct TIssueNotee
{
  // Kept apart from Issue because a default TIssueEchange cannot be told from a real empty
  // outcome: tests check this flag before they read Issue.
  bool Recue = false;
  TIssueEchange Issue;
};
// The closure copies the shared_ptr, so the note lives as long as the waiter does, whichever the
// test drops first. The returned reference has to be held by the test, which hands only its raw
// pointer to the response manager.
TRef<TAbonneReponseServiceInvocable> Noter(const std::shared_ptr<TIssueNotee>& ANotee)
{
  return NouveauRef<TAbonneReponseServiceInvocable>([ANotee](TIssueEchange AIssue) {
    ANotee->Issue = std::move(AIssue);
    ANotee->Recue = true;
  });
}
// A class of its own, so that a catch on this exact type shows that the class crossed the channel
// along with the text.
class EEssaiDistant : public EExceptionSerialisable
{
  KV_EXCEPTION(EEssaiDistant, EExceptionSerialisable)
};

class ICalculDistant : public virtual IInterface
{
public:
  KV_INTERFACE("{3B6E1F20-8C45-4D7A-9E12-5F0A7C3D2B61}")
  virtual std::int32_t Doubler(std::int32_t A) = 0;
  virtual void Echouer(const std::string& AMotif) = 0;
};
// The raw requests built further down address Doubler as index 3 and Echouer as index 4, in the
// order of this list. A method added or moved here has to be matched by those literal indices.
KV_SERVICE(ICalculDistant, IInterface, (Doubler, "A"), (Echouer, "AMotif"))
KV_SERVICE_IMPL(ICalculDistant)

class TCalculDistant : public TServiceInvocable, public virtual ICalculDistant
{
public:
  KV_INTERFACES(ICalculDistant)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<ICalculDistant>(); }
  std::int32_t Doubler(std::int32_t A) override
  {
    // Counts executions on the serving side. Tests use it to tell a request that was refused
    // before it ran from one that ran and whose answer was lost.
    ++Appels;
    return 2 * A;
  }
  void Echouer(const std::string& AMotif) override { throw EEssaiDistant(AMotif); }
  int Appels = 0;
};

// Keeps errors and constraint checks in lists apart from the connection events, so a test can
// compare an exact count of either without depending on how many peers came or went.
class TAbonneJournal : public TAbonneInterlocuteurBase
{
public:
  // The origin's identifier is noted, not the peer's own: an image has an identifier of its own,
  // and only the origin tells which remote endpoint it represents.
  void SurConnexion(IInterlocuteur* I) override { Journal.push_back("connexion " + I->GetIdInterlocuteurOrig().ToString()); }
  void SurDeconnexion(IInterlocuteur* I) override { Journal.push_back("deconnexion " + I->GetIdInterlocuteurOrig().ToString()); }
  void SurVerificationContraintesApplicatives(const TGUID& AId) override { Verifications.push_back(AId); }
  void SurAjoutIdentifiantImage(const TGUID& AId) override { Journal.push_back("ajout " + AId.ToString()); }
  void SurSuppressionIdentifiantImage(const TGUID& AId) override { Journal.push_back("suppression " + AId.ToString()); }
  void SurErreur(IInterlocuteur*, const std::string& AMessage) override { Erreurs.push_back(AMessage); }
  std::vector<std::string> Journal, Erreurs;
  std::vector<TGUID> Verifications;
};

// Builds the body of a request: 16 bytes of service identifier, then the method index, L1 and L2
// as 32-bit little-endian values, 28 bytes in all, then the parameters. The lengths are arguments
// rather than computed from AParametres, so a test can announce lengths that contradict the bytes.
// Doubler(3) is index 3, parameters {3, 0, 0, 0}, L1 = 4, L2 = 0, which makes 32 bytes.
TBytes CorpsRequete(const TGUID& AService, std::int32_t AIndice, const TBytes& AParametres, std::int32_t L1, std::int32_t L2)
{
  // Sized to 16 at once because VersOctets writes through a raw pointer; what follows is appended
  // after those bytes.
  TBytes b(16);
  AService.VersOctets(b.data());
  AjouterU32LE(b, static_cast<std::uint32_t>(AIndice));
  AjouterU32LE(b, static_cast<std::uint32_t>(L1));
  AjouterU32LE(b, static_cast<std::uint32_t>(L2));
  b.insert(b.end(), AParametres.begin(), AParametres.end());
  return b;
}

// A–B in one process, B–C through the byte intermediaries.
class TroisInterlocuteurs : public ::testing::Test
{
protected:
  // Order matters here. C's service is created and A is linked to B before the channels open, and
  // both intermediaries are tied to each other before either endpoint declares its peers, since a
  // declaration travels through them. When the constructor ends, the three endpoints route to one
  // another.
  TroisInterlocuteurs()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get());
    A = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    // Only B receives the connector: it is the endpoint that learns of C by a channel and makes
    // the image of it.
    B = NouveauRef<TInterlocuteur>(0x2, Connecteur.get(), nullptr, false);
    C = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    Calcul = CreerServiceInvocable<TCalculDistant>(&C->GetListeProxies());
    ConnecterInterlocuteurs(A.get(), B.get());
    XB = NouveauRef<TIntermediaireOctets>("canal B");
    XC = NouveauRef<TIntermediaireOctets>("canal C");
    // What B sends into XB reaches C as coming from XC, and the other way round. This is why C's
    // route to A names XC, and why tests that speak to C as if from A pass XC.
    XB->Relier(C.get(), XC.get());
    XC->Relier(B.get(), XB.get());
    B->DeclarerConnectesA(XB.get());
    C->DeclarerConnectesA(XC.get());
  }
  ~TroisInterlocuteurs() override
  {
    // The channels are untied before the endpoints close. The loop that follows also covers an
    // endpoint that the test has already closed itself, as the channel closing test does with A,
    // so SetRoutable(false) has to accept a second call.
    XB->Delier();
    XC->Delier();
    for (auto* i : {A.get(), B.get(), C.get()}) i->SetRoutable(false);
  }
  TRef<IInvocateurService> InvocateurVers(IInterlocuteur* ADepuis, const TGUID& ACible)
  {
    // The temporary reference dies at the end of this statement; wrapping its pointer in a TRef of
    // the interface type before that keeps the invoker alive for the caller.
    return TRef<IInvocateurService>(NouveauRef<TInvocateurServiceInterlocuteur>(ADepuis, 7, ACible, Attente.get(), nullptr).get());
  }
  // The image of C that B made, which A sees connected.
  TRef<IInterlocuteur> ImageDeC()
  {
    // Searched by origin, since the image's own identifier differs from C's. The result is a null
    // reference when A sees no such image, hence the ASSERT in the callers, and it keeps the image
    // object alive even after its routes have gone.
    for (const auto& i : A->GetInterlocuteursConnectes())
      if (i->GetIdInterlocuteurOrig() == C->GetIdentifiant()) return i;
    return nullptr;
  }

  // Declared first, therefore destroyed last: the connector and the invokers are built on its raw
  // pointer.
  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  TRef<TInterlocuteur> A, B, C;
  TRef<TCalculDistant> Calcul;
  TRef<TIntermediaireOctets> XB, XC;
};
}  // namespace

// Gives the class system a function that creates this exception. The first test depends on it to
// catch the exception by its own type after it has crossed to A as bytes.
KV_CLASSE_IMPL_CREABLE(EEssaiDistant, &KvCreerException<EEssaiDistant>)
KV_DECLARER_META_INFO(EEssaiDistant)

TEST_F(TroisInterlocuteurs, AppelDeAJusquACParUnProxyType)
{
  // Every endpoint knows every other, and C's image stands in B's process.
  for (auto* i : {A.get(), B.get(), C.get()})
    for (auto* j : {A.get(), B.get(), C.get()}) EXPECT_TRUE(i->Route(j->GetIdentifiant())) << i->GetDescription();
  TRef<IInterlocuteur> image = ImageDeC();
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->EstImage());
  EXPECT_EQ(image->GetFonctions(), 0x8);
  EXPECT_EQ(image->GetIdDeclarant(), C->GetIdentifiant());
  // An inactive image does not stop routing: the calls below go through to C although this test
  // never activates the image.
  EXPECT_FALSE(image->EstActif());

  // A typed proxy on A, its calls sent by a service invoker to C.
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<ICalculDistant>()).get());
  proxy->SetInvocateur(InvocateurVers(A.get(), C->GetIdentifiant()).get());
  TRef<ICalculDistant> calcul = Supports<ICalculDistant>(proxy->InterfaceGeneree());
  // The call is made with a completion, and Attente is run until the answer comes; called
  // directly, the method would raise, as the next test shows. 21 goes to C and 42 comes back.
  EXPECT_EQ(essai::AppelAttendu(Attente.get(), calcul, &ICalculDistant::Doubler, 21), 42);
  EXPECT_EQ(Calcul->Appels, 1);
  // C's exception comes back to A with its class and message.
  try
  {
    essai::AppelAttendu(Attente.get(), calcul, &ICalculDistant::Echouer, std::string("motif distant"));
    ADD_FAILURE();
  }
  catch (const EEssaiDistant& e)
  {
    EXPECT_EQ(e.Message(), "motif distant");
  }
  // Both exchanges have left the table, the one that ended with a result and the one that ended
  // with an exception.
  EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide());
  // C saw A as the source of the requests it served.
  EXPECT_TRUE(C->Route(A->GetIdentifiant())->Intermediaire.get() == static_cast<IIntermediaire*>(XC.get()));
}

// Nothing waits for an answer: a call with one made through the generated interface raises
// at once and leaves nothing on the channel; the same call completed later goes through.
TEST_F(TroisInterlocuteurs, UnAppelAvecReponseQuiAttendraitEstRefuseSansRienEnvoyer)
{
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<ICalculDistant>()).get());
  proxy->SetInvocateur(InvocateurVers(A.get(), C->GetIdentifiant()).get());
  TRef<ICalculDistant> calcul = Supports<ICalculDistant>(proxy->InterfaceGeneree());
  // Starts empty, so that a call which raises nothing fails the comparison of the message below.
  std::string message;
  try
  {
    calcul->Doubler(21);
  }
  catch (const Exception& e)
  {
    message = e.Message();
  }
  EXPECT_EQ(message, "Un appel du service ICalculDistant qui attend une réponse doit être fait sans attendre, avec une complétion.");
  EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide()) << "an exchange was opened";
  // Gives a request sent by mistake 50 ms to reach C. Without this pause the count could still be
  // zero merely because the message had not been handled yet.
  AttendreAvecDelai(Attente.get(), 50);
  EXPECT_EQ(Calcul->Appels, 0) << "the call reached its target";
  // The same proxy serves again: the refusal left no state behind in it.
  EXPECT_EQ(essai::AppelAttendu(Attente.get(), calcul, &ICalculDistant::Doubler, 21), 42);
  EXPECT_EQ(Calcul->Appels, 1);
}

// Follows an image through its life. While inactive it only queues what C notifies; its activation
// fetches C's proxies, has C check its constraints and replays the queue into the manager it is
// given; its deactivation takes the fetched proxies away again.
TEST_F(TroisInterlocuteurs, LImageDeCChargeSesProxiesEtSesNotifications)
{
  TRef<IInterlocuteur> image = ImageDeC();
  ASSERT_TRUE(image);
  // C sends its notifications to its images in other processes.
  DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(C->GetGestionnaireCS(),
                                                               CreerInvocateurNotificationInterlocuteur(C.get(), 7).get());
  auto abonneC = NouveauRef<TAbonneJournal>();
  C->GetAbonnes().Abonner(abonneC.get());
  // The manager into which the image delivers C's notifications once active. The same one is
  // passed to Activer and to Desactiver.
  TGestionnaireInvocateursMultiplesCS global;

  // The subscribers of the global manager hear C's notifications through the image.
  struct TEcoute : public TObjetInterfacable, public virtual INotificationMessagesServeur
  {
    KV_INTERFACES(INotificationMessagesServeur)
    using Heritee = TObjetInterfacable;
    TEcoute() : TObjetInterfacable(true) {}
    void SurAjoutMessage(const std::string& M, const std::string&, bool) override { Messages.push_back(M); }
    std::vector<std::string> Messages;
  };
  auto ecoute = NouveauRef<TEcoute>();
  // Subscribed before activation, because the queue is replayed into the global manager at that
  // moment and "avant" has to find its listener there.
  global.InvocateurDe<INotificationMessagesServeur>().Abonner(static_cast<INotificationMessagesServeur*>(ecoute.get()), false);
  // Fires through C's own manager. The listener is never called directly, so what it records has
  // passed through the notification invoker, the channel and the image.
  auto notifier = [&](const char* AMessage) {
    C->GetGestionnaireCS().InvocateurDe<INotificationMessagesServeur>().Declencheur<INotificationMessagesServeur>().SurAjoutMessage(
        AMessage, "t", false);
  };
  // Before activation the image queues them.
  notifier("avant");
  EXPECT_TRUE(ecoute->Messages.empty());
  // An ASSERT, since everything below reads proxies that only exist if the activation succeeded.
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 30000, image.get(), &global));
  EXPECT_TRUE(image->EstActif());
  // The proxies service answered and C's constraints were checked for the image's caller.
  ASSERT_TRUE(image->GetListeProxies().ProxyRecense(ICalculDistant::IID));
  EXPECT_TRUE(image->GetListeProxies().ProxyRecense(IServiceVerificationContraintesApplicatives::IID));
  EXPECT_FALSE(image->GetListeProxies().ProxyRecense(IServiceGestionProxies::IID)) << "client type 0x87 lacks the top bit";
  // Exactly one check, made by the activation itself: no test code has called the verification
  // service yet. The explicit call further down brings the count to two.
  ASSERT_EQ(abonneC->Verifications.size(), 1u);
  // The caller that C sees is the image, under the image's own identifier rather than that of A or
  // B.
  EXPECT_EQ(abonneC->Verifications[0], image->GetIdentifiant());
  // A calls through the image's proxy list.
  TRef<ICalculDistant> calcul = image->GetListeProxies().Service<ICalculDistant>();
  ASSERT_TRUE(calcul);
  EXPECT_EQ(essai::AppelAttendu(Attente.get(), calcul, &ICalculDistant::Doubler, 5), 10);

  // Replayed once active, then delivered as they come.
  EXPECT_EQ(ecoute->Messages, std::vector<std::string>{"avant"});
  // No wait stands between this call and the check: with the image active, the notification is
  // delivered before the notifying call returns.
  notifier("bonjour");
  EXPECT_EQ(ecoute->Messages, (std::vector<std::string>{"avant", "bonjour"}));

  // The verification service served again on request.
  TRef<IServiceVerificationContraintesApplicatives> v = image->GetListeProxies().Service<IServiceVerificationContraintesApplicatives>();
  ASSERT_TRUE(v);
  essai::AppelAttendu(Attente.get(), v, &IServiceVerificationContraintesApplicatives::VerifierContraintesApplicatives);
  EXPECT_EQ(abonneC->Verifications.size(), 2u);
  // Removes from the image's list the proxies that activation had loaded; the service itself stays
  // in C's list.
  image->Desactiver(&global);
  EXPECT_FALSE(image->GetListeProxies().ProxyRecense(ICalculDistant::IID));
}

TEST_F(TroisInterlocuteurs, NotificationRejoueeLueCommeDeSonEmetteur)
{
  // A notification queued before activation is served later, under another call or none:
  // what its service decides on is still the endpoint that sent it.
  TRef<IInterlocuteur> image = ImageDeC();
  ASSERT_TRUE(image);
  DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(C->GetGestionnaireCS(),
                                                               CreerInvocateurNotificationInterlocuteur(C.get(), 7).get());
  TGestionnaireInvocateursMultiplesCS global;
  // Overrides only the form that takes the call context. The plain form of the interface comes
  // from the KV_AVEC_CONTEXTE base, which supplies the context of the current call, so the
  // listener can read who sent the notification.
  struct TEcoute : public TObjetInterfacable,
                   public virtual INotificationMessagesServeur,
                   public KV_AVEC_CONTEXTE(INotificationMessagesServeur, SurAjoutMessage)
  {
    KV_INTERFACES(INotificationMessagesServeur)
    using Heritee = TObjetInterfacable;
    TEcoute() : TObjetInterfacable(true) {}
    void SurAjoutMessage(const TContexteAppel& AAppel, const std::string& M, const std::string&, bool) override
    {
      // Message and sender are joined in one string, so a single comparison covers both the order
      // of delivery and the source of each.
      Sources.push_back(M + " " + AAppel.IdSource.ToString());
    }
    std::vector<std::string> Sources;
  };
  auto ecoute = NouveauRef<TEcoute>();
  global.InvocateurDe<INotificationMessagesServeur>().Abonner(static_cast<INotificationMessagesServeur*>(ecoute.get()), false);
  auto notifier = [&](const char* AMessage) {
    C->GetGestionnaireCS().InvocateurDe<INotificationMessagesServeur>().Declencheur<INotificationMessagesServeur>().SurAjoutMessage(
        AMessage, "t", false);
  };
  notifier("avant");
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 30000, image.get(), &global));
  notifier("apres");
  const std::string c = C->GetIdentifiant().ToString();
  // The source is C itself, not its image, and it is the same for the replayed message as for the
  // one delivered directly. A source taken from whatever call was running at replay time would
  // differ for "avant".
  EXPECT_EQ(ecoute->Sources, (std::vector<std::string>{"avant " + c, "apres " + c}));
  // The cast is needed: the overload declared in TEcoute hides the inherited three-argument form
  // from name lookup.
  static_cast<INotificationMessagesServeur*>(ecoute.get())->SurAjoutMessage("local", "t", false);
  EXPECT_EQ(ecoute->Sources.back(), "local " + TGUID().ToString()) << "called in this process: no sender";
  image->Desactiver(&global);
}

namespace
{
class IAttenteDistante : public virtual IInterface
{
public:
  KV_INTERFACE("{5C2A8E17-94D3-4B6F-8A01-D7E3B9C4F268}")
  virtual void Attendre(std::int32_t ANumero) = 0;
  virtual void Liberer() = 0;
};
KV_SERVICE(IAttenteDistante, IInterface, (Attendre, "ANumero"), (Liberer))
KV_SERVICE_IMPL(IAttenteDistante)

// Work each caller starts here and that another's call completes: it decides for its caller
// and gives its caller's channel a key.
class TAttenteDistante : public TServiceInvocable,
                         public virtual IAttenteDistante,
                         public KV_AVEC_CONTEXTE(IAttenteDistante, Attendre),
                         public KV_AVEC_CONTEXTE(IAttenteDistante, Liberer)
{
public:
  KV_INTERFACES(IAttenteDistante)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IAttenteDistante>(); }
  // Only queues the work and returns, so the remote call is answered at once while the decision is
  // still pending.
  void Attendre(const TContexteAppel& AAppel, std::int32_t ANumero) override
  {
    // The context is captured by value because the closure runs during a later call, when the
    // reference received here is no longer valid. The copy is also what ties the decision to the
    // caller who started the work.
    EnCours.push_back([this, AAppel, ANumero] {
      Decisions.push_back({std::to_string(ANumero), AAppel.IdSource});
      TBytes cle;
      // A failure is written into the list of decisions, where it breaks the exact comparisons of
      // the test instead of passing unnoticed.
      if (!TryActiverChiffrementCanalAppelant(AAppel, cle)) Decisions.push_back({"sans canal", AAppel.IdSource});
    });
  }
  // Notes its own caller first, then runs the queued work in the order it was queued, each closure
  // under the context it captured and not under this one.
  void Liberer(const TContexteAppel& AAppel) override
  {
    Decisions.push_back({"liberer", AAppel.IdSource});
    // The queue is emptied before the first closure runs. Each one therefore runs once, and a
    // closure that queued new work would not alter the vector being walked.
    for (auto& f : std::exchange(EnCours, {})) f();
  }
  std::vector<std::function<void()>> EnCours;
  std::vector<std::pair<std::string, TGUID>> Decisions;
};
}  // namespace

// Requests of A and of B to C, as C's peers: work A started completes during B's call and
// is still decided for A, and A's channel gets its key.
TEST_F(TroisInterlocuteurs, UnTravailFiniPendantLAppelDUnAutreResteASonAppelant)
{
  auto attente = CreerServiceInvocable<TAttenteDistante>(&C->GetListeProxies());
  // Returns the proxy and not its interface, so the test holds the proxy for as long as it uses
  // the interface taken from it.
  auto depuis = [&](IInterlocuteur* ADepuis) {
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IAttenteDistante>()).get());
    proxy->SetInvocateur(InvocateurVers(ADepuis, C->GetIdentifiant()).get());
    return proxy;
  };
  auto deA = depuis(A.get()), deB = depuis(B.get());
  TRef<IAttenteDistante> versA = Supports<IAttenteDistante>(deA->InterfaceGeneree());
  TRef<IAttenteDistante> versB = Supports<IAttenteDistante>(deB->InterfaceGeneree());
  essai::AppelAttendu(Attente.get(), versA, &IAttenteDistante::Attendre, 1);
  essai::AppelAttendu(Attente.get(), versB, &IAttenteDistante::Attendre, 2);
  // Both calls have been answered by now, yet nothing is decided: the two closures wait in
  // EnCours.
  EXPECT_TRUE(attente->Decisions.empty());
  essai::AppelAttendu(Attente.get(), versB, &IAttenteDistante::Liberer);
  using D = std::pair<std::string, TGUID>;
  // Liberer notes B, then 1 runs for A and 2 for B. If the work read the caller at the time it
  // runs, entry 1 would show B. The absence of "sans canal" shows that a channel was found for
  // each of them.
  EXPECT_EQ(attente->Decisions,
            (std::vector<D>{{"liberer", B->GetIdentifiant()}, {"1", A->GetIdentifiant()}, {"2", B->GetIdentifiant()}}));
  // Both came by C's one channel: it got a key for each.
  EXPECT_EQ(XC->Cles.size(), 2u);
  // Freed by a call of C's own process (no caller): A's work still keys A's channel.
  essai::AppelAttendu(Attente.get(), versA, &IAttenteDistante::Attendre, 3);
  // A direct call through the interface carries no sender, so the context it produces has a null
  // source.
  static_cast<IAttenteDistante*>(attente.get())->Liberer();
  // Skips the three decisions already compared above.
  EXPECT_EQ(std::vector<D>(attente->Decisions.begin() + 3, attente->Decisions.end()),
            (std::vector<D>{{"liberer", TGUID{}}, {"3", A->GetIdentifiant()}}));
  ASSERT_EQ(XC->Cles.size(), 3u);
  EXPECT_EQ(XC->Cles.back().size(), 10u);
}

// Separates two kinds of loss. Closing B's channel removes what was reached through it and leaves
// the A–B link working; closing A itself is what ends A's waiter here with the channel message.
TEST_F(TroisInterlocuteurs, FermetureDuCanalRetireLesRoutesEtTermineLesAttentes)
{
  auto abonneA = NouveauRef<TAbonneJournal>();
  A->GetAbonnes().Abonner(abonneA.get());
  TRef<IInterlocuteur> image = ImageDeC();
  // A call waits: C's side no longer answers.
  XB->Coupe = true;
  auto notee = std::make_shared<TIssueNotee>();
  auto attente = Noter(notee);
  // The exchange is opened by hand, so the test can hold the waiter. C is recorded as the only
  // peer whose answer may end it.
  const std::int32_t echange = A->GetGestionnaireReponses()->EnregistrerAbonne(attente.get(), C->GetIdentifiant());
  // Calls Doubler(1), its parameter being the little-endian bytes {1, 0, 0, 0}, under the exchange
  // just registered. The cut channel is what keeps the answer from coming.
  A->EnvoyerRequete(A->GetIdentifiant(), C->GetIdentifiant(), echange, 0, ICalculDistant::IID, 3, TBytes{1, 0, 0, 0}, {});
  EXPECT_FALSE(attente->Termine());
  // B's channel closes: its routes go, C's image closes, and so do they in A.
  B->RetirerConnectes(B->GetInfosConnectes(nullptr, false), XB.get());
  EXPECT_FALSE(B->Route(C->GetIdentifiant()));
  // A had its route to C through B, so B's withdrawal has to reach A as well and close the image
  // there.
  EXPECT_FALSE(A->Route(C->GetIdentifiant()));
  EXPECT_FALSE(image->EstRoutable());
  EXPECT_TRUE(A->EstRoutable());
  EXPECT_TRUE(A->Route(B->GetIdentifiant()));
  // A closes: its waiter ends with the channel's message.
  A->SetRoutable(false);
  // An ASSERT, as the outcome holds nothing meaningful until the waiter has been called.
  ASSERT_TRUE(notee->Recue);
  EXPECT_EQ(notee->Issue.MessageErreur(), "Le canal de communication a été fermé.");
  EXPECT_FALSE(B->Route(A->GetIdentifiant()));
}

// ---------------------------------------------------------------------------
// The endpoint on its own.

TEST(Interlocuteur, NeufRoutableActifAvecSaSeuleRouteEtSesServicesUneFois)
{
  auto i = NouveauRef<TInterlocuteur>(0x20000, nullptr, nullptr, false);
  EXPECT_TRUE(i->EstRoutable());
  EXPECT_TRUE(i->EstActif());
  // The single route is the endpoint's own, present from construction; connected peers add theirs
  // later.
  EXPECT_EQ(i->NombreRoutes(), 1u);
  EXPECT_TRUE(i->Route(i->GetIdentifiant()));
  EXPECT_EQ(i->GetIdInterlocuteurOrig(), i->GetIdentifiant());
  EXPECT_TRUE(i->GetIdDeclarant().EstNul());
  // A mask with every bit set filters nothing out, so this counts the whole list: the two services
  // that an endpoint makes for itself.
  EXPECT_EQ(i->GetListeProxies().TableauProxies(0xFFFFFFFFu).size(), 2u);
  TRef<IProxyServiceInvocable> avant = i->GetListeProxies().GetProxy(IServiceGestionProxies::IID);
  // Opening an endpoint that is already open must not rebuild its services. Comparing the proxy
  // object, and not just its presence, is what would show a rebuild.
  i->SetRoutable(true);
  EXPECT_EQ(i->GetListeProxies().GetProxy(IServiceGestionProxies::IID), avant) << "made once";
  // The JSON description: braced upper-case identifier, eight upper-case hexadecimal digits.
  EXPECT_EQ(i->GetDescription(),
            "{\"type\":\"endpoint\",\"id\":\"" + i->GetIdentifiant().ToString() + "\",\"attributes\":\"0x00020000\"}");
  // The last argument makes it an image: it starts inactive and without services, unlike the
  // endpoint above.
  auto image = NouveauRef<TInterlocuteur>(0xABC, nullptr, nullptr, false, TGUID{}, nullptr, true);
  EXPECT_FALSE(image->EstActif());
  EXPECT_TRUE(image->GetListeProxies().TableauProxies(0xFFFFFFFFu).empty()) << "an image loads its services";
  EXPECT_NE(image->GetDescription().find("\"attributes\":\"0x00000ABC\""), std::string::npos);
  i->SetRoutable(false);
  EXPECT_FALSE(i->EstRoutable());
  EXPECT_TRUE(i->GetListeProxies().TableauProxies(0xFFFFFFFFu).empty());
  // A closed endpoint raises on sending instead of dropping the message silently.
  EXPECT_THROW(i->EnvoyerRequete(i->GetIdentifiant(), i->GetIdentifiant(), 0, 0, TGUID{}, 3, {}, {}), Exception);
  image->SetRoutable(false);
}

// The endpoint calls itself, so one identifier is both source and target, and blocking it as a
// source affects its own requests. The text given to BloquerSource comes back to the caller as the
// message of the exception.
TEST(Interlocuteur, BlocagesDeZeroEtUneMinute)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto calcul = CreerServiceInvocable<TCalculDistant>(&i->GetListeProxies());
  const TGUID moi = i->GetIdentifiant();
  auto attente = NouveauRef<TAttenteBloquante>(false);
  auto invocateur = NouveauRef<TInvocateurServiceInterlocuteur>(i.get(), 1, moi, attente.get(), nullptr);
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<ICalculDistant>()).get());
  proxy->SetInvocateur(invocateur.get());
  TRef<ICalculDistant> c = Supports<ICalculDistant>(proxy->InterfaceGeneree());
  EXPECT_EQ(essai::AppelAttendu(attente.get(), c, &ICalculDistant::Doubler, 2), 4);
  i->BloquerSource(moi, 0, "bloqué pour toujours");
  try
  {
    essai::AppelAttendu(attente.get(), c, &ICalculDistant::Doubler, 2);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "bloqué pour toujours");
  }
  i->SetRoutable(false);
}

// A block's end on the peer's own clock: the call at each moment after the block was set.
TEST(Interlocuteur, FinDesBlocagesSurLHorlogeDuPair)
{
  struct Cas
  {
    // Duration handed to BloquerSource; 0 sets a block that does not expire.
    std::int32_t Minutes;
    // Milliseconds by which the clock moves between setting the block and making the call.
    std::int64_t Ecoule;
    bool Bloque;
  };
  // The end is inclusive: a one-minute block still holds at 60000 ms and is over at 60001. Two
  // minutes hold at 60001 and are over at 120001. The last row moves the clock by a year,
  // 31,536,000,000 ms, which exceeds 32 bits; the LL suffix makes the whole product 64-bit.
  const Cas cas[] = {
      {1, 0, true},     {1, 59999, true}, {1, 60000, true},  {1, 60001, false},
      {2, 60001, true}, {2, 120001, false}, {0, 1000LL * 3600 * 24 * 365, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(testing::Message() << c.Minutes << " min, " << c.Ecoule << " ms");
    auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
    std::int64_t maintenant = 5000000;
    // The clock reads maintenant by reference, so adding to the variable moves time forward
    // without waiting. It is installed before the block is set, so that the start and the check
    // are measured on the same clock.
    DefinirHorlogeBlocagesSources([&] { return maintenant; });
    auto calcul = CreerServiceInvocable<TCalculDistant>(&i->GetListeProxies());
    const TGUID moi = i->GetIdentifiant();
    auto attente = NouveauRef<TAttenteBloquante>(false);
    auto invocateur = NouveauRef<TInvocateurServiceInterlocuteur>(i.get(), 1, moi, attente.get(), nullptr);
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<ICalculDistant>()).get());
    proxy->SetInvocateur(invocateur.get());
    TRef<ICalculDistant> calculDistant = Supports<ICalculDistant>(proxy->InterfaceGeneree());
    i->BloquerSource(moi, c.Minutes, "bloqué");
    maintenant += c.Ecoule;
    bool bloque = false;
    try
    {
      EXPECT_EQ(essai::AppelAttendu(attente.get(), calculDistant, &ICalculDistant::Doubler, 3), 6);
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "bloqué");
      bloque = true;
    }
    EXPECT_EQ(bloque, c.Bloque);
    // An expired block is gone: the clock going back does not bring it again.
    if (!c.Bloque)
    {
      // For {1, 60001} the clock returns to 5000000, inside the original minute. The call still
      // passes because the previous one, finding the block expired, had removed it; a mere
      // comparison of times would block again.
      maintenant -= c.Ecoule;
      EXPECT_EQ(essai::AppelAttendu(attente.get(), calculDistant, &ICalculDistant::Doubler, 4), 8);
    }
    i->SetRoutable(false);
  }
  // The clock is shared by all endpoints, and the last function installed refers to a variable of
  // the loop that no longer exists, so an empty function replaces it before other tests run.
  DefinirHorlogeBlocagesSources({});
}

TEST(Interlocuteur, NotificationsEnAttenteRejoueesOuVidees)
{
  auto image = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false, TGUID{}, nullptr, true);
  const TGUID moi = image->GetIdentifiant();
  // Three notifications from the image to itself, with exchange 0 since none expects an answer.
  // Being inactive, the image only queues them.
  for (std::int32_t n : {1, 2, 3})
    image->EnvoyerRequete(moi, moi, 0, AUT_Notification, ICalculDistant::IID, 3, TBytes{static_cast<std::uint8_t>(n), 0, 0, 0}, {});
  // Inactive: nothing ran, nothing answered; then emptied before activation.
  image->ViderNotificationsEnAttente();
  EXPECT_TRUE(image->GetGestionnaireReponses()->EstVide());
  image->SetRoutable(false);
}

// ---------------------------------------------------------------------------
// Message bodies read from a channel.

TEST_F(TroisInterlocuteurs, CorpsDeRequeteEtDeReponse)
{
  const TGUID a = A->GetIdentifiant(), c = C->GetIdentifiant();
  struct Cas
  {
    const char* Nom;
    std::int32_t Flags;
    TBytes Corps;
    const char* Erreur;  // nullptr: accepted
  };
  // The parameter of Doubler(1): a 32-bit little-endian 1.
  const TBytes p{1, 0, 0, 0};
  // The header takes 28 bytes, so 27 is one short. The two cases with a negative length are built
  // so that the sum looks right: -4 + 4 = 0 with no parameter bytes, and 8 - 4 = 4 with the four
  // bytes of p. Checking only the total would accept them, so each length must be checked by
  // itself. The other bodies are one byte under their minimum: 5 for a response, 20 for a channel
  // key, 16 for a closing.
  const Cas cas[] = {
      {"requête de 27 octets", AUT_Requete, TBytes(27, 0), "La requête a un format incorrect."},
      {"28 octets annonçant L1 = 1", AUT_Requete, CorpsRequete(ICalculDistant::IID, 3, {}, 1, 0), "La requête a un format incorrect."},
      {"L1 = -4 et L2 = 4", AUT_Requete, CorpsRequete(ICalculDistant::IID, 3, {}, -4, 4), "La requête a un format incorrect."},
      {"L2 négatif", AUT_Requete, CorpsRequete(ICalculDistant::IID, 3, p, 8, -4), "La requête a un format incorrect."},
      {"aucun genre", 0x100, p, "La requête a un format incorrect."},
      {"réponse de 4 octets", AUT_Reponse, TBytes(4, 0), "La réponse a un format incorrect."},
      {"clé de canal de 19 octets", AUT_CleCanal, TBytes(19, 0), "La réponse a un format incorrect."},
      {"fermeture de 15 octets", AUT_FermetureNegociee, TBytes(15, 0), "La réponse a un format incorrect."},
      {"requête correcte, échange 0", AUT_Requete, CorpsRequete(ICalculDistant::IID, 3, p, 4, 0), nullptr},
      {"réponse vide", AUT_Reponse, TBytes{0, 0, 0, 0, 0}, nullptr},
  };
  for (const Cas& k : cas)
  {
    try
    {
      // Arrives as if from A by XC, the channel that does lead to A, so the source is accepted and
      // the form of the message alone decides.
      C->Transmettre(XC.get(), a, c, 0, k.Flags, k.Corps);
      EXPECT_EQ(k.Erreur, nullptr) << k.Nom;
    }
    catch (const EExceptionSerialisable& e)
    {
      // An ASSERT, because a null pointer here means the case was meant to be accepted and there
      // is no text to compare.
      ASSERT_NE(k.Erreur, nullptr) << k.Nom;
      EXPECT_EQ(e.Message(), k.Erreur) << k.Nom;
    }
  }
  // Exchange 0 only means that no answer is sent; the method is still executed. The refused bodies
  // executed nothing, or the count would be higher.
  EXPECT_EQ(Calcul->Appels, 1) << "the exchange-0 request ran";
}

// An empty result is a success, distinct from a failure or from no answer. Five zero bytes are the
// shortest response accepted.
TEST_F(TroisInterlocuteurs, ReponseVideLivreUnResultatVide)
{
  auto notee = std::make_shared<TIssueNotee>();
  auto attente = Noter(notee);
  // Registered with A as target and answered as A through XC: an answer whose source was not the
  // recorded target would be dropped.
  const std::int32_t e = C->GetGestionnaireReponses()->EnregistrerAbonne(attente.get(), A->GetIdentifiant());
  C->Transmettre(XC.get(), A->GetIdentifiant(), C->GetIdentifiant(), e, AUT_Reponse, TBytes{0, 0, 0, 0, 0});
  ASSERT_TRUE(notee->Recue);
  EXPECT_TRUE(notee->Issue.Reussi());
  EXPECT_TRUE(notee->Issue.Reponse.empty());
}

TEST_F(TroisInterlocuteurs, EchecDUneRequeteSansEchangeNeRepondRien)
{
  const int avant = XC->Messages;
  // A string parameter is its 32-bit length followed by its bytes: "x" gives {1, 0, 0, 0, 'x'},
  // five bytes, which is the L1 passed below.
  TBytes motif;
  AjouterU32LE(motif, 1);
  motif.push_back('x');
  C->Transmettre(XC.get(), A->GetIdentifiant(), C->GetIdentifiant(), 0, AUT_Requete,
                 CorpsRequete(ICalculDistant::IID, 4, motif, static_cast<std::int32_t>(motif.size()), 0));
  // Echouer raised on C, but with exchange 0 there is no waiter to tell, so nothing may leave
  // through XC, not even the exception.
  EXPECT_EQ(XC->Messages, avant);
}

// ---------------------------------------------------------------------------
// Safety: a channel speaks only for the endpoints it leads to.

TEST_F(TroisInterlocuteurs, SourceNonRouteeParSonCanal)
{
  // A second channel towards C, whose far side claims A's identifier.
  auto intrus = NouveauRef<TIntermediaireOctets>("intrus");
  auto abonneC = NouveauRef<TAbonneJournal>();
  C->GetAbonnes().Abonner(abonneC.get());
  const TGUID a = A->GetIdentifiant(), c = C->GetIdentifiant();
  // A correct body for Doubler(3). It is the same in every message of this test, so the channel it
  // comes by is the only thing that changes the result.
  const TBytes appel = CorpsRequete(ICalculDistant::IID, 3, TBytes{3, 0, 0, 0}, 4, 0);
  const int versA = XC->Messages;
  // A request expecting an answer: refused back by the channel it came by, not run.
  C->Transmettre(intrus.get(), a, c, 5, AUT_Requete, appel);
  EXPECT_EQ(Calcul->Appels, 0);
  // An ASSERT, since the next line reads the first element.
  ASSERT_EQ(intrus->Flags.size(), 1u);
  EXPECT_EQ(intrus->Flags[0], AUT_Reponse);
  EXPECT_EQ(XC->Messages, versA) << "nothing went by the channel that leads to A";
  // One without answer (the literal reading would run it), and a response: dropped, told.
  C->Transmettre(intrus.get(), a, c, 0, AUT_Requete | AUT_SansReponse, appel);
  C->Transmettre(intrus.get(), a, c, 9, AUT_Reponse, TBytes{0, 0, 0, 0, 0});
  EXPECT_EQ(Calcul->Appels, 0);
  // One error for each of the two dropped messages. The request of exchange 5 added none, as its
  // sender was answered instead.
  EXPECT_EQ(abonneC->Erreurs.size(), 2u);
  // A's own requests still run.
  C->Transmettre(XC.get(), a, c, 0, AUT_Requete, appel);
  EXPECT_EQ(Calcul->Appels, 1);
}

// What counts for a withdrawal is the channel it arrives by, not the declarant or the identifiers
// written in it. The same bytes are sent twice, first by a channel that carries no route of C,
// then by XC.
TEST_F(TroisInterlocuteurs, RetraitNAgitQueSurLesRoutesDeSonCanal)
{
  const TGUID c = C->GetIdentifiant();
  // A withdrawal naming C itself as declarant, C's identifier as entry, from the other channel.
  TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
  r.IdInterlocuteurDeclarant = c;
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = e.IdCible = c;
  r.InfoConnectes.push_back(e);
  // The same entry is reused with another identifier, so the withdrawal names C itself and then A.
  e.Identifiant = e.IdCible = A->GetIdentifiant();
  r.InfoConnectes.push_back(e);
  auto intrus = NouveauRef<TIntermediaireOctets>("intrus");
  C->Transmettre(intrus.get(), c, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RetraitConnectes, EcrireInfoConnectesPortable(r));
  EXPECT_TRUE(C->EstRoutable()) << "its own route is not the channel's to withdraw";
  EXPECT_TRUE(C->Route(A->GetIdentifiant()));
  // From the channel that carries A's route, the same withdrawal takes it.
  C->Transmettre(XC.get(), c, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RetraitConnectes, EcrireInfoConnectesPortable(r));
  // Even from the proper channel, the entry that names C leaves C's own route alone: that route
  // does not go through the channel.
  EXPECT_TRUE(C->EstRoutable());
  EXPECT_FALSE(C->Route(A->GetIdentifiant()));
}

TEST_F(TroisInterlocuteurs, ReponseAccepteeSeulementDeLaCibleDeLEchange)
{
  auto notee = std::make_shared<TIssueNotee>();
  auto attente = Noter(notee);
  // B opens an exchange whose only accepted partner is C. A is just as well connected to B, so the
  // refusals below rest on that recorded target and not on routing.
  const std::int32_t e = B->GetGestionnaireReponses()->EnregistrerAbonne(attente.get(), C->GetIdentifiant());
  // A answers, or calls back, in C's exchange: dropped.
  B->EnvoyerReponse(A->GetIdentifiant(), B->GetIdentifiant(), e, 0, 0, TBytes{1});
  // A callback is dropped under the same rule as an answer, though it would not have ended the
  // exchange.
  B->EnvoyerRequete(A->GetIdentifiant(), B->GetIdentifiant(), e, AUT_Rappel | AUT_SansReponse, TGUID{}, -1, {}, {});
  EXPECT_FALSE(attente->Termine());
  // C's answer ends it.
  C->EnvoyerReponse(C->GetIdentifiant(), B->GetIdentifiant(), e, 0, 0, TBytes{2});
  ASSERT_TRUE(notee->Recue);
  // The bytes are those of C; the {1} sent earlier by A has left no trace in the outcome.
  EXPECT_EQ(notee->Issue.Reponse, TBytes{2});
}

// ---------------------------------------------------------------------------
// Routing and declarations.

TEST(Declarations, FormeBinaireEtRefus)
{
  TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
  d.IdInterlocuteurDeclarant = TGUID::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = TGUID::Parse("{01000000-0000-0000-0000-000000000000}");
  e.Fonctions = 8;
  e.InfoProtection = {'<', 'a', '/', '>'};
  // The last member, the endpoint object, has no place in the binary form: it makes sense only
  // inside one process. The next hop is not an endpoint, and its identifier is not written either.
  e.InfoItineraire.push_back({"x", true, d.IdInterlocuteurDeclarant, nullptr});
  e.InfoItineraire.push_back({"y", false, TGUID{}, nullptr});
  d.InfoConnectes.push_back(e);
  // For this declaration the terms checked below add up to 148 bytes. The count of entries stands
  // at offset 20, after 4 bytes of version and 16 of declarant.
  const TBytes b = EcrireInfoConnectesPortable(d);
  // version, declarant, count, 4 GUIDs, mask, bytes, isolation, hops (string, bool, GUID), (string, bool)
  EXPECT_EQ(b.size(), 4u + 16 + 4 + 64 + 4 + 8 + 16 + 4 + (5 + 1 + 16) + (5 + 1));
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[4], 0x33) << "Data1 little-endian";
  const auto lu = LireInfoConnectesPortable(b);
  EXPECT_EQ(lu.IdInterlocuteurDeclarant, d.IdInterlocuteurDeclarant);
  ASSERT_EQ(lu.InfoConnectes.size(), 1u);
  EXPECT_EQ(lu.InfoConnectes[0].InfoProtection, e.InfoProtection);
  ASSERT_EQ(lu.InfoConnectes[0].InfoItineraire.size(), 2u);
  EXPECT_EQ(lu.InfoConnectes[0].InfoItineraire[1].Nom, "y");

  struct Cas
  {
    const char* Nom;
    TBytes Corps;
  };
  TBytes v1 = b, v3 = b, compte = b;
  v1[0] = 1;
  v3[0] = 3;
  compte[20] = 0xFF;  // the count, above the body's length
  std::vector<Cas> cas{{"version 1", v1}, {"version 3", v3}, {"compte", compte}};
  // Cuts the 148 bytes at 0, 7, 14 and so on up to 147: 22 bodies, from the empty one to one that
  // lacks a single byte. Every cut must raise the format exception rather than give a partial
  // list.
  for (std::size_t n = 0; n < b.size(); n += 7) cas.push_back({"tronqué", TBytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n))});
  for (const Cas& c : cas)
  {
    try
    {
      LireInfoConnectesPortable(c.Corps);
      ADD_FAILURE() << c.Nom;
    }
    catch (const EExceptionMauvaisFormatInfoRoutage& e)
    {
      EXPECT_EQ(e.Message(), "Les informations de routage ont un format incorrect") << c.Nom;
    }
  }
}

namespace
{
TBytes Declaration(const TGUID& ADeclarant, std::vector<TypeInfoInterlocuteurConnectePortable> AEntrees)
{
  return EcrireInfoConnectesPortable({ADeclarant, std::move(AEntrees)});
}
// AOrig is the endpoint that the identifier belongs to. Entries sharing one origin lead to one
// image, which is how the tests below give a single peer several routes. The declarant is left
// null unless a test sets it.
TypeInfoInterlocuteurConnectePortable Entree(const TGUID& AId, const TGUID& AOrig, std::int32_t AFonctions = 0)
{
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = AId;
  e.IdCible = AId;
  e.IdInterlocuteurOrig = AOrig;
  e.Fonctions = AFonctions;
  return e;
}
const TGUID D = TGUID::Parse("{D0000000-0000-0000-0000-00000000000D}");
const TGUID X = TGUID::Parse("{E0000000-0000-0000-0000-00000000000E}");
}  // namespace

TEST(Declarations, CasDeReception)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto canal = NouveauRef<TIntermediaireOctets>("canal");
  const TGUID moi = i->GetIdentifiant();
  // Two entries with one origin: one image.
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes,
                 Declaration(D, {Entree(D, D, 4), Entree(X, D, 4)}));
  ASSERT_EQ(i->GetInterlocuteursConnectes().size(), 1u);
  // Both identifiers lead to the same image object, the one made for their common origin.
  EXPECT_EQ(i->Route(D)->Cible, i->Route(X)->Cible);
  EXPECT_EQ(i->Route(D)->Intermediaire.get(), static_cast<IIntermediaire*>(canal.get()));
  // An entry for this very endpoint: routes to it, no image.
  const TGUID alias = TGUID::Parse("{A1000000-0000-0000-0000-0000000000A1}");
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(alias, moi)}));
  EXPECT_EQ(i->Route(alias)->Cible.get(), static_cast<IInterlocuteur*>(i.get()));
  EXPECT_EQ(i->GetInterlocuteursConnectes().size(), 1u);
  // An identifier declared with this endpoint as its origin is kept as another name for it, and no
  // image is created.
  EXPECT_EQ(i->GetIdentifiantsImage(), TypeIdInterlocuteurs{alias});
  // An entry this endpoint declared and can no longer route comes back withdrawn.
  const TGUID perdu = TGUID::Parse("{B2000000-0000-0000-0000-0000000000B2}");
  auto entree = Entree(perdu, perdu);
  // The entry claims to have been learnt from this endpoint, which has no route for it. Accepting
  // it would create a route that leads nowhere, each side counting on the other.
  entree.IdInterlocuteurDeclarant = moi;
  canal->Flags.clear();
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {entree}));
  ASSERT_FALSE(canal->Flags.empty());
  EXPECT_EQ(canal->Flags[0], AUT_RetraitConnectes | AUT_ChiffrementParDefaut);
  EXPECT_FALSE(i->Route(perdu));
  // Probes: an unknown identifier comes back as a withdrawal, this endpoint's own gets nothing.
  canal->Flags.clear();
  i->Transmettre(canal.get(), D, TGUID::Parse("{C3000000-0000-0000-0000-0000000000C3}"), 0, AUT_Controle, {});
  i->Transmettre(canal.get(), D, moi, 0, AUT_Controle, {});
  // One message for the two probes, so the second, addressed to this endpoint itself, produced
  // none.
  EXPECT_EQ(canal->Flags, std::vector<std::int32_t>{AUT_RetraitConnectes | AUT_ChiffrementParDefaut});
  // The last route of the image's origin leaves: the image closes.
  TRef<IInterlocuteur> image = i->Route(D)->Cible;
  i->RetirerConnectes(i->GetInfosConnectes(nullptr, false), canal.get());
  EXPECT_FALSE(image->EstRoutable());
  EXPECT_TRUE(i->GetInterlocuteursConnectes().empty());
  i->SetRoutable(false);
}

// Thousands of routes coming and going by two channels: every route found for a message is
// the table's own, and a withdrawn one is found by neither.
TEST(Declarations, RoutesDesMessagesSuiventLaTable)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto canal1 = NouveauRef<TIntermediaireOctets>("c1");
  auto canal2 = NouveauRef<TIntermediaireOctets>("c2");
  const TGUID d2 = TGUID::Parse("{D2000000-0000-0000-0000-0000000000D2}");
  // Writes n into the last four bytes of the identifier, high byte first: 0x0102 gives D4[6] = 1
  // and D4[7] = 2. Each n therefore has its own identifier.
  auto id = [](std::uint32_t n) {
    TGUID g = TGUID::Parse("{11111111-2222-3333-4444-000000000000}");
    for (int k = 0; k < 4; ++k) g.D4[7 - k] = static_cast<std::uint8_t>(n >> (8 * k));
    return g;
  };
  // Declares the origin itself, then the identifiers from ADebut up to but not including AFin, all
  // in one message and all tied to that one origin.
  auto declarer = [&](TIntermediaireOctets& ACanal, const TGUID& AOrig, std::uint32_t ADebut, std::uint32_t AFin) {
    std::vector<TypeInfoInterlocuteurConnectePortable> e{Entree(AOrig, AOrig)};
    for (std::uint32_t n = ADebut; n < AFin; ++n) e.push_back(Entree(id(n), AOrig));
    i->Transmettre(&ACanal, AOrig, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(AOrig, e));
  };
  // Checks all 4000 identifiers against the expected table: those from 2000 on belong to the
  // second channel and are expected throughout, while the range in the arguments is what the first
  // channel currently carries. Both Route and PeutRouterVers are asked, so a disagreement between
  // them shows. An ASSERT here leaves the lambda only, not the test.
  auto verifier = [&](const char* AQuand, std::uint32_t ADebut1, std::uint32_t AFin1) {
    for (std::uint32_t n = 0; n < 4000; ++n)
    {
      const bool attendue = (n >= ADebut1 && n < AFin1) || n >= 2000;
      ASSERT_EQ(i->Route(id(n)).has_value(), attendue) << AQuand << " " << n;
      ASSERT_EQ(i->PeutRouterVers(id(n)), attendue) << AQuand << " " << n;
    }
  };
  declarer(*canal1, D, 0, 2000);
  declarer(*canal2, d2, 2000, 4000);
  verifier("déclarées", 0, 2000);
  // Removes every route of the first channel at once; the empty range 0 to 0 then expects none of
  // its identifiers, while those of the second remain.
  i->RetirerConnectesPar(canal1.get());
  verifier("canal 1 fermé", 0, 0);
  EXPECT_FALSE(i->PeutRouterVers(D));
  // A narrower range than the first time, so that 0 to 499 and 1500 to 1999 reveal any route left
  // over from before the closing.
  declarer(*canal1, D, 500, 1500);
  verifier("redéclarées", 500, 1500);
  i->SetRoutable(false);
  for (std::uint32_t n = 0; n < 4000; n += 37) EXPECT_FALSE(i->PeutRouterVers(id(n))) << n;
  EXPECT_FALSE(i->PeutRouterVers(i->GetIdentifiant()));
}

TEST(Declarations, IsolationSousLIdentifiantDuDeclarant)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, true);
  auto canal1 = NouveauRef<TIntermediaireOctets>("c1");
  auto canal2 = NouveauRef<TIntermediaireOctets>("c2");
  const TGUID d2 = TGUID::Parse("{D2000000-0000-0000-0000-0000000000D2}");
  i->Transmettre(canal1.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(D, D)}));
  // The route takes the declarant's identifier as its isolation although the entry itself carried
  // none.
  EXPECT_EQ(i->Route(D)->IdIsolation, D);
  canal1->Flags.clear();
  i->Transmettre(canal2.get(), d2, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(d2, {Entree(d2, d2)}));
  // d2 is not declared to the channel whose routes carry D's isolation.
  for (std::int32_t f : canal1->Flags) EXPECT_EQ(f & AUT_DeclarationConnectes, 0);
  // Asks the table directly what it would declare to the first channel: the other client must be
  // absent there too, not merely unsent so far.
  const auto infos = i->GetInfosConnectes(canal1.get(), false);
  for (const auto& e : infos) EXPECT_NE(e.Identifiant, d2);
  i->SetRoutable(false);
}

// An isolating endpoint (one channel per client): the image of a client's endpoint is
// joined with the client's isolation, so it routes to its origin and stays open while
// other routes of that client come and go.
TEST(Declarations, ImageSousIsolationGardeLaRouteDeSonOrigine)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, true);
  auto local = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  // A second endpoint of the same process, to show that what the isolating endpoint learns or
  // withdraws is passed on to its own peers.
  ConnecterInterlocuteurs(local.get(), i.get());
  auto canal = NouveauRef<TIntermediaireOctets>("canal");
  const TGUID y = TGUID::Parse("{F1000000-0000-0000-0000-0000000000F1}");
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(D, D)}));
  ASSERT_TRUE(i->Route(D));
  TRef<IInterlocuteur> image = i->Route(D)->Cible;
  auto* reelle = dynamic_cast<TInterlocuteur*>(image.get());
  ASSERT_NE(reelle, nullptr);
  // Reads the image's own table, not that of i: the image reaches its origin through i, which in
  // turn uses the channel.
  const auto origine = reelle->Route(D);
  ASSERT_TRUE(origine);
  EXPECT_EQ(origine->Intermediaire.get(), static_cast<IIntermediaire*>(i.get()));
  EXPECT_TRUE(local->Route(D));
  // Another endpoint of the same client comes and goes through the channel.
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(y, y)}));
  ASSERT_TRUE(reelle->Route(y));
  // Flags and bodies are cleared together because they run in parallel: the loop below pairs entry
  // k of one with entry k of the other, and must see only what the withdrawal of y caused.
  canal->Flags.clear();
  canal->Corps.clear();
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RetraitConnectes, Declaration(D, {Entree(y, y)}));
  EXPECT_FALSE(reelle->Route(y));
  EXPECT_TRUE(image->EstRoutable());
  EXPECT_TRUE(i->Route(D));
  EXPECT_TRUE(local->Route(D));
  // The client's endpoint is not withdrawn back to it.
  for (std::size_t k = 0; k < canal->Flags.size(); ++k)
  {
    if ((canal->Flags[k] & AUT_RetraitConnectes) == 0) continue;
    for (const auto& e : LireInfoConnectesPortable(canal->Corps[k]).InfoConnectes) EXPECT_NE(e.Identifiant, D);
  }
  // The client's own withdrawal still closes the image.
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RetraitConnectes, Declaration(D, {Entree(D, D)}));
  EXPECT_FALSE(image->EstRoutable());
  // The closing travels on: the local endpoint loses the route it had through i.
  EXPECT_FALSE(local->Route(D));
  local->SetRoutable(false);
  i->SetRoutable(false);
}

// The client's withdrawal crosses this side's withdrawal of the client itself: it is
// journalled and still applied to the channel's routes, the channel is not failed.
TEST(Declarations, RetraitCroiseAvecCeluiDuDeclarant)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto journal = NouveauRef<TAbonneJournal>();
  i->GetAbonnes().Abonner(journal.get());
  auto canal = NouveauRef<TIntermediaireOctets>("canal");
  const TGUID y = TGUID::Parse("{F1000000-0000-0000-0000-0000000000F1}");
  i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes,
                 Declaration(D, {Entree(D, D), Entree(y, y)}));
  ASSERT_TRUE(i->Route(y));
  // Removes only D on this side. The channel still carries y, but its declarant is no longer
  // routed when its own withdrawal arrives.
  i->RetirerConnectes({{D, nullptr, TGUID{}, {}, false}}, canal.get());
  ASSERT_FALSE(i->Route(D));
  EXPECT_NO_THROW(i->Transmettre(canal.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RetraitConnectes,
                                 Declaration(D, {Entree(y, y)})));
  EXPECT_FALSE(i->Route(y));
  // One journal entry records that the source was not routed; the withdrawal of y was applied all
  // the same.
  EXPECT_EQ(journal->Erreurs.size(), 1u);
  i->SetRoutable(false);
}

// The first route wins. A second declaration of D does not replace it; the old channel is probed
// instead, and if its far side no longer knows D it replies with a withdrawal, as an endpoint does
// for an unknown identifier in the reception test above.
TEST(Declarations, DoublonSurUnNouveauCanalSondeLAncien)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto ancien = NouveauRef<TIntermediaireOctets>("ancien");
  auto nouveau = NouveauRef<TIntermediaireOctets>("nouveau");
  i->Transmettre(ancien.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(D, D)}));
  // Drops what the first declaration sent, so that the probe is the only message expected.
  ancien->Flags.clear();
  i->Transmettre(nouveau.get(), D, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes, Declaration(D, {Entree(D, D)}));
  EXPECT_EQ(ancien->Flags, std::vector<std::int32_t>{AUT_Controle | AUT_ChiffrementParDefaut});
  EXPECT_EQ(i->Route(D)->Intermediaire.get(), static_cast<IIntermediaire*>(ancien.get()));
  i->SetRoutable(false);
}

// ---------------------------------------------------------------------------
// Response manager.

TEST(GestionnaireReponses, NumerotationEtLivraisons)
{
  auto g = NouveauRef<TGestionnaireReponsesServicesInvocables>();
  const TGUID cible = TGUID::Parse("{C1000000-0000-0000-0000-0000000000C1}");
  // Set one below the maximum: the first registration gets the maximum, and the second would
  // overflow. It restarts at 1 because 0 in a message means that no answer is expected.
  g->SetDernierIdentifiant(std::numeric_limits<std::int32_t>::max() - 1);
  auto n1 = std::make_shared<TIssueNotee>(), n2 = std::make_shared<TIssueNotee>();
  auto a1 = Noter(n1);
  auto a2 = Noter(n2);
  EXPECT_EQ(g->EnregistrerAbonne(a1.get(), cible), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(g->EnregistrerAbonne(a2.get(), cible), 1) << "wraps to 1, never 0";
  // Unknown identifier: dropped.
  g->TransmettreReponse(77, -1, nullptr, TBytes{1}, {});
  // A callback keeps the waiter; the final answer ends it; a second one finds nothing.
  g->TransmettreReponse(1, 4, nullptr, TBytes{1}, {});
  // Index 4 marks the delivery above as a callback to a method, which leaves the exchange open;
  // index -1 marks the final answer.
  EXPECT_FALSE(a2->Termine());
  EXPECT_TRUE(g->AttendDe(1, cible));
  g->TransmettreReponse(1, -1, nullptr, TBytes{2}, {});
  EXPECT_TRUE(a2->Termine());
  EXPECT_FALSE(g->AttendDe(1, cible));
  g->TransmettreReponse(1, -1, nullptr, TBytes{3}, {});
  ASSERT_TRUE(n2->Recue);
  EXPECT_EQ(n2->Issue.Reponse, TBytes{2}) << "handed on once";
  // Identifier 0 is never given to an exchange; here it ends those still open, and the first
  // waiter receives the text.
  g->Terminer(0, true, "fin");
  EXPECT_TRUE(g->EstVide());
  ASSERT_TRUE(n1->Recue);
  EXPECT_EQ(n1->Issue.MessageErreur(), "fin");
}

TEST(InvocateurNotification, SansConnecteRienNEstEnvoye)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  TRef<IInvocateurService> n = CreerInvocateurNotificationInterlocuteur(i.get(), 1);
  // With no connected peer there is no one to address: the call returns an empty result instead of
  // raising.
  EXPECT_TRUE(n->Invoquer(ICalculDistant::IID, 3, TBytes{1, 0, 0, 0}, 0, true).empty());
  i->SetRoutable(false);
}

// A callback from C to A within A's pending exchange: delivered, the waiter kept; the
// invoker's end closes the exchange.
TEST_F(TroisInterlocuteurs, RappelDansLEchangeDeLAppelant)
{
  // Receives each delivery as it comes, where the waiter made by Noter keeps only a final outcome.
  // This lets the test see the callbacks while the exchange is still open.
  struct TAttenteRappels : public TObjetInterfacable, public virtual IAbonneReponseServiceInvocable
  {
    KV_INTERFACES(IAbonneReponseServiceInvocable)
    using Heritee = TObjetInterfacable;
    TAttenteRappels() : TObjetInterfacable(true) {}
    void TraiterReponse(std::int32_t AIndice, IContexteSerialisation*, std::span<const std::uint8_t> D,
                        const TContexteAppel&) override
    {
      Indices.push_back(AIndice);
      // The span does not own its bytes, so they are copied. Each delivery replaces the one
      // before: after {9, 9} and then {8}, only {8} remains.
      Donnees.assign(D.begin(), D.end());
    }
    void TraiterException(std::unique_ptr<Exception>) override {}
    void Terminer(bool, const std::string&) override { Termine = true; }
    std::vector<std::int32_t> Indices;
    TBytes Donnees;
    bool Termine = false;
  };
  auto attente = NouveauRef<TAttenteRappels>();
  // No request is sent: the exchange exists only so that C has something to call back into.
  const std::int32_t e = A->GetGestionnaireReponses()->EnregistrerAbonne(attente.get(), C->GetIdentifiant());
  {
    // The inner block bounds the life of this invoker, whose destruction is the event that closes
    // the exchange.
    TRef<IInvocateurService> rappel = Connecteur->GetFabriqueInvocateurs()->CreerInvocateur(C.get(), A->GetIdentifiant(), e, AUT_Rappel);
    EXPECT_TRUE(rappel->GetSansReponse());
    // The bytes reach the waiter undecoded: {9, 9} would not be a valid string for Echouer, and
    // that does not matter here.
    rappel->Invoquer(ICalculDistant::IID, 4, TBytes{9, 9}, 0, false);
    rappel->Invoquer(ICalculDistant::IID, 3, TBytes{8}, 0, false);
    EXPECT_EQ(attente->Indices, (std::vector<std::int32_t>{4, 3}));
    EXPECT_EQ(attente->Donnees, TBytes{8});
    EXPECT_FALSE(attente->Termine);
    EXPECT_FALSE(A->GetGestionnaireReponses()->EstVide());
  }
  EXPECT_TRUE(attente->Termine) << "the invoker's end closes the exchange";
  EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide());
}

// The itinerary of C as A holds it: from C, through both channels and B, to A; the hops
// that are endpoints of this process get their object.
TEST_F(TroisInterlocuteurs, ItineraireDeCVuDeA)
{
  const TypeInfoItineraire it = A->GetItineraire(C->GetIdentifiant());
  // C, its channel, B's channel, then B. A, which asks, is not listed as a hop.
  ASSERT_EQ(it.size(), 4u);
  EXPECT_EQ(it[0].Nom, C->GetDescription());
  EXPECT_TRUE(it[0].EstInterlocuteur);
  EXPECT_EQ(it[0].IDInterlocuteur, C->GetIdentifiant());
  EXPECT_EQ(it[0].Interlocuteur, ImageDeC()) << "filled with the route's target";
  EXPECT_EQ(it[1].Nom, "canal C");
  EXPECT_FALSE(it[1].EstInterlocuteur);
  EXPECT_EQ(it[2].Nom, "canal B");
  EXPECT_EQ(it[3].IDInterlocuteur, B->GetIdentifiant());
  // An identifier without a route gives an empty itinerary and raises nothing.
  EXPECT_TRUE(A->GetItineraire(TGUID::Parse("{00000000-0000-0000-0000-0000000000FF}")).empty());
}
