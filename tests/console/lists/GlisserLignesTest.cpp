// Row drag and drop: a delete-drag dropped outside the list or inside it, the drop
// overlays read back in pixels, a list without drag and drop that never accepts; the
// drag object's states, hints and pictograms, its image and the origin's title kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <memory>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/CouleursQt.h"

namespace
{
struct TLigneGlisser
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneGlisser, KV_CHAMP(TLigneGlisser, ValeurTri))
class TTableGlisser : public TXiTableAffListe<TLigneGlisser>
{
};

// The text depends on the record number alone, so the cells of a line read alike in every column
// and a drag title tells which line was taken.
class TColonneGlisser : public TInfoColonne
{
public:
  explicit TColonneGlisser(const std::string& ANom) : TInfoColonne(ANom, ANom, ANom, 8, "", false, nullptr) {}
  // Describes the cell instead of painting it. Records are added in order from 1 to 6, so grid row
  // 2 shows "Élève 2".
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    ACell = TypeInfosCell::CreateStd("Élève " + std::to_string(ANumero), taLeftJustify, "");
    return true;
  }
};

// Three columns (the first fixed), a title row and 6 lines, with room around it.
struct TListeGlisser
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TTableGlisser Table;
  explicit TListeGlisser(TORBOptions AOptions)
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = G();
    for (const char* n : {"f", "nom", "classe"}) g.AjouterColonne(std::make_unique<TColonneGlisser>(n));
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    for (std::int32_t i = 1; i <= 6; ++i)
    {
      TLigneGlisser l;
      l.ValeurTri = i;
      Table.Ajouter(l);
    }
    // Bound after the columns and records are in place; the row count set below is the title plus
    // the six lines.
    g.LierInterfaceur(Table.Interfaceur());
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetRowCount(7);
    g.SetORBOptions(AOptions);
    g.ReinitialiserPosition();
    std::int32_t largeur = 0;
    // The extra pixel per column, and per row below, leaves room for the grid lines.
    for (std::int32_t c = 0; c < g.ColCount(); ++c) largeur += g.ColWidth(c) + 1;
    // The window exceeds the cells by 100 pixels and the list by 20, which leaves a strip of 80. A
    // point 30 pixels past the grid is thus outside the list but still inside the window.
    Fenetre.resize(largeur + 100, 7 * (g.RowHeight(1) + 1) + 100);
    Liste->setGeometry(0, 0, largeur + 20, 7 * (g.RowHeight(1) + 1) + 20);
    Fenetre.show();
    QApplication::processEvents();
  }
  // Table goes before Fenetre in destruction order, so the grid is unbound while the table still
  // exists.
  ~TListeGlisser() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  // In the grid's own coordinates; column 0 is the fixed one and row 0 the title.
  QPoint Centre(std::int32_t ACol, std::int32_t ARow)
  {
    const TRect r = G().CellRect(ACol, ARow, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Glisser(QPoint P)
  {
    // A move is caused by no button, hence NoButton, while the held left button is reported in the
    // state. Without it the grid would see a plain hover.
    QMouseEvent e(QEvent::MouseMove, P, G().mapToGlobal(P), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&G(), &e);
  }
  // Pressed on AFrom, moved by steps to ATo (still held).
  void Tirer(QPoint AFrom, QPoint ATo)
  {
    QTest::mousePress(&G(), Qt::LeftButton, Qt::NoModifier, AFrom);
    // Four steps, the last exactly on ATo: going from y = 40 to y = 120 sends 60, 80, 100 and 120.
    // Releasing the button is left to the test.
    for (int i = 1; i <= 4; ++i) Glisser(AFrom + (ATo - AFrom) * i / 4);
  }
};

TEST(GlisserLignes, SuppressionDeposeeDehorsSupprimeDedansRien)
{
  for (const bool dehors : {true, false})
  {
    TListeGlisser l(TORBOptions{AvecSuppression});
    std::int32_t suppressions = 0;
    l.G().SetSurSuppression([&] { ++suppressions; });
    // The outside point lies in the strip of window around the list; the inside one is another
    // line of the same list.
    const QPoint arrivee = dehors ? QPoint(l.G().width() + 30, l.G().height() + 30) : l.Centre(2, 5);
    l.Tirer(l.Centre(2, 2), arrivee);
    ASSERT_TRUE(l.G().EnGlisser());
    ASSERT_NE(l.G().ObjetGlisser(), nullptr);
    // Checked before the release, because the drag object no longer exists afterwards.
    EXPECT_EQ(l.G().ObjetGlisser()->DragAction(), dlaSuppression);
    EXPECT_EQ(l.G().ObjetGlisser()->Title(), "Élève 2") << "le texte de la cellule d'origine";
    QTest::mouseRelease(&l.G(), Qt::LeftButton, Qt::NoModifier, arrivee);
    // Inside the list the release ends the drag without deleting anything.
    EXPECT_EQ(suppressions, dehors ? 1 : 0) << (dehors ? "dehors" : "dedans");
    EXPECT_FALSE(l.G().EnGlisser());
    EXPECT_EQ(l.G().ObjetGlisser(), nullptr);
    // Whatever the outcome, the origin, the drag object and the pointer action return to their
    // resting values, ready for the next press.
    EXPECT_EQ(l.G().OrigineGlisser(), (TListCoord{-1, -1}));
    EXPECT_EQ(l.G().ActionPointeur(), 0);
  }
}

TEST(GlisserLignes, SansTitrePasDeGlisser)
{
  TListeGlisser l(TORBOptions{AvecSuppression});
  l.G().SetOnDragTitle([](std::int32_t, std::int32_t) { return std::string{}; });
  // Accepts the drag but leaves it without a title, and the title handler above gives none either.
  // An empty title is enough to keep the drag from starting.
  l.G().SetOnDragCreate([](TListCoord, TDragControlKovalin& D) {
    D.SetTitle("");
    return true;
  });
  l.Tirer(l.Centre(2, 2), l.Centre(2, 5));
  EXPECT_FALSE(l.G().EnGlisser());
  EXPECT_EQ(l.G().ObjetGlisser(), nullptr);
  QTest::mouseRelease(&l.G(), Qt::LeftButton, Qt::NoModifier, l.Centre(2, 5));
}

QColor MelangeDepot(const QColor& AFond, const QColor& ACouleur, int AOpacite)
{
  // Moves a channel from the background toward the color by opacity / 255. From 200 toward 0 at
  // 80: 200 - 200 * 80 / 255 = 200 - 62 = 138, the integer division cutting toward zero.
  auto m = [AOpacite](int F, int C) { return F + (C - F) * AOpacite / 255; };
  return QColor(m(AFond.red(), ACouleur.red()), m(AFond.green(), ACouleur.green()), m(AFond.blue(), ACouleur.blue()));
}

bool ProcheDepot(const QColor& A, const QColor& B, int ATolerance = 3)
{
  // A few levels per channel are allowed, since the painter may round the blend differently from
  // the integer formula above.
  return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
         std::abs(A.blue() - B.blue()) <= ATolerance;
}

TEST(GlisserLignes, VoilesDeDepotVertEtRougeA80Sur255)
{
  TListeGlisser l(TORBOptions{AvecDragDrop});
  TKovalinListe& g = l.G();
  // Row 4 takes the drop, the others refuse it.
  std::vector<TDropTargetInfo> depots;
  // Every row asks for a change of position, so acceptance alone separates the green overlay from
  // the red one.
  g.SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord ACible) {
    D.SetLookDragAction(dlaChangerPosition);
    D.SetAcceptDrag(ACible.Y == 4);
  });
  g.SetOnDropInfos([&](TDragControlKovalin&, TDropTargetInfo AInfo, TListCoord AOrigine, TListCoord ACible) {
    depots.push_back(AInfo);
    EXPECT_EQ(AOrigine.Y, 2);
    EXPECT_EQ(ACible.Y, 4);
  });
  // Reads a pixel near the right edge at mid-height, away from the left-aligned text. The grabbed
  // image is in device pixels, hence the factor: at a ratio of 2, x = 97 is read at 194.
  auto sonde = [&](std::int32_t ARow) {
    const QImage image = g.grab().toImage();
    const TRect r = g.CellRect(2, ARow, true);
    const qreal k = image.devicePixelRatio();
    return image.pixelColor(int((r.Right - 3) * k), int(((r.Top + r.Bottom) / 2) * k));
  };
  // Taken before the drag and per row, so that an overlay is compared with that row's own
  // background.
  const QColor fond4 = sonde(4), fond5 = sonde(5);
  l.Tirer(l.Centre(2, 2), l.Centre(2, 4));
  ASSERT_TRUE(g.EnGlisser());
  EXPECT_TRUE(ProcheDepot(sonde(4), MelangeDepot(fond4, EnQColor(TKovalinListe::cCouleurDepotAccepte), 80)))
      << "vert: " << sonde(4).name().toStdString() << " sur " << fond4.name().toStdString();
  EXPECT_TRUE(ProcheDepot(sonde(5), fond5)) << "une seule ligne voilée";
  l.Glisser(l.Centre(2, 5));
  EXPECT_TRUE(ProcheDepot(sonde(5), MelangeDepot(fond5, EnQColor(TKovalinListe::cCouleurDepotRefuse), 80)))
      << "rouge: le changement de rang se voit même refusé";
  // A change of position over the origin list is state 7 when refused and 6 when accepted; going
  // back to row 4 must recompute it.
  EXPECT_EQ(g.ObjetGlisser()->Etat(), 7);
  l.Glisser(l.Centre(2, 4));
  EXPECT_EQ(g.ObjetGlisser()->Etat(), 6);
  QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, l.Centre(2, 4));
  // One notification for the whole drag: passing over rows 4 and 5 reports no drop.
  EXPECT_EQ(depots, std::vector<TDropTargetInfo>{dtiExchangePos});
}

