/*
 * Asks for a new user's names, login and password in a modal form and checks the password against
 * a policy. SaisirNouvelUtilisateur fills the form, runs it and writes its results back only on
 * acceptance. Each edit goes through SurChangement, which enables the OK button once the fields
 * are filled and the passwords agree. The policy itself is judged on the click, by Valider. Until
 * that first check the viewer lists the rules without marks; afterwards it marks each one as met
 * or not.
 */
#include "console/servers/FicheCreationNouvelUtilisateur.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFicheCreationNouvelUtilisateur)

namespace
{
// A function-local static is built at first use, so no order of static initialisation matters.
// There is one observer for all the forms, and setting another replaces it.
std::function<void(TFicheCreationNouvelUtilisateur*)>& ObservateurFiche()
{
  static std::function<void(TFicheCreationNouvelUtilisateur*)> observateur;
  return observateur;
}

// A value never set reads as empty.
template <class T>
std::string EnClair(const T& AValeur)
{
  // Valeur() is called only when something is stored. The template serves both the login and the
  // password type.
  return AValeur.FValeurChiffree.empty() ? std::string() : AValeur.Valeur();
}

// Trimmed, so a field holding only blanks counts as empty in SurChangement.
std::string TexteEdit(const QLineEdit* AEdit) { return std::string(TrimBlancs(AEdit->text().toStdString())); }

// The rows the policy shows, each with the verdict given.
TLignesAAfficher Lignes(std::int32_t ATailleMin, TypeOptionsGenerationMotDePasse AOptions, bool AChainesInterdites,
                        bool AInterdireIdentique, const std::function<bool(TLigneAAfficher)>& ATenue)
{
  // A rule not in force is left unset, which differs from false, a rule shown but not met. With a
  // minimum size of 8 and only OGMDP_AvecAuMoinsUnChiffre, just Taille and Chiffre are set.
  TLignesAAfficher lignes;
  if (ATailleMin > 0) lignes[Taille] = ATenue(Taille);
  if (AOptions.Contient(OGMDP_AvecAuMoinsUnChiffre)) lignes[Chiffre] = ATenue(Chiffre);
  if (AOptions.Contient(OGMDP_AvecAuMoinsUneLettre)) lignes[Lettre] = ATenue(Lettre);
  if (AOptions.Contient(OGMDP_AvecAuMoinsUnCaractereSpecial)) lignes[Special] = ATenue(Special);
  if (AOptions.Contient(OGMDP_AvecMelangeMinusculeMajuscule)) lignes[MajMin] = ATenue(MajMin);
  if (AChainesInterdites) lignes[Login] = ATenue(Login);
  if (AInterdireIdentique) lignes[NouveauMDP] = ATenue(NouveauMDP);
  return lignes;
}
}  // namespace

// The false verdicts are placeholders: the empty display options leave out oacMarques, so the
// rules are listed without being marked. The viewer gets AParent as its parent and is returned as
// a raw pointer.
TViewerContraintesMDP* TUtilitaireMotDePasseFrame::CreateViewerInitialiseSansCoches(QWidget* AParent, std::int32_t ATailleMinMotDePasse,
                                                                                    TypeOptionsGenerationMotDePasse AOptions,
                                                                                    bool AChaineInterditesPresente,
                                                                                    bool AInterdireMDPIdentique)
{
  auto* viewer = new TViewerContraintesMDP(AParent);
  viewer->AfficherContraintes(
      ATailleMinMotDePasse,
      Lignes(ATailleMinMotDePasse, AOptions, AChaineInterditesPresente, AInterdireMDPIdentique, [](TLigneAAfficher) { return false; }),
      {});
  return viewer;
}

