// Callback and progress parameters: the serialisers descriptors give them, their
// travelling form, and a callback between two endpoints of one process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/SerialisateurParametreCallback.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"
#include "tools/AppelAttendu.h"

namespace
{
// One call exercises both directions: the request goes out with a callback as its second argument,
// and the serving body calls that object back before it returns.
class IServiceRappels : public virtual IInterface
{
public:
  KV_INTERFACE("{91D3C6A8-5E27-4B40-8F1C-3A7B0E62D954}")
  virtual std::int32_t Compter(std::int32_t ANombre, const TRef<ICallbackEssai>& ACallback) = 0;
};
KV_SERVICE(IServiceRappels, IInterface, (Compter, "ANombre", "ACallback"))
KV_SERVICE_IMPL(IServiceRappels)

class TServiceRappels : public TServiceInvocable, public virtual IServiceRappels
{
public:
  KV_INTERFACES(IServiceRappels)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IServiceRappels>(); }
  std::int32_t Compter(std::int32_t ANombre, const TRef<ICallbackEssai>& ACallback) override
  {
    // The steps run inside the served call, from 1 to ANombre inclusive. With 3 the caller's
    // object gets 1, 2, 3 and then the call returns 3; with 0 or less ACallback is never used.
    for (std::int32_t i = 1; i <= ANombre; ++i) ACallback->SurEtape(i);
    return ANombre;
  }
};

// Records what the caller's object hears: the steps through ICallbackEssai, and the end of the
// callback's life through ICallbackServiceAsynchrone.
class TCallbackCompte : public TObjetInterfacable, public virtual ICallbackEssai, public virtual ICallbackServiceAsynchrone
{
public:
  KV_INTERFACES(ICallbackEssai, ICallbackServiceAsynchrone)
  using Heritee = TObjetInterfacable;
  TCallbackCompte() : TObjetInterfacable(true) {}
  void SurEtape(std::int32_t AEtape) override { Etapes.push_back(AEtape); }
  void Liberer(bool AInterrompu, const std::string&) override
  {
    // Counted rather than flagged, so that an end told twice shows as 2 and fails the tests that
    // expect 1.
    ++Fins;
    Interrompu = AInterrompu;
  }
  std::vector<std::int32_t> Etapes;
  int Fins = 0;
  // Starts at true so that finding it false proves Liberer ran and reported a normal end.
  bool Interrompu = true;
};

// Takes a serialiser through its binary form and back. Separate formatters write and read, so the
// object returned is rebuilt from the bytes in the stream alone.
TRef<IInterface> Relire(ISerialisateurParametre* ASerialisateur)
{
  TMemoryStream flux;
  {
    // The inner block ends the writer's life before the stream is rewound and given to the reader.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->WriteInterface(ASerialisateur, TFSTout::Classe());
  }
  // Writing leaves the position after the data; without this the reader would start at the end.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  return f->ReadInterface(TFSTout::Classe());
}
}  // namespace

TEST(SerialisateurParametreCallback, DonnesParLesDescriptionsEtRelusParLeurForme)
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceEssaiDistant>());
  TInfoMethodeServiceInvocable* m = d->TrouverMethode("Travailler");
  ASSERT_NE(m, nullptr);
  // "Result", AEtapes, AProgression, ACallback, ADeuxieme.
  auto* progression = dynamic_cast<TSerialisateurFabriqueProgression*>(m->GetParametre(2)->Serialisateur());
  // Positions count from 0 with the result first, so ACallback is parameter 3.
  auto* rappel = dynamic_cast<TSerialisateurParametreCallback*>(m->GetParametre(3)->Serialisateur());
  ASSERT_NE(progression, nullptr);
  ASSERT_NE(rappel, nullptr);
  // The progress serialiser derives from the callback one, so the cast above would accept either.
  // This check shows that an ordinary callback gets the plain class.
  EXPECT_EQ(dynamic_cast<TSerialisateurFabriqueProgression*>(rappel), nullptr);

  struct TCas
  {
    TSerialisateurParametreCallback* Local;
    TClass Classe;
    // The interface the parameter is declared with, then the one that is called back. They differ
    // for progress (IFabriqueProgression against IFabriqueProgressionAsync) and are the same for
    // ICallbackEssai.
    TGUID Parametre, Rappele;
  };
  for (const TCas& c : {TCas{progression, TSerialisateurFabriqueProgression::ClasseStatique(), IFabriqueProgression::IID,
                             IFabriqueProgressionAsync::IID},
                        TCas{rappel, TSerialisateurParametreCallback::ClasseStatique(), ICallbackEssai::IID, ICallbackEssai::IID}})
  {
    // The parameter's GUID, then the description of what is called back, read by class name.
    TRef<IInterface> lu = Relire(c.Local);
    auto* s = dynamic_cast<TSerialisateurParametreCallback*>(lu.get());
    ASSERT_NE(s, nullptr);
    // The cast to the base class succeeds for both cases; only the exact class tells them apart.
    EXPECT_EQ(s->ClassType(), c.Classe);
    EXPECT_EQ(s->GetGuid(), c.Parametre);
    EXPECT_EQ(s->Description()->GetGuid(), c.Rappele);
    // The method count shows that the description came back with its methods and not just its
    // GUID.
    EXPECT_EQ(s->Description()->NombreMethodes(), c.Local->Description()->NombreMethodes());
    // Asked from each side, because an answer in one direction does not prove the other.
    EXPECT_TRUE(s->EstCompatibleAvec(c.Local));
    EXPECT_TRUE(c.Local->EstCompatibleAvec(s));
  }
}

