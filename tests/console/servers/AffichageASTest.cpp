// The administration screens' engine: which display the vertical strip announces, the
// unlock asked on the user's choice only, the re-selection that rebuilds a screen, the
// pictures cut from one strip and the drawing of the tabs (probes on a real strip).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/servers/AffichageAS.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/errors/TraitementDiffere.h"
#include "platform/gui/BoucleQt.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

using namespace serveurs_essai;

namespace affichage_as_test
{
// An entity whose unlock the test answers.
class EntiteEssai : public TEntiteAdministrable
{
public:
  using TEntiteAdministrable::TEntiteAdministrable;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  void Verrouiller(bool AVerrouiller) override { SetVerrouilleInterne(AVerrouiller); }
  std::uint8_t GenreEntite() override { return GEA_ServeurLocal; }
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    ++DemandesDeverrouillage;
    if (Verrouille() && AccepterDeverrouillage) Verrouiller(false);
    if (ASuite) ASuite(!Verrouille());
  }
  bool AccepterDeverrouillage = false;
  int DemandesDeverrouillage = 0;
};

class InstanciateurEssai : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override
  {
    auto* frame = new TKVSkinFrame(AOwner);
    Frames.push_back(frame);
    return frame;
  }
  std::vector<TKVSkinFrame*> Frames;
};

QRgb PixelOnglet(QWidget* AWidget, int AX, int AY) { return AWidget->grab().toImage().pixel(AX, AY); }
QRgb RgbOnglet(TColor ACouleur) { return EnQColor(ACouleur).rgb(); }

class AffichageAS : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Entite = NouveauRef<EntiteEssai>(FVerrou.get(), FTraitements.get(), "I", "I64");
    DefinirBouclePrincipale(Boucle.get());
    Strip = std::make_unique<TKVControleCollectionAffichageAS>();
    Entite->SetControleCollection(Strip.get());
    Strip->resize(180, 400);
    Strip->SetJeuCouleurs(Jeu);
    Strip->SetSurChangementAffichage([this](TKVControleCollectionAffichageAS* AStrip, TAffichageAS* AAffichage) {
      EXPECT_EQ(AStrip, Strip.get());
      Annonces.push_back(AAffichage);
      // As the main window does: a new screen from the display's instanciator.
      if (AAffichage && AAffichage->Instanciateur()) delete AAffichage->Instanciateur()->Instancier(nullptr);
    });
  }
  void TearDown() override
  {
    Entite->SetControleCollection(nullptr);
    Strip.reset();
    Collection.reset();
    DefinirBouclePrincipale(nullptr);
  }
  TOngletAS* Onglet(const std::string& AId, TRef<InstanciateurEssai>* AInstanciateur = nullptr)
  {
    auto* o = new TOngletAS(Collection.get(), AId, Entite.get());
    o->SetCaption(AId);
    if (AInstanciateur)
    {
      *AInstanciateur = NouveauRef<InstanciateurEssai>(Entite.get());
      o->SetInstanciateur(AInstanciateur->get());
    }
    return o;
  }
  TGraphicTab* Tab(TObjetAffichage* AObjet) { return Strip->GetOngletDeObjet(AObjet); }
  void Cliquer(TObjetAffichage* AObjet) { QTest::mouseClick(Tab(AObjet), Qt::LeftButton, {}, QPoint(20, 10)); }

  std::unique_ptr<IBoucleEvenements> Boucle = CreerBoucleQt();
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<EntiteEssai> Entite;
  std::unique_ptr<TCollectionAffichage> Collection = std::make_unique<TCollectionAffichage>();
  std::unique_ptr<TKVControleCollectionAffichageAS> Strip;
  std::vector<TAffichageAS*> Annonces;
  TJeuxCouleurs Jeu{CouleurHex(0xA0C8F0), CouleurHex(0x5080C0), CouleurHex(0x103070), CouleurHex(0x081838), "Essai"};
};
}  // namespace affichage_as_test
using affichage_as_test::AffichageAS;
using affichage_as_test::InstanciateurEssai;
using affichage_as_test::PixelOnglet;
using affichage_as_test::RgbOnglet;

