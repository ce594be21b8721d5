// The relay's pair of the user base against the stand-in of the main server: the
// initial rows asked from the server, the state notifications of servers, and the
// copy telling the server it closes.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/InvocateurMultipleInterface.h"
#include "relay/users/ArticlesInitiauxUTI.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace articles_initiaux_test
{

namespace
{
// Maps the function of value i to bit i, so a whole set is checked by one number. Values above 7
// are not looked at: a function numbered 8 would leave the result unchanged.
std::uint32_t Bits(const TypeFonctionsUtilisateur& AFonctions)
{
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (AFonctions.Contient(static_cast<TypeFonctionUtilisateur>(i))) r |= 1u << i;
  return r;
}

class ArticlesInitiaux : public ::testing::Test
{
protected:
  // Prepares the manager but creates no base yet. Each test calls Copie when the server holds the
  // rows it wants in the image.
  void SetUp() override
  {
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
  }
  void TearDown() override
  {
    // The server has to let go of the copy before it is freed, or it would go on notifying a base
    // that no longer exists. The pointer is tested because a test may have no base at this point,
    // never created or already freed.
    if (FGestion->GetBaseXiUTI()) FServeur->NePlusSuivre(FGestion->GetBaseXiUTI());
    FGestion->LibererBase();
  }
  // The relay's copy: the server's image, then every creation of the server.
  TBaseXiUTI& Copie()
  {
    FGestion->InstancierBase();
    TBaseXiUTI& b = *FGestion->GetBaseXiUTI();
    // The image comes before the following: rows already on the server arrive through the image,
    // later ones through notifications, and none by both ways.
    FServeur->ImageBase(b);
    FServeur->SuivrePar(&b);
    return b;
  }

  // Created with the fixture, so a test can fill its base or change its behaviour before or after
  // Copie.
  TRef<TServeurBaseUtilisateursSimule> FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
};
}  // namespace

TEST_F(ArticlesInitiaux, UneBaseVideRecoitLeServeurUniqueEtLeSuperviseur)
{
  TBaseXiUTI& b = Copie();
  // The single data server looked up below makes sense in this mode, so it is checked before
  // anything is created.
  EXPECT_TRUE(b.ServeursDonnees()->ModeMonoServeur());
  b.CreerArticlesInitiaux(nullptr, false);

  const std::uint32_t serveur = b.ServeursDonnees()->NumeroMonoServeur();
  ASSERT_NE(serveur, 0u);
  EXPECT_EQ(b.ServeursDonnees()->ServeurDonnees(serveur).NomSysteme, "MonoServeur");
  const std::uint32_t spr = b.Utilisateurs()->NumeroUtilisateurInitial();
  ASSERT_NE(spr, 0u);
  const TypeUtilisateur u = b.Utilisateurs()->Utilisateur(spr);
  EXPECT_EQ(u.Nom, "Superviseur");
  EXPECT_EQ(u.Prenom, "");
  EXPECT_EQ(u.Civilite, "");
  EXPECT_EQ(Bits(u.FonctionsUtilisateur), 199u);
  EXPECT_EQ(b.Utilisateurs()->NumeroDepuisLoginEnClair("SPR"), spr);
  EXPECT_EQ(b.Utilisateurs()->NumerosProteges().count(spr), 1u);
  EXPECT_FALSE(b.Utilisateurs()->AutoriseNumero2(spr));
  // The supervisor joins the server's administration group on the single data server.
  const std::uint32_t admin = b.Groupes()->NumeroDepuisOrigineCreation(OCGU_Admin);
  ASSERT_NE(admin, 0u);
  const std::uint32_t affectation = b.Affectations()->NumeroAffectation(spr, serveur);
  ASSERT_NE(affectation, 0u);
  TypeAffectationUtilisateur a;
  ASSERT_TRUE(b.Affectations()->LireAffectationUtilisateur(affectation, a));
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, admin);
  EXPECT_TRUE(a.Synchronise);
  EXPECT_TRUE(b.Affectations()->EstAdministrateurServeurDonnees(spr, serveur));
  // One data server, one supervisor and one assignment. The line below looks in the server's own
  // table, to show that the assignment was not added to the copy alone.
  EXPECT_EQ(FServeur->NombreCreations(), 3);
  EXPECT_EQ(FServeur->Base().Affectations()->NombreArticles(), 1);

  // Asked again, nothing more is created.
  b.CreerArticlesInitiaux(nullptr, false);
  EXPECT_EQ(FServeur->NombreCreations(), 3);
}

