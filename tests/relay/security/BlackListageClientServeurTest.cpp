// The TCP clients' blacklisting engine on a test clock: points by stage, suspensions and
// their end, the record limit, privileged addresses, and the address rules with the
// application filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "framework/core/OptionsKovalin.h"
#include "relay/security/BlackListageClientServeur.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/security/JournalEvenementsEssai.h"

namespace
{
const std::string IP = "192.168.1.20";
// Passed with IP, this names the machine entity at that address; an empty identifier names the
// address itself, which has its own points. The journal messages expected below quote both
// constants literally, so changing either one breaks those texts.
const std::string POSTE = "PC-12 / eleve";

// Each test gets a fresh engine with fixed thresholds and declared stages. A test records results
// by stage name, moves FNow by hand, then asks for a decision through Autorise and reads the
// points through Entite. No test sleeps, so delays are checked to the exact unit.
class BlackListageEngine : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The last argument is the clock. It reads FNow at each call through the captured fixture, so
    // changing the member is enough to move the engine's time.
    FMoteur = std::make_unique<TBlackListageClientServeur>(TypeGenresApplicationKovalin{GAI_ServeurHttp},
                                                           TypeGenresApplicationKovalin{GAI_Client}, Chemin("Journaux"),
                                                           [this] { return FNow; });
    // What the security level 3 sets in machine mode.
    FMoteur->SetDelaiSortieBlackList(EntiteIP, 119000);
    // Shorter than the 119000 of an address. The tests step over this value (59000 is still
    // refused, 59001 is not), so changing it means changing those steps too.
    FMoteur->SetDelaiSortieBlackList(EntiteMachine, 59000);
    // 31 minutes in the clock's unit: how long an entity without events is kept before it can be
    // forgotten.
    FMoteur->SetDelaiDePermanenceDansLaBlackListe(1860000);
    FMoteur->SetLimiteNombreEnregistrementBlackList(1000);
    // Reaching the limit is enough: three failures at 100 points, or a single one at 500, suspend
    // a machine. Its address collects the same points but needs 3000.
    FMoteur->SetLimiteBlackListage(EntiteMachine, 300);
    FMoteur->SetLimiteBlackListage(EntiteIP, 3000);
    // The points a machine is left with when its suspension ends, below its limit of 300. One more
    // failed identification would bring it back to 300 and suspend it again.
    FMoteur->SetValeurSortieBlacklistage(EntiteMachine, 200);
    FMoteur->SetValeurSortieBlacklistage(EntiteIP, 200);
    // The two flags say whether the stage counts for the machine and for its address; the two
    // numbers are the points added by a failure and those given back by a success. Here a
    // connection adds 2 points to the address and none to a machine.
    FMoteur->DeclarerEvenement("Connexion", false, true, 2, 0);
    // The reverse of a connection: a failure costs nothing and a success takes 2 points off the
    // address, which cancels exactly one connection.
    FMoteur->DeclarerEvenement("IdentificationMachine", false, true, 0, 2);
    // Counts on both entities, so a failed identification adds 100 points to the machine and 100
    // to its address.
    FMoteur->DeclarerEvenement("Identification", true, true, 100, 0);
    FMoteur->DeclarerEvenement("EchangeDonnées", true, true, 500, 0);
  }

  // Searches a snapshot of the engine's list and returns a copy, so call it again after each
  // change. An empty AId finds the address's own entity. When nothing matches, the test is marked
  // as failed but continues with a default entity, and the comparisons that follow then mean
  // nothing.
  TypeIPPosteConnecte Entite(const std::string& AIp, const std::string& AId) const
  {
    for (const TypeIPPosteConnecte& e : FMoteur->ListeIPPostesConnectes())
      if (e.IP == TypeAdresseIP(AIp) && e.IdentifiantMachine == AId) return e;
    ADD_FAILURE() << "no entity " << AIp << " " << AId;
    return {};
  }
  // For tests that need just the answer: the delay is dropped. With no identifier, the question is
  // about the address alone.
  bool Autorise(const std::string& AIp, const std::string& AId = {})
  {
    std::int64_t delai = -1;
    return FMoteur->AutoriserEvenement(AIp, AId, delai);
  }

  // Starts well above the permanence delay of 1860000, so subtracting any configured delay from it
  // stays positive.
  std::int64_t FNow = 10000000;
  TJournalEvenementsEnregistre FJournal;
  // Declared last, so it is destroyed first: the clock value and the journal that the tests read
  // outlive the engine.
  std::unique_ptr<TBlackListageClientServeur> FMoteur;
};
}  // namespace

