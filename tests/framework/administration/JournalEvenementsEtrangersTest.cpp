// Strangers' events folded before the operations journal, on a test clock and a real
// journal: a flood from fresh sources costs a few entries and a summary, one source gets an
// entry a minute, each category keeps its own allowance, a flood lasting hours costs a few
// entries an hour, and what is pending is said at the stop.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/JournalEvenementsEtrangers.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace journal_evenements_etrangers_test
{
namespace
{
struct TEvenementLu
{
  std::string Categorie;
  std::string Statut;
  std::string Message;
};

class JournalEtrangers : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("Journaux"), TypeParametresJournal{});
    Etrangers = NouveauRef<TJournalEvenementsEtrangers>(Journal.get(), nullptr, [this] { return Maintenant; });
  }
  // The events of the current journal file, oldest first.
  std::vector<TEvenementLu> Evenements() const
  {
    pugi::xml_document d;
    EXPECT_TRUE(d.load_file(Journal->GetNomFichier().c_str()));
    std::vector<TEvenementLu> r;
    for (pugi::xml_node e = d.child("ROOT").child("EVENTS").child("EVENT"); e; e = e.next_sibling("EVENT"))
      r.push_back({e.child_value("CATEGORIE"), e.child_value("STATUT"), e.child_value("MESSAGE")});
    return r;
  }
  static std::string Source(int AI) { return "127.2." + std::to_string(AI / 250) + "." + std::to_string(AI % 250 + 1); }

  std::int64_t Maintenant = 1000;
  TRef<TAdminServeurJournalEvenement> Journal;
  TRef<TJournalEvenementsEtrangers> Etrangers;
};
}  // namespace

// 30,000 malformed frames from as many sources within a minute, and one blacklisting among
// them: the first twenty frames and the blacklisting have their entries, the others one
// summary once the minute is over, with their count, their cause and sources; the start
// written before stays in the journal (no rotation).
TEST_F(JournalEtrangers, InondationDeSourcesNouvelles)
{
  Journal->AjouterEvenement({"APPLICATION"}, 0, "Lancement du relais");
  for (int i = 0; i < 30000; ++i)
  {
    Maintenant += 1;
    Etrangers->Signaler("BASE", 2, Source(i), "erreur de communication", "trame " + std::to_string(i));
    if (i == 15000) Etrangers->Signaler("SECURITE", 1, Source(i), "Blacklistage", "Blacklistage de " + Source(i));
    Etrangers->Echeance();
  }
  std::vector<TEvenementLu> lus = Evenements();
  ASSERT_EQ(lus.size(), 1u + TJournalEvenementsEtrangers::ENTREES_MAX + 1u);
  EXPECT_EQ(lus[0].Message, "Lancement du relais");
  EXPECT_EQ(lus[1].Message, "trame 0");
  EXPECT_EQ(lus[TJournalEvenementsEtrangers::ENTREES_MAX].Message, "trame 19");
  EXPECT_EQ(lus.back().Categorie, "SECURITE");
  Maintenant += TJournalEvenementsEtrangers::PERIODE_SOURCE_MS;
  Etrangers->Echeance();
  lus = Evenements();
  ASSERT_EQ(lus.size(), 1u + TJournalEvenementsEtrangers::ENTREES_MAX + 2u);
  const TEvenementLu& resume = lus.back();
  EXPECT_EQ(resume.Categorie, "BASE");
  EXPECT_EQ(resume.Statut, "2");
  EXPECT_NE(resume.Message.find("29980 événements causés avant une authentification"), std::string::npos) << resume.Message;
  EXPECT_NE(resume.Message.find("erreur de communication : 29980"), std::string::npos) << resume.Message;
  // More sources than are counted one by one: said as a lower bound.
  EXPECT_NE(resume.Message.find("au moins 4096 sources"), std::string::npos) << resume.Message;
  // Nothing more pending: the next tick writes nothing.
  Maintenant += 10 * TJournalEvenementsEtrangers::PERIODE_SOURCE_MS;
  Etrangers->Echeance();
  EXPECT_EQ(Evenements().size(), lus.size());
}

