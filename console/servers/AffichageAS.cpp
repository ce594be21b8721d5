/*
 * Runs the vertical strip of tabs that leads to the screens of an administered entity. The display
 * objects guard their own activation: a user's choice on a locked entity is refused, then replayed
 * once the login succeeds. Tabs also hold their pictures, one per state, and a collection of
 * sub-screens. The drawn tabs pick picture, background and caption colour from the tab's state at
 * each painting, with the colour set read from the strip. After an activation the strip resolves
 * the screen to show and passes it to its listener.
 */
#include "console/servers/AffichageAS.h"

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "framework/peers/AppelSansAttente.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "console/servers/EntiteAdministrable.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TInstanciateurFrameAS)
KV_CLASSE_IMPL(TAffichageAS)
KV_CLASSE_IMPL(TOngletAS)
KV_CLASSE_IMPL(TGraphicOngletAS)
KV_CLASSE_IMPL(TKVControleCollectionAffichageAS)

namespace
{
// The darkest shade of the neutral palette: captions of the tabs that are not current.
constexpr TColor TEXTE_ONGLET_NORMAL = CouleurHex(0x4B4B4B);
// On the dark mode's black, the light grey of its secondary texts (14:1).
constexpr TColor TEXTE_ONGLET_NORMAL_SOMBRE = CouleurHex(0xD9DBDC);
// States in the strip picture, in this order: 0 normal, 1 inactive, 2 selected. ChargerImages cuts
// by these indexes.
constexpr std::int32_t NOMBRE_ETATS_ONGLET = 3;
}  // namespace

// ---------------------------------------------------------------------------------------
// Instanciators and display objects

TInstanciateurFrameAS::TInstanciateurFrameAS(TEntiteAdministrable* AEntite) : TObjetInterfacable(true), FEntite(AEntite) {}

TAffichageAS::TAffichageAS(TCollectionAffichage* ACollection, const std::string& AIdentifiant, TEntiteAdministrable* AEntite)
    : TObjetAffichage(ACollection, AIdentifiant), FEntite(AEntite)
{
  // Installed by the constructor on the object itself, so derived tabs such as TOngletAS get the
  // same check.
  SetOnAvantActivation([this](TObjetAffichage* AObjet, std::intptr_t AParametre, bool& AAutorise) {
    VerifierActivation(AObjet, AParametre, AAutorise);
  });
}

TAffichageAS::~TAffichageAS() = default;

void TAffichageAS::SetInstanciateur(IInstanciateurFrameAS* AInstanciateur) { FInstanciateur = AInstanciateur; }

void TAffichageAS::VerifierActivation(TObjetAffichage* AObjet, std::intptr_t AParametre, bool& AAutorise)
{
  // Only the user's choice asks to unlock: the program switches tabs freely.
  AAutorise = AParametre != ACTIVATION_PAR_UTILISATEUR || !FEntite || !FEntite->Verrouille();
  if (AAutorise) return;
  // Locked: the current tab stays; once the login has unlocked the entity, the tab asked
  // for is shown, as the user asked.
  TEntiteAdministrable* entite = FEntite;
  // The login may outlast the entity. The raw pointer travels with this weak token and is used
  // only after the token has been tested.
  std::weak_ptr<void> presence = entite->Presence();
  // The tab is remembered by identifier, not by pointer, so nothing depends on the object still
  // existing when the login ends.
  const std::string identifiant = AObjet ? AObjet->Identifiant() : Identifiant();
  FEntite->Deverrouiller([entite, presence, identifiant](bool ADeverrouille) {
    if (!ADeverrouille) return;
    // Outside the activation check that may still run.
    PosterCompletionAppel([entite, presence, identifiant] {
      // Tested here, in the posted call, because the entity can still go away between the unlock
      // and this moment.
      if (presence.expired()) return;
      // The strip is looked up only now: there may be none any more, and then the request lapses.
      if (TKVControleCollectionAffichage* strip = entite->ControleCollection()) strip->AllerA(identifiant, false);
    });
  });
}

TOngletAS::TOngletAS(TCollectionAffichage* ACollection, const std::string& AIdentifiant, TEntiteAdministrable* AEntite)
    : TAffichageAS(ACollection, AIdentifiant, AEntite)
{
  // Starts empty; once it has visible children, OngletActive shows the current child's screen
  // instead of the tab's own.
  AffecterCollectionEnfants(new TCollectionAffichage(this));
}

