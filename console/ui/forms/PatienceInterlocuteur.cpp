#include "console/ui/forms/PatienceInterlocuteur.h"

#include <QApplication>

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/Dates.h"

KV_CLASSE_IMPL(TPatienceInterlocuteur)

TPatienceInterlocuteur::TPatienceInterlocuteur(bool AAvecInterruption, THorlogeProgression AHorloge)
    : FFabrique(CreerFabriqueMerePatience(true)), FAvecInterruption(AAvecInterruption),
      FHorloge(AHorloge ? AHorloge : &TickCountActuel)
{
}

TPatienceInterlocuteur::~TPatienceInterlocuteur()
{
  if (FSablier) QApplication::restoreOverrideCursor();
  FProgression = nullptr;
}

void TPatienceInterlocuteur::Demarrer()
{
  TGestionAttenteMaxInterlocuteur::Demarrer();
  FEcheance = FHorloge() + DELAI_AFFICHAGE_MS;
  TKVPatienceOptions options{KVPOInfinie};
  if (FAvecInterruption) options.Inclure(KVPOAvecInterruption);
  // An empty caption: "Traitement en cours...".
  FProgression = FFabrique->CreerProgression(options, std::string{});
  if (!FSablier)
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSablier = true;
  }
}

void TPatienceInterlocuteur::Arreter()
{
  TGestionAttenteMaxInterlocuteur::Arreter();
  if (FSablier)
  {
    QApplication::restoreOverrideCursor();
    FSablier = false;
  }
  FProgression = nullptr;
}

void TPatienceInterlocuteur::Verifier()
{
  if (!FProgression) return;
  if (FProgression->EstInterrompu())
  {
    Interrompre(LoadResString(PatienceInterlocuteur_RS_Interruption));
    return;
  }
  if (!FProgression->EstAffiche() && FHorloge() >= FEcheance && PeutAfficherPatience()) FProgression->Afficher();
}
