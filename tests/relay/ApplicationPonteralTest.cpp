// The relay program's factory and its application object, in this process: which
// application the command line gives, the service's names, and a build that stops
// anywhere leaving nothing behind once finished.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/ApplicationFermetureApplicationSoeurs.h"
#include "framework/application/ApplicationMinAffichageMessage.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/I_ParametresConnexionServiceNTClient.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/LancementServeurSansServiceNT.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/core/JournalException.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/errors/I_GestionRapportErreur.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/AbonneurInterlocuteur.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/TraceurEvenementsTcp.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ApplicationInstallationHebergee.h"
#include "relay/ApplicationPonteral.h"
#include "relay/ControleurClientsConnectesAvantDesactivation.h"
#include "relay/I_InfosServeurDonneesEnCours.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/Module_ClientZororo.h"
#include "relay/login/BlackListageServeurTCP.h"
#include "relay/login/GestionReponseLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/login/I_InformationsMachineAEtats.h"
#include "relay/login/I_MessagesServeur.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "relay/remoteadmin/I_GestionAdministrationADistance.h"
#include "relay/security/JetonsLogin.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
// An application object's end finalises the process's early singletons (the
// meta-information among them, which later tests need): each case runs in a process of its
// own, started afresh rather than forked from this threaded one.
template <class F>
void DansUnProcessusSepare(F ACorps)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The parent sees only the exit code, so a failed expectation in the child has to become 1.
  // std::exit destroys no local object and never returns to the test, hence the bodies that call
  // TearDown themselves.
  EXPECT_EXIT(
      {
        ACorps();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// The test's body is a member of the fixture so that its ASSERT macros, which return from the
// function they stand in, leave a plain void method.
class Fabrique : public EnvironnementIsoleLigneDeCommande
{
protected:
  void ApplicationSelonLaLigneDeCommande();
};

enum class Attendu
{
  Relais,
  InstallationHebergee,
  FermetureSoeurs,
  Refus
};

// Text for the comparison below, so that a failure prints the kind of application rather than a
// number.
const char* Nom(Attendu A)
{
  switch (A)
  {
    case Attendu::Relais: return "relais";
    case Attendu::InstallationHebergee: return "installation hébergée";
    case Attendu::FermetureSoeurs: return "fermeture des sœurs";
    case Attendu::Refus: return "refus";
  }
  // Reached only by a value outside the enumeration; the switch handles each named one.
  return "?";
}

// Refus is the fallback, a null pointer included, and not a type that was recognised. The caller
// therefore checks for null first and for the message application afterwards.
Attendu Obtenu(TApplicationKovalin* AApplication)
{
  if (dynamic_cast<TApplicationPonteral*>(AApplication)) return Attendu::Relais;
  if (dynamic_cast<TApplicationInstallationHebergee*>(AApplication)) return Attendu::InstallationHebergee;
  if (dynamic_cast<TApplicationFermetureApplicationSoeurs*>(AApplication)) return Attendu::FermetureSoeurs;
  return Attendu::Refus;
}
}  // namespace

// The first parameter is read before any switch, exactly as written; outside the service
// the relay is refused with a message and nothing of it is made.
TEST_F(Fabrique, ApplicationSelonLaLigneDeCommande)
{
  DansUnProcessusSepare([this] {
    ApplicationSelonLaLigneDeCommande();
    TearDown();
  });
}

void Fabrique::ApplicationSelonLaLigneDeCommande()
{
  // The first string is the program, the second the parameter compared as written.
  // "installation_hb" matches no mode: with "-svc" the relay is made, alone it is refused.
  // "FERMETUREAPPSOEURS" is accepted where its lower-case form is refused.
  struct Cas
  {
    std::vector<std::string> parametres;
    Attendu attendu;
  } cas[] = {
      {{"/opt/ponteral", "-svc"}, Attendu::Relais},
      {{"/opt/ponteral", "installation_hb", "-svc"}, Attendu::Relais},
      {{"/opt/ponteral", "installation_hb"}, Attendu::Refus},
      {{"/opt/ponteral", "INSTALLATION_SERVICEWINDOWS", "-maj"}, Attendu::InstallationHebergee},
      {{"/opt/ponteral", "SIGNALEMENT_APPADMIN"}, Attendu::InstallationHebergee},
      {{"/opt/ponteral", "FERMETUREAPPSOEURS"}, Attendu::FermetureSoeurs},
      {{"/opt/ponteral", "fermetureappsoeurs"}, Attendu::Refus},
      {{"/opt/ponteral"}, Attendu::Refus},
  };
  for (const Cas& c : cas)
  {
    // InstancierApplication takes no argument and reads the command line set here, so this has to
    // come first in each pass.
    Parametres(c.parametres);
    std::unique_ptr<TApplicationKovalin> application = InstancierApplication();
    // A refusal is an application too, one that shows a message, so null is wrong in every case.
    ASSERT_TRUE(application);
    EXPECT_STREQ(Nom(Obtenu(application.get())), Nom(c.attendu)) << testing::PrintToString(c.parametres);
    if (c.attendu == Attendu::Refus)
    {
      auto* message = dynamic_cast<TApplicationMinAffichageMessage*>(application.get());
      ASSERT_NE(message, nullptr) << testing::PrintToString(c.parametres);
      EXPECT_EQ(message->Message(), LoadResString(LancementServeurSansServiceNT_RS_MessageExplicationServiceWindows));
    }
  }
}

// The relay's service and the hosted installation's name the same unit.
TEST_F(Fabrique, NomsDuServiceDuRelais)
{
  // Of the version 2024, 0, 3, 1 the names below carry the first two numbers, run together as
  // "20240".
  TRef<IInformationApplication> information(NouveauRef<TInformationApplicationCommuneKovalin>(
      PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0, 3, 1}, win64, FRANCE));
  auto contexte = NouveauRef<TContexteExecution>(0, "{11111111-2222-3333-4444-555555555555}");
  // The expected names are derived from the context's own identifier, so changing the GUID above
  // changes both sides together.
  const std::uint32_t crc = TMethodesMathematique::Crc32_Old(contexte->Identifiant());
  // Eight hexadecimal digits at most and the terminator: 16 characters are enough.
  char majuscules[16], minuscules[16];
  std::snprintf(majuscules, sizeof majuscules, "%X", static_cast<unsigned>(crc));
  std::snprintf(minuscules, sizeof minuscules, "%x", static_cast<unsigned>(crc));
  ASSERT_NE(std::string(majuscules), std::string(minuscules)) << "a checksum without letters tells nothing of the case";
  TRef<IParametresServicesNT> p =
      InstancierParametresServicesNTPonteral(information.get(), nullptr, contexte.get(), std::string(), std::string());
  // The service name carries the checksum in capitals, the displayed name in small letters. Both
  // forms are checked, since a service looked up by name depends on the exact text.
  EXPECT_EQ(p->NomService(), std::string("Ponteral20240Service") + majuscules);
  EXPECT_EQ(p->NomAffiche(), std::string("Zororo Mirelto 20240  (") + minuscules + ")");
  EXPECT_EQ(p->Description(), "Service du Zororo MIRELTO");
  EXPECT_EQ(p->ParametresLigneDeCommande(), " -Serveur \"{11111111-2222-3333-4444-555555555555}\"");
  EXPECT_EQ(p->Login(), "");
  EXPECT_EQ(p->MotDePasse(), "");
}

