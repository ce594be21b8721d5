/*
 * Restores a borrowed font by whole assignment at scope end, exceptions included.
 */
#include "console/reports/FontSauvegarde.h"

TFontSauvegarde::TFontSauvegarde(TFont& AFont) : FFontSauvegarde(AFont), FFontReference(AFont) {}

TFontSauvegarde::~TFontSauvegarde() { FFontReference = FFontSauvegarde; }
