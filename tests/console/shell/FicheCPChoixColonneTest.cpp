// The column chooser on its transfer list: order locked when every column is fixed,
// columns that cannot be hidden, the grouping combo and its refusals, the move and
// passage rules of grouping columns, a hidden column brought back at its place, the
// results (with super-columns), the grid panel's sizing; and a list opening the real
// chooser through the slot the console fills.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/composites/KVSkinTransfert.h"
#include "console/shell/FicheCPChoixColonne.h"
#include "console/shell/UtilitaireCP_Affichage.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_cp_choix_colonne_test
{
// The simple messages shown, by title and text.
class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  TMessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(ATitre + " | " + AMessage);
    // Answers yes at once, so a form that asks a question goes on without waiting for a user.
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    // Timed messages leave no trace in Messages, so the assertions on it see the untimed ones
    // only.
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  // One "title | text" entry per message, in the order shown. It starts empty in each test, since
  // the fixture builds a new object every time.
  std::vector<std::string> Messages;
};

struct TColonne
{
  const char* Nom;
  const char* Libelle;
  const char* Drapeaux;  // V visible, T always visible, F fixed, R fixed right, C may group, G grouped
  // 0 unless a test sets it. Columns given the same number form one line of the chooser once
  // SetAvecSurcolonnes(true) has been called.
  std::int32_t Surcolonne = 0;
};

// Builds a descriptor from the flag letters, whose order does not matter: "VCG" gives a visible
// column that may group and is grouped, with every other flag false. The title serves for both
// labels.
TypeDescriptifColonne Descriptif(const TColonne& C)
{
  const std::string d = C.Drapeaux;
  auto a = [&](char X) { return d.find(X) != std::string::npos; };
  TypeDescriptifColonne r =
      TypeDescriptifColonne::Create(C.Nom, C.Libelle, C.Libelle, "", a('V'), a('T'), a('F'), 0, C.Surcolonne);
  // Create has already taken V, T and F; the other three flags are set on its result.
  r.FixedRight = a('R');
  r.Cumulable = a('C');
  r.Cumulee = a('G');
  return r;
}

// Each test gets its own message stack and notes. Ouvrir builds the chooser directly, without a
// modal loop, and the helpers then act on its transfer list through FForme and read the outcome
// through FFiche.
class FicheCPChoixColonne : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both extensions are registered before a chooser exists, because the dictionary is where
    // shared services are looked up.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    // Puts the recorder on the stack, so that messages raised by the form end up in FNotes.
    FPile->Empiler(FNotes.get());
  }
  void TearDown() override
  {
    // The form is let go first, while the extensions it may still look up are registered.
    FFiche = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }

  // Replaces the form held by the fixture, so a reference returned by an earlier call must not be
  // used after a new one. Tests that loop over cases call it once per case for a fresh state.
  TFicheCPChoixColonne& Ouvrir(const std::vector<TColonne>& AColonnes, std::int32_t ANbCumuls = 0,
                               std::int32_t ANbCumulsMax = 0, bool AAvecZero = false, std::int32_t AProposes = 8,
                               const std::function<void(TFicheCPChoixColonne&)>& AAvant = {}, bool AAvecImages = false)
  {
    auto* f = new TFicheCPChoixColonne();
    FFiche = TRef<IFicheCPChoixColonne>(f);
    FForme = f;
    // Runs before Initialiser, so that modes such as SetCumulsParDrapeau are already set when the
    // columns are loaded.
    if (AAvant) AAvant(*f);
    std::vector<TypeDescriptifColonne> d;
    for (const TColonne& c : AColonnes) d.push_back(Descriptif(c));
    // The arguments go in another order than in Ouvrir: the proposed count comes second, and the
    // zero flag stands before the two level counts.
    f->Initialiser(d, AProposes, "Personnalisation de la liste", AAvecZero, ANbCumuls, ANbCumulsMax, AAvecImages);
    return *f;
  }
  TKVSkinTransfert& T() { return *FForme->EdtSelectionColonnes(); }
  // Names in display order. A super-column gives a single entry for all its members, so the size
  // may be below the number of visible columns.
  std::vector<std::string> Affichees()
  {
    std::vector<std::string> n;
    FFiche->GetColonnesAffichees(n);
    return n;
  }
  // Selects shown rows (from 1), as a click would.
  void SelectionnerAffichees(std::initializer_list<std::int32_t> ALignes)
  {
    // Emptied first, otherwise rows selected by an earlier call would move along with the new
    // ones.
    T().ListeDestination()->ViderSelection();
    for (const std::int32_t l : ALignes) T().ListeDestination()->SelectionnerLigne(l);
  }
  // Rows count from 1 in the hidden list as sorted by title, not in the order the columns were
  // given to Ouvrir.
  void SelectionnerCachees(std::initializer_list<std::int32_t> ALignes)
  {
    T().ListeOrigine()->ViderSelection();
    for (const std::int32_t l : ALignes) T().ListeOrigine()->SelectionnerLigne(l);
  }

  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesNotes> FNotes = NouveauRef<TMessagesNotes>();
  // Keeps the form alive; FForme is a plain pointer to the same object and is valid only as long
  // as this one holds it.
  TRef<IFicheCPChoixColonne> FFiche;
  TFicheCPChoixColonne* FForme = nullptr;  // FFiche's
};

