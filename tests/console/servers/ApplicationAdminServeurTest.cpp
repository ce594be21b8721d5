// The console's modes and application object: the factory's table of command lines, the
// remote administration switches, the host configuration's text form and mode, the
// build's registrations and the finish's removals in order, the data folder's rights.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/I_MonsieurFiche.h"
#include "console/framework/InformationApplicationConsole.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/ProtectionEnvoiCasParCas.h"
#include "console/mail/TestParametresSMTP.h"
#include "console/servers/ApplicationConfigAdminWindows.h"
#include "console/servers/ApplicationConsoral.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/servers/I_ParametresRechercheUDP.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/widgets/I_NCheckBoxable.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/MetaInfo.h"
#include "framework/errors/I_GestionRapportErreur.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "platform/gui/Theme.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/console/mail/RelectureCourrierPython.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/ServeursMailEssai.h"

namespace application_admin_serveur_test
{
// Sets the process's parameters for one case; the program's own come back after it.
class Parametres
{
public:
  explicit Parametres(const std::vector<std::string>& AArguments) : FAvant(ParametresPlateforme())
  {
    std::vector<std::string> p = {FAvant.empty() ? std::string("consoral") : FAvant[0]};
    p.insert(p.end(), AArguments.begin(), AArguments.end());
    DefinirParametresPlateforme(p);
    TLigneDeCommande::Reinitialiser();
  }
  ~Parametres()
  {
    DefinirParametresPlateforme(FAvant);
    TLigneDeCommande::Reinitialiser();
  }

private:
  std::vector<std::string> FAvant;
};

std::string Joindre(const std::vector<std::string>& A)
{
  std::string r;
  for (const std::string& s : A) r += (r.empty() ? "" : " ") + s;
  return r;
}

// Closes every message box that shows, noting its title and text; the box's first button
// among AChoix answers it.
class FermeurDeBoites
{
public:
  explicit FermeurDeBoites(std::vector<TKVBDBouton> AChoix = {KVBYes, KVBFermer, KVBOK, KVBCancel})
  {
    QObject::connect(&FMinuterie, &QTimer::timeout, [this, AChoix] {
      for (QWidget* w : QApplication::topLevelWidgets())
        // Marked on the box itself: a later box may take a freed one's address.
        if (auto* b = dynamic_cast<TKVCustomBoiteDeDialogue*>(w); b && b->isVisible() && !b->property("kv_vu").toBool())
        {
          b->setProperty("kv_vu", true);
          auto* n = dynamic_cast<INCheckBoxable*>(b);
          Textes.push_back(n ? n->GetTexteMessage() : std::string("?"));
          for (TKVBDBouton c : AChoix)
            if (b->Boutons().Contient(c))
            {
              b->Bouton(c)->click();
              return;
            }
          b->close();
          return;
        }
    });
    FMinuterie.start(10);
  }
  std::vector<std::string> Textes;

private:
  QTimer FMinuterie;
};

class ApplicationAdminServeur : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FOptions = OptionsLibrairies.GestionThemesVCL;
    FBoucle = CreerBoucleQt();
    DefinirBouclePrincipale(FBoucle.get());
    DefinirCodeSortieApplication(0);
  }
  void TearDown() override
  {
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    OptionsLibrairies.GestionThemesVCL = FOptions;
    Theme::Reinitialiser();
    DefinirCodeSortieApplication(0);
    EnvironnementIsole::TearDown();
  }

  // Runs AApplication; once its loop turns, AAction looks and then the main loop stops.
  static void Executer(TApplicationKovalin& AApplication, std::function<void()> AAction = {})
  {
    QObject contexte;
    QTimer::singleShot(0, &contexte, [&] {
      if (AAction) AAction();
      if (IBoucleEvenements* b = BouclePrincipale()) b->Arreter();
    });
    // A hang fails instead of freezing the run.
    QTimer::singleShot(15000, &contexte, [] { BouclePrincipale()->Arreter(); });
    AApplication.Execute();
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  decltype(OptionsLibrairies.GestionThemesVCL) FOptions;
};

