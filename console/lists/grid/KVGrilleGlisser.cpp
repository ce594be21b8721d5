// Row drag and drop of the grid. Inside the console the drag is ours: from its start the
// source grid holds the mouse, moves the drag image in a window of its own and asks the
// list under the cursor (the widget there or one of its parents) for its decision; the
// release drops. The order of the notifications is the class library's: DragOver on each
// move, DragDrop on the target, then EndDrag on the source. Each is also sent as a
// TEvenementGlisser to the control concerned, for the panel around it. Rows carried out of
// every console window become the desktop's drag of their text (QDrag).
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "framework/core/JournalException.h"

namespace
{
// The list under a screen point: the widget there or its nearest grid parent.
QWidget* ControleEn(QPoint APointEcran, QWidget* AFenetreImage)
{
  QWidget* w = QApplication::widgetAt(APointEcran);
  if (w && AFenetreImage && (w == AFenetreImage || AFenetreImage->isAncestorOf(w))) w = nullptr;
  return w;
}

TKovalinListe* GrilleDe(QWidget* AControle)
{
  for (QWidget* w = AControle; w; w = w->parentWidget())
    if (auto* g = dynamic_cast<TKovalinListe*>(w)) return g;
  return nullptr;
}

// The drag told to a control (its panel hears it); a move answers the acceptance.
bool Relayer(QWidget* AControle, TEvenementGlisser::TGenre AGenre, QWidget* AAutre, QPoint APointEcran,
             TDragState AEtat, bool AAccepte)
{
  if (!AControle) return AAccepte;
  TEvenementGlisser e(AGenre, AAutre, APointEcran, AEtat, AAccepte);
  QApplication::sendEvent(AControle, &e);
  return e.Accepte();
}

// The drag picture with its fuchsia, the transparent colour, made transparent.
QImage ImageSansFuchsia(const TBitmap& AImage)
{
  QImage image = const_cast<TBitmap&>(AImage).Image().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
  {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((ligne[x] & 0xFFFFFF) == 0xFF00FF) ligne[x] = 0;
  }
  return image;
}

void DemarrerGlisserQt(QWidget* ASource, QMimeData* ADonnees, const QPixmap& AImage)
{
  auto* d = new QDrag(ASource);
  d->setMimeData(ADonnees);
  if (!AImage.isNull()) d->setPixmap(AImage);
  d->exec(Qt::CopyAction);
}

TKovalinListe::TDemarrageGlisserSysteme& DemarrageGlisserSysteme()
{
  static TKovalinListe::TDemarrageGlisserSysteme d = &DemarrerGlisserQt;
  return d;
}
}  // namespace

void TKovalinListe::SetDemarrageGlisserSysteme(TDemarrageGlisserSysteme ADemarrage)
{
  DemarrageGlisserSysteme() = ADemarrage ? std::move(ADemarrage) : TDemarrageGlisserSysteme(&DemarrerGlisserQt);
}

std::string TKovalinListe::TexteLignesGlissees()
{
  if (FControleur.FOrigineGlisser.Y < FFixedRows) return {};
  std::vector<std::int32_t> rangees;
  const auto rangOrigine = static_cast<std::uint32_t>(FControleur.FOrigineGlisser.Y - FFixedRows + 1);
  if (FSel.Lignes().count(rangOrigine))
    for (const std::uint32_t r : FSel.Lignes()) rangees.push_back(static_cast<std::int32_t>(r) + FFixedRows - 1);
  else
    rangees.push_back(FControleur.FOrigineGlisser.Y);
  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  ConstruireLignesTexte(lignes, '\t', nullptr, {}, colonnes, nullptr);
  std::string texte;
  for (const std::int32_t r : rangees)
    if (r >= 0 && static_cast<std::size_t>(r) < lignes.size()) texte += lignes[static_cast<std::size_t>(r)] + "\r\n";
  return texte;
}

bool TKovalinListe::HorsDeLaConsole(QPoint APointEcran) const
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != FControleur.FFenetreImage.get() && w->isVisible() && w->windowType() != Qt::ToolTip &&
        w->frameGeometry().contains(APointEcran))
      return false;
  return true;
}

void TKovalinListe::SortirDeLaConsole(QPoint APointEcran)
{
  const std::string texte = TexteLignesGlissees();
  QPixmap image;
  if (FControleur.FDragObjet && FControleur.FDragObjet->AvecImage())
    image = QPixmap::fromImage(ImageSansFuchsia(FControleur.FDragObjet->ImageGlisser()));
  // The console's drag ends here without a drop; the desktop's takes over.
  TerminerGlisser(false, APointEcran);
  if (texte.empty()) return;
  auto* donnees = new QMimeData;
  donnees->setText(QString::fromStdString(texte));
  DemarrageGlisserSysteme()(this, donnees, image);
}

