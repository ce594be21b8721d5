// Annex data of calls on a base: the exclusive-use and consultation checks, the value each
// call carries, and the base transaction around a served call.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/GestionDonneesAnnexesNetBase.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "tests/framework/database/net/BaseTransTemoin.h"
#include "tests/framework/database/net/TablesCS.h"
#include "tools/AppelAttendu.h"

using namespace tcs;

namespace
{
// Tests the annex data manager by driving its writing side and its reading side over one bench,
// which holds a base, a call interface that counts, and two settable mode providers. The first
// tests call the manager directly and look at the refusal message, the bytes written or the
// transaction object returned. The next ones put it under a proxy and a service, so that a call is
// written, served and then committed or rolled back; the number of articles tells which. The last
// one streams the manager itself and reads it back on another base.
class TBaseEcole : public TBaseXi
{
public:
  void CreerTables() override
  {
    auto groupes = std::make_unique<TTableGroupes>();
    // Taken before the move below, which leaves the local pointer empty.
    Groupes = groupes.get();
    AjouterTable(std::move(groupes));
  }
  // Borrowed from the table handed to AjouterTable, so it must not be deleted here; null until
  // CreerTables has run.
  TTableGroupes* Groupes = nullptr;
};

// Gives the manager its base and the annex value, and only counts the openings and closings of
// calls. The tests compare the two counters to know whether a served call reached the base.
class TNetBaseEssai : public TObjetInterfacable, public virtual IAppelsNetBase
{
public:
  KV_INTERFACES(IAppelsNetBase)
  using Heritee = TObjetInterfacable;
  explicit TNetBaseEssai(TBaseXi* ABase) : TObjetInterfacable(true), FBase(ABase) {}
  TBaseXi* BaseXiAppels() override { return FBase; }
  // 1 has the served call undone even when it succeeds, 0 lets it commit.
  std::uint32_t ValeurAnnexeAppel() override { return RollbackSeul ? 1 : 0; }
  void DebutAppel() override { ++Debuts; }
  void FinAppel() override { ++Fins; }
  bool RollbackSeul = false;
  int Debuts = 0, Fins = 0;

private:
  // Not owned. TBanc declares its Base before NetBase, so the base is destroyed after the object
  // that points to it.
  TBaseXi* FBase;
};

// The answers are read from plain fields, so a test can change a mode after the manager has been
// made and see whether the next check notices.
class TModeExclusifEssai : public TObjetInterfacable, public virtual IConsultationEtatModeExclusif
{
public:
  KV_INTERFACES(IConsultationEtatModeExclusif)
  using Heritee = TObjetInterfacable;
  TModeExclusifEssai() : TObjetInterfacable(true) {}
  bool GetModeExclusifServeur() override { return Serveur; }
  bool GetModeExclusifClient() override { return Client; }
  bool Serveur = false, Client = false;
};

class TConsultationEssai : public TObjetInterfacable, public virtual IFournisseurModeConsultation
{
public:
  KV_INTERFACES(IFournisseurModeConsultation)
  using Heritee = TObjetInterfacable;
  TConsultationEssai() : TObjetInterfacable(true) {}
  bool EnModeConsultation() override { return Consultation; }
  bool Consultation = false;
};

// The base, its modes registered where the manager looks for them.
struct TBanc
{
  // First member, hence last destroyed: the objects below reach it by pointer.
  TBaseEcole Base;
  TRef<TNetBaseEssai> NetBase;
  TRef<TModeExclusifEssai> Exclusif = NouveauRef<TModeExclusifEssai>();
  TRef<TConsultationEssai> Consultation = NouveauRef<TConsultationEssai>();
  TRef<TGestionDonneesAnnexesNetBase> Gestion;

