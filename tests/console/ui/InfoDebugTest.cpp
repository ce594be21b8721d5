/*
 * Checks the texts and commands that a control offers for debugging. A small control implements
 * both interfaces; the tests reach it through Supports, as outside code would, then read its
 * dictionary and run its command. The dictionary joins texts stored under the same key and can
 * absorb another one.
 */
#include <gtest/gtest.h>

#include "console/ui/panels/InfoDebug.h"
#include "framework/core/ObjetInterfacable.h"

namespace
{
// A control that describes itself and offers one command.
class TControleDecrit : public TObjetInterfacable, public virtual IInfoDebug, public virtual ICommandesDebug
{
  KV_CLASSE(TControleDecrit, TObjetInterfacable)
  KV_INTERFACES(IInfoDebug, ICommandesDebug)
  TControleDecrit() : TObjetInterfacable(true) {}
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override
  {
    auto d = std::make_unique<TypeDicoDebug>();
    d->AppendOrSetValueDbg(dgInfos, "Bornes " + TexteRectDebug(TRect{1, 2, 30, 40}));
    d->AppendOrSetValueDbg(dgErreur, TexteErreurDebug("x"));
    return d;
  }
  std::unique_ptr<TDbgCommandList> GetCommandesDebug() override
  {
    auto l = std::make_unique<TDbgCommandList>();
    // The handler captures this, so the control has to outlive the list. The 7 is the tag that the
    // handler adds to Executees.
    l->AddCommand("Rafraîchir", [this](const TDbgCommand& C) { Executees += C.Tag; }, 7, this);
    return l;
  }
  std::int32_t Executees = 0;
};
KV_CLASSE_IMPL(TControleDecrit)
}  // namespace

TEST(InfoDebug, AjoutFusionEtTextes)
{
  TypeDicoDebug d;
  d.AppendOrSetValueDbg(dgInfos, "a");
  d.AppendOrSetValueDbg(dgInfos, "b");
  d.AppendOrSetValueDbg(dgErreur, "y");
  std::string t;
  ASSERT_TRUE(d.TryGetValue(dgInfos, t));
  // A second text under the same key is joined to the first with a line break tag, not put in its
  // place.
  EXPECT_EQ(t, "a<br>b");
  EXPECT_FALSE(d.TryGetValue(dgInfosMenu, t));

  auto nouveau = std::make_unique<TypeDicoDebug>();
  nouveau->AppendOrSetValueDbg(dgErreur, "x");
  nouveau->AppendOrSetValueDbg(dgRecommande, "r");
  // The pointer is passed by reference and is null afterwards: the merged dictionary must not be
  // used again.
  d.MergeAndFreeDico(nouveau);
  EXPECT_EQ(nouveau, nullptr);
  ASSERT_TRUE(d.TryGetValue(dgErreur, t));
  EXPECT_EQ(t, "y<br>x");
  ASSERT_TRUE(d.TryGetValue(dgRecommande, t));
  EXPECT_EQ(t, "r");
  // Three keys, dgInfos, dgErreur and dgRecommande: merging into an existing key adds none.
  EXPECT_EQ(d.Count(), 3);
  d.MergeAndFreeDico(nouveau);  // nothing to merge
  EXPECT_EQ(d.Count(), 3);

  EXPECT_EQ(TexteRectDebug(TRect{1, 2, 30, 40}), "(1,2) (30,40)");
  EXPECT_EQ(TexteRectDebug(TRect{-5, 0, 0, -1}), "(-5,0) (0,-1)");
  // The text goes in as it is, tags included, so callers can pass HTML.
  EXPECT_EQ(TexteErreurDebug("<b>x</b>"), "<div style=\"color: red; font-weight: bold;\"><b>x</b></div>");
}

TEST(InfoDebug, InterfacesDUnControle)
{
  TRef<TControleDecrit> c = NouveauRef<TControleDecrit>();
  TRef<IInfoDebug> infos = Supports<IInfoDebug>(c.get());
  ASSERT_NE(infos, nullptr);
  auto dico = infos->GetInfosDebug();
  std::string t;
  ASSERT_TRUE(dico->TryGetValue(dgInfos, t));
  EXPECT_EQ(t, "Bornes (1,2) (30,40)");
  TRef<ICommandesDebug> commandes = Supports<ICommandesDebug>(c.get());
  ASSERT_NE(commandes, nullptr);
  auto liste = commandes->GetCommandesDebug();
  ASSERT_EQ(liste->size(), 1u);
  const TDbgCommand& cmd = liste->front();
  EXPECT_EQ(cmd.Name, "Rafraîchir");
  EXPECT_FALSE(cmd.Event);
  EXPECT_EQ(cmd.Data, c.get());
  // The command is handed to its own handler, which reads the tag from it.
  cmd.Execute(cmd);
  EXPECT_EQ(c->Executees, 7);
}
