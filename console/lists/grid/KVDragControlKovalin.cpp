// The row drag object: its state table (hint, pictogram, cursor), the origin's title and
// width kept while the cursor is elsewhere, and the image built from a title block and
// a hint block.
#include "console/lists/grid/KVDragControlKovalin.h"

#include <algorithm>

#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/SystemeHote.h"
#include "framework/core/ResourceStrings.h"

// A drop target sets the action and its acceptance; Etat folds these and the control under the
// cursor into a number from 0 to 11, from which the hint, the pictogram and the cursor are looked
// up. DragCursor drives a change of control: it saves or restores the title and width, moves the
// target, rebuilds the image and then notifies. RecreateImgDrag measures both blocks before it
// draws them, on a fuchsia ground that GetDragImages cuts out. A title must be set first, since no
// image is built without one.
KV_RESOURCESTRING(KVDragControlKovalin_RS_Suppression, "Supprimer la sélection")
KV_RESOURCESTRING(KVDragControlKovalin_RS_Deplacement, "Déplacement")
KV_RESOURCESTRING(KVDragControlKovalin_RS_DeplacementImpossible, "Ce déplacement ne peut pas être effectué")
KV_RESOURCESTRING(KVDragControlKovalin_RS_InsererAuRang, "Insérer au rang")
KV_RESOURCESTRING(KVDragControlKovalin_RS_InsererAuRangImpossible, "L'insertion à ce rang n'est pas possible")
KV_RESOURCESTRING(KVDragControlKovalin_RS_IntervertirRang, "Changer de rang")
KV_RESOURCESTRING(KVDragControlKovalin_RS_RangDessous, "Déplacer en-dessous")
KV_RESOURCESTRING(KVDragControlKovalin_RS_RangDessus, "Déplacer au-dessus")
KV_RESOURCESTRING(KVDragControlKovalin_RS_IntervertirRangImpossible, "Ce rang est réservé")
KV_RESOURCESTRING(KVDragControlKovalin_RS_InsererDedans, "Déposer dedans")
KV_RESOURCESTRING(KVDragControlKovalin_RS_InsererDedansImpossible, "Impossible d'ajouter ici")
KV_RESOURCESTRING(KVDragControlKovalin_RS_Extraire, "Retirer")
KV_RESOURCESTRING(KVDragControlKovalin_RS_ExtraireImpossible, "Impossible de retirer")

namespace
{
// The application cursors of the drag states.
constexpr std::int32_t cCurseurInclureDans = 31, cCurseurActionImpossible = 38, cCurseurChangerGroupe = 39,
                       cCurseurChangerListe = 40, cCurseurChangerOrdre = 41, cCurseurSuppression = 42;
constexpr std::int32_t cCurseurDrag = -12;  // the platform's drag cursor
// The key colour of the image: what keeps exactly this value is cut out by GetDragImages. Its red
// and blue bytes are equal, so it reads the same in GDI and in Qt byte order.
constexpr TColor cFuchsia = 0xFF00FF;
constexpr TColor cSilver = 0xC0C0C0;
constexpr TColor cGray = 0x808080;

// AImage with its pixels of AMasque (a GDI colour) made transparent, as an image list
// masks them.
QPixmap SansCouleurMasque(const QImage& AImage, TColor AMasque)
{
  // One 32-bit value per pixel, with an alpha byte to clear, which the loop below relies on. The
  // caller's image is left as it was.
  QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
  // GDI keeps red in the low byte and Qt in the third, so the bytes are swapped: 0x0000FF (red)
  // becomes 0xFF0000. The alpha byte is dropped here and in the comparison, so a pixel matches
  // whatever its alpha.
  const QRgb masque = qRgb(static_cast<int>(AMasque & 0xFF), static_cast<int>(AMasque >> 8 & 0xFF),
                           static_cast<int>(AMasque >> 16 & 0xFF)) & 0xFFFFFF;
  for (int y = 0; y < image.height(); ++y)
  {
    auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((ligne[x] & 0xFFFFFF) == masque) ligne[x] = 0;
  }
  return QPixmap::fromImage(image);
}
}  // namespace

