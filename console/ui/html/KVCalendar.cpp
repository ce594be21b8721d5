/*
 * Draws a month calendar as an HTML table and offers it alone or dropped down from a masked date
 * field. Dates travel as day numbers counted from 30 December 1899, with 0 standing for no date or
 * no bound. In the calendar, SetDate clamps the date and refreshes the month list, the year field
 * and the grid; a click finds its day through the cell's id. The date field parses its text at
 * each change, hands its limits to a new popup calendar in DropDown, and takes the chosen date
 * back in CloseUp, which posts the popup's release.
 */
#include "console/ui/html/KVCalendar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLUtils.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TComboCalendar)
KV_CLASSE_IMPL(TSpinEditCalendar)
KV_CLASSE_IMPL(TKVCustomMonthCalendar)
KV_CLASSE_IMPL(TKVMonthCalendar)
KV_CLASSE_IMPL(TKVPopupMonthCalendar)
KV_CLASSE_IMPL(TKVEditDateCalendar)

namespace
{
// The date edit is painted by its own code under the themes, as the other edits.
const TEnregistrementStyleHooks::TLigne LIGNES_CALENDRIER[] = {
    {"TKVEditDateCalendar", "TKVEditStyleHook", TPeintureStyle::ParSonCode}};
const TEnregistrementStyleHooks g_stylesCalendrier(LIGNES_CALENDRIER);

// Light grey of what cannot be chosen; on the dark theme's black, a dark grey.
TColor GrisNeutre() { return EstModeSombre() ? CouleurHex(0x4B4B4B) : CouleurHex(0xE2E2E2); }
constexpr TColor GRIS_PASSE = CouleurHex(0xF8F8F8);
constexpr TColor GRIS_TEXTE = CouleurHex(0x6B6E77);
constexpr TColor GRIS_CADRE = CouleurHex(0xC5C5C5);
// Year limits of the spin field when the calendar has no bound of its own.
constexpr std::int32_t ANNEE_MIN_SPIN = 1761, ANNEE_MAX_SPIN = 9999;

using std::chrono::days;
using std::chrono::sys_days;
// Day 0 of the day numbers: 1 January 1900 is 2, and dates before the origin are negative.
constexpr sys_days ORIGINE{std::chrono::year{1899} / std::chrono::December / 30};

TJeuxCouleurs JeuCourantCalendrier()
{
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursCourant();
  return JeuCouleursIdentite;
}

// Sets a flag for the life of the object, clearing it even when a handler raises.
class TDrapeau
{
public:
  explicit TDrapeau(bool& ADrapeau) : FDrapeau(ADrapeau), FAvant(ADrapeau) { FDrapeau = true; }
  // Puts back the value found, not false: when SetDateMin holds the flag and SetDate goes on to
  // EffacerDate, the inner object leaves the flag set for the outer one.
  ~TDrapeau() { FDrapeau = FAvant; }
  TDrapeau(const TDrapeau&) = delete;
  TDrapeau& operator=(const TDrapeau&) = delete;

private:
  bool& FDrapeau;
  bool FAvant;
};

// Accepts a text that is one integer from end to end: "12" is read, while "", "12a" and "+12" are
// refused. AValeur counts only on success, since "12a" stores 12 before the end is tested.
bool LireEntier(std::string_view ATexte, std::int64_t& AValeur)
{
  if (ATexte.empty()) return false;
  const auto [fin, err] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), AValeur);
  return err == std::errc() && fin == ATexte.data() + ATexte.size();
}

// The text of a masked field without its blank positions.
std::string SansBlancs(const QString& ATexte)
{
  std::string r;
  for (const QChar c : ATexte)
    if (c != u'_' && c != u' ') r += c.toLatin1();
  return r;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Civil dates

namespace Calendrier
{
// Needs a month from 1 to 12; DateValide is the test for typed values. A day past the end of the
// month runs on into the next one, 31 April giving 1 May.
TDateTime EncoderDate(std::int32_t AAnnee, std::int32_t AMois, std::int32_t AJour)
{
  const std::chrono::year_month_day ymd{std::chrono::year{AAnnee}, std::chrono::month{static_cast<unsigned>(AMois)},
                                        std::chrono::day{static_cast<unsigned>(AJour)}};
  return static_cast<double>((sys_days{ymd} - ORIGINE).count());
}

void DecoderDate(TDateTime ADate, std::int32_t& AAnnee, std::int32_t& AMois, std::int32_t& AJour)
{
  // floor, not truncation, drops the time: 2.75 gives day 2, 1 January 1900, and -0.25 gives day
  // -1, 29 December 1899.
  const std::chrono::year_month_day ymd{ORIGINE + days{static_cast<std::int64_t>(std::floor(ADate.Valeur))}};
  AAnnee = static_cast<int>(ymd.year());
  AMois = static_cast<std::int32_t>(static_cast<unsigned>(ymd.month()));
  AJour = static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()));
}

bool DateValide(std::int32_t AAnnee, std::int32_t AMois, std::int32_t AJour)
{
  // The month is checked before JoursDuMois, which needs a real one.
  if (AAnnee < 1 || AAnnee > 9999 || AMois < 1 || AMois > 12 || AJour < 1) return false;
  return AJour <= JoursDuMois(AAnnee, AMois);
}

std::int32_t JoursDuMois(std::int32_t AAnnee, std::int32_t AMois)
{
  const std::chrono::year_month_day_last d{std::chrono::year{AAnnee},
                                           std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(AMois)}}};
  return static_cast<std::int32_t>(static_cast<unsigned>(d.day()));
}

std::int32_t AnneeDe(TDateTime ADate)
{
  std::int32_t a, m, j;
  DecoderDate(ADate, a, m, j);
  return a;
}

TbsDaysOfWeek JourDeSemaine(TDateTime ADate)
{
  // c_encoding runs from 0 for Sunday to 6 for Saturday, so the values of TbsDaysOfWeek must keep
  // that order.
  const std::chrono::weekday w{ORIGINE + days{static_cast<std::int64_t>(std::floor(ADate.Valeur))}};
  return static_cast<TbsDaysOfWeek>(w.c_encoding());
}

TDateTime AjouterMois(TDateTime ADate, std::int32_t AMois)
{
  std::int32_t a, m, j;
  DecoderDate(ADate, a, m, j);
  const double heure = ADate.Valeur - std::floor(ADate.Valeur);
  // Counting in months makes the carry into the year a plain division: 31 January 2023 plus 1
  // gives 24277, that is year 2023 and month 2, and the day is then cut to 28. Going back a month
  // does not restore the 31.
  std::int32_t total = a * 12 + (m - 1) + AMois;
  a = total / 12;
  m = total % 12 + 1;
  // A result before year 1 leaves the date as it was; a negative total ends here too, as its
  // division gives 0 or less.
  if (a < 1) return ADate;
  j = std::min(j, JoursDuMois(a, m));
  return EncoderDate(a, m, j).Valeur + heure;
}

TDateTime PremierDuMois(TDateTime ADate)
{
  std::int32_t a, m, j;
  DecoderDate(ADate, a, m, j);
  return EncoderDate(a, m, 1);
}

TDateTime Aujourdhui()
{
  const std::time_t t = std::time(nullptr);
  std::tm l{};
  localtime_r(&t, &l);
  // tm_year counts from 1900 and tm_mon from 0. The result is the local day, without a time part.
  return EncoderDate(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday);
}
}  // namespace Calendrier

