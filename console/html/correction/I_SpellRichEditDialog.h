// What the spell-checking edit and its correction dialog share: the counter's types, the
// HTML message builder, the dialog's interfaces and the three process-wide settings (the
// active language, whether correction is allowed, the dialog's instantiator; the shell sets
// the last two while it builds; main thread only, cleared when the program ends).
#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l1,
                  "Le chargement du correcteur pour la langue « %s » a échoué.")
KV_RESOURCESTRING(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l2,
                  "Soit la langue a été installée sans son module de correcteur orthographique soit des mises à jour "
                  "sont en attente.")
KV_RESOURCESTRING(I_SpellRichEditDialog_RS_SpellCheckerNotSupported_l3,
                  "Rendez-vous dans les <a href=\"%s\">Paramètres des langues</a> du système pour régler le problème.")

enum TypeMemoFontColor : std::uint8_t { mfcDefault, mfcRed, mfcGreen, mfcBlue, mfcOrange, mfcGrayed };

struct TCountCharInfo
{
  std::int32_t FTxtLength = 0;
  std::string FCaption;
  TypeMemoFontColor FCaptionClr = mfcGrayed;
};

// Lets the owner rewrite the counter (AInfos in and out).
using TOnCountCharProc = std::function<void(QObject* ASender, const std::string& AText, TCountCharInfo& AInfos)>;

class TGenHTML
{
public:
  // The checker of that language could not be loaded: three lines joined by "<br />", the
  // last one sending the user to the system's language settings, a link to AParametreWnd
  // (kept as plain text when the desktop has no such page, AParametreWnd empty).
  static std::string SpellCheckerNotSupported(const std::string& ALangue, const std::string& AParametreWnd);
};

class ISpellRichEditDialog : public virtual IInterface
{
public:
  KV_INTERFACE("{24D2F7A6-5561-45EC-B997-638061354ECD}")
  virtual void SetTexte(const std::string& AText) = 0;
  // The text cut to the soft limit.
  virtual std::string GetTexte() = 0;
  virtual bool IsModified() = 0;
  virtual void SetLongueurMax(std::int32_t AMax) = 0;
};

// True lets the dialog close with mrOk.
using TOnFermerCorrection = std::function<bool(ISpellRichEditDialog* ADialogue)>;
// Told each time an error with a corrective action is shown.
using TOnErreurAffichee = std::function<void(QObject* ASender)>;

class IInstanciateurSpellRichEditDialog : public virtual IInterface
{
public:
  KV_INTERFACE("{D6064EDB-CD6C-4F17-9C0A-56AEFBDE0985}")
  // AHAlign: 0 left, 1 right, 2 centre; AVAlign: 0 top, 1 bottom, 2 centre (inside AAncre,
  // screen coordinates). AMode 1 shows the dialog at once; 0 only when an error shows.
  virtual bool ExecuterCorrection(QWidget* AControl, std::int32_t AMaxLength, const QRect& AAncre,
                                  std::uint8_t AHAlign, std::uint8_t AVAlign, const std::string& AText,
                                  std::string& ATexte, TOnCountCharProc AOnCountChar, TOnFermerCorrection AOnFermer,
                                  TOnErreurAffichee AOnErreurAffichee, std::uint8_t AMode) = 0;
  // The running dialog's text replaced; false (AAncienTexte empty) when none runs.
  virtual bool RemplacerTexteCorrection(const std::string& ANouveauTexte, std::string& AAncienTexte) = 0;
};

// The tag of the dictionary last activated by any spell edit; every new edit starts with it.
const std::string& LangueCorrectionActive();
void SetLangueCorrectionActive(const std::string& ATag);
// False until the console application sets it while it builds: a run-time switch of an
// edit's own checking to on is stored as off while it is false.
bool CorrectionOrthographiqueAutorisee();
void SetCorrectionOrthographiqueAutorisee(bool AValeur);
// The correction dialog's factory; without it the advanced corrector does nothing.
TRef<IInstanciateurSpellRichEditDialog> InstanciateurDialogueCorrection();
void SetInstanciateurDialogueCorrection(TRef<IInstanciateurSpellRichEditDialog> AInstanciateur);