TDragImageList CreerDragImageListBlanche()
{
  // RGB32 carries no alpha; the conversion in SansCouleurMasque adds it, and the one white pixel
  // ends fully transparent.
  QImage blanc(1, 1, QImage::Format_RGB32);
  blanc.fill(Qt::white);
  return TDragImageList{SansCouleurMasque(blanc, clWhite), QPoint(0, -blanc.height())};
}

TDragImageList TDragControlKovalin::GetDragImages() const
{
  if (!AvecImage()) return {};
  // The masking works on a converted copy, so FImage keeps its fuchsia and can be asked for again.
  return TDragImageList{SansCouleurMasque(const_cast<TBitmap&>(*FImage).Image(), cFuchsia), QPoint(FPointChaud.X, FPointChaud.Y)};
}

// The target starts as the origin, so the first move over another control counts as leaving it.
// The action starts as dlaAucun, not as ADefaultAction: Etat answers 0 until a target sets an
// action or a change of control resets the state.
TDragControlKovalin::TDragControlKovalin(QWidget* AControl, TDragAction ADefaultAction)
    : FControl(AControl),
      FTarget(AControl),
      FHtmlDoc(std::make_unique<THtmlDocument>()),
      FImage(std::make_unique<TBitmap>()),
      FDefaultAction(ADefaultAction),
      FDicoExtensions(std::make_unique<TDictionnaireExtensions>())
{
}

TDragControlKovalin::~TDragControlKovalin()
{
  FDicoExtensions->Vider();
}

// The pictogram holds until the next Reinitialiser, hence until the control under the cursor
// changes. It shows at the next RecreateImgDrag, not at once.
void TDragControlKovalin::SetIconePersonnalisee(const TypeInfoChar& AIcone)
{
  FIcone = AIcone;
  FCustomImg = true;
}

// Forgets what the last target decided, but not the title, the width or the overlay line.
// Acceptance falls back to false: with dlaDeplacement as default action the state is 3, refused,
// until the new target accepts.
void TDragControlKovalin::Reinitialiser()
{
  FDragAction = FDefaultAction;
  FHint.clear();
  FCustomImg = false;
  FAcceptDrag = false;
  FIcone = TypeInfoChar::Empty();
}

void TDragControlKovalin::Backup()
{
  // FBkp is never cleared, so the first copy stays. A later call cannot replace the origin's title
  // with one that a target has set in the meantime.
  if (!FBkp)
  {
    FBkpTitle = FTitle;
    FBkpDefaultWidth = FDefaultWidth;
    FBkp = true;
  }
  Reinitialiser();
}

void TDragControlKovalin::Restore()
{
  if (FBkp)
  {
    FTitle = FBkpTitle;
    FDefaultWidth = FBkpDefaultWidth;
  }
  Reinitialiser();
}

// From 2 on, an even number is an accepted drop and the next odd one its refusal; 1, the deletion,
// has no refusal. An accepted dlaChangerPosition gives 4 over another control and 6 over the
// origin. HintEtat, PictoEtat and CurseurEtat switch on the same numbers, so a new state has to be
// added to all of them.
std::int32_t TDragControlKovalin::Etat() const
{
  if (!FTarget || FDragAction == dlaAucun) return 0;
  switch (FDragAction)
  {
    case dlaSuppression: return 1;
    case dlaDeplacement: return FAcceptDrag ? 2 : 3;
    case dlaChangerPosition:
      if (FTarget != FControl) return FAcceptDrag ? 4 : 5;
      return FAcceptDrag ? 6 : 7;
    case dlaInsererDedans: return FAcceptDrag ? 8 : 9;
    case dlaExtraire: return FAcceptDrag ? 10 : 11;
    default: return 0;
  }
}

