// The relay's listening-side settings read into and written from a server endpoint.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
// Fixture for the tests below: the server is built on port 49400 and handed to the storage
// object's Charger, then the tests look at the server's getters or at relais.xcfg itself. No test
// here starts listening, so the port is only a value to compare.
class ParametresConnexionServeur : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleAsio();
    FServeur = NouveauRef<TKvServeurZororo>(*FBoucle, nullptr, 49400, TKvServeurZororo::ProduitsCompatiblesParDefaut(),
                                            TEcrireJournalEvenement{});
  }
  // Opens the settings on relais.xcfg after writing AContenu there. With no argument nothing is
  // written, which is how the first test gets settings without a ParametresConnexionServeur node.
  TRef<TPersistanceParametresApplicatif> Fichier(const std::string& AContenu = {})
  {
    if (!AContenu.empty()) Ecrire(Chemin("relais.xcfg"), AContenu);
    return TPersistanceParametresApplicatif::CreateFichier(Chemin("relais.xcfg"), nullptr, "1.0");
  }
  // Declared before FServeur because members are destroyed in reverse order: the server, built on
  // a reference to this loop, is released first.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<TKvServeurZororo> FServeur;
};
}  // namespace

// Charger also writes: when the node is absent it stores what the server and the UDP parameters
// hold at that moment, here 49400 and 55100.
TEST_F(ParametresConnexionServeur, NoeudAbsentEcritLesValeursCourantes)
{
  auto p = Fichier();
  auto s = NouveauRef<TStockageParametresConnexionServeur>(p.get());
  TParamSignalementUdp udp = TParamSignalementUdp::CreateStd(55100);
  s->Charger(FServeur.get(), &udp);
  const std::string xml = Lire(Chemin("relais.xcfg"));
  EXPECT_NE(xml.find("<DeconnexionClientsTcpMuets>true</DeconnexionClientsTcpMuets>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<PortTCP>49400</PortTCP>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<AdresseEcoute>0.0.0.0</AdresseEcoute>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<PortUdp>55100</PortUdp>"), std::string::npos) << xml;
  // Offsets of the first occurrences are compared, so this pins the order of the elements in the
  // file and not just their presence.
  EXPECT_LT(xml.find("DeconnexionClientsTcpMuets"), xml.find("PortTCP"));
  EXPECT_LT(xml.find("AdresseEcoute"), xml.find("ServeurSignalementUdp"));
}

// The numbers and the address in the file differ from the starting ones (49411 against 49400,
// 55222 against 55100), so a match can only come from the file.
TEST_F(ParametresConnexionServeur, LectureDesValeurs)
{
  auto p = Fichier(
      "<ROOT VERSION=\"1.0\"><ParametresConnexionServeur VERSION=\"2\">"
      "<DeconnexionClientsTcpMuets>0</DeconnexionClientsTcpMuets><PortTCP>49411</PortTCP>"
      "<AdresseEcoute>127.0.0.1</AdresseEcoute>"
      "<ServeurSignalementUdp><EcouterIpV6>false</EcouterIpV6><PortUdp>55222</PortUdp></ServeurSignalementUdp>"
      "</ParametresConnexionServeur></ROOT>");
  auto s = NouveauRef<TStockageParametresConnexionServeur>(p.get());
  TParamSignalementUdp udp = TParamSignalementUdp::CreateStd(55100);
  s->Charger(FServeur.get(), &udp);
  // Both spellings of false are covered: 0 for this flag, the word false for EcouterIpV6.
  EXPECT_FALSE(FServeur->GetDeconnexionClientsMorts());
  EXPECT_EQ(FServeur->GetPortEcoute(), 49411);
  EXPECT_EQ(FServeur->GetAdresseEcoute(), "127.0.0.1");
  EXPECT_FALSE(udp.EcouterIpV6);
  // EcouterIpV4 has no element in the file; a missing one must not switch the flag off.
  EXPECT_TRUE(udp.EcouterIpV4);
  EXPECT_EQ(udp.PortUdp, 55222);
}

TEST_F(ParametresConnexionServeur, ValeursVidesOuIncorrectes)
{
  // Port is what the server must hold after Charger, whether it threw or not.
  struct Cas
  {
    const char* Contenu;
    bool Leve;
    std::uint16_t Port;
  };
  // An empty element counts as no value and keeps the current one, while text or 70000, above the
  // 65535 of a 16-bit port, throws. In the fourth row the port is valid but the boolean is not:
  // the port must stay 49400, so a refused load leaves it unapplied.
  const Cas cas[] = {
      {"<PortTCP></PortTCP>", false, 49400},
      {"<PortTCP>abc</PortTCP>", true, 49400},
      {"<PortTCP>70000</PortTCP>", true, 49400},
      {"<PortTCP>49500</PortTCP><DeconnexionClientsTcpMuets>peut-être</DeconnexionClientsTcpMuets>", true, 49400},
      {"<DeconnexionClientsTcpMuets>1</DeconnexionClientsTcpMuets><PortTCP>49500</PortTCP><AdresseEcoute/>", false, 49500},
  };
  for (const Cas& c : cas)
  {
    // One server serves all the rows, so the port is put back before each; otherwise a row that
    // applies 49500 would change the start of a row placed after it.
    FServeur->SetPortEcoute(49400);
    auto p = Fichier(std::string("<ROOT VERSION=\"1.0\"><ParametresConnexionServeur VERSION=\"2\">") + c.Contenu +
                     "</ParametresConnexionServeur></ROOT>");
    auto s = NouveauRef<TStockageParametresConnexionServeur>(p.get());
    // The UDP parameters are optional: the rows that must not throw load with a null pointer.
    if (c.Leve)
      EXPECT_THROW(s->Charger(FServeur.get(), nullptr), Exception) << c.Contenu;
    else
      EXPECT_NO_THROW(s->Charger(FServeur.get(), nullptr)) << c.Contenu;
    EXPECT_EQ(FServeur->GetPortEcoute(), c.Port) << c.Contenu;
    EXPECT_EQ(FServeur->GetAdresseEcoute(), "0.0.0.0") << c.Contenu;
  }
}

TEST_F(ParametresConnexionServeur, AdressePubliqueNEcritQueLesChangements)
{
  auto p = Fichier(
      "<ROOT VERSION=\"1.0\"><InformationsAdressePubliqueTCP VERSION=\"7\"><Adresse>relais.exemple</Adresse>"
      "<Port>443</Port></InformationsAdressePubliqueTCP></ROOT>");
  auto s = NouveauRef<TStockageParametresConnexionServeur>(p.get());
  std::string a;
  std::uint16_t port = 0;
  s->GetAdressePublique(a, port);
  EXPECT_EQ(a, "relais.exemple");
  EXPECT_EQ(port, 443);

  // The time is kept as well as the content, since rewriting identical bytes would leave the
  // content equal but move the time.
  const auto avant = std::filesystem::last_write_time(Chemin("relais.xcfg"));
  const std::string contenuAvant = Lire(Chemin("relais.xcfg"));
  s->SetAdressePublique("relais.exemple", 443);
  EXPECT_EQ(Lire(Chemin("relais.xcfg")), contenuAvant);
  EXPECT_EQ(std::filesystem::last_write_time(Chemin("relais.xcfg")), avant);

  s->SetAdressePublique("autre.exemple", 8443);
  const std::string xml = Lire(Chemin("relais.xcfg"));
  EXPECT_NE(xml.find("<Adresse>autre.exemple</Adresse>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Port>8443</Port>"), std::string::npos) << xml;
}
