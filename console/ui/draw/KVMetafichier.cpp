#include "console/ui/draw/KVMetafichier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <dlfcn.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <uemf_safe.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
// libwmf names its integer types by macros: they leave with its headers, so that nothing
// compiled after this unit (a unity unit goes on) sees them.
#undef U32
#undef S32
#undef U16
#undef S16
#undef U8
#undef U16_2_S16
#undef U16_2_S32

#include "console/ui/draw/KVLecteurEmf.h"
#include "framework/core/OctetsLE.h"

// libwmf draws each character from FT_Load_Char(..., FT_LOAD_RENDER) without looking at its
// error: when the rasterizer overflows (a glyph a thousand pixels wide, turned a tenth of a
// degree), FreeType leaves the bitmap's size set and its buffer null, and libwmf reads it.
// Defined here, in the program, this one comes before FreeType's for every library; after an
// error the glyph has no rows and no columns, which a caller that checks the error never reads
// anyway. The buffer stays as FreeType left it: the slot frees it.
extern "C" FT_Error FT_Load_Char(FT_Face AFace, FT_ULong ACode, FT_Int32 AOptions)
{
  using TLoadChar = FT_Error (*)(FT_Face, FT_ULong, FT_Int32);
  static const auto freetype = reinterpret_cast<TLoadChar>(dlsym(RTLD_NEXT, "FT_Load_Char"));
  if (!freetype) return FT_Err_Unimplemented_Feature;
  const FT_Error erreur = freetype(AFace, ACode, AOptions);
  if (erreur != FT_Err_Ok && AFace && AFace->glyph)
  {
    AFace->glyph->bitmap.rows = 0;
    AFace->glyph->bitmap.width = 0;
  }
  return erreur;
}

namespace
{
// Placeable header (22 bytes) then the WMF header (18 bytes); the EMF header's fixed part.
constexpr std::uint32_t CleWmfPlacable = 0x9AC6CDD7;
constexpr std::size_t TailleEnTetePlacable = 22;
constexpr std::size_t TailleEnTeteWmf = 18;
constexpr std::uint32_t SignatureEmf = 0x464D4520;  // " EMF"
constexpr std::size_t TailleEnTeteEmf = 88;
constexpr std::uint32_t EmrHeader = 1, EmrEof = 14, EmrDernier = 122;
constexpr std::array<std::uint32_t, 17> SansControle{69, 96, 97, 102, 103, 105, 106, 107, 109,
                                                     110, 111, 112, 113, 117, 119, 120, 121};
constexpr double PixelsParPouce = 96.0;

[[noreturn]] void Illisible(const std::string& ARaison)
{
  throw EInvalidGraphic(KVMetafichier_RS_Illisible_S, {ARaison});
}

// libuemf, opened for this unit alone and never into the process's global scope: it exports a
// wmf_free of its own, which would otherwise stand in for libwmf's (libwmf calls its own
// through the dynamic linker) as soon as it came first in the load order. Opened once, at the
// first EMF, and kept to the end of the process.
struct TBibliothequesEmf
{
  decltype(&::U_emf_record_safe) EnregistrementSur = nullptr;
  std::string Erreur;
};

const TBibliothequesEmf& BibliothequesEmf()
{
  static const TBibliothequesEmf bibliotheques = []
  {
    TBibliothequesEmf r;
    const auto ouvrir = [&r](const char* ANom) -> void*
    {
      void* b = dlopen(ANom, RTLD_NOW | RTLD_LOCAL);
      if (!b && r.Erreur.empty()) r.Erreur = dlerror();
      return b;
    };
    // The name the Debian package libuemf0 installs.
    void* bibUemf = ouvrir("libuemf.so.0");
    if (bibUemf)
      r.EnregistrementSur = reinterpret_cast<decltype(&::U_emf_record_safe)>(dlsym(bibUemf, "U_emf_record_safe"));
    if (!r.EnregistrementSur && r.Erreur.empty()) r.Erreur = "U_emf_record_safe absent";
    return r;
  }();
  return bibliotheques;
}

void CompterEnregistrement(std::int32_t& ANombre)
{
  if (++ANombre > MetafichierEnregistrementsMax)
    throw EInvalidGraphic(KVMetafichier_RS_TropDEnregistrements_D, {MetafichierEnregistrementsMax});
}

// A size past MetafichierCoteMax on a side, brought within it at the same proportions.
void BornerTaille(std::int32_t& ALargeur, std::int32_t& AHauteur)
{
  const std::int32_t cote = std::max(ALargeur, AHauteur);
  if (cote <= MetafichierCoteMax) return;
  const double k = static_cast<double>(MetafichierCoteMax) / cote;
  const auto reduire = [k](std::int32_t A) { return A > 0 ? std::max(1, static_cast<std::int32_t>(std::lround(A * k))) : 0; };
  ALargeur = std::min(reduire(ALargeur), MetafichierCoteMax);
  AHauteur = std::min(reduire(AHauteur), MetafichierCoteMax);
}

std::int32_t Pixels(double AValeur) { return static_cast<std::int32_t>(std::max(0.0, std::round(AValeur))); }

// The objects of a WMF as libwmf holds them: a creating record takes the lowest free slot of
// one table and, for a pen, a brush or a font, makes it the current one; SelectObject makes a
// slot current, DeleteObject frees it, SaveDC pushes the current ones and RestoreDC pops one
// level. libwmf keeps the current ones, saved ones included, as pointers into the table:
// deleted, then its slot filled by an object of another kind, a current object is drawn as
// what it no longer is (a pen read as a patterned brush draws from an address that is none),
// and a current font or patterned brush deleted is drawn from freed memory. Both refused.
// Each record costs the same whatever the depth of the saved ones: a slot counts, per kind,
// the current and saved ones that name it.
class TObjetsWmf
{
public:
  void Enregistrement(std::uint16_t AFonction, std::span<const std::uint8_t> AParametres, std::int32_t ANumero)
  {
    switch (AFonction)
    {
      case 0x02FA: Creer(Plume, false, ANumero); break;        // CreatePenIndirect
      case 0x02FC: Creer(Pinceau, false, ANumero); break;      // CreateBrushIndirect
      case 0x0142: Creer(Pinceau, true, ANumero); break;       // DIBCreatePatternBrush
      case 0x02FB: Creer(Police, false, ANumero); break;       // CreateFontIndirect
      case 0x00F7: case 0x06FF: Creer(Autre, false, ANumero); break;  // palette, region
      case 0x012D: Choisir(Parametre(AParametres, ANumero)); break;    // SelectObject
      case 0x01F0: Supprimer(Parametre(AParametres, ANumero), ANumero); break;  // DeleteObject
      case 0x001E: Sauver(); break;                             // SaveDC
      case 0x0127: Restaurer(); break;                          // RestoreDC
      default: break;
    }
  }

private:
  enum TGenre : std::uint8_t { Plume, Pinceau, Police, Autre, Libre };
  static constexpr std::size_t Aucun = SIZE_MAX;  // the stock object
  using TCourants = std::array<std::size_t, 3>;
  struct TPlace
  {
    TGenre Genre = Libre;
    bool Motif = false;
    std::array<std::uint32_t, 3> Designe{};  // current and saved ones naming it, per kind
  };

