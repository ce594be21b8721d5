#include "console/ui/forms/PatienceInterlocuteur.h"

#include <utility>

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TPatienceInterlocuteur)

TPatienceInterlocuteur::TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge, bool AModale)
    : FFabrique(CreerFabriqueMerePatience(true, AModale)), FAvecInterruption(AAvecInterruption), FModale(AModale),
      FHorloge(AHorloge ? AHorloge : &TickCountActuel)
{
}

TPatienceInterlocuteur::~TPatienceInterlocuteur()
{
  RendreFenetres();
  FProgression = nullptr;
}

void TPatienceInterlocuteur::Demarrer()
{
  TGestionAttenteMaxInterlocuteur::Demarrer();
  FEcheance = FHorloge() + DELAI_AFFICHAGE_MS;
  // Before the progress, whose deferred window would otherwise disable the windows itself.
  if (FModale && !FAttente && TSingletonDictionnaireExtensions::TryGetExtension(FAttente))
    FFenetres = FAttente->DesactiverFenetres();
  TKVPatienceOptions options{KVPOInfinie};
  if (FAvecInterruption) options.Inclure(KVPOAvecInterruption);
  // An empty caption: "Traitement en cours...".
  FProgression = FFabrique->CreerProgression(options, std::string{});
}

void TPatienceInterlocuteur::RendreFenetres()
{
  TRef<IAttente> attente = std::move(FAttente);
  FAttente = nullptr;
  if (attente) attente->ReactiverFenetres(std::exchange(FFenetres, nullptr));
}

void TPatienceInterlocuteur::Arreter()
{
  TGestionAttenteMaxInterlocuteur::Arreter();
  // The progress first: its window goes before the windows come back.
  FProgression = nullptr;
  RendreFenetres();
}

void TPatienceInterlocuteur::Verifier()
{
  if (!FProgression) return;
  // A modal wait's check handles the pending events: the calls may all end meanwhile.
  TRef<IProgression> progression = FProgression;
  const bool interrompu = progression->EstInterrompu();
  if (FProgression != progression) return;
  if (interrompu)
  {
    Interrompre(LoadResString(PatienceInterlocuteur_RS_Interruption));
    SurInterruptionUtilisateur();
    return;
  }
  if (!FProgression->EstAffiche() && FHorloge() >= FEcheance && PeutAfficherPatience()) FProgression->Afficher();
}
