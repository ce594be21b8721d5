// The connection follow-up on a test clock: its timer by security level, the daily file
// (byte-order mark and header once, blocks appended), the table of entities with client
// texts escaped, and the presence settings by level.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/BoucleEvenements.h"
#include "relay/security/BlackListageClientServeur.h"
#include "relay/security/SuiviConnexionsBlacklistage.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
// Timers fired by hand as the test clock moves.
class TBoucleEssai : public IBoucleEvenements
{
public:
  // Runs the task at once on the caller's stack, so posted work is finished when Poster returns
  // and no pass of a loop is needed.
  void Poster(std::function<void()> ATache) override { ATache(); }
  bool ExecuterUnPas(std::int64_t) override { return false; }
  void Executer() override {}
  void Arreter() override {}
  bool EstArretee() const override { return false; }
  void Relancer() override {}
  std::uint64_t ProgrammerMinuterie(std::int64_t AIntervalleMs, std::function<void()> ATache) override
  {
    // The first firing comes one full interval after the current test time, not at once. The
    // counter goes up before it is used, so identifiers start at 1 and 0 is never handed out.
    FMinuteries[++FDernier] = {AIntervalleMs, FMaintenant + AIntervalleMs, std::move(ATache)};
    return FDernier;
  }
  void AnnulerMinuterie(std::uint64_t AIdentifiant) override { FMinuteries.erase(AIdentifiant); }

  // Moves the clock, firing what falls due on the way.
  void Avancer(std::int64_t AMs)
  {
    // The end is fixed first, and due times equal to it count. With one 600000 ms timer set at 0,
    // Avancer(599999) fires nothing and a following Avancer(1) fires it once.
    const std::int64_t fin = FMaintenant + AMs;
    // The search starts afresh after each firing, because a task may add or cancel timers and an
    // iterator kept across the call could be stale. A timer whose interval is much shorter than
    // AMs fires several times in one call.
    for (;;)
    {
      auto prochaine = FMinuteries.end();
      // Picks the earliest due time within the limit. The strict comparison keeps the lowest
      // identifier when two timers fall due together, so the firing order is the same on each run.
      for (auto it = FMinuteries.begin(); it != FMinuteries.end(); ++it)
        if (it->second.Echeance <= fin && (prochaine == FMinuteries.end() || it->second.Echeance < prochaine->second.Echeance))
          prochaine = it;
      if (prochaine == FMinuteries.end()) break;
      // The clock stands at the due time while the task runs, so a task that reads the time sees
      // its own moment and not the end of the whole move.
      FMaintenant = prochaine->second.Echeance;
      // Rearmed before the call, since the task may cancel its own timer and erase this entry. The
      // interval must be above zero, or the due time would never pass the end and the loop would
      // not stop.
      prochaine->second.Echeance += prochaine->second.Intervalle;
      // A copy is called, because cancelling from inside the task would destroy the stored
      // function while it is still running.
      auto tache = prochaine->second.Tache;
      tache();
    }
    // Covers the stretch after the last firing, or the whole move when nothing fell due.
    FMaintenant = fin;
  }
  std::size_t Nombre() const { return FMinuteries.size(); }
  std::int64_t FMaintenant = 0;

private:
  struct TMinuterie
  {
    std::int64_t Intervalle;
    std::int64_t Echeance;
    std::function<void()> Tache;
  };
  std::map<std::uint64_t, TMinuterie> FMinuteries;
  std::uint64_t FDernier = 0;
};

