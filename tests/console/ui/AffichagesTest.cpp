/*
 * Exercises a two-level tree of display objects: lookup, colours, refreshing of visibility and
 * labels, the search for a replacement, and activation. Update starts from the top collection,
 * lets each object's handler alter its state, and reports the kind of change through an output
 * argument. Activer first asks for permission, then moves the current object of the collections
 * concerned and raises the events. Most tests build the same small tree, and the activation tests
 * attach a journal to it so that the exact order of events can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// A journal of the events raised on a tree of display objects, in order.
struct TJournalAffichages
{
  std::vector<std::string> Lignes;

  // The handlers keep a pointer to this journal, so it must stay at the same address for as long
  // as they can be called. A star marks the object that was the target of the activation, as
  // opposed to one activated along with it.
  void Suivre(TObjetAffichage* AObjet)
  {
    AObjet->SetOnActivation([this](TObjetAffichage* o, std::intptr_t, bool ACible) {
      Lignes.push_back("act " + o->Identifiant() + (ACible ? "*" : ""));
    });
    AObjet->SetOnDesactivation([this](TObjetAffichage* o, std::intptr_t) { Lignes.push_back("des " + o->Identifiant()); });
  }
};

// The option restored whatever the test does.
struct TOptionToujoursVisibles
{
  explicit TOptionToujoursVisibles(bool AValeur) { OptionsLibrairies.AffichagesToujoursVisibles = AValeur; }
  // Runs even when a failed ASSERT leaves the test early, so the tests that follow find the option
  // at false.
  ~TOptionToujoursVisibles() { OptionsLibrairies.AffichagesToujoursVisibles = false; }
};

// Top: groups G1 (children A, B) and G2 (child C).
struct TArbreAffichages
{
  // Must stay declared before the groups: members are initialised in declaration order, and the
  // group initialisers register themselves in this collection.
  TCollectionAffichage Haut;
  TObjetAffichage* G1 = new TGroupeDeTravail(&Haut, "G1", JeuCouleursGris);
  TObjetAffichage* G2 = new TGroupeDeTravail(&Haut, "G2", JeuCouleursGris);
  TObjetAffichage* A;
  TObjetAffichage* B;
  TObjetAffichage* C;

  TArbreAffichages()
  {
    // The child collections have to exist before the children, which are built with a pointer to
    // them; this is why A, B and C are not initialised where they are declared.
    G1->AffecterCollectionEnfants(new TCollectionAffichage(G1));
    G2->AffecterCollectionEnfants(new TCollectionAffichage(G2));
    A = new TObjetAffichage(G1->CollectionEnfants(), "A");
    B = new TObjetAffichage(G1->CollectionEnfants(), "B");
    C = new TObjetAffichage(G2->CollectionEnfants(), "C");
  }
};
}  // namespace

TEST(Affichages, AjoutEtRecherche)
{
  TCollectionAffichage c;
  auto* premier = new TObjetAffichage(&c, "Utilisateurs");
  // Built outside any collection and with another letter case, so that Ajouter alone decides.
  // Identifiers are compared without regard to case, hence the refusal with -1; the refused object
  // still belongs to the test, which destroys it.
  auto* doublon = new TObjetAffichage(nullptr, "UTILISATEURS");
  EXPECT_EQ(c.Ajouter(doublon), -1);
  doublon->Detruire();
  EXPECT_EQ(c.Nombre(), 1);
  EXPECT_EQ(c.GetItemFromID("utilisateurs"), premier);
  // Both bounds are covered: an index just below zero or equal to the count gives null instead of
  // failing.
  EXPECT_EQ(c.GetItemFromIndex(-1), nullptr);
  EXPECT_EQ(c.GetItemFromIndex(c.Nombre()), nullptr);
  EXPECT_EQ(premier->IndexDansCollection(), 0);
  EXPECT_EQ(premier->Objets(), c.Objets());
  EXPECT_NE(premier->Extensions(), nullptr);
}

TEST(Affichages, CouleursDesGroupes)
{
  TCollectionAffichage c;
  TJeuxCouleurs jeu = JeuCouleursGris;
  jeu.CouleurClaire = 0x112233;
  jeu.CouleurFoncee = 0x445566;
  auto* g = new TGroupeDeTravail(&c, "G", jeu);
  auto* o = new TObjetAffichage(&c, "O");
  // A group takes its active colour from the dark shade, and its background and text from the
  // light one; a plain object falls back on fixed colours.
  EXPECT_EQ(g->CouleurActiveAffichage(), 0x445566);
  EXPECT_EQ(g->CouleurFondAffichage(), 0x112233);
  EXPECT_EQ(g->CouleurTexteAffichage(), 0x112233);
  EXPECT_EQ(o->CouleurActiveAffichage(), 255);
  EXPECT_EQ(o->CouleurFondAffichage(), clBtnFace);
  EXPECT_EQ(static_cast<TGroupeDeTravail*>(g)->GetJeuxCouleurs(), jeu);
}

TEST(Affichages, UpdateCacheLeCourantEtEnChoisitUnAutre)
{
  TArbreAffichages t;
  auto* enfants = t.G1->CollectionEnfants();
  enfants->SetObjetAffichageCourant(t.A);
  const TEvenementMiseAJourAffichage cacher = [](TObject*, TObjetAffichage*, TypeEtatMiseAJourAffichage& e) {
    e.Visible = false;
  };
  t.A->SetOnMiseAJour(cacher);
  TypeChangementsUpdateCollectionAffichage ch = 0;
  // The refresh starts at the top, yet reaches A one level down. As A was current and becomes
  // hidden, its collection moves on to B.
  t.Haut.Update(nullptr, ch);
  EXPECT_EQ(ch, CUCA_Structure);
  EXPECT_FALSE(t.A->Visible());
  EXPECT_EQ(enfants->ObjetAffichageCourant(), t.B);

  // With no other available object the current one stays.
  t.B->SetOnMiseAJour(cacher);
  // The handler insists on visible, to show that the state of the children prevails.
  t.G1->SetOnMiseAJour([](TObject*, TObjetAffichage*, TypeEtatMiseAJourAffichage& e) { e.Visible = true; });
  t.Haut.Update(nullptr, ch);
  EXPECT_EQ(enfants->ObjetAffichageCourant(), t.B);
  // The group whose children are all hidden is hidden too, its own handler aside.
  EXPECT_FALSE(t.G1->Visible());
  EXPECT_TRUE(t.G2->Visible());
}

TEST(Affichages, UpdateLibellesSeuls)
{
  TArbreAffichages t;
  t.C->SetOnMiseAJour([](TObject*, TObjetAffichage* o, TypeEtatMiseAJourAffichage&) { o->SetHint("nouveau"); });
  TypeChangementsUpdateCollectionAffichage ch = 0;
  t.Haut.Update(nullptr, ch);
  EXPECT_EQ(ch, CUCA_Libelles);
  // The variable still holds the result of the first pass, so 0 shows both that Update overwrites
  // it and that setting the same hint again is not a change.
  t.Haut.Update(nullptr, ch);
  EXPECT_EQ(ch, 0);
}

TEST(Affichages, UpdateChangementForceEtContexte)
{
  TArbreAffichages t;
  TObject* vu = nullptr;
  t.G2->SetOnMiseAJour([&vu](TObject* AContexte, TObjetAffichage*, TypeEtatMiseAJourAffichage& e) {
    vu = AContexte;
    e.ChangementForce = true;
  });
  // Any object would do as context: only its address is compared, to prove that it reaches the
  // handler untouched.
  TObjetAffichage* marqueur = t.B;
  TypeChangementsUpdateCollectionAffichage ch = 0;
  t.Haut.Update(marqueur, ch);
  EXPECT_EQ(vu, marqueur);
  // Nothing in the tree really changed; the forced flag alone is enough to report a structural
  // change.
  EXPECT_EQ(ch, CUCA_Structure);
}

TEST(Affichages, ToujoursVisibles)
{
  TOptionToujoursVisibles option(true);
  TArbreAffichages t;
  for (TObjetAffichage* o : {t.A, t.B, t.C, t.G2})
    o->SetOnMiseAJour([](TObject*, TObjetAffichage*, TypeEtatMiseAJourAffichage& e) { e.Visible = e.Actif = false; });
  TypeChangementsUpdateCollectionAffichage ch = 0;
  t.Haut.Update(nullptr, ch);
  for (TObjetAffichage* o : {t.A, t.B, t.C, t.G1, t.G2})
  {
    EXPECT_TRUE(o->Visible()) << o->Identifiant();
    EXPECT_TRUE(o->Actif()) << o->Identifiant();
  }
  // The option also prevails over a direct change of state, not only over the handlers.
  TSetupObjetAffichage::SetVisible(t.A, false);
  EXPECT_TRUE(t.A->Visible());
}

TEST(Affichages, AutreObjetDisponibleRemonteChezLesVoisinsDuParent)
{
  TArbreAffichages t;
  TSetupObjetAffichage::SetActif(t.B, false);
  // With true the search stays among the siblings, and B, the only one, is inactive.
  EXPECT_EQ(t.A->AutreObjetDisponible(true), nullptr);
  // Outside its collection: the parent's siblings.
  EXPECT_EQ(t.A->AutreObjetDisponible(false), t.G2);
  TSetupObjetAffichage::SetActif(t.B, true);
  // An available sibling is preferred to the parent's neighbours.
  EXPECT_EQ(t.A->AutreObjetDisponible(false), t.B);
  EXPECT_TRUE(t.A->EstActifEtVisible());
  TSetupObjetAffichage::SetVisible(t.G1, false);
  // A's own state has not changed; a hidden ancestor is enough to make it unavailable.
  EXPECT_FALSE(t.A->EstActifEtVisible());
}

TEST(Affichages, ActiverAvecAncetresDansLOrdre)
{
  TArbreAffichages t;
  TJournalAffichages j;
  for (TObjetAffichage* o : {t.G1, t.G2, t.A, t.B, t.C}) j.Suivre(o);
  ASSERT_TRUE(Activer(t.A, true, 0));
  // Ancestors are activated from the top down, and only the requested object carries the star.
  EXPECT_EQ(j.Lignes, (std::vector<std::string>{"act G1", "act A*"}));
  EXPECT_TRUE(t.G1->EstCourant());
  EXPECT_TRUE(t.A->EstCourant());

  // G2's current child C follows G2 down; the old chain is told first.
  t.G2->CollectionEnfants()->SetObjetAffichageCourant(t.C);
  j.Lignes.clear();
  ASSERT_TRUE(Activer(t.G2, false, 0));
  // Only G2 is starred, as C merely follows. C is told of a loss before its activation because it
  // was already current in its own collection.
  EXPECT_EQ(j.Lignes, (std::vector<std::string>{"des G1", "des A", "act G2*", "des C", "act C"}));

  // The current object activated again is told it loses the place, then gets it.
  j.Lignes.clear();
  ASSERT_TRUE(Activer(t.C, false, 0));
  EXPECT_EQ(j.Lignes, (std::vector<std::string>{"des C", "act C*"}));
}

TEST(Affichages, ActiverRefuse)
{
  TArbreAffichages t;
  TJournalAffichages j;
  for (TObjetAffichage* o : {t.G1, t.G2, t.A, t.B, t.C}) j.Suivre(o);
  Activer(t.A, true, 0);
  j.Lignes.clear();
  std::vector<std::string> demandes;
  t.G2->SetOnAvantActivation([&](TObjetAffichage* o, std::intptr_t p, bool&) {
    demandes.push_back(o->Identifiant() + std::to_string(p));
  });
  t.C->SetOnAvantActivation([&](TObjetAffichage* o, std::intptr_t, bool& AAutorise) {
    demandes.push_back(o->Identifiant());
    AAutorise = false;
  });
  // Permission is asked from the ancestor down, before anything changes: G2 receives the parameter
  // 7, hence "G27", and leaves the answer as it is, then C refuses. No event is raised and both
  // collections keep their current object.
  EXPECT_FALSE(Activer(t.C, true, 7));
  EXPECT_EQ(demandes, (std::vector<std::string>{"G27", "C"}));
  EXPECT_TRUE(j.Lignes.empty());
  EXPECT_TRUE(t.G1->EstCourant());
  EXPECT_EQ(t.G2->CollectionEnfants()->ObjetAffichageCourant(), nullptr);
}
