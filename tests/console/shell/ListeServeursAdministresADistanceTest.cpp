// The persisted list of remotely administered servers, on real settings files.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <regex>

#include <pugixml.hpp>

#include "console/shell/ListeServeursAdministresADistance.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace liste_serveurs_administres_a_distance_test
{
using TJ = std::vector<std::string>;

// Subscriber that writes each notification into a journal supplied by the test, as a verb followed
// by the identifier received. The tests compare whole journals, so they check which events arrive,
// for which server and in which order. With ALever set it also plays the subscriber that fails.
class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneListeServeursAdministresADistance
{
  KV_CLASSE(TAbonneEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneListeServeursAdministresADistance)
  explicit TAbonneEssai(TJ& AJournal, bool ALever = false) : TObjetInterfacable(true), FJournal(AJournal), FLever(ALever) {}
  void SurAjoutServeurAdministreADistance(const std::string& A) override { Noter("ajout " + A); }
  void SurModificationServeurAdministreADistance(const std::string& A) override { Noter("modification " + A); }
  void SurSuppressionServeurAdministreADistance(const std::string& A) override { Noter("suppression " + A); }

private:
  void Noter(const std::string& ATexte)
  {
    // Recorded before the throw, so that even a failing call leaves its trace: the last test
    // relies on finding exactly one entry from the failing subscriber.
    FJournal.push_back(ATexte);
    if (FLever) throw Exception("abonné en échec");
  }
  // A reference, so the entries land in the test's own vector. Giving two subscribers different
  // vectors lets a test tell which of them was called.
  TJ& FJournal;
  bool FLever;
};
KV_CLASSE_IMPL(TAbonneEssai)

const std::vector<std::uint16_t> PORTS_INTERDITS{49300, 49400, 49500, 49600};

// Builds a complete settings file. AActive is the whole ACTIVE element, or empty to leave it out;
// AServeurs is a run of Serveur() results. Nothing is escaped, so the texts passed in must already
// be valid XML.
std::string Section(const std::string& AActive, const std::string& AServeurs)
{
  return "<ROOT VERSION=\"1.0\"><LISTESERVEURSADMINADISTANCE VERSION=\"1\">" + AActive + "<SERVEURS>" + AServeurs +
         "</SERVEURS></LISTESERVEURSADMINADISTANCE></ROOT>";
}

// Port and family are texts rather than numbers so that a case can write "abc", "-1" or "70000"
// where a number is expected. The defaults give family 0 and an empty address, meaning no retained
// address.
std::string Serveur(const std::string& AHote, const std::string& APort, const std::string& ANom = "nom",
                    const std::string& AFamille = "0", const std::string& AAdresse = "")
{
  return "<SERVEUR><NOMDOMAINE>" + AHote + "</NOMDOMAINE><PORTTCP>" + APort + "</PORTTCP><NOM>" + ANom +
         "</NOM><DESCRIPTION>d</DESCRIPTION><FAMILLEADRESSERETENUE>" + AFamille + "</FAMILLEADRESSERETENUE><ADRESSERETENUE>" +
         AAdresse + "</ADRESSERETENUE></SERVEUR>";
}

// The section as written: its attribute, then each element's name and text in order.
std::string SectionEcrite(const std::string& AFichier)
{
  // Parsed with pugixml directly, not through the list, so a mistake shared by its reader and
  // writer can't hide. If the file can't be read, pugixml hands back null nodes and the result is
  // just "VERSION=", which fails the comparison instead of crashing.
  pugi::xml_document d;
  d.load_file(AFichier.c_str());
  const pugi::xml_node l = d.document_element().child("LISTESERVEURSADMINADISTANCE");
  std::string r = std::string("VERSION=") + l.attribute("VERSION").value();
  // The first child decides the form: a text gives "ACTIVE=true", while an element holding other
  // elements gives its bare name, as for SERVEURS.
  for (pugi::xml_node n : l.children())
    r += " " + std::string(n.name()) + (n.first_child().type() == pugi::node_pcdata ? "=" + std::string(n.text().get()) : "");
  for (pugi::xml_node s : l.child("SERVEURS").children())
  {
    // One " |" group for each server. Here the "=" is written even without text, so an empty
    // retained address still shows as "ADRESSERETENUE=".
    r += std::string(" |");
    for (pugi::xml_node n : s.children()) r += " " + std::string(n.name()) + "=" + n.text().get();
  }
  return r;
}

// Holds what a list needs around it: the settings file, the queue of deferred work and the
// journal. Charger builds a list on them and ExecuterTraitements later runs what that list has
// postponed.
class ListeServeursADistance : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  }
  void TearDown() override
  {
    // The queue is released while the isolated environment still exists, before the base class
    // takes it down.
    FTraitements = nullptr;
    EnvironnementIsole::TearDown();
  }
  std::string Fichier() const { return Chemin("consoral.xcfg"); }
  // With content, the file is written first; without, the file is read as it stands, which is how
  // the tests check what an earlier list saved. Each call subscribes a new subscriber on the same
  // FJournal, so two lists loaded in one test report to one journal.
  TRef<TListeServeursAdministresADistance> Charger(const std::string& AContenu = {})
  {
    if (!AContenu.empty()) Ecrire(Fichier(), AContenu);
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
    auto l = NouveauRef<TListeServeursAdministresADistance>(FPersistance.get(), FTraitements.get(), PORTS_INTERDITS);
    l->GetAbonnes()->Abonner(NouveauRef<TAbonneEssai>(FJournal).get(), false);
    return l;
  }
  // Loops until the queue is empty, so work queued by other work is run too. Needed after a change
  // of address or port, which the list doesn't carry out at once.
  void ExecuterTraitements()
  {
    while (FTraitements->AuMoinsUnTraitement()) FTraitements->Traiter(true);
  }

  TRef<TPersistanceParametresApplicatif> FPersistance;
  TRef<TGestionTraitementDiffere> FTraitements;
  TJ FJournal;
};

