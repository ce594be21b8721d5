// The content provider's defaults, seen through a provider that gives only Charger and
// Valider, and the frame's answers that those defaults ask for (title box, title clicks).
#include <gtest/gtest.h>

#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

// Overrides just these two methods, so whatever else a test asks of it is answered by
// TContenuSelec itself. An override added here would take that default out of the tests.
class TContenuDefauts : public TContenuSelec
{
public:
  std::int32_t Nombre = 6;
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  // Leaves both line lists as it got them. The false it returns is not a failed load:
  // TFenetreDefauts expects Liste->Charger to return true with this provider.
  bool Charger(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t) override
  {
    ANbLignes = Nombre;
    return false;
  }
};

struct TFenetreDefauts
{
  QWidget Fenetre;
  TListeSelec* Liste = new TListeSelec(&Fenetre, nullptr);
  TPossede<TContenuDefauts> Contenu{Nouveau<TContenuDefauts>()};
  explicit TFenetreDefauts(std::uint32_t AOptions)
  {
    Liste->resize(300, 200);
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor. A failed load is reported but the test goes on.
    EXPECT_TRUE(Liste->Charger(Contenu.get(), AOptions));
  }
  // The frame goes first, while its window and the provider it was loaded with still exist; the
  // members then go in reverse order, Contenu before Fenetre.
  ~TFenetreDefauts() { delete Liste; }
};

TEST(ContenuSelec, UnContenuMinimalALesCochesLibresEtNeSupprimeRien)
{
  TFenetreDefauts f(OptionsListeSelec::ColonneCoche);
  TContenuDefauts& c = *f.Contenu;
  TListeSelec* l = f.Liste;
  for (std::int32_t i = 0; i < c.Nombre; ++i)
  {
    EXPECT_TRUE(c.EstCochable(i));
    EXPECT_FALSE(c.EstCocheBloquee(i));
    EXPECT_TRUE(c.EstCocheModifiable(i));
    EXPECT_EQ(l->ModeleCoches().GetEtatCoche(i), cEtatDecoche);
  }
  EXPECT_EQ(l->ModeleCoches().GetNbChoix(), 6);
  EXPECT_FALSE(l->AuMoinsUneLigneCochee());
  EXPECT_FALSE(c.ConfirmerSuppression(l, {1}));
  EXPECT_TRUE(c.AutoriserChangementCoche(l, 2, 0));
  EXPECT_TRUE(c.SontCochesCompatibles(l, 1, 2));
  // By default a line is linked to itself alone.
  EXPECT_EQ(c.GetLignesLiees(4), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(c.RechercherLigne(l, "x"), -2);
  EXPECT_EQ(c.Deplacer(l, TypeCoordListeSelec::Create(0, 1), TypeCoordListeSelec::Create(0, 2)), -1);
  // Both start at 0, which is neither expected answer, so 2 and 4 must come from the call.
  std::int32_t prec = 0, suiv = 0;
  c.GetVoisins(l, 3, prec, suiv);
  EXPECT_EQ(prec, 2);
  EXPECT_EQ(suiv, 4);
  // Starting from 7 shows that both conversions write 0 to their output even though they return
  // false.
  std::uint32_t numero = 7;
  std::int32_t ligne = 7;
  EXPECT_FALSE(c.LigneVersNumero(1, numero));
  EXPECT_FALSE(c.NumeroVersLigne(1, ligne));
  EXPECT_EQ(numero, 0u);
  EXPECT_EQ(ligne, 0);
  // Starts as the other kind, so ctkRow has to be written by the default.
  TypeCellSelectKind genre = ctkCell;
  c.GetTypeSelectionCellule(l, 0, 0, genre);
  EXPECT_EQ(genre, ctkRow);
  EXPECT_EQ(c.GetHauteurLigne(l, 0), l->ListeChoix()->DefaultRowHeight());
  // Nothing changed by the user: nothing to validate.
  EXPECT_FALSE(c.PeutValider(l, {}, {}));
  // One line in the last list is enough to make validation possible.
  EXPECT_TRUE(c.PeutValider(l, {}, {3}));
}

TEST(ContenuSelec, SuppressionOfferteSelonLesOptions)
{
  struct Cas
  {
    std::uint32_t Options;
    bool Supprimable;
  };
  // Each option is tried alone: any one of the three deletion options is enough, while no option,
  // or the pencil by itself, offers no deletion.
  for (const Cas cas : {Cas{0, false}, Cas{OptionsListeSelec::BoutonPoubelle, true},
                        Cas{OptionsListeSelec::SuppressionParListe, true}, Cas{OptionsListeSelec::ToucheSuppr, true},
                        Cas{OptionsListeSelec::BoutonCrayon, false}})
  {
    SCOPED_TRACE(testing::Message() << std::hex << cas.Options);
    TFenetreDefauts f(cas.Options);
    // Filled beforehand so that an empty result proves the call clears the message, whether it
    // accepts or refuses.
    std::string message = "ancien";
    EXPECT_EQ(f.Contenu->EstSupprimable(f.Liste, {0}, message), cas.Supprimable);
    EXPECT_TRUE(message.empty());
  }
}

class TContenuTextesDefauts : public TContenuDefauts
{
public:
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    return "c" + std::to_string(AColonne) + "l" + std::to_string(ALigne);
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre ALigneTitre) override
  {
    return "t" + std::to_string(AColonne) + "l" + std::to_string(ALigneTitre);
  }
};

