// The search for servers on the network, on loopback only: the "group" is 127.0.0.1 and
// "broadcast" 127.0.0.2, each with a server's responder from tools/ on the search port;
// the ticks and the clock are the test's. The request's bytes, the alternation and the
// switch to the group, the rows' expiry and kept selection, one row per sender, the
// verdicts' colours and refused rows, malformed datagrams, the port changed then
// cancelled, the advanced parameters and their section in the settings file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/servers/ParametresRechercheUDP.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/RepondeurAnnonceServeur.h"
#include "tests/support/Attendre.h"

namespace recherche_udp_test
{
// Reference for the verdicts, given to the dialog through FInfo: a server at 2026.1.2.9 is a
// possible update, one at 2026.1.3.0 a mandatory one, and one at 2026.1.1.0 is incompatible.
const TypeVersion cVersionConsole{2026, 1, 2, 5};
// Masks with one bit per enumerated value, naming the products and application kinds the search
// accepts. A server announcing PKV_ORB or GAI_Client falls outside them and is refused in the
// verdicts test.
constexpr std::int32_t cProduits = 1 << PKV_MIRELTO;
constexpr std::int32_t cApplications = (1 << GAI_ServeurDonnees) | (1 << GAI_Zororo);

// A sender of raw datagrams to the dialog, from a port of its own (one row per sender).
class TEmetteur
{
public:
  TEmetteur()
  {
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one at bind. Emitters that are open together
    // therefore have different ports, and the dialog sees them as different senders.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  ~TEmetteur() { ::close(FSocket); }
  // The destructor closes the descriptor, so a copy would close the same one twice.
  TEmetteur(const TEmetteur&) = delete;
  TEmetteur& operator=(const TEmetteur&) = delete;
  // Each call sends exactly one datagram. An empty vector sends one of zero length, which UDP
  // allows and the invalid datagram test relies on.
  void Envoyer(std::uint16_t APort, const std::vector<std::uint8_t>& AOctets) const
  {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(APort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(FSocket, AOctets.data(), AOctets.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }

private:
  int FSocket = -1;
};

// Produces the bytes of a valid answer: the host description serialised, then put in the
// signalling envelope. The invalid datagram test starts from this result and damages it.
std::vector<std::uint8_t> Annonce(const TEnvoiHostServeur& AHost)
{
  TBytes charge;
  AHost.Serialiser(VHS_HostServeur, charge);
  return EnvelopperMessageSignalement(charge);
}

// The base name derives from the host name and the TCP port is fixed at 4999, so tests can predict
// a row: "principal" gives "Base principal.kvb". The application kind is set afterwards because
// the builder does not take it.
TEnvoiHostServeur Host(const std::string& AHote, const TypeVersion& AVersion, TypeProduitKovalin AProduit = PKV_MIRELTO,
                       TypeGenreApplicationKovalin AGenre = GAI_ServeurDonnees)
{
  TEnvoiHostServeur h = HostServeurPrincipalSimule(AProduit, AVersion, AHote, 4999, "Base " + AHote + ".kvb");
  h.FGenreApplication = AGenre;
  return h;
}

// How many pixels of the rectangle are near the colour.
int PixelsProches(const QImage& AImage, const TRect& ARect, int R, int G, int B)
{
  // Each channel must be less than 40 away, which tolerates the blended edges of drawn text. The
  // two colours looked for cannot be confused: orange (255, 128, 0) needs a green from 89 to 167,
  // red (255, 0, 0) a green below 40. Right and bottom are exclusive and clipped to the image.
  int n = 0;
  for (int y = ARect.Top; y < ARect.Bottom && y < AImage.height(); ++y)
    for (int x = ARect.Left; x < ARect.Right && x < AImage.width(); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      if (std::abs(c.red() - R) < 40 && std::abs(c.green() - G) < 40 && std::abs(c.blue() - B) < 40) ++n;
    }
  return n;
}

// Holds two responders that stand for the group and the broadcast address, plus a clock that moves
// only when a test changes FMaintenant. A test opens the dialog, calls TraiterMinuterie for each
// tick and then waits for requests or rows, since the datagrams really travel through sockets.
class RechercheUDP : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Port 0 lets the system choose. The second responder must then take the same port number on
    // its own address, because the dialog has a single search port for both destinations.
    ASSERT_TRUE(FGroupe.Demarrer("127.0.0.1", 0));
    ASSERT_TRUE(FDiffusion.Demarrer("127.0.0.2", FGroupe.Port()));
    // Inactive responders still record the requests they receive but do not answer, so a test can
    // count requests from a silent network.
    FGroupe.DefinirActif(false);
    FDiffusion.DefinirActif(false);
    // This environment is static state of the dialog class, so it has to be in place before a
    // dialog is opened.
    TEnvironnementRechercheUDP e;
    e.Horloge = [this] { return FMaintenant; };
    // One hour is far longer than a test, so the dialog's own timer never adds a request to the
    // counts.
    e.IntervalleMs = 3600 * 1000;  // the ticks are the test's
    e.AdresseDiffusion = "127.0.0.2";
    TFicheRechercheServeurParUDP::SetEnvironnement(e);
    // Messages raised by the dialog reach FMessages through this stack, where tests read them in
    // Vus.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    FPile->Empiler(FMessages.get());
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    // The clock set in SetUp captures this fixture, and the observers capture locals of a test.
    // Left in place, they would refer to destroyed objects in the next test.
    TFicheRechercheServeurParUDP::SetEnvironnement({});
    TFicheRechercheServeurParUDP::SetObservateurOuverture({});
    TFicheParametrageRechercheUDP::SetObservateurOuverture({});
    FGroupe.Arreter();
    FDiffusion.Arreter();
    EnvironnementIsole::TearDown();
  }

  // The group is a plain loopback address, so the search runs without multicast routing on the
  // machine.
  TypeParametresRechercheUDP Parametres() const
  {
    TypeParametresRechercheUDP p;
    p.PortUDPServeur = FGroupe.Port();
    p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "127.0.0.1");
    return p;
  }