namespace
{
// Where the build is made to throw. Each value but Aucune is tested by one overridden hook of the
// class below, and the base class calls these hooks during its build.
enum class Panne
{
  Aucune,
  Debut,   // the service's description
  Milieu,  // the administration's default port
  Fin      // once everything is built
};

// The relay, its build and finish called without the run; a fault where asked.
class TApplicationPonteralEssai : public TApplicationPonteral
{
public:
  // FPanne is set once the base constructor is done. The hooks read it later, from Initialiser; a
  // virtual call made inside the base constructor would not reach them.
  TApplicationPonteralEssai(IInformationApplication* AInformation, IContexteExecution* AContexte, Panne APanne)
      : TApplicationPonteral(AInformation, AContexte), FPanne(APanne)
  {
  }
  // Turns a fault of the build into false and leaves the object as the fault left it, ready for
  // Finir. Only Exception is caught: another type would escape and fail the test.
  bool Construire()
  {
    try
    {
      Initialiser();
      return true;
    }
    catch (const Exception&)
    {
      return false;
    }
  }
  void Finir() { Finaliser(); }

  TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                       IGestionArretApp* AGestionArret,
                                                       IContexteExecution* AContexteExecution) override
  {
    // Thrown before the base method runs, so this step creates nothing and the finish meets a
    // relay without its service description.
    if (FPanne == Panne::Debut) throw Exception("panne au début");
    return TApplicationPonteral::CreerParametresServicesNT(AInformationApplication, AGestionArret, AContexteExecution);
  }
  std::uint16_t PortAdministrationADistanceParDefaut() override
  {
    if (FPanne == Panne::Milieu) throw Exception("panne au milieu");
    return TApplicationPonteral::PortAdministrationADistanceParDefaut();
  }

protected:
  void ConstructionTerminee() override
  {
    // At this point the extensions are registered, so the finish has the whole relay to undo
    // although the build reported a failure.
    if (FPanne == Panne::Fin) throw Exception("panne à la fin");
  }

private:
  Panne FPanne;
};

