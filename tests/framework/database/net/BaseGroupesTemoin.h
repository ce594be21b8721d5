// A base of one table of groups on the real base file, shared by the tests of the base
// object over its file and of the base instantiator.
#pragma once

#include <memory>
#include <vector>

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/InstanciateurBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/database/net/NetBase.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"

namespace bft
{
// Builds a base holding one table of groups, together with the objects that let it be written to a
// file and read back. The raw base creates its table through CreerTables and keeps a plain pointer
// to it. The net base then wraps that table in a net table named "groupes" when it registers its
// data, so the raw base has to be built first, or the pointer passed on would still be null. The
// instantiator supplies the file, session, serialisation context and formatter list, while the
// personalisation answers for the program's version, product and country.
class TBaseXiGroupes : public TBaseXi
{
public:
  void CreerTables() override
  {
    auto groupes = std::make_unique<tcs::TTableGroupes>();
    // The pointer is taken before the move, which leaves the local holder empty; the base then
    // owns the table and Groupes only refers to it.
    Groupes = groupes.get();
    AjouterTable(std::move(groupes));
  }
  tcs::TTableGroupes* Groupes = nullptr;
};

class TNetBaseGroupes : public TNetBase
{
public:
  using TNetBase::TNetBase;

protected:
  void EnregistrerNetDonneesCorps() override
  {
    // The cast is unchecked, so this net base may only be built over a TBaseXiGroupes.
    auto* bx = static_cast<TBaseXiGroupes*>(BaseXi());
    EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(Nouveau<TNetGroupes>(
        static_cast<IBaseFichierNet*>(this), bx->Groupes, "groupes", std::vector<std::uint32_t>{1}, TypeInfosArticle{})));
  }
};

// The program's personalisation and an instantiator of bases on the real file (".kvb").
class TPersonnalisationFichier : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationFichier, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  TPersonnalisationFichier() : TObjetInterfacable(true) {}
  TypeVersion VersionProgramme() override { return {3, 1, 0, 0}; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_ServeurDonnees; }
  TypePaysDistribution PaysDistribution() override { return BELGIQUE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }
};

class TInstanciateurFichier : public TObjetInterfacable, public virtual IPersonnalisationNetBase
{
  KV_CLASSE(TInstanciateurFichier, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationNetBase)
  TInstanciateurFichier() : TObjetInterfacable(true) {}
  // Created once per instantiator and handed to each formatter list, so lists made at different
  // moments share the same object.
  TRef<bft::TAsymFixe> Asym = NouveauRef<bft::TAsymFixe>();

  // Blocks found by name, as commands name their target.
  TRef<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override
  {
    return NouveauRef<TContexteSerialisationNetBase>(ABase, nullptr);
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() override { return {GOF_LectureEcriture}; }
  TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                IControleBase* AControle) override
  {
    // The session receives the raw base behind the net base, not the net base itself.
    return NouveauRef<TNetSessionDeTravail>(ABase->BaseXi(), AGestionnaire, AControle);
  }
  TRef<IApplicateurPatchs> AppliquerPatchs(TNetBase*) override { return {}; }
  void RendreRoutable(TNetBase*) override {}
  void Lier(TNetBase*) override {}
  void Delier(TNetBase*) override {}
  void AvantFermeture(TNetBase*, bool, bool) override {}
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    // The one test format serves both as the separate argument and as the list's single entry.
    return NouveauRef<TListeNetFormatterClassFixe>(Asym, bft::TFormatTest::Instance(),
                                                   std::vector<TNetFormatterClass>{bft::TFormatTest::Instance()});
  }
  TRef<IInterface> CreerVerification(TBaseXi*) override { return {}; }
  bool GestionPersonnalisee() override { return true; }
  void ApresEnteteLu(TNetBase*) override {}
  TRef<IAbonneEnvoiPartiel> AbonneEnvoiPartiel() override { return {}; }
  void Relier(TNetBase*) override {}
};
}  // namespace bft
