// A list's column arrangement saved to an in-memory store and loaded into a fresh list,
// the store's silences, and the column chooser seen from the list: what it is given,
// what its answer changes, and a list without one.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The owner's store, in memory: what was written is what is read.
class TMagasinColonnes : public IPersistanceColonnes
{
public:
  // An empty optional means the part was never written, which is different from a stored zero or
  // false: the matching read then answers false. Sens has a meaning for the list when AvecSens is
  // true.
  struct TColonne
  {
    std::optional<std::int32_t> Rang, Largeur, LargeurMM;
    std::optional<bool> Visible, Autorisee, Editable;
    std::optional<std::int32_t> PositionTri;
    bool AvecSens = false;
    std::int8_t Sens = 1;
  };
  // Keyed by column name, so an arrangement saved from one list can be matched with the columns of
  // another.
  std::map<std::string, TColonne> Colonnes;
  std::optional<std::int32_t> Figees;
  std::optional<std::pair<std::int32_t, std::int32_t>> Niveaux;
  // Kept so that the save test can see that the list gave its character width to the store.
  std::int32_t LargeurCaractere = 0;

  void DefinirLargeurCaractere(std::int32_t L) override { LargeurCaractere = L; }
  bool ConnaitColonne(const std::string& N) override { return Colonnes.count(N) != 0; }
  // A column without a stored width answers false and leaves L and M as the caller set them. A
  // width stored without its LargeurMM still answers true, with M at 0.
  bool LireLargeur(const std::string& N, std::int32_t& L, std::int32_t& M) override
  {
    const TColonne* c = Trouver(N);
    if (!c || !c->Largeur) return false;
    L = *c->Largeur;
    M = c->LargeurMM.value_or(0);
    return true;
  }
  bool LireAutorisee(const std::string& N, bool& A) override { return Lire(N, &TColonne::Autorisee, A); }
  bool LireEditable(const std::string& N, bool& E) override { return Lire(N, &TColonne::Editable, E); }
  bool LireRang(const std::string& N, std::int32_t& R) override { return Lire(N, &TColonne::Rang, R); }
  bool LireVisible(const std::string& N, bool& V) override { return Lire(N, &TColonne::Visible, V); }
  // The place decides the answer: without it the column is no sort key and the outputs stay
  // untouched. S is filled even when AvecSens is false, so the caller has to look at AvecSens
  // before using it.
  bool LireTri(const std::string& N, std::int32_t& P, bool& AvecSens, std::int8_t& S) override
  {
    const TColonne* c = Trouver(N);
    if (!c || !c->PositionTri) return false;
    P = *c->PositionTri;
    AvecSens = c->AvecSens;
    S = c->Sens;
    return true;
  }
  bool LireNombreColonnesFigees(std::int32_t& N) override
  {
    if (!Figees) return false;
    N = *Figees;
    return true;
  }
  bool LireNiveaux(std::int32_t& N, std::int32_t& C) override
  {
    if (!Niveaux) return false;
    std::tie(N, C) = *Niveaux;
    return true;
  }
  // Indexing the map creates the entry on the first write, so whichever part is saved first makes
  // the column known to ConnaitColonne.
  void DefinirRang(const std::string& N, std::int32_t R) override { Colonnes[N].Rang = R; }
  void DefinirLargeur(const std::string& N, std::int32_t L, std::int32_t M) override
  {
    Colonnes[N].Largeur = L;
    Colonnes[N].LargeurMM = M;
  }
  void DefinirVisible(const std::string& N, bool V) override { Colonnes[N].Visible = V; }
  void DefinirAutorisee(const std::string& N, bool A) override { Colonnes[N].Autorisee = A; }
  void DefinirEditable(const std::string& N, bool E) override { Colonnes[N].Editable = E; }
  void DefinirNombreColonnesFigees(std::int32_t N) override { Figees = N; }
  void DefinirNiveaux(std::int32_t N, std::int32_t C) override { Niveaux = {N, C}; }
  // The place is cleared before it is set, so T at false erases a sort key left by an earlier save
  // instead of keeping its old place.
  void DefinirTri(const std::string& N, bool T, std::int32_t P, bool AvecSens, std::int32_t S) override
  {
    TColonne& c = Colonnes[N];
    c.PositionTri.reset();
    if (T) c.PositionTri = P;
    c.AvecSens = AvecSens;
    c.Sens = static_cast<std::int8_t>(S);
  }

private:
  // Gives null for an unknown name. It uses find because indexing would create the entry, and a
  // mere read would then make ConnaitColonne answer true.
  TColonne* Trouver(const std::string& N)
  {
    const auto i = Colonnes.find(N);
    return i == Colonnes.end() ? nullptr : &i->second;
  }
  // The optional parts that are read alone share this one reader, the field being chosen by a
  // member pointer. When a has just Rang = 1, LireRang("a") gives 1 and true, while
  // LireVisible("a") gives false and leaves its output alone.
  template <class T>
  bool Lire(const std::string& N, std::optional<T> TColonne::* AChamp, T& AValeur)
  {
    const TColonne* c = Trouver(N);
    if (!c || !(c->*AChamp)) return false;
    AValeur = *(c->*AChamp);
    return true;
  }
};