// Three failed identifications suspend the machine (300 ≥ 300); 59 s later it is still
// refused, past that it comes back with 200 points and gives 100 back to its address.
TEST_F(BlackListageEngine, MachineSuspendueRevientApresSonDelai)
{
  // The fourth argument, true, marks a failure. Machine and address both go 100, 200, 300; the
  // third call suspends the machine, while the address stays far from 3000.
  for (int i = 0; i < 3; ++i) FMoteur->EnregistrerResultatEvenement("Identification", IP, POSTE, true, "Identification");
  EXPECT_TRUE(Entite(IP, POSTE).EnBlackListe);
  EXPECT_EQ(Entite(IP, POSTE).NombreSuspension, 1u);
  EXPECT_EQ(Entite(IP, "").PointBlackList, 300u);
  EXPECT_EQ(FJournal.Journal->Messages(),
            std::vector<std::string>{
                "Blacklistage - Identification (ceci concerne la session PC-12 / eleve à l'adresse IP 192.168.1.20)"});

  std::int64_t delai = 0;
  EXPECT_FALSE(FMoteur->AutoriserEvenement(IP, POSTE, delai));
  // The clock has not moved since the suspension, so the whole delay remains.
  EXPECT_EQ(delai, 59000);
  EXPECT_TRUE(FMoteur->AutoriserEvenement(IP, "", delai)) << "its address is not suspended";
  EXPECT_EQ(delai, 119000) << "the delay is set also when the answer is yes";

  // While suspended, results move nothing: neither a failure nor a success.
  FMoteur->EnregistrerResultatEvenement("Identification", IP, POSTE, true, "Identification");
  // Declaring a known stage again replaces its points. A success is now worth 50, so the next call
  // would visibly lower the machine's points if suspension did not freeze them.
  FMoteur->DeclarerEvenement("Identification", true, true, 100, 50);
  // The address is not suspended and still counts: the failure above took it from 300 to 400, and
  // this success brings it to 350. The machine stays at 300.
  FMoteur->EnregistrerResultatEvenement("Identification", IP, POSTE, false, "Identification");
  EXPECT_EQ(Entite(IP, POSTE).PointBlackList, 300u);
  EXPECT_TRUE(Entite(IP, POSTE).EnBlackListe);

  FNow += 59000;
  EXPECT_FALSE(Autorise(IP, POSTE));
  // One unit past the delay. The end of the suspension is noticed by the decision itself, with no
  // purge called.
  FNow += 1;
  EXPECT_TRUE(Autorise(IP, POSTE));
  EXPECT_FALSE(Entite(IP, POSTE).EnBlackListe);
  // The drop from 300 to the exit value is 100 points, and the same 100 are taken off the address:
  // 350 becomes 250.
  EXPECT_EQ(Entite(IP, POSTE).PointBlackList, 200u);
  // 400 on the address (the fourth failure counted there), 100 given back.
  EXPECT_EQ(Entite(IP, "").PointBlackList, 400u - 50u - 100u);
  ASSERT_EQ(FJournal.Journal->Entrees.size(), 2u);
  EXPECT_EQ(FJournal.Journal->Entrees[1].Message,
            "Déblacklistage - Délai de blacklistage dépassé (ceci concerne la session PC-12 / eleve à l'adresse IP "
            "192.168.1.20)");
  EXPECT_EQ(FJournal.Journal->Entrees[1].Categories, std::vector<std::string>{"SECURITE"});
  EXPECT_EQ(FJournal.Journal->Entrees[1].Statut, 1);
}

