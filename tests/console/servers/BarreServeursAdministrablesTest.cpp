// The server bar on real controls: selection at start and on the manager's notices, names
// sorted ignoring case, the scroll arrows, the state line (diode colour by probe, text),
// the look of the selected control and the context menu's two actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/errors/TraitementDiffere.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

using namespace serveurs_essai;

namespace barre_serveurs_test
{
// A server whose state the test sets; local or remote.
class ServeurBarre : public TGestionServeurAdministreSignale
{
public:
  // ALocal cannot take effect during construction, so the constructor keeps it and
  // AfterConstruction applies it.
  ServeurBarre(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements, bool ALocal)
      : TGestionServeurAdministreSignale(nullptr, {}, AVerrou, ATraitements, CreerInformationApplicationConsole().get(), nullptr,
                                         "IconeZororo", "IconeZororo64", static_cast<TypeGenreApplicationKovalin>(3), nullptr,
                                         nullptr)
  {
    FLocal = ALocal;
  }
  // The base class makes a server without endpoint remote: set once constructed.
  void AfterConstruction() override
  {
    TGestionServeurAdministreSignale::AfterConstruction();
    // Runs after the inherited step, so the test's choice has the last word over what the base
    // class decided.
    SetEstLocal(FLocal);
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
  // The kind follows the locality, so the ALocal given by a test also decides which kind of entity
  // the bar sees.
  std::uint8_t GenreEntite() override { return EstLocal() ? GEA_ServeurLocal : GEA_ServeurDistant; }
  // Passes the test's value through MemoriserEtat at each reading. Writing Etat is a plain
  // assignment that notifies nobody, so a test that changes it must then make the control read it
  // again.
  std::uint8_t GetEtat() override { return MemoriserEtat(Etat); }
  std::uint8_t Etat = ESA_EnService;

private:
  // Carries the constructor's argument to AfterConstruction; after that, EstLocal is what counts.
  bool FLocal;
};

// The list entity that GestionBarre hands out through GetEntiteInstanciateurServeurs. It is
// accessible at all times and its unlocking succeeds at once, so no test waits for an answer.
class ListeBarre : public TEntiteAdministrable
{
public:
  ListeBarre(IVerrouillageAdministrationAuthentification* AVerrou, IGestionTraitementDiffere* ATraitements)
      : TEntiteAdministrable(AVerrou, ATraitements, "L", "L64")
  {
    SetNomDescriptif("Serveurs distants", "");
  }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  std::uint8_t GenreEntite() override { return GEA_ListeServeursDistants; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    // The continuation is optional: calling an empty std::function would throw, hence the check.
    // When present, it gets its "yes" before Deverrouiller returns.
    if (ASuite) ASuite(true);
  }
};

// The manager as the bar sees it; removals are recorded.
class GestionBarre : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_INTERFACES(IGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  GestionBarre() : TObjetInterfacable(true)
  {
    // One invoker serves both directions: SetUp subscribes the recorder through GetAbonnes, and
    // the fixture's Declencheur calls the subscribers through the same object.
    FAbonnes = NouveauRef<TObjInvocateurMultipleInterface>(DescriptionService(TypeInfo<IAbonneGestionServeursAdministres>()).get(),
                                                           geiPoursuivre);
  }
  // Holds counted references, while GetServeurs and GetServeur give out raw pointers; those stay
  // valid as long as a reference remains here or in the test.
  std::vector<TRef<ServeurBarre>> Serveurs;
  // Null stands for a manager without a list, in which case GetEntiteInstanciateurServeurs returns
  // null too.
  TRef<ListeBarre> Liste;
  // Identifiers in the order of the calls, which lets a test check both that a removal was asked
  // and when.
  std::vector<std::string> Suppressions;

  TRef<IInvocateurMultiple> GetAbonnes() override { return FAbonnes.get(); }
  // Gives the servers in insertion order, unsorted, so the order the tests observe in the bar is
  // the bar's own work.
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override
  {
    std::vector<TGestionServeurAdministreSignale*> r;
    for (auto& s : Serveurs) r.push_back(s.get());
    return r;
  }
  bool ServeurExiste(const std::string& AId) override { return GetServeur(AId) != nullptr; }
  TGestionServeurAdministreSignale* GetServeur(const std::string& AId) override
  {
    // Exact comparison, first match wins. The null result for an unknown identifier is what
    // ServeurExiste relies on.
    for (auto& s : Serveurs)
      if (s->Identifiant() == AId) return s.get();
    return nullptr;
  }
  void Demarrer(TEntiteAdministrable*) override {}
  void Arreter() override {}
  // Notes the identifier and nothing else: the server stays in Serveurs and no subscriber hears of
  // it.
  void SupprimerServeur(TGestionServeurAdministreSignale* AServeur, bool) override { Suppressions.push_back(AServeur->Identifiant()); }
  void DemarrerServeurLocal(const std::string&) override {}
  bool AjoutServeurPossible() override { return true; }
  std::string GetTitreMenuAjoutServeur() override { return {}; }
  std::string GetCheminExecutableCompatible() override { return {}; }
  std::uint8_t GetEtatServeur(const std::string&) override { return 0; }
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return Liste.get(); }

private:
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
};

// Records the changes of current server the bar announces.
class AbonneBarre : public TObjetInterfacable, public virtual IAbonneGestionServeursAdministres
{
  KV_INTERFACES(IAbonneGestionServeursAdministres)
public:
  using Heritee = TObjetInterfacable;
  AbonneBarre() : TObjetInterfacable(true) {}
  void SurAjoutServeur(TEntiteAdministrable*) override {}
  void SurSuppressionServeur(TEntiteAdministrable*) override {}
  void SurChangementServeurActif(TEntiteAdministrable* AAncienne, TEntiteAdministrable* ANouvelle, bool ADeverrouiller) override
  {
    // Raw pointers are kept without a reference, so they serve for comparing addresses and must
    // not be followed once the entity may be gone.
    Changements.push_back({AAncienne, ANouvelle, ADeverrouiller});
  }
  struct Changement
  {
    TEntiteAdministrable* Ancienne;
    TEntiteAdministrable* Nouvelle;
    bool Deverrouiller;
  };
  std::vector<Changement> Changements;
};

// Drops the alpha byte, as PixelBarre does, so that 0xFFF0F0F0 and 0x00F0F0F0 compare equal.
QRgb RgbBarre(TColor ACouleur) { return EnQColor(ACouleur).rgb() & 0xFFFFFF; }
// Draws the widget into an image and reads one point. The point matches widget coordinates as long
// as the device pixel ratio is 1.
QRgb PixelBarre(QWidget* AWidget, QPoint APoint) { return AWidget->grab().toImage().pixel(APoint) & 0xFFFFFF; }

// Fixture holding one manager, one recorder of announcements and one bar. SetUp builds the bar
// without initialising it: a test first fills the manager, then calls Initialiser, because servers
// pushed into the manager afterwards are not picked up. Later additions go through Declencheur.
class BarreServeurs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Registered before the bar is built and withdrawn after it is destroyed, so the image cache
    // is available during the bar's whole life.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, FCache);
    // Subscribed before Initialiser runs, otherwise the selection announced during the
    // initialisation would go unrecorded.
    Gestion->GetAbonnes()->Abonner(Abonne.get(), false);
    Barre = std::make_unique<TBarreServeursAdministrables>();
    Barre->resize(110, 600);
  }
  void TearDown() override
  {
    // The bar goes first, while the servers, the list and the image cache its controls use are
    // still there.
    Barre.reset();
    Gestion->Serveurs.clear();
    Gestion->Liste = nullptr;
    // Removes the executor that MenuContextuel installs, which is global and would otherwise reach
    // the tests that follow.
    TServiceControlManager::DefinirExecuteurCommande(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
  // Makes a server the manager does not know. Tests use it directly when the server must arrive by
  // a notice instead of being found at initialisation.
  TRef<ServeurBarre> Serveur(const std::string& ANom, bool ALocal = true, std::uint8_t AEtat = ESA_EnService)
  {
    auto s = NouveauRef<ServeurBarre>(FVerrou.get(), FTraitements.get(), ALocal);
    // The identifier comes from the name at creation, "delta" giving "id-delta", and stays the
    // same when the labels change later. Two servers of the same name would share it.
    s->SetIdentifiant("id-" + ANom);
    s->SetNomDescriptif(ANom, "");
    s->Etat = AEtat;
    return s;
  }
  // Filling the manager sends no notice, so this has to come before Initialiser for the bar to
  // show the server.
  TRef<ServeurBarre> AjouterAuGestionnaire(const std::string& ANom, bool ALocal = true, std::uint8_t AEtat = ESA_EnService)
  {
    auto s = Serveur(ANom, ALocal, AEtat);
    Gestion->Serveurs.push_back(s);
    return s;
  }
  // With ASansModificationLibelles true, the rename action of the context menu is hidden; the
  // other tests keep the default.
  void Initialiser(bool ASansModificationLibelles = false)
  {
    Barre->Initialiser(Jeu, Selection, Gestion.get(), FTraitements.get(), ASansModificationLibelles, 8);
  }
  // Reads the captions as displayed, in the order of ControlesTries, so one comparison covers both
  // the text and the sorting.
  std::vector<std::string> NomsTries()
  {
    std::vector<std::string> r;
    for (auto* c : Barre->ControlesTries()) r.push_back(c->LabelLibelle()->Caption());
    return r;
  }
  IAbonneGestionServeursAdministres& Declencheur()
  {
    // Kept in a member because a plain reference is returned: a local counted reference would be
    // released on return and could leave it dangling.
    FDeclencheur = Supports<IAbonneGestionServeursAdministres>(Gestion->GetAbonnes()->GetDeclencheur());
    return *FDeclencheur;
  }
  void Traiter()
  {
    // Several calls, so that work queued by one of them can still be run by a later one.
    for (int i = 0; i < 10; ++i) FTraitements->Traiter(true);
  }

  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<GestionBarre> Gestion = NouveauRef<GestionBarre>();
  TRef<AbonneBarre> Abonne = NouveauRef<AbonneBarre>();
  TRef<IAbonneGestionServeursAdministres> FDeclencheur;
  // Declared after the manager and the deferred treatments, hence destroyed before them even if
  // TearDown did not reset it.
  std::unique_ptr<TBarreServeursAdministrables> Barre;
  TJeuxCouleurs Jeu{CouleurHex(0xA0C8F0), CouleurHex(0x3060A0), CouleurHex(0x103070), CouleurHex(0x081838), "Essai"};
  // Differs from the four colours of Jeu, so a background taken from the set cannot pass for the
  // selection colour.
  TColor Selection = CouleurHex(0xF0F0F0);
};
}  // namespace barre_serveurs_test
using barre_serveurs_test::BarreServeurs;
using barre_serveurs_test::ListeBarre;
using barre_serveurs_test::PixelBarre;
using barre_serveurs_test::RgbBarre;
using barre_serveurs_test::ServeurBarre;

