/*
 * Lets the user fill in and send a request to the support: sender, recipient, subject,
 * description, attachments and access to a database. The constructor builds the sections and their
 * handlers, Preparer then receives the mail object and decides which sections show, and the first
 * showing copies the mail's values into the controls. Most edits write back to the mail when they
 * are left. The send button goes through FormCloseQuery, which writes the remaining values, checks
 * them and keeps the dialog open on the first refusal. FCourrier is null until Preparer has run,
 * and the handlers that use it then do nothing.
 */
#include "console/mail/FicheCourrierAssistance.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "console/forms/Fiche_ListeTokenSAV.h"
#include "console/forms/TableAffTokenSAV.h"
#include "console/html/correction/KVSpellRichEdit.h"
#include "console/mail/FicheChangementAdresseContact.h"
#include "console/mail/FicheCourrierParamAvances.h"
#include "console/mail/UtilitaireAdresseEmail.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/KVTelephones.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

KV_CLASSE_IMPL(TFicheEnvoiCourrierAssistance)

namespace
{
constexpr TColor COULEUR_RGPD = 8938316;
constexpr TColor ROUGE = 0x0000FF;
constexpr TypeCodeChar PICTO_PARAMETRES_AVANCES = 61459;
constexpr TypeCodeChar PICTO_FICHE_CHIFFREMENT = 61736;

// One slot for the whole program, shared by the setter and the notifier. The local static is built
// at the first call, so it can be used even while other static objects are being initialised.
std::function<void(TFicheEnvoiCourrierAssistance*)>& ObservateurCourrierAssistance()
{
  static std::function<void(TFicheEnvoiCourrierAssistance*)> observateur;
  return observateur;
}

std::string TexteSaisi(const QLineEdit* AEdit) { return AEdit->text().toStdString(); }
void DefinirTexte(QLineEdit* AEdit, const std::string& ATexte) { AEdit->setText(QString::fromStdString(ATexte)); }

TKVLabel* Libelle(QWidget* AParent, const std::string& ATexte)
{
  auto* l = new TKVLabel(AParent);
  l->SetCaption(ATexte);
  return l;
}

TKVLabel* Asterisque(QWidget* AParent)
{
  TKVLabel* l = Libelle(AParent, "*");
  l->Font().SetColor(ROUGE);
  // Font changes are followed by AppliquerFont throughout this dialog; keep the two together when
  // changing a style or colour.
  l->AppliquerFont();
  return l;
}

TKVCheckBox* CaseACocher(QWidget* AParent, const std::string& ATexte)
{
  auto* c = new TKVCheckBox(AParent);
  c->SetCaption(ATexte);
  // Its drawn caption asks for no room: the row keeps a line's height.
  c->setMinimumHeight(ScaleToDPI(22));
  return c;
}
}  // namespace

// Replaces the previous observer; an empty function removes it.
void TFicheEnvoiCourrierAssistance::SetObservateurOuverture(std::function<void(TFicheEnvoiCourrierAssistance*)> AObservateur)
{
  ObservateurCourrierAssistance() = std::move(AObservateur);
}

void TFicheEnvoiCourrierAssistance::NotifierOuverture(TFicheEnvoiCourrierAssistance* AFiche)
{
  if (ObservateurCourrierAssistance()) ObservateurCourrierAssistance()(AFiche);
}