// With pictures, each list's picture column and names column stand under one title.
TEST_F(FicheCPChoixColonne, AvecImagesUnTitreSurLesDeuxColonnes)
{
  Ouvrir({{"a", "Alpha", "V"}, {"b", "Bêta", ""}}, 0, 0, false, 8, {}, true);
  const struct
  {
    TKVSkinListe* Liste;
    const char* Titre;
  } listes[] = {{T().ListeDestination(), "Colonnes affichées"}, {T().ListeOrigine(), "Colonnes cachées"}};
  for (const auto& l : listes)
  {
    SCOPED_TRACE(l.Titre);
    TKovalinListe& g = l.Liste->Grille();
    // Column "1" carries the picture and "2" the name; the title group asked for below starts on
    // "1".
    ASSERT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"1", "2"}));
    // Goes in as the rectangle of the first title cell and must come back widened to the right
    // edge of the second.
    TRect r = g.CellRect(0, 0, false);
    const std::uint32_t groupe = g.RectangleTitreGroupe("1", 1, r, 0, false, false);
    // Zero would mean no group, and the label lookup below needs a real one.
    ASSERT_NE(groupe, 0u);
    EXPECT_EQ(r.Right, g.CellRect(1, 0, false).Right);
    std::string titre;
    ASSERT_TRUE(g.LibelleGroupe(groupe, titre));
    EXPECT_EQ(titre, l.Titre);
    // Painted as one title cell: no line between the two columns' titles.
    const QImage image = g.grab().toImage();
    const TRect premiere = g.CellRect(0, 0, false);
    const QColor fond = EnQColor(g.CouleurFondTitre());
    // Three pixels straddle the border between the two titles, so a line drawn on either side of
    // it would show up as a colour other than the title background.
    for (std::int32_t x = premiere.Right - 1; x <= premiere.Right + 1; ++x)
      EXPECT_EQ(image.pixelColor(x, premiere.Top + 2), fond) << "x " << x;
  }
}

// The order is locked only if every column is fixed, hidden ones included: "b" is not visible in
// the first case and still counts. One free column is enough to unlock it, and the help topic
// changes with it.
TEST_F(FicheCPChoixColonne, OrdreFixeEtSujetDAide)
{
  struct Cas
  {
    std::vector<TColonne> Colonnes;
    bool OrdreFixe;
    const char* Aide;
  } cas[] = {
      {{{"a", "A", "VF"}, {"b", "B", "F"}}, true, "MFichePersoListeSaufOrdre"},
      {{{"a", "A", "VF"}, {"b", "B", "V"}}, false, "MFichePersonnaliserLaListe"},
  };
  for (const Cas& c : cas)
  {
    TFicheCPChoixColonne& f = Ouvrir(c.Colonnes);
    EXPECT_EQ(f.GetOrdreFixe(), c.OrdreFixe);
    EXPECT_EQ(f.IdentifiantAide(), c.Aide);
    EXPECT_EQ(f.BtnFermer()->Caption(), "Valider");
    EXPECT_EQ(f.BtnAnnuler()->Caption(), "Annuler");
  }
}

