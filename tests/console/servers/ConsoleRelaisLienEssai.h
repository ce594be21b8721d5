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
#include "tools/PortLibre.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/support/ConsoleContreRelais.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace console_relais_lien_essai
{
inline constexpr std::int64_t DELAI_MS = essai::DELAI_CONSOLE_MS;

using RelaisLie = essai::RelaisAdministreEssai;

// The messages shown, the passing ones too.
using MessagesLien = essai::MessagesNotes;

class ConsoleRelaisLien : public essai::ConsoleContreRelais
{
protected:
  void SetUp() override
  {
    essai::ConsoleContreRelais::SetUp();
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
    EcrireConfigurationMachine("<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>", PortPublication);
    AvantLancementRelais();
    Ponteral.Lancer(FRacine);
    // The stand-ins in this process answer on this thread: its loop runs while the relay starts.
    ASSERT_TRUE(Ponteral.AttendrePret([this] { Tour(); })) << "the relay did not start";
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
    ASSERT_TRUE(Deverrouiller(*Relais));
    ASSERT_EQ(Dialogues, 0);
  }
  void TearDown() override
  {
    Relais = nullptr;
    essai::ConsoleContreRelais::TearDown();
  }
  IGestionMessageSimple* PuitsMessages() override { return Messages.get(); }
  // What must be there before the relay starts (a service it reaches at its start).
  virtual void AvantLancementRelais() {}
  virtual TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint,
                                                             IInformationApplication* AConsole, IDOMDocument* AProtection)
  {
    return NouveauRef<RelaisLie>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole, nullptr, "IconeZororo",
                                 "IconeZororo64", GAI_Zororo, Attente.get(), AProtection);
  }
  // Linked, the relay serves the main server's users: the session the console opened on the
  // relay's own base ends, and the console logs in again (still no administrator there).
  void ActualiserApresLien(const std::function<bool(const TypeInfosEtatConnexionServeur&)>& APredicat =
                               [](const TypeInfosEtatConnexionServeur&) { return true; })
  {
    ASSERT_TRUE(LireLien(APredicat, true)) << "the console never read the relay again";
  }
  // The link's state as the companion reads it at each refresh.
  ::testing::AssertionResult AttendreLien(const std::function<bool(const TypeInfosEtatConnexionServeur&)>& APredicat)
  {
    return LireLien(APredicat, false);
  }
  // The companion's refresh, one at a time, until its answer meets APredicat; ALogin: a
  // failed call (the session ended) logs in again first.
  ::testing::AssertionResult LireLien(const std::function<bool(const TypeInfosEtatConnexionServeur&)>& APredicat, bool ALogin)
  {
    std::uint64_t echecs = Relais->Etat().Echecs();
    bool lu = false;
    return Attendre([&] {
      TEtatServeurAdministre& etat = Relais->Etat();
      if (etat.AppelsEnCours() > 0) return false;
      if (ALogin && etat.Echecs() != echecs)
      {
        echecs = etat.Echecs();
        lu = false;
        Decalage += 100;  // the entity's reconnection period goes by on its clock
        if (Relais->InterlocuteurServeur())
        {
          Verrou->SetVerrouille(true);
          Relais->Deverrouiller();
        }
        return false;
      }
      if (lu && APredicat(Lien->EtatConnexion())) return true;
      Lien->Actualiser();
      lu = true;
      return false;
    });
  }
  // The relay started again, reached on the entity's own reconnection schedule and unlocked,
  // as after a restart.
  void Relancer()
  {
    Ponteral.Lancer(FRacine);
    ASSERT_TRUE(Ponteral.AttendrePret([this] { Tour(); })) << "the relay did not start again";
    ASSERT_TRUE(Attendre([&] {
      Decalage += 100;  // the entity's reconnection period goes by on its clock
      return Relais->InterlocuteurServeur() != nullptr;
    })) << Relais->DerniereErreur();
    if (Relais->Verrouille())
    {
      ASSERT_TRUE(Deverrouiller(*Relais));
    }
  }
  // The relay's answers to what was sent, and their completions, are in.
  void Repos() { EXPECT_TRUE(AuRepos(*Relais)); }
  void AvantAppel() override
  {
    if (Relais)
    {
      Repos();
    }
  }

  TRef<MessagesLien> Messages = NouveauRef<MessagesLien>(true);
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  TRef<TGestionServeurAdministreSignale> Relais;
  TGestionASConnexionServeurSecondaire* Lien = nullptr;  // the entity owns both
  TGestionASPublicationZororo* Publication = nullptr;
  std::uint32_t Compte = 0;
  std::uint16_t PortPublication = 0;
  std::int64_t Decalage = 0;
  std::string Login, MotDePasse;
  bool SimulateurAuDemarrage = true;  // false: the main server comes later
};
}  // namespace console_relais_lien_essai
