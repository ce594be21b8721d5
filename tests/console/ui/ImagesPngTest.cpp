/*
 * Checks the picture code end to end: loading and scaling PNG resources, cutting a strip into
 * state pictures, the image cache with its HTML tags, resizing, the trace of drawn images and
 * reading the clipboard. Most tests build a strip of known colours, encode it to PNG bytes and
 * load it back, so a pixel's colour tells which column it came from. Sizes are compared with
 * ScaleToDPI, which lets the tests run on screens of different scales. The trace option, the trace
 * lists and the clipboard are shared by the whole process, so the tests that use them set their
 * own starting state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScreen>

#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVClipboard.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVWicImage.h"
#include "console/ui/draw/TracePngEcran.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// A strip whose column x is the colour (x, 2x, 3x) mod 256.
QImage BandeCouleurs(int ALargeur, int AHauteur, QImage::Format AFormat)
{
  QImage image(ALargeur, AHauteur, AFormat);
  for (int y = 0; y < AHauteur; ++y)
    for (int x = 0; x < ALargeur; ++x) image.setPixel(x, y, qRgb(x % 256, 2 * x % 256, 3 * x % 256));
  return image;
}

// Encodes in memory, with no file involved. A failed save is not reported: it would show as an
// empty or short vector.
std::vector<std::uint8_t> EnPngOctets(const QImage& AImage)
{
  QByteArray octets;
  // The buffer writes into octets through a pointer, so octets has to be declared first and
  // outlive it.
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  AImage.save(&tampon, "PNG");
  return {octets.begin(), octets.end()};
}

// Going through encoded bytes, rather than handing over the QImage, gives the picture a real PNG
// colour type, which the strip tests depend on.
TKVPngImage PngDepuis(const QImage& AImage)
{
  TKVPngImage png;
  png.LoadFromBytes(EnPngOctets(AImage));
  return png;
}

// Trace switched on for the test, off and emptied after it.
class TraceActive
{
public:
  TraceActive()
  {
    // Entries left by earlier drawing would otherwise be counted by the test.
    TDebuggerListeImage::Reset();
    OptionsLibrairies.EspionStructureKovalin = true;
  }
  // Being a destructor, it also runs when a failed ASSERT leaves the test early. The option goes
  // off before the lists are emptied, so nothing can be added in between.
  ~TraceActive()
  {
    OptionsLibrairies.EspionStructureKovalin = false;
    TDebuggerListeImage::Reset();
  }
};
}  // namespace

TEST(ImagesPng, AgrandissementSelonEcran)
{
  // At 96 DPI and scale 1 nothing changes; at a logical 144 DPI a 16 × 16 resource
  // becomes 24 × 24; under a device pixel ratio the pixels follow it, the logical size not.
  const double echelle = EchelleTotaleEcran();
  const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  TKVPngImage png;
  png.LoadFromResourceName("CocheVerte");
  EXPECT_EQ(png.NomRessource(), "CocheVerte");
  EXPECT_EQ(png.Upscaled(), echelle > 1.0);
  EXPECT_EQ(png.Width(), ScaleToDPI(16));
  EXPECT_EQ(png.Height(), ScaleToDPI(16));
  // Image() is measured in device pixels and Width() in logical ones, so the two differ as soon as
  // the screen has a device pixel ratio above 1.
  EXPECT_EQ(png.Image().width(), static_cast<int>(16 * echelle));
  EXPECT_EQ(png.Image().devicePixelRatio(), echelle > 1.0 ? ratio : 1.0);
  // ScaleToDPI stands on one side of the checks above; here the result is compared with a plain
  // number, 16 × 144 / 96 = 24.
  if (DPICourant() == 144)
  {
    EXPECT_EQ(png.Width(), 24);
  }

  // The unscaled clone goes back to the 16 pixels of the resource, even when the picture it comes
  // from was enlarged.
  const auto brut = png.CloneNoDPI();
  EXPECT_EQ(brut->Width(), 16);
  EXPECT_EQ(brut->Image().width(), 16);
  EXPECT_FALSE(brut->Upscaled());
  // In the PNG format, 6 is true colour with alpha.
  EXPECT_EQ(brut->TypeCouleurPng(), 6);
  const auto agrandi = png.CloneDPI();
  EXPECT_EQ(agrandi->Width(), png.Width());
  EXPECT_EQ(agrandi->Upscaled(), png.Upscaled());

  // Embedded in HTML at the resource's own size.
  TKVPngImage copie;
  copie.Assign(png);
  EXPECT_EQ(copie.NomRessource(), "CocheVerte");
  const std::string html = GraphicToHtmlImg(&copie, 0, TRect{}, "", "");
  // The payload starts after the first comma. The length, size - comma - 4, is what follows the
  // comma less three characters, the ones that close the tag.
  const std::string base64 = html.substr(html.find(',') + 1, html.size() - html.find(',') - 4);
  TBytes octets;
  ASSERT_TRUE(DecoderBase64(base64, octets));
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(octets.data(), static_cast<int>(octets.size())));
  // On an enlarged screen png is wider than 16 pixels, so this shows that the page gets the
  // original resource and not the scaled copy.
  EXPECT_EQ(relue.width(), 16);

  TKVPngImage introuvable;
  // An unknown name has two outcomes: the method throws, while the loading function below returns
  // a red 20 × 20 picture that callers can draw.
  EXPECT_THROW(introuvable.LoadFromResourceName("PasUneImage"), EInvalidGraphic);
  const auto rouge = ChargerPngRessource("PasUneImage");
  EXPECT_EQ(rouge->Width(), 20);
  EXPECT_EQ(rouge->Image().pixel(10, 10), qRgb(255, 0, 0));
}

TEST(ImagesPng, DecoupageDeBande)
{
  // 100 pixels, 6 states: 16 each, columns 96 to 99 left over.
  const TKVPngImage bande = PngDepuis(BandeCouleurs(100, 10, QImage::Format_RGB32));
  // In the PNG format, 2 is true colour without alpha.
  EXPECT_EQ(bande.TypeCouleurPng(), 2);
  // The first and last states. State 5 covers columns 80 to 95, which shows that the width is
  // divided rounding down, 100 / 6 = 16, and that the remainder stays at the right end.
  for (int numero : {0, 5})
  {
    TKVPngImage etat;
    TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(etat, bande, numero, 6);
    EXPECT_EQ(etat.Width(), 16);
    EXPECT_EQ(etat.Height(), 10);
    // The mask drops the alpha byte, so only the colours are compared.
    EXPECT_EQ(etat.Image().pixel(0, 3) & 0xFFFFFF, bande.Image().pixel(numero * 16, 3) & 0xFFFFFF) << numero;
    EXPECT_EQ(etat.Image().pixel(15, 3) & 0xFFFFFF, bande.Image().pixel(numero * 16 + 15, 3) & 0xFFFFFF) << numero;
  }
  TKVPngImage entier;
  // With a single state the whole strip is the state, so all 100 columns are kept.
  TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(entier, bande, 0, 1);
  EXPECT_EQ(entier.Width(), 100);

  // Grey and palette strips are not cut.
  for (QImage::Format format : {QImage::Format_Indexed8, QImage::Format_Grayscale8})
  {
    QImage image = BandeCouleurs(60, 10, QImage::Format_RGB32).convertToFormat(format);
    const TKVPngImage autre = PngDepuis(image);
    // 0 is grey and 3 is palette. Either is accepted for both formats, so the test does not depend
    // on which one the encoder picks.
    EXPECT_TRUE(autre.TypeCouleurPng() == 0 || autre.TypeCouleurPng() == 3) << autre.TypeCouleurPng();
    TKVPngImage etat;
    TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(etat, autre, 1, 6);
    // The target was empty before the call and stays so: a strip that is not cut gives no picture
    // and no exception.
    EXPECT_TRUE(etat.Image().isNull()) << format;
  }
  // An alpha strip hands its name to the state picture.
  TKVPngImage alpha;
  alpha.LoadFromResourceNameNoDPI("ImageJaugeInfinie");
  TKVPngImage etatAlpha;
  TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(etatAlpha, alpha, 1, 2);
  EXPECT_EQ(etatAlpha.NomRessource(), "ImageJaugeInfinie");
  EXPECT_TRUE(etatAlpha.Image().hasAlphaChannel());
}

TEST(ImagesPng, EtatMisAJourUneFoisParDPI)
{
  // 96 columns for 6 states make 16 × 16 squares, with nothing left over.
  const TKVPngImage bande = PngDepuis(BandeCouleurs(96, 16, QImage::Format_RGB32));
  TGraphicsEtats etats;
  // Without a strip the entry stays null, so code that reads the states has to expect null
  // entries.
  TGestionPngImage::AddOrUpdateState(etats, nullptr, FBITI_Down, 6);
  EXPECT_EQ(etats[FBITI_Down], nullptr);
  TGestionPngImage::AddOrUpdateState(etats, &bande, FBITI_Down, 6);
  ASSERT_NE(etats[FBITI_Down], nullptr);
  EXPECT_EQ(etats[FBITI_Down]->Height(), ScaleToDPI(16));
  EXPECT_EQ(etats[FBITI_Down]->Width(), ScaleToDPI(16));
  EXPECT_EQ(etats[FBITI_Normal], nullptr);
  // QImage gives a new cache key to changed or replaced pixels, so an equal key later proves the
  // picture was left alone, which comparing pixels could not.
  const qint64 cle = etats[FBITI_Down]->Image().cacheKey();
  TKVPngImage* meme = etats[FBITI_Down].get();
  TGestionPngImage::AddOrUpdateState(etats, &bande, FBITI_Down, 6);
  // The entry's object is kept as well, not only its pixels.
  EXPECT_EQ(etats[FBITI_Down].get(), meme);
  EXPECT_EQ(etats[FBITI_Down]->Image().cacheKey(), cle);  // not cut again

  // Another DPI: the entry's height no longer matches, it is cut and resized again.
  etats[FBITI_Down]->DefinirImage(QImage(16, 7, QImage::Format_ARGB32_Premultiplied));
  TGestionPngImage::AddOrUpdateState(etats, &bande, FBITI_Down, 6);
  EXPECT_EQ(etats[FBITI_Down]->Height(), ScaleToDPI(16));
  // The state's own picture: columns 48 to 63 (down is the fourth).
  EXPECT_EQ(etats[FBITI_Down]->Image().pixel(0, 0) & 0xFFFFFF, bande.Image().pixel(48, 0) & 0xFFFFFF);
}

TEST(ImagesPng, BitmapTransparent)
{
  TKVPngImage png;
  png.LoadFromResourceName("CocheCroixRouge");
  TBitmap bitmap;
  // The colour passed in fills the transparent pixels and becomes the bitmap's transparent colour.
  png.InitTransparentBitmap(bitmap, CouleurHex(0xFF00FF));
  EXPECT_EQ(bitmap.Width(), png.Width());
  EXPECT_EQ(bitmap.Height(), png.Height());
  EXPECT_TRUE(bitmap.Transparent());
  EXPECT_EQ(bitmap.TransparentColor(), CouleurHex(0xFF00FF));
  EXPECT_EQ(bitmap.Pixel(0, png.Height() / 2), CouleurHex(0xFF00FF));  // a transparent pixel of the cross
  const TColor centre = bitmap.Pixel(png.Width() / 2, png.Height() / 2);
  // Bounds rather than exact values, since scaling the cross may blend its shades a little.
  EXPECT_GT(RougeDe(centre), 150);
  EXPECT_LT(VertDe(centre), 60);
}

TEST(ImagesPng, BandeDeRemplacement)
{
  // A null target is accepted and does nothing.
  TGestionPngImage::GenericPngLoadFromRessError(nullptr, 10);
  TKVPngImage image;
  TGestionPngImage::GenericPngLoadFromRessError(&image, 10);
  ASSERT_EQ(image.Width(), 60);
  ASSERT_EQ(image.Height(), 10);
  // One colour for each 10-pixel square, written as 0xRRGGBB to match the masked pixels.
  const QRgb couleurs[] = {0xC0DCC0, 0xC0C0C0, 0xA6CAF0, 0x8B0000, 0xADFF2F, 0xFA8072};
  for (int i = 0; i < 6; ++i)
  {
    const QImage& p = image.Image();
    // Within a 10 × 10 square the diagonals are x = y and x + y = 9. The point (1, 5) is on
    // neither, (3, 3) is on the first and (3, 6) on the second.
    EXPECT_EQ(p.pixel(i * 10 + 1, 5) & 0xFFFFFF, couleurs[i]) << i;  // off the diagonals
    EXPECT_EQ(p.pixel(i * 10 + 3, 3) & 0xFFFFFF, 0u) << i;           // top-left to bottom-right
    EXPECT_EQ(p.pixel(i * 10 + 3, 6) & 0xFFFFFF, 0u) << i;           // bottom-left to top-right
  }
}

TEST(ImagesPng, CacheDImages)
{
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TGraphic* coche = cache->GetImage("CocheVerte");
  // The same pointer comes back, so a second request loads nothing new. The cache keeps the
  // picture: the caller gets a plain pointer and does not delete it.
  EXPECT_EQ(cache->GetImage("CocheVerte"), coche);
  EXPECT_EQ(coche->Width(), ScaleToDPI(16));
  TGraphic* absente = cache->GetImage("RienDeTel");
  // A name that cannot be found is remembered too, with its red replacement picture.
  EXPECT_EQ(cache->GetImage("RienDeTel"), absente);
  ASSERT_EQ(absente->Width(), 20);
  EXPECT_EQ(static_cast<TKVPngImage*>(absente)->Image().pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(cache->CleImage("CocheVerte"), "TKVPngImage-#CocheVerte");

  struct Cas
  {
    TRect Marges;
    std::string Titre, Id, Attendu;
  };
  // The margins change order on the way: Rect takes left, top, right, bottom, while CSS wants top,
  // right, bottom, left, so (4, 1, 2, 3) becomes 1px 2px 3px 4px. Quotes in the title are escaped.
  // The two spaces before resourceid are part of the expected text.
  const Cas cas[] = {
      {TRect{}, "", "", "<img  resourceid=\"CocheVerte\"/>"},
      {TRect{}, "dit \"oui\"", "", "<img title=\"dit &quot;oui&quot;\"  resourceid=\"CocheVerte\"/>"},
      {Rect(4, 1, 2, 3), "", "c1",
       "<img id=\"c1\" style=\"margin: 1px 2px 3px 4px;\"  resourceid=\"CocheVerte\"/>"},
  };
  for (const Cas& c : cas) EXPECT_EQ(cache->BaliseHtml("CocheVerte", c.Marges, c.Titre, c.Id), c.Attendu);

  EXPECT_EQ(cache->TexteRemplacement(coche), "X");
  EXPECT_EQ(cache->TexteRemplacement(cache->GetImage("CocheCroixGrise")), "(X)");
  EXPECT_EQ(cache->TexteRemplacement(cache->GetImage("PaletteDesCouleurs")), "Couleur");
  // A replacement picture and a null pointer both give an empty text instead of an error.
  EXPECT_EQ(cache->TexteRemplacement(absente), "");
  EXPECT_EQ(cache->TexteRemplacement(nullptr), "");
  // The text comes first and the image name second; both are strings, so the compiler would not
  // notice a swap.
  cache->EnregistrerTexteRemplacement("[J]", "ImageJaugeInfinie");
  EXPECT_EQ(cache->TexteRemplacement(cache->GetImage("ImageJaugeInfinie")), "[J]");
}

TEST(Redimensionnement, TailleInchangeeEtTransparence)
{
  // The left half is transparent and the right half opaque red. Both colours have the same value
  // premultiplied or not, so setPixel can write them directly.
  QImage source(16, 16, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::transparent);
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) source.setPixel(x, y, qRgba(255, 0, 0, 255));
  TKVPngImage png(source);
  const qint64 cle = png.Image().cacheKey();
  // The same size, or a side of 1 or 0, leaves the picture untouched, down to its cache key.
  for (auto [l, h] : {std::pair{16, 16}, std::pair{1, 40}, std::pair{40, 1}, std::pair{0, 0}})
  {
    RedimensionnerGraphic(png, l, h);
    EXPECT_EQ(png.Image().cacheKey(), cle) << l << "x" << h;
  }
  RedimensionnerGraphic(png, 24, 24);
  ASSERT_EQ(png.Width(), 24);
  const QImage& grand = png.Image();
  EXPECT_EQ(qAlpha(grand.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(grand.pixel(0, 23)), 0);
  EXPECT_EQ(grand.pixel(23, 12), qRgba(255, 0, 0, 255));
  // Premultiplied all the way: no colour without alpha, no dark fringe at the edge.
  for (int x = 0; x < 24; ++x)
  {
    // For this format pixel() returns the stored premultiplied value, hence the qUnpremultiply
    // below before the colour is judged. Pixels with an alpha of 32 or less are skipped, because
    // so few levels make the recovered colour too coarse.
    const QRgb p = grand.pixel(x, 12);
    EXPECT_LE(qRed(p), qAlpha(p) == 0 ? 0 : 255) << x;
    if (qAlpha(p) > 32)
    {
      EXPECT_GE(qRed(qUnpremultiply(p)), 200) << x;
    }
  }

  TBitmap bitmap(10, 10);
  RedimensionnerGraphic(bitmap, 20, 15);
  EXPECT_EQ(bitmap.Width(), 20);
  EXPECT_EQ(bitmap.Height(), 15);
  EXPECT_EQ(bitmap.Image().width(), 20);
}

TEST(Redimensionnement, MessagesErreurWic)
{
  struct Cas
  {
    std::uint32_t Code;
    const char* Nom;
  };
  // Zero and codes outside the table share the "Unknown" text: 0x88982F06, one below a known code,
  // must not be taken for its neighbour.
  const Cas cas[] = {{0x88982F07, "WINCODEC_ERR_UNKNOWNIMAGEFORMAT"},
                     {0, "Unknown WinCodec Error"},
                     {0x8007000E, "WINCODEC_ERR_OUTOFMEMORY"},
                     {0x898, "FACILITY_WINCODEC_ERR"},
                     {0x88982F95, "WINCODEC_ERR_INVALIDPROGRESSIVELEVEL"},
                     {0x88982F06, "Unknown WinCodec Error"}};
  for (const Cas& c : cas)
    EXPECT_EQ(MessageErreurWic(c.Code),
              std::string("Erreur lors de l'utilisation de windowscodecs.dll (ERR ") + c.Nom + ")")
        << std::hex << c.Code;
}

TEST(TraceImages, OptionEteinteEtDoublons)
{
  ASSERT_TRUE(ChargerPoliceVantor());
  TDebuggerListeImage::Reset();
  OptionsLibrairies.EspionStructureKovalin = false;
  TBitmap b(32, 32);
  const TypeInfoChar bug = TypeInfoChar::CreateBasic(C_icon_bug, clBlack, efsNormal, rNormal);
  DrawVantorFontChar(b.Canvas(), Rect(0, 0, 32, 32), bug, 2, 2, clNone);
  ChargerPngRessource("CocheVerte");
  // With the option off, the drawing and the loading above leave all three lists empty.
  for (auto type : {TDebuggerListeImage::dtVantorChar, TDebuggerListeImage::dtPng, TDebuggerListeImage::dtTextBrut})
    EXPECT_EQ(TDebuggerListeImage::Ensemble(type).Count, 0);

  TraceActive trace;
  // A hundred draws of one glyph must leave a single entry.
  for (int i = 0; i < 100; ++i) DrawVantorFontChar(b.Canvas(), Rect(0, 0, 32, 32), bug, 2, 2, clNone);
  // Plain text goes to the dtTextBrut list, so the glyph count checked below stays at 1.
  DrawVantorFontChar(b.Canvas(), Rect(0, 0, 32, 32), TypeInfoChar::CreateBaseString("AB", clBlack, efsNormal), 2, 2,
                     clNone);
  ChargerPngRessource("CocheVerte");
  // An empty name is not recorded, which is why the dtPng count below is 1 and not 2.
  TDebuggerListeImage::TraceImgRessource("");
  const auto glyphes = TDebuggerListeImage::Ensemble(TDebuggerListeImage::dtVantorChar);
  ASSERT_EQ(glyphes.Count, 1);
  EXPECT_EQ(glyphes.GetValue(0), TexteCodeChar(C_icon_bug));
  EXPECT_EQ(TDebuggerListeImage::Ensemble(TDebuggerListeImage::dtTextBrut).Count, 1);
  EXPECT_EQ(TDebuggerListeImage::Ensemble(TDebuggerListeImage::dtPng).Count, 1);
  EXPECT_EQ(TDebuggerListeImage::NomGlyphe(C_icon_bug), "C_icon_bug");
  TDebuggerListeImage::Reset();
  EXPECT_EQ(TDebuggerListeImage::Ensemble(TDebuggerListeImage::dtPng).Count, 0);
}

TEST(PressePapiers, TexteSeulOuImage)
{
  // The caller's factory decides the class of the result, here a PNG picture and further down a
  // bitmap from the same clipboard content.
  auto fabriquePng = [] { return std::unique_ptr<TGraphic>(new TKVPngImage); };
  QGuiApplication::clipboard()->setText(QStringLiteral("pas une image"));
  EXPECT_EQ(TKVClipboard::CreateGraphicFromClipboard(fabriquePng), nullptr);

  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  QGuiApplication::clipboard()->setImage(image);
  auto graphic = TKVClipboard::CreateGraphicFromClipboard(fabriquePng);
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->Width(), 12);
  EXPECT_EQ(static_cast<TKVPngImage*>(graphic.get())->Image().pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
  auto bitmap = TKVClipboard::CreateGraphicFromClipboard([] { return std::unique_ptr<TGraphic>(new TBitmap); });
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(static_cast<TBitmap*>(bitmap.get())->Pixel(3, 3), CouleurHex(0x0000FF));
}

TEST(PressePapiers, ImageTropGrandeRefusee)
{
  // A PNG header announcing 40000 × 40000 pixels (6.4 GB decoded): refused before decoding.
  QImage petite(4, 4, QImage::Format_RGB32);
  petite.fill(Qt::white);
  std::vector<std::uint8_t> octets = EnPngOctets(petite);
  // PNG stores its numbers with the high byte first: 40000 is 0x9C40 and is written as 00 00 9C
  // 40.
  const auto ecrire = [&](int APos, std::uint32_t AValeur) {
    for (int i = 0; i < 4; ++i) octets[APos + i] = static_cast<std::uint8_t>(AValeur >> (24 - 8 * i));
  };
  // Eight signature bytes, four of chunk length and four of chunk type put the width at byte 16
  // and the height at byte 20.
  ecrire(16, 40000);
  ecrire(20, 40000);
  std::uint32_t crc = 0xFFFFFFFF;  // over the chunk's type and data
  // Bytes 12 to 28 are the 4 of the type and the 13 of the header data. The checksum after them
  // has to match the new size, or the picture could be refused as damaged and the size limit would
  // not be tested.
  for (int i = 12; i < 29; ++i)
  {
    crc ^= octets[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  ecrire(29, ~crc);
  // The clipboard takes ownership in setMimeData, so there is no delete here.
  auto* donnees = new QMimeData;
  donnees->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(octets.data()),
                                                          static_cast<int>(octets.size())));
  QGuiApplication::clipboard()->setMimeData(donnees);
  EXPECT_THROW(TKVClipboard::CreateGraphicFromClipboard([] { return std::unique_ptr<TGraphic>(new TKVPngImage); }),
               EImagePressePapiers);
  // The oversized picture must not stay behind for a later test that reads the clipboard.
  QGuiApplication::clipboard()->clear();
}
