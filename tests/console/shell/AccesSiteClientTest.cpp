// The call-back and forum requests against an HTTPS stand-in of the maker's site: the
// documents posted, each kind of answer and what the user sees of it, the Italian forum,
// and the addresses that are neither sent to nor opened (not "https://").
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/shell/AccesSiteClient.h"
#include "console/shell/ActionsAssistanceCP.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "framework/application/EmpreinteMd5.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/ServicesApplication.h"
#include "framework/http/SessionsClientsHttp.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/SiteAssistanceSimule.h"
#include "tests/support/Attendre.h"

namespace acces_site_client_test
{
using outils::TSiteAssistanceSimule;

// What the request would show or open, in order.
class TExploitantNote : public TInterfacedObject, public virtual IExploitantReponseAccesSiteClient
{
  KV_CLASSE(TExploitantNote, TInterfacedObject)
  KV_INTERFACES(IExploitantReponseAccesSiteClient)
  void OuvrirUrl(const std::string& AAdresse) override { Notes.push_back("ouvrir " + AAdresse); }
  // Errors are noted as "title | text" and openings as "ouvrir address" in the same list, so one
  // comparison checks the content, the number and the order of the reactions.
  void SignalerErreur(const std::string& ATitre, const std::string& ATexte) override
  {
    Notes.push_back(ATitre + " | " + ATexte);
  }
  std::vector<std::string> Notes;
};
KV_CLASSE_IMPL(TExploitantNote)

class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  TMessagesNotes() : TObjetInterfacable(true) {}
  // Answers at once, so no dialog ever blocks a test, and keeps the message as "title | text".
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(ATitre + " | " + AMessage);
    return RMS_Oui;
  }
  // Timed messages are answered but not recorded: a test that counts Messages does not see them.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return RMS_Oui;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};

// Builds a canned answer, "200 OK" unless told otherwise. The body is sent as given, so a case can
// also pass broken XML.
TSiteAssistanceSimule::TReponse Xml(std::string ACorps, std::int32_t AStatut = 200, std::string ATexte = "OK")
{
  TSiteAssistanceSimule::TReponse r;
  r.Statut = AStatut;
  r.TexteStatut = std::move(ATexte);
  r.Corps = std::move(ACorps);
  return r;
}

// The four numbers appear in this order as the four Numero elements of the posted document.
const TypeVersion VERSION{2025, 3, 1, 7};

class AccesSiteClient : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    ASSERT_EQ(FSite.Echec(), "");
    // OpenSSL's one-time start keeps a block of the thread that runs it: the main thread's.
    EmpreinteMd5Hexa("");
    // The proxy settings are written before the sessions are created on the same folder.
    Ecrire(Chemin("http/ProxyParDefaut.xcfg"),
           "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
    FSessions = NouveauRef<TSessionsClientsHttp>(Chemin("http/"), "Essai/1.0");
    FSessions->DefinirAutoritesDeConfiance(FSite.FichierCertificat());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
    FPile->Empiler(FMessages.get());
    const std::string script = Chemin("ouvreur.sh");
    Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") + "'\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  void TearDown() override
  {
    DefinirProgrammeOuverture({});
    // The tests switch on addresses in these global options and, for the forum, replace the hosts.
    // Left in place, they would send the next test's requests to a server that is gone.
    OptionsCommunProduits = OptionsCommunProduitsDefaut;
    DefinirHotesSiteClient("https://www.kovalin.fr", "https://forum.kovalin.fr", "https://forum.kovalin.it");
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FSessions = nullptr;
    EnvironnementIsole::TearDown();
  }
  // Makes the call-back request go to the given address, through the option that replaces the
  // usual one.
  void RappelVers(const std::string& AUrl)
  {
    OptionsCommunProduits.DemandeRappelTelephoniqueTest.urlactive = true;
    OptionsCommunProduits.DemandeRappelTelephoniqueTest.url = AUrl;
  }
  // Runs the idle services until the request's answer has been handled (bounded).
  static void Terminer(TServiceTraitementLongBloquantThreadSecondaire& AService)
  {
    (void)essai::AttendreQue([&] { return !AService.GetActif(); }, 10000, [] {
      // The answer is handled by the idle services of the main thread, so the wait has to run
      // them; merely sleeping would leave the service active until the 10 seconds are over.
      TServicesApplication::Invoquer(dsiIdle);
      ::usleep(5000);
    });
  }
  // Runs one call-back request to its end and returns a copy of what was noted. The service
  // receives ANotes by address, so the caller's object must outlive the call.
  std::vector<std::string> Rappel(TExploitantNote& ANotes)
  {
    TRef<TServiceDemandeRappelTelephonique> s =
        NouveauRef<TServiceDemandeRappelTelephonique>(FSessions.get(), &ANotes);
    s->DemanderRappel("C-1234", "FR", "Mirelto", VERSION);
    Terminer(*s);
    // Terminer drops the result of its wait, so a request that never finished is caught here.
    EXPECT_FALSE(s->GetActif());
    return ANotes.Notes;
  }
  // Gives the opened addresses, oldest first. The script ends each one with a line feed, and
  // getline adds no empty entry after the last.
  std::vector<std::string> Journal() const
  {
    std::vector<std::string> lignes;
    std::istringstream flux(Lire(Chemin("journal")));
    for (std::string l; std::getline(flux, l);) lignes.push_back(l);
    return lignes;
  }

  TSiteAssistanceSimule FSite;
  TRef<TSessionsClientsHttp> FSessions;
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesNotes> FMessages = NouveauRef<TMessagesNotes>();
};
}  // namespace acces_site_client_test

