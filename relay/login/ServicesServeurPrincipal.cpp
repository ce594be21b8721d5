#include "relay/login/ServicesServeurPrincipal.h"
