/*
 * Shows a selection list above a bar of buttons, as a pop-up beside an anchor or as a modal form,
 * and hands back a modal result. Executer loads the content, AvantAffichage sizes the form from
 * what the list wants and fits it to the work area, then the buttons and the list's callbacks lead
 * to Finir. FCharge tells the event handlers that a content is loaded, and FOptions holds the
 * options of the current run. FAncre is used up by the first placement, after which
 * FPlaceeAupresAncre remembers that it took place.
 */
#include "console/lists/selection/KVSelec.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "console/framework/ChainesStd.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/KVSkinnable.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVSelec)

namespace
{
// Gap between the anchor and the form.
constexpr std::int32_t ECART_ANCRE = 5;
// Floor used by PlacementAupres when it cuts a form that would start above the work area.
constexpr std::int32_t HAUTEUR_MIN_FICHE = 20;

// A zero or negative width or height counts as empty, which is how the code tells that there is no
// anchor.
bool Vide(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Screen coordinates with exclusive right and bottom edges: a control 80 wide at x = 100 gives
// Right = 180, not 179 as QRect::right() would.
TRect RectEcran(QWidget* AControle)
{
  if (!AControle) return TRect{};
  const QPoint o = AControle->mapToGlobal(QPoint(0, 0));
  return Rect(o.x(), o.y(), o.x() + AControle->width(), o.y() + AControle->height());
}

TKVSkinData* SkinDataFiches()
{
  // A missing skin service raises here.
  TRef<IInterface> i = TSingletonDictionnaireExtensions::GetNonType(IGestionSkin::IID);
  TRef<IGestionSkin> skin = Supports<IGestionSkin>(i.get());
  return skin ? skin->GetSkinData(1) : nullptr;
}

// The program is stopping: its main loop was told to stop, or Qt is going.
bool ApplicationArretee()
{
  if (QCoreApplication::closingDown()) return true;
  IBoucleEvenements* boucle = BouclePrincipale();
  return boucle && boucle->EstArretee();
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation.

TKVSelec::TKVSelec(const std::string& ACaption, QWidget* AControl) : TKVSelec(ACaption, RectEcran(AControl)) {}

TKVSelec::TKVSelec(const std::string& ACaption, const TRect& ARect)
    : TKVSelec(GetFichePremierPlan(nullptr), ACaption, SkinDataFiches(), ARect)
{
}

TKVSelec::TKVSelec(QObject* AOwner, const std::string& ACaption, TKVSkinData* ASkinData, const TRect& ARect)
    : TKVSkinForm(AOwner, ACaption, 1), FAncre(ARect)
{
  KVSkinInformations()->SetKVSkinData(ASkinData);
  SetName("KVSelec");
  FPanelBoutons = new TKVCustomSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  FPanelBoutons->SetStyleElements(0);
  FBoutonCustom = new TKVButton(FPanelBoutons);
  FBoutonFermer = new TKVButton(FPanelBoutons);
  FBoutonValider = new TKVButton(FPanelBoutons);
  FBoutonFermer->SetName("BoutonFermer");
  FBoutonValider->SetName("BoutonValider");
  FBoutonCustom->SetName("BoutonCustom");
  FPanelPrincipal = new TKVCustomSkinPanel(this);
  FPanelPrincipal->SetName("PanelPrincipal");
  FPanelPrincipal->SetShowCaption(true);
  QObject::connect(FBoutonValider, &QPushButton::clicked, this, [this] { BoutonValiderClick(); });
  QObject::connect(FBoutonFermer, &QPushButton::clicked, this, [this] { BoutonFermerClick(); });
  QObject::connect(FBoutonCustom, &QPushButton::clicked, this, [this] { BoutonCustomClick(); });
  FListe = new TListeSelec(FPanelPrincipal, this);
  FListe->PlacerDansPanneau(FPanelPrincipal, 0, 0);
  SetKeyPreview(false);
  TKVCustomForm::SetKeyPreview(false);
  SetCaption(ACaption.empty() ? LoadResString(KVSelec_RS_Choix) : ACaption);
  SetOnCreate([this](TObject*) { FormCreate(); });
  // Closing without a choice counts as mrCancel, which also ends the wait in Executer. A
  // non-blocking form has no caller waiting for it, so it asks to be freed; otherwise it is just
  // hidden, so that Executer can still read its result.
  SetOnClose([this](TCloseAction& AAction) {
    if (ModalResult() == mrNone) SetModalResult(mrCancel);
    AAction = (FOptions & OptionsSelec::NonBloquante) ? caFree : caHide;
  });
  // The form's own creation is done before its user sets its custom button.
  TerminerCreation();
}

TKVSelec::~TKVSelec()
{
  CommencerDestruction();
  if (FListe)
  {
    // The content is taken back from the list in both cases, but released only when LibererContenu
    // was given; without that option it stays the caller's to free.
    TContenuSelec* contenu = FListe->DetacherContenu();
    if ((FOptions & OptionsSelec::LibererContenu) && contenu) TPossede<TContenuSelec> liberer(contenu);
  }
}

void TKVSelec::FormCreate()
{
  FBoutonFermer->SetCaption(LoadResString(KVSelec_RS_Annuler));
  FBoutonValider->SetCaption(LoadResString(KVSelec_RS_Valider));
  FBoutonCustom->SetCaption({});
  FBoutonCustom->hide();
  FBoutonValider->setDefault(true);
  // A pop-up may be smaller than the forms' usual minimum.
  SetConstraints(TSizeConstraints{});
  setMinimumSize(0, 0);
  // A first width, just enough for the buttons, so that the placement below has a size to work
  // with; AvantAffichage sets the real one.
  SetClientWidth(LargeurBoutons() + LargeurHorsListe());
  if (Vide(FAncre))
    SetPosition(poDesigned);
  else
    SetRectPlacement(Rect(FAncre.Right + ECART_ANCRE, FAncre.Bottom + ECART_ANCRE, FAncre.Right + ECART_ANCRE + width(),
                          FAncre.Bottom + ECART_ANCRE + height()));
  Disposer();
}

void TKVSelec::SetBoutonPersonnalise(const std::string& ACaption, TypeActionCustom AAction)
{
  // An empty caption hides the button, and the new layout then gives its place back. FormCreate
  // also clears and hides it, so it has to run before this call.
  FBoutonCustom->SetCaption(ACaption);
  FBoutonCustom->setVisible(!ACaption.empty());
  FActionCustom = std::move(AAction);
  Disposer();
}

// ---------------------------------------------------------------------------
// Measures and layout: the buttons' bar at the bottom, the list's panel over the rest.

std::int32_t TKVSelec::LargeurBoutons() const
{
  std::int32_t l = FBoutonFermer->width() + FBoutonValider->width() + FBoutonValider->Margins().Left;
  // isVisibleTo tells whether the button will show once the form does; isVisible would be false
  // while the form is still hidden, and the measure would come out too small.
  if (FBoutonCustom->isVisibleTo(const_cast<TKVSelec*>(this)))
    l += FBoutonCustom->width() + FBoutonCustom->Margins().Left;
  return l;
}

std::int32_t TKVSelec::ExtraH() const { return FPanelPrincipal->Margins().Left + FPanelPrincipal->Margins().Right; }

std::int32_t TKVSelec::ExtraV() const
{
  std::int32_t v = FPanelPrincipal->Margins().Top + FPanelPrincipal->Margins().Bottom;
  // isHidden is true only for a bar hidden on its own account, not for one waiting for its form to
  // show, so measures taken before showing include it.
  if (!FPanelBoutons->isHidden())
    v += FPanelBoutons->height() + FPanelBoutons->Margins().Top + FPanelBoutons->Margins().Bottom;
  return v;
}

// What to add to the list's width to get the form's outer width: frame plus panel margins. With an
// outer width of 220, a client width of 210 and margins of 4 and 4, that is 18.
std::int32_t TKVSelec::LargeurHorsListe() const { return width() - ClientWidth() + ExtraH(); }
std::int32_t TKVSelec::HauteurHorsListe() const { return height() - ClientHeight() + ExtraV(); }

void TKVSelec::Disposer()
{
  // Resizing the children can lead back here; the flag makes such a nested call return at once.
  if (FEnDisposition || !FPanelBoutons) return;
  FEnDisposition = true;
  const std::int32_t hb = FBoutonValider->sizeHint().height();
  const TMargins mb = FPanelBoutons->Margins();
  FPanelBoutons->setGeometry(mb.Left, ClientHeight() - mb.Bottom - hb, std::max(0, ClientWidth() - mb.Left - mb.Right), hb);
  // Right to left: Valider, Annuler or Fermer, the custom button.
  std::int32_t x = FPanelBoutons->width();
  // With a bar 300 wide, buttons of 80 and left margins of 6, Valider lands at 220, Fermer at 134
  // and the custom button at 48. A hidden button takes no room, so without Valider, Fermer moves
  // to 220.
  for (TKVButton* b : {FBoutonValider, FBoutonFermer, FBoutonCustom})
  {
    if (b->isHidden()) continue;
    x -= b->width();
    b->setGeometry(x, 0, b->width(), hb);
    x -= b->Margins().Left;
  }
  const TMargins mp = FPanelPrincipal->Margins();
  const std::int32_t bas = FPanelBoutons->isHidden() ? ClientHeight() : FPanelBoutons->y() - mb.Top;
  FPanelPrincipal->setGeometry(mp.Left, mp.Top, std::max(0, ClientWidth() - mp.Left - mp.Right),
                               std::max(0, bas - mp.Top - mp.Bottom));
  // Once shown, the list follows its panel; before, the list's wanted size makes the form's.
  if (FListeSuitPanneau) FListe->setGeometry(0, 0, FPanelPrincipal->width(), FPanelPrincipal->height());
  FEnDisposition = false;
}

void TKVSelec::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinForm::resizeEvent(AEvenement);
  // Read before Disposer, which may resize the list; the comparison below needs the old height.
  const std::int32_t hauteurAvant = FListe->height();
  Disposer();
  if (!FCharge || !isVisible() || !Resizeable()) return;
  // The user's resizing.
  FRedimensionneParUtilisateur = true;
  if (FListe->height() != hauteurAvant) FListe->CalculerNbLignesAfficheesMax();
  if (!FListe->AOption(OptionsListeSelec::LargeursPropres))
    FListe->Tailles().RepartirLargeursColonnes(width() - LargeurHorsListe(), width() - LargeurHorsListe(), 0);
}

// ---------------------------------------------------------------------------
// Running.

TModalResult TKVSelec::Executer(TContenuSelec* AContenu, std::uint32_t AOptions, std::uint32_t AOptionsListe)
{
  TerminerCreation();
  // Stays false until the list has loaded, so resize, activation, show and hide events during
  // loading don't act on a half-filled form.
  FCharge = false;
  FOptions = AOptions;
  SetModalResult(mrNone);
  if (AOptions & OptionsSelec::Redimensionnable) SetResizeable(true);
  if (!FListe->Charger(AContenu, AOptionsListe))
  {
    close();
    return mrAbort;
  }
  FCharge = true;
  // Modale wins over NonBloquante when both are given. A non-blocking run returns mrNone at once,
  // so that value says nothing about the choice.
  if (AOptions & OptionsSelec::Modale) return ShowModal();
  show();
  if (AOptions & OptionsSelec::NonBloquante) return mrNone;
  // Waits for events (never polls) until a result is set, the form goes or the program
  // stops; the wait is checked each time the loop is about to sleep.
  QPointer<TKVSelec> vivante(this);
  // The pointer is tested first, so that ModalResult() is not called on a form destroyed during
  // the wait.
  const auto fini = [&] { return !vivante || ModalResult() != mrNone || ApplicationArretee(); };
  QEventLoop boucle;
  const QMetaObject::Connection veille =
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &boucle, [&] {
        if (fini()) boucle.quit();
      });
  // A result may already be set by the time show() returns, for instance if the form lost the
  // focus; entering the loop is then needless.
  if (!fini()) boucle.exec();
  QObject::disconnect(veille);
  if (!vivante) return mrCancel;
  if (ModalResult() == mrNone)
  {
    // The program stops while the choice is open.
    Finir(mrAbort);
    return mrAbort;
  }
  return ModalResult();
}

void TKVSelec::Finir(TModalResult AResultat)
{
  // The result goes in before close(), because the close handler turns a result still at mrNone
  // into mrCancel. A modal run gets the result alone, without a close() here.
  SetModalResult(AResultat);
  if (!(FOptions & OptionsSelec::Modale)) close();
}

bool TKVSelec::ValidationOfferte() const
{
  using namespace OptionsListeSelec;
  const std::uint32_t o = FListe->Options();
  // With selection by click off, there is something to validate only if lines can be checked,
  // cells edited or the pencil button used.
  if ((o & SansSelectionParClic) && !(o & (ColonneCoche | EditionCellules | BoutonCrayon))) return false;
  if (o & SansNotification) return false;
  return !(FOptions & OptionsSelec::SansValidation);
}

void TKVSelec::MettreAJourBoutonValider() { FBoutonValider->setEnabled(FListe->PeutValider()); }

// ---------------------------------------------------------------------------
// Showing: the size the list wants, the work area, beside the anchor.

void TKVSelec::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  if (!FCharge) return;
  MettreAJourBoutonValider();
  if (!ValidationOfferte())
  {
    // Hiding Valider also changes what BoutonFermerClick does: it then sends the pending checks
    // before closing.
    FBoutonValider->hide();
    FBoutonFermer->SetCaption(LoadResString(ChainesStd_RS_Fermer));
  }
  FListe->SetHauteurMin(FListe->HauteurMin());
  // A width already set by SurDimensionnement is kept; zero means that none was asked for yet.
  if (FLargeurVoulue == 0) FLargeurVoulue = std::max(LargeurBoutons(), FListe->GetLargeurPreferee());
  const std::int32_t hauteurAvant = FListe->height();
  const std::int32_t h = (FOptions & OptionsSelec::HauteurCourante) ? FListe->height() : FListe->GetHauteurPreferee();
  SetClientWidth(FLargeurVoulue + ExtraH());
  SetClientHeight(h + ExtraV());
  // Must come before Disposer: until now the list kept its own wanted size, from here on it takes
  // the panel's.
  FListeSuitPanneau = true;
  Disposer();
  if (Resizeable())
    // Never narrower than the buttons or the grouping combo, nor lower than the list's minimum.
    setMinimumSize(std::max(LargeurBoutons(), FListe->LargeurRegroupement()) + LargeurHorsListe(),
                   FListe->HauteurMin() + HauteurHorsListe());
  // If this call already placed the form, the anchor is empty again and PlacerAupresAncre below
  // does nothing.
  AjusterDansZoneTravail(hauteurAvant);
  PlacerAupresAncre();
}

