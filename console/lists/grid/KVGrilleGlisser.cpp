// Row drag and drop, the controller's. Inside the console the drag is ours: from its start the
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
#include "console/lists/grid/KVControleurListe.h"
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

void DemarrerGlisserQt(QWidget* ASource, QMimeData* ADonnees, const TDragImageList& AImages)
{
  auto* d = new QDrag(ASource);
  d->setMimeData(ADonnees);
  if (!AImages.Image.isNull())
  {
    d->setPixmap(AImages.Image);
    d->setHotSpot(AImages.PointChaud);
  }
  d->exec(Qt::CopyAction);
}

TControleurListe::TDemarrageGlisserSysteme& DemarrageGlisserSysteme()
{
  static TControleurListe::TDemarrageGlisserSysteme d = &DemarrerGlisserQt;
  return d;
}
}  // namespace

void TControleurListe::SetDemarrageGlisserSysteme(TDemarrageGlisserSysteme ADemarrage)
{
  DemarrageGlisserSysteme() = ADemarrage ? std::move(ADemarrage) : TDemarrageGlisserSysteme(&DemarrerGlisserQt);
}

std::string TControleurListe::TexteLignesGlissees()
{
  if (FOrigineGlisser.Y < G.FixedRows()) return {};
  std::vector<std::int32_t> rangees;
  const auto rangOrigine = static_cast<std::uint32_t>(FOrigineGlisser.Y - G.FixedRows() + 1);
  if (G.Selection().Lignes().count(rangOrigine))
    for (const std::uint32_t r : G.Selection().Lignes()) rangees.push_back(static_cast<std::int32_t>(r) + G.FixedRows() - 1);
  else
    rangees.push_back(FOrigineGlisser.Y);
  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  G.ConstruireLignesTexte(lignes, '\t', nullptr, {}, colonnes, nullptr);
  std::string texte;
  for (const std::int32_t r : rangees)
    if (r >= 0 && static_cast<std::size_t>(r) < lignes.size()) texte += lignes[static_cast<std::size_t>(r)] + "\r\n";
  return texte;
}

bool TControleurListe::HorsDeLaConsole(QPoint APointEcran) const
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != FFenetreImage.get() && w->isVisible() && w->windowType() != Qt::ToolTip &&
        w->frameGeometry().contains(APointEcran))
      return false;
  return true;
}

void TControleurListe::SortirDeLaConsole(QPoint APointEcran)
{
  const std::string texte = TexteLignesGlissees();
  // The drag's own picture, else the grid's, which shows nothing (never the desktop's default).
  const TDragImageList images = FDragObjet && FDragObjet->AvecImage() ? FDragObjet->GetDragImages() : G.GetDragImages();
  // The console's drag ends here without a drop; the desktop's takes over.
  TerminerGlisser(false, APointEcran);
  if (texte.empty()) return;
  auto* donnees = new QMimeData;
  donnees->setText(QString::fromStdString(texte));
  DemarrageGlisserSysteme()(&G, donnees, images);
}

bool TControleurListe::DemarrerGlisser(TEtatTouches AShift, std::int32_t X, std::int32_t Y)
{
  const bool pointAppui = FPointAppui.X >= 0 || FPointAppui.Y >= 0;
  if (!(AShift & cGauche) || !pointAppui || DansZoneDoubleClic(X, Y) || G.Options().Contient(goRangeSelect)) return false;
  const TListCoord o = G.MouseCoord(FPointAppui.X, FPointAppui.Y);
  if (o.X < 0 || o.Y < G.FixedRows()) return false;
  TypeInfoCumul g;
  TypeInfosCell d;
  const bool groupe = G.GetInfoCumul(o.X, o.Y, g, d);
  const bool suppression = !(groupe && g.Level() < g.LevelMax()) && G.RequeteSuppression(o);
  if (!suppression && !(FActionPointeur == 64 && G.RequeteDeplacement(o))) return false;
  FCibleGlisser = TListCoord{-1, -1};
  FOrigineGlisser = o;
  FDragObjet = std::make_unique<TDragControlKovalin>(&G, suppression ? dlaSuppression : dlaAucun);
  FDragObjet->SetPPI(G.PPI());
  std::string titre = FOnDragTitle ? FOnDragTitle(o.X, o.Y) : std::string{};
  if (groupe)
  {
    if (g.OptionsCumul.Contient(ocDraggable) && titre.empty()) titre = g.Texte;
  }
  else if (titre.empty())
  {
    TypeInfosCell cellule;
    if (G.GetInfosCell(o.X, o.Y, G.CellRect(o.X, o.Y, true), cellule)) titre = cellule.ToHint();
  }
  FDragObjet->SetTitle(titre);
  if ((FOnDragCreate && !FOnDragCreate(o, *FDragObjet)) || FDragObjet->Title().empty())
  {
    // Refused: the move goes on as an ordinary one.
    FDragObjet.reset();
    G.OublierGlisser();
    return false;
  }
  // The drag begins at once.
  FEnGlisser = true;
  G.grabMouse();
  G.DemarrerMinuterie(TKovalinListe::cMinuterieGlisser, 250);
  FCibleControle = &G;
  FCibleGrille = &G;
  GlisserVers(G.mapToGlobal(QPoint(X, Y)));
  return true;
}

