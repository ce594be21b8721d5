#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "console/ui/draw/KVMetafichier.h"
#include "framework/core/OctetsLE.h"
#include "tests/console/ui/MetafichiersEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
using namespace metafichiers_essai;

// The picture drawn at (0, 0) onto a white bitmap of its size (ARatio device pixels to one).
QImage Dessiner(TMetafichier& AMetafichier, double ARatio = 1.0)
{
  TBitmap b(AMetafichier.Width(), AMetafichier.Height(), ARatio);
  b.Canvas().Draw(0, 0, AMetafichier);
  return b.Image().copy();
}

std::uint32_t Rgb(std::uint32_t ACouleurGdi)
{
  return (ACouleurGdi & 0xFF) << 16 | (ACouleurGdi & 0xFF00) | (ACouleurGdi >> 16 & 0xFF);
}

std::vector<std::uint8_t> Corpus(const char* ANom)
{
  std::ifstream f(std::string(KV_CORPUS_METAFICHIERS) + "/" + ANom, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The two halves of Wmf() outlined by a solid black pen APlume logical units wide.
std::vector<std::uint8_t> WmfAPlume(std::int32_t APlume)
{
  Octets r;
  EnregistrementWmf(r, 0x020B, {0, 0});         // SetWindowOrg
  EnregistrementWmf(r, 0x020C, {20, 40});       // SetWindowExt
  EnregistrementWmf(r, 0x02FA, {0, APlume, 0, 0, 0});  // CreatePenIndirect PS_SOLID
  EnregistrementWmf(r, 0x012D, {0});
  for (const auto& [couleur, gauche] : {std::pair{Rouge, 0}, std::pair{Bleu, 20}})
  {
    EnregistrementWmf(r, 0x02FC, {0, static_cast<std::int32_t>(couleur & 0xFFFF), static_cast<std::int32_t>(couleur >> 16), 0});
    EnregistrementWmf(r, 0x012D, {1});
    EnregistrementWmf(r, 0x041B, {20, gauche + 20, 0, gauche});  // Rectangle (bottom, right, top, left)
    EnregistrementWmf(r, 0x01F0, {1});
  }
  EnregistrementWmf(r, 0x0000, {});
  return WmfPlacable(40, 20, r);
}

std::string Refus(const std::vector<std::uint8_t>& AOctets)
{
  TMetafichier m;
  try
  {
    m.LoadFromBytes(AOctets);
  }
  catch (const EInvalidGraphic& e)
  {
    return e.Message();
  }
  return "(accepté)";
}
}  // namespace

TEST(Metafichier, WmfEtEmfDessinesASaTaille)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint8_t> Octets;
    bool Enhanced;
    std::int32_t Largeur, Hauteur;
    std::uint32_t Gauche, Droite;
  };
  const Cas cas[] = {
      {"WMF placable", Wmf(), false, 40, 20, Rouge, Bleu},
      {"WMF placable 120 × 30", Wmf(120, 30, Bleu, Rouge), false, 120, 30, Bleu, Rouge},
      {"EMF", Emf(), true, 40, 20, Vert, Magenta},
      {"EMF 90 × 60", Emf(90, 60, Magenta, Vert), true, 90, 60, Magenta, Vert},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TMetafichier m;
    m.LoadFromBytes(c.Octets);
    EXPECT_EQ(m.Enhanced(), c.Enhanced);
    ASSERT_EQ(m.Width(), c.Largeur);
    ASSERT_EQ(m.Height(), c.Hauteur);
    for (const double ratio : {1.0, 2.0})
    {
      SCOPED_TRACE(ratio);
      const QImage image = Dessiner(m, ratio);
      ASSERT_EQ(image.width(), static_cast<int>(c.Largeur * ratio));
      // A quarter in from each side: the two halves, at the picture's full density.
      const int y = image.height() / 2;
      EXPECT_EQ(image.pixel(image.width() / 4, y) & 0xFFFFFF, Rgb(c.Gauche));
      EXPECT_EQ(image.pixel(image.width() * 3 / 4, y) & 0xFFFFFF, Rgb(c.Droite));
      EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2) & 0xFFFFFF, Rgb(c.Droite));
    }
  }
}

TEST(Metafichier, WmfSansEnTetePlacableALEtendueDeSonDessin)
{
  TMetafichier m;
  m.LoadFromBytes(WmfSansEnTetePlacable());
  ASSERT_FALSE(m.Empty());
  EXPECT_FALSE(m.Enhanced());
  EXPECT_NEAR(static_cast<double>(m.Width()) / m.Height(), 2.0, 0.2);
  const QImage image = Dessiner(m);
  EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2) & 0xFFFFFF, Rgb(Rouge));
  EXPECT_EQ(image.pixel(image.width() * 3 / 4, image.height() / 2) & 0xFFFFFF, Rgb(Bleu));
}

