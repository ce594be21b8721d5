#include "framework/peers/AppelSansAttente.h"

#include "platform/core/BoucleEvenements.h"

void PosterCompletionAppel(std::function<void()> ATache)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle || boucle->EstArretee())
  {
    ATache();
    return;
  }
  boucle->Poster(std::move(ATache));
}
