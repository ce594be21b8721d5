// The instantiator of bases with sessions hands the current-session accessor and the
// notifier of session-impacting events to each base it creates.
#include <gtest/gtest.h>

#include "framework/database/net/FichierNetBase.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/security/InstanciateurBaseAvecSession.h"

namespace
{
// Stands for a base of tables with sessions: it keeps what its instantiator gives it.
class TBaseXiSessionEssai : public TBaseXi
{
public:
  // Both pointers are stored exactly as received, with no reference taken, so whoever creates the
  // base must keep the accessor and the notifier alive as long as it reads them.
  TBaseXiSessionEssai(IAccesseurLectureSessionCourante* AAccesseur, INotifieurEventImpactantSession* ANotifieur)
      : Accesseur(AAccesseur), Notifieur(ANotifieur)
  {
  }
  void CreerTables() override {}
  IAccesseurLectureSessionCourante* const Accesseur;
  INotifieurEventImpactantSession* const Notifieur;
};

// Supplies the fixed version, product and country that the TNetBase constructor takes as its last
// argument; no assertion depends on these values.
class TPersonnalisationSession : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationSession, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  TPersonnalisationSession() : TObjetInterfacable(true) {}
  TypeVersion VersionProgramme() override { return {8, 0, 10, 1}; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_Zororo; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }
};

class TInstanciateurSessionEssai : public TInstanciateurBaseAvecSession
{
  KV_CLASSE(TInstanciateurSessionEssai, TInstanciateurBaseAvecSession)
  using TInstanciateurBaseAvecSession::TInstanciateurBaseAvecSession;

  TPaireBase Instancier() override
  {
    TPaireBase p;
    // The two inherited getters are what the test exercises: whatever they return ends up in the
    // public fields, where it can be compared with the constructor arguments.
    p.BaseXi = std::make_unique<TBaseXiSessionEssai>(AccesseurSessionCourante(), NotifieurEventImpactantSession());
    p.BaseXi->Construire();
    // The net base receives a raw pointer to BaseXi, so BaseXi is created and built first, and the
    // pair carries both out together. Passing this as the personalisation is what lets the test
    // find the instantiator again through Instanciateur().
    p.Base.reset(Nouveau<TNetBase>(0, p.BaseXi.get(), 0, TRef<IPersonnalisationNetBase>(this),
                                   NouveauRef<TPersonnalisationSession>()));
    p.Base->Initialiser();
    return p;
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override { return {}; }
  void Lier(TNetBase*) override {}
  void Relier(TNetBase*) override {}
  IInterlocuteur* InterlocuteurInstanciateur() override { return nullptr; }
};
}  // namespace

KV_CLASSE_IMPL(TPersonnalisationSession)
KV_CLASSE_IMPL(TInstanciateurSessionEssai)

TEST(InstanciateurBaseAvecSession, TransmetSessionCouranteEtNotifieur)
{
  // Declared before the pairs, so these objects are destroyed after the bases that point to them.
  auto courante = NouveauRef<TGestionSessionCourante>();
  auto notifieur = NouveauRef<TNotifieurEventImpactantSession>();
  auto jeton = NouveauRef<TMemorisationJetonLogin>(1);
  auto inst = NouveauRef<TInstanciateurSessionEssai>(jeton, nullptr, nullptr, courante, notifieur);
  EXPECT_EQ(inst->MemorisationJeton(), jeton.get());

  TPaireBase p = inst->Instancier();
  // The downcast is unchecked; it holds because Instancier puts a TBaseXiSessionEssai in every
  // pair.
  auto* bx = static_cast<TBaseXiSessionEssai*>(p.BaseXi.get());
  // The cast to the interface makes the comparison one of interface pointers, the type the base
  // stored.
  EXPECT_EQ(bx->Accesseur, static_cast<IAccesseurLectureSessionCourante*>(courante.get()));
  EXPECT_EQ(bx->Notifieur, static_cast<INotifieurEventImpactantSession*>(notifieur.get()));
  EXPECT_EQ(bx->Notifieur->GetInvocateur().get(), notifieur->GetInvocateur().get());
  // Each base of the instantiator gets the same two.
  TPaireBase q = inst->Instancier();
  // The first pair is still alive here, so bx remains valid for the comparison.
  EXPECT_EQ(static_cast<TBaseXiSessionEssai*>(q.BaseXi.get())->Accesseur, bx->Accesseur);
  EXPECT_EQ(p.Base->Instanciateur(), static_cast<IPersonnalisationNetBase*>(inst.get()));
}