  // Initialiser already sends the first request to the group, without a tick. A responder meant to
  // answer that request must be active before this call; otherwise the alternation starts with an
  // unanswered group.
  std::unique_ptr<TFicheRechercheServeurParUDP> Ouvrir(bool AAvecNomBase = true)
  {
    auto f = std::make_unique<TFicheRechercheServeurParUDP>();
    f->Initialiser(Parametres(), ParametresRechercheUDPParDefaut(), FInfo.get(), AAvecNomBase, 3, cProduits,
                   cApplications, "Sélectionner", "", "");
    return f;
  }

  // Waits until the responder holds ANombre requests.
  static bool AttendreDemandes(const TRepondeurAnnonceServeur& ARepondeur, std::size_t ANombre)
  {
    // Waits for at least the number but accepts only the exact number, so one request too many
    // fails as surely as a missing one.
    essai::AttendreQue([&] { return ARepondeur.NombreDemandes() >= ANombre; }, 5000, [] { QTest::qWait(5); });
    return ARepondeur.NombreDemandes() == ANombre;
  }
  // The wait runs the Qt event loop, which the dialog needs in order to read the answers that have
  // arrived.
  static ::testing::AssertionResult AttendreLignes(TFicheRechercheServeurParUDP& AFiche, std::size_t ANombre)
  {
    return essai::AttendreQue([&] { return AFiche.ServeursAffiches().size() == ANombre; }, 5000, [] { QTest::qWait(5); });
  }

  // In milliseconds. Rows age by this value alone, so a slow machine cannot make one expire early.
  std::int64_t FMaintenant = 1'000'000;
  TRepondeurAnnonceServeur FGroupe, FDiffusion;
  TRef<TInformationApplication> FInfo =
      NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, cVersionConsole, win64, FRANCE,
                                          SEN_Aucune);
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<essai_saisies::TMessagesVus> FMessages = NouveauRef<essai_saisies::TMessagesVus>();
};

