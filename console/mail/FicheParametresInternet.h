// The workstation's e-mail settings dialog: the sender's identity and options, a summary of
// the SMTP server configuration (edited in the SMTP server dialog) and the test of the
// settings with a real mail. Well-formedness of the addresses is shown, not enforced.
// GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "console/mail/FicheConfigurationSmtp.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/ParametresInternet.h"

// Declarations are enough here because this header only holds pointers and references to these
// types; the .cpp includes their headers.
class IAttente;
class ISessionsClientsHttp;
class IGestionnaireMethodeEnvoiEMail;
class IInformationApplication;
class TCustomTraceur;
class TKVButton;
class TKVFlatBoutonImage;
class TKVCheckBox;
class TKVEdit;
class TKVGroupBox;
class TKVLabel;
class TKVRadioButton;

// The texts are loaded at the moment of use: most in FormCreate, the refusals in ValiderSaisie,
// the summary lines in MajApercuServeur and the last two as titles of the test's result. The text
// for testing also serves as the progress window's caption.
KV_RESOURCESTRING(FicheParametresInternet_RS_Titre, "Paramétrer l'envoi d'e-mails pour ce poste")
KV_RESOURCESTRING(FicheParametresInternet_RS_EnvoiEmails, "Envoi d'e-mails")
KV_RESOURCESTRING(FicheParametresInternet_RS_PersonnalisationIdentite, "Personnalisation de l'identité de l'expéditeur")
KV_RESOURCESTRING(FicheParametresInternet_RS_Options, "Options")
KV_RESOURCESTRING(FicheParametresInternet_RS_Nom, "Nom :")
KV_RESOURCESTRING(FicheParametresInternet_RS_AdresseEmail, "Adresse e-mail :")
KV_RESOURCESTRING(FicheParametresInternet_RS_PersonnaliserReponse, "Personnaliser l'adresse de réponse :")
KV_RESOURCESTRING(FicheParametresInternet_RS_ConserverCopie,
                  "Conserver une copie des e-mails envoyés dans la boîte mail :")
KV_RESOURCESTRING(FicheParametresInternet_RS_CopieCachee,
                  "Masquer les adresses des destinataires des e-mails (Copie Cachée)")
KV_RESOURCESTRING(FicheParametresInternet_RS_ParametresEnvoi, "Paramètres d'envoi")
KV_RESOURCESTRING(FicheParametresInternet_RS_TesterEnvoi, "Tester l'envoi d'e-mails")
KV_RESOURCESTRING(FicheParametresInternet_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheParametresInternet_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheParametresInternet_RS_IdentiteConnectee, "Utiliser l'identité de l'utilisateur connecté")
KV_RESOURCESTRING(FicheParametresInternet_RS_IdentitePersonnalisee, "Utiliser les informations suivantes :")
KV_RESOURCESTRING(FicheParametresInternet_RS_ParamServeur, "Utiliser les paramètres du serveur")
KV_RESOURCESTRING(FicheParametresInternet_RS_ParamPerso, "Définir mes propres paramètres")
KV_RESOURCESTRING(FicheParametresInternet_RS_VoirJournal, "Voir le journal d'envoi d'emails")
KV_RESOURCESTRING(FicheParametresInternet_RS_ParamNonDefinis, "Les paramètres SMTP liés à ce poste ne sont pas définis")
KV_RESOURCESTRING(FicheParametresInternet_RS_ParamDefinis, "Les paramètres définis pour ce poste sont :")
KV_RESOURCESTRING(FicheParametresInternet_RS_NomObligatoire, "Vous devez spécifier le nom de l'expéditeur.")
KV_RESOURCESTRING(FicheParametresInternet_RS_AdresseObligatoire,
                  "Vous devez spécifier l'adresse électronique de l'expéditeur.")
KV_RESOURCESTRING(FicheParametresInternet_RS_AdresseCopiesObligatoire,
                  "Vous devez spécifier l'adresse électronique de destination des copies.")
