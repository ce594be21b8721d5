/*
 * Holds the chooser's factory in a single reference that the setter replaces and the getter copies
 * out.
 */
#include "console/shell/interfaces/I_FicheCPColonne.h"

namespace
{
TRef<IInstanciateurFicheChoixColonne>& Emplacement()
{
  // Constructed on the first call, whatever the order of static initialisation.
  static TRef<IInstanciateurFicheChoixColonne> instanciateur;
  return instanciateur;
}
}  // namespace

TRef<IInstanciateurFicheChoixColonne> InstanciateurFicheChoixColonne() { return Emplacement(); }

void SetInstanciateurFicheChoixColonne(TRef<IInstanciateurFicheChoixColonne> AInstanciateur)
{
  Emplacement() = std::move(AInstanciateur);
}
