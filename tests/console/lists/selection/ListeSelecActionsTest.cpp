// What the user does to the lines through the selection list: deletion and creation in
// the provider's order, the pencil's state, the repeated creation line, typed search,
// reordering drags, and the double click after an edit.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "framework/application/I_MessageSimple.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;
using namespace OptionsListeSelec;

// Records the action calls; the answers are fields.
class TContenuActions : public TContenuEssai
{
public:
  using TContenuEssai::TContenuEssai;
  bool Supprimable = true;
  bool Confirmer = true;
  bool AvecRefusParDefaut = false;  // EstSupprimable left to the base class's refusal message
  std::int32_t CreationsReussies = 0;  // Editer(new) succeeds this many times
  bool LectureSeule = false;
  std::int32_t NonRecherchable = -1;

  bool EstSupprimable(TListeSelec* L, const std::vector<std::int32_t>& S, std::string& M) override
  {
    Noter("EstSupprimable");
    if (AvecRefusParDefaut) return false;
    return Supprimable && TContenuEssai::EstSupprimable(L, S, M);
  }
  void SignalerSuppressionImpossible(TListeSelec* L, const std::vector<std::int32_t>& S) override
  {
    Noter("SignalerSuppressionImpossible");
    TContenuEssai::SignalerSuppressionImpossible(L, S);
  }
  bool ConfirmerSuppression(TListeSelec*, const std::vector<std::int32_t>&) override
  {
    Noter("ConfirmerSuppression");
    return Confirmer;
  }
  void Supprimer(TListeSelec*, const std::vector<std::int32_t>& S) override
  {
    Noter("Supprimer " + std::to_string(S.size()));
  }
  void ValiderCreation(TListeSelec*, TypeEtatValidation E) override
  {
    Noter(E == cValidationDebut ? "ValiderCreation debut" : E == cValidationOk ? "ValiderCreation ok" : "ValiderCreation abandon");
  }
  bool Editer(TListeSelec*, TypeModeEditionSelec M, std::int32_t C, std::int32_t& L) override
  {
    Noter("Editer " + std::to_string(M) + " " + std::to_string(C) + " " + std::to_string(L));
    if (M != cEditSelecNouveau) return true;
    return CreationsReussies-- > 0;
  }
  bool EstLectureSeule(TListeSelec*, std::int32_t, std::int32_t) override { return LectureSeule; }
  bool AutoriserGlisser(TListeSelec* L, TDragControlKovalin& D, const TypeCoordListeSelec& O) override
  {
    Noter("AutoriserGlisser");
    return TContenuEssai::AutoriserGlisser(L, D, O);
  }
  bool EstLigneRecherchable(TListeSelec*, std::int32_t ALigne) override { return ALigne != NonRecherchable; }
  void SurLigneTrouvee(TListeSelec*, std::int32_t ALigne) override { Noter("SurLigneTrouvee " + std::to_string(ALigne)); }
};

struct TActions : TFenetreSelec
{
  TContenuActions* C;
  explicit TActions(std::int32_t ANombre = 10000) : TFenetreSelec(ANombre)
  {
    C = Nouveau<TContenuActions>(ANombre);
    Contenu.reset(C);
  }
  QPoint Centre(std::int32_t ALigne, std::int32_t ACol = 0)
  {
    const TRect r = G().CellRect(ACol, Liste->GetRangDansListe(ALigne));
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Clic(std::int32_t ALigne) { QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, Centre(ALigne)); }
  void DoubleClic(std::int32_t ALigne)
  {
    const QPoint p = Centre(ALigne);
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
  }
  // The calls after the loading ones.
  std::vector<std::string> AppelsDepuis(std::size_t ADebut) const
  {
    return std::vector<std::string>(C->Appels.begin() + static_cast<std::ptrdiff_t>(ADebut), C->Appels.end());
  }
};

// A simple-message handler that records what it is asked to show.
class TMessagesEnregistres : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEnregistres, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesEnregistres() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string& T, std::uint8_t, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(T + " | " + M);
    return 0;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t,
                                        bool, bool, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Messages;
};
KV_CLASSE_IMPL(TMessagesEnregistres)