TEST_F(FicheCPChoixColonne, ColonnesQuiNePeuventPasEtreCachees)
{
  // "t" always visible, "r" fixed right though not visible: both shown, neither leaves.
  Ouvrir({{"a", "Alpha", "V"}, {"t", "Toujours", "VT"}, {"r", "Total", "R"}, {"h", "Caché", ""}});
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"a", "t", "r"}));
  // Rows 2 and 3 are "t" and "r". Each is tried alone, so that a refusal cannot come from the
  // other one.
  for (const std::int32_t ligne : {2, 3})
  {
    SelectionnerAffichees({ligne});
    T().TransfererSelectionVersOrigine();
    EXPECT_EQ(Affichees(), (std::vector<std::string>{"a", "t", "r"})) << ligne;
  }
  // Moving everything does not fail on the locked columns: it takes "a" and leaves "t" and "r"
  // behind.
  T().TransfererToutVersOrigine();
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"t", "r"}));
  // The first argument picks the list, 0 for hidden and 1 for shown; the second is a row from 1.
  // "Alpha" sorts before "Caché", hence "a" then "h".
  EXPECT_EQ(FFiche->GetNomColonne(0, 1), "a");
  EXPECT_EQ(FFiche->GetNomColonne(0, 2), "h");
}

TEST_F(FicheCPChoixColonne, ComboDesNiveaux)
{
  // The combo stops at the smaller of Max and Proposes: 3 and 8 give three entries, 3 and 2 give
  // two plus the zero. With Proposes at 0 and Max at 12 it stops at 8, although there are only
  // four columns. A start of 0 becomes 1 when zero is not offered, and Max at 0 brings any start
  // down to 0.
  struct Cas
  {
    std::int32_t Max, Proposes, NbCumuls;
    bool Zero;
    std::vector<std::string> Entrees;
    bool GroupeVisible;
    std::int32_t NbCumulsFinal;
  } cas[] = {
      {3, 8, 0, false, {"1", "2", "3"}, true, 1},
      {3, 2, 1, true, {"0", "1", "2"}, true, 1},
      {12, 0, 2, false, {"1", "2", "3", "4", "5", "6", "7", "8"}, true, 2},
      {0, 8, 2, false, {}, false, 0},
  };
  const std::vector<TColonne> colonnes = {{"a", "A", "VC"}, {"b", "B", "VC"}, {"c", "C", "VC"}, {"d", "D", "V"}};
  for (const Cas& c : cas)
  {
    TFicheCPChoixColonne& f = Ouvrir(colonnes, c.NbCumuls, c.Max, c.Zero, c.Proposes);
    std::vector<std::string> entrees;
    for (int i = 0; i < f.CBNombresCumuls()->count(); ++i) entrees.push_back(f.CBNombresCumuls()->itemText(i).toStdString());
    // With no level allowed, only the hidden group box and the final count matter, so the entries
    // are not compared.
    if (c.Max != 0)
    {
      EXPECT_EQ(entrees, c.Entrees) << c.Max;
    }
    // isHidden reads the widget's own state; isVisible would be false anyway, as Ouvrir does not
    // show the form.
    EXPECT_EQ(!f.GBDefinitionCumul()->isHidden(), c.GroupeVisible) << c.Max;
    EXPECT_EQ(f.GetNbCumuls(), c.NbCumulsFinal) << c.Max;
  }
}

// Levels are given to the shown columns from the top. Going from one to two would put the second
// on "b", which has no C, even though "c" further down could group.
TEST_F(FicheCPChoixColonne, NombreDeNiveauxRefuseRemetLeCombo)
{
  TFicheCPChoixColonne& f = Ouvrir({{"a", "A", "VC"}, {"b", "B", "V"}, {"c", "C", "VC"}}, 1, 3);
  ASSERT_EQ(f.CBNombresCumuls()->currentText(), "1");
  f.CBNombresCumuls()->setCurrentIndex(1);  // 2 levels: "b" cannot group
  EXPECT_EQ(f.GetNbCumuls(), 1);
  // The combo must go back to the level in force, otherwise it would display a number that was not
  // applied.
  EXPECT_EQ(f.CBNombresCumuls()->currentText(), "1");
  // Exactly one entry: putting the combo back must not set off a second refusal.
  EXPECT_EQ(FNotes->Messages, (std::vector<std::string>{
                                  "Modification impossible | Seules les colonnes marquées de (Σ) peuvent être cumulables"}));
  EXPECT_EQ(f.GetColonnesCumulees(), (std::vector<std::string>{"a"}));
}