// The tests put no row in the table. The type is there because the list needs a data source, which
// holds the sort directions.
struct TLigneColonnesPersistees
{
  std::int32_t ValeurTri = 0;
};
KV_RECORD(TLigneColonnesPersistees, KV_CHAMP(TLigneColonnesPersistees, ValeurTri))
class TTableColonnesPersistees : public TXiTableAffListe<TLigneColonnesPersistees>
{
};

// A list with the columns a, b, c, d (widths 40, 50, 60, 70) and a data source.
struct TListePersistee
{
  TKVSkinListe Liste;
  TTableColonnesPersistees Table;
  // ATaille switches goColSizing, on which the reading of stored widths depends.
  explicit TListePersistee(bool ATaille = true)
  {
    TKovalinListe& g = Liste.Grille();
    g.SetColCount(0);
    std::int32_t largeur = 40;
    for (const char* n : {"a", "b", "c", "d"})
    {
      // The title differs from the name, so the chooser test can tell LibelleLong ("Titre a") from
      // LibelleCourt ("a").
      g.AjouterColonne(std::make_unique<TInfoColonne>(n, n, std::string("Titre ") + n, largeur, "", false, nullptr));
      largeur += 10;
    }
    // The options are changed on a local copy and reach the grid with SetOptions.
    TListOptions o = g.Options();
    if (ATaille)
      o.Inclure(goColSizing);
    else
      o.Exclure(goColSizing);
    g.SetOptions(o);
    g.LierInterfaceur(Table.Interfaceur());
  }
  // Members are destroyed in reverse order, Table before Liste. Unbinding here, while both still
  // exist, keeps the grid from holding a data source that is already gone.
  ~TListePersistee() { Liste.Grille().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste.Grille(); }
  // Width by column name.
  std::map<std::string, std::int32_t> Largeurs()
  {
    // Walks the user order and not the displayed columns, so the widths of hidden columns are
    // compared too.
    std::map<std::string, std::int32_t> r;
    for (const std::string& n : G().NomsColonnesOrdre()) r[n] = G().ColonneRangParNom(n)->Largeur;
    return r;
  }
};

const TPartiesColonnes cTout{pcRangs, pcLargeurs, pcVisibilite, pcAutorisee, pcEditable, pcTri, pcColonnesFigees, pcNiveaux};

