// The instantiator of bases: a small derived instantiator makes bases of the test
// schema over the real base file; publication, unbinding and the base's context.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "framework/database/net/InstanciateurBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/database/net/BaseGroupesTemoin.h"
#include "tools/AppelAttendu.h"

namespace
{
using namespace tcs;

// Builds whole bases through a small derived instantiator and checks their default answers, the
// rule of one published base, the routes set up and withdrawn around publication, and a save and
// reload on a real file. A fixture then joins a publisher and a copy by channels of bytes, next to
// an intruder with the same functions. On the publishing side the path is Instancier,
// RendreRoutable, SetBasePubliee; on the copy's side it is Instancier, RendreRoutable,
// DefinirIdOrigine, Lier. Delier undoes either one, and the last test sends command packets along
// the bound route.
class TPersonnalisationEcole : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationEcole, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  TPersonnalisationEcole() : TObjetInterfacable(true) {}
  TypeVersion VersionProgramme() override { return {3, 1, 0, 0}; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_ServeurDonnees; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }
};

// Bases of groups on the real file, each with an endpoint of its own.
class TInstanciateurEcole : public TCustomInstanciateurBase
{
  KV_CLASSE(TInstanciateurEcole, TCustomInstanciateurBase)
  TInstanciateurEcole(TRef<IMemorisationJetonLogin> AJeton, std::int32_t AGenre)
      : TCustomInstanciateurBase(std::move(AJeton), nullptr, nullptr), FGenre(AGenre)
  {
  }
  // One object for the life of the instantiator, so a base it saves can be read back by another
  // base it makes.
  TRef<bft::TAsymFixe> Asym = NouveauRef<bft::TAsymFixe>();
  // The instantiator's own endpoint, distinct from the one each base receives in Instancier. The
  // fixture below replaces it with an endpoint of other functions.
  TRef<TInterlocuteur> Point = NouveauRef<TInterlocuteur>(0x4, nullptr, nullptr, false);

  // The inner base is built first because the net base is given a raw pointer to it. The caller
  // receives both in the pair, which owns them.
  TPaireBase Instancier() override
  {
    TPaireBase p;
    auto bx = std::make_unique<bft::TBaseXiGroupes>();
    bx->Construire();
    p.Base.reset(Nouveau<bft::TNetBaseGroupes>(FGenre, bx.get(), 0, TRef<IPersonnalisationNetBase>(this),
                                        NouveauRef<TPersonnalisationEcole>()));
    // Moving the owner does not move the object, so the pointer given to the net base above stays
    // good.
    p.BaseXi = std::move(bx);
    p.Base->Initialiser();
    p.Base->AppliquerVersion(p.Base->VersionProgramme(), false);
    // A new endpoint for each base, so two bases of one instantiator have different identifiers.
    p.Base->SetInterlocuteur(NouveauRef<TInterlocuteur>(0x4, nullptr, nullptr, false));
    return p;
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    // The test format is both the separate argument and the single entry of the list.
    return NouveauRef<TListeNetFormatterClassFixe>(Asym, bft::TFormatTest::Instance(),
                                                   std::vector<TNetFormatterClass>{bft::TFormatTest::Instance()});
  }
  // Borrowed: Point keeps the reference.
  IInterlocuteur* InterlocuteurInstanciateur() override { return Point.get(); }

private:
  // Given to each base made here. Bases of instantiators that differ in this value do not bind, as
  // BaseDAutreGenreJamaisLiee shows with 0 and 1.
  std::int32_t FGenre;
};
}  // namespace

KV_CLASSE_IMPL(TPersonnalisationEcole)
KV_CLASSE_IMPL(TInstanciateurEcole)

