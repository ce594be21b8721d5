/*
 * Shows a borderless waiting window with either a progress bar or an endless gauge, driven by code
 * that keeps the main thread busy. The controls come from a registered description, DoCreate then
 * gives them their texts and handlers, and MettreEnPage stacks those the options ask for. The
 * count, its bounds and the options are shared state: every change of the count ends in
 * MettreAJourBarre, and some paths also run pending events so that the window repaints and its
 * button answers. Showing and hiding the window also drive a disabler of the other windows.
 * Methods that touch a control first check that it exists, since a form built without its
 * description has none.
 */
#include "console/ui/forms/KVMerePatience.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"

KV_CLASSE_IMPL(TKVMerePatience)

namespace
{
// At 96 DPI.
constexpr int LARGEUR = 380, MARGE = 12, IMAGE = 48, ESPACE = 6;
// The gauge's pictures recoloured to plain red (red in the low byte).
constexpr TColor ROUGE_JAUGE = 0x0000FF;

// Runs during static initialisation, so the description is known before CreerDepuisDescription
// needs it; without it that call raises EResNotFound. The bool exists only to carry the call.
const bool g_description = [] {
  TKVCustomForm::EnregistrerDescription(TKVMerePatience::ClasseStatique(), &TKVMerePatience::Decrire);
  return true;
}();
}  // namespace

// With no disabler given, the form makes its own and DoShow applies it from the first showing.
// With one given, the flag stays as declared until DoHide sets it. The title is only stored here,
// because the label does not exist before the description has run; DoCreate writes it.
TKVMerePatience::TKVMerePatience(QObject* AOwner, IDesactivateurFenetres* ADesactivateur, IFabriqueMerePatience* AFabrique,
                                 const TGUID& AIdentifiant, const std::string& ACaption, TKVPatienceOptions AOptions)
    : TKVSkinForm(AOwner), FDesactivateur(ADesactivateur), FFabrique(AFabrique), FIdentifiant(AIdentifiant), FOptions(AOptions)
{
  if (!FDesactivateur)
  {
    FDesactivateur = CreerDesactivateurFenetres();
    FDesactiverALAffichage = true;
  }
  FTitre = ACaption.empty() ? LoadResString(KVMerePatience_RS_KVPatienceTraitementEnCours) : ACaption;
}

TKVMerePatience::~TKVMerePatience()
{
  CommencerDestruction();
  // The gauge's animation stops first.
  delete FJaugeInfinie;
  // MettreEnPage takes a null gauge as the sign that there is nothing to lay out, so a call
  // arriving later in the destruction must find null and not a freed pointer.
  FJaugeInfinie = nullptr;
  if (FDesactiverALAffichage && FDesactivateur) FDesactivateur->Reactiver();
  // The factory knows this window by its identifier and has to drop it before the object is gone.
  if (FFabrique) FFabrique->Oublier(FIdentifiant);
}

// Runs between the constructor and DoCreate, on a form of this very class, hence the unchecked
// cast. The texts and the height set here are provisional: DoCreate and MettreEnPage replace them.
void TKVMerePatience::Decrire(TKVCustomForm* AForme)
{
  auto* f = static_cast<TKVMerePatience*>(AForme);
  f->SetCaption("BoiteDeDialogue");
  f->resize(ScaleToDPI(LARGEUR), ScaleToDPI(120));
  f->FImage = new QLabel(f);
  f->FImage->setGeometry(ScaleToDPI(MARGE), ScaleToDPI(MARGE), ScaleToDPI(IMAGE), ScaleToDPI(IMAGE));
  f->PanelCtrls = new TKVSkinPanel(f);
  // The panel takes what the picture leaves. At 96 DPI it starts at 12 + 48 + 12 = 72 and is 380 -
  // 72 - 12 = 296 wide.
  const int gauche = ScaleToDPI(MARGE + IMAGE + MARGE);
  f->PanelCtrls->setGeometry(gauche, ScaleToDPI(MARGE), f->width() - gauche - ScaleToDPI(MARGE), ScaleToDPI(90));
  f->FLabelTitre = new QLabel(f->PanelCtrls);
  f->FLabelTexteSecondaire = new QLabel(QStringLiteral("Secondaire"), f->PanelCtrls);
  f->FLabelPatientez = new QLabel(QStringLiteral("Patientez"), f->PanelCtrls);
  f->FProgressBar = new TKVProgressBar(f->PanelCtrls);
  f->FJaugeInfinie = new TKVGaugeInfinie(f->PanelCtrls);
  f->FBoutonInterrompre = new TKVButton(f->PanelCtrls);
  f->FBoutonInterrompre->SetCaption("Interrompre");
  const int largeur = f->PanelCtrls->width();
  for (QWidget* w : std::initializer_list<QWidget*>{f->FLabelTitre, f->FLabelTexteSecondaire, f->FLabelPatientez,
                                                     f->FProgressBar, f->FJaugeInfinie})
    w->setGeometry(0, 0, largeur, w->height());
  f->FProgressBar->resize(largeur, ScaleToDPI(18));
  f->FJaugeInfinie->resize(largeur, ScaleToDPI(18));
}