// The source list is given a value unlike a new list's for its order, a width, a hidden column,
// the sort, the frozen columns and the levels. A part lost while saving or loading then shows up
// as a difference in the fresh list.
TEST(ColonnesPersistees, SauverPuisChargerSurUneListeNeuve)
{
  for (const bool taille : {true, false})
  {
    SCOPED_TRACE(taille ? "avec goColSizing" : "sans goColSizing");
    TListePersistee source(taille);
    TKovalinListe& g = source.G();
    // Moving d to rank 1 gives the order d, a, b, c; hiding c below leaves d, a, b displayed. The
    // sort keys are d then a, on purpose not in creation order.
    g.DeplacerColonneNom("d", 1);
    g.SetLargeurColonne(g.NumeroColonne("b"), 95);
    g.AfficherColonne("c", false);
    source.Liste.SetNombreTris(2);
    source.Liste.SetColonneTri(1, "d");
    source.Liste.SetColonneTri(2, "a");
    // The directions belong to the data source and not to the list: -1 goes with the first key, d,
    // and 1 with the second, a.
    source.Table.Interfaceur()->SetSensTris({-1, 1});
    source.Liste.SetNombreColonnesFigees(2);
    source.Liste.SetNombreNiveaux(3);
    source.Liste.SetNiveauCourant(2);
    TMagasinColonnes magasin;
    source.Liste.SauverColonnes(magasin, cTout);
    EXPECT_GT(magasin.LargeurCaractere, 0);

    TListePersistee neuve(taille);
    // Taken before loading, because the pass without goColSizing expects exactly these widths
    // afterwards, b's stored 95 being left unread.
    const std::map<std::string, std::int32_t> largeursNeuves = neuve.Largeurs();
    ASSERT_TRUE(neuve.Liste.ChargerColonnes(magasin, cTout));
    EXPECT_EQ(neuve.G().NomsColonnesOrdre(), g.NomsColonnesOrdre());
    EXPECT_EQ(neuve.G().NomsColonnesAffichees(), (std::vector<std::string>{"d", "a", "b"}));
    if (taille)
      EXPECT_EQ(neuve.Largeurs(), source.Largeurs());
    else
      EXPECT_EQ(neuve.Largeurs(), largeursNeuves) << "les largeurs ne sont lues qu'avec goColSizing";
    EXPECT_EQ(neuve.Liste.NombreTris(), 2);
    EXPECT_EQ(neuve.Liste.GetColonneTri(1), "d");
    EXPECT_EQ(neuve.Liste.GetColonneTri(2), "a");
    EXPECT_EQ(neuve.Table.Interfaceur()->GetSensTris(), (TypeSensTris{-1, 1}));
    EXPECT_EQ(neuve.Liste.NombreColonnesFigees(), 2);
    EXPECT_EQ(neuve.Liste.NombreNiveaux(), 3);
    EXPECT_EQ(neuve.Liste.NiveauCourant(), 2);
  }
}