using namespace Calendrier;

// ---------------------------------------------------------------------------------------
// TComboCalendar, TSpinEditCalendar

TComboCalendar::TComboCalendar(TKVCustomMonthCalendar* ACalendrier, QWidget* AParent)
    : TKVComboBox(AParent), FCalendrier(ACalendrier)
{
}

TComboCalendar::~TComboCalendar() { CommencerDestruction(); }

bool TComboCalendar::event(QEvent* AEvenement)
{
  // Tab goes to the year before the window's focus chain sees it.
  if (AEvenement->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvenement)->key() == Qt::Key_Tab &&
      FCalendrier->SpinAnnee()->isVisible())
  {
    FCalendrier->FocusSuivant(this);
    // Returning true stops the event here; with the year field hidden, Tab takes the base class's
    // usual way.
    return true;
  }
  return TKVComboBox::event(AEvenement);
}

// ToucheFermeture does nothing in a calendar standing alone. In a popup it closes the drop-down,
// Return and Enter taking the date, Escape leaving it; the popup is freed later, by a posted
// message, so this combo still exists when the call returns.
void TComboCalendar::keyPressEvent(QKeyEvent* AEvenement)
{
  switch (AEvenement->key())
  {
    case Qt::Key_Return:
    case Qt::Key_Enter: AEvenement->accept(); FCalendrier->ToucheFermeture(true); return;
    case Qt::Key_Escape: AEvenement->accept(); FCalendrier->ToucheFermeture(false); return;
    default: TKVComboBox::keyPressEvent(AEvenement);
  }
}

TSpinEditCalendar::TSpinEditCalendar(TKVCustomMonthCalendar* ACalendrier, QWidget* AParent)
    : TKVSpinEdit(AParent), FCalendrier(ACalendrier)
{
  SetValueType(vtInteger);
  SetIncrement(1);
  // Tab goes back to the month before the window's focus chain sees it.
  SetOnEditKeyDown([this](TObject*, int& AKey, Qt::KeyboardModifiers) {
    if (AKey != Qt::Key_Tab) return;
    FCalendrier->FocusSuivant(Edit());
    AKey = 0;
  });
}

TSpinEditCalendar::~TSpinEditCalendar() { CommencerDestruction(); }

