// The selection list's columns: weights and fixed widths, their spreading over the
// frame, the user's widths, forbidden sorts, the check column left alone, and a column
// the screen hides kept hidden but saved as the user showed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/draw/KVDPI.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

std::map<std::int32_t, std::int32_t> LargeursDe(TListeSelec& AListe)
{
  return AListe.DescriptionColonnes().LargeursColonnes;
}

TEST(ListeSelecColonnes, LargeursInitialesRelevees)
{
  TFenetreSelec f(20);
  f.Liste->DefinirColonnes({0, 1, 2}, {3, -50, 7});
  const auto& d = f.Liste->DescriptionColonnes();
  // Below 10 in absolute value a width is raised to 10, its sign kept.
  EXPECT_EQ(d.LargeursInitialesColonnes, (std::map<std::int32_t, std::int32_t>{{0, 10}, {1, -50}, {2, 10}}));
  EXPECT_EQ(d.LargeursColonnes.at(1), -ScaleToDPI(50));
  EXPECT_EQ(f.Liste->GetNomInterneColonne(2), "TListeSelec_2");
  EXPECT_EQ(f.Liste->GetColonneParNomInterne("TListeSelec_1"), 1);
  EXPECT_EQ(f.Liste->GetColonneParNomInterne("inconnue"), -1);
}

// Columns that keep their own widths start at their initial widths, fixed (negative)
// ones at their absolute value, with or without the check column.
TEST(ListeSelecColonnes, LargeursPropresAuChargement)
{
  struct Cas
  {
    const char* Nom;
    std::uint32_t Options;
    std::vector<std::int32_t> Largeurs;
  };
  const std::vector<Cas> cas = {
      {"fixes et poids", OptionsListeSelec::LargeursPropres, {-50, 30, -120}},
      {"fixes seules", OptionsListeSelec::LargeursPropres, {-200, -16}},
      {"avec coches", OptionsListeSelec::LargeursPropres | OptionsListeSelec::ColonneCoche, {-70, 45, -33}},
  };
  for (const Cas& c : cas)
  {
    TFenetreSelec f(20);
    std::vector<std::int32_t> colonnes;
    for (std::size_t i = 0; i < c.Largeurs.size(); ++i) colonnes.push_back(static_cast<std::int32_t>(i));
    f.Liste->DefinirColonnes(colonnes, c.Largeurs);
    ASSERT_TRUE(f.Charger(c.Options)) << c.Nom;
    for (std::size_t i = 0; i < c.Largeurs.size(); ++i)
      EXPECT_EQ(f.Liste->ListeChoix()->GetColWidths(f.Liste->ColonneContenuVersListe(colonnes[i])),
                ScaleToDPI(std::abs(c.Largeurs[i])))
          << c.Nom << ", colonne " << i;
  }
}

TEST(ListeSelecColonnes, RepartitionDesLargeurs)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::int32_t> Largeurs;
    std::int32_t Disponible;  // free width, the fixed columns' added
    std::map<std::int32_t, std::int32_t> Attendu;
  };
  const std::int32_t fixe = ScaleToDPI(50);
  const std::vector<Cas> cas = {
      {"deux poids", {10, 30}, 100, {{0, 25}, {1, 75}}},
      {"un fixe entre deux poids", {3, -50, 7}, 100 + fixe, {{0, 50}, {1, -fixe}, {2, 50}}},
      // The first share (2 px) is too narrow: nothing is handed out.
      {"part trop etroite", {10, 10, 500}, 100, {{0, 10}, {1, 10}, {2, 500}}},
  };
  for (const Cas& c : cas)
  {
    TFenetreSelec f(20);
    ASSERT_TRUE(f.Charger(0));
    std::vector<std::int32_t> colonnes;
    for (std::size_t i = 0; i < c.Largeurs.size(); ++i) colonnes.push_back(static_cast<std::int32_t>(i));
    f.Liste->DefinirColonnes(colonnes, c.Largeurs);
    f.Liste->Tailles().RepartirLargeursColonnes(c.Disponible, 1, 0);
    auto attendu = c.Attendu;
    if (std::string(c.Nom) == "part trop etroite")
      for (auto& [k, w] : attendu) w = ScaleToDPI(w);
    EXPECT_EQ(LargeursDe(*f.Liste), attendu) << c.Nom;
    if (std::string(c.Nom) == "deux poids")
    {
      EXPECT_EQ(f.Liste->ListeChoix()->GetColWidths(0), 25);
      EXPECT_EQ(f.Liste->ListeChoix()->GetColWidths(1), 75);
    }
  }
}

TEST(ListeSelecColonnes, ElargissementTropGrandAgranditLeCadre)
{
  // No host: the frame sizes itself.
  TFenetreSelec f(20, false);
  f.Liste->DefinirColonnes({0, 1}, {10, 10});
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonnesModifiables));
  TKVSkinListe& l = *f.Liste->ListeChoix();
  const std::int32_t avant = f.Liste->width();
  const std::int32_t total = l.GetColWidths(0) + l.GetColWidths(1);
  // The user widened the first column past the whole space of the last one.
  l.SetColWidths(0, total + 60);
  f.Liste->Tailles().LireLargeursUtilisateur();
  EXPECT_EQ(LargeursDe(*f.Liste).at(0), total + 60);
  EXPECT_GT(f.Liste->width(), avant) << "le cadre grandit";
  EXPECT_GE(l.GetColWidths(1), 20);
  EXPECT_LE(l.GetColWidths(1), 25);
}

