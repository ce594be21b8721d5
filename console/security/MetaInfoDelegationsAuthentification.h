// The delegated-authentication classes a console reads from the administration
// channel, declared to the meta-information at start-up.
#pragma once

// In the console's order: the WS-Federation, SAML, EduConnect and CAS delegations,
// then the CAS, EduConnect, WS-Federation and SAML channel objects, each followed by
// its parameter set.
void DeclarerMetaInfoDelegationsAuthentification();
