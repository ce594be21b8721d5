#include "framework/peers/AppelSansAttente.h"

#include "framework/core/JournalException.h"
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

void JournaliserEchecAppel(const std::exception_ptr& AErreur, std::string_view AContexte)
{
  if (!AErreur) return;
  try
  {
    std::rethrow_exception(AErreur);
  }
  catch (...)
  {
    JournaliserExceptionCourante(AContexte);
  }
}