TEST(Metafichier, EtireSurLeRectangle)
{
  TMetafichier m;
  m.LoadFromBytes(Wmf());
  TBitmap b(100, 100);
  b.Canvas().StretchDraw(Rect(10, 10, 90, 50), m);
  EXPECT_EQ(b.Pixel(12, 30), CouleurHex(0xFF0000));
  EXPECT_EQ(b.Pixel(85, 30), CouleurHex(0x0000FF));
  EXPECT_EQ(b.Pixel(50, 60), clWhite);
}

TEST(Metafichier, RefusesAvecLaRaison)
{
  std::vector<std::uint8_t> emfTronque = Emf();
  emfTronque.resize(emfTronque.size() - 40);  // inside the second rectangle
  std::vector<std::uint8_t> wmfTronque = Wmf();
  wmfTronque.resize(wmfTronque.size() - 20);  // inside the second rectangle
  std::vector<std::uint8_t> sansPouce = Wmf();
  sansPouce[14] = sansPouce[15] = 0;
  std::vector<std::uint8_t> enregistrementNul = Wmf();
  for (int i = 40; i < 44; ++i) enregistrementNul[i] = 0;  // the first record's size
  // A description said to lie past the header.
  std::vector<std::uint8_t> description = Emf();
  EcrireU32LE(description.data() + 60, 5);
  EcrireU32LE(description.data() + 64, 0x10000);
  // A polygon of 1,000 points in a record of two: libuemf finds it inconsistent.
  std::vector<std::uint8_t> polygone = Emf();
  const std::vector<std::uint8_t> fin(polygone.end() - 20, polygone.end());
  polygone.resize(polygone.size() - 20);
  for (std::uint32_t v : {86u, 36u, 0u, 0u, 10u, 10u, 1000u, 0u, 0x000A000Au}) AjouterU32LE(polygone, v);
  polygone.insert(polygone.end(), fin.begin(), fin.end());
  std::vector<std::uint8_t> inconnu = Emf();
  inconnu[88] = 200;  // the second record's type
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint8_t> Octets;
    const char* Message;
  };
  const Cas cas[] = {
      {"trois octets nuls", {0, 0, 0}, "Métafichier illisible : ni WMF ni EMF"},
      {"un PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "Métafichier illisible : ni WMF ni EMF"},
      {"EMF sans fin", Emf(40, 20, Vert, Magenta, false), "Métafichier illisible : EMF sans enregistrement de fin"},
      {"EMF tronqué", emfTronque, "Métafichier illisible : enregistrement EMF 9 hors des données"},
      {"WMF sans fin", Wmf(40, 20, Rouge, Bleu, 0, false), "Métafichier illisible : WMF sans enregistrement de fin"},
      {"WMF tronqué", wmfTronque, "Métafichier illisible : enregistrement WMF 11 hors des données"},
      {"WMF d'enregistrement nul", enregistrementNul, "Métafichier illisible : enregistrement WMF 1 hors des données"},
      {"WMF sans unités par pouce", sansPouce, "Métafichier illisible : WMF sans unités par pouce"},
      {"EMF de description hors de l'en-tête", description, "Métafichier illisible : en-tête EMF invalide"},
      {"EMF de polygone incohérent", polygone, "Métafichier illisible : enregistrement EMF 11 incohérent"},
      {"EMF d'enregistrement inconnu", inconnu, "Métafichier illisible : enregistrement EMF 2 de type inconnu"},
      {"WMF de trop d'enregistrements", Wmf(40, 20, Rouge, Bleu, MetafichierEnregistrementsMax),
       "Métafichier illisible : plus de 100000 enregistrements"},
  };
  for (const Cas& c : cas) EXPECT_EQ(Refus(c.Octets), c.Message) << c.Nom;

  // The limits themselves are accepted (the drawing has 13 records of its own).
  EXPECT_EQ(Refus(Wmf(40, 20, Rouge, Bleu, MetafichierEnregistrementsMax - 13)), "(accepté)");
  EXPECT_EQ(Refus(Emf(MetafichierCoteMax, 10)), "(accepté)");

  // A refused metafile leaves the picture as it was.
  TMetafichier m;
  m.LoadFromBytes(Emf());
  EXPECT_THROW(m.LoadFromBytes(Wmf(40, 20, Rouge, Bleu, 0, false)), EInvalidGraphic);
  EXPECT_TRUE(m.Enhanced());
  EXPECT_EQ(m.Width(), 40);
  EXPECT_EQ(Dessiner(m).pixel(5, 10) & 0xFFFFFF, 0x00FF00u);
}

