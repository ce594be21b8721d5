// The HTTP sessions of a graphical program: the framework's sessions, with what only a
// program with a user interface does: open the HTTP configuration form (the proxy
// searches queued and the configuration kept fresh while it is open), ask the user for
// a proxy's credentials, and the internet-access check that explains a failure and
// leads to that form. GUI thread; a cancelled credentials request ends the test or search
// that asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/forms/KVMessages.h"
#include "framework/core/ServicesApplication.h"
#include "framework/http/SessionsClientsHttp.h"

class IAttente;
class QWidget;
class TKVCustomHTMLViewer;

KV_RESOURCESTRING(SessionsClientsHttpAppGraphique_RS_ConfigurationHttp, "Configuration HTTP...")
KV_RESOURCESTRING(SessionsClientsHttpAppGraphique_RS_DemandeAuthentification, "Demande d'authentification")
KV_RESOURCESTRING(SessionsClientsHttpAppGraphique_RS_AuthentificationProxy_S,
                  "Veuillez vous authentifier auprès du serveur proxy %s")
KV_RESOURCESTRING(SessionsClientsHttpAppGraphique_RS_VerificationConnexion, "Vérification de la connexion Internet")
KV_RESOURCESTRING(SessionsClientsHttpAppGraphique_RS_AccesInternet_S, "%s parvient à accéder à internet.")
// %0:s the application's name, %1:s the executable's file name.
KV_RESOURCESTRING(
    Type_ResultatTestConfigClientsHttp_RS_AVerifier_S,
    "<b>%0:s ne parvient pas à accéder à internet.</b><br><br>"
    "- Testez la configuration HTTP depuis le menu <a href=\"ConfHtml\">Configuration &gt; Configuration HTTP...</a> "
    "(une configuration de serveur proxy est souvent nécessaire dans les établissements).<br>"
    "- Vérifiez que toutes les mises à jour du système sont appliquées, y compris celles des certificats racines.<br>"
    "- Vérifiez que votre antivirus ne bloque pas le programme %1:s.<br>"
    "- Vérifiez que le pare-feu de l'ordinateur autorise le programme %1:s à utiliser les ports http (80) et https "
    "(443).<br>"
    "- Vérifiez que le pare-feu de votre réseau ne filtre pas ces ports.")

class ISessionsClientsHttpAppGraphique : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0B7E8F-3A63-4C55-9C0D-2E4B1F6C7A19}")
  // Opens the HTTP configuration form modally; ARechercherALAffichage: it searches better
  // configurations as soon as it shows.
  virtual void OuvrirConfiguration(QWidget* AProprietaire, IAttente* AAttente, bool ARechercherALAffichage) = 0;
};

// The login dialog as the sessions use it: true, with the two texts typed, on OK.
using TypeDemandeIdentification = std::function<bool(const std::string& ATitre, const std::string& ATexte,
                                                     std::string& ALogin, std::string& AMotDePasse)>;
// The HTTP configuration form, shown modally on the configuration.
using TypeOuvertureFicheConfig = std::function<void(QWidget* AProprietaire, IConfigClientsHttp* AConfig,
                                                    IAttente* AAttente, bool ARechercherALAffichage)>;

class TSessionsClientsHttpAppGraphique : public TSessionsClientsHttp, public virtual ISessionsClientsHttpAppGraphique
{
  KV_CLASSE(TSessionsClientsHttpAppGraphique, TSessionsClientsHttp)
  KV_INTERFACES(ISessionsClientsHttpAppGraphique)
  TSessionsClientsHttpAppGraphique(IInformationApplication* AInformationApplication, IDossierSpecial* ADossierSpecial);
  // A given folder (ending with "/") and User-Agent.
  TSessionsClientsHttpAppGraphique(const std::string& ADossier, const std::string& AUserAgent);

  // The console's login dialog and configuration form, given by the application (they
  // live above this library): without the dialog no credentials are asked, without the
  // form the configuration only gets the searches.
  void SetDemandeIdentification(TypeDemandeIdentification ADemande) { FDemandeIdentification = std::move(ADemande); }
  void SetOuvertureFicheConfig(TypeOuvertureFicheConfig AOuverture) { FOuvertureFiche = std::move(AOuverture); }

  // Asks the user, on the GUI thread only (another thread gets false): the login and the
  // password go ciphered into AInfoAuth; false on cancel, which ends a search.
  bool DemanderInfoAuthProxy(const std::string& AProxy, TypeInfoAuthHttp& AInfoAuth) override;
  void OuvrirConfiguration(QWidget* AProprietaire, IAttente* AAttente, bool ARechercherALAffichage) override;

private:
  TypeDemandeIdentification FDemandeIdentification;
  TypeOuvertureFicheConfig FOuvertureFiche;
};

// While the configuration form is open: the configuration's changes, those of the
// searches or of other programs, reach the copy of the sessions and the form.
class TServiceVerificationChangementConfig : public TServiceKovalinBase
{
  KV_CLASSE(TServiceVerificationChangementConfig, TServiceKovalinBase)
  explicit TServiceVerificationChangementConfig(TSessionsClientsHttp* ASessions) : FSessions(ASessions) {}
  bool Executer() override;

private:
  TRef<TSessionsClientsHttp> FSessions;
};

// The failure dialog of the internet check: its text's links close it with the result 1.
class TKVInformationProblemeInternet : public TKVInformation
{
  KV_CLASSE(TKVInformationProblemeInternet, TKVInformation)
  TKVInformationProblemeInternet(QObject* AOwner, TKVCustomHTMLViewer* AViewer);

  TKVCustomHTMLViewer* Viewer() const { return FViewer; }
  bool LienClique() const { return FLienClique; }

  // Called when a dialog opens (before it shows), so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TKVInformationProblemeInternet*)> AObservateur);
  static void NotifierOuverture(TKVInformationProblemeInternet* ADialogue);

private:
  TKVCustomHTMLViewer* FViewer;
  bool FLienClique = false;
};

// Required protocols and options of the internet check.
inline constexpr std::uint32_t ACCES_INTERNET_HTTP = 1;
inline constexpr std::uint32_t ACCES_INTERNET_HTTPS = 2;
inline constexpr std::uint32_t ACCES_INTERNET_SIGNALER_SUCCES = 1;

// True when, for each required protocol, a test address of that scheme was answered by
// its server (a server error counts: the server was reached).
bool AccesInternetEtabli(const TypeTabResultatsTestsConfigClientsHttp& AResultats, std::uint32_t AProtocoles);

// Tests the current configuration; on failure shows what to check, from where the HTTP
// configuration can be opened and the test run again. ARappel is called on success.
bool VerifierAccesInternet(IConfigClientsHttp* AConfig, IAttente* AAttente, std::uint32_t AProtocoles,
                           std::uint32_t AOptions, const std::function<void()>& ARappel = {});
