// Controls drawn in list cells, on their own canvas and made by a grid: sizes, states
// and clicks, the grouped buttons' three modes, the button's caption layout, the combo
// box's empty field and its drop-down, radio groups per grid, look-ups and removal by
// class, the four surfaces and the answers the grid gives its controls.
#include <gtest/gtest.h>

#include <QApplication>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A bitmap to paint on and the answers a grid would give, counted.
struct TBancDessin
{
  // Declared before FControles, so it is destroyed after the controls that hold its canvas.
  TBitmap Bitmap{300, 80};
  std::int32_t Rafraichissements = 0;

  // The bench owns the control and the caller gets a plain pointer, valid as long as the bench
  // lives. The same canvas is passed twice, so whatever the control paints lands in Bitmap, where
  // tests can read pixels. The repaint callback captures the bench itself to count requests.
  template <class T>
  T* Creer()
  {
    T* c = Nouveau<T>(nullptr, CanvasFixe(&Bitmap.Canvas()), CanvasFixe(&Bitmap.Canvas()), false, TCursor{25});
    c->SetSurRafraichi([this](TDrawControl&) { ++Rafraichissements; });
    FControles.emplace_back(c);
    return c;
  }
  void Effacer(TColor ACouleur)
  {
    Bitmap.Canvas().Brush() = TBrush{ACouleur, bsSolid};
    Bitmap.Canvas().FillRect(Rect(0, 0, Bitmap.Width(), Bitmap.Height()));
  }

private:
  std::vector<TDrawControlPossede> FControles;
};

// The width is worked out from the caption until one is set: the box alone without a caption, then
// twice the box plus the text. The text is measured here with the standard font at the bitmap's
// resolution, because a different font or resolution would give another sum.
TEST(DrawControls, CaseACocherLargeurEtClic)
{
  TBancDessin banc;
  auto* c = banc.Creer<TDrawCheckbox>();
  const std::int32_t boite = ScaleToFontHeight(11);
  EXPECT_EQ(c->GetHeight(), boite);
  EXPECT_EQ(c->GetWidth(), boite) << "sans libellé, la boîte seule";
  c->SetCaption("Présent");
  TCanvas& canvas = banc.Bitmap.Canvas();
  InitialiserPoliceStandard(&canvas.Font());
  canvas.Font().SetPixelsPerInch(banc.Bitmap.Canvas().Font().PixelsPerInch());
  const std::int32_t libelle = canvas.TextWidth("Présent");
  EXPECT_EQ(c->GetWidth(), 2 * boite + libelle);
  c->SetWidth(40);
  EXPECT_EQ(c->GetWidth(), 40) << "une largeur donnée l'emporte";

  c->SetVisible(true);
  c->MouseDown(1, 1);
  c->Click();
  EXPECT_TRUE(c->Checked());
  c->SetEnabled(false);
  c->MouseDown(1, 1);
  EXPECT_FALSE(c->Pressed()) << "un appui sur un contrôle inactif le relâche seulement";
  c->Click();
  EXPECT_TRUE(c->Checked()) << "un contrôle inactif ignore le clic";
}

TEST(DrawControls, LibelleIdentiqueNeRedessinePas)
{
  TBancDessin banc;
  auto* c = banc.Creer<TDrawCheckbox>();
  c->SetVisible(true);
  c->SetCaption("A");
  // Read after the set-up calls, which may repaint too, so only later requests count: the repeated
  // A adds none, B adds one and C, set while painting is refused, adds none.
  const std::int32_t avant = banc.Rafraichissements;
  c->SetCaption("A");
  EXPECT_EQ(banc.Rafraichissements, avant);
  c->SetCaption("B");
  EXPECT_EQ(banc.Rafraichissements, avant + 1);
  // A control that may not paint now (the grid's cycle) is not repainted either.
  c->SetPeutDessiner([](TDrawControl&) { return false; });
  c->SetCaption("C");
  EXPECT_EQ(banc.Rafraichissements, avant + 1);
}

