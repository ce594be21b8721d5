// The face through which a message box is filled with its texts and with check boxes,
// radio buttons and choice buttons added by name, and through which their states are
// read back once the box has closed. Names are compared without regard to case; the
// first control of a name wins.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/controls/KVEvenements.h"
#include "framework/core/Interfaces.h"

class INCheckBoxable : public virtual IInterface
{
public:
  KV_INTERFACE("{AD9A1CDA-A97F-4F4F-8E42-B47B917A2C1F}")
  virtual std::string GetTexteMessage() = 0;
  virtual std::string GetTexteQuestion() = 0;
  virtual std::string GetTexteCheckBoxBas() = 0;
  virtual std::string GetTitreMessage() = 0;
  virtual std::string GetTitreQuestion() = 0;
  virtual void SetTexteMessage(const std::string& AValeur) = 0;
  virtual void SetTexteQuestion(const std::string& AValeur) = 0;
  virtual void SetTexteCheckBoxBas(const std::string& AValeur) = 0;
  virtual void SetTitreMessage(const std::string& AValeur) = 0;
  virtual void SetTitreQuestion(const std::string& AValeur) = 0;
  virtual bool GetDisplayHTML() = 0;
  // Set it before the message text: it acts at the next change of a text.
  virtual void SetDisplayHTML(bool AValeur) = 0;
  virtual bool GetCheckBoxBasChecked() = 0;
  virtual void SetCheckBoxBasChecked(bool AValeur) = 0;
  virtual bool GetCheckBoxBasEnabled() = 0;
  virtual void SetCheckBoxBasEnabled(bool AValeur) = 0;
  // On a choice button's name the checked state and the click event raise EInvalidCast;
  // an unknown name reads false (no event) and sets nothing.
  virtual bool GetCheckBoxChecked(const std::string& ANom) = 0;
  virtual bool GetCheckBoxEnabled(const std::string& ANom) = 0;
  virtual TNotifyEvent GetCheckBoxOnClick(const std::string& ANom) = 0;
  virtual void SetCheckBoxChecked(const std::string& ANom, bool AValeur) = 0;
  virtual void SetCheckBoxEnabled(const std::string& ANom, bool AValeur) = 0;
  virtual void SetCheckBoxOnClick(const std::string& ANom, TNotifyEvent AValeur) = 0;
  // The added controls that are visible.
  virtual std::uint32_t GetNbCheckBox() = 0;
  // The name of the AIeme-th visible added control (from 0), empty when fewer.
  virtual std::string GetNomIemeCheckBoxVisible(std::uint32_t AIeme) = 0;
  // APosition outside 0 .. count - 1 appends; ANiveau indents; an empty name is the text.
  virtual void AjouterUneCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                  std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick) = 0;
  virtual void AjouterUnRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                    std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick) = 0;
  virtual void AjouterUnBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition,
                               TNotifyEvent AOnClick) = 0;

protected:
  ~INCheckBoxable() = default;
};
