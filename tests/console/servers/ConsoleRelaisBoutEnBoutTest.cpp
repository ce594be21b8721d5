// End to end with the product's relay entity: the main server found by the console's search,
// the login asked before the relay tries any link, the banner following the link, the
// publication in service moving the strip, and the connected users' tab empty without
// error (the relay offers no information service). `ponteral -svc` runs in an isolated HOME;
// the simulated main server answers the search from its own UDP responder and comes up only
// after a first attempt, which the relay refuses with its reason.
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/FrameASChoixServeur.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/FrameConfigMajAS.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVLabel.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tools/RepondeurAnnonceServeur.h"
#include "tools/ServiceMiseAJourSimule.h"
#include "tests/support/Attendre.h"

namespace console_relais_bout_en_bout_test
{
using namespace console_relais_lien_essai;

class ConsoleRelaisBoutEnBout : public ConsoleRelaisLien
{
protected:
  ConsoleRelaisBoutEnBout() { SimulateurAuDemarrage = false; }
  TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint, IInformationApplication* AConsole,
                                                     IDOMDocument* AProtection) override
  {
    return NouveauRef<TGestionServeurAdministrePonteral>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole,
                                                         nullptr, Attente.get(), AProtection);
  }
  void SetUp() override
  {
    ConsoleRelaisLien::SetUp();
    if (HasFatalFailure()) return;
    // The main server's announce, naming the port it will listen on.
    PortPrincipal = outils::PortLibre();
    ASSERT_TRUE(Repondeur.Demarrer("127.0.0.1", 0));
    Repondeur.DefinirHost(HostServeurPrincipalSimule(PKV_MIRELTO, Information->Version(), "127.0.0.1",
                                                     PortPrincipal, "Lycée des Tilleuls"));
    TEnvironnementRechercheUDP e;
    e.IntervalleMs = 3600 * 1000;
    e.AdresseDiffusion = "127.0.0.2";  // loopback only
    TFicheRechercheServeurParUDP::SetEnvironnement(e);
    Ecrire(Chemin("consoral.xcfg"), "<ROOT VERSION=\"1.0\"/>");
    Persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("consoral.xcfg"), nullptr, "1.0");
    ParametresUDP = NouveauRef<TParametresRechercheUDP>(Persistance.get(), ParametresRechercheUDPParDefaut());
    ParametresUDP->SetPortUDPServeur(Repondeur.Port());
    ParametresUDP->SetAdresseGroupeMulticastV4(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"));
    TSingletonDictionnaireExtensions::AjouterExtension(IParametresRechercheUDP::IID, TRef<IInterface>(ParametresUDP.get()));
    // The console's own description, which the search compares the servers' versions with.
    TRef<IInterface> information;
    InformationAjoutee = !TSingletonDictionnaireExtensions::TryGetNonType(IInformationApplication::IID, information);
    if (InformationAjoutee)
      TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, TRef<IInterface>(Information.get()));
  }
  void TearDown() override
  {
    TFicheRechercheServeurParUDP::SetObservateurOuverture({});
    TFicheRechercheServeurParUDP::SetEnvironnement({});
    TSingletonDictionnaireExtensions::SupprimerExtension(IParametresRechercheUDP::IID);
    if (InformationAjoutee) TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    if (Relais) Relais->SetControleCollection(nullptr);
    Bandeau.reset();
    Strip.reset();
    Repondeur.Arreter();
    ConsoleRelaisLien::TearDown();
  }
  // The states the relay traced: its link attempts show there.
  std::string TracesEtats()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "ponteralEtats.traces") return Lire(e.path());
    return {};
  }
  // The entity's refresh, as the main window's runs it, then the state the banner shows.
  std::uint8_t EtatApresActualisation()
  {
    const std::uint64_t echecs = Relais->Etat().Echecs();
    Lien->Actualiser();
    Publication->Actualiser();
    Repos();
    if (Relais->Etat().Echecs() != echecs)
    {
      DerniereErreur = Relais->Etat().DerniereErreur();
      // The relay ends the console's session when its link or its service changes: the
      // console logs in again, as ActualiserApresLien does.
      Decalage += 100;
      if (Relais->InterlocuteurServeur())
      {
        Verrou->SetVerrouille(true);
        Relais->Deverrouiller();
        Repos();
      }
      return EZ_Indetermine;
    }
    // Just reached, the relay's state counts as being read until it has held: the state
    // once it has.
    std::uint8_t etat = Zororo().GetEtatZororo();
    if (etat == EZ_Lecture)
    {
      (void)Attendre([&] { return (etat = Zororo().GetEtatZororo()) != EZ_Lecture; },
                     TGestionServeurAdministreZororo::STABILITE_MS + 2000);
      Repos();
      etat = Zororo().GetEtatZororo();
    }
    QApplication::processEvents();
    return etat;
  }
  TGestionServeurAdministreZororo& Zororo() { return dynamic_cast<TGestionServeurAdministreZororo&>(*Relais); }
  std::string Courant()
  {
    TObjetAffichage* o = Relais->CollectionAffichage()->ObjetAffichageCourant();
    return o ? o->Identifiant() : std::string();
  }
  std::string DerniereErreur;
  std::string EtatBandeau() { return Bandeau->LabelEtat()->text().toStdString(); }

  TRepondeurAnnonceServeur Repondeur;
  TRef<IInformationApplication> Information = CreerInformationApplicationConsole();
  bool InformationAjoutee = false;
  std::uint16_t PortPrincipal = 0;
  TRef<TPersistanceParametresApplicatif> Persistance;
  TRef<TParametresRechercheUDP> ParametresUDP;
  std::unique_ptr<TFrameBandeauZororo> Bandeau;
  std::unique_ptr<TKVControleCollectionAffichageAS> Strip;
};