  static std::size_t Parametre(std::span<const std::uint8_t> AParametres, std::int32_t ANumero)
  {
    if (AParametres.size() < 2) Illisible("enregistrement WMF " + std::to_string(ANumero) + " incomplet");
    return LireU16LE(AParametres.data());
  }

  void Designer(const TCourants& AEtat, int ADelta)
  {
    for (std::size_t k = 0; k < AEtat.size(); ++k)
      if (AEtat[k] != Aucun) FTable[AEtat[k]].Designe[k] += static_cast<std::uint32_t>(ADelta);
  }

  void Rendre(std::size_t AGenre, std::size_t APlace)
  {
    Designer(FCourant, -1);
    FCourant[AGenre] = APlace;
    Designer(FCourant, +1);
  }

  void Creer(TGenre AGenre, bool AMotif, std::int32_t ANumero)
  {
    std::size_t place = 0;
    while (place < FTable.size() && FTable[place].Genre != Libre) ++place;
    if (place == FTable.size()) FTable.emplace_back();
    TPlace& p = FTable[place];
    for (std::size_t k = 0; k < p.Designe.size(); ++k)
      if (p.Designe[k] != 0 && k != AGenre)
        Illisible("enregistrement WMF " + std::to_string(ANumero) + " : objet supprimé encore choisi, remplacé par un autre");
    p.Genre = AGenre;
    p.Motif = AMotif;
    if (AGenre != Autre) Rendre(AGenre, place);
  }

  void Choisir(std::size_t APlace)
  {
    if (APlace < FTable.size() && FTable[APlace].Genre < Autre) Rendre(FTable[APlace].Genre, APlace);
  }

  void Supprimer(std::size_t APlace, std::int32_t ANumero)
  {
    if (APlace >= FTable.size() || FTable[APlace].Genre == Libre) return;
    TPlace& p = FTable[APlace];
    if (p.Designe[Police] != 0 || (p.Motif && p.Designe[Pinceau] != 0))
      Illisible("enregistrement WMF " + std::to_string(ANumero) + " : objet supprimé encore choisi");
    p.Genre = Libre;
    p.Motif = false;
  }

  void Sauver()
  {
    FPile.push_back(FCourant);
    Designer(FCourant, +1);
  }

  void Restaurer()
  {
    if (FPile.empty()) return;
    Designer(FCourant, -1);
    FCourant = FPile.back();
    FPile.pop_back();
  }

