// The selection list's cells as pixels: the check boxes by state and read-only, a
// grouping line's full-size box, a text kept for the export only, a title's picture
// against its short title, a pictogram pushing or hiding the text, a cell merged over
// the whole line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

// A provider whose cells a test describes line by line.
class TContenuPeint : public TContenuEssai
{
public:
  using TContenuEssai::TContenuEssai;
  // Any of these hooks may stay empty: the override that uses one then gives a neutral answer
  // (true, null, an empty pictogram) or the base class's text, so a test sets only what it wants
  // to see painted.
  std::function<bool(std::int32_t, std::int32_t, TypeOptionsAffichageCellule&)> Options;
  std::function<TGraphic*(std::int32_t, std::int32_t, TypeOptionsAffichageImageCellule&)> Image;
  std::function<TypeInfoChar(std::int32_t, std::int32_t, TypeOptionsAffichageImageCellule&)> Picto;
  std::function<TGraphic*(std::int32_t, TypePositionImageTitre&)> ImageTitre;
  std::function<std::string(std::int32_t, std::int32_t)> Texte;
  std::set<std::int32_t> LignesCumul;
  std::string TitreCourt;

  bool GetOptionsAffichageCellule(TListeSelec*, std::int32_t C, std::int32_t L, TypeOptionsAffichageCellule& O) override
  {
    return Options ? Options(C, L, O) : true;
  }
  TGraphic* GetImageCellule(TListeSelec*, std::int32_t C, std::int32_t L, TypeOptionsAffichageImageCellule& O) override
  {
    return Image ? Image(C, L, O) : nullptr;
  }
  TypeInfoChar GetPictoCellule(TListeSelec*, std::int32_t C, std::int32_t L, TypeOptionsAffichageImageCellule& O) override
  {
    return Picto ? Picto(C, L, O) : TypeInfoChar::Empty();
  }
  TGraphic* GetImageTitre(TListeSelec*, std::int32_t C, TypeLigneTitre, TypePositionImageTitre& P) override
  {
    return ImageTitre ? ImageTitre(C, P) : nullptr;
  }
  std::string GetTexteTitreCourt(TListeSelec*, std::int32_t, TypeLigneTitre) override { return TitreCourt; }
  std::string GetTexteCellule(TListeSelec* S, std::int32_t C, std::int32_t L) override
  {
    return Texte ? Texte(C, L) : TContenuEssai::GetTexteCellule(S, C, L);
  }
  bool EstLigneCumul(TListeSelec*, std::int32_t L) override { return LignesCumul.contains(L); }
};

// The frame over TContenuPeint, with the image cache the check marks come from.
struct TPeinture
{
  // Members are destroyed in reverse order, so the window would outlive the provider and the
  // cache; the destructor therefore deletes the frame itself, while both are still there.
  QWidget Fenetre;
  TListeSelec* Liste;
  TPossede<TContenuPeint> Contenu{Nouveau<TContenuPeint>(12)};
  TRef<TGestionCacheImages> Cache = NouveauRef<TGestionCacheImages>();

