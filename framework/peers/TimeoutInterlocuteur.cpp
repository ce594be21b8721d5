/*
 * Tracks the remote calls awaiting an answer and ends them together when asked or when a deadline
 * passes. The first DebutEchange calls Demarrer, which registers the service and arms the timer;
 * the FinEchange that empties the list calls Arreter, which undoes both. Service and timer both
 * lead to Executer, then to the derived class's Verifier, which may call Interrompre. The deadline
 * belongs to the whole group of exchanges, not to each one.
 */
#include "framework/peers/TimeoutInterlocuteur.h"

#include <climits>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/core/BoucleEvenements.h"

namespace
{
constexpr std::int64_t PERIODE_VERIFICATION_MS = 500;
}  // namespace

KV_CLASSE_IMPL(TServiceAttenteMaxInterlocuteur)
KV_CLASSE_IMPL(TGestionAttenteMaxInterlocuteur)
KV_CLASSE_IMPL(TTimeoutInterlocuteur)

bool TServiceAttenteMaxInterlocuteur::Executer()
{
  if (FProprietaire)
  {
    // Ending exchanges from Verifier can release the last outside reference to the manager; this
    // one keeps it alive until the check returns.
    TRef<TGestionAttenteMaxInterlocuteur> garde(FProprietaire);
    FProprietaire->Verifier();
  }
  return true;
}

TGestionAttenteMaxInterlocuteur::TGestionAttenteMaxInterlocuteur() : TObjetInterfacable(true)
{
  FService = NouveauRef<TServiceAttenteMaxInterlocuteur>(this);
}

TGestionAttenteMaxInterlocuteur::~TGestionAttenteMaxInterlocuteur()
{
  if (FMinuterie != 0)
    if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(std::exchange(FMinuterie, 0));
  // The service is reference counted and may outlive the manager, for instance in the timer's
  // callback. Clearing its back pointer turns a late Executer into a no-op.
  FService->Detacher();
  TServicesApplication::Enlever(FService.get());
}

void TGestionAttenteMaxInterlocuteur::DebutEchange(IInterlocuteur* AInterlocuteur, const TGUID& AIdSource,
                                                   const TGUID& AIdCible, std::int32_t AIdEchange,
                                                   std::int32_t AAutorisations)
{
  // Refused before anything is recorded. The flag falls only in Arreter, so new exchanges are
  // turned away until every interrupted one has been removed by FinEchange.
  if (FInterruptionEnCours) throw Exception(LoadResString(TimeoutInterlocuteur_RS_InterruptionEnCours));
  FEchanges.push_back({TRef<IInterlocuteur>(AInterlocuteur), AIdSource, AIdCible, AIdEchange, AAutorisations});
  if (FEchanges.size() == 1) Demarrer();
}

void TGestionAttenteMaxInterlocuteur::FinEchange(IInterlocuteur* AInterlocuteur, std::int32_t AIdEchange)
{
  // An exchange number identifies a call only together with its peer. An unknown pair is ignored.
  for (auto it = FEchanges.begin(); it != FEchanges.end(); ++it)
    if (it->Interlocuteur.get() == AInterlocuteur && it->IdEchange == AIdEchange)
    {
      FEchanges.erase(it);
      if (FEchanges.empty()) Arreter();
      return;
    }
}

void TGestionAttenteMaxInterlocuteur::Interrompre(const std::string& AMessage)
{
  if (FInterruptionEnCours) return;
  FInterruptionEnCours = true;
  TRef<TGestionAttenteMaxInterlocuteur> garde(this);
  // Interrupting a wait can lead back to FinEchange, which erases from FEchanges. The copy keeps
  // the iteration valid and holds a reference on each peer.
  const std::vector<TEchange> copie = FEchanges;
  for (const auto& e : copie)
    e.Interlocuteur->InterrompreAttente(e.IdSource, e.IdCible, e.IdEchange, e.Autorisations, AMessage);
}

// The check runs only while an exchange waits: a program whose peers are idle is not
// woken for it.
void TGestionAttenteMaxInterlocuteur::Demarrer()
{
  TServicesApplication::Ajouter(FService.get(), dsiIdle, psiIndifferent, true);
  IBoucleEvenements* b = BouclePrincipale();
  // A timer already armed is kept. Without a main loop, only the application service does the
  // checking.
  if (FMinuterie != 0 || !b) return;
  FMinuterie = b->ProgrammerMinuterie(PERIODE_VERIFICATION_MS, [service = FService] {
    // One check at a time: a check under way further up the stack is left alone.
    const TEtapeServiceKovalin etape(service.get());
    if (etape.Entree()) service->Executer();
  });
}

void TGestionAttenteMaxInterlocuteur::Arreter()
{
  FInterruptionEnCours = false;
  FService->SetActif(false);
  TServicesApplication::Enlever(FService.get());
  if (FMinuterie != 0)
    if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(std::exchange(FMinuterie, 0));
}

TTimeoutInterlocuteur::TTimeoutInterlocuteur() : FDelaiMax(OptionsLibrairies.Interlocuteur.DelaiAttenteMax) {}

void TTimeoutInterlocuteur::Demarrer()
{
  TGestionAttenteMaxInterlocuteur::Demarrer();
  // Set by the first exchange only. With a maximum of 30000 and a start at tick 1000 the deadline
  // is 31000; a call begun at 20000 shares it, and the interruption comes from tick 31001.
  // INT64_MAX stands for no limit.
  FEcheance = FDelaiMax != 0 ? TickCountActuel() + FDelaiMax : INT64_MAX;
}

void TTimeoutInterlocuteur::Verifier()
{
  if (FEcheance != INT64_MAX && FEcheance < TickCountActuel())
    Interrompre(LoadResString(TimeoutInterlocuteur_RS_DureeMaximaleDepassee));
}