// Each accepted connection costs its address 2 points: the 1500th reaches 3000.
TEST_F(BlackListageEngine, AdresseSuspendueParSesConnexions)
{
  // 1499 × 2 = 2998, just under the limit of 3000, so the address is still accepted; the next
  // connection lands exactly on it.
  for (int i = 0; i < 1499; ++i) FMoteur->EnregistrerResultatEvenement("Connexion", IP, "", true, "Connexion Client");
  EXPECT_TRUE(Autorise(IP));
  FMoteur->EnregistrerResultatEvenement("Connexion", IP, "", true, "Connexion Client");
  EXPECT_FALSE(Autorise(IP));
  EXPECT_FALSE(Autorise(IP, POSTE)) << "a machine at a suspended address is refused too";
  EXPECT_EQ(FJournal.Journal->Messages(),
            std::vector<std::string>{"Blacklistage - Connexion Client (ceci concerne l'adresse IP 192.168.1.20)"});
  // The identification of a machine gives its address's points back.
  FMoteur->EnregistrerResultatEvenement("IdentificationMachine", "10.0.0.1", "", true, "x");
  FMoteur->EnregistrerResultatEvenement("Connexion", "10.0.0.1", "", true, "Connexion Client");
  // The false marks a success. The points go 0 after the failed identification, 2 after the
  // connection, and back to 0 here.
  FMoteur->EnregistrerResultatEvenement("IdentificationMachine", "10.0.0.1", "", false, "Identification machine");
  EXPECT_EQ(Entite("10.0.0.1", "").PointBlackList, 0u);
  // An unknown stage counts nothing.
  FMoteur->EnregistrerResultatEvenement("Inconnue", "10.0.0.2", "", true, "x");
  EXPECT_EQ(FMoteur->NombreEntites(), 2);
}

// Covers an entity suspended before the switch and another first seen after it: in both cases a
// result recorded while the blacklist is off leaves zero points instead of adding 500.
TEST_F(BlackListageEngine, BlacklistDesactiveeRemetLesPointsAZero)
{
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, POSTE, true, "mauvais format");
  ASSERT_TRUE(Entite(IP, POSTE).EnBlackListe);
  FMoteur->SetDesactiverLaBlackListe(true);
  EXPECT_TRUE(Autorise(IP, POSTE)) << "nobody is suspended";
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, POSTE, true, "mauvais format");
  EXPECT_EQ(Entite(IP, POSTE).PointBlackList, 0u);
  EXPECT_FALSE(Entite(IP, POSTE).EnBlackListe);
  EXPECT_EQ(Entite(IP, POSTE).NombreSuspension, 1u) << "the count of suspensions is kept";
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", "10.9.9.9", "", true, "mauvais format");
  EXPECT_EQ(Entite("10.9.9.9", "").PointBlackList, 0u);
}

// A privileged address collects nothing, nor do its machines; a machine suspended
// before the privilege is still refused in interdiction mode, not in authorisation mode.
TEST_F(BlackListageEngine, AdressePrivilegiee)
{
  // Puts 500 points on both entities before the privilege exists: enough to suspend the machine,
  // not the address.
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, POSTE, true, "mauvais format");
  // The /24 covers IP. The empty third field means the rule is a single address or network, not a
  // range.
  FMoteur->SetListeIPBlackListage({{ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("192.168.1.0/24"), {}}});
  EXPECT_FALSE(Autorise(IP, POSTE));
  EXPECT_TRUE(Autorise(IP));
  FMoteur->SetGererParInterdiction(false);
  // In this mode the privilege is what lets the address in, and it also outweighs the machine's
  // suspension. The mode is switched back below because the last checks apply to interdiction
  // mode.
  EXPECT_TRUE(Autorise(IP, POSTE));
  FMoteur->SetGererParInterdiction(true);

  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, "autre", true, "mauvais format");
  EXPECT_EQ(Entite(IP, "autre").PointBlackList, 0u);
  // The address had 500 points from before the privilege. The result of its other machine resets
  // them, so the privilege clears old points as well as refusing new ones.
  EXPECT_EQ(Entite(IP, "").PointBlackList, 0u);
  EXPECT_FALSE(Entite(IP, "").EnBlackListe);
  EXPECT_TRUE(Entite(IP, POSTE).EnBlackListe) << "a result of another machine leaves this one";
}