  TPeinture()
  {
    // Registered before the frame is built and withdrawn after it is deleted, so the frame never
    // lives without the cache.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, Cache);
    Liste = new TListeSelec(&Fenetre, nullptr);
    Fenetre.resize(420, 360);
    Liste->setGeometry(0, 0, 420, 360);
    // Laid out by its window: the frame keeps its size and spreads its columns over it.
    Liste->SetAlign(alClient);
    Fenetre.show();
  }
  ~TPeinture()
  {
    delete Liste;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
  TKovalinListe& G() { return Liste->ListeChoix()->Grille(); }
  // The grid painted again; the rectangle of a content cell.
  void Peindre() { G().PeindreImage(); }
  // Takes the provider's numbers, not the grid's: column -1 is the check column, and the line is
  // shifted by the fixed rows. It needs a finished load, once columns and rows are in place.
  TRect Cellule(std::int32_t AColonne, std::int32_t ALigne)
  {
    return G().CellRect(Liste->ColonneContenuVersListe(AColonne), Liste->GetRangDansListe(ALigne));
  }
  // Grid row 0 is a title only if the test has asked for at least one title row before loading.
  TRect Titre(std::int32_t AColonne) { return G().CellRect(Liste->ColonneContenuVersListe(AColonne), 0); }
  // Pixels of a rectangle matching a test.
  std::int32_t Compter(const TRect& R, const std::function<bool(TColor)>& ATest)
  {
    // Reads the off-screen bitmap, so Peindre() comes first. Right and Bottom are excluded, and a
    // match adds one because the bool converts to 1.
    std::int32_t n = 0;
    for (std::int32_t y = R.Top; y < R.Bottom; ++y)
      for (std::int32_t x = R.Left; x < R.Right; ++x) n += ATest(G().BitmapHorsEcran().Pixel(x, y));
    return n;
  }
  // The leftmost and rightmost columns holding a pixel that matches.
  std::pair<std::int32_t, std::int32_t> Etendue(const TRect& R, const std::function<bool(TColor)>& ATest)
  {
    // Starts as an inverted range, so that no match leaves the second value below the first: with
    // Left 10 and Right 50 the result is {50, 9}. Otherwise the difference is the drawn width less
    // one: matches from 12 to 20 give 8.
    std::int32_t gauche = R.Right, droite = R.Left - 1;
    for (std::int32_t y = R.Top; y < R.Bottom; ++y)
      for (std::int32_t x = R.Left; x < R.Right; ++x)
        if (ATest(G().BitmapHorsEcran().Pixel(x, y)))
        {
          gauche = std::min(gauche, x);
          droite = std::max(droite, x);
        }
    return {gauche, droite};
  }
};

// A grey can't pass: its three channels are equal, and no value is both above 90 and below 80.
// This is what tells a green mark from a greyed one.
bool Vert(TColor P) { return VertDe(P) > 90 && RougeDe(P) < 80 && BleuDe(P) < 80; }
bool Sombre(TColor P) { return RougeDe(P) < 110 && VertDe(P) < 110 && BleuDe(P) < 110; }
// The limit is on the brightest channel, so whatever is Sombre is also Fonce. A dark green such as
// (0, 100, 0) passes both as well as Vert, while (0, 140, 0) passes Vert alone.
bool Fonce(TColor P) { return std::max({RougeDe(P), VertDe(P), BleuDe(P)}) < 130; }
bool Rouge(TColor P) { return RougeDe(P) > 200 && VertDe(P) < 60 && BleuDe(P) < 60; }

TEST(ListeSelecPeinture, CochesParEtatEtLectureSeule)
{
  for (const bool lectureSeule : {false, true})
  {
    TPeinture t;
    t.Contenu->EtatsInitiaux = {{0, cEtatMixte}, {1, cEtatPseudoCoche}, {2, cEtatCoche}, {3, cEtatDecoche}};
    t.Liste->DefinirColonnes({0, 1}, {10, 10});
    ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), OptionsListeSelec::ColonneCoche |
                                                      (lectureSeule ? OptionsListeSelec::LectureSeule : 0u)));
    t.Peindre();
    const std::int32_t mixte = t.Compter(t.Cellule(-1, 0), Vert), pseudo = t.Compter(t.Cellule(-1, 1), Vert);
    // A mark drawn in grey: darker than the frame of a read-only box.
    const auto marqueGrise = [](TColor P) { return std::max({RougeDe(P), VertDe(P), BleuDe(P)}) < 160; };
    if (lectureSeule)
    {
      EXPECT_EQ(pseudo, 0) << "grisée en lecture seule";
      EXPECT_EQ(t.Compter(t.Cellule(-1, 2), Vert), 0);
      EXPECT_GT(t.Compter(t.Cellule(-1, 1), marqueGrise), 4) << "la marque reste, grise";
      EXPECT_EQ(t.Compter(t.Cellule(-1, 3), marqueGrise), 0) << "case vide, cadre clair";
    }
    else
    {
      EXPECT_GT(pseudo, 4) << "pseudo-cochée: verte";
      EXPECT_GT(t.Compter(t.Cellule(-1, 2), Vert), 4);
      EXPECT_GT(t.Compter(t.Cellule(-1, 0), Fonce), t.Compter(t.Cellule(-1, 3), Fonce) + 4) << "mixte: marque grise";
    }
    EXPECT_EQ(mixte, 0) << "mixte: jamais verte";
  }
}

TEST(ListeSelecPeinture, CaseDUneLigneDeRegroupementPleineTaille)
{
  TPeinture t;
  t.Contenu->LignesCumul = {1};
  // Both lines are checked, so the grouping line is the only difference between the two boxes
  // measured below.
  t.Contenu->EtatsInitiaux = {{0, cEtatCoche}, {1, cEtatCoche}};
  ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), OptionsListeSelec::ColonneCoche));
  t.Peindre();
  const auto petite = t.Etendue(t.Cellule(-1, 0), Fonce), grande = t.Etendue(t.Cellule(-1, 1), Fonce);
  EXPECT_GT(grande.second - grande.first, petite.second - petite.first);
}

