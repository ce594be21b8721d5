// A relay's main-server link and publication as the console holds and shows them: the two
// companions and their screens over an entity whose relay services are in-process stand-ins
// recording every call (the end-to-end cases against `ponteral -svc` are in
// ConsoleRelaisLienTest.cpp). Messages are recorded instead of shown.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/FrameASChoixServeur.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/support/Attendre.h"

using namespace serveurs_essai;

namespace lien_et_publication_relais_test
{
// The simple messages, recorded; questions get Reponse.
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesVus, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesVus() : TObjetInterfacable(true) {}
  // Records the box, then lets the test act while it counts as open, and only then answers. The
  // order matters: the action finds the message already in Vus, and the caller gets its answer
  // after whatever the action changed, as with a box that runs its own loop.
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string& T, std::uint8_t G, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    // The last field is true here and false for the timed messages, so a test can tell through
    // which of the two methods a message came.
    Vus.push_back({M, T, G, 0, true});
    // The member is emptied before the action is called. A second message raised from within the
    // action therefore doesn't run it again, and a test that needs it for the next box must set it
    // again.
    if (PendantLeMessage) std::exchange(PendantLeMessage, nullptr)();
    return G == GMS_Question ? Reponse : 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string& M, const std::string& T, std::int64_t, std::uint8_t G,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    // A timed message is recorded too, but it never runs PendantLeMessage and answers 1 whatever
    // its kind.
    Vus.push_back({M, T, G, 0, false});
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<essai_saisies::TMessageVu> Vus;
  // Questions are accepted unless a test says otherwise. The stop with users connected relies on
  // this default to reach its second call.
  std::int32_t Reponse = RMS_Oui;
  // Run once while the next box is shown, as what a real box's own loop serves meanwhile.
  std::function<void()> PendantLeMessage;
};
KV_CLASSE_IMPL(TMessagesVus)

// The relay's link service: the values the test sets, every call written down.
class TServiceLienEssai : public TObjetInterfacable, public virtual IServiceASConnexionServeurSecondaire
{
  KV_CLASSE(TServiceLienEssai, TObjetInterfacable)
  KV_INTERFACES(IServiceASConnexionServeurSecondaire)
  TServiceLienEssai() : TObjetInterfacable(true) {}
  // Answers with the values of the moment. A test can change Parametres or Etat between two
  // refreshes and see whether the companion really read them again.
  TypeParametresConnexion GetParametresConnexion() override { return Parametres; }
  TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() override { return Etat; }
  void InitialiserParametres() override { Appels.push_back("InitialiserParametres"); }
  void SetAdresseIpServeur(const std::string& AAdresse) override
  {
    // The call is noted before the refusal is raised, and the value stored after it. A refused
    // change thus appears in Appels while Parametres keeps the previous address, which a later
    // refresh brings back.
    Appels.push_back("SetAdresseIpServeur " + AAdresse);
    if (!Refus.empty()) throw Exception(Refus);
    Parametres.AdresseIp = AAdresse;
  }
  void SetPortTcpServeur(std::uint16_t APort) override
  {
    Appels.push_back("SetPortTcpServeur " + std::to_string(APort));
    if (!Refus.empty()) throw Exception(Refus);
    Parametres.PortTcp = APort;
  }
  // Notes the login and the password as Valeur() gives them, so a test can compare plain text.
  // Etat is left alone: after an accepted call the link still reads as not connected unless the
  // test sets it.
  void SeConnecterAuServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse) override
  {
    Appels.push_back("SeConnecterAuServeur " + ALogin.Valeur() + " " + AMotDePasse.Valeur());
    if (!Refus.empty()) throw Exception(Refus);
  }
  void SeDeconnecterDuServeur() override { Appels.push_back("SeDeconnecterDuServeur"); }

  TypeParametresConnexion Parametres;
  TypeInfosEtatConnexionServeur Etat;
  // While not empty, this text is thrown by both setters and by the connection, call after call,
  // until the test clears it. Reads and the disconnection ignore it.
  std::string Refus;
  std::vector<std::string> Appels;
};
KV_CLASSE_IMPL(TServiceLienEssai)

// The relay's publication service; MettreEnService and ArreterMiseEnService raise the
// queued refusals first, one per call.
class TServicePublicationEssai : public TObjetInterfacable, public virtual IServiceASPublicationZororo
{
  KV_CLASSE(TServicePublicationEssai, TObjetInterfacable)
  KV_INTERFACES(IServiceASPublicationZororo)
  TServicePublicationEssai() : TObjetInterfacable(true) {}
  TypeParametresPublication GetParametresPublication() override { return Parametres; }
  // The UDP switch, the UDP port and the multicast address are stored without looking at Refus.
  void SetActiverUDP(bool AActiver) override
  {
    Appels.push_back(std::string("SetActiverUDP ") + (AActiver ? "1" : "0"));
    Parametres.ActiverUDP = AActiver;
  }
  void SetPortUDP(std::uint16_t APort) override
  {
    Appels.push_back("SetPortUDP " + std::to_string(APort));
    Parametres.PortUDP = APort;
  }
  void SetAdresseGroupeMulticastIPV4(const std::string& AAdresse) override
  {
    Appels.push_back("SetAdresseGroupeMulticastIPV4 " + AAdresse);
    Parametres.AdresseGroupeMulticastIPV4 = AAdresse;
  }
  void SetPortTCP(std::uint16_t APort) override
  {
    Appels.push_back("SetPortTCP " + std::to_string(APort));
    // SetPortTCP is the one setter here that can refuse. The throw comes before the assignment, so
    // the relay keeps its old port.
    if (!Refus.empty()) throw Exception(Refus);
    Parametres.PortTCP = APort;
  }
  // Noted but not stored: a later read of the parameters won't show this address.
  void SetAdresseEcoute(const std::string& AAdresse) override { Appels.push_back("SetAdresseEcoute " + AAdresse); }
  void InitialiserParametres() override
  {
    Appels.push_back("InitialiserParametres");
    // 7000 differs from the ports the tests set or type (7001, 8443, 9000), so seeing it on the
    // screen proves that the values were read again after the reset.
    Parametres.PortTCP = 7000;
  }
  // The queued refusal is raised before Etat changes, so a refused start leaves the relay in the
  // state it had. ArreterMiseEnService follows the same order.
  void MettreEnService(const TypeContexteActivation& AContexte) override
  {
    Appels.push_back("MettreEnService " + std::to_string(AContexte.Drapeaux));
    Lever();
    Etat.Actif = true;
  }
  void ArreterMiseEnService(const TypeContexteDesactivation& AContexte) override
  {
    // Writes the reason as a number and the client check as a word. A checked stop for reason 4
    // gives "ArreterMiseEnService 4 verifier", and the same stop without the check
    // "ArreterMiseEnService 4 sans".
    Appels.push_back("ArreterMiseEnService " + std::to_string(AContexte.Motif) + " " +
                     (AContexte.VerifierClients ? "verifier" : "sans"));
    Lever();
    Etat.Actif = false;
  }
  TypeInfosEtatServeur GetInfosEtatServeur() override { return Etat; }

