// A library colour as Qt paints it (system colours resolved through the palette).
#pragma once

#include <QColor>

#include "platform/gui/Couleurs.h"

QColor EnQColor(TColor ACouleur);
