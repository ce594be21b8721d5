// The relay's link and publication fixture: `ponteral -svc` in an isolated HOME, the simulated
// main server and a console entity logged in to the relay (its base without administrator: the
// console of the machine is let in without a password). The entity is the test's own by default;
// a fixture may give the product's.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tests/framework/transport/PortLibre.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace console_relais_lien_essai
{
inline constexpr std::int64_t DELAI_MS = 15000;

class RelaisLie : public TGestionServeurAdministreSignale
{
  KV_CLASSE(RelaisLie, TGestionServeurAdministreSignale)
public:
  using TGestionServeurAdministreSignale::TGestionServeurAdministreSignale;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
};
inline KV_CLASSE_IMPL(RelaisLie)

class MessagesLien : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(MessagesLien, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
public:
  MessagesLien() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};
inline KV_CLASSE_IMPL(MessagesLien)

class ConsoleRelaisLien : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleQt();
    DefinirBouclePrincipale(Boucle.get());
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionTraitementDiffere::IID, TRef<IInterface>(Traitements.get()));
    Verrou = NouveauRef<TVerrouillageAdminAS>(nullptr, nullptr);
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IInterface>(Memoire.get()));
    Pile = NouveauRef<TPileGestionMessageSimple>(Messages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      QTimer::singleShot(0, D, [this, D] {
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
    Compte = Principal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    // Its base without administrator: the console stays let in once the relay loads it.
    Principal.PublierBase(Chemin("serveur-principal"));
    if (SimulateurAuDemarrage) { ASSERT_TRUE(Simulateur.Demarrer()); }
    PortPublication = outils::PortLibre();
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>"
           "</PARAMETRESSERVICENT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
               std::to_string(PortPublication) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("NOTIFY_SOCKET=" + Chemin("notify.sock"));
    SocketNotification notification(Chemin("notify.sock"));
    AvantLancementRelais();
    Lances.Lancer({KV_PONTERAL, "-svc"}, std::move(env), false);
    // The stand-ins in this process answer on this thread: its loop runs while the relay starts.
    ASSERT_TRUE(Attendre([&] { return notification.Arrive("READY=1"); }, 60000)) << "the relay did not start";
    ASSERT_TRUE(Attendre([&] { return !Tube().empty(); })) << "no entry in the machine's list";

    TPosteEssai poste("poste1");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    Relais = CreerRelais(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(Tube()).get(), console.get(),
                         TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste).get());
    Relais->SetHorloge([this] { return TickCountActuel() + Decalage; });
    Verrou->SetEntiteActive(Relais.get());
    // The product's relay made its companions; the test's own entity has them made here.
    Lien = Relais->GetObjet<TGestionASConnexionServeurSecondaire>();
    if (!Lien) Lien = Nouveau<TGestionASConnexionServeurSecondaire>(Relais.get());
    Publication = Relais->GetObjet<TGestionASPublicationZororo>();
    if (!Publication) Publication = Nouveau<TGestionASPublicationZororo>(Relais.get());
    Relais->TenterConnexion();
    ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
    ASSERT_TRUE(Relais->Deverrouiller());
    ASSERT_EQ(Dialogues, 0);
  }
  void TearDown() override
  {
    TDlgVerificationMDP::SetObservateurOuverture(nullptr);
    Relais = nullptr;
    Verrou = nullptr;
    Lances.Tuer();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionTraitementDiffere::IID);
    Traitements = nullptr;
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  // What must be there before the relay starts (a service it reaches at its start).
  virtual void AvantLancementRelais() {}
  virtual TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint,
                                                             IInformationApplication* AConsole, IDOMDocument* AProtection)
  {
    return NouveauRef<RelaisLie>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole, nullptr, "IconeZororo",
                                 "IconeZororo64", GAI_Zororo, Attente.get(), AProtection);
  }
  std::string Tube()
  {
    std::string chemin;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "ListeServeursAdministrables.xml") chemin = e.path();
    if (chemin.empty()) return {};
    pugi::xml_document document;
    if (!document.load_string(Lire(chemin).c_str())) return {};
    return document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  }
  bool Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_MS)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (!APredicat() && std::chrono::steady_clock::now() < fin)
    {
      AttendreAvecDelai(Attente.get(), 10);
      Traitements->Traiter(false);
    }
    return APredicat();
  }
  // Linked, the relay serves the main server's users: the session the console opened on the
  // relay's own base ends, and the console logs in again (still no administrator there).
  void ActualiserApresLien(const std::function<bool(const TypeInfosEtatConnexionServeur&)>& APredicat =
                               [](const TypeInfosEtatConnexionServeur&) { return true; })
  {
    const bool lu = Attendre([&] {
      try
      {
        Lien->Actualiser();
        return APredicat(Lien->EtatConnexion());
      }
      catch (const std::exception& e)
      {
        Decalage += 100;  // the entity's reconnection period goes by on its clock
        if (Relais->InterlocuteurServeur())
        {
          Verrou->SetVerrouille(true);
          Relais->Deverrouiller();
        }
        return false;
      }
    });
    ASSERT_TRUE(lu) << "the console never read the relay again";
  }
  // The link's state as the companion reads it at each refresh.
  bool AttendreLien(const std::function<bool(const TypeInfosEtatConnexionServeur&)>& APredicat)
  {
    return Attendre([&] {
      Lien->Actualiser();
      return APredicat(Lien->EtatConnexion());
    });
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TGestionTraitementDiffere> Traitements;
  TRef<TVerrouillageAdminAS> Verrou;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<MessagesLien> Messages = NouveauRef<MessagesLien>();
  TRef<TPileGestionMessageSimple> Pile;
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  ProcessusLances Lances;
  TRef<TGestionServeurAdministreSignale> Relais;
  TGestionASConnexionServeurSecondaire* Lien = nullptr;  // the entity owns both
  TGestionASPublicationZororo* Publication = nullptr;
  std::uint32_t Compte = 0;
  std::uint16_t PortPublication = 0;
  int Dialogues = 0;
  std::int64_t Decalage = 0;
  std::string Login, MotDePasse;
  bool SimulateurAuDemarrage = true;  // false: the main server comes later
};
}  // namespace console_relais_lien_essai