  TypeParametresPublication Parametres;
  TypeInfosEtatServeur Etat;
  std::string Refus;
  // One entry is used up per start or stop. With a single entry the first call fails and a retry
  // succeeds, which is how the tests tell a retry from a plain failure. Refus, by contrast, lasts
  // until cleared.
  std::vector<std::function<void()>> Refusals;
  std::vector<std::string> Appels;

private:
  // Raises the oldest queued refusal, or does nothing when the queue is empty.
  void Lever()
  {
    if (Refusals.empty()) return;
    // Copied out and removed from the queue before being called. The call is expected to throw, so
    // an erase placed after it would be skipped and the same refusal would meet each retry.
    auto lever = Refusals.front();
    Refusals.erase(Refusals.begin());
    lever();
  }
};
KV_CLASSE_IMPL(TServicePublicationEssai)

// A relay entity whose services are the stand-ins while Disponible; its connection action
// is the test's.
class TRelaisEssai : public TServeurEtatEssai
{
public:
  using TServeurEtatEssai::TServeurEtatEssai;
  bool EstConnecte() override { return Connecte; }
  // Turning Disponible off hides the services at once while the map keeps them, so a test can make
  // the relay unreachable without rebuilding anything.
  bool ServiceDisponible(const TGUID& AGuid) override { return Disponible && Services.count(AGuid) != 0; }
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override
  {
    // A missing service returns false and leaves AService as it was. The check also keeps the
    // operator[] below from adding an empty entry for an unknown identifier.
    if (!ServiceDisponible(AGuid)) return false;
    AService = Services[AGuid];
    return true;
  }
  using TServeurEtatEssai::TryGetService;
  // Counts the request and answers within the call, without a dialog. What follows the unlock has
  // its answer before Deverrouiller returns.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    ++Deverrouillages;
    if (ASuite) ASuite(DeverrouillageAccepte);
  }
  // Gives the action the test's label and enabled state, which is how the screen's button comes to
  // read "Se connecter".
  void ActionPrincipaleUpdate(TAction* AAction) override
  {
    AAction->SetCaption(Libelle);
    AAction->SetEnabled(ActionActive);
  }
  void ActionPrincipaleExecute(TAction*) override { ++ExecutionsAction; }

  std::unordered_map<TGUID, TRef<IInterface>, THachageGUID> Services;
  bool Connecte = true;
  bool Disponible = true;
  bool DeverrouillageAccepte = true;
  int Deverrouillages = 0;
  std::string Libelle = "Se connecter";
  bool ActionActive = true;
  int ExecutionsAction = 0;
};

class LienEtPublicationRelais : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The recorder goes on the pile and the pile is registered before the entity exists, so a
    // message raised from its creation on would already find it.
    Pile->Empiler(Messages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
    Relais = NouveauRef<TRelaisEssai>(Verrou.get(), Traitements.get(), InformationConsole().get(), false);
    // An administrator's console: the publication's parameters are read after a login only.
    Relais->Verrouiller(false);
    Relais->Services[IServiceASConnexionServeurSecondaire::IID] = TRef<IInterface>(Lien.get());
    Relais->Services[IServiceASPublicationZororo::IID] = TRef<IInterface>(Publication.get());
    // The companions are created on the entity and kept here as plain pointers. They stop being
    // valid when Relais is released, and a test that replaces the entity must create them again.
    GestionLien = Nouveau<TGestionASConnexionServeurSecondaire>(Relais.get());
    GestionPublication = Nouveau<TGestionASPublicationZororo>(Relais.get());
    // Called for each login dialog that opens. The proposed login is read at once, before this
    // code types over it. Typing and clicking wait for a zero timer, so they run in an event loop
    // after the observer has returned. The dialog is the timer's context: if it is destroyed
    // first, the timer does nothing.
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      LoginsProposes.push_back(D->PUserName()->text().toStdString());
      QTimer::singleShot(0, D, [this, D] {
        // An empty MotDePasse stands for a user who cancels. That is the fixture's starting state,
        // so a test must fill it in to have the dialog confirmed.
        if (MotDePasse.empty())
        {
          D->BtnCancel()->click();
          return;
        }
        D->PUserName()->setText(QString::fromStdString(Login));
        D->EditMotDePasse()->setText(QString::fromStdString(MotDePasse));
        D->BtnOK()->click();
      });
    });
  }
  // Needs a live Relais, so a test that releases the entity has to put another one in place before
  // it ends.
  void TearDown() override
  {
    // The observer holds a pointer to this fixture and is set on the dialog class, not on one
    // dialog. Left in place, it would run on a destroyed fixture when a later test opens a login.
    TDlgVerificationMDP::SetObservateurOuverture(nullptr);
    // The collection control is a local of one test. If an ASSERT ends that test early, its own
    // detaching is skipped, and this call does it before the entity is released.
    Relais->SetControleCollection(nullptr);
    // Released while the message pile is still registered, so a message raised during the entity's
    // destruction would still have somewhere to go.
    Relais = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }
  // Keeps the texts alone, in the order shown, so that one comparison checks both their number and
  // their content.
  std::vector<std::string> TextesVus()
  {
    std::vector<std::string> r;
    for (const auto& m : Messages->Vus) r.push_back(m.Texte);
    return r;
  }

  TRef<TPileGestionMessageSimple> Pile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVus> Messages = NouveauRef<TMessagesVus>();
  TRef<TVerrouillageEssai> Verrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TServiceLienEssai> Lien = NouveauRef<TServiceLienEssai>();
  TRef<TServicePublicationEssai> Publication = NouveauRef<TServicePublicationEssai>();
  // Declared after Verrou and Traitements, of which it is handed plain pointers: members are
  // destroyed in reverse order, so those two outlive it.
  TRef<TRelaisEssai> Relais;
  TGestionASConnexionServeurSecondaire* GestionLien = nullptr;  // the entity owns both
  TGestionASPublicationZororo* GestionPublication = nullptr;
  int Dialogues = 0;
  std::vector<std::string> LoginsProposes;
  // What the automatic dialog types. Login counts only when MotDePasse is filled in.
  std::string Login, MotDePasse;
};
}  // namespace lien_et_publication_relais_test
using namespace lien_et_publication_relais_test;