TEST(ContenuSelec, BullesEtRechercheParDefaut)
{
  QWidget fenetre;
  TListeSelec* l = new TListeSelec(&fenetre, nullptr);
  // The provider is never loaded into the frame; its defaults are called directly.
  TPossede<TContenuTextesDefauts> c(Nouveau<TContenuTextesDefauts>());
  bool afficher = true;
  EXPECT_EQ(c->GetHint(l, -1, 2, afficher), "");
  EXPECT_FALSE(afficher);
  // Raised again because the call above lowered it; otherwise the next check would pass without
  // the title hint doing anything.
  afficher = true;
  EXPECT_EQ(c->GetHint(l, 1, -2, afficher), "t1l-2");
  EXPECT_FALSE(afficher);
  EXPECT_EQ(c->GetHint(l, 1, 3, afficher), "c1l3");
  // The text searched is the cell's own text unless a provider says otherwise.
  EXPECT_EQ(c->GetTexteRecherche(l, 2, 5), "c2l5");
  delete l;
}

TEST(ContenuSelec, EtatDeLaCaseDeTitre)
{
  TFenetreSelec f(5);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatDecoche);
  // One line checked out of five makes the title mixed; the loop below then checks the four
  // others.
  f.Liste->ModeleCoches().SetEtatCoche(1, cEtatCoche, 2, false);
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatMixte);
  for (const std::int32_t l : {0, 2, 3, 4}) f.Liste->ModeleCoches().SetEtatCoche(l, cEtatCoche, 2, false);
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatCoche);
  // A line without a check box does not count.
  f.Contenu->Cochable = [](std::int32_t l) { return l != 2; };
  f.Liste->ModeleCoches().SetEtatCoche(2, cEtatDecoche, 2, false);
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatCoche);
  // A pseudo-checked line counts as checked.
  f.Liste->ModeleCoches().SetEtatCoche(4, cEtatMixte, 2, false);
  f.Contenu->EtatsInitiaux[4] = cEtatPseudoCoche;
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatCoche);
}

TEST(ContenuSelec, LignesACocherDepuisLeTitre)
{
  struct Cas
  {
    const char* Nom;
    std::map<std::int32_t, TypeEtatCoche> Initiaux;
    TypeEtatCoche Titre;
    std::vector<std::int32_t> Attendu;
  };
  // Line 5 is locked; lines 0..5 checkable.
  const Cas cas[] = {
      {"rien de coche: les lignes cochees au depart", {{1, cEtatCoche}, {3, cEtatCoche}}, cEtatDecoche, {1, 3}},
      {"seule la bloquee cochee au depart: elle", {{5, cEtatCoche}}, cEtatDecoche, {5}},
      {"rien coche au depart ni bloque: tout le modifiable", {}, cEtatDecoche, {0, 1, 2, 3, 4}},
      {"tout coche: les seules bloquees", {{1, cEtatCoche}, {5, cEtatCoche}}, cEtatCoche, {5}},
      {"mixte: tout", {{1, cEtatCoche}, {5, cEtatCoche}}, cEtatMixte, {0, 1, 2, 3, 4, 5}},
      {"autre etat: inchange", {}, cEtatPseudoCoche, {9}},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TFenetreSelec f(6);
    f.Contenu->EtatsInitiaux = c.Initiaux;
    f.Contenu->Bloquee = [](std::int32_t l) { return l == 5; };
    ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
    // 9 is not a line of this list, so it survives only where the provider leaves the lines alone.
    // That happens in the last case, where the answer is still true.
    std::vector<std::int32_t> lignes{9};
    // The title's state is passed in by the case, not read from the frame.
    EXPECT_TRUE(f.Contenu->GetLignesACocherDepuisTitre(f.Liste, c.Titre, lignes));
    EXPECT_EQ(lignes, c.Attendu);
  }
  // Without a title box the provider answers no and leaves the lines.
  TFenetreSelec f(6);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche | OptionsListeSelec::SansCocheTitre));
  std::vector<std::int32_t> lignes{2};
  EXPECT_FALSE(f.Contenu->GetLignesACocherDepuisTitre(f.Liste, cEtatDecoche, lignes));
  EXPECT_EQ(lignes, (std::vector<std::int32_t>{2}));
}
}  // namespace
