// Console-login blacklisting on a test clock: delays that double up to 30 minutes,
// attempts given back by successes, forgetting, counting by remote address, and one
// security event per blacklisting.
#include <gtest/gtest.h>

#include <filesystem>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
constexpr std::int64_t MINUTE = 60000;

class TJournalEssai : public TObjetInterfacable, public virtual IAdminJournalEvenement
{
  KV_CLASSE(TJournalEssai, TObjetInterfacable)
  KV_INTERFACES(IAdminJournalEvenement)
  TJournalEssai() : TObjetInterfacable(true) {}
  void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                        const std::string& AMessage) override
  {
    ASSERT_EQ(ACategories, std::vector<std::string>{"SECURITE"});
    EXPECT_EQ(AStatut, 1);
    Messages.push_back(AMessage);
  }
  void AjouterEvenementJournal(const std::vector<std::string>&, std::int32_t, IEvenementJournal*) override
  {
    ADD_FAILURE() << "the blacklisting writes plain messages";
  }
  void SetOffuscateur(IOffuscateur*) override {}
  void SetExtracteur(IExtracteurJournalEvenement*) override {}
  std::string GetNomFichier() override { return {}; }
  std::string GetJournalXML(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string GetExtraction(const std::vector<TypeChampDescripteur>&) override { return {}; }
  IDOMNode GetNoeudJournal(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string MarquerDonneeSensible(const std::string& ATexte) override { return ATexte; }
  std::vector<std::string> Messages;
};
KV_CLASSE_IMPL(TJournalEssai)

TypeInfoEtapeItineraire Canal(const std::string& ANom)
{
  TypeInfoEtapeItineraire e;
  e.Nom = ANom;
  return e;
}
TypeInfoEtapeItineraire Point(const TGUID& AId)
{
  TypeInfoEtapeItineraire e;
  e.EstInterlocuteur = true;
  e.IDInterlocuteur = AId;
  return e;
}

constexpr TGUID CONSOLE = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");

TypeInfoItineraire ParTcp(const std::string& AAdresse)
{
  return {Point(CONSOLE), Canal("envoi"),
          Canal(R"({"type":"tcp","role":"server","remoteaddress":")" + AAdresse + R"(:49400"})")};
}
TypeInfoItineraire ParTube() { return {Point(CONSOLE), Canal("envoi"), Canal(R"({"type":"namedpipe","role":"server"})")}; }

TGUID Machine(std::uint32_t N)
{
  TGUID g = CONSOLE;
  g.D1 = N;
  return g;
}

class BlacklistageAdmin : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FJournal = NouveauRef<TJournalEssai>();
    FBlacklistage = NouveauRef<TBlacklistageAdminServeur>(FJournal.get(), Chemin("Journaux"), [this] { return FNow; });
  }
  // AN failures of a machine, each preceded by an allowed attempt.
  void Echouer(const TGUID& AId, const TypeInfoItineraire& AItineraire, int AN, const std::string& ACompte = {})
  {
    for (int i = 0; i < AN; ++i)
    {
      ASSERT_TRUE(FBlacklistage->AutoriserTentative(AId, AItineraire)) << i;
      FBlacklistage->SignalerResultat(AId, false, ACompte);
    }
  }
  std::string Log() const
  {
    std::string tout;
    for (const auto& f : std::filesystem::directory_iterator(Chemin("Journaux/BlacklistageAdmin")))
      tout += Lire(f.path());
    return tout;
  }

  std::int64_t FNow = 1000000;
  TRef<TJournalEssai> FJournal;
  TRef<TBlacklistageAdminServeur> FBlacklistage;
};
}  // namespace