// The verdict is the one VerifContrainte returns; the frame only explains it. AFrame may be null,
// in which case the check runs without any display.
bool TUtilitaireMotDePasseFrame::VerifContraintesUpdateFrame(std::int32_t ATailleMinMotDePasse, TypeOptionsGenerationMotDePasse AOptions,
                                                             const std::string& AMotDePasse,
                                                             const std::vector<std::string>& AChainesInterdites,
                                                             bool AInterdireMDPIdentique, bool AMotDePasseIdentique,
                                                             TViewerContraintesMDP* AFrame)
{
  TypesPwdChar manquants;
  bool tropCourt = false, repetitions = false, chaines = false;
  const bool verdict = TUtilitaireMotDePasse::VerifContrainte(ATailleMinMotDePasse, AOptions, AMotDePasse, AChainesInterdites,
                                                              AInterdireMDPIdentique, AMotDePasseIdentique, manquants, tropCourt,
                                                              repetitions, chaines);
  if (AFrame)
    AFrame->AfficherContraintes(ATailleMinMotDePasse,
                                Lignes(ATailleMinMotDePasse, AOptions, !AChainesInterdites.empty(), AInterdireMDPIdentique,
                                       [&](TLigneAAfficher ALigne) {
                                         // Turns the outputs of the check into one verdict for
                                         // each row. MajMin needs both cases: if manquants holds
                                         // only tcMaj, MajMin is false while Lettre stays true.
                                         switch (ALigne)
                                         {
                                           case Taille: return !tropCourt;
                                           case Chiffre: return !manquants.Contient(tcNum);
                                           case Lettre: return !manquants.Contient(tcLet);
                                           case Special: return !manquants.Contient(tcSpe);
                                           case MajMin: return !manquants.Contient(tcMin) && !manquants.Contient(tcMaj);
                                           case Login: return !chaines;
                                           // Read from the caller's own flag, since the check has
                                           // no separate output for it.
                                           case NouveauMDP: return !AMotDePasseIdentique;
                                         }
                                         // Reached only by a value outside the cases above.
                                         return false;
                                       }),
                                TOptionsAffichageContraintes{oacMarques});
  return verdict;
}

