#include "console/diagnostics/EspionStructureF11.h"

// The form shows no property lines until the panel lands.
std::unique_ptr<IPanneauProprietesF11> CreerPanneauProprietesF11(TFicheEspionStructureF11&)
{
  return nullptr;
}
