// The month calendar and the date edit. The calendar is a skinned panel: a month selector
// and a year selector in a header, and below it the days of the month as an HTML table
// that the HTML engine lays out, paints and hit-tests (six rows of seven days, the first
// column the first day of the week). The date edit is a masked edit for one date in the
// locale's short date order, checked against its bounds, forbidden weekdays and forbidden
// dates as it is typed (the reason shown in the edit's tip), with a button that drops a
// calendar under the field. Both take their restrictions from a personalisation object
// through IGestionCalendrier. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "console/ui/panels/I_PersonnalisationCalendrier.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"
#include "framework/database/TypeListe.h"

KV_RESOURCESTRING(KVCalendar_RS_BadFormat, "Ce format de date n'est pas valide")
KV_RESOURCESTRING(KVCalendar_RS_BadRange, "La date doit être comprise entre %s et %s")
KV_RESOURCESTRING(KVCalendar_RS_ForbiddenDOW, "Ce jour de la semaine (%s) n'est pas autorisé")
KV_RESOURCESTRING(KVCalendar_RS_ForbiddenDate, "Cette date ne fait pas partie des dates autorisées")

class THtmlDocument;
class TKVDrawingZone;
class TKVCustomMonthCalendar;
class TKVEditDateCalendar;

// Civil dates on TDateTime day numbers (0 is 30/12/1899), proleptic Gregorian.
namespace Calendrier
{
TDateTime EncoderDate(std::int32_t AAnnee, std::int32_t AMois, std::int32_t AJour);
void DecoderDate(TDateTime ADate, std::int32_t& AAnnee, std::int32_t& AMois, std::int32_t& AJour);
bool DateValide(std::int32_t AAnnee, std::int32_t AMois, std::int32_t AJour);
std::int32_t JoursDuMois(std::int32_t AAnnee, std::int32_t AMois);
std::int32_t AnneeDe(TDateTime ADate);
// Ordinal 0 for Sunday.
TbsDaysOfWeek JourDeSemaine(TDateTime ADate);
// The day kept, or the last day of a shorter month; the time of day kept.
TDateTime AjouterMois(TDateTime ADate, std::int32_t AMois);
TDateTime PremierDuMois(TDateTime ADate);
TDateTime Aujourdhui();
inline TDateTime Jour(TDateTime ADate) { return static_cast<double>(static_cast<std::int64_t>(ADate.Valeur)); }
}  // namespace Calendrier

// A set of weekdays, bit (1 << day).
constexpr TbsDaysOfWeeks JoursDeSemaine(std::initializer_list<TbsDaysOfWeek> AJours)
{
  TbsDaysOfWeeks r = 0;
  for (TbsDaysOfWeek j : AJours) r = static_cast<TbsDaysOfWeeks>(r | (1u << j));
  return r;
}
constexpr bool JourDans(TbsDaysOfWeeks AJours, TbsDaysOfWeek AJour) { return (AJours & (1u << AJour)) != 0; }

using TDatesInterdites = TypeEnsemble<TDateTime>;

// The month selector: Tab goes to the year, Enter and Escape close a drop-down calendar.
class TComboCalendar : public TKVComboBox
{
  KV_CLASSE(TComboCalendar, TKVComboBox)
  TComboCalendar(TKVCustomMonthCalendar* ACalendrier, QWidget* AParent);
  ~TComboCalendar() override;

protected:
  bool event(QEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;

private:
  TKVCustomMonthCalendar* FCalendrier;
};

// The year selector: the same keys as the month selector.
class TSpinEditCalendar : public TKVSpinEdit
{
  KV_CLASSE(TSpinEditCalendar, TKVSpinEdit)
  TSpinEditCalendar(TKVCustomMonthCalendar* ACalendrier, QWidget* AParent);
  ~TSpinEditCalendar() override;
  void ToucheValidation(int AKey) override;

private:
  TKVCustomMonthCalendar* FCalendrier;
};

class TKVCustomMonthCalendar : public TKVCustomSkinPanel, public virtual IGestionCalendrier
{
  KV_CLASSE(TKVCustomMonthCalendar, TKVCustomSkinPanel)
  KV_INTERFACES(IGestionCalendrier)

  explicit TKVCustomMonthCalendar(QWidget* AParent = nullptr);
  ~TKVCustomMonthCalendar() override;

  // IGestionCalendrier
  bool AjouterDateInterdite(TDateTime ADate) override;
  bool AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) override;
  void AjouterDatesInterdites(const std::vector<TDateTime>& ADates) override;
  void SetDateMin(TDateTime ADate) override;
  void SetDateMax(TDateTime ADate) override;
  void SetModeAffichageMois(TypeModeAffichageMois AMode) override;
  void AjouterJourInterdit(TbsDaysOfWeek AJour) override;

