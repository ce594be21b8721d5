// The in-place duration and hour input: hours typed in their short forms, the excluded
// maximum and its message, the undefined duration empty in and out, sequences, an invalid
// text left by a click elsewhere, the character filter of hundredths in sequences.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <bit>
#include <cmath>

#include "console/framework/Duree.h"
#include "console/framework/Times.h"
#include "console/widgets/SaisieDuree.h"
#include "tests/console/widgets/SaisiesEssai.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace saisie_duree_test
{

using namespace essai_saisies;

namespace
{
constexpr double cMinute = 1.0 / 1440;

TScenario::TEtape TexteDuChamp(const char* ATexte)
{
  return [=](QWidget& AChamp) {
    EXPECT_EQ(static_cast<QLineEdit&>(AChamp).text().toStdString(), ATexte);
    EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  };
}
}  // namespace

TEST(SaisieDuree, DureeEnMinutesArrondiAuPlusProche)
{
  const struct
  {
    double Jours;
    std::int32_t Minutes;
  } cas[] = {{0.0, 0}, {1.0, 1440}, {90 * cMinute, 90}, {29.5 / 86400, 0}, {30.0 / 86400, 1}, {-30.0 / 86400, 0},
             {-90.0 / 86400, -1}, {1e9, 2147483647}, {DureeIndefinie(), 0}};
  for (const auto& c : cas) EXPECT_EQ(DureeEnMinutes(c.Jours), c.Minutes) << c.Jours;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(DureeIndefinie()), 0xFFF8000000000000ULL);
  EXPECT_TRUE(EstDureeIndefinie(DureeIndefinie()));
  EXPECT_FALSE(EstDureeIndefinie(0.0));
}

TEST(SaisieDuree, HeuresSaisiesEtMaximumExclu)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  const struct
  {
    const char* Tape;
    std::int32_t Minutes;
    const char* Texte;
  } cas[] = {{"830", 8 * 60 + 30, "08h30"}, {"0830", 8 * 60 + 30, "08h30"}, {"8", 8 * 60, "08h00"},
             {"23:59", 23 * 60 + 59, "23h59"}, {"0", 0, "00h00"}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Tape);
    TScenario scenario({TexteDuChamp("00h00"), Taper(c.Tape), Touche(Qt::Key_Return)});
    double heure = 0.0;
    std::string texte;
    TypeToucheDeValidation touche;
    EXPECT_TRUE(SaisirHeure(&f.Fenetre, rect, touche, heure, texte));
    EXPECT_EQ(DureeEnMinutes(heure), c.Minutes);
    EXPECT_EQ(texte, c.Texte);
    EXPECT_EQ(touche, tvRetour);
  }
  EXPECT_TRUE(f.Messages->Vus.empty());
  {
    // Over an edit-looking control: the field opens on its text.
    QWidget* parent = nullptr;
    TScenario scenario({Faire([&](QWidget& AChamp) { parent = AChamp.parentWidget(); }), Taper("9"),
                        Touche(Qt::Key_Return)});
    double heure = 0.0;
    std::string texte = "avant";
    TypeToucheDeValidation touche;
    EXPECT_TRUE(SaisirHeureSurControle(f.Panneau, touche, heure, texte));
    EXPECT_EQ(texte, "09h00");
    EXPECT_EQ(parent, f.Panneau);
  }

  // 24:00 is the excluded maximum: the message, then the input goes on from its first
  // text; Escape then cancels it, leaving midnight.
  TScenario scenario({Taper("24:00"), Touche(Qt::Key_Tab), TexteDuChamp("10h15"), Touche(Qt::Key_Escape)});
  double heure = 10.25 / 24;
  std::string texte = "avant";
  TypeToucheDeValidation touche;
  EXPECT_FALSE(SaisirHeure(&f.Fenetre, rect, touche, heure, texte));
  EXPECT_EQ(heure, 0.0);
  EXPECT_EQ(texte, "00h00");
  ASSERT_EQ(f.Messages->Vus.size(), 1u);
  EXPECT_EQ(f.Messages->Vus[0].Texte, "L'heure doit être comprise entre 0h00 et 24h00");
  EXPECT_EQ(f.Messages->Vus[0].Titre, "");
  EXPECT_EQ(f.Messages->Vus[0].Genre, GMS_Information);
  EXPECT_EQ(f.Messages->Vus[0].Options, 1);
}

