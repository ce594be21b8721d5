// The search the panel owns (TRechercheListe), opened by Ctrl+F on the grid and typed into
// as a user does: the rows shown follow the text; Escape closes it, every row back and the
// grid's focus back.
#include <gtest/gtest.h>

#include "tests/console/AttenteQt.h"
#include "tests/console/lists/PanneauEssai.h"

namespace
{
using panneau_essai::TLigneEssai;
using panneau_essai::TPanneauEssai;

TEST(RechercheListe, CtrlFTaperPuisEchap)
{
  const std::vector<TLigneEssai> lignes{{"Rouge"}, {"Rose"}, {"Vert"}, {"Bleu roi"}};
  struct TCas
  {
    const char* Tape;
    std::vector<std::string> Montrees;
  };
  const TCas cas[] = {
      {"ro", {"Rouge", "Rose", "Bleu roi"}},
      {"rou", {"Rouge"}},
      {"bleu", {"Bleu roi"}},
      {"noir", {}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Tape);
    TPanneauEssai p(lignes);
    p.Liste->SetAvecBouton(bRecherche, true);
    p.G().setFocus();
    QTest::keyClick(&p.G(), Qt::Key_F, Qt::ControlModifier);
    TRechercheListe& r = p.Liste->Recherche();
    ASSERT_TRUE(r.RechercheVisible());
    KV_ATTENDRE_VRAI(r.EditRecherche()->hasFocus(), 1000);
    QTest::keyClicks(r.EditRecherche(), QString::fromUtf8(c.Tape));
    KV_ATTENDRE_EGAL(p.LignesMontrees(), c.Montrees, 2000);
    QTest::keyClick(r.EditRecherche(), Qt::Key_Escape);
    EXPECT_FALSE(r.RechercheVisible());
    EXPECT_EQ(p.LignesMontrees().size(), lignes.size());
    KV_ATTENDRE_VRAI(p.G().hasFocus(), 1000);
  }
}
}  // namespace
