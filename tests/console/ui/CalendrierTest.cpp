#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/html/KVCalendar.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/ParametresRegionaux.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Theme.h"
#include "tests/console/framework/LocaleEssai.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace
{
using Calendrier::EncoderDate;
using Calendrier::JourDeSemaine;

using TModeCalendrier = sondes_image::ModeEtPalette;

// A shown, active window holding a calendar.
struct TFenetreCalendrier
{
  QWidget Fenetre;
  TKVMonthCalendar* Cal;
  TFenetreCalendrier()
  {
    Fenetre.setGeometry(40, 40, 400, 340);
    Cal = new TKVMonthCalendar(&Fenetre);
    Cal->move(10, 10);
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Fenetre));
    Cal->Zone()->Invalidate();
  }
};

// A shown, active window holding a date edit with the focus (the tip shows only then),
// and another field to leave it for.
struct TFenetreDate
{
  QWidget Fenetre;
  TKVEditDateCalendar* Champ;
  QLineEdit* Autre;
  std::vector<TDateTime> Changements;
  explicit TFenetreDate(QPoint APosition = QPoint(50, 50))
  {
    Fenetre.setGeometry(APosition.x(), APosition.y(), 320, 90);
    Champ = new TKVEditDateCalendar(&Fenetre);
    Champ->setGeometry(10, 10, 160, Champ->height());
    Autre = new QLineEdit(&Fenetre);
    Autre->move(10, 50);
    Champ->SetOnDateChange([this](TObject*) { Changements.push_back(Champ->GetDate()); });
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
    Champ->setFocus();
  }
  std::string Tip() const
  {
    return Champ->InfoTip() && Champ->InfoTip()->isVisible() ? Champ->InfoTip()->Texte().toStdString() : std::string();
  }
  // The digits of a date typed over the whole field, one key at a time.
  void Taper(const std::string& AChiffres)
  {
    Champ->selectAll();
    QTest::keyClicks(Champ, QString::fromStdString(AChiffres));
  }
};

// The digits of a date in the display order of the locale's format.
std::string ChiffresDate(const std::string& AFormat, int AAnnee, int AMois, int AJour)
{
  char j[3], m[3], a[5];
  std::snprintf(j, sizeof j, "%02d", AJour);
  std::snprintf(m, sizeof m, "%02d", AMois);
  std::snprintf(a, sizeof a, "%04d", AAnnee);
  if (AFormat.rfind("yyyy", 0) == 0) return std::string(a) + m + j;
  return AFormat.rfind("dd", 0) == 0 ? std::string(j) + m + a : std::string(m) + j + a;
}

// The cell of a day in the painted grid.
THtmlBlock* CelluleDe(TKVCustomMonthCalendar& ACal, TDateTime AJour)
{
  const std::string id = std::to_string(static_cast<long long>(AJour.Valeur));
  for (THtmlContent* n : ACal.Document().FlatChildNodes())
    if (auto* b = dynamic_cast<THtmlBlock*>(n); b && b->BlockType() == hbTd && b->Id() == id) return b;
  return nullptr;
}

// The header cells (the weekdays), in column order.
std::vector<THtmlBlock*> CellulesEntete(TKVCustomMonthCalendar& ACal)
{
  std::vector<THtmlBlock*> r;
  for (THtmlContent* n : ACal.Document().FlatChildNodes())
    if (auto* b = dynamic_cast<THtmlBlock*>(n); b && b->BlockType() == hbTd && b->Id().empty()) r.push_back(b);
  return r;
}

QPoint CentreCellule(const THtmlBlock* ACellule)
{
  const TRect z = const_cast<THtmlBlock*>(ACellule)->ZoneRect();
  return QPoint((z.Left + z.Right) / 2, (z.Top + z.Bottom) / 2);
}