TEST_F(AffichageAS, LaBandeAnnonceLAffichageAMontrer)
{
  // Tab A: no sub-object; B: sub-objects, the second current; C: sub-objects all hidden;
  // D: no instanciator (its caption only).
  TRef<InstanciateurEssai> ia, ib1, ib2;
  TOngletAS* a = Onglet("A", &ia);
  TOngletAS* b = Onglet("B");
  auto* b1 = new TAffichageAS(b->SousCollection(), "B1", Entite.get());
  auto* b2 = new TAffichageAS(b->SousCollection(), "B2", Entite.get());
  ib1 = NouveauRef<InstanciateurEssai>(Entite.get());
  ib2 = NouveauRef<InstanciateurEssai>(Entite.get());
  b1->SetInstanciateur(ib1.get());
  b2->SetInstanciateur(ib2.get());
  b->SousCollection()->SetObjetAffichageCourant(b2);
  TOngletAS* c = Onglet("C");
  auto* c1 = new TAffichageAS(c->SousCollection(), "C1", Entite.get());
  TSetupObjetAffichage::SetVisible(c1, false);
  TOngletAS* d = Onglet("D");
  Collection->SetObjetAffichageCourant(a);
  Strip->SetCollection(Collection.get());
  // Given a collection, the strip shows its first tab at once.
  ASSERT_EQ(Annonces.size(), 1u);
  EXPECT_EQ(Annonces[0], a);

  struct Cas
  {
    TOngletAS* Clic;
    TAffichageAS* Annonce;
  };
  const Cas cas[] = {{b, b2}, {c, c}, {d, d}, {a, a}};
  for (const Cas& k : cas)
  {
    Annonces.clear();
    Cliquer(k.Clic);
    ASSERT_EQ(Annonces.size(), 1u) << k.Clic->Identifiant();
    EXPECT_EQ(Annonces[0], k.Annonce) << k.Clic->Identifiant();
    EXPECT_TRUE(k.Clic->EstCourant()) << k.Clic->Identifiant();
  }
  EXPECT_EQ(d->Instanciateur(), nullptr);
  EXPECT_EQ(ib2->Frames.size(), 1u);
  EXPECT_TRUE(ib1->Frames.empty());
  // Tabs are stacked from the top in the collection's order, as wide as the strip.
  std::int32_t y = 0;
  for (TOngletAS* o : {a, b, c, d})
  {
    TGraphicTab* t = Tab(o);
    EXPECT_EQ(t->y(), y) << o->Identifiant();
    EXPECT_EQ(t->width(), Strip->width());
    EXPECT_GE(t->height(), 40);
    y += t->height();
  }
}

TEST_F(AffichageAS, CliquerLOngletCourantReconstruitSonEcran)
{
  TRef<InstanciateurEssai> ia, ib;
  TOngletAS* a = Onglet("A", &ia);
  Onglet("B", &ib);
  Collection->SetObjetAffichageCourant(a);
  Strip->SetCollection(Collection.get());
  ASSERT_EQ(ia->Frames.size(), 1u);
  Cliquer(a);
  Cliquer(a);
  EXPECT_EQ(ia->Frames.size(), 3u);
  EXPECT_TRUE(ib->Frames.empty());
}

TEST_F(AffichageAS, LeChoixDeLUtilisateurDemandeDeDeverrouiller)
{
  TRef<InstanciateurEssai> ia, ib;
  TOngletAS* a = Onglet("A", &ia);
  TOngletAS* b = Onglet("B", &ib);
  Collection->SetObjetAffichageCourant(a);
  Strip->SetCollection(Collection.get());
  Entite->Verrouiller(true);
  struct Cas
  {
    bool Accepter;
    TOngletAS* Courant;
    std::size_t Ecrans;
  };
  // Refused: the previous tab stays current and no screen is built; accepted: B's.
  const Cas cas[] = {{false, a, 0}, {true, b, 1}};
  for (const Cas& k : cas)
  {
    Annonces.clear();
    const int demandes = Entite->DemandesDeverrouillage;
    Entite->AccepterDeverrouillage = k.Accepter;
    Cliquer(b);
    // The unlock answers later; the tab follows then.
    EXPECT_TRUE(a->EstCourant()) << k.Accepter;
    QApplication::processEvents();
    EXPECT_GT(Entite->DemandesDeverrouillage, demandes) << k.Accepter;
    EXPECT_TRUE(k.Courant->EstCourant()) << k.Accepter;
    EXPECT_EQ(ib->Frames.size(), k.Ecrans) << k.Accepter;
    EXPECT_EQ(Annonces.size(), k.Ecrans) << k.Accepter;
  }
  // The program's own switch asks nothing, locked or not.
  Entite->Verrouiller(true);
  const int demandes = Entite->DemandesDeverrouillage;
  ASSERT_NE(Strip->AllerA("A", false), nullptr);
  EXPECT_TRUE(a->EstCourant());
  EXPECT_EQ(Entite->DemandesDeverrouillage, demandes);
}

