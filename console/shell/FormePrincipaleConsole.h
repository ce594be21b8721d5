// The console's main window. Its closing ends the run.
#pragma once

#include "console/ui/forms/KVSkinForm.h"

class TFormePrincipaleConsole : public TKVSkinForm
{
  KV_CLASSE(TFormePrincipaleConsole, TKVSkinForm)
  TFormePrincipaleConsole();
};
