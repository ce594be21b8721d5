// The cells of the column chooser's two lists read back in pixels: the colours of a
// hidden and always-visible column in both columns, the sum marks with and without
// sums, and the picture of the grouping level at the right, by row or by the order of
// the grouping list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <functional>
#include <map>
#include <memory>

#include "console/lists/grid/InfoColChoixColonne.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A chooser's state, as the cells read it.
class TChoixColonnesPeint : public TObjetInterfacable, public virtual IFicheCPChoixColonne
{
  KV_CLASSE(TChoixColonnesPeint, TObjetInterfacable)
  KV_INTERFACES(IFicheCPChoixColonne)
  TChoixColonnesPeint() : TObjetInterfacable(true) {}
  void Initialiser(const std::vector<TypeDescriptifColonne>&, std::int32_t, const std::string&, bool, std::int32_t,
                   std::int32_t, bool) override
  {
  }
  void SetActionLargeursParDefaut(std::function<void(TObject*)>) override {}
  std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>&) override { return 0; }
  std::int32_t GetNbCumuls() override { return NbCumuls; }
  std::int32_t GetNbCumulsMax() override { return NbCumulsMax; }
  std::string GetNomColonne(std::uint8_t AZone, std::int32_t ALigne) override
  {
    const std::vector<std::string>& zone = AZone == 1 ? Affichees : Cachees;
    return ALigne >= 1 && ALigne <= static_cast<std::int32_t>(zone.size()) ? zone[static_cast<std::size_t>(ALigne - 1)]
                                                                          : std::string();
  }
  std::vector<std::string> GetColonnesCumulees() override { return Cumulees; }
  const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() override { return Descriptifs; }
  std::int32_t ShowModal() override { return 0; }
  bool GetCumulsParDrapeau() override { return ParDrapeau; }
  void SetDecorateur(const TRef<IDecorateurChoixColonne>&) override {}
  void LibererDecorateur() override {}
  void Vider() override {}
  void SetCumulsParDrapeau(bool) override {}
  void LibererUtilitaires() override {}
  void SetAvecSurcolonnes(bool) override {}
  void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>&, bool) override {}
  void GetColonnesAffichees(std::vector<std::string>&) override {}
  std::vector<TypeDescriptifColonne> GetDescriptifsResultat() override { return {}; }
  bool GetOrdreFixe() override { return false; }

  void Ajouter(const std::string& ANom, const std::string& ACourt, const std::string& ALong,
               const std::function<void(TypeDescriptifColonne&)>& AReglage = {})
  {
    TypeDescriptifColonne d = TypeDescriptifColonne::Create(ANom, ACourt, ALong, "", true, false, false, 0, 0);
    if (AReglage) AReglage(d);
    Descriptifs[ANom] = d;
    Affichees.push_back(ANom);
  }

  std::map<std::string, TypeDescriptifColonne> Descriptifs;
  std::vector<std::string> Affichees, Cachees, Cumulees;
  std::int32_t NbCumuls = 0, NbCumulsMax = 0;
  bool ParDrapeau = false;
};
KV_CLASSE_IMPL(TChoixColonnesPeint)

// The shown list of a chooser: columns "1" and "2", one title row, one row per column.
struct TListeChoix
{
  QWidget Fenetre;
  TKovalinListe* G;
  TRef<TChoixColonnesPeint> Choix = NouveauRef<TChoixColonnesPeint>();

  TListeChoix() { G = new TKovalinListe(&Fenetre); }