std::string TDragControlKovalin::HintEtat(std::int32_t AEtat, TDropLinePosition ALigne)
{
  switch (AEtat)
  {
    case 1: return LoadResString(KVDragControlKovalin_RS_Suppression);
    case 2: return LoadResString(KVDragControlKovalin_RS_Deplacement);
    case 3: return LoadResString(KVDragControlKovalin_RS_DeplacementImpossible);
    case 4: return LoadResString(KVDragControlKovalin_RS_InsererAuRang);
    case 5: return LoadResString(KVDragControlKovalin_RS_InsererAuRangImpossible);
    // The one state whose hint depends on the drop line, as it is a reordering within the origin.
    case 6:
      switch (ALigne)
      {
        case dlpNone: return LoadResString(KVDragControlKovalin_RS_IntervertirRang);
        case dlpBottom: return LoadResString(KVDragControlKovalin_RS_RangDessous);
        case dlpTop: return LoadResString(KVDragControlKovalin_RS_RangDessus);
        default: return {};
      }
    case 7: return LoadResString(KVDragControlKovalin_RS_IntervertirRangImpossible);
    case 8: return LoadResString(KVDragControlKovalin_RS_InsererDedans);
    case 9: return LoadResString(KVDragControlKovalin_RS_InsererDedansImpossible);
    case 10: return LoadResString(KVDragControlKovalin_RS_Extraire);
    case 11: return LoadResString(KVDragControlKovalin_RS_ExtraireImpossible);
    default: return {};
  }
}

TypeInfoChar TDragControlKovalin::PictoEtat(std::int32_t AEtat)
{
  auto picto = [](TypeCodeChar ACode, TColor ACouleur) { return TypeInfoChar::CreateBasic(ACode, ACouleur, efsNormal, rNormal); };
  switch (AEtat)
  {
    case 1: return picto(C_icon_remove, CouleurRouge(false));
    case 2: return picto(C_icon_exchange, clNone);
    case 4: return picto(C_icon_fleche_droite, clNone);
    case 6: return picto(C_icon_random, clNone);
    case 8: return picto(C_icon_signin, CouleurVerte(false));
    case 10: return picto(C_icon_signout, CouleurOrange(false));
    case 3:
    case 5:
    case 7:
    case 11: return picto(C_icon_sens_interdit, CouleurRouge(false));
    default: return TypeInfoChar::Empty();
  }
}

// Refusals share one cursor, and a deletion and an extraction share another. State 0 and unknown
// numbers fall back to the platform's drag cursor.
std::int32_t TDragControlKovalin::CurseurEtat(std::int32_t AEtat)
{
  switch (AEtat)
  {
    case 1:
    case 10: return cCurseurSuppression;
    case 2: return cCurseurChangerListe;
    case 4: return cCurseurChangerGroupe;
    case 6: return cCurseurChangerOrdre;
    case 8: return cCurseurInclureDans;
    case 3:
    case 5:
    case 7:
    case 9:
    case 11: return cCurseurActionImpossible;
    default: return cCurseurDrag;
  }
}

std::int32_t TDragControlKovalin::DragCursor(QWidget* ASousCurseur)
{
  if (ASousCurseur != FTarget)
  {
    // FTarget still names the control being left. From the origin to A this saves; from A to B it
    // restores, so a title set by A does not follow the drag to B; back to the origin it restores
    // again.
    if (FTarget == FControl)
      Backup();
    else
      Restore();
    // Set here although RecreateImgDrag sets it too, because that method returns before doing so
    // when the title is empty. The handler is called last and finds the new target, the reset
    // state and the new image.
    FTarget = ASousCurseur;
    RecreateImgDrag(ASousCurseur, dsDragLeave);
    if (FOnNotifyTargetChange) FOnNotifyTargetChange(*this);
  }
  if (RestrictionsApiWindows.SansSupportDragImageList) return CurseurEtat(Etat());
  return 0;
}

bool TDragControlKovalin::EstHtml(const std::string& ATexte) const { return IsKovalinHtml(ATexte); }