void TSpinEditCalendar::ToucheValidation(int AKey)
{
  switch (AKey)
  {
    case Qt::Key_Return:
    case Qt::Key_Enter: FCalendrier->ToucheFermeture(true); break;
    case Qt::Key_Escape: FCalendrier->ToucheFermeture(false); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// TKVCustomMonthCalendar

TKVCustomMonthCalendar::TKVCustomMonthCalendar(QWidget* AParent)
    : TKVCustomSkinPanel(AParent),
      FDocument(std::make_unique<THtmlDocument>()),
      FZone(new TKVDrawingZone(this)),
      FComboMois(new TComboCalendar(this, this)),
      FSpinAnnee(new TSpinEditCalendar(this, this)),
      FDateMin(EncoderDate(1900, 12, 31)),
      FDateMax(EncoderDate(2099, 12, 28))
{
  // Without tracking, Qt sends mouse moves only while a button is down, and the hovered day would
  // not follow the pointer.
  FZone->setMouseTracking(true);
  FZone->installEventFilter(this);
  FZone->SetOnCustomDraw([this](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) { Peindre(ACanvas); });
  FComboMois->SetIgnorerMolette(false);
  connect(FComboMois, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { SurChangementMois(); });
  setTabOrder(FComboMois, FSpinAnnee->Edit());
  // Comes before Disposer, because the table measured there is built from FDate.
  SetDate(Aujourdhui());
  Disposer();
}

TKVCustomMonthCalendar::~TKVCustomMonthCalendar()
{
  // The members are destroyed before the QObject base deletes the child widgets, so a late paint
  // or index change would reach FDocument or FMois already gone.
  CommencerDestruction();
  // The children outlive the document: nothing of theirs calls back from here on.
  FZone->removeEventFilter(this);
  FZone->SetOnCustomDraw(nullptr);
  FSpinAnnee->SetOnChange(nullptr);
  FComboMois->disconnect(this);
}

// IGestionCalendrier -------------------------------------------------------------------

bool TKVCustomMonthCalendar::AjouterDateInterdite(TDateTime ADate)
{
  // Stored through Jour because EstDateInterdite also looks dates up through Jour.
  const bool r = FDatesInterdites.Add(Jour(ADate));
  FZone->RafraichirSiVisible();
  return r;
}

bool TKVCustomMonthCalendar::AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin)
{
  bool r = false;
  // Both ends are included; an end before the start adds nothing and returns false. Otherwise the
  // result is that of the last day's Add.
  for (TDateTime d = Jour(ADebut); d <= AFin; d += 1) r = FDatesInterdites.Add(d);
  FZone->RafraichirSiVisible();
  return r;
}

void TKVCustomMonthCalendar::AjouterDatesInterdites(const std::vector<TDateTime>& ADates)
{
  for (TDateTime d : ADates) AjouterDateInterdite(d);
}

void TKVCustomMonthCalendar::SetDateMin(TDateTime ADate)
{
  const TDateTime d = Jour(ADate);
  if (d == FDateMin) return;
  FDateMin = d;
  // In this mode the bounds decide whether the year field is shown, so the layout is redone.
  if (FModeAffichageMois == MAM_TousEntreMinEtMax) Disposer();
  // Brings the current date within the new bound and refills the months and years on offer.
  SetDate(FDate);
}

void TKVCustomMonthCalendar::SetDateMax(TDateTime ADate)
{
  const TDateTime d = Jour(ADate);
  if (d == FDateMax) return;
  FDateMax = d;
  if (FModeAffichageMois == MAM_TousEntreMinEtMax) Disposer();
  SetDate(FDate);
}

void TKVCustomMonthCalendar::SetModeAffichageMois(TypeModeAffichageMois AMode)
{
  if (AMode == FModeAffichageMois) return;
  FModeAffichageMois = AMode;
  Disposer();
  Rafraichir();
}

void TKVCustomMonthCalendar::AjouterJourInterdit(TbsDaysOfWeek AJour)
{
  // One bit per weekday: Sunday, 0, sets 1 and Saturday, 6, sets 64, so a closed weekend is 65.
  SetJoursInterdits(static_cast<TbsDaysOfWeeks>(FJoursInterdits | (1u << AJour)));
}

// Properties ---------------------------------------------------------------------------

void TKVCustomMonthCalendar::SetDate(TDateTime ADate)
{
  // Just the bounds are applied here: a forbidden weekday or date can still become the current
  // date, and ConstruireHTML then shows it as forbidden rather than selected.
  TDateTime x = Jour(ADate);
  if (FDateMin != 0 && x < FDateMin) x = FDateMin;
  if (FDateMax != 0 && x > FDateMax) x = FDateMax;
  FDate = x;
  if (FPersonnalisation)
  {
    FDatesMarquees.clear();
    TypeStyleDateMarquees defaut;
    defaut.FontStyles = 0;
    defaut.FontCouleur = GRIS_TEXTE;
    defaut.CouleurBordure = GRIS_CADRE;
    defaut.LargeurBordure = 1;
    // DateCase works from FDate, so the new date must already be stored. Adding 41 to the first
    // cell reaches the last of the 42.
    const TDateTime premiere = DateCase(0);
    FPersonnalisation->RemplirDatesMarquees(premiere, premiere + 41, FDatesMarquees, defaut);
  }
  Rafraichir();
}

void TKVCustomMonthCalendar::SetRange(TDateTime AMin, TDateTime AMax, TDateTime ADate)
{
  // The bounds may come in either order. Both are stored before the date is clamped, so it is not
  // tested against a mix of old and new limits.
  FDateMin = std::min(Jour(AMin), Jour(AMax));
  FDateMax = std::max(Jour(AMin), Jour(AMax));
  if (FModeAffichageMois == MAM_TousEntreMinEtMax) Disposer();
  SetDate(ADate);
}

void TKVCustomMonthCalendar::SetFirstDayOfWeek(TbsDaysOfWeek AJour)
{
  FFirstDayOfWeek = AJour;
  // The date stays, but the first cell of the grid moves, so the marks are asked for again over
  // the new span.
  SetDate(FDate);
}

void TKVCustomMonthCalendar::SetTodayDefault(bool AValeur)
{
  FTodayDefault = AValeur;
  if (AValeur) SetDate(Aujourdhui());
}

void TKVCustomMonthCalendar::SetBoldDays(bool AValeur)
{
  FBoldDays = AValeur;
  FZone->RafraichirSiVisible();
}

void TKVCustomMonthCalendar::SetJoursInterdits(TbsDaysOfWeeks AJours)
{
  FJoursInterdits = AJours;
  FZone->RafraichirSiVisible();
}

void TKVCustomMonthCalendar::SetDatesInterdites(const TDatesInterdites& ADates)
{
  FDatesInterdites = ADates;
  FZone->RafraichirSiVisible();
}

void TKVCustomMonthCalendar::SetPersonnalisationCalendrier(const TRef<IPersonnalisationCalendrier>& APersonnalisation)
{
  FPersonnalisation = APersonnalisation;
  if (!FPersonnalisation) return;
  FPersonnalisation->Initialiser(this);
  // The customisation may change these three members; the width factor alters the layout, hence
  // Disposer, and SetDate then asks for the marks.
  FPersonnalisation->DonnerOptions(FFacteurLargeur, FCadrerJours, FGriserJoursPasses);
  Disposer();
  SetDate(FDate);
}

// The grid --------------------------------------------------------------------------------

bool TKVCustomMonthCalendar::EstDateInterdite(TDateTime ADate) const
{
  const TDateTime d = Jour(ADate);
  // The bounds themselves are allowed days.
  if (FDateMin != 0 && d < FDateMin) return true;
  if (FDateMax != 0 && d > FDateMax) return true;
  return JourDans(FJoursInterdits, JourDeSemaine(d)) || FDatesInterdites.Contains(d);
}

TDateTime TKVCustomMonthCalendar::DateCase(std::int32_t ACase) const
{
  const TDateTime premier = PremierDuMois(FDate);
  // b tells how far into its week the month starts, 1 being the first column and 0 the last. With
  // weeks starting on Monday, a month starting on Wednesday gives b = 3, numero = -1 for cell 0,
  // and so the Monday two days before the 1st. A month starting on Sunday gives b = 0 and -5, the
  // Monday six days before. At most 6 leading days and 31 of the month fit in the 42 cells.
  const std::int32_t b = (JourDeSemaine(premier) + 1 - FFirstDayOfWeek + 7) % 7;
  const std::int32_t numero = (b == 0 ? -5 : 2 - b) + ACase;
  return premier + (numero - 1);
}

std::string TKVCustomMonthCalendar::ConstruireHTML() const
{
  // PreparerDocument compares this string with the last one, so a change to the grid, be it the
  // date, the marks, the skin colours or today's day, must show in it to reach the screen.
  const auto regional = ParametresRegionaux();
  std::string entete = "<tr>";
  for (std::int32_t i = 0; i < 7; ++i)
  {
    // The first column is FFirstDayOfWeek and the names wrap round after Saturday, in step with
    // DateCase.
    const auto d = static_cast<TbsDaysOfWeek>((i + FFirstDayOfWeek) % 7);
    const std::string nom = EncoderEntitesSgml(regional->NomsJoursCourts[d], false);
    entete += JourDans(FJoursInterdits, d) ? Format("<td style=\"color: %d;\">%s</td>", {static_cast<int>(GrisNeutre()), nom})
                                           : Format("<td style=\"color: black;\">%s</td>", {nom});
  }
  entete += "</tr>";

  const TDateTime aujourdhui = Aujourdhui();
  const TDateTime selection = Jour(FDate);
  std::int32_t annee, mois, jour;
  DecoderDate(FDate, annee, mois, jour);
  std::string lignes;
  for (std::int32_t rang = 0; rang < 6; ++rang)
  {
    lignes += "<tr>";
    for (std::int32_t col = 0; col < 7; ++col)
    {
      const TDateTime date = DateCase(rang * 7 + col);
      std::int32_t a, m, j;
      DecoderDate(date, a, m, j);
      const bool dansMois = a == annee && m == mois;
      const bool interdit = EstDateInterdite(date);
      const auto marque = FDatesMarquees.find(date);
      const bool estMarque = marque != FDatesMarquees.end();
      TColorsArray couleurs{clNone, clNone, clNone};
      std::int32_t bordure = 0;
      TFontStyles styles = 0;
      // The grey background goes first: with both options on, past days get no frame in the skin's
      // colour.
      if (FGriserJoursPasses && date < aujourdhui)
        couleurs[fcsBkg] = GRIS_PASSE;
      else if (FCadrerJours)
        couleurs[fcsFrame] = JeuCourantCalendrier().CouleurClaire;
      // A mark replaces the frame just chosen, except on a forbidden day.
      if (estMarque && !interdit)
      {
        couleurs[fcsFrame] = marque->second.CouleurBordure;
        bordure = marque->second.LargeurBordure;
      }
      // The first case that fits decides the text: selected, then forbidden, then marked, then
      // outside the month. A selected day that is forbidden therefore falls to the second case.
      if (date == selection && !interdit)
      {
        couleurs[fcsFont] = clHighlightText;
        couleurs[fcsBkg] = clHighlight;
      }
      else if (interdit)
        couleurs[fcsFont] = GrisNeutre();
      else if (estMarque)
      {
        couleurs[fcsFont] = marque->second.FontCouleur;
        styles = marque->second.FontStyles;
        if (!dansMois) styles |= fsItalic;
      }
      else if (!dansMois)
      {
        couleurs[fcsFont] = GRIS_TEXTE;
        styles = fsItalic;
      }
      // Set last, so that today's frame colour replaces that of a mark or of FCadrerJours; a
      // mark's border width stays. With past days greyed, today gets no frame of its own.
      if (!FGriserJoursPasses && date == aujourdhui) couleurs[fcsFrame] = GRIS_TEXTE;
      const std::string numero = std::to_string(j);
      const std::string contenu =
          couleurs[fcsBkg] == clNone
              ? Format("<div style=\"margin: 1px;\">%s</div>", {numero})
              : Format("<div style=\"margin: 1px; background-color:%s;\">%s</div>", {ColorToHtml(couleurs[fcsBkg]), numero});
      // The day number serves as the cell's id: JourSous reads it back under the mouse, and
      // Peindre finds the hovered cell by it.
      lignes += Format("<td id=\"%d\" border=\"%d\" style=\"%s %s\">%s</td>",
                       {static_cast<int>(date.Valeur), bordure, ColorsArrayToCss(couleurs), FontStyleToCss(styles), contenu});
    }
    lignes += "</tr>";
  }
  return "<table style=\"width: 100%; text-align: center;\">" + entete + lignes + "</table>";
}

void TKVCustomMonthCalendar::PreparerDocument()
{
  std::string html = ConstruireHTML();
  // This runs at each paint, so the document is parsed again only when the text differs or no
  // document is ready.
  if (html != FHTMLDocument || !FDocument->DocumentReady())
  {
    FDocument->SetHTMLString(html);
    FHTMLDocument = std::move(html);
  }
  TFont& police = Font();
  // The font and the back colour are not in the compared string, so they are set on each call.
  FDocument->SetDefaultFont(police.Name(), police.Size(), 0);
  FDocument->SetColorBack(EstModeSombre() ? clBlack : clWhite);
}

void TKVCustomMonthCalendar::Disposer()
{
  PreparerDocument();
  // One pixel is enough: the bitmap just lends a canvas on which to measure with the control's
  // font.
  TBitmap mesure(1, 1);
  TCanvas& c = mesure.Canvas();
  c.Font() = Font();
  const std::int32_t largeur = 7 * c.TextWidth(ParametresRegionaux()->NomsJoursLongs[Sun]);
  TypeDrawErrors erreurs = 0;
  const TRect taille = FDocument->Draw(c, Rect(0, 0, largeur, 65535), DrawOpt(doCalcSize), erreurs);
  // Must be known before the resize below, since resizeEvent places the zone from it.
  FHauteurEntete = FComboMois ? static_cast<std::int32_t>(1.5 * ScaleToGivenDPI(20, CurrentPPI())) : 0;
  const std::int32_t w = static_cast<std::int32_t>(taille.Width() * FFacteurLargeur);
  const std::int32_t h = taille.Height() + FHauteurEntete;
  const std::int32_t bord = Bordure();
  resize(w + 2 * bord, h + 2 * bord);

  // The same condition as in RemplirMois, where the month names then carry their year. The two
  // must agree, or the year would show twice or not at all.
  const bool avecAnnee = !(FModeAffichageMois == MAM_TousEntreMinEtMax && FDateMin != 0 && FDateMax != 0);
  FSpinAnnee->setVisible(avecAnnee);
  const std::int32_t y = bord + (FHauteurEntete - FComboMois->height()) / 2;
  if (avecAnnee)
  {
    // The month takes 60 % of the width, the year 30 %, and a small gap parts them. For w = 200: d
    // = 120, e = 60, g = 5 and l = 7, so the month runs from 7 to 127 and the year from 133 to
    // 193, plus the border.
    const std::int32_t d = static_cast<std::int32_t>(0.6 * w);
    const std::int32_t e = static_cast<std::int32_t>(0.3 * w);
    const std::int32_t g = static_cast<std::int32_t>(0.1 * w) / 4;
    const std::int32_t l = (w - d - e - g) / 2;
    FComboMois->setGeometry(bord + l, y, d, FComboMois->height());
    FSpinAnnee->setGeometry(bord + w - l - e, bord + (FHauteurEntete - FSpinAnnee->height()) / 2, e, FSpinAnnee->height());
  }
  else
  {
    const std::int32_t d = static_cast<std::int32_t>(0.8 * w);
    FComboMois->setGeometry(bord + (w - d) / 2, y, d, FComboMois->height());
  }
  // Called directly as well, because a resize to the same size sends no event even though the
  // heading height may have changed.
  PlacerZone();
}

void TKVCustomMonthCalendar::PlacerZone()
{
  const std::int32_t bord = Bordure();
  // max keeps the size from going negative when the control is smaller than its heading and
  // borders.
  FZone->setGeometry(bord, bord + FHauteurEntete, std::max(0, width() - 2 * bord),
                     std::max(0, height() - FHauteurEntete - 2 * bord));
}

void TKVCustomMonthCalendar::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomSkinPanel::resizeEvent(AEvenement);
  PlacerZone();
}

