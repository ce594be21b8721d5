// The instantiator of bases: a small derived instantiator makes bases of the test
// schema over the real base file; publication, unbinding and the base's context.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "framework/database/net/InstanciateurBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/peers/Interlocuteur.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/database/net/BaseGroupesTemoin.h"

namespace
{
using namespace tcs;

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
  TRef<bft::TAsymFixe> Asym = NouveauRef<bft::TAsymFixe>();
  TRef<TInterlocuteur> Point = NouveauRef<TInterlocuteur>(0x4, nullptr, nullptr, false);

  TPaireBase Instancier() override
  {
    TPaireBase p;
    auto bx = std::make_unique<bft::TBaseXiGroupes>();
    bx->Construire();
    p.Base.reset(Nouveau<bft::TNetBaseGroupes>(FGenre, bx.get(), 0, TRef<IPersonnalisationNetBase>(this),
                                        NouveauRef<TPersonnalisationEcole>()));
    p.BaseXi = std::move(bx);
    p.Base->Initialiser();
    p.Base->AppliquerVersion(p.Base->VersionProgramme(), false);
    p.Base->SetInterlocuteur(NouveauRef<TInterlocuteur>(0x4, nullptr, nullptr, false));
    return p;
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    return NouveauRef<TListeNetFormatterClassFixe>(Asym, bft::TFormatTest::Instance(),
                                                   std::vector<TNetFormatterClass>{bft::TFormatTest::Instance()});
  }
  void Lier(TNetBase*) override {}
  void Relier(TNetBase*) override {}
  IInterlocuteur* InterlocuteurInstanciateur() override { return Point.get(); }

private:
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
  EXPECT_EQ(c->GetInterface("MemorisationJetonLogin").get(), static_cast<IInterface*>(jeton.get()));
  c->SetObjet("groupes", c);
  EXPECT_EQ(c->GetObjet("groupes"), p.Base->NetDonneeParNom("groupes"));
  c->SetObjet("groupes", nullptr);

  // No memorisation object: the name stays unknown.
  auto sans = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  TPaireBase q = sans->Instancier();
  TRef<IInterface> i;
  EXPECT_FALSE(q.Base->ContexteSerialisation()->TryGetInterface("MemorisationJetonLogin", i));
}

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
    ADD_FAILURE() << "deux bases publiées";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(std::string(e.what()), "Impossible de publier deux bases");
  }
  EXPECT_EQ(inst->GetBasePubliee(), a.Base.get());
  EXPECT_FALSE(b.Base->Publiee());

  inst->SetBasePubliee(nullptr, false);
  EXPECT_FALSE(a.Base->Publiee());
  inst->SetBasePubliee(b.Base.get(), false);
  EXPECT_TRUE(b.Base->Publiee());
  // A published base that goes away is no longer published.
  b.Base.reset();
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

  const TGUID idBase = a.Base->Interlocuteur()->GetIdentifiant();
  const TGUID idPoint = inst->Point->GetIdentifiant();
  inst->SetBasePubliee(a.Base.get(), true);
  EXPECT_EQ(a.Base->Interlocuteur()->GetContexteSerialisation().get(), a.Base->ContexteSerialisation().get());
  EXPECT_TRUE(inst->Point->Route(idBase).has_value());
  auto* pointBase = dynamic_cast<TInterlocuteur*>(a.Base->Interlocuteur());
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
  const auto dossier = std::filesystem::temp_directory_path() / ("instanciateur_base_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  const std::string chemin = (dossier / "ecole.kvb").string();
  auto inst = NouveauRef<TInstanciateurEcole>(nullptr, 0);
  {
    TPaireBase p = inst->Instancier();
    p.Base->DefinirGestionSecret(TGestionSecretChiffrementSymetrique::PourNouvelleBase(inst->Asym, SCC_CertificatConfigure));
    ASSERT_TRUE(p.Base->SetNomBase(chemin));
    ASSERT_FALSE(p.Base->Fichier()->Creer(GOF_LectureEcriture));
    TGroupe g;
    g.Nom = "Sixième";
    static_cast<bft::TBaseXiGroupes*>(p.BaseXi.get())->Groupes->CreerArticle(g);
    TRef<IResultat> r;
    p.Base->Fichier()->Ecrire(r, nullptr, SCC_CertificatActuel, TDateTime(0.0), false, false, false, nullptr, true);
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
  }
  {
    TPaireBase relue = inst->Instancier();
    ASSERT_TRUE(relue.Base->SetNomBase(chemin));
    ASSERT_FALSE(relue.Base->Fichier()->Ouvrir(GOF_LectureSeule, false));
    TRef<IResultat> r;
    std::vector<std::string> classes;
    relue.Base->Fichier()->Lire(r, SCC_CertificatActuel, &classes, nullptr);
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
    auto* groupes = static_cast<bft::TBaseXiGroupes*>(relue.BaseXi.get())->Groupes;
    ASSERT_EQ(groupes->NombreArticles(), 1u);
    EXPECT_EQ(groupes->Ligne(groupes->ListeNumerosParIdent().at(0))->Nom, "Sixième");
  }
  std::filesystem::remove_all(dossier);
}
