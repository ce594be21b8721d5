// The calendar's customisation: the days of the week, the months shown, the look of a
// marked date, the calendar's restriction interface and the personalisation object a
// caller gives a calendar to restrict it and mark its days.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/Interfaces.h"
#include "framework/core/TypeDateTime.h"
#include "platform/gui/Graphiques.h"

enum TbsDaysOfWeek : std::uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// A set of weekdays: bit (1 << day).
using TbsDaysOfWeeks = std::uint8_t;
// A calendar year, or every month between the minimum and maximum dates.
enum TypeModeAffichageMois : std::uint8_t { MAM_AnneeCivile, MAM_TousEntreMinEtMax };

struct TypeStyleDateMarquees
{
  TFontStyles FontStyles = {};
  TColor FontCouleur = clBlack;
  TColor CouleurBordure = clNone;
  std::int32_t LargeurBordure = 0;
};

// The marked dates of a calendar and their look.
using TDatesMarquees = std::map<TDateTime, TypeStyleDateMarquees>;

// What a calendar or a date edit lets a personalisation object restrict.
class IGestionCalendrier : public virtual IInterface
{
public:
  KV_INTERFACE("{8ED1C7BE-EA83-47CD-B60F-952B7C235967}")
  // The day (time dropped) becomes forbidden; true when it was not already.
  virtual bool AjouterDateInterdite(TDateTime ADate) = 0;
  // Every day from ADebut's to AFin; the answer of the last day added.
  virtual bool AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) = 0;
  virtual void AjouterDatesInterdites(const std::vector<TDateTime>& ADates) = 0;
  virtual void SetDateMin(TDateTime ADate) = 0;
  virtual void SetDateMax(TDateTime ADate) = 0;
  virtual void SetModeAffichageMois(TypeModeAffichageMois AMode) = 0;
  virtual void AjouterJourInterdit(TbsDaysOfWeek AJour) = 0;

protected:
  ~IGestionCalendrier() = default;
};

// Supplied by the calendar's user (the console has none of its own).
class IPersonnalisationCalendrier : public virtual IInterface
{
public:
  KV_INTERFACE("{1FA92DA2-BDFF-4448-9CE2-A1A3DE819E3C}")
  // When given to a calendar: forbidden dates and bounds through AGestion.
  virtual void Initialiser(IGestionCalendrier* AGestion) = 0;
  // The look of the marked days of the grid shown, from ADebut to AFin.
  virtual void RemplirDatesMarquees(TDateTime ADebut, TDateTime AFin, TDatesMarquees& ADates,
                                    const TypeStyleDateMarquees& AStyleDefaut) = 0;
  // After Initialiser: the width factor and the two display flags, changed in place.
  virtual void DonnerOptions(double& AFacteurLargeur, bool& ACadrerJours, bool& AGriserJoursPasses) = 0;

protected:
  ~IPersonnalisationCalendrier() = default;
};