TEST(DrawControls, BoutonsGroupesTroisModes)
{
  // Appuis lists the buttons pressed, in order, and Attendu the checked state of the three buttons
  // once all the presses are done.
  struct Cas
  {
    std::uint8_t Mode;
    std::vector<std::int32_t> Appuis;
    std::vector<bool> Attendu;
  };
  // Pressing button 1 twice separates the first two modes: ModeBascule turns it off again,
  // ModeRadio keeps it on. Pressing 0 then 2 leaves only 2 checked in both, while ModeIndependant
  // keeps both, and a third press on 0 turns just that one off.
  const Cas cas[] = {
      {TDrawGroupButtons::ModeBascule, {1}, {false, true, false}},
      {TDrawGroupButtons::ModeBascule, {1, 1}, {false, false, false}},
      {TDrawGroupButtons::ModeBascule, {0, 2}, {false, false, true}},
      {TDrawGroupButtons::ModeRadio, {1, 1}, {false, true, false}},
      {TDrawGroupButtons::ModeRadio, {0, 2}, {false, false, true}},
      {TDrawGroupButtons::ModeIndependant, {0, 2}, {true, false, true}},
      {TDrawGroupButtons::ModeIndependant, {0, 2, 0}, {false, false, true}},
  };
  for (const Cas& c : cas)
  {
    TBancDessin banc;
    auto* g = banc.Creer<TDrawGroupButtons>();
    for (const char* libelle : {"Un", "Deux", "Trois"}) g->AddButton(libelle, libelle, TDrawGroupButtons::clrGreen);
    g->SetMode(c.Mode);
    g->SetBoundsRect(Rect(0, 0, 240, 24));
    g->SetVisible(true);
    std::vector<std::int32_t> cliques;
    g->SetOnButtonClick([&cliques](TObject*, std::int32_t I) { cliques.push_back(I); });
    // The presses below aim at each button's FRect, so the buttons are laid out first.
    g->Layout();
    for (std::int32_t i : c.Appuis)
    {
      const TRect r = g->Button(i).FRect;
      // The press alone changes the state; no Click follows. The point lies 2 pixels inside the
      // left edge at mid-height.
      g->MouseDown(r.Left + 2, (r.Top + r.Bottom) / 2);
    }
    for (std::int32_t i = 0; i < 3; ++i)
      EXPECT_EQ(g->GetChecked(i), c.Attendu[static_cast<std::size_t>(i)]) << "mode " << int(c.Mode) << ", bouton " << i;
    // The callback reports each press, including one that unchecks a button or, in radio mode,
    // leaves the checked one as it was.
    EXPECT_EQ(cliques, c.Appuis);
  }
}

// An inactive button must be inert in every answer it gives: grey fill, empty hint, default
// cursor, and a press that changes neither its own state nor its neighbour's. The active button is
// checked beside it to show that the hint and cursor 25 do exist for the group.
TEST(DrawControls, BoutonGroupeInactifGrisSansBulleNiCurseur)
{
  TBancDessin banc;
  banc.Effacer(clWhite);
  auto* g = banc.Creer<TDrawGroupButtons>();
  g->AddButton("Oui", "Dire oui", TDrawGroupButtons::clrRed);
  g->AddButton("Non", "Dire non", TDrawGroupButtons::clrRed, false);
  g->SetBoundsRect(Rect(0, 0, 200, 30));
  g->SetVisible(true);
  g->SetChecked(0, true);
  // The pixels and the FRect values are read straight after this call, so the test counts on it
  // painting at once.
  g->Invalidate();
  const TRect actif = g->Button(0).FRect, inactif = g->Button(1).FRect;
  EXPECT_EQ(banc.Bitmap.Pixel(actif.Left + 2, actif.Top + 2), CouleurHex(0xEF494F)) << "coché : sa couleur";
  EXPECT_EQ(banc.Bitmap.Pixel(inactif.Left + 2, inactif.Top + 2), CouleurHex(0xC5C5C5));
  const std::int32_t x = inactif.Left + 3, y = (inactif.Top + inactif.Bottom) / 2;
  EXPECT_EQ(g->GetHintText(x, y), "");
  EXPECT_EQ(g->GetCursorAt(x, y), crDefault);
  g->MouseDown(x, y);
  EXPECT_FALSE(g->GetChecked(1));
  EXPECT_TRUE(g->GetChecked(0)) << "l'appui ignoré ne touche pas les autres";
  EXPECT_EQ(g->GetHintText(actif.Left + 3, y), "Dire oui");
  EXPECT_EQ(g->GetCursorAt(actif.Left + 3, y), TCursor{25});
}

