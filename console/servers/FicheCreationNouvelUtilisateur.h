// The dialog that creates the first super-administrator of a server whose user base has
// none: name, first name, login, password twice, under the password rules the server
// publishes (shown as a list that ticks the rules met once the user validates). GUI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/administration/UtilitaireMotDePasse.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/widgets/ViewerContraintesMotDePasse.h"
#include "framework/transport/Type_LoginChiffre.h"

class IInformationApplication;
class TKVButton;
class TKVEdit;
class TKVEditPassword;
class TKVLabel;
class TKVCustomSkinPanel;
class TLabelLienPolitiqueMdP;

KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_TitreFenetre, "Création du premier superadministrateur")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Nom, "Nom :")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Prenom, "Prénom :")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Login, "Identifiant de connexion")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_MotDePasse_D, "Saisie du mot de passe (au moins %d caractères ) :")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Confirmation, "Confirmation du mot de passe :")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Valider, "Valider")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Annuler, "Annuler")
KV_RESOURCESTRING(Fiche_CreationNouvelUtilisateur_RS_Connexion, "Connexion")

class TUtilitaireMotDePasseFrame
{
public:
  TUtilitaireMotDePasseFrame() = delete;
  // The rules of the policy, none ticked.
  static TViewerContraintesMDP* CreateViewerInitialiseSansCoches(QWidget* AParent, std::int32_t ATailleMinMotDePasse,
                                                                 TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse,
                                                                 bool AChaineInterditesPresente, bool AInterdireMDPIdentique);
  // Checks the password, shows the rules ticked or crossed, answers the verdict.
  static bool VerifContraintesUpdateFrame(std::int32_t ATailleMinMotDePasse,
                                          TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse,
                                          const std::string& AMotDePasse, const std::vector<std::string>& AChainesInterdites,
                                          bool AInterdireMDPIdentique, bool AMotDePasseIdentique, TViewerContraintesMDP* AFrame);
};

class TFicheCreationNouvelUtilisateur : public TKVSkinForm
{
  KV_CLASSE(TFicheCreationNouvelUtilisateur, TKVSkinForm)
  TFicheCreationNouvelUtilisateur(QObject* AOwner, std::int32_t ATailleMin, TypeOptionsGenerationMotDePasse AOptions,
                                  IInformationApplication* AInformationApplication);

  TKVLabel* LabelExplication() const { return FLabelExplication; }
  TKVEdit* EditNom() const { return FEditNom; }
  TKVEdit* EditPrenom() const { return FEditPrenom; }
  TKVEdit* EditLogin() const { return FEditLogin; }
  TKVEditPassword* EditMotDePasse() const { return FEditMotDePasse; }
  TKVEditPassword* EditMotDePasseConf() const { return FEditMotDePasseConf; }
  TKVButton* BtnOK() const { return FBtnOK; }
  TKVButton* BtnCancel() const { return FBtnCancel; }
  TViewerContraintesMDP* Viewer() const { return FViewer; }
  TKVLabel* LblMotDePasse() const { return FLblMotDePasse; }

  void SetExplication(const std::string& ATexte);

  static void SetObservateurOuverture(std::function<void(TFicheCreationNouvelUtilisateur*)> AObservateur);
  static void NotifierOuverture(TFicheCreationNouvelUtilisateur* AFiche);

protected:
  void showEvent(QShowEvent* AEvenement) override;

private:
  void SurChangement();
  void Valider();
  void AjusterPanelMessages();

  std::int32_t FTailleMin;
  TypeOptionsGenerationMotDePasse FOptions;
  // The rules were checked once: the viewer shows the marks.
  bool FVerifie = false;
  TKVCustomSkinPanel* FPanelMessages = nullptr;
  TViewerContraintesMDP* FViewer = nullptr;
  TKVLabel* FLabelExplication = nullptr;
  TKVLabel* FLabelNom = nullptr;
  TKVEdit* FEditNom = nullptr;
  TKVLabel* FLabelPrenom = nullptr;
  TKVEdit* FEditPrenom = nullptr;
  TKVLabel* FLabelLogin = nullptr;
  TKVEdit* FEditLogin = nullptr;
  TKVLabel* FLblMotDePasse = nullptr;
  TKVEditPassword* FEditMotDePasse = nullptr;
  TKVLabel* FLblConfirmationMDP = nullptr;
  TKVEditPassword* FEditMotDePasseConf = nullptr;
  TLabelLienPolitiqueMdP* FLienPolitique = nullptr;
  TKVButton* FBtnOK = nullptr;
  TKVButton* FBtnCancel = nullptr;
};

// Runs the dialog; on OK the trimmed values, the password enciphered. The edits start with
// the values given (the confirmation with the password).
bool SaisirNouvelUtilisateur(const std::string& ATitre, const std::string& AExplication, TypeOptionsGenerationMotDePasse AOptions,
                             std::int32_t ATailleMin, IInformationApplication* AInformationApplication, std::string& ANom,
                             std::string& APrenom, TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AMotDePasse);