// The console whose registrations and removals are noted, by interface.
class TConsoralNotee : public TApplicationConsoral
{
public:
  void AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension) override
  {
    Notes.push_back("+" + AGuid.ToString());
    if (AGuid == IClientSvcMaj::IID || AGuid == IClientSvcMajSecondaire::IID)
    {
      auto* client = dynamic_cast<TClientSvcMajGraphiqueSecondaire*>(AExtension.Intf);
      ClientsSvcMaj.push_back(client ? client->ClassName() : std::string("?"));
      ObjetsClientsSvcMaj.push_back(client);
    }
    TApplicationConsoral::AjouterExtension(AGuid, AExtension);
  }
  void SupprimerExtension(const TGUID& AGuid) override
  {
    Notes.push_back("-" + AGuid.ToString());
    TApplicationConsoral::SupprimerExtension(AGuid);
  }
  std::vector<std::string> Notes;
  // The classes and objects registered as the update service's client, in order (the
  // objects only compared: they are gone after the finish).
  std::vector<std::string> ClientsSvcMaj;
  std::vector<const void*> ObjetsClientsSvcMaj;
};
}  // namespace application_admin_serveur_test

using namespace application_admin_serveur_test;

// First match wins: the first parameter whole and case included, "maj" anywhere before
// "--", an unknown first parameter the console.
TEST_F(ApplicationAdminServeur, LaFabriqueChoisitSelonLaLigneDeCommande)
{
  const struct
  {
    std::vector<std::string> Ligne;
    const char* Classe;
  } cas[] = {
      {{}, "TApplicationConsoral"},
      {{"CONFIG_ADMIN_WINDOWS"}, "TApplicationConfigAdminWindows"},
      {{"CONFIG_ADMIN_WINDOWS", "CAW3;x", "-maj"}, "TApplicationConfigAdminWindows"},
      {{"config_admin_windows"}, "TApplicationConsoral"},
      {{"-maj"}, "TApplicationAdminServeurPourMaJ"},
      {{"INSTALLATION_ADMINADISTANCE", "-maj"}, "TApplicationAdminServeurPourMaJ"},
      {{"FERMETUREAPPSOEURS", "/maj"}, "TApplicationAdminServeurPourMaJ"},
      {{"-Maj"}, "TApplicationConsoral"},
      {{"--", "-maj"}, "TApplicationConsoral"},
      {{"INSTALLATION_ADMINADISTANCE"}, "TApplicationInstallationAdminADistance"},
      {{"FERMETUREAPPSOEURS"}, "TApplicationFermetureApplicationSoeurs"},
      {{"-AdminDistance", "INSTALLATION_ADMINADISTANCE"}, "TApplicationConsoral"},
      {{"inconnu"}, "TApplicationConsoral"},
  };
  for (const auto& c : cas)
  {
    Parametres p(c.Ligne);
    std::unique_ptr<TApplicationKovalin> a = InstancierApplication();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ClassName(), c.Classe) << Joindre(c.Ligne);
  }
}

// "AdminDistance" and "AdresseServeur" keep the address; a port makes the single-server
// mode; a port that is not a number from 0 to 65535 raises.
TEST_F(ApplicationAdminServeur, CommutateursAdminDistance)
{
  const struct
  {
    std::vector<std::string> Ligne;
    bool Leve;
    bool Active;
    const char* Adresse;
    std::uint16_t Port;
  } cas[] = {
      {{}, false, false, "", 0},
      {{"-AdminDistance"}, false, false, "", 0},
      {{"-AdresseServeur", "relais.lycee", "-PortServeur", "8093"}, false, false, "", 0},
      {{"-AdminDistance", "-AdresseServeur", "relais.lycee"}, false, false, "relais.lycee", 0},
      {{"-AdminDistance", "-AdresseServeur", "relais.lycee", "-PortServeur", "8093"}, false, true, "relais.lycee", 8093},
      {{"/AdminDistance", "/AdresseServeur", "10.0.0.5", "/PortServeur", "0"}, false, true, "10.0.0.5", 0},
      {{"-AdminDistance", "-AdresseServeur", "h", "-PortServeur", "65535"}, false, true, "h", 65535},
      {{"-admindistance", "-AdresseServeur", "h", "-PortServeur", "8093"}, false, false, "", 0},
      {{"-AdminDistance", "-AdresseServeur", "h", "-PortServeur", "abc"}, true, false, "", 0},
      {{"-AdminDistance", "-AdresseServeur", "h", "-PortServeur", "70000"}, true, false, "", 0},
      {{"-AdminDistance", "-AdresseServeur", "h", "-PortServeur", "-1"}, true, false, "", 0},
      {{"-AdminDistance", "-AdresseServeur", "h", "-PortServeur", ""}, true, false, "", 0},
  };
  for (const auto& c : cas)
  {
    Parametres p(c.Ligne);
    if (c.Leve)
    {
      EXPECT_THROW(LireInfosAdministrationADistance(), EConvertError) << Joindre(c.Ligne);
      continue;
    }
    const TypeInfosAdministrationADistance r = LireInfosAdministrationADistance();
    EXPECT_EQ(r.Active_MonoServeur, c.Active) << Joindre(c.Ligne);
    EXPECT_EQ(r.AdresseServeur, c.Adresse) << Joindre(c.Ligne);
    EXPECT_EQ(r.PortServeur, c.Port) << Joindre(c.Ligne);
  }
}

