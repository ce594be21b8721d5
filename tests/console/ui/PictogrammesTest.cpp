/*
 * Checks the pictogram font from its glyph table up to the widget that shows a glyph. The tests on
 * tables and on the TypeInfoChar record run without the fixture, while the drawing tests go
 * through PolicePictogrammes, which loads the font first. Drawing is judged by pixels: a record is
 * painted on a white bitmap, then exact colours are counted or the box of the ink is measured.
 * Main glyph, superposition and backdrop get different colours, so that a count tells which part
 * was painted. The last tests cover conversions, canvas state and the image control.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <set>

#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontImage.h"
#include "framework/core/CustomFormateurTexte.h"

namespace
{
// QImage::pixel returns 0xAARRGGBB; the mask drops the alpha byte so that the result compares
// directly with a 0xRRGGBB constant.
std::uint32_t CouleurPixelPicto(TBitmap& B, int AX, int AY) { return B.Image().pixel(AX, AY) & 0xFFFFFF; }

// The pixels of exactly that colour (#RRGGBB) inside the rectangle.
int CompterPixelsPicto(TBitmap& B, std::uint32_t ARrggbb, const TRect& AZone)
{
  // Right and Bottom are excluded. The match is exact, so anti-aliased edge pixels, which blend
  // two colours, are not counted; this is why callers ask for a low minimum and not for a glyph's
  // full area.
  int n = 0;
  for (int y = AZone.Top; y < AZone.Bottom; ++y)
    for (int x = AZone.Left; x < AZone.Right; ++x) n += CouleurPixelPicto(B, x, y) == ARrggbb;
  return n;
}

// The box of the pixels that are not the background colour.
TRect BoiteEncrePicto(TBitmap& B, std::uint32_t AFond)
{
  // The box starts inside out, so the first ink pixel sets all four sides. Without ink, Right and
  // Bottom stay at -1, which callers test before using the box. Right and Bottom are exclusive: a
  // single pixel at (3, 5) gives 3, 5, 4, 6.
  TRect r{B.Width(), B.Height(), -1, -1};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (CouleurPixelPicto(B, x, y) != AFond)
      {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

class PolicePictogrammes : public ::testing::Test
{
protected:
  // Runs once, before the first test of the suite; the font then stays registered with the
  // application for the drawing tests.
  static void SetUpTestSuite() { ASSERT_TRUE(ChargerPoliceVantor()); }

  // A white 64 × 64 bitmap with the pictogram drawn in the whole of it.
  std::unique_ptr<TBitmap> Dessin(const TypeInfoChar& AInfo, TColor AFondSuperposition = clNone)
  {
    auto b = std::make_unique<TBitmap>(64, 64);
    b->Canvas().Brush().Color = clWhite;
    b->Canvas().FillRect(Rect(0, 0, 64, 64));
    DrawVantorFontChar(b->Canvas(), Rect(0, 0, 64, 64), AInfo, 2, 2, AFondSuperposition);
    return b;
  }
};
}  // namespace

TEST(TableGlyphes, DeuxPlagesEtNoms)
{
  // The first range has no hole: 0xE900 to 0xEA4A is 0x14A + 1 = 331 codes. The second holds 226
  // codes with gaps, and 331 + 226 gives the 557 entries.
  const auto glyphes = GlyphesPictogramme();
  ASSERT_EQ(glyphes.size(), 557u);
  // A set keeps one copy of equal names, so a final size of 557 proves that no name is used twice.
  std::set<std::string_view> noms;
  int internes = 0, generaux = 0;
  for (std::size_t i = 0; i < glyphes.size(); ++i)
  {
    const TypeGlyphePictogramme& g = glyphes[i];
    EXPECT_TRUE(g.Nom.starts_with("C_icon_")) << g.Nom;
    noms.insert(g.Nom);
    if (g.Code >= 0xE900 && g.Code <= 0xEA4A)
    {
      // The count of codes seen so far is the offset the next one must have: after two entries the
      // third must be 0xE902. The message names the glyph that follows a gap.
      EXPECT_EQ(g.Code, 0xE900 + internes) << "trou avant " << g.Nom;
      ++internes;
    }
    else
    {
      EXPECT_TRUE(g.Code >= 0xF000 && g.Code <= 0xF2D4) << g.Nom;
      ++generaux;
    }
    // The first entry has no predecessor, and i - 1 would wrap around on an unsigned index. The
    // strict comparison requires ascending order and rules out duplicate codes.
    if (i > 0)
    {
      EXPECT_LT(glyphes[i - 1].Code, g.Code);
    }
  }
  EXPECT_EQ(internes, 331);
  EXPECT_EQ(generaux, 226);
  EXPECT_EQ(noms.size(), 557u);

  // The cases take both ends of the first range, the codes just outside it (0xE8FF and 0xEA4B),
  // the last code of the second range, a hole inside that range (0xF012) and a plain letter. A
  // code without a glyph gives an empty name.
  const struct
  {
    TypeCodeChar Code;
    std::string_view Nom;
  } cas[] = {{0xE900, "C_icon_observation_attention_parents"}, {0xEA4A, "C_icon_stop_harcelement"},
             {0xF188, "C_icon_bug"},  {0xF00C, "C_icon_ok"}, {0xF2D4, "C_icon_uniF2D4"},
             {0xF012, ""}, {0xE8FF, ""}, {0xEA4B, ""}, {0x0041, ""}};
  for (const auto& c : cas) EXPECT_EQ(NomGlyphePictogramme(c.Code), c.Nom) << std::hex << int(c.Code);
  EXPECT_EQ(C_icon_bug, 0xF188);
}

TEST_F(PolicePictogrammes, ChaqueCodeAUnGlyphe)
{
  EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Vantor-Font")));
  QFont police(QStringLiteral("Vantor-Font"));
  police.setPixelSize(32);
  // Qt may substitute another font when a family is unavailable. The raw font is the one really
  // chosen, so its family name is checked before its characters are.
  const QRawFont brute = QRawFont::fromFont(police);
  ASSERT_TRUE(brute.isValid());
  EXPECT_EQ(brute.familyName(), QStringLiteral("Vantor-Font"));
  for (const TypeGlyphePictogramme& g : GlyphesPictogramme())
    EXPECT_TRUE(brute.supportsCharacter(QChar(g.Code))) << g.Nom;
  EXPECT_TRUE(ChargerPoliceVantor());  // a second call registers nothing more
}

TEST(InfoChar, EgaliteEtSuperposition)
{
  const TypeInfoChar base = TypeInfoChar::CreateFull(C_icon_user, fsLock, SUP_VALIGN_BAS, fcBlue, efsNormal);
  // The three fields changed here, background, ratio and hint, take no part in equality.
  TypeInfoChar autre = base;
  autre.BkgColor = clWhite;
  autre.FRatio = rPetit;
  autre.HintCommentaire = "bulle";
  EXPECT_EQ(base, autre);
  // Each function changes one field that equality must take into account. It is applied to a fresh
  // copy of base, so an inequality can come from that field alone.
  for (auto modifier : std::initializer_list<void (*)(TypeInfoChar&)>{
           [](TypeInfoChar& I) { I.FCodeChar = C_icon_ok; }, [](TypeInfoChar& I) { I.FSupVAlign = 0; },
           [](TypeInfoChar& I) { I.FSuperpositionText = "a"; }, [](TypeInfoChar& I) { I.FVantorString = "ab"; },
           [](TypeInfoChar& I) { I.FontColor = clWhite; }, [](TypeInfoChar& I) { I.SuperposClr = fcRed; },
           [](TypeInfoChar& I) { I.PictoState = efsDown; }, [](TypeInfoChar& I) { I.FSuperposition = fsDelete; }})
  {
    TypeInfoChar m = base;
    modifier(m);
    EXPECT_NE(base, m);
  }

  struct Cas
  {
    TypeVantorFontSuperposition Kind;
    TypeVantorFontColor Couleur;
    std::uint8_t Align;
    bool Change;
    TypeVantorFontColor CouleurApres;
  };
  // The result is true when the kind, the alignment or a colour other than fcNone differs from the
  // record. In the fourth row the kind changes while fcNone is passed: the call reports a change,
  // yet the colour stays fcBlue.
  const Cas cas[] = {
      {fsLock, fcNone, SUP_VALIGN_BAS, false, fcBlue},   // fcNone keeps the colour and is no change
      {fsLock, fcBlue, SUP_VALIGN_BAS, false, fcBlue},
      {fsLock, fcRed, SUP_VALIGN_BAS, true, fcRed},
      {fsDelete, fcNone, SUP_VALIGN_BAS, true, fcBlue},
      {fsLock, fcNone, SUP_VALIGN_HAUT, true, fcBlue},
  };
  for (const Cas& c : cas)
  {
    TypeInfoChar i = base;
    EXPECT_EQ(i.UpdateSuperposition(c.Kind, c.Couleur, c.Align), c.Change) << int(c.Kind) << int(c.Couleur);
    EXPECT_EQ(i.FSuperposition, c.Kind);
    EXPECT_EQ(i.FSupVAlign, c.Align);
    EXPECT_EQ(i.SuperposClr, c.CouleurApres);
  }

  EXPECT_FALSE(TypeInfoChar::Empty().Initialized());
  EXPECT_TRUE(TypeInfoChar::CreateBaseString("AB", clNone, efsNormal).Initialized());
  // The code is returned as UTF-8: 0xF188 splits into the bit groups 1111, 000110 and 001000,
  // which give the bytes EF, 86 and 88.
  EXPECT_EQ(TypeInfoChar::CreateBasic(0xF188, clNone, efsNormal, rNormal).CharsString(), "\xEF\x86\x88");
  EXPECT_EQ(NomValeurEnum(fsPartage), "fsPartage");
  EXPECT_EQ(NomValeurEnum(fsLock), "fsLock");
}

TEST(InfoChar, CouleursEtGlyphesDesSuperpositions)
{
  struct Cas
  {
    TypeVantorFontColor Couleur;
    TypeVantorFontState Etat;
    std::uint32_t Attendu;
  };
  // The colour depends on both the kind and the state: red has one shade when normal, a paler one
  // when down, and becomes 0xC5C5C5 when disabled. In the normal state fcNone and fcBaseColor
  // share the same dark grey.
  const Cas cas[] = {
      {fcRed, efsNormal, 0xDC001E},   {fcRed, efsDown, 0xF58B91},   {fcGreen, efsNormal, 0x008000},
      {fcBlue, efsDown, 0x87CEFA},    {fcOrange, efsNormal, 0xFFA500}, {fcGrayed, efsDown, 0xD9DBDC},
      {fcNone, efsNormal, 0x4B4B4B},  {fcNone, efsDown, 0xFFFFFF},  {fcRed, efsDisabled, 0xC5C5C5},
      {fcBaseColor, efsNormal, 0x4B4B4B},
  };
  for (const Cas& c : cas) EXPECT_EQ(CouleurPictogramme(c.Couleur, c.Etat), CouleurHex(c.Attendu)) << int(c.Couleur);

  // Code 0 means that there is no glyph to superpose. Two kinds may share a glyph, as the partial
  // and full checks do.
  EXPECT_EQ(GlypheSuperposition(fsNone), 0);
  EXPECT_EQ(GlypheSuperposition(fsCheckPartial), GlypheSuperposition(fsCheckAll));
  EXPECT_EQ(GlypheSuperposition(fsPartage), 0xE970);
  EXPECT_EQ(FondSuperposition(fsVS), fspRectangle);
  EXPECT_EQ(FondSuperposition(fsCheckAll), fspAucun);
  EXPECT_EQ(FondSuperposition(fsLock), fspEllipse);
  // Every superposed glyph is in the font's table.
  for (int k = 1; k < NOMBRE_SUPERPOSITIONS; ++k)
    EXPECT_FALSE(NomGlyphePictogramme(GlypheSuperposition(static_cast<TypeVantorFontSuperposition>(k))).empty()) << k;

  // With no colour asked, fsCheckAll still counts as coloured because it has one of its own, while
  // fsLock does not.
  EXPECT_TRUE(SuperpositionColoree(TypeInfoChar::CreateFull(C_icon_user, fsCheckAll, 0, fcNone, efsNormal)));
  EXPECT_FALSE(SuperpositionColoree(TypeInfoChar::CreateFull(C_icon_user, fsLock, 0, fcNone, efsNormal)));
  // Having bytes above 0x7F is not enough: C3 A9 is an ordinary accented letter, whereas EF 86 88
  // encodes 0xF188, a code of the table.
  EXPECT_TRUE(ContientGlyphePictogramme("a\xEF\x86\x88"));
  EXPECT_FALSE(ContientGlyphePictogramme("AB\xC3\xA9"));
}

TEST_F(PolicePictogrammes, CouleurDeLaSuperposition)
{
  // fsCheckAll is green whatever colour is asked; with fcBaseColor it takes the main glyph's.
  TypeInfoChar coche = TypeInfoChar::CreateFull(C_icon_user, fsCheckAll, SUP_VALIGN_BAS, fcRed, efsNormal);
  // Blue for the main glyph keeps it apart from the green expected of the superposition and from
  // the red that was asked for and must not appear.
  coche.FontColor = CouleurHex(0x0000FF);
  auto b = Dessin(coche);
  const TRect tout = Rect(0, 0, 64, 64);
  EXPECT_GT(CompterPixelsPicto(*b, 0x008000, tout), 10);
  EXPECT_EQ(CompterPixelsPicto(*b, 0xDC001E, tout), 0);
  EXPECT_GT(CompterPixelsPicto(*b, 0x0000FF, tout), 50);

  TypeInfoChar base = coche;
  base.SuperposClr = fcBaseColor;
  auto bb = Dessin(base);
  EXPECT_EQ(CompterPixelsPicto(*bb, 0x008000, tout), 0);
  // With fcBaseColor both parts are blue and a single count cannot separate them. The same record
  // is therefore drawn without its superposition, and the full drawing must have over 10 more blue
  // pixels.
  TypeInfoChar seul = base;
  seul.FSuperposition = fsNone;
  auto bs = Dessin(seul);
  EXPECT_GT(CompterPixelsPicto(*bb, 0x0000FF, tout), CompterPixelsPicto(*bs, 0x0000FF, tout) + 10);

  // Disabled: the superposition greyed whatever its colour, the main glyph unchanged.
  for (TypeVantorFontColor c : {fcRed, fcGreen, fcBaseColor})
  {
    // The state is part of the record, yet it greys the superposition alone: FontColor must still
    // show as pure blue in the main glyph.
    TypeInfoChar grise = TypeInfoChar::CreateFull(C_icon_user, fsAjouter, SUP_VALIGN_BAS, c, efsDisabled);
    grise.FontColor = CouleurHex(0x0000FF);
    auto bg = Dessin(grise);
    EXPECT_GT(CompterPixelsPicto(*bg, 0xC5C5C5, tout), 10) << int(c);
    EXPECT_GT(CompterPixelsPicto(*bg, 0x0000FF, tout), 50) << int(c);
  }

  // Down, no colour of its own: white, here over a black background.
  TypeInfoChar enfonce = TypeInfoChar::CreateFull(C_icon_user, fsAjouter, SUP_VALIGN_BAS, fcNone, efsDown);
  enfonce.FontColor = CouleurHex(0x0000FF);
  enfonce.BkgColor = clBlack;
  auto be = Dessin(enfonce);
  EXPECT_GT(CompterPixelsPicto(*be, 0xFFFFFF, tout), 10);
}

TEST_F(PolicePictogrammes, TexteSuperposeSurRectangleADroite)
{
  TypeInfoChar info = TypeInfoChar::CreateFullSupText(C_icon_user, "2", SUP_VALIGN_BAS, fcRed, efsNormal);
  info.FontColor = clBlack;
  // Measuring uses a bitmap of its own, so it leaves no trace on the picture examined below.
  TBitmap mesure(64, 64);
  const TRect boite = MesurerVantorFontChar(mesure.Canvas(), Rect(0, 0, 64, 64), info);
  auto b = Dessin(info, CouleurHex(0xFFFF00));
  // Yellow is used by nothing else in this drawing, so the box of the yellow pixels is the box of
  // the backdrop.
  const TRect jaune = [&] {
    TRect r{64, 64, -1, -1};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (CouleurPixelPicto(*b, x, y) == 0xFFFF00)
        {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }();
  // The checks below read a pixel at the box's corner, which makes sense only if some yellow was
  // found.
  ASSERT_GT(jaune.Right, 0) << "pas de fond rectangulaire";
  // Centred in 64: the main box starts at (64 - its width) / 2; the backdrop is in its right half, at the bottom.
  const std::int32_t gauche = (64 - boite.Width() + 1) / 2;
  EXPECT_GE(jaune.Left, gauche + boite.Width() / 2 - 2);
  EXPECT_GE(jaune.Bottom, 64 - 2);
  EXPECT_GT(CompterPixelsPicto(*b, 0xDC001E, jaune), 3);
  // A rectangle: its corners are filled (an ellipse would leave them white).
  EXPECT_EQ(CouleurPixelPicto(*b, jaune.Left, jaune.Top), 0xFFFF00u);
}

TEST_F(PolicePictogrammes, MotRempliLaBoiteParSonEncre)
{
  // The zones are moderately wide, very wide and upright, so that the height limits the word in
  // some and the width in others.
  for (const TRect zone : {Rect(0, 0, 60, 40), Rect(0, 0, 120, 30), Rect(0, 0, 30, 50)})
  {
    TBitmap b(zone.Width(), zone.Height());
    b.Canvas().Brush().Color = clWhite;
    b.Canvas().FillRect(zone);
    DrawVantorFontChar(b.Canvas(), zone, TypeInfoChar::CreateBaseString("AB", clBlack, efsNormal), 0, 0, clNone);
    const TRect encre = BoiteEncrePicto(b, 0xFFFFFF);
    ASSERT_GT(encre.Right, 0);
    // The ink fills the height, or the width when the word is wider than the box allows.
    const bool remplit = encre.Height() >= zone.Height() - 3 || encre.Width() >= zone.Width() - 3;
    EXPECT_TRUE(remplit) << encre.Width() << "x" << encre.Height() << " dans " << zone.Width() << "x" << zone.Height();
    EXPECT_LE(encre.Right, zone.Right);
    EXPECT_LE(encre.Bottom, zone.Bottom);
  }
}

TEST_F(PolicePictogrammes, ConversionsPngEtHtml)
{
  const TypeInfoChar info = TypeInfoChar::CreateBasic(C_icon_bug, clNone, efsNormal, rNormal);
  // An empty record is not an error: it gives a null picture and an empty string, so callers must
  // test the pointer before using it.
  EXPECT_EQ(PictogrammeEnPng(TSize{32, 32}, TypeInfoChar::Empty(), true, clBlack), nullptr);
  EXPECT_EQ(PictogrammeEnHtml(24, TypeInfoChar::Empty(), clBlack), "");
  auto png = PictogrammeEnPng(TSize{32, 32}, info, true, CouleurHex(0x008000));
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Height(), 32);
  EXPECT_GT(png->Width(), 16);
  EXPECT_LE(png->Width(), 32);
  EXPECT_EQ(qAlpha(png->Image().pixel(0, 0)), 0);  // white made transparent

  const std::string html = PictogrammeEnHtml(24, info, clBlack);
  const std::string debut = "<img  src=\"data:image/png;base64,";
  ASSERT_TRUE(html.starts_with(debut)) << html.substr(0, 40);
  TBytes octets;
  // What follows the prefix is the base64 data and then the three characters that close the
  // attribute and the tag; they are cut off because they are not part of the data.
  ASSERT_TRUE(DecoderBase64(html.substr(debut.size(), html.size() - debut.size() - 3), octets));
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(octets.data(), static_cast<int>(octets.size()), "PNG"));
  EXPECT_EQ(relue.height(), 24);

  // The colour passed is both painted as the background and declared transparent, which is why the
  // corner pixel must have exactly that value.
  auto bitmap = BitmapPictogramme(info, TSize{20, 20}, CouleurHex(0xFF00FF));
  EXPECT_TRUE(bitmap->Transparent());
  EXPECT_EQ(bitmap->TransparentColor(), CouleurHex(0xFF00FF));
  EXPECT_EQ(CouleurPixelPicto(*bitmap, 0, 0), 0xFF00FFu);
}

TEST_F(PolicePictogrammes, ChaqueRoutineRendLeCanvas)
{
  TBitmap b(48, 48);
  TCanvas& c = b.Canvas();
  // Unusual values are set on purpose: a routine that put back defaults instead of the caller's
  // settings would be noticed.
  c.Font().SetName("Liberation Serif");
  c.Font().SetHeight(-13);
  c.Font().SetStyle(fsItalic);
  c.Font().SetColor(CouleurHex(0x123456));
  c.Pen().Color = CouleurHex(0x654321);
  c.Brush().Color = CouleurHex(0xABCDEF);
  c.Brush().Style = bsSolid;
  // These are copies, not references, so they keep the initial state while the routines work on
  // the canvas.
  const TFont police = c.Font();
  const TPen crayon = c.Pen();
  const TBrush pinceau = c.Brush();
  TypeInfoChar info = TypeInfoChar::CreateFull(C_icon_user, fsLock, SUP_VALIGN_BAS, fcBlue, efsNormal);
  info.FontColor = CouleurHex(0xFF0000);
  TypeInfoChar mot = TypeInfoChar::CreateFullSupText(C_icon_user, "ab", SUP_VALIGN_HAUT, fcRed, efsDown);
  const TRect r = Rect(0, 0, 48, 48);
  const std::function<void()> routines[] = {
      [&] { DrawVantorFontChar(c, r, info, 2, 2, clNone); },
      [&] { DrawVantorFontChar(c, r, mot, 1, 1, CouleurHex(0xFFFF00)); },
      [&] { DrawVantorFontChar(c, r, TypeInfoChar::CreateBaseString("AB", clNone, efsNormal), 0, 0, clNone); },
      [&] { MesurerVantorFontChar(c, r, info); },
      [&] { DrawVantorFontCode(c, r, "\xEF\x86\x88", 2, 2, fsCheckAll, fcNone, 1, efsNormal, clNone, clWhite); },
      [&] {
        TSize t{30, 30};
        AjusterHauteurPictogramme(c, t, "\xEF\x86\x88");
        c.Font().SetStyle(police.Style());  // the style is the one thing it keeps set
      },
      [&] {
        DrawVantorFontCharInShape(c, r, info, csCircle, TCtrlColors::CreateMulti(clBlack, clWhite, clBlack), sRemplie,
                                  pLisere, false, true);
      },
  };
  // The canvas is not reset between routines, so one that leaves a change also makes the following
  // ones fail; the first number reported is the one to look at.
  int n = 0;
  for (const auto& routine : routines)
  {
    routine();
    EXPECT_EQ(c.Font(), police) << "routine " << n;
    EXPECT_EQ(c.Pen(), crayon) << "routine " << n;
    EXPECT_EQ(c.Brush(), pinceau) << "routine " << n;
    ++n;
  }
}

TEST_F(PolicePictogrammes, ControleImage)
{
  TKVVantorFontImage image;
  EXPECT_EQ(image.InfoChar().FCodeChar, 0xF188);
  EXPECT_EQ(image.InfoChar().FontColor, clNone);
  EXPECT_EQ(image.InfoChar().PictoState, efsNormal);
  EXPECT_EQ(image.InfoChar().FRatio, rNormal);
  EXPECT_EQ(image.VerticalAlignment(), 2);
  image.resize(40, 40);
  image.SetGlyphSize(20);
  // The scale is a fraction, new over old: 20 × 3 / 2 = 30.
  image.ChangeScale(3, 2);
  EXPECT_EQ(image.GlyphSize(), 30);
  image.SetCodeChar(C_icon_ok, clBlack);
  image.SetEncadre(true);
  const QImage rendu = image.grab().toImage();
  ASSERT_FALSE(rendu.isNull());
  int sombres = 0;
  for (int y = 0; y < rendu.height(); ++y)
    for (int x = 0; x < rendu.width(); ++x) sombres += qGray(rendu.pixel(x, y)) < 60;
  EXPECT_GT(sombres, 20);
  // Disabled, the stored record keeps its state.
  image.setEnabled(false);
  // Painting while disabled must not write the disabled state into the record, or the control
  // would stay grey once enabled again.
  image.grab();
  EXPECT_EQ(image.InfoChar().PictoState, efsNormal);
}
