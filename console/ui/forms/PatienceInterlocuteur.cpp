#include "console/ui/forms/PatienceInterlocuteur.h"

#include <utility>

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TPatienceInterlocuteur)

TPatienceInterlocuteur::TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge)
    : FFabrique(CreerFabriqueMerePatience(true)), FAvecInterruption(AAvecInterruption),
      FHorloge(AHorloge ? AHorloge : &TickCountActuel)
{
}

TPatienceInterlocuteur::~TPatienceInterlocuteur()
{
  ExclureSaisies(false);
  RendreFenetres();
  FProgression = nullptr;
}

void TPatienceInterlocuteur::Demarrer()
{
  TGestionAttenteMaxInterlocuteur::Demarrer();
  const std::int64_t maintenant = FHorloge();
  FEcheance = maintenant + DELAI_AFFICHAGE_MS;
  if (FDiscretions > 0)
  {
    FFinDiscretion = maintenant + DELAI_DISCRETION_MS;
    ExclureSaisies(true);
    return;
  }
  Montrer();
}

void TPatienceInterlocuteur::Montrer()
{
  FFinDiscretion = 0;
  ExclureSaisies(false);
  // Before the progress, whose deferred window would otherwise disable the windows itself.
  if (!FAttente && TSingletonDictionnaireExtensions::TryGetExtension(FAttente)) FFenetres = FAttente->DesactiverFenetres();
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

void TPatienceInterlocuteur::ExclureSaisies(bool AExclure)
{
  if (AExclure == FSaisiesExclues) return;
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) return;
  boucle->ExclureSaisiesUtilisateur(AExclure);
  FSaisiesExclues = AExclure;
}

void TPatienceInterlocuteur::Arreter()
{
  TGestionAttenteMaxInterlocuteur::Arreter();
  FFinDiscretion = 0;
  ExclureSaisies(false);
  // The progress first: its window goes before the windows come back.
  FProgression = nullptr;
  RendreFenetres();
}

void TPatienceInterlocuteur::Verifier()
{
  if (FFinDiscretion != 0 && FHorloge() >= FFinDiscretion) Montrer();
  if (!FProgression) return;
  if (FProgression->EstInterrompu())
  {
    Interrompre(LoadResString(PatienceInterlocuteur_RS_Interruption));
    return;
  }
  if (!FProgression->EstAffiche() && FHorloge() >= FEcheance && PeutAfficherPatience()) FProgression->Afficher();
}