// What the common application alone leaves once built and finished.
class TApplicationCommuneEssai : public TApplicationCommuneKovalin
{
public:
  using TApplicationCommuneKovalin::TApplicationCommuneKovalin;
  // Nothing is caught here: a reference taken from a build that failed would be worthless.
  void Construire() { Initialiser(); }
  void Finir() { Finaliser(); }
};

// The extensions whose presence is compared. The order is shared by every vector Etat returns, so
// index i names the same GUID in each. An extension added to the relay but not to this list could
// stay registered after the finish without a test noticing.
const std::vector<TGUID>& GuidsConnus()
{
  static const std::vector<TGUID> guids = {
      IInformationApplication::IID, IContexteExecution::IID, IDossierSpecial::IID,
      IListePersistanceParametresApplicatif::IID, IAttente::IID, IID_IAdminJournalEvenement,
      IID_IGestionnaireInterlocuteurs, IAdministrationGestionPublication::IID, IBlackListageServeurTCP::IID,
      IClientSvcMaj::IID, IClientSvcMajSecondaire::IID, IControleurClientsConnectesAvantDesactivation::IID,
      IConvertisseurSecretServiceNTClient::IID, IGestionAdministrationADistance::IID, IGestionBaseUtilisateurs::IID,
      IGestionClientDonnees::IID, IGestionDeconnexions::IID, IGestionJetonsLogin::IID,
      IGestionMessagesEvenementsReseau::IID, IGestionNetBaseUtilisateurs::IID, IGestionRapportErreur::IID,
      IGestionReponseLogin::IID, IGestionSessionsUtilisateurs::IID, IGestionTraitementDiffere::IID,
      IInformationsMachineAEtats::IID, IInfosServeurDonneesEnCours::IID, IJournalException::IID,
      IManagerGestionnairesLoginClient::IID, INotifieurMessagesServeur::IID, IParametresConnexionServiceNTClient::IID,
      IParametresServicesNT::IID, IPersonnalisationZororo::IID, IPileGestionMessageSimple::IID, IServeur::IID,
      ISessionsClientsHttp::IID, IStockageParametresConnexionServeur::IID, IStockagePolitiqueRapportErreur::IID,
      ITraceurEvenementsTcp::IID, IAbonneurInterlocuteur::IID};
  return guids;
}

// One flag for each entry of GuidsConnus, true when the dictionary knows it. It is called on
// finished applications as well, so it needs the object alive and its dictionary still readable
// after Finaliser.
std::vector<bool> Etat(TApplicationKovalin& AApplication)
{
  std::vector<bool> r;
  for (const TGUID& g : GuidsConnus()) r.push_back(AApplication.DictionnaireExtensions().Connait(g));
  return r;
}

class ApplicationRelais : public EnvironnementIsoleLigneDeCommande
{
protected:
  // The command line comes before the context, which is built from its "Serveur" switch, and the
  // main loop is in place before a test builds an application.
  void SetUp() override
  {
    EnvironnementIsoleLigneDeCommande::SetUp();
    Parametres({"/opt/ponteral", "-Serveur", "{0A0A0A0A-2222-3333-4444-555555555555}"});
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FInformation = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0, 3, 1},
                                                                    win64, FRANCE);
    FContexte = CreerDepuisLigneDeCommande("Serveur", 0, std::string(), true, false);
  }
  // Undoes SetUp in reverse. The main loop is unset before it is destroyed, since it was given as
  // a bare pointer that would otherwise dangle.
  void TearDown() override
  {
    FContexte = nullptr;
    FInformation = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsoleLigneDeCommande::TearDown();
  }

  void ConstructionPuisFinSansExecution();

  // The fixture owns the loop; DefinirBouclePrincipale only receives its address.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IInformationApplication> FInformation;
  TRef<IContexteExecution> FContexte;
};
}  // namespace

// Built then finished without running, or stopped by a fault at the start, halfway or at
// the end of its build: the finish raises nothing and leaves only what the common
// application leaves.
TEST_F(ApplicationRelais, ConstructionPuisFinSansExecution)
{
  DansUnProcessusSepare([this] {
    ConstructionPuisFinSansExecution();
    TearDown();
  });
}