// Past the bound on a side, a picture is drawn smaller at the same proportions, not refused.
TEST(Metafichier, PlusGrandQueLaBorneReduit)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint8_t> Octets;
    std::int32_t Largeur, Hauteur;
    std::uint32_t Gauche, Droite;  // the colours a quarter in from each side
  };
  const Cas cas[] = {
      {"EMF 5000 × 40", Emf(5000, 40), MetafichierCoteMax, 33, Vert, Magenta},
      {"WMF 300 × 30000", Wmf(300, 30000), 41, MetafichierCoteMax, Rouge, Bleu},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TMetafichier m;
    m.LoadFromBytes(c.Octets);
    EXPECT_EQ(m.Width(), c.Largeur);
    EXPECT_EQ(m.Height(), c.Hauteur);
    const QImage image = Dessiner(m);
    const int y = image.height() / 2;
    EXPECT_EQ(image.pixel(image.width() / 4, y) & 0xFFFFFF, Rgb(c.Gauche));
    EXPECT_EQ(image.pixel(image.width() * 3 / 4, y) & 0xFFFFFF, Rgb(c.Droite));
  }
}

TEST(Metafichier, CadreNulSansDessin)
{
  for (const auto& octets : {Emf(0, 20), Wmf(40, 0)})
  {
    TMetafichier m;
    m.LoadFromBytes(octets);
    EXPECT_TRUE(m.Empty());
    TBitmap b(10, 10);
    b.Canvas().StretchDraw(Rect(0, 0, 10, 10), m);
    EXPECT_EQ(b.Pixel(5, 5), clWhite);
  }
}

// Claims of the header that the players would trust are not handed to them: a WMF's largest
// record, by which libwmf allocates (4 GB claimed, loaded within 1 GB more address space);
// an EMF's description offset without a description is never followed.
TEST(Metafichier, AnnoncesDeLEnTeteNonCrues)
{
  std::vector<std::uint8_t> description = Emf();
  EcrireU32LE(description.data() + 64, 0x10000);
  TMetafichier emf;
  emf.LoadFromBytes(description);
  EXPECT_EQ(Dessiner(emf).pixel(5, 10) & 0xFFFFFF, 0x00FF00u);

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  std::vector<std::uint8_t> wmf = Wmf();
  EcrireU32LE(wmf.data() + 22 + 12, 0x7FFFFFFF);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto charger = [&]
  {
    // The process's address space now, in pages, and 1 GB more.
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limite = pages * 4096 + (rlim_t{1} << 30);
    const rlimit r{limite, limite};
    ::setrlimit(RLIMIT_AS, &r);
    TMetafichier m;
    try
    {
      m.LoadFromBytes(wmf);
    }
    catch (const EInvalidGraphic& e)
    {
      std::fprintf(stderr, "%s\n", e.Message().c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    // Without the exit handlers: the tests' Qt application is not to be destroyed here.
    std::_Exit((Dessiner(m).pixel(5, 10) & 0xFFFFFF) == 0xFF0000u ? 0 : 2);
  };
  EXPECT_EXIT(charger(), ::testing::ExitedWithCode(0), "");
#endif
}

// libuemf stays out of the process's global scope, where its wmf_free would stand in for
// libwmf's: once an EMF is read its symbols are still not the process's, and wmf_free is
// libwmf's own.
TEST(Metafichier, LibuemfHorsDeLaPorteeGlobale)
{
  TMetafichier m;
  m.LoadFromBytes(Emf());
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "U_emf_record_safe"), nullptr);
  m.LoadFromBytes(Wmf());
  void* liberer = dlsym(RTLD_DEFAULT, "wmf_free");
  ASSERT_NE(liberer, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(liberer, &info), 0);
  EXPECT_NE(std::string(info.dli_fname).find("libwmflite"), std::string::npos) << info.dli_fname;
}