bool TKovalinListe::DemarrerGlisser(TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  const bool pointAppui = FControleur.FPointAppui.X >= 0 || FControleur.FPointAppui.Y >= 0;
  if (!(AShift & cGauche) || !pointAppui || DansZoneDoubleClic(X, Y) || FOptions.Contient(goRangeSelect)) return false;
  const TListCoord o = MouseCoord(FControleur.FPointAppui.X, FControleur.FPointAppui.Y);
  if (o.X < 0 || o.Y < FFixedRows) return false;
  TypeInfoCumul g;
  TypeInfosCell d;
  const bool groupe = GetInfoCumul(o.X, o.Y, g, d);
  const bool suppression = !(groupe && g.Level() < g.LevelMax()) && RequeteSuppression(o);
  if (!suppression && !(FControleur.FActionPointeur == 64 && RequeteDeplacement(o))) return false;
  FControleur.FCibleGlisser = TListCoord{-1, -1};
  FControleur.FOrigineGlisser = o;
  FControleur.FDragObjet = std::make_unique<TDragControlKovalin>(this, suppression ? dlaSuppression : dlaAucun);
  FControleur.FDragObjet->SetPPI(PPI());
  std::string titre = FControleur.FOnDragTitle ? FControleur.FOnDragTitle(o.X, o.Y) : std::string{};
  if (groupe)
  {
    if (g.OptionsCumul.Contient(ocDraggable) && titre.empty()) titre = g.Texte;
  }
  else if (titre.empty())
  {
    TypeInfosCell cellule;
    if (GetInfosCell(o.X, o.Y, CellRect(o.X, o.Y, true), cellule)) titre = cellule.ToHint();
  }
  FControleur.FDragObjet->SetTitle(titre);
  if ((FControleur.FOnDragCreate && !FControleur.FOnDragCreate(o, *FControleur.FDragObjet)) || FControleur.FDragObjet->Title().empty())
  {
    // Refused: the move goes on as an ordinary one.
    FControleur.FDragObjet.reset();
    OublierGlisser();
    return false;
  }
  // The drag begins at once.
  FControleur.FEnGlisser = true;
  grabMouse();
  DemarrerMinuterie(cMinuterieGlisser, 250);
  FControleur.FCibleControle = this;
  FControleur.FCibleGrille = this;
  GlisserVers(mapToGlobal(QPoint(X, Y)));
  return true;
}

void TKovalinListe::MontrerImageGlisser(QPoint APointEcran)
{
  if (!FControleur.FDragObjet || !FControleur.FDragObjet->AvecImage())
  {
    if (FControleur.FFenetreImage) FControleur.FFenetreImage->hide();
    return;
  }
  if (!FControleur.FFenetreImage)
  {
    auto* l = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAttribute(Qt::WA_ShowWithoutActivating);
    FControleur.FFenetreImage.reset(l);
  }
  const QImage image = ImageSansFuchsia(FControleur.FDragObjet->ImageGlisser());
  auto* l = static_cast<QLabel*>(FControleur.FFenetreImage.get());
  l->setPixmap(QPixmap::fromImage(image));
  l->resize(image.size() / std::max<qreal>(1.0, image.devicePixelRatio()));
  const TPoint chaud = FControleur.FDragObjet->PointChaud();
  l->move(APointEcran - QPoint(chaud.X, chaud.Y));
  l->show();
}