TEST_F(LienEtPublicationRelais, CompagnonsEnregistresEtLusAuRafraichissement)
{
  // SetUp did no more than create the companions on the entity, so finding them here shows that
  // their creation is enough to register them.
  EXPECT_EQ(Relais->GetObjet<TGestionASConnexionServeurSecondaire>(), GestionLien);
  EXPECT_EQ(Relais->GetObjet<TGestionASPublicationZororo>(), GestionPublication);
  // Nothing read before the first refresh.
  EXPECT_EQ(GestionLien->GetAdresseIp(), "");
  EXPECT_EQ(GestionLien->GetPortTcp(), 0);
  EXPECT_FALSE(GestionPublication->EtatServeur().Actif);

  Lien->Parametres = {"serveur.lycee", 4443};
  Lien->Etat.Actif = true;
  Lien->Etat.Connecte = true;
  Publication->Etat.Actif = true;
  Publication->Parametres.PortTCP = 7001;
  // The entity's refresh runs the data refreshables.
  Relais->SetActualisationActive(true);
  // Goes through the entity's refresh service rather than the companions' own Actualiser, which
  // proves that both are hooked to it. The values set just above differ from the initial ones
  // checked before.
  Relais->ServiceActualisation().Actualiser(true);
  EXPECT_EQ(GestionLien->GetAdresseIp(), "serveur.lycee");
  EXPECT_EQ(GestionLien->GetPortTcp(), 4443);
  EXPECT_TRUE(GestionLien->EtatConnexion().Connecte);
  EXPECT_TRUE(GestionPublication->EtatServeur().Actif);
  EXPECT_EQ(GestionPublication->ParametresPublication().PortTCP, 7001);

  // The relay's services gone: the previous values stay.
  Relais->Disponible = false;
  // A value that must not appear. Had the companion read the service in spite of Disponible, the
  // address below would be "autre".
  Lien->Parametres = {"autre", 1};
  GestionLien->Actualiser();
  GestionPublication->Actualiser();
  EXPECT_EQ(GestionLien->GetAdresseIp(), "serveur.lycee");
  EXPECT_TRUE(GestionPublication->EtatServeur().Actif);
}

// The link's three flags come down to one number: 1 when it is reconnecting, otherwise 2 when it
// is connected, otherwise 0.
TEST_F(LienEtPublicationRelais, EtatDuLien)
{
  struct Cas
  {
    bool Actif, Connecte, Reconnexion;
    std::int32_t Etat;
  };
  // The fourth row settles the priority: active, connected and reconnecting at once gives 1, not
  // 2. The second shows that active alone is still 0, and the fifth that reconnecting counts even
  // when the link isn't active.
  const Cas cas[] = {{false, false, false, 0}, {true, false, false, 0}, {true, true, false, 2},
                     {true, true, true, 1},    {false, false, true, 1}, {true, false, true, 1}};
  for (const Cas& c : cas)
  {
    Lien->Etat.Actif = c.Actif;
    Lien->Etat.Connecte = c.Connecte;
    Lien->Etat.ReconnexionAutomatique = c.Reconnexion;
    // GetEtatConnexion answers from what the last refresh read, so each row needs one before it is
    // compared.
    GestionLien->Actualiser();
    EXPECT_EQ(GestionLien->GetEtatConnexion(), c.Etat) << c.Actif << c.Connecte << c.Reconnexion;
  }
}

TEST_F(LienEtPublicationRelais, ConnexionDemandeLeLoginEtAnnulationNEnvoieRien)
{
  // A locked console logs in first; refused, nothing is asked nor sent.
  Relais->DeverrouillageAccepte = false;
  // With the unlock refused, the continuation gets false and stops there: one unlock counted, no
  // dialog, no call.
  GestionLien->BasculerConnexion();
  EXPECT_EQ(Relais->Deverrouillages, 1);
  EXPECT_EQ(Dialogues, 0);
  EXPECT_TRUE(Lien->Appels.empty());
  Relais->DeverrouillageAccepte = true;

  // Cancelled: nothing reaches the relay.
  GestionLien->BasculerConnexion();
  // MotDePasse is still empty, so the automatic dialog pressed Cancel.
  EXPECT_EQ(Dialogues, 1);
  EXPECT_TRUE(Lien->Appels.empty());
  EXPECT_TRUE(Messages->Vus.empty());

  // Confirmed: the login and the password go to the relay, the entity remembers them, and
  // the screens follow the link for four seconds.
  Login = "relais.zororo";
  MotDePasse = "secret du relais";
  // Checked just before connecting, so that the pending treatment found afterwards can come from
  // this connection alone.
  EXPECT_FALSE(Traitements->AuMoinsUnTraitement());
  GestionLien->BasculerConnexion();
  // The list was never cleared, so a size of one also confirms that the refused unlock and the
  // cancelled dialog sent nothing.
  ASSERT_EQ(Lien->Appels.size(), 1u);
  EXPECT_EQ(Lien->Appels[0], "SeConnecterAuServeur relais.zororo secret du relais");
  EXPECT_EQ(GestionLien->LoginConnexion().Valeur(), "relais.zororo");
  TypeLoginChiffre login;
  TypeMotDePasseChiffre motDePasse;
  // Reads the identifiers from the entity, not from the companion: both must have kept the login.
  ASSERT_TRUE(Relais->ExtraireIdentifiants(login, motDePasse));
  EXPECT_EQ(login.Valeur(), "relais.zororo");
  EXPECT_EQ(motDePasse.Valeur(), "secret du relais");
  EXPECT_TRUE(Traitements->AuMoinsUnTraitement()) << "the refresh during the next seconds";

  // Every connection asks again, proposing the last login typed.
  MotDePasse.clear();
  GestionLien->BasculerConnexion();
  // Three dialogs so far: cancelled, confirmed, cancelled again. The unlock refused at the start
  // opened none.
  EXPECT_EQ(Dialogues, 3);
  ASSERT_EQ(LoginsProposes.size(), 3u);
  EXPECT_EQ(LoginsProposes[0], "");
  EXPECT_EQ(LoginsProposes[2], "relais.zororo");
  EXPECT_EQ(Lien->Appels.size(), 1u);

  // The relay's refusal is shown as its message, without title.
  Lien->Refus = "Connexion au serveur impossible";
  MotDePasse = "x";
  GestionLien->BasculerConnexion();
  ASSERT_EQ(Messages->Vus.size(), 1u);
  EXPECT_EQ(Messages->Vus[0].Texte, "Connexion au serveur impossible");
  EXPECT_EQ(Messages->Vus[0].Titre, "");
}

