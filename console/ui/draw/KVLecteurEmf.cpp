/*
 * Plays the records of an enhanced metafile (EMF) onto a QPainter, or plays them without one to
 * find where the drawing lies. LireEnTeteEmf reads the frame and the device's resolution first;
 * CadrerEmf may then correct that frame from a measuring run, and JouerEmf draws the frame into
 * the target. In TJoueurEmf, state records change FEtat and the object table, while drawing
 * records mostly build a path in logical units, map it to the target and paint it. Work is charged
 * to a budget as it goes, and passing the budget ends the playback.
 */
#include "console/ui/draw/KVLecteurEmf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "framework/core/OctetsLE.h"

namespace
{
// One record, read with bounds: a field past its end reads as absent.
struct TEnregistrementEmf
{
  const std::uint8_t* D = nullptr;
  std::size_t N = 0;
  // Subtracts after the first test instead of adding, so a huge offset cannot wrap around: with N
  // = 20, 4 bytes at offset 18 fail because 4 is more than the 2 left.
  bool A(std::size_t AOffset, std::size_t ALongueur) const { return AOffset <= N && ALongueur <= N - AOffset; }
  std::uint32_t U32(std::size_t AOffset) const { return A(AOffset, 4) ? LireU32LE(D + AOffset) : 0; }
  std::int32_t I32(std::size_t AOffset) const { return static_cast<std::int32_t>(U32(AOffset)); }
  std::int16_t I16(std::size_t AOffset) const
  {
    return A(AOffset, 2) ? static_cast<std::int16_t>(LireU16LE(D + AOffset)) : std::int16_t{0};
  }
  double F32(std::size_t AOffset) const
  {
    // The four bytes are taken as a float bit for bit. Infinities and NaN become 0, so that no
    // matrix or angle built from them spreads them into the coordinates.
    const std::uint32_t b = U32(AOffset);
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    return std::isfinite(f) ? f : 0.0;
  }
  QPointF PointL(std::size_t AOffset) const { return QPointF(I32(AOffset), I32(AOffset + 4)); }
  QPointF Point16(std::size_t AOffset) const { return QPointF(I16(AOffset), I16(AOffset + 2)); }
  QRectF RectL(std::size_t AOffset) const
  {
    // The corners stay in the order read, so the width or height can be negative; the shape
    // records call normalized() on the result.
    return QRectF(QPointF(I32(AOffset), I32(AOffset + 4)), QPointF(I32(AOffset + 8), I32(AOffset + 12)));
  }
  // ANombre points from AOffset, 16-bit ones when ACourts; empty when they pass the record.
  std::vector<QPointF> Points(std::size_t AOffset, std::uint32_t ANombre, bool ACourts) const
  {
    const std::size_t taille = ACourts ? 4 : 8;
    // The count is held under N / taille before it is multiplied, so the product cannot wrap and
    // reserve() stays in proportion to the record.
    if (ANombre == 0 || ANombre > N / taille || !A(AOffset, ANombre * taille)) return {};
    std::vector<QPointF> r;
    r.reserve(ANombre);
    for (std::uint32_t i = 0; i < ANombre; ++i)
      r.push_back(ACourts ? Point16(AOffset + i * taille) : PointL(AOffset + i * taille));
    return r;
  }
};

QColor CouleurGdi(std::uint32_t ACouleur)
{
  // Red sits in the low byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(static_cast<int>(ACouleur & 0xFF), static_cast<int>(ACouleur >> 8 & 0xFF),
                static_cast<int>(ACouleur >> 16 & 0xFF));
}

// A device-independent bitmap (its BITMAPINFO and bits) read by Qt's BMP reader, which checks
// them; PNG and JPEG bits are read as such. Null past 16 million pixels or when unreadable.
QImage LireDib(const TEnregistrementEmf& AE, std::uint32_t AOffInfo, std::uint32_t ATailleInfo, std::uint32_t AOffBits,
               std::uint32_t ATailleBits)
{
  // 40 bytes is the size of a BITMAPINFOHEADER, so the fixed offsets read below lie inside the
  // block once it has passed this test.
  if (ATailleInfo < 40 || !AE.A(AOffInfo, ATailleInfo) || !AE.A(AOffBits, ATailleBits)) return {};
  const std::uint8_t* info = AE.D + AOffInfo;
  const std::int64_t largeur = static_cast<std::int32_t>(LireU32LE(info + 4));
  // A negative height marks a bitmap stored from the top down. It is widened to 64 bits before
  // abs(), as the lowest 32-bit value has no positive counterpart.
  const std::int64_t hauteur = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(LireU32LE(info + 8))));
  if (largeur <= 0 || hauteur == 0 || largeur * hauteur > 4096 * 4096) return {};
  const std::uint32_t compression = LireU32LE(info + 16);
  QImage image;
  if (compression == 4 || compression == 5)
  {
    image.loadFromData(AE.D + AOffBits, static_cast<int>(ATailleBits));
    return image;
  }
  // Rebuilds a BMP file in memory: the 14-byte file header, then the info block, then the bits.
  // The last header field is where the bits start, for example 14 + 40 = 54 for an info block
  // without a palette.
  std::vector<std::uint8_t> bmp;
  bmp.reserve(14 + ATailleInfo + ATailleBits);
  const auto u32 = [&bmp](std::uint32_t V) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
  };
  bmp.push_back('B');
  bmp.push_back('M');
  u32(14 + ATailleInfo + ATailleBits);
  u32(0);
  u32(14 + ATailleInfo);
  bmp.insert(bmp.end(), info, info + ATailleInfo);
  bmp.insert(bmp.end(), AE.D + AOffBits, AE.D + AOffBits + ATailleBits);
  image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
  return image;
}

struct TPlumeEmf
{
  std::uint32_t Style = 0;  // PS_*: style in the low bits, caps, joins, geometric
  double Largeur = 0;       // logical units; 0 one device pixel
  QColor Couleur = Qt::black;
  std::vector<double> Tirets;  // PS_USERSTYLE, logical units
};

struct TPinceauEmf
{
  std::uint32_t Style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED, a pattern
  QColor Couleur = Qt::white;
  std::uint32_t Hachure = 0;
  QImage Motif;
};

struct TPoliceEmf
{
  // Escapement is in tenths of a degree, counterclockwise: 900 makes the text run upwards. Poids
  // is on the scale where 400 is normal and 700 bold.
  std::int32_t Hauteur = -16, Escapement = 0, Poids = 400;
  bool Italique = false, Souligne = false, Barre = false;
  QString Nom = QStringLiteral("Arial");
};

// An entry of the object table. Genre says which of the three members counts; the other two keep
// their defaults.
struct TObjetEmf
{
  enum TGenre : std::uint8_t { Plume, Pinceau, Police } Genre = Plume;
  TPlumeEmf P;
  TPinceauEmf B;
  TPoliceEmf F;
};

// What SaveDC saves: the transforms, the objects chosen, the modes and the clip.
struct TEtatEmf
{
  std::uint32_t ModeCarte = 1;  // MM_TEXT
  // The window is the logical side and the view the device side. Their origins count in each
  // mapping mode, their extents in modes 7 and 8 alone.
  QPointF OrgFenetre{0, 0}, ExtFenetre{1, 1}, OrgVue{0, 0}, ExtVue{1, 1};
  QTransform Monde;
  TPlumeEmf Plume;
  TPinceauEmf Pinceau;
  TPoliceEmf Police;
  QColor Texte = Qt::black, Fond = Qt::white;
  std::uint32_t ModeFond = 2, AlignTexte = 0;
  Qt::FillRule Remplissage = Qt::OddEvenFill;
  bool Horaire = false;
  // Kept in logical units, so a later change of transform also moves the place it stands for.
  QPointF Courant{0, 0};
  bool AvecClip = false;
  QPainterPath Clip;  // target coordinates
};

