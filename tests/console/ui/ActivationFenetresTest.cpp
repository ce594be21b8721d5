/*
 * Checks three mechanisms that switch windows and controls on and off or tie callbacks to an
 * owner. The window tests share one path: forms are shown, Desactiver is called, something changes
 * meanwhile (a form dies, another window is activated), then Reactiver is called and the enabled
 * states, active window, focus and caret are compared with those from before. The forwarding tests
 * look at each control's own disabled flag rather than isEnabled(), because Qt also reports a
 * child as disabled when only its parent is. The remaining tests pin down interface identifiers,
 * request kinds and the shield icon.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/DesactivateurFenetres.h"
#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/controls/I_ControleFacadeEdition.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/panels/I_ClientRectAtypique.h"
#include "console/ui/panels/I_PersonnalisationCalendrier.h"
#include "console/ui/panels/KVForwardEvent.h"
#include "console/ui/panels/KVIconeBouclier.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/TypesTransfertKovalin.h"
#include "framework/core/Guid.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A form that stays enabled while the others are disabled, as the wait window does.
class TFormeAttenteTest : public TKVSkinForm, public virtual IRequeteFenetreDesactivable
{
  KV_CLASSE(TFormeAttenteTest, TKVSkinForm)
  KV_INTERFACES(IRequeteFenetreDesactivable)
  bool RefuseDesactivation() override { return true; }
};
KV_CLASSE_IMPL(TFormeAttenteTest)

// The control's own Enabled, its parent's aside.
bool ActiveEnPropre(const QWidget* AWidget) { return !AWidget->testAttribute(Qt::WA_ForceDisabled); }
}  // namespace

TEST(DeclarationsControles, RequetesSurSelection)
{
  // One row per request kind, so a failure prints the numeric value of the kind that was
  // misjudged.
  const struct
  {
    TypeRequete Requete;
    bool SurSelection;
  } cas[] = {{SelecVersOrig, true}, {SelecVersDest, true}, {ToutVersOrig, false}, {ToutVersDest, false}};
  for (const auto& c : cas) EXPECT_EQ(EstRequeteSurSelection(c.Requete), c.SurSelection) << int(c.Requete);
}

TEST(DeclarationsControles, IdentitesDesInterfaces)
{
  const struct
  {
    TGUID Declare;
    const char* Attendu;
  } interfaces[] = {
      {IKVForm::IID, "{03E9A891-8013-42E0-913E-59E69AA3D2CE}"},
      {IControleFacadeEdition::IID, "{331FC059-5A73-43ED-A37E-DB928F064646}"},
      {IMonsieurFiche::IID, "{DA2A1438-2E27-402D-9781-EA0A61FE00FE}"},
      {IClientRectAtypique::IID, "{372238FB-8C02-49E3-AA96-402153D4F1B9}"},
      {IFournisseurTexteRemplacementImage::IID, "{B268A32E-2232-4E78-A41A-84C91F311B9D}"},
      {IGestionCalendrier::IID, "{8ED1C7BE-EA83-47CD-B60F-952B7C235967}"},
      {IPersonnalisationCalendrier::IID, "{1FA92DA2-BDFF-4448-9CE2-A1A3DE819E3C}"},
  };
  for (const auto& i : interfaces) EXPECT_EQ(i.Declare, TGUID::Parse(i.Attendu)) << i.Attendu;
  TKVSkinForm forme;
  // The query starts from the control base of the form, so it has to find IKVForm through the
  // object's real class and not through the static type of the pointer.
  TRef<IKVForm> f = Supports<IKVForm>(static_cast<TKVControle*>(&forme));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->EstModale());
}

TEST(DeclarationsControles, BouclierSansThemeLaisseLImage)
{
  // The bitmap is filled with plain red beforehand, so any drawing over it or change of size would
  // show in the checks below.
  TBitmap image(4, 4);
  image.Canvas().Brush().Color = CouleurHex(0xFF0000);
  image.Canvas().FillRect(Rect(0, 0, 4, 4));
  // Whether the icon exists depends on the desktop theme of the machine running the test, so the
  // expected result is computed here instead of being fixed.
  const bool theme = QIcon::hasThemeIcon(QStringLiteral("security-high"));
  EXPECT_EQ(TBitmapHelper::LoadShieldIcon(image), theme);
  if (!theme)
  {
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Pixel(1, 1), ColorToRGB(CouleurHex(0xFF0000)));
  }
}

TEST(DesactivateurFenetres, DesactiveEtRemetCommeAvant)
{
  TKVSkinForm a, deja, detruite;
  TFormeAttenteTest attente;
  // Allocated on the heap because it has to be deleted between Desactiver and Reactiver; the other
  // forms live to the end of the test.
  auto* pDetruite = new TKVSkinForm();
  for (QWidget* w : std::initializer_list<QWidget*>{&a, &deja, &attente, pDetruite}) w->show();
  // Disabled before Desactiver runs, so the disabler must remember that it did not disable this
  // form itself and leave it disabled afterwards.
  deja.setEnabled(false);
  TRef<IDesactivateurFenetres> d = CreerDesactivateurFenetres();
  d->Desactiver();
  EXPECT_FALSE(a.isEnabled());
  EXPECT_FALSE(pDetruite->isEnabled());
  EXPECT_TRUE(attente.isEnabled());
  delete pDetruite;  // destroyed meanwhile: skipped
  d->Reactiver();
  EXPECT_TRUE(a.isEnabled());
  EXPECT_FALSE(deja.isEnabled());
  d->Reactiver();  // again: nothing to do

  // Releasing the last reference enables the forms again.
  d->Desactiver();
  // The same object serves a second cycle after a complete first one.
  EXPECT_FALSE(a.isEnabled());
  d = nullptr;
  EXPECT_TRUE(a.isEnabled());
  EXPECT_FALSE(deja.isEnabled());
}

TEST(DesactivateurFenetres, RendLActivationALaFenetreActive)
{
  TKVSkinForm a, b;
  a.show();
  b.show();
  QApplication::setActiveWindow(&a);
  // Stops here if the platform did not activate the window, since the rest would then prove
  // nothing about giving activation back.
  ASSERT_EQ(QApplication::activeWindow(), &a);
  TRef<IDesactivateurFenetres> d = CreerDesactivateurFenetres();
  d->Desactiver();
  QApplication::setActiveWindow(&b);  // another window took it meanwhile
  d->Reactiver();
  // Activation may only be reported once events are processed, so the check polls for up to two
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &a; }, 2000));

  // The active window destroyed meanwhile: no window is activated instead.
  auto* c = new TKVSkinForm();
  c->show();
  QApplication::setActiveWindow(c);
  d->Desactiver();
  delete c;
  TKVSkinForm nouvelle;  // opened after the deactivation, so enabled
  nouvelle.show();
  QApplication::setActiveWindow(&nouvelle);
  d->Reactiver();
  // Lets pending events run first; a wrong activation that arrived late would otherwise go
  // unnoticed by the next check.
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), &nouvelle);
  EXPECT_TRUE(a.isEnabled() && b.isEnabled());
}

// A wait disables the windows; the control that had the focus gets it back with its caret and
// its selection, in the active window and in the others, so that typing goes on where it was.
TEST(DesactivateurFenetres, RendLeFocusEtLeCurseur)
{
  struct Cas
  {
    const char* Nom;
    int Ancre, Position;  // the selection from Ancre to Position; equal: the caret alone
  };
  // Both texts below are 18 characters long (the line break counts as one), so the same positions
  // are valid in each and 18 is the end of both.
  const Cas cas[] = {{"caret", 5, 5}, {"selection forwards", 2, 6}, {"selection backwards", 6, 2}, {"at the end", 18, 18}};
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TKVSkinForm active, autre;
    // First in each tab chain, where a lost focus would land.
    for (TKVSkinForm* f : {&active, &autre}) new QLineEdit(f);
    auto* ligne = new QLineEdit(QStringLiteral("Lycée des Tilleuls"), &active);
    ligne->move(0, 40);
    auto* texte = new QTextEdit(&autre);
    texte->move(0, 40);
    texte->setPlainText(QStringLiteral("Salle 4\nBâtiment B"));
    for (TKVSkinForm* f : {&active, &autre}) f->show();
    QApplication::setActiveWindow(&autre);
    texte->setFocus();
    QTextCursor curseur = texte->textCursor();
    // The first call moves anchor and caret together, the second moves the caret alone. With 6
    // then 2 the selection covers 2 to 6 and the caret stands at its start.
    curseur.setPosition(c.Ancre);
    curseur.setPosition(c.Position, QTextCursor::KeepAnchor);
    texte->setTextCursor(curseur);
    QApplication::setActiveWindow(&active);
    ligne->setFocus();
    // The length is signed: for 6 and 2 it is -4, which selects backwards and leaves the caret at
    // 2.
    ligne->setSelection(c.Ancre, c.Position - c.Ancre);
    if (c.Ancre == c.Position) ligne->setCursorPosition(c.Position);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ligne; }, 2000));

    TRef<IDesactivateurFenetres> d = CreerDesactivateurFenetres();
    d->Desactiver();
    d->Reactiver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ligne; }, 2000));
    EXPECT_EQ(ligne->cursorPosition(), c.Position);
    // QLineEdit returns -1 when nothing is selected; otherwise the start is the lower end, 2 for
    // both the forward and the backward case.
    EXPECT_EQ(ligne->selectionStart(), c.Ancre == c.Position ? -1 : std::min(c.Ancre, c.Position));
    EXPECT_EQ(ligne->selectedText().size(), std::abs(c.Position - c.Ancre));
    // This asks the inactive form which child would receive focus in it, not which widget holds
    // the application's focus.
    EXPECT_EQ(autre.focusWidget(), texte) << "the other window's control too";
    EXPECT_EQ(texte->textCursor().position(), c.Position);
    EXPECT_EQ(texte->textCursor().anchor(), c.Ancre);
    // What is typed next goes where the user was typing.
    QTest::keyClick(active.windowHandle(), Qt::Key_X);
    // Typing replaces the selection: 18 - 4 + 1 = 15 characters for the two selections, 19 for a
    // bare caret.
    EXPECT_EQ(ligne->text().size(), 18 - std::abs(c.Position - c.Ancre) + 1);
  }
}

// With the option on, disabling the panel sets the own flag of its direct children; with it off
// they are disabled only through their parent. The grandchild keeps its own flag in both cases,
// although the nested panel was itself disabled. The activation event is raised on enabling only,
// and only with the option on.
TEST(TransmetteurActivation, GestionActivationDescendJusquAuxTransmetteurs)
{
  for (bool gestion : {true, false})
  {
    TKVSkinPanel panneau;
    panneau.SetGestionActivation(gestion);
    auto* edit = new QLineEdit(&panneau);
    auto* sousPanneau = new TKVSkinPanel(&panneau);
    auto* petitEnfant = new QLineEdit(sousPanneau);
    int surActivation = 0;
    panneau.SetSurActivation([&](TObject* ASender) {
      EXPECT_EQ(ASender, static_cast<TKVControle*>(&panneau));
      ++surActivation;
    });
    panneau.setEnabled(false);
    EXPECT_EQ(ActiveEnPropre(edit), !gestion) << gestion;
    EXPECT_EQ(ActiveEnPropre(sousPanneau), !gestion) << gestion;
    EXPECT_TRUE(ActiveEnPropre(petitEnfant)) << gestion;
    EXPECT_EQ(surActivation, 0);
    panneau.setEnabled(true);
    EXPECT_TRUE(ActiveEnPropre(edit) && ActiveEnPropre(sousPanneau) && edit->isEnabled());
    EXPECT_EQ(surActivation, gestion ? 1 : 0);
  }
}

TEST(TransmetteurActivation, IgnoresAuPremierNiveauSeulement)
{
  QWidget conteneur;
  auto* ignore = new QWidget(&conteneur);
  auto* sousIgnore = new QWidget(ignore);
  auto* autre = new QWidget(&conteneur);
  auto* sousAutre = new QWidget(autre);
  // The exclusion list is matched against direct children only: the first entry is spared with its
  // whole subtree, while the second, one level deeper, is disabled all the same. Plain widgets are
  // descended through, unlike the nested panel of the preceding test.
  TKVTransmetteurActivation::TransmettreActivation(&conteneur, false, {ignore, sousAutre});
  EXPECT_TRUE(ActiveEnPropre(ignore));
  EXPECT_TRUE(ActiveEnPropre(sousIgnore));
  EXPECT_FALSE(ActiveEnPropre(autre));
  EXPECT_FALSE(ActiveEnPropre(sousAutre));
}

TEST(ForwardNotifyEvent, AppelleLaFermetureTantQueVitLeProprietaire)
{
  auto* proprietaire = new QObject();
  std::vector<TObject*> appels;
  TNotifyEvent e = ForwardNotifyEvent(proprietaire, [&](TObject* ASender) { appels.push_back(ASender); });
  TKVSkinForm forme;
  e(&forme);
  EXPECT_EQ(appels, std::vector<TObject*>{&forme});
  delete proprietaire;
  // The event can still be called after its owner is gone; the closure is simply not run, so the
  // count stays at 1.
  e(&forme);
  EXPECT_EQ(appels.size(), 1u);
}
