/*
 * Logs a test console in by one of two routes that share their ending. Each route obtains a
 * challenge block and an enciphered answer from the service, deciphers the answer and takes the
 * channel secret from it. With a password, the cipher is built from the login and the password's
 * fingerprint; without one, from an answer key given by the caller or the default one. A step that
 * yields nothing usable returns early, with Reussi false and a message naming it.
 */
#include "tools/LoginConsoleEssai.h"

#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "relay/security/SecretAuthentification.h"
#include "tools/ConsoleEssai.h"

namespace essai
{
namespace
{
// ABloc must be the block the preceding exchange used. The channel's secret is set before SeLoguer
// is called, so it stays set even when SeLoguer refuses. SeLoguer fills in the token and the
// message.
TResultatLoginConsole Terminer(TConsoleEssai& AConsole, const TRef<IServiceASAuthentification>& AService, const TBytes& ABloc,
                               const TBytes& ASecret)
{
  ActiverChiffrementCanalOrigine(AConsole.Image(), ASecret);
  TResultatLoginConsole r;
  r.Reussi = AConsole.Appel(AService, &IServiceASAuthentification::SeLoguer, ABloc, r.Jeton, r.Message);
  if (r.Reussi)
  {
    TRef<IMemorisationJetonLogin> memoire;
    // The token store is optional: without that extension the login still succeeds, and the token
    // is found in the result alone.
    if (TSingletonDictionnaireExtensions::TryGetExtension(memoire)) memoire->AffecterJeton(r.Jeton);
  }
  return r;
}
}  // namespace

TResultatLoginConsole LoguerConsole(TConsoleEssai& AConsole, const std::string& ALogin, const std::string& AMotDePasse)
{
  TRef<IServiceASAuthentification> service = AConsole.Service<IServiceASAuthentification>();
  TResultatLoginConsole r;
  // A console that never connected has no service: a failed login, not a crash of the test.
  if (!service)
  {
    r.Message = "console non connectée";
    return r;
  }
  // This one block serves the whole login: it is enciphered for the identification, again for the
  // authentication, and handed to SeLoguer.
  TBytes bloc = AConsole.Appel(service, &IServiceASAuthentification::InitialiserLogin);
  if (bloc.empty())
  {
    r.Message = "InitialiserLogin vide";
    return r;
  }
  const TypeLoginChiffre login = TypeLoginChiffre::Create(ALogin);
  const TypeReponseIdentificationUtilisateur identification =
      AConsole.Appel(service, &IServiceASAuthentification::IdentifierUtilisateur, bloc,
                     CreerChiffreurDefiIdentification(login)->Chiffrer(bloc));
  // The fingerprint needs the random value and the comparison mode from the identification's
  // answer, so it cannot be computed earlier.
  const TypeMotDePasseChiffre empreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(
      TypeMotDePasseChiffre::Create(AMotDePasse), TypeMotDePasseChiffre::CreateHexa(identification.AleaPourEmpreinteMotDePasse),
      !identification.ModeComparaisonMotDePasse.EstVide());
  TRef<IChiffreur> defi = CreerChiffreurDefiAuthentification(login, identification.ModeComparaisonLogin, empreinte);
  const TBytes reponse = AConsole.Appel(service, &IServiceASAuthentification::AuthentifierUtilisateur, bloc, defi->Chiffrer(bloc));
  TBytes clair;
  TypeReponseAuthentificationASUtilisateur authentification;
  // The cipher that enciphered the block also deciphers the reply. An empty, undecipherable or
  // unreadable reply gives the same message.
  if (reponse.empty() || !defi->TenterDechiffrer(reponse, clair) || !LireReponseAuthentificationEnBytes(clair, authentification))
  {
    r.Message = "AuthentifierUtilisateur vide";
    return r;
  }
  return Terminer(AConsole, service, bloc, authentification.SecretChiffrement);
}

TResultatLoginConsole LoguerConsoleSansMotDePasse(TConsoleEssai& AConsole, const TBytes& ACleReponse)
{
  TRef<IServiceASAuthentification> service = AConsole.Service<IServiceASAuthentification>();
  TResultatLoginConsole r;
  // A console that never connected has no service: a failed login, not a crash of the test.
  if (!service)
  {
    r.Message = "console non connectée";
    return r;
  }
  TBytes bloc;
  const TBytes reponse = AConsole.Appel(service, &IServiceASAuthentification::AuthentificationNecessaire, false, bloc);
  // Only a key of exactly 16 bytes is used; another length, such as 0 or 32, falls back to the
  // default without an error.
  const TBytes cle = ACleReponse.size() == 16 ? ACleReponse
                                              : TBytes(std::begin(cCleReponseAuthentificationParDefaut),
                                                       std::end(cCleReponseAuthentificationParDefaut));
  TBytes clair;
  TypeReponseAuthentificationASUtilisateur authentification;
  if (reponse.empty() || !CreerChiffreurAesCbc(cle)->TenterDechiffrer(reponse, clair) ||
      !LireReponseAuthentificationEnBytes(clair, authentification))
  {
    r.Message = "AuthentificationNecessaire vide";
    return r;
  }
  return Terminer(AConsole, service, bloc, authentification.SecretChiffrement);
}
}  // namespace essai
