// The relay's server module on a server of this process: the announce that follows the
// server, the host records with the main server's base, the disconnection notices sent
// on to the programs; and the check a server runs before its deactivation.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/database/net/InfosBasePublieeServeur.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ControleurClientsConnectesAvantDesactivation.h"
#include "relay/I_InfosServeurDonneesEnCours.h"
#include "relay/Module_ServeurZororo.h"
#include "tests/framework/security/Sessions.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace module_serveur_zororo_test
{

namespace
{
// The data server the module is told is current. Its number (1) and its reference (4242) differ on
// purpose, so the host record test can tell which of the two goes out.
class TServeurDonnees : public TObjetInterfacable, public virtual IInfosServeurDonneesEnCours
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IInfosServeurDonneesEnCours)
  TServeurDonnees() : TObjetInterfacable(true) {}
  std::uint32_t GetNumero() override { return 1; }
  std::uint32_t GetReference() override { return 4242; }
  std::string GetNom() override { return {}; }
  void SetNumero(std::uint32_t) override {}
};

// Writes down what the programs' side receives, one line of text per notice in order of arrival,
// so a test can compare the whole sequence, its order and its length in one equality.
class TRecepteur : public TObjetInterfacable, public virtual INotifCSDeconnexion
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(INotifCSDeconnexion)
  TRecepteur() : TObjetInterfacable(true) {}
  void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) override { Recus.push_back("imminente " + NomModeDeconnexion(aMode)); }
  void SurDeconnecteClient(std::int32_t aIdent, std::int32_t aIdentServeur, TypeModeDeconnexionApplicatif aMode, std::int64_t ADelai) override
  {
    // Gives for instance "client 7/70 MDA_AdresseIpBlacklistee 60000": the connection's
    // identifier, the server's identifier for it, the mode, then the delay.
    Recus.push_back("client " + std::to_string(aIdent) + "/" + std::to_string(aIdentServeur) + " " + NomModeDeconnexion(aMode) + " " +
                    std::to_string(ADelai));
  }
  std::vector<std::string> Recus;
};

// A server and the module built on it, both inactive at first. The tests only activate and
// deactivate the server: the module has to follow by itself.
class ServeurRelais : public ::testing::Test
{
protected:
  ServeurRelais()
  {
    Boucle = CreerBoucleAsio();
    Info = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE, SEN_Aucune);
    Serveur = NouveauRef<TKvServeurZororo>(*Boucle, Info.get(), 0, TEcrireJournalEvenement{});
    Serveur->SetAdresseEcoute("127.0.0.1");
    Module = NouveauRef<TModuleServeurZororo>(nullptr, Serveur.get(), 0, nullptr);
  }
  ~ServeurRelais() override
  {
    // A test stopped halfway by a failed ASSERT leaves its server running, so it is stopped here
    // before anything is released.
    if (Serveur->Actif()) Serveur->Desactiver(TypeContexteDesactivation{}, true);
    // The module goes before the server it was given. The loop and the application information,
    // which the server was built with, are destroyed after this body with the other members.
    Module = nullptr;
    Serveur = nullptr;
  }
  // The server's host record as it goes out, read back.
  TEnvoiHostServeur HostEnvoye()
  {
    TEnvoiHostServeur h;
    const TBytes datagramme = Serveur->ContenuAnnonceUdp();
    // EXPECT and not ASSERT, which cannot be used in a function returning a value: after a failed
    // read the test goes on with whatever the record then holds.
    EXPECT_TRUE(h.Deserialiser(LireDatagrammeAnnonce(datagramme)));
    return h;
  }
  // To be called before the server is activated, as the announce is started during activation.
  // With false neither address family listens, and the module then makes no announce at all.
  void AnnonceSurLoopback(bool AActive)
  {
    Module->ParamUdp().EcouterIpV4 = AActive;
    Module->ParamUdp().EcouterIpV6 = false;
    Module->ParamUdp().JoindreGroupeMulticastV4 = false;
    // Port 0 lets the system pick a free one, so the tests cannot collide with a port in use; the
    // real one is read back with PortLieV4().
    Module->ParamUdp().PortUdp = 0;
  }

  // Declared first and so destroyed last: the server works on this loop by reference.
  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<TInformationApplication> Info;
  TRef<TKvServeurZororo> Serveur;
  TRef<TModuleServeurZororo> Module;
};
}  // namespace

