/*
 * Answers whether the current printer can be used, and tells the user why when it cannot.
 * ImprimanteDisponible chains the checks: a printer in the list, then a selected name, then a
 * printer object from GetPrinterHandle, stopping at the first that fails. They share
 * TImprimante::Courante(), and GetPrinterHandle may change its selection on the way.
 */
#include "console/reports/Utilitaire_GestionImprimante.h"

#include <QPrinter>

#include "console/printing/Imprimante.h"
#include "console/reports/ImpressionUtil.h"
#include "framework/application/I_MessageSimple.h"

namespace
{
// Kind of simple message of refusals and errors.
constexpr std::uint8_t GestionImprimante_GenreErreur = 0;

void GestionImprimante_Refuser(const std::string& AMessage)
{
  AfficherMessageSimple(AMessage, LoadResString(ChainesImpression_RS_ImpressionImpossible),
                        GestionImprimante_GenreErreur, BMS_Ok, 0);
}

void GestionImprimante_ErreurDriver(const std::string& ADetail)
{
  GestionImprimante_Refuser(LoadResString(Utilitaire_GestionImprimante_RS_ProblemeDriverImprimante) + ":\r\n" +
                            ADetail);
}
}  // namespace

bool TUtilitaireGestionImprimante::ImprimanteParDefautExiste()
{
  try
  {
    TImprimante& imprimante = TImprimante::Courante();
    if (imprimante.Imprimantes().empty()) return false;
    // A selection that has gone falls back on the default printer here.
    return !imprimante.Nom().empty();
  }
  catch (const std::exception&)
  {
    // An exception counts as no default printer and shows nothing here; ImprimanteDisponible gives
    // the message.
    return false;
  }
}

bool TUtilitaireGestionImprimante::GetPrinterHandle(THandleModeImprimante& AHandle)
{
  // Null from the start, so that a caller who gets false does not keep an old handle.
  AHandle = nullptr;
  try
  {
    TImprimante& imprimante = TImprimante::Courante();
    if (imprimante.NomSelectionne().empty()) imprimante.SelectionnerParDefaut();
    if (imprimante.Handle() == 0)
    {
      // The selection has gone: the first printer, for the next ask.
      const auto noms = imprimante.Imprimantes();
      if (!noms.empty()) imprimante.Selectionner(noms.front());
      return false;
    }
    AHandle = imprimante.Peripherique();
    return AHandle != nullptr;
  }
  catch (const std::exception& e)
  {
    GestionImprimante_ErreurDriver(e.what());
    AHandle = nullptr;
    return false;
  }
}

bool TUtilitaireGestionImprimante::GetDevMode(THandleModeImprimante AHandle, QPrinter*& ADevMode)
{
  // Assigned before the test, so ADevMode is null too when the abort leaves the method; otherwise
  // it is the handle itself, not a copy.
  ADevMode = AHandle;
  if (!AHandle)
  {
    GestionImprimante_ErreurDriver("Aucun périphérique d'impression");
    throw EAbort(LoadResString(ChainesImpression_RS_ImpressionImpossible));
  }
  return true;
}

bool TUtilitaireGestionImprimante::ImprimanteDisponible()
{
  if (TImprimante::Courante().Imprimantes().empty())
  {
    GestionImprimante_Refuser(LoadResString(Utilitaire_GestionImprimante_RS_AucuneImprimanteDisponible));
    return false;
  }
  if (!ImprimanteParDefautExiste())
  {
    GestionImprimante_Refuser(LoadResString(Utilitaire_GestionImprimante_RS_AucuneImprimanteParDefaut));
    return false;
  }
  // The handle is dropped on return: only the answer matters here.
  THandleModeImprimante handle = nullptr;
  const bool disponible = GetPrinterHandle(handle);
  if (!disponible) GestionImprimante_Refuser(LoadResString(Utilitaire_GestionImprimante_RS_ProblemeDriverImprimante));
  return disponible;
}
