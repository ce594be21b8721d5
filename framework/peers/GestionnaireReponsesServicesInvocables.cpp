/*
 * Keeps a map from exchange number to waiter, filled by EnregistrerAbonne, whose returned number
 * the later calls must carry. A final answer or an exception reaches the waiter's handler and then
 * its Terminer, while a callback reaches the handler alone. Ending calls take the entry out before
 * they call the waiter, so it may register or end exchanges from inside them. The one-call waiter
 * gathers the outcome in FIssue and delivers it from Terminer.
 */
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"

#include <limits>

KV_CLASSE_IMPL(TGestionnaireReponsesServicesInvocables)
KV_CLASSE_IMPL(TAbonneReponseServiceInvocable)

std::int32_t TGestionnaireReponsesServicesInvocables::EnregistrerAbonne(IAbonneReponseServiceInvocable* AAbonne,
                                                                        const TGUID& AIdCible)
{
  // Tested before the addition, which would overflow at 2147483647. Restarting from 0 gives 1, as
  // Terminer reads 0 as all waiters.
  if (FDernier == std::numeric_limits<std::int32_t>::max()) FDernier = 0;
  const std::int32_t id = FDernier + 1;
  // An identifier still pending after a wrap is refused, as a dictionary refuses a duplicate key.
  if (FAbonnes.count(id) != 0) throw EListError(GestionnaireReponses_RS_EchangeEnCours_D, {id});
  // Moved on only after the check: a refused registration leaves the counter as it was, so the
  // next one tries the same number.
  FDernier = id;
  FAbonnes.emplace(id, TAttente{TRef<IAbonneReponseServiceInvocable>(AAbonne), AIdCible});
  return id;
}

bool TGestionnaireReponsesServicesInvocables::AttendDe(std::int32_t AIdEchange, const TGUID& AIdSource)
{
  auto it = FAbonnes.find(AIdEchange);
  return it != FAbonnes.end() && it->second.IdCible == AIdSource;
}

void TGestionnaireReponsesServicesInvocables::TransmettreReponse(std::int32_t AIdEchange, std::int32_t AIndiceMethode,
                                                                 IContexteSerialisation* AContexte,
                                                                 std::span<const std::uint8_t> ADonnees,
                                                                 const TContexteAppel& AAppel)
{
  auto it = FAbonnes.find(AIdEchange);
  if (it == FAbonnes.end()) return;
  if (AIndiceMethode != -1)
  {
    // A callback: the waiter stays registered.
    TRef<IAbonneReponseServiceInvocable> abonne = it->second.Abonne;
    // The local reference keeps the waiter alive even if this call ends the exchange and erases
    // its entry.
    abonne->TraiterReponse(AIndiceMethode, AContexte, ADonnees, AAppel);
    return;
  }
  TRef<IAbonneReponseServiceInvocable> abonne = std::move(it->second.Abonne);
  FAbonnes.erase(it);
  abonne->TraiterReponse(AIndiceMethode, AContexte, ADonnees, AAppel);
  abonne->Terminer(false, std::string());
}

void TGestionnaireReponsesServicesInvocables::TransmettreException(std::int32_t AIdEchange, std::unique_ptr<Exception> AException)
{
  auto it = FAbonnes.find(AIdEchange);
  if (it == FAbonnes.end()) return;  // the exception goes with AException
  TRef<IAbonneReponseServiceInvocable> abonne = std::move(it->second.Abonne);
  FAbonnes.erase(it);
  abonne->TraiterException(std::move(AException));
  abonne->Terminer(false, std::string());
}

void TGestionnaireReponsesServicesInvocables::Terminer(std::int32_t AIdEchange, bool AInterrompu, const std::string& AMessage)
{
  if (AIdEchange != 0)
  {
    auto it = FAbonnes.find(AIdEchange);
    if (it == FAbonnes.end()) return;
    TRef<IAbonneReponseServiceInvocable> abonne = std::move(it->second.Abonne);
    FAbonnes.erase(it);
    abonne->Terminer(AInterrompu, AMessage);
    return;
  }
  std::unordered_map<std::int32_t, TAttente> tous;
  // The loop walks a local map, so waiters may change FAbonnes meanwhile; an exchange registered
  // during the loop is not ended by it.
  tous.swap(FAbonnes);
  for (auto& [id, attente] : tous) attente.Abonne->Terminer(AInterrompu, AMessage);
}

// ---------------------------------------------------------------------------

void TAbonneReponseServiceInvocable::TraiterReponse(std::int32_t, IContexteSerialisation*, std::span<const std::uint8_t> ADonnees,
                                                    const TContexteAppel&)
{
  FIssue.Reponse.assign(ADonnees.begin(), ADonnees.end());
}

void TAbonneReponseServiceInvocable::TraiterException(std::unique_ptr<Exception> AException)
{
  if (AException) FIssue.Erreur = ExceptionDe(*AException);
}

void TAbonneReponseServiceInvocable::Terminer(bool AInterrompu, const std::string& AMessage)
{
  if (FTermine) return;
  FTermine = true;
  // An exception already received wins over the interruption message.
  if (AInterrompu && !FIssue.Erreur) FIssue.Erreur = ExceptionDe(Exception(AMessage));
  if (!FLivrer) return;
  // Holds this object while livrer runs, since that function may release the last other reference.
  TRef<TAbonneReponseServiceInvocable> garde(this);
  std::function<void(TIssueEchange)> livrer = std::move(FLivrer);
  FLivrer = nullptr;
  livrer(std::move(FIssue));
}
