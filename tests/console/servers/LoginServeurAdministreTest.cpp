// The administrator's login road against a server stand-in that checks the challenge as a
// server does (one account, its salted digest, its comparison modes), and the login and
// first super-administrator dialogs driven by key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <iterator>
#include <optional>

#include "framework/application/I_InformationApplication.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/FicheCreationNouvelUtilisateur.h"
#include "console/servers/LoginServeurAdministre.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace login_serveur_administre_test
{
// One account; what it answers is checked the way a server checks it.
class ServeurEssai : public TObjetInterfacable, public virtual IServiceASAuthentification
{
  KV_CLASSE(ServeurEssai, TObjetInterfacable)
  KV_INTERFACES(IServiceASAuthentification)
public:
  ServeurEssai() : TObjetInterfacable(true)
  {
    Empreinte = CalculerEmpreinteMotDePasseLogin(TypeMotDePasseChiffre::Create(MotDePasse), Alea, true);
  }
  std::string Login = "élodie.martin";
  // Ignores case and accents, which is why "ELODIE.MARTIN" opens the account "élodie.martin". One
  // case empties it to demand an exact login.
  TCompareOptions ModeLogin{coIgnoreCase, coIgnoreNonSpace};
  std::string MotDePasse = "Secret-2026";
  TypeMotDePasseChiffre Alea = TypeMotDePasseChiffre::Create("9C41D2");
  TypeMotDePasseChiffre Empreinte;
  // Travels in the encrypted authentication answer. The tests compare it with what the channel was
  // asked to activate.
  TBytes Secret = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  bool RefuserTentatives = false;
  bool ClefFausse = false;              // answers under a key that is not the account's
  std::string RefusSeLoguer;            // SeLoguer refuses with it when set
  TBytes ReponseSilencieuse;            // AuthentificationNecessaire's answer
  TGUID Jeton = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
  // Counts the calls of SeLoguer, refused ones included.
  int Logins = 0;

  TBytes AuthentificationNecessaire(bool, TBytes& ADonneesOpaques) override
  {
    ADonneesOpaques = {9, 9, 9};
    // Empty by default, which the console reads as "a password is needed". Filled with an
    // encrypted answer, it opens the login without one.
    return ReponseSilencieuse;
  }
  TBytes InitialiserLogin() override
  {
    if (RefuserTentatives) return {};
    // Eight fixed bytes followed by the attempt number, so the first block ends in 1 and the
    // second in 2. An answer prepared for an earlier block no longer matches. The block is kept
    // because the next two calls compare against it.
    FBloc = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, static_cast<std::uint8_t>(++FCompteur)};
    return FBloc;
  }
  TypeReponseIdentificationUtilisateur IdentifierUtilisateur(TBytes& AOpaque, const TBytes& AReponse) override
  {
    TBytes clair;
    // Three conditions: the opaque data comes back unchanged, the answer decrypts under the
    // login's key, and the clear text is the block that was sent. The outcome is only stored; the
    // reply below is the same for a known and an unknown login, and the refusal comes in the next
    // call.
    FIdentifie = AOpaque == FBloc && CreerChiffreurDefiIdentification(TypeLoginChiffre::Create(Login))->TenterDechiffrer(AReponse, clair) &&
                 clair == FBloc;
    TypeReponseIdentificationUtilisateur r;
    // The console needs these modes and the salt to derive the same key as the server from what
    // was typed. The password mode ignores case, so "SECRET-2026" is accepted for "Secret-2026".
    r.ModeComparaisonLogin = ModeLogin;
    r.ModeComparaisonMotDePasse = TCompareOptions{coIgnoreCase, coIgnoreNonSpace};
    r.AleaPourEmpreinteMotDePasse = Alea.EnHexa();
    return r;
  }
  TBytes AuthentifierUtilisateur(TBytes& AOpaque, const TBytes& AReponse) override
  {
    // The key depends on the login, its comparison mode and the salted digest. A wrong password
    // gives the console another key, and its answer does not decrypt here.
    TRef<IChiffreur> c = CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create(Login), ModeLogin, Empreinte);
    TBytes clair;
    // An unknown login and a wrong password leave by the same empty answer, which is why both
    // cases of the table expect the same message.
    if (!FIdentifie || AOpaque != FBloc || !c->TenterDechiffrer(AReponse, clair) || clair != FBloc) return {};
    TypeReponseAuthentificationASUtilisateur r;
    r.IdentUtilisateur = 42;
    r.SecretChiffrement = Secret;
    // Swapped only after the console's answer has been verified. The console then receives a reply
    // it cannot read under the account's key, and this is the case where it declares the server
    // not authentic.
    if (ClefFausse) c = CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("autre"));
    // Normally encrypted with the cipher that has just opened the console's answer. Being able to
    // read it proves to the console that the server knows the digest too.
    return c->Chiffrer(ReponseAuthentificationEnBytes(r));
  }
  bool SeLoguer(const TBytes&, TGUID& AJeton, std::string& AMessageRefus) override
  {
    // Counted before the refusal is decided, so refused calls are included.
    ++Logins;
    if (!RefusSeLoguer.empty())
    {
      AMessageRefus = RefusSeLoguer;
      return false;
    }
    AJeton = Jeton;
    return true;
  }
  TypeModeDeverrouillageSpecialHebergement GetModeDeverrouillageSpecialHebergement() override { return MDSH_Aucun; }
  TypeEtatBaseUtilisateurPrete BaseUtilisateursPrete() override { return EBUP_Prete; }

