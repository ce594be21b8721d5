/*
 * Checks what the relay does with the outcome of a login, and how the login manager chooses who
 * performs one. For the outcome, the fixture fires the login response event through the manager;
 * the response handler under test then moves a link double and sends its texts through the
 * notifier to a console double, where they are compared with a table. For the choice, handlers
 * with a fixed result are registered for an interface, and a login information object that answers
 * to only one of them shows which is called. The fixture must subscribe the console and build the
 * response handler before it fires an event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/GestionReponseLogin.h"
#include "relay/login/I_InfosLogin.h"
#include "relay/login/I_InformationsMachineAEtats.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/login/NotifieurMessagesServeur.h"
#include "tests/support/LoginEnEssai.h"

namespace {

// The link memory and customisation as the login result moves them.
class TLienRelais : public TObjetInterfacable, public virtual IInformationsMachineAEtats, public virtual IPersonnalisationZororo
{
public:
  using Heritee = TObjetInterfacable;
  // One object answers to both interfaces, so a single double records what the handler does to the
  // link's memory and to its customisation.
  KV_INTERFACES(IInformationsMachineAEtats, IPersonnalisationZororo)
  TLienRelais() : TObjetInterfacable(true) {}
  void SetConnexionVoulue(bool ALogue) override { Logue = ALogue ? 1 : 0; }
  // The rest of the link memory is not the login's business.
  std::string GetAdresse() override { return {}; }
  void SetAdresse(const std::string&) override {}
  std::int32_t GetPort() override { return 0; }
  void SetPort(std::int32_t) override {}
  std::int32_t GetModeConnexion() override { return 0; }
  void SetModeConnexion(std::int32_t) override {}
  TypeVersion GetVersion() override { return {}; }
  void SetVersion(const TypeVersion&) override {}
  TRef<IInfosLoginKovalin> GetInfosLogin() override { return nullptr; }
  void SetInfosLogin(IInfosLoginKovalin*) override {}
  std::uint8_t GetOctetEtat() override { return 0; }
  void SetOctetEtat(std::uint8_t) override {}
  std::int32_t GetIndicateurLogin() override { return 0; }
  void SetIndicateurLogin(std::int32_t) override {}
  std::string GetTexteLogin() override { return {}; }
  void SetTexteLogin(const std::string&) override {}
  std::int32_t GetValeurLogin() override { return 0; }
  void SetValeurLogin(std::int32_t) override {}
  std::string GetTexteSource() override { return {}; }
  void SetTexteSource(const std::string&) override {}
  void DebutRetablissement(std::int32_t) override {}
  void FinRetablissement(TypeRaisonSortieModeRetablissementConnexion) override {}
  std::int32_t GetValeurSupplementaire() override { return 0; }
  void SetValeurSupplementaire(std::int32_t) override {}
  bool EstEnRetablissement() override { return false; }
  // -1 counts as not wanted: only an explicit true makes this answer yes.
  bool ConnexionVoulue() override { return Logue == 1; }
  bool SecondIndicateur() override { return false; }
  void SetSecondIndicateur(bool) override {}
  bool TentativeAutorisee(double, double, bool) override { return false; }
  bool NoterTentative() override { return false; }
  bool GetActiverApresLogin() override { return true; }
  void SetActiverApresLogin(bool) override {}
  TAbonnesRetablissementConnexion* GetAbonnes() override { return nullptr; }
  std::int32_t Executer() override { return 1; }
  std::int32_t GetValeurConfiguration() override { return 1; }
  // Keeps the last step only, while FermerLien counts its calls, so closing the link twice would
  // be noticed.
  void SetEtat(std::int32_t AEtape) override { Etape = AEtape; }
  void FermerLien() override { ++Deconnexions; }
  void SetGestionClient(IGestionClient*) override {}
  bool ReporterLoginRefuse() override { return true; }
  int Logue = -1;  // -1: never told
  int Etape = -1;
  int Deconnexions = 0;
};

class TConsole : public TObjetInterfacable, public virtual INotificationMessagesServeur
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(INotificationMessagesServeur)
  TConsole() : TObjetInterfacable(true) {}
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    Messages.push_back(AMessage);
    Titres.push_back(ATitre);
    // Checked at each message, so any test that produces one also proves that it was sent as plain
    // text.
    EXPECT_FALSE(AFormatHTML);
  }
  std::vector<std::string> Messages, Titres;
};

const char* const cErreurIdentification =
    "Votre identifiant ou votre mot de passe est incorrect.\r\nPour information, la saisie du mot de passe doit respecter les "
    "minuscules et majuscules.";

struct ReponseLogin : ::testing::Test
{
  // The order of these members matters: Messages is built from Notifieur, and the initialisers run
  // in the order of declaration.
  TRef<TManagerGestionnairesLoginClient> Manager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TNotifieurMessagesServeur> Notifieur = NouveauRef<TNotifieurMessagesServeur>();
  TRef<TNotifieurMessagesEvenementsReseau> Messages = NouveauRef<TNotifieurMessagesEvenementsReseau>(Notifieur.get());
  TRef<TLienRelais> Lien = NouveauRef<TLienRelais>();
  TRef<TConsole> Console = NouveauRef<TConsole>();
  TRef<TGestionReponseLoginZororo> Reponse;
  void SetUp() override
  {
    Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(Console.get()), false);
    // Lien is passed twice, once for each of its two interfaces. Reponse is built here and not in
    // its declaration, so that the console already listens when the handler starts.
    Reponse = NouveauRef<TGestionReponseLoginZororo>(Manager.get(), Lien.get(), Messages.get(), nullptr, Lien.get());
  }
  void Repondre(TypeResultatReponseLogin AResultat)
  {
    // Only the result varies. The granted status stays AutoriseModif even for a refusal, so what
    // the handler does can only follow from AResultat.
    Manager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Invoquer(0, 7, false, DemandeInvite,
                                                                                               AutoriseModif, false, AResultat, "");
  }
};

TEST_F(ReponseLogin, ChaqueResultatMeneLeLienEtLeMessage)
{
  // Three patterns come out of the rows. Success marks the link as logged in and moves it to step
  // 8. Bad credentials or a disabled account mark it as not logged in and close it once, without
  // touching the step. The other refusals move it to step 4, keep the link open and leave the
  // login mark alone.
  const struct
  {
    TypeResultatReponseLogin Resultat;
    int Logue;  // -1: left as it was
    int Etape;
    int Deconnexions;
    const char* Message;  // nullptr: none
    const char* Titre;
  } cas[] = {
      {RRL_LoginOk, 1, 8, 0, nullptr, nullptr},
      // The same words for the three: they tell an intruder nothing.
      {RRL_LoginInconnu, 0, -1, 1, cErreurIdentification, "Accès à la base impossible !"},
      {RRL_MotDePasseIncorrect, 0, -1, 1, cErreurIdentification, "Accès à la base impossible !"},
      {RRL_DroitsInsuffisants, 0, -1, 1, cErreurIdentification, "Accès à la base impossible !"},
      {RRL_ConnexionRefusee, -1, 4, 0, "Vous n'avez pas l'autorisation de vous connecter dans ce mode !", ""},
      {RRL_UtilisateurDesactive, 0, -1, 1, "Votre compte a été désactivé.", ""},
      {RRL_LimiteAtteinte, -1, 4, 0, nullptr, nullptr},
      {RRL_ClientEnAvance, -1, 4, 0, nullptr, nullptr},
  };
  for (const auto& c : cas)
  {
    // The doubles live through the whole loop, so they go back to their "never told" values before
    // each row; otherwise the 1 left by RRL_LoginOk would hide a handler that sets nothing.
    Lien->Logue = -1;
    Lien->Etape = -1;
    Lien->Deconnexions = 0;
    Console->Messages.clear();
    Console->Titres.clear();
    Repondre(c.Resultat);
    const std::string nom = ResultatReponseLoginEnChaine(c.Resultat);
    EXPECT_EQ(Lien->Logue, c.Logue) << nom;
    EXPECT_EQ(Lien->Etape, c.Etape) << nom;
    EXPECT_EQ(Lien->Deconnexions, c.Deconnexions) << nom;
    if (c.Message)
    {
      // Fatal on purpose: with an empty list the two lines below would read past its end.
      ASSERT_EQ(Console->Messages.size(), 1u) << nom;
      EXPECT_EQ(Console->Messages[0], c.Message) << nom;
      EXPECT_EQ(Console->Titres[0], c.Titre) << nom;
    }
    else
      EXPECT_TRUE(Console->Messages.empty()) << nom;
  }
}

// A refused connection mode leaves the link's login as an earlier login left it.
TEST_F(ReponseLogin, ConnexionRefuseeGardeLEtatLogue)
{
  // Both starting states are tried, since a single one could not tell "left alone" from "always
  // set to that value": after a success the mark stays 1, after a wrong password it stays 0.
  Repondre(RRL_LoginOk);
  Repondre(RRL_ConnexionRefusee);
  EXPECT_EQ(Lien->Logue, 1);
  Repondre(RRL_MotDePasseIncorrect);
  Repondre(RRL_ConnexionRefusee);
  EXPECT_EQ(Lien->Logue, 0);
}

TEST_F(ReponseLogin, LeGestionnaireDetruitNEcoutePlus)
{
  // The fixture holds the reference to the handler, so clearing it destroys the handler. The event
  // that follows must find no subscriber, or it would call into a dead object; Logue still at -1
  // shows that nothing ran.
  Reponse = nullptr;
  Repondre(RRL_LoginOk);
  EXPECT_EQ(Lien->Logue, -1);
}

TEST(TexteResultatLogin, ValeursSansTexte)
{
  for (int v : {7, 8, 9, 12, 16, 17, 19, 255})
    EXPECT_EQ(ResultatReponseLoginEnChaine(static_cast<TypeResultatReponseLogin>(v)), "???") << v;
  EXPECT_NE(ResultatReponseLoginEnChaine(RRL_LoginOk), "???");
}

// The dispatcher picks the first handler, in registration order, whose interface the
// login information answers to.
class TGestionnaireTest : public TObjetInterfacable, public virtual IGestionnaireLoginClient
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IGestionnaireLoginClient)
  explicit TGestionnaireTest(TypeResultatReponseLogin AResultat) : TObjetInterfacable(true), FResultat(AResultat) {}
  // Kept so that the test can compare the address with the manager's own invokers.
  void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples* A) override { Evenements = A; }
  void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion&) override {}
  void SeLoguer(IInfosLogin*, TFinLoginClient AFin) override
  {
    ++Logins;
    // The result is posted and not delivered inside the call, so the caller must cope with
    // SeLoguer returning first. The lambda owns copies of the result and of the completion, and so
    // needs neither this object nor the arguments when it runs.
    PosterCompletionAppel([r = FResultat, fin = std::move(AFin)] { fin(r, nullptr); });
  }
  void SeReloguer(std::int32_t, std::int32_t, TFinLoginClient AFin) override
  {
    PosterCompletionAppel([r = FResultat, fin = std::move(AFin)] { fin(r, nullptr); });
  }
  void SeDeloguer() override { ++Delogins; }
  void MemoriserInfosLoginService(const std::string&, const TypeLoginChiffre&, const TypeMotDePasseChiffre&,
                                  TFinAppelLoginClient AFin) override
  {
    PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
  }
  TGestionnaireInvocateursMultiples* Evenements = nullptr;
  int Logins = 0, Delogins = 0;

private:
  TypeResultatReponseLogin FResultat;
};

// Answers to IInfosLogin but not to IInfosLoginKovalin, which is the property the dispatcher test
// relies on. The other members return fixed values, and their setters keep nothing.
class TInfosSimples : public TObjetInterfacable, public virtual IInfosLogin
{
public:
  KV_CLASSE(TInfosSimples, TObjetInterfacable)
  KV_INTERFACES(IInfosLogin)
  TInfosSimples() : TObjetInterfacable(true) {}
  std::string GetGUIDService() override { return {}; }
  void SetGUIDService(const std::string&) override {}
  TypeGenreBaseDemandee GetGenreBaseDemandee() override { return GBD_Nul; }
  void SetGenreBaseDemandee(TypeGenreBaseDemandee) override {}
  std::string GetIdentifiantBase() override { return {}; }
  void SetIdentifiantBase(const std::string&) override {}
  TypeModeDeLogin GetModeLogin() override { return ML_ModeAdministratif; }
  void SetModeLogin(TypeModeDeLogin) override {}
  TypeMethodeDeLogin GetMethodeLogin() override { return ML_Standard; }
  void SetMethodeLogin(TypeMethodeDeLogin) override {}
  TypeStatutConnexion GetStatutDemande() override { return DemandeInvite; }
  void SetStatutDemande(TypeStatutConnexion) override {}
  TypeDemandeJeton GetDemanderJeton() override { return DJ_Non; }
  void SetDemanderJeton(TypeDemandeJeton) override {}
  TGUID GetJetonLogin() override { return {}; }
  void SetJetonLogin(const TGUID&) override {}
};

}  // namespace

// The anonymous namespace is closed before this line and opened again after it, so that the macro
// expands at global scope.
KV_CLASSE_IMPL(TInfosSimples)

namespace {

TEST(ManagerGestionnairesLogin, ChoixDuGestionnaireParInterface)
{
  auto manager = NouveauRef<TManagerGestionnairesLoginClient>();
  auto kovalin = NouveauRef<TGestionnaireTest>(RRL_MotDePasseIncorrect);
  auto general = NouveauRef<TGestionnaireTest>(RRL_LoginOk);
  // The Kovalin handler is registered first, so if it is passed over the reason is its interface
  // and not its place in the list.
  manager->AjouterGestionnaire(IInfosLoginKovalin::IID, kovalin.get());
  manager->AjouterGestionnaire(IInfosLogin::IID, general.get());
  EXPECT_EQ(kovalin->Evenements, &manager->GetGestionnaireInvocateurs());

  auto infos = NouveauRef<TInfosSimples>();
  // The two handlers give different results, so RRL_LoginOk already tells which one answered; the
  // other would have given RRL_MotDePasseIncorrect. The counters confirm that the first was not
  // even tried.
  EXPECT_EQ(essai::Loguer(*manager, infos.get()), RRL_LoginOk);
  EXPECT_EQ(general->Logins, 1);
  EXPECT_EQ(kovalin->Logins, 0);
  // The logout takes no argument: it goes to the handler that performed the last login.
  manager->SeDeloguer();
  EXPECT_EQ(general->Delogins, 1);

  // Leaves only the handler whose interface the information lacks, so the next login finds nobody.
  manager->ViderGestionnaires();
  manager->AjouterGestionnaire(IInfosLoginKovalin::IID, kovalin.get());
  try
  {
    essai::Loguer(*manager, infos.get());
    // Reached only if the login did not throw; without it a silent success would pass the test.
    ADD_FAILURE() << "no handler accepted";
  }
  catch (const Exception& e)
  {
    // The message names the class of the information object, which is why TInfosSimples carries
    // the class macros.
    EXPECT_EQ(e.Message(), "Pas de gestionnaire login pour \"TInfosSimples\"");
  }
  manager->SeDeloguer();  // no current handler: nothing
  // The handler is registered but no login ever chose it, so the logout must not reach it.
  EXPECT_EQ(kovalin->Delogins, 0);
}

}  // namespace
