/*
 * Builds a dialog around a content widget and a row of buttons, sizes the window to fit both and
 * turns the way it was closed into a modal result. Construire prepares the per-kind button records
 * and the panel, SetBoutons creates the buttons of the requested kinds, and Ajuster computes the
 * sizes and places the content. A click or Escape stores a kind in FBoutonFermeture and closes the
 * window; ShowModal then translates that kind. Captions, handlers and enabled states live in
 * FInfos, apart from the buttons, so they can be set before a button exists.
 */
#include "console/ui/forms/KVBoiteDeDialogue.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "platform/gui/Ecran.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/GestionExceptionApplication.h"

KV_CLASSE_IMPL(TKVCustomBoiteDeDialogue)
KV_CLASSE_IMPL(TKVBoiteDeDialogueGenerale)

// The button row of a dialog: a skinned panel that places its buttons again at once when
// resized (the panel's own after-resize event comes later, from a timer).
class TPanneauBoutonsDialogue : public TKVSkinPanel
{
  KV_CLASSE(TPanneauBoutonsDialogue, TKVCustomSkinPanel)
  explicit TPanneauBoutonsDialogue(QWidget* AParent) : TKVSkinPanel(AParent) {}
  // Empty until Construire sets it, hence the test in resizeEvent.
  std::function<void()> SurRedimension;

protected:
  void resizeEvent(QResizeEvent* AEvenement) override
  {
    TKVSkinPanel::resizeEvent(AEvenement);
    if (SurRedimension) SurRedimension();
  }
};
KV_CLASSE_IMPL(TPanneauBoutonsDialogue)

namespace
{
// Returns the resource rather than its text, which Construire loads. Kinds without a caption,
// KVBInfo among them, give nullptr and keep an empty one.
const TResourceString* CaptionBouton(TKVBDBouton ABouton)
{
  switch (ABouton)
  {
    case KVBYes: return &Vcl_Consts_SYesButton;
    case KVBYesToAll: return &ChainesStd_RS_OuiTous;
    case KVBNo: return &Vcl_Consts_SNoButton;
    case KVBNoToAll: return &ChainesStd_RS_NonTous;
    case KVBCancel: return &ChainesStd_RS_Annuler;
    case KVBOK: return &ChainesStd_RS_Valider;
    case KVBRetry: return &ChainesStd_RS_Reessayer;
    case KVBVoirDonnees: return &ChainesStd_RS_VoirDonnees;
    case KVBExtraireDonnees: return &ChainesStd_RS_ExtraireDonnees;
    case KVBFermer: return &Vcl_Consts_SCloseButton;
    case KVBCreer: return &ChainesStd_RS_Creer;
    case KVBInterrompre: return &ChainesStd_RS_Interrompre;
    case KVBExporter: return &ChainesStd_RS_Exporter;
    case KVBRappErr: return &ChainesStd_RS_RappErr;
    case KVBSuppression: return &ChainesStd_RS_ConfirmerSuppression;
    default: return nullptr;
  }
}

constexpr std::int32_t ECART_BOUTONS = 6;
constexpr std::int32_t HAUTEUR_PANNEAU = 32;
// The width of a minimised window of the class library's system, at 96 DPI.
constexpr std::int32_t LARGEUR_FENETRE_REDUITE = 160;

// A kind's value is also its index in FInfos. The loops over buttons start at 1, so index 0 never
// gets a button.
TKVBDBouton Genre(std::size_t AIndice) { return static_cast<TKVBDBouton>(AIndice); }

}  // namespace

TKVCustomBoiteDeDialogue::TKVCustomBoiteDeDialogue(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption,
                                                   QWidget* AContenu)
    : TKVSkinForm(AOwner, ACaption, 1), FContenu(AContenu)
{
  Construire(ABoutons, ACaption);
}

TKVCustomBoiteDeDialogue::~TKVCustomBoiteDeDialogue()
{
  CommencerDestruction();
  LibererBoutons();
  // The content is the caller's: it leaves before the dialog's children go, unless the
  // dialog keeps it.
  if (FContenu && FContenu->parentWidget() == this && !FContenuGarde) FContenu->setParent(nullptr);
}

