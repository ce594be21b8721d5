// The drawn controls a list makes for its cells and fixed areas, and the factory through
// which columns and screens ask the grid (or the list, which forwards) for them.
// Surfaces: 0 the grid's cells, 1 the grid outside its cell pass (direct), 2 the list's
// fixed bottom rows, 3 its fixed right columns. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/lists/grid/KVDrawControls.h"
#include "framework/core/Classe.h"

class THtmlDocument;

// Its drop-down menu (a QMenu) opens at the screen point.
class TCellButton : public TDrawButton
{
  KV_CLASSE(TCellButton, TDrawButton)
  using TDrawButton::TDrawButton;
  void DropDown(std::int32_t X, std::int32_t Y) override;

protected:
  ~TCellButton() override = default;
};

// The button over a painted HTML cell that shows its source.
class THtmlDebugButton : public TCellButton
{
  KV_CLASSE(THtmlDebugButton, TCellButton)
  using TCellButton::TCellButton;
  // Borrowed: the grid's painted documents outlive the cycle's buttons.
  THtmlDocument* Document() const { return FDocument; }
  void SetDocument(THtmlDocument* ADocument) { FDocument = ADocument; }

protected:
  ~THtmlDebugButton() override = default;

private:
  THtmlDocument* FDocument = nullptr;
};

class TCellGroupedButton : public TDrawGroupButtons
{
  KV_CLASSE(TCellGroupedButton, TDrawGroupButtons)
  using TDrawGroupButtons::TDrawGroupButtons;

protected:
  ~TCellGroupedButton() override = default;
};

// Keeps the list font in the title rows.
class TCellComboBox : public TDrawCombobox, public virtual IRejetterLookTitre
{
  KV_CLASSE(TCellComboBox, TDrawCombobox)
  KV_INTERFACES(IRejetterLookTitre)
  using TDrawCombobox::TDrawCombobox;

protected:
  ~TCellComboBox() override = default;
};

class TCellZoneClick : public TTransparentZoneClick
{
  KV_CLASSE(TCellZoneClick, TTransparentZoneClick)
  using TTransparentZoneClick::TTransparentZoneClick;

protected:
  ~TCellZoneClick() override = default;
};

// Every creating operation answers nullptr, creating nothing, for a surface outside 0..3.
// The controls belong to the grid's list; the references answered stay valid until the
// control is removed, the list emptied or the grid destroyed.
class IDrawControlManager : public virtual IInterface
{
public:
  KV_INTERFACE("{94154AD3-49FE-4BF4-996B-AD63C2BC6602}")
  // A PNG strip of six looks, loaded at its own size (the placeholder strip when missing).
  virtual TCellButton* AjouterBoutonImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                                          TNotifyEvent AOnClick, std::int32_t ASurface) = 0;
  virtual TCellGroupedButton* AjouterBoutonsGroupes(const std::string& ANom, TDrawGroupButtons::TOnButtonClick AOnClick,
                                                    std::int32_t ASurface) = 0;
  // Bound to the grid's one drop-down list; on surfaces 2 and 3 the list opens under the
  // control in its fixed area.
  virtual TCellComboBox* AjouterComboBox(const std::string& ANom, const std::string& AHint,
                                         TDrawCombobox::TOnChange AOnChange, std::int32_t ASurface) = 0;
  // A "..." button.
  virtual TCellButton* AjouterBoutonPoints(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                           std::int32_t ASurface) = 0;
  // Sizes: 0 takes the grid's row height; a second size of 0 takes the first.
  virtual TCellButton* AjouterBoutonPicto(const std::string& ANom, TypeCodeChar ACode, const std::string& AHint,
                                          TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                          std::int32_t ASurface) = 0;
  virtual TCellButton* AjouterBoutonPictos(const std::string& ANom, TypeCodeChar ACode, TypeCodeChar ACodeEnfonce,
                                           const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                           std::int32_t ATaille2, std::int32_t ASurface) = 0;
  virtual TCellButton* AjouterBoutonInfosChar(const std::string& ANom, const TypeInfoChar& APicto,
                                              const TypeInfoChar& APictoEnfonce, const std::string& AHint,
                                              TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                              std::int32_t ASurface) = 0;
  virtual TCellButton* AjouterBoutonInfoChar(const std::string& ANom, const TypeInfoChar& APicto,
                                             const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                             std::int32_t ATaille2, std::int32_t ASurface) = 0;
  virtual TDrawCheckbox* AjouterCheckBox(const std::string& ANom, const std::string& ACaption, const std::string& AHint,
                                         TNotifyEvent AOnClick, std::int32_t ASurface) = 0;
  // Checking one turns off the others of its group in this grid.
  virtual TDrawRadioButton* AjouterRadioButton(const std::string& ANom, const std::string& ACaption,
                                               const std::string& AHint, std::int32_t AGroupe, TNotifyEvent AOnClick,
                                               std::int32_t ASurface) = 0;
  virtual TDrawToggleSwitch* AjouterToggleSwitch(const std::string& ANom, const std::string& ATexteGauche,
                                                 const std::string& ATexteDroite, const std::string& AHint,
                                                 TNotifyEvent AOnClick, std::int32_t ASurface) = 0;
  virtual TDrawImage* AjouterImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                                   std::int32_t ASurface) = 0;
  // A size of 0 takes the grid's row height less 2 pixels at 96 DPI.
  virtual TDrawImage* AjouterImageInfoChar(const std::string& ANom, const TypeInfoChar& APicto,
                                           const std::string& AHint, std::int32_t ATaille, std::int32_t ASurface) = 0;
  virtual TCellZoneClick* AjouterZoneClic(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                          std::int32_t ASurface) = 0;
  virtual void ViderDrawControls() = 0;
  virtual void RetirerDrawControl(TDrawControl* AControl) = 0;
  // Every control of that class or a descendant, from the last to the first.
  virtual void RetirerDrawControlsDeClasse(TClass AClasse) = 0;

protected:
  ~IDrawControlManager() = default;
};