// The update service's stand-in there before the relay, which describes itself to it at start.
class ConsoleRelaisBoutEnBoutMaj : public ConsoleRelaisBoutEnBout
{
protected:
  void AvantLancementRelais() override { ServiceMaj = std::make_unique<TServiceMiseAJourSimule>(Attente.get(), true); }
  void TearDown() override
  {
    TFrameConfigMaj::DefinirServiceMajParDefaut({});
    ServiceMaj.reset();
    ConsoleRelaisBoutEnBout::TearDown();
  }
  bool Demande(const std::string& ADebut, const std::string& AFin)
  {
    for (const std::string& d : ServiceMaj->Demandes())
      if (d.rfind(ADebut, 0) == 0 && d.size() >= AFin.size() && d.compare(d.size() - AFin.size(), AFin.size(), AFin) == 0)
        return true;
    return false;
  }
  std::unique_ptr<TServiceMiseAJourSimule> ServiceMaj;
};
}  // namespace console_relais_bout_en_bout_test
using console_relais_bout_en_bout_test::ConsoleRelaisBoutEnBout;
using console_relais_bout_en_bout_test::ConsoleRelaisBoutEnBoutMaj;

// The user who started the relay stops it from the console of the machine (the product's
// stop action, as the menu runs it): that user could end the process anyway. It is asked
// first; "Non" leaves the relay running; the relay's journal says who asked.
TEST_F(ConsoleRelaisBoutEnBout, ArretParLUtilisateurQuiLaLance)
{
  TAction* arret = Relais->ActionArret();
  arret->Update();
  ASSERT_TRUE(arret->Visible());
  ASSERT_TRUE(arret->Enabled());
  EXPECT_EQ(arret->Caption(), "Arrêter l'application Zororo MIRELTO");
  Messages->Messages.clear();
  Messages->Reponse = 7;  // "Non"
  arret->Execute();
  ASSERT_EQ(Messages->Messages.size(), 1u);
  EXPECT_EQ(Messages->Genres[0], GMS_Question);
  EXPECT_EQ(Messages->Titres[0], "Arrêter l'application Zororo MIRELTO");
  EXPECT_EQ(Messages->Messages[0].rfind("Arrêter l'application Zororo MIRELTO ? Les postes connectés", 0), 0u)
      << Messages->Messages[0];
  EXPECT_FALSE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; }, 500)) << "stopped without a yes";

  Messages->Reponse = RMS_Oui;
  arret->Execute();
  EXPECT_EQ(Messages->Messages.size(), 2u);
  EXPECT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; })) << "the relay did not stop";
  std::string journal;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml" && e.path().parent_path().filename() == "JournalOperations")
      journal += Lire(e.path());
  EXPECT_NE(journal.find("Arrêt du relais demandé par "), std::string::npos) << journal;
  EXPECT_LT(journal.find("Arrêt du relais demandé par "), journal.rfind("Arrêt du relais<")) << "asked, then stopped";
}

