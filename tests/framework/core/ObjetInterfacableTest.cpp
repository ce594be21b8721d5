/*
 * Checks when reference-counted objects are destroyed, alone, inside a container or as its
 * extension, in which order registered finalisers run, and how a first-in first-out queue owns its
 * elements. Destructors of the interface classes bump a global counter that the fixture resets
 * before each test. Finalisers append their name to a global list, which the tests clear
 * themselves before use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetEmpilable.h"
#include "framework/core/ObjetInterfacable.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace objet_interfacable_test
{

namespace
{
// Two interfaces with distinct GUIDs, so a query can succeed for one and fail for the other on the
// same object.
class IEssaiA : public virtual IInterface
{
public:
  KV_INTERFACE("{11111111-0000-0000-0000-000000000001}")
  virtual int Valeur() = 0;
};

class IEssaiB : public virtual IInterface
{
public:
  KV_INTERFACE("{11111111-0000-0000-0000-000000000002}")
  virtual int Autre() = 0;
};

int g_destructions = 0;

// ACompte picks the lifetime rule: with true the last release destroys the object, with false it
// stays until Liberer or Detruire is called.
class TEssai : public TObjetInterfacable, public virtual IEssaiA
{
  KV_CLASSE(TEssai, TObjetInterfacable)
  KV_INTERFACES(IEssaiA)
  explicit TEssai(bool ACompte, int AValeur = 1) : TObjetInterfacable(ACompte), FValeur(AValeur) {}
  ~TEssai() override { ++g_destructions; }
  int Valeur() override { return FValeur; }

private:
  int FValeur;
};

// Implements IEssaiB only; it can answer IEssaiA solely through an extension added to it.
class TConteneurB : public TObjetInterfacableExtensible, public virtual IEssaiB
{
  KV_CLASSE(TConteneurB, TObjetInterfacableExtensible)
  KV_INTERFACES(IEssaiB)
  TConteneurB() : TObjetInterfacableExtensible(true) {}
  ~TConteneurB() override { ++g_destructions; }
  int Autre() override { return 42; }
};

// Takes and drops a reference to itself while being destroyed.
class TRelacheEnDestruction : public TObjetInterfacable
{
  KV_CLASSE(TRelacheEnDestruction, TObjetInterfacable)
  TRelacheEnDestruction() : TObjetInterfacable(true) {}
  ~TRelacheEnDestruction() override
  {
    // This reference is dropped at the closing brace, after the counter was bumped. Were that
    // release to start a second destruction, the counter would go past 1.
    TRef<IInterface> moi(static_cast<IInterface*>(this));
    ++g_destructions;
  }
};
}  // namespace

KV_CLASSE_IMPL(TEssai)
KV_CLASSE_IMPL(TConteneurB)
KV_CLASSE_IMPL(TRelacheEnDestruction)

class ObjetInterfacableTest : public ::testing::Test
{
protected:
  void SetUp() override { g_destructions = 0; }
};

TEST_F(ObjetInterfacableTest, CountedObjectFreesItselfOnLastRelease)
{
  {
    TRef<IEssaiA> a = NouveauRef<TEssai>(true, 7);
    EXPECT_EQ(a->Valeur(), 7);
    // A second reference to the same object through another interface; the object goes only when
    // both have left the scope.
    TRef<IInterface> i = Supports<IInterface>(a);
    EXPECT_EQ(g_destructions, 0);
  }
  EXPECT_EQ(g_destructions, 1);
}

TEST_F(ObjetInterfacableTest, OwnedObjectSurvivesReleaseAndLibererFreesIt)
{
  TEssai* o = Nouveau<TEssai>(false);
  {
    TRef<IEssaiA> a(o);
  }
  EXPECT_EQ(g_destructions, 0);
  // The count is back to 0, yet the object is alive because it was built with ACompte false.
  EXPECT_EQ(o->RefCount(), 0);
  o->Liberer();  // nothing references it: destroyed at once
  EXPECT_EQ(g_destructions, 1);

  TEssai* p = Nouveau<TEssai>(false);
  TRef<IEssaiA> tenu(p);
  p->Liberer();  // referenced: freed on the last release
  EXPECT_EQ(g_destructions, 1);
  tenu = nullptr;
  EXPECT_EQ(g_destructions, 2);
}

TEST_F(ObjetInterfacableTest, DestroyingAReferencedObjectRaisesAndKeepsTheMemory)
{
  TEssai* o = Nouveau<TEssai>(false);
  // Start address of the whole object, taken while it is still alive: a dynamic_cast after the
  // destructors ran would be undefined. It is needed to give the block back by hand at the end.
  void* bloc = dynamic_cast<void*>(o);
  // Leaves the count at 1, which is what makes Detruire raise.
  o->_AddRef();
  try
  {
    o->Detruire();
    FAIL() << "destruction of a referenced object must raise";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(),
              "Erreur interne : tentative de destruction d'un objet de classe TEssai référencé comme interface.");
  }
  EXPECT_EQ(g_destructions, 1);  // the destructors ran; the memory is deliberately kept
  ::operator delete(bloc);
}

TEST_F(ObjetInterfacableTest, ReleaseDuringDestructionDoesNotDestroyTwice)
{
  {
    TRef<IInterface> r = NouveauRef<TRelacheEnDestruction>();
  }
  EXPECT_EQ(g_destructions, 1);
}

TEST_F(ObjetInterfacableTest, QueryAnswersOnlyDeclaredInterfaces)
{
  TRef<IEssaiA> a = NouveauRef<TEssai>(true);
  // A non-null start value proves that a refused query resets the output pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(a->QueryInterface(IEssaiB::IID, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  // TEssai does not list this interface, so the answer comes from its base class.
  EXPECT_TRUE(Supports<IAvecConteneur>(a));
}

TEST_F(ObjetInterfacableTest, AggregationCountsOnTheContainer)
{
  TRef<IEssaiB> conteneur = NouveauRef<TConteneurB>();
  // Uncounted, and given three references before it joins the container, to see where they go.
  TEssai* o = Nouveau<TEssai>(false);
  o->_AddRef();
  o->_AddRef();
  o->_AddRef();
  // The count is not part of the interface, so a cross cast reaches the counting base.
  auto* c = dynamic_cast<TObjetInterfacable*>(conteneur.get());
  ASSERT_EQ(c->RefCount(), 1);
  // Joining moves the references held so far: the object drops from 3 to 0, and the container
  // rises from 1 to 1 + 3 = 4.
  EXPECT_TRUE(o->SetConteneur(conteneur.get(), false));
  EXPECT_EQ(o->RefCount(), 0);
  EXPECT_EQ(c->RefCount(), 4);
  // An object that already has a container refuses another call, even with the same container.
  EXPECT_FALSE(o->SetConteneur(conteneur.get(), true));
  // Without delegation the object answers only its own interfaces.
  EXPECT_FALSE(Supports<IEssaiB>(static_cast<IEssaiA*>(o)));
  // Releases made on the object are now taken off the container: 4 - 3 = 1, the reference held by
  // the local.
  for (int i = 0; i < 3; ++i) o->_Release();
  EXPECT_EQ(c->RefCount(), 1);
  // The object was built uncounted, so the test has to destroy it, after cutting its link to the
  // container.
  o->OublierConteneurPourTest();
  o->Detruire();
}

TEST_F(ObjetInterfacableTest, ExtensionsAnswerAsOneObjectAndDieWithTheirContainer)
{
  {
    TRef<IEssaiB> conteneur = NouveauRef<TConteneurB>();
    auto ext = Supports<IInterfaceExtensible>(conteneur);
    ASSERT_TRUE(ext);
    // The test never releases this pointer: once added, the extension is destroyed along with the
    // container.
    TEssai* extension = Nouveau<TEssai>(true, 5);
    // A refusal leaves the extension usable; the same pointer is accepted on the next call.
    EXPECT_FALSE(ext->AjouterExtension(IEssaiB::IID, extension));  // the extension lacks that interface
    EXPECT_TRUE(ext->AjouterExtension(IEssaiA::IID, extension));
    EXPECT_FALSE(ext->AjouterExtension(IEssaiA::IID, extension));   // GUID already there
    EXPECT_FALSE(ext->AjouterExtension(IEssaiA::IID, nullptr));

    TRef<IEssaiA> viaConteneur = Supports<IEssaiA>(conteneur);
    ASSERT_TRUE(viaConteneur);
    EXPECT_EQ(viaConteneur->Valeur(), 5);
    // Delegation: the extension answers the container's own interface.
    TRef<IEssaiB> retour = Supports<IEssaiB>(viaConteneur);
    ASSERT_TRUE(retour);
    EXPECT_EQ(retour->Autre(), 42);
    // Drops every reference but viaConteneur. That one points at the extension and still has to
    // keep the container alive.
    conteneur = nullptr;
    ext = nullptr;
    retour = nullptr;
    EXPECT_EQ(g_destructions, 0);  // still held through the extension
  }
  EXPECT_EQ(g_destructions, 2);  // container and extension, once each
}

// ---------------------------------------------------------------------------

namespace
{
std::vector<std::string> g_finalises;
void FinA() { g_finalises.push_back("A"); }
void FinB() { g_finalises.push_back("B"); }
void FinTardive() { g_finalises.push_back("tardive"); }
void FinThread() { g_finalises.push_back("thread"); }
// Registers another finaliser while a pass is running, to show that the pass picks it up.
void FinQuiRecense()
{
  g_finalises.push_back("recense");
  TClasseFinalisable::RecenserClasseFinalisable(&FinB, cfFinalisationPrecoce);
}
// Records its name before throwing, so the list proves both that it ran and that the next ones
// still did.
void FinQuiEchoue()
{
  g_finalises.push_back("echec");
  throw Exception("x");
}
}  // namespace

// Meant for a child process: the result leaves as the exit code, 0 when both orders are right and
// 1 otherwise.
[[noreturn]] void VerifierOrdreFinalisation()
{
  g_finalises.clear();
  TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);  // what the process registered before
  g_finalises.clear();
  TClasseFinalisable::RecenserClasseFinalisable(&FinThread, cfFinalisationThread);
  TClasseFinalisable::RecenserClasseFinalisable(&FinA, cfFinalisationPrecoce);
  TClasseFinalisable::RecenserClasseFinalisable(&FinQuiRecense, cfFinalisationPrecoce);
  TClasseFinalisable::RecenserClasseFinalisable(&FinQuiEchoue, cfFinalisationPrecoce);
  TClasseFinalisable::RecenserClasseFinalisable(&FinTardive, cfFinalisationTardive);
  // Registered as A, recense, echec and run backwards: echec throws, recense adds B, B is then the
  // newest and runs next, A comes last, and the thread's list follows.
  TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
  // Last registered first; a failure stops nothing; a class registered while finalising
  // goes in the same pass; the thread's list follows; the late list waits.
  bool precoce = g_finalises == std::vector<std::string>{"echec", "recense", "B", "A", "thread"};
  // The comparison above has already shown that the late finaliser did not run in the early pass.
  TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
  bool tardive = !g_finalises.empty() && g_finalises.back() == "tardive";
  std::exit(precoce && tardive ? 0 : 1);
}

// The early list is process-wide: the order is checked in a child process.
TEST(ClasseFinalisableDeathTest, OrderOfFinalisation)
{
  // The "threadsafe" style starts the test binary again for the child instead of continuing from a
  // bare fork, so threads of the parent do no harm.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(VerifierOrdreFinalisation(), ::testing::ExitedWithCode(0), "");
}

TEST(ClasseFinalisable, ThreadListIsPerThread)
{
  g_finalises.clear();
  // Registration and finalisation must happen on the same thread, as each one has its own list.
  // The join below also makes the global list readable from the test's thread.
  std::thread t([] {
    TClasseFinalisable::RecenserClasseFinalisable(&FinThread, cfFinalisationThread);
    TClasseFinalisable::FinaliserTout(cfFinalisationThread);
  });
  t.join();
  EXPECT_EQ(g_finalises, (std::vector<std::string>{"thread"}));
  TClasseFinalisable::FinaliserTout(cfFinalisationThread);  // nothing of the other thread here
  EXPECT_EQ(g_finalises.size(), 1u);
}

// ---------------------------------------------------------------------------

namespace
{
// Adds one to the given counter when destroyed; with a null pointer the destruction is not
// counted.
class TElement : public TObjetEmpilable
{
  KV_CLASSE(TElement, TObjetEmpilable)
  explicit TElement(int AN, int* ADetruits = nullptr) : N(AN), Detruits(ADetruits) {}
  ~TElement() override
  {
    if (Detruits) ++*Detruits;
  }
  int N;
  int* Detruits;
};
}  // namespace
KV_CLASSE_IMPL(TElement)

TEST(PileObjetsEmpilables, FifoTransferAndDestruction)
{
  int detruits = 0;
  TPileObjetsEmpilables a, b;
  TElement* e1 = new TElement(1, &detruits);
  a.Empiler(e1);
  a.Empiler(new TElement(2, &detruits));
  // A null element is ignored: the queue later yields only 2 and 3.
  a.Empiler(nullptr);
  TObjetEmpilable* o = nullptr;
  // The second argument names an element that must stay. As e1 is the head, nothing is taken and
  // the output stays null.
  EXPECT_FALSE(a.TryDepiler(o, e1));  // the head is the one to keep
  EXPECT_EQ(o, nullptr);
  // The element comes out unlinked, and from here the caller has to delete it.
  ASSERT_TRUE(a.TryDepiler(o));
  EXPECT_EQ(static_cast<TElement*>(o)->N, 1);
  EXPECT_EQ(o->Suivant(), nullptr);
  delete o;

  b.Empiler(new TElement(3, &detruits));
  // Appends b's elements behind those of a, giving 2 then 3, and leaves b empty.
  a.TransfererDepuis(b);
  EXPECT_TRUE(b.EstVide());
  a.TransfererDepuis(b);  // empty source: nothing changes
  std::vector<int> ordre;
  while (a.TryDepiler(o))
  {
    ordre.push_back(static_cast<TElement*>(o)->N);
    delete o;
  }
  EXPECT_EQ(ordre, (std::vector<int>{2, 3}));
  EXPECT_EQ(detruits, 3);

  {
    TPileObjetsEmpilables c;
    c.Empiler(new TElement(4, &detruits));
    c.Empiler(new TElement(5, &detruits));
  }
  EXPECT_EQ(detruits, 5);  // a queue destroys what it still holds
}

}  // namespace objet_interfacable_test