TEST(InstanciateurBase, BaseInstancieeAvecLesReponsesParDefaut)
{
  auto jeton = NouveauRef<TMemorisationJetonLogin>(3);
  auto inst = NouveauRef<TInstanciateurEcole>(jeton, 0);
  TPaireBase p = inst->Instancier();
  ASSERT_TRUE(p.Base && p.BaseXi);
  EXPECT_EQ(p.Base->BaseXi(), p.BaseXi.get());
  // From here to GestionPersonnalisee the answers are those of the parent class, as
  // TInstanciateurEcole overrides none of these methods.
  EXPECT_EQ(inst->ModesOuvertureParDefaut(), std::vector<TypeModeOuvertureFichier>{GOF_LectureEcriture});
  EXPECT_FALSE(inst->AppliquerPatchs(p.Base.get()));
  EXPECT_FALSE(inst->CreerVerification(p.BaseXi.get()));
  EXPECT_FALSE(inst->AbonneEnvoiPartiel());
  EXPECT_TRUE(inst->GestionPersonnalisee());
  EXPECT_TRUE(dynamic_cast<TNetSessionDeTravail*>(p.Base->Session()));
  EXPECT_TRUE(p.Base->Journal());

  // The base's context: its blocks by name before the named objects.
  auto* c = dynamic_cast<TContexteSerialisationNetBase*>(p.Base->ContexteSerialisation().get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->BaseXi(), p.BaseXi.get());
  EXPECT_EQ(c->GetObjet("NetBase"), p.Base.get());
  // Both sides are compared as IInterface pointers, since that part of an object with virtual
  // bases may have an address of its own.
  EXPECT_EQ(c->GetInterface("MemorisationJetonLogin").get(), static_cast<IInterface*>(jeton.get()));
  // Registers another object under the name of a table: the table must still win on the next line,
  // so the answer is not c.
  c->SetObjet("groupes", c);
  EXPECT_EQ(c->GetObjet("groupes"), p.Base->NetDonneeParNom("groupes"));
  // Takes the entry away again, since it makes the context refer to itself.
  c->SetObjet("groupes", nullptr);

  // No memorisation object: the name stays unknown.
  auto sans = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  TPaireBase q = sans->Instancier();
  TRef<IInterface> i;
  // The absence is told by the result, without an exception.
  EXPECT_FALSE(q.Base->ContexteSerialisation()->TryGetInterface("MemorisationJetonLogin", i));
}

// Publishing the same base again is accepted, a second base is refused, and null frees the place.
TEST(InstanciateurBase, UneSeuleBasePubliee)
{
  auto inst = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  TPaireBase a = inst->Instancier();
  TPaireBase b = inst->Instancier();
  inst->SetBasePubliee(a.Base.get(), false);
  inst->SetBasePubliee(a.Base.get(), false);
  EXPECT_EQ(inst->GetBasePubliee(), a.Base.get());
  EXPECT_TRUE(a.Base->Publiee());
  try
  {
    inst->SetBasePubliee(b.Base.get(), false);
    // Reached only when nothing was thrown; it records the failure and lets the test go on.
    ADD_FAILURE() << "deux bases publiées";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(std::string(e.what()), "Impossible de publier deux bases");
  }
  // The refusal must change nothing: the first base stays published and the second does not become
  // so.
  EXPECT_EQ(inst->GetBasePubliee(), a.Base.get());
  EXPECT_FALSE(b.Base->Publiee());

  inst->SetBasePubliee(nullptr, false);
  EXPECT_FALSE(a.Base->Publiee());
  inst->SetBasePubliee(b.Base.get(), false);
  EXPECT_TRUE(b.Base->Publiee());
  // A published base that goes away is no longer published.
  b.Base.reset();
  // The destroyed base has to be forgotten, or the instantiator would keep a dangling pointer and
  // refuse the next publication.
  EXPECT_EQ(inst->GetBasePubliee(), nullptr);
  inst->SetBasePubliee(a.Base.get(), false);
  EXPECT_EQ(inst->GetBasePubliee(), a.Base.get());
  inst->SetBasePubliee(nullptr, false);
}

