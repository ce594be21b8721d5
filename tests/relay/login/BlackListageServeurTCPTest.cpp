// The follower of the relay's TCP channels on a test clock: the constants of each
// security level, a machine suspended by its failed logins and back after its delay, the
// channel records, the peer's version check and the settings written by each setter.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/security/GestionDeconnexions.h"
#include "relay/login/BlackListageServeurTCP.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/security/StockageParametresSecurite.h"
#include "relay/security/SuiviConnexionsBlacklistage.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/security/JournalEvenementsEssai.h"

namespace
{
// The machine identity that the tests look up is built from these answers: NomPoste "PC-7" and
// Utilisateur "eleve" come back as "PC-7 / eleve". The machine gives no MAC address and no IP
// list, so the address that gets counted can only come from the channel.
class TPosteClient : public ISourceInfoPoste
{
public:
  explicit TPosteClient(std::string APoste) : FPoste(std::move(APoste)) {}
  std::string NomPoste() override { return FPoste; }
  std::uint32_t IdSession() override { return 1; }
  std::string Utilisateur() override { return "eleve"; }
  std::string Executable() override { return "/opt/client"; }
  std::string LigneDeCommande() override { return "/opt/client"; }
  std::uint32_t IdProcessus() override { return 77; }
  bool AdresseMac(std::uint8_t (&)[6]) override { return false; }
  std::vector<std::string> AdressesIP() override { return {}; }

private:
  std::string FPoste;
};

TRef<IInformationApplication> Application(TypeGenreApplicationKovalin AGenre, TypeVersion AVersion)
{
  return NouveauRef<TInformationApplication>("MIRELTO", PKV_MIRELTO, AGenre, AVersion, win64, FRANCE, SEN_Aucune);
}

TRef<IDOMDocument> Document(const std::string& APoste, TypeGenreApplicationKovalin AGenre = GAI_Client,
                            TypeVersion AVersion = {26, 1, 3, 1})
{
  TPosteClient poste(APoste);
  return TUtilitaireInfoProtection::ConstruireInfoStd(Application(AGenre, AVersion).get(), poste);
}

std::string CanalTcp(const std::string& AAdresse, int APort)
{
  return R"({"type":"tcp","role":"server","remoteaddress":")" + AAdresse + ":" + std::to_string(APort) + R"("})";
}

class SuiviCanaux : public EnvironnementIsole
{
protected:
  // The settings file is made once here and outlives the followers that Creer builds, which is
  // what lets a test build a second follower and read back what the first one wrote.
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FFichier = TPersistanceParametresApplicatif::CreateFichier(Chemin("Ponteral.xcfg"), nullptr, "1.0");
    Creer();
  }
  void Creer()
  {
    // The old follower is released before the new one is constructed. A direct assignment would
    // build the new one first, and for a moment two followers would share the settings file and
    // the login events.
    FSuivi = nullptr;
    // The clock lambda captures the fixture and reads FNow at each call, so a test moves time just
    // by adding to FNow.
    FSuivi = NouveauRef<TBlackListageServeurTCP>(
        Application(GAI_Zororo, {26, 1, 0, 7}).get(), &FEvenementsLogin, FFichier.get(),
        TypeGenresApplicationKovalin{GAI_ServeurHttp}, TypeGenresApplicationKovalin{GAI_Client}, Chemin("Journaux"),
        "connexions_zororo", TBlackListageServeurTCP::TOptionsEssai{[this] { return FNow; }, nullptr, {}});
  }
  // A channel from AAdresse that opened and sent its first bytes.
  std::string Ouvrir(const std::string& AAdresse, int APort)
  {
    // The opening knows only the address; the record under the full channel name is there after
    // the first read. Together the two steps leave 2 points on the address, which
    // MachineSuspendueParSesIdentifications checks.
    bool acceptee = true;
    FSuivi->SurOuvertureCanal(AAdresse, acceptee);
    EXPECT_TRUE(acceptee);
    const std::string canal = CanalTcp(AAdresse, APort);
    EXPECT_TRUE(Lire(canal));
    return canal;
  }
  bool Lire(const std::string& ACanal)
  {
    // Both outputs start from values that the follower has to change: true must be cleared for a
    // refusal to show, and -1 tells a delay that was never given from a real one such as 59000.
    bool acceptee = true;
    FDelai = -1;
    FSuivi->SurLectureDonnees(ACanal, acceptee, FDelai);
    return acceptee;
  }
  // The same read by the mark a connection keeps of its channel.
  bool Lire(const std::string& ACanal, TJetonCanalBlacklistage& AJeton)
  {
    // AJeton belongs to the caller and must be the same object from one read to the next, since
    // the follower fills it at the first read and uses it again afterwards.
    bool acceptee = true;
    FDelai = -1;
    FSuivi->SurLectureDonnees(std::string_view(ACanal), AJeton, acceptee, FDelai);
    return acceptee;
  }
  void Identification(const std::string& ACanal, bool AReussite, bool ADirecte = true)
  {
    // A failure is sent as RRL_LoginInconnu. ADirecte must stay true for the event to count; one
    // test passes false to show that it is then ignored.
    FEvenementsLogin.GetInvocateur<TEvenementReponseIdentificationServeur>().Invoquer(
        ACanal, TGUID(), ADirecte, std::string("dupont"), AReussite ? RRL_LoginOk : RRL_LoginInconnu);
  }
  TypeIPPosteConnecte Entite(const std::string& AIp, const std::string& AId)
  {
    // An address and the machines behind it are separate entities with the same IP, so both fields
    // must match; the address alone has an empty identifier. ADD_FAILURE does not stop the test,
    // so a missing entity yields an empty one and the caller's own checks go on.
    for (const TypeIPPosteConnecte& e : FSuivi->Moteur().ListeIPPostesConnectes())
      if (e.IP == TypeAdresseIP(AIp) && e.IdentifiantMachine == AId) return e;
    ADD_FAILURE() << "no entity " << AIp << " " << AId;
    return {};
  }

