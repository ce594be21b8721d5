/*
 * Draws an endless progress bar: a train of identical squares slides from left to right inside a
 * thin frame and starts again once it has left. The squares are pasted once into a strip, FBande,
 * from the picture held in FImage, and each timer tick only moves FPosition and repaints that
 * strip. Demarrer measures the margin and squares before the first tick, and Arreter leaves just
 * the frame and background. Changing the count or recolouring the picture rebuilds the strip.
 */
#include "console/ui/controls/KVGaugeInfinie.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/skin/BitmapChangeColor.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVGaugeInfinie)

namespace
{
// The medium shade of the current colour set.
TColor CouleurMoyenneJauge()
{
  // Without a registered skin extension the grey colour set supplies the frame's shade.
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursCourant().CouleurMoyen;
  return JeuCouleursGris.CouleurMoyen;
}
}  // namespace

TKVGaugeInfinie::TKVGaugeInfinie(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  // The size must be set before ImageModifiee below, because the strip's squares are cut from
  // height().
  resize(100, 20);
  setFocusPolicy(Qt::NoFocus);
  FImage = std::make_unique<TBitmap>();
  // The picture keeps its alpha: its soft edges are what a key colour would leave out.
  const std::unique_ptr<TKVPngImage> png = ChargerPngRessource("ImageJaugeInfinie");
  FImage->SetSize(png->Width(), png->Height());
  FImage->Image().fill(Qt::transparent);
  png->Draw(FImage->Canvas(), Rect(0, 0, png->Width(), png->Height()));
  ImageModifiee();
}

TKVGaugeInfinie::~TKVGaugeInfinie()
{
  CommencerDestruction();
  ArreterMinuterie(MINUTERIE_TRAIN);
}

std::int32_t TKVGaugeInfinie::S(std::int32_t AValeur) const { return ScaleToGivenDPI(AValeur, CurrentPPI()); }

// Puts the train just out of sight on the left. With a margin of 2, squares of 16 and 3 images
// this gives 2 - 3 * 18 = -52; painting adds the margin, so the 52-pixel train ends at x = 2,
// where the clip begins.
std::int32_t TKVGaugeInfinie::PositionDepart() const { return FMarge - FNbImage * (FMarge + FLargeurCarre); }

void TKVGaugeInfinie::Demarrer()
{
  if (EnEtat(csDesigning)) return;
  FMarge = S(2);
  FHauteurCarre = FLargeurCarre = std::max(0, height() - 2 * FMarge);
  // The first train slides in from the left; a restart shows it at the bar's edge.
  if (!FDejaDemarre) FPosition = PositionDepart();
  FDejaDemarre = true;
  FEnMarche = true;
  DemarrerMinuterie(MINUTERIE_TRAIN, PERIODE_TRAIN_MS);
}

void TKVGaugeInfinie::Arreter()
{
  if (EnEtat(csDesigning)) return;
  ArreterMinuterie(MINUTERIE_TRAIN);
  FEnMarche = false;
  // The next Demarrer keeps this position, since FDejaDemarre stays set.
  FPosition = FEcart;
  update();
}

void TKVGaugeInfinie::SurMinuterie(std::uint32_t AIdentifiant)
{
  // The FEnMarche test also drops a tick that arrives after Arreter.
  if (AIdentifiant != MINUTERIE_TRAIN || !FEnMarche) return;
  FPosition += FMarge / 2;
  // Paints at once, before the wrap test. At width 100 and margin 2 the wrap comes at 98, when the
  // train is drawn from x = 100, already past the clip.
  repaint();
  if (FPosition >= width() - FMarge) FPosition = PositionDepart();
}

void TKVGaugeInfinie::SetNbImage(std::int32_t AValeur)
{
  // At least one square is kept, so the strip's width stays positive.
  if (AValeur == FNbImage || AValeur < 1) return;
  FNbImage = AValeur;
  if (FBande) ConstruireBande();
}