  // AConsultation: register the process-wide consultation provider (one bench at a time).
  explicit TBanc(bool AAvecModes = true, bool AConsultation = true) : FConsultationGlobale(AAvecModes && AConsultation)
  {
    Base.Construire();
    NetBase = NouveauRef<TNetBaseEssai>(&Base);
    // The exclusive-use state goes into the dictionary of this base alone, so two benches can give
    // different answers. The consultation mode below goes into the one dictionary of the process.
    if (AAvecModes) Base.Extensions().AjouterExtension(IConsultationEtatModeExclusif::IID, Exclusif.get());
    if (FConsultationGlobale)
      TSingletonDictionnaireExtensions::AjouterExtension(IFournisseurModeConsultation::IID, Consultation.get());
    // Made last, once the base and its modes are in place.
    Gestion = NouveauRef<TGestionDonneesAnnexesNetBase>(NetBase.get());
  }
  ~TBanc()
  {
    // Done in the destructor's body, while the members are still alive, so that no dictionary
    // names a provider already gone. This line also runs for a bench built without modes, where
    // there is nothing to remove.
    Base.Extensions().SupprimerExtension(IConsultationEtatModeExclusif::IID);
    if (FConsultationGlobale) TSingletonDictionnaireExtensions::SupprimerExtension(IFournisseurModeConsultation::IID);
  }
  // Remembers what the constructor registered, so that a bench built with (true, false) does not
  // remove the process-wide entry of another bench.
  const bool FConsultationGlobale;
  // The bytes written on the calling side, or the message of the refusal.
  std::string Ecrire(std::int32_t AFlags, TBytes* AOctets = nullptr)
  {
    TMemoryStream flux;
    // Declared after the stream it writes to, and so destroyed before it.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    try
    {
      Gestion->EcrireDonneesAnnexes(f.get(), AFlags);
    }
    catch (const Exception& e)
    {
      return e.Message();
    }
    // A refusal leaves the caller's bytes as they were; a success replaces them, even with an
    // empty array.
    if (AOctets) *AOctets = flux.ToBytes();
    return "ok";
  }
  std::string Lire(std::int32_t AFlags, const TBytes& AOctets, TRef<ITransactionBackendServices>* ATransaction = nullptr)
  {
    TBytesStream flux(AOctets);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    try
    {
      // The flags must be those given to Ecrire: they decide whether the stream holds a value to
      // read and whether a transaction object comes back.
      TRef<ITransactionBackendServices> t = Gestion->LireDonneesAnnexes(f.get(), {{}, AFlags});
      // Assigned even when null, which is how a caller sees that the flags gave no transaction.
      if (ATransaction) *ATransaction = t;
    }
    catch (const Exception& e)
    {
      return e.Message();
    }
    return "ok";
  }
};

// These texts are compared whole with the exception messages, accents and final point included.
const std::string kClientExclusif = "Opération interdite en mode usage exclusif.";
const std::string kServeurExclusif = "Opération interdite lorsque le serveur est en mode usage exclusif.";
const std::string kConsultation = "Opération interdite en mode consultation.";
}  // namespace

