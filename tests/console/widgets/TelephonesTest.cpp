// The phone numbers editor: lines by kind, its size, the numbers kept digits only, the
// SMS box of the mobile line and the events of the user's edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/widgets/KVTelephones.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// An editor on a shown window, laid out once.
struct TEditeurAffiche
{
  QWidget Fenetre;
  TKVTelephonesEdit* Editeur;
  explicit TEditeurAffiche(TypeGenresTelephones AGenres, bool AGestionSMS = false)
  {
    Fenetre.setGeometry(40, 40, 500, 300);
    Editeur = new TKVTelephonesEdit(&Fenetre);
    Editeur->move(10, 10);
    Editeur->SetGenreTelephones(AGenres);
    Editeur->SetGestionSMS(AGestionSMS);
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Fenetre));
    MiseEnPage();
  }
  void MiseEnPage()
  {
    Editeur->update();
    EXPECT_TRUE(attente_qt::AttendreQue([this] { return !Editeur->MiseEnPageDemandee(); }, 2000));
    QApplication::processEvents();
  }
  TPanelTelephoneEdition* Ligne(TypeGenreTelephone AGenre) const { return Editeur->Panneau(AGenre); }
};
}  // namespace

// Only the kinds asked for show, in kind order, and the editor is as high as its caption
// and those lines.
TEST(Telephones, LignesDesGenresDemandes)
{
  TEditeurAffiche e(TypeGenresTelephones{TGTMobile, TGTFixe});
  const std::int32_t ligne = HauteurStandardDPI() + 1;
  EXPECT_EQ(e.Editeur->height(), e.Editeur->Libelle()->height() + 2 * ligne);
  EXPECT_FALSE(e.Ligne(TGTFixe)->isHidden());
  EXPECT_FALSE(e.Ligne(TGTMobile)->isHidden());
  EXPECT_TRUE(e.Ligne(TGTBureau)->isHidden());
  EXPECT_TRUE(e.Ligne(TGTFax)->isHidden());
  EXPECT_EQ(e.Ligne(TGTFixe)->y(), e.Editeur->Libelle()->height());
  EXPECT_EQ(e.Ligne(TGTMobile)->y(), e.Ligne(TGTFixe)->y() + ligne);
  EXPECT_EQ(e.Editeur->width(), e.Ligne(TGTFixe)->LargeurNecessaire());

  // Four kinds: four lines, the editor grows.
  e.Editeur->SetGenreTelephones(TypeGenresTelephones{TGTFixe, TGTMobile, TGTBureau, TGTFax});
  e.MiseEnPage();
  EXPECT_EQ(e.Editeur->height(), e.Editeur->Libelle()->height() + 4 * ligne);
  EXPECT_GT(e.Ligne(TGTFax)->y(), e.Ligne(TGTBureau)->y());
}

// Numbers are kept digits only, their last 12; storing the same digits again asks for no
// new layout; the edits show what is stored.
TEST(Telephones, NumerosEnChiffres)
{
  TEditeurAffiche e(TypeGenresTelephones{TGTFixe, TGTMobile});
  e.Editeur->SetNumero(TGTFixe, "+33 (0)1.23.45.67.89.01.23");
  EXPECT_EQ(e.Editeur->GetNumero(TGTFixe), "234567890123");
  e.Editeur->SetIndicatif(TGTFixe, "+ 33");
  EXPECT_EQ(e.Editeur->GetIndicatif(TGTFixe), "33");
  EXPECT_TRUE(e.Editeur->MiseEnPageDemandee());
  e.MiseEnPage();
  EXPECT_EQ(ChiffresSeuls(e.Ligne(TGTFixe)->EditNumero()->text().toStdString()), "234567890123");
  EXPECT_EQ(ChiffresSeuls(e.Ligne(TGTFixe)->EditIndicatif()->text().toStdString()), "33");
  e.Editeur->SetNumero(TGTFixe, "23 45 67 89 01 23");
  EXPECT_FALSE(e.Editeur->MiseEnPageDemandee());
  // The mask's "!": a shorter number fills the places from the end.
  e.Editeur->SetNumero(TGTMobile, "06 12 34 56 78");
  e.Editeur->SetIndicatif(TGTMobile, "33");
  e.MiseEnPage();
  EXPECT_EQ(e.Ligne(TGTMobile)->EditNumero()->displayText().toStdString(), "\u2013\u2013 06 12 34 56 78");
  EXPECT_EQ(e.Ligne(TGTMobile)->EditIndicatif()->displayText().toStdString(), "+  33");
  EXPECT_FALSE(e.Editeur->AffecterNumeroGenre(static_cast<TypeGenreTelephone>(7), "12"));
  e.Editeur->Vider();
  EXPECT_EQ(e.Editeur->GetNumero(TGTFixe), "");
  EXPECT_EQ(e.Editeur->GetIndicatif(TGTFixe), "");
}