private:
  TBytes FBloc;
  int FCompteur = 0;
  // Carries the verdict of IdentifierUtilisateur to AuthentifierUtilisateur, which refuses when it
  // is false. The calls must therefore come in that order.
  bool FIdentifie = false;
};
KV_CLASSE_IMPL(ServeurEssai)

class JetonEssai : public TObjetInterfacable, public virtual IMemorisationJetonLogin
{
  KV_CLASSE(JetonEssai, TObjetInterfacable)
  KV_INTERFACES(IMemorisationJetonLogin)
public:
  JetonEssai() : TObjetInterfacable(true) {}
  // Optional so that a test can tell a token never stored from a stored one. GetJeton hides the
  // difference by giving a default TGUID.
  std::optional<TGUID> Jeton;
  void AffecterJeton(const TGUID& AJeton) override { Jeton = AJeton; }
  void EffacerJeton() override { Jeton.reset(); }
  TGUID GetJeton() override { return Jeton.value_or(TGUID()); }
};
KV_CLASSE_IMPL(JetonEssai)

// Notes the messages shown.
class MessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(MessagesNotes, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
public:
  MessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*, bool, bool,
                               std::uint8_t, std::uint8_t) override
  {
    // Only the text is kept; the title is dropped, so expected messages are written without one.
    Messages.push_back(AMessage);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool, std::uint8_t,
                                        std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};
KV_CLASSE_IMPL(MessagesNotes)

// An entity whose only service is the stand-in: the login road calls it through the entity's state.
class EntiteEssai : public serveurs_essai::TServeurEtatEssai
{
public:
  EntiteEssai(ServeurEssai* AServeur, IGestionTraitementDiffere* ATraitements)
      : TServeurEtatEssai(nullptr, ATraitements, serveurs_essai::InformationConsole().get(), true), FServeur(AServeur)
  {
  }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    // An entity built with a null server offers no service at all, which the silent route test
    // uses. Any other identifier is refused as well.
    if (!FServeur || AGuid != IServiceASAuthentification::IID) return false;
    // The cast first selects the interface that was asked for, so the IInterface handed back is
    // reached through it.
    AService = TRef<IInterface>(static_cast<IServiceASAuthentification*>(FServeur.get()));
    return true;
  }
  TRef<ServeurEssai> FServeur;
};

