// The UDP announce: datagram writer and reader, settings, and the announce thread
// answering requests on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/SequenceurSignalementUdp.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/transport/DatagrammeDepuis.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace signalement_udp_test
{

namespace
{
using Octets = std::vector<std::uint8_t>;

// Sends ARequete to AAdresse:APort from a fresh socket; the answer or nothing within ADelaiMs.
std::optional<Octets> Demander(int AFamille, const std::string& AAdresse, std::uint16_t APort, const Octets& ARequete,
                               int ADelaiMs = 2000, const std::function<void(int)>& APreparer = {})
{
  const int s = ::socket(AFamille, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  if (APreparer) APreparer(s);
  sockaddr_storage a = ChaineEnAdresseSocket(AFamille, AAdresse);
  if (AFamille == AF_INET) AffecterPortIPv4(a, APort);
  else AffecterPortIPv6(a, APort);
  const socklen_t l = AFamille == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  std::optional<Octets> r;
  if (::sendto(s, ARequete.data(), ARequete.size(), 0, reinterpret_cast<sockaddr*>(&a), l) ==
      static_cast<ssize_t>(ARequete.size()))
  {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, ADelaiMs) == 1)
    {
      Octets tampon(100000);
      const ssize_t n = ::recv(s, tampon.data(), tampon.size(), 0);
      if (n >= 0) r = Octets(tampon.begin(), tampon.begin() + n);
    }
  }
  ::close(s);
  return r;
}

Octets Annonce()
{
  const std::string texte = "<annonce/>";
  return EnvelopperMessageSignalement(Octets(texte.begin(), texte.end()));
}

// A console's presence request: the header of the system's datagrams, then its text.
Octets Demande(const std::string& ATexte = "Demande présence serveur depuis Consoral 2023.1")
{
  Octets d{0x50, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  d.insert(d.end(), ATexte.begin(), ATexte.end());
  return d;
}
}  // namespace

TEST(MessageSignalement, EcritureEtControlesDuLecteur)
{
  const Octets abc{'a', 'b', 'c'};
  const Octets d = EnvelopperMessageSignalement(abc);
  ASSERT_EQ(d.size(), 15u);
  EXPECT_EQ(d[0], 0x50);
  EXPECT_EQ(std::string(d.begin() + 1, d.begin() + 8), "Kovalin");
  const std::uint32_t controle = d[8] | d[9] << 8 | d[10] << 16 | static_cast<std::uint32_t>(d[11]) << 24;
  EXPECT_EQ(controle, 0x359A672Fu ^ MASQUE_SIGNALEMENT);
  ASSERT_TRUE(LireMessageSignalement(d).has_value());
  EXPECT_EQ(*LireMessageSignalement(d), abc);

  Octets entete05 = d;
  entete05[0] = 0x05;
  Octets bitChange = d;
  bitChange[13] ^= 0x01;
  Octets controleChange = d;
  controleChange[8] ^= 0x80;
  const Octets douze(d.begin(), d.begin() + 12);
  for (const Octets& mauvais : {douze, entete05, bitChange, controleChange, Octets{}})
    EXPECT_FALSE(LireMessageSignalement(mauvais).has_value());
}

// The console's form of the reader: an empty array for every rejected datagram, and
// every single byte of a valid one matters.
TEST(MessageSignalement, LireDatagrammeAnnonce)
{
  const Octets un{0x2A};
  const Octets d = EnvelopperMessageSignalement(un);
  ASSERT_EQ(d.size(), 13u);
  EXPECT_EQ(LireDatagrammeAnnonce(d), un);
  // Header and a right check value but no payload: rejected all the same.
  const Octets douze = EnvelopperMessageSignalement({});
  ASSERT_EQ(douze.size(), 12u);
  EXPECT_TRUE(LireDatagrammeAnnonce(douze).empty());
  EXPECT_TRUE(LireDatagrammeAnnonce({}).empty());
  EXPECT_TRUE(LireDatagrammeAnnonce(Octets(d.begin(), d.begin() + 5)).empty());
  const Octets long_ = EnvelopperMessageSignalement(Octets(300, 0x11));
  for (const Octets& valide : {d, long_})
    for (std::size_t i = 0; i < valide.size(); ++i)
    {
      Octets change = valide;
      change[i] ^= 0x01;
      EXPECT_TRUE(LireDatagrammeAnnonce(change).empty()) << "byte " << i;
    }
}

TEST(ParamSignalementUdp, ValeursStandardEtCoherence)
{
  const TParamSignalementUdp p = TParamSignalementUdp::CreateStd(55100);
  EXPECT_TRUE(p.EcouterIpV4 && p.EcouterIpV6 && p.JoindreGroupeMulticastV4);
  EXPECT_EQ(AdresseSocketEnChaine(p.AdresseGroupeMulticastV4), "239.192.0.48");
  EXPECT_EQ(AdresseSocketEnChaine(p.AdresseGroupeMulticastV6), "ff88::30");
  EXPECT_TRUE(p.ParamCoherents());

  const TParamSignalementUdp zero = TParamSignalementUdp::CreateStd(0);
  EXPECT_FALSE(zero.AuMoinsUnProtocoleActif());
  try
  {
    TServeurSignalementUdp s(&zero, Annonce());
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "Les paramètres de signalement sur le réseau sont incorrects");
  }
  EXPECT_THROW(TServeurSignalementUdp(&p, Octets{}), Exception);

  TParamSignalementUdp inverse = p;
  std::swap(inverse.AdresseGroupeMulticastV4, inverse.AdresseGroupeMulticastV6);
  EXPECT_FALSE(inverse.ParamCoherents());
  inverse.EcouterIpV6 = false;
  inverse.JoindreGroupeMulticastV4 = false;
  EXPECT_TRUE(inverse.ParamCoherents());
}