// Past 1000 entities the oldest goes at once, even a suspended machine, whose points
// are taken off its address.
TEST_F(BlackListageEngine, LimiteDuNombreDEntites)
{
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, POSTE, true, "mauvais format");
  EXPECT_EQ(Entite(IP, "").PointBlackList, 500u);
  FNow += 1;
  // Makes the address more recent than its machine, so that the machine is the oldest entity. It
  // also adds 2 points that do not come from the machine: the address now has 502.
  FMoteur->EnregistrerResultatEvenement("Connexion", IP, "", true, "Connexion Client");
  for (int i = 0; i < 998; ++i)
  {
    FNow += 1;
    FMoteur->EnregistrerResultatEvenement("Connexion", "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), "",
                                          true, "c");
  }
  EXPECT_EQ(FMoteur->NombreEntites(), 1000);
  FNow += 1;
  // The 1001st entity pushes the machine out. Only 1000 units have passed since its suspension,
  // far from 59000, so being suspended does not protect it.
  FMoteur->EnregistrerResultatEvenement("Connexion", "10.2.0.1", "", true, "c");
  EXPECT_EQ(FMoteur->NombreEntites(), 1000);
  const std::vector<TypeIPPosteConnecte> liste = FMoteur->ListeIPPostesConnectes();
  EXPECT_TRUE(std::none_of(liste.begin(), liste.end(), [](const auto& e) { return !e.IdentifiantMachine.empty(); }));
  // 502 less the 500 of the removed machine: what remains is the address's own connection.
  EXPECT_EQ(Entite(IP, "").PointBlackList, 2u);
}

// At a small record limit entities come and go, their numbers taken again: each count
// lands on its own entity, and the one removed is always the least recently counted.
TEST_F(BlackListageEngine, EntitesRemplaceesALaLimite)
{
  FMoteur->SetLimiteNombreEnregistrementBlackList(3);
  // Moves the clock before each count so that no two entities have the same last date; with equal
  // dates, which one is the oldest would be undecided.
  auto compter = [this](const std::string& AIp) {
    FNow += 1;
    FMoteur->EnregistrerResultatEvenement("Connexion", AIp, "", true, "c");
  };
  // Keyed by address alone, which is enough here because no machine is counted. The map also
  // sorts, so the comparison does not depend on the engine's list order.
  auto points = [this] {
    std::map<std::string, std::uint32_t> r;
    for (const TypeIPPosteConnecte& e : FMoteur->ListeIPPostesConnectes()) r[e.IP.EnChaine()] = e.PointBlackList;
    return r;
  };
  using P = std::map<std::string, std::uint32_t>;
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) compter(a);
  compter("10.0.0.1");
  compter("10.0.0.4");  // 10.0.0.2 is the oldest
  EXPECT_EQ(points(), (P{{"10.0.0.1", 4}, {"10.0.0.3", 2}, {"10.0.0.4", 2}}));
  compter("10.0.0.2");  // back with fresh points, 10.0.0.3 goes
  compter("10.0.0.4");
  compter("10.0.0.3");  // 10.0.0.1 goes
  EXPECT_EQ(points(), (P{{"10.0.0.2", 2}, {"10.0.0.3", 2}, {"10.0.0.4", 4}}));
  // Three rounds at a full table with no newcomer: nobody is removed and each gains 6 points (2 to
  // 8, 2 to 8, 4 to 10).
  for (int i = 0; i < 3; ++i)
    for (const char* a : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) compter(a);
  EXPECT_EQ(points(), (P{{"10.0.0.2", 8}, {"10.0.0.3", 8}, {"10.0.0.4", 10}}));
  FMoteur->EffacerBlacklist();
  // After the erasure the address starts again from 2 points, not from its earlier 10.
  compter("10.0.0.4");
  EXPECT_EQ(points(), (P{{"10.0.0.4", 2}}));
}

