#include "console/ui/forms/PatienceInterlocuteur.h"

#include <QApplication>

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/Dates.h"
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
  if (FSablier) QApplication::restoreOverrideCursor();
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
  if (FSablier)
  {
    QApplication::restoreOverrideCursor();
    FSablier = false;
  }
  FProgression = nullptr;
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
