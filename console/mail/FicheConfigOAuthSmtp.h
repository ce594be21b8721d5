// The OAuth2 set-up of the console's SMTP account: the grant, the application
// registration (a predefined one, chosen by the server and the login's domain, or the
// administrator's own), the provider's endpoints and scope, and where the tokens are
// obtained, refreshed and tried. Works on a copy: tokens reach the stored settings only
// when the dialog closes with OK and its caller saves them. Predefined credentials are
// never shown; stored identifiers of a registration that no longer applies are cleared.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/mail/I_HorlogeInterrogation.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/ParametresInternet.h"

class TCustomTraceur;
class TKVButton;
class TKVCheckBox;
class TKVCustomSkinPanel;
class TKVEdit;
class TKVGroupBox;
class TKVLabel;
class TKVRadioButton;
class TRecuperateurJetonsOAuth2ClientGraphique;
class TSessionClientsHttp;

KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Titre, "Configuration OAuth")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Scenario, "Scénario OAuth")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_CodeGrant, "Application web ou application native (Code Authorization Grant)")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_DeviceGrant, "Périphérique à entrée limitée (Device Authorization Grant)")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_EnregistrementApp, "Enregistrement de l'application")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_IdClient, "Identifiant :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_SecretClient, "Secret :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_VersAppKovalin, "Revenir à l'application prédéfinie")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_VersAppPerso, "Utiliser votre application")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_PointTermAutorisation, "Point de terminaison d'autorisation :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_PointTermPeripherique, "Point de terminaison de périphérique :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_PointTermJeton, "Point de terminaison de jeton :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Etendue, "Autorisations demandées :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Pkce, "Utiliser PKCE pour une sécurité renforcée (recommandé)")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_EnSavoirPlus, "En savoir plus sur la configuration OAuth")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_DemanderJetons, "Demander des jetons OAuth")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_ActualiserJetons, "Actualiser les jetons OAuth")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_TestEMail, "Tester l'envoi d'e-mails")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_AppKovalin, "- Application prédéfinie enregistrée par Kovalin -")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_AppMinistere,
                  "- Application prédéfinie enregistrée par le veruvuzuz ad a'Ruruzodor oduzudara -")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_AvecJetons, "Il y a un jeton d'accès et un jeton d'actualisation OAuth.")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_ExpirationJeton, "Expiration du jeton d'accès :")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_SansJeton, "Il n'y a pas de jeton OAuth pour l'instant")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_ConfigIncomplete, "La configuration OAuth est incomplète.")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Explications,
                  "L'obtention d'un jeton d'autorisation OAuth nécessite votre authentification auprès de votre service "
                  "de messagerie.<br/>Par sécurité, cette authentification sera réalisée dans un navigateur externe à "
                  "l'application.")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_JetonsObtenus, "Les jetons OAuth ont été obtenus avec succès.")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_JetonsActualises, "Les jetons OAuth ont été actualisés avec succès.")
KV_RESOURCESTRING(FicheConfigOAuthSmtp_RS_Succes, "Succès")

// The two predefined registrations, from the product's options; a registration whose
// identifier, platform address or the provider's SMTP host is not set does not exist.
struct TypeEnregistrementsOAuthPredefinis
{
  // Per scenario (soaCodeGrant, soaDeviceGrant): the maker's registration.
  bool AvecKovalin(TypeScenarioOAuth AScenario) const;
  TypeConfigOAuthSmtp Kovalin(TypeScenarioOAuth AScenario) const;
  // The second registration: the code grant only.
  bool AvecMinistere() const;
  TypeConfigOAuthSmtp Ministere() const;
  // The provider's SMTP host; empty: none.
  std::string HoteSmtp() const;
  // The login ends, whatever the case, with one of the second registration's domains.
  bool EstLoginMinistere(const std::string& ALogin) const;
  // The stored identifier is that registration's (false when it does not exist).
  bool EstIdKovalin(const TypeLoginChiffre& AIdClient) const;
  bool EstIdMinistere(const TypeLoginChiffre& AIdClient) const;
};

