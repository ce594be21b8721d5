/*
 * Runs an in-place duration input as a blocking call: OuvrirSaisieDuree puts a TChampsSaisieDuree
 * over the rectangle, then handles messages one by one until the input state held by
 * TSingletonGestionSaisies leaves esInit. The field turns the value into text, filters keys and
 * checks what was typed; the loop decides whether a refused text is typed again or cancels the
 * input. The value comes back through ADuree, and the field is destroyed before the call returns.
 * The hour functions are the same input with bounds of 0 and 1 day.
 */
#include "console/widgets/SaisieDuree.h"

#include <QPointer>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "console/framework/Duree.h"
#include "console/framework/Times.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/I_ControleFacadeEdition.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"

KV_CLASSE_IMPL(TChampsSaisieDuree)

namespace
{
constexpr std::uint64_t cBitsDureeIndefinie = 0xFFF8000000000000ULL;
// Days; beyond, the bounds are brought back.
constexpr double cDureeLimite = 20000.0;

// A sequence that comes to 0 minutes counts as none; TexteInitial and TexteBorne test this before
// dividing by it.
bool SansSequence(double ADureeSequence) { return DureeEnMinutes(ADureeSequence) == 0; }
}  // namespace

double DureeIndefinie() { return std::bit_cast<double>(cBitsDureeIndefinie); }

// A NaN is never equal to itself, so == could not find it. Comparing bits also tells it from NaNs
// produced by a calculation with other bits.
bool EstDureeIndefinie(double ADuree) { return std::bit_cast<std::uint64_t>(ADuree) == cBitsDureeIndefinie; }

TChampsSaisieDuree::TChampsSaisieDuree(QWidget* AOwner, const TRect& ARect, double ADureeMin, double ADureeMax,
                                       double ADureeSequence, TypeOptionsSaisieDuree AOptions)
    : TKVEdit(AOwner), FDureeMin(ADureeMin), FDureeMax(ADureeMax), FDureeSequence(ADureeSequence), FOptions(AOptions)
{
  SetBorderStyle(bsEditNone);
  setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  // An inverted rectangle gives a height of 0 rather than a negative one.
  setFixedHeight(std::max(0, ARect.Height()));
  PreparerChamp(*this);
  // Enter or Tab; an empty text is never held back here (VideAutorise decides later).
  SetFonctionTouche(ToucheValidationRetourTab);
  SetObligatoire(false);
}

// The order of the tests is the priority of the options. The undefined value comes first, as it
// cannot be divided or turned into minutes; then the count of sequences, hundredths, hour of the
// day and plain duration. With a sequence of 0.125 day, 0.5 day shows as 4 with two decimals; with
// a zero sequence the next options decide.
std::string TChampsSaisieDuree::TexteInitial(double ADuree) const
{
  if (FOptions.Contient(SD_AutoriserValeurIndefinie) && EstDureeIndefinie(ADuree)) return {};
  if (FOptions.Contient(SD_EnSequence) && !SansSequence(FDureeSequence))
    return Format("%.2f", {ADuree / FDureeSequence});
  if (FOptions.Contient(SD_EnCentieme))
    return TCustomTime::HeureEnChaine(TCustomTime::MinuteToCentihour(DureeEnMinutes(ADuree)), true, true, "");
  if (Heure()) return TCustomTime::FormatHeure(ADuree);
  return TCustomTime::MinuteToString(DureeEnMinutes(ADuree), false);
}

TSaisieHoraire::TypeErreurSaisieHoraire TChampsSaisieDuree::ValiderDuree(double& ADuree) const
{
  const std::string texte = text().toStdString();
  // ADuree is left as it was here; OuvrirSaisieDuree gives the empty text its value once the input
  // ends.
  if (texte.empty() && VideAutorise()) return TSaisieHoraire::esAucune;
  TypeDuree lue = ADuree;
  const auto r = TSaisieHoraire::ValiderSaisie(texte, FOptions, FDureeMin, FDureeMax, FDureeSequence, lue);
  // Written back even when the text is refused, so ADuree means something only with esAucune.
  ADuree = lue;
  return r;
}

