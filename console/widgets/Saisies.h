// In-place input fields: a borderless edit laid over a list cell or over an edit-looking
// control to enter one value (a text, or an integer within bounds). An open operation
// shows the field, runs a local event loop until the input ends (a validating key, a click
// elsewhere, the global request to leave, Escape, or an exception), frees the field and
// tells whether a value was entered and which key validated it. One input at a time: the
// field is the one registered with TSingletonGestionSaisies. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include <QKeyEvent>
#include <QPointer>

#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditEntier.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Geometrie.h"

class TKVCustomForm;

KV_RESOURCESTRING(Saisies_RS_TitreEntreeInvalide, "Saisie incorrecte")
KV_RESOURCESTRING(Saisies_RS_ErreurMinMaxEntier, "Le nombre saisi doit être compris entre %d et %d.")
KV_RESOURCESTRING(Saisies_RS_CollageTropLong_DD,
                  "Le texte collé compte %d caractères et ce champ en accepte %d au plus : il n'a pas été collé.")
KV_RESOURCESTRING(Saisies_RS_CollageNonNumerique, "Le texte collé n'est pas un nombre : il n'a pas été collé.")

class IControleFacadeEdition;
class TKovalinListe;

// Whether a key (a Qt key code; Backtab arrives as Tab with Shift) validates the input,
// and as which key. ACurseurAuDebut / ACurseurALaFin: no selection and the caret at
// position 0 / after the last character.
using TypeFonctionToucheValidation =
    std::function<bool(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                       TypeToucheDeValidation& ATouche)>;
// A character filter: may change the typed character; 0 drops it.
using TypeProcKeyOverride = std::function<void(char16_t& AKey)>;

// The keys of AToucheList that validate, with the rules of each (Tab always, Enter
// without Shift, Home/End with Ctrl, Left/Right with Ctrl or the caret at that end...).
bool ToucheDeValidation(std::initializer_list<int> AToucheList, int AKey, Qt::KeyboardModifiers AShift,
                        bool ACurseurAuDebut, bool ACurseurALaFin, TypeToucheDeValidation& ATouche);
// Enter.
bool ToucheValidationRetour(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                            TypeToucheDeValidation& ATouche);
// Enter and Tab.
bool ToucheValidationRetourTab(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                               TypeToucheDeValidation& ATouche);
// Enter, Tab and Right arrow, always reported as tvRetour: a list's new line.
bool ToucheValidationCreation(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                              TypeToucheDeValidation& ATouche);

// The field's face towards the open operations (the text and the integer fields share it).
class TChampsSaisieBase
{
public:
  bool Obligatoire() const { return FObligatoire; }
  void SetObligatoire(bool AValeur) { FObligatoire = AValeur; }
  const TypeFonctionToucheValidation& FonctionTouche() const { return FFonctionTouche; }
  void SetFonctionTouche(TypeFonctionToucheValidation AFonction) { FFonctionTouche = std::move(AFonction); }
  TypeToucheDeValidation ToucheValidation() const { return FToucheValidation; }

protected:
  ~TChampsSaisieBase() = default;
  // Escape cancels; a validating key ends the input unless the field is empty and
  // mandatory. True when the key was consumed.
  bool GererToucheSaisie(QLineEdit& AChamp, QKeyEvent* AEvent, bool AVide);
  // Tab, Enter, Escape, Left and Right are the field's own: neither the focus chain nor a
  // dialog's buttons take them. The key event when AEvent is one of them (press or shortcut
  // override), else null.
  static QKeyEvent* ToucheDuChamp(QEvent* AEvent);
  // The field's set-up shared by every in-place field: hidden, no border, the standard
  // font (the list's cell size over a list), state esInit.
  static void PreparerChamp(QLineEdit& AChamp);
  // A lost focus, from the field's focusOutEvent: validates an input still in progress.
  void NoterPerteFocus(const QFocusEvent* AEvent);
  // A paste the field cannot take whole: refused with AMessage, the field's text kept and
  // its input going on.
  void RefuserCollage(QLineEdit& AChamp, const std::string& AMessage);

public:
  // After a refused value: true when the field still has the focus. The press of a click
  // elsewhere gives the focus to its target before the input's filter swallows it; that
  // focus (still where the click put it) is taken back, as the click never happened.
  bool FocusDansLeChamp(QWidget& AChamp);

protected:

  bool FObligatoire = false;
  TypeFonctionToucheValidation FFonctionTouche;
  TypeToucheDeValidation FToucheValidation = tvAucune;

private:
  QPointer<QWidget> FFocusPrisParClic;
};

class TChampsSaisieSimple : public TKVEdit, public TChampsSaisieBase, public virtual IControleDynamiqueSaisie
{
  KV_CLASSE(TChampsSaisieSimple, TKVEdit)
  KV_INTERFACES(IControleDynamiqueSaisie)
  explicit TChampsSaisieSimple(QWidget* AParent);

  bool EnSaisie() override { return isVisible(); }
  QWidget* Handle() override { return this; }
  bool EstVide() override { return text().isEmpty(); }

