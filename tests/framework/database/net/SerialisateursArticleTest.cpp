// Table data in remote calls between two peers that each hold their own copy of a base:
// an article, an article number and a number chosen by genre cross as idents and arrive
// as the receiving copy's own numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/SerialisateursArticle.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "tests/framework/database/net/ServiceCopie.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tools/AppelAttendu.h"

using namespace tcs;

namespace
{
using cb::IServiceCopie;
using cb::TRecu;
using cb::TServiceCopie;
using cb::DeclarerTables;
using cb::Parametre;

// The sender's copy on its endpoint, the receiver's copy on the other, joined by a
// channel that carries every message as bytes.
class DeuxCopies : public ::testing::Test
{
protected:
  // Builds both ends of a call in dependency order: endpoints first, then the service on the
  // receiver, then the channel, and last the proxy that sends through it. GoogleTest creates a new
  // fixture for each test, so rows one test deletes are back in the next.
  DeuxCopies()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get());
    Emetteur = NouveauRef<TInterlocuteur>(0x4, Connecteur.get(), nullptr, false);
    Recepteur = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    // Each endpoint gets the context of its own base. The same ident is therefore turned into a
    // number from Source's tables on one side and from Copie's tables on the other.
    Emetteur->SetContexteSerialisation(Source.Contexte.get());
    Recepteur->SetContexteSerialisation(Copie.Contexte.get());
    // The service goes into the receiver's proxy list and holds a plain pointer to Copie, whose
    // groups table it uses when it builds a result.
    Service = CreerServiceInvocable<TServiceCopie>(&Recepteur->GetListeProxies(), &Copie);
    RelierParOctets(Emetteur.get(), Recepteur.get(), Aller, Retour, "canal");
    Emetteur->DeclarerConnectesA(Aller.get());
    Recepteur->DeclarerConnectesA(Retour.get());

    // The caller's description is tied to Source's tables. The service builds a separate one over
    // Copie's tables in DefinirProxies, so neither side holds the other's table pointers.
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceCopie>());
    DeclarerTables(d.get(), Source);
    Proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    Proxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(Emetteur.get(), 7, Recepteur->GetIdentifiant(), Attente.get(), nullptr).get());
    Appel = {essai::AttenteAppelSur(Attente), 30000, Supports<IServiceCopie>(Proxy->InterfaceGeneree())};
  }
  // Runs before any member is destroyed, so both links are undone and both endpoints made
  // unroutable while all these objects still exist.
  ~DeuxCopies() override
  {
    Aller->Delier();
    Retour->Delier();
    Emetteur->SetRoutable(false);
    Recepteur->SetRoutable(false);
  }

  // The two bases are declared first and so destroyed last. The service and the serialisers keep
  // raw pointers into them, so moving these members below the others would leave those pointers
  // dangling during teardown.
  cb::TCopie Source{false};
  cb::TCopie Copie{true};
  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  TRef<TInterlocuteur> Emetteur, Recepteur;
  TRef<TServiceCopie> Service;
  TRef<TIntermediaireOctets> Aller, Retour;
  TRef<TProxyGeneriqueServiceInvocable> Proxy;
  // The service's calls, completed later and awaited.
  essai::TAppelsAttendus<IServiceCopie> Appel;
};
}  // namespace

TEST_F(DeuxCopies, NumerosDeLaCopieQuiRecoit)
{
  // The two copies agree on idents, not on numbers.
  ASSERT_NE(Source.Groupe(2), Copie.Groupe(2));
  // Together with the check on groups, this gives the test its force: were the numbers equal, one
  // sent without translation would also satisfy the expectations below.
  ASSERT_NE(Source.Membre(2), Copie.Membre(2));

  // Read from Source, so the group and sponsor references inside the article are Source's numbers
  // and must be translated along with the separate number parameters.
  TMembre bruno;
  ASSERT_TRUE(Source.Base.Membres.Lire(Source.Membre(2), bruno));
  Appel(&IServiceCopie::Recevoir, bruno, Source.Groupe(3), GC_Membre, Source.Membre(1));
  Appel(&IServiceCopie::Recevoir, bruno, 0, GC_Groupe, Source.Groupe(2));
  // GC_Externe falls on the null entry of the table list given to the genre serialiser, so 77 has
  // no table in which to find an ident.
  Appel(&IServiceCopie::Recevoir, bruno, Source.Groupe(1), GC_Externe, 77);

  // A fatal check, because the lines below index up to Recus[2].
  ASSERT_EQ(Service->Recus.size(), 3u);
  const TRecu& r = Service->Recus[0];
  EXPECT_EQ(r.Membre.Ident, 2u);
  EXPECT_EQ(r.Membre.Nom, "Bruno Vidal");
  EXPECT_EQ(r.Membre.Groupe, Copie.Groupe(3)) << "the article's references are the receiver's numbers";
  EXPECT_EQ(r.Membre.Parrain, Copie.Membre(1));
  EXPECT_EQ(r.NumeroGroupe, Copie.Groupe(3));
  EXPECT_EQ(r.Genre, GC_Membre);
  EXPECT_EQ(r.NumeroCible, Copie.Membre(1)) << "the genre chose the members";
  EXPECT_EQ(Service->Recus[1].NumeroGroupe, 0u) << "0 crosses as 0";
  EXPECT_EQ(Service->Recus[1].NumeroCible, Copie.Groupe(2)) << "the genre chose the groups";
  EXPECT_EQ(Service->Recus[2].NumeroGroupe, Copie.Groupe(1));
  EXPECT_EQ(Service->Recus[2].NumeroCible, 77u) << "a genre without table: the number crosses unchanged";
}

