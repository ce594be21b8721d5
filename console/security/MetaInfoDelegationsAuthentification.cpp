/*
 * Declares the parameter and channel classes of the four delegation protocols to the
 * meta-information. It keeps no state of its own and only walks two fixed lists of classes.
 */
#include "console/security/MetaInfoDelegationsAuthentification.h"

#include "console/security/DelegationAuthentificationAS.h"
#include "console/security/ParametresDelegationCas.h"
#include "console/security/ParametresDelegationEduConnect.h"
#include "console/security/ParametresDelegationSaml.h"
#include "console/security/ParametresDelegationWsFed.h"

void DeclarerMetaInfoDelegationsAuthentification()
{
  // These go through the delegation base class, whose DeclarerMetaInfoClasse forwards to the
  // TObjetSerialisable one used below, so both loops end in the same registration.
  for (TClass classe : {TParametresDelegationWsFed::ClasseStatique(), TParametresDelegationSaml::ClasseStatique(),
                        TParametresDelegationEduConnect::ClasseStatique(), TParametresDelegationCas::ClasseStatique()})
    TParametresDelegationAuthentification::DeclarerMetaInfoClasse(classe);
  for (TClass classe : {TDelegationCASAS::ClasseStatique(), TParametresASDelegationCAS::ClasseStatique(),
                        TDelegationEduConnectAS::ClasseStatique(), TParametresASDelegationEduConnect::ClasseStatique(),
                        TDelegationWsFedAS::ClasseStatique(), TParametresASDelegationWsFed::ClasseStatique(),
                        TDelegationSamlAS::ClasseStatique(), TParametresASDelegationSaml::ClasseStatique()})
    TObjetSerialisable::DeclarerMetaInfoClasse(classe);
}