TEST(DrawControls, EllipseDuBoutonSeulementQuandIlLeFaut)
{
  TBancDessin banc;
  auto* b = banc.Creer<TDrawButton>();
  b->SetPicto(0xF067, 20, 0);
  b->SetCaption("Ajouter un élève");
  b->SetVisible(true);
  TCanvas& canvas = banc.Bitmap.Canvas();
  // The caption is measured only after the button has set its own font on the canvas; otherwise
  // the widths below would be derived from another font.
  b->PrepareFont();
  const std::int32_t texte = canvas.TextWidth("Ajouter un élève");
  struct Cas
  {
    std::int32_t Largeur;
    bool Ellipse;
  };
  // 80 pixels more than the text leave room for the icon beside it, so the caption stays whole;
  // half the text's width cannot hold it, so it has to be cut.
  for (const Cas c : {Cas{texte + 80, false}, Cas{texte / 2, true}})
  {
    b->SetWidth(c.Largeur);
    const TDrawButton::TDisposition d = b->Disposition(FBITI_Normal);
    EXPECT_EQ(d.Ellipsis, c.Ellipse) << c.Largeur;
    // The flag works in reverse: DESSIN_SANS_ELLIPSE is set when the caption fits and absent when
    // the ellipsis is wanted.
    EXPECT_EQ((d.TextFlags & DESSIN_SANS_ELLIPSE) == 0, c.Ellipse) << c.Largeur;
    if (!c.Ellipse)
    {
      EXPECT_EQ(d.Text.Width(), texte) << "jamais coupé quand il tient";
      EXPECT_GE(d.Text.Left, d.Icon.Right) << "l'icône à gauche du libellé";
    }
    else
      EXPECT_LT(d.Text.Width(), texte);
  }
}

// Look combines hover, down and pressed states, so the order of the calls is the test. Setting
// down drops the hover look until the next mouse move; a press then hides the hover again, and
// clearing down while still pressed gives the click look.
TEST(DrawControls, AspectsDuBouton)
{
  TBancDessin banc;
  auto* b = banc.Creer<TDrawButton>();
  b->SetVisible(true);
  EXPECT_EQ(b->Look(), FBITI_Normal);
  b->MouseMove(1, 1);
  EXPECT_EQ(b->Look(), FBITI_MouseOn);
  b->SetDown(true);
  EXPECT_EQ(b->Look(), FBITI_Down) << "repeint sans l'aspect survolé";
  b->MouseMove(1, 1);
  EXPECT_EQ(b->Look(), FBITI_DownMouseOn);
  b->MouseDown(1, 1);
  EXPECT_EQ(b->Look(), FBITI_Down);
  b->SetDown(false);
  EXPECT_EQ(b->Look(), FBITI_Click);
  std::int32_t clics = 0;
  b->SetOnClick([&clics](TObject*) { ++clics; });
  // A click counts only after a press. It clears both Pressed and Hot, which is why the second
  // call below leaves the counter at 1.
  b->Click();
  EXPECT_EQ(clics, 1);
  EXPECT_FALSE(b->Pressed());
  EXPECT_FALSE(b->Hot()) << "relâché";
  b->Click();
  EXPECT_EQ(clics, 1) << "un clic sans appui ne fait rien";
  b->SetEnabled(false);
  EXPECT_EQ(b->Look(), FBITI_Disabled);
  EXPECT_EQ(b->GetCursor(), crDefault);
}