using namespace acces_site_client_test;

// Checks the document's text without a server. The first flag decides whether estadmin is written
// and the second gives its value: false, false leaves it out, while true, false writes "false".
// The page element appears only in the case that names a page. The country changes the
// distribution, but the language stays fr-FR even for IT.
TEST(AccesSiteClientDocument, RequetesRappelEtForum)
{
  const std::string debut =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><connection version=\"1.0\"><idclient>C-1234</idclient>"
      "<distribution>IT</distribution><langue>fr-FR</langue><produit>Mirelto</produit><release><TypeVersion>"
      "<Numero>2025</Numero><Numero>3</Numero><Numero>1</Numero><Numero>7</Numero></TypeVersion></release>";
  EXPECT_EQ(TSerialisateurXML::ConstruireRequete("C-1234", "IT", "Mirelto", VERSION, false, false, {}),
            debut + "</connection>");
  EXPECT_EQ(TSerialisateurXML::ConstruireRequete("C-1234", "IT", "Mirelto", VERSION, true, true, {}),
            debut + "<estadmin>true</estadmin></connection>");
  EXPECT_EQ(TSerialisateurXML::ConstruireRequete("C-1234", "IT", "Mirelto", VERSION, true, false, "p"),
            debut + "<estadmin>false</estadmin><pagecible>p</pagecible></connection>");
}

