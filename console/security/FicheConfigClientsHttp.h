// The HTTP client configuration form: how the console reaches the internet (the system's
// default proxy, custom proxies, an automatic-configuration address or WPAD), the proxies
// whose credentials are stored, old TLS versions, the copy of the custom settings to the
// system's default (the machine's default-proxy file, through the instance that runs as
// root when that file's folder is not the user's), and the tests with their suggestions.
// Every change goes to the live configuration at once; "Fermer" closes. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"

class IAttente;
class QWidget;
class TKVButton;
class TKVCheckBox;
class TKVCustomPanelTitre;
class TKVEdit;
class TKVRadioButton;
class TKVSkinListe;

KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Titre, "Configuration HTTP")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ChoixProxy, "Choix du serveur proxy")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ConfigSysteme, "Utiliser les paramètres de proxy par défaut du système")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ConfigKovalin, "Utiliser des paramètres personnalisés")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_UrlConfig,
                  "Utiliser une adresse de configuration automatique (peut être lent)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Wpad,
                  "Détecter automatiquement les paramètres (Protocole WPAD, peut être très lent)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_PourHttp, "Pour les connexions HTTP :")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_PourHttps, "Pour les connexions HTTPS :")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ServeursAccesDirect, "Serveurs en accès direct")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Libelle_S, "%s :")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_CopierVersSysteme, "Copier ces paramètres vers ceux par défaut du système")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Authentification,
                  "Serveurs proxy pour lesquels des authentifiants sont enregistrés")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_AucunAuthentifiant, "Aucun authentifiant n'est enregistré pour l'instant")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ColonneProxyAvecAuth, "Serveurs proxy avec authentifiants")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_SecuriteHttps, "Sécurité des requêtes HTTPS")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_AnciennesVersionsTLS, "Autoriser les anciennes versions de TLS (moins sécurisées)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Tester, "Tester la configuration")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_PasDeServeurProxy, "(pas de serveur proxy)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_AucunServeur, "(aucun serveur)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_AdresseADefinir, "(adresse à définir)")

class TFicheConfigClientsHttp : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigClientsHttp, TKVSkinForm)
  // AConfig and AAttente outlive the form. ARechercherALAffichage: the search of better
  // configurations starts as soon as the form shows.
  TFicheConfigClientsHttp(QObject* AOwner, IConfigClientsHttp* AConfig, IAttente* AAttente, bool ARechercherALAffichage);
  ~TFicheConfigClientsHttp() override;

  bool RechercherALAffichage() const { return FRechercherALAffichage; }
  // The search on showing: whether it ran to its end, and what it proposed.
  bool RechercheTerminee() const { return FRechercheTerminee; }
  const TypeTabPropositionsModifConfigClientsHttp& Propositions() const { return FPropositions; }

  // Shows what the configuration holds now (also on each of its changes).
  void Afficher();
  // The folder of the system's default-proxy file, and whether copying to it goes through
  // the instance that runs as root (the folder is not the console user's).
  std::string DossierConfigSysteme() const;
  bool CopieParInstanceElevee() const;
  bool BoutonCopierAvecBouclier() const { return FBouclier; }

  // The buttons' actions.
  void ChoisirMode(TypeGenreConfigProxyClientsHttp AGenre);
  void btnProxyHttpKovalinClick();
  void btnProxyHttpsKovalinClick();
  void btnTabExceptionsProxiesKovalinClick();
  void btnUrlConfigProxiesClick();
  void btnCopierConfigKovalinVersConfigSystemeClick();
  void btnTesterClick();
  void cbAnciennesVersionsTLSClick();
  // The credentials list's bin: forgets the selected proxies' credentials.
  void SupprimerInfoAuthSelectionnees();
  const TypeTabChaines& ProxiesAvecInfoAuth() const { return FProxiesAvecInfoAuth; }

  TKVRadioButton* rbConfigSysteme() const { return FRbConfigSysteme; }
  TKVRadioButton* rbConfigKovalin() const { return FRbConfigKovalin; }
  TKVRadioButton* rbUrlConfigProxies() const { return FRbUrlConfigProxies; }
  TKVRadioButton* rbWpad() const { return FRbWpad; }
  TKVEdit* edProxyHttpSysteme() const { return FEdProxyHttpSysteme; }
  TKVEdit* edProxyHttpsSysteme() const { return FEdProxyHttpsSysteme; }
  TKVEdit* edTabExceptionsProxiesSysteme() const { return FEdTabExceptionsProxiesSysteme; }
  TKVEdit* edProxyHttpKovalin() const { return FEdProxyHttpKovalin; }
  TKVEdit* edProxyHttpsKovalin() const { return FEdProxyHttpsKovalin; }
  TKVEdit* edTabExceptionsProxiesKovalin() const { return FEdTabExceptionsProxiesKovalin; }
  TKVEdit* edUrlConfigProxies() const { return FEdUrlConfigProxies; }
  TKVButton* btnProxyHttpKovalin() const { return FBtnProxyHttpKovalin; }
  TKVButton* btnProxyHttpsKovalin() const { return FBtnProxyHttpsKovalin; }
  TKVButton* btnTabExceptionsProxiesKovalin() const { return FBtnTabExceptionsProxiesKovalin; }
  TKVButton* btnUrlConfigProxies() const { return FBtnUrlConfigProxies; }
  TKVButton* btnNetsh() const { return FBtnNetsh; }
  TKVButton* btnCopierConfigKovalinVersConfigSysteme() const { return FBtnCopier; }
  TKVSkinListe* lstProxiesAvecInfoAuth() const { return FLstProxiesAvecInfoAuth; }
  TKVCheckBox* cbAnciennesVersionsTLS() const { return FCbAnciennesVersionsTLS; }
  TKVButton* BtnTester() const { return FBtnTester; }
  TKVButton* BtnFermer() const { return FBtnFermer; }

  // Creates the form, shows it modally and frees it.
  static void Ouvrir(QWidget* AProprietaire, IConfigClientsHttp* AConfig, IAttente* AAttente,
                     bool ARechercherALAffichage);
  // Called when a form opens (before it shows), so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheConfigClientsHttp*)> AObservateur);
  static void NotifierOuverture(TFicheConfigClientsHttp* AFiche);

