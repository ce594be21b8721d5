/*
 * Joins three dialog boxes to one frame of named controls. A call on a box enters
 * TDelegationNCheckBox, passes through the box's TKVCustomNCheckBox and ends in the
 * TFrameNCheckBox that holds the texts and controls. Calls that may change the layout then make
 * the box adjust itself; reading or changing a state does not. Controls are found by name: an
 * unknown name is ignored or read as false or empty, while asking a choice button for its checked
 * state or click event throws.
 */
#include "console/widgets/KVMessagesNCheckBox.h"

#include "console/html/KVHTMLViewer.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TKVSkinBoiteDeDialogueNCheckBox)
KV_CLASSE_IMPL(TKVConfirmationNCheckBox)
KV_CLASSE_IMPL(TKVInformationNCheckBox)

namespace
{
// The check box or radio button of a name; a choice button is no such control.
TKVBoutonLegendeHtml* BoutonACocherNomme(TFrameNCheckBox* AFrame, const std::string& ANom)
{
  QWidget* c = AFrame->Controle(ANom);
  // An unknown name is no error: with nullptr the getters answer false or an empty event and the
  // setters do nothing.
  if (!c) return nullptr;
  auto* b = dynamic_cast<TKVBoutonLegendeHtml*>(c);
  // The name exists but belongs to another kind of control, so the call is refused and not
  // mistaken for an unknown name.
  if (!b) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  return b;
}

TFrameNCheckBox* CadreNCheckBoxDe(TKVCustomBoiteDeDialogue* ABoite)
{
  // Gives nullptr when the content is of another class. The manager uses the result without
  // testing it, so the dialog base must already hold its TFrameNCheckBox when this is called.
  return dynamic_cast<TFrameNCheckBox*>(ABoite->Contenu());
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TKVCustomNCheckBox

TKVCustomNCheckBox::TKVCustomNCheckBox(TKVCustomBoiteDeDialogue* AParent, TFrameNCheckBox* AFrame)
    : FParent(AParent), FFrameNCheck(AFrame)
{
}

void TKVCustomNCheckBox::AjusterBoite() { FParent->Ajuster(true); }

std::string TKVCustomNCheckBox::Texte(TFrameNCheckBox::TypeTexte AGenre) const { return FFrameNCheck->Texte(AGenre); }

void TKVCustomNCheckBox::SetTexte(TFrameNCheckBox::TypeTexte AGenre, const std::string& AValeur)
{
  // The frame goes first: it trims the text and lays out its controls again, and the box is then
  // sized on the result. The box is adjusted even when the frame found the text unchanged.
  FFrameNCheck->SetTexte(AGenre, AValeur);
  AjusterBoite();
}

bool TKVCustomNCheckBox::DisplayHTML() const { return FFrameNCheck->DisplayHTML(); }

void TKVCustomNCheckBox::SetDisplayHTML(bool AValeur)
{
  // Only stores the flag. The message is built with it at the next changed text or added control,
  // so set it before the text it concerns.
  FFrameNCheck->SetDisplayHTML(AValeur);
  AjusterBoite();
}

bool TKVCustomNCheckBox::CheckBoxBasChecked() const { return FFrameNCheck->CheckBoxBas()->Checked(); }
void TKVCustomNCheckBox::SetCheckBoxBasChecked(bool AValeur) { FFrameNCheck->CheckBoxBas()->SetChecked(AValeur); }
bool TKVCustomNCheckBox::CheckBoxBasEnabled() const { return FFrameNCheck->CheckBoxBas()->isEnabled(); }
void TKVCustomNCheckBox::SetCheckBoxBasEnabled(bool AValeur) { FFrameNCheck->CheckBoxBas()->setEnabled(AValeur); }
TKVHTMLViewer* TKVCustomNCheckBox::HtmlViewer() const { return FFrameNCheck->HTMLViewer(); }

std::uint32_t TKVCustomNCheckBox::NbCheckBox() const
{
  // isHidden looks at the control's own flag and not at its parents, so the count is right even
  // before the box is shown. Choice buttons count too; the bottom check box is not in this list.
  std::uint32_t n = 0;
  for (const auto& [nom, controle] : FFrameNCheck->Controles())
    if (!controle->isHidden()) ++n;
  return n;
}

bool TKVCustomNCheckBox::CheckBoxChecked(const std::string& ANom) const
{
  // For an unknown name b is null, both casts then give null and the answer is false.
  TKVBoutonLegendeHtml* b = BoutonACocherNomme(FFrameNCheck, ANom);
  if (auto* r = dynamic_cast<TKVRadioButton*>(b)) return r->Checked();
  if (auto* c = dynamic_cast<TKVCheckBox*>(b)) return c->Checked();
  return false;
}

void TKVCustomNCheckBox::SetCheckBoxChecked(const std::string& ANom, bool AValeur)
{
  TKVBoutonLegendeHtml* b = BoutonACocherNomme(FFrameNCheck, ANom);
  if (auto* r = dynamic_cast<TKVRadioButton*>(b))
    r->SetChecked(AValeur);
  else if (auto* c = dynamic_cast<TKVCheckBox*>(b))
    c->SetChecked(AValeur);
}

bool TKVCustomNCheckBox::CheckBoxEnabled(const std::string& ANom) const
{
  // Asks the frame directly, so this also works for choice buttons. Qt answers false as well for a
  // control whose parent is disabled.
  QWidget* c = FFrameNCheck->Controle(ANom);
  return c && c->isEnabled();
}

void TKVCustomNCheckBox::SetCheckBoxEnabled(const std::string& ANom, bool AValeur)
{
  if (QWidget* c = FFrameNCheck->Controle(ANom)) c->setEnabled(AValeur);
}

TNotifyEvent TKVCustomNCheckBox::CheckBoxOnClick(const std::string& ANom) const
{
  TKVBoutonLegendeHtml* b = BoutonACocherNomme(FFrameNCheck, ANom);
  return b ? b->OnClick() : TNotifyEvent();
}

void TKVCustomNCheckBox::SetCheckBoxOnClick(const std::string& ANom, TNotifyEvent AValeur)
{
  if (TKVBoutonLegendeHtml* b = BoutonACocherNomme(FFrameNCheck, ANom)) b->SetOnClick(std::move(AValeur));
}

std::string TKVCustomNCheckBox::NomIemeCheckBox(std::uint32_t AIeme) const
{
  // The index starts at 0, and n moves on only for controls that are not hidden. With a, b hidden
  // and c, index 1 skips b and gives c; index 2 finds nothing and gives an empty name.
  std::uint32_t n = 0;
  for (const auto& [nom, controle] : FFrameNCheck->Controles())
    if (!controle->isHidden() && n++ == AIeme) return nom;
  return {};
}

void TKVCustomNCheckBox::AjouterCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                         std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick)
{
  FFrameNCheck->AjouterCheckBox(ATexte, ANiveau, ANom, APosition, AChecked, std::move(AOnClick));
  // The new control changes the height of the content, so the box is sized once it is in place.
  // Adding ten controls adjusts the box ten times.
  AjusterBoite();
}

void TKVCustomNCheckBox::AjouterRadioButton(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                            std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick)
{
  FFrameNCheck->AjouterRadioButton(ATexte, ANiveau, ANom, APosition, AChecked, std::move(AOnClick));
  AjusterBoite();
}

void TKVCustomNCheckBox::AjouterBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition,
                                       TNotifyEvent AOnClick)
{
  FFrameNCheck->AjouterBouton(ATitre, ANom, APosition, std::move(AOnClick));
  AjusterBoite();
}