TEST_F(FicheCPChoixColonne, NiveauxAccordesEtCumulsParDrapeau)
{
  TFicheCPChoixColonne& f = Ouvrir({{"a", "A", "VC"}, {"b", "B", "VC"}, {"c", "C", "V"}}, 1, 3);
  // Index 1 is the entry "2", because zero is not offered here. The first two columns may both
  // group, so the change is granted.
  f.CBNombresCumuls()->setCurrentIndex(1);
  EXPECT_EQ(f.GetNbCumuls(), 2);
  EXPECT_EQ(f.GetColonnesCumulees(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(FNotes->Messages.empty());

  // By flag: the flagged column first, wherever it stands, then the others that may group.
  TFicheCPChoixColonne& g = Ouvrir({{"a", "A", "VC"}, {"b", "B", "V"}, {"c", "C", "VCG"}}, 2, 3, false, 8,
                                   [](TFicheCPChoixColonne& F) { F.SetCumulsParDrapeau(true); });
  EXPECT_EQ(g.GetColonnesCumulees(), (std::vector<std::string>{"c", "a"}));
  // Places count from 0: "a" would pass below "b", which cannot group. By flag this is allowed,
  // since grouping no longer depends on the place; without that mode the same move is refused, as
  // the last case of RegleDesDeplacements shows.
  EXPECT_TRUE(g.DeplacementAutorise(0, 2));
}

TEST_F(FicheCPChoixColonne, RegleDesDeplacements)
{
  // Shown: a (grouping level 1), b (cannot group), c, f (fixed), r (fixed right).
  struct Cas
  {
    // Ligne counts from 1 and the chooser's places from 0, so {2, -1} asks for a move from place 1
    // to place 0, and {1, -1} for one to place -1, outside the list. The rule looks at the column
    // that moves: place 1 to 0 is refused while 0 to 1 is granted, though both concern "a" and
    // "b".
    std::int32_t Ligne, Delta;
    bool Zero, Attendu;
    const char* Raison;
  } cas[] = {
      {2, -1, false, false, "non groupable au-dessus d'une colonne groupée"},
      {2, -1, true, true, "permis avec le niveau zéro"},
      {3, -1, false, true, "échange de deux colonnes non groupées"},
      {4, -1, false, false, "colonne fixe"},
      {3, 1, false, false, "vers une colonne fixe"},
      {5, -1, false, false, "fixée à droite"},
      {1, -1, false, false, "hors de la liste"},
      {1, 1, false, true, "le niveau 1 passe au rang 2 (places comptées de 0)"},
      {1, 2, false, false, "le niveau 1 descend sous une colonne non groupable"},
  };
  for (const Cas& c : cas)
  {
    TFicheCPChoixColonne& f =
        Ouvrir({{"a", "A", "VC"}, {"b", "B", "V"}, {"c", "C", "V"}, {"f", "F", "VF"}, {"r", "R", "VR"}}, 1, 3, c.Zero);
    // The expected answers hold only if "a" alone is grouped, so this is checked before each move.
    ASSERT_EQ(f.GetColonnesCumulees(), (std::vector<std::string>{"a"}));
    SelectionnerAffichees({c.Ligne});
    EXPECT_EQ(f.DeplacementAutorise(c.Ligne - 1, c.Ligne - 1 + c.Delta), c.Attendu) << c.Raison;
  }
}

// A move changes the order of the shown list, and the hidden columns have to find their place
// again in the full order. "h" is put between shown columns to check that.
TEST_F(FicheCPChoixColonne, ReordonnerParLesFleches)
{
  TFicheCPChoixColonne& f = Ouvrir({{"a", "A", "V"}, {"b", "B", "V"}, {"h", "H", ""}, {"c", "C", "V"}});
  int changements = 0;
  f.SetSurChangement([&] { ++changements; });
  SelectionnerAffichees({1});
  T().DeplacerSelection(1);
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"b", "a", "c"}));
  // "a" and "b" swap while "h" stays third, before "c", although it is not in the list where the
  // move took place.
  EXPECT_EQ(f.OrdreColonnes(), (std::vector<std::string>{"b", "a", "h", "c"}));
  // One move may notify more than once; the test only asks that it does notify.
  EXPECT_GT(changements, 0);
  std::vector<std::pair<std::string, bool>> r;
  // The return value counts the visible columns, 3 here, while the vector receives all four.
  EXPECT_EQ(FFiche->GetResultat(r), 3);
  EXPECT_EQ(r, (std::vector<std::pair<std::string, bool>>{{"b", true}, {"a", true}, {"h", false}, {"c", true}}));
}