// The panels are stacked in the order they are added to the main layout. The pointers to the mail
// and to the access attachment are still unset here, so handlers test them at each call instead of
// relying on construction order.
TFicheEnvoiCourrierAssistance::TFicheEnvoiCourrierAssistance(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheCourrierAssistance_RS_Titre), 1)
{
  SetName("FicheEnvoiCourrierAssistance");
  SetResizeable(false);
  SetMaximiser(false);
  resize(ScaleToDPI(640), ScaleToDPI(580));
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  principal->setSpacing(6);

  // The sender.
  FPanelExpediteur = new TKVSkinPanel(this);
  auto* exp = new QGridLayout(FPanelExpediteur);
  exp->setContentsMargins(0, 0, 0, 0);
  // Left empty here, like the recipient's label: their texts depend on the mail and are set in
  // FormShow.
  FLabelReference = Libelle(FPanelExpediteur, {});
  exp->addWidget(FLabelReference, 0, 0, 1, 3);
  FLabelNom = Libelle(FPanelExpediteur, LoadResString(FicheCourrierAssistance_RS_VotreNom));
  FEditNom = new TKVEdit(FPanelExpediteur);
  FLabelAsterisqueNom = Asterisque(FPanelExpediteur);
  FLabelEmail = Libelle(FPanelExpediteur, LoadResString(FicheCourrierAssistance_RS_VotreEmail));
  FEditEmail = new TKVEdit(FPanelExpediteur);
  FLabelAsterisqueEmail = Asterisque(FPanelExpediteur);
  FLabelEtablissement = Libelle(FPanelExpediteur, LoadResString(FicheCourrierAssistance_RS_VotreEtablissement));
  FEditEtablissement = new TKVEdit(FPanelExpediteur);
  exp->addWidget(FLabelNom, 1, 0);
  exp->addWidget(FEditNom, 1, 1);
  exp->addWidget(FLabelAsterisqueNom, 1, 2);
  exp->addWidget(FLabelEmail, 2, 0);
  exp->addWidget(FEditEmail, 2, 1);
  exp->addWidget(FLabelAsterisqueEmail, 2, 2);
  exp->addWidget(FLabelEtablissement, 3, 0);
  exp->addWidget(FEditEtablissement, 3, 1);
  // The telephone control sizes itself to its lines: its frame follows it.
  FCadreTelephone = new QWidget(FPanelExpediteur);
  FPanelTelephone = new TKVTelephonesEdit(FCadreTelephone);
  // eventFilter answers this control's Resize by adjusting the frame around it.
  FPanelTelephone->installEventFilter(this);
  FPanelTelephone->SetGenreTelephones(TypeGenresTelephones{TGTFixe, TGTMobile});
  FPanelTelephone->SetGestionSMS(false);
  FPanelTelephone->setFocusPolicy(Qt::StrongFocus);
  FLabelAsterisqueTel = Asterisque(FPanelExpediteur);
  exp->addWidget(FCadreTelephone, 4, 0, 1, 2);
  exp->addWidget(FLabelAsterisqueTel, 4, 2, Qt::AlignTop);
  exp->setColumnStretch(1, 1);
  principal->addWidget(FPanelExpediteur);

  // The recipient.
  FPanelDestinataire = new TKVSkinPanel(this);
  auto* dest = new QGridLayout(FPanelDestinataire);
  dest->setContentsMargins(0, 0, 0, 0);
  FLabelAdresseDestinataire = Libelle(FPanelDestinataire, {});
  // Watched for a double click with Ctrl and Shift held, which opens the change of the recipient's
  // address.
  FLabelAdresseDestinataire->installEventFilter(this);
  FEditAdresseDestinataire = new TKVEdit(FPanelDestinataire);
  // Hidden and left out of the layout; the address is shown by the label above.
  FEditAdresseDestinataire->setVisible(false);
  FLabelNomContact = Libelle(FPanelDestinataire, LoadResString(FicheCourrierAssistance_RS_NomContact));
  FEditNomContact = new TKVEdit(FPanelDestinataire);
  dest->addWidget(FLabelAdresseDestinataire, 0, 0, 1, 2);
  dest->addWidget(FLabelNomContact, 1, 0);
  dest->addWidget(FEditNomContact, 1, 1);
  dest->setColumnStretch(1, 1);
  principal->addWidget(FPanelDestinataire);

  // The subject.
  FPanelObjet = new TKVSkinPanel(this);
  auto* objet = new QHBoxLayout(FPanelObjet);
  objet->setContentsMargins(0, 0, 0, 0);
  FLabelObjet = Libelle(FPanelObjet, LoadResString(FicheCourrierAssistance_RS_Objet));
  FEditObjet = new TKVEdit(FPanelObjet);
  objet->addWidget(FLabelObjet);
  objet->addWidget(FEditObjet, 1);
  principal->addWidget(FPanelObjet);

  // The attachments.
  FPanelPiecesJointes = new TKVSkinPanel(this);
  auto* pj = new QHBoxLayout(FPanelPiecesJointes);
  pj->setContentsMargins(0, 0, 0, 0);
  FLabelEnvoyerEnPieceJointe = Libelle(FPanelPiecesJointes, LoadResString(FicheCourrierAssistance_RS_EnvoyerEnPieceJointe));
  pj->addWidget(FLabelEnvoyerEnPieceJointe);
  // A fixed set of boxes is created once. Preparer later assigns them to the attachments, through
  // their Tag, and hides those left over.
  for (std::size_t i = 0; i < FCBPiecesJointes.size(); ++i)
  {
    FCBPiecesJointes[i] = CaseACocher(FPanelPiecesJointes, {});
    FCBPiecesJointes[i]->SetName("CBPieceJointe" + std::to_string(i));
    TKVCheckBox* cb = FCBPiecesJointes[i];
    // The handler captures the box and not the loop index: the attachment is found through the
    // Tag, which can differ from the box's position.
    cb->SetOnClick([this, cb](TObject*) {
      if (!FCourrier) return;
      // A negative Tag would become a very large unsigned number and fail the bound test below.
      const auto n = static_cast<std::size_t>(cb->Tag());
      if (n < FCourrier->PiecesJointes().size() && FCourrier->PiecesJointes()[n])
        FCourrier->PiecesJointes()[n]->SetSelectionnee(cb->Checked());
    });
    pj->addWidget(cb);
  }
  pj->addStretch(1);
  principal->addWidget(FPanelPiecesJointes);

  // The description.
  FPanelDescription = new TKVSkinPanel(this);
  auto* desc = new QGridLayout(FPanelDescription);
  desc->setContentsMargins(0, 0, 0, 0);
  FLabelDescription = Libelle(FPanelDescription, LoadResString(FicheCourrierAssistance_RS_Description));
  FLabelAsterisqueDescription = Asterisque(FPanelDescription);
  FMemoDescription = new TKVSpellRichEdit(FPanelDescription);
  FMemoDescription->installEventFilter(this);
  desc->addWidget(FLabelDescription, 0, 0);
  desc->addWidget(FLabelAsterisqueDescription, 0, 1);
  desc->addWidget(FMemoDescription, 1, 0, 1, 3);
  desc->setColumnStretch(2, 1);
  // The only panel with a stretch factor, so the description takes the height left by the other
  // sections.
  principal->addWidget(FPanelDescription, 1);

  // The support's access to a database: shown with what the calling screen supplies.
  FPanelAccesSAV = new TKVSkinPanel(this);
  auto* acces = new QVBoxLayout(FPanelAccesSAV);
  acces->setContentsMargins(0, 0, 0, 0);
  FPanelEnvoiBase = new TKVSkinPanel(FPanelAccesSAV);
  auto* base = new QHBoxLayout(FPanelEnvoiBase);
  base->setContentsMargins(0, 0, 0, 0);
  FCBAvecBase = CaseACocher(FPanelEnvoiBase, LoadResString(FicheCourrierAssistance_RS_JoindreFichier));
  FCBAvecBase->SetName("CBAvecBase");
  // The caption's width plus room for the box itself. Without this minimum the name's edit, which
  // stretches, could take the caption's place on the row.
  FCBAvecBase->setMinimumWidth(FCBAvecBase->fontMetrics().horizontalAdvance(
                                   QString::fromStdString(LoadResString(FicheCourrierAssistance_RS_JoindreFichier))) +
                               ScaleToDPI(24));
  FCBAvecBase->setToolTip(QString::fromStdString(LoadResString(FicheCourrierAssistance_RS_EnvoiCopieBase) + " (" +
                                                 LoadResString(FicheCourrierAssistance_RS_DelaiCopieBase) + ")"));
  FEditNomBase = new TKVEdit(FPanelEnvoiBase);
  FBtnParcourir = new TKVButton(FPanelEnvoiBase);
  FBtnParcourir->SetCaption(LoadResString(FicheCourrierAssistance_RS_Parcourir));
  base->addWidget(FCBAvecBase);
  base->addWidget(FEditNomBase, 1);
  base->addWidget(FBtnParcourir);
  acces->addWidget(FPanelEnvoiBase);
  FPanelAutorisation = new TKVSkinPanel(FPanelAccesSAV);
  auto* autorisationBloc = new QVBoxLayout(FPanelAutorisation);
  autorisationBloc->setContentsMargins(0, 0, 0, 0);
  FCBAccesTemporaire = CaseACocher(FPanelAutorisation, LoadResString(FicheCourrierAssistance_RS_AccesTemporaire) + " (<i>" +
                                                           LoadResString(FicheCourrierAssistance_RS_DelaiAcces) + "</i>)");
  // The caption carries an italic tag around the delay, so it has to be treated as HTML.
  FCBAccesTemporaire->SetHTMLCaption(true);
  FCBAccesTemporaire->SetName("CBAccesTemporaire");
  autorisationBloc->addWidget(FCBAccesTemporaire);
  auto* autorisation = new QHBoxLayout;
  autorisationBloc->addLayout(autorisation);
  FLabelAutoriserAccesSAV = Libelle(FPanelAutorisation, LoadResString(FicheCourrierAssistance_RS_AutoriserConnexionSAVKovalin));
  FEditNbJours = new TKVSpinEdit(FPanelAutorisation);
  // The access lasts from 1 to 10 days, 7 unless the user changes it. The value is read only in
  // FormCloseQuery.
  FEditNbJours->SetMinValue(1);
  FEditNbJours->SetMaxValue(10);
  FEditNbJours->SetValue(7);
  FEditNbJours->setFixedSize(ScaleToDPI(50), ScaleToDPI(22));
  FLabelNbJours = Libelle(FPanelAutorisation, LoadResString(FicheCourrierAssistance_RS_Jours));
  autorisation->addWidget(FLabelAutoriserAccesSAV);
  autorisation->addWidget(FEditNbJours);
  autorisation->addWidget(FLabelNbJours);
  autorisation->addStretch(1);
  acces->addWidget(FPanelAutorisation);
  FPanelAccesReseau = new TKVSkinPanel(FPanelAccesSAV);
  auto* reseau = new QVBoxLayout(FPanelAccesReseau);
  reseau->setContentsMargins(0, 0, 0, 0);
  FCBAutoriserAccesAutresPersonnes = CaseACocher(FPanelAccesReseau, LoadResString(FicheCourrierAssistance_RS_AutreUtilisateur));
  FCBAttestationAutorisationsTiers = CaseACocher(FPanelAccesReseau, LoadResString(FicheCourrierAssistance_RS_Attestation));
  reseau->addWidget(FCBAutoriserAccesAutresPersonnes);
  reseau->addWidget(FCBAttestationAutorisationsTiers);
  acces->addWidget(FPanelAccesReseau);
  principal->addWidget(FPanelAccesSAV);

  // The bottom.
  FPanelBas = new TKVSkinPanel(this);
  auto* bas = new QHBoxLayout(FPanelBas);
  bas->setContentsMargins(0, 4, 0, 0);
  FLabelRGPD = Libelle(FPanelBas, LoadResString(FicheCourrierAssistance_RS_RGPD));
  FLabelRGPD->Font().SetStyle(fsBold);
  FLabelRGPD->Font().SetSize(12);
  FLabelRGPD->Font().SetColor(clWhite);
  FLabelRGPD->AppliquerFont();
  // A Qt child widget shows its parent's background unless told to fill its own; the white text
  // needs the coloured one.
  FLabelRGPD->setAutoFillBackground(true);
  FLabelRGPD->SetColor(COULEUR_RGPD);
  FMFicheChiffrement = new TKVFlatBoutonImage(FPanelBas);
  FMFicheChiffrement->SetPicto(PICTO_FICHE_CHIFFREMENT, clNone);
  FMFicheChiffrement->setFixedSize(ScaleToDPI(24), ScaleToDPI(24));
  FLabelObligatoire = Libelle(FPanelBas, LoadResString(FicheCourrierAssistance_RS_Obligatoire));
  FLabelObligatoire->setWordWrap(true);
  FBtnListeToken = new TKVButton(FPanelBas);
  FBtnListeToken->SetCaption(LoadResString(FicheCourrierAssistance_RS_ListeToken));
  FBtnParametresAvances = new TKVFlatBoutonImage(FPanelBas);
  FBtnParametresAvances->SetName("BtnParametresAvances");
  FBtnParametresAvances->SetPicto(PICTO_PARAMETRES_AVANCES, clNone);
  FBtnParametresAvances->setFixedSize(ScaleToDPI(24), ScaleToDPI(24));
  FBtnValider = new TKVButton(FPanelBas);
  FBtnValider->SetCaption(LoadResString(FicheCourrierAssistance_RS_Envoyer));
  FBtnAnnuler = new TKVButton(FPanelBas);
  FBtnAnnuler->SetCaption(LoadResString(FicheCourrierAssistance_RS_Annuler));
  bas->addWidget(FLabelRGPD);
  bas->addWidget(FMFicheChiffrement);
  bas->addWidget(FLabelObligatoire, 1);
  bas->addWidget(FBtnListeToken);
  bas->addWidget(FBtnParametresAvances);
  bas->addWidget(FBtnValider);
  bas->addWidget(FBtnAnnuler);
  principal->addWidget(FPanelBas);

  // Edits write back when left.
  connect(FEditNom, &QLineEdit::editingFinished, this, [this] {
    if (FCourrier) FCourrier->SetNomExpediteur(TexteSaisi(FEditNom));
    if (FAcces) FAcces->SetNomDemandeur(TexteSaisi(FEditNom));
  });
  FCBAvecBase->SetOnClick([this](TObject*) { ActualiserBase(); });
  connect(FBtnParcourir, &QPushButton::clicked, this, [this] { BtnParcourirClick(); });
  connect(FBtnListeToken, &QPushButton::clicked, this, [this] { BtnListeTokenClick(); });
  connect(FEditEmail, &QLineEdit::editingFinished, this, [this] {
    if (!FCourrier) return;
    // Stored trimmed first, then shown again from the stored value, so that the edit and the mail
    // agree.
    FCourrier->SetAdresseExpediteur(std::string(TrimBlancs(TexteSaisi(FEditEmail))));
    TUtilitaireAdresseEmail::EditerDesAdresses(FCourrier->AdresseExpediteur(), FEditEmail);
  });
  connect(FEditEtablissement, &QLineEdit::editingFinished, this, [this] {
    if (FCourrier) FCourrier->SetNomEtablissement(TexteSaisi(FEditEtablissement));
  });
  connect(FEditNomContact, &QLineEdit::editingFinished, this, [this] {
    if (FCourrier) FCourrier->SetNomContact(TexteSaisi(FEditNomContact));
  });
  connect(FEditObjet, &QLineEdit::editingFinished, this, [this] {
    if (FCourrier) FCourrier->SetObjetDemande(TexteSaisi(FEditObjet));
  });
  // The control reports its numbers as they change, and the kind selects the field of the mail:
  // fixed line or mobile. The dialling codes below follow the same path.
  FPanelTelephone->SetNumeroDuGenreChanged([this](TypeGenreTelephone AGenre, const std::string& AValeur) {
    if (!FCourrier) return;
    if (AGenre == TGTFixe) FCourrier->SetNumeroTelephone(AValeur);
    else if (AGenre == TGTMobile) FCourrier->SetNumeroPortable(AValeur);
  });
  FPanelTelephone->SetIndicatifDuGenreChanged([this](TypeGenreTelephone AGenre, const std::string& AValeur) {
    if (!FCourrier) return;
    if (AGenre == TGTFixe) FCourrier->SetIndicatifTelephone(AValeur);
    else if (AGenre == TGTMobile) FCourrier->SetIndicatifPortable(AValeur);
  });
  // The checks are called here explicitly, before the modal result is set. Cancel sets its result
  // directly and so skips both the checks and their write-backs.
  connect(FBtnValider, &QPushButton::clicked, this, [this] {
    if (FormCloseQuery()) SetModalResult(mrOk);
  });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FBtnParametresAvances->SetOnClick([this](TObject*) { BtnParametresAvancesClick(); });
}