// Checks the choice made at start: the first server in sorted order if there is one, else the
// list, else nothing. A list next to servers does not take the selection.
TEST_F(BarreServeurs, SelectionAuDemarrage)
{
  struct Cas
  {
    const char* Nom;
    bool Liste;
    std::vector<std::string> Serveurs;
    // "" nothing, "liste", or the server's name.
    std::string Selectionne;
  };
  // "zeta" and "b" are inserted first yet "Alpha" and "A" are expected, which tells the first
  // sorted server from the first inserted one. The case without a list must stay last: the checks
  // after the loop use the bar it leaves.
  const Cas cas[] = {{"ni l'un ni l'autre", false, {}, ""},
                     {"la liste seule", true, {}, "liste"},
                     {"liste et serveurs", true, {"zeta", "Alpha"}, "Alpha"},
                     {"serveurs seuls", false, {"b", "A"}, "A"}};
  for (const Cas& k : cas)
  {
    // A new bar for each case, since a second Initialiser on the same bar has no effect. The
    // assignment destroys the previous bar before its servers are cleared below.
    Barre = std::make_unique<TBarreServeursAdministrables>();
    Barre->resize(110, 600);
    Gestion->Serveurs.clear();
    Gestion->Liste = k.Liste ? NouveauRef<ListeBarre>(FVerrou.get(), FTraitements.get()) : nullptr;
    for (const auto& n : k.Serveurs) AjouterAuGestionnaire(n);
    // Cleared before Initialiser, so what remains was announced by this bar for this case.
    Abonne->Changements.clear();
    Initialiser();
    TCustomControleServeurAdministrable* choisi = Barre->ControleSelectionne();
    if (k.Selectionne.empty())
    {
      EXPECT_EQ(choisi, nullptr) << k.Nom;
      EXPECT_TRUE(Abonne->Changements.empty()) << k.Nom;
      continue;
    }
    ASSERT_NE(choisi, nullptr) << k.Nom;
    if (k.Selectionne == "liste")
      EXPECT_EQ(choisi, Barre->ControleListe()) << k.Nom;
    else
      EXPECT_EQ(choisi->Entite()->Nom(), k.Selectionne) << k.Nom;
    // Told to the manager's subscribers, with the unlock asked.
    ASSERT_FALSE(Abonne->Changements.empty()) << k.Nom;
    // Looks at the last announcement, so earlier ones are tolerated as long as the final one names
    // the selected entity.
    EXPECT_EQ(Abonne->Changements.back().Nouvelle, choisi->Entite()) << k.Nom;
    EXPECT_TRUE(Abonne->Changements.back().Deverrouiller) << k.Nom;
    // Only one selected control.
    int selectionnes = Barre->ControleListe() && Barre->ControleListe()->Selectionne() ? 1 : 0;
    // The list's control is counted apart because ControlesTries holds the servers' controls.
    for (auto* c : Barre->ControlesTries()) selectionnes += c->Selectionne() ? 1 : 0;
    EXPECT_EQ(selectionnes, 1) << k.Nom;
  }
  // Without the list control the first server starts at one fifth of the bar's height.
  ASSERT_EQ(Barre->ControleListe(), nullptr);
  // Uses the bar left by the "serveurs seuls" case: 600 high, so the first control is expected at
  // y = 120.
  EXPECT_EQ(Barre->ControlesTries().front()->y(), Barre->height() / 5);
  // Initialising twice changes nothing.
  Gestion->Serveurs.push_back(Serveur("nouveau"));
  // The manager now has three servers, yet the bar must keep the two controls of its first
  // initialisation.
  Initialiser();
  EXPECT_EQ(Barre->ControlesTries().size(), 2u);
}

