// Before the console sends mail itself: the SMTP settings editor opened on the stored
// settings, and the preparation of a support mail's settings, which lets the user complete
// them first (a cancel is a silent EAbort). The storage is the one of the extension
// dictionary. GUI thread only.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IStockageParametresInternet;
class TCustomTraceur;
struct TypeParametresEMail;

KV_RESOURCESTRING(DemandeParametresInternet_RS_ParametresIncomplets,
                  "Les paramètres d'envoi des e-mails sont incomplets.")
KV_RESOURCESTRING(DemandeParametresInternet_RS_EchecJetonsOAuth,
                  "L'actualisation des jetons OAuth pour l'envoi des e-mails a échoué.")

class TDemandeParametresInternet
{
public:
  TDemandeParametresInternet() = delete;

  // Opens the storage's editor on its settings and stores them when the user validates;
  // answers the editor's answer (False without an editor). ATraceur: a tracer, or nil.
  static bool EditerParametres(IStockageParametresInternet* AStockageParametresInternet,
                               bool AMasquerCopieSauvegardeMail, TCustomTraceur* ATraceur);
};

// Fills AParametres for a support mail sent by SMTP. Incomplete settings, or OAuth tokens
// that could not be refreshed, open the editor first; a cancelled editor raises a silent
// EAbort (the mail is not sent, nothing more is said).
void PreparerParametresEnvoi(TypeParametresEMail& AParametres);
