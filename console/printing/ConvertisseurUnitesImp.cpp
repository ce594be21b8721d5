/*
 * Gives the current printer's handle, after selecting the default printer if needed, or 0 when
 * there is none.
 */
#include "console/printing/ConvertisseurUnitesImp.h"

THandleImprimante TConvertisseurUnitesImp::GetPrinterHandle()
{
  TImprimante& imprimante = TImprimante::Courante();
  if (imprimante.ImpressionDesactivee()) return 0;
  if (const THandleImprimante h = imprimante.Handle(); h != 0) return h;
  if (!imprimante.SelectionnerParDefaut()) return 0;
  return imprimante.Handle();
}