void TKVCustomMonthCalendar::changeEvent(QEvent* AEvenement)
{
  TKVCustomSkinPanel::changeEvent(AEvenement);
  // Another pixel density or font: the table is measured again.
  if ((AEvenement->type() == QEvent::FontChange || AEvenement->type() == QEvent::ScreenChangeInternal) &&
      !EnEtat(csDestroying))
    Disposer();
}

void TKVCustomMonthCalendar::PremiereCreationFenetre()
{
  TKVCustomSkinPanel::PremiereCreationFenetre();
  Disposer();
}

void TKVCustomMonthCalendar::DoPostInitSkinData(TKVSkinData* ASkinData)
{
  TKVCustomSkinPanel::DoPostInitSkinData(ASkinData);
  if (FTodayDefault) SetDate(Aujourdhui());
  Disposer();
}

// Months and years -----------------------------------------------------------------------

bool TKVCustomMonthCalendar::RemplirMois()
{
  const auto regional = ParametresRegionaux();
  std::vector<TDateTime> mois;
  std::vector<std::string> textes;
  if (FModeAffichageMois == MAM_TousEntreMinEtMax && FDateMin != 0 && FDateMax != 0)
  {
    // Starts on the first of the month so that the last month is not missed: from 15 November 2023
    // to 10 January 2024, the step to 1 January is still within the maximum, while 15 January
    // would not be.
    for (TDateTime m = PremierDuMois(FDateMin); m <= FDateMax; m = AjouterMois(m, 1))
    {
      std::int32_t a, n, j;
      DecoderDate(m, a, n, j);
      mois.push_back(m);
      textes.push_back(regional->NomsMoisLongs[n - 1] + " " + std::to_string(a));
    }
  }
  else
  {
    std::int32_t annee, n, j;
    DecoderDate(FDate, annee, n, j);
    std::int32_t debut = 1, fin = 12;
    // The year of a bound offers part of its months: with a minimum of 31 December 1900, the year
    // 1900 has December alone. annee gets the same year back.
    if (FDateMin != 0 && AnneeDe(FDateMin) == annee) DecoderDate(FDateMin, annee, debut, j);
    if (FDateMax != 0 && AnneeDe(FDateMax) == annee) DecoderDate(FDateMax, annee, fin, j);
    for (std::int32_t m = debut; m <= fin; ++m)
    {
      mois.push_back(EncoderDate(annee, m, 1));
      textes.push_back(regional->NomsMoisLongs[m - 1]);
    }
  }
  // The texts are compared as well as the dates, since month names can change while the months
  // stay the same.
  bool change = mois != FMois || FComboMois->count() != static_cast<int>(textes.size());
  for (std::size_t i = 0; !change && i < textes.size(); ++i)
    change = FComboMois->itemText(static_cast<int>(i)).toStdString() != textes[i];
  // FMois and the combo's items share the same order and length: SurChangementMois uses the
  // combo's index in FMois.
  FMois = std::move(mois);
  if (change)
  {
    // Clearing and adding move the current index; unblocked, that would run SurChangementMois and
    // change the date in the middle of the filling.
    const QSignalBlocker bloque(FComboMois);
    FComboMois->clear();
    for (const std::string& t : textes) FComboMois->addItem(QString::fromStdString(t));
  }
  return change;
}

