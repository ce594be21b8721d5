#include "console/ui/draw/KVMetafichier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <dlfcn.h>

#include <emf2svg.h>
#include <uemf_safe.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
// libwmf names its integer types by macros: they leave with its headers, so that nothing
// compiled after this unit (a unity unit goes on) sees them.
#undef U32
#undef S32
#undef U16
#undef S16
#undef U8
#undef U16_2_S16
#undef U16_2_S32

#include "framework/core/OctetsLE.h"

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

// libemf2svg and libuemf, opened for this unit alone and never into the process's global
// scope: libuemf exports a wmf_free of its own, which would otherwise stand in for libwmf's
// (libwmf calls its own through the dynamic linker) as soon as it came first in the load
// order. Opened once, at the first EMF, and kept to the end of the process.
struct TBibliothequesEmf
{
  decltype(&::emf2svg) Convertir = nullptr;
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
    // The names the Debian packages libemf2svg1 and libuemf0 install.
    void* bibEmf2svg = ouvrir("libemf2svg.so.1");
    void* bibUemf = ouvrir("libuemf.so.0");
    if (bibEmf2svg) r.Convertir = reinterpret_cast<decltype(&::emf2svg)>(dlsym(bibEmf2svg, "emf2svg"));
    if (bibUemf)
      r.EnregistrementSur = reinterpret_cast<decltype(&::U_emf_record_safe)>(dlsym(bibUemf, "U_emf_record_safe"));
    if ((!r.Convertir || !r.EnregistrementSur) && r.Erreur.empty()) r.Erreur = "emf2svg ou U_emf_record_safe absent";
    return r;
  }();
  return bibliotheques;
}

void CompterEnregistrement(std::int32_t& ANombre)
{
  if (++ANombre > MetafichierEnregistrementsMax)
    throw EInvalidGraphic(KVMetafichier_RS_TropDEnregistrements_D, {MetafichierEnregistrementsMax});
}

void VerifierTaille(std::int64_t ALargeur, std::int64_t AHauteur)
{
  if (ALargeur > MetafichierCoteMax || AHauteur > MetafichierCoteMax)
    throw EInvalidGraphic(KVMetafichier_RS_TropGrand_DDD, {ALargeur, AHauteur, MetafichierCoteMax});
}

std::int32_t Pixels(double AValeur) { return static_cast<std::int32_t>(std::max(0.0, std::round(AValeur))); }

// Records of a WMF from APosition: each one 3 words at least and inside the data, the last
// one META_EOF (function 0). Returns the size of the largest, in 16-bit words.
std::uint32_t ParcourirWmf(std::span<const std::uint8_t> AOctets, std::size_t APosition)
{
  std::int32_t n = 0;
  std::uint32_t plusGrand = 0;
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
    if (fonction == 0) return plusGrand;
    APosition += static_cast<std::size_t>(taille);
  }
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
      const bool format = taille < 100 || dans(LireU32LE(e + 92), LireU32LE(e + 88));
      if (!description || !format) Illisible("en-tête EMF invalide");
    }
    if (type == 0 || type > EmrDernier) Illisible("enregistrement EMF " + std::to_string(n) + " de type inconnu");
    // libuemf has no check for the reserved types and escapes (it would say so on the
    // standard error); libemf2svg draws nothing of them.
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

  // The frame (in points) played onto ALargeur × AHauteur pixels; a null image when it fails.
  QImage Jouer(const double ACadre[4], std::int32_t ALargeur, std::int32_t AHauteur)
  {
    if (FErreur != wmf_E_None) return {};
    wmf_gd_t* donnees = WMF_GD_GetData(FApi);
    donnees->bbox.TL.x = ACadre[0];
    donnees->bbox.TL.y = ACadre[1];
    donnees->bbox.BR.x = ACadre[2];
    donnees->bbox.BR.y = ACadre[3];
    donnees->width = static_cast<unsigned int>(ALargeur);
    donnees->height = static_cast<unsigned int>(AHauteur);
    wmfD_Rect cadre = donnees->bbox;
    FPng.clear();
    if (wmf_play(FApi, 0, &cadre) != wmf_E_None) return {};
    QImage image;
    if (!image.loadFromData(FPng, "PNG") || image.width() != ALargeur || image.height() != AHauteur) return {};
    return image;
  }

private:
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
    if (!bibliotheques.Erreur.empty()) Illisible("EMF sans libemf2svg (" + bibliotheques.Erreur + ")");
    ParcourirEmf(AOctets, bibliotheques);
    // The frame, in hundredths of a millimetre.
    const double gauche = LireI32LE(o + 24), haut = LireI32LE(o + 28), droite = LireI32LE(o + 32),
                 bas = LireI32LE(o + 36);
    const std::int32_t largeur = Pixels((droite - gauche) * PixelsParPouce / 2540.0);
    const std::int32_t hauteur = Pixels((bas - haut) * PixelsParPouce / 2540.0);
    VerifierTaille(largeur, hauteur);
    std::unique_ptr<QSvgRenderer> svg;
    if (largeur > 0 && hauteur > 0)
    {
      std::vector<char> copie(AOctets.begin(), AOctets.end());
      // Without a description, libemf2svg would read one up to a terminating null from
      // wherever its offset points: it is told there is none.
      if (LireU32LE(o + 60) == 0) EcrireU32LE(reinterpret_cast<std::uint8_t*>(copie.data()) + 64, 0);
      char* sortie = nullptr;
      std::size_t longueur = 0;
      // No namespace prefix: libemf2svg would not free its copy of one.
      generatorOptions options{};
      options.nameSpace = nullptr;
      options.svgDelimiter = true;
      options.imgWidth = largeur;
      options.imgHeight = hauteur;
      const int ok = bibliotheques.Convertir(copie.data(), copie.size(), &sortie, &longueur, &options);
      const QByteArray texte = sortie ? QByteArray(sortie, static_cast<qsizetype>(longueur)) : QByteArray();
      std::free(sortie);
      if (!ok || texte.isEmpty()) Illisible("EMF que libemf2svg refuse");
      svg = std::make_unique<QSvgRenderer>(texte);
      if (!svg->isValid()) Illisible("EMF dont le dessin ne se lit pas");
    }
    FEnhanced = true;
    FLargeur = largeur;
    FHauteur = hauteur;
    FOctets.clear();
    FSvg = std::move(svg);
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
  VerifierTaille(largeur, hauteur);
  FEnhanced = false;
  FLargeur = largeur;
  FHauteur = hauteur;
  FOctets = std::move(octets);
  std::copy(cadre, cadre + 4, FCadrePoints);
  FSvg.reset();
}

void TMetafichier::Draw(TCanvas& ACanvas, const TRect& ARect)
{
  if (!ACanvas.AvecSupport() || ARect.Width() <= 0 || ARect.Height() <= 0 || Empty()) return;
  QPainter& p = ACanvas.Peintre();
  if (FSvg)
  {
    FSvg->render(&p, QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()));
    return;
  }
  if (FOctets.empty()) return;
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const auto cote = [ratio](std::int32_t A)
  { return std::clamp(static_cast<std::int32_t>(std::lround(A * ratio)), 1, MetafichierCoteMax); };
  TLecteurWmf lecteur(FOctets);
  const QImage image = lecteur.Jouer(FCadrePoints, cote(ARect.Width()), cote(ARect.Height()));
  if (image.isNull()) return;
  p.drawImage(QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), image);
}