void EnvoyerSouris(QWidget* AZone, QEvent::Type AType, QPoint APoint)
{
  const Qt::MouseButton bouton = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(AType, APoint, AZone->mapToGlobal(APoint), bouton,
                AType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(AZone, &e);
}

// The pixel at logical coordinates of a grab.
QColor PixelCalendrier(const QImage& AImage, int AX, int AY)
{
  const double r = AImage.devicePixelRatio();
  return AImage.pixelColor(static_cast<int>(AX * r), static_cast<int>(AY * r));
}

// The darkest channel over a rectangle of a grab (logical coordinates).
int CanalLePlusSombre(const QImage& AImage, const TRect& AZone)
{
  int minimum = 255;
  const double r = AImage.devicePixelRatio();
  for (int y = static_cast<int>(AZone.Top * r); y < static_cast<int>(AZone.Bottom * r); ++y)
    for (int x = static_cast<int>(AZone.Left * r); x < static_cast<int>(AZone.Right * r); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      minimum = std::min({minimum, c.red(), c.green(), c.blue()});
    }
  return minimum;
}

// Runs the loop until the condition holds or the time is over; whether it holds.
::testing::AssertionResult AttendreCalendrier(const std::function<bool()>& ACondition, int AMs = 2000)
{
  return essai::AttendreQue(ACondition, AMs, [] { QTest::qWait(10); });
}

std::vector<std::string> ItemsMois(const TKVCustomMonthCalendar& ACal)
{
  std::vector<std::string> r;
  for (int i = 0; i < ACal.ComboMois()->count(); ++i) r.push_back(ACal.ComboMois()->itemText(i).toStdString());
  return r;
}

// A personalisation that restricts its calendar and marks one day.
class TPersonnalisationCalendrierEssai : public TObjetInterfacable, public virtual IPersonnalisationCalendrier
{
  KV_CLASSE(TPersonnalisationCalendrierEssai, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationCalendrier)
  TPersonnalisationCalendrierEssai() : TObjetInterfacable(true) {}
  void Initialiser(IGestionCalendrier* AGestion) override
  {
    AGestion->SetDateMin(EncoderDate(2024, 1, 1));
    AGestion->AjouterDateInterdite(EncoderDate(2024, 6, 12) + 0.5);
  }
  void RemplirDatesMarquees(TDateTime ADebut, TDateTime AFin, TDatesMarquees& ADates,
                            const TypeStyleDateMarquees& AStyleDefaut) override
  {
    Debut = ADebut;
    Fin = AFin;
    TypeStyleDateMarquees s = AStyleDefaut;
    s.LargeurBordure = 2;
    ADates[EncoderDate(2024, 6, 20)] = s;
  }
  void DonnerOptions(double& AFacteurLargeur, bool&, bool&) override { AFacteurLargeur = 2.0; }
  TDateTime Debut, Fin;
};
}  // namespace

KV_CLASSE_IMPL(TPersonnalisationCalendrierEssai)

// The first cell: the first of a month starting on the first weekday, the seventh cell
// for one starting the day before, the grid's cells one day apart.
TEST(Calendrier, PremiereCaseSelonLePremierJour)
{
  struct
  {
    int Annee, Mois;
    TbsDaysOfWeek Premier;
    int CaseDuPremier;
  } cas[] = {{2024, 1, Mon, 0},   // Monday 1 January
             {2024, 9, Mon, 6},   // Sunday 1 September
             {2024, 5, Mon, 2},   // Wednesday 1 May
             {2024, 9, Sun, 0},   // Sunday first
             {2024, 6, Sun, 6},   // Saturday 1 June
             {2026, 2, Mon, 6}};  // Sunday 1 February 2026
  TFenetreCalendrier f;
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::to_string(c.Annee) + "-" + std::to_string(c.Mois) + " premier jour " + std::to_string(c.Premier));
    f.Cal->SetFirstDayOfWeek(c.Premier);
    f.Cal->SetDate(EncoderDate(c.Annee, c.Mois, 15));
    const TDateTime premier = EncoderDate(c.Annee, c.Mois, 1);
    EXPECT_EQ(f.Cal->DateCase(c.CaseDuPremier), premier);
    EXPECT_EQ(f.Cal->DateCase(41) - f.Cal->DateCase(0), 41.0);
    // The painted grid: its first day cell carries that date, under the first weekday.
    f.Cal->Zone()->Invalidate();
    std::vector<std::string> ids;
    for (THtmlContent* n : f.Cal->Document().FlatChildNodes())
      if (auto* b = dynamic_cast<THtmlBlock*>(n); b && b->BlockType() == hbTd && !b->Id().empty()) ids.push_back(b->Id());
    ASSERT_EQ(ids.size(), 42u);
    EXPECT_EQ(ids[static_cast<std::size_t>(c.CaseDuPremier)], std::to_string(static_cast<long long>(premier.Valeur)));
    EXPECT_EQ(JourDeSemaine(f.Cal->DateCase(0)), c.Premier);
  }
}