  QImage Peindre()
  {
    TKovalinListe& g = *G;
    if (g.NombreColonnes() == 0)
    {
      g.SetColCount(0);
      g.AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(Choix.get(), Destination, "1", "Colonnes affichées", 60));
      g.AjouterColonne(TInfoColonneChoixColonne::CreateChxCol(Choix.get(), Destination, "2", "", 200));
      g.SetFixedCols(0);
      g.SetFixedRows(1);
      g.SetDefaultRowHeight(g.Echelle(24));
    }
    g.SetRowCount(1 + static_cast<std::int32_t>(Choix->Affichees.size()));
    g.ReinitialiserPosition();
    g.Invalider();
    Fenetre.resize(g.Echelle(300), g.RowCount() * (g.DefaultRowHeight() + 1) + 10);
    g.setGeometry(0, 0, Fenetre.width(), Fenetre.height());
    Fenetre.show();
    QApplication::processEvents();
    return g.grab().toImage();
  }
  // Row of a column in the shown list.
  std::int32_t Rang(const std::string& ANom) const
  {
    for (std::size_t i = 0; i < Choix->Affichees.size(); ++i)
      if (Choix->Affichees[i] == ANom) return static_cast<std::int32_t>(i) + 1;
    return -1;
  }
  // The cell without its top rows (the title's bar runs over the first line's).
  TRect Cellule(std::int32_t ACol, const std::string& ANom)
  {
    TRect r = G->CellRect(ACol, Rang(ANom), true);
    r.Top += 3;
    return r;
  }
};

QColor PixelDe(const QImage& AImage, std::int32_t X, std::int32_t Y)
{
  const qreal r = AImage.devicePixelRatio();
  return AImage.pixelColor(int(X * r), int(Y * r));
}

std::int32_t CompterDans(const QImage& AImage, const TRect& R, const std::function<bool(const QColor&)>& ATest)
{
  const qreal r = AImage.devicePixelRatio();
  std::int32_t n = 0;
  for (int y = int(R.Top * r); y < int(R.Bottom * r); ++y)
    for (int x = int(R.Left * r); x < int(R.Right * r); ++x)
      if (ATest(AImage.pixelColor(x, y))) ++n;
  return n;
}

bool PresDe(const QColor& A, const QColor& B, int ATolerance)
{
  return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
         std::abs(A.blue() - B.blue()) <= ATolerance;
}

// The leftmost logical x of a pixel far from the cell's background, -1 when none.
std::int32_t PremiereEncre(const QImage& AImage, const TRect& R)
{
  const QColor fond = PixelDe(AImage, (R.Left + R.Right) / 2, R.Bottom - 1);
  for (std::int32_t x = R.Left; x < R.Right; ++x)
    for (std::int32_t y = R.Top; y < R.Bottom; ++y)
      if (!PresDe(PixelDe(AImage, x, y), fond, 60)) return x;
  return -1;
}

QImage CopieCarre(const QImage& AImage, const TRect& R)
{
  const qreal r = AImage.devicePixelRatio();
  return AImage.copy(QRect(int(R.Left * r), int(R.Top * r), int(R.Width() * r), int(R.Height() * r)));
}

// The lowest of the pixels' greys (0 black, 255 white).
std::int32_t PlusSombre(const QImage& AImage, const TRect& R)
{
  std::int32_t m = 255;
  CompterDans(AImage, R, [&m](const QColor& C) {
    m = std::min(m, qGray(C.rgb()));
    return false;
  });
  return m;
}

// The rightmost logical x of a pixel far from the cell's background, -1 when none.
std::int32_t DerniereEncre(const QImage& AImage, const TRect& R)
{
  const QColor fond = PixelDe(AImage, (R.Left + R.Right) / 2, R.Bottom - 1);
  for (std::int32_t x = R.Right - 1; x >= R.Left; --x)
    for (std::int32_t y = R.Top; y < R.Bottom; ++y)
      if (!PresDe(PixelDe(AImage, x, y), fond, 60)) return x;
  return -1;
}

// The image cache the cells take their sum marks and palette from.
struct TCacheImagesEssai
{
  TRef<TGestionCacheImages> Cache = NouveauRef<TGestionCacheImages>();
  TCacheImagesEssai() { TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, Cache); }
  ~TCacheImagesEssai() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }
};

// The square at the right end of a column "2" cell, where the level picture goes.
TRect CarreNiveau(const TRect& ACellule)
{
  return TRect{ACellule.Right - ACellule.Height() - 3, ACellule.Top, ACellule.Right, ACellule.Bottom};
}