  const TypeProcKeyOverride& Filtre() const { return FFiltre; }
  void SetFiltre(TypeProcKeyOverride AFiltre);
  // Each character, from the last, through the filter; the caret kept where it was.
  void FiltrerTexte();

protected:
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  TypeProcKeyOverride FFiltre;
  bool FFiltrage = false;
};

class TChampsSaisieEntier : public TKVEditEntier, public TChampsSaisieBase, public virtual IControleDynamiqueSaisie
{
  KV_CLASSE(TChampsSaisieEntier, TKVEditEntier)
  KV_INTERFACES(IControleDynamiqueSaisie)
  explicit TChampsSaisieEntier(QWidget* AParent);

  bool EnSaisie() override { return isVisible(); }
  QWidget* Handle() override { return this; }
  bool EstVide() override { return text().isEmpty(); }

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
};

// A lost focus validates an input still in progress ("click elsewhere").
void ValiderParClicAilleurs();

// The error message of a refused input, shown at once; returns when it is closed.
void SignalerSaisieIncorrecte(const std::string& ATexte);

// AFonctionTouche empty: ToucheValidationRetourTab (Return or Tab ends the input). True when a
// value was entered (ATexte then holds it).
bool OuvrirSaisie(QWidget* AParent, const TRect& ARect, std::int32_t AMaxLength, bool AAutoSelect, bool AObligatoire,
                  const TypeFonctionToucheValidation& AFonctionTouche, TypeToucheDeValidation& AToucheValidation,
                  std::string& ATexte, const TypeProcKeyOverride& AFiltre, bool AAnnulerSiInchange);
// Over the text of an edit-looking control; leaves the input in progress instead of opening
// when there is one.
bool OuvrirSaisieSurControle(IControleFacadeEdition* AControle, std::int32_t AMaxLength, bool AAutoSelect,
                             bool AObligatoire, const TypeFonctionToucheValidation& AFonctionTouche,
                             TypeToucheDeValidation& AToucheValidation, std::string& ATexte,
                             const TypeProcKeyOverride& AFiltre);
// Over a cell; on a list entering a new line, ToucheValidationCreation and unchanged texts
// accepted. Callers open it only when no input is in progress.
bool OuvrirSaisieSurCellule(TKovalinListe* AListe, std::int32_t ACol, std::int32_t ARow, std::int32_t AMaxLength,
                            bool AAutoSelect, bool AObligatoire, const TypeFonctionToucheValidation& AFonctionTouche,
                            TypeToucheDeValidation& AToucheValidation, std::string& ATexte,
                            const TypeProcKeyOverride& AFiltre);
// AMessageErreur empty: the standard bounds message. An out-of-range value is reported and
// the input goes on with its initial text.
bool OuvrirSaisieEntier(QWidget* AParent, const TRect& ARect, bool AAutoriserNegatif, std::int32_t AMin,
                        std::int32_t AMax, bool AAutoSelect, bool AObligatoire,
                        const TypeFonctionToucheValidation& AFonctionTouche, TypeToucheDeValidation& AToucheValidation,
                        std::int32_t& AValeur, bool& AVide, bool AAutoriserVide, bool AValeurIndefinie,
                        const std::string& AMessageErreur, bool AAnnulerSiInchange);
bool OuvrirSaisieEntierSimple(QWidget* AParent, const TRect& ARect, bool AAutoriserNegatif, std::int32_t AMin,
                              std::int32_t AMax, bool AAutoSelect, bool AObligatoire,
                              const TypeFonctionToucheValidation& AFonctionTouche,
                              TypeToucheDeValidation& AToucheValidation, std::int32_t& AValeur, bool AValeurIndefinie,
                              const std::string& AMessageErreur, bool AAnnulerSiInchange);

// The machinery the other in-place inputs (durations, ports) share.
namespace saisies_en_place
{
// The list an in-place input opens over, or nullptr.
TKovalinListe* ListeDe(QWidget* AParent);
// True while the list is entering a new line.
bool EstEnCreation(TKovalinListe* AListe);
// The field on ARect (over a list: the input rectangle of the cell under its centre),
// shown and focused when it can take the focus.
void PoserChamp(QWidget& AChamp, QWidget* AParent, const TRect& ARect);
// The input placed over a list is over: the list forgets the placement.
void TerminerPlacement(QWidget* AParent);
// While it lives, the form of AParent's window does not preview keys (KeyPreview): the
// field has them first, Escape included. The form's setting comes back at the end.
class TApercuSuspendu
{
public:
  explicit TApercuSuspendu(QWidget* AParent);
  ~TApercuSuspendu();
  TApercuSuspendu(const TApercuSuspendu&) = delete;
  TApercuSuspendu& operator=(const TApercuSuspendu&) = delete;

private:
  QPointer<TKVCustomForm> FForme;
  bool FAvant = false;
};
// One event at a time while the state is esInit; an exception escaping a handler ends the
// input as an error (shown by the application's display). Returns when the state left
// esInit or the field is gone (then cancelled).
void TraiterUnMessage(const QPointer<QWidget>& AChamp);
}  // namespace saisies_en_place
