/*
 * Checks the text the TCP event trace writes to its journal file, by firing events by hand on the
 * two invoker managers it subscribes to, one for the server and one for logins. Creer builds the
 * trace, the tests call Invoquer on an event type, and Lignes reads the file back without dates
 * for comparison. The settings document belongs to the fixture and outlives a trace, which lets a
 * second trace find the switch the first one saved. The last test works directly on the journal
 * class and changes the rotation settings, which it has to put back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/RotationFichiers.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/TraceurEvenementsTcp.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

namespace
{
constexpr TGUID INTERLOCUTEUR = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
constexpr TGUID SESSION = TGUID::Parse("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

struct TSessions : IUtilisateursSessions
{
  bool UtilisateurDeSession(const TGUID& S, std::string& N, std::int32_t& I) const override
  {
    if (S != SESSION) return false;
    N = "DUPONT Jean";
    I = 12;
    return true;
  }
};

// A trace over a journal file in a fresh folder, with its settings in memory.
class TraceEvenementsTcp : public ::testing::Test
{
protected:
  // The process id in the folder name keeps test processes running at the same time apart; tests
  // within one process reuse the path, which the destructor clears.
  TraceEvenementsTcp()
      : FDossier(std::filesystem::temp_directory_path() / ("trace_tcp_" + std::to_string(::getpid()))),
        FServeur(geiAbandonner),
        FLogin(geiAbandonner),
        FParametres(TXMLUtils::NouveauDocumentAvecRacine("Root"))
  {
    std::filesystem::create_directories(FDossier);
    FChemin = (FDossier / "EvenementsTCP.log").string();
  }
  ~TraceEvenementsTcp() override
  {
    // A destructor's body runs before its members are destroyed, so without this the trace would
    // still be alive while its folder is removed.
    FTrace = nullptr;
    std::filesystem::remove_all(FDossier);
  }
  // Builds a trace on the same file and the same settings each time. Assigning over a live trace
  // would construct the new one while the old is still subscribed, so the switch test sets FTrace
  // to null first.
  void Creer()
  {
    FTrace = Nouveau<TTraceurEvenementsTcp>(&FSessions, FServeur, FLogin, "6.0.2", FChemin, FParametres.get(),
                                            [this] { ++FSauvegardes; });
  }
  // The journal's lines without their date, header first. A line dated otherwise than in
  // ISO 8601 with its milliseconds and offset keeps what it opens with, and so differs.
  std::vector<std::string> Lignes()
  {
    static const std::regex date("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} : ");
    std::vector<std::string> r;
    // A file that does not exist gives an empty list, the same result as an empty file.
    std::ifstream f(FChemin);
    std::string l;
    while (std::getline(f, l))
    {
      // getline cuts at the line feed only, so a carriage return before it would stay and spoil
      // the comparisons.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      r.push_back(std::regex_replace(l, date, "", std::regex_constants::format_first_only));
    }
    return r;
  }

  std::filesystem::path FDossier;
  std::string FChemin;
  TSessions FSessions;
  TGestionnaireInvocateursMultiples FServeur, FLogin;
  TRef<IDOMDocument> FParametres;
  TRef<ITraceurEvenementsTcp> FTrace;
  int FSauvegardes = 0;
};

// AAdresse is in host order: 0x7F000001 is printed as 127.0.0.1. The port is fixed at 1 and does
// not show in the expected lines.
TypeInfosConnexionTcp Infos(const std::string& ANom, std::uint32_t AAdresse, std::int32_t R = 0, std::int32_t E = 0)
{
  TypeInfosConnexionTcp i;
  i.FNomCanal = ANom;
  i.FAdresseIP = TAdresseSocketIPv4::Depuis(AAdresse, 1);
  i.FTailleBufferReception = R;
  i.FTailleBufferEmission = E;
  return i;
}
}  // namespace

// Eleven lines are expected, header included. The removal gives three, one per connection, while
// two events give none: the identification refused with RRL_DroitsInsuffisants and the successful
// login whose session GUID is null.
TEST_F(TraceEvenementsTcp, LignesDesConnexionsEtDesLogins)
{
  Creer();
  ASSERT_TRUE(FTrace->EstActif());
  auto& changements = FServeur.GetInvocateur<TEvenementChangementsClientsConnectes>();
  changements.Invoquer(GCTC_Initialisation, 0, {});
  changements.Invoquer(GCTC_Creation, 1, {Infos("c1", 0x7F000001, 65536, 8192)});
  // The 0 is the number of connections left, repeated in each line of the batch; the position in
  // the batch is printed as 1/3 to 3/3. The third address, 0x0A000002, must come out as 10.0.0.2.
  changements.Invoquer(GCTC_Suppression, 0, {Infos("c1", 0), Infos("c2", 0), Infos("c3", 0x0A000002)});
  TEnvoiHostClient h;
  h.FHost = "POSTE1";
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Client;
  h.FVersion = {6, 0, 2, 5};
  h.FOptions = {OL_AccesParTokenSAV};
  FServeur.GetInvocateur<TEvenementReceptionHostClientBrut>().Invoquer("c1", h, true);
  FLogin.GetInvocateur<TEvenementReponseIdentificationServeur>().Invoquer("c1", INTERLOCUTEUR, true, "jdupont", RRL_LoginOk);
  FLogin.GetInvocateur<TEvenementReponseIdentificationServeur>().Invoquer("c1", TGUID{}, true, "x", RRL_MotDePasseIncorrect);
  FLogin.GetInvocateur<TEvenementReponseIdentificationServeur>().Invoquer("c1", TGUID{}, true, "x", RRL_DroitsInsuffisants);
  FLogin.GetInvocateur<TEvenementReponseLoginServeur>().Invoquer(INTERLOCUTEUR, SESSION, 3, AutoriseConsult, RRL_LoginOk);
  FLogin.GetInvocateur<TEvenementReponseLoginServeur>().Invoquer(INTERLOCUTEUR, TGUID{}, 3, AutoriseConsult, RRL_LoginOk);
  FLogin.GetInvocateur<TEvenementAnnulationLoginServeur>().Invoquer(TGUID{}, INTERLOCUTEUR);

  const auto l = Lignes();
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0], " --- 6.0.2");
  EXPECT_EQ(l[1], "[00-00]Initialisation de la liste des clients connectés");
  // Pinning the token as a literal ties DescriptionCanal to a fixed value; the lines checked below
  // then reuse it.
  const std::string canal = "Canal:A9F7E97965D6CF799A529102A973B8B9";
  EXPECT_EQ(TTraceurEvenementsTcp::DescriptionCanal("c1", false, TGUID{}, 0), canal);
  EXPECT_EQ(l[2], "[00-02]Connexion établie " + canal +
                      " (c1) (@127.0.0.1) (buffers : R=65536 ; E=8192). Il y a maintenant 1 connexions établies.");
  EXPECT_EQ(l[3], "[00-03]Connexion fermée " + canal + " (1/3). Il y a maintenant 0 connexions établies.");
  EXPECT_NE(l[5].find("(@10.0.0.2) (3/3)"), std::string::npos) << l[5];
  EXPECT_EQ(l[6], "[05-00]Réception host client sur la connexion " + canal +
                      " (poste : POSTE1, id poste : , process id : 0, produit : " + ProduitKovalinEnChaine(PKV_MIRELTO) +
                      ", application : GAI_Client, distrib. : FRANCE, version : 6.0.2.5, str version : \"\", version "
                      "windows : \"\", taille buffers (R=0, E=0), autorise : Oui, options : ;SAV;)");
  EXPECT_EQ(l[7], "[01-00]Identification de l'utilisateur jdupont sur la connexion IntSrc:{11111111-2222-3333-4444-555555555555}.");
  EXPECT_EQ(l[8], "[01-01]Échec d'identification sur la connexion IntSrc:???. Cause = Mot de passe incorrect");
  EXPECT_EQ(l[9], "[03-00]Login de l'utilisateur DUPONT Jean (ident \"12\", genre \"3\") sur la connexion "
                  "IntSrc:{11111111-2222-3333-4444-555555555555} Sess:{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} en mode "
                  "Connecté en consultation.");
  EXPECT_EQ(l[10], "[04-00]Delogin de l'utilisateur \"???\" sur la connexion IntSrc:{11111111-2222-3333-4444-555555555555}.");
}

TEST_F(TraceEvenementsTcp, InterrupteurSauveEtLignesToujoursRemisesAuJournal)
{
  Creer();
  FTrace->Desactiver();
  // Switching off calls the save callback once; the document itself must already hold the new
  // value, as the next check shows.
  EXPECT_EQ(FSauvegardes, 1);
  EXPECT_EQ(TXMLUtils::DocumentEnChaine(FParametres.get(), false).find("<TracesConnexionsTCP>false</TracesConnexionsTCP>") !=
                std::string::npos,
            true);
  // Switched off: handlers that always hand their line over still reach the journal,
  // which drops it; the others do not format at all.
  FServeur.GetInvocateur<TEvenementErreurSocketTCPBasNiveau>().Invoquer(eeReceive, 104, "c1", "127.0.0.1");
  FServeur.GetInvocateur<TEvenementChangementsClientsConnectes>().Invoquer(GCTC_Initialisation, 0, {});
  // Not even the header is there: it is written with the first line the journal accepts, not when
  // the trace is created.
  EXPECT_TRUE(Lignes().empty());
  // A new trace reads the switch back.
  FTrace = nullptr;
  // The new trace shares nothing with the old one but the fixture's members, so the inactive state
  // must come from FParametres.
  Creer();
  EXPECT_FALSE(FTrace->EstActif());
  FTrace->Activer();
  FServeur.GetInvocateur<TEvenementErreurSocketTCPBasNiveau>().Invoquer(eeReceive, 104, "c1", "127.0.0.1");
  // The delay is given in milliseconds and printed in seconds: 2500 becomes 2.5.
  FServeur.GetInvocateur<TEvenementDeconnexionApplicatifBasNiveau>().Invoquer("c1", MDA_AdresseIpBlacklistee, 2500);
  FLogin.GetInvocateur<TEvenementInitialisationLoginServeur>().Invoquer(INTERLOCUTEUR, "");
  const auto l = Lignes();
  const std::string canal = TTraceurEvenementsTcp::DescriptionCanal("c1", false, TGUID{}, 0);
  // Header plus the three events fired since Activer; those fired while the trace was off are not
  // written later.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "[06-00]Erreur socket sur la connexion " + canal + " (adresse : 127.0.0.1, événement eeReceive, Code Erreur 104)");
  EXPECT_EQ(l[2], "[06-01]Déconnexion applicatif sur la connexion " + canal +
                      " (Cause : MDA_AdresseIpBlacklistee; Délai min avant reconnexion : 2.5 secondes)");
  EXPECT_EQ(l[3], "[01-02]Initialisation login sur la connexion  IntSrc:{11111111-2222-3333-4444-555555555555}");
  // Destroyed: no longer subscribed.
  FTrace = nullptr;
  FServeur.GetInvocateur<TEvenementErreurSocketTCPBasNiveau>().Invoquer(eeReceive, 1, "c1", "x");
  EXPECT_EQ(Lignes().size(), 4u);
}

// The journal keeps its file open between lines; a file deleted behind its back, or
// rotated past the size limit, is started again, header first, and no line is lost.
TEST_F(TraceEvenementsTcp, FichierRetireOuTourneRepartAvecSonEntete)
{
  // The rotation settings are shared by the whole process, so they are saved here and restored at
  // the end for the tests that follow.
  const TypeRotationFichiers avant = RotationFichiers();
  struct TCas
  {
    const char* Nom;
    std::function<void(const std::string&)> Retirer;
    std::uint64_t TailleMax;
  };
  const std::vector<TCas> cas = {
      {"supprimé", [](const std::string& c) { std::filesystem::remove(c); }, 0},
      {"tourné", [](const std::string&) {}, 120},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Starting from an empty folder keeps the files of one case, rotated ones included, out of the
    // next.
    std::filesystem::remove_all(FDossier);
    std::filesystem::create_directories(FDossier);
    // No size limit while the long line is written, so both cases begin with it in the first file.
    DefinirRotationFichiers({0, 5});
    TJournalEvenementsTcp j(FChemin, "entete");
    j.SetActif(true);
    j.Ecrire("une ligne qui remplit le premier fichier jusqu'à son bord, ou presque : 0123456789");
    c.Retirer(FChemin);
    // With 120, the first file is already past the limit: 83 bytes of text, 32 of date, then the
    // header and line ends. So "deux" opens a new file, and the header with the two short lines
    // stays under 120, which leaves "trois" in the same one.
    DefinirRotationFichiers({c.TailleMax, 5});
    j.Ecrire("deux");
    j.Ecrire("trois");
    // Lignes reads only the file now at FChemin, hence no long line; a single header shows that
    // "trois" was appended rather than starting another file.
    EXPECT_EQ(Lignes(), (std::vector<std::string>{"entete", "deux", "trois"}));
  }
  DefinirRotationFichiers(avant);
}
