// The support mail form: the sender (remembered as typed), the subject, the description,
// the attachments the calling screen offers; its checks keep it open on the offending
// control. The database, temporary-access and revocation sections show with what the
// calling screen supplies (a database option and its information, a temporary-access
// attachment, a manager of the accesses granted); no screen of this console supplies them.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/mail/CourrierAssistanceUtile.h"
#include "console/ui/forms/KVSkinForm.h"

// Collects and checks a request for support in a modal-style form whose controls are held as plain
// pointers and exposed through accessors. A caller constructs the form, passes the request to
// Preparer, and only then opens it, because the request pointer is null until that call. The
// opening is announced to a class-wide observer, which can fill in and read the controls through
// those accessors. Leaving with the OK result goes through FormCloseQuery, with Refuser taking a
// message and the control to return to. The control classes are only declared here, so code that
// uses a returned pointer must include that control's own header.
class TKVButton;
class TKVCheckBox;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVCustomSkinPanel;
class TKVSpellRichEdit;
class TKVSpinEdit;
class TKVTelephonesEdit;

// Strings whose names end in _S hold one placeholder, %0:s, and need one text argument: with 1234,
// the reference string becomes "De référence client 1234". The others are complete as they stand,
// so an argument given to them would have nowhere to go.
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Titre, "Poser une question au service d'assistance")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Description, "Description du problème :")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Parcourir, "Parcourir...")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_JoindreFichier, "Joindre le fichier")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Obligatoire, "Les champs marqués d'un astérisque (*) sont obligatoires.")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_EnvoyerEnPieceJointe, "Envoyer en pièce jointe :")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Envoyer, "Envoyer")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Jours, "jours")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_AutoriserConnexionSAVKovalin,
                  "Autoriser le service d'assistance de Kovalin à accéder à ma base pendant")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_EnvoiCopieBase, "J'envoie une copie de ma base en pièce jointe")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_DelaiCopieBase, "Au delà du délai choisi, la base deviendra illisible")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_AccesTemporaire, "Je donne un accès temporaire à la base en service")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_DelaiAcces, "Au delà du délai choisi, l'accès ne fonctionnera plus")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_AutreUtilisateur, "En tant qu'un autre utilisateur")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Attestation, "J'atteste avoir eu l'autorisation des personnes citées")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_ListeToken, "Révoquer des accès temporaires")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_VotreNom, "Votre nom")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_VotreEmail, "Votre e-mail")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_VotreEtablissement, "Votre établissement")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_NomContact, "Nom du technicien si dossier en cours")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Objet, "Objet")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_RGPD, "#RGPD")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Reference_S, "De référence client %0:s")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_Destinataire_S, "A %0:s")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_EnvoiImpossible, "Envoi impossible !")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_NomBaseVide, "Vous devez renseigner le nom de la base de données.")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_BaseInexistante,
                  "La base de données n'existe pas ou le chemin d'accès n'est pas correct.")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_FormatEmail, "Le format de votre adresse e-mail est incorrect.")
KV_RESOURCESTRING(FicheCourrierAssistance_RS_ChampObligatoire, "Un des champs obligatoires n'est pas rempli.")

class TFicheEnvoiCourrierAssistance : public TKVSkinForm
{
  // No access label stands between the opening brace and the constructor, so everything down to
  // "protected:" has whatever access this macro leaves in force.
  KV_CLASSE(TFicheEnvoiCourrierAssistance, TKVSkinForm)
  explicit TFicheEnvoiCourrierAssistance(QObject* AOwner = nullptr);

  // Takes the request (borrowed), the database option and the token-list manager.
  void Preparer(TCourrierAssistanceUtile* ACourrier, TypeOptionBaseJointe AOptionBaseJointe,
                IGestionnaireListeTokenSAV* AGestionnaireListeToken);

  // Called when a form opens (after its preparation), so that a test can drive it.
  static void SetObservateurOuverture(std::function<void(TFicheEnvoiCourrierAssistance*)> AObservateur);
  // Static like the setter, which takes no form: the observer belongs to the class, not to one
  // window. Anything it captures by reference must therefore still exist whenever a later form
  // opens.
  static void NotifierOuverture(TFicheEnvoiCourrierAssistance* AFiche);