// Without texts the switch is twice as wide as it is high. Side texts widen it by more than one
// further height, and each side zone then answers with its own text as the hint.
TEST(DrawControls, InterrupteurDeuxFoisH)
{
  TBancDessin banc;
  auto* t = banc.Creer<TDrawToggleSwitch>();
  const std::int32_t h = ScaleToFontHeight(14);
  EXPECT_EQ(t->GetHeight(), h);
  EXPECT_EQ(t->GetWidth(), 2 * h);
  t->SetBoundsRect(Rect(4, 4, 4 + 2 * h, 4 + h));
  t->SetVisible(true);
  t->Invalidate();
  EXPECT_EQ(t->GetHintText(6, 6), "");
  t->SetHint("Activer");
  EXPECT_EQ(t->GetHintText(6, 6), "Activer");

  auto* avecTextes = banc.Creer<TDrawToggleSwitch>();
  avecTextes->SetTexts("Non", "Oui");
  EXPECT_GT(avecTextes->GetWidth(), 2 * h + h);
  avecTextes->SetBoundsRect(Rect(0, 30, avecTextes->GetWidth(), 30 + h));
  avecTextes->SetWidth(0);
  avecTextes->SetVisible(true);
  avecTextes->Invalidate();
  // The zones are read after the painting, and the hint points are taken 1 pixel inside each of
  // them.
  const TRect g = avecTextes->LeftZone(), d = avecTextes->RightZone();
  EXPECT_EQ(avecTextes->GetHintText(g.Left + 1, g.Top + 1), "Non");
  EXPECT_EQ(avecTextes->GetHintText(d.Left + 1, d.Top + 1), "Oui");
  EXPECT_LE(avecTextes->SwitchRect().Right, d.Left);
  avecTextes->Click();
  EXPECT_TRUE(avecTextes->Checked());
}

TEST(DrawControls, ListeDeroulanteIndexMoinsUn)
{
  TBancDessin banc;
  banc.Effacer(clBlack);
  auto* c = banc.Creer<TDrawCombobox>();
  c->Items() = {"Lundi", "Mardi"};
  c->SetBoundsRect(Rect(2, 2, 120, 2 + c->GetHeight()));
  c->SetVisible(true);
  c->Invalidate();
  // Filling the items selects nothing: the index stays -1 and the hint, which otherwise follows
  // the selected text, is empty.
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->GetHintText(5, 5), "");
  const TRect b = c->GetBoundsRect();
  const TColor fond = CouleurFondEdition(false);
  bool vide = true;
  // The scan skips the edges and stops 2 pixels before the drop button, so a pixel of another
  // colour in this area would mean that something was drawn in the field.
  for (std::int32_t x = b.Left + 3; x < c->ButtonRect().Left - 2; ++x)
    for (std::int32_t y = b.Top + 2; y < b.Bottom - 2; ++y) vide = vide && banc.Bitmap.Pixel(x, y) == fond;
  EXPECT_TRUE(vide) << "un champ vide";
  c->SetItemIndex(1);
  EXPECT_EQ(c->GetHintText(5, 5), "Mardi");
  // A hint set explicitly takes precedence over the selected item's text.
  c->SetHint("Jour");
  EXPECT_EQ(c->GetHintText(5, 5), "Jour");
}

TEST(DrawControls, DestructionPrevient)
{
  // Declared outside the inner block so that it outlives the bench, whose destruction runs the
  // callback that writes to it.
  std::int32_t detruits = 0;
  {
    TBancDessin banc;
    banc.Creer<TTransparentZoneClick>()->SetOnDestroy([&detruits](TObject*) { ++detruits; });
  }
  EXPECT_EQ(detruits, 1);
}

