/*
 * A skinned base panel that draws an optional caption, accepts dropped files and reports its
 * resizes before and after they happen. Qt's events come in through the overridden handlers, which
 * call the virtual Do... methods; these run the matching callback if one is set, so a subclass can
 * override the method and a form can assign the callback. The end of a resize is reported through
 * a short timer, or at once when the panel is shown. During a drag, FFichiers holds the files, and
 * FDragRect and FDragAccepte describe the veil that paintEvent draws.
 */
#include "console/ui/panels/KVSkinPanel.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPaintEvent>
#include <QUrl>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TKVCustomSkinPanel)

namespace
{
// Shared by resizeEvent, showEvent and SurMinuterie; another timer added to this control needs a
// different number.
constexpr std::uint32_t MINUTERIE_POST_RESIZE_PANEL = 1;

TShiftState EtatTouches(Qt::MouseButtons ABoutons, Qt::KeyboardModifiers AModifieurs)
{
  // Each button and key adds its own flag, so a left drag with Ctrl held gives ssLeft and ssCtrl
  // together.
  TShiftState s = 0;
  if (ABoutons & Qt::LeftButton) s |= ssLeft;
  if (ABoutons & Qt::RightButton) s |= ssRight;
  if (ABoutons & Qt::MiddleButton) s |= ssMiddle;
  if (AModifieurs & Qt::ShiftModifier) s |= ssShift;
  if (AModifieurs & Qt::ControlModifier) s |= ssCtrl;
  if (AModifieurs & Qt::AltModifier) s |= ssAlt;
  return s;
}

Qt::DropAction ActionDe(TKVCustomSkinPanel::TDragCursor ACurseur)
{
  switch (ACurseur)
  {
    case TKVCustomSkinPanel::dcLink: return Qt::LinkAction;
    case TKVCustomSkinPanel::dcMove: return Qt::MoveAction;
    // dcCopy, the cursor each handler starts from, ends up here.
    default: return Qt::CopyAction;
  }
}

TPoint PointDe(const QPointF& APoint)
{
  // The fraction is dropped: 12.7 becomes 12.
  return TPoint{static_cast<std::int32_t>(APoint.x()), static_cast<std::int32_t>(APoint.y())};
}

// The answer to the drag: accepted with the cursor's effect, or refused.
void Repondre(QDropEvent* AEvenement, bool AAccepte, TKVCustomSkinPanel::TDragCursor ACurseur)
{
  // The action is set first and confirmed by accept(); acceptProposedAction() would put the
  // source's proposed action back in place of the cursor's.
  AEvenement->setDropAction(ActionDe(ACurseur));
  if (AAccepte)
    AEvenement->accept();
  else
    AEvenement->ignore();
}
}  // namespace

TKVCustomSkinPanel::TKVCustomSkinPanel(QWidget* AParent)
    : QWidget(AParent),
      TKVControle(this),
      TDelegationSkinnable(this),
      FTransmetteurActivation(this)
{
  // Connected before the skin is prepared, so that an initialisation from there on is reported.
  // While this constructor runs, a virtual call reaches this class's DoPostInitSkinData, not a
  // subclass's override.
  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData* ADonnees) { DoPostInitSkinData(ADonnees); });
  PreparerControleSkin(this, TousStyleElements);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetColor(CouleurFondNeutre());
  SetParentColor(true);
  // Files can be dropped on a panel from its creation.
  setAcceptDrops(true);
  InstallerAccessibilite(this);
  // Must stay last: changeEvent takes a font change as a customisation once this is true, and the
  // standard font applied above would otherwise switch the caption format to pcfCustomized.
  FConstruit = true;
}

TKVCustomSkinPanel::~TKVCustomSkinPanel() { CommencerDestruction(); }