// Runs the login road and the dialogs without a network. Canal ties the pieces together: it leads
// to ServeurEssai through the entity's state, stores the token in Jeton and reports the encryption
// secret in SecretActive. Loguer and Necessaire turn the asynchronous answers into ordinary return
// values, so the tests read in sequence. SetUp may be called again within one test and rebuilds
// all of these except Traitements.
class LoginAS : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Serveur = NouveauRef<ServeurEssai>();
    Jeton = NouveauRef<JetonEssai>();
    // Needed because the password test calls SetUp once per case: a secret left by a successful
    // case would spoil the checks of the next.
    SecretActive.reset();
    Entite = NouveauRef<EntiteEssai>(Serveur.get(), Traitements.get());
    Canal = TypeCanalLoginAS{};
    // Points into Entite, so the entity has to stay alive as long as the channel is used. SetUp
    // sets it anew each time it replaces the entity.
    Canal.Etat = &Entite->TGestionServeurAdministre::Etat();
    Canal.MemorisationJeton = Jeton.get();
    // Stands where the transport would change its key and only notes the secret. An empty
    // SecretActive thus means that no change of key was requested.
    Canal.ActiverChiffrement = [this](const TBytes& ASecret) { SecretActive = ASecret; };
    Messages = NouveauRef<MessagesNotes>();
    Pile = NouveauRef<TPileGestionMessageSimple>(Messages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
  }
  void TearDown() override
  {
    Entite = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }
  // The road's answer, awaited while the loop turns: the result, or the failure raised.
  std::optional<TypeResultatLoginAS> Loguer(const std::string& ALogin, const std::string& AMotDePasse)
  {
    bool fini = false;
    std::optional<TypeResultatLoginAS> resultat;
    std::exception_ptr erreur;
    LoguerAvecMotDePasseAS(Canal, ALogin, AMotDePasse, [&](const TypeResultatLoginAS* AResultat, std::exception_ptr AErreur) {
      // The flag is kept apart from the result because a failure also ends the wait. The result is
      // copied out, since the callback receives only a pointer to it.
      fini = true;
      if (AResultat) resultat = *AResultat;
      erreur = AErreur;
    });
    EXPECT_TRUE(::attente_qt::AttendreQue([&] { return fini; }, 5000)) << "the login did not answer";
    // Raised again in the test's own flow, so that callers can catch it by type as if the login
    // were synchronous.
    if (erreur) std::rethrow_exception(erreur);
    return resultat;
  }
  // true when a password is needed; otherwise AResultat holds the silent login's result.
  bool Necessaire(const TypeCanalLoginAS& ACanal, TypeResultatLoginAS& AResultat)
  {
    // Optional so that the wait can tell "not answered yet" from the answer false.
    std::optional<bool> necessaire;
    AuthentificationNecessaireAS(ACanal, false, [&](bool ANecessaire, const TypeResultatLoginAS& AReponse) {
      necessaire = ANecessaire;
      AResultat = AReponse;
    });
    EXPECT_TRUE(::attente_qt::AttendreQue([&] { return necessaire.has_value(); }, 5000)) << "no answer";
    return necessaire.value_or(false);
  }

  TRef<ServeurEssai> Serveur;
  TRef<JetonEssai> Jeton;
  TRef<MessagesNotes> Messages;
  TRef<TPileGestionMessageSimple> Pile;
  // Created with the fixture and not by SetUp, so the entities built one after another share it.
  // Declared before Entite, it is also destroyed after it.
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<EntiteEssai> Entite;
  TypeCanalLoginAS Canal;
  std::optional<TBytes> SecretActive;
};