  TDateTime Date() const { return FDate; }
  // Clamped into the bounds that are set (0: none).
  void SetDate(TDateTime ADate);
  TDateTime DateMin() const { return FDateMin; }
  TDateTime DateMax() const { return FDateMax; }
  // The bounds become the smaller and the larger day of the two, the date is clamped in.
  void SetRange(TDateTime AMin, TDateTime AMax, TDateTime ADate);
  TypeModeAffichageMois ModeAffichageMois() const { return FModeAffichageMois; }
  TbsDaysOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(TbsDaysOfWeek AJour);
  bool TodayDefault() const { return FTodayDefault; }
  void SetTodayDefault(bool AValeur);
  bool BoldDays() const { return FBoldDays; }
  void SetBoldDays(bool AValeur);
  TbsDaysOfWeeks JoursInterdits() const { return FJoursInterdits; }
  void SetJoursInterdits(TbsDaysOfWeeks AJours);
  void SetDatesInterdites(const TDatesInterdites& ADates);
  void SetPersonnalisationCalendrier(const TRef<IPersonnalisationCalendrier>& APersonnalisation);
  void SetOnNumberClick(TNotifyEvent AEvenement) { FOnNumberClick = std::move(AEvenement); }
  double FacteurLargeur() const { return FFacteurLargeur; }

  // Before DateMin, after DateMax (each when set), on a forbidden weekday or a forbidden date.
  bool EstDateInterdite(TDateTime ADate) const;
  // The date of cell 0..41 of the grid of the month of Date, row by row.
  TDateTime DateCase(std::int32_t ACase) const;
  // The HTML of the grid as it is painted.
  std::string ConstruireHTML() const;
  // The size from the measured table; the selectors in the header.
  void Disposer();
  // The first days of the months the month selector offers.
  const std::vector<TDateTime>& Mois() const { return FMois; }
  // The index of a month's first day in the list; -1 before it, its size after it.
  std::int32_t PositionMois(TDateTime APremier) const;

  TComboCalendar* ComboMois() const { return FComboMois; }
  TSpinEditCalendar* SpinAnnee() const { return FSpinAnnee; }
  TKVDrawingZone* Zone() const { return FZone; }
  THtmlDocument& Document() const { return *FDocument; }
  // The day whose cell shows the hover frame; 0 for none.
  TDateTime JourSurvole() const { return FJourSurvole; }
  const TDatesMarquees& DatesMarquees() const { return FDatesMarquees; }
  std::int32_t HauteurEntete() const { return FHauteurEntete; }
  // The frame drawn around a drop-down calendar; 0 otherwise.
  std::int32_t Bordure() const { return FBordure; }

  // Tab between the selectors; Enter (AAccepter) and Escape from them.
  void FocusSuivant(QWidget* ADepuis);
  virtual void ToucheFermeture(bool AAccepter);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void PremiereCreationFenetre() override;
  void DoPostInitSkinData(TKVSkinData* ASkinData) override;
  void DefinirBordure(std::int32_t ABordure) { FBordure = ABordure; }

private:
  // Months list, selection, year selector and repaint after a date or bound change.
  void Rafraichir();
  // True when the list changed.
  bool RemplirMois();
  void SurChangementMois();
  void SurChangementAnnee();
  void Peindre(TCanvas& ACanvas);
  void PreparerDocument();
  void SurvolSouris(std::int32_t AX, std::int32_t AY);
  void RelacheSouris(std::int32_t AX, std::int32_t AY);
  // The enabled day of the cell under the point, or 0.
  TDateTime JourSous(std::int32_t AX, std::int32_t AY) const;
  void AttacherAnnee(bool AAttacher);
  void PlacerZone();

  std::unique_ptr<THtmlDocument> FDocument;
  std::string FHTMLDocument;  // the source the document holds
  TKVDrawingZone* FZone;
  TComboCalendar* FComboMois;
  TSpinEditCalendar* FSpinAnnee;
  std::vector<TDateTime> FMois;
  TDatesInterdites FDatesInterdites;
  TDatesMarquees FDatesMarquees;
  TRef<IPersonnalisationCalendrier> FPersonnalisation;
  double FFacteurLargeur = 1.5;
  bool FCadrerJours = false;
  bool FGriserJoursPasses = false;
  TDateTime FDate;
  TDateTime FDateMin;
  TDateTime FDateMax;
  TypeModeAffichageMois FModeAffichageMois = MAM_AnneeCivile;
  TbsDaysOfWeek FFirstDayOfWeek = Mon;
  TbsDaysOfWeeks FJoursInterdits = 0;
  bool FTodayDefault = true;
  bool FBoldDays = false;
  std::int32_t FHauteurEntete = 0;
  std::int32_t FBordure = 0;
  TDateTime FJourSurvole;
  TNotifyEvent FOnNumberClick;
};

class TKVMonthCalendar : public TKVCustomMonthCalendar
{
  KV_CLASSE(TKVMonthCalendar, TKVCustomMonthCalendar)
  using TKVCustomMonthCalendar::TKVCustomMonthCalendar;
};