// Writes a bound in the unit being typed, so that the message can be compared with the field: a
// bound of 1 day with a sequence of 0.25 is given as 4.
std::string TChampsSaisieDuree::TexteBorne(double ABorne) const
{
  if (FOptions.Contient(SD_EnSequence))
  {
    // A zero sequence has no count to show: the bound as a duration instead.
    if (SansSequence(FDureeSequence)) return TCustomTime::MinuteToString(DureeEnMinutes(ABorne), false);
    return Format("%n", {ABorne / FDureeSequence});
  }
  if (FOptions.Contient(SD_EnCentieme))
    return TCustomTime::CentihourToString(TCustomTime::MinuteToCentihour(DureeEnMinutes(ABorne)), false);
  return TCustomTime::MinuteToString(DureeEnMinutes(ABorne), false);
}

void TChampsSaisieDuree::SignalerErreurDuree(TSaisieHoraire::TypeErreurSaisieHoraire AErreur) const
{
  std::string message;
  switch (AErreur)
  {
    case TSaisieHoraire::esFormatInvalide: message = LoadResString(SaisieDuree_RS_FormatInvalide); break;
    case TSaisieHoraire::esDureeHorsLimite:
      message = Format(LoadResString(Heure() ? SaisieDuree_RS_HeureErreurMinMax_SS : SaisieDuree_RS_DureeErreurMinMax_SS),
                       {TexteBorne(FDureeMin), TexteBorne(FDureeMax)});
      break;
    // Any other result, esAucune included, shows nothing.
    default: return;
  }
  // An information message without title, shown at once (option 1).
  AfficherMessageSimple(message, {}, GMS_Information, BMS_Ok, 1);
}

// The field's own keys stop here, so Tab does not reach Qt's focus handling and nothing goes on to
// the parent. Only a press acts; the other key events are accepted without effect.
bool TChampsSaisieDuree::event(QEvent* AEvent)
{
  if (QKeyEvent* touche = ToucheDuChamp(AEvent))
  {
    if (AEvent->type() == QEvent::KeyPress) keyPressEvent(touche);
    AEvent->accept();
    return true;
  }
  return TKVEdit::event(AEvent);
}

void TChampsSaisieDuree::keyPressEvent(QKeyEvent* AEvent)
{
  if (GererToucheSaisie(*this, AEvent, text().isEmpty())) return;
  // With both options the text is a decimal count, so letters and colons are dropped as they are
  // typed. Pasted text does not pass this filter and is judged by ValiderDuree.
  if (FOptions.Contient(SD_EnCentieme) && FOptions.Contient(SD_EnSequence))
  {
    const char16_t c = CaractereDeTouche(AEvent);
    const std::string decimal = ParametresRegionaux()->SeparateurDecimal;
    // A key without character (0) passes, as do the control characters of copy (3), paste (22),
    // cut (24) and backspace (8). The cast to unsigned char keeps a separator above 127 from
    // becoming negative and never matching.
    const bool passe = c == 0 || c == 3 || c == 22 || c == 24 || (c >= u'0' && c <= u'9') || c == 8 || c == u'.' ||
                       c == u',' || c == u'+' || c == u'-' ||
                       (decimal.size() == 1 && c == static_cast<unsigned char>(decimal[0]));
    if (!passe)
    {
      AEvent->accept();
      return;
    }
  }
  TKVEdit::keyPressEvent(AEvent);
  // QLineEdit ignores keys it has no use for, and an ignored key would go on to the parent.
  AEvent->accept();
}

void TChampsSaisieDuree::focusOutEvent(QFocusEvent* AEvent)
{
  TKVEdit::focusOutEvent(AEvent);
  NoterPerteFocus(AEvent);
}