// Writes and then reads with the same flags in each case, so that the refusal of the calling side
// and that of the serving side are checked apart.
TEST(GestionDonneesAnnexesNetBase, MessagesDUsageExclusifEtDeConsultation)
{
  struct
  {
    const char* Nom;
    bool Serveur, Client, Consultation;
    std::int32_t Flags;
    // Appelant is the expected result of Ecrire, Serveuse that of Lire. The calling side looks at
    // the client's mode first and wants the permission that matches; the serving side accepts
    // either exclusive permission. So with Serveur and Client true and
    // AUT_AutoriseServeurExclusif, writing gives kClientExclusif but reading gives "ok".
    // Consultation is refused on writing only; the next test shows where the serving side refuses
    // it.
    std::string Appelant, Serveuse;
  } cas[] = {
      {"libre", false, false, false, 0, "ok", "ok"},
      {"serveur exclusif", true, false, false, 0, kServeurExclusif, kServeurExclusif},
      {"serveur exclusif, permis", true, false, false, AUT_AutoriseServeurExclusif, "ok", "ok"},
      {"serveur exclusif, permis au client seul", true, false, false, AUT_AutoriseClientExclusif, kServeurExclusif, "ok"},
      {"client exclusif", true, true, false, 0, kClientExclusif, kServeurExclusif},
      {"client exclusif, permis", true, true, false, AUT_AutoriseClientExclusif, "ok", "ok"},
      {"client exclusif, permis au serveur seul", true, true, false, AUT_AutoriseServeurExclusif, kClientExclusif, "ok"},
      {"consultation", false, false, true, 0, kConsultation, "ok"},
      {"consultation, permise", false, false, true, AUT_AutoriseConsultation, "ok", "ok"},
      {"sans contrôle (chiffrement par défaut)", true, true, true, AUT_ChiffrementParDefaut, "ok", "ok"},
      {"notification", true, false, true, AUT_Notification, "ok", "ok"},
  };
  for (const auto& c : cas)
  {
    // A new bench for each case, so that neither a mode nor the process-wide entry carries over to
    // the next one.
    TBanc b;
    b.Exclusif->Serveur = c.Serveur;
    b.Exclusif->Client = c.Client;
    b.Consultation->Consultation = c.Consultation;
    TBytes octets;
    EXPECT_EQ(b.Ecrire(c.Flags, &octets), c.Appelant) << c.Nom;
    // Four zero bytes are the value 0 at the size the reader expects, so a refusal can then come
    // only from the serving side's own check and not from a stream that is too short.
    if (c.Appelant != "ok") octets = TBytes(4, 0);  // what a caller without the check would send
    EXPECT_EQ(b.Lire(c.Flags, octets), c.Serveuse) << c.Nom;
  }
  // Without the modes known, nothing is checked.
  TBanc sansModes(false);
  // Set on providers this bench did not register. The benches of the loop are gone, and their
  // process-wide entries with them, so nothing can lead the manager to these answers.
  sansModes.Exclusif->Serveur = true;
  sansModes.Consultation->Consultation = true;
  TBytes octets;
  EXPECT_EQ(sansModes.Ecrire(0, &octets), "ok");
  EXPECT_EQ(sansModes.Lire(0, octets), "ok");
}

// Turns the consultation mode on between the reading of the annex data and the opening of the
// call. Lire has already accepted by then, so the refusal has to come from Debut.
TEST(GestionDonneesAnnexesNetBase, ConsultationRefuseeAuDebutDeLAppelServi)
{
  TBanc b;
  TBytes octets;
  ASSERT_EQ(b.Ecrire(0, &octets), "ok");
  TRef<ITransactionBackendServices> t;
  ASSERT_EQ(b.Lire(0, octets, &t), "ok");
  ASSERT_TRUE(t);
  b.Consultation->Consultation = true;
  // The mode is asked for again here, and before DebutAppel: were the order reversed, Debuts would
  // be 1 on the next line.
  EXPECT_THROW(t->Debut(nullptr), Exception);
  EXPECT_EQ(b.NetBase->Debuts, 0) << "refused before the call opens";
  // Fin may follow a Debut that threw, and must not close a call that was never opened.
  t->Fin(false);
  EXPECT_EQ(b.NetBase->Fins, 0);
}