void TFicheEnvoiCourrierAssistance::MontrerPanneau(QWidget* APanneau, bool AVisible)
{
  // The layouts grow or shrink the form by the panel's height.
  APanneau->setVisible(AVisible);
}

// To be called once, before the dialog is shown, with a mail that is not null. A second call would
// keep the access attachment found by the first and add the access section's height to the form
// again. The token manager may be null. The mail is used until the dialog closes, so it has to
// live that long.
void TFicheEnvoiCourrierAssistance::Preparer(TCourrierAssistanceUtile* ACourrier, TypeOptionBaseJointe AOptionBaseJointe,
                                             IGestionnaireListeTokenSAV* AGestionnaireListeToken)
{
  FCourrier = ACourrier;
  FOptionBaseJointe = AOptionBaseJointe;
  FGestionnaireListeToken = AGestionnaireListeToken;
  // 1.
  bool avecTokens = false;
  if (AGestionnaireListeToken)
  {
    // The tokens are loaded only to learn whether there are any: the button has no use with an
    // empty list.
    TTableAffTokenSAV table;
    AGestionnaireListeToken->ChargerTokens(table);
    avecTokens = table.GetNombreLignes() > 0;
  }
  FBtnListeToken->setVisible(avecTokens);
  FBtnParametresAvances->setVisible(ACourrier->StrategieMethodeEnvoi() == SME_PermettreChoix);
  // 2.
  MontrerPanneau(FPanelEnvoiBase, AOptionBaseJointe != objSansBaseJointe);
  MontrerPanneau(FPanelPiecesJointes, !ACourrier->PiecesJointes().empty());
  // Both access panels start hidden; the loop below shows them if it meets an attachment that
  // gives access to a database.
  MontrerPanneau(FPanelAutorisation, false);
  MontrerPanneau(FPanelAccesReseau, false);
  // 3.
  if (AOptionBaseJointe != objBaseJointeAChoisir)
  {
    FEditNomBase->setEnabled(false);
    FBtnParcourir->setEnabled(false);
    // Hidden as well as disabled, because ActualiserBase can enable the button again but does not
    // show it.
    FBtnParcourir->setVisible(false);
  }
  // 4.
  std::size_t suivante = 0;
  const TypePiecesJointesCourrierAssistance& pieces = ACourrier->PiecesJointes();
  // Two counters run here: i over the attachments and suivante over the boxes. With attachment 0
  // not offered, 1 giving access and 2 an ordinary one, the first box gets Tag 2.
  for (std::size_t i = 0; i < pieces.size(); ++i)
  {
    if (!pieces[i] || !pieces[i]->EstProposee()) continue;
    // Only the first attachment with this interface fills the access section. A further one is
    // treated as an ordinary attachment, since FAcces is then set.
    if (auto acces = Supports<IPieceJointeInfosAccesBaseClient>(pieces[i].get()); acces && !FAcces)
    {
      // The access section instead of a check box.
      FPieceAcces = pieces[i];
      FAcces = acces;
      FCBAccesTemporaire->SetCheckedSansClic(pieces[i]->GetSelectionnee());
      FCBAccesTemporaire->setEnabled(pieces[i]->EstDisponible());
      MontrerPanneau(FPanelAutorisation, true);
      MontrerPanneau(FPanelAccesReseau, acces->AccesAutresPersonnesPossible());
      continue;
    }
    // Once the boxes are used up, an ordinary attachment gets none and keeps its selection as it
    // stands. The loop goes on, because an access attachment may still follow.
    if (suivante >= FCBPiecesJointes.size()) continue;
    TKVCheckBox* cb = FCBPiecesJointes[suivante++];
    // The position in the mail's own list, null and unoffered entries included, because the click
    // handler and FormCloseQuery index that list directly.
    cb->SetTag(static_cast<std::int32_t>(i));
    cb->SetCaption(pieces[i]->GetDescription());
    // The state comes from the attachment, so it is set without the click handler that would write
    // it back.
    cb->SetCheckedSansClic(pieces[i]->GetSelectionnee());
    cb->setEnabled(pieces[i]->EstDisponible());
    cb->setVisible(true);
  }
  // Hiding the spare boxes also protects the attachments: FormCloseQuery skips hidden boxes, whose
  // Tag was not set here.
  for (; suivante < FCBPiecesJointes.size(); ++suivante) FCBPiecesJointes[suivante]->setVisible(false);
  // The form is not shown yet, so isVisible would answer false; isVisibleTo tells whether a panel
  // would show with its parent. The panel for other users needs no test, as it is shown only along
  // with the authorisation panel.
  MontrerPanneau(FPanelAccesSAV, FPanelEnvoiBase->isVisibleTo(FPanelAccesSAV) ||
                                     FPanelAutorisation->isVisibleTo(FPanelAccesSAV));
  // The form grows by the sections shown, so that the others keep their room.
  if (FPanelAccesSAV->isVisibleTo(this))
  {
    // The panel is measured after its sections are shown or hidden. With a hint of 90, a form 580
    // high becomes 670 high.
    FPanelAccesSAV->adjustSize();
    resize(width(), height() + FPanelAccesSAV->sizeHint().height());
  }
}

