// The user-management service as a console calls it through a peer: the password rules
// of the base, the first super-administrator made by the main server's stand-in and
// journalled, a refusal returned to the caller, and no second one once the base has an
// active super-administrator.
#include <gtest/gtest.h>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/ImplServiceASGestionUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "tests/relay/security/JournalEvenementsEssai.h"
#include "tools/AppelAttendu.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

namespace
{
// Sets up the whole path of a call. FDistant is the interface generated by FProxy; its calls leave
// through FConsole, reach FRelais and are served by FService, which works on the base held by
// FGestion and writes to FJournal. FServeur plays the main server for that base. The calls wait
// for their answer through FAttente, so a test sees the result, or the exception, as if the
// service were local.
class ServiceGestionUtilisateurs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                                 nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
    FGestion->InstancierBase();
    FServeur->ImageBase(*FGestion->GetBaseXiUTI());
    FServeur->SuivrePar(FGestion->GetBaseXiUTI());

    FRelais = NouveauRef<TInterlocuteur>(0x80, nullptr, nullptr, false);
    FConsole = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    // The two peers are joined before the service is put in the relay's list of proxies and before
    // the invoker is given the relay's identifier.
    ConnecterInterlocuteurs(FConsole.get(), FRelais.get());
    FService = CreerServiceInvocable<TServiceASGestionUtilisateurs>(&FRelais->GetListeProxies(), nullptr,
                                                                   TRef<IGestionBaseUtilisateurs>(FGestion.get()).get(),
                                                                   FJournal.get());
    FAttente = NouveauRef<TAttenteBloquante>(false);
    FProxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceASGestionUtilisateurs>()).get());
    FProxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(FConsole.get(), 7, FRelais->GetIdentifiant(), FAttente.get(), nullptr).get());
    FDistant = Supports<IServiceASGestionUtilisateurs>(FProxy->InterfaceGeneree());
  }
  void TearDown() override
  {
    FDistant = nullptr;
    FRelais->GetListeProxies().Vider();
    FConsole->SetRoutable(false);
    FRelais->SetRoutable(false);
    FServeur->NePlusSuivre(FGestion->GetBaseXiUTI());
    FGestion->LibererBase();
  }
  // Makes the remote call and returns the text of the error, or an empty string on success, so
  // that a test can compare the outcome in one line. The password is the same for everyone; tests
  // vary the names and the login only.
  std::string Creer(const std::string& ANom, const std::string& APrenom, const std::string& ALogin)
  {
    try
    {
      essai::AppelAttendu(FAttente.get(), FDistant, &IServiceASGestionUtilisateurs::CreerPremierSuperAdministrateur, ANom,
                          APrenom, TypeLoginChiffre::Create(ALogin), TypeMotDePasseChiffre::Create("Secret-2026"));
    }
    catch (const Exception& e)
    {
      return e.Message();
    }
    return {};
  }

  TRef<TServeurBaseUtilisateursSimule> FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  TRef<TGestionBaseUtilisateurs> FGestion;
  TRef<TJournalEvenementsEssai> FJournal = NouveauRef<TJournalEvenementsEssai>();
  TRef<TInterlocuteur> FRelais, FConsole;
  TRef<TServiceASGestionUtilisateurs> FService;
  TRef<TAttenteBloquante> FAttente;
  TRef<TProxyGeneriqueServiceInvocable> FProxy;
  TRef<IServiceASGestionUtilisateurs> FDistant;
};
}  // namespace

TEST_F(ServiceGestionUtilisateurs, OptionsDesMotsDePasseParDefaut)
{
  // Starts at 0, so the 10 expected below can only have come back through the call, which fills
  // both variables.
  std::int32_t taille = 0;
  TypeOptionsGenerationMotDePasse options;
  essai::AppelAttendu(FAttente.get(), FDistant, &IServiceASGestionUtilisateurs::RecupererOptionsGenerationMotDePasse, taille,
                      options);
  EXPECT_EQ(taille, 10);
  EXPECT_EQ(TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(options), 11u);
}