class TFicheConfigOAuthSmtp : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigOAuthSmtp, TKVSkinForm)
  // ASession and ATraceur (may be nil) are borrowed; AParametres is copied.
  // AAfficherScenario shows the choice of the grant.
  TFicheConfigOAuthSmtp(QObject* AOwner, IInformationApplication* AInformationApplication, TSessionClientsHttp* ASession,
                        IAttente* AAttente, const TypeParametresSmtp& AParametres, std::string AUrlPasserelle,
                        bool AAfficherScenario, TCustomTraceur* ATraceur);
  ~TFicheConfigOAuthSmtp() override;

  // The controls read into the configuration, then a copy of it.
  TypeConfigOAuthSmtp ConfigOAuth();
  // The dialog's copy of the settings as they stand.
  const TypeParametresSmtp& Parametres() const { return FParametres; }
  TypeScenarioOAuth Scenario() const { return FScenario; }
  bool AppPredefinieUtilisee() const { return FAppPredefinieUtilisee; }
  bool AvecAppPredefinie(TypeScenarioOAuth AScenario) const { return FAvecAppPredefinie[AScenario]; }
  const TypeConfigOAuthSmtp& AppPredefinie(TypeScenarioOAuth AScenario) const { return FAppPredefinie[AScenario]; }
  const std::string& LoginHint() const { return FLoginHint; }
  // What paces the browser dialog's polls during a grant (its own timer when none; tests).
  void DefinirHorlogeInterrogation(IHorlogeInterrogation* AHorloge) { FHorloge = TRef<IHorlogeInterrogation>(AHorloge); }

  // Handlers.
  void KVSkinFormCreate();
  void MajVisibilite();
  void rbCodeGrantClick();
  void rbDeviceGrantClick();
  void btnVersAppKovalinClick();
  void btnVersAppPersoClick();
  void btnDemanderJetonsClick();
  void btnActualiserJetonsClick();
  void btnTestEMailClick();
  void lbEnSavoirPlusClick();

  // The controls, by their form names.
  TKVGroupBox* gbScenario() const { return FgbScenario; }
  TKVRadioButton* rbCodeGrant() const { return FrbCodeGrant; }
  TKVRadioButton* rbDeviceGrant() const { return FrbDeviceGrant; }
  TKVGroupBox* gbAppPerso() const { return FgbAppPerso; }
  TKVLabel* lbIdClient() const { return FlbIdClient; }
  TKVEdit* edIdClient() const { return FedIdClient; }
  TKVLabel* lbSecretClient() const { return FlbSecretClient; }
  TKVEdit* edSecretClient() const { return FedSecretClient; }
  TKVButton* btnVersAppKovalin() const { return FbtnVersAppKovalin; }
  TKVGroupBox* gbAppKovalin() const { return FgbAppKovalin; }
  TKVLabel* lbAppKovalin() const { return FlbAppKovalin; }
  TKVButton* btnVersAppPerso() const { return FbtnVersAppPerso; }
  TKVCustomSkinPanel* pnPointTermAutorisation() const { return FpnPointTermAutorisation; }
  TKVEdit* edPointTermAutorisation() const { return FedPointTermAutorisation; }
  TKVCustomSkinPanel* pnPointTermPeripherique() const { return FpnPointTermPeripherique; }
  TKVEdit* edPointTermPeripherique() const { return FedPointTermPeripherique; }
  TKVCustomSkinPanel* pnPointTermJeton() const { return FpnPointTermJeton; }
  TKVEdit* edPointTermJeton() const { return FedPointTermJeton; }
  TKVCustomSkinPanel* pnEtendue() const { return FpnEtendue; }
  TKVEdit* edEtendue() const { return FedEtendue; }
  TKVCheckBox* cbPkce() const { return FcbPkce; }
  TKVLabel* lbInfoJetons() const { return FlbInfoJetons; }
  TKVLabel* lbEnSavoirPlus() const { return FlbEnSavoirPlus; }
  TKVButton* btnDemanderJetons() const { return FbtnDemanderJetons; }
  TKVButton* btnActualiserJetons() const { return FbtnActualiserJetons; }
  TKVButton* btnTestEMail() const { return FbtnTestEMail; }
  TKVButton* btnAnnuler() const { return FbtnAnnuler; }
  TKVButton* btnValider() const { return FbtnValider; }
  // The stacked controls in their order (shown or not).
  std::vector<QWidget*> ControlesEmpiles() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void ChoisirScenario(TypeScenarioOAuth AScenario);
  void CreerComposants();
  void ChargerConfig(const TypeConfigOAuthSmtp& AConfig, bool APremierChargement);
  void LireConfig();
  void MajInfoJetons();
  // A grant or refresh, its outcome shown when it ends; nothing while one is in progress.
  void Obtenir(bool AActualiser);

  TRef<IInformationApplication> FInformationApplication;
  TSessionClientsHttp* FSession;
  TRef<IAttente> FAttente;
  TypeParametresSmtp FParametres;
  std::string FUrlPasserelle;
  bool FAfficherScenario;
  TCustomTraceur* FTraceur;
  // The test mail is sending: a second click does nothing.
  bool FTestEMailEnCours = false;
  std::string FLoginHint;
  TypeScenarioOAuth FScenario = soaCodeGrant;
  std::array<bool, 2> FAvecAppPredefinie{};
  std::array<TypeConfigOAuthSmtp, 2> FAppPredefinie;
  bool FAppPredefinieUtilisee = false;
  std::string FTexteAppPredefinie;
  TRef<IHorlogeInterrogation> FHorloge;
  // The grant or refresh in progress or last made; its completion goes with it.
  std::unique_ptr<TRecuperateurJetonsOAuth2ClientGraphique> FRecuperateur;

  TKVGroupBox* FgbScenario = nullptr;
  TKVRadioButton* FrbCodeGrant = nullptr;
  TKVRadioButton* FrbDeviceGrant = nullptr;
  TKVGroupBox* FgbAppPerso = nullptr;
  TKVLabel* FlbIdClient = nullptr;
  TKVEdit* FedIdClient = nullptr;
  TKVLabel* FlbSecretClient = nullptr;
  TKVEdit* FedSecretClient = nullptr;
  TKVButton* FbtnVersAppKovalin = nullptr;
  TKVGroupBox* FgbAppKovalin = nullptr;
  TKVLabel* FlbAppKovalin = nullptr;
  TKVButton* FbtnVersAppPerso = nullptr;
  TKVCustomSkinPanel* FpnPointTermAutorisation = nullptr;
  TKVLabel* FlbPointTermAutorisation = nullptr;
  TKVEdit* FedPointTermAutorisation = nullptr;
  TKVCustomSkinPanel* FpnPointTermPeripherique = nullptr;
  TKVLabel* FlbPointTermPeripherique = nullptr;
  TKVEdit* FedPointTermPeripherique = nullptr;
  TKVCustomSkinPanel* FpnPointTermJeton = nullptr;
  TKVLabel* FlbPointTermJeton = nullptr;
  TKVEdit* FedPointTermJeton = nullptr;
  TKVCustomSkinPanel* FpnEtendue = nullptr;
  TKVLabel* FlbEtendue = nullptr;
  TKVEdit* FedEtendue = nullptr;
  TKVCheckBox* FcbPkce = nullptr;
  TKVLabel* FlbInfoJetons = nullptr;
  TKVLabel* FlbEnSavoirPlus = nullptr;
  TKVButton* FbtnDemanderJetons = nullptr;
  TKVButton* FbtnActualiserJetons = nullptr;
  TKVButton* FbtnTestEMail = nullptr;
  TKVButton* FbtnAnnuler = nullptr;
  TKVButton* FbtnValider = nullptr;
};