// These two flags take away the annex value and the transaction together, so the two sides must
// agree: a reader that expected four bytes would fail on the empty array.
TEST(GestionDonneesAnnexesNetBase, DrapeauSansDonneesNiTransaction)
{
  for (std::int32_t flags : {AUT_Notification, AUT_Rappel})
  {
    TBanc b;
    // Starts with one byte, so that an empty array afterwards proves Ecrire replaced it.
    TBytes octets{0xEE};
    ASSERT_EQ(b.Ecrire(flags, &octets), "ok");
    EXPECT_TRUE(octets.empty()) << "no Cardinal written";
    TRef<ITransactionBackendServices> t;
    ASSERT_EQ(b.Lire(flags, {}, &t), "ok");
    EXPECT_FALSE(t) << "no transaction object";
  }
  TBanc b;
  TBytes octets;
  b.NetBase->RollbackSeul = true;
  ASSERT_EQ(b.Ecrire(0, &octets), "ok");
  // Without a flag the value is written on four bytes, lowest first: 1 becomes 1, 0, 0, 0.
  EXPECT_EQ(octets, (TBytes{1, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// A served call in a transaction of the base.

namespace
{
// A single method is enough: AEchouer makes the service throw after it has written, which is the
// case a rollback has to undo. Both services below implement it, so the same kind of proxy calls
// either.
class IServiceGroupes : public virtual IInterface
{
public:
  KV_INTERFACE("{4D9A2E61-B7C3-4F18-8E05-3A6C1D9F2B47}")
  virtual void CreerGroupe(const std::string& ANom, bool AEchouer) = 0;
};
KV_SERVICE(IServiceGroupes, IInterface, (CreerGroupe, "ANom", "AEchouer"))
KV_SERVICE_IMPL(IServiceGroupes)

class TServiceGroupes : public TServiceInvocable, public virtual IServiceGroupes
{
public:
  KV_INTERFACES(IServiceGroupes)
  using Heritee = TServiceInvocable;
  TServiceGroupes(TListeProxiesServicesInvocables* AListe, TTableGroupes* AGroupes) : TServiceInvocable(AListe), FGroupes(AGroupes) {}
  void DefinirProxies() override { RecenserInterface<IServiceGroupes>(); }
  void CreerGroupe(const std::string& ANom, bool AEchouer) override
  {
    TGroupe g = G(ANom);
    FGroupes->CreerArticle(g);
    // Thrown once the article exists, so that a failed call leaves something to undo.
    if (AEchouer) throw Exception("échec après la création");
  }

private:
  // Borrowed from the base, which must outlive the service.
  TTableGroupes* FGroupes;
};

// Writes the annex data on the calling side and serves the call with the same manager.
class TInvocateurAvecAnnexes : public TObjetInterfacable, public virtual IInvocateurService
{
public:
  KV_INTERFACES(IInvocateurService)
  using Heritee = TObjetInterfacable;
  TInvocateurAvecAnnexes(TListeProxiesServicesInvocables* AServeur, IGestionDonneesAnnexes* AGestion)
      : TObjetInterfacable(true), FServeur(AServeur), FGestion(AGestion)
  {
  }
  std::uint32_t GetTypeDeClient() override { return 1; }
  bool GetSansReponse() override { return false; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  // Plays both ends of a call in one process. The same flags serve for writing and for serving, so
  // both sides agree on whether there are annex data. If the manager refuses on writing, the
  // exception leaves before the server is reached.
  TBytes Invoquer(const TGUID& AGuid, std::int32_t AIndice, std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                  bool) override
  {
    TMemoryStream annexes;
    {
      // The block destroys the formatter before the bytes are taken from the stream.
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&annexes, false));
      FGestion->EcrireDonneesAnnexes(f.get(), AAutorisations);
    }
    // The manager is passed along with the bytes so that the serving side can read them and open
    // its transaction around the service.
    return FServeur->InvoquerService(AGuid, AIndice, AParametres, annexes.ToBytes(), FGestion.get(), nullptr, {{}, AAutorisations});
  }

private:
  // Borrowed, unlike the manager below, which is held by reference: the list must outlive the
  // invoker.
  TListeProxiesServicesInvocables* FServeur;
  TRef<IGestionDonneesAnnexes> FGestion;
};

// A call of the service, completed by the invoker of this process before it returns: awaited
// without a loop, it fails when its answer is not there at once.
template <class... T>
auto AppelImmediat(T&&... AArguments)
{
  // The wait does nothing and the time allowed is 0. An exception of the service comes out of this
  // call, which the EXPECT_THROW checks rely on.
  return essai::AppelAttenduAvec([](const std::function<bool()>&) {}, 0, std::forward<T>(AArguments)...);
}
}  // namespace

TEST(GestionDonneesAnnexesNetBase, AppelServiDansUneTransactionDeLaBase)
{
  TBanc b;
  TListeProxiesServicesInvocables serveur;
  TRef<TServiceGroupes> service = CreerServiceInvocable<TServiceGroupes>(&serveur, b.Base.Groupes);
  // Makes a new proxy for each call, because the flags are set on the description before the proxy
  // is built from it. The local references end on return, so the interface given back has to keep
  // the proxy and its invoker alive.
  auto appel = [&](std::int32_t AFlags) {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceGroupes>());
    d->SetAutorisationsSpeciales(AFlags);
    TRef<TProxyGeneriqueServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    p->SetInvocateur(NouveauRef<TInvocateurAvecAnnexes>(&serveur, b.Gestion.get()).get());
    TRef<IServiceGroupes> s = Supports<IServiceGroupes>(p->InterfaceGeneree());
    return s;
  };

  AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "commis", false);
  EXPECT_EQ(b.Base.Groupes->NombreArticles(), 1) << "committed";
  // The service creates its article before throwing, so a count still at 1 is the work of the
  // rollback.
  EXPECT_THROW(AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "échoue", true), Exception);
  EXPECT_EQ(b.Base.Groupes->NombreArticles(), 1) << "a failed call is rolled back";
  EXPECT_EQ(b.NetBase->Debuts, 2);
  // The failed call is closed like the other one: two opened, two closed.
  EXPECT_EQ(b.NetBase->Fins, 2);

  // The service succeeds this time; the annex value alone causes the rollback.
  b.NetBase->RollbackSeul = true;
  AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "simulé", false);
  EXPECT_EQ(b.Base.Groupes->NombreArticles(), 1) << "a rollback-only call leaves the base unchanged";
  b.NetBase->RollbackSeul = false;

  // A notification opens no transaction: what the service did before failing stays.
  EXPECT_THROW(AppelImmediat(appel(AUT_Notification), &IServiceGroupes::CreerGroupe, "sans transaction", true), Exception);
  // One article committed earlier and one left by the notification that failed.
  EXPECT_EQ(b.Base.Groupes->NombreArticles(), 2);
  // Two first calls and the rollback-only one; the notification adds none.
  EXPECT_EQ(b.NetBase->Debuts, 3) << "no call opened on the base";
}

