// Maximum waits of remote calls: the manager keeps the exchanges waiting for an answer,
// watches them from an idle application service while the calls wait (and from a timer of
// the main loop every 500 ms, for calls that do not wait), and can end them all at once
// (each then ends with EInterruptionAttenteReponse). TTimeoutInterlocuteur ends
// them when the maximum duration (library option Interlocuteur.DelaiAttenteMax, 0 = none)
// has passed since the first of them started. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ServicesApplication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"

KV_RESOURCESTRING(TimeoutInterlocuteur_RS_InterruptionEnCours, "Interruption en cours.")
KV_RESOURCESTRING(TimeoutInterlocuteur_RS_DureeMaximaleDepassee, "La durée d'exécution maximale est dépassée.")

class TGestionAttenteMaxInterlocuteur;

class TServiceAttenteMaxInterlocuteur : public TServiceKovalinBase
{
  KV_CLASSE(TServiceAttenteMaxInterlocuteur, TServiceKovalinBase)
  explicit TServiceAttenteMaxInterlocuteur(TGestionAttenteMaxInterlocuteur* AProprietaire) : FProprietaire(AProprietaire) {}
  bool Executer() override;
  void Detacher() { FProprietaire = nullptr; }

private:
  TGestionAttenteMaxInterlocuteur* FProprietaire;
};

class TGestionAttenteMaxInterlocuteur : public TObjetInterfacable, public virtual IGestionAttenteMaxInterlocuteur
{
  KV_CLASSE(TGestionAttenteMaxInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IGestionAttenteMaxInterlocuteur)
  TGestionAttenteMaxInterlocuteur();
  ~TGestionAttenteMaxInterlocuteur() override;

  // Raises "Interruption en cours." while an interruption is being delivered.
  void DebutEchange(IInterlocuteur* AInterlocuteur, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                    std::int32_t AAutorisations) override;
  void FinEchange(IInterlocuteur* AInterlocuteur, std::int32_t AIdEchange) override;
  // Ends every pending exchange with AMessage; a second call meanwhile does nothing.
  void Interrompre(const std::string& AMessage);
  std::size_t NombreEchanges() const { return FEchanges.size(); }
  bool InterruptionEnCours() const { return FInterruptionEnCours; }

  virtual void Verifier() = 0;

protected:
  virtual void Demarrer();
  virtual void Arreter();

private:
  struct TEchange
  {
    TRef<IInterlocuteur> Interlocuteur;
    TGUID IdSource, IdCible;
    std::int32_t IdEchange, Autorisations;
  };
  std::vector<TEchange> FEchanges;
  TRef<TServiceAttenteMaxInterlocuteur> FService;
  // The loop's timer that checks while exchanges are pending and nothing waits for them
  // (calls that do not wait): no idle pass is needed then.
  std::uint64_t FMinuterie = 0;
  bool FInterruptionEnCours = false;
};

class TTimeoutInterlocuteur : public TGestionAttenteMaxInterlocuteur
{
  KV_CLASSE(TTimeoutInterlocuteur, TGestionAttenteMaxInterlocuteur)
  TTimeoutInterlocuteur();
  // A program's own maximum instead of the library option's.
  explicit TTimeoutInterlocuteur(std::int32_t ADelaiMax) : FDelaiMax(ADelaiMax) {}
  void Verifier() override;
  std::int32_t DelaiMax() const { return FDelaiMax; }

protected:
  void Demarrer() override;

private:
  std::int32_t FDelaiMax;
  std::int64_t FEcheance = INT64_MAX;
};
