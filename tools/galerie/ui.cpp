// The gallery's pages of console/ui (registered below, in the order the driver runs them).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/controls/KVAutoCloseListBox.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVEditEntier.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVSmartSearch.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVDraw6Etats.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVColorDialog.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/forms/KVMerePatience.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/KVSplitter.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- dessin: the drawing primitives and drawn controls, state by state -----------------
void PagesDessin()
{
  struct TEtatNomme
  {
    const char* Nom;
    TypeEtatDessinControle Etat;
  };
  std::vector<TEtatNomme> etats;
  // Counts through the sixteen combinations of four flags, one bit each: i = 5 (0101) is active
  // with focus, i = 10 (1010) is inactive, checked and pressed.
  for (int i = 0; i < 16; ++i)
  {
    TypeEtatDessinControle e;
    e.Actif = (i & 1) != 0;
    e.Coche = (i & 2) != 0;
    e.Focus = (i & 4) != 0;
    e.Enfonce = (i & 8) != 0;
    etats.push_back({"", e});
  }
  // Builds the label from the flags themselves, so the text cannot drift from the state drawn: i =
  // 5 gives "actif focus", and the partial state added below gives "actif partiel".
  auto nomEtat = [](const TypeEtatDessinControle& E) {
    std::string n = E.Actif ? "actif" : "inactif";
    if (E.Coche) n += " coché";
    if (E.Partiel) n += " partiel";
    if (E.Focus) n += " focus";
    if (E.Enfonce) n += " enfoncé";
    return n;
  };
  // The partial state is added once, active, instead of doubling the sixteen combinations.
  TypeEtatDessinControle partiel;
  partiel.Actif = true;
  partiel.Partiel = true;
  etats.push_back({"", partiel});
  // With the 17 states, the zone is 17 × 26 + 10 = 452 pixels high, so adding a state lengthens
  // the pages by itself.
  const int ligne = 26, hauteur = static_cast<int>(etats.size()) * ligne + 10;
  // The common part of the three pages below: one row per state, with the control on the left and
  // its name on the right. AControle receives a box 40 wide and 18 high and draws in as much of it
  // as it wants.
  auto page = [&](const char* ANom, std::function<void(TGraphicsLisse&, TCanvas&, const TRect&, TypeEtatDessinControle)> AControle) {
    Enregistrer("dessin", ANom, Zone(260, hauteur, true, [&](TCanvas& c) {
      for (std::size_t i = 0; i < etats.size(); ++i)
      {
        const int y = 5 + static_cast<int>(i) * ligne;
        {
          // The smooth graphics object lives in a block of its own, so it is finished with the
          // canvas before Libelle writes on that same canvas.
          TGraphicsLisse g(c);
          AControle(g, c, Rect(8, y, 48, y + 18), etats[i].Etat);
        }
        Libelle(c, 60, y + 2, nomEtat(etats[i].Etat));
      }
    }));
  };
  page("cases_a_cocher", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    // Narrows the box to 18 by 18, a square, where the switches further down use the full width of
    // 40.
    DrawCheckBox(G, C, Rect(R.Left, R.Top, R.Left + 18, R.Bottom), E);
  });
  page("boutons_radio", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    DrawRadioButton(G, C, Rect(R.Left, R.Top, R.Left + 18, R.Bottom), E);
  });
  page("interrupteurs", [](TGraphicsLisse& G, TCanvas& C, const TRect& R, TypeEtatDessinControle E) {
    DrawToggleSwitch(G, C, R, E, 1);
  });

  // Pills, plain and with a text.
  Enregistrer("dessin", "pilules", Zone(300, 120, true, [](TCanvas& c) {
    // Pen and brush stay in the canvas from one call to the next, so every pill is preceded by the
    // settings it needs: no outline for the first, a pen of 2 for the second, and the outline
    // removed again before the pills with a text.
    c.Pen().Style = psClear;
    c.Brush() = TBrush{JeuCouleursBleuOcean().CouleurMoyen, bsSolid};
    DrawPilule(c, Rect(10, 10, 150, 34), 0);
    c.Pen() = TPen{JeuCouleursFramboise().CouleurFoncee, 2, psSolid};
    c.Brush() = TBrush{JeuCouleursFramboise().CouleurClaire, bsSolid};
    DrawPilule(c, Rect(160, 10, 290, 34), 0);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-11);
    c.Font().SetColor(clWhite);
    c.Pen().Style = psClear;
    c.Brush() = TBrush{JeuCouleursEmeraude().CouleurFoncee, bsSolid};
    // One smooth graphics object serves both pills with a text; the brush is changed on the canvas
    // between the two calls, so the pill's colour is read from the canvas at drawing time.
    TGraphicsLisse g(c);
    DrawPiluleTexte(g, c, Rect(10, 50, 200, 74), "Pilule avec texte", nullptr, 0);
    c.Brush() = TBrush{JeuCouleursLavande().CouleurFoncee, bsSolid};
    DrawPiluleTexte(g, c, Rect(10, 86, 120, 110), "Courte", nullptr, 0);
  }));

  // Shapes with a text, filled and framed, smooth and plain.
  Enregistrer("dessin", "formes", Zone(560, 170, true, [](TCanvas& c) {
    const TypeCharShape formes[] = {csRect, csFixedRect, csRoundRect, csLosange, csCircle,
                                    csTriangle, csFicheT, csPentagon, csHexagon, csOctogon};
    // The two sets differ in their first colour, the one used for the text: white on the filled
    // shapes, the dark blue of the frame in the framed ones.
    const auto couleurs = TCtrlColors::CreateMulti(clWhite, JeuCouleursBleu().CouleurMoyen, JeuCouleursBleu().CouleurFoncee);
    // Framed shapes are white inside: their text takes the frame's colour.
    const auto encadrees =
        TCtrlColors::CreateMulti(JeuCouleursBleu().CouleurFoncee, JeuCouleursBleu().CouleurMoyen, JeuCouleursBleu().CouleurFoncee);
    int x = 10;
    for (const TypeCharShape f : formes)
    {
      // The font is set again for each shape, so none of them depends on what the previous drawing
      // left in the canvas.
      c.Font().SetName("Arial");
      c.Font().SetSize(8);
      // The three rows are filled, framed, then filled again with the last argument false. The
      // first and third rows therefore differ by that argument alone, which makes the smooth and
      // the plain drawing comparable.
      DrawTexteDansForme(c, f, Rect(x, 10, x + 40, 50), couleurs, "AB", sRemplie, pSans, false, true);
      DrawTexteDansForme(c, f, Rect(x, 60, x + 40, 100), encadrees, "AB", sEncadree, pSans, false, true);
      DrawTexteDansForme(c, f, Rect(x, 110, x + 40, 150), couleurs, "AB", sRemplie, pSans, false, false);
      // Ten shapes 40 wide, 54 apart: the last one starts at 496 and ends at 536, inside the 560
      // of the zone. An eleventh would need a wider zone.
      x += 54;
    }
  }));

  // Texts with a halo over a busy background.
  Enregistrer("dessin", "textes_halo", Zone(320, 90, true, [](TCanvas& c) {
    // Eight stripes of 40 cover the 320 pixels of the zone, alternating two colours, so that each
    // text crosses several changes of background.
    for (int i = 0; i < 8; ++i)
    {
      c.Brush() = TBrush{i % 2 ? JeuCouleursCitrouille().CouleurMoyen : JeuCouleursBleuCanard().CouleurFoncee, bsSolid};
      c.FillRect(Rect(i * 40, 0, i * 40 + 40, 90));
    }
    c.Font().SetName("Arial");
    c.Font().SetHeight(-16);
    c.Font().SetStyle(fsBold);
    // The same call with the two colours exchanged: black text in a white halo, then white text in
    // a black one, both with a halo of 2.
    TexteAvecHaloEnPoint(c, 12, 14, "Texte avec halo blanc", clBlack, clWhite, 2);
    TexteAvecHaloEnPoint(c, 12, 52, "Texte avec halo noir", clWhite, clBlack, 2);
  }));
}

