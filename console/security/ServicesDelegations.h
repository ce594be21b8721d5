// What the console gives its delegated-authentication settings: the factory's SAML and
// WS-Federation instantiators, the data folder for the metadata copies, and a file-update
// manager that fetches them with the program's HTTP sessions; and the settings form opened
// on the console's own file. Installed by the application's build, withdrawn by its finish.
// GUI thread only.
#pragma once

class IDossierSpecial;
class ISessionsClientsHttp;
class QObject;

void InstallerServicesDelegations(IDossierSpecial* ADossier, ISessionsClientsHttp* ASessions);
void RetirerServicesDelegations();
// The settings form, modal; false without the services or when cancelled.
bool EditerDelegationsAuthentification(QObject* AOwner);
