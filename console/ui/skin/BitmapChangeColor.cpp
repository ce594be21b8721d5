/*
 * Recolours a bitmap in place from pairs of source and destination colours. A colour with a pair
 * takes its destination; others can be converted in HSV, with saturation and value read from
 * piecewise linear curves drawn through the pairs and one common hue. The curves are built by the
 * first ChangeImage that finds them empty, so pairs must be added before it to shape them.
 * Converted colours join the pairs in the association, which then serves as a cache.
 */
#include "console/ui/skin/BitmapChangeColor.h"

#include <QImage>
#include <array>
#include <exception>

#include "console/framework/AssociationCardinalCardinal.h"
#include "platform/gui/Graphiques.h"

namespace
{
// Never a colour of a pixel: black can then be a replacement like any other.
constexpr std::uint32_t PAS_DE_CORRESPONDANCE = static_cast<std::uint32_t>(clNone);
}  // namespace

// Keeps the points in ascending X. The first point given for an X stays and later ones are
// ignored; an insertion drops the equations, which are rebuilt at the next calculation.
void TDroitesParMorceaux::AjoutePoint(double AX, double AY)
{
  auto it = FListePoints.begin();
  for (; it != FListePoints.end(); ++it)
  {
    if (it->X() == AX) return;
    if (it->X() > AX) break;
  }
  FListePoints.insert(it, TPoint2D(AX, AY));
  FListeEquations.clear();
}

// Equation i joins points i and i + 1. With points at X 0, 40 and 100, an AX of 40 uses the second
// segment; outside the points, the first or last segment is extended. Fewer than two points give
// false.
bool TDroitesParMorceaux::CalculeYFromX(double AX, double& AY)
{
  if (FListePoints.size() < 2) return false;
  if (FListeEquations.empty())
    for (std::size_t i = 0; i + 1 < FListePoints.size(); ++i)
      FListeEquations.emplace_back(FListePoints[i], FListePoints[i + 1]);
  std::size_t segment = FListeEquations.size() - 1;
  for (std::size_t i = 0; i + 1 < FListePoints.size(); ++i)
    if (FListePoints[i + 1].X() > AX)
    {
      segment = i;
      break;
    }
  return FListeEquations[segment].CalcYFromX(AX, AY);
}

TBitmapChangeColor::TBitmapChangeColor()
    : FAssociationCouleurs(Nouveau<TAssociationCardinalCardinal>(PAS_DE_CORRESPONDANCE, false))
{
}

TBitmapChangeColor::~TBitmapChangeColor() = default;

TColor TBitmapChangeColor::TransparentColor() const
{
  return TUtilitairesCouleur::SetRGB(FColorTransparent.Rouge, FColorTransparent.Vert, FColorTransparent.Bleu);
}

void TBitmapChangeColor::SetTransparentColor(TColor ACouleur)
{
  const auto c = static_cast<std::uint32_t>(TUtilitairesCouleur::GetRGB(ACouleur));
  FColorTransparent = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
                       static_cast<std::uint8_t>(c >> 24)};
}

void TBitmapChangeColor::AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest)
{
  // Both colours are kept in TColor form, not as the pixel's 0xRRGGBB; Remplacement converts on
  // the way in and out.
  FAssociationCouleurs->SetValeur(static_cast<std::uint32_t>(AColorSrc), static_cast<std::uint32_t>(AColorDest));
}

void TBitmapChangeColor::ConstruireCourbes()
{
  std::uint32_t source = 0;
  if (FAssociationCouleurs->PremiereCle(source)) do
    {
      const auto dest = static_cast<TColor>(FAssociationCouleurs->GetValeur(source));
      double hs, ss, vs, hd, sd, vd;
      TUtilitairesCouleur::RGBtoHSV(static_cast<TColor>(source), hs, ss, vs);
      TUtilitairesCouleur::RGBtoHSV(dest, hd, sd, vd);
      FCourbeValeur.AjoutePoint(vs, vd);
      FCourbeSaturation.AjoutePoint(ss, sd);
      // The first non-zero destination hue is kept for all conversions; 0 counts as not chosen
      // yet.
      if (FTeinte == 0) FTeinte = hd;
    } while (FAssociationCouleurs->CleSuivante(source));
  for (TDroitesParMorceaux* courbe : {&FCourbeValeur, &FCourbeSaturation})
  {
    // The ends come after the pairs so that a pair already at 0 or 100 prevails. A single pair
    // taking value 50 to 80 gives (0,0), (50,80), (100,100): a value of 25 becomes 40, and 75
    // becomes 90.
    courbe->AjoutePoint(0, 0);
    courbe->AjoutePoint(100, 100);
  }
}