TEST_F(RechercheUDP, DemandeAlterneeJusquAUneReponseDuGroupe)
{
  auto f = Ouvrir();
  // The first request goes to the group at once: header, magic, then the text.
  ASSERT_TRUE(AttendreDemandes(FGroupe, 1));
  const std::string texte = "Demande présence serveur depuis " + FInfo->LibelleVersion(4, 0);
  // The expected vector has no terminating zero and is compared whole, so a single extra byte at
  // the end of the request would fail.
  std::vector<std::uint8_t> attendu{0x50, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  attendu.insert(attendu.end(), texte.begin(), texte.end());
  EXPECT_EQ(FGroupe.Demandes()[0], attendu);
  EXPECT_EQ(f->Demande(), attendu);

  // No answer: broadcast, group, broadcast...
  f->TraiterMinuterie();
  // The opening request went to the group, so the first tick goes to broadcast and the next one
  // back to the group.
  ASSERT_TRUE(AttendreDemandes(FDiffusion, 1));
  f->TraiterMinuterie();
  ASSERT_TRUE(AttendreDemandes(FGroupe, 2));
  f->TraiterMinuterie();
  ASSERT_TRUE(AttendreDemandes(FDiffusion, 2));
  EXPECT_TRUE(f->ServeursAffiches().empty());
  EXPECT_TRUE(f->SansReponseMulticast());

  // The group answers its request: from then on, the group only.
  FGroupe.DefinirHost(Host("principal", cVersionConsole));
  // The last request went to broadcast, so the coming tick is the group's turn and gets the first
  // answer.
  FGroupe.DefinirActif(true);
  f->TraiterMinuterie();
  ASSERT_TRUE(AttendreLignes(*f, 1));
  EXPECT_FALSE(f->SansReponseMulticast());
  for (int i = 0; i < 3; ++i) f->TraiterMinuterie();
  // Six requests in all: one at opening, one in the alternation, the one answered, then three more
  // ticks. Broadcast stays at two because the answer ended the alternation.
  ASSERT_TRUE(AttendreDemandes(FGroupe, 6));
  EXPECT_EQ(FDiffusion.NombreDemandes(), 2u);
  EXPECT_EQ(f->DerniereDestination(), 0);
}

TEST_F(RechercheUDP, UneLigneParServeurEtExpirationEntreSeptEtDouzeSecondes)
{
  auto f = Ouvrir();
  ASSERT_TRUE(AttendreDemandes(FGroupe, 1));
  // The opening request has already gone unanswered, hence two ticks before a row can appear.
  FGroupe.DefinirHost(Host("principal", cVersionConsole));
  FGroupe.DefinirActif(true);
  f->TraiterMinuterie();  // broadcast: nobody answers there
  f->TraiterMinuterie();  // group
  ASSERT_TRUE(AttendreLignes(*f, 1));
  // A second answer from the same sender updates its row.
  FGroupe.DefinirHost(Host("principal-renomme", cVersionConsole));
  // The group has answered by now, so this tick goes straight to it and brings the new name.
  f->TraiterMinuterie();
  (void)essai::AttendreQue([&] { return f->ServeursAffiches()[0].Hote == "principal-renomme"; }, 5000, [] { QTest::qWait(5); });
  ASSERT_EQ(f->ServeursAffiches().size(), 1u);
  EXPECT_EQ(f->ServeursAffiches()[0].Hote, "principal-renomme");
  EXPECT_EQ(f->ServeursAffiches()[0].PortTCP, 4999);
  EXPECT_EQ(f->ServeursAffiches()[0].NomBase, "Base principal-renomme.kvb");

  // Selected, it stays selected while its server answers every tick.
  ASSERT_TRUE(f->ListeServeursUDP()->SelectionnerLigne(1));
  // Not a wait: three ticks.
  for (int i = 0; i < 3; ++i)
  {
    // Five seconds pass per tick and a row lives seven seconds after its last answer, so one
    // answer per tick is enough to keep it.
    FMaintenant += 5000;
    const std::size_t avant = FGroupe.NombreDemandes();
    f->TraiterMinuterie();
    ASSERT_TRUE(AttendreDemandes(FGroupe, avant + 1));
    // The responder has counted the request, but its answer still has to be read by the event loop
    // before the clock moves again.
    QTest::qWait(20);
    ASSERT_EQ(f->ServeursAffiches().size(), 1u);
    EXPECT_EQ(f->ListeServeursUDP()->GetNbLignesSelectionnees(), 1);
  }
  EXPECT_TRUE(f->BoutonCreer()->isEnabled());

  // Silent from now: still listed 7 s after its last answer, gone at the next tick.
  FGroupe.DefinirActif(false);
  // Lets an answer already under way arrive before the expiry time is read, as it would push that
  // time back.
  QTest::qWait(20);
  // TickcountMax is the last answer plus 7000. With a last answer at 1,015,000 it is 1,022,000: a
  // tick at exactly that time keeps the row, and the one at 1,027,000 removes it. With ticks five
  // seconds apart, a silent server thus disappears between seven and twelve seconds after its last
  // answer.
  const std::int64_t derniere = f->ServeursAffiches()[0].TickcountMax - 7000;
  FMaintenant = derniere + 7000;
  f->TraiterMinuterie();
  EXPECT_EQ(f->ServeursAffiches().size(), 1u);
  FMaintenant = derniere + 12000;
  f->TraiterMinuterie();
  EXPECT_TRUE(f->ServeursAffiches().empty());
  // The selection has to go with the row, otherwise the button would still offer a server that is
  // no longer listed.
  EXPECT_EQ(f->ListeServeursUDP()->GetNbLignesSelectionnees(), 0);
  EXPECT_FALSE(f->BoutonCreer()->isEnabled());
}

TEST_F(RechercheUDP, VerdictsCouleursEtLignesRefusees)
{
  // Verdict, right to choose and colour are separate expectations because none follows from
  // another: a mandatory update is orange yet may be chosen, while another year's version keeps
  // the normal colour yet may not.
  struct TCas
  {
    const char* Nom;
    TEnvoiHostServeur Host;
    TypeCompatibiliteApplications Verdict;
    bool Choisissable;
    int Couleur;  // 0 normal, 1 orange, 2 red
  };
  // Same product, kind and version as the console, so the country alone causes the refusal; FInfo
  // says FRANCE.
  TEnvoiHostServeur autrePays = Host("autre-pays", cVersionConsole);
  autrePays.FPaysDeDistribution = BELGIQUE;
  // No host name and no product assigned: it gets the same verdict as a foreign application, but
  // without the red.
  TEnvoiHostServeur indetermine = Host("", cVersionConsole, PKV_NONASSIGNE);
  const std::vector<TCas> cas = {
      {"même version", Host("meme", cVersionConsole), CA_MiseAJourInutile, true, 0},
      {"plus récente, mêmes trois numéros", Host("possible", {2026, 1, 2, 9}), CA_MiseAJourPossible, true, 0},
      {"plus récente", Host("obligatoire", {2026, 1, 3, 0}), CA_MiseAJourObligatoire, true, 1},
      {"plus ancienne, mêmes trois numéros", Host("compatible", {2026, 1, 2, 1}), CA_VersionsCompatibles, true, 0},
      {"plus ancienne", Host("ancienne", {2026, 1, 1, 0}), CA_VersionsIncompatibles, false, 2},
      {"autre millésime", Host("millesime", {2025, 3, 0, 0}), CA_InstallationMillesimeObligatoire, false, 0},
      {"autre produit", Host("produit", cVersionConsole, PKV_ORB), CA_ApplicationsIncompatibles, false, 2},
      {"autre genre d'application", Host("client", cVersionConsole, PKV_MIRELTO, GAI_Client),
       CA_ApplicationsIncompatibles, false, 2},
      {"autre pays", autrePays, CA_ApplicationsIncompatibles, false, 2},
      {"indéterminé", indetermine, CA_ApplicationsIncompatibles, false, 0},
  };
  auto f = Ouvrir();
  f->resize(900, 420);
  f->show();
  // The emitters stay open until the end of the test. If each were closed after sending, the
  // kernel could give its port to the next one, and two announcements would then share a row.
  std::vector<std::unique_ptr<TEmetteur>> emetteurs;
  for (const TCas& c : cas)
  {
    emetteurs.push_back(std::make_unique<TEmetteur>());
    // Sent straight to the dialog's local port, without waiting for a request: the dialog lists an
    // announcement whoever sends it.
    emetteurs.back()->Envoyer(f->PortLocal(), Annonce(c.Host));
  }
  ASSERT_TRUE(AttendreLignes(*f, cas.size()));
  QApplication::processEvents();
  TKVSkinListe& l = *f->ListeServeursUDP();
  // Taken once, before the loop selects any row, so that the selection's own painting does not
  // disturb the pixel counts.
  const QImage image = l.Grille().grab().toImage();
  // Optional: the picture is saved only when the variable names a folder.
  if (const char* d = std::getenv("KV_ESSAI_IMAGES")) image.save(QString::fromUtf8(d) + "/recherche_udp.png");
  const std::vector<TypeAffichageServeurUDP> lignes = f->ServeursAffiches();
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Rows are found by their content, not by sending order. The product is compared along with
    // the host name.
    std::int32_t ligne = -1;
    for (std::size_t i = 0; i < lignes.size(); ++i)
      if (lignes[i].Hote == c.Host.FHost && lignes[i].GenreProduit == c.Host.FGenreProduit) ligne = static_cast<std::int32_t>(i);
    ASSERT_GE(ligne, 0);
    EXPECT_EQ(lignes[static_cast<std::size_t>(ligne)].VersionCompatible, c.Verdict);
    l.ViderSelection();
    // Selection counts data rows from 1, hence ligne + 1, whereas CellRect below counts grid rows
    // from 0 with the fixed ones included. Selecting must itself fail for a refused server.
    EXPECT_EQ(l.SelectionnerLigne(ligne + 1), c.Choisissable);
    f->EditerLigne();  // the list's edit action: closes only on a server that may be chosen
    EXPECT_EQ(f->BoutonCreer()->isEnabled(), c.Choisissable);
    EXPECT_EQ(f->ModalResult() == mrOk, c.Choisissable);
    // Cleared so that an accepted server does not pass its result on to the next case.
    f->SetModalResult(mrNone);
    // Column 0 serves only for the top and bottom of the row; left and right are then replaced by
    // those of the "Version" column, where the colour is checked.
    TRect r = l.CellRect(0, ligne + l.FixedRows(), false);
    r.Left = l.GetXColonne("Version");
    r.Right = r.Left + l.GetLargeurColonne("Version");
    // Both colours are checked on every row, so a normal row must show neither. The threshold
    // ignores up to three stray pixels.
    EXPECT_EQ(PixelsProches(image, r, 255, 128, 0) > 3, c.Couleur == 1);
    EXPECT_EQ(PixelsProches(image, r, 255, 0, 0) > 3, c.Couleur == 2);
  }
}

