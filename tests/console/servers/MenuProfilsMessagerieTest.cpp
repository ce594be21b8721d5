// The configuration menu's "Gérer les profils d'envoi d'e-mails" against the stand-in of a
// server that keeps mail profiles (tools/): shown only when the connected server offers
// the service, it opens the profiles dialog on it, with the modification right while the
// entity is unlocked; without the service the action reports that it cannot be done.
#include <gtest/gtest.h>

#include <QApplication>

#include <QTimer>

#include <chrono>

#include "console/mail/FicheGestionProfilsMessagerie.h"
#include "console/servers/GestionMenuConfigurationAdminServeur.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/ServeurMessagerieSimule.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace menu_profils_messagerie_test
{
using namespace serveurs_essai;

// The connected server's services are the stand-in's; its lock is the test's.
class TServeurAvecProfils : public TServeurEtatEssai
{
public:
  using TServeurEtatEssai::TServeurEtatEssai;
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    // While Pair is null the && stops there and the answer is false, as for a server without the
    // service.
    return Pair && Pair->GetListeProxies().TryGetServiceDeGuid(AGuid, AService);
  }
  using TServeurEtatEssai::TryGetService;
  // Gives the test a direct way to change the lock state between two openings of the dialog.
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  TRef<IInterlocuteur> Pair;
};

// The simple messages, kept.
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  KV_INTERFACES(IGestionMessageSimple)
  using Heritee = TObjetInterfacable;
  TMessagesEssai() : TObjetInterfacable(true) {}
  // Keeps the text alone, in order of arrival; title, kind and buttons are ignored, so a test
  // can't check them here. Returns 1 at once, without a box that would block the run.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back(AMessage);
    return 1;
  }
  // Timed messages are not recorded: a message sent this way would leave Vus empty.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t,
                                        bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Vus;
};

