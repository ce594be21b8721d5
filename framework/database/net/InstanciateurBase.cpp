#include "framework/database/net/InstanciateurBase.h"

#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/peers/Interlocuteur.h"

KV_CLASSE_IMPL(TContexteSerialisationNetBase)
KV_CLASSE_IMPL(TCustomInstanciateurBase)

TContexteSerialisationNetBase::TContexteSerialisationNetBase(TNetBase* ABase, IMemorisationJetonLogin* AMemorisationJeton)
    : FBase(ABase)
{
  if (AMemorisationJeton) SetInterface("MemorisationJetonLogin", AMemorisationJeton);
  SetObjet("NetBase", ABase);
}

bool TContexteSerialisationNetBase::TryGetObjet(const std::string& ANom, TObject*& AObjet)
{
  if (TCustomNetDonnee* d = FBase->NetDonneeParNom(ANom))
  {
    AObjet = d;
    return true;
  }
  return TContexteSerialisation::TryGetObjet(ANom, AObjet);
}

TBaseXi* TContexteSerialisationNetBase::BaseXi() const { return FBase->BaseXi(); }

TCustomInstanciateurBase::TCustomInstanciateurBase(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                                                   TRef<IInformationApplication> AInformationApplication,
                                                   TRef<IInterface> AFournisseur)
    : TObjetInterfacable(true),
      FMemorisationJeton(std::move(AMemorisationJeton)),
      FInformationApplication(std::move(AInformationApplication)),
      FFournisseur(std::move(AFournisseur))
{
}

TCustomInstanciateurBase::~TCustomInstanciateurBase() = default;

TRef<IContexteSerialisation> TCustomInstanciateurBase::CreerContexteSerialisation(TNetBase* ABase)
{
  return NouveauRef<TContexteSerialisationNetBase>(ABase, FMemorisationJeton.get());
}

TRef<ISessionDeTravail> TCustomInstanciateurBase::CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                                         TNetBase* ABase, IControleBase* AControle)
{
  return NouveauRef<TNetSessionDeTravail>(ABase->BaseXi(), AGestionnaire, AControle);
}

void TCustomInstanciateurBase::RendreRoutable(TNetBase* ABase)
{
  if (IInterlocuteur* i = ABase->Interlocuteur()) i->SetRoutable(true);
}

void TCustomInstanciateurBase::Delier(TNetBase* ABase)
{
  if (ABase == FBasePubliee) SetBasePubliee(nullptr, true);
  if (IInterlocuteur* i = ABase->Interlocuteur()) i->SetRoutable(false);
}

void TCustomInstanciateurBase::SetBasePubliee(TNetBase* ABase, bool ANotifier)
{
  if (ABase == FBasePubliee) return;
  if (ABase && FBasePubliee) throw Exception(LoadResString(InstanciateurBase_RS_DeuxBasesPubliees));
  if (ANotifier)
  {
    auto* moi = dynamic_cast<TInterlocuteur*>(InterlocuteurInstanciateur());
    if (FBasePubliee)
      if (auto* ancien = dynamic_cast<TInterlocuteur*>(FBasePubliee->Interlocuteur()))
      {
        ancien->SetContexteSerialisation(nullptr);
        if (moi)
        {
          moi->RetirerConnectesPar(ancien);
          ancien->RetirerConnectesPar(moi);
        }
      }
    if (ABase)
      if (auto* nouveau = dynamic_cast<TInterlocuteur*>(ABase->Interlocuteur()))
      {
        // The copies reach the published base's blocks through its endpoint's context.
        nouveau->SetContexteSerialisation(ABase->ContexteSerialisation().get());
        if (moi && moi->EstRoutable())
        {
          moi->DeclarerConnectesA(nouveau);
          nouveau->DeclarerConnectesA(moi);
        }
      }
  }
  if (FBasePubliee) FBasePubliee->DefinirPubliee(false);
  if (ABase) ABase->DefinirPubliee(true);
  FBasePubliee = ABase;
}