void TKVCustomBoiteDeDialogue::Construire(TKVBDBoutons ABoutons, const std::string& ACaption)
{
  SetKeyPreview(true);
  SetOnKeyDown([this](QObject* ASender, int& AKey, Qt::KeyboardModifiers AShift) { GestionEchap(ASender, AKey, AShift); });
  if (FContenu)
  {
    // Ajuster positions the content itself; an alignment left on it would compete with that.
    if (TKVControle* c = TKVControle::De(FContenu)) c->SetAlign(alNone);
    FContenu->setParent(this);
  }
  FLargeurCadre = 3;
  FAutoTaille = true;
  FTailleContenu = FContenu ? TSize{FContenu->width(), FContenu->height()} : TSize{};
  // The margins follow the DPI of the content when there is one, since they are laid around it.
  const std::int32_t ppi = FContenu ? Ecran::PixelsPerInchDe(FContenu) : DPICourant();
  const std::int32_t m = ScaleToGivenDPI(5, ppi);
  FMargesContenu = TMargins{m, ScaleToGivenDPI(10, ppi), m, m};
  if (FContenu)
    if (TKVControle* c = TKVControle::De(FContenu)) c->SetMargins(FMargesContenu);

  FBoutons = TKVBDBoutons{};
  FBoutonFermeture = KVBAucun;
  for (std::size_t i = 0; i < NOMBRE_KVBD_BOUTONS; ++i)
  {
    FInfos[i] = TInfoBouton{};
    // Kinds start enabled, KVBAucun excepted.
    FInfos[i].Actif = i != KVBAucun;
    if (const TResourceString* r = CaptionBouton(Genre(i))) FInfos[i].Caption = LoadResString(*r);
  }

  FPanneauBoutons = new TPanneauBoutonsDialogue(this);
  FPanneauBoutons->SetMargins(TMargins{0, 4, 0, 0});
  FPanneauBoutons->resize(FPanneauBoutons->width(), HAUTEUR_PANNEAU);
  FPanneauBoutons->SetParentBackground(false);
  FPanneauBoutons->SetAlignWithMargins(true);
  FPanneauBoutons->SetAlign(alBottom);
  FPanneauBoutons->SurRedimension = [this] { PlacerBoutons(); };

  SetColor(CouleurFondNeutre());
  FPanneauBoutons->SetColor(CouleurFondNeutre());

  ApresCreation();
  SetTitre(ACaption);
  // SetBoutons shows the panel and computes the minimum width; without buttons the panel is hidden
  // and takes no height in Ajuster.
  if (!ABoutons.EstVide())
    SetBoutons(ABoutons);
  else
    FPanneauBoutons->hide();
}

QWidget* TKVCustomBoiteDeDialogue::PanneauBoutons() const { return FPanneauBoutons; }

TModalResult TKVCustomBoiteDeDialogue::ModalResultBouton(TKVBDBouton ABouton)
{
  // Several kinds share a result: a confirmed deletion counts as yes, and the kinds that show,
  // export or close count as OK. Those not listed, such as KVBAucun and KVBInfo, give mrNone.
  switch (ABouton)
  {
    case KVBYes:
    case KVBSuppression: return mrYes;
    case KVBYesToAll: return mrYesToAll;
    case KVBNo: return mrNo;
    case KVBNoToAll: return mrNoToAll;
    case KVBCancel: return mrCancel;
    case KVBOK:
    case KVBVoirDonnees:
    case KVBExtraireDonnees:
    case KVBFermer:
    case KVBExporter:
    case KVBRappErr: return mrOk;
    case KVBRetry: return mrRetry;
    default: return mrNone;
  }
}

TKVCustomBoiteDeDialogue* TKVCustomBoiteDeDialogue::BoiteDeDialogueDe(QWidget* AControle)
{
  // The search starts at the parent, so a dialog passed in does not find itself; the nearest
  // enclosing dialog wins, and null gives null.
  for (QWidget* w = AControle ? AControle->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* d = dynamic_cast<TKVCustomBoiteDeDialogue*>(w)) return d;
  return nullptr;
}

void TKVCustomBoiteDeDialogue::LibererBoutons()
{
  for (TInfoBouton& info : FInfos)
  {
    // Caption, handler and enabled state stay in the record, so a later SetBoutons recreates the
    // button with them.
    delete info.Bouton;
    info.Bouton = nullptr;
    info.Largeur = 0;
  }
}

void TKVCustomBoiteDeDialogue::SetBoutons(TKVBDBoutons ABoutons)
{
  FBoutons = TKVBDBoutons{};
  LibererBoutons();
  // Copying from 1 drops KVBAucun: a set holding nothing else counts as empty and hides the panel.
  for (std::size_t i = 1; i < NOMBRE_KVBD_BOUTONS; ++i)
    if (ABoutons.Contient(Genre(i))) FBoutons.Inclure(Genre(i));
  const bool visible = !FBoutons.EstVide();
  FPanneauBoutons->setVisible(visible);
  // Aligned after the change of visibility, so that the panel has its width before the buttons are
  // placed from its right edge.
  AlignerControles(this);
  if (!visible)
  {
    CalculerLargeurMinimale();
    return;
  }
  CreerBoutons();
  PlacerBoutons();
  CalculerLargeurMinimale();
}