// Bounds 15/03 to 20/05: the months of the year within them; between the bounds, every
// month with its year and no year selector; choosing a month moves the date, clamped.
TEST(Calendrier, BornesEtListeDesMois)
{
  for (const char* locale : {"fr_FR.UTF-8", "en_US.UTF-8"})
  {
    SCOPED_TRACE(locale);
    TLocaleEssai l(locale);
    const auto noms = ParametresRegionaux()->NomsMoisLongs;
    TFenetreCalendrier f;
    f.Cal->SetRange(EncoderDate(2024, 3, 15), EncoderDate(2024, 5, 20), EncoderDate(2024, 4, 10));
    EXPECT_EQ(ItemsMois(*f.Cal), (std::vector<std::string>{noms[2], noms[3], noms[4]}));
    EXPECT_EQ(f.Cal->ComboMois()->currentIndex(), 1);
    EXPECT_TRUE(f.Cal->SpinAnnee()->isVisibleTo(f.Cal));
    f.Cal->ComboMois()->setCurrentIndex(2);
    EXPECT_EQ(f.Cal->Date(), EncoderDate(2024, 5, 10));
    f.Cal->ComboMois()->setCurrentIndex(0);
    EXPECT_EQ(f.Cal->Date(), EncoderDate(2024, 3, 15));

    f.Cal->SetModeAffichageMois(MAM_TousEntreMinEtMax);
    EXPECT_EQ(ItemsMois(*f.Cal), (std::vector<std::string>{noms[2] + " 2024", noms[3] + " 2024", noms[4] + " 2024"}));
    EXPECT_FALSE(f.Cal->SpinAnnee()->isVisibleTo(f.Cal));
    // Across a new year each item keeps its own year.
    f.Cal->SetRange(EncoderDate(2024, 11, 15), EncoderDate(2025, 2, 20), EncoderDate(2025, 1, 5));
    EXPECT_EQ(ItemsMois(*f.Cal), (std::vector<std::string>{noms[10] + " 2024", noms[11] + " 2024", noms[0] + " 2025",
                                                           noms[1] + " 2025"}));
    EXPECT_EQ(f.Cal->ComboMois()->currentIndex(), 2);
    f.Cal->ComboMois()->setCurrentIndex(0);
    EXPECT_EQ(f.Cal->Date(), EncoderDate(2024, 11, 15));
    // Without both bounds the year selector comes back.
    f.Cal->SetDateMax(0);
    EXPECT_TRUE(f.Cal->SpinAnnee()->isVisibleTo(f.Cal));
  }
}

// The year selector moves the date by whole years, clamped into the bounds.
TEST(Calendrier, AnneeDeplaceLaDate)
{
  TFenetreCalendrier f;
  f.Cal->SetRange(EncoderDate(2020, 1, 1), EncoderDate(2026, 6, 30), EncoderDate(2024, 2, 29));
  EXPECT_EQ(f.Cal->SpinAnnee()->MinValue(), 2020);
  EXPECT_EQ(f.Cal->SpinAnnee()->MaxValue(), 2026);
  f.Cal->SpinAnnee()->SetValue(2025);
  EXPECT_EQ(f.Cal->Date(), EncoderDate(2025, 2, 28));
  f.Cal->SpinAnnee()->SetValue(2026);
  f.Cal->ComboMois()->setCurrentIndex(f.Cal->ComboMois()->count() - 1);
  EXPECT_EQ(f.Cal->Date(), EncoderDate(2026, 6, 28));
}

