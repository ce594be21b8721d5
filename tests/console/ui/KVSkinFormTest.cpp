#include <gtest/gtest.h>

#include <QTimer>

#include "console/ui/forms/KVSkinForm.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(KVSkinForm, ShowModalTourneJusquAuResultat)
{
  TKVSkinForm forme;
  bool modaleDedans = false;
  QObject contexte;
  QTimer::singleShot(0, &contexte, [&] {
    TRef<IKVForm> f = Supports<IKVForm>(static_cast<TKVControle*>(&forme));
    modaleDedans = f && f->EstModale();
    forme.SetModalResult(mrOk);
  });
  EXPECT_EQ(forme.ShowModal(), mrOk);
  EXPECT_TRUE(modaleDedans);
  EXPECT_FALSE(forme.EstModale());
  EXPECT_FALSE(forme.isVisible());
}

TEST(KVSkinForm, FermetureRefuseeOuAcceptee)
{
  TKVSkinForm forme;
  TCloseAction demandee = caHide;
  forme.SetOnClose([&](TCloseAction& AAction) { AAction = demandee; });
  forme.show();
  demandee = caNone;
  EXPECT_FALSE(forme.close());
  EXPECT_TRUE(forme.isVisible());
  demandee = caHide;
  EXPECT_TRUE(forme.close());
  EXPECT_FALSE(forme.isVisible());

  // Closing a modal form ends its loop without a result: cancel.
  QObject contexte;
  QTimer::singleShot(0, &contexte, [&] { forme.close(); });
  EXPECT_EQ(forme.ShowModal(), mrCancel);
}

TEST(KVSkinForm, TitreEtInterfaces)
{
  TKVSkinForm forme;
  forme.SetCaption("Fenêtre");
  EXPECT_EQ(forme.Caption(), "Fenêtre");
  TKVControle* c = &forme;
  TRef<IKVForm> f = Supports<IKVForm>(c);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Forme(), c);
  EXPECT_TRUE(Supports<ISkinnable>(c));
  EXPECT_EQ(TKVControle::De(&forme), c);
}