  // Milliseconds, moved only by the tests. No test sleeps: 59 seconds pass with one addition.
  std::int64_t FNow = 5000000;
  std::int64_t FDelai = 0;
  // Declared before FSuivi and so destroyed after it. The follower is given plain pointers to this
  // object and to FFichier's, and both must still exist while it is being destroyed.
  TGestionnaireInvocateursMultiples FEvenementsLogin{geiAbandonner};
  TRef<TPersistanceParametresApplicatif> FFichier;
  TJournalEvenementsEnregistre FJournal;
  TRef<TBlackListageServeurTCP> FSuivi;
};
}  // namespace

TEST_F(SuiviCanaux, ConstantesDesNiveaux)
{
  struct Cas
  {
    std::int32_t Niveau;
    bool Machine, PasDeBlacklistage;
    std::uint32_t LimiteMachine, LimiteAdresse, SortieMachine, SortieAdresse;
    std::int64_t DelaiMachine, DelaiAdresse;
    bool Desactivee;
  };
  // The rows differ from the first one by what each setting changes. PasDeBlacklistage multiplies
  // both limits by 1000 (300 to 300000, 3000 to 3000000) and leaves the delays alone. Without
  // machine mode, level 4 gives the address the machine's own limit and delay: 3000 becomes 300
  // and 600000 becomes 300000. Level 1 has the figures of level 4 but is switched off.
  const std::vector<Cas> cas = {
      {3, true, false, 300, 3000, 200, 200, 59000, 119000, false},
      {3, true, true, 300000, 3000000, 200, 200, 59000, 119000, false},
      {2, true, false, 500, 5000, 300, 300, 59000, 119000, false},
      {4, true, false, 300, 3000, 200, 200, 300000, 600000, false},
      {4, false, false, 300, 300, 200, 200, 300000, 300000, false},
      {1, true, false, 300, 3000, 200, 200, 300000, 600000, true},
  };
  for (const Cas& c : cas)
  {
    // The same follower goes through all the rows, so each row sets both modes and the level
    // again; otherwise the 300000 of the second row would carry over into the third.
    FSuivi->SetModeBlackListageMachine(c.Machine);
    FSuivi->SetModePasDeBlackListage(c.PasDeBlacklistage);
    FSuivi->SetNiveauSecurite(c.Niveau);
    const TBlackListageClientServeur& m = FSuivi->Moteur();
    const std::string ici = "level " + std::to_string(c.Niveau);
    EXPECT_EQ(m.GetLimiteBlackListage(EntiteMachine), c.LimiteMachine) << ici;
    EXPECT_EQ(m.GetLimiteBlackListage(EntiteIP), c.LimiteAdresse) << ici;
    EXPECT_EQ(m.GetValeurSortieBlacklistage(EntiteMachine), c.SortieMachine) << ici;
    EXPECT_EQ(m.GetValeurSortieBlacklistage(EntiteIP), c.SortieAdresse) << ici;
    EXPECT_EQ(m.GetDelaiSortieBlackList(EntiteMachine), c.DelaiMachine) << ici;
    EXPECT_EQ(m.GetDelaiSortieBlackList(EntiteIP), c.DelaiAdresse) << ici;
    EXPECT_EQ(m.DesactiverLaBlackListe(), c.Desactivee) << ici;
  }
  // The loop ended at level 1, so level 4 is set again for the remaining constants. The 660000 ms
  // are one minute more than the longest delay of that level, 600000 ms for an address.
  FSuivi->SetModePasDeBlackListage(false);
  FSuivi->SetNiveauSecurite(4);
  EXPECT_EQ(FSuivi->Moteur().DelaiDePermanenceDansLaBlackListe(), 660000);
  EXPECT_EQ(FSuivi->Moteur().LimiteNombreEnregistrementBlackList(), 500);
  EXPECT_EQ(FSuivi->Limitation().NombreSignalerPresenceParSecondeMaximum(), 50u);
  EXPECT_TRUE(FSuivi->Log().MinuterieActive());
  EXPECT_EQ(FSuivi->Log().IntervalleMinuterie(), 600000);
}