// Tab goes from the month to the year and back; Enter and Escape reach the calendar.
TEST(Calendrier, TabulationEntreMoisEtAnnee)
{
  TFenetreCalendrier f;
  ASSERT_TRUE(AttendreCalendrier([&] { return f.Fenetre.isActiveWindow(); }));
  f.Cal->ComboMois()->setFocus();
  ASSERT_TRUE(f.Cal->ComboMois()->hasFocus());
  QTest::keyClick(f.Cal->ComboMois(), Qt::Key_Tab);
  EXPECT_TRUE(f.Cal->SpinAnnee()->Edit()->hasFocus());
  QTest::keyClick(f.Cal->SpinAnnee()->Edit(), Qt::Key_Tab);
  EXPECT_TRUE(f.Cal->ComboMois()->hasFocus());
}

// A disabled cell: no hover frame, a click changes nothing; an enabled one takes both.
TEST(Calendrier, CaseInterditeIgnoreClicEtSurvol)
{
  TFenetreCalendrier f;
  f.Cal->SetDate(EncoderDate(2024, 6, 10));
  f.Cal->AjouterDateInterdite(EncoderDate(2024, 6, 13));
  f.Cal->AjouterJourInterdit(Sun);
  int clics = 0;
  f.Cal->SetOnNumberClick([&](TObject*) { ++clics; });
  QWidget* zone = f.Cal->Zone();
  const QColor surligne = EnQColor(clHighlight);

  struct
  {
    TDateTime Jour;
    bool Active;
  } cas[] = {{EncoderDate(2024, 6, 13), false}, {EncoderDate(2024, 6, 16), false}, {EncoderDate(2024, 6, 18), true}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::to_string(static_cast<long long>(c.Jour.Valeur)));
    EXPECT_EQ(f.Cal->EstDateInterdite(c.Jour), !c.Active);
    THtmlBlock* cellule = CelluleDe(*f.Cal, c.Jour);
    ASSERT_NE(cellule, nullptr);
    const TRect z = cellule->ZoneRect();
    EnvoyerSouris(zone, QEvent::MouseMove, CentreCellule(cellule));
    EXPECT_EQ(f.Cal->JourSurvole(), c.Active ? c.Jour : TDateTime());
    const QImage image = zone->grab().toImage();
    EXPECT_EQ(PixelCalendrier(image, z.Left, (z.Top + z.Bottom) / 2) == surligne, c.Active);
    cellule = CelluleDe(*f.Cal, c.Jour);
    ASSERT_NE(cellule, nullptr);
    const int avant = clics;
    EnvoyerSouris(zone, QEvent::MouseButtonPress, CentreCellule(cellule));
    EnvoyerSouris(zone, QEvent::MouseButtonRelease, CentreCellule(cellule));
    EXPECT_EQ(clics, avant + (c.Active ? 1 : 0));
    EXPECT_EQ(f.Cal->Date(), c.Active ? c.Jour : EncoderDate(2024, 6, 10));
  }
}

// A forbidden weekday is written light grey in the header, the others dark; on the dark
// theme, dark grey and light.
TEST(Calendrier, JourInterditGrisDansLEntete)
{
  for (const bool sombre : {false, true})
  {
    SCOPED_TRACE(sombre ? "sombre" : "clair");
    const TModeCalendrier mode(sombre);
    TFenetreCalendrier f;
    f.Cal->SetDate(EncoderDate(2024, 6, 10));
    f.Cal->SetJoursInterdits(JoursDeSemaine({Sat, Wed}));
    f.Cal->Zone()->Invalidate();
    const std::vector<THtmlBlock*> entete = CellulesEntete(*f.Cal);
    ASSERT_EQ(entete.size(), 7u);
    const QImage image = f.Cal->Zone()->grab().toImage();
    for (int i = 0; i < 7; ++i)
    {
      const auto jour = static_cast<TbsDaysOfWeek>((i + Mon) % 7);
      SCOPED_TRACE(ParametresRegionaux()->NomsJoursCourts[jour]);
      // Inside the cell, clear of the line drawn under the header; on black the brightest
      // channel is measured as the inverse of the darkest.
      TRect z = entete[static_cast<std::size_t>(i)]->ZoneRect();
      z.Top += 1;
      z.Bottom -= 1;
      QImage cellule = image;
      if (sombre) cellule.invertPixels();
      const int texte = CanalLePlusSombre(cellule, z);
      if (jour == Sat || jour == Wed)
      {
        EXPECT_GE(texte, sombre ? 0xB0 : 0xD0);  // #E2E2E2 on white, #4B4B4B on black
        EXPECT_LT(texte, 0xF8);                   // but written
      }
      else
        EXPECT_LT(texte, 0x80);
    }
  }
}