// With notification the published base's endpoint carries its context and is declared
// to the instantiator's endpoint; unbinding withdraws both and leaves it non-routable.
TEST(InstanciateurBase, PublicationNotifieeEtDeliaison)
{
  auto inst = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  inst->Point->SetRoutable(true);
  TPaireBase a = inst->Instancier();
  inst->RendreRoutable(a.Base.get());
  EXPECT_TRUE(a.Base->Interlocuteur()->EstRoutable());

  // Both identifiers are kept aside to ask the same routes again after the unbinding.
  const TGUID idBase = a.Base->Interlocuteur()->GetIdentifiant();
  const TGUID idPoint = inst->Point->GetIdentifiant();
  inst->SetBasePubliee(a.Base.get(), true);
  EXPECT_EQ(a.Base->Interlocuteur()->GetContexteSerialisation().get(), a.Base->ContexteSerialisation().get());
  EXPECT_TRUE(inst->Point->Route(idBase).has_value());
  auto* pointBase = dynamic_cast<TInterlocuteur*>(a.Base->Interlocuteur());
  // The declaration works both ways: each endpoint now has a route to the other.
  EXPECT_TRUE(pointBase->Route(idPoint).has_value());

  inst->Delier(a.Base.get());
  EXPECT_EQ(inst->GetBasePubliee(), nullptr);
  EXPECT_FALSE(a.Base->Publiee());
  EXPECT_FALSE(a.Base->Interlocuteur()->GetContexteSerialisation());
  EXPECT_FALSE(inst->Point->Route(idBase).has_value());
  EXPECT_FALSE(a.Base->Interlocuteur()->EstRoutable());
}