// The command that connects also disconnects, depending on the link's state. Cutting the link
// needs the unlock but no login.
TEST_F(LienEtPublicationRelais, DeconnexionApresDeverrouillage)
{
  struct Cas
  {
    bool Connecte, Reconnexion, Deverrouillage;
    const char* Appel;  // nullptr: nothing sent
    int Dialogues;
  };
  // The second row is neither active nor connected, yet reconnecting is enough for the command to
  // mean a disconnection. In the third, the link is up but the unlock is refused, so nothing
  // leaves.
  const Cas cas[] = {
      {true, false, true, "SeDeconnecterDuServeur", 0},
      {false, true, true, "SeDeconnecterDuServeur", 0},  // reconnecting: "Interrompre"
      {true, false, false, nullptr, 0},                  // the unlock refused
  };
  for (const Cas& c : cas)
  {
    Lien->Appels.clear();
    Lien->Etat.Actif = c.Connecte;
    Lien->Etat.Connecte = c.Connecte;
    Lien->Etat.ReconnexionAutomatique = c.Reconnexion;
    Relais->DeverrouillageAccepte = c.Deverrouillage;
    // Lets the companion learn the row's state before the command, whose direction depends on it.
    GestionLien->Actualiser();
    GestionLien->BasculerConnexion();
    if (c.Appel)
    {
      ASSERT_EQ(Lien->Appels.size(), 1u);
      EXPECT_EQ(Lien->Appels[0], c.Appel);
    }
    else
      EXPECT_TRUE(Lien->Appels.empty());
    EXPECT_EQ(Dialogues, c.Dialogues) << "no login asked to disconnect";
  }
}

TEST_F(LienEtPublicationRelais, AdresseEtPortEcritsRefusMontre)
{
  // Writing goes straight to the relay, one call for each value, and doesn't alter what the
  // companion shows.
  GestionLien->SetAdresseIp("10.0.0.5");
  GestionLien->SetPortTcp(4443);
  EXPECT_EQ(Lien->Appels, (std::vector<std::string>{"SetAdresseIpServeur 10.0.0.5", "SetPortTcpServeur 4443"}));
  EXPECT_TRUE(Messages->Vus.empty());
  // The cache changes only at a refresh.
  EXPECT_EQ(GestionLien->GetAdresseIp(), "");
  GestionLien->Actualiser();
  EXPECT_EQ(GestionLien->GetAdresseIp(), "10.0.0.5");

  Lien->Refus = "Impossible de modifier l'adresse après avoir activé la communication";
  GestionLien->SetAdresseIp("10.0.0.6");
  GestionLien->SetPortTcp(1);
  // Both setters were refused, and each showed the relay's text once. Neither exception reached
  // the test.
  EXPECT_EQ(TextesVus(), (std::vector<std::string>{Lien->Refus, Lien->Refus}));
  GestionLien->Actualiser();
  EXPECT_EQ(GestionLien->GetAdresseIp(), "10.0.0.5");
}

TEST_F(LienEtPublicationRelais, EcranChoixServeur)
{
  Relais->SetActualisationActive(true);
  TInstanciateurChoixServeurAS instanciateur(Relais.get(), 4, 1 << 3, 4);
  // Created without a parent, so the unique_ptr is the frame's single owner and can destroy it
  // before the entity, as the end of this test does.
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameASChoixServeurDonnees*>(frame.get());
  ASSERT_TRUE(ecran);
  frame->resize(700, 300);
  TFrame_ConnexionServeurAvecDecouverte* adresse = ecran->FrameConnexion();
  EXPECT_EQ(ecran->PanelTitreChoixServeur()->Caption(), "Choix du serveur");
  EXPECT_EQ(ecran->LabelAccesDirect()->text().toStdString(), "Connexion directe au serveur");
  EXPECT_TRUE(ecran->LabelAccesDirect()->font().bold());
  EXPECT_EQ(adresse->LabelAdresseIP()->text().toStdString(), "Adresse IP ou nom de domaine");
  EXPECT_EQ(adresse->LabelPortTCP()->text().toStdString(), "Port TCP");
  EXPECT_EQ(adresse->LabelRechercheUDP()->text().toStdString(), "Recherche du serveur sur le réseau de l'établissement");
  EXPECT_FALSE(adresse->BtnRechercheUDP()->isHidden()) << "the search is offered";
  // The button must start at or after the right edge of its label, so the text isn't covered.
  EXPECT_GE(adresse->BtnRechercheUDP()->x(), adresse->LabelRechercheUDP()->x() + adresse->LabelRechercheUDP()->width());
  // The button shows the entity's connection action.
  EXPECT_EQ(ecran->BtnDeconnecter()->text().toStdString(), "Se connecter");
  // A real click, to check that the button triggers the entity's action as well as showing its
  // label.
  QTest::mouseClick(ecran->BtnDeconnecter(), Qt::LeftButton);
  EXPECT_EQ(Relais->ExecutionsAction, 1);

  // Before the first refresh: empty address, no port text.
  EXPECT_EQ(adresse->EditAdresseIP()->Caption(), "");
  EXPECT_EQ(adresse->EditPortTCP()->Caption(), "");

  // Editable only while the link is neither active nor reconnecting.
  struct Cas
  {
    bool Actif, Connecte, Reconnexion, EntiteConnectee, Modifiable;
  };
  // One row in five leaves the fields editable: entity connected, link neither active nor
  // reconnecting. The last row has the same idle link but a disconnected entity, and that alone
  // locks the fields.
  const Cas cas[] = {{false, false, false, true, true},  {true, false, false, true, false},
                     {true, true, false, true, false},   {false, false, true, true, false},
                     {false, false, false, false, false}};
  Lien->Parametres = {"serveur.lycee", 4443};
  for (const Cas& c : cas)
  {
    Lien->Etat.Actif = c.Actif;
    Lien->Etat.Connecte = c.Connecte;
    Lien->Etat.ReconnexionAutomatique = c.Reconnexion;
    Relais->Connecte = c.EntiteConnectee;
    // One refresh through the service updates both the companion and the screen. Nothing here
    // redraws the frame by hand.
    Relais->ServiceActualisation().Actualiser(true);
    // Address and port stay displayed in each row, including the locked ones: locking changes what
    // can be typed, not what is shown.
    EXPECT_EQ(adresse->EditAdresseIP()->Caption(), "serveur.lycee");
    EXPECT_EQ(adresse->EditPortTCP()->Caption(), "4443");
    EXPECT_EQ(adresse->EditAdresseIP()->isEnabled(), c.Modifiable) << c.Actif << c.Connecte << c.Reconnexion;
    EXPECT_EQ(adresse->EditPortTCP()->isEnabled(), c.Modifiable);
    EXPECT_EQ(adresse->BtnRechercheUDP()->isEnabled(), c.Modifiable);
  }
  // The frame leaves the refresh service with its destruction.
  frame.reset();
  // Must run without reaching the destroyed frame. A frame still registered with the service would
  // be called here after its memory was freed.
  Relais->ServiceActualisation().Actualiser(true);
}