void TKovalinListe::GlisserVers(QPoint APointEcran)
{
  if (!FControleur.FEnGlisser || !FControleur.FDragObjet) return;
  // A delete-drag stays the console's: dropped outside the list, it deletes.
  if (FControleur.FDragObjet->DefaultAction() != dlaSuppression && HorsDeLaConsole(APointEcran))
  {
    SortirDeLaConsole(APointEcran);
    return;
  }
  QWidget* sous = ControleEn(APointEcran, FControleur.FFenetreImage.get());
  // Nothing found there: platforms that cannot see through the drag image's window (it
  // lies under the cursor) or that place no windows answer nothing. The widgets of the
  // grid's own window are then looked at directly.
  if (!sous)
  {
    QWidget* fenetre = window();
    const QPoint p = fenetre->mapFromGlobal(APointEcran);
    if (fenetre->rect().contains(p)) sous = fenetre->childAt(p);
    if (!sous && rect().contains(mapFromGlobal(APointEcran))) sous = this;
  }
  TKovalinListe* grille = GrilleDe(sous);
  QWidget* cible = grille ? grille : sous;
  if (cible != FControleur.FCibleControle)
  {
    if (FControleur.FCibleGrille)
    {
      bool accepte = false;
      FControleur.FCibleGrille->DragOver(*FControleur.FDragObjet, 0, 0, dsDragLeave, accepte);
    }
    Relayer(FControleur.FCibleControle, TEvenementGlisser::egSurvol, this, APointEcran, dsDragLeave, false);
    FControleur.FCibleControle = cible;
    FControleur.FCibleGrille = grille;
    const std::int32_t curseur = FControleur.FDragObjet->DragCursor(cible);
    if (curseur != 0) setCursor(Qt::ForbiddenCursor);
    bool accepte = false;
    if (grille)
    {
      const QPoint p = grille->mapFromGlobal(APointEcran);
      grille->DragOver(*FControleur.FDragObjet, p.x(), p.y(), dsDragEnter, accepte);
    }
    Relayer(cible, TEvenementGlisser::egSurvol, this, APointEcran, dsDragEnter, accepte);
  }
  else if (grille)
  {
    bool accepte = false;
    const QPoint p = grille->mapFromGlobal(APointEcran);
    grille->DragOver(*FControleur.FDragObjet, p.x(), p.y(), dsDragMove, accepte);
    Relayer(cible, TEvenementGlisser::egSurvol, this, APointEcran, dsDragMove, accepte);
  }
  else
  {
    FControleur.FDragObjet->RecreateImgDrag(cible, dsDragMove);
    Relayer(cible, TEvenementGlisser::egSurvol, this, APointEcran, dsDragMove, false);
  }
  MontrerImageGlisser(APointEcran);
}

void TKovalinListe::TerminerGlisser(bool ADepot, QPoint APointEcran)
{
  if (!FControleur.FEnGlisser) return;
  FControleur.FEnGlisser = false;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (FControleur.FFenetreImage) FControleur.FFenetreImage->hide();
  unsetCursor();
  TKovalinListe* grille = FControleur.FCibleGrille;
  QWidget* cible = FControleur.FCibleControle;
  try
  {
    if (ADepot && grille && FControleur.FDragObjet)
    {
      const QPoint p = grille->mapFromGlobal(APointEcran);
      grille->DragDrop(*FControleur.FDragObjet, p.x(), p.y());
    }
    if (ADepot && cible) Relayer(cible, TEvenementGlisser::egDepot, this, APointEcran, dsDragMove, true);
    if (grille && grille != this) grille->Invalider();
    if (FControleur.FDragObjet)
    {
      const bool dehors = !rect().contains(mapFromGlobal(APointEcran));
      if (FControleur.FDragObjet->DragAction() == dlaSuppression && dehors)
      {
        if (ADepot) Supprimer();
      }
      else if (ADepot && FControleur.FDragObjet->AcceptDrag() && FControleur.FDragObjet->Target())
      {
        if (FControleur.FDragObjet->Target() == this)
        {
          if (FControleur.FDragObjet->DragAction() == dlaChangerPosition || FControleur.FDragObjet->DragAction() == dlaInsererDedans)
            NotifierDepot(*FControleur.FDragObjet, dtiExchangePos);
        }
        else
          NotifierDepot(*FControleur.FDragObjet, dtiOuterDrop);
      }
    }
    // The end, told to the source with the control the drag ended over.
    Relayer(this, TEvenementGlisser::egFin, ADepot ? cible : nullptr, APointEcran, dsDragLeave, false);
  }
  catch (...)
  {
    JournaliserExceptionCourante("TKovalinListe, fin d'un glisser");
  }
  // Whatever the outcome, the drag state goes.
  ArreterMinuterie(cMinuterieGlisser);
  if (grille && grille != this) grille->OublierGlisser();
  OublierGlisser();
  RelacherDrawControls();
  FControleur.FDragObjet.reset();
  FControleur.FCibleGrille = nullptr;
  FControleur.FCibleControle = nullptr;
  FControleur.FActionPointeur = 0;
  FControleur.FSurcouches.clear();
  FControleur.FSurcoucheMontree = false;
  update();
}

void TKovalinListe::NotifierGlisser(TDragControlKovalin& ADrag, TDragState AState)
{
  if (FControleur.FOnDragInfos) FControleur.FOnDragInfos(ADrag, AState, ADrag.Control() == this ? FControleur.FOrigineGlisser : TListCoord{-1, -1}, FControleur.FCibleGlisser);
}

void TKovalinListe::NotifierDepot(TDragControlKovalin& ADrag, TDropTargetInfo AInfo)
{
  TListCoord origine = FControleur.FOrigineGlisser, cible = FControleur.FCibleGlisser;
  if (AInfo == dtiOuterDrop)
    if (auto* g = dynamic_cast<TKovalinListe*>(ADrag.Target())) cible = g->CibleGlisser();
  if (AInfo == dtiReceiveDrop)
    if (auto* g = dynamic_cast<TKovalinListe*>(ADrag.Control())) origine = g->OrigineGlisser();
  if (FControleur.FOnDropInfos) FControleur.FOnDropInfos(ADrag, AInfo, origine, cible);
  Invalider();
}