void TFicheEnvoiCourrierAssistance::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  // Qt sends a show event at every showing. Filling the controls only at the first keeps a later
  // one from overwriting what the user has typed.
  if (FPremierAffichage)
  {
    FPremierAffichage = false;
    FormShow();
  }
}

// Copies from the mail to the controls; the handlers and FormCloseQuery go the other way. It
// relies on Preparer for the mail, the database option and the access attachment, and does nothing
// without a mail.
void TFicheEnvoiCourrierAssistance::FormShow()
{
  if (!FCourrier) return;
  // 1.
  for (TKVLabel* l : {FLabelReference, FLabelAdresseDestinataire})
  {
    l->Font().SetStyle(fsBold);
    l->AppliquerFont();
  }
  // 2.
  DefinirTexte(FEditNom, FCourrier->NomExpediteur());
  DefinirTexte(FEditEtablissement, FCourrier->NomEtablissement());
  FPanelTelephone->SetNumero(TGTFixe, FCourrier->Telephone().FNumero);
  FPanelTelephone->SetIndicatif(TGTFixe, FCourrier->Telephone().FIndicatif);
  FPanelTelephone->SetNumero(TGTMobile, FCourrier->Portable().FNumero);
  FPanelTelephone->SetIndicatif(TGTMobile, FCourrier->Portable().FIndicatif);
  // 3.
  TUtilitaireAdresseEmail::EditerDesAdresses(FCourrier->EMailContact(), FEditAdresseDestinataire);
  TUtilitaireAdresseEmail::EditerDesAdresses(FCourrier->AdresseExpediteur(), FEditEmail);
  // 4.
  FLabelReference->SetCaption(
      Format(LoadResString(FicheCourrierAssistance_RS_Reference_S), {FCourrier->InformationClient().NumeroClient}));
  DefinirTexte(FEditNomContact, FCourrier->NomContact());
  FLabelAdresseDestinataire->SetCaption(
      Format(LoadResString(FicheCourrierAssistance_RS_Destinataire_S), {FCourrier->EMailContact()}));
  DefinirTexte(FEditObjet, FCourrier->ObjetDemande());
  FMemoDescription->SetTexte(FCourrier->Description());
  // 5.
  const bool enMemoire = FOptionBaseJointe == objBaseJointeEnMemoire;
  // Starts checked only if the mail asks for the database, a name is known and no access
  // attachment is present: access to the database then takes the place of sending a copy.
  FCBAvecBase->SetCheckedSansClic(FCourrier->AvecBase() && !FAcces && !FCourrier->NomBase().empty());
  // The full path is shown when the user may choose the file, and only the file name when the
  // database is in memory: /tmp/x/base.db gives base.db. In the other cases the edit is left
  // empty.
  if (FOptionBaseJointe == objBaseJointeAChoisir)
    DefinirTexte(FEditNomBase, FCourrier->NomBase());
  else if (enMemoire)
    DefinirTexte(FEditNomBase, std::filesystem::path(FCourrier->NomBase()).filename().string());
  // The box is usable if the user can still pick a file, if the named one exists, or if the
  // database is in memory.
  FCBAvecBase->setEnabled(FOptionBaseJointe == objBaseJointeAChoisir ||
                          TCourrierAssistance::VerificationExistenceBase(FCourrier->NomBase()) || enMemoire);
  // Comes after the box's state and enabling are set, since it reads both.
  ActualiserBase();
  // 6.
  FLabelObligatoire->Font().SetColor(ROUGE);
  FLabelObligatoire->AppliquerFont();
  FEditNom->setFocus();
}

