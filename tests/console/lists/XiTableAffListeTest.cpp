// The display table: lines from the display index, the generic tree (parent field,
// deployed and visible fields, pre-order sort values), the change notifications, and a
// randomised comparison with a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "console/lists/XiTableAffListe.h"
#include "tests/framework/database/Graine.h"

namespace
{
// The row type of these tests. Pere, Deployable and Deploye describe the tree, ValeurTri and
// Visible receive what the table computes, and Cle and Filtre feed the two overrides of
// TTableEssai.
struct TLigneAff
{
  std::uint32_t Pere = 0;
  bool Deployable = false;
  bool Deploye = false;
  std::int32_t ValeurTri = 0;
  bool Visible = false;
  // Signed, unlike Pere: ChampsAbsentsOuDUnAutreType relies on that difference when it names Cle
  // as the parent field.
  std::int32_t Cle = 0;
  bool Filtre = true;
};
KV_RECORD(TLigneAff, KV_CHAMP(TLigneAff, Pere), KV_CHAMP(TLigneAff, Deployable), KV_CHAMP(TLigneAff, Deploye),
          KV_CHAMP(TLigneAff, ValeurTri), KV_CHAMP(TLigneAff, Visible), KV_CHAMP(TLigneAff, Cle),
          KV_CHAMP(TLigneAff, Filtre))

struct TNotif
{
  std::vector<std::uint32_t> Numeros;
  // 0 for an add, 1 for a modification, 2 for a deletion, 3 for a clear, which comes with no
  // numbers.
  std::uint8_t Genre;
};

class TTableEssai : public TXiTableAffListe<TLigneAff>
{
public:
  std::int32_t ComparerContenusPourTri(const TLigneAff& A, const TLigneAff& B) override
  {
    // Gives 1, 0 or -1 without subtracting, so distant keys cannot overflow: 5 against 3 gives 1 -
    // 0 = 1, 3 against 5 gives 0 - 1 = -1.
    return (A.Cle > B.Cle) - (A.Cle < B.Cle);
  }
  bool CalculerVisibiliteContenu(std::uint32_t, const TLigneAff& A) override { return A.Filtre; }
  void SurDeploiementContenu(std::uint32_t ANumero, const TLigneAff&, bool ADeployer) override
  {
    // Kept in call order. The hook also runs when Deployer returns false, so the journal can hold
    // requests that changed nothing.
    Deploiements.emplace_back(ANumero, ADeployer);
  }
  std::vector<std::pair<std::uint32_t, bool>> Deploiements;
};

TLigneAff Ligne(std::uint32_t APere, std::int32_t ACle, bool ADeploye = true)
{
  // ValeurTri and Visible stay at 0 and false, so a row built here and passed to Modifier
  // overwrites the computed ones until the next Actualiser.
  TLigneAff l;
  l.Pere = APere;
  l.Cle = ACle;
  l.Deployable = true;
  l.Deploye = ADeploye;
  return l;
}

// Brings the computed fields up to date, sort values before visibility. Tree mode is required:
// without DefinirChampsArbre both getters return null and the calls below would dereference it.
void Actualiser(TTableEssai& ATable)
{
  ATable.GetMajValeurTri()->Actualiser();
  ATable.GetMajVisibilite()->MettreAJour();
}

std::vector<std::uint32_t> Lignes(const TTableEssai& ATable)
{
  std::vector<std::uint32_t> r;
  // Lines count from 1 and the last is GetNombreLignes() itself; 0 and last + 1 give number 0.
  for (std::int32_t i = 1; i <= ATable.GetNombreLignes(); ++i) r.push_back(ATable.GetNumeroDeLigne(i));
  return r;
}

TEST(XiTableAffListe, SansIndexNiArbre)
{
  TTableEssai t;
  t.Ajouter(Ligne(0, 1));
  EXPECT_EQ(t.GetNombreLignes(), 0);
  EXPECT_EQ(t.GetNumeroDeLigne(1), 0u);
  EXPECT_EQ(t.GetLigneDuNumero(1), 0);
  EXPECT_EQ(t.GetPere(1), 0u);
  EXPECT_TRUE(t.GetListeFils(0, false, false).empty());
  bool fournie = false;
  // Holds a value beforehand, so that finding it empty proves Deployer clears it even when it
  // returns false.
  std::vector<std::uint32_t> lignes{7};
  EXPECT_FALSE(t.Deployer(1, true, fournie, lignes));
  EXPECT_TRUE(lignes.empty());
  EXPECT_FALSE(t.EstToutDeploye());
  EXPECT_EQ(t.GetMajValeurTri(), nullptr);
  EXPECT_EQ(t.GetMajVisibilite(), nullptr);
  EXPECT_EQ(t.GetSensTri(1), 1);
  EXPECT_EQ(t.GetSensTri(2), 1);
}

TEST(XiTableAffListe, ArbreDeployeEtReplie)
{
  TTableEssai t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  EXPECT_TRUE(t.GetModeArbre());
  const auto a = t.Ajouter(Ligne(0, 2, false));
  const auto b = t.Ajouter(Ligne(0, 1));
  const auto a1 = t.Ajouter(Ligne(a, 5));
  const auto a2 = t.Ajouter(Ligne(a, 3));
  const auto b1 = t.Ajouter(Ligne(b, 1));
  Actualiser(t);
  EXPECT_EQ(Lignes(t), (std::vector<std::uint32_t>{b, b1, a}));
  EXPECT_EQ(t.GetLigneDuNumero(a2), 0) << "l'enfant d'un parent replié n'est pas affiché";
  EXPECT_EQ(t.GetNumeroDeLigne(0), 0u);
  EXPECT_EQ(t.GetNumeroDeLigne(4), 0u);

  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  // No Actualiser follows: Deployer updates the displayed lines itself. a2 comes before a1 because
  // key 3 is below key 5.
  EXPECT_TRUE(t.Deployer(a, true, fournie, lignes));
  EXPECT_FALSE(fournie);
  EXPECT_EQ(Lignes(t), (std::vector<std::uint32_t>{b, b1, a, a2, a1})) << "les enfants reviennent juste après le parent";
  t.Deploiements.clear();
  EXPECT_FALSE(t.Deployer(a, true, fournie, lignes)) << "déjà déployé";
  EXPECT_EQ(t.Deploiements, (std::vector<std::pair<std::uint32_t, bool>>{{a, true}})) << "le crochet est appelé quand même";

  // Without display order the result goes level by level, the roots and then their children, and
  // a1 precedes a2 despite its larger key.
  EXPECT_EQ(t.GetListeFils(0, false, false), (std::vector<std::uint32_t>{a, b, a1, a2, b1}));
  EXPECT_EQ(t.GetListeFils(a, true, false), (std::vector<std::uint32_t>{a1, a2}));
  // Copied from the table rather than rebuilt with Ligne, so Modifier keeps the Deploye, ValeurTri
  // and Visible already stored.
  TLigneAff l = *t.Ligne(a2);
  l.Filtre = false;
  t.Modifier(a2, l);
  Actualiser(t);
  EXPECT_EQ(t.GetListeFils(0, false, true), (std::vector<std::uint32_t>{b, b1, a, a1})) << "ordre d'affichage, sans les cachés";
  EXPECT_EQ(t.GetLigneDuNumero(a2), 0);

  std::vector<TNotif> notifs;
  t.Interfaceur()->SetSurModification(
      [&notifs](const std::vector<std::uint32_t>& N, std::uint8_t G) { notifs.push_back({N, G}); });
  EXPECT_FALSE(t.DeployerListe({}, false, fournie, lignes));
  EXPECT_TRUE(notifs.empty());
  EXPECT_TRUE(t.EstToutDeploye());
  EXPECT_TRUE(t.ToutDeployer(false, fournie, lignes));
  EXPECT_FALSE(t.EstToutDeploye());
  EXPECT_EQ(Lignes(t), (std::vector<std::uint32_t>{b, a}));
  EXPECT_EQ(t.GetPere(a1), a);
}

TEST(XiTableAffListe, ToutDeployeSelonLesDeployables)
{
  TTableEssai t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  EXPECT_FALSE(t.EstToutDeploye()) << "table vide";
  TLigneAff l = Ligne(0, 1, false);
  // Folded but not deployable, so it does not count as a row still to deploy.
  l.Deployable = false;
  t.Ajouter(l);
  EXPECT_TRUE(t.EstToutDeploye()) << "aucune ligne déployable";
}

TEST(XiTableAffListe, ChampsAbsentsOuDUnAutreType)
{
  TTableEssai t;
  // Cle holds 1 in the row below, so reading it as a parent would give 1; the expected 0 shows the
  // type mismatch leaves the field unbound. Without a usable Deploye field, folding is refused
  // although the row is deployed.
  t.DefinirChampsArbre("Cle", "Inconnu", "", "ValeurTri", "Visible");
  EXPECT_TRUE(t.GetModeArbre()) << "le nom du parent suffit au mode arbre";
  const auto a = t.Ajouter(Ligne(0, 1));
  EXPECT_EQ(t.GetPere(a), 0u) << "Cle n'est pas un Cardinal";
  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  EXPECT_FALSE(t.Deployer(a, false, fournie, lignes));
  EXPECT_FALSE(t.EstToutDeploye());
}

TEST(XiTableAffListe, NotificationsEtLiberation)
{
  std::vector<TNotif> notifs;
  std::int32_t liberations = 0;
  // Keeps the interface object alive after the table's block ends, which is what lets the test
  // question it once the table is gone.
  TRef<IInterfaceurListe> garde;
  {
    TTableEssai t;
    garde = t.Interfaceur();
    garde->SetSurModification([&notifs](const std::vector<std::uint32_t>& N, std::uint8_t G) { notifs.push_back({N, G}); });
    garde->SetSurLiberation([&liberations](TXiTableAffListe_*) { ++liberations; });
    const auto a = t.Ajouter(Ligne(0, 1));
    const auto b = t.Ajouter(Ligne(0, 2));
    t.Modifier(a, Ligne(0, 3));
    const std::uint32_t nums[] = {a, b};
    // The second argument is the last index, not the count: 1 covers both elements, as the
    // notification with a and b shows.
    t.Supprimer(nums, 1);
    t.Vider();
    // Two adds, one modification, one deletion for both rows and one clear make five; the clear
    // notifies although the table is already empty. Fatal on failure because the lines below index
    // the vector.
    ASSERT_EQ(notifs.size(), 5u);
    EXPECT_EQ(notifs[0].Genre, 0);
    EXPECT_EQ(notifs[0].Numeros, (std::vector<std::uint32_t>{a}));
    EXPECT_EQ(notifs[1].Numeros, (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(notifs[2].Genre, 1);
    EXPECT_EQ(notifs[3].Genre, 2);
    EXPECT_EQ(notifs[3].Numeros, (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(notifs[4].Genre, 3);
    EXPECT_TRUE(notifs[4].Numeros.empty());
    EXPECT_TRUE(garde->GetSurColonnesAffichees());
  }
  EXPECT_EQ(liberations, 1);
  EXPECT_FALSE(garde->GetSurColonnesAffichees()) << "plus de gestionnaire vers la table détruite";
  EXPECT_FALSE(garde->EstNumeroValide(1));
  EXPECT_EQ(garde->GetIndexAffichage(), nullptr);
}

// A handler that replaces itself, or changes the table again, while it runs: its own
// captures stay readable until it returns (the sanitizer pass sees a freed one), the
// nested change is notified, and the next change goes to the new handler.
TEST(XiTableAffListe, GestionnaireRemplaceOuReentrantPendantSonAppel)
{
  TTableEssai t;
  IInterfaceurListe* const i = t.Interfaceur();
  std::vector<std::string> journal;
  const std::string nom(64, 'a');  // captured by value: held by the handler's object
  i->SetSurModification([&journal, &t, i, nom](const std::vector<std::uint32_t>& N, std::uint8_t G) {
    i->SetSurModification([&journal](const std::vector<std::uint32_t>&, std::uint8_t) { journal.push_back("nouveau"); });
    // The replacement above has already taken place, so this add reaches the new handler and does
    // not recurse into this one.
    if (G == 0) t.Ajouter(Ligne(0, 9));  // nested add
    journal.push_back(nom.substr(0, 1) + std::to_string(N.front()));
  });
  t.Ajouter(Ligne(0, 1));
  // The nested add logs first, and the outer handler then finishes with its own captures and row
  // 1, hence a1 last.
  EXPECT_EQ(journal, (std::vector<std::string>{"nouveau", "a1"})) << "l'ajout imbriqué va au nouveau gestionnaire";
  t.Ajouter(Ligne(0, 2));
  EXPECT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal.back(), "nouveau");
}

// Two rows naming each other beside a third: the walks end, the visibility update
// reports the loop to the caller of the change that closed it.
TEST(XiTableAffListe, BoucleDeParente)
{
  TTableEssai t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  const auto a = t.Ajouter(Ligne(0, 1));
  const auto b = t.Ajouter(Ligne(a, 2));
  const auto c = t.Ajouter(Ligne(0, 3));
  Actualiser(t);
  auto fermer = [&] {
    ASSERT_TRUE(t.Modifier(a, Ligne(b, 1)));
    Actualiser(t);
  };
  try
  {
    fermer();
    ADD_FAILURE() << "la boucle n'est pas signalée";
  }
  catch (const Exception& e)
  {
    EXPECT_NE(std::string(e.Message()).find("Cycle de parenté"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(t.GetListeFils(a, false, false), (std::vector<std::uint32_t>{b}));
  EXPECT_EQ(t.GetListeFils(b, false, false), (std::vector<std::uint32_t>{a}));
  t.GetMajValeurTri()->Actualiser();
  EXPECT_EQ(t.Ligne(c)->ValeurTri, 3);
}

// The model: parents, deployed states and filters; the expected lines are the visible
// rows in pre-order, siblings by key then number.
class TModele
{
public:
  std::map<std::uint32_t, TLigneAff> Lignes;

  // A row shows when its own filter passes and its parent exists, is deployed and is itself
  // visible; the recursion climbs to the root and ends because the test refuses moves that close a
  // loop.
  bool Visible(std::uint32_t N) const
  {
    const TLigneAff& l = Lignes.at(N);
    if (!l.Filtre) return false;
    if (l.Pere == 0) return true;
    auto p = Lignes.find(l.Pere);
    return p != Lignes.end() && p->second.Deploye && Visible(l.Pere);
  }
  std::vector<std::uint32_t> PreOrdre() const
  {
    std::map<std::uint32_t, std::vector<std::uint32_t>> fils;
    // A row whose parent is not in the map is filed under 0, like a root. Numbers arrive in
    // ascending order, and stable_sort keeps it among equal keys.
    for (const auto& [n, l] : Lignes) fils[Lignes.count(l.Pere) ? l.Pere : 0].push_back(n);
    for (auto& [p, f] : fils)
      std::stable_sort(f.begin(), f.end(), [this](std::uint32_t A, std::uint32_t B) {
        return Lignes.at(A).Cle < Lignes.at(B).Cle;
      });
    std::vector<std::uint32_t> r;
    std::function<void(std::uint32_t)> visiter = [&](std::uint32_t P) {
      // fils[P] inserts an empty list for a leaf; std::map keeps references valid on insertion, so
      // the outer loops go on undisturbed.
      for (std::uint32_t n : fils[P])
      {
        r.push_back(n);
        visiter(n);
      }
    };
    visiter(0);
    return r;
  }
  bool EstDescendant(std::uint32_t N, std::uint32_t AAncetre) const
  {
    for (std::uint32_t p = Lignes.at(N).Pere; p != 0 && Lignes.count(p); p = Lignes.at(p).Pere)
      if (p == AAncetre) return true;
    return false;
  }
};

TEST(XiTableAffListe, ModeleAleatoire)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  auto tirer = [&alea](std::uint32_t N) { return static_cast<std::uint32_t>(alea() % N); };
  TModele modele;
  std::map<std::uint32_t, std::int32_t> notifs1;
  std::vector<TNotif> autres;
  TTableEssai t;
  t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  t.Interfaceur()->SetSurModification([&](const std::vector<std::uint32_t>& N, std::uint8_t G) {
    if (G == 1)
      ++notifs1[N.at(0)];
    else
      autres.push_back({N, G});
  });
  // Needs at least one row, since tirer divides by the count; below five rows op is 0 and its
  // branch tests for an empty model.
  auto auHasard = [&]() {
    auto i = modele.Lignes.begin();
    std::advance(i, tirer(static_cast<std::uint32_t>(modele.Lignes.size())));
    return i->first;
  };
  for (int etape = 0; etape < 10000; ++etape)
  {
    SCOPED_TRACE("étape " + std::to_string(etape));
    notifs1.clear();
    autres.clear();
    std::map<std::uint32_t, std::int32_t> directs;
    // Fewer than 5 rows force an add, and deletion, op 6, can be drawn only above 150 rows, so the
    // table grows to that size and then hovers near it.
    const std::uint32_t op = modele.Lignes.size() < 5 ? 0 : tirer(modele.Lignes.size() > 150 ? 7 : 6);
    if (op == 0 || op == 6)
    {
      if (op == 6)
      {
        // A leaf: a reused number must not inherit orphans (it could close a loop).
        std::uint32_t n = auHasard();
        // Goes down from n to a child and starts again, until a full pass finds no row naming n as
        // parent.
        for (bool feuille = false; !feuille;)
        {
          feuille = true;
          for (const auto& [m, l] : modele.Lignes)
            if (l.Pere == n)
            {
              n = m;
              feuille = false;
              break;
            }
        }
        ASSERT_TRUE(t.SupprimerArticle(n));
        modele.Lignes.erase(n);
        ASSERT_EQ(autres.size(), 1u);
        EXPECT_EQ(autres[0].Genre, 2);
        EXPECT_EQ(autres[0].Numeros, (std::vector<std::uint32_t>{n}));
      }
      else
      {
        TLigneAff l = Ligne(modele.Lignes.empty() || tirer(4) == 0 ? 0 : auHasard(), static_cast<std::int32_t>(tirer(20)),
                            tirer(2) == 0);
        l.Filtre = tirer(8) != 0;
        const std::uint32_t n = t.Ajouter(l);
        ASSERT_NE(n, 0u);
        modele.Lignes[n] = l;
        ASSERT_EQ(autres.size(), 1u);
        EXPECT_EQ(autres[0].Genre, 0);
        EXPECT_EQ(autres[0].Numeros, (std::vector<std::uint32_t>{n}));
      }
    }
    else
    {
      const std::uint32_t n = auHasard();
      TLigneAff l = modele.Lignes[n];
      if (op == 5)
      {
        bool fournie = false;
        std::vector<std::uint32_t> lignes;
        const bool change = t.Deployer(n, !l.Deploye, fournie, lignes);
        ASSERT_TRUE(change);
        l = *t.Ligne(n);
        // ValeurTri and Visible are left as they were in the model, so the writes Deployer makes
        // to Visible are counted below along with its own one.
        modele.Lignes[n].Deploye = !modele.Lignes[n].Deploye;
        directs[n] = 1;
      }
      else
      {
        if (op == 1)
        {
          const std::uint32_t p = tirer(3) == 0 ? 0 : auHasard();
          // A parent equal to n or below it is refused, as it would close a loop. The unchanged
          // row still goes to Modifier and still counts as one notification.
          if (p != n && (p == 0 || !modele.EstDescendant(p, n))) l.Pere = p;
        }
        else if (op == 2)
          l.Cle = static_cast<std::int32_t>(tirer(20));
        else if (op == 3)
          l.Deploye = !l.Deploye;
        else
          l.Filtre = !l.Filtre;
        ASSERT_TRUE(t.Modifier(n, l));
        modele.Lignes[n] = l;
        directs[n] = 1;
      }
    }
    Actualiser(t);
    const std::vector<std::uint32_t> ordre = modele.PreOrdre();
    // The sort values increase along the pre-order; each write of one, and of a
    // visible field, is one more notification.
    std::vector<std::uint32_t> attendues;
    std::int32_t precedente = 0;
    for (std::size_t i = 0; i < ordre.size(); ++i)
    {
      TLigneAff& l = modele.Lignes[ordre[i]];
      const std::int32_t valeurTri = t.Ligne(ordre[i])->ValeurTri;
      if (i > 0)
      {
        ASSERT_LT(precedente, valeurTri) << "article " << ordre[i];
      }
      precedente = valeurTri;
      const bool visible = modele.Visible(ordre[i]);
      // One for the direct change, one for a new sort value, one for a visibility flip: a new row
      // that is visible and gets a non-zero sort value gives 0 + 1 + 1 = 2, an untouched one 0.
      const std::int32_t ecritures =
          (directs.count(ordre[i]) ? 1 : 0) + (l.ValeurTri != valeurTri ? 1 : 0) + (l.Visible != visible ? 1 : 0);
      EXPECT_EQ(notifs1[ordre[i]], ecritures) << "article " << ordre[i];
      l.ValeurTri = valeurTri;
      l.Visible = visible;
      ASSERT_EQ(t.Ligne(ordre[i])->Visible, visible) << "article " << ordre[i];
      if (visible) attendues.push_back(ordre[i]);
    }
    ASSERT_EQ(Lignes(t), attendues);
    for (std::size_t i = 0; i < attendues.size(); ++i)
      ASSERT_EQ(t.GetLigneDuNumero(attendues[i]), static_cast<std::int32_t>(i + 1));
  }
}
}  // namespace