TEST(SaisieDuree, DureeIndefinieVideALEntreeEtALaSortie)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;
  const TypeOptionsSaisieDuree indefinie{SD_AutoriserValeurIndefinie};
  {
    TScenario scenario({TexteDuChamp(""), Touche(Qt::Key_Return)});
    double duree = DureeIndefinie();
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, indefinie));
    EXPECT_TRUE(EstDureeIndefinie(duree));
  }
  {
    // A value typed in its place; a value emptied gives the undefined duration back.
    TScenario scenario({Taper("1:30"), Touche(Qt::Key_Return)});
    double duree = DureeIndefinie();
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, indefinie));
    EXPECT_EQ(DureeEnMinutes(duree), 90);
    TScenario vide({TexteDuChamp("1h30"), Touche(Qt::Key_Delete), Touche(Qt::Key_Tab)});
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, indefinie));
    EXPECT_TRUE(EstDureeIndefinie(duree));
    EXPECT_EQ(touche, tvTabulationAvant);
  }
  {
    // Without the option an empty text is refused, and a cancelled input gives 0.
    TScenario scenario({Touche(Qt::Key_Delete), Touche(Qt::Key_Return), TexteDuChamp("1h30"), Touche(Qt::Key_Escape)});
    double duree = 90 * cMinute;
    EXPECT_FALSE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, {}));
    EXPECT_EQ(duree, 0.0);
    EXPECT_EQ(f.Messages->Vus.back().Texte, "La valeur saisie n'a pas le format attendu");
  }
}

TEST(SaisieDuree, SequencesEtCentiemes)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;
  {
    // Two sequences of 55 minutes, written with two decimals; three typed are 165 minutes.
    TScenario scenario({TexteDuChamp("2,00"), Taper("3"), Touche(Qt::Key_Return)});
    double duree = 110 * cMinute;
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 1.0, 55 * cMinute, touche, duree, {SD_EnSequence}));
    EXPECT_EQ(DureeEnMinutes(duree), 165);
  }
  {
    // Out of bounds in sequences: the bounds as numbers of sequences.
    TScenario scenario({Taper("40"), Touche(Qt::Key_Return), Touche(Qt::Key_Escape)});
    double duree = 110 * cMinute;
    EXPECT_FALSE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 1.0, 55 * cMinute, touche, duree, {SD_EnSequence}));
    EXPECT_EQ(f.Messages->Vus.back().Texte, "La durée doit être comprise entre 0,00 et 26,18.");
  }
  {
    // Hundredths in sequences: a letter typed has no effect.
    const std::string initial = TCustomTime::HeureEnChaine(150, true, true, "");
    TScenario scenario({TexteDuChamp(initial.c_str()), Taper("a2b,c5"), TexteDuChamp("2,5"), Touche(Qt::Key_Return)});
    double duree = 90 * cMinute;
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 1.0, 0.0, touche, duree, {SD_EnCentieme, SD_EnSequence}));
    EXPECT_EQ(DureeEnMinutes(duree), 150);
  }
}

TEST(SaisieDuree, ClicAilleursSurUnTexteInvalide)
{
  TFenetreSaisie f;
  const TRect rect{10, 10, 110, 32};
  TypeToucheDeValidation touche;
  {
    // The click is swallowed and the field keeps the focus: the message, then the input
    // goes on from its first text.
    TScenario scenario({Taper("8h75"), Cliquer(f.Bouton), TexteDuChamp("1h00"), Taper("2"), Cliquer(f.Bouton)});
    double duree = 60 * cMinute;
    EXPECT_TRUE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, {}));
    EXPECT_EQ(DureeEnMinutes(duree), 120);
    EXPECT_EQ(touche, tvAucune);
    ASSERT_EQ(f.Messages->Vus.size(), 1u);
    EXPECT_EQ(f.Messages->Vus[0].Texte, "La valeur saisie n'a pas le format attendu");
  }
  {
    // The focus not back in the field after the message: cancelled.
    f.Messages->PendantMessage = [&] { f.Ailleurs->setFocus(); };
    TScenario scenario({Taper("x"), Cliquer(f.Bouton)});
    double duree = 60 * cMinute;
    EXPECT_FALSE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, {}));
    EXPECT_EQ(duree, 0.0);
    EXPECT_EQ(f.Messages->Vus.size(), 2u);
  }
  {
    // Left by the global request instead: cancelled without a message.
    f.Messages->PendantMessage = nullptr;
    TScenario scenario({Taper("x"), Faire([](QWidget&) { TSingletonGestionSaisies::SortirSiEnSaisie(false); })});
    double duree = 60 * cMinute;
    EXPECT_FALSE(OuvrirSaisieDuree(&f.Fenetre, rect, 0.0, 10.0, 0.0, touche, duree, {}));
    EXPECT_EQ(f.Messages->Vus.size(), 2u);
  }
}

}  // namespace saisie_duree_test