// Called when the description loses the focus and again by FormCloseQuery, so text is kept even if
// the focus did not move. The mail and the access request receive the same trimmed text.
void TFicheEnvoiCourrierAssistance::EcrireDescription()
{
  if (FCourrier) FCourrier->SetDescription(std::string(TrimBlancs(FMemoDescription->GetTexte())));
  if (FAcces) FAcces->SetDescription(std::string(TrimBlancs(FMemoDescription->GetTexte())));
}

void TFicheEnvoiCourrierAssistance::ActualiserBase()
{
  // A disabled box counts as unchecked, whatever its mark. The name of an in-memory database stays
  // locked even when the box is checked.
  const bool coche = FCBAvecBase->isEnabled() && FCBAvecBase->Checked();
  FEditNomBase->setEnabled(coche && FOptionBaseJointe != objBaseJointeEnMemoire);
  FBtnParcourir->setEnabled(coche);
}

void TFicheEnvoiCourrierAssistance::BtnParcourirClick()
{
  if (!FCourrier) return;
  QFileDialog dialogue(this);
  dialogue.setObjectName(QStringLiteral("DialogueChoixBase"));
  dialogue.setFileMode(QFileDialog::ExistingFile);
  dialogue.setOption(QFileDialog::DontUseNativeDialog);
  // The calling screen's filter: display names and masks alternating, "|"-separated.
  QStringList filtres;
  const QStringList parties = QString::fromStdString(FCourrier->FiltreRecherche()).split(QLatin1Char('|'));
  // Takes the parts two by two: "Bases|*.db|Tous|*.*" gives "Bases (*.db)" and "Tous (*.*)". A
  // last part without a mask is dropped, and an empty filter gives no entry.
  for (int i = 0; i + 1 < parties.size(); i += 2) filtres << parties[i] + QStringLiteral(" (") + parties[i + 1] + QLatin1Char(')');
  if (!filtres.isEmpty()) dialogue.setNameFilters(filtres);
  // A name typed without extension takes the databases' one.
  std::string extension = FCourrier->ExtensionBase();
  // The suffix is passed without its leading dot: ".db" becomes "db".
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  dialogue.setDefaultSuffix(QString::fromStdString(extension));
  const std::string courant = TexteSaisi(FEditNomBase);
  // Opens in the folder of the name already in the edit, or in the mail's default folder when the
  // edit is empty.
  dialogue.setDirectory(QString::fromStdString(
      courant.empty() ? FCourrier->EmplacementBaseParDefaut() : std::filesystem::path(courant).parent_path().string()));
  // A cancelled dialog leaves both the edit and the mail as they were.
  if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty()) return;
  DefinirTexte(FEditNomBase, dialogue.selectedFiles().front().toStdString());
  // Written to the mail at once, because this edit has no handler of its own; a name typed by hand
  // is read in FormCloseQuery.
  FCourrier->SetNomBase(TexteSaisi(FEditNomBase));
}