TOngletAS::~TOngletAS() = default;

void TOngletAS::ChargerImages(const std::string& ANomRessource)
{
  // No name means no pictures: the caption then starts at the left edge and nothing is drawn
  // beside it.
  if (ANomRessource.empty())
  {
    FImageNormale.reset();
    FImageInactive.reset();
    FImageSelectionnee.reset();
    FImageNormaleSombre.reset();
    return;
  }
  // The dark picture is derived from the normal one, so it must go at each load, or the old
  // drawing would stay in dark mode.
  FImageNormaleSombre.reset();
  if (!FImageNormale) FImageNormale = std::make_unique<TKVPngImage>();
  if (!FImageInactive) FImageInactive = std::make_unique<TKVPngImage>();
  if (!FImageSelectionnee) FImageSelectionnee = std::make_unique<TKVPngImage>();
  TKVPngImage bande;
  try
  {
    bande.LoadFromResourceNameNoDPI(ANomRessource);
  }
  catch (const EInvalidGraphic&)
  {
    // A missing strip shows the loader's placeholder in every state.
    const std::unique_ptr<TKVPngImage> remplacement = ChargerPngRessource(ANomRessource);
    // The placeholder is a single picture, not a strip, so it is copied whole to the three states
    // and the cutting below is skipped.
    for (TKVPngImage* i : {FImageNormale.get(), FImageInactive.get(), FImageSelectionnee.get()})
      i->DefinirImage(remplacement->Image(), remplacement->Width(), remplacement->Height());
    return;
  }
  // On a dense screen the strip's dense form, where it has one: same logical size, twice
  // the pixels.
  TKVPngImage dense;
  // The dense form is tried only above a ratio of 1; if it cannot be loaded, the ordinary strip
  // already read serves.
  const TKVPngImage& source = RatioEcran() > 1.0 && dense.LoadDenseFromResourceName(ANomRessource) ? dense : bande;
  TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(*FImageNormale, source, 0, NOMBRE_ETATS_ONGLET);
  TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(*FImageInactive, source, 1, NOMBRE_ETATS_ONGLET);
  TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(*FImageSelectionnee, source, 2, NOMBRE_ETATS_ONGLET);
}

// Built at the first request after a load and kept until the next one. With no normal picture, or
// an empty one, that same pointer is returned and nothing is built.
const TKVPngImage* TOngletAS::ImageNormaleSombre() const
{
  if (!FImageNormale || FImageNormale->Empty()) return FImageNormale.get();
  if (!FImageNormaleSombre)
  {
    // This format keeps colour and alpha separate in 32-bit pixels, which the QRgb access below
    // relies on.
    QImage image = FImageNormale->Image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
      auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
      {
        const QColor c = QColor::fromRgba(ligne[x]);
        // Only the lightness is mirrored; hue, saturation and transparency stay. A dark grey of
        // lightness 75 becomes 180, readable on a dark background.
        ligne[x] = QColor::fromHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness(), c.alpha()).rgba();
      }
    }
    FImageNormaleSombre = std::make_unique<TKVPngImage>();
    // The logical size is carried over, since the pixels may be those of a dense strip.
    FImageNormaleSombre->DefinirImage(std::move(image), FImageNormale->Width(), FImageNormale->Height());
  }
  return FImageNormaleSombre.get();
}

// ---------------------------------------------------------------------------------------
// Drawn tab

TGraphicOngletAS::TGraphicOngletAS(TKVControleCollectionAffichageAS* AStrip, TObjetAffichage* AObjet)
    : TGraphicTab(AStrip, AObjet)
{
}

TOngletAS* TGraphicOngletAS::Onglet() const { return dynamic_cast<TOngletAS*>(ObjetAffichage()); }

const TKVPngImage* TGraphicOngletAS::ImageCourante() const
{
  const TOngletAS* onglet = Onglet();
  if (!onglet || !onglet->ImageNormale()) return nullptr;
  // The order of the tests sets the priority: a disabled tab or strip wins over current and
  // hovered, and the dark variant replaces only the normal picture.
  if (!isEnabled() || !Strip()->isEnabled()) return onglet->ImageInactive();
  if (onglet->EstCourant() || Chaud()) return onglet->ImageSelectionnee();
  return EstModeSombre() ? onglet->ImageNormaleSombre() : onglet->ImageNormale();
}

