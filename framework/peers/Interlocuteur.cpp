#include "framework/peers/Interlocuteur.h"

#include <algorithm>

#include "framework/core/Format.h"

KV_CLASSE_IMPL(TInterlocuteur)
KV_CLASSE_IMPL_CREABLE(EExceptionMauvaisFormatInfoRoutage, &KvCreerException<EExceptionMauvaisFormatInfoRoutage>)
KV_CLASSE_IMPL_CREABLE(ERoutageImpossible, &KvCreerException<ERoutageImpossible>)

TInterlocuteur::TInterlocuteur(std::uint32_t AAttributs, IInterface*, std::string ADocumentIdentite, bool ADrapeau,
                               const TGUID* AId)
    : TObjetInterfacable(true),
      FAttributs(AAttributs),
      FDocumentIdentite(std::move(ADocumentIdentite)),
      FDrapeau(ADrapeau),
      FId(AId ? *AId : TKVFactoryGUID::NouveauGUID())
{
}

bool TInterlocuteur::Connu(IIntermediaire* AIntermediaire) const { return FConnus.count(AIntermediaire) != 0; }

void TInterlocuteur::AjouterIntermediaire(IIntermediaire* AIntermediaire)
{
  if (!AIntermediaire || !FConnus.insert(AIntermediaire).second) return;
  FIntermediaires.emplace_back(AIntermediaire);
}

std::vector<TGUID> TInterlocuteur::ExtremitesAtteintesPar(IIntermediaire* AIntermediaire)
{
  std::vector<TGUID> r;
  for (const auto& [id, i] : FRoutes)
    if (i == AIntermediaire) r.push_back(id);
  return r;
}

void TInterlocuteur::SupprimerIntermediaire(IIntermediaire* AIntermediaire, const std::vector<TGUID>&)
{
  std::erase_if(FRoutes, [&](const auto& R) { return R.second == AIntermediaire; });
  if (FRouteParDefaut == AIntermediaire) FRouteParDefaut = nullptr;
  // The last reference may be this one: the intermediary goes only after the erase.
  TRef<IIntermediaire> garde(AIntermediaire);
  FConnus.erase(AIntermediaire);
  std::erase_if(FIntermediaires, [&](const TRef<IIntermediaire>& I) { return I.get() == AIntermediaire; });
}

void TInterlocuteur::Transmettre(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible,
                                 std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets)
{
  if (AIdSource.EstNul() || AIdCible.EstNul()) throw EExceptionMauvaisFormatInfoRoutage(LoadResString(Interlocuteur_RS_SourceNulle));
  if (AOrigine && Connu(AOrigine))
  {
    // A source keeps the route it first came by while that intermediary lives: another
    // connection claiming the same identifier would otherwise receive its answers.
    auto [route, nouvelle] = FRoutes.try_emplace(AIdSource, AOrigine);
    if (!nouvelle && route->second != AOrigine)
      throw EExceptionMauvaisFormatInfoRoutage(
          Format(LoadResString(Interlocuteur_RS_SourceDejaRoutee_S), {AIdSource.ToString()}));
  }
  if (AIdCible == FId)
  {
    if (FSurMessage) FSurMessage(AIdSource, AIdEchange, AFlags, AOctets);
    return;
  }
  auto it = FRoutes.find(AIdCible);
  IIntermediaire* suivant = it != FRoutes.end() ? it->second : FRouteParDefaut;
  if (!suivant || suivant == AOrigine)
    throw ERoutageImpossible(Format(LoadResString(Interlocuteur_RS_RoutageImpossible_S), {AIdCible.ToString()}));
  TRef<IIntermediaire> route(suivant);
  route->Transmettre(this, AIdSource, AIdCible, AIdEchange, AFlags, AOctets);
}