void TFicheEnvoiCourrierAssistance::BtnListeTokenClick()
{
  if (!FGestionnaireListeToken) return;
  std::unique_ptr<TFicheListeTokenSAV> fiche(new TFicheListeTokenSAV(this));
  fiche->SetGestionnaire(FGestionnaireListeToken);
  fiche->ShowModal();
  // The list dialog is destroyed before the tokens are loaded again, so the count below is taken
  // after all its work is done.
  fiche.reset();
  // The accesses revoked may have been the last ones.
  TTableAffTokenSAV table;
  FGestionnaireListeToken->ChargerTokens(table);
  FBtnListeToken->setVisible(table.GetNombreLignes() > 0);
}

// Handles events of the description, the telephone control and the recipient's label. Only the
// double click that opens the address change is consumed; the others are acted on and then passed
// to the base class, so the controls still get them.
bool TFicheEnvoiCourrierAssistance::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FMemoDescription && AEvenement->type() == QEvent::FocusOut) EcrireDescription();
  // The telephone control is not in a layout, so the layout sees only its frame: the frame's
  // minimum size is what reserves the room.
  if (AObjet == FPanelTelephone && AEvenement->type() == QEvent::Resize)
    FCadreTelephone->setMinimumSize(FPanelTelephone->width(), FPanelTelephone->height());
  // The mask keeps just the Ctrl and Shift bits and requires both: Ctrl alone fails, while Ctrl,
  // Shift and Alt together pass.
  if (AObjet == FLabelAdresseDestinataire && AEvenement->type() == QEvent::MouseButtonDblClick &&
      (static_cast<QMouseEvent*>(AEvenement)->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
          (Qt::ControlModifier | Qt::ShiftModifier))
  {
    ChangerAdresseDestinataire();
    return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void TFicheEnvoiCourrierAssistance::ChangerAdresseDestinataire()
{
  if (!FCourrier) return;
  std::unique_ptr<TFicheChangementAdresseContact> fiche(new TFicheChangementAdresseContact(this));
  fiche->SetAdresse(FCourrier->EMailContact());
  if (fiche->ShowModal() != mrOk) return;
  // The label and the hidden edit are then refreshed from the mail, not from the closed dialog, so
  // they show the address actually stored.
  FCourrier->SetEMailContact(fiche->Adresse());
  TUtilitaireAdresseEmail::EditerDesAdresses(FCourrier->EMailContact(), FEditAdresseDestinataire);
  FLabelAdresseDestinataire->SetCaption(
      Format(LoadResString(FicheCourrierAssistance_RS_Destinataire_S), {FCourrier->EMailContact()}));
}

// Shared by the refusals of FormCloseQuery: the message comes first, then the focus goes to the
// field to correct. AFocus may be null, and the focus is then left alone.
void TFicheEnvoiCourrierAssistance::Refuser(const std::string& AMessage, QWidget* AFocus)
{
  SignalerErreurSimple(AMessage, LoadResString(FicheCourrierAssistance_RS_EnvoiImpossible));
  if (AFocus) AFocus->setFocus();
}

// Returns true when the request may be sent. The controls are written to the mail before and
// between the checks, so a refusal leaves the values already written in place. The checks run in a
// fixed order and stop at the first failure: connection, database file, address format, then
// required fields. Without a mail there is nothing to check.
bool TFicheEnvoiCourrierAssistance::FormCloseQuery()
{
  if (!FCourrier) return true;
  // What is typed counts even when its edit was not left.
  FCourrier->SetNomExpediteur(TexteSaisi(FEditNom));
  FCourrier->SetAdresseExpediteur(std::string(TrimBlancs(TexteSaisi(FEditEmail))));
  // The change callbacks normally stored the numbers already, so they are written only when the
  // control holds something different.
  if (FPanelTelephone->GetNumero(TGTFixe) != FCourrier->Telephone().FNumero)
    FCourrier->SetNumeroTelephone(FPanelTelephone->GetNumero(TGTFixe));
  if (FPanelTelephone->GetNumero(TGTMobile) != FCourrier->Portable().FNumero)
    FCourrier->SetNumeroPortable(FPanelTelephone->GetNumero(TGTMobile));
  EcrireDescription();
  // 1.
  if (!FCourrier->VerifierConnectionInternet()) return false;
  // 2.
  FCourrier->SetEMailContact(FCourrier->EMailContact());
  // A box that is hidden or disabled counts as a no, even if it is checked.
  FCourrier->SetAvecBase(FPanelEnvoiBase->isVisibleTo(this) && FCBAvecBase->isEnabled() && FCBAvecBase->Checked());
  for (TKVCheckBox* cb : FCBPiecesJointes)
  {
    // Same index rule as in the click handler. Attachments without a visible box keep their own
    // selection, whereas one whose box is disabled is deselected.
    const auto n = static_cast<std::size_t>(cb->Tag());
    if (cb->isVisibleTo(this) && n < FCourrier->PiecesJointes().size() && FCourrier->PiecesJointes()[n])
      FCourrier->PiecesJointes()[n]->SetSelectionnee(cb->isEnabled() && cb->Checked());
  }
  if (FAcces)
  {
    // FPieceAcces and FAcces are the same attachment seen through two interfaces and are set
    // together in Preparer, so testing one is enough.
    FPieceAcces->SetSelectionnee(FCBAccesTemporaire->isEnabled() && FCBAccesTemporaire->Checked());
    FAcces->SetNombreJours(static_cast<std::int32_t>(FEditNbJours->Value()));
    // Access as other users is requested only if its panel is shown, which Preparer does when the
    // attachment allows it.
    FAcces->SetAccesAutresPersonnes(FPanelAccesReseau->isVisibleTo(this) && FCBAutoriserAccesAutresPersonnes->Checked());
    FAcces->SetNomDemandeur(TexteSaisi(FEditNom));
  }
  // 3.
  if (FOptionBaseJointe == objBaseJointeAChoisir && FPanelEnvoiBase->isVisibleTo(this) && FCourrier->AvecBase())
  {
    // The file is checked only when the user had to choose it and it is to be joined. The name is
    // read from the edit first, since it may have been typed and not picked.
    FCourrier->SetNomBase(TexteSaisi(FEditNomBase));
    if (!TCourrierAssistance::VerificationExistenceBase(FCourrier->NomBase()))
    {
      // When the check fails, an empty name and a name that leads to no file get different
      // messages, with the focus on the same edit.
      Refuser(LoadResString(FCourrier->NomBase().empty() ? FicheCourrierAssistance_RS_NomBaseVide
                                                          : FicheCourrierAssistance_RS_BaseInexistante),
              FEditNomBase);
      return false;
    }
  }
  // 4.
  if (!TOutilsAdresseMail::EstCorrectementFormee(FCourrier->AdresseExpediteur()))
  {
    Refuser(LoadResString(FicheCourrierAssistance_RS_FormatEmail), FEditEmail);
    return false;
  }
  // 5.
  TypeErreurConformiteInfos erreur = FCourrier->VerificationConformiteInfos();
  // Access as other users needs the sender's word that they agreed.
  if (erreur == TECIAucun && FAcces && FPieceAcces->GetSelectionnee() && FPanelAccesReseau->isVisibleTo(this) &&
      FCBAutoriserAccesAutresPersonnes->Checked() && !FCBAttestationAutorisationsTiers->Checked())
    erreur = TECIAutorisationsPersonnes;
  // One error is handled per attempt. The missing attestation counts only when the mail's own
  // check found nothing, so required fields come first.
  if (erreur != TECIAucun)
  {
    // Stays null for an error with no matching field: the message is shown and the focus does not
    // move.
    QWidget* focus = nullptr;
    switch (erreur)
    {
      case TECIDescription: focus = FMemoDescription; break;
      case TECINomExpediteur: focus = FEditNom; break;
      case TECITelephone: focus = FPanelTelephone; break;
      case TECIEmail: focus = FEditEmail; break;
      case TECIAutorisationsPersonnes: focus = FCBAttestationAutorisationsTiers; break;
      default: break;
    }
    Refuser(LoadResString(FicheCourrierAssistance_RS_ChampObligatoire), focus);
    return false;
  }
  return true;
}

void TFicheEnvoiCourrierAssistance::BtnParametresAvancesClick()
{
  if (!FCourrier) return;
  // Works on a local copy that starts from the method in force; the mail receives it only if the
  // choice is confirmed, so cancelling changes nothing.
  TCourrierAssistance::TypeMethodeEnvoi methode = FCourrier->MethodeEnvoiEnVigueur();
  if (TFicheCourrierParamAvances::Choisir(this, methode)) FCourrier->SetMethodeEnvoiChoisie(methode);
}