TFicheCreationNouvelUtilisateur::TFicheCreationNouvelUtilisateur(QObject* AOwner, std::int32_t ATailleMin,
                                                                 TypeOptionsGenerationMotDePasse AOptions,
                                                                 IInformationApplication* AInformationApplication)
    : TKVSkinForm(AOwner, LoadResString(Fiche_CreationNouvelUtilisateur_RS_Connexion), 1), FTailleMin(ATailleMin), FOptions(AOptions)
{
  SetResizeable(false);
  SetMaximiser(false);
  resize(460, 420);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(6);

  // The viewer sizes itself to its text: the panel follows its height, no layout inside.
  FPanelMessages = new TKVSkinPanel(this);
  principal->addWidget(FPanelMessages);

  auto* panelMotDePasse = new TKVSkinPanel(this);
  auto* grille = new QGridLayout(panelMotDePasse);
  grille->setContentsMargins(0, 0, 0, 0);
  FLabelExplication = new TKVLabel(panelMotDePasse);
  FLabelExplication->setWordWrap(true);
  grille->addWidget(FLabelExplication, 0, 0, 1, 2);
  int ligne = 1;
  // Takes the member pointers by reference and creates each edit with the class its member
  // declares. A call uses two grid rows, a label across both columns and then the edit in column
  // 0. The slot captures only this, because the locals captured here by reference end with the
  // constructor.
  auto ajouter = [&](TKVLabel*& ALabel, auto*& AEdit, const std::string& ALibelle) {
    ALabel = new TKVLabel(panelMotDePasse);
    ALabel->SetCaption(ALibelle);
    AEdit = new std::remove_pointer_t<std::remove_reference_t<decltype(AEdit)>>(panelMotDePasse);
    grille->addWidget(ALabel, ligne++, 0, 1, 2);
    grille->addWidget(AEdit, ligne++, 0);
    // textChanged also fires when code sets the text, so values filled in by
    // SaisirNouvelUtilisateur update the OK button too. SurChangement uses FBtnOK, hence no text
    // may be set before that button exists.
    connect(AEdit, &QLineEdit::textChanged, this, [this] { SurChangement(); });
  };
  ajouter(FLabelNom, FEditNom, LoadResString(Fiche_CreationNouvelUtilisateur_RS_Nom));
  ajouter(FLabelPrenom, FEditPrenom, LoadResString(Fiche_CreationNouvelUtilisateur_RS_Prenom));
  ajouter(FLabelLogin, FEditLogin, LoadResString(Fiche_CreationNouvelUtilisateur_RS_Login));
  // The minimum size is formatted into the label, so the user sees it beside the field.
  ajouter(FLblMotDePasse, FEditMotDePasse, Format(LoadResString(Fiche_CreationNouvelUtilisateur_RS_MotDePasse_D), {ATailleMin}));
  ajouter(FLblConfirmationMDP, FEditMotDePasseConf, LoadResString(Fiche_CreationNouvelUtilisateur_RS_Confirmation));
  // The policy link beside the confirmation (it needs the application to name).
  if (AInformationApplication)
  {
    FLienPolitique = new TLabelLienPolitiqueMdP(panelMotDePasse, AInformationApplication);
    // After five calls starting at row 1, ligne is 11, so ligne - 1 is row 10, the confirmation
    // edit; column 1 is free there.
    grille->addWidget(FLienPolitique, ligne - 1, 1);
  }
  principal->addWidget(panelMotDePasse);

  // The two false values leave out the forbidden strings and the identical password. Valider
  // passes an empty list and false as well, so the same rows appear before and after the check.
  FViewer = TUtilitaireMotDePasseFrame::CreateViewerInitialiseSansCoches(FPanelMessages, ATailleMin, AOptions, false, false);
  // Placed by hand because the panel has no layout; AjusterPanelMessages takes care of the height.
  FViewer->move(0, 0);

  auto* panelBouton = new TKVSkinPanel(this);
  auto* boutons = new QHBoxLayout(panelBouton);
  boutons->setContentsMargins(0, 6, 0, 0);
  boutons->addStretch(1);
  FBtnOK = new TKVButton(panelBouton);
  FBtnOK->SetCaption(LoadResString(Fiche_CreationNouvelUtilisateur_RS_Valider));
  FBtnCancel = new TKVButton(panelBouton);
  FBtnCancel->SetCaption(LoadResString(Fiche_CreationNouvelUtilisateur_RS_Annuler));
  boutons->addWidget(FBtnOK);
  boutons->addWidget(FBtnCancel);
  principal->addWidget(panelBouton);
  principal->addStretch(1);
  // Starts disabled, as all the fields are empty; SurChangement decides from the first text set.
  FBtnOK->setEnabled(false);
  // The click does not close the form by itself: Valider sets the modal result only when the
  // password meets the policy.
  connect(FBtnOK, &QPushButton::clicked, this, [this] { Valider(); });
  connect(FBtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Hides the explanation label until a text is given.
  SetExplication({});
}

void TFicheCreationNouvelUtilisateur::SetObservateurOuverture(std::function<void(TFicheCreationNouvelUtilisateur*)> AObservateur)
{
  // An empty function removes the observer, since NotifierOuverture tests it before calling.
  ObservateurFiche() = std::move(AObservateur);
}

void TFicheCreationNouvelUtilisateur::NotifierOuverture(TFicheCreationNouvelUtilisateur* AFiche)
{
  if (ObservateurFiche()) ObservateurFiche()(AFiche);
}

void TFicheCreationNouvelUtilisateur::SetExplication(const std::string& ATexte)
{
  FLabelExplication->SetCaption(ATexte);
  // Hidden when empty, so the label takes no room in the grid.
  FLabelExplication->setVisible(!ATexte.empty());
}

// Once Valider has run, FVerifie keeps a later showing from replacing the marks with the plain
// list. The panel is adjusted after the viewer has been redrawn, because the new text may change
// its height.
void TFicheCreationNouvelUtilisateur::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  // Laid out only now: the rules take the panel's width.
  if (!FVerifie)
    FViewer->AfficherContraintes(FTailleMin, Lignes(FTailleMin, FOptions, false, false, [](TLigneAAfficher) { return false; }), {});
  AjusterPanelMessages();
  FEditNom->setFocus();
}