// Level 3, machine mode: three failed identifications suspend the machine; its channel
// is refused with 59000 ms; 59 s later it comes back with 200 points and 100 go back to
// its address.
TEST_F(SuiviCanaux, MachineSuspendueParSesIdentifications)
{
  const std::string canal = Ouvrir("10.0.0.7", 50000);
  EXPECT_EQ(Entite("10.0.0.7", "").PointBlackList, 2u);
  // From here on the channel's record names the machine, so later failures count for "PC-7 /
  // eleve" as well as for the address.
  ASSERT_TRUE(FSuivi->IdentifierMachineCanal(Document("PC-7").get(), canal));
  EXPECT_EQ(Entite("10.0.0.7", "").PointBlackList, 0u) << "the identification gives the connection's points back";
  TypeInfoCanal info;
  ASSERT_TRUE(FSuivi->TrouverInfoCanal(canal, info));
  EXPECT_EQ(info.IdBlacklistage, "PC-7 / eleve");
  EXPECT_EQ(info.AdresseIp, "10.0.0.7");

  // Each failure is worth 100 points, so the third brings the machine to 300, its limit at level
  // 3. The address also has points but its limit is 3000, so the refusal comes from the machine.
  for (int i = 0; i < 3; ++i) Identification(canal, false);
  EXPECT_FALSE(Lire(canal));
  EXPECT_EQ(FDelai, 59000);
  // One millisecond past the delay. No timer is run by the test: the next read is enough to lift
  // the suspension.
  FNow += 59001;
  EXPECT_TRUE(Lire(canal));
  EXPECT_EQ(Entite("10.0.0.7", "PC-7 / eleve").PointBlackList, 200u);
  EXPECT_EQ(Entite("10.0.0.7", "").PointBlackList, 200u);
  // The whole list is compared, so a second suspension message for the same machine, or one for
  // the address, would fail here too.
  EXPECT_EQ(FJournal.Journal->Messages(),
            (std::vector<std::string>{
                "Blacklistage - Identification (ceci concerne la session PC-7 / eleve à l'adresse IP 10.0.0.7)",
                "Déblacklistage - Délai de blacklistage dépassé (ceci concerne la session PC-7 / eleve à l'adresse IP "
                "10.0.0.7)"}));

  // The record goes with the channel; a login event without record counts nothing.
  FSuivi->SurDeconnexionServeur(canal);
  EXPECT_FALSE(FSuivi->TrouverInfoCanal(canal, info));
  Identification(canal, false);
  EXPECT_EQ(Entite("10.0.0.7", "PC-7 / eleve").PointBlackList, 200u);
}