// --- couleurs: the colour sets, with the contrast of white text on each shade ------------
double Luminance(TColor ACouleur)
{
  // Converted to a plain RGB value first, because a TColor may also name a system colour, whose
  // bytes are not its red, green and blue.
  const TColor c = ColorToRGB(ACouleur);
  // Turns a channel from 0..255 into linear light, following the WCAG definition. 10 gives 0.0392,
  // still on the straight part, hence about 0.003; 11 already takes the power branch; 255 gives 1.
  auto canal = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The three weights add up to 1, so the result runs from 0 for black to 1 for white, green
  // counting the most.
  return 0.2126 * canal(RougeDe(c)) + 0.7152 * canal(VertDe(c)) + 0.0722 * canal(BleuDe(c));
}

double Contraste(TColor A, TColor B)
{
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Draws one row per colour set, with its name and four shades. The two functions tell which family
// of sets is read: ANombre gives the number of rows, AJeu the set of a row, from 0 to that number
// minus one.
void PageJeux(const char* ANom, std::function<std::int32_t(IGestionSkin&)> ANombre,
              std::function<TJeuxCouleurs(IGestionSkin&, std::int32_t)> AJeu)
{
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  // Counted before the zone is made, because the height depends on it: ten sets give 16 + 300 =
  // 316 pixels.
  const std::int32_t n = ANombre(*skin);
  Enregistrer("couleurs", ANom, Zone(560, 16 + n * 30, true, [&](TCanvas& c) {
    for (std::int32_t i = 0; i < n; ++i)
    {
      const TJeuxCouleurs j = AJeu(*skin, i);
      const int y = 8 + i * 30;
      Libelle(c, 8, y + 6, j.Nom);
      // From the lightest to the darkest name, in the order of the four columns. The loop below is
      // written for exactly four shades.
      const TColor teintes[] = {j.CouleurClaire, j.CouleurMoyen, j.CouleurFoncee, j.CouleurSombre};
      for (int t = 0; t < 4; ++t)
      {
        // The columns are 110 apart and 104 wide: the last runs from 440 to 544, within the width
        // of 560.
        const int x = 110 + t * 110;
        c.Brush() = TBrush{teintes[t], bsSolid};
        c.FillRect(Rect(x, y, x + 104, y + 26));
        // The ratio with the readable text colour the library picks for that shade.
        const TColor texte = Contraste(teintes[t], clWhite) >= Contraste(teintes[t], clBlack) ? clWhite : clBlack;
        // The longest possible text is "21.0:1", well within the buffer; snprintf would cut a
        // longer one instead of running over the end.
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.1f:1", Contraste(teintes[t], texte));
        c.Font().SetColor(texte);
        // Without a clear brush, the text would paint its own background over the shade it is
        // meant to be read on. The next turn sets a solid brush again before filling.
        c.Brush().Style = bsClear;
        c.TextOut(x + 6, y + 6, ratio);
        // Puts the ordinary text colour back, so that the white or black chosen for this shade
        // does not carry over to what is drawn next.
        c.Font().SetColor(CouleurTexte(true));
      }
    }
  }));
}

void PagesCouleurs()
{
  // The two pages share their layout and differ in the pair of functions. The count and the access
  // by index have to come from the same family, otherwise the indices would not match the sets.
  PageJeux("jeux", [](IGestionSkin& S) { return S.NombreJeuxCouleurs(); },
           [](IGestionSkin& S, std::int32_t I) { return S.JeuxCouleursParIndice(I); });
  PageJeux("jeux_contrastes", [](IGestionSkin& S) { return S.NombreJeuxCouleursContrastes(); },
           [](IGestionSkin& S, std::int32_t I) { return S.JeuxCouleursContrastesParIndice(I); });
  // The width is fixed for nine colours, whereas the loop follows the size of the array. Swatch 8
  // runs from 490 to 546 out of 560; a tenth would start at 550 and be cut, so the 9 has to follow
  // the array.
  Enregistrer("couleurs", "neutres", Zone(9 * 60 + 20, 60, true, [](TCanvas& c) {
    for (std::size_t i = 0; i < CouleursNeutres.size(); ++i)
    {
      c.Brush() = TBrush{CouleursNeutres[i], bsSolid};
      c.FillRect(Rect(10 + static_cast<int>(i) * 60, 10, 66 + static_cast<int>(i) * 60, 50));
    }
  }));
}

// --- zone: the drawing zone, buffered and direct, at the screen's ratio ------------------
void PagesZone()
{
  // One drawing for both pictures, so a difference between them can come from nothing but the
  // buffering chosen in the calls below. It mixes outlines, fills, slanted lines and a text.
  auto dessin = [](TCanvas& c) {
    c.Pen() = TPen{JeuCouleursEmeraude().CouleurFoncee, 1, psSolid};
    c.Brush() = TBrush{JeuCouleursEmeraude().CouleurClaire, bsSolid};
    c.Rectangle(Rect(6, 6, 90, 50));
    c.Ellipse(Rect(100, 8, 160, 48));
    c.Polyline({{4, 58}, {80, 30}, {196, 58}});
    Libelle(c, 10, 20, "Zone de dessin");
  };
  Enregistrer("zone", "tampon", Zone(200, 64, true, dessin));
  Enregistrer("zone", "directe", Zone(200, 64, false, dessin));
}

// --- qt: Qt's own widgets under the skin --------------------------------------------------
void PagesQt()
{
  // The form is on the stack and the widgets made with new have it as parent, so Qt deletes them
  // with it.
  TKVSkinForm forme;
  AppliquerAspectStandard(&forme);
  forme.resize(320, 300);
  auto* disposition = new QVBoxLayout(&forme);
  auto* saisie = new QLineEdit(QStringLiteral("Saisie de texte"), &forme);
  auto* liste = new QComboBox(&forme);
  liste->addItems({QStringLiteral("Premier choix"), QStringLiteral("Second choix")});
  auto* compteur = new QSpinBox(&forme);
  compteur->setValue(42);
  auto* ok = new QPushButton(QStringLiteral("OK"), &forme);
  // Makes this the default button, which a style may draw differently from the ordinary one beside
  // it.
  ok->setDefault(true);
  auto* annuler = new QPushButton(QStringLiteral("Annuler"), &forme);
  auto* inactif = new QPushButton(QStringLiteral("Inactif"), &forme);
  inactif->setEnabled(false);
  auto* coche = new QCheckBox(QStringLiteral("Case de Qt"), &forme);
  coche->setChecked(true);
  auto* defilement = new QScrollBar(Qt::Horizontal, &forme);
  defilement->setRange(0, 100);
  defilement->setValue(30);
  // The element type is spelled out because the pointers are of different classes, from which the
  // compiler could not deduce a common one. The order of the list is the order from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{saisie, liste, compteur, ok, annuler, inactif, coche, defilement})
    disposition->addWidget(w);
  Enregistrer("qt", "widgets", Capturer(forme));

  QMenu menu;
  menu.addAction(QStringLiteral("Ouvrir"));
  menu.addAction(QStringLiteral("Enregistrer"))->setEnabled(false);
  menu.addSeparator();
  QAction* cochee = menu.addAction(QStringLiteral("Option cochée"));
  cochee->setCheckable(true);
  // An action has to be checkable before it can be checked: on a plain action, setChecked() has no
  // effect.
  cochee->setChecked(true);
  // Marks the first entry as the current one, which draws it highlighted without the mouse.
  menu.setActiveAction(menu.actions().first());
  menu.popup(QPoint(0, 0));
  // popup() returns without waiting for a choice; the menu is laid out and painted during this
  // call, before it is grabbed.
  QApplication::processEvents();
  Enregistrer("qt", "menu", menu.grab().toImage());
  menu.hide();
}

// --- conteneurs: frames, panels, layout controls, flat buttons, title panels --------------
void PagesConteneurs()
{
  {
    TKVFrame frame;
    frame.resize(320, 120);
    frame.SetShowCaption("Administration Zororo MIRELTO");
    Enregistrer("conteneurs", "frame_libelle", Capturer(frame));
  }
  {
    // A frame smaller than its content: both bars, scrolled down by one wheel turn.
    TKVFrame frame;
    frame.resize(320, 160);
    auto* contenu = new TKVSkinPanel(&frame);
    // Placed at (10, 10) with a size of 420 by 300, the panel reaches 430 and 310, past the 320 by
    // 160 frame in both directions, hence the two bars.
    contenu->SetBounds(10, 10, 420, 300);
    contenu->SetColor(CouleurFondSecondaire());
    contenu->SetCaption("Contenu 420 × 300");
    contenu->SetShowCaption(true);
    frame.SetDefilementMolette(true);
    // The frame is shown and its events run before the wheel turns: the scroll ranges come from
    // the layout, and without a range there would be nothing to scroll.
    frame.show();
    QApplication::processEvents();
    // In Qt's units, 120 is one notch of an ordinary wheel, and the negative sign turns it towards
    // the user, which scrolls down. The position is given both in the frame and on the screen, as
    // Qt expects.
    QWheelEvent roue(QPointF(50, 50), frame.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&frame, &roue);
    Enregistrer("conteneurs", "frame_defilement", Capturer(frame));
  }
  for (const bool voile : {false, true})
  {
    TKVSkinPanel panneau;
    panneau.resize(200, 100);
    panneau.SetCaption("Déposer un fichier");
    panneau.SetShowCaption(true);
    panneau.show();
    // The file and the data are declared outside the test below, because the drag still refers to
    // them while the picture is taken.
    QTemporaryFile fichier;
    QMimeData donnees;
    // The temporary file is opened on the second turn alone, and gives the drag the path of a file
    // that really exists. The first turn draws the panel at rest.
    if (voile && fichier.open())
    {
      donnees.setUrls({QUrl::fromLocalFile(fichier.fileName())});
      // Enter then move, the order in which Qt delivers a real drag. No leave or drop follows, so
      // the panel is still in its drag state when it is captured.
      QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&panneau, &entree);
      QDragMoveEvent survol(QPoint(9, 9), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
      // sendEvent() handles the event before returning, which is why events built on the stack can
      // be used here.
      QApplication::sendEvent(&panneau, &survol);
    }
    Enregistrer("conteneurs", voile ? "panneau_voile" : "panneau", Capturer(panneau));
  }
  for (const bool chaud : {false, true})
  {
    TKVSkinPanel parent;
    parent.resize(200, 80);
    auto* gauche = new TKVSkinPanel(&parent);
    gauche->SetBounds(0, 0, 80, 80);
    gauche->SetAlign(alLeft);
    gauche->SetColor(CouleurFondSecondaire());
    auto* separateur = new TKVSplitter(&parent);
    separateur->SetBounds(80, 0, 8, 80);
    separateur->SetAlign(alLeft);
    parent.show();
    // Moves the real cursor. (4, 40) is the middle of the splitter, 8 wide and 80 high; (180, 40)
    // is in the free part of the parent, far from it. The cold case moves the cursor too, so that
    // a position left by earlier work cannot heat the splitter. The parent has to be shown first
    // for the screen coordinates to be right.
    QCursor::setPos(chaud ? separateur->mapToGlobal(QPoint(4, 40)) : parent.mapToGlobal(QPoint(180, 40)));
    Enregistrer("conteneurs", chaud ? "splitter_chaud" : "splitter", Capturer(parent));
  }
  {
    TKVGridPanel grille;
    grille.resize(240, 100);
    // The percentages add up to 100 in both directions, the last column taking the remainder of
    // 100 divided by three.
    grille.ColumnCollection() = {{ssPercent, 33}, {ssPercent, 33}, {ssPercent, 34}};
    grille.RowCollection() = {{ssPercent, 50}, {ssPercent, 50}};
    // Column, row, columns spanned, rows spanned. The first button covers columns 0 and 1 of the
    // top row, the second the whole third column, and the last two the remaining cells: the six
    // cells are filled without overlap.
    const int cellules[][4] = {{0, 0, 2, 1}, {2, 0, 1, 2}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    for (const auto& c : cellules)
    {
      auto* b = new TKVFlatBoutonImage();
      b->SetPicto(0xF013, CouleurTexte(true));
      grille.AjouterControle(b, c[0], c[1], c[2], c[3]);
    }
    grille.SetDrawBorders(true);
    Enregistrer("conteneurs", "grille_bordures", Capturer(grille));
  }
  {
    // The six drawing states (columns) of the three faces (rows).
    TKVSkinForm forme;
    forme.SetColor(Fond());
    // Six columns and three rows of 40 pixels, with a margin of 5 all round: 250 by 130.
    forme.resize(6 * 40 + 10, 3 * 40 + 10);
    forme.show();
    const TKVFlatBoutonImage::TypeFaceStyle faces[] = {TKVFlatBoutonImage::fsRect, TKVFlatBoutonImage::fsRoundRect,
                                                       TKVFlatBoutonImage::fsRounded};
    for (int ligne = 0; ligne < 3; ++ligne)
      for (int etat = 0; etat < NOMBRE_ETATS_FBI; ++etat)
      {
        auto* b = new TKVFlatBoutonImage(&forme);
        b->SetFaceStyle(faces[ligne]);
        // The first face keeps its own colour; the two rounded ones get a neutral colour that
        // makes their outline visible against the form.
        if (ligne > 0) b->SetFaceColor(CouleursNeutres[4]);
        b->SetPicto(0xF013, CouleurTexte(true));
        // A different group number for every button, from 100 to 125, so that putting one down
        // cannot release another of the picture.
        b->SetGroupIndex(100 + ligne * 10 + etat);
        b->SetBounds(5 + etat * 40, 5 + ligne * 40, 34, 34);
        // Needed because the form is already visible: a child added afterwards stays hidden until
        // it is shown.
        b->show();
        QEvent entree(QEvent::Enter);
        // The states are reached the way a user would reach them, by events or by the public
        // setters, and not by forcing the drawing. The pressed button gets no release, so it is
        // still pressed when the form is captured. The states without a case, the normal one
        // included, leave the button as it was created.
        switch (static_cast<EnumFBITypeImage>(etat))
        {
          case FBITI_Disabled: b->setEnabled(false); break;
          case FBITI_Click:
          {
            QMouseEvent appui(QEvent::MouseButtonPress, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &appui);
            break;
          }
          case FBITI_Down: b->SetDown(true); break;
          case FBITI_MouseOn: QApplication::sendEvent(b, &entree); break;
          case FBITI_DownMouseOn:
            // Both steps are needed here: the button is put down, then told that the mouse has
            // entered it.
            b->SetDown(true);
            QApplication::sendEvent(b, &entree);
            break;
          default: break;
        }
      }
    Enregistrer("conteneurs", "boutons_plats", Capturer(forme));
  }
  {
    // The five title levels, with buttons and zones.
    TKVSkinForm forme;
    forme.SetColor(Fond());
    forme.resize(480, 5 * 34);
    forme.show();
    // niveaux and noms are read with the same index and have to keep the same length and order, as
    // does the 5 of the loop and of the form's height.
    const TypeTitre niveaux[] = {TT_Principal, TT_Secondaire, TT_SecondaireSkin, TT_PiedDePage, TT_CommandesApplication};
    const char* noms[] = {"Principal", "Secondaire", "Secondaire à la couleur", "Pied de page", "Commandes"};
    for (int i = 0; i < 5; ++i)
    {
      auto* titre = new TKVPanelTitre(&forme);
      titre->SetNiveauTitre(niveaux[i]);
      // The height is the panel's own, read after its level has been set, since it may depend on
      // that level. The rows are 34 apart whatever that height is.
      titre->SetBounds(0, i * 34, 480, titre->height());
      titre->SetCaption(noms[i]);
      titre->SetBouton(TKVPanelTitre::btAide, true);
      titre->SetBouton(TKVPanelTitre::btConfiguration, true);
      // Every other title has the full-screen button, so the picture shows the band with two and
      // with three standard buttons.
      if (i % 2 == 0) titre->SetBouton(TKVPanelTitre::btPleinEcran, true);
      // The edit and the buttons are created without a parent, given a size, then handed to the
      // title, which places them.
      auto* saisie = new QLineEdit(QStringLiteral("Rechercher"));
      saisie->resize(110, 18);
      titre->AjouterControle(saisie, 1, 4);
      auto* bouton = new TKVFlatBoutonImage();
      bouton->SetPicto(0xF067, CouleurTexte(true));
      bouton->resize(20, 20);
      titre->AjouterControle(bouton, 0, 4);
      // Falls between the two buttons added with 0, so the order of these calls is the order seen
      // on the band.
      titre->AjouterSeparateur(0);
      auto* autre = new TKVFlatBoutonImage();
      autre->SetPicto(0xF1F8, CouleurTexte(true));
      autre->resize(20, 20);
      titre->AjouterControle(autre, 0, 4);
      titre->show();
    }
    Enregistrer("conteneurs", "titres", Capturer(forme));
  }
}

// --- menus: the popup menu with pictograms --------------------------------------------------
void PagesMenus()
{
  TKVPopupMenu menu;
  TKVListeImages images;
  // The position in this list is the image index the items below use: 0 for the tick, 1 for the
  // pencil, 2 for the bin, 3 for the printer, 4 for the cog. Inserting a pictogram in the middle
  // would shift the images of the entries that follow.
  for (const TypeCodeChar code : {C_icon_check, C_icon_pencil, C_icon_trash, C_icon_print, C_icon_cog})
  {
    const auto bitmap = TKVPopupMenu::BitmapPictogrammeMenu(
        TypeInfoChar::CreateBasic(code, CouleurTexte(true), efsNormal, rGrand));
    images.Add(QPixmap::fromImage(bitmap->Image()));
  }
  // The menu is given the address of the list, not its content, so images has to stay alive while
  // the menu is displayed.
  menu.SetImages(&images);
  // Adds the entry to AParent when there is one, otherwise to the menu itself, and returns it so
  // that the caller can disable it or use it as a parent. An index of -1 stands for an entry
  // without an image.
  auto item = [&](const char* ACaption, std::int32_t AImage, TKVMenuItem* AParent = nullptr) {
    auto* i = new TKVMenuItem;
    i->SetCaption(ACaption);
    i->SetImageIndex(AImage);
    i->SetOnClick([](TKVMenuItem*) {});
    if (AParent)
      AParent->Add(i);
    else
      menu.Add(i);
    return i;
  };
  item("&Valider", 0);
  item("&Modifier", 1)->setEnabled(false);
  item("-", -1);
  item("Supprimer", 2);
  TKVMenuItem* plus = item("Plus", 4);
  item("Imprimer", 3, plus);
  item("Sans image", -1, plus);
  // Called once the entries, those of the sub-menu included, have been added, and before the menu
  // is opened.
  menu.PreparerImages();
  // The first entry is made current, so the picture shows one highlighted row whatever the
  // position of the mouse.
  menu.setActiveAction(menu.Items(0));
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  Enregistrer("menus", "popup", menu.grab().toImage());
  menu.hide();
}

// --- saisies: edits, the information tip, combo box, integer edit, gauge, labels -------------
// A gauge moved frame by frame.
class TJaugeGalerie : public TKVGaugeInfinie
{
public:
  using TKVGaugeInfinie::TKVGaugeInfinie;
  // Calls the timer's handler directly, once per frame, instead of waiting for the timer. The
  // position reached then depends on AImages and not on the speed of the machine. With zero or a
  // negative number nothing moves.
  void Avancer(int AImages)
  {
    for (int i = 0; i < AImages; ++i) SurMinuterie(MINUTERIE_TRAIN);
  }
};

void PagesSaisies()
{
  {
    // The integer edit: a value (right-aligned) and the special text.
    QWidget forme;
    forme.resize(ScaleToDPI(140), ScaleToDPI(70));
    auto* valeur = new TKVEditEntier(&forme);
    valeur->setGeometry(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(120), ScaleToDPI(22));
    // The bounds come before the value: -42 lies between -50 and 100, so it is shown as it is.
    valeur->SetBornes(true, -50, 100);
    valeur->SetValeur(-42);
    auto* special = new TKVEditEntier(&forme);
    special->setGeometry(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(120), ScaleToDPI(22));
    special->AfficherTexteSpecial();
    Enregistrer("saisies", "edit_entier", Capturer(forme));
  }
  {
    // The five label styles; the link once under the mouse (underlined).
    QWidget forme;
    forme.resize(ScaleToDPI(260), ScaleToDPI(150));
    // A bare QWidget does not necessarily paint a background. The colour is put in the palette and
    // the automatic filling switched on, so the labels are seen on the neutral colour of the
    // console.
    QPalette p = forme.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(CouleurFondNeutre())));
    forme.setPalette(p);
    forme.setAutoFillBackground(true);
    const struct
    {
      TypeLblStyle Style;
      const char* Texte;
    } styles[] = {{lDefault, "Libellé ordinaire"},
                  {lHyperText, "Lien vers la documentation"},
                  {LMainInformation, "Information principale"},
                  {lDark, "Libellé sombre, opaque"},
                  {lWarning, "Attention : avertissement"}};
    // The labels are 22 apart, before scaling: five styles at 8, 30, 52, 74 and 96, then the
    // hovered link at 118, within the 150 of the form.
    int y = 8;
    for (const auto& s : styles)
    {
      auto* l = new TKVLabel(&forme);
      l->SetCaption(s.Texte);
      l->SetLblStyle(s.Style);
      l->move(ScaleToDPI(10), ScaleToDPI(y));
      y += 22;
    }
    auto* survole = new TKVLabel(&forme);
    survole->SetCaption("Lien sous la souris");
    survole->SetLblStyle(lHyperText);
    survole->move(ScaleToDPI(10), ScaleToDPI(y));
    // An event made by hand, so the underlining does not depend on where the real cursor is. No
    // leave event follows, and the label is still hovered when the form is captured.
    QEnterEvent entree(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(survole, &entree);
    Enregistrer("saisies", "libelles", Capturer(forme));
  }
  {
    // The combo box closed with its default text, closed with a choice, and open (the list
    // is a window of its own: composed on the picture).
    QWidget forme;
    forme.resize(ScaleToDPI(330), ScaleToDPI(150));
    auto* vide = new TKVComboBox(&forme);
    vide->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(140), 0);
    vide->addItems({QStringLiteral("Lundi"), QStringLiteral("Mardi")});
    // This box is given a default text and no chosen entry, while the next one has its first entry
    // chosen explicitly: the two closed looks stand side by side.
    vide->SetDefaultText("Choisir un jour");
    auto* choix = new TKVComboBox(&forme);
    choix->SetBounds(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(140), 0);
    choix->addItems({QStringLiteral("Classe de seconde"), QStringLiteral("Classe de première, section scientifique"),
                     QStringLiteral("Terminale")});
    choix->setCurrentIndex(0);
    forme.show();
    QApplication::processEvents();
    Enregistrer("saisies", "combo_fermee", forme.grab().toImage());
    choix->showPopup();
    QApplication::processEvents();
    // Grabbed a second time, because the box may look different while its list is open.
    QImage image = forme.grab().toImage();
    {
      // The view's window is the pop-up that contains it, with its frame; grabbing the view alone
      // would leave the frame out. The block ends the painter before the picture is recorded.
      QWidget* liste = choix->view()->window();
      QPainter peintre(&image);
      // The list's position is in screen coordinates; converted to the form's, it gives the place
      // in the picture where the list really opened.
      peintre.drawImage(forme.mapFromGlobal(liste->pos()), liste->grab().toImage());
    }
    choix->hidePopup();
    forme.hide();
    Enregistrer("saisies", "combo_ouverte", image);
  }
  {
    // Three frames of the endless gauge, one above the other.
    QWidget forme;
    forme.resize(ScaleToDPI(220), ScaleToDPI(100));
    std::vector<TJaugeGalerie*> jauges;
    for (int i = 0; i < 3; ++i)
    {
      auto* j = new TJaugeGalerie(&forme);
      j->setGeometry(ScaleToDPI(10), ScaleToDPI(10 + 30 * i), ScaleToDPI(200), ScaleToDPI(20));
      jauges.push_back(j);
    }
    forme.show();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
    {
      jauges[static_cast<std::size_t>(i)]->Demarrer();
      // The three gauges are advanced by 30, 100 and 170 frames before scaling, so they show the
      // train at three moments of its course. The count follows the screen's scale as the width of
      // the bars does.
      jauges[static_cast<std::size_t>(i)]->Avancer(ScaleToDPI(30 + 70 * i));
    }
    Enregistrer("saisies", "jauge_infinie", Capturer(forme));
  }
  {
    QWidget forme;
    forme.resize(ScaleToDPI(260), ScaleToDPI(130));
    QPalette p = forme.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ColorToRGB(CouleurFondNeutre())));
    forme.setPalette(p);
    forme.setAutoFillBackground(true);
    auto* vide = new TKVEdit(&forme);
    // The edits are 30 apart, each showing one trait: a hint, which is visible because the edit
    // has no text, then the read-only look, a glyph zone and a thick frame.
    vide->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(200), 0);
    vide->SetEmptyText("Rechercher un élève");
    auto* lecture = new TKVEdit(&forme);
    lecture->SetBounds(ScaleToDPI(10), ScaleToDPI(40), ScaleToDPI(200), 0);
    lecture->setText(QStringLiteral("Lecture seule"));
    lecture->SetReadOnly(true);
    auto* zone = new TKVEdit(&forme);
    zone->SetBounds(ScaleToDPI(10), ScaleToDPI(70), ScaleToDPI(200), 0);
    zone->setText(QStringLiteral("Avec zone"));
    zone->SetInfoZoneGlyphs(TexteCodeChar(C_icon_search), clNone);
    auto* epais = new TKVEdit(&forme);
    epais->SetBounds(ScaleToDPI(10), ScaleToDPI(100), ScaleToDPI(200), 0);
    epais->setText(QStringLiteral("Cadre épais"));
    epais->SetThickFrame(true);
    Enregistrer("saisies", "edits", Capturer(forme));
  }
  {
    // The tip is a window of its own: the form and the tip composed on one picture.
    QWidget forme;
    forme.resize(ScaleToDPI(420), ScaleToDPI(60));
    auto* edit = new TKVEdit(&forme);
    edit->SetBounds(ScaleToDPI(10), ScaleToDPI(25), ScaleToDPI(150), 0);
    edit->setText(QStringLiteral("Fixe"));
    edit->SetReadOnly(true);
    // The form is shown, activated and given the focus, and its events are run, before the tip is
    // requested: the tip is placed on the screen next to an edit that must already be there.
    forme.show();
    forme.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    edit->AfficherInfo(LoadResString(KVComCtrls_RS_ReadOnly));
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    // There may be no tip, in which case the picture shows the form alone. The painter ends with
    // the block, before the picture is recorded.
    if (TInfoTipWindow* tip = edit->InfoTip())
    {
      QPainter peintre(&image);
      peintre.drawImage(forme.mapFromGlobal(tip->pos()), tip->grab().toImage());
    }
    forme.hide();
    Enregistrer("saisies", "edit_info", image);
  }
}