// One source again and again: an entry, then one a minute; what comes between is counted
// and named in the summary, the most frequent source first.
TEST_F(JournalEtrangers, UneEntreeParSourceEtParMinute)
{
  for (int seconde = 0; seconde < 150; ++seconde)
  {
    Etrangers->Signaler("BASE", 2, "10.0.0.5", "connexions refusées", "Connexions de 10.0.0.5 refusées");
    if (seconde % 10 == 0) Etrangers->Signaler("BASE", 2, "10.0.0.6", "connexions refusées", "Connexions de 10.0.0.6 refusées");
    Maintenant += 1000;
    Etrangers->Echeance();
  }
  std::size_t de5 = 0, de6 = 0, resumes = 0;
  std::string dernierResume;
  for (const TEvenementLu& e : Evenements())
    if (e.Message == "Connexions de 10.0.0.5 refusées")
      ++de5;
    else if (e.Message == "Connexions de 10.0.0.6 refusées")
      ++de6;
    else
    {
      ++resumes;
      dernierResume = e.Message;
    }
  // At 0, 60 and 120 s each.
  EXPECT_EQ(de5, 3u);
  EXPECT_EQ(de6, 3u);
  EXPECT_GE(resumes, 1u);
  EXPECT_NE(dernierResume.find("les plus fréquentes : 10.0.0.5 ("), std::string::npos) << dernierResume;
  EXPECT_NE(dernierResume.find(", 10.0.0.6 ("), std::string::npos) << dernierResume;
}

// Fresh sources ten a second for six hours: some twenty entries at first, one every three
// minutes after, and summaries whose period doubles up to an hour; after an hour of quiet a
// new source has its entry at once and its summary after a minute again.
TEST_F(JournalEtrangers, InondationDeSixHeures)
{
  constexpr std::int64_t HEURE = 3600000;
  int i = 0;
  for (const std::int64_t fin = Maintenant + 6 * HEURE; Maintenant < fin; Maintenant += 100)
  {
    Etrangers->Signaler("BASE", 2, Source(i % 100000), "erreur de communication", "trame");
    ++i;
    if (Maintenant % 1000 == 0) Etrangers->Echeance();
  }
  const std::vector<TEvenementLu> lus = Evenements();
  std::size_t resumes = 0;
  for (const TEvenementLu& e : lus) resumes += e.Message != "trame";
  // 20, then one each 3 minutes: 140 in six hours; summaries at 1, 2, 4 … 32 minutes, then hourly.
  EXPECT_LE(lus.size() - resumes, 20u + 6 * 20 + 1) << i << " events";
  EXPECT_LE(resumes, 12u);
  EXPECT_GE(resumes, 6u);
  Maintenant += 2 * HEURE;
  Etrangers->Echeance();
  const std::size_t avant = Evenements().size();
  Etrangers->Signaler("BASE", 2, "10.9.9.9", "erreur de communication", "trame seule");
  Etrangers->Signaler("BASE", 2, "10.9.9.9", "erreur de communication", "trame repliée");
  EXPECT_EQ(Evenements().size(), avant + 1);
  Maintenant += TJournalEvenementsEtrangers::PERIODE_SOURCE_MS;
  Etrangers->Echeance();
  EXPECT_EQ(Evenements().size(), avant + 2);
}

// The relay stopping: what is folded is said at once, not lost with it.
TEST_F(JournalEtrangers, LArretDitCeQuiAttend)
{
  for (int i = 0; i < TJournalEvenementsEtrangers::ENTREES_MAX + 5; ++i)
    Etrangers->Signaler("SECURITE", 1, Source(i), "Blacklistage", "Blacklistage");
  Etrangers->Echeance();
  EXPECT_EQ(Evenements().size(), static_cast<std::size_t>(TJournalEvenementsEtrangers::ENTREES_MAX));
  Etrangers->Echeance(true);
  const std::vector<TEvenementLu> lus = Evenements();
  ASSERT_EQ(lus.size(), static_cast<std::size_t>(TJournalEvenementsEtrangers::ENTREES_MAX) + 1);
  EXPECT_EQ(lus.back().Categorie, "SECURITE");
  EXPECT_NE(lus.back().Message.find("5 événements"), std::string::npos) << lus.back().Message;
  EXPECT_NE(lus.back().Message.find("de 5 sources (Blacklistage : 5)"), std::string::npos) << lus.back().Message;
}

}  // namespace journal_evenements_etrangers_test
