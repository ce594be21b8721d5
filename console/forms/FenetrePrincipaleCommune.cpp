#include "console/forms/FenetrePrincipaleCommune.h"