  std::vector<TPlace> FTable;
  TCourants FCourant{Aucun, Aucun, Aucun};
  std::vector<TCourants> FPile;
};

// Records of a WMF from APosition: each one 3 words at least and inside the data, the last
// one META_EOF (function 0, 3 words), its objects as TObjetsWmf checks them. Returns the size of the
// largest, in 16-bit words.
std::uint32_t ParcourirWmf(std::span<const std::uint8_t> AOctets, std::size_t APosition)
{
  std::int32_t n = 0;
  std::uint32_t plusGrand = 0;
  TObjetsWmf objets;
  while (true)
  {
    if (AOctets.size() - APosition < 6) Illisible("WMF sans enregistrement de fin");
    const std::uint32_t mots = LireU32LE(AOctets.data() + APosition);
    const std::uint64_t taille = std::uint64_t{mots} * 2;
    const std::uint16_t fonction = LireU16LE(AOctets.data() + APosition + 4);
    CompterEnregistrement(n);
    if (taille < 6 || taille > AOctets.size() - APosition)
      Illisible("enregistrement WMF " + std::to_string(n) + " hors des données");
    plusGrand = std::max(plusGrand, mots);
    if (fonction == 0 && mots == 3) return plusGrand;  // libwmf plays on past a longer one
    objets.Enregistrement(fonction, AOctets.subspan(APosition + 6, static_cast<std::size_t>(taille) - 6), n);
    APosition += static_cast<std::size_t>(taille);
  }
}

// Whether the EMF header's record holds its fields up to AFin (100: the pixel format, 108: the
// micrometres), which only follow the fixed part where the description does not lie.
bool EnTeteEmfEtendu(std::span<const std::uint8_t> AOctets, std::uint32_t AFin)
{
  const std::uint32_t taille = LireU32LE(AOctets.data() + 4);
  if (taille < AFin || AOctets.size() < AFin) return false;
  const std::uint8_t* e = AOctets.data();
  return LireU32LE(e + 60) == 0 || LireU32LE(e + 64) >= AFin;
}

// Records of an EMF: each one 8 bytes at least, a multiple of 4 and inside the data, the
// first one the header, the last one EMR_EOF, and each one consistent inside itself as
// libuemf checks records (counts and offsets within the record). libuemf leaves the
// header's description and pixel format out of its check: they are checked here.
void ParcourirEmf(std::span<const std::uint8_t> AOctets, const TBibliothequesEmf& ABibliotheques)
{
  std::int32_t n = 0;
  std::size_t p = 0;
  while (true)
  {
    if (AOctets.size() - p < 8) Illisible("EMF sans enregistrement de fin");
    const std::uint8_t* e = AOctets.data() + p;
    const std::uint32_t type = LireU32LE(e);
    const std::uint32_t taille = LireU32LE(e + 4);
    CompterEnregistrement(n);
    if (taille < 8 || taille % 4 != 0 || taille > AOctets.size() - p)
      Illisible("enregistrement EMF " + std::to_string(n) + " hors des données");
    if (n == 1)
    {
      if (type != EmrHeader || taille < TailleEnTeteEmf) Illisible("en-tête EMF invalide");
      const auto dans = [taille](std::uint64_t ADebut, std::uint64_t ALongueur)
      { return ALongueur == 0 || (ADebut >= TailleEnTeteEmf && ADebut + ALongueur <= taille); };
      const bool description = dans(LireU32LE(e + 64), std::uint64_t{LireU32LE(e + 60)} * 2);
      // The pixel format's fields follow the fixed part only where no description lies there.
      const bool format = !EnTeteEmfEtendu(AOctets, 100) || dans(LireU32LE(e + 92), LireU32LE(e + 88));
      if (!description || !format) Illisible("en-tête EMF invalide");
    }
    if (type == 0 || type > EmrDernier) Illisible("enregistrement EMF " + std::to_string(n) + " de type inconnu");
    // libuemf has no check for the reserved types and escapes (it would say so on the
    // standard error); the player draws nothing of them.
    if (!std::binary_search(SansControle.begin(), SansControle.end(), type) &&
        !ABibliotheques.EnregistrementSur(reinterpret_cast<const char*>(e)))
      Illisible("enregistrement EMF " + std::to_string(n) + " incohérent");
    if (type == EmrEof) return;
    p += taille;
  }
}

const char* NomErreurWmf(wmf_error_t AErreur)
{
  switch (AErreur)
  {
    case wmf_E_InsMem: return "mémoire insuffisante";
    case wmf_E_BadFormat: return "format WMF corrompu";
    case wmf_E_EOF: return "fin inattendue des données WMF";
    default: return "erreur de lecture WMF";
  }
}

// What libwmf's raster device writes: a PNG image, in pieces.
int RecevoirPng(void* AContexte, char* AOctets, int ALongueur)
{
  static_cast<QByteArray*>(AContexte)->append(AOctets, ALongueur);
  return ALongueur;
}

// What libwmf's raster device does for each of its drawing calls, in pixel writes, from the
// call's own coordinates (in points, scaled to pixels as the device scales them) and rounded
// up. Its drawing library clips nothing: a line is walked over its whole length, a pen wider
// than a pixel stamps its whole nib at each step of it, a filled shape scans every row it
// spans with every edge, a bitmap is stretched over all its pixels.
struct TEchelleWmf
{
  double X, Y;     // pixels per point
  double Pixels;   // of the target
};

// A step of the pen's line: a pixel, or its nib stamped whole, a pixel of which costs about
// four plain ones (read from the nib, then written); none when the pen draws nothing.
double PlumeWmf(const wmfDC* ADc, TEchelleWmf AE)
{
  constexpr unsigned PsMasque = 0x0F, PsNul = 5;
  if ((ADc->pen->lopnStyle & PsMasque) == PsNul) return 0;
  const double plume = std::max(1.0, std::ceil(std::abs(ADc->pen->width) * AE.X)) *
                       std::max(1.0, std::ceil(std::abs(ADc->pen->height) * AE.Y));
  return plume > 1 ? 4 * plume : 1;
}

bool RemplitWmf(const wmfDC* ADc)
{
  constexpr unsigned BsNul = 1;
  return ADc->brush->lbStyle != BsNul;
}

// A point of no number is a line of no end (the device turns it into the farthest pixel).
constexpr double SansFinWmf = std::numeric_limits<double>::infinity();
bool FiniWmf(const wmfD_Coord& AP) { return std::isfinite(AP.x) && std::isfinite(AP.y); }

// The steps of a line from A to B, each one nib.
double PasWmf(const wmfD_Coord& AA, const wmfD_Coord& AB, TEchelleWmf AE)
{
  if (!FiniWmf(AA) || !FiniWmf(AB)) return SansFinWmf;
  return std::max(std::abs(static_cast<double>(AA.x) - AB.x) * AE.X, std::abs(static_cast<double>(AA.y) - AB.y) * AE.Y) + 2;
}

// A polygon's fill: each row of its box, against each edge, sorted, and its spans.
double RemplissagePolygoneWmf(const wmfD_Coord* APoints, std::size_t ANombre, TEchelleWmf AE)
{
  if (ANombre == 0) return 0;
  double gauche = APoints[0].x, droite = gauche, haut = APoints[0].y, bas = haut;
  for (std::size_t i = 0; i < ANombre; ++i)
  {
    if (!FiniWmf(APoints[i])) return SansFinWmf;
    gauche = std::min<double>(gauche, APoints[i].x);
    droite = std::max<double>(droite, APoints[i].x);
    haut = std::min<double>(haut, APoints[i].y);
    bas = std::max<double>(bas, APoints[i].y);
  }
  const double n = static_cast<double>(ANombre);
  return ((bas - haut) * AE.Y + 2) * (2 * n + n * std::log2(n + 2) + (droite - gauche) * AE.X + 2);
}

// A line through the points (closed: back to the first).
double TraitWmf(const wmfD_Coord* APoints, std::size_t ANombre, bool AFerme, double APlume, TEchelleWmf AE)
{
  if (APlume == 0 || ANombre == 0) return 0;
  double pas = 0;
  for (std::size_t i = 1; i < ANombre; ++i) pas += PasWmf(APoints[i - 1], APoints[i], AE);
  if (AFerme) pas += PasWmf(APoints[ANombre - 1], APoints[0], AE);
  return (pas + 2) * APlume;
}

// An ellipse or a part of one in the box TL-BR: 360 filled triangles about its centre, or
// 360 lines.
double EllipseWmf(const wmfDC* ADc, const wmfD_Coord& ATL, const wmfD_Coord& ABR, TEchelleWmf AE)
{
  const double l = std::abs(static_cast<double>(ABR.x) - ATL.x) * AE.X + 2;
  const double h = std::abs(static_cast<double>(ABR.y) - ATL.y) * AE.Y + 2;
  double cout = (4 * (l + h) + 724) * PlumeWmf(ADc, AE);
  if (RemplitWmf(ADc)) cout += 2 * l * h + 1200 * (h + 4);
  return cout;
}

double CoutRemplissageWmf(const TEchelleWmf& e, wmfFlood_t*) { return 8 * e.Pixels + 1; }
double CoutPixelWmf(const TEchelleWmf&, wmfDrawPixel_t*) { return 1; }
double CoutArcWmf(const TEchelleWmf& e, wmfDrawArc_t* AArc) { return EllipseWmf(AArc->dc, AArc->TL, AArc->BR, e); }
// Filled, then its four sides (rounded corners are drawn square).
double CoutRectangleWmf(const TEchelleWmf& e, wmfDrawRectangle_t* ARect)
{
  const double l = std::abs(static_cast<double>(ARect->BR.x) - ARect->TL.x) * e.X + 2;
  const double h = std::abs(static_cast<double>(ARect->BR.y) - ARect->TL.y) * e.Y + 2;
  return (RemplitWmf(ARect->dc) ? l * h : 0) + (2 * (l + h) + 2) * PlumeWmf(ARect->dc, e);
}

double CoutLigneWmf(const TEchelleWmf& e, wmfDrawLine_t* ALigne)
{
  return (PasWmf(ALigne->from, ALigne->to, e) + 2) * PlumeWmf(ALigne->dc, e);
}

double CoutPolyligneWmf(const TEchelleWmf& e, wmfPolyLine_t* ALigne)
{
  return TraitWmf(ALigne->pt, ALigne->count, false, PlumeWmf(ALigne->dc, e), e);
}

double CoutPolygoneWmf(const TEchelleWmf& e, wmfPolyLine_t* APolygone)
{
  double cout = TraitWmf(APolygone->pt, APolygone->count, true, PlumeWmf(APolygone->dc, e), e);
  if (RemplitWmf(APolygone->dc)) cout += RemplissagePolygoneWmf(APolygone->pt, APolygone->count, e);
  return cout;
}

// The polygons one by one, and their fill as one polygon of all their points.
double CoutPolypolygoneWmf(const TEchelleWmf& e, wmfPolyPoly_t* APolygones)
{
  const double plume = PlumeWmf(APolygones->dc, e);
  std::vector<wmfD_Coord> tous;
  double cout = 0;
  for (std::size_t i = 0; i < APolygones->npoly; ++i)
  {
    cout += TraitWmf(APolygones->pt[i], APolygones->count[i], true, plume, e);
    tous.insert(tous.end(), APolygones->pt[i], APolygones->pt[i] + APolygones->count[i]);
  }
  if (RemplitWmf(APolygones->dc)) cout += RemplissagePolygoneWmf(tous.data(), tous.size(), e);
  return cout;
}

double CoutRopWmf(const TEchelleWmf& e, wmfROP_Draw_t* ARop)
{
  return (std::abs(static_cast<double>(ARop->BR.x) - ARop->TL.x) * e.X + 2) *
         (std::abs(static_cast<double>(ARop->BR.y) - ARop->TL.y) * e.Y + 2);
}

// A bitmap's crop stretched over its place, each pixel interpolated.
double CoutImageWmf(const TEchelleWmf& e, wmfBMP_Draw_t* AImage)
{
  return 4 * (std::abs(AImage->crop.w * AImage->pixel_width) * e.X + 2) *
         (std::abs(AImage->crop.h * AImage->pixel_height) * e.Y + 2);
}

// A bitmap read: its pixels as its header gives them (the core header's 16-bit sizes, the
// others' 32-bit ones).
double CoutLectureImageWmf(const TEchelleWmf&, wmfBMP_Read_t* ALecture)
{
  double pixels = static_cast<double>(ALecture->width) * ALecture->height;
  if (ALecture->buffer && ALecture->length >= 16)
  {
    const std::uint8_t* b = ALecture->buffer;
    pixels = std::max(pixels, LireU32LE(b) == 12
                                  ? static_cast<double>(LireU16LE(b + 4)) * LireU16LE(b + 6)
                                  : std::abs(static_cast<double>(LireI32LE(b + 4))) * std::abs(static_cast<double>(LireI32LE(b + 8))));
  }
  return 2 * pixels + static_cast<double>(std::max(0L, ALecture->length));
}

// The background of the text's box, and each character's glyph rendered at the font's
// size (turned, at most the square of its height and width together).
double CoutTexteWmf(const TEchelleWmf& e, wmfDrawText_t* ATexte)
{
  const wmfD_Coord coins[] = {ATexte->TL, ATexte->BR, ATexte->bbox.TL, ATexte->bbox.TR, ATexte->bbox.BL, ATexte->bbox.BR};
  const double fond = RemplissagePolygoneWmf(coins, std::size(coins), e);
  const double glyphe = std::abs(ATexte->font_height) * (e.Y + std::abs(ATexte->font_ratio) * e.X) + 2;
  const double caracteres = ATexte->str ? static_cast<double>(std::strlen(ATexte->str)) : 0;
  return fond + 3 * caracteres * glyphe * glyphe;
}

double CoutRegionWmf(const TEchelleWmf& e, wmfPolyRectangle_t* ARegion)
{
  double cout = 0;
  for (unsigned i = 0; i < ARegion->count; ++i)
    cout += (std::abs(static_cast<double>(ARegion->BR[i].x) - ARegion->TL[i].x) * e.X + 2) *
            (std::abs(static_cast<double>(ARegion->BR[i].y) - ARegion->TL[i].y) * e.Y + 2);
  return cout;
}

// Four bars of the border's thickness about each rectangle.
double CoutCadreRegionWmf(const TEchelleWmf& e, wmfPolyRectangle_t* ARegion)
{
  const double bl = std::max(1.0, std::abs(ARegion->width) * e.X) + 2, bh = std::max(1.0, std::abs(ARegion->height) * e.Y) + 2;
  double cout = 0;
  for (unsigned i = 0; i < ARegion->count; ++i)
  {
    const double l = std::abs(static_cast<double>(ARegion->BR[i].x) - ARegion->TL[i].x) * e.X + 2;
    const double h = std::abs(static_cast<double>(ARegion->BR[i].y) - ARegion->TL[i].y) * e.Y + 2;
    cout += 2 * bl * (h + 2 * bh) + 2 * bh * (l + 2 * bl);
  }
  return cout;
}

// The clipping rectangles, added one by one to a list that grows by eight.
double CoutDecoupeWmf(const TEchelleWmf&, wmfPolyRectangle_t* ARegion)
{
  const double n = ARegion->count;
  return n + n * n / 16 + 1;
}

// The budget of libwmf's raster device for one playback: each drawing call is counted before
// it is made (each pixel it writes once per clipping rectangle it is tested against, as the
// library does), the image made and written out too. Past the budget the call is not made
// and the playback ends on wmf_E_UserExit. A figure that is no number (from coordinates that
// are none) is past any budget.
class TTravailWmf
{
public:
  enum class TMode
  {
    Libre,     // every call made, nothing counted (the scan)
    Compter,   // counted, onto a page of one pixel, and no drawing made
    Dessiner,  // counted, and made while the budget holds
  };

