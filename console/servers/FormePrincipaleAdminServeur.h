// The administration console's main window. For now the common console window; the
// server bar, the tabs and the menus come with the main window's own work.
#pragma once

#include "console/shell/FormePrincipaleConsole.h"

class TFormePrincipaleAdminServeur : public TFormePrincipaleConsole
{
  KV_CLASSE(TFormePrincipaleAdminServeur, TFormePrincipaleConsole)
  TFormePrincipaleAdminServeur() = default;
};