namespace
{
// On a transactional base: what the call finds, and a command added to its transaction.
class TServiceGroupesTrans : public TServiceInvocable, public virtual IServiceGroupes
{
public:
  KV_INTERFACES(IServiceGroupes)
  using Heritee = TServiceInvocable;
  TServiceGroupesTrans(TListeProxiesServicesInvocables* AListe, btt::TBaseEcole* ABase) : TServiceInvocable(AListe), FBase(ABase) {}
  void DefinirProxies() override { RecenserInterface<IServiceGroupes>(); }
  void CreerGroupe(const std::string& ANom, bool AEchouer) override
  {
    // Null when the call was served without a transaction, as with AUT_Notification.
    ITransactionNetBase* t = FBase->Base->GetTransactionCourante();
    // Noted before anything can throw, so that a failing call leaves its entry too.
    Vus.push_back(!t ? "aucune" : FBase->Base->EnSimulation() ? "simulation" : "transaction");
    TGroupe g = G(ANom);
    const std::uint32_t n = FBase->BaseXi.Groupes->CreerArticle(g);
    // The article is created straight in the table; this command is what the transaction writes to
    // the file when it commits. Without a transaction there is nothing to add it to.
    if (t) t->AjouterCommandes({FBase->CommandeArticle(*FBase->Base->NetGroupes(), 0, n)});
    // By now both an article and a command are waiting, and the rollback has to drop both.
    if (AEchouer) throw Exception("échec après la création");
  }
  std::vector<std::string> Vus;

private:
  btt::TBaseEcole* FBase;
};
}  // namespace