// A non-numeric port fails the build: the reason is shown, there is no window, the status is 1.
TEST_F(ApplicationAdminServeur, PortNonNumeriqueEchoueALaConstruction)
{
  Parametres p({"-AdminDistance", "-AdresseServeur", "relais.lycee", "-PortServeur", "huit"});
  FermeurDeBoites boites;
  bool fenetre = false;
  TApplicationConsoral application;
  Executer(application, [&] { fenetre = application.FormePrincipale() != nullptr; });
  EXPECT_FALSE(fenetre);
  EXPECT_EQ(CodeSortieApplication(), 1);
  ASSERT_EQ(boites.Textes.size(), 1u);
  EXPECT_NE(boites.Textes[0].find("huit"), std::string::npos) << boites.Textes[0];
}

// The build registers in the table's order and the finish removes in its own; between
// them the console runs with its main window.
TEST_F(ApplicationAdminServeur, OrdreDesEnregistrementsEtDesSuppressions)
{
  // Interface, rank at registration (0: not registered by this console), rank at removal.
  const struct
  {
    const char* Nom;
    TGUID Guid;
    int Ajout;
    int Suppression;
  } table[] = {
      {"IGestionSkin", IGestionSkin::IID, 1, 16},
      {"IPileGestionMessageSimple", IPileGestionMessageSimple::IID, 2, 17},
      {"IGestionTraitementDiffere", IGestionTraitementDiffere::IID, 3, 15},
      {"IGestionCacheImages", IGestionCacheImages::IID, 4, 14},
      {"ISessionsClientsHttp", ISessionsClientsHttp::IID, 5, 13},
      {"IStockageParametresInternet", IStockageParametresInternet::IID, 6, 12},
      {"IListeServeursAdministresADistance", IListeServeursAdministresADistance::IID, 7, 11},
      {"IMonsieurFiche", IMonsieurFiche::IID, 8, 10},
      {"IClientSvcMaj", IClientSvcMaj::IID, 0, 8},
      {"IClientSvcMajSecondaire", IClientSvcMajSecondaire::IID, 0, 9},
      {"IGestionServeursAdministres", IGestionServeursAdministres::IID, 9, 7},
      {"IPersistanceParametresApplicatif", IPersistanceParametresApplicatif::IID, 0, 6},
      {"IGestionInstancesApplication", IGestionInstancesApplication::IID, 10, 5},
      {"IVerrouillageAdministrationAuthentification", IVerrouillageAdministrationAuthentification::IID, 11, 4},
      {"IGestionRapportErreur", IGestionRapportErreur::IID, 12, 3},
      {"IOutilDuree", IOutilDuree::IID, 13, 2},
      {"IParametresRechercheUDP", IParametresRechercheUDP::IID, 14, 1},
  };
  std::map<std::string, std::string> noms;
  std::vector<std::string> ajouts(std::size(table)), suppressions(std::size(table));
  for (const auto& l : table)
  {
    noms[l.Guid.ToString()] = l.Nom;
    if (l.Ajout) ajouts[l.Ajout - 1] = l.Nom;
    suppressions[l.Suppression - 1] = l.Nom;
  }
  ajouts.erase(std::remove(ajouts.begin(), ajouts.end(), std::string()), ajouts.end());

  TConsoralNotee application;
  bool fenetre = false, listeApplication = false;
  Executer(application, [&] {
    fenetre = dynamic_cast<TFormePrincipaleAdminServeur*>(application.FormePrincipale()) != nullptr &&
              application.FormePrincipale()->isVisible();
    // Steps 3 and 4: the per-application settings file is the level the console reads.
    TRef<IListePersistanceParametresApplicatif> l =
        application.DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>();
    listeApplication = l->Persistance(NDS_Application) && l->Persistance(NDS_AppliVersionnee);
  });
  EXPECT_TRUE(fenetre);
  EXPECT_TRUE(listeApplication);
  EXPECT_EQ(CodeSortieApplication(), 0);
  std::vector<std::string> vusAjouts, vusSuppressions;
  for (const std::string& n : application.Notes)
  {
    auto it = noms.find(n.substr(1));
    if (it == noms.end()) continue;
    (n[0] == '+' ? vusAjouts : vusSuppressions).push_back(it->second);
  }
  EXPECT_EQ(vusAjouts, ajouts);
  EXPECT_EQ(vusSuppressions, suppressions);
  for (const auto& l : table) EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(l.Guid)) << l.Nom;
}