TEST(ParamSignalementUdp, Xml)
{
  pugi::xml_document doc;
  auto noeud = doc.append_child("ServeurSignalementUdp");
  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(55100);
  p.EcouterIpV6 = false;
  p.SerialiserDansXml(noeud);
  const char* noms[] = {"EcouterIpV4", "JoindreGroupeMulticastV4", "EcouterIpV6", "AdresseGroupeMulticastV4",
                        "AdresseGroupeMulticastV6", "PortUdp"};
  const char* valeurs[] = {"true", "true", "false", "239.192.0.48", "ff88::30", "55100"};
  int i = 0;
  for (auto fils : noeud.children())
  {
    ASSERT_LT(i, 6);
    EXPECT_STREQ(fils.name(), noms[i]);
    EXPECT_STREQ(fils.text().get(), valeurs[i]);
    ++i;
  }
  EXPECT_EQ(i, 6);

  pugi::xml_document lu;
  ASSERT_TRUE(lu.load_string("<n><EcouterIpV4>0</EcouterIpV4><AdresseGroupeMulticastV4>010.000.000.001"
                             "</AdresseGroupeMulticastV4><PortUdp>4242</PortUdp></n>"));
  TParamSignalementUdp q = TParamSignalementUdp::CreateStd(1);
  q.DeserialiserDepuisXml(lu.child("n"));
  EXPECT_FALSE(q.EcouterIpV4);
  EXPECT_TRUE(q.EcouterIpV6);  // missing: unchanged
  EXPECT_EQ(AdresseSocketEnChaine(q.AdresseGroupeMulticastV4), "10.0.0.1");
  EXPECT_EQ(q.PortUdp, 4242);

  ASSERT_TRUE(lu.load_string("<n><EcouterIpV6>oui</EcouterIpV6></n>"));
  try
  {
    q.DeserialiserDepuisXml(lu.child("n"));
    ADD_FAILURE();
  }
  catch (const std::exception& e)
  {
    EXPECT_STREQ(e.what(), "oui n'est pas une valeur correcte pour un type xsd:boolean.");
  }
}