// Each block has its own list and store, so what one load changes can't help the next block to
// pass.
TEST(ColonnesPersistees, CeQueLeMagasinTaitOuDit)
{
  // A store that knows no column: false, the levels as they were.
  {
    TListePersistee l;
    l.Liste.SetNombreNiveaux(3);
    l.Liste.SetNiveauCourant(2);
    TMagasinColonnes vide;
    EXPECT_FALSE(l.Liste.ChargerColonnes(vide, cTout));
    EXPECT_EQ(l.Liste.NombreNiveaux(), 3);
    EXPECT_EQ(l.Liste.NiveauCourant(), 2);
    EXPECT_EQ(l.G().NomsColonnesAffichees(), (std::vector<std::string>{"a", "b", "c", "d"}));
  }
  // Columns known but no levels: the levels go back to 0.
  {
    TListePersistee l;
    l.Liste.SetNombreNiveaux(3);
    TMagasinColonnes m;
    // One known column is enough for loading to answer true, and from then on the missing levels
    // count as 0 instead of being kept.
    m.Colonnes["a"].Rang = 1;
    EXPECT_TRUE(l.Liste.ChargerColonnes(m, cTout));
    EXPECT_EQ(l.Liste.NombreNiveaux(), 0);
    EXPECT_EQ(l.Liste.NiveauCourant(), 0);
  }
  // A stored sort on a hidden column shows it; two stored keys while NombreTris was 1
  // make two; equal places keep the creation order.
  {
    TListePersistee l;
    l.Liste.SetNombreTris(1);
    TMagasinColonnes m;
    // With rank 0 for d and 1 for the three others, d comes first and the tie is settled as a, b,
    // c.
    for (const char* n : {"a", "b", "c", "d"}) m.Colonnes[n].Rang = 1;
    m.Colonnes["d"].Rang = 0;
    // b and c are both stored as hidden, but b is also the second sort key. The pair shows that
    // the key alone brings a column back: b is displayed and c stays hidden.
    m.Colonnes["b"].Visible = false;
    m.Colonnes["b"].PositionTri = 2;
    m.Colonnes["c"].Visible = false;
    m.Colonnes["a"].PositionTri = 1;
    ASSERT_TRUE(l.Liste.ChargerColonnes(m, cTout));
    EXPECT_EQ(l.G().NomsColonnesOrdre(), (std::vector<std::string>{"d", "a", "b", "c"}));
    EXPECT_EQ(l.G().NomsColonnesAffichees(), (std::vector<std::string>{"d", "a", "b"})) << "b, clé de tri, est montrée";
    EXPECT_EQ(l.Liste.NombreTris(), 2);
    EXPECT_EQ(l.Liste.GetColonneTri(2), "b");
    // AvecSens was left false for both keys, so the stored directions are not applied.
    EXPECT_EQ(l.Table.Interfaceur()->GetSensTris(), (TypeSensTris{1, 1})) << "sans sens donné, la source garde les siens";
  }
  // Only the parts asked for are read.
  {
    TListePersistee l;
    TMagasinColonnes m;
    // Rank 4 would send a to the end, and b would stop being editable, if those parts were read.
    // They are in the store to prove that leaving them out of the requested set protects the list.
    m.Colonnes["a"].Rang = 4;
    m.Colonnes["a"].Autorisee = false;
    m.Colonnes["b"].Editable = false;
    m.Figees = 3;
    // Asks for two parts, so Autorisee and the frozen count change while the order and Editable
    // stay as created.
    ASSERT_TRUE(l.Liste.ChargerColonnes(m, TPartiesColonnes{pcAutorisee, pcColonnesFigees}));
    EXPECT_EQ(l.G().NomsColonnesOrdre(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(l.G().ColonneRangParNom("a")->Autorisee);
    EXPECT_TRUE(l.G().ColonneRangParNom("b")->GetEditable());
    EXPECT_EQ(l.Liste.NombreColonnesFigees(), 3);
  }
}

// The chooser: notes what it is given, answers OK or Cancel with a prepared choice.
class TChoixColonnesNote : public TObjetInterfacable, public virtual IFicheCPChoixColonne
{
  KV_CLASSE(TChoixColonnesNote, TObjetInterfacable)
  KV_INTERFACES(IFicheCPChoixColonne)
  TChoixColonnesNote() : TObjetInterfacable(true) {}
  // Keeps the arguments instead of building a window, so a test can look at them once the call has
  // returned, even when the answer was Cancel.
  void Initialiser(const std::vector<TypeDescriptifColonne>& D, std::int32_t NbProposes, const std::string& Caption,
                   bool NiveauZero, std::int32_t NbCumuls, std::int32_t NbCumulsMax, bool Images) override
  {
    Recus = D;
    Titre = Caption;
    // The flags become 0 or 1 so that one vector holds all five values, in the order NbProposes,
    // NiveauZero, NbCumuls, NbCumulsMax, Images. Expected vectors must follow that order.
    Parametres = {NbProposes, NiveauZero, NbCumuls, NbCumulsMax, Images};
  }
  // Stored so that a test can fire the reset itself, as the user would from the dialog. It stays
  // empty when the list offers no reset.
  void SetActionLargeursParDefaut(std::function<void(TObject*)> A) override { Reinitialiser = std::move(A); }
  std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>& R) override
  {
    R = Choix;
    return 0;
  }
  // The fixed 2 is what the list copies into the caller's value after OK; the answer test sees it
  // go from 0 to 2.
  std::int32_t GetNbCumuls() override { return 2; }
  std::int32_t GetNbCumulsMax() override { return 0; }
  std::string GetNomColonne(std::uint8_t, std::int32_t) override { return {}; }
  std::vector<std::string> GetColonnesCumulees() override { return {}; }
  const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() override { return Descriptifs; }
  // Returns the prepared answer at once, so no window opens and the test does not block.
  std::int32_t ShowModal() override
  {
    if (PendantLeDialogue) PendantLeDialogue();
    return Reponse;
  }
  bool GetCumulsParDrapeau() override { return false; }
  void SetDecorateur(const TRef<IDecorateurChoixColonne>&) override {}
  void LibererDecorateur() override {}
  void Vider() override {}
  void SetCumulsParDrapeau(bool) override {}
  void LibererUtilitaires() override {}
  void SetAvecSurcolonnes(bool) override {}
  void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>&, bool) override {}
  void GetColonnesAffichees(std::vector<std::string>&) override {}
  std::vector<TypeDescriptifColonne> GetDescriptifsResultat() override { return {}; }
  bool GetOrdreFixe() override { return false; }

  std::vector<TypeDescriptifColonne> Recus;
  std::string Titre;
  std::vector<std::int32_t> Parametres;
  std::function<void(TObject*)> Reinitialiser;
  std::function<void()> PendantLeDialogue;
  std::vector<std::pair<std::string, bool>> Choix;
  // 1 is taken as OK and 2 as Cancel. OK is the default, so a test that wants a refusal has to set
  // 2 before the list asks.
  std::int32_t Reponse = 1;
  std::map<std::string, TypeDescriptifColonne> Descriptifs;
  QWidget* Proprietaire = nullptr;
};
KV_CLASSE_IMPL(TChoixColonnesNote)