class MenuProfilsMessagerie : public ::testing::Test
{
protected:
  // The order follows the dependencies: loop, wait, server, then client. A failed ASSERT leaves
  // this method and skips the test body, but TearDown still runs, hence its checks on Image and
  // Client.
  void SetUp() override
  {
    Boucle = CreerBoucleAsio();
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Serveur = std::make_unique<TServeurMessagerieSimule>(Attente.get());
    Serveur->DefinirProfils({TServeurMessagerieSimule::Profil("P2", "Vie scolaire", "smtp.college.fr"),
                             TServeurMessagerieSimule::Profil("P1", "Administration", "smtp.admin.fr")});
    Timeout = NouveauRef<TTimeoutInterlocuteur>();
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, Attente.get(), Timeout.get());
    auto point = NouveauRef<TPointDAttacheClientSocket>(
        ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(Serveur->Port())));
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), Attente.get(), fabrique.get(), 14);
    Client = NouveauRef<TInterlocuteurServiceCommunication>(0, Connecteur.get(), nullptr, false);
    Client->Connecter(true);
    // The connection is completed while waiting: each try goes through the connected peers and
    // keeps the one that is an image with the main server's attributes. It gives up after 5000.
    ASSERT_TRUE(essai::AttendreQue(Attente.get(), [&] {
      for (const auto& i : Client->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == TServeurMessagerieSimule::ATTRIBUTS_SERVEUR_PRINCIPAL) Image = i;
      return static_cast<bool>(Image);
    }, 5000)) << "the stand-in's endpoint was not declared";
    // Activation goes through Global, and TearDown deactivates with the same object. The entity
    // can't offer the profiles until this has succeeded.
    ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 5000, Image.get(), &Global)) << "the stand-in's services were not loaded";
    Entite = NouveauRef<TServeurAvecProfils>(Verrou.get(), Traitements.get(), InformationConsole().get(), false);
    Entite->Pair = Image;
    // Registered under the interface's IID, where any code in the process can find it; TearDown
    // has to remove it or the next test would meet this one's recorder.
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(NouveauRef<TPileGestionMessageSimple>(Messages.get()).get()));
  }
  // Undoes SetUp from the users down to what they use: the entity, the image, the client, the
  // server, and last the wait and its loop.
  void TearDown() override
  {
    // The observer is static and its lambda refers to locals of the test that has just ended, so
    // it goes first.
    TFicheGestionProfilsMessagerie::SetObservateurOuverture(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    Entite = nullptr;
    // Done while client and server still exist, since the image belongs to their connection.
    if (Image) Image->Desactiver(&Global);
    Image = nullptr;
    if (Client) Client->SetRoutable(false);
    Client = nullptr;
    Connecteur = nullptr;
    Serveur.reset();
    Timeout = nullptr;
    Attente = nullptr;
    // Last, because Attente was built on a raw pointer to this loop.
    Boucle.reset();
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TServeurMessagerieSimule> Serveur;
  TRef<TTimeoutInterlocuteur> Timeout;
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Client;
  TGestionnaireInvocateursMultiplesCS Global;
  TRef<IInterlocuteur> Image;
  TRef<TVerrouillageEssai> Verrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TServeurAvecProfils> Entite;
  TRef<TMessagesEssai> Messages = NouveauRef<TMessagesEssai>();
};

TEST_F(MenuProfilsMessagerie, OuvreLeDialogueSurLeServiceDuServeur)
{
  TGestionMenuConfigurationAdminServeur gestion(nullptr, Entite.get(), nullptr, Attente.get(), true);
  TAction* action = gestion.Action_GestionProfilMessagerie();
  // Update comes before the checks on visibility and caption, so that they read a state computed
  // for this server.
  ASSERT_TRUE(action->Update());
  EXPECT_TRUE(action->Visible());
  EXPECT_EQ(action->Caption(), "Gérer les profils d'envoi d'e-mails");

  // Unlocked first, then locked: the round with false expects the modification right and the round
  // with true expects it refused. The order matters to the count of calls awaited below.
  for (const bool verrouille : {false, true})
  {
    Entite->Verrouiller(verrouille);
    // Declared inside the loop so each round has to prove its own opening; the observer is
    // replaced in the next round before this variable could be used again.
    bool ouvert = false;
    TFicheGestionProfilsMessagerie::SetObservateurOuverture([&](TFicheGestionProfilsMessagerie* F) {
      ouvert = true;
      EXPECT_EQ(F->ModificationAutorisee(), !verrouille);
      // Delay 0 puts the work off until the event loop runs again, after the observer has
      // returned. With F as context, Qt drops the call if the dialog is destroyed first; F is
      // captured by value because the parameter is gone by then.
      QTimer::singleShot(0, F, [F] {
        EXPECT_EQ(F->ListeProfilsSurAccederInfoFantome(0, F->LigneDeRang(1)), "Administration");
        // A creation row at 0 or below means there is nothing to fill in, and the dialog is then
        // validated unchanged.
        if (F->LigneCreation() > 0) F->AppliquerNom(F->LigneCreation(), "Gymnase");
        F->BtnValider()->click();
      });
    });
    EXPECT_TRUE(action->Execute());
    // The profiles are read without waiting: the dialog opens once they come, and the
    // unlocked round's creation (the first) reaches the server after it.
    EXPECT_TRUE(essai::AttendreQue(Attente.get(), [&] {
      // In the first round the count goes from 0 to 1 when the creation arrives. In the second it
      // is already 1, so the opening and the closing of the dialog are what is awaited; an extra
      // call would make it 2 and the wait would fail.
      return ouvert && !QApplication::activeModalWidget() && Serveur->Appels().size() == 1u;
    }, 10000)) << verrouille;
  }
  // Only the unlocked round created its profile.
  ASSERT_EQ(Serveur->Appels().size(), 1u);
  // The middle field is empty: the new profile is sent with a name but no identifier of an
  // existing one such as P1.
  EXPECT_EQ(Serveur->Appels()[0], (TServeurMessagerieSimule::TypeAppel{"Ajouter", "", "Gymnase"}));
  EXPECT_TRUE(Messages->Vus.empty());
}

TEST_F(MenuProfilsMessagerie, SansLeServiceLActionNEstPasRealisable)
{
  // The relay itself: it offers no mail profiles.
  auto relais = NouveauRef<TServeurEtatEssai>(Verrou.get(), Traitements.get(), InformationConsole().get(), true);
  TGestionMenuConfigurationAdminServeur gestion(nullptr, relais.get(), nullptr, Attente.get(), true);
  TAction* action = gestion.Action_GestionProfilMessagerie();
  action->Update();
  // Hidden, yet the action is still executed below, to check that it refuses by itself and doesn't
  // rely on the menu hiding it.
  EXPECT_FALSE(action->Visible());
  bool ouvert = false;
  TFicheGestionProfilsMessagerie::SetObservateurOuverture([&](TFicheGestionProfilsMessagerie*) { ouvert = true; });
  action->Execute();
  EXPECT_FALSE(ouvert);
  // Equality of the whole list also checks that the message is shown once and that no other comes
  // with it.
  EXPECT_EQ(Messages->Vus, std::vector<std::string>{"Cette action n'est pas réalisable pour le moment."});
}
}  // namespace menu_profils_messagerie_test