// Each row of the table runs in a fixture of its own and compares three things: the kind of
// outcome, the exact message, and what was left behind. Success must store the token and activate
// the secret; in the other outcomes no token may be stored.
TEST_F(LoginAS, MotDePasse)
{
  enum Issue
  {
    // Told apart by exception type: none for Reussite, ESAEchecAuthentification for Echec, and any
    // other std::exception for Autre.
    Reussite,
    Echec,
    Autre
  };
  struct Cas
  {
    const char* nom;
    std::string login, motDePasse;
    std::function<void(ServeurEssai&)> preparer;
    Issue issue;
    std::string message;
  };
  const std::string refusTemporaire = "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard."
                                      "\r\nAprès trois échecs, le serveur refuse les tentatives de ce poste pendant 3 minutes, "
                                      "puis deux fois plus longtemps à chaque nouveau blocage (30 minutes au plus).";
  const std::string nonAuthentique = "Ce serveur n'est pas authentique, veuillez contacter votre administrateur.";
  const Cas cas[] = {
      {"tel quel", "élodie.martin", "Secret-2026", nullptr, Reussite, ""},
      {"capitales et sans accents", "ELODIE.MARTIN", "Secret-2026", nullptr, Reussite, ""},
      {"mot de passe sans casse", "Élodie.Martin", "SECRET-2026", nullptr, Reussite, ""},
      {"mauvais mot de passe", "élodie.martin", "secret-2025", nullptr, Echec, "Identifiant ou mot de passe incorrect"},
      {"inconnu", "paul", "Secret-2026", nullptr, Echec, "Identifiant ou mot de passe incorrect"},
      {"casse exigée par le serveur", "Élodie.Martin", "Secret-2026", [](ServeurEssai& S) { S.ModeLogin = {}; }, Echec,
       "Identifiant ou mot de passe incorrect"},
      {"refus de SeLoguer", "élodie.martin", "Secret-2026", [](ServeurEssai& S) { S.RefusSeLoguer = "Compte désactivé"; }, Echec,
       "Compte désactivé"},
      {"tentatives refusées", "élodie.martin", "Secret-2026", [](ServeurEssai& S) { S.RefuserTentatives = true; }, Autre,
       refusTemporaire},
      {"serveur non authentique", "élodie.martin", "Secret-2026", [](ServeurEssai& S) { S.ClefFausse = true; }, Autre, nonAuthentique},
  };
  for (const Cas& c : cas)
  {
    // The framework has already called SetUp once and will call TearDown at the end. Taking down
    // before setting up again keeps the pairs matched.
    TearDown();
    SetUp();
    // Must come after SetUp, which replaces Serveur. Rows that give nullptr hold an empty function
    // and keep the default account.
    if (c.preparer) c.preparer(*Serveur);
    std::optional<TypeResultatLoginAS> r;
    Issue issue = Reussite;
    std::string message;
    try
    {
      r = Loguer(c.login, c.motDePasse);
    }
    catch (const ESAEchecAuthentification& E)
    {
      // The specific type is caught before the general one; the other way round, an authentication
      // failure would be counted as Autre.
      issue = Echec;
      message = E.what();
    }
    catch (const std::exception& E)
    {
      issue = Autre;
      message = E.what();
    }
    EXPECT_EQ(issue, c.issue) << c.nom;
    EXPECT_EQ(message, c.message) << c.nom;
    if (c.issue == Reussite && r)
    {
      EXPECT_EQ(r->IdentUtilisateur, 42u) << c.nom;
      EXPECT_EQ(r->Jeton, Serveur->Jeton) << c.nom;
      EXPECT_EQ(Jeton->Jeton, Serveur->Jeton) << c.nom;
      // Compares an optional with plain bytes: it holds only if a secret was activated and is the
      // one the server sent.
      EXPECT_EQ(SecretActive, Serveur->Secret) << c.nom;
    }
    else
      EXPECT_FALSE(Jeton->Jeton) << c.nom;
    // The channel changes key only with a proven answer.
    if (c.issue == Autre)
    {
      // Echec is left out because it covers two situations: a wrong password, refused before the
      // server has proved anything, and a refusal by SeLoguer, which comes after that proof.
      EXPECT_FALSE(SecretActive) << c.nom;
    }
  }
}

// Goes through the answers of the silent route on one channel, from no answer to a readable one,
// an unreadable one and a refused one. The order matters: the steps share the server, the messages
// and the secret, which is reset where a later check needs it.
TEST_F(LoginAS, RouteSilencieuse)
{
  TypeReponseAuthentificationASUtilisateur reponse;
  reponse.IdentUtilisateur = 0xFFFFFFFE;
  reponse.NecessiteCreationSuperAdministrateur = true;
  reponse.SecretChiffrement = {7, 7, 7};
  // The answer is encrypted here with the built-in default key, the one that reads it as long as
  // CleReponse has not been filled.
  const TBytes cleDefaut(std::begin(cCleReponseAuthentificationParDefaut), std::end(cCleReponseAuthentificationParDefaut));
  const TBytes chiffree = CreerChiffreurAesCbc(cleDefaut)->Chiffrer(ReponseAuthentificationEnBytes(reponse));

  TypeResultatLoginAS r;
  // Empty answer: a password is needed.
  EXPECT_TRUE(Necessaire(Canal, r));
  // SeLoguer must not be called when there is no answer to log in with.
  EXPECT_EQ(Serveur->Logins, 0);

  // No service: nothing to ask.
  TypeCanalLoginAS sansService;
  // False means only that no password is to be asked. It is the answer for a channel without a
  // state, for an entity without the service just below, and for a silent login that succeeds.
  EXPECT_FALSE(Necessaire(sansService, r));
  TRef<EntiteEssai> sansAuthentification = NouveauRef<EntiteEssai>(nullptr, Traitements.get());
  sansService.Etat = &sansAuthentification->TGestionServeurAdministre::Etat();
  EXPECT_FALSE(Necessaire(sansService, r));

  Serveur->ReponseSilencieuse = chiffree;
  ASSERT_FALSE(Necessaire(Canal, r));
  EXPECT_EQ(r.IdentUtilisateur, 0xFFFFFFFEu);
  EXPECT_TRUE(r.NecessiteCreationSuperAdministrateur);
  EXPECT_EQ(SecretActive, TBytes({7, 7, 7}));
  EXPECT_EQ(Jeton->Jeton, Serveur->Jeton);

  // Another key in the console's settings: the answer does not read, a password is asked.
  SecretActive.reset();
  // Sixteen bytes is a valid AES key length, so the failure comes from the key's value and not
  // from its size.
  Canal.CleReponse = TBytes(16, 0xAB);
  EXPECT_TRUE(Necessaire(Canal, r));
  EXPECT_FALSE(SecretActive);

  // SeLoguer refuses: its text is shown, a password is needed.
  Canal.CleReponse.clear();
  // The key was cleared again just above so that the answer is readable; otherwise the route would
  // stop before SeLoguer and its refusal would never be seen.
  Serveur->RefusSeLoguer = "Base en maintenance";
  EXPECT_TRUE(Necessaire(Canal, r));
  // The messages have accumulated since the start of the test, so this single entry also shows
  // that the unreadable answer was passed over without a message.
  EXPECT_EQ(Messages->Messages, std::vector<std::string>({"Base en maintenance"}));
}