// A calls C's service in this process; C's endpoint has no invoker factory.
class RappelDansLeProcessus : public ::testing::Test
{
protected:
  RappelDansLeProcessus()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    A = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    C = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    Service = CreerServiceInvocable<TServiceRappels>(&C->GetListeProxies());
    ConnecterInterlocuteurs(A.get(), C.get());
  }
  ~RappelDansLeProcessus() override
  {
    for (auto* i : {A.get(), C.get()}) i->SetRoutable(false);
  }
  // Builds a generic proxy over AInvocateur, which decides where calls go, and returns its typed
  // interface. Generique keeps the proxy for the fixture's life; another call replaces it.
  TRef<IServiceRappels> Proxy(IInvocateurService* AInvocateur)
  {
    Generique = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceRappels>()).get());
    Generique->SetInvocateur(AInvocateur);
    return Supports<IServiceRappels>(Generique->InterfaceGeneree());
  }

  TRef<TAttenteBloquante> Attente;
  TRef<TInterlocuteur> A, C;
  TRef<TServiceRappels> Service;
  TRef<TProxyGeneriqueServiceInvocable> Generique;
};

TEST_F(RappelDansLeProcessus, RappelsPuisFinUneFois)
{
  TRef<IServiceRappels> service = Proxy(
      TRef<IInvocateurService>(NouveauRef<TInvocateurServiceInterlocuteur>(A.get(), 7, C->GetIdentifiant(), Attente.get(), nullptr).get())
          .get());
  auto rappel = NouveauRef<TCallbackCompte>();
  // Compter(3) must both return 3 and have called the object back three times, in order.
  EXPECT_EQ(essai::AppelAttendu(Attente.get(), service, &IServiceRappels::Compter, 3, TRef<ICallbackEssai>(rappel.get())), 3);
  EXPECT_EQ(rappel->Etapes, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(rappel->Fins, 1);
  EXPECT_FALSE(rappel->Interrompu);
  // Once the call is over, the caller's endpoint must keep no entry for the exchange or its
  // callback.
  EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide());
}

TEST_F(RappelDansLeProcessus, UnAppelSansCibleUniqueNePortePasDeRappel)
{
  // A notification goes to many endpoints: none of them could call the object back alone.
  TRef<IServiceRappels> service = Proxy(CreerInvocateurNotificationInterlocuteur(A.get(), 7).get());
  auto rappel = NouveauRef<TCallbackCompte>();
  try
  {
    // Called directly, since the refusal is expected to come out of the call itself.
    service->Compter(1, TRef<ICallbackEssai>(rappel.get()));
    ADD_FAILURE() << "no exception";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Un paramètre de rappel ne peut accompagner qu'un appel adressé à un seul interlocuteur.");
  }
  EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide());
  // A callback refused this way is owed no end, unlike one whose call fails for want of a route,
  // which hears exactly one.
  EXPECT_EQ(rappel->Fins, 0);
}

// A call that never leaves the caller's endpoint (no route there to its target), completed
// later or sent one way: the callback it carried is not left registered until the channel
// closes; its object hears the end once.
TEST_F(RappelDansLeProcessus, UnAppelQuiNePartPasNeGardePasSonRappel)
{
  TGUID inconnue;
  // An identifier given to neither A nor C, so that A finds no route for the call.
  inconnue.D1 = 0xDEAD;
  // With false the call is awaited through AppelAttendu; with true the proxy is built for one-way
  // calls and the method is called directly. Both must clean up alike.
  for (const bool asynchrone : {false, true})
  {
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceRappels>()).get(), 0xFFFFFFFFu,
                                                             asynchrone);
    proxy->SetInvocateur(
        TRef<IInvocateurService>(NouveauRef<TInvocateurServiceInterlocuteur>(A.get(), 7, inconnue, Attente.get(), nullptr).get())
            .get());
    TRef<IServiceRappels> service = Supports<IServiceRappels>(proxy->InterfaceGeneree());
    auto rappel = NouveauRef<TCallbackCompte>();
    EXPECT_ANY_THROW(asynchrone ? service->Compter(2, TRef<ICallbackEssai>(rappel.get()))
                                : essai::AppelAttendu(Attente.get(), service, &IServiceRappels::Compter, 2,
                                                      TRef<ICallbackEssai>(rappel.get())))
        << asynchrone;
    EXPECT_TRUE(A->GetGestionnaireReponses()->EstVide()) << asynchrone;
    EXPECT_EQ(rappel->Fins, 1) << asynchrone;
    // The request never reached C, so Compter did not run and no step can have come back.
    EXPECT_TRUE(rappel->Etapes.empty()) << asynchrone;
  }
}