void TKVMerePatience::DoCreate()
{
  TKVSkinForm::DoCreate();
  SetSansBordure(true);
  FInterrompu = false;
  SetOnMouseDown([this](QObject*, Qt::MouseButton AButton, Qt::KeyboardModifiers, std::int32_t, std::int32_t) {
    DeplacerAvecSouris(this, AButton);
  });
  // A close request is refused while the window is visible, so Escape cannot dismiss it in the
  // middle of the work; Masquer hides it without asking.
  SetOnCloseQuery([this](QObject*, bool& AFermer) { AFermer = !isVisible(); });
  FValeurMin = 0;
  FValeurMax = 100;
  FValeur = 0;
  // The values above are set even without controls; everything below needs them.
  if (!FLabelTitre) return;
  QFont police = FLabelTitre->font();
  police.setPointSize(9);
  police.setBold(true);
  FLabelTitre->setFont(police);
  SetTitre(FTitre);
  FLabelTexteSecondaire->setText({});
  FLabelTexteSecondaire->setWordWrap(true);
  FLabelPatientez->setText(QString::fromStdString(LoadResString(KVMerePatience_RS_KVPatienceVeuillezPatienter)));
  // The endless gauge, stopped until the options ask for it.
  FJaugeInfinie->Arreter();
  // The mode's own background: white in the light mode, black in the dark one.
  FJaugeInfinie->SetCouleurFond(CouleurArrierePlan());
  FJaugeInfinie->SetNbImage(3);
  FJaugeInfinie->SetChangeCouleurPicture(true);
  FJaugeInfinie->SetCouleur(ROUGE_JAUGE);
  FImage->setScaledContents(true);
  FImage->setPixmap(QPixmap::fromImage(ChargerPngRessource("LogoKovalinFairePatienter")->Image()));
  FBoutonInterrompre->SetCaption(LoadResString(ChainesStd_RS_Interrompre));
  // The click only raises a flag. The working code must poll Interruption and stop by itself.
  connect(FBoutonInterrompre, &QPushButton::clicked, this, [this] { FInterrompu = true; });
  MettreEnPage();
}

// Places the controls from top to bottom, then fits the panel and the window to them. It can run
// while the window is hidden, and must run again whenever a text or an option changes a height or
// a visibility.
void TKVMerePatience::MettreEnPage()
{
  if (!FJaugeInfinie || EnEtat(csDestroying)) return;
  const bool infinie = FOptions.Contient(KVPOInfinie);
  // The gauge runs while it is on screen.
  FJaugeInfinie->SetStartAuto(infinie);
  FJaugeInfinie->setVisible(infinie);
  if (!infinie)
    FJaugeInfinie->Arreter();
  else if (FJaugeInfinie->isVisible() && !FJaugeInfinie->EnMarche())
    FJaugeInfinie->Demarrer();
  FProgressBar->setVisible(!infinie);
  FLabelTexteSecondaire->setVisible(FOptions.Contient(KVPOInfoSecondaire));
  FBoutonInterrompre->setVisible(FOptions.Contient(KVPOAvecInterruption));
  // MettreAJourBarre writes the figure only under this option, so a figure left from earlier
  // options has to be cleared here.
  if (!FOptions.Contient(KVPOChiffreProgression)) FProgressBar->SetCaption({});
  FProgressBar->SetShowPerCent(FOptions.Contient(KVPOPourcentageProgression));

  const int espace = ScaleToDPI(ESPACE);
  const int largeur = PanelCtrls->width();
  FLabelTitre->setWordWrap(false);
  FLabelTitre->setWordWrap(true);
  FLabelTitre->setGeometry(0, 0, largeur, FLabelTitre->heightForWidth(largeur));
  int y = FLabelTitre->y() + FLabelTitre->height() + espace;
  // isVisibleTo ignores whether the window itself is shown; isVisible would leave these controls
  // out of the layout of a hidden window.
  if (FLabelTexteSecondaire->isVisibleTo(this))
  {
    // Qt answers -1 for a widget whose height does not depend on its width, hence the floor at 0.
    FLabelTexteSecondaire->setGeometry(0, y, largeur, std::max(FLabelTexteSecondaire->heightForWidth(largeur), 0));
    y += FLabelTexteSecondaire->height() + espace;
  }
  // Bar and gauge share one place, as only one of them is visible at a time; the visible one gives
  // the height for what follows.
  FProgressBar->move(0, y);
  FJaugeInfinie->move(0, y);
  QWidget* indicateur = infinie ? static_cast<QWidget*>(FJaugeInfinie) : FProgressBar;
  y = indicateur->y() + indicateur->height() + espace;
  FLabelPatientez->setGeometry(0, y, largeur, FLabelPatientez->sizeHint().height());
  y += FLabelPatientez->height();
  if (FBoutonInterrompre->isVisibleTo(this))
  {
    FBoutonInterrompre->move(largeur - FBoutonInterrompre->width(), y + espace);
    y = FBoutonInterrompre->y() + FBoutonInterrompre->height();
  }
  PanelCtrls->resize(largeur, y);
  const int marge = ScaleToDPI(MARGE);
  // The taller column decides. At 96 DPI the picture ends at 12 + 48 = 60; with a stack 61 high
  // the panel ends at 12 + 61 = 73, so the window is 73 + 12 = 85 high.
  resize(width(), std::max(FImage->y() + FImage->height(), PanelCtrls->y() + y) + marge);
}