TEST_F(ServeurRelais, LAnnonceSuitLeServeurEtRienSansProtocole)
{
  AnnonceSurLoopback(false);
  Serveur->Activer(TypeContexteActivation{}, false);
  ASSERT_TRUE(Serveur->Actif());
  // The server runs, yet without IPv4 or IPv6 there is nothing to announce on: no announce object
  // exists, rather than an idle one.
  EXPECT_EQ(Module->Annonce(), nullptr);
  Serveur->Desactiver(TypeContexteDesactivation{}, true);

  AnnonceSurLoopback(true);
  std::vector<std::uint16_t> ports;
  // Two rounds, to show that the announce is made again at a second activation and is not limited
  // to the server's first start.
  for (int i = 0; i < 2; ++i)
  {
    Serveur->Activer(TypeContexteActivation{}, false);
    ASSERT_TRUE(Serveur->Actif());
    ASSERT_NE(Module->Annonce(), nullptr);
    ports.push_back(Module->Annonce()->PortLieV4());
    // The port asked for was 0, so any other value shows that a socket was really bound.
    EXPECT_NE(ports.back(), 0);
    Serveur->Desactiver(TypeContexteDesactivation{}, true);
    EXPECT_EQ(Module->Annonce(), nullptr);
  }
}

TEST_F(ServeurRelais, UneAnnonceQuiNePeutDemarrerFaitEchouerLActivation)
{
  AnnonceSurLoopback(true);
  // Incoherent: the IPv4 group asked without its address family.
  Module->ParamUdp().JoindreGroupeMulticastV4 = true;
  Module->ParamUdp().AdresseGroupeMulticastV4 = sockaddr_storage{};
  // The announce's failure comes out of the server's own activation. It leaves nothing half
  // started: neither the announce nor the server is up afterwards.
  EXPECT_ANY_THROW(Serveur->Activer(TypeContexteActivation{}, false));
  EXPECT_EQ(Module->Annonce(), nullptr);
  EXPECT_FALSE(Serveur->Actif());
}

TEST_F(ServeurRelais, LeHostPorteLaBaseDuServeurPrincipalEtLeServeurDeDonneesCourant)
{
  // Before the main server's base is known.
  TEnvoiHostServeur avant = HostEnvoye();
  EXPECT_EQ(avant.FNomFichier, "");
  EXPECT_EQ(avant.FIdentifiantBase, "");
  EXPECT_FALSE(avant.FEstUneBaseClient);
  EXPECT_EQ(avant.FIdentServeurDonnees, 0u);

  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  // Subscribed before the base is filled in: the module is never handed the base here and learns
  // of it only through these change events.
  evenements.GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Abonner(
      [this](IInfosBasePublieeServeur* I, TypeEventInfosBasePublieeServeur T) { Module->SurChangementInfosBasePubliee(I, T); });
  auto base = NouveauRef<TImplInfosBasePublieeServeur>(evenements);
  base->SetNomBase("Lycee.ulv");
  base->SetIdentifiantBase("{B1}");
  // Genre 1 is seen twice below: as FEstUneBaseClient in the record sent, and unchanged from
  // GenreBase().
  base->SetGenreBase(1);
  base->SetEtatCharge(3);
  // The reference made here ends with this statement, so the module has to keep its own hold on
  // the data server, or its value, for the record read next.
  Module->SetInfosServeurDonnees(NouveauRef<TServeurDonnees>().get());
  TEnvoiHostServeur apres = HostEnvoye();
  EXPECT_EQ(apres.FNomFichier, "Lycee.ulv");
  EXPECT_EQ(apres.FIdentifiantBase, "{B1}");
  EXPECT_TRUE(apres.FEstUneBaseClient);
  // The record carries the data server's reference, 4242, and not its number, 1.
  EXPECT_EQ(apres.FIdentServeurDonnees, 4242u);
  EXPECT_EQ(Module->GenreBase(), 1);
}

