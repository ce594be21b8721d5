// Checks of the process's printer before a print: is there a printer, a default one, and
// can its job settings (its device mode) be read. Refusals are shown to the user under
// "Impression impossible !". GUI thread only.
#pragma once

#include "framework/core/ResourceStrings.h"

class QPrinter;

KV_RESOURCESTRING(Utilitaire_GestionImprimante_RS_AucuneImprimanteDisponible, "Aucune imprimante n'est disponible")
KV_RESOURCESTRING(Utilitaire_GestionImprimante_RS_AucuneImprimanteParDefaut, "Aucune imprimante par défaut")
KV_RESOURCESTRING(Utilitaire_GestionImprimante_RS_ProblemeDriverImprimante,
                  "Erreur à la récupération du driver d'imprimante")

// The job settings of a printer (page layout, copies, collation, colour mode, resolution),
// held by the printer object (TImprimante::Peripherique); borrowed.
using THandleModeImprimante = QPrinter*;

class TUtilitaireGestionImprimante
{
public:
  TUtilitaireGestionImprimante() = delete;
  // True when printers exist and one is selected; a selection that has gone falls back on
  // the default printer. False on any error.
  static bool ImprimanteParDefautExiste();
  // The job settings of the current printer; false when there are none (a selection that
  // has gone then falls back on the first printer) or on an error, which is shown.
  static bool GetPrinterHandle(THandleModeImprimante& AHandle);
  // The settings behind a handle; a null handle shows the error and raises a silent abort
  // ("Impression impossible !").
  static bool GetDevMode(THandleModeImprimante AHandle, QPrinter*& ADevMode);
  // A printer, a default one and its settings, or false after telling the user why not.
  static bool ImprimanteDisponible();
};