// 3 failures refuse for 3 minutes; each release gives one attempt, and its failure
// refuses again for 6, 12, 24 then 30 minutes; each blacklisting is one event.
TEST_F(BlacklistageAdmin, DelaisQuiDoublentJusquATrenteMinutes)
{
  const TypeInfoItineraire it = ParTube();
  Echouer(CONSOLE, it, 3);
  ASSERT_EQ(FJournal->Messages.size(), 1u);
  EXPECT_EQ(FJournal->Messages[0].rfind("Poste blacklisté 3 minutes (poste local). Informations sur le poste : 3 échecs de "
                                        "connexion, compte inconnu.\r\n"
                                        "Identifiant du poste : {11111111-2222-3333-4444-555555555555}\r\n"
                                        "0 - \r\n1 - envoi\r\n",
                                        0),
            0u)
      << FJournal->Messages[0];

  std::int64_t debut = FNow;
  for (const std::int64_t minutes : {6, 12, 24, 30})
  {
    const std::int64_t duree = (minutes == 6 ? 3 : minutes == 30 ? 24 : minutes / 2) * MINUTE;
    FNow = debut + duree;  // not strictly past the delay: still refused
    EXPECT_FALSE(FBlacklistage->AutoriserTentative(CONSOLE, it)) << minutes;
    FNow = debut + duree + 1;
    ASSERT_TRUE(FBlacklistage->AutoriserTentative(CONSOLE, it)) << minutes;
    FBlacklistage->SignalerResultat(CONSOLE, false);
    EXPECT_FALSE(FBlacklistage->AutoriserTentative(CONSOLE, it)) << minutes;
    ASSERT_FALSE(FJournal->Messages.empty());
    EXPECT_EQ(FJournal->Messages.back().rfind("Poste blacklisté " + std::to_string(minutes) + " minutes", 0), 0u)
        << FJournal->Messages.back();
    debut = FNow;
  }
  EXPECT_EQ(FJournal->Messages.size(), 5u);

  // At 30 minutes the record is forgotten rather than released: 3 attempts again.
  FNow = debut + 30 * MINUTE + 1;
  Echouer(CONSOLE, it, 3);
  EXPECT_FALSE(FBlacklistage->AutoriserTentative(CONSOLE, it));
  EXPECT_EQ(FJournal->Messages.size(), 6u);
  EXPECT_EQ(FJournal->Messages.back().rfind("Poste blacklisté 3 minutes", 0), 0u);

  const std::string log = Log();
  for (const char* ligne : {"Nouveau poste {11111111-2222-3333-4444-555555555555}", "Échec login (3/3) sur le poste",
                            "Refus (3/3) pour le poste", "Sortie de la blackliste (3/4) du poste",
                            "On oublie les méfaits du poste {11111111-2222-3333-4444-555555555555}."})
    EXPECT_NE(log.find(ligne), std::string::npos) << ligne << "\n" << log;
}

// A success gives back one attempt, never more than 3 beyond the failures; a result
// for an unknown machine is ignored; a refused attempt does not move the clock.
TEST_F(BlacklistageAdmin, ReussitesEtOubli)
{
  const TypeInfoItineraire it = ParTube();
  FBlacklistage->SignalerResultat(CONSOLE, false);  // unknown: ignored
  Echouer(CONSOLE, it, 2);
  for (int i = 0; i < 5; ++i)
  {
    ASSERT_TRUE(FBlacklistage->AutoriserTentative(CONSOLE, it));
    FBlacklistage->SignalerResultat(CONSOLE, true);
  }
  // Threshold 2 + 3 = 5: three more failures are allowed, the fourth attempt is not.
  Echouer(CONSOLE, it, 3);
  EXPECT_FALSE(FBlacklistage->AutoriserTentative(CONSOLE, it));
  EXPECT_NE(Log().find("Réussite login (2/5)"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("Réussite login (2/6)"), std::string::npos);

  // Refusals do not move the last login: released 3 minutes after the last failure.
  const std::int64_t echec = FNow;
  FNow = echec + 2 * MINUTE;
  EXPECT_FALSE(FBlacklistage->AutoriserTentative(CONSOLE, it));
  FNow = echec + 3 * MINUTE + 1;
  EXPECT_TRUE(FBlacklistage->AutoriserTentative(CONSOLE, it));

  // Forgotten strictly after 30 minutes without allowed attempt nor result.
  const TGUID autre = Machine(7);
  Echouer(autre, it, 1);
  const std::int64_t dernier = FNow;
  FNow = dernier + 30 * MINUTE;
  FBlacklistage->SignalerResultat(autre, false);  // still known: 2 failures
  FNow += 30 * MINUTE + 1;
  FBlacklistage->SignalerResultat(autre, false);  // forgotten: ignored
  Echouer(autre, it, 2);
  EXPECT_TRUE(FBlacklistage->AutoriserTentative(autre, it));
}

// A console drawing a new identifier per attempt is refused by its address after the
// third failure; other addresses and the local channel are not affected.
TEST_F(BlacklistageAdmin, ParAdresseDistante)
{
  for (std::uint32_t i = 0; i < 10; ++i)
  {
    const bool autorise = FBlacklistage->AutoriserTentative(Machine(100 + i), ParTcp("10.0.0.5"));
    EXPECT_EQ(autorise, i < 3) << i;
    if (autorise) FBlacklistage->SignalerResultat(Machine(100 + i), false);
  }
  ASSERT_EQ(FJournal->Messages.size(), 1u);
  EXPECT_EQ(FJournal->Messages[0].rfind("Poste blacklisté 3 minutes (10.0.0.5). Informations sur le poste : 3 échecs de "
                                        "connexion, compte inconnu.\r\nIdentifiant du poste : " +
                                            Machine(102).ToString() + "\r\n",
                                        0),
            0u)
      << FJournal->Messages[0];
  EXPECT_NE(Log().find("Refus (3/3) pour le poste 10.0.0.5."), std::string::npos);

  EXPECT_TRUE(FBlacklistage->AutoriserTentative(Machine(200), ParTcp("10.0.0.6")));
  EXPECT_TRUE(FBlacklistage->AutoriserTentative(Machine(201), ParTube()));
  // A machine refused by its identifier stays refused from another address.
  Echouer(Machine(300), ParTcp("10.0.0.7"), 3);
  EXPECT_FALSE(FBlacklistage->AutoriserTentative(Machine(300), ParTcp("10.0.0.8")));
  // Its third failure blacklisted both the machine and the address: one event.
  EXPECT_EQ(FJournal->Messages.size(), 2u);

  // Released after 3 minutes like a machine.
  FNow += 3 * MINUTE + 1;
  EXPECT_TRUE(FBlacklistage->AutoriserTentative(Machine(400), ParTcp("10.0.0.5")));
}

// The route as logged, and the address a TCP route counts under.
TEST_F(BlacklistageAdmin, TexteDeLItineraire)
{
  const TypeInfoItineraire it = ParTcp("[fe80::1]");
  EXPECT_EQ(TBlacklistageAdminServeur::CleAdresseItineraire(it), "[fe80::1]");
  EXPECT_EQ(TBlacklistageAdminServeur::CleAdresseItineraire(ParTube()), "");
  EXPECT_EQ(TBlacklistageAdminServeur::TexteItineraire({Canal("a"), Canal("b")}), "0 - a\r\n1 - b\r\n");
}

// With the relay's operations journal, the blacklisting lands there under "SECURITE".
TEST_F(BlacklistageAdmin, EvenementDansLeJournalDesOperations)
{
  auto journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("Journaux"), TypeParametresJournal{});
  auto blacklistage = NouveauRef<TBlacklistageAdminServeur>(journal.get(), Chemin("Journaux"), [this] { return FNow; });
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_TRUE(blacklistage->AutoriserTentative(CONSOLE, ParTube()));
    blacklistage->SignalerResultat(CONSOLE, false);
  }
  const std::string xml = journal->GetJournalXML({"SECURITE"}, 0);
  EXPECT_NE(xml.find("Poste blacklisté 3 minutes (poste local)"), std::string::npos) << xml;
  EXPECT_NE(xml.find("Identifiant du poste : {11111111-2222-3333-4444-555555555555}"), std::string::npos) << xml;
}

