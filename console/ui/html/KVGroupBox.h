// Framed groups of controls: a group box that passes its enabled state down to every
// control it holds and can fit its height to them, and one whose title is a check box.
// GUI thread only.
#pragma once

#include <QGroupBox>

#include <string>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/I_ClientRectAtypique.h"
#include "console/ui/panels/KVTransmetteurActivation.h"

class TKVCustomGroupBox : public QGroupBox,
                          public TKVControle,
                          public virtual IClientRectAtypique,
                          public virtual ITransmetteurActivable
{
  KV_CLASSE(TKVCustomGroupBox, TKVControle)
  KV_INTERFACES(IClientRectAtypique, ITransmetteurActivable)

public:
  explicit TKVCustomGroupBox(QWidget* AParent = nullptr);
  ~TKVCustomGroupBox() override;

  // IClientRectAtypique: where the controls are laid out (no title line without a caption).
  TRect GetClientRectAtypique() override;
  // ITransmetteurActivable, answered by the box's transmitter.
  TNotifyEvent GetSurActivation() override;
  void SetSurActivation(TNotifyEvent AEvent) override;
  void MAJActivationDesDescandants(bool AActivation) override;

  // With it, setEnabled on the box gives every control below the state; enabling fires SurActivation.
  bool GestionActivation() const { return FGestionActivation; }
  void SetGestionActivation(bool AValeur) { FGestionActivation = AValeur; }
  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& ACaption);
  std::int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(std::int32_t AValeur);

  // The client area made AHauteur high by changing the box's height; nothing when the box
  // is aligned left, right or client.
  void SetHauteurClient(std::int32_t AHauteur);
  // The client area fitted to what the aligned children need.
  void AjusterHauteur();

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  // The title Qt draws (the caption, or the blanks behind a check box).
  void DefinirTitre(const std::string& ATitre);
  // The padding follows the client rectangle, so that aligned children stay inside it.
  void AjusterPadding();

private:
  TKVTransmetteurActivation FTransmetteurActivation;
  bool FGestionActivation = true;
  std::string FCaption;
  std::int32_t FBorderWidth = 0;
};

class TKVGroupBox : public TKVCustomGroupBox
{
  KV_CLASSE(TKVGroupBox, TKVCustomGroupBox)

public:
  explicit TKVGroupBox(QWidget* AParent = nullptr) : TKVCustomGroupBox(AParent) {}
};

class TKVCustomCheckBoxGroupBox : public TKVCustomGroupBox
{
  KV_CLASSE(TKVCustomCheckBoxGroupBox, TKVCustomGroupBox)

public:
  explicit TKVCustomCheckBoxGroupBox(QWidget* AParent = nullptr);

  TKVCheckBox* CheckBox() const { return FCheckBox; }
  // The check box's caption; the frame line is interrupted behind it.
  void SetCaption(const std::string& ACaption) override;
  bool CBChecked() const { return FCheckBox->Checked(); }
  void SetCBChecked(bool AValeur) { FCheckBox->SetChecked(AValeur); }
  TCheckBoxState CBState() const { return FCheckBox->State(); }
  void SetCBState(TCheckBoxState AValeur) { FCheckBox->SetState(AValeur); }
  bool CBAllowGrayed() const { return FCheckBox->AllowGrayed(); }
  void SetCBAllowGrayed(bool AValeur) { FCheckBox->SetAllowGrayed(AValeur); }
  void SetOnCBClick(TNotifyEvent AEvenement) { FCheckBox->SetOnClick(std::move(AEvenement)); }
  // Also the check box's.
  void SetTag(std::intptr_t ATag);
  // Checked without the click event, then the box repainted.
  void SetCBCheckedSansClic(bool AValeur);

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void PlacerCheckBox();
  TKVCheckBox* FCheckBox;
};

class TKVCheckBoxGroupBox : public TKVCustomCheckBoxGroupBox
{
  KV_CLASSE(TKVCheckBoxGroupBox, TKVCustomCheckBoxGroupBox)

public:
  explicit TKVCheckBoxGroupBox(QWidget* AParent = nullptr) : TKVCustomCheckBoxGroupBox(AParent) {}
};