// The mark a connection keeps of its channel judges as the name does: by the machine
// identified after the mark was made, and by a new record once the channel was forgotten
// (not by the forgotten one's memory, which a sanitizer build would also catch).
TEST_F(SuiviCanaux, MarqueGardeeDuCanalJugeeCommeSonNom)
{
  const std::string canal = Ouvrir("10.0.0.11", 50005);
  TJetonCanalBlacklistage jeton;
  EXPECT_TRUE(Lire(canal, jeton));
  // The first read filled the empty mark. The rest of the test depends on it, since a null mark
  // would exercise only the lookup by name.
  ASSERT_NE(jeton.Canal, nullptr);
  ASSERT_TRUE(FSuivi->IdentifierMachineCanal(Document("PC-11").get(), canal));
  // These failures arrive under the channel's name and never touch the mark, so the refusal that
  // follows shows that the mark leads to the live record and not to a copy.
  for (int i = 0; i < 3; ++i) Identification(canal, false);
  EXPECT_FALSE(Lire(canal, jeton)) << "the machine named since the mark was made";
  EXPECT_EQ(FDelai, 59000);

  // Forgotten, then read again: a new record of the address alone, not suspended.
  FSuivi->SurDeconnexionServeur(canal);
  // The machine is still suspended at this point, yet the read passes: the new record knows only
  // the address until the channel is identified again.
  EXPECT_TRUE(Lire(canal, jeton));
  EXPECT_TRUE(Lire(canal)) << "as the name judges it";
  TypeInfoCanal info;
  ASSERT_TRUE(FSuivi->TrouverInfoCanal(canal, info));
  EXPECT_EQ(info.IdBlacklistage, "");

  // Another connection's channel forgotten: this mark is found again, and judges the same.
  const std::string voisin = Ouvrir("10.0.0.12", 50006);
  ASSERT_TRUE(FSuivi->IdentifierMachineCanal(Document("PC-11").get(), canal));
  for (int i = 0; i < 3; ++i) Identification(canal, false);
  // Forgetting a neighbour must not leave this mark pointing at a wrong or dead record. The clock
  // has not moved since the test began, so the full 59000 ms are still to run.
  FSuivi->SurDeconnexionServeur(voisin);
  EXPECT_FALSE(Lire(canal, jeton));
  EXPECT_EQ(FDelai, 59000);
}