// The text height depends on the canvas font, so PreparerPolice must run first. A picture 32 wide
// puts the left edge at 35 (35.2 truncated), and a line height of 16 gives a zone 48 high.
TRect TGraphicOngletAS::GetRectTexte(TCanvas& ACanvas)
{
  const TOngletAS* onglet = Onglet();
  const std::int32_t gauche =
      onglet && onglet->ImageNormale() ? static_cast<std::int32_t>(std::trunc(onglet->ImageNormale()->Width() * 1.1)) : 0;
  return Rect(gauche, 0, width(), 3 * ACanvas.TextHeight("0"));
}

void TGraphicOngletAS::DessinerTexte(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsClear;
  PreparerPolice(ACanvas);
  const TRect zone = GetRectTexte(ACanvas);
  // Wrapped text has no vertical centring of its own: measured first, then placed.
  TRect mesure = zone;
  // DT_CALCRECT draws nothing: it only adjusts the rectangle, hence the copy that leaves the zone
  // intact.
  ACanvas.DrawText(Libelle(), mesure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  // In a zone 48 high, text measuring 20 starts 14 down; text higher than the zone starts at its
  // top.
  const std::int32_t decalage = std::max(0, (zone.Height() - mesure.Height()) / 2);
  TRect cible = Rect(zone.Left, zone.Top + decalage, zone.Right, zone.Bottom);
  ACanvas.DrawText(Libelle(), cible, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void TGraphicOngletAS::DessinerSeparateur(TCanvas&) {}

void TGraphicOngletAS::DessinerFondForme(TCanvas& ACanvas, TColor ACouleur)
{
  // The whole rectangle is painted first because the shape leaves the two rounded corners
  // uncovered.
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = CouleurFondNeutre();
  ACanvas.FillRect(Rect(0, 0, width(), height()));
  // Rounded on the left, straight on the right where the screen area starts.
  const double r = ScaleToDPI(8);
  const double w = width(), h = height();
  QPainterPath forme;
  // Runs from the top right corner round by the left. With r = 8 the first arc goes from (8, 0) to
  // (0, 8) and the second from (0, h - 8) to (8, h).
  forme.moveTo(w, 0);
  forme.lineTo(r, 0);
  forme.arcTo(0, 0, 2 * r, 2 * r, 90, 90);
  forme.lineTo(0, h - r);
  forme.arcTo(0, h - 2 * r, 2 * r, 2 * r, 180, 90);
  forme.lineTo(w, h);
  forme.closeSubpath();
  QPainter& p = ACanvas.Peintre();
  // Save and restore keep the antialiasing, pen and brush from reaching later drawing on this
  // painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(EnQColor(ACouleur), 1));
  p.setBrush(EnQColor(ACouleur));
  p.drawPath(forme);
  p.restore();
  DessinerImage(ACanvas);
}

void TGraphicOngletAS::DessinerFondActif(TCanvas& ACanvas)
{
  // The cast holds because the constructor accepts only a strip of this class.
  auto* strip = static_cast<TKVControleCollectionAffichageAS*>(Strip());
  DessinerFondForme(ACanvas, strip->JeuCouleurs().CouleurFoncee);
}

void TGraphicOngletAS::DessinerFondSurvol(TCanvas& ACanvas)
{
  auto* strip = static_cast<TKVControleCollectionAffichageAS*>(Strip());
  DessinerFondForme(ACanvas, strip->JeuCouleurs().CouleurClaire);
}

void TGraphicOngletAS::DessinerFondNormal(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = CouleurFondNeutre();
  ACanvas.FillRect(Rect(0, 0, width(), height()));
  DessinerImage(ACanvas);
}

void TGraphicOngletAS::DessinerImage(TCanvas& ACanvas)
{
  const TKVPngImage* image = ImageCourante();
  if (!image || image->Empty()) return;
  std::int32_t l = image->Width(), h = image->Height();
  // Shrunk in proportion when the tab is smaller than the picture.
  if (l > width() || h > height())
  {
    // The tighter side decides: a 64 by 32 picture in a 40 by 40 tab gets 0.625, so 40 by 20,
    // drawn 10 from the top. The floor of 1 keeps a very small tab from giving an empty size.
    const double echelle = std::min(static_cast<double>(width()) / l, static_cast<double>(height()) / h);
    l = std::max(1, static_cast<std::int32_t>(l * echelle));
    h = std::max(1, static_cast<std::int32_t>(h * echelle));
  }
  const std::int32_t haut = (height() - h) / 2;
  QPainter& p = ACanvas.Peintre();
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The target is in logical size, so a dense picture is scaled into it with its extra pixels.
  p.drawImage(QRect(0, haut, l, h), image->Image());
  p.restore();
}

// Shared by DessinerTexte and GetLargeur, so the text is measured in the font it is drawn with.
void TGraphicOngletAS::PreparerPolice(TCanvas& ACanvas)
{
  ACanvas.Font() = Font();
  ACanvas.Font().SetPixelsPerInch(CurrentPPI());
  ACanvas.Font().SetSize(10);
  ACanvas.Font().SetStyle(0);
  // A hovered tab has the colour set's light background in both modes.
  const bool fondClair = !EstModeSombre() || Chaud();
  // Current comes before hovered, as its background is the set's dark colour and needs white.
  ACanvas.Font().SetColor(ObjetAffichage()->EstCourant() ? clWhite
                          : fondClair                   ? TEXTE_ONGLET_NORMAL
                                                        : TEXTE_ONGLET_NORMAL_SOMBRE);
}

// The strip is vertical, so the extent returned is a height. It is the largest of the picture's
// height plus a tenth, three text lines and the wrapped caption: 52, 45 and 30 give 52. A non-zero
// AMode measures the second caption, or the first when the second is empty.
std::int32_t TGraphicOngletAS::GetLargeur(std::int32_t AMode)
{
  TCanvas canvas(TSansSupport{CurrentPPI()});
  PreparerPolice(canvas);
  const TOngletAS* onglet = Onglet();
  const std::int32_t image =
      onglet && onglet->ImageNormale() ? static_cast<std::int32_t>(std::trunc(onglet->ImageNormale()->Height() * 1.1)) : 0;
  const std::string& texte =
      AMode == 0 || ObjetAffichage()->Caption2().empty() ? ObjetAffichage()->Caption() : ObjetAffichage()->Caption2();
  TRect zone = GetRectTexte(canvas);
  TRect mesure = zone;
  canvas.DrawText(texte, mesure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  return std::max({image, zone.Height(), mesure.Height()});
}

// ---------------------------------------------------------------------------------------
// Strip

TKVControleCollectionAffichageAS::TKVControleCollectionAffichageAS(QWidget* AOwner)
    : TKVControleCollectionAffichage(AOwner)
{
  // Makes the base strip create this file's drawn tabs; their backgrounds need the colour set that
  // only this class of strip holds.
  SetFabriqueOnglet([](TKVControleCollectionAffichage* AStrip, TObjetAffichage* AObjet) -> TGraphicTab* {
    return new TGraphicOngletAS(static_cast<TKVControleCollectionAffichageAS*>(AStrip), AObjet);
  });
  SetOrientation(OGT_Vertical);
}

void TKVControleCollectionAffichageAS::SetJeuCouleurs(const TJeuxCouleurs& AJeu)
{
  FJeuCouleurs = AJeu;
  update();
  // Tabs keep no colours of their own, so repainting them is enough to apply the new set.
  for (TGraphicTab* t : Onglets()) t->update();
}

void TKVControleCollectionAffichageAS::OngletActive(TGraphicTab* ATab, bool AParMenu)
{
  // The inherited activation goes first, so the current object read below is the one after the
  // change.
  TKVControleCollectionAffichage::OngletActive(ATab, AParMenu);
  update();
  TObjetAffichage* objet = ATab->ObjetAffichage();
  TCollectionAffichage* sous = objet->CollectionEnfants();
  // Visible children take precedence over the tab. The result may be null, and the cast below then
  // passes null to the listener.
  if (sous && sous->NombreVisibles() > 0) objet = sous->ObjetAffichageCourant();
  // A sub-collection shown without a current object has no screen to offer.
  if (FSurChangementAffichage) FSurChangementAffichage(this, dynamic_cast<TAffichageAS*>(objet));
  Disposer();
}