KV_RESOURCESTRING(FicheParametresInternet_RS_EchecConnexion, "La connexion avec le serveur SMTP a échoué")
KV_RESOURCESTRING(FicheParametresInternet_RS_SuccesConnexion,
                  "La connexion avec le serveur SMTP a pu être établie à partir de ce poste.")

// The connected user's identity, for a program whose users have one: a name and
// ";"-separated addresses. The console has none.
class IIdentiteConnecteeEmails : public virtual IInterface
{
public:
  // The form looks this interface up on its identity source with Supports. A source that does not
  // answer it is treated like an identity without addresses, and the choice is not offered.
  KV_INTERFACE("{AA422440-9389-425A-93B4-90B687FB9398}")
  virtual std::string GetNom() = 0;
  // The first address is the one displayed, but the complete list becomes the sender's address
  // when this identity is chosen. A blank string hides the choice.
  virtual std::string GetAdresses() = 0;
};

// Meant to be used in this order: construct, call SetParametresSmtp, optionally
// SetGestionnaireMethodeEnvoi, show the form modally, then read GetParametresSmtp if the result is
// mrOk. The identity choice is settled in the constructor, which is why loading settings before
// showing the form works.
class TFicheParametresInternet : public TKVSkinForm
{
  KV_CLASSE(TFicheParametresInternet, TKVSkinForm)
  // The sender's name is kept as a sender account's name, a login: at most as long as the
  // login dialog takes one.
  static constexpr std::int32_t LONGUEUR_NOM_MAX = 128;
  // ASourceEnvoiServeur, ASourceProfils and ASourceIdentite may be empty (the console gives
  // none); ATraceur may be nil. An identity source answers IIdentiteConnecteeEmails.
  TFicheParametresInternet(QObject* AOwner, ISessionsClientsHttp* ASessions, IInterface* ASourceEnvoiServeur,
                           TypeSourceProfilsMessagerie ASourceProfils, IInformationApplication* AInformationApplication,
                           IInterface* ASourceIdentite, IAttente* AAttente, bool AMasquerIdentite,
                           TCustomTraceur* ATraceur, bool AMasquerCopie, bool AAfficherAnciennesVersionsTLS);
  // Defined in the .cpp, where the interfaces held by the TRef members are fully declared.
  ~TFicheParametresInternet() override;