TNotifyEvent TKVCustomSkinPanel::GetSurActivation() { return FTransmetteurActivation.GetSurActivationB(); }
void TKVCustomSkinPanel::SetSurActivation(TNotifyEvent AEvent)
{
  FTransmetteurActivation.SetSurActivationB(std::move(AEvent));
}
void TKVCustomSkinPanel::MAJActivationDesDescandants(bool AActivation)
{
  FTransmetteurActivation.MAJActivationDesDescandants(AActivation);
}

std::unique_ptr<TypeDicoDebug> TKVCustomSkinPanel::GetInfosDebug()
{
  auto dico = std::make_unique<TypeDicoDebug>();
  if (!KVSkinInformations())
    dico->AppendOrSetValueDbg(dgErreur, TexteErreurDebug("KVSkinInformations NIL"));
  else if (TKVSkinData* donnees = KVSkinInformations()->GetKVSkinData())
    dico->AppendOrSetValueDbg(dgInfos, "<div>JeuCouleur: " + donnees->JeuxCouleurs().Nom + "</div>");
  else
    dico->AppendOrSetValueDbg(dgErreur, TexteErreurDebug("KVSkinInformations.KVSkinData NIL"));
  // The rectangle is reported when captions are on, since paintEvent resets it when they are off.
  if (FShowCaption) dico->AppendOrSetValueDbg(dgInfos, "LabelRect: " + TexteRectDebug(FLabelRect));
  return dico;
}

std::unique_ptr<TDbgCommandList> TKVCustomSkinPanel::GetCommandesDebug()
{
  auto liste = std::make_unique<TDbgCommandList>();
  // One callback serves both commands; the Tag, 1 or 0, carries the value to set.
  auto basculer = [this](const TDbgCommand& ACommande) { SetShowCaption(ACommande.Tag > 0); };
  liste->AddCommand("ShowCaption := True", basculer, 1, nullptr);
  liste->AddCommand("ShowCaption := False", basculer, 0, nullptr);
  return liste;
}

void TKVCustomSkinPanel::SetCaption(const std::string& ATexte)
{
  // A text equal to the component's name is not taken as a caption. The test on an empty name lets
  // an unnamed panel still clear its caption with an empty text.
  if (ATexte == FCaption || (!Name().empty() && ATexte == Name())) return;
  FCaption = ATexte;
  update();
}

void TKVCustomSkinPanel::SetCaptionFormat(TypePCaptionFormat AFormat)
{
  // Like the other caption setters, it just stores the value and asks for a repaint; the position
  // is worked out again in paintEvent.
  FCaptionFormat = AFormat;
  update();
}

void TKVCustomSkinPanel::SetShowCaption(bool AValeur)
{
  FShowCaption = AValeur;
  update();
}

void TKVCustomSkinPanel::SetAlignment(TAlignment AAlign)
{
  FAlignment = AAlign;
  update();
}

void TKVCustomSkinPanel::SetVerticalAlignment(TVerticalAlignment AAlign)
{
  FVerticalAlignment = AAlign;
  update();
}

bool TKVCustomSkinPanel::DoFileDragEnter(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor)
{
  // Without a callback the files are accepted. The cursor is passed by reference, so a callback
  // can turn the default copy into a move or a link.
  return !FOnFileDragEnter || FOnFileDragEnter(this, AShiftState, AMousePos, ACursor);
}

bool TKVCustomSkinPanel::DoFileDrop(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor)
{
  return !FOnFileDrop || FOnFileDrop(this, AShiftState, AMousePos, ACursor);
}

bool TKVCustomSkinPanel::DoFileDragOver(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor,
                                        bool&)
{
  // The unnamed last parameter is the veil flag, left untouched here; an override can set it to
  // false to have no veil drawn.
  return !FOnFileDragOver || FOnFileDragOver(this, AShiftState, AMousePos, ACursor);
}

bool TKVCustomSkinPanel::DoFileDragLeave() { return !FOnFileDragLeave || FOnFileDragLeave(this); }