TEST_F(BarreServeurs, TriSansEgardALaCasse)
{
  for (const char* n : {"delta", "Charlie", "alpha", "Bravo", "ALPHA2"}) AjouterAuGestionnaire(n);
  Initialiser();
  // A plain byte order would put "ALPHA2", "Bravo" and "Charlie" before "alpha". With case
  // ignored, "alpha" comes before "ALPHA2" because it is its beginning.
  EXPECT_EQ(NomsTries(), (std::vector<std::string>{"alpha", "ALPHA2", "Bravo", "Charlie", "delta"}));
  // Starts below zero so that a first control placed at y = 0 also passes; after that each top
  // must be strictly lower than the one before.
  std::int32_t y = -1;
  for (auto* c : Barre->ControlesTries())
  {
    EXPECT_GT(c->y(), y) << c->LabelLibelle()->Caption();
    y = c->y();
  }
  // A new name shows at once but keeps its place until the bar is laid out again.
  TGestionServeurAdministreSignale* delta = Gestion->GetServeur("id-delta");
  // Only the labels change; the identifier does not, which is why the control is still found under
  // "id-delta".
  delta->SetLibelles("Aaron", "");
  EXPECT_EQ(Barre->GetControle("id-delta")->LabelLibelle()->Caption(), "Aaron");
  EXPECT_EQ(NomsTries().back(), "Aaron");
  // Sorting happens again here: "Aaron" moves from last to first.
  Barre->Reorganiser();
  EXPECT_EQ(NomsTries().front(), "Aaron");
}