std::int32_t TKVCustomMonthCalendar::PositionMois(TDateTime APremier) const
{
  // APremier must be the first of a month, as the entries of FMois are. When it is not found, the
  // result can be -1 or the size of the list, both outside it, and Rafraichir clamps it.
  const auto it = std::find(FMois.begin(), FMois.end(), APremier);
  if (it != FMois.end()) return static_cast<std::int32_t>(it - FMois.begin());
  if (FMois.empty()) return -1;
  std::int32_t a0, m0, j0, a, m, j;
  DecoderDate(FMois.front(), a0, m0, j0);
  DecoderDate(APremier, a, m, j);
  return a0 < a || m >= m0 ? static_cast<std::int32_t>(FMois.size()) : -1;
}

void TKVCustomMonthCalendar::AttacherAnnee(bool AAttacher)
{
  // An empty handler detaches. Rafraichir sets the limits and the value itself, and with the
  // handler in place SurChangementAnnee could call SetDate and so come back into Rafraichir.
  FSpinAnnee->SetOnChange(AAttacher ? TNotifyEvent([this](TObject*) { SurChangementAnnee(); }) : TNotifyEvent());
}

void TKVCustomMonthCalendar::Rafraichir()
{
  AttacherAnnee(false);
  FSpinAnnee->SetMinValue(FDateMin != 0 ? AnneeDe(FDateMin) : ANNEE_MIN_SPIN);
  FSpinAnnee->SetMaxValue(FDateMax != 0 ? AnneeDe(FDateMax) : ANNEE_MAX_SPIN);
  FSpinAnnee->SetValue(AnneeDe(FDate));
  AttacherAnnee(true);
  if (!EnEtat(csDesigning))
  {
    const bool change = RemplirMois();
    std::int32_t pos = PositionMois(PremierDuMois(FDate));
    // For an empty combo the upper limit is 0 rather than -1, which keeps the limits of clamp in
    // order.
    pos = std::clamp<std::int32_t>(pos, 0, std::max<std::int32_t>(0, FComboMois->count() - 1));
    {
      const QSignalBlocker bloque(FComboMois);
      FComboMois->setCurrentIndex(pos);
    }
    // The signals were blocked, so the handler is called by hand. It does nothing when the month
    // shown is that of FDate; after a clamped position it moves FDate to the month shown.
    if (change) SurChangementMois();
  }
  FZone->RafraichirSiVisible();
}

void TKVCustomMonthCalendar::SurChangementMois()
{
  const std::int32_t i = FComboMois->currentIndex();
  if (i < 0 || i >= static_cast<std::int32_t>(FMois.size())) return;
  std::int32_t a1, m1, j1, a0, m0, j0;
  DecoderDate(FMois[static_cast<std::size_t>(i)], a1, m1, j1);
  DecoderDate(FDate, a0, m0, j0);
  if (a1 == a0 && m1 == m0) return;
  // Months first, then years: from 15 November 2023 to January 2024 the first step is -10 months,
  // 15 January 2023, and the second +12, 15 January 2024. SetDate then applies the bounds.
  SetDate(AjouterMois(AjouterMois(FDate, m1 - m0), 12 * (a1 - a0)));
  FZone->RafraichirSiVisible();
}

void TKVCustomMonthCalendar::SurChangementAnnee()
{
  const double v = FSpinAnnee->Value();
  // Passes over a year still being typed, such as 20 on the way to 2024; the calendar's own bounds
  // are applied by SetDate.
  if (v < ANNEE_MIN_SPIN || v > ANNEE_MAX_SPIN) return;
  const auto annee = static_cast<std::int32_t>(std::lround(v));
  const std::int32_t ecart = annee - AnneeDe(FDate);
  if (ecart == 0) return;
  // AjouterMois turns a 29 February into the 28th when the new year has none.
  SetDate(AjouterMois(FDate, 12 * ecart));
  FZone->RafraichirSiVisible();
  FSpinAnnee->update();
}

// Painting and the mouse -----------------------------------------------------------------

void TKVCustomMonthCalendar::Peindre(TCanvas& ACanvas)
{
  PreparerDocument();
  TypeDrawErrors erreurs = 0;
  FDocument->Draw(ACanvas, Rect(0, 0, FZone->width(), FZone->height()), 0, erreurs);
  // The line under the weekdays.
  for (THtmlContent* n : FDocument->FlatChildNodes())
    if (auto* b = dynamic_cast<THtmlBlock*>(n); b && b->BlockType() == hbTr)
    {
      // The first row met is that of the weekdays, which ConstruireHTML writes first, and the loop
      // stops there.
      const std::int32_t y = b->ZoneRect().Bottom;
      ACanvas.Pen().Color = EstModeSombre() ? CouleurHex(0x4B4B4B) : GRIS_CADRE;
      ACanvas.Pen().Width = 1;
      ACanvas.Pen().Style = psSolid;
      ACanvas.Polyline({TPoint{0, y}, TPoint{FZone->width(), y}});
      break;
    }
  if (FJourSurvole == 0) return;
  // The same number as in the cell's id. If the hovered day has left the grid, no cell matches and
  // no frame is drawn.
  const std::string id = std::to_string(static_cast<std::int64_t>(FJourSurvole.Valeur));
  for (THtmlContent* n : FDocument->FlatChildNodes())
    if (auto* b = dynamic_cast<THtmlBlock*>(n); b && b->BlockType() == hbTd && b->Id() == id)
    {
      ACanvas.Brush().Style = bsClear;
      ACanvas.Pen().Color = clHighlight;
      ACanvas.Pen().Width = 1;
      ACanvas.Rectangle(b->ZoneRect());
      break;
    }
}

TDateTime TKVCustomMonthCalendar::JourSous(std::int32_t AX, std::int32_t AY) const
{
  THtmlBlock* cellule = nullptr;
  if (!FDocument->HitTestBlock(AX, AY, Blocs({hbTd}), cellule) || !cellule) return 0;
  std::int64_t jour = 0;
  // The weekday headings are written without an id, so they give 0, as forbidden days do just
  // after: 0 means no day to choose.
  if (!LireEntier(cellule->Id(), jour) || jour == 0) return 0;
  return EstDateInterdite(static_cast<double>(jour)) ? TDateTime() : TDateTime(static_cast<double>(jour));
}

void TKVCustomMonthCalendar::SurvolSouris(std::int32_t AX, std::int32_t AY)
{
  THtmlBlock* cellule = nullptr;
  // Outside the cells the last hovered day is kept; over a heading or a forbidden day JourSous
  // gives 0 and the frame goes.
  if (!FDocument->HitTestBlock(AX, AY, Blocs({hbTd}), cellule) || !cellule) return;
  FJourSurvole = JourSous(AX, AY);
  FZone->Invalidate();
}

void TKVCustomMonthCalendar::RelacheSouris(std::int32_t AX, std::int32_t AY)
{
  const TDateTime jour = JourSous(AX, AY);
  if (jour == 0) return;
  // Set before the handler runs: the drop-down's handler calls CloseUp, which reads the date from
  // this calendar.
  SetDate(jour);
  if (FOnNumberClick) FOnNumberClick(this);
}