TEST_F(AffichageAS, ImagesDecoupeesDansUneBande)
{
  TOngletAS* a = Onglet("A");
  a->ChargerImages("OngletEssaiAS");
  ASSERT_NE(a->ImageNormale(), nullptr);
  struct Cas
  {
    const TKVPngImage* Image;
    QRgb Couleur;
  };
  const Cas cas[] = {{a->ImageNormale(), qRgb(200, 0, 0)}, {a->ImageInactive(), qRgb(0, 160, 0)}, {a->ImageSelectionnee(), qRgb(0, 0, 200)}};
  for (const Cas& k : cas)
  {
    EXPECT_EQ(k.Image->Width(), 24);
    EXPECT_EQ(k.Image->Height(), 24);
    EXPECT_EQ(k.Image->Image().pixel(k.Image->Image().width() / 2, k.Image->Image().height() / 2) & 0xFFFFFF, k.Couleur & 0xFFFFFF);
  }
  // A missing strip gives the loader's placeholder, not an exception.
  TOngletAS* b = Onglet("B");
  b->ChargerImages("PasDeTelleImage");
  ASSERT_NE(b->ImageNormale(), nullptr);
  EXPECT_FALSE(b->ImageNormale()->Empty());
  // An empty name removes them.
  a->ChargerImages("");
  EXPECT_EQ(a->ImageNormale(), nullptr);
  EXPECT_EQ(a->ImageSelectionnee(), nullptr);
}

TEST_F(AffichageAS, DessinDesOnglets)
{
  TOngletAS* a = Onglet("A");
  TOngletAS* b = Onglet("B");
  TOngletAS* c = Onglet("Sans image");
  a->ChargerImages("OngletEssaiAS");
  b->ChargerImages("OngletEssaiAS");
  Collection->SetObjetAffichageCourant(a);
  Strip->SetCollection(Collection.get());
  Strip->show();
  ASSERT_TRUE(a->EstCourant());
  TGraphicTab* ta = Tab(a);
  TGraphicTab* tb = Tab(b);
  const int droite = ta->width() - 3;
  const int milieu = ta->height() / 2;
  struct Cas
  {
    const char* Nom;
    TGraphicTab* Onglet;
    QRgb Fond;
    QRgb Image;
  };
  // Current: the set's dark shade and the selected picture; other: neutral, normal picture.
  const Cas cas[] = {{"courant", ta, RgbOnglet(Jeu.CouleurFoncee), qRgb(0, 0, 200)},
                     {"autre", tb, RgbOnglet(CouleurFondNeutre()), qRgb(200, 0, 0)}};
  for (const Cas& k : cas)
  {
    EXPECT_EQ(PixelOnglet(k.Onglet, droite, 2) & 0xFFFFFF, k.Fond & 0xFFFFFF) << k.Nom;
    EXPECT_EQ(PixelOnglet(k.Onglet, 10, milieu) & 0xFFFFFF, k.Image & 0xFFFFFF) << k.Nom;
  }
  // The current tab's left corners are rounded: the corner pixel stays neutral.
  EXPECT_EQ(PixelOnglet(ta, 0, 0) & 0xFFFFFF, RgbOnglet(CouleurFondNeutre()) & 0xFFFFFF);
  // Hovered: the light shade and the selected picture.
  tb->Entrer();
  EXPECT_EQ(PixelOnglet(tb, droite, 2) & 0xFFFFFF, RgbOnglet(Jeu.CouleurClaire) & 0xFFFFFF);
  EXPECT_EQ(PixelOnglet(tb, 10, milieu) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFF);
  tb->Quitter();
  // A disabled strip: the inactive picture.
  Strip->setEnabled(false);
  EXPECT_EQ(PixelOnglet(tb, 10, milieu) & 0xFFFFFF, qRgb(0, 160, 0) & 0xFFFFFF);
  Strip->setEnabled(true);

  // The caption starts after the picture (width × 1.1), or at 0 without one.
  auto* ga = static_cast<TGraphicOngletAS*>(ta);
  auto* gc = static_cast<TGraphicOngletAS*>(Tab(c));
  TCanvas canvas(TSansSupport{96});
  EXPECT_EQ(ga->GetRectTexte(canvas).Left, 26);
  EXPECT_EQ(gc->GetRectTexte(canvas).Left, 0);
  EXPECT_EQ(gc->ImageCourante(), nullptr);
  a->ChargerImages("");
  EXPECT_EQ(ga->GetRectTexte(canvas).Left, 0);
}