const QColor cBleuNiveau(0, 112, 192);

TEST(ColonneChoixColonne, CacheeEtToujoursVisibleEnGrisPuisEnRouge)
{
  TCacheImagesEssai cache;
  TListeChoix l;
  l.Choix->Ajouter("a", "Abrégé", "Libellé long", [](TypeDescriptifColonne& D) {
    D.Cachee = true;
    D.ToujoursVisible = true;
  });
  l.Choix->Ajouter("b", "Visible", "Toujours", [](TypeDescriptifColonne& D) { D.ToujoursVisible = true; });
  l.Choix->Ajouter("c", "Simple", "Simple");
  const QImage image = l.Peindre();
  // The text's colour: red pixels, else its darkest pixel (grey text has none below 110).
  auto rouge = [&](std::int32_t ACol, const char* ANom) {
    return CompterDans(image, l.Cellule(ACol, ANom),
                       [](const QColor& C) { return C.red() > 180 && C.green() < 80 && C.blue() < 80; });
  };
  auto sombre = [&](std::int32_t ACol, const char* ANom) { return PlusSombre(image, l.Cellule(ACol, ANom)); };
  struct Cas
  {
    const char* Nom;
    std::int32_t Col;
    const char* Attendu;
  } cas[] = {{"a", 0, "gris"}, {"a", 1, "rouge"}, {"b", 0, "rouge"}, {"b", 1, "rouge"}, {"c", 0, "noir"}, {"c", 1, "noir"}};
  for (const Cas& c : cas)
  {
    const std::string attendu = c.Attendu;
    const std::string lu = rouge(c.Col, c.Nom) > 5 ? "rouge" : sombre(c.Col, c.Nom) < 60 ? "noir" : sombre(c.Col, c.Nom) < 150 ? "gris" : "?";
    EXPECT_EQ(lu, attendu) << c.Nom << ", colonne " << c.Col + 1;
  }
}

