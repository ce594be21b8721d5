// The login dialog: login and password typed by the administrator, both required. Used
// to unlock an administered server and, by other screens, for other credentials. GUI
// thread only.
#pragma once

#include <functional>
#include <string>

#include "console/ui/forms/KVSkinForm.h"

class TKVButton;
class TKVEdit;
class TKVEditPassword;
class TKVLabel;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_Connexion, "Connexion")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_TitreFenetre, "Identification")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_MotDePasse, "Mot de passe")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_Identifiant, "Identifiant de connexion")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_Valider, "Valider")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_Annuler, "Annuler")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_IdentifiantObligatoire, "La saisie de votre identifiant est obligatoire")
KV_RESOURCESTRING(UtilitairesFicheVerificationMDP_RS_MotDePasseObligatoire, "La saisie du mot de passe est obligatoire")

class TDlgVerificationMDP : public TKVSkinForm
{
  KV_CLASSE(TDlgVerificationMDP, TKVSkinForm)
  explicit TDlgVerificationMDP(QObject* AOwner = nullptr);

  TKVLabel* LabelExplication() const { return FLabelExplication; }
  TKVLabel* LUserName() const { return FLUserName; }
  TKVEdit* PUserName() const { return FPUserName; }
  TKVLabel* Label1() const { return FLabel1; }
  TKVEditPassword* EditMotDePasse() const { return FEditMotDePasse; }
  TKVButton* BtnOK() const { return FBtnOK; }
  TKVButton* BtnCancel() const { return FBtnCancel; }

  // Hidden when empty.
  void SetExplication(const std::string& ATexte);
  // Called on Cancel and on closing the window, when set.
  void SetSurAnnulation(std::function<void()> AAnnulation) { FSurAnnulation = std::move(AAnnulation); }
  void SetControleFocus(QWidget* AControle) { FControleFocus = AControle; }

  // Called when a dialog opens, so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TDlgVerificationMDP*)> AObservateur);
  static void NotifierOuverture(TDlgVerificationMDP* ADialogue);

protected:
  void showEvent(QShowEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void Valider();

  TKVLabel* FLabelExplication = nullptr;
  TKVLabel* FLUserName = nullptr;
  TKVEdit* FPUserName = nullptr;
  TKVLabel* FLabel1 = nullptr;
  TKVEditPassword* FEditMotDePasse = nullptr;
  TKVCustomSkinPanel* FPanelBouton = nullptr;
  TKVButton* FBtnOK = nullptr;
  TKVButton* FBtnCancel = nullptr;
  QWidget* FControleFocus = nullptr;
  std::function<void()> FSurAnnulation;
};

// Runs the dialog: caption ATitre ("Identification" when empty), explanation AExplication,
// login prefilled with ALogin (the focus then goes to the password). True, with the two
// texts as typed, when validated.
bool DemanderIdentification(const std::string& ATitre, const std::string& AExplication, const std::string& ALogin,
                            std::string& ALoginSaisi, std::string& AMotDePasseSaisi);
