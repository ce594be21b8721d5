// Every header of the folder stands on its own.
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "relay/users/ServeursSecondaires.h"
#include "relay/users/Utilisateurs.h"
#include "relay/security/SecretAuthentification.h"