// The instantiator's file and formats: a base it made is saved and read back by another.
TEST(InstanciateurBase, BaseSurFichierReel)
{
  // The process number in the name keeps two runs at the same time out of each other's directory.
  const auto dossier = std::filesystem::temp_directory_path() / ("instanciateur_base_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  const std::string chemin = (dossier / "ecole.kvb").string();
  auto inst = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  {
    TPaireBase p = inst->Instancier();
    // Set before the file is written, with the same Asym that the instantiator offers to the base
    // that reads it back.
    p.Base->DefinirGestionSecret(TGestionSecretChiffrementSymetrique::PourNouvelleBase(inst->Asym, SCC_CertificatConfigure));
    ASSERT_TRUE(p.Base->SetNomBase(chemin));
    // Success is the false result here, unlike SetNomBase just above.
    ASSERT_FALSE(p.Base->Fichier()->Creer(GOF_LectureEcriture));
    TGroupe g;
    g.Nom = "Sixième";
    static_cast<bft::TBaseXiGroupes*>(p.BaseXi.get())->Groupes->CreerArticle(g);
    TRef<IResultat> r;
    p.Base->Fichier()->Ecrire(r, nullptr, SCC_CertificatActuel, TDateTime(0.0), false, false, false, nullptr, true);
    // A null result and one that is not an error both pass. The message is evaluated only when the
    // assertion fails, and r is not null then.
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
  }
  {
    // The first base was destroyed with its block, so what is read below comes from the file and
    // not from memory.
    TPaireBase relue = inst->Instancier();
    ASSERT_TRUE(relue.Base->SetNomBase(chemin));
    ASSERT_FALSE(relue.Base->Fichier()->Ouvrir(GOF_LectureSeule, false));
    TRef<IResultat> r;
    std::vector<std::string> classes;
    relue.Base->Fichier()->Lire(r, SCC_CertificatActuel, &classes, nullptr);
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
    auto* groupes = static_cast<bft::TBaseXiGroupes*>(relue.BaseXi.get())->Groupes;
    ASSERT_EQ(groupes->NombreArticles(), 1u);
    // The article's number is taken from the list by identifier, so the check does not depend on
    // the number given on reading.
    EXPECT_EQ(groupes->Ligne(groupes->ListeNumerosParIdent().at(0))->Nom, "Sixième");
  }
  // Both bases are gone by now, and the file is no longer in use.
  std::filesystem::remove_all(dossier);
}

namespace
{
// A publisher and a copy in two "processes" joined by a channel of bytes, and an intruder
// on a channel of its own whose endpoint declares the same functions as the publisher's.
class PublicationEntrePairs : public ::testing::Test
{
protected:
  PublicationEntrePairs()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get());
    // The links' endpoints have functions of their own; the bases' endpoints 0x4.
    Copies->Point = NouveauRef<TInterlocuteur>(0x1, Connecteur.get(), nullptr, false);
    Publieur->Point = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    Copies->Point->SetRoutable(true);
    Publieur->Point->SetRoutable(true);

    // The intruder is known first: a choice by functions alone would take it.
    Intrus = NouveauRef<TInterlocuteur>(0x4, nullptr, nullptr, false);
    // Fills VersIntrus and DeIntrus, the two ends of the channel. Each end is then declared to the
    // endpoint on its own side, so that both learn whom they can reach.
    RelierParOctets(Copies->Point.get(), Intrus.get(), VersIntrus, DeIntrus, "intrus");
    Copies->Point->DeclarerConnectesA(VersIntrus.get());
    Intrus->DeclarerConnectesA(DeIntrus.get());

    // The published base's endpoint is on the link itself: it learns there the images
    // that stand for it in the copy's process, to which it notifies.
    Source = Publieur->Instancier();
    Publieur->RendreRoutable(Source.Base.get());
    // Published before the link is made, so the base's endpoint already carries its context when
    // the copy's side learns of it.
    Publieur->SetBasePubliee(Source.Base.get(), true);
    RelierParOctets(Copies->Point.get(), Source.Base->Interlocuteur(), VersPublieur, DePublieur, "lien");
    Copies->Point->DeclarerConnectesA(VersPublieur.get());
    dynamic_cast<TInterlocuteur*>(Source.Base->Interlocuteur())->DeclarerConnectesA(DePublieur.get());

    // Left unbound: each test sets the origin and calls Lier or Relier itself.
    Copie = Copies->Instancier();
    Copies->RendreRoutable(Copie.Base.get());
  }
  // The bases go first, while the endpoints and channels they may still use exist. The channels
  // are cut next, and the endpoints stop being routable last.
  ~PublicationEntrePairs() override
  {
    Copie.Base.reset();
    Source.Base.reset();
    for (auto* c : {VersIntrus.get(), DeIntrus.get(), VersPublieur.get(), DePublieur.get()}) c->Delier();
    for (auto* i : {Copies->Point.get(), Publieur->Point.get(), Intrus.get()}) i->SetRoutable(false);
  }
  TGUID IdSource() { return Source.Base->Interlocuteur()->GetIdentifiant(); }
  // Finds the image that stands for AId on the copies' side. It compares the identifier of the
  // original endpoint, not the image's own, and gives null when there is none.
  TRef<IInterlocuteur> ImageDe(const TGUID& AId)
  {
    for (const auto& i : Copies->Point->GetInterlocuteursConnectes())
      if (i->GetIdInterlocuteurOrig() == AId) return i;
    return nullptr;
  }
  // Passes only if the action throws with exactly this message. ADD_FAILURE does not throw, so the
  // catch below does not hide it.
  static void VerifierNonTrouve(const std::function<void()>& AAction)
  {
    try
    {
      AAction();
      ADD_FAILURE() << "un interlocuteur a été choisi";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(std::string(e.what()), "Interlocuteur non trouvé.");
    }
  }

  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  // Both instantiators use genre 0, so the source and the copy may bind.
  TRef<TInstanciateurEcole> Publieur = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  TRef<TInstanciateurEcole> Copies = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  TRef<TInterlocuteur> Intrus;
  TRef<TIntermediaireOctets> VersIntrus, DeIntrus, VersPublieur, DePublieur;
  TPaireBase Source, Copie;
};
}  // namespace