std::size_t Occurrences(const std::string& ATexte, const std::string& AMotif)
{
  std::size_t n = 0;
  // Resumes one character after each match, so overlapping matches count too: "aa" is found twice
  // in "aaa".
  for (auto p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
  return n;
}

class SuiviConnexions : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::tm debut{};
    // std::tm counts years from 1900 and months from 0, so 126, 2, 2 and 10 mean 2 March 2026 at
    // 10:00 local time.
    debut.tm_year = 126;
    debut.tm_mon = 2;
    debut.tm_mday = 2;
    debut.tm_hour = 10;
    // A negative value lets mktime work out whether daylight saving applies, so the local hour
    // stays 10 in the time zone of the machine running the test.
    debut.tm_isdst = -1;
    FDebut = std::mktime(&debut);
    FMoteur = std::make_unique<TBlackListageClientServeur>(TypeGenresApplicationKovalin{}, TypeGenresApplicationKovalin{},
                                                           std::string(), [this] { return FTick; });
    // The two limits sit on either side of the 500 points declared below: one such event exceeds
    // the 300 of a machine and stays under the 3000 of an address. TableDesEntites relies on that
    // gap.
    FMoteur->SetLimiteBlackListage(EntiteMachine, 300);
    FMoteur->SetLimiteBlackListage(EntiteIP, 3000);
    FMoteur->DeclarerEvenement("EchangeDonnées", true, true, 500, 0);
    // The level is read through a function, so a test changes FNiveau and then calls
    // ReglerMinuterie to have it taken into account. The wall clock is FDebut plus the loop's
    // whole seconds: after 4200000 ms it reads 11:10:00.
    FLog = std::make_unique<TGestionLogBlackListage>(
        [this] { return FNiveau; }, FMoteur.get(), &FLimitation, Chemin("Journaux"), "connexions_zororo", &FBoucle,
        [this] { return FDebut + static_cast<std::time_t>(FBoucle.FMaintenant / 1000); });
  }
  // Tied to the starting date. Tests that move past midnight have to spell out the later file name
  // themselves.
  std::string FichierDuJour() const { return Chemin("Journaux/connexions_zororo/2026-03-02.log"); }

  std::time_t FDebut = 0;
  // The engine's own clock. It is separate from the loop's time, so Avancer does not make the
  // recorded events any older.
  std::int64_t FTick = 50000000;
  std::int32_t FNiveau = 1;
  TBoucleEssai FBoucle;
  std::unique_ptr<TBlackListageClientServeur> FMoteur;
  TLimitationDemandeDePresence FLimitation;
  // Declared last and so destroyed first: it was given the addresses of the engine, the limitation
  // and the loop, which must outlive it.
  std::unique_ptr<TGestionLogBlackListage> FLog;
};
}  // namespace

TEST_F(SuiviConnexions, MinuterieSelonLeNiveau)
{
  struct Cas
  {
    std::int32_t Niveau;
    bool Active;
    std::int64_t Intervalle;
  };
  // The cases run in turn on the same object, so they also check the changes between levels:
  // started at 2, stopped at 1 with the interval still reading 30 minutes, 10 minutes at 4, then
  // back to 30. Level 7, above the others, is treated like 2 and 3.
  for (const Cas& c : {Cas{2, true, 1800000}, Cas{1, false, 1800000}, Cas{4, true, 600000}, Cas{3, true, 1800000},
                       Cas{7, true, 1800000}})
  {
    FNiveau = c.Niveau;
    FLog->ReglerMinuterie();
    EXPECT_EQ(FLog->MinuterieActive(), c.Active) << c.Niveau;
    EXPECT_EQ(FLog->IntervalleMinuterie(), c.Intervalle) << c.Niveau;
    // A count of 1 after several settings shows that the former timer is cancelled when a new one
    // is set; a forgotten one would give 2.
    EXPECT_EQ(FBoucle.Nombre(), c.Active ? 1u : 0u) << c.Niveau;
  }
  EXPECT_EQ(FLog->NomFichierDuJour(FDebut), FichierDuJour());
  // The file for statistics is that of the day before, 1 March, and it is listed although this
  // test never writes it.
  EXPECT_EQ(FLog->FichiersAStatistiquer(), std::vector<std::string>{Chemin("Journaux/connexions_zororo/2026-03-01.log")});
}