// Checks that a number whose row is gone stops the call on the sending side, both as a plain
// article number and as a number chosen by genre.
TEST_F(DeuxCopies, ArticleSupprimeEchoueChezLEmetteur)
{
  TMembre aline;
  ASSERT_TRUE(Source.Base.Membres.Lire(Source.Membre(1), aline));
  // Taken before the deletion, as a number that stays valid for the rest of the test.
  const std::uint32_t quatrieme = Source.Groupe(3);
  ASSERT_TRUE(Source.Base.Groupes.SupprimerArticle(Source.Groupe(1)));
  const std::uint32_t supprime = 1;  // the number the first group had

  // Comparing this count after both failures shows that the exception comes from writing the
  // parameters, not from a reply by the receiver.
  const int avant = Aller->Messages;
  EXPECT_THROW(Appel(&IServiceCopie::Recevoir, aline, supprime, GC_Groupe, quatrieme), EExceptionArticleInexistant);
  EXPECT_THROW(Appel(&IServiceCopie::Recevoir, aline, quatrieme, GC_Groupe, supprime), EExceptionArticleInexistant);
  EXPECT_EQ(Aller->Messages, avant) << "nothing sent";
  EXPECT_TRUE(Service->Recus.empty());

  // The channel still serves the next call.
  Appel(&IServiceCopie::Recevoir, aline, quatrieme, GC_Groupe, quatrieme);
  // Exactly one entry, so the two failed calls left nothing behind at the service.
  ASSERT_EQ(Service->Recus.size(), 1u);
  EXPECT_EQ(Service->Recus[0].NumeroGroupe, Copie.Groupe(3));
}

// A result on several articles answers in the caller's numbers.
TEST_F(DeuxCopies, ResultatSurPlusieursArticles)
{
  // The numbers are translated twice: the arguments become Copie's numbers for the service, then
  // the failed number in the result comes back as Source's.
  TRef<IResultatOperationTableau> r = Appel(&IServiceCopie::TraiterGroupes, Source.Groupe(1), Source.Groupe(2), Source.Groupe(3));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->NombreSucces(), 2);
  EXPECT_EQ(r->NumerosEnErreur(), (std::vector<std::uint32_t>{Source.Groupe(2)}));
  // Three groups give two successes and one stored result, since the service passes a null result
  // for each success and an exception only for the second group.
  ASSERT_EQ(r->NombreResultats(), 1);
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "Groupe verrouillé");
}

