// What the user does to the lines through the selection list: deletion and creation in
// the provider's order, the pencil's state, the repeated creation line, typed search,
// reordering drags, and the double click after an edit.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>

#include <string>
#include <vector>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVTextesHtml.h"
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
                                        bool, std::uint8_t, std::uint8_t) override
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

// A real click on the creation line starts a creation on the creation columns; a click
// left of them (the check column) does not. With the check column the grid's column
// numbers and display positions differ.
TEST(ActionsSelec, ClicSurLaLigneDeCreation)
{
  struct TCas
  {
    const char* Nom;
    std::uint32_t Options;
  };
  for (const TCas& cas : {TCas{"sans coches", LigneCreation}, TCas{"avec coches", LigneCreation | ColonneCoche}})
  {
    TActions f(20);
    f.Liste->DefinirColonnes({0, 1}, {10, 10});
    f.Liste->DefinirColonnesEditables({}, {1});
    f.C->CreationsReussies = 1;
    ASSERT_TRUE(f.Charger(cas.Options)) << cas.Nom;
    const std::size_t debut = f.C->Appels.size();
    if (cas.Options & ColonneCoche)
    {
      QTest::mouseClick(&f.G(), Qt::LeftButton, Qt::NoModifier, f.Centre(-1, 0));
      EXPECT_EQ(f.C->NombreAppels("ValiderCreation debut"), 0) << cas.Nom;
    }
    QTest::mouseClick(&f.G(), Qt::LeftButton, Qt::NoModifier, f.Centre(-1, f.Liste->ColonneContenuVersListe(1)));
    QApplication::processEvents();
    const std::vector<std::string> attendu = {"ValiderCreation debut", "Editer 2 1 -1", "ValiderCreation ok", "Charger 1"};
    EXPECT_EQ(f.AppelsDepuis(debut), attendu) << cas.Nom;
    // The column filled in, then the line created.
    EXPECT_EQ(f.Conteneur.Modifications, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, -1}, {0, -1}})) << cas.Nom;
  }
}

// A cell edition asked for later runs once the events are processed, through the grid's
// editing loop: a data cell is edited, the creation line starts a creation.
TEST(ActionsSelec, EditionDiffereeDUneCellule)
{
  TActions f(20);
  f.Liste->DefinirColonnes({0, 1}, {10, 10});
  f.Liste->DefinirColonnesEditables({1}, {1});
  f.C->CreationsReussies = 1;
  ASSERT_TRUE(f.Charger(EditionCellules | LigneCreation));
  const std::size_t debut = f.C->Appels.size();
  f.Liste->EditerCelluleDiffere(1, 3);
  EXPECT_TRUE(f.AppelsDepuis(debut).empty());
  QApplication::processEvents();
  EXPECT_EQ(f.AppelsDepuis(debut), (std::vector<std::string>{"Editer 0 1 3", "Charger 1"}));
  const std::size_t creation = f.C->Appels.size();
  f.Liste->EditerCelluleDiffere(1, -1);
  QApplication::processEvents();
  const std::vector<std::string> attendu = {"ValiderCreation debut", "Editer 2 1 -1", "ValiderCreation ok", "Charger 1"};
  EXPECT_EQ(f.AppelsDepuis(creation), attendu);
  // A column the frame does not show, or a line it does not have, edits nothing.
  const std::size_t rien = f.C->Appels.size();
  f.Liste->EditerCelluleDiffere(7, 3);
  f.Liste->EditerCelluleDiffere(1, 20);
  QApplication::processEvents();
  EXPECT_EQ(f.C->Appels.size(), rien);
}