class TFabriqueChoixNotee : public TObjetInterfacable, public virtual IInstanciateurFicheChoixColonne
{
  KV_CLASSE(TFabriqueChoixNotee, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFicheChoixColonne)
  TFabriqueChoixNotee() : TObjetInterfacable(true) {}
  // Hands out the same chooser at each call, after noting the owner it was given. A test can
  // therefore prepare the answer beforehand and read the notes afterwards, but notes from an
  // earlier call remain until they are overwritten or cleared.
  TRef<IFicheCPChoixColonne> CreerFiche(QWidget* AProprietaire) override
  {
    Fiche->Proprietaire = AProprietaire;
    return TRef<IFicheCPChoixColonne>(Fiche.get());
  }
  TRef<IFicheCPChoixColonne> CreerFicheDynamique(QWidget*,
                                                 const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>&) override
  {
    return {};
  }
  // Created together with the factory, so the chooser exists before the list asks for one and
  // outlives the list's use of it.
  TRef<TChoixColonnesNote> Fiche = NouveauRef<TChoixColonnesNote>();
};
KV_CLASSE_IMPL(TFabriqueChoixNotee)

// The chooser's slot filled for the time of a test.
struct TEmplacementChoix
{
  TRef<TFabriqueChoixNotee> Fabrique = NouveauRef<TFabriqueChoixNotee>();
  // The slot is shared by the whole program, so the destructor empties it again.
  // SansChoixEnregistre, which counts on finding no chooser, would otherwise depend on the tests
  // run before it.
  TEmplacementChoix() { SetInstanciateurFicheChoixColonne(TRef<IInstanciateurFicheChoixColonne>(Fabrique.get())); }
  ~TEmplacementChoix() { SetInstanciateurFicheChoixColonne({}); }
  TChoixColonnesNote& Fiche() { return *Fabrique->Fiche; }
};