TEST(SerialisateursArticle, DescriptionsResoluesParLesNomsDesTables)
{
  cb::TCopie source(false), copie(true);
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceCopie>());
  DeclarerTables(d.get(), source);

  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->SetContexte(source.Contexte.get());
    TFSTout::Classe()->Ecrire(d.get(), f.get());
  }
  flux.SetPosition(0);
  // Starts empty: the methods, parameters and serialisers checked below all come from the stream.
  TRef<TInfoServiceInvocable> lu = NouveauRef<TInfoServiceInvocable>();
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->SetContexte(copie.Contexte.get());
    TFSTout::Classe()->Lire(static_cast<IInfoServiceInvocable*>(lu.get()), f.get());
  }
  TInfoMethodeServiceInvocable* m = lu->TrouverMethode("Recevoir");
  ASSERT_NE(m, nullptr);
  auto* article = dynamic_cast<TSerialisateurArticle*>(Parametre(m, "AMembre")->Serialisateur());
  auto* numero = dynamic_cast<TSerialisateurNumeroArticle*>(Parametre(m, "ANumeroGroupe")->Serialisateur());
  auto* parGenre = dynamic_cast<TSerialisateurNumeroEtGenreArticle*>(Parametre(m, "ANumeroCible")->Serialisateur());
  // A dynamic_cast to the wrong serialiser type gives null, so this stops the test before the
  // pointers are used.
  ASSERT_TRUE(article && numero && parGenre);
  EXPECT_EQ(article->Table(), &copie.Base.Membres) << "the reader's own tables";
  EXPECT_EQ(numero->Table(), &copie.Base.Groupes);
  // Order matters as well as content, since the genre selects the table; the null entry has to
  // survive the round trip too.
  EXPECT_EQ(parGenre->Tables(), (std::vector<TXiClientServeur_*>{&copie.Base.Groupes, &copie.Base.Membres, nullptr}));

  // A name the reader's context does not know fails the read.
  flux.SetPosition(0);
  TRef<TContexteSerialisation> vide = NouveauRef<TContexteSerialisation>();
  TRef<TInfoServiceInvocable> echec = NouveauRef<TInfoServiceInvocable>();
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(vide.get());
  EXPECT_THROW(TFSTout::Classe()->Lire(static_cast<IInfoServiceInvocable*>(echec.get()), f.get()), Exception);
}

namespace
{
// Each byte exclusive-or 0x5A: enough to tell enciphered bytes from plain ones.
class TChiffreurXor : public TObjetInterfacable, public virtual IChiffreurBase
{
public:
  KV_INTERFACES(IChiffreurBase)
  using Heritee = TObjetInterfacable;
  TChiffreurXor() : TObjetInterfacable(true) {}
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
  bool NecessiteRechiffrement() override { return false; }
  TRef<IChiffreur> GetChiffreur(std::int32_t, std::int32_t) override { return {}; }
  void OublierChiffreursLecture() override {}
  // Exclusive-or undoes itself, so both directions share one routine: 0x41 becomes 0x1B, and 0x1B
  // becomes 0x41 again.
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t) override { Xor(AResultat, ADonnees); }
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t) override { Xor(AResultat, ADonnees); }

private:
  static void Xor(TBytes& AResultat, std::span<const std::uint8_t> ADonnees)
  {
    // Replaces whatever the result held and keeps the input's length. The input must not be a view
    // of the result itself, as assign would then read from the storage it is overwriting.
    AResultat.assign(ADonnees.begin(), ADonnees.end());
    for (auto& o : AResultat) o ^= 0x5A;
  }
};
}  // namespace

TEST(SerialisateursArticle, ArticleDUneTableChiffreeTraverseChiffre)
{
  TTableGroupes groupes;
  TRef<TChiffreurXor> chiffreur = NouveauRef<TChiffreurXor>();
  // Ties the cipher to the groups table; the serialiser below receives only the bare table, and
  // the context carries this object.
  cb::TNetGroupesCopie net(&groupes, TypeInfosArticle{chiffreur, true, SD_Normale});
  TRef<TContexteSerialisation> contexte = NouveauRef<TContexteSerialisation>();
  contexte->SetObjet("groupes", &net);
  TRef<TSerialisateurArticle> s = NouveauRef<TSerialisateurArticle>(&groupes);

  TConteneurParametre* c = s->CreerConteneur("AGroupe");
  // Points into the container's own storage, so what is set here is what EcrireValeur writes, and
  // LireValeur later fills the same object.
  TGroupe* g = static_cast<TGroupe*>(c->AdresseValeur());
  g->Ident = 7;
  g->Nom = "Troisième D";
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->SetContexte(contexte.get());
    s->EcrireValeur(c, f.get(), TFSTout::Classe(), false);
  }
  const TBytes octets = flux.ToBytes();
  ASSERT_GE(octets.size(), 4u);
  // The size check above protects both the four-byte read and this unsigned subtraction, which
  // would wrap for a shorter stream.
  EXPECT_EQ(LireU32LE(octets.data()), octets.size() - 4) << "an Int32 count, then the enciphered bytes";
  const std::string nom = "Troisième D";
  EXPECT_EQ(std::search(octets.begin(), octets.end(), nom.begin(), nom.end()), octets.end()) << "nothing in clear";

  *g = TGroupe();
  // With the article reset to defaults, the values checked at the end can only come from
  // deciphering the stream.
  flux.SetPosition(0);
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->SetContexte(contexte.get());
    s->LireValeur(c, f.get(), TFSTout::Classe(), false);
  }
  EXPECT_EQ(g->Ident, 7u);
  EXPECT_EQ(g->Nom, "Troisième D");
  // The container is released last because g points into it.
  s->LibererConteneur(c, true);
}