// The calendar dropped under a date edit: a frameless tool window that closes when it
// loses the activation or a key reaches it.
class TKVPopupMonthCalendar : public TKVMonthCalendar
{
  KV_CLASSE(TKVPopupMonthCalendar, TKVMonthCalendar)
  explicit TKVPopupMonthCalendar(TKVEditDateCalendar* AEdit);
  ~TKVPopupMonthCalendar() override;
  TKVEditDateCalendar* Edit() const { return FEdit; }
  void ToucheFermeture(bool AAccepter) override;

protected:
  bool event(QEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  TKVEditDateCalendar* FEdit;
};

class TKVEditDateCalendar : public TKVCustomMaskEdit, public virtual IGestionCalendrier
{
  KV_CLASSE(TKVEditDateCalendar, TKVCustomMaskEdit)
  KV_INTERFACES(IGestionCalendrier)
  using TOnDateChanging = std::function<void(TObject* ASender, TDateTime AOldDate, TDateTime& ANewDate)>;

  // The private message that frees a closed drop-down.
  static constexpr std::uint32_t MSG_LIBERER_CALENDRIER = 13312;

  explicit TKVEditDateCalendar(QWidget* AParent = nullptr);
  ~TKVEditDateCalendar() override;

  // IGestionCalendrier
  bool AjouterDateInterdite(TDateTime ADate) override;
  bool AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) override;
  void AjouterDatesInterdites(const std::vector<TDateTime>& ADates) override;
  void SetDateMin(TDateTime ADate) override;
  void SetDateMax(TDateTime ADate) override;
  void SetModeAffichageMois(TypeModeAffichageMois AMode) override { FModeAffichageMois = AMode; }
  void AjouterJourInterdit(TbsDaysOfWeek AJour) override;

  // 0: no date.
  TDateTime GetDate() const { return FDate; }
  void SetDate(TDateTime ADate);
  TDateTime DateMin() const { return FDateMin; }
  TDateTime DateMax() const { return FDateMax; }
  bool TodayDefault() const { return FTodayDefault; }
  void SetTodayDefault(bool AValeur);
  TbsDaysOfWeeks JoursInterdits() const { return FJoursInterdits; }
  void SetJoursInterdits(TbsDaysOfWeeks AJours) { FJoursInterdits = AJours; }
  TypeModeAffichageMois ModeAffichageMois() const { return FModeAffichageMois; }
  void SetPersonnalisationCalendrier(const TRef<IPersonnalisationCalendrier>& APersonnalisation);
  void SetOnDateChange(TNotifyEvent AEvenement) { FOnDateChange = std::move(AEvenement); }
  void SetOnDateChanging(TOnDateChanging AEvenement) { FOnDateChanging = std::move(AEvenement); }
  void SetOnCloseUp(TNotifyEvent AEvenement) { FOnCloseUp = std::move(AEvenement); }
  void SetOnCancel(TNotifyEvent AEvenement) { FOnCancel = std::move(AEvenement); }

  // The display format ("dd/mm/yyyy" form), the library's edit mask and the all-zero text.
  const std::string& FormatAffichage() const { return FFormat; }
  const std::string& TexteVide() const { return FTexteVide; }
  std::string DateEnTexte(TDateTime ADate) const;
  // False when the text is no calendar date in the display order.
  bool TexteEnDate(const std::string& ATexte, TDateTime& ADate) const;
  // The date itself (code 0), or the bound passed (1), or the current date for a forbidden
  // weekday (2) or a forbidden date (3).
  TDateTime CorrigerDate(TDateTime ADate, std::int32_t& ACode) const;

  void DropDown();
  void CloseUp(bool AAccept);
  void CancelDropDown();
  bool Deroule() const { return FDeroule; }
  // The drop-down, shown or closed and not yet freed; nullptr otherwise.
  TKVPopupMonthCalendar* Popup() const { return FPopup; }

  void ButtonClick() override;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  void SurChangement();
  // The date offered as 0 to OnDateChanging; the blank mask unless it gives one.
  void EffacerDate(bool AForcerTexte);
  bool AnneeIncomplete() const;
  bool SaisieVide() const;
  // The text a date or its absence shows.
  void Afficher(const std::string& ATexte);
  void Valider(bool& AValide);
  void LibererPopup();

  std::string FFormat, FMasque, FTexteVide;
  std::string FRaison;  // why the text typed last is refused
  char FSeparateur = '/';
  TDateTime FDate;
  TDateTime FDerniereDateValide;
  TDatesInterdites FDatesInterdites;
  TbsDaysOfWeek FPremierJour = Mon;
  TDateTime FDateMin;
  TDateTime FDateMax;
  TbsDaysOfWeeks FJoursInterdits = 0;
  TypeModeAffichageMois FModeAffichageMois = MAM_AnneeCivile;
  TRef<IPersonnalisationCalendrier> FPersonnalisation;
  bool FTodayDefault = false;
  bool FMiseAJour = false;
  bool FDeroule = false;
  TKVPopupMonthCalendar* FPopup = nullptr;  // a child window of the field
  TNotifyEvent FOnDateChange, FOnCloseUp, FOnCancel;
  TOnDateChanging FOnDateChanging;
};
