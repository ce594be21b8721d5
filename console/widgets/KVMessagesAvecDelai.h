// The message boxes with check boxes that also close by themselves once a delay has run
// out (IDelai): no countdown is shown, no button is recorded, so the box's Executer
// answers 0, which callers read as a close without cancellation. SetDelai starts the
// countdown again, 0 cancels it; the countdown stops when it runs out and whenever the box
// closes, so a closed box is never touched again. GUI thread only.
#pragma once

#include <cstdint>

#include <QObject>
#include <QPointer>

#include "console/widgets/I_Delai.h"
#include "console/widgets/KVMessagesNCheckBox.h"

class QTimer;

// The countdown of one box, a child of the box. It stops when it runs out and when the
// box closes, so that a closed box is left alone.
class TKVCustomDelai : public QObject
{
public:
  explicit TKVCustomDelai(TKVCustomBoiteDeDialogue* ABoite);
  ~TKVCustomDelai() override;

  std::int32_t GetDelai() const;
  void SetDelai(std::int32_t ADelai);
  void DelaiEcoule();
  bool Actif() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void Arreter();

  QPointer<TKVCustomBoiteDeDialogue> FBoite;
  QTimer* FTimer = nullptr;  // child, made by the first non-zero delay
};

// IDelai of a box, handed to the delay it owns (a child of the box).
class TDelegationDelai : public virtual IDelai
{
public:
  TDelegationDelai(const TDelegationDelai&) = delete;
  TDelegationDelai& operator=(const TDelegationDelai&) = delete;

  // IDelai
  std::int32_t GetDelai() override { return FDelai->GetDelai(); }
  void SetDelai(std::int32_t ADelai) override { FDelai->SetDelai(ADelai); }
  void DelaiEcoule() override { FDelai->DelaiEcoule(); }

  TKVCustomDelai* Delai() const { return FDelai; }

protected:
  explicit TDelegationDelai(TKVCustomBoiteDeDialogue* ABoite) : FDelai(new TKVCustomDelai(ABoite)) {}
  ~TDelegationDelai() = default;

private:
  TKVCustomDelai* FDelai;
};

class TKVSkinBoiteDeDialogueNCheckBoxAvecDelai : public TKVSkinBoiteDeDialogueNCheckBox, public TDelegationDelai
{
  KV_CLASSE(TKVSkinBoiteDeDialogueNCheckBoxAvecDelai, TKVSkinBoiteDeDialogueNCheckBox)
  KV_INTERFACES(IDelai)
public:
  TKVSkinBoiteDeDialogueNCheckBoxAvecDelai(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption);
  ~TKVSkinBoiteDeDialogueNCheckBoxAvecDelai() override;
};

class TKVConfirmationNCheckBoxAvecDelai : public TKVConfirmationNCheckBox, public TDelegationDelai
{
  KV_CLASSE(TKVConfirmationNCheckBoxAvecDelai, TKVConfirmationNCheckBox)
  KV_INTERFACES(IDelai)
public:
  TKVConfirmationNCheckBoxAvecDelai(QObject* AOwner, TKVBDBoutons ABoutons);
  ~TKVConfirmationNCheckBoxAvecDelai() override;
};

class TKVInformationNCheckBoxAvecDelai : public TKVInformationNCheckBox, public TDelegationDelai
{
  KV_CLASSE(TKVInformationNCheckBoxAvecDelai, TKVInformationNCheckBox)
  KV_INTERFACES(IDelai)
public:
  TKVInformationNCheckBoxAvecDelai(QObject* AOwner, TKVBDBoutons ABoutons);
  ~TKVInformationNCheckBoxAvecDelai() override;
};
