/*
 * Times the wait for remote calls: starting one creates a progress object and a deadline, stopping
 * it drops the object, and in between Verifier ends the calls on interruption or shows the window
 * once it is due.
 */
#include "console/ui/forms/PatienceInterlocuteur.h"

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/Dates.h"

KV_CLASSE_IMPL(TPatienceInterlocuteur)

TPatienceInterlocuteur::TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge)
    : FFabrique(CreerFabriqueMerePatience(true, false)), FAvecInterruption(AAvecInterruption),
      FHorloge(AHorloge ? AHorloge : &TickCountActuel)
{
}

TPatienceInterlocuteur::~TPatienceInterlocuteur() { FProgression = nullptr; }

void TPatienceInterlocuteur::Demarrer()
{
  TGestionAttenteMaxInterlocuteur::Demarrer();
  // With the clock at 10000, the window may show from 13000 on; a wait that ends sooner shows
  // nothing.
  FEcheance = FHorloge() + DELAI_AFFICHAGE_MS;
  TKVPatienceOptions options{KVPOInfinie};
  if (FAvecInterruption) options.Inclure(KVPOAvecInterruption);
  // An empty caption: "Traitement en cours...".
  FProgression = FFabrique->CreerProgression(options, std::string{});
}

void TPatienceInterlocuteur::Arreter()
{
  TGestionAttenteMaxInterlocuteur::Arreter();
  FProgression = nullptr;
}

void TPatienceInterlocuteur::Verifier()
{
  if (!FProgression) return;
  // A modal wait's check handles the pending events: the calls may all end meanwhile.
  TRef<IProgression> progression = FProgression;
  const bool interrompu = progression->EstInterrompu();
  // Arreter may have dropped FProgression, or Demarrer replaced it, during EstInterrompu; the
  // local reference keeps the old object alive meanwhile.
  if (FProgression != progression) return;
  if (interrompu)
  {
    Interrompre(LoadResString(PatienceInterlocuteur_RS_Interruption));
    SurInterruptionUtilisateur();
    return;
  }
  if (!FProgression->EstAffiche() && FHorloge() >= FEcheance && PeutAfficherPatience()) FProgression->Afficher();
}