// The event's first line says, for people, where the attempts came from, for which account,
// how many and for how long; the identifier and the route only follow it. The account is the
// last one a failure named.
TEST_F(BlacklistageAdmin, EvenementLisibleAdresseCompteNombreDuree)
{
  struct Cas
  {
    const char* Nom;
    TypeInfoItineraire Route;
    std::vector<std::string> Comptes;
    std::string Ligne;
  };
  const Cas cas[] = {
      {"par TCP, un compte", ParTcp("192.168.4.20"), {"emartin", "emartin", "emartin"},
       "Poste blacklisté 3 minutes (192.168.4.20). Informations sur le poste : 3 échecs de connexion, compte « emartin »."},
      {"le dernier compte nommé", ParTcp("192.168.4.21"), {"", "pdupont", "emartin"},
       "Poste blacklisté 3 minutes (192.168.4.21). Informations sur le poste : 3 échecs de connexion, compte « emartin »."},
      {"compte inconnu, poste local", ParTube(), {"", "", ""},
       "Poste blacklisté 3 minutes (poste local). Informations sur le poste : 3 échecs de connexion, compte inconnu."},
  };
  std::uint32_t n = 500;
  for (const Cas& c : cas)
  {
    FJournal->Messages.clear();
    const TGUID machine = Machine(n++);
    for (const std::string& compte : c.Comptes)
    {
      ASSERT_TRUE(FBlacklistage->AutoriserTentative(machine, c.Route)) << c.Nom;
      FBlacklistage->SignalerResultat(machine, false, compte);
    }
    ASSERT_EQ(FJournal->Messages.size(), 1u) << c.Nom;
    const std::string& m = FJournal->Messages[0];
    const std::size_t fin = m.find("\r\n");
    EXPECT_EQ(m.substr(0, fin), c.Ligne) << c.Nom;
    EXPECT_EQ(m.substr(0, fin).find('{'), std::string::npos) << c.Nom << ": no identifier on the first line";
    EXPECT_NE(m.find("Identifiant du poste : " + machine.ToString(), fin), std::string::npos) << c.Nom << "\n" << m;
  }
}
