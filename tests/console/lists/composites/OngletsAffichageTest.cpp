#include <gtest/gtest.h>

#include "console/lists/composites/KVControleCollectionAffichage.h"