void TKVCustomBoiteDeDialogue::CreerBoutons()
{
  // The index is unsigned, so the loop has to stop at 1: a condition of i >= 0 would never fail.
  for (std::size_t i = NOMBRE_KVBD_BOUTONS - 1; i >= 1; --i)
  {
    if (!FBoutons.Contient(Genre(i))) continue;
    auto* b = new TKVButton(FPanneauBoutons);
    b->SetCaption(FInfos[i].Caption);
    b->setEnabled(FInfos[i].Actif);
    // Enter then presses the button that has the focus.
    b->setAutoDefault(true);
    connect(b, &QPushButton::clicked, this, [this, b] { GestionBouton(b); });
    FInfos[i].Bouton = b;
    FInfos[i].Largeur = b->width();
    b->show();
  }
  // Creation ran from the last kind to the first, so the tab order is set explicitly to follow the
  // kinds upwards, which is left to right on screen.
  QWidget* precedent = nullptr;
  for (std::size_t i = 1; i < NOMBRE_KVBD_BOUTONS; ++i)
    if (TKVButton* b = FInfos[i].Bouton)
    {
      if (precedent) QWidget::setTabOrder(precedent, b);
      precedent = b;
    }
}

std::int32_t TKVCustomBoiteDeDialogue::PlacerBoutons()
{
  // Works from the right edge, the highest kind outermost. In a panel 300 wide, two buttons of 80
  // land at 300 - 6 - 80 = 214 and 214 - 6 - 80 = 128; the result, 122, is the right limit of the
  // free space.
  std::int32_t x = FPanneauBoutons->width() - ECART_BOUTONS;
  for (std::size_t i = NOMBRE_KVBD_BOUTONS - 1; i >= 1; --i)
  {
    TKVButton* b = FInfos[i].Bouton;
    if (!b || !FBoutons.Contient(Genre(i))) continue;
    b->SetBounds(x - b->width(), (FPanneauBoutons->height() - b->height()) / 2, b->width(), b->height());
    x = b->Left() - ECART_BOUTONS;
  }
  return x;
}

void TKVCustomBoiteDeDialogue::CalculerLargeurMinimale()
{
  TSizeConstraints c = Constraints();
  std::int32_t largeur = 0;
  if (!FBoutons.EstVide())
  {
    // Without skin data each button counts 15 more: two buttons of 80 and no margins give 1 + 95 +
    // 95 = 191. With no buttons the width stays 0, which lifts the minimum.
    largeur = 1;
    for (std::size_t i = 1; i < NOMBRE_KVBD_BOUTONS; ++i)
      if (FBoutons.Contient(Genre(i))) largeur += FInfos[i].Largeur + (GetKVSkinData() ? 0 : 15);
    largeur += Margins().Left + Margins().Right;
  }
  c.MinWidth = largeur;
  SetConstraints(c);
  setMinimumWidth(largeur);
}

void TKVCustomBoiteDeDialogue::SetTailleContenu(std::int32_t ALargeur, std::int32_t AHauteur)
{
  if (FContenu) FContenu->resize(ALargeur, AHauteur);
  FTailleContenu = TSize{ALargeur, AHauteur};
  // Cleared before Ajuster, which would otherwise replace the given size by a computed one.
  FAutoTaille = false;
  Ajuster(false);
}