TEST_F(RechercheUDP, DatagrammeInvalideNeChangeRien)
{
  auto f = Ouvrir();
  TEmetteur e;
  const std::vector<std::uint8_t> bonne = Annonce(Host("principal", cVersionConsole));
  std::vector<std::uint8_t> entete = bonne, controle = bonne, charge = bonne;
  // Three copies, each spoiled in one place: the first byte, all the bits of the tenth byte, and
  // one bit of the last byte. The loop adds a message cut to 12 bytes, a proper envelope around
  // text that is not XML, and an empty datagram.
  entete[0] = 0x51;
  controle[9] ^= 0xFF;
  charge.back() ^= 0x01;
  TBytes pasXml{'n', 'o', 'n'};
  for (const auto& d : {entete, controle, charge, std::vector<std::uint8_t>(bonne.begin(), bonne.begin() + 12),
                        EnvelopperMessageSignalement(pasXml), std::vector<std::uint8_t>{}})
    e.Envoyer(f->PortLocal(), d);
  // The datagrams are read in order: the good one after them shows they were all seen.
  e.Envoyer(f->PortLocal(), bonne);
  ASSERT_TRUE(AttendreLignes(*f, 1));
  QTest::qWait(20);
  EXPECT_EQ(f->ServeursAffiches().size(), 1u);
  // Bad datagrams are dropped silently; the user gets no message about them.
  EXPECT_TRUE(FMessages->Vus.empty());
}

