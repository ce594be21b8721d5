// The base form of the console's windows: a top-level widget that wears skin data
// through its own skinnable delegate and hands it to the skinnable controls on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/forms/I_KVForm.h"
#include "console/ui/skin/I_Skinnable.h"

class QEventLoop;
class QPushButton;
class TKVCustomSkinnable;

enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
using TModalResult = std::int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

class TKVSkinForm : public QWidget, public TKVControle, public virtual ISkinnable, public virtual IKVForm
{
  KV_CLASSE(TKVSkinForm, TKVControle)
  KV_INTERFACES(ISkinnable, IKVForm)
  // AProprietaire: the window this one stays above (nil: none).
  explicit TKVSkinForm(QWidget* AProprietaire = nullptr);
  ~TKVSkinForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& ATitre);

  // Shows the form and runs a nested loop until it closes or a modal result is set.
  // Shown so, it behaves as a dialog: Esc cancels, Enter clicks the default button
  // (the focused button that takes Enter, else the one set default).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult AResultat);
  // Asked when the form is about to close; caNone keeps it open.
  void SetOnClose(std::function<void(TCloseAction&)> AGestion) { FOnClose = std::move(AGestion); }

  // ISkinnable
  TKVSkinData* GetKVSkinData() override;
  void SetKVSkinData(TKVSkinData* ASkinData) override;
  bool IsInitialized() override;
  TEventInitSkinData GetOnInitialiseSkinData() override;
  void SetOnInitialiseSkinData(TEventInitSkinData AEventInitSkinData) override;
  bool GetUseSkinFont() override;
  void SetUseSkinFont(bool AUseSkinFont) override;
  void ResetSkinData(bool ATraiteControleFils) override;
  // IKVForm
  TKVControle* Forme() override { return this; }
  bool EstVisible() override { return isVisible(); }
  bool EstModale() override { return FModale; }

  // The button Enter clicks, nullptr when none.
  QPushButton* BoutonParDefaut() const;
  // The tab order of the controls the visual one: by rows from the top, each row from the
  // left (controls whose tops are within a few pixels make a row). Done at each showing.
  void OrdonnerTabulation();

protected:
  void closeEvent(QCloseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;

private:
  std::unique_ptr<TKVCustomSkinnable> FSkinnable;
  std::function<void(TCloseAction&)> FOnClose;
  TModalResult FModalResult = mrNone;
  QEventLoop* FBoucleModale = nullptr;
  bool FModale = false;
};