  // Puts the counting calls in AApi's device table; this object outlives AApi.
  void Installer(wmfAPI* AApi)
  {
    auto& t = *static_cast<wmfFunctionReference*>(AApi->function_reference);
    FOriginaux = t;
    AApi->user_data = this;
    using F = wmfFunctionReference;
    Envelopper<wmfFlood_t, &F::flood_interior, CoutRemplissageWmf>(t);
    Envelopper<wmfFlood_t, &F::flood_exterior, CoutRemplissageWmf>(t);
    Envelopper<wmfDrawPixel_t, &F::draw_pixel, CoutPixelWmf>(t);
    Envelopper<wmfDrawArc_t, &F::draw_pie, CoutArcWmf>(t);
    Envelopper<wmfDrawArc_t, &F::draw_chord, CoutArcWmf>(t);
    Envelopper<wmfDrawArc_t, &F::draw_arc, CoutArcWmf>(t);
    Envelopper<wmfDrawArc_t, &F::draw_ellipse, CoutArcWmf>(t);
    Envelopper<wmfDrawLine_t, &F::draw_line, CoutLigneWmf>(t);
    Envelopper<wmfPolyLine_t, &F::poly_line, CoutPolyligneWmf>(t);
    Envelopper<wmfPolyLine_t, &F::draw_polygon, CoutPolygoneWmf>(t);
    Envelopper<wmfPolyPoly_t, &F::draw_polypolygon, CoutPolypolygoneWmf>(t);
    Envelopper<wmfDrawRectangle_t, &F::draw_rectangle, CoutRectangleWmf>(t);
    Envelopper<wmfROP_Draw_t, &F::rop_draw, CoutRopWmf>(t);
    Envelopper<wmfBMP_Draw_t, &F::bmp_draw, CoutImageWmf>(t);
    Envelopper<wmfBMP_Read_t, &F::bmp_read, CoutLectureImageWmf, false, true>(t);
    Envelopper<wmfDrawText_t, &F::draw_text, CoutTexteWmf>(t);
    Envelopper<wmfPolyRectangle_t, &F::region_frame, CoutCadreRegionWmf>(t);
    Envelopper<wmfPolyRectangle_t, &F::region_paint, CoutRegionWmf>(t);
    Envelopper<wmfPolyRectangle_t, &F::region_clip, CoutDecoupeWmf, false>(t);
    if (t.device_begin) t.device_begin = [](wmfAPI* A) { De(A).Page(A, &F::device_begin, 1); };
    if (t.device_end) t.device_end = [](wmfAPI* A) { De(A).Page(A, &F::device_end, 2); };
  }