void TControleurListe::MontrerImageGlisser(QPoint APointEcran)
{
  if (!FDragObjet || !FDragObjet->AvecImage())
  {
    if (FFenetreImage) FFenetreImage->hide();
    return;
  }
  if (!FFenetreImage)
  {
    auto* l = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAttribute(Qt::WA_ShowWithoutActivating);
    FFenetreImage.reset(l);
  }
  const TDragImageList images = FDragObjet->GetDragImages();
  auto* l = static_cast<QLabel*>(FFenetreImage.get());
  l->setPixmap(images.Image);
  l->resize(images.Image.size() / std::max<qreal>(1.0, images.Image.devicePixelRatio()));
  l->move(APointEcran - images.PointChaud);
  l->show();
}

void TControleurListe::GlisserVers(QPoint APointEcran)
{
  if (!FEnGlisser || !FDragObjet) return;
  // A delete-drag stays the console's: dropped outside the list, it deletes.
  if (FDragObjet->DefaultAction() != dlaSuppression && HorsDeLaConsole(APointEcran))
  {
    SortirDeLaConsole(APointEcran);
    return;
  }
  QWidget* sous = ControleEn(APointEcran, FFenetreImage.get());
  // Nothing found there: platforms that cannot see through the drag image's window (it
  // lies under the cursor) or that place no windows answer nothing. The widgets of the
  // grid's own window are then looked at directly.
  if (!sous)
  {
    QWidget* fenetre = G.window();
    const QPoint p = fenetre->mapFromGlobal(APointEcran);
    if (fenetre->rect().contains(p)) sous = fenetre->childAt(p);
    if (!sous && G.rect().contains(G.mapFromGlobal(APointEcran))) sous = &G;
  }
  TKovalinListe* grille = GrilleDe(sous);
  QWidget* cible = grille ? grille : sous;
  if (cible != FCibleControle)
  {
    if (FCibleGrille)
    {
      bool accepte = false;
      FCibleGrille->DragOver(*FDragObjet, 0, 0, dsDragLeave, accepte);
    }
    Relayer(FCibleControle, TEvenementGlisser::egSurvol, &G, APointEcran, dsDragLeave, false);
    FCibleControle = cible;
    FCibleGrille = grille;
    const std::int32_t curseur = FDragObjet->DragCursor(cible);
    if (curseur != 0) G.setCursor(Qt::ForbiddenCursor);
    bool accepte = false;
    if (grille)
    {
      const QPoint p = grille->mapFromGlobal(APointEcran);
      grille->DragOver(*FDragObjet, p.x(), p.y(), dsDragEnter, accepte);
    }
    Relayer(cible, TEvenementGlisser::egSurvol, &G, APointEcran, dsDragEnter, accepte);
  }
  else if (grille)
  {
    bool accepte = false;
    const QPoint p = grille->mapFromGlobal(APointEcran);
    grille->DragOver(*FDragObjet, p.x(), p.y(), dsDragMove, accepte);
    Relayer(cible, TEvenementGlisser::egSurvol, &G, APointEcran, dsDragMove, accepte);
  }
  else
  {
    FDragObjet->RecreateImgDrag(cible, dsDragMove);
    Relayer(cible, TEvenementGlisser::egSurvol, &G, APointEcran, dsDragMove, false);
  }
  MontrerImageGlisser(APointEcran);
}

void TControleurListe::TerminerGlisser(bool ADepot, QPoint APointEcran)
{
  if (!FEnGlisser) return;
  FEnGlisser = false;
  if (QWidget::mouseGrabber() == &G) G.releaseMouse();
  if (FFenetreImage) FFenetreImage->hide();
  G.unsetCursor();
  TKovalinListe* grille = FCibleGrille;
  QWidget* cible = FCibleControle;
  try
  {
    if (ADepot && grille && FDragObjet)
    {
      const QPoint p = grille->mapFromGlobal(APointEcran);
      grille->DragDrop(*FDragObjet, p.x(), p.y());
    }
    if (ADepot && cible) Relayer(cible, TEvenementGlisser::egDepot, &G, APointEcran, dsDragMove, true);
    if (grille && grille != &G) grille->Invalider();
    if (FDragObjet)
    {
      const bool dehors = !G.rect().contains(G.mapFromGlobal(APointEcran));
      if (FDragObjet->DragAction() == dlaSuppression && dehors)
      {
        if (ADepot) G.Supprimer();
      }
      else if (ADepot && FDragObjet->AcceptDrag() && FDragObjet->Target())
      {
        if (FDragObjet->Target() == &G)
        {
          if (FDragObjet->DragAction() == dlaChangerPosition || FDragObjet->DragAction() == dlaInsererDedans)
            NotifierDepot(*FDragObjet, dtiExchangePos);
        }
        else
          NotifierDepot(*FDragObjet, dtiOuterDrop);
      }
    }
    // The end, told to the source with the control the drag ended over.
    Relayer(&G, TEvenementGlisser::egFin, ADepot ? cible : nullptr, APointEcran, dsDragLeave, false);
  }
  catch (...)
  {
    JournaliserExceptionCourante("TKovalinListe, fin d'un glisser");
  }
  // Whatever the outcome, the drag state goes.
  G.ArreterMinuterie(TKovalinListe::cMinuterieGlisser);
  if (grille && grille != &G) grille->OublierGlisser();
  G.OublierGlisser();
  RelacherDrawControls();
  FDragObjet.reset();
  FCibleGrille = nullptr;
  FCibleControle = nullptr;
  FActionPointeur = 0;
  FSurcouches.clear();
  FSurcoucheMontree = false;
  G.update();
}

