// The wait of remote calls to the relay: while a call waits it is the program's modal wait
// (its IAttente's DesactiverFenetres: the other windows disabled, the hourglass past 300 ms;
// calls made inside an enclosing modal wait share it); past 3 seconds a wait window
// appears, with "&Interrompre" when asked, whose click ends every pending call.
// A call started under a discretion (TDiscretion: the periodic refresh) waits unseen for
// its first 300 ms: nothing is disabled and the user's input stays queued meanwhile, so a
// refresh that answers in time leaves the windows, their focus and what is typed alone.
#pragma once

#include "framework/core/I_Attente.h"
#include "framework/core/Progression.h"
#include "framework/peers/TimeoutInterlocuteur.h"

KV_RESOURCESTRING(PatienceInterlocuteur_RS_Interruption, "Appel interrompu sur demande de l'utilisateur")

class TPatienceInterlocuteur : public TGestionAttenteMaxInterlocuteur
{
  KV_CLASSE(TPatienceInterlocuteur, TGestionAttenteMaxInterlocuteur)
  static constexpr std::int64_t DELAI_AFFICHAGE_MS = 3000;
  static constexpr std::int64_t DELAI_DISCRETION_MS = 300;

  // The calls that start waiting on APatience while it lives are discreet (nullptr: none).
  class TDiscretion
  {
  public:
    explicit TDiscretion(TPatienceInterlocuteur* APatience) : FPatience(APatience)
    {
      if (FPatience) ++FPatience->FDiscretions;
    }
    ~TDiscretion()
    {
      if (FPatience) --FPatience->FDiscretions;
    }
    TDiscretion(const TDiscretion&) = delete;
    TDiscretion& operator=(const TDiscretion&) = delete;

  private:
    TRef<TPatienceInterlocuteur> FPatience;
  };

  // AHorloge: the millisecond tick (tests give theirs).
  explicit TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge = nullptr);
  ~TPatienceInterlocuteur() override;

  bool AvecInterruption() const { return FAvecInterruption; }
  // The progress of the pending calls, nullptr when none waits (or waits unseen).
  IProgression* Progression() const { return FProgression.get(); }
  void Verifier() override;

protected:
  void Demarrer() override;
  void Arreter() override;
  // Subclasses may keep the window from showing.
  virtual bool PeutAfficherPatience() { return true; }

private:
  // The wait seen: the program's modal wait.
  void Montrer();
  void ExclureSaisies(bool AExclure);
  void RendreFenetres();

  TRef<IFabriqueProgression> FFabrique;
  TRef<IProgression> FProgression;
  bool FAvecInterruption;
  THorlogeProgression FHorloge;
  std::int64_t FEcheance = 0;
  // The program's wait and its disabled windows while the calls are seen (nil: none).
  TRef<IAttente> FAttente;
  void* FFenetres = nullptr;
  std::int32_t FDiscretions = 0;
  // The discreet start of the pending wait, until it is seen (0: none).
  std::int64_t FFinDiscretion = 0;
  bool FSaisiesExclues = false;
};