// Nothing at level 1; at level 4 a block 10 minutes later, the header once per day.
TEST_F(SuiviConnexions, BlocsDuFichierDuJour)
{
  FLog->ReglerMinuterie();
  FBoucle.Avancer(3600000);
  // Not even the folder is made while the level keeps the timer off.
  EXPECT_FALSE(std::filesystem::exists(Chemin("Journaux/connexions_zororo")));

  FNiveau = 4;
  // The test clock already stands at 3600000, which is 11:00:00, so the first block is due at
  // 4200000. The next two moves stop one millisecond short of that and then exactly on it.
  FLog->ReglerMinuterie();
  FBoucle.Avancer(599999);
  EXPECT_FALSE(std::filesystem::exists(FichierDuJour()));
  FBoucle.Avancer(1);
  const std::string premier = Lire(FichierDuJour());
  // rfind with position 0 can match only at the very start, which makes this a test of the file's
  // first bytes. The byte-order mark has to come before the markup.
  EXPECT_EQ(premier.rfind("\xEF\xBB\xBF<HTML>\r\n<head>\r\n <style>\r\n", 0), 0u) << premier;
  EXPECT_NE(premier.find("</style>\r\n</head>\r\n<BODY class=body>\r\nSuivi des connexions du 2026-03-02<BR><BR>\r\n"),
            std::string::npos);
  // 11:10:00 is the 10:00 start plus the idle hour and one interval of ten minutes.
  EXPECT_NE(premier.find("<br><hr align=\"left\" width=\"800px\">11:10:00<br>\r\n\r\n<table><tr>"), std::string::npos)
      << "an empty saturation block is an empty line";
  // An empty blacklist: the heading row only.
  EXPECT_NE(premier.find("Adresses IP connectées\r\n<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center>"
                         "<TD class=titre width=74px>Heure</TD><TD class=titre width=240px>IP</TD>"
                         "<TD class=titre width=34px>Etat</TD><TD class=titre width=48px>Nb. sus.</TD>"
                         "<TD class=titreborddroit width=48px>Points</TD></TR></TABLE></td><td class=body "
                         "valign=\"top\">\r\nPostes connectés identifiés\r\n</td></tr></table>\r\n"),
            std::string::npos)
      << premier;

  FBoucle.Avancer(600000);
  const std::string deux = Lire(FichierDuJour());
  // The whole earlier content must be the beginning of the new one, so a file rewritten with a new
  // time would fail here.
  EXPECT_EQ(deux.rfind(premier, 0), 0u) << "appended";
  EXPECT_EQ(Occurrences(deux, "<HTML>"), 1u);
  // Each block brings one rule, so two rules with a single <HTML> mean two blocks under one
  // header.
  EXPECT_EQ(Occurrences(deux, "<hr "), 2u);

  // The next day starts its own file.
  FBoucle.Avancer(24 * 3600000);
  // The move goes from 11:20 on 2 March to 11:20 on 3 March, so blocks fall on both sides of
  // midnight. The new file must open with its own mark and header, though the same object wrote
  // them the day before.
  EXPECT_EQ(Lire(Chemin("Journaux/connexions_zororo/2026-03-03.log")).rfind("\xEF\xBB\xBF<HTML>", 0), 0u);
}

// The IP cell shows the machine's identifier, escaped: a client chose it.
TEST_F(SuiviConnexions, TableDesEntites)
{
  // A single event is charged to both the address and the machine, which gives two rows of 500
  // points. The identifier holds angle brackets, an ampersand and quotes so that each escape is
  // exercised.
  FMoteur->EnregistrerResultatEvenement("EchangeDonnées", "10.0.0.9", "<b>x</b> & \"y\"", true, "mauvais format");
  const std::string html = FMoteur->ProduireChainePourAffichageHTMLBlackListIP();
  EXPECT_EQ(html.find("<b>x</b>"), std::string::npos);
  // The machine's row: 500 points are over its limit of 300, hence the S on red and one
  // suspension.
  EXPECT_NE(html.find("<TD class=contenu>10.0.0.9 - &lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;</TD>"
                      "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD>"
                      "<TD align=\"center\" class=contenu>1</TD><TD align=\"center\" class=contenuborddroit>500</TD></TR>"),
            std::string::npos)
      << html;
  // Its address: not suspended, 500 points; rows by age then key (address first).
  EXPECT_NE(html.find("<TD class=contenu>10.0.0.9</TD><TD class=contenu>&nbsp;</TD><TD align=\"center\" class=contenu>0</TD>"
                      "<TD align=\"center\" class=contenuborddroit>500</TD></TR><TR>"),
            std::string::npos)
      << html;
}

