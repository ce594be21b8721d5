// A display table whose rules its companion gives.
#include <gtest/gtest.h>

#include "console/lists/KVTableAff.h"

namespace
{
// The companion reaches these fields by the names listed in KV_RECORD below, so renaming one means
// changing the strings passed to TTableAff too.
struct TLigneSelec
{
  std::uint32_t Pere = 0;
  bool Deploye = false;
  bool Visible = false;
  std::int32_t ValeurTri = 0;
  std::uint32_t Ref = 0;
  std::uint32_t Ref2 = 0;
  std::int32_t Cle = 0;
};
KV_RECORD(TLigneSelec, KV_CHAMP(TLigneSelec, Pere), KV_CHAMP(TLigneSelec, Deploye), KV_CHAMP(TLigneSelec, Visible),
          KV_CHAMP(TLigneSelec, ValeurTri), KV_CHAMP(TLigneSelec, Ref), KV_CHAMP(TLigneSelec, Ref2),
          KV_CHAMP(TLigneSelec, Cle))

class TCompagnonEssai : public TTableAff<TLigneSelec>
{
public:
  explicit TCompagnonEssai(std::vector<std::string> ARefs)
      : TTableAff<TLigneSelec>("Deploye", ARefs, "Pere", "Visible", "ValeurTri")
  {
  }
  // A positive result puts B first, so rows run by descending Cle: 5 comes before 1.
  std::int32_t ComparerContenus(const TLigneSelec& A, const TLigneSelec& B) override { return B.Cle - A.Cle; }
  // Level 1 of 2 for roots: the grouping asks deployability, which must not ask back.
  bool GetInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfos) override
  {
    const TLigneSelec* l = Table().Ligne(ANumero);
    if (!l) return false;
    AInfos.CreateLevel(l->Deploye, l->Pere == 0 ? 1 : 2, 2, dcLigne);
    if (!Table().EstDeployable(ANumero, l)) AInfos.OptionsCumul.Exclure(ocDeployable);
    return true;
  }
};

TEST(KVTableAff, ReglesDuCompagnon)
{
  TCompagnonEssai c({"Ref"});
  auto& t = c.Table();
  EXPECT_NE(c.ChampRef(), nullptr);
  EXPECT_NE(c.ChampDeploiement(), nullptr);
  TLigneSelec l;
  l.Cle = 1;
  const auto a = t.Ajouter(l);
  l.Cle = 5;
  const auto b = t.Ajouter(l);
  // The same l is reused, so this third row keeps Cle 5 and differs from b only by its parent.
  l.Pere = b;
  const auto b1 = t.Ajouter(l);
  // Both updates are run by hand before the display lines are read; b then leads a, and b1 stays
  // hidden because b has Deploye false.
  t.GetMajValeurTri()->Actualiser();
  t.GetMajVisibilite()->MettreAJour();
  std::vector<std::uint32_t> lignes;
  for (std::int32_t i = 1; i <= t.GetNombreLignes(); ++i) lignes.push_back(t.GetNumeroDeLigne(i));
  EXPECT_EQ(lignes, (std::vector<std::uint32_t>{b, a})) << "ordre du compagnon, enfant replié caché";
  // The child list includes b1 although it is not displayed.
  EXPECT_EQ(c.GetListeFils(b, true), (std::vector<std::uint32_t>{b1}));

  TypeInfoCumul info;
  EXPECT_TRUE(t.Interfaceur()->GetInfoCumul(a, info)) << "le cumul ne reboucle pas sur le déploiement";
  EXPECT_FALSE(info.EstDeployable());

  // Both outputs start at the opposite of what is expected, so the checks prove that the call
  // resets them.
  bool fournie = true;
  std::vector<std::uint32_t> selection{4};
  EXPECT_FALSE(t.Interfaceur()->ToutDeployer(true, fournie, selection)) << "aucun champ « déployable » : rien ne change";
  EXPECT_FALSE(fournie) << "la grille resélectionne elle-même";
  EXPECT_TRUE(selection.empty());

  // This is a copy, so EcrireRef below changes l and leaves the stored row alone.
  l = *t.Ligne(a);
  l.Ref = 77;
  EXPECT_EQ(c.LireRef(&l), 77u);
  c.EcrireRef(&l, 8);
  EXPECT_EQ(l.Ref, 8u);
}

TEST(KVTableAff, ReferenceComposeeEtVidage)
{
  // With two reference fields there is no single one to hand out: ChampRef is null, reading gives
  // 0 and writing leaves Ref at 5.
  TCompagnonEssai c({"Ref", "Ref2"});
  EXPECT_EQ(c.ChampRef(), nullptr);
  TLigneSelec l;
  l.Ref = 5;
  EXPECT_EQ(c.LireRef(&l), 0u);
  c.EcrireRef(&l, 9);
  EXPECT_EQ(l.Ref, 5u);
  EXPECT_FALSE(c.Table().Videe());
  c.Table().Vider();
  EXPECT_TRUE(c.Table().Videe()) << "même vide";
  // The flag is lowered by hand so that the second Vider, now with a row present, has to raise it
  // again.
  c.Table().DefinirVidee(false);
  c.Table().Ajouter(l);
  c.Table().Vider();
  EXPECT_TRUE(c.Table().Videe());
}
}  // namespace