TEST(ColonnesPersistees, DescriptifsDonnesAuChoix)
{
  TEmplacementChoix emplacement;
  TListePersistee l;
  TKovalinListe& g = l.G();
  // One fixed column makes a come out as Fixe and always visible, whereas b gets the same two
  // flags from the first list passed to ConfigurerColonnes.
  g.SetFixedCols(1);
  g.DefinirLibelleGroupe(7, "Identité");
  g.DefinirLibelleGroupe(8, "Élève");
  // b belongs to one group on each of two title rows. Its long label joins them from row 0 down,
  // then adds its own title: "Identité > Élève > Titre b".
  g.DefinirGroupeTitre("b", 7, 0);
  g.DefinirGroupeTitre("b", 8, 1);
  // The order becomes a, d, b, c. The descriptors count ranks from 0, hence a 0, d 1, b 2 and c 3
  // in the expected table.
  g.DeplacerColonneNom("d", 2);
  g.AfficherColonne("c", false);
  // d is listed last for this reason, although its Rang of 1 would put it second.
  l.Liste.ZonesFixes().AjouterFixedRightCol(g.ColonneRangParNom("d"));
  emplacement.Fiche().Reponse = 2;
  std::int32_t valeur = 1;
  // The four name lists end up in different flags: b is fixed, c is Cachee, a has the palette
  // image, b and d are Cumulable. c has Visible false because the grid hides it, which is separate
  // from Cachee.
  EXPECT_FALSE(l.Liste.ConfigurerColonnes({"b"}, {"c"}, {"a"}, {"b", "d"}, 3, valeur, 4, 0, false));
  EXPECT_EQ(emplacement.Fiche().Titre, "Personnalisation de la liste");
  EXPECT_EQ(emplacement.Fiche().Parametres, (std::vector<std::int32_t>{4, 1, 1, 4, 1}));
  EXPECT_EQ(emplacement.Fiche().Proprietaire, l.Liste.window());

  struct Attendu
  {
    const char* Nom;
    const char* LibelleLong;
    std::int32_t Rang;
    bool Visible, Fixe, ToujoursVisible, Cachee, Palette, Cumulable, FixedRight;
  } attendus[] = {
      // Sorted by place; the fixed right column last.
      {"a", "Titre a", 0, true, true, true, false, true, false, false},
      {"b", "Identité > Élève > Titre b", 2, true, true, true, false, false, true, false},
      {"c", "Titre c", 3, false, false, false, true, false, false, false},
      {"d", "Titre d", 1, true, false, false, false, false, true, true},
  };
  const std::vector<TypeDescriptifColonne>& recus = emplacement.Fiche().Recus;
  // Must stop the test on a mismatch, since the loop uses the same index in the four-entry
  // expected table.
  ASSERT_EQ(recus.size(), 4u);
  for (std::size_t i = 0; i < recus.size(); ++i)
  {
    const Attendu& a = attendus[i];
    const TypeDescriptifColonne& d = recus[i];
    SCOPED_TRACE(a.Nom);
    EXPECT_EQ(d.Nom, a.Nom);
    EXPECT_EQ(d.LibelleLong, a.LibelleLong);
    EXPECT_EQ(d.LibelleCourt, a.Nom);
    EXPECT_EQ(d.Rang, a.Rang);
    // The seven flags are compared in one go, so both lists have to name them in the same order.
    EXPECT_EQ(std::vector<bool>({d.Visible, d.Fixe, d.ToujoursVisible, d.Cachee, d.AvecImgPaletteCouleur, d.Cumulable,
                                 d.FixedRight}),
              std::vector<bool>({a.Visible, a.Fixe, a.ToujoursVisible, a.Cachee, a.Palette, a.Cumulable, a.FixedRight}));
  }
  // Both outputs start at values other than the expected ones, which proves that the call writes
  // them.
  bool titresCourts = false;
  std::int32_t nombre = 0;
  l.Liste.ConstruireDescriptifs({}, {}, {}, {}, titresCourts, nombre);
  EXPECT_TRUE(titresCourts);
  EXPECT_EQ(nombre, 3);
}