// The console's mail sending asks the user case by case, from its start.
TEST_F(ApplicationAdminServeur, GardeEnvoiCasParCasAuDemarrage)
{
  TConsoralNotee application;
  std::string instanciateur, garde;
  int options = -1;
  Executer(application, [&] {
    TRef<IStockageParametresInternet> stockage =
        application.DictionnaireExtensions().GetExtension<IStockageParametresInternet>();
    options = stockage->GetOptions();
    auto* gestionnaire = dynamic_cast<TGestionnaireMethodeEnvoiEMail*>(stockage->GetGestionnaireMethodeEnvoi().get());
    if (!gestionnaire) return;
    auto* i = dynamic_cast<TInstanciateurProtectionEnvoi*>(gestionnaire->InstanciateurProtection());
    if (!i) return;
    instanciateur = i->ClassName();
    garde = i->CreerProtectionEnvoi()->ClassName();
  });
  EXPECT_EQ(instanciateur, "TInstanciateurProtectionEnvoiCasParCas");
  EXPECT_EQ(garde, "TProtectionEnvoiCasParCas");
  EXPECT_EQ(options, 4) << "the sender accounts always read as sending from the console";
}

// The settings test's mail leaves through the storage consoral registers: the settings
// written to its "Config.xcfg" (the owner's alone), the sending's components from them
// with the manager consoral gave it, the mail received by smtp-sink on loopback.
TEST_F(ApplicationAdminServeur, CourrierDeTestParLesParametresDeConfigXcfg)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  TConsoralNotee application;
  std::string message, fichier, erreur;
  std::string nomProduitEtVersion;
  Executer(application, [&] {
    try
    {
      TRef<IStockageParametresInternet> stockage =
          application.DictionnaireExtensions().GetExtension<IStockageParametresInternet>();
      TypeParametresSmtp p;
      TypeInfoExpediteurSmtp compte;
      compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Secrétariat", "secretariat@lycee.test");
      compte.Confirmes = true;
      p.ComptesExpediteur.AjouterInfoExpediteur(compte);
      p.ConfigSmtp.NomServeur = "localhost";
      p.ConfigSmtp.PortTcpServeur = sink.Port();
      p.ConfigSmtp.SansChiffrement = true;
      p.ConfigSmtp.TimeOut = 5000;
      p.ConfigSmtp.Confirmes = true;
      stockage->EcrireParametresSmtp(p);
      for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("")))
        if (e.path().filename() == "Config.xcfg") fichier = e.path().string();
      TRef<IInformationApplication> information = application.DictionnaireExtensions().GetExtension<IInformationApplication>();
      nomProduitEtVersion = information->LibelleVersion(4, 0);
      TTestParametresSMTP test(information.get());
      message = test.EnvoyerCourrierTest(stockage->GetParametresEmail(), stockage->GetInfoExpediteur().NomEtAdresse,
                                         nullptr)
                    ->GetMessage();
    }
    catch (const std::exception& e)
    {
      erreur = e.what();
    }
  });
  EXPECT_EQ(erreur, "");
  EXPECT_EQ(message, "Envoi d'e-mails : 1\r\n\r\nL'envoi s'est bien déroulé.");
  ASSERT_FALSE(fichier.empty());
  struct stat etat{};
  ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0600u);
  std::ifstream f(fichier);
  const std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(contenu.find(std::to_string(sink.Port())), std::string::npos) << contenu;
  const std::vector<std::string> recus = sink.AttendreTransactions(1);
  ASSERT_EQ(recus.size(), 1u);
  const auto lu = relecture_courrier_python::LireParPython(relecture_courrier_python::DonneesSmtpSink(recus[0]));
  EXPECT_EQ(lu.at("defauts"), "0") << recus[0];
  EXPECT_EQ(lu.at("parties"), "text/html");
  // The quotes of the name are inside its encoded word: the reader keeps them.
  EXPECT_EQ(lu.at("a"), "\"Secrétariat\"|secretariat@lycee.test");
  EXPECT_TRUE(lu.at("sujet").starts_with("Test d'envoi d'e-mail (")) << lu.at("sujet");
  EXPECT_TRUE(lu.at("sujet").ends_with(", " + nomProduitEtVersion + ")")) << lu.at("sujet");
  EXPECT_NE(recus[0].find("=?utf-8?"), std::string::npos) << "the name encoded: " << recus[0];
  EXPECT_TRUE(lu.at("id").starts_with("<") && lu.at("id").find('@') != std::string::npos) << lu.at("id");
}