TEST_F(SuiviConnexions, PresenceSelonLeNiveau)
{
  // The values before any level is applied. They match none of the four levels below, so the loop
  // cannot pass on leftovers.
  EXPECT_EQ(FLimitation.NombreSignalerPresenceParSecondeMaximum(), 5u);
  EXPECT_EQ(FLimitation.DelaiLimitationPourLesDemandesDePresenceEnSecondes(), 10u);
  // Row n - 1 belongs to level n: requests per second, then the length of the limitation in
  // seconds. A higher level admits fewer requests and limits for longer.
  const std::uint32_t attendu[4][2] = {{1000, 0}, {200, 5}, {100, 20}, {50, 30}};
  for (std::int32_t n = 1; n <= 4; ++n)
  {
    FLimitation.AppliquerNiveauSecurite(n);
    EXPECT_EQ(FLimitation.NombreSignalerPresenceParSecondeMaximum(), attendu[n - 1][0]);
    EXPECT_EQ(FLimitation.DelaiLimitationPourLesDemandesDePresenceEnSecondes(), attendu[n - 1][1]);
  }
  // Level 0 leaves the values alone, so the 50 still comes from level 4, the last one applied by
  // the loop.
  FLimitation.AppliquerNiveauSecurite(0);
  EXPECT_EQ(FLimitation.NombreSignalerPresenceParSecondeMaximum(), 50u);
  EXPECT_TRUE(FLimitation.ListeEvenementsLimitationDemandeDePresence().empty());
  // With no saturation recorded the text is empty, without even a table heading.
  EXPECT_EQ(FLimitation.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(), "");

  // A TDateTime counts days, and its fraction is the time of day: .5 gives 12:00:00 and .25 gives
  // 06:00:00 in the table below.
  FLimitation.AjouterEvenementLimitation(TDateTime(46083.5));
  FLimitation.AjouterEvenementLimitation(TDateTime(46084.25));
  // The newest comes first, the reverse of the order in which they were added.
  EXPECT_EQ(FLimitation.ListeEvenementsLimitationDemandeDePresence(), (std::vector<double>{46084.25, 46083.5}));
  EXPECT_EQ(FLimitation.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(),
            "<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px><TR><TD COLSPAN=2 class=titreborddroit>Saturation "
            "du serveur sur le réseau local</TD></TR><TR><TD class=contenubordgauche >03/03/2026</TD><TD "
            "class=contenuborddroit>06:00:00</TD></TR><TR><TD class=contenubordgauche >02/03/2026</TD><TD "
            "class=contenuborddroit>12:00:00</TD></TR></TABLE><BR>");
}

// Presence requests admitted by the limitation: each case is a level and a series of
// requests at given milliseconds from a whole second; the answers and the saturations.
TEST(LimitationDemandeDePresence, AdmissionSelonLeNiveau)
{
  struct Cas
  {
    const char* Nom;
    std::int32_t Niveau;  // 0: the values after construction (5 a second, 10 s)
    std::vector<std::pair<std::int64_t, std::int32_t>> Rafales;  // (moment in ms, number of requests)
    std::int32_t Admises;
    std::size_t Saturations;
  };
  // In "limitation de 10 s" the sixth request at 0 is refused and opens the limitation; those at
  // 1000 and 9999 are refused without a second record, so 5 are admitted with 1 saturation. At
  // exactly 10000 requests pass again. At level 1 the delay is 0, so the refusal lasts only until
  // the next whole second: 1000 at 0, none at 999, 1000 more at 1000.
  const Cas cas[] = {
      {"au maximum", 0, {{0, 5}}, 5, 0},
      {"un de trop", 0, {{0, 6}}, 5, 1},
      {"seconde suivante sans saturation", 0, {{0, 5}, {1000, 5}}, 10, 0},
      {"limitation de 10 s", 0, {{0, 6}, {1000, 3}, {9999, 3}}, 5, 1},
      {"fin de la limitation", 0, {{0, 6}, {10000, 5}}, 10, 1},
      {"niveau 1 sans délai: le reste de la seconde", 1, {{0, 1001}, {999, 1}, {1000, 1000}}, 2000, 1},
      {"niveau 4", 4, {{0, 51}, {29999, 1}, {30000, 50}}, 100, 1},
      {"deux saturations", 4, {{0, 51}, {30000, 51}}, 100, 2},
  };
  // Being a multiple of 1000, it puts the offsets 999 and 1000 on either side of a change of
  // second.
  const std::int64_t origine = 13400000000000LL;  // a whole second, milliseconds since 1601
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // A new object for each case, so that neither the count nor a running limitation passes to the
    // next.
    TLimitationDemandeDePresence limitation;
    limitation.AppliquerNiveauSecurite(c.Niveau);
    std::int32_t admises = 0;
    for (const auto& [moment, nombre] : c.Rafales)
      for (std::int32_t n = 0; n < nombre; ++n) admises += limitation.AutoriserSignalerPresence(origine + moment) ? 1 : 0;
    EXPECT_EQ(admises, c.Admises);
    EXPECT_EQ(limitation.ListeEvenementsLimitationDemandeDePresence().size(), c.Saturations);
  }
}