void TKVCustomBoiteDeDialogue::Ajuster(bool AvecMinimum)
{
  const std::int32_t bw = BorderWidth();
  // Aligned controls keep inside the border.
  SetPadding(TPadding{bw, bw, bw, bw});
  if (!FContenu)
  {
    // Without content the window gets a fixed client area, 300 × 100 before scaling, plus borders
    // in width and the header and button row in height.
    FTailleContenu = TSize{};
    SetClientWidth(2 * bw + ScaleToDPI(300));
    SetClientHeight(ScaleToDPI(100) + HauteurEntete() + HauteurPanneauBoutons());
    AlignerControles(this);
    if (FPanneauBoutons->isVisibleTo(this)) PlacerBoutons();
    return;
  }
  FContenu->setVisible(true);
  FTailleContenu = TSize{FContenu->width(), FContenu->height()};
  if (FAutoTaille)
  {
    // A form or frame with at least one direct child is measured from its children; other content
    // keeps its current size.
    const bool conteneur = (dynamic_cast<TKVCustomForm*>(FContenu.data()) || dynamic_cast<TKVCustomFrame*>(FContenu.data())) &&
                           !FContenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    if (conteneur)
    {
      const TSize t = CalculerTailleMinimale(FContenu, true);
      // An empty measurement is ignored, leaving the content's own size.
      if (t.cx > 0 || t.cy > 0) FTailleContenu = t;
    }
    TFont police = Font();
    police.SetPixelsPerInch(CurrentPPI());
    const std::int32_t titre = Caption().empty() ? 0 : TextExtentDPI(police, Caption(), CurrentPPI()).cx;
    // Wide enough for the whole title plus 160 scaled pixels: at 96 DPI a title of 120 asks for at
    // least 280.
    FTailleContenu.cx = std::max(FTailleContenu.cx, titre + ScaleToDPI(LARGEUR_FENETRE_REDUITE));
  }
  if (AvecMinimum)
  {
    FTailleContenu.cx = std::max(FTailleContenu.cx, ScaleToGivenDPI(450, CurrentPPI()));
    FTailleContenu.cy = std::max(FTailleContenu.cy, ScaleToGivenDPI(80, CurrentPPI()));
  }
  // QWIDGETSIZE_MAX is Qt's value for no limit and becomes 0 here. A non-zero MaxHeight in the
  // control's own constraints takes precedence over the widget's limit.
  std::int32_t hauteurMax = FContenu->maximumHeight() < QWIDGETSIZE_MAX ? FContenu->maximumHeight() : 0;
  if (TKVControle* c = TKVControle::De(FContenu); c && c->Constraints().MaxHeight != 0) hauteurMax = c->Constraints().MaxHeight;
  // Applied after the minimum, so the limit wins: a height raised to 80 with a limit of 60 ends at
  // 60.
  if (hauteurMax != 0) FTailleContenu.cy = std::min(FTailleContenu.cy, hauteurMax);
  FContenu->setGeometry(FMargesContenu.Left, bw + FMargesContenu.Top + HauteurEntete(), FTailleContenu.cx, FTailleContenu.cy);
  // The client area must add up the same parts as the content's position above. With no border, a
  // header of 30, margins of 5 and 10 at the top, and a button row of 36, content of 400 × 200
  // gives 410 × 281.
  SetClientWidth(2 * bw + FTailleContenu.cx + FMargesContenu.Left + FMargesContenu.Right);
  SetClientHeight(2 * bw + FTailleContenu.cy + FMargesContenu.Top + FMargesContenu.Bottom + HauteurEntete() +
                  HauteurPanneauBoutons());
  AlignerControles(this);
  // Called explicitly because Qt holds back the resize event of a widget that is not shown yet,
  // and the panel's callback with it.
  if (FPanneauBoutons->isVisibleTo(this)) PlacerBoutons();
}

std::int32_t TKVCustomBoiteDeDialogue::HauteurPanneauBoutons() const
{
  // isVisibleTo tells whether the panel will show along with the dialog; isVisible would be false
  // until then, and the height computed beforehand would miss the button row.
  if (!FPanneauBoutons || !FPanneauBoutons->isVisibleTo(this)) return 0;
  // The top margin belongs to the row: 32 + 4 = 36 with the values set in Construire.
  return FPanneauBoutons->height() + FPanneauBoutons->Margins().Top;
}

void TKVCustomBoiteDeDialogue::SetEvenementBouton(TKVBDBouton ABouton, TNotifyEvent AEvenement)
{
  if (ABouton == KVBAucun) return;
  FInfos[static_cast<std::size_t>(ABouton)].Evenement = std::move(AEvenement);
}

void TKVCustomBoiteDeDialogue::SetBoutonActif(TKVBDBouton ABouton, bool AActif)
{
  if (ABouton == KVBAucun) return;
  TInfoBouton& info = FInfos[static_cast<std::size_t>(ABouton)];
  // Recorded even without a button; CreerBoutons applies it later.
  info.Actif = AActif;
  if (info.Bouton) info.Bouton->setEnabled(AActif);
}

void TKVCustomBoiteDeDialogue::DonnerFocusBouton(TKVBDBouton ABouton)
{
  QWidget* cible = Bouton(ABouton);
  // Without a button of that kind the panel is tried, and takes the focus if its policy allows it.
  if (!cible) cible = FPanneauBoutons;
  if (cible && cible->isEnabled() && cible->isVisibleTo(this) && cible->focusPolicy() != Qt::NoFocus) cible->setFocus();
}