// The delegated-authentication settings a server sends can be read from the start.
TEST_F(ApplicationAdminServeur, DelegationsAuthentificationLisiblesDesLeDemarrage)
{
  TConsoralNotee application;
  std::vector<std::string> sansInstanciateur;
  Executer(application, [&] {
    for (const char* nom : {"TParametresDelegationWsFed", "TParametresDelegationSaml", "TParametresDelegationEduConnect",
                            "TParametresDelegationCas", "TDelegationCASAS", "TParametresASDelegationCAS",
                            "TDelegationEduConnectAS", "TParametresASDelegationEduConnect", "TDelegationWsFedAS",
                            "TParametresASDelegationWsFed", "TDelegationSamlAS", "TParametresASDelegationSaml"})
    {
      TRef<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(nom);
      if (!meta || !Supports<IInstanciateur>(meta)) sansInstanciateur.push_back(nom);
    }
  });
  EXPECT_EQ(sansInstanciateur, std::vector<std::string>{});
}

// A console of remote servers follows the update service: one client registered under both
// interfaces; a console of the machine's relays has none. The finish removes both.
TEST_F(ApplicationAdminServeur, ClientDuServiceDeMiseAJourDesConsolesADistance)
{
  const struct
  {
    std::vector<std::string> Arguments;
    bool Client;
  } cas[] = {
      {{}, false},
      {{"-AdminDistance", "-AdresseServeur", "127.0.0.1"}, false},
      {{"-AdminDistance", "-AdresseServeur", "127.0.0.1", "-PortServeur", "9"}, true},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(Joindre(c.Arguments));
    Parametres p(c.Arguments);
    // The single remote server is added at the start; what it says is closed.
    FermeurDeBoites boites;
    TConsoralNotee application;
    bool connecte = false;
    Executer(application, [&] {
      TRef<IClientSvcMaj> client;
      // Started by whoever needs the service: nothing is asked of it at the console's start.
      connecte = application.DictionnaireExtensions().TryGetExtension(client) && client->GetConnecte();
    });
    EXPECT_EQ(CodeSortieApplication(), 0) << Joindre(boites.Textes);
    const auto note = [&](char ASens, const TGUID& AGuid) {
      return std::count(application.Notes.begin(), application.Notes.end(), ASens + AGuid.ToString());
    };
    EXPECT_EQ(note('+', IClientSvcMaj::IID), c.Client ? 1 : 0);
    EXPECT_EQ(note('+', IClientSvcMajSecondaire::IID), c.Client ? 1 : 0);
    EXPECT_EQ(application.ClientsSvcMaj,
              c.Client ? std::vector<std::string>(2, "TClientSvcMajGraphiqueSecondaire") : std::vector<std::string>{});
    if (application.ObjetsClientsSvcMaj.size() == 2)
    {
      EXPECT_EQ(application.ObjetsClientsSvcMaj[0], application.ObjetsClientsSvcMaj[1]) << "one client under both interfaces";
    }
    EXPECT_FALSE(connecte);
    EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IClientSvcMaj::IID));
    EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IClientSvcMajSecondaire::IID));
  }
}

