/*
 * Binds a base to the endpoints it exchanges data through. Lier and Relier pick a copy's publisher
 * with TrouverInterlocuteurPublication, hand it the base's serialisation context and record it on
 * the base; Delier undoes this and withdraws the base from publication. SetBasePubliee works on
 * the publishing side: it keeps FBasePubliee, the single published base, and declares its endpoint
 * and the instantiator's to each other. A copy must have its origin identifier before it is bound,
 * since the search starts from it.
 */
#include "framework/database/net/InstanciateurBase.h"

#include "framework/core/JournalException.h"
#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/peers/Interlocuteur.h"

KV_CLASSE_IMPL(TContexteSerialisationNetBase)
KV_CLASSE_IMPL(TCustomInstanciateurBase)

TContexteSerialisationNetBase::TContexteSerialisationNetBase(TNetBase* ABase, IMemorisationJetonLogin* AMemorisationJeton)
    : FBase(ABase)
{
  // A null AMemorisationJeton leaves the name unregistered instead of binding it to null.
  if (AMemorisationJeton) SetInterface("MemorisationJetonLogin", AMemorisationJeton);
  SetObjet("NetBase", ABase);
}

bool TContexteSerialisationNetBase::TryGetObjet(const std::string& ANom, TObject*& AObjet)
{
  // A block that bears a registered name, such as "NetBase", hides the registered object, since
  // the inherited lookup runs only when no block matches.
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

TRef<IInterlocuteur> TCustomInstanciateurBase::TrouverInterlocuteurPublication(TNetBase* ABase)
{
  // Route is called on the concrete TInterlocuteur. An instantiator endpoint of another class, a
  // base without an endpoint or a null origin leaves routeOrigine empty, so the loop is skipped
  // and the exception raised.
  auto* moi = dynamic_cast<TInterlocuteur*>(InterlocuteurInstanciateur());
  IInterlocuteur* propre = ABase->Interlocuteur();
  const TGUID& origine = ABase->IdOrigine();
  const auto routeOrigine = (moi && propre && !origine.EstNul()) ? moi->Route(origine) : std::nullopt;
  if (routeOrigine)
    for (const auto& c : moi->GetInterlocuteursConnectes())
    {
      // One common bit is enough: masks 6 and 4 share 4, so the endpoint stays a candidate, while
      // 2 and 4 give 0 and it is passed over.
      if ((c->GetFonctions() & propre->GetFonctions()) == 0) continue;
      auto route = moi->Route(c->GetIdInterlocuteurOrig());
      if (!route) route = moi->Route(c->GetIdentifiant());
      if (!route) continue;
      // Through the same channel as the origin; without one, only the origin itself.
      const bool memeRoute = routeOrigine->Intermediaire
                                 ? route->Intermediaire.get() == routeOrigine->Intermediaire.get()
                                 : c->GetIdInterlocuteurOrig() == origine || c->GetIdentifiant() == origine;
      if (memeRoute) return c;
    }
  throw Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve));
}

void TCustomInstanciateurBase::Lier(TNetBase* ABase)
{
  if (ABase->Genre() != 0) return;
  TRef<IInterlocuteur> publication = TrouverInterlocuteurPublication(ABase);
  IInterlocuteur* propre = ABase->Interlocuteur();
  // The search may return the base's own endpoint; a base is not bound to itself.
  if (publication.get() == propre) return;
  // A copy follows one publisher: the previous one no longer reaches its manager.
  if (ABase->InterlocuteurPublication() && ABase->InterlocuteurPublication() != publication.get())
    LacherInterlocuteurPublication(ABase);
  publication->SetContexteSerialisation(ABase->ContexteSerialisation().get());
  // Its services are loaded from the publisher, later: a failure leaves it without them,
  // said in the journal; the next binding tries again.
  if (!publication->EstActif())
    publication->ActiverSansAttendre(&propre->GetGestionnaireCS(), [](std::exception_ptr AErreur) {
      if (!AErreur) return;
      try
      {
        std::rethrow_exception(AErreur);
      }
      catch (const std::exception&)
      {
        JournaliserExceptionCourante("Liaison d'une base à son publieur");
      }
    });
  ABase->DefinirInterlocuteurPublication(publication);
}

void TCustomInstanciateurBase::Relier(TNetBase* ABase)
{
  if (ABase->Genre() != 0) return;
  TRef<IInterlocuteur> publication = TrouverInterlocuteurPublication(ABase);
  if (publication.get() == ABase->Interlocuteur()) return;
  // The old publisher goes before the new one is recorded, because LacherInterlocuteurPublication
  // acts on whichever publisher the base holds at that moment.
  if (ABase->InterlocuteurPublication() && ABase->InterlocuteurPublication() != publication.get())
    LacherInterlocuteurPublication(ABase);
  publication->SetContexteSerialisation(ABase->ContexteSerialisation().get());
  ABase->DefinirInterlocuteurPublication(publication);
}

void TCustomInstanciateurBase::LacherInterlocuteurPublication(TNetBase* ABase)
{
  // The local reference keeps the endpoint alive once the base has dropped it, so that it can
  // still be deactivated and lose its context.
  TRef<IInterlocuteur> publication(ABase->InterlocuteurPublication());
  if (!publication) return;
  ABase->DefinirInterlocuteurPublication(nullptr);
  if (IInterlocuteur* propre = ABase->Interlocuteur()) publication->Desactiver(&propre->GetGestionnaireCS());
  publication->SetContexteSerialisation(nullptr);
}

void TCustomInstanciateurBase::Delier(TNetBase* ABase)
{
  // FBasePubliee is a borrowed pointer: left set, it would dangle once the base is freed.
  if (ABase == FBasePubliee) SetBasePubliee(nullptr, true);
  LacherInterlocuteurPublication(ABase);
  if (IInterlocuteur* i = ABase->Interlocuteur()) i->SetRoutable(false);
}

void TCustomInstanciateurBase::SetBasePubliee(TNetBase* ABase, bool ANotifier)
{
  if (ABase == FBasePubliee) return;
  // Replacing base A by base B takes two calls, first with nullptr, then with B. Past this line at
  // most one of ABase and FBasePubliee is non-null, so a call either publishes or unpublishes.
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
        // The declaration goes both ways, as does the removal above. When the instantiator's
        // endpoint is not routable nothing is declared, but the context has been set all the same.
        if (moi && moi->EstRoutable())
        {
          moi->DeclarerConnectesA(nouveau);
          nouveau->DeclarerConnectesA(moi);
        }
      }
  }
  if (FBasePubliee) FBasePubliee->DefinirPubliee(false);
  if (ABase) ABase->DefinirPubliee(true);
  // Assigned last, because the steps above still need the previous base to withdraw it.
  FBasePubliee = ABase;
}