TEST_F(BarreServeurs, FlechesQuandLesControlesNeTiennentPas)
{
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) AjouterAuGestionnaire(n);
  Barre->resize(110, 1000);
  Barre->show();
  Initialiser();
  // isVisibleTo tells whether the arrow would show if the bar itself were shown, so the answer
  // does not depend on the window's state.
  EXPECT_FALSE(Barre->FlecheHaut()->isVisibleTo(Barre.get()));
  EXPECT_FALSE(Barre->FlecheBas()->isVisibleTo(Barre.get()));
  // Measured on a real control instead of assumed. If h were 100, the bar below would be 200 + 300
  // + 40 = 540 high, its own fifth 108, leaving 432 where six controls need 600.
  const std::int32_t h = Barre->ControlesTries().front()->height();
  // Room for about three controls below the first fifth.
  Barre->resize(110, 1000 / 5 + 3 * h + 40);
  // Names of one letter make the result easy to read: its length is the number of controls shown,
  // its first and last letters are the ends of the visible range.
  auto visibles = [&] {
    std::string r;
    for (auto* c : Barre->ControlesTries())
      if (c->isVisibleTo(Barre.get())) r += c->LabelLibelle()->Caption();
    return r;
  };
  ASSERT_TRUE(Barre->FlecheHaut()->isVisibleTo(Barre.get()));
  ASSERT_TRUE(Barre->FlecheBas()->isVisibleTo(Barre.get()));
  // At an end of the list the arrow stays visible but disabled; both disappear when everything
  // fits.
  EXPECT_FALSE(Barre->FlecheHaut()->isEnabled());
  EXPECT_TRUE(Barre->FlecheBas()->isEnabled());
  const std::string debut = visibles();
  ASSERT_FALSE(debut.empty());
  EXPECT_EQ(debut.front(), 'a');
  EXPECT_LT(debut.size(), 6u);
  // Scrolling down hides the first controls one at a time.
  Barre->SurClicFleche(Barre->FlecheBas());
  // PremierVisible is the index of the first control shown in sorted order, so one click moves it
  // from 0 to 1 and "b" comes first.
  EXPECT_EQ(Barre->PremierVisible(), 1);
  EXPECT_EQ(visibles().front(), 'b');
  EXPECT_TRUE(Barre->FlecheHaut()->isEnabled());
  while (Barre->FlecheBas()->isEnabled()) Barre->SurClicFleche(Barre->FlecheBas());
  // The loop above ends when the down arrow becomes disabled, which must happen with the last
  // control in view.
  EXPECT_EQ(visibles().back(), 'f');
  Barre->SurClicFleche(Barre->FlecheHaut());
  // One step back pushes "f" out again, so scrolling had stopped at the first position where it
  // fitted, without leaving empty room below.
  EXPECT_NE(visibles().back(), 'f');
  // Everything fits again: back to the top, no arrows.
  Barre->resize(110, 2000);
  // Resizing alone resets the scroll position; without that, the first controls would stay hidden
  // with no arrow to bring them back.
  EXPECT_EQ(Barre->PremierVisible(), 0);
  EXPECT_EQ(visibles(), "abcdef");
  EXPECT_FALSE(Barre->FlecheHaut()->isVisibleTo(Barre.get()));
}

