#include "console/mail/CourrierAssistanceUtile.h"

#include "console/framework/PieceJointeJournalEvenement.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TCourrierAssistancePrepare)
KV_CLASSE_IMPL(TRecueilCourriersAssistance)

TCourrierAssistancePrepare::TCourrierAssistancePrepare(IInformationApplication* AInformationApplication,
                                                       std::string ASujet, std::string ATexte,
                                                       std::vector<TypePieceJointePreparee> APieces)
    : TObjetInterfacable(true), FInformationApplication(AInformationApplication), FSujet(std::move(ASujet)),
      FTexte(std::move(ATexte)), FPieces(std::move(APieces))
{
}

TRef<TCourrierAssistancePrepare> TCourrierAssistanceUtile::Lancer(
    IInformationApplication* AInformationApplication, IExecuteurRequetesHttp*, IAttente*, const std::string& ASujet,
    const std::string& ATexte, const std::vector<TRef<IPieceJointeCourrierAssistance>>& APieces)
{
  std::vector<TypePieceJointePreparee> pieces;
  for (const TRef<IPieceJointeCourrierAssistance>& p : APieces)
  {
    if (!p || !p->EstProposee() || !p->EstDisponible() || !p->GetSelectionnee()) continue;
    TMemoryStream flux;
    if (!p->Ecrire(flux)) continue;
    const auto octets = flux.Octets();
    pieces.push_back({p->GetNomFichier(), p->GetDescription(), std::string(octets.begin(), octets.end())});
  }
  auto courrier = NouveauRef<TCourrierAssistancePrepare>(AInformationApplication, ASujet, ATexte, std::move(pieces));
  TRef<IRecueilCourriersAssistance> recueil;
  if (TSingletonDictionnaireExtensions::TryGetExtension(recueil)) recueil->Recueillir(courrier.get());
  return courrier;
}
