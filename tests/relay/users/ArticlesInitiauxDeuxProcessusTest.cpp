// The initial rows against the main server's stand-in running in another process: the
// relay's copy starts from the server's image over a local socket, asks the server for
// the missing rows through the peer and receives them as the server notifies them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/core/AttenteBloquante.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/users/ArticlesInitiauxUTI.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "tests/framework/peers/serveur/ProcessusServeurEssai.h"
#include "tools/BaseUtilisateursSimuleeDistante.h"
#include "tools/ConsoleEssai.h"

namespace
{
// Turns the set into one comparable number: the function of value i sets bit i, for the values 0
// to 7. The 199 expected below is 128 + 64 + 4 + 2 + 1, so the values 7, 6, 2, 1 and 0 are in the
// set and 3, 4 and 5 are not.
std::uint32_t Bits(const TypeFonctionsUtilisateur& AFonctions)
{
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (AFonctions.Contient(static_cast<TypeFonctionUtilisateur>(i))) r |= 1u << i;
  return r;
}

// Holds both ends: the server's process, and the relay's peer, remote follower and base manager.
// The members build on one another from the loop to the follower, so SetUp creates them in that
// order and TearDown undoes it. The copy itself is made by Copie, which lets a test put rows on
// the server first.
class ArticlesInitiauxDeuxProcessus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A writable array is needed, because mkdtemp replaces the final X characters in place.
    char modele[] = "/tmp/kv-base-utilisateurs-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    // Done before the server is launched and the pipe opened. The last argument makes it replace a
    // value already present.
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    const std::string tube = "\\\\.\\pipe\\Kovalin\\Essai\\BaseUtilisateurs";
    std::uint16_t pret = 0;
    // A failed assertion here leaves SetUp at once, with the later members still null.
    ASSERT_TRUE(FServeur.Lancer(KV_BASE_UTILISATEURS_SIMULEE, tube, pret));
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FPair = TConsoleEssai::SurTube(FAttente.get(), tube);
    ASSERT_TRUE(FPair->Connecter());
    // The follower takes its image and its notifications from the connected peer, so it can't be
    // built before Connecter has succeeded.
    FDistante = std::make_unique<TCopieBaseUtilisateursDistante>(FPair->Image(), FPair->Notifications(), FAttente.get());
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
  }
  void TearDown() override
  {
    // The follower goes first, while the base it feeds and the peer it listens to still exist. The
    // peer, the wait and the loop follow, each before what it was built on. The server is stopped
    // once its client is gone.
    FDistante.reset();
    // TearDown also runs after a SetUp cut short, when no manager was created.
    if (FGestion) FGestion->LibererBase();
    FGestion = nullptr;
    FPair.reset();
    FAttente = nullptr;
    FBoucle.reset();
    EXPECT_EQ(FServeur.Arreter(), 0) << "the stand-in stops when told";
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  // Creates the base, then has the follower fill it from the server's image and keep it up to
  // date. The reference is valid until TearDown frees the base.
  TBaseXiUTI& Copie()
  {
    FGestion->InstancierBase();
    FDistante->Suivre(FGestion->GetBaseXiUTI());
    return *FGestion->GetBaseXiUTI();
  }
  // Asks the server's process for its own count, so the answer doesn't depend on which
  // notifications have already reached the copy.
  std::int32_t Creations() { return FPair->Appel(FDistante->Controle(), &IServiceBaseUtilisateursSimulee::NombreCreations); }

  std::string FDossier;
  TProcessusServeur FServeur;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  std::unique_ptr<TConsoleEssai> FPair;
  std::unique_ptr<TCopieBaseUtilisateursDistante> FDistante;
  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
};
}  // namespace

