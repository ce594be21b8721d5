/*
 * Lets the user pick a colour from a honeycomb palette, a hue and saturation field, a luminance
 * bar, six numeric fields or a row of custom slots. Mouse events reach the dialog through
 * eventFilter, typed values through the SurChamp handlers, and both end in the same work: set the
 * new colour, set FTSL, refresh the fields, redraw. FNouvelle is the colour handed back, while
 * FTSL drives the gradient, the cross and the arrow, so a handler has to set both.
 * TKVColorDialog::Execute wraps this: it parses the saved custom colours, prepares the dialog,
 * shows it modally and copies the results back on OK.
 */
#include "console/ui/forms/KVColorDialog.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Exceptions.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVPickColorDialog)

namespace
{
// The palette, row by row from the top.
constexpr std::uint32_t PALETTE[] = {
    0xC34C1F, 0xD4534C, 0xA71B18, 0x802019, 0xA02E65,                                // 5
    0xEC6719, 0xF49737, 0xF08557, 0xE73A1F, 0xC93E69, 0x9D526A,                      // 6
    0xDEBE62, 0xFDCF1D, 0xFDCF67, 0xED6566, 0xED679B, 0xCE6DA6, 0xB25A9E,            // 7
    0xC5B074, 0xEFE51F, 0xFFED00, 0xF3D0B4, 0xF4DAD7, 0xD6A0C8, 0xAC75AE, 0x5B215F,  // 8
    0xA49E6C, 0xC9D410, 0xF2ED82, 0xF6F0B5, 0xFFFFFF, 0xA0D0D8, 0x9495CA, 0x654B99, 0x6974B6,
    0x677363, 0x7CB927, 0xA2C62B, 0x59BEBD, 0xAFDEF9, 0x6ACAF2, 0x4576BA, 0x212853,  // 8
    0x5C782A, 0x75B951, 0x6EBC81, 0x11B1D2, 0x4EC2EE, 0x21BBEF, 0x3454A0,            // 7
    0x195A46, 0x43B061, 0x228F87, 0x0099DA, 0x408DCC, 0x1E64AD,                      // 6
    0x367167, 0x2F866B, 0x41768B, 0x1F5E74, 0x144897};                               // 5
// Left edge of the first cell in each row. A cell is 26 wide, so a shift of 13 is half a cell;
// ConstruirePalette also derives the row's length from it, 9 - start / 13. A start of 39 gives 6
// cells. The lengths must add up to the 61 entries of PALETTE.
constexpr std::int32_t DEBUT_RANGEE[] = {52, 39, 26, 13, 0, 13, 26, 39, 52};

// A picture of the dialog scaled to its widget; the mouse reaches the dialog's filter.
class TImageDialogue final : public QWidget
{
public:
  // The bitmap is held by reference, not copied: it must outlive the widget's painting, and a
  // change to it shows at the next update().
  TImageDialogue(QWidget* AParent, TBitmap& AImage) : QWidget(AParent), FImage(AImage) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    // Nearest pixels: the palette's edges stay sharp.
    QPainter p(this);
    p.drawImage(rect(), FImage.Image());
  }

private:
  TBitmap& FImage;
};

// A skinned panel that paints itself with a closure.
class TPanneauDessine final : public TKVCustomSkinPanel
{
public:
  // The closures given here capture the dialog and run at each paint, so they read its current
  // state and need no copy of it.
  TPanneauDessine(QWidget* AParent, std::function<void(QWidget*, QPainter&)> ADessin)
      : TKVCustomSkinPanel(AParent), FDessin(std::move(ADessin))
  {
  }

protected:
  void paintEvent(QPaintEvent* AEvenement) override
  {
    // The skin goes first, as the background; the closure then draws over it.
    TKVCustomSkinPanel::paintEvent(AEvenement);
    QPainter p(this);
    FDessin(this, p);
  }

private:
  std::function<void(QWidget*, QPainter&)> FDessin;
};

// A custom colour's slot, with a sunken frame when it holds the new colour.
class TCasePerso final : public QWidget
{
public:
  // A passive view: the colours themselves are kept in FPerso, and SetCouleurPerso and
  // SetNouvelleCouleur keep Couleur and Marque in step with them.
  explicit TCasePerso(QWidget* AParent) : QWidget(AParent) {}
  TColor Couleur = clWhite;
  bool Marque = false;

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), EnQColor(Couleur));
    p.setPen(EnQColor(CouleurTrait()));
    // A one pixel pen draws at the right and bottom edges of the rectangle it is given, so one
    // pixel is taken off to keep the border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (Marque)
    {
      p.setPen(QPen(EnQColor(CouleurPremierPlan()), 2));
      // The pen is 2 wide and centred on its path: inset by 1, the stroke covers pixels 0 and 1
      // from the edge and is not cut off.
      p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }
  }
};

