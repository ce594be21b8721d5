/*
 * Checks three registries: extensions found by GUID, objects found by their class, and
 * meta-information found by GUID, name or class. Small interfaces and classes declared here stand
 * in for real services, and their destructors leave a trace so that ownership can be checked. The
 * dictionaries are mostly local to a test, while the meta-information registry and one extension
 * dictionary belong to the process, so what a test declares there can outlive it. Finalising the
 * registry must not lose what the program declared while loading.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/MetaInfo.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"

namespace
{
// These interfaces inherit IInterface virtually, so an object that implements several has a single
// IInterface part, whichever way it is reached.
class IServiceUn : public virtual IInterface
{
public:
  KV_INTERFACE("{22222222-0000-0000-0000-000000000001}")
  virtual int Un() = 0;
};

class IServiceDeux : public virtual IInterface
{
public:
  KV_INTERFACE("{22222222-0000-0000-0000-000000000002}")
  virtual int Deux() = 0;
};

class IServiceTrois : public virtual IInterface
{
public:
  KV_INTERFACE("{22222222-0000-0000-0000-000000000003}")
};

// Counts the destroyed TComposant objects; a test that reads it sets it back to zero first.
int g_liberes = 0;

// Implements the first two services but not IServiceTrois, which lets a test register it under a
// GUID it cannot answer for.
class TComposant : public TObjetInterfacable, public virtual IServiceUn, public virtual IServiceDeux
{
  KV_CLASSE(TComposant, TObjetInterfacable)
  KV_INTERFACES(IServiceUn, IServiceDeux)
  TComposant() : TObjetInterfacable(true) {}
  ~TComposant() override { ++g_liberes; }
  int Un() override { return 1; }
  int Deux() override { return 2; }
};

// Writes its number to the journal when destroyed, which shows whether and when its owner freed
// it. The journal is not owned and has to outlive the object.
class TObjetPossede : public TObject
{
  KV_CLASSE(TObjetPossede, TObject)
  explicit TObjetPossede(std::vector<int>* AJournal, int AN) : FJournal(AJournal), FN(AN) {}
  ~TObjetPossede() override { FJournal->push_back(FN); }

private:
  std::vector<int>* FJournal;
  int FN;
};

class TAutre : public TObject
{
  KV_CLASSE(TAutre, TObject)
};
}  // namespace

KV_CLASSE_IMPL(TComposant)
KV_CLASSE_IMPL(TObjetPossede)
KV_CLASSE_IMPL(TAutre)

TEST(DictionnaireExtensions, RegistersFindsAndRemovesUnderEveryGuid)
{
  g_liberes = 0;
  {
    TDictionnaireExtensions d;
    // Declared after the dictionary, so released before it: the dictionary then holds the last
    // references, and the count after the block shows that it let them go.
    TRef<TComposant> c = NouveauRef<TComposant>();
    d.AjouterExtensions({IServiceUn::IID, IServiceDeux::IID}, static_cast<IServiceUn*>(c.get()));
    EXPECT_TRUE(d.Connait(IServiceDeux::IID));
    // The query hands back the interface of the GUID asked, whichever it was registered through.
    EXPECT_EQ(d.GetExtension<IServiceDeux>()->Deux(), 2);

    // Registered through another interface of the same object: a different entry identity.
    d.AjouterExtension(IServiceTrois::IID, static_cast<IServiceDeux*>(c.get()));
    // Removing one GUID also removes IServiceUn, registered with it for the same interface
    // pointer, while the entry made under IServiceTrois stays.
    d.SupprimerExtension(IServiceDeux::IID);
    EXPECT_FALSE(d.Connait(IServiceUn::IID));
    EXPECT_FALSE(d.Connait(IServiceDeux::IID));
    EXPECT_TRUE(d.Connait(IServiceTrois::IID));

    // Registered under a GUID the object does not implement: found as absent.
    TRef<IServiceTrois> t;
    // Being registered is not enough: the object is asked for the interface, does not have it, and
    // t stays null although Connait answers true for this GUID.
    EXPECT_FALSE(d.TryGetExtension(t));
    EXPECT_FALSE(t);
    d.SupprimerExtension(IServiceUn::IID);  // unknown: ignored
    // Registering null adds no entry, so the GUID stays unknown.
    d.AjouterExtension(IServiceUn::IID, nullptr);
    EXPECT_FALSE(d.Connait(IServiceUn::IID));
  }
  EXPECT_EQ(g_liberes, 1);  // the dictionary dropped its references
}

TEST(DictionnaireExtensions, RefusesADuplicateAndKeepsTheFirst)
{
  TDictionnaireExtensions d;
  TRef<TComposant> a = NouveauRef<TComposant>(), b = NouveauRef<TComposant>();
  d.AjouterExtension(IServiceUn::IID, static_cast<IServiceUn*>(a.get()));
  try
  {
    // The free GUID comes first on purpose: it is added before the second one meets the duplicate,
    // and the failure does not undo it.
    d.AjouterExtensions({IServiceDeux::IID, IServiceUn::IID}, static_cast<IServiceUn*>(b.get()));
    FAIL();
  }
  catch (const EListError& e)
  {
    EXPECT_EQ(e.Message(), "Doublons non autorisés");
  }
  // Both sides are compared as IInterface, since the pointers to an object's different interfaces
  // need not be equal.
  EXPECT_EQ(d.GetNonType(IServiceUn::IID).get(), static_cast<IInterface*>(a.get()));
  EXPECT_TRUE(d.Connait(IServiceDeux::IID));  // the GUIDs before the duplicate stay
}

TEST(DictionnaireExtensions, MissingExtensionNamesTheGuid)
{
  TDictionnaireExtensions d;
  try
  {
    d.GetExtension<IServiceUn>();
    FAIL();
  }
  catch (const EExtensionNonSupportee_GraveNePasIgnorer& e)
  {
    EXPECT_EQ(e.Message(), "Extension non recensée {22222222-0000-0000-0000-000000000001}");
  }
}

TEST(DictionnaireExtensions, ProcessWideDictionaryBelongsToOneThread)
{
  TSingletonDictionnaireExtensions::GetDictionnaireExtensions();  // binds this thread
  std::string message;
  // The exception is caught inside the thread, because one that left it would end the process. The
  // message is read only after the join.
  std::thread t([&] {
    try
    {
      TSingletonDictionnaireExtensions::Connait(IServiceUn::IID);
    }
    catch (const Exception& e)
    {
      message = e.Message();
    }
  });
  t.join();
  EXPECT_EQ(message, "On ne doit pas accéder aux extensions plusieurs threads.");
  // The refused thread changed nothing: the owning thread still has access and gets a plain
  // answer.
  EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IServiceUn::IID));
}

TEST(DictionnaireObjetParClasse, OwnedObjectsAreFreedLastFirst)
{
  std::vector<int> journal;
  auto* un = new TObjetPossede(&journal, 1);
  auto* deux = new TObjetPossede(&journal, 2);
  // Lives on the stack, so it is registered as not owned; the dictionary must never delete it.
  TAutre nonPossede;
  {
    TDictionnaireObjetParClasse d(false);
    d.EnregistrerObjet(TObjetPossede::ClasseStatique(), un, true);
    d.EnregistrerObjet(TAutre::ClasseStatique(), &nonPossede, false);
    // The refusal leaves deux with the caller, which is why it can be registered again further
    // down without being freed twice.
    EXPECT_THROW(d.EnregistrerObjet(TObjetPossede::ClasseStatique(), deux, true), EListError);
    EXPECT_EQ(d.Get_(TObjetPossede::ClasseStatique()), un);
    // The exact class only, never an ancestor.
    EXPECT_THROW(d.Get_(TObject::ClasseStatique()), Exception);
    // The flag turns the exception for an unknown class into a null result, for this one call.
    EXPECT_EQ(d.Get_(TObject::ClasseStatique(), true), nullptr);
    d.DeEnregistrerObjet(TObjetPossede::ClasseStatique(), false);  // forgotten, not freed
    EXPECT_TRUE(journal.empty());
    d.EnregistrerObjet(TObjetPossede::ClasseStatique(), deux, true);
  }
  // Checked before un is deleted, as its destructor would add 1. Only deux was still owned when
  // the dictionary ended; un had been handed back to the test.
  EXPECT_EQ(journal, (std::vector<int>{2}));
  delete un;
  try
  {
    TDictionnaireObjetParClasse p(false);
    p.Get_(TAutre::ClasseStatique());
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Classe non recensée TAutre");
  }
  // Built with true, the dictionary answers null for any unknown class instead of raising.
  TDictionnaireObjetParClasse permissif(true);
  EXPECT_EQ(permissif.Get_(TAutre::ClasseStatique()), nullptr);
}

// An application's end finalises the meta-information registry; a process that goes on (a
// test program running several applications) still finds what the program declared as it
// loaded, or no peer's proxies could be read again.
TEST(MetaInfo, DeclarationsDuChargementRetrouveesApresLaFinalisation)
{
  // A class, and the serialisation filters' interfaces (whose readers find them by name).
  const char* const noms[] = {"TSERIALISATEURPARAMETRERECORD", "IFSTout", "IFSPourTrace", "IFSSerialisationGeneriqueV1"};
  // The first pass proves that the names are known beforehand; otherwise the second could not tell
  // a loss from a name never declared.
  for (const char* nom : noms) ASSERT_NE(TSingletonMetaInfo::GetMetaInfoParNom(nom), nullptr) << nom;
  TSingletonMetaInfo::Finaliser();
  for (const char* nom : noms) EXPECT_NE(TSingletonMetaInfo::GetMetaInfoParNom(nom), nullptr) << nom;
}

// ---------------------------------------------------------------------------

namespace
{
namespace Unite1
{
// Has the same name as the class in Unite2, so the two differ by class reference but not by name.
class TMeme : public TObject
{
  KV_CLASSE(TMeme, TObject)
};
KV_CLASSE_IMPL(TMeme)
}  // namespace Unite1
namespace Unite2
{
class TMeme : public TObject
{
  KV_CLASSE(TMeme, TObject)
};
KV_CLASSE_IMPL(TMeme)
}  // namespace Unite2

class TRacine : public TObject
{
  KV_CLASSE(TRacine, TObject)
};
class TFeuille : public TRacine
{
  KV_CLASSE(TFeuille, TRacine)
};
KV_CLASSE_IMPL(TRacine)
KV_CLASSE_IMPL(TFeuille)
}  // namespace

TEST(MetaInfo, FindsByGuidNameAndClass)
{
  const TGUID g = TGUID::Parse("{33333333-0000-0000-0000-000000000001}");
  TRef<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfo(g, "IEssaiMeta", {"AncienNomMeta"});
  // A second declaration of the GUID returns the first, whatever the names.
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfo(g, "AutreNom").get(), m.get());
  // The second declaration's name is not added as an alias; it is simply ignored.
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("AutreNom"));
  // Names are looked up without regard to case, and the former name given at the declaration leads
  // to the same object.
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom("iessaimeta").get(), m.get());
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom("ANCIENNOMMETA").get(), m.get());
  auto cache = Supports<ICacheGuid>(m);
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->GetGuidConnu());
  EXPECT_EQ(cache->GetGuid(), g);
}

TEST(MetaInfo, AnAmbiguousNameFindsNothing)
{
  // Both classes are declared before the lookup by name, since the name is ambiguous only once two
  // entries carry it. The lookup by class still tells them apart.
  TRef<IMetaInfoClasse> a = TSingletonMetaInfo::GetMetaInfoClasse(Unite1::TMeme::ClasseStatique());
  TRef<IMetaInfoClasse> b = TSingletonMetaInfo::GetMetaInfoClasse(Unite2::TMeme::ClasseStatique());
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetNom(), "TMEME");
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TMeme"));
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(Unite1::TMeme::ClasseStatique()).get(), a.get());

  // An alternative name equal to the main one stands twice: ambiguous too.
  TSingletonMetaInfo::GetMetaInfo(TGUID::Parse("{33333333-0000-0000-0000-000000000002}"), "Double", {"DOUBLE"});
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("Double"));
}

TEST(MetaInfo, ClassChainIsBuiltUpToTheRoot)
{
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoClasse(nullptr));
  TRef<IMetaInfoClasse> feuille = TSingletonMetaInfo::GetMetaInfoClasse(TFeuille::ClasseStatique());
  TRef<IMetaInfoClasse> racine = feuille->GetMetaInfoParent();
  ASSERT_TRUE(racine);
  EXPECT_EQ(racine->GetClasse(), TRacine::ClasseStatique());
  // The parent reached through the chain is the very object a direct request returns, so a class
  // has one description however it is found.
  EXPECT_EQ(racine.get(), TSingletonMetaInfo::GetMetaInfoClasse(TRacine::ClasseStatique()).get());
  TRef<IMetaInfoClasse> objet = racine->GetMetaInfoParent();
  ASSERT_TRUE(objet);
  EXPECT_EQ(objet->GetClasse(), TObject::ClasseStatique());
  // TObject ends the chain with a null parent, which is what stops a walk up the ancestors.
  EXPECT_FALSE(objet->GetMetaInfoParent());
  auto cache = Supports<ICacheGuid>(feuille);
  // A class declared without a GUID still answers the GUID interface, but says that none is known.
  EXPECT_FALSE(cache->GetGuidConnu());
}

namespace
{
// Creates nothing, to check that a null instance comes out as a null interface and not as a
// failure.
class TInstanciateurNul : public TCustomInstanciateur
{
  KV_CLASSE(TInstanciateurNul, TCustomInstanciateur)
  using TCustomInstanciateur::TCustomInstanciateur;
  TObject* CreerInstance() override { return nullptr; }
};
KV_CLASSE_IMPL(TInstanciateurNul)
}  // namespace

TEST(MetaInfo, InstantiatorsAreDeclaredOnceAsExtensions)
{
  TRef<IInstanciateur> nul = NouveauRef<TInstanciateurNul>(TObject::ClasseStatique());
  EXPECT_FALSE(nul->CreerInterface());

  TRef<IMetaInfoClasse> m1 = TObjetSerialisable::DeclarerMetaInfoClasse(TObjetSerialisable::ClasseStatique());
  TRef<IInstanciateur> i1 = Supports<IInstanciateur>(m1);
  TRef<IMetaInfoClasse> m2 = TObjetSerialisable::DeclarerMetaInfoClasse(TObjetSerialisable::ClasseStatique());
  // The second declaration finds the instantiator already attached and keeps it, so references
  // taken earlier stay valid.
  EXPECT_EQ(Supports<IInstanciateur>(m2).get(), i1.get());
  EXPECT_TRUE(Supports<IInstanciateurObjetSerialisable>(m1));
}