TEST_F(ConsoleRelaisBoutEnBout, ServeurTrouveLiePuisMisEnService)
{
  ASSERT_NE(dynamic_cast<TGestionServeurAdministrePonteral*>(Relais.get()), nullptr);
  // The banner and the strip, as the main window holds them.
  std::vector<TypeInfosMenus> menus;
  TRef<IFournisseurActionsAssistance> assistance;
  Bandeau.reset(dynamic_cast<TFrameBandeauZororo*>(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
      nullptr, nullptr, Relais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance)));
  ASSERT_NE(Bandeau, nullptr);
  Bandeau->resize(600, Bandeau->height());
  Bandeau->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Bandeau.get()));
  Strip = std::make_unique<TKVControleCollectionAffichageAS>();
  Strip->resize(180, 500);
  Strip->SetCollection(Relais->CollectionAffichage());
  Relais->SetControleCollection(Strip.get());
  EXPECT_EQ(EtatApresActualisation(), EZ_NonLie);
  EXPECT_EQ(EtatBandeau(), "Zororo déconnecté");

  // "Choix du serveur": the main server picked in the search fills the address and the port,
  // which the relay keeps.
  auto* onglet = dynamic_cast<TAffichageAS*>(Relais->CollectionAffichage()->GetItemFromID("CHOIXSERVEUR"));
  ASSERT_NE(onglet, nullptr);
  std::unique_ptr<TKVSkinFrame> cadre(onglet->Instanciateur()->Instancier(nullptr));
  auto* choix = dynamic_cast<TFrameASChoixServeur*>(cadre.get());
  ASSERT_NE(choix, nullptr);
  cadre->resize(700, 300);
  cadre->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cadre.get()));
  TFicheRechercheServeurParUDP::SetObservateurOuverture([](TFicheRechercheServeurParUDP* AFiche) {
    QTimer::singleShot(0, AFiche, [AFiche] {
      (void)essai::AttendreQue([AFiche] { return !AFiche->ServeursAffiches().empty(); }, 5000, [] { QTest::qWait(5); });
      for (const TypeAffichageServeurUDP& s : AFiche->ServeursAffiches())
        EXPECT_TRUE(ServeurUDPSelectionnable(s.VersionCompatible)) << s.Hote << " " << int(s.VersionCompatible);
      EXPECT_EQ(AFiche->ServeursAffiches().size(), 1u);
      TKVSkinListe& l = *AFiche->ListeServeursUDP();
      const TRect r = l.CellRect(0, l.FixedRows(), false);
      QTest::mouseClick(&l.Grille(), Qt::LeftButton, {}, QPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
      QTest::mouseClick(AFiche->BoutonCreer(), Qt::LeftButton);
      EXPECT_NE(AFiche->ModalResult(), mrNone) << "the row was not selected";
      if (AFiche->ModalResult() == mrNone) AFiche->SetModalResult(mrCancel);
    });
  });
  choix->FrameConnexion()->BtnRechercheUDPClick();
  Repos();
  EXPECT_GT(Repondeur.NombreDemandes(), 0u);
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  // The screen's refresh, as the entity's refresh service runs it.
  EXPECT_EQ(EtatApresActualisation(), EZ_NonLie);
  choix->Actualiser();
  Repos();
  EXPECT_EQ(Lien->GetAdresseIp(), "127.0.0.1");
  EXPECT_EQ(Lien->GetPortTcp(), PortPrincipal);
  EXPECT_EQ(choix->FrameConnexion()->EditAdresseIP()->Caption(), "127.0.0.1");
  EXPECT_EQ(choix->FrameConnexion()->EditPortTCP()->Caption(), std::to_string(PortPrincipal));

  // "Se connecter" asks the login first; cancelled, the relay tries nothing.
  ASSERT_EQ(EtatApresActualisation(), EZ_NonLie);
  ASSERT_TRUE(Bandeau->BtnAction()->isVisible());
  EXPECT_EQ(Bandeau->BtnAction()->Caption(), "Se connecter");
  QTest::mouseClick(Bandeau->BtnAction(), Qt::LeftButton);
  Repos();
  EXPECT_EQ(Dialogues, 1);
  Attendre([] { return false; }, 500);
  EXPECT_EQ(EtatApresActualisation(), EZ_NonLie);
  EXPECT_EQ(TracesEtats().find("EnCoursDeConnexion"), std::string::npos) << TracesEtats();

  // Confirmed while the main server is not there: the relay tries once and says why it failed.
  Login = "relais.zororo";
  MotDePasse = "secret du relais";
  Messages->Messages.clear();
  QTest::mouseClick(Bandeau->BtnAction(), Qt::LeftButton);
  Repos();
  EXPECT_EQ(Dialogues, 2);
  ASSERT_TRUE(Attendre([&] { return !Messages->Messages.empty(); })) << TracesEtats();
  EXPECT_EQ(Messages->Messages[0].rfind("Le serveur est introuvable", 0), 0u) << Messages->Messages[0];
  EXPECT_EQ(EtatApresActualisation(), EZ_NonLie);

  // The main server there: linked. The banner's attempt ("Connexion en cours ...") lasts only
  // as long as the loopback connection takes; the link is read once it is made.
  ASSERT_TRUE(Simulateur.Demarrer("127.0.0.1", PortPrincipal));
  Messages->Messages.clear();
  QTest::mouseClick(Bandeau->BtnAction(), Qt::LeftButton);
  Repos();
  EXPECT_EQ(Dialogues, 3);
  ASSERT_TRUE(Attendre([&] { return Principal.Authentifie(); })) << TracesEtats();
  ActualiserApresLien([](const TypeInfosEtatConnexionServeur& E) { return E.Connecte; });
  // Linked, the relay loads its base and may put itself in service on its own before the
  // console reads it: either state is the relay's.
  std::uint8_t etat = EZ_Indetermine;
  ASSERT_TRUE(Attendre([&] {
    etat = EtatApresActualisation();
    return etat == EZ_Pret || etat == EZ_EnService;
  })) << int(Zororo().GetEtatZororo()) << " " << DerniereErreur;
  EXPECT_FALSE(Bandeau->Gauge()->isVisible());
  EXPECT_FALSE(Bandeau->LabelCnxEnCours()->isVisible());
  if (etat == EZ_Pret)
  {
    EXPECT_EQ(EtatBandeau(), "Zororo arrêté");
    EXPECT_EQ(Courant(), "PARAMETRESCONNEXION");
    // Put in service from the console.
    Messages->Messages.clear();
    Publication->MettreEnService();
    Repos();
    ASSERT_TRUE(Publication->EtatServeur().Actif) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
    EXPECT_TRUE(Attendre([&] { return EtatApresActualisation() == EZ_EnService; })) << DerniereErreur;
  }
  // In service: the strip goes to the connected users, whose tab is empty without error.
  EXPECT_EQ(EtatBandeau(), "Zororo en service");
  EXPECT_EQ(Courant(), "UTILISATEURSCONNECTES");
  Messages->Messages.clear();
  {
    auto* utilisateurs = dynamic_cast<TAffichageAS*>(Relais->CollectionAffichage()->GetItemFromID("UTILISATEURSCONNECTES"));
    ASSERT_NE(utilisateurs, nullptr);
    std::unique_ptr<TKVSkinFrame> ecran;
    ASSERT_NO_THROW(ecran.reset(utilisateurs->Instanciateur()->Instancier(nullptr)));
    auto* liste = dynamic_cast<TFrameUtilisateursConnectesAS*>(ecran.get());
    ASSERT_NE(liste, nullptr);
    EXPECT_NO_THROW(liste->Actualiser());
    Repos();
    EXPECT_EQ(liste->FrameListe()->Table().GetNombreLignes(), 0);
    EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  }

  // A second console of the machine, locked (no one logged in there): its banner shows the
  // relay's state as the relay reports it, read by its refresh.
  {
    TPosteEssai poste("poste2");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    TRef<TGestionServeurAdministreSignale> verrouille =
        CreerRelais(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(Tube()).get(), console.get(),
                    TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste).get());
    verrouille->TenterConnexion();
    ASSERT_TRUE(Attendre([&] { return verrouille->InterlocuteurServeur() != nullptr; })) << verrouille->DerniereErreur();
    EXPECT_TRUE(verrouille->Verrouille());
    std::unique_ptr<TFrameBandeauZororo> bandeau(dynamic_cast<TFrameBandeauZororo*>(
        NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(nullptr, nullptr, verrouille.get(), 0, 0xF8F8F8, "",
                                                                              nullptr, menus, assistance)));
    ASSERT_NE(bandeau, nullptr);
    verrouille->SetActualisationActive(true);
    verrouille->ServiceActualisation().Actualiser(true);
    EXPECT_TRUE(AuRepos(*verrouille));
    EXPECT_EQ(bandeau->LabelEtat()->text().toStdString(), "Zororo en service");
    EXPECT_EQ(dynamic_cast<TGestionASConnexionServeurSecondaire*>(verrouille->GetObjet<TGestionASConnexionServeurSecondaire>())
                  ->GetAdresseIp(),
              "127.0.0.1");
    EXPECT_TRUE(verrouille->Verrouille());
    bandeau.reset();
  }

  // The stop is ConsoleRelaisLien's: here, linked moments ago, the relay would put itself in
  // service again at its next login to the main server (its "activate after login" flag stays set).
}

