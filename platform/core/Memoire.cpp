#include "platform/core/Memoire.h"

#include <malloc.h>

void RendreMemoireLibre() { ::malloc_trim(0); }