// Thrown by Compter and caught in Jouer, so that the budget can end the playback from whatever
// depth the work has reached.
struct TArretTravail
{
};

// The frame on the reference device, in its pixels.
QRectF CadreAppareil(const TEnTeteEmf& AEnTete)
{
  // The frame is in hundredths of a millimetre: an edge at 21000 on a device of 4 pixels per
  // millimetre falls at 210 x 4 = 840 pixels.
  return QRectF(QPointF(AEnTete.Cadre[0] / 100.0 * AEnTete.PixelsParMmX, AEnTete.Cadre[1] / 100.0 * AEnTete.PixelsParMmY),
                QPointF(AEnTete.Cadre[2] / 100.0 * AEnTete.PixelsParMmX, AEnTete.Cadre[3] / 100.0 * AEnTete.PixelsParMmY));
}

// Plays onto a painter, or, without one, only measures where the drawing lies on the
// reference device (its extent, clipped as the records clip it), painting nothing.
class TJoueurEmf
{
public:
  TJoueurEmf(QPainter& APeintre, const QRectF& ACible, const TEnTeteEmf& AEnTete, double ATravailMax)
      : P(&APeintre), FCible(ACible), FTravailMax(ATravailMax), FPxMmX(AEnTete.PixelsParMmX), FPxMmY(AEnTete.PixelsParMmY)
  {
    const QRectF cadre = CadreAppareil(AEnTete);
    FValide = cadre.width() > 0 && cadre.height() > 0;
    const double kx = FValide ? ACible.width() / cadre.width() : 1, ky = FValide ? ACible.height() / cadre.height() : 1;
    // Carries the frame onto the target: with a frame from 100 to 300 and a target from 0 to 100,
    // kx is 0.5 and the shift -50, so 100 goes to 0 and 300 to 100.
    FAppareil = QTransform(kx, 0, 0, ky, ACible.left() - cadre.left() * kx, ACible.top() - cadre.top() * ky);
    // Text and images replace the painter's transform with their own; each multiplies it by this
    // one to keep what the caller had set.
    FBase = P->transform();
    const double ratio = P->device() ? P->device()->devicePixelRatioF() : 1.0;
    // Costs are counted in physical pixels: at a ratio of 2 a unit square holds 4 of them.
    FPixelsParUnite = ratio * ratio;
  }
  TJoueurEmf(const TEnTeteEmf& AEnTete, double ATravailMax)
      : FTravailMax(ATravailMax), FPxMmX(AEnTete.PixelsParMmX), FPxMmY(AEnTete.PixelsParMmY)
  {
    // Without a target, FAppareil stays the identity, and what is measured comes out in pixels of
    // the reference device.
    const QRectF cadre = CadreAppareil(AEnTete);
    FValide = cadre.width() > 0 && cadre.height() > 0;
  }

  bool Valide() const { return FValide; }
  // What the measure found on the reference device, null when nothing is drawn: the
  // drawings' geometry (points, shapes, text origins, images, regions), and the same with
  // what pens and glyphs add around it.
  const QRectF& Etendue() const { return FEtendue; }
  const QRectF& EtendueEncre() const { return FEtendueEncre; }

  // False when the playback stopped past its budget.
  bool Jouer(std::span<const std::uint8_t> AOctets)
  {
    // Opens the one saved level that the playback works in. AppliquerClip goes back to it and
    // opens it again, so the restore() at the end still finds exactly one.
    if (P)
    {
      P->save();
      P->setClipRect(FCible, Qt::IntersectClip);
      P->setRenderHint(QPainter::Antialiasing, true);
    }
    bool complet = true;
    try
    {
      std::size_t p = 0;
      // A record starts with its type and its size, 4 bytes each; fewer than 8 bytes left cannot
      // hold one.
      while (AOctets.size() - p >= 8)
      {
        const std::uint32_t type = LireU32LE(AOctets.data() + p), taille = LireU32LE(AOctets.data() + p + 4);
        // A size under 8 could keep the loop from moving on, and one past the data would read
        // outside it. Either ends the playback, which still counts as complete.
        if (taille < 8 || taille > AOctets.size() - p) break;
        // A record costs at least one unit whatever it does, so a long run of empty ones also uses
        // up the budget.
        Compter(1);
        if (type == 14) break;  // EMR_EOF
        Enregistrement(type, TEnregistrementEmf{AOctets.data() + p, taille});
        p += taille;
      }
    }
    catch (const TArretTravail&)
    {
      // Texte and Image charge their cost before their own save(), so a stop leaves just the level
      // opened above, and the single restore() below closes it.
      complet = false;
    }
    if (P) P->restore();
    return complet;
  }

private:
  QPainter* P = nullptr;  // none: measuring
  QRectF FCible, FEtendue, FEtendueEncre;
  double FTravailMax, FTravail = 0, FPxMmX, FPxMmY, FPixelsParUnite = 1;
  bool FValide = false;
  QTransform FAppareil, FBase;
  TEtatEmf FEtat;
  std::vector<TEtatEmf> FPile;
  // Pens, brushes and fonts under the index their creation record gave them. Reusing an index
  // replaces the entry.
  std::map<std::uint32_t, TObjetEmf> FObjets;
  // True between the records that begin and end a path. Shapes and lines are then collected in
  // FChemin instead of being painted.
  bool FEnChemin = false;
  QPainterPath FChemin;  // target coordinates

  void Compter(double AUnites)
  {
    FTravail += AUnites;
    if (FTravail > FTravailMax) throw TArretTravail{};
  }
  // A drawing's cost: the pixels of its bounding box inside the target.
  void CompterSurface(const QRectF& ABoite, double AMarge = 0)
  {
    if (!P) return;
    // Box and target both go through the caller's transform before they are intersected, so a
    // shape far outside the target costs nothing here, however large it is.
    const QRectF r = FBase.mapRect(ABoite.adjusted(-AMarge, -AMarge, AMarge, AMarge)).intersected(FBase.mapRect(FCible));
    if (!r.isEmpty()) Compter(r.width() * r.height() * FPixelsParUnite);
  }

  // When measuring, a drawing's geometry and its ink join the extents, as far as the clip lets them.
  void Etendre(const QRectF& AGeometrie, const QRectF& AEncre)
  {
    // The clip counts by its bounding rectangle, not its exact shape, so an extent can come out
    // larger than what really shows, but not cut short.
    const auto joindre = [this](QRectF& AEtendue, QRectF ABoite)
    {
      if (FEtat.AvecClip) ABoite = ABoite.intersected(FEtat.Clip.boundingRect());
      if (ABoite.width() >= 0 && ABoite.height() >= 0) AEtendue = AEtendue.united(ABoite);
    };
    joindre(FEtendue, AGeometrie);
    joindre(FEtendueEncre, AEncre);
  }
  void Etendre(const QRectF& ABoite) { Etendre(ABoite, ABoite); }