// The number edit's blanks are en dashes.
TEST(Telephones, MasqueDuNumero)
{
  TEditeurAffiche e(TypeGenresTelephones{TGTFixe});
  EXPECT_EQ(MasqueSaisieNumero(), "!99 99 99 99 99 99;0;\u2013");
  EXPECT_EQ(e.Ligne(TGTFixe)->EditNumero()->inputMask().toStdString(), "00 00 00 00 00 00;\u2013");
  EXPECT_EQ(e.Ligne(TGTFixe)->EditNumero()->displayText().toStdString(),
            "\u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013");
}

// The mobile line's SMS box: disabled while the number is empty, enabled by the first
// digit typed; one event per click, none from the layout.
TEST(Telephones, SMSDuMobile)
{
  TEditeurAffiche e(TypeGenresTelephones{TGTFixe, TGTMobile}, true);
  std::vector<std::pair<TypeGenreTelephone, std::string>> numeros;
  std::vector<bool> sms;
  e.Editeur->SetNumeroDuGenreChanged([&](TypeGenreTelephone G, const std::string& V) { numeros.emplace_back(G, V); });
  e.Editeur->SetAccepteSMSChanged([&](bool A) { sms.push_back(A); });
  TKVCheckBox* boite = e.Ligne(TGTMobile)->CheckBoxSMS();
  EXPECT_FALSE(boite->isHidden());
  EXPECT_FALSE(boite->isEnabled());
  EXPECT_TRUE(e.Ligne(TGTFixe)->CheckBoxSMS()->isHidden());

  TKVEditMask* numero = e.Ligne(TGTMobile)->EditNumero();
  numero->setFocus();
  numero->home(false);
  QTest::keyClick(numero, Qt::Key_0);
  EXPECT_TRUE(boite->isEnabled());
  ASSERT_EQ(numeros.size(), 1u);
  EXPECT_EQ(numeros[0].first, TGTMobile);
  EXPECT_EQ(numeros[0].second, "0");
  EXPECT_EQ(e.Editeur->GetNumero(TGTMobile), "0");
  QTest::keyClicks(numero, "612");
  EXPECT_EQ(e.Editeur->GetNumero(TGTMobile), "0612");
  EXPECT_EQ(numeros.size(), 4u);
  EXPECT_TRUE(sms.empty());

  QTest::mouseClick(boite, Qt::LeftButton, {}, QPoint(ScaleToDPI(6), boite->height() / 2));
  ASSERT_EQ(sms, std::vector<bool>{true});
  EXPECT_TRUE(e.Editeur->AccepteSMS());
  // A new layout passes the acceptance back to the line without an event.
  e.Editeur->SetGestionSMS(false);
  e.MiseEnPage();
  EXPECT_TRUE(boite->isHidden());
  e.Editeur->SetGestionSMS(true);
  e.MiseEnPage();
  EXPECT_TRUE(boite->Checked());
  QTest::mouseClick(boite, Qt::LeftButton, {}, QPoint(ScaleToDPI(6), boite->height() / 2));
  EXPECT_EQ(sms, (std::vector<bool>{true, false}));
  // The numbers set from outside report nothing.
  e.Editeur->SetNumero(TGTFixe, "0102");
  e.MiseEnPage();
  EXPECT_EQ(numeros.size(), 4u);
}