void ApplicationRelais::ConstructionPuisFinSansExecution()
{
  // What remains after the common application's finish, built from the same information and
  // context as the relays. That application is destroyed at the end of the block, before the first
  // relay exists.
  std::vector<bool> reference;
  {
    TApplicationCommuneEssai commune(FInformation.get(), FContexte.get(), false);
    commune.Construire();
    commune.Finir();
    reference = Etat(commune);
  }
  struct Cas
  {
    Panne panne;
    bool construit;
  } cas[] = {{Panne::Aucune, true}, {Panne::Debut, false}, {Panne::Milieu, false}, {Panne::Fin, false}};
  for (const Cas& c : cas)
  {
    // The trace shows the number of the case: 0 for Aucune, 1 for Debut, 2 for Milieu, 3 for Fin.
    SCOPED_TRACE(static_cast<int>(c.panne));
    // A new relay for each case, destroyed before the next one, so that no registration passes
    // from one case to another through the object.
    TApplicationPonteralEssai relais(FInformation.get(), FContexte.get(), c.panne);
    EXPECT_EQ(relais.Construire(), c.construit);
    if (c.construit)
    {
      // Everything the relay registers is there once built.
      const std::vector<bool> construit = Etat(relais);
      for (std::size_t i = 0; i < construit.size(); ++i)
      {
        // Registered by the start.
        if (GuidsConnus()[i] == IGestionReponseLogin::IID) continue;
        EXPECT_TRUE(construit[i]) << GuidsConnus()[i].ToString();
      }
    }
    // Called after a failed build too: the finish has to cope with parts that were never made.
    EXPECT_NO_THROW(relais.Finir());
    const std::vector<bool> fin = Etat(relais);
    // Equality works both ways: an extension left behind fails, and so does one that the common
    // application keeps and the relay's finish removed.
    for (std::size_t i = 0; i < fin.size(); ++i) EXPECT_EQ(fin[i], reference[i]) << GuidsConnus()[i].ToString();
  }
}

namespace
{
// Keeps each notification as a sign and the peer's functions in hexadecimal: "+820000" for a peer
// connected, "-820000" for the same one gone.
class TAbonneJournal : public TAbonneNotifCS
{
public:
  std::vector<std::string> Journal;

protected:
  void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override
  {
    char f[16];
    std::snprintf(f, sizeof f, "%X", static_cast<unsigned>(AInterlocuteur->GetFonctions()));
    Journal.push_back(std::string(AConnecte ? "+" : "-") + f);
  }
};
}  // namespace

// A component of the relay subscribes by function through the registry the build
// registers: told at once of the client-facing peer it already reaches, and of its end
// when the relay finishes; the registry is gone with it.
TEST_F(ApplicationRelais, AbonnementParFonctionAuxInterlocuteursDuRelais)
{
  // The inner block ends the relay and the references taken from it before TearDown releases the
  // context, the information and the loop they were built on.
  DansUnProcessusSepare([this] {
    {
      TApplicationPonteralEssai relais(FInformation.get(), FContexte.get(), Panne::Aucune);
      ASSERT_TRUE(relais.Construire());
      TRef<IAbonneurInterlocuteur> registre;
      ASSERT_TRUE(relais.DictionnaireExtensions().TryGetExtension(registre));
      auto clients = NouveauRef<TAbonneJournal>();
      auto serveur = NouveauRef<TAbonneJournal>();
      // The peer's functions are 0x820000: the bit 0x20000 is set, 0x8 and 0x4 are not. The first
      // subscription therefore matches and the second, asking for 0x8, hears nothing.
      registre->Abonner(0x20000, 0x4, clients.get());
      registre->Abonner(0x8, 0x4, serveur.get());
      // No turn of the loop comes between: the notification is delivered inside Abonner itself.
      EXPECT_EQ(clients->Journal, std::vector<std::string>{"+820000"});
      EXPECT_TRUE(serveur->Journal.empty());
      relais.Finir();
      // The end is reported during Finir, again without the loop, so the subscribers have to be
      // alive until it returns.
      EXPECT_EQ(clients->Journal, (std::vector<std::string>{"+820000", "-820000"}));
      EXPECT_TRUE(serveur->Journal.empty());
      // The local reference still holds the registry object; what is checked is that the
      // dictionary no longer offers it.
      EXPECT_FALSE(relais.DictionnaireExtensions().Connait(IAbonneurInterlocuteur::IID));
    }
    TearDown();
  });
}
