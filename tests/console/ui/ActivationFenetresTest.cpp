#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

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
  TRef<IKVForm> f = Supports<IKVForm>(static_cast<TKVControle*>(&forme));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->EstModale());
}

TEST(DeclarationsControles, BouclierSansThemeLaisseLImage)
{
  TBitmap image(4, 4);
  image.Canvas().Brush().Color = CouleurHex(0xFF0000);
  image.Canvas().FillRect(Rect(0, 0, 4, 4));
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
  auto* pDetruite = new TKVSkinForm();
  for (QWidget* w : std::initializer_list<QWidget*>{&a, &deja, &attente, pDetruite}) w->show();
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
  ASSERT_EQ(QApplication::activeWindow(), &a);
  TRef<IDesactivateurFenetres> d = CreerDesactivateurFenetres();
  d->Desactiver();
  QApplication::setActiveWindow(&b);  // another window took it meanwhile
  d->Reactiver();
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
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), &nouvelle);
  EXPECT_TRUE(a.isEnabled() && b.isEnabled());
}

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
    panneau.SetEnabled(false);
    EXPECT_EQ(ActiveEnPropre(edit), !gestion) << gestion;
    EXPECT_EQ(ActiveEnPropre(sousPanneau), !gestion) << gestion;
    EXPECT_TRUE(ActiveEnPropre(petitEnfant)) << gestion;
    EXPECT_EQ(surActivation, 0);
    panneau.SetEnabled(true);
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
  e(&forme);
  EXPECT_EQ(appels.size(), 1u);
}