  // Logical units to the page, then to the reference device, then to the target.
  QTransform Page() const
  {
    double sx = 1, sy = 1;
    // In the fixed modes a unit is a set length and y grows upwards, hence the minus sign. In mode
    // 2, at 4 pixels per millimetre, 100 units are 10 mm, or 40 pixels.
    const auto fixe = [&](double AMillimetres) {
      sx = AMillimetres * FPxMmX;
      sy = -AMillimetres * FPxMmY;
    };
    switch (FEtat.ModeCarte)
    {
      case 2: fixe(0.1); break;
      case 3: fixe(0.01); break;
      case 4: fixe(0.254); break;
      case 5: fixe(0.0254); break;
      case 6: fixe(25.4 / 1440); break;
      case 7:
      case 8:
      {
        // The scale is view over window on each axis. A window extent of 0 gives 1 rather than a
        // division by zero.
        const QPointF f = FEtat.ExtFenetre, v = FEtat.ExtVue;
        sx = f.x() != 0 ? v.x() / f.x() : 1;
        sy = f.y() != 0 ? v.y() / f.y() : 1;
        // Mode 7 keeps the proportions by using the smaller scale on both axes, while each keeps
        // its own direction: 2 and -0.5 become 0.5 and -0.5.
        if (FEtat.ModeCarte == 7)
        {
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      }
      default: break;
    }
    // Puts the window's origin on the view's: with origins 10 and 5 and a scale of 2 the shift is
    // 5 - 20 = -15, so x = 10 lands on 20 - 15 = 5.
    return QTransform(sx, 0, 0, sy, FEtat.OrgVue.x() - FEtat.OrgFenetre.x() * sx,
                      FEtat.OrgVue.y() - FEtat.OrgFenetre.y() * sy);
  }
  // Qt applies the left factor first, so the order is world, page, then device. Swapping the
  // factors would apply the page's shift in the wrong units.
  QTransform Logique() const { return FEtat.Monde * Page() * FAppareil; }
  // One scale for both axes, the square root of the area's growth: 2 across and 8 down give 4. Pen
  // widths use it, as a QPen has a single width.
  static double Echelle(const QTransform& AM) { return std::sqrt(std::abs(AM.determinant())); }

  QPen Plume(const QTransform& AM) const
  {
    const TPlumeEmf& p = FEtat.Plume;
    const std::uint32_t style = p.Style & 0x0F;
    if (style == 5) return Qt::NoPen;  // PS_NULL
    // Paths are already in target units when they are stroked, so the width has to be scaled here.
    // Below one unit the pen turns cosmetic and keeps a width of one pixel, so thin lines do not
    // fade away.
    const double echelle = Echelle(AM), largeur = p.Largeur * echelle;
    const bool cosmetique = p.Largeur <= 0 || largeur < 1;
    QPen q(p.Couleur);
    q.setCosmetic(cosmetique);
    q.setWidthF(cosmetique ? 1.0 : largeur);
    switch (style)
    {
      case 1: q.setStyle(Qt::DashLine); break;
      case 2: q.setStyle(Qt::DotLine); break;
      case 3: q.setStyle(Qt::DashDotLine); break;
      case 4: q.setStyle(Qt::DashDotDotLine); break;
      case 7:
        if (!p.Tirets.empty())
        {
          QList<qreal> motif;
          // Qt counts dashes in pen widths, not in units, hence the division. The floor of 0.1
          // keeps a dash of 0 from vanishing from the pattern.
          for (double t : p.Tirets) motif.push_back(std::max(0.1, t * echelle / q.widthF()));
          // Qt wants dashes and gaps in pairs, so an odd list repeats its last entry: 10, 5, 2
          // with a width of 2 at scale 1 becomes 5, 2.5, 1, 1.
          if (motif.size() % 2) motif.push_back(motif.back());
          q.setDashPattern(motif);
        }
        break;
      default: break;
    }
    // Caps and joins sit in their own four bits of the style. Zero in either means round, which is
    // why round is the fallback.
    const std::uint32_t bout = p.Style & 0x0F00, jointure = p.Style & 0xF000;
    q.setCapStyle(bout == 0x0100 ? Qt::SquareCap : bout == 0x0200 ? Qt::FlatCap : Qt::RoundCap);
    q.setJoinStyle(jointure == 0x1000 ? Qt::BevelJoin : jointure == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return q;
  }

  QBrush Pinceau(const TPinceauEmf& AB) const
  {
    switch (AB.Style)
    {
      case 0: return QBrush(AB.Couleur);
      case 1: return Qt::NoBrush;
      case 2:
      {
        static constexpr Qt::BrushStyle hachures[] = {Qt::HorPattern,   Qt::VerPattern,  Qt::BDiagPattern,
                                                      Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The index comes from the file; one past the table gives a plain brush of the same
        // colour.
        return QBrush(AB.Couleur, AB.Hachure < 6 ? hachures[AB.Hachure] : Qt::SolidPattern);
      }
      // A pattern whose bitmap could not be read falls back on the brush's colour.
      default: return AB.Motif.isNull() ? QBrush(AB.Couleur) : QBrush(AB.Motif);
    }
  }

  // A path in logical units, filled and outlined (or added to the open path).
  void Dessiner(const QPainterPath& ALogique, bool ARemplir, bool ATracer)
  {
    const QTransform m = Logique();
    QPainterPath chemin = m.map(ALogique);
    // Inside a path nothing is painted and the two flags are dropped: the record that later uses
    // the path decides on filling and outlining. The points are stored already mapped, so later
    // transforms do not move them.
    if (FEnChemin)
    {
      FChemin.addPath(chemin);
      return;
    }
    Peindre(chemin, ARemplir, ATracer, m);
  }

  void Peindre(QPainterPath AChemin, bool ARemplir, bool ATracer, const QTransform& AM)
  {
    // The path is already in target coordinates; AM serves just to scale the pen.
    AChemin.setFillRule(FEtat.Remplissage);
    const QPen plume = ATracer ? Plume(AM) : QPen(Qt::NoPen);
    const QBrush pinceau = ARemplir ? Pinceau(FEtat.Pinceau) : QBrush(Qt::NoBrush);
    // With neither pen nor brush there is nothing to see, so such a shape adds neither cost nor
    // extent.
    if (plume.style() == Qt::NoPen && pinceau.style() == Qt::NoBrush) return;
    if (!P)
    {
      const QRectF boite = AChemin.boundingRect();
      // The ink reaches half a pen width past the geometry on each side: a pen 6 wide adds 3. A
      // cosmetic pen adds half a pixel.
      const double demi = plume.style() == Qt::NoPen ? 0 : plume.isCosmetic() ? 0.5 : plume.widthF() / 2;
      Etendre(boite, boite.adjusted(-demi, -demi, demi, demi));
      return;
    }
    CompterSurface(AChemin.boundingRect(), plume.style() == Qt::NoPen ? 0 : plume.widthF());
    // A wide pen costs its whole stroke, clipped or not: a nib a hundred pixels wide drawn
    // to a point a billion units away held the console for seconds, seen through one pixel.
    if (plume.style() != Qt::NoPen && !plume.isCosmetic())
      Compter(AChemin.length() * plume.widthF() * std::abs(FBase.determinant()) * FPixelsParUnite);
    if (pinceau.style() != Qt::NoBrush)
    {
      // A hatch leaves gaps between its lines; in the opaque background mode they are filled first
      // with the background colour.
      if (FEtat.Pinceau.Style == 2 && FEtat.ModeFond == 2) P->fillPath(AChemin, FEtat.Fond);
      P->fillPath(AChemin, pinceau);
    }
    if (plume.style() != Qt::NoPen) P->strokePath(AChemin, plume);
  }

  void AppliquerClip()
  {
    if (!P) return;
    // An intersection can only narrow the painter's clip. To let it widen again, the painter goes
    // back to its state before the playback and the clip is rebuilt from FEtat; the restore also
    // undoes the antialiasing, hence its return below.
    P->restore();
    P->save();
    P->setClipRect(FCible, Qt::IntersectClip);
    if (FEtat.AvecClip) P->setClipPath(FEtat.Clip, Qt::IntersectClip);
    P->setRenderHint(QPainter::Antialiasing, true);
  }
  void CombinerClip(const QPainterPath& AZone, std::uint32_t AMode)
  {
    if (!P && !FEtat.AvecClip)
    {
      // A measure has no target: unclipped, only an intersection or a copy bounds the drawing.
      if (AMode < 2 || AMode > 4)
      {
        FEtat.AvecClip = true;
        FEtat.Clip = AZone;
      }
      return;
    }
    QPainterPath actuel = FEtat.AvecClip ? FEtat.Clip : QPainterPath();
    // With no clip yet, the target itself is the region to combine with, so excluding a zone
    // leaves the rest of the target.
    if (!FEtat.AvecClip) actuel.addRect(FCible);
    switch (AMode)
    {
      case 1: actuel = actuel.intersected(AZone); break;  // RGN_AND
      case 2: actuel = actuel.united(AZone); break;       // RGN_OR
      // Exclusive or: the union less the part common to both.
      case 3: actuel = actuel.united(AZone).subtracted(actuel.intersected(AZone)); break;
      case 4: actuel = actuel.subtracted(AZone); break;  // RGN_DIFF
      default: actuel = AZone; break;                    // RGN_COPY
    }
    // Set even when the result is empty: an empty clip hides everything, while no clip hides
    // nothing.
    FEtat.AvecClip = true;
    FEtat.Clip = actuel;
    AppliquerClip();
  }
  // Region data (RGNDATAHEADER then its rectangles, in device units) as a target path.
  QPainterPath Region(const TEnregistrementEmf& AE, std::size_t AOffset, std::uint32_t ATaille)
  {
    QPainterPath r;
    if (ATaille < 32 || !AE.A(AOffset, ATaille)) return r;
    const std::uint32_t n = AE.U32(AOffset + 8);
    // After the 32-byte header a rectangle takes 16 bytes, so 64 bytes hold at most two. Dividing
    // the size, instead of multiplying the count, keeps a huge count from wrapping.
    if (n > (ATaille - 32) / 16) return r;
    // Past a few thousand rectangles, whose union costs what their pairs do, the region's
    // bounding rectangle stands for them.
    Compter(64.0 * std::min<std::uint32_t>(n, 4096));
    if (n > 4096)
    {
      r.addRect(FAppareil.mapRect(AE.RectL(AOffset + 16)));
      return r;
    }
    // Regions are in device units, so they go through FAppareil alone; the world and page
    // transforms do not apply to them.
    for (std::uint32_t i = 0; i < n; ++i) r.addRect(FAppareil.mapRect(AE.RectL(AOffset + 32 + 16 * i)));
    // Merges overlapping rectangles, which an even-odd fill would otherwise turn into holes.
    return r.simplified();
  }

  void Choisir(std::uint32_t AObjet)
  {
    // The high bit marks a stock object, which has no entry in the table. The stock fonts all
    // become the default TPoliceEmf.
    if (AObjet & 0x80000000u)
    {
      switch (AObjet & 0x7FFFFFFF)
      {
        case 0: FEtat.Pinceau = TPinceauEmf{0, Qt::white}; break;
        case 1: FEtat.Pinceau = TPinceauEmf{0, QColor(0xC0, 0xC0, 0xC0)}; break;
        case 2: FEtat.Pinceau = TPinceauEmf{0, QColor(0x80, 0x80, 0x80)}; break;
        case 3: FEtat.Pinceau = TPinceauEmf{0, QColor(0x40, 0x40, 0x40)}; break;
        case 4: FEtat.Pinceau = TPinceauEmf{0, Qt::black}; break;
        case 5: FEtat.Pinceau = TPinceauEmf{1, Qt::black}; break;
        case 6: FEtat.Plume = TPlumeEmf{0, 0, Qt::white, {}}; break;
        case 7: FEtat.Plume = TPlumeEmf{0, 0, Qt::black, {}}; break;
        case 8: FEtat.Plume = TPlumeEmf{5, 0, Qt::black, {}}; break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17: FEtat.Police = TPoliceEmf{}; break;
        default: break;
      }
      return;
    }
    // The object is copied into the state, so removing it from the table later leaves the current
    // pen, brush or font as it is. An unknown index changes nothing.
    const auto it = FObjets.find(AObjet);
    if (it == FObjets.end()) return;
    switch (it->second.Genre)
    {
      case TObjetEmf::Plume: FEtat.Plume = it->second.P; break;
      case TObjetEmf::Pinceau: FEtat.Pinceau = it->second.B; break;
      case TObjetEmf::Police: FEtat.Police = it->second.F; break;
    }
  }

  void Poly(const TEnregistrementEmf& AE, std::uint32_t AType, bool ACourts)
  {
    // The record's 8-byte head and 16 bytes of bounds come first, then the count at 24 and the
    // points from 28.
    const std::vector<QPointF> pts = AE.Points(28, AE.U32(24), ACourts);
    if (pts.empty()) return;
    Compter(4.0 * static_cast<double>(pts.size()));
    QPainterPath c;
    switch (AType)
    {
      case 2:  // POLYBEZIER
        c.moveTo(pts[0]);
        // A start point, then three points per curve. An incomplete last group is left out: 8
        // points give two curves from 7 of them.
        for (std::size_t i = 1; i + 2 < pts.size(); i += 3) c.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        Dessiner(c, false, true);
        return;
      case 3:  // POLYGON
        c.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
        c.closeSubpath();
        Dessiner(c, true, true);
        return;
      case 4:  // POLYLINE
        c.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
        Dessiner(c, false, true);
        return;
      case 5:  // POLYBEZIERTO
      case 6:  // POLYLINETO
        // These two types start from the current position and leave it at their end, so that the
        // next record can go on from there.
        c.moveTo(FEtat.Courant);
        if (AType == 5)
          for (std::size_t i = 0; i + 2 < pts.size(); i += 3) c.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        else
          for (const QPointF& q : pts) c.lineTo(q);
        FEtat.Courant = c.currentPosition();
        Continuer(c);
        return;
      default: return;
    }
  }
  // A line or curve from the current position: in an open path it goes on its figure.
  void Continuer(const QPainterPath& ALogique)
  {
    if (!FEnChemin)
    {
      Dessiner(ALogique, false, true);
      return;
    }
    const QPainterPath c = Logique().map(ALogique);
    // A new figure starts just when the pen is elsewhere. Lines that follow on stay in one figure,
    // which can then be closed and filled as a whole.
    if (FChemin.elementCount() == 0 || FChemin.currentPosition() != c.elementAt(0))
      FChemin.moveTo(c.elementAt(0));
    for (int i = 1; i < c.elementCount(); ++i)
    {
      const QPainterPath::Element e = c.elementAt(i);
      // Qt stores a curve as three elements, the first marked as the curve and the next two
      // holding its remaining points, so three are taken at once.
      if (e.type == QPainterPath::CurveToElement && i + 2 < c.elementCount())
      {
        FChemin.cubicTo(e, c.elementAt(i + 1), c.elementAt(i + 2));
        i += 2;
      }
      else
        FChemin.lineTo(e);
    }
  }
  void PolyPoly(const TEnregistrementEmf& AE, bool APolygones, bool ACourts)
  {
    const std::uint32_t n = AE.U32(24), total = AE.U32(28);
    // The counts of the figures lie from 32 on, four bytes each, with the points right after the
    // last of them.
    if (n == 0 || n > AE.N / 4 || !AE.A(32, std::size_t{n} * 4)) return;
    const std::vector<QPointF> pts = AE.Points(32 + std::size_t{n} * 4, total, ACourts);
    Compter(4.0 * static_cast<double>(pts.size() + n));
    QPainterPath c;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
      const std::uint32_t m = AE.U32(32 + 4 * i);
      // A figure that claims more points than are left drops the whole record; k stays within pts,
      // so the subtraction cannot wrap.
      if (m > pts.size() - k) return;
      if (m == 0) continue;
      c.moveTo(pts[k]);
      for (std::uint32_t j = 1; j < m; ++j) c.lineTo(pts[k + j]);
      // The figures share one path and are filled together, so that under the even-odd rule an
      // inner polygon cuts a hole in an outer one.
      if (APolygones) c.closeSubpath();
      k += m;
    }
    Dessiner(c, APolygones, true);
  }
  void PolyDraw(const TEnregistrementEmf& AE, bool ACourts)
  {
    const std::uint32_t n = AE.U32(24);
    const std::vector<QPointF> pts = AE.Points(28, n, ACourts);
    // One type byte per point follows the points, so where they begin depends on the size of a
    // point.
    const std::size_t types = 28 + std::size_t{n} * (ACourts ? 4 : 8);
    if (pts.empty() || !AE.A(types, n)) return;
    Compter(4.0 * static_cast<double>(pts.size()));
    QPainterPath c;
    c.moveTo(FEtat.Courant);
    for (std::uint32_t i = 0; i < n; ++i)
    {
      const std::uint8_t t = AE.D[types + i];
      // The bits under mask 6 give the kind: 6 moves, 4 starts a curve that also takes the next
      // two points, and the rest draw a line.
      if ((t & 6) == 6)
        c.moveTo(pts[i]);
      else if ((t & 6) == 4 && i + 2 < n)
      {
        c.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        i += 2;
      }
      else
        c.lineTo(pts[i]);
      if (t & 1) c.closeSubpath();
    }
    FEtat.Courant = c.currentPosition();
    Continuer(c);
  }

  // The angle of APoint on the ellipse in ABoite, as QPainterPath::arcTo counts it.
  static double Angle(const QRectF& ABoite, const QPointF& APoint)
  {
    const QPointF c = ABoite.center();
    // Dividing by the radii turns the ellipse into a circle before the angle is taken, and their
    // floor avoids a division by zero in a flat box. The minus on y makes angles grow
    // counterclockwise: the top middle of a box 200 x 100 gives 90.
    const double rx = std::max(ABoite.width() / 2, 1e-9), ry = std::max(ABoite.height() / 2, 1e-9);
    return std::atan2(-(APoint.y() - c.y()) / ry, (APoint.x() - c.x()) / rx) * 180 / std::numbers::pi;
  }
  // Arcs run counterclockwise on the device unless SETARCDIRECTION said otherwise.
  double Balayage(double ADebut, double AFin) const
  {
    // Brings the difference into 0 to 360 before the direction counts: from 90 to 0 gives -90 +
    // 720 = 630, then 270. Taken the other way round, the same arc sweeps 270 - 360 = -90.
    double b = std::fmod(AFin - ADebut + 720.0, 360.0);
    if (b <= 1e-9) b = 360;
    // A transform that mirrors the drawing also reverses the way an arc turns, so a mirror and a
    // clockwise setting cancel each other out.
    const bool inverse = (Logique().determinant() < 0) != FEtat.Horaire;
    return inverse ? b - 360 : b;
  }
  void Arc(const TEnregistrementEmf& AE, std::uint32_t AType)
  {
    const QRectF boite = AE.RectL(8).normalized();
    // The two points need not lie on the ellipse; they count just by their direction from its
    // centre.
    const double debut = Angle(boite, AE.PointL(24)), fin = Angle(boite, AE.PointL(32));
    const double balayage = Balayage(debut, fin);
    QPainterPath c;
    if (AType == 55)  // ARCTO: a line from the current position to the arc's start
    {
      c.moveTo(FEtat.Courant);
      // A helper path that is not drawn: it finds the point where the arc begins.
      QPainterPath a;
      a.arcMoveTo(boite, debut);
      c.lineTo(a.currentPosition());
      c.arcTo(boite, debut, balayage);
      FEtat.Courant = c.currentPosition();
      Continuer(c);
      return;
    }
    if (AType == 47)  // PIE
    {
      c.moveTo(boite.center());
      c.arcTo(boite, debut, balayage);
      c.closeSubpath();
    }
    else
    {
      c.arcMoveTo(boite, debut);
      c.arcTo(boite, debut, balayage);
      if (AType == 46) c.closeSubpath();  // CHORD
    }
    // A plain arc is open and is not filled; the pie and the chord are closed and take the brush.
    Dessiner(c, AType != 45, true);
  }

  void Texte(const TEnregistrementEmf& AE, bool ALarge)
  {
    const std::uint32_t n = AE.U32(44), offTexte = AE.U32(48), options = AE.U32(52), offDx = AE.U32(72);
    if (n == 0 || n > 65536 || !AE.A(offTexte, std::size_t{n} * (ALarge ? 2 : 1))) return;
    Compter(64.0 * n);  // a glyph costs its laying out, whatever its size
    QString texte;
    texte.reserve(static_cast<qsizetype>(n));
    for (std::uint32_t i = 0; i < n; ++i)
      texte.append(ALarge ? QChar(static_cast<char16_t>(LireU16LE(AE.D + offTexte + 2 * i)))
                          : QChar::fromLatin1(static_cast<char>(AE.D[offTexte + i])));
    // With both advances present the step is 8 bytes, but just the x advance of each pair is read.
    const std::size_t pas = options & 0x2000 ? 8 : 4;  // ETO_PDY: x and y advances
    std::vector<double> avances;
    if (offDx != 0 && AE.A(offDx, std::size_t{n} * pas))
      for (std::uint32_t i = 0; i < n; ++i) avances.push_back(AE.I32(offDx + i * pas));

    const QTransform m = Logique();
    const bool courant = FEtat.AlignTexte & 1;  // TA_UPDATECP
    // With TA_UPDATECP the text starts at the current position, and the record's own reference
    // point is ignored.
    const QPointF origine = courant ? FEtat.Courant : AE.PointL(36);
    const QPointF o = m.map(origine);
    // The lengths of the mapped unit vectors, so the scale comes out right under a rotation as
    // well, where m11 alone would shrink.
    const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
    const TPoliceEmf& f = FEtat.Police;
    // A negative height is the characters' own, a positive one their cell's.
    const double hauteur = (f.Hauteur < 0 ? -f.Hauteur : f.Hauteur > 0 ? f.Hauteur / 1.15 : 12.0) * sy;
    // Written as a negation so that a NaN is turned away too, along with text too small to see or
    // absurdly large.
    if (!(hauteur >= 0.5) || hauteur > 20000) return;
    QFont police(f.Nom.isEmpty() ? QStringLiteral("Arial") : f.Nom);
    police.setPixelSize(std::max(1, static_cast<int>(std::lround(hauteur))));
    police.setWeight(QFont::Weight(std::clamp(f.Poids, 100, 900)));
    police.setItalic(f.Italique);
    police.setUnderline(f.Souligne);
    police.setStrikeOut(f.Barre);
    const QFontMetricsF mesures(police);
    double largeur = 0;
    for (double a : avances) largeur += a * sx;
    // Without advances from the record, the width is what the font itself measures.
    if (avances.empty()) largeur = mesures.horizontalAdvance(texte);
    const std::uint32_t horizontal = FEtat.AlignTexte & 6, vertical = FEtat.AlignTexte & 24;
    // Where the baseline starts, seen from the reference point: a centred text 100 wide starts at
    // -50, a right-aligned one at -100. Vertically, top alignment puts the baseline one ascent
    // lower and baseline alignment leaves it at 0.
    const double x0 = horizontal == 6 ? -largeur / 2 : horizontal == 2 ? -largeur : 0;
    const double y0 = vertical == 24 ? 0 : vertical == 8 ? -mesures.descent() : mesures.ascent();
    // A frame with its origin at the mapped reference point, turned by the escapement. It holds no
    // scale, since the font's size and the advances are already scaled. Qt turns clockwise, hence
    // the minus.
    const QTransform ligne = QTransform().translate(o.x(), o.y()).rotate(-f.Escapement / 10.0);
    if (!P)
    {
      Etendre(QRectF(o, QSizeF(0, 0)),
              ligne.mapRect(QRectF(x0, y0 - mesures.ascent(), largeur, mesures.ascent() + mesures.descent())));
      // The width is in target units and the current position in logical ones: 100 at a scale of 2
      // moves it by 50.
      if (courant && sx > 0) FEtat.Courant.rx() += largeur / sx;
      return;
    }
    // Twice the width and height around the reference point, which leaves room for the text on
    // whichever side its alignment puts it.
    CompterSurface(QRectF(o.x() - largeur, o.y() - mesures.height(), 2 * largeur, 2 * mesures.height()));

    // The clip, transform, font and pen set below belong to this text alone.
    P->save();
    if (options & 4)  // ETO_CLIPPED
    {
      QPainterPath zone;
      zone.addRect(AE.RectL(56).normalized());
      P->setClipPath(m.map(zone), Qt::IntersectClip);
    }
    if (options & 2)  // ETO_OPAQUE
    {
      QPainterPath zone;
      zone.addRect(AE.RectL(56).normalized());
      P->fillPath(m.map(zone), FEtat.Fond);
    }
    // Set after the two rectangles above, which are in logical units and were mapped by m; from
    // here on, coordinates are in the text's own frame.
    P->setTransform(ligne * FBase);
    if (FEtat.ModeFond == 2)
      P->fillRect(QRectF(x0, y0 - mesures.ascent(), largeur, mesures.ascent() + mesures.descent()), FEtat.Fond);
    P->setFont(police);
    P->setPen(FEtat.Texte);
    if (avances.empty())
      P->drawText(QPointF(x0, y0), texte);
    else
    {
      double x = x0;
      for (qsizetype i = 0; i < texte.size(); ++i)
      {
        // A character outside the basic plane takes two units. They are drawn as one, and the
        // advances of both are added.
        const bool paire = texte[i].isHighSurrogate() && i + 1 < texte.size();
        P->drawText(QPointF(x, y0), texte.mid(i, paire ? 2 : 1));
        x += avances[static_cast<std::size_t>(i)] * sx;
        if (paire) x += avances[static_cast<std::size_t>(++i)] * sx;
      }
    }
    P->restore();
    if (courant && sx > 0) FEtat.Courant.rx() += largeur / sx;
  }

  void Image(const QImage& AImage, const QRectF& ADestination, const QRectF& ASource)
  {
    if (AImage.isNull()) return;
    const QTransform m = Logique();
    if (!P)
    {
      Etendre(m.mapRect(ADestination.normalized()));
      return;
    }
    CompterSurface(m.mapRect(ADestination));
    P->save();
    // Unlike shapes, which are mapped beforehand, an image is drawn in logical units through the
    // whole transform, so that the painter turns and skews its pixels. An empty source rectangle
    // stands for the whole image.
    P->setTransform(m * FBase);
    P->drawImage(ADestination.normalized(), AImage, ASource.isEmpty() ? QRectF(AImage.rect()) : ASource);
    P->restore();
  }

  void Enregistrement(std::uint32_t AType, const TEnregistrementEmf& E)
  {
    // Offsets count from the start of the record, so its own fields begin at 8. A missing field
    // reads as 0, and types not listed are passed over.
    switch (AType)
    {
      case 2: case 3: case 4: case 5: case 6: Poly(E, AType, false); break;
      // The 16-bit forms follow the order of the 32-bit ones, 83 further on: 85 becomes 2 and 89
      // becomes 6.
      case 85: case 86: case 87: case 88: case 89: Poly(E, AType - 83, true); break;
      case 7: PolyPoly(E, false, false); break;
      case 8: PolyPoly(E, true, false); break;
      case 90: PolyPoly(E, false, true); break;
      case 91: PolyPoly(E, true, true); break;
      case 56: PolyDraw(E, false); break;
      case 92: PolyDraw(E, true); break;
      case 9: FEtat.ExtFenetre = E.PointL(8); break;
      case 10: FEtat.OrgFenetre = E.PointL(8); break;
      case 11: FEtat.ExtVue = E.PointL(8); break;
      case 12: FEtat.OrgVue = E.PointL(8); break;
      case 31:
      case 32:
      {
        QPointF& ext = AType == 31 ? FEtat.ExtVue : FEtat.ExtFenetre;
        const std::int32_t dx = E.I32(12), dy = E.I32(20);
        // Multiplies each extent by a fraction: 100 with 3 over 2 becomes 150. A zero divisor on
        // either axis leaves both extents alone.
        if (dx != 0 && dy != 0) ext = QPointF(ext.x() * E.I32(8) / dx, ext.y() * E.I32(16) / dy);
        break;
      }
      case 15:  // SETPIXELV
      {
        const QPointF q = Logique().map(E.PointL(8));
        if (FEnChemin) break;
        if (P)
          P->fillRect(QRectF(q, QSizeF(1, 1)), CouleurGdi(E.U32(16)));
        else
          Etendre(QRectF(q, QSizeF(0, 0)));
        break;
      }
      case 17: FEtat.ModeCarte = E.U32(8); break;
      case 18: FEtat.ModeFond = E.U32(8); break;
      case 19: FEtat.Remplissage = E.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
      case 22: FEtat.AlignTexte = E.U32(8); break;
      case 24: FEtat.Texte = CouleurGdi(E.U32(8)); break;
      case 25: FEtat.Fond = CouleurGdi(E.U32(8)); break;
      case 26:  // OFFSETCLIPRGN, in logical units
        if (FEtat.AvecClip)
        {
          const QTransform m = Logique();
          // An offset is a distance, not a place: subtracting the mapped origin takes the
          // transform's own shift out of it.
          const QPointF d = m.map(E.PointL(8)) - m.map(QPointF(0, 0));
          FEtat.Clip.translate(d);
          AppliquerClip();
        }
        break;
      case 27: FEtat.Courant = E.PointL(8); break;
      case 29:
      case 30:
      {
        QPainterPath zone;
        zone.addRect(E.RectL(8).normalized());
        // Type 30 intersects and type 29 excludes, expressed as the region modes 1 and 4.
        CombinerClip(Logique().map(zone), AType == 30 ? 1 : 4);
        break;
      }
      case 33:
        // The limit keeps a file of nothing but saves from filling the memory with copies of the
        // state.
        if (FPile.size() < 1024) FPile.push_back(FEtat);
        break;
      case 34:
      {
        const std::int32_t n = E.I32(8);
        // Just negative counts are followed, going back from the latest save: with three states
        // saved, -2 brings back the second and leaves one on the stack.
        const std::size_t niveaux = n < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(n)) : 0;
        if (niveaux == 0 || niveaux > FPile.size()) break;
        FEtat = FPile[FPile.size() - niveaux];
        FPile.resize(FPile.size() - niveaux);
        // FEtat alone does not reach the painter, whose clip has to be rebuilt from the state
        // brought back.
        AppliquerClip();
        break;
      }
      case 35:
        FEtat.Monde = QTransform(E.F32(8), E.F32(12), E.F32(16), E.F32(20), E.F32(24), E.F32(28));
        break;
      case 36:
      {
        const QTransform t(E.F32(8), E.F32(12), E.F32(16), E.F32(20), E.F32(24), E.F32(28));
        switch (E.U32(32))
        {
          case 1: FEtat.Monde = QTransform(); break;
          // With the new matrix on the left it applies before the present world transform; mode 3
          // puts it on the right, so that it applies after.
          case 2: FEtat.Monde = t * FEtat.Monde; break;
          case 3: FEtat.Monde = FEtat.Monde * t; break;
          case 4: FEtat.Monde = t; break;
          default: break;
        }
        break;
      }
      case 37: Choisir(E.U32(8)); break;
      case 38:
      {
        TObjetEmf o;
        o.Genre = TObjetEmf::Plume;
        o.P = TPlumeEmf{E.U32(12), static_cast<double>(E.I32(16)), CouleurGdi(E.U32(24)), {}};
        FObjets[E.U32(8)] = o;
        break;
      }
      case 95:  // EXTCREATEPEN
      {
        TObjetEmf o;
        o.Genre = TObjetEmf::Plume;
        // The width counts for a geometric pen, marked by 0x10000; other pens get 0, which Plume()
        // draws one pixel wide.
        o.P = TPlumeEmf{E.U32(28), static_cast<double>(E.U32(28) & 0x10000 ? E.I32(32) : 0), CouleurGdi(E.U32(40)), {}};
        if (E.U32(36) == 1) o.P.Style = (o.P.Style & ~0x0Fu) | 5;  // a null brush draws nothing
        const std::uint32_t tirets = E.U32(48);
        // More than 64 entries are not read. The list then stays empty, and Plume() leaves the
        // line solid.
        if (tirets <= 64 && E.A(52, std::size_t{tirets} * 4))
          for (std::uint32_t i = 0; i < tirets; ++i) o.P.Tirets.push_back(E.U32(52 + 4 * i));
        FObjets[E.U32(8)] = o;
        break;
      }
      case 39:
      {
        TObjetEmf o;
        o.Genre = TObjetEmf::Pinceau;
        o.B = TPinceauEmf{E.U32(12), CouleurGdi(E.U32(16)), E.U32(20), {}};
        FObjets[E.U32(8)] = o;
        break;
      }
      case 93:
      case 94:  // a brush of a bitmap
      {
        TObjetEmf o;
        o.Genre = TObjetEmf::Pinceau;
        // Style 3 leads Pinceau() to its default case, which paints with Motif, or with black when
        // the bitmap could not be read.
        o.B = TPinceauEmf{3, Qt::black, 0, LireDib(E, E.U32(16), E.U32(20), E.U32(24), E.U32(28))};
        // A pattern repeats a small tile: a larger one is kept smaller, as the table may hold many.
        if (o.B.Motif.width() > 256 || o.B.Motif.height() > 256)
          o.B.Motif = o.B.Motif.scaled(256, 256, Qt::KeepAspectRatio, Qt::FastTransformation);
        FObjets[E.U32(8)] = o;
        break;
      }
      case 82:  // EXTCREATEFONTINDIRECTW
      {
        TObjetEmf o;
        o.Genre = TObjetEmf::Police;
        o.F.Hauteur = E.I32(12);
        o.F.Escapement = E.I32(20);
        // A weight of 0 leaves the choice open and is taken as normal.
        o.F.Poids = E.I32(28) == 0 ? 400 : E.I32(28);
        o.F.Italique = E.A(32, 3) && E.D[32];
        o.F.Souligne = E.A(32, 3) && E.D[33];
        o.F.Barre = E.A(32, 3) && E.D[34];
        QString nom;
        // The name holds at most 32 characters and ends at the first zero, or at the end of a
        // shorter record.
        for (std::size_t i = 0; i < 32 && E.A(40 + 2 * i, 2); ++i)
        {
          const char16_t c = LireU16LE(E.D + 40 + 2 * i);
          if (c == 0) break;
          nom.append(QChar(c));
        }
        o.F.Nom = nom;
        FObjets[E.U32(8)] = o;
        break;
      }
      case 40: FObjets.erase(E.U32(8)); break;
      case 41:  // ANGLEARC
      {
        const QPointF c = E.PointL(8);
        const double r = E.U32(16), debut = E.F32(20), balayage = E.F32(24);
        const QRectF boite(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath a;
        a.moveTo(FEtat.Courant);
        QPainterPath d;
        d.arcMoveTo(boite, debut);
        a.lineTo(d.currentPosition());
        // More than one turn would draw over itself, so the sweep stops at 360 degrees either way.
        a.arcTo(boite, debut, std::clamp(balayage, -360.0, 360.0));
        FEtat.Courant = a.currentPosition();
        Continuer(a);
        break;
      }
      case 42:
      case 43:
      {
        QPainterPath c;
        if (AType == 42)
          c.addEllipse(E.RectL(8).normalized());
        else
          c.addRect(E.RectL(8).normalized());
        Dessiner(c, true, true);
        break;
      }
      case 44:
      {
        QPainterPath c;
        c.addRoundedRect(E.RectL(8).normalized(), std::abs(E.I32(24)) / 2.0, std::abs(E.I32(28)) / 2.0);
        Dessiner(c, true, true);
        break;
      }
      case 45: case 46: case 47: case 55: Arc(E, AType); break;
      case 54:
      {
        QPainterPath c;
        c.moveTo(FEtat.Courant);
        c.lineTo(E.PointL(8));
        FEtat.Courant = E.PointL(8);
        Continuer(c);
        break;
      }
      case 57: FEtat.Horaire = E.U32(8) == 2; break;
      case 59:
        FEnChemin = true;
        FChemin = QPainterPath();
        break;
      // The path is closed to new shapes but kept, for a later record to paint it, widen it or
      // turn it into the clip.
      case 60: FEnChemin = false; break;
      case 61:
        if (FEnChemin) FChemin.closeSubpath();
        break;
      case 62: case 63: case 64:
        // Type 62 fills, 64 outlines and 63 does both. The path is used up by it, and while one is
        // still open the record does nothing.
        if (!FEnChemin)
        {
          const QTransform m = Logique();
          Peindre(FChemin, AType != 64, AType != 62, m);
          FChemin = QPainterPath();
        }
        break;
      case 66:  // WIDENPATH: the outline the pen would draw
        if (!FEnChemin)
        {
          QPainterPathStroker contour(Plume(Logique()));
          FChemin = contour.createStroke(FChemin);
        }
        break;
      case 67:
        if (!FEnChemin)
        {
          CombinerClip(FChemin, E.U32(8));
          FChemin = QPainterPath();
        }
        break;
      case 68:
        FEnChemin = false;
        FChemin = QPainterPath();
        break;
      case 71:  // FILLRGN with a brush of the table
      case 74:  // PAINTRGN with the current one
      {
        // Type 71 has a brush index at 28 before its region, which moves the region's data 4 bytes
        // further on.
        const std::size_t debut = AType == 71 ? 32 : 28;
        const QPainterPath zone = Region(E, debut, E.U32(24));
        const auto it = AType == 71 ? FObjets.find(E.U32(28)) : FObjets.end();
        // An index that is missing or names something else gives a null brush, so the region is
        // not painted.
        const TPinceauEmf pinceau =
            AType == 74 ? FEtat.Pinceau : it != FObjets.end() && it->second.Genre == TObjetEmf::Pinceau ? it->second.B : TPinceauEmf{1};
        if (!P)
        {
          if (Pinceau(pinceau).style() != Qt::NoBrush) Etendre(zone.boundingRect());
          break;
        }
        CompterSurface(zone.boundingRect());
        P->fillPath(zone, Pinceau(pinceau));
        break;
      }
      case 75:
      {
        const std::uint32_t taille = E.U32(8), mode = E.U32(12);
        // A copy without a region removes the clip altogether, which is not the same as clipping
        // to an empty region.
        if (taille == 0 && mode == 5)
        {
          FEtat.AvecClip = false;
          FEtat.Clip = QPainterPath();
          AppliquerClip();
        }
        else
          CombinerClip(Region(E, 16, taille), mode);
        break;
      }
      case 76:
      case 77:  // BITBLT, STRETCHBLT
      {
        const QRectF destination(E.I32(24), E.I32(28), E.I32(32), E.I32(36));
        const std::uint32_t offInfo = E.U32(84), tailleInfo = E.U32(88);
        if (tailleInfo == 0)
        {
          // No source: the current brush, or black or white, over the rectangle.
          const std::uint32_t rop = E.U32(40);
          QPainterPath c;
          c.addRect(destination.normalized());
          const QTransform m = Logique();
          const QPainterPath zone = m.map(c);
          const bool uni = rop == 0x00000042 || rop == 0x00FF0062;
          // Without a source, three raster operations are drawn: black, white and the current
          // brush. The others are passed over.
          if (!uni && rop != 0x00F00021) break;
          if (!P)
          {
            Etendre(zone.boundingRect());
            break;
          }
          CompterSurface(zone.boundingRect());
          P->fillPath(zone, uni ? QColor(rop == 0x42 ? Qt::black : Qt::white) : Pinceau(FEtat.Pinceau));
          break;
        }
        const QImage image = LireDib(E, offInfo, tailleInfo, E.U32(92), E.U32(96));
        // Type 76 copies without scaling and has no source size of its own, so the destination's
        // is used.
        const QRectF source(E.I32(44), E.I32(48), AType == 77 ? E.I32(100) : destination.width(),
                            AType == 77 ? E.I32(104) : destination.height());
        Image(image, destination, source);
        break;
      }
      case 81:  // STRETCHDIBITS
      {
        const QImage image = LireDib(E, E.U32(48), E.U32(52), E.U32(56), E.U32(60));
        Image(image, QRectF(E.I32(24), E.I32(28), E.I32(72), E.I32(76)),
              QRectF(E.I32(32), E.I32(36), E.I32(40), E.I32(44)));
        break;
      }
      case 83: Texte(E, false); break;
      case 84: Texte(E, true); break;
      default: break;
    }
  }
};
}  // namespace

TEnTeteEmf LireEnTeteEmf(std::span<const std::uint8_t> AOctets)
{
  TEnTeteEmf r;
  // Takes at least 8 bytes from the caller, as the size is read before any bounds are known. The
  // view ends at the record's own size, so a field that an older, shorter header lacks reads as 0.
  const TEnregistrementEmf e{AOctets.data(), std::min<std::size_t>(AOctets.size(), LireU32LE(AOctets.data() + 4))};
  for (int i = 0; i < 4; ++i)
  {
    // The bounds are in device pixels, the frame in hundredths of a millimetre.
    r.Bornes[i] = e.I32(8 + 4 * i);
    r.Cadre[i] = e.I32(24 + 4 * i);
  }
  // The reference device: its pixels over its millimetres (micrometres when the header has them).
  const double px = e.I32(72), py = e.I32(76);
  double mmx = e.I32(80), mmy = e.I32(84);
  // The micrometres follow the pixel format's fields only where no description or pixel
  // format lies there.
  const bool micrometres = e.N >= 108 && (e.U32(60) == 0 || e.U32(64) >= 108) && (e.U32(88) == 0 || e.U32(92) >= 108);
  if (micrometres && e.I32(100) > 0 && e.I32(104) > 0)
  {
    mmx = e.I32(100) / 1000.0;
    mmy = e.I32(104) / 1000.0;
  }
  // With a size missing or not positive, the defaults of TEnTeteEmf stay. Otherwise 1920 pixels
  // over 480 mm give 4 per millimetre.
  if (px > 0 && py > 0 && mmx > 0 && mmy > 0)
  {
    r.PixelsParMmX = px / mmx;
    r.PixelsParMmY = py / mmy;
  }
  return r;
}

bool CadrerEmf(std::span<const std::uint8_t> AOctets, TEnTeteEmf& AEnTete, double ATravailMax)
{
  // Replaces the frame, and returns true, just when the drawing lies outside what the header
  // announces. A run that passes the budget or finds nothing leaves the header as it was.
  TJoueurEmf mesure(AEnTete, ATravailMax);
  if (!mesure.Valide() || !mesure.Jouer(AOctets)) return false;
  const QRectF geometrie = mesure.Etendue(), encre = mesure.EtendueEncre();
  if (geometrie.isNull() || encre.isNull()) return false;
  // Bounds are inclusive; empty or degenerate ones (a point, a line: "unknown" to some
  // writers) say nothing, and the frame stands for them. A writer's bounds may leave out a
  // pen's width, and may be rounded: a point past them by less than a hundredth of their
  // size is theirs.
  const bool bornes = AEnTete.Bornes[2] > AEnTete.Bornes[0] && AEnTete.Bornes[3] > AEnTete.Bornes[1];
  const QRectF tenu = bornes ? QRectF(QPointF(AEnTete.Bornes[0], AEnTete.Bornes[1]),
                                      QPointF(AEnTete.Bornes[2] + 1.0, AEnTete.Bornes[3] + 1.0))
                             : CadreAppareil(AEnTete);
  // For bounds 500 pixels wide the tolerance is 5; small drawings still get one pixel.
  const double marge = std::max(1.0, 0.01 * std::max(tenu.width(), tenu.height()));
  if (geometrie.left() >= tenu.left() - marge && geometrie.right() <= tenu.right() + marge &&
      geometrie.top() >= tenu.top() - marge && geometrie.bottom() <= tenu.bottom() + marge)
    return false;
  // The reverse of CadreAppareil: 840 pixels at 4 per millimetre are 210 mm, or 21000. The ink is
  // used here, not the geometry, so that wide pens and glyphs also fit into the new frame.
  const double cadre[4] = {encre.left() / AEnTete.PixelsParMmX * 100, encre.top() / AEnTete.PixelsParMmY * 100,
                           encre.right() / AEnTete.PixelsParMmX * 100, encre.bottom() / AEnTete.PixelsParMmY * 100};
  // The limit lies just under the largest 32-bit integer, so the casts below cannot overflow.
  for (double c : cadre)
    if (!std::isfinite(c) || std::abs(c) > 2e9) return false;
  // Rounded outwards on all four sides, so that the frame does not cut into the ink.
  AEnTete.Cadre[0] = static_cast<std::int32_t>(std::floor(cadre[0]));
  AEnTete.Cadre[1] = static_cast<std::int32_t>(std::floor(cadre[1]));
  AEnTete.Cadre[2] = static_cast<std::int32_t>(std::ceil(cadre[2]));
  AEnTete.Cadre[3] = static_cast<std::int32_t>(std::ceil(cadre[3]));
  return true;
}

bool JouerEmf(std::span<const std::uint8_t> AOctets, const TEnTeteEmf& AEnTete, QPainter& APeintre, const QRectF& ACible,
              double ATravailMax)
{
  TJoueurEmf joueur(APeintre, ACible, AEnTete, ATravailMax);
  // A frame without area gives no scale to draw with. Nothing is painted, and it counts as
  // complete, since false is kept for a budget that ran out.
  if (!joueur.Valide()) return true;
  return joueur.Jouer(AOctets);
}