void TKVSelec::PlacerParRapportAuProprietaire()
{
  // Beside the anchor when there is one; else by the form base's rules.
  if (Vide(FAncre) && !FPlaceeAupresAncre) TKVSkinForm::PlacerParRapportAuProprietaire();
}

TRect TKVSelec::ZoneTravailFiche() const
{
  // The screen holding the anchor's centre decides, so a pop-up stays on the screen of its
  // control. With no anchor, or a centre outside all screens, the area comes from the foreground
  // form, or from this one if there is none.
  if (!Vide(FAncre))
  {
    const QPoint centre((FAncre.Left + FAncre.Right) / 2, (FAncre.Top + FAncre.Bottom) / 2);
    if (QScreen* ecran = QGuiApplication::screenAt(centre))
    {
      const QRect g = ecran->availableGeometry();
      return Rect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
    }
  }
  QWidget* devant = GetFichePremierPlan(const_cast<TKVSelec*>(this));
  return Ecran::ZoneTravail(devant ? devant : this);
}

void TKVSelec::AjusterDansZoneTravail(std::int32_t AHauteurAvant)
{
  if (!FPanelPrincipal->parentWidget()) return;
  const TRect w = ZoneTravailFiche();
  const QRect f = frameGeometry();
  const std::int32_t d = f.y() + f.height() - w.Bottom;
  if (d > 0)
  {
    // Shrinks the list only if it stays at least as high as before it grew. Overflowing by 60, a
    // list grown from 300 to 400 goes down to 340, but one grown from 380 keeps its height and the
    // form moves. The first adjustment always moves the form.
    if (FListe->height() - d >= AHauteurAvant && FAjusteUneFois)
    {
      // A list that asks to grow grows only as far as the work area allows.
      FListe->Redimensionner(FListe->height() - d);
      SetClientHeight(ClientHeight() - d);
    }
    else
    {
      // Builds a one-pixel anchor that lifts the form by the overflow at the same x. With a top at
      // 500, a height of 600 and an area ending at 1040, d is 60; the anchor's bottom is 435, and
      // the gap of 5 puts the top at 440, so the form ends at 1040.
      if (Vide(FAncre)) FAncre = Rect(f.x() - 6, f.y() - d - 6, f.x() - 5, f.y() - d - 5);
      PlacerAupresAncre();
      Disposer();
    }
  }
  FAjusteUneFois = true;
}