// libwmf's raster device clips nothing: the work of a drawing is what it would cover, and a
// picture that would cost more than the budget at its own size is refused at load, before
// anything is played. The fuzzer's two pens 18,254 and 12,383 units wide took a minute each
// to stamp their nib along two small rectangles; a line made 1,000 times longer by the
// window and viewport, a filled rectangle far outside the frame, the same.
TEST(Metafichier, DessinTropCouteuxRefuse)
{
  const auto wmf100 = [](const std::function<void(Octets&)>& AEnregistrements)
  {
    Octets r;
    AEnregistrements(r);
    EnregistrementWmf(r, 0x0000, {});
    return WmfPlacable(100, 100, r);
  };
  const auto ligne = wmf100([](Octets& r)
  {
    EnregistrementWmf(r, 0x0103, {8});            // SetMapMode MM_ANISOTROPIC
    EnregistrementWmf(r, 0x020C, {1, 1});         // SetWindowExt
    EnregistrementWmf(r, 0x020E, {1000, 1000});   // SetViewportExt
    EnregistrementWmf(r, 0x0214, {0, 0});         // MoveTo
    EnregistrementWmf(r, 0x0213, {30000, 30000});  // LineTo
  });
  const auto rectangle = wmf100([](Octets& r)
  {
    EnregistrementWmf(r, 0x020C, {100, 100});
    EnregistrementWmf(r, 0x02FC, {0, 0xFF, 0, 0});  // CreateBrushIndirect BS_SOLID
    EnregistrementWmf(r, 0x012D, {0});
    EnregistrementWmf(r, 0x041B, {30000, 30000, -30000, -30000});
  });
  const std::string refus = "Métafichier refusé : dessin trop coûteux (plus de ";
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint8_t> Octets;
    const char* Millions;  // of pixel writes at its size
  };
  const Cas cas[] = {
      {"plume géante, un rectangle", Corpus("wmf-plume-geante-rectangle"), "38"},
      {"plume géante, deux rectangles", Corpus("wmf-plume-geante-deux-rectangles"), "38"},
      {"ligne agrandie par la fenêtre", ligne, "34"},
      {"rectangle plein hors du cadre", rectangle, "34"},
      // The fuzzer's EMF: a pen 1,850 pixels wide drawn to a point a billion units away.
      {"plume large vers le lointain", Corpus("emf-plume-large-vers-le-lointain"), "570"},
  };
  for (const Cas& c : cas)
  {
    ASSERT_FALSE(c.Octets.empty()) << c.Nom;
    EXPECT_EQ(Refus(c.Octets), refus + c.Millions + " millions de pixels à écrire à sa taille)") << c.Nom;
  }
  // A pen of three units is no cost at all.
  EXPECT_EQ(Refus(WmfAPlume(3)), "(accepté)");
}

// The budget holds at the size drawn: a picture within it at its size, stretched 50 times, would
// stamp a nib of 150 × 150 pixels along each side; its playback stops there and draws nothing.
TEST(Metafichier, AgranditAuDelaDuBudgetNeDessineRien)
{
  TMetafichier m;
  m.LoadFromBytes(WmfAPlume(3));
  for (const double ratio : {1.0, 2.0})
  {
    const QImage image = Dessiner(m, ratio);
    EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2) & 0xFFFFFF, Rgb(Rouge)) << ratio;
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u) << ratio;  // the pen
  }
  TBitmap b(2000, 1000);
  b.Canvas().StretchDraw(Rect(0, 0, 2000, 1000), m);
  EXPECT_EQ(b.Pixel(500, 500), clWhite);
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
}