TEST_F(RechercheUDP, PortChangeRenduMemeApresAnnulation)
{
  TRepondeurAnnonceServeur autre;
  // On the group's address but with another port, so changing only the port in the dialog reaches
  // this responder instead of FGroupe. It is never switched off, so it answers as soon as it is
  // started.
  ASSERT_TRUE(autre.Demarrer("127.0.0.1", 0));
  autre.DefinirHost(Host("autre-port", cVersionConsole));
  FGroupe.DefinirHost(Host("principal", cVersionConsole));
  FGroupe.DefinirActif(true);
  bool vu = false;
  // Executer does not return until the dialog closes, so the steps are queued from the opening
  // observer and run inside its event loop. The references they capture stay valid because
  // Executer is called from this same function.
  TFicheRechercheServeurParUDP::SetObservateurOuverture([&](TFicheRechercheServeurParUDP* AFiche) {
    QTimer::singleShot(0, AFiche, [&, AFiche] {
      vu = AttendreLignes(*AFiche, 1);
      // An empty field: left empty, nothing restarts.
      AFiche->EditPortUDP()->setText("");
      AFiche->EditPortUDPExit();
      EXPECT_EQ(AFiche->EditPortUDP()->text(), "");
      EXPECT_EQ(AFiche->ServeursAffiches().size(), 1u);
      // A new port: the list empties and the search starts again there.
      AFiche->EditPortUDP()->setText(QString::number(autre.Port()));
      AFiche->EditPortUDPExit();
      EXPECT_TRUE(AFiche->ServeursAffiches().empty());
      EXPECT_TRUE(AttendreLignes(*AFiche, 1));
      EXPECT_EQ(AFiche->ServeursAffiches()[0].Hote, "autre-port");
      // An invalid one: its message, the current port shown again.
      AFiche->EditPortUDP()->setText("70000");
      AFiche->EditPortUDPExit();
      EXPECT_EQ(AFiche->EditPortUDP()->text(), QString::number(autre.Port()));
      // Ends the dialog's loop; without it Executer would not return.
      QTest::mouseClick(AFiche->BoutonFermer(), Qt::LeftButton);
    });
  });
  TypeParametresRechercheUDP p = Parametres();
  TypeAffichageServeurUDP choisi;
  // Cancelling gives false and chooses no server, yet p comes back with the port typed in the
  // dialog.
  EXPECT_FALSE(TFicheRechercheServeurParUDP::Executer(p, ParametresRechercheUDPParDefaut(), FInfo.get(), true, 3,
                                                      cProduits, cApplications, "Sélectionner", choisi));
  // Shows that the queued steps ran and that the first row arrived.
  EXPECT_TRUE(vu);
  EXPECT_EQ(p.PortUDPServeur, autre.Port());
  // Exactly one message: the empty field and the valid port raised none.
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_EQ(FMessages->Vus[0].Texte, "70000 n'est pas un numéro de port valide.");
}