// The port is a decimal integer kept in 16 bits; any other text is refused as a
// conversion error of the framework, never half read.
TEST(ParamSignalementUdp, PortUdpLuEnDecimal)
{
  struct Cas
  {
    const char* Texte;
    bool Erreur;
    std::uint16_t Port;
  };
  const Cas cas[] = {{"4242", false, 4242}, {"70000", true, 1}, {"-1", true, 1}, {"0x10", true, 1}, {"abc", true, 1},
                     {"12abc", true, 1},    {"99999999999", true, 1}};
  for (const Cas& c : cas)
  {
    pugi::xml_document lu;
    ASSERT_TRUE(lu.load_string((std::string("<n><PortUdp>") + c.Texte + "</PortUdp></n>").c_str()));
    TParamSignalementUdp q = TParamSignalementUdp::CreateStd(1);
    try
    {
      q.DeserialiserDepuisXml(lu.child("n"));
      EXPECT_FALSE(c.Erreur) << c.Texte;
    }
    catch (const EConvertError& e)
    {
      EXPECT_TRUE(c.Erreur) << c.Texte;
      EXPECT_EQ(e.Message(), std::string("'") + c.Texte + "' n'est pas une valeur entière correcte");
    }
    EXPECT_EQ(q.PortUdp, c.Port) << c.Texte;
  }
}

TEST(ServeurSignalementUdp, RepondAuxDemandesUnicast)
{
  // The payload the relay's server endpoint builds.
  auto boucle = CreerBoucleAsio();
  auto info = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{2, 1, 0, 7}, win64,
                                                  FRANCE, SEN_Aucune);
  auto serveur = NouveauRef<TKvServeurZororo>(*boucle, info.get(), 49400, TKvServeurZororo::ProduitsCompatiblesParDefaut(),
                                              TEcrireJournalEvenement{});
  const Octets annonce = serveur->ContenuAnnonceUdp();

  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
  p.EcouterIpV4 = true;
  p.JoindreGroupeMulticastV4 = false;
  TServeurSignalementUdp udp(&p, annonce);
  udp.Activer();
  ASSERT_NE(udp.PortLieV4(), 0);

  // A console's request, however long; the announce names the system, not its kernel's release.
  for (const Octets& requete : {Demande(), Demande(std::string(3000, 'x'))})
  {
    const auto r = Demander(AF_INET, "127.0.0.1", udp.PortLieV4(), requete);
    ASSERT_TRUE(r.has_value()) << requete.size();
    EXPECT_EQ(*r, annonce);
    const auto charge = LireMessageSignalement(*r);
    ASSERT_TRUE(charge.has_value());
    TEnvoiHostServeur h;
    ASSERT_TRUE(h.Deserialiser(*charge));
    EXPECT_EQ(h.FHost, NomCompletMachine());
    EXPECT_EQ(h.FPortTCP, 49400);
    EXPECT_EQ(h.FGenreProduit, PKV_MIRELTO);
    EXPECT_EQ(h.FGenreApplication, GAI_Zororo);
    EXPECT_EQ(h.FStrVersion, "2.1.0.7");
    EXPECT_EQ(h.FVersionWindows, "Linux");
  }
  udp.Desactiver();
  EXPECT_FALSE(Demander(AF_INET, "127.0.0.1", udp.PortLieV4(), Demande(), 200).has_value());
}