// A grouped column may be hidden only if its level can be taken over by the next one. Otherwise it
// stays, even when zero levels are permitted, as they are in every case here.
TEST_F(FicheCPChoixColonne, PassagesDesColonnesGroupees)
{
  struct Cas
  {
    std::vector<TColonne> Colonnes;
    std::int32_t NbCumuls;
    std::int32_t Ligne;
    bool Cachee;
    const char* Raison;
  } cas[] = {
      {{{"a", "A", "VC"}, {"b", "B", "V"}, {"c", "C", "VC"}}, 1, 1, false, "seule groupée, suivie d'une non groupable"},
      {{{"a", "A", "VC"}, {"b", "B", "VC"}, {"c", "C", "V"}}, 1, 1, true, "une suivante groupable prend le niveau"},
      {{{"a", "A", "VC"}, {"b", "B", "V"}}, 0, 1, true, "sans niveau, rien ne retient"},
      {{{"a", "A", "VC"}, {"b", "B", "VC"}}, 1, 2, true, "non groupée"},
  };
  for (const Cas& c : cas)
  {
    TFicheCPChoixColonne& f = Ouvrir(c.Colonnes, c.NbCumuls, 3, true);
    // Read before the transfer, because the row may hold another column afterwards.
    const std::string nom = FFiche->GetNomColonne(1, c.Ligne);
    SelectionnerAffichees({c.Ligne});
    T().TransfererSelectionVersOrigine();
    const std::vector<std::string> a = Affichees();
    EXPECT_EQ(std::find(a.begin(), a.end(), nom) == a.end(), c.Cachee) << c.Raison;
    (void)f;
  }
}

TEST_F(FicheCPChoixColonne, ColonneRameneeASaPlace)
{
  // The given order c, a, b, d is kept as the reference. Once all are hidden, the rows by title
  // are Alpha, Bêta, Delta, Zèbre, that is a, b, d, c.
  TFicheCPChoixColonne& f = Ouvrir({{"c", "Zèbre", "V"}, {"a", "Alpha", ""}, {"b", "Bêta", "V"}, {"d", "Delta", "V"}});
  // The hidden list is sorted by title; the shown one follows the column order.
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"c", "b", "d"}));
  T().TransfererToutVersOrigine();
  EXPECT_EQ(FFiche->GetNomColonne(0, 1), "a");
  EXPECT_EQ(FFiche->GetNomColonne(0, 4), "c");
  SelectionnerCachees({3, 1});  // Delta, Alpha
  T().TransfererSelectionVersDestination();
  // Neither the order of selection nor that of the titles decides: "a" comes before "d" because it
  // does so in the column order.
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"a", "d"}));
  // The descriptors follow each transfer at once, without waiting for the form to be validated.
  EXPECT_TRUE(f.GetDescriptifs().at("a").Visible);
  EXPECT_FALSE(f.GetDescriptifs().at("c").Visible);
  std::vector<std::pair<std::string, bool>> r;
  EXPECT_EQ(FFiche->GetResultat(r), 2);
  // Hidden columns keep their rank in the result: "c" is still first.
  EXPECT_EQ(r, (std::vector<std::pair<std::string, bool>>{{"c", false}, {"a", true}, {"b", false}, {"d", true}}));
}

TEST_F(FicheCPChoixColonne, RangsAvecSurcolonnes)
{
  // "n" and "p" share super-column 1, one line "Nom / Prénom"; "x" comes after them.
  TFicheCPChoixColonne& f = Ouvrir({{"a", "A", "VC"}, {"n", "Nom", "VCG", 1}, {"p", "Prénom", "VCG", 1}, {"x", "X", "V"}},
                                   2, 3, false, 8, [](TFicheCPChoixColonne& F) { F.SetAvecSurcolonnes(true); });
  // The shared line is named after the super-column number and its last member, and takes one
  // place in the list for two columns.
  EXPECT_EQ(Affichees(), (std::vector<std::string>{"a", "Surcol_1 / p", "x"}));
  EXPECT_EQ(f.GetColonnesCumulees().size(), 2u);
  struct Attendu
  {
    const char* Nom;
    std::int32_t Rang;
    // Two levels cover "a" and the first member of the super-column. The G given on input does not
    // decide here, since grouping by flag is off: "a" is grouped without it and "p" is not despite
    // it.
    bool Visible, Cumulee;
  } attendus[] = {{"a", 1, true, true}, {"n", 2, true, true}, {"p", 3, true, false}, {"x", 4, true, false}};
  const std::vector<TypeDescriptifColonne> r = FFiche->GetDescriptifsResultat();
  // Fatal, because the loop below indexes attendus by the size of the result.
  ASSERT_EQ(r.size(), std::size(attendus));
  for (std::size_t i = 0; i < r.size(); ++i)
  {
    EXPECT_EQ(r[i].Nom, attendus[i].Nom);
    EXPECT_EQ(r[i].Rang, attendus[i].Rang) << r[i].Nom;
    EXPECT_EQ(r[i].Visible, attendus[i].Visible) << r[i].Nom;
    EXPECT_EQ(r[i].Cumulee, attendus[i].Cumulee) << r[i].Nom;
  }
}