void TKVGaugeInfinie::SetCouleur(TColor ACouleur)
{
  if (ACouleur == FCouleur) return;
  FCouleur = ACouleur;
  if (!EnEtat(csDesigning) && FChangeCouleurPicture && !FImage->Empty()) Recolorer();
  update();
}

void TKVGaugeInfinie::SetCouleurFond(TColor ACouleur)
{
  FCouleurFond = ACouleur;
  update();
}

void TKVGaugeInfinie::SetChangeCouleurPicture(bool AValeur)
{
  if (AValeur == FChangeCouleurPicture) return;
  FChangeCouleurPicture = AValeur;
  if (!FImage->Empty() && !EnEtat(csDesigning)) Recolorer();
}

void TKVGaugeInfinie::ImageModifiee()
{
  if (FImage->Empty())
  {
    FBande.reset();
    return;
  }
  ConstruireBande();
}

void TKVGaugeInfinie::ConstruireBande()
{
  FEcart = S(2);
  const std::int32_t cote = std::max(1, height() - 2 * FEcart);
  // Gaps lie only between squares: 3 squares of 16 with gaps of 2 make 52.
  const std::int32_t largeur = cote * FNbImage + (FNbImage - 1) * FEcart;
  FBande = std::make_unique<TBitmap>(largeur, cote, devicePixelRatioF());
  FBande->Image().fill(Qt::transparent);
  for (std::int32_t i = 0; i < FNbImage; ++i)
  {
    const std::int32_t x = i * (cote + FEcart);
    FBande->Canvas().StretchDraw(Rect(x, 0, x + cote, cote), *FImage);
  }
  update();
}

void TKVGaugeInfinie::Recolorer()
{
  const TColor dominante = TUtilitairesCouleur::CouleurDominante(*FImage);
  // FImage is recoloured in place, so the colour to replace is measured afresh each time, and
  // nothing is rebuilt if it already matches.
  if (TUtilitairesCouleur::CouleursIdentique(dominante, ColorToRGB(FCouleur))) return;
  TBitmapChangeColor changement;
  changement.AjouterCouleursEnCorrespondance(dominante, ColorToRGB(FCouleur));
  changement.ChangeImage(*FImage);
  ConstruireBande();
}

void TKVGaugeInfinie::paintEvent(QPaintEvent*)
{
  {
    QPainter peintre(this);
    const QColor trait = EnQColor(CouleurMoyenneJauge());
    peintre.setPen(trait);
    peintre.setBrush(EnQColor(FCouleurFond));
    peintre.drawRect(rect().adjusted(0, 0, -1, -1));
    // The corners rounded by a pixel each.
    const int d = width() - 2, b = height() - 2;
    peintre.drawPoint(1, 1);
    peintre.drawPoint(d, 1);
    peintre.drawPoint(1, b);
    peintre.drawPoint(d, b);
    if (!FEnMarche) return;
    const QRect barre(FMarge, FMarge, width() - 2 * FMarge, FHauteurCarre);
    // Keeps the train off the frame while it enters and leaves.
    peintre.setClipRect(barre);
    if (!FBande)
    {
      peintre.setPen(Qt::NoPen);
      peintre.setBrush(EnQColor(FCouleur));
      for (std::int32_t i = 0; i < FNbImage; ++i)
        peintre.drawRect(FMarge + FPosition + i * (FLargeurCarre + FMarge), FMarge, FLargeurCarre + 1, FHauteurCarre + 1);
      return;
    }
    peintre.drawImage(QPoint(FMarge + FPosition, FMarge), FBande->Image());
  }
}

void TKVGaugeInfinie::showEvent(QShowEvent* AEvent)
{
  QWidget::showEvent(AEvent);
  if (FStartAuto && !EnEtat(csDesigning)) Demarrer();
}

void TKVGaugeInfinie::hideEvent(QHideEvent* AEvent)
{
  QWidget::hideEvent(AEvent);
  if (FStartAuto && !EnEtat(csDesigning) && FEnMarche) Arreter();
}
