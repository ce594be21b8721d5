/*
 * Generates a one-time random login and password and passes them through the registered converter,
 * which supplies the password handed back.
 */
#include "framework/application/I_ParametresConnexionServiceNTClient.h"

#include "framework/core/CustomCodage.h"
#include "framework/core/DictionnaireExtensions.h"

void GenererIdentifiantsConnexionServiceNTClient(std::string& ALogin, std::string& AMotDePasse)
{
  TRef<IConvertisseurSecretServiceNTClient> convertisseur =
      TSingletonDictionnaireExtensions::GetExtension<IConvertisseurSecretServiceNTClient>();
  const TypesPwdChar toutes{tcNum, tcLet, tcMin, tcMaj, tcSpe};
  const std::string login = TCustomCodage::GetRandomString(15, true, toutes, toutes);
  const std::string motDePasse = TCustomCodage::GetRandomString(7, true, toutes, toutes);
  const std::int64_t maintenant = MaintenantUtcMillisecondes();
  // The outputs are written only after the converter has answered, so if it raises, the caller's
  // two strings keep their values.
  AMotDePasse = convertisseur->MotDePasseDuSecret(login, motDePasse, MillisecondesUtcVersDateTime(maintenant, false));
  ALogin = login;
}