// Plays the same outcomes on a base that has a file: the number of articles shows whether memory
// was restored, the size of the file whether a command was written.
TEST(GestionDonneesAnnexesNetBase, AppelServiDansLaTransactionDeLaBaseTransactionnelle)
{
  btt::TDossier dossier("annexes_base_trans");
  btt::TBaseEcole base(dossier.Fichier());
  base.Creer();
  // Only the inner BaseXi is given to the manager, yet the service finds the transaction of the
  // base around it.
  auto netBase = NouveauRef<TNetBaseEssai>(&base.BaseXi);
  auto gestion = NouveauRef<TGestionDonneesAnnexesNetBase>(netBase.get());
  TListeProxiesServicesInvocables serveur;
  TRef<TServiceGroupesTrans> service = CreerServiceInvocable<TServiceGroupesTrans>(&serveur, &base);
  auto appel = [&](std::int32_t AFlags) {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceGroupes>());
    d->SetAutorisationsSpeciales(AFlags);
    TRef<TProxyGeneriqueServiceInvocable> p = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    p->SetInvocateur(NouveauRef<TInvocateurAvecAnnexes>(&serveur, gestion.get()).get());
    return TRef<IServiceGroupes>(Supports<IServiceGroupes>(p->InterfaceGeneree()));
  };
  const auto taille = [&] { return std::filesystem::file_size(dossier.Fichier()); };
  // Size just after creation, the reference for a file to which nothing was added.
  const std::uintmax_t vide = taille();

  netBase->RollbackSeul = true;
  AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "simulé", false);
  EXPECT_EQ(base.BaseXi.Groupes->NombreArticles(), 0) << "a rollback-only call leaves the base unchanged";
  EXPECT_EQ(taille(), vide) << "and its file";
  netBase->RollbackSeul = false;
  EXPECT_THROW(AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "échoue", true), Exception);
  EXPECT_EQ(base.BaseXi.Groupes->NombreArticles(), 0);
  EXPECT_EQ(taille(), vide);
  AppelImmediat(appel(0), &IServiceGroupes::CreerGroupe, "commis", false);
  EXPECT_EQ(base.BaseXi.Groupes->NombreArticles(), 1);
  EXPECT_GT(taille(), vide) << "the call's command written at its commit";
  // Flag 0x10 opens no transaction.
  AppelImmediat(appel(AUT_Notification), &IServiceGroupes::CreerGroupe, "notifié", false);
  // One entry per call, in order: rollback-only, failing, committed, notified. The first runs as a
  // simulation and not as an ordinary transaction.
  EXPECT_EQ(service->Vus, (std::vector<std::string>{"simulation", "transaction", "transaction", "aucune"}));
  // Neither the failed call nor the simulated one may leave anything open behind it.
  EXPECT_EQ(base.Base->GetTransactionCourante(), nullptr);
  EXPECT_EQ(base.Base->ProfondeurSimulation(), 0);
}

TEST(GestionDonneesAnnexesNetBase, RelueSurLaBaseDeSonContexte)
{
  TBanc b;
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->WriteObject(b.Gestion.get(), TFSTout::Classe());
  }
  const TBytes ecrit = flux.ToBytes();
  ASSERT_FALSE(ecrit.empty());
  EXPECT_EQ(ecrit[ecrit.size() - 1], 1) << "the modes are known";

  // The reading side finds its own base as "NetBase" in its context, and its modes there.
  TBanc autre(true, false);
  // Only the second base is in exclusive use, so the refusal at the end can come from nowhere
  // else.
  autre.Exclusif->Serveur = true;
  TRef<TContexteSerialisation> contexte = NouveauRef<TContexteSerialisation>();
  contexte->SetInterface("NetBase", autre.NetBase.get());
  // Writing left the position at the end of the stream.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  // Set before ReadObject, since the base is looked up there during the reading.
  f->SetContexte(contexte.get());
  TObject* lu = f->ReadObject(TFSTout::Classe());
  // The reader kept one reference for us.
  TRef<TGestionDonneesAnnexesNetBase> gestion = TRef<TGestionDonneesAnnexesNetBase>::Adopter(dynamic_cast<TGestionDonneesAnnexesNetBase*>(lu));
  // Also fails when the object read is of another class, as the dynamic_cast then gives null.
  ASSERT_TRUE(gestion);
  EXPECT_EQ(gestion->NetBase(), static_cast<IAppelsNetBase*>(autre.NetBase.get()));
  TMemoryStream annexes;
  TPossede<TBinaryFormatter> fa(Nouveau<TBinaryFormatter>(&annexes, false));
  EXPECT_THROW(gestion->EcrireDonneesAnnexes(fa.get(), 0), Exception) << "the reader's exclusive use";
}