// Delete deletes the selected lines, in the provider's order, except on a read-only frame.
TEST(ActionsSelec, SuppressionParLaToucheEtOrdreDesAppels)
{
  {
    TActions f(50);
    ASSERT_TRUE(f.Charger(ToucheSuppr));
    f.Clic(4);
    const std::size_t debut = f.C->Appels.size();
    QTest::keyClick(&f.G(), Qt::Key_Delete);
    EXPECT_EQ(f.AppelsDepuis(debut),
              (std::vector<std::string>{"EstSupprimable", "ConfirmerSuppression", "Supprimer 1", "Charger 1"}));
    EXPECT_EQ(f.Conteneur.Modifications, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, INT32_MIN}}));
    ASSERT_FALSE(f.Conteneur.Editions.empty());
    EXPECT_FALSE(f.Conteneur.Editions.back());
  }
  {
    TActions f(50);
    ASSERT_TRUE(f.Charger(ToucheSuppr | LectureSeule));
    f.Clic(4);
    const std::size_t debut = f.C->Appels.size();
    QTest::keyClick(&f.G(), Qt::Key_Delete);
    EXPECT_TRUE(f.AppelsDepuis(debut).empty());
    EXPECT_TRUE(f.Conteneur.Modifications.empty());
  }
}

// The base class's refusal shows "La sélection ne peut pas être supprimée." titled
// "Suppression impossible !" through the simple-message handler.
TEST(ActionsSelec, RefusDeSuppressionParDefaut)
{
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  auto messages = NouveauRef<TMessagesEnregistres>();
  pile->Empiler(messages.get());
  {
    TActions f(50);
    f.C->AvecRefusParDefaut = true;
    ASSERT_TRUE(f.Charger(BoutonPoubelle));
    f.Clic(1);
    const std::size_t debut = f.C->Appels.size();
    f.Liste->BoutonPoubelleClick(nullptr);
    EXPECT_EQ(f.AppelsDepuis(debut), (std::vector<std::string>{"EstSupprimable", "SignalerSuppressionImpossible"}));
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  EXPECT_EQ(messages->Messages,
            std::vector<std::string>{"Suppression impossible ! | La sélection ne peut pas être supprimée."});
}

// The pencil is enabled only when a selected line has an editable cell shown.
TEST(ActionsSelec, CrayonSelonLesCellulesEditables)
{
  struct TCas
  {
    const char* Nom;
    std::vector<std::int32_t> Editables;
    bool LectureSeule;
    bool Active;
  };
  const TCas cas[] = {{"sans colonne éditable", {}, false, false},
                      {"colonne éditable", {0}, false, true},
                      {"colonne éditable, cellule en lecture seule", {0}, true, false},
                      {"colonne éditable non affichée", {5}, false, false}};
  for (const TCas& c : cas)
  {
    TActions f(50);
    f.Liste->DefinirColonnesEditables(c.Editables, {});
    f.C->LectureSeule = c.LectureSeule;
    ASSERT_TRUE(f.Charger(BoutonCrayon));
    TKVFlatBoutonImage* crayon = f.Liste->ListeChoix()->GetBoutonInterne(bCrayon);
    EXPECT_FALSE(crayon->isEnabled()) << c.Nom << ", rien de choisi";
    f.Clic(2);
    EXPECT_EQ(crayon->isEnabled(), c.Active) << c.Nom;
  }
}

// Creation: the provider's order, the host told; with the repeated-creation option the
// creation line is offered again after each success, until one is cancelled.
TEST(ActionsSelec, CreationRepeteeJusquaUnAbandon)
{
  TActions f(50);
  f.Liste->DefinirColonnesEditables({}, {0});
  f.C->CreationsReussies = 2;
  ASSERT_TRUE(f.Charger(LigneCreation | CreationRepetee));
  const std::size_t debut = f.C->Appels.size();
  bool toucheFinale = true, continuer = true;
  f.Liste->EditerCelluleEnPlace(TListCoord{0, f.Liste->GetRangDansListe(-1)}, toucheFinale, continuer);
  const std::vector<std::string> une = {"ValiderCreation debut", "Editer 2 0 -1", "ValiderCreation ok", "Charger 1"};
  std::vector<std::string> attendu = une;
  attendu.insert(attendu.end(), une.begin(), une.end());
  attendu.insert(attendu.end(), {"ValiderCreation debut", "Editer 2 0 -1", "ValiderCreation abandon", "Charger 1"});
  EXPECT_EQ(f.AppelsDepuis(debut), attendu);
  EXPECT_FALSE(toucheFinale);
  EXPECT_FALSE(continuer);
  // Each creation: edition on, the edited column, the new line, edition off.
  EXPECT_EQ(f.Conteneur.Editions, (std::vector<bool>{true, false, true, false, true, false}));
  const std::vector<std::pair<std::int32_t, std::int32_t>> creee = {{1, -1}, {0, -1}};
  EXPECT_EQ(f.Conteneur.Modifications,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{creee[0], creee[1], creee[0], creee[1]}));

  // Without the option one creation only.
  TActions g(50);
  g.Liste->DefinirColonnesEditables({}, {0});
  g.C->CreationsReussies = 2;
  ASSERT_TRUE(g.Charger(LigneCreation));
  g.Liste->EditerCelluleEnPlace(TListCoord{0, g.Liste->GetRangDansListe(-1)}, toucheFinale, continuer);
  EXPECT_EQ(g.C->NombreAppels("ValiderCreation debut"), 1);
}