TEST_F(FicheCPChoixColonne, AjusterGridPanelEtSpans)
{
  QWidget parent;
  auto* p = new TKVGridPanel(&parent);
  p->ColumnCollection() = {{}, {}, {}};
  p->RowCollection() = {{}, {}, {}};
  // The size set here is what the panel has to measure, since these plain widgets have no content.
  auto controle = [&](int W, int H) {
    auto* w = new QWidget(p);
    w->resize(W, H);
    return w;
  };
  // Column first, then row; the spans that may follow keep the same order.
  p->AjouterControle(controle(40, 20), 0, 0);
  p->AjouterControle(controle(30, 10), 1, 1);
  p->AjouterControle(controle(10, 50), 2, 0, 1, 2);  // rows 0..1 need 50: row 1 grows to 30
  p->AjouterControle(controle(100, 12), 0, 2, 2, 1);  // columns 0..1 need 100: column 1 grows to 60
  // Single cells set the first sizes, then a spanning control adds what is lacking to the last
  // line it covers: row 1 goes from 10 to 50 - 20 = 30, column 1 from 30 to 100 - 40 = 60.
  AjusterGridPanel(p);
  std::vector<double> lignes, colonnes;
  for (const TCellItem& c : p->RowCollection())
  {
    EXPECT_EQ(c.SizeStyle, ssAbsolute);
    lignes.push_back(c.Value);
  }
  for (const TCellItem& c : p->ColumnCollection()) colonnes.push_back(c.Value);
  EXPECT_EQ(lignes, (std::vector<double>{20, 30, 12}));
  EXPECT_EQ(colonnes, (std::vector<double>{40, 60, 10}));
  // The panel shrinks to its contents: 20 + 30 + 12 high and 40 + 60 + 10 wide.
  EXPECT_EQ(p->height(), 62);
  EXPECT_EQ(p->width(), 110);

  // Stretching: the last column keeps its style and the width stays.
  p->SetAlign(alTop);
  p->resize(300, 10);
  p->ColumnCollection()[2] = {ssPercent, 100};
  AjusterGridPanel(p);
  EXPECT_EQ(p->ColumnCollection()[2].SizeStyle, ssPercent);
  // Aligned to the top, the panel has its width set by its parent, so it must not fall back to the
  // 110 of its contents.
  EXPECT_EQ(p->width(), 300);
}

// Periods p1..pN for level N; state calls noted.
class TUtilitairePeriodes : public TObjetInterfacable, public virtual IUtilitaireAffichageColonneDynamique
{
  KV_CLASSE(TUtilitairePeriodes, TObjetInterfacable)
  KV_INTERFACES(IUtilitaireAffichageColonneDynamique)

public:
  TUtilitairePeriodes(std::string ALibelle, std::int32_t ANiveau)
    : TObjetInterfacable(true), Libelle(std::move(ALibelle)), Niveau(ANiveau)
  {
  }
  // Drops the leading letter: "p2" gives "P2". The name must not be empty, as substr(1) would then
  // throw.
  std::string GetLibelleCourt(const std::string& ANom) override { return "P" + ANom.substr(1); }
  std::string GetLibelleLong(const std::string& ANom) override { return "Période " + ANom.substr(1); }
  std::string GetHint(const std::string&) override { return {}; }
  // Only "p3" starts hidden, which lets level 3 fill both lists.
  bool EstVisible(const std::string& ANom) override { return ANom != "p3"; }
  std::int32_t GetNiveauMax() override { return 3; }
  std::int32_t GetNiveauCourant() override { return Niveau; }
  // Levels add up: 2 gives p1 and p2, and 0 gives nothing.
  std::vector<std::string> GetNomsColonnesNiveau(std::int32_t ANiveau) override
  {
    std::vector<std::string> r;
    for (std::int32_t i = 1; i <= ANiveau; ++i) r.push_back("p" + std::to_string(i));
    return r;
  }
  void MemoriserEtat() override { Appels.push_back("memoriser"); }
  void RestaurerEtat() override { Appels.push_back("restaurer"); }
  std::string GetLibelleCombo() override { return Libelle; }
  std::string Libelle;
  std::int32_t Niveau;
  std::vector<std::string> Appels;
};
KV_CLASSE_IMPL(TUtilitairePeriodes)

