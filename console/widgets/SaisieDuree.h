// The in-place duration and hour input: a field over a rectangle of a control (a list
// cell) where a duration or an hour of the day is typed, parsed and checked against its
// bounds by TSaisieHoraire; an invalid text is reported and the input goes on. Durations
// and hours are Doubles in days; the undefined duration is the quiet NaN whose bits are
// FFF8000000000000, recognised bit for bit. Main thread only.
#pragma once

#include <string>

#include "console/framework/Type_OptionSaisieDuree.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "console/widgets/Saisies.h"

KV_RESOURCESTRING(SaisieDuree_RS_FormatInvalide, "La valeur saisie n'a pas le format attendu")
KV_RESOURCESTRING(SaisieDuree_RS_HeureErreurMinMax_SS, "L'heure doit être comprise entre %s et %s")
KV_RESOURCESTRING(SaisieDuree_RS_DureeErreurMinMax_SS, "La durée doit être comprise entre %s et %s.")

double DureeIndefinie();
bool EstDureeIndefinie(double ADuree);

class TChampsSaisieDuree : public TKVEdit, public TChampsSaisieBase, public virtual IControleDynamiqueSaisie
{
  KV_CLASSE(TChampsSaisieDuree, TKVEdit)
  KV_INTERFACES(IControleDynamiqueSaisie)
  TChampsSaisieDuree(QWidget* AOwner, const TRect& ARect, double ADureeMin, double ADureeMax, double ADureeSequence,
                     TypeOptionsSaisieDuree AOptions);

  bool EnSaisie() override { return isVisible(); }
  QWidget* Handle() override { return this; }
  bool EstVide() override { return text().isEmpty(); }

  bool Heure() const { return FOptions.Contient(SD_TraitementHeure); }
  bool VideAutorise() const
  {
    return FOptions.Contient(SD_AutoriserValeurVide) || FOptions.Contient(SD_AutoriserValeurIndefinie);
  }
  double DureeMin() const { return FDureeMin; }
  double DureeMax() const { return FDureeMax; }
  double DureeSequence() const { return FDureeSequence; }
  TypeOptionsSaisieDuree Options() const { return FOptions; }

  // The text of a value as the field shows it first.
  std::string TexteInitial(double ADuree) const;
  // An empty text allowed gives esAucune; any other goes through TSaisieHoraire, which
  // writes the value read into ADuree.
  TSaisieHoraire::TypeErreurSaisieHoraire ValiderDuree(double& ADuree) const;
  // The message of a refused text, shown at once.
  void SignalerErreurDuree(TSaisieHoraire::TypeErreurSaisieHoraire AErreur) const;

protected:
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  std::string TexteBorne(double ABorne) const;

  double FDureeMin, FDureeMax, FDureeSequence;
  TypeOptionsSaisieDuree FOptions;
};

// True when a value was entered; otherwise (and for an empty text) ADuree is the undefined
// duration with SD_AutoriserValeurIndefinie, else 0. Leaves an input in progress instead of
// opening when there is one.
bool OuvrirSaisieDuree(QWidget* AParent, const TRect& ARect, double ADureeMin, double ADureeMax, double ADureeSequence,
                       TypeToucheDeValidation& AToucheValidation, double& ADuree, TypeOptionsSaisieDuree AOptions);
// An hour of the day (0 included, 24:00 excluded); ATexte its "hh:nn" text, whatever the result.
bool SaisirHeure(QWidget* AParent, const TRect& ARect, TypeToucheDeValidation& AToucheValidation, double& AHeure,
                 std::string& ATexte);
bool SaisirHeureSurControle(IControleFacadeEdition* AControle, TypeToucheDeValidation& AToucheValidation,
                            double& AHeure, std::string& ATexte);
