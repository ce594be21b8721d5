// The access list's text read and written back, and the rights dialog driven as a user
// would: a denied right added, Cancel, OK without change.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "console/shell/EditeurSddl.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace editeur_sddl_test
{
TEST(EditeurSddl, TexteLuEtReecrit)
{
  const char* const intacts[] = {
      "D:(A;;GX;;;BU)",
      "O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;;0x1200a9;;;BU)S:(AU;FA;FA;;;WD)",
      "D:NO_ACCESS_CONTROL",
      "O:BA",
  };
  for (const char* t : intacts) EXPECT_EQ(TypeSddl::Lire(t).Texte(), t);
  const TypeSddl s = TypeSddl::Lire("O:BAG:SYD:PAI(A;OICI;FA;;;SY)(D;;GW;;;S-1-5-21-1-2-3-1001)S:(AU;FA;FA;;;WD)");
  ASSERT_EQ(s.Entrees.size(), 2u);
  EXPECT_EQ(s.DrapeauxListe, "PAI");
  EXPECT_EQ(s.Entrees[0].Masque, 0x1F01FFu);
  EXPECT_FALSE(s.Entrees[0].Editable()) << "inherited to files and folders";
  EXPECT_TRUE(s.Entrees[1].Editable());
  EXPECT_EQ(s.Entrees[1].Compte, "S-1-5-21-1-2-3-1001");

  const struct
  {
    std::uint32_t Masque;
    const char* Texte;
  } masques[] = {{0x1F01FF, "FA"}, {0x20000000, "GX"}, {0xA0000000, "GXGR"}, {0x00020004, "RCLC"}, {0x00200000, "0x200000"}};
  for (const auto& m : masques) EXPECT_EQ(MasqueSddlEnTexte(m.Masque), m.Texte) << m.Texte;

  for (const char* faux : {"D:(A;;ZZ;;;BU)", "D:(A;;GX;;BU)", "D:(A;;GX;;;BU", "D:(A;;0xZ;;;BU)"})
    EXPECT_THROW(TypeSddl::Lire(faux), Exception) << faux;
}

// Drives the dialog once it runs: AAction on it, then OK (or Cancel).
void Piloter(std::function<void(QDialog*)> AAction, bool AValider)
{
  TEditeurSddl::SetObservateurOuverture([AAction, AValider](QDialog* ADialogue) {
    QTimer::singleShot(0, ADialogue, [ADialogue, AAction, AValider] {
      AAction(ADialogue);
      auto* boutons = ADialogue->findChild<QDialogButtonBox*>();
      boutons->button(AValider ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
  });
}

TEST(EditeurSddl, DialogueDesDroits)
{
  const TypeDroitsEditablesSddl droits = {{{}, 0x20000000, "Écouter", 0}, {{}, 0x10000000, "Contrôle total", 0}};
  TRef<TEditeurSddl> editeur = NouveauRef<TEditeurSddl>();
  std::string sddl = "D:(A;;GX;;;BU)";
  QStringList comptes;
  bool ecouteAutorisee = false, toutAutorise = true;
  Piloter(
      [&](QDialog* d) {
        auto* liste = d->findChild<QListWidget*>("Comptes");
        for (int i = 0; i < liste->count(); ++i) comptes << liste->item(i)->text();
        auto* table = d->findChild<QTableWidget*>("Droits");
        ecouteAutorisee = table->item(0, 0)->checkState() == Qt::Checked;
        toutAutorise = table->item(1, 0)->checkState() == Qt::Checked;
        table->item(1, 1)->setCheckState(Qt::Checked);  // deny full control
      },
      true);
  EXPECT_TRUE(editeur->Editer(nullptr, "http://+:8080/", sddl, droits));
  EXPECT_EQ(comptes, QStringList{"BU"});
  EXPECT_TRUE(ecouteAutorisee);
  EXPECT_FALSE(toutAutorise);
  EXPECT_EQ(sddl, "D:(D;;GA;;;BU)(A;;GX;;;BU)");

  // Cancel after a change, or OK without one: false, the text as it was.
  const std::string avant = sddl;
  Piloter([](QDialog* d) { d->findChild<QPushButton*>("Supprimer")->click(); }, false);
  EXPECT_FALSE(editeur->Editer(nullptr, "x", sddl, droits));
  Piloter([](QDialog*) {}, true);
  EXPECT_FALSE(editeur->Editer(nullptr, "x", sddl, droits));
  EXPECT_EQ(sddl, avant);
  // The account removed: nothing left for it.
  Piloter([](QDialog* d) { d->findChild<QPushButton*>("Supprimer")->click(); }, true);
  EXPECT_TRUE(editeur->Editer(nullptr, "x", sddl, droits));
  EXPECT_EQ(sddl, "D:");
  TEditeurSddl::SetObservateurOuverture(nullptr);
}
}  // namespace editeur_sddl_test