TEST(ColonnesPersistees, ReponseDuChoix)
{
  TEmplacementChoix emplacement;
  TListePersistee l;
  std::vector<std::string> actions;
  // After the dialog the handler also notes the first displayed column, so "après c" shows that
  // the new arrangement was already in place when the event fired. Answering false leaves the
  // reset to the list.
  l.Liste.SetOnActionPersoColonne([&](TObject*, TActionPersoColonne A) {
    actions.push_back(A == pcAvantModale ? "avant" : A == pcApresModale ? "après " + l.G().NomsColonnesAffichees()[0]
                                                                        : "défaut");
    return false;
  });
  // The pairs give both order and visibility: c, a, b, d with b hidden, so c, a, d once accepted.
  emplacement.Fiche().Choix = {{"c", true}, {"a", true}, {"b", false}, {"d", true}};

  // Cancel: nothing changes, nothing fires after the dialog.
  emplacement.Fiche().Reponse = 2;
  std::int32_t valeur = 0;
  EXPECT_FALSE(l.Liste.ConfigurerColonnes({}, {}, {}, {}, 0, valeur, 0, 0, false));
  EXPECT_EQ(actions, (std::vector<std::string>{"avant"}));
  EXPECT_EQ(l.G().NomsColonnesAffichees(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(valeur, 0);
  // The last argument of ConfigurerColonnes was false, so no reset action was handed to the
  // chooser; the accepted call below passes true.
  EXPECT_FALSE(emplacement.Fiche().Reinitialiser) << "pas de réinitialisation demandée";

  // OK: the pairs applied, the value taken, then the event.
  actions.clear();
  emplacement.Fiche().Reponse = 1;
  EXPECT_TRUE(l.Liste.ConfigurerColonnes({}, {}, {}, {}, 0, valeur, 0, 0, true));
  EXPECT_EQ(l.G().NomsColonnesAffichees(), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(valeur, 2);
  EXPECT_EQ(actions, (std::vector<std::string>{"avant", "après c"}));

  // The reset action: the owner first; answering false gives the default widths.
  ASSERT_TRUE(emplacement.Fiche().Reinitialiser);
  // Moves a away from its default width first, otherwise the reset would have nothing visible to
  // undo.
  l.G().SetLargeurColonne(l.G().NumeroColonne("a"), 150);
  emplacement.Fiche().Reinitialiser(nullptr);
  EXPECT_EQ(actions.back(), "défaut");
  // Positions count from 1 and grid indexes from 0, hence the minus one: in c, a, d, column a has
  // position 2 and index 1.
  EXPECT_EQ(l.G().ColWidth(l.G().PositionAffichage(l.G().NumeroColonne("a")) - 1),
            l.G().ColonneRangParNom("a")->GetLargeurDefaultAuDPI());
}

TEST(ColonnesPersistees, BoutonCleSansGestionnaire)
{
  TEmplacementChoix emplacement;
  TListePersistee l;
  // The first two descriptors are expected as fixed because of this count alone, since the key
  // button has no name lists to pass.
  l.G().SetFixedCols(2);
  emplacement.Fiche().Reponse = 2;
  l.Liste.ClicBoutonInterne(bCle, nullptr);
  const std::vector<TypeDescriptifColonne>& recus = emplacement.Fiche().Recus;
  ASSERT_EQ(recus.size(), 4u);
  EXPECT_EQ(std::vector<bool>({recus[0].Fixe, recus[1].Fixe, recus[2].Fixe, recus[3].Fixe}),
            std::vector<bool>({true, true, false, false}));
  EXPECT_TRUE(emplacement.Fiche().Reinitialiser) << "avec les largeurs par défaut";
  EXPECT_EQ(emplacement.Fiche().Parametres, (std::vector<std::int32_t>{0, 0, 0, 0, 0}));

  // A screen's handler replaces the chooser.
  emplacement.Fiche().Recus.clear();
  bool clic = false;
  l.Liste.SetOnBoutonCleClick([&](TObject*) { clic = true; });
  l.Liste.ClicBoutonInterne(bCle, nullptr);
  EXPECT_TRUE(clic);
  EXPECT_TRUE(emplacement.Fiche().Recus.empty());
}

// No TEmplacementChoix here, so the slot is empty. The request then answers false without firing
// the owner's event, and the caller's 5 is left as it was.
TEST(ColonnesPersistees, SansChoixEnregistre)
{
  TListePersistee l;
  bool appele = false;
  // Assigns and returns true in one expression, so a call would be noted and also answered as
  // handled.
  l.Liste.SetOnActionPersoColonne([&](TObject*, TActionPersoColonne) { return appele = true; });
  std::int32_t valeur = 5;
  EXPECT_FALSE(l.Liste.ConfigurerColonnes({}, {}, {}, {}, 0, valeur, 0, 0, true));
  EXPECT_FALSE(appele);
  EXPECT_EQ(valeur, 5);
  EXPECT_EQ(l.G().NomsColonnesAffichees(), (std::vector<std::string>{"a", "b", "c", "d"}));
}
}  // namespace