// ---------------------------------------------------------------------------------------
// TDelegationNCheckBox

TDelegationNCheckBox::TDelegationNCheckBox(TKVCustomBoiteDeDialogue* ABoite, TFrameNCheckBox* AFrame)
    : FNCheck(TKVCustomNCheckBox::CreateNCheck(ABoite, AFrame))
{
}

TDelegationNCheckBox::~TDelegationNCheckBox() = default;

// The texts share one getter and one setter of the manager, told apart by their kind alone.
std::string TDelegationNCheckBox::GetTexteMessage() { return FNCheck->Texte(TFrameNCheckBox::ttTexteMessage); }
std::string TDelegationNCheckBox::GetTexteQuestion() { return FNCheck->Texte(TFrameNCheckBox::ttTexteQuestion); }
std::string TDelegationNCheckBox::GetTexteCheckBoxBas() { return FNCheck->Texte(TFrameNCheckBox::ttTexteCheckBoxBas); }
std::string TDelegationNCheckBox::GetTitreMessage() { return FNCheck->Texte(TFrameNCheckBox::ttTitreMessage); }
std::string TDelegationNCheckBox::GetTitreQuestion() { return FNCheck->Texte(TFrameNCheckBox::ttTitreQuestion); }
void TDelegationNCheckBox::SetTexteMessage(const std::string& A) { FNCheck->SetTexte(TFrameNCheckBox::ttTexteMessage, A); }
void TDelegationNCheckBox::SetTexteQuestion(const std::string& A) { FNCheck->SetTexte(TFrameNCheckBox::ttTexteQuestion, A); }
void TDelegationNCheckBox::SetTexteCheckBoxBas(const std::string& A)
{
  FNCheck->SetTexte(TFrameNCheckBox::ttTexteCheckBoxBas, A);
}
void TDelegationNCheckBox::SetTitreMessage(const std::string& A) { FNCheck->SetTexte(TFrameNCheckBox::ttTitreMessage, A); }
void TDelegationNCheckBox::SetTitreQuestion(const std::string& A) { FNCheck->SetTexte(TFrameNCheckBox::ttTitreQuestion, A); }
bool TDelegationNCheckBox::GetDisplayHTML() { return FNCheck->DisplayHTML(); }
void TDelegationNCheckBox::SetDisplayHTML(bool A) { FNCheck->SetDisplayHTML(A); }
bool TDelegationNCheckBox::GetCheckBoxBasChecked() { return FNCheck->CheckBoxBasChecked(); }
void TDelegationNCheckBox::SetCheckBoxBasChecked(bool A) { FNCheck->SetCheckBoxBasChecked(A); }
bool TDelegationNCheckBox::GetCheckBoxBasEnabled() { return FNCheck->CheckBoxBasEnabled(); }
void TDelegationNCheckBox::SetCheckBoxBasEnabled(bool A) { FNCheck->SetCheckBoxBasEnabled(A); }
bool TDelegationNCheckBox::GetCheckBoxChecked(const std::string& ANom) { return FNCheck->CheckBoxChecked(ANom); }
bool TDelegationNCheckBox::GetCheckBoxEnabled(const std::string& ANom) { return FNCheck->CheckBoxEnabled(ANom); }
TNotifyEvent TDelegationNCheckBox::GetCheckBoxOnClick(const std::string& ANom) { return FNCheck->CheckBoxOnClick(ANom); }
void TDelegationNCheckBox::SetCheckBoxChecked(const std::string& ANom, bool A) { FNCheck->SetCheckBoxChecked(ANom, A); }
void TDelegationNCheckBox::SetCheckBoxEnabled(const std::string& ANom, bool A) { FNCheck->SetCheckBoxEnabled(ANom, A); }
void TDelegationNCheckBox::SetCheckBoxOnClick(const std::string& ANom, TNotifyEvent A)
{
  FNCheck->SetCheckBoxOnClick(ANom, std::move(A));
}
// Goes with GetNomIemeCheckBoxVisible: both skip hidden controls, so indexes 0 to this count minus
// 1 cover the shown ones, as long as none is added, shown or hidden in between.
std::uint32_t TDelegationNCheckBox::GetNbCheckBox() { return FNCheck->NbCheckBox(); }
std::string TDelegationNCheckBox::GetNomIemeCheckBoxVisible(std::uint32_t AIeme) { return FNCheck->NomIemeCheckBox(AIeme); }