// The copy binds to the publisher's endpoint on the route it came by, whatever else
// declares the same functions; unbinding lets it go.
TEST_F(PublicationEntrePairs, LiaisonSurLaRouteDOrigine)
{
  // Both images are known to the copies' endpoint, so the wrong choice is really open to Lier.
  ASSERT_TRUE(ImageDe(IdSource()));
  ASSERT_TRUE(ImageDe(Intrus->GetIdentifiant()));
  // No origin and no exchange being served: no route to choose on.
  VerifierNonTrouve([&] { Copies->Lier(Copie.Base.get()); });
  // The failed attempt must leave no half-made binding.
  EXPECT_FALSE(Copie.Base->InterlocuteurPublication());

  Copie.Base->DefinirIdOrigine(IdSource());
  // Relier finds the publisher's image and gives it the copy's context but does not activate it;
  // the call to Lier further down does that.
  Copies->Relier(Copie.Base.get());
  IInterlocuteur* pub = Copie.Base->InterlocuteurPublication();
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->GetIdInterlocuteurOrig(), IdSource());
  EXPECT_EQ(pub->GetContexteSerialisation().get(), Copie.Base->ContexteSerialisation().get());
  EXPECT_FALSE(pub->EstActif()) << "re-selected, not activated";

  Copies->Lier(Copie.Base.get());
  // Lier keeps the image already selected instead of taking another.
  EXPECT_EQ(Copie.Base->InterlocuteurPublication(), pub);
  EXPECT_TRUE(pub->EstActif());

  Copies->Delier(Copie.Base.get());
  EXPECT_FALSE(Copie.Base->InterlocuteurPublication());
  EXPECT_FALSE(pub->EstActif());
  // Delier withdraws the context given by Relier as well as the activation made by Lier.
  EXPECT_FALSE(pub->GetContexteSerialisation());
  EXPECT_FALSE(Copie.Base->Interlocuteur()->EstRoutable());
}

// Checks two ways of finding nobody: a route that exists but leads to endpoints of other
// functions, and an origin without any route. Both must end in the same exception and leave the
// copy unbound.
TEST_F(PublicationEntrePairs, AucunInterlocuteurConvenableSurLaRoute)
{
  // On the publisher's route only endpoints of other functions.
  Copie.Base->SetInterlocuteur(NouveauRef<TInterlocuteur>(0x10, nullptr, nullptr, false));
  // Needed again because the fixture did it for the endpoint that has just been replaced.
  Copies->RendreRoutable(Copie.Base.get());
  Copie.Base->DefinirIdOrigine(IdSource());
  VerifierNonTrouve([&] { Copies->Lier(Copie.Base.get()); });
  // An origin the instantiator's endpoint has no route to.
  Copie.Base->DefinirIdOrigine(TKVFactoryGUID::NouveauGUID());
  VerifierNonTrouve([&] { Copies->Relier(Copie.Base.get()); });
  EXPECT_FALSE(Copie.Base->InterlocuteurPublication());
}

// Another genre is no error: Lier and Relier return without throwing and bind nothing.
TEST_F(PublicationEntrePairs, BaseDAutreGenreJamaisLiee)
{
  auto autres = NouveauRef<TInstanciateurEcole>(nullptr, 1);
  // Shares the copies' endpoint, so the route to the source exists and the genre alone can prevent
  // the binding.
  autres->Point = Copies->Point;
  TPaireBase p = autres->Instancier();
  p.Base->DefinirIdOrigine(IdSource());
  autres->Lier(p.Base.get());
  autres->Relier(p.Base.get());
  EXPECT_FALSE(p.Base->InterlocuteurPublication());
}