// A relay that has no update service to reach: its update tab says so in red and its two
// buttons are disabled, with no error box; a click on them opens nothing.
TEST_F(ConsoleRelaisBoutEnBout, MiseAJourSansServiceDitPourquoi)
{
  TFrameConfigMaj::DefinirServiceMajParDefaut({[] { return false; }, [](std::function<void()> AApres) { AApres(); }});
  struct TRemise
  {
    ~TRemise() { TFrameConfigMaj::DefinirServiceMajParDefaut({}); }
  } remise;
  Messages->Messages.clear();
  std::unique_ptr<TKVSkinFrame> cadre(NouveauRef<TInstanciateurConfigMajAS>(Relais.get())->Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameConfigMajAS*>(cadre.get());
  ASSERT_NE(ecran, nullptr);
  ecran->resize(760, 520);
  ecran->show();
  Repos();
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  EXPECT_FALSE(ecran->LabelConnecte()->isHidden());
  EXPECT_NE(ecran->LabelConnecte()->Caption().find("ne parvient pas à accéder au service de mise à jour."), std::string::npos)
      << ecran->LabelConnecte()->Caption();
  for (TKVButton* b : {ecran->BtnRechercherMaj(), ecran->BtnJournal()}) EXPECT_FALSE(b->isEnabled()) << b->Caption();
  ASSERT_FALSE(ecran->BtnJournal()->isHidden());
  // A window the click opened would be modal: closed at once, and counted.
  int ouvertes = 0;
  QTimer fermeture;
  QObject::connect(&fermeture, &QTimer::timeout, [&] {
    if (QWidget* m = QApplication::activeModalWidget())
    {
      ++ouvertes;
      m->close();
    }
  });
  fermeture.start(50);
  QTest::mouseClick(ecran->BtnJournal(), Qt::LeftButton);
  QTest::mouseClick(ecran->BtnRechercherMaj(), Qt::LeftButton);
  Repos();
  EXPECT_EQ(ouvertes, 0);
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
}

// The update tab writes through the relay to its update service: the hour typed as 23:59 is
// the service's 1439 minutes.
TEST_F(ConsoleRelaisBoutEnBoutMaj, OptionsEcritesAuServiceDeMiseAJour)
{
  ASSERT_TRUE(Attendre([&] { return ServiceMaj->NombreClientsPrets() == 1; }, 40000)) << "the relay never reached its update service";
  // The system service of updates counts as running: the screen asks nothing of systemd.
  TFrameConfigMaj::DefinirServiceMajParDefaut({[] { return false; }, [](std::function<void()> AApres) { AApres(); }});
  std::unique_ptr<TKVSkinFrame> cadre(NouveauRef<TInstanciateurConfigMajAS>(Relais.get())->Instancier(nullptr));
  auto* ecran = dynamic_cast<TFrameConfigMajAS*>(cadre.get());
  ASSERT_NE(ecran, nullptr);
  Repos();
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  const TypeParamClientSvcMaj lu = ecran->GetParam();
  ASSERT_TRUE(lu.OptionsMaj.Contient(osmMajHeureFixe)) << "the relay's own options: automatic, at a fixed hour";
  ecran->ValiderHeure(23.0 / 24.0 + 59.0 / 1440.0);
  EXPECT_TRUE(Attendre([&] { return Demande("ChangerOptionsMaj ", " 1439"); })) << testing::PrintToString(ServiceMaj->Demandes());
  Repos();
  EXPECT_EQ(ServiceMaj->InfoMaj().HeureMaj, 1439);
  EXPECT_TRUE(ServiceMaj->InfoMaj().OptionsMaj == lu.OptionsMaj) << "the options kept";
  EXPECT_EQ(ecran->EdHeureMaj()->Caption(), "23h59");
}