TRect TKVSelec::PlacementAupres(const TRect& AAncre, std::int32_t ALargeur, std::int32_t AHauteur, const TRect& AZone)
{
  std::int32_t x = AAncre.Right + ECART_ANCRE, y = AAncre.Bottom + ECART_ANCRE, h = AHauteur;
  const std::int32_t ox = x + ALargeur - AZone.Right, oy = y + AHauteur - AZone.Bottom;
  // Overflow on one side slides the form back by that amount. In an area ending at x = 1000, an
  // anchor ending at 900 and a width of 200 give x = 905 and ox = 105, hence x = 800.
  if (ox > 0 && oy <= 0)
    x -= ox;
  else if (ox <= 0 && oy > 0)
    y -= oy;
  else if (ox > 0 && oy > 0)
  {
    // Sliding both ways could cover the anchor, so the form goes to its left or above it, and
    // slides along the other axis only.
    if (ALargeur > AHauteur)
    {
      // Wider than tall: to the left of the anchor.
      x = std::max(AZone.Left, AAncre.Left - ALargeur - ECART_ANCRE);
      y -= oy;
    }
    else
    {
      y = std::max(AZone.Top, AAncre.Top - AHauteur - ECART_ANCRE);
      x -= ox;
    }
  }
  // The part above the area is cut from the height: y = -30 with a height of 500 gives y = 0 and
  // 470 in an area starting at 0. The width is not reduced.
  if (y < AZone.Top)
  {
    h = std::max(HAUTEUR_MIN_FICHE, AHauteur + y - AZone.Top);
    y = AZone.Top;
  }
  return Rect(x, y, x + ALargeur, y + h);
}