void TDelegationNCheckBox::AjouterUneCheckBox(const std::string& ATexte, std::int32_t ANiveau, const std::string& ANom,
                                              std::int32_t APosition, bool AChecked, TNotifyEvent AOnClick)
{
  FNCheck->AjouterCheckBox(ATexte, ANiveau, ANom, APosition, AChecked, std::move(AOnClick));
}

void TDelegationNCheckBox::AjouterUnRadioButton(const std::string& ATexte, std::int32_t ANiveau,
                                                const std::string& ANom, std::int32_t APosition, bool AChecked,
                                                TNotifyEvent AOnClick)
{
  FNCheck->AjouterRadioButton(ATexte, ANiveau, ANom, APosition, AChecked, std::move(AOnClick));
}

void TDelegationNCheckBox::AjouterUnBouton(const std::string& ATitre, const std::string& ANom, std::int32_t APosition,
                                           TNotifyEvent AOnClick)
{
  FNCheck->AjouterBouton(ATitre, ANom, APosition, std::move(AOnClick));
}

// ---------------------------------------------------------------------------------------
// The boxes. The frame is made first and handed to the dialog base as its content; the
// box keeps it and frees it with itself.

TKVSkinBoiteDeDialogueNCheckBox::TKVSkinBoiteDeDialogueNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons,
                                                                 const std::string& ACaption)
    : TKVBoiteDeDialogueGenerale(AOwner, ABoutons, ACaption, new TFrameNCheckBox()),
      TDelegationNCheckBox(this, CadreNCheckBoxDe(this))
{
  // The bases are built in the order of the class declaration, dialog first, which is what lets
  // CadreNCheckBoxDe read the content for the manager. Changing that order would break the lookup.
  GarderContenu();
}

// The body runs before the manager and the dialog base are destroyed, so CommencerDestruction is
// called on a box that is still whole.
TKVSkinBoiteDeDialogueNCheckBox::~TKVSkinBoiteDeDialogueNCheckBox() { CommencerDestruction(); }

TKVConfirmationNCheckBox::TKVConfirmationNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons)
    : TKVConfirmation(AOwner, ABoutons, new TFrameNCheckBox()), TDelegationNCheckBox(this, CadreNCheckBoxDe(this))
{
  GarderContenu();
}

TKVConfirmationNCheckBox::~TKVConfirmationNCheckBox() { CommencerDestruction(); }

TKVInformationNCheckBox::TKVInformationNCheckBox(QObject* AOwner, TKVBDBoutons ABoutons)
    : TKVInformation(AOwner, new TFrameNCheckBox()), TDelegationNCheckBox(this, CadreNCheckBoxDe(this))
{
  GarderContenu();
  // TKVInformation is given no buttons when built, so they are set here. ABoutons is a copy:
  // adding KVBFermer leaves the caller's set as it was, and an empty set still yields the close
  // button.
  ABoutons.Inclure(KVBFermer);
  SetBoutons(ABoutons);
}

TKVInformationNCheckBox::~TKVInformationNCheckBox() { CommencerDestruction(); }