void TControleurListe::NotifierGlisser(TDragControlKovalin& ADrag, TDragState AState)
{
  if (FOnDragInfos) FOnDragInfos(ADrag, AState, ADrag.Control() == &G ? FOrigineGlisser : TListCoord{-1, -1}, FCibleGlisser);
}

void TControleurListe::NotifierDepot(TDragControlKovalin& ADrag, TDropTargetInfo AInfo)
{
  TListCoord origine = FOrigineGlisser, cible = FCibleGlisser;
  if (AInfo == dtiOuterDrop)
    if (auto* g = dynamic_cast<TKovalinListe*>(ADrag.Target())) cible = g->CibleGlisser();
  if (AInfo == dtiReceiveDrop)
    if (auto* g = dynamic_cast<TKovalinListe*>(ADrag.Control())) origine = g->OrigineGlisser();
  if (FOnDropInfos) FOnDropInfos(ADrag, AInfo, origine, cible);
  G.Invalider();
}

void TControleurListe::DragDrop(TDragControlKovalin& ASource, std::int32_t, std::int32_t)
{
  if (ASource.AcceptDrag() && ASource.Target() && ASource.Control() != &G && ASource.DragAction() != dlaSuppression)
    NotifierDepot(ASource, dtiReceiveDrop);
}

void TControleurListe::DragOver(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y, TDragState AState,
                             bool& AAccept)
{
  if (ASource.Control() != &G)
  {
    // Between two lists, both must allow drag and drop.
    auto* source = dynamic_cast<TKovalinListe*>(ASource.Control());
    if (!G.ORBOptions().Contient(AvecDragDrop) || (source && !source->ORBOptions().Contient(AvecDragDrop)))
    {
      AAccept = false;
      ASource.SetAcceptDrag(false);
      ASource.RecreateImgDrag(&G, AState);
      return;
    }
  }
  TListCoord t{-1, -1};
  if (AState != dsDragLeave)
  {
    TKovalinListe::TInfosDessin info;
    G.CalculerInfosDessin(info, G.width(), G.height());
    t = G.MouseCoord(X, Y, info);
    if (X >= info.Horz.LimiteGrille)
      t.X = info.Horz.DerniereVisible;
    else if (X <= info.Horz.LimiteFixe || t.X < 0)
      t.X = G.FixedCols();
    if (Y >= info.Vert.LimiteGrille)
      t.Y = info.Vert.DerniereVisible;
    else if (Y <= info.Vert.LimiteFixe || t.Y < 0)
      t.Y = G.FixedRows();
  }
  // A move inside the same cell repaints nothing.
  if (t == FCibleGlisser && AState == dsDragMove)
  {
    AAccept = ASource.AcceptDrag();
    return;
  }
  FCibleGlisser = t;
  ASource.SetOverlayRect(TRect{});
  ASource.SetOverlayLine(TDragControlKovalin::dlpNone);
  ASource.SetLookDragAction(ASource.DefaultAction());
  ASource.SetAcceptDrag(false);
  NotifierGlisser(ASource, AState);
  AAccept = ASource.AcceptDrag();
  // The picture first (a cycle drops the overlays), then the feedback over it.
  if (!G.ImageValide() && G.isVisible()) G.Paint();
  FSurcouches.clear();
  FSurcoucheMontree = false;
  const TDragAction action = ASource.DragAction();
  if (AState != dsDragLeave &&
      (action == dlaChangerPosition || ((action == dlaDeplacement || action == dlaInsererDedans) && AAccept)))
  {
    TRect r = ASource.OverlayRect();
    if (r.Width() <= 0 || r.Height() <= 0)
    {
      if (action == dlaDeplacement)
        r = TRect{0, 0, G.width(), G.height()};
      else
      {
        r = G.CellRect(t.X, t.Y, true);
        if (!G.Options().Contient(goCellSelect))
        {
          r.Left = 0;
          r.Right = G.width();
        }
      }
      ASource.SetOverlayRect(r);
    }
    const TColor couleur = AAccept ? TKovalinListe::cCouleurDepotAccepte : TKovalinListe::cCouleurDepotRefuse;
    const TDragControlKovalin::TDropLinePosition ligne = ASource.OverlayLine();
    const std::int32_t e3 = G.Echelle(3), s = std::max(G.Echelle(7), 1);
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
    G.update();
  ASource.RecreateImgDrag(&G, AState);
}