// A grid in its list, shown, with both fixed areas.
struct TListeBanc
{
  // Must stay ahead of Grille, whose initialiser calls it; members are initialised in declaration
  // order.
  TKVCustomSkinListe Liste;
  TKovalinListe& Grille = Liste.Grille();
  TListeBanc()
  {
    Liste.resize(400, 240);
    // Zone 0 is the strip along the bottom, used by surface 2, and zone 1 the strip on the right,
    // used by surface 3. The x offset of 300 comes back in the drop-down test.
    Liste.ZonesFixes().SetZoneFixe(0, Rect(0, 200, 300, 240));
    Liste.ZonesFixes().SetZoneFixe(1, Rect(300, 0, 400, 200));
    Liste.show();
  }
};

TEST(DrawControlsGrille, SurfacesEtSurfaceInvalide)
{
  TListeBanc banc;
  TKovalinListe& g = banc.Grille;
  // The two values just outside the valid surfaces, 0 to 3. The methods answer with null and
  // register nothing in the grid's list.
  for (std::int32_t s : {-1, 4})
  {
    EXPECT_EQ(g.AjouterCheckBox("c", "", "", nullptr, s), nullptr);
    EXPECT_EQ(g.AjouterZoneClic("z", "", nullptr, s), nullptr);
  }
  EXPECT_TRUE(g.DrawControls().empty()) << "rien de créé";
  for (std::int32_t s = 0; s < 4; ++s)
  {
    TDrawCheckbox* c = g.AjouterCheckBox("c" + std::to_string(s), "", "", nullptr, s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g.SurfaceDrawControl(c), s);
    // Surfaces 0 and 1 belong to the grid widget, 2 and 3 to the list around it, although the grid
    // creates and keeps all four controls.
    EXPECT_EQ(c->Owner(), s < 2 ? static_cast<QWidget*>(&g) : &banc.Liste);
    EXPECT_EQ(c->Cursor(), TCursor{25});
  }
  EXPECT_EQ(g.DrawControls().size(), 4u);
  TRef<IDrawControlManager> gestion = Supports<IDrawControlManager>(static_cast<TKVControle*>(&g));
  ASSERT_TRUE(gestion);
  gestion->ViderDrawControls();
  EXPECT_TRUE(g.DrawControls().empty());
}

// The answers the grid's drawn-controls object gives what it makes: may a control
// paint (not during an export pass; a grid's control not during the grid's cycle), may
// it move (not while moves are blocked).
TEST(DrawControlsGrille, ReponsesAuxControlesParSurface)
{
  // Bloque and Export are the conditions applied. The last three fields are the expected answers:
  // may it paint and does it move under those conditions, and may it paint while the grid's own
  // painting is starting, which is checked before they are applied.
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
    // pendant starts as the opposite of the expected answer, so the check below also fails if this
    // callback is never called.
    g.SetSurDebutPeinture([&] { pendant = controle->PeutDessiner(); });
    g.Invalider();
    // Renders the widget at once, which runs the painting cycle without waiting for the event
    // loop.
    g.grab();
    EXPECT_EQ(pendant, c.PeintPendantLeCycle) << "pendant le cycle";

    g.SetBlocageDeplacementControles(c.Bloque);
    TBitmap enregistrement{10, 10};
    if (c.Export) g.SetCanvasExport(&enregistrement.Canvas());
    EXPECT_EQ(controle->PeutDessiner(), c.PeutDessiner);
    const TPoint avant = controle->GetPosition();
    // The rectangle is shifted by 7 and 5 pixels, so an unchanged X means that the move was
    // refused. An export pass refuses painting only; blocking refuses moves only.
    controle->SetBoundsRect(Rect(avant.X + 7, avant.Y + 5, avant.X + 27, avant.Y + 25));
    EXPECT_EQ(controle->GetPosition().X != avant.X, c.Bouge);
    // The recording bitmap is destroyed before the bench, so the grid must let go of its canvas
    // first.
    g.SetCanvasExport(nullptr);
  }
}
// Radio buttons exclude each other by group number within one grid. Clicking b turns off a, in the
// same group, but neither c, in group 2, nor the button of group 1 in the second grid.
TEST(DrawControlsGrille, GroupesRadioParGrille)
{
  TListeBanc banc, autre;
  TKovalinListe& g = banc.Grille;
  TDrawRadioButton* a = g.AjouterRadioButton("a", "A", "", 1, nullptr, 0);
  TDrawRadioButton* b = g.AjouterRadioButton("b", "B", "", 1, nullptr, 0);
  TDrawRadioButton* c = g.AjouterRadioButton("c", "C", "", 2, nullptr, 0);
  TDrawRadioButton* ailleurs = autre.Grille.AjouterRadioButton("d", "D", "", 1, nullptr, 0);
  a->SetChecked(true);
  c->SetChecked(true);
  ailleurs->SetChecked(true);
  b->SetVisible(true);
  b->MouseDown(1, 1);
  b->Click();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked()) << "l'autre du groupe 1 s'éteint";
  EXPECT_TRUE(c->Checked()) << "le groupe 2 ne bouge pas";
  EXPECT_TRUE(ailleurs->Checked()) << "une autre grille ne bouge pas";
}