void TKVSelec::PlacerAupresAncre()
{
  if (Vide(FAncre)) return;
  const QRect f = frameGeometry();
  const TRect r = PlacementAupres(FAncre, f.width(), f.height(), ZoneTravailFiche());
  // The placement is computed on the frame, as is move(), but resize() takes the size without it,
  // so the decorations are subtracted.
  const std::int32_t dl = f.width() - width(), dh = f.height() - height();
  move(r.Left, r.Top);
  resize(std::max(0, r.Width() - dl), std::max(0, r.Height() - dh));
  SetRectPlacement(r);
  // The list takes the height left to it.
  FListe->resize(FListe->width(), std::max(0, height() - HauteurHorsListe()));
  // The anchor serves once. Left in place, it would pull the form back at each later growth of the
  // list.
  FAncre = TRect{};
  FPlaceeAupresAncre = true;
}

void TKVSelec::changeEvent(QEvent* AEvenement)
{
  TKVSkinForm::changeEvent(AEvenement);
  // A pop-up closes when it loses the focus.
  if (AEvenement->type() == QEvent::ActivationChange && FCharge && isVisible() && !isActiveWindow() &&
      !(FOptions & (OptionsSelec::Modale | OptionsSelec::ResteOuverte)))
    close();
}

void TKVSelec::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  if (!FCharge) return;
  // A pop-up takes the focus, which it gives to the list's grid.
  if (!(FOptions & OptionsSelec::Modale)) activateWindow();
  QWidget& grille = FListe->ListeChoix()->Grille();
  // The grid may be hidden, as when the list has no lines, or disabled; the focus then stays where
  // it is.
  if (grille.isVisible() && grille.isEnabled()) grille.setFocus();
}

