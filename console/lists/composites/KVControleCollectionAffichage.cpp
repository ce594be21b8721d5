#include "console/lists/composites/KVControleCollectionAffichage.h"