TEST_F(ServiceGestionUtilisateurs, PremierSuperAdministrateurCreeEtJournalise)
{
  EXPECT_EQ(Creer("Martin", "Claire", "cmartin"), "");
  ASSERT_EQ(FJournal->Entrees.size(), 1u);
  EXPECT_EQ(FJournal->Entrees[0].Categories, std::vector<std::string>{"HIST"});
  // The journal's status is 0 for a creation that succeeded and 2 for one that was refused, as the
  // checks further down show.
  EXPECT_EQ(FJournal->Entrees[0].Statut, 0);
  EXPECT_EQ(FJournal->Entrees[0].Message, "Création du premier superadministrateur : Martin Claire");
  // The row came back to the relay's copy.
  TXiUtilisateur* u = FGestion->GetBaseXiUTI()->Utilisateurs();
  const std::uint32_t n = u->NumeroDepuisLoginEnClair("cmartin");
  ASSERT_NE(n, 0u);
  EXPECT_TRUE(TXiUtilisateur::EstSuperAdministrateur(u->Utilisateur(n)));
  EXPECT_TRUE(u->ExisteSuperAdministrateur(true));

  // The relay refuses a second one without asking the main server.
  const std::int32_t creations = FServeur->NombreCreations();
  // The names and the login are new, so the refusal comes from the existing super-administrator.
  // The count taken before the call must be unchanged after it, which shows that the main server
  // wasn't asked.
  const std::string refus = Creer("Durand", "Paul", "pdurand");
  EXPECT_EQ(refus, "La base utilisateurs a déjà un superadministrateur");
  EXPECT_EQ(FServeur->NombreCreations(), creations);
  ASSERT_EQ(FJournal->Entrees.size(), 2u);
  EXPECT_EQ(FJournal->Entrees[1].Statut, 2);
  // The refusal is journalled too, with the very text that the caller received between brackets.
  EXPECT_EQ(FJournal->Entrees[1].Message, "Échec lors de la création du premier superadministrateur (" + refus + ")");
}

TEST_F(ServiceGestionUtilisateurs, UnSuperAdministrateurInterditDeConnexionNEmpechePasLaCreation)
{
  // A super-administrator with a password, barred from logging in, on both sides.
  std::uint32_t n = 0;
  FServeur->Creer("", "Bloqué", "", TypeLoginChiffre::Create("bloque"), {FU_SuperAdministrateur}, n);
  // This is a copy: the changes below have no effect until Modifier stores it on each side.
  TypeUtilisateur bloque = FServeur->Base().Utilisateurs()->Utilisateur(n);
  // The secret is built from the login, the password and the Ident of the row, so the row has to
  // exist first.
  bloque.SecretAuthentification.Convertir(TypeLoginChiffre::Create("bloque"), TypeMotDePasseChiffre::Create("x1y2z3w4"), true, false,
                                          {}, bloque.Ident);
  bloque.CaracteristiquesUtilisateur = {CU_ConnexionInterdite};
  FServeur->Base().Utilisateurs()->Modifier(n, bloque);
  FGestion->GetBaseXiUTI()->Utilisateurs()->Modifier(n, bloque);
  ASSERT_TRUE(FGestion->GetBaseXiUTI()->Utilisateurs()->ExisteSuperAdministrateur(false));

  // Accepted although a super-administrator exists, since that one can't log in: otherwise nobody
  // could administer the base.
  EXPECT_EQ(Creer("Martin", "Claire", "cmartin"), "");
  EXPECT_EQ(FJournal->Entrees.back().Statut, 0);
}

TEST_F(ServiceGestionUtilisateurs, UnRefusDuServeurPrincipalRevientALAppelant)
{
  FServeur->DefinirRefus(true);
  EXPECT_EQ(Creer("Martin", "Claire", "cmartin"), "Création refusée par le serveur");
  ASSERT_EQ(FJournal->Entrees.size(), 1u);
  EXPECT_EQ(FJournal->Entrees[0].Statut, 2);
  EXPECT_EQ(FJournal->Entrees[0].Categories, std::vector<std::string>{"HIST"});
  EXPECT_EQ(FJournal->Entrees[0].Message, "Échec lors de la création du premier superadministrateur (Création refusée par le serveur)");

  // A base without the main server's users service: the same entry, the same return.
  FServeur->NePlusSuivre(FGestion->GetBaseXiUTI());
  EXPECT_EQ(Creer("Martin", "Claire", "cmartin"), "Service de la base utilisateurs indisponible");
  EXPECT_EQ(FJournal->Entrees.size(), 2u);
  // Attached again because TearDown detaches it once more.
  FServeur->SuivrePar(FGestion->GetBaseXiUTI());
}