TEST_F(RechercheUDP, ChoixDUnServeurParLeBouton)
{
  FGroupe.DefinirHost(Host("principal", cVersionConsole));
  // Active before the dialog opens, so the very first request is answered and no tick is needed.
  FGroupe.DefinirActif(true);
  std::string titre;
  TFicheRechercheServeurParUDP::SetObservateurOuverture([&](TFicheRechercheServeurParUDP* AFiche) {
    titre = AFiche->Caption();
    QTimer::singleShot(0, AFiche, [&, AFiche] {
      // Nothing is selected yet, so there is nothing to choose.
      EXPECT_FALSE(AFiche->BoutonCreer()->isEnabled());
      EXPECT_TRUE(AttendreLignes(*AFiche, 1));
      // The user's click on the row.
      TKVSkinListe& l = *AFiche->ListeServeursUDP();
      // The first data row comes just after the fixed ones. The click lands ten pixels from its
      // left edge, at mid-height.
      const TRect r = l.CellRect(0, l.FixedRows(), false);
      QTest::mouseClick(&l.Grille(), Qt::LeftButton, {}, QPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
      EXPECT_EQ(l.GetNbLignesSelectionnees(), 1);
      EXPECT_TRUE(AFiche->BoutonCreer()->isEnabled());
      AFiche->ListeServeursUDP()->Grille().update();
      QTest::mouseClick(AFiche->BoutonCreer(), Qt::LeftButton);
      // If the button did not close the dialog, cancelling it here makes Executer return false and
      // the test fail instead of hanging.
      if (AFiche->ModalResult() == mrNone) AFiche->SetModalResult(mrCancel);
    });
  });
  TypeParametresRechercheUDP p = Parametres();
  TypeAffichageServeurUDP choisi;
  ASSERT_TRUE(TFicheRechercheServeurParUDP::Executer(p, ParametresRechercheUDPParDefaut(), FInfo.get(), true, 3,
                                                     cProduits, cApplications, "Sélectionner", choisi,
                                                     "Choix du serveur principal", ""));
  EXPECT_EQ(titre, "Choix du serveur principal");
  EXPECT_EQ(choisi.Hote, "principal");
  EXPECT_EQ(choisi.PortTCP, 4999);
  // The address kept is that of the socket the answer came from, search port included; the TCP
  // port to connect to is held separately in PortTCP.
  EXPECT_EQ(AdresseSocketEnChaine(choisi.Adresse), "127.0.0.1:" + std::to_string(FGroupe.Port()));
}

TEST_F(RechercheUDP, ParametrageAvanceEtSectionDuFichier)
{
  // The group typed with leading zeros reads as 239.192.0.48; an invalid one is refused.
  TFicheParametrageRechercheUDP d;
  TypeParametresRechercheUDP p;
  p.PortUDPServeur = 1234;
  p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "239.1.2.3");
  d.Initialiser(p, ParametresRechercheUDPParDefaut());
  EXPECT_EQ(d.EditPort()->text(), "1234");
  EXPECT_EQ(d.EditAdresseMulticastIPV4()->text(), "239.1.2.3");
  // Resetting brings back the defaults given as second argument, not the values the dialog was
  // opened with.
  d.BoutonReInitialiserClick();
  EXPECT_EQ(d.EditPort()->text(), "55000");
  EXPECT_EQ(d.EditAdresseMulticastIPV4()->text(), "239.192.0.48");
  d.EditAdresseMulticastIPV4()->setText("239.300.0.1");
  // The argument is the control the focus goes to. The check is skipped towards a button that
  // discards the entry, and runs towards the one that confirms it.
  d.EditAdresseMulticastIPV4Exit(d.BoutonReInitialiser());
  EXPECT_TRUE(FMessages->Vus.empty());  // towards "Réinitialiser": no check
  d.EditAdresseMulticastIPV4Exit(d.BoutonValider());
  ASSERT_EQ(FMessages->Vus.size(), 1u);
  EXPECT_EQ(FMessages->Vus[0].Texte, "Adresse de type IPV4 invalide : 239.300.0.1");
  // The invalid text is still in the field, so asking for the result throws rather than returning
  // a partial value.
  EXPECT_ANY_THROW(d.Resultat());
  d.EditPort()->setText("0");
  d.EditPortExit(d.BoutonAnnuler());
  EXPECT_EQ(FMessages->Vus.size(), 1u);  // towards "Annuler": no check
  // Only the port is checked when leaving its field: the group is still invalid, yet just one
  // message is added.
  d.EditPortExit(d.BoutonValider());
  EXPECT_EQ(FMessages->Vus.size(), 2u);
  d.EditPort()->setText("56000");
  // Leading zeros do not make a number octal: 048 reads as 48 and 000 as 0.
  d.EditAdresseMulticastIPV4()->setText("239.192.000.048");
  const TypeParametresRechercheUDP r = d.Resultat();
  EXPECT_EQ(r.PortUDPServeur, 56000);
  EXPECT_EQ(AdresseSocketEnChaine(r.AdresseGroupeMulticastV4), "239.192.0.48");

  // Stored and read back through the settings file, as another reader sees it.
  const std::string fichier = Chemin("consoral.xcfg");
  // Starts without the section, so both values found later must come from the setters.
  Ecrire(fichier, "<ROOT VERSION=\"1.0\"/>");
  {
    auto persistance = TPersistanceParametresApplicatif::CreateFichier(fichier, nullptr, "1.0");
    auto parametres = NouveauRef<TParametresRechercheUDP>(persistance.get(), ParametresRechercheUDPParDefaut());
    parametres->SetPortUDPServeur(r.PortUDPServeur);
    parametres->SetAdresseGroupeMulticastV4(r.AdresseGroupeMulticastV4);
  }
  // An independent XML reader, xmllint, which has to be installed. A missing element gives an
  // empty string, and error output is merged into the result, so a failure appears in the
  // comparison.
  auto xpath = [&](const char* AChemin) {
    const std::string commande = "xmllint --xpath 'string(/ROOT/PARAMETRESCONNEXIONSCLIENT/" + std::string(AChemin) +
                                 ")' '" + fichier + "' 2>&1";
    std::string sortie;
    if (FILE* p = ::popen(commande.c_str(), "r"))
    {
      char tampon[256];
      while (std::fgets(tampon, sizeof tampon, p)) sortie += tampon;
      ::pclose(p);
    }
    while (!sortie.empty() && sortie.back() == '\n') sortie.pop_back();
    return sortie;
  };
  EXPECT_EQ(xpath("PORTUDPSERVEUR"), "56000");
  EXPECT_EQ(xpath("ADRESSEGROUPEMULTICASTV4"), "239.192.0.48");
  // A third reading, through a new persistence, shows that the application itself recovers what it
  // wrote.
  auto persistance = TPersistanceParametresApplicatif::CreateFichier(fichier, nullptr, "1.0");
  auto relu = NouveauRef<TParametresRechercheUDP>(persistance.get(), ParametresRechercheUDPParDefaut());
  EXPECT_EQ(relu->GetParametres().PortUDPServeur, 56000);
  EXPECT_EQ(AdresseSocketEnChaine(relu->GetParametres().AdresseGroupeMulticastV4), "239.192.0.48");
}
}  // namespace recherche_udp_test