// A personalisation restricts the calendar when given, widens it and marks its days over
// the 42 days shown.
TEST(Calendrier, PersonnalisationRestreintEtMarque)
{
  TFenetreCalendrier f;
  f.Cal->SetDate(EncoderDate(2023, 6, 10));
  const int largeur = f.Cal->width();
  TRef<TPersonnalisationCalendrierEssai> p(Nouveau<TPersonnalisationCalendrierEssai>());
  f.Cal->SetPersonnalisationCalendrier(p);
  EXPECT_EQ(f.Cal->DateMin(), EncoderDate(2024, 1, 1));
  EXPECT_EQ(f.Cal->Date(), EncoderDate(2024, 1, 1));
  EXPECT_TRUE(f.Cal->EstDateInterdite(EncoderDate(2024, 6, 12)));
  EXPECT_GT(f.Cal->width(), largeur);
  f.Cal->SetDate(EncoderDate(2024, 6, 5));
  EXPECT_EQ(p->Debut, EncoderDate(2024, 5, 27));
  EXPECT_EQ(p->Fin, EncoderDate(2024, 7, 7));
  const std::string html = f.Cal->ConstruireHTML();
  const std::string id = std::to_string(static_cast<long long>(EncoderDate(2024, 6, 20).Valeur));
  EXPECT_NE(html.find("<td id=\"" + id + "\" border=\"2\""), std::string::npos) << html;
}

// The date edit's class is in the style-hook table, painted by its own code.
TEST(Calendrier, StyleHookDuChampDate)
{
  TStyleHook h;
  ASSERT_TRUE(StyleHookDe("TKVEditDateCalendar", h));
  EXPECT_EQ(h.Nom, "TKVEditStyleHook");
  EXPECT_EQ(h.Peinture, TPeintureStyle::ParSonCode);
  EXPECT_EQ(CompteStyleHook("TKVEditDateCalendar"), 1);
}

// Typing a date on a forbidden weekday names the day in the tip and keeps the date; no
// change is told while the year has fewer than four digits; leaving an invalid text
// gives the last date back. Day-first and month-first.
TEST(EditDate, FrappeJourInterditAnneeIncompleteEtSortie)
{
  for (const char* locale : {"fr_FR.UTF-8", "en_US.UTF-8"})
  {
    SCOPED_TRACE(locale);
    TLocaleEssai l(locale);
    TFenetreDate f;
    f.Champ->SetJoursInterdits(JoursDeSemaine({Sun}));
    f.Champ->SetDate(EncoderDate(2024, 9, 16));
    f.Changements.clear();
    const std::string format = f.Champ->FormatAffichage();
    const std::string dimanche = ChiffresDate(format, 2024, 9, 15);

    f.Taper(dimanche);
    EXPECT_EQ(f.Tip(), Format(LoadResString(KVCalendar_RS_ForbiddenDOW), {ParametresRegionaux()->NomsJoursLongs[Sun]}));
    EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 9, 16));
    EXPECT_TRUE(f.Changements.empty());

    // Key by key: the change comes with the fourth digit of the year only.
    const std::string vendredi = ChiffresDate(format, 2024, 9, 20);
    f.Champ->selectAll();
    for (std::size_t i = 0; i < vendredi.size(); ++i)
    {
      QTest::keyClick(f.Champ, vendredi[i]);
      if (i + 1 < vendredi.size())
      {
        EXPECT_TRUE(f.Changements.empty()) << f.Champ->displayText().toStdString();
      }
    }
    EXPECT_EQ(f.Changements, std::vector<TDateTime>{EncoderDate(2024, 9, 20)});
    EXPECT_EQ(f.Champ->text().toStdString(), f.Champ->DateEnTexte(EncoderDate(2024, 9, 20)));

    // Not a date: the tip says so, and leaving the field restores the last date's text.
    f.Taper(ChiffresDate(format, 2024, 2, 31));
    EXPECT_EQ(f.Tip(), LoadResString(KVCalendar_RS_BadFormat));
    f.Autre->setFocus();
    ASSERT_TRUE(AttendreCalendrier([&] { return f.Autre->hasFocus(); }));
    QTest::qWait(20);
    EXPECT_TRUE(f.Autre->hasFocus());
    EXPECT_EQ(f.Champ->text().toStdString(), f.Champ->DateEnTexte(EncoderDate(2024, 9, 20)));
    EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 9, 20));
    EXPECT_EQ(f.Changements.size(), 1u);
  }
}