// The arrows' states, by the selected row, the provider's neighbours and drops, the
// search panel; the provider hears the first displayed column in the positions it gets.
TEST(ActionsSelec, EtatDesFleches)
{
  class TContenuFleches : public TContenuActions
  {
  public:
    using TContenuActions::TContenuActions;
    bool SansPrecedente = false;
    std::int32_t DepotRefuse = -1;
    std::vector<std::int32_t> ColonnesDepot;
    void GetVoisins(TListeSelec* L, std::int32_t ALigne, std::int32_t& P, std::int32_t& N) override
    {
      TContenuActions::GetVoisins(L, ALigne, P, N);
      if (SansPrecedente) P = -1;
    }
    bool AutoriserDepot(TListeSelec*, const TypeCoordListeSelec& O, const TypeCoordListeSelec& D, bool) override
    {
      ColonnesDepot.push_back(O.Colonne);
      ColonnesDepot.push_back(D.Colonne);
      return D.Rang != DepotRefuse;
    }
  };
  struct TCas
  {
    const char* Nom;
    std::uint32_t Options;
    std::vector<std::int32_t> Lignes;  // clicked, the others with Ctrl
    bool SansPrecedente;
    std::int32_t DepotRefuse;
    bool Recherche;
    bool Haut, Bas;
  };
  constexpr std::uint32_t base = BoutonsFleches | MultiSelection;
  const TCas cas[] = {
      {"ligne du milieu", base, {4}, false, -1, false, true, true},
      {"première ligne", base, {0}, false, -1, false, false, true},
      {"dernière ligne", base, {9}, false, -1, false, true, false},
      {"deux lignes", base, {3, 5}, false, -1, false, false, false},
      {"sans voisine précédente", base, {4}, true, -1, false, false, true},
      {"dépôt refusé en dessous", base, {4}, false, 5, false, true, false},
      {"recherche ouverte", base, {4}, false, -1, true, false, false},
      {"avec coches, dernière ligne", base | ColonneCoche, {9}, false, -1, false, true, false},
  };
  for (const TCas& c : cas)
  {
    TFenetreSelec f(10);
    auto* contenu = Nouveau<TContenuFleches>(10);
    f.Contenu.reset(contenu);
    f.Liste->DefinirColonnes({2, 0}, {10, 10}, {2});
    contenu->SansPrecedente = c.SansPrecedente;
    contenu->DepotRefuse = c.DepotRefuse;
    ASSERT_TRUE(f.Charger(c.Options)) << c.Nom;
    const std::int32_t col = f.Liste->ColonneContenuVersListe(0);
    for (std::size_t i = 0; i < c.Lignes.size(); ++i)
    {
      const TRect r = f.G().CellRect(col, f.Liste->GetRangDansListe(c.Lignes[i]));
      QTest::mouseClick(&f.G(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    QApplication::processEvents();
    ASSERT_EQ(f.G().LignesSelectionnees().size(), c.Lignes.size()) << c.Nom;
    if (c.Recherche) f.Liste->ListeChoix()->Recherche().OuvrirRecherche();
    bool haut = false, bas = false;
    f.Liste->SurUpdateEtatBoutonsFleches(nullptr, bas, haut);
    EXPECT_EQ(haut, c.Haut) << c.Nom;
    EXPECT_EQ(bas, c.Bas) << c.Nom;
    if (!c.Recherche)
    {
      // The buttons themselves, as the click left them.
      EXPECT_EQ(f.Liste->ListeChoix()->GetBoutonInterne(bFlecheHaut)->isEnabled(), c.Haut) << c.Nom;
      EXPECT_EQ(f.Liste->ListeChoix()->GetBoutonInterne(bFlecheBas)->isEnabled(), c.Bas) << c.Nom;
    }
    for (const std::int32_t k : contenu->ColonnesDepot) EXPECT_EQ(k, 0) << c.Nom;
  }
}

// The hint a cell shows: marked as HTML when the provider paints the cell as HTML, plain
// text otherwise (its tags then shown as they are).
TEST(ActionsSelec, HintHtmlDesCellulesHtml)
{
  class TContenuHint : public TContenuActions
  {
  public:
    using TContenuActions::TContenuActions;
    std::string GetHint(TListeSelec*, std::int32_t, std::int32_t, bool& AAfficher) override
    {
      AAfficher = true;
      return "<b>gras</b>";
    }
    bool GetOptionsAffichageCellule(TListeSelec*, std::int32_t AColonne, std::int32_t,
                                    TypeOptionsAffichageCellule& AOptions) override
    {
      if (AColonne == 0) AOptions.AfficherHtml(true);
      return true;
    }
  };
  class TBulleSelecNotee : public IAfficheurBulle
  {
  public:
    TBulleSelecNotee() { Bulle::DefinirAfficheur(this); }
    ~TBulleSelecNotee() override { Bulle::DefinirAfficheur(nullptr); }
    void AfficherBulle(QWidget*, const QPoint&, const std::string& ATexte, std::int32_t) override { Texte = ATexte; }
    void CacherBulle() override { Texte.clear(); }
    std::string Texte;
  };
  TFenetreSelec f(10);
  f.Contenu.reset(Nouveau<TContenuHint>(10));
  f.Liste->DefinirColonnes({0, 1}, {10, 10});
  ASSERT_TRUE(f.Charger(0));
  TBulleSelecNotee bulle;
  auto survoler = [&](std::int32_t AColonne) {
    bulle.Texte.clear();
    const TRect r = f.G().CellRect(f.Liste->ColonneContenuVersListe(AColonne), f.Liste->GetRangDansListe(2));
    const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QHelpEvent e(QEvent::ToolTip, p, f.G().mapToGlobal(p));
    QApplication::sendEvent(&f.G(), &e);
    return bulle.Texte;
  };
  const std::string html = survoler(0);
  EXPECT_TRUE(IsKovalinHtml(html)) << html;
  EXPECT_NE(html.find("<b>gras</b>"), std::string::npos) << html;
  const std::string texte = survoler(1);
  EXPECT_EQ(texte.find("<b>gras</b>"), std::string::npos) << texte;
  EXPECT_NE(texte.find("&lt;b&gt;gras"), std::string::npos) << texte;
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