void TKVMerePatience::MettreAJourBarre()
{
  if (!FProgressBar) return;
  // With equal bounds the bar keeps its former range.
  if (FValeurMin != FValeurMax) FProgressBar->setRange(FValeurMin, FValeurMax);
  std::int32_t position = FValeur;
  // Showing what remains turns the count round: with a maximum of 100 and a count of 30 the bar
  // stands at 70. A decreasing count already is what remains and is shown as it is.
  if (FOptions.Contient(KVPOAfficherRestant) && !FOptions.Contient(KVPODecroissant)) position = FValeurMax - FValeur;
  if (FProgressBar->value() != position) FProgressBar->setValue(position);
  if (FOptions.Contient(KVPOChiffreProgression)) FProgressBar->SetCaption(std::to_string(FProgressBar->value()));
  FProgressBar->update();
}

// Running events lets a click on the button arrive while the caller works, but also lets other
// handlers run, which may change or free this form. Callers must not touch members afterwards.
void TKVMerePatience::MettreAJourEtTraiter()
{
  MettreAJourBarre();
  if (FOptions.Contient(KVPOAvecInterruption) || FOptions.Contient(KVPOForcerProcessMessage)) QApplication::processEvents();
}

// Clears an earlier interruption, then shows the window before the layout: MettreEnPage starts the
// gauge only if it is really visible.
void TKVMerePatience::Demarrer()
{
  FInterrompu = false;
  show();
  raise();
  MettreEnPage();
  MettreAJourBarre();
  update();
}

void TKVMerePatience::Masquer() { hide(); }

bool TKVMerePatience::Interruption()
{
  // Once interrupted, the answer stands without running events. Embedded in a host, the form runs
  // none here and just reports the flag.
  if (FInterrompu || !isWindow()) return FInterrompu;
  // The events handled may free this window (the call it shows ended meanwhile).
  QPointer<TKVMerePatience> moi(this);
  QApplication::processEvents();
  // A freed window counts as an interruption, and the test order keeps the flag of a dead object
  // from being read.
  return !moi || FInterrompu;
}

void TKVMerePatience::Incruster(QWidget* AHote)
{
  if (!AHote) return;
  setParent(AHote, Qt::Widget);
  // Qt shows a child along with its parent unless it was hidden explicitly; Demarrer brings it up.
  hide();
}

void TKVMerePatience::SetTitre(const std::string& ATexte)
{
  FTitre = ATexte;
  // The window's own title too: what the desktop shows of it.
  SetCaption(ATexte);
  if (!FLabelTitre) return;
  const int avant = FLabelTitre->height();
  FLabelTitre->setText(QString::fromStdString(ATexte));
  FLabelTitre->setWordWrap(false);
  FLabelTitre->setWordWrap(true);
  FLabelTitre->resize(FLabelTitre->width(), FLabelTitre->heightForWidth(FLabelTitre->width()));
  // A longer title may wrap onto more lines and push the rest down. While hidden, the layout waits
  // for Demarrer.
  if (isVisible())
  {
    MettreEnPage();
    (void)avant;
    update();
  }
}

void TKVMerePatience::SetChangeTitre(const std::string& ATexte)
{
  SetTitre(ATexte);
  update();
}