void TKVSelec::hideEvent(QHideEvent* AEvenement)
{
  TKVSkinForm::hideEvent(AEvenement);
  // A pop-up hidden without going through close() still gets a result, otherwise Executer would go
  // on waiting for one.
  if (FCharge && ModalResult() == mrNone && !(FOptions & (OptionsSelec::Modale | OptionsSelec::ResteOuverte)))
    SetModalResult(mrCancel);
}

// ---------------------------------------------------------------------------
// Buttons.

void TKVSelec::BoutonValiderClick() { FListe->Valider(); }

void TKVSelec::BoutonFermerClick()
{
  if (FBoutonValider->isHidden() && !FListe->AOption(OptionsListeSelec::SansNotification))
  {
    // No validation on offer: the pending checks still reach the provider.
    FFermetureEnCours = true;
    try
    {
      FListe->Valider();
    }
    catch (...)
    {
      FFermetureEnCours = false;
      throw;
    }
    FFermetureEnCours = false;
  }
  Finir(mrCancel);
}

void TKVSelec::BoutonCustomClick()
{
  if (!FActionCustom) return;
  const QRect c = FListe->ListeChoix()->rect();
  // The action receives the list control's rectangle in that control's own coordinates, not the
  // screen's.
  const TypeResultatActionCustom r = FActionCustom(Rect(c.x(), c.y(), c.x() + c.width(), c.y() + c.height()));
  bool ok = true;
  // Keeping the selection refreshes the list in place; forgetting it reloads the same content with
  // the same options. Other results leave the list alone, and a failed update ends the run with
  // mrAbort.
  if (r == cActionMajGarderSelection)
    ok = FListe->Actualiser(1);
  else if (r == cActionMajOublierSelection)
    ok = FListe->Charger(FListe->Contenu(), FListe->Options());
  if (!ok) Finir(mrAbort);
}