bool TKVCustomMonthCalendar::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FZone)
    switch (AEvenement->type())
    {
      case QEvent::MouseMove:
      {
        // The position is relative to the zone, and the document is drawn from the zone's own
        // corner, so it needs no conversion.
        const QPoint p = static_cast<QMouseEvent*>(AEvenement)->position().toPoint();
        SurvolSouris(p.x(), p.y());
        break;
      }
      case QEvent::MouseButtonRelease:
      {
        const QPoint p = static_cast<QMouseEvent*>(AEvenement)->position().toPoint();
        RelacheSouris(p.x(), p.y());
        break;
      }
      case QEvent::Leave:
        if (FJourSurvole != 0)
        {
          FJourSurvole = 0;
          FZone->Invalidate();
        }
        break;
      default: break;
    }
  return TKVCustomSkinPanel::eventFilter(AObjet, AEvenement);
}

void TKVCustomMonthCalendar::FocusSuivant(QWidget* ADepuis)
{
  // From the month the focus goes to the year if it is shown; from the year, or without one, it
  // goes to the month.
  if (ADepuis == FComboMois && FSpinAnnee->isVisible())
    FSpinAnnee->DonnerFocusEdition();
  else
    DonnerFocusSiPossible(FComboMois);
}

// A calendar on its own has nothing to close; the popup overrides this.
void TKVCustomMonthCalendar::ToucheFermeture(bool) {}

// ---------------------------------------------------------------------------------------
// TKVPopupMonthCalendar

TKVPopupMonthCalendar::TKVPopupMonthCalendar(TKVEditDateCalendar* AEdit) : TKVMonthCalendar(AEdit), FEdit(AEdit)
{
  // A window of its own above the field, never in the task bar.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFocusPolicy(Qt::StrongFocus);
  SetParentColor(false);
  SetColor(CouleurFondNeutre());
  DefinirBordure(1);
  hide();
}

TKVPopupMonthCalendar::~TKVPopupMonthCalendar() { CommencerDestruction(); }

void TKVPopupMonthCalendar::ToucheFermeture(bool AAccepter)
{
  if (FEdit && FEdit->Deroule()) FEdit->CloseUp(AAccepter);
}

bool TKVPopupMonthCalendar::event(QEvent* AEvenement)
{
  // Another window took the activation: closed without taking the date.
  if (AEvenement->type() == QEvent::WindowDeactivate && FEdit && FEdit->Deroule() && !EnEtat(csDestroying))
    FEdit->CloseUp(false);
  return TKVMonthCalendar::event(AEvenement);
}

void TKVPopupMonthCalendar::keyPressEvent(QKeyEvent* AEvenement)
{
  // A key that reaches the popup itself, Return included, closes it without taking the date; the
  // month and year fields are where Return accepts.
  AEvenement->accept();
  if (FEdit && FEdit->Deroule()) FEdit->CloseUp(false);
}

void TKVPopupMonthCalendar::contextMenuEvent(QContextMenuEvent* AEvenement) { AEvenement->accept(); }

void TKVPopupMonthCalendar::paintEvent(QPaintEvent* AEvenement)
{
  TKVMonthCalendar::paintEvent(AEvenement);
  // The thin border of the window.
  QPainter p(this);
  p.setPen(EnQColor(EstModeSombre() ? CouleurHex(0x4B4B4B) : GRIS_CADRE));
  p.setBrush(Qt::NoBrush);
  // With a one-pixel pen Qt draws the right and bottom sides one pixel past the rectangle, so it
  // is shrunk by one to keep them inside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------
// TKVEditDateCalendar

TKVEditDateCalendar::TKVEditDateCalendar(QWidget* AParent)
    : TKVCustomMaskEdit(AParent), FDateMin(EncoderDate(1900, 12, 31)), FDateMax(EncoderDate(2100, 12, 31))
{
  AppliquerStyleHook(this, "TKVEditDateCalendar");
  // The format and the separator must be known before SetDate writes the first text, which
  // SurChangement then parses.
  FormatsDateCourte(FFormat, FMasque, FTexteVide);
  std::string formatCourt;
  FormatDateCourteUtilisateur(formatCourt, FSeparateur);
  SetEditMask(FMasque);
  // Qt drops the blank character from the text it gives: a digit as blank would make typed
  // zeros vanish and an unfinished year look whole, so the blanks show as '_'.
  QString masqueQt = inputMask();
  // Removes a blank character the mask already names after its last ';', unless that ';' is
  // escaped and so belongs to the mask.
  if (const auto p = masqueQt.lastIndexOf(u';'); p > 0 && masqueQt.at(p - 1) != u'\\')
    masqueQt = masqueQt.left(p);
  setInputMask(masqueQt + QStringLiteral(";_"));
  SetButtonGlyph(QString(QChar(0xF073)).toStdString(), clNone);
  SetOnValidateEdit([this](TObject*, bool& AValide) { Valider(AValide); });
  connect(this, &QLineEdit::textChanged, this, [this] { SurChangement(); });
  SetDate(Aujourdhui());
}

TKVEditDateCalendar::~TKVEditDateCalendar()
{
  CommencerDestruction();
  // Cleared before the delete, so that an event of the popup on its way out finds the drop-down
  // closed and does not call CloseUp.
  FDeroule = false;
  delete FPopup;
  FPopup = nullptr;
}

// IGestionCalendrier -------------------------------------------------------------------

bool TKVEditDateCalendar::AjouterDateInterdite(TDateTime ADate) { return FDatesInterdites.Add(Jour(ADate)); }

bool TKVEditDateCalendar::AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin)
{
  bool r = false;
  // An open popup does not see the new days: DropDown hands the set over when it opens.
  for (TDateTime d = Jour(ADebut); d <= AFin; d += 1) r = FDatesInterdites.Add(d);
  return r;
}

void TKVEditDateCalendar::AjouterDatesInterdites(const std::vector<TDateTime>& ADates)
{
  for (TDateTime d : ADates) FDatesInterdites.Add(Jour(d));
}

void TKVEditDateCalendar::SetDateMin(TDateTime ADate)
{
  FDateMin = Jour(ADate);
  // A minimum past the maximum moves the maximum along, leaving a range of one day.
  if (FDateMax < FDateMin) FDateMax = FDateMin;
  if (FDate != 0 && FDate < FDateMin)
  {
    // With the flag set, the text SetDate writes does not run SurChangement, so this correction is
    // not treated as typing.
    const TDrapeau miseAJour(FMiseAJour);
    SetDate(FDateMin);
  }
}

void TKVEditDateCalendar::SetDateMax(TDateTime ADate)
{
  FDateMax = Jour(ADate);
  if (FDateMin > FDateMax) FDateMin = FDateMax;
  if (FDate != 0 && FDate > FDateMax)
  {
    const TDrapeau miseAJour(FMiseAJour);
    SetDate(FDateMax);
  }
}

void TKVEditDateCalendar::AjouterJourInterdit(TbsDaysOfWeek AJour)
{
  FJoursInterdits = static_cast<TbsDaysOfWeeks>(FJoursInterdits | (1u << AJour));
}

// Dates and texts ------------------------------------------------------------------------