TEST_F(ServeurRelais, LesDeconnexionsDuServeurVontAuxProgrammesParLInterlocuteurPublie)
{
  // Two different identifiers, 7 and 70, so that swapping them on the way to the programs would
  // show in the text received.
  TypeClientIP client;
  client.IdentConnexion = 7;
  client.IdentConnexionServeur = 70;
  auto& evenements = Serveur->GetGestionnaireEvenements();
  // Without a published endpoint for the programs, nothing is sent and nothing fails.
  EXPECT_NO_THROW(evenements.GetInvocateur<TEvenementDeconnecteClient>().Invoquer(client, MDA_DeconnexionParAdministrateur, 0));

  auto registre = NouveauRef<TGestionnaireInterlocuteurs>();
  // The module is not given the registry: it finds it through this dictionary, which the whole
  // process shares. Hence the removal at the end of the test, without which later tests would
  // still find it.
  TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(
      IGestionnaireInterlocuteurs::IID, static_cast<IGestionnaireInterlocuteurs*>(registre.get()));
  auto programmes = NouveauRef<TInterlocuteur>(0x820000, nullptr, nullptr, false);
  registre->Publier(programmes.get());
  auto recepteur = NouveauRef<TRecepteur>();
  // The receiver listens on the published endpoint and not on the server, so what it records has
  // passed through the module.
  InvocateurNotifCSDeconnexion(programmes->GetGestionnaireCS()).Abonner(static_cast<INotifCSDeconnexion*>(recepteur.get()), false);
  evenements.GetInvocateur<TEvenementDeconnecteClient>().Invoquer(client, MDA_AdresseIpBlacklistee, 60000);
  evenements.GetInvocateur<TEvenementDesactivationImminente>().Invoquer(MDA_ArretFonctionServeur);
  // Exactly two notices: the one raised before the endpoint was published is not kept and
  // delivered later.
  EXPECT_EQ(recepteur->Recus, (std::vector<std::string>{"client 7/70 MDA_AdresseIpBlacklistee 60000",
                                                        "imminente MDA_ArretFonctionServeur"}));
  TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IGestionnaireInterlocuteurs::IID);
  registre->RetirerTout();
}

namespace
{
// A variant that refuses while asked to check the clients.
class TControleurRefus : public TControleurClientsConnectesAvantDesactivation
{
public:
  using TControleurClientsConnectesAvantDesactivation::TControleurClientsConnectesAvantDesactivation;
  int Appels = 0;

protected:
  // Called when the watched server is asked to stop. Throwing is the way to refuse: the exception
  // comes out of Desactiver and the server stays active.
  void Verifier(const TypeContexteDesactivation& AContexte) override
  {
    // Counted before the throw, so that a refusal counts as a call too.
    ++Appels;
    if (AContexte.VerifierClients) throw std::runtime_error("clients connectes");
  }
};
}  // namespace

TEST_F(ServeurRelais, LeControleurSuitUnSeulServeurEtLaBaseNeRefuseRien)
{
  AnnonceSurLoopback(false);
  {
    // Lives in a block of its own, so that it is gone before the refusing controller is set on the
    // same server.
    auto base = NouveauRef<TControleurClientsConnectesAvantDesactivation>(Serveur.get(), nullptr, nullptr, nullptr);
    Serveur->Activer(TypeContexteActivation{}, false);
    // The check is asked for here, and the base class still lets the stop through: refusing is
    // left to the classes derived from it.
    Serveur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, true}, false);
    EXPECT_FALSE(Serveur->Actif());
  }
  // Never activated: it only serves as another server for the controller to watch.
  auto autre = NouveauRef<TKvServeurZororo>(*Boucle, Info.get(), 0, TEcrireJournalEvenement{});
  auto refus = NouveauRef<TControleurRefus>(Serveur.get(), nullptr, nullptr, nullptr);
  Serveur->Activer(TypeContexteActivation{}, false);
  EXPECT_ANY_THROW(Serveur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, true}, false));
  EXPECT_TRUE(Serveur->Actif());
  // Watching another server: the first one's deactivation no longer asks it.
  refus->SetServeur(autre.get());
  EXPECT_NO_THROW(Serveur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, true}, false));
  EXPECT_FALSE(Serveur->Actif());
  // One call, from the refused stop. A second would mean the controller still followed the first
  // server after SetServeur.
  EXPECT_EQ(refus->Appels, 1);
  refus->SetServeur(nullptr);
}