// An address typed in the screen stays in its field while the port entry that follows is
// open, though the relay's answer to the change lands meanwhile and the screen is drawn
// again; the manager's copy still changes only at a refresh, which then shows what the
// relay kept: the typed address, or the relay's own when it refused the change.
TEST_F(LienEtPublicationRelais, AdresseSaisieGardeeJusquALaRelecture)
{
  using namespace essai_saisies;
  // Set before the frame is created, so that the refresh service is active for the reads that
  // follow.
  Relais->SetActualisationActive(true);
  Lien->Parametres = {"serveur.lycee", 4443};
  TInstanciateurChoixServeurAS instanciateur(Relais.get(), 4, 1 << 3, 4);
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameASChoixServeurDonnees*>(frame.get());
  ASSERT_TRUE(ecran);
  frame->resize(700, 300);
  frame->show();
  TFrame_ConnexionServeurAvecDecouverte* adresse = ecran->FrameConnexion();
  Relais->ServiceActualisation().Actualiser(true);
  ASSERT_EQ(adresse->EditAdresseIP()->Caption(), "serveur.lycee");
  struct Cas
  {
    const char* Tape;
    const char* Refus;
    const char* Apres;  // shown after the refresh
  } cas[] = {{"10.0.0.9", "", "10.0.0.9"},
             {"10.0.0.10", "Impossible de modifier l'adresse après avoir activé la communication", "10.0.0.9"}};
  std::string avant = "serveur.lycee";
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Tape);
    Lien->Refus = c.Refus;
    std::string pendantPort, copiePendantPort;
    // The steps are laid out before the click that starts the entry. They select the old text,
    // type over it and press Return. The captions are then captured while the port entry is open,
    // and Escape leaves that entry without a new port.
    TScenario s({Touche(Qt::Key_A, Qt::ControlModifier), Taper(c.Tape), Touche(Qt::Key_Return), Faire([&](QWidget&) {
                   // Lets pending events run, the redraw among them, before the captions are
                   // captured. Otherwise the field might be read before the moment that could have
                   // wiped it.
                   QApplication::processEvents();
                   pendantPort = adresse->EditAdresseIP()->Caption();
                   // Taken at the same moment as the field's text, to show the two apart: the
                   // field has the new address, the companion still the old one.
                   copiePendantPort = GestionLien->GetAdresseIp();
                 }),
                 Touche(Qt::Key_Escape)});
    QTest::mouseClick(adresse->EditAdresseIP(), Qt::LeftButton);
    EXPECT_TRUE(s.Fini());
    // The address is the last call noted, so abandoning the port entry sent nothing after it.
    EXPECT_EQ(Lien->Appels.back(), std::string("SetAdresseIpServeur ") + c.Tape);
    EXPECT_EQ(pendantPort, c.Tape);
    EXPECT_EQ(copiePendantPort, avant) << "the copy changes only at a refresh";
    Relais->ServiceActualisation().Actualiser(true);
    EXPECT_EQ(adresse->EditAdresseIP()->Caption(), c.Apres);
    avant = c.Apres;
  }
  Lien->Refus.clear();
  Messages->Vus.clear();
}

// The fields of both boxes stand in one column, right of every caption.
TEST_F(LienEtPublicationRelais, ChampsDesDeuxCadresAlignes)
{
  TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameParamConnexions*>(frame.get());
  ASSERT_TRUE(ecran);
  // The reference is the TCP field's own position, so the test follows the layout if the column
  // moves.
  const int colonne = ecran->PanelSaisiePortDEcouteTCP()->x();
  for (const QWidget* champ : std::initializer_list<const QWidget*>{ecran->ListAdressesIp(), ecran->PanelSaisiePortDEcouteUDP(),
                                                                      ecran->EditAdresseMulticastIPV4()})
    EXPECT_EQ(champ->x(), colonne) << champ->objectName().toStdString();
  const TKVLabel* multicast = ecran->LabelGroupeMulticastIPV4();
  // Adds the width of the drawn text to the label's position, rather than the label's own width,
  // which may differ from what its text needs.
  EXPECT_LT(multicast->x() + QFontMetrics(multicast->font()).horizontalAdvance(multicast->text()), colonne);
}