TEST(ColonneChoixColonne, SommesAbsentesOuMontrees)
{
  TCacheImagesEssai cache;
  TListeChoix l;
  l.Choix->Ajouter("cumul", "Cu", "Cumulable", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
  l.Choix->Ajouter("plain", "Pl", "Ordinaire");
  l.Choix->Cumulees = {"cumul"};
  l.Choix->NbCumuls = 1;
  // The place of the sum mark, and the label without the level picture.
  auto marque = [&](const char* ANom) {
    const TRect c = l.Cellule(1, ANom);
    return TRect{c.Left, c.Top, c.Left + 14, c.Bottom};
  };
  auto libelle = [&](const char* ANom) {
    TRect c = l.Cellule(1, ANom);
    c.Right -= c.Height() + 3;
    return c;
  };

  // Without sums: both labels start at the same place, the cumulable one as plain text.
  const QImage sans = l.Peindre();
  EXPECT_LE(std::abs(PremiereEncre(sans, libelle("cumul")) - PremiereEncre(sans, libelle("plain"))), 5)
      << "pas de retrait sans sommes";

  // With sums: the blue mark before the cumulable label, both labels moved right.
  auto bleu = [](const QColor& C) { return PresDe(C, QColor(0, 112, 192), 40); };
  auto gris = [](const QColor& C) { return PresDe(C, QColor(150, 150, 150), 25); };
  l.Choix->NbCumulsMax = 3;
  const QImage avec = l.Peindre();
  EXPECT_GT(CompterDans(avec, marque("cumul"), bleu), 5) << "le sigma du niveau 1";
  EXPECT_GE(PremiereEncre(avec, libelle("plain")) - PremiereEncre(sans, libelle("plain")), 14)
      << "aligné sur les libellés cumulables";
  EXPECT_GE(DerniereEncre(avec, libelle("cumul")) - DerniereEncre(sans, libelle("cumul")), 14);
  EXPECT_EQ(CompterDans(sans, marque("cumul"), bleu), 0);

  // Out of the group: the grey mark.
  l.Choix->Cumulees.clear();
  const QImage inactif = l.Peindre();
  EXPECT_EQ(CompterDans(inactif, marque("cumul"), bleu), 0);
  EXPECT_GT(CompterDans(inactif, marque("cumul"), gris), 5) << "le sigma inactif";
}

TEST(ColonneChoixColonne, ImageDuNiveau)
{
  TCacheImagesEssai cache;
  // Grouping by flags: the level is the place in the grouping list; 11 has no picture.
  TListeChoix l;
  l.Choix->ParDrapeau = true;
  l.Choix->NbCumulsMax = 12;
  for (int i = 1; i <= 11; ++i)
  {
    const std::string n = "n" + std::to_string(i);
    l.Choix->Ajouter(n, n, "Niveau " + std::to_string(i), [](TypeDescriptifColonne& D) { D.Cumulable = true; });
    l.Choix->Cumulees.push_back(n);
  }
  l.Choix->Ajouter("hors", "Hors", "Hors groupe", [](TypeDescriptifColonne& D) { D.Cumulable = true; });
  const QImage image = l.Peindre();
  auto bleu = [&](const std::string& ANom) {
    return CompterDans(image, CarreNiveau(l.Cellule(1, ANom)), [](const QColor& C) { return PresDe(C, cBleuNiveau, 30); });
  };
  for (int i = 1; i <= 10; ++i) EXPECT_GT(bleu("n" + std::to_string(i)), 10) << "niveau " << i;
  EXPECT_EQ(bleu("n11"), 0) << "niveau 11 : pas d'image";
  EXPECT_EQ(bleu("hors"), 0);

  // Each level its own picture.
  EXPECT_NE(CopieCarre(image, CarreNiveau(l.Cellule(1, "n1"))), CopieCarre(image, CarreNiveau(l.Cellule(1, "n2"))));
}

TEST(ColonneChoixColonne, NiveauxParLigneQuandIlsNeSuiventPasLaListe)
{
  // Three grouping columns, two levels chosen, levels by row: row 2 shows level 2
  // whatever the column's place in the grouping list, row 3 none.
  TCacheImagesEssai cache;
  TListeChoix parLigne;
  for (const char* n : {"x", "y", "z"})
    parLigne.Choix->Ajouter(n, n, std::string("Colonne ") + n, [](TypeDescriptifColonne& D) { D.Cumulable = true; });
  parLigne.Choix->Cumulees = {"z", "x", "y"};
  parLigne.Choix->NbCumuls = 2;
  parLigne.Choix->NbCumulsMax = 3;
  const QImage image = parLigne.Peindre();

  // The same columns with levels following the list {"x", "y", "z"}: "y" is second, its
  // cell shows the picture of level 2.
  TListeChoix reference;
  for (const char* n : {"x", "y", "z"})
    reference.Choix->Ajouter(n, n, std::string("Colonne ") + n, [](TypeDescriptifColonne& D) { D.Cumulable = true; });
  reference.Choix->ParDrapeau = true;
  reference.Choix->Cumulees = {"x", "y", "z"};
  reference.Choix->NbCumuls = 2;
  reference.Choix->NbCumulsMax = 3;
  const QImage attendue = reference.Peindre();

  const TRect y = CarreNiveau(parLigne.Cellule(1, "y"));
  ASSERT_EQ(y, CarreNiveau(reference.Cellule(1, "y")));
  EXPECT_EQ(CopieCarre(image, y), CopieCarre(attendue, y)) << "ligne 2 : image du niveau 2";
  EXPECT_NE(CopieCarre(image, CarreNiveau(parLigne.Cellule(1, "x"))), CopieCarre(image, y)) << "ligne 1 : niveau 1";
  EXPECT_EQ(CompterDans(image, CarreNiveau(parLigne.Cellule(1, "z")), [](const QColor& C) { return PresDe(C, cBleuNiveau, 30); }),
            0)
      << "ligne 3 : aucune image";
}
}  // namespace