  // The next playback in AMode at AEchelle, within APlafond pixel writes.
  void Armer(TMode AMode, const TEchelleWmf& AEchelle, double APlafond)
  {
    FMode = AMode;
    FEchelle = AEchelle;
    FPlafond = APlafond;
    FFait = 0;
    FDecoupes = 0;
    FDepasse = false;
  }
  bool Depasse() const { return FDepasse; }

private:
  template <typename T>
  using TAppel = void (*)(wmfAPI*, T*);
  template <typename T>
  using TCout = double (*)(const TEchelleWmf&, T*);

  static TTravailWmf& De(wmfAPI* AApi) { return *static_cast<TTravailWmf*>(AApi->user_data); }

  // AParPixel: the work is pixels written, each tested against the clipping rectangles.
  // AToujours: made when counting too, the player reading what it returns.
  template <typename T, TAppel<T> wmfFunctionReference::*AMembre, TCout<T> ACout, bool AParPixel = true,
            bool AToujours = false>
  static void Envelopper(wmfFunctionReference& ATable)
  {
    if (ATable.*AMembre) ATable.*AMembre = &Relayer<T, AMembre, ACout, AParPixel, AToujours>;
  }

  template <typename T, TAppel<T> wmfFunctionReference::*AMembre, TCout<T> ACout, bool AParPixel, bool AToujours>
  static void Relayer(wmfAPI* AApi, T* AArguments)
  {
    TTravailWmf& t = De(AApi);
    if (t.FMode != TMode::Libre && !t.Admettre(AApi, ACout(t.FEchelle, AArguments) * (AParPixel ? std::max(1.0, t.FDecoupes) : 1.0)))
      return;
    if constexpr (std::is_same_v<T, wmfPolyRectangle_t>)
      if (AMembre == &wmfFunctionReference::region_clip) t.FDecoupes = AArguments->count;
    if constexpr (std::is_same_v<T, wmfDrawText_t>)
      if (!TexteDessinable(*AArguments)) return;
    if (t.FMode != TMode::Compter || AToujours) (t.FOriginaux.*AMembre)(AApi, AArguments);
  }