// libwmf keeps the current brush as a pointer into its object table: a brush deleted while
// current and its slot filled by a pen is drawn as a brush of the pen's bytes (the fuzzer's
// input divided by zero; its pattern's address is none). Refilled by a brush it is sound, as
// the drawings above do.
TEST(Metafichier, ObjetSupprimeEncoreChoisi)
{
  const auto wmf = [](const std::function<void(Octets&)>& AEnregistrements)
  {
    Octets r;
    EnregistrementWmf(r, 0x020C, {20, 40});
    AEnregistrements(r);
    EnregistrementWmf(r, 0x041B, {20, 40, 0, 0});  // Rectangle
    EnregistrementWmf(r, 0x0000, {});
    return WmfPlacable(40, 20, r);
  };
  const auto pinceau = [](Octets& r) { EnregistrementWmf(r, 0x02FC, {0, 0xFF, 0, 0}); };
  const auto plume = [](Octets& r) { EnregistrementWmf(r, 0x02FA, {5, 0, 0, 0, 0}); };
  const auto motif = [](Octets& r) { EnregistrementWmf(r, 0x0142, {0, 0}); };  // DIBCreatePatternBrush
  const auto choisir = [](Octets& r, std::int32_t AObjet) { EnregistrementWmf(r, 0x012D, {AObjet}); };
  const auto supprimer = [](Octets& r, std::int32_t AObjet) { EnregistrementWmf(r, 0x01F0, {AObjet}); };
  const auto police = [](Octets& r) { EnregistrementWmf(r, 0x02FB, {12, 0, 0, 0, 400, 0, 0, 0, 0, 0x6E41}); };
  const auto sauver = [](Octets& r) { EnregistrementWmf(r, 0x001E, {}); };
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint8_t> Octets;
    const char* Message;
  };
  const Cas cas[] = {
      {"du fuzzer", Corpus("wmf-pinceau-remplace-par-une-plume"),
       "Métafichier illisible : enregistrement WMF 14 : objet supprimé encore choisi, remplacé par un autre"},
      {"du fuzzer, derrière une fin qui n'en est pas", Corpus("wmf-fin-de-quatre-mots"),
       "Métafichier illisible : enregistrement WMF 14 : objet supprimé encore choisi, remplacé par un autre"},
      {"pinceau remplacé par une plume", wmf([&](Octets& r) { pinceau(r); choisir(r, 0); supprimer(r, 0); plume(r); }),
       "Métafichier illisible : enregistrement WMF 5 : objet supprimé encore choisi, remplacé par un autre"},
      {"pinceau à motif supprimé", wmf([&](Octets& r) { motif(r); choisir(r, 0); supprimer(r, 0); }),
       "Métafichier illisible : enregistrement WMF 4 : objet supprimé encore choisi"},
      {"police supprimée", wmf([&](Octets& r) { police(r); supprimer(r, 0); }),
       "Métafichier illisible : enregistrement WMF 3 : objet supprimé encore choisi"},
      {"pinceau sauvé, remplacé par une plume",
       wmf([&](Octets& r) { pinceau(r); sauver(r); pinceau(r); supprimer(r, 0); plume(r); }),
       "Métafichier illisible : enregistrement WMF 6 : objet supprimé encore choisi, remplacé par un autre"},
      {"pinceau créé, donc choisi, remplacé par une plume", wmf([&](Octets& r) { pinceau(r); supprimer(r, 0); plume(r); }),
       "Métafichier illisible : enregistrement WMF 4 : objet supprimé encore choisi, remplacé par un autre"},
      {"pinceau de style motif sans image", wmf([&](Octets& r) { EnregistrementWmf(r, 0x02FC, {5, 0, 0, 0}); }), "(accepté)"},
      {"SelectObject sans objet", wmf([&](Octets& r) { EnregistrementWmf(r, 0x012D, {}); }),
       "Métafichier illisible : enregistrement WMF 2 incomplet"},
      {"pinceau remplacé par un pinceau", wmf([&](Octets& r) { pinceau(r); choisir(r, 0); supprimer(r, 0); pinceau(r); }),
       "(accepté)"},
      {"pinceau choisi à nouveau avant la plume",
       wmf([&](Octets& r) { pinceau(r); pinceau(r); choisir(r, 0); supprimer(r, 0); choisir(r, 1); plume(r); }),
       "(accepté)"},
      {"pinceau sauvé puis rendu avant la plume",
       wmf([&](Octets& r) { pinceau(r); sauver(r); pinceau(r); EnregistrementWmf(r, 0x0127, {-1}); supprimer(r, 1); plume(r); }),
       "(accepté)"},
  };
  for (const Cas& c : cas)
  {
    ASSERT_FALSE(c.Octets.empty()) << c.Nom;
    EXPECT_EQ(Refus(c.Octets), c.Message) << c.Nom;
    if (std::string(c.Message) != "(accepté)") continue;
    TMetafichier m;  // and drawn
    m.LoadFromBytes(c.Octets);
    EXPECT_FALSE(Dessiner(m).isNull()) << c.Nom;
  }
}

// The fuzzer's fonts 118 times wider than high and 1,552 times higher than wide: libwmf's
// glyphs for them have no pixels and it read them from address zero. Such a text is left out;
// the picture is drawn. A font 6.4 times wider than high turned a tenth of a degree: FreeType
// cannot render its glyph and says so, and libwmf read it all the same.
TEST(Metafichier, TexteDePoliceDisproportionneeLaisseDeCote)
{
  for (const char* nom : {"wmf-police-large", "wmf-police-etroite", "wmf-police-large-tournee"})
  {
    TMetafichier m;
    m.LoadFromBytes(Corpus(nom));
    EXPECT_FALSE(Dessiner(m).isNull()) << nom;
  }
}