// A discovering peer's request of either known form, the plain text or the system's header
// before it, however short (a one-letter label: 42 bytes with the header), is answered
// with the announce, however long (a host name of 253 characters, a long base name).
TEST(ServeurSignalementUdp, LesDeuxFormesRepondues)
{
  TEnvoiHostServeur h;
  h.FPortTCP = 49400;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Zororo;
  h.FHost = std::string(63, 'h') + "." + std::string(189, 'd');
  h.FNomFichier = std::string(600, 'n');
  TBytes charge;
  h.Serialiser(VHS_HostServeur, charge);
  const Octets annonce = EnvelopperMessageSignalement(charge);
  ASSERT_GT(annonce.size(), 16u * 42u);
  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
  p.EcouterIpV4 = true;
  p.JoindreGroupeMulticastV4 = false;
  TServeurSignalementUdp udp(&p, annonce);
  udp.Activer();
  const std::string texte = "Demande présence serveur depuis ";
  struct Cas
  {
    const char* Nom;
    Octets Requete;
  };
  const std::string nomme = texte + "Consoral 2023.1.0.0";
  const Cas cas[] = {
      {"plain text", Octets(texte.begin(), texte.end())},
      {"plain text and the console's name", Octets(nomme.begin(), nomme.end())},
      {"header and a one-letter label", Demande(texte + "X")},
      {"header and the console's name", Demande()},
  };
  ASSERT_EQ(cas[2].Requete.size(), 42u);
  for (const Cas& c : cas)
  {
    const auto r = Demander(AF_INET, "127.0.0.1", udp.PortLieV4(), c.Requete);
    ASSERT_TRUE(r.has_value()) << c.Nom;
    EXPECT_EQ(*r, annonce);
  }
  udp.Desactiver();
}

// Any other content is answered too, within the limits: the announce at most sixteen times
// what the request weighs on the wire (its IP and UDP headers counted), so that a forged
// sender draws little from a small datagram; past the limit it gets nothing.
TEST(ServeurSignalementUdp, AutresContenusDansLesLimites)
{
  struct Cas
  {
    const char* Nom;
    Octets Requete;
    bool PetiteAnnonce;  // answered with an announce of 312 bytes
    bool GrandeAnnonce;  // with one of 1,412
  };
  const std::string qui = "Qui est la ?";
  const Cas cas[] = {
      {"empty", Octets{}, true, false},
      {"one byte", Octets{1}, true, false},
      {"twelve bytes of text", Octets(qui.begin(), qui.end()), true, false},
      {"3,000 bytes", Octets(3000, 'x'), true, true},
  };
  for (const std::size_t taille : {300u, 1400u})
  {
    const Octets annonce = EnvelopperMessageSignalement(Octets(taille, 'a'));
    TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
    p.EcouterIpV4 = true;
    p.JoindreGroupeMulticastV4 = false;
    TServeurSignalementUdp udp(&p, annonce);
    udp.Activer();
    for (const Cas& c : cas)
    {
      const bool attendue = taille == 300 ? c.PetiteAnnonce : c.GrandeAnnonce;
      const auto r = Demander(AF_INET, "127.0.0.1", udp.PortLieV4(), c.Requete, attendue ? 2000 : 200);
      EXPECT_EQ(r.has_value(), attendue) << c.Nom << ", announce of " << annonce.size() << " bytes";
      if (r)
      {
        EXPECT_EQ(*r, annonce) << c.Nom;
      }
    }
    udp.Desactiver();
  }
}

// One sender gets a burst, then a few answers a second.
TEST(ServeurSignalementUdp, UnEmetteurAUneRafalePuisQuelquesReponses)
{
  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
  p.EcouterIpV4 = true;
  p.JoindreGroupeMulticastV4 = false;
  TServeurSignalementUdp udp(&p, Annonce());
  udp.Activer();
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_storage a = ChaineEnAdresseSocket(AF_INET, "127.0.0.1");
  AffecterPortIPv4(a, udp.PortLieV4());
  const Octets requete = Demande();
  for (int i = 0; i < 100; ++i)
    ::sendto(s, requete.data(), requete.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in));
  int reponses = 0;
  for (pollfd f{s, POLLIN, 0}; ::poll(&f, 1, 300) == 1; ++reponses)
  {
    Octets tampon(2048);
    ::recv(s, tampon.data(), tampon.size(), 0);
  }
  ::close(s);
  EXPECT_GE(reponses, REPONSES_SIGNALEMENT_RAFALE);
  EXPECT_LE(reponses, REPONSES_SIGNALEMENT_RAFALE + REPONSES_SIGNALEMENT_PAR_SECONDE);
  udp.Desactiver();
}