TEST_F(FicheCPChoixColonne, VarianteDynamique)
{
  auto periodes = NouveauRef<TUtilitairePeriodes>("Périodes :", 1);
  auto sansCombo = NouveauRef<TUtilitairePeriodes>("", 0);
  TInstanciateurFicheCPColonne fabrique;
  TRef<IFicheCPChoixColonne> fiche = fabrique.CreerFicheDynamique(
      nullptr, {TRef<IUtilitaireAffichageColonneDynamique>(periodes.get()),
                TRef<IUtilitaireAffichageColonneDynamique>(sansCombo.get())});
  auto* f = dynamic_cast<TFicheCPChoixColonneDynamique*>(fiche.get());
  ASSERT_NE(f, nullptr);
  // The state is saved when the form is created, before Initialiser, so that cancelling can undo
  // every later change.
  EXPECT_EQ(periodes->Appels, (std::vector<std::string>{"memoriser"}));
  ASSERT_NE(f->ComboUtilitaire(0), nullptr);
  EXPECT_EQ(f->ComboUtilitaire(1), nullptr) << "sans libellé, pas de combo";
  // Levels 0 to 3 make four entries, so an index in this combo is also its level.
  EXPECT_EQ(f->ComboUtilitaire(0)->count(), 4);
  EXPECT_EQ(f->ComboUtilitaire(0)->currentText(), "1");
  EXPECT_GT(f->PanelNiveaux()->height(), 0);
  fiche->Initialiser({Descriptif({"a", "A", "V"}), Descriptif({"p1", "Période 1", "V"})}, 8, "Dyn", false, 0, 0, false);
  auto affichees = [&] {
    std::vector<std::string> n;
    fiche->GetColonnesAffichees(n);
    return n;
  };
  // The cases run in this order on one form, each starting from the previous result. Going from 3
  // to 1 withdraws p2 and p3; going from 1 to 2 must then bring p2 back.
  struct Cas
  {
    std::int32_t Niveau;
    std::vector<std::string> Affichees;
    std::string Cachee1;
  } cas[] = {
      {3, {"a", "p1", "p2"}, "p3"},  // p3 is not visible: hidden list
      {1, {"a", "p1"}, ""},
      {2, {"a", "p1", "p2"}, ""},  // p2 comes back
  };
  for (const Cas& c : cas)
  {
    f->ComboUtilitaire(0)->setCurrentIndex(c.Niveau);
    EXPECT_EQ(affichees(), c.Affichees) << c.Niveau;
    EXPECT_EQ(fiche->GetNomColonne(0, 1), c.Cachee1) << c.Niveau;
  }
  // "p2" was not passed to Initialiser: its descriptor was made from the labels of the utility.
  EXPECT_EQ(fiche->GetDescriptifs().at("p2").LibelleLong, "Période 2");
  QTest::mouseClick(f->BtnAnnuler(), Qt::LeftButton);
  EXPECT_EQ(periodes->Appels, (std::vector<std::string>{"memoriser", "restaurer"}));
  fiche->LibererUtilitaires();
  fiche = nullptr;
  // Only the test's own reference is left, so neither the form nor the factory, which is still
  // alive here, retains the utility.
  EXPECT_EQ(periodes->RefCount(), 1);
}