void TKVCustomBoiteDeDialogue::SetTitre(const std::string& ATexte) { SetCaption(ATexte); }

// The argument is ignored: showing is always modal.
void TKVCustomBoiteDeDialogue::Afficher(bool) { ShowModal(); }

TModalResult TKVCustomBoiteDeDialogue::ShowModal()
{
  // An owner that is itself a window becomes the popup parent, which ties the dialog to it.
  if (auto* proprietaire = qobject_cast<QWidget*>(Owner()); proprietaire && proprietaire->isWindow())
    SetPopupParent(proprietaire);
  TKVSkinForm::ShowModal();
  // The base class's result is dropped in favour of the kind stored by GestionBouton or
  // GestionEchap. If neither has ever run, KVBAucun gives mrNone.
  return ModalResultBouton(FBoutonFermeture);
}

void TKVCustomBoiteDeDialogue::ChangerEchelle(std::int32_t AM, std::int32_t AD)
{
  // Multiplied in 64 bits before dividing, and truncated: 3 * 144 / 96 gives 4. A zero divisor
  // changes nothing.
  if (AD != 0) FLargeurCadre = static_cast<std::int32_t>(static_cast<std::int64_t>(FLargeurCadre) * AM / AD);
}

void TKVCustomBoiteDeDialogue::ApresInitialisation()
{
  TKVSkinForm::ApresInitialisation();
  SetPosition(poOwnerFormCenter);
  Ajuster(false);
}

void TKVCustomBoiteDeDialogue::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  CalculerLargeurMinimale();
}

void TKVCustomBoiteDeDialogue::DoShow()
{
  TKVSkinForm::DoShow();
  // A default kind that has no button in this dialog is skipped.
  if (TKVButton* b = FBoutonParDefaut != KVBAucun ? Bouton(FBoutonParDefaut) : nullptr)
  {
    b->setDefault(true);
    b->setFocus(Qt::OtherFocusReason);
  }
}

void TKVCustomBoiteDeDialogue::GestionBouton(TKVButton* ASender)
{
  // Finds the kind by comparing button pointers; 0 means the sender is none of the current
  // buttons.
  std::size_t genre = 0;
  for (std::size_t i = 1; i < NOMBRE_KVBD_BOUTONS && genre == 0; ++i)
    if (FInfos[i].Bouton == ASender) genre = i;
  if (genre == 0) return;
  // KVBInfo is the exception: it runs its handler but neither sets the result nor closes the
  // dialog.
  if (genre != KVBInfo) FBoutonFermeture = Genre(genre);
  if (FBoutons.Contient(Genre(genre)) && FInfos[genre].Evenement)
  {
    // A failing handler keeps the dialog open; the application reports the error.
    try
    {
      FInfos[genre].Evenement(ASender);
    }
    catch (const Exception& E)
    {
      GererExceptionApplication(this, E, "TKVCustomBoiteDeDialogue");
      return;
    }
  }
  if (genre != KVBInfo) close();
}

void TKVCustomBoiteDeDialogue::GestionEchap(QObject*, int& AKey, Qt::KeyboardModifiers)
{
  if (AKey != Qt::Key_Escape) return;
  // Escape answers as the first of cancel, no to all or no that the dialog offers. With none of
  // them it counts as KVBFermer, hence mrOk, even when there is no such button.
  FBoutonFermeture = KVBFermer;
  for (TKVBDBouton b : {KVBCancel, KVBNoToAll, KVBNo})
    if (FBoutons.Contient(b))
    {
      FBoutonFermeture = b;
      break;
    }
  // Marks the key as handled. The dialog closes directly, without running the chosen button's
  // handler.
  AKey = 0;
  close();
}

// ---------------------------------------------------------------------------------------

TKVBoiteDeDialogueGenerale::TKVBoiteDeDialogueGenerale(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption,
                                                       QWidget* AContenu)
    : TKVCustomBoiteDeDialogue(AOwner, ABoutons, ACaption, AContenu)
{
  SetSansBordure(false);
  SetResizeable(false);
}

void TKVBoiteDeDialogueGenerale::paintEvent(QPaintEvent*)
{
  // The outline is drawn by hand just for a window without a border style.
  if (BorderStyle() != bsNone) return;
  QPainter peintre(this);
  const TColor c = ColorToRGB(CouleurTrait());
  peintre.setPen(QColor(RougeDe(c), VertDe(c), BleuDe(c)));
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so a 100 × 50
  // window needs a rectangle of 99 × 49 to keep them inside.
  peintre.drawRect(rect().adjusted(0, 0, -1, -1));
}
