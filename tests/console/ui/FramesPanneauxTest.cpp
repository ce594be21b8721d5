/*
 * Checks frames and skin panels by driving real Qt widgets: they are resized, shown, painted,
 * dragged over and scrolled, then their counters, geometry and pixels are read back. Small helpers
 * read a pixel, convert a colour, and build file data or a wheel turn. Several results depend on
 * the event loop, so the tests either read at once to show that nothing has fired yet, or let
 * events run first. The scrolling tests share one relation: a range beyond the frame's size shows
 * a bar, and the content sits at minus the bar's value.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The colour at a logical point of what the widget shows.
std::uint32_t CouleurEn(QWidget& AWidget, int AX, int AY)
{
  // grab() paints the widget into an image of device pixels, so the logical point is scaled by the
  // ratio before it is read. At a ratio of 2, the point (60, 40) is read at (120, 80). The mask
  // drops the alpha byte so that colours compare as 0xRRGGBB.
  const QImage image = AWidget.grab().toImage();
  const qreal r = image.devicePixelRatio();
  return image.pixel(static_cast<int>(AX * r), static_cast<int>(AY * r)) & 0xFFFFFF;
}

// TColor keeps red in its low byte while Qt's pixels keep it in the high one, so the two outer
// bytes are swapped. 0xD5780E becomes 0x0E78D5.
std::uint32_t EnRgbQt(TColor ACouleur)
{
  const TColor c = ColorToRGB(ACouleur);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// ACouleur at opacity 80 out of 255 over AFond, both as 0xRRGGBB.
std::uint32_t Melange80(std::uint32_t AFond, std::uint32_t ACouleur)
{
  // Blends each channel by itself: 175 is 255 - 80, the background's share, and adding 127 rounds
  // the division to the nearest value. A background channel of 240 under 128 gives (42000 + 10240
  // + 127) / 255 = 205.
  std::uint32_t r = 0;
  for (int decalage : {16, 8, 0})
  {
    const std::uint32_t f = (AFond >> decalage) & 0xFF, c = (ACouleur >> decalage) & 0xFF;
    r |= ((f * 175 + c * 80 + 127) / 255) << decalage;
  }
  return r;
}

// Allows a gap of 3 on each channel, since the painter may round a blend differently from
// Melange80. The channels become int before the subtraction, because an unsigned difference would
// wrap when B is the larger.
bool CouleurProche(std::uint32_t A, std::uint32_t B)
{
  for (int d : {16, 8, 0})
    if (std::abs(int((A >> d) & 0xFF) - int((B >> d) & 0xFF)) > 3) return false;
  return true;
}

// The caller owns the result and must keep it alive while events use it: Qt's drag and drop events
// hold just the pointer.
std::unique_ptr<QMimeData> DonneesFichiers(const QStringList& ANoms)
{
  auto d = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& n : ANoms) urls << QUrl::fromLocalFile(n);
  d->setUrls(urls);
  return d;
}
// A wheel turn over AWidget at a point, as the mouse gives it: false when nothing took it.
bool TourDeMolette(QWidget& AWidget, QPoint APoint, bool AVersLeBas)
{
  // Qt counts wheel angles in eighths of a degree, so 120 is one ordinary notch; a negative value
  // turns towards the user, which scrolls down.
  QWheelEvent roue(APoint, AWidget.mapToGlobal(APoint), QPoint(), QPoint(0, AVersLeBas ? -120 : 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  // A Qt event starts out accepted. Starting from ignored makes the result depend on a handler
  // that takes the turn.
  roue.ignore();
  // An ignored wheel event is offered to the parent widgets in turn, so true may also come from an
  // ancestor of AWidget.
  QApplication::sendEvent(&AWidget, &roue);
  return roue.isAccepted();
}
}  // namespace

TEST(Frames, UnSeulPostResizeApresUneRafale)
{
  TKVFrame frame;
  int postResize = 0;
  frame.SetOnPostResize([&](TObject*) { ++postResize; });
  frame.show();
  // Lets the notification caused by the first showing arrive before the counter is reset;
  // otherwise it would be counted with the burst.
  QTest::qWait(10);
  postResize = 0;
  for (int i = 0; i < 10; ++i) frame.resize(200 + i, 100 + i);
  // The event loop has not run since the burst, so a delayed notification cannot have arrived yet.
  EXPECT_EQ(postResize, 0);
  // A loaded machine may run the 1 ms timer late: wait for it, then check nothing follows.
  EXPECT_TRUE(QTest::qWaitFor([&] { return postResize > 0; }, 2000));
  QTest::qWait(20);
  EXPECT_EQ(postResize, 1);

  // None while loading.
  frame.InclureEtat(csLoading);
  // The widths 300 to 302 are real size changes, yet the count stays at the 1 left by the burst.
  for (int i = 0; i < 3; ++i) frame.resize(300 + i, 100);
  QTest::qWait(20);
  EXPECT_EQ(postResize, 1);
}

TEST(Frames, UnPostResizeEnAttenteVientALaMontree)
{
  TKVFrame frame;
  int postResize = 0;
  frame.SetOnPostResize([&](TObject*) { ++postResize; });
  // The frame is still hidden here, so the notification for this size is held back until show().
  frame.resize(250, 120);
  frame.show();
  // Read before any wait: the showing itself must deliver the pending notification. The 20 ms that
  // follow show that no timer delivers it a second time.
  EXPECT_EQ(postResize, 1);
  QTest::qWait(20);
  EXPECT_EQ(postResize, 1);
}

TEST(Frames, LibelleDessineEtOublie)
{
  TKVFrame frame;
  frame.resize(300, 100);
  frame.SetShowCaption("Serveurs");
  // The caption rectangle is read after a paint, here and again once the caption is emptied, so
  // that it reflects the caption just set.
  frame.grab();
  const TRect r = frame.CaptionRect();
  EXPECT_FALSE(r.IsEmpty());
  // The caption is centred in a width of 300, hence 150; the margin of 2 absorbs integer halves
  // and text widths.
  EXPECT_NEAR((r.Left + r.Right) / 2, 150, 2);
  frame.SetShowCaption("");
  frame.grab();
  EXPECT_TRUE(frame.CaptionRect().IsEmpty());
  EXPECT_EQ(CouleurEn(frame, 150, 50), EnRgbQt(CouleurFondNeutre()));
}

TEST(Frames, DonneesDeSkinAvantOnCreate)
{
  // Declared before the frame and the panel, so it is destroyed after them and the pointers they
  // hold stay valid.
  TKVSkinData donnees;
  std::vector<std::string> journal;
  TEvenementsSkinFrame e;
  e.OnCreate = [&] { journal.push_back("create"); };
  e.OnPostInitSkinData = [&](TObject* ASender) {
    EXPECT_EQ(ASender, &donnees);
    journal.push_back("skin");
  };
  TKVSkinFrame frame(nullptr, &donnees, e);
  // The skin data is already in place when OnCreate runs, so a creation handler can use it.
  EXPECT_EQ(journal, (std::vector<std::string>{"skin", "create"}));
  EXPECT_EQ(frame.GetKVSkinData(), &donnees);

  // A frame put on a skinned panel takes its skin data then.
  TKVSkinPanel panneau;
  panneau.SetKVSkinData(&donnees);
  // Created without a parent and so without skin data; setParent then hands both the ownership and
  // the skin data of the panel to it.
  auto* pose = new TKVSkinFrame();
  pose->setParent(&panneau);
  EXPECT_EQ(pose->GetKVSkinData(), &donnees);
}

TEST(SkinPanel, LibelleEtFormat)
{
  TKVSkinPanel panneau;
  panneau.SetName("PanneauHaut");
  // A caption equal to the control's name counts as no caption, so the panel reads back an empty
  // text. A different text is kept as given.
  panneau.SetCaption("PanneauHaut");
  EXPECT_EQ(panneau.Caption(), "");
  panneau.SetCaption("Réglages");
  EXPECT_EQ(panneau.Caption(), "Réglages");
  panneau.SetCaptionFormat(pcfMainInformation);
  TFont police = panneau.Font();
  police.SetSize(14);
  // Writing through the reference replaces the font, and AppliquerFont then makes the panel take
  // it into account. A size set by hand moves the format from pcfMainInformation to pcfCustomized.
  panneau.Font() = police;
  panneau.AppliquerFont();
  EXPECT_EQ(panneau.CaptionFormat(), pcfCustomized);
}

TEST(SkinPanel, InfosDebug)
{
  TKVSkinPanel panneau;
  std::string texte;
  // Without skin data the report has an error entry and no information entry; once the data is
  // set, the reverse holds.
  auto infos = panneau.GetInfosDebug();
  ASSERT_TRUE(infos->TryGetValue(dgErreur, texte));
  EXPECT_NE(texte.find("KVSkinInformations.KVSkinData NIL"), std::string::npos);
  EXPECT_FALSE(infos->TryGetValue(dgInfos, texte));

  TKVSkinData donnees;
  // The colour set is copied, renamed and put back whole, so the name searched for in the report
  // can come from this skin data alone.
  TJeuxCouleurs jeu = donnees.JeuxCouleurs();
  jeu.Nom = "Framboise";
  donnees.SetJeuxCouleurs(jeu);
  panneau.SetKVSkinData(&donnees);
  auto commandes = panneau.GetCommandesDebug();
  // Stops the test on a wrong size, since the first command is indexed and run just below.
  ASSERT_EQ(commandes->size(), 2u);
  EXPECT_EQ((*commandes)[0].Name, "ShowCaption := True");
  (*commandes)[0].Execute((*commandes)[0]);
  EXPECT_TRUE(panneau.ShowCaption());
  infos = panneau.GetInfosDebug();
  EXPECT_FALSE(infos->TryGetValue(dgErreur, texte));
  ASSERT_TRUE(infos->TryGetValue(dgInfos, texte));
  EXPECT_NE(texte.find("<div>JeuCouleur: Framboise</div>"), std::string::npos);
  EXPECT_NE(texte.find("LabelRect: "), std::string::npos);
}

TEST(SkinPanel, PostResizeCoalesce)
{
  TKVSkinPanel panneau;
  int avant = 0, apres = 0;
  panneau.SetOnPreResize([&](TObject*) { ++avant; });
  panneau.SetOnPostResize([&](TObject*) { ++apres; });
  panneau.show();
  QTest::qWait(10);
  // Drops what the showing produced, so both counters cover the ten resizes alone.
  avant = apres = 0;
  for (int i = 0; i < 10; ++i) panneau.resize(100 + i, 50);
  EXPECT_TRUE(QTest::qWaitFor([&] { return apres > 0; }, 2000));
  QTest::qWait(20);
  // The event before a resize is fired for each of the ten sizes, while the one after it is merged
  // into a single call.
  EXPECT_EQ(avant, 10);
  EXPECT_EQ(apres, 1);
}

TEST(SkinPanel, FichiersGlissesAvecVoile)
{
  QTemporaryFile fichier;
  // Opening is what creates the temporary file on disk, and the panel keeps existing files alone:
  // of the two paths dragged below, the absent one is dropped from the list.
  ASSERT_TRUE(fichier.open());
  TKVSkinPanel panneau;
  panneau.resize(120, 80);
  panneau.show();
  // Taken before the drag starts; it is the background for the expected blend and the colour that
  // must come back at the end.
  const std::uint32_t fond = CouleurEn(panneau, 60, 40);

  auto donnees = DonneesFichiers({fichier.fileName(), QStringLiteral("/nulle/part/absent.txt")});
  QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, donnees.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&panneau, &entree);
  EXPECT_TRUE(entree.isAccepted());
  // Both copy and move are offered; with no handler set, the panel settles on copy.
  EXPECT_EQ(entree.dropAction(), Qt::CopyAction);
  EXPECT_EQ(panneau.Fichiers(), std::vector<std::string>{fichier.fileName().toStdString()});

  QDragMoveEvent survol(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, donnees.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&panneau, &survol);
  EXPECT_TRUE(survol.isAccepted());
  // With no handler the drop zone is the whole panel, 120 by 80.
  EXPECT_EQ(panneau.DragRect(), Rect(0, 0, 120, 80));
  // The zone is veiled in green at opacity 80. Over a background of 0xF0F0F0, for instance, the
  // blend would be 0xA5CDA5.
  EXPECT_TRUE(CouleurProche(CouleurEn(panneau, 60, 40), Melange80(fond, 0x008000))) << std::hex << CouleurEn(panneau, 60, 40);

  QDragLeaveEvent sortie;
  QApplication::sendEvent(&panneau, &sortie);
  EXPECT_TRUE(panneau.DragRect().IsEmpty());
  EXPECT_EQ(CouleurEn(panneau, 60, 40), fond);
}

TEST(SkinPanel, RienDeFichierRefuseALEntree)
{
  TKVSkinPanel panneau;
  panneau.resize(60, 40);
  int entrees = 0;
  // This handler would accept whatever it is given, so a refusal has to come from the panel
  // itself. The counter left at zero shows that the handler is not even asked.
  panneau.SetOnFileDragEnter([&](TObject*, TShiftState, const TPoint&, TKVSkinPanel::TDragCursor&) {
    ++entrees;
    return true;
  });
  auto absent = DonneesFichiers({QStringLiteral("/nulle/part/absent.txt")});
  auto texte = std::make_unique<QMimeData>();
  texte->setText(QStringLiteral("du texte"));
  for (QMimeData* d : {absent.get(), texte.get()})
  {
    // A new event for each kind of data, so the acceptance of one pass cannot carry over to the
    // next.
    QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, d, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panneau, &entree);
    EXPECT_FALSE(entree.isAccepted());
  }
  EXPECT_EQ(entrees, 0);
}

TEST(SkinPanel, EvenementsDeFichiersEtEtatDesTouches)
{
  QTemporaryFile fichier;
  ASSERT_TRUE(fichier.open());
  TKVSkinPanel panneau;
  panneau.resize(60, 40);
  TShiftState vu = 0;
  TPoint point{};
  // Records what the panel passes on and answers with another cursor: dcLink must come back to Qt
  // as LinkAction, which is among the actions offered.
  panneau.SetOnFileDragEnter([&](TObject*, TShiftState s, const TPoint& p, TKVSkinPanel::TDragCursor& c) {
    vu = s;
    point = p;
    c = TKVSkinPanel::dcLink;
    return true;
  });
  int depots = 0;
  panneau.SetOnFileDrop([&](TObject*, TShiftState, const TPoint&, TKVSkinPanel::TDragCursor&) {
    ++depots;
    return true;
  });
  auto d = DonneesFichiers({fichier.fileName()});
  QDragEnterEvent entree(QPoint(7, 9), Qt::CopyAction | Qt::LinkAction, d.get(), Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(&panneau, &entree);
  // The mouse button and the Ctrl key of the Qt event are merged into one shift state.
  EXPECT_EQ(vu, ssLeft | ssCtrl);
  EXPECT_EQ(point, (TPoint{7, 9}));
  EXPECT_EQ(entree.dropAction(), Qt::LinkAction);
  // The drop follows an accepted entry with the same data, as in a real drag. The handler's true
  // becomes the acceptance of the event.
  QDropEvent depot(QPointF(7, 9), Qt::CopyAction, d.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&panneau, &depot);
  EXPECT_EQ(depots, 1);
  EXPECT_TRUE(depot.isAccepted());
}

// Each case puts one control in a 200 by 100 frame. A bar is expected when the control's right or
// bottom edge passes the frame's: a top of 40 and a height of 61 reach 101, one more than 100,
// while a left of 20 and a width of 150 stop at 170.
TEST(Frames, BarresDeDefilementSelonLaPortee)
{
  struct Cas
  {
    QRect Controle;
    TAlign Align;
    TAnchors Ancres;
    bool Horizontale, Verticale;
  };
  const Cas cas[] = {
      {QRect(0, 0, 150, 80), alNone, akLeft | akTop, false, false},
      {QRect(0, 0, 200, 100), alNone, akLeft | akTop, false, false},  // exactly the frame's size
      {QRect(0, 0, 201, 80), alNone, akLeft | akTop, true, false},
      {QRect(20, 40, 150, 61), alNone, akLeft | akTop, false, true},
      {QRect(0, 0, 300, 250), alNone, akLeft | akTop, true, true},
      // Anchored to both edges it follows the frame: no range that way.
      {QRect(0, 0, 300, 250), alNone, akLeft | akTop | akRight, false, true},
      {QRect(0, 0, 300, 250), alNone, akLeft | akTop | akBottom, true, false},
      // A top-aligned control is as wide as the frame and counts downwards only.
      {QRect(0, 0, 300, 250), alTop, akLeft | akTop, false, true},
  };
  for (const Cas& c : cas)
  {
    // A new frame for each case, so no range or bar is left from the previous one. The frame owns
    // the control and deletes it.
    TKVFrame frame;
    frame.resize(200, 100);
    auto* controle = new TKVSkinPanel(&frame);
    controle->SetAnchors(c.Ancres);
    controle->setGeometry(c.Controle);
    controle->SetAlign(c.Align);
    frame.show();
    // Bars are read once the pending layout events have run.
    QApplication::processEvents();
    EXPECT_EQ(frame.BarreHorizontale()->isVisible(), c.Horizontale) << c.Controle.width() << " " << int(c.Align);
    EXPECT_EQ(frame.BarreVerticale()->isVisible(), c.Verticale) << c.Controle.height() << " " << int(c.Align);
  }

  // Ranges follow the content and the size: a control added later, then a larger frame.
  TKVFrame frame;
  frame.resize(200, 100);
  frame.show();
  auto* grand = new QWidget(&frame);
  grand->setGeometry(0, 0, 180, 400);
  grand->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.BarreVerticale()->isVisible(); }, 2000));
  // The range is the lowest edge of the content, 0 + 400, and the bar's maximum is what remains
  // beyond the visible height: 400 - 100 = 300.
  EXPECT_EQ(frame.PorteeVerticale(), 400);
  EXPECT_EQ(frame.BarreVerticale()->maximum(), 300);
  frame.resize(200, 400);
  // At a height of 400 the content just fits. The bar must go during the resize itself, as no
  // events are processed in between.
  EXPECT_FALSE(frame.BarreVerticale()->isVisible());
  // Ranges set by hand.
  frame.SetPortees(500, 0);
  // 500 is wider than the 200 of the frame, so the horizontal bar appears; a range of 0 leaves the
  // vertical one hidden.
  EXPECT_TRUE(frame.BarreHorizontale()->isVisible());
  EXPECT_FALSE(frame.BarreVerticale()->isVisible());
}

TEST(Frames, MoletteSeulementSurDemande)
{
  TKVFrame frame;
  frame.resize(200, 100);
  auto* contenu = new QWidget(&frame);
  contenu->setGeometry(0, 0, 150, 400);
  frame.show();
  QApplication::processEvents();
  // Without a bar the checks below would prove nothing, so the test stops here if it is missing.
  ASSERT_TRUE(frame.BarreVerticale()->isVisible());
  EXPECT_FALSE(frame.DefilementMolette());

  // Off (as created): the turn is left to the parents.
  EXPECT_FALSE(TourDeMolette(frame, QPoint(50, 50), true));
  EXPECT_EQ(frame.BarreVerticale()->value(), 0);

  frame.SetDefilementMolette(true);
  EXPECT_TRUE(TourDeMolette(frame, QPoint(50, 50), true));
  // One notch of 120 moves the bar by 120, and the content goes up by as much.
  EXPECT_EQ(frame.BarreVerticale()->value(), 120);
  EXPECT_EQ(contenu->y(), -120);
  EXPECT_TRUE(TourDeMolette(frame, QPoint(50, 50), false));
  EXPECT_EQ(frame.BarreVerticale()->value(), 0);
  EXPECT_EQ(contenu->y(), 0);
  // Four notches ask for 480, but the range ends at 400 - 100 = 300.
  for (int i = 0; i < 4; ++i) TourDeMolette(frame, QPoint(50, 50), true);
  EXPECT_EQ(frame.BarreVerticale()->value(), 300);  // no further than the range
  EXPECT_EQ(contenu->y(), -300);

  // A control that takes the turn itself keeps it: the frame does not move.
  auto* barre = new QScrollBar(Qt::Vertical, &frame);
  barre->setRange(0, 10);
  barre->setGeometry(10, 10, 16, 80);
  barre->show();
  EXPECT_TRUE(TourDeMolette(*barre, QPoint(5, 40), true));
  EXPECT_GT(barre->value(), 0);
  EXPECT_EQ(frame.BarreVerticale()->value(), 300);

  // Without a vertical bar there is nothing to scroll.
  contenu->resize(150, 50);
  // Hidden together with the shrinking of the content to 50, so that no visible control reaches
  // past the frame's 100.
  barre->hide();
  QApplication::processEvents();
  ASSERT_FALSE(frame.BarreVerticale()->isVisible());
  EXPECT_EQ(contenu->y(), 0);  // back to the origin with the bar
  EXPECT_FALSE(TourDeMolette(frame, QPoint(50, 50), true));
}

TEST(Frames, EvenementsDeDefilement)
{
  TKVFrame frame;
  frame.resize(200, 100);
  auto* contenu = new QWidget(&frame);
  contenu->setGeometry(0, 0, 900, 80);
  frame.show();
  QApplication::processEvents();
  ASSERT_TRUE(frame.BarreHorizontale()->isVisible());
  ASSERT_FALSE(frame.BarreVerticale()->isVisible());

  std::vector<TScrollCode> codes;
  QObject* emetteur = nullptr;
  // Negative means that the handler leaves the position alone; from 0 up it overrides what the bar
  // proposes.
  std::int32_t imposee = -1;
  frame.SetOnScrollHorizontal([&](QObject* ASender, TScrollCode ACode, std::int32_t& APosition) {
    emetteur = ASender;
    codes.push_back(ACode);
    if (imposee >= 0) APosition = imposee;
  });
  int verticaux = 0;
  frame.SetOnScrollVertical([&](QObject*, TScrollCode, std::int32_t&) { ++verticaux; });
  QScrollBar* h = frame.BarreHorizontale();
  // A click on the bar's groove right of the slider: a page further.
  QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(h->width() - h->height() - 4, h->height() / 2));
  // One click gives one code, and the sender is the frame rather than its scroll bar.
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], scPageDown);
  EXPECT_EQ(emetteur, &frame);
  EXPECT_GT(h->value(), 0);
  EXPECT_EQ(contenu->x(), -h->value());

  const struct
  {
    QAbstractSlider::SliderAction Action;
    TScrollCode Code;
  } actions[] = {{QAbstractSlider::SliderSingleStepAdd, scLineDown}, {QAbstractSlider::SliderSingleStepSub, scLineUp},
                 {QAbstractSlider::SliderPageStepSub, scPageUp},     {QAbstractSlider::SliderToMaximum, scBottom},
                 {QAbstractSlider::SliderToMinimum, scTop},          {QAbstractSlider::SliderMove, scTrack}};
  for (const auto& a : actions)
  {
    codes.clear();
    // QAbstractSlider reports an action even when the value does not change, so SliderMove also
    // gives its one code here.
    h->triggerAction(a.Action);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], a.Code);
  }
  // The position the event gives back is the one the bar takes.
  imposee = 7;
  // The action is reported before the bar takes its new value, which lets the handler replace a
  // page step by 7.
  h->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(h->value(), 7);
  EXPECT_EQ(contenu->x(), -7);
  // Moving the bar from code is no scroll message.
  codes.clear();
  h->setValue(50);
  EXPECT_TRUE(codes.empty());
  // Covers the whole test: horizontal scrolling did not reach the vertical handler at any point.
  EXPECT_EQ(verticaux, 0);
}

TEST(Frames, ControleRenduVisibleDansLeFrame)
{
  TKVFrame frame;
  frame.resize(200, 100);
  auto* bas = new QWidget(&frame);
  // The lower edge, 300 + 40 = 340, sets the vertical range. The inner control lies at 300 + 30 =
  // 330 and ends on that same edge.
  bas->setGeometry(10, 300, 50, 40);
  auto* dedans = new QWidget(bas);
  dedans->setGeometry(0, 30, 10, 10);
  frame.show();
  QApplication::processEvents();
  ASSERT_TRUE(frame.BarreVerticale()->isVisible());

  RendreVisibleDansParents(dedans);
  const QPoint p = dedans->mapTo(&frame, QPoint(0, 0));
  EXPECT_GE(p.y(), 0);
  EXPECT_LE(p.y() + 10, frame.BarreVerticale()->pageStep());
  // Scrolled to the end of the range, 240, which puts the inner control at 330 - 240 = 90, with
  // its lower edge at 100, just inside the page.
  EXPECT_EQ(frame.BarreVerticale()->value(), 340 - 100);

  // The visible rectangle of a scrolling frame spans its range.
  TRect r;
  ASSERT_TRUE(RectangleEcranVisible(&frame, r));
  // The height is the full range of 340 rather than the 100 on screen, while the width loses the
  // part covered by the vertical bar.
  EXPECT_EQ(r.Height(), 340);
  EXPECT_EQ(r.Width(), 200 - frame.BarreVerticale()->width());
}