// To be called after each AfficherContraintes on the viewer; otherwise the panel keeps its former
// height and may cut off the rules or leave a gap.
void TFicheCreationNouvelUtilisateur::AjusterPanelMessages()
{
  FPanelMessages->setFixedHeight(FViewer->height());
}

void TFicheCreationNouvelUtilisateur::SurChangement()
{
  const std::string motDePasse = TexteEdit(FEditMotDePasse);
  // Tests completeness only, on trimmed texts: a login "a" keeps the button off, "ab" is long
  // enough. A password that is too short for the policy still enables it, so that the click can
  // show which rules fail.
  FBtnOK->setEnabled(!TexteEdit(FEditNom).empty() && !TexteEdit(FEditPrenom).empty() && TexteEdit(FEditLogin).size() >= 2 &&
                     !motDePasse.empty() && !TexteEdit(FEditMotDePasseConf).empty() && motDePasse == TexteEdit(FEditMotDePasseConf));
}

void TFicheCreationNouvelUtilisateur::Valider()
{
  if (FEditMotDePasse->text() != FEditMotDePasseConf->text()) return;
  // Set before the check, whatever its result, because the viewer carries marks from here on.
  FVerifie = true;
  const bool valide =
      TUtilitaireMotDePasseFrame::VerifContraintesUpdateFrame(FTailleMin, FOptions, TexteEdit(FEditMotDePasse), {}, false, false, FViewer);
  AjusterPanelMessages();
  // On failure no modal result is set: the form stays open with the unmet rules marked, and the
  // user can correct the password and try again.
  if (valide) SetModalResult(mrOk);
}

// The four references are both input and output: their values fill the form at first, and they are
// overwritten only when it is accepted.
bool SaisirNouvelUtilisateur(const std::string& ATitre, const std::string& AExplication, TypeOptionsGenerationMotDePasse AOptions,
                             std::int32_t ATailleMin, IInformationApplication* AInformationApplication, std::string& ANom,
                             std::string& APrenom, TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AMotDePasse)
{
  // The unique_ptr deletes the form on every way out, although the main form is its owner; a
  // QObject destroyed early removes itself from its parent.
  std::unique_ptr<TFicheCreationNouvelUtilisateur> fiche(
      TKVCustomForm::Creer<TFicheCreationNouvelUtilisateur>(Ecran::FormePrincipale(), ATailleMin, AOptions, AInformationApplication));
  fiche->SetPosition(poMainFormCenter);
  fiche->SetCaption(ATitre.empty() ? LoadResString(Fiche_CreationNouvelUtilisateur_RS_TitreFenetre) : ATitre);
  fiche->SetExplication(AExplication);
  fiche->EditNom()->setText(QString::fromStdString(ANom));
  fiche->EditPrenom()->setText(QString::fromStdString(APrenom));
  fiche->EditLogin()->setText(QString::fromStdString(EnClair(ALogin)));
  fiche->EditMotDePasse()->setText(QString::fromStdString(EnClair(AMotDePasse)));
  // The confirmation gets the same text as the password, so a complete set of initial values can
  // be accepted without typing.
  fiche->EditMotDePasseConf()->setText(QString::fromStdString(EnClair(AMotDePasse)));
  // Called once the fields are filled and before the modal loop starts, so the observer receives a
  // ready form while it can still act on it.
  TFicheCreationNouvelUtilisateur::NotifierOuverture(fiche.get());
  // Any result other than mrOk leaves the caller's values as they were.
  if (fiche->ShowModal() != mrOk) return false;
  // Read while the form still exists, and trimmed in the same way as the texts that were checked.
  ANom = TexteEdit(fiche->EditNom());
  APrenom = TexteEdit(fiche->EditPrenom());
  ALogin = TypeLoginChiffre::Create(TexteEdit(fiche->EditLogin()));
  AMotDePasse = TypeMotDePasseChiffre::Create(TexteEdit(fiche->EditMotDePasse()));
  return true;
}