  // These accessors hand out the form's own controls, not copies, and a const form still gives
  // modifiable ones. A pointer is null as long as its field has not been assigned.
  TKVLabel* LabelReference() const { return FLabelReference; }
  TKVEdit* EditNom() const { return FEditNom; }
  // Two refusal texts can concern the address: one for a mandatory field left empty, one for a
  // wrong format. A filled-in address is therefore not necessarily an accepted one.
  TKVEdit* EditEmail() const { return FEditEmail; }
  TKVEdit* EditEtablissement() const { return FEditEtablissement; }
  TKVTelephonesEdit* PanelTelephone() const { return FPanelTelephone; }
  TKVLabel* LabelAdresseDestinataire() const { return FLabelAdresseDestinataire; }
  TKVEdit* EditAdresseDestinataire() const { return FEditAdresseDestinataire; }
  TKVEdit* EditNomContact() const { return FEditNomContact; }
  TKVEdit* EditObjet() const { return FEditObjet; }
  TKVCustomSkinPanel* PanelPiecesJointes() const { return FPanelPiecesJointes; }
  // AIndex must be 0 or 1: the array has two places and operator[] does not check the range, so 2
  // would read past its end.
  TKVCheckBox* CBPieceJointe(std::size_t AIndex) const { return FCBPiecesJointes[AIndex]; }
  TKVSpellRichEdit* MemoDescription() const { return FMemoDescription; }
  TKVCustomSkinPanel* PanelAccesSAV() const { return FPanelAccesSAV; }
  TKVCustomSkinPanel* PanelEnvoiBase() const { return FPanelEnvoiBase; }
  TKVCheckBox* CBAvecBase() const { return FCBAvecBase; }
  // The refusal texts distinguish an empty name from a path that leads to no existing database, so
  // this edit expects a path that can be reached from the user's machine.
  TKVEdit* EditNomBase() const { return FEditNomBase; }
  TKVCheckBox* CBAttestationAutorisationsTiers() const { return FCBAttestationAutorisationsTiers; }
  TKVButton* BtnParcourir() const { return FBtnParcourir; }
  TKVCustomSkinPanel* PanelAutorisation() const { return FPanelAutorisation; }
  TKVCustomSkinPanel* PanelAccesReseau() const { return FPanelAccesReseau; }
  TKVCheckBox* CBAccesTemporaire() const { return FCBAccesTemporaire; }
  TKVSpinEdit* EditNbJours() const { return FEditNbJours; }
  TKVCheckBox* CBAutoriserAccesAutresPersonnes() const { return FCBAutoriserAccesAutresPersonnes; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TKVButton* BtnListeToken() const { return FBtnListeToken; }
  TKVFlatBoutonImage* BtnParametresAvances() const { return FBtnParametresAvances; }

  // The closing checks for the OK result; false keeps the form open.
  bool FormCloseQuery();
  // Declared above the protected section, unlike the other two click handlers, so it shares the
  // access of the accessors and can be called without a mouse click.
  void BtnParametresAvancesClick();
  // Ctrl+Shift+double-click on the recipient's label: the contact-address dialog.
  void ChangerAdresseDestinataire();

protected:
  // Qt sends this event at each showing, including when the window system restores a minimised
  // window. Work meant for the first display alone has to be guarded.
  void showEvent(QShowEvent* AEvenement) override;
  // Qt calls this only for objects on which the form was installed as a filter. Returning true
  // stops the event there; returning false lets the object handle it.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void FormShow();
  void MontrerPanneau(QWidget* APanneau, bool AVisible);
  // Returns nothing, so it cannot keep the form open by itself: the closing check that calls it
  // must still return false. AFocus is a plain QWidget so that any kind of control can be named.
  void Refuser(const std::string& AMessage, QWidget* AFocus);
  void EcrireDescription();
  // The file-name edit and the browse button follow the database box.
  void ActualiserBase();
  void BtnParcourirClick();
  // Depends on FGestionnaireListeToken, the form's only source for the list of granted accesses,
  // and so on Preparer having received a manager.
  void BtnListeTokenClick();

  // Borrowed and never owned: the caller must keep the request alive for as long as the form uses
  // it.
  TCourrierAssistanceUtile* FCourrier = nullptr;
  TypeOptionBaseJointe FOptionBaseJointe = objSansBaseJointe;
  // Can remain empty after Preparer, since a calling screen may have no manager to give; test it
  // before use.
  TRef<IGestionnaireListeTokenSAV> FGestionnaireListeToken;
  // The attachment giving a temporary access, when the calling screen offers one.
  TRef<IPieceJointeCourrierAssistance> FPieceAcces;
  // Held beside FPieceAcces under a different interface. Without an offered temporary access there
  // is nothing to refer to, so code reading it must accept an empty reference.
  TRef<IPieceJointeInfosAccesBaseClient> FAcces;

  // The controls start null, so an accessor called too early gives a testable null rather than a
  // stray address. The class declares no destructor that deletes them; under Qt's rules a widget
  // is deleted by its parent, so a control added here needs one.
  TKVCustomSkinPanel* FPanelExpediteur = nullptr;
  TKVLabel* FLabelReference = nullptr;
  TKVLabel* FLabelNom = nullptr;
  TKVEdit* FEditNom = nullptr;
  TKVLabel* FLabelEmail = nullptr;
  TKVEdit* FEditEmail = nullptr;
  TKVLabel* FLabelEtablissement = nullptr;
  TKVEdit* FEditEtablissement = nullptr;
  QWidget* FCadreTelephone = nullptr;
  TKVTelephonesEdit* FPanelTelephone = nullptr;
  // Name, e-mail, telephone and description have an asterisk label; establishment, contact and
  // subject have none. The form tells the user that the asterisk means mandatory, so these labels
  // and the closing checks must change together.
  TKVLabel* FLabelAsterisqueNom = nullptr;
  TKVLabel* FLabelAsterisqueEmail = nullptr;
  TKVLabel* FLabelAsterisqueTel = nullptr;
  TKVCustomSkinPanel* FPanelDestinataire = nullptr;
  TKVLabel* FLabelAdresseDestinataire = nullptr;
  TKVEdit* FEditAdresseDestinataire = nullptr;
  TKVLabel* FLabelNomContact = nullptr;
  TKVEdit* FEditNomContact = nullptr;
  TKVCustomSkinPanel* FPanelObjet = nullptr;
  TKVLabel* FLabelObjet = nullptr;
  TKVEdit* FEditObjet = nullptr;
  TKVCustomSkinPanel* FPanelPiecesJointes = nullptr;
  TKVLabel* FLabelEnvoyerEnPieceJointe = nullptr;
  // The braces set both pointers to null; without them they would hold indeterminate values. The
  // size is fixed, so a third offered attachment would need a larger array.
  std::array<TKVCheckBox*, 2> FCBPiecesJointes{};
  TKVCustomSkinPanel* FPanelDescription = nullptr;
  TKVLabel* FLabelDescription = nullptr;
  TKVLabel* FLabelAsterisqueDescription = nullptr;
  TKVSpellRichEdit* FMemoDescription = nullptr;
  TKVCustomSkinPanel* FPanelAccesSAV = nullptr;
  TKVCustomSkinPanel* FPanelEnvoiBase = nullptr;
  TKVCheckBox* FCBAvecBase = nullptr;
  TKVEdit* FEditNomBase = nullptr;
  TKVButton* FBtnParcourir = nullptr;
  TKVCustomSkinPanel* FPanelAutorisation = nullptr;
  TKVCheckBox* FCBAccesTemporaire = nullptr;
  TKVLabel* FLabelAutoriserAccesSAV = nullptr;
  // The form's only day count, while the strings speak of a chosen delay both for the database
  // copy and for the temporary access. With 7, the wording around it reads "pendant 7 jours".
  TKVSpinEdit* FEditNbJours = nullptr;
  TKVLabel* FLabelNbJours = nullptr;
  TKVCustomSkinPanel* FPanelAccesReseau = nullptr;
  TKVCheckBox* FCBAutoriserAccesAutresPersonnes = nullptr;
  TKVCheckBox* FCBAttestationAutorisationsTiers = nullptr;
  TKVCustomSkinPanel* FPanelBas = nullptr;
  TKVLabel* FLabelObligatoire = nullptr;
  TKVLabel* FLabelRGPD = nullptr;
  TKVButton* FBtnListeToken = nullptr;
  TKVFlatBoutonImage* FBtnParametresAvances = nullptr;
  TKVFlatBoutonImage* FMFicheChiffrement = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  // Belongs to the instance, so each new form starts again at true. It distinguishes the first
  // display from later ones, where repeating the initial filling could overwrite what the user has
  // typed.
  bool FPremierAffichage = true;
};
