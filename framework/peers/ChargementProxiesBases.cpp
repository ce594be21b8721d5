#include "framework/peers/ChargementProxiesBases.h"

#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"

KV_CLASSE_IMPL(TChargementProxiesBase)

void TChargementProxiesBase::ChargerProxies(IAbonneChargementProxies* ADeclencheur)
{
  TRef<IInterlocuteur> i = TryGetInterlocuteurAccessible(FFonctionServeur, FFonctionPublique);
  if (!i)
  {
    if (FObligatoire) throw Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve));
    return;
  }
  if (i->EstActif()) return;
  try
  {
    AvantChargement(i.get());
    i->Activer(nullptr);
    ApresChargement(i.get());
    if (ADeclencheur) ADeclencheur->SurChargementProxies(i);
  }
  catch (const std::exception& e)
  {
    if (ReleverException(e)) throw;
    // A loader that lets its failure go still leaves a trace of it.
    JournaliserExceptionCourante("TChargementProxiesBase.ChargerProxies");
  }
}

TChargementProxiesBases::TChargementProxiesBases(IGestionGlobaleEvenements* AGestionGlobaleEvenements,
                                                 IJournalException* AJournalException)
    : FJournalException(AJournalException), FGestionGlobaleEvenements(AGestionGlobaleEvenements)
{
}

TChargementProxiesBases::~TChargementProxiesBases() = default;

void TChargementProxiesBases::AjouterProxiesACharger(IChargementProxiesBase* AChargement)
{
  FProxiesBasesACharger.emplace_back(AChargement);
}

void TChargementProxiesBases::AjouterProxiesBaseUti()
{
  AjouterProxiesACharger(NouveauRef<TChargementProxiesBase>(8, 4, true).get());
}

void TChargementProxiesBases::AjouterProxiesZororo(bool AObligatoire)
{
  AjouterProxiesACharger(NouveauRef<TChargementProxiesBase>(0x20000, 0x40000, AObligatoire).get());
}

void TChargementProxiesBases::ChargerProxiesBasesEx()
{
  IAbonneChargementProxies* declencheur = nullptr;
  if (FGestionGlobaleEvenements)
    declencheur = &FGestionGlobaleEvenements->GestionnaireInvocateursMultiples()
                       .InvocateurDe<IAbonneChargementProxies>()
                       .Declencheur<IAbonneChargementProxies>();
  try
  {
    const std::vector<TRef<IChargementProxiesBase>> file = FProxiesBasesACharger;
    for (const auto& c : file) c->ChargerProxies(declencheur);
  }
  catch (const std::exception& e)
  {
    if (FJournalException) FJournalException->EnregistrerException(e, "TryChargerProxiesBases");
    throw;
  }
}