TEST_F(ServeurRelais, LeControleurDuRelaisRefuseTantQueDesClientsSontConnectes)
{
  AnnonceSurLoopback(false);
  struct TCas
  {
    const char* Nom;
    std::vector<TypeGenreApplicationKovalin> Clients;
    bool VerifierClients;
    std::string Message;  // empty: the stop goes through
  };
  // The message names the relay by the program's product.
  TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, TRef<IInformationApplication>(Info.get()));
  // Worked out from the product as the controller's text is expected to be, so the expected
  // messages hold no fixed name for the relay.
  const std::string relais = NomApplicationGenre(Info->NomProduit(), GAI_Zororo);
  // Users and relays are counted apart, with a singular form for one: one client and two relays
  // give "Un utilisateur est connecté." then "2 ... sont connectés.". Web services, data servers
  // and data-exchange clients do not hold up the stop. "x" stands for some message whose wording
  // is not compared.
  const TCas cas[] = {
      {"one user and two relays", {GAI_Client, GAI_Zororo, GAI_Zororo}, true,
       "Un utilisateur est connecté.\r\n2 " + relais + " sont connectés.\r\nConfirmez-vous l'arrêt du relais ?"},
      {"web services only", {GAI_ServiceWeb, GAI_ServiceWeb}, true, ""},
      {"data servers and data-exchange clients", {GAI_ServeurDonnees, GAI_ClientEchangeData}, true, ""},
      {"an HTTP server", {GAI_ServeurHttp}, true, "x"},
      {"the console relaxed the check", {GAI_Client, GAI_Zororo, GAI_Zororo}, false, ""},
  };
  for (const TCas& c : cas)
  {
    // New sessions for each case, so no client is carried over into the next count.
    essai::TSessions sessions;
    std::uint32_t n = 0;
    for (TypeGenreApplicationKovalin g : c.Clients)
    {
      ++n;
      sessions.Client(n, 0, 100 + n, essai::Guid(0xC0 + n), nullptr, "poste", false, g);
    }
    auto controleur = NouveauRef<TControleurClientsConnectesAvantDesactivationUlvZororo>(
        Serveur.get(), sessions.Gestion.get(), nullptr, nullptr);
    Serveur->Activer(TypeContexteActivation{}, false);
    std::string message;
    try
    {
      // When nothing is thrown the message stays empty, which is how the table writes a stop that
      // goes through.
      Serveur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, c.VerifierClients}, false);
    }
    catch (const EErreurArretMiseEnServiceClientsConnectesUlv& e)
    {
      message = e.Message();
      EXPECT_TRUE(e.Recuperable());
      EXPECT_EQ(e.GetTitre(), "");
    }
    if (c.Message == "x")
      EXPECT_NE(message, "") << c.Nom;
    else
      EXPECT_EQ(message, c.Message) << c.Nom;
    // The message and the server's state must agree: still active after a refusal, stopped
    // otherwise.
    EXPECT_EQ(Serveur->Actif(), !message.empty()) << c.Nom;
    // After a refusal the clients are still there, so the stop is asked again with the check off;
    // the next case needs an inactive server to activate.
    if (Serveur->Actif()) Serveur->Desactiver(TypeContexteDesactivation{MDA_ArretFonctionServeur, false}, false);
    // Detached so that this case's controller has no say in the stops of the following ones.
    controleur->SetServeur(nullptr);
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

}  // namespace module_serveur_zororo_test