TEST_F(SuiviCanaux, EvenementsDeLoginComptesSeulementEnConnexionDirecte)
{
  const std::string canal = Ouvrir("10.0.0.8", 50001);
  FSuivi->IdentifierMachineCanal(Document("PC-8").get(), canal);
  // Two failures that must not count: the first is not a direct connection, the second is direct
  // but names port 50002, a channel that was never opened and so has no record.
  Identification(canal, false, false);
  Identification(CanalTcp("10.0.0.8", 50002), false);
  EXPECT_EQ(FSuivi->Moteur().NombreEntites(), 1) << "the address only: its machine counted nothing";
  // A failed PIN check and a failed PIN reset check are worth 100 points each. The successful
  // authentication after them adds nothing and takes nothing back, hence 200.
  FEvenementsLogin.GetInvocateur<TEvenementVerificationCodePIN>().Invoquer(canal, TGUID(), true, false);
  FEvenementsLogin.GetInvocateur<TEvenementVerificationCodeReinitPIN>().Invoquer(canal, TGUID(), true, false);
  FEvenementsLogin.GetInvocateur<TEvenementReponseAuthentificationServeur>().Invoquer(canal, TGUID(), true, RRL_LoginOk);
  EXPECT_EQ(Entite("10.0.0.8", "PC-8 / eleve").PointBlackList, 200u);
}

// Level 2: one message in a bad format suspends an identified machine (500 ≥ 500); at
// level 1 nobody is suspended.
TEST_F(SuiviCanaux, MauvaisFormatSelonLeNiveau)
{
  // The level is set before the channel opens, because a change of level forgets the entities
  // counted so far.
  FSuivi->SetNiveauSecurite(2);
  std::string canal = Ouvrir("10.0.0.9", 50003);
  FSuivi->IdentifierMachineCanal(Document("PC-9").get(), canal);
  FSuivi->SurMauvaisFormatEchangeDonnees(canal, "Taille erronée");
  EXPECT_TRUE(Entite("10.0.0.9", "PC-9 / eleve").EnBlackListe);
  EXPECT_FALSE(Lire(canal));

  // The entities are emptied but the channel's record stays: the bad messages below are still
  // filed under "PC-9 / eleve" without a new identification.
  FSuivi->SetNiveauSecurite(1);
  EXPECT_TRUE(FSuivi->Moteur().ListeIPPostesConnectes().empty()) << "a new level forgets every entity";
  EXPECT_FALSE(FSuivi->Log().MinuterieActive());
  // One such message was enough at level 2. Five of them at level 1 leave the machine listed with
  // 0 points.
  for (int i = 0; i < 5; ++i) FSuivi->SurMauvaisFormatEchangeDonnees(canal, "Taille erronée");
  EXPECT_TRUE(Lire(canal));
  EXPECT_EQ(Entite("10.0.0.9", "PC-9 / eleve").PointBlackList, 0u);

  // A channel whose name cannot be read is refused at its first read, with no delay.
  FDelai = 5;
  // The level is still 1, where nobody is suspended, so this refusal is due to the unreadable name
  // alone. Lire puts -1 in FDelai before the call, and finding it there means that no waiting time
  // was given.
  EXPECT_FALSE(Lire("pas un nom de canal"));
  EXPECT_EQ(FDelai, -1);
}

// The caller's version must match the relay's in its first two numbers, and its kind be
// allowed from its address.
TEST_F(SuiviCanaux, ContraintesApplicatives)
{
  const std::string canal = Ouvrir("10.0.0.10", 50004);
  struct Cas
  {
    TypeGenreApplicationKovalin Genre;
    TypeVersion Version;
    std::string Canal;
    bool Accepte;
  };
  const std::vector<Cas> cas = {
      {GAI_Client, {26, 1, 9, 9}, canal, true},
      {GAI_Client, {26, 2, 0, 7}, canal, false},
      {GAI_Client, {25, 1, 0, 7}, canal, false},
      {GAI_Controleur, {26, 1, 0, 7}, canal, false},
      {GAI_Client, {26, 1, 0, 7}, CanalTcp("10.0.0.11", 1), false},
      {GAI_Client, {26, 1, 0, 7}, "", false},
  };
  for (std::size_t i = 0; i < cas.size(); ++i)
  {
    const TRef<IDOMDocument> d = Document("PC", cas[i].Genre, cas[i].Version);
    try
    {
      FSuivi->VerifierContraintesApplicatives(d.get(), cas[i].Canal);
      // Reached only when nothing was thrown, so each row is judged exactly once, here or in the
      // catch. Any other type of exception escapes and fails the test.
      EXPECT_TRUE(cas[i].Accepte) << i;
    }
    catch (const EExceptionDeconnexionClient& e)
    {
      EXPECT_FALSE(cas[i].Accepte) << i;
      EXPECT_EQ(e.ModeDeconnexion(), MDA_AdresseIpInterditeACeTypeDeClient);
    }
  }
  EXPECT_THROW(FSuivi->VerifierContraintesApplicatives(nullptr, canal), EExceptionDeconnexionClient);
}

