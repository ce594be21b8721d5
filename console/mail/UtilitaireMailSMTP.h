// Whether the console can send a mail by SMTP now (a report from the print preview):
// the user is asked to complete the settings until they are, or until they give up.
// GUI thread only.
#pragma once

#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(UtilitaireMailSMTP_RS_CompleterParametres,
                  "Veuillez compléter vos paramètres de connexion au serveur de messagerie.")

class TUtilitaireMailSMTP
{
public:
  TUtilitaireMailSMTP() = delete;

  // True when mail goes through the server or the settings are complete; otherwise the
  // message and the editor, again while the validated settings stay incomplete; False
  // when the editor is cancelled.
  static bool VerificationParamSMTP();
};