// The publisher's command packets reach the bound copy; the same packets notified by
// the intruder, even into the copy's manager, are dropped.
TEST_F(PublicationEntrePairs, PaquetsDuSeulPublieurLie)
{
  // The source and the intruder both get a notification proxy, so each can really send packets.
  DeclarerProxiesNotification<TDeclProxyNotificationCommandes>(
      Source.Base->Interlocuteur()->GetGestionnaireCS(),
      CreerInvocateurNotificationInterlocuteur(Source.Base->Interlocuteur(), 7).get());
  DeclarerProxiesNotification<TDeclProxyNotificationCommandes>(Intrus->GetGestionnaireCS(),
                                                              CreerInvocateurNotificationInterlocuteur(Intrus.get(), 7).get());
  // The pointer is not kept: the last line of the test finds the object again by its class to
  // remove it.
  Nouveau<TGestionNotificationsCommandesModifications>(*Copie.Base, Copie.Base->Interlocuteur()->GetGestionnaireCS());
  Copie.Base->DefinirIdOrigine(IdSource());
  Copies->Lier(Copie.Base.get());
  // As a wrong choice would: the intruder's image also feeds the copy's manager.
  TRef<IInterlocuteur> imageIntrus = ImageDe(Intrus->GetIdentifiant());
  // With the image activated on the copy's own manager, the intruder's packets do arrive there. A
  // drop is then due to the sender, not to a missing route.
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 30000, imageIntrus.get(),
                                    &Copie.Base->Interlocuteur()->GetGestionnaireCS()));
  ASSERT_TRUE(imageIntrus->EstActif());

  auto* groupesSource = static_cast<bft::TBaseXiGroupes*>(Source.BaseXi.get())->Groupes;
  auto* groupesCopie = static_cast<bft::TBaseXiGroupes*>(Copie.BaseXi.get())->Groupes;
  // Creates the article in the source base, then writes one command for it in the test format. The
  // source therefore grows with each packet, the intruder's included, and ends with three articles
  // against two in the copy.
  auto paquet = [&](const char* ANom) {
    TGroupe g;
    g.Nom = ANom;
    const std::uint32_t n = groupesSource->CreerArticle(g);
    TMemoryStream flux;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TPossede<TNetFormatter> net(bft::TFormatTest::Instance()->CreerSurFormateur(f.get(), nullptr));
    net->EcrireCommande(NouveauRef<TCommandeModificationArticleElementaire>(*Source.Base->TablesNet()[0], 0, n).get());
    return flux.ToBytes();
  };
  // Sends the packet with the identifier of the endpoint that notifies. The packets of both
  // senders are built by the same lambda from the source base, so it is the sender that makes the
  // difference.
  auto notifier = [&](IInterlocuteur* APar, const TBytes& APaquet) {
    APar->GetGestionnaireCS()
        .InvocateurDe<INotifieurCSCommandesModifications>()
        .Declencheur<INotifieurCSCommandesModifications>()
        .SurNotificationCommandes(APaquet, APar->GetIdentifiant());
  };
  notifier(Source.Base->Interlocuteur(), paquet("Sixième"));
  ASSERT_EQ(groupesCopie->NombreArticles(), 1);
  notifier(Intrus.get(), paquet("Cinquième"));
  EXPECT_EQ(groupesCopie->NombreArticles(), 1) << "packet of a peer the copy is not bound to";
  // A packet accepted after the dropped one shows that the copy goes on listening.
  notifier(Source.Base->Interlocuteur(), paquet("Quatrième"));
  ASSERT_EQ(groupesCopie->NombreArticles(), 2);
  std::vector<std::string> noms;
  for (std::uint32_t n : groupesCopie->ListeNumerosParIdent()) noms.push_back(groupesCopie->Ligne(n)->Nom);
  // The names confirm which packets were applied: "Cinquième", sent by the intruder, is the one
  // left out.
  EXPECT_EQ(noms, (std::vector<std::string>{"Sixième", "Quatrième"}));
  // Deactivated on the manager it was activated with, while the copy's endpoint still exists; the
  // fixture's destructor destroys the base afterwards.
  imageIntrus->Desactiver(&Copie.Base->Interlocuteur()->GetGestionnaireCS());
  // It listens on the endpoint's manager, which goes with the base.
  Copie.BaseXi->DeEnregistrerObjet(TGestionNotificationsCommandesModifications::ClasseStatique(), true);
}