  // libwmf's glyphs of a font far wider or narrower than high come out of FreeType with no
  // pixels, which it reads all the same: such a text is left out of the drawing.
  static bool TexteDessinable(const wmfDrawText_t& ATexte)
  {
    constexpr double RapportMax = 16;
    const double r = std::abs(ATexte.font_ratio);
    return std::isfinite(r) && r <= RapportMax && r >= 1 / RapportMax;
  }

  // The page made (AFois its pixels: filled, or written out); when counting, the device's
  // page is one pixel.
  void Page(wmfAPI* AApi, void (*wmfFunctionReference::*AMembre)(wmfAPI*), double AFois)
  {
    if (FMode != TMode::Libre && !Admettre(AApi, AFois * FEchelle.Pixels)) return;
    (FOriginaux.*AMembre)(AApi);
  }

  bool Admettre(wmfAPI* AApi, double ACout)
  {
    if (!FDepasse && ACout <= FPlafond - FFait)
    {
      FFait += ACout;
      return true;
    }
    FDepasse = true;
    AApi->err = wmf_E_UserExit;
    return false;
  }

  wmfFunctionReference FOriginaux{};
  TMode FMode = TMode::Libre;
  TEchelleWmf FEchelle{};
  double FPlafond = 0, FFait = 0, FDecoupes = 0;
  bool FDepasse = false;
};

double PlafondTravail(std::int32_t ALargeur, std::int32_t AHauteur)
{
  return MetafichierTravailParPixel * std::min(static_cast<double>(ALargeur) * AHauteur, MetafichierTravailPixelsMax) +
         MetafichierTravailMin;
}

// One libwmf player on the bytes, with the raster device. The device's image is written
// out as PNG: libwmf frees it then, and has no call to free it otherwise.
class TLecteurWmf
{
public:
  explicit TLecteurWmf(const std::vector<std::uint8_t>& AOctets)
  {
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    // The reasons come back as error codes; nothing goes to the standard error.
    const unsigned long drapeaux = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    FErreur = wmf_api_create(&FApi, drapeaux, &options);
    if (FErreur != wmf_E_None) return;
    FTravail.Installer(FApi);
    wmf_gd_t* donnees = WMF_GD_GetData(FApi);
    if (!(donnees->flags & WMF_GD_SUPPORTS_PNG))
    {
      FErreur = wmf_E_DeviceError;
      return;
    }
    donnees->type = wmf_gd_png;
    donnees->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    donnees->sink.context = &FPng;
    donnees->sink.function = RecevoirPng;
    // libwmf reads the memory it is given and never writes it.
    FErreur = wmf_mem_open(FApi, const_cast<unsigned char*>(AOctets.data()), static_cast<long>(AOctets.size()));
    FOuvert = FErreur == wmf_E_None;
    if (FOuvert) FErreur = wmf_scan(FApi, 0, &FEtendue);
  }
  ~TLecteurWmf()
  {
    if (FOuvert) wmf_mem_close(FApi);
    if (FApi) wmf_api_destroy(FApi);
  }
  TLecteurWmf(const TLecteurWmf&) = delete;
  TLecteurWmf& operator=(const TLecteurWmf&) = delete;