// ---------------------------------------------------------------------------
// IContainerListeSelec

void TKVSelec::SurChangementSelection(IListeSelec*) { MettreAJourBoutonValider(); }

void TKVSelec::SurValidation(IListeSelec*, std::int32_t AResultat)
{
  if (FFermetureEnCours) return;
  // Codes other than 0 and 1 leave the form open, so the user can correct the choice and validate
  // again.
  if (AResultat == 0)
    Finir(mrOk);
  else if (AResultat == 1)
    Finir(mrAbort);
}

void TKVSelec::SurModification(IListeSelec*, std::int32_t, std::int32_t) {}

void TKVSelec::SurEdition(IListeSelec*, bool AEnCours)
{
  if (AEnCours)
  {
    // During an edit none of the three buttons can be clicked. Afterwards Valider comes back only
    // if the list says it can validate, unlike the other two.
    for (TKVButton* b : {FBoutonCustom, FBoutonFermer, FBoutonValider}) b->setEnabled(false);
    return;
  }
  FBoutonCustom->setEnabled(true);
  FBoutonFermer->setEnabled(true);
  MettreAJourBoutonValider();
}

void TKVSelec::SurDimensionnement(IListeSelec*, std::int32_t ALargeur, std::int32_t AHauteur)
{
  const std::int32_t l = std::max(ALargeur, LargeurBoutons());
  std::int32_t h = AHauteur;
  if (FOptions & OptionsSelec::HauteurCourante) h = FListe->height();
  // Once loaded, the list doesn't get lower: at 300, a request for 200 leaves it at 300, while one
  // for 350 is followed.
  if (FCharge) h = std::max(h, FListe->height());
  // Taken before the resize, so that AjusterDansZoneTravail can tell how far the list has grown.
  const std::int32_t avant = FListe->height();
  FListe->resize(l, h);
  if (isVisible())
  {
    SetClientWidth(l + ExtraH());
    SetClientHeight(h + ExtraV());
    AjusterDansZoneTravail(avant);
  }
  // Before showing, the form itself isn't resized; this width is what AvantAffichage will use.
  FLargeurVoulue = l;
  // A provider may show a message in the panel's caption instead of an empty list.
  FListe->setVisible(FListe->NbLignes() > 0 || FPanelPrincipal->Caption().empty());
}