// The checkbox and the picture button share the name x on purpose: a look-up needs the class as
// well as the name to tell them apart, and the name is case-sensitive.
TEST(DrawControlsGrille, RechercheEtRetraitParClasse)
{
  TListeBanc banc;
  TKovalinListe& g = banc.Grille;
  TDrawCheckbox* coche = g.AjouterCheckBox("x", "", "", nullptr, 0);
  TCellButton* bouton = g.AjouterBoutonPicto("x", 0xF067, "", nullptr, 0, 0, 0);
  TCellButton* points = g.AjouterBoutonPoints("p", "", nullptr, 0);
  TDrawImage* image = g.AjouterImageInfoChar("i", TypeInfoChar::CreateBasic(0xF067, clNone, efsNormal, rNormal), "", 0, 0);
  EXPECT_EQ(g.ChercherBouton("x"), bouton);
  EXPECT_EQ(g.ChercherDrawControl("x", TDrawCheckbox::ClasseStatique()), coche);
  EXPECT_EQ(g.ChercherDrawControl("X", TDrawCheckbox::ClasseStatique()), nullptr) << "nom exact";
  EXPECT_TRUE(points->ThreeDots());
  EXPECT_EQ(bouton->GetHeight(), g.DefaultRowHeight()) << "taille 0 : la hauteur de ligne";
  EXPECT_EQ(image->GetHeight(), g.DefaultRowHeight() - ScaleToDPI(2));

  // A screen may still hold one as its command: it goes when that reference does.
  TRef<IActionCmd> commande = Supports<IActionCmd>(static_cast<TObjetInterfacable*>(points));
  // Removal by class covers derived classes: both buttons were made as TCellButton and go when
  // TDrawButton is named. The remaining controls keep their order.
  g.RetirerDrawControlsDeClasse(TDrawButton::ClasseStatique());
  ASSERT_EQ(g.DrawControls().size(), 2u);
  EXPECT_EQ(g.DrawControls()[0].get(), coche);
  EXPECT_EQ(g.DrawControls()[1].get(), image);
  commande = nullptr;
  g.RetirerDrawControl(coche);
  ASSERT_EQ(g.DrawControls().size(), 1u);
  g.RetirerDrawControl(coche);  // already gone: nothing
  EXPECT_EQ(g.DrawControls().size(), 1u);
}