  wmf_error_t Erreur() const { return FErreur; }
  // The extent of the drawing, in points.
  const wmfD_Rect& Etendue() const { return FEtendue; }

  // The frame (in points) played onto ALargeur × AHauteur pixels within the budget; a null
  // image when it fails or passes the budget.
  QImage Jouer(const double ACadre[4], std::int32_t ALargeur, std::int32_t AHauteur)
  {
    if (!Lancer(TTravailWmf::TMode::Dessiner, ACadre, ALargeur, AHauteur)) return {};
    QImage image;
    if (!image.loadFromData(FPng, "PNG") || image.width() != ALargeur || image.height() != AHauteur) return {};
    return image;
  }

  // Whether playing the frame onto ALargeur × AHauteur pixels would pass the budget, found
  // by a playback that draws nothing.
  bool TropCouteux(const double ACadre[4], std::int32_t ALargeur, std::int32_t AHauteur)
  {
    Lancer(TTravailWmf::TMode::Compter, ACadre, ALargeur, AHauteur);
    return FTravail.Depasse();
  }

private:
  bool Lancer(TTravailWmf::TMode AMode, const double ACadre[4], std::int32_t ALargeur, std::int32_t AHauteur)
  {
    if (FErreur != wmf_E_None) return false;
    wmf_gd_t* donnees = WMF_GD_GetData(FApi);
    donnees->bbox.TL.x = ACadre[0];
    donnees->bbox.TL.y = ACadre[1];
    donnees->bbox.BR.x = ACadre[2];
    donnees->bbox.BR.y = ACadre[3];
    const bool dessiner = AMode == TTravailWmf::TMode::Dessiner;
    donnees->width = dessiner ? static_cast<unsigned int>(ALargeur) : 1;
    donnees->height = dessiner ? static_cast<unsigned int>(AHauteur) : 1;
    wmfD_Rect cadre = donnees->bbox;
    FPng.clear();
    const TEchelleWmf echelle{ALargeur / (ACadre[2] - ACadre[0]), AHauteur / (ACadre[3] - ACadre[1]),
                              static_cast<double>(ALargeur) * AHauteur};
    FTravail.Armer(AMode, echelle, PlafondTravail(ALargeur, AHauteur));
    const bool ok = wmf_play(FApi, 0, &cadre) == wmf_E_None;
    return ok;
  }

  // The device's calls go through it while the player lives.
  TTravailWmf FTravail;
  wmfAPI* FApi = nullptr;
  bool FOuvert = false;
  wmf_error_t FErreur = wmf_E_None;
  wmfD_Rect FEtendue{};
  QByteArray FPng;
};
}  // namespace

TMetafichier::TMetafichier() = default;

TMetafichier::~TMetafichier() = default;