// Sends the same request once per kind of answer and compares everything the user would see with
// the expected list.
TEST_F(AccesSiteClient, RappelEnvoieLeDocumentEtTraiteLaReponse)
{
  const std::string titre = "Demande de rappel téléphonique impossible | ";
  const std::string indisponible = "Ce service est momentanément indisponible, veuillez réessayer ultérieurement.";
  struct Cas
  {
    const char* Nom;
    TSiteAssistanceSimule::TReponse Reponse;
    // An empty list means that nothing is opened and nothing is shown.
    std::vector<std::string> Attendu;
  };
  // Code 150 shows the server's message alone. Codes 100 and 200 drop their message "x" for a
  // general text with the code, and 404 shows both its message and its code. With HTTP 500 the
  // status text is shown and the address in the body is not opened. Unreadable XML counts as an
  // unavailable service, whereas well-formed XML with an unknown root is passed over in silence.
  const std::vector<Cas> cas = {
      {"login", Xml("<login><url>https://client.exemple/rappel?jeton=A1</url></login>"),
       {"ouvrir https://client.exemple/rappel?jeton=A1"}},
      {"code 150", Xml("<erreur><code>150</code><message>Client inconnu</message></erreur>"), {titre + "Client inconnu"}},
      {"code 200", Xml("<erreur><code>200</code><message>x</message></erreur>"),
       {titre + "Une erreur inattendue s'est produite sur le serveur (code = 200)."}},
      {"code 100", Xml("<erreur><code>100</code><message>x</message></erreur>"),
       {titre + "Une erreur inattendue s'est produite sur le serveur (code = 100)."}},
      {"code 404", Xml("<erreur><code>404</code><message>Page absente</message></erreur>"),
       {titre + "Une erreur inattendue s'est produite sur le serveur.\r\n\r\nMessage renvoyé par le serveur : "
                "Page absente (code = 404)."}},
      {"HTTP 500", Xml("<login><url>https://x</url></login>", 500, "Erreur interne du site"),
       {titre + indisponible + "\r\n\r\nErreur interne du site"}},
      {"pas du XML", Xml("<html>panne"), {titre + indisponible}},
      {"autre racine", Xml("<bonjour/>"), {}},
  };
  RappelVers(FSite.Url("/rappel.php"));
  for (const Cas& c : cas)
  {
    // Forgets the requests of the previous case, so that the count of one below holds for this
    // case alone.
    FSite.Oublier();
    FSite.Repondre("/rappel.php", c.Reponse);
    auto notes = NouveauRef<TExploitantNote>();
    EXPECT_EQ(Rappel(*notes), c.Attendu) << c.Nom;
    const auto requetes = FSite.Requetes();
    // Stops the test here if nothing arrived, because the next lines read element 0.
    ASSERT_EQ(requetes.size(), 1u) << c.Nom;
    EXPECT_EQ(requetes[0].Methode, "POST");
    EXPECT_EQ(requetes[0].Entete("Content-Type"), "application/xml; charset=\"utf-8\"");
    // The expected body comes from the same builder, whose literal text the document test checks.
    // A call-back request carries no estadmin element.
    EXPECT_EQ(requetes[0].Corps, TSerialisateurXML::ConstruireRequete("C-1234", "FR", "Mirelto", VERSION, false, false, {}));
  }
}

TEST_F(AccesSiteClient, ForumSelonLePays)
{
  // The answer repeats the Host header it received, so the opened address tells which host the
  // service chose.
  FSite.Repondre("/token/", [](const TSiteAssistanceSimule::TRequete& R) {
    return Xml("<login><url>https://forum.exemple/?hote=" + R.Entete("Host") + "</url></login>");
  });
  DefinirHotesSiteClient("https://www.kovalin.fr", FSite.Url(""), FSite.Url("", "localhost"));
  const std::string port = std::to_string(FSite.Port());
  for (const auto& [pays, hote] : {std::pair<const char*, std::string>{"FR", "127.0.0.1:" + port},
                                   {"IT", "localhost:" + port}})
  {
    FSite.Oublier();
    auto notes = NouveauRef<TExploitantNote>();
    TRef<TServiceDemandeAccesForum> s = NouveauRef<TServiceDemandeAccesForum>(FSessions.get(), notes.get());
    s->DemanderAccesForum("C-1", pays, "Mirelto", VERSION, true);
    Terminer(*s);
    EXPECT_EQ(notes->Notes, std::vector<std::string>{"ouvrir https://forum.exemple/?hote=" + hote}) << pays;
    const auto requetes = FSite.Requetes();
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_NE(requetes[0].Corps.find("<estadmin>true</estadmin></connection>"), std::string::npos);
  }
  // The option's address takes the forum's place.
  OptionsCommunProduits.DemandeAccesForum.urlactive = true;
  // The request below is for IT, yet it must go to this address and not to the Italian host set
  // above.
  OptionsCommunProduits.DemandeAccesForum.url = FSite.Url("/autre-forum");
  // Code 120 behaves like 150 in the call-back test: the server's message is shown without the
  // code.
  FSite.Repondre("/autre-forum", Xml("<erreur><code>120</code><message>Forum fermé</message></erreur>"));
  auto notes = NouveauRef<TExploitantNote>();
  TRef<TServiceDemandeAccesForum> s = NouveauRef<TServiceDemandeAccesForum>(FSessions.get(), notes.get());
  s->DemanderAccesForum("C-1", "IT", "Mirelto", VERSION, true);
  Terminer(*s);
  EXPECT_EQ(notes->Notes, std::vector<std::string>{"Accéder au forum de discussion | Forum fermé"});
}

