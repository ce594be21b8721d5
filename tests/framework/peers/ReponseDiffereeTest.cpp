// A served call that answers later: the serving body keeps its responder and answers when it
// chooses; the caller's completion gets that answer, or what the serving side answered for
// it first (its time-out), and a caller whose channel went gets nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceInvocable.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tests/support/Attendre.h"

namespace reponse_differee_test
{
class IServiceLent : public virtual IInterface
{
public:
  KV_INTERFACE("{5C1E7A93-2B4D-4F60-8E17-A3D90B6C2F41}")
  virtual std::int32_t Doubler(std::int32_t A, std::string& ATrace) = 0;
};
}  // namespace reponse_differee_test
using reponse_differee_test::IServiceLent;
KV_SERVICE(IServiceLent, IInterface, (Doubler, "A", KvSortie("ATrace")))
KV_SERVICE_IMPL(IServiceLent)

namespace reponse_differee_test
{
using TRepondeur = TRepondeurAppel<std::int32_t, std::int32_t, std::string>;

// Keeps every call's responder; answers at once when told to, raises after taking it when
// told to.
class TServiceLent : public TServiceInvocable, public virtual IServiceLent, public KV_REPONSE_DIFFEREE(IServiceLent, Doubler)
{
public:
  KV_INTERFACES(IServiceLent)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IServiceLent>(); }
  void Doubler(TRepondeur R) override
  {
    if (Aussitot)
    {
      R.Valeur<1>() = "aussitôt";
      R.Repondre(2 * R.Valeur<0>());
      return;
    }
    EnAttente.push_back(R);
    if (Lever) throw Exception("refusé en route");
  }
  std::vector<TRepondeur> EnAttente;
  bool Aussitot = false;
  bool Lever = false;
};

// The caller A and the server B, joined by a pair of byte channels, on a main loop.
struct TBanc
{
  TBanc()
  {
    DefinirBouclePrincipale(Boucle.get());
    A = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    B = NouveauRef<TInterlocuteur>(0x2, nullptr, nullptr, false);
    Lent = CreerServiceInvocable<TServiceLent>(&B->GetListeProxies());
    RelierParOctets(A.get(), B.get(), AVersB, BVersA, "canal");
    A->DeclarerConnectesA(AVersB.get());
    B->DeclarerConnectesA(BVersA.get());
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceLent>()).get());
    proxy->SetInvocateur(NouveauRef<TInvocateurServiceInterlocuteur>(A.get(), 7, B->GetIdentifiant(), nullptr, nullptr).get());
    Proxy = proxy;
    Service = Supports<IServiceLent>(proxy->InterfaceGeneree());
  }
  ~TBanc()
  {
    AVersB->Delier();
    BVersA->Delier();
    A->SetRoutable(false);
    B->SetRoutable(false);
    Lent->EnAttente.clear();
    DefinirBouclePrincipale(nullptr);
  }
  // A's call with A = AValeur; its completion writes "value trace" or the error's message.
  void Appeler(std::int32_t AValeur)
  {
    AppelSansAttente(Service, &IServiceLent::Doubler, AValeur, std::string())
        .Puis([this](TReponseAppel<std::int32_t, std::int32_t, std::string>& R) {
          Fins.push_back(R.Reussi() ? std::to_string(R.Resultat()) + " " + R.Valeur<1>() : R.MessageErreur());
        });
  }
  // Runs the loop until ANombre completions came, at most 5 s.
  ::testing::AssertionResult AttendreFins(std::size_t ANombre)
  {
    return essai::AttendreQue(*Boucle, [&] { return Fins.size() >= ANombre; }, 5000);
  }
  // What the loop still brings within a tenth of a second.
  void Drainer()
  {
    (void)essai::AttendreQue(*Boucle, [] { return false; }, 100, 5);
  }

  std::unique_ptr<IBoucleEvenements> Boucle = CreerBoucleAsio();
  TRef<TInterlocuteur> A, B;
  TRef<TServiceLent> Lent;
  TRef<TIntermediaireOctets> AVersB, BVersA;
  TRef<TProxyGeneriqueServiceInvocable> Proxy;
  TRef<IServiceLent> Service;
  std::vector<std::string> Fins;
};

struct TCas
{
  const char* Nom;
  std::vector<std::int32_t> Appels;
  std::int64_t Delai;  // B's time-out for answers to come (0: none)
  bool Lever;          // the body raises once it took its responder
  // What happens once the calls are pending.
  std::function<void(TBanc&)> Ensuite;
  std::vector<std::string> Fins;  // the completions, in the order they ran
};

