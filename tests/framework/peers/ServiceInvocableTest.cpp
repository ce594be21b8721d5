/*
 * Plays both ends of a remote call in one process: a client proxy encodes the arguments, an
 * invoker hands the bytes to a serving proxy list, and that list checks the call, decodes it and
 * runs the service body. The tests compare the bytes exchanged and the order of the steps around
 * the body: annex data, guard, transactions. They also check that a call's context stays attached
 * to that call when calls nest or finish later. Others cover the client-server manager, which
 * links proxies to multicast invokers in either direction, the caller's languages carried to
 * another thread, and a proxy sent in serialised form. Requests built by hand name the method by
 * its index; 3 is the first method an interface declares itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "framework/application/Traduction.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/core/Format.h"
#include "framework/core/Progression.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "tools/AppelAttendu.h"

namespace
{
// Fonction covers the four ways a value can travel: A goes in, B goes in and comes back, C only
// comes back, and there is a result.
class IServiceEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{C41E2D90-6B7A-4F13-8E25-93A0D7B6F158}")
  virtual std::int32_t Fonction(std::int32_t A, std::int32_t& B, std::int32_t& C) = 0;
  virtual void Echouer(const std::string& AMotif) = 0;
};
// KvSortie marks C as output only, so it is left out of the request. B, a plain non-const
// reference, is sent and returned.
KV_SERVICE(IServiceEssai, IInterface, (Fonction, "A", "B", KvSortie("C")), (Echouer, "AMotif"))
KV_SERVICE_IMPL(IServiceEssai)

class TServiceEssai : public TServiceInvocable, public virtual IServiceEssai
{
public:
  KV_INTERFACES(IServiceEssai)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  // Keeps the description it gets from the registration, so that a test can later change the flags
  // a method expects on the serving side.
  void DefinirProxies() override { Description = RecenserInterface<IServiceEssai>(); }
  // Gives each output a different value, so that a misplaced one shows in the bytes. With A = 0x11
  // and B = 0x22: C = 0x12, B = 0x44, result 0x55.
  std::int32_t Fonction(std::int32_t A, std::int32_t& B, std::int32_t& C) override
  {
    ++Appels;
    C = A + 1;
    B = B * 2;
    return 0x55;
  }
  // Throws a standard exception rather than the framework's own, to show that the type survives
  // the way back in this process.
  void Echouer(const std::string& AMotif) override { throw std::runtime_error(AMotif); }
  TRef<IInfoServiceInvocable> Description;
  // Counts the runs of Fonction. After a refused call it proves that the body was not reached.
  // Echouer does not count.
  int Appels = 0;
};

// Sends each request to a serving proxy list in the same process, as a peer would.
class TInvocateurEnBoucle : public TObjetInterfacable, public virtual IInvocateurService
{
public:
  KV_INTERFACES(IInvocateurService)
  using Heritee = TObjetInterfacable;
  // AServeur is not owned and must outlive the invoker. It may be null: requests are then recorded
  // and answered with no bytes, which suits notifications.
  explicit TInvocateurEnBoucle(TListeProxiesServicesInvocables* AServeur) : TObjetInterfacable(true), FServeur(AServeur) {}
  std::uint32_t GetTypeDeClient() override { return 1; }
  bool GetSansReponse() override { return false; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  // Notes the request, flags and GUID before serving it, so they can be read even when the service
  // throws. In that case the exception passes straight through to the caller and Reponse keeps its
  // former value.
  TBytes Invoquer(const TGUID& AGuid, std::int32_t AIndice, std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                  bool AAsynchrone) override
  {
    Requete.assign(AParametres.begin(), AParametres.end());
    Autorisations.push_back(AAutorisations);
    Guids.push_back(AGuid);
    Asynchrone = AAsynchrone;
    // The flags the client proxy sent become those of the served call's context; the caller's
    // identifier is left null.
    Reponse = FServeur ? FServeur->InvoquerService(AGuid, AIndice, AParametres, Annexes, Gestion.get(), nullptr, {{}, AAutorisations})
                       : TBytes{};
    return Reponse;
  }
  TBytes Requete, Reponse, Annexes;
  std::vector<std::int32_t> Autorisations;
  std::vector<TGUID> Guids;
  bool Asynchrone = false;
  TRef<IGestionDonneesAnnexes> Gestion;

private:
  TListeProxiesServicesInvocables* FServeur;
};

// Writes its start and its end, with the outcome, into a journal shared with the other objects of
// the test, so their relative order can be compared.
class TTransactionJournal : public TObjetInterfacable, public virtual ITransactionBackendServices
{
public:
  KV_INTERFACES(ITransactionBackendServices)
  using Heritee = TObjetInterfacable;
  TTransactionJournal(std::string ANom, std::vector<std::string>& AJournal)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FJournal(AJournal)
  {
  }
  std::int32_t Debut(IJournalInvocationsServices*) override
  {
    FJournal.push_back("debut " + FNom);
    return 1;
  }
  void Fin(bool ASucces) override { FJournal.push_back("fin " + FNom + (ASucces ? " vrai" : " faux")); }

private:
  std::string FNom;
  // A reference: the test's vector must outlive the transactions and the annex handlers that write
  // to it.
  std::vector<std::string>& FJournal;
};

// Annex data handler that reads nothing from its formatter, so it works with empty annex bytes.
// Each reading yields a new transaction bearing the handler's name, which ties the "debut" and
// "fin" entries to it.
class TGestionAnnexesJournal : public TObjetInterfacable, public virtual IGestionDonneesAnnexes
{
public:
  KV_INTERFACES(IGestionDonneesAnnexes)
  using Heritee = TObjetInterfacable;
  TGestionAnnexesJournal(std::string ANom, std::vector<std::string>& AJournal)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FJournal(AJournal)
  {
  }
  void EcrireDonneesAnnexes(IFormatter*, std::int32_t) override {}
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter*, const TContexteAppel&) override
  {
    FJournal.push_back("lecture " + FNom);
    return NouveauRef<TTransactionJournal>(FNom, FJournal);
  }

private:
  std::string FNom;
  std::vector<std::string>& FJournal;
};

// A client list and a serving list joined by the loopback invoker. The order of the members
// matters: Service and Invocateur are initialised with the address of Serveur, so the lists come
// first, and they are destroyed last.
struct TBanc
{
  TListeProxiesServicesInvocables Serveur, Client;
  TRef<TServiceEssai> Service = CreerServiceInvocable<TServiceEssai>(&Serveur);
  TRef<TInvocateurEnBoucle> Invocateur = NouveauRef<TInvocateurEnBoucle>(&Serveur);
  TRef<IServiceEssai> Distant;
  TBanc()
  {
    // The client proxy gets an invoker and no service object. Distant, obtained from the client
    // list, therefore turns a method call into a request sent through Invocateur.
    TRef<IProxyServiceInvocable> p =
        NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceEssai>()).get());
    p->SetInvocateur(Invocateur.get());
    Client.AjouterProxy(p.get());
    Distant = Client.Service<IServiceEssai>();
  }
};

TBytes Octets(std::initializer_list<std::uint8_t> A) { return TBytes(A); }

// A call of the service, completed by the invoker of this process before it returns: awaited
// without a loop, it fails when its answer is not there at once.
template <class... T>
auto AppelImmediat(T&&... AArguments)
{
  // The pump does nothing and the limit is 0, so nothing can help a late answer arrive.
  return essai::AppelAttenduAvec([](const std::function<bool()>&) {}, 0, std::forward<T>(AArguments)...);
}
}  // namespace

TEST(ServiceInvocable, OrdreDesOctetsEntrantsSortantsEtResultat)
{
  TBanc b;
  ASSERT_TRUE(b.Distant);
  std::int32_t vb = 0x22, vc = 0;
  // Traced: 0x11 and 0x22 make 8 request bytes; the body sets C = 0x12 and B = 0x44 and returns
  // 0x55; the 12 reply bytes are decoded back into vc, vb and the result.
  EXPECT_EQ(AppelImmediat(b.Distant, &IServiceEssai::Fonction, 0x11, vb, vc), 0x55);
  EXPECT_EQ(vb, 0x44);
  EXPECT_EQ(vc, 0x12);
  // Each integer takes four bytes, lowest first. C is missing because it is output only.
  EXPECT_EQ(b.Invocateur->Requete, Octets({0x11, 0, 0, 0, 0x22, 0, 0, 0})) << "a then b";
  // Outputs come back in the reverse of the declaration order, the result last. Both ends must
  // keep this order, since nothing in the bytes names the values.
  EXPECT_EQ(b.Invocateur->Reponse, Octets({0x12, 0, 0, 0, 0x44, 0, 0, 0, 0x55, 0, 0, 0})) << "c, b, then the result";
  EXPECT_EQ(b.Service->Appels, 1);
}

TEST(ServiceInvocable, ServiceNonRecenseEtAppelsRefusesAvantDecodage)
{
  TBanc b;
  const TGUID inconnu = TGUID::Parse("{00000000-1111-2222-3333-444455556666}");
  try
  {
    // The GUID is looked up first: index 3 would be valid for the test service but has no bearing
    // here.
    b.Serveur.InvoquerService(inconnu, 3, {}, {}, nullptr, nullptr, {});
    ADD_FAILURE();
  }
  catch (const EProxyNonRecense_GraveNePasIgnorer& E)
  {
    EXPECT_EQ(E.Message(), "Service non recensé {00000000-1111-2222-3333-444455556666}");
  }
  // A method index outside the service, and a serving object that lacks the interface:
  // refused before the (short) parameters are read.
  const TBytes court = Octets({1});
  // Fonction and Echouer are 3 and 4, so 0 and 2 fall before the service's own methods, and 5 and
  // 99 after them.
  for (std::int32_t indice : {0, 2, 5, 99})
    EXPECT_THROW(b.Serveur.InvoquerService(IServiceEssai::IID, indice, court, {}, nullptr, nullptr, {}), Exception) << indice;
  TListeProxiesServicesInvocables autre;
  TRef<IProxyServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceEssai>()).get());
  // The invoker class serves as an object that does not implement IServiceEssai. Its null server
  // is never used, since the call is refused before any method of the object runs.
  p->SetObjetService(static_cast<IInterface*>(Nouveau<TInvocateurEnBoucle>(nullptr)));
  autre.AjouterProxy(p.get());
  try
  {
    autre.InvoquerService(IServiceEssai::IID, 3, court, {}, nullptr, nullptr, {});
    ADD_FAILURE();
  }
  catch (const Exception& E)
  {
    // Looks for a part of the message, so that the rest of its wording can change freely.
    EXPECT_NE(E.Message().find("n'implémente pas"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(b.Service->Appels, 0);
}

TEST(ServiceInvocable, OptionsDeSecuriteComparees)
{
  const TBytes parametres = Octets({0x11, 0, 0, 0, 0x22, 0, 0, 0});
  struct TCas
  {
    std::int32_t Drapeaux;
    bool Passe;
  };
  // Fonction expects no special flag here. The first five values are left out of the comparison
  // and pass; 0x100 and 0x8000 are compared, and a call carrying one that the method does not
  // expect is refused.
  for (TCas c : {TCas{0x10, true}, {0x80, true}, {0x1000, true}, {0x80000, true}, {0x100000, true}, {0x100, false}, {0x8000, false}})
  {
    // A new bench for each case, so that Appels starts at 0 and must end at exactly 1 or 0.
    TBanc b;
    std::vector<std::string> journal;
    TRef<IGestionDonneesAnnexes> annexes = NouveauRef<TGestionAnnexesJournal>("A", journal);
    // Refused calls read nothing: short parameters still give the access error.
    const TBytes envoyes = c.Passe ? parametres : Octets({1});
    if (c.Passe)
      EXPECT_NO_THROW(b.Serveur.InvoquerService(IServiceEssai::IID, 3, envoyes, {}, annexes.get(), nullptr, {{}, c.Drapeaux}));
    else
    {
      try
      {
        b.Serveur.InvoquerService(IServiceEssai::IID, 3, envoyes, {}, annexes.get(), nullptr, {{}, c.Drapeaux});
        ADD_FAILURE() << std::hex << c.Drapeaux;
      }
      catch (const Exception& E)
      {
        EXPECT_EQ(E.Message(), "Accès refusé, les options de sécurité de communication n'ont pas les valeurs attendues.");
      }
    }
    EXPECT_EQ(b.Service->Appels, c.Passe ? 1 : 0) << std::hex << c.Drapeaux;
  }
}

TEST(ServiceInvocable, SansDonneesAnnexesEtTransactionComposee)
{
  TBanc b;
  std::vector<std::string> journal;
  // The null entry between the two handlers must be skipped: the journal goes from A to B.
  b.Invocateur->Gestion = ComposerGestionsDonneesAnnexes(
      {NouveauRef<TGestionAnnexesJournal>("A", journal), nullptr, NouveauRef<TGestionAnnexesJournal>("B", journal)});
  std::int32_t vb = 1, vc = 0;
  AppelImmediat(b.Distant, &IServiceEssai::Fonction, 1, vb, vc);
  // The composed transaction nests: all annex data is read first, starts follow the list order,
  // and ends run in reverse, so B, started last, ends first.
  EXPECT_EQ(journal, (std::vector<std::string>{"lecture A", "lecture B", "debut A", "debut B", "fin B vrai", "fin A vrai"}));

  journal.clear();
  try
  {
    AppelImmediat(b.Distant, &IServiceEssai::Echouer, std::string("motif du service"));
    ADD_FAILURE();
  }
  catch (const std::runtime_error& E)
  {
    EXPECT_STREQ(E.what(), "motif du service") << "the service's exception reaches the caller";
  }
  // Same nesting when the body throws: each transaction is still ended, now with false, before the
  // exception reaches the caller.
  EXPECT_EQ(journal, (std::vector<std::string>{"lecture A", "lecture B", "debut A", "debut B", "fin B faux", "fin A faux"}));

  // A method that expects 0x8000 is served without reading annex data.
  journal.clear();
  // Changes the serving side's description. The flag is compared, so the call below must carry the
  // same one to be accepted.
  b.Service->Description->TrouverMethode("Fonction")->SetAutorisationsSpeciales(AUT_SansDonneesAnnexes);
  // The handler is supplied and the annex block holds a byte, yet neither is used: an empty
  // journal shows that the flag alone decides.
  b.Serveur.InvoquerService(IServiceEssai::IID, 3, Octets({1, 0, 0, 0, 2, 0, 0, 0}), Octets({0xFF}), b.Invocateur->Gestion.get(),
                            nullptr, {{}, AUT_SansDonneesAnnexes});
  EXPECT_TRUE(journal.empty());
  // Two runs of Fonction: the first call of this test and this one. The call to Echouer in between
  // is not counted.
  EXPECT_EQ(b.Service->Appels, 2);
}

TEST(ServiceInvocable, ListeRemplaceEtFiltreParTypeDeClient)
{
  TListeProxiesServicesInvocables l;
  auto d = DescriptionService(TypeInfo<IServiceEssai>());
  // Two proxies for the same GUID with client-type masks that share no bit, so the checks below
  // tell which one the list kept.
  TRef<IProxyServiceInvocable> p1 = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0x1u);
  TRef<IProxyServiceInvocable> p2 = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0x6u);
  l.AjouterProxy(p1.get());
  l.AjouterProxy(p2.get());
  EXPECT_EQ(l.GetProxy(IServiceEssai::IID), p2) << "the second replaces the first";
  // A proxy is kept when its mask and the one asked for share a bit. With 0x6 in the list, 0
  // matches nothing, all ones matches it, and 0x1 & 0x6 is 0.
  EXPECT_TRUE(l.TableauProxies(0).empty());
  EXPECT_EQ(l.TableauProxies(0xFFFFFFFFu).size(), 1u);
  EXPECT_TRUE(l.TableauProxies(0x1u).empty());
  // Setting a null proxy removes the entry.
  l.SetProxy(IServiceEssai::IID, nullptr);
  EXPECT_FALSE(l.ProxyRecense(IServiceEssai::IID));
}

// ---------------------------------------------------------------------------
// The client-server manager and the notification declarations.

namespace
{
// One input, no output and no result: nothing needs to come back, so its calls can be sent without
// waiting.
class IEcouteCS : public virtual IInterface
{
public:
  KV_INTERFACE("{7A3C9E51-0D24-4B86-A1F7-5E8B2C6D9F30}")
  virtual void Signaler(std::int32_t AValeur) = 0;
};
KV_SERVICE(IEcouteCS, IInterface, (Signaler, "AValeur"))
KV_SERVICE_IMPL(IEcouteCS)

class TEcouteCS : public TObjetInterfacable, public virtual IEcouteCS
{
public:
  KV_INTERFACES(IEcouteCS)
  using Heritee = TObjetInterfacable;
  TEcouteCS() : TObjetInterfacable(true) {}
  void Signaler(std::int32_t AValeur) override { Vus.push_back(AValeur); }
  std::vector<std::int32_t> Vus;
};
}  // namespace

TEST(ServiceInvocable, ChaqueDecisionLitLAppelantDeSonPropreAppel)
{
  // Call X's body serves call Y on the same thread before it decides: the annex data,
  // the guard and each body read the caller of their own call; the body called in this
  // process, outside any served call, has none.
  const TGUID x = TGUID::Parse("{0000000A-0000-0000-0000-000000000001}");
  const TGUID y = TGUID::Parse("{0000000B-0000-0000-0000-000000000002}");
  std::vector<std::string> journal;
  // Turns an identifier into a letter for the journal; "nul" covers the empty identifier of a call
  // that has no caller.
  auto nom = [&](const TGUID& AId) { return AId == x ? std::string("X") : AId == y ? std::string("Y") : std::string("nul"); };
  TListeProxiesServicesInvocables liste;
  struct TGarde : public TObjetInterfacable, public virtual IGardeInvocationsServices
  {
    KV_INTERFACES(IGardeInvocationsServices)
    using Heritee = TObjetInterfacable;
    std::function<void(const std::string&, const TGUID&)> Noter;
    TGarde() : TObjetInterfacable(true) {}
    // Null means that the guard adds no transaction; the call goes on.
    TRef<ITransactionBackendServices> AvantInvocation(IProxyServiceInvocable*, const TGUID&, std::int32_t,
                                                      const TContexteAppel& AAppel) override
    {
      Noter("garde", AAppel.IdSource);
      return nullptr;
    }
  };
  struct TAnnexes : public TObjetInterfacable, public virtual IGestionDonneesAnnexes
  {
    KV_INTERFACES(IGestionDonneesAnnexes)
    using Heritee = TObjetInterfacable;
    std::function<void(const std::string&, const TGUID&)> Noter;
    TAnnexes() : TObjetInterfacable(true) {}
    void EcrireDonneesAnnexes(IFormatter*, std::int32_t) override {}
    TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter*, const TContexteAppel& AAppel) override
    {
      Noter("annexes", AAppel.IdSource);
      return nullptr;
    }
  };
  // KV_AVEC_CONTEXTE adds a form of Signaler that also receives the call's context. The body is
  // written in that form, and a plain Signaler call ends up there too.
  struct TEcoute : public TObjetInterfacable, public virtual IEcouteCS, public KV_AVEC_CONTEXTE(IEcouteCS, Signaler)
  {
    KV_INTERFACES(IEcouteCS)
    using Heritee = TObjetInterfacable;
    std::function<void(const TContexteAppel&, std::int32_t)> Corps;
    TEcoute() : TObjetInterfacable(true) {}
    void Signaler(const TContexteAppel& AAppel, std::int32_t AValeur) override { Corps(AAppel, AValeur); }
  };
  const auto noter = [&](const std::string& AQui, const TGUID& AId) { journal.push_back(AQui + " " + nom(AId)); };
  auto garde = NouveauRef<TGarde>();
  garde->Noter = noter;
  auto annexes = NouveauRef<TAnnexes>();
  annexes->Noter = noter;
  auto ecoute = NouveauRef<TEcoute>();
  // Notes the caller before and after the nested call, so a context overwritten by Y would show in
  // the second entry. The value 1 starts the nested call, which carries 2 and so does not nest
  // again.
  ecoute->Corps = [&](const TContexteAppel& AAppel, std::int32_t AValeur) {
    noter("corps", AAppel.IdSource);
    if (AValeur == 1) liste.InvoquerService(IEcouteCS::IID, 3, Octets({2, 0, 0, 0}), {}, annexes.get(), nullptr, {y, 0});
    noter("corps", AAppel.IdSource);
  };
  TRef<IProxyServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IEcouteCS>()).get());
  // The cast picks the IEcouteCS base explicitly, since the class has other bases as well.
  p->SetObjetService(static_cast<IEcouteCS*>(ecoute.get()));
  liste.AjouterProxy(p.get());
  liste.SetGardeInvocations(garde.get());
  liste.InvoquerService(IEcouteCS::IID, 3, Octets({1, 0, 0, 0}), {}, annexes.get(), nullptr, {x, 0});
  // Y's four entries sit between the two "corps X": the nested call goes through its own annex
  // reading and guard, then X's body resumes and still sees X.
  EXPECT_EQ(journal, (std::vector<std::string>{"annexes X", "garde X", "corps X", "annexes Y", "garde Y", "corps Y", "corps Y",
                                               "corps X"}));
  journal.clear();
  // Calls the object directly, without the proxy list, so neither the annex handler nor the guard
  // runs. The value 3 does not nest, and the body notes the empty caller twice.
  static_cast<IEcouteCS*>(ecoute.get())->Signaler(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"corps nul", "corps nul"}));
}

namespace
{
// Attendre starts work that is finished later, and Liberer, a separate call, finishes it.
class IAttenteCS : public virtual IInterface
{
public:
  KV_INTERFACE("{3E9D1A64-2B7C-4F05-9A18-C6E4D2B07F91}")
  virtual void Attendre(std::int32_t ANumero) = 0;
  virtual void Liberer() = 0;
};
KV_SERVICE(IAttenteCS, IInterface, (Attendre, "ANumero"), (Liberer))
KV_SERVICE_IMPL(IAttenteCS)
}  // namespace

TEST(ServiceInvocable, UneDecisionDiffereeGardeLAppelantDeSonAppel)
{
  // X and Z each start work that completes later; Y's call, served in between, is the
  // one during which both complete. Each decision is taken for the caller that asked.
  const TGUID x = TGUID::Parse("{0000000A-0000-0000-0000-000000000001}");
  const TGUID y = TGUID::Parse("{0000000B-0000-0000-0000-000000000002}");
  const TGUID z = TGUID::Parse("{0000000C-0000-0000-0000-000000000003}");
  auto nom = [&](const TGUID& AId) { return AId == x ? "X" : AId == y ? "Y" : AId == z ? "Z" : "nul"; };
  struct TAttente : public TObjetInterfacable,
                    public virtual IAttenteCS,
                    public KV_AVEC_CONTEXTE(IAttenteCS, Attendre),
                    public KV_AVEC_CONTEXTE(IAttenteCS, Liberer)
  {
    KV_INTERFACES(IAttenteCS)
    using Heritee = TObjetInterfacable;
    TAttente() : TObjetInterfacable(true) {}
    std::function<void(std::string, const TGUID&)> Decider;
    std::vector<std::function<void()>> EnCours;
    void Attendre(const TContexteAppel& AAppel, std::int32_t ANumero) override
    {
      // The context is captured by copy. The reference ends with the call while the work is run
      // later, so a captured reference would dangle, and asking for the current caller then would
      // give Y.
      EnCours.push_back([this, AAppel, ANumero] { Decider(std::to_string(ANumero), AAppel.IdSource); });
    }
    void Liberer(const TContexteAppel& AAppel) override
    {
      Decider("liberer", AAppel.IdSource);
      // The list is emptied before its entries run, so work added by one of them goes into a fresh
      // list and does not disturb this loop.
      for (auto& f : std::exchange(EnCours, {})) f();
    }
  };
  std::vector<std::string> decisions;
  auto service = NouveauRef<TAttente>();
  service->Decider = [&](std::string AQuoi, const TGUID& AId) { decisions.push_back(AQuoi + " " + nom(AId)); };
  TListeProxiesServicesInvocables liste;
  TRef<IProxyServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IAttenteCS>()).get());
  p->SetObjetService(static_cast<IAttenteCS*>(service.get()));
  liste.AjouterProxy(p.get());
  // The index is found from the method itself, so it stays right if the interface's methods are
  // reordered.
  const std::int32_t attendre = IndiceMethodeService<IAttenteCS>(&IAttenteCS::Attendre);
  const std::int32_t liberer = IndiceMethodeService<IAttenteCS>(&IAttenteCS::Liberer);
  liste.InvoquerService(IAttenteCS::IID, attendre, Octets({1, 0, 0, 0}), {}, nullptr, nullptr, {x, 0});
  liste.InvoquerService(IAttenteCS::IID, attendre, Octets({2, 0, 0, 0}), {}, nullptr, nullptr, {z, 0});
  // Both calls have returned, but no decision may be taken before Liberer runs.
  EXPECT_TRUE(decisions.empty());
  liste.InvoquerService(IAttenteCS::IID, liberer, {}, {}, nullptr, nullptr, {y, 0});
  // Both pieces of work run during Y's call, in the order they were asked for, and each still
  // names X or Z.
  EXPECT_EQ(decisions, (std::vector<std::string>{"liberer Y", "1 X", "2 Z"}));
}

TEST(GestionnaireInvocateursMultiplesCS, LesDeuxAssociations)
{
  TGestionnaireInvocateursMultiplesCS cs;
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IEcouteCS>());

  // A request arriving through the proxy fires the local subscribers.
  TRef<IProxyServiceInvocable> entrant = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
  // In this direction the proxy's service object is the multicast invoker, so a decoded request is
  // passed on to its subscribers.
  cs.AjouterProxy(entrant.get(), apiProxyDelencheInvocateur);
  TObjInvocateurMultipleInterface* inv = cs.InvocateurInterface(TypeInfo<IEcouteCS>());
  EXPECT_EQ(inv, cs.InvocateurInterface(d.get())) << "found by type information after the association by GUID";
  TRef<TEcouteCS> local = NouveauRef<TEcouteCS>();
  inv->Abonner(static_cast<IEcouteCS*>(local.get()), false);
  // The four bytes decode to 7, the value the local subscriber must have seen once.
  cs.InvoquerService(IEcouteCS::IID, 3, Octets({7, 0, 0, 0}), {}, nullptr, nullptr, {});
  EXPECT_EQ(local->Vus, (std::vector<std::int32_t>{7}));

  // A local call of the multicast goes out through the proxy.
  TGestionnaireInvocateursMultiplesCS cs2;
  // No server behind this invoker: it records what goes out and answers nothing.
  TRef<TInvocateurEnBoucle> sortie = NouveauRef<TInvocateurEnBoucle>(nullptr);
  // The last argument allows asynchronous calls, which is why the invoker is later found to have
  // been asked for one.
  TRef<IProxyServiceInvocable> sortant = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 128u, true);
  sortant->SetInvocateur(sortie.get());
  cs2.AjouterProxy(sortant.get(), apiInvocateurDelencheProxy);
  TObjInvocateurMultipleInterface* inv2 = cs2.InvocateurInterface(TypeInfo<IEcouteCS>());
  // The multicast has the proxy as its subscriber, so firing it encodes 9 as the four bytes 9, 0,
  // 0, 0 and sends them through sortie.
  inv2->Declencheur<IEcouteCS>().Signaler(9);
  EXPECT_EQ(sortie->Requete, Octets({9, 0, 0, 0}));
  EXPECT_TRUE(sortie->Asynchrone);
  // Emptying the list must also undo the link with the multicast; otherwise the next signal would
  // still go out through a proxy no longer in the list.
  cs2.ViderListeProxies();
  EXPECT_EQ(inv2->NombreAbonnes(), 0);
  inv2->Declencheur<IEcouteCS>().Signaler(10);
  EXPECT_EQ(sortie->Guids.size(), 1u) << "dissociated";
  cs.ViderListeProxies();
  // The same holds the other way round: the incoming proxy, still referenced here, no longer keeps
  // a service object.
  EXPECT_FALSE(entrant->GetObjetService());
}

TEST(GestionnaireInvocateursMultiplesCS, LesTroisDeclarationsDeNotificationChiffrentParDefaut)
{
  TGestionnaireInvocateursMultiplesCS cs;
  TRef<TInvocateurEnBoucle> sortie = NouveauRef<TInvocateurEnBoucle>(nullptr);
  DeclarerProxiesNotification<TImplNotifieurCSAdministrationApplicatifServeur>(cs, sortie.get());
  DeclarerProxiesNotification<TImplNotifieurCSProgression>(cs, sortie.get());
  DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(cs, sortie.get());
  // The three declarations register their proxies under client-type mask 128, so a client of type
  // 1 is given none of them.
  ASSERT_EQ(cs.TableauProxies(128).size(), 3u);
  EXPECT_TRUE(cs.TableauProxies(1).empty());

  cs.InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Declencheur<INotifieurCSAdministrationApplicatifServeur>()
      .SurChangementsLibelles("nom", "descriptif");
  cs.InvocateurDe<IFabriqueProgressionAsync>().Declencheur<IFabriqueProgressionAsync>().SetValeur(TGUID{}, 5);
  cs.InvocateurDe<INotificationMessagesServeur>().Declencheur<INotificationMessagesServeur>().SurAjoutMessage("m", "t", true);
  // No flag is set by this test: 0x100 comes from the declarations, one per notification fired
  // above.
  EXPECT_EQ(sortie->Autorisations, (std::vector<std::int32_t>{0x100, 0x100, 0x100}));
  EXPECT_EQ(sortie->Guids, (std::vector<TGUID>{INotifieurCSAdministrationApplicatifServeur::IID, IFabriqueProgressionAsync::IID,
                                                INotificationMessagesServeur::IID}));
}

// ---------------------------------------------------------------------------
// The caller's languages travel as annex data and hold on the serving thread during the call.

namespace
{
// Returns the languages in force where the body runs, which lets a caller on another thread see
// them.
class ILanguesEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{2E6B9D14-8C3A-4F57-B1E0-7A4D5C9F6B82}")
  virtual std::string Langues() = 0;
};
KV_SERVICE(ILanguesEssai, IInterface, (Langues))
KV_SERVICE_IMPL(ILanguesEssai)

std::string EnTexte(const TListeLangues& A)
{
  std::string r;
  // Four hexadecimal digits and a space for each language, so {0x0409, 0x0407} gives "0409 0407 "
  // with its trailing space.
  for (auto l : A) r += Format("%.4X ", {static_cast<unsigned>(l)});
  return r;
}

class TLanguesEssai : public TServiceInvocable, public virtual ILanguesEssai
{
public:
  KV_INTERFACES(ILanguesEssai)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<ILanguesEssai>(); }
  // Reads the list of the thread serving the call while the body runs, so the answer shows whether
  // the caller's languages were installed for it.
  std::string Langues() override { return EnTexte(PreferencesThread()); }
};

// Writes the annex data on the calling thread and serves the call on another one.
class TInvocateurAutreThread : public TObjetInterfacable, public virtual IInvocateurService
{
public:
  KV_INTERFACES(IInvocateurService)
  using Heritee = TObjetInterfacable;
  TInvocateurAutreThread(TListeProxiesServicesInvocables* AServeur, IGestionDonneesAnnexes* AGestion)
      : TObjetInterfacable(true), FServeur(AServeur), FGestion(AGestion)
  {
  }
  std::uint32_t GetTypeDeClient() override { return 1; }
  bool GetSansReponse() override { return false; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  // Splits the work as two machines would: the annex data is written on the calling thread, whose
  // languages it must carry, and read on the serving one. Joining before the return makes the
  // captures by reference valid and the results visible here. An exception must not leave the
  // thread's function, as that would end the process.
  TBytes Invoquer(const TGUID& AGuid, std::int32_t AIndice, std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                  bool) override
  {
    TMemoryStream annexes;
    {
      // The inner block destroys the formatter before the stream is measured and copied.
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&annexes, false));
      FGestion->EcrireDonneesAnnexes(f.get(), AAutorisations);
    }
    TailleAnnexes = annexes.GetSize();
    const TBytes octets = annexes.ToBytes();
    TBytes reponse;
    std::thread serveur([&] {
      // Gives the serving thread a language the caller does not have, so the answer tells whose
      // list was used.
      DefinirPreferencesThread({0x040C});
      reponse = FServeur->InvoquerService(AGuid, AIndice, AParametres, octets, FGestion.get(), nullptr, {{}, AAutorisations});
      // Read on the same thread after the call, to check that the list set before it has been put
      // back.
      ApresAppel = PreferencesThread();
    });
    serveur.join();
    return reponse;
  }
  // -1 until a call has been made, which keeps it apart from 0, a call that wrote no annex data.
  std::int64_t TailleAnnexes = -1;
  TListeLangues ApresAppel;

private:
  TListeProxiesServicesInvocables* FServeur;
  TRef<IGestionDonneesAnnexes> FGestion;
};
}  // namespace

TEST(ServiceInvocable, AppelServiDansLesLanguesDeLAppelant)
{
  // 16 is 0x10, one of the flags left out of the comparison above: the call is accepted in both
  // rounds, and what changes is whether the languages travel.
  for (std::int32_t options : {0, 16})
  {
    TListeProxiesServicesInvocables serveur, client;
    TRef<TLanguesEssai> service = CreerServiceInvocable<TLanguesEssai>(&serveur);
    TRef<IGestionDonneesAnnexes> langues = NouveauRef<TGestionDonneesAnnexesPreferencesLinguistiques>();
    TRef<TInvocateurAutreThread> invocateur = NouveauRef<TInvocateurAutreThread>(&serveur, langues.get());
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<ILanguesEssai>());
    // Set on the description handed to the client's proxy, so the flag reaches the invoker and,
    // through it, both the writing and the reading of the annex data.
    d->SetAutorisationsSpeciales(options);
    TRef<IProxyServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    p->SetInvocateur(invocateur.get());
    client.AjouterProxy(p.get());
    DefinirPreferencesThread({0x0409, 0x0407});
    const std::string servies = AppelImmediat(client.Service<ILanguesEssai>(), &ILanguesEssai::Langues);
    // Clears this thread's list, so that the next round and later tests do not inherit it.
    DefinirPreferencesThread({});
    if (options == 16)
    {
      EXPECT_EQ(invocateur->TailleAnnexes, 0) << "nothing written";
      EXPECT_EQ(servies, "040C ") << "no transaction: the serving thread's own languages";
    }
    else
    {
      EXPECT_GT(invocateur->TailleAnnexes, 0);
      // Compares the first ten characters, the length of "0409 0407 ": the caller's languages must
      // lead, and others may follow them.
      EXPECT_EQ(servies.substr(0, 10), "0409 0407 ") << servies;
    }
    EXPECT_EQ(invocateur->ApresAppel, (TListeLangues{0x040C})) << "the serving thread's list is back";
  }
}

TEST(ServiceInvocable, ProxyEnvoyeParSaFormeSerialisee)
{
  TBanc b;
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceEssai>());
  // The mask 0x4 and the asynchronous flag both differ from what a plain proxy would show, so
  // reading back tells which of the two is sent.
  TRef<TProxyGeneriqueServiceInvocable> source = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0x4u, true);
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    // Written as an interface value through the general serialiser, so the form checked is the one
    // a proxy has when passed as an argument.
    TFSTout::Classe()->Ecrire(static_cast<IProxyServiceInvocable*>(source.get()), f.get());
  }
  const TBytes octets = flux.ToBytes();
  // 16 bytes of GUID and one for the flag make 17; more must follow, since the description travels
  // too.
  ASSERT_GT(octets.size(), 17u);
  EXPECT_EQ(TGUID::DepuisOctets(octets.data()), IServiceEssai::IID) << "the GUID first";
  EXPECT_EQ(octets[16], 1) << "then AsynchronePossible";

  // Read back: the description that came with it, the default mask, no service, no invoker.
  TRef<TProxyGeneriqueServiceInvocable> lu = NouveauRef<TProxyGeneriqueServiceInvocable>(TArgCompte{true});
  // The stream is left at its end by the writing, so it is rewound before it is read.
  flux.SetPosition(0);
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TFSTout::Classe()->Lire(static_cast<IProxyServiceInvocable*>(lu.get()), f.get());
  }
  EXPECT_EQ(lu->GetGuidService(), IServiceEssai::IID);
  EXPECT_TRUE(lu->GetAsynchronePossible());
  // The source had 0x4: the mask is not part of the serialised form.
  EXPECT_EQ(lu->GetTypesDeClient(), 0xFFFFFFFFu);
  EXPECT_FALSE(lu->GetObjetService());
  EXPECT_FALSE(lu->EstNotifiable()) << "Fonction has outputs";
  // The proxy arrives unable to call anything. Once it has an invoker, the description it carried
  // is enough to encode a call.
  lu->SetInvocateur(b.Invocateur.get());
  TListeProxiesServicesInvocables client;
  client.AjouterProxy(lu.get());
  std::int32_t vb = 3, vc = 0;
  // Served by the bench's service: A = 4 and B = 3 give C = 5, B = 6 and the result 0x55.
  EXPECT_EQ(client.Service<IServiceEssai>()->Fonction(4, vb, vc), 0x55);
  EXPECT_EQ(vb, 6);
  EXPECT_EQ(vc, 5);
}