// One unreadable field costs the whole entry, but the entries around it are kept in their order.
// Only such a loss makes loading rewrite the file.
TEST_F(ListeServeursADistance, ChargementDesEntrees)
{
  struct Cas
  {
    const char* nom;
    std::string contenu;
    bool active;
    TJ attendus;           // "adresse:port nom", in order
    bool reecrit;          // the damaged entries were removed from the file
  };
  // ACTIVE is matched exactly: "True" counts as false, like an absent element. For ports, 65535 is
  // kept while 70000, -1 and "abc" drop the entry. An empty or absent element is not damage: the
  // port becomes 0 and the texts empty, hence ":0 ", and the file stays untouched.
  const Cas cas[] = {
      {"sans section", "<ROOT VERSION=\"1.0\"/>", false, {}, false},
      {"ACTIVE true", Section("<ACTIVE>true</ACTIVE>", ""), true, {}, false},
      {"ACTIVE True avec une capitale", Section("<ACTIVE>True</ACTIVE>", ""), false, {}, false},
      {"ACTIVE absent", Section("", Serveur("a", "1")), false, {"a:1 nom"}, false},
      {"deuxième port non numérique",
       Section("<ACTIVE>true</ACTIVE>", Serveur("a", "8093", "un") + Serveur("b", "abc", "deux") + Serveur("c", "8094", "trois")),
       true,
       {"a:8093 un", "c:8094 trois"},
       true},
      {"port 70000 refusé comme un texte", Section("", Serveur("a", "70000") + Serveur("b", "65535")), false, {"b:65535 nom"}, true},
      {"port négatif", Section("", Serveur("a", "-1")), false, {}, true},
      {"éléments vides ou absents", Section("", "<SERVEUR><NOMDOMAINE/><PORTTCP></PORTTCP></SERVEUR>"), false, {":0 "}, false},
      {"famille non numérique", Section("", Serveur("a", "1", "x", "deux", "1.2.3.4")), false, {}, true},
      {"famille inconnue", Section("", Serveur("a", "1", "x", "10", "1.2.3.4")), false, {}, true},
      {"adresse retenue illisible", Section("", Serveur("a", "1", "x", "2", "pas une adresse")), false, {}, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    std::filesystem::remove(Fichier());
    auto l = Charger(c.contenu);
    EXPECT_EQ(l->GetActive(), c.active);
    TJ lus;
    for (const TypeServeurAdministreADistance& s : l->GetServeurs())
      lus.push_back(s.AdresseServeur + ":" + std::to_string(s.PortServeur) + " " + s.Nom);
    EXPECT_EQ(lus, c.attendus);
    // Read before anything else is done to the list, so a difference from the original content can
    // only come from the loading.
    const std::string apres = Lire(Fichier());
    if (c.reecrit)
    {
      EXPECT_NE(apres, c.contenu);
      // Read again, the rewritten file holds exactly the entries kept.
      auto relue = Charger();
      EXPECT_EQ(relue->GetServeurs().size(), c.attendus.size());
      EXPECT_EQ(relue->GetActive(), c.active);
    }
    else
      EXPECT_EQ(apres, c.contenu) << "nothing is written until a change";
    EXPECT_TRUE(FJournal.empty());
  }
}

// Takes addresses from text to socket structures and back. The file numbers the families in the
// Windows way: 23 becomes AF_INET6 here and must be written again as 23, whatever value the
// running platform gives that constant.
TEST_F(ListeServeursADistance, AdresseRetenueRelueEtReecriteTelleQuelle)
{
  auto l = Charger(Section("<ACTIVE>false</ACTIVE>", Serveur("v4", "1", "a", "2", "192.168.1.20:8093") +
                                                       Serveur("v6", "2", "b", "23", "[fe80::1]:8093") +
                                                       Serveur("zero", "3", "c", "0", "10.0.0.1")));
  const auto s = l->GetServeurs();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].AdresseIPRetenue.ss_family, AF_INET);
  EXPECT_EQ(PortIPv4(s[0].AdresseIPRetenue), 8093);
  EXPECT_EQ(s[1].AdresseIPRetenue.ss_family, AF_INET6);
  EXPECT_EQ(s[2].AdresseIPRetenue.ss_family, 0) << "family 0 keeps no address";

  l->SetActive(true);
  EXPECT_EQ(SectionEcrite(Fichier()),
            "VERSION=1 ACTIVE=true SERVEURS"
            " | NOMDOMAINE=v4 PORTTCP=1 NOM=a DESCRIPTION=d FAMILLEADRESSERETENUE=2 ADRESSERETENUE=192.168.1.20:8093"
            " | NOMDOMAINE=v6 PORTTCP=2 NOM=b DESCRIPTION=d FAMILLEADRESSERETENUE=23 ADRESSERETENUE=[fe80::1]:8093"
            " | NOMDOMAINE=zero PORTTCP=3 NOM=c DESCRIPTION=d FAMILLEADRESSERETENUE=0 ADRESSERETENUE=");
}

