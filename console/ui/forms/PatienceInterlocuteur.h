// The wait of remote calls: the screens that made them show themselves busy, nothing else is
// disabled and the cursor stays as it is; past 3 seconds a wait window appears, with
// "&Interrompre" when asked, whose click ends every pending call.
#pragma once

#include "framework/core/Progression.h"
#include "framework/peers/TimeoutInterlocuteur.h"

KV_RESOURCESTRING(PatienceInterlocuteur_RS_Interruption, "Appel interrompu sur demande de l'utilisateur")

class TPatienceInterlocuteur : public TGestionAttenteMaxInterlocuteur
{
  KV_CLASSE(TPatienceInterlocuteur, TGestionAttenteMaxInterlocuteur)
  static constexpr std::int64_t DELAI_AFFICHAGE_MS = 3000;

  // AHorloge: the millisecond tick (tests give theirs).
  explicit TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge = nullptr);
  ~TPatienceInterlocuteur() override;

  bool AvecInterruption() const { return FAvecInterruption; }
  // The progress of the pending calls, nullptr when none waits.
  IProgression* Progression() const { return FProgression.get(); }
  void Verifier() override;

protected:
  void Demarrer() override;
  void Arreter() override;
  // Subclasses may keep the window from showing.
  virtual bool PeutAfficherPatience() { return true; }
  // The user's "&Interrompre" has just ended every pending call.
  virtual void SurInterruptionUtilisateur() {}

private:

  TRef<IFabriqueProgression> FFabrique;
  TRef<IProgression> FProgression;
  bool FAvecInterruption;
  THorlogeProgression FHorloge;
  std::int64_t FEcheance = 0;
};