void TKVCustomSkinPanel::DoPostInitSkinData(TKVSkinData* ASkinData)
{
  if (FOnPostInitSkinData) FOnPostInitSkinData(ASkinData);
}

void TKVCustomSkinPanel::DoPreResize()
{
  if (FOnPreResize) FOnPreResize(this);
}

void TKVCustomSkinPanel::DoPostResize()
{
  if (FOnPostResize) FOnPostResize(this);
}

bool TKVCustomSkinPanel::event(QEvent* AEvenement)
{
  // Done before QWidget::event, which is what dispatches to resizeEvent, so the callback runs
  // ahead of the resize handling. Panels still loading report nothing.
  if (AEvenement->type() == QEvent::Resize && !EnEtat(csLoading)) DoPreResize();
  const bool resultat = QWidget::event(AEvenement);
  // Comes after the base handling, once the new parent is in place, and is left out while any
  // component state, such as loading, is set.
  if (AEvenement->type() == QEvent::ParentChange && ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
  return resultat;
}

void TKVCustomSkinPanel::changeEvent(QEvent* AEvenement)
{
  // The panel's own font is used for its caption from the first change on.
  if (AEvenement->type() == QEvent::FontChange && FConstruit && FCaptionFormat != pcfCustomized)
    SetCaptionFormat(pcfCustomized);
  if (AEvenement->type() == QEvent::EnabledChange) FTransmetteurActivation.ChangementActivation(FGestionActivation);
  QWidget::changeEvent(AEvenement);
}

void TKVCustomSkinPanel::paintEvent(QPaintEvent* AEvenement)
{
  // A panel whose skin was not initialised earlier gets it at its first paint, before anything is
  // drawn with it.
  if (!KVSkinInformations()->IsInitialized()) KVSkinInformations()->Init();
  QWidget::paintEvent(AEvenement);
  TCanvas canvas(this);
  if (FShowCaption)
  {
    canvas.Font() = Font();
    canvas.Font().SetPixelsPerInch(logicalDpiY());
    // FLabelRect goes in as the place of the last caption, to be erased, and comes out as the new
    // one.
    DessinerLibelle(canvas, Color(), Rect(0, 0, width(), height()), FCaption, FAlignment, FVerticalAlignment,
                    FCaptionFormat, FLabelRect);
  }
  else
    FLabelRect = TRect();
  // The veil goes over the caption; an empty rectangle means that no drag is showing one.
  if (!FDragRect.IsEmpty()) TCanvasHelper::DessinerVoileDepot(canvas, FDragRect, FDragAccepte);
  DoPaint();
}

void TKVCustomSkinPanel::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  // DoPostResize is put off until control returns to the event loop, so that it runs outside the
  // resize itself.
  if (!EnEtat(csLoading)) DemarrerMinuterie(MINUTERIE_POST_RESIZE_PANEL, 1);
}

void TKVCustomSkinPanel::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  if (!FPolicePreparee)
  {
    // Set before the call, so that being shown again from inside it does not repeat the first-time
    // work.
    FPolicePreparee = true;
    PremiereCreationFenetre();
  }
  // A resize still waiting is reported now rather than at the timer, and stopping the timer keeps
  // it from being reported twice.
  if (MinuterieActive(MINUTERIE_POST_RESIZE_PANEL))
  {
    ArreterMinuterie(MINUTERIE_POST_RESIZE_PANEL);
    DoPostResize();
  }
}

void TKVCustomSkinPanel::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_POST_RESIZE_PANEL) return;
  // The timer is stopped before the callback: if the callback resizes the panel, the timer this
  // starts is left running and that resize is reported too.
  ArreterMinuterie(MINUTERIE_POST_RESIZE_PANEL);
  DoPostResize();
}