TEST_F(ArticlesInitiauxDeuxProcessus, UneBaseVideRecoitLeServeurUniqueEtLeSuperviseur)
{
  TBaseXiUTI& b = Copie();
  // The second argument restricts the call to a search. With false, missing rows are requested
  // from the server, and they show up in the copy when its notifications arrive, hence the wait.
  b.CreerArticlesInitiaux(nullptr, false);
  // The assignment is the last creation, notified after the rows it joins.
  ASSERT_TRUE(FPair->Attendre([&] {
    return b.ServeursDonnees()->NombreArticles() == 1 && b.Utilisateurs()->NombreArticles() == 1 &&
           b.Affectations()->NombreArticles() == 1;
  }));

  const std::uint32_t serveur = b.ServeursDonnees()->NumeroMonoServeur();
  ASSERT_NE(serveur, 0u);
  EXPECT_EQ(b.ServeursDonnees()->ServeurDonnees(serveur).NomSysteme, "MonoServeur");
  const std::uint32_t spr = b.Utilisateurs()->NumeroUtilisateurInitial();
  ASSERT_NE(spr, 0u);
  const TypeUtilisateur u = b.Utilisateurs()->Utilisateur(spr);
  EXPECT_EQ(u.Nom, "Superviseur");
  EXPECT_EQ(Bits(u.FonctionsUtilisateur), 199u);
  EXPECT_EQ(b.Utilisateurs()->NumeroDepuisLoginEnClair("SPR"), spr);
  EXPECT_EQ(b.Utilisateurs()->NumerosProteges().count(spr), 1u);
  EXPECT_FALSE(b.Utilisateurs()->AutoriseNumero2(spr));
  EXPECT_EQ(Creations(), 3) << "the data server, the supervisor, its assignment to the administration group";

  // Asked again, nothing more is created.
  b.CreerArticlesInitiaux(nullptr, false);
  // Still 3: the second call found the server, the supervisor and the assignment in the copy.
  EXPECT_EQ(Creations(), 3);
}

TEST_F(ArticlesInitiauxDeuxProcessus, RechercheSeuleNeCreeRien)
{
  TBaseXiUTI& b = Copie();
  // Search alone: on an empty base it finds nothing, so both numbers stay 0 and the server
  // receives no creation.
  b.CreerArticlesInitiaux(nullptr, true);
  EXPECT_EQ(Creations(), 0);
  EXPECT_EQ(b.ServeursDonnees()->NumeroMonoServeur(), 0u);
  EXPECT_EQ(b.Utilisateurs()->NumeroUtilisateurInitial(), 0u);
  EXPECT_EQ(b.Utilisateurs()->NombreArticles(), 0);
}

TEST_F(ArticlesInitiauxDeuxProcessus, UnUtilisateurHistoriqueExistantEstGarde)
{
  // Made on the server before the relay's copy exists.
  std::uint32_t ancien = 0;
  // The number comes back through the last argument. The login is ADM, so the later search for SPR
  // giving 0 shows that no second supervisor was added.
  FPair->Appel(FPair->Service<IServiceUtilisateur>(), &IServiceUtilisateur::Creer, "", "Superviseur", "",
               TypeLoginChiffre::Create("ADM"), TypeFonctionsUtilisateur{FU_UtilisateurBase, FU_SPRHistorique}, ancien);
  ASSERT_NE(ancien, 0u);

  TBaseXiUTI& b = Copie();
  EXPECT_EQ(b.Utilisateurs()->NombreArticles(), 1) << "from the server's image";
  b.CreerArticlesInitiaux(nullptr, false);
  // The assignment is the last creation, notified after the rows it joins.
  ASSERT_TRUE(FPair->Attendre(
      [&] { return b.ServeursDonnees()->NombreArticles() == 1 && b.Affectations()->NombreArticles() == 1; }));
  // The copy names the user by the number the server gave, so the two can be compared directly.
  EXPECT_EQ(b.Utilisateurs()->NumeroUtilisateurInitial(), ancien);
  EXPECT_EQ(b.Utilisateurs()->NombreArticles(), 1);
  EXPECT_EQ(b.Utilisateurs()->NumeroDepuisLoginEnClair("SPR"), 0u);
  // This user was made through the service, so it is counted: 1 + 2 = 3.
  EXPECT_EQ(Creations(), 3) << "the historic user, then the data server and its assignment";
}