// Outside the bounds: the tip gives them; a new minimum raises the date silently;
// OnDateChanging may replace a typed date.
TEST(EditDate, BornesEtRemplacement)
{
  TLocaleEssai l("fr_FR.UTF-8");
  TFenetreDate f;
  f.Champ->SetDate(EncoderDate(2024, 4, 10));
  f.Champ->SetDateMin(EncoderDate(2024, 3, 15));
  f.Champ->SetDateMax(EncoderDate(2024, 5, 20));
  f.Changements.clear();
  f.Taper("01062024");
  EXPECT_EQ(f.Tip(), Format(LoadResString(KVCalendar_RS_BadRange), {std::string("15/03/2024"), std::string("20/05/2024")}));
  EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 4, 10));
  f.Champ->SetDateMin(EncoderDate(2024, 4, 20));
  EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 4, 20));
  EXPECT_EQ(f.Champ->text().toStdString(), "20/04/2024");
  EXPECT_TRUE(f.Changements.empty());
  f.Champ->AjouterDateInterdite(EncoderDate(2024, 5, 2));
  f.Taper("02052024");
  EXPECT_EQ(f.Tip(), LoadResString(KVCalendar_RS_ForbiddenDate));
  f.Champ->SetOnDateChanging([](TObject*, TDateTime, TDateTime& ANouvelle) { ANouvelle += 1; });
  f.Taper("06052024");
  EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 5, 7));
  EXPECT_EQ(f.Champ->text().toStdString(), "07/05/2024");
  EXPECT_EQ(f.Changements, std::vector<TDateTime>{EncoderDate(2024, 5, 7)});
}