TEST_F(BarreServeurs, LigneDEtatEtApparence)
{
  auto s = AjouterAuGestionnaire("relais");
  Initialiser();
  Barre->show();
  TControleServeurAdministrable* c = Barre->GetControle("id-relais");
  ASSERT_NE(c, nullptr);
  struct Cas
  {
    bool Local;
    std::uint8_t Etat;
    const char* Texte;
    bool Diode;
    QRgb Couleur;
  };
  // Expected text, presence of the diode and colour of its centre. A server that is switched off
  // has no diode, so its colour is not looked at.
  const Cas cas[] = {{true, ESA_EnService, "En service", true, qRgb(30, 170, 60)},
                     {true, ESA_Arrete, "Arrêté", true, qRgb(215, 30, 40)},
                     {true, ESA_Eteint, "Éteint", false, 0},
                     {false, ESA_Eteint, "Inaccessible", false, 0}};
  for (const Cas& k : cas)
  {
    s->Etat = k.Etat;
    // The control hears of the state through the server's subscribers; the main window
    // also refreshes it by identifier.
    Barre->ActualiserServeur(s->Identifiant());
    if (!k.Local) continue;
    EXPECT_EQ(c->LabelEtat()->Caption(), k.Texte) << k.Texte;
    // The state text is never cut in a bar of ordinary width.
    const QFontMetrics mesure(c->LabelEtat()->font());
    // elidedText returns its argument unchanged when it fits the given width, so equality means
    // that no ellipsis is needed.
    EXPECT_EQ(mesure.elidedText(c->LabelEtat()->text(), Qt::ElideRight, c->LabelEtat()->width()), c->LabelEtat()->text()) << k.Texte;
    EXPECT_EQ(c->Diode()->isVisibleTo(c), k.Diode) << k.Texte;
    if (!k.Diode)
    {
      // Hiding the diode is not enough: with its width kept, the text would be centred as if the
      // diode were still beside it.
      EXPECT_EQ(c->Diode()->width(), 0) << k.Texte;
      continue;
    }
    // The diode's centre has its colour; diode and text are centred together.
    const QRect d = c->Diode()->geometry();
    EXPECT_EQ(PixelBarre(c, d.topLeft() + QPoint(7, 7)), k.Couleur & 0xFFFFFF) << k.Texte;
    const int gauche = d.left(), droite = c->LabelEtat()->geometry().right();
    // Compares the free space on both sides. QRect::right is the last column inside, hence the "-
    // 1": with a width of 110, a left edge at 20 and a right edge at 89, both margins are 20. Up
    // to 8 pixels of difference are accepted.
    EXPECT_LE(std::abs((c->width() - 1 - droite) - gauche), 8) << k.Texte;
  }
  // A remote server that does not answer says so.
  auto distant = Serveur("loin", false, ESA_Eteint);
  // The server is not in the manager's vector; the notice alone creates its control and selects
  // it, which the checks on appearance below depend on.
  Declencheur().SurAjoutServeur(distant.get());
  EXPECT_EQ(Barre->GetControle("id-loin")->LabelEtat()->Caption(), "Inaccessible");
  // An unknown identifier is ignored.
  Barre->ActualiserServeur("id-inconnu");

  // Selected: the selection colour behind black bold text; otherwise the bar's colour and white.
  TControleServeurAdministrable* loin = Barre->GetControle("id-loin");
  ASSERT_TRUE(loin->Selectionne());
  ASSERT_FALSE(c->Selectionne());
  // A point near the corner shows the background, not the text or the picture.
  EXPECT_EQ(PixelBarre(loin, QPoint(2, 2)), RgbBarre(Selection));
  EXPECT_EQ(PixelBarre(c, QPoint(2, 2)), RgbBarre(Barre->CouleurFond()));
  EXPECT_TRUE(loin->LabelLibelle()->font().bold());
  EXPECT_FALSE(c->LabelLibelle()->font().bold());
  EXPECT_EQ(c->toolTip().toStdString(), s->GetInfoBulle());
}