TEST(ListeSelecPeinture, TextePourLExportSeulement)
{
  TPeinture t;
  TBitmap image(8, 8);
  t.Contenu->Image = [&](std::int32_t C, std::int32_t L, TypeOptionsAffichageImageCellule& O) -> TGraphic* {
    if (C != 0 || L != 2) return nullptr;
    O.HAlign = taRightJustify;
    O.TextePourExportCSVUniquement = true;
    return &image;
  };
  t.Liste->DefinirColonnes({0, 1}, {10, 10});
  ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), 0));
  t.Peindre();
  const TRect c = t.Cellule(0, 2);
  // The picture is 8 pixels wide and set to the right, so leaving out the last 12 columns keeps
  // its pixels from being counted as text.
  EXPECT_EQ(t.Compter(TRect{c.Left, c.Top, c.Right - 12, c.Bottom}, Sombre), 0) << "aucun texte peint";
  EXPECT_GT(t.Compter(t.Cellule(0, 3), Sombre), 10) << "les autres lignes ont leur texte";
  // No Texte hook is set, so the text comes from the base provider. It must still reach the
  // clipboard although the cell did not paint it.
  EXPECT_NE(t.Liste->ListeChoix()->TextePressePapiers().find("Ligne 00002"), std::string::npos);
}

TEST(ListeSelecPeinture, ImageDuTitreOuTitreCourt)
{
  struct Cas
  {
    const char* Nom;
    std::int32_t Largeur;  // of content column 0
    bool ImageAttendue;
  };
  for (const Cas& c : {Cas{"le titre tient: texte seul", 300, false}, Cas{"trop long: image", 22, true}})
  {
    TPeinture t;
    TBitmap rouge(10, 10);
    // Red is the low byte of the colour, so 0x0000FF is the pure red that Rouge looks for.
    rouge.Canvas().Brush().Color = 0x0000FF;
    rouge.Canvas().FillRect(TRect{0, 0, 10, 10});
    // Set in both cases: in the narrow column the picture must appear even though a short title is
    // at hand.
    t.Contenu->TitreCourt = "N";
    t.Contenu->ImageTitre = [&](std::int32_t C, TypePositionImageTitre& P) -> TGraphic* {
      P.ImageSiTitreTropLong = true;
      return C == 0 ? &rouge : nullptr;
    };
    // Without a title row, Titre(0) would measure a content line.
    t.Liste->SetLignesTitres({1});
    t.Liste->DefinirColonnes({0, 1}, {-c.Largeur, 10});
    ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), 0));
    t.Peindre();
    EXPECT_EQ(t.Compter(t.Titre(0), Rouge) > 0, c.ImageAttendue) << c.Nom;
  }
}

TEST(ListeSelecPeinture, PictogrammePousseOuCacheLeTexte)
{
  for (const TAlignment alignement : {taLeftJustify, taCenter})
  {
    TPeinture t;
    t.Contenu->Picto = [&](std::int32_t C, std::int32_t L, TypeOptionsAffichageImageCellule& O) {
      O.HAlign = alignement;
      return C == 0 && L == 1 ? TypeInfoChar::CreateBasic(0xF00C, 0x000000, efsNormal, rNormal) : TypeInfoChar::Empty();
    };
    t.Liste->DefinirColonnes({0}, {-220});
    ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), 0));
    t.Peindre();
    const TRect c = t.Cellule(0, 1);
    // The span runs from the first to the last dark column, so it covers the pictogram and any
    // text after it. Text stretches it beyond 40 pixels; a pictogram alone stays narrower than a
    // row is high.
    const auto etendue = t.Etendue(c, Sombre);
    const std::int32_t largeur = etendue.second - etendue.first;
    if (alignement == taLeftJustify)
      EXPECT_GT(largeur, 40) << "pictogramme puis texte";
    else
      EXPECT_LT(largeur, t.G().DefaultRowHeight()) << "pictogramme seul";
  }
}

TEST(ListeSelecPeinture, FusionSurLaLigneEntiere)
{
  for (const bool fusion : {false, true})
  {
    TPeinture t;
    t.Contenu->Texte = [](std::int32_t C, std::int32_t L) {
      if (L == 1) return C == 0 ? std::string("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW") : std::string();
      return std::string();
    };
    t.Contenu->Options = [&](std::int32_t, std::int32_t L, TypeOptionsAffichageCellule& O) {
      // Returns true as the provider does without a hook, so the merge flag is the only thing that
      // changes between the two passes.
      O.FusionLigneEntiere = fusion && L == 1;
      return true;
    };
    t.Liste->DefinirColonnes({0, 1}, {-60, 10});
    ASSERT_TRUE(t.Liste->Charger(t.Contenu.get(), 0));
    t.Peindre();
    // This is still the rectangle of column 1 alone: the long text reaches it when the line is
    // merged and is cut at the edge of column 0 when it is not.
    const TRect seconde = t.Cellule(1, 1);
    EXPECT_EQ(t.Compter(seconde, Sombre) > 20, fusion) << (fusion ? "une seule cellule" : "texte coupé");
  }
}
}  // namespace