// The size includes a margin m on each side, and for a pictogram a square as high as the text plus
// one more margin. With m = 5, a text of 100 x 15 with a pictogram gives 100 + 15 + 5 + 10 = 130
// by 25.
TSize TDragControlKovalin::MesurerBloc(const std::string& ATexte, bool AAvecPicto, bool AGras, std::int32_t APPI)
{
  // An empty text takes no margins either, so that its block adds nothing to the image.
  if (ATexte.empty()) return TSize{0, 0};
  const std::int32_t m = ScaleToGivenDPI(5, APPI), w = ScaleToGivenDPI(FDefaultWidth, APPI);
  // A throwaway canvas: FImage cannot serve, since its size depends on this measure.
  TBitmap mesure;
  mesure.SetSize(1, 1);
  TCanvas& c = mesure.Canvas();
  c.Font().SetName("Arial");
  if (FFontSize > 0) c.Font().SetSize(FFontSize);
  TSize t{0, 0};
  if (EstHtml(ATexte))
  {
    // These settings stay on the shared document. DessinerBloc hands it just the string, so a text
    // has to be measured before it is drawn.
    FHtmlDoc->SetDocMargin(0);
    FHtmlDoc->SetDefaultFont("Arial", FFontSize > 0 ? FFontSize : 9, AGras ? TFontStyles{fsBold} : TFontStyles{});
    FHtmlDoc->SetLineSpacing(TypeLineSpacing::lsTiny);
    std::int32_t n = 0;
    const std::string html = ExtractKovalinHtml(ATexte, n, w);
    FHtmlDoc->SetHTMLString(html);
    TypeDrawErrors erreurs = 0;
    // The height is practically unbounded and doCalcSize asks for the measure, so the width n is
    // what limits the layout.
    const TRect r = FHtmlDoc->Draw(c, TRect{0, 0, n, 65535},
                                   DrawOpt(doCalcSize) | DrawOpt(doForceFontSize) | DrawOpt(doCompactMode), erreurs);
    t = TSize{r.Width(), r.Height()};
  }
  else
  {
    const TRect r = RectTexteEnPoint(c, 0, 0, w, ATexte, 0, AGras ? TFontStyles{fsBold} : TFontStyles{}, 0);
    t = TSize{r.Width(), r.Height()};
  }
  if (AAvecPicto) t.cx += t.cy + m;
  return TSize{t.cx + 2 * m, t.cy + 2 * m};
}

void TDragControlKovalin::DessinerBloc(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                       const TypeInfoChar& APicto, bool AGras)
{
  const std::int32_t m = ScaleToGivenDPI(5, FPPI);
  TRect r{ARect.Left + m, ARect.Top + m, ARect.Right - m, ARect.Bottom - m};
  ACanvas.Font().SetName("Arial");
  if (FFontSize > 0) ACanvas.Font().SetSize(FFontSize);
  ACanvas.Font().SetStyle(AGras ? TFontStyles{fsBold} : TFontStyles{});
  // The blocks are white in both themes.
  ACanvas.Font().SetColor(clBlack);
  // The pictogram's square is one line high, however many lines the text has.
  const std::int32_t h = ACanvas.TextExtent("0").cy;
  if (APicto.FCodeChar != 0 || !APicto.FSuperpositionText.empty())
  {
    DrawVantorFontChar(ACanvas, TRect{r.Left, r.Top, r.Left + h, r.Top + h}, APicto, 0, 0, clNone);
    r.Left += h + m;
  }
  // Keeps the white that the caller has filled in behind the text.
  ACanvas.Brush().Style = bsClear;
  if (EstHtml(ATexte))
  {
    std::int32_t n = 0;
    FHtmlDoc->SetHTMLString(ExtractKovalinHtml(ATexte, n, r.Width()));
    TypeDrawErrors erreurs = 0;
    FHtmlDoc->Draw(ACanvas, r, DrawOpt(doForceFontSize) | DrawOpt(doCompactMode), erreurs);
  }
  else
  {
    const bool centre = ARect.Height() < 2 * (h + m);
    DrawTextInRectEx(ACanvas, r, ATexte, centre ? 0 : 0, AGras ? TFontStyles{fsBold} : TFontStyles{}, 0, clNone);
  }
  ACanvas.Font().SetStyle(TFontStyles{});
}