TEST_F(LienEtPublicationRelais, EcranPublication)
{
  // In order: the UDP switch, the listening addresses, an empty text, the UDP port, the multicast
  // address and the TCP port. The ports and the multicast address stay as set here through the
  // whole table.
  Publication->Parametres = {false, {"192.168.1.10"}, "", 55001, "239.192.0.48", 7001};
  GestionPublication->Actualiser();
  TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameParamConnexions*>(frame.get());
  ASSERT_TRUE(ecran);
  EXPECT_EQ(ecran->PanelTitreConnexions()->Caption(), " Paramètres de publication");
  EXPECT_EQ(ecran->BtnDefaut()->text().toStdString(), "Valeurs par défaut");
  EXPECT_EQ(ecran->GroupBoxPortUDP()->CheckBox()->Caption(), "Connexion par recherche automatique du relais");
  EXPECT_EQ(ecran->GroupBoxPortTCP()->Caption(), "Accès direct au relais");

  struct Cas
  {
    bool EnService, UDP;
    std::vector<std::string> Adresses;
    const char* LibelleAdresses;
  };
  // The rows cross in service or not with UDP on or off, and vary the number of addresses: none or
  // one gives the singular label, two and three the plural.
  const Cas cas[] = {
      {false, true, {}, "Adresse IP :"},
      {false, false, {"192.168.1.10"}, "Adresse IP :"},
      {true, true, {"192.168.1.10", "10.0.0.2"}, "Adresses IP :"},
      {true, false, {"192.168.1.10", "10.0.0.2", "172.16.0.1"}, "Adresses IP :"},
  };
  const std::string aide = "Pour modifier la valeur, veuillez cocher \"Connexion par recherche automatique du relais\"";
  for (const Cas& c : cas)
  {
    // The trace joins the row's values: "112" is in service, UDP on, two addresses.
    SCOPED_TRACE(std::to_string(c.EnService) + std::to_string(c.UDP) + std::to_string(c.Adresses.size()));
    Publication->Etat.Actif = c.EnService;
    Publication->Parametres.ActiverUDP = c.UDP;
    Publication->Parametres.ListeAdressesEcoutes = c.Adresses;
    // Two steps are needed: the companion reads the relay, then the screen draws what the
    // companion holds. Without the first, the screen would show the previous row.
    GestionPublication->Actualiser();
    ecran->Actualiser();
    // The frame hasn't been shown, so isVisible() would be false in each row. isVisibleTo asks
    // whether the label would appear if the screen did.
    EXPECT_EQ(ecran->LabelMessage()->isVisibleTo(ecran), c.EnService);
    EXPECT_EQ(ecran->LabelMessage()->text().toStdString(),
              "Pour modifier les paramètres de publication, veuillez arrêter la mise en service du relais.");
    EXPECT_EQ(ecran->GroupBoxPortTCP()->isEnabled(), !c.EnService);
    EXPECT_EQ(ecran->GroupBoxPortUDP()->isEnabled(), !c.EnService);
    EXPECT_EQ(ecran->BtnDefaut()->isEnabled(), !c.EnService);
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->isEnabled(), !c.EnService);
    // The UDP fields need both conditions. The third row has UDP on but the relay in service, so
    // they stay locked. Only the first row opens them.
    const bool udp = c.UDP && !c.EnService;
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteUDP()->isEnabled(), udp);
    EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->isEnabled(), udp);
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteUDP()->toolTip().toStdString(), udp ? "" : aide);
    EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->toolTip().toStdString(), udp ? "" : aide);
    // The box shows the relay's setting even when the group is disabled.
    EXPECT_EQ(ecran->GroupBoxPortUDP()->CBChecked(), c.UDP);
    EXPECT_EQ(ecran->LabelPourInformations()->text().toStdString(), c.LibelleAdresses);
    ASSERT_EQ(ecran->ListAdressesIp()->count(), static_cast<int>(c.Adresses.size()));
    for (std::size_t i = 0; i < c.Adresses.size(); ++i)
      EXPECT_EQ(ecran->ListAdressesIp()->item(static_cast<int>(i))->text().toStdString(), c.Adresses[i]);
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), "7001");
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteUDP()->Caption(), "55001");
    EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), "239.192.0.48");
  }
  EXPECT_TRUE(Publication->Appels.empty()) << "showing calls nothing";

  // Port 0 shows no text; the layout follows the panel's width.
  Publication->Parametres.PortUDP = 0;
  GestionPublication->Actualiser();
  ecran->Actualiser();
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteUDP()->Caption(), "");
  frame->resize(800, 500);
  // Lets the resize take effect before positions are measured.
  QApplication::processEvents();
  EXPECT_EQ(ecran->GroupBoxPortTCP()->x(), 8);
  // With the left edge at 8, a width of the panel less 8 brings the box exactly to the panel's
  // right edge: in a panel of 600, it runs from 8 to 600.
  EXPECT_EQ(ecran->GroupBoxPortTCP()->width(), ecran->PanelPrincipal()->width() - 8);
  EXPECT_EQ(ecran->PanelTitreConnexions()->width(), ecran->PanelPrincipal()->width());
  EXPECT_EQ(ecran->BtnDefaut()->x() + ecran->BtnDefaut()->width() + 4, ecran->PanelPrincipal()->width());
}

// Shown at the screen's size, "Valeurs par défaut" lies whole inside its title band, at both
// scales: its lower edge drawn above the band's bottom.
TEST_F(LienEtPublicationRelais, BoutonDefautDansSonBandeau)
{
  GestionPublication->Actualiser();
  TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameParamConnexions*>(frame.get());
  ASSERT_TRUE(ecran);
  frame->resize(760, 520);
  frame->show();
  // The measurements need the layout of a window really on screen, hence the wait before any
  // geometry is read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QApplication::processEvents();
  const QRect bandeau = ecran->PanelTitreConnexions()->geometry();
  // The button's geometry is relative to the band. It is moved into the band's own coordinate
  // system so that the edges can be compared further down.
  const QRect bouton = ecran->BtnDefaut()->geometry().translated(bandeau.topLeft());
  EXPECT_TRUE(QRect(QPoint(0, 0), bandeau.size()).contains(ecran->BtnDefaut()->geometry()))
      << "bouton " << bouton.y() << "+" << bouton.height() << " dans un bandeau de " << bandeau.height();
  // At least one row of pixels stays free above and below. QRect::bottom() is the last row inside
  // the rectangle: for a band from 0 with a height of 30 it is 29, so the button may go down to
  // 28.
  EXPECT_GE(bouton.top(), bandeau.top() + 1);
  EXPECT_LE(bouton.bottom(), bandeau.bottom() - 1);
}