// --- dialogs --------------------------------------------------------------

// Runs AAction on the dialog once it is shown.
template <class D>
void Piloter(std::function<void(D*)> AAction)
{
  // Has to be called before the dialog is opened, because the opening call returns only once the
  // dialog is closed. The observer posts the action to the event loop, which the open dialog keeps
  // turning. AAction is captured by value since Piloter has returned by then, and the dialog as
  // context drops the action if it is destroyed first.
  D::SetObservateurOuverture([AAction](D* ADialogue) {
    QTimer::singleShot(0, ADialogue, [ADialogue, AAction] {
      ::attente_qt::AttendreQue([&] { return ADialogue->isVisible() && QApplication::focusWidget() != nullptr; }, 5000);
      AAction(ADialogue);
    });
  });
}

// The driver makes two refused attempts, each wrong in one field only, and then a valid one. The
// call to DemanderIdentification stays blocked meanwhile, so the results are checked after it.
TEST_F(LoginAS, DialogueIdentification)
{
  std::vector<std::string> etapes;
  Piloter<TDlgVerificationMDP>([&](TDlgVerificationMDP* D) {
    EXPECT_EQ(D->Caption(), "Identification");
    EXPECT_FALSE(D->LabelExplication()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), D->EditMotDePasse()) << "login given: the password has the focus";
    EXPECT_EQ(D->PUserName()->text(), "admin");
    // A login of spaces is refused with the login message.
    D->PUserName()->clear();
    QTest::keyClicks(D->PUserName(), "   ");
    // A password is typed so that the login of spaces is the only reason for the refusal.
    QTest::keyClicks(D->EditMotDePasse(), "pw");
    QTest::mouseClick(D->BtnOK(), Qt::LeftButton);
    EXPECT_TRUE(D->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), D->PUserName());
    // Enter in the login goes to the password, which is then required.
    D->PUserName()->clear();
    QTest::keyClicks(D->PUserName(), "Élodie");
    // Return in the login only moves the focus; it does not validate. Return in the password, at
    // the end, does.
    QTest::keyClick(D->PUserName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), D->EditMotDePasse());
    // Removes the "pw" of the first attempt, so that the missing password is now the only fault.
    D->EditMotDePasse()->clear();
    QTest::mouseClick(D->BtnOK(), Qt::LeftButton);
    EXPECT_TRUE(D->isVisible());
    QTest::keyClicks(D->EditMotDePasse(), " s3cret ");
    QTest::keyClick(D->EditMotDePasse(), Qt::Key_Return);
  });
  std::string login, motDePasse;
  EXPECT_TRUE(DemanderIdentification({}, {}, "admin", login, motDePasse));
  EXPECT_EQ(login, "Élodie");
  EXPECT_EQ(motDePasse, " s3cret ") << "returned as typed";
  // One message per refused attempt, in that order, and none for the valid one.
  EXPECT_EQ(Messages->Messages, std::vector<std::string>({"La saisie de votre identifiant est obligatoire",
                                                          "La saisie du mot de passe est obligatoire"}));

  // Without a login the login edit has the focus; Escape or Cancel answers false.
  Piloter<TDlgVerificationMDP>([&](TDlgVerificationMDP* D) {
    EXPECT_EQ(D->Caption(), "Titre");
    EXPECT_TRUE(D->LabelExplication()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), D->PUserName());
    QTest::mouseClick(D->BtnCancel(), Qt::LeftButton);
  });
  EXPECT_FALSE(DemanderIdentification("Titre", "Pourquoi", "", login, motDePasse));
  // The observer belongs to the dialog class and outlives the test, and its action was written for
  // this test's dialog. It is removed so that a dialog opened later is not driven by it.
  TDlgVerificationMDP::SetObservateurOuverture(nullptr);
}