// --- formes: forms, dialogs, message boxes, wait windows and the standard controls ---------
// A form-help service that only names its helps.
class TServiceAideGalerie : public TObjetInterfacable, public virtual IMonsieurFiche
{
  // The displays do nothing and return 0, and the titles are the names received: a help key such
  // as "AideServeur" comes back unchanged, without any help content behind it.
  KV_CLASSE(TServiceAideGalerie, TObjetInterfacable)
  KV_INTERFACES(IMonsieurFiche)
  TServiceAideGalerie() : TObjetInterfacable(true) {}
  std::int32_t Afficher(const std::string&) override { return 0; }
  std::string GetTitre(const std::string& ANom) override { return ANom; }
  std::int32_t AfficherMessage(const std::string&) override { return 0; }
  std::string GetTitreMessage(const std::string& ANom) override { return ANom; }
};
// The counterpart of KV_CLASSE in the class: it goes at namespace level, once, after the class is
// complete.
KV_CLASSE_IMPL(TServiceAideGalerie)

void PagesFormes()
{
  {
    TKVSkinForm forme;
    forme.SetCaption("Fenêtre habillée");
    forme.SetShowCaption("Libellé central de la fenêtre");
    forme.resize(ScaleToDPI(320), ScaleToDPI(160));
    Enregistrer("formes", "fenetre_habillee", Capturer(forme));
  }
  // Each row gives the end of the picture's name and the set of buttons; the rows together cover
  // the usual pairs, the four answers for several items, and the buttons of the data and report
  // boxes.
  const struct
  {
    const char* Nom;
    TKVBDBoutons Boutons;
  } rangees[] = {{"valider_annuler", {KVBOK, KVBCancel}},
                 {"oui_non", {KVBYes, KVBNo}},
                 {"tous", {KVBYes, KVBYesToAll, KVBNo, KVBNoToAll}},
                 {"fermer", {KVBFermer}},
                 {"donnees", {KVBVoirDonnees, KVBExtraireDonnees, KVBFermer}},
                 {"creer_interrompre", {KVBCreer, KVBInterrompre, KVBRetry}},
                 {"rapport", {KVBExporter, KVBRappErr, KVBSuppression}}};
  for (const auto& r : rangees)
  {
    // A new label for each box. The dialogue gives it back without deleting it, so it remains this
    // loop's to free.
    QLabel* contenu = TexteGalerie("Contenu de la boîte de dialogue, placé au-dessus de ses boutons.", 300, 40);
    std::unique_ptr<TKVBoiteDeDialogueGenerale> d(
        TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(nullptr, r.Boutons, std::string("Dialogue"), contenu));
    Enregistrer("formes", std::string("dialogue_") + r.Nom, Capturer(*d));
    // The order matters: the dialogue is destroyed first and lets go of the label, then the label
    // is deleted. The other way round, the dialogue would be closing over a content that no longer
    // exists.
    d.reset();
    delete contenu;
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("La sauvegarde est terminée.", 300, 30));
    // Declared after its content, hence destroyed before it, which leaves the label to its own
    // unique_ptr.
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    Enregistrer("formes", "message_information", Capturer(*m));
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Voulez-vous supprimer les 3 éléments choisis ?", 300, 30));
    std::unique_ptr<TKVConfirmation> m(
        TKVCustomForm::Creer<TKVConfirmation>(nullptr, TKVBDBoutons{KVBYes, KVBNo}, contenu.get()));
    Enregistrer("formes", "message_confirmation", Capturer(*m));
  }
  {
    // The box gives its content back when freed.
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Choisissez d'abord le serveur à administrer dans la liste.", 300, 30));
    std::unique_ptr<TKVMrFiche> m(TKVCustomForm::Creer<TKVMrFiche>(nullptr, std::string("Assistant"), contenu.get()));
    Enregistrer("formes", "message_assistant", Capturer(*m));
  }
  {
    // With a help key and the form-help service: the band's help button.
    TRef<TServiceAideGalerie> service = NouveauRef<TServiceAideGalerie>();
    // The cast is made to the interface because the dictionary is looked up by the interface's
    // identifier: the address stored has to be that of the IMonsieurFiche part, which can differ
    // from the address of the object.
    TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, static_cast<IMonsieurFiche*>(service.get()));
    const std::unique_ptr<QLabel> contenu(TexteGalerie("Le serveur ne répond plus.", 300, 30));
    std::unique_ptr<TKVInformation> m(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
    // Set after the service has been registered, so that the service can be found from this call
    // on.
    m->SetAide("AideServeur", nullptr);
    Enregistrer("formes", "message_aide", Capturer(*m));
    // The box is freed explicitly before the service is withdrawn; left to the end of the block,
    // it would outlive the registration.
    m.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
  }
  {
    auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
    // The factory finds its windows by this key. The rest of the key stays at zero and D1 makes
    // the difference: 1 for the bar, 2 for the gauge. The same value has to be given to
    // Instancier, Fenetre and Liberer.
    TGUID cle{};
    cle.D1 = 1;
    fabrique->Instancier(cle, {KVPOAvecInterruption, KVPOInfoSecondaire, KVPOPourcentageProgression},
                         "Copie des journaux du serveur");
    TKVMerePatience* barre = fabrique->Fenetre(cle);
    barre->SetTexteInfo("Fichier 4 sur 10");
    // 40 per cent, in agreement with the text "Fichier 4 sur 10" above the bar.
    barre->SetValeur(40);
    barre->Demarrer();
    QApplication::processEvents();
    Enregistrer("formes", "patience_barre", barre->grab().toImage());
    // Frees the window through the factory that made it; barre must not be used after this. The
    // pointer is not deleted here.
    fabrique->Liberer(cle);
    cle.D1 = 2;
    fabrique->Instancier(cle, {KVPOInfinie, KVPOAvecInterruption}, "");
    TKVMerePatience* jauge = fabrique->Fenetre(cle);
    jauge->Demarrer();
    // The train enters from the left: let it run into the bar.
    QElapsedTimer course;
    // Runs the events for 800 ms, in slices of up to 20 ms, because this gauge moves with its real
    // timer. A plain sleep would block the event loop and leave it motionless. The position
    // captured therefore varies a little from one run to another.
    course.start();
    while (course.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 20);
    Enregistrer("formes", "patience_jauge", jauge->grab().toImage());
    fabrique->Liberer(cle);
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(320), ScaleToDPI(210));
    const int m = ScaleToDPI(10);
    auto* valider = new TKVButton(&forme);
    valider->SetCaption("&Valider");
    valider->move(m, m);
    auto* long_ = new TKVButton(&forme);
    long_->SetCaption("Extraire les données concernées");
    // Placed from the real width of the first button, so a change of caption or font cannot make
    // the two overlap.
    long_->move(valider->x() + valider->width() + ScaleToDPI(6), m);
    auto* barreDefilement = new TKVScrollBar(Qt::Horizontal, &forme);
    barreDefilement->setRange(0, 100);
    barreDefilement->setValue(30);
    barreDefilement->setGeometry(m, ScaleToDPI(45), ScaleToDPI(300), ScaleToDPI(17));
    auto* progression = new TKVProgressBar(&forme);
    // The range ends at 200 and not at 100, so the value 50 fills a quarter of the bar: a drawing
    // that took the value for a percentage would show half.
    progression->setRange(0, 200);
    progression->setValue(50);
    progression->setGeometry(m, ScaleToDPI(75), ScaleToDPI(300), ScaleToDPI(20));
    auto* edition = new TKVPanelEdit(&forme);
    edition->SetCaption("Valeur en lecture seule");
    edition->setGeometry(m, ScaleToDPI(110), ScaleToDPI(300), ScaleToDPI(20));
    auto* inactif = new TKVPanelEdit(&forme);
    inactif->SetCaption("Valeur inactive");
    // Differs from the panel above by its disabled state, so the two looks can be compared.
    inactif->setEnabled(false);
    inactif->setGeometry(m, ScaleToDPI(140), ScaleToDPI(300), ScaleToDPI(20));
    auto* curseur = new TKVTrackBar(&forme);
    curseur->setRange(0, 10);
    curseur->setValue(4);
    curseur->setGeometry(m, ScaleToDPI(170), ScaleToDPI(300), ScaleToDPI(28));
    Enregistrer("formes", "controles_standard", Capturer(forme));
  }
}