TEST_F(LienEtPublicationRelais, EcranPublicationModifications)
{
  // UDP is on from the start, so the multicast and UDP fields are open for the changes below.
  Publication->Parametres = {true, {}, "", 55001, "239.192.0.48", 7001};
  GestionPublication->Actualiser();
  TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
  std::unique_ptr<TKVSkinFrame> frame(instanciateur.Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameParamConnexions*>(frame.get());
  frame->show();

  // Multicast texts: refused before any call unless IPv4.
  struct CasMulticast
  {
    const char* Texte;
    bool Envoye;
  };
  // Leading zeros are accepted. The refused ones are a letter in the last number, an empty text,
  // three numbers instead of four, a port after the address, and a number above 255.
  const CasMulticast multicast[] = {
      {"239.192.000.048", true}, {"239.192.0.49", true}, {"239.192.0.4a", false}, {"", false},
      {"239.192.0", false},
      {"1.2.3.4:80", false}, {"300.1.1.1", false},
  };
  for (const CasMulticast& c : multicast)
  {
    Publication->Appels.clear();
    Messages->Vus.clear();
    ecran->ValiderAdresseMulticast(c.Texte);
    if (c.Envoye)
    {
      EXPECT_EQ(Publication->Appels, (std::vector<std::string>{std::string("SetAdresseGroupeMulticastIPV4 ") + c.Texte}));
      EXPECT_TRUE(Messages->Vus.empty());
      EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), c.Texte) << "read again and shown";
    }
    else
    {
      EXPECT_TRUE(Publication->Appels.empty()) << c.Texte;
      EXPECT_EQ(TextesVus(), (std::vector<std::string>{std::string("Adresse de type IPV4 invalide : ") + c.Texte}));
    }
  }

  // The UDP switch.
  Publication->Appels.clear();
  // Ticks the box off without running its click handling, which the next line calls by hand. The
  // relay therefore gets one call, not two.
  ecran->GroupBoxPortUDP()->SetCBCheckedSansClic(false);
  ecran->SurClicActiverUDP();
  EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"SetActiverUDP 0"}));
  EXPECT_FALSE(ecran->PanelSaisiePortDEcouteUDP()->isEnabled());

  // A port typed in place over the TCP field.
  {
    Publication->Appels.clear();
    // Prepared before the entry opens: it selects the port already there, so the new digits
    // replace it rather than being added to it, and confirms with Return.
    essai_saisies::TScenario scenario({essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper("8443"),
                                      essai_saisies::Touche(Qt::Key_Return)});
    ecran->SurClicPort(ecran->PanelSaisiePortDEcouteTCP());
    EXPECT_FALSE(scenario.Abandonne());
    EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"SetPortTCP 8443"}));
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), "8443");
  }
  // The relay refuses: its message, and the value typed stays in its field, marked with why,
  // through the screen's refreshes.
  {
    Publication->Appels.clear();
    Messages->Vus.clear();
    Publication->Refus = "Port occupé";
    essai_saisies::TScenario scenario({essai_saisies::Touche(Qt::Key_A, Qt::ControlModifier), essai_saisies::Taper("9000"),
                                      essai_saisies::Touche(Qt::Key_Return)});
    ecran->SurClicPort(ecran->PanelSaisiePortDEcouteTCP());
    EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"SetPortTCP 9000"}));
    EXPECT_EQ(TextesVus(), (std::vector<std::string>{"Port occupé"}));
    // The relay still holds 8443, since the refused 9000 was never stored. Reading it again and
    // redrawing must nevertheless leave 9000 in the field, so that the user can correct what was
    // typed.
    GestionPublication->Actualiser();
    ecran->Actualiser();
    EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), "9000");
    // The mark names the field, the value and the relay's reason, because the field alone would
    // look as if 9000 had been saved.
    EXPECT_EQ(ecran->LabelSaisies()->Caption(), "Port TCP 9000 : valeur non enregistrée. Port occupé");
    EXPECT_FALSE(ecran->LabelSaisies()->isHidden());
    Publication->Refus.clear();
  }
  // Default values: the relay's replace what was typed, and the mark goes.
  Publication->Appels.clear();
  QTest::mouseClick(ecran->BtnDefaut(), Qt::LeftButton);
  EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"InitialiserParametres"}));
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), "7000");
  EXPECT_TRUE(ecran->LabelSaisies()->isHidden());
}

