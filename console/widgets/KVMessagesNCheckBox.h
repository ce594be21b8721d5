// Message boxes whose content is a message with check boxes, radio buttons and choice
// buttons added by name: a general dialog, a confirmation and an information box (always
// with "Fermer"), each filled and read through INCheckBoxable. The caller creates the box,
// fills it, shows it, reads the states back and frees it. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVMessages.h"
#include "console/widgets/I_NCheckBoxable.h"
#include "console/widgets/KVSkinCadreNCheckBox.h"

class TKVHTMLViewer;

// The manager behind INCheckBoxable: every property is the frame's, and every change of
// a text or an added control sizes the box again. It owns neither the box nor the frame.
class TKVCustomNCheckBox
{
public:
  TKVCustomNCheckBox(TKVCustomBoiteDeDialogue* AParent, TFrameNCheckBox* AFrame);
  static std::unique_ptr<TKVCustomNCheckBox> CreateNCheck(TKVCustomBoiteDeDialogue* AParent, TFrameNCheckBox* AFrame)
  {
    return std::make_unique<TKVCustomNCheckBox>(AParent, AFrame);
  }

  std::string Texte(TFrameNCheckBox::TypeTexte AGenre) const;
  void SetTexte(TFrameNCheckBox::TypeTexte AGenre, const std::string& AValeur);
  bool DisplayHTML() const;
  void SetDisplayHTML(bool AValeur);
  bool CheckBoxBasChecked() const;
  void SetCheckBoxBasChecked(bool AValeur);
  bool CheckBoxBasEnabled() const;
  void SetCheckBoxBasEnabled(bool AValeur);
  TKVHTMLViewer* HtmlViewer() const;
  std::uint32_t NbCheckBox() const;
  bool CheckBoxChecked(const std::string& ANom) const;
  void SetCheckBoxChecked(const std::string& ANom, bool AValeur);
  bool CheckBoxEnabled(const std::string& ANom) const;
  void SetCheckBoxEnabled(const std::string& ANom, bool AValeur);
  TNotifyEvent CheckBoxOnClick(const std::string& ANom) const;
  void SetCheckBoxOnClick(const std::string& ANom, TNotifyEvent AValeur);
  std::string NomIemeCheckBox(std::uint32_t AIeme) const;
  void AjouterCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                       std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick);
  void AjouterRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                          std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick);
  void AjouterBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition, TNotifyEvent AOnClick);

  TFrameNCheckBox* Frame() const { return FFrameNCheck; }

private:
  void AjusterBoite();

  TKVCustomBoiteDeDialogue* FParent;  // the box, which owns this manager
  TFrameNCheckBox* FFrameNCheck;      // the box's content
};

// INCheckBoxable of a box, handed to its manager (the box's NCheck), which it owns.
class TDelegationNCheckBox : public virtual INCheckBoxable
{
public:
  TDelegationNCheckBox(const TDelegationNCheckBox&) = delete;
  TDelegationNCheckBox& operator=(const TDelegationNCheckBox&) = delete;

  // INCheckBoxable
  std::string GetTexteMessage() override;
  std::string GetTexteQuestion() override;
  std::string GetTexteCheckBoxBas() override;
  std::string GetTitreMessage() override;
  std::string GetTitreQuestion() override;
  void SetTexteMessage(const std::string& AValeur) override;
  void SetTexteQuestion(const std::string& AValeur) override;
  void SetTexteCheckBoxBas(const std::string& AValeur) override;
  void SetTitreMessage(const std::string& AValeur) override;
  void SetTitreQuestion(const std::string& AValeur) override;
  bool GetDisplayHTML() override;
  void SetDisplayHTML(bool AValeur) override;
  bool GetCheckBoxBasChecked() override;
  void SetCheckBoxBasChecked(bool AValeur) override;
  bool GetCheckBoxBasEnabled() override;
  void SetCheckBoxBasEnabled(bool AValeur) override;
  bool GetCheckBoxChecked(const std::string& ANom) override;
  bool GetCheckBoxEnabled(const std::string& ANom) override;
  TNotifyEvent GetCheckBoxOnClick(const std::string& ANom) override;
  void SetCheckBoxChecked(const std::string& ANom, bool AValeur) override;
  void SetCheckBoxEnabled(const std::string& ANom, bool AValeur) override;
  void SetCheckBoxOnClick(const std::string& ANom, TNotifyEvent AValeur) override;
  std::uint32_t GetNbCheckBox() override;
  std::string GetNomIemeCheckBoxVisible(std::uint32_t AIeme) override;
  void AjouterUneCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                          std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick) override;
  void AjouterUnRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                            std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick) override;
  void AjouterUnBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition,
                       TNotifyEvent AOnClick) override;

  TKVCustomNCheckBox* NCheck() const { return FNCheck.get(); }

protected:
  TDelegationNCheckBox(TKVCustomBoiteDeDialogue* ABoite, TFrameNCheckBox* AFrame);
  ~TDelegationNCheckBox();

private:
  std::unique_ptr<TKVCustomNCheckBox> FNCheck;
};

class TKVSkinBoiteDeDialogueNCheckBox : public TKVBoiteDeDialogueGenerale, public TDelegationNCheckBox
{
  KV_CLASSE(TKVSkinBoiteDeDialogueNCheckBox, TKVBoiteDeDialogueGenerale)
  KV_INTERFACES(INCheckBoxable)
public:
  TKVSkinBoiteDeDialogueNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption);
  ~TKVSkinBoiteDeDialogueNCheckBox() override;
  TFrameNCheckBox* Frame() const { return NCheck()->Frame(); }
};

// Caption "Confirmation - " and the application's name.
class TKVConfirmationNCheckBox : public TKVConfirmation, public TDelegationNCheckBox
{
  KV_CLASSE(TKVConfirmationNCheckBox, TKVConfirmation)
  KV_INTERFACES(INCheckBoxable)
public:
  TKVConfirmationNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons);
  ~TKVConfirmationNCheckBox() override;
  TFrameNCheckBox* Frame() const { return NCheck()->Frame(); }
};

// Caption "Information - " and the application's name; always has the close button.
class TKVInformationNCheckBox : public TKVInformation, public TDelegationNCheckBox
{
  KV_CLASSE(TKVInformationNCheckBox, TKVInformation)
  KV_INTERFACES(INCheckBoxable)
public:
  TKVInformationNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons);
  ~TKVInformationNCheckBox() override;
  TFrameNCheckBox* Frame() const { return NCheck()->Frame(); }
};
