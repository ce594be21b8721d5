// The panel on which one SMTP server configuration is edited (server, port, time-out,
// TLS, login and password or OAuth2), with the query of the server that checks the
// connection and learns its TLS mode. Embedded by the SMTP server dialog and by the mail
// profiles dialog. With Shift+Ctrl the query's exchange is traced to a file of the
// temporary folder (the client never writes AUTH payloads). GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/panels/KVFrame.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/mail/ClientSmtp.h"
#include "framework/mail/ParametresInternet.h"

class TCustomTraceur;
class TKVButton;
class TKVCheckBox;
class TKVCustomSkinPanel;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVGroupBox;
class TKVLabel;
class TKVNumericEdit;
class TKVRadioButton;
class TKVTrackBar;

KV_RESOURCESTRING(FrameParametresMessagerie_RS_ServeurSmtp, "Serveur SMTP")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_NomServeurSmtp,
                  "Indiquez le nom du serveur SMTP (par exemple smtp.gmail.com, smtp.office365.com, "
                  "smtp.mail.yahoo.com ou smtp.orange.fr) ou son adresse IP :")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_PortTcp, "Spécifiez le numéro de port utilisé (587 par défaut) :")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_Interroger, "Interroger le serveur SMTP")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_ConfigClient, "Configuration du client SMTP")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_DelaiAttente, "Délai d'attente du serveur :")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_Secondes_D, "%d secondes")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_Chiffrement, "Chiffrer la communication avec TLS (SSL)")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_TLSExplicite,
                  "Communication chiffrée sur demande du serveur (commande STARTTLS)")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_TLSImplicite, "Communication chiffrée dès la connexion")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_AnciennesVersionsTLS,
                  "Autoriser les anciennes versions de TLS (moins sécurisées)")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_RequiertAuthentification, "Mon serveur requiert une authentification")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_Identifiant, "Identifiant :")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_IdMdp, "Authentification par identifiant et mot de passe")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_MotDePasse, "Mot de passe :")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_MdpGMail,
                  "Attention, pour GMail si la validation en deux étapes est activée, vous devez générer un mot de "
                  "passe d'application")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_OAuth,
                  "Une autorisation doit être obtenue au préalable en utilisant le protocole OAuth")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_AvecJetonsOAuth,
                  "Il y a un jeton d'accès et un jeton d'actualisation OAuth.")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_SansJetonOAuth, "Il n'y a pas de jeton OAuth pour l'instant")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_ServeurManquant,
                  "Vous devez spécifier le nom ou l'adresse IP du serveur SMTP dans la rubrique \"Courrier sortant "
                  "(SMTP)\".")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_IdentifiantManquant,
                  "Vous devez spécifier un identifiant pour la connexion au serveur SMTP.")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_MotDePasseManquant,
                  "Vous devez spécifier un mot de passe pour la connexion au serveur SMTP.")
KV_RESOURCESTRING(FrameParametresMessagerie_RS_CommunicationEtablie, "La communication a été établie avec succès.")

// GMail's SMTP host: its users need an application password once two-step login is on.
inline constexpr const char* NOM_SERVEUR_SMTP_GMAIL = "smtp.gmail.com";
// The query's trace, in the user's temporary folder, when Shift and Ctrl are held.
inline constexpr const char* NOM_FICHIER_TRACE_INTERROGATEUR = "InterrogateurServeur.log";

// The callback of the server query: no mail to send, the errors gathered, then one report.
class ICallBackClientSmtpInterrogateurServeur : public virtual ICallBackClientSmtp
{
public:
  KV_INTERFACE("{FD9CDD2A-9033-4C53-85D2-BBD2E7589C30}")
  // An error box with the errors, or the success box; then the trace, when there is one,
  // is closed and opened with the desktop's opener.
  virtual void AfficherBilan() = 0;
};

class TCallBackClientSmtpInterrogateurServeur : public TObjetInterfacable,
                                                public virtual ICallBackClientSmtpInterrogateurServeur
{
  KV_CLASSE(TCallBackClientSmtpInterrogateurServeur, TObjetInterfacable)
  KV_INTERFACES(ICallBackClientSmtp, ICallBackClientSmtpInterrogateurServeur)
  // AAvecTrace: the trace file is emptied and written.
  explicit TCallBackClientSmtpInterrogateurServeur(bool AAvecTrace);
  ~TCallBackClientSmtpInterrogateurServeur() override;

  void DemanderApprovisionement(TypeCourriersSmtp& ACourriers) override;
  void TraiterTrace(const std::string& ATrace) override;
  void TraiterErreur(const std::string& AErreur) override;
  void TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier) override;
  void TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier) override;
  void AfficherBilan() override;

  const std::vector<std::string>& Erreurs() const { return FErreurs; }
  // Empty without trace.
  const std::string& NomFichierTrace() const { return FNomFichierTrace; }

private:
  std::vector<std::string> FErreurs;
  std::string FNomFichierTrace;
  std::unique_ptr<TCustomTraceur> FTraceur;
};

class TFrameParametresMessagerie : public TKVSkinFrame
{
  KV_CLASSE(TFrameParametresMessagerie, TKVSkinFrame)
  // The three services outlive the frame and go on to the OAuth2 dialog. AParametres is
  // copied; its sender gives the default identifier.
  TFrameParametresMessagerie(QWidget* AOwner, IInformationApplication* AInformationApplication,
                             ISessionsClientsHttp* ASessions, IAttente* AAttente, const TypeParametresSmtp& AParametres,
                             bool AAfficherAnciennesVersionsTLS);
  ~TFrameParametresMessagerie() override;