bool OuvrirSaisieDuree(QWidget* AParent, const TRect& ARect, double ADureeMin, double ADureeMax, double ADureeSequence,
                       TypeToucheDeValidation& AToucheValidation, double& ADuree, TypeOptionsSaisieDuree AOptions)
{
  AToucheValidation = tvAucune;
  // When an input in progress is left instead, ADuree keeps its value.
  if (TSingletonGestionSaisies::SortirSiEnSaisie(false)) return false;
  const double maximum = std::min(ADureeMax, cDureeLimite);
  const double minimum = std::max(ADureeMin, -cDureeLimite);

  const saisies_en_place::TApercuSuspendu apercu(AParent);
  auto* champ = new TChampsSaisieDuree(AParent, ARect, minimum, maximum, ADureeSequence, AOptions);
  // Messages handled in the loop may destroy the field, for instance with its parent; the guarded
  // pointer then turns null, hence the tests on garde after each step that handles them.
  QPointer<QWidget> garde(champ);
  // Cleans up on every way out, exceptions included. The field is withdrawn from the singleton
  // before being deleted, so that no dead pointer stays there, and only if it is still the one
  // registered. Deleting a field already gone is a null delete.
  struct TLiberation
  {
    QPointer<QWidget>& Champ;
    QPointer<QWidget> Parent;
    ~TLiberation()
    {
      saisies_en_place::TerminerPlacement(Parent);
      if (Champ && TSingletonGestionSaisies::ControleDynamiqueSaisie() &&
          TSingletonGestionSaisies::ControleDynamiqueSaisie()->Handle() == Champ.data())
        TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
      delete Champ.data();
    }
  } liberation{garde, AParent};
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(champ);
  champ->setAlignment((champ->Heure() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  champ->SetMaxLength(12);
  const QString initial = QString::fromStdString(champ->TexteInitial(ADuree));
  champ->setText(initial);
  saisies_en_place::PoserChamp(*champ, AParent, ARect);
  champ->selectAll();

  // In a do-while, continue goes to the condition below: the loop goes on while the state is
  // esInit and ends on a validation, a cancellation or an error. A refused text with the focus
  // still in the field gets its message, then the initial text and esInit again, so the user can
  // retry.
  do
  {
    saisies_en_place::TraiterUnMessage(garde);
    if (!garde) break;
    const TEtatSaisie etat = TSingletonGestionSaisies::EtatSaisie();
    // An error ends the input as it is: only a text typed is checked here.
    if (etat == esInit || etat == esAnnulation || etat == esError) continue;
    const TSaisieHoraire::TypeErreurSaisieHoraire erreur = champ->ValiderDuree(ADuree);
    if (erreur == TSaisieHoraire::esAucune) continue;
    // The input is being closed to make way for something else: a bad text is dropped without a
    // message.
    if (etat == esValidationParSortirSiEnSaisie)
    {
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
      continue;
    }
    champ->SignalerErreurDuree(erreur);
    // Tested again because the message may have let the field lose the focus or be destroyed.
    if (garde && champ->FocusDansLeChamp(*champ))
    {
      champ->setText(initial);
      TSingletonGestionSaisies::SetEtatSaisie(esInit);
      champ->selectAll();
    }
    else
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
  } while (TSingletonGestionSaisies::EtatSaisie() == esInit && garde);

  const TEtatSaisie etat = TSingletonGestionSaisies::EtatSaisie();
  const bool resultat = garde && etat != esAnnulation && etat != esError;
  // Stays true when the field is gone, so that ADuree gets its default below.
  bool vide = true;
  if (garde)
  {
    champ->hide();
    AToucheValidation = champ->ToucheValidation();
    vide = champ->text().isEmpty();
  }
  // Also wipes a value left by a refused text. An accepted empty text ends here too, and still
  // returns true.
  if (!resultat || vide) ADuree = AOptions.Contient(SD_AutoriserValeurIndefinie) ? DureeIndefinie() : 0.0;
  return resultat;
}

bool SaisirHeure(QWidget* AParent, const TRect& ARect, TypeToucheDeValidation& AToucheValidation, double& AHeure,
                 std::string& ATexte)
{
  TypeOptionsSaisieDuree options;
  options.Inclure(SD_TraitementHeure);
  const bool r = OuvrirSaisieDuree(AParent, ARect, 0.0, 1.0, 0.0, AToucheValidation, AHeure, options);
  // After a cancelled input AHeure is 0 and this is the text of midnight; only the result tells it
  // from a midnight typed by the user.
  ATexte = TCustomTime::FormatHeure(AHeure);
  return r;
}

bool SaisirHeureSurControle(IControleFacadeEdition* AControle, TypeToucheDeValidation& AToucheValidation,
                            double& AHeure, std::string& ATexte)
{
  ATexte.clear();
  AToucheValidation = tvAucune;
  // A null control, or one that is not a widget, gives null here: the function returns false with
  // an empty text and AHeure unchanged.
  auto* widget = dynamic_cast<QWidget*>(AControle);
  if (!widget) return false;
  return SaisirHeure(widget, AControle->GetRectTexte(), AToucheValidation, AHeure, ATexte);
}
