// The grid's drawn controls object: the answers it gives the controls it makes (may a
// control paint, may it move) by surface, during an export pass, while moves are
// blocked, and during the grid's own paint cycle.
#include <gtest/gtest.h>

#include <QApplication>

#include "console/lists/KVSkinListe.h"

namespace controles_dessines
{
// A grid in its list, shown, with both fixed areas.
struct TListeBanc
{
  TKVCustomSkinListe Liste;
  TKovalinListe& Grille = Liste.Grille();
  TListeBanc()
  {
    Liste.resize(400, 240);
    Liste.ZonesFixes().SetZoneFixe(0, Rect(0, 200, 300, 240));
    Liste.ZonesFixes().SetZoneFixe(1, Rect(300, 0, 400, 200));
    Liste.show();
  }
};

TEST(ControlesDessinesListe, ReponsesAuxControlesParSurface)
{
  struct Cas
  {
    const char* Nom;
    std::int32_t Surface;
    bool Bloque, Export;
    bool PeutDessiner, Bouge, PeintPendantLeCycle;
  } cas[] = {
      {"cellules", 0, false, false, true, true, false},
      {"cellules, passe d'export", 0, false, true, false, true, false},
      {"cellules, déplacements bloqués", 0, true, false, true, false, false},
      {"directe", 1, false, false, true, true, false},
      {"lignes fixes du bas", 2, false, false, true, true, true},
      {"lignes fixes du bas, passe d'export", 2, false, true, false, true, true},
      {"colonnes fixes de droite, bloquées", 3, true, false, true, false, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TListeBanc banc;
    TKovalinListe& g = banc.Grille;
    TDrawCheckbox* controle = g.ControlesDessines().AjouterCheckBox("c", "", "", nullptr, c.Surface);
    ASSERT_NE(controle, nullptr);
    // During the grid's cycle, a control of the grid waits for it; the list's do not.
    bool pendant = !c.PeintPendantLeCycle;
    g.SetSurDebutPeinture([&] { pendant = controle->PeutDessiner(); });
    g.Invalider();
    g.grab();
    EXPECT_EQ(pendant, c.PeintPendantLeCycle) << "pendant le cycle";

    g.SetBlocageDeplacementControles(c.Bloque);
    TBitmap enregistrement{10, 10};
    if (c.Export) g.SetCanvasExport(&enregistrement.Canvas());
    EXPECT_EQ(controle->PeutDessiner(), c.PeutDessiner);
    const TPoint avant = controle->GetPosition();
    controle->SetBoundsRect(Rect(avant.X + 7, avant.Y + 5, avant.X + 27, avant.Y + 25));
    EXPECT_EQ(controle->GetPosition().X != avant.X, c.Bouge);
    g.SetCanvasExport(nullptr);
  }
}
}  // namespace controles_dessines