// A bottom panel that follows the choice.
class TDecorateurNote : public TObjetInterfacable, public virtual IDecorateurChoixColonne
{
  KV_CLASSE(TDecorateurNote, TObjetInterfacable)
  KV_INTERFACES(IDecorateurChoixColonne)

public:
  TDecorateurNote() : TObjetInterfacable(true)
  {
    Panneau->resize(200, 30);
    Panneau->SetAlign(alBottom);
  }
  // The QPointer turns null if a Qt parent has already destroyed the panel, and deleting null does
  // nothing.
  ~TDecorateurNote() override { delete Panneau.data(); }
  QWidget* GetControle() override { return Panneau.data(); }
  bool GetSuitChoix() override { return true; }
  void NotifierChoix(const std::vector<std::string>& ANoms, std::int32_t ANbCumuls) override
  {
    std::string t;
    for (const std::string& n : ANoms) t += n + ",";
    // Each name is followed by a comma, then comes the level count: "a,c,1" means a and c shown
    // with one level.
    Notes.push_back(t + std::to_string(ANbCumuls));
  }
  QPointer<TKVSkinPanel> Panneau = new TKVSkinPanel();
  std::vector<std::string> Notes;
};
KV_CLASSE_IMPL(TDecorateurNote)

TEST_F(FicheCPChoixColonne, DecorateurPlaceEtSuitLeChoix)
{
  TFicheCPChoixColonne& f = Ouvrir({{"a", "A", "VC"}, {"b", "B", "VC"}, {"c", "C", "V"}}, 1, 3);
  auto d = NouveauRef<TDecorateurNote>();
  FFiche->SetDecorateur(nullptr);  // ignored
  FFiche->SetDecorateur(TRef<IDecorateurChoixColonne>(d.get()));
  EXPECT_EQ(d->Panneau->parentWidget(), &f);
  // The positions are compared below, so the form is given a size, shown and left to process its
  // layout events.
  f.resize(500, 400);
  f.show();
  QApplication::processEvents();
  // Stacked under the footer: below it, on the form's bottom edge.
  EXPECT_GE(d->Panneau->geometry().top(), f.PanelPiedDePage()->geometry().bottom());
  SelectionnerAffichees({2});
  T().TransfererSelectionVersOrigine();
  // A single note: placing the decorator does not notify, only the change of choice does.
  EXPECT_EQ(d->Notes, (std::vector<std::string>{"a,c,1"}));
  FFiche->LibererDecorateur();
  // The panel no longer has a parent, so the form will not destroy it and the decorator remains
  // its owner.
  EXPECT_EQ(d->Panneau->parentWidget(), nullptr);
  T().TransfererToutVersDestination();
  EXPECT_EQ(d->Notes.size(), 1u) << "plus suivi";
  f.hide();
}

TEST_F(FicheCPChoixColonne, UneListeOuvreLeChoixEnregistre)
{
  // The slot is global to the program. It is emptied again after the call, so that later tests do
  // not find this factory in it.
  SetInstanciateurFicheChoixColonne(NouveauRef<TInstanciateurFicheCPColonne>());
  TKVSkinListe liste;
  TKovalinListe& g = liste.Grille();
  // Clears the initial columns, so that the grid holds just the three added below.
  g.SetColCount(0);
  for (const char* n : {"a", "b", "c"})
    g.AjouterColonne(std::make_unique<TInfoColonne>(n, n, std::string("Titre ") + n, 40, "", false, nullptr));
  // The chooser opens modally: hide "b", then validate.
  bool vu = false;
  // Posted beforehand because ConfigurerColonnes returns only when the chooser closes; the timer
  // fires inside the chooser's own event loop.
  QTimer::singleShot(0, [&] {
    auto* f = dynamic_cast<TFicheCPChoixColonne*>(QApplication::activeModalWidget());
    if (!f)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = dynamic_cast<TFicheCPChoixColonne*>(w); x && x->isVisible()) f = x;
    ASSERT_NE(f, nullptr);
    vu = true;
    EXPECT_EQ(f->windowTitle().toStdString(), "Personnalisation de la liste");
    f->EdtSelectionColonnes()->ListeDestination()->SelectionnerLigne(2);
    f->EdtSelectionColonnes()->TransfererSelectionVersOrigine();
    QTest::mouseClick(f->BtnFermer(), Qt::LeftButton);
  });
  std::int32_t valeur = 0;
  EXPECT_TRUE(liste.ConfigurerColonnes({}, {}, {}, {}, 0, valeur, 0, 0, false));
  SetInstanciateurFicheChoixColonne(nullptr);
  // Shows that the lambda did reach the chooser, since an ASSERT inside it ends the lambda and not
  // the test.
  EXPECT_TRUE(vu);
  EXPECT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"a", "c"}));
}
}  // namespace fiche_cp_choix_colonne_test