  // Replaces all the entries, the SMTP configuration and the confirmed state. An identity choice
  // that is not offered is loaded as a typed identity.
  void SetParametresSmtp(const TypeParametresSmtp& AParametres);
  // Can be called at any time, including before validation; the returned settings are marked
  // confirmed only if they were loaded so or the user validated. They contain exactly one sender
  // account.
  TypeParametresSmtp GetParametresSmtp();
  // Only the settings test uses it, so it has to be set before the test button is clicked. Without
  // a call the reference stays empty.
  void SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire);
  // To be called after FConfigSmtp changes; it also lays the window out again.
  void MajApercuServeur();
  // To be called after any row is shown or hidden: hidden rows take no space, so the height of the
  // window depends on them.
  void AjusterHauteur();
  // The entries needed; the first missing one is focused and said. Addresses are not checked.
  bool ValiderSaisie();
  // The server configuration being edited.
  const TypeConfigSmtp& ConfigSmtp() const { return FConfigSmtp; }

  // Handlers.
  void FormCreate();
  // Runs from showEvent each time the program shows the form, so its work must stay repeatable.
  void FormShow();
  // The form stays open when ValiderSaisie refuses; otherwise the entries are marked confirmed and
  // the form closes with mrOk.
  void BtnValiderClick();
  void BtnParamSMTPServeurClick();
  // Can return while the mail is still being sent, with the result shown later. Closing the form
  // meanwhile is allowed: the result is then dropped.
  void BtnTesterSmtpClick();
  void btnJournalEvtClick();
  void CBConserverUneCopieClick();
  void chkCustomReplyClick();
  // Reads which of the two server radio buttons is checked, so it can also be called without a
  // click, as FormShow does.
  void chkIgnorerServeurClick();
  // AEdit must not be null; its text is read and then rewritten in place.
  void EditEmailExit(TKVEdit* AEdit);
  void OnChoixIdentite();

  // Controls.
  TKVGroupBox* GroupBoxSmtp() const { return FGroupBoxSmtp; }
  // These accessors return the live widgets, which stay owned by their Qt parents. Code that
  // changes the visibility of a row through them has to call AjusterHauteur afterwards.
  TKVSkinPanel* PanelUtilisateur() const { return FPanelUtilisateur; }
  TKVPanelTitre* PuceParametresUtilisateurs() const { return FPuceParametresUtilisateurs; }
  TKVRadioButton* rbUtiliserIdenteConnectee() const { return FrbUtiliserIdenteConnectee; }
  TKVLabel* lblIdentiteConnectee() const { return FlblIdentiteConnectee; }
  TKVRadioButton* rbIdentitePersonnalisee() const { return FrbIdentitePersonnalisee; }
  TKVSkinPanel* pnlInformationsExpediteur() const { return FpnlInformationsExpediteur; }
  TKVLabel* LabelNom() const { return FLabelNom; }
  TKVEdit* EditName() const { return FEditName; }
  TKVLabel* LabelEmail() const { return FLabelEmail; }
  TKVEdit* EditEmail() const { return FEditEmail; }
  TKVPanelTitre* PuceOptions() const { return FPuceOptions; }
  TKVCheckBox* chkCustomReply() const { return FchkCustomReply; }
  TKVEdit* EditReplyTo() const { return FEditReplyTo; }
  TKVCheckBox* CBConserverUneCopie() const { return FCBConserverUneCopie; }
  TKVEdit* EditAdresseDesCopies() const { return FEditAdresseDesCopies; }
  TKVCheckBox* CBEnCopieCachee() const { return FCBEnCopieCachee; }
  TKVSkinPanel* pnlEnvoiEMails() const { return FpnlEnvoiEMails; }
  TKVLabel* lblPriseEnCharge() const { return FlblPriseEnCharge; }
  TKVPanelTitre* PuceParametresServeurSMTP() const { return FPuceParametresServeurSMTP; }
  TKVSkinPanel* pnlSMTPServeurAvecApercu() const { return FpnlSMTPServeurAvecApercu; }
  TKVLabel* lblApercuParamSMTPServeur() const { return FlblApercuParamSMTPServeur; }
  TKVSkinPanel* pnlSMTPServeur() const { return FpnlSMTPServeur; }
  TKVLabel* lblParamSMTPServeur() const { return FlblParamSMTPServeur; }
  TKVFlatBoutonImage* BtnParamSMTPServeur() const { return FBtnParamSMTPServeur; }
  TKVRadioButton* rbParamServeur() const { return FrbParamServeur; }
  TKVRadioButton* rbParamPerso() const { return FrbParamPerso; }
  TKVSkinPanel* pnlTesterEnvoiMails() const { return FpnlTesterEnvoiMails; }
  TKVButton* BtnTesterSmtp() const { return FBtnTesterSmtp; }
  TKVButton* btnJournalEvt() const { return FbtnJournalEvt; }
  TKVSkinPanel* PanelBoutons() const { return FPanelBoutons; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }

protected:
  // Calls FormShow before the base class, and only for a show requested by the program.
  void showEvent(QShowEvent* AEvenement) override;
  // Watches the three address fields for the loss of focus and lets the event continue.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  // Called once, by the constructor, before anything else touches the control pointers.
  void Construire();
  // Places the rows that are visible, top to bottom.
  void Disposer();
  // The tracer of a test: a new one on "TestParametresSmtp.log" with Shift and Ctrl held.
  TCustomTraceur* TraceurDuTest(std::unique_ptr<TCustomTraceur>& ATraceurFichier, std::string& ANomFichier);

  // The TRef members are counted references to services supplied by the caller; the test, the
  // server dialog and the journal receive them as plain pointers.
  TRef<ISessionsClientsHttp> FSessions;
  // Only its presence matters in this form: a non-null source reveals the server choice and the
  // journal button.
  TRef<IInterface> FSourceEnvoiServeur;
  TypeSourceProfilsMessagerie FSourceProfils;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IInterface> FSourceIdentite;
  TRef<IAttente> FAttente;
  TRef<IGestionnaireMethodeEnvoiEMail> FGestionnaireMethodeEnvoi;
  // A plain pointer that the form does not own. It may be null, and the caller has to keep the
  // tracer alive, also while a test is still sending.
  TCustomTraceur* FTraceur;
  // Hides the choice of the connected identity even if the source supplies one; the typed identity
  // is then used.
  bool FMasquerIdentite;
  // Hides the copy box and its address field only. Their values are still loaded and returned, and
  // the box for hidden recipients stays visible.
  bool FMasquerCopie;
  bool FAfficherAnciennesVersionsTLS;

  // The only copy of the server settings in this form. The server dialog replaces it and an OAuth
  // refresh updates its tokens, even if the test that follows fails.
  TypeConfigSmtp FConfigSmtp;
  // One flag for two confirmations: true after loading only if both the server configuration and
  // the sender were confirmed, and true once the user validates.
  bool FValide = false;
  // A settings test is sending: a second click does nothing.
  bool FTestSmtpEnCours = false;
  // Read once from the identity source during construction, so a later change in the source is not
  // seen by an open form.
  std::string FNomIdentiteConnectee;
  std::string FAdressesIdentiteConnectee;

  // Set once in Construire and never changed. The widgets belong to their Qt parents, so they must
  // not be deleted through these pointers.
  TKVGroupBox* FGroupBoxSmtp = nullptr;
  TKVSkinPanel* FPanelUtilisateur = nullptr;
  TKVPanelTitre* FPuceParametresUtilisateurs = nullptr;
  TKVRadioButton* FrbUtiliserIdenteConnectee = nullptr;
  TKVLabel* FlblIdentiteConnectee = nullptr;
  TKVRadioButton* FrbIdentitePersonnalisee = nullptr;
  TKVSkinPanel* FpnlInformationsExpediteur = nullptr;
  TKVLabel* FLabelNom = nullptr;
  TKVEdit* FEditName = nullptr;
  TKVLabel* FLabelEmail = nullptr;
  TKVEdit* FEditEmail = nullptr;
  TKVPanelTitre* FPuceOptions = nullptr;
  TKVCheckBox* FchkCustomReply = nullptr;
  TKVEdit* FEditReplyTo = nullptr;
  TKVCheckBox* FCBConserverUneCopie = nullptr;
  TKVEdit* FEditAdresseDesCopies = nullptr;
  TKVCheckBox* FCBEnCopieCachee = nullptr;
  TKVSkinPanel* FpnlEnvoiEMails = nullptr;
  TKVLabel* FlblPriseEnCharge = nullptr;
  TKVPanelTitre* FPuceParametresServeurSMTP = nullptr;
  TKVSkinPanel* FpnlSMTPServeurAvecApercu = nullptr;
  TKVLabel* FlblApercuParamSMTPServeur = nullptr;
  TKVSkinPanel* FpnlSMTPServeur = nullptr;
  TKVLabel* FlblParamSMTPServeur = nullptr;
  TKVFlatBoutonImage* FBtnParamSMTPServeur = nullptr;
  TKVRadioButton* FrbParamServeur = nullptr;
  TKVRadioButton* FrbParamPerso = nullptr;
  TKVSkinPanel* FpnlTesterEnvoiMails = nullptr;
  TKVButton* FBtnTesterSmtp = nullptr;
  TKVButton* FbtnJournalEvt = nullptr;
  TKVSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
};
