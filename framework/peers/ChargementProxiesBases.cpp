/*
 * Loads the proxies of a queue of endpoints one loader after another, without waiting on the main
 * thread. A run copies the queue into ChargerDepuis, which starts the loader at one index and
 * hands it a completion that either moves on to the next index or ends the run. Each loader finds
 * its endpoint, activates it when needed and tells the subscribers. Outcomes travel back as an
 * exception_ptr, null meaning success. A loader added during a run is not part of it, because that
 * run works on its own copy.
 */
#include "framework/peers/ChargementProxiesBases.h"

#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"

KV_SERVICE_IMPL(IAbonneChargementProxies)

KV_CLASSE_IMPL(TChargementProxiesBase)

void TChargementProxiesBase::ChargerProxies(IAbonneChargementProxies* ADeclencheur, TFinChargementProxies AFin)
{
  TRef<IInterlocuteur> i = TryGetInterlocuteurAccessible(FFonctionServeur, FFonctionPublique);
  // An endpoint that is already active counts as success and its subscribers are not told again. A
  // missing one is an error only when the loader is mandatory.
  if (!i || i->EstActif())
  {
    std::exception_ptr e;
    if (!i && FObligatoire) e = std::make_exception_ptr(Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve)));
    PosterCompletionAppel([e, fin = std::move(AFin)] { fin(e); });
    return;
  }
  // Held by the completion, so the loader lives until the activation ends even if the queue has
  // gone.
  TRef<TChargementProxiesBase> moi(this);
  // Decides what AFin receives: the same exception when ReleverException returns true, or null
  // once the failure is journaled, which lets the queue go on.
  const auto echec = [moi](std::exception_ptr AErreur) -> std::exception_ptr {
    try
    {
      std::rethrow_exception(AErreur);
    }
    catch (const std::exception& e)
    {
      if (moi->ReleverException(e)) return AErreur;
      // A loader that lets its failure go still leaves a trace of it.
      JournaliserExceptionCourante("TChargementProxiesBase.ChargerProxies");
    }
    return nullptr;
  };
  try
  {
    AvantChargement(i.get());
  }
  catch (...)
  {
    PosterCompletionAppel([e = echec(std::current_exception()), fin = std::move(AFin)] { fin(e); });
    return;
  }
  i->ActiverSansAttendre(nullptr, [moi, i, echec, declencheur = TRef<IAbonneChargementProxies>(ADeclencheur),
                                   fin = std::move(AFin)](std::exception_ptr AErreur) {
    try
    {
      if (AErreur) std::rethrow_exception(AErreur);
      // An exception from this hook or from a subscriber takes the same path as a failed
      // activation.
      moi->ApresChargement(i.get());
      if (declencheur) declencheur->SurChargementProxies(i);
    }
    catch (...)
    {
      fin(echec(std::current_exception()));
      return;
    }
    // Called outside the try block: if fin itself threw inside it, the catch would call fin a
    // second time.
    fin(nullptr);
  });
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

void TChargementProxiesBases::ChargerProxiesBasesEx(TFinChargementProxies AFin)
{
  ChargerDepuis(0, FProxiesBasesACharger, FGestionGlobaleEvenements, FJournalException, std::move(AFin));
}

void TChargementProxiesBases::ChargerDepuis(std::size_t AIndice, std::vector<TRef<IChargementProxiesBase>> AFile,
                                            TRef<IGestionGlobaleEvenements> AEvenements, TRef<IJournalException> AJournal,
                                            TFinChargementProxies AFin)
{
  if (AIndice >= AFile.size())
  {
    PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
    return;
  }
  IAbonneChargementProxies* declencheur = nullptr;
  if (AEvenements)
    declencheur =
        &AEvenements->GestionnaireInvocateursMultiples().InvocateurDe<IAbonneChargementProxies>().Declencheur<IAbonneChargementProxies>();
  // Taken before AFile is moved into the completion, which also keeps the event manager behind
  // declencheur alive.
  TRef<IChargementProxiesBase> chargement = AFile[AIndice];
  chargement->ChargerProxies(declencheur, [AIndice, file = std::move(AFile), evenements = std::move(AEvenements), journal = AJournal,
                                           fin = std::move(AFin)](std::exception_ptr AErreur) mutable {
    // With two loaders the indices run 0, 1, then 2, which reaches the queue's size and reports
    // success.
    if (!AErreur) return ChargerDepuis(AIndice + 1, std::move(file), std::move(evenements), std::move(journal), std::move(fin));
    if (journal)
      try
      {
        std::rethrow_exception(AErreur);
      }
      catch (const std::exception& e)
      {
        journal->EnregistrerException(e, "TryChargerProxiesBases");
      }
    fin(AErreur);
  });
}