// 4,200 sources of 17 networks of 256 addresses asking at once cannot fill the announce's
// memory of senders nor spend every answer: a console of another network is answered.
TEST(ServeurSignalementUdp, UneConsoleRepondueApresQuatreMilleDeuxCentsSources)
{
  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
  p.EcouterIpV4 = true;
  p.JoindreGroupeMulticastV4 = false;
  TServeurSignalementUdp udp(&p, Annonce());
  udp.Activer();
  const int inondation = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in relais{};
  relais.sin_family = AF_INET;
  relais.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  relais.sin_port = htons(udp.PortLieV4());
  const Octets requete = Demande();
  const auto recevoir = [&](int ADelaiMs) {
    Octets tampon(2048);
    for (pollfd f{inondation, POLLIN, 0}; ::poll(&f, 1, ADelaiMs) == 1;) ::recv(inondation, tampon.data(), tampon.size(), 0);
  };
  for (int i = 0; i < 4200; ++i)
  {
    outils::EnvoyerDepuis(inondation, relais, htonl((127u << 24) | (1u << 16) | (static_cast<std::uint32_t>(i / 250) << 8) |
                                            static_cast<std::uint32_t>(i % 250 + 1)),
                  requete);
    // What the answers bring back is read as it comes, so that no queue overflows.
    if (i % 100 == 99) recevoir(1);
  }
  recevoir(200);
  ::close(inondation);
  const auto r = Demander(AF_INET, "127.0.0.1", udp.PortLieV4(), requete);
  EXPECT_TRUE(r.has_value()) << "the console was not answered after the flood";
  udp.Desactiver();
}

TEST(ServeurSignalementUdp, GroupesMulticastSurBouclage)
{
  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(0);
  p.EcouterIpV4 = p.EcouterIpV6 = true;  // port 0: the system's choice
  TServeurSignalementUdp udp(&p, Annonce());
  try
  {
    udp.Activer();
  }
  catch (const std::exception& e)
  {
    if (std::getenv("KV_MULTICAST_OBLIGATOIRE")) FAIL() << "multicast refused: " << e.what();
    GTEST_SKIP() << "multicast refused here: " << e.what();
  }
  // IPv6 unicast on ::1 always answers once the socket is up.
  const auto r6 = Demander(AF_INET6, "::1", udp.PortLieV6(), Demande());
  ASSERT_TRUE(r6.has_value());
  EXPECT_EQ(*r6, Annonce());

  const auto r4 = Demander(AF_INET, "239.192.0.48", udp.PortLieV4(), Demande(), 1000, [](int s) {
    in_addr lo{htonl(INADDR_LOOPBACK)};
    ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
    unsigned char un = 1;
    ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &un, sizeof un);
  });
  if (!r4)
  {
    // Where the test is run in a namespace made for it, multicast must work.
    if (std::getenv("KV_MULTICAST_OBLIGATOIRE")) FAIL() << "no answer on the IPv4 group";
    GTEST_SKIP() << "no multicast delivery on loopback here";
  }
  EXPECT_EQ(*r4, Annonce());
}

TEST(ServeurSignalementUdp, PortOccupeNommeLApplication)
{
  const int occupant = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(occupant, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t l = sizeof a;
  ::getsockname(occupant, reinterpret_cast<sockaddr*>(&a), &l);

  TParamSignalementUdp p = TParamSignalementUdp::CreateStd(ntohs(a.sin_port));
  p.JoindreGroupeMulticastV4 = false;
  p.EcouterIpV6 = false;
  TServeurSignalementUdp udp(&p, Annonce());
  try
  {
    udp.Activer();
    ADD_FAILURE();
  }
  catch (const std::exception& e)
  {
    const std::string m = e.what();
    const std::string module = ModuleProprietairePortUdpIPv4(ntohs(a.sin_port));
    if (!module.empty())
      EXPECT_EQ(m, "Échec du signalement sur le réseau en UDP sur le port " + std::to_string(ntohs(a.sin_port)) +
                       " car l'application " + module + " utilise ce port.");
    else
      EXPECT_NE(m.find("(bind, "), std::string::npos) << m;
  }
  ::close(occupant);
}
}  // namespace signalement_udp_test