// Entities without events past the permanence delay are forgotten one per decision
// (the oldest) and all at once by the purge, which also ends expired suspensions.
TEST_F(BlackListageEngine, OubliEtPurge)
{
  FMoteur->EnregistrerResultatEvenement("Connexion", "10.0.0.1", "", true, "c");
  FNow += 1000;
  FMoteur->EnregistrerResultatEvenement("Connexion", "10.0.0.2", "", true, "c");
  FNow += 1860000;
  EXPECT_TRUE(Autorise("10.0.0.3"));
  EXPECT_EQ(FMoteur->NombreEntites(), 1) << "one removal per decision";

  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", IP, POSTE, true, "mauvais format");
  FNow += 59001;
  FMoteur->PurgerBlackList();
  EXPECT_EQ(FMoteur->NombreEntites(), 2);
  EXPECT_FALSE(Entite(IP, POSTE).EnBlackListe);
  EXPECT_EQ(Entite(IP, POSTE).PointBlackList, 200u);
  // The purge gives points back as a decision does: the machine drops from 500 to 200, and those
  // 300 come off the address's 500. Only the reason in the journal message differs.
  EXPECT_EQ(Entite(IP, "").PointBlackList, 200u);
  EXPECT_EQ(FJournal.Journal->Entrees.back().Message,
            "Déblacklistage - Purge de la blacklist (ceci concerne la session PC-12 / eleve à l'adresse IP 192.168.1.20)");
  FMoteur->EffacerBlacklist();
  EXPECT_EQ(FMoteur->NombreEntites(), 0);
}