// The drop-down: under the field, or above it near the bottom of the work area; a click on
// a day takes it and closes; Escape closes without taking; the closed one is freed later.
TEST(EditDate, DeroulantPlaceEtFerme)
{
  for (const char* locale : {"fr_FR.UTF-8", "en_US.UTF-8"})
  {
    SCOPED_TRACE(locale);
    TLocaleEssai l(locale);
    const TRect travail = Ecran::ZoneTravail();
    for (const bool enBas : {false, true})
    {
      SCOPED_TRACE(enBas ? "en bas" : "en haut");
      TFenetreDate f(QPoint(travail.Left + 40, enBas ? travail.Bottom - 100 : travail.Top + 40));
      f.Champ->SetDate(EncoderDate(2024, 6, 10));
      int fermetures = 0, annulations = 0;
      f.Champ->SetOnCloseUp([&](TObject*) { ++fermetures; });
      f.Champ->SetOnCancel([&](TObject*) { ++annulations; });
      f.Changements.clear();
      f.Champ->DropDown();
      TKVPopupMonthCalendar* popup = f.Champ->Popup();
      ASSERT_NE(popup, nullptr);
      EXPECT_TRUE(popup->isVisible());
      EXPECT_TRUE(popup->isWindow());
      EXPECT_EQ(popup->Date(), EncoderDate(2024, 6, 10));
      const QRect champ(f.Champ->mapToGlobal(QPoint(0, 0)), f.Champ->size());
      if (enBas)
      {
        EXPECT_LE(popup->geometry().bottom(), champ.top());
      }
      else
      {
        EXPECT_GE(popup->geometry().top(), champ.bottom());
      }
      EXPECT_LE(popup->geometry().bottom(), travail.Bottom);

      // A day clicked: taken, closed.
      const TDateTime jour = EncoderDate(2024, 6, 19);
      THtmlBlock* cellule = CelluleDe(*popup, jour);
      ASSERT_NE(cellule, nullptr);
      EnvoyerSouris(popup->Zone(), QEvent::MouseButtonPress, CentreCellule(cellule));
      EnvoyerSouris(popup->Zone(), QEvent::MouseButtonRelease, CentreCellule(cellule));
      EXPECT_FALSE(f.Champ->Deroule());
      EXPECT_FALSE(popup->isVisible());
      EXPECT_EQ(f.Champ->GetDate(), jour);
      EXPECT_EQ(f.Changements, std::vector<TDateTime>{jour});
      EXPECT_EQ(fermetures, 1);
      QPointer<TKVPopupMonthCalendar> libere(popup);
      EXPECT_TRUE(AttendreCalendrier([&] { return libere.isNull(); }));
      EXPECT_EQ(f.Champ->Popup(), nullptr);

      // Escape from the month selector: nothing taken.
      f.Champ->DropDown();
      popup = f.Champ->Popup();
      ASSERT_NE(popup, nullptr);
      // The month list opened from the drop-down does not close it.
      popup->ComboMois()->showPopup();
      QApplication::processEvents();
      EXPECT_TRUE(f.Champ->Deroule());
      popup->ComboMois()->hidePopup();
      popup->ComboMois()->setCurrentIndex(popup->ComboMois()->currentIndex() + 1);
      QTest::keyClick(popup->ComboMois(), Qt::Key_Escape);
      EXPECT_FALSE(f.Champ->Deroule());
      EXPECT_EQ(f.Champ->GetDate(), jour);
      EXPECT_EQ(fermetures, 2);
      // Enter takes the month shown.
      f.Champ->DropDown();
      popup = f.Champ->Popup();
      ASSERT_NE(popup, nullptr);
      popup->ComboMois()->setCurrentIndex(popup->ComboMois()->currentIndex() + 1);
      QTest::keyClick(popup->ComboMois(), Qt::Key_Return);
      EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 7, 19));
      // A key reaching the field while dropped cancels.
      f.Champ->DropDown();
      QKeyEvent touche(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(f.Champ, &touche);
      EXPECT_FALSE(f.Champ->Deroule());
      EXPECT_EQ(annulations, 1);
      EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 7, 19));
      // Another window activated, or a key on the drop-down itself: closed, nothing taken.
      // The activation the closing gave back to the form settles first (the platform queues it).
      QTest::qWait(100);
      ASSERT_EQ(QApplication::activeWindow(), &f.Fenetre);
      f.Champ->DropDown();
      QPointer<TKVPopupMonthCalendar> active(f.Champ->Popup());
      ASSERT_TRUE(active);
      ASSERT_TRUE(AttendreCalendrier([&] { return active && QApplication::activeWindow() == active; }));
      active->SetDate(EncoderDate(2024, 7, 1));
      f.Fenetre.activateWindow();
      EXPECT_TRUE(AttendreCalendrier([&] { return !f.Champ->Deroule(); }));
      f.Champ->DropDown();
      popup = f.Champ->Popup();
      popup->SetDate(EncoderDate(2024, 7, 1));
      QKeyEvent toucheCalendrier(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(popup, &toucheCalendrier);
      EXPECT_FALSE(f.Champ->Deroule());
      EXPECT_EQ(f.Champ->GetDate(), EncoderDate(2024, 7, 19));
    }
  }
}