std::string TKVEditDateCalendar::DateEnTexte(TDateTime ADate) const
{
  std::int32_t a, m, j;
  DecoderDate(ADate, a, m, j);
  std::string r;
  // Replaces yyyy, mm and dd by zero-filled numbers and copies the rest as it is: with dd/mm/yyyy,
  // 5 March 2024 gives 05/03/2024.
  for (std::size_t i = 0; i < FFormat.size();)
  {
    const char c = FFormat[i];
    if (c == 'y' && FFormat.compare(i, 4, "yyyy") == 0)
      r += Format("%.4d", {a}), i += 4;
    else if (c == 'm' && FFormat.compare(i, 2, "mm") == 0)
      r += Format("%.2d", {m}), i += 2;
    else if (c == 'd' && FFormat.compare(i, 2, "dd") == 0)
      r += Format("%.2d", {j}), i += 2;
    else
      r += c, ++i;
  }
  return r;
}

bool TKVEditDateCalendar::TexteEnDate(const std::string& ATexte, TDateTime& ADate) const
{
  std::vector<std::string> parties(1);
  for (char c : ATexte)
    if (c == FSeparateur)
      parties.emplace_back();
    else if (c != '_' && c != ' ')
      parties.back() += c;
  // An empty part passes this count but is refused by LireEntier below, so a date with a part
  // missing is not read.
  if (parties.size() != 3) return false;
  // The order of the parts is the display format's.
  std::int64_t valeurs[3] = {0, 0, 0};
  std::int32_t a = 0, m = 0, j = 0;
  const std::size_t pa = FFormat.find('y'), pm = FFormat.find('m'), pj = FFormat.find('d');
  for (std::size_t i = 0; i < 3; ++i)
    if (parties[i].size() > 4 || !LireEntier(parties[i], valeurs[i])) return false;
  auto rang = [](std::size_t APos, std::size_t AAutre1, std::size_t AAutre2) {
    // The number of other letters placed before this one is the index of its part: in dd/mm/yyyy
    // the positions are 0, 3 and 6, so the day is part 0, the month 1 and the year 2.
    return static_cast<std::size_t>(APos > AAutre1) + static_cast<std::size_t>(APos > AAutre2);
  };
  a = static_cast<std::int32_t>(valeurs[rang(pa, pm, pj)]);
  m = static_cast<std::int32_t>(valeurs[rang(pm, pa, pj)]);
  j = static_cast<std::int32_t>(valeurs[rang(pj, pa, pm)]);
  // A year of one or two digits: the century that puts it within 50 years of today.
  if (parties[rang(pa, pm, pj)].size() <= 2)
  {
    // In 2024 the pivot is 1974 and the century added first is 1900: 74 gives 1974, while 73 gives
    // 1973, below the pivot, and becomes 2073.
    const std::int32_t pivot = AnneeDe(Aujourdhui()) - 50;
    a += pivot / 100 * 100;
    if (a < pivot) a += 100;
  }
  if (!DateValide(a, m, j)) return false;
  ADate = EncoderDate(a, m, j);
  return true;
}

TDateTime TKVEditDateCalendar::CorrigerDate(TDateTime ADate, std::int32_t& ACode) const
{
  const TDateTime d = Jour(ADate);
  // ACode is set ahead of each test, so an early return leaves the number of the rule that failed:
  // 1 for the bounds, 2 for the weekday, 3 for the date itself, and 0 when the date is accepted.
  // Out of bounds, the nearer bound is returned; for a forbidden day, the current FDate, which may
  // be 0.
  ACode = 1;
  if (FDateMin != 0 && d < FDateMin) return FDateMin;
  if (FDateMax != 0 && d > FDateMax) return FDateMax;
  ACode = 2;
  if (JourDans(FJoursInterdits, JourDeSemaine(d))) return FDate;
  ACode = 3;
  if (FDatesInterdites.Contains(d)) return FDate;
  ACode = 0;
  return ADate;
}

bool TKVEditDateCalendar::AnneeIncomplete() const
{
  const std::size_t p = FFormat.find('y');
  if (p == std::string::npos) return false;
  std::int64_t annee = 0;
  // Uses displayText because text() drops the blanks, which would shift the positions. In
  // 05/03/20__ the year starts at 6 and reads 20, below 1900, so it counts as unfinished although
  // TexteEnDate would take it for a short year.
  return !LireEntier(SansBlancs(displayText().mid(static_cast<qsizetype>(p), 4)), annee) || annee < 1900;
}

bool TKVEditDateCalendar::SaisieVide() const
{
  // The all-zero text, the blank mask, an empty text.
  const std::string texte = SansBlancs(text());
  // While no date has been accepted yet, FDerniereDateValide is 0 and a text that cannot be used
  // counts as empty.
  return FDerniereDateValide == 0 || texte == FTexteVide ||
         texte.find_first_not_of(std::string(1, FSeparateur)) == std::string::npos;
}

void TKVEditDateCalendar::Afficher(const std::string& ATexte)
{
  // Setting an equal text would still move the cursor, so both forms of the current text are
  // compared first.
  if (text().toStdString() != ATexte && displayText().toStdString() != ATexte) setText(QString::fromStdString(ATexte));
}

// Typing ---------------------------------------------------------------------------------

void TKVEditDateCalendar::SurChangement()
{
  // Text written under FMiseAJour comes from this class and must not be handled as typing.
  if (FMiseAJour || EnEtat(csDestroying)) return;
  const std::string texte = text().toStdString();
  TDateTime date;
  // Stays at -1 when the text cannot be read, which leads to the format message below.
  std::int32_t code = -1;
  const bool lu = TexteEnDate(texte, date);
  if (lu) CorrigerDate(date, code);
  FRaison.clear();
  if (lu && code == 0)
  {
    AfficherInfo("");
    // The date reads well but its year is still being typed: FDate keeps its value until the year
    // is complete.
    if (AnneeIncomplete()) return;
    TDateTime nouvelle = date;
    if (FOnDateChanging) FOnDateChanging(this, FDate, nouvelle);
    const TDrapeau miseAJour(FMiseAJour);
    FDate = nouvelle;
    // Puts the text in full form, 5/03/2024 becoming 05/03/2024, and records the last valid date;
    // the flag keeps that write from coming back here.
    SetDate(nouvelle);
    if (FOnDateChange) FOnDateChange(this);
    return;
  }
  if (SaisieVide())
  {
    // false leaves the text as typed while the date goes to 0.
    EffacerDate(false);
    return;
  }
  std::string raison;
  switch (code)
  {
    case 1: raison = Format(LoadResString(KVCalendar_RS_BadRange), {DateEnTexte(FDateMin), DateEnTexte(FDateMax)}); break;
    case 2:
      raison = Format(LoadResString(KVCalendar_RS_ForbiddenDOW), {ParametresRegionaux()->NomsJoursLongs[JourDeSemaine(date)]});
      break;
    case 3: raison = LoadResString(KVCalendar_RS_ForbiddenDate); break;
    default: raison = LoadResString(KVCalendar_RS_BadFormat);
  }
  // Kept for keyPressEvent, which shows it again. FDate is not changed on this path, so Valider
  // can put it back in the text.
  FRaison = raison;
  AfficherInfo(raison);
}