void TKVCustomSkinPanel::LireFichiers(const QDropEvent* AEvenement)
{
  // Emptied first, so that a drag without files does not inherit those of an earlier one.
  FFichiers.clear();
  const QMimeData* donnees = AEvenement->mimeData();
  if (!donnees || !donnees->hasUrls()) return;
  for (const QUrl& url : donnees->urls())
  {
    // Web addresses are skipped here and folders by the isFile test below: two files dragged with
    // a folder leave two entries.
    if (!url.isLocalFile()) continue;
    const QString nom = url.toLocalFile();
    // Links followed: a link to a missing file is not a file.
    if (!nom.isEmpty() && QFileInfo(nom).isFile()) FFichiers.push_back(nom.toStdString());
  }
}

void TKVCustomSkinPanel::dragEnterEvent(QDragEnterEvent* AEvenement)
{
  // The list is read once on entry and reused by each move, which spares a check of the disk at
  // every mouse movement.
  LireFichiers(AEvenement);
  TDragCursor curseur = dcCopy;
  if (FFichiers.empty())
    FDragAccepte = false;
  else
    FDragAccepte = DoFileDragEnter(EtatTouches(AEvenement->buttons(), AEvenement->modifiers()),
                                   PointDe(AEvenement->position()), curseur);
  Repondre(AEvenement, FDragAccepte, curseur);
}

void TKVCustomSkinPanel::dragMoveEvent(QDragMoveEvent* AEvenement)
{
  TDragCursor curseur = dcCopy;
  bool voile = true;
  const TPoint point = PointDe(AEvenement->position());
  // With no usable file the drag is refused without asking DoFileDragOver, and the veil then shows
  // the refusal.
  const bool accepte = !FFichiers.empty() &&
                       DoFileDragOver(EtatTouches(AEvenement->buttons(), AEvenement->modifiers()), point, curseur, voile);
  if (voile)
  {
    TRect rect = Rect(0, 0, width(), height());
    // The callback can replace the whole panel by a smaller area, for example the one under the
    // mouse.
    if (FOnFileCustomDrag) FOnFileCustomDrag(this, point, rect);
    // Moves come in quick succession, so a repaint is asked for when the area or the answer
    // changes, or no veil is up yet. FDragAccepte must therefore be updated after this comparison.
    if (rect != FDragRect || accepte != FDragAccepte || FDragRect.IsEmpty())
    {
      FDragRect = rect;
      update();
    }
    FDragAccepte = accepte;
  }
  else if (!FDragRect.IsEmpty())
  {
    FDragRect = TRect();
    FDragAccepte = false;
    update();
  }
  Repondre(AEvenement, accepte, curseur);
}

void TKVCustomSkinPanel::RetirerVoile()
{
  // Without a veil there is nothing to erase, so no repaint is requested.
  if (FDragRect.IsEmpty()) return;
  FDragRect = TRect();
  FDragAccepte = false;
  update();
}

void TKVCustomSkinPanel::dragLeaveEvent(QDragLeaveEvent* AEvenement)
{
  // The result is not used, as a drag that has left cannot be refused.
  DoFileDragLeave();
  RetirerVoile();
  AEvenement->accept();
}

void TKVCustomSkinPanel::dropEvent(QDropEvent* AEvenement)
{
  // Read again from the drop's own data rather than trusting the list made on entry.
  LireFichiers(AEvenement);
  TDragCursor curseur = dcCopy;
  bool resultat = false;
  if (!FFichiers.empty())
    resultat = DoFileDrop(EtatTouches(AEvenement->buttons(), AEvenement->modifiers()),
                          PointDe(AEvenement->position()), curseur);
  // Qt sends no leave event after a drop, so the veil has to be removed here as well, whether the
  // files were taken or not.
  RetirerVoile();
  Repondre(AEvenement, resultat, curseur);
}

void TKVCustomSkinPanel::DoPaint()
{
  // Called at the end of paintEvent, so what the callback draws lies over the caption and the
  // veil.
  if (FOnPaint) FOnPaint(this);
}