TEST(ListeSelecColonnes, TriInterditPasseALaPremiereColonne)
{
  TFenetreSelec f(50);
  f.Liste->DefinirColonnes({0, 1}, {10, 10});
  f.Liste->SetColonnesTriNonAutorise({1});
  f.Liste->SetColonnesTri(0, -1);
  ASSERT_TRUE(f.Charger(0));
  EXPECT_TRUE(f.Liste->ListeChoixSurAutoriserTri(nullptr, 0, TPoint{}));
  EXPECT_FALSE(f.Liste->ListeChoixSurAutoriserTri(nullptr, 1, TPoint{}));

  // The grid's sort went to the forbidden column anyway.
  f.Contenu->Appels.clear();
  f.Liste->ListeChoix()->SetColonneTri(1, "TListeSelec_1");
  f.Liste->ListeChoixSurTrierColonnes(nullptr, 1);
  EXPECT_EQ(f.Liste->ColonneTri1(), 0);
  EXPECT_EQ(f.Liste->ListeChoix()->GetColonneTri(1), "TListeSelec_0");
  EXPECT_EQ(f.Contenu->Appels, (std::vector<std::string>{"Trier", "Charger 1"}));
}

TEST(ListeSelecColonnes, ColonneDesCochesNiDeplaceeNiRetailleeNiTriee)
{
  TFenetreSelec f(20);
  f.Liste->DefinirColonnes({0, 1, 2}, {10, -60, 10});
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::ColonnesModifiables));
  TListeSelec& s = *f.Liste;
  struct Cas
  {
    std::int32_t De, Vers;
    bool Permis;
  };
  for (const Cas& c : {Cas{0, 2, false}, Cas{2, 0, false}, Cas{1, 3, true}})
    EXPECT_EQ(s.ListeChoixSurAutoriserDeplacementColonne(nullptr, c.De, c.Vers), c.Permis) << c.De << " -> " << c.Vers;
  EXPECT_FALSE(s.Tailles().ListeChoixSurAutoriserChangerTailleColonne(0)) << "coches";
  EXPECT_TRUE(s.Tailles().ListeChoixSurAutoriserChangerTailleColonne(1)) << "poids";
  EXPECT_FALSE(s.Tailles().ListeChoixSurAutoriserChangerTailleColonne(2)) << "largeur fixe";
  EXPECT_FALSE(s.ListeChoixSurAutoriserTri(nullptr, 0, TPoint{}));
}

// A store that shows every column it is asked about and records what it is told.
class TPersistanceEssai : public IPersistanceColonnes
{
public:
  void DefinirLargeurCaractere(std::int32_t) override {}
  bool ConnaitColonne(const std::string&) override { return true; }
  bool LireVisible(const std::string&, bool& AVisible) override
  {
    AVisible = true;
    return true;
  }
  void DefinirRang(const std::string&, std::int32_t) override {}
  void DefinirLargeur(const std::string&, std::int32_t, std::int32_t) override {}
  void DefinirVisible(const std::string& ANom, bool AVisible) override { Visibles[ANom] = AVisible; }
  void DefinirAutorisee(const std::string&, bool) override {}
  void DefinirEditable(const std::string&, bool) override {}
  void DefinirNombreColonnesFigees(std::int32_t) override {}
  void DefinirNiveaux(std::int32_t, std::int32_t) override {}
  void DefinirTri(const std::string&, bool, std::int32_t, bool, std::int32_t) override {}
  std::map<std::string, bool> Visibles;
};

TEST(ListeSelecColonnes, ColonneCacheeMontreeParLUtilisateurSauveeVisible)
{
  TFenetreSelec f(20);
  TPersistanceEssai persistance;
  f.Liste->SetColonnesCachees({1});
  f.Liste->DefinirColonnes({0, 1, 2}, {10, 10, 10});
  f.Liste->SetPersistanceColonnes(&persistance);
  f.Liste->ListeChoix()->SetAvecBouton(bCle, true);
  ASSERT_TRUE(f.Charger(0));
  TKovalinListe& g = f.G();
  // The saved layout shows it: the screen keeps it hidden.
  EXPECT_FALSE(g.EstAffichee(g.NumeroColonne("TListeSelec_1")));
  EXPECT_EQ(f.Liste->DescriptionColonnes().RangsColonnesVisibles, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(f.Liste->DescriptionColonnes().ColonnesCacheesVisibles, (std::set<std::int32_t>{1}));

  persistance.Visibles.clear();
  f.Liste->SauverColonnes();
  EXPECT_TRUE(persistance.Visibles["TListeSelec_1"]) << "sauvée comme l'utilisateur la montrait";
  EXPECT_FALSE(g.EstAffichee(g.NumeroColonne("TListeSelec_1"))) << "cachée de nouveau";
}
}  // namespace