// Separates two levels of checking: the OK button is enabled once every field is filled and the
// passwords agree, while the rules on length and content apply only when it is clicked.
TEST_F(LoginAS, DialoguePremierSuperAdministrateur)
{
  const TypeOptionsGenerationMotDePasse options{OGMDP_AvecAuMoinsUnChiffre, OGMDP_AvecAuMoinsUneLettre};
  Piloter<TFicheCreationNouvelUtilisateur>([&](TFicheCreationNouvelUtilisateur* F) {
    EXPECT_EQ(F->Caption(), "Création d'un superadministrateur");
    EXPECT_EQ(QApplication::focusWidget(), F->EditNom());
    EXPECT_EQ(F->LblMotDePasse()->Caption(), "Saisie du mot de passe (au moins 8 caractères ) :");
    struct Etape
    {
      QLineEdit* edit;
      const char* texte;
      bool valideApres;
    };
    // The button must stay disabled after every step. The login is typed in two parts, "e" then
    // "m", and the last step fills the final field with "abd" against "abc", so only the mismatch
    // still holds the button back.
    const Etape etapes[] = {
        {F->EditNom(), " Martin ", false},  {F->EditPrenom(), "Élodie", false}, {F->EditLogin(), "e", false},
        {F->EditLogin(), "m", false},       {F->EditMotDePasse(), "abc", false}, {F->EditMotDePasseConf(), "abd", false},
    };
    EXPECT_FALSE(F->BtnOK()->isEnabled());
    for (const Etape& e : etapes)
    {
      QTest::keyClicks(e.edit, e.texte);
      EXPECT_EQ(F->BtnOK()->isEnabled(), e.valideApres) << e.texte;
    }
    // Turns "abd" into "abc". This single correction enables the button, although the password is
    // still too short and has no digit.
    QTest::keyClick(F->EditMotDePasseConf(), Qt::Key_Backspace);
    QTest::keyClicks(F->EditMotDePasseConf(), "c");
    EXPECT_TRUE(F->BtnOK()->isEnabled()) << "every field filled, the two passwords equal";
    // Too short and no digit: the dialog stays, the rules say why.
    QTest::mouseClick(F->BtnOK(), Qt::LeftButton);
    EXPECT_TRUE(F->isVisible());
    // Exactly 8 characters with letters and one digit: the shortest password that meets the
    // minimum of 8 and both options.
    F->EditMotDePasse()->setText("abcdefg1");
    F->EditMotDePasseConf()->setText("abcdefg1");
    QTest::mouseClick(F->BtnOK(), Qt::LeftButton);
  });
  std::string nom = "", prenom;
  TypeLoginChiffre login;
  TypeMotDePasseChiffre motDePasse;
  EXPECT_TRUE(SaisirNouvelUtilisateur("Création d'un superadministrateur", "Explication", options, 8, CreerInformationApplicationConsole().get(), nom, prenom, login,
                                      motDePasse));
  // The name was typed as " Martin " and comes back without the spaces around it.
  EXPECT_EQ(nom, "Martin");
  EXPECT_EQ(prenom, "Élodie");
  EXPECT_EQ(login.Valeur(), "em");
  EXPECT_EQ(motDePasse.Valeur(), "abcdefg1");
  // Withdrawn for the same reason as in the identification test, all the more as this driver uses
  // the options, a local of the test's flow.
  TFicheCreationNouvelUtilisateur::SetObservateurOuverture(nullptr);
}
}  // namespace login_serveur_administre_test