// Typed search: the first line not below the text; beyond every text the last searchable
// line; none with the no-search option. The grid numbers lines from 1.
TEST(ActionsSelec, RechercheTapee)
{
  struct TCas
  {
    const char* Nom;
    std::uint32_t Options;
    std::string Texte;
    std::int32_t NonRecherchable;
    std::int32_t Attendu;
  };
  const TCas cas[] = {
      {"premier texte pas inférieur", 0, "ligne 00012", -1, 13},
      {"casse ignorée, préfixe", 0, "LIGNE 0002", -1, 21},
      {"au-delà de tout", 0, "zzz", -1, 50},
      {"au-delà de tout, dernière non cherchable", 0, "zzz", 49, 49},
      {"texte vide", 0, "", -1, -1},
      {"sans recherche", SansRecherche, "ligne 00012", -1, -1},
      {"avec la colonne de coches", ColonneCoche, "ligne 00012", -1, 13},
  };
  for (const TCas& c : cas)
  {
    TActions f(50);
    f.C->NonRecherchable = c.NonRecherchable;
    ASSERT_TRUE(f.Charger(c.Options));
    EXPECT_EQ(f.Liste->ListeChoixSurParseur(nullptr, c.Texte), c.Attendu) << c.Nom;
  }
  TActions f(50);
  ASSERT_TRUE(f.Charger(ColonneCoche));
  f.Liste->ListeChoixSurParseur(nullptr, "ligne 00007");
  EXPECT_EQ(f.C->NombreAppels("SurLigneTrouvee 7"), 1);
}

// A drag that reorders the lines (drag and drop with the arrows) never asks the provider
// whether it may start; a plain drag does.
TEST(ActionsSelec, GlisserPourReordonnerSansAutoriserGlisser)
{
  TActions f(50);
  ASSERT_TRUE(f.Charger(GlisserDeposer | BoutonsFleches));
  TDragControlKovalin glisser(&f.G(), dlaDeplacement);
  EXPECT_TRUE(f.Liste->ListeChoixDragCreate(nullptr, TListCoord{0, 3}, glisser));
  EXPECT_EQ(f.C->NombreAppels("AutoriserGlisser"), 0);
  EXPECT_EQ(f.Conteneur.Editions, std::vector<bool>{true});

  TActions g(50);
  ASSERT_TRUE(g.Charger(GlisserDeposer));
  TDragControlKovalin glisser2(&g.G(), dlaDeplacement);
  EXPECT_FALSE(g.Liste->ListeChoixDragCreate(nullptr, TListCoord{0, 3}, glisser2));
  EXPECT_EQ(g.C->NombreAppels("AutoriserGlisser"), 1);
}

// A double click on a line just after one of its cells was edited does not validate; the
// next one does.
TEST(ActionsSelec, PasDeValidationParDoubleClicApresUneEdition)
{
  TActions f(50);
  f.Liste->DefinirColonnesEditables({0}, {});
  ASSERT_TRUE(f.Charger(0));
  f.Clic(3);
  std::int32_t ligne = 3;
  ASSERT_TRUE(f.Liste->EditerCellule(ligne, 0, TRect{}, true));
  f.DoubleClic(3);
  EXPECT_EQ(f.C->NombreAppels("Valider"), 0);
  f.DoubleClic(3);
  EXPECT_EQ(f.C->NombreAppels("Valider"), 1);
  EXPECT_EQ(f.C->DernieresCochesValidees, std::vector<std::int32_t>{3});
}
}  // namespace
