// The wait of remote calls to the relay. Modal (the console's own synchronous calls): while
// a call waits it is the program's modal wait (its IAttente's DesactiverFenetres: the other
// windows disabled, the hourglass past 300 ms; calls made inside an enclosing modal wait
// share it). Not modal (the calls that do not wait, whose screens show themselves busy):
// nothing is disabled. Either way, past 3 seconds a wait window appears, with "&Interrompre"
// when asked, whose click ends every pending call.
#pragma once

#include "framework/core/I_Attente.h"
#include "framework/core/Progression.h"
#include "framework/peers/TimeoutInterlocuteur.h"

KV_RESOURCESTRING(PatienceInterlocuteur_RS_Interruption, "Appel interrompu sur demande de l'utilisateur")

class TPatienceInterlocuteur : public TGestionAttenteMaxInterlocuteur
{
  KV_CLASSE(TPatienceInterlocuteur, TGestionAttenteMaxInterlocuteur)
  static constexpr std::int64_t DELAI_AFFICHAGE_MS = 3000;

  // AHorloge: the millisecond tick (tests give theirs).
  explicit TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge = nullptr, bool AModale = true);
  ~TPatienceInterlocuteur() override;

  bool AvecInterruption() const { return FAvecInterruption; }
  bool Modale() const { return FModale; }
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
  void RendreFenetres();

  TRef<IFabriqueProgression> FFabrique;
  TRef<IProgression> FProgression;
  bool FAvecInterruption;
  bool FModale;
  THorlogeProgression FHorloge;
  std::int64_t FEcheance = 0;
  // The program's wait and its disabled windows while the calls wait (nil: none).
  TRef<IAttente> FAttente;
  void* FFenetres = nullptr;
};