// A data folder nobody may write to, not even after the offer to repair it, fails the
// build with "Droits insuffisants"; the console does not start.
TEST_F(ApplicationAdminServeur, DossierDeDonneesEnLectureSeule)
{
  if (::geteuid() != 0) GTEST_SKIP() << "sans root, un dossier à soi redevient inscriptible : cas non essayé";
  std::string dossier;
  {
    FermeurDeBoites boites;
    TApplicationConsoral premiere;
    Executer(premiere, [&] { dossier = premiere.GetDossierSpecial()->DossierDonnees(); });
    ASSERT_TRUE(boites.Textes.empty()) << boites.Textes[0];
  }
  ASSERT_FALSE(dossier.empty());
  if (std::system(("chattr +i '" + dossier + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i refusé ici : cas non essayé";
  FermeurDeBoites boites({KVBYes, KVBFermer, KVBOK});
  bool fenetre = false;
  {
    TApplicationConsoral application;
    Executer(application, [&] { fenetre = application.FormePrincipale() != nullptr; });
  }
  std::system(("chattr -i '" + dossier + "'").c_str());
  EXPECT_FALSE(fenetre);
  EXPECT_EQ(CodeSortieApplication(), 1);
  ASSERT_EQ(boites.Textes.size(), 3u);
  EXPECT_EQ(boites.Textes[0], "Vous devez avoir les droits en écriture sur le dossier \"" + dossier +
                                  "\" pour continuer.\r\nVoulez-vous corriger les droits sur ce dossier en tant "
                                  "qu'administrateur du poste ?");
  // As root the form runs here, and says why the rights could not be changed.
  EXPECT_EQ(boites.Textes[1], "Échec de la modification des droits sur le dossier \"" + dossier +
                                  "\" (0x00000001) : Operation not permitted");
  EXPECT_EQ(boites.Textes[2], "Droits insuffisants");
}

// A folder open to others is given back to its user alone: group and others keep nothing.
TEST_F(ApplicationAdminServeur, DossierDeDonneesRendreAuSeulUtilisateur)
{
  const std::string d = Chemin("donnees");
  ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
  ::chmod(d.c_str(), 0777);
  EXPECT_EQ(AccorderControleTotalUtilisateurs(d, false), 0);
  struct stat st{};
  ::stat(d.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0707, 0700u) << "others keep nothing";
  EXPECT_EQ(AccorderControleTotalUtilisateurs(Chemin("absent"), false), ENOENT);
}

// The text form of the host configuration's parameters, both ways, and the texts refused.
TEST_F(ApplicationAdminServeur, TexteDesParametresDeConfiguration)
{
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = true;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  p.Titre = "Relais; principal";
  p.DossierConfig = "C:\\Données";
  p.ServiceWindows.Action = GASW_Creation;
  p.ServiceWindows.NomApplication = "Ponteral";
  p.ServiceWindows.Dependances = {"Tcpip", "Dns;Client"};
  const std::string texte = p.EnTexte();
  EXPECT_EQ(texte,
            "CAW3;-1;0;02;Relais\\; principal;0;C:\\\\Données;0;;;;GASW_Creation;Ponteral;;;;;;;"
            "Tcpip\\;Dns\\\\\\;Client\\;;");
  const TypeParamConfigAdminWindows r = TypeParamConfigAdminWindows::DepuisTexte(texte);
  EXPECT_EQ(r.EnTexte(), texte);
  EXPECT_EQ(r.Titre, p.Titre);
  EXPECT_EQ(r.DossierConfig, p.DossierConfig);
  EXPECT_EQ(r.ServiceWindows.Dependances, p.ServiceWindows.Dependances);
  EXPECT_TRUE(r.Affichages.Contient(cawServices));
  EXPECT_FALSE(r.Affichages.Contient(cawServeurHttp));

  const std::string vide = TypeParamConfigAdminWindows{}.EnTexte();
  const struct
  {
    const char* Nom;
    std::string Texte;
  } refuses[] = {
      {"vide", ""},
      {"en-tête seul", "CAW3;"},
      {"autre version", "CAW2" + vide.substr(4)},
      {"un texte de trop", vide + "x;"},
      {"booléen illisible", "CAW3;oui" + vide.substr(6)},
      {"pages illisibles", "CAW3;0;0;zz" + vide.substr(10)},
      {"action inconnue", "CAW3;0;0;00;;0;;0;;;;GASW_Rien;;;;;;;;;"},
      {"échappement final", vide + "\\"},
  };
  for (const auto& c : refuses)
  {
    try
    {
      TypeParamConfigAdminWindows::DepuisTexte(c.Texte);
      ADD_FAILURE() << c.Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Paramètre incorrect") << c.Nom;
    }
  }
}

// "CONFIG_ADMIN_WINDOWS" without text shows both pages under the executable's name; a
// malformed text says "Paramètre incorrect" and no run phase follows.
TEST_F(ApplicationAdminServeur, ModeConfigurationDeLHote)
{
  TRef<IInformationApplication> information = CreerInformationApplicationConsole();
  {
    FermeurDeBoites boites;
    TApplicationConfigAdminWindows application(information.get(), "");
    std::vector<std::string> pages;
    std::string titre;
    bool visible = false;
    Executer(application, [&] {
      if (TFicheConfigAdminWindows* f = application.Fiche())
      {
        pages = f->Pages();
        titre = f->Caption();
        visible = f->isVisible();
      }
    });
    EXPECT_TRUE(visible);
    // The kernel HTTP server's pages are withdrawn: this host has none.
    EXPECT_EQ(pages, (std::vector<std::string>{"Services système"}));
    EXPECT_EQ(boites.Textes, (std::vector<std::string>{"Le service de configuration du serveur HTTP n'est pas disponible sur ce système."}));
    EXPECT_EQ(titre, "test_console_servers");
    EXPECT_EQ(CodeSortieApplication(), 0);
  }
  {
    FermeurDeBoites boites;
    TApplicationConfigAdminWindows application(information.get(), "CAW3;1;2");
    bool fiche = true;
    Executer(application, [&] { fiche = application.Fiche() != nullptr; });
    EXPECT_FALSE(fiche);
    EXPECT_EQ(CodeSortieApplication(), 1);
    EXPECT_EQ(boites.Textes, (std::vector<std::string>{"Paramètre incorrect"}));
  }
  DefinirCodeSortieApplication(0);
  {
    // Nothing to show: the run ends without a window.
    TypeParamConfigAdminWindows p;
    p.Titre = "Attribution des droits";
    TApplicationConfigAdminWindows application(information.get(), p.EnTexte());
    bool appele = false;
    Executer(application, [&] { appele = true; });
    EXPECT_FALSE(appele);
    EXPECT_EQ(CodeSortieApplication(), 0);
  }
  {
    // Any folder but the console's own data folder is refused before anything is done.
    FermeurDeBoites boites;
    TypeParamConfigAdminWindows p;
    p.Titre = "Attribution des droits";
    p.DossierConfig = Chemin("");
    TApplicationConfigAdminWindows application(information.get(), p.EnTexte());
    bool fiche = true;
    Executer(application, [&] { fiche = application.Fiche() != nullptr; });
    EXPECT_FALSE(fiche);
    EXPECT_EQ(CodeSortieApplication(), 1);
    ASSERT_EQ(boites.Textes.size(), 1u);
    EXPECT_NE(boites.Textes[0].find("n'est pas le dossier de données de la console"), std::string::npos)
        << boites.Textes[0];
  }
  DefinirCodeSortieApplication(0);
}