// Takes and returns 0xRRGGBB. The order of the tests sets the priorities: the transparent colour
// and ignored greys stay even when they have a pair.
std::uint32_t TBitmapChangeColor::Remplacement(std::uint32_t ARrggbb)
{
  const TColor couleur = TUtilitairesCouleur::SetRGB(static_cast<std::int32_t>(ARrggbb));
  if (FTransparent && TUtilitairesCouleur::CouleursIdentique(couleur, TransparentColor())) return ARrggbb;
  if (FIgnoreGris && TUtilitairesCouleur::EstUnNiveauDeGris(couleur)) return ARrggbb;
  const std::uint32_t connue = FAssociationCouleurs->GetValeur(static_cast<std::uint32_t>(couleur));
  if (FChangeSeulementCouleursDuJeuDeCouleur && connue == PAS_DE_CORRESPONDANCE) return ARrggbb;
  // Placed before the use of the pair found, so pure white and black stay unchanged even as a
  // source.
  if (ARrggbb == 0xFFFFFF || ARrggbb == 0) return ARrggbb;
  if (connue != PAS_DE_CORRESPONDANCE)
    return static_cast<std::uint32_t>(TUtilitairesCouleur::GetRGB(static_cast<TColor>(connue)));
  double h, s, v, ns, nv;
  TUtilitairesCouleur::RGBtoHSV(couleur, h, s, v);
  if (!FCourbeValeur.CalculeYFromX(v, nv) || !FCourbeSaturation.CalculeYFromX(s, ns)) return ARrggbb;
  const TColor nouvelle = TUtilitairesCouleur::HSVtoRGB(FTeinte, ns, nv);
  ++FNombreConversions;
  // The next request for this colour is answered by the lookup above, so the counter goes up once
  // per colour converted, not per pixel.
  FAssociationCouleurs->SetValeur(static_cast<std::uint32_t>(couleur), static_cast<std::uint32_t>(nouvelle));
  return static_cast<std::uint32_t>(TUtilitairesCouleur::GetRGB(nouvelle));
}

bool TBitmapChangeColor::ChangeImage(TBitmap& ABitmap)
{
  if (ABitmap.Empty()) return false;
  QImage& image = ABitmap.Image();
  // The loop below reads each pixel as a 32-bit word with alpha in the top byte, which this format
  // guarantees. The bitmap keeps the new format.
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  if (FCourbeValeur.NombrePoints() == 0) ConstruireCourbes();
  // The last colours met and their outcome, in front of the association: a picture of
  // a few colours then costs little more than a copy.
  struct TEntree
  {
    std::uint32_t Source = 0xFFFFFFFFu;  // no 24-bit colour
    std::uint32_t Resultat = 0;
  };
  std::array<TEntree, 256> recents{};
  // Points to the entry used last, so a run of equal pixels needs neither the index nor a lookup.
  TEntree* precedent = &recents[0];
  const int largeur = image.width();
  try
  {
  for (int y = 0; y < image.height(); ++y)
  {
    auto* ligne = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < largeur; ++x)
    {
      const std::uint32_t px = ligne[x], rgb = px & 0xFFFFFF;
      if (rgb != precedent->Source)
      {
        // The three components are XORed into an index from 0 to 255: 0x123456 gives 0x70. Colours
        // sharing an index simply replace each other.
        precedent = &recents[(rgb ^ (rgb >> 8) ^ (rgb >> 16)) & 0xFF];
        if (precedent->Source != rgb)
        {
          precedent->Source = rgb;
          precedent->Resultat = Remplacement(rgb);
        }
      }
      // The pixel keeps its own alpha; the OR relies on a result whose top byte is 0.
      ligne[x] = (px & 0xFF000000u) | precedent->Resultat;
    }
  }
  }
  catch (const std::exception&)
  {
    return false;  // the pixels already treated stay so
  }
  return true;
}