TEST_F(LienEtPublicationRelais, MiseEnServiceEtArret)
{
  auto collection = std::make_unique<TCollectionAffichage>();
  // Four tabs, captioned with their identifiers: the two that refusals lead to, the one a
  // successful start opens, and CHOIXSERVEUR as a neutral starting point.
  for (const char* id : {"CHOIXSERVEUR", "UTILISATEURSCONNECTES", "PARAMETRESCONNEXION", "SAUVEGARDEETARCHIVAGE"})
  {
    auto* o = new TOngletAS(collection.get(), id, Relais.get());
    o->SetCaption(id);
  }
  TKVControleCollectionAffichageAS strip;
  strip.SetCollection(collection.get());
  Relais->SetControleCollection(&strip);
  // Gives the current tab's identifier, or an empty text when no tab is current.
  auto courant = [&] { return collection->ObjetAffichageCourant() ? collection->ObjetAffichageCourant()->Identifiant() : ""; };

  // Accepted: the tab of the connected users.
  GestionPublication->MettreEnService();
  EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"MettreEnService 0"}));
  EXPECT_EQ(courant(), "UTILISATEURSCONNECTES");
  EXPECT_TRUE(GestionPublication->EtatServeur().Actif) << "read again";

  // Refused without a retry: the publication tab, or the one the refusal names.
  struct Cas
  {
    std::function<void()> Lever;
    const char* Onglet;
    std::size_t Messages;
  };
  // The refusal about backup and archiving opens its own tab. The other two, one specific and one
  // a plain exception, both lead to the publication tab. Each shows one message.
  const Cas cas[] = {
      {[] { throw EErreurNonRecuperableActivationServeur("Titre", "Relais non relié"); }, "PARAMETRESCONNEXION", 1},
      {[] { throw EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage("Archivage"); }, "SAUVEGARDEETARCHIVAGE", 1},
      {[] { throw Exception("Connexion interrompue"); }, "PARAMETRESCONNEXION", 1},
  };
  for (const Cas& c : cas)
  {
    Publication->Etat.Actif = false;
    Publication->Appels.clear();
    Messages->Vus.clear();
    // Each case starts from a tab that no refusal leads to. Otherwise the first and third rows
    // could pass on a tab left open earlier.
    strip.AllerA("CHOIXSERVEUR", true);
    // A single refusal is queued, so a wrong retry would succeed and show up as a second call.
    Publication->Refusals = {c.Lever};
    GestionPublication->MettreEnService();
    EXPECT_EQ(Publication->Appels.size(), 1u);
    EXPECT_EQ(courant(), c.Onglet);
    EXPECT_EQ(Messages->Vus.size(), c.Messages);
  }
  // A recoverable refusal relaxes the context and the call goes again.
  Publication->Appels.clear();
  Publication->Refusals = {[] {
    throw EErreurMiseEnServiceEmplacementBaseInaproprie("Titre", "Emplacement", "Base", true);
  }};
  GestionPublication->MettreEnService();
  // Drapeaux is 0 both times, so what was relaxed doesn't appear in this list. It shows just that
  // the start was tried twice.
  EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"MettreEnService 0", "MettreEnService 0"}));
  EXPECT_EQ(courant(), "UTILISATEURSCONNECTES");

  // Stopping with users connected: the relay's question, confirmed, stops without the check.
  Publication->Appels.clear();
  Messages->Vus.clear();
  TypeDecompteSessions d;
  d.NbClientsLourd = 2;
  // The count is captured by value because the refusal is raised later, from inside the service's
  // call.
  Publication->Refusals = {[d] { throw EErreurArretMiseEnServiceClientsConnectesUlv(d, GAI_Zororo); }};
  GestionPublication->ArreterMiseEnService();
  // The reason stays 4 and only the client check is dropped. The second call meets an empty queue
  // and succeeds.
  EXPECT_EQ(Publication->Appels,
            (std::vector<std::string>{"ArreterMiseEnService 4 verifier", "ArreterMiseEnService 4 sans"}));
  ASSERT_EQ(Messages->Vus.size(), 1u);
  EXPECT_NE(Messages->Vus[0].Texte.find("2 utilisateurs sont connectés."), std::string::npos) << Messages->Vus[0].Texte;
  EXPECT_FALSE(GestionPublication->EtatServeur().Actif);
  // Any other failure: its message, no retry.
  Publication->Appels.clear();
  Messages->Vus.clear();
  // The previous stop left the relay out of service, so it is put back in service before another
  // stop is tried.
  Publication->Etat.Actif = true;
  Publication->Refusals = {[] { throw Exception("Connexion interrompue"); }};
  GestionPublication->ArreterMiseEnService();
  EXPECT_EQ(Publication->Appels.size(), 1u);
  EXPECT_EQ(TextesVus(), (std::vector<std::string>{"Connexion interrompue"}));

  // Without the relay's service nothing is tried.
  Publication->Appels.clear();
  Relais->Disponible = false;
  GestionPublication->MettreEnService();
  GestionPublication->ArreterMiseEnService();
  EXPECT_TRUE(Publication->Appels.empty());
  // The strip is a local destroyed at the end of this test, while the entity lives until TearDown,
  // so it has to be detached first.
  Relais->SetControleCollection(nullptr);
}

// The relay's refusal of a start or a stop is shown in a box whose own loop may see the entity
// leave (its relay gone from the local list, the console closing): once the box is closed,
// nothing of the entity is touched, nothing is tried again.
TEST_F(LienEtPublicationRelais, EntiteQuittantSousLaBoiteDuRefus)
{
  // This test waits on a real event loop, installed as the main one for its duration. The previous
  // one is kept to be put back at the end.
  std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleQt();
  IBoucleEvenements* precedente = BouclePrincipale();
  DefinirBouclePrincipale(boucle.get());
  TypeDecompteSessions connectes;
  connectes.NbClientsLourd = 2;
  struct Cas
  {
    const char* Nom;
    std::function<void()> Lever;
    bool Arret;
  };
  // The second and third refusals are those which, with a living entity, lead to a second call.
  // The first is never retried and checks the plain message.
  const Cas cas[] = {
      {"mise en service refusée", [] { throw Exception("Connexion interrompue"); }, false},
      {"mise en service à reprendre",
       [] { throw EErreurMiseEnServiceEmplacementBaseInaproprie("Titre", "Emplacement", "Base", true); }, false},
      {"arrêt avec des utilisateurs connectés",
       [connectes] { throw EErreurArretMiseEnServiceClientsConnectesUlv(connectes, GAI_Zororo); }, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // The previous case released the entity while its box was open, so it is built again, with
    // just the publication service and companion that these cases use.
    if (!Relais)
    {
      Relais = NouveauRef<TRelaisEssai>(Verrou.get(), Traitements.get(), InformationConsole().get(), false);
      Relais->Verrouiller(false);
      Relais->Services[IServiceASPublicationZororo::IID] = TRef<IInterface>(Publication.get());
      GestionPublication = Nouveau<TGestionASPublicationZororo>(Relais.get());
    }
    Publication->Appels.clear();
    Publication->Refusals = {c.Lever};
    bool parti = false;
    // Runs from inside AfficherMessage. The fixture's reference to the entity is dropped while the
    // refusal is still being handled, and the companion's pointer is cleared with it.
    Messages->PendantLeMessage = [&] {
      Relais = nullptr;
      GestionPublication = nullptr;
      parti = true;
    };
    if (c.Arret)
      GestionPublication->ArreterMiseEnService();
    else
      GestionPublication->MettreEnService();
    // Turns the loop until the box has been shown and the entity released. The message need not
    // have come by the time the start or stop returns.
    ASSERT_TRUE(essai::AttendreQue(*boucle, [&] { return parti; }, 10000)) << "the refusal's box";
    // The queue is empty after the first refusal, so a retry would have been accepted and noted as
    // a second call.
    EXPECT_EQ(Publication->Appels.size(), 1u) << "tried again for an entity gone";
  }
  Messages->PendantLeMessage = nullptr;
  // The previous loop is put back before this one is destroyed, so the main loop never points to a
  // freed object.
  DefinirBouclePrincipale(precedente);
  boucle.reset();
  // The last case released the entity, and TearDown calls a method on Relais without testing it.
  Relais = NouveauRef<TRelaisEssai>(Verrou.get(), Traitements.get(), InformationConsole().get(), false);
}