TEST_F(ArticlesInitiaux, RechercheSeuleNeCreeRien)
{
  TBaseXiUTI& b = Copie();
  // With true the call just searches. The base is empty, so the two numbers remain 0.
  b.CreerArticlesInitiaux(nullptr, true);
  EXPECT_EQ(FServeur->NombreCreations(), 0);
  EXPECT_EQ(b.ServeursDonnees()->NumeroMonoServeur(), 0u);
  EXPECT_EQ(b.Utilisateurs()->NumeroUtilisateurInitial(), 0u);
  EXPECT_EQ(b.Utilisateurs()->NombreArticles(), 0);
}

TEST_F(ArticlesInitiaux, UnUtilisateurHistoriqueExistantEstGardeEtLAdministrationAffectee)
{
  TypeUtilisateur ancien;
  FServeur->Base().Utilisateurs()->Defaut(ancien);
  ancien.Nom = "Superviseur";
  ancien.SecretAuthentification.Login = TypeLoginChiffre::Create("ADM");
  ancien.FonctionsUtilisateur = {FU_UtilisateurBase, FU_SPRHistorique};
  // Written straight into the server's table, so it is not counted as a requested creation. That
  // is why 2 is expected below, not 3.
  const std::uint32_t numeroAncien = FServeur->Base().Utilisateurs()->CreerArticle(ancien);
  // The server's own administration group.
  const std::uint32_t groupe = FServeur->Base().Groupes()->NumeroDepuisOrigineCreation(OCGU_Admin);
  // Checked first, because the final comparison would prove nothing if the group were 0.
  ASSERT_NE(groupe, 0u);

  TBaseXiUTI& b = Copie();
  b.CreerArticlesInitiaux(nullptr, false);
  // The existing user is taken as the initial one with its own number, and its login ADM is kept.
  EXPECT_EQ(b.Utilisateurs()->NumeroUtilisateurInitial(), numeroAncien);
  EXPECT_EQ(b.Utilisateurs()->NombreArticles(), 1);
  EXPECT_EQ(b.Utilisateurs()->NumeroDepuisLoginEnClair("SPR"), 0u);
  // The data server and the assignment of the supervisor to the administration group.
  EXPECT_EQ(FServeur->NombreCreations(), 2);
  const std::uint32_t affectation =
      b.Affectations()->NumeroAffectation(numeroAncien, b.ServeursDonnees()->NumeroMonoServeur());
  ASSERT_NE(affectation, 0u);
  TypeAffectationUtilisateur a;
  b.Affectations()->Lire(affectation, a);
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, groupe);
}

TEST_F(ArticlesInitiaux, UnRefusDuServeurLaisseLesNumerosAZero)
{
  TBaseXiUTI& b = Copie();
  // Set after Copie, so the image is received normally and just the requests for creation are
  // refused.
  FServeur->DefinirRefus(true);
  // The refusal doesn't come out as an exception. It shows in the numbers left at 0 and in the
  // empty set of protected users.
  b.CreerArticlesInitiaux(nullptr, false);
  EXPECT_EQ(b.ServeursDonnees()->NumeroMonoServeur(), 0u);
  EXPECT_EQ(b.Utilisateurs()->NumeroUtilisateurInitial(), 0u);
  EXPECT_TRUE(b.Utilisateurs()->NumerosProteges().empty());
}

