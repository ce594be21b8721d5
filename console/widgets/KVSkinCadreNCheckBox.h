// The content of the message boxes with check boxes: the message (title, text, question
// title, question text) in an HTML viewer, its texts escaped unless DisplayHTML (which
// acts at the next text change), under it the check boxes, radio buttons and choice
// buttons added by name (a position outside the list appends, a level indents by 3 design
// pixels, the first of equal names wins, case ignored), and at the bottom one optional
// check box. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/ui/controls/KVEvenements.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVSkinPanel.h"

class TKVCheckBox;
class TKVHTMLViewer;

// A choice button among the check boxes; its class tells it apart during layout.
class TButtonChoix : public TKVButton
{
  KV_CLASSE(TButtonChoix, TKVButton)
public:
  using TKVButton::TKVButton;
};

class TFrameNCheckBox : public TKVFrame
{
  KV_CLASSE(TFrameNCheckBox, TKVFrame)
public:
  // The texts of the message, by kind.
  enum TypeTexte : std::uint8_t { ttTitreMessage, ttTexteMessage, ttTitreQuestion, ttTexteQuestion, ttTexteCheckBoxBas };
  // One added control under its name; the list's order is the vertical order.
  using TEntree = std::pair<std::string, QWidget*>;

  explicit TFrameNCheckBox(QWidget* AParent = nullptr);
  ~TFrameNCheckBox() override;

  const std::string& Texte(TypeTexte AGenre) const { return FTextes[AGenre]; }
  // Stored trimmed; the display is built again only when the stored text changes.
  void SetTexte(std::uint8_t AGenre, const std::string& AValeur);
  bool DisplayHTML() const { return FDisplayHTML; }
  // Acts at the next change of a text.
  void SetDisplayHTML(bool AValeur) { FDisplayHTML = AValeur; }

  TKVHTMLViewer* HTMLViewer() const { return FHTMLViewer; }
  TKVSkinPanel* PanelCheckBox() const { return FPanelCheckBox; }
  TKVCheckBox* CheckBoxBas() const { return FCheckBoxBas; }
  const std::vector<TEntree>& Controles() const { return FControles; }
  // The first control of that name, case ignored; nullptr when none.
  QWidget* Controle(const std::string& ANom) const;

  // A position outside 0 .. count - 1 appends; a control without a name goes under its
  // text; the level indents it by that many default left margins.
  void AjouterCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                       std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick);
  void AjouterRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                          std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick);
  void AjouterBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition, TNotifyEvent AOnClick);

  // The HTML built from the four message texts.
  std::string HtmlMessage() const;
  void MettreAJourAffichage();

private:
  void AjouterControle(QWidget* AControle, const std::string& ANom, std::int32_t APosition, std::int32_t ANiveau,
                       const std::string& ATexte, bool AChecked, TNotifyEvent AOnClick);
  void AjusterPanneauCheckBox();

  TKVHTMLViewer* FHTMLViewer = nullptr;   // child
  TKVSkinPanel* FPanelCheckBox = nullptr;  // child
  TKVCheckBox* FCheckBoxBas = nullptr;     // child
  std::array<std::string, 5> FTextes;
  bool FDisplayHTML = false;
  std::vector<TEntree> FControles;  // the controls are children of FPanelCheckBox
};
