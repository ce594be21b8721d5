// Conversions between the units of a print job and the printer's device; for now the
// device handle of the process's printer object.
#pragma once

#include "console/printing/Imprimante.h"

class TConvertisseurUnitesImp
{
public:
  // The handle of the current printer; when it cannot be read, the default printer is
  // selected and read again. 0 when that fails too or printing is switched off.
  static THandleImprimante GetPrinterHandle();
};