TEST(LimitationDemandeDePresence, SaturationDateeEtSortiePrevue)
{
  TLimitationDemandeDePresence limitation;
  limitation.AppliquerNiveauSecurite(3);  // 100 a second, 20 s
  const std::int64_t t = 13400000000000LL;
  // All at the same instant, which uses up the whole second's allowance. Reaching the maximum does
  // not start the limitation; the 101st request does.
  for (int n = 0; n < 100; ++n) ASSERT_TRUE(limitation.AutoriserSignalerPresence(t + 500));
  EXPECT_FALSE(limitation.SignalerPresenceEnLimitation());
  EXPECT_FALSE(limitation.AutoriserSignalerPresence(t + 500));
  EXPECT_TRUE(limitation.SignalerPresenceEnLimitation());
  // The saturation bears the moment of the refused request, 500 ms into the second, and not the
  // start of that second.
  const double saturation = MillisecondesUtcVersDateTime(t + 500, false).Valeur;
  ASSERT_EQ(limitation.ListeEvenementsLimitationDemandeDePresence(), std::vector<double>{saturation});
  // Dates are in days, so 20 seconds are 20 / 86400. The tolerance of 1e-9 day is under a tenth of
  // a millisecond.
  EXPECT_NEAR(limitation.DateSortieLimitationSignalerPresence().Valeur, saturation + 20.0 / 86400, 1e-9);
  EXPECT_NE(limitation.ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence(), "");
  // 20500 is the refusal at 500 plus 20 seconds, the first instant admitted again. That admission
  // also ends the limited state.
  EXPECT_TRUE(limitation.AutoriserSignalerPresence(t + 20500));
  EXPECT_FALSE(limitation.SignalerPresenceEnLimitation());
}

// The relay removes the follow-up's days past a month by the date their name carries, at its
// start and with each day's first block; today's and yesterday's stay, and so does any file
// that is not a day's.
TEST_F(SuiviConnexions, JoursPassesRetiresParLeurNom)
{
  const std::string dossier = Chemin("Journaux/connexions_zororo");
  // A folder with the name of an old day, to show that the removal looks at the kind of entry as
  // well as at its name.
  std::filesystem::create_directories(dossier + "/2025-01-01.log");
  // The limit lies between two neighbours: on 2 March, 30 January is 31 days old and stays, while
  // 29 January is 32 days old and goes. The .gz name holds an old date but does not end as a day's
  // file does.
  const char* gardes[] = {"2026-03-02.log", "2026-03-01.log", "2026-02-01.log", "2026-01-30.log", "notes.txt", "2025-12-01.log.gz"};
  const char* retires[] = {"2026-01-29.log", "2025-12-01.log"};
  // The files are all written now, so their modification times are recent and only the names can
  // tell old from new. SetUp's follow-up was built before they existed, hence the second
  // construction below.
  for (const char* f : gardes) Ecrire(dossier + "/" + f, "x");
  for (const char* f : retires) Ecrire(dossier + "/" + f, "x");
  // As at the relay's start: the follow-up is built.
  FLog = std::make_unique<TGestionLogBlackListage>(
      [this] { return FNiveau; }, FMoteur.get(), &FLimitation, Chemin("Journaux"), "connexions_zororo", &FBoucle,
      [this] { return FDebut + static_cast<std::time_t>(FBoucle.FMaintenant / 1000); });
  // No timer has been set in this test yet, so what is gone was removed by the construction
  // itself.
  for (const char* f : gardes) EXPECT_TRUE(std::filesystem::exists(dossier + "/" + f)) << f;
  for (const char* f : retires) EXPECT_FALSE(std::filesystem::exists(dossier + "/" + f)) << f;
  EXPECT_TRUE(std::filesystem::is_directory(dossier + "/2025-01-01.log")) << "a folder is no day's file";

  // The next day's first block: the month moves on by a day.
  FNiveau = 4;
  FLog->ReglerMinuterie();
  FBoucle.Avancer(24 * 3600000);
  EXPECT_TRUE(std::filesystem::exists(dossier + "/2026-03-03.log"));
  // Seen from 3 March, 30 January is 32 days old and has passed the limit, while 1 February is
  // only 30 days old.
  EXPECT_FALSE(std::filesystem::exists(dossier + "/2026-01-30.log"));
  EXPECT_TRUE(std::filesystem::exists(dossier + "/2026-02-01.log"));
}