void TMetafichier::LoadFromBytes(std::span<const std::uint8_t> AOctets)
{
  const std::uint8_t* o = AOctets.data();
  const std::size_t n = AOctets.size();
  const bool emf = n >= TailleEnTeteEmf && LireU32LE(o) == EmrHeader && LireU32LE(o + 40) == SignatureEmf;
  const bool placable = !emf && n >= TailleEnTetePlacable && LireU32LE(o) == CleWmfPlacable;
  const std::size_t debutWmf = placable ? TailleEnTetePlacable : 0;
  const bool wmf = !emf && n >= debutWmf + TailleEnTeteWmf &&
                   (LireU16LE(o + debutWmf) == 1 || LireU16LE(o + debutWmf) == 2) &&
                   LireU16LE(o + debutWmf + 2) == 9;
  if (!emf && !wmf) Illisible("ni WMF ni EMF");

  if (emf)
  {
    const TBibliothequesEmf& bibliotheques = BibliothequesEmf();
    if (!bibliotheques.Erreur.empty()) Illisible("EMF sans libuemf (" + bibliotheques.Erreur + ")");
    ParcourirEmf(AOctets, bibliotheques);
    // The picture is the frame, in hundredths of a millimetre; the drawing's extent where the
    // header does not hold its drawing.
    TEnTeteEmf entete = LireEnTeteEmf(AOctets);
    std::int32_t largeur = 0, hauteur = 0;
    const auto mesurer = [&]
    {
      largeur = Pixels((static_cast<double>(entete.Cadre[2]) - entete.Cadre[0]) * PixelsParPouce / 2540.0);
      hauteur = Pixels((static_cast<double>(entete.Cadre[3]) - entete.Cadre[1]) * PixelsParPouce / 2540.0);
      BornerTaille(largeur, hauteur);
    };
    mesurer();
    if (largeur > 0 && hauteur > 0 && CadrerEmf(AOctets, entete, PlafondTravail(largeur, hauteur))) mesurer();
    if (largeur > 0 && hauteur > 0)
    {
      // Played once at its size, on a pixel: what it would cost there, before it is kept.
      QImage essai(1, 1, QImage::Format_ARGB32_Premultiplied);
      QPainter peintre(&essai);
      if (!JouerEmf(AOctets, entete, peintre, QRectF(0, 0, largeur, hauteur), PlafondTravail(largeur, hauteur)))
        throw EInvalidGraphic(KVMetafichier_RS_TropCouteux_D,
                              {static_cast<std::int32_t>(PlafondTravail(largeur, hauteur) / 1e6)});
    }
    FEnhanced = true;
    FEnTeteEmf = entete;
    FLargeur = largeur;
    FHauteur = hauteur;
    FOctets.assign(AOctets.begin(), AOctets.end());
    return;
  }

  const std::uint32_t plusGrand = ParcourirWmf(AOctets, debutWmf + TailleEnTeteWmf);
  std::vector<std::uint8_t> octets(AOctets.begin(), AOctets.end());
  // libwmf sizes its record buffer by the header's largest record: it is given the one the
  // walk measured, never a figure the bytes merely claim.
  EcrireU32LE(octets.data() + debutWmf + 12, plusGrand);
  TLecteurWmf lecteur(octets);
  if (lecteur.Erreur() != wmf_E_None) Illisible(NomErreurWmf(lecteur.Erreur()));
  double cadre[4];
  std::int32_t largeur, hauteur;
  if (placable)
  {
    // The bounding box in logical units, so many of them to the inch.
    const double pouce = LireU16LE(o + 14);
    if (pouce == 0) Illisible("WMF sans unités par pouce");
    const double l = std::abs(static_cast<double>(static_cast<std::int16_t>(LireU16LE(o + 10))) -
                              static_cast<std::int16_t>(LireU16LE(o + 6)));
    const double h = std::abs(static_cast<double>(static_cast<std::int16_t>(LireU16LE(o + 12))) -
                              static_cast<std::int16_t>(LireU16LE(o + 8)));
    largeur = Pixels(l * PixelsParPouce / pouce);
    hauteur = Pixels(h * PixelsParPouce / pouce);
    // libwmf's page starts at the window's origin, in points.
    cadre[0] = cadre[1] = 0;
    cadre[2] = l * 72.0 / pouce;
    cadre[3] = h * 72.0 / pouce;
  }
  else
  {
    const wmfD_Rect& e = lecteur.Etendue();
    largeur = Pixels((e.BR.x - e.TL.x) * PixelsParPouce / 72.0);
    hauteur = Pixels((e.BR.y - e.TL.y) * PixelsParPouce / 72.0);
    cadre[0] = e.TL.x;
    cadre[1] = e.TL.y;
    cadre[2] = e.BR.x;
    cadre[3] = e.BR.y;
  }
  BornerTaille(largeur, hauteur);
  if (largeur > 0 && hauteur > 0 && lecteur.TropCouteux(cadre, largeur, hauteur))
    throw EInvalidGraphic(KVMetafichier_RS_TropCouteux_D,
                          {static_cast<std::int32_t>(PlafondTravail(largeur, hauteur) / 1e6)});
  FEnhanced = false;
  FLargeur = largeur;
  FHauteur = hauteur;
  FOctets = std::move(octets);
  std::copy(cadre, cadre + 4, FCadrePoints);
}

void TMetafichier::Draw(TCanvas& ACanvas, const TRect& ARect)
{
  if (!ACanvas.AvecSupport() || ARect.Width() <= 0 || ARect.Height() <= 0 || Empty()) return;
  QPainter& p = ACanvas.Peintre();
  if (FOctets.empty()) return;
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const auto cote = [ratio](std::int32_t A)
  { return std::clamp(static_cast<std::int32_t>(std::lround(A * ratio)), 1, MetafichierCoteMax); };
  if (FEnhanced)
  {
    JouerEmf(FOctets, FEnTeteEmf, p, QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()),
             PlafondTravail(cote(ARect.Width()), cote(ARect.Height())));
    return;
  }
  TLecteurWmf lecteur(FOctets);
  const QImage image = lecteur.Jouer(FCadrePoints, cote(ARect.Width()), cote(ARect.Height()));
  if (image.isNull()) return;
  p.drawImage(QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), image);
}