TColor CouleurDeHLS(const TypeCouleurHLS& A) { return HLSVersCouleur(A); }
}  // namespace

// Builds both halves of the dialog at once; the expanded half simply lies to the right of the
// initial width. The pictures, FTSL and the numeric fields must all exist before the first
// Redessiner at the end.
TKVPickColorDialog::TKVPickColorDialog(QObject* AOwner, std::int32_t ANumeroSkin)
    : TKVSkinForm(AOwner, LoadResString(KVColorDialog_RS_Title), ANumeroSkin), FPalette(LARGEUR_PALETTE, HAUTEUR_PALETTE),
      FPaletteAffichee(LARGEUR_PALETTE, HAUTEUR_PALETTE), FMire(TAILLE_MIRE, TAILLE_MIRE),
      FMireAffichee(TAILLE_MIRE, TAILLE_MIRE), FDegrade(LARGEUR_DEGRADE, TAILLE_MIRE)
{
  const auto S = [](std::int32_t A) { return ScaleToDPI(A); };
  // White stands for a free slot throughout: ChoisirPerso ignores it and AjouterPerso looks for
  // it.
  FPerso.fill(clWhite);
  AppliquerAspectStandard(this);
  FImgPolygon = new TImageDialogue(this, FPaletteAffichee);
  FImgPolygon->setGeometry(S(8), S(8), S(LARGEUR_PALETTE), S(HAUTEUR_PALETTE));
  FLblPerso = new QLabel(QString::fromStdString(LoadResString(KVColorDialog_RS_CouleursPersonnalisees)), this);
  FLblPerso->setGeometry(S(8), S(210), S(234), S(16));
  FPanelPerso = new TKVCustomSkinPanel(this);
  FPanelPerso->setGeometry(S(8), S(228), S(242), S(48));
  for (std::int32_t i = 0; i < NOMBRE_PERSO; ++i)
  {
    auto* c = new TCasePerso(FPanelPerso);
    // Eight slots to a row, 30 apart across and 23 down. Slot 10 is column 2 of row 1, hence x = 2
    // + 60 = 62 and y = 2 + 23 = 25, before scaling.
    c->setGeometry(S(2 + (i % 8) * 30), S(2 + (i / 8) * 23), S(27), S(20));
    c->installEventFilter(this);
    FPnlClr[i] = c;
  }
  FBtnOpenPerso = new TKVButton(this);
  FBtnOpenPerso->SetAutoSize(false);
  FBtnOpenPerso->SetCaption(LoadResString(KVColorDialog_RS_DefinirCouleursPerso));
  FBtnOpenPerso->setGeometry(S(8), S(284), S(242), S(22));
  FBtnOK = new TKVButton(this);
  FBtnCancel = new TKVButton(this);
  FBtnHelp = new TKVButton(this);
  const std::pair<TKVButton*, TResourceString> boutons[] = {
      {FBtnOK, KVColorDialog_RS_OK}, {FBtnCancel, KVColorDialog_RS_Annuler}, {FBtnHelp, KVColorDialog_RS_Aide}};
  for (std::int32_t i = 0; i < 3; ++i)
  {
    boutons[i].first->SetAutoSize(false);
    boutons[i].first->SetCaption(LoadResString(boutons[i].second));
    boutons[i].first->setGeometry(S(8 + i * 82), S(314), S(78), S(22));
  }
  FBtnOK->setDefault(true);
  // Hidden unless Execute finds cdShowHelp in the options.
  FBtnHelp->setVisible(false);
  // The modal result is how the choice leaves the dialog: Execute copies the colours back for mrOk
  // and nothing else.
  QObject::connect(FBtnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  QObject::connect(FBtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  QObject::connect(FBtnOpenPerso, &QPushButton::clicked, this, [this] { Deployer(); });

  // The expanded part.
  FImgMireHSL = new TImageDialogue(this, FMireAffichee);
  FImgMireHSL->setGeometry(S(262), S(8), S(180), S(180));
  FPanelDegradeL = new TPanneauDessine(this, [this](QWidget* W, QPainter& P) {
    P.drawImage(W->rect(), FDegrade.Image());
  });
  FPanelDegradeL->SetStyleElements(0);
  FPanelDegradeL->setGeometry(S(450), S(8), S(LARGEUR_DEGRADE), S(180));
  FPanelArrow = new TPanneauDessine(this, [this](QWidget* W, QPainter& P) {
    // Qt allows one active painter per widget, so the panel's painter is ended before a canvas is
    // opened on the same widget.
    P.end();
    TCanvas c(W);
    DrawTriangleArrow(c, 0, HautFleche(), ScaleToDPI(11), 0, clBlack, clBlack);
  });
  // The arrow's point level with the bar's row.
  FPanelArrow->setGeometry(S(464), S(8) - (S(11) / 2 + 1), S(14), S(180) + S(11) + 2);
  // These four widgets have no mouse code of their own; eventFilter tells them apart by pointer.
  FPanelDegradeL->installEventFilter(this);
  FPanelArrow->installEventFilter(this);
  FImgPolygon->installEventFilter(this);
  FImgMireHSL->installEventFilter(this);
  const TResourceString noms[] = {KVColorDialog_RS_Teinte, KVColorDialog_RS_Saturation, KVColorDialog_RS_Luminance,
                                  KVColorDialog_RS_Rouge,  KVColorDialog_RS_Vert,       KVColorDialog_RS_Bleu};
  // The order of the fields is relied on by index elsewhere: 0 to 2 are hue, saturation and
  // luminance, up to 240; 3 to 5 are red, green and blue, up to 255. Field 4 lands in the second
  // column, second row: x = 376, y = 196 + 24 = 220.
  for (std::int32_t i = 0; i < 6; ++i)
  {
    const std::int32_t x = i < 3 ? 262 : 376, y = 196 + (i % 3) * 24;
    FLibelles[i] = new QLabel(QString::fromStdString(LoadResString(noms[i])), this);
    FLibelles[i]->setGeometry(S(x), S(y + 2), S(62), S(18));
    auto* e = new TKVNumericEdit(this);
    e->SetAutoSize(false);
    e->SetMinValue(0);
    e->SetMaxValue(i < 3 ? 240 : 255);
    e->setGeometry(S(x + 64), S(y), S(38), e->height());
    // Attached after the range is set, so that setting the limits cannot run a handler while later
    // entries of FChamps are still to be created. The index is captured by value because the loop
    // variable is gone when the handler runs.
    e->SetOnChange([this, i](TObject*) {
      if (i < 3)
        SurChampTSL();
      else
        SurChampRGB();
    });
    FChamps[i] = e;
  }
  FPanelColor = new TKVCustomSkinPanel(this);
  FPanelColor->setGeometry(S(262), S(268), S(216), S(38));
  FLblNewClr = new QLabel(QString::fromStdString(LoadResString(KVColorDialog_RS_Nouvelle)), FPanelColor);
  FLblOldClr = new QLabel(QString::fromStdString(LoadResString(KVColorDialog_RS_Ancienne)), FPanelColor);
  FLblNewClr->setGeometry(0, 0, S(108), S(38));
  FLblOldClr->setGeometry(S(108), 0, S(108), S(38));
  for (QLabel* l : {FLblNewClr, FLblOldClr})
  {
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
  }
  FBtnAddPerso = new TKVButton(this);
  FBtnAddPerso->SetAutoSize(false);
  FBtnAddPerso->SetCaption(LoadResString(KVColorDialog_RS_AjouterCouleursPerso));
  FBtnAddPerso->setGeometry(S(262), S(314), S(216), S(22));
  QObject::connect(FBtnAddPerso, &QPushButton::clicked, this, [this] { AjouterPerso(); });

  // What the form's creation does: red, old and new; the pictures; collapsed.
  FLblOldClr->setPalette(QPalette());
  ConstruireMire();
  ConstruirePalette();
  const TColor rouge = RGB(255, 0, 0);
  FTSL = CouleurVersHLS(rouge);
  SetNouvelleCouleur(rouge);
  QPalette ancienne = FLblOldClr->palette();
  ancienne.setColor(QPalette::Window, EnQColor(rouge));
  ancienne.setColor(QPalette::WindowText, EnQColor(CouleurTexteContrastee(rouge)));
  FLblOldClr->setPalette(ancienne);
  // The fields are filled before Redessiner, since DessinerReperes reads red, green and blue from
  // them to find the cell to outline.
  MettreAJourChamps(chTSL | chRGB);
  Redessiner();
  // The collapsed width stops at the right edge of the custom slots. Unscaled, the panel spans 8
  // to 249, so the form is 250 wide and the second half, which starts at 262, stays out of view
  // until Deployer.
  resize(FPanelPerso->geometry().right() + 1, S(344));
}

TKVPickColorDialog::~TKVPickColorDialog() { CommencerDestruction(); }

QWidget* TKVPickColorDialog::PanelDegradeL() const { return FPanelDegradeL; }
QWidget* TKVPickColorDialog::PanelArrow() const { return FPanelArrow; }
QWidget* TKVPickColorDialog::PanelPerso() const { return FPanelPerso; }
bool TKVPickColorDialog::Deploye() const { return !FBtnOpenPerso->isEnabled(); }

TColor TKVPickColorDialog::CouleurPerso(std::int32_t AIndex) const { return FPerso.at(AIndex); }

void TKVPickColorDialog::SetCouleurPerso(std::int32_t AIndex, TColor ACouleur)
{
  // at() checks the index and throws before the unchecked FPnlClr[AIndex] below is reached.
  FPerso.at(AIndex) = ACouleur;
  auto* c = static_cast<TCasePerso*>(FPnlClr[AIndex]);
  c->Couleur = ACouleur;
  // The frame is recomputed here because the slot's colour changed while FNouvelle did not;
  // SetNouvelleCouleur covers the opposite case.
  c->Marque = ACouleur == FNouvelle;
  c->update();
}

bool TKVPickColorDialog::PersoMarque(std::int32_t AIndex) const { return static_cast<TCasePerso*>(FPnlClr.at(AIndex))->Marque; }

// --- pictures ---------------------------------------------------------------------------------

void TKVPickColorDialog::ConstruirePalette()
{
  // Draws the clean palette once and records the outline of each cell for hit testing and for the
  // selection frame. Coordinates are unscaled bitmap pixels; ChoisirImage converts mouse positions
  // to them.
  TCanvas& c = FPalette.Canvas();
  c.Brush().Color = clBtnFace;
  c.Brush().Style = bsSolid;
  c.FillRect(Rect(0, 0, LARGEUR_PALETTE, HAUTEUR_PALETTE));
  FCellules.clear();
  std::size_t n = 0;
  for (std::int32_t r = 0; r < 9; ++r)
  {
    std::int32_t x = DEBUT_RANGEE[r];
    // Rows are 21 apart but cells are 27 high: the pointed tops fit between the points of the row
    // above, which is shifted by half a cell.
    const std::int32_t y = 21 * r;
    for (std::int32_t k = 0; k < 9 - DEBUT_RANGEE[r] / 13; ++k, x += 26)
    {
      TPolygon p;
      p.FColor = CouleurHex(PALETTE[n++]);
      // Eight points rather than six, because the tips are two pixels wide (x + 12 and x + 13),
      // which keeps the cell symmetrical over its 26 columns.
      p.FPoints = {{x, y + 7}, {x + 12, y}, {x + 13, y}, {x + 25, y + 7}, {x + 25, y + 20}, {x + 13, y + 27}, {x + 12, y + 27}, {x, y + 20}};
      c.Brush().Color = p.FColor;
      c.Pen().Color = p.FColor;
      c.Pen().Width = 1;
      c.Polygon(p.FPoints);
      FCellules.push_back(std::move(p));
    }
  }
}

// Fills the field once: hue grows to the right, saturation falls downwards, luminance stays at
// 120. Pixel (60, 40) has hue 60 and saturation 200. The saturation is cast to an unsigned type,
// so TAILLE_MIRE must not exceed 241 or 240 - y would wrap.
void TKVPickColorDialog::ConstruireMire()
{
  QImage& image = FMire.Image();
  for (std::int32_t y = 0; y < TAILLE_MIRE; ++y)
    for (std::int32_t x = 0; x < TAILLE_MIRE; ++x)
    {
      TypeCouleurHLS t;
      t.Teinte = static_cast<std::uint16_t>(x);
      t.Luminance = 120;
      t.Saturation = static_cast<std::uint16_t>(240 - y);
      const TColor c = HLSVersCouleur(t);
      image.setPixelColor(x, y, QColor(RougeDe(c), VertDe(c), BleuDe(c)));
    }
}

// One line per luminance step, from 240 at the top, with the hue and saturation of FTSL. It is
// redone at each change because those two tint the whole bar.
void TKVPickColorDialog::DessinerDegrade()
{
  TCanvas& c = FDegrade.Canvas();
  for (std::int32_t i = 0; i < TAILLE_MIRE; ++i)
  {
    TypeCouleurHLS t = FTSL;
    t.Luminance = static_cast<std::uint16_t>(240 - i);
    c.Pen().Color = HLSVersCouleur(t);
    c.Pen().Width = 1;
    c.Polyline({{0, i}, {LARGEUR_DEGRADE, i}});
  }
  // Without the clear brush, the frame's rectangle would fill over the gradient just drawn.
  c.Brush().Style = bsClear;
  c.Pen().Color = CouleurHex(0xC5C5C5);
  c.Rectangle(Rect(0, 0, LARGEUR_DEGRADE, TAILLE_MIRE));
  c.Brush().Style = bsSolid;
}

void TKVPickColorDialog::DessinerReperes()
{
  TCanvas& c = FMireAffichee.Canvas();
  // Starting from the untouched FMire erases the previous cross. Marks go on the displayed copy
  // only, because ChoisirPointMire reads its colours from FMire.
  c.Draw(0, 0, FMire);
  const std::int32_t x = FTSL.Teinte, y = 240 - FTSL.Saturation;
  const std::int32_t a = ScaleToDPI(7), b = ScaleToDPI(3), e = ScaleToDPI(1), d = ScaleToDPI(2);
  c.Brush().Color = clWhite;
  c.Brush().Style = bsSolid;
  c.Pen().Color = clBlack;
  c.Pen().Width = 1;
  // Four small bars around the chosen point, with a gap in the middle so that the point stays
  // visible. Unscaled, with hue 100 and saturation 200, the point is (100, 40) and the left bar
  // covers x from 90 to 97 and y from 39 to 42.
  c.Rectangle(Rect(x - a - b, y - e, x - b, y + d));
  c.Rectangle(Rect(x + b, y - e, x + a + b, y + d));
  c.Rectangle(Rect(x - e, y - a - b, x + d, y - b));
  c.Rectangle(Rect(x - e, y + b, x + d, y + a + b));

  FPaletteAffichee.Canvas().Draw(0, 0, FPalette);
  // The comparison with the cells is exact and uses the values in the fields, so a palette colour
  // must be written there without going through FTSL, whose whole numbers can round it.
  const TColor choisie = RGB(static_cast<std::uint8_t>(FChamps[3]->GetValue()), static_cast<std::uint8_t>(FChamps[4]->GetValue()),
                             static_cast<std::uint8_t>(FChamps[5]->GetValue()));
  for (const TPolygon& p : FCellules)
    if (p.FColor == choisie)
    {
      TCanvas& cp = FPaletteAffichee.Canvas();
      cp.Brush().Style = bsClear;
      // White is the one cell on which a white outline would not show.
      cp.Pen().Color = choisie == clWhite ? clBlack : clWhite;
      cp.Pen().Width = 2;
      cp.Polygon(p.FPoints);
      cp.Brush().Style = bsSolid;
      cp.Pen().Width = 1;
      break;
    }
}

// Top of the arrow within its panel. With a bar 180 high, luminance 240 gives 0 and luminance 60
// gives 180 * 180 / 240 = 135. The clamp keeps the whole arrow inside the panel.
std::int32_t TKVPickColorDialog::HautFleche() const
{
  const std::int32_t h = FPanelDegradeL->height();
  const std::int32_t haut = static_cast<std::int32_t>((240 - FTSL.Luminance) * h / 240);
  return std::clamp(haut, 0, std::max(0, FPanelArrow->height() - ScaleToDPI(11) - 2));
}

// The bitmaps are brought up to date first; update() merely schedules the paint that will show
// them.
void TKVPickColorDialog::Redessiner()
{
  DessinerDegrade();
  DessinerReperes();
  FPanelDegradeL->update();
  FPanelArrow->update();
  FImgPolygon->update();
  FImgMireHSL->update();
}

// --- state ------------------------------------------------------------------------------------

void TKVPickColorDialog::SetNouvelleCouleur(TColor ACouleur)
{
  // Changes the new colour, its label and the frames of the custom slots. FTSL, the fields and the
  // pictures are left to the caller, which has to bring them in line and then call Redessiner.
  FNouvelle = ACouleur;
  QPalette p = FLblNewClr->palette();
  p.setColor(QPalette::Window, EnQColor(ACouleur));
  p.setColor(QPalette::WindowText, EnQColor(CouleurTexteContrastee(ACouleur)));
  FLblNewClr->setPalette(p);
  for (std::int32_t i = 0; i < NOMBRE_PERSO; ++i)
  {
    auto* c = static_cast<TCasePerso*>(FPnlClr[i]);
    // Slots that share the colour are framed together.
    c->Marque = FPerso[i] == ACouleur;
    c->update();
  }
}

void TKVPickColorDialog::SetCouleurInitiale(TColor ACouleur)
{
  // The converted value is used from here on, as the exact comparison with the palette cells needs
  // a plain RGB colour.
  const TColor c = ColorToRGB(ACouleur);
  QPalette p = FLblOldClr->palette();
  p.setColor(QPalette::Window, EnQColor(c));
  p.setColor(QPalette::WindowText, EnQColor(CouleurTexteContrastee(c)));
  FLblOldClr->setPalette(p);
  SetNouvelleCouleur(c);
  FTSL = CouleurVersHLS(c);
  const bool dansPalette = std::any_of(FCellules.begin(), FCellules.end(), [c](const TPolygon& P) { return P.FColor == c; });
  // A palette colour writes its own components to the fields, so that DessinerReperes still finds
  // its cell. Other colours take red, green and blue computed back from FTSL.
  if (dansPalette)
  {
    FChamps[0]->SetValueSilently(FTSL.Teinte);
    FChamps[1]->SetValueSilently(FTSL.Saturation);
    FChamps[2]->SetValueSilently(FTSL.Luminance);
    FChamps[3]->SetValueSilently(RougeDe(c));
    FChamps[4]->SetValueSilently(VertDe(c));
    FChamps[5]->SetValueSilently(BleuDe(c));
  }
  else
    MettreAJourChamps(chTSL | chRGB);
  Redessiner();
}

void TKVPickColorDialog::MettreAJourChamps(std::uint8_t AChamps)
{
  // Both groups are computed from FTSL, which must be set beforehand. The silent setter matters:
  // if these writes ran the change handlers, SurChampTSL and SurChampRGB would each overwrite what
  // the user is typing in the other group.
  if (AChamps & chTSL)
  {
    FChamps[0]->SetValueSilently(FTSL.Teinte);
    FChamps[1]->SetValueSilently(FTSL.Saturation);
    FChamps[2]->SetValueSilently(FTSL.Luminance);
  }
  if (AChamps & chRGB)
  {
    const TColor c = CouleurDeHLS(FTSL);
    FChamps[3]->SetValueSilently(RougeDe(c));
    FChamps[4]->SetValueSilently(VertDe(c));
    FChamps[5]->SetValueSilently(BleuDe(c));
  }
}

void TKVPickColorDialog::SurChampTSL()
{
  // The field limits of 0 to 240 make the casts fit; decimals are dropped.
  FTSL.Teinte = static_cast<std::uint16_t>(std::trunc(FChamps[0]->GetValue()));
  FTSL.Saturation = static_cast<std::uint16_t>(std::trunc(FChamps[1]->GetValue()));
  FTSL.Luminance = static_cast<std::uint16_t>(std::trunc(FChamps[2]->GetValue()));
  SetNouvelleCouleur(CouleurDeHLS(FTSL));
  // Just the other group is rewritten, leaving the field being typed in alone.
  MettreAJourChamps(chRGB);
  Redessiner();
}

void TKVPickColorDialog::SurChampRGB()
{
  const TColor c = RGB(static_cast<std::uint8_t>(FChamps[3]->GetValue()), static_cast<std::uint8_t>(FChamps[4]->GetValue()),
                       static_cast<std::uint8_t>(FChamps[5]->GetValue()));
  // What was typed is kept exactly as the new colour; FTSL is derived from it, not the reverse.
  SetNouvelleCouleur(c);
  FTSL = CouleurVersHLS(c);
  MettreAJourChamps(chTSL);
  Redessiner();
}

// --- choosing ---------------------------------------------------------------------------------

void TKVPickColorDialog::ChoisirPointPalette(std::int32_t AX, std::int32_t AY)
{
  // Takes a point in palette bitmap pixels. The first cell that contains it wins, and a point
  // between or outside the cells changes nothing.
  for (const TPolygon& p : FCellules)
    if (PointDansPolygone(AX, AY, p.FPoints))
    {
      SetNouvelleCouleur(p.FColor);
      FTSL = CouleurVersHLS(p.FColor);
      // Written from the cell itself rather than from FTSL: a component off by one after rounding
      // would leave the cell without its outline.
      FChamps[3]->SetValueSilently(RougeDe(p.FColor));
      FChamps[4]->SetValueSilently(VertDe(p.FColor));
      FChamps[5]->SetValueSilently(BleuDe(p.FColor));
      MettreAJourChamps(chTSL);
      Redessiner();
      return;
    }
}

void TKVPickColorDialog::ChoisirPointMire(std::int32_t AX, std::int32_t AY)
{
  const std::int32_t x = std::clamp(AX, 0, 240), y = std::clamp(AY, 0, 240);
  // The field's pixel, drawn at luminance 120.
  const QColor pixel = FMire.Image().pixelColor(std::min(x, TAILLE_MIRE - 1), std::min(y, TAILLE_MIRE - 1));
  SetNouvelleCouleur(RGB(pixel.red(), pixel.green(), pixel.blue()));
  // Hue and saturation come from the position, not from the pixel: at y = 240 the saturation is 0,
  // all hues give the same grey, and the hue could not be recovered from it.
  FTSL.Teinte = static_cast<std::uint16_t>(x);
  FTSL.Saturation = static_cast<std::uint16_t>(240 - y);
  MettreAJourChamps(chTSL | chRGB);
  Redessiner();
}

void TKVPickColorDialog::ChoisirLuminance(std::int32_t AY)
{
  // Takes a height in the arrow panel's coordinates. With a panel of 193 and a bar of 180, y stops
  // at 181.
  const std::int32_t y = std::clamp(AY, 0, std::max(0, FPanelArrow->height() - ScaleToDPI(11) - 1));
  // With a bar of 180, y = 45 gives 240 - 60 = 180. At y = 181 the result is -1, which the clamp
  // brings to 0 before the unsigned cast could wrap it.
  FTSL.Luminance = static_cast<std::uint16_t>(std::clamp(240 - 240 * y / std::max(1, FPanelDegradeL->height()), 0, 240));
  SetNouvelleCouleur(CouleurDeHLS(FTSL));
  MettreAJourChamps(chTSL | chRGB);
  Redessiner();
}

void TKVPickColorDialog::ChoisirPerso(std::int32_t AIndex)
{
  const TColor c = FPerso.at(AIndex);
  // A free slot is not a choice, so the current colour stays.
  if (c == clWhite) return;
  SetNouvelleCouleur(c);
  FTSL = CouleurVersHLS(c);
  MettreAJourChamps(chTSL | chRGB);
  Redessiner();
}

// A colour already in a slot is not added twice. Otherwise it takes the first free slot, or
// replaces the last one when none is left: with slots 0 to 2 in use, it goes to slot 3.
void TKVPickColorDialog::AjouterPerso()
{
  if (std::find(FPerso.begin(), FPerso.end(), FNouvelle) != FPerso.end()) return;
  const auto libre = std::find(FPerso.begin(), FPerso.end(), clWhite);
  SetCouleurPerso(libre != FPerso.end() ? static_cast<std::int32_t>(libre - FPerso.begin()) : NOMBRE_PERSO - 1, FNouvelle);
}

void TKVPickColorDialog::Deployer()
{
  FBtnOpenPerso->setEnabled(false);
  // Widens the form to the arrow's right edge plus a small margin and keeps the height; the
  // widgets revealed were there since construction.
  resize(FPanelArrow->geometry().right() + 1 + ScaleToDPI(4), height());
}

void TKVPickColorDialog::ChoisirImage(QWidget* AImage, const QPoint& APoint)
{
  const bool palette = AImage == FImgPolygon;
  const TBitmap& image = palette ? FPalette : FMire;
  // During a drag Qt keeps sending moves from outside the widget, so the point is brought back to
  // its edge first.
  const std::int32_t x = std::clamp(APoint.x(), 0, AImage->width() - 1), y = std::clamp(APoint.y(), 0, AImage->height() - 1);
  // Undoes the scaling done when the picture is painted: x = 150 in a widget 300 wide, over a
  // picture 200 wide, is column 100. Multiplying before dividing keeps the precision.
  const std::int32_t bx = x * image.Width() / std::max(1, AImage->width());
  const std::int32_t by = y * image.Height() / std::max(1, AImage->height());
  if (palette)
    ChoisirPointPalette(bx, by);
  else
    ChoisirPointMire(bx, by);
}

bool TKVPickColorDialog::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  const QEvent::Type t = AEvenement->type();
  // Read only under a mouse event's type: any other event is not a QMouseEvent.
  auto* souris = dynamic_cast<QMouseEvent*>(AEvenement);
  // Past this line a null souris means a wheel event, so the tests below check the event type
  // before they use the pointer.
  if (!souris && t != QEvent::Wheel) return TKVSkinForm::eventFilter(AObjet, AEvenement);
  if (AObjet == FImgPolygon || AObjet == FImgMireHSL)
  {
    if ((t == QEvent::MouseButtonRelease && souris->button() == Qt::LeftButton) ||
        (t == QEvent::MouseMove && (souris->buttons() & Qt::LeftButton)))
      ChoisirImage(static_cast<QWidget*>(AObjet), souris->position().toPoint());
    // The release of the first click has already chosen the cell, so the double click just has to
    // confirm.
    if (t == QEvent::MouseButtonDblClick && AObjet == FImgPolygon) FBtnOK->click();
  }
  else if (AObjet == FPanelArrow || AObjet == FPanelDegradeL)
  {
    if ((t == QEvent::MouseButtonRelease && souris->button() == Qt::LeftButton) ||
        (t == QEvent::MouseMove && (souris->buttons() & Qt::LeftButton)))
      ChoisirLuminance(static_cast<QWidget*>(AObjet)->mapTo(FPanelArrow, souris->position().toPoint()).y());
    if (t == QEvent::Wheel)
    {
      const int delta = static_cast<QWheelEvent*>(AEvenement)->angleDelta().y();
      // Uses the ordinary setter, not the silent one, so that the change handler updates the
      // colour and the pictures. One step of luminance per event, whatever the size of delta.
      if (delta != 0) FChamps[2]->SetValue(FChamps[2]->GetValue() + (delta < 0 ? -1 : 1));
      return true;
    }
  }
  else
    for (std::int32_t i = 0; i < NOMBRE_PERSO; ++i)
      if (AObjet == FPnlClr[i])
      {
        // Unlike the pictures, a slot reacts to the release alone; dragging across slots chooses
        // nothing.
        if (t == QEvent::MouseButtonRelease && souris->button() == Qt::LeftButton) ChoisirPerso(i);
        if (t == QEvent::MouseButtonDblClick) FBtnOK->click();
      }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

// ---------------------------------------------------------------------------------------
// TKVColorDialog

bool TKVColorDialog::Execute(const std::function<void(TKVPickColorDialog*)>& AAvantAffichage)
{
  // The custom colours are read first: a bad one raises before anything changes.
  std::vector<TColor> lues;
  // Entries beyond the number of slots are ignored, and so are not checked either.
  for (std::size_t i = 0; i < FCustomColors.size() && i < TKVPickColorDialog::NOMBRE_PERSO; ++i)
  {
    const std::string& entree = FCustomColors[i];
    const std::size_t egal = entree.find('=');
    if (egal == std::string::npos || egal == 0)
    {
      // An entry without a name or without '=' is read as a free slot, not as an error.
      lues.push_back(clWhite);
      continue;
    }
    const std::string hex = entree.substr(egal + 1);
    std::uint32_t v = 0;
    // Eight hexadecimal digits fill the 32 bits of v, so a longer text is refused.
    // "ColorB=0000FF80" yields 0x0000FF80; an empty value after '=' is refused too.
    bool ok = !hex.empty() && hex.size() <= 8;
    for (const char c : hex)
    {
      const int n = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (n < 0) ok = false;
      v = (v << 4) | static_cast<std::uint32_t>(std::max(n, 0));
    }
    if (!ok)
    {
      std::string m = LoadResString(SysConst_RS_SInvalidInteger);
      // The message must contain "%s": otherwise find() returns npos and replace() throws
      // std::out_of_range in place of the conversion error.
      m.replace(m.find("%s"), 2, "$" + hex);
      throw EConvertError(m);
    }
    lues.push_back(static_cast<TColor>(v));
  }

  QWidget* devant = GetFichePremierPlan();
  // The unique_ptr frees the dialog on each way out, including an exception from the callback.
  std::unique_ptr<TKVPickColorDialog> dialogue(TKVCustomForm::Creer<TKVPickColorDialog>(devant, 1));
  // Set before the custom colours, because SetCouleurPerso compares each one with the new colour
  // to frame it.
  dialogue->SetCouleurInitiale(FColor);
  dialogue->SetPopupParent(devant);
  dialogue->SetPosition(poMainFormCenter);
  if (FOptions & cdFullOpen) dialogue->Deployer();
  if (FOptions & cdPreventFullOpen) dialogue->BtnOpenPerso()->setEnabled(false);
  dialogue->BtnHelp()->setVisible((FOptions & cdShowHelp) != 0);
  // Colours are packed into the first slots. White and repeats are already present and are
  // skipped, so white, A, A, B puts A in slot 0 and B in slot 1. At most one slot is used per
  // entry read, which keeps the index in range.
  std::int32_t suivante = 0;
  for (const TColor c : lues)
  {
    bool presente = false;
    for (std::int32_t i = 0; i < TKVPickColorDialog::NOMBRE_PERSO; ++i) presente = presente || dialogue->CouleurPerso(i) == c;
    if (presente) continue;
    dialogue->SetCouleurPerso(suivante++, c);
  }
  // Runs once the options and colours are in place, so the callback can still adjust them before
  // the dialog shows.
  if (AAvantAffichage) AAvantAffichage(dialogue.get());
  // On any other result, FColor and FCustomColors keep their former values.
  if (dialogue->ShowModal() != mrOk) return false;
  FCustomColors.clear();
  FColor = dialogue->GetNouvelleCouleur();
  for (std::int32_t i = 0; i < TKVPickColorDialog::NOMBRE_PERSO; ++i)
  {
    // Writes the form that the loop at the top reads back: slot 1 holding 0xFF80 becomes
    // "ColorB=0000FF80", 15 characters, well within the buffer. Free slots are written too, as
    // white.
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "Color%c=%.8X", static_cast<char>('A' + i),
                  static_cast<std::uint32_t>(dialogue->CouleurPerso(i)));
    FCustomColors.emplace_back(tampon);
  }
  return true;
}