// Plays the server's part by firing the notification by hand, then reads the row of the copy to
// see what it changed.
TEST_F(ArticlesInitiaux, EtatsDeServeursNotifies)
{
  TBaseXiUTI& b = Copie();
  b.CreerArticlesInitiaux(nullptr, false);
  const std::uint32_t serveur = b.ServeursDonnees()->NumeroMonoServeur();
  auto& invocateur = FGestion->GetNetBaseUTI()->GestionnaireEvenements().InvocateurDe<INotifieurCSModificationDonneesRAMUTI>();
  // One subscriber, the copy's own. With none the calls below would change nothing, and with two
  // each state would be handled twice.
  EXPECT_EQ(invocateur.NombreAbonnes(), 1);
  // The trigger has the same interface as the subscribers, so calling it is how an event is sent
  // to them.
  auto notifieur = Supports<INotifieurCSModificationDonneesRAMUTI>(invocateur.GetDeclencheur());

  const TGUID guid = TGUID::Depuis("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  TBytes octets(16);
  // The user of the server travels as the 16 raw bytes of the GUID in memory, so the same copy the
  // other way gives back an equal value.
  std::memcpy(octets.data(), &guid, 16);
  notifieur->SurModificationEtatServeurDonnees(serveur, ES_EnService, octets);
  TypeServeurDonnees s = b.ServeursDonnees()->ServeurDonnees(serveur);
  EXPECT_EQ(s.Etat, ES_EnService);
  EXPECT_EQ(s.UtilisePar, guid);
  EXPECT_EQ(s.NomSysteme, "MonoServeur");

  // 15 bytes are one short of a GUID. The notification is rejected before anything is written: the
  // state is still ES_EnService afterwards.
  EXPECT_ANY_THROW(notifieur->SurModificationEtatServeurDonnees(serveur, ES_Arrete, TBytes(15)));
  EXPECT_EQ(b.ServeursDonnees()->ServeurDonnees(serveur).Etat, ES_EnService);
  // The copy holds a single server, so this number names no row. A state for an unknown server is
  // ignored, without an exception.
  EXPECT_NO_THROW(notifieur->SurModificationEtatServeurDonnees(serveur + 7, ES_Arrete, octets));
}

// A detached pair must share no subscription with the manager's own pair, and freeing it must
// leave the first one subscribed.
TEST_F(ArticlesInitiaux, DeuxPairesIndependantesEtFermetureSignalee)
{
  TBaseXiUTI& b = Copie();
  std::unique_ptr<TBaseXiUTI> autre;
  TPossede<TNetBaseUTI> netAutre;
  // The manager hands both halves to the caller, who owns them and has to free them.
  FGestion->CreerBaseDetachee(autre, netAutre);
  // Each net base has its own event manager: one subscriber in each, not two in the first.
  EXPECT_EQ(FGestion->GetNetBaseUTI()->GestionnaireEvenements().InvocateurDe<INotifieurCSModificationDonneesRAMUTI>().NombreAbonnes(), 1);
  EXPECT_EQ(netAutre->GestionnaireEvenements().InvocateurDe<INotifieurCSModificationDonneesRAMUTI>().NombreAbonnes(), 1);
  EXPECT_NE(b.ObjetParClasse(TAbonneModificationEtatServeursUTI::ClasseStatique()),
            autre->ObjetParClasse(TAbonneModificationEtatServeursUTI::ClasseStatique()));
  // The net base goes before the tables it works on.
  netAutre.reset();
  autre.reset();
  EXPECT_EQ(FGestion->GetNetBaseUTI()->GestionnaireEvenements().InvocateurDe<INotifieurCSModificationDonneesRAMUTI>().NombreAbonnes(), 1);

  // The following is stopped and taken up again, so the copy is followed once when it closes.
  FServeur->NePlusSuivre(&b);
  FServeur->SuivrePar(&b);
  FGestion->LibererBase();
  // Two pairs were freed in this test but one closing is counted: the detached pair, which the
  // server never followed, told it nothing.
  EXPECT_EQ(FServeur->NombreFermetures(), 1);
}
}  // namespace articles_initiaux_test
