// Subscribers that follow the user base's pairs: one per pair, made at once when the
// events manager finds a base, at the next instantiation otherwise; the end of the read
// heard; deactivated once whichever of the pair goes first; none after the events
// manager goes.
#include <gtest/gtest.h>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "relay/users/EvenementsBaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"

namespace
{
// Filled by both the factory and the subscribers it makes. The fixture owns it, so the counts
// outlive the subscribers that raise them and stay cumulative from one pair to the next.
struct TCompteurs
{
  int Creations = 0, Activations = 0, Desactivations = 0, FinsLecture = 0, Destructions = 0;
};

class TAbonneEssai : public TCustomAbonneEvenementsBaseUtilisateurs
{
  KV_CLASSE(TAbonneEssai, TCustomAbonneEvenementsBaseUtilisateurs)
  TAbonneEssai(TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase, TCompteurs* ACompteurs)
      : TCustomAbonneEvenementsBaseUtilisateurs(ABaseXi, ANetBase), FCompteurs(ACompteurs)
  {
    // Started from this constructor's body, once FCompteurs is set: a virtual call to Activer made
    // while the parent class is being built would not reach the override below.
    Demarrer();
  }
  ~TAbonneEssai() override
  {
    // Ended here for the mirror reason: once this destructor has returned, the overrides of this
    // class are out of reach and a last Activer(false) would go uncounted.
    Terminer();
    ++FCompteurs->Destructions;
  }

protected:
  // Each direction has its own counter, so a second deactivation of the same subscriber shows as 2
  // instead of cancelling out.
  void Activer(bool AActif) override { ++(AActif ? FCompteurs->Activations : FCompteurs->Desactivations); }
  void SurFinLectureBase(TNetBase*, TypeEvenementNetBase) override { ++FCompteurs->FinsLecture; }

private:
  TCompteurs* FCompteurs;
};
KV_CLASSE_IMPL(TAbonneEssai)

class TInstanciateurAbonneEssai : public TCustomInstanciateurAbonneEvenementsBaseUtilisateurs
{
public:
  explicit TInstanciateurAbonneEssai(TCompteurs* ACompteurs) : FCompteurs(ACompteurs) {}

protected:
  TObject* CreerAbonne(TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase) override
  {
    ++FCompteurs->Creations;
    return Nouveau<TAbonneEssai>(ABaseXi, ANetBase, FCompteurs);
  }

private:
  TCompteurs* FCompteurs;
};

class EvenementsBaseUtilisateurs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                                 nullptr, PKV_MIRELTO, 0);
    // The file name is empty and the tests never call OuvrirBase: pairs are just instantiated and
    // freed in memory.
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), &FEvenements,
                                                    nullptr, nullptr, std::string(), false);
  }
  void TearDown() override
  {
    // The subscription goes before the base, as it was built on the manager; reset() does nothing
    // if a test has already dropped it.
    FAbonnements.reset();
    FGestion->LibererBase();
  }
  void Abonner()
  {
    FAbonnements = std::make_unique<TGestionEvenementsBaseUtilisateurs>(TRef<IGestionNetBaseUtilisateurs>(FGestion.get()).get(),
                                                                        NouveauRef<TInstanciateurAbonneEssai>(&C).get());
  }
  // Looks the subscriber up by class among the objects of the current base. Null means either no
  // base or a base without subscriber, so a test must know which of the two it is in.
  TObject* Abonne() const
  {
    TBaseXiUTI* b = FGestion->GetBaseXiUTI();
    return b ? b->ObjetParClasse(TAbonneEssai::ClasseStatique()) : nullptr;
  }

  TCompteurs C;
  // Declared before FGestion, which keeps its address, and therefore destroyed after it.
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  TRef<TGestionBaseUtilisateurs> FGestion;
  std::unique_ptr<TGestionEvenementsBaseUtilisateurs> FAbonnements;
};
}  // namespace

TEST_F(EvenementsBaseUtilisateurs, AbonneDesQuUneBaseExiste)
{
  FGestion->InstancierBase();
  Abonner();
  EXPECT_EQ(C.Creations, 1);
  EXPECT_EQ(C.Activations, 1);
  EXPECT_NE(Abonne(), nullptr);
}

TEST_F(EvenementsBaseUtilisateurs, AbonneALaProchaineInstanciation)
{
  Abonner();
  EXPECT_EQ(C.Creations, 0);
  FGestion->InstancierBase();
  EXPECT_EQ(C.Creations, 1);
  EXPECT_NE(Abonne(), nullptr);

  // The end of the read reaches the subscriber; other events do not.
  auto& net = FGestion->GetNetBaseUTI()->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>();
  net.Invoquer(FGestion->GetNetBaseUTI(), evt_FinLectureBase);
  net.Invoquer(FGestion->GetNetBaseUTI(), evt_FinLectureDonnees);
  EXPECT_EQ(C.FinsLecture, 1);

  // The networked base goes first: deactivated once, then freed with its base object.
  FGestion->LibererBase();
  EXPECT_EQ(C.Desactivations, 1);
  EXPECT_EQ(C.Destructions, 1);

  // A new pair, a new subscriber.
  FGestion->InstancierBase();
  EXPECT_EQ(C.Creations, 2);
  EXPECT_EQ(C.Activations, 2);
}

TEST_F(EvenementsBaseUtilisateurs, LaFinDuGestionnaireRetireSonAbonne)
{
  FGestion->InstancierBase();
  Abonner();
  FAbonnements.reset();
  // The base still exists here, so null really means that the subscriber has left it.
  EXPECT_EQ(Abonne(), nullptr);
  EXPECT_EQ(C.Desactivations, 1);
  EXPECT_EQ(C.Destructions, 1);
  // Frees a base whose subscriber is already gone, then makes a new pair: both counters must stay
  // at 1.
  FGestion->LibererBase();
  FGestion->InstancierBase();
  EXPECT_EQ(C.Creations, 1) << "no longer subscribed to new pairs";
  EXPECT_EQ(C.Desactivations, 1);
}