// The trace option is read while the engine runs: the same engine is silent on points for the
// first connection and writes them for the second.
TEST_F(BlackListageEngine, JournalDesPointsSeulementSurOption)
{
  const std::string dossier = Chemin("Journaux/BlacklistageServeur");
  // Joins the text of all the files in the folder, so the checks depend neither on file names nor
  // on their order. A folder not yet created gives an empty text.
  auto tout = [&] {
    std::string t;
    if (std::filesystem::exists(dossier))
      for (const auto& f : std::filesystem::directory_iterator(dossier)) t += Lire(f.path());
    return t;
  };
  FMoteur->EnregistrerResultatEvenement("Connexion", IP, "", true, "c");
  EXPECT_EQ(tout().find("Suite à"), std::string::npos);
  OptionsCommunProduits.ActiverTraceBlacklistage = true;
  FMoteur->EnregistrerResultatEvenement("Connexion", IP, "", true, "c");
  FMoteur->EffacerBlacklist();
  // The option lives outside the fixture, so it is put back before the checks to keep the trace
  // from running on into other tests.
  OptionsCommunProduits.ActiverTraceBlacklistage = false;
  const std::string texte = tout();
  // The total of 4 includes the first connection: without the trace its 2 points were still
  // counted.
  EXPECT_NE(texte.find("Suite à \"Connexion\", on a appliqué un malus de 2 sur l'IP \"192.168.1.20 - \". Cette entité n'est "
                       "pas suspendue. Son nombre de points de blacklistage est de 4."),
            std::string::npos)
      << texte;
  EXPECT_NE(texte.find("Effacement de la blacklist"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Address rules.

TEST_F(BlackListageEngine, BlocsFusionnes)
{
  const TypeAdresseIP grand("10.0.0.0/8"), petit("10.1.0.0/16");
  FMoteur->AutorisationIP(petit, ParametreSecurite_AdresseInterdite);
  FMoteur->AutorisationIP(grand, ParametreSecurite_AdresseInterdite);
  ASSERT_EQ(FMoteur->BlocsDuGenre(ParametreSecurite_AdresseInterdite).size(), 1u);
  // A block is written with its last address, not its first, followed by its prefix length.
  EXPECT_EQ(FMoteur->BlocsDuGenre(ParametreSecurite_AdresseInterdite)[0].EnChaine(), "10.255.255.255/8");
  // Starts again with the opposite order: first the large block had to absorb one already there,
  // now the small one must be dropped on arrival.
  FMoteur->EffacerIP();
  FMoteur->AutorisationIP(grand, ParametreSecurite_AdresseInterdite);
  FMoteur->AutorisationIP(petit, ParametreSecurite_AdresseInterdite);
  EXPECT_EQ(FMoteur->BlocsDuGenre(ParametreSecurite_AdresseInterdite).size(), 1u);
  // Another kind is another list.
  FMoteur->AutorisationIP(petit, ParametreSecurite_AdressePrivilegiee);
  EXPECT_EQ(FMoteur->BlocsDuGenre(ParametreSecurite_AdressePrivilegiee).size(), 1u);
  // A range becomes its blocks.
  FMoteur->AutorisationPlageIP(TypeAdresseIP("192.168.0.10"), TypeAdresseIP("192.168.0.20"), ParametreSecurite_AdresseControlee);
  std::vector<std::string> textes;
  for (const auto& b : FMoteur->BlocsDuGenre(ParametreSecurite_AdresseControlee)) textes.push_back(b.EnChaine());
  // The eleven addresses split into aligned blocks: 10-11, 12-15, 16-19, then 20 alone, written
  // without a prefix. Each is again shown by its last address.
  EXPECT_EQ(textes, (std::vector<std::string>{"192.168.0.11/31", "192.168.0.15/30", "192.168.0.19/30", "192.168.0.20"}));
}

// Without rules, interdiction mode accepts and authorisation mode refuses. A privileged address
// wins over a forbidden network that contains it, and both ends of a range belong to it. No result
// is recorded, so points play no part in these answers.
TEST_F(BlackListageEngine, DecisionsSelonLesRegles)
{
  struct Cas
  {
    bool Interdiction;
    TypeListeIPBlackListage Regles;
    std::string Ip;
    bool Autorise;
  };
  const TypeAdresseIP reseau("10.0.0.0/8");
  const std::vector<Cas> cas = {
      {true, {}, "1.2.3.4", true},
      {false, {}, "1.2.3.4", false},
      {true, {{ParametreSecurite_AdresseInterdite, reseau, {}}}, "10.2.3.4", false},
      {true, {{ParametreSecurite_AdresseInterdite, reseau, {}}}, "11.2.3.4", true},
      {true,
       {{ParametreSecurite_AdresseInterdite, reseau, {}}, {ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("10.2.3.4"), {}}},
       "10.2.3.4",
       true},
      {false, {{ParametreSecurite_AdresseControlee, reseau, {}}}, "10.2.3.4", true},
      {false, {{ParametreSecurite_AdresseControlee, reseau, {}}}, "11.2.3.4", false},
      {false, {{ParametreSecurite_AdresseControlee, TypeAdresseIP("10.0.0.5"), TypeAdresseIP("10.0.0.9")}}, "10.0.0.9", true},
      {false, {{ParametreSecurite_AdresseControlee, TypeAdresseIP("10.0.0.5"), TypeAdresseIP("10.0.0.9")}}, "10.0.0.10", false},
      {false, {{ParametreSecurite_AdressePrivilegiee, reseau, {}}}, "10.2.3.4", true},
  };
  for (std::size_t i = 0; i < cas.size(); ++i)
  {
    FMoteur->SetGererParInterdiction(cas[i].Interdiction);
    FMoteur->SetListeIPBlackListage(cas[i].Regles);
    EXPECT_EQ(Autorise(cas[i].Ip), cas[i].Autorise) << "case " << i;
  }
}

// Start-up is refused in authorisation mode when no rule lets anyone in. A list holding just a
// forbidden address counts as empty for this purpose, yet the same list passes in interdiction
// mode, where unlisted addresses are accepted.
TEST_F(BlackListageEngine, ControleAvantMiseEnService)
{
  FMoteur->SetGererParInterdiction(false);
  try
  {
    FMoteur->ControlerParametresAvantActivation();
    ADD_FAILURE() << "no address may connect";
  }
  catch (const EErreurMiseEnServiceParametresSecuriteIncorrects& e)
  {
    EXPECT_EQ(e.Message(), "Aucune adresse n'est autorisée. Vérifier les paramètres de sécurité.");
  }
  FMoteur->SetListeIPBlackListage({{ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("10.0.0.1"), {}}});
  EXPECT_NO_THROW(FMoteur->ControlerParametresAvantActivation());
  FMoteur->SetListeIPBlackListage({{ParametreSecurite_AdresseInterdite, TypeAdresseIP("10.0.0.1"), {}}});
  EXPECT_THROW(FMoteur->ControlerParametresAvantActivation(), EErreurNonRecuperableActivationServeur);
  FMoteur->SetGererParInterdiction(true);
  EXPECT_NO_THROW(FMoteur->ControlerParametresAvantActivation());
}

// The relay filters HTTP servers (only their listed addresses) and clients (not from
// an address listed under a server kind whose pair is forbidden).
TEST_F(BlackListageEngine, FiltreDesApplications)
{
  // One rule serves two purposes: it lists where HTTP servers may connect from, and it marks the
  // addresses from which a client is refused once the pair is forbidden.
  FMoteur->SetListeIPBlackListage({{ParametreSecurite_AdresseServeurHttp, TypeAdresseIP("10.0.0.0/24"), {}}});
  EXPECT_TRUE(FMoteur->EstUneIPServeurHttpAutorise("192.168.0.1")) << "filter off";
  FMoteur->SetFiltrageDesApplications(true);
  TypeParametreInterdictionApplication interdiction;
  interdiction.AffecterInterdiction(ParametreSecurite_AdresseClient, ParametreSecurite_AdresseServeurHttp, true);
  EXPECT_EQ(interdiction.FValeur, 0x010u);
  FMoteur->SetInterdictionApplication(interdiction);
  struct Cas
  {
    TypeGenreApplicationKovalin Genre;
    std::string Ip;
    bool Autorise;
  };
  const std::vector<Cas> cas = {
      {GAI_ServeurHttp, "10.0.0.7", true},   {GAI_ServeurHttp, "192.168.0.1", false}, {GAI_Client, "10.0.0.7", false},
      {GAI_Client, "192.168.0.1", true},     {GAI_Zororo, "10.0.0.7", true},          {GAI_AdminZororo, "10.0.0.7", true},
      {GAI_Controleur, "192.168.0.1", false}, {GAI_Controleur, "", true},              {GAI_Monoposte, "1.1.1.1", false},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(FMoteur->ConnexionClientDuGenreAutorisee(c.Genre, c.Ip), c.Autorise) << NomValeurEnum(c.Genre) << " " << c.Ip;
  interdiction.AffecterInterdiction(ParametreSecurite_AdresseClient, ParametreSecurite_AdresseServeurHttp, false);
  FMoteur->SetInterdictionApplication(interdiction);
  // Lifting the pair is enough to let the client in, with the address rule and the filter
  // unchanged: the listing alone does not block clients.
  EXPECT_TRUE(FMoteur->ConnexionClientDuGenreAutorisee(GAI_Client, "10.0.0.7"));
}

// Each allowed pair has one bit, and the order matters: client then server gives 0x008, server
// then client has no bit. For a pair without a bit, asking for an interdiction changes nothing and
// EstInterdit stays false.
TEST(InterdictionApplication, BitsDesPaires)
{
  struct Cas
  {
    TypeParametreSecuriteClientServeur Client, Serveur;
    std::uint32_t Bit;
  };
  const std::vector<Cas> cas = {
      {ParametreSecurite_AdresseServeurHttp, ParametreSecurite_AdresseServeur, 0x001},
      {ParametreSecurite_AdresseZororo, ParametreSecurite_AdresseServeur, 0x002},
      {ParametreSecurite_AdresseServiceWeb, ParametreSecurite_AdresseServeur, 0x004},
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseServeur, 0x008},
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseServeurHttp, 0x010},
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseZororo, 0x020},
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseServiceWeb, 0x040},
      {ParametreSecurite_AdresseClientEchangeData, ParametreSecurite_AdresseServeur, 0x080},
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseClientEchangeData, 0x100},
      // The kinds 0 to 4 share the position of data servers.
      {ParametreSecurite_AdresseClient, ParametreSecurite_AdresseControlee, 0x008},
      {ParametreSecurite_AdresseServeur, ParametreSecurite_AdresseClient, 0},
      {ParametreSecurite_AdresseServeurHttp, ParametreSecurite_AdresseZororo, 0},
  };
  for (const Cas& c : cas)
  {
    // A new value for each case, so FValeur holds the bit of that pair alone.
    TypeParametreInterdictionApplication t;
    t.AffecterInterdiction(c.Client, c.Serveur, true);
    EXPECT_EQ(t.FValeur, c.Bit) << NomValeurEnum(c.Client) << " " << NomValeurEnum(c.Serveur);
    EXPECT_EQ(t.EstInterdit(c.Client, c.Serveur), c.Bit != 0);
  }
}
