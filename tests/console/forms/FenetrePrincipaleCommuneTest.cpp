#include <gtest/gtest.h>

#include "console/forms/FenetrePrincipaleCommune.h"