void Repondre(TBanc& ABanc, std::size_t AIndice, const std::string& ATrace)
{
  TRepondeur& r = ABanc.Lent->EnAttente.at(AIndice);
  r.Valeur<1>() = ATrace;
  r.Repondre(2 * r.Valeur<0>());
}

const std::string cDepasse = "La durée d'exécution maximale est dépassée.";
const std::string cSansReponse = "Le service n'a donné aucune réponse à l'appel.";

TEST(ReponseDifferee, UnAppelServiRepondPlusTard)
{
  const std::vector<TCas> cas = {
      {"answered later", {21}, 0, false, [](TBanc& b) { Repondre(b, 0, "plus tard"); }, {"42 plus tard"}},
      {"two pending, answered in the other order",
       {1, 2},
       0,
       false,
       [](TBanc& b) {
         Repondre(b, 1, "second");
         Repondre(b, 0, "premier");
       },
       {"4 second", "2 premier"}},
      {"its time-out answers for it", {5}, 50, false, [](TBanc&) {}, {cDepasse}},
      {"dropped unanswered", {5}, 0, false, [](TBanc& b) { b.Lent->EnAttente.clear(); }, {cSansReponse}},
      {"the body raises after taking its responder",
       {5},
       0,
       true,
       [](TBanc&) {},
       {"refusé en route"}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TBanc b;
    b.B->SetDelaiReponsesDifferees(c.Delai);
    b.Lent->Lever = c.Lever;
    for (std::int32_t v : c.Appels) b.Appeler(v);
    EXPECT_TRUE(b.Fins.empty()) << "nothing completes inside the call";
    ASSERT_EQ(b.Lent->EnAttente.size(), c.Appels.size());
    c.Ensuite(b);
    ASSERT_TRUE(b.AttendreFins(c.Fins.size()));
    b.Drainer();
    EXPECT_EQ(b.Fins, c.Fins) << "each exchange has one outcome";
    EXPECT_EQ(b.B->NombreReponsesDifferees(), 0u);
    EXPECT_TRUE(b.A->GetGestionnaireReponses()->EstVide());
    // Whatever ended them, a responder's answer afterwards goes nowhere.
    const int envoyes = b.BVersA->Messages;
    for (TRepondeur& r : b.Lent->EnAttente)
    {
      EXPECT_FALSE(r.Attendu());
      r.Repondre(0);
    }
    EXPECT_EQ(b.BVersA->Messages, envoyes);
  }
}

// The caller's channel lost while the answer is pending: the server holds nothing for it
// and its late answer is not sent; the caller's exchange ends with its own channel.
TEST(ReponseDifferee, LaPerteDuCanalDeLAppelantLaTermineSansReponse)
{
  TBanc b;
  b.Appeler(3);
  ASSERT_EQ(b.Lent->EnAttente.size(), 1u);
  EXPECT_EQ(b.B->NombreReponsesDifferees(), 1u);
  b.B->RetirerConnectesPar(b.BVersA.get());
  EXPECT_EQ(b.B->NombreReponsesDifferees(), 0u);
  EXPECT_FALSE(b.Lent->EnAttente[0].Attendu());
  const int envoyes = b.BVersA->Messages;
  Repondre(b, 0, "trop tard");
  EXPECT_EQ(b.BVersA->Messages, envoyes);
  b.A->SetRoutable(false);
  ASSERT_TRUE(b.AttendreFins(1));
  EXPECT_EQ(b.Fins, (std::vector<std::string>{"Le canal de communication a été fermé."}));
}

// A body that answers before it returns answers the caller as any other; called in this
// process it is an ordinary call, and refused when its answer would come later.
TEST(ReponseDifferee, UneReponseImmediateEtUnAppelLocal)
{
  TBanc b;
  b.Lent->Aussitot = true;
  b.Appeler(8);
  ASSERT_TRUE(b.AttendreFins(1));
  EXPECT_EQ(b.Fins, (std::vector<std::string>{"16 aussitôt"}));
  EXPECT_EQ(b.B->NombreReponsesDifferees(), 0u);

  std::string trace;
  IServiceLent* local = b.Lent.get();
  EXPECT_EQ(local->Doubler(4, trace), 8);
  EXPECT_EQ(trace, "aussitôt");
  b.Lent->Aussitot = false;
  try
  {
    local->Doubler(4, trace);
    ADD_FAILURE() << "a local call answered later must raise";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Cette méthode répond plus tard : elle doit être appelée sans attendre.");
  }
}
}  // namespace reponse_differee_test