protected:
  void showEvent(QShowEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  class TAbonne;
  class TInfoColProxyAvecAuth;
  void Construire();
  void RechercheALAffichage();
  void ColorerChamp(TKVEdit* AChamp, bool AActif);
  void ColorerChamps();

  TRef<IConfigClientsHttp> FConfig;
  IAttente* FAttente;
  bool FRechercherALAffichage;
  bool FRechercheLancee = false;
  bool FRechercheTerminee = false;
  bool FBouclier = false;
  TypeTabPropositionsModifConfigClientsHttp FPropositions;
  TypeTabChaines FProxiesAvecInfoAuth;
  TRef<IAbonneChangementConfigClientsHttp> FAbonne;
  // The caption of the system mode (one platform, so never the second, per-platform one).
  std::string FCaptionConfigSysteme;

  TKVCustomPanelTitre* FPtChoixProxy = nullptr;
  TKVRadioButton* FRbConfigSysteme = nullptr;
  QWidget* FGpConfigSysteme = nullptr;
  TKVEdit* FEdProxyHttpSysteme = nullptr;
  TKVEdit* FEdProxyHttpsSysteme = nullptr;
  TKVEdit* FEdTabExceptionsProxiesSysteme = nullptr;
  TKVButton* FBtnNetsh = nullptr;
  TKVRadioButton* FRbConfigKovalin = nullptr;
  QWidget* FGpConfigKovalin = nullptr;
  TKVEdit* FEdProxyHttpKovalin = nullptr;
  TKVEdit* FEdProxyHttpsKovalin = nullptr;
  TKVEdit* FEdTabExceptionsProxiesKovalin = nullptr;
  TKVButton* FBtnProxyHttpKovalin = nullptr;
  TKVButton* FBtnProxyHttpsKovalin = nullptr;
  TKVButton* FBtnTabExceptionsProxiesKovalin = nullptr;
  TKVButton* FBtnCopier = nullptr;
  TKVRadioButton* FRbUrlConfigProxies = nullptr;
  QWidget* FGpUrlConfigProxies = nullptr;
  TKVEdit* FEdUrlConfigProxies = nullptr;
  TKVButton* FBtnUrlConfigProxies = nullptr;
  TKVRadioButton* FRbWpad = nullptr;
  TKVCustomPanelTitre* FPtAuthentification = nullptr;
  TKVSkinListe* FLstProxiesAvecInfoAuth = nullptr;
  TKVCustomPanelTitre* FPtAnciennesVersionsTLS = nullptr;
  TKVCheckBox* FCbAnciennesVersionsTLS = nullptr;
  TKVButton* FBtnTester = nullptr;
  TKVButton* FBtnFermer = nullptr;
};
