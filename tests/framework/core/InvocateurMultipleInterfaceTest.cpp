/*
 * Checks the invokers whose subscribers are objects implementing an interface. The caller gets a
 * trigger that implements the same interface, and one call on it is passed to the subscribers in
 * order with the same arguments. TEcoute records each call and raises the shared count, so an
 * expected line such as "B:x:1" shows who was called, with what, and in which place. The tests
 * cover failure policy, order, suspension, keys, a shared queue, the lifetime of the trigger and
 * the journal of dropped failures.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/core/ServiceDeclare.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// The count is passed by reference, so a value changed by one subscriber must reach the next one
// and finally the caller.
class IEcouteEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{0B7E4F2A-93C1-4D6E-A5B8-6C2F1E9D3A47}")
  virtual void Signaler(const std::string& ANom, std::int32_t& ACompte) = 0;
};
KV_SERVICE(IEcouteEssai, IInterface, (Signaler, "ANom", "ACompte"))
KV_SERVICE_IMPL(IEcouteEssai)

class TEcoute : public TObjetInterfacable, public virtual IEcouteEssai
{
public:
  KV_INTERFACES(IEcouteEssai)
  using Heritee = TObjetInterfacable;
  // The journal is kept by reference, so the vector must outlive the subscriber; the tests declare
  // it first.
  TEcoute(std::string ANom, std::vector<std::string>& AJournal, bool ALever = false)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FJournal(AJournal), FLever(ALever)
  {
  }
  void Signaler(const std::string& ANom, std::int32_t& ACompte) override
  {
    // The count is recorded before it is raised, so the first subscriber shows 0. It is raised
    // before the possible throw, so a subscriber that fails is counted too.
    FJournal.push_back(FNom + ":" + ANom + ":" + std::to_string(ACompte));
    ++ACompte;
    if (FLever) throw std::runtime_error("refus de " + FNom);
    if (Ensuite) Ensuite();
  }
  // An optional action run at the end of a call, used to make a nested call from inside a
  // subscriber.
  std::function<void()> Ensuite;

private:
  std::string FNom;
  std::vector<std::string>& FJournal;
  bool FLever;
};

// Builds an invoker from the type description of IEcouteEssai; APile lets two invokers share one
// delivery queue.
TRef<TObjInvocateurMultipleInterface> Invocateur(TypeGestionExceptionInvocationMultiple AMode,
                                                 TPileInvocationsMultiples* APile = nullptr)
{
  return CreerInvocateurMultiple(TypeInfo<IEcouteEssai>(), AMode, APile);
}
}  // namespace

TEST(InvocateurMultipleInterface, AbonneQuiLeveSelonLaPolitique)
{
  struct TCas
  {
    TypeGestionExceptionInvocationMultiple Mode;
    std::vector<std::string> Attendus;
    bool Leve;
    std::int32_t Compte;
  };
  // B fails in both cases. When the round is abandoned, A and B have raised the count to 2 and C
  // is not called; when it goes on, C sees 2 and leaves 3.
  const TCas cas[] = {
      {geiAbandonner, {"A:x:0", "B:x:1"}, true, 2},
      {geiPoursuivre, {"A:x:0", "B:x:1", "C:x:2"}, false, 3},
  };
  for (const TCas& c : cas)
  {
    std::vector<std::string> journal, syslog;
    DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& M) { syslog.push_back(M); });
    auto inv = Invocateur(c.Mode);
    for (auto [nom, lever] : {std::pair{"A", false}, {"B", true}, {"C", false}})
      EXPECT_TRUE(inv->Abonner(static_cast<IEcouteEssai*>(Nouveau<TEcoute>(nom, journal, lever)), false));
    std::int32_t compte = 0;
    // The trigger is asked for IEcouteEssai like any other object, so the caller needs to know
    // nothing of the invoker behind it.
    TRef<IEcouteEssai> d = Supports<IEcouteEssai>(inv->GetDeclencheur());
    ASSERT_TRUE(d);
    if (c.Leve)
    {
      try
      {
        d->Signaler("x", compte);
        ADD_FAILURE() << "B's failure must reach the caller";
      }
      catch (const std::runtime_error& E)
      {
        EXPECT_STREQ(E.what(), "refus de B");
      }
    }
    else
      EXPECT_NO_THROW(d->Signaler("x", compte));
    // The writer refers to syslog, which belongs to this pass of the loop, so it is removed before
    // the pass ends.
    DefinirEcrivainJournalSysteme(nullptr);
    EXPECT_EQ(journal, c.Attendus) << static_cast<int>(c.Mode);
    EXPECT_EQ(compte, c.Compte) << "in-and-out parameter shared along the round";
    EXPECT_EQ(syslog.size(), c.Leve ? 0u : 1u) << "a dropped failure is journalled";
  }
}

TEST(InvocateurMultipleInterface, TeteDoublonSuspensionEtDesabonnement)
{
  std::vector<std::string> journal;
  auto inv = Invocateur(geiAbandonner);
  TRef<IEcouteEssai> a = NouveauRef<TEcoute>("A", journal), b = NouveauRef<TEcoute>("B", journal),
                     t = NouveauRef<TEcoute>("T", journal);
  EXPECT_TRUE(inv->Abonner(a.get(), false));
  EXPECT_TRUE(inv->Abonner(b.get(), false));
  // A second subscription is refused even with another position, and A keeps its place: the round
  // below runs T, A, B.
  EXPECT_FALSE(inv->Abonner(a.get(), true)) << "already subscribed";
  EXPECT_TRUE(inv->Abonner(t.get(), true));
  EXPECT_EQ(inv->NombreAbonnes(), 3);
  std::int32_t n = 0;
  inv->Declencheur<IEcouteEssai>().Signaler("1", n);
  EXPECT_EQ(journal, (std::vector<std::string>{"T:1:0", "A:1:1", "B:1:2"}));

  journal.clear();
  inv->Suspendre();
  // The count stays at 3 during the suspension, as the next round shows by starting at "A:3:3".
  inv->Declencheur<IEcouteEssai>().Signaler("2", n);
  EXPECT_TRUE(journal.empty()) << "a suspended invoker calls nobody";
  inv->Reprendre();
  EXPECT_TRUE(inv->Desabonner(t.get()));
  // Removing a subscriber that is no longer there returns false and does not throw.
  EXPECT_FALSE(inv->Desabonner(t.get()));
  inv->Declencheur<IEcouteEssai>().Signaler("3", n);
  EXPECT_EQ(journal, (std::vector<std::string>{"A:3:3", "B:3:4"}));
  inv->Vider();
  EXPECT_EQ(inv->NombreAbonnes(), 0);
}

TEST(InvocateurMultipleInterface, AppelsImbriquesSurFilePartageePremierEntrePremierSorti)
{
  std::vector<std::string> journal;
  TPileInvocationsMultiples pile;
  auto externe = Invocateur(geiAbandonner, &pile), interne = Invocateur(geiAbandonner, &pile);
  TRef<TEcoute> e1 = NouveauRef<TEcoute>("E1", journal), e2 = NouveauRef<TEcoute>("E2", journal),
                i1 = NouveauRef<TEcoute>("I1", journal);
  // The nested call uses its own count, starting at 100, so its line cannot be confused with those
  // of the outer round.
  e1->Ensuite = [&] {
    std::int32_t k = 100;
    interne->Declencheur<IEcouteEssai>().Signaler("imbrique", k);
    journal.push_back("E1-fin");
  };
  externe->Abonner(static_cast<IEcouteEssai*>(e1.get()), false);
  externe->Abonner(static_cast<IEcouteEssai*>(e2.get()), false);
  interne->Abonner(static_cast<IEcouteEssai*>(i1.get()), false);
  std::int32_t n = 0;
  externe->Declencheur<IEcouteEssai>().Signaler("x", n);
  // E2 was queued before E1 made its nested call, so it runs first, then I1. Both run inside the
  // nested call, before E1 writes its last line.
  EXPECT_EQ(journal, (std::vector<std::string>{"E1:x:0", "E2:x:1", "I1:imbrique:100", "E1-fin"}));
  EXPECT_TRUE(pile.EstVide());
}

TEST(InvocateurMultipleInterface, ParCleSansParcourirLesAutresCles)
{
  std::vector<std::string> journal;
  auto inv = Invocateur(geiAbandonner);
  TRef<IEcouteEssai> tous = NouveauRef<TEcoute>("tous", journal), sept = NouveauRef<TEcoute>("7", journal),
                     huit = NouveauRef<TEcoute>("8", journal);
  inv->AbonnerPourCle(7, sept.get());
  // With no key, the subscriber hears the calls for every key.
  const auto idTous = inv->AbonnerPourCle(std::nullopt, tous.get());
  const auto idHuit = inv->AbonnerPourCle(8, huit.get());
  // The refusal holds across keys: already subscribed for 8, the same object gets identifier 0 for
  // 9.
  EXPECT_EQ(inv->AbonnerPourCle(9, huit.get()), 0u) << "one subscription per subscriber";
  std::int32_t n = 0;
  // The function receives a trigger limited to key 8, so its call reaches the subscriber for 8 and
  // the one without a key, but not the one for 7.
  inv->InvoquerPour<IEcouteEssai>(8, [&](IEcouteEssai& D) { D.Signaler("c", n); });
  EXPECT_EQ(journal, (std::vector<std::string>{"tous:c:0", "8:c:1"}));
  journal.clear();
  // The ordinary trigger ignores keys and follows the order of subscription: 7, tous, 8. The count
  // goes on from 2.
  inv->Declencheur<IEcouteEssai>().Signaler("tous", n);
  EXPECT_EQ(journal, (std::vector<std::string>{"7:tous:2", "tous:tous:3", "8:tous:4"}));
  journal.clear();
  inv->DesabonnerIdent(idTous);
  inv->DesabonnerIdent(idHuit);
  // The subscriber for 7 is still there, but a call for 8 has nobody left to reach.
  inv->InvoquerPour<IEcouteEssai>(8, [&](IEcouteEssai& D) { D.Signaler("c", n); });
  EXPECT_TRUE(journal.empty());
}

TEST(InvocateurMultipleInterface, MemeInvocateurParTypeOuParGuid)
{
  TGestionnaireInvocateursMultiples g(geiAbandonner);
  TRef<IInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocableAuto>(TypeInfo<IEcouteEssai>());
  // A service description and the type itself lead to the same invoker, so subscribers added by
  // one route hear calls made by the other.
  TObjInvocateurMultipleInterface* parGuid = g.InvocateurInterface(d.get());
  EXPECT_EQ(g.InvocateurInterface(TypeInfo<IEcouteEssai>()), parGuid);
  EXPECT_EQ(&g.InvocateurDe<IEcouteEssai>(), parGuid);
  EXPECT_EQ(g.GetInvocateur(TypeInfo<std::int32_t>()), nullptr) << "not an interface type";
  EXPECT_EQ(g.InvocateurInterface(TypeInfo<std::int32_t>()), nullptr);
}

TEST(InvocateurMultipleInterface, DeclencheurGardeApresLInvocateurNAppellePersonne)
{
  std::vector<std::string> journal;
  // The trigger is declared outside the block so that it outlives the invoker. Calling it
  // afterwards is accepted and reaches no subscriber.
  TRef<IEcouteEssai> d;
  {
    auto inv = Invocateur(geiAbandonner);
    inv->Abonner(static_cast<IEcouteEssai*>(Nouveau<TEcoute>("A", journal)), false);
    d = Supports<IEcouteEssai>(inv->GetDeclencheur());
  }
  std::int32_t n = 0;
  d->Signaler("tard", n);
  EXPECT_TRUE(journal.empty());
}

namespace
{
// Stands in for the application's exception journal and keeps each entry as "context | message"
// for the checks below.
class TJournalNote : public TObjetInterfacable, public virtual IJournalException
{
public:
  KV_INTERFACES(IJournalException)
  using Heritee = TObjetInterfacable;
  TJournalNote() : TObjetInterfacable(true) {}
  void EnregistrerException(const std::exception& AException, const std::string& AContexte) override
  {
    Lignes.push_back(AContexte + " | " + AException.what());
  }
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override { Lignes.push_back(AContexte + " | " + AMessage); }
  std::vector<std::string> Lignes;
};

struct TEvenementEssai
{
  using Invocateur = TInvocateurMultiple<int>;
};
}  // namespace

// A subscriber failing under geiPoursuivre: the others still hear every call; the journal
// says which event, method and subscriber failed and why, once a minute for one same
// failure, and at once for another one.
TEST(InvocateurMultipleInterface, EchecDUnAbonneJournaliseUneFoisParMinute)
{
  // Time is a local variable in milliseconds, read by the clock function at each use, so the test
  // moves it forward without waiting.
  std::int64_t maintenant = 1000;
  TInvocateurMultipleBase::DefinirHorlogeJournal([&] { return maintenant; });
  auto journal = NouveauRef<TJournalNote>();
  auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
  // The journal is registered in a dictionary shared by the whole process, so it must be taken out
  // at the end, like the clock, or later tests would use them.
  d.AjouterExtension(IJournalException::IID, static_cast<IJournalException*>(journal.get()));

  std::vector<std::string> recus;
  auto inv = Invocateur(geiPoursuivre);
  auto b = NouveauRef<TEcoute>("B", recus, true);
  for (IEcouteEssai* e : {static_cast<IEcouteEssai*>(Nouveau<TEcoute>("A", recus)), static_cast<IEcouteEssai*>(b.get()),
                          static_cast<IEcouteEssai*>(Nouveau<TEcoute>("C", recus))})
    inv->Abonner(e, false);
  TRef<IEcouteEssai> declencheur = Supports<IEcouteEssai>(inv->GetDeclencheur());
  TGestionnaireInvocateursMultiples gestionnaire(geiPoursuivre);
  auto& evenement = gestionnaire.GetInvocateur<TEvenementEssai>();
  // The message carries the value, so another value makes another failure in the eyes of the
  // journal.
  evenement.Abonner([](int AValeur) { throw std::runtime_error("valeur " + std::to_string(AValeur)); });
  int entendus = 0;
  evenement.Abonner([&](int) { ++entendus; });

  // The first call writes two lines, one per invoker. The next two come 1000 and 59000 ms later
  // and add nothing; the fourth, at 60000 ms, writes both again. The fifth changes only the
  // event's message, which adds one line. The last returns to value 1, journalled 1000 ms earlier,
  // and stays silent: the failure with value 2 in between did not make it new again.
  const struct
  {
    std::int64_t Avance;
    int Valeur;
    std::size_t Lignes;  // in the journal after the calls
  } cas[] = {{0, 1, 2}, {1000, 1, 2}, {58000, 1, 2}, {1000, 1, 4}, {0, 2, 5}, {1000, 1, 5}};
  int appels = 0;
  for (const auto& c : cas)
  {
    maintenant += c.Avance;
    // The count restarts for each call, so 3 means that A, the failing B and C were all reached.
    std::int32_t compte = 0;
    EXPECT_NO_THROW(declencheur->Signaler("x", compte));
    EXPECT_NO_THROW(evenement.Invoquer(c.Valeur));
    ++appels;
    EXPECT_EQ(compte, 3) << "every subscriber heard call " << appels;
    EXPECT_EQ(entendus, appels);
    EXPECT_EQ(journal->Lignes.size(), c.Lignes) << "after call " << appels;
  }
  d.SupprimerExtension(IJournalException::IID);
  TInvocateurMultipleBase::DefinirHorlogeJournal(nullptr);

  ASSERT_GE(journal->Lignes.size(), 2u);
  // The interface trigger is called before the event, so its failure takes the first line and the
  // event's the second.
  const std::string& interface = journal->Lignes[0];
  EXPECT_NE(interface.find("IEcouteEssai.Signaler"), std::string::npos) << interface;
  EXPECT_NE(interface.find("TEcoute"), std::string::npos) << interface;
  EXPECT_NE(interface.find("refus de B"), std::string::npos) << interface;
  const std::string& methode = journal->Lignes[1];
  EXPECT_NE(methode.find("TEvenementEssai"), std::string::npos) << methode;
  EXPECT_NE(methode.find("valeur 1"), std::string::npos) << methode;
  // The fifth line comes from the call that changed the value to 2.
  EXPECT_NE(journal->Lignes[4].find("valeur 2"), std::string::npos) << journal->Lignes[4];
}
