#include "console/shell/FormePrincipaleConsole.h"

KV_CLASSE_IMPL(TFormePrincipaleConsole)

namespace
{
// The designed size, at 96 DPI.
constexpr int LARGEUR = 1024;
constexpr int HAUTEUR = 700;
}  // namespace

TFormePrincipaleConsole::TFormePrincipaleConsole()
{
  SetName("FormePrincipale");
  resize(LARGEUR, HAUTEUR);
}