TEST(GlisserLignes, ListeSansGlisserDeposerNAccepteJamais)
{
  TListeGlisser source(TORBOptions{AvecDragDrop}), cible(TORBOptions{});
  bool demande = false;
  // Would accept anything if asked, so a refusal can come from the missing option alone.
  cible.G().SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord) {
    demande = true;
    D.SetLookDragAction(dlaDeplacement);
    D.SetAcceptDrag(true);
  });
  TDragControlKovalin d(&source.G(), dlaAucun);
  d.SetTitle("Élève 1");
  // Starts true so that the false found after the call shows DragOver wrote it. The second call
  // starts from that false, for the same reason.
  bool accepte = true;
  cible.G().DragOver(d, 20, 30, dsDragEnter, accepte);
  EXPECT_FALSE(accepte);
  EXPECT_FALSE(demande) << "la liste n'est pas même consultée";
  // With drag and drop on both sides the target decides.
  TListeGlisser cible2(TORBOptions{AvecDragDrop});
  cible2.G().SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord) {
    D.SetLookDragAction(dlaDeplacement);
    D.SetAcceptDrag(true);
  });
  cible2.G().DragOver(d, 20, 30, dsDragEnter, accepte);
  EXPECT_TRUE(accepte);
}

// Rows carried out of every console window become the desktop's drag of their text, in
// the clipboard copy's form, under the drag's picture held as inside the console; a
// delete-drag stays the console's wherever it goes.
TEST(GlisserLignes, SortieDeLaConsoleEnTexte)
{
  std::vector<std::string> textes;
  std::vector<TDragImageList> images;
  // Stands in for the start of a desktop drag, which would wait for a real pointer. It notes text
  // and picture, and deletes the data because the receiver owns it.
  TControleurListe::SetDemarrageGlisserSysteme([&](QWidget*, QMimeData* ADonnees, const TDragImageList& AImages) {
    textes.push_back(ADonnees->text().toStdString());
    images.push_back(AImages);
    delete ADonnees;
  });
  TListeGlisser l(TORBOptions{AvecDragDrop, AvecMultiSelec});
  std::vector<TDropTargetInfo> depots;
  l.G().SetOnDropInfos([&](TDragControlKovalin&, TDropTargetInfo AInfo, TListCoord, TListCoord) { depots.push_back(AInfo); });
  // Past the corner of the window's frame, so outside the window itself and not just outside the
  // list; expressed in grid coordinates, as Glisser expects.
  const QPoint loin = l.G().mapFromGlobal(l.Fenetre.frameGeometry().bottomRight() + QPoint(200, 200));
  // Pressed on line 2, with lines 2 and 3 selected when the drag begins.
  QTest::mousePress(&l.G(), Qt::LeftButton, Qt::NoModifier, l.Centre(2, 2));
  l.G().DefinirSelection({2, 3});
  for (int i = 1; i <= 4; ++i) l.Glisser(l.Centre(2, 2) + (loin - l.Centre(2, 2)) * i / 4);
  // Once the rows leave as text the console's own drag is over, even before the button is
  // released.
  EXPECT_FALSE(l.G().EnGlisser());
  QTest::mouseRelease(&l.G(), Qt::LeftButton, Qt::NoModifier, loin);
  // The rows 2 and 3 of the clipboard copy, title row first.
  const QStringList copie = QString::fromStdString(l.Liste->TextePressePapiers()).split(QStringLiteral("\r\n"));
  ASSERT_EQ(textes.size(), 1u);
  // The selected rows without the title line, each closed by a carriage return and line feed, the
  // last one included.
  EXPECT_EQ(textes[0], (copie[2] + "\r\n" + copie[3] + "\r\n").toStdString());
  EXPECT_TRUE(depots.empty());
  // The drag object's picture: its hot spot beside the cursor, its fuchsia transparent.
  ASSERT_FALSE(images[0].Image.isNull());
  const std::int32_t m = ScaleToGivenDPI(5, l.G().PPI());
  // A negative hot spot puts the picture's corner m pixels to the right of the cursor and below
  // it, with m following the grid's resolution.
  EXPECT_EQ(images[0].PointChaud, QPoint(-m, -m));
  const QImage image = images[0].Image.toImage().convertToFormat(QImage::Format_ARGB32);
  std::int32_t transparents = 0, fuchsias = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
    {
      transparents += qAlpha(image.pixel(x, y)) == 0;
      // The mask drops the alpha byte before comparing, so fuchsia in any opacity counts, except
      // where the pixel is fully transparent.
      fuchsias += (image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF && qAlpha(image.pixel(x, y)) != 0;
    }
  EXPECT_GT(transparents, 0);
  EXPECT_EQ(fuchsias, 0);

  TListeGlisser s(TORBOptions{AvecSuppression});
  std::int32_t suppressions = 0;
  s.G().SetSurSuppression([&] { ++suppressions; });
  const QPoint dehors = s.G().mapFromGlobal(s.Fenetre.frameGeometry().bottomRight() + QPoint(200, 200));
  s.Tirer(s.Centre(2, 2), dehors);
  // Same kind of distant point as above, but the delete-drag is still running there, and the
  // release deletes instead of handing out a second text.
  EXPECT_TRUE(s.G().EnGlisser());
  QTest::mouseRelease(&s.G(), Qt::LeftButton, Qt::NoModifier, dehors);
  EXPECT_EQ(suppressions, 1);
  EXPECT_EQ(textes.size(), 1u);
  // The hook is static and its function refers to this test's local vectors, so it is removed
  // before they go out of scope.
  TControleurListe::SetDemarrageGlisserSysteme({});
}

// The grid's own drag picture shows nothing: a single pixel, transparent, just below the cursor.
TEST(GlisserLignes, ImageDeGlisserBlancheDeLaGrille)
{
  TListeGlisser l(TORBOptions{AvecDragDrop});
  const TDragImageList& blanche = l.G().GetDragImages();
  // Asserted first, because reading pixel (0, 0) of an empty image would make no sense.
  ASSERT_EQ(blanche.Image.size(), QSize(1, 1));
  EXPECT_EQ(qAlpha(blanche.Image.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 0);
  EXPECT_EQ(blanche.PointChaud, QPoint(0, -1));
  // A drag without a picture of its own has none to give.
  TDragControlKovalin d(&l.G(), dlaAucun);
  EXPECT_TRUE(d.GetDragImages().Image.isNull());
}

// Text dragged from another program over a list: the list's container decides through its
// drag notifications, as for the console's rows, and hears the drop with the text.
TEST(GlisserLignes, TexteDUnAutreProgrammeSurUneListe)
{
  for (const bool avecGlisser : {true, false})
  {
    SCOPED_TRACE(avecGlisser);
    TListeGlisser l(avecGlisser ? TORBOptions{AvecDragDrop} : TORBOptions{});
    std::vector<std::string> recus;
    l.G().SetOnDragInfos([&](TDragControlKovalin& D, TDragState, TListCoord, TListCoord ACible) {
      D.SetLookDragAction(dlaDeplacement);
      // Three conditions at once: the text came along, no console control is the source, and the
      // cursor is on row 3. Row 5 thus serves as the refused place.
      D.SetAcceptDrag(!D.TexteExterne().empty() && D.Control() == nullptr && ACible.Y == 3);
    });
    l.G().SetOnDropInfos([&](TDragControlKovalin& D, TDropTargetInfo AInfo, TListCoord AOrigine, TListCoord ACible) {
      EXPECT_EQ(AInfo, dtiReceiveDrop);
      // No row of the list was picked up, hence the empty origin.
      EXPECT_EQ(AOrigine, (TListCoord{-1, -1}));
      recus.push_back(D.TexteExterne() + "@" + std::to_string(ACible.Y));
    });
    QMimeData donnees;
    donnees.setText(QStringLiteral("Dupont\tMarie\r\n"));
    // The events go to the list's container and not to the grid, so the cell centers are converted
    // to its coordinates.
    const QPoint p3 = l.G().mapTo(l.Liste, l.Centre(2, 3)), p5 = l.G().mapTo(l.Liste, l.Centre(2, 5));
    // Entering over a refused row is accepted all the same: Qt sends no moves to a widget that
    // refused the enter event, and the user could then not reach row 3.
    QDragEnterEvent entree(p5, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.Liste, &entree);
    EXPECT_TRUE(entree.isAccepted());
    QDragMoveEvent refus(p5, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.Liste, &refus);
    EXPECT_FALSE(refus.isAccepted());
    QDragMoveEvent survol(p3, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.Liste, &survol);
    EXPECT_EQ(survol.isAccepted(), avecGlisser);
    // Sent directly in both passes. Without drag and drop, the list must stay silent even when a
    // drop does arrive.
    QDropEvent depot(QPointF(p3), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.Liste, &depot);
    EXPECT_EQ(recus, avecGlisser ? std::vector<std::string>{"Dupont\tMarie\r\n@3"} : std::vector<std::string>{});
    // The hovered row is forgotten after the drop, with or without the option.
    EXPECT_EQ(l.G().CibleGlisser(), (TListCoord{-1, -1}));
  }
}

TEST(ControleurGlisser, EtatsIndicationsEtPictogrammes)
{
  QWidget origine, autre;
  // State, hint and pictogram follow from three inputs. A refused position change is 7 over the
  // origin and 5 elsewhere, whereas a deletion is state 1 whether accepted or not.
  struct TCas
  {
    TDragAction Action;
    bool SurOrigine, Accepte;
    std::int32_t Etat;
    const char* Indication;
    TypeCodeChar Picto;
  } const cas[] = {
      {dlaAucun, true, true, 0, "", 0},
      {dlaSuppression, false, false, 1, "Supprimer la sélection", C_icon_remove},
      {dlaSuppression, true, true, 1, "Supprimer la sélection", C_icon_remove},
      {dlaDeplacement, true, true, 2, "Déplacement", C_icon_exchange},
      {dlaDeplacement, false, false, 3, "Ce déplacement ne peut pas être effectué", C_icon_sens_interdit},
      {dlaChangerPosition, false, true, 4, "Insérer au rang", C_icon_fleche_droite},
      {dlaChangerPosition, false, false, 5, "L'insertion à ce rang n'est pas possible", C_icon_sens_interdit},
      {dlaChangerPosition, true, true, 6, "Changer de rang", C_icon_random},
      {dlaChangerPosition, true, false, 7, "Ce rang est réservé", C_icon_sens_interdit},
      {dlaInsererDedans, false, true, 8, "Déposer dedans", C_icon_signin},
      {dlaInsererDedans, false, false, 9, "Impossible d'ajouter ici", 0},
      {dlaExtraire, true, true, 10, "Retirer", C_icon_signout},
      {dlaExtraire, false, false, 11, "Impossible de retirer", C_icon_sens_interdit},
  };
  for (const TCas& c : cas)
  {
    TDragControlKovalin d(&origine, dlaAucun);
    d.SetTitle("Élève 1");
    // The target is set first, because the state depends on whether the drag is over its origin.
    d.RecreateImgDrag(c.SurOrigine ? &origine : &autre, dsDragMove);
    d.SetLookDragAction(c.Action);
    d.SetAcceptDrag(c.Accepte);
    EXPECT_EQ(d.Etat(), c.Etat);
    EXPECT_EQ(TDragControlKovalin::HintEtat(d.Etat(), TDragControlKovalin::dlpNone), c.Indication);
    // Called again on the same target so that the picture is rebuilt with the action and
    // acceptance set since; the pictogram is read after that.
    d.RecreateImgDrag(d.Target(), dsDragMove);
    EXPECT_EQ(d.Icone().FCodeChar, c.Picto) << "état " << c.Etat;
    EXPECT_TRUE(d.AvecImage());
  }
  // For an accepted change of rank the hint also depends on where in the row the cursor is: below,
  // above, or inside, which gives no text.
  EXPECT_EQ(TDragControlKovalin::HintEtat(6, TDragControlKovalin::dlpBottom), "Déplacer en-dessous");
  EXPECT_EQ(TDragControlKovalin::HintEtat(6, TDragControlKovalin::dlpTop), "Déplacer au-dessus");
  EXPECT_EQ(TDragControlKovalin::HintEtat(6, TDragControlKovalin::dlpInside), "");
  // With drag images the cursor stays the default one.
  TDragControlKovalin d(&origine, dlaSuppression);
  EXPECT_EQ(d.DragCursor(&autre), 0);
}

TEST(ControleurGlisser, TitreVideSansImageEtOrigineRestauree)
{
  QWidget origine, autre;
  TDragControlKovalin d(&origine, dlaChangerPosition);
  d.SetLookDragAction(dlaSuppression);
  d.RecreateImgDrag(&origine, dsDragMove);
  EXPECT_FALSE(d.AvecImage()) << "pas de titre, pas d'image";
  d.SetTitle("Origine");
  // This width and the title above are what the origin must get back; the values set while away
  // differ, so a missed restore would show.
  d.SetDefaultWidth(300);
  d.DragCursor(&autre);  // leaves the origin: its title and width are kept
  d.SetTitle("Ailleurs");
  d.SetDefaultWidth(120);
  d.SetLookDragAction(dlaDeplacement);
  // Returning restores title and width, and replaces the action chosen elsewhere with the one
  // given to the constructor.
  d.DragCursor(&origine);  // back
  EXPECT_EQ(d.Title(), "Origine");
  EXPECT_EQ(d.DefaultWidth(), 300);
  EXPECT_EQ(d.DragAction(), dlaChangerPosition) << "l'action par défaut";
  EXPECT_TRUE(d.OnOrigin());
}
}  // namespace
