#include "console/widgets/KVSaisieEnPlace.h"