void TKovalinListe::DragDrop(TDragControlKovalin& ASource, std::int32_t, std::int32_t)
{
  if (ASource.AcceptDrag() && ASource.Target() && ASource.Control() != this && ASource.DragAction() != dlaSuppression)
    NotifierDepot(ASource, dtiReceiveDrop);
}

void TKovalinListe::DragOver(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y, TDragState AState,
                             bool& AAccept)
{
  if (ASource.Control() != this)
  {
    // Between two lists, both must allow drag and drop.
    auto* source = dynamic_cast<TKovalinListe*>(ASource.Control());
    if (!FORBOptions.Contient(AvecDragDrop) || (source && !source->ORBOptions().Contient(AvecDragDrop)))
    {
      AAccept = false;
      ASource.SetAcceptDrag(false);
      ASource.RecreateImgDrag(this, AState);
      return;
    }
  }
  TListCoord t{-1, -1};
  if (AState != dsDragLeave)
  {
    TInfosDessin info;
    CalculerInfosDessin(info, width(), height());
    t = MouseCoord(X, Y, info);
    if (X >= info.Horz.LimiteGrille)
      t.X = info.Horz.DerniereVisible;
    else if (X <= info.Horz.LimiteFixe || t.X < 0)
      t.X = FFixedCols;
    if (Y >= info.Vert.LimiteGrille)
      t.Y = info.Vert.DerniereVisible;
    else if (Y <= info.Vert.LimiteFixe || t.Y < 0)
      t.Y = FFixedRows;
  }
  // A move inside the same cell repaints nothing.
  if (t == FControleur.FCibleGlisser && AState == dsDragMove)
  {
    AAccept = ASource.AcceptDrag();
    return;
  }
  FControleur.FCibleGlisser = t;
  ASource.SetOverlayRect(TRect{});
  ASource.SetOverlayLine(TDragControlKovalin::dlpNone);
  ASource.SetLookDragAction(ASource.DefaultAction());
  ASource.SetAcceptDrag(false);
  NotifierGlisser(ASource, AState);
  AAccept = ASource.AcceptDrag();
  // The picture first (a cycle drops the overlays), then the feedback over it.
  if (!FImageValide && isVisible()) Paint();
  FControleur.FSurcouches.clear();
  FControleur.FSurcoucheMontree = false;
  const TDragAction action = ASource.DragAction();
  if (AState != dsDragLeave &&
      (action == dlaChangerPosition || ((action == dlaDeplacement || action == dlaInsererDedans) && AAccept)))
  {
    TRect r = ASource.OverlayRect();
    if (r.Width() <= 0 || r.Height() <= 0)
    {
      if (action == dlaDeplacement)
        r = TRect{0, 0, width(), height()};
      else
      {
        r = CellRect(t.X, t.Y, true);
        if (!FOptions.Contient(goCellSelect))
        {
          r.Left = 0;
          r.Right = width();
        }
      }
      ASource.SetOverlayRect(r);
    }
    const TColor couleur = AAccept ? cCouleurDepotAccepte : cCouleurDepotRefuse;
    const TDragControlKovalin::TDropLinePosition ligne = ASource.OverlayLine();
    const std::int32_t e3 = Echelle(3), s = std::max(Echelle(7), 1);
    MontrerSurcouche([r, couleur, ligne, e3, s](TCanvas& ACanvas) {
      TCanvasHelper::FillRectAlpha(ACanvas, 80, r, clNone, couleur);
      if (ligne == TDragControlKovalin::dlpInside)
        DrawTriangleArrow(ACanvas, r.Left, r.Top + e3, std::max(r.Height() - 2 * e3, 0), 1, couleur, couleur);
      else if (ligne == TDragControlKovalin::dlpTop || ligne == TDragControlKovalin::dlpBottom)
      {
        const std::int32_t y = ligne == TDragControlKovalin::dlpTop ? r.Top : r.Bottom;
        ACanvas.Brush() = TBrush{couleur, bsSolid};
        ACanvas.FillRect(TRect{r.Left, y - 1, r.Right, y + 1});
        DrawTriangleArrow(ACanvas, r.Left, y - s / 2, s, 1, couleur, couleur);
        DrawTriangleArrow(ACanvas, r.Right - (s / 2 + 1), y - s / 2, s, 0, couleur, couleur);
      }
    });
  }
  else
    update();
  ASource.RecreateImgDrag(this, AState);
}