// --- pictogrammes: the pictogram font's glyphs, the superpositions, state backgrounds ------
void PagesPictogrammes()
{
  const TColor encre = CouleurTexte(true);
  // Every glyph with its name (without the common prefix "C_icon_").
  const auto glyphes = GlyphesPictogramme();
  constexpr int COLONNES = 12, LARGEUR = 112, HAUTEUR = 54;
  // A division rounded up, so that an incomplete last row has its place: 100 glyphs give (100 +
  // 11) / 12 = 9 rows, 96 give exactly 8.
  const int lignes = (static_cast<int>(glyphes.size()) + COLONNES - 1) / COLONNES;
  Enregistrer("pictogrammes", "glyphes", Zone(COLONNES * LARGEUR, lignes * HAUTEUR, true, [&](TCanvas& C) {
    for (std::size_t i = 0; i < glyphes.size(); ++i)
    {
      // Fills the table row by row: glyph 25 falls in column 1 of row 2, at x = 112 and y = 108.
      const int x = static_cast<int>(i % COLONNES) * LARGEUR, y = static_cast<int>(i / COLONNES) * HAUTEUR;
      DrawVantorFontChar(C, Rect(x + 40, y + 4, x + 72, y + 36),
                         TypeInfoChar::CreateBasic(glyphes[i].Code, encre, efsNormal, rNormal), 2, 2, clNone);
      // The name has the 16 pixels below the glyph and the width of the cell less 2 on either
      // side, that is 108.
      TRect r = Rect(x + 2, y + 38, x + LARGEUR - 2, y + HAUTEUR);
      C.Font().SetName("Arial");
      C.Font().SetHeight(-9);
      C.Font().SetColor(encre);
      C.Brush().Style = bsClear;
      // Skips the seven characters of "C_icon_", so a name in the table must have at least that
      // length: substr() throws beyond the end. A name that is too long ends with an ellipsis
      // instead of running into the next cell, and DT_NOPREFIX keeps an ampersand from being taken
      // for a shortcut mark.
      C.DrawText(std::string(glyphes[i].Nom.substr(7)), r, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }));

  // The 56 superposition kinds in the three states, each kind named; its colour of its own or none.
  constexpr int PAR_LIGNE = 8, CASE = 100;
  const char* nomsEtats[] = {"normal", "désactivé", "enfoncé"};
  // Rounded up like the rows of glyphs: 56 kinds, eight per line, make seven lines. A state then
  // takes 7 × 100 + 20 = 720 pixels, the 20 being for its title, and the page 2160.
  const int lignesEtat = (NOMBRE_SUPERPOSITIONS + PAR_LIGNE - 1) / PAR_LIGNE;
  Enregistrer("pictogrammes", "superpositions",
              Zone(PAR_LIGNE * CASE, 3 * (lignesEtat * CASE + 20), true, [&](TCanvas& C) {
                for (int e = 0; e < 3; ++e)
                {
                  const int haut = e * (lignesEtat * CASE + 20);
                  Libelle(C, 4, haut + 4, nomsEtats[e]);
                  for (int k = 0; k < NOMBRE_SUPERPOSITIONS; ++k)
                  {
                    // Kind 10 of the first state is in the third cell of the second line: x = 200,
                    // y = 120.
                    const int x = (k % PAR_LIGNE) * CASE, y = haut + 20 + (k / PAR_LIGNE) * CASE;
                    const auto kind = static_cast<TypeVantorFontSuperposition>(k);
                    // The index of the state is converted directly to the enumeration, so
                    // nomsEtats has to follow the order of TypeVantorFontState.
                    TypeInfoChar info = TypeInfoChar::CreateFull(C_icon_user, kind, SUP_VALIGN_BAS, fcNone,
                                                                 static_cast<TypeVantorFontState>(e));
                    info.FontColor = encre;
                    // Only the pressed state gets a background colour of its own; the other two
                    // keep the one set by CreateFull.
                    if (e == 2) info.BkgColor = CouleurHex(0x6B6E77);
                    DrawVantorFontChar(C, Rect(x + 26, y + 2, x + 74, y + 50), info, 2, 2, clNone);
                    Libelle(C, x + 4, y + 56, NomValeurEnum(kind));
                  }
                }
              }));

  // The six button states: framed backgrounds, then their colours with a caption.
  const char* nomsFbi[] = {"normal", "désactivé", "clic", "enfoncé", "survol", "enfoncé survolé"};
  Enregistrer("pictogrammes", "fonds_etats", Zone(6 * 110, 96, true, [&](TCanvas& C) {
    // nomsFbi is read with the value of the enumeration, so it needs NOMBRE_ETATS_FBI entries in
    // the enumeration's order. The width of 6 × 110 follows the same number.
    for (int i = 0; i < NOMBRE_ETATS_FBI; ++i)
    {
      const auto etat = static_cast<EnumFBITypeImage>(i);
      TCanvasHelper::DessinerFondEtat(C, Rect(i * 110 + 5, 4, i * 110 + 105, 40), etat, true, clNone);
      // Sets the colours of the state on the canvas and returns the rectangle left for the text.
      // The caption has to be drawn right after it, before Libelle or the next state changes those
      // colours.
      const TRect r = AppliquerCouleursEtat(C, Rect(i * 110 + 5, 46, i * 110 + 105, 76), etat, true, clNone, clNone,
                                            clNone);
      C.Font().SetName("Arial");
      C.Font().SetHeight(-11);
      DessinerTexteRect(C, r, nomsFbi[i], DT_CENTER | DT_VCENTER);
      Libelle(C, i * 110 + 8, 80, nomsFbi[i]);
    }
  }));

  // The strip shown for a button whose strip resource cannot be loaded, and the pictures of the resources.
  TKVPngImage bande;
  // Filled before the zone is drawn, since the lambda reads its width and height to place it at
  // its natural size.
  TGestionPngImage::GenericPngLoadFromRessError(&bande, 24);
  const char* images[] = {"CocheVerte", "CocheGrise", "CocheCroixRouge", "CocheCroixGrise", "cocheskinee",
                          "CocheAbsencePersonnalisee", "PaletteDesCouleurs", "DeployerPourBandeau",
                          "LogoKovalinFairePatienter", "ImageJaugeInfinie"};
  Enregistrer("pictogrammes", "images", Zone(560, 130, true, [&](TCanvas& C) {
    Libelle(C, 4, 2, "bande de remplacement");
    bande.Draw(C, Rect(4, 18, 4 + bande.Width(), 18 + bande.Height()));
    int x = 4;
    for (const char* nom : images)
    {
      const auto png = ChargerPngRessource(nom);
      png->Draw(C, Rect(x, 56, x + png->Width(), 56 + png->Height()));
      // The pictures have different widths, so each one starts 10 pixels after the end of the
      // previous one and not on a fixed grid.
      x += png->Width() + 10;
    }
  }));
}

// --- entrees: typed inputs, the tool bar, containers and the auto-closing list -------------
void PagesEntrees()
{
  {
    // The search field with its drop-down, drawn under the field in one picture.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(260), ScaleToDPI(150));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVSmartSearch(&forme);
    // The field keeps the height it gave itself; the width and the position alone are chosen here.
    champ->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(180), champ->height());
    for (const char* s : {"Élève", "ELEVE", "Bâtiment élève", "Straße des élèves", "Délégué des élèves", "Salle 12"})
      champ->AjouterElement(s, nullptr);
    forme.show();
    forme.activateWindow();
    champ->setFocus();
    // Typed without accents or capitals, while the entries have both, so the picture tells how the
    // search treats them. The form is active and the field focused beforehand, as they would be
    // for a user who is typing.
    champ->setText("eleve");
    QApplication::processEvents();
    // The second pass handles the events that were posted while the first one was running, such as
    // those caused by the opening of the list.
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    // Shown again in case the window lost the focus meanwhile (the gallery's windows do).
    if (champ->ListeResultats()->ListBox()->count() > 0)
    {
      // An empty list is neither placed nor drawn: the picture then shows the field alone.
      champ->PlacerListe();
      champ->ListeResultats()->ListBox()->setCurrentRow(1);
      QApplication::processEvents();
      QPainter peintre(&image);
      // Both windows give their position on the screen, so the difference is the place of the list
      // in the form's picture.
      peintre.drawImage(champ->ListeResultats()->pos() - forme.pos(), champ->ListeResultats()->grab().toImage());
    }
    Enregistrer("entrees", "recherche", image);
    forme.hide();
  }
  {
    // The search field with a preview beside its rows, a pictogram before each row and the
    // row under the mouse highlighted.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(420), ScaleToDPI(150));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVSmartSearch(&forme);
    champ->setGeometry(ScaleToDPI(160), ScaleToDPI(8), ScaleToDPI(180), champ->height());
    for (const char* s : {"Élève", "Bâtiment élève", "Délégué des élèves", "Salle des élèves"}) champ->AjouterElement(s, nullptr);
    auto* apercu = new QLabel;
    apercu->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    apercu->setWordWrap(true);
    apercu->setMargin(ScaleToDPI(4));
    apercu->resize(ScaleToDPI(140), ScaleToDPI(60));
    // The label was created without a parent and is handed to the field here, sized beforehand. It
    // comes back as the QWidget* of the callback below.
    champ->SetControleApercu(apercu);
    // The cast to QLabel holds because the control given above is one: replacing the preview by
    // another kind of widget requires changing this line. H is an output, the height wanted for
    // the preview.
    champ->SetOnApercu([](TObject*, const std::string& T, TObject*, QWidget* C, std::int32_t& H) {
      static_cast<QLabel*>(C)->setText(QString::fromStdString("<b>" + T + "</b><br>Fiche, salle, classe"));
      H = ScaleToDPI(60);
    });
    // Sets P alone, the pictogram to be put before the row; the other outputs are left as they
    // were received.
    champ->SetOnDessinerElement([](TObject*, TCanvas&, std::int32_t, const std::string&, TObject*, const TRect&, TOwnerDrawState,
                                   TGraphic*&, TypeInfoChar& P, bool&) {
      P = TypeInfoChar::CreateBasic(C_icon_eleve, CouleurTexte(true), efsNormal, rNormal);
    });
    forme.show();
    forme.activateWindow();
    champ->setFocus();
    champ->setText("eleve");
    QApplication::processEvents();
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    // More than two rows are needed, because row 2 is the one hovered below; item(2) would be null
    // in a shorter list.
    if (champ->ListeResultats()->ListBox()->count() > 2)
    {
      champ->PlacerListe();
      TKVListBox* liste = champ->ListeResultats()->ListBox();
      // The row's rectangle is in the coordinates of the viewport, which is also the widget that
      // receives mouse events in a Qt list. The move is therefore sent there, without any button
      // held.
      const QPoint survol = liste->visualItemRect(liste->item(2)).center();
      QMouseEvent deplacement(QEvent::MouseMove, survol, liste->viewport()->mapToGlobal(survol), Qt::NoButton, Qt::NoButton, {});
      QApplication::sendEvent(liste->viewport(), &deplacement);
      QApplication::processEvents();
      QApplication::processEvents();
      QPainter peintre(&image);
      peintre.drawImage(champ->ListeResultats()->pos() - forme.pos(), champ->ListeResultats()->grab().toImage());
    }
    Enregistrer("entrees", "recherche_apercu", image);
    // The list is a window of its own, so it is closed explicitly before the form that owns the
    // field is hidden.
    champ->FermerListe(false);
    forme.hide();
  }
  {
    // The colour chooser, collapsed then expanded, on a palette colour with custom colours.
    std::unique_ptr<TKVPickColorDialog> d(TKVCustomForm::Creer<TKVPickColorDialog>(nullptr, 1));
    d->SetCouleurInitiale(CouleurHex(0x4576BA));
    // Slot 0 has the same colour as the initial one and slot 1 a different one, so the custom
    // colours can be told from the current choice.
    d->SetCouleurPerso(0, CouleurHex(0x4576BA));
    d->SetCouleurPerso(1, CouleurHex(0xED679B));
    d->SetNouvelleCouleur(CouleurHex(0x4576BA));
    Enregistrer("entrees", "couleur_replie", Capturer(*d));
    // The same dialogue serves both pictures, so the order is fixed: captured collapsed, then
    // expanded, and the point picked in the expanded part before the second capture.
    d->Deployer();
    d->ChoisirPointMire(150, 60);
    Enregistrer("entrees", "couleur_deploye", Capturer(*d));
  }
  {
    // The four kinds, with and without a unit; one with its tip, focused, after a wrong key.
    QWidget forme;
    forme.setGeometry(40, 40, ScaleToDPI(520), ScaleToDPI(180));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    const struct
    {
      TypeValueType Type;
      double Valeur;
      const char* Unite;
    } champs[] = {{vtInteger, 8080, ""}, {vtFloat, 12.5, "mm"}, {vtHours, 37.30, "h"}, {vtTime, 9.05, ""}};
    int y = ScaleToDPI(8);
    for (const auto& c : champs)
    {
      auto* e = new TKVNumericEdit(&forme);
      // The kind is set before the value and the unit, so that the number is received by a field
      // that already knows how to format it.
      e->SetValueType(c.Type);
      e->SetValue(c.Valeur);
      e->SetUnitText(c.Unite);
      e->move(ScaleToDPI(8), y);
      y += ScaleToDPI(26);
    }
    auto* masque = new TKVEditMask(&forme);
    // In the source each backslash is doubled; the field receives \/ , which makes the slash a
    // literal of the mask. The text set below carries its slashes itself, at the places the mask
    // gives them.
    masque->SetEditMask("!90\\/90\\/0000;1;_");
    masque->SetButtonGlyph(QString(QChar(0xF073)).toStdString(), clNone);
    masque->setText("14/07/2024");
    masque->setGeometry(ScaleToDPI(8), y, ScaleToDPI(110), masque->height());
    y += ScaleToDPI(26);
    auto* motDePasse = new TKVEditPassword(&forme);
    motDePasse->setText("secret");
    motDePasse->setGeometry(ScaleToDPI(8), y, ScaleToDPI(110), motDePasse->height());
    auto* spin = new TKVSpinEdit(&forme);
    spin->SetMaxValue(50);
    spin->SetIncrement(1);
    spin->SetValue(12);
    spin->setGeometry(ScaleToDPI(160), ScaleToDPI(8), ScaleToDPI(70), spin->height());
    auto* erreur = new TKVNumericEdit(&forme);
    erreur->SetValueType(vtFloat);
    // A limit of 50 and two keys, 7 then 5: the first gives a valid number, the second would make
    // 75. The tip that follows is the field's reaction to that key.
    erreur->SetMaxValue(50);
    erreur->move(ScaleToDPI(160), ScaleToDPI(60));
    forme.show();
    forme.activateWindow();
    QApplication::processEvents();
    // Taken before the last field gets the focus, so no tip appears in this first picture.
    Enregistrer("entrees", "champs_numeriques", forme.grab().toImage());
    // With its tip (a window of its own, drawn over the picture beside the field).
    erreur->setFocus();
    QApplication::processEvents();
    for (const char c : {'7', '5'})
    {
      // Qt's digit keys follow one another, so '7' gives Qt::Key_0 + 7. The character is passed as
      // well, since an input field reads the text of the event and not just its code.
      QKeyEvent appui(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(erreur, &appui);
    }
    QApplication::processEvents();
    QImage image = forme.grab().toImage();
    // The tip is drawn when it exists and is really on the screen; otherwise the picture is that
    // of the form alone.
    if (TInfoTipWindow* tip = erreur->InfoTip(); tip && tip->isVisible())
    {
      QPainter peintre(&image);
      peintre.drawImage(tip->pos() - forme.pos(), tip->grab().toImage());
    }
    Enregistrer("entrees", "champ_avec_info", image);
    forme.hide();
  }
  {
    QWidget forme;
    forme.resize(ScaleToDPI(420), ScaleToDPI(120));
    auto* barre = new TKVToolBar(&forme);
    barre->setGeometry(0, 0, ScaleToDPI(420), ScaleToDPI(28));
    // The toolbar does not follow the palette here: its two colours are chosen together for the
    // current mode, light text on grey in dark mode and pale grey on green otherwise. Changing one
    // calls for checking the other.
    barre->SetCouleurPolice(EstModeSombre() ? clWhite : CouleurHex(0xC5C5C5));
    barre->SetCouleurFond(EstModeSombre() ? CouleurHex(0x4B4B4B) : CouleurHex(0x1E7751));
    barre->addAction("Fichier");
    QAction* choisi = barre->addAction("Affichage");
    // Checkable first, for setChecked() would be ignored on a plain action. The bar thus shows an
    // ordinary, a checked and a disabled entry.
    choisi->setCheckable(true);
    choisi->setChecked(true);
    barre->addAction("Outils")->setEnabled(false);
    barre->addAction("Aide");
    auto* pages = new TKVPageControl(&forme);
    pages->addTab(new QLabel("Première page"), "Général");
    pages->addTab(new QLabel("Seconde page"), "Options avancées");
    pages->setGeometry(ScaleToDPI(4), ScaleToDPI(34), ScaleToDPI(412), ScaleToDPI(80));
    Enregistrer("entrees", "barre_outils_onglets", Capturer(forme));
  }
  {
    TKVScrollBox boite;
    boite.resize(ScaleToDPI(200), ScaleToDPI(90));
    for (int i = 0; i < 6; ++i)
    {
      // The labels have the box's inner widget as parent and not the box itself, so that they
      // scroll with the content.
      auto* l = new QLabel(QString("Ligne %1 de la boîte de défilement").arg(i + 1), boite.Contenu());
      // Before scaling, the last line ends at 4 + 110 + 20 = 134 for a height of 90, and the lines
      // reach 244 for a width of 200: the content overflows in both directions.
      l->setGeometry(ScaleToDPI(4), ScaleToDPI(4 + 22 * i), ScaleToDPI(240), ScaleToDPI(20));
    }
    Enregistrer("entrees", "boite_defilement", Capturer(boite));
  }
  {
    // The owner is shown before the list is opened, since the list is placed in relation to it. It
    // is declared before the linker, so it also outlives it.
    QWidget proprietaire;
    proprietaire.setGeometry(100, 100, ScaleToDPI(200), ScaleToDPI(22));
    proprietaire.show();
    TAutoCloseListBoxAbstractLinker lien(&proprietaire);
    lien.DropDown(TPoint{0, 0}, {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche", "Férié", "Congé"},
                  ScaleToDPI(200), ScaleToDPI(22), 2);
    QApplication::processEvents();
    Enregistrer("entrees", "liste_autofermante", lien.Liste()->grab().toImage());
    // The same linker is asked for a second list without closing the first: no entries, a width of
    // zero and -1 as last argument, since there is no entry to point to. The picture shows what
    // remains of an empty list.
    lien.DropDown(TPoint{0, 0}, {}, 0, ScaleToDPI(22), -1);
    QApplication::processEvents();
    Enregistrer("entrees", "liste_autofermante_vide", lien.Liste()->grab().toImage());
    // Closes the list before the linker and its owner are destroyed, so no window of this page
    // stays on the screen.
    lien.Hide();
  }
}
}  // namespace

// The groups may be shared with other pages: "menus" also receives the pictures of the
// configuration menus recorded in shell.cpp. Within a group, the picture names therefore have to
// differ from one page to another.
void InscrirePagesUi(TPagesGalerie& APages)
{
  APages.push_back({"dessin", "dessin", PagesDessin});
  APages.push_back({"couleurs", "couleurs", PagesCouleurs});
  APages.push_back({"zone", "zone", PagesZone});
  APages.push_back({"qt", "qt", PagesQt});
  APages.push_back({"conteneurs", "conteneurs", PagesConteneurs});
  APages.push_back({"formes", "formes", PagesFormes});
  APages.push_back({"pictogrammes", "pictogrammes", PagesPictogrammes});
  APages.push_back({"menus", "menus", PagesMenus});
  APages.push_back({"saisies", "saisies", PagesSaisies});
  APages.push_back({"entrees", "entrees", PagesEntrees});
}
}  // namespace galerie
