// The administration channel with its file system, over a real local socket, and test consoles
// logged in as administrators that hear the file system's notifications. One fixture per
// test program of this folder that needs it.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <set>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"
#include "relay/remoteadmin/SystemeFichierADistance.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/remoteadmin/LoginConsoleSimule.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/Attendre.h"
#include "tools/ConsoleEssai.h"
#include "tools/EcouteSystemeFichiersEssai.h"

using namespace essai;
using namespace login_console_simule;
namespace fs = std::filesystem;

namespace
{
// Each test starts with a fresh event loop, session store and empty root folder from SetUp. The
// test fills Racine, calls Construire to write the settings and start the channel, then Console to
// connect a client to its pipe; Console therefore cannot come first. Requests leave through
// Demander, and their answers come back as notifications to the console's own listener, where they
// are looked up by call identifier while Attendre waits. TearDown undoes all this in an order that
// matters, because the listeners, the consoles and the main loop are reached through plain
// pointers.
class CanalAvecConsoles : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleAsio();
    // The loop becomes the main one before anything is built on it; TearDown withdraws it before
    // destroying it, so the main loop never points at a dead object.
    DefinirBouclePrincipale(Boucle.get());
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Sessions = std::make_unique<TSessions>();
    Sessions->Gestion->CreerSessionApplicative();
    Journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("donnees"), TypeParametresJournal{}, false);
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    // The dictionary is a singleton: without the removal in TearDown, this entry would outlive the
    // test.
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID,
                                                       TRef<IMemorisationJetonLogin>(Memoire.get()));
    Racine = Chemin("racine");
    fs::create_directories(Racine);
  }
  void TearDown() override
  {
    // Unsubscribing needs live consoles, and Ecoutes points into Consoles, so the listeners go
    // first, then the consoles, then the manager they are connected to.
    for (auto& [console, ecoute] : Ecoutes)
      console->Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Desabonner(
          static_cast<IServiceNotifSystemeFichierADistance*>(ecoute.get()));
    Ecoutes.clear();
    Consoles.clear();
    // Null when the test never called Construire.
    if (Gestion) Gestion->Liberer();
    Gestion = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    Memoire = nullptr;
    Journal = nullptr;
    Sessions.reset();
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  // The channel with the file system bounded by AReglages (the node's children).
  void Construire(const std::string& AReglages = {})
  {
    // AReglages is pasted in as it stands next to RACINE, so it must be a run of well-formed
    // elements; empty leaves the root as the only setting.
    Ecrire(Chemin("ponteral.xcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><SYSTEMEFICHIERSADISTANCE><RACINE>" +
                                        Racine + "</RACINE>" + AReglages + "</SYSTEMEFICHIERSADISTANCE></ROOT>");
    TypeCollaborateursAdministrationADistance c;
    c.InformationApplication = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0},
                                                                   win64, FRANCE, SEN_Aucune);
    c.Attente = Attente;
    c.Journal = TRef<IAdminJournalEvenement>(Journal.get());
    c.Persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("ponteral.xcfg"), nullptr, "1.0");
    // Declared shares end up in this second file, where PartagesMemorises reads them back.
    c.PersistanceSociete = TPersistanceParametresApplicatif::CreateFichier(Chemin("config.xcfg"), nullptr, "1.0");
    c.ParametresServicesNT = NouveauRef<TParametresServiceEssai>();
    c.IdComposant = "ADMINZORORO";
    c.AccesseurSession = TRef<IAccesseurLectureSessionCourante>(Sessions->Courante.get());
    c.GestionSessions = TRef<IGestionSessionsUtilisateurs>(Sessions->Gestion.get());
    c.DossierJournaux = Chemin("Journaux");
    c.DossierListeServeurs = Chemin("liste");
    c.CheminExecutable = Chemin("bin/ponteral");
    Ecrire(c.CheminExecutable, "#!/bin/sh\n");
    // The derived manager adds the test login service that Console calls. The collaborators are
    // moved into it, so c must not be used afterwards.
    Gestion = TGestionAdministrationADistance::Creer<TGestionAvecLoginEssai>(std::move(c));
    Gestion->Demarrer(2);
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, int ASecondes = 5)
  {
    // Seconds become milliseconds: the default 5 gives 5000. A predicate that stays false makes
    // this a fixed pause, as the tests that expect silence use it.
    return essai::AttendreQue(Attente.get(), APredicat, ASecondes * 1000);
  }
  // A console logged in as the administrator, hearing the file system.
  TConsoleEssai& Console(bool ALoguer = true)
  {
    // Held by unique_ptr so that references already returned, and the pointers in Ecoutes, stay
    // valid when a second console makes the vector grow.
    Consoles.push_back(TConsoleEssai::SurTube(Attente.get(), Gestion->NomTube()));
    TConsoleEssai& console = *Consoles.back();
    EXPECT_TRUE(console.Connecter());
    auto ecoute = NouveauRef<TEcouteSystemeFichiers>();
    console.Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Abonner(
        static_cast<IServiceNotifSystemeFichierADistance*>(ecoute.get()), false);
    Ecoutes.emplace_back(&console, ecoute);
    // Without login the console is connected and subscribed but has no session, which is what a
    // refusal test needs.
    if (ALoguer)
    {
      TGUID jeton;
      const TBytes cle = console.Appel(console.Service<IServiceLoginEssai>(), &IServiceLoginEssai::SeLoguerEssai, 1, jeton);
      // The login service enciphers its end during the call; this end must then take the returned
      // key for the two to match.
      ActiverChiffrementCanalOrigine(console.Image(), cle);
      // Memoire holds a single token, so the last console logged in wins; a test with two consoles
      // must put back the token of the one that calls.
      Memoire->AffecterJeton(jeton);
    }
    return console;
  }
  TEcouteSystemeFichiers& Ecoute(TConsoleEssai& AConsole)
  {
    // Matched by address: only a console made by Console has an entry.
    for (auto& [c, e] : Ecoutes)
      if (c == &AConsole) return *e;
    throw Exception("console inconnue");
  }
  using TAppelsFichiers = TAppelsAttendus<IServiceNotifSystemeFichierADistance>;
  // Makes the request with a new call identifier and waits for its answer.
  TEcouteSystemeFichiers::TRecu Demander(TConsoleEssai& AConsole,
                                         const std::function<void(const TAppelsFichiers&, const TGUID&)>& ADemande)
  {
    // The listener files what it receives by identifier, so a new one for each request keeps an
    // earlier answer from ending the wait.
    const TGUID id = TKVFactoryGUID::NouveauGUID();
    ADemande(AConsole.Appels<IServiceNotifSystemeFichierADistance>(), id);
    TEcouteSystemeFichiers& e = Ecoute(AConsole);
    EXPECT_TRUE(Attendre([&] { return e.Recus.count(id) != 0; })) << "sans réponse";
    // After a timeout the failure is already recorded and the test goes on with a blank result.
    return e.Recus.count(id) ? e.Recus[id] : TEcouteSystemeFichiers::TRecu{};
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TSessions> Sessions;
  TRef<TAdminServeurJournalEvenement> Journal;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TGestionAdministrationADistance> Gestion;
  std::vector<std::unique_ptr<TConsoleEssai>> Consoles;
  // The console pointer does not own; the entry must go before its console does.
  std::vector<std::pair<TConsoleEssai*, TRef<TEcouteSystemeFichiers>>> Ecoutes;
  std::string Racine;
};
}  // namespace