void TKVEditDateCalendar::EffacerDate(bool AForcerTexte)
{
  const TDrapeau miseAJour(FMiseAJour);
  TDateTime nouvelle = 0;
  // The handler receives 0 as the proposed date and may replace it; a non-zero answer is shown and
  // becomes the date.
  if (FOnDateChanging) FOnDateChanging(this, FDate, nouvelle);
  if (nouvelle != 0)
    Afficher(DateEnTexte(nouvelle));
  else if (AForcerTexte)
    setText(QString());
  FDate = nouvelle;
  if (FOnDateChange) FOnDateChange(this);
}

void TKVEditDateCalendar::SetDate(TDateTime ADate)
{
  TDateTime d = ADate;
  std::int32_t code = 0;
  if (d != 0)
  {
    const TDateTime corrigee = CorrigerDate(d, code);
    // A date out of bounds becomes the nearer bound and a forbidden one the current date; if there
    // is none, d becomes 0 and the field is erased.
    if (code != 0) d = corrigee;
  }
  if (d == 0)
  {
    EffacerDate(true);
    return;
  }
  // Stored before the text is written: outside FMiseAJour, a changed text runs SurChangement,
  // which raises the date events.
  FDate = d;
  FDerniereDateValide = d;
  Afficher(DateEnTexte(d));
}

void TKVEditDateCalendar::SetTodayDefault(bool AValeur)
{
  FTodayDefault = AValeur;
  if (AValeur) SetDate(Aujourdhui());
}

void TKVEditDateCalendar::SetPersonnalisationCalendrier(const TRef<IPersonnalisationCalendrier>& APersonnalisation)
{
  FPersonnalisation = APersonnalisation;
  if (!FPersonnalisation) return;
  FPersonnalisation->Initialiser(this);
  double facteur = 1.5;
  bool cadrer = false, griser = false;
  // The options stay in these locals: the popup asks for its own when DropDown gives it the
  // customisation.
  FPersonnalisation->DonnerOptions(facteur, cadrer, griser);
}

void TKVEditDateCalendar::Valider(bool& AValide)
{
  TDateTime date;
  std::int32_t code = -1;
  if (TexteEnDate(text().toStdString(), date)) CorrigerDate(date, code);
  // The answer is always yes: a text that does not hold is replaced below instead of being
  // refused.
  AValide = true;
  if (code == 0 && !AnneeIncomplete()) return;
  // Anything else: the last date again, and nothing for the mask to refuse.
  const TDrapeau miseAJour(FMiseAJour);
  if (FDate != 0)
    setText(QString::fromStdString(DateEnTexte(FDate)));
  else
    setText(QString());
  AfficherInfo("");
}

void TKVEditDateCalendar::keyPressEvent(QKeyEvent* AEvent)
{
  // While the calendar is open, a key typed in the field cancels it and is not entered.
  if (FDeroule)
  {
    AEvent->accept();
    CancelDropDown();
    return;
  }
  // The edit closes the tip after each key; the reason this key's text gave stays shown.
  FRaison.clear();
  TKVCustomMaskEdit::keyPressEvent(AEvent);
  if (!FRaison.empty()) AfficherInfo(FRaison);
}

// The drop-down ------------------------------------------------------------------------

void TKVEditDateCalendar::ButtonClick()
{
  TKVCustomMaskEdit::ButtonClick();
  DropDown();
}

void TKVEditDateCalendar::LibererPopup()
{
  if (!FPopup) return;
  FPopup->hide();
  // Deferred because an event of the popup may still be in progress; the pointer is cleared at
  // once so that DropDown can build a new one.
  FPopup->deleteLater();
  FPopup = nullptr;
}

void TKVEditDateCalendar::DropDown()
{
  if (EnEtat(csDesigning) || FDeroule) return;
  FDeroule = true;
  // A popup closed a moment ago may still be waiting for its posted release.
  LibererPopup();
  FPopup = new TKVPopupMonthCalendar(this);
  FPopup->SetOnNumberClick([this](TObject*) { CloseUp(true); });
  FPopup->SetTodayDefault(false);
  // The bounds come first, since the dates set further down are clamped to them.
  FPopup->SetRange(FDateMin, FDateMax, FDerniereDateValide != 0 ? FDerniereDateValide : Aujourdhui());
  FPopup->SetJoursInterdits(FJoursInterdits);
  FPopup->SetPersonnalisationCalendrier(FPersonnalisation);
  FPopup->SetDatesInterdites(FDatesInterdites);
  FPopup->SetModeAffichageMois(FModeAffichageMois);
  FPopup->SetFirstDayOfWeek(FPremierJour);
  FPopup->Font().SetSize(Font().Size());
  FPopup->AppliquerFont();
  if (FTodayDefault)
    FPopup->SetTodayDefault(true);
  else
  {
    std::int32_t code = 0;
    if (FDate != 0) CorrigerDate(FDate, code);
    // The field's date is shown if the rules still accept it; otherwise the popup opens on today,
    // within the bounds.
    FPopup->SetDate(FDate != 0 && code == 0 ? FDate : Aujourdhui());
  }

  // The final size is needed before the position is worked out.
  FPopup->Disposer();
  const QPoint origine = mapToGlobal(QPoint(0, 0));
  const TRect travail = Ecran::ZoneTravail(this);
  std::int32_t x = origine.x();
  std::int32_t y = origine.y() + height();
  // Past the right of the work area, the popup lines up with the field's right side: a field at
  // 1800, 120 wide, and a popup 250 wide on an area ending at 1920 give x = 1670.
  if (x + FPopup->width() > travail.Right) x = origine.x() + width() - FPopup->width();
  if (y + FPopup->height() > travail.Bottom) y = origine.y() - FPopup->height();
  FPopup->move(x, y);
  FPopup->show();
  FPopup->activateWindow();
  FPopup->Zone()->Invalidate();
  FPopup->setFocus(Qt::PopupFocusReason);

  TDateTime date;
  std::int32_t code = -1;
  if (TexteEnDate(text().toStdString(), date)) CorrigerDate(date, code);
  // An acceptable date in the text becomes the last valid one, which SaisieVide looks at.
  if (code == 0) FDerniereDateValide = date;
}

void TKVEditDateCalendar::CloseUp(bool AAccept)
{
  if (!FDeroule) return;
  // Cleared before anything else: hiding the popup can deactivate it, and its event handler would
  // otherwise call CloseUp again.
  FDeroule = false;
  if (FPopup) FPopup->hide();
  // Runs before the chosen date is taken, so the handler still finds the old one in the field.
  if (FOnCloseUp) FOnCloseUp(this);
  if (AAccept && FPopup) SetDate(FPopup->Date());
  // Posted rather than done here, because a click arrives from within the popup's own mouse
  // handling, which must finish before the popup is freed.
  PosterMessage(MSG_LIBERER_CALENDRIER);
  if (QWidget* fenetre = window()) fenetre->activateWindow();
  DonnerFocusSiPossible(this);
}

void TKVEditDateCalendar::CancelDropDown()
{
  // Keys typed in the field come this way; closings started by the popup call CloseUp directly and
  // do not raise FOnCancel.
  if (FOnCancel) FOnCancel(this);
  CloseUp(false);
}

void TKVEditDateCalendar::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // If the calendar was opened again before the message arrived, FPopup is the new window and must
  // stay; DropDown has already released the former one.
  if (AMessage == MSG_LIBERER_CALENDRIER && !FDeroule)
    LibererPopup();
  TKVCustomMaskEdit::SurMessage(AMessage, AParametre);
}
