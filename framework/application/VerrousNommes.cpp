/*
 * Implements named locks by handing each operation to a file lock whose path is fixed at
 * construction from the folder and the hashed name. Prendre adds the waiting, by repeated attempts
 * until the deadline, and keeps the error of the last failed one.
 */
#include "framework/application/VerrousNommes.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "framework/application/EmpreinteMd5.h"
#include "framework/core/Dates.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

std::string DossierVerrous()
{
  const std::string d = DossiersXdg::DossierExecution() + "/kovalin-verrous";
  if (!Fichiers::EstDossier(d))
  {
    // The parents are made first because mkdir creates one level only. If another process makes
    // the folder in between, mkdir fails harmlessly and the path is still returned.
    Fichiers::CreerDossiers(DossiersXdg::DossierExecution());
    ::mkdir(d.c_str(), 0700);
  }
  return d;
}

TVerrouNomme::TVerrouNomme(const std::string& ANom, const std::string& ADossier)
    : FChemin((ADossier.empty() ? DossierVerrous() : ADossier) + "/" + EmpreinteMd5Hexa(ANom) + ".lock"),
      FVerrou(std::make_unique<TVerrouFichier>())
{
}

// Defined here because the unique_ptr needs the complete TVerrouFichier type to delete it.
TVerrouNomme::~TVerrouNomme() = default;

bool TVerrouNomme::Prendre(std::int64_t ADelaiMs)
{
  // A lock this object already holds succeeds at once and is not counted.
  if (FVerrou->EstPris()) return true;
  const std::int64_t fin = TickCountActuel() + ADelaiMs;
  for (;;)
  {
    FErreur = 0;
    if (FVerrou->Prendre(FChemin, false, 0600)) return true;
    // errno is copied at once, before another call can change it. The deadline is tested after the
    // attempt, so a delay of 0 still tries once.
    FErreur = errno;
    // Only a lock held by another process is worth waiting for; a file that cannot
    // be opened (another account's folder) will not open later.
    if (FErreur != EWOULDBLOCK || TickCountActuel() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TVerrouNomme::Rendre() { FVerrou->Rendre(); }

bool TVerrouNomme::EcrireContenu(const std::string& ATexte) { return FVerrou->Ecrire(ATexte); }

bool TVerrouNomme::EstPris() const { return FVerrou->EstPris(); }