TEST(DrawControlsGrille, ListeDeroulanteSurface3SousSaColonne)
{
  TListeBanc banc;
  TKovalinListe& g = banc.Grille;
  // Neither a valid index nor the -1 of an empty selection, so the final value can only come from
  // the callback.
  std::int32_t change = -2;
  TCellComboBox* c = g.AjouterComboBox("jour", "", [&change](TObject*, std::int32_t I) { change = I; }, 3);
  ASSERT_NE(c, nullptr);
  TCellComboBox* autre = g.AjouterComboBox("mois", "", nullptr, 0);
  EXPECT_EQ(c->Linker(), autre->Linker()) << "une liste partagée";
  c->Items() = {"Lundi", "Mardi", "Mercredi"};
  c->SetBoundsRect(Rect(10, 40, 90, 40 + c->GetHeight()));
  c->SetVisible(true);
  // The point is given in the surface's own coordinates, 2 pixels inside the combo placed at 10,
  // 40.
  c->MouseDown(12, 42);
  c->Click();
  ASSERT_TRUE(g.ListeDeroulanteVisible());
  EXPECT_TRUE(c->Dropped());
  // Surface 3 starts at x 300 in the list, so the combo's corner is at 310, 40 there before the
  // conversion to screen coordinates. The drop-down opens with the same left edge, 1 pixel below
  // the combo.
  const QPoint coin = banc.Liste.mapToGlobal(QPoint(300 + 10, 40));
  const TRect bornes = g.ListeDeroulante()->Liste()->BoundsCible();
  EXPECT_EQ(bornes.Left, coin.x());
  EXPECT_EQ(bornes.Top, coin.y() + c->GetHeight() + 1);
  // The same corner seen from the grid, since ComboRect is expressed in the grid's coordinates;
  // the width of 80 is 90 - 10.
  const QPoint dansGrille = g.mapFrom(&banc.Liste, QPoint(300 + 10, 40));
  EXPECT_EQ(g.ListeDeroulante()->Liste()->ComboRect(),
            Rect(dansGrille.x(), dansGrille.y(), dansGrille.x() + 80, dansGrille.y() + c->GetHeight()))
      << "la zone du combo dans la grille qui possède la liste";
  g.ListeDeroulante()->SetItemIndex(2);
  // Accepting the choice is what passes index 2 to the callback and the combo, then closes the
  // list.
  g.ListeDeroulante()->Liste()->Accepter();
  EXPECT_EQ(change, 2);
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_FALSE(c->Dropped());
  EXPECT_FALSE(g.ListeDeroulanteVisible());
}

// The font depends on where the control stands: at y 1 it lies in the title row and gets bold,
// while 4 pixels below that row it gets the plain list font. Both write to the same offscreen
// canvas, so the font is read right after each PrepareFont.
TEST(DrawControlsGrille, PoliceDuTitrePourUnControleDansLesTitres)
{
  TListeBanc banc;
  TKovalinListe& g = banc.Grille;
  TDrawCheckbox* titre = g.AjouterCheckBox("t", "Titre", "", nullptr, 0);
  TDrawCheckbox* cellule = g.AjouterCheckBox("c", "Cellule", "", nullptr, 0);
  titre->SetPosition(TPoint{2, 1});
  cellule->SetPosition(TPoint{2, g.RowHeight(0) + 4});
  titre->PrepareFont();
  EXPECT_EQ(g.BitmapHorsEcran().Canvas().Font().Style(), fsBold);
  cellule->PrepareFont();
  EXPECT_EQ(g.BitmapHorsEcran().Canvas().Font().Style(), 0);
  EXPECT_EQ(g.BitmapHorsEcran().Canvas().Font().Size(), g.TaillePoliceListe());
}
}  // namespace

namespace
{
TEST(DrawControlsGrille, ListeDeroulanteGardeLaPoliceDeListeDansLesTitres)
{
  TListeBanc banc;
  TKovalinListe& g = banc.Grille;
  TCellComboBox* c = g.AjouterComboBox("c", "", nullptr, 0);
  // The same position that gives a checkbox the bold title font; the combo keeps the plain style
  // there.
  c->SetPosition(TPoint{2, 1});
  c->PrepareFont();
  EXPECT_EQ(g.BitmapHorsEcran().Canvas().Font().Style(), 0) << "le look titre refusé";
}
}  // namespace