  void AfficherConfig(const TypeConfigSmtp& AConfig);
  // The controls into the working configuration; its OAuth2 part stays as it is.
  void LireConfig();
  TypeConfigSmtp GetConfigSmtp();
  void SetConfigSmtp(const TypeConfigSmtp& AConfig);
  // False, with the control focused and the error shown, when an entry is missing.
  bool ValiderSaisie();

  // Handlers.
  void KVSkinFrameCreate();
  void MajVisibilite();
  void MettreAJourLabelValeurTimeout();
  void btnInterrogerClick();
  void btnOAuthClick();

  const TypeParametresSmtp& Parametres() const { return FParametres; }
  const std::string& IdentifiantParDefaut() const { return FIdentifiantParDefaut; }

  // The controls, by their form names.
  TKVGroupBox* gbServeurSmtp() const { return FgbServeurSmtp; }
  TKVLabel* lbServeurSmtp() const { return FlbServeurSmtp; }
  TKVEdit* EditSmtp() const { return FEditSmtp; }
  TKVLabel* lbPortTcp() const { return FlbPortTcp; }
  TKVNumericEdit* EditPortSmtp() const { return FEditPortSmtp; }
  TKVButton* btnInterroger() const { return FbtnInterroger; }
  TKVGroupBox* gbConfig() const { return FgbConfig; }
  TKVLabel* LabelTimeout() const { return FLabelTimeout; }
  TKVLabel* LabelValeurTimeout() const { return FLabelValeurTimeout; }
  TKVTrackBar* RegletteTimeout() const { return FRegletteTimeout; }
  TKVCheckBox* cbChiffrement() const { return FcbChiffrement; }
  TKVCustomSkinPanel* pnChiffrement() const { return FpnChiffrement; }
  TKVRadioButton* rbTLSExplicite() const { return FrbTLSExplicite; }
  TKVRadioButton* rbTLSImplicite() const { return FrbTLSImplicite; }
  TKVCheckBox* cbAccepterAnciennesVersionsTLS() const { return FcbAccepterAnciennesVersionsTLS; }
  TKVCheckBox* CheckBoxRequiertAuthentification() const { return FCheckBoxRequiertAuthentification; }
  TKVCustomSkinPanel* pnAuthentification() const { return FpnAuthentification; }
  TKVRadioButton* rbIdMdp() const { return FrbIdMdp; }
  TKVCustomSkinPanel* pnIdentifiant() const { return FpnIdentifiant; }
  TKVLabel* LabelNomCompteSMTP() const { return FLabelNomCompteSMTP; }
  TKVEdit* EditNomCompteSMTP() const { return FEditNomCompteSMTP; }
  TKVCustomSkinPanel* pnMotDePasse() const { return FpnMotDePasse; }
  TKVLabel* LabelMotDePasseSMTP() const { return FLabelMotDePasseSMTP; }
  TKVEdit* EditMotDePasseSMTP() const { return FEditMotDePasseSMTP; }
  TKVLabel* lbMdpGMail() const { return FlbMdpGMail; }
  TKVRadioButton* rbOAuth() const { return FrbOAuth; }
  TKVCustomSkinPanel* pnOAuth() const { return FpnOAuth; }
  TKVLabel* lbOAuth() const { return FlbOAuth; }
  TKVFlatBoutonImage* btnOAuth() const { return FbtnOAuth; }

private:
  void CreerComposants();
  void MajLabelOAuth();

  TRef<IInformationApplication> FInformationApplication;
  TRef<ISessionsClientsHttp> FSessions;
  TRef<IAttente> FAttente;
  TypeParametresSmtp FParametres;
  bool FAfficherAnciennesVersionsTLS;
  std::string FIdentifiantParDefaut;

  TKVGroupBox* FgbServeurSmtp = nullptr;
  TKVLabel* FlbServeurSmtp = nullptr;
  TKVEdit* FEditSmtp = nullptr;
  TKVLabel* FlbPortTcp = nullptr;
  TKVNumericEdit* FEditPortSmtp = nullptr;
  TKVButton* FbtnInterroger = nullptr;
  TKVGroupBox* FgbConfig = nullptr;
  TKVLabel* FLabelTimeout = nullptr;
  TKVLabel* FLabelValeurTimeout = nullptr;
  TKVTrackBar* FRegletteTimeout = nullptr;
  TKVCheckBox* FcbChiffrement = nullptr;
  TKVCustomSkinPanel* FpnChiffrement = nullptr;
  TKVRadioButton* FrbTLSExplicite = nullptr;
  TKVRadioButton* FrbTLSImplicite = nullptr;
  TKVCheckBox* FcbAccepterAnciennesVersionsTLS = nullptr;
  TKVCheckBox* FCheckBoxRequiertAuthentification = nullptr;
  TKVCustomSkinPanel* FpnAuthentification = nullptr;
  TKVRadioButton* FrbIdMdp = nullptr;
  TKVCustomSkinPanel* FpnIdentifiant = nullptr;
  TKVLabel* FLabelNomCompteSMTP = nullptr;
  TKVEdit* FEditNomCompteSMTP = nullptr;
  TKVCustomSkinPanel* FpnMotDePasse = nullptr;
  TKVLabel* FLabelMotDePasseSMTP = nullptr;
  TKVEdit* FEditMotDePasseSMTP = nullptr;
  TKVLabel* FlbMdpGMail = nullptr;
  TKVRadioButton* FrbOAuth = nullptr;
  TKVCustomSkinPanel* FpnOAuth = nullptr;
  TKVLabel* FlbOAuth = nullptr;
  TKVFlatBoutonImage* FbtnOAuth = nullptr;
};