TEST_F(BarreServeurs, ClicsEtNotificationsDuGestionnaire)
{
  auto a = AjouterAuGestionnaire("a");
  auto b = AjouterAuGestionnaire("b");
  Initialiser();
  Barre->show();
  TControleServeurAdministrable* ca = Barre->GetControle("id-a");
  TControleServeurAdministrable* cb = Barre->GetControle("id-b");
  // "a" sorts first, so it holds the selection at start and the click on "b" below is a real
  // change.
  ASSERT_TRUE(ca->Selectionne());
  // Drops what the initialisation announced, so that the count after the click concerns the click
  // alone.
  Abonne->Changements.clear();
  // A click on the picture counts as a click on the control, and tells the subscribers.
  QTest::mouseClick(cb->Image(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(cb->Selectionne());
  EXPECT_FALSE(ca->Selectionne());
  ASSERT_EQ(Abonne->Changements.size(), 1u);
  EXPECT_EQ(Abonne->Changements[0].Ancienne, a.get());
  EXPECT_EQ(Abonne->Changements[0].Nouvelle, b.get());
  // The selected control's click does nothing.
  QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Abonne->Changements.size(), 1u);

  // The manager's change of current server selects without telling anybody again.
  Abonne->Changements.clear();
  // This call reaches the recorder as well as the bar. One entry is therefore the notice itself; a
  // second would mean that the bar had announced the change again.
  Declencheur().SurChangementServeurActif(b.get(), a.get(), false);
  EXPECT_TRUE(ca->Selectionne());
  EXPECT_EQ(Abonne->Changements.size(), 1u);  // the manager's own call only

  // An addition selects the new server and tells it; a removal frees its control.
  auto n = Serveur("nouveau");
  Abonne->Changements.clear();
  Declencheur().SurAjoutServeur(n.get());
  ASSERT_NE(Barre->GetControle("id-nouveau"), nullptr);
  EXPECT_TRUE(Barre->GetControle("id-nouveau")->Selectionne());
  ASSERT_EQ(Abonne->Changements.size(), 1u);
  EXPECT_EQ(Abonne->Changements[0].Nouvelle, n.get());
  // The control subscribes to its server once. The count falling back to 0 after the removal shows
  // that no subscription to a destroyed control remains; n keeps the server alive so that it can
  // be read.
  EXPECT_EQ(n->AbonnesGestion().Nombre(), 1u);
  Declencheur().SurSuppressionServeur(n.get());
  EXPECT_EQ(Barre->GetControle("id-nouveau"), nullptr);
  EXPECT_EQ(n->AbonnesGestion().Nombre(), 0u);
  EXPECT_EQ(Barre->ControlesTries().size(), 2u);
  // Removing what the bar does not show is ignored.
  Declencheur().SurSuppressionServeur(n.get());
  // A server freed without notice (the manager emptied at the end) is forgotten.
  auto fugace = Serveur("fugace");
  Declencheur().SurAjoutServeur(fugace.get());
  // Gives up the test's reference while the bar still has the control; destroying the bar next
  // must not go through the freed server.
  fugace = nullptr;
  Barre.reset();
}

TEST_F(BarreServeurs, MenuContextuel)
{
  // Replaces the execution of commands, so no real service is queried: whatever is asked, the
  // answer describes a unit that is loaded but inactive, with exit code 0.
  TServiceControlManager::DefinirExecuteurCommande([](const std::vector<std::string>&, std::string& ASortie) {
    ASortie = "LoadState=loaded\nActiveState=inactive\nExecMainStatus=0\n";
    return 0;
  });
  auto local = AjouterAuGestionnaire("local");
  auto distant = AjouterAuGestionnaire("distant", false);
  Initialiser();
  // The tests look at the image's index and at the presence of an icon, so the pixels, left
  // uninitialised, do not matter.
  const QPixmap bouclier(16, 16);
  Barre->DefinirBouclier(&bouclier);
  // A negative index could equal that of an action without image and make the comparison in the
  // loop meaningless.
  ASSERT_GE(Barre->IndexBouclier(), 0);
  struct Cas
  {
    const char* Nom;
    TRef<ServeurBarre> Serveur;
    std::uint8_t Etat;
    std::string Service;
    bool SansModif;
    bool ModifVisible, ModifActif, SupprActif, Bouclier;
  };
  // Renaming is possible while the server is in service or stopped. A remote server can be deleted
  // in both its states; a local one when it is switched off or installed as a service, and the
  // latter brings the shield. In the last row the rename action is hidden, so its ModifActif is
  // not consulted.
  const Cas cas[] = {
      {"local en service", local, ESA_EnService, "", false, true, true, false, false},
      {"local arrêté", local, ESA_Arrete, "", false, true, true, false, false},
      {"local éteint", local, ESA_Eteint, "", false, true, false, true, false},
      {"local au service installé", local, ESA_ServiceInstalle, "KovalinRelais", false, true, false, true, true},
      {"distant en service", distant, ESA_EnService, "", false, true, true, true, false},
      {"distant injoignable", distant, ESA_Eteint, "", false, true, false, true, false},
      {"libellés cachés", local, ESA_EnService, "", true, false, true, false, false},
  };
  for (const Cas& k : cas)
  {
    // The choice about labels is passed to Initialiser, which acts once per bar, hence a new bar
    // for each row.
    Barre = std::make_unique<TBarreServeursAdministrables>();
    Barre->resize(110, 600);
    Initialiser(k.SansModif);
    Barre->DefinirBouclier(&bouclier);
    k.Serveur->Etat = k.Etat;
    // Set even when empty: the two servers are shared by the rows, and "KovalinRelais" would
    // otherwise remain on the local one for the last row.
    k.Serveur->SetNomServiceWindows(k.Service);
    TControleServeurAdministrable* c = Barre->GetControle(k.Serveur->Identifiant());
    // Called after the state and the service name are set, because it computes the actions from
    // them.
    c->PreparerMenu();
    const QList<QAction*> actions = c->Menu()->actions();
    ASSERT_EQ(actions.size(), 2) << k.Nom;
    EXPECT_EQ(actions[0]->text().toStdString(), "Modifier les libellés ...") << k.Nom;
    EXPECT_EQ(actions[1]->text().toStdString(), "Supprimer") << k.Nom;
    EXPECT_EQ(actions[0]->isVisible(), k.ModifVisible) << k.Nom;
    if (k.ModifVisible)
    {
      EXPECT_EQ(actions[0]->isEnabled(), k.ModifActif) << k.Nom;
    }
    EXPECT_EQ(actions[1]->isEnabled(), k.SupprActif) << k.Nom;
    EXPECT_EQ(c->ActionSupprimer()->ImageIndex() == Barre->IndexBouclier(), k.Bouclier) << k.Nom;
    // The icon is checked after this call; until here the shield was known by its index alone.
    c->Menu()->PreparerImages();
    EXPECT_EQ(!actions[1]->icon().isNull(), k.Bouclier) << k.Nom;
  }

  // "Supprimer" goes through a deferred treatment, never from within the menu.
  local->Etat = ESA_Eteint;
  // Taken from the bar of the last row; the controls of the earlier bars no longer exist.
  TControleServeurAdministrable* c = Barre->GetControle("id-local");
  c->PreparerMenu();
  c->Menu()->actions()[1]->trigger();
  // Still empty right after the click; the identifier appears once Traiter has run the queue.
  EXPECT_TRUE(Gestion->Suppressions.empty());
  Traiter();
  EXPECT_EQ(Gestion->Suppressions, (std::vector<std::string>{"id-local"}));
}