void TDragControlKovalin::RecreateImgDrag(QWidget* ASender, TDragState)
{
  // The previous image, target and hot spot all stay as they were.
  if (FTitle.empty()) return;
  FTarget = ASender;
  const std::int32_t etat = Etat();
  // A hint set by the target wins over the state's own.
  const std::string texte = FHint.empty() ? HintEtat(etat, FOverlayLine) : FHint;
  const std::int32_t m = ScaleToGivenDPI(5, FPPI);
  // Half the cursor's width: the title starts beside the cursor.
  const std::int32_t c = ScaleToGivenDPI(32, FPPI) / 2;
  // The hint block rises by one margin over the foot of the title block. With m = 5 and a title 26
  // high, it starts at 21.
  const std::int32_t g = texte.empty() ? 0 : -m;
  // Chosen before measuring, because a pictogram widens the hint block.
  if (!FCustomImg) FIcone = PictoEtat(etat);
  const bool picto = FIcone.FCodeChar != 0;
  TSize titre = MesurerBloc(FTitle, false, true, FPPI);
  const TSize hint = MesurerBloc(texte, picto, false, FPPI);
  // Beside the cursor, and one pixel more each way for the shadow.
  titre.cx += c + 1;
  titre.cy += 1;
  // titre.cx already holds the offset c, hint.cx does not. With c = 16, a title block of 100
  // counts 117 with its shadow and a hint block of 130 counts 146, so the image is 146 wide.
  const std::int32_t largeur = std::max(titre.cx, hint.cx + c), hauteur = hint.cy + titre.cy + g;
  FImage->SetSize(largeur, std::max(hauteur, titre.cy));
  TCanvas& cv = FImage->Canvas();
  // What no block covers later stays fuchsia and so becomes transparent.
  cv.Brush() = TBrush{cFuchsia, bsSolid};
  cv.FillRect(TRect{0, 0, largeur, FImage->Height()});
  // The title block: white, silver frame, a one-pixel shadow right and below.
  const TRect rt{0, 0, titre.cx, titre.cy};
  cv.Brush() = TBrush{clWhite, bsSolid};
  cv.FillRect(TRect{rt.Left, rt.Top, rt.Right - 1, rt.Bottom - 1});
  cv.Pen().Color = cSilver;
  cv.Brush().Style = bsClear;
  cv.Rectangle(TRect{rt.Left, rt.Top, rt.Right - 1, rt.Bottom - 1});
  cv.Pen().Color = RGB(0x8E, 0x8E, 0x8E);
  cv.Polyline({TPoint{rt.Left + 1, rt.Bottom - 1}, TPoint{rt.Right - 1, rt.Bottom - 1}, TPoint{rt.Right - 1, rt.Top}});
  DessinerBloc(cv, TRect{rt.Left + c, rt.Top, rt.Right - 1, rt.Bottom - 1}, FTitle, TypeInfoChar::Empty(), true);
  if (!texte.empty() || picto)
  {
    // Drawn after the title, so that the hint block covers the strip where the two overlap.
    const TRect rh{c, titre.cy + g, c + hint.cx, titre.cy + g + hint.cy};
    cv.Brush() = TBrush{clWhite, bsSolid};
    cv.FillRect(rh);
    cv.Pen().Color = cGray;
    cv.Brush().Style = bsClear;
    cv.Rectangle(rh);
    DessinerBloc(cv, rh, texte, FIcone, false);
  }
  // For code that draws ImageGlisser itself; GetDragImages does its own masking.
  FImage->SetTransparentColor(cFuchsia);
  FImage->SetTransparent(true);
  // Negative, so the picture starts m pixels to the right of the cursor and below it.
  FPointChaud = TPoint{-m, -m};
}

QEvent::Type TEvenementGlisser::TypeEvenement()
{
  // Registered once and kept: a new registration at each call would give another number, and
  // receivers could no longer recognise the event by its type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