// Identifiers are made at loading, so the same file loaded twice gives different ones. Code that
// keeps an identifier can use it only with the list it came from.
TEST_F(ListeServeursADistance, IdentifiantsNeufsAChaqueChargement)
{
  const std::string contenu = Section("", Serveur("a", "1") + Serveur("b", "2"));
  auto l1 = Charger(contenu);
  auto l2 = Charger(contenu);
  // A GUID between braces, in upper-case hexadecimal.
  const std::regex forme(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
  for (std::size_t i = 0; i < 2; ++i)
  {
    EXPECT_TRUE(std::regex_match(l1->GetServeurs()[i].Identifiant, forme)) << l1->GetServeurs()[i].Identifiant;
    EXPECT_NE(l1->GetServeurs()[i].Identifiant, l2->GetServeurs()[i].Identifiant);
  }
  EXPECT_NE(l1->GetServeurs()[0].Identifiant, l1->GetServeurs()[1].Identifiant);
  EXPECT_EQ(Lire(Fichier()).find("{"), std::string::npos) << "identifiers are never written";
  // Written out as try and catch rather than EXPECT_THROW because the message is compared too;
  // ADD_FAILURE covers the case where nothing is thrown.
  try
  {
    l1->GetServeur(l2->GetServeurs()[0].Identifiant);
    ADD_FAILURE() << "an identifier of another load is unknown";
  }
  catch (const Exception& E)
  {
    EXPECT_EQ(E.Message(), "Serveur administre à distance introuvable");
  }
}

// With no file the list starts inactive, so the first SetActive(true) counts as a change and
// creates the file.
TEST_F(ListeServeursADistance, SetActiveEcritSeulementUnChangement)
{
  auto l = Charger();
  l->SetActive(true);
  EXPECT_NE(Lire(Fichier()).find("<ACTIVE>true</ACTIVE>"), std::string::npos);
  // Deleting the file makes any write visible: it stays absent after the same value is set again
  // and reappears after a real change.
  std::filesystem::remove(Fichier());
  l->SetActive(true);
  EXPECT_FALSE(std::filesystem::exists(Fichier())) << "the same value writes nothing";
  l->SetActive(false);
  EXPECT_NE(Lire(Fichier()).find("<ACTIVE>false</ACTIVE>"), std::string::npos);
  EXPECT_TRUE(FJournal.empty()) << "nobody is told of the flag";
}

TEST_F(ListeServeursADistance, AjoutEtSuppression)
{
  auto l = Charger();
  TypeServeurAdministreADistance s;
  // The identifier supplied by the caller is not kept. AjouterServeur makes its own, returns it
  // and passes that one to the subscribers.
  s.Identifiant = "{ignoré}";
  s.AdresseServeur = "relais.example";
  s.PortServeur = 8093;
  s.Nom = "Relais";
  s.Description = "salle 12";
  s.AdresseIPRetenue = ChaineEnAdresseSocket(AF_INET, "127.0.0.1:8093");
  const std::string id = l->AjouterServeur(s);
  EXPECT_NE(id, s.Identifiant);
  EXPECT_EQ(FJournal, TJ{"ajout " + id});
  EXPECT_EQ(l->GetServeur(id).AdresseServeur, "relais.example");
  const std::string id2 = l->AjouterServeur(s);
  EXPECT_NE(id2, id) << "no check on duplicates: two entries";

  // Saved before the subscribers hear of it: a new load sees both, retained address included.
  auto relue = Charger();
  ASSERT_EQ(relue->GetServeurs().size(), 2u);
  EXPECT_EQ(relue->GetServeurs()[0].Description, "salle 12");
  EXPECT_EQ(AdresseSocketEnChaine(relue->GetServeurs()[0].AdresseIPRetenue), "127.0.0.1:8093");

  FJournal.clear();
  l->SupprimerServeur("{inconnu}");
  EXPECT_EQ(l->GetServeurs().size(), 2u);
  EXPECT_EQ(FJournal, TJ{"suppression {inconnu}"}) << "an unknown identifier is still told";
  l->SupprimerServeur(id);
  ASSERT_EQ(l->GetServeurs().size(), 1u);
  EXPECT_EQ(l->GetServeurs()[0].Identifiant, id2);
  // Read back from the file, the removal proves to have been saved as well, not only applied in
  // memory.
  EXPECT_EQ(Charger()->GetServeurs().size(), 1u);
}

// ModifierServeur has two paths. With the same address and port, the entry is changed at once and
// keeps its identifier. If either differs, the entry is removed and added again under a new
// identifier, and that work waits in the queue.
TEST_F(ListeServeursADistance, ModificationEnPlaceOuNouveauServeur)
{
  struct Cas
  {
    const char* nom;
    std::string adresse;
    std::uint16_t port;
    bool nouveau;
  };
  // Addresses are compared with their case, so "RELAIS" in place of "relais" is enough to count as
  // another server.
  const Cas cas[] = {
      {"nom seul", "relais", 8093, false},
      {"port", "relais", 8094, true},
      {"adresse", "autre", 8093, true},
      {"casse de l'adresse seule", "RELAIS", 8093, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    std::filesystem::remove(Fichier());
    auto l = Charger(Section("", Serveur("relais", "8093", "premier", "2", "10.0.0.1:8093") + Serveur("b", "1", "second")));
    const std::string id = l->GetServeurs()[0].Identifiant;
    TypeServeurAdministreADistance m = l->GetServeur(id);
    m.AdresseServeur = c.adresse;
    m.PortServeur = c.port;
    m.Nom = "renommé";
    // Cleared in the copy to show that an in-place change ignores this field: the stored IPv4
    // address must survive.
    m.AdresseIPRetenue = {};
    FJournal.clear();
    l->ModifierServeur(id, m);
    if (!c.nouveau)
    {
      EXPECT_EQ(FJournal, TJ{"modification " + id});
      EXPECT_EQ(l->GetServeurs()[0].Nom, "renommé");
      EXPECT_EQ(l->GetServeurs()[0].AdresseIPRetenue.ss_family, AF_INET) << "kept";
      EXPECT_NE(Lire(Fichier()).find("<NOM>renommé</NOM>"), std::string::npos);
      continue;
    }
    EXPECT_TRUE(FJournal.empty()) << "nothing happens at once";
    EXPECT_EQ(l->GetServeurs()[0].Nom, "premier");
    // Before this call neither the list nor the journal has moved. Afterwards the journal holds
    // the removal of the old identifier, then the addition of the new one, in that order.
    ExecuterTraitements();
    ASSERT_EQ(FJournal.size(), 2u);
    EXPECT_EQ(FJournal[0], "suppression " + id);
    const auto s = l->GetServeurs();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Nom, "second");
    EXPECT_EQ(s[1].Nom, "renommé") << "moved to the end";
    EXPECT_EQ(s[1].AdresseServeur, c.adresse);
    EXPECT_NE(s[1].Identifiant, id);
    EXPECT_EQ(FJournal[1], "ajout " + s[1].Identifiant);
  }
  // An unknown identifier is ignored: no exception, nothing told, even once the queue has run.
  // Removal differs, since it reports an unknown identifier all the same.
  FJournal.clear();
  auto l = Charger();
  l->ModifierServeur("{inconnu}", TypeServeurAdministreADistance{});
  ExecuterTraitements();
  EXPECT_TRUE(FJournal.empty());
}

// A change of port has to be deferred, so without a queue it is refused with an exception and the
// entry keeps its port, 1.
TEST_F(ListeServeursADistance, SansGestionnaireDeTraitementsLeChangementDAdresseEstRefuse)
{
  // Built by hand because Charger always supplies the queue and the forbidden ports.
  Ecrire(Fichier(), Section("", Serveur("a", "1")));
  FPersistance = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
  auto l = NouveauRef<TListeServeursAdministresADistance>(FPersistance.get(), nullptr, std::vector<std::uint16_t>{});
  EXPECT_TRUE(l->GetPortsInterdits().empty());
  TypeServeurAdministreADistance m = l->GetServeurs()[0];
  m.PortServeur = 2;
  EXPECT_THROW(l->ModifierServeur(m.Identifiant, m), Exception);
  EXPECT_EQ(l->GetServeurs()[0].PortServeur, 1);
}

TEST_F(ListeServeursADistance, AbonneEnEchecArreteLaTourneeApresLEnregistrement)
{
  auto l = Charger();
  EXPECT_EQ(l->GetPortsInterdits(), PORTS_INTERDITS);
  TJ second;
  // Removes the subscriber added by Charger so that the failing one can be placed first; the order
  // of subscription is what this test depends on.
  l->GetAbonnes()->Vider();
  l->GetAbonnes()->Abonner(NouveauRef<TAbonneEssai>(second, true).get(), false);
  l->GetAbonnes()->Abonner(NouveauRef<TAbonneEssai>(FJournal).get(), false);
  TypeServeurAdministreADistance s;
  s.AdresseServeur = "a";
  // The exception reaches the caller of AjouterServeur although the server has been added. A
  // caller must not take it as a sign that nothing changed.
  EXPECT_THROW(l->AjouterServeur(s), Exception);
  EXPECT_EQ(second.size(), 1u);
  EXPECT_TRUE(FJournal.empty()) << "the subscriber after the failing one is skipped";
  EXPECT_EQ(Charger()->GetServeurs().size(), 1u) << "the change was saved first";
}
}  // namespace liste_serveurs_administres_a_distance_test