// Each setter writes the node; the address rules keep the counted entities, a new level
// forgets them.
TEST_F(SuiviCanaux, ParametresEnregistres)
{
  Ouvrir("10.0.0.12", 50005);
  // The file is parsed again at each call, so the checks see what was really written and not the
  // follower's memory. A missing node gives an empty string, which matches no level.
  auto niveauFichier = [this] {
    pugi::xml_document d;
    d.load_file(Chemin("Ponteral.xcfg").c_str());
    return std::string(d.document_element().child("ParametresSecuriteClientServeur").child_value("NiveauSecurite"));
  };
  // Setting the address rules writes the level as well, though no test line has set one: "3" is
  // the level a new follower starts with.
  FSuivi->SetListeIPBlackListage({{ParametreSecurite_AdressePrivilegiee, TypeAdresseIP("192.168.0.0/16"), {}}});
  EXPECT_EQ(niveauFichier(), "3");
  EXPECT_EQ(FSuivi->GetListePostesConnectes().size(), 1u);
  FSuivi->AjouterIP(TypeAdresseIP("192.168.4.5"), ParametreSecurite_AdressePrivilegiee);
  FSuivi->AjouterIP(TypeAdresseIP("10.1.1.1"), ParametreSecurite_AdresseInterdite);
  FSuivi->SupprimerIP(TypeAdresseIP("192.168.0.0"), ParametreSecurite_AdresseInterdite);
  std::int32_t niveau = 0;
  bool filtrage = true, interdiction = false;
  TypeParametreInterdictionApplication paires;
  TypeListeIPBlackListage liste;
  FSuivi->GetParametres(niveau, filtrage, interdiction, paires, liste);
  ASSERT_EQ(liste.size(), 2u) << "an address inside a listed block of its kind is not added";
  EXPECT_EQ(liste[1].IPDebut.EnChaine(), "10.1.1.1");
  FSuivi->SupprimerIP(TypeAdresseIP("10.1.1.1"), ParametreSecurite_AdresseInterdite);
  FSuivi->GetParametres(niveau, filtrage, interdiction, paires, liste);
  EXPECT_EQ(liste.size(), 1u);
  FSuivi->SetOptionsSecurite(true, false);
  FSuivi->SetInterdictionApplication({0x10});
  FSuivi->SetNiveauSecurite(4);
  EXPECT_EQ(niveauFichier(), "4");
  EXPECT_TRUE(FSuivi->GetListePostesConnectes().empty());

  // A new follower reads them back.
  Creer();
  // niveau still held 3 from the earlier call, so the 4 can only come from the file.
  FSuivi->GetParametres(niveau, filtrage, interdiction, paires, liste);
  EXPECT_EQ(niveau, 4);
  EXPECT_TRUE(filtrage);
  EXPECT_FALSE(interdiction);
  EXPECT_EQ(paires.FValeur, 0x10u);
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].IPDebut.EnChaine(), "192.168.0.0/16");
  // The level read back is also applied to the engine: at level 3 this delay would be 59000.
  EXPECT_EQ(FSuivi->Moteur().GetDelaiSortieBlackList(EntiteMachine), 300000);
}