// A test address in clear is not used: nothing reaches the server, the user is told.
TEST_F(AccesSiteClient, AdresseEnClairRefusee)
{
  TSiteAssistanceSimule clair(false);
  ASSERT_EQ(clair.Echec(), "");
  clair.Repondre("/rappel.php", Xml("<login><url>https://x</url></login>"));
  RappelVers(clair.Url("/rappel.php"));
  auto notes = NouveauRef<TExploitantNote>();
  const auto vu = Rappel(*notes);
  ASSERT_EQ(vu.size(), 1u);
  EXPECT_NE(vu[0].find("n'est pas une adresse https"), std::string::npos) << vu[0];
  // The error alone would not prove that nothing left; the empty request list does.
  EXPECT_EQ(clair.Requetes().size(), 0u);
}

// On screen: only an "https://" answer reaches the opener; another is shown as an error.
TEST_F(AccesSiteClient, ExploitationGraphiqueNOuvreQueHttps)
{
  // The real on-screen handler is used here, not the note taker: its messages reach FMessages
  // through the stack and its openings reach the script.
  auto ecran = NouveauRef<TExploitationReponseAccesSiteClientGraphique>("Titre");
  ecran->OuvrirUrl("http://client.exemple/en-clair");
  ecran->OuvrirUrl("file:///etc/passwd");
  ecran->OuvrirUrl("https://client.exemple/ok");
  ecran->SignalerErreur("Mon titre", "Mon texte");
  (void)essai::AttendreQue([&] { return !Journal().empty(); }, 4000);
  EXPECT_EQ(Journal(), std::vector<std::string>{"https://client.exemple/ok"});
  // Two refused addresses and the explicit error make three messages; the accepted address adds
  // none.
  ASSERT_EQ(FMessages->Messages.size(), 3u);
  EXPECT_NE(FMessages->Messages[0].find("http://client.exemple/en-clair"), std::string::npos);
  EXPECT_NE(FMessages->Messages[1].find("file:///etc/passwd"), std::string::npos);
  // The title passed to SignalerErreur is shown, not the "Titre" given to the constructor.
  EXPECT_EQ(FMessages->Messages[2], "Mon titre | Mon texte");
}

// The telephone action through the whole chain: the request leaves, the answer's address
// opens in the browser once the main thread has handled it.
TEST_F(AccesSiteClient, ActionTelephoneJusquAuNavigateur)
{
  FSite.Repondre("/rappel.php", Xml("<login><url>https://client.exemple/formulaire-rappel</url></login>"));
  RappelVers(FSite.Url("/rappel.php"));
  TypeDonneesActionAssistanceCP d;
  // The country given here, ITALIE, is what must come out as distribution IT in the posted
  // document.
  d.InformationApplication =
      NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, VERSION, win64, ITALIE);
  d.SessionsHttp = FSessions;
  TAAS_ContacterParTelephoneCP action(d);
  // Execute returns before the answer has been handled, so the wait below runs the idle services
  // until the script has written the address.
  action.Execute();
  (void)essai::AttendreQue([&] { return !Journal().empty(); }, 10000, [] {
    TServicesApplication::Invoquer(dsiIdle);
    ::usleep(5000);
  });
  EXPECT_EQ(Journal(), std::vector<std::string>{"https://client.exemple/formulaire-rappel"});
  const auto requetes = FSite.Requetes();
  ASSERT_EQ(requetes.size(), 1u);
  EXPECT_NE(requetes[0].Corps.find("<distribution>IT</distribution>"), std::string::npos);
  EXPECT_EQ(requetes[0].Corps.find("estadmin"), std::string::npos);
  // A successful request opens the page without showing any message.
  EXPECT_TRUE(FMessages->Messages.empty());
}