void TKVMerePatience::SetTexteInfo(const std::string& ATexte)
{
  if (!FLabelTexteSecondaire) return;
  FLabelTexteSecondaire->setText(QString::fromStdString(ATexte));
  MettreEnPage();
  update();
}

void TKVMerePatience::SetOptions(TKVPatienceOptions AOptions)
{
  FOptions = AOptions;
  MettreEnPage();
  if (isVisible()) update();
}

// Reaching either bound only redraws the bar; a value in between may also run events, depending on
// the options. The value is not clamped here, unlike in Incrementer.
void TKVMerePatience::SetValeur(std::int32_t AValeur)
{
  if (AValeur == FValeur) return;
  FValeur = AValeur;
  if (FValeur == FValeurMax || FValeur == FValeurMin)
    MettreAJourBarre();
  else
    MettreAJourEtTraiter();
}

// Also restarts the count at the new minimum, unless it is decreasing.
void TKVMerePatience::SetValeurMin(std::int32_t AValeur)
{
  FValeurMin = AValeur;
  if (!FOptions.Contient(KVPODecroissant)) FValeur = AValeur;
  MettreAJourBarre();
}

void TKVMerePatience::SetValeurMax(std::int32_t AValeur)
{
  // Counting down, the count starts again from the maximum even when it is unchanged.
  if (AValeur == FValeurMax && !FOptions.Contient(KVPODecroissant)) return;
  FValeurMax = AValeur;
  if (FOptions.Contient(KVPODecroissant)) FValeur = AValeur;
  MettreAJourBarre();
}

void TKVMerePatience::Incrementer(std::int32_t APas)
{
  if (FOptions.Contient(KVPODecroissant))
    FValeur -= std::min(FValeur, APas);
  else
    FValeur += APas;
  // Increasing from 98 by 5 with a maximum of 100 gives 100. The upper bound is never below the
  // lower one, which std::clamp requires.
  FValeur = std::clamp(FValeur, FValeurMin, std::max(FValeurMin, FValeurMax));
  if (FOptions.Contient(KVPOInfinie) || FValeur != FValeurMax)
    MettreAJourEtTraiter();
  else
    MettreAJourBarre();
}

// The bounds are set under the former options, so a decreasing count first jumps to the maximum;
// SetValeur(0) brings it back. The options are cleared last, and Demarrer redraws the bar under
// them.
void TKVMerePatience::Initialiser(std::int32_t AMaximum)
{
  SetValeurMax(AMaximum);
  SetValeurMin(0);
  SetValeur(0);
  SetOptions({});
  Demarrer();
}

void TKVMerePatience::Avancer(std::int32_t APas, std::int32_t AAjoutMaximum)
{
  // SetSablier disables the bar, and steps are ignored for as long as it stays so.
  if (!FProgressBar || !FProgressBar->isEnabled()) return;
  // The maximum grows before the step, or the step would be cut at the old one: at 95 of 100, a
  // step of 10 with 20 added gives 105 of 120. A decreasing count restarts from the new maximum.
  if (AAjoutMaximum != 0) SetValeurMax(FValeurMax + AAjoutMaximum);
  Incrementer(APas);
  QApplication::processEvents();
}

// Qt stacks override cursors, so each call with true needs one with false.
void TKVMerePatience::SetSablier(bool AValeur)
{
  if (!FProgressBar) return;
  FProgressBar->setEnabled(!AValeur);
  if (AValeur)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TKVMerePatience::DoShow()
{
  TKVSkinForm::DoShow();
  // Embedded, the form is centred in its host, and held at 0 when larger: a host 300 wide and a
  // form 380 wide give -40, hence 0.
  if (QWidget* hote = isWindow() ? nullptr : parentWidget())
    move(std::max(0, (hote->width() - width()) / 2), std::max(0, (hote->height() - height()) / 2));
  else
    CentrerSurPopupParent();
  if (FDesactiverALAffichage && FDesactivateur) FDesactivateur->Desactiver();
}

void TKVMerePatience::DoHide()
{
  // Re-enables the windows whatever the flag says, then sets it, so that the next showing disables
  // them again even with a disabler supplied by the caller.
  if (FDesactivateur) FDesactivateur->Reactiver();
  FDesactiverALAffichage = true;
  TKVSkinForm::DoHide();
}

void TKVMerePatience::PlacerParRapportAuProprietaire() { CentrerSur(QApplication::activeWindow()); }

void TKVMerePatience::paintEvent(QPaintEvent* AEvenement)
{
  TKVSkinForm::paintEvent(AEvenement);
  QPainter p(this);
  p.setPen(QColor(0x6B, 0x6E, 0x77));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom edges just past the rectangle's size; without the
  // adjustment they would fall outside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
